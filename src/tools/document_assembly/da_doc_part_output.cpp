// The part's documents (the source, the placeholder of a missing source, replacing either),
// the appending of its pages to the assembled document and the "DocPart" page records.
#include <algorithm>
#include <cstring>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/config_file.h"
#include "base/text_convert.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_host_file.h"
#include "tools/document_assembly/da_paper_table.h"

using namespace cosnames;

namespace {

constexpr const char* kDAPartVersion = "21.00.018";

bool daEmptyBox(const double b[4]) {
    return !(b[2] - b[0] > 0.001 && b[3] - b[1] > 0.001);
}

} // namespace

DADocPart::DADocPart(PDDoc doc, AnyInfo* info, const FilePath& folder, DAPaperTable* papers)
    : range_(1, 0), folder_(folder), info_(info), table_(papers) {
    int32_t n = 1;
    DURING
    n = doc ? PDDocGetNumPages(doc) : 1;
    HANDLER
    n = 1;
    END_HANDLER
    range_.reset(std::max(n, 1), 0);
    expanded_ = n <= 100;
    takeDocument(doc);
    // Only an error of this part's own set-up keeps the path away; earlier messages of the
    // list (another file that did not open) do not.
    const int errorsBefore = info_ ? info_->errors() : 0;
    tool_ = std::make_unique<PDFTool>(doc_, folder_, info_, nullptr, nullptr, FilePath());
    if (!info_ || info_->errors() == errorsBefore)
        tool_->getPath(path_);
}

DADocPart::DADocPart(const DADocPart& other)
    : range_(other.range_), path_(other.path_), folder_(other.folder_), info_(other.info_),
      blanks_(other.blanks_), inserts_(other.inserts_), firstPage_(other.firstPage_),
      registerNumber_(other.registerNumber_), paper_(other.paper_),
      separatorPaper_(other.separatorPaper_), insertPaper_(other.insertPaper_),
      papers_(other.papers_), rotations_(other.rotations_), registerText_(other.registerText_),
      table_(other.table_), separator_(other.separator_), even_(other.even_),
      oneSided_(other.oneSided_), inverse_(other.inverse_), selected_(other.selected_),
      expanded_(other.expanded_), placeholder_(other.placeholder_) {
    takeDocument(other.doc_);
    tool_ = std::make_unique<PDFTool>(doc_, folder_, info_, nullptr, nullptr, FilePath());
}

DADocPart::DADocPart(const ConfigFile& text, int i, AnyInfo* info, const FilePath& folder,
                     DAPaperTable* papers)
    : range_(1, 0), folder_(folder), info_(info), table_(papers) {
    AnyInfo own;
    double crop[4];
    double trim[4];
    int32_t pages = 1;
    ReadSettings(text, i, crop, trim, &pages);
    PDDoc opened = nullptr;
    if (!path_.empty())
        opened = DAOpenHostFile(path_, own);
    if (opened && !own.hasErrors()) {
        takeDocument(opened);
        DURING
        // The part's own reference keeps the document; the opening's goes back.
        PDDocRelease(opened);
        range_.setNumPages(std::max(PDDocGetNumPages(doc_), 1));
        HANDLER
        END_HANDLER
        tool_ = std::make_unique<PDFTool>(doc_, folder_, info_, nullptr, nullptr, FilePath());
        if (info_)
            info_->append(own);
        return;
    }
    if (opened) {
        DURING
        PDDocRelease(opened);
        HANDLER
        END_HANDLER
    }
    buildPlaceholder(crop, trim, pages, own);
}

DADocPart::~DADocPart() {
    releaseDocument();
    tool_.reset();
}

void DADocPart::takeDocument(PDDoc doc) {
    doc_ = doc;
    if (!doc_)
        return;
    DURING
    PDDocAcquire(doc_);
    HANDLER
    doc_ = nullptr;
    END_HANDLER
}

void DADocPart::releaseDocument() {
    if (!doc_)
        return;
    DURING
    PDDocRelease(doc_);
    HANDLER
    END_HANDLER
    doc_ = nullptr;
}

void DADocPart::buildPlaceholder(const double cropIn[4], const double trimIn[4], int32_t pages,
                                 AnyInfo& own) {
    if (info_)
        info_->append(own);
    own.clear();
    double crop[4];
    double trim[4];
    std::copy_n(cropIn, 4, crop);
    std::copy_n(trimIn, 4, trim);
    // A stored zero-size box cannot size a page: A4 then, trimmed to itself.
    if (daEmptyBox(crop)) {
        const double a4[4] = {0, 0, 595.2756, 841.8898};
        std::copy_n(a4, 4, crop);
    }
    if (daEmptyBox(trim))
        std::copy_n(crop, 4, trim);
    auto tool = std::make_unique<PDFTool>(static_cast<PDDoc>(nullptr), folder_, &own, nullptr,
                                          nullptr, FilePath());
    SColor red("Red", kColorNormal, 0, nullptr, -1);
    const double h = trim[3] - trim[1];
    const double scale = 1.0;
    const char mark[] = "?\0";
    for (int32_t k = 0; k < pages && tool->getPDDoc() && !own.hasErrors(); ++k) {
        if (tool->createPage(crop, k - 1) < 0)
            break;
        tool->setPageBox(k, "TrimBox", trim);
        const double w = static_cast<double>(
            PDFTool::getTextWidth("Helvetica", PDFTool::TextEncoding::WinAnsi, h, "?"));
        const double x = (trim[0] + trim[2] - w) * 0.5;
        const double y = trim[1] + 0.13 * h;
        tool->addTextToContents(k, &red, "Helvetica", PDFTool::TextEncoding::WinAnsi, &h, mark, &x,
                                &y, &scale);
    }
    if (info_)
        info_->append(own);
    own.clear();
    placeholder_ = true;
    takeDocument(tool->getPDDoc());
    // The building tool gives back its reference (the part's keeps the document); the part's
    // own tool reports to the montage's list.
    tool.reset();
    tool_ = std::make_unique<PDFTool>(doc_, folder_, info_, nullptr, nullptr, FilePath());
    // The stored selection stays; only a placeholder that came out shorter changes the count.
    if (doc_ && tool_->numPages() != pages)
        range_.setNumPages(std::max(tool_->numPages(), 1));
}

void DADocPart::ReplaceDocument(PDDoc doc) {
    if (!doc)
        return;
    releaseDocument();
    takeDocument(doc);
    auto fresh = std::make_unique<PDFTool>(doc_, folder_, info_, nullptr, nullptr, FilePath());
    tool_ = std::move(fresh);
    placeholder_ = false;
    FilePath path;
    if (tool_->getPath(path))
        path_ = path;
    DURING
    range_.setNumPages(std::max(PDDocGetNumPages(doc_), 1));
    HANDLER
    END_HANDLER
}

void DADocPart::ReplaceFile(const FilePath& path) {
    if (path.empty() || !path.exists())
        return;
    AnyInfo own;
    PDDoc doc = DAOpenHostFile(path, own);
    if (!doc) {
        if (info_)
            info_->append(own);
        return;
    }
    ReplaceDocument(doc);
    DURING
    PDDocRelease(doc);
    HANDLER
    END_HANDLER
    if (path.wide() != path_.wide())
        path_ = path;
}

bool DADocPart::AppendPages(PDFTool& output, AnyProgress* progress, AnyAbort* abort) {
    int32_t a = output.numPages();
    const int positions = GetPageCount(Inserts::Without);
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    CosDoc cos = output.getCosDoc();
    if (!cos || !tool_)
        return false;
    bool ok = true;
    bool aborted = false;
    DURING
    pdfBeginCopyCache(cos);
    HANDLER
    return false;
    END_HANDLER
    for (int k = 0; k < positions && ok && !aborted; ++k) {
        int r = GetRotation(k);
        const int d = GetSourcePage(k);
        if (d >= 0) {
            ok = output.copyPages(tool_.get(), d, d, a - 1, nullptr, nullptr,
                                  PDFTool::kCopyCacheAsIs);
        } else {
            // An empty page takes the boxes of the output page before it (the part's own page
            // when it opens the output), its size as a reader shows that page.
            double box[4];
            if (a > 0)
                output.getShownPageBox(a - 1, "CropBox", box);
            else
                GetPageBox(k, box, 1);
            ok = output.createPage(box, a - 1) >= 0 &&
                 !(output.getInfo() && output.getInfo()->hasErrors());
            double other[4];
            if (ok && a > 0 && output.getPageBox(a - 1, "BleedBox", other))
                ok = output.setPageBox(a, "BleedBox", other);
            if (ok && a > 0 && output.getPageBox(a - 1, "TrimBox", other))
                ok = output.setPageBox(a, "TrimBox", other);
            // Those boxes are already turned as the page before is: only the rotation this
            // position has beyond that page's is left to apply.
            const int before = k > 0 ? GetSlot(k - 1) : -1;
            const int own = GetSlot(k);
            auto extra = [&](int slot) {
                return slot >= 0 && static_cast<size_t>(slot) < rotations_.size()
                           ? rotations_[static_cast<size_t>(slot)]
                           : 0;
            };
            r = ((extra(own) - extra(before)) % 360 + 360) % 360;
        }
        if (ok) {
            const bool sourceTurned = d >= 0 && tool_->getPageRotate(d) != 0;
            if (r == 0 && !sourceTurned) {
                ok = WritePageInfo(output, a, k, d, positions);
            } else {
                int32_t former = 0;
                ok = output.setPageRotate(a, r) && output.applyPageRotation(a, &former) &&
                     WritePageInfo(output, a, k, d, positions);
            }
        }
        ++a;
        if (progress)
            progress->setProgress(begin + static_cast<int32_t>(static_cast<int64_t>(k + 1) *
                                                               (end - begin) / positions));
        if (abort && abort->isAborted())
            aborted = true;
    }
    DURING
    pdfEndCopyCache();
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

bool DADocPart::WritePageInfo(PDFTool& output, int32_t page, int position, int source,
                              int positions) {
    CosDoc cos = output.getCosDoc();
    if (!cos)
        return false;
    const bool first = position == 0;
    const bool last = position + 1 == positions;
    auto paperName = [&](int paper) {
        return table_ ? wideToUtf8(table_->GetName(paper)) : std::string();
    };
    return output.hostFrame([&] {
        PDPage pg = PDDocAcquirePage(output.getPDDoc(), page);
        try {
            CosObj tools =
                pdfToolsRecordMade(cos, PDPageGetCosObj(pg), {.indirect = true, .sizeHint = 4});
            CosObj rec = CosNewDict(cos, true, 8);
            CosDictPut(tools, atom("DocPart"), rec);
            const char* type = source == kBlank    ? "Blank"
                               : source == kBack   ? "Back"
                               : source == kFiller ? "Empty"
                                                   : "Content";
            CosDictPut(rec, atom("Type"), newName(cos, type));
            if (first) {
                CosDictPut(rec, atom("Version"), newString(cos, kDAPartVersion));
                FilePath file;
                if (placeholder_)
                    CosDictPut(rec, atom("File"), newString(cos, "Dummy.pdf"));
                else if (tool_ && tool_->getPath(file) && !file.empty())
                    CosDictPut(rec, atom("File"), newString(cos, file.getUtf8()));
                const int mode = range_.mode();
                if (mode == PageRange::kEvenPages || mode == PageRange::kOddPages)
                    CosDictPut(rec, atom("Range"), CosNewInteger(cos, false, mode));
                CosDictPut(rec, atom("Pages"), newString(cos, range_.format().get()));
            }
            const int paper = GetPaper(position);
            if (paper != 0)
                CosDictPut(rec, atom("PaperQuality"), newString(cos, paperName(paper)));
            if (first && separator_ != kNoSeparator) {
                CosDictPut(rec, atom("BeforeType"),
                           newName(cos, separator_ == kInsertSheet ? "Insert" : "Register"));
                if (separatorPaper_ != 0)
                    CosDictPut(rec, atom("BeforeQuality"),
                               newString(cos, paperName(separatorPaper_)));
                const std::wstring reg = GetRegisterText();
                if (separator_ == kRegisterSheet && !reg.empty())
                    CosDictPut(rec, atom("BeforeText"), newString(cos, wideToUtf8(reg)));
            }
            if (last && inserts_ > 0) {
                CosDictPut(rec, atom("InsertBehind"), CosNewInteger(cos, false, inserts_));
                if (insertPaper_ != 0)
                    CosDictPut(rec, atom("BehindQuality"), newString(cos, paperName(insertPaper_)));
            }
        } catch (...) {
            PDPageRelease(pg);
            throw;
        }
        PDPageRelease(pg);
    });
}
