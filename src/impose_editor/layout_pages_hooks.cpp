// Layout-pages records of the open imposed sheets, the notifications that keep them current
// and the command's procedures.
#include "impose_editor/layout_pages_hooks.h"

#include <algorithm>
#include <cstring>

#include "base/any_info.h"
#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "fpsdk/notify_selectors.h"
#include "infra/dbg_client.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"

namespace {

// The message of a document that may not be changed.
constexpr uint16_t kErrNotModifiable = 224;

// Holds the one hooks object. It is empty until Create fills it and again after Destroy, so
// whoever goes through Instance has to expect null.
std::unique_ptr<LayoutPagesHooks>& instance() {
    static std::unique_ptr<LayoutPagesHooks> hooks;
    return hooks;
}

// Kept outside the hooks object because getType gets no client data to reach it by. It stays
// ASAtomNull until the LayoutPagesHooks constructor sets it.
ASAtom& typeAtom() {
    static ASAtom atom = ASAtomNull;
    return atom;
}

bool isDict(CosObj o) {
    return CosObjGetType(o) == CosDict;
}

// Yields a null object when dict is not a dictionary, so lookups can be nested without a test at
// each level: on a page without KRVS_Tools, asking that entry for "Sheet" simply gives null, which
// fails the type test that follows.
CosObj dictEntry(CosObj dict, const char* key) {
    return isDict(dict) ? CosDictGetKeyString(dict, key) : CosNewNull();
}

// The presence of the key decides; its value is not read.
bool isTrapped(CosObj page) {
    CosObj tools = dictEntry(page, "KRVS_Tools");
    return isDict(tools) && CosDictKnownKeyString(tools, "TrapInfo");
}

bool producedAsSheet(PDDoc doc) {
    CosObj info = CosDocGetInfoDict(PDDocGetCosDoc(doc));
    CosObj producer = dictEntry(info, "Producer");
    if (CosObjGetType(producer) != CosString)
        return false;
    ASTArraySize length = 0;
    const char* text = CosStringValue(producer, &length);
    // Compares a prefix by length, since a Cos string is counted and may hold zero bytes. "ZEB PDF
    // 5" passes, "ZEB PD" with its 6 bytes stops at the length test before memcmp reads past it.
    return text && length >= 7 && std::memcmp(text, "ZEB PDF", 7) == 0;
}

// A page's dictionary for the length of a scope.
class HeldPage {
public:
    HeldPage(PDDoc doc, ASInt32 n) : page_(PDDocAcquirePage(doc, n)) {}
    ~HeldPage() { PDPageRelease(page_); }
    // Each acquire is matched by one release; a copy would release the same page twice.
    HeldPage(const HeldPage&) = delete;
    HeldPage& operator=(const HeldPage&) = delete;
    CosObj dict() const { return PDPageGetCosObj(page_); }

private:
    PDPage page_;
};

ASAtom getType() {
    return typeAtom();
}

bool isDead(AVDoc doc) {
    return AVDocIsDead(doc) != 0;
}

// The host's documents as its walk gives them.
void enumDocs(AVDocEnumProc proc, void* data) {
    // The callback is needed only while the walk runs, so it is destroyed as soon as AVAppEnumDocs
    // returns.
    ASCallback callback = ASCallbackCreateProto(proc);
    AVAppEnumDocs(callback, data);
    ASCallbackDestroy(callback);
}

// The cursor is a window matter: without a display it is left alone.
void showCursor(ASInt32 id, bool standard) {
    // A host error raised here is swallowed, so that a missing cursor does not stop the command.
    // With standard set, id is not used.
    DURING
    AVSysSetCursor(standard ? nullptr : AVSysGetStandardCursor(id));
    HANDLER
    END_HANDLER
}

} // namespace

// Looks for signs of a sheet on the first page (a Sheet array, the PieceInfo entry) and in the
// document's Producer, and only when none is found at the Merged flag of the page on view. Trap
// information on the page that gave the answer turns it to false. A host error also counts as
// false.
bool IsImposedSheetDoc(AVDoc avDoc) {
    DBG_TRACE_SCOPE("IsImposedSheetDoc");
    if (!avDoc)
        return false;
    AVPageView view = AVDocGetPageView(avDoc);
    PDDoc doc = AVDocGetPDDoc(avDoc);
    if (!view || !doc)
        return false;
    // The answer is collected here and returned after END_HANDLER, because a plain return inside
    // DURING would leave the host's exception frame on its stack.
    bool result = false;
    DURING
    const ASInt32 shown = AVPageViewGetPageNum(view);
    const ASInt32 pages = PDDocGetNumPages(doc);
    if (pages > 0) {
        HeldPage first(doc, 0);
        CosObj p = first.dict();
        const bool sheet = CosObjGetType(dictEntry(dictEntry(p, "KRVS_Tools"), "Sheet")) == CosArray;
        const bool piece = isDict(dictEntry(p, "PieceInfo")) &&
                           CosDictKnownKeyString(dictEntry(p, "PieceInfo"), "KRVS_Vendra");
        if (sheet || piece || producedAsSheet(doc)) {
            // Once the first page or the producer has identified a sheet, the page on view is no
            // longer consulted, even if trapping makes the answer false.
            result = !isTrapped(p);
        } else if (shown >= 1 && shown <= pages - 1) {
            // A merged sheet is told by the page its view shows.
            HeldPage other(doc, shown);
            CosObj q = other.dict();
            CosObj merged = dictEntry(dictEntry(q, "KRVS_Tools"), "Merged");
            result = CosObjGetType(merged) == CosBoolean && CosBooleanValue(merged) &&
                     !isTrapped(q);
        }
    }
    HANDLER
    result = false;
    END_HANDLER
    return result;
}

// Appends one entry to the page's Sheet array, making the tools record and the array where needed.
// Nothing looks for an equal entry, so two calls for a page leave two entries. IsImposedSheetDoc
// recognises the document by this array when it is on page 0.
void AddSheetEntry(PDDoc doc, int32_t pageIndex, bool mark, int32_t order) {
    CosDoc cos = PDDocGetCosDoc(doc);
    HeldPage page(doc, pageIndex);
    CosObj p = page.dict();
    CosObj tools = pdfToolsRecordMade(cos, p, {.sizeHint = 2});
    CosObj sheet = CosDictGetKeyString(tools, "Sheet");
    // Anything under "Sheet" that is not an array, including a missing entry, is replaced by a new
    // array.
    if (CosObjGetType(sheet) != CosArray) {
        sheet = CosNewArray(cos, false, 8);
        CosDictPutKeyString(tools, "Sheet", sheet);
    }
    CosObj entry = CosNewDict(cos, false, 4);
    CosDictPutKeyString(entry, "Mark", CosNewBoolean(cos, false, mark));
    CosDictPutKeyString(entry, "Order", CosNewInteger(cos, false, order));
    CosDictPutKeyString(entry, "LayID", CosNewInteger(cos, false, 0));
    CosArrayInsert(sheet, CosArrayLength(sheet), entry);
}

// ---- LayoutPagesDoc ----

LayoutPagesDoc::LayoutPagesDoc(AVDoc doc, AnyInfo* messages, const std::string& tempFolder)
    : messages_(messages), tempFolder_(tempFolder), doc_(doc) {}

// Back to the state before Prepare. With converted_ false the notification handlers ignore the
// document, and the next Execute takes it apart afresh.
void LayoutPagesDoc::Clear() {
    sheetTable_.clear();
    changed_.clear();
    hasChanged_ = false;
    pageValues_.clear();
    pageCodes_.clear();
    sheetCount_ = 0;
    pageCount_ = 0;
    converted_ = false;
}

// Takes the imposed sheets apart into their pages and keeps the tables Restore needs to put them
// back. On failure the tables are cleared and the record counts as not converted. The two numbers
// are not used.
bool LayoutPagesDoc::Prepare(int, int) {
    DBG_TRACE_SCOPE("LayoutPagesDoc::Prepare");
    PDDoc doc = AVDocGetPDDoc(doc_);
    if (!doc) {
        // Without a PDDoc there is nothing to convert; the state just follows the page count
        // already held.
        converted_ = pageCount_ > 0;
        return true;
    }
    bool result = false;
    {
        // The conversion inserts and deletes pages: its own notifications are not edits.
        busy_ = true;
        PDFTool tool(doc, FilePath(tempFolder_.c_str()), messages_, nullptr, nullptr, FilePath());
        if (messages_->hasErrors()) {
            busy_ = false;
            Clear();
            return false;
        }
        if (tool.checkPermissions({.modify = true})) {
            sheetCount_ = tool.numPages();
            pageCount_ = tool.countPageXObjects();
            // One slot for each sheet, while the tables below have one for each page found on the
            // sheets: 2 sheets carrying 8 pages give 2 and 8. The max keeps a negative count from
            // becoming a huge size_t.
            sheetTable_.assign(static_cast<size_t>(std::max(sheetCount_, 0)), CosNewNull());
            changed_.assign(static_cast<size_t>(std::max(pageCount_, 0)), 0);
            hasChanged_ = true;
            pageValues_.assign(changed_.size(), 0);
            pageCodes_.assign(changed_.size(), ASAtomNull);
            result = tool.extractImposedPages(sheetCount_, sheetTable_.data(), &pageCount_,
                                              pageValues_.data(), pageCodes_.data(), nullptr,
                                              nullptr);
            // The tables hold what the call made of them.
            if (result) {
                // The call may change pageCount_. If 8 pages were counted and it reports 6, all
                // three tables shrink to 6; Restore refuses to run when their sizes and pageCount_
                // differ.
                changed_.resize(static_cast<size_t>(std::max(pageCount_, 0)));
                pageValues_.resize(changed_.size());
                pageCodes_.resize(changed_.size());
            }
        } else {
            messages_->addMessage(kInfoError, kErrNotModifiable, nullptr, kInfoMergeEqual);
        }
        busy_ = false;
    }
    if (!result) {
        Clear();
        return false;
    }
    // A conversion that found no pages still succeeds, but leaves the record unconverted, so there
    // is nothing to restore.
    converted_ = pageCount_ > 0;
    return true;
}

// Puts the pages back into their sheets. The tables serve for one attempt: they are cleared at the
// end whatever the result, because they describe only the document as it was taken apart.
bool LayoutPagesDoc::Restore(int, int) {
    DBG_TRACE_SCOPE("LayoutPagesDoc::Restore");
    // Cleared first, so that a save notification arriving later finds the record unconverted and
    // does not start a second restore.
    converted_ = false;
    PDDoc doc = AVDocGetPDDoc(doc_);
    if (!doc) {
        Clear();
        return true;
    }
    bool result = false;
    {
        busy_ = true;
        PDFTool tool(doc, FilePath(tempFolder_.c_str()), messages_, nullptr, nullptr, FilePath());
        // Only tables that still describe the document's pages are put back; without flags
        // (pages were inserted or deleted since) every page goes back.
        const size_t pages = pageValues_.size();
        // Every count has to agree with the live document, since the tables are matched to pages
        // by index alone. With tables for 8 pages and 9 pages in the document, nothing is put back
        // and the result is false.
        if (!messages_->hasErrors() && sheetCount_ > 0 &&
            static_cast<size_t>(pageCount_) == pages && pageCodes_.size() == pages &&
            tool.numPages() == pageCount_ && (!hasChanged_ || changed_.size() == pages)) {
            // A vector of char rather than of bool, whose packed bits could not be passed as an
            // array. The comparison below makes each byte exactly 0 or 1, as reading it as bool
            // requires.
            std::vector<char> putBack(changed_.size());
            for (size_t i = 0; i < changed_.size(); ++i)
                putBack[i] = changed_[i] != 0;
            result = tool.replaceImposedPages(
                sheetCount_, sheetTable_.data(), pageCount_, pageValues_.data(), pageCodes_.data(),
                hasChanged_ ? reinterpret_cast<const bool*>(putBack.data()) : nullptr, nullptr,
                nullptr, static_cast<int32_t>(pages));
        }
        busy_ = false;
    }
    Clear();
    return result;
}

void LayoutPagesDoc::OnPageContentsChanged(int32_t page) {
    // While the sheets are whole, page numbers mean sheets and not entries of changed_. Without
    // flags every page goes back anyway, so there is nothing to note.
    if (busy_ || !converted_ || !hasChanged_)
        return;
    if (page >= 0 && page < pageCount_ && static_cast<size_t>(page) < changed_.size())
        changed_[static_cast<size_t>(page)] = 1;
}

void LayoutPagesDoc::OnPagesChanged(PDDoc doc, int32_t op, int32_t first, int32_t last) {
    if (busy_ || !converted_)
        return;
    const ASInt32 pages = PDDocGetNumPages(doc);
    // An operation that leaves the page count alone only sets flags; the range is clamped to the
    // table, so a last beyond the end is cut to pageCount_ - 1.
    if (op != pdOpInsertPages && op != pdOpDeletePages && pageCount_ == pages) {
        // A move is reported with every page it shifted, first..last.
        if (hasChanged_)
            for (int32_t i = std::max(first, 0); i <= std::min(last, pageCount_ - 1); ++i)
                changed_[static_cast<size_t>(i)] = 1;
        return;
    }
    // Pages came or went: the flags go and the way back puts every page back. The places
    // follow the pages: those after an inserted page move up, a deleted page's place goes with
    // it (its sheet keeps the page as it was taken apart), and an inserted page has none, so
    // that the way back refuses it rather than putting a page into another one's place.
    changed_.clear();
    hasChanged_ = false;
    const int32_t count = static_cast<int32_t>(pageValues_.size());
    // The tables follow only if the reported range explains the new count. From 8 pages, an insert
    // of 2..3 giving 10 fits (10 - 8 = 3 - 2 + 1): entries 2 and 3 become -1 and the old entry 2
    // moves to 4. first may equal count, which appends.
    if (op == pdOpInsertPages && first >= 0 && first <= count && last >= first &&
        pages - count == last - first + 1) {
        pageValues_.insert(pageValues_.begin() + first, static_cast<size_t>(last - first + 1), -1);
        pageCodes_.insert(pageCodes_.begin() + first, static_cast<size_t>(last - first + 1),
                          ASAtomNull);
    } else if (op == pdOpDeletePages && first >= 0 && last >= first && last < count &&
               count - pages == last - first + 1) {
        // Deleting 1..2 of 8 pages leaves 6, and the old entry 3 becomes entry 1. Both tables have
        // to be cut alike, as one index addresses both.
        pageValues_.erase(pageValues_.begin() + first, pageValues_.begin() + last + 1);
        pageCodes_.erase(pageCodes_.begin() + first, pageCodes_.begin() + last + 1);
    }
    // Set even when neither case above fitted. The tables then keep their old size, and the
    // mismatch makes Restore refuse instead of pairing pages with wrong places.
    pageCount_ = pages;
}

void LayoutPagesDoc::OnPagesMoved(PDDoc, int32_t after, int32_t first, int32_t last) {
    if (busy_ || !converted_ || !hasChanged_)
        return;
    // A block moved towards the front also shifts the pages it jumps over. Moving 5..6 behind page
    // 1 makes first 2, so 2..6 are flagged.
    if (after < first)
        first = after + 1;
    else
        last = last + (after - first + 1);
    for (int32_t i = std::max(first, 0); i <= std::min(last, pageCount_ - 1); ++i)
        changed_[static_cast<size_t>(i)] = 1;
}

// ---- LayoutPagesHooks ----

namespace {

void onActiveDoc(AVDoc, void* data) {
    static_cast<LayoutPagesHooks*>(data)->OnActiveDocChanged();
}

void onPageContents(PDPage page, void* data) {
    static_cast<LayoutPagesHooks*>(data)->OnPageContentsChanged(page);
}

void onDocSaved(PDDoc doc, ASInt32, void* data) {
    static_cast<LayoutPagesHooks*>(data)->OnDocSaved(doc);
}

// Shares the handler of the finished save. The restore done here leaves the record unconverted, so
// the later notification has no more work.
void onDocWillSave(PDDoc doc, void* data) {
    static_cast<LayoutPagesHooks*>(data)->OnDocSaved(doc);
}

void onPagesChanged(PDDoc doc, PDOperation op, ASInt32 first, ASInt32 last, ASInt32,
                    void* data) {
    static_cast<LayoutPagesHooks*>(data)->OnPagesChanged(doc, op, first, last);
}

void onPagesMoved(PDDoc doc, ASInt32 after, ASInt32 first, ASInt32 last, ASInt32, void* data) {
    static_cast<LayoutPagesHooks*>(data)->OnPagesMoved(doc, after, first, last);
}

void onDocClosed(AVDoc, void* data) {
    static_cast<LayoutPagesHooks*>(data)->OnActiveDocChanged();
}

// What the destructor needs to undo a registration: the host finds it by selector, callback and
// client data together, so the very same callback has to be kept.
struct Registration {
    NSelector selector;
    ASCallback proc;
};

std::vector<Registration>& registrations() {
    static std::vector<Registration> r;
    return r;
}

} // namespace

LayoutPagesHooks::LayoutPagesHooks()
    : messages_(std::make_unique<AnyInfo>()), tempFolder_(getTempDir()) {
    auto add = [this](NSelector s, ASCallback proc) {
        AVAppRegisterNotification(s, gExtensionID, proc, this);
        registrations().push_back({s, proc});
    };
    add(AVDocDidActivateNSEL, ASCallbackCreateProto(&onActiveDoc));
    add(PDPageContentsDidChangeNSEL, ASCallbackCreateProto(&onPageContents));
    // The sheets go back before the file is written: a save of the layout pages would keep
    // the loose pages, and a save that drops unused objects the sheets they go back into.
    add(PDDocWillSaveNSEL, ASCallbackCreateProto(&onDocWillSave));
    add(PDDocDidSaveNSEL, ASCallbackCreateProto(&onDocSaved));
    add(PDDocDidChangePagesNSEL, ASCallbackCreateProto(&onPagesChanged));
    add(PDDocDidMovePagesNSEL, ASCallbackCreateProto(&onPagesMoved));
    // A closed view must not stay behind in the list.
    add(AVDocDidCloseNSEL, ASCallbackCreateProto(&onDocClosed));
    // Set before the selection server is registered, because getType answers with this atom as
    // soon as the host asks.
    typeAtom() = ASAtomFromString("KRVS:LayoutPages21");
    type_ = typeAtom();
    // Static because the host keeps the pointer to this record after the registration call
    // returns.
    static AVDocSelectionServerRec server{};
    server.size = sizeof server;
    server.GetType = ASCallbackCreateProto(&getType);
    AVDocRegisterSelectionServer(&server);
}

// Each callback is unregistered before it is destroyed; the other way round the host would still
// hold a destroyed one.
LayoutPagesHooks::~LayoutPagesHooks() {
    for (const Registration& r : registrations()) {
        AVAppUnregisterNotification(r.selector, gExtensionID, r.proc, this);
        ASCallbackDestroy(r.proc);
    }
    registrations().clear();
}

// Can be called again: the object is made once, and each call rebuilds the records. That also
// picks up documents opened before the hooks existed.
void LayoutPagesHooks::Create() {
    DBG_TRACE_SCOPE("LayoutPagesHooks::Create");
    if (!instance())
        instance().reset(new LayoutPagesHooks());
    instance()->OnActiveDocChanged();
}

void LayoutPagesHooks::Destroy() {
    instance().reset();
}

LayoutPagesHooks* LayoutPagesHooks::Instance() {
    return instance().get();
}

// OnActiveDocChanged puts the active document first, so slot 0 is its record, or null when it is
// not an imposed sheet.
LayoutPagesDoc* LayoutPagesHooks::ActiveRecord() const {
    return records_.empty() ? nullptr : records_[0].get();
}

bool LayoutPagesHooks::IsEnabled() {
    LayoutPagesHooks* h = Instance();
    return h && h->ActiveRecord() && !h->messages_->hasErrors();
}

bool LayoutPagesHooks::IsMarked() {
    LayoutPagesHooks* h = Instance();
    return h && h->ActiveRecord() && h->ActiveRecord()->IsConverted();
}

// One command for both directions: it restores a document already taken apart and takes apart one
// that is not.
void LayoutPagesHooks::Execute() {
    DBG_TRACE_SCOPE("LayoutPagesHooks::Execute");
    LayoutPagesHooks* h = Instance();
    if (!h)
        return;
    if (LayoutPagesDoc* record = h->ActiveRecord()) {
        showCursor(MOVE_CURSOR_ID, false);
        DURING
        if (record->IsConverted())
            record->Restore(0, 0);
        else
            record->Prepare(0, 0);
        HANDLER
        DBG_TRACE(DBG::LEVEL_ERROR, "LayoutPagesHooks::Execute", "host error " << ERRORCODE);
        // After a host error the tables may be half filled, so they are dropped rather than used
        // for a later restore.
        record->Clear();
        END_HANDLER
        showCursor(ARROW_CURSOR, true);
    }
    // Errors left in the shared messages would disable the command through IsEnabled and make the
    // next Prepare or Restore give up at once.
    h->messages_->clear();
}

LayoutPagesDoc* LayoutPagesHooks::FindDoc(PDDoc doc) const {
    if (!doc)
        return nullptr;
    // docs_ and records_ run in parallel, with a null record for a document that is not an imposed
    // sheet. The dead test comes before the document is asked for its PDDoc.
    for (size_t i = 0; i < docs_.size(); ++i)
        if (records_[i] && !isDead(docs_[i]) && AVDocGetPDDoc(docs_[i]) == doc)
            return records_[i].get();
    return nullptr;
}

// Rebuilds the list of open documents, active one first, and carries existing records over by
// their AVDoc. A converted document thereby keeps its tables when the user switches windows.
void LayoutPagesHooks::OnActiveDocChanged() {
    DBG_TRACE_SCOPE("LayoutPagesHooks::OnActiveDocChanged");
    std::vector<AVDoc> docs;
    if (AVDoc active = AVAppGetActiveDoc()) {
        if (!isDead(active))
            docs.push_back(active);
        struct Walk {
            std::vector<AVDoc>* docs;
        } walk{&docs};
        enumDocs(
            [](AVDoc d, void* data) -> ASBool {
                auto* w = static_cast<Walk*>(data);
                // The walk meets the active document again; without this test it would get a
                // second slot.
                if (!isDead(d) && std::find(w->docs->begin(), w->docs->end(), d) == w->docs->end())
                    w->docs->push_back(d);
                return true;
            },
            &walk);
    } else {
        enumDocs(
            [](AVDoc d, void* data) -> ASBool {
                if (!isDead(d))
                    static_cast<std::vector<AVDoc>*>(data)->push_back(d);
                return true;
            },
            &docs);
    }
    // Records follow their documents; those of documents gone are dropped.
    std::vector<std::unique_ptr<LayoutPagesDoc>> records(docs.size());
    for (size_t i = 0; i < docs.size(); ++i) {
        for (size_t k = 0; k < docs_.size(); ++k)
            if (docs_[k] == docs[i] && records_[k]) {
                records[i] = std::move(records_[k]);
                break;
            }
        // Only a document without a record is examined. A carried-over record is kept untested,
        // since a document taken apart may no longer look like a sheet.
        if (!records[i] && IsImposedSheetDoc(docs[i]))
            records[i] = std::make_unique<LayoutPagesDoc>(docs[i], messages_.get(), tempFolder_);
    }
    docs_ = std::move(docs);
    // Replaced together with docs_ to keep the indexes aligned. Records not moved over are
    // destroyed here.
    records_ = std::move(records);
    messages_->clear();
}

void LayoutPagesHooks::OnPageContentsChanged(PDPage page) {
    if (!page)
        return;
    // The page number counts from 0, as the flags in the record do.
    if (LayoutPagesDoc* record = FindDoc(PDPageGetDoc(page)))
        record->OnPageContentsChanged(PDPageGetNumber(page));
}

void LayoutPagesHooks::OnDocSaved(PDDoc doc) {
    if (LayoutPagesDoc* record = FindDoc(doc))
        if (record->IsConverted())
            record->Restore(0, 0);
}

void LayoutPagesHooks::OnPagesChanged(PDDoc doc, int32_t op, int32_t first, int32_t last) {
    if (LayoutPagesDoc* record = FindDoc(doc))
        record->OnPagesChanged(doc, op, first, last);
}

void LayoutPagesHooks::OnPagesMoved(PDDoc doc, int32_t after, int32_t first, int32_t last) {
    if (LayoutPagesDoc* record = FindDoc(doc))
        record->OnPagesMoved(doc, after, first, last);
}
