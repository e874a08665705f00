// Activation: from a font bound to the dialog to a font whose masters all run in the engine. The
// steps that must let the window show a message first follow each other after a delay of 0; each
// goes on only while the bridge it began with is still the dialog's.

#include "plugin/ZelvarFromDialog.h"

#include "bridge/ZVResources.h"
#include "host/GSDocument.h"
#include "host/GSFont.h"
#include "host/GSWindowController.h"

// An inspection message stops activation with the message shown. Otherwise the next step waits a
// delay of 0 so the label can draw, and it runs only if the captured bridge is still the dialog's.
void ZelvarFromDialog::activateZV() {
    if (!zvdata())
        return;
    zvWindow()->setIgnoreTextFields(true);
    if (const std::optional<std::string> message = zvdata()->inspectGSFont()) {
        messageLabel->setStringValue(*message);
        return;
    }
    for (NSButton *b : {activateZVbutton, eraseExisting, reuseExisting, startUpButton})
        b->setHidden(true);
    if (!zvdata()->font_is_untouched())
        messageLabel->setStringValue("Starting up ...");
    afterDelay([this, bridge = zvdata()] {
        if (bridge == zvdata())
            activateZV_2();
    });
}

// A touched font goes straight to the engine start-up once some master can start. An untouched
// font first offers the erase/reuse choice or asks for pairs. Default tracking groups load only on
// the untouched path that did not fail.
void ZelvarFromDialog::activateZV_2() {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (!bridge || !bridge->gsfont())
        return;
    bridge->initZVfont();
    // Before anything runs on what they would have given.
    showUnreadableResources();
    if (!bridge->font_is_untouched()) {
        bridge->initNonAutokerning();
        if (!checkForFail()) {
            showMasterNotices();
            activateZV_3();
        }
        return;
    }
    if (checkForFail())
        return;
    showMasterNotices(); // before the designer chooses what becomes of the kerning
    if (bridge->is_pre_kerned()) {
        messageLabel->setStringValue("This font already has kerning. Would you like to ...");
        // Re-working is the choice that keeps what the font has.
        eraseExisting->setState(NSControlStateValueOff);
        reuseExisting->setState(NSControlStateValueOn);
        for (NSButton *b : {eraseExisting, reuseExisting, startUpButton})
            b->setHidden(false);
    } else {
        askForUnkernedPairs();
    }
    const std::string groups = ZVpathForResource("default_groups", "txt");
    if (!groups.empty())
        bridge->get_zvfont()->set_default_tracking_groups(groups);
}

// Clears the current master through zvdata() before dropping the bridge, since zvdata() is null
// afterwards. A null bridge also makes any pending delayed step see a different bridge and stop.
bool ZelvarFromDialog::checkForFail() {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (bridge->anyMasterCanStart())
        return false;
    messageLabel->setStringValue(bridge->whyNoMasterStarts());
    zvdata()->setCurrentMaster(nullptr);
    setZvdata(nullptr);
    return true;
}

// A new tab is added when there is no edit view, or when the engine runs and the front tab already
// holds pairs.
void ZelvarFromDialog::askForUnkernedPairs() {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (!bridge)
        return;
    for (NSButton *b : {eraseExisting, reuseExisting, startUpButton})
        b->setHidden(true);
    resetCurrentFeedback();
    _currentFeedback.type = ZVfeedback::too_few_unkerned_pairs;
    setFeedback();
    // A tab to type into: a new one unless the tab in front holds no pairs yet.
    const GSWindowController *window = bridge->windowController();
    if (!window || !window->activeEditViewController() ||
        (engineReady() && !bridge->get_zvfont()->pairs_in_text(bridge->textInTab()).empty()))
        bridge->addPairsToNewTab({});
    // The start button stays disabled until the tab holds enough unkerned pairs.
    activateZVbutton->setEnabled(enoughUnkernedPairs());
}

// With no masters yet, activation starts over. The first start marks the font touched before
// activateZV_3 runs, so that step shows no re-working message. Later starts start up only the
// current master.
void ZelvarFromDialog::startZelvarButtonPushed(const void *) {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (!bridge || !bridge->gsfont())
        return;
    ZVfontMM *mm = bridge->get_zvfont();
    if (mm->masters.empty()) {
        activateZV();
        return;
    }
    if (!engineReady())
        return;
    if (_currentFeedback.type == ZVfeedback::too_few_unkerned_pairs && !enoughUnkernedPairs())
        return;
    mm->set_initial_unkerned_pairs(bridge->textInTab());
    if (bridge->font_is_untouched()) {
        bridge->setFont_is_untouched(false);
        resetCurrentFeedback();
        _currentFeedback.type = ZVfeedback::starting_up;
        setFeedback();
        bridge->writeAllTrackingGroups();
        afterDelay([this, bridge] {
            if (bridge == zvdata())
                activateZV_3();
        });
    } else {
        startUpMaster(bridge->currentMaster());
        bridge->setCurrentMasterHasChanged(true);
        updateDialogAndGlyphsKerning();
    }
}

// Pressing either option clears the other, so at most one is on.
void ZelvarFromDialog::eraseExistingPushed(const void *) {
    reuseExisting->setState(NSControlStateValueOff);
}

void ZelvarFromDialog::reuseExistingPushed(const void *) {
    eraseExisting->setState(NSControlStateValueOff);
}

// Erasing leads to asking for pairs. Keeping reaches activateZV_3 while the font is still
// untouched, so it shows the re-working message.
void ZelvarFromDialog::startUpButtonPushed(const void *) {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (!bridge || !bridge->gsfont())
        return;
    if (eraseExisting->state == NSControlStateValueOn) {
        bridge->eraseExistingKerning();
        askForUnkernedPairs();
    } else {
        bridge->writeAllTrackingGroups();
        activateZV_3();
    }
}

void ZelvarFromDialog::activateZV_3() {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (!bridge || !bridge->gsfont())
        return;
    for (NSButton *b : {eraseExisting, reuseExisting, startUpButton, activateZVbutton})
        b->setHidden(true);
    if (bridge->font_is_untouched()) {
        _currentFeedback.type = ZVfeedback::reworking_existing;
        messageLabel->setStringValue("Re-working the existing kerning ...");
    }
    // The run holds the bridge it starts with.
    auto run = std::make_shared<StartUpRun>();
    run->bridge = bridge;
    startUpRun(run, bridge->currentMaster());
    glyphLPairs->menu->setDelegate(this);
    glyphRPairs->menu->setDelegate(this);
    populateTrackingGroupPopUps();
    updateCompareToPopUp();
}
