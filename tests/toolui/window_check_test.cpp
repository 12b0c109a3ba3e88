// The window check itself, on small windows built to show each fault it must find (and the same
// window without the fault, which must pass): placeholder pictures on buttons.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <functional>
#include <string>

#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_basic.h"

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

TEST(WindowCheckTest, APictureButtonShowingAPlaceholderIsRefused) {
    WINDOWTEST_NEED_HOST();
    checkCases({
        // An image the build has no picture for (the page-size sketch of the geometry tool).
        {"placeholder_picture", [](wxPanel* p, wxSizer* s) { pictureButton(p, s, 170); },
         "shows a placeholder picture"},
        // A placeholder as the disabled form of a button with a real picture.
        {"placeholder_disabled",
         [](wxPanel* p, wxSizer* s) {
             pictureButton(p, s, 202)->SetBitmapDisabled(DialogWxBasic::LoadToolBitmap(171));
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

} // namespace
