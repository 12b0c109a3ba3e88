// Sources of the document assembly tests, made in the set-up: A.pdf (ReportLab, 7 pages of
// 300 x 400 pt with their own CropBox, BleedBox and TrimBox, each page's text "Apage<n>"), R.pdf
// (one page "Rpage1" of 200 x 300 pt with /Rotate 90, by pikepdf), G.pdf (Ghostscript, 3 A5
// pages "Gpage<n>"), brochure.pdf and a.pdf (cairo, 2 pages of 250 x 250 pt "Cpage<n>").
// Checkers over written files: qpdf's JSON page records, pdfinfo boxes, pdftotext per page,
// mutool trace of a page.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "toolui/toolui_environment.h"

class ToolEnvironment;

namespace datest {

// The user data of one test: the preferences, "Papers.ini", "DocSet.ini" and "DocSets/" go to
// a folder of the test's own (an environment over it, the preferences read afresh) and never
// to the user's configuration; the program's environment comes back afterwards.
class OwnUserData {
public:
    OwnUserData();
    ~OwnUserData();
    OwnUserData(const OwnUserData&) = delete;
    OwnUserData& operator=(const OwnUserData&) = delete;
    const std::filesystem::path& path() const { return user_.path(); }

private:
    fptest::UserData user_;
    ToolEnvironment* previous_ = nullptr;
};

struct Sources {
    Sources();
    fptest::TempDir dir;
    std::filesystem::path a = dir / "A.pdf";
    std::filesystem::path r = dir / "R.pdf";
    std::filesystem::path g = dir / "G.pdf";
    std::filesystem::path brochure = dir / "brochure.pdf";
    std::filesystem::path small = dir / "a.pdf";
    bool made = false;
};

// One output page as qpdf --json shows it: its "DocPart" record's entries (names as "/Name",
// strings as their text, integers in decimal) and its /Rotate.
struct PageRecord {
    std::map<std::string, std::string> docPart;
    int rotate = 0;
    bool hasMontage = false;
};
std::vector<PageRecord> pageRecords(const std::filesystem::path& pdf);
// pdfinfo -box of page n (1-based): "MediaBox", "CropBox", "BleedBox", "TrimBox" as four
// numbers each.
std::map<std::string, std::vector<double>> pageBoxes(const std::filesystem::path& pdf, int n);
// pdftotext of page n, white space trimmed.
std::string pageText(const std::filesystem::path& pdf, int n);
// mutool trace of page n without its page and document lines; "" on failure.
std::string pageTrace(const std::filesystem::path& pdf, int n);
// The decoded "DocMontage" of the first page through qpdf; "" when there is none.
std::string storedMontage(const std::filesystem::path& pdf);
// "" when qpdf --check accepts the file, else its output.
std::string qpdfCheck(const std::filesystem::path& pdf);
// The RGB pixel at the fraction of page n rendered by pdftoppm at 36 dpi.
std::vector<int> pixelAt(const std::filesystem::path& pdf, int n, double fx, double fy);
// pdffonts of the file.
std::string fonts(const std::filesystem::path& pdf);
fptest::RunResult python(const std::string& script, const std::vector<std::string>& args);

} // namespace datest
