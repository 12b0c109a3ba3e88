/*
 * Opens the about box with its picture and over an empty environment folder, and measures the live
 * controls. The picture size and licence length expected are read from the files the path
 * functions name, so neither is written down here. The two text windows are covered twice: as
 * whole windows through checkWindow, then by the text in their controls. Each test asks for the
 * host before it builds a dialog on GetAcrobatFrame().
 */
#include "toolui/dlg_about.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/toolui_environment.h"

namespace {

// Binary mode keeps the bytes unconverted. A file that cannot be opened gives an empty string and
// no error, so the caller has to test for that.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

} // namespace

// The picture fills the window; the text sits 70 pixels from the left, the buttons 420 pixels
// (plus their border); a click on the picture ends the box with 0.
TEST(DlgAbout, ThePictureFillsTheWindowAndAClickOnItCloses) {
    WINDOWTEST_NEED_HOST();
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(AboutPicturePath(), wxBITMAP_TYPE_PNG)) << AboutPicturePath();
    {
        DlgAbout about(GetAcrobatFrame(), "Version 21.0.1");
        ASSERT_TRUE(about.panel()->HasPicture());
        EXPECT_EQ(about.panel()->GetBitmapSize(), picture.GetSize());
        EXPECT_EQ(about.GetTitle(), "Version 21.0.1");
        ASSERT_TRUE(fptest::showAndSettle(&about));
        EXPECT_GE(about.GetClientSize().x, picture.GetWidth());
        EXPECT_GE(about.GetClientSize().y, picture.GetHeight());
        EXPECT_EQ(about.textLine()->GetPosition().x, 70);
        // The buttons are found by window id. The cast gives null for a missing window and for one
        // that is not a button, hence the asserts before the pointers are used.
        auto* legal = dynamic_cast<wxButton*>(about.FindWindow(1));
        auto* third = dynamic_cast<wxButton*>(about.FindWindow(2));
        ASSERT_NE(legal, nullptr);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(legal->GetLabel(), "Legal notice");
        EXPECT_EQ(third->GetLabel(), "3rdPartyLicenses.txt");
        // The indent of 420 plus a border of 5.
        EXPECT_EQ(legal->GetPosition().x, 425);
        EXPECT_EQ(about.GetClientSize().y - (third->GetPosition().y + third->GetSize().y), 55);
        about.Hide();
    }
    DlgAbout about(GetAcrobatFrame(), "Version 21.0.1");
    // ShowModal blocks until the box ends, so the click is queued first and runs inside the modal
    // loop. The reference stays valid because ShowModal returns before the box leaves scope.
    about.CallAfter([&about] {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(about.panel());
        about.panel()->GetEventHandler()->ProcessEvent(down);
    });
    EXPECT_EQ(about.ShowModal(), 0);
}

// Without the picture the panel is 200 x 200 at least and the text and buttons still show.
TEST(DlgAbout, WithoutThePictureTheContentStillShows) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir empty;
    // The environment must stand before the box is built. Locals die in reverse order: the box,
    // the environment, then the folder.
    fptest::OwnEnvironment env(empty.path().string());
    DlgAbout about(GetAcrobatFrame(), "Version 21.0.1");
    EXPECT_FALSE(about.panel()->HasPicture());
    EXPECT_EQ(about.panel()->GetBitmapSize(), wxSize(200, 200));
    ASSERT_TRUE(fptest::showAndSettle(&about));
    EXPECT_TRUE(about.FindWindow(2)->IsShown());
    // The client area must reach the right edge of a button that starts at 420, well beyond the
    // panel's own 200.
    EXPECT_GE(about.GetClientSize().x, 420 + about.FindWindow(2)->GetSize().x);
    about.Hide();
}

// The about box and both text windows at their sizes, every control whole; the legal note's six
// texts in key order, the licence window the installed file.
TEST(DlgAbout, WindowsAndTheirTexts) {
    WINDOWTEST_NEED_HOST();
    fptest::WindowCheck aboutCheck;
    aboutCheck.name = "dlg_about";
    aboutCheck.resize = false;
    auto about = fptest::checkWindow(
        [] { return new DlgAbout(GetAcrobatFrame(), "Version 21.0.1"); }, aboutCheck);
    EXPECT_TRUE(about.ok()) << about.text();
    const long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;
    fptest::WindowCheck legalCheck;
    legalCheck.name = "dlg_license_text";
    auto legal = fptest::checkWindow(
        [&] {
            return new DlgLicenseText(GetAcrobatFrame(), wxID_ANY, "Legal notice",
                                      wxDefaultPosition, wxDefaultSize, style);
        },
        legalCheck);
    EXPECT_TRUE(legal.ok()) << legal.text();
    fptest::WindowCheck thirdCheck;
    thirdCheck.name = "dlg_third_party_text";
    auto third = fptest::checkWindow(
        [&] {
            return new DlgThirdPartyText(GetAcrobatFrame(), wxID_ANY, "3rdPartyLicenses",
                                         wxDefaultPosition, wxDefaultSize, style);
        },
        thirdCheck);
    EXPECT_TRUE(third.ok()) << third.text();

    DlgLicenseText note(GetAcrobatFrame(), wxID_ANY, "Legal notice", wxDefaultPosition,
                        wxDefaultSize, style);
    const wxString all = note.text()->GetValue();
    size_t at = 0;
    for (const char* start : {"Copyright", "Folioprep, prepress", "This program is protected",
                              "Components", "Folioprep uses libraries", "Their copyright"}) {
        const size_t found = all.find(start, at);
        ASSERT_NE(found, wxString::npos) << start;
        // Going on one past the last hit makes the order count: after a hit at 0 the search starts
        // at 1, so a text standing only before its predecessor is not found.
        at = found + 1;
    }
    // Ten paragraphs: the six texts and the empty ones between the second and third, the third
    // and fourth, and the fifth and sixth.
    EXPECT_EQ(note.text()->GetNumberOfLines(), 10);
    DlgThirdPartyText licences(GetAcrobatFrame(), wxID_ANY, "3rdPartyLicenses", wxDefaultPosition,
                               wxDefaultSize, style);
    const std::string file = fileText(ThirdPartyLicensePath());
    // An empty result would match an empty control in the length comparison below, so the test
    // stops here.
    ASSERT_FALSE(file.empty()) << ThirdPartyLicensePath();
    EXPECT_NE(file.find("libwxgtk3.2-1"), std::string::npos);
    EXPECT_NE(file.find("libmupdf-dev"), std::string::npos);
    EXPECT_EQ(licences.text()->GetValue().utf8_str().length(),
              wxString::FromUTF8(file).utf8_str().length());
}
