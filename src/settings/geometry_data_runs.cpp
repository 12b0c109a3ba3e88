// The geometry model's runs: the mode operations over the selected pages of the bound document
// or of each file of a list (page boxes, proof outlines, format, split/combine/tile, content
// position, marks), the small page operations (delete, add, rotate, proof-colour removal) and
// the one step of undo.
#include "settings/geometry_data.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/file_path.h"
#include "base/fixed_point.h"
#include "base/fp_string_table.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/cos_snapshot.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_page.h"
#include "settings/grid_data.h"
#include "settings/page_box_set.h"
#include "settings/split_data.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// Pages of a selection visited by a run, in order.
std::vector<int> geoRunPages(const PageRange& range, int pageCount) {
    // Indices beyond the document are dropped, so a selection made for a longer document can be
    // used on a shorter one: pages 2 to 6 of a 5-page file give 2, 3 and 4.
    std::vector<int> pages;
    for (int k = 0; k < range.count(); ++k) {
        const int p = range.pageAt(k);
        if (p >= 0 && p < pageCount)
            pages.push_back(p);
    }
    return pages;
}

// The file name shown while a file is opened: the part after the last '/', '\' or ':'.
const char* geoFileName(const char* path) {
    // The result points into path and lives no longer than it. A path that ends in a separator
    // gives an empty name.
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':')
            name = c + 1;
    return name;
}

// The angle or landscape/portrait code the page-box engine takes for a rotation code.
int geoRotationCode(int rotation) {
    // Codes 7 and 8 end in the default on purpose of the caller: ApplyFormat passes them on as
    // flips, not as a rotation.
    switch (rotation) {
    case 0:
        return 90;
    case 1:
        return 180;
    case 2:
        return 270;
    case 3:
        return 500;
    case 4:
        return 501;
    case 5:
        return 502;
    case 6:
        return 503;
    default:
        return 0;
    }
}

} // namespace

// Does nothing without a report list. Without a string table the key itself serves as the format,
// so the line still shows something.
void GeometryData::addLine(int level, const char* key, std::initializer_list<FormatArg> args) {
    ReportList* list = context_ ? context_->reportList : nullptr;
    if (!list)
        return;
    FPStringTable* table = contextTable();
    const std::string format = table ? wideToUtf8(table->Lookup(key)) : std::string(key);
    list->AddNarrowText(level, checkedFormat(format.c_str(), args).c_str(), ReportRepeat::Add);
}

// A null file means the bound document, which stays owned by tool_ and leaves range as it is.
// Otherwise the caller gets a new object and must pass it to finishRunDocument. A null result
// means that opening failed or nothing is bound.
PDFTool* GeometryData::OpenRunDocument(const char* file, PageRange& range, FileRange keepRange) {
    if (!file)
        return tool_.get();
    if (!context_)
        return nullptr;
    ReportList* list = context_->reportList;
    if (list)
        list->AddNarrowText(kReportStatus, geoFileName(file), ReportRepeat::Add);
    AnyInfo* info = context_->info();
    auto document = std::make_unique<PDFTool>(
        FilePath(file), FilePath(), FilePath(DBG::tempFolder().c_str()), info, nullptr, nullptr,
        FilePath(ToolEnvironment::Get()->HostFolder().c_str()));
    // The name is shown only while the file opens and goes before any error is listed.
    if (list)
        list->RemoveLastIfLevel(kReportStatus);
    if (info->hasErrors() || !document->getPDDoc()) {
        ShowMessages({});
        return nullptr;
    }
    const int pages = document->numPages();
    normalizePages(document.get(), 0, pages - 1);
    // The selection is either refitted to this file's page count or replaced by all of its pages.
    // The caller's range is changed in both cases.
    if (keepRange == FileRange::SelectionKept)
        range.setNumPages(pages);
    else
        range = PageRange(pages, PageRange::kPageList, 0, pages - 1, 0);
    // Errors have already led to a return, so this drops the lesser messages of opening, and the
    // run's report starts empty.
    info->clear();
    return document.release();
}

// Counterpart of OpenRunDocument. The bound document is neither saved nor deleted here; its
// changes stay in memory.
void GeometryData::finishRunDocument(PDFTool* document, bool separate) {
    if (!separate || !document)
        return;
    // A run that left an error is not written, so the file does not receive half-finished changes.
    // The object is deleted either way.
    if (context_ && !context_->info()->hasErrors())
        document->save(PDFTool::Save::Full);
    delete document;
}

// Returns the document only if there is something to do. On a null result the document has already
// been released, so the caller must not finish it again.
PDFTool* GeometryData::beginRunDocument(const char* file, FileRange keepRange, PageRange& range,
                                        bool& separate, bool* onBound) {
    PDFTool* document = OpenRunDocument(file, range, keepRange);
    separate = document && document != tool_.get();
    // A run on the bound document is the one step undo takes back from now on.
    if (document && !separate)
        pagesSnapshot_.reset();
    // Set before the range is tested: it may be true even when an empty range makes the result
    // null.
    if (onBound)
        *onBound = document && !separate;
    if (!document || !context_ || !boxSet_ || range.count() < 1) {
        finishRunDocument(document, separate);
        return nullptr;
    }
    return document;
}

// Covers the whole document, not just the selection, and does nothing when no low-resolution view
// is in place.
void GeometryData::restoreFullImages(PDFTool* document) {
    if (document->hasLowResView()) {
        int32_t changed = 0;
        document->restoreHighResImages(0, document->numPages() - 1, &changed, PageViews::Redrawn);
    }
}

// Picks the message for a box run that changed no page. It reads the refusal kept in boxSet_, so
// it belongs directly after that run, before another one replaces the reason.
const char* GeometryData::noBoxChangeKey() const {
    const char* box = GetPageBoxName(boxKind);
    // The MediaBox follows a TrimBox or BleedBox when asked; other boxes must lie inside it.
    const bool mediaCanFollow =
        std::strcmp(box, "TrimBox") == 0 || std::strcmp(box, "BleedBox") == 0;
    switch (boxSet_ ? boxSet_->lastRefusal() : PageBoxSet::Refusal::None) {
    case PageBoxSet::Refusal::PastMediaBox:
        return mediaCanFollow ? "IDS_GeoNoApplyPastMediaFollow" : "IDS_GeoNoApplyPastMedia";
    case PageBoxSet::Refusal::NoArea:
        return "IDS_GeoNoApplyNoArea";
    case PageBoxSet::Refusal::NotWritten:
        return "IDS_GeoNoApplyNotWritten";
    case PageBoxSet::Refusal::None:
        break;
    }
    return "IDS_GeoNoApplyPages";
}

// Runs the operation of the current mode and reports it. onBound tells ApplyFiles whether the
// shown document was touched; in kModeNone it is not written, so the caller has to initialise it.
void GeometryData::Apply(const char* file, bool* onBound, FileRange keepRange) {
    StopMeasuring();
    ReportList* list = context_ ? context_->reportList : nullptr;
    // A file run needs no status line here, since OpenRunDocument shows the file name.
    const bool status = !file && mode != kModeBleed && list;
    if (status)
        list->AddNarrowText(kReportStatus, "IDS_MSG_ParaApply", ReportRepeat::Add);
    int n = 0;
    std::string summary;
    // Builds the text without adding it to the list: ShowMessages may clear the list first, and
    // the summary has to come after that.
    auto text = [this](const char* key, std::initializer_list<FormatArg> args) {
        FPStringTable* table = contextTable();
        const std::string format = table ? wideToUtf8(table->Lookup(key)) : std::string(key);
        return checkedFormat(format.c_str(), args);
    };
    switch (mode) {
    case kModeBoxes:
        n = ApplyBoxes(file, onBound, keepRange);
        summary = n > 0 ? text("IDS_GeoApplyPages", {GetPageBoxName(boxKind), n})
                        : text(noBoxChangeKey(), {GetPageBoxName(boxKind)});
        break;
    case kModeProofColor:
        n = ApplyProofColor(file, onBound, keepRange);
        summary = text("IDS_GeoApplyColor", {n});
        break;
    case kModeFormat:
        n = ApplyFormat(file, onBound, keepRange);
        // scaleMode 3 means no scaling. Rotation alone gives the rotation text and scaling alone
        // the scaling text; both together, or neither, give the general format text.
        if (rotationOn && scaleMode == 3)
            summary = text("IDS_GeoRotaDone", {n});
        else if (rotationOn || scaleMode == 3)
            summary = text("IDS_GeoFormatDone", {n});
        else
            summary = text("IDS_GeoScaleDone", {n});
        break;
    case kModeSplit:
        n = ApplySplit(file, onBound, keepRange);
        summary = text(splitMode == 1 ? "IDS_GeoApplyCombine" : "IDS_GeoApplySplit", {n});
        break;
    case kModeContent:
        n = ApplyContent(file, onBound, keepRange);
        if (center)
            summary = text("IDS_GeoApplyContent", {n});
        // Clipping and removing outside both rewrite the contents: either reports the count,
        // so no run ends without a result text.
        if (clip || opti) {
            // With centring as well, the two results share one line, separated by a slash.
            if (!summary.empty())
                summary += "  /  ";
            summary += text("IDS_GeoApplyClip", {n});
        }
        break;
    case kModeMarks:
        n = ApplyMarks(file, onBound, keepRange);
        summary = text("IDS_GeoApplyMarks", {n});
        break;
    case kModeBleed:
        // The bleed works on the bound document only: a file is left as it is.
        if (onBound)
            *onBound = !file && tool_;
        if (!file)
            ApplyBleed();
        break;
    default:
        break;
    }
    if (status)
        list->RemoveLastIfLevel(kReportStatus);
    // Bleed and no mode end here, without a summary from this method.
    if (mode == kModeBleed || mode == kModeNone || !context_)
        return;
    const int errors = context_->info()->errors();
    ShowMessages({.clearList = !file});
    // Added after the list was cleared, or it would vanish with the old lines. A count of 0
    // without any error is still shown at error level, so that the user notices that nothing
    // changed.
    if (errors == 0 && list && !summary.empty())
        list->AddNarrowText(n > 0 ? kReportInfo : kReportError, summary.c_str(), ReportRepeat::Add);
}

void GeometryData::runFileList(const char* const* files, int n,
                               const std::function<void(const char*)>& run) {
    // A negative count is taken as an empty list. The progress and abort arguments are not handed
    // on to run.
    RunEachFile(std::vector<std::string>(files, files + std::max(n, 0)),
                [&](const char* file, AnyProgress*, AnyAbort*) { run(file); });
}

void GeometryData::ApplyFiles(const char* const* files, int n, FileRange keepRange) {
    // The bleed has no file form: a list changes no file and leaves the bound document alone.
    if (mode == kModeBleed)
        return;
    // Collected over the list so that the model is refreshed once at the end, not after each
    // entry.
    bool anyBound = false;
    runFileList(files, n, [&](const char* file) {
        bool bound = false;
        Apply(file, &bound, keepRange);
        anyBound = anyBound || bound;
    });
    if (anyBound && doc_)
        RefreshAfterRun();
}

// Brings the model's copies of the page geometry up to date after a list run. RefreshPageBoxes has
// to come first, because the split is fitted to the TrimBox that it reads.
void GeometryData::RefreshAfterRun() {
    switch (mode) {
    case kModeBoxes:
        if (currentSet_ == kSetCustom)
            currentSet_ = kSetDocument;
        RefreshPageBoxes();
        break;
    case kModeContent:
        RefreshPageBoxes();
        break;
    case kModeFormat:
    case kModeSplit:
        RefreshPageBoxes();
        for (double& v : editedBox)
            v = 0;
        if (mode == kModeSplit && split_) {
            const double* trim = pageBoxes[3];
            split_->FitToWidth(splitAcross ? trim[2] - trim[0] : trim[3] - trim[1]);
        }
        break;
    default:
        break;
    }
}

// Common frame of the mode operations: begin, step, finish, then boundDone. If beginRunDocument
// finds nothing to do, neither step nor boundDone is called and the result is 0.
int GeometryData::runOnDocument(const char* file, bool* onBound, FileRange keepRange,
                                bool fullImages, const RunStep& step,
                                const std::function<void()>& boundDone) {
    // Taken by value: refitting it to a file must not alter the model's selection.
    PageRange range = pageRange();
    bool separate = false;
    PDFTool* document = beginRunDocument(file, keepRange, range, separate, onBound);
    if (!document)
        return 0;
    if (fullImages)
        restoreFullImages(document);
    const int count = step(document, range, separate);
    finishRunDocument(document, separate);
    // Refreshing the model makes sense for the bound document only; after a file run the shown
    // pages are the same as before.
    if (!separate && boundDone)
        boundDone();
    return count;
}

// Automatic and content boxes take two passes: the first writes a separate box to each page, the
// second runs setBoxOnRange with the pages' current boxes. Other sets go straight to the second
// pass.
int GeometryData::ApplyBoxes(const char* file, bool* onBound, FileRange keepRange) {
    return runOnDocument(
        file, onBound, keepRange, false,
        [&](PDFTool* document, const PageRange& range, bool separate) {
            const char* boxName = GetPageBoxName(boxKind);
            const int pages = document->numPages();
            // One snapshot of the pages before their own boxes are written, so that undo takes both
            // steps back.
            boxSet_->snapshotPages(range, {.boxes = true}, document);
            boxSet_->holdSnapshot(true);
            if (currentSet_ == kSetAutomatic || currentSet_ == kSetContent) {
                std::string fonts, cmaps;
                findFontResourceFolders(document->getResourceFolder().osPath().c_str(), fonts,
                                        cmaps);
                for (int p : geoRunPages(range, pages)) {
                    double r[4];
                    // The page on display takes the edited box, so corrections made by hand win
                    // over the computed one. Other pages, and all pages of a separate file, are
                    // measured one by one.
                    if (!separate && p == GetCurrentPage()) {
                        for (int i = 0; i < 4; ++i)
                            r[i] = ConvertLength(editedBox[i], lengthUnit_, kUnitPoint);
                    } else {
                        double content[4], automatic[4];
                        document->getPageBBoxes(p, content, automatic,
                                                fonts.empty() ? nullptr : fonts.c_str());
                        const double* from = currentSet_ == kSetContent ? content : automatic;
                        for (int i = 0; i < 4; ++i)
                            r[i] = from[i];
                    }
                    // An empty or reversed box, as a page without contents may give, is not
                    // written; that page keeps the box it has.
                    if (r[2] > r[0] && r[3] > r[1])
                        document->setPageBox(p, boxName, r);
                }
            }
            const bool perPage = currentSet_ == kSetDocument || currentSet_ == kSetAutomatic ||
                                 currentSet_ == kSetContent;
            double box[4];
            int unit = lengthUnit_;
            if (!separate || perPage) {
                for (int i = 0; i < 4; ++i)
                    box[i] = editedBox[i];
            } else {
                // Another document keeps the box's offset from its MediaBox.
                double media[4];
                // If no selected page exists in this file, its first page supplies the MediaBox.
                document->getPageBox(
                    geoRunPages(range, pages).empty() ? 0 : geoRunPages(range, pages)[0],
                    "MediaBox", media);
                const double* current = pageBoxes[0];
                // The offset is taken from the lower left corner of the shown page's MediaBox and
                // the size is kept. In points, an edited box from 10 to 110 over a MediaBox
                // starting at 0 becomes 15 to 115 in a file whose MediaBox starts at 5.
                box[0] =
                    media[0] + ConvertLength(editedBox[0] - current[0], lengthUnit_, kUnitPoint);
                box[1] =
                    media[1] + ConvertLength(editedBox[1] - current[1], lengthUnit_, kUnitPoint);
                box[2] =
                    box[0] + ConvertLength(editedBox[2] - editedBox[0], lengthUnit_, kUnitPoint);
                box[3] =
                    box[1] + ConvertLength(editedBox[3] - editedBox[1], lengthUnit_, kUnitPoint);
                // The box has just been converted to points, so the model's unit no longer applies
                // to it.
                unit = kUnitPoint;
            }
            const int count = boxSet_->setBoxOnRange(
                document, range, boxName, unit, box,
                perPage ? PageBoxSet::BoxValue::Current : PageBoxSet::BoxValue::Given,
                boxSet_->AdjMB ? PageBoxSet::MediaGrowth::Extended : PageBoxSet::MediaGrowth::Kept);
            // Releases the hold set above, so that the next run can take a snapshot of its own.
            boxSet_->holdSnapshot(false);
            return count;
        },
        [this] {
            // The custom box is now the pages' own box, so the selection moves to the document set
            // before the boxes are read again.
            if (currentSet_ == kSetCustom)
                currentSet_ = kSetDocument;
            RefreshPageBoxes();
        });
}

int GeometryData::ApplyProofColor(const char* file, bool* onBound, FileRange keepRange) {
    return runOnDocument(
        file, onBound, keepRange, true,
        [&](PDFTool* document, const PageRange& range, bool separate) {
            // proofDraw has the same index as gridBox: 0 for the MediaBox, 2 for the BleedBox, 3
            // for the TrimBox.
            bool media = proofDraw[0], bleed = proofDraw[2], trim = proofDraw[3];
            // Stays in the model's unit, since the unit is passed along with it; the split part
            // and tile runs convert to points instead.
            const double dash = proofDash ? 2 * proofWidth : 0;
            const double labelSize = proofLabels ? proofSize : 0;
            const bool gridOn = useGrid && grid_;
            if (gridOn && labelSize == 0) {
                // The grid draws the outline of its own box.
                if (gridBox == 3)
                    trim = false;
                else if (gridBox == 2)
                    bleed = false;
                else if (gridBox == 0)
                    media = false;
            }
            SColor* colour =
                proofColors_ && proofColors_->getCount() > 0 ? proofColors_->at(0) : nullptr;
            // A proof colour named like an ink the page already paints with is refused: removing
            // the proof colour would take that ink's graphics with it.
            if (colour && colour->getName() && !separate)
                if (SColTable* inks = GetPageColors(); inks && inks->find(colour->getName())) {
                    FPStringTable* table = contextTable();
                    const std::string format =
                        table ? wideToUtf8(table->Lookup("IDS_GeoProofColorIsInk"))
                              : std::string("IDS_GeoProofColorIsInk");
                    addInfo(kInfoError, 0,
                            checkedFormat(format.c_str(), {colour->getName()}).c_str());
                    return 0;
                }
            const char* font = proofFonts[proofFont >= 0 && proofFont < 3 ? proofFont : 0].c_str();
            int count = 0;
            if (media || bleed || trim)
                count = boxSet_->drawBoxFramesOnRange(
                    document, range, colour, 1, proofWidth, dash, lengthUnit_, font, labelSize,
                    {.trim = trim, .bleed = bleed, .media = media});
            if (gridOn && (grid_->GetXCount() > 0 || grid_->GetYCount() > 0)) {
                TrfmTool::RulerParams rp;
                rp.colour = colour;
                rp.lineWidth = proofWidth;
                rp.dash = dash;
                rp.unit = lengthUnit_;
                rp.fontName = font;
                rp.fontSize = labelSize;
                rp.xCount = grid_->GetXCount();
                rp.xDistances = grid_->xDistances;
                rp.yCount = grid_->GetYCount();
                rp.yDistances = grid_->yDistances;
                rp.repeatX = grid_->xRepeat;
                rp.repeatY = grid_->yRepeat;
                // The range of gridBox is tested before it is used as an index. Box 4 gets its
                // edges regardless of proofDraw.
                rp.boxEdges = gridBox == 4 || (gridBox >= 0 && gridBox < 5 && proofDraw[gridBox]);
                rp.xSideMode = grid_->xOrder;
                rp.ySideMode = grid_->yOrder;
                rp.xAlternation = grid_->xMirror;
                rp.yAlternation = grid_->yMirror;
                // Replaces the count of the frames instead of adding to it.
                count = boxSet_->drawRulersOnRange(document, range, rp, gridBox);
            }
            return count;
        });
}

int GeometryData::ApplyFormat(const char* file, bool* onBound, FileRange keepRange) {
    return runOnDocument(
        file, onBound, keepRange, false,
        [&](PDFTool* document, const PageRange& range, bool) {
            // A flip leaves the code at 0 and travels in the two flags below, so rotation and flip
            // do not occur together.
            const int code = rotationOn ? geoRotationCode(rotation) : 0;
            const bool flipVertical = rotationOn && rotation == 7;
            const bool flipHorizontal = rotationOn && rotation == 8;
            // Neutral values: factor 1 and target size 0. Each scaleMode changes either the
            // factors or the target size, and mode 3 leaves both, so that only the rotation or
            // flip remains.
            double sx = 1, sy = 1, fw = 0, fh = 0;
            bool contentScaling = false;
            switch (scaleMode) {
            case 0:
                sx = pageScaleX;
                sy = pageScaleY;
                break;
            case 1:
                sx = contentScaleX;
                sy = contentScaleY;
                contentScaling = true;
                break;
            case 2:
                fw = ConvertLength(fitWidth, lengthUnit_, kUnitPoint);
                fh = ConvertLength(fitHeight, lengthUnit_, kUnitPoint);
                break;
            default:
                break;
            }
            const int count =
                boxSet_->transformPages(document, range, sx, sy, fw, fh, GetPageBoxName(scaleBox),
                                        code, {flipHorizontal, flipVertical, contentScaling});
            return count;
        },
        [this] {
            // The edited box belonged to the old format; zeros mark it as unset.
            RefreshPageBoxes();
            for (double& v : editedBox)
                v = 0;
        });
}

// Reorders the pages for booklet spreads and then joins them in pairs. count must be even: with an
// odd section the middle page would be missing from order, and the loop below would read past its
// end.
bool GeometryData::combineBooklet(PDFTool* document, int first, int count, bool vertical) {
    // Spread order of each section: (last, first), (second, last but one), ...
    std::vector<int> order;
    // Rounded down to whole sheets of four pages, with four as the least: 10 becomes 8, 2 becomes
    // 4.
    const int section = std::max(4, sectionPages - sectionPages % 4);
    for (int base = 0; base < count; base += section) {
        // The last section may be shorter. Eight pages in one section come out as 7, 0, 1, 6, 5,
        // 2, 3, 4, counted from 0; the sides swap on every second spread.
        const int k = std::min(section, count - base);
        for (int j = 0; j < k / 2; ++j) {
            const int a = k - 1 - j, b = j;
            order.push_back(base + (j % 2 == 0 ? a : b));
            order.push_back(base + (j % 2 == 0 ? b : a));
        }
    }
    const bool ok = document->hostFrame([&] {
        PDDoc pd = document->getPDDoc();
        // Tracks which original page stands at each position, since every move shifts the pages
        // between source and target.
        std::vector<int> current(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            current[static_cast<size_t>(i)] = i;
        for (int i = 0; i < count; ++i) {
            const auto at =
                std::find(current.begin() + i, current.end(), order[static_cast<size_t>(i)]);
            const int pos = static_cast<int>(at - current.begin());
            if (pos != i) {
                // The target is the page after which the moved one is placed, so position 0 of a
                // document starting at page 0 passes -1, which means before the first page.
                PDDocMovePage(pd, first + i - 1, first + pos);
                // Read before the erase, which invalidates the iterator.
                const int moved = *at;
                current.erase(at);
                current.insert(current.begin() + i, moved);
            }
        }
    });
    // If the reordering failed, the pages are not joined, as the pairs would be wrong.
    return ok && document->joinPagePairs(first, first + count - 1, PDFTool::SheetOrders::Ignored,
                                         vertical ? PDFTool::PairLayout::Stacked
                                                  : PDFTool::PairLayout::SideBySide);
}

int GeometryData::ApplySplit(const char* file, bool* onBound, FileRange keepRange) {
    // Shared by step and the closing function below, which both run inside this call, so capturing
    // them by reference is sound.
    int before = 0, count = 0;
    // Pages come and go: the undo of the bound document is its objects as they were.
    std::unique_ptr<CosSnapshot> snapshot;
    auto step = [&](PDFTool* document, const PageRange& range, bool separate) {
        before = document->numPages();
        if (!separate) {
            snapshot = std::make_unique<CosSnapshot>();
            // If the snapshot cannot be taken, the run still goes ahead, but there will be no page
            // undo for it.
            if (!snapshot->take(PDDocGetCosDoc(document->getPDDoc())))
                snapshot.reset();
        }
        const int parts = GetSplitCount();
        if (splitMode == 0 && split_) {
            std::vector<double> sizes(static_cast<size_t>(parts));
            const double trimHeight = pageBoxes[3][3] - pageBoxes[3][1];
            double used = 0;
            for (int k = 0; k < parts; ++k) {
                const double size = split_->storedSize(k);
                used += size;
                // Across, the entry is the part's own size; otherwise it is the height left below
                // the part. A trim height of 800 with parts of 300 and 500 gives 500 and 0.
                sizes[static_cast<size_t>(k)] = splitAcross ? size : trimHeight - used;
            }
            count = boxSet_->splitPages(document, range, parts, sizes.data(), splitAcross ? 1 : 0,
                                        lengthUnit_, split_->mirrorMode());
            // Two halves of a booklet spread come out in spread order, so the pages are put back
            // into reading order. This needs exactly two parts side by side.
            if (pairing == 1 && splitAcross && parts == 2 && document->numPages() > 1)
                document->reorderFromBooklet();
        } else if (splitMode == 1) {
            const int first = range.first(), last = range.last();
            if (first < last) {
                if (pairing == 1) {
                    // Booklet order depends on the whole document, so a partial selection is left
                    // alone. In an odd document the last page may be missing from the selection:
                    // of 9 pages, 0 to 7 also count as whole.
                    const bool whole = first == 0 && (last == before - 1 ||
                                                      (before % 2 != 0 && last == before - 2));
                    // Rounded down to an even count, as combineBooklet requires: with 9 pages, 8
                    // are combined and the last stays single.
                    if (whole)
                        combineBooklet(document, 0, (last + 1) - (last + 1) % 2, !splitAcross);
                } else {
                    document->joinPagePairs(first, last, PDFTool::SheetOrders::Ignored,
                                            splitAcross ? PDFTool::PairLayout::SideBySide
                                                        : PDFTool::PairLayout::Stacked);
                }
                // Each joined pair removes one page, so the drop in pages is the number of pairs:
                // 8 pages becoming 4 give 4.
                count = before - document->numPages();
            }
        } else if (splitMode == 2) {
            count = boxSet_->splitPagesIntoTiles(document, range, tileWidth, tileHeight, tileMode,
                                                 lengthUnit_, tileMirror);
        }
        // boxSet_ has to learn the new page count before it is used on this document again.
        if (document->numPages() != before)
            boxSet_->resetPageCount(document);
        return count;
    };
    return runOnDocument(file, onBound, keepRange, true, step, [&] {
        // The snapshot is kept only if something changed. The page count is compared too, because
        // pages may have been altered although count is 0.
        if (count > 0 || tool_->numPages() != before)
            pagesSnapshot_ = std::move(snapshot);
        const int pages = tool_->numPages();
        int current = GetCurrentPage();
        // The viewer knows best which page it shows now. If it raises an exception, the model's
        // page number is used.
        DURING
        if (pageView_)
            current = AVPageViewGetPageNum(pageView_);
        HANDLER
        END_HANDLER
        showPagesAfterSplit(pages, current);
    });
}

// Selects all pages, with the current one clamped into the new count: page 7 of a document now 4
// pages long becomes 3. The range is set first because the boxes are then read for its current
// page.
void GeometryData::showPagesAfterSplit(int pages, int current) {
    range_ = PageRange(pages, PageRange::kPageList, 0, pages - 1,
                       std::clamp(current, 0, std::max(pages - 1, 0)));
    RefreshPageBoxes();
    for (double& v : editedBox)
        v = 0;
    if (split_) {
        const double* trim = pageBoxes[3];
        split_->FitToWidth(splitAcross ? trim[2] - trim[0] : trim[3] - trim[1]);
    }
}

int GeometryData::ApplyContent(const char* file, bool* onBound, FileRange keepRange) {
    // Full images are restored only for clipping; centring and removal alone do without them.
    return runOnDocument(
        file, onBound, keepRange, clip,
        [&](PDFTool* document, const PageRange& range, bool) {
            const char* anchor = GetPageBoxName(contentAnchorBox);
            // A null name tells the box set that this part of the operation is off.
            const char* clipName = clip ? GetPageBoxName(clipBox) : nullptr;
            const char* optiName = opti ? GetPageBoxName(optiBox) : nullptr;
            int count = 0;
            // Centring and clipping together go through one call, so the count is that of a single
            // pass.
            if (center && (clip || opti))
                count = boxSet_->centreAndClipContent(document, range, anchor, clipName, optiName,
                                                      contentBox, lengthUnit_);
            else if (center)
                count =
                    boxSet_->centreBoxesOnContent(document, range, anchor, contentBox, lengthUnit_);
            else if (clip || opti)
                count = boxSet_->clipContentToBoxes(document, range, clipName, optiName);
            return count;
        },
        [this] { RefreshPageBoxes(); });
}

int GeometryData::ApplyMarks(const char* file, bool* onBound, FileRange keepRange) {
    return runOnDocument(
        file, onBound, keepRange, true, [&](PDFTool* document, const PageRange& range, bool) {
            // Declared outside the condition because mp holds a bare pointer to it, which must
            // stay valid until the marks are drawn.
            std::unique_ptr<SColor> registration;
            TrfmTool::MarksParams mp;
            if (useTrimMarks && markColor_)
                mp.cropColour = markColor_.get();
            if (useRegMarks) {
                registration = std::make_unique<SColor>("All", 5, 0, nullptr, 0.0);
                mp.registerColour = registration.get();
            }
            mp.cropOffset = ConvertLength(trimMarkOffset, lengthUnit_, kUnitPoint);
            mp.cropLength = ConvertLength(trimMarkLength, lengthUnit_, kUnitPoint);
            mp.cropLineWidth = ConvertLength(trimMarkWidth, lengthUnit_, kUnitPoint);
            mp.registerOffset = ConvertLength(regMarkOffset, lengthUnit_, kUnitPoint);
            mp.registerSize = ConvertLength(regMarkLength, lengthUnit_, kUnitPoint);
            mp.registerLineWidth = ConvertLength(regMarkWidth, lengthUnit_, kUnitPoint);
            // 0 puts the registration marks on the left and right sides only, 1 at top and bottom
            // only, any other value on all four.
            mp.sides = regMarkSides != 1;
            mp.topBottom = regMarkSides != 0;
            mp.makeRoom = marksExtendMedia;
            // Earlier marks are removed only in the registration colour "All", as the option says:
            // a document ink is left as it is.
            mp.removeOld = marksReplace && markColor_ && markColor_->getName() &&
                           strcmp(markColor_->getName(), "All") == 0;
            const int count = boxSet_->addPrintersMarks(document, range, mp);
            // Drawn after addPrintersMarks, which may first remove old marks in the same colour.
            // The grid marks are not part of the count.
            if (useTrimMarks && useGrid && grid_)
                grid_->AddGridMarks(document, range, markColor_.get(), mp.cropOffset, mp.cropLength,
                                    mp.cropLineWidth, gridBox);
            return count;
        });
}

// At least one page has to remain, so a single-page document or a selection of all pages is
// refused.
bool GeometryData::CanDeletePages() const {
    if (GetNumPages() < 2)
        return false;
    // A selection of every page may not go, whatever its intervals.
    const PageRange& range = pageRange();
    if (range.count() >= GetNumPages())
        return false;
    return range.mode() != PageRange::kPageList ||
           !(range.intervalStart(0) == 0 && range.intervalEnd(0) == GetNumPages() - 1);
}

int GeometryData::DeletePages() {
    StopMeasuring();
    // Deleting pages cannot be undone here, and an older snapshot would bring back a state from
    // before another run.
    pagesSnapshot_.reset();
    if (!CanDeletePages() || !context_ || !boxSet_ || !tool_)
        return 0;
    const PageRange& range = pageRange();
    // The intervals of an even or odd selection also span the pages in between, so these pages are
    // deleted one by one.
    const bool stepped =
        range.mode() == PageRange::kEvenPages || range.mode() == PageRange::kOddPages;
    int deleted = 0;
    int lastDeleted = -1;
    std::vector<int> pages = geoRunPages(range, tool_->numPages());
    if (stepped || range.mode() == PageRange::kCurrentPage) {
        // Goes from the back, so that the numbers still to come stay valid: deleting page 2 first
        // would turn page 5 into page 4.
        for (auto it = pages.rbegin(); it != pages.rend(); ++it)
            if (tool_->deletePages(*it, *it)) {
                ++deleted;
                lastDeleted = *it;
            }
    } else {
        // Intervals are deleted as blocks, again from the last to the first.
        for (int i = range.intervalCount() - 1; i >= 0; --i) {
            const int a = range.intervalStart(i), b = range.intervalEnd(i);
            if (tool_->deletePages(a, b)) {
                deleted += b - a + 1;
                lastDeleted = a;
            }
        }
    }
    if (deleted > 0) {
        boxSet_->resetPageCount(tool_.get());
        const int pages = tool_->numPages();
        // The old selection names pages that are gone, so all remaining pages are selected.
        range_ = PageRange(pages, PageRange::kPageList, 0, pages - 1, 0);
        int current = 0;
        DURING
        if (pageView_)
            current = AVPageViewGetPageNum(pageView_);
        HANDLER
        END_HANDLER
        range_.setCurrent(-1);
        // The current page was set to -1 just before, so that this call sees a change even if the
        // number is the same: another page may now stand there.
        SetCurrentPage(current);
        // A single page is named by its number counted from 1, several by their count.
        if (deleted == 1)
            addLine(kReportInfo, "IDS_GeoDeletePageDone", {lastDeleted + 1});
        else
            addLine(kReportInfo, "IDS_GeoDeletePagesDone", {deleted});
    }
    return deleted;
}

void GeometryData::AddEmptyPage(bool before) {
    StopMeasuring();
    pagesSnapshot_.reset();
    if (!tool_ || !context_ || !boxSet_)
        return;
    const int page = GetCurrentPage();
    double crop[4], trim[4], bleed[4];
    tool_->getPageBox(page, "CropBox", crop);
    // Trim and bleed are copied to the new page only if the current page supplies them.
    const bool hasTrim = tool_->getPageBox(page, "TrimBox", trim);
    const bool hasBleed = tool_->getPageBox(page, "BleedBox", bleed);
    int32_t made = -1;
    if (recordTree_ && tool_->isPDFVT()) {
        // Average pages per record; both limits of 1 prevent a division by zero here and in the
        // remainder below. With 12 pages in 3 records it is 4, so page 5 is at position 1 of its
        // record, and inserting before it gives 0.
        const int recordPages =
            std::max(1, recordTree_->countPages() / std::max(1, recordTree_->countRecords()));
        const int position = page % recordPages - (before ? 1 : 0);
        // In this branch made merely signals success, as pages went into the records and no single
        // new index exists.
        made = recordTree_->insertPageInRecords(crop, position, hasTrim ? trim : nullptr,
                                                hasBleed ? bleed : nullptr) > 0
                   ? page
                   : -1;
    } else {
        // The new page goes behind the given one, so inserting before page 0 passes -1.
        made = tool_->createPage(crop, before ? page - 1 : page);
        if (made >= 0) {
            if (hasTrim)
                tool_->setPageBox(made, "TrimBox", trim);
            if (hasBleed)
                tool_->setPageBox(made, "BleedBox", bleed);
        }
    }
    if (made < 0) {
        ShowMessages({});
        return;
    }
    const int pages = tool_->numPages();
    // The selection now runs from its former first page to the end, with the start kept inside the
    // new page count.
    const int start = std::min(range_.first(), pages - 1);
    range_ =
        PageRange(pages, PageRange::kPageList, std::max(start, 0), pages - 1, range_.current());
    int current = page;
    DURING
    if (pageView_)
        current = AVPageViewGetPageNum(pageView_);
    HANDLER
    END_HANDLER
    SetCurrentPage(current);
    boxSet_->resetPageCount(tool_.get());
    addLine(kReportInfo, "IDS_GeoEmptyPageAdded", {});
}

void GeometryData::RotateCurrentPage(int angle) {
    if (angle == 0 || !tool_ || !boxSet_)
        return;
    const int page = GetCurrentPage();
    // A range of its own, so that the user's selection is not touched.
    PageRange one(tool_->numPages(), PageRange::kCurrentPage, page, page, page);
    rotateRange(one, angle);
}

void GeometryData::RotatePages(int angle) {
    if (angle == 0 || !tool_ || !boxSet_ || !CanRun())
        return;
    PageRange range(0, 0);
    GetRunPageRange(range, RecordRange::AsSelected);
    rotateRange(range, angle);
}

// Both callers have checked tool_ and boxSet_, which are used here without a test.
void GeometryData::rotateRange(const PageRange& range, int angle) {
    pagesSnapshot_.reset();
    // Factors of 1 and a target size of 0 leave the scale alone, so only the angle takes effect.
    const int count = boxSet_->transformPages(tool_.get(), range, 1, 1, 0, 0, "CropBox", angle, {});
    if (currentSet_ == kSetCustom)
        currentSet_ = kSetDocument;
    RefreshPageBoxes();
    for (double& v : editedBox)
        v = 0;
    // Counted before ShowMessages runs, as in the other runs; an error suppresses the done line.
    const int errors = context_ ? context_->info()->errors() : 0;
    ShowMessages({.clearList = true});
    if (errors == 0 && count > 0)
        addLine(kReportInfo, "IDS_GeoRotaDone", {count});
}

void GeometryData::RemoveProofColor(const char* file, FileRange keepRange) {
    // Goes through the same frame as the marking runs, so opening, saving and reporting are alike.
    proofColourRun(file, keepRange, "IDS_GeoRemoveColor",
                   [&](PDFTool& document, const PageRange& range) {
                       return boxSet_->removeProofColour(&document, range, GetProofColor(nullptr));
                   });
}

void GeometryData::RemoveProofColorFiles(const char* const* files, int n, FileRange keepRange) {
    runFileList(files, n, [&](const char* file) { RemoveProofColor(file, keepRange); });
}

int GeometryData::undoPages() {
    // Moved out first, so the step is used up even if the restore fails, and a second undo does
    // not find it again.
    std::unique_ptr<CosSnapshot> snapshot = std::move(pagesSnapshot_);
    if (!snapshot || !tool_ || !boxSet_)
        return 0;
    // The view leaves the pages the run made before they go.
    DURING
    if (pageView_)
        AVPageViewGoTo(pageView_, 0);
    HANDLER
    END_HANDLER
    int changed = 0;
    const bool whole = snapshot->restore(&changed);
    // An incomplete restore is reported, but the view and the model are still refreshed, since
    // part of the objects may have changed.
    if (!whole)
        ShowMessages({.clearList = true});
    const int pages = tool_->numPages();
    DURING
    for (int n = 0; n < pages; ++n) {
        // The snapshot works on the objects beneath the page layer, so the viewer is told of each
        // page that its contents may have changed. An acquired page has to be released.
        PDPage page = PDDocAcquirePage(tool_->getPDDoc(), n);
        PDPageNotifyContentsDidChangeEx(page, true);
        PDPageRelease(page);
    }
    HANDLER
    END_HANDLER
    boxSet_->resetPageCount(tool_.get());
    showPagesAfterSplit(pages, 0);
    // Returns the page count rather than the number of changed objects, because Undo reports it; 0
    // means that nothing was restored.
    return changed > 0 ? pages : 0;
}

// A page snapshot goes before the stored boxes. beginRunDocument drops it at the start of each
// bound run, so one that is still there has not been overtaken by a later mode run.
void GeometryData::Undo() {
    StopMeasuring();
    int restored = 0;
    if (pagesSnapshot_) {
        bleedPage_.reset();
        restored = undoPages();
    } else if (boxSet_) {
        bleedPage_.reset();
        restored = boxSet_->writeBoxes(tool_.get());
        if (currentSet_ == kSetCustom)
            currentSet_ = kSetDocument;
        RefreshPageBoxes();
        // After a format change the edited box no longer fits the restored page and is marked as
        // unset.
        if (mode == kModeFormat)
            for (double& v : editedBox)
                v = 0;
    }
    // The list is cleared before the result is added, so the undo line remains visible.
    ShowMessages({.clearList = true});
    if (restored == 0)
        addLine(kReportInfo, "IDS_GeoNoUndo", {});
    else
        addLine(kReportInfo, "IDS_GeoUndo", {restored});
}
