// The process-wide view state: its reset, the host's own menus, toolbars and tools, and the
// main window that holds the menu bar and the toolbars.
#include "views/view_state.h"

#include <filesystem>

#include "batch/batch_commands.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "core/notifications.h"
#include "views/host_texts.h"
#include "views/window_kit.h"

namespace fphost {

namespace {

// Keeps one Views object per process in a static slot and fills it with the host's menus, toolbars
// and tools. Views::instance() builds it on first use; Views::reset() tears down the old widgets,
// replaces the object and, if a display is wanted and opens, has the window kit build the main
// window. Menu items and buttons carry a procedure with its client data as a ClientProc, which
// runExecute, askEnabled and askMarked call; the host's own commands then act on the active
// document. Lookups by name walk the menu tree from the bar down through the submenus.
std::unique_ptr<Views>& viewsSlot() {
    static std::unique_ptr<Views> slot;
    return slot;
}

// The window module is loaded and the display opened once per process.
bool windowsStarted() {
    // A failure is remembered as well as a success: once state is 0, later calls return false
    // without trying the display again.
    static int state = -1; // -1 not tried, 0 failed, 1 started
    if (state < 0) {
        WindowKit* kit = findWindowKit();
        state = kit && kit->start() ? 1 : 0;
    }
    return state == 1;
}

// ---- The host's own tools --------------------------------------------------------------------

ASAtom toolType(const char* name) {
    return Host::instance().atomFromString(name);
}

ASAtom handType(AVTool) {
    return toolType("Hand");
}
ASAtom selectType(AVTool) {
    return toolType("Select");
}
ASAtom zoomType(AVTool) {
    return toolType("Zoom");
}
ASBool notPersistent(AVTool) {
    return false;
}

// The hand tool scrolls the view while the mouse is down.
ASBool handClick(AVTool, AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16, ASInt16) {
    // The last handled pointer position, so each pass moves the view by the step since then and
    // not by the whole drag.
    AVDevCoord lastX = x, lastY = y;
    while (AVSysMouseIsStillDown()) {
        AVDevCoord nx, ny;
        AVPageViewGetMousePosition(pv, &nx, &ny);
        if (nx != lastX || ny != lastY) {
            // The visible rectangle is read afresh on each move, so the shift starts from where
            // the view really is after the previous scroll.
            AVDevRect r;
            AVPageViewGetAperture(pv, &r);
            // The rectangle moves against the pointer, so the page appears to follow it. With
            // lastX 100, nx 110 and r.left 40, the new left is 40 - 10 = 30: the view shows 10
            // units more on the left and the content slides 10 to the right.
            AVDevRect to{r.left - (nx - lastX), r.top - (ny - lastY), r.right - (nx - lastX),
                         r.bottom - (ny - lastY)};
            constexpr ASBool kFavorHoriz = true, kFavorVert = true;
            constexpr ASInt16 kNoMargin = 0;
            AVPageViewScrollToRect(pv, &to, kFavorHoriz, kFavorVert, kNoMargin);
            lastX = nx;
            lastY = ny;
        }
    }
    return true;
}

// The zoom tool doubles the zoom at a click, halves it with the option key.
ASBool zoomClick(AVTool, AVPageView pv, AVDevCoord, AVDevCoord, AVFlagBits16 flags, ASInt16) {
    ASFixed z = AVPageViewGetZoom(pv);
    // ASFixed is a 16.16 fixed-point number, so plain integer doubling and halving scale it
    // correctly: 1.0 is 0x10000, a click gives 0x20000 (2.0), and a click with the option key
    // gives 0x8000 (0.5).
    AVPageViewZoomTo(pv, AVZoomNoVary, (flags & AV_OPTION) ? z / 2 : z * 2);
    return true;
}

ASBool selectClick(AVTool, AVPageView, AVDevCoord, AVDevCoord, AVFlagBits16, ASInt16) {
    return true;
}

// The initialisers go by position: the structure's size first, then the click, type and
// persistence procedures in their slots, with null for the procedures this tool does not supply.
// The three tools are statics, so their addresses outlive every Views object and can be kept as
// client data.
_t_AVTool gHandTool{sizeof(_t_AVTool), nullptr,   nullptr,        &handClick, nullptr,
                    nullptr,           &handType, &notPersistent, nullptr,    nullptr};
_t_AVTool gSelectTool{sizeof(_t_AVTool), nullptr,     nullptr,        &selectClick, nullptr,
                      nullptr,           &selectType, &notPersistent, nullptr,      nullptr};
_t_AVTool gZoomTool{sizeof(_t_AVTool), nullptr,   nullptr,        &zoomClick, nullptr,
                    nullptr,           &zoomType, &notPersistent, nullptr,    nullptr};

// ---- The host's own menu commands ------------------------------------------------------------

// The window that shows the file already, by the file itself (another name or link to it
// counts), so one file never has two windows each proposing its own save.
AVDoc windowOfFile(const std::string& path) {
    for (AVDoc d : Views::instance().docs) {
        // Skips documents that are closing, are external, have no window or have no path; none of
        // these is a window to bring forward for a file.
        if (d->closing || d->external || !d->window || d->path.empty())
            continue;
        std::error_code ec;
        // The spelling is compared first, so an identical path matches even if the file is gone
        // from the disk. The overload of equivalent() that takes ec reports a failure as false
        // instead of throwing, so an unreadable path counts as a different file.
        if (d->path == path || std::filesystem::equivalent(d->path, path, ec))
            return d;
    }
    return nullptr;
}

// Runs the open command: ask for a path, bring forward a window that has the file already, else
// open it. An empty path means that nothing was chosen. Host errors from the opening are turned
// into an alert here and do not reach the caller of the menu command.
void openFileDialog(void*) {
    const std::string path = windowKit().chooseFileToOpen(Views::instance());
    if (path.empty())
        return;
    if (AVDoc open = windowOfFile(path)) {
        AVDocBringToFront(open);
        return;
    }
    try {
        openDocumentThroughTable(path);
    } catch (const ASHostError& e) {
        // A cancelled password question is the user's own answer, not a failure to report.
        if (e.code() != genErrCancelled && e.code() != pdErrOpenCancelled)
            AVAlertNote((hostText(HostText::OpenFailed, path) + describeError(e.code())).c_str());
    }
}

void closeActive(void*) {
    if (AVDoc d = Views::instance().activeDoc)
        AVDocClose(d, false);
}

// Serves both Save and Save As. The client data is only a flag: null saves under the document's
// own name, anything else (Save As passes 1) asks for a name.
void saveActive(void* chooseName) {
    if (AVDoc d = Views::instance().activeDoc)
        saveDocumentFromView(d, chooseName ? SaveName::Chosen : SaveName::Own);
}

ASBool haveActive(void*) {
    return Views::instance().activeDoc != nullptr;
}

void quitApp(void*) {
    quitAsking();
}

// One procedure for all View commands, with the step packed into the client data pointer: 0 zooms
// in, 1 zooms out, 2 goes to the next page, 3 to the previous one, 4 fits the page. These numbers
// must agree with those given in buildHostMenus; another value does nothing. The view is checked
// separately because a document can be active without one.
void viewStep(void* what) {
    AVDoc d = Views::instance().activeDoc;
    if (!d || !d->view)
        return;
    AVPageView pv = d->view->handle();
    intptr_t w = reinterpret_cast<intptr_t>(what);
    if (w == 0)
        AVPageViewZoomTo(pv, AVZoomNoVary, AVPageViewGetZoom(pv) * 2);
    else if (w == 1)
        AVPageViewZoomTo(pv, AVZoomNoVary, AVPageViewGetZoom(pv) / 2);
    else if (w == 2)
        AVPageViewGoTo(pv, AVPageViewGetPageNum(pv) + 1);
    else if (w == 3)
        AVPageViewGoTo(pv, AVPageViewGetPageNum(pv) - 1);
    else if (w == 4)
        AVPageViewZoomTo(pv, AVZoomFitPage, 0);
}

// The host's own procedures are host callbacks too, so one path serves host and plug-in items.
ClientProc hostProc(HFTEntry proc, void* data = nullptr) {
    return ClientProc{proc, data};
}

} // namespace

// Converts the text's UTF-16 units to UTF-8. The length is passed explicitly, so no terminating
// zero is needed. The converter returns null for malformed input such as a lone surrogate, and the
// result is then an empty string. The text itself must not be null.
std::string windowUtf8(ASText text) {
    char* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text->units.data()),
                                 static_cast<glong>(text->units.size()), nullptr, nullptr, nullptr);
    std::string out = utf8 ? utf8 : "";
    g_free(utf8);
    return out;
}

Views& Views::instance() {
    auto& slot = viewsSlot();
    if (!slot) {
        // The slot is filled before the build steps run, so a call to instance() from inside them
        // finds the object and does not start a second build.
        slot.reset(new Views());
        registerViewNotifications();
        slot->buildHostMenus();
        slot->buildHostToolbars();
        slot->buildHostTools();
    }
    return *slot;
}

// Replaces the whole view state. The order matters: the old widgets go while their state still
// exists, the notifications are cleared before the host registers its own again, and the main
// window comes last because it shows the menus and toolbars built before it.
void Views::reset(bool withUI) {
    auto& slot = viewsSlot();
    if (slot)
        slot->destroyWidgets();
    slot.reset(new Views());
    Notifications::instance().clear();
    BatchCommands::reset();
    registerViewNotifications();
    // withUI is tested first, so a reset without windows does not try to load the window module.
    // When the display cannot be opened, ui_ stays false and the reset goes on without windows.
    slot->ui_ = withUI && windowsStarted();
    slot->buildHostMenus();
    slot->buildHostToolbars();
    slot->buildHostTools();
    if (slot->ui_)
        windowKit().buildMainWindow(*slot);
}

Views::~Views() {
    // Views that end without a reset (the process's last) leave no source calling into them.
    if (toolbarRefresh)
        g_source_remove(toolbarRefresh);
}

void Views::requireUI() const {
    if (!ui_)
        fphost::raise(genErrNoUI);
}

// Turns a callback into the procedure behind it. A null callback and one the host has no procedure
// for both raise genErrBadParm, so the entry returned is never null.
HFTEntry callbackEntry(ASCallback cb) {
    HFTEntry e = cb ? Host::instance().callbackProc(cb) : nullptr;
    if (!e)
        fphost::raise(genErrBadParm);
    return e;
}

void runExecute(const ClientProc& p) {
    if (p.proc)
        reinterpret_cast<AVExecuteProc>(p.proc)(p.clientData);
}

// An item without an enabling procedure counts as enabled, whereas askMarked treats a missing
// procedure as not marked. An item that must start disabled therefore needs a procedure that
// answers false, as the Edit items get.
bool askEnabled(const ClientProc& p) {
    return !p.proc || reinterpret_cast<AVComputeEnabledProc>(p.proc)(p.clientData) != 0;
}

bool askMarked(const ClientProc& p) {
    return p.proc && reinterpret_cast<AVComputeMarkedProc>(p.proc)(p.clientData) != 0;
}

void Views::buildHostMenus() {
    Host& host = Host::instance();
    auto menu = [&](const char* name, HostText title) {
        AVMenu m = make<_t_AVMenu>();
        m->name = host.atomFromString(name);
        m->title = hostText(title);
        m->refs = 1;
        return m;
    };
    // Appends an item to menu m and links both directions: the item to its parent menu and, where
    // there is one, the submenu to the item that opens it. Only an item with a shortcut gets
    // flags: 'S' with kShortcutShift becomes Ctrl+Shift+S, while a shortcut of 0, as for Clear,
    // leaves shortcut and flags untouched.
    auto item = [&](AVMenu m, const char* name, HostText title, ClientProc exec = {},
                    ClientProc enabled = {}, AVMenu sub = nullptr, char shortcut = 0,
                    AVFlagBits16 shift = 0) {
        AVMenuItem i = make<_t_AVMenuItem>();
        i->name = host.atomFromString(name);
        i->title = hostText(title);
        i->execute = exec;
        i->enabled = enabled;
        i->submenu = sub;
        if (shortcut) {
            i->shortcut = shortcut;
            i->flags = kShortcutCtrl | shift;
        }
        i->parent = m;
        i->refs = 1;
        if (sub)
            sub->parentItem = i;
        m->items.push_back(i);
        return i;
    };
    // The usual desktop shortcuts (Ctrl+O, S, Shift+S, W, Q; Z, Shift+Z, X, C, V, A).
    AVMenu file = menu("File", HostText::MenuFile);
    item(file, "Open", HostText::ItemOpen, hostProc(reinterpret_cast<HFTEntry>(&openFileDialog)),
         {}, nullptr, 'O');
    item(file, "Save", HostText::ItemSave, hostProc(reinterpret_cast<HFTEntry>(&saveActive)),
         hostProc(reinterpret_cast<HFTEntry>(&haveActive)), nullptr, 'S');
    item(file, "SaveAs", HostText::ItemSaveAs,
         hostProc(reinterpret_cast<HFTEntry>(&saveActive), reinterpret_cast<void*>(1)),
         hostProc(reinterpret_cast<HFTEntry>(&haveActive)), nullptr, 'S', kShortcutShift);
    item(file, "Close", HostText::ItemClose, hostProc(reinterpret_cast<HFTEntry>(&closeActive)),
         hostProc(reinterpret_cast<HFTEntry>(&haveActive)), nullptr, 'W');
    item(file, "Quit", HostText::ItemQuit, hostProc(reinterpret_cast<HFTEntry>(&quitApp)), {},
         nullptr, 'Q');
    AVMenu edit = menu("Edit", HostText::MenuEdit);
    // Tools give Undo, Redo and the clipboard items their procedures; until then they are off
    // (a shortcut of an item that is off goes on to the tools' own items).
    ClientProc off = hostProc(reinterpret_cast<HFTEntry>(+[](void*) -> ASBool { return false; }));
    struct EditItem {
        const char* name;
        HostText title;
        char shortcut;
        AVFlagBits16 shift;
    };
    const EditItem editItems[] = {
        {"Undo", HostText::ItemUndo, 'Z', 0},
        {"Redo", HostText::ItemRedo, 'Z', kShortcutShift},
        {"Cut", HostText::ItemCut, 'X', 0},
        {"Copy", HostText::ItemCopy, 'C', 0},
        {"Paste", HostText::ItemPaste, 'V', 0},
        {"Clear", HostText::ItemClear, 0, 0},
        {"SelectAll", HostText::ItemSelectAll, 'A', 0},
    };
    for (const EditItem& e : editItems)
        item(edit, e.name, e.title, {}, off, nullptr, e.shortcut, e.shift);
    AVMenu view = menu("View", HostText::MenuView);
    item(view, "ZoomIn", HostText::ItemZoomIn,
         hostProc(reinterpret_cast<HFTEntry>(&viewStep), (void*)0),
         hostProc(reinterpret_cast<HFTEntry>(&haveActive)));
    item(view, "ZoomOut", HostText::ItemZoomOut,
         hostProc(reinterpret_cast<HFTEntry>(&viewStep), (void*)1),
         hostProc(reinterpret_cast<HFTEntry>(&haveActive)));
    item(view, "FitPage", HostText::ItemFitPage,
         hostProc(reinterpret_cast<HFTEntry>(&viewStep), (void*)4),
         hostProc(reinterpret_cast<HFTEntry>(&haveActive)));
    item(view, "NextPage", HostText::ItemNextPage,
         hostProc(reinterpret_cast<HFTEntry>(&viewStep), (void*)2),
         hostProc(reinterpret_cast<HFTEntry>(&haveActive)));
    item(view, "PrevPage", HostText::ItemPreviousPage,
         hostProc(reinterpret_cast<HFTEntry>(&viewStep), (void*)3),
         hostProc(reinterpret_cast<HFTEntry>(&haveActive)));
    AVMenu window = menu("Window", HostText::MenuWindow);
    AVMenu ext = menu("Extensions", HostText::MenuExtensions);
    AVMenu help = menu("Help", HostText::MenuHelp);
    // The submenu bears the same name as the item that opens it. The two do not clash, since
    // findMenu looks only at menus and findMenuItem only at items.
    item(help, "UsingExtensions", HostText::ItemExtensionsHelp, {}, {},
         menu("UsingExtensions", HostText::ItemExtensionsHelp));
    item(help, "AboutExtensions", HostText::ItemAboutExtensions, {}, {},
         menu("AboutExtensions", HostText::ItemAboutExtensions));
    // Only these six menus go on the bar, in this order. The two Help submenus are left out and
    // are reached through their parent items.
    for (AVMenu m : {file, edit, view, window, ext, help}) {
        m->onBar = true;
        menubar.menus.push_back(m);
    }
}

void Views::buildHostToolbars() {
    auto bar = [&](const char* name, const char* title) {
        AVToolBar b = make<_t_AVToolBar>();
        b->name = name;
        b->title = title;
        toolbars.push_back(b);
        return b;
    };
    // The File toolbar starts without buttons; the three tool buttons go on the Tools bar.
    bar("File", "File");
    AVToolBar tools = bar("Tools", "Tools");
    struct HostTool {
        AVTool tool;
        HostText label, tip;
    };
    const HostTool hostTools[] = {{&gHandTool, HostText::ToolHand, HostText::TipHand},
                                  {&gSelectTool, HostText::ToolSelect, HostText::TipSelect},
                                  {&gZoomTool, HostText::ToolZoom, HostText::TipZoom}};
    for (const HostTool& h : hostTools) {
        AVTool t = h.tool;
        AVToolButton b = make<_t_AVToolButton>();
        // The button takes its name from the tool's own type procedure, so the button and the tool
        // share one atom, for example Hand.
        b->name = t->GetType(t);
        b->label = hostText(h.label);
        b->help = hostText(h.tip);
        b->bar = tools;
        // The unary plus turns a lambda without captures into a plain function pointer, which the
        // cast to HFTEntry needs. Such a lambda cannot capture the tool, so the tool travels as
        // client data, here and in the marked procedure.
        b->execute = ClientProc{reinterpret_cast<HFTEntry>(+[](void* tool) {
                                    AVAppSetActiveTool(static_cast<AVTool>(tool), true);
                                }),
                                t};
        b->marked = ClientProc{reinterpret_cast<HFTEntry>(+[](void* tool) -> ASBool {
                                   return AVAppGetActiveTool() == static_cast<AVTool>(tool);
                               }),
                               t};
        tools->buttons.push_back(b);
    }
}

// Assigns the list instead of adding to it, and makes the hand tool the default, active and last
// tool, so these pointers are set from the start.
void Views::buildHostTools() {
    tools = {&gHandTool, &gSelectTool, &gZoomTool};
    defaultTool = &gHandTool;
    activeTool = &gHandTool;
    lastTool = &gHandTool;
}

void Views::destroyWidgets() {
    if (ui_)
        windowKit().destroyWindows(*this);
    // A source already marked as removed is skipped, because g_source_remove must be given the id
    // of a source that still exists.
    for (auto& rec : idleProcs)
        if (rec->source && !rec->removed)
            g_source_remove(rec->source);
    idleProcs.clear();
    // Let the toolkit finish the destruction before the next state builds its widgets.
    drainMainContext();
}

// A timer on the default main context that fires every 50 ms. Its callback only counts, but firing
// ends a blocking wait in the main loop, so a caller waiting for a condition gets to test it
// again. The callback holds this object's address, so the object must stay where it is until it is
// destroyed.
MainContextWake::MainContextWake() : source_(g_timeout_source_new(50)) {
    g_source_set_callback(
        source_,
        [](gpointer data) -> gboolean {
            ++static_cast<MainContextWake*>(data)->wakeups_;
            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    g_source_attach(source_, nullptr);
}

MainContextWake::~MainContextWake() {
    // Destroying detaches the source from the context, so the callback cannot run on a dead
    // object; the unref then gives up the reference held since g_timeout_source_new.
    g_source_destroy(source_);
    g_source_unref(source_);
}

// Handles the events that are ready and never blocks, since FALSE forbids waiting. The limit makes
// the loop end even when a source is ready again after every pass.
void drainMainContext(int maxIterations) {
    for (int i = 0; i < maxIterations && g_main_context_pending(nullptr); ++i)
        g_main_context_iteration(nullptr, FALSE);
}

AVMenu Views::findMenu(ASAtom name) const {
    for (AVMenu m : allMenus())
        if (m->name == name)
            return m;
    return nullptr;
}

// Lists every menu depth first, a parent before its submenus, using a stack in place of recursion.
// Both the bar and the items are pushed in reverse so that the leftmost comes off first: the
// host's own menus come out as File, Edit, View, Window, Extensions, Help, UsingExtensions,
// AboutExtensions.
std::vector<AVMenu> Views::allMenus() const {
    std::vector<AVMenu> out;
    std::vector<AVMenu> todo(menubar.menus.rbegin(), menubar.menus.rend());
    while (!todo.empty()) {
        AVMenu m = todo.back();
        todo.pop_back();
        out.push_back(m);
        for (auto it = m->items.rbegin(); it != m->items.rend(); ++it)
            if ((*it)->submenu)
                todo.push_back((*it)->submenu);
    }
    return out;
}

// The first match in allMenus() order wins, so with duplicate names the item in the earlier menu
// is found.
AVMenuItem Views::findMenuItem(ASAtom name) const {
    for (AVMenu m : allMenus())
        for (AVMenuItem i : m->items)
            if (i->name == name)
                return i;
    return nullptr;
}

} // namespace fphost
