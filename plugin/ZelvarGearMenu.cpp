// The font tab's lists, the comparison list, the gear menu and the dialog's two windows: the
// about window and the finalize window, whose confirmed run closes the dialog.

#include "plugin/ZelvarFromDialog.h"

#include "bridge/ZVUserData.h"
#include "host/GSApplication.h"
#include "host/GSDocument.h"
#include "platform/NSApplication.h"
#include "platform/NSURL.h"
#include "platform/NSWorkspace.h"
#include "plugin/AboutZVController.h"
#include "plugin/ZVFinalizeWindowController.h"

namespace {

/// The address of the user manual.
constexpr const char *kManualURL = "https://zelvar.invalid/manual/";

// Builds an item whose action reads its target back from the represented object, so one closure
// can serve every item it is attached to; `object` is moved into the item.
std::shared_ptr<NSMenuItem> menuItem(const std::string &title, std::any object,
                                     NSMenuItemAction action) {
    auto item = std::make_shared<NSMenuItem>(title, std::move(action));
    item->setRepresentedObject(std::move(object));
    return item;
}

/// An item for another open font that calls `action` of the bridge with that font.
std::shared_ptr<NSMenuItem> fontItem(const GSDocument &document,
                                     const std::shared_ptr<ZVDataToGlyphs> &bridge,
                                     void (ZVDataToGlyphs::*action)(GSFont *)) {
    // The item holds the bridge weakly: once the bridge is gone, choosing the item does nothing
    // instead of calling into a freed object.
    std::weak_ptr<ZVDataToGlyphs> weak = bridge;
    // The font pointer rides as the represented object, so the any_cast below must ask for exactly
    // GSFont *, the type document.font() returns.
    return menuItem(document.displayName(), document.font(), [weak, action](NSMenuItem *s) {
        if (auto b = weak.lock())
            ((*b).*action)(std::any_cast<GSFont *>(s->representedObject));
    });
}

// Linear search over the open documents by font identity; returns null when no open document holds
// the font.
GSDocument *documentOf(const GSFont *font) {
    for (GSDocument *d : GSApplication::sharedApplication().fontDocuments())
        if (d->font() == font)
            return d;
    return nullptr;
}

/// Whether any glyph of the font has a stored special spacing group on either side.
bool hasSpecialSpacing(const GSFont &font) {
    // Stops at the first glyph with a group on either side, so only a font without any group costs
    // a scan of all its glyphs.
    for (const GSGlyph *g : font.glyphs())
        if (ZVDataFromGlyphs::storedTrackingGroupforGlyph(g, "L") ||
            ZVDataFromGlyphs::storedTrackingGroupforGlyph(g, "R"))
            return true;
    return false;
}

} // namespace

// Rebuilds the pop-up from scratch: disabled with only its placeholder title, then enabled as soon
// as one other open font is added. Without a bridge only the placeholder remains.
void ZelvarToDialog::updateCompareToPopUp() {
    compareToPopUp->setEnabled(false);
    compareToPopUp->removeAllItems();
    compareToPopUp->addItemWithTitle("Compare to ...");
    if (!_zvdata)
        return;
    for (GSDocument *d : GSApplication::sharedApplication().fontDocuments()) {
        GSFont *font = d->font();
        // Documents without a font and the dialog's own font are never listed.
        if (!font || font == _zvdata->gsfont())
            continue;
        // A font the plug-in runs is not offered.
        const std::shared_ptr<ZVDataFromGlyphs> other = ZVDataFromGlyphs::bridgeForFont(font);
        // A bridge without a current master does not count as running, so such a font stays
        // listed.
        if (other && other->currentMaster())
            continue;
        // The action captures this, so the item must not outlive the dialog; the chosen font comes
        // back through the represented object.
        compareToPopUp->menu->addItem(menuItem(d->displayName(), font, [this](NSMenuItem *s) {
            compareToFont(std::any_cast<GSFont *>(s->representedObject));
        }));
        compareToPopUp->setEnabled(true);
    }
}

// Clears and disables three submenus, then refills them for the current master: add-from only for
// a kerned master, autokern sources unless it is interpolated, and sync-from from other fonts with
// special spacing groups. Interpolate and undo are set last from the master's state.
void ZelvarToDialog::updateGearMenu() {
    NSMenuItem *addFrom = gearMenu->itemWithTag(1);
    NSMenuItem *syncFrom = gearMenu->itemWithTag(2);
    NSMenuItem *interpolate = gearMenu->itemWithTag(3);
    NSMenuItem *autokern = gearMenu->itemWithTag(4);
    // Interpolate has no submenu, so it is left out of the reset; its enabling and state are set
    // at the end.
    for (NSMenuItem *item : {addFrom, autokern, syncFrom}) {
        item->submenu->removeAllItems();
        item->setEnabled(false);
    }
    if (!_zvdata || !_zvdata->gsfont())
        return;
    GSFont *font = _zvdata->gsfont();
    GSFontMaster *current = _zvdata->currentMaster();
    // Refreshed for a running master, the menu is there (also back from a font not running).
    if (current)
        gearMenu->setHidden(false);
    ZVfontMM &engine = *_zvdata->get_zvfont();
    const std::string currentId = current ? current->id() : std::string();
    const ZVfont &master = engine.get_master(currentId);
    const bool autokerned = ZVDataFromGlyphs::isAutokernedMaster(current);

    // A master that does not start (nothing to measure) takes no source, nor lends.
    if (master.status != ZVfont::linked_metrics && current &&
        !_zvdata->whyMasterDoesNotStart(current)) {
        // The master currently lending to this one gets the checkmark among the autokern items
        // below.
        const GSFontMaster *source = _zvdata->autokerningSourceForMaster(current);
        for (GSDocument *d : GSApplication::sharedApplication().fontDocuments()) {
            GSFont *other = d->font();
            if (!other)
                continue;
            for (GSFontMaster *m : other->fontMasters()) {
                // The current master is never its own source, and masters without models appear in
                // neither submenu.
                if (m == current || !ZVDataFromGlyphs::anyModelsInMaster(m))
                    continue;
                // Masters of the dialog's own font show just their name; others are prefixed, e.g.
                // master Bold of document Sans reads "Sans Bold".
                const std::string title =
                    other == font ? m->name() : d->displayName() + " " + m->name();
                // Models can be added only into a master whose status is kerned.
                if (master.status == ZVfont::kerned) {
                    addFrom->submenu->addItem(
                        menuItem(title, m, [this](NSMenuItem *s) { addModelsAndIndependents(s); }));
                    addFrom->setEnabled(true);
                }
                // A master of this font lends an engine only when that engine has models; one
                // still starting up belongs to its worker and is not offered yet.
                const bool lends = other != font || (!_zvdata->isStartingUp(m) &&
                                                     !_zvdata->whyMasterDoesNotStart(m) &&
                                                     engine.get_number_of_models(m->id()) > 0);
                // An interpolated master takes no autokerning source.
                if (master.status != ZVfont::interpolated && lends) {
                    auto item = menuItem(title, m, [this](NSMenuItem *s) { autokernFrom(s); });
                    item->setState(m == source ? NSControlStateValueOn : NSControlStateValueOff);
                    autokern->submenu->addItem(item);
                    autokern->setEnabled(true);
                }
            }
        }
        // On an autokerned master the parent item itself carries the checkmark and the action;
        // since its state is on, autokernFrom takes choosing it as the request to end autokerning.
        if (autokerned) {
            autokern->setState(NSControlStateValueOn);
            autokern->setAction([this](NSMenuItem *s) { autokernFrom(s); });
            autokern->setEnabled(true);
        } else {
            autokern->setState(NSControlStateValueOff);
            // An empty action leaves the parent only as the holder of its submenu.
            autokern->setAction({});
        }
    }

    // Sync-from is offered for every other open font with at least one special spacing group,
    // whatever the master's status.
    for (GSDocument *d : GSApplication::sharedApplication().fontDocuments()) {
        GSFont *other = d->font();
        if (!other || other == font || !hasSpecialSpacing(*other))
            continue;
        syncFrom->submenu->addItem(fontItem(*d, _zvdata, &ZVDataToGlyphs::syncKerningTypes));
        syncFrom->setEnabled(true);
    }

    // Interpolation is not offered while the master is autokerned.
    interpolate->setEnabled(_zvdata->currentMasterIsInterpolatable() && !autokerned);
    interpolate->setState(master.status == ZVfont::interpolated ? NSControlStateValueOn
                                                                : NSControlStateValueOff);
    // Undo follows the engine's history for the current master's id.
    gearMenuUndoItem->setEnabled(engine.can_undo(currentId));
}

// Adds the chosen master's models and independents to the current master, then pushes the engine's
// state to the font and the dialog; ignored until the engine is ready.
void ZelvarToDialog::addModelsAndIndependents(NSMenuItem *item) {
    if (!engineReady())
        return;
    _zvdata->addModelsAndIndependentsFromMaster(
        std::any_cast<GSFontMaster *>(item->representedObject));
    zvfontToGlyphsAndDialog();
}

// Toggles autokerning of the current master: a checked item, or one carrying no master, ends it;
// any other item makes its master the source. Ignored while any master starts up or an engine step
// runs.
void ZelvarToDialog::autokernFrom(NSMenuItem *item) {
    if (!_zvdata || !_zvdata->currentMaster() || _zvdata->anyMasterStartingUp() ||
        engineStepRunning())
        return;
    GSFontMaster *current = _zvdata->currentMaster();
    // The pointer form of any_cast yields null instead of throwing when the item carries no
    // GSFontMaster *.
    GSFontMaster *const *source = std::any_cast<GSFontMaster *>(&item->representedObject);
    if (item->state == NSControlStateValueOn || !source) {
        // The item that stands for the autokerning itself (or a chosen source again) ends it.
        if (ZVDataFromGlyphs::isAutokernedMaster(current) ||
            _zvdata->get_zvfont()->get_master(current->id()).status == ZVfont::engine_taken_over)
            _zvdata->unAutokernCurrentMaster();
        item->setState(NSControlStateValueOff);
    } else {
        _zvdata->autokernMaster(current, *source);
        showMasterNotices(); // a source that could not lend says why
        // Stored only when the master did end autokerned (a source of this font without models
        // lends nothing).
        if (_zvdata->get_zvfont()->get_master(current->id()).status == ZVfont::engine_taken_over) {
            const GSDocument *sourceDocument = documentOf((*source)->font());
            // Both parts are stored relative to the current master: the document is empty for a
            // source in the same font or whose document is gone, the name is empty when it
            // matches, e.g. master Bold of document B for current Bold stores ["B", ""].
            const std::string document = (*source)->font() == current->font() || !sourceDocument
                                             ? ""
                                             : sourceDocument->displayName();
            const std::string name = (*source)->name() == current->name() ? "" : (*source)->name();
            // The pair is saved in the current master's user data under the autokerned-from key.
            current->setUserData(PlistValue(PlistArray{PlistValue(document), PlistValue(name)}),
                                 zvuserdata::kAutokernedFrom);
            item->setState(NSControlStateValueOn);
        }
    }
    // Whichever branch ran, controls are shown again and the kerning is redrawn for the new state.
    hideControls(false);
    zvfontToGlyphsAndDialog();
    updateDialogAndGlyphsKerning();
}

// Each show button opens a new edit tab with one list of pairs from the engine; ignored until the
// engine is ready.
void ZelvarFromDialog::fontShowModelsButtonPressed(const void *) {
    if (!engineReady())
        return;
    zvdata()->addPairsToNewTab(zvdata()->get_zvfont()->get_models_for_display("", ""));
}

void ZelvarFromDialog::fontShowUserSetAutosButtonPressed(const void *) {
    if (!engineReady())
        return;
    zvdata()->addPairsToNewTab(zvdata()->get_zvfont()->get_user_set_autos(""));
}

void ZelvarFromDialog::fontShowIndependentsButtonPressed(const void *) {
    if (!engineReady())
        return;
    zvdata()->addPairsToNewTab(zvdata()->get_zvfont()->get_independents(""));
}

void ZelvarFromDialog::undo(const void *) {
    if (!engineReady())
        return;
    // Undoes one engine step, then pushes the result into the font and the dialog.
    zvdata()->get_zvfont()->undo("");
    zvfontToGlyphsAndDialog();
}

void ZelvarFromDialog::interpolateMaster(const void *) {
    if (!zvdata() || !zvdata()->currentMaster() || zvdata()->anyMasterStartingUp() ||
        engineStepRunning())
        return;
    // The kerning view is redrawn at once, since toggling changes the master's status.
    zvdata()->toggleInterpolateCurrentMaster();
    updateDialogAndGlyphsKerning();
}

void ZelvarFromDialog::about_zv(const void *) {
    // The controller lives on the stack, so the modal run must end before this returns and
    // destroys it.
    AboutZVController about;
    NSApp().runModalForWindow(*about.window());
}

void ZelvarFromDialog::openUserManual(const void *) {
    NSWorkspaceOpenConfiguration configuration;
    configuration.setActivates(true);
    // Opens the manual and brings the opening application to the front; the completion handler is
    // empty.
    NSWorkspace::sharedWorkspace().openURL(*NSURL::URLWithString(kManualURL), configuration, {});
}

void ZelvarFromDialog::zelvarButtonPushed(const void *) {
    // The stored controller doubles as the guard against a second finalize run while one is open.
    if (finalizeWindowController || !zvdata() || !zvdata()->gsfont() ||
        zvdata()->anyMasterStartingUp() || engineStepRunning())
        return;
    finalizeWindowController = std::make_shared<ZVFinalizeWindowController>();
    finalizeWindowController->setZvdata(zvdata());
    NSApp().runModalForWindow(*finalizeWindowController->window());
    // Both results are read before the controller is released, since they are held by it.
    const bool confirmed = finalizeWindowController->confirmed_by_user();
    const bool aborted = finalizeWindowController->wasAborted();
    // Released first: a master still being computed is waited for.
    finalizeWindowController.reset();
    // A confirmed run closes the dialog; an aborted one refreshes font and dialog from the engine;
    // otherwise nothing changes.
    if (confirmed)
        closeDialog(this);
    else if (aborted)
        zvfontToGlyphsAndDialog();
}
