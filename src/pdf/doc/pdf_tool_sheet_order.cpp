// Sheet order and sheet queries: the reading-order place of a cut or joined page ("KRVS_Tools"
// "SheetOrder"), the summary of an imposed sheet ("Sheet"), whether a sheet side prints at all
// or holds transparency, empty backs for single-sided pages, and the sorts of pages by sheet
// order and of sheets by their lowest order.
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <vector>

#include "pdf/content/pdf_sep_writer.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/sheet_item.h"

namespace {

bool isInteger(CosObj obj) {
    return CosObjGetType(obj) == CosInteger;
}

// The first two integers of a "SheetOrder" array, or an integer twice; false for anything else.
bool plainSheetOrder(CosObj order, int32_t* first, int32_t* second) {
    if (isInteger(order)) {
        *first = *second = CosIntegerValue(order);
        return true;
    }
    if (CosObjGetType(order) != CosArray || CosArrayLength(order) < 2)
        return false;
    CosObj a = CosArrayGet(order, 0), b = CosArrayGet(order, 1);
    if (!isInteger(a) || !isInteger(b))
        return false;
    *first = CosIntegerValue(a);
    *second = CosIntegerValue(b);
    return true;
}

} // namespace

// Gives the orders in the sequence in which the two pages stand. Without a readable "SheetOrder"
// both results are the page index itself and the return value is false.
bool PDFTool::getSheetOrder(int32_t n, int32_t* first, int32_t* second) {
    *first = *second = n;
    if (!doc_)
        return false;
    bool ok = false;
    if (!hostFrame([&] {
            PageHolder page(doc_, n);
            CosObj tools = dictGet(page.obj(), "KRVS_Tools");
            if (CosObjGetType(tools) == CosDict) {
                CosObj order = dictGet(tools, "SheetOrder");
                int32_t a = n, b = n;
                if (plainSheetOrder(order, &a, &b)) {
                    ok = true;
                    if (CosObjGetType(order) == CosArray && a != b) {
                        CosObj flag =
                            CosArrayLength(order) > 2 ? CosArrayGet(order, 2) : CosNewNull();
                        // A missing or non-integer flag counts as set. The pair is swapped when
                        // the flag is set and the first order is even, or when it is clear and the
                        // first is odd: [2 3 1] reads as 3, 2 and [2 3 0] as 2, 3, while [1 2 1]
                        // stays and [1 2 0] becomes 2, 1.
                        const bool set = !isInteger(flag) || CosIntegerValue(flag) != 0;
                        if (set == (a % 2 == 0))
                            std::swap(a, b);
                    }
                    *first = a;
                    *second = b;
                }
            }
        })) {
        *first = *second = n;
        return false;
    }
    return ok;
}

// The results get their defaults before anything can fail. A sheet without placed pages keeps a
// lowest of 100000000 and a highest of -1, so callers can tell it by lowest being above highest.
bool PDFTool::getSheetInfo(int32_t n, int32_t* count, int32_t* negative, int32_t* lowest,
                           int32_t* highest, bool* front, int32_t* fold) {
    *count = 0;
    *negative = 0;
    *lowest = 100000000;
    *highest = -1;
    *front = true;
    *fold = 0;
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool ok = false;
        PageHolder page(doc_, n);
        CosObj sheet = dictGet(dictGet(page.obj(), "KRVS_Tools"), "Sheet");
        if (CosObjGetType(sheet) == CosArray) {
            ok = true;
            for (int i = 0; i < CosArrayLength(sheet) && ok; ++i) {
                CosObj entry = CosArrayGet(sheet, i);
                if (CosObjGetType(entry) != CosDict) {
                    ok = false;
                    break;
                }
                CosObj fid = dictGet(entry, "FID"), f = dictGet(entry, "Front");
                // Stays in force for the following entries until another FID replaces it, so the
                // position of the entry that carries it matters.
                if (isInteger(fid))
                    *fold = CosIntegerValue(fid);
                if (CosObjGetType(f) == CosBoolean)
                    *front = CosBooleanValue(f);
                CosObj order = dictGet(entry, "Order");
                if (!isInteger(order))
                    continue;
                const int32_t o = CosIntegerValue(order);
                // Negative orders are only counted; they do not touch the range.
                if (o < 0) {
                    ++*negative;
                    continue;
                }
                CosObj foldId = dictGet(entry, "FoldID");
                // With fold 0 every placed page counts. Otherwise only entries whose FoldID equals
                // the fold do, which narrows a page cut by fold to its own group although it still
                // carries the entries of the whole sheet.
                if (*fold == 0 || (isInteger(foldId) && CosIntegerValue(foldId) == *fold)) {
                    ++*count;
                    *lowest = std::min(*lowest, o);
                    *highest = std::max(*highest, o);
                }
            }
        }
        return ok;
    });
}

bool PDFTool::getSheetInfo(int32_t n, int32_t* count, int32_t* lowest, int32_t* highest,
                           bool* front) {
    int32_t negative = 0, fold = 0;
    return getSheetInfo(n, count, &negative, lowest, highest, front, &fold);
}

bool PDFTool::sheetSideHasContent(int32_t n) {
    if (!doc_)
        return false;
    // Stands unless sheet entries are found below, so a page with contents but neither "Sheet" nor
    // "SheetPage" counts as having content.
    bool result = true;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        CosObj pageObj = page.obj();
        if (CosObjGetType(dictGet(pageObj, "Contents")) == CosNull)
            return false;
        CosObj names =
            dictGet(dictGet(dictGet(dictGet(pageObj, "PieceInfo"), "KRVS_COLORANT"), "Private"),
                    "KRVS_ColorantNames");
        if (CosObjGetType(names) == CosArray) {
            const int k = CosArrayLength(names);
            // No colorants at all, or "ProofColor" alone, means that this side prints nothing.
            if (k == 0 || (k == 1 && pdfNameIs(CosArrayGet(names, 0), "ProofColor")))
                return false;
        }
        CosObj tools = dictGet(pageObj, "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict) {
            CosObj sheet = dictGet(tools, "Sheet");
            // Pages cut by spread or by order carry their entries under "SheetPage", where
            // markCutPage has moved them.
            if (CosObjGetType(sheet) != CosArray)
                sheet = dictGet(tools, "SheetPage");
            if (CosObjGetType(sheet) == CosArray) {
                CosObj xobjects = dictGet(PDPageGetCosResources(page.get()), "XObject");
                // From here on content has to be proven: one entry that is not a mark and whose
                // form has a painting operator is enough, and the loop stops there.
                result = false;
                for (int i = 0; i < CosArrayLength(sheet) && !result; ++i) {
                    CosObj entry = CosArrayGet(sheet, i);
                    CosObj mark = dictGet(entry, "Mark");
                    CosObj name = dictGet(entry, "XObject");
                    if (CosObjGetType(entry) != CosDict ||
                        (CosObjGetType(mark) == CosBoolean && CosBooleanValue(mark)) ||
                        CosObjGetType(name) != CosName)
                        continue;
                    result = PDFSepWriter::hasPaintingOperator(
                        dictGet(xobjects, ASAtomGetString(CosNameValue(name))));
                }
            }
        }
        return result;
    });
}

// Looks only at entries with an integer "LayID" of at least lowestLayer. A page without a "Sheet"
// array has nothing to look at and gives false.
bool PDFTool::sheetHasTransparency(int32_t n, int32_t lowestLayer) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool result = false;
        PageHolder page(doc_, n);
        CosObj sheet = dictGet(dictGet(page.obj(), "KRVS_Tools"), "Sheet");
        CosObj xobjects = dictGet(PDPageGetCosResources(page.get()), "XObject");
        for (int i = 0; CosObjGetType(sheet) == CosArray && i < CosArrayLength(sheet) && !result;
             ++i) {
            CosObj entry = CosArrayGet(sheet, i);
            CosObj layer = dictGet(entry, "LayID");
            CosObj name = dictGet(entry, "XObject");
            if (!isInteger(layer) || CosIntegerValue(layer) < lowestLayer ||
                CosObjGetType(name) != CosName)
                continue;
            CosObj form = dictGet(xobjects, ASAtomGetString(CosNameValue(name)));
            if (CosObjGetType(form) != CosStream)
                continue;
            PDFXObject xobject(CosNameValue(name), form);
            result = xobject.usesTransparency(PDFXObject::TransparencyScan::Resources);
        }
        return result;
    });
}

bool PDFTool::insertBlankBacks() {
    if (!doc_)
        return false;
    // Fronts are expected at even indices, so the pages must already be sorted. After an insertion
    // the page that was at i is at i + 1 and becomes the next front. The blank itself is stepped
    // over, which matters because it has no "SheetOrder" to read. The page count is read anew each
    // time, since it grows.
    for (int32_t i = 1; i < numPages(); i += 2) {
        int32_t a = 0, b = 0, c = 0, d = 0;
        if (!getSheetOrder(i - 1, &a, &b) || !getSheetOrder(i, &c, &d))
            return false;
        // Single pages match when the back follows directly: 4 and 5 do, 4 and 6 get a blank
        // between them. Spreads match when touching positions hold neighbouring orders: [0 3 1]
        // reads as 3, 0 and [1 2 1] as 1, 2, so b is 0, c is 1, and they are front and back.
        const bool pair = a == b
                              ? (c == d && a == c - 1)
                              : (c != d && (b == c - 1 || b == c + 1 || a == d + 1 || a == d - 1));
        if (pair)
            continue;
        double media[4], trim[4];
        getPageBox(i - 1, "MediaBox", media);
        const bool hasTrim = getPageBox(i - 1, "TrimBox", trim);
        // The blank goes in right after its front and takes over its size, and its TrimBox if it
        // has one.
        const int32_t blank = createPage(media, i - 1);
        if (blank < 0 || (hasTrim && !setPageBox(blank, "TrimBox", trim)))
            return false;
    }
    return true;
}

bool PDFTool::sortPagesBySheetOrder() {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        const int32_t count = PDDocGetNumPages(doc_);
        struct Record {
            int32_t first;
            int32_t second;
        };
        std::vector<Record> records;
        for (int32_t j = 0; j < count; ++j) {
            PageHolder page(doc_, j);
            Record r{0, 0};
            // All records are read before any page moves, so a page without an order makes the
            // call fail with the sequence unchanged.
            if (!plainSheetOrder(dictGet(dictGet(page.obj(), "KRVS_Tools"), "SheetOrder"), &r.first,
                                 &r.second))
                return false;
            records.push_back(r);
        }
        // Pages that compare as equal keep their present sequence.
        pdfReorderPageDicts(doc_, stableOrder(records.size(), [&](size_t x, size_t y) {
                                return compareSheetOrders(records[x].first, records[x].second,
                                                          records[y].first, records[y].second) < 0;
                            }));
        return true;
    });
}

bool PDFTool::sortSheetPages() {
    if (!doc_)
        return false;
    std::vector<SheetPageRecord> records;
    const int32_t count = numPages();
    for (int32_t j = 0; j < count; ++j) {
        // The second value is the page's present position, counted from 1.
        SheetPageRecord r{0, j + 1, 0, 0, true};
        int32_t pages = 0, negative = 0;
        // Fails on a page without a "Sheet" array, before anything is reordered. That is why
        // splitSheetsByFold leaves the array on its pages.
        if (!getSheetInfo(j, &pages, &negative, &r.lowest, &r.highest, &r.front, &r.fold))
            return false;
        records.push_back(r);
    }
    return hostFrame(false, [&] {
        pdfReorderPageDicts(doc_, stableOrder(records.size(), [&](size_t x, size_t y) {
                                return compareSheetPages(records[x], records[y]) < 0;
                            }));
        return true;
    });
}
