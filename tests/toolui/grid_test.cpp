// The tool panels' grid, its renderers and its numeric cells: what each renderer draws (pixels
// of a memory bitmap), the text shortened to the cell, a column fitted to its texts, the marker
// strip of the sort column (the grid's own drawn image), and the keys each numeric mode lets
// through, starting an edit or typed into one.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <string>

#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_grid.h"
#include "view/qvx_dlg_util.h"

namespace {

// Packs the pixel as 0xRRGGBB, so a colour given as wxColour(200, 30, 40) is compared with the
// literal 0xC81E28. The point must lie inside the image.
uint32_t rgbOf(const wxImage& image, int x, int y) {
    return (uint32_t(image.GetRed(x, y)) << 16) | (uint32_t(image.GetGreen(x, y)) << 8) |
           image.GetBlue(x, y);
}

// An edge pixel of a box drawn with the black pen (the renderer may smooth its corners).
bool isDark(uint32_t rgb) {
    // Each channel has to stay below 0x30 (48). A swatch filled with (200, 30, 40) fails on red
    // alone, so a fill colour is not taken for an edge.
    return ((rgb >> 16) & 0xFF) < 0x30 && ((rgb >> 8) & 0xFF) < 0x30 && (rgb & 0xFF) < 0x30;
}

// Built through wxImage, without a DC, so the pixels hold exactly the given colour and the tests
// can compare them without tolerance.
wxBitmap solidBitmap(int w, int h, const wxColour& colour) {
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// A memory DC measures only with a bitmap selected, hence the 1 x 1 scratch. The widths can be
// compared with a renderer's own only while both use the normal dialog font.
int dialogTextWidth(const std::wstring& text) {
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    dc.SetFont(GetDialogFont(DialogWeight::Normal));
    return dc.GetTextExtent(text).GetWidth();
}

// Gives each test a fresh frame holding a 3 x 3 grid. The renderer tests draw into bitmaps and
// leave the frame hidden; tests that send keys, measure on the grid's own DC or capture the window
// call show() first.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        frame_ =
            new wxFrame(GetAcrobatFrame(), wxID_ANY, "grid", wxDefaultPosition, wxSize(520, 260));
        grid_ = new KVUIGrid(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxWANTS_CHARS | wxBORDER_SUNKEN, "KVUIGrid");
        grid_->CreateGrid(3, 3);
        grid_->SetRowLabelSize(40);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid_, 1, wxEXPAND);
        frame_->SetSizer(sizer);
    }
    void TearDown() override {
        // The pointer is still null when SetUp ends before it has made the frame. Destroying the
        // frame takes the grid with it, so the grid needs no step of its own.
        if (frame_)
            frame_->Destroy();
        // Destroying a top-level window only schedules its deletion; running the event loop here
        // completes it before the next test makes its own frame.
        fptest::pumpWindows();
    }
    void show() {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
        // recorded failure. Focus is set after the frame is up, since the key tests type into the
        // grid.
        ASSERT_TRUE(fptest::showAndSettle(frame_));
        grid_->SetFocus();
        fptest::pumpWindows();
    }
    // The renderer's drawing of cell (0,0) into a bitmap of the given size, white underneath.
    wxImage drawCell(wxGridCellRenderer& renderer, int width, int height) {
        // 24 bits, so no alpha channel comes into the colours that are compared.
        wxBitmap bitmap(width, height, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // This is the grid's own attribute of cell (0,0), made on demand, so the white background
        // stays on that cell for later draws in the same test.
        wxGridCellAttrPtr attr = grid_->GetOrCreateCellAttrPtr(0, 0);
        attr->SetBackgroundColour(*wxWHITE);
        // The last argument says "not selected"; otherwise the selection colour could replace the
        // white that the tests expect around the boxes.
        renderer.Draw(*grid_, *attr, dc, wxRect(0, 0, width, height), 0, 0, false);
        // The bitmap has to be released from the DC before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
    wxFrame* frame_ = nullptr;
    KVUIGrid* grid_ = nullptr;
};

TEST_F(GridTest, AColourCellDrawsItsBoxAndItsTextShortenedToTheCell) {
    const std::wstring name = L"Reflex Blue Pantone 286 C";
    MyColRenderer renderer(wxColour(200, 30, 40), name, 2);
    const int height = 20;

    // Box at x 2, centred, 14 x 14, black edge, filled in the colour.
    wxImage narrow = drawCell(renderer, 70, height);
    // For height 20 this is 3, so the box covers rows 3 to 16 and columns 2 to 15. The four edge
    // probes sit at the middle of each side, away from the corners.
    const int top = (height - 14) / 2;
    EXPECT_TRUE(isDark(rgbOf(narrow, 2, top + 7)));
    EXPECT_TRUE(isDark(rgbOf(narrow, 15, top + 7)));
    EXPECT_TRUE(isDark(rgbOf(narrow, 9, top)));
    EXPECT_TRUE(isDark(rgbOf(narrow, 9, top + 13)));
    // White directly above the box and directly to its right pins down its size: a box one pixel
    // larger on either side would fail here.
    EXPECT_EQ(rgbOf(narrow, 9, top - 1), 0xFFFFFFu);
    EXPECT_EQ(rgbOf(narrow, 16, top + 7), 0xFFFFFFu);
    EXPECT_EQ(rgbOf(narrow, 9, top + 7), 0xC81E28u);

    // The widest prefix that fits the cell beside the box, without ellipsis.
    const int available = 70 - (14 + 4);
    const std::wstring& shown = renderer.displayText();
    // An empty text would pass the prefix and width checks below, so it has to be ruled out first.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(name.compare(0, shown.size(), shown), 0) << "a prefix of the text";
    EXPECT_LT(shown.size(), name.size());
    EXPECT_LE(dialogTextWidth(shown), available);
    // With 52 pixels available, one more character must overflow. Together with the check before
    // it, this proves that the longest fitting prefix was taken and not just a fitting one.
    EXPECT_GT(dialogTextWidth(name.substr(0, shown.size() + 1)), available);
    // The width reported is the room the text was cut for (52), not the width of the shortened
    // text itself.
    EXPECT_EQ(renderer.displayWidth(), available);

    // Never fewer than 2 characters, even in a cell with no room at all.
    drawCell(renderer, 20, height);
    EXPECT_EQ(renderer.displayText(), name.substr(0, 2));

    // A wider column rebuilds it: the whole text.
    drawCell(renderer, 400, height);
    EXPECT_EQ(renderer.displayText(), name);

    // SetColour starts again from the new text and colour.
    renderer.SetColour(wxColour(0, 128, 0), L"Green");
    // -1 means that the new text has not been cut to a width yet; the next draw does that.
    EXPECT_EQ(renderer.displayWidth(), -1);
    wxImage green = drawCell(renderer, 200, height);
    EXPECT_EQ(rgbOf(green, 9, top + 7), 0x008000u);
    EXPECT_EQ(renderer.displayText(), L"Green");
}

TEST_F(GridTest, AHiddenSwatchLeavesOnlyWhatThePlainRendererDraws) {
    // The cell's value differs from the renderer's text on purpose: if the hidden renderer still
    // drew "Spot ink", the two images would not match.
    grid_->SetCellValue(0, 0, "12.5");
    MyColRenderer renderer(wxColour(200, 30, 40), L"Spot ink", 2);
    renderer.ShowSwatch(false);
    wxGridCellStringRenderer plain;
    const wxImage own = drawCell(renderer, 120, 20);
    const wxImage base = drawCell(plain, 120, 20);
    // The byte comparison reads 120 x 20 x 3 bytes from both images, so their widths have to agree
    // before it runs.
    ASSERT_EQ(own.GetWidth(), base.GetWidth());
    EXPECT_EQ(memcmp(own.GetData(), base.GetData(), size_t(120) * 20 * 3), 0);

    // The setters show it again.
    renderer.SetText(L"Spot ink");
    // The text is the same as before, so the difference from the plain image comes from the swatch
    // state and not from new wording.
    const wxImage shown = drawCell(renderer, 120, 20);
    EXPECT_NE(memcmp(shown.GetData(), base.GetData(), size_t(120) * 20 * 3), 0);
}

TEST_F(GridTest, BitmapAndBoxRowRenderersPlaceTheirImages) {
    const int height = 24;
    const wxBitmap green = solidBitmap(10, 10, wxColour(0, 200, 0));

    MyColRenderer withBitmap(green, L"Layer", 2);
    EXPECT_EQ(withBitmap.colour(), *wxWHITE);
    const wxImage a = drawCell(withBitmap, 150, height);
    // For a 10 pixel image in height 24 this is 7: the image covers columns 2 to 11 and rows 7 to
    // 16. Two opposite corners and the white column 1 fix its place.
    const int top = (height - 10) / 2;
    EXPECT_EQ(rgbOf(a, 2, top), 0x00C800u);
    EXPECT_EQ(rgbOf(a, 11, top + 9), 0x00C800u);
    EXPECT_EQ(rgbOf(a, 1, top), 0xFFFFFFu);
    EXPECT_EQ(withBitmap.displayText(), L"Layer");

    // Without a text the image starts one pixel further left, in columns 1 to 10, still centred
    // vertically.
    MyBmpRenderer bitmapOnly(green);
    const wxImage b = drawCell(bitmapOnly, 60, height);
    EXPECT_EQ(rgbOf(b, 1, top), 0x00C800u);
    EXPECT_EQ(rgbOf(b, 10, top + 9), 0x00C800u);
    EXPECT_EQ(rgbOf(b, 11, top), 0xFFFFFFu);

    const wxColour inks[3] = {wxColour(0, 255, 255), wxColour(255, 0, 255), wxColour(255, 255, 0)};
    MyColRectRenderer row(3, inks);
    const wxImage c = drawCell(row, 80, height);
    const int boxTop = (height - 14) / 2;
    for (int i = 0; i < 3; ++i) {
        // Boxes are 14 wide with a gap of 2, so they start at x 2, 18 and 34.
        const int x = 2 + 16 * i;
        EXPECT_TRUE(isDark(rgbOf(c, x, boxTop + 7))) << "box " << i;
        EXPECT_TRUE(isDark(rgbOf(c, x + 13, boxTop + 7))) << "box " << i;
        EXPECT_EQ(rgbOf(c, x + 7, boxTop + 7),
                  (uint32_t(inks[i].Red()) << 16) | (inks[i].Green() << 8) | inks[i].Blue())
            << "box " << i;
    }
    // A fourth box would span x 50 to 63 and still fit the 80 pixel cell, so white here shows that
    // the count ends the row, not the cell's edge.
    EXPECT_EQ(rgbOf(c, 2 + 16 * 3 + 7, boxTop + 7), 0xFFFFFFu);
    row.ShowSwatches(false);
    const wxImage none = drawCell(row, 80, height);
    EXPECT_EQ(rgbOf(none, 9, boxTop + 7), 0xFFFFFFu);
}

TEST_F(GridTest, FittingAColumnMeasuresLabelCellsAndColourCellTexts) {
    show();
    // Serves only to measure; the font is set anew for each text because cells and labels may use
    // different ones.
    wxClientDC dc(grid_);
    auto width = [&](const wxString& text, const wxFont& font) {
        dc.SetFont(font);
        return dc.GetTextExtent(text).GetWidth();
    };
    auto fit = [&](int col) {
        // Sends the request a double click on the column border would cause. ProcessEvent returns
        // false when the handler skips the event, which is how the test tells whether the toolkit
        // would still act on it.
        wxGridSizeEvent event(grid_->GetId(), wxEVT_GRID_COL_AUTO_SIZE, grid_, col);
        return grid_->GetEventHandler()->ProcessEvent(event);
    };

    grid_->SetColLabelValue(0, "Ink");
    grid_->SetCellValue(0, 0, "Process Cyan long");
    grid_->SetCellValue(1, 0, "K");
    EXPECT_TRUE(fit(0)) << "handled: the toolkit does not fit it to its label afterwards";
    // The longest of "Ink", "Process Cyan long" and "K" decides, plus a margin of 5.
    EXPECT_EQ(grid_->GetColSize(0), width("Process Cyan long", grid_->GetCellFont(0, 0)) + 5);

    // The label is the widest.
    grid_->SetColLabelValue(1, "A rather wide column title");
    grid_->SetCellValue(0, 1, "1");
    fit(1);
    EXPECT_EQ(grid_->GetColSize(1), width("A rather wide column title", grid_->GetLabelFont()) + 5);

    // An empty-valued colour cell counts with its renderer's text and swatch.
    grid_->SetColLabelValue(2, "C");
    // The grid takes ownership of this renderer, so it is made with new, unlike the stack
    // renderers of the drawing tests. The cell's own value stays empty.
    grid_->SetCellRenderer(1, 2, new MyColRenderer(*wxRED, L"Warm Red 032", 2));
    fit(2);
    // The swatch adds 16 to the usual margin of 5. The text is measured in the cell's font, not in
    // the dialog font the renderer shortens with.
    EXPECT_EQ(grid_->GetColSize(2), width("Warm Red 032", grid_->GetCellFont(1, 2)) + 5 + 16);

    // With the skip answer set the request goes on to the toolkit.
    grid_->skipAnswer = true;
    EXPECT_FALSE(fit(2));
}

TEST_F(GridTest, TheMarkedColumnShowsItsStripOrItsImage) {
    grid_->SetColLabelSize(24);
    grid_->SetColSize(1, 90);
    // Far wider than the 90 pixel column, so the label text has to pass through the place where
    // the strip is drawn.
    grid_->SetColLabelValue(1, "WWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    grid_->markedColumn = 1;
    show();

    auto labelImage = [&] {
        // The marker settings are plain fields that repaint nothing when assigned, so the label
        // window has to be invalidated before each capture.
        grid_->GetGridColLabelWindow()->Refresh();
        fptest::pumpWindows();
        return fptest::drawWindow(frame_);
    };
    // The capture shows the whole frame, so positions in the label window are shifted by its place
    // in the frame.
    const fptest::WindowRect labels = fptest::rectInTopLevel(grid_->GetGridColLabelWindow());
    // The strip starts 18 pixels before the column's right edge: in a column of 90 it covers
    // offsets 72 to 79.
    const int x = labels.x + grid_->CellToRect(0, 1).x + grid_->GetColSize(1) - 18;
    const int y = labels.y + 2;

    // No image: a blank strip 8 wide through the label text.
    fptest::WindowImage blank = labelImage();

    // The strip is compared with its own first pixel, so the test does not depend on the theme's
    // label background.
    const uint32_t strip = blank.at(x, y);
    for (int dy = 0; dy < 24 - 4; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            ASSERT_EQ(blank.at(x + dx, y + dy), strip) << dx << "," << dy;
    // A label drawn without text would pass the uniformity check too. Looking for other colours
    // just outside the strip, at x - 3 and x + 10, shows that there was text to interrupt.
    bool textBeside = false;
    for (int dy = 0; dy < 20 && !textBeside; ++dy)
        textBeside = blank.at(x - 3, y + dy) != strip || blank.at(x + 10, y + dy) != strip;
    EXPECT_TRUE(textBeside) << "the label text runs on both sides of the strip";

    // An image at the marker index is drawn there.
    grid_->markerImages[2] = solidBitmap(8, 8, wxColour(220, 0, 0));
    grid_->markerIndex = 2;
    fptest::WindowImage marked = labelImage();
    EXPECT_EQ(marked.at(x, y), 0xDC0000u);
    EXPECT_EQ(marked.at(x + 7, y + 7), 0xDC0000u);
}

struct ModeCase {
    // The characters of the sample string that do not appear in the accepted list must be refused.
    int mode;
    const char* accepted; // of "5.,-?a+"
};

TEST_F(GridTest, EachNumericModeLetsItsCharactersThrough) {
    const ModeCase cases[] = {
        {0, "5"}, {1, "5.,"}, {2, "5-?"}, {3, "5,-"}, {7, "5.,-?a+"},
    };
    for (const ModeCase& c : cases) {
        auto* entry = new wxTextCtrl(frame_, wxID_ANY);
        // The control stores a clone of the validator, so a temporary will do. The null grid shows
        // that filtering needs only the mode.
        entry->SetValidator(MyTextValidator(nullptr, c.mode));
        for (char ch : std::string("5.,-?a+")) {
            // The bell count runs on across controls and tests, so only its difference over one
            // key means anything.
            const int bells = MyTextValidator::BellCount();
            const bool through = fptest::sendChar(entry, ch);
            const bool expected = std::string(c.accepted).find(ch) != std::string::npos;
            EXPECT_EQ(through, expected) << "mode " << c.mode << " '" << ch << "'";
            EXPECT_EQ(MyTextValidator::BellCount() - bells, expected ? 0 : 1);
            // The same expectation is put to the free function, so the validator and the mode rule
            // cannot drift apart unnoticed.
            EXPECT_EQ(GridModeAccepts(c.mode, ch), expected);
        }
        // Control keys always pass.
        EXPECT_TRUE(fptest::sendChar(entry, WXK_BACK));
        EXPECT_TRUE(fptest::sendChar(entry, WXK_LEFT));
        entry->Destroy();
    }
    // A validator's copy keeps the grid and the mode.
    MyTextValidator original(grid_, 2);
    // Clone hands over ownership. Since controls work with a clone, a mode lost in copying would
    // let the wrong characters through.
    std::unique_ptr<wxObject> copy(original.Clone());
    auto* typed = dynamic_cast<MyTextValidator*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->grid(), grid_);
    EXPECT_EQ(typed->mode(), 2);
}

struct StartCase {
    int mode;
    int key;
    // Starting an edit and inserting the key are separate: '.' in mode 0 opens the editor but
    // leaves it empty, although the same mode refuses '.' once the edit is open.
    bool starts;
    const char* firstText; // the edit's text when it starts
};

TEST_F(GridTest, OnlyNumericKeysStartAnEditAndOnlyADigitIsInserted) {
    const StartCase cases[] = {
        {0, '7', true, "7"}, {0, '.', true, ""},  {0, ',', true, ""},
        {0, '-', true, ""},  {0, '?', false, ""}, {2, '?', true, ""},
        {1, 'a', false, ""}, {4, 'x', false, ""}, {3, '-', true, ""},
    };
    show();
    for (const StartCase& c : cases) {
        // Text left by the previous case would otherwise appear in the new edit and spoil the
        // comparison with the expected first text.
        grid_->SetCellValue(1, 1, "");
        grid_->SetCellEditor(1, 1, new MyCellEditor(grid_, c.mode));
        grid_->SetGridCursor(1, 1);
        // The key goes to the grid's window, as no editor is open yet.
        fptest::sendChar(grid_->GetGridWindow(), c.key);
        fptest::pumpWindows();
        const std::string what =
            "mode " + std::to_string(c.mode) + " key " + std::string(1, static_cast<char>(c.key));
        EXPECT_EQ(grid_->IsCellEditControlEnabled(), c.starts) << what;
        if (grid_->IsCellEditControlEnabled()) {
            // GetCellEditor returns a counted reference, and the smart pointer takes it over and
            // releases it.
            wxGridCellEditorPtr editor = wxGridCellEditorPtr(grid_->GetCellEditor(1, 1));
            EXPECT_EQ(static_cast<wxTextCtrl*>(editor->GetControl())->GetValue(),
                      wxString(c.firstText))
                << what;
            // The edit is closed so that the next case starts with none open; otherwise its check
            // for a started edit would pass by itself.
            grid_->HideCellEditControl();
            grid_->DisableCellEditControl();
        }
        fptest::pumpWindows();
    }
}

TEST_F(GridTest, ACommaCellHandsBackAPointAndTheArrowsMoveTheCursor) {
    // Row 1 accepts the comma and row 2 refuses it, so moving down and up between them covers both
    // behaviours.
    grid_->SetCellEditor(1, 0, new MyCellEditor(grid_, 1));
    grid_->SetCellEditor(2, 0, new MyCellEditor(grid_, 0));
    show();

    grid_->SetGridCursor(1, 0);
    grid_->EnableCellEditControl();
    fptest::pumpWindows();
    wxGridCellEditorPtr editor = wxGridCellEditorPtr(grid_->GetCellEditor(1, 0));
    auto* text = static_cast<wxTextCtrl*>(editor->GetControl());
    // The result is the number of refused characters: 0 here, and 1 for the same text in the
    // mode-0 cell below.
    EXPECT_EQ(fptest::typeInto(text, "1,5"), 0);
    EXPECT_EQ(editor->GetValue(), "1.5");

    // Down ends the edit and moves the cursor a row, no selection grown.
    EXPECT_FALSE(fptest::sendChar(text, WXK_DOWN));
    fptest::pumpWindows();
    EXPECT_EQ(grid_->GetGridCursorRow(), 2);
    EXPECT_EQ(grid_->GetGridCursorCol(), 0);
    EXPECT_EQ(grid_->GetCellValue(1, 0), "1.5") << "the cell keeps what the editor hands back";
    EXPECT_FALSE(grid_->IsSelection());

    // In a mode-0 cell the comma is refused with the bell.
    grid_->EnableCellEditControl();
    fptest::pumpWindows();
    wxGridCellEditorPtr plain = wxGridCellEditorPtr(grid_->GetCellEditor(2, 0));
    auto* plainText = static_cast<wxTextCtrl*>(plain->GetControl());
    const int bells = MyTextValidator::BellCount();
    EXPECT_EQ(fptest::typeInto(plainText, "1,5"), 1);
    EXPECT_EQ(MyTextValidator::BellCount(), bells + 1);
    // Only the comma is dropped; typing goes on after it, so "1,5" becomes "15" and not "1".
    EXPECT_EQ(plain->GetValue(), "15");
    EXPECT_FALSE(fptest::sendChar(plainText, WXK_UP));
    fptest::pumpWindows();
    EXPECT_EQ(grid_->GetGridCursorRow(), 1);
    EXPECT_EQ(grid_->GetCellValue(2, 0), "15");
}

// Needs neither host nor grid: choices can be added before the editor has a control.
TEST(GridChoiceTest, AddedChoicesFollowTheGivenOnes) {
    wxArrayString given;
    given.Add("Cyan");
    given.Add("Magenta");
    MyChoiceEditor editor(given, MyChoiceEditor::OtherTexts::Refused);
    editor.AddChoice("Pantone 286 C");
    // Stops the test on a wrong count, before index 2 is read.
    ASSERT_EQ(editor.choices().size(), 3u);
    EXPECT_EQ(editor.choices()[2], "Pantone 286 C");
}

} // namespace
