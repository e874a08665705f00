// Activation: from a font bound to the dialog to a font whose masters all run in the engine.
#include "plugin_fixture.h"

#include "bridge/ZVResources.h"
#include "bridge/ZVUserData.h"
#include "platform/NSOperationQueue.h"

#include <thread>

using namespace zvplugintest;

namespace {

/// The demo font with twelve kerned pairs in its first master: a font that already has kerning.
zvtesting::GSFontBuilder preKerned() {
    // Starts from the fixture's demo font so glyph and master names match the other tests. The
    // kern calls below pass no master, and a later test relies on the second master having none of
    // these pairs.
    zvtesting::GSFontBuilder b = demoFont("Kerned");
    const char *pairs[][2] = {{"A", "V"}, {"V", "A"}, {"T", "A"}, {"A", "T"}, {"T", "o"},
                              {"T", "n"}, {"V", "o"}, {"V", "O"}, {"O", "V"}, {"A", "O"},
                              {"T", "O"}, {"O", "T"}, {"v", "o"}, {"o", "v"}};
    for (const auto &p : pairs)
        b.kern(p[0], p[1], -40);
    // Returned by value, so each test gets its own builder and its own font.
    return b;
}

// Only the presence of the "ZelvarModels" user-data key is checked, not its contents. The tests
// take it as the sign that a master was started and its models were stored.
bool hasModels(const GSFontMaster *m) { return m->userDataForKey("ZelvarModels") != nullptr; }

} // namespace

// A font without kerning must first get ten pairs that need no kerning typed into the text tool
// before the activate button is enabled.
TEST_F(PluginTest, AFontWithoutKerningAsksForTenPairs) {
    GSDocument &doc = demoFont("Demo").open("Demo").textTool();
    openDialog();
    // Lets queued main-thread work run, so the dialog shows the opened font before its labels are
    // read.
    settle();
    EXPECT_EQ(p().messageLabel->stringValue(),
              "Please type at least 10 pairs\nthat do NOT need kerning.");
    // No tab was in front: one was opened for the typing.
    ASSERT_NE(window(doc).activeEditViewController(), nullptr);
    EXPECT_FALSE(p().activateZVbutton->isHidden());
    EXPECT_FALSE(p().activateZVbutton->isEnabled());

    // Ten characters give nine adjacent pairs, one short of the ten required, so the button stays
    // disabled.
    window(doc).typeText("HITVAOnopl"); // nine pairs
    settle();
    EXPECT_FALSE(p().activateZVbutton->isEnabled());
    // The start button itself checks too.
    p().startZelvarButtonPushed(nullptr);
    settle();
    EXPECT_EQ(p()._currentFeedback.type, ZVfeedback::too_few_unkerned_pairs);
    // The eleventh character makes ten adjacent pairs, which is just enough to enable the button.
    window(doc).typeText("v");
    settle();
    EXPECT_TRUE(p().activateZVbutton->isEnabled());

    gesture::click(*p().activateZVbutton);
    // Read before settle: the label and the hidden button change at once on the click, while the
    // masters only finish starting during settle.
    EXPECT_EQ(p().messageLabel->stringValue(), "Starting up ...");
    EXPECT_TRUE(p().activateZVbutton->isHidden());
    settle();
    EXPECT_FALSE(p().gearMenu->isHidden());
    EXPECT_FALSE(p().zvdata()->font_is_untouched());
    for (const GSFontMaster *m : doc.font()->fontMasters())
        EXPECT_TRUE(hasModels(m)) << m->name();
    // Activation also marks the font as touched and stamps the plug-in's version on the font.
    EXPECT_EQ(*doc.font()->userDataForKey("ZelvarVersion"), PlistValue("1.40"));
    EXPECT_FALSE(p().separatorLine0->isHidden());
}

// Files of the plug-in's bundle that are there but cannot be read are named to the designer as
// the engine is built; the activation goes on without them.
TEST_F(PluginTest, FilesOfTheBundleThatCannotBeReadAreNamedAtActivation) {
    namespace fs = std::filesystem;
    // The bundle's resources are copied into a temporary folder, so one file can be broken without
    // touching the bundle the other tests use.
    zvtest::TempFolder folder;
    const fs::path bundle = folder.path() / "Zelvar.bundle";
    const fs::path resources = bundle / "Contents" / "Resources";
    fs::create_directories(bundle / "Contents");
    fs::copy(fs::path(ZV_BUNDLE_DIR) / "Contents" / "Resources", resources,
             fs::copy_options::recursive);
    // A directory with the same name keeps the path present but makes reading it fail with "Is a
    // directory". The alert text is checked against that error.
    fs::remove(resources / "default_groups.txt");
    fs::create_directory(resources / "default_groups.txt");
    // Points the plug-in class at the copied bundle. registerTestBundle below restores the
    // fixture's bundle once the dialog has read its files.
    NSBundle::registerBundleForClass(ZVPluginClassName, NSBundle::bundleWithPath(bundle.string()));
    // The alert is scripted before the dialog opens and answered with OK. Exactly one alert must
    // be logged.
    NSAlertScript::expect("Zelvar could not read some of its own files.", "OK");
    preKerned().open("Kerned").textTool();
    openDialog();
    settle();
    registerTestBundle();
    ASSERT_EQ(NSAlertScript::log().size(), 1u);
    EXPECT_EQ(NSAlertScript::log()[0].informative,
              (resources / "default_groups.txt").string() +
                  " cannot be read: Is a directory; Zelvar goes on without its default special "
                  "spacing groups.");
    // The missing groups do not stop activation: the kerned font reaches its usual question about
    // the existing kerning.
    EXPECT_EQ(p().messageLabel->stringValue(),
              "This font already has kerning. Would you like to ...");
}

TEST_F(PluginTest, AFontWithKerningIsErasedOnRequest) {
    GSDocument &doc = preKerned().open("Kerned").textTool();
    openDialog();
    settle();
    EXPECT_EQ(p().messageLabel->stringValue(),
              "This font already has kerning. Would you like to ...");
    EXPECT_FALSE(p().eraseExisting->isHidden());
    // Re-using the kerning is the default. The clicks show that the two buttons exclude each
    // other.
    EXPECT_EQ(p().reuseExisting->state, NSControlStateValueOn);
    EXPECT_EQ(p().eraseExisting->state, NSControlStateValueOff);
    gesture::click(*p().eraseExisting);
    EXPECT_EQ(p().eraseExisting->state, NSControlStateValueOn);
    EXPECT_EQ(p().reuseExisting->state, NSControlStateValueOff);
    gesture::click(*p().startUpButton);
    settle();
    const std::string master = doc.font()->fontMasters()[0]->id();
    // After erasing, the master may have no kerning table at all, so a null table and an empty one
    // both count as erased.
    const GSMasterKerning *kerning = doc.font()->masterKerning(master, 0);
    EXPECT_TRUE(kerning == nullptr || kerning->count() == 0);
    // Once erased, the font is treated like one without kerning: it asks for unkerned pairs, and
    // the erase choice is hidden.
    EXPECT_EQ(p()._currentFeedback.type, ZVfeedback::too_few_unkerned_pairs);
    EXPECT_TRUE(p().eraseExisting->isHidden());
}

TEST_F(PluginTest, AFontWithKerningIsReworkedOnRequest) {
    GSDocument &doc = preKerned().open("Kerned").textTool();
    openDialog();
    settle();
    gesture::click(*p().startUpButton); // re-work is the choice made already
    // Checked before settle: the re-work state and its message are set as soon as the button is
    // clicked.
    EXPECT_EQ(p()._currentFeedback.type, ZVfeedback::reworking_existing);
    EXPECT_EQ(p().messageLabel->stringValue(), "Re-working the existing kerning ...");
    // The dialog is frozen while the masters start, even across a master switch.
    window(doc).chooseFontMaster(doc.font()->fontMasters()[1]);
    EXPECT_EQ(p().messageLabel->stringValue(), "Re-working the existing kerning ...");
    settle();
    EXPECT_NE(p()._currentFeedback.type, ZVfeedback::reworking_existing);
    EXPECT_FALSE(p().zvdata()->font_is_untouched());
    EXPECT_FALSE(p().gearMenu->isHidden());
    // Models come from the kerning there was (the second master had none).
    EXPECT_TRUE(hasModels(doc.font()->fontMasters()[0]));
}

// Sets a model, closes the dialog, which drops the bridge, then reopens. The font must start
// straight from what it stored, without the activation question.
TEST_F(PluginTest, AFontSetUpEarlierStartsWithoutAsking) {
    GSDocument &doc = startFont(demoFont("Demo"));
    // A model set by the designer: the master's kerning reaches the font.
    cursorOn(doc, "AV");
    // Segment 0 of pairType, with the cursor on AV, makes that pair a model.
    gesture::clickSegment(*p().pairType, 0);
    settle();
    // The models are recorded now so they can be compared after the restart.
    const std::vector<ZVglyph_pair> models = engine().get_models("");
    ASSERT_FALSE(models.empty());
    gesture::closeWindow(dialog());
    settle();
    ASSERT_EQ(p().zvdata(), nullptr);

    openDialog();
    EXPECT_EQ(p().messageLabel->stringValue(), "Starting up ...");
    settle();
    EXPECT_TRUE(p().activateZVbutton->isHidden());
    EXPECT_NE(p()._currentFeedback.type, ZVfeedback::too_few_unkerned_pairs);
    // Equal models after reopening show they were stored and read back, not computed again. The
    // second master also got stored models.
    EXPECT_EQ(engine().get_models(""), models);
    EXPECT_TRUE(hasModels(doc.font()->fontMasters()[1]));
}

TEST_F(PluginTest, StoredStateThatCannotBeUsedIsToldOnce) {
    zvtesting::GSFontBuilder b = demoFont("Stored");
    b.font().ensureKerning();
    b.kern("T", "o", -80, 0).kern("V", "o", -60, 0);
    // Master 0 stores a readable list of models. Master 1 stores a plain number where a list of
    // pairs is expected, so it cannot be used.
    b.masterUserData(0, "ZelvarModels",
                     zvbridgetest::pairList({"n n", "o o", "H H", "T o", "V o"}));
    b.masterUserData(1, "ZelvarIndependentPairs", PlistValue(3));
    GSDocument &doc = b.open("Stored").textTool();
    NSAlertScript::expect("Zelvar could not use everything this font stores.", "OK");
    openDialog();
    settle();
    ASSERT_EQ(NSAlertScript::log().size(), 1u);
    // The alert names the master by its name, Bold. The unreadable value is treated as empty
    // rather than stopping the start.
    EXPECT_EQ(NSAlertScript::log()[0].informative,
              "Could not read the stored “ZelvarIndependentPairs” of the master Bold: it is not a "
              "list of pairs. It counts as empty.");
    EXPECT_EQ(NSAlertScript::log()[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(p().gearMenu->isHidden()); // the font runs all the same
    // Switching masters says nothing again.
    window(doc).chooseFontMaster(doc.font()->fontMasters()[1]);
    settle();
    EXPECT_EQ(NSAlertScript::log().size(), 1u);
}

TEST_F(PluginTest, AMasterWithNothingToMeasureDoesNotStart) {
    const std::string why = "Bold does not start: none of its glyphs can be measured (each has no "
                            "width, no outline, or is too large). Its kerning is left as it is.";
    // Bold's glyphs without width; the dialog opens on the font and its alert names Bold.
    auto openWithBoldFlat = [&](zvtesting::GSFontBuilder &b, const char *family) -> GSDocument & {
        for (GSGlyph *g : b.font().glyphs())
            g->layerWithId("m1")->setWidth(0);
        GSDocument &doc = b.open(family).textTool();
        NSAlertScript::expect("Zelvar could not use everything this font stores.", "OK");
        openDialog();
        settle();
        std::vector<std::string> told;
        for (const auto &alert : NSAlertScript::log())
            told.push_back(alert.informative);
        EXPECT_EQ(told, std::vector<std::string>{why});
        return doc;
    };
    {
        // Alone in its font: the font cannot start, before any question about its kerning.
        zvtesting::GSFontBuilder b("Flat");
        b.master("Bold");
        zvbridgetest::addDemoGlyphs(b);
        b.font().ensureKerning();
        for (GSGlyph *g : b.font().glyphs()) {
            g->layerWithId("m0")->setWidth(0);
            b.kern(g->name(), "o", -30);
        }
        GSDocument &doc = b.open("Flat").textTool();
        // The pair count is taken before the dialog opens, to prove that opening leaves the
        // kerning as it was.
        const std::size_t pairs = doc.font()->masterKerning("m0", 0)->count();
        openDialog();
        settle();
        EXPECT_EQ(p().messageLabel->stringValue(), why);
        EXPECT_EQ(p().zvdata(), nullptr);
        EXPECT_TRUE(p().eraseExisting->isHidden());
        EXPECT_EQ(doc.font()->masterKerning("m0", 0)->count(), pairs);
        EXPECT_TRUE(NSAlertScript::log().empty());
        gesture::closeWindow(dialog());
        settle();
        // Closing the documents, and in the next block resetting the alert log, keeps each case's
        // alert count apart from the others.
        GSApplication::sharedApplication().closeAllDocuments();
    }
    {
        // Kerned before, and the designer chooses to erase: Bold keeps its kerning, for nothing
        // would make it again.
        zvtesting::GSFontBuilder b = preKerned();
        // Bold gets its own values, so the test can check that erasing clears only the master that
        // starts.
        b.kern("T", "o", -99, 1).kern("V", "o", -77, 1);
        GSDocument &doc = openWithBoldFlat(b, "Kerned");
        EXPECT_FALSE(p().eraseExisting->isHidden());
        gesture::click(*p().eraseExisting);
        gesture::click(*p().startUpButton);
        settle();
        const GSMasterKerning *erased = doc.font()->masterKerning("m0", 0);
        EXPECT_TRUE(erased == nullptr || erased->count() == 0);
        window(doc).chooseFontMaster(doc.font()->fontMasters()[1]);
        settle();
        // hostKerning reads the current master, which is now Bold after the switch.
        EXPECT_EQ(hostKerning(doc, "T", "o"), -99);
        EXPECT_EQ(hostKerning(doc, "V", "o"), -77);
        gesture::closeWindow(dialog());
        settle();
        GSApplication::sharedApplication().closeAllDocuments();
        NSAlertScript::reset();
    }
    // Beside a master that starts: the alert names it, it is never started, and shown it says
    // why; its kerning stays.
    zvtesting::GSFontBuilder b = demoFont("Half");
    b.font().ensureKerning();
    // Regular has stored models and starts. Bold gets its own T–o value to check that it survives.
    b.kern("T", "o", -80, 0).kern("V", "o", -60, 0).kern("T", "o", -99, 1);
    b.masterUserData(0, "ZelvarModels",
                     zvbridgetest::pairList({"n n", "o o", "H H", "T o", "V o"}));
    GSDocument &doc = openWithBoldFlat(b, "Half");
    EXPECT_FALSE(p().gearMenu->isHidden());
    // Regular runs, so its label is not the reason. The reason shows only once Bold is chosen.
    EXPECT_NE(p().messageLabel->stringValue(), why); // Regular runs
    window(doc).chooseFontMaster(doc.font()->fontMasters()[1]);
    settle();
    EXPECT_EQ(p().messageLabel->stringValue(), why);
    EXPECT_TRUE(p().activateZVbutton->isHidden());
    EXPECT_EQ(hostKerning(doc, "T", "o"), -99);
    // The engine leaves Bold with the untouched status, because it was never started.
    EXPECT_EQ(engine().get_master("m1").status, ZVfont::untouched);
}

TEST_F(PluginTest, AFontWithoutXHeightCannotStart) {
    zvtesting::GSFontBuilder b = demoFont("Flat");
    b.font().fontMasters()[1]->setXHeight(0);
    b.open("Flat");
    openDialog();
    settle();
    EXPECT_EQ(p().messageLabel->stringValue(),
              "Zelvar cannot start because\nthe x-height is not defined. Please set this "
              "metric in the Font Info.");
    // The bridge exists, since it is dereferenced here, but the engine font got no masters: the
    // start stops before any master is added.
    EXPECT_EQ(p().zvdata()->get_zvfont()->masters.size(), 0u);
}

TEST_F(PluginTest, TheCurrentMasterStartsFirst) {
    GSDocument &doc = demoFont("Three", 3).open("Three").textTool();
    window(doc).chooseFontMaster(doc.font()->fontMasters()[2]);
    // The third master is made current before starting. The helper returns once that master runs,
    // while the others may still be starting.
    startUntilTheCurrentMasterRuns(doc);
    // The current master shows while the others still start.
    EXPECT_TRUE(starting());
    EXPECT_NE(p().messageLabel->stringValue(), "Starting up ...");
    EXPECT_FALSE(p().separatorLine0->isHidden());
    // Another master still starting says so.
    window(doc).chooseFontMaster(doc.font()->fontMasters()[1]);
    // Conditional, because the middle master may already have finished starting by the time it is
    // chosen.
    if (starting()) {
        EXPECT_EQ(p().messageLabel->stringValue(), "Starting up ...");
        EXPECT_TRUE(p().separatorLine0->isHidden());
    }
    settle();
    EXPECT_NE(p().messageLabel->stringValue(), "Starting up ...");
}

// Under ThreadSanitizer: the masters start on worker threads while the designer types (each
// keystroke refreshes the dialog on the main thread) and then closes the dialog.
TEST_F(PluginTest, ClosingAndTypingWhileTheOtherMastersStart) {
    // A static setting that outlives the test, so it is set back to 1 at the end.
    ZelvarToDialog::maxConcurrentStartUps = 0;
    GSDocument &doc = demoFont("Three", 3).open("Three").textTool();
    startUntilTheCurrentMasterRuns(doc);
    NSRunLoop &loop = NSRunLoop::mainRunLoop();
    // One run-loop turn after each keystroke lets the main-thread refresh interleave with the
    // workers that start the masters.
    for (const char *text : {"T", "o", "V", "A"}) {
        window(doc).typeText(text);
        loop.runOneTurn();
    }
    // A reference to the bridge is kept so it can be inspected after closing the dialog drops it.
    const std::shared_ptr<ZVDataToGlyphs> bridge = p().zvdata();
    gesture::closeWindow(dialog());
    // Closing stops the start-up runs and unregisters the font's writer at once. The bridge lets
    // go of the font only after the run loop drains.
    EXPECT_EQ(p().startUpRunCount(), 0u);
    EXPECT_EQ(ZVDataToGlyphs::writerForFont(doc.font()), nullptr);
    loop.drain();
    EXPECT_EQ(bridge->gsfont(), nullptr);
    ZelvarToDialog::maxConcurrentStartUps = 1;
}

TEST_F(PluginTest, AKerningEditOfAStartingMasterIsTakenOnceItHasStarted) {
    GSDocument &doc = preKerned().open("Kerned").textTool();
    openDialog();
    settle();
    gesture::click(*p().eraseExisting);
    gesture::click(*p().startUpButton);
    settle();
    window(doc).typeText(kTenPairs);
    window(doc).moveCursorToLayer(5); // HITVA|O
    settle();
    gesture::click(*p().activateZVbutton);
    // A single turn queues the masters without letting them finish. The asserts confirm that the
    // current master is still starting and that observers are live, so the edit below reaches the
    // plug-in.
    NSRunLoop::mainRunLoop().runOneTurn(); // the masters are queued
    ASSERT_TRUE(p().currentMasterIsStarting());
    ASSERT_FALSE(p().zvdata()->ignore_observers());
    GSFont *font = doc.font();
    // Kerns A–O directly in the host, on the selected master, while that master is still starting.
    font->setKerningForFontMasterID(window(doc).selectedFontMaster()->id(),
                                    font->glyphForName("A")->id(), font->glyphForName("O")->id(),
                                    -45, 0);
    settle();
    // After settle, the engine holds the same -45 as the host, showing that the edit was kept and
    // applied once the master had started.
    EXPECT_EQ(engine().get_pair(pairOf("A", "O"), "").value, -45);
    EXPECT_EQ(hostKerning(doc, "A", "O"), -45);
}
