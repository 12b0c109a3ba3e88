// The job's documents and page lists.
#include "impose_editor/job_content.h"

#include "fpsdk/calls.h"
#include "infra/dbg_client.h"

JobContent::JobContent() {
    DBG_TRACE_SCOPE("JobContent::JobContent");
}

JobContent::~JobContent() {
    DBG_TRACE_SCOPE("JobContent::~JobContent");
    DeleteDocuments();
    DBG_TRACE(DBG::LEVEL_TEST, "JobContent::~JobContent", "JobContent object deleted");
}

void JobContent::DeleteDocuments() {
    // The page lists point into the documents.
    pageLists_.clear();
    documents_.clear();
    DBG_TRACE(DBG::LEVEL_TEST, "JobContent::DeleteDocuments", "JobContent object deleted");
}

// Takes over ownership and appends at the end, so indexes handed to GetDocument stay valid for the
// earlier entries.
void JobContent::AddDocument(std::unique_ptr<JobDocument> doc) {
    documents_.push_back(std::move(doc));
}

// Compares the paths as they are stored and returns the first match, or null. The content keeps
// ownership of the returned document.
JobDocument* JobContent::FindDocumentByName(const ContentDocRec& rec) const {
    for (const auto& d : documents_)
        if (d->GetPath() == rec.path)
            return d.get();
    return nullptr;
}

JobDocument* JobContent::GetDocument(size_t index) const {
    return index < documents_.size() ? documents_[index].get() : nullptr;
}

JobDocument* JobContent::GetJobDoc(PDDoc doc) const {
    DBG_TRACE_SCOPE("JobContent::GetJobDoc");
    for (const auto& d : documents_)
        if (d->IsPDDoc(doc))
            return d.get();
    return nullptr;
}

// A null view is answered here with null, without a call to the host.
JobDocument* JobContent::GetJobDoc(_t_AVDoc* view) const {
    DBG_TRACE_SCOPE("JobContent::GetJobDoc");
    return view ? GetJobDoc(AVDocGetPDDoc(view)) : nullptr;
}

void JobContent::Init(JobRes* jobRes) {
    DBG_TRACE_SCOPE("JobContent::Init");
    jobRes_ = jobRes;
    DeleteDocuments();
    std::vector<ContentDocRec> refs;
    jobRes->GetContentDocuments(refs);
    // A job without content still gets one placeholder document; its page list of -1 is expanded
    // below to all its pages.
    if (refs.empty())
        refs.push_back({JobRes::kUndefined, L"", {-1}, L""});
    int32_t number = 1;
    for (const ContentDocRec& ref : refs) {
        // Placeholders are each a document of their own.
        JobDocument* doc = ref.path == JobRes::kUndefined ? nullptr : FindDocumentByName(ref);
        if (!doc) {
            auto made = std::make_unique<JobPDFDocument>();
            doc = made.get();
            // Stored before Open, which may throw: the document then stays owned here but has no
            // page list.
            documents_.push_back(std::move(made));
            if (ref.path != JobRes::kUndefined)
                doc->Open(ref.path);
            else
                doc->SetMissingFile(ref.missing);
            // Numbers go only to new documents: for A, B, A there are documents 1 and 2 and three
            // page lists, the first and third sharing document 1. Init must come before
            // GetAllPages, since a placeholder counts its pages through the job resources.
            doc->Init(jobRes, number++);
        }
        DocPageList list{doc, ref.pages};
        if (list.pages.empty() || list.pages.front() == -1)
            doc->GetAllPages(list.pages);
        pageLists_.push_back(std::move(list));
    }
}

void JobContent::GetPagesmetaData(std::vector<PageMetaData>& out) {
    for (const DocPageList& list : pageLists_)
        list.document->GetPagesmetaData(out, list.pages);
}
