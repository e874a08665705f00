// The host's edit tabs: pair texts put into them, the cursor placed in a pair, the text tool, the
// glyphs shown handed to the engine, a comparison with another open font, special spacing groups.
#include "bridge/ZVDataToGlyphs.h"

#include "host/GSUnicodeText.h"
#include "platform/NSAlert.h"

#include <cstdio>

using PLXlibNamespaceForZV::ZV_NO_GLYPH;

void ZVDataToGlyphs::selectTextTool() {
    if (GSWindowController *wc = windowController())
        wc->setSelectedToolIndex(textToolIndex());
}

// Selects the text tool first, and does nothing when there is no window controller. A new tab is
// opened when one is asked for or none is active. The whole tab string is read, edited and set
// back in one call. The cursor goes to the last occurrence of the pair's text, offset by the
// UTF-16 length of the first glyph's text: a pair "AV" found at 10, with "A" one unit long, puts
// the cursor at 11.
void ZVDataToGlyphs::addStringToTab(const std::string &text, bool insertAtCursor,
                                    const ZVglyph_pair *moveCursorToPair, bool newTab) {
    selectTextTool();
    GSWindowController *wc = windowController();
    if (!wc)
        return;
    GSEditViewController *tab = wc->activeEditViewController();
    if (newTab || !tab)
        tab = wc->addTabWithString("");
    GSGraphicView *view = tab->graphicView();
    std::u16string all = view->string();
    const std::u16string added = utf16FromUTF8(text);
    // The search for the newline starts at the selection's location. For "ab\ncd" with the cursor
    // at 1, it finds the newline at 2 and inserts the text before it; with no newline after the
    // cursor, the text goes to the very end.
    if (insertAtCursor) {
        // At the end of the cursor's line.
        const std::size_t lineEnd = all.find(u'\n', view->selectedRange().location);
        all.insert(lineEnd == std::u16string::npos ? all.size() : lineEnd, added);
    } else {
        all += added;
    }
    view->setString(all);
    // One given glyph is enough to place the cursor; only a pair with both sides ZV_NO_GLYPH, or
    // no pair at all, leaves it where it is.
    if (!moveCursorToPair ||
        (moveCursorToPair->first == ZV_NO_GLYPH && moveCursorToPair->second == ZV_NO_GLYPH))
        return;
    const std::u16string pairText = utf16FromUTF8(stringForZvIndices(moveCursorToPair));
    const std::u16string firstText =
        utf16FromUTF8(stringForGlyph(glyphForZvIndex(moveCursorToPair->first)));
    // An empty search text would be found at the string's end, so it is not searched for at all.
    if (pairText.empty())
        return;
    const std::size_t at = all.rfind(pairText);
    if (at == std::u16string::npos)
        return;
    // Behind the whole first glyph, two UTF-16 units for a character beyond the 16-bit range.
    view->setSelectedRange({at + firstText.size(), 0});
}

void ZVDataToGlyphs::addWrappedPairsToTab(const std::vector<ZVsimplepair> &pairs,
                                          const ZVglyph_pair *moveCursorToPair, bool newTab) {
    // The tab edit is marked as the bridge's own change, which observers leave alone until the
    // delayed clear after it.
    setIgnore_observers(true);
    std::string text = "\n";
    for (const ZVsimplepair &p : pairs)
        text += wrappedStringForPair(&p.indices);
    addStringToTab(text, false, moveCursorToPair, newTab);
    unignoreObserversAfterDelay();
}

// Each pair goes on its own line, the last one ending in a newline too, and always into a new tab.
void ZVDataToGlyphs::addPairsToNewTab(const std::vector<ZVglyph_pair> &pairs) {
    selectTextTool();
    std::string text;
    for (const ZVglyph_pair &p : pairs)
        text += stringForZvIndices(&p) + "\n";
    addStringToTab(text, false, nullptr, true);
}

// The pair goes after a line break, appended rather than inserted at the cursor, into the active
// tab or a new one when none is active.
void ZVDataToGlyphs::showGlyphPartner(ZVglyph_pair pair) {
    addStringToTab("\n" + wrappedStringForPair(&pair), false, &pair, false);
}

// Nothing happens without a font, a running master, or engine-held kerning for the current master,
// or when the tab shows no glyphs.
void ZVDataToGlyphs::setRequiredText() {
    if (!gsfont() || !hasRunningMaster() || !holdsKerningFor(currentMaster()->id()))
        return;
    const std::vector<std::uint16_t> glyphs = textInTab();
    if (glyphs.empty())
        return;
    const ZVsimplepair r = get_zvfont()->set_required_text(glyphs, currentMaster()->id());
    if ((r.properties.c & 0x03) == 0)
        return; // nothing changed
    // A result that names either glyph writes that single pair; a result with both sides
    // ZV_NO_GLYPH rewrites the whole current master.
    if (r.indices.first != ZV_NO_GLYPH || r.indices.second != ZV_NO_GLYPH)
        singlePairToGlyphs(&r);
    else
        zvfontToGlyphs();
}

// The heading naming the master is added only when its font has more than one master. Changes keep
// the order given; a blank line goes in at each step from a negative change to a non-negative one.
// Values round half away from zero, and only results of 1 or more get a plus: -2.5 gives "AV  -3",
// 0.4 gives "AV  0", 1.5 gives "AV  +2".
std::optional<std::string>
ZVDataToGlyphs::stringFromChanges(const std::vector<ZVfont::change> &changes,
                                  const GSFontMaster *fontMaster) {
    if (changes.empty())
        return std::nullopt;
    std::string text;
    if (fontMaster && fontMaster->font() && fontMaster->font()->countOfFontMasters() > 1)
        text = "Changes in " + fontMaster->name() + ":\n\n";
    bool previousNegative = false;
    for (const ZVfont::change &c : changes) {
        const float v = c.difference;
        // A blank line between the decreases and the rest.
        if (previousNegative && !(v < 0))
            text += "\n";
        previousNegative = v < 0;
        const long n = static_cast<long>(round_half_away(v));
        char number[32];
        std::snprintf(number, sizeof number, n >= 1 ? " +%ld" : " %ld", n);
        text += stringForZvIndices(&c.indices) + " " + number + "\n";
    }
    return text;
}

// Nothing is given for a master that is not of this font, that the engine lacks, or that is still
// starting. With one master on each side, the other font's only master is the counterpart whatever
// its name; otherwise the counterpart is found by name.
std::optional<ZVDataToGlyphs::Comparison> ZVDataToGlyphs::prepareComparison(GSFontMaster *master,
                                                                            GSFont *toFont) {
    const GSFont *font = gsfont();
    if (!font || !master || !toFont || master->font() != font || !engineHasMaster(master->id()) ||
        isStartingUp(master))
        return std::nullopt;
    GSFontMaster *other = font->countOfFontMasters() == 1 && toFont->countOfFontMasters() == 1
                              ? toFont->fontMasters().front()
                              : masterWithName(master->name(), toFont);
    // A master without metrics of its own, or one the engine cannot measure, is no counterpart.
    if (!other || anyLinkedMetricsForMaster(other) || !hasUsableXHeight(*other))
        return std::nullopt;
    Comparison c;
    c.master = master;
    c.masterId = master->id();
    c.otherId = other->id();
    c.other = std::make_shared<ZVDataFromGlyphs>(toFont);
    ZVfontMM &otherEngine = *c.other->get_zvfont();
    // The other engine gets this engine's glyph info before initGlyphsinfo and initMaster run on
    // it. An empty counterpart kerning gives no comparison.
    otherEngine.glyphsinfo = get_zvfont()->glyphsinfo;
    c.other->initGlyphsinfo();
    c.other->initMaster(other);
    const std::map<ZVglyph_pair, float> existing = existingKerningFromMaster(other);
    if (existing.empty())
        return std::nullopt;
    otherEngine.set_existing_pairs(existing, other->id());
    return c;
}

// Reads only the two engines, neither font.
void ZVDataToGlyphs::findChanges(Comparison &c) {
    c.changes = get_zvfont()->changes(c.masterId, *c.other->get_zvfont(), c.otherId);
}

std::optional<std::string> ZVDataToGlyphs::compareMaster(GSFontMaster *master, GSFont *toFont) {
    std::optional<Comparison> c = prepareComparison(master, toFont);
    if (!c)
        return std::nullopt;
    findChanges(*c);
    return stringFromChanges(c->changes, master);
}

// Runs all three comparison steps on the calling thread.
void ZVDataToGlyphs::compareToFont(GSFont *otherFont) {
    showComparison(compareMaster(currentMaster(), otherFont), currentMaster());
}

// An empty text is treated like no text: the alert is shown, modally, with a single OK button.
void ZVDataToGlyphs::showComparison(const std::optional<std::string> &text, GSFontMaster *master) {
    if (text && !text->empty()) {
        addStringToTab(*text, false, nullptr, true);
        return;
    }
    NSAlert alert;
    // A master still starting has nothing to compare yet; "no changes" would be untrue.
    alert.setMessageText(isStartingUp(master)
                             ? "The comparison waits until this master has started. Please try "
                               "again in a moment."
                             : "No kerning changes found.");
    alert.addButtonWithTitle("OK");
    alert.runModal();
}

// The models are appended one pair per line, only while a master runs.
void ZVDataToGlyphs::showSpacingGroupAndModelsForGroup(const std::string &group) {
    const GSFont *font = gsfont();
    if (!font)
        return;
    ZVfontMM &mm = *get_zvfont();
    std::string text = font->charStringFromDisplayString(mm.get_special_spacing_info(group));
    if (hasRunningMaster())
        for (const ZVglyph_pair &p : mm.get_models_for_display(group, currentMaster()->id()))
            text += stringForZvIndices(&p) + "\n";
    addStringToTab(text, false, nullptr, true);
}

// The empty group name asks the engine for every group at once.
void ZVDataToGlyphs::showSpacingGroupsOverview() {
    const GSFont *font = gsfont();
    if (!font)
        return;
    addStringToTab(font->charStringFromDisplayString(get_zvfont()->get_special_spacing_info("")),
                   false, nullptr, true);
}
