// The message list over a toolkit list control: level icons, breaking long messages into rows
// and re-breaking them for a new column width.
#include "toolui/report_wx_list.h"

#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "base/code_page.h"
#include "base/fp_string_table.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/tool_environment.h"

namespace {

// The usable width of column 0: its width less the icon and the margins.
constexpr int kReportMargin = 23;
constexpr int kReportProbe = 10;
// The column's least width, where the list has less room: a few characters a row.
constexpr int kLeastColumn = 20;
const wchar_t kReportPunctuation[] = L",;.?!:-";

int reportImageOf(wxListCtrl* list, long row) {
    wxListItem info;
    info.SetId(row);
    info.SetMask(wxLIST_MASK_IMAGE);
    if (!list->GetItem(info))
        return -1;
    return info.GetImage();
}

// The last index of c among the first n characters, -1 when none.
int reportLastOf(const std::wstring& s, size_t n, wchar_t c) {
    n = std::min(n, s.size());
    for (size_t i = n; i-- > 0;)
        if (s[i] == c)
            return static_cast<int>(i);
    return -1;
}

// The length of the first row of a text whose first n characters are at least as wide as the
// column: after the last blank, after the last path separator of the line when it comes later,
// or after punctuation, when that lies in the last 40 percent of the line; else one character
// before the width limit.
size_t reportLineLength(const std::wstring& candidate, int n) {
    int s = reportLastOf(candidate, n, L' ');
    int b = std::max(reportLastOf(candidate, n, L'\\'), reportLastOf(candidate, n, L'/'));
    // "<folder>\name": the break falls before the '<'.
    if (b > 0 && reportLastOf(candidate, n, L'<') == b - 1)
        b -= 2;
    int brk = (s > 0 && b > 0 && s < b) ? b : s;
    if (brk + 1 < n)
        ++brk;
    const int q = 4 * n / 10;
    if (brk > 0 && brk + q > n)
        return static_cast<size_t>(brk);
    for (const wchar_t* p = kReportPunctuation; *p; ++p) {
        const int at = reportLastOf(candidate, static_cast<size_t>(n - 1), *p) + 1;
        if (at > brk && at < n)
            brk = at;
    }
    if (brk > 0 && brk + q > n)
        return static_cast<size_t>(brk);
    return static_cast<size_t>(n - 1);
}

} // namespace

ReportWxList::ReportWxList(wxListCtrl* listCtrl) : list_(listCtrl) {
    wxBitmap icons[4];
    for (int i = 0; i < 4; ++i)
        icons[i] = DialogWxBasic::LoadToolBitmap(501 + i);
    const int side = icons[0].IsOk() && icons[0].GetHeight() > 0 ? icons[0].GetHeight() : 16;
    images_ = std::make_unique<wxImageList>(side, side, true);
    for (wxBitmap& icon : icons) {
        if (!icon.IsOk() || icon.GetWidth() != side || icon.GetHeight() != side)
            icon = DialogWxBasic::MakeSwatchBitmap(side, side, *wxWHITE, *wxWHITE);
        images_->Add(icon);
    }
    // Levels 4 and 5: blank squares.
    for (int i = 0; i < 2; ++i)
        images_->Add(DialogWxBasic::MakeSwatchBitmap(side, side, *wxWHITE, *wxWHITE));
    if (list_) {
        list_->SetImageList(images_.get(), wxIMAGE_LIST_SMALL);
        fill_ = DialogWxBasic::FillFirstColumn(list_, DialogWxBasic::FirstColumn::Wrapped,
                                               kLeastColumn, [this] { Rewrap(); });
    }
}

ReportWxList::~ReportWxList() {
    if (list_)
        list_->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

void ReportWxList::repaint() {
    list_->Refresh();
    list_->Update();
}

int ReportWxList::insertRow(const std::wstring& text, int image) {
    const long at = list_->GetItemCount();
    return static_cast<int>(list_->InsertItem(at, wxString(text), image));
}

int ReportWxList::AddText(int level, const wchar_t* text, ReportRepeat repeat) {
    if (!list_ || !text)
        return 0;
    if (companion && level >= 0 && level <= 3 && !list_->IsShown()) {
        list_->Show();
        companion->Hide();
        if (wxWindow* parent = companion->GetParent())
            parent->Layout();
    }
    return addRows(level, text, repeat);
}

int ReportWxList::addRows(int level, std::wstring text, ReportRepeat repeat, Rows rows) {
    const int count = list_->GetItemCount();
    if (repeat == ReportRepeat::Skip && count > 0 &&
        list_->GetItemText(count - 1).ToStdWstring() == text)
        return count;
    for (wchar_t& c : text)
        if (c < 0x20)
            c = L' ';
    wxClientDC dc(list_);
    dc.SetFont(list_->GetFont());
    const int available = list_->GetColumnWidth(0) - kReportMargin;
    // The whole text is measured once; each row then measures only a window of the rest a
    // little longer than that estimate says fits, so a long message costs a few short layouts
    // per row instead of one of its whole rest. A row is still measured as it is drawn: from
    // its own first character.
    wxArrayInt whole;
    if (!text.empty())
        dc.GetPartialTextExtents(wxString(text), whole);
    const int total = static_cast<int>(text.size());
    int last = 0;
    if (text.empty() || whole.back() <= available) {
        last = insertRow(text, level);
    } else {
        int offset = 0;
        int image = level;
        wxArrayInt widths;
        while (kReportProbe <= total - offset) {
            const int restSize = total - offset;
            const int base = offset > 0 ? whole[offset - 1] : 0;
            int estimate = kReportProbe;
            while (estimate <= restSize && whole[offset + estimate - 1] - base < available)
                ++estimate;
            // The first n (from 10 on) whose first n characters are at least as wide as the
            // column; none when the whole rest is narrower.
            int window = std::min(restSize, estimate + 8);
            int n = 0;
            for (;;) {
                widths.clear();
                dc.GetPartialTextExtents(wxString(text.substr(offset, window)), widths);
                n = kReportProbe;
                while (n <= window && widths[n - 1] < available)
                    ++n;
                if (n <= window || window == restSize)
                    break;
                window = restSize;
            }
            if (n > restSize)
                break;
            const std::wstring rest = text.substr(static_cast<size_t>(offset));
            const int length = static_cast<int>(reportLineLength(rest, n));
            last = insertRow(rest.substr(0, static_cast<size_t>(length)), image);
            image = kReportContinuation;
            offset += length;
        }
        if (offset < total || image == level)
            last = insertRow(text.substr(static_cast<size_t>(offset)), image);
    }
    if (rows == Rows::Shown) {
        list_->EnsureVisible(last);
        repaint();
    }
    return last;
}

int ReportWxList::AddNarrowText(int level, const char* text, ReportRepeat repeat) {
    if (!text)
        return 0;
    std::string narrow = text;
    if (std::strncmp(text, "IDS_", 4) == 0)
        narrow = AppText(text);
    std::wstring wide;
    WStringAssignMultiByte(wide, narrow);
    if (wide.empty())
        return 0;
    if (wide.size() >= kBufferSize)
        wide.resize(kBufferSize - 1);
    std::wmemcpy(wide_, wide.c_str(), wide.size() + 1);
    return AddText(level, wide_, repeat);
}

int ReportWxList::AddMessage(int level, const char* key, const char* argument) {
    const std::string format = AppText(key);
    // Room for a row's characters at four bytes each: the row cuts the message by characters.
    const std::string message =
        argument && *argument ? FormatWithText(format.c_str(), argument, 4 * kBufferSize) : format;
    return AddNarrowText(level, message.c_str(), ReportRepeat::Add);
}

int ReportWxList::AddMessageW(int level, const char* key, const wchar_t* argument) {
    std::string narrow;
    if (argument)
        StringAssignWide(narrow, argument);
    return AddMessage(level, key, narrow.c_str());
}

int ReportWxList::AddFormatted(int level, const char* key, int32_t value) {
    FormatWithInteger(narrow_, sizeof narrow_, AppText(key).c_str(), value);
    return AddNarrowText(level, narrow_, ReportRepeat::Add);
}

std::wstring ReportWxList::GetRowText(int row) {
    if (!list_ || row < 0 || row >= list_->GetItemCount())
        return std::wstring();
    return list_->GetItemText(row).ToStdWstring();
}

void ReportWxList::DeleteMessage(int row) {
    if (!list_ || row < 0 || row >= list_->GetItemCount())
        return;
    list_->DeleteItem(row);
    while (row < list_->GetItemCount() && reportImageOf(list_, row) == kReportContinuation)
        list_->DeleteItem(row);
    repaint();
}

void ReportWxList::RemoveLastIfLevel(int level) {
    if (!list_)
        return;
    long first = list_->GetItemCount() - 1;
    while (first >= 0 && reportImageOf(list_, first) == kReportContinuation)
        --first;
    if (first >= 0 && reportImageOf(list_, first) == level) {
        while (list_->GetItemCount() > first)
            list_->DeleteItem(list_->GetItemCount() - 1);
        if (first > 0)
            list_->EnsureVisible(first - 1);
    }
    repaint();
}

void ReportWxList::RemoveLastMessages(int count) {
    if (!list_)
        return;
    while (count > 0 && list_->GetItemCount() > 0) {
        const long row = list_->GetItemCount() - 1;
        if (reportImageOf(list_, row) != kReportContinuation)
            --count;
        list_->DeleteItem(row);
    }
    repaint();
}

int ReportWxList::GetRowCount() {
    return list_ ? list_->GetItemCount() : 0;
}

void ReportWxList::Clear() {
    if (!list_)
        return;
    if (list_->GetItemCount() > 0) {
        list_->DeleteAllItems();
        repaint();
    }
    if (companion && list_->IsShown()) {
        list_->Hide();
        companion->Show();
        if (wxWindow* parent = companion->GetParent())
            parent->Layout();
    }
}

bool ReportWxList::HasLevel(int level) {
    if (!list_)
        return false;
    for (long row = 0; row < list_->GetItemCount(); ++row)
        if (reportImageOf(list_, row) == level)
            return true;
    return false;
}

void ReportWxList::FitColumn() {
    if (!list_)
        return;
    if (DialogWxBasic::FitFirstColumn(list_, DialogWxBasic::FirstColumn::Wrapped, kLeastColumn))
        Rewrap();
}

void ReportWxList::Rewrap() {
    if (!list_ || list_->GetItemCount() == 0)
        return;
    const long top = list_->GetTopItem();
    const long count = list_->GetItemCount();
    struct Row {
        std::wstring text;
        int image;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(count));
    for (long row = 0; row < count; ++row)
        rows.push_back({list_->GetItemText(row).ToStdWstring(), reportImageOf(list_, row)});
    list_->Freeze();
    list_->DeleteAllItems();
    for (size_t i = 0; i < rows.size();) {
        std::wstring text = rows[i].text;
        const int image = rows[i].image;
        size_t j = i + 1;
        while (j < rows.size() && rows[j].image == kReportContinuation)
            text += rows[j++].text;
        addRows(image, text, ReportRepeat::Add, Rows::Unpainted);
        i = j;
    }
    list_->Thaw();
    if (top >= 0 && top < count && top < list_->GetItemCount())
        list_->EnsureVisible(top);
    repaint();
}
