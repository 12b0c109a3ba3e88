#include "pdf/doc/sheet_item.h"

#include <algorithm>
#include <cmath>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/pdf_tool_util.h"

int compareSheetOrders(int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
    const bool singleA = a1 == a2, singleB = b1 == b2;
    if (singleA != singleB)
        return singleA ? 1 : -1;
    const int32_t lowA = std::min(a1, a2), lowB = std::min(b1, b2);
    if (lowA != lowB)
        return lowA < lowB ? -1 : 1;
    const int32_t highA = std::max(a1, a2), highB = std::max(b1, b2);
    if (highA != highB)
        return highA < highB ? -1 : 1;
    return 0;
}

int compareSheetPages(const SheetPageRecord& first, const SheetPageRecord& second) {
    if (first.lowest != second.lowest)
        return first.lowest < second.lowest ? -1 : 1;
    if (first.fold != second.fold)
        return first.fold < second.fold ? -1 : 1;
    if (first.front != second.front)
        return first.front ? -1 : 1;
    if (first.position != second.position)
        return first.position < second.position ? -1 : 1;
    return 0;
}

std::vector<CosObj> pdfCopyPageDicts(PDDoc doc) {
    std::vector<CosObj> copies;
    CosDoc cos = PDDocGetCosDoc(doc);
    const int32_t count = PDDocGetNumPages(doc);
    for (int32_t j = 0; j < count; ++j) {
        PageHolder page(doc, j);
        CosObj copy = pdfCopyDict(cos, page.obj());
        CosDictRemoveKeyString(copy, "Parent");
        copies.push_back(copy);
    }
    return copies;
}

void pdfPutPageDictsInOrder(PDDoc doc, const std::vector<CosObj>& copies) {
    CosDoc cos = PDDocGetCosDoc(doc);
    for (size_t j = 0; j < copies.size(); ++j) {
        PageHolder page(doc, static_cast<int32_t>(j));
        CosObj pageObj = page.obj();
        // Merging alone would leave keys the page had and its new entries lack (a TrimBox,
        // a Rotate) on the wrong page.
        pdfDictRemoveKeysIf(pageObj, [](ASAtom key) { return key != atom("Parent"); });
        pdfMergeDict(cos, pageObj, copies[j], ASAtomNull, ExistingKeys::Overwritten);
        // The host takes up the new page through a change of its MediaBox.
        ASFixedRect media;
        PDPageGetMediaBox(page.get(), &media);
        ASFixedRect small{-72 << 16, 72 << 16, 72 << 16, -72 << 16};
        PDPageSetBox(page.get(), atom("MediaBox"), small);
        PDPageSetBox(page.get(), atom("MediaBox"), media);
        PDPageNotifyContentsDidChangeEx(page.get(), false);
    }
}

void pdfReorderPageDicts(PDDoc doc, const std::vector<size_t>& order) {
    const std::vector<CosObj> copies = pdfCopyPageDicts(doc);
    std::vector<CosObj> sorted;
    sorted.reserve(order.size());
    for (size_t j : order)
        sorted.push_back(copies.at(j));
    pdfPutPageDictsInOrder(doc, sorted);
}

namespace {

bool readRect(CosObj array, double out[4]) {
    if (CosObjGetType(array) != CosArray || CosArrayLength(array) < 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        CosObj v = CosArrayGet(array, i);
        if (CosObjGetType(v) != CosInteger && CosObjGetType(v) != CosReal)
            return false;
        out[i] = pdfGetNumber(v);
    }
    // Boxes are used normalised (x0 < x1, y0 < y1).
    if (out[0] > out[2])
        std::swap(out[0], out[2]);
    if (out[1] > out[3])
        std::swap(out[1], out[3]);
    return true;
}

int16_t smallInt(CosObj obj) {
    return CosObjGetType(obj) == CosInteger ? static_cast<int16_t>(CosIntegerValue(obj)) : 0;
}

void unite(double out[4], const double a[4], const double b[4]) {
    out[0] = std::min(a[0], b[0]);
    out[1] = std::min(a[1], b[1]);
    out[2] = std::max(a[2], b[2]);
    out[3] = std::max(a[3], b[3]);
}

double area(const double r[4]) {
    return (r[2] - r[0]) * (r[3] - r[1]);
}

} // namespace

std::unique_ptr<SheetItem[]> readSheetItems(CosObj page, int* count, bool* ok, bool* front) {
    *count = 0;
    CosObj tools = dictGet(page, "KRVS_Tools");
    CosObj sheet = dictGet(tools, "Sheet");
    if (CosObjGetType(tools) != CosDict || CosObjGetType(sheet) != CosArray) {
        *ok = false;
        return nullptr;
    }
    const int n = CosArrayLength(sheet);
    auto items = std::make_unique<SheetItem[]>(static_cast<size_t>(std::max(n, 1)));
    for (int i = 0; i < n; ++i) {
        items[i] = SheetItem{};
        items[i].order = -1;
        items[i].partner1 = items[i].partner2 = -1;
    }
    *count = n;
    for (int i = 0; i < n && *ok; ++i) {
        CosObj entry = CosArrayGet(sheet, i);
        CosObj mark = dictGet(entry, "Mark");
        if (CosObjGetType(entry) != CosDict || CosObjGetType(mark) != CosBoolean) {
            *ok = false;
            break;
        }
        SheetItem& item = items[i];
        if (!CosBooleanValue(mark)) {
            item.files = CosObjGetType(dictGet(entry, "File")) != CosNull ? 1 : 0;
            CosObj order = dictGet(entry, "Order");
            if (CosObjGetType(order) != CosInteger || CosIntegerValue(order) < 0) {
                *ok = false;
                break;
            }
            item.order = CosIntegerValue(order);
            item.layer = smallInt(dictGet(entry, "LayID"));
            item.fold = smallInt(dictGet(entry, "FoldID"));
            if (!readRect(dictGet(entry, "Clip"), item.clip)) {
                *ok = false;
                item.order = -1;
                break;
            }
            std::copy(item.clip, item.clip + 4, item.trim);
            item.rotate = smallInt(dictGet(entry, "Rotate"));
            readRect(dictGet(entry, "Trim"), item.trim);
            CosObj use = dictGet(entry, "BUse");
            item.use = CosObjGetType(use) == CosBoolean && !CosBooleanValue(use) ? 0 : 1;
        } else if (!*front) {
            CosObj f = dictGet(entry, "Front");
            *front = CosObjGetType(f) == CosBoolean && CosBooleanValue(f);
        }
    }
    if (*ok && *front)
        for (int i = 0; i < n; ++i)
            items[i].front = items[i].fold == 0 || items[i].fold % 2 != 0;
    return items;
}

int mergeCoincidentItems(SheetItem* items, int count) {
    int highest = 0;
    for (int i = 0; i < count; ++i)
        items[i].partner1 = items[i].partner2 = -1;
    for (int i = 0; i < count; ++i) {
        SheetItem& a = items[i];
        if (a.order < 0)
            continue;
        for (int j = i + 1; j < count; ++j) {
            SheetItem& b = items[j];
            if (b.order != a.order)
                continue;
            bool same = true;
            for (int k = 0; k < 4; ++k)
                same = same && std::fabs(a.clip[k] - b.clip[k]) <= 1;
            if (!same)
                continue;
            if (b.files > 0)
                a.rotate = b.rotate;
            a.files = static_cast<int16_t>(a.files + b.files);
            a.layer = std::max(a.layer, b.layer);
            b.order = -1;
        }
    }
    for (int i = 0; i < count; ++i)
        highest = std::max(highest, static_cast<int>(items[i].layer));
    return highest;
}

void dropDuplicateSheetItems(SheetItem* itemsA, int countA, SheetItem* itemsB, int countB) {
    for (int i = 0; i < countA; ++i) {
        for (int j = 0; j < countB && itemsA[i].order >= 0; ++j) {
            if (itemsB[j].order != itemsA[i].order)
                continue;
            if (itemsA[i].files != itemsB[j].files)
                (itemsA[i].files < itemsB[j].files ? itemsA[i] : itemsB[j]).order = -1;
            else if (itemsA[i].layer != itemsB[j].layer)
                (itemsA[i].layer < itemsB[j].layer ? itemsA[i] : itemsB[j]).order = -1;
        }
    }
}

bool testSpreadPair(const SheetItem& itemA, const SheetItem& itemB, double clip[4], double trim[4],
                    int32_t lowest, int32_t highest, int kind, PairTurns turns) {
    const bool halfTurn = turns == PairTurns::HalfTurnToo;
    (void)lowest;
    (void)highest;
    unite(clip, itemA.clip, itemB.clip);
    unite(trim, itemA.trim, itemB.trim);
    if ((itemA.order + itemB.order) % 2 == 0 || itemA.fold != itemB.fold)
        return false;
    const int turn = itemA.rotate - itemB.rotate;
    if (turn != 0 && !(halfTurn && (turn == 180 || turn == -180)))
        return false;
    const SheetItem& low = itemA.order < itemB.order ? itemA : itemB;
    const SheetItem& high = itemA.order < itemB.order ? itemB : itemA;
    const bool odd = low.order % 2 != 0;
    const double lx = low.clip[0], ly = low.clip[1], hx = high.clip[0], hy = high.clip[1];
    const int r = low.rotate;
    // x or y of H before L ("H < L") or after it.
    auto before = [](bool condition, double h, double l) { return condition ? h < l : l < h; };
    bool direction = true;
    if (kind == 0 || kind == 1) {
        const bool k1 = kind == 1;
        if (r == 0)
            direction = before(odd == k1, hx, lx);
        else if (r == 90 || r == -270)
            direction = before(odd == k1, hy, ly);
        else if (r == 180 || r == -180)
            direction = before(odd != k1, hx, lx);
        else
            direction = before(odd != k1, hy, ly);
    } else if (kind == 3 || kind == 4) {
        const bool k4 = kind == 4;
        if (r == 0)
            direction = before(odd != k4, hy, ly);
        else if (r == 90 || r == -270)
            direction = before(odd == k4, hx, lx);
        else if (r == 180 || r == -180)
            direction = before(odd == k4, hy, ly);
        else
            direction = before(odd != k4, hx, lx);
    }
    if (!direction)
        return false;
    return (area(itemA.clip) + area(itemB.clip)) * 1.25 >= area(clip);
}

void storePairBoxes(SheetItem& itemB, int indexB, SheetItem& itemA, int indexA,
                    const double clip[4], const double trim[4]) {
    auto store = [&](SheetItem& item, int other) {
        if (item.partner1 < 0) {
            item.partner1 = static_cast<int16_t>(other);
            std::copy(clip, clip + 4, item.pair1Clip);
            std::copy(trim, trim + 4, item.pair1Trim);
        } else if (item.partner2 < 0) {
            item.partner2 = static_cast<int16_t>(other);
            std::copy(clip, clip + 4, item.pair2Clip);
            std::copy(trim, trim + 4, item.pair2Trim);
        }
    };
    store(itemB, indexA);
    store(itemA, indexB);
}

void growBoxByMargins(double box[4], int rotation, double m1, double m2, double m3, double m4) {
    double d[4];
    if (rotation == 90 || rotation == -270) {
        d[0] = m4, d[1] = m1, d[2] = m3, d[3] = m2;
    } else if (rotation == 180 || rotation == -180) {
        d[0] = m2, d[1] = m4, d[2] = m1, d[3] = m3;
    } else if (rotation == 270 || rotation == -90) {
        d[0] = m3, d[1] = m2, d[2] = m4, d[3] = m1;
    } else {
        d[0] = m1, d[1] = m3, d[2] = m2, d[3] = m4;
    }
    box[0] -= d[0];
    box[1] -= d[1];
    box[2] += d[2];
    box[3] += d[3];
}

void limitFoldGroup(SheetItem* items, int count, int index) {
    const SheetItem& g = items[index];
    int32_t highest = g.order;
    for (int i = 0; i < count; ++i)
        if (items[i].order >= 0 && items[i].fold == g.fold)
            highest = std::max(highest, items[i].order);
    // The front items of the fold from g's order on.
    std::vector<int> group;
    for (int i = 0; i < count; ++i)
        if (items[i].order >= g.order && items[i].order <= highest && items[i].front &&
            items[i].fold == g.fold)
            group.push_back(i);
    const int32_t span = highest - g.order + 1;
    if (span < 4 || span % 2 != 0)
        return;
    for (int32_t o = g.order; o <= highest; ++o) {
        bool found = false;
        for (int i : group)
            found = found || items[i].order == o;
        if (!found)
            return;
    }
    double joined[4] = {g.trim[0], g.trim[1], g.trim[2], g.trim[3]};
    for (int i : group)
        unite(joined, joined, items[i].trim);
    const double fx = (joined[2] - joined[0]) / (g.trim[2] - g.trim[0]);
    const double fy = (joined[3] - joined[1]) / (g.trim[3] - g.trim[1]);
    const double mx = (joined[0] + joined[2]) / 2, my = (joined[1] + joined[3]) / 2;
    bool cutX = fx >= 2, cutY = fy >= 2;
    for (int i : group) {
        const SheetItem& it = items[i];
        if (it.trim[0] < mx - 1 && it.trim[2] > mx + 1)
            cutX = false;
        if (it.trim[1] < my - 1 && it.trim[3] > my + 1)
            cutY = false;
    }
    // The side of a line an item lies on (by its centre).
    auto sideX = [&](const SheetItem& it) { return (it.trim[0] + it.trim[2]) / 2 > mx; };
    auto sideY = [&](const SheetItem& it) { return (it.trim[1] + it.trim[3]) / 2 > my; };
    if (cutX && cutY) {
        // A line stays possible only while the items across it are turned otherwise than g.
        for (int i : group) {
            const SheetItem& it = items[i];
            if (sideX(it) != sideX(g) && it.rotate == g.rotate)
                cutX = false;
            if (sideY(it) != sideY(g) && it.rotate == g.rotate)
                cutY = false;
        }
        if (!cutX && !cutY) {
            if (fx < fy)
                cutY = true;
            else
                cutX = true;
        }
    }
    if (cutX == cutY)
        return;
    for (int i : group) {
        SheetItem& it = items[i];
        if (cutX ? sideX(it) != sideX(g) : sideY(it) != sideY(g))
            it.front = 0;
    }
}
