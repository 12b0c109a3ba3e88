// Page views: geometry, rendering through the PDF layer, drawing for the plug-in, and the
// mouse and keys that go to the active tool.
#include "views/gtk/page_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/notifications.h"
#include "views/gtk/window_parts.h"
#include "views/page_view_events.h"

namespace fphost {

namespace {

double fx(ASFixed v) {
    return v / 65536.0;
}
ASFixed toFixed(double v) {
    return static_cast<ASFixed>(std::lround(v * 65536.0));
}

void colorToRGB(const PDColorValueRec& c, double* r, double* g, double* b) {
    auto v = [&](int i) { return std::clamp(fx(c.value[i]), 0.0, 1.0); };
    switch (c.space) {
    case PDDeviceRGB:
        *r = v(0), *g = v(1), *b = v(2);
        break;
    case PDDeviceCMYK:
        *r = (1 - v(0)) * (1 - v(3));
        *g = (1 - v(1)) * (1 - v(3));
        *b = (1 - v(2)) * (1 - v(3));
        break;
    default:
        *r = *g = *b = v(0);
    }
}

ASUns16 keyOf(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Left:
        return ASKEY_LEFT;
    case GDK_KEY_Right:
        return ASKEY_RIGHT;
    case GDK_KEY_Up:
        return ASKEY_UP;
    case GDK_KEY_Down:
        return ASKEY_DOWN;
    case GDK_KEY_Delete:
    case GDK_KEY_BackSpace:
        return ASKEY_DELETE;
    case GDK_KEY_Escape:
        return ASKEY_ESCAPE;
    case GDK_KEY_Tab:
        return ASKEY_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return ASKEY_ENTER;
    default: {
        guint32 u = gdk_keyval_to_unicode(keyval);
        return u && u < 0x10000 ? static_cast<ASUns16>(u) : 0;
    }
    }
}

// The keys of a page view event, as AVSysGetModifiers answers them while the event is handled;
// the keys of the event around it come back after.
class EventKeys {
public:
    explicit EventKeys(guint state)
        : v_(Views::instance()), saved_(v_.eventModifiers), wasIn_(v_.inViewEvent) {
        v_.eventModifiers = modifiersOf(state);
        v_.inViewEvent = true;
    }
    ~EventKeys() {
        v_.eventModifiers = saved_;
        v_.inViewEvent = wasIn_;
    }
    EventKeys(const EventKeys&) = delete;
    EventKeys& operator=(const EventKeys&) = delete;

private:
    Views& v_;
    ASUns32 saved_;
    bool wasIn_;
};

// An event that arrives while another is handled (a motion or the release inside a tool's drag
// loop) tells the keys that loop reads from now on.
void noteKeysInsideEvent(guint state) {
    Views& v = Views::instance();
    if (v.inViewEvent)
        v.eventModifiers = modifiersOf(state);
}

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto pv = static_cast<PageView*>(data);
    if (cairo_surface_t* s = pv->shownImage()) {
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
    }
    return TRUE;
}

gboolean onButtonPress(GtkWidget* w, GdkEventButton* e, gpointer data) {
    auto pv = static_cast<PageView*>(data);
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_2BUTTON_PRESS)
        return TRUE; // the double click arrives as its own press
    gtk_widget_grab_focus(w);
    Views& v = Views::instance();
    v.mouseDown = true;
    // The keys held with the press: the tool and its drag loop ask them while it runs.
    EventKeys keys(e->state);
    v.mouseX = static_cast<AVDevCoord>(e->x);
    v.mouseY = static_cast<AVDevCoord>(e->y);
    v.mouseView = pv->handle();
    if (e->button == 3) {
        // The right button is its own event; the button is not held for a drag loop.
        v.mouseDown = false;
        if (e->type == GDK_BUTTON_PRESS)
            atCallbackEdge("page view right click",
                           [&] { pv->rightPress(v.mouseX, v.mouseY, modifiersOf(e->state)); });
        return TRUE;
    }
    if (e->button != 1) {
        v.mouseDown = false;
        return TRUE;
    }
    atCallbackEdge("page view click", [&] {
        pv->press(v.mouseX, v.mouseY, modifiersOf(e->state), e->type == GDK_2BUTTON_PRESS ? 2 : 1);
    });
    return TRUE;
}

gboolean onButtonRelease(GtkWidget*, GdkEventButton* e, gpointer) {
    Views& v = Views::instance();
    v.mouseDown = false;
    noteKeysInsideEvent(e->state);
    v.mouseX = static_cast<AVDevCoord>(e->x);
    v.mouseY = static_cast<AVDevCoord>(e->y);
    return TRUE;
}

gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    auto pv = static_cast<PageView*>(data);
    Views& v = Views::instance();
    noteKeysInsideEvent(e->state);
    v.mouseX = static_cast<AVDevCoord>(e->x);
    v.mouseY = static_cast<AVDevCoord>(e->y);
    v.mouseView = pv->handle();
    if (!v.mouseDown) {
        EventKeys keys(e->state);
        atCallbackEdge("page view cursor", [&] { pv->adjustCursor(v.mouseX, v.mouseY); });
    }
    return TRUE;
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto pv = static_cast<PageView*>(data);
    if (e->keyval == GDK_KEY_Escape)
        noteCancelKey();
    ASUns16 k = keyOf(e->keyval);
    if (!k)
        return FALSE;
    // The key's own modifiers hold while it is handled only: a shortcut's Shift, kept, would be
    // read by every later click as held.
    EventKeys keys(e->state);
    atCallbackEdge("page view key", [&] { pv->key(k, modifiersOf(e->state)); });
    return TRUE;
}

} // namespace

ASUns32 modifiersOf(guint state) {
    ASUns32 m = 0;
    if (state & GDK_SHIFT_MASK)
        m |= AV_SHIFT;
    if (state & GDK_CONTROL_MASK)
        m |= AV_CONTROL;
    if (state & GDK_MOD1_MASK)
        m |= AV_OPTION;
    return m;
}

std::optional<GdkModifierType> displayDeviceState() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return std::nullopt;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkModifierType state{};
    gdk_window_get_device_position(
        gdk_screen_get_root_window(gdk_display_get_default_screen(display)), pointer, nullptr,
        nullptr, &state);
    return state;
}

bool pointerButtonHeld() {
    const std::optional<GdkModifierType> state = displayDeviceState();
    if (!state)
        return false;
    // Events the server sent before its answer are read meanwhile; they go first, since the
    // release among them is the views' to see.
    if (gdk_events_pending())
        return true;
    return (*state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

PageView::PageView(AVDoc doc, GtkWidget* window) : doc_(doc), pdDoc_(PDDocAcquire(doc->pdDoc)) {
    try {
        loadPage();
    } catch (...) {
        PDDocRelease(pdDoc_);
        throw;
    }
    if (window) {
        scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
        area_ = gtk_drawing_area_new();
        gtk_widget_set_can_focus(area_, TRUE);
        gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                         GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK);
        g_signal_connect(area_, "draw", G_CALLBACK(onDraw), this);
        g_signal_connect(area_, "button-press-event", G_CALLBACK(onButtonPress), this);
        g_signal_connect(area_, "button-release-event", G_CALLBACK(onButtonRelease), this);
        g_signal_connect(area_, "motion-notify-event", G_CALLBACK(onMotion), this);
        g_signal_connect(area_, "key-press-event", G_CALLBACK(onKeyPress), this);
        gtk_container_add(GTK_CONTAINER(scroller_), area_);
        gtk_container_add(GTK_CONTAINER(window), scroller_);
        render();
    }
}

PageView::~PageView() {
    if (renderSource_)
        g_source_remove(renderSource_);
    if (area_) {
        g_signal_handlers_disconnect_by_data(area_, this);
    }
    if (pageImage_)
        cairo_surface_destroy(pageImage_);
    if (shown_)
        cairo_surface_destroy(shown_);
    // The view's reference keeps the document, and so its pages, alive until here.
    if (page_)
        PDPageRelease(page_);
    try {
        PDDocRelease(pdDoc_);
    } catch (const ASHostError& e) {
        g_warning("page view: document released elsewhere (0x%08X)",
                  static_cast<unsigned>(e.code()));
    }
    Views& v = Views::instance();
    if (v.mouseView == handle())
        v.mouseView = nullptr;
}

PageView& PageView::from(AVPageView pv) {
    if (!pv)
        fphost::raise(genErrBadParm);
    return *reinterpret_cast<PageView*>(pv);
}

void PageView::loadPage() {
    if (page_)
        PDPageRelease(page_);
    page_ = nullptr;
    page_ = PDDocAcquirePage(pdDoc_, pageNum_);
    PDPageGetCropBox(page_, &box_);
    rotate_ = PDPageGetRotate(page_);
    zoom_ = std::min(zoom_, maxZoom()); // a larger page may not take the zoom of a smaller one
}

double PageView::shownWidth() const {
    return fx(rotate_ % 180 ? box_.top - box_.bottom : box_.right - box_.left);
}

double PageView::shownHeight() const {
    return fx(rotate_ % 180 ? box_.right - box_.left : box_.top - box_.bottom);
}

int PageView::canvasWidth() const {
    return static_cast<int>(std::ceil(shownWidth() * zoom_)) + 2 * kMargin;
}

int PageView::canvasHeight() const {
    return static_cast<int>(std::ceil(shownHeight() * zoom_)) + 2 * kMargin;
}

void PageView::pageToDevice(double x, double y, double* dx, double* dy) const {
    double m[6];
    pageToDeviceMatrix(box_, rotate_, zoom_, m);
    *dx = m[0] * x + m[2] * y + m[4] + kMargin;
    *dy = m[1] * x + m[3] * y + m[5] + kMargin;
}

void PageView::deviceToPage(double dx, double dy, double* x, double* y) const {
    double m[6];
    pageToDeviceMatrix(box_, rotate_, zoom_, m);
    double u = dx - kMargin - m[4], v = dy - kMargin - m[5];
    double det = m[0] * m[3] - m[1] * m[2];
    *x = (m[3] * u - m[2] * v) / det;
    *y = (m[0] * v - m[1] * u) / det;
}

AVDevRect PageView::aperture() const {
    if (!scroller_)
        return AVDevRect{0, 0, canvasWidth(), canvasHeight()};
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scroller_));
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_));
    int left = static_cast<int>(gtk_adjustment_get_value(h));
    int top = static_cast<int>(gtk_adjustment_get_value(v));
    int w = static_cast<int>(gtk_adjustment_get_page_size(h));
    int hgt = static_cast<int>(gtk_adjustment_get_page_size(v));
    if (w <= 0 || hgt <= 0) // not yet allocated: the whole canvas
        return AVDevRect{0, 0, canvasWidth(), canvasHeight()};
    return AVDevRect{left, top, left + std::min(w, canvasWidth()),
                     top + std::min(hgt, canvasHeight())};
}

void PageView::scrollTo(double left, double top) {
    if (!scroller_)
        return;
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scroller_));
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_));
    // Right after a zoom the adjustments still have the old canvas's range until the next
    // layout; a scroll in the same call (zoom about a point) must reach the new canvas.
    if (gtk_adjustment_get_upper(h) < canvasWidth())
        gtk_adjustment_set_upper(h, canvasWidth());
    if (gtk_adjustment_get_upper(v) < canvasHeight())
        gtk_adjustment_set_upper(v, canvasHeight());
    gtk_adjustment_set_value(h, left);
    gtk_adjustment_set_value(v, top);
    Notifications::instance().notify(AVPageViewDidChangeNSEL, handle(),
                                     static_cast<ASInt16>(PAGEVIEW_UPDATE_SCROLL));
}

void PageView::renderSoon() {
    if (!area_ || renderSource_)
        return;
    // Ahead of GTK's resizing and painting, so the page is drawn before it is shown; a run
    // that turns the main loop between its pages (its abort check) has the page drawn a few
    // times a second, not once a page.
    constexpr gint64 kInterval = 100000; // microseconds
    const gint64 since = g_get_monotonic_time() - lastRender_;
    if (since >= kInterval)
        renderSource_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE, &PageView::renderDue, this, nullptr);
    else
        renderSource_ = g_timeout_add_full(G_PRIORITY_HIGH_IDLE,
                                           static_cast<guint>((kInterval - since) / 1000) + 1,
                                           &PageView::renderDue, this, nullptr);
}

gboolean PageView::renderDue(gpointer data) {
    auto pv = static_cast<PageView*>(data);
    pv->renderSource_ = 0;
    atCallbackEdge("page view drawing", [&] { pv->render(); });
    return G_SOURCE_REMOVE;
}

void PageView::renderIfDue() {
    if (renderSource_)
        render();
}

void PageView::render() {
    if (renderSource_) {
        g_source_remove(renderSource_);
        renderSource_ = 0;
    }
    if (!area_)
        return;
    lastRender_ = g_get_monotonic_time();
    int w = canvasWidth(), h = canvasHeight();
    gtk_widget_set_size_request(area_, w, h);
    if (pageImage_)
        cairo_surface_destroy(pageImage_);
    pageImage_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(pageImage_);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6); // the desk around the page
    cairo_paint(cr);
    if (cairo_surface_t* page = renderPageSurface(page_, zoom_)) {
        cairo_set_source_surface(cr, page, kMargin, kMargin);
        cairo_paint(cr);
        cairo_surface_destroy(page);
    }
    cairo_destroy(cr);
    if (shown_)
        cairo_surface_destroy(shown_);
    shown_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    AVDevRect all{0, 0, w, h};
    invalidate(&all);
}

void PageView::restoreRect(int x, int y, int w, int h) {
    cairo_t* cr = cairo_create(shown_);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, pageImage_, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
}

void PageView::runDrawProcs(const AVDevRect& r) {
    // Copy: a drawing procedure may unregister itself.
    auto procs = Views::instance().drawProcs;
    for (const ClientProc& p : procs) {
        AVDevRect update = r;
        atCallbackEdge("page view drawing", [&] {
            reinterpret_cast<AVPageViewDrawProc>(p.proc)(handle(), &update, p.clientData);
        });
    }
}

void PageView::invalidate(const AVDevRect* rect) {
    if (!area_ || !shown_)
        return;
    if (stale_ || renderSource_) {
        stale_ = false;
        render(); // invalidates everything itself
        return;
    }
    AVDevRect r = rect ? *rect : AVDevRect{0, 0, canvasWidth(), canvasHeight()};
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    if (operations_ > 0) {
        if (!pendingValid_)
            pending_ = r;
        pending_ =
            AVDevRect{std::min(pending_.left, r.left), std::min(pending_.top, r.top),
                      std::max(pending_.right, r.right), std::max(pending_.bottom, r.bottom)};
        pendingValid_ = true;
        return;
    }
    restoreRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    runDrawProcs(r);
    gtk_widget_queue_draw_area(area_, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void PageView::endOperation() {
    if (operations_ == 0 || --operations_ > 0 || !pendingValid_)
        return;
    pendingValid_ = false;
    AVDevRect r = pending_;
    invalidate(&r);
}

void PageView::setLayoutMode(PDLayoutMode mode) {
    if (mode < PDLayoutSinglePage || mode > PDLayoutContinuousFacing)
        fphost::raise(genErrBadParm);
    if (mode == layout_)
        return;
    layout_ = mode;
    Notifications::instance().notify(AVPageViewDidChangeNSEL, handle(),
                                     static_cast<ASInt16>(PAGEVIEW_UPDATE_LAYOUT));
}

void PageView::drawNow() {
    if (!area_)
        return;
    gtk_widget_queue_draw(area_);
    if (GdkWindow* w = gtk_widget_get_window(area_))
        gdk_display_flush(gdk_window_get_display(w));
}

void PageView::contentsChanged(bool redraw) {
    // A page put back as it was (an undo) may bring back its own box and turn: they are read
    // anew, and a page whose geometry changed is drawn at once.
    ASFixedRect box = box_;
    int rotate = rotate_;
    try {
        PDPageGetCropBox(page_, &box);
        rotate = PDPageGetRotate(page_);
    } catch (const ASHostError&) {
        box = box_;
        rotate = rotate_;
    }
    if (rotate != rotate_ || box.left != box_.left || box.right != box_.right ||
        box.top != box_.top || box.bottom != box_.bottom) {
        box_ = box;
        rotate_ = rotate;
        zoom_ = std::min(zoom_, maxZoom());
        redraw = true;
    }
    if (!area_)
        return;
    if (redraw) {
        stale_ = false;
        render();
    } else {
        stale_ = true; // drawn again at the next invalidation
    }
}

void PageView::pagesChanged() {
    // The page object held may be gone or now stand at another place: the number wins.
    ASInt32 n = PDDocGetNumPages(pdDoc_);
    int old = pageNum_;
    pageNum_ = std::clamp(pageNum_, 0, std::max(0, n - 1));
    loadPage();
    renderSoon();
    if (pageNum_ != old)
        Notifications::instance().notify(AVPageViewDidChangeNSEL, handle(),
                                         static_cast<ASInt16>(PAGEVIEW_UPDATE_PAGENUM));
}

cairo_t* PageView::beginDraw() {
    renderIfDue();
    if (!shown_)
        return nullptr;
    cairo_t* cr = cairo_create(shown_);
    double r, g, b;
    colorToRGB(color_, &r, &g, &b);
    cairo_set_source_rgb(cr, r, g, b);
    return cr;
}

void PageView::endDraw(cairo_t* cr) {
    cairo_destroy(cr);
    if (area_)
        gtk_widget_queue_draw(area_);
}

void PageView::goTo(int pageNum) {
    ASInt32 n = PDDocGetNumPages(pdDoc_);
    pageNum = std::clamp(pageNum, 0, std::max(0, n - 1));
    if (pageNum == pageNum_ && page_)
        return;
    pageNum_ = pageNum;
    loadPage();
    render();
    Notifications::instance().notify(AVPageViewDidChangeNSEL, handle(),
                                     static_cast<ASInt16>(PAGEVIEW_UPDATE_PAGENUM));
}

double PageView::maxZoom() const {
    // The canvas is one image of the whole page (twice: as rendered and as shown), so the zoom
    // stops where it would outgrow what an image may hold or the memory a view should take.
    constexpr double kMaxSide = 16000, kMaxPixels = 24e6;
    double w = fx(box_.right - box_.left), h = fx(box_.top - box_.bottom);
    if (w <= 0 || h <= 0)
        return 64.0;
    double side = (kMaxSide - 2 * kMargin) / std::max(w, h);
    double area = std::sqrt(kMaxPixels / (w * h));
    return std::clamp(std::min(side, area), 1.0 / 64, 64.0);
}

void PageView::setZoom(double zoom) {
    zoom = std::clamp(zoom, 1.0 / 64, maxZoom());
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    render();
    Notifications::instance().notify(AVPageViewDidChangeNSEL, handle(),
                                     static_cast<ASInt16>(PAGEVIEW_UPDATE_ZOOM));
}

void PageView::fitPage() {
    AVDevRect a = aperture();
    double w = shownWidth(), h = shownHeight();
    if (w <= 0 || h <= 0)
        return;
    double aw = std::max(50, a.right - a.left - 2 * kMargin);
    double ah = std::max(50, a.bottom - a.top - 2 * kMargin);
    setZoom(std::min(aw / w, ah / h));
}

void PageView::press(AVDevCoord x, AVDevCoord y, ASUns32 modifiers, int clickNo) {
    if (inClick_)
        return; // a press while a tool's drag loop pumps events belongs to that loop
    inClick_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inClick_};
    auto flags = static_cast<AVFlagBits16>(modifiers);
    if (dispatchClick(handle(), x, y, flags, static_cast<ASInt16>(clickNo)))
        return;
    AVTool t = AVDocGetActiveTool(doc_);
    if (t && t->DoClick)
        t->DoClick(t, handle(), x, y, flags, static_cast<ASInt16>(clickNo));
}

void PageView::rightPress(AVDevCoord x, AVDevCoord y, ASUns32 modifiers) {
    if (inClick_)
        return;
    dispatchRightClick(handle(), x, y, static_cast<AVFlagBits16>(modifiers));
}

void PageView::adjustCursor(AVDevCoord x, AVDevCoord y) {
    if (dispatchAdjustCursor(handle(), x, y))
        return;
    AVTool t = AVDocGetActiveTool(doc_);
    if (t && t->AdjustCursor)
        t->AdjustCursor(t, handle(), x, y);
}

void PageView::key(ASUns16 k, ASUns32 modifiers) {
    // Menu shortcuts come first, as a window's accelerators do.
    if (dispatchMenuShortcut(k, static_cast<AVFlagBits16>(modifiers)))
        return;
    if (dispatchKeyDown(handle(), k, static_cast<AVFlagBits16>(modifiers)))
        return;
    AVTool t = AVDocGetActiveTool(doc_);
    if (t && t->DoKeyDown && t->DoKeyDown(t, k, static_cast<AVFlagBits16>(modifiers)))
        return;
    // Keys the tool leaves: arrows page through the document.
    if (k == ASKEY_RIGHT || k == ASKEY_DOWN)
        goTo(pageNum_ + 1);
    else if (k == ASKEY_LEFT || k == ASKEY_UP)
        goTo(pageNum_ - 1);
}

// ---- Entries ----

namespace gtk {

AVDoc AVPageViewGetAVDoc(AVPageView pageView) {
    return PageView::from(pageView).doc();
}

PDPage AVPageViewGetPage(AVPageView pageView) {
    return PageView::from(pageView).page();
}

ASInt32 AVPageViewGetPageNum(AVPageView pageView) {
    return PageView::from(pageView).pageNum();
}

void AVPageViewGoTo(AVPageView pageView, ASInt32 pageNum) {
    PageView::from(pageView).goTo(pageNum);
}

ASFixed AVPageViewGetZoom(AVPageView pageView) {
    return toFixed(PageView::from(pageView).zoom());
}

void AVPageViewZoomTo(AVPageView pageView, ASInt32 zoomType, ASFixed scale) {
    PageView& pv = PageView::from(pageView);
    if (zoomType == AVZoomFitPage || zoomType == AVZoomFitWidth) {
        pv.fitPage();
        return;
    }
    if (scale <= 0)
        fphost::raise(genErrBadParm);
    pv.setZoom(fx(scale));
}

void AVPageViewGetAperture(AVPageView pageView, AVDevRect* rect) {
    if (!rect)
        fphost::raise(genErrBadParm);
    *rect = PageView::from(pageView).aperture();
}

void AVPageViewScrollToRect(AVPageView pageView, const AVDevRect* rect, ASBool, ASBool,
                            ASInt16 margin) {
    PageView& pv = PageView::from(pageView);
    if (!rect)
        fphost::raise(genErrBadParm);
    AVDevRect a = pv.aperture();
    double left = a.left, top = a.top;
    int w = a.right - a.left, h = a.bottom - a.top;
    // Scroll only as far as needed to show the rectangle with its margin.
    if (rect->left - margin < a.left)
        left = rect->left - margin;
    else if (rect->right + margin > a.right)
        left = rect->right + margin - w;
    if (rect->top - margin < a.top)
        top = rect->top - margin;
    else if (rect->bottom + margin > a.bottom)
        top = rect->bottom + margin - h;
    pv.scrollTo(std::max(0.0, left), std::max(0.0, top));
}

void AVPageViewRectToDevice(AVPageView pageView, const ASFixedRect* rect, AVDevRect* devRect) {
    PageView& pv = PageView::from(pageView);
    if (!rect || !devRect)
        fphost::raise(genErrBadParm);
    double x1, y1, x2, y2;
    pv.pageToDevice(fx(rect->left), fx(rect->top), &x1, &y1);
    pv.pageToDevice(fx(rect->right), fx(rect->bottom), &x2, &y2);
    devRect->left = static_cast<AVDevCoord>(std::floor(std::min(x1, x2)));
    devRect->right = static_cast<AVDevCoord>(std::ceil(std::max(x1, x2)));
    devRect->top = static_cast<AVDevCoord>(std::floor(std::min(y1, y2)));
    devRect->bottom = static_cast<AVDevCoord>(std::ceil(std::max(y1, y2)));
}

void AVPageViewDevicePointToPage(AVPageView pageView, AVDevCoord x, AVDevCoord y,
                                 ASFixedPoint* point) {
    if (!point)
        fphost::raise(genErrBadParm);
    double px, py;
    PageView::from(pageView).deviceToPage(x, y, &px, &py);
    point->h = toFixed(px);
    point->v = toFixed(py);
}

void AVPageViewPointToDevice(AVPageView pageView, const ASFixedPoint* point, AVDevCoord* x,
                             AVDevCoord* y) {
    if (!point || !x || !y)
        fphost::raise(genErrBadParm);
    double dx, dy;
    PageView::from(pageView).pageToDevice(fx(point->h), fx(point->v), &dx, &dy);
    *x = static_cast<AVDevCoord>(std::lround(dx));
    *y = static_cast<AVDevCoord>(std::lround(dy));
}

void AVPageViewDeviceRectToPage(AVPageView pageView, const AVDevRect* devRect, ASFixedRect* rect) {
    PageView& pv = PageView::from(pageView);
    if (!devRect || !rect)
        fphost::raise(genErrBadParm);
    double x1, y1, x2, y2;
    pv.deviceToPage(devRect->left, devRect->top, &x1, &y1);
    pv.deviceToPage(devRect->right, devRect->bottom, &x2, &y2);
    rect->left = toFixed(std::min(x1, x2));
    rect->right = toFixed(std::max(x1, x2));
    rect->bottom = toFixed(std::min(y1, y2));
    rect->top = toFixed(std::max(y1, y2));
}

PDLayoutMode AVPageViewGetLayoutMode(AVPageView pageView) {
    return PageView::from(pageView).layoutMode();
}

void AVPageViewSetLayoutMode(AVPageView pageView, PDLayoutMode mode) {
    PageView::from(pageView).setLayoutMode(mode);
}

void AVPageViewGetScroll(AVPageView pageView, AVDevCoord* x, AVDevCoord* y) {
    if (!x || !y)
        fphost::raise(genErrBadParm);
    AVDevRect a = PageView::from(pageView).aperture();
    *x = a.left;
    *y = a.top;
}

void AVPageViewScrollTo(AVPageView pageView, AVDevCoord x, AVDevCoord y) {
    PageView::from(pageView).scrollTo(std::max(0, x), std::max(0, y));
}

void AVPageViewBeginOperation(AVPageView pageView) {
    PageView::from(pageView).beginOperation();
}

void AVPageViewEndOperation(AVPageView pageView) {
    PageView::from(pageView).endOperation();
}

void AVPageViewInvalidateRect(AVPageView pageView, const AVDevRect* area) {
    PageView::from(pageView).invalidate(area);
}

void AVPageViewDrawNow(AVPageView pageView) {
    PageView::from(pageView).drawNow();
}

void AVPageViewSetColor(AVPageView pageView, PDColorValue color) {
    if (!color || color->space < PDDeviceGray || color->space > PDDeviceCMYK)
        fphost::raise(genErrBadParm);
    PageView::from(pageView).setColor(*color);
}

namespace {

// Drawing needs the window; headless views have none.
cairo_t* drawContext(AVPageView pageView) {
    PageView& pv = PageView::from(pageView);
    Views::instance().requireUI();
    cairo_t* cr = pv.beginDraw();
    if (!cr)
        fphost::raise(genErrNoUI);
    return cr;
}

void normalised(const AVDevRect* r, double* x, double* y, double* w, double* h) {
    if (!r)
        fphost::raise(genErrBadParm);
    *x = std::min(r->left, r->right);
    *y = std::min(r->top, r->bottom);
    *w = std::abs(r->right - r->left);
    *h = std::abs(r->bottom - r->top);
}

} // namespace

void AVPageViewDrawPolyline(AVPageView pageView, const AVDevPoint* points, ASInt32 count,
                            ASBool closed) {
    if (!points || count < 2)
        fphost::raise(genErrBadParm);
    cairo_t* cr = drawContext(pageView);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, points[0].h + 0.5, points[0].v + 0.5);
    for (ASInt32 i = 1; i < count; ++i)
        cairo_line_to(cr, points[i].h + 0.5, points[i].v + 0.5);
    if (closed)
        cairo_close_path(cr);
    cairo_stroke(cr);
    PageView::from(pageView).endDraw(cr);
}

void AVPageViewDrawPolylineWidth(AVPageView pageView, const AVDevPoint* points, ASInt32 count,
                                 ASBool closed, AVDevCoord width) {
    if (!points || count < 2 || width < 1)
        fphost::raise(genErrBadParm);
    cairo_t* cr = drawContext(pageView);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // Odd widths centre on pixel middles, even ones on pixel edges, so lines stay crisp.
    double off = width % 2 ? 0.5 : 0.0;
    cairo_move_to(cr, points[0].h + off, points[0].v + off);
    for (ASInt32 i = 1; i < count; ++i)
        cairo_line_to(cr, points[i].h + off, points[i].v + off);
    if (closed)
        cairo_close_path(cr);
    cairo_stroke(cr);
    PageView::from(pageView).endDraw(cr);
}

void AVPageViewDrawRect(AVPageView pageView, const AVDevRect* rect) {
    double x, y, w, h;
    normalised(rect, &x, &y, &w, &h);
    cairo_t* cr = drawContext(pageView);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    PageView::from(pageView).endDraw(cr);
}

void AVPageViewDrawRectOutline(AVPageView pageView, const AVDevRect* rect, AVDevCoord lineWidth,
                               const ASFixed* dashArray, ASInt32 dashCount) {
    double x, y, w, h;
    normalised(rect, &x, &y, &w, &h);
    if (lineWidth < 1 || dashCount < 0 || (dashCount > 0 && !dashArray))
        fphost::raise(genErrBadParm);
    cairo_t* cr = drawContext(pageView);
    cairo_set_line_width(cr, lineWidth);
    if (dashCount > 0) {
        std::vector<double> dashes;
        for (ASInt32 i = 0; i < dashCount; ++i)
            dashes.push_back(std::max(fx(dashArray[i]), 0.0));
        cairo_set_dash(cr, dashes.data(), dashCount, 0);
    }
    // The outline lies inside the rectangle.
    double half = lineWidth / 2.0;
    cairo_rectangle(cr, x + half, y + half, std::max(0.0, w - lineWidth),
                    std::max(0.0, h - lineWidth));
    cairo_stroke(cr);
    PageView::from(pageView).endDraw(cr);
}

namespace {

// Inversion by difference with white: doing it twice restores the pixels exactly, which is what
// rubber bands rely on.
void invertPath(AVPageView pageView, const std::function<void(cairo_t*)>& path, bool fill) {
    cairo_t* cr = drawContext(pageView);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    path(cr);
    if (fill) {
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    PageView::from(pageView).endDraw(cr);
}

} // namespace

void AVPageViewInvertRect(AVPageView pageView, const AVDevRect* rect, ASBool) {
    double x, y, w, h;
    normalised(rect, &x, &y, &w, &h);
    invertPath(
        pageView, [&](cairo_t* cr) { cairo_rectangle(cr, x, y, w, h); }, true);
}

void AVPageViewInvertRectOutline(AVPageView pageView, const AVDevRect* rect) {
    double x, y, w, h;
    normalised(rect, &x, &y, &w, &h);
    invertPath(
        pageView,
        [&](cairo_t* cr) {
            cairo_rectangle(cr, x + 0.5, y + 0.5, std::max(0.0, w - 1), std::max(0.0, h - 1));
        },
        false);
}

void AVPageViewInvertQuad(AVPageView pageView, const AVDevPoint* quad, ASBool highlight) {
    if (!quad)
        fphost::raise(genErrBadParm);
    invertPath(
        pageView,
        [&](cairo_t* cr) {
            cairo_move_to(cr, quad[0].h, quad[0].v);
            for (int i = 1; i < 4; ++i)
                cairo_line_to(cr, quad[i].h, quad[i].v);
            cairo_close_path(cr);
        },
        highlight != 0);
}

namespace {

// Runs the main context until a timer of `ms` fires: the host's windows stay served meanwhile.
void serveFor(guint ms) {
    bool due = false;
    g_timeout_add(
        ms,
        +[](gpointer d) -> gboolean {
            *static_cast<bool*>(d) = true;
            return G_SOURCE_REMOVE;
        },
        &due);
    while (!due)
        g_main_context_iteration(nullptr, TRUE);
}

// Pops the menu up at `at` over `window`. The toolkit gives up without a word when it cannot
// grab the pointer and keyboard (another program's menu or drag holds them for a moment): the
// menu's window then never shows and no "deactivate" ever comes. A refused popup is tried again
// until `waitMs` has passed; false when the menu never came up.
bool popUp(GtkWidget* popup, GdkWindow* window, const GdkRectangle& at, guint waitMs) {
    constexpr guint retryMs = 10;
    GtkWidget* top = gtk_widget_get_toplevel(popup);
    const gint64 until = g_get_monotonic_time() + gint64(waitMs) * 1000;
    g_object_ref(window);
    bool shown = false;
    for (;;) {
        if (gdk_window_is_destroyed(window))
            break; // the view went away meanwhile
        gtk_menu_popup_at_rect(GTK_MENU(popup), window, &at, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, nullptr);
        shown = gtk_widget_get_visible(top);
        if (shown || g_get_monotonic_time() >= until)
            break;
        serveFor(retryMs);
    }
    g_object_unref(window);
    return shown;
}

} // namespace

AVMenuItem AVPageViewDoPopupMenu(AVPageView pageView, AVMenu menu, AVDevCoord x, AVDevCoord y,
                                 ASBool, ASInt32) {
    PageView& pv = PageView::from(pageView);
    Views& v = Views::instance();
    v.requireUI();
    if (!menu || !pv.area())
        fphost::raise(genErrBadParm);
    // A menu of its own, so the menu's place on the bar is untouched; the chosen item runs.
    struct Choice {
        AVMenuItem chosen = nullptr;
        bool done = false;
        GtkWidget* top = nullptr;
    } choice;
    GtkWidget* popup = gtk_menu_new();
    choice.top = popup;
    // Submenus open as the menu bar's do; a choice deep inside takes the whole menu down.
    std::function<void(GtkWidget*, AVMenu)> fill = [&](GtkWidget* shell, AVMenu m) {
        for (AVMenuItem i : m->items) {
            // A separator keeps its entry's enabled state too, as the entry's own test answers.
            const bool separator = i->title == "-";
            GtkWidget* w = separator ? gtk_separator_menu_item_new()
                                     : gtk_menu_item_new_with_label(i->title.c_str());
            gtk_widget_set_sensitive(w, askEnabled(i->enabled));
            if (separator) {
                gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
                continue;
            }
            if (i->submenu) {
                GtkWidget* sub = gtk_menu_new();
                fill(sub, i->submenu);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
            } else {
                g_object_set_data(G_OBJECT(w), "fp-item", i);
                g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer d) {
                                     auto* c = static_cast<Choice*>(d);
                                     c->chosen = static_cast<AVMenuItem>(
                                         g_object_get_data(G_OBJECT(mi), "fp-item"));
                                     gtk_menu_shell_deactivate(GTK_MENU_SHELL(c->top));
                                 }),
                                 &choice);
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
        }
    };
    fill(popup, menu);
    g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer d) {
                         static_cast<Choice*>(d)->done = true;
                     }),
                     &choice);
    gtk_widget_show_all(popup);
    v.activePopup = popup;
    GdkRectangle at{x, y, 1, 1};
    if (popUp(popup, gtk_widget_get_window(pv.area()), at, v.popupGrabWaitMs)) {
        // Up until it is answered: a choice or a dismissal deactivates the menu and takes its
        // window down, and an item's "activate" follows "deactivate" within the same call. The
        // window's state is checked too, so a menu taken down any other way cannot be waited
        // for.
        GtkWidget* top = gtk_widget_get_toplevel(popup);
        while (!choice.done && gtk_widget_get_visible(top))
            g_main_context_iteration(nullptr, TRUE);
    }
    v.activePopup = nullptr;
    gtk_widget_destroy(popup);
    if (choice.chosen)
        AVMenuItemExecute(choice.chosen);
    return choice.chosen;
}

AVCursor AVSysCreateCursorFromPNG(const void* data, ASSize_t length, ASInt32 hotX, ASInt32 hotY) {
    AVCursor c = Views::instance().make<_t_AVCursor>();
    c->image = pixbufFromPNG(data, length);
    c->hotX = hotX;
    c->hotY = hotY;
    return c;
}

void AVSysSetCursor(AVCursor cursor) {
    Views& v = Views::instance();
    v.requireUI();
    if (!cursor)
        cursor = AVSysGetStandardCursor(ARROW_CURSOR);
    GdkDisplay* display = gdk_display_get_default();
    if (!cursor->cursor) {
        cursor->cursor = cursor->image ? gdk_cursor_new_from_pixbuf(display, cursor->image,
                                                                    cursor->hotX, cursor->hotY)
                                       : gdk_cursor_new_for_display(display, cursor->standard);
    }
    // The cursor shows over the page view under the mouse, or the active document's.
    AVPageView pvh = v.mouseView;
    if (!pvh && v.activeDoc && v.activeDoc->view)
        pvh = v.activeDoc->view->handle();
    if (pvh) {
        PageView& pv = PageView::from(pvh);
        if (pv.area())
            if (GdkWindow* w = gtk_widget_get_window(pv.area()))
                gdk_window_set_cursor(w, cursor->cursor);
    }
    v.currentCursor = cursor;
}

namespace {

double number(CosObj o) {
    CosType t = CosObjGetType(o);
    if (t == CosInteger)
        return CosIntegerValue(o);
    if (t == CosReal)
        return CosFloatValue(o);
    return 0;
}

} // namespace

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

} // namespace gtk

} // namespace fphost
