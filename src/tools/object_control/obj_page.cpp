// The page factories of the object-control panel.
#include "tools/object_control/obj_page.h"

namespace {

// The table is a function-local static, built on the first call, so pages may register during
// static initialisation in whatever order their files come.
ObjPageFactory& objPageFactorySlot(int index) {
    static ObjPageFactory factories[ObjPage::kPageCount] = {};
    static ObjPageFactory none = nullptr;
    if (index < 0 || index >= ObjPage::kPageCount) {
        // Reset on each call, so a factory stored under a bad index such as 3 is dropped and reads
        // back as null.
        none = nullptr;
        return none;
    }
    return factories[index];
}

} // namespace

void ObjPage::PendingPointProc(double x, double y, int flagX, int flagY, void* page) {
    if (page)
        static_cast<ObjPage*>(page)->ShowPendingPoint(x, y, flagX, flagY);
}

void ObjPage::DragRectProc(const AVDevRect& rect, void* page) {
    if (page)
        static_cast<ObjPage*>(page)->ShowDragRect(rect);
}

void RegisterObjPageFactory(int index, ObjPageFactory factory) {
    objPageFactorySlot(index) = factory;
}

ObjPageFactory GetObjPageFactory(int index) {
    return objPageFactorySlot(index);
}
