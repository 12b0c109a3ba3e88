// Page-view event handlers of the plug-ins (clicks, right clicks, cursor, keys), asked before
// the active tool; annotations under a point; selection server records.
#include "views/page_view_events.h"

#include <algorithm>

#include "core/host.h"
#include "core/host_entries.h"
#include "views/page_view.h"

namespace fphost {

namespace {

void add(std::vector<ClientProc>& procs, ASCallback proc, void* clientData) {
    procs.push_back(ClientProc{callbackEntry(proc), clientData});
}

// Only the registration made with this procedure and client data goes.
void remove(std::vector<ClientProc>& procs, ASCallback proc, void* clientData) {
    HFTEntry e = proc ? Host::instance().callbackProc(proc) : nullptr;
    auto it = std::find_if(procs.begin(), procs.end(), [&](const ClientProc& p) {
        return p.proc == e && p.clientData == clientData;
    });
    if (it != procs.end())
        procs.erase(it);
}

// Asks the handlers in order until one answers handled. A copy is walked: a handler may
// unregister itself or others; those removed meanwhile are not asked.
template <typename Ask>
bool walk(std::vector<ClientProc> PageViewHandlers::*list, const char* where, Ask ask) {
    auto procs = Views::instance().handlers.*list;
    for (const ClientProc& p : procs) {
        auto& now = Views::instance().handlers.*list;
        if (std::none_of(now.begin(), now.end(), [&](const ClientProc& q) {
                return q.proc == p.proc && q.clientData == p.clientData;
            }))
            continue;
        bool handled = false;
        atCallbackEdge(where, [&] { handled = ask(p); });
        if (handled)
            return true;
    }
    return false;
}

double number(CosObj o) {
    CosType t = CosObjGetType(o);
    if (t == CosInteger)
        return CosIntegerValue(o);
    if (t == CosReal)
        return CosFloatValue(o);
    return 0;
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

ASBool AVPageViewIsAnnotAtPoint(AVPageView pageView, AVDevCoord x, AVDevCoord y, CosObj* annot) {
    PageView& pv = PageView::from(pageView);
    if (annot)
        *annot = CosNewNull();
    PDPage page = pv.page();
    if (!page)
        return false;
    ASAtom rectKey = ASAtomFromString("Rect"), flagsKey = ASAtomFromString("F");
    // The last annotation is drawn last, so it is the one on top.
    for (ASInt32 i = PDPageGetNumAnnots(page) - 1; i >= 0; --i) {
        CosObj a = PDPageGetAnnot(page, i);
        if (CosObjGetType(a) != CosDict)
            continue;
        CosObj f = CosDictGet(a, flagsKey);
        if (CosObjGetType(f) == CosInteger && (CosIntegerValue(f) & 2))
            continue; // hidden
        CosObj r = CosDictGet(a, rectKey);
        if (CosObjGetType(r) != CosArray || CosArrayLength(r) < 4)
            continue;
        double v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = number(CosArrayGet(r, k));
        double x1, y1, x2, y2;
        pv.pageToDevice(v[0], v[1], &x1, &y1);
        pv.pageToDevice(v[2], v[3], &x2, &y2);
        if (x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) &&
            y <= std::max(y1, y2)) {
            if (annot)
                *annot = a;
            return true;
        }
    }
    return false;
}

namespace {

ASInt32 serverKind(AVDocSelectionServer server) {
    auto getType = reinterpret_cast<ASInt32 (*)()>(callbackEntry(server->GetType));
    return getType();
}

} // namespace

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
