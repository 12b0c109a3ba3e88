// The colour page of the barcode panel on its own, over a recording listener and the editor's
// language table: how the five choices are filled from a page's colour list, how the mark's
// colours are mirrored and corrected against it, what each pick writes into the mark and which
// change code it sends, the pipette buttons' requests, the new-colour, colour-table and colour
// dialogs answered from inside their modal loops, and the page's drawing at its default size.
#include "barcode_editor/dlg_color.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "base/object.h"
#include "infra/os_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "marks/barcode_data.h"
#include "marks/mark_color.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/color_dialogs.h"
#include "toolui/color_table_dialog.h"
#include "toolui/dlg_bkg_color.h"
#include "toolui/tool_environment.h"
#include "view/gev_event_handler.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// One event as the listener got it, without the third argument. The defaulted comparison lets a
// test compare a whole sequence of events at once.
struct ColorEvent {
    std::wstring name;
    int value;
    int code;
    bool operator==(const ColorEvent&) const = default;
};

class ColorRecorder : public GEVNotify {
public:
    void Event(const std::wstring& name, int value, int, int code) override {
        events.push_back({name, value, code});
    }
    // Picks the change codes out of all recorded events, in order. Pipette requests stay in the
    // event list but do not appear here.
    std::vector<int> codes() const {
        std::vector<int> out;
        for (const ColorEvent& e : events)
            if (e.name == L"BarcodeDataChanged")
                out.push_back(e.code);
        return out;
    }
    std::vector<ColorEvent> events;
};

// The two blacks differ: k is the amount of black ink, while the flag goes into `selected`, which
// marks the list's default ink.
ColorEntry colorOf(const wchar_t* name, double c, double m, double y, double k,
                   bool black = false) {
    ColorEntry e;
    e.name = name;
    e.cyan = c;
    e.magenta = m;
    e.yellow = y;
    e.black = k;
    e.selected = black;
    return e;
}

// A page's list as the view builds it: the process inks, the proof colour and a spot ink.
std::vector<ColorEntry> colorPageList() {
    // Black alone carries the default flag, so it is the ink the tests expect as line colour and
    // as the replacement for a bar ink missing from the list.
    return {colorOf(L"Cyan", 1, 0, 0, 0),        colorOf(L"Magenta", 0, 1, 0, 0),
            colorOf(L"Yellow", 0, 0, 1, 0),      colorOf(L"Black", 0, 0, 0, 1, true),
            colorOf(L"ProofColor", 0, 0, 0, 0.5), colorOf(L"PANTONE 185 C", 0, 0.9, 0.8, 0)};
}

// Only the black amount can be set, as the page finds a mark's ink in the list by its name.
// colorNamed("Magenta", 0) has no ink amounts at all and still selects Magenta.
MarkColor colorNamed(const char* name, double k = 1, double tint = 1) {
    const double cmyk[4] = {0, 0, 0, k};
    return MarkColor(name, cmyk, tint);
}

std::vector<std::wstring> colorItems(wxChoice* c) {
    std::vector<std::wstring> out;
    for (unsigned i = 0; i < c->GetCount(); ++i)
        out.push_back(c->GetString(i).ToStdWstring());
    return out;
}

// The search is case-sensitive and matches whole items, so "Black" is not found in an item that
// only contains it.
bool colorOffers(wxChoice* c, const wchar_t* item) {
    return c->FindString(item, true) != wxNOT_FOUND;
}

// Answers the next modal dialog of that class from inside its modal loop.
template <typename Dialog>
void colorAnswerModal(const std::function<void(Dialog&)>& answer) {
    // This must be called before the action that opens the dialog, since that action returns only
    // once the dialog has ended. The queued call then runs inside the modal loop. The answer is
    // copied into it, because the caller's function object may be a temporary that is gone by
    // then.
    wxTheApp->CallAfter([answer] {
        // The class and the modal state together pick the dialog out of the open windows. Without
        // a match the answer is not run and nothing is queued again.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsModal()) {
                answer(*d);
                return;
            }
    });
}

// The colour-table editor's pick mode as the tests play it: the named ink is taken.
const char* gColorTableInk = "PANTONE 185 C";
// Any mode other than picking, or a missing table, counts as a cancelled dialog. Otherwise the ink
// is put into the caller's table, and the result says that a colour was taken over.
int colorTablePick(wxWindow*, DialogData*, int mode, int, SColTable* table, bool*) {
    if (mode != kColorTablePick || !table)
        return kColorTableCancelled;
    const double cmyk[4] = {0, 0.9, 0.8, 0};
    // The name is read at the time of the call, so a test can change the ink between two picks.
    // The ink amounts stay the same for every name.
    table->add(std::make_unique<SColor>(gColorTableInk, kColorNormal, 4, cmyk, 0));
    return kColorTableCopied;
}

struct ColorPage {
    // The string table and the language are in place before the page is created, so that its
    // labels and fixed items can be looked up.
    ColorPage() {
        texts.Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(),
                   0);
        SetStringTable(&texts);
        QVXProperties::Instance().Load(L"ENU");
        frame = new wxFrame(nullptr, wxID_ANY, "colour");
        page = new DlgColor(frame, &recorder);
        frame->Show();
        fptest::pumpWindows();
    }
    // The window goes first, while the recorder, mark and texts still exist. The global pointer is
    // cleared last, because the table it points to is a member and dies right after this body.
    ~ColorPage() {
        frame->Destroy();
        fptest::pumpWindows();
        SetStringTable(nullptr);
    }
    // A mark of the type with its colours set by `prepare`, mirrored over the list.
    void bind(int type, const std::vector<ColorEntry>& list,
              const std::function<void(BarcodeData&)>& prepare = {}) {
        // The order counts: the mark is prepared before the page sees it, and the list is set
        // before the mark, because SetBarcode compares the mark's colours with the list. Clearing
        // the events last drops those sent by that comparison.
        data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
        if (prepare)
            prepare(*data);
        page->SetColorList(list, ColorListPreview::Kept);
        page->SetBarcode(data.get());
        recorder.events.clear();
    }
    // A missing item is reported and nothing is picked. The assertion leaves only this function,
    // so the calling test goes on.
    void pick(wxChoice* c, const wchar_t* item) {
        const int n = c->FindString(item, true);
        ASSERT_NE(n, wxNOT_FOUND) << wxString(item);
        fptest::pickChoice(c, n);
    }
    wxString text(const char* key) { return util.GetText(key); }

    FPStringTable texts;
    QVXDlgUtil util;
    ColorRecorder recorder;
    wxFrame* frame = nullptr;
    DlgColor* page = nullptr;
    ObjRef<BarcodeData> data;
};

class DlgColorTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        QVXSystem::Instance().SetEditorFlag(0);
        RegisterColorTableDialog(nullptr);
    }
    // The flag and the registered colour-table function are global, so they are also reset after a
    // test that an assertion ended early.
    void TearDown() override {
        QVXSystem::Instance().SetEditorFlag(0);
        RegisterColorTableDialog(nullptr);
    }
};

} // namespace

TEST_F(DlgColorTest, TheChoicesAreFilledFromTheListInTheirOrder) {
    ColorPage p;
    DlgColor* d = p.page;
    // It has to be registered before the bind, because the item for the global colours is added
    // only while a colour-table editor is known.
    RegisterColorTableDialog(colorTablePick);
    p.bind(6, colorPageList());
    const std::wstring ko = p.text("IDS_DLG_COL_KNOCKOUT").ToStdWstring();
    const std::wstring tr = p.text("IDS_DLG_COL_TRANSPARENT").ToStdWstring();
    const std::wstring user = p.text("IDS_DLG_USERDEFINED").ToStdWstring();
    const std::wstring added = p.text("IDS_BUTT_NEW_PT").ToStdWstring();
    // The dots are not part of the table's text, so the expected item appends them.
    const std::wstring global = (p.text("IDS_CMM_Global") + "...").ToStdWstring();
    const std::vector<std::wstring> inks = {L"Cyan",  L"Magenta",    L"Yellow",
                                            L"Black", L"ProofColor", L"PANTONE 185 C"};
    // Puts the six inks between the fixed items before and after them. Both vectors come by value,
    // so head can be extended and returned.
    auto with = [&](std::vector<std::wstring> head, std::vector<std::wstring> tail) {
        head.insert(head.end(), inks.begin(), inks.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The bars can be knocked out or mixed, the text only mixed, and the line only made
    // transparent. The background has all three fixed items but offers no new or global colour.
    // The body is not compared here, as its items depend on the bar's ink.
    EXPECT_EQ(colorItems(d->m_choiceBar), with({ko, user}, {added, global}));
    EXPECT_EQ(colorItems(d->m_choiceText), with({user}, {added, global}));
    EXPECT_EQ(colorItems(d->m_choiceLine), with({tr}, {}));
    EXPECT_EQ(colorItems(d->m_choiceBackground), with({tr, ko, user}, {}));
    // The list's default ink is the line colour.
    EXPECT_EQ(d->m_choiceLine->GetStringSelection(), "Black");
    // The line colour is read from the page's own entry, since picking one writes nothing into the
    // mark.
    EXPECT_EQ(d->lineEntry().name, L"Black");
    EXPECT_EQ(d->lineEntry().black, 1);
    // Without a colour-table editor the global colours are not offered.
    RegisterColorTableDialog(nullptr);
    // The change shows only after another bind, which fills the choices again. The item for a new
    // colour is then the last one.
    p.bind(6, colorPageList());
    EXPECT_FALSE(colorOffers(d->m_choiceBar, global.c_str()));
    EXPECT_EQ(d->m_choiceBar->GetString(d->m_choiceBar->GetCount() - 1), added);

    // For the verification system: no user-defined, new or global items, and the spot inks
    // only behind the barcode.
    QVXSystem::Instance().SetEditorFlag(1);
    // One process ink, one spot ink and "All" are enough to tell the rules apart: the bar, text
    // and line choices keep only Black, while the background keeps all three and its user-defined
    // item.
    p.bind(6, {colorOf(L"Black", 0, 0, 0, 1, true), colorOf(L"PANTONE 185 C", 0, 0.9, 0.8, 0),
               colorOf(L"All", 1, 1, 1, 1)});
    EXPECT_EQ(colorItems(d->m_choiceBar), (std::vector<std::wstring>{ko, L"Black"}));
    EXPECT_EQ(colorItems(d->m_choiceText), (std::vector<std::wstring>{L"Black"}));
    EXPECT_EQ(colorItems(d->m_choiceLine), (std::vector<std::wstring>{tr, L"Black"}));
    EXPECT_EQ(colorItems(d->m_choiceBackground),
              (std::vector<std::wstring>{tr, ko, user, L"Black", L"PANTONE 185 C", L"All"}));
    // With the flag set, the bar's pipette and colour dialog are closed too, so that neither is a
    // way round the shorter choice.
    EXPECT_FALSE(d->m_pipetteBar->IsEnabled());
    EXPECT_FALSE(d->m_buttonBar->IsEnabled());
}

TEST_F(DlgColorTest, TheMarksColoursAreMirroredAndCorrectedAgainstTheList) {
    ColorPage p;
    DlgColor* d = p.page;
    // `prepare` changes the mark before the page sees it. `check` then looks at both sides, what
    // the page shows and what the mark holds.
    struct Case {
        const char* what;
        int type;
        std::function<void(BarcodeData&)> prepare;
        std::function<void(ColorPage&)> check;
    };
    const Case cases[] = {
        {"a bar ink not in the list becomes the list's default ink, in the mark too", 6,
         [](BarcodeData& b) {
             b.SetBarColor(colorNamed("Gone Ink", 0.7), BarcodeData::Overprint::On);
         },
         [](ColorPage& q) {
             EXPECT_STREQ(q.data->GetBarColor().GetName(), "Black");
             // The mark came with a black amount of 0.7. The replacement takes over the list
             // entry's amount of 1 along with its name.
             EXPECT_DOUBLE_EQ(q.data->GetBarColor().black(), 1);
             EXPECT_EQ(q.page->m_choiceBar->GetStringSelection(), "Black");
         }},
        {"a background ink not in the list becomes knockout", 6,
         [](BarcodeData& b) {
             b.SetBackgroundColor(colorNamed("Gone Ink", 0.3), BarcodeData::Overprint::Off);
         },
         [](ColorPage& q) {
             // Knockout is stored as an empty colour, which differs from a transparent one.
             EXPECT_TRUE(q.data->GetBackgroundColor().IsEmpty());
             EXPECT_EQ(q.page->m_choiceBackground->GetStringSelection(),
                       q.text("IDS_DLG_COL_KNOCKOUT"));
         }},
        {"the CMYK mix is never replaced", 6,
         [](BarcodeData& b) {
             // This name is missing from the list just like "Gone Ink" above, yet it is kept,
             // because a mix is not an ink of its own.
             b.SetBarColor(colorNamed("CMYK mix", 0.4), BarcodeData::Overprint::On);
         },
         [](ColorPage& q) { EXPECT_STREQ(q.data->GetBarColor().GetName(), "CMYK mix"); }},
        {"a tint below full strength shows the user-defined item", 6,
         [](BarcodeData& b) {
             b.SetBarColor(colorNamed("PANTONE 185 C", 0, 0.5), BarcodeData::Overprint::On);
         },
         [](ColorPage& q) {
             // The ink is in the list, but its item stands for full strength. A tint of 0.5 is
             // therefore shown as user-defined and stays unchanged in the mark.
             EXPECT_EQ(q.page->m_choiceBar->GetStringSelection(),
                       q.text("IDS_DLG_USERDEFINED"));
             EXPECT_DOUBLE_EQ(q.data->GetBarColor().tint(), 0.5);
         }},
        {"a pure process bar colour stays unnamed in the mark",
         6,
         {},
         [](ColorPage& q) {
             // Showing Black in the choice must not write that name into the mark.
             EXPECT_FALSE(q.data->GetBarColor().HasStoredName());
             EXPECT_EQ(q.page->m_choiceBar->GetStringSelection(), "Black");
         }},
        {"the body never offers the bar's ink nor the proof colour", 6,
         [](BarcodeData& b) { b.SetBodyColor(colorNamed("Magenta", 0)); },
         [](ColorPage& q) {
             // A new barcode has black bars, so it is Black that the body choice leaves out.
             EXPECT_FALSE(colorOffers(q.page->m_choiceBody, L"Black"));
             EXPECT_FALSE(colorOffers(q.page->m_choiceBody, L"ProofColor"));
             EXPECT_EQ(q.page->m_choiceBody->GetStringSelection(), "Magenta");
         }},
        {"a body colour of the bar's ink turns transparent, told with code 42", 6,
         [](BarcodeData& b) { b.SetBodyColor(colorNamed("Black")); },
         [](ColorPage& q) {
             // Bar and body are both Black here, which the page does not allow. The code in the
             // case's name is checked after the loop.
             EXPECT_TRUE(q.data->GetBodyColor().transparent());
             EXPECT_EQ(q.page->m_choiceBody->GetStringSelection(),
                       q.text("IDS_DLG_COL_TRANSPARENT"));
         }},
        {"a free text shows one colour row, labelled as the text colour",
         70,
         {},
         [](ColorPage& q) {
             EXPECT_FALSE(q.page->m_labelText->IsShown());
             EXPECT_FALSE(q.page->m_choiceText->IsShown());
             EXPECT_FALSE(q.page->m_pipetteText->IsShown());
             EXPECT_EQ(q.page->m_labelBar->GetLabel(), q.text("IDS_DLG_COL_TXTCOLOR"));
         }},
        {"a barcode after the free text has its text row back",
         6,
         {},
         [](ColorPage& q) {
             // This case relies on the one before it: both run on the same page, so the text row
             // hidden for type 70 has to come back.
             EXPECT_TRUE(q.page->m_labelText->IsShown());
             EXPECT_TRUE(q.page->m_choiceText->IsEnabled());
             EXPECT_EQ(q.page->m_labelBar->GetLabel(), q.text("IDS_DLG_COL_FRGCOLOR"));
         }},
        {"Zentrik: no body or background choice",
         33,
         {},
         [](ColorPage& q) {
             EXPECT_FALSE(q.page->m_choiceBody->IsEnabled());
             EXPECT_FALSE(q.page->m_choiceBackground->IsEnabled());
             EXPECT_FALSE(q.page->m_pipetteBackground->IsEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The steps of bind() are written out here, because bind() clears the events after the
        // mark is set, while these remain readable.
        p.data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
        ASSERT_TRUE(p.data);
        if (c.prepare)
            c.prepare(*p.data);
        p.page->SetColorList(colorPageList(), ColorListPreview::Kept);
        p.recorder.events.clear();
        p.page->SetBarcode(p.data.get());
        c.check(p);
    }
    // The body's correction is the only event that mirroring sends.
    p.data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6));
    // The bars are Black by default and in the list, so the body is the only colour in need of
    // correction, and exactly one code is expected.
    p.data->SetBodyColor(colorNamed("Black"));
    p.recorder.events.clear();
    d->SetBarcode(p.data.get());
    EXPECT_EQ(p.recorder.codes(), std::vector<int>{42});

    // With an empty list nothing changes on the page nor in the mark.
    ColorPage empty;
    empty.data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6));
    empty.data->SetBarColor(colorNamed("Gone Ink", 0.7), BarcodeData::Overprint::On);
    // The number of items is compared with the state after construction, whatever that is, so the
    // test does not depend on the initial items.
    const unsigned before = empty.page->m_choiceBar->GetCount();
    empty.page->SetBarcode(empty.data.get());
    EXPECT_STREQ(empty.data->GetBarColor().GetName(), "Gone Ink");
    EXPECT_EQ(empty.page->m_choiceBar->GetCount(), before);
    EXPECT_TRUE(empty.recorder.events.empty());
}

TEST_F(DlgColorTest, EachChoiceWritesItsColourAndSendsItsCode) {
    ColorPage p;
    DlgColor* d = p.page;
    struct Case {
        const char* what;
        wxChoice* choice;
        const wchar_t* item;
        std::function<void(ColorPage&)> check;
        std::vector<int> codes;
    };
    // The cases hold bare pointers into these strings, so they must live as long as the table of
    // cases.
    const std::wstring ko = p.text("IDS_DLG_COL_KNOCKOUT").ToStdWstring();
    const std::wstring tr = p.text("IDS_DLG_COL_TRANSPARENT").ToStdWstring();
    const Case cases[] = {
        {"an ink as bar colour takes the text colour along while they were equal",
         d->m_choiceBar, L"PANTONE 185 C",
         [](ColorPage& q) {
             // Bars and text both start as Black, so the text follows the bars. The single code 40
             // covers both changes, and no 41 is sent for the text.
             EXPECT_STREQ(q.data->GetBarColor().GetName(), "PANTONE 185 C");
             EXPECT_STREQ(q.data->GetTextColor().GetName(), "PANTONE 185 C");
             EXPECT_EQ(q.page->m_choiceText->GetStringSelection(), "PANTONE 185 C");
             EXPECT_FALSE(colorOffers(q.page->m_choiceBody, L"PANTONE 185 C"));
         },
         {40}},
        {"knockout bars knock the text out too and disable its row", d->m_choiceBar, ko.c_str(),
         [](ColorPage& q) {
             // Without a bar ink there is nothing for the text or body to be set against, so both
             // colours are empty or closed and the rows cannot be used.
             EXPECT_TRUE(q.data->GetBarColor().IsEmpty());
             EXPECT_TRUE(q.data->GetTextColor().IsEmpty());
             EXPECT_FALSE(q.page->m_choiceText->IsEnabled());
             EXPECT_FALSE(q.page->m_pipetteText->IsEnabled());
             EXPECT_FALSE(q.page->m_choiceBody->IsEnabled());
         },
         {40}},
        {"the proof colour as bar colour disables the body", d->m_choiceBar, L"ProofColor",
         [](ColorPage& q) { EXPECT_FALSE(q.page->m_choiceBody->IsEnabled()); }, {40}},
        {"a text colour of its own", d->m_choiceText, L"Cyan",
         [](ColorPage& q) {
             // The coupling works one way only: the text follows the bars, but a new text colour
             // leaves the bars Black.
             EXPECT_STREQ(q.data->GetTextColor().GetName(), "Cyan");
             EXPECT_STREQ(q.data->GetBarColor().GetName(), "Black");
         },
         {41}},
        {"the body in an ink", d->m_choiceBody, L"Yellow",
         [](ColorPage& q) { EXPECT_STREQ(q.data->GetBodyColor().GetName(), "Yellow"); }, {42}},
        {"a transparent body", d->m_choiceBody, tr.c_str(),
         [](ColorPage& q) { EXPECT_TRUE(q.data->GetBodyColor().transparent()); }, {42}},
        {"the background in the spot ink", d->m_choiceBackground, L"PANTONE 185 C",
         [](ColorPage& q) {
             EXPECT_STREQ(q.data->GetBackgroundColor().GetName(), "PANTONE 185 C");
             EXPECT_FALSE(q.data->GetBackgroundColor().transparent());
         },
         {43}},
        {"a transparent background", d->m_choiceBackground, tr.c_str(),
         [](ColorPage& q) { EXPECT_TRUE(q.data->GetBackgroundColor().transparent()); }, {43}},
        {"the line colour changes nothing in the mark and sends nothing", d->m_choiceLine,
         L"PANTONE 185 C",
         [](ColorPage& q) {
             // The pick stays in the page's own entry. The mark still has its Black bars and no
             // entries in its count of bar colours, so there is no change to report.
             EXPECT_EQ(q.page->lineEntry().name, L"PANTONE 185 C");
             EXPECT_EQ(q.data->CountBarColors(), 0);
             EXPECT_STREQ(q.data->GetBarColor().GetName(), "Black");
         },
         {}},
        {"a transparent line colour", d->m_choiceLine, tr.c_str(),
         [](ColorPage& q) { EXPECT_TRUE(q.page->lineEntry().markFlag); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The line colour is tried on a line code, type 17, all others on type 6. The new bind
        // also undoes the previous pick, so the cases do not depend on their order.
        p.bind(c.choice == d->m_choiceLine ? 17 : 6, colorPageList());
        p.pick(c.choice, c.item);
        c.check(p);
        EXPECT_EQ(p.recorder.codes(), c.codes);
    }
    // With different bar and text colours the text keeps its own.
    p.bind(6, colorPageList(), [](BarcodeData& b) { b.SetTextColor(colorNamed("Magenta", 0)); });
    p.pick(d->m_choiceBar, L"PANTONE 185 C");
    EXPECT_STREQ(p.data->GetTextColor().GetName(), "Magenta");
    EXPECT_EQ(d->m_choiceText->GetStringSelection(), "Magenta");
}

// Ink names as producers write them: Ghostscript's in UTF-8, an older producer's in Latin-1.
// The choices show both as their letters, a mark's ink is found in the list by its bytes, and a
// pick writes the bytes of the ink it shows, so the mark prints on the document's own plate.
TEST_F(DlgColorTest, InkNamesShowAsTheirLettersAndKeepTheirBytes) {
    ColorPage p;
    DlgColor* d = p.page;
    // In UTF-8 the letter u with umlaut takes two bytes, C3 BC. The letter after each hex escape
    // here is no hex digit, so it ends the escape.
    const char* utf8 = "Gr\xc3\xbcn UTF-8";
    // In Latin-1 the accented e is the single byte E9. In UTF-8 that byte would need two
    // continuation bytes, and the "t" after it is none, so the name cannot be read as UTF-8.
    const char* latin1 = "Rot \xe9t\xe9";
    std::vector<ColorEntry> list = colorPageList();
    for (const char* name : {utf8, latin1}) {
        ColorEntry e = colorOf(L"", 0, 0.5, 0.5, 0);
        // The name is given as the document's bytes, and ColorEntryName turns them into the wide
        // text of the entry. This is why colorOf, which takes wide text, gets an empty name above.
        e.name = ColorEntryName(name);
        list.push_back(e);
    }
    p.bind(6, list, [&](BarcodeData& b) {
        b.SetBarColor(colorNamed(utf8, 0), BarcodeData::Overprint::On);
        b.SetBackgroundColor(colorNamed(latin1, 0), BarcodeData::Overprint::Off);
    });
    // The body choice is missing here, because it does not offer the bar's ink, and the bars have
    // the UTF-8 one.
    for (wxChoice* c : {d->m_choiceBar, d->m_choiceText, d->m_choiceLine, d->m_choiceBackground}) {
        EXPECT_TRUE(colorOffers(c, L"Gr\u00fcn UTF-8"));
        EXPECT_TRUE(colorOffers(c, L"Rot \u00e9t\u00e9"));
    }
    // The mark's inks are the list's: neither is replaced by the default ink.
    EXPECT_STREQ(p.data->GetBarColor().GetName(), utf8);
    EXPECT_EQ(d->m_choiceBar->GetStringSelection(), wxString(L"Gr\u00fcn UTF-8"));
    EXPECT_STREQ(p.data->GetBackgroundColor().GetName(), latin1);
    EXPECT_EQ(d->m_choiceBackground->GetStringSelection(), wxString(L"Rot \u00e9t\u00e9"));
    EXPECT_TRUE(p.recorder.events.empty());
    // The two inks change places, so each pick has to write a name that the mark did not hold in
    // that colour before.
    p.pick(d->m_choiceBar, L"Rot \u00e9t\u00e9");
    EXPECT_STREQ(p.data->GetBarColor().GetName(), latin1);
    p.pick(d->m_choiceBackground, L"Gr\u00fcn UTF-8");
    EXPECT_STREQ(p.data->GetBackgroundColor().GetName(), utf8);
    p.pick(d->m_choiceLine, L"Gr\u00fcn UTF-8");
    // ColorEntryBytes is the way back from the entry's wide name to the document's bytes.
    EXPECT_EQ(ColorEntryBytes(d->lineEntry().name), utf8);
}

TEST_F(DlgColorTest, PipetteButtonsAskForTheirPipette) {
    ColorPage p;
    DlgColor* d = p.page;
    p.bind(17, colorPageList());
    // The line row has to be shown before its pipette button can be clicked.
    d->ShowLineColor(true);
    for (wxWindow* b : {static_cast<wxWindow*>(d->m_pipetteBar),
                        static_cast<wxWindow*>(d->m_pipetteBackground),
                        static_cast<wxWindow*>(d->m_pipetteText),
                        static_cast<wxWindow*>(d->m_pipetteLine)})
        fptest::clickButton(b);
    // The value tells which colour is asked for: 0 for the bars, 1 for the background, 2 for the
    // text. The line's pipette also sends 0, so only its event name sets it apart from the bars.
    const std::vector<ColorEvent> want = {{L"DoColorPipette", 0, 0},
                                          {L"DoColorPipette", 1, 0},
                                          {L"DoColorPipette", 2, 0},
                                          {L"DoLinePipette", 0, 0}};
    EXPECT_EQ(p.recorder.events, want);
}

TEST_F(DlgColorTest, TheColourDialogsAnswerFromTheirModalLoops) {
    ColorPage p;
    DlgColor* d = p.page;
    const wxString added = p.text("IDS_BUTT_NEW_PT");

    // Cancelling the new-colour dialog changes nothing and re-selects the bar's ink.
    p.bind(6, colorPageList());
    colorAnswerModal<DialogChangeColor>([](DialogChangeColor& dlg) { dlg.EndModal(wxID_CANCEL); });
    p.pick(d->m_choiceBar, added.wc_str());
    EXPECT_TRUE(p.recorder.events.empty());
    // The pick had moved the choice to the item for a new colour. After a cancel it must go back
    // to the ink that the mark still has.
    EXPECT_EQ(d->m_choiceBar->GetStringSelection(), "Black");
    EXPECT_EQ(d->colorList().size(), colorPageList().size());

    // A new colour is named in the dialog, joins the list and becomes the bar colour.
    colorAnswerModal<DialogChangeColor>([](DialogChangeColor& dlg) {
        // Name and amounts are set straight in the dialog's working colour, in place of typing
        // them into its fields.
        dlg.workColour().setName("Label Green");
        const double cmyk[4] = {0.8, 0, 0.9, 0.1};
        dlg.workColour().setCMYK(cmyk);
        dlg.EndModal(wxID_OK);
    });
    p.pick(d->m_choiceBar, added.wc_str());
    EXPECT_STREQ(p.data->GetBarColor().GetName(), "Label Green");
    EXPECT_NEAR(p.data->GetBarColor().cyan(), 0.8, 1e-6);
    EXPECT_EQ(d->m_choiceBar->GetStringSelection(), "Label Green");
    EXPECT_EQ(d->colorList().size(), colorPageList().size() + 1);
    // The recorder was not cleared after the cancelled dialog, so the single code also confirms
    // that the cancel sent none.
    EXPECT_EQ(p.recorder.codes(), std::vector<int>{40});

    // A colour of the colour table that the list already holds is not appended again; a new
    // one is.
    RegisterColorTableDialog(colorTablePick);
    const wxString global = p.text("IDS_CMM_Global") + "...";
    for (const char* ink : {"PANTONE 185 C", "PANTONE 300 C"}) {
        SCOPED_TRACE(ink);
        gColorTableInk = ink;
        // The bind puts the list back to its six inks, so neither "Label Green" nor the ink of the
        // previous round is counted.
        p.bind(6, colorPageList());
        p.pick(d->m_choiceText, global.wc_str());
        EXPECT_STREQ(p.data->GetTextColor().GetName(), ink);
        EXPECT_EQ(d->m_choiceText->GetStringSelection(), ink);
        // The first ink is already listed and leaves six entries, while the second makes seven.
        EXPECT_EQ(d->colorList().size(),
                  colorPageList().size() + (std::string(ink) == "PANTONE 185 C" ? 0 : 1));
        EXPECT_EQ(p.recorder.codes(), std::vector<int>{41});
    }
    // The name is global and other tests use the same function, so its initial value is put back.
    gColorTableInk = "PANTONE 185 C";

    // The colour dialog keeps the entry's own tint, where a choice sets full strength.
    p.bind(6, colorPageList(), [](BarcodeData& b) {
        b.SetBarColor(colorNamed("PANTONE 185 C", 0, 0.4), BarcodeData::Overprint::On);
    });
    // The dialog is accepted without any change. The tint of 0.4 must come back as it went in, and
    // the acceptance still counts as a change and sends 40.
    colorAnswerModal<DlgBkgColor>([](DlgBkgColor& dlg) { dlg.EndModal(wxID_OK); });
    fptest::clickButton(d->m_buttonBar);
    EXPECT_STREQ(p.data->GetBarColor().GetName(), "PANTONE 185 C");
    EXPECT_NEAR(p.data->GetBarColor().tint(), 0.4, 1e-6);
    EXPECT_EQ(p.recorder.codes(), std::vector<int>{40});
    // The same ink is picked from the list, and only the tint changes, from 0.4 to full strength.
    p.pick(d->m_choiceBar, L"PANTONE 185 C");
    EXPECT_DOUBLE_EQ(p.data->GetBarColor().tint(), 1.0);
    // A cancelled colour dialog sends nothing.
    p.recorder.events.clear();
    colorAnswerModal<DlgBkgColor>([](DlgBkgColor& dlg) { dlg.EndModal(wxID_CANCEL); });
    // The background's button opens the same class of dialog as the bar's, so the same answer
    // function serves both.
    fptest::clickButton(d->m_buttonBackground);
    EXPECT_TRUE(p.recorder.events.empty());
}

// The page is built inside the window check, so this test sets up the language table itself and
// does not use ColorPage.
TEST_F(DlgColorTest, ThePageShowsEveryRowUnclipped) {
    // The language table gives the labels; the line row of a line code is shown.
    FPStringTable texts;
    texts.Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
    SetStringTable(&texts);
    QVXProperties::Instance().Load(L"ENU");
    // The installed pictures of the pipette and brush buttons.
    QVXSystem::Instance().SetImagePath(
        OSPath((fptest::binaryDir() / "plug_ins" / "FPImages21").wstring()));
    ObjRef<BarcodeData> line = ObjRef<BarcodeData>::adopt(BarcodeData::Create(17));
    fptest::WindowCheck check;
    check.name = "dlg_color";
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [&line] {
            auto* f = new wxFrame(nullptr, wxID_ANY, "colour");
            auto* page = new DlgColor(f, nullptr);
            // The list has to come before the mark: with an empty list SetBarcode leaves the
            // choices as they were, and the check would measure a page without inks.
            page->SetColorList(colorPageList(), ColorListPreview::Kept);
            page->SetBarcode(line.get());
            page->ShowLineColor(true);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(page, 1, wxEXPAND);
            // The frame is fitted after the line row is shown, so the measured size includes that
            // row.
            f->SetSizerAndFit(sizer);
            return static_cast<wxWindow*>(f);
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    // The table is a local variable, so the global pointer to it must be cleared before the test
    // returns.
    SetStringTable(nullptr);
}
