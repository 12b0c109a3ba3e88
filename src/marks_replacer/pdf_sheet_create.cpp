// The sheet creation run: the placed objects of one surface become a new last page of the
// sheet document, mark pages (and content pages for die-line work) placed as forms.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/fixed_point.h"
#include "infra/dbg_client.h"
#include "marks_replacer/pdf_sheet.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/pdf_tool_x.h"

namespace {

// The content files of a sheet are compared by their wide paths, the marks file by its narrow
// one (as the host names an open document).
bool createSamePath(const PlacedPDF& a, const PlacedPDF& b) {
    return a.file.wide() == b.file.wide();
}

// The result is put in front of the page content by placePage, which itself applies only the trim
// matrix. In PDF the cm written last acts first on coordinates, so the page is moved to its media
// box origin, then corrected towards its placement matrix, then placed. Swapping the two parts
// would break pages whose media box does not start at 0 0.
std::string createPrefix(const PlacedPDF& p, const double* mediaBox) {
    std::string prefix;
    double inverse[6];
    std::memcpy(inverse, p.trimMatrix().data(), sizeof inverse);
    char line[160];
    // Equal matrices need no correction, and a trim matrix that cannot be inverted gets none, so
    // the page then stays under the trim matrix alone.
    if (!isMatrixNear(p.matrix().data(), p.trimMatrix().data(), 0.0001, 0.0001) &&
        InvertMatrixChecked(inverse)) {
        // Runs before the trim matrix, so the page ends up under its placement matrix.
        double m[6];
        // With a trim matrix that moves by (10, 0) and a placement matrix that moves by (30, 0),
        // the correction is "1 0 0 1 20 0", and the trim matrix adds the remaining 10.
        MultiplyMatrixReversed(m, inverse, p.matrix().data());
        std::snprintf(line, sizeof line, "%.4lf %.4lf %.4lf %.4lf %.4lf %.4lf cm\n", m[0], m[1],
                      m[2], m[3], m[4], m[5]);
        prefix += line;
    }
    // A media box starting at (-5, 10) gives a move by (5, -10). Without a media box, or with one
    // that starts at the origin, nothing is written.
    if (mediaBox && (mediaBox[0] != 0 || mediaBox[1] != 0)) {
        std::snprintf(line, sizeof line, "1 0 0 1 %.4lf %.4lf cm\n", -mediaBox[0], -mediaBox[1]);
        prefix += line;
    }
    return prefix;
}

// A sheet of one full-sheet form: the clip to the media box that wraps the form call adds
// nothing, so the call alone stays and the page can take the form's content as its own.
void createDropFullSheetClip(CosDoc cos, CosObj page, const double* rect) {
    // Works only on a page whose content is exactly the wrapper rebuilt below; anything else
    // leaves the page as it was. A contents array of one stream counts as that stream, while a
    // longer array fails the type test.
    CosObj contents = pdfDictGet(page, "Contents");
    if (CosObjGetType(contents) == CosArray && CosArrayLength(contents) == 1)
        contents = CosArrayGet(contents, 0);
    CosObj sheet = pdfDictGet(pdfDictGet(page, "KRVS_Tools"), "Sheet");
    if (CosObjGetType(contents) != CosStream || CosObjGetType(sheet) != CosArray ||
        CosArrayLength(sheet) < 1)
        return;
    // The form's name comes from the first "Sheet" entry that has one, since entries of objects
    // that were not placed may lack it.
    std::string name;
    for (ASTArraySize i = 0; i < CosArrayLength(sheet) && name.empty(); ++i) {
        CosObj x = pdfDictGet(CosArrayGet(sheet, i), "XObject");
        if (CosObjGetType(x) == CosName)
            name = ASAtomGetString(CosNameValue(x));
    }
    std::vector<char> data;
    if (name.empty() || !pdfReadStreamData(contents, data, 1024))
        return;
    // The text must match the placement's output byte for byte, including the four decimals and
    // the line ends. A clip of 10 20 110 220 is written as "10.0000 20.0000 100.0000 200.0000 re",
    // because re takes width and height. If the format of a placement changes, this one has to
    // follow, or the clip silently stays.
    char wrapper[256];
    std::snprintf(wrapper, sizeof wrapper, "q\n%.4lf %.4lf %.4lf %.4lf re\nW n\n/%s Do\nQ\n",
                  rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1],
                  pdfNameSyntax(name.c_str()).c_str());
    if (std::string(data.begin(), data.end()) != wrapper)
        return;
    pdfDictPut(
        page, "Contents",
        pdfNewTextStream(cos, "/" + pdfNameSyntax(name.c_str()) + " Do\n", StreamPacking::Plain));
}

} // namespace

// Gives the mark objects their document. The first marks file opened stays in marksDocument_ for
// later sheets; further files go into opened and live only until createSheet ends, so the document
// pointers in the placed objects must not outlive that.
bool PDFSheet::openMarkDocuments(std::vector<std::unique_ptr<PDFTool>>& opened,
                                 int32_t sheetPage) {
    bool ok = true;
    for (size_t i = 0; i < placed_.size() && ok; ++i) {
        PlacedPDF& p = *placed_[i];
        // A bound object has no path and stands for a page of the sheet document itself.
        const bool bound = !p.document && p.mark && p.file.empty() && bindEmptyPathsToSheet;
        if (!bound && (p.document || !p.mark || p.file.empty() || p.postScriptFile))
            continue;
        PDFTool* doc = nullptr;
        if (bound) {
            doc = this;
        } else if (marksDocument_ &&
                   marksDocument_->getSourcePath().narrow() == p.file.narrow()) {
            doc = marksDocument_.get();
        } else {
            auto tool = std::make_unique<PDFTool>(p.file, FilePath(), tempFolder_, info_, nullptr,
                                                  nullptr, resourceFolder_);
            // Errors reported earlier count as a failure too. A tool that failed is still moved
            // into opened, so it is destroyed with the others at the end of the run.
            ok = !hasErrors() && tool->getPDDoc();
            doc = tool.get();
            if (ok && !marksDocument_)
                marksDocument_ = std::move(tool);
            else
                opened.push_back(std::move(tool));
        }
        if (!ok)
            break;
        p.document = doc;
        // Later objects of the same file share the document and are skipped when the outer loop
        // reaches them. Bound objects are left out because their empty paths would match every
        // other object without a path.
        for (size_t j = i + 1; j < placed_.size() && !bound; ++j)
            if (!placed_[j]->document && createSamePath(*placed_[j], p))
                placed_[j]->document = doc;
        double box[4];
        double trim[4];
        // A mark page as large as the sheet, within 2 units per box value, passes its trim box on
        // to the sheet page. The page range is tested first, so the boxes are read only from an
        // existing page.
        if (p.page >= 0 && p.page < doc->numPages() && doc->getPageBox(p.page, "MediaBox", box) &&
            RectEqualWithin(box, mediaBox_.data(), 2.0) && doc->getPageBox(p.page, "TrimBox", trim))
            setPageBox(sheetPage, "TrimBox", trim);
    }
    return ok;
}

// Gives the content objects their document: from the cache, or newly opened and then either cached
// for later sheets or kept in opened for this one. On a failure the loop ends and the remaining
// objects keep a null document.
void PDFSheet::openContentDocuments(std::vector<std::unique_ptr<PDFTool>>& opened, bool cff2) {
    for (size_t i = 0; i < placed_.size() && !hasErrors(); ++i) {
        PlacedPDF& p = *placed_[i];
        if (p.document || p.mark || p.file.empty() || p.postScriptFile)
            continue;
        // An object that already carries its trim box can do without the file unless die lines
        // have to be read from it.
        if (!cff2 && p.pageTrimBox())
            continue;
        PDFTool* doc = nullptr;
        int emptySlot = -1;
        // The search ends at the first empty slot, so the filled slots must stay together from
        // slot 0; a document behind a gap would not be found and would be opened again.
        for (int k = 0; k < kContentCacheSlots; ++k) {
            if (!contentCache_[k]) {
                emptySlot = k;
                break;
            }
            if (contentCache_[k]->getSourcePath().wide() == p.file.wide()) {
                doc = contentCache_[k].get();
                break;
            }
        }
        std::unique_ptr<PDFTool> fresh;
        if (!doc) {
            fresh = std::make_unique<PDFTool>(p.file, FilePath(), tempFolder_, info_, nullptr,
                                              nullptr, resourceFolder_);
            doc = fresh.get();
        }
        if (hasErrors() || !doc->getPDDoc()) {
            if (fresh)
                opened.push_back(std::move(fresh));
            break;
        }
        // A file is worth a slot when it has several pages or is placed more than once on this
        // sheet. A one-page file placed once would only take the slot from another.
        bool shared = doc->numPages() > 1;
        p.document = doc;
        // A page outside the file is left to the placement check (warning 1644), not
        // turned into an error of the whole sheet here.
        const auto rotate = [doc](int32_t page) {
            if (page >= 0 && page < doc->numPages())
                doc->applyPageRotation(page, nullptr);
        };
        rotate(p.page);
        for (size_t j = i + 1; j < placed_.size(); ++j) {
            PlacedPDF& q = *placed_[j];
            if (q.document || !createSamePath(q, p))
                continue;
            q.document = doc;
            rotate(q.page);
            shared = true;
        }
        // With all 16 slots taken, emptySlot is still -1, so even a shared file is closed at the
        // end of this sheet.
        if (fresh) {
            // Shared files stay open for the next sheets, so their pages are copied once.
            if (emptySlot >= 0 && shared)
                contentCache_[emptySlot] = std::move(fresh);
            else
                opened.push_back(std::move(fresh));
        }
    }
}

// Reorders placed_ itself, so it has to run before placeObjects, whose "Sheet" entries and stored
// indexes follow this order.
void PDFSheet::groupPlacementsBySource() {
    // Consecutive placements of one file share a copy run. An object moves forward only over
    // objects it does not overlap, so the painted result stays the same.
    const int count = static_cast<int>(placed_.size());
    // The bound leaves room for one object between i and its match. With the order X, A1, B, A2
    // and i at 1, A2 is found at 3 and moved to 2, giving X, A1, A2, B.
    for (int i = 1; i < count - 2; ++i) {
        PDFTool* doc = placed_[i]->document;
        if (!doc)
            continue;
        int j = i + 1;
        while (j < count && placed_[j]->document != doc && placed_[i]->isDisjoint(*placed_[j]))
            ++j;
        // Gives up when no match was reached, when an overlap with object i stopped the search, or
        // when the match is already the neighbour.
        if (j >= count || placed_[j]->document != doc || j == i + 1)
            continue;
        bool free = true;
        // The object found is painted earlier after the move, so it must not touch any object it
        // passes.
        for (int k = i; k < j && free; ++k)
            free = placed_[j]->isDisjoint(*placed_[k]);
        if (!free)
            continue;
        std::unique_ptr<PlacedPDF> moved = std::move(placed_[j]);
        for (int k = j; k > i + 1; --k)
            placed_[k] = std::move(placed_[k - 1]);
        placed_[i + 1] = std::move(moved);
    }
}

// Returns true also when there is nothing to place, such as an object without a document; false
// always means that the sheet fails. bestIntent and bestIntentObject carry over from one call to
// the next.
bool PDFSheet::placeOneObject(int32_t n, size_t i, bool placeContentsNow, bool variableMarks,
                              bool lowResImages, int& bestIntent, int& bestIntentObject) {
    PlacedPDF& p = *placed_[i];
    if (p.postScriptFile) {
        if (p.file.empty())
            return true;
        const bool placed = placePostScriptFile(n, p.file, p.clip().data(),
                                                p.trimMatrix().data(), p.clipPath());
        if (!placed && !hasErrors())
            addMessage(kInfoError, 300, "createSheet/addPostScript");
        return placed;
    }
    PDFTool* doc = p.document;
    if (!doc)
        return true;
    // Only a strictly larger count wins, so among contents with 3, 4 and 4 components the first
    // one with 4 is kept. At 4 the search stops asking.
    if (!p.mark && bestIntent < 4) {
        const int components = doc->getOutputIntentComponents();
        if (components > bestIntent) {
            bestIntent = components;
            bestIntentObject = static_cast<int>(i);
        }
    }
    if (p.mark) {
        if (!filterMarksByIntent(p))
            return false;
        if (variableMarks)
            replaceMarkTexts(p);
        // The result of the text replacement is not used; an error it reported ends the run here,
        // before the page is copied.
        if (hasErrors())
            return false;
    }
    double pageMedia[4];
    const bool hasMedia = doc->getPageBox(p.page, "MediaBox", pageMedia);
    const std::string prefix = createPrefix(p, hasMedia ? pageMedia : nullptr);
    // The horizontal value alone switches resampling on, and 1.0 or less means off.
    if (!p.mark && placeContentsNow && resampling_[0] > 1.0) {
        PDFToolX x(*doc);
        int32_t count = 0;
        const double rx = resampling_[0];
        const double ry = resampling_[1];
        x.resampleImages(p.page, p.page, PDFToolX::ResampleMode::View, &count, 3, 3, 0, rx, ry, rx,
                         ry, rx, ry, 2, 25, 2, 25, 0, abort_, nullptr);
    }
    if (!p.mark && placeContentsNow && lowResImages) {
        int32_t count = 0;
        doc->setLowResView(p.page, p.page, &count, PDFTool::AlternateUse::LowResView,
                           PageViews::Kept);
    }
    // The threshold is the same as a colorScale below 9900: 9800 gives 0.98 and removes the forms,
    // 9900 gives 0.99 and does not.
    if (removePostScript || (p.mark && colorScale / 10000.0 < 0.99))
        doc->removePostScriptXObjects(p.page, p.page);
    if (p.mark && fontFolder()) {
        const char* folders[1] = {fontFolder()};
        doc->embedFonts(p.page, p.page, folders, 1,
                        alternativeFontName.empty() ? nullptr : alternativeFontName.c_str());
    }
    // Default colour spaces in a page's resources redirect its device CMYK and gray painting, so
    // they are taken out before the copy.
    if (p.mark)
        doc->removeDefaultColorSpaces(p.page, p.page, {.cmyk = true, .gray = true});
    // For uncached contents A, A, B the first A opens a run, the second closes it, and B opens and
    // closes its own. A mark is always a run by itself, and a document held in contentCache_
    // neither opens nor closes one here.
    const bool startsRun = i == 0 || p.mark || placed_[i - 1]->document != doc;
    const bool endsRun = i + 1 == placed_.size() || p.mark || placed_[i + 1]->document != doc;
    bool cached = false;
    for (int k = 0; k < kContentCacheSlots && !cached; ++k)
        cached = contentCache_[k].get() == doc;
    // Content pages keep one form per source page in the sheet document, so a page shown on
    // many sheets is copied once. Mark pages are prepared per sheet and placed afresh.
    const bool placedOk =
        placePage(n, doc, p.page, p.clip().data(), p.trimMatrix().data(), p.clipPath(),
                  prefix.empty() ? nullptr : prefix.c_str(), nullptr,
                  {.open = !cached && startsRun, .close = !cached && endsRun}, nullptr,
                  PDFTool::Stacking::OnTop, nullptr, nullptr,
                  p.mark ? PDFTool::FormCache::Bypass : PDFTool::FormCache::Use);
    // placePage may fail without a message; the general one makes sure that the failure is
    // reported.
    if (!placedOk && !hasErrors())
        addMessage(kInfoError, 300, "createSheet/addPageContents");
    return placedOk;
}

// Draws up to three frames for each content object and none for marks. It passes on frameColor_
// unchecked, so the caller tests it first, and a tint of 0 switches a frame kind off.
void PDFSheet::drawObjectFrames(int32_t n, AnyAbort* abort) {
    for (const std::unique_ptr<PlacedPDF>& object : placed_) {
        if (hasErrors() || (abort && abort->isAborted()))
            break;
        const PlacedPDF& p = *object;
        if (p.mark)
            continue;
        const FrameStyle& trim = frames_[kTrimFrame];
        if (trim.tint > 0) {
            double box[4];
            double media[4];
            bool have = false;
            // The open document is asked first; the boxes stored in the object stand in when the
            // document is missing or the page lies outside it.
            if (p.document && p.page >= 0 && p.page < p.document->numPages()) {
                p.document->getPageBox(p.page, "TrimBox", box);
                have = p.document->getPageBox(p.page, "MediaBox", media);
            } else if (p.pageTrimBox() && p.pageMediaBox()) {
                std::memcpy(box, p.pageTrimBox(), sizeof box);
                std::memcpy(media, p.pageMediaBox(), sizeof media);
                have = true;
            }
            if (have) {
                // Placed pages have their media box origin moved to 0 0, so the frame needs the
                // same shift: media origin (10, 10) and trim corner (20, 30) give (10, 20). It
                // then goes under the placement matrix, as the page does.
                const double rect[4] = {box[0] - media[0], box[1] - media[1], box[2] - media[0],
                                        box[3] - media[1]};
                addRectToContents(n, frameColor_.get(), rect, p.matrix().data(), &trim.tint,
                                  &trim.width, &trim.dash);
            }
        }
        const FrameStyle& clip = frames_[kClipFrame];
        // With a clip path, the rectangle is drawn only as a line; its filled form is limited to
        // objects without a path. The clip is passed without a matrix, as it is in placePage.
        if (clip.tint > 0 && (clip.width > 0 || !p.clipPath()))
            addRectToContents(n, frameColor_.get(), p.clip().data(), nullptr, &clip.tint,
                              &clip.width, &clip.dash);
        const FrameStyle& path = frames_[kClipPathFrame];
        if (path.tint > 0 && p.clipPath())
            addPathToContents(n, frameColor_.get(), p.clipPath(), p.trimMatrix().data(),
                              &path.tint, &path.width, &path.dash);
    }
}

bool PDFSheet::prepareMarkPages(std::vector<std::pair<PDFTool*, int32_t>>& prepared) {
    // Mark pages are prepared for this sheet only (inks, variants, texts): the marks file stays
    // open for the next sheets, which start again from its pages as they are.
    for (const std::unique_ptr<PlacedPDF>& p : placed_) {
        if (!p->mark || !p->document)
            continue;
        const std::pair<PDFTool*, int32_t> key(p->document, p->page);
        // Several objects may show the same mark page. It is saved and listed once, so that it is
        // also restored once.
        if (std::find(prepared.begin(), prepared.end(), key) != prepared.end())
            continue;
        if (!p->document->saveContentsAndResources(p->page, PDFTool::PageResources::Saved))
            return false;
        // Listed only after the save succeeded, because createSheet restores exactly the listed
        // pages, also after a failure here.
        prepared.push_back(key);
    }
    return true;
}

// Changes the mark pages in their own documents, so it relies on prepareMarkPages having saved
// them first.
bool PDFSheet::prepareMarks(int cff2Inks, bool& variable) {
    bool ok = true;
    for (size_t i = 0; i < placed_.size() && ok; ++i) {
        PlacedPDF& p = *placed_[i];
        if (!p.mark || !p.document)
            continue;
        PDFTool& doc = *p.document;
        ok = selectCombiMarks(doc, p.page) && scaleMarkColors(doc, p.page);
        doc.selectMarkCIP3Side(p.page,
                               p.front ? PDFTool::SheetSide::Front : PDFTool::SheetSide::Back);
        if (!hasErrors() && cff2Inks > 0 && p.front) {
            PDFToolX x(doc);
            x.importSheetCFF2(p.page);
        }
        // Once one mark shows variable texts the answer is settled for the sheet, and later pages
        // are not searched.
        if (!variable)
            variable =
                doc.usesFullTextFonts(p.page, p.page) || doc.countReplacerForms(p.page, p.page) > 0;
        // The number only rises, and only for marksDocument_; marks from other files do not count.
        if (&doc == marksDocument_.get() && p.page > highestMarksPage_)
            highestMarksPage_ = p.page;
    }
    return ok;
}

bool PDFSheet::prepareCFF2Contents() {
    bool anyTrapped = false;
    for (size_t i = 0; i < placed_.size(); ++i) {
        PlacedPDF& p = *placed_[i];
        if (p.mark || !p.document)
            continue;
        // The message numbers pages from 1, so index 4 is reported as 5. Clearing the document
        // makes placeOneObject pass over the object, and the rest of the sheet is still made.
        if (p.page < 0 || p.page >= p.document->numPages()) {
            std::wstring text = p.file.wide() + L" (" + std::to_wstring(p.page + 1) + L")";
            if (text.size() > 256)
                text.resize(256);
            addMessageW(kInfoWarning, 1644, text);
            p.document = nullptr;
            continue;
        }
        p.document->removeViewImages(p.page, p.page, {.images = true, .thumbnails = true});
        if (p.document->getTrapped() == 1)
            anyTrapped = true;
        if (!hasErrors() && p.front) {
            PDFToolX x(*p.document);
            x.assignCFF2Layers(p.page, PDFToolX::PageWithoutCFF2::Emptied);
        }
    }
    return anyTrapped;
}

// Records and places the objects in list order, which is also the painting order, and collects in
// placement what finishSheet needs.
bool PDFSheet::placeObjects(int32_t n, bool placeMarks, bool placeContentsNow, bool variableMarks,
                            bool lowResImages, AnyAbort* abort, SheetPlacement& placement) {
    const CosDoc cos = PDDocGetCosDoc(doc_);
    CosObj sheet = CosNewNull();
    {
        PageHolder page(doc_, n);
        CosObj tools = CosNewDict(cos, true, 1);
        pdfDictPut(page.obj(), "KRVS_Tools", tools);
        sheet = CosNewArray(cos, false, static_cast<ASTArraySize>(placed_.size()));
        pdfDictPut(tools, "Sheet", sheet);
    }
    bool ok = true;
    EntryFiles files;
    for (size_t i = 0; i < placed_.size() && ok; ++i) {
        PlacedPDF& p = *placed_[i];
        // Every object reached gets its entry, placed or not, so entry i belongs to placed_[i].
        pdfArrayPutLettingGo(sheet, static_cast<ASTArraySize>(i),
                             newSheetEntry(PDDocGetCosDoc(doc_), p, i == 0, files));
        const bool place = p.mark ? placeMarks : placeContentsNow;
        if (place) {
            // Needed because placeOneObject also succeeds without placing anything. PostScript
            // files are not counted either, so a count of 1 means one page placed as a form.
            const bool wasPlaced = p.document != nullptr && !p.postScriptFile;
            ok = placeOneObject(n, i, placeContentsNow, variableMarks, lowResImages,
                                placement.bestIntent, placement.bestIntentObject);
            if (ok && wasPlaced) {
                ++placement.placedCount;
                placement.lastPlaced = static_cast<int>(i);
            }
        }
        // An abort leaves ok unchanged, so the sheet is still finished with the objects placed up
        // to here.
        if (abort && abort->isAborted())
            break;
    }
    // The entries share one string per file, so the strings are let go only after the last entry
    // was made.
    letGoOfEntryFiles(files);
    return ok;
}

bool PDFSheet::finishSheet(int32_t n, const SheetRun& run, const SheetPlacement& placement,
                           AnyAbort* abort) {
    bool ok = true;
    // Dropping the clip is possible only when it coincides with the media box and no matrix or
    // path acts on the form. The wrapper has to go before unwrapSingleFormPage, so that the page
    // holds just the form call.
    if (placement.placedCount == 1 && !run.placeContentsNow) {
        const PlacedPDF& only = *placed_[static_cast<size_t>(placement.lastPlaced)];
        if (RectEqualWithin(only.clip().data(), mediaBox_.data(), 0.1) &&
            isIdentityMatrix(only.trimMatrix().data()) && !only.clipPath()) {
            PageHolder page(doc_, n);
            createDropFullSheetClip(PDDocGetCosDoc(doc_), page.obj(), only.clip().data());
            unwrapSingleFormPage(n);
        }
    }
    if (!run.placeContentsNow)
        removePageGroup(n);
    if (inkTable_ && inkTable_->countMapped(true) > 0)
        ok = applyInkTable(n, {.marks = run.placeMarks, .contents = run.placeContentsNow}) && ok;
    // A mark page brings its own colour spaces, and the mapping rewrites what it painted: those
    // the sheet's content never names would otherwise be written with every sheet.
    if (ok)
        dropUnnamedEntries(*this, n, nullptr, false);
    if (run.dieLineSheet)
        ok = keepSeparateInks(n, {.marks = run.placeMarks, .contents = false}, run.notStanze) && ok;
    if (ok && inkTable_) {
        // Sorts a copy, because the order of inkTable_ itself matters elsewhere, for instance when
        // marks take spare inks in table order.
        SColTable sorted(*inkTable_);
        sorted.sort();
        addSeparationPrologue(n, n, sorted);
        ok = !hasErrors();
    }
    if (ok && frameColor_)
        drawObjectFrames(n, abort);
    if (ok && run.placeContentsNow) {
        if (placement.bestIntentObject >= 0) {
            PDFTool* source = placed_[static_cast<size_t>(placement.bestIntentObject)]->document;
            // The first sheet always takes the best intent found. Later sheets replace it only
            // with a larger one: 3 components give way to 4, while 4 stay.
            if (source && (n == 0 || getOutputIntentComponents() < placement.bestIntent))
                copyOutputIntents(*source);
        }
        // One trapped content marks the whole document. The untrapped value is written only with
        // the first sheet, so a later untrapped sheet does not take the mark away.
        if (run.anyTrapped) {
            if (n == 0 || getTrapped() != 1)
                setTrapped(1);
        } else if (n == 0) {
            setTrapped(0);
        }
        if (run.cff2Inks > 0)
            writeCFF2(n);
    }
    return ok;
}

// Opens and saves the mark pages, adapts them to the sheet, places the objects and finishes the
// page. Every path after the page reach is set up, failures included, runs through the same
// clean-up at the end, so no step may return early.
bool PDFSheet::createSheet(const SheetOptions& options) {
    DBG_TRACE_SCOPE("PDFSheet::createSheet");
    if (!doc_)
        return false;
    SheetRun run{};
    run.placeMarks = options.placeMarks;
    run.dieLineSheet = inkTable_ && inkTable_->allHaveType(kColorDieline);
    run.notStanze = getTargetPath().wide().find(L"_STANZE_") == std::wstring::npos;
    run.cff2Inks = inkTable_ ? inkTable_->countCFF2(kOutputSeparate) : 0;
    run.placeContentsNow = options.placeContents || run.cff2Inks > 0;
    bool variableMarks = false;
    bool ok = true;
    int32_t n = -1;
    // Owns the documents opened for this sheet only; the placed objects merely point to them.
    std::vector<std::unique_ptr<PDFTool>> opened;
    opened.reserve(placed_.size());
    std::vector<std::pair<PDFTool*, int32_t>> prepared;
    // Each mark is placed in a copy run of its own; the names of the fonts on the sheets made
    // so far are kept over them rather than read again for every mark, and the font programs,
    // profiles and images a mark brings unchanged are shared with the sheets made before.
    if (!fontNames_ || fontNames_->doc() != doc_)
        fontNames_ = std::make_unique<PlacedFontNamesScope>(doc_);
    if (!sharedStreams_ || sharedStreams_->doc() != PDDocGetCosDoc(doc_))
        sharedStreams_ = std::make_unique<SharedStreamCopiesScope>(PDDocGetCosDoc(doc_));
    // The record of the sheets made before, unless a caller keeps one; it is taken off again
    // at the end, whatever the sheet's outcome.
    struct SheetsReach {
        PDFSheet& sheet;
        // False when a caller has already set a record, which is then neither changed nor removed
        // here.
        bool own;
        explicit SheetsReach(PDFSheet& s) : sheet(s), own(!s.pageReach()) {
            if (!own)
                return;
            if (!sheet.sheetsReach_)
                sheet.sheetsReach_ = std::make_unique<PageReach>();
            // Pages before sheetsReadFrom_ keep what was recorded for them; those from it on are
            // marked as changed and read again.
            for (int32_t p = sheet.sheetsReadFrom_, count = sheet.numPages(); p < count; ++p)
                sheet.sheetsReach_->pageChanged(p);
            sheet.setPageReach(sheet.sheetsReach_.get());
        }
        ~SheetsReach() {
            if (own)
                sheet.setPageReach(nullptr);
        }
    } reach(*this);
    try {
        // Two nets are needed: DURING and HANDLER take errors raised by the PDF library, the
        // surrounding try takes C++ exceptions. Both end in the clean-up below.
        DURING
        if (debugSheet)
            writeDebugFile(options.automaticMarks);
        // The new page goes behind the current last one; in an empty document the index passed is
        // -1.
        n = createPage(mediaBox_.data(), numPages() - 1);
        if (n < 0) {
            if (!hasErrors())
                addMessage(kInfoError, 300, "createSheet/createPage");
            ok = false;
        }
        // The order matters: the page must exist to receive a trim box, and the mark pages must be
        // saved before the following steps change them.
        ok = ok && openMarkDocuments(opened, n) && prepareMarkPages(prepared);
        if (ok && options.automaticMarks)
            for (const std::unique_ptr<PlacedPDF>& p : placed_)
                if (p->mark && p->document)
                    ok = mapMarkInks(*p->document, p->page);
        ok = ok && prepareMarks(run.cff2Inks, variableMarks);
        if (ok && variableMarks)
            openContentDocuments(opened, run.cff2Inks > 0);
        run.anyTrapped = ok && run.cff2Inks > 0 && prepareCFF2Contents();
        if (ok && run.placeContentsNow)
            groupPlacementsBySource();
        SheetPlacement placement;
        ok = ok && placeObjects(n, options.placeMarks, run.placeContentsNow, variableMarks,
                                options.lowResImages, options.abort, placement);
        ok = ok && finishSheet(n, run, placement, options.abort);
        HANDLER
        reportPDFLibError(ERRORCODE);
        ok = false;
        END_HANDLER
    } catch (const std::exception&) {
        addMessage(kInfoError, 3, "PDFSheet::createSheet");
        ok = false;
    }
    // A run that failed half-way may leave its copy run open.
    if (pdfCopyCacheOpen())
        pdfEndCopyCache();
    // Restores in reverse order of saving, while the documents are still open.
    for (auto it = prepared.rbegin(); it != prepared.rend(); ++it)
        it->first->restoreContentsAndResources(it->second, PageViews::Kept);
    // The pointers go before opened is emptied, or they would dangle. The next sheet also relies
    // on null here, since objects with a document are skipped when files are opened.
    for (const std::unique_ptr<PlacedPDF>& p : placed_)
        p->document = nullptr;
    opened.clear();
    // After making page 5 of 6 (counted from 0) the value is 4, so the next sheet reads pages 4
    // and 5 again. If no page was made, n is -1 and reading starts again from page 0.
    sheetsReadFrom_ = std::max(std::min(n, numPages()) - 1, 0);
    if (!ok && !hasErrors())
        addMessage(kInfoError, 300, "PDFSheet::createSheet");
    return ok;
}
