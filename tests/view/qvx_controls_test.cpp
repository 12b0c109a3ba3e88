// The framework's dialog services and numeric entry fields: typed entries per field as tables
// (the values, the sentinel, the alert and the bell), alerts answered by a key, a click or the
// close box, pop-up menus built from language keys, choice selection and tool-tip placement.
// Input goes to the windows themselves as toolkit events.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "support/test_support.h"
#include "view/qvx_dlg_alert.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_double_ctrl.h"
#include "view/qvx_int_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_percent_ctrl.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"
#include "view/qvx_tool_tip.h"
#include "view/rc_dlg_missing_file.h"
#include "view/view_toolkit.h"

namespace {

// Answers the alert that the next modal loop shows, from inside that loop, with `answer`
// (which gets the alert); counts the alerts answered and keeps the last message.
struct AlertAnswerer {
    // Counts over a whole test and is not reset between cases, so a test compares a difference or
    // the running total.
    int seen = 0;
    std::wstring message;
    // Arm before the call that opens the alert: that call does not return until the alert is
    // closed, so nothing after it could answer. CallAfter queues the function, and the alert's own
    // event loop runs it. The queued function keeps `this`, so the answerer must outlive it. One
    // call answers at most one alert.
    void arm(std::function<void(QVXDlgAlert&)> answer) {
        wxTheApp->CallAfter([this, answer] {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* alert = dynamic_cast<QVXDlgAlert*>(w);
                // An alert that exists but is not running its modal loop is passed over, so
                // building one for inspection changes no count.
                if (alert && alert->IsModal()) {
                    ++seen;
                    // Copied before the answer runs, since the answer ends the alert's loop.
                    message = alert->message;
                    answer(*alert);
                    // Stops at the first modal alert; the answer may have changed the window list
                    // being walked.
                    return;
                }
            }
        });
    }
    // Sends the button's command event straight to the button. Command events travel up to the
    // parent, so this works whether the button or the dialog holds the handler, and no pointer
    // position is needed.
    static void click(wxButton* b) {
        wxCommandEvent e(wxEVT_BUTTON, b->GetId());
        e.SetEventObject(b);
        b->GetEventHandler()->ProcessEvent(e);
    }
    // The char hook is the event a top-level window gets before its focused control sees the key,
    // so sending it to the dialog needs no focus.
    static void escape(QVXDlgAlert& a) {
        wxKeyEvent e(wxEVT_CHAR_HOOK);
        e.m_keyCode = WXK_ESCAPE;
        e.SetEventObject(&a);
        a.GetEventHandler()->ProcessEvent(e);
    }
};

// Each test gets its own temporary folder with a small English table and a frame. Tests create
// fields with `new` as children of the frame and never delete them: the frame destroys its
// children. The unit, the base path and the language table belong to process-wide objects, so
// SetUp sets them anew for each test.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VIEWTEST_NEED_TOOLKIT();
        std::filesystem::create_directories(dir_ / "Locale");
        fptest::writeFile(dir_ / "Locale/Folioprep21.0_ENU.properties",
                          "IDS_DLG_OK=OK\nIDS_ERR_VALUE=Not a value\nIDS_POP_CUT=Cut\n"
                          "IDS_POP_COPY=Copy\nIDS_POP_MORE=More\nIDS_POP_HELP=Help text\n"
                          "IDS_UNIT_MM=Millimetres\n");
        OSPath base;
        base.assign(dir_.path().string());
        // The base path has to be in place before Load below, which looks for the language file in
        // the Locale folder under it.
        QVXSystem::Instance().SetBasePath(base);
        QVXSystem::Instance().SetUnit(L"mm");
        QVXProperties::Instance().Load(L"ENU");
        // The frame is never shown; the tests hand events directly to the event handlers.
        frame_ = new wxFrame(nullptr, wxID_ANY, "controls");
    }
    void TearDown() override {
        // Still null when SetUp ended before its last line.
        if (frame_)
            frame_->Destroy();
        // Drops the table read from this test's folder, so that the next test does not see its
        // texts.
        QVXProperties::Release();
    }
    // The user's entry: the text as typed, the field's modified flag set.
    static void type(wxTextCtrl& field, const std::string& text) {
        // ChangeValue sends no text event and clears the modified flag, so MarkDirty has to come
        // after it. Without the flag GetValue would treat the field as untouched and return the
        // sentinel.
        field.ChangeValue(text);
        field.MarkDirty();
    }
    // Sends a character to the field; true when it passed the key filter.
    static bool key(wxTextCtrl& field, int code) {
        // The verdict is read from the bell: a refused character rings it, so an unchanged count
        // means the key passed. The field's text is not looked at.
        wxKeyEvent e(wxEVT_CHAR);
        e.m_keyCode = code;
        e.SetEventObject(&field);
        const int before = QVXNumberField::BellCount();
        field.GetEventHandler()->ProcessEvent(e);
        return QVXNumberField::BellCount() == before;
    }

    fptest::TempDir dir_;
    wxFrame* frame_ = nullptr;
    AlertAnswerer answerer_;
};

TEST_F(ControlsTest, IntegerEntries) {
    auto* f = new QVXIntCtrl(frame_);
    // `expected` is what GetValue returns, INT_MIN meaning "no new value", and `shown` is the text
    // it leaves behind. With bounds 1 to 10, "99" gives 10 and the field is rewritten to "10".
    // "12ab" is read up to the first letter, but "1-2" is refused as a whole and the stored 5
    // comes back.
    struct Case {
        const char* text;
        bool bounded;
        int expected;
        const char* shown;
        bool alert;
    } cases[] = {
        {"0", true, 1, "1", false},
        {"99", true, 10, "10", false},
        {"5", true, INT_MIN, "5", false}, // the stored value again
        {"", true, INT_MIN, "5", false},
        {"12ab", false, 12, "12", false},
        {"-5", false, -5, "-5", false},
        {"ab", false, INT_MIN, "5", true},
        {"1-2", false, INT_MIN, "5", true},
        {"99999999999", false, INT_MIN, "5", true}, // beyond the int range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // INT_MIN as a bound switches that bound off; taken as a real upper limit it would clamp
        // 12 and -5 as well.
        f->SetRange(c.bounded ? 1 : INT_MIN, c.bounded ? 10 : INT_MIN);
        // The field is reused, so each case starts again from a stored 5 with the modified flag
        // clear.
        f->SetValue(5);
        EXPECT_EQ(f->GetValue(), INT_MIN) << "nothing typed";
        type(*f, c.text);
        const int alertsBefore = answerer_.seen;
        // The alert comes up inside GetValue, which waits for its answer, so the answer is armed
        // first.
        if (c.alert)
            answerer_.arm([](QVXDlgAlert& a) { AlertAnswerer::click(a.firstButton); });
        // This call does the work the next checks rely on: it parses the entry, clamps it,
        // rewrites the text and clears the modified flag.
        EXPECT_EQ(f->GetValue(), c.expected);
        EXPECT_EQ(f->wxTextCtrl::GetValue(), c.shown);
        EXPECT_FALSE(f->IsModified());
        EXPECT_EQ(answerer_.seen - alertsBefore, c.alert ? 1 : 0);
        if (c.alert) {
            EXPECT_EQ(answerer_.message, L"Not a value");
        }
    }
    // The filter looks at the character alone here: a sign passes although the field already holds
    // "5". Editing and navigation keys pass too; a code above ASCII does not.
    struct KeyCase {
        int code;
        bool passes;
    } keys[] = {{'7', true},  {'-', true},        {'+', true},      {'x', false},
                {'.', false}, {WXK_LEFT, true},   {WXK_BACK, true}, {WXK_DELETE, true},
                {200, false}, {WXK_RETURN, true}, {' ', false}};
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(key(*f, k.code), k.passes);
    }
}

TEST_F(ControlsTest, LengthEntriesInUnitsAndSums) {
    auto* f = new QVXLenCtrl(frame_);
    // A bare number is in the current unit, and a suffix overrides it: "2,54cm" is 25.4 mm, thus
    // 72 points. Sums run from left to right without precedence: "2+3*4" is (2+3)*4 = 20 mm, about
    // 56.7 points, not 14 mm. Division by zero leaves the left value, so "10/0" is 10 mm.
    struct Case {
        const char* unit;
        const char* text;
        double expected; // points, or the sentinel
    } cases[] = {
        {"mm", "25.4", 72},
        {"mm", "2,54cm", 72},
        {"mm", "1in", 72},
        {"mm", "72pt", 72},
        {"mm", "10+5", 15 / 25.4 * 72},
        {"mm", "2+3*4", 20 / 25.4 * 72},
        {"mm", "10/0", 10 / 25.4 * 72},
        {"mm", "-3", -3 / 25.4 * 72},
        {"mm", "+", 0},
        {"mm", "1e-3", kQVXNoValue},
        {"mm", "", kQVXNoValue},
        {"mm", "1e999", kQVXNoValue}, // not finite
        {"mm", "1e300*1e300", kQVXNoValue},
        {"inch", "2", 144},
        {"cm", "1", 72 / 2.54},
        {"pt", "36", 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.text);
        // Widening character by character is enough because the unit names are plain ASCII.
        QVXSystem::Instance().SetUnit(std::wstring(c.unit, c.unit + std::strlen(c.unit)));
        // The sentinel as a bound means no bound; "-3" can therefore come back negative.
        f->SetRange(kQVXNoValue, kQVXNoValue);
        // None of the expected lengths is 1 point, so no entry is taken for the stored value and
        // answered with the sentinel.
        f->SetValue(1);
        type(*f, c.text);
        const double got = f->GetValue();
        // The sentinel is compared exactly, while converted lengths need a tolerance for rounding.
        if (c.expected == kQVXNoValue)
            EXPECT_EQ(got, kQVXNoValue);
        else
            EXPECT_NEAR(got, c.expected, 1e-9);
    }
    EXPECT_EQ(answerer_.seen, 0) << "a length never brings up an alert";
    // Shown in the unit, with the formats; bounds clamp.
    struct Shown {
        // The value is 72 points each time, that is 1 inch or 25.4 mm. A new field shows three
        // decimals for inches and millimetres and two for points.
        const char* unit;
        int decimals; // -1: as made
        const char* text;
    } shown[] = {
        {"inch", -1, "1.000"}, {"mm", -1, "25.400"}, {"pt", -1, "72.00"}, {"mm", 1, "25.4"}};
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.text);
        // A new field per case, so that the decimals "as made" are not those set by another case.
        auto* g = new QVXLenCtrl(frame_);
        QVXSystem::Instance().SetUnit(std::wstring(s.unit, s.unit + std::strlen(s.unit)));
        if (s.decimals >= 0)
            g->SetDecimals(s.decimals);
        g->SetValue(72);
        EXPECT_EQ(g->wxTextCtrl::GetValue(), s.text);
    }
    QVXSystem::Instance().SetUnit(L"mm");
    f->SetValue(72);
    // "1" is 1 mm, about 2.83 points, so it is raised to the lower bound 36. That clamped value
    // becomes the stored one for the next entry.
    f->SetRange(36, 100);
    type(*f, "1");
    EXPECT_DOUBLE_EQ(f->GetValue(), 36);
    type(*f, "25.4"); // 72 points: the stored value? no, 36 is stored now
    EXPECT_DOUBLE_EQ(f->GetValue(), 72);
    type(*f, "25.4");
    EXPECT_EQ(f->GetValue(), kQVXNoValue) << "the stored value again";
    // Operators never touch another; at the start only a sign.
    struct KeyCase {
        // Unlike the integer field, this filter weighs the caret's neighbours. "/" between the
        // digits of "12" is fine, but "*" at caret 1 of "1+2" would stand directly before the "+".
        // Letters pass if a unit can contain them, hence "m" but not "x".
        const char* text;
        long caret;
        int code;
        bool passes;
    } keys[] = {{"", 0, '-', true},     {"", 0, '*', false},  {"12", 2, '+', true},
                {"12+", 3, '-', false}, {"12", 1, '/', true}, {"1+2", 1, '*', false},
                {"12", 2, 'm', true},   {"12", 2, 'x', false}};
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(std::string(k.text) + " " + char(k.code));
        f->ChangeValue(k.text);
        // An empty selection just places the caret; a real one would mean replacing text.
        f->SetSelection(k.caret, k.caret);
        EXPECT_EQ(key(*f, k.code), k.passes);
    }
}

TEST_F(ControlsTest, PercentAndRealEntries) {
    auto* p = new QVXPercentCtrl(frame_);
    // Set before SetValue, which needs it to work out the percentage: 50 of 200 is "25%".
    p->reference = 200;
    p->SetValue(50);
    EXPECT_EQ(p->wxTextCtrl::GetValue(), "25%");
    // Entries are percentages, results are amounts of the reference: "30" is 30% of 200 = 60. With
    // no decimals "2.5" is read as 2, giving 4; with one decimal it is 2.5, giving 5.
    struct Case {
        int decimals;
        const char* text;
        double expected;
        bool alert;
    } cases[] = {
        {0, "25", kQVXNoValue, false}, // 25% of 200 is the stored 50
        {0, "25%", kQVXNoValue, false},
        {0, "30", 60, false},
        {0, "2.5", 4, false}, // no decimals: the run stops at "."
        {1, "2.5", 5, false},
        {0, "abc", kQVXNoValue, true},
        {1, "1e999", kQVXNoValue, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        p->SetDecimals(c.decimals);
        // Stored again for each case, because an accepted entry such as 60 replaces the 50 that
        // the first two cases depend on.
        p->SetValue(50);
        type(*p, c.text);
        const int before = answerer_.seen;
        if (c.alert)
            answerer_.arm([](QVXDlgAlert& a) { AlertAnswerer::escape(a); });
        EXPECT_DOUBLE_EQ(p->GetValue(), c.expected);
        EXPECT_EQ(answerer_.seen - before, c.alert ? 1 : 0);
    }
    // The last case left one decimal; the point is refused below because there are none.
    p->SetDecimals(0);
    EXPECT_TRUE(key(*p, '%'));
    EXPECT_FALSE(key(*p, '.'));
    EXPECT_FALSE(key(*p, 'x'));

    auto* d = new QVXDoubleCtrl(frame_);
    d->SetValue(2.5);
    EXPECT_EQ(d->wxTextCtrl::GetValue(), "2.500");
    d->SetDecimals(2);
    d->SetValue(2.5);
    EXPECT_EQ(d->wxTextCtrl::GetValue(), "2.50");
    // A comma is taken as the decimal separator, and the text is rewritten with a point.
    type(*d, "3,25");
    EXPECT_DOUBLE_EQ(d->GetValue(), 3.25);
    EXPECT_EQ(d->wxTextCtrl::GetValue(), "3.25");
    // The key filter lets "m" through, as checked below, but the whole entry is still refused:
    // passing the filter does not make a text valid. The last accepted 3.25 is put back.
    type(*d, "3mm");
    answerer_.arm([](QVXDlgAlert& a) { AlertAnswerer::click(a.firstButton); });
    EXPECT_EQ(d->GetValue(), kQVXNoValue);
    // Running total: "abc" and "1e999" in the table, then "3mm".
    EXPECT_EQ(answerer_.seen, 3);
    EXPECT_EQ(d->wxTextCtrl::GetValue(), "3.25");
    EXPECT_TRUE(key(*d, 'm'));
    EXPECT_FALSE(key(*d, 'x'));
}

// The result is the button's fixed place, 1 to 3, not its rank among those shown: with an empty
// second text "Stop" still answers 3.
TEST_F(ControlsTest, AlertsAnswerTheirButtons) {
    // Escape answers the last button; a click its own; the close box the last.
    answerer_.arm([](QVXDlgAlert& a) {
        // EXPECT rather than ASSERT inside these answers: a failed ASSERT would return before the
        // alert is answered and leave its modal loop running.
        EXPECT_NE(a.thirdButton, nullptr);
        // Three buttons sit at the right.
        const int right = a.GetClientSize().GetWidth();
        EXPECT_GT(a.firstButton->GetPosition().x, right / 4);
        // A margin of 12 pixels; the tolerance also covers GetRight naming the last pixel inside
        // the rectangle.
        EXPECT_NEAR(a.thirdButton->GetRect().GetRight(), right - 12, 2);
        AlertAnswerer::escape(a);
    });
    // A message wider than the buttons leaves room at their left.
    EXPECT_EQ(ShowAlertChoice(frame_,
                              L"Keep the changes made to the marks of this sheet before closing "
                              L"the window?",
                              L"Yes", L"No", L"Later"),
              3);
    answerer_.arm([](QVXDlgAlert& a) { AlertAnswerer::click(a.secondButton); });
    EXPECT_EQ(ShowAlertChoice(frame_, L"Keep?", L"Yes", L"No", L"Later"), 2);
    answerer_.arm([](QVXDlgAlert& a) {
        // Without a second text the first button is centred above the third.
        EXPECT_EQ(a.secondButton, nullptr);
        const wxRect r = a.firstButton->GetRect();
        EXPECT_NEAR(r.x + r.width / 2, a.GetClientSize().GetWidth() / 2, 2);
        a.Close();
    });
    EXPECT_EQ(ShowAlertChoice(frame_, L"Go on?", L"Yes", L"", L"Stop"), 3);
    answerer_.arm([](QVXDlgAlert& a) {
        EXPECT_TRUE(a.icon->GetBitmap().IsOk());
        // The label comes from IDS_DLG_OK in the test's language file.
        EXPECT_EQ(a.firstButton->GetLabel(), "OK");
        AlertAnswerer::click(a.firstButton);
    });
    ShowAlertError(frame_, L"Broken");
    answerer_.arm([](QVXDlgAlert& a) { AlertAnswerer::escape(a); });
    ShowAlertWarning(frame_, L"Careful");
    answerer_.arm([](QVXDlgAlert& a) {
        EXPECT_EQ(a.GetTitle(), "Title");
        a.Close();
    });
    // With a single button the last one is also the first, so the close box answers 1.
    EXPECT_EQ(ShowAlertTitled(frame_, L"Told", L"Title"), 1);
    EXPECT_EQ(answerer_.seen, 6);
    // Kind 5 has no icon.
    QVXDlgAlert plain(frame_, 5, L"m", L"OK", L"", L"");
    // Never shown, so it is inspected directly and needs no armed answer.
    EXPECT_FALSE(plain.icon->GetBitmap().IsOk());
    RCDlgMissingFile missing(frame_, wxID_ANY, "Missing");
    EXPECT_EQ(missing.m_retryButton->GetId(), 1005);
    EXPECT_TRUE(missing.m_pathField->HasFlag(wxTE_READONLY));
    EXPECT_GE(missing.m_entryField->GetSize().GetWidth(), 400);
}

// The first three arguments are the keys of the label, of the sub-menu to put the item in and of
// the help text. An empty sub-menu key means the main menu.
TEST_F(ControlsTest, PopupMenusAreBuiltFromLanguageKeys) {
    QVXPopupMenu menu(frame_);
    QVXProperties& table = QVXProperties::Instance();
    menu.AddItem("IDS_POP_CUT", "", "IDS_POP_HELP", QVXPopupMenu::kNormal, 0);
    // Has to exist before "Copy" names it as its sub-menu.
    menu.AddItem("IDS_POP_MORE", "", "", QVXPopupMenu::kSubMenu, 0);
    menu.AddItem("IDS_POP_COPY", "IDS_POP_MORE", "", QVXPopupMenu::kCheck,
                 QVXPopupMenu::kChecked | QVXPopupMenu::kDisabled);
    menu.AddItem("", "", "", QVXPopupMenu::kSeparator, 0);
    // This form takes an id and literal texts. The sub-menu it names does not exist, so the item
    // lands in the main menu.
    menu.AddItem(4711, L"Literal", L"NoSuchSubMenu", L"", QVXPopupMenu::kNormal, 0);
    // A missing key has the text "X" and the id 0, which is why the item is looked up by 0 below.
    menu.AddItem("IDS_MISSING_ONE", "", "", QVXPopupMenu::kNormal, 0);
    menu.AddItem("IDS_MISSING_TWO", "", "", QVXPopupMenu::kNormal, 0); // "X" exists already
    menu.AddItem("IDS_POP_CUT", "", "", QVXPopupMenu::kNormal, 0);     // label exists already
    wxMenu& m = menu.Menu();
    const int cut = table.GetId("IDS_POP_CUT"), copy = table.GetId("IDS_POP_COPY");
    ASSERT_NE(m.FindItem(cut), nullptr);
    EXPECT_EQ(m.FindItem(cut)->GetItemLabelText(), "Cut");
    EXPECT_EQ(m.FindItem(cut)->GetHelp(), "Help text");
    // FindItem searches sub-menus too and stores in `holder` the menu that really contains the
    // item.
    wxMenu* holder = nullptr;
    wxMenuItem* copyItem = m.FindItem(copy, &holder);
    ASSERT_NE(copyItem, nullptr);
    EXPECT_NE(holder, &m) << "in the sub-menu";
    EXPECT_TRUE(copyItem->IsChecked());
    EXPECT_FALSE(copyItem->IsEnabled());
    ASSERT_NE(m.FindItem(4711), nullptr);
    EXPECT_EQ(m.FindItem(4711)->GetItemLabelText(), "Literal");
    ASSERT_NE(m.FindItem(0), nullptr);
    EXPECT_EQ(m.FindItem(0)->GetItemLabelText(), "X");
    // Cut, More, separator, Literal, X.
    EXPECT_EQ(m.GetMenuItemCount(), 5u);
    // "Copy" sits in the sub-menu, so both HasItem and Delete have to reach below the top level.
    EXPECT_TRUE(menu.HasItem(copy));
    menu.Delete(copy);
    EXPECT_FALSE(menu.HasItem(copy));
    menu.Delete(123456); // nothing
    // Coordinates are cut towards zero: -3.7 becomes -3, where rounding down would give -4.
    EXPECT_EQ(QVXPopupMenu::PopupPoint(10.9, -3.7), wxPoint(10, -3));
}

TEST_F(ControlsTest, ChoicesFontsAndToolTips) {
    QVXDlgUtil util;
    auto* choice = new wxChoice(frame_, wxID_ANY);
    choice->Append("Millimetres");
    choice->Append("Points");
    choice->SetSelection(1);
    // The argument's type decides its meaning: a wxString or wstring is the entry's text, while a
    // plain literal such as "IDS_UNIT_MM" is a key looked up in the language table. Hence the
    // explicit wxString here.
    util.SelectChoice(choice, wxString("inches"), QVXDlgUtil::Missing::Ignored);
    EXPECT_EQ(choice->GetSelection(), 1);
    util.SelectChoice(choice, std::wstring(L"POINTS"), QVXDlgUtil::Missing::Ignored);
    EXPECT_EQ(choice->GetSelection(), 1);
    util.SelectChoice(choice, "IDS_UNIT_MM", QVXDlgUtil::Missing::Ignored);
    EXPECT_EQ(choice->GetSelection(), 0);
    // The missing text is added as the third entry and selected, at index 2.
    util.SelectChoice(choice, wxString("Inches"), QVXDlgUtil::Missing::Appended);
    EXPECT_EQ(choice->GetCount(), 3u);
    EXPECT_EQ(choice->GetSelection(), 2);
    EXPECT_EQ(util.GetText("IDS_POP_CUT"), "Cut");
    util.SetToolTip(choice, "IDS_POP_HELP");
    EXPECT_EQ(choice->GetToolTipText(), "Help text");
    EXPECT_EQ(util.fieldWidth, 50);
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 plain = GetDialogFont(DialogWeight::Normal);
    EXPECT_EQ(bold.GetPointSize(), 8);
    EXPECT_EQ(bold.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(plain.GetWeight(), wxFONTWEIGHT_NORMAL);
    // Positions are relative to the window. In the first case the mouse is at (200, 300) inside
    // it: x is 200 less half the text width, 170, and y is 49 above the mouse, 251. In the second
    // x would be 10 - 30 = -20, so 8 is used. In the third y would be 20 - 49 = -29, so the tip
    // goes to 20 - 10 = 10.
    struct Case {
        wxPoint mouse, window;
        wxSize text;
        wxPoint at;
    } cases[] = {
        {{300, 400}, {100, 100}, {60, 14}, {170, 251}},
        {{110, 400}, {100, 100}, {60, 14}, {8, 251}},  // near the left edge: x 8
        {{300, 120}, {100, 100}, {60, 14}, {170, 10}}, // near the top: 10 above the mouse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mouse.x * 1000 + c.mouse.y);
        EXPECT_EQ(QVXToolTip::Placement(c.mouse, c.window, c.text), c.at);
    }
    auto* panel = new wxWindow(frame_, wxID_ANY);
    // Needs a parent of its own below the frame: the tip's label is made a child of the owner's
    // parent, not of the owner.
    auto* owner = new wxWindow(panel, wxID_ANY);
    {
        // The inner scope ends the tip while its owner and panel still exist.
        QVXToolTip tip(owner, "Hint");
        ASSERT_NE(tip.Label(), nullptr);
        EXPECT_EQ(tip.Label()->GetLabel(), " Hint ");
        EXPECT_EQ(tip.Label()->GetParent(), panel);
        tip.Show(false);
        EXPECT_FALSE(tip.Label()->IsShown());
    }
}

} // namespace
