// JobContent: the content documents of one job, each opened once as a JobPDFDocument, and per
// content entry the page numbers taken from its document. Rebuilt from the job resources when
// the frame is made and whenever the host reports changed pages.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "impose_editor/job_document.h"
#include "impose_editor/job_res.h"

struct _t_AVDoc;

struct DocPageList {
    JobDocument* document = nullptr; // one of the content's documents
    std::vector<int32_t> pages;
};

class JobContent {
public:
    JobContent();
    virtual ~JobContent();
    JobContent(const JobContent&) = delete;
    JobContent& operator=(const JobContent&) = delete;

    // Rebuilds documents and page lists; a document the host cannot open throws IVException
    // ALREADY_INFORMED (the documents made so far stay).
    void Init(JobRes* jobRes);
    void DeleteDocuments();
    void AddDocument(std::unique_ptr<JobDocument> doc);
    JobDocument* FindDocumentByName(const ContentDocRec& rec) const;
    JobDocument* GetDocument(size_t index) const;
    size_t GetNumDocuments() const { return documents_.size(); }
    JobDocument* GetJobDoc(PDDoc doc) const;
    JobDocument* GetJobDoc(_t_AVDoc* view) const;
    void GetPagesmetaData(std::vector<PageMetaData>& out);
    const std::vector<DocPageList>& GetPageLists() const { return pageLists_; }

private:
    JobRes* jobRes_ = nullptr;
    std::vector<std::unique_ptr<JobDocument>> documents_;
    std::vector<DocPageList> pageLists_;
};
