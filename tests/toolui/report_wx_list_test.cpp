// The message list over a list control in a monospaced font, so that widths become character
// counts: where long messages break (blanks, path separators, punctuation, the 40 percent rule),
// rows joined give the text back, re-breaking after widening, removals, the companion window,
// and language texts whose conversions do not match their argument.
#include "toolui/report_wx_list.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/fp_string_table.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/tool_environment.h"

namespace {

class ReportListTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        frame_ = new wxFrame(GetAcrobatFrame(), wxID_ANY, "messages", wxDefaultPosition,
                             wxSize(700, 400));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        list_ = new wxListCtrl(frame_, wxID_ANY, wxDefaultPosition, wxSize(650, 300),
                               wxLC_REPORT | wxLC_NO_HEADER);
        list_->SetFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
        list_->InsertColumn(0, wxEmptyString);
        companion_ = new wxStaticText(frame_, wxID_ANY, "No messages");
        sizer->Add(list_, 1, wxEXPAND);
        sizer->Add(companion_, 0);
        frame_->SetSizer(sizer);
        messages_ = std::make_unique<ReportWxList>(list_);
        setColumnChars(20);
    }
    void TearDown() override {
        if (tableSet_)
            delete SetStringTable(previousTable_);
        messages_.reset();
        if (frame_)
            frame_->Destroy();
        fptest::pumpWindows();
    }
    // Column 0 is as wide as `chars` characters of the list's font plus the icon's margin.
    void setColumnChars(int chars) {
        wxClientDC dc(list_);
        dc.SetFont(list_->GetFont());
        list_->SetColumnWidth(0,
                              dc.GetTextExtent(wxString(static_cast<size_t>(chars), 'M')).x + 23);
    }
    // The language table holds these texts (key=value lines) until the test ends.
    void useTexts(const char* lines) {
        const std::filesystem::path file = textsDir_ / "texts.properties";
        fptest::writeFile(file, lines);
        auto* table = new FPStringTable();
        ASSERT_TRUE(table->Load(file.c_str(), 0));
        previousTable_ = SetStringTable(table);
        tableSet_ = true;
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < messages_->GetRowCount(); ++i)
            out.push_back(wxString(messages_->GetRowText(i)).utf8_string());
        return out;
    }
    std::vector<int> images() const {
        std::vector<int> out;
        for (long i = 0; i < list_->GetItemCount(); ++i) {
            wxListItem item;
            item.SetId(i);
            item.SetMask(wxLIST_MASK_IMAGE);
            list_->GetItem(item);
            out.push_back(item.GetImage());
        }
        return out;
    }

    wxFrame* frame_ = nullptr;
    wxListCtrl* list_ = nullptr;
    wxStaticText* companion_ = nullptr;
    std::unique_ptr<ReportWxList> messages_;
    fptest::TempDir textsDir_;
    FPStringTable* previousTable_ = nullptr;
    bool tableSet_ = false;
};

} // namespace

TEST_F(ReportListTest, BreaksLongMessagesAndJoinsThemBack) {
    struct Case {
        const char* name;
        const wchar_t* text;
        std::vector<std::string> rows;
    };
    // Column of 20 characters: a candidate line is the first 20; 40 percent of it is 8.
    const Case cases[] = {
        {"fits", L"short enough", {"short enough"}},
        {"exactly the width", L"twenty characters!!!", {"twenty characters!!!"}},
        {"after the last blank, which stays above",
         L"one two three four five six seven",
         {"one two three four ", "five six seven"}},
        {"after a backslash later than the last blank",
         L"see C:\\Prepress\\Jobs\\Gold\\file.pdf",
         {"see C:\\Prepress\\", "Jobs\\Gold\\file.pdf"}},
        {"after a slash too",
         L"see /data/prepress/jobs/gold/file.pdf",
         {"see /data/prepress/", "jobs/gold/file.pdf"}},
        {"before a '<' that stands before the separator",
         L"ab cd ef gh ij<\\klmnop",
         {"ab cd ef gh ij", "<\\klmnop"}},
        {"no blank: after late punctuation",
         L"abcdefghijklmnop,qrstuvwxyz",
         {"abcdefghijklmnop,", "qrstuvwxyz"}},
        {"no blank, early punctuation: one before the limit",
         L"ab,cdefghijklmnopqrstuvwxyz",
         {"ab,cdefghijklmnopqr", "stuvwxyz"}},
        {"early blank, no punctuation: one before the limit",
         L"ab cdefghijklmnopqrstuvwxyz",
         {"ab cdefghijklmnopqr", "stuvwxyz"}},
        {"no backslash break without a blank",
         L"abcdefghijklm\\nopqrstuvwxyz",
         {"abcdefghijklm\\nopqr", "stuvwxyz"}},
        {"control characters become blanks", L"tab\there\nnew", {"tab here new"}},
        {"three rows",
         L"alpha beta gamma delta epsilon zeta eta theta iota",
         {"alpha beta gamma ", "delta epsilon zeta ", "eta theta iota"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_->Clear();
        const int last = messages_->AddText(kReportWarning, c.text, ReportRepeat::Add);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(last, static_cast<int>(c.rows.size()) - 1);
        std::string joined;
        for (const std::string& r : rows())
            joined += r;
        std::wstring expected = c.text;
        for (wchar_t& ch : expected)
            if (ch < 0x20)
                ch = L' ';
        EXPECT_EQ(wxString::FromUTF8(joined).ToStdWstring(), expected);
        // The first row carries the level, the others the continuation icon.
        std::vector<int> levels(c.rows.size(), kReportContinuation);
        levels[0] = kReportWarning;
        EXPECT_EQ(images(), levels);
        EXPECT_EQ(messages_->HasLevel(kReportContinuation), c.rows.size() > 1);
    }
}

TEST_F(ReportListTest, RepeatsRemovalsAndRewrapping) {
    messages_->AddText(kReportInfo, L"first", ReportRepeat::Skip);
    EXPECT_EQ(messages_->AddText(kReportInfo, L"first", ReportRepeat::Skip), 1); // not repeated
    EXPECT_EQ(messages_->GetRowCount(), 1);
    messages_->AddText(kReportError, L"alpha beta gamma delta epsilon zeta eta theta iota",
                       ReportRepeat::Add);
    messages_->AddText(kReportWarning, L"a warning", ReportRepeat::Add);
    EXPECT_EQ(messages_->GetRowCount(), 5);
    // Only a warning at the end goes.
    messages_->RemoveLastIfLevel(kReportError);
    EXPECT_EQ(messages_->GetRowCount(), 5);
    messages_->RemoveLastIfLevel(kReportWarning);
    EXPECT_EQ(messages_->GetRowCount(), 4);
    // Widening the column joins the broken message into one row of its level.
    setColumnChars(80);
    messages_->Rewrap();
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "first", "alpha beta gamma delta epsilon zeta eta theta iota"}));
    EXPECT_EQ(images(), (std::vector<int>{kReportInfo, kReportError}));
    setColumnChars(20);
    messages_->Rewrap();
    EXPECT_EQ(messages_->GetRowCount(), 4);
    // The last message goes with its continuation rows.
    messages_->RemoveLastMessages(1);
    EXPECT_EQ(rows(), std::vector<std::string>{"first"});
    messages_->AddText(kReportError, L"alpha beta gamma delta epsilon zeta eta theta iota",
                       ReportRepeat::Add);
    messages_->AddText(kReportInfo, L"last", ReportRepeat::Add);
    messages_->DeleteMessage(1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"first", "last"}));
    messages_->DeleteMessage(7); // outside the list: nothing
    EXPECT_EQ(messages_->GetRowCount(), 2);
    EXPECT_EQ(messages_->GetRowText(9), L"");
}

TEST_F(ReportListTest, CompanionShowsWhileTheListIsEmpty) {
    messages_->companion = companion_;
    frame_->Show();
    messages_->AddText(kReportInfo, L"shown", ReportRepeat::Add);
    messages_->Clear();
    EXPECT_FALSE(list_->IsShown());
    EXPECT_TRUE(companion_->IsShown());
    // A status line leaves the companion in place; a message of level 0 to 3 swaps them.
    messages_->AddText(kReportStatus, L"status", ReportRepeat::Add);
    EXPECT_FALSE(list_->IsShown());
    messages_->AddText(kReportError, L"error", ReportRepeat::Add);
    EXPECT_TRUE(list_->IsShown());
    EXPECT_FALSE(companion_->IsShown());
}

TEST_F(ReportListTest, LanguageTextsAreFilledOnlyWhenTheirConversionsFitTheArgument) {
    useTexts("IDS_T_TEXT=Set %s deleted.\n"
             "IDS_T_INT_FOR_TEXT=Deleted %d sets of\n"
             "IDS_T_TWO=%s and %s\n"
             "IDS_T_COUNT=%d pages\n"
             "IDS_T_TEXT_FOR_INT=Page %s\n"
             "IDS_T_WRITE=%n written\n"
             "IDS_T_PERCENT=100%% of %s\n"
             "IDS_T_WIDE=%5.2s|\n");
    setColumnChars(80);
    struct Case {
        const char* key;
        bool integer;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"IDS_T_TEXT", false, "Gold", "Set Gold deleted."},
        {"IDS_T_INT_FOR_TEXT", false, "Gold", "Deleted %d sets of Gold"},
        {"IDS_T_TWO", false, "Gold", "%s and %s Gold"},
        {"IDS_T_WRITE", false, "Gold", "%n written Gold"},
        {"IDS_T_PERCENT", false, "Gold", "100% of Gold"},
        {"IDS_T_WIDE", false, "Gold", "   Go|"},
        {"IDS_T_COUNT", true, nullptr, "5 pages"},
        {"IDS_T_TEXT_FOR_INT", true, nullptr, "Page %s 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        messages_->Clear();
        if (c.integer)
            messages_->AddFormatted(kReportInfo, c.key, 5);
        else
            messages_->AddMessage(kReportInfo, c.key, c.text);
        ASSERT_EQ(messages_->GetRowCount(), 1);
        EXPECT_EQ(wxString(messages_->GetRowText(0)).utf8_string(), c.shown);
    }
    // A key given as narrow text is looked up; an empty result adds nothing.
    messages_->Clear();
    messages_->AddNarrowText(kReportInfo, "IDS_T_COUNT", ReportRepeat::Add);
    EXPECT_EQ(wxString(messages_->GetRowText(0)).utf8_string(), "%d pages");
    EXPECT_EQ(messages_->AddNarrowText(kReportInfo, "", ReportRepeat::Add), 0);
    EXPECT_EQ(messages_->GetRowCount(), 1);
    // Narrow texts keep every character; texts of 1,024 characters and more are cut.
    messages_->Clear();
    messages_->AddNarrowText(kReportInfo, "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x80\x94 \xE8\x89\xB2",
                             ReportRepeat::Add);
    EXPECT_EQ(wxString(messages_->GetRowText(0)).utf8_string(),
              "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x80\x94 \xE8\x89\xB2");
    setColumnChars(2000);
    messages_->Clear();
    messages_->AddNarrowText(kReportInfo, std::string(1500, 'a').c_str(), ReportRepeat::Add);
    EXPECT_EQ(messages_->GetRowText(0).size(), 1023u);
}

// A long name with characters of two to four bytes reaches the list whole (a message keeps
// 1,023 characters), in the narrow and the wide call alike; cut by its bytes, the message no
// longer decoded as UTF-8 and every accented character showed as two.
TEST_F(ReportListTest, ALongNonASCIINameReachesTheListWhole) {
    useTexts("IDS_T_TEXT=Set %s deleted.\n");
    setColumnChars(2000);
    struct Case {
        const char* what;
        std::wstring name;
    };
    const Case cases[] = {
        {"two-byte characters past 1,023 bytes", std::wstring(700, L'\u00FC')},
        {"three-byte characters past the row", L"a" + std::wstring(2000, L'\u20AC')},
        {"four-byte characters past the row", L"ab" + std::wstring(1100, L'\U0001F600')},
        {"a mix", L"/Gr\u00F6\u00DFe " + std::wstring(300, L'\u00E4') + L" \u65E5\u672C/" +
                      std::wstring(300, L'\u65E5') + L" x.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring expected = L"Set " + c.name + L" deleted.";
        if (expected.size() > 1023)
            expected.resize(1023);
        std::string narrow;
        StringAssignWide(narrow, c.name);
        for (bool wide : {false, true}) {
            messages_->Clear();
            if (wide)
                messages_->AddMessageW(kReportInfo, "IDS_T_TEXT", c.name.c_str());
            else
                messages_->AddMessage(kReportInfo, "IDS_T_TEXT", narrow.c_str());
            // Rows joined give the message back, however many it took.
            std::string joined;
            for (const std::string& r : rows())
                joined += r;
            EXPECT_EQ(wxString::FromUTF8(joined).ToStdWstring(), expected) << "wide " << wide;
        }
    }
}
