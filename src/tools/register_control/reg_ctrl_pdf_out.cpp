#include "tools/register_control/reg_ctrl_pdf_out.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "base/code_page.h"
#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "pdf/doc/pdf_tool.h"
#include "view/qvx_properties.h"

namespace {

// The turn that stands page n upright (its /Rotate undone), followed by the shift that puts the
// turned MediaBox back at the origin: the same geometry as turning the page in the document,
// without touching it.
void regCtrlUprightMatrix(PDFTool& tool, int32_t n, double out[6]) {
    out[0] = 1, out[1] = 0, out[2] = 0, out[3] = 1, out[4] = 0, out[5] = 0;
    const int r = ((tool.getPageRotate(n) % 360) + 360) % 360;
    if (r == 0)
        return;
    double c = 1, s = 0;
    if (r == 90)
        c = 0, s = -1;
    else if (r == 180)
        c = -1, s = 0;
    else if (r == 270)
        c = 0, s = 1;
    out[0] = c, out[1] = s, out[2] = -s, out[3] = c;
    double media[4];
    tool.getPageBox(n, "MediaBox", media);
    double minX = 0, minY = 0;
    bool first = true;
    for (int i = 0; i < 4; ++i) {
        const double x = media[(i & 1) ? 2 : 0], y = media[(i & 2) ? 3 : 1];
        const double tx = c * x - s * y, ty = s * x + c * y;
        if (first || tx < minX)
            minX = tx;
        if (first || ty < minY)
            minY = ty;
        first = false;
    }
    out[4] = 0 - minX;
    out[5] = 0 - minY;
}

void regCtrlTransformBox(const double m[6], const double in[4], double out[4]) {
    bool first = true;
    for (int i = 0; i < 4; ++i) {
        const double x = in[(i & 1) ? 2 : 0], y = in[(i & 2) ? 3 : 1];
        const double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
        if (first || tx < out[0])
            out[0] = tx;
        if (first || ty < out[1])
            out[1] = ty;
        if (first || tx > out[2])
            out[2] = tx;
        if (first || ty > out[3])
            out[3] = ty;
        first = false;
    }
}

// first, then second (PDF's row-vector order).
void regCtrlConcat(const double first[6], const double second[6], double out[6]) {
    const double r[6] = {first[0] * second[0] + first[1] * second[2],
                         first[0] * second[1] + first[1] * second[3],
                         first[2] * second[0] + first[3] * second[2],
                         first[2] * second[1] + first[3] * second[3],
                         first[4] * second[0] + first[5] * second[2] + second[4],
                         first[4] * second[1] + first[5] * second[3] + second[5]};
    for (int i = 0; i < 6; ++i)
        out[i] = r[i];
}

// A page's box as the sheet sees it: upright.
void regCtrlUprightBox(PDFTool& tool, int32_t n, const char* name, const double upright[6],
                       double out[4]) {
    double box[4];
    tool.getPageBox(n, name, box);
    regCtrlTransformBox(upright, box, out);
}

} // namespace

RegCtrlPDFOut::~RegCtrlPDFOut() = default;

void RegCtrlPDFOut::SetInfoTexts(const std::wstring& creator, const std::wstring& producer,
                                 const std::wstring& title) {
    creator_ = creator;
    producer_ = producer;
    title_ = title;
}

double RegCtrlPDFOut::FrontOpacity(int transparency) {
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
        out[4] = w - (co[2] - co[0] - to[2] - tm[0]);
        out[5] = tm[1] - to[1];
        break;
    case kMirrorHeadToFoot:
        out[0] = 1, out[1] = 0, out[2] = 0, out[3] = -1;
        out[4] = tm[0] - to[0];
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
        const int32_t m = 2 * pair + (swap == 1 ? 1 : 0);
        const int32_t o = 2 * pair + (swap == 1 ? 0 : 1);
        const double opacity = FrontOpacity(transparency);
        double um[6], uo[6];
        regCtrlUprightMatrix(source, m, um);
        regCtrlUprightMatrix(source, o, uo);
        double r[4] = {0, 0, 595, 841};
        regCtrlUprightBox(source, m, "CropBox", um, r);
        const double w = r[2] - r[0], h = r[3] - r[1];
        const int32_t made = sheets.createPage(r, sheet - 1);
        double to[4], co[4], tm[4];
        regCtrlUprightBox(source, o, "TrimBox", uo, to);
        regCtrlUprightBox(source, o, "CropBox", uo, co);
        regCtrlUprightBox(source, m, "TrimBox", um, tm);
        double back[6], backPlaced[6];
        BackMatrix(mirrorMode, r, tm, co, to, verticalShift, back);
        regCtrlConcat(uo, back, backPlaced);
        char ground[160];
        std::snprintf(ground, sizeof(ground), "0 0 0 0 k\n%.1f %.1f %.1f %.1f re f\n", r[0], r[1],
                      w, h);
        if (made < 0)
            return false;
        const double one = 1.0;
        ok = sheets.placePageDefault(made, &source, o, r, backPlaced, nullptr, nullptr, nullptr,
                                     true, true, &one) &&
             sheets.placePageEx(made, &source, m, r, um, nullptr, nullptr, nullptr, true, true,
                                &opacity, true, ground);
    } catch (const std::exception&) {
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
        const FilePath temp(OSPath::getTempPath().getPath().c_str());
        PDFTool sourceTool(source, temp, &info_, nullptr, nullptr, FilePath());
        PDFTool sheetTool(sheetDoc, temp, &info_, nullptr, nullptr, FilePath());
        std::string creator, producer, title;
        StringAssignWide(creator, creator_);
        StringAssignWide(producer, producer_);
        StringAssignWide(title, title_);
        sheetTool.setDocInfo(creator.c_str(), producer.c_str(), title.c_str());
        const int pairs = PDDocGetNumPages(source) / 2;
        for (int k = 0; k < pairs && result; ++k) {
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
        DURING
        ASText text = ASTextFromScriptText(title.c_str(), kASEUnicodeScript);
        view_ = AVDocOpenFromPDDoc(sheetDoc, text);
        ASTextDestroy(text);
        HANDLER
        view_ = nullptr;
        END_HANDLER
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
