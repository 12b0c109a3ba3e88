// The PDF/VT record window in a host session with the plug-in: a PDF/VT document (pikepdf's
// record tree over a minimal PDF) brought to the front opens it by itself, an ordinary one closes
// it again, the menu item opens it with its mark following the window's host tool, and unload
// leaves nothing registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "barcode_editor/dlg_pdfvt.h"
#include "core/host.h"
#include "core/notifications.h"
#include "in_process_session.h"
#include "support/test_support.h"
#include "views/view_state.h"

namespace {

AVMenuItem pdfvtMenuItem() {
    return fphost::Views::instance().findMenuItem(
        fphost::Host::instance().atomFromString("KRVS:PDFVTCtrlMenu21"));
}

} // namespace

TEST(PDFVTWindowMenu, FrontDocumentsOpenAndCloseItAndTheMenuItemMarksIt) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const std::filesystem::path plain = user.path() / "plain.pdf";
    const std::filesystem::path records = user.path() / "records.pdf";
    fptest::writeFile(plain, shelltest::pdfOfPages(3));
    const fptest::RunResult made = fptest::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, pikepdf\n"
         "from pikepdf import Dictionary, Name, Array\n"
         "pdf = pikepdf.open(sys.argv[1])\n"
         "leaf = pdf.make_indirect(Dictionary(Type=Name.DPart, Start=pdf.pages[0].obj,"
         " End=pdf.pages[2].obj))\n"
         "node = pdf.make_indirect(Dictionary(Type=Name.DPart, DParts=Array([Array([leaf])])))\n"
         "leaf.Parent = node\n"
         "pdf.Root.DPartRoot = pdf.make_indirect(Dictionary(Type=Name.DPartRoot, RecordLevel=1,"
         " DPartRootNode=node))\n"
         "for p in pdf.pages:\n"
         "    p.obj.DPart = leaf\n"
         "pdf.save(sys.argv[2])\n",
         plain.string(), records.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    auto r = shelltest::runInProcessSession(
        user.path().string(), records.string(), [&](std::ostream& out, AVDoc doc) {
            if (!doc)
                return;
            AVMenuItem item = pdfvtMenuItem();
            out << "item=" << (item != nullptr) << "\n";
            // The session opened the PDF/VT document in front: the window opened by itself.
            out << "atStart=" << (PDFVTWindow() != nullptr) << "\n";
            AVDocBringToFront(doc);
            fphost::Notifications::instance().notify(AVDocDidActivateNSEL, doc);
            shelltest::pump();
            DlgPDFVT* w = PDFVTWindow();
            out << "auto=" << (w ? (w->autoStarted() ? "yes" : "no") : "none") << "\n";
            out << "records=" << (w ? w->m_listRecords->GetItemCount() : -1) << "\n";
            out << "marked=" << (item && fphost::askMarked(item->marked)) << "\n";
            AVDoc other = fphost::openDocumentThroughTable(plain.string());
            shelltest::pump();
            AVDocBringToFront(other);
            fphost::Notifications::instance().notify(AVDocDidActivateNSEL, other);
            shelltest::pump();
            out << "afterOrdinary=" << (PDFVTWindow() != nullptr) << "\n";
            if (item)
                fphost::runExecute(item->execute);
            shelltest::pump();
            w = PDFVTWindow();
            out << "fromMenu=" << (w ? (w->autoStarted() ? "auto" : "menu") : "none") << "\n";
            out << "menuRecords=" << (w ? w->m_listRecords->GetItemCount() : -1) << "\n";
            out << "markedMenu=" << (item && fphost::askMarked(item->marked)) << "\n";
            // A window opened from the menu stays when the PDF/VT document comes back and goes.
            fphost::Notifications::instance().notify(AVDocDidActivateNSEL, doc);
            shelltest::pump();
            fphost::Notifications::instance().notify(AVDocDidActivateNSEL, other);
            shelltest::pump();
            out << "menuStays=" << (PDFVTWindow() != nullptr) << "\n";
        });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["item"], "1");
    EXPECT_EQ(r["atStart"], "1");
    EXPECT_EQ(r["auto"], "yes");
    EXPECT_EQ(r["records"], "1");
    EXPECT_EQ(r["marked"], "1");
    EXPECT_EQ(r["afterOrdinary"], "0");
    EXPECT_EQ(r["fromMenu"], "menu");
    EXPECT_EQ(r["menuRecords"], "1");
    EXPECT_EQ(r["markedMenu"], "1");
    EXPECT_EQ(r["menuStays"], "1");
    EXPECT_EQ(r["after.notifications"], "0");
    EXPECT_EQ(r["after.idle"], "0");
    EXPECT_EQ(r["after.activeOwnTool"], "0");
}
