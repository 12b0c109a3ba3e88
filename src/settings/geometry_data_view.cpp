// The geometry model in the host's page view: the overlay of the current mode (page boxes, the
// edited box, cut and tile lines, the content box, bleed places), dragging it with the mouse,
// snapping the edited box to the page's objects, and measuring distances and angles between
// two points.
#include "settings/geometry_data.h"

#include <cmath>
#include <cstdio>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "base/obj_rect.h"
#include "base/text_convert.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/fonts/pdf_font_set.h"
#include "settings/grid_data.h"
#include "settings/page_box_set.h"
#include "settings/split_data.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"
#include "trapping/layer.h"
#include "trapping/page.h"

namespace {

struct GeoRGB {
    double r, g, b;
};
constexpr GeoRGB kGeoRed{1, 0, 0};
constexpr GeoRGB kGeoGreen{0, 1, 0};
constexpr GeoRGB kGeoBlue{0, 0, 1};
// Half the arm of a measuring cross, and its line width (pixels).
constexpr int kGeoCrossPixels = 10;
constexpr int kGeoCrossWidth = 2;
// Snapping finds objects within this many device pixels.
constexpr double kGeoSnapPixels = 2;
constexpr double kGeoPi = 3.141592653589793;

// The drag's step callback: keeps the last rectangle and hands it on to the panel's.
struct GeoDragStep {
    TrfmTool::StepProc panel;
    void* data;
    // Starts as the rectangle before the drag, so it is valid even if no step arrives; moved tells
    // the two cases apart.
    double last[4];
    bool moved;
};

// Stores the step before calling the panel, which may be null. TrackDrag takes its final rectangle
// from here.
void geoDragStep(const double box[4], void* data) {
    auto* step = static_cast<GeoDragStep*>(data);
    for (int i = 0; i < 4; ++i)
        step->last[i] = box[i];
    step->moved = true;
    if (step->panel)
        step->panel(box, step->data);
}

} // namespace

int GeometryData::CursorForEdges(int edges) const {
    return boxSet_ ? boxSet_->cursorForEdges(edges) : 0;
}

// Draws the current mode's boxes and lines, then the grid and the measuring crosses on top. Boxes
// go out in lengthUnit_, except for the grid lines, which are in points. Without a box set or page
// view nothing is drawn.
void GeometryData::DrawOverlay() {
    if (!boxSet_ || !pageView_)
        return;
    auto draw = [this](const double* box, const GeoRGB& c) {
        boxSet_->drawBoxes(pageView_, box, lengthUnit_, c.r, c.g, c.b);
    };
    const int page = GetCurrentPage();
    switch (mode) {
    case kModeBoxes:
        draw(pageBox(boxKind), kGeoRed);
        draw(editedBox, kGeoGreen);
        break;
    case kModeProofColor:
        for (int k = 0; k < 5; ++k)
            if (proofDraw[k])
                draw(pageBoxes[k], kGeoGreen);
        break;
    case kModeSplit: {
        draw(pageBoxes[3], splitMode == 1 ? kGeoGreen : kGeoRed);
        // Cut lines take mirroring from the split data, tiles from tileMirror: 1 mirrors even page
        // numbers, 2 odd ones. Mirrored lines are blue instead of green.
        const bool mirrored = splitMode == 0 ? split_ && split_->IsMirrored(page)
                                             : (tileMirror == 1 && page % 2 == 0) ||
                                                   (tileMirror == 2 && page % 2 != 0);
        const GeoRGB& lineColour = mirrored ? kGeoBlue : kGeoGreen;
        if (splitMode == 0 && split_) {
            for (int i = 1; i < split_->partCount(); ++i) {
                double line[4];
                GetSplitLineRect(line, i, nullptr);
                draw(line, lineColour);
            }
        } else if (splitMode == 2) {
            // Bit 0 of corner starts the tiles at the right instead of the left, bit 1 at the
            // bottom instead of the top. Mirroring flips only the horizontal start.
            int corner = tileMode;
            if (mirrored)
                corner ^= 1;
            const double* trim = pageBoxes[3];
            const double onePoint = ConvertLength(1, kUnitPoint, lengthUnit_);
            // With a TrimBox from 0 to 100 and tiles 30 wide, lines fall at 30, 60 and 90 from the
            // left, or at 70, 40 and 10 from the right. A line within one point of the far edge is
            // left out, so none doubles the TrimBox edge. The test for a positive width also keeps
            // the loop from running forever.
            if (tileWidth > 0)
                for (double x = corner & 1 ? trim[2] - tileWidth : trim[0] + tileWidth;
                     corner & 1 ? x > trim[0] + onePoint : x < trim[2] - onePoint;
                     x += corner & 1 ? -tileWidth : tileWidth) {
                    const double line[4] = {x, trim[1], x, trim[3]};
                    draw(line, lineColour);
                }
            if (tileHeight > 0)
                for (double y = corner & 2 ? trim[1] + tileHeight : trim[3] - tileHeight;
                     corner & 2 ? y < trim[3] - onePoint : y > trim[1] + onePoint;
                     y += corner & 2 ? tileHeight : -tileHeight) {
                    const double line[4] = {trim[0], y, trim[2], y};
                    draw(line, lineColour);
                }
        }
        break;
    }
    case kModeContent:
        if (center)
            draw(pageBox(contentAnchorBox), kGeoBlue);
        // A box already drawn in blue as the anchor is not painted over in red.
        if (clip && !(center && clipBox == contentAnchorBox))
            draw(pageBox(clipBox), kGeoRed);
        if (opti && !(center && optiBox == contentAnchorBox))
            draw(pageBox(optiBox), kGeoRed);
        draw(contentBox, kGeoGreen);
        break;
    case kModeBleed:
        draw(pageBoxes[3], kGeoGreen);
        draw(pageBoxes[2], kGeoBlue);
        DrawBleedGaps();
        break;
    default:
        draw(pageBoxes[3], kGeoGreen);
        break;
    }
    if ((mode == kModeProofColor || (mode == kModeMarks && useTrimMarks)) && useGrid && grid_ &&
        tool_) {
        // The grid's lines, relative to the CropBox, in points from its bottom.
        const double* crop = pageBoxes[1];
        // The grid reports positions relative to the CropBox, so its corner is converted to points
        // once and added to each line.
        const double cx = ConvertLength(crop[0], lengthUnit_, kUnitPoint);
        const double cy = ConvertLength(crop[1], lengthUnit_, kUnitPoint);
        grid_->ForEachPageBox(
            tool_.get(), page,
            [&](double x0, double y0, double x1, double y1) {
                const double line[4] = {cx + x0, cy + y0, cx + x1, cy + y1};
                boxSet_->drawBoxes(pageView_, line, kUnitPoint, kGeoBlue.r, kGeoBlue.g,
                                   kGeoBlue.b);
                return true;
            },
            gridBox, kUnitPoint, GridData::LineY::FromCropBottom);
    }
    // A negative measureCount means that no measurement is running.
    if (measureCount >= 0)
        DrawMeasureMarks();
}

// Marks the areas that DrawOverlay paints as needing a redraw. boxes covers the page boxes, items
// the edited box, content box, lines and grid, and update draws the view at once. Callers that
// change a box need to call this while the old values still stand, or the old outline is not
// covered.
void GeometryData::InvalidateOverlay(OverlayParts parts) {
    if (!boxSet_ || !pageView_)
        return;
    auto invalidate = [this](const double* box) {
        boxSet_->invalidateBoxes(pageView_, box, lengthUnit_, ViewRedraw::Later);
    };
    if (parts.boxes) {
        switch (mode) {
        case kModeBoxes:
            invalidate(pageBox(boxKind));
            break;
        case kModeProofColor:
            for (int k = 0; k < 5; ++k)
                if (proofDraw[k])
                    invalidate(pageBoxes[k]);
            break;
        case kModeContent:
            if (center)
                invalidate(pageBox(contentAnchorBox));
            if (clip && !(center && clipBox == contentAnchorBox))
                invalidate(pageBox(clipBox));
            if (opti && !(center && optiBox == contentAnchorBox))
                invalidate(pageBox(optiBox));
            break;
        // This mode's default TrimBox outline is not invalidated here; its grid area is handled
        // under items.
        case kModeMarks:
            break;
        default:
            invalidate(pageBoxes[3]);
            break;
        }
    }
    if (parts.items) {
        if (mode == kModeBoxes) {
            invalidate(editedBox);
        } else if (mode == kModeContent) {
            invalidate(contentBox);
        } else if (mode == kModeSplit) {
            // Cut and tile lines lie inside the TrimBox.
            double trim[4];
            // The whole TrimBox is invalidated rather than single lines, so the same call covers
            // cuts before and after they move. InvalidatePageRect takes points plus a margin in
            // pixels.
            for (int i = 0; i < 4; ++i)
                trim[i] = ConvertLength(pageBoxes[3][i], lengthUnit_, kUnitPoint);
            InvalidatePageRect(trim, 2);
        } else if ((mode == kModeProofColor || mode == kModeMarks) && grid_) {
            double crop[4];
            for (int i = 0; i < 4; ++i)
                crop[i] = ConvertLength(pageBoxes[1][i], lengthUnit_, kUnitPoint);
            InvalidatePageRect(crop, 2);
        }
    }
    if (parts.update) {
        // Drawing comes after the areas are marked. A raised error is swallowed, since the empty
        // handler just carries on.
        DURING
        AVPageViewDrawNow(pageView_);
        HANDLER
        END_HANDLER
    }
}

void GeometryData::UpdateView(ViewRedraw redraw) {
    InvalidateOverlay({.boxes = true, .items = true, .update = redraw == ViewRedraw::Now});
}

// Returns the edges a drag at this point would move, as bits: 1 left, 2 right, 4 bottom, 8 top,
// and 15 for the whole box. Zero means nothing can be dragged.
int GeometryData::grabbedEdges(int x, int y) {
    if (!boxSet_ || !pageView_)
        return 0;
    // Must precede the hit test, because it fills the dragRect_ tested next and the draggedPart_
    // used below.
    FindSplitPart(x, y);
    int edges = boxSet_->hitTest(pageView_, x, y, dragRect_, lengthUnit_);
    if (mode == kModeSplit && split_) {
        const int last = split_->partCount() - 1;
        if (splitAcross) {
            // Only edges on a cut may move. In a row of three, a hit of 15 becomes 2 on the first
            // part, 3 on the middle one and 1 on the last. A single part ends at 0.
            edges &= 3;
            if (draggedPart_ == 0)
                edges &= ~1;
            if (draggedPart_ == last)
                edges &= ~2;
        } else {
            // Top and bottom stay. Part 0 is the topmost, so it loses the top bit and the last
            // part loses the bottom bit.
            edges &= 12;
            if (draggedPart_ == 0)
                edges &= ~8;
            if (draggedPart_ == last)
                edges &= ~4;
        }
    } else if (mode == kModeContent) {
        // The content box can be moved but not resized, so a hit on a single edge counts as none.
        edges = edges == 15 ? 15 : 0;
    }
    return edges;
}

// Asking for a cursor also updates draggedPart_ and dragRect_ through grabbedEdges, so those
// fields follow the last queried point.
int GeometryData::GetCursorAt(int x, int y) {
    if (!boxSet_)
        return 0;
    return CursorForEdges(grabbedEdges(x, y));
}

// Runs one complete drag from the press at (x, y) and returns whether something changed. Any
// measurement is stopped first. The callback gets the rectangle during the drag, but the model is
// updated only after it ends.
bool GeometryData::TrackDrag(int x, int y, TrfmTool::StepProc callback, void* data) {
    ASUns32 modifiers = 0;
    DURING
    modifiers = AVSysGetModifiers();
    HANDLER
    END_HANDLER
    StopMeasuring();
    if (!boxSet_ || !pageView_)
        return false;
    const int edges = grabbedEdges(x, y);
    double old[4];
    for (int i = 0; i < 4; ++i)
        old[i] = dragRect_[i];
    // This modifier, alone and in box mode, moves one edge to an object instead of starting a
    // drag. The callback is then called once, with the final box.
    if (modifiers == 4 && mode == kModeBoxes) {
        double rect[4] = {dragRect_[0], dragRect_[1], dragRect_[2], dragRect_[3]};
        if (!SnapBoxToObjects(rect, x, y))
            return false;
        // The old outline has to be invalidated before editedBox is overwritten.
        boxSet_->invalidateBoxes(pageView_, editedBox, lengthUnit_, ViewRedraw::Later);
        for (int i = 0; i < 4; ++i)
            editedBox[i] = rect[i];
        currentSet_ = kSetCustom;
        if (callback)
            callback(rect, data);
        return true;
    }
    if (edges == 0) {
        ShowMessages({});
        return false;
    }
    GeoDragStep step{callback, data, {old[0], old[1], old[2], old[3]}, false};
    double box[4] = {old[0], old[1], old[2], old[3]};
    // A drag counts only if dragBox reports success and at least one step came in. The modifier
    // bit is passed on as its last argument.
    const bool changed = boxSet_->dragBox(pageView_, x, y, edges, box, lengthUnit_, geoDragStep,
                                          &step, (modifiers & 1) != 0) &&
                         step.moved;
    if (changed) {
        if (mode == kModeBoxes) {
            boxSet_->invalidateBoxes(pageView_, old, lengthUnit_, ViewRedraw::Later);
            currentSet_ = kSetCustom;
            for (int i = 0; i < 4; ++i)
                editedBox[i] = step.last[i];
        } else if (mode == kModeSplit && split_) {
            InvalidateOverlay({.items = true});
            // Works out the sizes from the last step and the draggedPart_ that grabbedEdges set at
            // the start of this drag.
            AdjustSplitByDrag(step.last);
        } else if (mode == kModeContent && tool_) {
            boxSet_->invalidateBoxes(pageView_, old, lengthUnit_, ViewRedraw::Later);
            // The page's boxes move the other way, so the content is shown moved with the mouse
            // while it stays where it is in the page's space: the content box keeps its values.
            boxSet_->shiftBoxes(tool_.get(), GetCurrentPage(), step.last[0] - old[0],
                                step.last[1] - old[1], lengthUnit_, TrfmTool::Snapshot::TakenFirst);
            RefreshPageBoxes();
        }
    }
    ShowMessages({.clearList = true});
    return changed;
}

// Moves the one edge of rect nearest to the mouse onto the matching edge of the object under it.
// rect is in lengthUnit_ and is written only on success, so a false return leaves it unchanged.
bool GeometryData::SnapBoxToObjects(double rect[4], int x, int y) {
    if (!tool_ || !pageView_)
        return false;
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = ConvertLength(rect[i], lengthUnit_, kUnitPoint);
    double px = 0, py = 0;
    DeviceToPage(x, y, px, py);
    // The edge nearest to the point.
    const double dl = std::fabs(r[0] - px), db = std::fabs(r[1] - py);
    const double dr = std::fabs(r[2] - px), dt = std::fabs(r[3] - py);
    int edge;
    // The comparisons are strict, so when the top ties for nearest, another edge wins; between
    // left and bottom a tie goes to the left.
    if (dt < dl && dt < db && dt < dr)
        edge = 3;
    else if (dr < dl && dr < db)
        edge = 2;
    else if (dl > db)
        edge = 1;
    else
        edge = 0;
    // The parsed page is kept in trapPage_, so later snaps skip the parsing as long as it is set.
    if (!trapPage_) {
        AnyInfo* info = context_ ? context_->info() : nullptr;
        // The shared info may already hold errors from earlier work, so only an increase over this
        // count is blamed on parsing. Without a context a local sink counts from zero.
        const int errors = info ? info->errors() : 0;
        std::string fonts, cmaps;
        findFontResourceFolders(tool_->getResourceFolder().osPath().c_str(), fonts, cmaps);
        const std::string temp = tool_->getTempFolder().osPath();
        AnyInfo sink;
        auto* made =
            new Page(tool_->getPDDoc(), GetCurrentPage(), info ? info : &sink, temp.c_str(),
                     fonts.c_str(), Page::Thumbs::Unused, ObjText::Glyphs::Skipped,
                     Page::Contents::Parsed, Page::Shapes::AsDrawn, 2);
        trapPage_ = ObjRef<Page>::adopt(made);
        if ((info ? info->errors() : sink.errors()) > errors || !made->root()) {
            // A page that failed is dropped, so the next attempt parses again instead of using it.
            trapPage_ = ObjRef<Page>();
            ShowMessages({});
            return false;
        }
    }
    double zoom = 1;
    DURING
    zoom = AVPageViewGetZoom(pageView_) / 65536.0;
    HANDLER
    END_HANDLER
    if (zoom <= 0)
        zoom = 1;
    // The zoom is a 16.16 fixed-point number. Dividing by it keeps the reach constant on screen:
    // at zoom 2, two pixels are one point, which is then turned into the micrometres of the parsed
    // page. The fallback to 1 avoids a division by zero.
    const double tolerance = kGeoSnapPixels / zoom * Page::kMicrometresPerPoint;
    Layer* hit = trapPage_->topmostHit(px * Page::kMicrometresPerPoint,
                                       py * Page::kMicrometresPerPoint, tolerance, nullptr);
    if (!hit)
        return false;
    // adopt takes over the reference returned by getBBox, so the rectangle is released on return.
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(hit->getBBox());
    if (!box)
        return false;
    const double toPoints = 1 / Page::kMicrometresPerPoint;
    const double edges[4] = {box->x0 * toPoints, box->y0 * toPoints, box->x1 * toPoints,
                             box->y1 * toPoints};
    // Both arrays run left, bottom, right, top, so one index picks the same side. The other three
    // sides keep their values.
    r[edge] = edges[edge];
    for (int i = 0; i < 4; ++i)
        rect[i] = ConvertLength(r[i], kUnitPoint, lengthUnit_);
    return true;
}

void GeometryData::MoveContent(double x, double y) {
    if (!tool_ || !boxSet_)
        return;
    // The content is to lie at (x, y) from the centre box: the page's boxes move the other way,
    // so the content itself stays untouched.
    const double* anchor = pageBox(contentAnchorBox);
    // The shift is the wanted offset minus the present one. With the anchor's left at 10, the
    // content's at 25 and x = 5, dx is 5 - 15 = -10, so the content appears 10 further left.
    const double dx = x - (contentBox[0] - anchor[0]);
    const double dy = y - (contentBox[1] - anchor[1]);
    boxSet_->shiftBoxes(tool_.get(), GetCurrentPage(), dx, dy, lengthUnit_,
                        TrfmTool::Snapshot::TakenFirst);
    RefreshPageBoxes();
    ShowMessages({.clearList = true});
}

// Setting measureCount to 0 turns measuring on and makes the next click the first point. The
// modifiers held now decide for the whole measurement whether each pair is followed by a new one.
void GeometryData::StartMeasuring() {
    StopMeasuring();
    ASUns32 modifiers = 0;
    DURING
    modifiers = AVSysGetModifiers();
    HANDLER
    END_HANDLER
    measureCount = 0;
    measureContinuous = (modifiers & 1) != 0 || (modifiers & 4) != 0;
    if (context_) {
        context_->ClearMessageList();
        if (context_->reportList)
            context_->reportList->AddNarrowText(kReportInfo, "IDS_STAT_MEASURE_TOOL",
                                                ReportRepeat::Add);
    }
}

// Records one point and follows the mouse until the button is released. measureCount is the number
// of points taken so far, and k is the slot being written.
void GeometryData::AddMeasurePoint(int x, int y) {
    if (measureCount < 0 || !pageView_)
        return;
    // After a finished pair, single measuring keeps the first point and lets the click replace the
    // second; continuous measuring starts over.
    if (measureCount > 1)
        measureCount = measureContinuous ? 0 : 1;
    const int k = measureCount;
    auto take = [&](int dx, int dy) {
        ASFixedPoint p{0, 0};
        DURING
        AVPageViewDevicePointToPage(pageView_, dx, dy, &p);
        HANDLER
        END_HANDLER
        measurePoints[k][0] = p.h / 65536.0;
        measurePoints[k][1] = p.v / 65536.0;
    };
    take(x, y);
    ShowMeasureText();
    bool down = false;
    DURING
    down = AVSysMouseIsStillDown();
    HANDLER
    END_HANDLER
    while (down) {
        // The text is refreshed only when the position changes. An error while polling clears
        // down, so the loop cannot hang.
        AVDevCoord mx = x, my = y;
        DURING
        AVPageViewGetMousePosition(pageView_, &mx, &my);
        down = AVSysMouseIsStillDown();
        HANDLER
        down = false;
        END_HANDLER
        if (mx != x || my != y) {
            x = mx;
            y = my;
            take(x, y);
            ShowMeasureText();
        }
    }
    // The second point is laid on the first until it is taken, so both crosses coincide and
    // MeasureText shows no distance.
    if (k == 0) {
        measurePoints[1][0] = measurePoints[0][0];
        measurePoints[1][1] = measurePoints[0][1];
    }
    ++measureCount;
    DrawMeasureMarks();
    // Shown before the reset below, since at count 0 the text would lose its second point and the
    // distance.
    ShowMeasureText();
    // The next click starts a new pair.
    if (measureContinuous && measureCount == 2)
        measureCount = 0;
}

// Builds the line from the two stored points, which are in page points, with results in
// lengthUnit_. Coordinates count from the anchor point of the box chosen by boxKind.
std::string GeometryData::MeasureText() const {
    const int anchor = GetAnchor();
    const double* box = pageBox(boxKind);
    auto pt = [this](double v) { return ConvertLength(v, lengthUnit_, kUnitPoint); };
    // The anchor numbers a 3 by 3 grid row by row from the top left. Anchor 5 gives column 2 and
    // row 1, the middle of the right edge.
    const int column = anchor % 3, row = anchor / 3;
    const double ox = column == 0 ? pt(box[0]) : column == 1 ? (pt(box[0]) + pt(box[2])) / 2
                                                             : pt(box[2]);
    const double oy = row == 0 ? pt(box[3]) : row == 1 ? (pt(box[1]) + pt(box[3])) / 2
                                                       : pt(box[1]);
    auto shown = [&](int i, double& sx, double& sy) {
        // Values grow inwards from the outer anchors: leftwards from the right column and
        // downwards from the top row. With anchor 0, a point 10 right of and 20 below the corner
        // reads (10, 20).
        const double dx = column == 2 ? ox - measurePoints[i][0] : measurePoints[i][0] - ox;
        const double dy = row == 0 ? oy - measurePoints[i][1] : measurePoints[i][1] - oy;
        sx = ConvertLength(dx, kUnitPoint, lengthUnit_);
        sy = ConvertLength(dy, kUnitPoint, lengthUnit_);
    };
    double x1, y1, x2, y2;
    shown(0, x1, y1);
    shown(1, x2, y2);
    char text[256];
    int n = snprintf(text, sizeof text, "(%.2lf, %.2lf)", x1, y1);
    // While the first point is dragged the count is still 0 and the second slot may hold an old
    // point, so only the first is printed. From (0, 0) to (30, 40) the lengths read 30, 40 and 50.
    // The two escaped bytes are the degree sign in UTF-8.
    const bool complete = measureCount >= 1;
    if (complete && (x1 != x2 || y1 != y2) && n > 0 && n < static_cast<int>(sizeof text)) {
        const double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
        const double angle = std::atan2(y1 - y2, x2 - x1) * 180 / kGeoPi;
        snprintf(text + n, sizeof text - static_cast<size_t>(n),
                 " (%.2lf, %.2lf)  ->  %.2lf, %.2lf, %.2lf  /  %.2lf\xc2\xb0", x2, y2, dx, dy,
                 std::sqrt(dx * dx + dy * dy), angle);
    }
    return text;
}

void GeometryData::ShowMeasureText() {
    if (measureCount < 0 || !context_)
        return;
    ReportList* list = context_->reportList;
    if (!list)
        return;
    const std::string text = MeasureText();
    const bool finished = measureCount >= 2;
    // A finished single measurement replaces the whole list with an info line. In all other cases
    // the first line stays and one status line below it is renewed.
    if (finished && !measureContinuous) {
        list->Clear();
        list->AddNarrowText(kReportInfo, text.c_str(), ReportRepeat::Add);
    } else {
        // Everything after the first line goes (a list that cannot remove is left as it is).
        for (int rows = list->GetRowCount(); rows > 1;) {
            list->RemoveLastMessages(1);
            const int now = list->GetRowCount();
            // Without this check, a list whose row count does not shrink would loop forever.
            if (now >= rows)
                break;
            rows = now;
        }
        list->AddNarrowText(kReportStatus, text.c_str(), ReportRepeat::Add);
    }
}

void GeometryData::DrawMeasureMarks() {
    if (!pageView_ || measureCount < 0)
        return;
    PDColorValueRec colour{};
    colour.space = 1;
    colour.value[1] = DoubleToFixed(1);
    DURING
    AVPageViewSetColor(pageView_, &colour);
    for (int i = 0; i < 2; ++i) {
        int dx = 0, dy = 0;
        PageToDevice(measurePoints[i], dx, dy);
        // Each cross is two bars centred on the point, 20 pixels long and 2 thick. The points are
        // stored in page space, so the crosses keep their place on the page while their size on
        // screen stays the same at any zoom.
        const AVDevRect across{dx - kGeoCrossPixels, dy - kGeoCrossWidth / 2,
                               dx + kGeoCrossPixels, dy + kGeoCrossWidth / 2};
        const AVDevRect down{dx - kGeoCrossWidth / 2, dy - kGeoCrossPixels,
                             dx + kGeoCrossWidth / 2, dy + kGeoCrossPixels};
        AVPageViewDrawRect(pageView_, &across);
        AVPageViewDrawRect(pageView_, &down);
    }
    HANDLER
    END_HANDLER
}

// Unlike the drawing, this does not look at measureCount, so it still works once measuring has
// ended. Each point is an empty rectangle widened by the arm length, which covers its cross.
void GeometryData::InvalidateMeasureMarks() {
    if (!pageView_)
        return;
    for (int i = 0; i < 2; ++i) {
        const double r[4] = {measurePoints[i][0], measurePoints[i][1], measurePoints[i][0],
                             measurePoints[i][1]};
        InvalidatePageRect(r, kGeoCrossPixels);
    }
}
