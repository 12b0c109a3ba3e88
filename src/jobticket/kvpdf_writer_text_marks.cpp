// The information-line text marks: copy holes filled per sheet surface, the text broken into
// lines for the room left beside the sheet, and pages drawn with the lines and the surface's
// colour names, each name in its own colour so that every plate carries its own.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/text_convert.h"
#include "infra/dbg_client.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvpdf_writer.h"
#include "jobticket/mark_sheet_walk.h"

namespace {

// The starting text of the recurrent holes. It stays as the visible text if no field pair replaces
// it.
constexpr const wchar_t* kTmTemplateHole = L"<<Job Information Line from System>>";
// Passed with a component count of 4 for the text lines; the colour row uses the values of each
// colorant instead.
const double kTmTextValues[4] = {0, 0, 0, 1};

// The narrow text drawn and measured in a font: UTF-8 for the CJK fonts, the ANSI code page
// for the standard fonts.
std::string tmNarrow(const std::string& font, const std::wstring& text) {
    // Measuring and drawing both convert through this function, so a measured width belongs to the
    // same bytes that are drawn.
    return KvPDFTool::cjkScript(font.c_str()) != 0 ? wideToUtf8(text) : wideToAnsi(text);
}

// Binds font, option and size, so that a width is asked for by text alone. Layout and drawing must
// use the same three values, or the line breaks no longer fit the page.
struct TmMeasure {
    std::string font;
    int option;
    double size;
    double operator()(const std::wstring& text) const {
        return KvPDFTool::getTextWidth(font.c_str(), option, size, tmNarrow(font, text).c_str());
    }
};

// The colour row of a mark page, drawn from x on: each colour's name in its own ink (inkOf),
// after a blank once the row holds text. Side by side, a name that would pass pageWidth starts
// the next row; row r (from firstRow) stands on baseline(r).
template <class Baseline, class InkOf>
void tmDrawColourRow(KvPDFTool* tool, int32_t page, const TmMeasure& text, double pageWidth,
                     bool sideBySide, double x, int32_t firstRow,
                     const std::vector<ImpoColorant>& colours, Baseline&& baseline, InkOf&& inkOf) {
    int32_t r = firstRow;
    for (const ImpoColorant& c : colours) {
        // At x = 0 there is no text to keep apart from, so the name goes without the blank.
        std::wstring name = x > 0 ? L" " + c.name : c.name;
        double w = 0;
        if (sideBySide) {
            w = text(name);
            // The wrapped name is drawn without its blank, but w still includes it. With x = 90, w
            // = 15 and a page width of 100, the name moves to x = 0 and the next one starts at 15.
            // fitColourRow counts rows in the same way, so both have to change together.
            if (x + w > pageWidth) {
                name = c.name;
                ++r;
                x = 0;
            }
        }
        const double y = baseline(r);
        const double one = 1.0;
        const std::string ink = wideToUtf8(inkOf(c));
        // When the names are not side by side, x and the row stay put and the names are drawn over
        // each other, each in its own ink. A negative component count is passed as 0.
        tool->addTextToContents(page, ink.c_str(), std::max(c.componentCount, 0), c.colorValues,
                                text.font.c_str(), text.option, &text.size,
                                tmNarrow(text.font, name).c_str(), &x, &y, &one);
        if (sideBySide)
            x += w;
    }
}

// trunc() of the layout: towards zero, to a 32-bit integer.
int32_t tmTrunc(double v) {
    // NaN is the one value that differs from itself; it becomes 0.
    if (!(v == v))
        return 0;
    // Converting a double outside the integer's range is undefined in C++, so the value is limited
    // first. 2.9 gives 2 and -2.9 gives -2.
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(v);
}

// The number of one sheet in the format: its first %[0][width]d takes the number, text around
// it stands as it is (a "%" that starts no such conversion too); at most 29 characters.
std::wstring tmFormatSheetNumber(const std::wstring& format, int32_t number) {
    // "%03d" with 7 gives "007"; "Sheet %d of %d" with 4 gives "Sheet 4 of %d", since the second
    // conversion is copied as text.
    std::wstring out;
    bool done = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (!done && format[i] == L'%') {
            std::size_t j = i + 1;
            const bool zero = j < format.size() && format[j] == L'0';
            if (zero)
                ++j;
            std::size_t width = 0;
            const std::size_t digitsAt = j;
            // At most three digits are read as the width. In "%1234d" the character after them is
            // "4" and not "d", so the whole sequence stands as text.
            while (j < format.size() && format[j] >= L'0' && format[j] <= L'9' && j - digitsAt < 3)
                width = width * 10 + static_cast<std::size_t>(format[j++] - L'0');
            if (j < format.size() && format[j] == L'd') {
                // The number is widened before it is negated, because the smallest 32-bit integer
                // has no positive counterpart in 32 bits.
                std::wstring digits = std::to_wstring(number < 0 ? -static_cast<int64_t>(number)
                                                                 : static_cast<int64_t>(number));
                const std::size_t sign = number < 0 ? 1 : 0;
                std::wstring text;
                // Zeros go between the sign and the digits, and the sign counts towards the width:
                // -5 in "%04d" gives "-005". Padding with blanks goes in front of the sign, so
                // "%4d" gives two blanks and "-5".
                if (digits.size() + sign < width && zero)
                    text = std::wstring(sign ? L"-" : L"") +
                           std::wstring(width - digits.size() - sign, L'0') + digits;
                else {
                    text = std::wstring(sign ? L"-" : L"") + digits;
                    if (text.size() < width)
                        text = std::wstring(width - text.size(), L' ') + text;
                }
                out += text;
                done = true;
                // Leaves i on the "d", which the loop's own increment then passes.
                i = j;
                continue;
            }
        }
        out.push_back(format[i]);
    }
    // The limit covers the finished text, including what stands around the number.
    if (out.size() > 29)
        out.resize(29);
    return out;
}

// "IMPLICIT": as many digits as the sheet count has.
std::wstring tmSheetNumberFormat(const std::wstring& setting, int32_t sheetCount) {
    if (setting != L"IMPLICIT")
        return setting;
    int digits = 0;
    // Counts the divisions by ten until the value falls below 1: 120, 12 and 1.2 make three
    // digits, so the format is "%03d" and sheet 7 becomes "007".
    for (double c = sheetCount; c >= 1; c /= 10)
        ++digits;
    return L"%0" + std::to_wstring(digits) + L"d";
}

// The name and extension after the last separator.
std::wstring tmFileName(const std::wstring& path) {
    // Both kinds of slash count as separators, so this serves URLs and Windows paths alike. A name
    // without one is returned whole.
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The documents placed on a surface, each with its page numbers in placing order:
// separator + "a.pdf - 1,2 * b.pdf - 1".
std::wstring tmSheetName(const std::vector<PlacedObjectRec>& objects,
                         const std::vector<ImpoDocumentRec>& documents,
                         const std::wstring& separatorSetting, bool resolvedNames) {
    // An empty setting means a single blank. The separator leads the result even when no document
    // is listed.
    const std::wstring separator = separatorSetting.empty() ? L" " : separatorSetting;
    std::wstring text;
    std::vector<std::wstring> names;
    for (const PlacedObjectRec& o : objects) {
        // Marks and objects without a resolved file do not count as documents. A file index beyond
        // the list makes at() throw.
        if (o.markFlag != 0 || o.Details.resolvedFile < 0)
            continue;
        const ImpoDocumentRec& doc = documents.at(static_cast<std::size_t>(o.Details.resolvedFile));
        const std::wstring resolved = doc.localPath.getPath();
        const std::wstring name = tmFileName(resolvedNames && !resolved.empty() ? resolved : doc.url);
        // Names are compared without their folders, so a file name is listed once, at its first
        // placement.
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        names.push_back(name);
        if (!text.empty())
            text += L" * ";
        text += name;
        std::vector<int32_t> pages;
        // Walks the objects from the start again to gather the pages of this document, including
        // those placed after other documents. Pages are matched by URL, not by the shortened name.
        for (const PlacedObjectRec& p : objects) {
            if (p.markFlag != 0 || p.Details.resolvedFile < 0)
                continue;
            if (documents.at(static_cast<std::size_t>(p.Details.resolvedFile)).url != doc.url)
                continue;
            // The stored page is 0-based and the text shows it 1-based. A page placed several
            // times appears once.
            const int32_t number = p.Details.resolvedPage + 1;
            if (std::find(pages.begin(), pages.end(), number) != pages.end())
                continue;
            text += pages.empty() ? L" - " : L",";
            text += std::to_wstring(number);
            pages.push_back(number);
        }
    }
    return separator + text;
}

bool tmHasName(const std::vector<ImpoColorant>& list, const std::wstring& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const ImpoColorant& c) { return c.name == name; });
}

// The recurrent copy holes: the template text filled pair by pair; the back text follows it
// once a pair was applied. An unpaired last entry is out of range.
void tmRecurrentHoles(const InfoTextParams& settings, std::wstring& front, std::wstring& back) {
    constexpr const char* kName = "KvPDF_Writer::CreateVariableTextMark";
    front = kTmTemplateHole;
    back.clear();
    const std::vector<std::wstring>& fields = settings.vInfoTextFields;
    if (fields.size() < 2)
        return;
    // Entries go in pairs, the hole at the even index and its value after it. With an odd number
    // of entries, at(i + 1) throws at the last one.
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        const std::wstring& hole = fields.at(i);
        const std::wstring& value = fields.at(i + 1);
        DBG_TRACE(DBG::LEVEL_TEST, kName,
                  "Filling recurrent copy hole: '" << hole << "', with: '" << value << "'");
        // The pairs work on the text as earlier pairs left it, so a value may bring in further
        // holes. If the starting text is replaced by "Job 12 <<SheetNo>>", the sheet number is
        // filled in later by tmFillSheetHoles.
        ReplaceVariableTextMarkContentString(front, hole, value);
        back = front;
    }
}

// Fills the holes that differ from sheet to sheet, the first occurrence of each. An empty sheet
// name removes its hole, and <<InstanceNo>> is replaced by nothing.
void tmFillSheetHoles(const char* scope, std::wstring& text, const std::wstring& sheetName,
                      const std::wstring& sheetNumber) {
    DBG_TRACE(DBG::LEVEL_TEST, scope, "Filling <<SheetName>> copy hole with: '" << sheetName << "'");
    ReplaceVariableTextMarkContentString(text, L"<<SheetName>>", sheetName);
    DBG_TRACE(DBG::LEVEL_TEST, scope, "Filling <<SheetNo>> copy hole with: '" << sheetNumber << "'");
    ReplaceVariableTextMarkContentString(text, L"<<SheetNo>>", sheetNumber);
    ReplaceVariableTextMarkContentString(text, L"<<InstanceNo>>", L"");
}

// Drawing and measuring both take the number from here, so a sheet's text has the same length in
// both. The instance format appears in the trace alone.
std::wstring tmSheetNumberFor(const char* scope, const InfoTextParams& settings,
                              const ImpoOutputRec& output, const ImpoSheetRec& sheet) {
    const std::wstring format = tmSheetNumberFormat(settings.numberFormat, output.sheetCount);
    DBG_TRACE(DBG::LEVEL_TEST, scope,
              "Formatting <<SheetNo>> <<InstanceNo>> copy holes with: '" << format << "','"
                                                                         << L"%00d/" << "'");
    return tmFormatSheetNumber(format, sheet.sheetNumber);
}

// Breaks the text into lines over the whole text: a line closes in front of a non-space once it
// reaches the width W less the font size S, never inside the marks-replacer variable [s, e); a
// variable that ends the text is followed by an empty line. s and e are left as the last line's
// remainder gives them.
void breakTextLines(const std::wstring& text, const TmMeasure& width, double W, uint32_t S,
                    bool variableFound, std::size_t& s, std::size_t& e,
                    std::vector<std::wstring>& lines) {
    // R is the text not yet broken and p the number of its characters tried for the current line.
    // An empty text still gives one empty line.
    std::wstring R = text;
    std::size_t p = 0;
    while (p <= R.size()) {
        std::wstring candidate;
        for (;;) {
            ++p;
            const bool hasNext = p < R.size();
            const bool nextIsSpace = hasNext && R[p] == L' ';
            candidate = R.substr(0, std::min(p, R.size()));
            const double w = width(candidate);
            // Breaks fall between characters, not words. With W = 100 and S = 10, a line closes
            // once it measures 90 and the next character is not a blank, so blanks stay at the end
            // of the line. Past the end of the text the line closes at any width.
            if (!nextIsSpace && (w >= W - S || p > R.size()))
                break;
            // The line also closes when p reaches the start or the end of the variable, however
            // short it is.
            if (variableFound && (p == s || p == e))
                break;
        }
        lines.push_back(candidate);
        if (variableFound && p == e && e == R.size())
            lines.emplace_back();
        R = p > R.size() ? std::wstring() : R.substr(p);
        if (R.empty())
            break;
        // The next line starts counting from 1, so its first test is at two characters, whereas
        // the very first line is tested from one.
        p = 1;
        if (variableFound) {
            // The positions must be searched again because they count from the start of the
            // shortened remainder. If the variable is gone they become npos and 0, and p equals
            // neither.
            s = R.find(L"$[");
            e = R.rfind(L']') + 1; // 0 when there is none
        }
    }
}

// The colour row flowing on from x in lines of width W: the width its wraps leave unused, and
// the rows its wraps take on the drawn page (the drawing step measures with the leading space,
// also after a wrap).
struct ColourRowFit {
    double lost = 0;
    uint32_t wraps = 0;
};

// Follows two positions, since the estimate and the drawn page treat a wrapped name differently.
// With W = 100, x = 90 and a name of 15 with its blank and 12 without, 10 is lost and x becomes
// 12, while the drawn row wraps once and stands at 15.
ColourRowFit fitColourRow(const std::vector<ImpoColorant>& colours, const TmMeasure& width,
                          double W, double x) {
    ColourRowFit fit;
    double drawnX = x;
    for (const ImpoColorant& c : colours) {
        const double w = width(x > 0 ? L" " + c.name : c.name);
        if (x + w > W) {
            fit.lost += W - x;
            x = width(c.name);
        } else {
            x += w;
        }
        // Repeats the steps of tmDrawColourRow, so that the rows counted here are the rows it will
        // use.
        const double dw = width(drawnX > 0 ? L" " + c.name : c.name);
        if (drawnX + dw > W) {
            ++fit.wraps;
            drawnX = 0;
        }
        drawnX += dw;
    }
    return fit;
}

} // namespace

// Replaces the first occurrence and does not search the inserted value again. A text without the
// hole stays as it is.
void ReplaceVariableTextMarkContentString(std::wstring& text, std::wstring hole,
                                          std::wstring value) {
    DBG_TRACE_SCOPE("ReplaceVariableTextMarkContentString");
    const std::size_t at = text.find(hole);
    if (at == std::wstring::npos)
        return;
    text = text.substr(0, at) + value + text.substr(at + hole.size());
}

// Lays out one page without drawing it: it sets the page size, breaks the text into lines and
// returns the number of rows to make room for. pageWidth also acts as a lower limit on entry, and
// lines are appended, so callers start with zero and an empty vector for a fresh page.
// CreateVariableTextMarkPage needs these results unchanged.
uint32_t KvPDF_Writer::SetupVariableTextMarkPage(
    const double sheetRect[4], const std::wstring& text, ColourNames colourNames, int32_t rotation,
    const double position[2], const double offset[2], std::vector<ImpoColorant> colours,
    KvPDFTool* /*tool*/, const std::wstring& fontName, int32_t fontSize, int32_t fontOption,
    double fontSizeD, double& pageWidth, double& pageHeight, bool& variableFound,
    int32_t& variableEnd, std::vector<std::wstring>& lines) {
    DBG_TRACE_SCOPE("KvPDF_Writer::SetupVariableTextMarkPage");
    const bool expandColours = colourNames == ColourNames::SideBySide;
    const TmMeasure width{wideToUtf8(fontName), fontOption, fontSizeD};
    const uint32_t S = static_cast<uint32_t>(std::max(fontSize, 0));

    // 1. The colour names: one flowing row after the text, or all at one place.
    std::wstring measured = text;
    // Names at one place lie on top of each other, so the widest counts. Side by side, they are
    // added to the measured text instead.
    double widestColour = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const double w = width(L" " + colours[i].name);
        if (expandColours)
            measured += (i > 0 ? L" " : L"") + colours[i].name;
        else
            widestColour = std::max(widestColour, w);
    }
    const double textWidth = width(measured);

    // 2. The room the rotation leaves.
    double available;
    // The room runs from the mark's position to the sheet edge the text heads for. On a sheet 1000
    // wide, with position 100 and offset 20, rotation 0 leaves 880 and rotation 2 leaves 120.
    // Rotation 3 and the default measure along the height.
    switch (rotation) {
    case 0: available = (sheetRect[2] - sheetRect[0]) - position[0] - offset[0]; break;
    case 2: available = position[0] + offset[0]; break;
    case 3: available = position[1] + offset[1]; break;
    default: available = (sheetRect[3] - sheetRect[1]) - position[1] - offset[1]; break;
    }
    pageWidth = std::max(pageWidth, available);

    // 4. A marks-replacer variable "$[...]" that is not to be broken.
    std::size_t s = text.find(L"$[");
    std::size_t e = text.rfind(L']');
    // In "Job $[X] end", s is 4 and the bracket is at 7, so e becomes 8, one past it. The last "]"
    // of the text counts as the end. A text that begins with "$[" is not treated as having a
    // variable.
    variableFound = s != std::wstring::npos && s != 0 && e != std::wstring::npos && e + 1 > s;
    if (variableFound)
        ++e;
    else
        s = e = 0;

    // The estimates below divide by this whole number, so a width under 1 has to be handled before
    // them.
    const int32_t TW = tmTrunc(pageWidth);
    if (TW < 1) {
        // No room of a point: the whole text on one line, the page as wide as it.
        lines.push_back(text);
        pageWidth = std::max(1.0, textWidth + widestColour + width(L" "));
        const uint32_t count = 1;
        pageHeight = S > 0 ? (S + 0.3) * count + 3.0 : count * pageHeight;
        variableEnd = static_cast<int32_t>(e);
        return count;
    }
    const double W = pageWidth;
    // The estimates use whole-number division plus one: a total of 250 in a width of 100 gives 3
    // rows, and an exact 200 gives 3 as well.
    const uint32_t tw = static_cast<uint32_t>(TW);

    // 3. The first estimate.
    uint32_t n = static_cast<uint32_t>(std::max(tmTrunc(widestColour + textWidth), 0)) / tw + 1;
    double textTerm = textWidth;
    double rightRest = 0;
    // These widths must be taken before breakTextLines, which moves s and e to the positions of
    // the last remainder.
    if (variableFound) {
        const double left = width(text.substr(0, s));
        const double span = width(text.substr(s, e - s));
        const double right = width(text.substr(e));
        // The room left unused on the lines before and at the end of the variable. With TW = 100,
        // 30 before it and a span of 120, this is 70 + 80 = 150.
        const double a = (TW - tmTrunc(left)) + (TW - tmTrunc(span) % TW);
        rightRest = tmTrunc(right) % TW;
        textTerm = a + textWidth;
        // The second estimate adds half a font size for each row after the first, for the room
        // that line breaking leaves at the line ends.
        n = static_cast<uint32_t>(std::max(tmTrunc(((n - 1) * S) / 2 + widestColour + textTerm), 0)) /
                tw +
            1;
    }

    // 5. Line breaking over the whole text.
    const std::size_t firstLine = lines.size();
    breakTextLines(text, width, W, S, variableFound, s, e, lines);

    // 6. Where the colour row starts.
    double x = 0;
    if (lines.size() > firstLine) {
        const std::wstring& last = lines.back();
        // When the last line ends with the variable, the colours start at the left edge.
        // CreateVariableTextMarkPage applies the same test through variableEnd, and the two must
        // agree, or the counted wraps do not match the drawn ones.
        x = variableFound && e == last.size() ? 0 : width(last);
    }

    // 7. The colour row, and the rows its wraps take on the drawn page.
    const ColourRowFit row = expandColours ? fitColourRow(colours, width, W, x) : ColourRowFit();
    const double lost = row.lost;
    const uint32_t wraps = row.wraps;

    // 8. The final count, with room for every line made and every wrapped colour row.
    uint32_t count =
        static_cast<uint32_t>(std::max(
            tmTrunc(widestColour + ((n - 1) * S + rightRest + lost + textTerm)), 0)) /
            tw +
        1;
    // The estimate can fall short of the lines really made. Three lines and one wrapped colour row
    // need at least 4 rows, otherwise the lowest would be drawn below the page.
    count = std::max<uint32_t>(count, static_cast<uint32_t>(lines.size() - firstLine) + wraps);

    // 9. The page height.
    pageHeight = S > 0 ? (S + 0.3) * count + 3.0 : count * pageHeight;
    variableEnd = static_cast<int32_t>(e);
    return count;
}

// Draws one page from the values SetupVariableTextMarkPage returned. The text lines fill the page
// from the top, and the colour names go on where the last line ends.
int KvPDF_Writer::CreateVariableTextMarkPage(
    double pageWidth, double pageHeight, int32_t page, std::vector<std::wstring> lines,
    std::vector<ImpoColorant> colours, ColourNames colourNames, KvPDFTool* tool,
    const std::wstring& fontName, int32_t fontSize, int32_t fontOption, double fontSizeD,
    uint32_t lineCount, bool variableFound, int32_t variableEnd, std::wstring textColour,
    int32_t& widest) {
    const bool expandColours = colourNames == ColourNames::SideBySide;
    DBG_TRACE_SCOPE("KvPDF_Writer::CreateVariableTextMarkPage");
    const std::string font = wideToUtf8(fontName);
    const TmMeasure width{font, fontOption, fontSizeD};
    // "All" is PDF's name for the ink that marks every plate; text in it is drawn at half
    // strength.
    const double tint = textColour == L"All" ? 0.5 : 1.0;
    // The same 0.3 between rows, and the 3.0 below the lowest one, are part of the page height
    // computed during setup, so a change here needs the same change there.
    const double pitch = fontSize + 0.3;
    const double box[4] = {0, 0, pageWidth, pageHeight};
    tool->createPage(box, page);
    const std::string colourName = wideToUtf8(textColour);
    const int32_t n = static_cast<int32_t>(lineCount);
    double x = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With n = 4 and a font size of 8, the first line stands at 3 * 8.3 + 3 = 27.9 and the
        // fourth at 3.0. If there are fewer lines than rows, the spare rows are at the bottom.
        const double y = (n - 1 - static_cast<int32_t>(i)) * pitch + 3.0;
        const double x0 = 0;
        tool->addTextToContents(page, colourName.c_str(), 4, kTmTextValues, font.c_str(),
                                fontOption, &fontSizeD, tmNarrow(font, lines[i]).c_str(), &x0, &y,
                                &tint);
        // Overwritten for each line, so after the loop it holds the end of the last one, where the
        // colour row begins.
        x = variableFound && static_cast<std::size_t>(variableEnd) == lines[i].size()
                ? 0
                : width(lines[i]);
    }
    // Row lines.size() has the same baseline as the last text line: with n = 4 and 3 lines, both
    // stand one pitch above the lowest row. Each wrap goes one pitch down, into the rows that
    // setup added for it.
    tmDrawColourRow(
        tool, page, width, pageWidth, expandColours, x, static_cast<int32_t>(lines.size()), colours,
        [&](int32_t r) { return (n - r) * pitch + 3.0; },
        [](const ImpoColorant& c) {
            // The list name carries the suffix; the ink is the colour's own name.
            std::wstring ink = c.name;
            // With the name "Black-2" and the suffix "-2" the ink is "Black". The length alone is
            // checked, so the suffix must really be at the end of the name, as withSuffix puts it.
            if (!c.extraText.empty() && c.extraText.size() <= ink.size())
                ink.resize(ink.size() - c.extraText.size());
            return ink;
        });
    // A page width of 250.4 counts as 251. The largest value over the pages becomes the result of
    // CreateVariableTextMark.
    widest = std::max(widest, tmTrunc(pageWidth + 1.0));
    return 1;
}

// Draws a page from lines that are already broken and a size the caller has chosen; nothing is
// laid out again. The colour row can follow any of the lines, not just the last.
void KvPDF_Writer::CreateVariablePDFMarkPage(double pageWidth, double pageHeight, int32_t page,
                                             const ImpoMarkRec& mark, KvPDFTool* tool,
                                             const std::wstring& fontName, int32_t fontSize,
                                             int32_t fontOption, double fontSizeD,
                                             int32_t colourLine,
                                             std::vector<ImpoColorant> colours) {
    DBG_TRACE_SCOPE("KvPDF_Writer::CreateVariablePDFMarkPage");
    const std::string font = wideToUtf8(fontName);
    const TmMeasure width{font, fontOption, fontSizeD};
    const double box[4] = {0, 0, pageWidth, pageHeight};
    tool->createPage(box, page);
    const std::vector<std::wstring>& lines = mark.Text.vLines;
    const int32_t c = static_cast<int32_t>(lines.size());
    // This is an integer division, so a font size of 9 gives 4. With three lines the first then
    // stands at 2 * 9.3 + 4 = 22.6.
    const double bottom = fontSize / 2;
    const double pitch = fontSize + 0.3;
    const std::string textColour = wideToUtf8(mark.Text.color.name);
    const double tint = mark.Text.color.density;
    const bool expand = mark.Text.Content.sideBySide != 0;
    for (int32_t i = 0; i < c; ++i) {
        const double y = (c - 1 - i) * pitch + bottom;
        const double x0 = 0;
        tool->addTextToContents(page, textColour.c_str(), 4, kTmTextValues, font.c_str(),
                                fontOption, &fontSizeD, tmNarrow(font, lines[i]).c_str(), &x0, &y,
                                &tint);
    }
    // A colour line outside the text means that no colour row is drawn; it also guards the index
    // used below.
    if (colourLine < 0 || colourLine >= c)
        return;
    // Starting at row 1 puts the names on the baseline of the line they follow. A wrapped row goes
    // down by one pitch, to the baseline of the line after it. The ink is the full name, with no
    // suffix taken off.
    tmDrawColourRow(
        tool, page, width, pageWidth, expand, width(lines[static_cast<std::size_t>(colourLine)]), 1,
        colours, [&](int32_t r) { return (c - r - colourLine) * pitch + bottom; },
        [](const ImpoColorant& colour) { return colour.name; });
}

// Writes one document with a front page for each sheet and, if there is a back label and the back
// is not shown on the front, a back page after it. The line counts and sizes returned are the
// maxima over the pages. The result is the widest page in whole units, or 0 if saving failed.
int KvPDF_Writer::CreateVariableTextMark(PageProof proof, ImpoFileRef* record,
                                         std::wstring cjkFontFile, const TextMarkParams& settings,
                                         const ExposingWindowRec& window,
                                         const std::wstring* backLabel, const ImpoOutputRec& output,
                                         BackSide backSide, int32_t& frontLines, int32_t& backLines,
                                         double& frontWidth, double& frontTop, double& backWidth,
                                         double& backTop, const JobDataRec& job,
                                         std::wstring textColour, ColourOrder colourOrder) {
    constexpr const char* kName = "KvPDF_Writer::CreateVariableTextMark";
    const bool pageProof = proof == PageProof::On;
    const bool backOnFront = backSide == BackSide::OnFront;
    const bool standardOrder = colourOrder == ColourOrder::Sorted;
    DBG_TRACE_SCOPE(kName);
    frontLines = backLines = 0;
    frontWidth = frontTop = backWidth = backTop = 0;
    const InfoTextParams& content = settings.Content;
    const ColourNames colourNames =
        content.sideBySide != 0 ? ColourNames::SideBySide : ColourNames::AtOnePlace;
    const std::wstring back = backLabel ? *backLabel : std::wstring();
    const double offset[2] = {window.x, window.y};
    // Starts at 1, so that 0 is left to mean failure even when no page was drawn.
    int32_t result = 1;

    // Without a target profile the list is emptied and the page has no colour row. The colorant
    // check comes first in the condition, so it runs whichever order is asked for; sorting follows
    // when it returns false.
    auto orderColours = [&](std::vector<ImpoColorant>& list) {
        if (!content.targetProfileOn) {
            list.clear();
            return;
        }
        if (!checkColorantControlAndUpdateSurfaceUsedColors(
                job.Renderer.ColorantControl, job.Renderer.ColorSpaceConversion.spotColorInks,
                list) &&
            standardOrder)
            KvPDFTool::sortUsedColors(list);
    };
    auto withSuffix = [](ImpoColorant c) {
        if (!c.extraText.empty())
            c.name += c.extraText;
        return c;
    };

    const bool saved = writeMarkDocument(record, kName, "Creating Slugline PDF Content", [&](
                                                                                      KvPDFTool& tool) {
        tool.setCJKFontFile(cjkFontFile);
        // The recurrent holes are the same for each sheet, so they are filled once, and each sheet
        // works on its own copy.
        std::wstring working, backWorking;
        tmRecurrentHoles(content, working, backWorking);
        if (output.sheetCount <= 0)
            return;
        // Fronts and backs share one counter: with backs drawn, the first sheet takes pages 0 and
        // 1 and the second starts at 2.
        int32_t page = 0;
        auto drawPage = [&](const ImpoSheetRec& sheet, const std::wstring& text,
                            const double* position, const std::vector<ImpoColorant>& colours,
                            int32_t& linesOut, double& widthOut, double& topOut) {
            // A back page is laid out in the front's rectangle too.
            const double* rect = pageProof ? sheet.Front.surfaceRect : sheet.Front.mediaBox;
            // Setup keeps the larger of the incoming width and the available room, so each page
            // has to start from zero, or it would inherit the width of the one before.
            double pw = 0, ph = 0;
            bool found = false;
            int32_t end = 0;
            std::vector<std::wstring> lines;
            const uint32_t n = SetupVariableTextMarkPage(
                rect, text, colourNames, settings.rotation, position, offset, colours, &tool,
                settings.font, settings.fontSize, 1, settings.fontSize, pw, ph, found, end, lines);
            linesOut = std::max(linesOut, static_cast<int32_t>(n));
            CreateVariableTextMarkPage(pw, ph, page, lines, colours, colourNames, &tool,
                                       settings.font, settings.fontSize, 1, settings.fontSize, n,
                                       found, end, textColour, result);
            // The size is read back from the page once it is drawn, and the largest over the
            // sheets is kept.
            double bbox[4] = {0, 0, 0, 0};
            tool.getPageBBox(page, bbox);
            widthOut = std::max(widthOut, bbox[2] - bbox[0]);
            topOut = std::max(topOut, bbox[3]);
            ++page;
        };
        walkMarkSheets(output, [&](const ImpoSheetRec& sheet) {
            std::wstring frontText = working;
            std::wstring backText = backWorking;
            const std::wstring number = tmSheetNumberFor(kName, content, output, sheet);
            // With the setting off or no documents, the sheet name is empty and its hole
            // disappears.
            const bool names = content.sheetNames && !job.vDocuments.empty();
            tmFillSheetHoles(kName, frontText,
                             names ? tmSheetName(sheet.Front.vPlacedObjects, job.vDocuments,
                                                 content.separator, true)
                                   : std::wstring(),
                             number);
            std::vector<ImpoColorant> colours;
            for (const ImpoColorant& c : sheet.Front.vColorants)
                colours.push_back(withSuffix(c));
            // One page then stands for both surfaces: the surface hole is emptied, and back
            // colours whose name is not listed yet join the front's.
            if (backOnFront) {
                DBG_TRACE(DBG::LEVEL_TEST, kName, "Clearing Front <<Surface>> copy hole");
                ReplaceVariableTextMarkContentString(frontText, L"<<Surface>>", L"");
                for (const ImpoColorant& c : sheet.Back.vColorants)
                    if (!tmHasName(colours, c.name))
                        colours.push_back(withSuffix(c));
            } else {
                DBG_TRACE(DBG::LEVEL_TEST, kName,
                          "Filling Front <<Surface>> copy hole with: '" << content.frontSuffix
                                                                        << "'");
                ReplaceVariableTextMarkContentString(frontText, L"<<Surface>>",
                                                     content.frontSuffix);
            }
            // Comes after the back colours have been merged in, so that the combined list is
            // checked and sorted as one.
            orderColours(colours);
            drawPage(sheet, frontText, settings.position, colours, frontLines, frontWidth,
                     frontTop);
            // Leaves just this sheet's callback; the pages drawn so far remain.
            if (back.empty() || backOnFront)
                return;
            std::vector<ImpoColorant> backColours;
            for (const ImpoColorant& c : sheet.Back.vColorants)
                backColours.push_back(withSuffix(c));
            orderColours(backColours);
            tmFillSheetHoles(kName, backText,
                             names ? tmSheetName(sheet.Back.vPlacedObjects, job.vDocuments,
                                                 content.separator, false)
                                   : std::wstring(),
                             number);
            DBG_TRACE(DBG::LEVEL_TEST, kName,
                      "Filling Back <<Surface>> copy hole with: '" << back << "'");
            ReplaceVariableTextMarkContentString(backText, L"<<Surface>>", back);
            // The position array holds two pairs, the front's first and the back's after it.
            drawPage(sheet, backText, settings.position + 2, backColours, backLines, backWidth,
                     backTop);
        });
    });
    return saved ? result : 0;
}

// Gives the line breaks of one sheet's front and back without writing a document. The holes are
// filled and the text laid out through the same helpers as in CreateVariableTextMark. The result
// is 1 on each return.
int KvPDF_Writer::CreateVariableTextFrontBack(
    PageProof proof, const ImpoSheetRec& sheet, int32_t rotation, const double positions[4],
    std::wstring fontName, int32_t fontSize, const InfoTextParams& settings,
    const ExposingWindowRec& window, const std::wstring* backLabel, const ImpoOutputRec& output,
    BackSide backSide, const std::vector<ImpoDocumentRec>& documents, ColourOrder colourOrder,
    std::vector<std::wstring>& frontLines, std::vector<std::wstring>& backLines) {
    constexpr const char* kName = "KvPDF_Writer::CreateVariableTextFrontBack";
    const bool pageProof = proof == PageProof::On;
    const bool backOnFront = backSide == BackSide::OnFront;
    const bool standardOrder = colourOrder == ColourOrder::Sorted;
    DBG_TRACE_SCOPE(kName);
    // Only measures: a document of the host that is dropped at the end.
    std::unique_ptr<KvPDFTool> tool = KvPDFTool::newHostDocument();
    // Closes the measuring document on each return and also when an exception passes through. It
    // refers to the variable above and must be declared after it, so that it is destroyed first.
    struct Release {
        std::unique_ptr<KvPDFTool>& tool;
        ~Release() { KvPDFTool::closeWithHostDocument(tool); }
    } release{tool};

    std::wstring frontText, backText;
    tmRecurrentHoles(settings, frontText, backText);
    // Without sheets both line vectors are left as they came.
    if (output.sheetCount <= 0)
        return 1;
    const std::wstring back = backLabel ? *backLabel : std::wstring();
    const std::wstring number = tmSheetNumberFor(kName, settings, output, sheet);
    const bool names = settings.sheetNames && !documents.empty();
    tmFillSheetHoles(kName, frontText,
                     names ? tmSheetName(sheet.Front.vPlacedObjects, documents, settings.separator,
                                         false)
                           : std::wstring(),
                     number);
    std::vector<ImpoColorant> colours = sheet.Front.vColorants;
    if (backOnFront) {
        DBG_TRACE(DBG::LEVEL_TEST, kName, "Clearing Front <<Surface>> copy hole");
        ReplaceVariableTextMarkContentString(frontText, L"<<Surface>>", L"");
        for (const ImpoColorant& c : sheet.Back.vColorants)
            if (!tmHasName(sheet.Front.vColorants, c.name))
                colours.push_back(c);
    } else {
        DBG_TRACE(DBG::LEVEL_TEST, kName,
                  "Filling Front <<Surface>> copy hole with: '" << settings.frontSuffix << "'");
        ReplaceVariableTextMarkContentString(frontText, L"<<Surface>>", settings.frontSuffix);
    }
    // An emptied list takes the colour names out of the measured text, so they no longer affect
    // the page estimate.
    auto order = [&](std::vector<ImpoColorant>& list) {
        if (!settings.targetProfileOn)
            list.clear();
        else if (standardOrder)
            KvPDFTool::sortUsedColors(list);
    };
    order(colours);
    const double offset[2] = {window.x, window.y};
    const double* rect = pageProof ? sheet.Front.surfaceRect : sheet.Front.mediaBox;
    auto layout = [&](const std::wstring& text, const double* position,
                      const std::vector<ImpoColorant>& list, std::vector<std::wstring>& lines) {
        // The page size, the variable's end and the row count are dropped; what the caller gets
        // are the lines.
        double pw = 0, ph = 0;
        bool found = false;
        int32_t end = 0;
        SetupVariableTextMarkPage(rect, text,
                                  settings.sideBySide != 0 ? ColourNames::SideBySide
                                                           : ColourNames::AtOnePlace,
                                  rotation, position, offset, list, tool.get(), fontName, fontSize,
                                  1, fontSize, pw, ph, found, end, lines);
    };
    // The front lines are added to whatever the vector already holds, whereas backLines is emptied
    // before its layout.
    layout(frontText, positions, colours, frontLines);
    // Without a separate back page, backLines keeps its former content.
    if (back.empty() || backOnFront)
        return 1;
    backLines.clear();
    std::vector<ImpoColorant> backColours = sheet.Back.vColorants;
    order(backColours);
    tmFillSheetHoles(kName, backText,
                     names ? tmSheetName(sheet.Back.vPlacedObjects, documents, settings.separator,
                                         false)
                           : std::wstring(),
                     number);
    DBG_TRACE(DBG::LEVEL_TEST, kName, "Filling Back <<Surface>> copy hole with: '" << back << "'");
    ReplaceVariableTextMarkContentString(backText, L"<<Surface>>", back);
    layout(backText, positions + 2, backColours, backLines);
    return 1;
}
