// The engine's long steps (a master's model suggestions chosen anew, a comparison with another
// font) on a worker, while the window keeps answering and shows what it waits for.

#include "plugin/ZelvarToDialog.h"

#include "host/GSDocument.h"
#include "host/GSFont.h"
#include "host/GSFontMaster.h"
#include "platform/NSRunLoop.h"

void ZelvarToDialog::runEngineStep(const std::string &waiting, std::function<void()> work,
                                   std::function<void()> done) {
    // A pair the control key shows autokerned gets its own value back first: writing it reads the
    // master's engine, which is the worker's until the step ends.
    restorePreviewedPair();
    auto step = std::make_shared<EngineStep>();
    step->queue = std::make_shared<NSOperationQueue>();
    step->done = std::move(done);
    step->bridge = _zvdata;
    engineStep_ = step;

    // What the window shows meanwhile: the wait, and no control that would reach the engine
    // (each gets back the state it had).
    step->label = messageLabel->stringValue();
    step->dot = messageDot->fillColor;
    for (NSControl *c :
         {static_cast<NSControl *>(messageCloseButton), static_cast<NSControl *>(messageShowButton),
          static_cast<NSControl *>(messageTryAgain)}) {
        step->hidden.emplace_back(c, c->isHidden());
        c->setHidden(true);
    }
    for (NSControl *c : std::initializer_list<NSControl *>{
             pairType, pairValueTextField, pairValueSlider, glyphLSB, glyphRSB, glyphKerningTypeL,
             glyphKerningTypeR, glyphTrackingGroupPopUpL, glyphTrackingGroupPopUpR, compareToPopUp,
             gearMenu, finalizeButton}) {
        step->enabled.emplace_back(c, c->isEnabled());
        c->setEnabled(false);
    }
    messageLabel->setStringValue(waiting);
    messageDot->setFillColor(_colorNone);
    messageProgress->setHidden(false);
    messageProgress->startAnimation();

    // The worker's end is posted to the main queue; the promise keeps a run loop with nothing
    // else to do waiting for it.
    auto promise = std::make_shared<NSRunLoop::PostPromise>(NSRunLoop::mainRunLoop());
    const std::weak_ptr<void> alive = lifeToken();
    const std::weak_ptr<EngineStep> weakStep = step;
    step->queue->addOperationWithBlock(
        [this, alive, weakStep, promise, work = std::move(work)]() mutable {
            work();
            NSOperationQueue::mainQueue().addOperationWithBlock([this, alive, weakStep] {
                const std::shared_ptr<EngineStep> s = weakStep.lock();
                // Nothing when the dialog has gone, or has ended the step already.
                if (alive.lock() && s && s == engineStep_)
                    endEngineStep();
            });
            promise.reset();
        });
}

void ZelvarToDialog::endEngineStep() {
    const std::shared_ptr<EngineStep> step = letGoOfEngineStep();
    if (!step)
        return;
    if (step->bridge == _zvdata) {
        messageLabel->setStringValue(step->label);
        messageDot->fillColor = step->dot;
        for (const auto &[control, hidden] : step->hidden)
            control->setHidden(hidden);
    }
    for (const auto &[control, enabled] : step->enabled)
        control->setEnabled(enabled);
    // Another font brought to the front meanwhile keeps the message it was given, and gets its
    // own list of fonts to compare with.
    if (step->bridge != _zvdata)
        updateCompareToPopUp();
    if (step->done)
        step->done();
    for (const std::function<void()> &startUpStep : step->startUpSteps)
        startUpStep();
    if (step->refreshWanted)
        updateDialogAndGlyphsKerning();
    if (step->kerningEdited)
        observeValueForKeyPath("kerning");
}

void ZelvarToDialog::finishEngineStep() { letGoOfEngineStep(); }

std::shared_ptr<ZelvarToDialog::EngineStep> ZelvarToDialog::letGoOfEngineStep() {
    std::shared_ptr<EngineStep> step = std::move(engineStep_);
    engineStep_.reset();
    if (!step)
        return nullptr;
    step->queue->waitUntilAllOperationsAreFinished();
    messageProgress->stopAnimation();
    messageProgress->setHidden(true);
    return step;
}

bool ZelvarToDialog::deferToEngineStep(bool kerningEdit) {
    if (!engineStep_)
        return false;
    (kerningEdit ? engineStep_->kerningEdited : engineStep_->refreshWanted) = true;
    return true;
}

bool ZelvarToDialog::deferToEngineStep(std::function<void()> startUpStep) {
    if (!engineStep_)
        return false;
    engineStep_->startUpSteps.push_back(std::move(startUpStep));
    return true;
}

bool ZelvarToDialog::showsMaster(const std::shared_ptr<ZVDataToGlyphs> &bridge,
                                 const GSFontMaster *master) const {
    const GSFont *font = bridge ? bridge->gsfont() : nullptr;
    const GSDocument *document = font ? font->parent() : nullptr;
    return bridge == _zvdata && document && document->selectedFontMaster() == master;
}

void ZelvarToDialog::compareToFont(GSFont *otherFont) {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (!bridge || !otherFont || engineStepRunning())
        return;
    GSFontMaster *master = bridge->currentMaster();
    std::optional<ZVDataToGlyphs::Comparison> prepared =
        engineReady() ? bridge->prepareComparison(master, otherFont) : std::nullopt;
    if (!prepared) {
        // Nothing to ask the engine: the bridge says why at once.
        bridge->compareToFont(otherFont);
        return;
    }
    auto comparison = std::make_shared<ZVDataToGlyphs::Comparison>(std::move(*prepared));
    const GSDocument *document = otherFont->parent();
    const std::string name = document ? document->displayName() : std::string("the other font");
    runEngineStep(
        "Comparing with " + name + " …", [bridge, comparison] { bridge->findChanges(*comparison); },
        [bridge, comparison] {
            bridge->showComparison(
                bridge->stringFromChanges(comparison->changes, comparison->master),
                comparison->master);
        });
}
