// The grid model: grid sets, the layout of grid lines along each axis of a page box, and the
// grid marks written outside the TrimBox.
#include "settings/grid_data.h"

#include <cstdio>
#include <string>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fixed_point.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/geometry_data.h"
#include "settings/page_box_set.h"
#include "settings/set_files.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

// The stored value is a set name: DetachDocument writes it and RestoreCurrentSet looks it up
// again, so a set keeps its place even when the list order changes.
constexpr const char* kGridSetKey = "GRID_SET";
constexpr uint16_t kGridReadError = 56;  // "IDS_FILE_READ_ERR"
constexpr uint16_t kGridWriteError = 57; // "IDS_FILE_WRITE_ERR"
// Steps up to this length (points) draw no line; the closing line must lie this far inside.
constexpr double kGridMinStepPt = 0.5;
// Converted lengths are summed in floating point, so a closing line meant for the box edge may
// land a hair beside it; an exact comparison would then draw it.
constexpr double kGridEdgeTolerancePt = 0.1;

// Builds the key of one distance from a zero-based index: axis X with n = 0 gives "X1", with n =
// 11 "X12". SelectSetByName and SelectSet both go through here, so a change of the form makes
// existing set files read as zero distances.
std::string gridKey(char axis, int n) {
    char key[16];
    snprintf(key, sizeof key, "%c%d", axis, n + 1);
    return key;
}

// Zeros between positive entries still count, so 10, 0, 5 gives 3, and an axis with no positive
// entry gives 0. The gap matters to gridLayoutAxis, which goes by index when it alternates sides.
int gridCount(const double* distances) {
    int count = 0;
    for (int i = 0; i < GridData::kMaxDistances; ++i)
        if (distances[i] > 0)
            count = i + 1;
    return count;
}

// The page index starts at zero, so mirror 1 turns the first, third and fifth page and mirror 2
// the second and fourth; with other values no page is mirrored.
bool gridMirrored(int mirror, int page) {
    return (mirror == 1 && page % 2 == 0) || (mirror == 2 && page % 2 != 0);
}

// Lays the distances out between low and high; emit gets each line's position and answers
// false to stop.
template <typename Emit>
void gridLayoutAxis(const double* distances, int count, int order, bool repeat, bool mirrored,
                    double low, double high, double minStep, double tolerance, Emit emit) {
    // The loop moves low and high towards each other, so the box's own edges are kept aside for
    // testing the closing line.
    const double boxLow = low, boxHigh = high;
    int i = 0;
    while (low < high) {
        // Once the distances are used up, one closing step spans what is left. With a count of 0
        // this is the first step: it ends on a box edge, draws nothing and returns before
        // distances[count - 1] could be read.
        const bool closing = i >= count;
        const double d = closing ? high - low : distances[i];
        // A step that is too short takes no room and draws no line, but its index still counts.
        // With order 2 and 10, 0, 5, both 10 and 5 are therefore laid from the same side.
        if (d > minStep) {
            // Order 0 works from the low edge, 1 from the high edge, and 2 alternates, starting
            // low; mirroring swaps the sides. In a box from 0 to 100 with distances 10 and 20,
            // order 0 gives 10 and 30, order 1 gives 90 and 70, order 2 gives 10 and 80.
            const bool lowSide = mirrored ? (order == 1 || (order == 2 && i % 2 != 0))
                                          : (order == 0 || (order == 2 && i % 2 == 0));
            double position;
            if (lowSide)
                position = low += d;
            else
                position = high -= d;
            // Only the closing line is tested against the edges. In the one-sided orders it ends
            // on the far edge, for instance 30 + 70 = 100, and is dropped.
            if (!closing || (position > boxLow + tolerance && position < boxHigh - tolerance))
                if (!emit(position))
                    return;
        }
        if (closing)
            return;
        ++i;
        // Repetition starts over only when the last distance is a real step. Each pass then
        // narrows the gap by more than minStep and the loop must end; with nothing but tiny
        // distances it would run forever.
        if (i == count && repeat && distances[count - 1] > minStep)
            i = 0;
    }
}

} // namespace

GridData::GridData() {
    // The names have to be loaded first, because RestoreCurrentSet looks the stored name up in
    // that list.
    LoadSetNames("GridSets");
    ResetGrid();
    RestoreCurrentSet();
}

GridData::GridData(const GridData& other) : DialogData(other) {
    ResetGrid();
    CopyGrid(other);
}

GridData::~GridData() = default;

// The owner pointer comes along through CopyGrid, so afterwards both models refer to the same
// geometry model.
void GridData::CopyFrom(const GridData& other) {
    DialogData::CopyFrom(other);
    CopyGrid(other);
}

void GridData::DrawGrid(const double* rgb) {
    // A null owner, or one that is not a GeometryData, makes the cast yield null, and the method
    // then returns without drawing.
    auto* geometry = dynamic_cast<GeometryData*>(owner);
    PageBoxSet* boxes = geometry ? geometry->boxSet() : nullptr;
    AVPageView view = geometry ? geometry->pageView() : nullptr;
    PDFTool* tool = geometry ? geometry->GetPDFTool() : nullptr;
    if (!boxes || !view || !tool)
        return;
    // The walk gives lines relative to the CropBox, in points from its bottom.
    const double* crop = geometry->pageBoxes[1];
    const double cx = ConvertLength(crop[0], geometry->lengthUnit(), kUnitPoint);
    const double cy = ConvertLength(crop[1], geometry->lengthUnit(), kUnitPoint);
    // Drawing and invalidating share one walk, so both cover the same lines for the same values.
    // The walk uses the distances as they stand at the call; lines drawn from earlier values are
    // not covered once these have changed.
    ForEachPageBox(
        tool, geometry->GetCurrentPage(),
        [&](double x0, double y0, double x1, double y1) {
            const double line[4] = {cx + x0, cy + y0, cx + x1, cy + y1};
            if (rgb)
                boxes->drawBoxes(view, line, kUnitPoint, rgb[0], rgb[1], rgb[2]);
            else
                boxes->invalidateBoxes(view, line, kUnitPoint, ViewRedraw::Later);
            return true;
        },
        geometry->gridBox, kUnitPoint, LineY::FromCropBottom);
}

void GridData::ShowGrid() {
    const double blue[3] = {0, 0, 1};
    DrawGrid(blue);
}

void GridData::InvalidateGrid(ViewRedraw redraw) {
    DrawGrid(nullptr);
    auto* geometry = dynamic_cast<GeometryData*>(owner);
    if (redraw == ViewRedraw::Later || !geometry || !geometry->pageView())
        return;
    // An exception the host raises while drawing ends here and does not reach the caller. The
    // early return stands before this block because DURING must not be left by a plain return.
    DURING
    AVPageViewDrawNow(geometry->pageView());
    HANDLER
    END_HANDLER
}

// This also drops the link to the owner, so DrawGrid does nothing until an owner is set again.
void GridData::ResetGrid() {
    owner = nullptr;
    ClearDistances();
    xRepeat = yRepeat = false;
    xOrder = yOrder = 0;
    xMirror = yMirror = 0;
}

void GridData::ClearDistances() {
    for (int i = 0; i < kMaxDistances; ++i)
        xDistances[i] = yDistances[i] = 0;
}

// The owner is copied as a plain pointer that this class never deletes. The distances are copied
// without conversion and so are right only if both models use the same length unit.
void GridData::CopyGrid(const GridData& other) {
    owner = other.owner;
    for (int i = 0; i < kMaxDistances; ++i) {
        xDistances[i] = other.xDistances[i];
        yDistances[i] = other.yDistances[i];
    }
    xRepeat = other.xRepeat;
    yRepeat = other.yRepeat;
    xOrder = other.xOrder;
    yOrder = other.yOrder;
    xMirror = other.xMirror;
    yMirror = other.yMirror;
}

void GridData::RestoreCurrentSet() {
    const int count = static_cast<int>(setNames_.size());
    std::string name;
    // Starting at count stands for "not found", so without a stored name the middle is chosen:
    // index 2 of five sets. An empty list gives 0, which is no valid index, and this is why the
    // other methods check currentSet_ against the list size.
    int index = count;
    if (ReadStoredSetName(kGridSetKey, name))
        index = FindSet(name.c_str());
    currentSet_ = index < count ? index : count / 2;
}

int GridData::GetXCount() const {
    return gridCount(xDistances);
}

int GridData::GetYCount() const {
    return gridCount(yDistances);
}

// Writes the grid as it stands to the settings file, once the base class has accepted the name. It
// returns false if the base class refuses, if no valid set is current or if the file cannot be
// written.
bool GridData::SelectSetByName(const char* name) {
    if (!DialogData::SelectSetByName(name)) {
        ShowMessages({});
        return false;
    }
    if (currentSet_ < 0 || currentSet_ >= static_cast<int>(setNames_.size()))
        return false;
    ConfigFile file;
    for (int i = 0; i < kMaxDistances; ++i) {
        // Lengths are stored as whole thousandths of a millimetre, whatever the current unit;
        // adding 0.5 before the cast rounds, so 12.3456 mm becomes 12346. Distances that are not
        // positive get no key, and SelectSet reads a missing key as 0.
        if (xDistances[i] > 0)
            file.SetLong(gridKey('X', i).c_str(),
                         static_cast<int32_t>(ConvertLength(xDistances[i], lengthUnit_, kUnitMM) *
                                                  1000 +
                                              0.5));
        if (yDistances[i] > 0)
            file.SetLong(gridKey('Y', i).c_str(),
                         static_cast<int32_t>(ConvertLength(yDistances[i], lengthUnit_, kUnitMM) *
                                                  1000 +
                                              0.5));
    }
    file.SetLong("RX", xRepeat ? 1 : 0);
    file.SetLong("RY", yRepeat ? 1 : 0);
    file.SetLong("XORD", xOrder);
    file.SetLong("YORD", yOrder);
    file.SetLong("XMIR", xMirror);
    file.SetLong("YMIR", yMirror);
    const std::string path = GetSettingsPath();
    if (file.Write(path.c_str()) != ConfigFile::kOk) {
        if (context_)
            context_->info()->addMessage(kInfoError, kGridWriteError, path.c_str(),
                                         kInfoMergeEqual);
        ShowMessages({});
        return false;
    }
    return true;
}

bool GridData::IsEqual(const DialogData& other) const {
    const auto* o = dynamic_cast<const GridData*>(&other);
    if (!o || !DialogData::IsEqual(other))
        return false;
    // The comparison is exact. A distance with more decimals than the file keeps, such as 12.3456
    // mm, differs from the same set read back as 12.346. The owner is not compared.
    for (int i = 0; i < kMaxDistances; ++i)
        if (xDistances[i] != o->xDistances[i] || yDistances[i] != o->yDistances[i])
            return false;
    return xRepeat == o->xRepeat && yRepeat == o->yRepeat && xOrder == o->xOrder &&
           yOrder == o->yOrder && xMirror == o->xMirror && yMirror == o->yMirror;
}

// Loads the values of the set at index. With no valid set current it returns true and leaves the
// grid alone; if the file cannot be read it reports the error, returns false and also keeps the
// old values.
bool GridData::SelectSet(int index) {
    DialogData::SelectSet(index);
    if (currentSet_ < 0 || currentSet_ >= static_cast<int>(setNames_.size()))
        return true;
    const std::string path = GetSettingsPath();
    ConfigFile file;
    if (!ReadSetKeyFile(path, file)) {
        if (context_)
            context_->info()->addMessage(kInfoError, kGridReadError, path.c_str(), kInfoMergeEqual);
        ShowMessages({});
        return false;
    }
    for (int i = 0; i < kMaxDistances; ++i) {
        int32_t v = 0;
        xDistances[i] = file.GetLong(gridKey('X', i).c_str(), v) == ConfigFile::kOk
                            ? ConvertLength(v / 1000.0, kUnitMM, lengthUnit_)
                            : 0;
        v = 0;
        yDistances[i] = file.GetLong(gridKey('Y', i).c_str(), v) == ConfigFile::kOk
                            ? ConvertLength(v / 1000.0, kUnitMM, lengthUnit_)
                            : 0;
    }
    // These defaults come first so that a key missing from the file does not leave the previous
    // set's value in place.
    xRepeat = yRepeat = false;
    xOrder = yOrder = xMirror = yMirror = 0;
    int32_t v = 0;
    if (file.GetLong("RX", v) == ConfigFile::kOk)
        xRepeat = v != 0;
    if (file.GetLong("RY", v) == ConfigFile::kOk)
        yRepeat = v != 0;
    if (file.GetLong("XORD", v) == ConfigFile::kOk)
        xOrder = v;
    if (file.GetLong("YORD", v) == ConfigFile::kOk)
        yOrder = v;
    if (file.GetLong("XMIR", v) == ConfigFile::kOk)
        xMirror = v;
    if (file.GetLong("YMIR", v) == ConfigFile::kOk)
        yMirror = v;
    return true;
}

bool GridData::AttachDocument(ToolRunContext* context, AVDoc documentView) {
    if (!DialogData::AttachDocument(context, documentView))
        return false;
    // This reads the set from its file again and replaces values changed in memory. Its result is
    // not passed on, so the document counts as attached even when the set could not be read.
    SelectSet(currentSet_);
    return true;
}

void GridData::DetachDocument() {
    // With an empty list or an invalid index the stored name stays as it was.
    ConfigFile* settings = GlobalSettings();
    if (settings && currentSet_ >= 0 && currentSet_ < static_cast<int>(setNames_.size()))
        settings->SetString(kGridSetKey, setNames_[static_cast<size_t>(currentSet_)].c_str());
    owner = nullptr;
    DialogData::DetachDocument();
}

void GridData::SetLengthUnit(int code) {
    if (code == lengthUnit_)
        return;
    // The conversion needs the old unit, so lengthUnit_ may change only after the loop. Asking for
    // the current unit returns early and spares the values a needless rounding.
    for (int i = 0; i < kMaxDistances; ++i) {
        xDistances[i] = ConvertLength(xDistances[i], lengthUnit_, code);
        yDistances[i] = ConvertLength(yDistances[i], lengthUnit_, code);
    }
    lengthUnit_ = code;
}

// Lays out the vertical lines first, then the horizontal ones. The lines are placed by the
// reference box but span the whole CropBox. The count includes the line at which proc stopped the
// walk; a bad page index or a null tool gives 0.
int GridData::ForEachPageBox(PDFTool* tool, int page, const LineProc& proc, int box, int unit,
                             LineY fromBottom) const {
    if (!tool)
        return 0;
    if (page < 0 || page >= tool->numPages())
        return 0;
    // A missing box reads as the box it falls back to.
    double crop[4] = {0, 0, 0, 0}, ref[4] = {0, 0, 0, 0};
    tool->getPageBox(page, "CropBox", crop);
    tool->getPageBox(page, GetPageBoxName(box), ref);
    const double cropWidth = crop[2] - crop[0], cropHeight = crop[3] - crop[1];
    int lines = 0;
    bool stopped = false;
    double xd[kMaxDistances], yd[kMaxDistances];
    // The layout runs in points because its minimum step and tolerance are in points; out converts
    // each result to the caller's unit.
    for (int i = 0; i < kMaxDistances; ++i) {
        xd[i] = ConvertLength(xDistances[i], lengthUnit_, kUnitPoint);
        yd[i] = ConvertLength(yDistances[i], lengthUnit_, kUnitPoint);
    }
    auto out = [&](double v) { return ConvertLength(v, kUnitPoint, unit); };
    gridLayoutAxis(xd, GetXCount(), xOrder, xRepeat, gridMirrored(xMirror, page), ref[0], ref[2],
                   kGridMinStepPt, kGridEdgeTolerancePt, [&](double x) {
                       ++lines;
                       // Positions are page coordinates until here. With a CropBox starting at 20
                       // and a reference box at 50, a first distance of 30 gives 80 on the page
                       // and 60 relative to the CropBox.
                       const double rx = x - crop[0];
                       // gridLayoutAxis returns nothing, so the flag is what tells a stop by proc
                       // from a finished axis and keeps the horizontal lines from following.
                       stopped = !proc(out(rx), 0, out(rx), out(cropHeight));
                       return !stopped;
                   });
    if (stopped)
        return lines;
    gridLayoutAxis(yd, GetYCount(), yOrder, yRepeat, gridMirrored(yMirror, page), ref[1], ref[3],
                   kGridMinStepPt, kGridEdgeTolerancePt, [&](double y) {
                       ++lines;
                       double ry = y - crop[1];
                       if (fromBottom == LineY::FromCropTop)
                           ry = cropHeight - ry;
                       return proc(0, out(ry), out(cropWidth), out(ry));
                   });
    return lines;
}

bool GridData::AddPageGridMarks(PDFTool* tool, int page, SColor* colour, double offset,
                                double length, double width, int box) const {
    if (!tool || page < 0 || page >= tool->numPages())
        return false;
    double trim[4] = {0, 0, 0, 0}, crop[4] = {0, 0, 0, 0};
    tool->getPageBox(page, "TrimBox", trim);
    tool->getPageBox(page, "CropBox", crop);
    AnyInfo* info = context_ ? context_->info() : nullptr;
    // The count taken before drawing lets the final test tell errors reported during this call
    // from older ones.
    const int errorsBefore = info ? info->errors() : 0;
    bool failed = false;
    auto mark = [&](double x0, double y0, double x1, double /*y1*/) {
        char path[256];
        // The exact comparison works because ForEachPageBox passes the same converted value for
        // both ends of a vertical line.
        if (x0 == x1) {
            const double x = crop[0] + x0;
            // A line on or within width of a trim edge gets no mark, but the walk goes on. With a
            // trim from 0 to 200 and a width of 1, x must lie between 1 and 199.
            if (!(trim[0] + width < x && x < trim[2] - width))
                return true;
            // One path holds two strokes, below and above the TrimBox. With a trim from 20 to 220,
            // offset 5 and length 10 they run from 5 to 15 and from 225 to 235.
            snprintf(path, sizeof path, "%.2lf %.2lf m %.2lf %.2lf l\n%.2lf %.2lf m %.2lf %.2lf l\n",
                     x, trim[1] - offset - length, x, trim[1] - offset, x, trim[3] + offset, x,
                     trim[3] + offset + length);
        } else {
            const double y = crop[1] + y0;
            if (!(trim[1] + width < y && y < trim[3] - width))
                return true;
            snprintf(path, sizeof path, "%.2lf %.2lf m %.2lf %.2lf l\n%.2lf %.2lf m %.2lf %.2lf l\n",
                     trim[0] - offset - length, y, trim[0] - offset, y, trim[2] + offset, y,
                     trim[2] + offset + length, y);
        }
        (void)x1;
        // A white line under the mark keeps it readable over content.
        const double white = 1, one = 1, noDash = 0, under = 2 * width;
        // The white stroke has to go first or it would cover the mark. At twice the width it shows
        // by half a width on either side: a 0.5 mark has 0.25 of white left and right.
        if (!tool->addPathToContents(page, nullptr, path, nullptr, &white, &under, &noDash) ||
            !tool->addPathToContents(page, colour, path, nullptr, &one, &width, &noDash)) {
            // ForEachPageBox answers only a line count, so a failed stroke has to be remembered
            // here.
            failed = true;
            return false;
        }
        return true;
    };
    ForEachPageBox(tool, page, mark, box, kUnitPoint, LineY::FromCropBottom);
    return !failed && (!info || info->errors() == errorsBefore);
}

bool GridData::AddGridMarks(PDFTool* tool, const PageRange& range, SColor* colour, double offset,
                            double length, double width, int box) const {
    // An empty range succeeds. After a failure the later pages are not tried, and nothing here
    // takes back the marks already added.
    for (int k = 0; k < range.count(); ++k)
        if (!AddPageGridMarks(tool, range.pageAt(k), colour, offset, length, width, box))
            return false;
    return true;
}
