// The geometry model's bleed page: where the content of a page reaches its trim edges without
// running into the bleed, reported per page and drawn in the page view, and the run that
// extends that content into the bleed and grows the MediaBox and CropBox to hold it.
#include "settings/geometry_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/fixed_point.h"
#include "base/fp_string_table.h"
#include "base/text_convert.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/border_space.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "settings/page_box_set.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"

namespace {

// One content buffer serves every page of a run; beyond it the content spills to a file.
constexpr ASInt32 kGeoBleedBuffer = 0x800000;
// Handed to the PDFGStateStack that ApplyBleed creates anew for each page it stores.
constexpr int kGeoBleedStates = 20;
// Reported when a changed page cannot be stored. It ends the run, while a parse failure only
// passes over its page.
constexpr uint16_t kGeoWriteFailure = 204;
constexpr uint16_t kGeoParseFailure = 200; // "IDS_PDF_PARSE_ERR_T2", the page named
// A BleedBox this close to the TrimBox on every edge sets no limit.
constexpr double kGeoBleedBoxSlack = 0.1;
// A MediaBox holds the outer rectangle within this.
constexpr double kGeoMediaSlack = 0.01;

// The one colorant a colour space paints (Separation, or DeviceN of one colorant), else null.
ASAtom geoSingleColorant(PDFCSpace& space) {
    // The component test comes first, so getColorants is asked only about one-component spaces. A
    // DeviceN of two inks gives null, and its layer then counts as ordinary content.
    if (!space.IsSeparationOrDeviceN() || space.components() != 1)
        return ASAtomNull;
    ASAtom names[32] = {};
    return space.getColorants(names) ? names[0] : ASAtomNull;
}

// Marks and proof outlines do not count as content.
bool geoIsMarkColorant(ASAtom name) {
    // A layer without a single colorant is never taken for a mark.
    if (name == ASAtomNull)
        return false;
    const char* text = ASAtomGetString(name);
    // "All" and "None" are the reserved PDF colorant names, painting on every plate and on none.
    // The comparison is exact, so "ALL" or "all" would count as content.
    return text && (strcmp(text, "All") == 0 || strcmp(text, "ProofColor") == 0 ||
                    strcmp(text, "None") == 0);
}

// Grows box so that it holds outer; false when it held it already.
bool geoGrowToHold(double box[4], const double outer[4]) {
    // Edges are left, bottom, right, top. The first two only move down and the last two only up,
    // each judged by itself, so the box never shrinks. A box {0, 0, 595, 842} with outer {-9, 0,
    // 604, 842} becomes {-9, 0, 604, 842}. An edge within the slack keeps its value, so rounding
    // alone does not cause a box to be written.
    bool grown = false;
    for (int i = 0; i < 2; ++i)
        if (box[i] > outer[i] + kGeoMediaSlack) {
            box[i] = outer[i];
            grown = true;
        }
    for (int i = 2; i < 4; ++i)
        if (box[i] < outer[i] - kGeoMediaSlack) {
            box[i] = outer[i];
            grown = true;
        }
    return grown;
}

} // namespace

// Gives the caller a parse of its own and stores nothing in the model. Null stands for a page
// number out of range, contents that fail to parse, a parse without layers, or an error raised on
// the way; ApplyBleed reports each of these as an unreadable page.
std::unique_ptr<PDFPage> GeometryData::ParsePage(int n) {
    if (!tool_ || n < 0 || n >= tool_->numPages())
        return nullptr;
    std::string fonts, cmaps;
    findFontResourceFolders(tool_->getResourceFolder().osPath().c_str(), fonts, cmaps);
    std::unique_ptr<PDFPage> model;
    DURING
    PDPage page = PDDocAcquirePage(tool_->getPDDoc(), n);
    auto parsed = std::make_unique<PDFPage>(fonts.empty() ? nullptr : fonts.c_str(), 1, 0);
    // The contents are parsed only once setPage has succeeded.
    const bool ok = parsed->setPage(page) &&
                    parsed->parseContents(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
    // Called while the page is still acquired, whether the parse succeeded or not.
    parsed->reset();
    PDPageRelease(page);
    // The parse is handed out only with a layer list, which the callers go on to walk.
    if (ok && parsed->layers())
        model = std::move(parsed);
    // A raised error ends here as a null result, so one bad page cannot unwind a whole run.
    HANDLER
    model.reset();
    END_HANDLER
    return model;
}

// Walks one layer list, enters forms by recursion, and lets each painted layer that reaches the
// outer rectangle register its contacts in space. The same trim, outer and m go down unchanged, so
// layers inside a form are judged by the same rectangles as those on the page.
void GeometryData::CollectBorderLayers(PDFLayerList* layers, BorderSpace& space,
                                       const double trim[4], const double outer[4], double m) {
    if (!layers)
        return;
    // A layer has to reach into the outer rectangle by more than a fifth of the largest bleed.
    // With m = 8.5 and the outer left edge at -8.5, a layer whose right edge is at -7 is passed
    // over, because it does not get beyond -6.8.
    const double e = 0.2 * m;
    ASFixed outerFixed[4];
    DoubleRectToFixedRect(outerFixed, outer);
    for (PDFLayer* layer = layers->first; layer; layer = layer->next) {
        const PDFLayer::Kind kind = layer->getKind();
        // The form itself registers nothing, only the layers inside it. A PostScript form is not
        // entered and goes on to the tests below.
        if (kind == PDFLayer::kForm && !layer->isPostScript()) {
            auto* form = static_cast<PDFFormLayer*>(layer);
            CollectBorderLayers(form->innerList(), space, trim, outer, m);
            continue;
        }
        // Relies on the order of the Kind values: kSave and whatever follows it are left out.
        // Where a new kind is placed in the enum decides whether it can count as content.
        if (kind >= PDFLayer::kSave || !layer->isPainted())
            continue;
        // Starts inverted, so it fails the next test unless getBBox fills it. That test is written
        // as a negation, which also turns away a box with a NaN edge.
        double box[4] = {0, 0, -1, -1};
        if (!layer->getBBox(box, {.clipped = true, .withLineWidth = true}) ||
            !(box[0] < box[2] && box[1] < box[3]))
            continue;
        if (!(box[0] < outer[2] - e && box[2] > outer[0] + e && box[1] < outer[3] - e &&
              box[3] > outer[1] + e))
            continue;
        if (!layer->intersectsBox(outerFixed, PDFLayer::BoxTest::Bounds))
            continue;
        // The stroke is looked at only when the fill has no single colorant. A shape filled with
        // one spot ink and stroked in "All" is therefore still content. A layer without a colour
        // state keeps the null name and counts too.
        ASAtom colorant = ASAtomNull;
        if (const PDFColorState* colours = layer->findColorState()) {
            PDFCSpace fill(colours->fillSpace), stroke(colours->strokeSpace);
            colorant = geoSingleColorant(fill);
            if (colorant == ASAtomNull)
                colorant = geoSingleColorant(stroke);
        }
        if (geoIsMarkColorant(colorant))
            continue;
        layer->registerBorderContacts(space, trim, m, outer);
    }
}

// Works out the outer rectangle for page n, gathers the contacts of its layers and prepares the
// strips. prepare() comes after the last layer has registered. A page where no layer qualifies
// still gets a result object; null only means there was no tool or no parse.
std::unique_ptr<BorderSpace> GeometryData::BuildBorderSpace(int n, PDFPage* parsed) {
    if (!tool_ || !parsed)
        return nullptr;
    double trim[4], bleed[4];
    tool_->getPageBox(n, "TrimBox", trim);
    const double l = ConvertLength(bleedLeft, lengthUnit_, kUnitPoint);
    const double r = ConvertLength(bleedRight, lengthUnit_, kUnitPoint);
    const double b = ConvertLength(bleedBottom, lengthUnit_, kUnitPoint);
    const double t = ConvertLength(bleedTop, lengthUnit_, kUnitPoint);
    // The largest of the four bleeds, taken from the settings alone; a BleedBox limits outer below
    // but not this value.
    const double m = std::max({l, r, b, t});
    // Box order is left, bottom, right, top. A trim of {10, 10, 605, 852} with 9 points on each
    // side gives {1, 1, 614, 861}.
    double outer[4] = {trim[0] - l, trim[1] - b, trim[2] + r, trim[3] + t};
    if (bleedUseBox && tool_->getPageBox(n, "BleedBox", bleed)) {
        // One differing edge is enough for all four to become limits. If only the left edge of the
        // BleedBox lies on the trim, the left side ends with no bleed at all.
        bool differs = false;
        for (int i = 0; i < 4; ++i)
            if (std::fabs(bleed[i] - trim[i]) > kGeoBleedBoxSlack)
                differs = true;
        if (differs) {
            // Taking the larger lower edges and the smaller upper edges means the BleedBox can
            // only cut the requested bleed down, never widen it.
            outer[0] = std::max(outer[0], bleed[0]);
            outer[1] = std::max(outer[1], bleed[1]);
            outer[2] = std::min(outer[2], bleed[2]);
            outer[3] = std::min(outer[3], bleed[3]);
        }
    }
    auto space = std::make_unique<BorderSpace>(trim, outer);
    CollectBorderLayers(parsed->layers(), *space, trim, outer, m);
    space->prepare();
    return space;
}

// Adds up the runs of value 1 on the four sides, the same value DrawBleedGaps asks for, so the
// number reported and the areas drawn rest on the same runs. Two runs on the left and one at the
// top make 3.
int GeometryData::CountBleedPlaces(const BorderSpace& space) {
    int places = 0;
    for (int side = 0; side < 4; ++side)
        places += space.strip(side).countRunsOf(1);
    return places;
}

// Null means that n is out of range or that the page has no analysis at present. The vector keeps
// ownership, so the pointer is good only until ClearBleedResults or until ApplyBleed drops the
// entry.
BorderSpace* GeometryData::bleedResult(int n) const {
    if (n < 0 || n >= static_cast<int>(bleedResults_.size()))
        return nullptr;
    return bleedResults_[static_cast<size_t>(n)].get();
}

// Adds one line for the page, a warning when there are gaps and plain information when there are
// none. Without a report list nothing happens.
void GeometryData::ReportBleed(int n, BorderSpace& space) {
    ReportList* list = context_ ? context_->reportList : nullptr;
    if (!list)
        return;
    FPStringTable* table = contextTable();
    // Without a string table the key itself is shown in place of the text.
    auto text = [table](const char* key) {
        return table ? wideToUtf8(table->Lookup(key)) : std::string(key);
    };
    std::string line = checkedFormat("%s %d:  ", {text("IDS_STAT_PAGE"), n + 1});
    const int places = CountBleedPlaces(space);
    // The looked-up text is itself the format, with the number of places as its one argument.
    if (places > 0)
        line += checkedFormat(text("IDS_GeoBleedNumFound").c_str(), {places});
    else
        line += text("IDS_GeoBleedNotFound");
    list->AddNarrowText(places > 0 ? kReportWarning : kReportInfo, line.c_str(), ReportRepeat::Add);
}

// Analyses the current page only. A result already held is reported again and not worked out anew,
// so changed bleed settings take effect only after ClearBleedResults.
void GeometryData::AnalyseBleed() {
    if (!tool_)
        return;
    const int pages = tool_->numPages();
    // Entries are found by page index; resizing keeps those below the new page count.
    if (static_cast<int>(bleedResults_.size()) != pages)
        bleedResults_.resize(static_cast<size_t>(pages));
    if (context_)
        context_->ClearMessageList();
    const int n = GetCurrentPage();
    // The warning does not stop the analysis of a trapped page.
    if (tool_->isPageTrapped(n) && context_ && context_->reportList)
        context_->reportList->AddNarrowText(kReportWarning, "IDS_TRAP_PAGE_IS_TRAPPED_BLEED",
                                            ReportRepeat::Add);
    if (n >= 0 && n < pages && !bleedResults_[static_cast<size_t>(n)]) {
        // The parse is kept for ApplyBleed. It is used whenever it is set, without a check of its
        // page number, so it has to belong to the current page.
        if (!bleedPage_)
            bleedPage_ = ParsePage(n);
        // With a null parse the entry stays empty, nothing is reported, and the next call tries
        // again.
        bleedResults_[static_cast<size_t>(n)] = BuildBorderSpace(n, bleedPage_.get());
    }
    if (BorderSpace* result = bleedResult(n))
        ReportBleed(n, *result);
    if (pageView_) {
        // A failed repaint request is dropped; the results and the report are already complete.
        DURING
        AVPageViewInvalidateRect(pageView_, nullptr);
        HANDLER
        END_HANDLER
    }
}

// Drops the results of all pages but keeps bleedPage_, since the parse does not depend on the
// bleed settings. Until the next analysis DrawBleedGaps finds nothing to draw.
void GeometryData::ClearBleedResults() {
    bleedResults_.clear();
}

// Takes the selected pages one by one: get the parse, get the analysis, grow the boxes, extend the
// content, store it. An unreadable page is reported and passed over, while a failed store ends the
// run.
void GeometryData::ApplyBleed() {
    if (!tool_ || !context_ || !boxSet_)
        return;
    const double m = std::max({ConvertLength(bleedLeft, lengthUnit_, kUnitPoint),
                               ConvertLength(bleedRight, lengthUnit_, kUnitPoint),
                               ConvertLength(bleedBottom, lengthUnit_, kUnitPoint),
                               ConvertLength(bleedTop, lengthUnit_, kUnitPoint)});
    const PageRange range = pageRange();
    const std::string temp = tool_->getTempFolder().osPath();
    PDFContentBuf buffer(temp.empty() ? nullptr : temp.c_str(), kGeoBleedBuffer);
    std::unique_ptr<AnyAbort> abort(context_->CreateAbort());
    std::unique_ptr<AnyProgress> progress(context_->CreateProgress());
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 0;
    context_->ClearMessageList();
    // Has to come before the first page is changed, as it records boxes and contents as they
    // stand. HasUndo answers from the snapshot held by boxSet_.
    boxSet_->snapshotPages(range, {.boxes = true, .contents = true}, tool_.get());
    const int pages = tool_->numPages();
    if (static_cast<int>(bleedResults_.size()) != pages)
        bleedResults_.resize(static_cast<size_t>(pages));
    ReportList* list = context_->reportList;
    bool writeFailed = false, unreadable = false;
    const int selected = range.count();
    for (int k = 0; k < selected && !writeFailed; ++k) {
        const int w = range.pageAt(k);
        if (w < 0 || w >= pages)
            continue;
        std::unique_ptr<PDFPage> owned;
        PDFPage* page = nullptr;
        // The parse left by AnalyseBleed is borrowed for the current page; any other page gets its
        // own, which lives for one round of the loop.
        if (w == GetCurrentPage() && bleedPage_) {
            page = bleedPage_.get();
        } else {
            owned = ParsePage(w);
            page = owned.get();
        }
        auto& result = bleedResults_[static_cast<size_t>(w)];
        if (!page) {
            // Contents that cannot be read are named with their page; the page stays as it is.
            FPStringTable* table = contextTable();
            const std::string label =
                (table ? wideToUtf8(table->Lookup("IDS_STAT_PAGE")) : std::string("Page")) + " " +
                std::to_string(w + 1);
            context_->info()->addMessage(kInfoError, kGeoParseFailure, label.c_str(),
                                         kInfoMergeEqual);
            unreadable = true;
        }
        // An analysis already held is used as it is, so it must have been made with the present
        // settings.
        if (!result && page)
            result = BuildBorderSpace(w, page);
        if (result)
            ReportBleed(w, *result);
        bool changed = false;
        // Boxes and content are touched only on a page with at least one gap.
        if (page && result && CountBleedPlaces(*result) > 0) {
            double trim[4], media[4], crop[4];
            tool_->getPageBox(w, "TrimBox", trim);
            const double l = ConvertLength(bleedLeft, lengthUnit_, kUnitPoint);
            const double r = ConvertLength(bleedRight, lengthUnit_, kUnitPoint);
            const double b = ConvertLength(bleedBottom, lengthUnit_, kUnitPoint);
            const double t = ConvertLength(bleedTop, lengthUnit_, kUnitPoint);
            // The same rectangle as in BuildBorderSpace, including the BleedBox limit. Both have
            // to change together, because addBleed receives this one along with an analysis made
            // for the other.
            double outer[4] = {trim[0] - l, trim[1] - b, trim[2] + r, trim[3] + t};
            double bleedBox[4];
            if (bleedUseBox && tool_->getPageBox(w, "BleedBox", bleedBox)) {
                bool differs = false;
                for (int i = 0; i < 4; ++i)
                    if (std::fabs(bleedBox[i] - trim[i]) > kGeoBleedBoxSlack)
                        differs = true;
                if (differs) {
                    outer[0] = std::max(outer[0], bleedBox[0]);
                    outer[1] = std::max(outer[1], bleedBox[1]);
                    outer[2] = std::min(outer[2], bleedBox[2]);
                    outer[3] = std::min(outer[3], bleedBox[3]);
                }
            }
            CosObj pageObj = CosNewNull();
            DURING
            PDPage pd = PDDocAcquirePage(tool_->getPDDoc(), w);
            // The page dictionary belongs to the document, so it can still be read after the page
            // is released.
            pageObj = PDPageGetCosObj(pd);
            PDPageRelease(pd);
            HANDLER
            END_HANDLER
            tool_->getPageBox(w, "MediaBox", media);
            // With no TrimBox, a MediaBox of {0, 0, 595, 842} and 9 points of bleed, the MediaBox
            // becomes {-9, -9, 604, 851} and a TrimBox of {0, 0, 595, 842} is written.
            if (geoGrowToHold(media, outer)) {
                // A page without a TrimBox is trimmed at its MediaBox: written out, the trim
                // stays where it was instead of growing with the MediaBox into the bleed.
                if (CosObjGetType(CosDictGetKeyString(pageObj, "TrimBox")) == CosNull)
                    tool_->setPageBox(w, "TrimBox", trim);
                tool_->setPageBox(w, "MediaBox", media);
            }
            // A page dictionary without a CropBox entry is not given one.
            if (CosObjGetType(CosDictGetKeyString(pageObj, "CropBox")) != CosNull &&
                tool_->getPageBox(w, "CropBox", crop) && geoGrowToHold(crop, outer))
                tool_->setPageBox(w, "CropBox", crop);
            changed = page->addBleed(*result, trim, m, outer,
                                     bleedScaleImages ? PDFLayer::FullPageImages::Scaled
                                                      : PDFLayer::FullPageImages::Kept);
        }
        // A changed page is stored and reported as done or as a write failure. An unchanged page
        // gets the failed line, unless its analysis showed no gaps.
        if (changed) {
            // The buffer is shared by the whole run, so the previous page's content has to be
            // cleared out first.
            buffer.reset();
            PDFGStateStack states(kGeoBleedStates);
            bool stored = false;
            DURING
            PDPage pd = PDDocAcquirePage(tool_->getPDDoc(), w);
            page->reset();
            stored = page->storeContents(tool_->getCosDoc(), pd, buffer, states, {.notify = true});
            PDPageRelease(pd);
            // A raised error counts as a failed store.
            HANDLER
            stored = false;
            END_HANDLER
            if (stored) {
                if (list)
                    list->AddNarrowText(kReportInfo, "IDS_GeoBleedDone", ReportRepeat::Add);
            } else {
                context_->info()->addMessage(kInfoError, kGeoWriteFailure,
                                             "Writing content failure", kInfoMergeEqual);
                writeFailed = true;
            }
        } else if (list && !(result && CountBleedPlaces(*result) == 0)) {
            // A page whose bleed is whole was said so above; nothing was to be extended.
            list->AddNarrowText(kReportWarning, "IDS_GeoBleedFailed", ReportRepeat::Add);
        }
        if (changed) {
            // The analysis and the parse describe the page as it was.
            result.reset();
            // page may point at this very object, so nothing further down may use it.
            if (w == GetCurrentPage())
                bleedPage_.reset();
        } else if (w == GetCurrentPage() && owned) {
            // The unchanged parse of the current page is kept, which saves AnalyseBleed from
            // parsing it again.
            bleedPage_ = std::move(owned);
        }
        // With a span of 0 to 100 and four pages, the steps are 25, 50, 75 and 100.
        if (progress)
            progress->setProgress(begin + (end - begin) * (k + 1) / std::max(selected, 1));
        // Asked only once a page is finished, so no page is left half written. Leaving by break
        // still shows the messages gathered so far.
        if (abort && abort->isAborted())
            break;
    }
    if (writeFailed || unreadable)
        ShowMessages({});
}

// Draws the gaps of the current page from the stored analysis and computes none itself, so a page
// not yet analysed shows nothing.
void GeometryData::DrawBleedGaps() {
    BorderSpace* result = bleedResult(GetCurrentPage());
    if (!result || !pageView_ || !boxSet_)
        return;
    const double* trim = pageBoxes[3];
    // In side order: left, bottom, right, top. The depth is twice the bleed, so a bleed of 3 mm
    // asks for areas 6 mm deep.
    const double depth[4] = {2 * bleedLeft, 2 * bleedBottom, 2 * bleedRight, 2 * bleedTop};
    double trimPt[4];
    for (int i = 0; i < 4; ++i)
        trimPt[i] = ConvertLength(trim[i], lengthUnit_, kUnitPoint);
    for (int side = 0; side < 4; ++side) {
        // Bottom and top run along x, from the left trim edge to the right; the other two sides
        // run along y, from bottom to top.
        const bool horizontal = side == 1 || side == 3;
        int count = 0;
        const double* rects = result->getFreeRects(
            side, 1, horizontal ? trimPt[0] : trimPt[1], horizontal ? trimPt[2] : trimPt[3],
            ConvertLength(depth[side], lengthUnit_, kUnitPoint), &count,
            BorderSpace::RunEnds::Snapped);
        // The rectangles lie one after another, four doubles each, in points.
        for (int i = 0; i < count; ++i)
            boxSet_->drawBoxes(pageView_, rects + 4 * i, kUnitPoint, 1, 0, 0);
    }
}
