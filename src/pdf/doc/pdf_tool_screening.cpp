// Screening applied to page ranges: halftones per object class written into the pages' graphics
// states, and the private description of the screening under "KRVS_Tools" "Screening".
#include "pdf/doc/pdf_tool.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/screening_params.h"
#include "pdf/doc/screening_record.h"
#include "pdf/layers/halftone_group.h"
#include "pdf/layers/pdf_page.h"

namespace {

// One index stands for the same group in kGroupNames and in the arrays of parameters, tables and
// screens. Index 0 is the default that the other groups fall back to, so the order must match in
// all of them.
constexpr int kScreenGroups = 6;
const char* const kGroupNames[kScreenGroups] = {"Default", "Image", "Bitmap", "Blend", "Graphic", "Text"};

// A null pointer is stored as an empty string, so the record's text keys are present even when a
// parameter has no value.
CosObj text(CosDoc doc, const char* s) {
    const char* v = s ? s : "";
    return CosNewString(doc, false, v, static_cast<ASTArraySize>(std::strlen(v)));
}

// Describes one group's screen for the page's private record. The ink table may be null; the
// description then has no "Angles".
CosObj groupDict(CosDoc doc, const ScreeningParams& p, const SColTable* table) {
    CosObj d = CosNewDict(doc, false, 8);
    pdfDictPut(d, "Typ", text(doc, p.isFM() ? "FM" : "AM"));
    pdfDictPut(d, "Sys", text(doc, p.system()));
    pdfDictPut(d, "Func", text(doc, p.spotFunction()));
    const struct {
        const char* key;
        int value;
    } numbers[] = {{"LPI", p.linesPerInch()},
                   {"LPCM", p.linesPerCm()},
                   {"Size", p.featureSize()},
                   {"MinDot", p.minDot()}};
    // A value of 0 counts as not set and its key is left out: with 150 for linesPerInch and 0 for
    // linesPerCm, only "LPI" is written.
    for (const auto& n : numbers)
        if (n.value != 0)
            pdfDictPut(d, n.key, CosNewInteger(doc, false, n.value));
    // Angles are recorded for AM screens only. The dictionary maps an ink's name to its alias,
    // both as PDF names.
    if (!p.isFM() && table) {
        CosObj angles = CosNewDict(doc, false, table->getCount());
        for (int i = 0; i < table->getCount(); ++i) {
            const SColor* ink = table->at(i);
            // Inks that are not output, or that lack a name or an alias, get no entry, so "Angles"
            // can hold fewer entries than the table has inks.
            if (ink->getOutput() == kOutputIgnore || !ink->getAlias() || !ink->getName())
                continue;
            CosDictPut(angles, ASAtomFromString(ink->getName()),
                       CosNewName(doc, false, ASAtomFromString(ink->getAlias())));
        }
        pdfDictPut(d, "Angles", angles);
    }
    return d;
}

} // namespace

// Screens the pages first to last and returns the sum of what screenPage counted, not the number
// of pages. The halftones are made once for the whole range, then the pages are handled one by
// one, so a stop midway leaves the earlier pages screened and recorded.
int PDFTool::applyScreening(int32_t first, int32_t last, const ScreeningParams* const params[6],
                            const SColTable* const tables[6], AnyAbort* abort,
                            AnyProgress* progress) {
    if (!doc_ || last < first)
        return 0;
    // A damaged page refuses the run before any page changes, its old screens included.
    if (!checkPagesRead(first, last))
        return 0;
    // This runs over the whole range before the first new screen is made. A later failure or abort
    // therefore leaves the remaining pages without their former screening.
    removeScreening(first, last, OwnScreening::Removed);
    const ScreeningParams* p[kScreenGroups];
    const SColTable* t[kScreenGroups];
    for (int g = 0; g < kScreenGroups; ++g) {
        p[g] = params[g];
        t[g] = tables[g];
        // A group given the default group's very objects falls back to the default screen.
        if (g > 0 && p[g] == p[0] && t[g] == t[0]) {
            p[g] = nullptr;
            t[g] = nullptr;
        }
    }
    // own keeps the halftones alive until the method returns; screens only borrows them. Groups
    // that share a screen have the same pointer in screens and just one owner in own.
    std::unique_ptr<PDFHalftone> own[kScreenGroups];
    PDFHalftone* screens[kScreenGroups] = {};
    if (!hostFrame([&] {
            CosDoc cos = PDDocGetCosDoc(doc_);
            for (int g = 0; g < kScreenGroups; ++g) {
                if (!p[g])
                    continue;
                // Groups with the same parameter object and the same table object share one
                // halftone. If groups 2 and 4 have the same pair, group 4 finds the screen of
                // group 2 and creates none. The comparison is by address, so equal contents in
                // separate objects still make two.
                for (int e = 0; e < g && !screens[g]; ++e)
                    if (p[e] == p[g] && t[e] == t[g])
                        screens[g] = screens[e];
                if (!screens[g]) {
                    own[g] = p[g]->createHalftone(cos, t[g]);
                    screens[g] = own[g].get();
                }
            }
        }))
        return 0;
    const HalftoneGroup group(screens[0], screens[1], screens[2], screens[3], screens[4],
                              screens[5]);
    ProgressSpan span(progress, last - first + 1);
    int total = 0;
    for (int32_t n = first; n <= last; ++n) {
        const int screened = screenPage(n, group);
        // The page's record says how it is screened: a page that was not is left without one.
        if (hasErrors())
            break;
        total += screened;
        // The reduced arrays p and t are passed, not the caller's, so a group that fell back to
        // the default gets no entry of its own in the record.
        const bool written = writeScreeningInfo(n, p, t);
        if (progress)
            progress->setProgress(span.valueAt(n - first + 1));
        if (!written || hasErrors() || isAborted(abort))
            break;
    }
    return total;
}

// Writes the halftones into one page and returns their count, 0 after a failure. The page is
// parsed into a model, changed there and stored back. Each way out after ScreenedPageKeep is set
// up calls either record, when the new content stands, or giveBack, when it does not; a new exit
// must do the same.
int PDFTool::screenPage(int32_t n, const HalftoneGroup& group) {
    if (!doc_)
        return 0;
    int count = 0;
    return hostFrame(0, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
        if (!model.setPage(page.get()) || !model.parseContents(dictGet(page.obj(), "Contents"))) {
            reportWalkerFailure(model, info_);
            return 0;
        }
        // The page's content and resources stay as they are, for Remove to put back: the screens
        // and the forms written anew go into resources of the page's own.
        ScreenedPageKeep keep(cos, page.obj());
        count = model.setHalftones(page.get(), group, PDFPage::HalftoneLayers::All);
        if (count > 0) {
            // The model starts over before storeContents goes through it a second time, this time
            // to write.
            model.reset();
            if (!ensureContentBuffer(CONTENT_BUFFER_STEP)) {
                keep.giveBack();
                addMessage(kInfoError, 4, "PDFTool::screenPage");
                return 0;
            }
            // The buffer's length is handed over as a 32-bit integer, so a larger content buffer
            // is used only up to INT_MAX bytes.
            const int64_t size = std::min<int64_t>(contentBufferSize(), INT_MAX);
            PDFContentBuf buffer(tempFolder_.osPath().c_str(),
                                 reinterpret_cast<char*>(contentBuffer()),
                                 static_cast<ASInt32>(size));
            PDFGStateStack output(20);
            keep.takeTrapLength();
            // The old Contents is remembered because storing may fail after the page's entry was
            // changed. On failure it is put back first, then the kept resources.
            CosObj before = dictGet(page.obj(), "Contents");
            if (!model.storeContents(cos, page.get(), buffer, output)) {
                pdfDictPut(page.obj(), "Contents", before);
                keep.giveBack();
                addMessage(kInfoError, 3, "PDFTool::screenPage");
                return 0;
            }
            // Unused resources can be told only once the new content is in the page, so this
            // follows the store.
            model.removeUnusedResources(page.get());
            keep.record();
            PDPageNotifyContentsDidChangeEx(page.get(), true);
        } else {
            // No halftone was set, so the content is not rewritten and the page gets its own
            // resources back.
            keep.giveBack();
        }
        return count;
    });
}

// Writes the page's "Screening" record from scratch, with one entry for each group that has
// parameters. Returns false without a document or when the host raises.
bool PDFTool::writeScreeningInfo(int32_t n, const ScreeningParams* const params[6],
                                 const SColTable* const tables[6]) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        CosObj screening = CosNewDict(cos, false, 8);
        pdfDictPut(screening, "Version", text(cos, "21.00.018"));
        for (int g = 0; g < kScreenGroups; ++g)
            if (params[g])
                pdfDictPut(screening, kGroupNames[g], groupDict(cos, *params[g], tables[g]));
        CosObj tools = pdfToolsRecordMade(cos, page.obj(), {.sizeHint = 2});
        // The old record is read here for what has to survive; the put on the next line replaces
        // it, so the two must not change places.
        screeningCarryKept(dictGet(tools, "Screening"), screening);
        pdfDictPut(tools, "Screening", screening);
    });
}
