#include "tools/versioning/vers_file.h"

#include "base/any_info.h"
#include "pdf/doc/pdf_tool.h"

VersSources::VersSources(AnyInfo* messages, FilePath tempFolder)
    : messages_(messages), tempFolder_(std::move(tempFolder)) {}

VersSources::~VersSources() = default;

PDFTool* VersSources::open(const FilePath& path) {
    for (size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i].wide() == path.wide())
            return documents_[i].get();
    const int errorsBefore = messages_ ? messages_->errors() : 0;
    auto document = std::make_unique<PDFTool>(path, FilePath(), tempFolder_, messages_, nullptr,
                                              nullptr, FilePath());
    if ((messages_ && messages_->errors() > errorsBefore) || document->numPages() <= 0)
        return nullptr;
    paths_.push_back(path);
    documents_.push_back(std::move(document));
    return documents_.back().get();
}

void VersSources::clear() {
    documents_.clear();
    paths_.clear();
}

VersFile::VersFile(VersSources* sources, int pageCount)
    : pool_(sources), pageCount_(pageCount > 0 ? pageCount : 0),
      sourcePages_(static_cast<size_t>(pageCount_), 0),
      sourceIndex_(static_cast<size_t>(pageCount_), 0) {}

VersFile::VersFile(VersSources* sources, const FilePath& path) : pool_(sources) {
    if (PDFTool* document = pool_ ? pool_->open(path) : nullptr) {
        sources_.push_back(document);
        pageCount_ = document->numPages();
    }
}

int VersFile::addSource(const FilePath& path) {
    PDFTool* document = pool_ ? pool_->open(path) : nullptr;
    if (!document)
        return -1;
    for (size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i] == document)
            return static_cast<int>(i);
    sources_.push_back(document);
    return static_cast<int>(sources_.size()) - 1;
}

bool VersFile::setPage(const FilePath& path, int i, int page) {
    if (i < 0 || i >= pageCount_ || sourcePages_.empty())
        return false;
    const int s = addSource(path);
    if (s < 0 || page < 0 || page >= sources_[static_cast<size_t>(s)]->numPages())
        return false;
    sourceIndex_[static_cast<size_t>(i)] = s;
    sourcePages_[static_cast<size_t>(i)] = page;
    return true;
}

void VersFile::simplify() {
    if (sources_.size() != 1 || sourcePages_.empty() || sources_[0]->numPages() != pageCount_)
        return;
    for (int i = 0; i < pageCount_; ++i)
        if (sourcePages_[static_cast<size_t>(i)] != i)
            return;
    sourcePages_.clear();
    sourceIndex_.clear();
}

bool VersFile::isComposite() const {
    return sources_.size() > 1 || !sourcePages_.empty();
}

PDFTool* VersFile::source(int i) const {
    return i >= 0 && i < sourceCount() ? sources_[static_cast<size_t>(i)] : nullptr;
}

int VersFile::sourceOfPage(int i) const {
    return sourceIndex_.empty() || i < 0 || i >= pageCount_ ? 0
                                                             : sourceIndex_[static_cast<size_t>(i)];
}

int VersFile::sourcePageOf(int i) const {
    return sourcePages_.empty() || i < 0 || i >= pageCount_ ? i
                                                            : sourcePages_[static_cast<size_t>(i)];
}

std::unique_ptr<PDFTool> VersFile::openDocument(const FilePath& targetPath, AnyAbort* abort,
                                                AnyProgress* progress) {
    if (pageCount_ <= 0 || sources_.empty())
        return nullptr;
    AnyInfo* messages = pool_ ? pool_->messages() : nullptr;
    const int errorsBefore = messages ? messages->errors() : 0;
    auto failed = [&] { return messages && messages->errors() > errorsBefore; };
    if (!isComposite()) {
        auto copy = std::make_unique<PDFTool>(*sources_[0], targetPath, 0, pageCount_ - 1, abort,
                                              progress, true);
        return failed() || copy->numPages() != pageCount_ ? nullptr : std::move(copy);
    }
    // A page starts a run when it comes from another source than the page before, and ends one
    // when the next page does; the shared resource copy lives for one run.
    auto endsRun = [&](int i) { return i + 1 >= pageCount_ || sourceOfPage(i + 1) != sourceOfPage(i); };
    auto document = std::make_unique<PDFTool>(*source(sourceOfPage(0)), targetPath,
                                              sourcePageOf(0), sourcePageOf(0), abort, progress,
                                              endsRun(0));
    for (int i = 1; i < pageCount_ && !failed(); ++i) {
        const bool startsRun = sourceOfPage(i) != sourceOfPage(i - 1);
        if (!document->addPage(source(sourceOfPage(i)), sourcePageOf(i), sourcePageOf(i), progress,
                               abort, startsRun, endsRun(i)))
            return nullptr;
    }
    if (failed() || document->numPages() != pageCount_)
        return nullptr;
    return document;
}
