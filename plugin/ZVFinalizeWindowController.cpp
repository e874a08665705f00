/*
 * Drives the finalize window. The layout ties each control to a controller method, windowDidLoad
 * fills the options from user defaults and the font's user data, and finalizeClicked starts a run.
 * The run computes one master at a time on a one-operation queue. Each finished master is posted
 * back to the main queue into masterComputed, and computeNextMaster then stops (if a stop was
 * asked), writes everything with writeFinalKerning once the last master is in, or sends the next
 * master. running_, _abort_asap and the alive_ token decide whether a late post from the worker
 * still counts, and a stopped or closed run clears what was computed.
 */
#include "plugin/ZVFinalizeWindowController.h"

#include "bridge/ZVUserData.h"
#include "platform/NSAlert.h"
#include "platform/NSApplication.h"
#include "platform/NSRunLoop.h"
#include "platform/NSSound.h"
#include "platform/NSUserDefaults.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

namespace {

// Builds the window's controls and ties each action to the controller. `owner` must be a
// ZVFinalizeWindowController, since the reference cast throws otherwise, and the actions hold a
// plain reference to it.
std::shared_ptr<NSWindow> buildFinalizeWindow(NSWindowController &owner) {
    auto &c = dynamic_cast<ZVFinalizeWindowController &>(owner);
    auto window = std::make_shared<NSWindow>();
    window->setTitle("Finalize kerning");
    window->setFrame({0, 0, 360, 200});
    window->setDelegate(&c);
    NSView &root = *window->contentView;

    root.add<NSTextField>("explanation",
                          "Zelvar writes the final kerning of every master into the font.");
    c.kerningSizeLabel = root.add<NSTextField>("kerningSizeLabel", "Kerning size limit");
    c.kerningSizeTextField = root.add<NSTextField>("kerningSizeTextField", "");
    c.kerningSizeTextField->setEditable(true);
    c.kerningSizeTextField->setPlaceholderString("No limit");
    c.kbLabel = root.add<NSTextField>("kbLabel", "kB");
    c.playSoundCheckbox =
        root.add<NSButton>("playSoundCheckbox", "Play a sound when done", NSButtonType::Switch);
    c.playSoundCheckbox->setAction(
        [&c](NSControl *s) { c.beepCheckboxClicked(static_cast<NSButton *>(s)); });
    c.regenerateGroupsCheckbox = root.add<NSButton>("regenerateGroupsCheckbox",
                                                    "Rebuild kerning groups", NSButtonType::Switch);
    c.regenerateGroupsCheckbox->setAction(
        [&c](NSControl *s) { c.regenerateGroupsClicked(static_cast<NSButton *>(s)); });
    c.progressBar = root.add<NSProgressIndicator>("progressBar");
    c.progressBar->setIndeterminate(false);
    c.progressLabel = root.add<NSTextField>("progressLabel", "");
    c.cancelButton = root.add<NSButton>("cancelButton", "Cancel");
    c.cancelButton->setAction([&c](NSControl *s) { c.didTapCancelButton(s); });
    c.abortButton = root.add<NSButton>("abortButton", "Stop");
    c.abortButton->setAction([&c](NSControl *s) { c.abortClicked(s); });
    // Stop stays disabled until setControlsRunning turns it on for a run.
    c.abortButton->setEnabled(false);
    c.zelvarButton = root.add<NSButton>("zelvarButton", "Finalize");
    c.zelvarButton->setAction([&c](NSControl *s) { c.finalizeClicked(s); });
    return window;
}

/// A stored YES: a boolean true or the number 1.
bool isYes(const PlistValue &v) {
    // A stored bool gives its own value; any other value is YES only when it reads as a number
    // equal to exactly 1, so 0 or 2 count as NO.
    if (const bool *b = v.asBool())
        return *b;
    double d = 0;
    return v.numberValue(d) && d == 1;
}

} // namespace

void registerZVFinalizeWindowLayout() {
    // call_once registers the layout a single time, however many controllers are made and from
    // whichever thread.
    static std::once_flag once;
    std::call_once(once, [] { registerLayout(ZVFinalizeWindowNibName, buildFinalizeWindow); });
}

ZVFinalizeWindowController::ZVFinalizeWindowController()
    : NSWindowController(ZVFinalizeWindowNibName) {
    registerZVFinalizeWindowLayout();
}

ZVFinalizeWindowController::~ZVFinalizeWindowController() {
    _abort_asap = true;
    // The queue waits for a master being computed; its post then finds nothing alive.
    alive_.reset();
    queue_.reset();
}

// Worked example: 1500 bytes print as "1.500" and lose the zeros to give "1.5"; 2000 gives
// "2.000", then "2.", then "2"; 1234567 gives "1234.567"; 0 gives "0".
std::string ZVFinalizeWindowController::kilobytesText(std::int64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(bytes) * 0.001);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

void ZVFinalizeWindowController::windowDidLoad() {
    _confirmed_by_user = false;
    _abort_asap = false;
    const std::optional<PlistValue> beepDefault =
        NSUserDefaults::standardUserDefaults().objectForKey(ZVPlaySoundDefault);
    // With no stored default the sound plays; a stored value counts only as isYes reads it.
    const bool beep = !beepDefault || isYes(*beepDefault);
    playSoundCheckbox->setState(beep ? NSControlStateValueOn : NSControlStateValueOff);
    // Rebuilding groups is on unless the font stores a value for it, and the limit field stays
    // empty (no limit) unless the font stores a limit in bytes.
    bool regenerate = true;
    if (GSFont *font = _zvdata ? _zvdata->gsfont() : nullptr) {
        if (const PlistValue *v = font->userDataForKey(zvuserdata::kRegenerateGroups))
            regenerate = isYes(*v);
        if (const PlistValue *v = font->userDataForKey(zvuserdata::kKerningWeightLimit))
            kerningSizeTextField->setStringValue(kilobytesText(zvuserdata::integerValue(*v)));
    }
    regenerateGroupsCheckbox->setState(regenerate ? NSControlStateValueOn : NSControlStateValueOff);
    // _options is replaced wholesale here, so anything setOptions gave before the window loaded is
    // lost.
    _options = {{"beep", beep}, {"regenerateGroups", regenerate}};
}

void ZVFinalizeWindowController::regenerateGroupsClicked(NSButton *sender) {
    // Changes only this run's option; nothing is stored in the font here.
    _options["regenerateGroups"] = sender->state == NSControlStateValueOn;
}

void ZVFinalizeWindowController::beepCheckboxClicked(NSButton *sender) {
    const bool on = sender->state == NSControlStateValueOn;
    _options["beep"] = on;
    // Unlike the groups option, the sound choice is saved at once as a user default.
    NSUserDefaults::standardUserDefaults().setBool(on, ZVPlaySoundDefault);
}

void ZVFinalizeWindowController::didTapCancelButton(const void *) {
    NSApp().stopModal();
    close();
}

void ZVFinalizeWindowController::windowWillClose(const NSNotification &) {
    // Clearing running_ makes masterComputed drop the master still on the worker when its result
    // arrives, so no write follows.
    if (running_) {
        // Closed while computing: the run stops where it is and writes nothing.
        _abort_asap = true;
        running_ = false;
        aborted_ = true;
    }
    NSApp().stopModal();
}

void ZVFinalizeWindowController::setControlsRunning(bool running) {
    // The limit field is locked during a run, so the limit read at the start stays the one shown.
    for (NSControl *c :
         std::initializer_list<NSControl *>{zelvarButton, cancelButton, playSoundCheckbox,
                                            regenerateGroupsCheckbox, kerningSizeTextField})
        c->setEnabled(!running);
    abortButton->setEnabled(running);
}

void ZVFinalizeWindowController::finalizeClicked(const void *) {
    // A second click during a run, or a bridge without a font, does nothing.
    if (running_ || !_zvdata || !_zvdata->gsfont())
        return;
    ZVfontMM &engine = *_zvdata->get_zvfont();
    order_ = mastersToFinalize(engine);
    leftOut_ = mastersLeftOut(engine, _zvdata->gsfont());
    // With no master to compute the run never starts; the alert lists each left-out master with
    // its reason.
    if (order_.empty()) {
        std::string why = "Finalizing needs a master that Zelvar kerns from models.";
        for (const ZVleftout &m : leftOut_)
            why += "\n• " + m.name + ": " + m.reason + ".";
        NSAlert alert;
        alert.setMessageText("There is nothing to finalize yet.");
        alert.setInformativeText(why);
        alert.runModal();
        return;
    }
    // Commits an edit still in progress so that stringValue returns what is typed.
    kerningSizeTextField->validateEditing();
    const std::string field = kerningSizeTextField->stringValue();
    const std::optional<double> kb = limitInKilobytes(field);
    if (!kb) {
        // A limit the designer typed and the run cannot read is never taken for no limit.
        progressLabel->setStringValue("The kerning size limit \"" + field +
                                      "\" is not a number of kB: type one such as 1.5, or "
                                      "leave the field empty for no limit.");
        return;
    }
    limitKB_ = *kb;
    _abort_asap = false;
    running_ = true;
    next_ = 0;
    computed_.clear();
    frequentPairs_.clear();
    // The expanded frequent pairs are fetched only when some master to compute is interpolated;
    // otherwise the list handed to the worker stays empty.
    for (std::size_t i : order_)
        if (engine.masters[i].status == ZVfont::interpolated) {
            frequentPairs_ = engine.get_expanded_pairs();
            break;
        }
    setControlsRunning(true);
    progressBar->setMinValue(0);
    // One step per master plus one for the write. With three masters the bar runs from 0 to 4,
    // masterComputed sets it to 1, 2 and 3, and writeAndClose fills it to 4.
    progressBar->setMaxValue(static_cast<double>(order_.size() + 1));
    progressBar->setDoubleValue(0);
    progressBar->startAnimation();
    queue_ = std::make_unique<NSOperationQueue>();
    // One operation at a time, and the next master is only queued once the previous result has
    // reached the main thread.
    queue_->setMaxConcurrentOperationCount(1);
    computeNextMaster();
}

void ZVFinalizeWindowController::abortClicked(const void *) {
    // Only raises the flag: the master on the worker finishes, and computeNextMaster stops on its
    // next call.
    if (running_)
        _abort_asap = true;
}

void ZVFinalizeWindowController::computeNextMaster() {
    // The flag is checked between masters only; a master already handed to the worker runs to its
    // end.
    if (_abort_asap) {
        endAbortedRun();
        return;
    }
    // next_ counts the masters handed out, so reaching the end here means every result is in
    // computed_.
    if (next_ == order_.size()) {
        writeAndClose();
        return;
    }
    const std::size_t master = order_[next_++];
    ZVfontMM *engine = _zvdata->get_zvfont();
    // The engine master's name serves as the font master's id; when no font master has that id,
    // the label shows the id itself.
    const GSFontMaster *shown = _zvdata->gsfont()->fontMasterForId(engine->masters[master].name);
    const std::string name = shown ? shown->name() : engine->masters[master].name;
    const bool interpolated = engine->masters[master].status == ZVfont::interpolated;
    progressLabel->setStringValue(interpolated ? "Interpolating " + name + "…"
                                               : "Kerning " + name + "…");
    // The bridge stays alive with the worker; the window's modal run waits for its post.
    auto promise = std::make_shared<NSRunLoop::PostPromise>(NSRunLoop::mainRunLoop());
    // Every block posted back holds only a weak copy of the token, so a post that arrives after
    // the controller is gone does nothing.
    std::weak_ptr<int> alive = alive_;
    // The master's position in order_, from 0, which places the bar between step and step + 1.
    const std::size_t step = next_ - 1;
    // Between the engine's rounds the window hears how far the master is.
    ZVkerning_progress progress = [this, alive, name, step](std::size_t done, std::size_t total) {
        // The engine calls this off the main thread, so the label and bar are only touched from a
        // main-queue block, and only while the run still goes on.
        NSOperationQueue::mainQueue().addOperationWithBlock([this, alive, name, step, done, total] {
            if (alive.lock() && running_)
                showProgress(name, step, done, total);
        });
    };
    queue_->addOperationWithBlock(
        [this, engine, master, alive, promise, progress, bridge = _zvdata]() mutable {
            ZVfinalmaster done = computeFinalMaster(*engine, master, frequentPairs_, progress);
            NSOperationQueue::mainQueue().addOperationWithBlock(
                [this, alive, done = std::move(done)]() mutable {
                    if (alive.lock())
                        masterComputed(std::move(done));
                });
            promise.reset();
        });
}

std::string ZVFinalizeWindowController::pairCountText(std::size_t n) {
    // A space goes before each digit that starts a group of three counted from the right. "23271"
    // has 5 digits, so at index 2, with 3 digits left, a space goes in, giving "23 271"; "100"
    // gets none.
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

void ZVFinalizeWindowController::showProgress(const std::string &name, std::size_t step,
                                              std::size_t done, std::size_t total) {
    progressLabel->setStringValue("Kerning " + name + ": " + pairCountText(done) + " of " +
                                  pairCountText(total) + " pairs");
    // With no pairs in total the bar stays where it was; otherwise 2 of 10 000 pairs done at step
    // 1 puts it at 1.0002.
    if (total)
        progressBar->setDoubleValue(static_cast<double>(step) +
                                    static_cast<double>(done) / static_cast<double>(total));
}

void ZVFinalizeWindowController::masterComputed(ZVfinalmaster master) {
    // A result arriving after the window closed or the run stopped is dropped, so none of it is
    // written.
    if (!running_)
        return;
    computed_.push_back(std::move(master));
    // The bar lands on the whole number of masters done, replacing the fraction showProgress set.
    progressBar->setDoubleValue(static_cast<double>(computed_.size()));
    computeNextMaster();
}

void ZVFinalizeWindowController::endAbortedRun() {
    running_ = false;
    aborted_ = true;
    // Results so far are thrown away, so a stopped run writes nothing to the font.
    computed_.clear();
    progressBar->stopAnimation();
    progressBar->setDoubleValue(0);
    progressLabel->setStringValue("Stopped: nothing was written.");
    setControlsRunning(false);
}

std::optional<double> ZVFinalizeWindowController::limitInKilobytes(const std::string &text) {
    // Only spaces and tabs count as blank; a field holding nothing else means no limit.
    if (text.find_first_not_of(" \t") == std::string::npos)
        return 0.0;
    const std::optional<double> kb = wholeNumber(text);
    // The negated comparison refuses NaN as well as 0 and negative values.
    if (!kb || !(*kb > 0))
        return std::nullopt;
    return *kb;
}

void ZVFinalizeWindowController::storeLimit() const {
    GSFont *font = _zvdata->gsfont();
    // A limit of 0 bytes means none, so the key is removed rather than stored as 0.
    if (kerning_size_limit(limitKB_) == 0) {
        font->removeUserDataForKey(zvuserdata::kKerningWeightLimit);
        return;
    }
    // The limit the run used (at least one byte), so that the field shows it again next time.
    const double bytes = static_cast<double>(kerning_size_limit(limitKB_));
    // The int64 maximum becomes 2^63 as a double; a limit at or above it is stored as the int64
    // maximum, since casting it would overflow.
    const double top = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    font->setUserData(PlistValue(bytes >= top ? std::numeric_limits<std::int64_t>::max()
                                              : static_cast<std::int64_t>(bytes)),
                      zvuserdata::kKerningWeightLimit);
}

void ZVFinalizeWindowController::reportProblems() const {
    std::string lines;
    // Masters left out come first, then each written master's problems in computed order, one
    // bullet each.
    for (const ZVleftout &m : lastWrite_.left_out)
        lines += "• " + m.name + ": not finalized: " + m.reason + ".\n";
    for (const ZVfinalreport &r : lastWrite_.masters) {
        if (!r.finalized)
            lines += "• " + r.name +
                     ": its models could not be finalized; its pairs were kerned with the tracking "
                     "as it stood.\n";
        if (r.over_limit)
            lines += "• " + r.name + ": its kerning takes " + kilobytesText(r.size) +
                     " kB, more than the limit of " + kilobytesText(r.limit) +
                     " kB, even with every pair that may go left out.\n";
        if (r.beyond_em)
            lines += "• " + r.name + ": " + beyondAnEmText(r) + ".\n";
    }
    if (lines.empty())
        return;
    // Drops the last newline so the alert text ends on its last bullet.
    lines.pop_back();
    NSAlert alert;
    alert.setMessageText("Some masters need your attention.");
    alert.setInformativeText(lines);
    alert.addButtonWithTitle("OK");
    alert.runModal();
}

void ZVFinalizeWindowController::writeAndClose() {
    // Cleared first so that a progress post still queued from the last master no longer changes
    // the label.
    running_ = false;
    const std::size_t limit = kerning_size_limit(limitKB_);
    progressLabel->setStringValue("Writing the kerning…");
    // Everything reaches the font in this one call. The masters left out before the run go ahead
    // of those the write itself left out because their models could not be fitted.
    lastWrite_ = writeFinalKerning(*_zvdata, computed_, _options["regenerateGroups"], limit);
    lastWrite_.left_out.insert(lastWrite_.left_out.begin(), leftOut_.begin(), leftOut_.end());
    progressBar->setDoubleValue(progressBar->maxValue);
    progressBar->stopAnimation();
    // The limit is stored only after a completed write, so a stopped run leaves the font's earlier
    // limit in place.
    storeLimit();
    if (_options["beep"])
        NSBeep();
    // Set before the alert and the close, so confirmed_by_user reports the write once the modal
    // run ends.
    _confirmed_by_user = true;
    reportProblems();
    NSApp().stopModal();
    close();
}
