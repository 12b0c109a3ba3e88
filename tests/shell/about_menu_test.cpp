// The about item of the host's help menu: the plug-in's about box over the host's main window,
// with "Version " and the version as its line, modal until its picture is clicked.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/stattext.h>

#include <string>

#include "core/host.h"
#include "in_process_session.h"
#include "support/test_support.h"
#include "toolui/dlg_about.h"
#include "views/view_state.h"

namespace {

DlgAbout* findAboutBox() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<DlgAbout*>(w))
            return d;
    return nullptr;
}

} // namespace

TEST(AboutMenu, TheAboutItemShowsTheAboutBoxWithTheVersion) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    auto r = shelltest::runInProcessSession(user.path().string(), "", [&](std::ostream& out,
                                                                         AVDoc) {
        wxTheApp->CallAfter([&] {
            DlgAbout* d = findAboutBox();
            out << "found=" << (d != nullptr) << "\n";
            if (!d)
                return;
            out << "modal=" << d->IsModal() << "\n";
            out << "line=" << (d->textLine() ? d->textLine()->GetLabel().utf8_string() : "")
                << "\n";
            // A click on the picture closes it.
            wxMouseEvent click(wxEVT_LEFT_DOWN);
            click.SetEventObject(d->panel());
            d->panel()->ProcessWindowEvent(click);
        });
        AVMenuItem item = fphost::Views::instance().findMenuItem(
            fphost::Host::instance().atomFromString("KRVS:FolioprepAbout21"));
        out << "item=" << (item != nullptr) << "\n";
        if (item)
            fphost::runExecute(item->execute);
        out << "closed=" << (findAboutBox() == nullptr || !findAboutBox()->IsShown()) << "\n";
        shelltest::pump();
    });
    EXPECT_EQ(r["item"], "1");
    EXPECT_EQ(r["found"], "1");
    EXPECT_EQ(r["modal"], "1");
    EXPECT_EQ(r["line"].rfind("Version ", 0), 0u) << r["line"];
    EXPECT_GT(r["line"].size(), std::string("Version ").size());
    EXPECT_EQ(r["closed"], "1");
}
