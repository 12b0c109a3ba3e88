/*
 * Each source PDF is opened once in a pool, and page lists over those sources describe the
 * versions. VersSources owns the documents, while a VersFile only borrows pointers, so the pool
 * must stay filled as long as its files are used. Pages are mapped first, openDocument then copies
 * them into a new document, and writeBack puts processed pages into the sources in memory. Disk
 * files change only when saveChanged runs afterwards.
 */
#include "tools/versioning/vers_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "os/replaced_file.h"
#include "pdf/doc/pdf_tool.h"

VersSources::VersSources(AnyInfo* messages, FilePath tempFolder)
    : messages_(messages), tempFolder_(std::move(tempFolder)) {}

VersSources::~VersSources() = default;

// Paths are compared as text, so two spellings of one file give two documents. The constructor
// returns no status, so failure shows as a risen error count or a document without pages. A failed
// document is not stored, and the next call tries again.
PDFTool* VersSources::open(const FilePath& path) {
    for (size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i].wide() == path.wide())
            return documents_[i].get();
    const int errorsBefore = messages_ ? messages_->errors() : 0;
    auto document = std::make_unique<PDFTool>(path, FilePath(), tempFolder_, messages_, nullptr,
                                              nullptr, FilePath());
    if ((messages_ && messages_->errors() > errorsBefore) || document->numPages() <= 0)
        return nullptr;
    // The three vectors run in parallel: one index names the path, the document and its changed
    // flag.
    paths_.push_back(path);
    documents_.push_back(std::move(document));
    changed_.push_back(false);
    return documents_.back().get();
}

// Pointers handed out by open dangle after this, and changes not yet saved are lost.
void VersSources::clear() {
    documents_.clear();
    paths_.clear();
    changed_.clear();
}

void VersSources::markChanged(PDFTool* document) {
    for (size_t i = 0; i < documents_.size(); ++i)
        if (documents_[i].get() == document)
            changed_[i] = true;
}

// Works in three passes: check every target, write every temporary file, then replace. A failure
// in the first two leaves all the originals as they were.
bool VersSources::saveChanged() {
    std::vector<size_t> changed;
    for (size_t i = 0; i < documents_.size(); ++i)
        if (changed_[i])
            changed.push_back(i);
    std::vector<std::string> temps;
    auto fail = [&](const FilePath& path) {
        for (const std::string& t : temps)
            FilePath(t.c_str()).remove();
        // A failed save named the file already: it is named once.
        if (messages_)
            messages_->addMessageUTF8(kInfoError, 57, path.getUtf8().c_str(), kInfoMergeEqual);
        return false;
    };
    // Every file must still be a file that can be replaced before anything is written.
    for (size_t i : changed) {
        struct stat st {};
        const std::string target = paths_[i].getUtf8();
        if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return fail(paths_[i]);
    }
    for (size_t i : changed) {
        // Beside the file, with its mode; a symbolic link there is replaced, never written
        // through.
        const std::string target = paths_[i].getUtf8();
        // For "/a/b.pdf" the template is "/a/.fpvers-XXXXXX"; a path without a slash gives a name
        // in the current directory. mkstemp fills in the X characters in place, so it needs the
        // writable buffer.
        const size_t slash = target.find_last_of('/');
        std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                           ".fpvers-XXXXXX";
        const int fd = mkstemp(temp.data());
        if (fd < 0)
            return fail(paths_[i]);
        fpos::takeModeOf(fd, target);
        close(fd);
        temps.push_back(temp);
        const int errorsBefore = messages_ ? messages_->errors() : 0;
        // The document writes to the temporary file but reports the real path. Both settings are
        // taken back before the result is tested, so a failed save leaves neither behind.
        documents_[i]->setTargetPath(FilePath(temp.c_str()));
        documents_[i]->setReportedTargetPath(paths_[i]);
        const bool saved = documents_[i]->save(PDFTool::Save::Full) &&
                           (!messages_ || messages_->errors() <= errorsBefore);
        documents_[i]->setTargetPath(FilePath());
        documents_[i]->setReportedTargetPath(FilePath());
        if (!saved)
            return fail(paths_[i]);
    }
    // temps[k] belongs to changed[k], because the pass above added exactly one name per changed
    // document, in order.
    for (size_t k = 0; k < changed.size(); ++k)
        if (!fpos::replaceBy(temps[k], paths_[changed[k]].getUtf8(), fpos::AtLink::Replace))
            return fail(paths_[changed[k]]);
    // Flags drop only once every file is replaced; after a failure a later call takes the whole
    // group again.
    for (size_t i : changed)
        changed_[i] = false;
    return true;
}

// Builds a mapped file: until setPage is called, each page points to page 0 of source 0. A
// negative count becomes zero pages.
VersFile::VersFile(VersSources* sources, int pageCount)
    : pool_(sources), pageCount_(pageCount > 0 ? pageCount : 0),
      sourcePages_(static_cast<size_t>(pageCount_), 0),
      sourceIndex_(static_cast<size_t>(pageCount_), 0) {}

// Takes a whole file with an empty map, so page i is page i of source 0. If the file can't be
// opened, there are no pages or sources and openDocument returns null.
VersFile::VersFile(VersSources* sources, const FilePath& path) : pool_(sources) {
    if (PDFTool* document = pool_ ? pool_->open(path) : nullptr) {
        sources_.push_back(document);
        pageCount_ = document->numPages();
    }
}

// Comparing pointers is enough to find duplicates, since the pool answers the same document for
// the same path.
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

// Refused when there is no map, which is the case for a whole file and after simplify.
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

// Drops a map that merely repeats its only source. A 3-page source mapped 0, 1, 2 becomes a plain
// file; mapped 0, 2, 1 it keeps its map, as does a map covering only some of the pages.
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
    // The constructor supplies page 0 and opens its run. With pages from sources A, A, B, the copy
    // stays open here, page 1 closes it, and page 2 opens and closes its own.
    auto document = std::make_unique<PDFTool>(*source(sourceOfPage(0)), targetPath,
                                              sourcePageOf(0), sourcePageOf(0), abort, progress,
                                              endsRun(0));
    for (int i = 1; i < pageCount_ && !failed(); ++i) {
        const bool startsRun = sourceOfPage(i) != sourceOfPage(i - 1);
        if (!document->addPage(source(sourceOfPage(i)), sourcePageOf(i), sourcePageOf(i), progress,
                               abort, {.open = startsRun, .close = endsRun(i)}))
            return nullptr;
    }
    // The page count also catches a copy that stopped early without reporting an error.
    if (failed() || document->numPages() != pageCount_)
        return nullptr;
    return document;
}

// Replaces source pages in memory only. A false result can leave earlier pages already replaced,
// so saveChanged should follow only when every write-back succeeded. Extra pages in processed are
// ignored.
bool VersFile::writeBack(PDFTool& processed, AnyProgress* progress, AnyAbort* abort) {
    auto aborted = [&] { return abort && abort->isAborted(); };
    if (pageCount_ <= 0 || sources_.empty() || processed.numPages() < pageCount_)
        return false;
    if (!isComposite()) {
        PDFTool* source = sources_[0];
        // New pages go in before the old ones leave, so the source is never empty: 4 pages become
        // 8, then pages 0 to 3 are deleted.
        const bool ok = source->addPage(&processed, 0, pageCount_ - 1, progress, abort,
                                        PDFTool::kOwnCopyCache) &&
                        !aborted() && source->deletePages(0, pageCount_ - 1);
        if (ok && pool_)
            pool_->markChanged(source);
        return ok;
    }
    const int begin = progress ? progress->spanBegin : 0;
    const int end = progress ? progress->spanEnd : 100;
    for (int i = 0; i < pageCount_; ++i) {
        if (aborted())
            return false;
        PDFTool* source = this->source(sourceOfPage(i));
        const int c = sourcePageOf(i);
        // The shared resource copy lives for a run of pages into one source.
        const bool startsRun = i == 0 || sourceOfPage(i - 1) != sourceOfPage(i);
        const bool endsRun = i + 1 >= pageCount_ || sourceOfPage(i + 1) != sourceOfPage(i);
        // One page comes in and one goes out, so the source keeps its page count and the mapped
        // numbers of later pages stay valid.
        if (!source->copyPages(&processed, i, i, c, nullptr, abort,
                               {.open = startsRun, .close = endsRun}) ||
            aborted() || !source->deletePages(c, c))
            return false;
        if (pool_)
            pool_->markChanged(source);
        // With a span of 20 to 60 and 4 pages, the first page reports 30 and the last 60.
        if (progress)
            progress->setProgress(begin + (i + 1) * (end - begin) / pageCount_);
    }
    return true;
}
