// The documents panel's list of documents.
#include "toolui/doc_container.h"

#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "pdf/cos/acr_util.h"
#include "toolui/cff2_import.h"

DocContainer::~DocContainer() {
    CloseAll();
}

// Returns the new entry's index, or -1 if none was added. For a document already listed, -1 is no
// failure: the entry gains a use, and its open flag if a view now shows it.
int DocContainer::Add(PDDoc doc, HostView view, const char* path) {
    const bool open = view == HostView::Open;
    if (!doc)
        return -1;
    for (DocInfo& e : entries) {
        if (e.document != doc)
            continue;
        if (!e.open && open)
            e.open = true;
        ++e.uses;
        return -1;
    }
    DocInfo entry;
    // Taken once per entry, not per use, so that giving the entry up needs just one release.
    PDDocAcquire(doc);
    if (path)
        entry.path.assign(path);
    else
        ACRUtil::AcquirePDDocName(entry.path, doc);
    entry.document = doc;
    entry.open = open;
    entries.push_back(entry);
    return Count() - 1;
}

// Lists a file without opening it; GetPDDoc does that on first demand. A known path returns its
// entry, and making it a favorite adds one use, however often it is repeated.
int DocContainer::AddPath(const OSPath& path, ListedAs listed) {
    const bool favorite = listed == ListedAs::Favorite;
    for (int i = 0; i < Count(); ++i) {
        DocInfo& e = entries[i];
        if (e.path.getPath() != path.getPath())
            continue;
        if (favorite && !e.favorite) {
            e.favorite = true;
            ++e.uses;
        }
        return i;
    }
    DocInfo entry;
    entry.path = path;
    entry.favorite = favorite;
    entries.push_back(entry);
    return Count() - 1;
}

int DocContainer::Find(PDDoc doc) const {
    for (int i = 0; i < Count(); ++i)
        if (entries[i].document == doc)
            return i;
    return -1;
}

void DocContainer::SetOpenFlag(PDDoc doc, bool open) {
    for (DocInfo& e : entries)
        if (e.document == doc)
            e.open = open;
}

PDDoc DocContainer::openPdf(const OSPath& path) {
    PDDoc doc = nullptr;
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName name = ACRUtil::CreateASPathName(path.getPath());
    DURING
    if (name)
        doc = PDDocOpen(name, fs, nullptr, false);
    HANDLER
    doc = nullptr;
    END_HANDLER
    if (name)
        ASFileSysReleasePath(fs, name);
    return doc;
}

// Opens the entry's file on first use and keeps the document for later calls. CFF2 files are
// converted into a document, others open as PDF. A failure leaves the entry unchanged, so the next
// call tries again.
PDDoc DocContainer::GetPDDoc(int index) {
    // Tree nodes keep their document's index while the list changes under them.
    if (index < 0 || index >= Count())
        return nullptr;
    DocInfo& e = entries[index];
    if (e.document)
        return e.document;
    const std::wstring extension = e.path.getExtension();
    PDDoc doc = nullptr;
    if (extension == L".cf2" || extension == L".cff") {
        DURING
        if (!ConvertCFF2File(e.path.toString().c_str(), &doc))
            doc = nullptr;
        HANDLER
        doc = nullptr;
        END_HANDLER
    } else {
        doc = openPdf(e.path);
    }
    if (!doc) {
        DBG_TRACE(DBG::LEVEL_ERROR, "DocContainer::GetPDDoc", "Cannot open " << e.path.getPath());
        return nullptr;
    }
    e.document = doc;
    // Marks the document as the container's own, which makes giveBack close it rather than just
    // release it.
    e.owned = true;
    return doc;
}

void DocContainer::giveBack(int index) {
    // The entry is emptied before the host is called, so a nested call no longer finds the
    // document there.
    PDDoc doc = entries[index].document;
    const bool owned = entries[index].owned;
    entries[index].document = nullptr;
    entries[index].owned = false;
    closing = true;
    // A document the container opened is closed; one of the host (a view shows it) only gets
    // the container's reference back, so the tree never closes what the user has open.
    if (owned)
        PDDocClose(doc);
    else
        PDDocRelease(doc);
    closing = false;
}

// The last use gives the document back. The index must be valid, as it is not checked.
void DocContainer::Release(int index) {
    if (closing) {
        // A nested call from the host's closing notifications only counts down.
        --entries[index].uses;
        return;
    }
    if (entries[index].uses == 1) {
        entries[index].ClearPath();
        if (entries[index].document)
            giveBack(index);
    }
    --entries[index].uses;
    // Only an entry at the end is removed. Of three, releasing the middle one leaves an empty
    // entry, so index 2 still means the same document.
    if (entries[index].uses <= 0 && index == Count() - 1)
        entries.pop_back();
}

void DocContainer::CloseAll() {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (PDDoc doc = entries[i].document) {
            entries[i].document = nullptr;
            // Nested releases from the host's closing notifications only count down.
            closing = true;
            PDDocRelease(doc);
            closing = false;
        }
    }
    // Must wait until the loop is done, since nested releases still count down in these entries.
    entries.clear();
}
