// The alternate and wire-frame view switch: the host's named switches, and a document brought
// into their state by the document object's view operations.
#include "settings/alt_view_switch.h"

#include "base/any_info.h"
#include "base/file_path.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/tool_environment.h"

namespace {

constexpr const char* kAltViewKey = "KRVS:ViewAlternate";
constexpr const char* kWireViewKey = "KRVS:ViewWireframe";
// A switch that was never set reads as the default 0. Off is stored as 2 and so differs from
// unset, but altSwitchOn takes anything other than 1 as off.
constexpr ASInt32 kAltSwitchOn = 1;
constexpr ASInt32 kAltSwitchOff = 2;

bool altSwitchOn(const char* name) {
    ASInt32 value = 0;
    // Results leave through a local variable, because a plain return between DURING and HANDLER
    // would skip the removal of the SDK's exception frame.
    DURING
    value = AVAppGetNamedValue(name, 0);
    HANDLER
    value = 0;
    END_HANDLER
    return value == kAltSwitchOn;
}

// A failure to store is swallowed, and the switch then keeps its former value.
void altSetSwitch(const char* name, bool on) {
    DURING
    AVAppSetNamedValue(name, on ? kAltSwitchOn : kAltSwitchOff);
    HANDLER
    END_HANDLER
}

// The first page stands for the whole document: a mark on later pages alone is not seen. A null
// document, one without pages and a raised exception all give false.
bool altFirstPageHas(PDDoc doc, const char* key) {
    if (!doc)
        return false;
    bool has = false;
    DURING
    if (PDDocGetNumPages(doc) > 0) {
        PDPage page = PDDocAcquirePage(doc, 0);
        has = CosDictKnownKeyString(PDPageGetCosObj(page), key);
        PDPageRelease(page);
    }
    HANDLER
    has = false;
    END_HANDLER
    return has;
}

// The switch alone decides unless a live view with a document is given.
bool altActive(AVDoc view, bool on, bool (*state)(PDDoc)) {
    // The document is asked only when the switch is on, so a marked page never makes a view active
    // by itself.
    if (!on)
        return false;
    if (!view)
        return true;
    PDDoc doc = nullptr;
    DURING
    if (!AVDocIsDead(view))
        doc = AVDocGetPDDoc(view);
    HANDLER
    doc = nullptr;
    // A dead view or a failed lookup leaves doc null and is treated like no view at all: the
    // switch decides.
    END_HANDLER
    return doc ? state(doc) : true;
}

} // namespace

AltViewSwitch::AltViewSwitch() : info_(std::make_unique<AnyInfo>()) {
    // The wire-frame switch is turned off whenever this object is made; the alternate switch keeps
    // the value the host holds.
    setViewWireframeMarked(false);
}

AltViewSwitch::~AltViewSwitch() = default;

bool AltViewSwitch::isViewAlternateMarked() {
    return altSwitchOn(kAltViewKey);
}

bool AltViewSwitch::isViewWireframeMarked() {
    return altSwitchOn(kWireViewKey);
}

void AltViewSwitch::setViewAlternateMarked(bool on) {
    altSetSwitch(kAltViewKey, on);
}

void AltViewSwitch::setViewWireframeMarked(bool on) {
    altSetSwitch(kWireViewKey, on);
}

bool AltViewSwitch::hasLowResPages(PDDoc doc) {
    return altFirstPageHas(doc, "KRVS_LowRes");
}

bool AltViewSwitch::hasWireDoc(PDDoc doc) {
    return altFirstPageHas(doc, "KRVS_WireDoc");
}

bool AltViewSwitch::isAlternateActive(AVDoc view) {
    return altActive(view, isViewAlternateMarked(), &AltViewSwitch::hasLowResPages);
}

bool AltViewSwitch::isWireframeActive(AVDoc view) {
    return altActive(view, isViewWireframeMarked(), &AltViewSwitch::hasWireDoc);
}

bool AltViewSwitch::isAnyActive(AVDoc view) {
    return isAlternateActive(view) || isWireframeActive(view);
}

bool AltViewSwitch::apply(PDDoc doc, int page, PageViews redraw) {
    return run(doc, page, redraw, ViewState::Switched);
}

bool AltViewSwitch::restoreNormal(PDDoc doc, PageViews redraw) {
    // Page 0 is a filler, as the page number is read only when a wire frame is made.
    return run(doc, 0, redraw, ViewState::Normal);
}

bool AltViewSwitch::run(PDDoc doc, int page, PageViews views, ViewState target) {
    const bool normal = target == ViewState::Normal;
    info_->clear();
    if (!doc)
        return false;
    // Starts as true so that, if the flags cannot be read, the save flag is left alone at the end.
    bool unsaved = true;
    DURING
    unsaved = (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
    HANDLER
    END_HANDLER
    bool result = false;
    {
        // The inner block destroys the tool before the save flag is cleared, so whatever its
        // destruction does to the document comes first.
        const std::string host = ToolEnvironment::Get() ? ToolEnvironment::Get()->HostFolder() : "";
        PDFTool tool(doc, FilePath(DBG::tempFolder().c_str()), info_.get(), nullptr, nullptr,
                     FilePath(host.c_str()));
        if (info_->errors() == 0) {
            // With ViewState::Normal both switches are ignored. When both are on, the wire frame
            // wins, because its branch is tested first.
            const bool wire = !normal && isViewWireframeMarked();
            const bool alternate = !normal && isViewAlternateMarked();
            const int32_t n = tool.numPages();
            int32_t count = 0;
            if (wire) {
                // The wire frame replaces what the images show: the full images come back first.
                result = true;
                if (hasLowResPages(doc))
                    result = tool.restoreHighResImages(0, n - 1, &count, PageViews::Kept);
                // Making the frame concerns the given page alone, while the removals below run
                // over pages 0 to n - 1. A page that already is a wire frame is not converted
                // again.
                if (!tool.isWireFramePage(page))
                    result = tool.makeWireFrame(page, views);
            } else if (alternate) {
                // A wire frame left from an earlier switch has to go before the images are
                // exchanged for their low-resolution view.
                if (tool.isWireFrame())
                    tool.removeWireFrame(0, n - 1, views);
                // A document already marked as low resolution counts as done, and setLowResView is
                // not called again.
                result =
                    hasLowResPages(doc) ||
                    tool.setLowResView(0, n - 1, &count, PDFTool::AlternateUse::LowResView, views);
            } else if (normal) {
                result = true;
                if (tool.isWireFrame())
                    result = tool.removeWireFrame(0, n - 1, views);
                // The call stands to the left of &&, so the images are restored even when removing
                // the wire frame failed; the result is true only if both succeeded.
                if (hasLowResPages(doc))
                    result = tool.restoreHighResImages(0, n - 1, &count, views) && result;
            } else {
                // Reached by apply with both switches off: either view is undone if present, and a
                // document in its normal state gives true.
                result = true;
                if (hasLowResPages(doc))
                    result = tool.restoreHighResImages(0, n - 1, &count, views);
                if (tool.isWireFrame())
                    tool.removeWireFrame(0, n - 1, views);
            }
        }
    }
    // Switching the view is no change of the document.
    if (!unsaved) {
        // Done only for a document that had no unsaved changes beforehand. Clearing the flag
        // otherwise would let the user's own edits be lost without a prompt to save.
        DURING
        PDDocClearFlags(doc, PDDocNeedsSave);
        HANDLER
        END_HANDLER
    }
    // Errors logged by the tool make the run fail even when its calls returned true.
    return result && info_->errors() == 0;
}
