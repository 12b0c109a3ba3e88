// Files replaced together or not at all: staged under names of their own beside their targets,
// moved together, every target put back when one move fails, nothing left behind.
#include "infra/staged_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names and contents of a folder, folders marked.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out[e.path().filename().string()] = e.is_directory() ? "<folder>" : read(e.path());
    return out;
}

OSPath osPath(const fs::path& p) {
    OSPath out;
    out.assign(p.string());
    return out;
}

TEST(StagedFiles, AllTargetsAreReplacedTogetherOnlyWhenEveryMoveSucceeds) {
    struct Case {
        const char* what;
        bool blockLast; // a folder where the last target's file would go
    } cases[] = {{"every move succeeds", false}, {"the last move fails", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir dir;
        const fs::path sub = dir / "sub";
        fs::create_directories(sub);
        write(dir / "a.jdf", "old a");
        write(sub / "b.jdf", "old b");
        ::chmod((dir / "a.jdf").c_str(), 0640);
        if (c.blockLast)
            fs::create_directories(dir / "c.jdf" / "inside");
        const auto before = contents(dir.path()), beforeSub = contents(sub);
        std::map<std::string, std::string> expected = before, expectedSub = beforeSub;

        std::optional<StagedFiles> held(std::in_place);
        StagedFiles& staged = *held;
        const OSPath a = staged.stage(osPath(dir / "a.jdf"));
        const OSPath b = staged.stage(osPath(sub / "b.jdf"));
        const OSPath dropped = staged.stage(osPath(dir / "d.jdf"));
        const OSPath cc = staged.stage(osPath(dir / "c.jdf"));
        for (const OSPath* p : {&a, &b, &dropped, &cc}) {
            ASSERT_FALSE(p->getPath().empty());
            EXPECT_FALSE(fs::exists(p->nativePath())) << "a staged name exists already";
            write(p->nativePath(), "new " + fs::path(p->nativePath()).filename().string());
        }
        // Beside their targets: in a scratch folder of the target's own folder.
        EXPECT_EQ(fs::path(a.nativePath()).parent_path().parent_path(), dir.path());
        EXPECT_EQ(fs::path(b.nativePath()).parent_path().parent_path(), sub);
        // A target asked for again gets the same name, emptied.
        EXPECT_EQ(staged.stage(osPath(dir / "a.jdf")), a);
        EXPECT_FALSE(fs::exists(a.nativePath()));
        write(a.nativePath(), "newer a");
        staged.drop(dropped);
        EXPECT_FALSE(fs::exists(dropped.nativePath()));
        ASSERT_EQ(staged.targets().size(), 3u);
        EXPECT_EQ(staged.targets()[2], osPath(dir / "c.jdf"));

        const bool moved = staged.commit();
        EXPECT_EQ(moved, !c.blockLast);
        if (moved) {
            expected["a.jdf"] = "newer a";
            expected["c.jdf"] = "new " + fs::path(cc.nativePath()).filename().string();
            expectedSub["b.jdf"] = "new " + fs::path(b.nativePath()).filename().string();
        }
        // The scratch folders stay until the object goes; then only the targets are there.
        EXPECT_GT(contents(dir.path()).size(), expected.size());
        held.reset();
        EXPECT_EQ(contents(dir.path()), expected);
        EXPECT_EQ(contents(sub), expectedSub);
        if (c.blockLast) {
            // Put back as they were, the mode too.
            struct stat st {};
            ASSERT_EQ(::stat((dir / "a.jdf").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0640u);
        }
    }
}

// A target that is a symbolic link (left in a job's folder, naming a file elsewhere): the new
// file replaces the link, and the file it named keeps its bytes and its mode. Oracles: stat and
// readlink.
TEST(StagedFiles, ATargetThatIsALinkIsReplacedAndTheNamedFileStays) {
    fptest::TempDir dir;
    fs::create_directories(dir / "shared");
    fs::create_directories(dir / "job");
    write(dir / "shared" / "order.jdf", "old");
    ::chmod((dir / "shared" / "order.jdf").c_str(), 0640);
    fs::create_symlink("../shared/order.jdf", dir / "job" / "order.jdf");
    {
        StagedFiles staged;
        const OSPath temp = staged.stage(osPath(dir / "job" / "order.jdf"));
        ASSERT_FALSE(temp.getPath().empty());
        // Staged beside the link: the rename stays in its folder.
        EXPECT_TRUE(
            fs::equivalent(fs::path(temp.nativePath()).parent_path().parent_path(), dir / "job"));
        write(temp.nativePath(), "new");
        EXPECT_EQ(staged.targets(), std::vector<OSPath>{osPath(dir / "job" / "order.jdf")});
        ASSERT_TRUE(staged.commit());
    }
    EXPECT_EQ(fptest::runProgram({"readlink", (dir / "job" / "order.jdf").string()}).exitCode, 1);
    EXPECT_EQ(read(dir / "job" / "order.jdf"), "new");
    EXPECT_EQ(fptest::runProgram({"stat", "-c", "%a %F", (dir / "shared" / "order.jdf").string()})
                  .out,
              "640 regular file\n");
    EXPECT_EQ(read(dir / "shared" / "order.jdf"), "old");
    EXPECT_EQ(contents(dir / "job").size(), 1u);
    EXPECT_EQ(contents(dir / "shared").size(), 1u);
}

TEST(StagedFiles, NothingIsStagedWhereNoFolderCanBeMade) {
    fptest::TempDir dir;
    StagedFiles staged;
    EXPECT_TRUE(staged.stage(osPath(dir / "no" / "such" / "x.jdf")).getPath().empty());
    EXPECT_TRUE(staged.stage(OSPath()).getPath().empty());
    EXPECT_TRUE(staged.targets().empty());
    EXPECT_TRUE(staged.commit());
    EXPECT_FALSE(fs::exists(dir / "no"));
    // A staged name whose file was never written is a failed commit that changes nothing.
    write(dir / "kept.jdf", "kept");
    StagedFiles unwritten;
    ASSERT_FALSE(unwritten.stage(osPath(dir / "kept.jdf")).getPath().empty());
    EXPECT_FALSE(unwritten.commit());
    EXPECT_EQ(read(dir / "kept.jdf"), "kept");
}

} // namespace
