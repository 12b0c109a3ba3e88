// The message list over a list control of the toolkit: each message gets its level's icon; a
// text wider than column 0 is broken into rows, the rows after the first carrying the blank
// continuation icon, so that whole messages can later be deleted, counted and broken anew. The
// rows of a message joined in order give the text back (control characters as blanks).
//
// The owning window makes the list control (report mode, one column 0 with an empty header)
// and may set a companion window shown in the list's place while
// the list has no messages. The column takes the list's width as the list's size changes and
// as rows come and go, the messages broken anew at it. The list control and the companion are
// not owned.
#pragma once

#include <memory>

#include "toolui/dialog_wx_basic.h"
#include "toolui/report_list.h"

class wxImageList;
class wxWindow;

class ReportWxList : public ReportList {
public:
    static constexpr size_t kBufferSize = 1024;

    explicit ReportWxList(wxListCtrl* listCtrl);
    ~ReportWxList() override;
    ReportWxList(const ReportWxList&) = delete;
    ReportWxList& operator=(const ReportWxList&) = delete;

    int AddText(int level, const wchar_t* text, ReportRepeat repeat) override;
    int AddNarrowText(int level, const char* text, ReportRepeat repeat) override;
    int AddMessageW(int level, const char* key, const wchar_t* argument) override;
    int AddMessage(int level, const char* key, const char* argument) override;
    int AddFormatted(int level, const char* key, int32_t value) override;
    std::wstring GetRowText(int row) override;
    void DeleteMessage(int row) override;
    void RemoveLastIfLevel(int level) override;
    void RemoveLastMessages(int count) override;
    int GetRowCount() override;
    void Clear() override;
    bool HasLevel(int level) override;
    void FitColumn() override;
    void Rewrap() override;
    wxListCtrl* GetListCtrl() override { return list_; }
    char* GetTextBuffer() override { return narrow_; }

    // Shown in place of the list while it has no messages; set by the owner.
    wxWindow* companion = nullptr;

private:
    // Shown: the last row is scrolled into view and the list painted; Unpainted leaves that to
    // the caller (a rebuild of every row).
    enum class Rows : bool { Unpainted, Shown };
    int addRows(int level, std::wstring text, ReportRepeat repeat, Rows rows = Rows::Shown);
    int insertRow(const std::wstring& text, int image);
    void repaint();

    char narrow_[kBufferSize] = {};
    wchar_t wide_[kBufferSize] = {};
    wxListCtrl* list_;
    std::unique_ptr<wxImageList> images_;
    std::shared_ptr<DialogWxBasic::FirstColumnFill> fill_;
};
