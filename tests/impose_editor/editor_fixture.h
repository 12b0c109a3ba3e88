// The imposition editor model's test environment: the in-process host bound, the language
// table read, a plug-in folder of the test's own holding the shipped factory settings, a
// configuration folder of its own, and recorders in place of the alerts and questions.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "view/qvx_system.h"

namespace impotest {

class EditorEnvironment : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One answer of the missing-file question: 1005 with the file to use, or 1006.
    struct MissingAnswer {
        int answer;
        std::string file;
    };

    fptest::TempDir dir_;
    std::filesystem::path base_;
    std::filesystem::path config_;
    std::vector<std::wstring> alerts_;
    // Names the missing-file question was asked with, and the answers it gives in order
    // (cancel once they run out).
    std::vector<std::wstring> asked_;
    std::deque<MissingAnswer> answers_;
    // Answers of the choice question (the first button once they run out) and the questions.
    std::deque<int> choices_;
    std::vector<std::wstring> questions_;
    // The file the file dialog chooses; empty: cancelled.
    std::string chosenFile_;

private:
    OSPath savedBase_;
    std::string savedUser_;
};

// Numbered pages made by ReportLab: count pages of width x height points, each showing its
// number in the middle, with a trim box inset by bleed points.
void makeNumberedPdf(const std::filesystem::path& file, int count, double width = 595.2756,
                     double height = 841.8898, double bleed = 0);
// The same numbered pages drawn by cairo (its PDF surface, its own font subsets).
void makeCairoNumberedPdf(const std::filesystem::path& file, int count, double width = 595.2756,
                          double height = 841.8898);

} // namespace impotest
