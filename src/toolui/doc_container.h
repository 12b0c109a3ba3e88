// The documents of a window tool's documents panel: documents open in the host, files added by
// the user and favourites, each held by index with its path, its host document once somebody
// asked for it, and a count of its holders. Files open (or convert, for CFF2 die-line files)
// on the first request; the container gives back what it holds when the last holder does.
#pragma once

#include <string>
#include <vector>

#include "fpsdk/pd_types.h"
#include "infra/os_path.h"

class DocInfo {
public:
    DocInfo() = default;
    DocInfo(const DocInfo&) = default;
    DocInfo& operator=(const DocInfo&) = default;
    virtual ~DocInfo() = default;

    void ClearPath() { path = OSPath(); }

    OSPath path;
    PDDoc document = nullptr;
    bool open = false;     // shown in a host view
    bool favorite = false; // one of the favourites
    // The container opened the document itself (a file it was asked for) rather than taking a
    // reference on a document of the host: only such a document is closed by the container.
    bool owned = false;
    int uses = 1;
};

// How a file is listed: as a document, or as one of the favourites.
enum class ListedAs : bool { Document, Favorite };
// Whether a listed document is shown in a host view (DocInfo::open).
enum class HostView : bool { Closed, Open };

class DocContainer {
public:
    DocContainer() = default;
    DocContainer(const DocContainer&) = delete;
    DocContainer& operator=(const DocContainer&) = delete;
    virtual ~DocContainer();

    // A host document: its index when it is new, -1 when it is listed already (one more use; the
    // open flag set when given) or null. The path text (UTF-8) replaces the host's own path.
    int Add(PDDoc doc, HostView view, const char* path = nullptr);
    // A file by exact path text; a favourite of a listed non-favourite counts one more use.
    int AddPath(const OSPath& path, ListedAs favorite);
    int Find(PDDoc doc) const;
    // The entry's document, opened or converted on the first request; null when that fails
    // (the trace says "Cannot open " and the path; a later request tries again), and for an
    // index the list does not hold.
    PDDoc GetPDDoc(int index);
    bool GetOpenFlag(int index) const { return entries[index].open; }
    bool GetFavoriteFlag(int index) const { return entries[index].favorite; }
    void SetOpenFlag(PDDoc doc, bool open);
    std::wstring GetPath(int index) const { return entries[index].path.getPath(); }
    std::wstring GetDirectory(int index) const { return entries[index].path.getDirectory(); }
    std::wstring GetBaseName(int index) const { return entries[index].path.getBaseName(); }
    // Gives back one use. The last one empties the slot (its index stays taken unless it is the
    // last slot) and gives the document back: closed when the container opened it, its
    // reference returned when it came from the host.
    void Release(int index);
    // Gives back every document and empties the list.
    void CloseAll();
    int Count() const { return static_cast<int>(entries.size()); }

    // The current document and page: of the node last selected in the documents view, or the
    // document last added there or taken away (so that the owner learns which one went); the
    // owning frame moves the page with the pages it shows. The document is not held.
    PDDoc GetCurrentDocument() const { return currentDocument_; }
    int GetCurrentPage() const { return currentPage_; }
    // A page node selected (its document and 0-based page), or none (null and -1).
    void SelectPage(PDDoc doc, int page) {
        currentDocument_ = doc;
        currentPage_ = page;
    }
    // A document added or taken away, or the current one forgotten (null); the page stays.
    void SetCurrentDocument(PDDoc doc) { currentDocument_ = doc; }
    void SetCurrentPage(int page) { currentPage_ = page; }

    std::vector<DocInfo> entries;
    bool closing = false;

private:
    PDDoc openPdf(const OSPath& path);
    void giveBack(int index);

    PDDoc currentDocument_ = nullptr;
    int currentPage_ = -1;
};
