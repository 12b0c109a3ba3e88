// The geometry model's split parts: their rectangles and cut lines on a page, the part under a
// point and the sizes after a drag, and the page-pairing patterns of the split panel.
#include "settings/geometry_data.h"

#include <cstdio>

#include "base/fixed_point.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/split_data.h"
#include "toolui/settings_file.h"

// Gives part k of the current page as left, bottom, right, top in lengthUnit_, by adding up the
// sizes of the parts before it. With splitMode other than 0, or without split data, out stays the
// whole TrimBox. k is not checked here, so it has to be a valid part index.
void GeometryData::GetSplitPartRect(double out[4], int k) const {
    const double* trim = pageBoxes[3];
    for (int i = 0; i < 4; ++i)
        out[i] = trim[i];
    if (splitMode != 0 || !split_)
        return;
    const int page = GetCurrentPage();
    double before = 0;
    for (int i = 0; i < k; ++i)
        before += split_->GetPartSize(i, page);
    const double size = split_->GetPartSize(k, page);
    // Parts run left to right when splitAcross is set, else from the top down. With a TrimBox from
    // 0 to 300 and sizes 100, 120 and 80, part 1 has before = 100 and spans 100 to 220 across, or
    // 200 down to 80 vertically.
    if (splitAcross) {
        out[0] += before;
        out[2] = out[0] + size;
    } else {
        out[3] -= before;
        out[1] = out[3] - size;
    }
}

// Works like GetSplitPartRect, but for a given page of a given document and in points, so sizes
// are converted before they are summed. A null document leaves four zeros in out.
void GeometryData::GetSplitPartRectPt(PDFTool* document, int page, double out[4], int k) const {
    for (int i = 0; i < 4; ++i)
        out[i] = 0;
    if (!document)
        return;
    document->getPageBox(page, "TrimBox", out);
    if (splitMode != 0 || !split_)
        return;
    double before = 0;
    for (int i = 0; i < k; ++i)
        before += ConvertLength(split_->GetPartSize(i, page), lengthUnit_, kUnitPoint);
    const double size = ConvertLength(split_->GetPartSize(k, page), lengthUnit_, kUnitPoint);
    if (splitAcross) {
        out[0] += before;
        out[2] = out[0] + size;
    } else {
        out[3] -= before;
        out[1] = out[3] - size;
    }
}

// Gives cut line i, which follows the first i parts, as a rectangle of zero width or height
// spanning the TrimBox. Returns 1 on a mirrored page, 0 on a plain one, and -1 with neither sizes
// nor split data; out then holds the TrimBox.
int GeometryData::GetSplitLineRect(double out[4], int i, const double* sizes) const {
    const double* trim = pageBoxes[3];
    for (int k = 0; k < 4; ++k)
        out[k] = trim[k];
    if (!sizes && !split_)
        return -1;
    const int count = split_ ? split_->partCount() : i;
    const bool mirrored = split_ && split_->IsMirrored(GetCurrentPage());
    double sum = 0;
    for (int k = 0; k < i; ++k) {
        // A mirrored page takes the sizes from the end. With sizes 100, 120, 80 and i = 1, index
        // is 2 and the line falls at 80 instead of 100. A sizes array must therefore be in stored
        // order and hold partCount() entries, not just i.
        const int index = mirrored ? count - 1 - k : k;
        sum += sizes ? sizes[index] : split_->storedSize(index);
    }
    if (splitAcross) {
        out[0] = trim[0] + sum;
        out[2] = out[0];
    } else {
        out[3] = trim[3] - sum;
        out[1] = out[3];
    }
    return mirrored ? 1 : 0;
}

// Leaves its result in draggedPart_ and dragRect_, which grabbedEdges, TrackDrag and
// AdjustSplitByDrag read afterwards. Outside split mode the part is 0 and the rectangle is the
// content box or the edited box.
int GeometryData::FindSplitPart(int x, int y) {
    draggedPart_ = 0;
    if (mode == kModeSplit && split_) {
        double px = 0, py = 0;
        DeviceToPage(x, y, px, py);
        px = ConvertLength(px, kUnitPoint, lengthUnit_);
        py = ConvertLength(py, kUnitPoint, lengthUnit_);
        const double* trim = pageBoxes[3];
        const double position = splitAcross ? px - trim[0] : trim[3] - py;
        const int page = GetCurrentPage();
        const int count = split_->partCount();
        int k = 0;
        double end = split_->GetPartSize(0, page);
        // A point exactly on a cut belongs to the part before it, and one beyond the last cut to
        // the last part. With sizes 100, 120, 80 and position 150, end goes from 100 to 220 and k
        // stops at 1.
        while (end < position && k < count - 1) {
            ++k;
            end += split_->GetPartSize(k, page);
        }
        draggedPart_ = k;
        GetSplitPartRect(dragRect_, k);
    } else {
        const double* from = mode == kModeContent ? contentBox : editedBox;
        for (int i = 0; i < 4; ++i)
            dragRect_[i] = from[i];
    }
    return draggedPart_;
}

// Turns the dragged rectangle into new part sizes. It relies on the draggedPart_ set by
// FindSplitPart, and compares with the part's present rectangle to see which edges moved.
void GeometryData::AdjustSplitByDrag(const double rect[4]) {
    if (!split_)
        return;
    const int k = draggedPart_, n = split_->partCount();
    const int page = GetCurrentPage();
    double old[4];
    GetSplitPartRect(old, k);
    const double* trim = pageBoxes[3];
    if (splitAcross) {
        // The outer edges of the first and last part are pinned to the TrimBox, as no cut lies
        // there.
        const double left = k == 0 || rect[0] < trim[0] ? trim[0] : rect[0];
        const double right = k == n - 1 || rect[2] > trim[2] ? trim[2] : rect[2];
        // Moving the left edge resizes the part before, moving the right edge resizes part k
        // itself. If part 1 spans 100 to 220 and its right edge goes to 230, its size becomes 120
        // + 10 = 130.
        if (k > 0 && left != old[0])
            SetSplitSize(k - 1, split_->GetPartSize(k - 1, page) + (left - old[0]));
        if (k < n - 1 && right != old[2])
            SetSplitSize(k, split_->GetPartSize(k, page) + (right - old[2]));
    } else {
        // Part 0 is at the top here, so the lower edge belongs to part k and the upper one to part
        // k - 1. Sizes grow downwards, hence old minus new.
        const double lower = k == n - 1 || rect[1] < trim[1] ? trim[1] : rect[1];
        const double upper = k == 0 || rect[3] > trim[3] ? trim[3] : rect[3];
        if (k < n - 1 && lower != old[1])
            SetSplitSize(k, split_->GetPartSize(k, page) + (old[1] - lower));
        if (k > 0 && upper != old[3])
            SetSplitSize(k - 1, split_->GetPartSize(k - 1, page) + (old[3] - upper));
    }
}

// Writes a sample of the pairing into the buffer from GetTextBuffer and returns that pointer. Kind
// 0 pairs neighbours in reading order, kind 1 pairs from the outside in; other kinds give an empty
// string.
const char* GeometryData::GetPairPattern(int kind) const {
    char* out = GetTextBuffer();
    out[0] = 0;
    if (kind != 0 && kind != 1)
        return out;
    const int b = tool_ ? tool_->numPages() : 0;
    // Text is kept below kTextBufferStatusOffset, so the bytes from there on are not overwritten.
    const size_t size = kTextBufferStatusOffset;
    // Here b pages yield 2 * b halves, and the numbers count halves. Without pages the four-page
    // sample is shown.
    if (splitMode == 0) {
        if (kind == 0) {
            if (b == 1)
                snprintf(out, size, "1-2");
            else if (b == 2)
                snprintf(out, size, "1-2,3-4");
            else if (b == 3)
                snprintf(out, size, "1-2,3-4,5-6");
            else if (b == 0 || b == 4)
                snprintf(out, size, "1-2,3-4,5-6,7-8");
            else
                snprintf(out, size, "1-2,3-4,..,%d-%d", 2 * b - 1, 2 * b);
        } else {
            // The larger number changes sides from pair to pair, so the last pair depends on
            // parity: 6 pages end in 6-7, 5 pages in 6-5.
            if (b == 1)
                snprintf(out, size, "2-1");
            else if (b == 2)
                snprintf(out, size, "4-1,2-3");
            else if (b == 3)
                snprintf(out, size, "6-1,2-5,4-3");
            else if (b == 0 || b == 4)
                snprintf(out, size, "8-1,2-7,6-3,4-5");
            else if (b % 2 == 0)
                snprintf(out, size, "%d-1,2-%d,..,%d-%d", 2 * b, 2 * b - 1, b, b + 1);
            else
                snprintf(out, size, "%d-1,2-%d,..,%d-%d", 2 * b, 2 * b - 1, b + 1, b);
        }
        return out;
    }
    const int s = sectionPages;
    if (kind == 0) {
        const int m = b - b % 2;
        if (b >= 10)
            snprintf(out, size, "1-2,3-4,..,%d-%d", m - 1, m);
        else if (b >= 8)
            snprintf(out, size, "1-2,3-4,5-6,7-8");
        else if (b >= 6)
            snprintf(out, size, "1-2,3-4,5-6");
        else if (b >= 4)
            snprintf(out, size, "1-2,3-4");
        else if (b >= 2)
            snprintf(out, size, "1-2");
        else
            snprintf(out, size, "1");
    } else if (s < b) {
        // The third pair opens the second section, which may be shorter than the first. With s =
        // 4, 16 pages give 8-5, while 6 pages give 6-5.
        const int f = 2 * s <= b ? 2 * s : b - b % 2;
        snprintf(out, size, "%d-1,2-%d,%d-%d,...", s, s - 1, f, s + 1);
    } else if (b >= 10) {
        if (b % 2 == 0)
            snprintf(out, size, "%d-1,2-%d,..,%d-%d", b, b - 1, b / 2, b / 2 + 1);
        else
            snprintf(out, size, "%d-1,2-%d,..,%d-%d", b - 1, b - 2, (b - 1) / 2,
                     (b - 1) / 2 + 1);
    } else if (b >= 8) {
        snprintf(out, size, "8-1,2-7,6-3,4-5");
    } else if (b >= 6) {
        snprintf(out, size, "6-1,2-5,4-3");
    } else if (b >= 4) {
        snprintf(out, size, "4-1,2-3");
    } else if (b >= 2) {
        snprintf(out, size, "2-1");
    } else {
        snprintf(out, size, "1");
    }
    // Whole pages are paired here, so an odd count leaves the last page over and it is listed
    // alone: 11 pages in kind 0 give 1-2,3-4,..,9-10,11.
    if (b > 1 && b % 2 != 0) {
        char tail[24];
        snprintf(tail, sizeof tail, ",%d", b);
        size_t used = 0;
        while (out[used])
            ++used;
        snprintf(out + used, size - used, "%s", tail);
    }
    return out;
}
