// The trap run over one page of a document: the checks before trapping, the page model's run,
// the run's messages and time, the trapped state, the information note; the trap sets the run
// keeps, and the removal of a page's traps.
#include "trapping/pdf_trap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/c_locale.h"
#include "base/obj_rect.h"
#include "color/neutral_density.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "graphics/obj_graphic.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/cos_snapshot.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/font_encodings.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

namespace {

// Used by makeDefaultTrapSet alone, where no set exists yet to ask for its process densities; the
// two fillTrapColor functions take them from the set they are given.
constexpr double kTrapProcessDensities[4] = {0.61, 0.76, 0.16, 1.7};

// Decoded length of the page's Contents (a stream, or the streams of an array).
int64_t pdfTrapContentsLength(CosObj page) {
    CosObj c = pdfDictGet(page, "Contents");
    int64_t n = 0;
    // What is not a stream adds nothing, so a page with no Contents has length 0 and a stray entry
    // in the array does not disturb the sum.
    auto add = [&n](CosObj s) {
        if (CosObjGetType(s) == CosStream)
            n += CosStreamLength(s);
    };
    if (CosObjGetType(c) == CosArray)
        for (int i = 0; i < CosArrayLength(c); ++i)
            add(CosArrayGet(c, i));
    else
        add(c);
    return n;
}

// Whether the page's decoded contents name the resource: a name token whose text, its #xx
// escapes read as a content reader reads them, is the name (a string that happens to hold it
// counts too, which only keeps a resource).
bool contentsNameResource(CosObj page, const char* name) {
    const std::string wanted = name;
    auto names = [&wanted](CosObj s) {
        std::vector<char> data;
        // One condition serves two cases: an object that is no stream names nothing and gives
        // false, while a stream whose data cannot be read gives true, so that a shared page keeps
        // the resource.
        if (CosObjGetType(s) != CosStream || !pdfReadStreamData(s, data))
            return CosObjGetType(s) == CosStream; // unreadable: taken as naming it
        // Null, white space and the PDF delimiters end a name. The slash is one of them, so /A/B
        // reads as the two names A and B.
        auto ends = [](char c) { return c == 0 || std::strchr(" \t\r\n\f/[]()<>{}%", c); };
        // The value of a hex digit in either case, or -1 for another character, which the escape
        // test below takes as no escape.
        auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        const size_t n = data.size();
        for (size_t at = 0; at < n; ++at) {
            if (data[at] != '/')
                continue;
            std::string text;
            size_t i = at + 1;
            for (; i < n && !ends(data[i]); ++i) {
                // An escape counts when two valid digits follow within the data: /A#42 reads as
                // AB, since 4 * 16 + 2 = 66 is the letter B. In /A#GG the # stays a plain
                // character of the name.
                if (data[i] == '#' && i + 2 < n && hex(data[i + 1]) >= 0 &&
                    hex(data[i + 2]) >= 0) {
                    text += static_cast<char>(hex(data[i + 1]) * 16 + hex(data[i + 2]));
                    i += 2;
                } else {
                    text += data[i];
                }
            }
            if (text == wanted)
                return true;
            // The loop's own step then lands on the character that ended the name. In /A/B the
            // first name stops at index 2, at becomes 1, and the next turn looks at index 2, the
            // second slash. For a slash with no name after it, i - 1 is the slash itself, so the
            // scan still moves on.
            at = i - 1;
        }
        return false;
    };
    CosObj c = pdfDictGet(page, "Contents");
    // Each stream is searched by itself: PDF splits contents between tokens, so a name does not
    // run from one stream into the next. The search ends at the first stream that names the
    // resource.
    if (CosObjGetType(c) == CosArray) {
        for (int i = 0; i < CosArrayLength(c); ++i)
            if (names(CosArrayGet(c, i)))
                return true;
        return false;
    }
    return names(c);
}

// A run's record of the pages reads the page again when next asked ("Trapped" among them).
void pageChanged(PageReach* reach, int32_t page) {
    if (reach)
        reach->pageChanged(page);
}

// Takes out of the page's resources what the trap run added to them: the names of a category
// that the resources saved before trapping do not hold, and categories left empty. A dictionary
// that other pages share keeps the names their contents use (their own traps, or what was put there
// for them since). A run's record of the pages (reach) names the pages holding the resources or
// a category of them, so that untrapping every page reads the others once, not once a page.
void dropTrapResources(PDDoc doc, int32_t page, CosObj resources, CosObj saved, PageReach* reach) {
    // By the time removeTraps calls this, the saved contents are back and the saved resources are
    // merged in. What is in the dictionary beyond the saved names therefore came later, and goes
    // unless another page needs it.
    std::vector<int32_t> candidates;
    if (reach) {
        // A page can share the whole dictionary or just one category of it, such as a common Font
        // dictionary under its own Resources, so the record is asked about both.
        candidates = reach->pagesHolding(doc, resources);
        for (const PDFEntry& category : pdfEntries(resources))
            if (CosObjGetType(category.value) == CosDict) {
                const std::vector<int32_t> more = reach->pagesHolding(doc, category.value);
                candidates.insert(candidates.end(), more.begin(), more.end());
            }
        // One page may turn up for the dictionary and again for several categories. Sorting brings
        // the repeats together, which unique needs, and each page's contents are then searched
        // once per name.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    } else {
        // Without a record every page is a candidate; the comparison with the dictionaries below
        // sorts out which of them really share.
        for (int32_t i = 0; i < PDDocGetNumPages(doc); ++i)
            candidates.push_back(i);
    }
    std::vector<CosObj> others;
    for (int32_t i : candidates)
        if (i != page)
            others.push_back(PageHolder(doc, i).obj());
    // A page without a Resources dictionary of its own draws with the one it inherits from the
    // page tree, so that one must be compared, or pages sharing through the tree would lose names
    // they use.
    auto resourcesOf = [](CosObj p) {
        CosObj r = pdfDictGet(p, "Resources");
        return CosObjGetType(r) == CosDict ? r
                                           : pdfGetInheritedKey(p, ASAtomFromString("Resources"));
    };
    for (const PDFEntry& category : pdfEntries(resources)) {
        CosObj names = category.value;
        if (CosObjGetType(names) != CosDict)
            continue;
        const ASAtom key = CosNameValue(category.key);
        CosObj kept = CosDictGet(saved, key);
        std::vector<CosObj> sharing;
        for (CosObj other : others) {
            CosObj r = resourcesOf(other);
            // Either the other page uses this very dictionary, or it has its own and shares this
            // category. In both cases removing a name here would take it from that page too.
            if (CosObjEqual(r, resources) || CosObjEqual(CosDictGet(r, key), names))
                sharing.push_back(other);
        }
        for (const PDFEntry& e : pdfEntries(names)) {
            const ASAtom name = CosNameValue(e.key);
            // Names the page had before trapping stay without looking at other pages. Where the
            // saved resources lack the category, each of its names goes on to the test below.
            if (CosObjGetType(kept) == CosDict && CosDictKnown(kept, name))
                continue;
            const char* text = ASAtomGetString(name);
            // With no sharing page none_of is true and the name goes at once. Otherwise the search
            // stops at the first page whose contents use the name, and the name stays.
            if (std::none_of(sharing.begin(), sharing.end(),
                             [text](CosObj other) { return contentsNameResource(other, text); }))
                CosDictRemove(names, name);
        }
        // An empty category names nothing; the run's images may have left one behind.
        if (pdfDictSize(names) == 0 && (CosObjGetType(kept) != CosDict || pdfDictSize(kept) == 0))
            CosDictRemove(resources, key);
    }
}

} // namespace

PDFTrap::PDFTrap(const FilePath& source, const FilePath& target, const FilePath& tempFolder,
                 AnyInfo* info, AnyAbort* abort, AnyProgress* progress,
                 const FilePath& resourceFolder)
    : PDFTool(source, target, tempFolder, info, abort, progress, resourceFolder) {
    init();
}

PDFTrap::PDFTrap(PDDoc doc, const FilePath& tempFolder, AnyInfo* info, AnyAbort* abort,
                 AnyProgress* progress, const FilePath& resourceFolder)
    : PDFTool(doc, tempFolder, info, abort, progress, resourceFolder) {
    init();
}

void PDFTrap::init() {
    // The page writers share one content buffer; a trapped page needs room.
    reserveContentBuffer(0xA00000);
    initFontEncodings();
}

PDFTrap::~PDFTrap() {
    // The notifications carry this object as their data, so they are unregistered before anything
    // is released; a later save or close would otherwise call into a destroyed object.
    watchDocument(false);
    releasePageModel();
    releaseTrapSets();
}

// The page model keeps the objects it was made with; a run makes it anew when they change.
void PDFTrap::setProgress(AnyProgress* progress) {
    // Compared before the base class takes the new object: setting the same one again keeps the
    // model and spares reading the page anew.
    if (progress != progress_)
        releasePageModel();
    PDFTool::setProgress(progress);
}

void PDFTrap::setPageReach(PageReach* reach) {
    // The sheets' font names are kept as long as the run's record of the pages.
    sheetFontNames_.reset();
    placedReaches_.clear();
    PDFTool::setPageReach(reach);
    // Unlike the progress and abort objects, the record can be handed to a model already made, so
    // the model is kept.
    if (pageModel_)
        pageModel_->setPageReach(reach);
}

void PDFTrap::setAbort(AnyAbort* abort) {
    if (abort != abort_)
        releasePageModel();
    PDFTool::setAbort(abort);
}

void PDFTrap::releasePageModel() {
    Object::Release(pageModel_);
    pageModel_ = nullptr;
    // A negative index stands for no page: endTrapEdit and isPreviewShown test it before they hold
    // a page.
    pageModelIndex_ = -1;
}

void PDFTrap::releaseTrapSets() {
    // The two lists are filled and emptied together, entry i of one belonging to entry i of the
    // other. Changing one alone would pair inks with another set's settings.
    trapColors_.clear();
    trapParams_.clear();
}

void PDFTrap::report(int severity, uint16_t code, const char* text, AnyInfoMerge merge) {
    // A tool without an info object drops the message, so callers of run must also look at its
    // result, which is false for the sets it refuses.
    if (info_)
        info_->addMessage(severity, code, text, merge);
}

void PDFTrap::recordContentsLength(int32_t page) {
    // A page the host cannot read keeps the length recorded before.
    pdfTry([&] {
        PageHolder p(doc_, page);
        contentsLength_ = pdfTrapContentsLength(p.obj());
    });
}

void PDFTrap::getTrapSetCopy(std::unique_ptr<TrapColor>& color,
                             std::unique_ptr<TrapParams>& params, int32_t index) const {
    // Both results are emptied first and filled together, so the caller gets a full pair of its
    // own copies or two null pointers, whatever the pointers held before.
    color.reset();
    params.reset();
    if (index < 0 || index >= setCount() || !trapColors_[size_t(index)] ||
        !trapParams_[size_t(index)])
        return;
    color = std::make_unique<TrapColor>(*trapColors_[size_t(index)]);
    params = std::make_unique<TrapParams>(*trapParams_[size_t(index)]);
}

// A zone that covers the whole page limits nothing, so it is taken off the kept sets. These are
// copies made by runOnPage; the caller's sets keep their zones.
void PDFTrap::dropWholePageZones() {
    if (!pageModel_ || !pageModel_->mediaBox())
        return;
    const ObjRect& page = *pageModel_->mediaBox();
    ObjGraphic whole(page);
    whole.updateBounds();
    for (auto& p : trapParams_) {
        ObjGraphic* z = p ? p->zone() : nullptr;
        // Just a zone of a single shape is compared with the page; one made of several shapes
        // stays as it is.
        if (!z || z->itemCount() != 1)
            continue;
        bool drop = z->isSameGeometry(whole, nullptr, 0.001);
        if (!drop && z->isRectangle()) {
            ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(boundsOf(z));
            // A rectangle may miss each page edge by up to 2000 units and still count as the page.
            // With the page's x1 at 210000, a zone ending at 211500 passes and one ending at
            // 207000 does not; all four edges must pass.
            drop = b && std::fabs(b->x0 - page.x0) <= 2000 && std::fabs(b->y0 - page.y0) <= 2000 &&
                   std::fabs(b->x1 - page.x1) <= 2000 && std::fabs(b->y1 - page.y1) <= 2000;
        }
        if (drop)
            p->setZone(nullptr);
    }
}

bool PDFTrap::runWithSet(TrapColor* color, TrapParams* params, int32_t page, FontCheck fonts,
                         PageViews views, const char* setName) {
    // Arrays of one entry on the stack are enough: runOnPage copies the sets it keeps, so nothing
    // holds on to these pointers after the call.
    TrapColor* c[] = {color};
    TrapParams* p[] = {params};
    return run(c, p, 1, page, fonts, views, setName);
}

bool PDFTrap::run(TrapColor** colors, TrapParams** params, int32_t count, int32_t page,
                  FontCheck fonts, PageViews views, const char* setName) {
    // The first set must be there because the run leans on it: its inks are the measure for the
    // other sets, and its parameters give the resolution and the limits on contents and layers.
    if (!doc_ || !colors || !params || count < 1 || !colors[0] || !params[0])
        return false;
    // A set the engine cannot trap with stops before the page is touched.
    for (int32_t i = 0; i < count; ++i) {
        const TrapParams& p = *params[i];
        if (!colors[i] || !params[i] || !std::isfinite(p.WidthX) || !(p.WidthX > 0) ||
            !std::isfinite(p.WidthY) || !(p.WidthY > 0) || !std::isfinite(p.Reso) ||
            !(p.Reso > 0)) {
            report(kInfoError, 320, nullptr, kInfoAddNew);
            return false;
        }
        // The sets are applied to one page model in a single autoTrapSets call, so they must list
        // the same inks; a set that differs stops the run with 314.
        if (i > 0 && !colors[i]->hasSameInks(*colors[0])) {
            report(kInfoError, 314, nullptr, kInfoAddNew);
            return false;
        }
    }
    // An imposed sheet takes another path, on which the views option is not passed on: its placed
    // pages are trapped with PageViews::Kept.
    if (isSheetPage(page) > 0)
        return runOnSheet(colors, params, count, page, fonts, setName);
    return runOnPage(colors, params, count, page, fonts, views, setName);
}

// The sheet's placed pages are taken out as pages of their own, trapped one after the other by
// runOnPage, and the changed ones put back into the sheet. In between, the page record, the
// progress span and the save flag are borrowed, and set again before the pages go back.
bool PDFTrap::runOnSheet(TrapColor** colors, TrapParams** params, int32_t count, int32_t sheet,
                         FontCheck fonts, const char* setName) {
    // Counted before extractSheetPages appends the placed pages, so that the number is that of the
    // document's own pages.
    int32_t pages = 0;
    if (!hostFrame([&] { pages = PDDocGetNumPages(doc_); }))
        return false;
    // The placed pages' fonts are checked against the document's names: read once for a run
    // that keeps a record of the pages (every sheet of a batch run), else once for this sheet.
    std::unique_ptr<PlacedFontNamesScope> own;
    if (!sheetFontNames_ && pageReach())
        sheetFontNames_ = std::make_unique<PlacedFontNamesScope>(doc_);
    else if (!sheetFontNames_)
        own = std::make_unique<PlacedFontNamesScope>(doc_);
    // Only this sheet's placements come out, as pages after the last: the other sheets are
    // neither read nor rebuilt, so a run over every sheet reads each once.
    SheetPages placed;
    if (!extractSheetPages(sheet, placed, progress_, abort_))
        return false;
    if (placed.count() == 0) {
        // An imposition's records that place nothing on this page: it is not the document
        // they describe.
        if (!hasErrors())
            addMessage(kInfoError, 1641, nullptr);
        return false;
    }
    int32_t begin = 0, end = 100;
    if (progress_) {
        begin = progress_->spanBegin;
        end = progress_->spanEnd;
    }
    // The run's record of the pages knows the document without the placed pages, which are
    // gone again before it is next asked: it stays out meanwhile rather than being read again.
    // The placed pages' runs keep a record of their own for the document with them, one for
    // each count of placed pages, so that from one sheet to the next only the sheet and its
    // placed pages are read again (what else changes between two sheets, the caller's run
    // tells its own record only: the page it is about to trap).
    releasePageModel();
    // Held in a local because the tool's record is replaced for the placed pages' runs and has to
    // be set again after them.
    PageReach* reach = pageReach();
    PageReach* placedReach = nullptr;
    if (reach) {
        std::unique_ptr<PageReach>& kept = placedReaches_[placed.count()];
        if (!kept)
            kept = std::make_unique<PageReach>();
        placedReach = kept.get();
        placedReach->pageChanged(sheet);
        // The placed pages of every sheet stand at the same numbers: in a document of 10 pages
        // they begin at index 10 each time. A record kept from the last sheet would answer for
        // that sheet's pages unless these are marked as changed.
        for (int32_t i = 0; i < placed.count(); ++i)
            placedReach->pageChanged(placed.first + i);
    }
    // The base class's setter is called on purpose. PDFTrap::setPageReach would clear
    // placedReaches_, and with it the very record being set here, as well as the font names just
    // read.
    PDFTool::setPageReach(placedReach);
    // While this is set, runOnPage and removeTraps leave the document's trapped state alone, since
    // the placed pages are not pages of the finished document.
    placedRun_ = true;
    // A placed page goes back only when its run changed it (the document's save flag tells):
    // a form with nothing to trap stays the object it was.
    const bool neededSave = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
    std::vector<char> changed(size_t(placed.count()), 0);
    bool ok = true;
    for (int32_t i = 0; i < placed.count() && ok; ++i) {
        if (progress_) {
            // The caller's span is shared out evenly in whole numbers: with 0 to 100 and three
            // placed pages, the second runs from 33 to 66 and the third from 66 to 100, so the
            // last one ends exactly at the caller's end.
            progress_->spanBegin = begin + (end - begin) * i / placed.count();
            progress_->spanEnd = begin + (end - begin) * (i + 1) / placed.count();
        }
        // Cleared before each page so that the flag read after the run speaks for this page alone.
        // What it said before the loop is in neededSave and is set again below.
        PDDocClearFlags(doc_, PDDocNeedsSave);
        ok = runOnPage(colors, params, count, placed.first + i, fonts, PageViews::Kept, setName);
        // Noted even when the run failed, so that the document's flag is set again below for a
        // page that was altered before the failure.
        changed[size_t(i)] = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
        // The model belongs to this placed page, which is about to be replaced or taken away; the
        // next one needs a model of its own.
        releasePageModel();
    }
    placedRun_ = false;
    PDFTool::setPageReach(reach);
    if (progress_) {
        progress_->spanBegin = begin;
        progress_->spanEnd = end;
    }
    const bool anyChanged = std::find(changed.begin(), changed.end(), 1) != changed.end();
    // The loop leaves the flag as the last page's run left it. It is set if the document needed
    // saving before or if one of the placed pages changed, not just the last.
    if (neededSave || anyChanged)
        PDDocSetFlags(doc_, PDDocNeedsSave);
    // Placed pages that cannot go back (or an abort on the way) leave the sheet with its forms
    // as they were (the put-back has reported its failure, 1641).
    const bool replaced = replaceSheetPages(placed, changed, progress_, abort_);
    // A sheet with another number of placed pages uses another record, but all of them know this
    // sheet as a page, so each is told that it was rewritten.
    for (auto& [placedCount, kept] : placedReaches_)
        kept->pageChanged(sheet);
    // The run's own record and the trapped state follow just when changed pages really went back.
    // A sheet with nothing to trap leaves both as they were.
    if (replaced && anyChanged) {
        pageChanged(reach, sheet);
        updateTrapped(trappedFrom(std::max(pages, placed.count())), PagesState::Trapped);
    }
    return ok && replaced;
}

// One page's run: what its steps read and leave for the next.
struct PDFTrap::PageRun {
    PageRun(TrapColor** colors, TrapParams** params, int32_t count, int32_t page, bool pageOption,
            PageViews writeOption, const char* setName)
        : colors(colors), params(params), count(count), page(page), pageOption(pageOption),
          writeOption(writeOption), setName(setName) {}

    // These point to the caller's sets, which must last as long as the run; the copies the engine
    // works with are made in runOnPage.
    TrapColor** colors;
    TrapParams** params;
    int32_t count;
    int32_t page;
    // Whether the fonts are to be checked; it goes to the page model as checkFonts.
    bool pageOption;
    PageViews writeOption;
    const char* setName;
    bool allowed = false;
    bool transparency = false;
    // Left untrapped: a separated page, or contents over the set's limit.
    bool separated = false;
    // Trapped tells that the engine finished its pass, changed that it altered the page. The trap
    // record is written when both are true.
    bool trapped = false;
    bool changed = false;
    Page::ChokeReach reach;
    std::chrono::steady_clock::time_point start;
    // The page as it was before the model read it: the parser enters the forms' resources
    // into the page's and may embed fonts, so a run that writes no trap puts it back.
    CosSnapshot beforeModel;
    // True makes putPageBack leave the document's flag alone; readPageModel replaces it with the
    // real state just before the page is first touched.
    bool neededSave = true;
};

// The steps are the checks, removal of old traps, reading or reusing the page model, the trapping
// itself and the record. A page that ends without new traps is put back as it was before the model
// read it.
bool PDFTrap::runOnPage(TrapColor** colors, TrapParams** params, int32_t count, int32_t page,
                        FontCheck fonts, PageViews views, const char* setName) {
    // Declared outside the try so that its snapshot outlives a failure and the page can still be
    // put back after the handlers.
    PageRun r(colors, params, count, page, fonts == FontCheck::Checked, views, setName);
    bool failed = false;
    try {
        DURING {
            checkBeforeTrapping(r);
            if (r.allowed && isPageTrapped(page)) {
                // Old traps go first, or the new run would take them for page content and trap
                // against them. The kept sets are released after this step, not before, because
                // removeTraps uses them to write a page that was changed since it was trapped.
                removeTraps(page, Removal::Quiet);
                if (!hasErrors())
                    report(kInfoWarning, 306, nullptr, kInfoMergeEqual);
            }
            releaseTrapSets();
            r.start = std::chrono::steady_clock::now();
            const bool bitmapOption = count == 0 || params[0]->BitmapGra;
            r.reach = Page::widestChoke(colors, params, count);
            if (pageModel_ &&
                (pageModelIndex_ != page || !pageModel_->isReusable(bitmapOption, r.reach)))
                releasePageModel();
            r.separated = isLeftUntrapped(r);
            if (!r.separated && !pageModel_ && !hasErrors())
                readPageModel(r);
            for (int32_t i = 0; i < count; ++i) {
                // The sets are copied even when the page is left untrapped, so they can be asked
                // for after the run. The copies also let dropWholePageZones take zones off without
                // altering the caller's sets.
                trapColors_.push_back(std::make_unique<TrapColor>(*colors[i]));
                trapParams_.push_back(std::make_unique<TrapParams>(*params[i]));
            }
            if (!hasErrors() && pageModel_)
                dropWholePageZones();
            if (pageModel_ && !r.separated && r.allowed)
                trapPageModel(r);
            if (r.allowed && r.trapped && r.changed && writeTrapInfo(page, kTrapVersion)) {
                int32_t pages = 1;
                pages = PDDocGetNumPages(doc_);
                // Told before the trapped state is worked out, so that a record of the pages does
                // not answer for this page with what it read before the run.
                pageChanged(pageReach(), page);
                // A placed page's sheet tells the document's state once the page is back.
                if (!placedRun_)
                    updateTrapped(trappedFrom(pages), PagesState::Trapped);
                // The note comes after writeTrapInfo has succeeded, and is left out when the
                // caller gives no set name.
                if (setName && *setName)
                    addTrapInfoNote(page, setName);
            } else if (r.beforeModel.taken()) {
                // Reached when nothing was trapped or changed, or when the record could not be
                // written. A model reused from before took no snapshot in this run, and then there
                // is nothing to put back.
                putPageBack(r.beforeModel, r.neededSave);
            }
        }
        HANDLER
        reportPDFLibError(ERRORCODE);
        failed = true;
        END_HANDLER
    } catch (const std::bad_alloc&) {
        report(kInfoError, 4, "PDFTrap::run", kInfoMergeEqual);
        failed = true;
    } catch (...) {
        report(kInfoError, 3, "PDFTrap::run", kInfoMergeEqual);
        failed = true;
    }
    // Host errors, lack of memory and other exceptions all meet here after their report, so the
    // page is put back in one place.
    if (failed && r.beforeModel.taken())
        putPageBack(r.beforeModel, r.neededSave);
    // True means that the run ended without an error, not that there are traps: a separated page
    // is reported with 216 as information and still gives true.
    return r.allowed && !failed && !hasErrors();
}

void PDFTrap::checkBeforeTrapping(PageRun& r) {
    const int32_t page = r.page;
    r.allowed = checkPermissions({.modify = true});
    if (!r.allowed)
        report(kInfoError, 224, nullptr, kInfoMergeEqual);
    if (!r.allowed || !info_)
        return;
    int16_t major = 0, minor = 0;
    getPDFVersion(&major, &minor);
    r.transparency = usesTransparency(page, page);
    if (r.transparency)
        report(kInfoWarning, 225, nullptr, kInfoMergeEqual);
    // Layers came into the format with PDF 1.5, so a file up to 1.4 is not searched for them.
    if ((major > 1 || minor > 4) && usesLayers(page, page))
        report(kInfoWarning, 226, nullptr, kInfoMergeEqual);
    // A version above 1.7, such as 1.8 or 2.0, is reported in any case. 1.6 and 1.7 are reported
    // only if the page uses an unknown color space, and 1.5 and below not at all. The message
    // carries the version as text, such as PDF 2.0.
    if (major > 1 || minor > 7 ||
        ((minor == 6 || minor == 7) && usesUnknownColorSpace(page, page))) {
        char t[32];
        std::snprintf(t, sizeof t, "PDF %d.%d", int(major), int(minor));
        report(kInfoWarning, 206, t, kInfoMergeEqual);
    }
}

// Asked before the page model is made, so a page refused here is not altered by the parser. The
// reasons are color separations, text that readers draw apart, and contents over the limit; each
// has its own message code, and the limit is that of the first set.
bool PDFTrap::isLeftUntrapped(const PageRun& r) {
    const TrapParams& p = *r.params[0];
    if (isSeparatedPage(r.page) || hasSeparations(r.page)) {
        char t[16];
        // Page numbers count from 0 inside the tool and from 1 in messages, so page 0 is reported
        // as 1.
        std::snprintf(t, sizeof t, "%d", r.page + 1);
        report(kInfoInformation, 216, t, kInfoAddNew);
        return true;
    }
    // The trapped page states its text anew from what the run read; where readers draw its text
    // operators apart (a Tf without its name, a mode out of range), only the page as it stands
    // draws in each of them as it drew.
    std::string apart;
    // If the contents cannot be read, apart stays empty and the page is not refused for this
    // reason; readPageModel then reports a page it cannot hold.
    pdfTry([&] {
        PageHolder held(doc_, r.page);
        PageContentsRead reader;
        if (held.get() && reader.readPage(held.obj()))
            apart = reader.textReadApart();
    });
    if (!apart.empty()) {
        report(kInfoWarning, 330, apart.c_str(), kInfoAddNew);
        return true;
    }
    // The option is switch and severity in one: below 1 there is no limit, and from 1 on its value
    // is the severity of the message. Contents of exactly MaxContentSize still pass.
    // CheckObjectNumber works the same way for the number of layers.
    if (p.CheckContentSize >= 1) {
        const int64_t size = getContentsSize(r.page, StreamBytes::Decoded);
        if (size > int64_t(p.MaxContentSize)) {
            char t[24];
            std::snprintf(t, sizeof t, "%lld", static_cast<long long>(size));
            report(p.CheckContentSize, 327, t, kInfoAddNew);
            return true;
        }
    }
    return false;
}

void PDFTrap::readPageModel(PageRun& r) {
    const TrapParams& p = *r.params[0];
    Page::TrapOptions o;
    // The options hold pointers to this value and to the text of the font folder, so both locals
    // must live until the Page constructor has returned.
    const double reso = p.Reso;
    o.resolution = &reso;
    o.version = kTrapVersion;
    o.transparency = r.transparency;
    o.checkFonts = r.pageOption;
    const std::string fonts = resourceFolder_.osPath();
    o.fontFolder = fonts.empty() ? nullptr : fonts.c_str();
    o.traceImageMasks = p.BitmapGra;
    o.maxLeafCount = p.CheckObjectNumber >= 1 ? int32_t(p.MaxObjectNumber) : 0;
    o.widestChoke = r.reach;
    const std::string temp = tempFolder_.osPath();
    PageHolder held(doc_, r.page);
    if (!held.get()) {
        report(kInfoError, 205, std::to_string(r.page + 1).c_str(), kInfoAddNew);
        return;
    }
    // The save flag and the snapshot are taken before the constructor below, since reading the
    // page already changes it. Taken later, they would hold the parser's additions and putPageBack
    // would restore those too.
    r.neededSave = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
    r.beforeModel.takeReachable(PDDocGetCosDoc(doc_), held.obj());
    pageModel_ = new Page(doc_, r.page, temp.c_str(), info_, abort_, progress_, o);
    pageModel_->setPageReach(pageReach());
    pageModelIndex_ = r.page;
    // Without DeviceN the page still needs Level 3 for what it paints itself.
    if (!hasErrors() && !r.colors[0]->udnFlag && !pageModel_->allLayersLevel2())
        report(kInfoWarning, 220, nullptr, kInfoMergeEqual);
}

void PDFTrap::trapPageModel(PageRun& r) {
    const TrapParams& p = *r.params[0];
    // A model without a root has no layers and passes the limit as 0. Exactly MaxObjectNumber
    // layers still pass.
    const int32_t layers = pageModel_->root() ? pageModel_->root()->leafCount() : 0;
    if (p.CheckObjectNumber >= 1 && layers > int32_t(p.MaxObjectNumber)) {
        report(p.CheckObjectNumber, 328, std::to_string(layers).c_str(), kInfoAddNew);
        return;
    }
    if (hasErrors())
        return;
    // The engine gets the kept copies, whose whole-page zones are already gone, and not the sets
    // the caller passed in.
    std::vector<TrapColor*> cs;
    std::vector<TrapParams*> ps;
    for (int32_t i = 0; i < r.count; ++i) {
        cs.push_back(trapColors_[size_t(i)].get());
        ps.push_back(trapParams_[size_t(i)].get());
    }
    r.trapped = pageModel_->autoTrapSets(cs.data(), ps.data(), r.count, &r.changed, r.writeOption);
    if (isAborted(abort_)) {
        report(kInfoInformation, 5, nullptr, kInfoMergeEqual);
    } else if (r.trapped) {
        // The time runs from r.start, after old traps were removed, and so includes reading the
        // page where the model was not reused. It is shown as minutes and seconds: 125 seconds
        // give 2:05.
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::steady_clock::now() - r.start)
                           .count();
        char t[32];
        std::snprintf(t, sizeof t, "%ld:%02ld", long(s / 60), long(s % 60));
        report(kInfoInformation, 1102, t, kInfoAddNew);
    }
    recordContentsLength(r.page);
}

void PDFTrap::putPageBack(CosSnapshot& before, bool neededSave) {
    before.restore();
    before.clear();
    // The model named the resources the parser entered: it is read again when next needed.
    releasePageModel();
    // Done last, because the run and the restoring may both have marked the document as changed. A
    // document that needed saving before the run keeps its flag.
    if (!neededSave)
        pdfTry([&] { PDDocClearFlags(doc_, PDDocNeedsSave); });
}

bool PDFTrap::removeTrapNotes(int32_t page) {
    // The key is the one addTrapInfoNote gives its note; if the two differed, untrapping would
    // leave the note on the page.
    return removeAnnots(page, "KRVS:Trap");
}

// The text describes the first kept set, also after a run with several. Without a kept set it ends
// after the general part, before the settings.
std::string PDFTrap::trapInfoNoteText(const char* setName) const {
    std::string t = formatC("Page is trapped with %s %s\r", setName ? setName : "", kProgramVersion);
    t += "Folioprep trapping engine. Copyright (c) the Folioprep authors, 2026.\r";
    t += "\rThe traps of this page are marked content of the page itself.\r\r";
    t += "Any viewer that shows overprint can display them. Untrapping the page in Folioprep "
         "restores its content from before trapping.\r\r";
    if (setCount() < 1 || !trapColors_[0] || !trapParams_[0])
        return t;
    const TrapColor& c = *trapColors_[0];
    const TrapParams& p = *trapParams_[0];
    t += "Settings:\r";
    // Widths are kept in micrometres: 88.1939 is shown as 0.088 mm and, times 72 / 25400, as 0.250
    // pt. The height gets a line of its own just when it differs.
    t += formatC("Width: %.3lf mm  =  %.3lf pt\r", p.WidthX / 1000, p.WidthX * 72 / 25400);
    if (p.WidthY != p.WidthX)
        t += formatC("Height: %.3lf mm  =  %.3lf pt\r", p.WidthY / 1000, p.WidthY * 72 / 25400);
    t += "Printorder: ";
    for (int32_t i = 0; i < c.count(); ++i)
        t += formatC("%s / ", c.inkName(i));
    // Limits are kept as fractions and shown as percent, so 0.25 reads 25.0%. Where the set has
    // inks, the first ink's own value stands for all of them; the set's general value is used when
    // it has none.
    t += formatC("\rStep Limit: %.1lf%%\r", (c.count() > 0 ? c.stepLimitOf(0) : c.StepLimit) * 100);
    t += formatC("Common Density Limit: %.2lf\r", c.MaxCommonDensity);
    t += formatC("Centerline Trap Limit: %.lf%%\r", c.SlidingLimit * 100);
    t += formatC("Trap Color Scaling: %.1lf%%\r",
                 (c.count() > 0 ? c.colorScaleOf(0) : c.ColorScale) * 100);
    // ImageToObject is a set of bits: 2 is image to object and 8 image to image. A value of 10
    // therefore says yes to both, and 2 yes to the first alone.
    t += (c.ImageToObject & 2) ? "Image to Object Trapping: yes\r"
                               : "Image to Object Trapping: no\r";
    t += (c.ImageToObject & 8) ? "Image to Image Trapping: yes\r" : "Image to Image Trapping: no\r";
    t += formatC("Black Width Scaling: %.1lf%%\r", p.BlackScale * 100);
    t += formatC("Black Color Limit: %.1lf%%\r", c.BlackColorLimit * 100);
    t += formatC("Overprint Black Text: %.1lf pt\r", p.BlackFontSize);
    if (p.OpStroke)
        t += formatC("Overprint Black Strokes: yes  Limit: %.2lf mm  =  %.2lf pt\r",
                     p.OpStrokeWidth / 1000, p.OpStrokeWidth * 72 / 25400);
    else
        t += "Overprint Black Strokes: no\r";
    t += p.OpGraphic ? "Overprint Black Graphics: yes\r" : "Overprint Black Graphics: no\r";
    return t;
}

bool PDFTrap::addTrapInfoNote(int32_t page, const char* setName) {
    const std::string text = trapInfoNoteText(setName);
    return addNoteBesideCropBox(page, "KRVS:Trap", setName, text.c_str(), int(text.size()), 1,
                                nullptr);
}

// Fits the set to a table of inks: spot inks the table lacks are removed first, then the table's
// missing inks are put in. Inks found in both keep the values the set has for them.
bool PDFTrap::fillTrapColorFromInks(TrapColor& color, const SColTable& table) {
    double nd[4];
    color.getProcessDensities(nd);
    std::vector<std::string> keep;
    for (int i = 0; i < table.getCount(); ++i)
        if (const SColor* s = table.at(i); s && s->getName())
            keep.push_back(s->getName());
    // The process inks stay in their places: a page's run fits the table to the page again,
    // and a process ink dropped here would come back behind the others in another order.
    color.removeInks(keep, TrapColor::ProcessInks::Kept);
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* s = table.at(i);
        if (!s || !s->getName() || color.hasInk(s->getName()))
            continue;
        TrapInk e;
        e.name = s->getName();
        e.type = s->getType();
        s->getCMYK(e.cmyk);
        // A negative density means that the ink brings none of its own. It is then worked out from
        // the ink's CMYK values with the set's process densities.
        e.neutralDensity = s->getNeutralDensity() >= 0 ? s->getNeutralDensity()
                                                        : cmykNeutralDensity(e.cmyk, nd);
        e.opacity = e.type == TRAP_INK_OPAQUE || e.type == TRAP_INK_OPAQUE_IGNORE ? 1 : 0;
        // The place matters because the list is the print order that the note shows. Transparent
        // and dieline inks are placed by the end of the list, the others by the last normal ink.
        if (e.type == TRAP_INK_TRANSPARENT || e.type == TRAP_INK_DIELINE)
            color.insertInk(e, color.count() - 1);
        else
            color.insertInk(e, color.lastIndexOfType(TRAP_INK_NORMAL));
    }
    return true;
}

// Unlike fillTrapColorFromInks, this also drops process inks that the page does not use.
bool PDFTrap::fillTrapColorFromPage(TrapColor& color, int32_t page) {
    double nd[4];
    color.getProcessDensities(nd);
    std::vector<TrapInk> stored;
    readTrapColors(page, stored);
    // Inks recorded on the page are added before its contents are read, so their stored values are
    // the ones kept. An ink found only in the contents is put in at the end with the values
    // readInks gives it.
    for (const TrapInk& e : stored)
        if (!color.hasInk(e.name.c_str()))
            color.appendInk(e);
    int32_t n = 0;
    std::vector<TrapInk> used;
    const bool ok = readInks(page, &n, &used, nd, OwnInkTable::Completed);
    std::vector<std::string> keep;
    for (const TrapInk& e : used)
        keep.push_back(e.name);
    color.removeInks(keep, TrapColor::ProcessInks::Removed);
    for (const TrapInk& e : used)
        if (!color.hasInk(e.name.c_str()))
            color.insertInk(e, color.lastIndexOfType(TRAP_INK_NORMAL));
    return ok;
}

void PDFTrap::makeDefaultTrapSet(std::unique_ptr<TrapColor>& color,
                                 std::unique_ptr<TrapParams>& params, int32_t page) {
    int32_t n = 0;
    std::vector<TrapInk> inks;
    readInks(page, &n, &inks, kTrapProcessDensities, OwnInkTable::Completed);
    color = inks.empty() ? std::make_unique<TrapColor>()
                         : std::make_unique<TrapColor>(int32_t(inks.size()), inks.data());
    params = std::make_unique<TrapParams>();
    // The width is a quarter of a point in micrometres: 88.1939 * 72 / 25400 = 0.25.
    params->set({.widthX = 88.1939, .widthY = 88.1939});
    params->setZone(nullptr);
}

// There are three ways back. A page without a trap record goes to untrapPage; one unchanged since
// trapping gets its saved contents again; one changed since is written anew from its layers
// without the traps. The last two then clear the record in common.
bool PDFTrap::removeTraps(int32_t page, Removal removal) {
    const bool interactive = removal == Removal::Interactive;
    if (!doc_)
        return false;
    // The record is looked for in a host frame of its own, so that a page that cannot be read ends
    // the call before anything is changed.
    bool hasRecord = false;
    const bool read = hostFrame([&] {
        PageHolder held(doc_, page);
        CosObj tools = pdfDictGet(held.obj(), "KRVS_Tools");
        hasRecord = CosObjGetType(tools) == CosDict &&
                    CosObjGetType(pdfDictGet(tools, "TrapInfo")) == CosDict;
    });
    if (!read)
        return false;
    if (!hasRecord)
        return untrapPage(page, Thumbnails::Kept,
                          interactive ? PageViews::Redrawn : PageViews::Kept);
    return hostFrame(false, [&] {
        bool ok = false;
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder held(doc_, page);
        CosObj pageObj = held.obj();
        CosObj tools = pdfDictGet(pageObj, "KRVS_Tools");
        CosObj saved = pdfDictGet(tools, "SaveContents");
        // Saved contents are used only if checkTrapData finds the page as trapping left it.
        // Otherwise putting them back would lose what was edited since.
        if (checkTrapData(page) && CosObjGetType(saved) != CosNull) {
            pdfDictPut(pageObj, "Contents", pdfCopyObject(cos, saved));
            CosObj res = pdfDictGet(tools, "SaveResource");
            if (CosObjGetType(res) == CosDict) {
                CosObj resources = pdfPageResources(cos, pageObj);
                // The saved resources are merged in before the others are dropped: a name that
                // trapping gave a new meaning gets its old one back, and dropTrapResources then
                // has to deal only with names that were not there.
                pdfMergeResources(cos, resources, res, ASAtomNull, ExistingKeys::Overwritten);
                dropTrapResources(doc_, page, resources, res, pageReach());
                // A page that took its resources from the page tree takes them from there again
                // where its own copy holds just what it copied.
                if (!CosObjIsIndirect(resources) &&
                    pdfSameEntries(resources, pdfGetInheritedKey(pdfDictGet(pageObj, "Parent"),
                                                                 ASAtomFromString("Resources"))))
                    pdfDictRemove(pageObj, "Resources");
            }
            ok = true;
        } else {
            // Changed since trapping: the page is rebuilt from its layers, its traps left out.
            const bool transparency = usesTransparency(page, page);
            // A model kept for this page serves again, which is how traps being edited reach this
            // step; one of another page would write the wrong contents.
            if (pageModel_ && pageModelIndex_ != page)
                releasePageModel();
            if (!pageModel_) {
                Page::TrapOptions o;
                // There is no set here to take a resolution from; beginTrapEdit falls back to the
                // same value when it gets no parameters.
                const double reso = 240;
                o.resolution = &reso;
                o.readTraps = true;
                // The present contents are read, not the saved ones, since this way is taken for
                // pages edited after trapping and the edits must stay.
                o.fromSaved = false;
                o.version = kTrapVersion;
                o.transparency = transparency;
                const std::string fonts = resourceFolder_.osPath();
                o.fontFolder = fonts.empty() ? nullptr : fonts.c_str();
                const std::string temp = tempFolder_.osPath();
                pageModel_ = new Page(doc_, page, temp.c_str(), info_, abort_, progress_, o);
                pageModel_->setPageReach(pageReach());
                pageModelIndex_ = page;
            }
            bool read = setCount() > 0;
            if (!read) {
                int32_t version = 0, layers = 0;
                // Without a kept set the page's own record is read. The number of sets is asked
                // again below, because the write needs the first set for its inks and trap
                // placement.
                read = readTrapInfo(page, &version, &layers);
            }
            if (read && setCount() > 0 && !hasErrors())
                ok = pageModel_->writePDF(*trapColors_[0], Page::placementOf(*trapParams_[0]),
                                          interactive ? PageViews::Redrawn : PageViews::Kept,
                                          Page::TrapOutput::LeftOut);
            if (pageModel_ && pageModel_->countTraps() == 0)
                releasePageModel();
            // After a failure the trap record and the saved contents stay on the page, since the
            // clearing below is done only on success.
            if (!ok)
                report(kInfoError, 311, nullptr, kInfoMergeEqual);
            else if (interactive) {
                report(kInfoWarning, 310, nullptr, kInfoMergeEqual);
                report(kInfoWarning, 313, nullptr, kInfoMergeEqual);
            }
        }
        if (ok) {
            // Fetched again because the page may have been written anew since the dictionary was
            // first looked up.
            tools = pdfDictGet(pageObj, "KRVS_Tools");
            CosObj record = pdfDictGet(tools, "TrapInfo");
            // These two entries are moved up from TrapInfo before it is removed below; in the
            // other order they would be lost with it.
            for (const char* key : {"CD", "TO"}) {
                CosObj v = pdfDictGet(record, key);
                if (CosObjGetType(v) != CosNull) {
                    pdfDictPut(tools, key, v);
                    pdfDictRemove(record, key);
                }
            }
            // The same keys are taken out by saveEditedTraps when an edited page ends without
            // traps, so the two lists have to stay alike.
            for (const char* key : {"TrapInfo", "SaveContents", "TrapContents", "TrapMagicNumber",
                                    "TrapSave", "SaveResource"})
                pdfDictRemove(tools, key);
            // The page model makes the reduced images' dictionary when it reads an image; one
            // that holds none is no record of the page.
            CosObj thumbs = pdfDictGet(tools, "Thumbs");
            if (CosObjGetType(thumbs) == CosDict && pdfDictSize(thumbs) == 0)
                pdfDictRemove(tools, "Thumbs");
            if (interactive)
                PDPageNotifyContentsDidChange(held.get());
            // The record is told before trappedFrom is asked, so that the page is read again and
            // not counted with its old traps.
            pageChanged(pageReach(), page);
            if (!placedRun_)
                updateTrapped(trappedFrom(PDDocGetNumPages(doc_)), PagesState::Untrapped);
            removeTrapNotes(page);
        }
        contentsLength_ = pdfTrapContentsLength(pageObj);
        return ok;
    });
}

// Opens a page for editing its traps: a preview left over is undone, the page model is read, and
// the traps come from the page or start empty. On success the model, the sets and the
// notifications stay in place until endTrapEdit.
bool PDFTrap::beginTrapEdit(void* editorHandle, TrapColor* color, TrapParams* params, int32_t page,
                            FontCheck fontCheck) {
    if (!doc_)
        return false;
    editor = editorHandle;
    return hostFrame(false, [&] {
        bool editable = false;
        NeedsSaveKept kept(doc_);
        // A preview that outlived its editor is no content of the page.
        {
            PageHolder held(doc_, page);
            CosObj tools = pdfDictGet(held.obj(), "KRVS_Tools");
            CosObj saved = CosObjGetType(tools) == CosDict ? pdfDictGet(tools, "TrapSave")
                                                           : CosNewNull();
            if (CosObjGetType(saved) != CosNull) {
                pdfDictPut(held.obj(), "Contents", saved);
                pdfDictRemove(tools, "TrapSave");
            }
        }
        // Three cases follow. Without saved contents the page is read as it stands. If it is
        // unchanged since trapping, its traps are read along with its present contents. If it was
        // changed, 310 warns and the model reads the saved contents instead.
        const bool hasSaved = hasSavedTrapContents(page);
        const bool unchanged = hasSaved && checkTrapData(page);
        if (hasSaved && !unchanged)
            report(kInfoWarning, 310, nullptr, kInfoMergeEqual);
        const bool bitmapOption = !params || params->BitmapGra;
        const Page::ChokeReach editorReach = Page::widestChoke(&color, &params, params ? 1 : 0);
        if (pageModel_ &&
            (pageModelIndex_ != page || !pageModel_->isReusable(bitmapOption, editorReach)))
            releasePageModel();
        const bool transparency = usesTransparency(page, page);
        releaseTrapSets();
        int32_t version = kTrapVersion, layers = 0;
        bool recordRead = hasSaved && readTrapInfo(page, &version, &layers);
        // A changed page whose record is older than version 20 cannot be opened for editing. An
        // unchanged page with such a record still can.
        if (hasSaved && !unchanged && recordRead && version < 20)
            report(kInfoError, 312, nullptr, kInfoMergeEqual);
        if (!hasErrors()) {
            Page::TrapOptions o;
            const double reso = params ? params->Reso : 240;
            o.resolution = &reso;
            o.readTraps = hasSaved;
            o.fromSaved = hasSaved && !unchanged;
            o.version = version;
            o.transparency = transparency;
            o.checkFonts = fontCheck == FontCheck::Checked;
            const std::string fonts = resourceFolder_.osPath();
            o.fontFolder = fonts.empty() ? nullptr : fonts.c_str();
            o.traceImageMasks = bitmapOption;
            // The page's layers as a run of its recorded sets (or the editor's) tidies them.
            std::vector<TrapColor*> cs;
            std::vector<TrapParams*> ps;
            for (int32_t i = 0; i < setCount(); ++i) {
                cs.push_back(trapColors_[size_t(i)].get());
                ps.push_back(trapParams_[size_t(i)].get());
            }
            o.widestChoke =
                cs.empty() ? editorReach : Page::widestChoke(cs.data(), ps.data(), setCount());
            const std::string temp = tempFolder_.osPath();
            releasePageModel();
            pageModel_ = new Page(doc_, page, temp.c_str(), info_, abort_, progress_, o);
            pageModel_->setPageReach(pageReach());
            pageModelIndex_ = page;
        }
        editable = !hasErrors() && pageModel_ && pageModel_->root();
        if (editable) {
            bool read = false;
            // The traps are taken over only when the record was read, holds a set and the page is
            // unchanged; in other cases the editor starts with an empty trap layer made by
            // createTrapInfo.
            if (recordRead && setCount() > 0 && unchanged)
                read = pageModel_->createTraps(
                    *trapColors_[0], *trapParams_[0], Page::TrapOwners::AsParsed, layers,
                    transparency ? Page::PageTransparency::Used : Page::PageTransparency::None);
            if (!read) {
                // A page that looks untouched but whose record cannot be read gets 307. As this is
                // an error, editable becomes false below and the page is not opened.
                if (hasSaved && unchanged && !recordRead)
                    report(kInfoError, 307, nullptr, kInfoMergeEqual);
                // The set handed in is a fallback: sets read from the page's own record come
                // before it.
                if (setCount() == 0 && color && params) {
                    trapColors_.push_back(std::make_unique<TrapColor>(*color));
                    trapParams_.push_back(std::make_unique<TrapParams>(*params));
                }
                if (setCount() > 0)
                    pageModel_->createTrapInfo(*trapColors_[0], *trapParams_[0]);
            }
            editable = !hasErrors();
        }
        if (!editable) {
            // A failed opening leaves no model and no editor handle, and the document is not
            // watched, as that starts only on success.
            releasePageModel();
            editor = nullptr;
        } else {
            watchDocument(true);
            PageHolder held(doc_, page);
            pdfToolsRecordMade(PDDocGetCosDoc(doc_), held.obj(), {.indirect = true, .sizeHint = 2});
            contentsLength_ = pdfTrapContentsLength(held.obj());
        }
        return editable;
    });
}

bool PDFTrap::setTrapEditSet(TrapColor& color, TrapParams& params) {
    // Edited settings may differ from the kept ones, but the inks may not; the answer is 314, as
    // for sets with different inks in run.
    if (setCount() > 0 && trapColors_[0] && !trapColors_[0]->hasSameInks(color)) {
        report(kInfoError, 314, nullptr, kInfoMergeEqual);
        return false;
    }
    const bool same = setCount() == 1 && trapColors_[0]->isEqual(color) &&
                      trapParams_[0]->isEqual(params);
    // An equal set changes nothing. Otherwise the whole list gives way to this one set, so a page
    // trapped with several sets goes on with a single one.
    if (!same) {
        releaseTrapSets();
        trapColors_.push_back(std::make_unique<TrapColor>(color));
        trapParams_.push_back(std::make_unique<TrapParams>(params));
    }
    if (!checkPermissions({.modify = true})) {
        report(kInfoError, 224, nullptr, kInfoMergeEqual);
        return false;
    }
    return true;
}

bool PDFTrap::saveEditedTraps(PageViews views) {
    if (!pageModel_ || !doc_)
        return false;
    // Copied because removeTraps below may release the model, which puts pageModelIndex_ back to
    // -1.
    const int32_t page = pageModelIndex_;
    return hostFrame(false, [&] {
        bool ok = false;
        // The version in the old record is read before removeTraps deletes it and is written into
        // the new one; a page trapped for the first time gets the current version.
        int32_t version = kTrapVersion;
        if (isPageTrapped(page)) {
            {
                PageHolder held(doc_, page);
                CosObj tools = pdfDictGet(held.obj(), "KRVS_Tools");
                CosObj tv = CosObjGetType(tools) == CosDict
                                ? pdfDictGet(pdfDictGet(tools, "TrapInfo"), "TV")
                                : CosNewNull();
                if (CosObjGetType(tv) == CosInteger)
                    version = CosIntegerValue(tv);
            }
            // The page's old traps go; the model keeps the edited ones.
            Page* keep = pageModel_;
            // removeTraps may write with this model and then release it, and the edits live
            // nowhere else. The extra reference keeps it alive; the Release after the call gives
            // back what pageModel_ holds by then, and the retained reference becomes the tool's
            // own again.
            keep->Retain();
            const bool removed = removeTraps(page, Removal::Quiet);
            Object::Release(pageModel_);
            pageModel_ = keep;
            pageModelIndex_ = page;
            // The old traps could not be taken out, so nothing is written; the model with the
            // edits is already back in place for another try.
            if (!removed)
                return false;
        }
        // Without a kept set the page is still written, with an empty ink table object and the
        // traps placed with their layers; no trap record is made then.
        TrapColor fallback;
        TrapColor& table = setCount() > 0 ? *trapColors_[0] : fallback;
        const Page::TrapPlacement placement =
            setCount() > 0 ? Page::placementOf(*trapParams_[0]) : Page::TrapPlacement::WithLayers;
        const bool written =
            pageModel_->writePDF(table, placement, views, Page::TrapOutput::Included);
        recordContentsLength(page);
        if (written) {
            if (pageModel_->hasTraps()) {
                ok = setCount() > 0 ? writeTrapInfo(page, version) : true;
                // Taking the old traps out marked the document untrapped; it holds traps again.
                if (ok) {
                    pageChanged(pageReach(), page);
                    updateTrapped(trappedFrom(PDDocGetNumPages(doc_)), PagesState::Trapped);
                }
            } else {
                // The editor deleted every trap, so the page is an ordinary page again and must
                // not keep a record or saved contents from its trapped time.
                PageHolder held(doc_, page);
                CosObj tools = pdfDictGet(held.obj(), "KRVS_Tools");
                if (CosObjGetType(tools) == CosDict)
                    for (const char* key : {"TrapInfo", "SaveContents", "TrapContents",
                                            "TrapMagicNumber", "TrapSave", "SaveResource"})
                        pdfDictRemove(tools, key);
                ok = true;
            }
        }
        return ok;
    });
}

// The order matters: the preview needs the model to end, and putting the contents back needs the
// page index, so both are released last. Calling this with no page open finds nothing to undo.
void PDFTrap::endTrapEdit() {
    watchDocument(false);
    heldForSave_.reset();
    if (pageModel_)
        endPreview(true);
    preview_.reset();
    // Covers what endPreview could not: without a model it does nothing, and the page may still
    // hold a preview while its real contents wait in TrapSave.
    hostFrame([&] {
        if (pageModelIndex_ >= 0 && doc_) {
            NeedsSaveKept kept(doc_);
            PageHolder held(doc_, pageModelIndex_);
            CosObj tools = pdfDictGet(held.obj(), "KRVS_Tools");
            if (CosObjGetType(tools) == CosDict) {
                CosObj saved = pdfDictGet(tools, "TrapSave");
                if (CosObjGetType(saved) != CosNull) {
                    pdfDictPut(held.obj(), "Contents", saved);
                    pdfDictRemove(tools, "TrapSave");
                }
                // Opening the page for editing made this dictionary if it was missing; it goes
                // again if nothing was recorded in it.
                if (pdfDictSize(tools) == 0)
                    pdfDictRemove(held.obj(), "KRVS_Tools");
            }
        }
    });
    editor = nullptr;
    releasePageModel();
    releaseTrapSets();
    contentsLength_ = 0;
}

bool PDFTrap::isPreviewShown() const {
    if (!doc_ || pageModelIndex_ < 0)
        return false;
    // The page itself is asked, not preview_: real contents kept under TrapSave mean that Contents
    // is the preview at the moment. A page that cannot be read counts as showing none.
    bool shown = false;
    const bool read = pdfTry([&] {
        PageHolder held(doc_, pageModelIndex_);
        CosObj tools = pdfDictGet(held.obj(), "KRVS_Tools");
        shown = CosObjGetType(tools) == CosDict &&
                CosObjGetType(pdfDictGet(tools, "TrapSave")) != CosNull;
    });
    return read && shown;
}

// Draws the preview by swapping the page's Contents for a generated stream and keeping the real
// ones under TrapSave. Called with nothing to show, it swaps them back, and this is how endPreview
// works.
void PDFTrap::showTrapPreview(TrapColor* color, TrapParams* params, const Preview& preview) {
    bool traps = preview.traps, transparentInks = preview.transparentInks,
         trapHighlight = preview.trapHighlight;
    const bool highlight = preview.highlight, notify = preview.notify;
    const double* rgb = preview.rgb;
    Layer* layer = preview.layer;
    const int32_t percent = preview.percent;
    if (!pageModel_ || !doc_)
        return;
    hostFrame([&] {
        NeedsSaveKept kept(doc_);
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder held(doc_, pageModelIndex_);
        CosObj pageObj = held.obj();
        CosObj tools = pdfToolsRecordMade(cos, pageObj, {.indirect = true, .sizeHint = 2});
        CosObj saved = pdfDictGet(tools, "TrapSave");
        const bool hasTraps = pageModel_->countTraps() > 0;
        // What is asked for is reduced to what there is: no traps in the model, nothing to show or
        // highlight. If that leaves nothing at all, the call ends a preview instead of drawing
        // one.
        traps = traps && hasTraps;
        trapHighlight = trapHighlight && hasTraps;
        bool special = false;
        // Transparent inks are worth a preview only if the set has a transparent or dieline ink;
        // without a set the loop does not run and the option falls away.
        for (int32_t i = 0; color && i < color->count(); ++i)
            special = special || color->inkType(i) == TRAP_INK_TRANSPARENT ||
                      color->inkType(i) == TRAP_INK_DIELINE;
        transparentInks = transparentInks && special;
        bool replaced = false;
        if (!trapHighlight && !highlight && !traps && !transparentInks && !layer) {
            if (CosObjGetType(saved) != CosNull) {
                pdfDictRemove(tools, "TrapSave");
                pdfDictPut(pageObj, "Contents", saved);
                contentsLength_ = pdfTrapContentsLength(pageObj);
                replaced = true;
                // The preview's own transparency state goes with it.
                CosObj res = pdfDictGet(pageObj, "Resources");
                CosObj states = CosObjGetType(res) == CosDict ? pdfDictGet(res, "ExtGState")
                                                              : CosNewNull();
                if (CosObjGetType(states) == CosDict)
                    pdfDictRemove(states, "s7T");
            }
        } else if (color && params) {
            const double r = rgb ? rgb[0] : 1, g = rgb ? rgb[1] : 0, b = rgb ? rgb[2] : 0;
            ObjRef<LayerColor> strong =
                ObjRef<LayerColor>::adopt(new LayerColor(r, g, b, ASAtomNull));
            // Halfway from the highlight color to white. The default red of 1, 0, 0 gives 1, 0.5,
            // 0.5.
            ObjRef<LayerColor> light = ObjRef<LayerColor>::adopt(
                new LayerColor((r + 1) / 2, (g + 1) / 2, (b + 1) / 2, ASAtomNull));
            // Kept at the first drawing only. While a preview is shown, Contents is the preview
            // itself, and saving it again would overwrite the page's real contents.
            if (CosObjGetType(saved) == CosNull) {
                saved = pdfDictGet(pageObj, "Contents");
                pdfDictPut(tools, "TrapSave", saved);
            }
            // The highlight takes the full color when it stands alone. Together with highlighted
            // traps it takes the lighter one, so that the two can be told apart.
            LayerColor* second = !highlight ? nullptr : trapHighlight ? light.get() : strong.get();
            CosObj preview = pageModel_->writeTrapPreview(
                *color, *params, trapHighlight ? strong.get() : nullptr, second, layer, percent);
            // If no stream comes back, the real contents return to the page, also when an earlier
            // preview was on show. Nothing was replaced by a new one, so the host is not notified.
            if (CosObjGetType(preview) != CosStream) {
                pdfDictRemove(tools, "TrapSave");
                pdfDictPut(pageObj, "Contents", saved);
            } else {
                pdfDictPut(pageObj, "Contents", preview);
                contentsLength_ = pdfTrapContentsLength(pageObj);
                replaced = true;
            }
        }
        if (replaced && notify)
            PDPageNotifyContentsDidChange(held.get());
        // The kept state follows the page: no TrapSave, no state. previewWillSave relies on this
        // to know whether there is something to hide.
        if (CosObjGetType(pdfDictGet(tools, "TrapSave")) == CosNull) {
            preview_.reset();
        } else if (replaced && color && params) {
            // Copied before the old state goes: the caller may hand in the kept set itself.
            auto state = std::make_unique<PreviewState>();
            state->color = std::make_unique<TrapColor>(*color);
            state->params = std::make_unique<TrapParams>(*params);
            state->traps = traps;
            state->transparentInks = transparentInks;
            state->trapHighlight = trapHighlight;
            state->highlight = highlight;
            // The values are copied because the pointer belongs to the caller and the state is
            // used again after a save. Without a color it is the same red as above.
            for (int i = 0; i < 3; ++i)
                state->rgb[i] = rgb ? rgb[i] : (i == 0 ? 1 : 0);
            state->layer = layer;
            state->percent = percent;
            preview_ = std::move(state);
        }
    });
}

void PDFTrap::endPreview(bool notify) {
    showTrapPreview(nullptr, nullptr, {.notify = notify});
}

// Registered from the opening of a page for editing to its end.
void PDFTrap::watchDocument(bool on) {
    // willSaveProc_ also tells whether the notifications are registered, so asking twice for the
    // same state does nothing.
    if (on && !willSaveProc_) {
        willSaveProc_ = ASCallbackCreateProto(&PDFTrap::previewWillSave);
        didSaveProc_ = ASCallbackCreateProto(&PDFTrap::previewDidSave);
        willCloseProc_ = ASCallbackCreateProto(&PDFTrap::documentWillClose);
        AVAppRegisterNotification(PDDocWillSaveNSEL, gExtensionID, willSaveProc_, this);
        AVAppRegisterNotification(PDDocDidSaveNSEL, gExtensionID, didSaveProc_, this);
        AVAppRegisterNotification(PDDocWillCloseNSEL, gExtensionID, willCloseProc_, this);
    } else if (!on && willSaveProc_) {
        // Unregistered with the same callback and data they were registered with, and destroyed
        // only after that, while the host no longer holds them. The null pointers at the end allow
        // a later registration.
        AVAppUnregisterNotification(PDDocWillSaveNSEL, gExtensionID, willSaveProc_, this);
        AVAppUnregisterNotification(PDDocDidSaveNSEL, gExtensionID, didSaveProc_, this);
        AVAppUnregisterNotification(PDDocWillCloseNSEL, gExtensionID, willCloseProc_, this);
        ASCallbackDestroy(willSaveProc_);
        ASCallbackDestroy(didSaveProc_);
        ASCallbackDestroy(willCloseProc_);
        willSaveProc_ = didSaveProc_ = willCloseProc_ = nullptr;
    }
}

// Hides the preview before the file is written, so that the saved page has its real contents;
// previewDidSave draws it again. The host reports saves of every document, so others are passed
// over.
void PDFTrap::previewWillSave(PDDoc doc, void* data) {
    auto* self = static_cast<PDFTrap*>(data);
    if (doc != self->doc_ || !self->preview_ || !self->isPreviewShown())
        return;
    // Moved away first: endPreview takes TrapSave off the page, whereupon showTrapPreview clears
    // preview_, and the settings for drawing it again would be gone.
    self->heldForSave_ = std::move(self->preview_);
    self->endPreview(false);
}

void PDFTrap::previewDidSave(PDDoc doc, ASInt32, void* data) {
    auto* self = static_cast<PDFTrap*>(data);
    if (doc != self->doc_ || !self->heldForSave_)
        return;
    // Drawn anew: a full save may have dropped the old preview stream with the unused objects.
    std::unique_ptr<PreviewState> s = std::move(self->heldForSave_);
    self->showTrapPreview(s->color.get(), s->params.get(),
                          {.traps = s->traps,
                           .transparentInks = s->transparentInks,
                           .trapHighlight = s->trapHighlight,
                           .highlight = s->highlight,
                           .rgb = s->rgb,
                           .notify = true,
                           .layer = s->layer,
                           .percent = s->percent});
}

void PDFTrap::documentWillClose(PDDoc doc, void* data) {
    auto* self = static_cast<PDFTrap*>(data);
    if (doc != self->doc_)
        return;
    // The document goes away under the tool: end the preview and the editing now, while its
    // pages can still be reached, and keep nothing of it.
    self->endTrapEdit();
    pdfTry([&] { pdfDropCopyCache(PDDocGetCosDoc(doc)); });
    self->doc_ = nullptr;
}
