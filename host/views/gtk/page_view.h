// A document's page view: one page at a zoom factor in a scrolled GTK drawing area, the device
// space the plug-in draws in, and the routing of mouse and keys to the active tool.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <string>

#include "views/view_state.h"

namespace fphost {

class PageView : public DocView {
public:
    // Builds the widget into `window` (a GtkWindow) when there is one.
    PageView(AVDoc doc, GtkWidget* window);
    ~PageView() override;
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    AVPageView handle() override { return reinterpret_cast<AVPageView>(this); }
    static PageView& from(AVPageView pv); // raises genErrBadParm for null

    AVDoc doc() const { return doc_; }
    PDDoc pdDoc() const { return pdDoc_; }
    PDPage page() const { return page_; }
    int pageNum() const override { return pageNum_; }
    double zoom() const { return zoom_; }
    GtkWidget* area() const override { return area_; }

    void goTo(int pageNum) override;
    PDLayoutMode layoutMode() const { return layout_; }
    void setLayoutMode(PDLayoutMode mode);
    // Operations gather invalidations until the outermost ends.
    void beginOperation() { ++operations_; }
    void endOperation();
    void setZoom(double zoom); // within 1/64 and maxZoom()
    double maxZoom() const;    // the largest zoom whose canvas the view can hold for this page
    void fitPage();

    // Device space: pixels of the whole page canvas, origin top left; the page sits at a margin.
    void pageToDevice(double x, double y, double* dx, double* dy) const;
    void deviceToPage(double dx, double dy, double* x, double* y) const;
    AVDevRect aperture() const;
    void scrollTo(double left, double top);

    // Drawing for the plug-in, straight into the shown image; invalidate restores the page there.
    void setColor(const PDColorValueRec& color) { color_ = color; }
    cairo_t* beginDraw(); // null without a widget
    void endDraw(cairo_t* cr);
    void invalidate(const AVDevRect* rect);
    void drawNow();
    void contentsChanged(bool redraw = true) override;
    void pagesChanged() override;

    // The rendered page (without plug-in drawing) and the shown image, for tests; a drawing
    // still due is made first.
    cairo_surface_t* pageImage() {
        renderIfDue();
        return pageImage_;
    }
    cairo_surface_t* shownImage() {
        renderIfDue();
        return shown_;
    }

    // Mouse and keys, from GTK events or scripted input.
    // Plug-in handlers are asked first; the active tool gets what none handled.
    void press(AVDevCoord x, AVDevCoord y, ASUns32 modifiers, int clickNo);
    void rightPress(AVDevCoord x, AVDevCoord y, ASUns32 modifiers); // handlers only
    void adjustCursor(AVDevCoord x, AVDevCoord y);
    void key(ASUns16 key, ASUns32 modifiers);

private:
    void loadPage();
    void render();
    // A run that inserts or deletes pages one by one tells the view of each; it draws its page
    // once, when the main loop next turns (before GTK lays out or paints; not sooner than a
    // tenth of a second after the last drawing), or when its image is next asked for.
    void renderSoon();
    void renderIfDue();
    static gboolean renderDue(gpointer data);
    void restoreRect(int x, int y, int w, int h);
    void runDrawProcs(const AVDevRect& r);
    double shownWidth() const; // the crop box as shown (turned), in points
    double shownHeight() const;
    int canvasWidth() const;
    int canvasHeight() const;

    AVDoc doc_;
    PDDoc pdDoc_; // the view's own reference
    PDPage page_ = nullptr;
    int pageNum_ = 0;
    double zoom_ = 1.0;
    ASFixedRect box_{};      // crop box of the page, in points
    int rotate_ = 0;         // the page's rotation, clockwise
    bool stale_ = false;     // the contents changed without a redraw asked for
    guint renderSource_ = 0; // the drawing renderSoon asked for, while it is due
    gint64 lastRender_ = 0;  // when the page was last drawn (monotonic clock)
    static constexpr int kMargin = 12;
    PDColorValueRec color_{PDDeviceGray, {0, 0, 0, 0}};
    GtkWidget* scroller_ = nullptr;
    GtkWidget* area_ = nullptr;
    cairo_surface_t* pageImage_ = nullptr;
    cairo_surface_t* shown_ = nullptr;
    bool inClick_ = false;
    PDLayoutMode layout_ = PDLayoutSinglePage;
    int operations_ = 0;
    bool pendingValid_ = false;
    AVDevRect pending_{}; // invalidated during an operation
};

// The matrix from user space to the device space of a page image (y down, origin at the top
// left of the crop box as shown), for a crop box turned clockwise by `rotate` degrees.
void pageToDeviceMatrix(const ASFixedRect& box, int rotate, double zoom, double m[6]);
// Renders a page at a zoom (pixels per point) into a new RGB24 surface of the crop box, turned
// by the page's rotation, or null.
cairo_surface_t* renderPageSurface(PDPage page, double zoom);
// Renders the first page of a PDF file into a square pixbuf of `pixels`, or null.
GdkPixbuf* renderFirstPageToPixbuf(const std::string& path, int pixels);

} // namespace fphost
