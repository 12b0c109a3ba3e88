// Test support of the document services: PDF files made at test time, tools over them and the
// outside checkers that judge what the tools wrote.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"

namespace doctest {

// A file of `pages` pages of 612 x 792, page i drawing a filled rectangle whose size encodes i,
// saved by the host (version 1.7 unless forced with qpdf).
void makePdf(const std::filesystem::path& file, int pages, const char* version = nullptr);
// Writes content streams onto page i (replacing Contents) of an open test document.
void setContents(costest::TestDoc& doc, int page, const std::string& content);

// A tool over a file, with its own message list.
struct ToolOnFile {
    // resources: the tool's resource folder (its fonts and CMaps), none by default.
    explicit ToolOnFile(const std::filesystem::path& source,
                        const std::filesystem::path& target = {},
                        const std::filesystem::path& resources = {});
    AnyInfo info;
    std::unique_ptr<PDFTool> tool;
};

// Saves the tool's document fully to the file (a copy; the document stays on its own file).
void saveCopy(PDFTool& tool, const std::filesystem::path& file);
void saveCopy(PDDoc doc, const std::filesystem::path& file);
// Places page `from` of the tool's document (a mark just drawn on a page of its own) as a form
// at (x, y) on page 0, drawn by name (null: the first free "BC<n>"), and deletes that page.
bool placePageAsForm(PDFTool& tool, int32_t from, const char* name, double x, double y);

// Three image marks by ReportLab in dir, "one.pdf", "two.pdf" and "three.pdf" of 200 x 150,
// each a photo of width x height pixels inside a form, a badge image of 16 x 12 pixels and a
// caption in DejaVu Sans, every image in one ICC-based space (Debian's sRGB profile, set by
// pikepdf): "one" and "two" hold the same photo and "three" another, "one" and "three" the
// same caption, and "two" writes its fonts directly in its page's resources. False, with what
// the script said, when it failed.
bool makePhotoMarks(const std::filesystem::path& dir, int width, int height, std::string* failure);

// Separated pages as the separation run makes them, each set drawing another page's content: a
// clean page of makePdf separated by PDFToolX::CompDocToSeps ("plates.pdf" in dir), then for each
// named one-page file of dir a copy of those plates whose pages draw that page's content under
// its resources and annotations ("<name>-plates.pdf", by pikepdf; none for a file pikepdf
// cannot open). "" when that worked, else what failed.
std::string makeGraftedPlates(const std::filesystem::path& dir,
                              const std::vector<std::string>& names);
// The plates made for the named file.
std::filesystem::path graftedPlates(const std::filesystem::path& dir, const std::string& name);

// "" when qpdf --check, mutool draw and Ghostscript all accept the file; else what they said.
std::string checkAll(const std::filesystem::path& file);
// qpdf --json of the file (objects section); "" on failure.
std::string qpdfJson(const std::filesystem::path& file);
// Gray 8-bit pixels of page (1-based) at dpi through mutool draw (PGM); empty on failure.
struct Gray {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Gray renderGray(const std::filesystem::path& file, int page, int dpi);
// The largest difference in gray levels between source drawn alone and the part of page where
// it landed with its origin at (x, y) (from the lower left); 1000 when either is empty or the
// source falls off the page.
int landedDiff(const Gray& page, const Gray& source, int x, int y);
// Ghostscript's tiffsep plates by ink name (gray, 255: no ink) of every page at 18 dpi; the
// plate files are made in dir. None when Ghostscript or the conversion failed.
using SepPlates = std::map<std::string, std::vector<unsigned char>>;
std::vector<SepPlates> readTiffsepPlates(const std::filesystem::path& pdf,
                                         const std::filesystem::path& dir);
// The same at another resolution.
std::vector<SepPlates> readTiffsepPlates(const std::filesystem::path& pdf,
                                         const std::filesystem::path& dir, int dpi);
// The largest difference of two plates in levels (1000 when their sizes differ or they are
// empty).
int maxDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);
// Mean difference of two plates (1e9 when their sizes differ or they are empty).
double meanDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);
// No pixel of the plate carries ink.
bool blank(const std::vector<unsigned char>& plate);
// The message list as lines "severity code text" for failure output.
std::string messages(const AnyInfo& info);
// Codes of the messages, in order.
std::vector<int> codes(const AnyInfo& info);
// Texts of the messages with the code, in order.
std::vector<std::string> messageTexts(const AnyInfo& info, int code);
// Whether a message has the code (and, when one is given, the text).
bool hasMessage(const AnyInfo& info, int code, const char* text = nullptr);
// What mutool draw says about every page of the file (stdout and stderr); "" when silent.
std::string mutoolWords(const std::filesystem::path& file);
// Ghostscript's pdfwrite (ps2pdf's device, pages Flate-compressed) of a PostScript program;
// false when Ghostscript failed.
bool ghostscriptPdf(const std::string& postscript, const std::filesystem::path& pdf);
// Copies the file with `count` bytes of the stored Flate data of page's first content stream
// overwritten by `byte`, from `at` (a fraction of the stored length) on.
void overwriteContentBytes(const std::filesystem::path& in, const std::filesystem::path& out,
                           int page, double at, int count, char byte);
// A string's bytes ("" for other objects).
std::string stringValue(CosObj obj);
// Decoded bytes of all content streams of the page, in order, joined by "|".
std::string contentText(CosObj page);

} // namespace doctest

namespace doctest {

// A Separation of the ink over DeviceCMYK (cmyk at full tint), entered into page i's ColorSpace
// resources under the key; the space object is returned.
CosObj addSeparationSpace(costest::TestDoc& doc, int page, const char* key, const char* ink,
                          const double cmyk[4]);
// The category dictionary (XObject, Font, ...) of page i's Resources, both made when missing.
CosObj pageCategory(costest::TestDoc& doc, int page, const char* key);
// A form XObject of the content and its resources, entered into page i's XObject resources
// under the key; the form is returned.
CosObj addForm(costest::TestDoc& doc, int page, const char* key, const std::string& content,
               CosObj resources);

// Four distinct 300 x 400 pages (saved as source.pdf in dir) and sheets of the given size and
// content for imposing them with our own page placement; each sheet's "KRVS_Tools" "Sheet"
// array (entries) describes its placements.
struct ImposedJob {
    static constexpr int kPages = 4;
    ImposedJob(int sheetCount, double width, double height, const std::string& sheetContent);

    fptest::TempDir dir;
    AnyInfo info;
    costest::TestDoc source;
    costest::TestDoc sheets;
    PDFTool sourceTool;
    PDFTool tool;
    std::vector<CosObj> entries;
};

// Caps the process's address space a little above what it maps now, so that allocations of
// 10 MiB and more fail, until release() or destruction (blocks of 1 MiB and more are mapped on
// their own from then on). ok() is false when the cap cannot be set, and under
// address or thread sanitizers (their allocators reserve ahead and abort instead of failing).
class AddressSpaceCap {
public:
    AddressSpaceCap();
    ~AddressSpaceCap() { release(); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
    bool ok() const { return set_; }
    void release();

private:
    bool set_ = false;
    unsigned long long saved_ = 0;
};

} // namespace doctest
