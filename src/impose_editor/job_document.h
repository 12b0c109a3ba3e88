// JobDocument: one content document of an imposition job, opened through the host, with its
// page numbers, sizes and metadata (boxes, rotation, colorants, variable-data record starts)
// and its host view. A document of the content path "Undef" is never opened and answers with
// placeholder values (A4 pages, the job resources' page count). JobPDFDocument is the one
// implementation over a host PDF document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fpsdk/pd_types.h"
#include "impose_editor/vpdf_handler.h"
#include "jobticket/impo_sheet_rec.h"

class JobRes;
class VNQRDoc;
struct _t_AVDoc;

// A page size in inches: offsetX, offsetY, width, height.
struct JobPageSize {
    double v[4] = {0, 0, 0, 0};
};

class JobDocument {
public:
    JobDocument();
    virtual ~JobDocument();
    JobDocument(const JobDocument&) = delete;
    JobDocument& operator=(const JobDocument&) = delete;

    // Opens the file. A missing file is reported and leaves a placeholder; a file the host
    // cannot open throws IVException ALREADY_INFORMED after its alert. A document the user
    // may not change is reported and left exactly as it is (its pages keep their rotation,
    // which the page metadata carries); any other is turned upright.
    virtual void Open(const std::wstring& path);
    // Stores the job and the 1-based document number; takes one host reference.
    virtual void Init(JobRes* jobRes, int32_t documentNumber);
    // 1..n for an opened document, 0..n-1 for a placeholder.
    virtual void GetAllPages(std::vector<int32_t>& out);
    virtual bool IsPDDoc(PDDoc doc) const = 0;
    virtual PDDoc GetPDDoc() const { return pdDoc_; }
    // The host view of the document (an existing one first); null without a document.
    virtual _t_AVDoc* ViewPDDoc() = 0;
    virtual void GetPagesmetaData(std::vector<PageMetaData>& out,
                                  const std::vector<int32_t>& pages) = 0;
    virtual void GetPagesSize(std::vector<JobPageSize>& out) = 0;
    virtual int32_t GetNumPages() const = 0;
    virtual void GetNameList(std::vector<std::wstring>& out) = 0;

    std::wstring GetPath() const { return path_; }
    // For a placeholder: the file of the job it stands in for, as the job names it (the file
    // was not found and the question cancelled); empty for a document not yet assigned.
    const std::wstring& GetMissingFile() const { return missingFile_; }
    void SetMissingFile(const std::wstring& file) { missingFile_ = file; }
    std::wstring GetFileName() const;
    int32_t GetDocumentNumber() const { return documentNumber_; }
    // Whether the document may be changed (always true for a placeholder).
    bool IsChangeable() const { return changeable_; }
    // Tells the user once that the host found the file damaged and read what it could (at
    // the open, or later when a damaged stream is read); true when it did so now.
    bool ReportDamage();
    // The same alert for any host document (a mark file): shown when the host found doc
    // damaged; true when it did so. Telling it only once is the caller's part.
    static bool ReportDamage(PDDoc doc, const std::wstring& path);

protected:
    PDDoc pdDoc_ = nullptr;
    JobRes* jobRes_ = nullptr;
    VPDFHandler vpdf_;
    int32_t documentNumber_ = 0;
    std::wstring path_;
    std::wstring missingFile_;
    bool changeable_ = true;
    bool damageReported_ = false;
    int32_t references_ = 0;
};

class JobPDFDocument : public JobDocument {
public:
    JobPDFDocument();
    ~JobPDFDocument() override;

    bool IsPDDoc(PDDoc doc) const override { return doc && doc == pdDoc_; }
    _t_AVDoc* ViewPDDoc() override;
    void GetPagesmetaData(std::vector<PageMetaData>& out,
                          const std::vector<int32_t>& pages) override;
    void GetPagesSize(std::vector<JobPageSize>& out) override;
    int32_t GetNumPages() const override;
    void GetNameList(std::vector<std::wstring>& out) override { out.clear(); }

    // The colours used on one page (0-based); their number.
    static int32_t GetPageColorants(VNQRDoc& doc, int32_t page, std::vector<ImpoColorant>& out);
};

// A page box as the document wrapper reads it into a rectangle of the page metadata.
void ConvASBoxToRectangleRec(const double box[4], double rect[4]);
