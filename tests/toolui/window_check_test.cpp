// The window check itself, on small windows built to show each fault it must find (and the same
// window without the fault, which must pass): placeholder pictures on buttons and standing alone.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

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

void checkCases(const std::vector<FaultCase>& cases) {
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::WindowCheck check;
        check.name = std::string("window_check_") + c.what;
        check.longerTexts = false;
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

} // namespace
