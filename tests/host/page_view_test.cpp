// The host with windows (under Xvfb): the plug-in's menu item and toolbar button clicked in the
// main window, document windows and their notifications, page views rendered through the PDF
// layer, scripted clicks, drags and keys reaching the active tool, modal and modeless windows.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include <sys/resource.h>

#include "pdf/pd_open.h"
#include "pdf_test_support.h"
#include "view_test_support.h"
#include "views/gtk/page_view.h"
#include "views/gtk/scripted_input.h"

using namespace fphost;
using fphost_test::PluginHost;

namespace {

struct WindowHost : PluginHost {
    void SetUp() override {
        if (!fphost_test::haveDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        startHost(true);
        ASSERT_TRUE(Views::instance().hasUI());
    }
    AVDoc openPdf(const char* name, int pages) {
        std::string path = (dir_ / name).string();
        fphost_test::writeTestPdf(path, pages);
        AVDoc d = openDocumentThroughTable(path);
        // Wait for the window to be mapped and drawn.
        iterateUntil([&] {
            GtkWidget* a = d->view->area();
            return gtk_widget_get_mapped(a) && !g_main_context_pending(nullptr);
        });
        return d;
    }
};

TEST_F(WindowHost, TheMainWindowIsHandedToThePlugIn) {
    GtkWidget* main = Views::instance().mainWindow;
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WinAppGetMainWindow(), main);
    EXPECT_EQ(AVWindowGetPlatformThing(AVAppGetMainWindow()), main);
    EXPECT_TRUE(GTK_IS_WINDOW(main));
}

TEST_F(WindowHost, ClickingThePlugInsMenuItemAndButtonRunsTheirProcedures) {
    AVMenuItem item = AVMenubarAcquireMenuItemByName(AVAppGetMenubar(), "FPTest:Item");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->widget, nullptr);
    // The host asks the marked procedure when the menu shows.
    AVMenu ext = AVMenuItemGetParentMenu(item);
    gtk_widget_show(ext->widget);
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item->widget)));
    gtk_widget_hide(ext->widget);
    test_.clearLog();
    gtk_menu_item_activate(GTK_MENU_ITEM(item->widget));
    AVToolButton b = AVToolBarGetButtonByName(AVAppGetToolBarByName("FPTest:Bar"),
                                              ASAtomFromString("FPTest:Button"));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->widget, nullptr);
    // A click on the button itself, as the toolkit delivers it.
    gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(b->widget))));
    iterateUntil([] { return !g_main_context_pending(nullptr); });
    EXPECT_EQ(test_.lines(), (std::vector<std::string>{"menu-exec item", "button-exec"}));
}

TEST_F(WindowHost, ADocumentWindowOpensActivatesAndClosesInTheHostsOrder) {
    test_.clearLog();
    AVDoc d = openPdf("w.pdf", 2);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(AVDocIsExternal(d));
    AVPageView pv = AVDocGetPageView(d);
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(AVPageViewGetAVDoc(pv), d);
    EXPECT_EQ(AVAppGetActiveDoc(), d);
    AVPageViewGoTo(pv, 1);
    EXPECT_EQ(AVPageViewGetPageNum(pv), 1);
    AVPageViewGoTo(pv, 1); // no change, no notification
    AVDocClose(d, true);
    EXPECT_EQ(test_.lines(), (std::vector<std::string>{
                                 "open w.pdf",
                                 "n4 doc-opened 0",
                                 "n2 doc-activated",
                                 "n14 view-changed 2",
                                 "n7 doc-will-close",
                                 "n6 doc-closing",
                                 "n59 pd-will-close",
                                 "n77 pd-did-close",
                                 "n8 doc-released",
                             }));
    EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
}

TEST_F(WindowHost, PagePointsAndDevicePointsMapBothWays) {
    AVDoc d = openPdf("map.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    AVPageViewZoomTo(pv, AVZoomNoVary, 2 * fixedOne);
    EXPECT_EQ(AVPageViewGetZoom(pv), 2 * fixedOne);
    struct Case {
        double x, y;
    } cases[] = {{0, 0}, {200, 100}, {10.5, 20.25}, {150, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ASFixedPoint p{ASFloatToFixed(c.x), ASFloatToFixed(c.y)};
        AVDevCoord dx, dy;
        AVPageViewPointToDevice(pv, &p, &dx, &dy);
        ASFixedPoint back;
        AVPageViewDevicePointToPage(pv, dx, dy, &back);
        EXPECT_NEAR(ASFixedToFloat(back.h), c.x, 0.5);
        EXPECT_NEAR(ASFixedToFloat(back.v), c.y, 0.5);
    }
    // The page's top left corner is above its bottom left one on the screen.
    ASFixedRect r{0, 100 * fixedOne, 200 * fixedOne, 0};
    AVDevRect dr;
    AVPageViewRectToDevice(pv, &r, &dr);
    EXPECT_EQ(dr.right - dr.left, 400);
    EXPECT_EQ(dr.bottom - dr.top, 200);
    EXPECT_THROW(AVPageViewZoomTo(pv, AVZoomNoVary, 0), ASHostError);
}

// The view shows what the PDF layer renders: the window's pixels against the drawing entry's.
TEST_F(WindowHost, TheViewShowsThePDFLayersRendering) {
    AVDoc d = openPdf("shot.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    PageView& view = PageView::from(pv);
    GtkWidget* area = view.area();
    gtk_window_resize(GTK_WINDOW(d->window), 500, 400);
    AVPageViewDrawNow(pv);
    iterateUntil([] { return !g_main_context_pending(nullptr); });
    // The view's own drawing into an image, not the screen: under a shared X server another
    // test's window may lie over this one, and a screen grab would read that window.
    ASFixedRect box{0, 100 * fixedOne, 200 * fixedOne, 0};
    AVDevRect dr;
    AVPageViewRectToDevice(pv, &box, &dr);
    int w = dr.right - dr.left, h = dr.bottom - dr.top;
    int aw = gtk_widget_get_allocated_width(area), ah = gtk_widget_get_allocated_height(area);
    ASSERT_GE(aw, dr.right);
    ASSERT_GE(ah, dr.bottom);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, aw, ah);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(area, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    GdkPixbuf* shot = gdk_pixbuf_get_from_surface(surface, dr.left, dr.top, w, h);
    cairo_surface_destroy(surface);
    ASSERT_NE(shot, nullptr);

    std::vector<unsigned char> ref(static_cast<size_t>((w * 3 + 3) & ~3) * h, 0xFF);
    ASRealMatrix m{1, 0, 0, 1, 0, 0};
    ASRealRect dest{0, static_cast<float>(h), static_cast<float>(w), 0};
    ASSERT_GT(PDPageDrawContentsToMemory(
                  AVPageViewGetPage(pv), CosNewNull(), ASAtomFromString("DeviceRGB"), 0, 0, 8,
                  nullptr, 4, nullptr, &m, &dest, &dest, reinterpret_cast<char*>(ref.data()),
                  static_cast<ASInt32>(ref.size()), nullptr),
              0);
    int stride = (w * 3 + 3) & ~3;
    int ps = gdk_pixbuf_get_rowstride(shot), nc = gdk_pixbuf_get_n_channels(shot);
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    int differing = 0, blue = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int a = px[y * ps + x * nc + c],
                    b = ref[static_cast<size_t>(y * stride + x * 3 + c)];
                differing += std::abs(a - b) > 2;
                blue += c == 2 && a > 200 && px[y * ps + x * nc] < 50;
            }
    g_object_unref(shot);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(blue, 1000); // the page's blue rectangles are there, not a blank view
}

TEST_F(WindowHost, ScriptedClicksDragsAndKeysReachTheActiveTool) {
    AVDoc d = openPdf("tool.pdf", 3);
    test_.activateTool();
    test_.clearLog();
    std::string error;
    ASSERT_TRUE(playScript("drag 50 40 150 90 5\n"
                           "click 20 30 shift\n"
                           "key left\n"
                           "key delete ctrl\n"
                           "key x\n",
                           error))
        << error;
    EXPECT_EQ(test_.lines(), (std::vector<std::string>{
                                 "click 50 40 flags 0 held 0 n 1 moves 5 up 150 90",
                                 "click 20 30 flags 1 held 1 n 1 moves 0 up 20 30",
                                 "key 28 flags 0",
                                 "key 127 flags 4",
                                 "key 120 flags 0",
                             }));
    std::vector<std::pair<std::string, ScriptEvent>> steps;
    EXPECT_FALSE(parseScript("drag 1 2 3\n", steps, error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    (void)d;
}

TEST_F(WindowHost, TheHandToolsKeysPageThroughTheDocument) {
    AVDoc d = openPdf("keys.pdf", 3);
    AVAppSetActiveTool(AVAppGetToolByName(ASAtomFromString("Hand")), true);
    std::string error;
    ASSERT_TRUE(playScript("key right\nkey right\nkey right\nkey left\n", error)) << error;
    EXPECT_EQ(AVPageViewGetPageNum(AVDocGetPageView(d)), 1);
}

TEST_F(WindowHost, InvertingTwiceRestoresThePixelsAndInvalidateRestoresThePage) {
    AVDoc d = openPdf("inv.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    PageView& view = PageView::from(pv);
    cairo_surface_t* shown = view.shownImage();
    auto snapshot = [&] {
        cairo_surface_flush(shown);
        const unsigned char* p = cairo_image_surface_get_data(shown);
        return std::vector<unsigned char>(p, p + cairo_image_surface_get_stride(shown) *
                                                     cairo_image_surface_get_height(shown));
    };
    auto before = snapshot();
    AVDevRect r{30, 20, 130, 70};
    AVPageViewInvertRect(pv, &r, false);
    EXPECT_NE(snapshot(), before);
    AVPageViewInvertRect(pv, &r, false);
    EXPECT_EQ(snapshot(), before);
    PDColorValueRec green{PDDeviceRGB, {0, fixedOne, 0, 0}};
    AVPageViewSetColor(pv, &green);
    AVPageViewDrawRect(pv, &r);
    ASFixed dash[] = {3 * fixedOne, 2 * fixedOne};
    AVPageViewDrawRectOutline(pv, &r, 2, dash, 2);
    AVDevPoint line[] = {{10, 10}, {100, 80}, {150, 20}};
    AVPageViewDrawPolyline(pv, line, 3, true);
    EXPECT_NE(snapshot(), before);
    AVPageViewInvalidateRect(pv, nullptr);
    EXPECT_EQ(snapshot(), before);
    EXPECT_THROW(AVPageViewDrawPolyline(pv, line, 1, false), ASHostError);
}

int gDrawCalls = 0;
void drawProc(AVPageView pv, AVDevRect* update, void*) {
    ++gDrawCalls;
    PDColorValueRec black{PDDeviceGray, {0, 0, 0, 0}};
    AVPageViewSetColor(pv, &black);
    AVPageViewDrawRect(pv, update);
}

TEST_F(WindowHost, DrawingProceduresRunWhenTheViewIsInvalidated) {
    AVDoc d = openPdf("draw.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    ASCallback cb = Host::instance().createCallback(nullptr, reinterpret_cast<HFTEntry>(&drawProc));
    gDrawCalls = 0;
    AVAppRegisterForPageViewDrawing(cb, nullptr);
    AVDevRect r{40, 40, 60, 60};
    AVPageViewInvalidateRect(pv, &r);
    EXPECT_EQ(gDrawCalls, 1);
    AVAppUnregisterForPageViewDrawing(cb);
    AVPageViewInvalidateRect(pv, &r);
    EXPECT_EQ(gDrawCalls, 1);
}

TEST_F(WindowHost, ModalAndModelessWindowsFromNativeHandles) {
    GtkWidget* dlg = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    AVWindow w = AVWindowNewFromPlatformThing(0, 0, nullptr, dlg);
    EXPECT_EQ(AVWindowGetPlatformThing(w), dlg);
    EXPECT_TRUE(AVAppBeginModal(w));
    EXPECT_TRUE(AVAppIsModal());
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dlg)));
    EXPECT_FALSE(gtk_widget_get_sensitive(Views::instance().menubar.widget));
    AVAppEndModal();
    EXPECT_FALSE(AVAppIsModal());
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(dlg)));
    EXPECT_TRUE(gtk_widget_get_sensitive(Views::instance().menubar.widget));
    AVWindowDestroy(w);

    WinAppRegisterModelessDialog(dlg);
    EXPECT_TRUE(WinAppIsModelessDialog(dlg));
    WinAppUnRegisterModelessDialog(dlg);
    EXPECT_FALSE(WinAppIsModelessDialog(dlg));
    WinAppRegisterModelessDialog(dlg);
    gtk_widget_destroy(dlg); // a destroyed dialog is forgotten
    EXPECT_FALSE(WinAppIsModelessDialog(dlg));
    EXPECT_THROW(WinAppRegisterModelessDialog(nullptr), ASHostError);
}

// Chooses an item of the host's popup menu once the menu is mapped: an emission hook on "map"
// sees the menu however long it takes to come up, and the choice is made from the main loop.
class PopupChooser {
public:
    // The item at `item` of the menu, or with `subItem` the item of that item's submenu.
    explicit PopupChooser(int item, int subItem = -1) : item_(item), subItem_(subItem) {
        signal_ = g_signal_lookup("map", GTK_TYPE_WIDGET);
        hook_ = g_signal_add_emission_hook(signal_, 0, &PopupChooser::mapped, this, nullptr);
    }
    ~PopupChooser() { g_signal_remove_emission_hook(signal_, hook_); }
    PopupChooser(const PopupChooser&) = delete;
    PopupChooser& operator=(const PopupChooser&) = delete;
    bool shown() const { return shown_; }

private:
    static gboolean mapped(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
        auto* self = static_cast<PopupChooser*>(data);
        GtkWidget* w = GTK_WIDGET(g_value_get_object(&params[0]));
        if (w == Views::instance().activePopup && !self->shown_) {
            self->shown_ = true;
            g_idle_add(&PopupChooser::choose, self);
        }
        return TRUE;
    }
    static gboolean choose(gpointer data) {
        auto* self = static_cast<PopupChooser*>(data);
        GtkWidget* shell = Views::instance().activePopup;
        GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
        GtkWidget* item = GTK_WIDGET(g_list_nth_data(items, self->item_));
        g_list_free(items);
        if (self->subItem_ >= 0) {
            shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
            items = shell ? gtk_container_get_children(GTK_CONTAINER(shell)) : nullptr;
            item = items ? GTK_WIDGET(g_list_nth_data(items, self->subItem_)) : nullptr;
            g_list_free(items);
            if (!item) { // no such submenu: dismiss, so the test ends with no choice
                gtk_menu_shell_deactivate(GTK_MENU_SHELL(Views::instance().activePopup));
                return G_SOURCE_REMOVE;
            }
        }
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(shell), item, TRUE);
        return G_SOURCE_REMOVE;
    }
    int item_;
    int subItem_;
    guint signal_ = 0;
    gulong hook_ = 0;
    bool shown_ = false;
};

// Another client of the X server holding the pointer and keyboard, as another program's menu
// does: a second connection of its own.
class ForeignGrab {
public:
    ForeignGrab() : display_(gdk_display_open(gdk_display_get_name(gdk_display_get_default()))) {
        if (!display_)
            return;
        // The grab goes on a window of that connection, off the screen, as the toolkit's own.
        GdkWindowAttr attrs{};
        attrs.x = -100;
        attrs.y = -100;
        attrs.width = attrs.height = 10;
        attrs.wclass = GDK_INPUT_ONLY;
        attrs.window_type = GDK_WINDOW_TEMP;
        attrs.override_redirect = TRUE;
        window_ =
            gdk_window_new(gdk_screen_get_root_window(gdk_display_get_default_screen(display_)),
                           &attrs, GDK_WA_X | GDK_WA_Y | GDK_WA_NOREDIR);
        gdk_window_show(window_);
    }
    // The connection stays open until the process ends: the toolkit may still dispatch events
    // of a display it has closed.
    ~ForeignGrab() {
        release();
        if (window_)
            gdk_window_destroy(window_);
    }
    ForeignGrab(const ForeignGrab&) = delete;
    ForeignGrab& operator=(const ForeignGrab&) = delete;
    // Takes the grab; another test's menu on the same server may hold it for a moment, so a
    // refusal is tried again, serving the main loop between tries, for a few seconds at most.
    bool take() {
        if (!display_)
            return false;
        GdkSeat* seat = gdk_display_get_default_seat(display_);
        const gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        for (;;) {
            GdkGrabStatus st = gdk_seat_grab(seat, window_, GDK_SEAT_CAPABILITY_ALL, FALSE, nullptr,
                                             nullptr, nullptr, nullptr);
            if (st == GDK_GRAB_SUCCESS) {
                gdk_display_sync(display_);
                held_ = true;
                return true;
            }
            if (st != GDK_GRAB_ALREADY_GRABBED || g_get_monotonic_time() >= until)
                return false;
            bool due = false;
            g_timeout_add(
                10,
                +[](gpointer d) -> gboolean {
                    *static_cast<bool*>(d) = true;
                    return G_SOURCE_REMOVE;
                },
                &due);
            while (!due)
                g_main_context_iteration(nullptr, TRUE);
        }
    }
    // Lets go; the server has seen it when this returns.
    void release() {
        if (!held_)
            return;
        gdk_seat_ungrab(gdk_display_get_default_seat(display_));
        gdk_display_sync(display_);
        held_ = false;
    }

private:
    GdkDisplay* display_;
    GdkWindow* window_ = nullptr;
    bool held_ = false;
};

AVMenu twoItemMenu() {
    AVMenu menu = AVMenuNew("Popup", "T:Popup", nullptr);
    for (const char* n : {"T:One", "T:Two"})
        AVMenuAddMenuItem(menu, AVMenuItemNew(n, n, nullptr, false, 0, 0, nullptr, nullptr),
                          APPEND_MENUITEM);
    return menu;
}

// Window tests running side by side on one X server hold the grab in turn, each for as long as
// its menu is up: a loaded machine can keep a menu waiting longer than a user would.
constexpr unsigned kSharedServerGrabWaitMs = 60000;

TEST_F(WindowHost, APopupMenuRunsTheChosenItem) {
    AVDoc d = openPdf("popup.pdf", 1);
    AVMenu menu = twoItemMenu();
    Views::instance().popupGrabWaitMs = kSharedServerGrabWaitMs;
    PopupChooser chooser(1);
    AVMenuItem chosen = AVPageViewDoPopupMenu(AVDocGetPageView(d), menu, 40, 40, true, 0);
    EXPECT_TRUE(chooser.shown());
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(ASAtomGetString(AVMenuItemGetName(chosen)), "T:Two");
    EXPECT_EQ(Views::instance().activePopup, nullptr);
}

// Tools hang their align and selection commands in submenus of the page view's menu: a choice
// inside one runs and ends the whole menu; separators stand between the items.
TEST_F(WindowHost, APopupMenuRunsAnItemOfItsSubmenu) {
    AVDoc d = openPdf("popup_sub.pdf", 1);
    AVMenu menu = twoItemMenu();
    AVMenuAddMenuItem(menu, AVMenuItemNew("-", "T:Sep", nullptr, false, 0, 0, nullptr, nullptr),
                      APPEND_MENUITEM);
    AVMenu sub = AVMenuNew("Align", "T:Align", nullptr);
    for (const char* n : {"T:Left", "T:Right"})
        AVMenuAddMenuItem(sub, AVMenuItemNew(n, n, nullptr, false, 0, 0, nullptr, nullptr),
                          APPEND_MENUITEM);
    AVMenuAddMenuItem(menu,
                      AVMenuItemNew("Align", "T:AlignItem", sub, false, 0, 0, nullptr, nullptr),
                      APPEND_MENUITEM);
    Views::instance().popupGrabWaitMs = kSharedServerGrabWaitMs;
    PopupChooser chooser(3, 1);
    AVMenuItem chosen = AVPageViewDoPopupMenu(AVDocGetPageView(d), menu, 40, 40, true, 0);
    EXPECT_TRUE(chooser.shown());
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(ASAtomGetString(AVMenuItemGetName(chosen)), "T:Right");
    EXPECT_EQ(Views::instance().activePopup, nullptr);
}

// The toolkit drops a popup whose grab is refused without a word; the host must not wait for
// an answer that cannot come.
TEST_F(WindowHost, APopupMenuThatCannotGrabThePointerEndsWithNoChoice) {
    AVDoc d = openPdf("refused.pdf", 1);
    AVMenu menu = twoItemMenu();
    ForeignGrab other;
    ASSERT_TRUE(other.take());
    Views::instance().popupGrabWaitMs = 0;
    PopupChooser chooser(0);
    EXPECT_EQ(AVPageViewDoPopupMenu(AVDocGetPageView(d), menu, 40, 40, true, 0), nullptr);
    EXPECT_FALSE(chooser.shown());
    EXPECT_EQ(Views::instance().activePopup, nullptr);
}

// A grab held elsewhere for a moment only delays the menu.
TEST_F(WindowHost, APopupMenuComesUpOnceAGrabHeldElsewhereEnds) {
    AVDoc d = openPdf("delayed.pdf", 1);
    AVMenu menu = twoItemMenu();
    Views::instance().popupGrabWaitMs = kSharedServerGrabWaitMs;
    ForeignGrab other;
    ASSERT_TRUE(other.take());
    // The host serves the main loop only while it waits to try again: let go then.
    struct Release {
        ForeignGrab* grab;
        bool done = false;
    } release{&other};
    g_idle_add(
        +[](gpointer d) -> gboolean {
            auto* r = static_cast<Release*>(d);
            r->grab->release();
            r->done = true;
            return G_SOURCE_REMOVE;
        },
        &release);
    PopupChooser chooser(0);
    AVMenuItem chosen = AVPageViewDoPopupMenu(AVDocGetPageView(d), menu, 40, 40, true, 0);
    EXPECT_TRUE(release.done);
    EXPECT_TRUE(chooser.shown());
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(ASAtomGetString(AVMenuItemGetName(chosen)), "T:One");
}

} // namespace

namespace {

TEST_F(WindowHost, AFormXObjectIsDrawnIntoADeviceRectangle) {
    AVDoc d = openPdf("form.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    CosDoc cd = PDDocGetCosDoc(AVDocGetPDDoc(d));
    CosObj attrs = CosNewDict(cd, false, 4);
    CosDictPut(attrs, ASAtomFromString("Type"), CosNewName(cd, false, ASAtomFromString("XObject")));
    CosDictPut(attrs, ASAtomFromString("Subtype"), CosNewName(cd, false, ASAtomFromString("Form")));
    CosObj bbox = CosNewArray(cd, false, 4);
    for (int i = 0; i < 4; ++i)
        CosArrayPut(bbox, i, CosNewInteger(cd, false, i < 2 ? 0 : 10));
    CosDictPut(attrs, ASAtomFromString("BBox"), bbox);
    std::string data = "0 1 0 rg 0 0 10 10 re f";
    ASStm s = ASMemStmRdOpen(data.data(), data.size());
    CosObj form = CosNewStream(cd, true, s, 0, false, attrs, CosNewNull(), -1);
    ASStmClose(s);
    AVDevRect r{20, 20, 60, 60};
    AVPageViewDrawCosObj(pv, form, &r);
    cairo_surface_t* shown = PageView::from(pv).shownImage();
    cairo_surface_flush(shown);
    auto pixel = [&](int x, int y) {
        const unsigned char* p = cairo_image_surface_get_data(shown);
        return *reinterpret_cast<const uint32_t*>(p + y * cairo_image_surface_get_stride(shown) +
                                                  4 * x) &
               0xFFFFFF;
    };
    EXPECT_EQ(pixel(40, 40), 0x00FF00u);                            // green inside
    EXPECT_NE(pixel(70, 40), 0x00FF00u);                            // untouched outside
    EXPECT_THROW(AVPageViewDrawCosObj(pv, attrs, &r), ASHostError); // not a form
    // A form without an area, or a rectangle without one, is refused without drawing.
    CosObj empty = CosNewDict(cd, false, 2);
    CosDictPut(empty, ASAtomFromString("Subtype"), CosNewName(cd, false, ASAtomFromString("Form")));
    s = ASMemStmRdOpen(data.data(), data.size());
    CosObj noBox = CosNewStream(cd, true, s, 0, false, empty, CosNewNull(), -1);
    ASStmClose(s);
    EXPECT_THROW(AVPageViewDrawCosObj(pv, noBox, &r), ASHostError);
    AVDevRect flat{20, 20, 60, 20};
    EXPECT_THROW(AVPageViewDrawCosObj(pv, form, &flat), ASHostError);
    // A rectangle reaching past the canvas draws its part on it; a huge one costs no more.
    AVDevRect half{-40, 70, 40, 110};
    AVPageViewDrawCosObj(pv, form, &half);
    EXPECT_EQ(pixel(10, 90), 0x00FF00u);
    AVDevRect huge{-400000, -400000, 400000, 400000};
    PageView::from(pv).invalidate(nullptr);
    AVPageViewDrawCosObj(pv, form, &huge);
    EXPECT_EQ(pixel(100, 50), 0x00FF00u);
}

} // namespace

namespace {

// Document windows open below the main window, a step apart, so none hides the menus.
TEST_F(WindowHost, DocumentWindowsOpenBelowTheMainWindowAndApart) {
    AVDoc a = openPdf("a.pdf", 1);
    AVDoc b = openPdf("b.pdf", 1);
    GdkWindow* main = gtk_widget_get_window(Views::instance().mainWindow);
    GdkRectangle mainFrame, frameA, frameB;
    gdk_window_get_frame_extents(main, &mainFrame);
    gdk_window_get_frame_extents(gtk_widget_get_window(a->window), &frameA);
    gdk_window_get_frame_extents(gtk_widget_get_window(b->window), &frameB);
    EXPECT_GE(frameA.y, mainFrame.y + mainFrame.height);
    EXPECT_GT(frameB.x, frameA.x);
    EXPECT_GT(frameB.y, frameA.y);
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_display_get_default(), main),
                             &area);
    EXPECT_LE(frameB.y + frameB.height, area.y + area.height);
}

} // namespace

namespace {

// The colour of the rendered page (without plug-in drawing) at a page point, as 0xRRGGBB.
uint32_t pagePixel(AVPageView pv, double x, double y) {
    cairo_surface_t* img = PageView::from(pv).pageImage();
    cairo_surface_flush(img);
    ASFixedPoint p{ASFloatToFixed(x), ASFloatToFixed(y)};
    AVDevCoord dx, dy;
    AVPageViewPointToDevice(pv, &p, &dx, &dy);
    const unsigned char* data = cairo_image_surface_get_data(img);
    return *reinterpret_cast<const uint32_t*>(data + dy * cairo_image_surface_get_stride(img) +
                                              4 * dx) &
           0xFFFFFF;
}

// The view renders the page again when its contents change, and when pages are deleted.
TEST_F(WindowHost, TheViewRendersAgainWhenThePagesContentsChange) {
    AVDoc d = openPdf("change.pdf", 2);
    AVPageView pv = AVDocGetPageView(d);
    EXPECT_EQ(pagePixel(pv, 100, 5), 0xFFFFFFu); // blank strip along the bottom
    EXPECT_EQ(pagePixel(pv, 40, 40), 0x0000FFu); // page 1's blue rectangle
    PDDoc pd = AVDocGetPDDoc(d);
    CosDoc cd = PDDocGetCosDoc(pd);
    PDPage page = PDDocAcquirePage(pd, 0);
    std::string data = "1 0 0 rg 0 0 200 10 re f";
    ASStm s = ASMemStmRdOpen(data.data(), data.size());
    CosObj contents = CosNewStream(cd, true, s, 0, false, CosNewNull(), CosNewNull(), -1);
    ASStmClose(s);
    CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"), contents);
    PDPageNotifyContentsDidChange(page);
    PDPageRelease(page);
    EXPECT_EQ(pagePixel(pv, 100, 5), 0xFF0000u);
    EXPECT_EQ(pagePixel(pv, 40, 40), 0xFFFFFFu); // the old rectangle is gone
    // Page 2 (a red rectangle over x 20..100, y 20..70) takes the first place when page 1 goes.
    PDDocDeletePages(pd, 0, 0);
    EXPECT_EQ(AVPageViewGetPageNum(pv), 0);
    EXPECT_EQ(pagePixel(pv, 40, 40), 0xFF0000u);
}

} // namespace

namespace {

// The Window menu lists the document windows; choosing one activates it. The menu's items as
// the table sees them stay untouched.
TEST_F(WindowHost, TheWindowMenuListsTheDocumentsAndBringsOneToTheFront) {
    AVDoc a = openPdf("first.pdf", 1);
    AVDoc b = openPdf("second.pdf", 1);
    AVMenu window = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Window");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->widget, nullptr);
    gtk_widget_show(window->widget);
    std::vector<std::string> titles;
    GtkWidget* firstEntry = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(window->widget));
    for (GList* c = children; c; c = c->next) {
        auto* w = GTK_WIDGET(c->data);
        if (!GTK_IS_CHECK_MENU_ITEM(w))
            continue;
        std::string title = gtk_menu_item_get_label(GTK_MENU_ITEM(w));
        titles.push_back(title +
                         (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)) ? "*" : ""));
        if (title == "first.pdf")
            firstEntry = w;
    }
    g_list_free(children);
    gtk_widget_hide(window->widget);
    EXPECT_EQ(titles, (std::vector<std::string>{"first.pdf", "second.pdf*"}));
    EXPECT_EQ(AVMenuGetNumMenuItems(window), 0);
    ASSERT_NE(firstEntry, nullptr);
    EXPECT_EQ(AVAppGetActiveDoc(), b);
    gtk_menu_item_activate(GTK_MENU_ITEM(firstEntry));
    EXPECT_EQ(AVAppGetActiveDoc(), a);
    // Shown again, the list follows the documents.
    AVDocClose(b, true);
    gtk_widget_show(window->widget);
    int entries = 0;
    children = gtk_container_get_children(GTK_CONTAINER(window->widget));
    for (GList* c = children; c; c = c->next)
        entries += GTK_IS_CHECK_MENU_ITEM(c->data) ? 1 : 0;
    g_list_free(children);
    gtk_widget_hide(window->widget);
    EXPECT_EQ(entries, 1);
    AVMenuRelease(window);
}

} // namespace

namespace {

// The view's canvas is an image of the whole page: a zoom that would make it larger than the
// host can hold is reduced, and the view still shows the page.
TEST_F(WindowHost, ZoomStopsWhereTheCanvasWouldGrowTooLarge) {
    AVDoc d = openPdf("deep.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    AVPageViewZoomTo(pv, AVZoomNoVary, 64 * fixedOne);
    double zoom = ASFixedToFloat(AVPageViewGetZoom(pv));
    EXPECT_GT(zoom, 4.0);
    EXPECT_LT(zoom, 64.0);
    cairo_surface_t* img = PageView::from(pv).pageImage();
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    EXPECT_LE(static_cast<double>(cairo_image_surface_get_width(img)) *
                  cairo_image_surface_get_height(img),
              40e6);
    EXPECT_EQ(pagePixel(pv, 40, 40), 0x0000FFu); // page 1's blue rectangle, rendered
    AVDevRect r{10, 10, 200, 200};
    AVPageViewInvertRect(pv, &r, false); // drawing still works on the large canvas
}

} // namespace

namespace {

// With windows, the toolkit takes the user's locale for its texts, but numbers keep the C
// locale's decimal point (run with LC_ALL set to a locale writing "1,5" to see the difference).
TEST_F(WindowHost, NumbersKeepTheCLocaleWhenTheToolkitRuns) {
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
}

} // namespace

namespace {

// What the view shows at a page point: its own drawing, plug-in drawing included.
uint32_t shownPixel(AVPageView pv, double x, double y) {
    cairo_surface_t* img = PageView::from(pv).shownImage();
    cairo_surface_flush(img);
    ASFixedPoint p{ASFloatToFixed(x), ASFloatToFixed(y)};
    AVDevCoord dx, dy;
    AVPageViewPointToDevice(pv, &p, &dx, &dy);
    const unsigned char* data = cairo_image_surface_get_data(img);
    return *reinterpret_cast<const uint32_t*>(data + dy * cairo_image_surface_get_stride(img) +
                                              4 * dx) &
           0xFFFFFF;
}

// Replaces page 0's contents with a red strip along the bottom, without telling anyone.
void paintRedStrip(PDDoc pd) {
    PDPage page = PDDocAcquirePage(pd, 0);
    std::string data = "1 0 0 rg 0 0 200 10 re f";
    ASStm s = ASMemStmRdOpen(data.data(), data.size());
    CosObj contents =
        CosNewStream(PDDocGetCosDoc(pd), true, s, 0, false, CosNewNull(), CosNewNull(), -1);
    ASStmClose(s);
    CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"), contents);
    PDPageRelease(page);
}

std::vector<std::string> gHeard;
void heardPlain(PDPage, void*) {
    gHeard.push_back("34");
}
void heardEx(PDPage, ASBool invalidate, void*) {
    gHeard.push_back("35 " + std::to_string(invalidate));
}
void heardWillChange(PDDoc, PDOperation op, ASInt32 from, ASInt32 to, void*) {
    gHeard.push_back("23 " + std::to_string(op) + " " + std::to_string(from) + " " +
                     std::to_string(to));
}
void heardDidChange(PDDoc, PDOperation op, ASInt32 from, ASInt32 to, ASInt32 err, void*) {
    gHeard.push_back("24 " + std::to_string(op) + " " + std::to_string(from) + " " +
                     std::to_string(to) + " " + std::to_string(err));
}
void heardKind(PDDoc, ASInt32 first, ASInt32 last, PDOperation kind, void*) {
    gHeard.push_back("20 " + std::to_string(first) + " " + std::to_string(last) + " " +
                     std::to_string(kind));
}

void listen() {
    gHeard.clear();
    Notifications& n = Notifications::instance();
    n.add(PDPageContentsDidChangeNSEL, nullptr, reinterpret_cast<HFTEntry>(&heardPlain), nullptr);
    n.add(PDPageContentsDidChangeExNSEL, nullptr, reinterpret_cast<HFTEntry>(&heardEx), nullptr);
    n.add(PDDocWillChangePagesNSEL, nullptr, reinterpret_cast<HFTEntry>(&heardWillChange), nullptr);
    n.add(PDDocDidChangePagesNSEL, nullptr, reinterpret_cast<HFTEntry>(&heardDidChange), nullptr);
    n.add(PDDocPagesDidChangeNSEL, nullptr, reinterpret_cast<HFTEntry>(&heardKind), nullptr);
}

// Both contents selectors are raised; the views draw again at once when asked, else at the next
// invalidation.
TEST_F(WindowHost, ContentsChangedExReachesPlainListenersAndRedrawsWhenAsked) {
    AVDoc d = openPdf("ex.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    PDDoc pd = AVDocGetPDDoc(d);
    listen();
    paintRedStrip(pd);
    PDPage page = PDDocAcquirePage(pd, 0);
    PDPageNotifyContentsDidChangeEx(page, false);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"34", "35 0"}));
    EXPECT_EQ(shownPixel(pv, 100, 5), 0xFFFFFFu); // not drawn again yet
    AVDevRect small{0, 0, 4, 4};
    AVPageViewInvalidateRect(pv, &small);
    EXPECT_EQ(shownPixel(pv, 100, 5), 0xFF0000u);
    EXPECT_EQ(shownPixel(pv, 40, 40), 0xFFFFFFu);

    gHeard.clear();
    std::string blue = "0 0 1 rg 0 0 200 10 re f";
    ASStm s = ASMemStmRdOpen(blue.data(), blue.size());
    CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"),
               CosNewStream(PDDocGetCosDoc(pd), true, s, 0, false, CosNewNull(), CosNewNull(), -1));
    ASStmClose(s);
    PDPageNotifyContentsDidChangeEx(page, true);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"34", "35 1"}));
    EXPECT_EQ(shownPixel(pv, 100, 5), 0x0000FFu);
    PDPageRelease(page);
}

// Turning or cropping a page raises the page-change notifications with their operations, and
// the view shows the page turned or cropped.
TEST_F(WindowHost, RotateAndCropRaisePagesChangedAndTheViewFollows) {
    AVDoc d = openPdf("turn.pdf", 2);
    AVPageView pv = AVDocGetPageView(d);
    PDDoc pd = AVDocGetPDDoc(d);
    listen();
    PageView& view = PageView::from(pv);
    int w0 = cairo_image_surface_get_width(view.shownImage());
    int h0 = cairo_image_surface_get_height(view.shownImage());
    PDPage page = PDDocAcquirePage(pd, 0);
    PDPageSetRotate(page, 90);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"23 4 0 0", "24 4 0 0 0", "20 0 0 4"}));
    // The 200 x 100 page now stands upright: the canvas turned.
    EXPECT_EQ(cairo_image_surface_get_width(view.shownImage()), h0);
    EXPECT_EQ(cairo_image_surface_get_height(view.shownImage()), w0);
    // Page 1's blue rectangle (x 10..90, y 20..70) is still under its page points, and the
    // page's top left corner is now shown at the top right.
    EXPECT_EQ(shownPixel(pv, 40, 40), 0x0000FFu);
    ASFixedPoint topLeft{ASFloatToFixed(1), ASFloatToFixed(99)};
    AVDevCoord x, y;
    AVPageViewPointToDevice(pv, &topLeft, &x, &y);
    EXPECT_GT(x, cairo_image_surface_get_width(view.shownImage()) / 2);
    EXPECT_LT(y, cairo_image_surface_get_height(view.shownImage()) / 2);
    ASFixedPoint back;
    AVPageViewDevicePointToPage(pv, x, y, &back);
    EXPECT_NEAR(ASFixedToFloat(back.h), 1, 1);
    EXPECT_NEAR(ASFixedToFloat(back.v), 99, 1);

    gHeard.clear();
    PDPageSetRotate(page, 0);
    ASFixedRect crop{0, 100 * fixedOne, 100 * fixedOne, 0};
    gHeard.clear();
    PDPageSetCropBox(page, crop);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"23 5 0 0", "24 5 0 0 0", "20 0 0 5"}));
    // Half the width now; the margins stay.
    EXPECT_NEAR(cairo_image_surface_get_width(view.shownImage()), (w0 - 24) / 2 + 24, 1);
    EXPECT_EQ(cairo_image_surface_get_height(view.shownImage()), h0);
    PDPageRelease(page);
}

} // namespace

namespace {

// A document the plug-in closes while a window shows it stays alive for the window; closing
// the window then ends it, and the closed view document is never left active.
TEST_F(WindowHost, ADocumentClosedUnderItsWindowLivesUntilTheWindowCloses) {
    std::string path = (dir_ / "life.pdf").string();
    fphost_test::writeTestPdf(path, 2);
    AVDoc other = openPdf("other.pdf", 1);
    PDDoc pd = PDDocOpen(newPathName(path), nullptr, nullptr, true);
    AVDoc d = AVDocOpenFromPDDoc(pd, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(AVDocFromPDDoc(pd), d);
    EXPECT_EQ(AVAppGetActiveDoc(), d);
    EXPECT_EQ(PDDocGetRefCount(pd), 3); // the caller, the view document and its page view
    AVPageViewGoTo(AVDocGetPageView(d), 1);
    test_.clearLog();
    PDDocClose(pd); // the caller's reference only
    EXPECT_EQ(PDDocGetRefCount(pd), 2);
    EXPECT_EQ(PDDocGetNumPages(pd), 2);
    AVPageViewInvalidateRect(AVDocGetPageView(d), nullptr);
    EXPECT_FALSE(AVDocIsDead(d));
    ASSERT_NE(AVDocGetAVWindow(d), nullptr);
    EXPECT_EQ(AVWindowGetPlatformThing(AVDocGetAVWindow(d)), d->window);
    AVDocClose(d, true);
    EXPECT_TRUE(AVDocIsDead(d));
    EXPECT_EQ(AVDocFromPDDoc(pd), nullptr);
    EXPECT_EQ(AVAppGetActiveDoc(), other);
    auto lines = test_.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "n59 pd-will-close"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "n77 pd-did-close"), 1);
    EXPECT_THROW(PDDocGetNumPages(pd), ASHostError); // gone now
    AVDocClose(other, true);
    EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
}

} // namespace

namespace {

// A document handed to a window without a title shows its file: the file it was read from, or
// the one it was saved to (an assembled document); only one with no file yet is "Untitled",
// marked as unsaved when it has pages nobody saved. A title given wins.
TEST_F(WindowHost, ADocumentHandedToAWindowShowsItsFile) {
    const std::string read = (dir_ / "read.pdf").string();
    fphost_test::writeTestPdf(read, 1);
    const ASFixedRect box{0, 200 << 16, 100 << 16, 0};
    PDDoc fromFile = PDDocOpen(newPathName(read), nullptr, nullptr, true);
    PDDoc saved = PDDocCreate();
    PDPageRelease(PDDocCreatePage(saved, -1, box));
    const std::string savedPath = (dir_ / "assembled.pdf").string();
    PDDocSave(saved, PDSaveFull, newPathName(savedPath), nullptr, nullptr, nullptr);
    PDDoc fresh = PDDocCreate();
    PDPageRelease(PDDocCreatePage(fresh, -1, box));
    PDDoc named = PDDocOpen(newPathName(read), nullptr, nullptr, true);
    ASText given = ASTextFromScriptText("brochure_1", kASEUnicodeScript);
    struct Case {
        PDDoc doc;
        ASText title;
        const char* shown;
        std::string path;
    } cases[] = {{fromFile, nullptr, "read.pdf", read},
                 {saved, nullptr, "assembled.pdf", savedPath},
                 {fresh, nullptr, "*Untitled", ""},
                 {named, given, "brochure_1", read}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        AVDoc d = AVDocOpenFromPDDoc(c.doc, c.title);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->window, nullptr);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d->window)), c.shown);
        EXPECT_EQ(d->path, c.path);
        AVDocClose(d, true);
        PDDocClose(c.doc);
    }
    ASTextDestroy(given);
}

// The plug-in's page-view handlers are asked before the tool, in registration order; "handled"
// ends the walk; right clicks are their own event; nothing reaches them after unregistering.
TEST_F(WindowHost, PageViewHandlersComeBeforeTheToolAndHandledStopsTheWalk) {
    AVDoc d = openPdf("events.pdf", 2);
    test_.activateTool();
    test_.registerPageViewHandlers();
    struct Case {
        unsigned handled;
        const char* script;
        std::vector<std::string> expected;
    } cases[] = {
        {0,
         "click 20 30 ctrl\nkey x alt\nmove 25 35\n",
         {"h1 click 20 30 flags 4 n 1", "h2 click 20 30 flags 4 n 1",
          "click 20 30 flags 4 held 4 n 1 moves 0 up 20 30", "h1 key 120 flags 8",
          "h2 key 120 flags 8", "key 120 flags 8", "h1 cursor 25 35", "h2 cursor 25 35",
          "tool-cursor 25 35"}},
        {1,
         "click 20 30 shift\nkey x\nmove 25 35\n",
         {"h1 click 20 30 flags 1 n 1", "h1 key 120 flags 0", "h1 cursor 25 35"}},
        {2,
         "click 20 30\nkey left\nmove 25 35\n",
         {"h1 click 20 30 flags 0 n 1", "h2 click 20 30 flags 0 n 1", "h1 key 28 flags 0",
          "h2 key 28 flags 0", "h1 cursor 25 35", "h2 cursor 25 35"}},
        // The right button reaches the right-click handlers only, never the tool's click.
        {0,
         "rclick 40 50 shift\n",
         {"h1 right-click 40 50 flags 1", "h2 right-click 40 50 flags 1"}},
        {1, "rclick 40 50\n", {"h1 right-click 40 50 flags 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        test_.setHandled(c.handled);
        test_.clearLog();
        std::string error;
        ASSERT_TRUE(playScript(c.script, error)) << error;
        EXPECT_EQ(test_.lines(), c.expected);
    }
    test_.unregisterPageViewHandlers();
    test_.clearLog();
    std::string error;
    ASSERT_TRUE(playScript("click 20 30\nkey x\nrclick 40 50\n", error)) << error;
    EXPECT_EQ(test_.lines(),
              (std::vector<std::string>{"click 20 30 flags 0 held 0 n 1 moves 0 up 20 30",
                                        "key 120 flags 0"}));
    (void)d;
}

std::vector<std::string> gShortcutsRan;
bool gUndoEnabled = true;
void shortcutRan(void* name) {
    gShortcutsRan.push_back(static_cast<const char*>(name));
}
ASBool undoEnabled(void*) {
    return gUndoEnabled;
}

// The menu bar's items show their shortcuts, and a key typed with Ctrl into the page view runs
// the item of that shortcut (also in a submenu) before any page-view handler or the tool sees
// it; Shift tells Undo from Redo. A key
// without Ctrl, with Alt, of an item that is disabled or of a pop-up menu off the bar goes on to
// the tool as before.
TEST_F(WindowHost, KeysWithCtrlRunTheMenuBarsShortcutsBeforeThePageViewsHandlers) {
    AVDoc d = openPdf("shortcuts.pdf", 1);
    test_.activateTool();
    test_.registerPageViewHandlers();
    test_.setHandled(0);
    auto callback = [](auto* f) {
        return Host::instance().createCallback(nullptr, reinterpret_cast<HFTEntry>(f));
    };
    auto add = [&](AVMenu menu, const char* name, char key, AVFlagBits16 modifiers) {
        AVMenuItem item =
            AVMenuItemNew(name, name, nullptr, false, key, modifiers, nullptr, nullptr);
        AVMenuItemSetExecuteProc(item, callback(&shortcutRan), const_cast<char*>(name));
        AVMenuAddMenuItem(menu, item, APPEND_MENUITEM);
        return item;
    };
    AVMenu edit = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Edit");
    ASSERT_NE(edit, nullptr);
    AVMenuItem undo = add(edit, "T:Undo", 'Z', 2);
    AVMenuItemSetComputeEnabledProc(undo, callback(&undoEnabled), nullptr);
    AVMenuItem redo = add(edit, "T:Redo", 'Z', 3);
    AVMenuItem help = add(edit, "T:Help", '?', 2);
    // The menu shows each shortcut beside its title.
    auto shown = [](AVMenuItem item) {
        GtkWidget* label = item->widget ? gtk_bin_get_child(GTK_BIN(item->widget)) : nullptr;
        guint key = 0;
        GdkModifierType mods = GdkModifierType(0);
        if (label && GTK_IS_ACCEL_LABEL(label))
            gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &mods);
        return std::make_pair(key, static_cast<unsigned>(mods));
    };
    EXPECT_EQ(shown(undo), std::make_pair(guint(GDK_KEY_Z), unsigned(GDK_CONTROL_MASK)));
    EXPECT_EQ(shown(redo),
              std::make_pair(guint(GDK_KEY_Z), unsigned(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
    EXPECT_EQ(shown(help), std::make_pair(guint(GDK_KEY_question), unsigned(GDK_CONTROL_MASK)));
    AVMenu sub = AVMenuNew("Deep", "T:Sub", nullptr);
    AVMenuItem opener = AVMenuItemNew("Sub", "T:Opener", sub, false, 0, 0, nullptr, nullptr);
    AVMenuAddMenuItem(AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Extensions"), opener,
                      APPEND_MENUITEM);
    add(sub, "T:Deep", 'K', 2);
    AVMenu popup = AVMenuNew("Popup", "T:Popup", nullptr);
    add(popup, "T:Popup", 'P', 2);
    struct Case {
        bool undoOn;
        const char* script;
        std::vector<std::string> ran, passed;
    };
    const Case cases[] = {
        {true, "key z ctrl\n", {"T:Undo"}, {}},
        {true, "key z ctrl shift\n", {"T:Redo"}, {}},
        {true, "key k ctrl\n", {"T:Deep"}, {}},
        {true, "key ? ctrl shift\n", {"T:Help"}, {}},
        {true, "key z\n", {}, {"h1 key 122 flags 0", "h2 key 122 flags 0", "key 122 flags 0"}},
        {true,
         "key z ctrl alt\n",
         {},
         {"h1 key 122 flags 12", "h2 key 122 flags 12", "key 122 flags 12"}},
        {true, "key p ctrl\n", {}, {"h1 key 112 flags 4", "h2 key 112 flags 4", "key 112 flags 4"}},
        {false,
         "key z ctrl\n",
         {},
         {"h1 key 122 flags 4", "h2 key 122 flags 4", "key 122 flags 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + std::string(c.undoOn ? "" : " (Undo disabled)"));
        gUndoEnabled = c.undoOn;
        gShortcutsRan.clear();
        test_.clearLog();
        std::string error;
        ASSERT_TRUE(playScript(c.script, error)) << error;
        EXPECT_EQ(gShortcutsRan, c.ran);
        EXPECT_EQ(test_.lines(), c.passed);
    }
    // Taken off the bar, the item's shortcut is gone with it.
    AVMenuItemRemove(undo);
    gUndoEnabled = true;
    gShortcutsRan.clear();
    std::string error;
    ASSERT_TRUE(playScript("key z ctrl\n", error)) << error;
    EXPECT_TRUE(gShortcutsRan.empty());
    test_.unregisterPageViewHandlers();
    (void)d;
}

// The keys are as they are when asked: a shortcut's Ctrl and Shift hold while it is handled
// only, a click's keys while the click and its drag loop run, and a key a script holds stays
// held until it lets go.
TEST_F(WindowHost, KeysOfAShortcutAreNotHeldAfterIt) {
    AVDoc d = openPdf("held.pdf", 2);
    test_.activateTool();
    struct Case {
        const char* script;
        std::vector<std::string> clicks; // what the tool logged, clicks and keys
    };
    const Case cases[] = {
        {"key z ctrl shift\n", {"key 122 flags 5"}},
        {"key y ctrl shift\nkey x alt\n", {"key 121 flags 5", "key 120 flags 8"}},
        {"click 20 30 shift\n", {"click 20 30 flags 1 held 1 n 1 moves 0 up 20 30"}},
        {"key z ctrl shift\nclick 20 30\n",
         {"key 122 flags 5", "click 20 30 flags 0 held 0 n 1 moves 0 up 20 30"}},
        {"move 25 35 shift\n", {"tool-cursor 25 35"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        test_.clearLog();
        std::string error;
        ASSERT_TRUE(playScript(c.script, error)) << error;
        EXPECT_EQ(test_.lines(), c.clicks);
        EXPECT_EQ(AVSysGetModifiers(), 0u);
    }
    Views::instance().modifiers = AV_SHIFT;
    EXPECT_EQ(AVSysGetModifiers(), ASUns32(AV_SHIFT));
    test_.clearLog();
    std::string error;
    ASSERT_TRUE(playScript("key z ctrl\nclick 20 30\n", error)) << error;
    EXPECT_EQ(AVSysGetModifiers(), ASUns32(AV_SHIFT));
    Views::instance().modifiers = 0;
    EXPECT_EQ(AVSysGetModifiers(), 0u);
    (void)d;
}

// A press whose release never comes (lost, or taken by another window) holds no drag loop: the
// display says no button is held and no event is waiting, so the mouse is up.
TEST_F(WindowHost, APressWhoseReleaseNeverComesEndsTheDragLoop) {
    AVDoc d = openPdf("press.pdf", 1);
    test_.registerPageViewHandlers();
    test_.setHandled(1); // the first handler takes the click and runs no loop of its own
    std::string error;
    ASSERT_TRUE(playScript("press 20 30\n", error)) << error;
    ASSERT_TRUE(Views::instance().mouseDown);
    {
        // Work is always ready, so no call waits: the answer alone must end the loop.
        fphost_test::RepeatingIdle idle;
        // Events the window still has waiting (a late expose on a busy machine) take a poll
        // each; the loop ends once they are read.
        int calls = 0;
        while (AVSysMouseIsStillDown() && calls < 100)
            ++calls;
        EXPECT_LT(calls, 100);
        EXPECT_FALSE(Views::instance().mouseDown);
    }
    // Nothing ready at all: each poll answers without waiting for an event, so it ends too.
    ASSERT_TRUE(playScript("press 20 30\n", error)) << error;
    ASSERT_TRUE(Views::instance().mouseDown);
    int polls = 0;
    while (AVSysMouseIsStillDown() && polls < 100)
        ++polls;
    EXPECT_LT(polls, 100);
    EXPECT_FALSE(Views::instance().mouseDown);
    // The tool's own drag loop ends where the press was.
    test_.unregisterPageViewHandlers();
    test_.activateTool();
    test_.clearLog();
    ASSERT_TRUE(playScript("press 20 30\n", error)) << error;
    EXPECT_EQ(test_.lines(),
              (std::vector<std::string>{"click 20 30 flags 0 held 0 n 1 moves 0 up 20 30"}));
    EXPECT_FALSE(Views::instance().mouseDown);
    (void)d;
}

// A right click over an annotation is left to the host; the test's handlers ask for it.
TEST_F(WindowHost, AnnotationsUnderAPointAreFoundInDeviceSpace) {
    AVDoc d = openPdf("annot.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    PDDoc pd = AVDocGetPDDoc(d);
    CosDoc cd = PDDocGetCosDoc(pd);
    CosObj annot = CosNewDict(cd, true, 4);
    CosDictPut(annot, ASAtomFromString("Type"), CosNewName(cd, false, ASAtomFromString("Annot")));
    CosDictPut(annot, ASAtomFromString("Subtype"),
               CosNewName(cd, false, ASAtomFromString("Square")));
    CosObj rect = CosNewArray(cd, false, 4);
    double r[4] = {150, 10, 190, 40};
    for (int i = 0; i < 4; ++i)
        CosArrayPut(rect, i, CosNewFixed(cd, false, ASFloatToFixed(r[i])));
    CosDictPut(annot, ASAtomFromString("Rect"), rect);
    PDPage page = PDDocAcquirePage(pd, 0);
    PDPageAddAnnot(page, -2, annot);
    PDPageRelease(page);
    ASFixedPoint inside{ASFloatToFixed(170), ASFloatToFixed(20)};
    ASFixedPoint outside{ASFloatToFixed(100), ASFloatToFixed(20)};
    AVDevCoord ix, iy, ox, oy;
    AVPageViewPointToDevice(pv, &inside, &ix, &iy);
    AVPageViewPointToDevice(pv, &outside, &ox, &oy);
    CosObj found = CosNewNull();
    EXPECT_TRUE(AVPageViewIsAnnotAtPoint(pv, ix, iy, &found));
    EXPECT_TRUE(CosObjEqual(found, annot));
    EXPECT_FALSE(AVPageViewIsAnnotAtPoint(pv, ox, oy, nullptr));
    test_.registerPageViewHandlers();
    test_.clearLog();
    std::string error;
    ASSERT_TRUE(playScript("rclick " + std::to_string(ix) + " " + std::to_string(iy) + "\n", error))
        << error;
    EXPECT_EQ(test_.lines(), (std::vector<std::string>{"h1 right-click on annotation",
                                                       "h2 right-click on annotation"}));
    test_.unregisterPageViewHandlers();
}

// Unregistering a drawing procedure removes that registration only.
TEST_F(WindowHost, UnregisteringADrawingProcedureRemovesThatRegistrationOnly) {
    AVDoc d = openPdf("draw2.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    Host& host = Host::instance();
    ASCallback a = host.createCallback(nullptr, reinterpret_cast<HFTEntry>(&drawProc));
    ASCallback b = host.createCallback(nullptr, reinterpret_cast<HFTEntry>(&drawProc));
    int one = 1, two = 2;
    AVAppRegisterForPageViewDrawing(a, &one);
    AVAppRegisterForPageViewDrawing(b, &two);
    AVAppRegisterForPageViewDrawing(b, &one);
    AVDevRect r{40, 40, 60, 60};
    gDrawCalls = 0;
    AVPageViewInvalidateRect(pv, &r);
    EXPECT_EQ(gDrawCalls, 3);
    AVAppUnregisterForPageViewDrawing(a);
    gDrawCalls = 0;
    AVPageViewInvalidateRect(pv, &r);
    EXPECT_EQ(gDrawCalls, 2);
    AVAppUnregisterForPageViewDrawingEx(b, &two);
    gDrawCalls = 0;
    AVPageViewInvalidateRect(pv, &r);
    EXPECT_EQ(gDrawCalls, 1);
    AVAppUnregisterForPageViewDrawingEx(b, &one);
    gDrawCalls = 0;
    AVPageViewInvalidateRect(pv, &r);
    EXPECT_EQ(gDrawCalls, 0);
}

} // namespace

namespace {

// With windows: Escape cancels the running operation, and the monitor shows its bar in the
// main window's status area while the operation runs.
TEST_F(WindowHost, EscapeCancelsAndTheProgressBarShowsWhileAnOperationRuns) {
    AVDoc d = openPdf("cancel.pdf", 1);
    void* data = nullptr;
    ASProgressMonitor mon = AVAppGetDocProgressMonitor(&data);
    ASCancelProc cancel = AVAppGetCancelProc(&data);
    GtkWidget* bar = Views::instance().progress.bar;
    ASSERT_NE(bar, nullptr);
    mon->beginOperation(data);
    mon->setDuration(4, data);
    mon->setCurrValue(1, data);
    EXPECT_TRUE(gtk_widget_get_visible(bar));
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.25);
    EXPECT_FALSE(cancel(data));
    std::string error;
    ASSERT_TRUE(playScript("key escape\n", error)) << error;
    EXPECT_TRUE(cancel(data));
    mon->endOperation(data);
    EXPECT_FALSE(gtk_widget_get_visible(bar));
    mon->beginOperation(data); // a new operation starts uncancelled
    EXPECT_FALSE(cancel(data));
    mon->endOperation(data);
    (void)d;
}

// An Escape pressed while nothing runs (closing a menu) cancels no later run; one that comes
// while a run without the monitor asks the cancel procedure cancels that run, which keeps it,
// and it is forgotten once the host is back at its own loop (a stale Escape cancelled the next
// palette run).
TEST_F(WindowHost, OnlyAnEscapeDuringARunCancelsIt) {
    AVDoc d = openPdf("escape.pdf", 1);
    void* data = nullptr;
    ASCancelProc cancel = AVAppGetCancelProc(&data);
    std::string error;
    ASSERT_TRUE(playScript("key escape\n", error)) << error;
    iterateUntil([] { return !g_main_context_pending(nullptr); });
    EXPECT_FALSE(cancel(data));
    // The key arrives while the run's cancel check takes the pending events.
    g_idle_add(
        +[](gpointer) -> gboolean {
            std::string e;
            playScript("key escape\n", e);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    EXPECT_TRUE(cancel(data));
    EXPECT_TRUE(cancel(data)); // the same run asks again
    iterateUntil([] { return !g_main_context_pending(nullptr); });
    EXPECT_FALSE(cancel(data));
    (void)d;
}

// A button given an icon pair shows the rollover icon while the mouse is over it.
TEST_F(WindowHost, ToolButtonsShowTheirRolloverIconUnderTheMouse) {
    AVToolButton b = AVToolBarGetButtonByName(AVAppGetToolBarByName("FPTest:Bar"),
                                              ASAtomFromString("FPTest:Button"));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->widget, nullptr);
    auto icon = [](guint32 rgba) {
        GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
        gdk_pixbuf_fill(pb, rgba);
        AVIcon i = Views::instance().make<_t_AVIcon>();
        i->pixbuf = pb;
        return i;
    };
    AVIcon normal = icon(0xFF0000FF), over = icon(0x00FF00FF);
    AVToolButtonSetIcons(b, normal, over);
    EXPECT_EQ(b->shownIcon, normal);
    GtkWidget* inner = gtk_bin_get_child(GTK_BIN(b->widget));
    gtk_widget_realize(inner);
    auto cross = [&](GdkEventType type) {
        GdkEvent* e = gdk_event_new(type);
        e->crossing.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(inner)));
        e->crossing.send_event = TRUE;
        e->crossing.mode = GDK_CROSSING_NORMAL;
        gtk_widget_event(inner, e);
        gdk_event_free(e);
    };
    cross(GDK_ENTER_NOTIFY);
    EXPECT_EQ(b->shownIcon, over);
    cross(GDK_LEAVE_NOTIFY);
    EXPECT_EQ(b->shownIcon, normal);
}

} // namespace

namespace {

TEST_F(WindowHost, PageViewExtrasMapRectanglesKeepLayoutAndScrollAndGatherDrawing) {
    AVDoc d = openPdf("extras.pdf", 2);
    AVPageView pv = AVDocGetPageView(d);
    AVPageViewZoomTo(pv, AVZoomNoVary, 5 * fixedOne);
    iterateUntil([] { return !g_main_context_pending(nullptr); });
    // Device rectangles map to page rectangles and back.
    AVDevRect dr{100, 60, 300, 160};
    ASFixedRect pr;
    AVPageViewDeviceRectToPage(pv, &dr, &pr);
    EXPECT_LT(pr.left, pr.right);
    EXPECT_LT(pr.bottom, pr.top);
    AVDevRect back;
    AVPageViewRectToDevice(pv, &pr, &back);
    EXPECT_NEAR(back.left, dr.left, 1);
    EXPECT_NEAR(back.top, dr.top, 1);
    EXPECT_NEAR(back.right, dr.right, 1);
    EXPECT_NEAR(back.bottom, dr.bottom, 1);
    // Layout modes are kept and announced.
    EXPECT_EQ(AVPageViewGetLayoutMode(pv), PDLayoutSinglePage);
    test_.clearLog();
    AVPageViewSetLayoutMode(pv, PDLayoutContinuousFacing);
    EXPECT_EQ(AVPageViewGetLayoutMode(pv), PDLayoutContinuousFacing);
    EXPECT_EQ(test_.lines(), (std::vector<std::string>{"n14 view-changed 16"}));
    EXPECT_THROW(AVPageViewSetLayoutMode(pv, 7), ASHostError);
    // A scroll position read is one that can be restored.
    AVPageViewScrollTo(pv, 200, 0);
    AVDevCoord x = -1, y = -1;
    AVPageViewGetScroll(pv, &x, &y);
    EXPECT_EQ(x, 200);
    AVPageViewScrollTo(pv, 0, 0);
    AVPageViewScrollTo(pv, x, y);
    AVDevCoord x2, y2;
    AVPageViewGetScroll(pv, &x2, &y2);
    EXPECT_EQ(x2, x);
    EXPECT_EQ(y2, y);
    // Drawing procedures run once for the invalidations of an operation, at its end.
    ASCallback cb = Host::instance().createCallback(nullptr, reinterpret_cast<HFTEntry>(&drawProc));
    AVAppRegisterForPageViewDrawing(cb, nullptr);
    gDrawCalls = 0;
    AVPageViewBeginOperation(pv);
    AVPageViewBeginOperation(pv);
    AVDevRect a{10, 10, 20, 20}, b{30, 30, 40, 40};
    AVPageViewInvalidateRect(pv, &a);
    AVPageViewInvalidateRect(pv, &b);
    AVPageViewEndOperation(pv);
    EXPECT_EQ(gDrawCalls, 0);
    AVPageViewEndOperation(pv);
    EXPECT_EQ(gDrawCalls, 1);
    AVAppUnregisterForPageViewDrawing(cb);
}

TEST_F(WindowHost, WidePolylinesAndTheStandardCursorIds) {
    AVDoc d = openPdf("poly.pdf", 1);
    AVPageView pv = AVDocGetPageView(d);
    cairo_surface_t* shown = PageView::from(pv).shownImage();
    auto pixel = [&](int x, int y) {
        cairo_surface_flush(shown);
        const unsigned char* data = cairo_image_surface_get_data(shown);
        return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(shown) +
                                                  4 * x) &
               0xFFFFFF;
    };
    PDColorValueRec green{PDDeviceRGB, {0, fixedOne, 0, 0}};
    AVPageViewSetColor(pv, &green);
    AVDevPoint line[] = {{20, 100}, {180, 100}};
    AVPageViewDrawPolylineWidth(pv, line, 2, false, 5);
    EXPECT_EQ(pixel(100, 98), 0x00FF00u);
    EXPECT_EQ(pixel(100, 102), 0x00FF00u);
    EXPECT_NE(pixel(100, 104), 0x00FF00u);
    EXPECT_THROW(AVPageViewDrawPolylineWidth(pv, line, 2, false, 0), ASHostError);
    struct Case {
        ASInt32 id;
        GdkCursorType type;
    } cases[] = {{1000, GDK_CROSSHAIR}, {1112, GDK_FLEUR}, {1305, GDK_SIZING}, {0, GDK_LEFT_PTR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        AVCursor cur = AVSysGetStandardCursor(c.id);
        EXPECT_EQ(cur->standard, c.type);
        AVSysSetCursor(cur);
        EXPECT_EQ(Views::instance().currentCursor, cur);
    }
}

} // namespace

namespace {

// Answers the host's password dialog as a person would, from the dialog's own loop: each time
// a "Password" dialog shows, its message is kept, the next answer typed into its entry and Open
// pressed, or Cancel when the answer is null.
struct PasswordTyper {
    std::vector<const char*> answers;
    std::vector<std::string> messages;
    size_t next = 0;

    static gboolean poll(gpointer self) {
        auto& t = *static_cast<PasswordTyper*>(self);
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* dialog = nullptr;
        for (GList* w = windows; w; w = w->next)
            if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)) &&
                g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), "Password") == 0)
                dialog = GTK_WIDGET(w->data);
        g_list_free(windows);
        if (!dialog || t.next >= t.answers.size())
            return G_SOURCE_CONTINUE;
        GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
        GList* kids = gtk_container_get_children(GTK_CONTAINER(area));
        for (GList* k = kids; k; k = k->next) {
            if (GTK_IS_LABEL(k->data))
                t.messages.push_back(gtk_label_get_text(GTK_LABEL(k->data)));
            else if (GTK_IS_ENTRY(k->data) && t.answers[t.next])
                gtk_entry_set_text(GTK_ENTRY(k->data), t.answers[t.next]);
        }
        g_list_free(kids);
        gtk_dialog_response(GTK_DIALOG(dialog),
                            t.answers[t.next] ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
        ++t.next;
        return G_SOURCE_CONTINUE;
    }
};

} // namespace

// An encrypted file opened in window mode asks for its password in the host's dialog, asks
// again after a wrong one, and stays closed when the dialog is cancelled; one whose permissions
// restrict changes asks for its owner password when a change is requested.
TEST_F(WindowHost, ThePasswordDialogAsksUntilThePasswordOpensTheFile) {
    const std::string plain = (dir_ / "plain.pdf").string();
    const std::string locked = (dir_ / "locked.pdf").string();
    fphost_test::writeTestPdf(plain, 2);
    ASSERT_EQ(
        fptest::runProgram({"qpdf", "--encrypt", "user pw", "owner pw", "256", "--", plain, locked})
            .exitCode,
        0);
    setPasswordSource(&askPasswordInDialog);
    struct Case {
        std::vector<const char*> answers;
        bool opens;
    } cases[] = {{{"user pw"}, true}, {{"wrong", "user pw"}, true}, {{"wrong", nullptr}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.size());
        PasswordTyper typer{c.answers, {}, 0};
        guint source = g_idle_add(&PasswordTyper::poll, &typer);
        PDDoc doc = nullptr;
        ASErrorCode error = fphost_test::errorOf([&] { doc = fphost_test::open(locked); });
        g_source_remove(source);
        EXPECT_EQ(typer.next, c.answers.size());
        ASSERT_EQ(typer.messages.size(), c.answers.size());
        EXPECT_EQ(typer.messages[0], "\u201Clocked.pdf\u201D is protected by a password.");
        if (c.answers.size() > 1) {
            EXPECT_NE(typer.messages[1].find("not correct"), std::string::npos);
        }
        if (c.opens) {
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(PDDocGetNumPages(doc), 2);
            PDDocClose(doc);
        } else {
            EXPECT_EQ(doc, nullptr);
            EXPECT_EQ(error, pdErrBadPassword);
        }
    }
    // A file that opens but restricts changes: a change asks for its owner password once.
    const std::string restricted = (dir_ / "restricted.pdf").string();
    ASSERT_EQ(fptest::runProgram({"qpdf", "--encrypt", "", "owner pw", "256", "--modify=none", "--",
                                  plain, restricted})
                  .exitCode,
              0);
    for (const char* answer : {"owner pw", "wrong"}) {
        SCOPED_TRACE(answer);
        PasswordTyper typer{{answer}, {}, 0};
        PDDoc doc = fphost_test::open(restricted);
        EXPECT_EQ(typer.next, 0u);
        guint source = g_idle_add(&PasswordTyper::poll, &typer);
        const PDPermReqStatus modify =
            PDDocPermRequest(doc, PDPermReqObjDoc, PDPermReqOprModify, nullptr);
        g_source_remove(source);
        EXPECT_EQ(modify, std::string(answer) == "owner pw" ? PDPermReqGranted : PDPermReqDenied);
        ASSERT_EQ(typer.messages.size(), 1u);
        EXPECT_EQ(typer.messages[0],
                  "\u201Crestricted.pdf\u201D does not allow changes; its owner password lifts "
                  "that.");
        // Asked once: a second request answers as the first without a dialog.
        EXPECT_EQ(PDDocPermRequest(doc, PDPermReqObjPage, PDPermReqOprModify, nullptr), modify);
        EXPECT_EQ(typer.next, 1u);
        PDDocClose(doc);
    }
    setPasswordSource(nullptr);
}

// The host's alert note in window mode, played by script: the answer runs once the note is on
// the screen, sees its text and presses OK; the notes are answered in order, a note shown from
// an answer hands the outer one back, and nothing is left open or scripted afterwards.
TEST_F(WindowHost, AlertNotesAreSeenAndAnsweredByScript) {
    Views& v = Views::instance();
    const size_t before = v.alertsShown.size();
    EXPECT_EQ(openAlertText(), "");
    EXPECT_FALSE(answerOpenAlert());
    std::vector<std::string> seen;
    auto answerOK = [&] {
        seen.push_back(openAlertText());
        EXPECT_TRUE(answerOpenAlert());
    };
    whenAlertShown(answerOK);
    whenAlertShown(answerOK);
    AVAlertNote("The first note.");
    AVAlertNote("The second note.");
    EXPECT_EQ(seen, (std::vector<std::string>{"The first note.", "The second note."}));
    // A note raised while another is on the screen: answered first, then the outer one.
    seen.clear();
    whenAlertShown([&] {
        seen.push_back(openAlertText());
        whenAlertShown(answerOK);
        AVAlertNote("Inside.");
        seen.push_back(openAlertText());
        EXPECT_TRUE(answerOpenAlert());
    });
    AVAlertNote("Outside.");
    EXPECT_EQ(seen, (std::vector<std::string>{"Outside.", "Inside.", "Outside."}));
    EXPECT_EQ(v.alert, nullptr);
    EXPECT_EQ(openAlertText(), "");
    EXPECT_FALSE(answerOpenAlert());
    EXPECT_TRUE(v.alertAnswers.empty());
    EXPECT_EQ(
        std::vector<std::string>(v.alertsShown.begin() + before, v.alertsShown.end()),
        (std::vector<std::string>{"The first note.", "The second note.", "Outside.", "Inside."}));
}

namespace {

std::string bigEndian32(uint32_t v) {
    return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// A JBIG2 segment (embedded: no file header) of the given number and type, of page `page`.
std::string jbig2Segment(uint32_t number, char type, char page, const std::string& data) {
    return bigEndian32(number) + type + '\0' + page + bigEndian32(uint32_t(data.size())) + data;
}

// A page information segment of w x h pixels.
std::string jbig2Page(uint32_t w, uint32_t h) {
    return jbig2Segment(0, 48, 1, bigEndian32(w) + bigEndian32(h) + std::string(11, '\0'));
}

std::string imageObject(const std::string& keys, const std::string& data) {
    return "<< /Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace /DeviceGray "
           "/BitsPerComponent 1 " +
           keys + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// The colours of the view's own drawing of a page of 200 x 200 units, as the page's device
// rectangle holds them, and the rectangle's side.
struct ViewColours {
    int blue = 0, red = 0, green = 0, dark = 0, side = 0;
};

ViewColours viewColours(AVPageView pv, GtkWidget* area) {
    ASFixedRect box{0, 200 * fixedOne, 200 * fixedOne, 0};
    AVDevRect dr;
    AVPageViewRectToDevice(pv, &box, &dr);
    const int aw = gtk_widget_get_allocated_width(area), ah = gtk_widget_get_allocated_height(area);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, aw, ah);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(area, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    ViewColours seen;
    const unsigned char* px = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = std::max(dr.top, 0); y < std::min<int>(dr.bottom, ah); ++y)
        for (int x = std::max(dr.left, 0); x < std::min<int>(dr.right, aw); ++x) {
            const uint32_t p = *reinterpret_cast<const uint32_t*>(px + y * stride + x * 4);
            const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            seen.blue += b > 200 && r < 50 && g < 50;
            seen.red += r > 200 && g < 50 && b < 50;
            seen.green += g > 200 && r < 50 && b < 50;
            seen.dark += r < 50 && g < 50 && b < 50;
        }
    cairo_surface_destroy(surface);
    seen.side = dr.right - dr.left;
    return seen;
}

// Opens the file in a window of 500 x 400 and reads the colours of its page as the view drew it.
AVDoc openAndDraw(const std::string& path, ViewColours* seen) {
    AVDoc d = openDocumentThroughTable(path);
    AVPageView pv = AVDocGetPageView(d);
    GtkWidget* area = PageView::from(pv).area();
    gtk_window_resize(GTK_WINDOW(d->window), 500, 400);
    AVPageViewDrawNow(pv);
    iterateUntil([&] { return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr); });
    *seen = viewColours(pv, area);
    return d;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// Images whose JBIG2 data declare what no data hold: a page of 65,536 pixels a side in 41
// bytes, bare, behind ASCIIHexDecode, after 70 KB of other data and inline, and a JBIG2Globals
// symbol dictionary of 100,000,000 symbols in 45 bytes. The engine set up half a gigabyte for each as the view drew it; the view
// now draws the page without them (what comes before and after them is there), says each once
// by object, and its memory follows the data held.
TEST_F(WindowHost, ImagesWhoseCodedGridsNoDataHoldAreLeftOutOfTheView) {
    const std::string lying = jbig2Page(65536, 65536) + jbig2Segment(1, 49, 1, "");
    // The same page after 70,000 bytes of an extension segment the decoder steps over.
    const std::string far =
        jbig2Segment(0, 62, 1, bigEndian32(0x10000000) + std::string(70000, '\0')) +
        jbig2Segment(1, 48, 1, bigEndian32(65536) + bigEndian32(65536) + std::string(11, '\0')) +
        jbig2Segment(2, 49, 1, "");
    std::string hex;
    for (unsigned char c : lying) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", c);
        hex += two;
    }
    const std::string symbols = jbig2Segment(0, 0, 0,
                                             std::string(10, '\0') + bigEndian32(50000000) +
                                                 bigEndian32(50000000) + std::string(16, '\0'));
    const std::string content = "0 0 1 rg 10 10 80 80 re f q 100 0 0 100 50 50 cm /Im1 Do /Im2 "
                                "Do /Im3 Do /Im4 Do Q 1 0 0 rg 110 110 80 80 re f q 100 0 0 100 "
                                "50 50 cm BI /W 100 /H 100 /CS /G /BPC 1 /F /JBIG2Decode ID " +
                                lying + " EI Q\n";
    const std::string path = (dir_ / "lying_grids.pdf").string();
    fptest::writeFile(
        path, fphost_test::pdfOfObjects(
                  {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << "
                   "/Im1 5 0 R /Im2 6 0 R /Im3 7 0 R /Im4 9 0 R >> >> /Contents 4 0 R >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                       "endstream",
                   imageObject("/Filter /JBIG2Decode", lying),
                   imageObject("/Filter [/ASCIIHexDecode /JBIG2Decode]", hex + ">"),
                   imageObject("/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 8 0 R >>",
                               jbig2Page(100, 100)),
                   "<< /Length " + std::to_string(symbols.size()) + " >>\nstream\n" + symbols +
                       "\nendstream",
                   imageObject("/Filter /JBIG2Decode", far)}));
    const long before = peakKiB();
    testing::internal::CaptureStderr();
    ViewColours seen;
    AVDoc d = openAndDraw(path, &seen);
    const std::string said = testing::internal::GetCapturedStderr();
    const int blue = seen.blue, red = seen.red, dark = seen.dark;
    const int side = seen.side; // the page's 200 units
    EXPECT_GT(blue, side * side / 8) << said;
    EXPECT_GT(red, side * side / 8) << said;
    EXPECT_EQ(dark, 0) << said; // none of the refused images drawn as black
    for (const char* refusal :
         {"page 1: image object 5 not drawn: an image whose 41 bytes of JBIG2 data declare a "
          "page of 65536 x 65536 pixels (536870912 bytes to decode), more than such data hold",
          "page 1: image object 6 not drawn: an image whose 83 bytes of JBIG2 data declare a "
          "page of 65536 x 65536 pixels",
          "page 1: image object 7 not drawn: an image whose 75 bytes of JBIG2 data declare a "
          "symbol dictionary of 100000000 symbols (800000000 bytes to decode)",
          "page 1: image object 9 not drawn: an image whose 70056 bytes of JBIG2 data declare a "
          "page of 65536 x 65536 pixels",
          "page 1: inline image not drawn: an image whose "}) {
        EXPECT_NE(said.find(refusal), std::string::npos) << said;
        // Once, however often the view draws.
        EXPECT_EQ(said.find(refusal), said.rfind(refusal)) << said;
    }
    EXPECT_LT(peakKiB() - before, 100 * 1024);
    AVDocClose(d, true);
}

// JBIG2 data have no end their decoder sees, and the engine gave it the content to its end: it
// drew nothing after an inline JBIG2 image, sound or refused. The view now draws a sound one (a
// page of black by default) and what follows each: the red after the sound one, the green after
// one that declares a page of 65,535 x 65,536 pixels, which is left out.
TEST_F(WindowHost, WhatFollowsAnInlineJbig2ImageIsDrawn) {
    std::string black = jbig2Page(100, 100);
    black[11 + 16] = 4; // the page information's flags: black by default
    black += jbig2Segment(1, 49, 1, "");
    const std::string lying = jbig2Page(65535, 65536) + jbig2Segment(1, 49, 1, "");
    const std::string inlineImage = "BI /W 100 /H 100 /CS /G /BPC 1 /F /JBIG2Decode ID ";
    const std::string content = "0 0 1 rg 10 10 80 80 re f q 60 0 0 60 120 20 cm " + inlineImage +
                                black + "\nEI Q 1 0 0 rg 110 110 80 80 re f q 60 0 0 60 20 120 cm " +
                                inlineImage + lying + " EI Q 0 1 0 rg 30 130 40 40 re f\n";
    const std::string path = (dir_ / "inline_jbig2.pdf").string();
    fptest::writeFile(
        path, fphost_test::pdfOfObjects(
                  {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                       "endstream"}));
    testing::internal::CaptureStderr();
    ViewColours seen;
    AVDoc d = openAndDraw(path, &seen);
    const std::string said = testing::internal::GetCapturedStderr();
    const int quarter = seen.side * seen.side / 8; // of the 80-unit squares: 16 %
    EXPECT_GT(seen.blue, quarter) << said;
    EXPECT_GT(seen.red, quarter) << said;
    EXPECT_GT(seen.green, quarter / 4) << said;
    // The sound image: 60 units a side, black.
    EXPECT_GT(seen.dark, seen.side * seen.side / 16) << said;
    EXPECT_NE(said.find("page 1: inline image not drawn: an image whose 41 bytes of JBIG2 data "
                        "declare a page of 65535 x 65536 pixels"),
              std::string::npos)
        << said;
    AVDocClose(d, true);
}
