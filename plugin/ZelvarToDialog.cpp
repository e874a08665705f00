/*
 * Carries host and engine changes into the dialog. Host notifications and the font's "kerning"
 * observation lead to updateDialogAndGlyphsKerning, which re-reads the host's UI state, keeps or
 * fetches the engine message, then refreshes only the tabs whose data changed. Every call into the
 * engine waits on engineReady, which is false while the finalisation or an engine step holds the
 * engine on a worker, or while the current master starts up. getAndSetFeedbackDismissCurrent can
 * pass the choice of suggestions to runEngineStep, whose done callback writes the message back
 * only while the same master is still shown.
 */
#include "plugin/ZelvarToDialog.h"

#include "host/GSDocument.h"
#include "host/GSFont.h"
#include "host/GSWindowController.h"
#include "platform/NSRunLoop.h"
#include "plugin/ZVFinalizeWindowController.h"

ZelvarToDialog::ZelvarToDialog() : NSWindowController(ZVDialogNibName) {
    registerZVDialogLayout();
    // _colorNone has zero alpha, so setting the dot to it makes the dot vanish; the other three
    // are the fills setFeedback picks from.
    _colorNone = NSColor::colorWithHue(0, 0, 0, 0);
    _colorGreen = NSColor::colorWithHue(0.3, 1.0, 0.65, 1.0);
    _colorYellow = NSColor::colorWithHue(0.12, 1.0, 1.0, 1.0);
    _colorRed = NSColor::colorWithHue(0, 1.0, 0.92, 1.0);
}

// Only the worker is waited for: done never runs, and the block the worker posts to the main queue
// later finds alive_ gone and does nothing.
ZelvarToDialog::~ZelvarToDialog() {
    // A worker still on an engine step holds its queue.
    if (engineStep_)
        engineStep_->queue->waitUntilAllOperationsAreFinished();
}

ZVWindow *ZelvarToDialog::zvWindow() { return static_cast<ZVWindow *>(window()); }

// The old observer is removed before the bridge is replaced, because the check reads the old
// bridge's font. Binding the same bridge again removes the observer and adds a new one.
void ZelvarToDialog::setZvdata(std::shared_ptr<ZVDataToGlyphs> bridge) {
    if (observedFont_) {
        // A font closed since keeps no observers: only a bridge still attached reaches it.
        if (_zvdata && _zvdata->gsfont() == observedFont_)
            observedFont_->removeObserver(kerningObservation_);
        observedFont_ = nullptr;
        kerningObservation_ = 0;
    }
    _zvdata = std::move(bridge);
    if (_zvdata && _zvdata->gsfont()) {
        observedFont_ = _zvdata->gsfont();
        kerningObservation_ =
            observedFont_->addObserver("kerning", [this] { observeValueForKeyPath("kerning"); });
    }
}

// The weak_ptr to alive_ expires when the dialog is destroyed, so a step still queued then is
// dropped instead of reaching a dead `this`.
void ZelvarToDialog::afterDelay(std::function<void()> step) {
    NSRunLoop::mainRunLoop().perform([alive = std::weak_ptr<int>(alive_), step = std::move(step)] {
        if (alive.lock())
            step();
    });
}

void ZelvarToDialog::resetCurrentFeedback() {
    _currentFeedback.type = 0;
    _currentFeedback.urgency = 0;
    _currentFeedback.pairs.clear();
    // Unlike the inline reset in getAndSetFeedbackDismissCurrent, this also releases the vector's
    // storage.
    _currentFeedback.pairs.shrink_to_fit();
    _currentFeedback.pair_is_too_tight = 0;
}

void ZelvarToDialog::resetUIPair() {
    // The host gets the pair's real value back before uipair forgets which pair was previewed.
    restorePreviewedPair();
    uipair = ZVUIpair{};
}

bool ZelvarToDialog::isMasterInactiveType(int type) {
    switch (type) {
    case ZVfeedback::too_few_unkerned_pairs:
    case ZVfeedback::starting_up:
    case ZVfeedback::linked_metrics:
    case ZVfeedback::autokerned_from_other_font:
    case ZVfeedback::interpolated:
    case ZVfeedback::reworking_existing:
        return true;
    default:
        return false;
    }
}

const char *ZelvarToDialog::updatePageURL() { return "https://updates.zelvar.invalid/update/"; }

// The worker checks come first, so the bridge is not touched while a worker may be using the
// engine.
bool ZelvarToDialog::engineReady() const {
    // The finalisation's worker owns the engine until the run ends, and so does an engine step's.
    if ((finalizeWindowController && finalizeWindowController->isRunning()) || engineStep_)
        return false;
    if (!_zvdata || !_zvdata->gsfont() || !_zvdata->hasRunningMaster() ||
        currentMasterIsStarting())
        return false;
    const ZVfontMM *mm = _zvdata->get_zvfont();
    // Besides the bridge's own view, the engine's record of the current master must also report
    // that start-up is over.
    return mm->masters[static_cast<std::size_t>(mm->current_master_index)].started_up();
}

void ZelvarToDialog::hideControls(bool hide) {
    if (hide) {
        messageDot->setFillColor(_colorNone);
        messageCloseButton->setHidden(true);
        messageShowButton->setHidden(true);
        messageTryAgain->setHidden(true);
        hidePairInfo(true);
        hideGlyphInfo(true);
    }
    for (NSBox *line : {separatorLine0, separatorLine1, separatorLine2})
        line->setHidden(hide);
    hideFontInfo(hide);
    compareToPopUp->setHidden(hide);
    finalizeButton->setHidden(hide);
}

void ZelvarToDialog::deactivateDialog() {
    if (_zvdata)
        _zvdata->setCurrentMaster(nullptr);
    messageLabel->setStringValue("Zelvar is currently not running.");
    hideControls(true);
    if (_zvdata) {
        // Left disabled by another font's wait for pairs it would be stuck.
        activateZVbutton->setEnabled(true);
        activateZVbutton->setHidden(false);
    }
    gearMenu->setHidden(true);
}

void ZelvarToDialog::setEditingEnabled(bool enabled) {
    pairType->setEnabled(enabled);
    pairValueTextField->setEnabled(enabled);
    pairValueSlider->setEnabled(enabled);
    glyphLSB->setEnabled(enabled);
    glyphRSB->setEnabled(enabled);
    glyphKerningTypeL->setEnabled(enabled);
    glyphKerningTypeR->setEnabled(enabled);
    if (enabled) {
        updateGlyphTab();
    } else {
        glyphTrackingGroupPopUpL->setEnabled(false);
        glyphTrackingGroupPopUpR->setEnabled(false);
    }
    // Finalising stays off while any master of the font is still starting, even when editing is
    // enabled.
    finalizeButton->setEnabled(enabled && !(_zvdata && _zvdata->anyMasterStartingUp()));
}

void ZelvarToDialog::zvfontToGlyphsAndDialog() {
    if (!engineReady()) {
        hideControls(true);
        return;
    }
    _zvdata->zvfontToGlyphs();
    getAndSetFeedbackDismissCurrent(false);
    updatePairTabDetails();
    updateGlyphTab();
    updateFontTab();
    // Masters still starting are passed over: their state is the workers' until they end.
    finalizeButton->setEnabled(!_zvdata->anyMasterStartingUp() &&
                               _zvdata->get_zvfont()->can_be_finalized());
}

void ZelvarToDialog::glyphsUiUpdate(const NSNotification &notification) {
    if (!_zvdata || !_zvdata->gsfont())
        return;
    // While the message asks for more unkerned pairs, a refresh with the same master only
    // re-checks the pair count for the activate button.
    if (_currentFeedback.type == ZVfeedback::too_few_unkerned_pairs) {
        _zvdata->setCurrentMasterHasChanged(false);
        _zvdata->getUiState();
        if (!_zvdata->currentMasterHasChanged()) {
            activateZVbutton->setEnabled(enoughUnkernedPairs());
            return;
        }
    }
    // An untouched font or one with no current master has nothing for the dialog to follow.
    if (_zvdata->font_is_untouched() || !_zvdata->currentMaster())
        return;
    const GSFont *font = nullptr;
#if ZV_HOST_VERSION == 2
    if (auto f = std::any_cast<GSFont *>(&notification.object))
        font = *f;
#else
    if (auto w = std::any_cast<GSWindowController *>(&notification.object); w && *w)
        font = (*w)->representedObject();
#endif
    // Notifications about other fonts are ignored; only the bound bridge's font triggers the
    // refresh.
    if (font && font == _zvdata->gsfont())
        updateDialogAndGlyphsKerning();
}

bool ZelvarToDialog::enoughUnkernedPairs() const {
    if (!engineReady())
        return false;
    // The rule counts distinct pairs in the tab's text: 9 pairs leaves the button disabled, 10
    // enables it.
    return _zvdata->get_zvfont()->pairs_in_text(_zvdata->textInTab()).size() >= 10;
}

void ZelvarToDialog::updateDialogAndGlyphsKerning() {
    // During an engine step the refresh is only noted; endEngineStep runs it again once the step's
    // done has run.
    if (!_zvdata || deferToEngineStep(false))
        return;
    _zvdata->getUiState();
    if (!engineReady()) {
        // The re-working message freezes the dialog; a master still starting says so; anything
        // else keeps its message (the engine has no master to ask).
        if (_currentFeedback.type == ZVfeedback::reworking_existing)
            return;
        if (currentMasterIsStarting()) {
            resetCurrentFeedback();
            _currentFeedback.type = ZVfeedback::starting_up;
            setFeedback();
        }
        hideControls(true);
        return;
    }
    ZVfontMM *mm = _zvdata->get_zvfont();
    const bool masterChanged = _zvdata->currentMasterHasChanged();
    if (masterChanged) {
        // On a master the engine cannot modify, host edits are ignored so they do not reach the
        // engine.
        if (!mm->can_be_modified("")) {
            _zvdata->setIgnore_observers(true);
        } else {
            // Back on a master the engine runs: host edits count again once this turn is over.
            afterDelay([bridge = _zvdata] { bridge->unignoreObservers(); });
        }
        if (_currentFeedback.type == ZVfeedback::reworking_existing)
            return;
        // The message is fetched with inBackground set, so choosing suggestions can start an
        // engine step here.
        getAndSetFeedbackDismissCurrent(false, true);
        // The master's suggestions are being chosen: the rest of this refresh follows them.
        if (deferToEngineStep(false))
            return;
        if (_currentFeedback.type != ZVfeedback::starting_up)
            updateGearMenu();
        // An inactive message type stops the refresh before the required text and the tabs are
        // touched.
        if (isMasterInactiveType(_currentFeedback.type)) {
            hideControls(true);
            return;
        }
        hideControls(false);
        _zvdata->setRequiredText();
        updateFontTab();
    } else if (!isMasterInactiveType(_currentFeedback.type)) {
        _zvdata->setRequiredText();
    }
    if (isMasterInactiveType(_currentFeedback.type))
        return;
    // Each flag is cleared after its tab is refreshed, so the next refresh skips that tab unless
    // the bridge sets the flag again.
    if (_zvdata->pairsHaveChanged()) {
        updatePairTabComplete();
        _zvdata->setPairsHaveChanged(false);
    }
    if (_zvdata->selectionHasChanged()) {
        updateGlyphTab();
        _zvdata->setSelectionHasChanged(false);
    }
}

void ZelvarToDialog::getAndSetFeedbackDismissCurrent(bool dismiss, bool inBackground) {
    if (!engineReady()) {
        hideControls(true);
        return;
    }
    // Without dismissing, the message is cleared and the engine picks afresh; when dismissing, the
    // message shown is passed on so the engine can move past it.
    if (!dismiss) {
        _currentFeedback.type = 0;
        _currentFeedback.urgency = 0;
        _currentFeedback.pairs.clear();
        _currentFeedback.pair_is_too_tight = 0;
    }
    ZVfontMM *mm = _zvdata->get_zvfont();
    // The master named now: the worker must not follow the current master if it changes.
    const std::string id = mm->get_master("").name;
    if (inBackground && mm->chooses_suggestions(_currentFeedback, id)) {
        GSFontMaster *master = _zvdata->currentMaster();
        // Measuring the suggested pairs under every fit takes a second or more on a large font.
        auto feedback = std::make_shared<ZVfeedback>(_currentFeedback);
        runEngineStep(
            "Choosing model suggestions …",
            [bridge = _zvdata, feedback, id] {
                bridge->get_zvfont()->next_feedback(*feedback, id);
            },
            [this, bridge = _zvdata, feedback, master] {
                // Another master or font shown meanwhile has its own message (the refresh).
                if (!showsMaster(bridge, master))
                    return;
                _currentFeedback = *feedback;
                setFeedback();
            });
        return;
    }
    // The empty name lets the engine use its current master, which is safe here because this runs
    // on the main thread.
    mm->next_feedback(_currentFeedback, "");
    setFeedback();
}
