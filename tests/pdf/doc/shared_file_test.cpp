// Runs over a file that the user also has open in the host: the host hands back the user's
// document for such a file, and a run that changes what it opened must leave that document as
// it was and write what it writes when the file is not open.
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/support/open_elsewhere.h"

namespace fs = std::filesystem;

namespace {

struct SharedRun {
    const char* name;
    bool inPlace; // writes over its source; else writes "out.pdf"
    std::function<bool(const fs::path& source, const fs::path& target)> run;
};

void PrintTo(const SharedRun& r, std::ostream* os) {
    *os << r.name;
}

bool deleteFirstPage(const fs::path& source, const fs::path& target, PDFTool::Save mode) {
    AnyInfo info;
    PDFTool tool(FilePath(source.c_str()), FilePath(target.c_str()),
                 FilePath(source.parent_path().c_str()), &info, nullptr, nullptr, FilePath());
    return tool.getPDDoc() && tool.deletePages(0, 0) && tool.save(mode) && !info.hasErrors();
}

bool addPageBox(const fs::path& source, const fs::path& target) {
    AnyInfo info;
    PDFTool tool(FilePath(source.c_str()), FilePath(target.c_str()),
                 FilePath(source.parent_path().c_str()), &info, nullptr, nullptr, FilePath());
    const double box[4] = {10, 10, 602, 782};
    return tool.getPDDoc() && tool.setPageBox(1, "TrimBox", box) &&
           tool.save(PDFTool::Save::Full) && !info.hasErrors();
}

const SharedRun kRuns[] = {
    {"ToTargetFull", false,
     [](const fs::path& s, const fs::path& t) {
         return deleteFirstPage(s, t, PDFTool::Save::Full);
     }},
    {"ToTargetIncremental", false,
     [](const fs::path& s, const fs::path& t) {
         return deleteFirstPage(s, t, PDFTool::Save::Incremental);
     }},
    {"InPlaceIncremental", true,
     [](const fs::path& s, const fs::path&) {
         return deleteFirstPage(s, fs::path(), PDFTool::Save::Incremental);
     }},
    {"InPlaceNamedTarget", true,
     [](const fs::path& s, const fs::path&) { return deleteFirstPage(s, s, PDFTool::Save::Full); }},
    {"PageBoxToTarget", false, addPageBox},
};

class SharedFile : public ::testing::TestWithParam<SharedRun> {
protected:
    // What the run writes over a fresh copy of the file; the file open in the host or not.
    std::string output(const fs::path& folder, bool openInHost, bool unsaved) {
        fs::create_directories(folder);
        const fs::path source = folder / doctest::ownFileName("job"), target = folder / "out.pdf";
        doctest::makePdf(source, 3);
        const std::string onDisk = fptest::readFile(source);
        const SharedRun& r = GetParam();
        if (!openInHost) {
            EXPECT_TRUE(r.run(source, target));
            return doctest::maskedJson(r.inPlace ? source : target);
        }
        const std::set<std::string> copiesBefore = doctest::privateCopies(source);
        doctest::UserDocument user(source, unsaved);
        const std::string before = user.savedJson(folder / "before.pdf");
        const bool dirty = user.needsSave();
        EXPECT_TRUE(r.run(source, target));
        // The user's document: its pages, its state and its objects as they were.
        EXPECT_EQ(user.pages(), 3);
        EXPECT_EQ(user.needsSave(), dirty);
        EXPECT_EQ(user.savedJson(folder / "after.pdf"), before);
        if (!r.inPlace) {
            EXPECT_EQ(fptest::readFile(source), onDisk) << "the source file changed";
        }
        EXPECT_EQ(doctest::privateCopies(source), copiesBefore) << "a private copy was left behind";
        return doctest::maskedJson(r.inPlace ? source : target);
    }
    fptest::TempDir dir_;
};

TEST_P(SharedFile, OpenDocumentUntouchedAndOutputAsWithoutIt) {
    const std::string alone = output(dir_ / "alone", false, false);
    ASSERT_EQ(alone.rfind("failed:", 0), std::string::npos) << alone;
    for (bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "user's document with an unsaved change" : "user's document clean");
        EXPECT_EQ(output(dir_ / (unsaved ? "unsaved" : "clean"), true, unsaved), alone);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SharedFile, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
