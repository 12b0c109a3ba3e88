// The window check itself, on small windows built to show each fault it must find (and the same
// window without the fault, which must pass): placeholder pictures on buttons and standing alone,
// labels whose text is cut off or drawn over their neighbours, buttons too narrow for their German
// texts, list and grid cells narrower than their texts.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <functional>
#include <string>

#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/image_names.h"

namespace {

struct FaultCase {
    const char* what;
    std::function<void(wxPanel*, wxSizer*)> build;
    const char* problem; // a text the report must hold; nullptr: it must pass
};

void checkCases(const std::vector<FaultCase>& cases, bool german = false) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::WindowCheck check;
        check.name = std::string("window_check_") + c.what;
        check.longerTexts = false;
        check.german = german;
        const fptest::WindowCheckReport report = fptest::checkWindow(
            [&]() -> wxWindow* {
                auto* frame = new wxFrame(GetAcrobatFrame(), wxID_ANY, "check", wxPoint(40, 40),
                                          wxDefaultSize);
                auto* panel = new wxPanel(frame);
                auto* sizer = new wxBoxSizer(wxHORIZONTAL);
                c.build(panel, sizer);
                panel->SetSizer(sizer);
                auto* outer = new wxBoxSizer(wxVERTICAL);
                outer->Add(panel, 1, wxEXPAND);
                frame->SetSizerAndFit(outer);
                return frame;
            },
            check);
        if (!c.problem)
            EXPECT_TRUE(report.ok()) << report.text();
        else
            EXPECT_NE(report.text().find(c.problem), std::string::npos) << report.text();
    }
}

wxBitmapButton* pictureButton(wxPanel* panel, wxSizer* sizer, int imageId) {
    auto* button = new wxBitmapButton(panel, wxID_ANY, DialogWxBasic::LoadToolBitmap(imageId));
    sizer->Add(button, 0, wxALL, 4);
    return button;
}

wxStaticBitmap* picture(wxPanel* panel, wxSizer* sizer, const wxBitmap& bitmap) {
    auto* shown = new wxStaticBitmap(panel, wxID_ANY, bitmap);
    sizer->Add(shown, 0, wxALL, 4);
    return shown;
}

// A picture as the build draws one it has none for: a grey square with the placeholder's mark in
// its top-left pixel. (The build now draws every image of the table, so none of its files is
// one; the check must still know one when it comes.)
wxBitmap placeholderPicture() {
    wxImage image(24, 24);
    image.SetRGB(wxRect(0, 0, 24, 24), 120, 130, 140);
    image.InitAlpha();
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            image.SetAlpha(x, y, 255);
    image.SetRGB(0, 0, kPlaceholderMark.red, kPlaceholderMark.green, kPlaceholderMark.blue);
    image.SetAlpha(0, 0, kPlaceholderMark.alpha);
    return wxBitmap(image);
}

TEST(WindowCheckTest, APictureButtonShowingAPlaceholderIsRefused) {
    WINDOWTEST_NEED_HOST();
    checkCases({
        // An image the build has no picture for.
        {"placeholder_picture",
         [](wxPanel* p, wxSizer* s) { pictureButton(p, s, 202)->SetBitmap(placeholderPicture()); },
         "shows a placeholder picture"},
        // A placeholder as the disabled form of a button with a real picture.
        {"placeholder_disabled",
         [](wxPanel* p, wxSizer* s) {
             pictureButton(p, s, 202)->SetBitmapDisabled(placeholderPicture());
         },
         "shows a placeholder picture"},
        // The trap editor's, the screening tool's and the object editor's selection buttons.
        {"real_pictures",
         [](wxPanel* p, wxSizer* s) {
             for (int id : {202, 203, 204, 261, 263, 384, 391, 217, 516})
                 pictureButton(p, s, id);
         },
         nullptr},
    });
}

TEST(WindowCheckTest, APictureStandingAloneShowingAPlaceholderIsRefused) {
    WINDOWTEST_NEED_HOST();
    checkCases({
        {"placeholder_static_picture",
         [](wxPanel* p, wxSizer* s) { picture(p, s, placeholderPicture()); },
         "shows a placeholder picture"},
        // The geometry tool's page size and corner, the object editor's fill rules, joins, line
        // ends and angle, the alignments, and the small message pictures: all drawn now.
        {"real_static_pictures",
         [](wxPanel* p, wxSizer* s) {
             for (int id : {170, 171, 375, 376, 377, 378, 379, 380, 381, 382, 383, 403, 408, 505,
                            506, 507, 510, 511, 512, 513})
                 picture(p, s, DialogWxBasic::LoadToolBitmap(id));
         },
         nullptr},
    });
}

// A label laid out for a short text that is given a longer one afterwards, as a panel does
// when it shows the selection's state ("Soft mask: No"): the toolkit keeps its allocation, the
// text runs on past it.
wxStaticText* grownLabel(wxPanel* panel, wxSizer* sizer) {
    auto* label = new wxStaticText(panel, wxID_ANY, "Soft", wxDefaultPosition, wxDefaultSize,
                                   wxST_NO_AUTORESIZE);
    sizer->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    label->SetLabel("Soft mask: No");
    return label;
}

TEST(WindowCheckTest, ALabelsTextCutOffOrDrawnOverItsNeighbourIsFound) {
    WINDOWTEST_NEED_HOST();
    const wxString longText = "CMYK overprint of the selected objects";
    checkCases({
        {"label_cut",
         [&](wxPanel* p, wxSizer* s) {
             s->Add(new wxStaticText(p, wxID_ANY, longText, wxDefaultPosition, wxSize(60, -1),
                                     wxST_NO_AUTORESIZE),
                    0, wxALL, 4);
         },
         "cuts its text: its text \"CMYK overprint of the selected objects\" needs"},
        // Held narrower than their texts by a maximum size, which caps their best sizes too.
        {"check_box_cut",
         [&](wxPanel* p, wxSizer* s) {
             auto* box = new wxCheckBox(p, wxID_ANY, longText);
             box->SetMinSize(wxSize(70, -1));
             box->SetMaxSize(wxSize(70, -1));
             s->Add(box, 0, wxALL, 4);
         },
         "wxCheckBox 'check' \"CMYK overprint of the selected objects\" cuts its text"},
        {"radio_cut",
         [&](wxPanel* p, wxSizer* s) {
             auto* radio = new wxRadioButton(p, wxID_ANY, longText);
             radio->SetMinSize(wxSize(70, -1));
             radio->SetMaxSize(wxSize(70, -1));
             s->Add(radio, 0, wxALL, 4);
         },
         "wxRadioButton 'radioButton' \"CMYK overprint of the selected objects\" cuts its text"},
        // Placed for its first text beside a choice, then grown over it (its sizer not laid
        // out again).
        {"label_over_choice",
         [](wxPanel* p, wxSizer* s) {
             s->Add(160, 40);
             auto* label = new wxStaticText(p, wxID_ANY, "Soft", wxPoint(4, 8));
             auto* choice = new wxChoice(p, wxID_ANY, wxPoint(label->GetSize().x + 8, 2));
             choice->Append("Off");
             choice->SetSelection(0);
             choice->SetSize(choice->GetBestSize());
             label->SetLabel("Soft mask: No");
         },
         "wxStaticText 'staticText' \"Soft mask: No\" overlaps wxChoice"},
        {"label_grown", [](wxPanel* p, wxSizer* s) { grownLabel(p, s); },
         "wxStaticText 'staticText' \"Soft mask: No\" cuts its text"},
        // The same controls laid out for their texts.
        {"labels_whole",
         [&](wxPanel* p, wxSizer* s) {
             s->Add(new wxStaticText(p, wxID_ANY, longText), 0, wxALL, 4);
             s->Add(new wxCheckBox(p, wxID_ANY, longText), 0, wxALL, 4);
             s->Add(new wxRadioButton(p, wxID_ANY, longText), 0, wxALL, 4);
             s->Add(new wxStaticText(p, wxID_ANY, "Soft mask: No"), 0, wxALIGN_CENTER_VERTICAL);
             auto* choice = new wxChoice(p, wxID_ANY);
             choice->Append("Off");
             choice->SetSelection(0);
             s->Add(choice, 0, wxALL, 0);
         },
         nullptr},
    });
}

// An ink list as the spot colour page showed it: the headings whole, the cells cut.
wxListCtrl* inkList(wxPanel* p, wxSizer* s, bool whole) {
    auto* list = new wxListCtrl(p, wxID_ANY, wxDefaultPosition, wxSize(300, 120), wxLC_REPORT);
    list->InsertColumn(0, "Name");
    list->InsertColumn(1, "Defined");
    list->InsertColumn(2, "Overprint");
    list->InsertItem(0, "Gold");
    list->SetItem(0, 1, "Document");
    list->SetItem(0, 2, "Unchanged");
    for (int c = 0; c < 3; ++c)
        list->SetColumnWidth(c, 60);
    if (whole)
        DialogWxBasic::KeepTextsWhole(list);
    s->Add(list, 0, wxALL, 4);
    return list;
}

// Room for four rows below the headings unless a height is given.
wxGrid* inkGrid(wxPanel* p, wxSizer* s, bool whole, int height = 160) {
    auto* grid = new wxGrid(p, wxID_ANY, wxDefaultPosition, wxSize(300, height));
    grid->CreateGrid(1, 3);
    grid->SetRowLabelSize(0);
    const char* const headings[] = {"Name", "Defined", "Overprint"};
    const char* const cells[] = {"Gold", "Document", "Unchanged"};
    for (int c = 0; c < 3; ++c) {
        grid->SetColLabelValue(c, headings[c]);
        grid->SetCellValue(0, c, cells[c]);
        grid->SetColSize(c, 60);
    }
    if (whole)
        DialogWxBasic::KeepTextsWhole(grid);
    s->Add(grid, 0, wxALL, 4);
    return grid;
}

TEST(WindowCheckTest, ListAndGridCellsNarrowerThanTheirTextsAreFound) {
    WINDOWTEST_NEED_HOST();
    checkCases({
        {"list_cells_cut", [](wxPanel* p, wxSizer* s) { inkList(p, s, false); },
         "cell 0,2 \"Unchanged\" needs"},
        {"grid_cells_cut", [](wxPanel* p, wxSizer* s) { inkGrid(p, s, false); },
         "cell 0,1 \"Document\" needs"},
        {"list_cells_whole", [](wxPanel* p, wxSizer* s) { inkList(p, s, true); }, nullptr},
        {"grid_cells_whole", [](wxPanel* p, wxSizer* s) { inkGrid(p, s, true); }, nullptr},
        // A grid with room for two rows: "Varnish", its fourth ink, would lie under the bar.
        {"grid_rows_few", [](wxPanel* p, wxSizer* s) { inkGrid(p, s, true, 80); },
         "rows, fewer than 4"},
    });
}

// Every image of the table the build makes is a real picture, none a placeholder.
TEST(WindowCheckTest, TheBuildDrawsNoPlaceholderPicture) {
    WINDOWTEST_NEED_HOST();
    for (const ImageName& e : kImageNames) {
        const wxBitmap bitmap = DialogWxBasic::LoadToolBitmap(e.id);
        if (!bitmap.IsOk())
            continue;
        const wxImage image = bitmap.ConvertToImage();
        if (image.HasAlpha() && image.GetAlpha(0, 0) == kPlaceholderMark.alpha &&
            image.GetRed(0, 0) == kPlaceholderMark.red &&
            image.GetGreen(0, 0) == kPlaceholderMark.green &&
            image.GetBlue(0, 0) == kPlaceholderMark.blue)
            ADD_FAILURE() << e.file << " is a placeholder";
    }
}

TEST(WindowCheckTest, AButtonTooNarrowForItsGermanTextIsFound) {
    WINDOWTEST_NEED_HOST();
    checkCases(
        {
            // Held at the size of "Cancel" (the English stage's, kept): the toolkit shows its own
            // "Abbrechen" on a cancel button. The maximum size caps the best size too, so only
            // the drawn text tells.
            {"german_cut",
             [english = wxSize()](wxPanel* p, wxSizer* s) mutable {
                 auto* button = new wxButton(p, wxID_CANCEL, "Cancel", wxDefaultPosition,
                                             wxDefaultSize, wxBU_EXACTFIT);
                 if (english == wxSize())
                     english = button->GetBestSize();
                 button->SetMinSize(english);
                 button->SetMaxSize(english);
                 s->Add(button, 0, wxALL, 4);
             },
             "(german): wxButton 'button' #5101 \"Cancel\" cuts its text: its text \"Abbrechen\""},
            {"german_whole",
             [](wxPanel* p, wxSizer* s) {
                 s->Add(new wxButton(p, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
             },
             nullptr},
        },
        true);
}

// A column of check boxes four times as tall as its window. In a pane that scrolls up and down
// the boxes below the pane's foot are a scroll away, not cut off, and the last shows whole at the
// pane's end. In a plain panel the same boxes are cut off, in a pane whose scrolled area ends
// above its last boxes those are cut off by the pane, and in a pane that scrolls up and down
// only, boxes placed right of its width are: each still found.
TEST(WindowCheckTest, AControlAScrollAwayPassesAndOneCutOffIsFound) {
    WINDOWTEST_NEED_HOST();
    enum class Holder { Scrolled, Plain, ScrolledShort, ScrolledNarrow };
    struct Case {
        const char* what;
        Holder holder;
        const char* problem; // nullptr: it must pass, and a pane scrolls
    };
    const Case cases[] = {
        {"scrolled_column", Holder::Scrolled, nullptr},
        {"plain_column", Holder::Plain, "\"Box 19\" lies outside the window"},
        {"scrolled_short", Holder::ScrolledShort,
         "\"Box 19\" is cut off by its scrolled pane wxScrolledWindow 'pane'"},
        {"scrolled_narrow", Holder::ScrolledNarrow,
         "\"Box 0\" is cut off by its scrolled pane wxScrolledWindow 'pane'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxSize size(260, 200);
        auto* frame =
            new wxFrame(GetAcrobatFrame(), wxID_ANY, "check", wxPoint(40, 40), size);
        wxWindow* holder = nullptr;
        if (c.holder == Holder::Plain) {
            holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL, "pane");
        } else {
            auto* pane = new wxScrolledWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxVSCROLL, "pane");
            pane->SetScrollRate(0, 10);
            holder = pane;
        }
        auto* column = new wxBoxSizer(wxVERTICAL);
        int step = 0;
        for (int i = 0; i < 20; ++i) {
            auto* box = new wxCheckBox(holder, wxID_ANY, wxString::Format("Box %d", i));
            column->Add(box, 0, wxALL, 4);
            step = box->GetBestSize().y + 8;
        }
        if (c.holder == Holder::ScrolledShort || c.holder == Holder::ScrolledNarrow) {
            // Placed by hand over an area half as tall as the boxes need, or right of the
            // pane's width, over an area as wide as their places.
            const bool narrow = c.holder == Holder::ScrolledNarrow;
            for (size_t i = 0; i < column->GetItemCount(); ++i) {
                wxWindow* box = column->GetItem(i)->GetWindow();
                box->Move(narrow ? 300 : 4, 4 + int(i) * step);
            }
            column->Clear(false);
            delete column;
            static_cast<wxScrolledWindow*>(holder)->SetVirtualSize(narrow ? 400 : 240,
                                                                   (narrow ? 21 : 10) * step);
        } else {
            holder->SetSizer(column);
        }
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(holder, 1, wxEXPAND);
        frame->SetSizer(outer);
        frame->SetSize(size);
        frame->Layout();
        fptest::WindowCheck check;
        check.name = std::string("window_check_") + c.what;
        fptest::WindowCheckReport report;
        ASSERT_TRUE(fptest::showAndSettle(frame));
        fptest::checkShownWindow(frame, "default", check, report);
        const int scrolled = fptest::checkScrolledPanesAtTheirEnds(frame, "default", check, report);
        frame->Destroy();
        fptest::pumpWindows();
        if (!c.problem) {
            EXPECT_TRUE(report.ok()) << report.text();
            EXPECT_EQ(scrolled, 1);
        } else {
            EXPECT_NE(report.text().find(c.problem), std::string::npos) << report.text();
        }
    }
}

} // namespace
