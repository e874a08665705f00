/*
 * Attaches the Zelvar dialog to the host. It adds a menu item that opens the dialog, binds the
 * dialog to the active font's bridge, and keeps it in step with the host through notifications and
 * a key monitor. showDialog registers the observers and the monitor, and closeDialog and the
 * destructor remove them. updateActiveFont swaps the bridge as fonts activate, reusing one stored
 * in the font's temp data or creating and storing it. Host edits reach the engine through
 * fontWasModified and observeValueForKeyPath, while holding control previews the shown pair's
 * autokerned value in the font until it is released.
 */
#include "plugin/ZelvarPlugin.h"

#include "host/GSApplication.h"
#include "host/GSDocument.h"
#include "host/GSFont.h"
#include "host/GSLayer.h"
#include "host/GSNotifications.h"
#include "host/GSWindowController.h"
#include "platform/NSApplication.h"
#include "platform/NSRunLoop.h"
#include "platform/NSUndoManager.h"
#include "plugin/ZVText.h"
#include "version/ZVVersionChecker.h"

ZelvarPlugin::ZelvarPlugin() = default;

// Stops start-up runs first, then detaches observers, the key monitor, the bridge, the menu item
// and the window delegate; observers are removed only on the main thread.
ZelvarPlugin::~ZelvarPlugin() {
    cancelStartUpRuns();
    if (NSRunLoop::isMainThread())
        NSNotificationCenter::defaultCenter().removeObserver(this);
    NSEvent::removeMonitor(flagsMonitor);
    setZvdata(nullptr);
    if (_zelvarMenuItem && _zelvarMenuItem->menu)
        _zelvarMenuItem->menu->removeItem(_zelvarMenuItem.get());
    if (loadedWindow)
        loadedWindow->setDelegate(nullptr);
}

void ZelvarPlugin::loadPlugin() {
    _optionPressed = false;
    _ctrlPressed = false;
    const std::shared_ptr<NSMenu> mainMenu = NSApp().mainMenu;
    // The host item is found by tag 5 in the main menu; without it or its submenu nothing is
    // added.
    NSMenuItem *host = mainMenu ? mainMenu->itemWithTag(5) : nullptr;
    if (!host || !host->submenu)
        return;
    _zelvarMenuItem = std::make_shared<NSMenuItem>(
        "Zelvar", [this](NSMenuItem *sender) { showDialog(sender); }, "");
    host->submenu->addItem(_zelvarMenuItem);
}

void ZelvarPlugin::showDialog(const void *) {
    // A visible dialog is not opened twice.
    if (window()->isVisible())
        return;
    // Starts with no bridge and empty feedback, so updateActiveFont below binds the current font
    // afresh.
    setZvdata(nullptr);
    resetCurrentFeedback();
    resetUIPair();
    ZVVersionChecker::zv()->loadAndCheck();

    showWindow();
    ZVWindow *w = zvWindow();
    // The window does not take key status, and its text fields are ignored until further notice.
    w->setCanBecomeKey(false);
    w->setIgnoreTextFields(true);
    w->setLevel(8);
    if (_zelvarMenuItem)
        _zelvarMenuItem->setState(NSControlStateValueOn);
    positionWindow();
    updateActiveFont(nullptr);

    NSNotificationCenter &center = NSNotificationCenter::defaultCenter();
    // Observers are added on each opening; closeDialog removes them all.
    center.addObserver(
        this, [this](const NSNotification &n) { updateActiveFont(&n); },
        GSDocumentActivateNotification);
    for (const char *name : {GSDocumentWasOpenedNotification, GSDocumentClosingNotification})
        center.addObserver(
            this, [this](const NSNotification &n) { fontWasOpenedOrClosed(n); }, name);
    for (const char *name :
         {NSUndoManagerDidCloseUndoGroupNotification, NSUndoManagerDidUndoChangeNotification,
          NSUndoManagerDidRedoChangeNotification, GSUndoNotification})
        center.addObserver(
            this, [this](const NSNotification &n) { fontWasModified(n); }, name);
    center.addObserver(
        this, [this](const NSNotification &n) { glyphsUiUpdate(n); }, GSUpdateInterface);
    center.addObserver(
        this, [this](const NSNotification &n) { kerningSliderMovedEnd(n); },
        ZVSliderDidEndEditing);

    // Key down and modifier changes (mask 5120); the event always goes on.
    flagsMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskKeyDown | NSEventMaskFlagsChanged,
        [this](const NSEvent &e) { return std::optional<NSEvent>(modifierKeyChanged(e)); });

    // A font already bound at this point is activated at once.
    if (zvdata())
        activateZV();
}

// Places the dialog 244 points left of the font window when x exceeds 244, at 0.61 of the free
// height; e.g. frame x 500, y 100, height 800 with a 400 high dialog gives origin 256, 344.
void ZelvarPlugin::positionWindow() {
    const GSDocument *document = GSApplication::sharedApplication().currentFontDocument();
    if (!document)
        return;
    NSRect frame;
    if (const GSWindowController *controller = document->windowController())
        if (const NSWindow *w = controller->window())
            frame = w->frame;
    const double height = loadedWindow ? loadedWindow->frame.height : 0;
    const double x = frame.x > 244 ? frame.x - 244 : frame.x;
    const double y = frame.y + (frame.height - height) * 0.61;
    window()->setFrameOrigin(x, y);
}

// Binds the dialog to the font of the activated document, or of the current document when called
// without a notification.
void ZelvarPlugin::updateActiveFont(const NSNotification *notification) {
    GSDocument *document = nullptr;
    if (!notification) {
        document = GSApplication::sharedApplication().currentFontDocument();
    } else if (auto w = std::any_cast<GSWindowController *>(&notification->object); w && *w) {
        document = (*w)->document();
    }
    GSFont *font = document ? document->font() : nullptr;
    if (font) {
        if (zvdata() && zvdata()->gsfont()) {
            // A value typed and not yet committed belongs to the font being left.
            pairValueTextField->endEditing();
            // Staying on the same font changes nothing beyond that commit.
            if (zvdata()->gsfont() == font)
                return;
        }
        // The bridge lives in the font's temp data, so returning to a font reuses its engine; on a
        // first visit a new one is made and stored.
        std::shared_ptr<ZVDataToGlyphs> bridge = std::dynamic_pointer_cast<ZVDataToGlyphs>(
            font->tempDataObjectForKey(ZVDataFromGlyphs::ZVDataKey));
        setZvdata(bridge);
        if (!bridge) {
            bridge = std::make_shared<ZVDataToGlyphs>(font);
            setZvdata(bridge);
            font->setTempData(bridge, ZVDataFromGlyphs::ZVDataKey);
        }
        // The message and the pair belong to the font left behind.
        resetCurrentFeedback();
        resetUIPair();
        // Marking master, pairs and selection changed makes the refresh redraw everything for this
        // font; a font without a running master only deactivates the dialog.
        if (bridge->currentMaster()) {
            bridge->setCurrentMasterHasChanged(true);
            bridge->setPairsHaveChanged(true);
            bridge->setSelectionHasChanged(true);
            updateCompareToPopUp();
            populateTrackingGroupPopUps();
            updateDialogAndGlyphsKerning();
        } else {
            deactivateDialog();
        }
        return;
    }
    // With no font the dialog deactivates; if a bridge was bound, the controls are hidden and the
    // dialog closes.
    deactivateDialog();
    if (!zvdata())
        return;
    setZvdata(nullptr);
    resetCurrentFeedback();
    resetUIPair();
    activateZVbutton->setHidden(true);
    hideControls(true);
    gearMenu->setHidden(true);
    finalizeButton->setHidden(true);
    closeDialog(nullptr);
}

void ZelvarPlugin::fontWasOpenedOrClosed(const NSNotification &) {
    // The active font is read again later, outside the notification.
    afterDelay([this] { updateActiveFont(nullptr); });
}

// Passes a host edit of the single selected glyph to the engine. Only notifications from the
// host's own undo manager naming a glyph count, and only when that glyph is the selected layer's
// and the layer is not a background layer.
void ZelvarPlugin::fontWasModified(const NSNotification &notification) {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (!bridge || !bridge->currentMaster() || bridge->ignore_observers())
        return;
    const auto manager = std::any_cast<NSUndoManager *>(&notification.object);
    if (!manager || !*manager)
        return;
    const NSUndoManager &undo = **manager;
#if ZV_HOST_VERSION == 2
    // In this host version a change without an undo action name is ignored.
    if (undo.undoActionName().empty())
        return;
#endif
    if (std::string(undo.className()) != "GSUndoManager")
        return;
    const std::any value = undo.valueForKey("glyph");
    const auto glyph = std::any_cast<GSGlyph *>(&value);
    if (!glyph || !*glyph)
        return;
    const std::vector<GSLayer *> layers = bridge->selectedLayers();
    if (layers.size() != 1)
        return;
    // The edit is the engine's at once: a step on a worker ends first.
    endEngineStep();
    // The step has already ended even when the checks below then reject the edit.
    GSLayer *layer = layers.front();
    const GSGlyph *layerGlyph = layer->parent();
    if (!layerGlyph || layerGlyph->name().empty() ||
        std::string(layer->className()) == "GSBackgroundLayer" || layerGlyph != *glyph)
        return;
    bridge->updateZvfontWithModifiedLayer(layer);
    zvfontToGlyphsAndDialog();
}

// Carries a kerning value changed in the host into the engine: first the current pairs are tried,
// then, with one layer selected, every pair of the master's flat kerning; the first record the
// bridge accepts ends the search.
void ZelvarPlugin::observeValueForKeyPath(const std::string &) {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (!bridge || !bridge->currentMaster() || bridge->ignore_observers() ||
        deferToEngineStep(true))
        return;
    if (currentMasterIsStarting()) {
        // The engine takes the edit once the master has started.
        runOfBoundBridge()->kerningEdited.insert(bridge->currentMaster()->id());
        return;
    }
    if (!engineReady())
        return;
    ZVfontMM *mm = bridge->get_zvfont();
    bool changed = false;
    // Copied into a local vector, so the loop does not walk the bridge's own list.
    const std::vector<ZVglyph_pair> pairs = *bridge->currentPairs();
    for (const ZVglyph_pair &pair : pairs) {
        const ZVsimplepair record = mm->get_pair(pair, "");
        if (bridge->updateValueFromGlyphsToZV(&record)) {
            changed = true;
            break;
        }
    }
    if (!changed && bridge->selectedLayers().size() == 1) {
        // Another pair of the master: look for it in the whole kerning. The engine may change as
        // soon as a record is taken, so each goes over as a copy and the walk ends there.
        const ZVcache &flat = mm->get_single_master_flat_kerning("");
        for (std::size_t l = 0; l < flat.lists.size() && !changed; ++l)
            for (std::size_t r = 0; r < flat.lists[l].size(); ++r) {
                const ZVsimplepair record = flat.lists[l][r];
                if (bridge->updateValueFromGlyphsToZV(&record)) {
                    changed = true;
                    break;
                }
            }
    }
    if (changed)
        zvfontToGlyphsAndDialog();
}

// Fills a glyph pair menu as it opens: only the left or right pair menu, only while it holds just
// its title item, and only for a single selected layer; other menus are ignored.
void ZelvarPlugin::menuWillOpen(NSMenu *menu) {
    const std::shared_ptr<ZVDataToGlyphs> bridge = zvdata();
    if (!bridge || !menu)
        return;
    NSPopUpButton *popUp = nullptr;
    int side = 0;
    if (glyphLPairs && menu == glyphLPairs->menu.get()) {
        popUp = glyphLPairs;
    } else if (glyphRPairs && menu == glyphRPairs->menu.get()) {
        popUp = glyphRPairs;
        side = 1;
    }
    const std::vector<GSLayer *> layers = bridge->selectedLayers();
    if (!popUp || menu->numberOfItems() != 1 || layers.size() != 1)
        return;
    pairsToPopUp(popUp, layers.front()->parent(), side);
}

// Option relabels the model segment; control previews the shown pair's autokerned value in the
// font, and releasing control restores the real value. The event is always returned unchanged.
NSEvent ZelvarPlugin::modifierKeyChanged(const NSEvent &event) {
    const bool option = (event.modifierFlags & NSEventModifierFlagOption) != 0;
    if (option != _optionPressed) {
        _optionPressed = option;
        pairType->setLabel(option ? "Model = 0" : "Model", 0);
    }
    const bool control = (event.modifierFlags & NSEventModifierFlagControl) != 0;
    if (control == _ctrlPressed)
        return event;
    _ctrlPressed = control;
    if (!control) {
        pairType->setLabel("Auto", 1);
        restorePreviewedPair();
        return event;
    }
    // The preview needs the one pair under the cursor to be the pair shown, a model or a fixed
    // pair, on a master that has started.
    const std::vector<ZVglyph_pair> pairs =
        zvdata() ? *zvdata()->currentPairs() : std::vector<ZVglyph_pair>{};
    if (!(uipair.properties.c & 2) || pairs.size() != 1 || pairs.front() != uipair.indices ||
        !engineReady())
        return event;
    // The autokerned value is computed once per UI pair and kept in if_autokerned.
    if (uipair.if_autokerned == ZV_NO_VALUE)
        uipair.if_autokerned = zvdata()->get_zvfont()->if_autokerned(uipair.indices, "");
    pairType->setLabel(fillIn("Auto = %i", {std::to_string(static_cast<int>(uipair.if_autokerned))}),
                       1);
    // The real record is kept for restorePreviewedPair; only the copy sent to the font carries the
    // autokerned value, e.g. a pair at −40 with autokerned value −25 shows −25 until control is
    // released.
    const ZVsimplepair real{uipair.indices, uipair.value,     uipair.value_min,
                            uipair.value_max, uipair.frequency, uipair.properties};
    ZVsimplepair shown = real;
    shown.value = uipair.if_autokerned;
    // Any earlier preview is restored first, so at most one pair is changed at a time.
    restorePreviewedPair();
    previewedPair_ = real;
    previewBridge_ = zvdata();
    zvdata()->singlePairToGlyphs(&shown);
    return event;
}

// Ends the session: finishes the engine step, cancels start-ups, removes observers, restores any
// previewed pair, drops each font's stored bridge, closes the window and removes the key monitor.
// The closing_ flag makes a nested call, such as from windowWillClose, return at once.
void ZelvarPlugin::closeDialog(const void *) {
    if (closing_)
        return;
    closing_ = true;
    finishEngineStep();
    cancelStartUpRuns();
    if (_zelvarMenuItem)
        _zelvarMenuItem->setState(NSControlStateValueOff);
    NSNotificationCenter::defaultCenter().removeObserver(this);
    // The preview is restored before the bridge is dropped.
    restorePreviewedPair();
    setZvdata(nullptr);
    resetCurrentFeedback();
    resetUIPair();
    finalizeWindowController.reset();
    // Clearing the temp data drops the stored bridges, so the next opening makes new ones.
    for (GSDocument *document : GSApplication::sharedApplication().fontDocuments())
        if (GSFont *font = document->font())
            font->setTempData(nullptr, ZVDataFromGlyphs::ZVDataKey);
    if (loadedWindow)
        loadedWindow->close();
    NSEvent::removeMonitor(flagsMonitor);
    flagsMonitor = {};
    closing_ = false;
}

// Closing the window by other means runs the same teardown.
void ZelvarPlugin::windowWillClose(const NSNotification &) { closeDialog(nullptr); }
