// The report navigator over a checked document's stored findings.
#include "tools/report/report_navigator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/any_info.h"
#include "base/c_locale.h"
#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/report/report_message.h"
#include "view/page_view_drawing.h"

namespace {

// The notes a navigator makes carry names beginning so.
constexpr const char* kNavNotePrefix = "KRVS:Rep";
// This caps the notes of the whole document, not of one page: the store keeps a single running
// count across pages and stops when it reaches this number.
constexpr int kNavMaxNotes = 50;
// A hit's squared centre distance starts below this limit.
constexpr double kNavHitLimit = 10000000.0;

// Mark colours (device RGB) of severities 0..4.
constexpr double kNavSeverityRGB[5][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 0}};

// An integral value as an integer, else a real, as a PDF number object.
CosObj navNumber(CosDoc doc, double v) {
    // 612.0 becomes the integer 612, while 595.275 stays a real. The size limit keeps the cast to
    // a 32-bit integer defined; a NaN fails the first comparison and goes out as a real.
    if (v == std::floor(v) && std::fabs(v) < 2147483647.0)
        return CosNewInteger(doc, false, static_cast<ASInt32>(v));
    return CosNewFloat(doc, false, static_cast<float>(v));
}

CosObj navBoxArray(CosDoc doc, const ReportNavigator::Rect& r) {
    // A PDF rectangle is written lower left corner first, then upper right, so r must already be
    // ordered.
    CosObj a = CosNewArray(doc, false, 4);
    CosArrayPut(a, 0, navNumber(doc, r.x0));
    CosArrayPut(a, 1, navNumber(doc, r.y0));
    CosArrayPut(a, 2, navNumber(doc, r.x1));
    CosArrayPut(a, 3, navNumber(doc, r.y1));
    return a;
}

// A device rectangle of the view in page space, its corners ordered.
ReportNavigator::Rect navPageRect(AVPageView view, AVDevRect device) {
    // The device's y axis can run against the page's, so after the conversion top may lie below
    // bottom. Taking the minimum and maximum of each pair makes the result usable for comparisons
    // whatever the direction; dividing by 65536 turns 16.16 fixed point into points.
    ASFixedRect f{0, 0, 0, 0};
    AVPageViewDeviceRectToPage(view, &device, &f);
    ReportNavigator::Rect r;
    r.x0 = std::min(f.left, f.right) / 65536.0;
    r.x1 = std::max(f.left, f.right) / 65536.0;
    r.y0 = std::min(f.top, f.bottom) / 65536.0;
    r.y1 = std::max(f.top, f.bottom) / 65536.0;
    return r;
}

// A null object is no stream, so this doubles as the test for whether a veil currently exists.
bool navIsStream(CosObj obj) {
    return CosObjGetType(obj) == CosStream;
}

// Runs body and clears the document's needs-save flag again when it was clear before: the
// veil is the view's, not the document's.
template <typename Body>
bool navKeepUnmodified(PDDoc doc, Body&& body) {
    // The flag has to be read before body runs, since making, changing or destroying a Cos object
    // can set it.
    const bool wasModified = doc && (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
    const bool ok = pdfTry(body);
    // The flag is cleared whether body succeeded or not, and left alone when the document already
    // had unsaved changes, which must still be offered for saving.
    if (doc && !wasModified)
        PDDocClearFlags(doc, PDDocNeedsSave);
    return ok;
}

} // namespace

// The order of the steps matters: the store must exist before readCropBox and loadPage, which ask
// it for the page count, and problems_ must have its size before loadPage fills it.
ReportNavigator::ReportNavigator(PDFTool* document, int page, bool* ok, const uint8_t* groups,
                                 const uint8_t* severities)
    : document_(document), page_(page), veil_(CosNewNull()) {
    // Exactly seven bytes are read here and five for the severities; a null pointer keeps the
    // defaults set in the class.
    if (groups)
        std::memcpy(groups_, groups, sizeof(groups_));
    if (severities)
        std::memcpy(severities_, severities, sizeof(severities_));
    const int pages = document_ ? document_->numPages() : 0;
    // The store is made even without a document, so that pageCount and the searches can use it
    // unconditionally; it then simply has no pages.
    store_ = std::make_unique<ReportMessageStore>(std::max(pages, 0), 0);
    const bool read = document_ && store_->readFromDocument(*document_);
    if (ok)
        *ok = read;
    if (read) {
        // The list gets one slot for each message in the whole store, which is enough for any
        // single page, and is not resized afterwards.
        const int total = store_->countMessages();
        if (total > 0)
            problems_.assign(static_cast<size_t>(total), nullptr);
    }
    // The start page is brought into range: page 9 of a document with 5 pages becomes page 4, and
    // a negative page becomes 0.
    if (page_ < 0)
        page_ = 0;
    if (pages > 0 && page_ >= pages)
        page_ = pages - 1;
    readCropBox();
    const int start = page_;
    page_ = -1; // so that loadPage makes the page current
    loadPage(start);
}

// Destroying the veil goes through document_, which the navigator does not own, so the document
// must outlive the navigator.
ReportNavigator::~ReportNavigator() {
    releaseVeil();
}

int ReportNavigator::pageCount() const {
    return store_->pageCount();
}

// The bound is count_ and not the vector's size: slots from count_ on may still hold pointers
// collected for an earlier page.
const ReportMessage* ReportNavigator::problem(int i) const {
    return i >= 0 && i < count_ ? problems_[static_cast<size_t>(i)] : nullptr;
}

// current_ is settled first because the mark's range depends on it. markCount gives at least 1, so
// the upper bound of the clamp is never below 0. An index out of range selects nothing and mark 0.
void ReportNavigator::setCurrent(int problem, int mark) {
    current_ = problem >= 0 && problem < count_ ? problem : -1;
    mark_ = current_ >= 0 ? std::clamp(mark, 0, markCount(current_) - 1) : 0;
}

bool ReportNavigator::hasVeil() const {
    return navIsStream(veil_);
}

void ReportNavigator::readCropBox() {
    // Without a valid page the zeros stay, and the crop box is an empty rectangle at the origin.
    double r[4] = {0, 0, 0, 0};
    if (document_ && page_ >= 0 && page_ < pageCount())
        // The page the user sees: a crop box past the media is cut to it.
        document_->getShownPageBox(page_, "CropBox", r);
    crop_.x0 = std::min(r[0], r[2]);
    crop_.y0 = std::min(r[1], r[3]);
    crop_.x1 = std::max(r[0], r[2]);
    crop_.y1 = std::max(r[1], r[3]);
}

void ReportNavigator::loadPage(int page) {
    if (page != page_) {
        page_ = page;
        readCropBox();
    }
    // The count is reset first, so a page out of range or a report that was not read ends up with
    // no problems instead of the previous page's.
    count_ = 0;
    if (!problems_.empty() && page_ >= 0 && page_ < pageCount())
        count_ = store_->collectForPage(page_, groups_, severities_, problems_.data(),
                                        static_cast<int>(problems_.size()));
    // The old indices refer to the list just replaced, and the veil has its hole at the old mark,
    // so all three are dropped even when the same page is loaded again.
    current_ = -1;
    mark_ = 0;
    releaseVeil();
}

// This changes the filter and not the collected list: the problems shown follow at the next
// loadPage or reloadPage. A group outside 0..6 is ignored.
void ReportNavigator::setGroupFilter(int group, bool on) {
    if (group >= 0 && group < 7)
        groups_[group] = on ? 1 : 0;
}

// As with groups, a severity switched on needs a reload before its problems are listed. One
// switched off disappears from drawMarks at once, since that reads the filter itself, though it
// can still be stepped to until the reload.
void ReportNavigator::setSeverityFilter(int severity, bool on) {
    if (severity >= 0 && severity < 5)
        severities_[severity] = on ? 1 : 0;
}

// The result is 1 for an index out of range as well, so callers can use count - 1 as the last mark
// without a test of their own.
int ReportNavigator::markCount(int problem) const {
    const ReportMessage* m = this->problem(problem);
    return m && m->rectCount() > 0 ? m->rectCount() : 1;
}

ReportNavigator::Rect ReportNavigator::markRect(int problem, int mark) const {
    const ReportMessage* m = this->problem(problem);
    // With current_ at -1 this gives the whole crop box, which is why showCurrent needs no special
    // case for having no current problem.
    if (!m || m->rectCount() == 0)
        return crop_;
    const int k = std::clamp(mark, 0, m->rectCount() - 1);
    const ObjRect& o = m->rects()[static_cast<size_t>(k)];
    Rect r;
    // The corners are ordered before clipping. A rectangle wholly outside the crop box comes out
    // reversed: with a crop box 0..612 wide, a mark at 700..720 gives x0 = 700 and x1 = 612.
    // hitTest then cannot match it, and showCurrent sees a negative width and picks no zoom from
    // it.
    r.x0 = std::max(std::min(o.x0, o.x1), crop_.x0);
    r.y0 = std::max(std::min(o.y0, o.y1), crop_.y0);
    r.x1 = std::min(std::max(o.x0, o.x1), crop_.x1);
    r.y1 = std::min(std::max(o.y0, o.y1), crop_.y1);
    return r;
}

ASFixedRect ReportNavigator::toFixedRect(const Rect& r) {
    ASFixedRect f;
    // Page y grows upwards, so y1 is the top and y0 the bottom.
    f.left = DoubleToFixed(r.x0);
    f.top = DoubleToFixed(r.y1);
    f.right = DoubleToFixed(r.x1);
    f.bottom = DoubleToFixed(r.y0);
    return f;
}

// ---- moving ----

bool ReportNavigator::searchForward(int from) {
    const int before = page_;
    const int last = pageCount() - 1;
    // Without this, a start beyond the last page would skip the loop and leave the old page's
    // count standing as if something had been found.
    count_ = 0;
    // When no later page has problems, the loop ends with the last page loaded and count_ at 0. So
    // the navigator does move: in a document of 5 pages, a search from page 2 that finds nothing
    // stops on page 4.
    for (int p = std::max(from, 0); p <= last; ++p) {
        loadPage(p);
        if (count_ > 0)
            break;
    }
    // Comparing the pages, rather than noting that a page was loaded, reports no change when the
    // search ends where it began.
    return page_ != before;
}

bool ReportNavigator::searchBackward(int from) {
    const int before = page_;
    count_ = 0;
    // The mirror of searchForward: with nothing found it ends on page 0 with no problems.
    for (int p = std::min(from, pageCount() - 1); p >= 0; --p) {
        loadPage(p);
        if (count_ > 0)
            break;
    }
    return page_ != before;
}

bool ReportNavigator::first() {
    bool changed = false;
    // On page 0 with problems there is nothing to search; on any other page, or with an empty
    // list, the search starts again from the first page.
    if (page_ > 0 || count_ == 0)
        changed = searchForward(0);
    mark_ = 0;
    current_ = count_ > 0 ? 0 : -1;
    releaseVeil();
    return changed;
}

bool ReportNavigator::last() {
    bool changed = false;
    if (page_ < pageCount() - 1 || count_ == 0)
        changed = searchBackward(pageCount() - 1);
    if (count_ > 0) {
        current_ = count_ - 1;
        // The last position is the last mark of the last problem, so that previous in mark mode
        // can walk back through its marks.
        mark_ = std::max(markCount(current_) - 1, 0);
    } else {
        current_ = -1;
        mark_ = 0;
    }
    releaseVeil();
    return changed;
}

// Tries the nearest step first: the next mark, then the next problem, then the next page with
// problems. At the last problem of the last page none applies and the position stays. With no
// current problem, current_ is -1 and the second step selects problem 0.
bool ReportNavigator::next(bool markMode) {
    bool changed = false;
    if (markMode && current_ >= 0 && mark_ < markCount(current_) - 1) {
        ++mark_;
    } else if (current_ < count_ - 1) {
        ++current_;
        mark_ = 0;
    } else if (page_ < pageCount() - 1) {
        changed = searchForward(page_ + 1);
        mark_ = 0;
        current_ = count_ > 0 ? 0 : -1;
    }
    releaseVeil();
    return changed;
}

// The mirror of next. With no current problem it goes to an earlier page, even if this page has
// problems.
bool ReportNavigator::previous(bool markMode) {
    bool changed = false;
    if (markMode && mark_ > 0) {
        --mark_;
    } else if (current_ > 0) {
        --current_;
        // In mark mode a problem entered from behind starts at its last mark, so that stepping
        // back visits the marks in the reverse of next's order; otherwise it starts at its first.
        mark_ = markMode ? markCount(current_) - 1 : 0;
    } else if (page_ > 0) {
        changed = searchBackward(page_ - 1);
        if (count_ > 0) {
            current_ = count_ - 1;
            mark_ = markMode ? markCount(current_) - 1 : 0;
        } else {
            current_ = -1;
            mark_ = 0;
        }
    }
    if (mark_ < 0)
        mark_ = 0;
    releaseVeil();
    return changed;
}

// ---- the page view ----

AVDevRect ReportNavigator::deviceRect(AVPageView view, const Rect& r) const {
    return PageViewOrderedDeviceRect(view, toFixedRect(r));
}

// Among the marks containing the point, the one whose centre is nearest wins, not the smallest. A
// problem without rectangles takes part with the whole crop box.
void ReportNavigator::hitTest(AVPageView view, int x, int y, HitStart cycle) {
    double px = 0, py = 0;
    if (view) {
        ASFixedPoint p{0, 0};
        pdfTry([&] { AVPageViewDevicePointToPage(view, x, y, &p); });
        px = p.h / 65536.0;
        py = p.v / 65536.0;
    }
    // BelowCurrent looks at lower indices only. From problem 0, or from no current problem, the
    // range is empty and the selection is cleared; a search with PageTop starts over from the
    // highest index.
    const int start = cycle == HitStart::BelowCurrent ? current_ - 1 : count_ - 1;
    mark_ = 0;
    int found = -1, foundMark = 0;
    double best = kNavHitLimit;
    for (int i = start; i >= 0; --i) {
        for (int k = 0; k < markCount(i); ++k) {
            const Rect r = markRect(i, k);
            if (px < r.x0 || px > r.x1 || py < r.y0 || py > r.y1)
                continue;
            const double cx = (r.x0 + r.x1) / 2 - px, cy = (r.y0 + r.y1) / 2 - py;
            const double d = cx * cx + cy * cy;
            // The strict comparison leaves a tie with the mark met first, which is the one of the
            // higher problem index.
            if (d < best) {
                best = d;
                found = i;
                foundMark = k;
            }
        }
    }
    current_ = found;
    mark_ = found >= 0 ? foundMark : 0;
    releaseVeil();
}

bool ReportNavigator::showCurrent(AVPageView view, MarkZoom autoZoom) {
    if (!view)
        return false;
    bool changed = false;
    pdfTry([&] {
        // The page is turned first, because the aperture and the conversions below relate to the
        // page the view is showing.
        if (AVPageViewGetPageNum(view) != page_) {
            AVPageViewGoTo(view, page_);
            changed = true;
        }
        const double zoom = AVPageViewGetZoom(view) / 65536.0;
        AVDevRect aperture{0, 0, 0, 0};
        AVPageViewGetAperture(view, &aperture);
        const Rect visible = navPageRect(view, aperture);
        const double W = visible.x1 - visible.x0, H = visible.y1 - visible.y0;
        const Rect mark = markRect(current_, mark_);
        const double w = mark.x1 - mark.x0, h = mark.y1 - mark.y0;
        // A mark of no width or height fits any zoom: it is only scrolled into view.
        int z = 0;
        // W * zoom / w is the zoom at which the mark would fill the view's width. With 600 x 800
        // points visible at zoom 1, a mark of 250 x 100 gives min(2.4, 8), truncated to 2. The cap
        // of 1000 keeps a tiny mark's ratio within the range of an int.
        if (w > 0 && h > 0)
            z = static_cast<int>(std::min(std::min(W * zoom / w, H * zoom / h), 1000.0));
        // Only the steps 0, 1, 2 and 4 remain; 0 means that the mark does not fit even at 100
        // percent.
        if (z > 4)
            z = 4;
        else if (z == 3)
            z = 2;
        const auto scrollToMark = [&] {
            const AVDevRect d = deviceRect(view, mark);
            AVPageViewScrollToRect(view, &d, true, true, 10);
        };
        AVPageViewBeginOperation(view);
        // The mark is larger than the visible part, so the view zooms out whatever autoZoom says:
        // to the whole page when z is 0, else to the step found above.
        if (w > W + 1 || h > H + 1) {
            if (z == 0) {
                AVPageViewZoomTo(view, AVZoomFitPage, 0);
            } else {
                AVPageViewZoomTo(view, AVZoomNoVary, z * fixedOne);
                scrollToMark();
            }
            // The factor 0.7 avoids small jumps: with z = 4 the view zooms in from 2 (2.8 > 2) but
            // stays at 3.
            changed = true;
        } else if (autoZoom == MarkZoom::ToMark && 0.7 * z > zoom) {
            AVPageViewZoomTo(view, AVZoomNoVary, z * fixedOne);
            scrollToMark();
            changed = true;
        } else if (mark.x0 < visible.x0 + 1 || mark.x1 > visible.x1 - 1 ||
                   mark.y0 < visible.y0 + 1 || mark.y1 > visible.y1 - 1) {
            // The mark fits at the present zoom but touches or passes the view's edge, within a
            // point, so scrolling is enough.
            scrollToMark();
            changed = true;
        }
        AVPageViewEndOperation(view);
    });
    return changed;
}

// The form's content is written in page coordinates, covering the whole crop box with the current
// mark's hole fixed in it. The hole cannot move afterwards, so a change of mark needs releaseVeil
// and a new build.
bool ReportNavigator::buildVeil() {
    if (!document_ || !document_->getPDDoc())
        return false;
    const CosDoc cos = document_->getCosDoc();
    PDFContentBuf content(document_->getTempFolder().narrow().c_str(), 1024);
    // All four inks at zero give white; the opacity comes from the graphics state GS1 defined
    // below.
    content.Write("0 0 0 0 k\n/GS1 gs\n");
    content.Write(formatC("%.2lf %.2lf %.2lf %.2lf re\n", crop_.x0, crop_.y0, crop_.x1 - crop_.x0,
                          crop_.y1 - crop_.y0)
                      .c_str());
    // For a crop box 0 0 612 792 and a mark from 100,200 to 150,260 this writes "100 260 50 -60
    // re": the negative height reverses the direction and the windings cancel. A current problem
    // without rectangles cuts out the whole veil. With no current problem the veil has no hole.
    if (current_ >= 0) {
        // Run the other way round: under the non-zero rule this cuts the hole.
        const Rect m = markRect(current_, mark_);
        content.Write(
            formatC("%.2lf %.2lf %.2lf %.2lf re\n", m.x0, m.y1, m.x1 - m.x0, m.y0 - m.y1).c_str());
    }
    // Both rectangles must be filled by one operator; filled separately, the second would paint
    // over the hole's place.
    content.Write("f\n");
    return navKeepUnmodified(document_->getPDDoc(),
                             [&] {
                                 using namespace cosnames;
                                 CosObj attrs = CosNewDict(cos, false, 6);
                                 pdfDictPut(attrs, "Type", newName(cos, "XObject"));
                                 pdfDictPut(attrs, "Subtype", newName(cos, "Form"));
                                 pdfDictPut(attrs, "FormType", CosNewInteger(cos, false, 1));
                                 pdfDictPut(attrs, "BBox", navBoxArray(cos, crop_));
                                 CosObj matrix = CosNewArray(cos, false, 6);
                                 // The identity matrix keeps form space equal to page space, so
                                 // BBox can be given in page coordinates.
                                 const int m[6] = {1, 0, 0, 1, 0, 0};
                                 for (int i = 0; i < 6; ++i)
                                     CosArrayPut(matrix, i, CosNewInteger(cos, false, m[i]));
                                 pdfDictPut(attrs, "Matrix", matrix);
                                 CosObj resources = CosNewDict(cos, false, 2);
                                 CosObj procSet = CosNewArray(cos, false, 1);
                                 CosArrayPut(procSet, 0, newName(cos, "PDF"));
                                 pdfDictPut(resources, "ProcSet", procSet);
                                 CosObj gs = CosNewDict(cos, false, 3);
                                 pdfDictPut(gs, "Type", newName(cos, "ExtGState"));
                                 // Overprint is off for the fill: with it on, zero ink amounts
                                 // could leave the page's colours as they are.
                                 pdfDictPut(gs, "op", CosNewBoolean(cos, false, false));
                                 pdfDictPut(gs, "ca", CosNewFloat(cos, false, 0.75f));
                                 CosObj states = CosNewDict(cos, false, 1);
                                 pdfDictPut(states, "GS1", gs);
                                 pdfDictPut(resources, "ExtGState", states);
                                 pdfDictPut(attrs, "Resources", resources);
                                 ASStm stm = content.getStream();
                                 // Leaving here keeps veil_ null, so the stream test at the end
                                 // makes the result false although body ended normally.
                                 if (!stm)
                                     return;
                                 DURING
                                 veil_ = CosNewStream(cos, true, stm, 0, true, attrs, CosNewNull(),
                                                      content.totalWritten());
                                 HANDLER
                                 ASStmClose(stm);
                                 // The exception is passed on after the stream is closed, so the
                                 // stream is closed on both paths and the caller still learns of
                                 // the failure.
                                 RERAISE();
                                 END_HANDLER
                                 ASStmClose(stm);
                             }) &&
           navIsStream(veil_);
}

// Changing BBox limits which part of the finished veil shows, without writing its content again.
// The old box is replaced, so each drawing must set its own.
bool ReportNavigator::setVeilBox(const Rect& box) {
    if (!navIsStream(veil_) || !document_)
        return false;
    return navKeepUnmodified(document_->getPDDoc(), [&] {
        pdfDictPut(CosStreamDict(veil_), "BBox", navBoxArray(document_->getCosDoc(), box));
    });
}

void ReportNavigator::drawMarks(AVPageView view, MarkArea focus, const AVDevRect* update) {
    if (!view)
        return;
    AVDevRect clip{0, 0, 0, 0};
    bool clipped = false;
    if (focus == MarkArea::CurrentMark) {
        if (current_ < 0)
            return;
        clip = deviceRect(view, markRect(current_, mark_));
        clipped = true;
        // The update rectangle's corners may come in any order, hence the minimum and maximum. If
        // it misses the mark, nothing is drawn.
        if (update) {
            clip.left = std::max(clip.left, std::min(update->left, update->right));
            clip.top = std::max(clip.top, std::min(update->top, update->bottom));
            clip.right = std::min(clip.right, std::max(update->left, update->right));
            clip.bottom = std::min(clip.bottom, std::max(update->top, update->bottom));
            if (clip.right <= clip.left || clip.bottom <= clip.top)
                return;
        }
    } else if (update) {
        clip = *update;
        clipped = true;
    }
    // The veil is built at the first drawing and kept for later ones until a move or a page change
    // releases it.
    if (!navIsStream(veil_) && !buildVeil())
        return;
    pdfTry([&] {
        AVDevRect into;
        if (clipped) {
            // The form's box and the target rectangle must cover the same area, or the veil's hole
            // would not lie over the mark.
            setVeilBox(navPageRect(view, clip));
            into = clip;
        } else {
            setVeilBox(crop_);
            into = deviceRect(view, crop_);
        }
        if (into.right > into.left && into.bottom > into.top)
            AVPageViewDrawCosObj(view, veil_, &into);
        // Going up in severity paints the errors last, on top of lesser marks at the same place.
        for (int severity = 1; severity <= 4; ++severity) {
            if (!severities_[severity])
                continue;
            PDColorValueRec colour{};
            colour.space = PDDeviceRGB;
            for (int c = 0; c < 3; ++c)
                colour.value[c] = DoubleToFixed(kNavSeverityRGB[severity][c]);
            AVPageViewSetColor(view, &colour);
            for (int i = 0; i < count_; ++i) {
                if (problems_[static_cast<size_t>(i)]->severity != severity)
                    continue;
                for (int k = 0; k < markCount(i); ++k) {
                    AVDevRect d = deviceRect(view, markRect(i, k));
                    // The outline is drawn one pixel outside the mark on each side, so that a mark
                    // without width or height still has a visible frame.
                    d.left -= 1;
                    d.top -= 1;
                    d.right += 1;
                    d.bottom += 1;
                    // Marks wholly outside the clip are skipped; one that overlaps it is drawn in
                    // full.
                    if (clipped && (d.right < clip.left || d.left > clip.right ||
                                    d.bottom < clip.top || d.top > clip.bottom))
                        continue;
                    const bool isCurrent = i == current_ && k == mark_;
                    AVPageViewDrawRectOutline(view, &d, isCurrent ? 3 : 1, nullptr, 0);
                    // On a mark under 5 pixels the diagonals would fill the frame. The polyline
                    // needs no second call, as the segment joining the two diagonals runs along
                    // the top edge.
                    if (d.right - d.left >= 5 && d.bottom - d.top >= 5) {
                        // Lower left, upper right, upper left, lower right: both diagonals.
                        const AVDevPoint line[4] = {{d.left, d.bottom},
                                                    {d.right, d.top},
                                                    {d.left, d.top},
                                                    {d.right, d.bottom}};
                        AVPageViewDrawPolyline(view, line, 4, false);
                    }
                }
            }
        }
    });
}

// The null rectangle invalidates the whole view, since the veil around the current mark covers the
// page and not just the mark.
void ReportNavigator::invalidateCurrent(AVPageView view) {
    if (view && current_ >= 0)
        pdfTry([&] { AVPageViewInvalidateRect(view, nullptr); });
}

void ReportNavigator::invalidateAll(AVPageView view) {
    if (view)
        pdfTry([&] {
            AVPageViewInvalidateRect(view, nullptr);
            AVPageViewDrawNow(view);
        });
    // The veil goes last, so that one built during the immediate redraw is dropped too.
    releaseVeil();
}

// ---- notes ----

bool ReportNavigator::addNotes() {
    // The notes follow the navigator's present filters, whether or not the page was reloaded after
    // they changed.
    return document_ && store_->addNotes(*document_, kNavMaxNotes, groups_, severities_);
}

bool ReportNavigator::removeNotes() {
    if (!document_)
        return false;
    AnyInfo* info = document_->getInfo();
    for (int p = 0; p < pageCount(); ++p) {
        // The removal's failure shows as a rise in the tool's error count, so errors from earlier
        // work do not stop the loop. Without an info object all pages are gone through and the
        // result is true.
        const int before = info ? info->errors() : 0;
        document_->removeAnnots(p, kNavNotePrefix);
        if (info && info->errors() > before)
            return false;
    }
    return true;
}

void ReportNavigator::releaseVeil() {
    // Safe to call repeatedly: without a stream there is nothing to destroy.
    if (!navIsStream(veil_)) {
        veil_ = CosNewNull();
        return;
    }
    PDDoc doc = document_ ? document_->getPDDoc() : nullptr;
    // The veil was made as an indirect object of the document, so dropping the handle alone would
    // leave it there.
    navKeepUnmodified(doc, [&] { CosObjDestroy(veil_); });
    veil_ = CosNewNull();
}
