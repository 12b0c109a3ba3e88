// The ticket code's document object over a file that the user also has open in the host: its
// changes and saves reach the file, never the user's document.
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "jobticket/kv_pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/support/open_elsewhere.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// One way of running the tool on a file. inPlace tells output() where the result lands: in source
// when true, in target otherwise.
struct KvRun {
    const char* name;
    bool inPlace;
    std::function<bool(const fs::path& source, const fs::path& target)> run;
};

void PrintTo(const KvRun& r, std::ostream* os) {
    *os << r.name;
}

// A page added after the last one and a title: the two kinds of change the writers make.
bool changeAndSave(KvPDFTool& pdf) {
    const double box[4] = {0, 0, 300, 400};
    // The second argument is the index of the current last page, so a two-page file passes 1 and
    // gets its third page. A negative result ends the run before anything is saved.
    if (pdf.createPage(box, pdf.numPages() - 1) < 0)
        return false;
    pdf.setInfoValue("Title", "changed by the run");
    return pdf.save() && pdf.ok();
}

const KvRun kKvRuns[] = {
    {"SourceToTarget", false,
     [](const fs::path& s, const fs::path& t) {
         KvPDFTool pdf(s.c_str(), t.c_str());
         return changeAndSave(pdf);
     }},
    {"OneFile", true,
     [](const fs::path& s, const fs::path&) {
         KvPDFTool pdf(s.wstring());
         return changeAndSave(pdf);
     }},
};

class KvSharedFile : public ::testing::TestWithParam<KvRun> {
protected:
    // Makes a fresh two-page source in folder, runs the tool on it and returns the masked JSON of
    // the file written. With openInHost, the same source is open as a user's document during the
    // run, and that document is compared before and after.
    std::string output(const fs::path& folder, bool openInHost, bool unsaved) {
        fs::create_directories(folder);
        const fs::path source = folder / doctest::ownFileName("ticket"),
                       target = folder / "made.pdf";
        doctest::makePdf(source, 2);
        const std::string onDisk = fptest::readFile(source);
        const KvRun& r = GetParam();
        const fs::path written = r.inPlace ? source : target;
        if (!openInHost) {
            EXPECT_TRUE(r.run(source, target));
            return doctest::maskedJson(written);
        }
        const std::set<std::string> copiesBefore = doctest::privateCopies(source);
        doctest::UserDocument user(source, unsaved);
        const std::string before = user.savedJson(folder / "before.pdf");
        // Read after the first savedJson(), so that whatever saving a copy does to the flag is
        // already in the baseline and the later comparison covers the run alone.
        const bool dirty = user.needsSave();
        EXPECT_TRUE(r.run(source, target));
        EXPECT_EQ(user.pages(), 2);
        EXPECT_EQ(user.needsSave(), dirty);
        EXPECT_EQ(user.savedJson(folder / "after.pdf"), before);
        // An in-place run rewrites the source by design, so its bytes can be compared only when
        // the output goes elsewhere.
        if (!r.inPlace) {
            EXPECT_EQ(fptest::readFile(source), onDisk) << "the source file changed";
        }
        EXPECT_EQ(doctest::privateCopies(source), copiesBefore) << "a private copy was left behind";
        return doctest::maskedJson(written);
    }
    fptest::TempDir dir_;
};

TEST_P(KvSharedFile, OpenDocumentUntouchedAndOutputAsWithoutIt) {
    const std::string alone = output(dir_ / "alone", false, false);
    // rfind with position 0 matches just at the start of the text. Without this stop, two runs
    // that failed alike would compare equal and pass.
    ASSERT_EQ(alone.rfind("failed:", 0), std::string::npos) << alone;
    for (bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "user's document with an unsaved change" : "user's document clean");
        EXPECT_EQ(output(dir_ / (unsaved ? "unsaved" : "clean"), true, unsaved), alone);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, KvSharedFile, ::testing::ValuesIn(kKvRuns),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
