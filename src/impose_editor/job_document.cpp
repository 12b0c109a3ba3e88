// Content documents of a job: opening, page metadata, sizes, colorants and views.
#include "impose_editor/job_document.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "base/text_with_name.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "fpsdk/calls.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/job_res.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "pdf/cos/acr_util.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/vnqr_doc.h"
#include "view/qvx_properties.h"

namespace {

// In points, lower left then upper right; every box of a page without a file takes these values.
constexpr double kA4[4] = {0, 0, 595.276, 841.89};

// Fetches the host's message into a fixed buffer of 1024 characters and cuts it at the terminating
// zero, so no padding reaches the alert or the trace.
std::string hostErrorText(ASInt32 code) {
    std::string text(1024, '\0');
    ASGetErrorString(code, text.data(), static_cast<ASInt32>(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// What the user is told of a file the host would not open: the file by its path, the host's
// words for the code and, for a file that is no PDF or damaged beyond repair, why, as its
// first bytes tell it (the host's words alone name neither the file nor the reason).
std::string openErrorText(ASInt32 code, const std::wstring& path) {
    std::string text;
    StringAssignWide(text,
                     TextWithName(QVXProperties::Instance().GetString("IDS_ERR_OPEN_FILE"), path));
    text += ". " + hostErrorText(code);
    // Only these two codes lead to a look into the file; for others the path and the host's words
    // are the whole message.
    if (code != pdErrBadFile && code != pdErrDamaged)
        return text;
    std::string head;
    if (std::FILE* f = std::fopen(OSPath(path).nativePath().c_str(), "rb")) {
        head.resize(1024);
        // Shrinks the buffer to the bytes really read, so a file shorter than 1024 bytes leaves no
        // zero padding to search.
        head.resize(std::fread(head.data(), 1, head.size(), f));
        std::fclose(f);
    }
    if (head.empty())
        return text + " The file is empty.";
    // The header is accepted anywhere within the bytes read, not only at offset 0.
    if (head.find("%PDF-") == std::string::npos)
        return text + " It does not begin with a PDF header (%PDF-).";
    return text + " Neither its cross-reference table nor its objects could be read.";
}

int majorHostVersion() {
    ASInt16 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    return major;
}

// ALREADY_INFORMED tells the callers that no further message is due: Open has shown the host's
// error by then, or the user cancelled. The line passed in is that of the call, not of this
// helper.
[[noreturn]] void openFailure(int line) {
    constexpr const char* kMessage = "Unexpected Exception when calling PDDocOpen";
    DBG_TRACE(DBG::LEVEL_ERROR, "JobDocument::Open",
              "IVException::ALREADY_INFORMED " << DBG::narrow(kMessage));
    throw IVException(IVException::ALREADY_INFORMED, kMessage, "JobDocument::Open", line);
}

} // namespace

void ConvASBoxToRectangleRec(const double box[4], double rect[4]) {
    std::copy(box, box + 4, rect);
}

JobDocument::JobDocument() {
    DBG_TRACE_SCOPE("JobDocument::JobDocument");
}

JobDocument::~JobDocument() = default;

std::wstring JobDocument::GetFileName() const {
    return OSPath(path_).getFileName();
}

// Ends in one of three ways. A file that does not exist is reported and leaves pdDoc_ null without
// an exception, so the object goes on as a document without a file. A file the host refuses throws
// through openFailure. Otherwise pdDoc_ is set and holds one reference.
void JobDocument::Open(const std::wstring& path) {
    DBG_TRACE_SCOPE("JobDocument::Open");
    path_ = path;
    if (!OSPath(path).exists()) {
        ImpoAlert::Error(
            TextWithName(QVXProperties::Instance().GetString("IDS_ERR_OPEN_FILE"), path));
        return;
    }
    // The path name belongs to this method and is released both before the failure is thrown and
    // at the normal end.
    ASPathName name = ACRUtil::CreateASPathName(path_);
    ASInt32 error = 0;
    // Turns a host exception into an error code, so that the attempt can be repeated. Both results
    // are set anew on each call, and the block is left only through its end, as the host's handler
    // macros demand.
    auto open = [&]() {
        error = 0;
        DURING
        pdDoc_ = PDDocOpen(name, ASGetDefaultFileSys(), nullptr, true);
        HANDLER
        error = ERRORCODE;
        pdDoc_ = nullptr;
        END_HANDLER
    };
    open();
    if (error != 0) {
        // A busy document gets one immediate second attempt; other errors do not. System and code
        // are compared separately, which leaves the severity bits of the error out of the
        // comparison.
        if (ErrGetSystem(error) == ErrSysPDDoc && ErrGetCode(error) == ErrGetCode(pdErrOpenBusy))
            open();
        if (error != 0) {
            ASFileSysReleasePath(ASGetDefaultFileSys(), name);
            pdDoc_ = nullptr;
            // A cancelled open has nothing to tell.
            if (!(ErrGetSystem(error) == ErrSysPDDoc &&
                  ErrGetCode(error) == ErrGetCode(pdErrOpenCancelled)))
                AVAlertNote(openErrorText(error, path).c_str());
            openFailure(__LINE__);
        }
    }
    // Counts the reference PDDocOpen returned. Init adds another, and the destructor releases as
    // many as are counted here.
    references_ = 1;
    // The host opens a damaged file as far as it can be read (cut short, its cross-reference
    // table rebuilt): the sheets may then lack what was lost, so the user hears of it.
    ReportDamage();
    {
        VNQRDoc doc(pdDoc_);
        // Both permissions are needed for the document to count as changeable. The destructor
        // reads the same flag to decide whether there is page opacity to put back.
        changeable_ = doc.CheckPermissions({.modify = true, .print = true});
        if (!changeable_) {
            // Left as it is: its rotation goes into the page metadata for the engine.
            ImpoAlert::Error(
                TextWithName(QVXProperties::Instance().GetString("IDS_ERR_WRITEPROTECTED"), path));
        } else {
            const int32_t n = PDDocGetNumPages(pdDoc_);
            // Hosts before version 8 get their pages set to half opacity while the job holds the
            // document; the destructor sets them to 1.0 under the same condition, so the two must
            // be changed together.
            if (majorHostVersion() < 8)
                for (int32_t i = 0; i < n; ++i)
                    doc.SetPageOpacity(i, 0.5);
            for (int32_t i = 0; i < n; ++i) {
                int32_t former = 0;
                doc.tool()->applyPageRotation(i, &former);
            }
        }
    }
    ASFileSysReleasePath(ASGetDefaultFileSys(), name);
}

// Tells the user at most once per object. The flag is set only after a message was shown, so a
// document without damage is simply tested again on the next call.
bool JobDocument::ReportDamage() {
    if (damageReported_ || !ReportDamage(pdDoc_, path_))
        return false;
    damageReported_ = true;
    return true;
}

// Relies on the host's own flag for a repaired document; a null document counts as undamaged and
// shows nothing.
bool JobDocument::ReportDamage(PDDoc doc, const std::wstring& path) {
    if (!doc || !(PDDocGetFlags(doc) & PDDocWasRepaired))
        return false;
    ImpoAlert::Error(
        TextWithName(QVXProperties::Instance().GetString("IDS_ERR_REPAIREDFILE"), path));
    return true;
}

// Each call on an open document takes one more reference, which references_ must mirror for the
// destructor to balance it. Without a file only the job and the number are stored, and the page
// count depends on that job.
void JobDocument::Init(JobRes* jobRes, int32_t documentNumber) {
    jobRes_ = jobRes;
    documentNumber_ = documentNumber;
    if (pdDoc_) {
        PDDocAcquire(pdDoc_);
        ++references_;
    }
}

// Pages of an open document are numbered from 1, those of a missing one from 0: three pages give
// 1, 2, 3 or 0, 1, 2. GetPagesmetaData subtracts 1 only for the open document.
void JobDocument::GetAllPages(std::vector<int32_t>& out) {
    out.clear();
    const int32_t n = GetNumPages();
    for (int32_t i = 0; i < n; ++i)
        out.push_back(pdDoc_ ? i + 1 : i);
}

JobPDFDocument::JobPDFDocument() {
    DBG_TRACE_SCOPE("JobDocument::JobDocument");
}

JobPDFDocument::~JobPDFDocument() {
    DBG_TRACE_SCOPE("JobDocument::~JobDocument");
    if (pdDoc_) {
        if (changeable_ && majorHostVersion() < 8) {
            VNQRDoc doc(pdDoc_);
            for (int32_t i = 0; i < PDDocGetNumPages(pdDoc_); ++i)
                doc.SetPageOpacity(i, 1.0);
        }
        // Gives back each counted reference. A host error is traced instead of leaving the
        // destructor, and it ends the loop.
        DURING
        for (; references_ > 0; --references_)
            PDDocRelease(pdDoc_);
        HANDLER
        DBG_TRACE(DBG::LEVEL_ERROR, "JobDocument::~JobDocument",
                  DBG::narrow(hostErrorText(ERRORCODE)));
        END_HANDLER
        pdDoc_ = nullptr;
    }
    DBG_TRACE(DBG::LEVEL_TEST, "JobDocument::~JobDocument", "JobDocument object deleted");
}

// Without a file the count comes from the job resources, and before Init has set them it is 0.
int32_t JobPDFDocument::GetNumPages() const {
    if (pdDoc_)
        return PDDocGetNumPages(pdDoc_);
    return jobRes_ ? jobRes_->GetNumPagesWithoutDocument() : 0;
}

// Appends one record per listed page to out and keeps what is there, so several documents can fill
// one vector. The page numbers are expected as GetAllPages makes them.
void JobPDFDocument::GetPagesmetaData(std::vector<PageMetaData>& out,
                                      const std::vector<int32_t>& pages) {
    constexpr const char* kName = "JobDocument::GetPagesmetaData";
    DBG_TRACE_SCOPE(kName);
    if (!pdDoc_) {
        // Without a file each page becomes an A4 record with pageKind 5, where real pages carry 0.
        for (int32_t n : pages) {
            PageMetaData p;
            p.pageNumber = n;
            p.documentNumber = documentNumber_;
            p.variantId = 0;
            for (double* box : {p.mediaBox, p.cropBox, p.trimBox, p.bleedBox})
                std::copy(kA4, kA4 + 4, box);
            p.rotation = 0;
            p.mediaType = 0;
            p.pageKind = 5;
            p.segmentStart = 0;
            out.push_back(p);
        }
        return;
    }
    {
        VNQRDoc doc(pdDoc_);
        for (int32_t n : pages) {
            PageMetaData p;
            p.pageNumber = n;
            p.documentNumber = documentNumber_;
            p.variantId = 0;
            PDPage page = nullptr;
            ASInt32 error = 0;
            DURING
            page = PDDocAcquirePage(pdDoc_, n - 1);
            HANDLER
            error = ERRORCODE;
            END_HANDLER
            if (error != 0 || !page) {
                // A page that cannot be acquired ends the whole call: records of earlier pages
                // stay in out, later pages are not tried and the VPDF step is skipped.
                DBG_TRACE(DBG::LEVEL_ERROR, kName,
                          "PDDocAcquirePage: " << DBG::narrow(hostErrorText(error)));
                return;
            }
            double box[4];
            doc.GetPageBox(n - 1, "MediaBox", box, PDFTool::BoxAs::Written);
            ConvASBoxToRectangleRec(box, p.mediaBox);
            doc.GetPageBox(n - 1, "CropBox", box, PDFTool::BoxAs::Written);
            ConvASBoxToRectangleRec(box, p.cropBox);
            doc.GetPageBox(n - 1, "BleedBox", box, PDFTool::BoxAs::Written);
            ConvASBoxToRectangleRec(box, p.bleedBox);
            doc.GetPageBox(n - 1, "TrimBox", box, PDFTool::BoxAs::Written);
            ConvASBoxToRectangleRec(box, p.trimBox);
            const double* t = p.trimBox;
            const double* b = p.bleedBox;
            // Must run before the clipping below, which could pull the bleed box back onto the
            // trim box. One side is enough: a trim edge at 10 and a bleed edge at 1.5 differ by
            // 8.5 and give 1, while differences up to 0.01 point count as none.
            p.hasBleed = (t[0] - b[0] > 0.01 || t[1] - b[1] > 0.01 || b[2] - t[2] > 0.01 ||
                          b[3] - t[3] > 0.01)
                             ? 1
                             : 0;
            // Limits the three boxes to the media box: against a media box from 0 to 612, a crop
            // box from -5 to 620 becomes 0 to 612.
            for (double* r : {p.cropBox, p.trimBox, p.bleedBox}) {
                r[0] = std::max(r[0], p.mediaBox[0]);
                r[1] = std::max(r[1], p.mediaBox[1]);
                r[2] = std::min(r[2], p.mediaBox[2]);
                r[3] = std::min(r[3], p.mediaBox[3]);
            }
            p.rotation = PDPageGetRotate(page);
            p.mediaType = 0;
            p.pageKind = 0;
            p.segmentStart = 0;
            GetPageColorants(doc, n - 1, p.vColorants);
            out.push_back(p);
            PDPageRelease(page);
        }
    }
    // Runs after all page records are in place and receives the whole vector, including records
    // that other documents appended earlier.
    vpdf_.GetVPDFData(pdDoc_, documentNumber_, out);
}

// Rebuilds out from the colours used on one page, counted from 0. The result is the size of the
// colour table, which exceeds out.size() when the table has null entries, as those are skipped.
int32_t JobPDFDocument::GetPageColorants(VNQRDoc& doc, int32_t page,
                                         std::vector<ImpoColorant>& out) {
    SColTable table(20);
    ImpoColorant c;
    out.clear();
    doc.GetUsedColors(page, &table);
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* s = table.at(i);
        if (!s)
            continue;
        WStringAssignMultiByte(c.name, s->getName() ? s->getName() : "");
        WStringAssignMultiByte(c.alias, s->getAlias() ? s->getAlias() : "");
        c.density = s->getNeutralDensity();
        // The same record is reused for every colour, so values left from the previous one must be
        // cleared first.
        std::fill(c.colorValues, c.colorValues + 8, 0.0);
        // Copies at most eight values, while componentCount below keeps the colour's full number.
        for (int k = 0; k < std::min(8, s->getComponentCount()); ++k)
            c.colorValues[k] = s->getComponent(k);
        const int type = s->getType();
        // Values outside the known range fall back to a default: type 7 becomes 0, overprint 5
        // becomes 2 and output 5 becomes 2.
        c.colorType = type >= 1 && type <= 5 ? type : 0;
        const int over = s->getOverprint();
        c.overprint = over == 0 || over == 1 ? over : 2;
        const int output = s->getOutput();
        c.outputMode =
            (output == 0 || output == 1 || output == 3 || output == 4 || output == 6) ? output : 2;
        c.componentCount = s->getComponentCount();
        std::fill(std::begin(c.colorBlock), std::end(c.colorBlock), 0.0);
        out.push_back(c);
    }
    return table.getCount();
}

// Gives position and size in inches, one entry per page in document order; unlike GetPagesmetaData
// it counts pages from 0. Without a file every page is A4.
void JobPDFDocument::GetPagesSize(std::vector<JobPageSize>& out) {
    const int32_t n = GetNumPages();
    if (!pdDoc_) {
        for (int32_t i = 0; i < n; ++i)
            out.push_back({{0, 0, 8.26771653543307, 11.69291338582677}});
        return;
    }
    VNQRDoc doc(pdDoc_);
    for (int32_t i = 0; i < n; ++i) {
        PDPage page = PDDocAcquirePage(pdDoc_, i);
        const int32_t rotation = PDPageGetRotate(page);
        PDPageRelease(page);
        double m[4];
        doc.GetPageBox(i, "MediaBox", m, PDFTool::BoxAs::Written);
        const double w = (m[2] - m[0]) / 72, h = (m[3] - m[1]) / 72;
        const double x = m[0] / 72, y = m[1] / 72;
        JobPageSize s;
        // Quarter turns swap width and height, and the origin turns with them. A media box of 36,
        // 72, 648, 864 has x 0.5, y 1, w 8.5 and h 11: unrotated it gives 0.5, -1, 8.5, 11, at 90
        // degrees 1, 0.5, 11, 8.5 and at 270 degrees -1, -0.5, 11, 8.5.
        switch (rotation) {
        case 90:
            s = {{y, x, h, w}};
            break;
        case 180:
            s = {{-x, y, w, h}};
            break;
        case 270:
            s = {{-y, -x, h, w}};
            break;
        default:
            s = {{x, -y, w, h}};
            break;
        }
        out.push_back(s);
    }
}

_t_AVDoc* JobPDFDocument::ViewPDDoc() {
    DBG_TRACE_SCOPE("JobDocument::ViewPDDoc");
    if (!pdDoc_)
        return nullptr;
    // A view already open is reused as it stands, without a change to its view mode.
    if (AVDoc shown = AVDocFromPDDoc(pdDoc_))
        return shown;
    AVDoc view = nullptr;
    // A host exception becomes a null view, so callers must expect null both for a missing file
    // and for a failed opening.
    DURING
    view = AVDocOpenFromPDDoc(pdDoc_, nullptr);
    HANDLER
    view = nullptr;
    END_HANDLER
    if (!view) {
        DBG_TRACE(DBG::LEVEL_ERROR, "JobDocument::ViewPDDoc", "Cannot open AVDoc from PDDoc");
        return nullptr;
    }
    // A preview shows the pages alone.
    if (jobRes_ && jobRes_->IsParameterFileJob())
        AVDocSetViewModeName(view, ASAtomFromString("UseNone"));
    // The view holds its own reference on the document.
    return view;
}
