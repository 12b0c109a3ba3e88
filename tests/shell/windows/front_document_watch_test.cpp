// The front-document watcher over documents made with ReportLab and pikepdf in the in-process
// host: which launch each front change and each opening asks for (recorded in place of the real
// ones), and which document is remembered.
#include "shell/front_document_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/pdfvt_data.h"
#include "settings/settings_fixture.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"

namespace {

// The recording launches capture nothing and find the running test through these four pointers.
// SetUp aims them at the fixture's members before a watcher is made.
std::vector<std::string>* g_watchLog = nullptr;
std::map<AVDoc, std::string>* g_watchNames = nullptr;
std::map<AVDoc, int>* g_informer = nullptr;
std::map<AVDoc, int>* g_report = nullptr;

// An unknown or null handle is logged as "?", so an unexpected document shows up as a readable
// mismatch in the log.
std::string watchName(AVDoc doc) {
    auto n = g_watchNames->find(doc);
    return n == g_watchNames->end() ? std::string("?") : n->second;
}

// The actions append one line to the log instead of opening anything, so a test can compare both
// the launches and their order. The two version queries answer from the fixture's maps and not
// from the PDF.
FrontDocumentLaunches recordingLaunches() {
    FrontDocumentLaunches l{};
    l.openReportPalette = [] { g_watchLog->push_back("palette"); };
    // The front document is written first: "link marks plain" means that marks came to the front
    // after plain.
    l.linkReport = [](AVDoc front, AVDoc previous) {
        g_watchLog->push_back("link " + watchName(front) + " " + watchName(previous));
    };
    l.scheduleCompare = [](AVDoc doc) { g_watchLog->push_back("compare " + watchName(doc)); };
    l.scheduleBarcode = [](AVDoc doc) { g_watchLog->push_back("barcode " + watchName(doc)); };
    l.openRecordWindow = [] { g_watchLog->push_back("open records"); };
    l.closeAutoStartedRecordWindow = [] { g_watchLog->push_back("close records"); };
    // A document that is not in the map has version 0. The lookup uses find, so asking does not
    // add an entry.
    l.informerVersion = [](AVDoc doc) {
        auto v = g_informer->find(doc);
        return v == g_informer->end() ? 0 : v->second;
    };
    l.reportVersion = [](AVDoc doc) {
        auto v = g_report->find(doc);
        return v == g_report->end() ? 0 : v->second;
    };
    return l;
}

// Documents of the case: ordinary, PDF/VT, with the variable-data marks group, with compare data
// of release 21 (the release text a compare report writes).
class FrontDocumentWatchTest : public ::testing::Test {
protected:
    // Makes one four-page file, derives the three special documents from it and opens all four.
    // The pointers are set first, so that a launch has somewhere to record.
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        g_watchLog = &log;
        g_watchNames = &names;
        g_informer = &informer;
        g_report = &report;
        const std::filesystem::path plain = dir.path() / "plain.pdf";
        ASSERT_TRUE(settingstest::makeNumberedPages(plain, 4));
        // In records.pdf a single document part spans pages one to four, marks.pdf gets an
        // optional content group, and compare.pdf gets a version entry on its first page. The
        // script prints ok last, so an exception in any of the three steps fails the comparison.
        ASSERT_EQ(settingstest::runPython(R"(
import sys, pikepdf
from pikepdf import Dictionary, Name, Array, String
src, out = sys.argv[1], sys.argv[2]
def records():
    pdf = pikepdf.open(src)
    leaf = pdf.make_indirect(Dictionary(Type=Name.DPart, Start=pdf.pages[0].obj,
                                        End=pdf.pages[3].obj))
    node = pdf.make_indirect(Dictionary(Type=Name.DPart, DParts=Array([Array([leaf])])))
    leaf.Parent = node
    pdf.Root.DPartRoot = pdf.make_indirect(Dictionary(Type=Name.DPartRoot, RecordLevel=1,
                                                      DPartRootNode=node))
    for p in pdf.pages:
        p.obj.DPart = leaf
    pdf.save(out + '/records.pdf')
def marks():
    pdf = pikepdf.open(src)
    group = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=String('Tovanex VDP Marks')))
    pdf.Root.OCProperties = Dictionary(OCGs=Array([group]), D=Dictionary(ON=Array([group])))
    pdf.save(out + '/marks.pdf')
def compare():
    pdf = pikepdf.open(src)
    pdf.pages[0].obj.KRVS_Tools = Dictionary(Compare=Dictionary(Version=String('21.00.018')))
    pdf.save(out + '/compare.pdf')
records(); marks(); compare()
print('ok')
)",
                                          {plain.string(), dir.path().string()}),
                  "ok\n");
        // The views hold the documents open, while names maps their handles back to the short
        // names used in the log and the tables.
        for (const char* name : {"plain", "records", "marks", "compare"}) {
            views[name] = std::make_unique<settingstest::HostView>(dir.path() /
                                                                   (std::string(name) + ".pdf"));
            ASSERT_NE(views[name]->view(), nullptr) << name;
            names[views[name]->view()] = name;
        }
        // Both automatic options start from 0, so a value left in the host by something else
        // cannot change the launches.
        AVAppSetNamedValue("KRVSAutoCompare", 0);
        AVAppSetNamedValue("KRVSAutoVDP", 0);
    }
    // Puts the host's named values back and stops following a document before the views on the
    // documents are released.
    void TearDown() override {
        AVAppSetNamedValue("KRVSAutoCompare", 0);
        AVAppSetNamedValue("KRVSAutoVDP", 0);
        ToolDocument::Follow(nullptr);
        views.clear();
        g_watchLog = nullptr;
    }
    // Takes only a name that SetUp opened and that is still in views; for another name the map
    // would add an empty pointer, which is then dereferenced.
    AVDoc doc(const char* name) { return views[name]->view(); }

    // Declared first and so destroyed last, after the members that use the files in it.
    fptest::TempDir dir;
    settingstest::Settings settings;
    std::map<std::string, std::unique_ptr<settingstest::HostView>> views;
    std::map<AVDoc, std::string> names;
    // Filled by the steps to pretend that a document carries a report; an entry stays for the
    // steps that follow.
    std::map<AVDoc, int> informer, report;
    std::vector<std::string> log;
};

} // namespace

// The steps form one sequence over a single watcher: the document remembered from one step is the
// previous document of the next, and options stay as last set. Moving a row changes what the rows
// after it should expect.
TEST_F(FrontDocumentWatchTest, FrontChangesAsATable) {
    struct Step {
        const char* what;
        std::function<void()> before;
        const char* front; // nullptr: no document in front
        std::vector<std::string> launches;
        const char* remembered;
    };
    // Returns an action instead of setting the option at once, because the whole table is built
    // before the first step runs.
    auto autoOpen = [](bool on) { return [on] { PDFVTData::SetAutoOpen(on); }; };
    // The comparison rows depend on the pair of documents. When plain follows compare with
    // KRVSAutoCompare at 2, the data lies in the document behind but the launch names the front
    // one, giving "compare plain"; the record step then logs its own line after it.
    const Step steps[] = {
        {"a PDF/VT document with the option absent opens the window", autoOpen(true),
         "records", {"open records"}, "records"},
        {"an ordinary one after it closes a window that opened by itself", nullptr, "plain",
         {"close records"}, "plain"},
        {"the same document again repeats the record step", nullptr, "plain",
         {"close records"}, "plain"},
        {"with the option 0 no window opens", autoOpen(false), "records", {"close records"},
         "records"},
        {"the same PDF/VT document again with the option on reopens it", autoOpen(true),
         "records", {"open records"}, "records"},
        {"no document in front forgets the remembered one", nullptr, nullptr, {}, nullptr},
        {"compare data behind with the automatic comparison off: nothing",
         [] { AVAppSetNamedValue("KRVSAutoCompare", 0); }, "compare", {"close records"},
         "compare"},
        {"compare data behind with it on launches the compare tool for the front one",
         [] { AVAppSetNamedValue("KRVSAutoCompare", 2); }, "plain",
         {"compare plain", "close records"}, "plain"},
        {"a report document in front after another is handed to the report tool",
         [this] { report[doc("marks")] = 21; }, "marks", {"link marks plain", "close records"},
         "marks"},
        {"a report document in front after one whose report the tool shows opens the palette",
         [this] {
             // marks is the remembered document here, so its informer version of 21 together with
             // the report version of compare gives "palette", where the row before gave "link".
             informer[doc("marks")] = 21;
             report[doc("compare")] = 21;
         },
         "compare", {"palette", "close records"}, "compare"},
    };
    FrontDocumentWatch watch(recordingLaunches());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.before)
            s.before();
        // Emptied after the preparation and just before the change, so the log holds the launches
        // of this step alone.
        log.clear();
        watch.FrontChanged(s.front ? doc(s.front) : nullptr);
        EXPECT_EQ(log, s.launches);
        // The remembered document follows the front one even in steps where no tool is launched
        // for it, and is null when nothing is in front.
        EXPECT_EQ(watch.remembered(), s.remembered ? doc(s.remembered) : nullptr);
        // A window the watcher opens binds to the new front document.
        if (!s.launches.empty() && (s.launches[0] == "open records" || s.launches[0] == "palette"))
            EXPECT_EQ(CurrentDocument(), doc(s.front));
    }
    // A closing document is forgotten.
    watch.Closing(doc("compare"));
    // The last step left compare remembered, so the null comes from Closing and was not there
    // before.
    EXPECT_EQ(watch.remembered(), nullptr);
}

// Unlike the front changes, these rows do not build on each other: the option is set and the log
// emptied for each. The first three use the same document, so the option or the error alone
// accounts for the difference.
TEST_F(FrontDocumentWatchTest, OpeningsAsATable) {
    struct Case {
        const char* what;
        const char* doc;
        int error;
        int autoVdp;
        std::vector<std::string> launches;
    };
    const Case cases[] = {
        {"the marks group starts the barcode editor", "marks", 0, 0, {"barcode marks"}},
        {"not when the editor's automatic opening is off", "marks", 0, 2, {}},
        {"not after an opening error", "marks", 1, 0, {}},
        {"an ordinary document starts nothing", "plain", 0, 0, {}},
        {"a PDF/VT document starts nothing", "records", 0, 0, {}},
    };
    FrontDocumentWatch watch(recordingLaunches());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every row, or the 2 that turns the editor off would carry over into the next one.
        AVAppSetNamedValue("KRVSAutoVDP", c.autoVdp);
        log.clear();
        watch.DidOpen(doc(c.doc), c.error);
        EXPECT_EQ(log, c.launches);
    }
    // A released document is never looked at.
    log.clear();
    // The handle is fetched while the view still exists, since doc could not look it up after the
    // erase.
    AVDoc gone = doc("marks");
    views.erase("marks");
    AVAppSetNamedValue("KRVSAutoVDP", 0);
    watch.DidOpen(gone, 0);
    // With the option at 0 and no error this same document launched the barcode editor in the
    // first row, so the empty log is due to its release.
    EXPECT_TRUE(log.empty());
}
