// Documents, windows, edit tabs and the temporary data that holds plug-in objects.
#include "host/GSFontJSON.h"
#include "host/GSUnicodeText.h"
#include "host/testing/GSFontBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using zvtesting::ClosesDocuments;
using zvtesting::GSFontBuilder;

namespace {

// A, V and the unencoded a.alt (index 2), shown as U+F0002 outside the BMP.
GSFontBuilder smallFont(const std::string &family = "Small") {
    // Four glyphs in this order: A at index 0, V at 1, a.alt at 2 and emoji at 3. The tests below
    // rely on these indexes.
    GSFontBuilder b(family);
    b.master("Regular").master("Bold", 520, 710);
    b.glyph("A").unicode("0041");
    b.glyph("V").unicode("0056");
    // a.alt gets no Unicode value. The font therefore shows it as the private character U+F0000
    // plus its index, which is U+F0002.
    b.glyph("a.alt");
    // An encoded value outside the BMP, so it takes two UTF-16 units in a display string.
    b.glyph("emoji").unicode("1F600");
    return b;
}

// Records what it saw when the font's temporary data let go of it.
struct Probe : GSTempObject {
    // Counts the calls to removedFromTempData, so a test can check that the font told the object
    // exactly once.
    int removals = 0;
    // True when the font still had a parent document at the moment it let go. A font built without
    // a document leaves this false.
    bool fontWasOpen = false;
    // Optional flag the destructor sets, so a test can see when the last shared owner released the
    // probe.
    bool *destroyed = nullptr;
    void removedFromTempData(GSFont &font) override {
        ++removals;
        fontWasOpen = font.parent() != nullptr;
    }
    ~Probe() override {
        if (destroyed)
            *destroyed = true;
    }
};

// Turns layers into readable names for comparison. A null layer (text with no glyph) becomes "-",
// a control layer (a line break) becomes "\n", and every other layer becomes its glyph's name.
std::vector<std::string> names(const std::vector<GSLayer *> &layers) {
    std::vector<std::string> out;
    for (const GSLayer *l : layers)
        out.push_back(!l                                       ? "-"
                      : l->layerKind() == GSLayerKind::Control ? "\\n"
                                                               : l->parent()->name());
    return out;
}

} // namespace

// Opening order is kept, the document opened last becomes current, and closing removes the
// document after its plug-in data has been told.
TEST(GSApplication, OpensDocumentsInOrderAndClosesThemDroppingPluginDataFirst) {
    ClosesDocuments closing;
    GSApplication &app = GSApplication::sharedApplication();
    GSDocument &one = smallFont("One").open("One");
    GSDocument &two = smallFont("Two").open("Two");
    ASSERT_EQ(app.fontDocuments(), (std::vector<GSDocument *>{&one, &two}));
    EXPECT_EQ(app.currentFontDocument(), &two);
    EXPECT_EQ(one.font()->parent(), &one);
    EXPECT_EQ(one.selectedFontMaster(), one.font()->fontMasters()[0]);

    auto probe = std::make_shared<Probe>();
    bool destroyed = false;
    probe->destroyed = &destroyed;
    // The font keeps the probe under the key, and tempDataObjectForKey hands back the same shared
    // object.
    two.font()->setTempData(probe, "ZVData");
    EXPECT_EQ(two.font()->tempDataObjectForKey("ZVData"), probe);
    app.closeDocument(&two);
    // The bridge let go while the font was still open; the shared handle keeps it alive.
    EXPECT_EQ(probe->removals, 1);
    EXPECT_TRUE(probe->fontWasOpen);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(app.fontDocuments(), (std::vector<GSDocument *>{&one}));
    EXPECT_EQ(app.currentFontDocument(), &one);
    // The test's handle is now the only owner left, so resetting it runs the destructor, which
    // sets the flag.
    probe.reset();
    EXPECT_TRUE(destroyed);
    app.closeDocument(&two); // no longer open: nothing happens
}

TEST(GSApplication, OpensJSONFilesUnderTheirFileName) {
    ClosesDocuments closing;
    // The document's display name comes from this file name without its extension.
    const std::string path = testing::TempDir() + "Family-Regular.json";
    ASSERT_TRUE(writeFontJSONFile(*smallFont().build(), path, nullptr));
    std::string error;
    GSDocument *doc =
        GSApplication::sharedApplication().openDocumentWithContentsOfFile(path, &error);
    ASSERT_NE(doc, nullptr) << error;
    EXPECT_EQ(doc->displayName(), "Family-Regular");
    // The four glyphs of smallFont survive the write and the read.
    EXPECT_EQ(doc->font()->countOfGlyphs(), 4u);
    // A file that does not exist gives a null document, and the error text names the file.
    EXPECT_EQ(GSApplication::sharedApplication().openDocumentWithContentsOfFile(
                  testing::TempDir() + "missing.json", &error),
              nullptr);
    EXPECT_NE(error.find("missing.json"), std::string::npos);
    std::remove(path.c_str());
}

TEST(GSFontTempData, ReplacingOrClosingTellsTheObjectOnce) {
    auto font = smallFont().build();
    // Two probes show that replacing the value under a key notifies only the object that was
    // replaced.
    auto first = std::make_shared<Probe>(), second = std::make_shared<Probe>();
    font->setTempData(first, "ZVData");
    font->setTempData(first, "ZVData"); // the same object again: it stays
    EXPECT_EQ(first->removals, 0);
    font->setTempData(second, "ZVData");
    EXPECT_EQ(first->removals, 1);
    EXPECT_EQ(font->tempDataObjectForKey("ZVData"), second);
    EXPECT_EQ(font->tempDataObjectForKey("other"), nullptr);
    // A plain plist value under another key sits beside the plug-in object and is not itself a
    // GSTempObject.
    font->tempData().setObject(PlistValue("a value"), "kept beside");
    // Destroying a font that has no document notifies the object it still holds. With no parent,
    // fontWasOpen stays false.
    font.reset();
    EXPECT_EQ(second->removals, 1);
    EXPECT_FALSE(second->fontWasOpen);
}

TEST(GSFontCharacters, EncodedGlyphsShowTheirValueUnencodedOnesAPrivateCharacter) {
    auto font = smallFont().build();
    const GSGlyph *alt = font->glyphForName("a.alt");
    struct Case {
        const char *glyph;
        char32_t c;
    } cases[] = {{"A", U'A'}, {"a.alt", 0xF0002}, {"emoji", 0x1F600}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.glyph);
        // Each case must map in both directions: glyph to character and character back to the same
        // glyph.
        EXPECT_EQ(font->characterForGlyph(font->glyphForName(c.glyph)), c.c);
        EXPECT_EQ(font->glyphForCharacter(c.c), font->glyphForName(c.glyph));
    }
    // The private character range only stands for glyphs without a Unicode value, so an encoded
    // glyph's slot maps to no glyph.
    EXPECT_EQ(font->glyphForCharacter(0xF0000), nullptr); // index 0 is A, which is encoded
    // Index 9 is past the four glyphs.
    EXPECT_EQ(font->glyphForCharacter(0xF0009), nullptr);
    EXPECT_EQ(font->characterForGlyph(nullptr), 0u);
    EXPECT_EQ(font->indexOfGlyph(alt), 2u);
    std::string expected = "AV";
    appendUTF8(expected, 0xF0002);
    // "/V" and "/a.alt " name glyphs; the blank after a name ends it and is consumed. "/x " names
    // no glyph and stays as typed, as does a lone slash at the end.
    expected += "/x /";
    EXPECT_EQ(font->charStringFromDisplayString("A/V/a.alt /x /"), expected);
    // A caller may put something else in place of a name of no glyph (a slash alone stays).
    expected = "AV";
    appendUTF8(expected, 0xF0002);
    expected += "[/x]/";
    // The callback receives the unknown name without its slash or blank, and its result is
    // inserted in their place.
    EXPECT_EQ(font->charStringFromDisplayString(
                  "A/V/a.alt /x /", [](const std::string &name) { return "[" + name + "]"; }),
              expected);
    // A value that is no Unicode scalar counts as unencoded.
    font->glyphForName("V")->setUnicodes({"D800"});
    // D800 is a surrogate and not a scalar value, so V is treated as unencoded and gets U+F0000
    // plus its index 1.
    EXPECT_EQ(font->characterForGlyph(font->glyphForName("V")), 0xF0001u);
}

TEST(GSEditView, LayersFollowTheTextAndTheSelectedMaster) {
    ClosesDocuments closing;
    // "?" has no glyph in smallFont, so its layer is null. master(1) selects the second master,
    // whose id is m1.
    GSDocument &doc = smallFont().open().tab("A/a.alt\nV?").master(1);
    GSEditViewController *tab = doc.windowController()->activeEditViewController();
    ASSERT_NE(tab, nullptr);
    const auto layers = tab->allLayers();
    EXPECT_EQ(names(layers), (std::vector<std::string>{"A", "a.alt", "\\n", "V", "-"}));
    EXPECT_EQ(layers[0]->associatedMasterId(), "m1");
    EXPECT_STREQ(layers[2]->className(), "GSControlLayer");
    EXPECT_EQ(tab->allLayers()[2], layers[2]); // a line break keeps its layer
    // a.alt takes two UTF-16 units; the cursor starts at the end.
    EXPECT_EQ(tab->graphicView()->string().size(), 6u);
    EXPECT_EQ(tab->graphicView()->selectedRange(), (NSRange{6, 0}));
    // The layer range counts one per layer, so the same cursor sits after 5 layers while it sits
    // after 6 UTF-16 units.
    EXPECT_EQ(tab->graphicView()->cachedLayerSelectionRange(), (NSRange{5, 0}));
}

TEST(GSGraphicView, TextAndLayerSelectionsStayConsistentAcrossSurrogatePairs) {
    GSGraphicView v;
    std::string text = "A";
    appendUTF8(text, 0xF0002);
    text += "V";
    // There are 4 UTF-16 units but 3 layers, so unit and layer positions differ after a.alt.
    v.setDisplayString(text); // units: A, high, low, V
    struct Case {
        bool inLayers;
        NSRange set, units, layers;
    } cases[] = {
        {true, {1, 1}, {1, 2}, {1, 1}},   {true, {2, 0}, {3, 0}, {2, 0}},
        {false, {2, 1}, {1, 2}, {1, 1}}, // a bound inside the pair moves to its start
        {false, {3, 1}, {3, 1}, {2, 1}},  {true, {9, 3}, {4, 0}, {3, 0}},
        {false, {0, 99}, {0, 4}, {0, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.set.location << "+" << c.set.length);
        if (c.inLayers)
            v.setCachedLayerSelectionRange(c.set);
        else
            v.setSelectedRange(c.set);
        EXPECT_EQ(v.selectedRange(), c.units);
        EXPECT_EQ(v.cachedLayerSelectionRange(), c.layers);
    }
}

TEST(GSWindowController, SelectedLayersComeFromTheTabOrTheOverview) {
    ClosesDocuments closing;
    zvtesting::DocumentBuilder doc =
        smallFont().open().tools({"GlyphsToolSelect", "GlyphsToolText"});
    GSWindowController *wc = doc.document().windowController();
    GSFont *font = doc.document().font();
    // With no edit tab open, the selection comes from the overview, which starts empty.
    EXPECT_EQ(wc->activeEditViewController(), nullptr);
    EXPECT_TRUE(wc->selectedLayers().empty());
    wc->setSelectedLayers({font->glyphForName("V")->layers()[0]});
    EXPECT_EQ(names(wc->selectedLayers()), (std::vector<std::string>{"V"}));

    // Opening a tab with the text tool makes tool index 1 current, and the selection from then on
    // comes from the tab.
    doc.textTool().tab("AV\nA");
    EXPECT_EQ(wc->selectedToolIndex(), 1u);
    struct Case {
        NSRange layers;
        std::vector<std::string> selected;
    } cases[] = {
        {{1, 0}, {"V"}},                  // a cursor selects the layer after it
        {{4, 0}, {"A"}},                  // at the end, the last layer
        {{0, 4}, {"A", "V", "\\n", "A"}}, // a line break as a control layer
    };
    for (const Case &c : cases) {
        wc->activeEditViewController()->graphicView()->setCachedLayerSelectionRange(c.layers);
        EXPECT_EQ(names(wc->selectedLayers()), c.selected);
    }
    // After a tool name that is not in the list, the index reads 2, one past the two tools listed.
    doc.tool("NoSuchTool");
    EXPECT_EQ(wc->selectedToolIndex(), 2u);
}
