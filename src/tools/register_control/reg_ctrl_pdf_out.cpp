/*
 * Builds a new document of sheets from a document's page pairs and opens it in a host window.
 * Create makes the empty document, then calls CreatePage once or twice per pair. CreatePage makes
 * a page the size of the front page, places the back page through the matrix from BackMatrix, and
 * lays the front page over it with the opacity from FrontOpacity. The first sheet that fails ends
 * the run.
 */
#include "tools/register_control/reg_ctrl_pdf_out.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "base/code_page.h"
#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "pdf/doc/host_window.h"
#include "pdf/doc/page_upright.h"
#include "pdf/doc/pdf_tool.h"
#include "view/qvx_properties.h"


RegCtrlPDFOut::~RegCtrlPDFOut() = default;

void RegCtrlPDFOut::SetInfoTexts(const std::wstring& creator, const std::wstring& producer,
                                 const std::wstring& title) {
    creator_ = creator;
    producer_ = producer;
    title_ = title;
}

double RegCtrlPDFOut::FrontOpacity(int transparency) {
    // The division by 3 is done in whole numbers and keeps the front page readable: 0 gives 1, 100
    // gives 222 / 255, and 255 gives 170 / 255, about 0.67.
    return (255.0 - transparency / 3) / 255.0;
}

void RegCtrlPDFOut::BackMatrix(int mirrorMode, const double frontCrop[4],
                               const double frontTrim[4], const double backCrop[4],
                               const double backTrim[4], double verticalShift, double out[6]) {
    const double w = frontCrop[2] - frontCrop[0], h = frontCrop[3] - frontCrop[1];
    const double* tm = frontTrim;
    const double* to = backTrim;
    const double* co = backCrop;
    switch (mirrorMode) {
    case kMirrorHeadToHead:
        out[0] = -1, out[1] = 0, out[2] = 0, out[3] = 1;
        // With crops of equal width the back's right trim edge lands on the front's left one. For
        // crops 600 wide, to[2] = 580 and tm[0] = 10 this is 600 - (600 - 580 - 10) = 590, and x =
        // 580 goes to -580 + 590 = 10.
        out[4] = w - (co[2] - co[0] - to[2] - tm[0]);
        out[5] = tm[1] - to[1];
        break;
    case kMirrorHeadToFoot:
        out[0] = 1, out[1] = 0, out[2] = 0, out[3] = -1;
        out[4] = tm[0] - to[0];
        // The same from top to bottom, plus the shift: with crops 800 high, to[3] = 780, tm[1] =
        // 10 and a shift of 5 this is 795, so y = 780 goes to 15, the front's lower trim edge
        // raised by 5.
        out[5] = h - (co[3] - co[1] - to[3] - tm[1] - verticalShift);
        break;
    default:
        out[0] = 1, out[1] = 0, out[2] = 0, out[3] = 1;
        out[4] = tm[0] - to[0];
        out[5] = tm[1] - to[1];
        break;
    }
}

bool RegCtrlPDFOut::CreatePage(int pair, int sheet, PDFTool& source, PDFTool& sheets, int swap,
                               int mirrorMode, int transparency, double verticalShift) {
    DBG_TRACE_SCOPE("RegCtrlPDFOut::CreatePage");
    bool ok = true;
    try {
        // m is the page in front and o the one behind, counted from 0: pair 3 gives 6 and 7, and
        // swap 1 exchanges them.
        const int32_t m = 2 * pair + (swap == 1 ? 1 : 0);
        const int32_t o = 2 * pair + (swap == 1 ? 0 : 1);
        const double opacity = FrontOpacity(transparency);
        double um[6], uo[6];
        PageUprightMatrix(source, m, um);
        PageUprightMatrix(source, o, uo);
        double r[4] = {0, 0, 595, 841};
        // The pages as readers show them: boxes past the media are cut to it, so the sheet is
        // the page the user sees and the sides meet at the trim they see.
        const PDFTool::BoxAs shown = PDFTool::BoxAs::Shown;
        PageUprightBox(source, m, "CropBox", r, shown);
        const double w = r[2] - r[0], h = r[3] - r[1];
        const int32_t made = sheets.createPage(r, sheet - 1);
        double to[4], co[4], tm[4];
        PageUprightBox(source, o, "TrimBox", to, shown);
        PageUprightBox(source, o, "CropBox", co, shown);
        PageUprightBox(source, m, "TrimBox", tm, shown);
        double back[6], backPlaced[6];
        BackMatrix(mirrorMode, r, tm, co, to, verticalShift, back);
        // The matrix in back was worked out from upright boxes, so the page's own rotation has to
        // be undone by uo as part of the placement.
        PageConcatMatrix(uo, back, backPlaced);
        char ground[160];
        // This is PDF page content: no ink in any of the four colours, then a filled rectangle
        // over the whole crop box.
        std::snprintf(ground, sizeof(ground), "0 0 0 0 k\n%.1f %.1f %.1f %.1f re f\n", r[0], r[1],
                      w, h);
        if (made < 0)
            return false;
        const double one = 1.0;
        // The back page is placed first, at full opacity, so that the front page can be stacked on
        // top.
        ok = sheets.placePageDefault(made, &source, o, r, backPlaced, nullptr, nullptr, nullptr,
                                     PDFTool::kOwnCopyCache, &one) &&
             sheets.placePageEx(made, &source, m, r, um, nullptr, nullptr, nullptr,
                                PDFTool::kOwnCopyCache, &opacity, PDFTool::Stacking::OnTop, ground);
    } catch (const std::exception&) {
        // Exceptions end here as a plain failure, so that Create still gets to close the sheet
        // document.
        ok = false;
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        error_ = QVXProperties::Instance().GetString("IDS_ERR_UNKNOWN");
        DBG_TRACE(DBG::LEVEL_ERROR, "RegCtrlPDFOut::CreatePage",
                  "Unhandled exception when creating sheets");
    }
    return ok;
}

bool RegCtrlPDFOut::Create(PDDoc source, const std::function<void(int)>& progress, int sideMode,
                           int mirrorMode, int transparency, double verticalShift) {
    DBG_TRACE_SCOPE("RegCtrlPDFOut::Create");
    // The results of an earlier run are cleared, since one object can be used again.
    info_.clear();
    error_.clear();
    view_ = nullptr;
    if (!source) {
        error_ = QVXProperties::Instance().GetString("IDS_ERR_UNKNOWN");
        return false;
    }
    PDDoc sheetDoc = nullptr;
    DURING
    sheetDoc = PDDocCreate();
    HANDLER
    sheetDoc = nullptr;
    END_HANDLER
    if (!sheetDoc) {
        error_ = QVXProperties::Instance().GetString("IDS_ERR_UNKNOWN");
        return false;
    }
    bool result = true;
    {
        // The block ends both tools before the sheet document is opened or closed below.
        const FilePath temp(OSPath::getTempPath().getPath().c_str());
        PDFTool sourceTool(source, temp, &info_, nullptr, nullptr, FilePath());
        PDFTool sheetTool(sheetDoc, temp, &info_, nullptr, nullptr, FilePath());
        std::string creator, producer, title;
        StringAssignWide(creator, creator_);
        StringAssignWide(producer, producer_);
        StringAssignWide(title, title_);
        sheetTool.setDocInfo(creator.c_str(), producer.c_str(), title.c_str());
        // An odd last page has no partner and gets no sheet: 7 pages make 3 pairs. With no pairs
        // the loop does not run, so progress never divides by 0.
        const int pairs = PDDocGetNumPages(source) / 2;
        for (int k = 0; k < pairs && result; ++k) {
            // Both sides take two sheets per pair, so pair 2 fills sheets 4 and 5; with one side
            // it fills sheet 2.
            if (sideMode == kSideBoth)
                result = CreatePage(k, 2 * k, sourceTool, sheetTool, 0, mirrorMode, transparency,
                                    verticalShift) &&
                         CreatePage(k, 2 * k + 1, sourceTool, sheetTool, 1, mirrorMode,
                                    transparency, verticalShift);
            else
                result = CreatePage(k, k, sourceTool, sheetTool, sideMode == kSideBack ? 1 : 0,
                                    mirrorMode, transparency, verticalShift);
            if (progress)
                progress(100 * (k + 1) / pairs);
        }
    }
    if (result) {
        std::string title;
        StringAssignWide(title, title_);
        view_ = openInHostWindow(sheetDoc, title);
        if (!view_) {
            result = false;
            error_ = QVXProperties::Instance().GetString("IDS_ERR_UNKNOWN");
            DBG_TRACE(DBG::LEVEL_ERROR, "RegCtrlPDFOut::Create", "Cannot open AVDoc from PDDoc");
        }
    }
    // The window holds its own reference; a failed run leaves no sheet document behind.
    DURING
    if (view_)
        PDDocRelease(sheetDoc);
    else
        PDDocClose(sheetDoc);
    HANDLER
    END_HANDLER
    return result;
}
