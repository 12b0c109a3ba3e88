// Host notifications and page-view handlers routed to the virtual operations of AcrobatEvents,
// the host tool of a tool window, and the modal state, cursors and rectangle drag.
#include "toolui/acrobat_events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "infra/dbg_client.h"
#include "toolui/tool_environment.h"

namespace {

AcrobatEvents* g_currentToolOwner = nullptr;

// Runs a handler at the edge of a host callback: no exception goes back into the host.
template <typename F>
void atHostEdge(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, what, DBG::narrow(e.what()));
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, what, "unknown exception");
    }
}

} // namespace

AcrobatEvents* CurrentToolOwner() {
    return g_currentToolOwner;
}

bool IsValidDocument(AVDoc doc) {
    if (!doc)
        return false;
    bool dead = true;
    DURING
    dead = AVDocIsDead(doc);
    HANDLER
    dead = true;
    END_HANDLER
    return !dead;
}

// The static handlers the host calls, with the object as client data.
struct AcrobatEventsDispatch {
    static AcrobatEvents* of(void* data) { return static_cast<AcrobatEvents*>(data); }

    static void appNotify(void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnAppNotify", [&] { e->OnAppNotify(); });
    }
    static void docActivated(AVDoc doc, void* data) {
        AcrobatEvents* e = of(data);
        if (!e || !doc)
            return;
        atHostEdge("AcrobatEvents::OnDocActivated", [&] {
            const bool active = e->IsToolActive();
            e->OnDocActivated(doc);
            if (active)
                e->ActivateTool(doc);
        });
    }
    static void docDidOpen(AVDoc doc, ASInt32 error, void* data) {
        AcrobatEvents* e = of(data);
        if (!e || error != 0 || !doc)
            return;
        atHostEdge("AcrobatEvents::OnDocDidOpen", [&] {
            e->OnDocDidOpen(doc, 0);
            if (e->IsToolActive())
                e->ActivateTool(doc);
        });
    }
    static void notify6(AVDoc doc, void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnNotify6", [&] { e->OnNotify6(doc); });
    }
    static void docWillClose(AVDoc doc, void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnDocWillClose", [&] { e->OnDocWillClose(doc); });
    }
    static void docDidClose(AVDoc doc, void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnDocDidClose", [&] { e->OnDocDidClose(doc); });
    }
    static void pageViewChanged(AVPageView pageView, ASInt16 how, void* data) {
        AcrobatEvents* e = of(data);
        // Only a change of the page shown reaches the object.
        if (!e || (how & 2) == 0)
            return;
        atHostEdge("AcrobatEvents::OnPageViewChanged",
                   [&] { e->OnPageViewChanged(pageView, how); });
    }
    static void pagesWillChange(PDDoc doc, PDOperation op, ASInt32 from, ASInt32 to, void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnPagesWillChange",
                       [&] { e->OnPagesWillChange(doc, op, from, to); });
    }
    static void pagesDidChange(PDDoc doc, PDOperation op, ASInt32 from, ASInt32 to, ASInt32 error,
                               void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnPagesDidChange",
                       [&] { e->OnPagesDidChange(doc, op, from, to, error); });
    }
    static void notify32(PDDoc doc, ASInt32, void* data) {
        AcrobatEvents* e = of(data);
        if (!e || !doc)
            return;
        atHostEdge("AcrobatEvents::OnNotify32", [&] {
            // Only a saved document that has a view of the host.
            if (AVDocFromPDDoc(doc))
                e->OnNotify32(doc);
        });
    }
    static void notify34(PDPage page, void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnNotify34", [&] { e->OnNotify34(page); });
    }
    static void notify57(PDDoc doc, void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnNotify57", [&] { e->OnNotify57(doc); });
    }
    static void toolChanged(AVTool newTool, AVTool oldTool, void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnActiveToolChanged",
                       [&] { e->OnActiveToolChanged(newTool, oldTool); });
    }

    static void draw(AVPageView pageView, AVDevRect* updateRect, void* data) {
        if (AcrobatEvents* e = of(data))
            atHostEdge("AcrobatEvents::OnDraw", [&] { e->OnDraw(pageView, updateRect); });
    }
    static ASBool cursor(AVPageView pageView, AVDevCoord x, AVDevCoord y, void* data) {
        AcrobatEvents* e = of(data);
        if (!e || !pageView || AVPageViewGetAVDoc(pageView) != CurrentDocument())
            return false;
        atHostEdge("AcrobatEvents::OnAdjustCursor", [&] { e->OnAdjustCursor(pageView, x, y); });
        return true;
    }
    static ASBool click(AVPageView pageView, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags,
                        ASInt16 clicks, void* data) {
        AcrobatEvents* e = of(data);
        if (!e)
            return true;
        bool handled = true;
        atHostEdge("AcrobatEvents::OnClick",
                   [&] { handled = e->OnClick(pageView, x, y, flags, clicks); });
        return handled;
    }
    static ASBool rightClick(AVPageView pageView, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags,
                             ASInt16 clicks, void* data) {
        AcrobatEvents* e = of(data);
        if (!e)
            return true;
        // A right click on an object of the host's (an annotation) is the host's.
        if (AVPageViewIsAnnotAtPoint(pageView, x, y, nullptr))
            return false;
        bool handled = false;
        atHostEdge("AcrobatEvents::OnRightClick",
                   [&] { handled = e->OnRightClick(pageView, x, y, flags, clicks); });
        return handled;
    }
    static ASBool keyDown(AVPageView pageView, ASUns16 key, AVFlagBits16 flags, void* data) {
        AcrobatEvents* e = of(data);
        if (!e)
            return true;
        bool handled = true;
        atHostEdge("AcrobatEvents::OnKeyDown",
                   [&] { handled = e->OnKeyDown(pageView, key, flags); });
        return handled;
    }

    // The host tool's procedures read their owner from the record's client data.
    static AcrobatEvents* owner(AVTool tool) {
        return tool ? static_cast<AcrobatEvents*>(tool->clientData) : nullptr;
    }
    static void toolActivate(AVTool tool, ASBool persistent) {
        if (AcrobatEvents* e = owner(tool))
            atHostEdge("AcrobatEvents::OnToolActivated", [&] {
                e->OnToolActivated(tool, persistent ? AcrobatEvents::ToolUse::Persistent
                                              : AcrobatEvents::ToolUse::Once);
                e->toolActive_ = true;
            });
    }
    static void toolDeactivate(AVTool tool) {
        if (AcrobatEvents* e = owner(tool))
            e->toolActive_ = false;
    }
    static ASAtom toolType(AVTool tool) {
        AcrobatEvents* e = owner(tool);
        return e ? e->toolAtom_ : ASAtomNull;
    }
    static ASBool toolPersistent(AVTool) { return true; }

    static ASInt32 hookNothing(AVDoc, void*) { return 0; }
};

namespace {

using D = AcrobatEventsDispatch;

template <typename Proc>
void registerNotification(ASCallback& handle, NSelector selector, Proc proc, void* self,
                          bool wanted) {
    if (handle || !wanted)
        return;
    handle = ASCallbackCreateProto(proc);
    AVAppRegisterNotification(selector, gExtensionID, handle, self);
}

void unregisterNotification(ASCallback& handle, NSelector selector, void* self) {
    if (!handle)
        return;
    AVAppUnregisterNotification(selector, gExtensionID, handle, self);
    ASCallbackDestroy(handle);
    handle = nullptr;
}

} // namespace

AcrobatEvents::AcrobatEvents() {
    DURING
    AVAppGetVersion(&hostMajor_, &hostMinor_);
    HANDLER
    hostMajor_ = hostMinor_ = 0;
    END_HANDLER
}

AcrobatEvents::~AcrobatEvents() {
    atHostEdge("AcrobatEvents::~AcrobatEvents", [&] {
        UnregisterNotifications();
        EnablePageViewDrawing(false);
        EnablePageViewInput(false);
        EnableNotify34(false);
    });
    if (g_currentToolOwner == this)
        g_currentToolOwner = nullptr;
    // The host keeps calling the record's procedures (every look-up by name asks each tool's
    // type): they must not reach this object any more.
    for (AVToolRec* record : toolRecords_)
        if (record->clientData == this)
            record->clientData = nullptr;
}

void AcrobatEvents::OnDocDidClose(AVDoc doc) {
    ToolDocument::Forget(doc);
}

void AcrobatEvents::OnDocWillClose(AVDoc doc) {
    ToolDocument::Forget(doc);
}

void AcrobatEvents::OnDocActivated(AVDoc doc) {
    ToolDocument::Follow(doc);
}

void AcrobatEvents::OnActiveToolChanged(AVTool newTool, AVTool) {
    const ASAtom type = newTool ? AVToolGetType(newTool) : ASAtomNull;
    if (type == toolAtom_)
        return;
    const char* name = type != ASAtomNull ? ASAtomGetString(type) : nullptr;
    const bool viewing =
        name && (!strcmp(name, "Select") || !strcmp(name, "Hand") || !strcmp(name, "Zoom"));
    OnOtherToolSelected(!viewing);
}

void AcrobatEvents::RegisterNotifications() {
    registerNotification(n8_, AVDocDidCloseNSEL, &D::docDidClose, this, WantsDocDidClose());
    registerNotification(n2_, AVDocDidActivateNSEL, &D::docActivated, this, WantsDocActivated());
    registerNotification(n23_, PDDocWillChangePagesNSEL, &D::pagesWillChange, this,
                         WantsPagesWillChange());
    registerNotification(n24_, PDDocDidChangePagesNSEL, &D::pagesDidChange, this,
                         WantsPagesDidChange());
    EnablePageViewRightClicks(true);
    registerNotification(n14_, AVPageViewDidChangeNSEL, &D::pageViewChanged, this,
                         WantsPageViewChanged());
    registerNotification(n7_, AVDocWillCloseNSEL, &D::docWillClose, this, WantsDocWillClose());
    registerNotification(n57_, PDDocWillSaveNSEL, &D::notify57, this, WantsNotify57());
    registerNotification(n32_, PDDocDidSaveNSEL, &D::notify32, this, WantsNotify32());
    registerNotification(n4_, AVDocDidOpenNSEL, &D::docDidOpen, this, WantsDocDidOpen());
    registerNotification(n6_, AVDocWillCloseFinalNSEL, &D::notify6, this, WantsNotify6());
    registerNotification(n117_, AVAppActiveToolDidChangeNSEL, &D::toolChanged, this,
                         WantsActiveToolChanged());
    registerNotification(n1_, AVAppWillQuitNSEL, &D::appNotify, this, WantsAppNotify());
}

void AcrobatEvents::UnregisterNotifications() {
    unregisterNotification(n8_, AVDocDidCloseNSEL, this);
    unregisterNotification(n2_, AVDocDidActivateNSEL, this);
    unregisterNotification(n23_, PDDocWillChangePagesNSEL, this);
    unregisterNotification(n24_, PDDocDidChangePagesNSEL, this);
    EnablePageViewRightClicks(false);
    unregisterNotification(n14_, AVPageViewDidChangeNSEL, this);
    unregisterNotification(n7_, AVDocWillCloseNSEL, this);
    unregisterNotification(n57_, PDDocWillSaveNSEL, this);
    unregisterNotification(n32_, PDDocDidSaveNSEL, this);
    unregisterNotification(n4_, AVDocDidOpenNSEL, this);
    unregisterNotification(n6_, AVDocWillCloseFinalNSEL, this);
    unregisterNotification(n117_, AVAppActiveToolDidChangeNSEL, this);
    unregisterNotification(n1_, AVAppWillQuitNSEL, this);
}

void AcrobatEvents::EnableNotify34(bool on) {
    if (on)
        registerNotification(n34_, PDPageContentsDidChangeNSEL, &D::notify34, this,
                             WantsNotify34());
    else
        unregisterNotification(n34_, PDPageContentsDidChangeNSEL, this);
}

void AcrobatEvents::EnablePageViewInput(bool on) {
    if (on) {
        if (!cursor_ && WantsAdjustCursor()) {
            cursor_ = ASCallbackCreateProto(&D::cursor);
            AVAppRegisterForPageViewAdjustCursor(cursor_, this);
        }
        if (!clicks_ && WantsClicks()) {
            clicks_ = ASCallbackCreateProto(&D::click);
            AVAppRegisterForPageViewClicks(clicks_, this);
        }
        if (!keyDown_ && WantsKeyDown()) {
            keyDown_ = ASCallbackCreateProto(&D::keyDown);
            AVAppRegisterForPageViewKeyDown(keyDown_, this);
        }
        return;
    }
    if (cursor_) {
        AVAppUnregisterForPageViewAdjustCursor(cursor_, this);
        ASCallbackDestroy(cursor_);
        cursor_ = nullptr;
    }
    if (clicks_) {
        AVAppUnregisterForPageViewClicks(clicks_, this);
        ASCallbackDestroy(clicks_);
        clicks_ = nullptr;
    }
    if (keyDown_) {
        AVAppUnregisterForPageViewKeyDown(keyDown_, this);
        ASCallbackDestroy(keyDown_);
        keyDown_ = nullptr;
    }
}

void AcrobatEvents::EnablePageViewDrawing(bool on) {
    if (on) {
        if (!drawing_ && WantsDrawing()) {
            drawing_ = ASCallbackCreateProto(&D::draw);
            AVAppRegisterForPageViewDrawing(drawing_, this);
        }
    } else if (drawing_) {
        AVAppUnregisterForPageViewDrawingEx(drawing_, this);
        ASCallbackDestroy(drawing_);
        drawing_ = nullptr;
    }
}

void AcrobatEvents::EnablePageViewRightClicks(bool on) {
    if (on) {
        if (!rightClicks_ && WantsRightClicks()) {
            rightClicks_ = ASCallbackCreateProto(&D::rightClick);
            AVAppRegisterForPageViewRightClicks(rightClicks_, this);
        }
    } else if (rightClicks_) {
        AVAppUnregisterForPageViewRightClicks(rightClicks_, this);
        ASCallbackDestroy(rightClicks_);
        rightClicks_ = nullptr;
    }
}

void AcrobatEvents::StartPageViewHandling() {
    if (!drawing_) {
        EnablePageViewDrawing(true);
        if (drawing_ && IsValidDocument(CurrentDocument()))
            if (AVPageView pv = AVDocGetPageView(CurrentDocument()))
                AVPageViewInvalidateRect(pv, nullptr);
    }
    EnablePageViewInput(true);
}

int AcrobatEvents::StopPageViewHandling(PageViewEnd end) {
    AVPageView pv = nullptr;
    if (drawing_ && IsValidDocument(CurrentDocument()))
        pv = AVDocGetPageView(CurrentDocument());
    EnablePageViewDrawing(false);
    EnablePageViewInput(false);
    return pv ? EndPageViewInteraction(pv, end) : 0;
}

void AcrobatEvents::ActivateForDoc(AVDoc doc) {
    if (!IsValidDocument(doc))
        return;
    if (AVDocGetViewModeName(doc) != toolAtom_)
        AVDocSetViewModeName(doc, toolAtom_);
}

void AcrobatEvents::ReleaseToolDoc(AVDoc doc) {
    if (IsValidDocument(doc))
        AVDocReleaseToHost(doc, false);
}

void AcrobatEvents::RegisterTool(AVToolRec* record) {
    if (!record)
        return;
    if (!AVAppGetToolByName(toolAtom_)) {
        std::memset(record, 0, sizeof *record);
        record->size = sizeof *record;
        record->Activate = &D::toolActivate;
        record->Deactivate = &D::toolDeactivate;
        record->GetType = &D::toolType;
        record->IsPersistent = &D::toolPersistent;
        record->owner = gExtensionID;
        record->clientData = this;
        AVAppRegisterTool(record);
    }
    record->clientData = this;
    if (std::find(toolRecords_.begin(), toolRecords_.end(), record) == toolRecords_.end())
        toolRecords_.push_back(record);
    g_currentToolOwner = this;
}

bool AcrobatEvents::ActivateTool(AVDoc doc) {
    if (!doc)
        doc = CurrentDocument();
    const bool valid = IsValidDocument(doc);
    if (valid)
        AVDocPrepareForTool(doc);
    if (toolAtom_ == ASAtomNull)
        return false;
    AVTool tool = AVAppGetToolByName(toolAtom_);
    if (!tool || tool->clientData != this)
        return tool != nullptr;
    if (valid)
        AVDocSetActiveTool(doc, tool, true);
    else
        AVAppSetActiveTool(tool, true);
    return true;
}

bool AcrobatEvents::RestoreHandTool(AVDoc doc) {
    if (!IsToolActive())
        return true;
    AVTool previous = AVAppGetLastActiveTool();
    if (!previous || (previous->GetType == &D::toolType && D::owner(previous) == this))
        previous = AVAppGetToolByName(ASAtomFromString("Hand"));
    if (!previous)
        return true;
    if (!doc)
        doc = CurrentDocument();
    if (IsValidDocument(doc))
        AVDocSetActiveTool(doc, previous, true);
    else
        AVAppSetActiveTool(previous, true);
    return true;
}

bool AcrobatEvents::HostProcHook::Register(int kind, HFTEntry procedure) {
    kind_ = kind;
    record_ = std::make_unique<AVDocSelectionServerRec>();
    std::memset(record_.get(), 0, sizeof *record_);
    record_->size = sizeof *record_;
    record_->GetType = ASCallbackCreate(gExtensionID, procedure);
    record_->LosingSelection = ASCallbackCreateProto(&D::hookNothing);
    return AVDocRegisterSelectionServer(record_.get());
}

AVWindow AcrobatBeginModal(void* windowHandle) {
    if (!windowHandle)
        return nullptr;
    AVWindow window = nullptr;
    DURING
    window = AVWindowNewFromPlatformThing(3, 0x8000000, gExtensionID, windowHandle);
    if (window)
        AVAppBeginModal(window);
    HANDLER
    window = nullptr;
    END_HANDLER
    return window;
}

void AcrobatEndModal(AVWindow hostWindow) {
    if (!hostWindow)
        return;
    DURING
    AVAppEndModal();
    AVWindowDestroy(hostWindow);
    HANDLER
    END_HANDLER
}

void SetStandardCursor(int id) {
    if (AVCursor c = AVSysGetStandardCursor(id))
        AVSysSetCursor(c);
}

void SetHostCursor(AVCursor cursor) {
    AVSysSetCursor(cursor);
}

AVCursor LoadToolCursor(int imageId) {
    return LoadToolCursor(imageId, -1, -1);
}

AVCursor LoadToolCursor(int imageId, int hotX, int hotY) {
    static std::map<std::tuple<int, int, int>, AVCursor> loaded;
    const auto key = std::make_tuple(imageId, hotX, hotY);
    if (auto it = loaded.find(key); it != loaded.end())
        return it->second;
    if (!*ImageFileName(imageId))
        return nullptr;
    FILE* f = fopen(ToolEnvironment::Get()->GetImageName(imageId), "rb");
    if (!f)
        return nullptr;
    std::vector<unsigned char> data;
    unsigned char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    fclose(f);
    // The PNG header gives the size: without a hot spot of its own it is the image's middle.
    int w = 16, h = 16;
    if (data.size() > 24) {
        w = (data[16] << 24) | (data[17] << 16) | (data[18] << 8) | data[19];
        h = (data[20] << 24) | (data[21] << 16) | (data[22] << 8) | data[23];
    }
    const int hx = hotX >= 0 && hotX < w ? hotX : w / 2;
    const int hy = hotY >= 0 && hotY < h ? hotY : h / 2;
    AVCursor cursor = nullptr;
    DURING
    cursor = AVSysCreateCursorFromPNG(data.data(), data.size(), hx, hy);
    HANDLER
    cursor = nullptr;
    END_HANDLER
    if (cursor)
        loaded[key] = cursor;
    return cursor;
}

ASUns32 GetModifierKeys() {
    return AVSysGetModifiers();
}

bool IsShiftKeyDown() {
    return (GetModifierKeys() & AV_SHIFT) != 0;
}

namespace {

bool pageViewHasArea(AVDoc doc) {
    AVPageView view = IsValidDocument(doc) ? AVDocGetPageView(doc) : nullptr;
    if (!view)
        return false;
    AVDevRect r{};
    AVPageViewGetAperture(view, &r);
    return r.right - r.left > 0 || r.bottom - r.top > 0;
}

ASBool visibleDocumentProc(AVDoc doc, void* clientData) {
    if (pageViewHasArea(doc)) {
        *static_cast<bool*>(clientData) = true;
        return false;
    }
    return true;
}

} // namespace

bool AnyDocumentVisible() {
    if (pageViewHasArea(CurrentDocument()))
        return true;
    static ASCallback proc = ASCallbackCreateProto(visibleDocumentProc);
    bool visible = false;
    AVAppEnumDocs(proc, &visible);
    return visible;
}

bool DragRectInPageView(AVPageView pageView, int x, int y, AVDevRect* outRect, DragShift shift,
                        DragRectCallback callback, void* callbackData) {
    if (!pageView)
        return false;
    const int x0 = x, y0 = y;
    AVDevCoord mx = x, my = y;
    // The dead zone: a press that does not move more than 2 pixels drags nothing.
    for (;;) {
        if (!AVSysMouseIsStillDown())
            return false;
        AVPageViewGetMousePosition(pageView, &mx, &my);
        if (std::abs(mx - x0) > 2 || std::abs(my - y0) > 2)
            break;
    }
    bool drawn = false;
    AVDevRect rect{};
    AVDevCoord lastX = x0, lastY = y0;
    bool first = true;
    while (AVSysMouseIsStillDown() || first) {
        if (!first)
            AVPageViewGetMousePosition(pageView, &mx, &my);
        first = false;
        if (mx == lastX && my == lastY && drawn)
            continue;
        if (drawn)
            AVPageViewInvertRectOutline(pageView, &rect);
        rect.left = std::min<int>(x0, mx);
        rect.right = std::max<int>(x0, mx);
        rect.top = std::min<int>(y0, my);
        rect.bottom = std::max<int>(y0, my);
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        if (shift == DragShift::Squares && IsShiftKeyDown() && width > 0 && height > 0) {
            ASFixedRect page{};
            AVPageViewDeviceRectToPage(pageView, &rect, &page);
            const double d = std::fabs(ASFixedToFloat(page.right) - ASFixedToFloat(page.left));
            const double e = std::fabs(ASFixedToFloat(page.top) - ASFixedToFloat(page.bottom));
            if (d > 0 && e > 0 && d < e) {
                const int w = static_cast<int>(width * e / d + 0.5);
                if (mx >= x0)
                    rect.right = rect.left + w;
                else
                    rect.left = rect.right - w;
            } else if (d > 0 && e > 0 && d > e) {
                const int h = static_cast<int>(height * d / e + 0.5);
                if (my >= y0)
                    rect.bottom = rect.top + h;
                else
                    rect.top = rect.bottom - h;
            }
        }
        AVPageViewInvertRectOutline(pageView, &rect);
        drawn = true;
        if (callback)
            callback(rect, callbackData);
        lastX = mx;
        lastY = my;
    }
    if (!drawn)
        return false;
    AVPageViewInvertRectOutline(pageView, &rect);
    if (outRect)
        *outRect = rect;
    return true;
}
