// Test support of subset font names: one-page documents whose text is drawn in embedded font
// subsets by ReportLab, cairo and Ghostscript, the same file under another subset tag, and the
// outside readers (pdffonts, qpdf --json, mutool draw) that judge the names and the drawing.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace doctest {

// A one-page 300 x 200 document drawing the text in DejaVu Sans, embedded as a subset by
// ReportLab or by cairo.
enum class Maker { ReportLab, Cairo };
void makeTextPdf(const std::filesystem::path& file, Maker maker, const std::string& text);

// Type 0 (CID) fixtures: text in a font that makes cairo write a CIDFont subset (DejaVu Sans
// for Greek: CIDFontType2; Noto Sans CJK for Japanese: CIDFontType0), and Ghostscript's
// pdfwrite of that file (its own CIDFont subsets of the same programs).
enum class CIDMaker { CairoTrueType, CairoCFF, GhostscriptTrueType, GhostscriptCFF };
void makeCIDPdf(const std::filesystem::path& file, CIDMaker maker, const std::string& text);

// pdffonts' rows of the embedded fonts of the file: each font name with the object ids
// ("num gen") that carry it, and "direct K" for the K-th font written directly in a resource
// dictionary. (Fonts left to the RIP, such as an unused Helvetica, are one font
// whatever their objects.)
using FontRows = std::map<std::string, std::set<std::string>>;
FontRows fontRows(const std::filesystem::path& file);
// The same for the embedded CID (Type 0) fonts alone.
FontRows cidRows(const std::filesystem::path& file);
// The rows' names; the object ids of all rows; the names more than one object carries.
std::set<std::string> fontNamesOf(const FontRows& rows);
std::set<std::string> fontObjectsOf(const FontRows& rows);
std::string namesOfSeveralObjects(const FontRows& rows);
// The rows as "name (objects) " for a failure's message.
std::string fontRowsText(const FontRows& rows);

// The file with the subset tag of its one embedded font (with cidOnly, its one CID font)
// replaced by the six letters of tag (through qpdf's QDF form, where the font programs are
// decoded, so their own names change too): a producer that counts its tags from the same start
// gives two documents one name.
void giveSubsetTag(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::string& tag, bool cidOnly = false);

// The file with the name of its one embedded font (subset tag and all) replaced by name in the
// dictionaries alone, through qpdf's QDF form and fix-qdf: the program keeps its own bytes, so
// it draws as before under a name another font may carry.
void giveFontName(const std::filesystem::path& in, const std::filesystem::path& out,
                  const std::string& name);

// qpdf --json read by Python: every Type 0 font's BaseFont, its CIDFont's BaseFont and
// FontName carry one tag, and no name stands for two different font programs ("" when so);
// fonts written directly in resource dictionaries included.
std::string fontNameFaults(const std::filesystem::path& file);

// Where a source page (300 x 200) lands on an output page: its origin in points.
struct Landing {
    int page; // 1-based
    const std::filesystem::path* source;
    int x, y;
};

// The part of the output page's rendering where the source landed, beside the source's own
// rendering (mutool draw at 72 dpi): the largest difference in gray levels. A page drawn at
// another place or on a page of another size differs by a level or two at glyph edges; a glyph
// of another subset would differ by far more.
int landingDiff(const std::filesystem::path& out, const Landing& l);

} // namespace doctest
