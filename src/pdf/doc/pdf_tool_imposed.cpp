// Imposed documents taken apart into one page per placed form and put back into their sheets,
// the piece info of a page copied from another document, and a sheet's CIP3 data split between
// its front and back page.
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/placed_font_tags.h"
#include "pdf/doc/separation_sets.h"

namespace {

// Marks a slot of the names table that has no placement. Extraction presets it;
// restoreImposedSheets passes over such a slot, while replaceImposedPages fails on one that is to
// be put back.
constexpr ASAtom kNoName = 0xFFFF;

// One placement of a form on a sheet: the form and its key in the sheet's "XObject" resources, the
// index of the sheet page, and the two sort keys. The key has to survive until the form goes back,
// as it is put back under the same name.
struct ImposedItem {
    CosObj object;
    ASAtom name;
    int32_t sheet;
    int32_t order;
    int32_t layer;
};

// Order decides and the layer breaks ties, so (order 2, layer 0), (1, 5), (1, 3) sort to (1, 3),
// (1, 5), (2, 0). Records equal in both compare as equivalent; the stable sorts below then leave
// them as collected.
bool compareImposedItems(const ImposedItem& a, const ImposedItem& b) {
    if (a.order != b.order)
        return a.order < b.order;
    return a.layer < b.layer;
}

// The placements of a sheet: its "KRVS_Tools" "Sheet", else the one the imposition program kept
// under "PieceInfo" "KRVS_Vendra" "Private".
CosObj sheetInformation(CosObj page) {
    CosObj sheet = dictGet(dictGet(page, "KRVS_Tools"), "Sheet");
    // Only a missing "Sheet" leads to the second place. One of the wrong type is returned as it is
    // and then turned down by usableSheetInformation.
    if (CosObjGetType(sheet) == CosNull)
        sheet = dictGet(dictGet(dictGet(dictGet(page, "PieceInfo"), "KRVS_Vendra"), "Private"),
                        "Sheet");
    return sheet;
}

// One bad entry turns down the whole array, so a sheet's placements come either from its records
// or from its resources, never from a mix. An empty array counts as usable and gives no
// placements.
bool usableSheetInformation(CosObj sheet, CosObj xobjects) {
    if (CosObjGetType(sheet) != CosArray || CosObjGetType(xobjects) != CosDict)
        return false;
    for (int i = 0; i < CosArrayLength(sheet); ++i) {
        CosObj entry = CosArrayGet(sheet, i);
        if (CosObjGetType(entry) != CosDict)
            return false;
        CosObj name = dictGet(entry, "XObject");
        // An entry whose "XObject" is no name passes here; addSheetItems decides whether it places
        // anything.
        if (CosObjGetType(name) == CosName && !CosDictKnown(xobjects, CosNameValue(name)))
            return false;
    }
    return true;
}

// The placements of sheet page g (its dictionary, its "XObject" resources) added to items: the
// sheet information's entries that place a form, or, without usable information, every form
// that is no PostScript. An entry without an "Order" takes the running number of the records.
void addSheetItems(CosObj pageObj, CosObj xobjects, int32_t g, std::vector<ImposedItem>& items) {
    CosObj sheet = sheetInformation(pageObj);
    if (usableSheetInformation(sheet, xobjects)) {
        for (int i = 0; i < CosArrayLength(sheet); ++i) {
            CosObj entry = CosArrayGet(sheet, i);
            // A "Mark" of false means that "XObject" names the form; a "Mark" that is itself a
            // name is the form's key. With anything else, such as a "Mark" of true, the entry
            // places no form and is skipped.
            CosObj mark = dictGet(entry, "Mark");
            CosObj name = CosObjGetType(mark) == CosBoolean && !CosBooleanValue(mark)
                              ? dictGet(entry, "XObject")
                              : mark;
            if (CosObjGetType(name) != CosName)
                continue;
            CosObj order = dictGet(entry, "Order"), layer = dictGet(entry, "LayID");
            // The running number is the size of items before this record joins them, counted over
            // the sheets collected so far: with three records present, an entry without an "Order"
            // gets 3. A missing "LayID" counts as layer 0.
            items.push_back({CosDictGet(xobjects, CosNameValue(name)), CosNameValue(name), g,
                             CosObjGetType(order) == CosInteger
                                 ? CosIntegerValue(order)
                                 : static_cast<int32_t>(items.size()),
                             CosObjGetType(layer) == CosInteger ? CosIntegerValue(layer) : 0});
        }
        return;
    }
    // The forms take rising order numbers as the resources list them, so sorting keeps that
    // sequence among them.
    for (const PDFEntry& e : pdfEntries(xobjects)) {
        PDFXObject xobject(CosNameValue(e.key), e.value);
        if (CosObjGetType(e.value) != CosStream || !xobject.isForm() || xobject.isPostScript())
            continue;
        items.push_back({e.value, CosNameValue(e.key), g, static_cast<int32_t>(items.size()), 0});
    }
}

// A page made from a placed form keeps the form's records (but its cached thumbnails) and the
// matrix it was placed with, which the form takes back when it returns to its sheet.
void keepPlacement(CosDoc cos, CosObj pageObj, CosObj form) {
    CosObj tools = dictGet(form, "KRVS_Tools");
    if (CosObjGetType(tools) == CosDict) {
        // The cache is removed from a copy, so the form, which the sheet may still use, keeps its
        // own record whole.
        CosObj copy = pdfCopyDict(cos, tools);
        pdfDictRemove(copy, "XCache");
        pdfDictPut(pageObj, "KRVS_Tools", copy);
    }
    CosObj matrix = dictGet(form, "Matrix");
    if (CosObjGetType(matrix) == CosArray)
        pdfDictPut(pageObj, "KRVS_Matrix", pdfCopyObject(cos, matrix));
}

// Maps done out of total onto the span from begin to end, rounding down: 1 of 4 in 20 to 80 gives
// 20 + 60 / 4 = 35. The product is taken in 64 bits so that large counts don't overflow, and a
// total of zero gives the end without dividing.
int32_t progressAt(int32_t begin, int32_t end, size_t done, size_t total) {
    return total == 0 ? end
                      : begin + static_cast<int32_t>(static_cast<int64_t>(done) * (end - begin) /
                                                     static_cast<int64_t>(total));
}

// Sets aborted once the user asked to stop; answers it.
bool abortRequested(AnyAbort* abort, bool& aborted) {
    // Once set, the flag stays set and the abort object isn't asked again. Without an abort object
    // nothing here sets it.
    aborted = aborted || (abort && abort->isAborted());
    return aborted;
}

// Text between two markers of the CIP3 text (from `from`, up to `to` or the end).
size_t findFrom(const std::string& text, const char* marker, size_t from) {
    return text.find(marker, from);
}

// The records' pages, made in their order after the document's last page until an abort is
// seen (aborted) or `landed` refuses a page's index (false): made counts the pages made,
// progress runs over the records.
template <typename Landed>
bool makePlacedPages(PDFTool& tool, PDDoc doc, const std::vector<ImposedItem>& items,
                     AnyProgress* progress, AnyAbort* abort, bool& aborted, int32_t& made,
                     Landed landed) {
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    CosDoc cos = PDDocGetCosDoc(doc);
    for (size_t r = 0; r < items.size(); ++r) {
        // An abort returns true, as it is no failure: callers have to look at aborted besides the
        // result, and the pages made so far are theirs to remove.
        if (abortRequested(abort, aborted))
            return true;
        const ImposedItem& item = items[r];
        PDFXObject form(item.name, item.object);
        // The page count is read anew each round because every page made moves the end. That keeps
        // the pages in the order of the records.
        const int32_t page = tool.createPageFromForm(form, PDDocGetNumPages(doc) - 1);
        // The check runs before made is raised: extractSheetPages compares the index with the
        // number of pages made earlier, and a refused page is not counted among those to be
        // removed.
        if (!landed(r, page))
            return false;
        ++made;
        keepPlacement(cos, PageHolder(doc, page).obj(), item.object);
        if (progress)
            progress->setProgress(progressAt(begin, end, r + 1, items.size()));
    }
    return true;
}

} // namespace

// The result is the text before the front marker, the wanted side, and everything from the end
// marker on. With the markers at 100, 400 and 900, the front takes 0 to 400 and the back 0 to 100
// plus 400 to 900, each followed by the rest from 900. The markers must occur in this order; if
// one is missing, the answer is false and out is empty.
bool pdfCIP3SideText(const std::string& text, bool isFront, std::string& out) {
    out.clear();
    const size_t beginFront = findFrom(text, "% CIP3BeginFront", 0);
    const size_t beginBack = beginFront == std::string::npos
                                 ? std::string::npos
                                 : findFrom(text, "% CIP3BeginBack", beginFront);
    const size_t endSheet = beginBack == std::string::npos
                                ? std::string::npos
                                : findFrom(text, "% CIP3EndSheet", beginBack);
    if (endSheet == std::string::npos)
        return false;
    // Two more characters leave room for the suffix of the sheet name.
    out.reserve(text.size() + 2);
    size_t at = 0;
    const char* const nameMarker = "% /CIP3AdmSheetName (";
    const size_t name = text.find(nameMarker);
    // The name is changed only if it begins and closes before the front marker, so that the suffix
    // lands in the part both sides share. "(Sheet1) def" becomes "(Sheet1#F) def" for the front
    // and "(Sheet1#B) def" for the back.
    if (name != std::string::npos && name < beginFront) {
        const size_t nameStart = name + std::strlen(nameMarker);
        const size_t close = text.find(") def", nameStart);
        if (close != std::string::npos && close < beginFront) {
            out.append(text, 0, close);
            out += isFront ? "#F" : "#B";
            // Copying goes on at the closing bracket, which was not yet appended. Without a name
            // at stays 0 and the whole head is copied below.
            at = close;
        }
    }
    out.append(text, at, beginFront - at);
    if (isFront)
        out.append(text, beginFront, beginBack - beginFront);
    else
        out.append(text, beginBack, endSheet - beginBack);
    out.append(text, endSheet, std::string::npos);
    return true;
}

// placedCount goes in as the capacity of sheetIndex and names and comes out as the number of
// entries filled. sheetDicts takes one dictionary for each sheet; these and the tables are what
// replaceImposedPages and restoreImposedSheets need later.
bool PDFTool::extractImposedPages(int32_t sheetCount, CosObj* sheetDicts, int32_t* placedCount,
                                  int32_t* sheetIndex, ASAtom* names, AnyProgress* progress,
                                  AnyAbort* abort) {
    if (!doc_ || sheetCount < 0)
        return false;
    const int32_t capacity = std::max(*placedCount, 0);
    for (int32_t g = 0; g < sheetCount; ++g)
        sheetDicts[g] = CosNewNull();
    // Every slot is preset, so one that is never filled is recognised by its index -1 and by
    // kNoName.
    for (int32_t i = 0; i < capacity; ++i) {
        sheetIndex[i] = -1;
        names[i] = kNoName;
    }
    *placedCount = 0;
    NeedsSaveKept kept(doc_);
    // These stand outside the DURING block because the cleanup after END_HANDLER needs to know how
    // far the work came.
    std::vector<ImposedItem> items;
    bool ok = true, aborted = false;
    int32_t made = 0;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    if (sheetCount > PDDocGetNumPages(doc_))
        ok = false;
    for (int32_t g = 0; g < sheetCount && ok; ++g) {
        PageHolder page(doc_, g);
        CosObj pageObj = page.obj();
        // The copy is taken while the sheet page still exists, since the sheets are deleted at the
        // end and made again from these dictionaries.
        sheetDicts[g] = pdfCopyDict(cos, pageObj);
        addSheetItems(pageObj, dictGet(PDPageGetCosResources(page.get()), "XObject"), g, items);
    }
    // The sort runs over the records of all sheets together. If sheet 0 holds orders 1 and 4 and
    // sheet 1 holds 2 and 3, the pages come from sheets 0, 1, 1, 0, and sheetIndex says so.
    std::stable_sort(items.begin(), items.end(), compareImposedItems);
    // The caller's arrays hold `capacity` placed pages: more is not written past their end.
    if (static_cast<int64_t>(items.size()) > capacity)
        ok = false;
    // The pages made from the forms check their fonts' names against the document's: walked
    // once, not once per page.
    PlacedFontNamesScope fontNames(doc_);
    ok = ok && makePlacedPages(*this, doc_, items, progress, abort, aborted, made,
                               [&](size_t r, int32_t page) {
                                   names[r] = items[r].name;
                                   sheetIndex[r] = items[r].sheet;
                                   // A page made from a form must land behind the sheets. An index
                                   // among them, or a negative one, ends the extraction as failed.
                                   if (page < sheetCount)
                                       return false;
                                   *placedCount = static_cast<int32_t>(r + 1);
                                   return true;
                               });
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (!ok && !hasErrors())
        addMessage(kInfoError, 1640, nullptr);
    // Without placements no page was made, and the sheets stay where they are even when the result
    // is true.
    if (items.empty())
        return ok;
    // An abort is undone like a failure: the pages made go, the sheets stay, and the caller sees a
    // count of zero.
    if (!ok || aborted) {
        if (made > 0)
            deletePages(sheetCount, sheetCount + made - 1);
        *placedCount = 0;
        return false;
    }
    // The sheets go last, once every placed page exists. With 2 sheets and 8 pages made, pages 2
    // to 9 move to 0 to 7, so page v matches entry v of the tables.
    return deletePages(0, sheetCount - 1);
}

// Works on one sheet and leaves it in the document; its placed pages stand behind the last page
// until replaceSheetPages takes them back. A sheet without placements succeeds with no names.
bool PDFTool::extractSheetPages(int32_t sheet, SheetPages& placed, AnyProgress* progress,
                                AnyAbort* abort) {
    placed = SheetPages{};
    placed.sheet = sheet;
    if (!doc_)
        return false;
    NeedsSaveKept kept(doc_);
    std::vector<ImposedItem> items;
    bool ok = true, aborted = false;
    int32_t made = 0;
    DURING
    const int32_t pages = PDDocGetNumPages(doc_);
    ok = sheet >= 0 && sheet < pages;
    if (ok) {
        PageHolder page(doc_, sheet);
        addSheetItems(page.obj(), dictGet(PDPageGetCosResources(page.get()), "XObject"), sheet,
                      items);
    }
    std::stable_sort(items.begin(), items.end(), compareImposedItems);
    // The page count before anything is made is also the index the first placed page gets.
    placed.first = pages;
    ok = ok && makePlacedPages(*this, doc_, items, progress, abort, aborted, made,
                               [&](size_t r, int32_t page) {
                                   // The pages must form an unbroken run, because
                                   // replaceSheetPages finds page v at first + v. In a document of
                                   // 10 pages the third one, with made at 2, has to get index 12.
                                   if (page != pages + made)
                                       return false;
                                   placed.names.push_back(items[r].name);
                                   return true;
                               });
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (!ok && !hasErrors())
        addMessage(kInfoError, 1640, nullptr);
    if (!ok || aborted) {
        dropSheetPages(placed.first, made);
        placed.names.clear();
        return false;
    }
    return true;
}

// Takes the pages of extractSheetPages back: the marked ones become forms of the sheet again, and
// the whole run is then deleted. An abort seen on the way gives false, although the pages are
// gone.
bool PDFTool::replaceSheetPages(const SheetPages& placed, const std::vector<char>& putBack,
                                AnyProgress* progress, AnyAbort* abort) {
    if (!doc_ || placed.first < 0)
        return false;
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    const int32_t count = placed.count();
    bool ok = true, aborted = false;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    // The placed pages must still be the last ones, with the sheet before them. If the page count
    // differs, nothing is put back, and dropSheetPages deletes nothing either.
    ok = placed.sheet >= 0 && placed.sheet < placed.first &&
         PDDocGetNumPages(doc_) == placed.first + count;
    // Every form is made before the sheet changes: a page that gives none, or an abort, leaves
    // the sheet as it was.
    const std::string temp = tempFolder_.osPath();
    std::vector<std::pair<ASAtom, CosObj>> forms;
    for (int32_t v = 0; v < count && ok; ++v) {
        if (abortRequested(abort, aborted))
            break;
        // Pages beyond the end of putBack count as not marked. The sheet keeps the form it already
        // has for them.
        if (size_t(v) >= putBack.size() || !putBack[size_t(v)])
            continue;
        PageHolder page(doc_, placed.first + v);
        PDFXObject form(cos, page.get(), temp.empty() ? nullptr : temp.c_str(), nullptr);
        // A form that is no stream is still added to the list, but ok then ends the loop and keeps
        // the list from being written.
        ok = CosObjGetType(form.object()) == CosStream;
        forms.emplace_back(placed.names[size_t(v)], form.object());
        if (progress)
            progress->setProgress(progressAt(begin, end, size_t(v + 1), size_t(count)));
    }
    if (ok && !aborted && !forms.empty()) {
        PageHolder sheet(doc_, placed.sheet);
        CosObj sheetObj = sheet.obj();
        CosObj resources = dictGet(sheetObj, "Resources");
        if (CosObjGetType(resources) != CosDict) {
            // Resources inherited from the page tree are the sibling sheets' too: this sheet's
            // forms go into a copy of its own.
            CosObj inherited = PDPageGetCosResources(sheet.get());
            resources = CosObjGetType(inherited) == CosDict ? pdfCopyDict(cos, inherited)
                                                            : CosNewDict(cos, true, 2);
            CosObj xobjects = dictGet(resources, "XObject");
            if (CosObjGetType(xobjects) == CosDict)
                pdfDictPut(resources, "XObject", pdfCopyDict(cos, xobjects));
            pdfDictPut(sheetObj, "Resources", resources);
        }
        // The sheet's content calls its forms by these names, so replacing the entry is enough and
        // the content itself stays unchanged. If two placed pages share a name, the later one
        // stays.
        CosObj xobjects = pdfDictGetOrNewDict(cos, resources, atom("XObject"), {.sizeHint = 4});
        for (const auto& [name, form] : forms)
            CosDictPut(xobjects, name, form);
        PDPageNotifyContentsDidChangeEx(sheet.get(), false);
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (!ok && !hasErrors())
        addMessage(kInfoError, 1641, nullptr);
    // The placed pages go in any case; after a failure the sheet holds its forms as before.
    if (!dropSheetPages(placed.first, count))
        ok = false;
    return ok && !aborted;
}

// Only counts, so the records need no sorting and the document isn't changed. An error while
// reading the sheet is answered like a sheet without forms.
PDFTool::PlacedTraps PDFTool::placedFormsTrapped(int32_t sheet) {
    if (!doc_)
        return PlacedTraps::NoForms;
    std::vector<ImposedItem> items;
    if (!hostFrame([&] {
            PageHolder page(doc_, sheet);
            addSheetItems(page.obj(), dictGet(PDPageGetCosResources(page.get()), "XObject"), sheet,
                          items);
        }))
        return PlacedTraps::NoForms;
    size_t trapped = 0;
    for (const ImposedItem& item : items) {
        // The record a trapped page keeps, as the form made from it holds it.
        CosObj tools = dictGet(item.object, "KRVS_Tools");
        // A form counts as trapped only with both records, a "TrapInfo" dictionary and some
        // "SaveContents"; each one adds 1.
        trapped += CosObjGetType(dictGet(tools, "TrapInfo")) == CosDict &&
                   CosObjGetType(dictGet(tools, "SaveContents")) != CosNull;
    }
    // The empty case must come first: with no forms, 0 trapped equals 0 items and would read as
    // All.
    return items.empty()               ? PlacedTraps::NoForms
           : trapped == items.size()   ? PlacedTraps::All
           : trapped > 0               ? PlacedTraps::Some
                                       : PlacedTraps::None;
}

// The placed pages of one sheet deleted, and nothing else: they are the document's last pages,
// which no outline, label, link or structure element names.
bool PDFTool::dropSheetPages(int32_t first, int32_t count) {
    if (!doc_ || count <= 0)
        return true;
    bool ok = true;
    NeedsSaveKept kept(doc_);
    if (!hostFrame([&] {
            const int32_t pages = PDDocGetNumPages(doc_);
            // The range has to end exactly at the document's last page; otherwise no page is
            // deleted and the answer is false.
            ok = first >= 0 && first + count == pages;
            if (ok) {
                // The separation sets are told first, as they are handed the page's dictionary and
                // the page has to exist for that.
                if (sepSets_)
                    for (int32_t n = first; n < pages; ++n)
                        sepSets_->pageLeft(PageHolder(doc_, n).obj());
                PDDocDeletePages(doc_, first, pages - 1);
                // The run's record of the pages follows: told nothing, it would read every page
                // again at its next question, once for each sheet.
                if (pageReach_)
                    pageReach_->pagesDeleted(doc_, first, pages - 1);
            }
        }))
        ok = false;
    return ok;
}

// The sheet as page `index` (the last page), made from its kept dictionary; the kept
// dictionary itself stays whole, so that the sheet can be made again from it.
bool PDFTool::appendSheetPage(CosDoc cos, CosObj kept, int32_t index) {
    // This box, 8.5 by 11 inches in points, serves a sheet whose dictionary has no "MediaBox" of
    // four entries, such as one that inherited it.
    double media[4] = {0, 0, 612, 792};
    CosObj box = dictGet(kept, "MediaBox");
    if (CosObjGetType(box) == CosArray && CosArrayLength(box) == 4)
        pdfGetNumberArray(box, media);
    // The index returned must be the one asked for, since the callers work out their cleanup
    // ranges from it.
    if (createPage(media, index - 1) != index)
        return false;
    CosObj sheet = pdfCopyDict(cos, kept);
    // The merge below overwrites existing entries. The new page already has its box and its place
    // in the page tree, and the old "Parent" would point it back to where the former sheet hung.
    for (const char* key : {"MediaBox", "Parent", "Type"})
        pdfDictRemove(sheet, key);
    PageHolder page(doc_, index);
    pdfMergeDict(cos, page.obj(), sheet, ASAtomNull, ExistingKeys::Overwritten);
    PDPageNotifyContentsDidChangeEx(page.get(), false);
    return true;
}

// Looks up each placed page's form in the kept sheet dictionaries. Call it before
// replaceImposedPages, which writes new forms under the same names into those dictionaries;
// restoreImposedSheets takes the result.
void PDFTool::keepImposedForms(int32_t sheetCount, const CosObj* sheetDicts, int32_t placedCount,
                               const int32_t* sheetIndex, const ASAtom* names, CosObj* originals) {
    for (int32_t v = 0; v < placedCount; ++v) {
        originals[v] = CosNewNull();
        if (sheetIndex[v] < 0 || sheetIndex[v] >= sheetCount || names[v] == kNoName)
            continue;
        // Each lookup has its own handler, so an error leaves that one entry null and the others
        // are still found.
        DURING
        CosObj xobjects = dictGet(dictGet(sheetDicts[sheetIndex[v]], "Resources"), "XObject");
        if (CosObjGetType(xobjects) == CosDict)
            originals[v] = CosDictGet(xobjects, names[v]);
        HANDLER
        END_HANDLER
    }
}

// Builds the sheets again with the original forms rather than with forms made from the placed
// pages, so changes to those pages are lost. It undoes an extraction even after
// replaceImposedPages has changed the kept dictionaries.
bool PDFTool::restoreImposedSheets(int32_t sheetCount, const CosObj* sheetDicts,
                                   int32_t placedCount, const int32_t* sheetIndex,
                                   const ASAtom* names, const CosObj* originals) {
    if (!doc_ || sheetCount < 0 || placedCount < 0)
        return false;
    NeedsSaveKept kept(doc_);
    bool ok = true;
    int32_t made = 0;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    ok = PDDocGetNumPages(doc_) == placedCount;
    for (int32_t v = 0; v < placedCount && ok; ++v) {
        // A slot without a sheet, a name or an original is passed over, and the sheet's dictionary
        // keeps what it has under that name.
        if (sheetIndex[v] < 0 || sheetIndex[v] >= sheetCount || names[v] == kNoName ||
            CosObjGetType(originals[v]) == CosNull)
            continue;
        // This writes into the kept dictionary itself, so the forms must be in place before the
        // sheets are made from it below.
        CosObj resources = pdfDictGetOrNewDict(cos, sheetDicts[sheetIndex[v]], atom("Resources"),
                                               {.indirect = true, .sizeHint = 2});
        CosObj xobjects = pdfDictGetOrNewDict(cos, resources, atom("XObject"), {.sizeHint = 4});
        CosDictPut(xobjects, names[v], originals[v]);
    }
    for (int32_t s = 0; s < sheetCount && ok; ++s) {
        // The sheets line up behind the placed pages: with 8 of them, sheets 0 and 1 become pages
        // 8 and 9 and move to 0 and 1 once the placed pages are deleted.
        ok = appendSheetPage(cos, sheetDicts[s], s + placedCount);
        made += ok;
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (!ok) {
        if (made > 0)
            deletePages(placedCount, placedCount + made - 1);
        return false;
    }
    // Without placed pages there is nothing to delete, and the range 0 to -1 would be no valid
    // one.
    return placedCount == 0 || deletePages(0, placedCount - 1);
}

// Makes a form from each placed page, enters it in the kept dictionary of its sheet, appends the
// sheets and then deletes the placed pages. Without putBack every page goes back, and a negative
// entries skips the check of the table length.
bool PDFTool::replaceImposedPages(int32_t sheetCount, const CosObj* sheetDicts, int32_t placedCount,
                                  const int32_t* sheetIndex, const ASAtom* names,
                                  const bool* putBack, AnyProgress* progress, AnyAbort* abort,
                                  int32_t entries) {
    if (!doc_ || sheetCount < 0 || placedCount < 0)
        return false;
    // The tables end where the extraction left them: a page past them was never a placed page,
    // and reading its entries would run past the tables.
    if (entries >= 0 && placedCount > entries) {
        addMessage(kInfoError, 1641, nullptr);
        return false;
    }
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    NeedsSaveKept kept(doc_);
    bool ok = true, aborted = false;
    int32_t madeSheets = 0;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    ok = PDDocGetNumPages(doc_) == placedCount;
    const std::string temp = tempFolder_.osPath();
    for (int32_t v = 0; v < placedCount && ok; ++v) {
        if (abortRequested(abort, aborted))
            break;
        // The kept dictionary still holds the earlier form for a page left out here, so the sheet
        // shows that one.
        if (putBack && !putBack[v])
            continue;
        if (sheetIndex[v] < 0 || sheetIndex[v] >= sheetCount || names[v] == kNoName) {
            ok = false;
            break;
        }
        // The form takes the matrix it was placed with back from "KRVS_Matrix".
        PageHolder page(doc_, v);
        PDFXObject form(cos, page.get(), temp.empty() ? nullptr : temp.c_str(), nullptr);
        if (CosObjGetType(form.object()) != CosStream) {
            ok = false;
            break;
        }
        CosObj sheet = sheetDicts[sheetIndex[v]];
        CosObj resources =
            pdfDictGetOrNewDict(cos, sheet, atom("Resources"), {.indirect = true, .sizeHint = 2});
        CosObj xobjects = pdfDictGetOrNewDict(cos, resources, atom("XObject"), {.sizeHint = 4});
        // Forms entered here stay in the kept dictionaries even if a later page fails or the user
        // stops. Getting the earlier sheets back then takes the originals from keepImposedForms.
        CosDictPut(xobjects, names[v], form.object());
        if (progress)
            progress->setProgress(progressAt(begin, end, static_cast<size_t>(v + 1),
                                             static_cast<size_t>(placedCount)));
    }
    // The placed pages are deleted only after every sheet has been made, so an abort between two
    // sheets can still be undone.
    for (int32_t s = 0; s < sheetCount && ok && !aborted; ++s) {
        if (abortRequested(abort, aborted))
            break;
        ok = appendSheetPage(cos, sheetDicts[s], s + placedCount);
        madeSheets += ok;
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    ok = false;
    END_HANDLER
    if (!ok && !hasErrors())
        addMessage(kInfoError, 1641, nullptr);
    // Only the sheets made here go again: a page the caller added since the extraction (the
    // count then differs and no sheet is made) is the caller's and stays.
    if (!ok || aborted) {
        if (madeSheets > 0)
            deletePages(placedCount, placedCount + madeSheets - 1);
        return false;
    }
    return placedCount == 0 || deletePages(0, placedCount - 1);
}

// Page n of this document receives the piece info of page m of source. A source page without any
// is no error and leaves page n as it is, whatever imposition says.
bool PDFTool::copyPagePieceInfo(int32_t n, PDFTool& source, int32_t m, ImpositionInfo imposition) {
    if (!doc_ || !source.doc_)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder from(source.doc_, m);
        CosObj piece = dictGet(from.obj(), "PieceInfo");
        if (CosObjGetType(piece) == CosDict) {
            PageHolder page(doc_, n);
            CosObj own = dictGet(page.obj(), "PieceInfo");
            if (CosObjGetType(own) == CosDict) {
                // Where both pages have an entry, the one already on page n stays.
                pdfMergeDict(cos, own, piece, ASAtomNull, ExistingKeys::Kept);
            } else {
                // The dictionary belongs to another document, so it is copied into this one before
                // the page refers to it.
                own = pdfCopyObject(cos, piece);
                pdfDictPut(page.obj(), "PieceInfo", own);
            }
            // The removal follows the merge, so it also takes these two entries if page n had them
            // before.
            if (imposition == ImpositionInfo::Dropped) {
                pdfDictRemove(own, "KRVS_Vendra");
                pdfDictRemove(own, "KRVS_COLORANT");
            }
        }
    });
}

// Each call writes one side. Split the front first: once the back page has a "KRVS_CIP3" of its
// own, it no longer counts as the free page that the front call looks for.
bool PDFTool::splitSheetCIP3(int32_t p, SheetSide side) {
    const bool isFront = side == SheetSide::Front;
    if (!doc_)
        return false;
    bool written = false;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        const int32_t count = PDDocGetNumPages(doc_);
        auto cip3Of = [&](int32_t n) {
            PageHolder page(doc_, n);
            return dictGet(dictGet(page.obj(), "PieceInfo"), "KRVS_CIP3");
        };
        auto isDict = [](CosObj o) { return CosObjGetType(o) == CosDict; };
        int32_t front = -1, back = -1;
        if (isFront) {
            if (p < 0 || p >= count - 1 || !isDict(cip3Of(p)))
                return false;
            front = p;
            // The back page is the nearer of the next two pages without CIP3 data. For front page
            // 4, page 6 is taken if page 5 has data and page 6 has none.
            if (CosObjGetType(cip3Of(p + 1)) == CosNull)
                back = p + 1;
            else if (p < count - 2 && CosObjGetType(cip3Of(p + 2)) == CosNull)
                back = p + 2;
        } else {
            // The page must have no CIP3 data yet, so a second call for the same back page answers
            // false.
            if (p <= 0 || p >= count || CosObjGetType(cip3Of(p)) != CosNull)
                return false;
            back = p;
            // The same search backwards: the page just before, else the one before that, whichever
            // first has a CIP3 dictionary.
            if (isDict(cip3Of(p - 1)))
                front = p - 1;
            else if (p >= 2 && isDict(cip3Of(p - 2)))
                front = p - 2;
        }
        if (front < 0 || back < 0)
            return false;
        CosObj cip3 = cip3Of(front);
        CosObj priv = dictGet(cip3, "Private");
        CosObj data = dictGet(priv, "KRVS_CIP3Data");
        if (!isDict(priv) || CosObjGetType(data) != CosStream)
            return false;
        CosObj orig = dictGet(priv, "KRVS_CIP3Orig");
        CosObj sourceStream = data;
        // The first split keeps the whole text as "KRVS_CIP3Orig", and later ones read it from
        // there. After the front is written, "KRVS_CIP3Data" has lost the back marker, and
        // pdfCIP3SideText would turn it down.
        if (CosObjGetType(orig) == CosStream)
            sourceStream = orig;
        else
            pdfDictPut(priv, "KRVS_CIP3Orig", data);
        std::vector<char> bytes;
        if (!pdfReadStreamData(sourceStream, bytes))
            return false;
        const std::string text(bytes.begin(), bytes.end());
        std::string side;
        if (!pdfCIP3SideText(text, isFront, side))
            return false;
        CosObj stream = pdfNewTextStream(cos, side.data(), side.size(), StreamPacking::Flate);
        // The front page already has its dictionary and only changes its data stream. The back
        // page gets a new one with the front's modification date and its own stream, but without
        // the whole text.
        if (isFront) {
            pdfDictPut(priv, "KRVS_CIP3Data", stream);
        } else {
            PageHolder page(doc_, back);
            CosObj piece = pdfDictGetOrNewDict(cos, page.obj(), atom("PieceInfo"), {.sizeHint = 1});
            CosObj own = CosNewDict(cos, false, 2);
            CosObj modified = dictGet(cip3, "LastModified");
            if (CosObjGetType(modified) != CosNull)
                pdfDictPut(own, "LastModified", pdfCopyObject(cos, modified));
            CosObj ownPrivate = CosNewDict(cos, false, 1);
            pdfDictPut(ownPrivate, "KRVS_CIP3Data", stream);
            pdfDictPut(own, "Private", ownPrivate);
            pdfDictPut(piece, "KRVS_CIP3", own);
        }
        written = true;
        return written;
    });
}
