// The panels' runs over the hostile and damaged files of tests/support/hostile_pages.py, one
// driver for every tool: each file gets the verdict the batch commands give it. Run on the document
// the window is bound to, a refused file leaves that document as it was (qpdf --json of a copy
// saved before and after); run on files, a refused file stays byte for byte; either way the
// run's messages name the page and the damage. A repaired file is done, and what a file run
// writes passes qpdf --check.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "settings/settings_fixture.h"
#include "support/hostile_pages.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

namespace settingstest {

// One tool's panel run over the bound document (file empty) or over a file, from a window
// bound to view: true when the run says it did its work. `said` takes what the run showed
// before the model lets the document go (which clears the list).
using PanelRun = std::function<bool(ToolRunContext& run, AVDoc view, const std::string& file,
                                    std::string& said)>;

// The run's messages as the list shows them.
inline std::string shownMessages(const ToolRunContext& run) {
    return static_cast<const fptest::MessageLines*>(run.reportList)->all();
}

// files false: the tool has no run on files; the bound document alone.
inline void expectPanelVerdicts(FPStringTable* texts, const PanelRun& runTool, bool files = true) {
    fptest::TempDir dir;
    const std::vector<fptest::DamagedPage> pages = fptest::makeEveryHostilePage(dir.path());
    const std::filesystem::path boundFile = dir / "bound.pdf";
    ASSERT_TRUE(makeNumberedPages(boundFile, 1));
    for (const fptest::DamagedPage& d : pages) {
        SCOPED_TRACE(d.file);
        const std::filesystem::path file = dir / d.file;
        const std::string bytes = fptest::readFile(file);
        {
            HostView view(file);
            ASSERT_NE(view.view(), nullptr);
            const std::filesystem::path before = dir / "before.pdf", after = dir / "after.pdf";
            view.saveCopy(before);
            ToolRunContext run(texts);
            fptest::MessageLines list;
            run.reportList = &list;
            std::string said;
            const bool ok = runTool(run, view.view(), std::string(), said);
            view.saveCopy(after);
            if (d.says.empty()) {
                EXPECT_TRUE(ok) << said;
            } else {
                EXPECT_FALSE(ok) << said;
                EXPECT_NE(said.find("The page content could not be read: " + d.says),
                          std::string::npos)
                    << said;
                EXPECT_TRUE(fptest::sameText(fptest::qpdfState(before), fptest::qpdfState(after)));
            }
        }
        if (!files)
            continue;
        const std::filesystem::path copy = dir / "copy.pdf";
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        HostView bound(boundFile);
        ToolRunContext run(texts);
        fptest::MessageLines list;
        run.reportList = &list;
        std::string said;
        const bool ok = runTool(run, bound.view(), copy.string(), said);
        if (d.says.empty()) {
            EXPECT_TRUE(ok) << said;
            if (fptest::readFile(copy) != bytes)
                EXPECT_EQ(fptest::runProgram({"qpdf", "--check", copy.string()}).exitCode, 0);
        } else {
            EXPECT_FALSE(ok) << said;
            EXPECT_NE(said.find("The page content could not be read: " + d.says), std::string::npos)
                << said;
            EXPECT_EQ(fptest::readFile(copy), bytes);
        }
    }
}

} // namespace settingstest
