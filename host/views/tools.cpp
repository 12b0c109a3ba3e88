// Tools: registration, lookup and the active tool of the application and of each document.
#include "core/host.h"
#include "core/host_entries.h"
#include "core/notifications.h"
#include "views/view_state.h"

#include <algorithm>

namespace fphost {

namespace {

AVTool checkTool(AVTool t) {
    if (!t || t->size < offsetof(_t_AVTool, owner))
        fphost::raise(genErrBadParm);
    return t;
}

} // namespace

void AVAppRegisterTool(AVTool tool) {
    checkTool(tool);
    if (!tool->GetType)
        fphost::raise(genErrBadParm); // a tool is found by its type name
    Views& v = Views::instance();
    ASAtom type = tool->GetType(tool);
    // A tool registered again under a name in use replaces the old one.
    for (AVTool& t : v.tools) {
        if (t == tool)
            return;
        if (t->GetType(t) == type) {
            if (v.activeTool == t)
                v.activeTool = v.defaultTool;
            t = tool;
            return;
        }
    }
    v.tools.push_back(tool);
}

AVTool AVAppGetToolByName(ASAtom name) {
    for (AVTool t : Views::instance().tools)
        if (t->GetType(t) == name)
            return t;
    return nullptr;
}

AVTool AVAppGetActiveTool() {
    return Views::instance().activeTool;
}

void AVAppSetActiveTool(AVTool tool, ASBool persistent) {
    Views& v = Views::instance();
    if (!tool)
        tool = v.defaultTool;
    checkTool(tool);
    if (std::find(v.tools.begin(), v.tools.end(), tool) == v.tools.end())
        fphost::raise(genErrBadParm); // only registered tools
    AVTool old = v.activeTool;
    if (old == tool)
        return;
    if (old && old->Deactivate)
        old->Deactivate(old);
    v.lastTool = old;
    v.activeTool = tool;
    if (v.activeDoc)
        v.activeDoc->activeTool = tool;
    if (tool->Activate)
        tool->Activate(tool, persistent);
    Notifications::instance().notify(AVAppActiveToolDidChangeNSEL, tool, old);
}

AVTool AVAppGetLastActiveTool() {
    return Views::instance().lastTool;
}

AVTool AVAppGetDefaultTool() {
    return Views::instance().defaultTool;
}

ASAtom AVToolGetType(AVTool tool) {
    checkTool(tool);
    return tool->GetType ? tool->GetType(tool) : ASAtomNull;
}

ASBool AVToolIsPersistent(AVTool tool) {
    checkTool(tool);
    return tool->IsPersistent ? tool->IsPersistent(tool) : false;
}

void AVDocSetActiveTool(AVDoc doc, AVTool tool, ASBool persistent) {
    if (!doc || AVDocIsDead(doc))
        fphost::raise(genErrBadParm);
    Views& v = Views::instance();
    if (!tool)
        tool = v.defaultTool;
    checkTool(tool);
    if (std::find(v.tools.begin(), v.tools.end(), tool) == v.tools.end())
        fphost::raise(genErrBadParm);
    // The active document's tool is the application's; another keeps it until it is activated.
    if (doc == v.activeDoc)
        AVAppSetActiveTool(tool, persistent);
    else
        doc->activeTool = tool;
}

AVTool AVDocGetActiveTool(AVDoc doc) {
    if (!doc)
        fphost::raise(genErrBadParm);
    return doc->activeTool ? doc->activeTool : Views::instance().activeTool;
}

} // namespace fphost
