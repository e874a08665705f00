// The glyph tab: the selected glyphs' name, side bearings and spacing type per side, the special
// spacing groups, and a single glyph's kerned pairs per side.

#include "plugin/ZelvarFromDialog.h"

#include "bridge/ZVUserData.h"
#include "host/GSGlyph.h"
#include "host/GSLayer.h"
#include "platform/NSAlert.h"
#include "platform/NumberText.h"
#include "version/ZVVersionChecker.h"

#include <cmath>

namespace {

/// A side bearing that differs between the selected layers.
constexpr double kMixed = 1073741824.0;

/// The side-bearing field as the bridge reads it.
class SidebearingFieldReading : public ZVSidebearingField {
  public:
    // Holds a reference, so the field must outlive this reader; sidebearingEdited keeps it only
    // for the one adjustSidebearing call.
    explicit SidebearingFieldReading(const NSTextField &field) : field_(field) {}
    double doubleValue() const override { return field_.doubleValue(); }
    std::string stringValue() const override { return field_.stringValue(); }

  private:
    const NSTextField &field_;
};

/// The spacing kinds a side of the selected glyphs has.
struct SideKinds {
    // Each flag records that at least one selected glyph has that kind on the side; count() gives
    // how many kinds occur, so 2 or more means a mixed selection.
    bool standard = false, noKerning = false, named = false;
    int count() const { return int(standard) + int(noKerning) + int(named); }
};

// A glyph without a stored group is standard, one stored as the no-kerning marker is no kerning,
// any other name is a named group; e.g. glyphs A (none) and B ("round") give standard and named,
// count 2.
SideKinds sideKinds(const std::vector<GSLayer *> &layers, const std::string &side) {
    SideKinds k;
    for (const GSLayer *layer : layers) {
        const std::optional<std::string> g =
            ZVDataFromGlyphs::storedTrackingGroupforGlyph(layer->parent(), side);
        if (!g)
            k.standard = true;
        else if (*g == zvuserdata::kNoKerning)
            k.noKerning = true;
        else
            k.named = true;
    }
    return k;
}

/// The shared value of the layers, or kMixed when one differs.
double sharedValue(const std::vector<GSLayer *> &layers, double (GSLayer::*value)() const) {
    // The front layer is read unguarded, so layers must not be empty; updateGlyphTab returns on an
    // empty selection before calling this.
    const double first = (layers.front()->*value)();
    for (const GSLayer *layer : layers)
        if ((layer->*value)() != first)
            return kMixed;
    return first;
}

/// The pair menu's value: a whole number, truncated, with a true minus sign.
std::string pairValueText(float value) {
    // Truncation goes toward zero: -12.7 gives "−12" and 12.7 gives "12", with the true minus sign
    // in place of the hyphen.
    const long v = static_cast<long>(std::trunc(value));
    return v < 0 ? "\u2212" + std::to_string(-v) : std::to_string(v);
}

// Replaces only the first "%@"; text without one comes back unchanged.
std::string replaceObjectMarker(std::string text, const std::string &with) {
    const std::size_t at = text.find("%@");
    if (at != std::string::npos)
        text.replace(at, 2, with);
    return text;
}

/// The words of the group pop-up's "show" item for `group`, or without a group's name.
std::string showGroupTitle(const std::string &group) {
    // E.g. group "round" gives "Show round glyphs and models...".
    return group.empty() ? std::string("Show glyphs and models...")
                         : replaceObjectMarker("Show %@ glyphs and models...", group);
}

/// Names the plug-in keeps for no kerning; a special spacing group cannot take them.
bool isReservedGroupName(const std::string &name) {
    // Compared exactly, so only these two spellings are refused.
    return name == zvuserdata::kNoKerning || name == "No kerning";
}

} // namespace

// Refills the glyph tab from the selected layers: name and pair menus only for a single layer,
// side bearings blank where they differ, and per side the type and group pop-ups chosen from the
// kinds present. Without a font or a selection the glyph info is hidden.
void ZelvarToDialog::updateGlyphTab() {
    if (!_zvdata || !_zvdata->gsfont()) {
        hideGlyphInfo(true);
        return;
    }
    const std::vector<GSLayer *> layers = _zvdata->selectedLayers();
    hideGlyphInfo(layers.empty());
    if (layers.empty())
        return;

    if (layers.size() == 1) {
        const GSGlyph *glyph = layers.front()->parent();
        const PLXlibNamespaceForZV::ZVglyphsinfo &info = _zvdata->get_zvfont()->glyphsinfo;
        const std::uint16_t i =
            glyph ? info.index_for_id(glyph->id()) : PLXlibNamespaceForZV::ZV_NO_GLYPH;
        // A glyph counts as reachable when any of the three flags is set: a Unicode value, a
        // reachable substitution or membership in a composites pair.
        constexpr std::uint16_t reachable = PLXlibNamespaceForZV::ZV_HAS_UNICODE |
                                            PLXlibNamespaceForZV::ZV_REACHABLE_SUBSTITUTE |
                                            PLXlibNamespaceForZV::ZV_COMPOSITES_PAIR_MEMBER;
        const std::string name = glyph ? glyph->name() : std::string();
        // A glyph the table does not know (added after the start) shows its plain name.
        if (i < info._category_for_index.size() &&
            !(info._category_for_index[i].flags & reachable)) {
            // An unreachable glyph gets a warning sign after its name and a tooltip saying why.
            glyphName->setStringValue(name + " ⚠");
            glyphName->setToolTip(
                "This glyphs appears to be inaccessible via Unicode or OT feature.");
        } else {
            glyphName->setStringValue(name);
            glyphName->setToolTip("");
        }
        // Both pair menus are cut back to their title item; menuWillOpen fills one only while that
        // single item is present.
        for (NSPopUpButton *p : {glyphLPairs, glyphRPairs}) {
            p->removeAllItems();
            p->addItemWithTitle("Pairs");
        }
    } else {
        // With several layers the name stays empty, which also disables both pair menus below.
        glyphName->setStringValue("");
        glyphName->setToolTip("");
    }

    const double lsb = sharedValue(layers, &GSLayer::LSB);
    const double rsb = sharedValue(layers, &GSLayer::RSB);
    // A differing value leaves the field empty rather than showing any one layer's number.
    glyphLSB->setStringValue(lsb == kMixed ? std::string() : numberText(lsb));
    glyphRSB->setStringValue(rsb == kMixed ? std::string() : numberText(rsb));

    struct Side {
        const char *name;
        NSPopUpButton *type, *group, *pairs;
    };
    for (const Side &s : {Side{"L", glyphKerningTypeL, glyphTrackingGroupPopUpL, glyphLPairs},
                          Side{"R", glyphKerningTypeR, glyphTrackingGroupPopUpR, glyphRPairs}}) {
        // Pairs are listed only when the name field holds a name, that is for one glyph that has a
        // name.
        s.pairs->setEnabled(!glyphName->stringValue().empty());
        const std::optional<std::string> g = _zvdata->currentTrackingGroupforSide(s.name);
        const SideKinds kinds = sideKinds(layers, s.name);
        // A side where any glyph has no kerning offers no pairs.
        if (kinds.noKerning)
            s.pairs->setEnabled(false);
        // The mixed type item (tag 1) appears only when the selection has two or more kinds on
        // this side.
        s.type->itemWithTag(1)->setHidden(kinds.count() < 2);
        // Each side starts neutral: the choose (6) and empty (1) items hidden, the group pop-up
        // disabled on the mixed item (5); only the named-group branch below changes this.
        s.group->itemWithTag(6)->setHidden(true);
        s.group->itemWithTag(1)->setHidden(true);
        s.group->setEnabled(false);
        s.group->selectItemWithTag(5);
        // The item names the side's group; without one (the pop-up disabled) its words alone.
        s.group->itemWithTag(10)->setTitle(showGroupTitle(""));
        // Type tags: 1 mixed, 2 standard, 3 no kerning, 4 named group; only 4 uses the group
        // pop-up.
        if (kinds.count() >= 2) {
            s.type->selectItemWithTag(1);
        } else if (kinds.standard) {
            s.type->selectItemWithTag(2);
        } else if (kinds.noKerning) {
            s.type->selectItemWithTag(3);
        } else {
            s.type->selectItemWithTag(4);
            // Groups can be chosen only while the feedback type is below reworking_existing.
            s.group->setEnabled(_currentFeedback.type < ZVfeedback::reworking_existing);
            const std::string group = g.value_or("");
            // An empty or absent group shows and selects the empty item (tag 1).
            if (group.empty()) {
                s.group->itemWithTag(1)->setHidden(false);
                s.group->selectItemWithTag(1);
            } else if (NSMenuItem *item = s.group->itemWithTitle(group)) {
                s.group->selectItem(item);
            }
            s.group->itemWithTag(10)->setTitle(showGroupTitle(group));
        }
        // The mixed group item is visible only while the pop-up is disabled, so an enabled pop-up
        // never offers it.
        s.group->itemWithTag(5)->setHidden(s.group->isEnabled());
    }
}

// Replaces every group item (tag 4) in both pop-ups with the engine's group names, inserted right
// after the item tagged 7; empty names are skipped. Without a bridge the pop-ups keep their items.
void ZelvarToDialog::populateTrackingGroupPopUps() {
    if (!_zvdata)
        return;
    const std::vector<std::string> &names = _zvdata->get_zvfont()->glyphsinfo.tracking_group_names;
    for (NSPopUpButton *popUp : {glyphTrackingGroupPopUpL, glyphTrackingGroupPopUpR}) {
        // Items are removed one at a time until none is left, so no walk over a shrinking menu is
        // needed.
        while (NSMenuItem *item = popUp->itemWithTag(4))
            popUp->menu->removeItem(item);
        // The index advances with each insertion, so the names keep the engine's order.
        long at = popUp->indexOfItemWithTag(7) + 1;
        for (const std::string &name : names) {
            if (name.empty())
                continue;
            auto item = std::make_shared<NSMenuItem>(name);
            item->setTag(4);
            popUp->menu->insertItem(item, at++);
        }
    }
}

// Lists the glyph's kerned pairs on one side (0 left, 1 right) after the title item; without a
// bridge, a glyph or a ready engine only the title remains.
void ZelvarToDialog::pairsToPopUp(NSPopUpButton *popUp, GSGlyph *glyph, int side) {
    popUp->removeAllItems();
    popUp->addItemWithTitle("Pairs");
    if (!_zvdata || !glyph || !engineReady())
        return;
    for (const ZVsimplepair &pair :
         _zvdata->get_zvfont()->pairs_for_glyph(glyph->id(), static_cast<std::int8_t>(side), ""))
        addPairToPopUp(popUp, &pair);
}

void ZelvarToDialog::addPairToPopUp(NSPopUpButton *popUp, const ZVsimplepair *pair) {
    // The title is the truncated value, a space, then the bridge's text for the pair.
    const std::string title =
        pairValueText(pair->value) + " " + _zvdata->safeStringForPair(&pair->indices);
    auto item = std::make_shared<NSMenuItem>(title);
    // Held weakly, so an item chosen after the bridge is gone does nothing.
    std::weak_ptr<ZVDataToGlyphs> bridge = _zvdata;
    item->setAction([bridge](NSMenuItem *s) {
        if (auto b = bridge.lock())
            b->showGlyphPartner(std::any_cast<ZVglyph_pair>(s->representedObject));
    });
    // The pair's indices ride on the item for showGlyphPartner.
    item->setRepresentedObject(pair->indices);
    const std::uint8_t kind = pair->properties.kind();
    // Models and independents get a styled title, each flagged by its own field; other pairs keep
    // the plain title.
    if (kind == ZV_MODEL || kind == ZV_INDEPENDENT) {
        NSAttributedString styled;
        styled.append({title, kind == ZV_MODEL, kind == ZV_INDEPENDENT, {}});
        item->setAttributedTitle(std::move(styled));
    }
    popUp->menu->addItem(item);
}

// Applies an edited side bearing to the selected layers through the bridge, the side taken from
// the sender's tag. Ignored while text fields are ignored, without font or master, on an empty
// field, or while an engine step runs.
void ZelvarFromDialog::sidebearingEdited(ZVSteppingTextField *sender) {
    if (!sender || zvWindow()->ignoreTextFields() || !zvdata() || !zvdata()->gsfont() ||
        !zvdata()->currentMaster() || sender->stringValue().empty() || engineStepRunning())
        return;
    // A value beyond ±88000 is held back until editing finishes.
    if (std::fabs(sender->doubleValue()) > 88000 && !sender->finishedEditing())
        return;
    zvdata()->adjustSidebearing(SidebearingFieldReading(*sender),
                                static_cast<std::int8_t>(sender->tag));
    if (sender->finishedEditing()) {
        // After a finished edit, field events are ignored again and the keyboard goes back to the
        // document.
        zvWindow()->setIgnoreTextFields(true);
        giveKeyboardToDocument();
    }
    zvfontToGlyphsAndDialog();
}

// Returns true without asking when no letters are selected; otherwise only the OK button confirms.
bool ZelvarFromDialog::confirmSpecialSpacingForLetterIfNecessary() {
    if (!zvdata() || !zvdata()->anyLettersSelected())
        return true;
    NSAlert alert;
    alert.setMessageText("Do you really want to set special spacing for this letter?");
    alert.setInformativeText("Usually, letters do not need special spacing.");
    alert.addButtonWithTitle("OK");
    alert.addButtonWithTitle("Cancel");
    alert.setIcon(std::make_shared<NSImage>("NSCaution"));
    return alert.runModal() == NSAlert::NSAlertFirstButtonReturn;
}

// Returns the typed name, or nothing on Cancel or a reserved no-kerning name; an empty name is
// returned and left to the caller to refuse.
std::optional<std::string> ZelvarFromDialog::getNewGroupName() {
    NSAlert alert;
    alert.setMessageText("Create new special spacing group named:");
    alert.setIcon(ZVVersionChecker::zv()->pluginLogo());
    alert.addButtonWithTitle("OK");
    alert.addButtonWithTitle("Cancel");
    // The field (200 × 24 points on screen) takes the keyboard as the alert opens.
    NSTextField field("");
    field.setEditable(true);
    alert.setAccessoryView(&field);
    if (alert.runModal() != NSAlert::NSAlertFirstButtonReturn)
        return std::nullopt;
    // Commits the field's pending text so stringValue sees what was typed.
    field.validateEditing();
    // The names of no kerning are not groups: taken as a cancel.
    if (isReservedGroupName(field.stringValue()))
        return std::nullopt;
    return field.stringValue();
}

// Handles a change in either pop-up of one side. The show items and new group act and refresh the
// tab; choosing the named-group type first enables the group pop-up on its choose item; anything
// else stores type and group for the selected layers.
void ZelvarFromDialog::editedKerningType(NSPopUpButton *type, NSPopUpButton *orTrackingGroup,
                                         int forSide) {
    if (!zvdata() || engineStepRunning())
        return;
    NSPopUpButton *group = orTrackingGroup;
    const std::int8_t side = static_cast<std::int8_t>(forSide);
    const std::string sideName = forSide == 0 ? "L" : "R";
    // The show and new-group items are checked first, so they act whatever the type pop-up shows.
    if (group->selectedTag() == 10) {
        zvdata()->showSpacingGroupAndModelsForGroup(
            zvdata()->currentTrackingGroupforSide(sideName).value_or(""));
        updateGlyphTab();
        return;
    }
    if (type->selectedTag() == 9) {
        zvdata()->showSpacingGroupsOverview();
        updateGlyphTab();
        return;
    }
    if (group->selectedTag() == 8) {
        const std::optional<std::string> name = getNewGroupName();
        // A cancelled or empty name, or a store the bridge refuses, changes nothing; the new name
        // joins the pop-ups only after it was stored, and the tab is refreshed either way.
        if (name && !name->empty() &&
            zvdata()->setTrackingGroupForSelectedLayersforSide(side, 4, *name)) {
            zvfontToGlyphsAndDialog();
            populateTrackingGroupPopUps();
        }
        updateGlyphTab();
        return;
    }
    if (type->selectedTag() == 4) {
        // The blank item is hidden as soon as a named group is in play.
        if (NSMenuItem *blank = group->itemWithTitle(""))
            blank->setHidden(true);
        NSMenuItem *choose = group->itemWithTag(6);
        if (group->isEnabled()) {
            // The choose item names no group, so nothing is stored.
            if (group->selectedTag() == 6)
                return;
            choose->setHidden(true);
        } else {
            // Enabling the group pop-up for a letter needs confirmation, and a refusal restores
            // the tab from the selection; nothing is stored until a group is chosen.
            if (confirmSpecialSpacingForLetterIfNecessary()) {
                group->setEnabled(true);
                group->selectItem(choose);
                group->itemWithTag(1)->setHidden(true);
                choose->setHidden(false);
            } else {
                updateGlyphTab();
            }
            return;
        }
    } else {
        // Other types take no group, so the group pop-up is set back to the mixed item (tag 5)
        // before storing.
        group->selectItemWithTag(5);
    }
    // Stores the type tag with the selected group's title; only a change the bridge reports is
    // pushed to font and dialog.
    if (zvdata()->setTrackingGroupForSelectedLayersforSide(side, type->selectedTag(),
                                                           group->titleOfSelectedItem()))
        zvfontToGlyphsAndDialog();
}

namespace {

/// Whether the designer picked an item that only shows a state: the mixed type, the mixed group
/// or the empty group.
bool isNoChoice(const void *sender, NSPopUpButton *type, NSPopUpButton *group) {
    if (sender == type)
        return type->selectedTag() == 1;
    if (sender == group)
        return group->selectedTag() == 1 || group->selectedTag() == 5;
    return false;
}

} // namespace

void ZelvarFromDialog::glyphLTrackingGroupEdited(const void *sender) {
    // Choosing a state-only item just redraws the tab from the selection.
    if (isNoChoice(sender, glyphKerningTypeL, glyphTrackingGroupPopUpL)) {
        updateGlyphTab();
        return;
    }
    editedKerningType(glyphKerningTypeL, glyphTrackingGroupPopUpL, 0);
}

void ZelvarFromDialog::glyphRTrackingGroupEdited(const void *sender) {
    if (isNoChoice(sender, glyphKerningTypeR, glyphTrackingGroupPopUpR)) {
        updateGlyphTab();
        return;
    }
    editedKerningType(glyphKerningTypeR, glyphTrackingGroupPopUpR, 1);
}
