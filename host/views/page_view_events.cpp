// Page-view event handlers of the plug-ins (clicks, right clicks, cursor, keys), asked before
// the active tool; drawing procedures, the mouse state and standard cursors; selection server
// records.
#include "views/page_view_events.h"

#include <algorithm>

#include "core/host.h"
#include "core/host_entries.h"
#include "views/window_kit.h"

namespace fphost {

namespace {

void add(std::vector<ClientProc>& procs, ASCallback proc, void* clientData) {
    procs.push_back(ClientProc{callbackEntry(proc), clientData});
}

bool sameRegistration(const ClientProc& a, const ClientProc& b) {
    return a.proc == b.proc && a.clientData == b.clientData;
}

// Takes out the first registration that matches: one registration goes per call.
template <typename Match>
void removeFirst(std::vector<ClientProc>& procs, Match match) {
    auto it = std::find_if(procs.begin(), procs.end(), match);
    if (it != procs.end())
        procs.erase(it);
}

// Only the registration made with this procedure and client data goes.
void remove(std::vector<ClientProc>& procs, ASCallback proc, void* clientData) {
    const ClientProc wanted{proc ? Host::instance().callbackProc(proc) : nullptr, clientData};
    removeFirst(procs, [&](const ClientProc& p) { return sameRegistration(p, wanted); });
}

// Asks the handlers in order until one answers handled. A copy is walked: a handler may
// unregister itself or others; those removed meanwhile are not asked.
template <typename Ask>
bool walk(std::vector<ClientProc> PageViewHandlers::*list, const char* where, Ask ask) {
    auto procs = Views::instance().handlers.*list;
    for (const ClientProc& p : procs) {
        auto& now = Views::instance().handlers.*list;
        if (std::none_of(now.begin(), now.end(),
                         [&](const ClientProc& q) { return sameRegistration(q, p); }))
            continue;
        bool handled = false;
        atCallbackEdge(where, [&] { handled = ask(p); });
        if (handled)
            return true;
    }
    return false;
}

} // namespace

bool dispatchClick(AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags, ASInt16 clickNo) {
    return walk(&PageViewHandlers::clicks, "page view click handler", [&](const ClientProc& p) {
        return reinterpret_cast<AVPageViewClickProc>(p.proc)(pv, x, y, flags, clickNo,
                                                             p.clientData) != 0;
    });
}

bool dispatchRightClick(AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags) {
    return walk(&PageViewHandlers::rightClicks, "page view right click handler",
                [&](const ClientProc& p) {
                    return reinterpret_cast<AVPageViewClickProc>(p.proc)(pv, x, y, flags, 1,
                                                                         p.clientData) != 0;
                });
}

bool dispatchAdjustCursor(AVPageView pv, AVDevCoord x, AVDevCoord y) {
    return walk(&PageViewHandlers::cursor, "page view cursor handler", [&](const ClientProc& p) {
        return reinterpret_cast<AVPageViewCursorProc>(p.proc)(pv, x, y, p.clientData) != 0;
    });
}

bool dispatchKeyDown(AVPageView pv, ASUns16 key, AVFlagBits16 flags) {
    return walk(&PageViewHandlers::keys, "page view key handler", [&](const ClientProc& p) {
        return reinterpret_cast<AVPageViewKeyDownProc>(p.proc)(pv, key, flags, p.clientData) != 0;
    });
}

// ---- Entries ----

void AVAppRegisterForPageViewClicks(ASCallback proc, void* clientData) {
    add(Views::instance().handlers.clicks, proc, clientData);
}
void AVAppUnregisterForPageViewClicks(ASCallback proc, void* clientData) {
    remove(Views::instance().handlers.clicks, proc, clientData);
}
void AVAppRegisterForPageViewAdjustCursor(ASCallback proc, void* clientData) {
    add(Views::instance().handlers.cursor, proc, clientData);
}
void AVAppUnregisterForPageViewAdjustCursor(ASCallback proc, void* clientData) {
    remove(Views::instance().handlers.cursor, proc, clientData);
}
void AVAppRegisterForPageViewKeyDown(ASCallback proc, void* clientData) {
    add(Views::instance().handlers.keys, proc, clientData);
}
void AVAppUnregisterForPageViewKeyDown(ASCallback proc, void* clientData) {
    remove(Views::instance().handlers.keys, proc, clientData);
}
void AVAppRegisterForPageViewRightClicks(ASCallback proc, void* clientData) {
    add(Views::instance().handlers.rightClicks, proc, clientData);
}
void AVAppUnregisterForPageViewRightClicks(ASCallback proc, void* clientData) {
    remove(Views::instance().handlers.rightClicks, proc, clientData);
}

namespace {

ASInt32 serverKind(AVDocSelectionServer server) {
    auto getType = reinterpret_cast<ASInt32 (*)()>(callbackEntry(server->GetType));
    return getType();
}

} // namespace

void pumpWhileMouseDown() {
    Views& v = Views::instance();
    if (!v.hasUI())
        return;
    const bool ran = g_main_context_pending(nullptr) && g_main_context_iteration(nullptr, FALSE);
    if (!v.mouseDown)
        return;
    // A release the page view never gets (lost, or taken by another window) must not hold a
    // drag loop: the display's own button state ends the press once no event is waiting.
    if (!windowKit().pointerButtonHeld()) {
        v.mouseDown = false;
        return;
    }
    if (!ran) {
        // A held button sends nothing while the pointer rests: the wait is bounded, so the
        // next call asks the display again.
        MainContextWake wake;
        g_main_context_iteration(nullptr, TRUE);
    }
}

void AVAppRegisterForPageViewDrawing(ASCallback proc, void* clientData) {
    Views::instance().drawProcs.push_back(ClientProc{callbackEntry(proc), clientData, proc});
}

// One registration goes: the one made with this callback handle (each handle the plug-in makes
// is its own), so other registrations of the same function stay.
void AVAppUnregisterForPageViewDrawing(ASCallback proc) {
    removeFirst(Views::instance().drawProcs, [&](const ClientProc& p) { return p.handle == proc; });
}

void AVAppUnregisterForPageViewDrawingEx(ASCallback proc, void* clientData) {
    HFTEntry e = proc ? Host::instance().callbackProc(proc) : nullptr;
    removeFirst(Views::instance().drawProcs, [&](const ClientProc& p) {
        return (p.handle == proc || p.proc == e) && p.clientData == clientData;
    });
}

ASBool AVSysMouseIsStillDown() {
    pumpWhileMouseDown();
    return Views::instance().mouseDown;
}

void AVPageViewGetMousePosition(AVPageView pageView, AVDevCoord* x, AVDevCoord* y) {
    if (!pageView)
        fphost::raise(genErrBadParm);
    if (!x || !y)
        fphost::raise(genErrBadParm);
    Views& v = Views::instance();
    *x = v.mouseX;
    *y = v.mouseY;
}

AVCursor AVSysGetStandardCursor(ASInt32 cursorId) {
    static const struct {
        ASInt32 id;
        GdkCursorType standard;
    } kCursors[] = {
        {CROSS_CURSOR_ID, GDK_CROSSHAIR},  {MOVE_CURSOR_ID, GDK_FLEUR},
        {RESIZE_CURSOR_ID, GDK_SIZING},    {IBEAM_CURSOR, GDK_XTERM},
        {CROSSHAIR_CURSOR, GDK_CROSSHAIR}, {WAIT_CURSOR, GDK_WATCH},
        {HAND_CURSOR, GDK_HAND2},          {MOVE_CURSOR, GDK_FLEUR},
        {RESIZE_CURSOR, GDK_SIZING},
    };
    AVCursor c = Views::instance().make<_t_AVCursor>();
    c->standard = GDK_LEFT_PTR;
    for (const auto& k : kCursors)
        if (k.id == cursorId)
            c->standard = k.standard;
    return c;
}

ASBool AVDocRegisterSelectionServer(AVDocSelectionServer server) {
    if (!server || server->size < sizeof(AVDocSelectionServerRec) || !server->GetType)
        fphost::raise(genErrBadParm);
    ASInt32 kind = serverKind(server);
    Views::instance().selectionServers[kind] = server;
    return true;
}

AVDocSelectionServer AVDocGetSelectionServerByType(ASInt32 kind) {
    auto& servers = Views::instance().selectionServers;
    auto it = servers.find(kind);
    return it == servers.end() ? nullptr : it->second;
}

} // namespace fphost
