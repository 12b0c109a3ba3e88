// The information sections of a preflight report: the document, pre-separated pages, inks,
// page colours, colour spaces, fonts and screening.
#include "tools/report/pdf_report.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/c_locale.h"
#include "base/code_page.h"
#include "base/file_path.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/fonts/pdf_font_set.h"
#include "tools/report/report_text.h"

namespace {

// CMYK values in the order of the process ink flags: index 0 is cyan and 3 is black. The squares
// in writeInks and writePageColours and the names below rely on this order.
const double kProcessColors[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
const char* const kProcessNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The font's name without its subset tag (when embedded and subset).
std::string shownFontName(const PDFFont& font) {
    // A font without a base name gives an empty string, which writeFonts turns into a blank.
    if (!font.baseName)
        return std::string();
    std::string name = font.baseName.get();
    // A tag is six characters and a plus sign, so "ABCDEF+Helvetica" becomes "Helvetica". The size
    // test makes sure that at least one character is left: a bare "ABCDEF+" stays as it is.
    if (font.embedded && font.isSubset() && name.size() > 7 && name[6] == '+')
        name = name.substr(7);
    return name;
}

// Equivalent fonts whose encodings are the same, a built-in and a custom one counting alike.
bool sameFontRow(const PDFFont& a, const PDFFont& b) {
    // Called for neighbours in the sorted font set to decide whether they share one line of the
    // fonts section.
    if (!a.isEquivalent(b))
        return false;
    const ASAtom custom = ASAtomFromString("CustomEncoding");
    // Both sides pass through norm, so "CustomEncoding" and no encoding name compare equal, while
    // "WinAnsiEncoding" still differs from either.
    auto norm = [custom](ASAtom e) { return e == custom ? ASAtomNull : e; };
    return norm(a.encodingName) == norm(b.encodingName);
}

} // namespace

// Writes label and value pairs: the label moves to column 5, the value ends the line. After the
// first failed write ok stays false, so the remaining writes are skipped. With records the last
// line tells records and pages per record, and pageCountLine and selection have no effect.
bool PDFReport::writeDocumentInfo(PDFTool& doc, int pageCount, const char* path, InfoLines trapped,
                                  InfoLines pageCountLine, DPartNode* records,
                                  const uint8_t* selection) {
    // A null path is treated as an empty one. Its empty file name then gets the substitute text
    // below, so the value column is filled.
    const FilePath file(path ? path : "");
    std::string name = file.getFileName().getUtf8();
    if (name.empty())
        name = "Filename not codeable";
    bool ok = writeLine(text("IDS_PDFR_FILENAME").c_str(), 0, nullptr, 5, 90, nullptr) &&
              writeLine(name.c_str(), 0, nullptr, -1, 60, nullptr);
    std::string folder = file.getDirectory().getUtf8();
    if (ok && showFolder && !folder.empty()) {
        ok = writeLine(text("IDS_PDFR_LOCATION").c_str(), 0, nullptr, 5, 90, nullptr);
        // For languages 5 to 7 the folder is not split but handed to writeLine whole.
        if (language_ < 5 || language_ > 7) {
            // Pieces of 55 characters while more than 60 remain (languages of single-byte
            // code pages).
            std::wstring rest = wideOfReportText(folder);
            // Because the limit of 60 is above the piece length of 55, the last piece has at least
            // 6 characters. A folder of 130 characters gives pieces of 55, 55 and 20. The count is
            // in wide characters, not in UTF-8 bytes.
            while (ok && rest.size() > 60) {
                // The piece ends its line; the blank label then moves the next line to column 5,
                // so the following piece stands under the one before. The write after the loop
                // relies on this position.
                ok = writeLine(reportTextOf(rest.substr(0, 55)).c_str(), 0, nullptr, -1, 1024,
                               nullptr) &&
                     writeLine(" ", 0, nullptr, 5, 90, nullptr);
                rest.erase(0, 55);
            }
            folder = reportTextOf(rest);
        }
        ok = ok && writeLine(folder.c_str(), 0, nullptr, -1, 1024, nullptr);
    }
    static const struct {
        const char* key;
        const char* label;
        TextKind kind;
    } kEntries[] = {{"Title", "IDS_PDFR_TITLE", TextKind::Plain},
                    {"Creator", "IDS_PDFR_CREATOR", TextKind::Plain},
                    {"Producer", "IDS_PDFR_PRODUCER", TextKind::Plain},
                    {"Author", "IDS_PDFR_AUTHOR", TextKind::Plain},
                    {"CreationDate", "IDS_PDFR_CREDATE", TextKind::Date},
                    {"ModDate", "IDS_PDFR_MODDATE", TextKind::Date}};
    for (const auto& e : kEntries) {
        if (!ok)
            break;
        // The dash stays when there is no information dictionary, when the entry is missing or is
        // neither a string nor a name, or when reading it raises an error.
        char value[256] = "-";
        // The handler is inside the loop, so an error in one entry costs only that entry's value
        // and the other entries are still read.
        DURING
        CosObj info = CosDocGetInfoDict(doc.getCosDoc());
        CosObj entry = CosObjGetType(info) == CosDict ? pdfDictGet(info, e.key) : CosNewNull();
        if (CosObjGetType(entry) == CosString) {
            // The length is passed along because a UTF-16BE string can hold zero bytes and must
            // not be measured as a C string.
            ASTArraySize n = 0;
            const char* bytes = CosStringValue(entry, &n);
            convertPDFText(bytes, static_cast<int>(n), value, sizeof value, e.kind);
        } else if (CosObjGetType(entry) == CosName) {
            copyName(value, sizeof value, CosNameValue(entry));
        }
        HANDLER
        END_HANDLER
        if (!value[0])
            std::strcpy(value, "-");
        // The label comes from the report text table, while the value is already report text and
        // goes out directly.
        ok = writeLine(text(e.label).c_str(), 0, nullptr, 5, 90, nullptr) &&
             writeLine(value, 0, nullptr, -1, 60, nullptr);
    }
    const int64_t size = doc.getFileSize();
    char sizeText[96];
    // Below 1048576 bytes the size is given in KByte and exact bytes: 524288 gives "512.0 KByte /
    // 524288 Byte". From there on it is MByte and KByte: 1536000 gives "1.5 MByte / 1500.0 KByte".
    if (size < 1048576)
        formatC(sizeText, sizeof sizeText, "%.1lf KByte / %lld Byte", size / 1024.0,
                static_cast<long long>(size));
    else
        formatC(sizeText, sizeof sizeText, "%.1lf MByte / %.1lf KByte", size / 1048576.0,
                size / 1024.0);
    ok = ok && writeLine(text("IDS_PDFR_FILESIZE").c_str(), 0, nullptr, 5, 90, nullptr) &&
         writeLine(sizeText, 0, nullptr, -1, 60, nullptr);
    if (ok && trapped == InfoLines::Written)
        ok = writeTrappedInfo(doc, LineMarks::None);
    int16_t major = 1, minor = 0;
    doc.getPDFVersion(&major, &minor);
    char version[64];
    formatC(version, sizeof version, "%d.%d%s", major, minor, doc.isPDFVT() ? " (PDF/VT)" : "");
    ok = ok && writeLine(text("IDS_PDFR_PDFVERSION").c_str(), 0, nullptr, 5, 90, nullptr) &&
         writeLine(version, 0, nullptr, -1, 60, nullptr);
    if (!ok)
        return false;
    if (records) {
        int32_t least = 0, most = 0;
        records->getPagesPerRecord(&least, &most);
        char line[96];
        // Three records of four pages each in a document of 12 pages give "3 / 4   (12)"; records
        // of two to six pages give "3 / 2-6   (12)".
        if (least == most)
            formatC(line, sizeof line, "%d / %d   (%d)", records->countRecords(), least, pageCount);
        else
            formatC(line, sizeof line, "%d / %d-%d   (%d)", records->countRecords(), least, most,
                    pageCount);
        // Returns here in either case, so a document with records gets no separate page-count
        // line.
        return writeLine(text("IDS_PDFR_NUMDOCS").c_str(), 0, nullptr, 5, 90, nullptr) &&
               writeLine(line, 0, nullptr, -1, 90, nullptr);
    }
    if (pageCountLine == InfoLines::Omitted)
        return true;
    std::string line = std::to_string(pageCount);
    // Without a selection the line holds just the page count. With one, the list of checked pages
    // follows in brackets; it has to fit the 36 bytes given to formatPageList, terminator
    // included.
    if (selection) {
        char list[36];
        formatPageList(selection, pageCount, list, sizeof list);
        line += "  (" + text("IDS_PDFR_CHECKED") + " " + list + ")";
    }
    return writeLine(text("IDS_PDFR_NUMPAGES").c_str(), 0, nullptr, 5, 90, nullptr) &&
           writeLine(line.c_str(), 0, nullptr, -1, 90, nullptr);
}

// The name is converted by reportName before it is cut to the buffer, so out receives report text.
// snprintf writes at most size bytes with the terminator.
void PDFReport::copyName(char* out, size_t size, ASAtom name) const {
    const char* text = ASAtomGetString(name);
    std::snprintf(out, size, "%s", reportName(text).c_str());
}

// Looks whether the output intent already holds "DescrTag", runs the export, and removes the entry
// again if the export was what added it. Both result pointers may be null and are set to false
// first.
std::string PDFReport::outputIntentDescription(PDFTool& doc, bool* found, bool* embedded) {
    if (found)
        *found = false;
    if (embedded)
        *embedded = false;
    // The export caches the profile's description in the output intent; a report leaves the
    // document as it found it.
    bool hadDescription = true;
    DURING
    CosObj intent = PDFTool::getGTSOutputIntent(doc.getCosDoc());
    // An intent that is no dictionary counts as having a description. So does one whose lookup
    // raises an error, since the flag starts as true. In both cases nothing is removed afterwards.
    hadDescription = CosObjGetType(intent) != CosDict || pdfDictKnown(intent, "DescrTag");
    HANDLER
    END_HANDLER
    char description[257] = {};
    bool hasProfile = false;
    const bool has = doc.exportOutputIntentProfile(&hasProfile, description, nullptr);
    if (!hadDescription) {
        // The intent is looked up and its type tested again before the entry is removed. An error
        // here is swallowed, and the description already read is still returned.
        DURING
        CosObj intent = PDFTool::getGTSOutputIntent(doc.getCosDoc());
        if (CosObjGetType(intent) == CosDict)
            pdfDictRemove(intent, "DescrTag");
        HANDLER
        END_HANDLER
    }
    if (found)
        *found = has;
    // A profile counts as embedded only together with a found output intent, so embedded is never
    // true while found is false.
    if (embedded)
        *embedded = has && hasProfile;
    return description;
}

// Writes three pairs: the trapped state, the output intent and the PDF/X version. The mark goes to
// the labels only; the values are unmarked in both modes.
bool PDFReport::writeTrappedInfo(PDFTool& doc, LineMarks marks) {
    // These start values are what the report shows when there is no information dictionary or
    // reading it fails.
    const char* value = "IDS_PDFR_UNKNOWN";
    std::string pdfxVersion = "-";
    DURING
    CosObj info = CosDocGetInfoDict(doc.getCosDoc());
    if (CosObjGetType(info) == CosDict) {
        CosObj t = pdfDictGet(info, "Trapped");
        // Only the names True and False change the value; anything else, a missing entry included,
        // is reported as unknown.
        if (pdfNameIs(t, "True"))
            value = "IDS_PDFR_YES";
        else if (pdfNameIs(t, "False"))
            value = "IDS_PDFR_NO";
        char v[256] = {};
        // An empty version text gives no positive length, so the dash is kept.
        if (pdfGetText(pdfDictGet(info, "GTS_PDFXVersion"), v, sizeof v) > 0)
            pdfxVersion = v;
    }
    HANDLER
    END_HANDLER
    const int mark = marks == LineMarks::Marked ? kMarkInfo : kMarkNone;
    bool ok = writeLine(text("IDS_PDFR_TRAPPED").c_str(), mark, nullptr, 5, 90, nullptr) &&
              writeLine(text(value).c_str(), 0, nullptr, -1, 60, nullptr);
    bool found = false;
    std::string description = outputIntentDescription(doc, &found, nullptr);
    // The private output intent is asked only when the first source gave no text, so a regular
    // description takes precedence.
    if (description.empty()) {
        char privateDescription[257] = {};
        doc.getPrivateOutputIntent(privateDescription);
        description = privateDescription;
    }
    char shown[256] = "-";
    if (!description.empty())
        convertPDFText(description.data(), static_cast<int>(description.size()), shown,
                       sizeof shown, TextKind::Plain);
    // The conversion can leave an empty text; the dash then keeps the value column filled.
    if (!shown[0])
        std::strcpy(shown, "-");
    ok = ok && writeLine(text("IDS_PDFR_OUTINTENT").c_str(), mark, nullptr, 5, 90, nullptr) &&
         writeLine(shown, 0, nullptr, -1, 60, nullptr);
    const std::string label = "PDF/X " + text("IDS_PDFR_VERSION");
    return ok && writeLine(label.c_str(), mark, nullptr, 5, 90, nullptr) &&
           writeLine(pdfxVersion.c_str(), 0, nullptr, -1, 60, nullptr);
}

// Each separated page not yet listed opens a new composite page, under which its plates are listed
// with ink name and colour. total is increased by the plates written and never reset here, so the
// caller sets its start value.
bool PDFReport::writeSeparatedDocuments(PDFTool& doc, int pageCount, int& total, int headingKind,
                                        LineBefore before) {
    // Marks plates already listed. Without it, the second plate of a set would open a composite
    // page of its own and list the same set again.
    std::vector<uint8_t> done(static_cast<size_t>(std::max(pageCount, 0)), 0);
    std::vector<int32_t> set(static_cast<size_t>(std::max(pageCount, 1)));
    bool ok = true, headed = false;
    int composite = 0;
    for (int p = 0; ok && p < pageCount; ++p) {
        if (done[static_cast<size_t>(p)] || !doc.isSeparatedPage(p))
            continue;
        // Heading and new line wait for the first separated page, so a document without any gets
        // neither.
        if (!headed) {
            if (before == LineBefore::Blank)
                writer_->newLine();
            ok = writeLine(text("IDS_PDFR_DOCSEPA").c_str(), headingKind, nullptr, -1, 90, nullptr);
            headed = true;
        }
        ++composite;
        // The limit to pageCount is also the size of set, so the loop below cannot read past its
        // end.
        const int n =
            std::min(doc.getSeparationPages(p, set.data(), PDFTool::PlateSet::Declared), pageCount);
        ok = ok && writeLine(format("IDS_PDFR_COMPPAGE", {composite}), 0, nullptr, -1, 90, nullptr);
        // Moves the plates to a new page when their number reaches the lines left, so that the
        // list is not begun where it cannot be finished. The composite line itself has been
        // written by then.
        if (ok && n >= linesLeft())
            ok = beginPage();
        for (int i = 0; ok && i < n; ++i) {
            const int page = set[static_cast<size_t>(i)];
            // The page number is tested before it is used as an index into done.
            if (page < 0 || page >= pageCount)
                continue;
            char ink[128] = {};
            // Black is the colour of the square unless getPageSeparation supplies another.
            double cmyk[4] = {0, 0, 0, 1};
            // Pages count from 0 in the code and from 1 in the report.
            std::string line = checkedFormat(text("IDS_PDFR_PAGENUM").c_str(), {page + 1});
            if (doc.getPageSeparation(page, ink, cmyk) && ink[0])
                line += ": " + reportName(ink);
            else
                line += " (" + text("IDS_PDFR_RECIPEUNKNOWN") + ")";
            ok = writeLine(line.c_str(), kMarkSquare, cmyk, -1, 90, nullptr);
            done[static_cast<size_t>(page)] = 1;
            ++total;
        }
    }
    // Reached with no composite page only if no page passed isSeparatedPage. A single line is then
    // written if hasSeparations holds for some page; the first such page ends the search.
    if (ok && composite == 0) {
        for (int p = 0; p < pageCount; ++p)
            if (doc.hasSeparations(p))
                return writeLine(text("IDS_PDFR_PSEUDODOC").c_str(), headingKind, nullptr, -1, 90,
                                 nullptr);
    }
    return ok;
}

// Writes the number of inks, then the process inks, then the spot inks. inks may be null, which
// counts as no spot inks.
bool PDFReport::writeInks(const uint8_t processInks[4], SColTable* inks, int colorPairs) {
    int m = 0;
    for (int i = 0; i < 4; ++i)
        m += processInks[i] ? 1 : 0;
    const int s = inks ? inks->getCount() : 0;
    bool ok = true;
    // A new page is begun only when fewer than 5 lines are left and the section does not fit. CMYK
    // and three spot inks need 3 + 1 + 2 = 6 lines: with 4 left a new page starts, with 5 left the
    // section starts here and may run on.
    if (linesLeft() < 5 && linesLeft() < s + (m == 4 ? 1 : m) + 2)
        ok = beginPage();
    else
        writer_->newLine();
    const std::string count = checkedFormat(text("IDS_PDFR_NSEP").c_str(), {m + s});
    if (colorPairs > 0) {
        // The count stays on an open line, and the colour pair text follows at column 8 in the
        // error colour. The fill must go back to black, or the text after it would keep that
        // colour.
        ok = ok && writeLine(count.c_str(), 0, nullptr, 8, 90, nullptr) &&
             writer_->setFillCMYK(errorColor) &&
             writeLine(format("IDS_PDFR_COLPR", {colorPairs}), 0, nullptr, -1, 90, nullptr) &&
             writer_->setFillGray(0);
    } else {
        ok = ok && writeLine(count.c_str(), 0, nullptr, -1, 90, nullptr);
    }
    // All four process inks share one line of four squares and the word CMYK; this is why they
    // count as one line in the test above. Fewer inks get one named line each.
    if (ok && m == 4) {
        for (int i = 0; ok && i < 4; ++i)
            ok = drawMark(kMarkSquare, kProcessColors[i]);
        ok = ok && writeLine("CMYK", 0, nullptr, -1, 90, nullptr);
    } else {
        for (int i = 0; ok && i < 4; ++i)
            if (processInks[i])
                ok = writeLine(kProcessNames[i], kMarkSquare, kProcessColors[i], -1, 90, nullptr);
    }
    for (int i = 0; ok && i < s; ++i) {
        SColor* ink = inks->at(i);
        double cmyk[4] = {0, 0, 0, 0};
        ink->getCMYK(cmyk);
        const std::string name = reportName(ink->getName());
        // An ink with an alias shows its name, then "-> " and the alias in the error colour on the
        // same line. A null and an empty alias both mean none.
        if (ink->getAlias() && *ink->getAlias()) {
            ok = writeLine(name.c_str(), kMarkSquare, cmyk, 8, 90, nullptr) &&
                 writer_->setFillCMYK(errorColor);
            const std::string alias = "-> " + reportName(ink->getAlias());
            ok = ok && writeLine(alias.c_str(), 0, nullptr, -1, 90, nullptr) &&
                 writer_->setFillGray(0);
        } else {
            ok = writeLine(name.c_str(), kMarkSquare, cmyk, -1, 90, nullptr);
        }
    }
    return ok;
}

// Joins neighbouring pages with equal inks into one line of coloured squares, and adds up colour
// and black pages for a closing line. With records, only the pages of the first record are shown.
bool PDFReport::writePageColours(const std::vector<std::array<uint8_t, 4>>& processInks,
                                 const std::vector<std::unique_ptr<SColTable>>& tables,
                                 int pageCount, DPartNode* records) {
    std::vector<int32_t> ranges;
    DPartNode* first = records ? records->getRecord(0) : nullptr;
    if (first) {
        // The buffer is sized for the announced ranges, at least one, and then cut to the number
        // actually listed. Each range is a pair of first and last page, both included and counted
        // from 0.
        ranges.resize(static_cast<size_t>(2 * std::max(first->countRanges(), 1)));
        ranges.resize(static_cast<size_t>(2 * first->listPageRanges(ranges.data())));
    } else {
        // For a document without pages this is the range 0 to -1, over which the loop below does
        // not run.
        ranges = {0, pageCount - 1};
    }
    const SColTable empty(1);
    // A page beyond the end of the vector or with a null table is treated as having no spot inks.
    // flagsOf does the same for process inks, so both vectors may be shorter than the document.
    auto tableOf = [&](int p) -> const SColTable& {
        return p < static_cast<int>(tables.size()) && tables[static_cast<size_t>(p)]
                   ? *tables[static_cast<size_t>(p)]
                   : empty;
    };
    auto flagsOf = [&](int p) {
        return p < static_cast<int>(processInks.size()) ? processInks[static_cast<size_t>(p)]
                                                        : std::array<uint8_t, 4>{};
    };
    // The column of the squares moves right as page numbers get longer: 4 up to 999 pages, 5 up to
    // 9999, 6 from 10000.
    const int tab = pageCount < 1000 ? 4 : pageCount < 10000 ? 5 : 6;
    int colourPages = 0, blackPages = 0;
    bool ok = true;
    for (size_t r = 0; ok && r + 1 < ranges.size(); r += 2) {
        const int from = std::max(0, ranges[r]), to = std::min(pageCount - 1, ranges[r + 1]);
        for (int p = from; ok && p <= to;) {
            int q = p;
            // Each following page is compared with the first of the run. If the first three pages
            // agree and the fourth differs, the lines read " 1 - 3" and " 4" after the page label.
            while (q + 1 <= to && flagsOf(q + 1) == flagsOf(p) &&
                   tableOf(q + 1).hasSameOutputs(tableOf(p)))
                ++q;
            char range[48];
            if (q == p)
                formatC(range, sizeof range, " %d", p + 1);
            else
                formatC(range, sizeof range, " %d - %d", p + 1, q + 1);
            const std::string label = text("IDS_PDFR_PAGE") + range;
            ok = writeLine(label.c_str(), 0, nullptr, tab, 90, nullptr);
            const auto flags = flagsOf(p);
            const SColTable& table = tableOf(p);
            for (int i = 0; ok && i < 4; ++i)
                if (flags[static_cast<size_t>(i)])
                    ok = drawMark(kMarkSquare, kProcessColors[i]);
            for (int i = 0; ok && i < table.getCount(); ++i) {
                double cmyk[4] = {0, 0, 0, 0};
                table.at(i)->getCMYK(cmyk);
                ok = drawMark(kMarkSquare, cmyk);
            }
            // The squares change the fill colour, so it is set back to black. The line was left
            // open by the tab and is ended here by hand.
            ok = ok && writer_->setFillGray(0);
            writer_->newLine();
            const int pages = q - p + 1;
            // Any spot ink or any of cyan, magenta and yellow makes the pages colour pages; black
            // alone makes them black pages. Pages without ink count in neither sum.
            if (table.getCount() > 0 || flags[0] || flags[1] || flags[2])
                colourPages += pages;
            else if (flags[3])
                blackPages += pages;
            p = q + 1;
        }
    }
    // The closing line appears only for a mix of both. Three CMYK pages, five black pages and an
    // empty one give 3 and 5.
    if (ok && colourPages >= 1 && blackPages >= 1)
        ok = writeLine(format("IDS_PDFR_COLBW", {colourPages, blackPages}), 0, nullptr, -1, 90,
                       nullptr);
    return ok;
}

// Goes through the set twice: first to learn which kinds occur, so that the space needed is known
// and kinds can share a line, then to write one line per ICCBased space.
bool PDFReport::writeColourSpaces(PDFCSpaceSet& spaces) {
    bool cmyk = false, gray = false, separation = false, deviceN = false;
    bool lab = false, calRGB = false, calGray = false, icc = false, rgb = false;
    int iccCount = 0;
    for (int i = 0; i < spaces.count(); ++i) {
        switch (spaces.space(i)->kind()) {
        case PDFCSpace::kDeviceCMYK:
            cmyk = true;
            break;
        case PDFCSpace::kDeviceGray:
            gray = true;
            break;
        case PDFCSpace::kSeparation:
            separation = true;
            break;
        case PDFCSpace::kDeviceN:
            deviceN = true;
            break;
        case PDFCSpace::kLab:
            lab = true;
            break;
        case PDFCSpace::kCalRGB:
            calRGB = true;
            break;
        case PDFCSpace::kCalGray:
            calGray = true;
            break;
        case PDFCSpace::kICCBased:
            // ICCBased spaces are counted as well as flagged, because each gets a line of its own
            // besides the shared one.
            icc = true;
            ++iccCount;
            break;
        case PDFCSpace::kDeviceRGB:
            rgb = true;
            break;
        default:
            break;
        }
    }
    const bool device = cmyk || gray || separation || deviceN;
    const bool calibrated = lab || calRGB || calGray || icc;
    // DeviceCMYK, DeviceGray and two ICCBased spaces give 2 + 1 + 1 + 0 = 4 lines. With fewer than
    // 6 left, the section starts on a new page.
    const int lines = iccCount + (device ? 1 : 0) + (calibrated ? 1 : 0) + (rgb ? 1 : 0);
    bool ok = true;
    if (linesLeft() < lines + 2)
        ok = beginPage();
    else
        writer_->newLine();
    ok = ok && writer_->showText(text("IDS_PDFR_COLSPACE").c_str(), 1, 0);
    // Joins the names whose flag is set, so CMYK and Separation give "DeviceCMYK / Separation".
    // The returned string lives until the end of the calling statement, which keeps c_str() valid
    // for writeLine.
    auto joined = [](std::initializer_list<std::pair<bool, const char*>> parts) {
        std::string line;
        for (const auto& p : parts)
            if (p.first)
                line += std::string(line.empty() ? "" : " / ") + p.second;
        return line;
    };
    if (ok && device)
        ok = writeLine(joined({{cmyk, "DeviceCMYK"},
                               {gray, "DeviceGray"},
                               {separation, "Separation"},
                               {deviceN, "DeviceN"}})
                           .c_str(),
                       kMarkInfo, nullptr, -1, 90, nullptr);
    // With the labRGB option, calibrated spaces are raised from information to warning, in the
    // shared line and in the line of each profile.
    const int calMark = labRGB ? kMarkWarning : kMarkInfo;
    if (ok && calibrated) {
        const std::string line = joined({{lab, "CIE L*a*b"},
                                         {calRGB, "Calibrated RGB"},
                                         {calGray, "Calibrated Gray"},
                                         {icc, "ICCBased"}}) +
                                 " (" + text("IDS_PDFR_CMMREQ") + ")";
        ok = writeLine(line.c_str(), calMark, nullptr, -1, 90, nullptr);
    }
    for (int i = 0; ok && i < spaces.count(); ++i) {
        PDFCSpace& space = *spaces.space(i);
        if (space.kind() != PDFCSpace::kICCBased)
            continue;
        std::string line;
        // Lab is tested before the component count: a Lab space also has three components and
        // would otherwise be named as RGB.
        if (space.isLab())
            line = "ICC-Lab";
        else if (space.components() == 4)
            line = text("IDS_PDFR_COLOR_CALCMYK2");
        else if (space.components() == 3)
            line = text("IDS_PDFR_COLOR_ICCRGB2");
        else if (space.components() == 1)
            line = text("IDS_PDFR_COLOR_ICCGRAY2");
        else
            line = "???";
        char desc[256];
        describeICCProfile(desc, sizeof desc, space);
        line += std::string(" (") + desc + ")";
        ok = writeLine(line.c_str(), calMark, nullptr, -1, 90, nullptr);
    }
    // DeviceRGB is kept out of the shared device line because it carries the error mark.
    if (ok && rgb)
        ok = writeLine("DeviceRGB", kMarkError, nullptr, -1, 90, nullptr);
    return ok;
}

// Sorts the caller's set and drops equal fonts from it, so the set is changed after the call. Type
// 3 fonts are then reported as a number only, the others in rows of equal name and encoding.
bool PDFReport::writeFonts(PDFFontSet& fonts) {
    // Removing duplicates, counting the Type 3 fonts and joining rows all look at neighbours only,
    // so they depend on this order.
    fonts.sort();
    // Runs from the end, so that a removal does not shift the fonts still to be compared.
    for (int i = fonts.count() - 1; i >= 1; --i)
        if (fonts.font(i)->isSameFont(*fonts.font(i - 1), PDFFont::FontIdentity::EqualContents))
            fonts.removeAt(i);
    // Counts the Type 3 fonts at the start of the set. The rows below begin at this index.
    int type3 = 0;
    while (type3 < fonts.count() && fonts.font(type3)->isType3())
        ++type3;
    const int rest = fonts.count() - type3;
    bool ok = true;
    if (linesLeft() < 5 && linesLeft() < rest + 2)
        ok = beginPage();
    else
        writer_->newLine();
    ok = ok && writer_->showText(format("IDS_PDFR_NFONTS", {fonts.count()}), 1, 0);
    if (ok && type3 > 0)
        ok = writeLine(format("IDS_PDFR_USERFONTS", {type3}), kMarkInfo, nullptr, -1, 90, nullptr);
    for (int i = type3; ok && i < fonts.count();) {
        // The run from i to j becomes one row, described by its first font. Three equal fonts add
        // " (3x)" to the name; a font without a name shows a blank and no number.
        int j = i;
        while (j + 1 < fonts.count() && sameFontRow(*fonts.font(j + 1), *fonts.font(i)))
            ++j;
        const PDFFont& font = *fonts.font(i);
        std::string name = shownFontName(font);
        if (name.empty())
            name = " ";
        else if (j > i)
            name += checkedFormat(" (%dx)", {j - i + 1});
        int mark = kMarkInfo;
        // A font that is not embedded is an error whatever else holds. Warnings go to embedded
        // fonts that are OpenType, have Courier in the name, are non-symbolic simple fonts without
        // an encoding name, or are simple TrueType fonts with a standard font index other than 0.
        if (!font.embedded)
            mark = kMarkError;
        else if ((font.encodingName == ASAtomNull && !font.isSymbolic() && !font.isType0()) ||
                 name.find("Courier") != std::string::npos || font.isOpenType() ||
                 (font.isTrueTypeBased() && !font.isType0() && font.getStandardFontIndex() != 0))
            mark = kMarkWarning;
        std::string kind;
        // Type0 is tested first, since a composite font can also be OpenType or TrueType based;
        // within it OpenType goes before TrueType for the same reason.
        if (font.isType0()) {
            kind = font.isOpenType()        ? "OpenType (CID) / "
                   : font.isTrueTypeBased() ? "TrueType (CID) / "
                   : font.isType1Based()    ? "Type1 (CID) / "
                                            : "??? (CID) / ";
        } else if (font.isOpenType()) {
            kind = "OpenType / ";
        } else {
            const char* subtype =
                font.subtype != ASAtomNull ? ASAtomGetString(font.subtype) : nullptr;
            kind = std::string(subtype ? subtype : "???") + " / ";
        }
        if (font.encodingName == ASAtomNull) {
            kind += "Build-In / ";
        } else {
            // The known encoding names are shortened; any other name is shown as it stands.
            const std::string enc = ASAtomGetString(font.encodingName);
            kind += enc == "CustomEncoding"      ? "Custom / "
                    : enc == "WinAnsiEncoding"   ? "WinAnsi / "
                    : enc == "MacRomanEncoding"  ? "MacRoman / "
                    : enc == "MacExpertEncoding" ? "MacExpert / "
                                                 : enc + " / ";
        }
        // The subset question matters only for an embedded font, so the missing program is tested
        // first.
        kind += text(!font.embedded    ? "IDS_PDFR_NOTEMB"
                     : font.isSubset() ? "IDS_PDFR_EMBSUB"
                                       : "IDS_PDFR_EMBED");
        ok = writeLine(name.c_str(), mark, nullptr, 8, 90, nullptr) &&
             writeLine(kind.c_str(), 0, nullptr, -1, 90, nullptr);
        i = j + 1;
    }
    return ok;
}

// Collects the graphics states of the pages, takes the halftones out of them, drops duplicates and
// describes each one. The three kinds are the marks for this program's own screening, for type 5
// and for the rest.
bool PDFReport::writeScreening(PDFTool& doc, int pageCount, int ownKind, int type5Kind,
                               int otherKind, DPartNode* records) {
    PDFExtGSObjSet states(20);
    std::vector<int32_t> pages;
    if (records) {
        for (int r = 0; r < records->countRecords(); ++r) {
            DPartNode* record = records->getRecord(r);
            if (!record)
                continue;
            // The list is sized for the announced pages, at least one, and then cut to the number
            // really listed.
            std::vector<int32_t> list(static_cast<size_t>(std::max(record->countPages(), 1)));
            list.resize(static_cast<size_t>(record->listPages(list.data())));
            pages.insert(pages.end(), list.begin(), list.end());
        }
    } else {
        for (int p = 0; p < pageCount; ++p)
            pages.push_back(p);
    }
    for (int32_t p : pages) {
        if (p < 0 || p >= pageCount)
            continue;
        // A page that raises an error is passed over; the states of the other pages still count.
        DURING
        PageHolder page(doc.getPDDoc(), p);
        states.readPage(page.get(), {});
        HANDLER
        END_HANDLER
    }
    PDFObjSet halftones(ASAtomFromString("Halftone"), 10);
    bool ok = true;
    // When collecting fails, the section is left out and the answer is true, because false would
    // tell the caller that the page writer failed.
    DURING
    collectHalftones(states, halftones, HalftoneComponents::Skipped);
    halftones.removeDuplicates();
    HANDLER
    return true;
    END_HANDLER
    if (halftones.count() == 0)
        return true;
    if (linesLeft() < 3)
        ok = beginPage();
    else
        writer_->newLine();
    ok = ok && writer_->showText(format("IDS_PDFR_SCREENINFO", {halftones.count()}), 1, 0);
    for (int i = 0; ok && i < halftones.count(); ++i) {
        PDFHalftone halftone(ASAtomNull, halftones.at(i)->object());
        int type = 0;
        bool own = false;
        // A halftone that cannot be described gets no line, though the number in the heading
        // includes it.
        DURING
        own = describeHalftone(halftone, &type);
        HANDLER
        continue;
        END_HANDLER
        const std::string line = textBuffer_;
        const int mark = own ? ownKind : type == 5 ? type5Kind : otherKind;
        ok = writeLine(line.c_str(), mark, nullptr, -1, 90, nullptr);
        // The program's own screening needs no details beyond its description.
        if (!ok || own)
            continue;
        DURING
        if (type == 1) {
            formatScreenParams(halftone);
            // Copied because textBuffer_ is shared: a later format or formatScreenParams call
            // overwrites it.
            const std::string params = textBuffer_;
            ok = writeLine(params.c_str(), 0, nullptr, -1, 90, nullptr);
        } else if (type == 5) {
            PDFObjSet components(ASAtomFromString("Halftone"), 8);
            halftone.collectComponents(components);
            // Sorting by ink name makes the order of the lines independent of the order in the
            // halftone dictionary.
            components.sortByInkName();
            for (int c = 0; ok && c < components.count(); ++c) {
                PDFHalftone part(components.at(c)->name(), components.at(c)->object());
                const char* key = ASAtomGetString(part.name());
                const std::string label = checkedFormat("%s: ", {key ? key : ""});
                // The ink name leaves the line open at column 4, where either the screen
                // parameters or the note on the type follows.
                ok = writeLine(label.c_str(), 0, nullptr, 4, 90, nullptr);
                if (!ok)
                    break;
                // Only type 1 components have their parameters written. Another type is given by
                // its number and carries the mark of other halftones.
                const int partType = part.getHalftoneType();
                if (partType == 1) {
                    formatScreenParams(part);
                    const std::string params = textBuffer_;
                    ok = writeLine(params.c_str(), 0, nullptr, -1, 90, nullptr);
                } else {
                    ok = writeLine(format("IDS_PDFR_HALFTONESTDNO", {partType}), otherKind, nullptr,
                                   -1, 90, nullptr);
                }
            }
        }
        // An error in the details ends them for this halftone only; the loop goes on with the next
        // one.
        HANDLER
        END_HANDLER
    }
    return ok;
}
