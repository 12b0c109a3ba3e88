// The view switches' host events and commands.
#include "shell/wrap_alternate.h"

#include <cstring>

#include "infra/dbg_client.h"
#include "settings/alt_view_switch.h"
#include "shell/dlg_altern_view.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/host_menus.h"

namespace {

// Switches the host's page views between their normal state and two others, acceleration and
// wireframe. The marks saying which is wanted are static state in AltViewSwitch, shared by all
// documents; apply receives no on/off value, so each command sets the marks before calling it.
// Host events either apply the marks again, for a newly activated document or a changed page view,
// or restore the normal state. CreateWrapAlternate makes the single instance and registers it for
// those events.
std::unique_ptr<WrapAlternate> g_wrapAlternate;

// The host's fixed-point numbers have 16 fractional bits, so this is 1.0, a zoom of 100 percent.
constexpr ASFixed kAltFixedOne = 0x10000;

// Viewing tools and the program's own tools leave the views on.
bool keepsAlternateView(const char* name) {
    // A tool without a name also leaves the views on. The last test compares 14 characters, the
    // length of the prefix, so "KRVS:Folioprep21" matches too.
    return !name || !*name || !strcmp(name, "Select") || !strcmp(name, "Hand") ||
           !strcmp(name, "Zoom") || !strncmp(name, "KRVS:Folioprep", 14);
}

int currentPageOf(AVDoc doc) {
    AVPageView view = doc ? AVDocGetPageView(doc) : nullptr;
    return view ? AVPageViewGetPageNum(view) : 0;
}

} // namespace

WrapAlternate::WrapAlternate() : switch_(std::make_unique<AltViewSwitch>()) {
    setToolAtom(ASAtomFromString("KRVS:AlternPage"));
}

WrapAlternate::~WrapAlternate() {
    switch_.reset();
}

AVDoc WrapAlternate::currentDoc(PDDoc* pdDoc, int* page) const {
    // The host's active document; the tools' current one when the host has none active.
    AVDoc doc = AVAppGetActiveDoc();
    if (!IsValidDocument(doc))
        doc = CurrentDocument();
    if (!IsValidDocument(doc))
        doc = nullptr;
    // Both outputs are written on every path: without a valid document the caller gets null and
    // page 0.
    if (pdDoc)
        *pdDoc = doc ? AVDocGetPDDoc(doc) : nullptr;
    if (page)
        *page = currentPageOf(doc);
    return doc;
}

void WrapAlternate::releaseWhenNormal(AVDoc doc) {
    // The counterpart of ActivateForDoc: the document is let go only when neither view is active
    // in it any more.
    if (doc && !AltViewSwitch::isAnyActive(doc))
        ReleaseToolDoc(doc);
}

bool WrapAlternate::SyncAccelerationMark() {
    // Here the document decides and the mark follows, the reverse of the toggle commands.
    const bool on = AltViewSwitch::isAlternateActive(currentDoc(nullptr, nullptr));
    SetAccelerationMark(on);
    return on;
}

bool WrapAlternate::SyncWireframeMark() {
    const bool on = AltViewSwitch::isWireframeActive(currentDoc(nullptr, nullptr));
    SetWireframeMark(on);
    return on;
}

void WrapAlternate::SetAccelerationMark(bool on) {
    // The icon is changed only together with the mark. Setting the mark elsewhere would leave the
    // button behind, because the next call would find nothing to do.
    if (AltViewSwitch::isViewAlternateMarked() == on)
        return;
    AltViewSwitch::setViewAlternateMarked(on);
    if (HostViewVersion() >= 0xC0000)
        SetToolButtonIconById("KRVS:ViewAccelaration21", on ? 140 : 121);
}

void WrapAlternate::SetWireframeMark(bool on) {
    if (AltViewSwitch::isViewWireframeMarked() == on)
        return;
    AltViewSwitch::setViewWireframeMarked(on);
    if (HostViewVersion() >= 0xC0000)
        SetToolButtonIconById("KRVS:Wireframe21", on ? 142 : 135);
}

void WrapAlternate::OnDocActivated(AVDoc doc) {
    // The tool panels' current document is theirs to follow: it is not set here, or a panel
    // hearing the activation after this object would find nothing changed.
    if (!IsValidDocument(doc))
        return;
    PDDoc pd = AVDocGetPDDoc(doc);
    AVPageView view = AVDocGetPageView(doc);
    if (!pd || !view)
        return;
    const bool marked =
        AltViewSwitch::isViewAlternateMarked() || AltViewSwitch::isViewWireframeMarked();
    // With both switches off a document in its normal state is left untouched.
    if (!marked && !AltViewSwitch::hasLowResPages(pd) && !AltViewSwitch::hasWireDoc(pd))
        return;
    // With both marks off this still runs for a document that has altered pages, and so brings it
    // back to normal.
    switch_->apply(pd, AVPageViewGetPageNum(view), PageViews::Redrawn);
    if (AltViewSwitch::isViewAlternateMarked() || AltViewSwitch::isViewWireframeMarked())
        ActivateForDoc(doc);
}

void WrapAlternate::OnPageViewChanged(AVPageView pageView, int flags) {
    // The acceleration mark alone causes nothing here; only wireframe is applied again when the
    // page view changes.
    if (!pageView || !(flags & 2) || !AltViewSwitch::isViewWireframeMarked())
        return;
    AVDoc doc = AVPageViewGetAVDoc(pageView);
    PDDoc pd = IsValidDocument(doc) ? AVDocGetPDDoc(doc) : nullptr;
    if (pd)
        switch_->apply(pd, AVPageViewGetPageNum(pageView), PageViews::Redrawn);
}

void WrapAlternate::OnActiveToolChanged(AVTool newTool, AVTool) {
    AVDoc doc = currentDoc(nullptr, nullptr);
    if (!doc || !AltViewSwitch::isAnyActive(doc))
        return;
    const ASAtom type = newTool ? AVToolGetType(newTool) : ASAtomNull;
    // When there is no new tool the name is null, which counts as a viewing tool, so nothing is
    // restored.
    if (keepsAlternateView(type != ASAtomNull ? ASAtomGetString(type) : nullptr))
        return;
    AVPageView view = AVDocGetPageView(doc);
    // The choice must be made before the wireframe mark is cleared below, as it reads that mark.
    // With wireframe off, a zoom of 0x18000 (150 percent) gives Redrawn and 0x8000 (50 percent)
    // gives Kept.
    const PageViews redraw =
        (view && AVPageViewGetZoom(view) > kAltFixedOne) || AltViewSwitch::isViewWireframeMarked()
            ? PageViews::Redrawn
            : PageViews::Kept;
    switch_->restoreNormal(AVDocGetPDDoc(doc), redraw);
    SetWireframeMark(false);
}

void WrapAlternate::restore(PDDoc doc) {
    // Documents in their normal state (most saves) are not touched.
    if (doc && (AltViewSwitch::hasLowResPages(doc) || AltViewSwitch::hasWireDoc(doc)))
        switch_->restoreNormal(doc, PageViews::Kept);
    // The wireframe mark is cleared even if the document was null or already normal; the
    // acceleration mark is not touched here.
    SetWireframeMark(false);
}

void WrapAlternate::OnNotify57(PDDoc doc) {
    restore(doc);
}

void WrapAlternate::OnNotify32(PDDoc doc) {
    restore(doc);
}

void WrapAlternate::OnPagesWillChange(PDDoc doc, int, int, int) {
    restore(doc);
}

bool WrapAlternate::IsToolActive() {
    return AltViewSwitch::isAnyActive(currentDoc(nullptr, nullptr));
}

void WrapAlternate::ToggleAcceleration() {
    PDDoc pd = nullptr;
    int page = 0;
    AVDoc doc = currentDoc(&pd, &page);
    // Bit 1 of this value disables the acceleration command and bit 2 the wireframe command; the
    // default 0 allows both.
    if (AVAppGetNamedValue("KRVSDisableView", 0) & 1)
        return;
    // The document's own state decides, not the mark: with the mark on but the document still
    // normal, the command switches the view on.
    if (!AltViewSwitch::isAlternateActive(doc)) {
        if (doc)
            ActivateForDoc(doc);
        // Switching acceleration on ends wireframe.
        SetWireframeMark(false);
        SetAccelerationMark(true);
    } else {
        SetAccelerationMark(false);
    }
    if (pd)
        switch_->apply(pd, page, PageViews::Redrawn);
    releaseWhenNormal(doc);
}

void WrapAlternate::ToggleWireframe() {
    if (AVAppGetNamedValue("KRVSDisableView", 0) & 2)
        return;
    PDDoc pd = nullptr;
    int page = 0;
    AVDoc doc = currentDoc(&pd, &page);
    if (!doc || !pd)
        return;
    // Read before the marks change, because the new mark is the opposite of this state.
    const bool was = AltViewSwitch::isWireframeActive(doc);
    if (!was)
        ActivateForDoc(doc);
    SetWireframeMark(!was);
    switch_->apply(pd, page, PageViews::Redrawn);
    releaseWhenNormal(doc);
}

void WrapAlternate::OnSettingsCommand() {
    // A held modifier key opens the settings, provided there is a current document; otherwise the
    // command toggles.
    if (GetModifierKeys() != 0 && currentDoc(nullptr, nullptr))
        ShowSettings();
    else
        ToggleAcceleration();
}

void WrapAlternate::ShowSettings() {
    const ASUns32 keys = GetModifierKeys();
    PDDoc pd = nullptr;
    int page = 0;
    AVDoc doc = currentDoc(&pd, &page);
    if (!doc || !GetAcrobatFrame())
        return;
    auto* dialog = new DlgAlternView(GetAcrobatFrame());
    bool ok = false;
    // Bit 1 together with bit 2, 4 or 8 skips the dialog and applies its values at once: keys of 5
    // do so, while 4 alone shows the dialog.
    if ((keys & 1) && (keys & (2 | 4 | 8))) {
        dialog->Apply(false);
        ok = true;
    } else {
        // The host has to be told of the modal dialog before it is shown and again after it ends,
        // so the two calls must stay paired around ShowModal.
        AVWindow modal = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(dialog));
        dialog->CentreOnScreen();
        ok = dialog->ShowModal() == kResultOK;
        AcrobatEndModal(modal);
        DialogWxBasic::BringHostToFront();
    }
    if (ok) {
        ActivateForDoc(doc);
        SetAccelerationMark(true);
        SetWireframeMark(false);
        if (pd)
            switch_->apply(pd, page, PageViews::Redrawn);
        // The document was activated before apply; if no accelerated view came of it, it is let go
        // again.
        if (!AltViewSwitch::isAlternateActive(doc))
            ReleaseToolDoc(doc);
    }
    // Reached on OK and on cancel alike; wxWidgets windows are freed through Destroy, not delete.
    dialog->Destroy();
}

WrapAlternate* GetWrapAlternate() {
    return g_wrapAlternate.get();
}

void CreateWrapAlternate() {
    if (g_wrapAlternate)
        return;
    try {
        g_wrapAlternate = std::make_unique<WrapAlternate>();
        g_wrapAlternate->RegisterNotifications();
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "CreateWrapAlternate", DBG::narrow(e.what()));
        // If registering throws, the object already exists; dropping it makes GetWrapAlternate
        // return null, and a later call can try again.
        g_wrapAlternate.reset();
    }
}

void ReleaseWrapAlternate() {
    g_wrapAlternate.reset();
}
