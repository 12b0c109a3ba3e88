// Reader spreads: two facing pages joined side by side (or one above the other) into one page,
// runs of single pages joined into spreads by their sheet orders, a spread cut into its two
// pages, and pages in booklet sheet order put back into reading order.
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/sheet_item.h"

namespace {

constexpr double kSizeTolerance = 28.4;

double width(const double r[4]) {
    return r[2] - r[0];
}

double height(const double r[4]) {
    return r[3] - r[1];
}

// The spread's MediaBox and TrimBox from the first (left or upper) page's boxes m1, t1 and the
// second page's m2, t2.
void spreadBoxes(const double m1[4], const double t1[4], const double m2[4], const double t2[4],
                 bool vertical, double media[4], double trim[4]) {
    std::copy(m1, m1 + 4, media);
    std::copy(t1, t1 + 4, trim);
    if (vertical) {
        media[3] = m2[3] + t1[3] - t2[1];
        trim[3] = t2[3] + t1[3] - t2[1];
    } else {
        media[2] = m2[2] + t1[2] - t2[0];
        trim[2] = t2[2] + t1[2] - t2[0];
    }
}

} // namespace

int PDFTool::getReadingDirection() {
    if (!doc_)
        return 0;
    return hostFrame(0, [&] {
        int direction = 0;
        CosObj d =
            dictGet(dictGet(CosDocGetRoot(PDDocGetCosDoc(doc_)), "ViewerPreferences"), "Direction");
        if (pdfNameIs(d, "L2R"))
            direction = 1;
        else if (pdfNameIs(d, "R2L"))
            direction = 2;
        return direction;
    });
}

namespace {

// Places the first page (left, or on top) and the second onto the new spread page.
bool placeSpread(PDFTool& tool, int32_t page, int32_t first, int32_t second, const double m1[4],
                 const double t1[4], const double m2[4], const double t2[4], const double media[4],
                 bool vertical) {
    const double* n = media;
    if (vertical) {
        const double upper[4] = {n[0], t1[3], n[2], n[3]};
        const double lower[4] = {n[0], n[1], n[2], t1[3]};
        const double up[6] = {1, 0, 0, 1, 0, t1[3] - t1[1]};
        const double down[6] = {1, 0, 0, 1, m1[0] - m2[0], m1[1] - m2[1]};
        return tool.placePageDefault(page, &tool, first, upper, up, nullptr, nullptr, nullptr,
                                     PDFTool::kCopyCacheAsIs, nullptr) &&
               tool.placePageDefault(page, &tool, second, lower, down, nullptr, nullptr, nullptr,
                                     PDFTool::kCopyCacheAsIs, nullptr);
    }
    const double left[4] = {n[0], n[1], t1[2], n[3]};
    const double right[4] = {t1[2], n[1], n[2], n[3]};
    const double none[6] = {1, 0, 0, 1, 0, 0};
    const double shift[6] = {1, 0, 0, 1, t1[2] - t2[0], m1[1] - m2[1]};
    return tool.placePageDefault(page, &tool, first, left, none, nullptr, nullptr, nullptr,
                                 PDFTool::kCopyCacheAsIs, nullptr) &&
           tool.placePageDefault(page, &tool, second, right, shift, nullptr, nullptr, nullptr,
                                 PDFTool::kCopyCacheAsIs, nullptr);
}

} // namespace

bool PDFTool::joinPagePairs(int32_t first, int32_t last, SheetOrders sheetOrders,
                            PairLayout layout) {
    const bool checkOrders = sheetOrders == SheetOrders::Checked;
    const bool vertical = layout == PairLayout::Stacked;
    if (!doc_)
        return false;
    int32_t a = 0, b = 0;
    const bool checking = checkOrders && getSheetOrder(0, &a, &b);
    for (int32_t t = first; t < last; ++t) {
        if (checking) {
            int32_t c = 0, d = 0;
            getSheetOrder(t, &a, &b);
            getSheetOrder(t + 1, &c, &d);
            if (a != b || c != d || c != a + 1 || a % 2 == 0)
                continue;
        }
        double m1[4], t1[4], m2[4], t2[4], bleed[4];
        getPageBox(t, "MediaBox", m1);
        getPageBox(t, "TrimBox", t1);
        getPageBox(t + 1, "MediaBox", m2);
        getPageBox(t + 1, "TrimBox", t2);
        for (int k = 0; k < 2; ++k) {
            double* m = k ? m2 : m1;
            double* tr = k ? t2 : t1;
            const bool hasBleed = getPageBox(t + k, "BleedBox", bleed);
            for (int j = 0; j < 2; ++j) {
                tr[j] = std::max(tr[j], m[j]);
                tr[j + 2] = std::min(tr[j + 2], m[j + 2]);
                if (hasBleed) {
                    tr[j] = std::max(tr[j], bleed[j]);
                    tr[j + 2] = std::min(tr[j + 2], bleed[j + 2]);
                }
            }
        }
        // The bleed across the join: both pages get the larger one on the sides that meet the
        // other page's sides (bottom and top side by side, left and right one above the other).
        const int low = vertical ? 0 : 1, high = vertical ? 2 : 3;
        const double lowBleed = std::max(t1[low] - m1[low], t2[low] - m2[low]);
        const double highBleed = std::max(m1[high] - t1[high], m2[high] - t2[high]);
        m1[low] = t1[low] - lowBleed;
        m2[low] = t2[low] - lowBleed;
        m1[high] = t1[high] + highBleed;
        m2[high] = t2[high] + highBleed;
        double media[4], trim[4];
        spreadBoxes(m1, t1, m2, t2, vertical, media, trim);
        const int32_t page = createPage(media, t + 1);
        if (page < 0 || !setPageBox(page, "TrimBox", trim) ||
            !placeSpread(*this, page, t, t + 1, m1, t1, m2, t2, media, vertical) ||
            !deletePages(t, t + 1))
            return false;
        --last;
    }
    return true;
}

bool PDFTool::joinAllPagePairs() {
    return joinPagePairs(0, numPages() - 1, SheetOrders::Checked, PairLayout::SideBySide);
}

bool PDFTool::joinPagesBySheetOrder(PairLayout layout, SheetUps ups, int32_t largestGroup) {
    return joinPagesBySheetOrder(layout, ups, largestGroup, 2);
}

bool PDFTool::joinPagesBySheetOrder(PairLayout layout, SheetUps ups, int32_t largestGroup,
                                    int kind) {
    if (!doc_)
        return false;
    const bool vertical = layout == PairLayout::Stacked;
    const bool fourUp = ups == SheetUps::FourUp;
    const int32_t modulus = fourUp ? 4 : 2;
    double reference = 0;
    struct Page {
        int32_t first;
        int32_t second;
    };
    std::vector<Page> pages;
    for (int32_t i = 0; i < numPages(); ++i) {
        Page p{i, i};
        getSheetOrder(i, &p.first, &p.second);
        pages.push_back(p);
    }
    auto trimOf = [&](int32_t i, double box[4]) { getPageBox(i, "TrimBox", box); };
    int32_t s = 0;
    while (s < static_cast<int32_t>(pages.size())) {
        if (pages[s].first != pages[s].second) {
            ++s;
            continue;
        }
        if (s > 0 && pages[s - 1].first != pages[s - 1].second) {
            double box[4];
            trimOf(s - 1, box);
            reference = width(box);
        }
        double ts[4];
        trimOf(s, ts);
        int32_t e = s + 1;
        while (e < static_cast<int32_t>(pages.size()) && e - s < largestGroup &&
               pages[e].first == pages[e].second && pages[e].first == pages[e - 1].first + 1) {
            double te[4];
            trimOf(e, te);
            if (std::fabs(width(te) - width(ts)) > kSizeTolerance ||
                std::fabs(height(te) - height(ts)) > kSizeTolerance)
                break;
            ++e;
        }
        if (e - s < modulus && !(e - s >= 2 && s % 2 == 1)) {
            s = e;
            continue;
        }
        const bool orderOdd = pages[s].first % 2 != 0, indexOdd = s % 2 != 0;
        bool pairFlag, leftFirst;
        if (kind == 0 || kind == 3) {
            pairFlag = orderOdd != indexOdd;
            leftFirst = orderOdd;
        } else {
            pairFlag = orderOdd == indexOdd;
            leftFirst = !orderOdd;
        }
        const int32_t step = indexOdd ? 2 : modulus;
        const int32_t runEnd = e;
        e = s + (e - s) / step * step;
        const int32_t end = e;
        // Outside in: the spreads take the run's place in the order they are made; their
        // source pages go once the spread stands.
        int32_t lo = s, hi = e - 1, made = 0;
        while (lo < hi) {
            leftFirst = !leftFirst;
            // Current indexes: lo - made pages already taken from the front of the run.
            const int32_t lowIndex = lo - made, highIndex = hi - made;
            const int32_t left = leftFirst ? lowIndex : highIndex;
            const int32_t right = leftFirst ? highIndex : lowIndex;
            double m1[4], t1[4], m2[4], t2[4];
            getPageBox(left, "MediaBox", m1);
            getPageBox(left, "TrimBox", t1);
            getPageBox(right, "MediaBox", m2);
            getPageBox(right, "TrimBox", t2);
            const double w = width(t1) + width(t2);
            if (w > reference + 0.1 || w * 1.25 < reference)
                reference = w;
            if (fourUp && w + 0.1 < reference) {
                const double half = (reference - w) / 2;
                m1[2] += half;
                t1[2] += half;
                m2[0] -= half;
                t2[0] -= half;
                if (!setPageBox(left, "MediaBox", m1) || !setPageBox(left, "TrimBox", t1) ||
                    !setPageBox(right, "MediaBox", m2) || !setPageBox(right, "TrimBox", t2))
                    return false;
            }
            double media[4], trim[4];
            spreadBoxes(m1, t1, m2, t2, vertical, media, trim);
            // After the run's remaining pages and the spreads made before.
            const int32_t after = highIndex + made;
            const int32_t page = createPage(media, after);
            if (page < 0 || !setPageBox(page, "TrimBox", trim) ||
                !placeSpread(*this, page, left, right, m1, t1, m2, t2, media, vertical))
                return false;
            const int32_t leftOrder = pages[leftFirst ? lo : hi].first;
            const int32_t rightOrder = pages[leftFirst ? hi : lo].first;
            if (!hostFrame([&] {
                    PageHolder holder(doc_, page);
                    CosDoc cos = PDDocGetCosDoc(doc_);
                    CosObj tools = CosNewDict(cos, false, 1);
                    CosObj order = CosNewArray(cos, false, 3);
                    CosArrayPut(order, 0, CosNewInteger(cos, false, leftOrder));
                    CosArrayPut(order, 1, CosNewInteger(cos, false, rightOrder));
                    CosArrayPut(order, 2, CosNewInteger(cos, false, pairFlag ? 1 : 0));
                    CosDictPutKeyString(tools, "SheetOrder", order);
                    CosDictPutKeyString(holder.obj(), "KRVS_Tools", tools);
                }))
                return false;
            if (!deletePages(highIndex, highIndex) || !deletePages(lowIndex, lowIndex))
                return false;
            ++made;
            ++lo;
            --hi;
        }
        // The joined pages became `made` spreads; pages cut off the run's end follow them.
        pages.erase(pages.begin() + s, pages.begin() + end);
        pages.insert(pages.begin() + s, static_cast<size_t>(made), Page{-1, -2});
        s += made + (runEnd - end);
    }
    return true;
}

bool PDFTool::splitSpread(int32_t spread, double cut, SpreadCut direction) {
    const bool verticalCut = direction == SpreadCut::Vertical;
    if (!doc_)
        return false;
    double trim[4];
    getPageBox(spread, "TrimBox", trim);
    const int axis = verticalCut ? 0 : 1;
    const double line = trim[axis] + cut;
    if (line > trim[axis + 2] - 5)
        return false;
    // Trim and art boxes are the TrimBox cut at the line; the others keep their margin beyond
    // the TrimBox on the cut side. CropBox and MediaBox both come from the MediaBox.
    struct Box {
        const char* name;
        const char* source;
        bool margin;
        bool present;
    };
    Box boxes[5] = {{"MediaBox", "MediaBox", true, true},
                    {"CropBox", "MediaBox", true, false},
                    {"BleedBox", "BleedBox", true, false},
                    {"TrimBox", "TrimBox", false, false},
                    {"ArtBox", "TrimBox", false, false}};
    double scratch[4];
    for (Box& b : boxes)
        b.present = b.present || getPageBox(spread, b.name, scratch);
    double media[4], bleed[4];
    getPageBox(spread, "MediaBox", media);
    getPageBox(spread, "BleedBox", bleed);
    if (!removeViewImages(spread, spread, {.images = true, .thumbnails = true}) ||
        !duplicatePage(spread))
        return false;
    const bool r2l = getReadingDirection() == 2;
    // Part 0: above a horizontal line or left of a vertical one; part 1: the other side.
    for (int part = 0; part < 2; ++part) {
        const int32_t page = (part == 0) != r2l ? spread : spread + 1;
        for (const Box& b : boxes) {
            if (!b.present)
                continue;
            const double* src = b.source[0] == 'M' ? media : b.source[0] == 'B' ? bleed : trim;
            double r[4];
            std::copy(src, src + 4, r);
            // The edge on the line: x1 of the left part, x0 of the right part, y0 of the upper
            // part, y1 of the lower part.
            const int edge = verticalCut ? (part == 0 ? 2 : 0) : (part == 0 ? 1 : 3);
            r[edge] = line + (b.margin ? src[edge] - trim[edge] : 0);
            if (!setPageBox(page, b.name, r))
                return false;
        }
    }
    PageFilterParams params{spread, false, true, nullptr, false, nullptr, false};
    filterPageContents(params);
    if (!hasErrors()) {
        params.page = spread + 1;
        filterPageContents(params);
    }
    return !hasErrors();
}

bool PDFTool::reorderFromBooklet() {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        const int32_t n = PDDocGetNumPages(doc_);
        // Page r of the booklet holds page keys[r] of the reading order.
        std::vector<int32_t> keys;
        for (int32_t r = 0; r < n; ++r) {
            const int32_t k = r / 4;
            switch (r % 4) {
            case 0:
                keys.push_back(n - 1 - 2 * k);
                break;
            case 1:
                keys.push_back(2 * k);
                break;
            case 2:
                keys.push_back(2 * k + 1);
                break;
            default:
                keys.push_back(n - 2 - 2 * k);
                break;
            }
        }
        pdfReorderPageDicts(
            doc_, stableOrder(keys.size(), [&](size_t x, size_t y) { return keys[x] < keys[y]; }));
        return true;
    });
}
