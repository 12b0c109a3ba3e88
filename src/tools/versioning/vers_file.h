// Where one entry of a versioning set takes its pages from: one PDF file whole, or page by page
// pages of several files. The files are opened once for the whole set (VersSources), so that
// entries taking pages from one file share its document.
#pragma once

#include <memory>
#include <vector>

#include "base/file_path.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;
class PDFTool;

// The source documents of a set, one per file path (compared exactly), owned here.
class VersSources {
public:
    VersSources(AnyInfo* messages, FilePath tempFolder);
    ~VersSources();
    VersSources(const VersSources&) = delete;
    VersSources& operator=(const VersSources&) = delete;

    // The document of the file, opened on first use; null when opening reported an error.
    PDFTool* open(const FilePath& path);
    int count() const { return static_cast<int>(documents_.size()); }
    PDFTool* at(int i) const { return documents_[static_cast<size_t>(i)].get(); }
    const FilePath& pathOf(int i) const { return paths_[static_cast<size_t>(i)]; }
    AnyInfo* messages() const { return messages_; }
    void clear();
    // Cleanup: the document was changed and is to be saved.
    void markChanged(PDFTool* document);
    // Saves every changed document beside its file, then moves all of them over their files;
    // when any save fails (or a file cannot be replaced) no file changes: message 57 with the
    // path, false.
    bool saveChanged();

private:
    AnyInfo* messages_;
    FilePath tempFolder_;
    std::vector<FilePath> paths_;
    std::vector<std::unique_ptr<PDFTool>> documents_;
    std::vector<bool> changed_;
};

class VersFile {
public:
    // An entry of pageCount pages to be mapped page by page.
    VersFile(VersSources* sources, int pageCount);
    // The file whole as the single source; a file that does not open leaves the record empty
    // (no source, 0 pages).
    VersFile(VersSources* sources, const FilePath& path);
    VersFile(const VersFile&) = delete;
    VersFile& operator=(const VersFile&) = delete;

    // The index of the file among the entry's sources (the same path gives the same source);
    // -1 when the file did not open.
    int addSource(const FilePath& path);
    // Entry page i is page `page` (0-based) of the file at path. False when the file did not
    // open or has no such page.
    bool setPage(const FilePath& path, int i, int page);
    // Drops the maps of a one-source record whose pages are the file's own pages in order.
    void simplify();
    bool isComposite() const;

    // A new document of the entry's pages in order, with the given target path; null (nothing
    // left behind) when an error was reported or the abort flag was set.
    std::unique_ptr<PDFTool> openDocument(const FilePath& targetPath, AnyAbort* abort,
                                          AnyProgress* progress);

    int pageCount() const { return pageCount_; }
    int sourceCount() const { return static_cast<int>(sources_.size()); }
    PDFTool* source(int i) const;
    // Source index and source page of entry page i.
    int sourceOfPage(int i) const;
    int sourcePageOf(int i) const;

    // Cleanup: the processed document's pages replace the entry's pages in their sources (in
    // memory; VersSources::saveChanged writes them).
    bool writeBack(PDFTool& processed, AnyProgress* progress, AnyAbort* abort);

private:
    VersSources* pool_;
    std::vector<PDFTool*> sources_;
    int pageCount_ = 0;
    std::vector<int> sourcePages_; // empty: page i
    std::vector<int> sourceIndex_; // empty: source 0
};
