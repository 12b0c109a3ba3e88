// The layout-pages command: an imposed sheet open in the host is taken apart into its layout
// pages (one page per placed page) and put back together. One record per open imposed-sheet
// document keeps what the way back needs and which layout pages were changed in between; the
// host's notifications keep the records current.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fpsdk/av_types.h"
#include "fpsdk/pd_types.h"

class AnyInfo;

// Whether the view's document is an imposed sheet the command takes (not a trapped one).
bool IsImposedSheetDoc(AVDoc doc);

// Appends one placement to page's "KRVS_Tools" "Sheet" record, before the placement itself
// (which names its form in the last entry): content pages are taken apart by the command,
// marks (mark true) stay on the sheet. order: the placement's place in the sheet's order.
void AddSheetEntry(PDDoc doc, int32_t page, bool mark, int32_t order);

class LayoutPagesDoc {
public:
    LayoutPagesDoc(AVDoc doc, AnyInfo* messages, const std::string& tempFolder);

    // The document into its layout pages, and back. progress, abort: those of the run
    // (none here). A failure clears the record.
    bool Prepare(int progress, int abort);
    bool Restore(int progress, int abort);
    void Clear();

    // Notification bookkeeping while converted: a page's contents changed; pages of the
    // document changed (op as the host reports it, first..last the pages touched).
    void OnPageContentsChanged(int32_t page);
    void OnPagesChanged(PDDoc doc, int32_t op, int32_t first, int32_t last);
    // Pages first..last were moved to stand after page `after`.
    void OnPagesMoved(PDDoc doc, int32_t after, int32_t first, int32_t last);

    AVDoc GetDoc() const { return doc_; }
    bool IsConverted() const { return converted_; }
    int32_t GetSheetCount() const { return sheetCount_; }
    int32_t GetPageCount() const { return pageCount_; }
    // Null when the flags were dropped.
    const std::vector<unsigned char>* GetChanged() const {
        return hasChanged_ ? &changed_ : nullptr;
    }

private:
    AnyInfo* messages_;
    std::string tempFolder_;
    AVDoc doc_;
    int32_t sheetCount_ = 0;
    std::vector<CosObj> sheetTable_;
    int32_t pageCount_ = 0;
    std::vector<unsigned char> changed_;
    bool hasChanged_ = false;
    std::vector<int32_t> pageValues_;
    std::vector<ASAtom> pageCodes_;
    bool converted_ = false;
    bool busy_ = false; // converting: its own page changes are not edits
};

class LayoutPagesHooks {
public:
    static void Create();
    static void Destroy();
    static LayoutPagesHooks* Instance();
    // The command's procedures on the process-wide instance (nothing, or false, without one).
    static void Execute();
    static bool IsEnabled();
    static bool IsMarked();

    ~LayoutPagesHooks();
    LayoutPagesHooks(const LayoutPagesHooks&) = delete;
    LayoutPagesHooks& operator=(const LayoutPagesHooks&) = delete;

    // The record of the view of doc, or null.
    LayoutPagesDoc* FindDoc(PDDoc doc) const;
    // The record of index 0 (the active document), or null.
    LayoutPagesDoc* ActiveRecord() const;
    int32_t GetCount() const { return static_cast<int32_t>(docs_.size()); }
    const AnyInfo& GetMessages() const { return *messages_; }

    // Notification handlers (also called directly by tests).
    void OnActiveDocChanged();
    void OnPageContentsChanged(PDPage page);
    // Before and after a save: a converted record puts the sheets back.
    void OnDocSaved(PDDoc doc);
    void OnPagesChanged(PDDoc doc, int32_t op, int32_t first, int32_t last);
    void OnPagesMoved(PDDoc doc, int32_t after, int32_t first, int32_t last);

private:
    LayoutPagesHooks();

    std::unique_ptr<AnyInfo> messages_;
    std::string tempFolder_;
    std::vector<AVDoc> docs_;
    std::vector<std::unique_ptr<LayoutPagesDoc>> records_;
    ASAtom type_;
};
