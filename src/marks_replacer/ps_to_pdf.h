// The converter of CJK font jobs (a PSToPDFConverter for Page::embedCJKFont): it reads only the
// PostScript job form the page writes (a composite font of a named CMap, strings shown at one
// start point), finds an installed TrueType font for it (by the job's font name, else by the
// CMap's collection) and writes a one-page PDF whose Type0 font embeds the glyphs the strings
// show, under the job's CMap. No PostScript interpreter is run.
#pragma once

#include <string>
#include <vector>

// The job as the page writes it.
struct CJKFontJob {
    bool vertical = false;
    std::string fontName;  // the composite font's name
    std::string cmapName;
    std::string cidFontName; // the descendant's name (the font name without the CMap)
    std::vector<std::string> strings; // the codes shown, as bytes
};

// Parses the job text; false for anything but the page's form.
bool parseCJKFontJob(const std::string& text, CJKFontJob& job);

// What a caller may hand over as the converter's value (null: none of it).
struct PSToPDFOptions {
    // An installed font's PostScript name, tried before the job's own font name.
    const char* fontName = nullptr;
};

// Converts the job file into the PDF file; true when the PDF was written. value: a
// PSToPDFOptions or null.
bool convertCJKFontJob(const char* psPath, const char* pdfPath, void* value);
