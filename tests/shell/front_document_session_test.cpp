// The active-document watcher and the PDF/VT record window in host sessions with the plug-in:
// report documents (pikepdf's "KRVS_Tools" data of release "21.00.018", as the report tool
// writes it) handed over or bringing up the
// palette through the watcher's own launches, and the record window while one of two open
// documents closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "barcode_editor/dlg_pdfvt.h"
#include "base/tool_factories.h"
#include "core/host.h"
#include "core/notifications.h"
#include "in_process_session.h"
#include "settings/pdfvt_data.h"
#include "shell/dlg_tool_main.h"
#include "support/test_support.h"
#include "toolui/acrobat_events.h"
#include "views/view_state.h"

namespace {

// Writes plain.pdf (3 pages) and, from it, the named variants into the folder.
void makeSessionDocuments(const std::filesystem::path& folder) {
    fptest::writeFile(folder / "plain.pdf", shelltest::pdfOfPages(3));
    const fptest::RunResult made = fptest::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, pikepdf\n"
         "from pikepdf import Dictionary, Name, Array, String\n"
         "src, out = sys.argv[1], sys.argv[2]\n"
         "def tools(name, **entries):\n"
         "    pdf = pikepdf.open(src)\n"
         "    pdf.pages[0].obj.KRVS_Tools = Dictionary(**entries)\n"
         "    pdf.save(out + '/' + name + '.pdf')\n"
         "tools('data', Report=Dictionary(Version=String('21.00.018')))\n"
         "tools('older', Report=Dictionary(Version=String('20.00.005')))\n"
         "tools('informer', Informer=Dictionary(Version=String('21.00.018')))\n"
         "pdf = pikepdf.open(src)\n"
         "leaf = pdf.make_indirect(Dictionary(Type=Name.DPart, Start=pdf.pages[0].obj,"
         " End=pdf.pages[2].obj))\n"
         "node = pdf.make_indirect(Dictionary(Type=Name.DPart, DParts=Array([Array([leaf])])))\n"
         "leaf.Parent = node\n"
         "pdf.Root.DPartRoot = pdf.make_indirect(Dictionary(Type=Name.DPartRoot, RecordLevel=1,"
         " DPartRootNode=node))\n"
         "for p in pdf.pages:\n"
         "    p.obj.DPart = leaf\n"
         "pdf.save(out + '/records.pdf')\n",
         (folder / "plain.pdf").string(), folder.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
}

// What the report tool was handed, in order (front, previous, a temporary folder given).
struct SessionLink {
    AVDoc front, previous;
    bool temp;
};
std::vector<SessionLink> g_sessionLinks;
std::vector<std::pair<AVDoc, std::string>> g_sessionNames;

std::string sessionDocName(AVDoc doc) {
    for (const auto& [d, name] : g_sessionNames)
        if (d == doc)
            return name;
    return "?";
}

void recordReportLink(AVDoc front, AVDoc previous, const char* temp) {
    g_sessionLinks.push_back({front, previous, temp && *temp});
}

void sessionBringToFront(AVDoc doc) {
    AVDocBringToFront(doc);
    shelltest::pump();
}

AVMenuItem sessionPdfvtMenuItem() {
    return fphost::Views::instance().findMenuItem(
        fphost::Host::instance().atomFromString("KRVS:PDFVTCtrlMenu21"));
}

// The window's state: none, or how it opened, its document and its first record's line.
std::string sessionRecordWindowState() {
    DlgPDFVT* w = PDFVTWindow();
    if (!w)
        return "none";
    std::string s = w->autoStarted() ? "auto " : "menu ";
    s += sessionDocName(w->data().documentView());
    if (w->m_listRecords->GetItemCount() > 0)
        s += " " + w->m_listRecords->GetItemText(0).utf8_string();
    return s;
}

} // namespace

// The report branch with the plug-in's own launches: a report document after an ordinary one
// is handed to the report tool; one after a document whose report is of version 21 opens the
// palette at the report tool, only while the palette is not shown.
TEST(FrontDocumentSession, ReportDocumentsReachTheReportToolAndThePalette) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    makeSessionDocuments(user.path());
    const std::string folder = user.path().string() + "/";
    auto r = shelltest::runInProcessSession(
        user.path().string(), folder + "plain.pdf", [&](std::ostream& out, AVDoc plain) {
            if (!plain)
                return;
            ReportDocumentHooks hooks;
            hooks.link = &recordReportLink;
            RegisterReportDocumentHooks(hooks);
            g_sessionNames.push_back({plain, "plain"});
            auto open = [&](const char* name) {
                AVDoc d = fphost::openDocumentThroughTable(folder + name + ".pdf");
                g_sessionNames.push_back({d, name});
                shelltest::pump();
                return d;
            };
            // What one step handed to the report tool and where the palette is afterwards.
            auto step = [&](const char* key, const std::function<void()>& action) {
                g_sessionLinks.clear();
                action();
                DlgToolMain* palette = GetToolPalette();
                std::string links;
                for (const SessionLink& l : g_sessionLinks)
                    links += sessionDocName(l.front) + "<-" + sessionDocName(l.previous) +
                             (l.temp ? " temp;" : " no-temp;");
                out << key << "=" << links << " palette "
                    << (palette && palette->IsShown() ? std::to_string(palette->CurrentPage())
                                                      : std::string("closed"))
                    << "\n";
            };
            // Each opened document comes to the front.
            AVDoc data = nullptr, informer = nullptr;
            step("openData", [&] { data = open("data"); });
            step("openOlder", [&] { open("older"); });
            step("openInformer", [&] { informer = open("informer"); });
            step("dataAfterInformer", [&] {
                sessionBringToFront(data);
                out << "current=" << sessionDocName(CurrentDocument()) << "\n";
            });
            step("informerAgain", [&] { sessionBringToFront(informer); });
            step("dataWithPaletteShown", [&] { sessionBringToFront(data); });
            step("plainAfterData", [&] { sessionBringToFront(plain); });
            step("dataAfterPlain", [&] { sessionBringToFront(data); });
        });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["openData"], "data<-plain temp; palette closed");
    // Report data of another version is no report document of this release.
    EXPECT_EQ(r["openOlder"], " palette closed");
    EXPECT_EQ(r["openInformer"], " palette closed");
    EXPECT_EQ(r["dataAfterInformer"], " palette 0");
    EXPECT_EQ(r["current"], "data");
    EXPECT_EQ(r["informerAgain"], " palette 0");
    // The palette shown already: nothing opens and nothing is handed over.
    EXPECT_EQ(r["dataWithPaletteShown"], " palette 0");
    EXPECT_EQ(r["plainAfterData"], " palette 0");
    // After an ordinary document the report document is handed over again.
    EXPECT_EQ(r["dataAfterPlain"], "data<-plain temp; palette 0");
    EXPECT_EQ(r["after.notifications"], "0");
    EXPECT_EQ(r["after.idle"], "0");
}

// Two documents open and one closes: a window opened from the menu stays and binds to the
// other document; the last one closing closes it; a window that opened by itself closes with its
// PDF/VT document.
TEST(FrontDocumentSession, TheRecordWindowWhileOneOfTwoDocumentsCloses) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    makeSessionDocuments(user.path());
    const std::string folder = user.path().string() + "/";
    auto r = shelltest::runInProcessSession(
        user.path().string(), folder + "records.pdf", [&](std::ostream& out, AVDoc records) {
            if (!records)
                return;
            PDFVTData::SetAutoOpen(true);
            g_sessionNames.push_back({records, "records"});
            auto open = [&](const char* name) {
                AVDoc d = fphost::openDocumentThroughTable(folder + name + ".pdf");
                g_sessionNames.push_back({d, name});
                shelltest::pump();
                return d;
            };
            auto close = [](AVDoc d) {
                AVDocClose(d, true);
                shelltest::pump();
            };
            AVDoc plain = open("plain");
            sessionBringToFront(records);
            out << "autoOpen=" << sessionRecordWindowState() << "\n";
            // The ordinary document behind closes: the window stays with its document.
            close(plain);
            out << "autoOtherClosed=" << sessionRecordWindowState() << "\n";
            plain = open("plain");
            sessionBringToFront(records);
            close(records);
            out << "autoOwnClosed=" << sessionRecordWindowState() << " docs " << AVAppGetNumDocs()
                << "\n";

            records = open("records");
            sessionBringToFront(plain);
            if (AVMenuItem item = sessionPdfvtMenuItem())
                fphost::runExecute(item->execute);
            shelltest::pump();
            out << "menuOpen=" << sessionRecordWindowState() << "\n";
            // The front document closes: the host activates the other, the window follows.
            close(plain);
            out << "menuFrontClosed=" << sessionRecordWindowState() << " docs " << AVAppGetNumDocs()
                << "\n";
            plain = open("plain");
            sessionBringToFront(plain);
            out << "menuRebound=" << sessionRecordWindowState() << "\n";
            // The one behind closes: nothing changes for the window.
            close(records);
            out << "menuOtherClosed=" << sessionRecordWindowState() << "\n";
            close(plain);
            out << "lastClosed=" << sessionRecordWindowState() << " docs " << AVAppGetNumDocs() << "\n";
        });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["autoOpen"], "auto records 1. Record (3)");
    EXPECT_EQ(r["autoOtherClosed"], "auto records 1. Record (3)");
    EXPECT_EQ(r["autoOwnClosed"], "none docs 1");
    EXPECT_EQ(r["menuOpen"], "menu plain 1. Record (3)");
    EXPECT_EQ(r["menuFrontClosed"], "menu records 1. Record (3) docs 1");
    EXPECT_EQ(r["menuRebound"], "menu plain 1. Record (3)");
    EXPECT_EQ(r["menuOtherClosed"], "menu plain 1. Record (3)");
    EXPECT_EQ(r["lastClosed"], "none docs 0");
    EXPECT_EQ(r["after.notifications"], "0");
    EXPECT_EQ(r["after.idle"], "0");
}
