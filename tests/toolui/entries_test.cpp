// The entries of the tool panels driven by the toolkit's char, key and focus events: numeric
// entries (expressions, refused keys, ranges, the no-value marker), length entries in every unit,
// the page-list validator, the narrow-text choice, and the chooser answered through its seam.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/doc/page_range.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_data.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kv_page_range_validator.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_alert.h"

namespace {

// Each test builds its controls as children of `panel_`, so destroying the frame in TearDown takes
// them along and a test need not delete them itself.
class EntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        frame_ = new wxFrame(GetAcrobatFrame(), wxID_ANY, "entries");
        panel_ = new wxPanel(frame_);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp ended early, and the frame pointer is then
        // still null.
        if (frame_)
            frame_->Destroy();
        // Destroy() on a top-level window only queues the deletion, so events are pumped here to
        // let pending work run before the next test.
        fptest::pumpWindows();
    }
    // Types the text into a fresh control (selecting what it holds first, as a user would).
    static int retype(wxTextCtrl* entry, const wxString& text) {
        // With everything selected, the first accepted character replaces the old text. The text
        // "\b" just deletes the selection, which is how the tests empty an entry. The result is
        // the number of refused keys.
        entry->SelectAll();
        return fptest::typeInto(entry, text);
    }
    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
};

// Answers the alert that the next modal loop shows with its first button; counts them.
struct AlertWatch {
    int seen = 0;
    std::wstring message;
    // Must be called before the code that opens the alert: the queued call runs once the alert's
    // modal loop handles pending events, while the caller is still blocked in it. One call answers
    // at most one alert, and if none is modal at that moment it is used up without counting. The
    // lambda holds `this`, so the watch has to outlive it.
    void arm() {
        wxTheApp->CallAfter([this] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* alert = dynamic_cast<QVXDlgAlert*>(w); alert && alert->IsModal()) {
                    ++seen;
                    // The text is read while the alert is still open, before the click answers it.
                    message = alert->message;
                    fptest::clickButton(alert->firstButton);
                    return;
                }
        });
    }
};

} // namespace

TEST_F(EntriesTest, NumberEntriesReadExpressionsLeftToRight) {
    struct Case {
        const char* typed;
        // Keys the entry must reject while the remaining ones still land: "1a2" refuses the 'a'
        // and leaves "12", and "2*-3" refuses the '-' and leaves "2*3", which gives 6.
        int refused;
        double min, max;
        double value;
        const char* shown;
    };
    // Operators have no precedence: "10+5*2" is (10+5)*2 = 30. A division by zero or a missing
    // right operand leaves the left side, so "10/0" gives 10 and "5+" gives 5. A comma counts as
    // the decimal point. `kNoValue` leaves that side of the range open: -20 stays with only a
    // maximum of 100, but becomes 0 once the minimum is 0.
    const Case cases[] = {
        {"10+5*2", 0, kNoValue, kNoValue, 30, "30.00"},
        {"-5", 0, kNoValue, kNoValue, -5, "-5.00"},
        {"10/0", 0, kNoValue, kNoValue, 10, "10.00"},
        {"5+", 0, kNoValue, kNoValue, 5, "5.00"},
        {"1e5", 0, kNoValue, kNoValue, 100000, "100000.00"},
        {"3,5", 0, kNoValue, kNoValue, 3.5, "3.50"},
        {"3,5+1", 0, kNoValue, kNoValue, 4.5, "4.50"},
        {"-", 0, kNoValue, kNoValue, 0, "0.00"},
        {"150", 0, 0, 100, 100, "100.00"},
        {"-20", 0, kNoValue, 100, -20, "-20.00"},
        {"-20", 0, 0, 100, 0, "0.00"},
        // Refused keys: letters, an operator opening the text, two operators side by side.
        {"1a2", 1, kNoValue, kNoValue, 12, "12.00"},
        {"*4", 1, kNoValue, kNoValue, 4, "4.00"},
        {"2*-3", 1, kNoValue, kNoValue, 6, "6.00"},
        {"\xC3\xA4"
         "7",
         1, kNoValue, kNoValue, 7, "7.00"},
        // '1e-5': the '-' ends the part '1e', which does not read: the held value stays.
        {"1e-5", 0, kNoValue, kNoValue, 0, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new control for each case starts with a held value of 0. The "1e-5" case depends on
        // that, because it expects the held value back; a reused control would still hold the 7 of
        // the case before.
        auto* e = new KVUINumberCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, "number", 2);
        e->SetRange(c.min, c.max);
        // The text is converted from UTF-8 first, so a two-byte letter is typed as one character
        // and counts as one refused key.
        EXPECT_EQ(fptest::typeInto(e, wxString::FromUTF8(c.typed)), c.refused);
        EXPECT_DOUBLE_EQ(e->GetValue(), c.value);
        EXPECT_EQ(e->GetText().utf8_string(), c.shown);
        // Once the typed text has been taken in and shown in its final format, the entry must no
        // longer count as edited.
        EXPECT_FALSE(e->IsModified());
        e->Destroy();
    }
}

TEST_F(EntriesTest, NumberEntriesHoldTheirValueUntilEditedAndTrimDecimalsWhenAsked) {
    auto* e = new KVUINumberCtrl(panel_, wxID_ANY, "12", wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "number", 2);
    // An initial text that was never edited reads as the held value, 0.
    EXPECT_DOUBLE_EQ(e->GetValue(), 0);
    // Without fixed decimals the cases below lose one trailing zero, not all of them: 5.250 shows
    // as "5.25", 5.00 as "5.0" and 5.0 as "5", while 5.5 has none to lose.
    e->fixedDecimals = false;
    struct Shown {
        double value;
        int decimals;
        const char* text;
    };
    for (const Shown& s :
         {Shown{5.25, 3, "5.25"}, Shown{5, 2, "5.0"}, Shown{5, 1, "5"}, Shown{5.5, 1, "5.5"}}) {
        e->SetPrecision(s.decimals);
        e->SetValue(s.value);
        EXPECT_EQ(e->GetText(), s.text);
    }
    // A pasted expression that does not read shows the held value again.
    e->SetPrecision(2);
    e->fixedDecimals = true;
    e->SetValue(7);
    // Pasting gets past the key filter. Typed, the '-' would be refused and the text would read as
    // 6, so a paste is needed to bring the unreadable expression into the entry.
    fptest::pasteInto(e, "2*-3");
    EXPECT_DOUBLE_EQ(e->GetValue(), 7);
    EXPECT_EQ(e->GetText(), "7.00");
    // An emptied entry reads 0 (clamped into the range).
    e->SetRange(1, 9);
    retype(e, "\b");
    EXPECT_DOUBLE_EQ(e->GetValue(), 1);
    EXPECT_EQ(e->GetText(), "1.00");
    // Enter is handled as Tab: with a style that takes tabs it inserts one.
    auto* tabs = new KVUINumberCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxTE_PROCESS_TAB, wxDefaultValidator, "tabs", 2);
    // Only the tab style was passed in, so the control has to add this one itself; without it
    // wxWidgets sends no Enter event to a text control.
    EXPECT_TRUE(tabs->HasFlag(wxTE_PROCESS_ENTER));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, tabs->GetId());
    enter.SetEventObject(tabs);
    // ProcessEvent runs the handlers before it returns, so the text can be checked directly
    // afterwards.
    tabs->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(tabs->GetText(), "\t");
}

TEST_F(EntriesTest, IntegerPercentAndRangeEntries) {
    auto* i = new KVUIIntCtrl(panel_, wxID_ANY);
    i->SetValue(5);
    // Puts the caret behind the "5" with nothing selected, so the sign below meets existing text.
    // After SelectAll the same key is accepted, as the first character of "-42".
    i->SetInsertionPointEnd();
    EXPECT_FALSE(fptest::sendChar(i, '-')); // a sign only into an empty or selected text
    EXPECT_FALSE(fptest::sendChar(i, '.'));
    EXPECT_FALSE(fptest::sendChar(i, '+'));
    i->SelectAll();
    EXPECT_EQ(fptest::typeInto(i, "-42"), 0);
    EXPECT_EQ(i->GetValue(), -42);
    i->SetRange(0, 10);
    retype(i, "25");
    EXPECT_EQ(i->GetValue(), 10);
    EXPECT_EQ(i->GetText(), "10");
    retype(i, "\b");
    EXPECT_EQ(i->GetValue(), 0);
    EXPECT_EQ(i->GetText(), ""); // an empty integer entry stays empty
    // The paste brings in a letter, and reading stops there: "7x9" gives 7, not 79.
    fptest::pasteInto(i, "7x9");
    EXPECT_EQ(i->GetValue(), 7);

    auto* p = new KVUIPercentCtrl(panel_, wxID_ANY);
    // Percentages are taken of this value: 40% of 250 is 100, and setting an absolute 50 shows
    // 50/250 = 20%.
    p->referenceValue = 250;
    retype(p, "40%");
    EXPECT_DOUBLE_EQ(p->GetAbsoluteValue(), 100);
    EXPECT_EQ(p->GetText(), "40.0%");
    p->SetValue(50, KVUIPercentCtrl::ValueKind::Absolute);
    EXPECT_EQ(p->GetText(), "20.0%");
    p->SetShowSuffix(false);
    p->SetValue(12.5);
    EXPECT_EQ(p->GetText(), "12.5");

    auto* d = new KVUIDbleCtrl(panel_, wxID_ANY);
    struct Range {
        const char* typed;
        bool ok;
        double first, second;
    };
    // The '-' separates two numbers here, so "2,5-7" gives 2.5 and 7. A single number fills just
    // the first slot, a lone '-' gives 0 and 0, and an empty text fails.
    for (const Range& r : {Range{"2,5-7", true, 2.5, 7}, Range{"12", true, 12, -1},
                           Range{"-", true, 0, 0}, Range{"", false, -1, -1}}) {
        SCOPED_TRACE(r.typed);
        d->ChangeValue(wxEmptyString);
        fptest::typeInto(d, r.typed);
        // The -1 values act as markers: a slot that still holds -1 after the call was not written.
        double out[2] = {-1, -1};
        EXPECT_EQ(d->GetValueRange(out), r.ok);
        EXPECT_DOUBLE_EQ(out[0], r.first);
        EXPECT_DOUBLE_EQ(out[1], r.second);
    }
}

TEST_F(EntriesTest, LengthEntriesShowAndReadTheToolsUnit) {
    DialogData model;
    auto* e = new KVUILenCtrl(panel_, wxID_ANY);
    // The entry only points at the local model and lives on until TearDown, so the pointer is set
    // back to null further down, before the model goes out of scope.
    e->unitSource = &model;
    struct Shown {
        int unit;
        bool fixed;
        bool showUnit;
        double points;
        const char* text;
    };
    // Lengths are held in points, 72 to the inch. Going by the results, unit 0 is millimetres (72
    // pt = 25.4), 1 centimetres, 2 points, 3 inches and 4 micrometres (1 pt = 25400/72 =
    // 352.7778). The unknown unit 9 shows plain points.
    const Shown shown[] = {
        {0, true, false, 72, "25.4000"},  {1, true, false, 72, "2.5400"},
        {2, true, false, 72, "72.0000"},  {3, false, false, 36, "0.5"},
        {3, false, false, 72, "1.0"},     {0, true, true, 144, "50.8000mm"},
        {4, true, true, 1, "352.7778um"}, {9, true, false, 5, "5.0000"},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.text);
        model.SetLengthUnit(s.unit);
        e->fixedLengthDecimals = s.fixed;
        e->showUnit = s.showUnit;
        e->SetValue(s.points);
        EXPECT_EQ(e->GetText(), s.text);
    }
    struct Typed {
        int unit;
        bool showUnit;
        double min, max;
        const char* typed;
        double points;
        const char* text;
    };
    // A plain number is read in the model's unit, while a typed suffix overrides it: "2in" is 144
    // pt and shows as 50.8 mm. The bounds are in points whatever the unit: "5" in centimetres is
    // 141.73 pt, is cut to 100 pt and shows as 100 * 2.54 / 72 = 3.5278.
    const Typed typed[] = {
        {0, false, kNoValue, kNoValue, "10", 28.346456692913385, "10.0000"},
        {0, true, kNoValue, kNoValue, "2in", 144, "50.8000mm"},
        {0, true, kNoValue, kNoValue, "5cm", 141.73228346456693, "50.0000mm"},
        {1, false, 0, 100, "5", 100, "3.5278"},
        {2, false, 10, 5, "7", 5, "5.0000"}, // crossed bounds: the maximum wins
        {3, false, kNoValue, kNoValue, "1+1", 144, "2.0000"},
        {2, false, kNoValue, kNoValue, "3,5", 3.5, "3.5000"},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.typed);
        model.SetLengthUnit(t.unit);
        e->fixedLengthDecimals = true;
        e->showUnit = t.showUnit;
        e->SetRange(t.min, t.max);
        retype(e, t.typed);
        EXPECT_NEAR(e->GetValue(), t.points, 1e-9);
        EXPECT_EQ(e->GetText(), t.text);
    }
    // A blank left in the text makes it unreadable: the held length stays and shows again.
    model.SetLengthUnit(0);
    e->SetRange(kNoValue, kNoValue);
    e->showUnit = true;
    e->SetValue(72);
    fptest::pasteInto(e, "5 cm");
    EXPECT_DOUBLE_EQ(e->GetValue(), 72);
    EXPECT_EQ(e->GetText(), "25.4000mm");
    // Without a model the entry works in millimetres; unit letters are keys only with units.
    e->unitSource = nullptr;
    e->showUnit = false;
    e->SetValue(72);
    EXPECT_EQ(e->GetText(), "25.4000");
    e->SetInsertionPointEnd();
    EXPECT_FALSE(fptest::sendChar(e, 'm'));
    e->showUnit = true;
    EXPECT_TRUE(fptest::sendChar(e, 'm'));
}

TEST_F(EntriesTest, PageListValidatorFiltersChecksAndTransfers) {
    auto* entry = new wxTextCtrl(panel_, wxID_ANY);
    PageRange range(10, 0);
    // SetValidator stores a clone, so passing a temporary works, but the clone still points at
    // `range`. That is why the checks go through GetValidator() and the results can be read from
    // `range`.
    entry->SetValidator(KVPageRangeValidator(&range));
    for (int k : {' ', 'a', '.', ';'})
        EXPECT_FALSE(fptest::sendChar(entry, k)) << char(k);
    // Cursor and editing keys must get through the filter as well, or a typed list could not be
    // corrected.
    for (int k : {int('1'), int(','), int('-'), int(WXK_LEFT), int(WXK_BACK)})
        EXPECT_TRUE(fptest::sendChar(entry, k)) << k;
    struct Case {
        const char* text;
        bool valid;
        const char* formatted; // the range afterwards, when valid
    };
    const Case cases[] = {
        {"1,3-5", true, "1,3-5"}, {"7", true, "7"},    {"4-", true, "4-10"},   {"0", true, "1"},
        {"", false, ""},          {",1", false, ""},   {"-2", false, ""},      {"1,", false, ""},
        {"1,,2", false, ""},      {"1-,2", false, ""}, {"1-2-3,4", false, ""}, {"5--", false, ""},
        {"1-2-", false, ""},
    };
    AlertWatch alerts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        entry->ChangeValue(wxString::FromUTF8(c.text));
        const int before = alerts.seen;
        // Validate blocks in the alert's modal loop on bad text, so the answer has to be queued
        // beforehand. It is queued for invalid cases alone: a spare one would stay in the queue
        // and could answer a later alert.
        if (!c.valid)
            alerts.arm();
        EXPECT_EQ(entry->GetValidator()->Validate(panel_), c.valid);
        EXPECT_EQ(alerts.seen, before + (c.valid ? 0 : 1));
        if (c.valid) {
            // Validate has already stored the list in the range, without a separate transfer. The
            // range has 10 pages, so "4-" is closed as "4-10", and "0" is raised to page 1.
            EXPECT_EQ(std::string(range.format().get()), c.formatted);
            // Writes the range's own form back, so the entry changes from "4-" to "4-10".
            entry->GetValidator()->TransferToWindow();
            EXPECT_EQ(entry->GetValue().utf8_string(), c.formatted);
        }
    }
    EXPECT_EQ(alerts.message, L"The input is not valid.");
    // A disabled entry takes any text.
    entry->ChangeValue("x,,");
    entry->Disable();
    // No answer is armed here: an alert shown for this text would have nobody to close it.
    EXPECT_TRUE(entry->GetValidator()->Validate(panel_));
    entry->Enable();
    // A typed text is taken once; without typing in between the next transfer takes nothing.
    entry->ChangeValue(wxEmptyString);
    fptest::typeInto(entry, "2-3");
    EXPECT_TRUE(entry->GetValidator()->TransferFromWindow());
    EXPECT_EQ(std::string(range.format().get()), "2-3");
    EXPECT_FALSE(entry->GetValidator()->TransferFromWindow());

    // Bound to a model, the text goes to the model's selection.
    DialogData model;
    // Gives the model 10 pages, as in the range above, so that "1,3-5" lies within them.
    model.pageRange().reset(10, 0);
    auto* modelEntry = new wxTextCtrl(panel_, wxID_ANY);
    modelEntry->SetValidator(KVPageRangeValidator(&model));
    fptest::typeInto(modelEntry, "1,3-5");
    EXPECT_TRUE(modelEntry->GetValidator()->Validate(panel_));
    EXPECT_TRUE(modelEntry->GetValidator()->TransferFromWindow());
    EXPECT_EQ(std::string(model.pageRange().format().get()), "1,3-5");
    EXPECT_EQ(model.pageRange().mode(), PageRange::kPageList);
}

TEST_F(EntriesTest, NarrowTextChoiceKeepsEveryCharacterBothWays) {
    auto* c = new KVUIChoiceUTF8Ctrl(panel_, wxID_ANY);
    const std::string gold = "Gold \xE2\x80\x94 Pantone\xC2\xAE 871";
    EXPECT_EQ(c->Append(gold.c_str()), 0);
    EXPECT_EQ(c->Append(std::wstring(L"\u8272\u5F69 Cyan")), 1);
    // Inserting at 0 moves the earlier items down by one, which is why the checks below expect
    // `gold` at 1 and the wide text at 2.
    EXPECT_EQ(c->Insert(std::wstring(L"Gr\u00FCn"), 0), 0);
    EXPECT_EQ(c->GetCount(), 3u);
    EXPECT_EQ(c->GetString(1).utf8_string(), gold);
    EXPECT_EQ(c->GetString(2).ToStdWstring(), L"\u8272\u5F69 Cyan");
    EXPECT_EQ(c->FindString(gold.c_str()), 1);
    EXPECT_EQ(c->FindString(std::wstring(L"Gr\u00FCn")), 0);
    // An empty search text finds nothing in either overload and gives -1, the toolkit's not-found
    // value.
    EXPECT_EQ(c->FindString(""), -1);
    EXPECT_EQ(c->FindString(std::wstring()), -1);
    c->SetSelection(1);
    EXPECT_EQ(c->GetStringSelection().utf8_string(), gold);
    EXPECT_EQ(c->GetSelectionText().utf8_string(), gold);
    EXPECT_EQ(c->lastText.utf8_string(), gold);
    // Bytes that are no UTF-8 still make an item, one character per byte.
    EXPECT_EQ(c->Append("Gold\xB0"), 3);
    // The lone byte 0xB0 is not valid UTF-8, so it becomes the character with the same number,
    // U+00B0, instead of the whole text being lost.
    EXPECT_EQ(c->GetString(3).ToStdWstring(), L"Gold\u00B0");
}

TEST_F(EntriesTest, ChooserFiltersFoldersAndPathsThroughItsSeam) {
    struct Filter {
        int kind;
        const char* filter;
    };
    const Filter filters[] = {
        {1, "All files (*.*)|*.*"},
        {2, "ICC profiles (*.icc;*.icm;*.pf)|*.icc;*.icm;*.pf|All files (*.*)|*.*"},
        {3, "Preflight files (*.hpp)|*.hpp"},
        {4, "PDF files (*.pdf)|*.pdf"},
        {5, "JPEG files (*.jpg)|*.jpg"},
        {6, "PDF and JPEG files (*.pdf;*.jpg)|*.pdf;*.jpg"},
        {7, "XML files (*.xml)|*.xml"},
        {8, "CSV files (*.csv)|*.csv"},
        {9, "Text files (*.txt)|*.txt"},
        {10, "vCard files (*.vcf;*.txt)|*.vcf;*.txt|All files (*.*)|*.*"},
        {11, "CFF2 die-line files (*.cf2)|*.cf2|All files (*.*)|*.*"},
    };
    for (const Filter& f : filters) {
        DialogWxFile chooser(DialogWxFile::Modality::Free, f.kind, nullptr);
        EXPECT_EQ(chooser.filter().utf8_string(), f.filter) << f.kind;
    }
    DialogWxFile keep(DialogWxFile::Modality::Free, DialogWxFile::kPdfFiles, nullptr);
    // A kind outside the known ones changes nothing, so the PDF filter set by the constructor
    // stays.
    keep.SetFilter(99);
    EXPECT_EQ(keep.filter().utf8_string(), "PDF files (*.pdf)|*.pdf");

    // The dialog the user would see, and the answer the seam gives in place of the user.
    wxString seenFilter, seenTitle;
    long seenStyle = 0;
    (void)seenStyle;
    bool modal = false;
    std::vector<std::wstring> answer;
    // The seam is static and therefore serves every chooser until it is replaced. It captures by
    // reference and reads `answer` when a dialog is shown, so assigning `answer` before a call is
    // enough to change the reply.
    DialogWxFile::SetAnswerSeam([&](wxDialog& d) {
        auto* f = dynamic_cast<wxFileDialog*>(&d);
        if (f) {
            seenFilter = f->GetWildcard();
            seenStyle = f->GetWindowStyle();
        }
        seenTitle = f ? f->GetMessage() : d.GetTitle();
        // The modal state has to be sampled in here, while the dialog counts as open; after
        // ShowFileDialog returns it must be off again.
        modal = AVAppIsModal();
        return DialogWxFile::Answer{wxID_OK, answer};
    });
    frame_->SetSize(100, 80, 500, 400);
    DialogWxFile chooser(GetStringTable(), DialogWxFile::Modality::HostModal, nullptr);
    answer = {L"/data/jobs/Gr\u00FCn.pdf"};
    wxString path;
    const wxString title = "Open";
    EXPECT_EQ(
        chooser.ShowFileDialog(frame_, "/data/jobs", "x.pdf", &path, nullptr, &title, wxFD_OPEN),
        wxID_OK);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(AVAppIsModal());
    EXPECT_EQ(seenFilter, "All files (*.*)|*.*"); // no filter given: all files
    EXPECT_EQ(seenTitle, "Open");
    EXPECT_EQ(path.ToStdWstring(), L"/data/jobs/Gr\u00FCn.pdf");
    // Folder and file name are split from the answered path, and the folder keeps its trailing
    // separator.
    EXPECT_EQ(chooser.GetFolder(), "/data/jobs/");
    EXPECT_EQ(chooser.GetFileName().ToStdWstring(), L"Gr\u00FCn.pdf");
    // A multiple selection leaves outPath alone; its paths come from GetPaths.
    answer = {L"/data/a.pdf", L"/data/b \u00E9.pdf"};
    path = "untouched";
    const wxString pdf = "PDF files (*.pdf)|*.pdf";
    EXPECT_EQ(chooser.ShowFileDialog(frame_, "/data", "", &path, nullptr, nullptr,
                                     wxFD_OPEN | wxFD_MULTIPLE, &pdf),
              wxID_OK);
    EXPECT_EQ(path, "untouched");
    EXPECT_EQ(seenFilter, pdf);
    char** paths = nullptr;
    int count = 0;
    chooser.GetPaths(&paths, &count);
    // Stops the test on a wrong count, before `paths[1]` is read.
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(paths[1], "/data/b \xC3\xA9.pdf");
    // The caller owns both the strings and the array that holds them, so each string is released
    // with delete[] and the array last.
    for (int k = 0; k < count; ++k)
        delete[] paths[k];
    delete[] paths;
    // A cancelled dialog gives 0 and leaves outPath.
    DialogWxFile::SetAnswerSeam([](wxDialog&) { return DialogWxFile::Answer{wxID_CANCEL, {}}; });
    EXPECT_EQ(chooser.ShowFileDialog(frame_, "/", "", &path, nullptr, nullptr, wxFD_OPEN), 0);
    EXPECT_EQ(path, "untouched");
    // Folders: one trailing separator, the root as it is.
    auto* entry = new wxTextCtrl(panel_, wxID_ANY, "/start");
    for (const auto& [chosen, folder] : std::vector<std::pair<std::wstring, const char*>>{
             {L"/data", "/data/"}, {L"/", "/"}, {L"/data/", "/data/"}}) {
        SCOPED_TRACE(folder);
        DialogWxFile folders(DialogWxFile::Modality::Free, DialogWxFile::kNoFilter, nullptr);
        // Installed anew in each round because the lambda refers to that round's `chosen`.
        DialogWxFile::SetAnswerSeam([&](wxDialog&) {
            return DialogWxFile::Answer{wxID_OK, {chosen}};
        });
        EXPECT_EQ(folders.ChooseFolder(frame_, entry, nullptr, nullptr, 0), wxID_OK);
        // The entry receives the path exactly as chosen; just GetFolder adds the separator, so
        // "/data" stays in the entry while the folder reads "/data/".
        EXPECT_EQ(entry->GetValue().ToStdWstring(), chosen);
        EXPECT_EQ(folders.GetFolder(), folder);
    }
    DialogWxFile none(DialogWxFile::Modality::Free, DialogWxFile::kNoFilter, nullptr);
    // Before any dialog has been answered the folder is empty, without even a separator.
    EXPECT_EQ(none.GetFolder(), "");
    // The static seam would outlast this test while its lambda refers to variables that are gone,
    // so it is taken out at the end.
    DialogWxFile::SetAnswerSeam(nullptr);
}
