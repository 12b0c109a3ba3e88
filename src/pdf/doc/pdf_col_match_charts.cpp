// Test charts for the automatic chart reader and colour sheets of a colour list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "color/cs_index_card.h"
#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/chart_page.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// The resource names are used from two sides: the page text selects its fonts through these
// constants and ChartFonts names the document's fonts after them, so both must stay in step.
const ChartFont kTitleFont = {"F1", "Helvetica-Bold"};
const ChartFont kSmallFont = {"F2", "Helvetica"};

// Rounds a quotient of counts up: 10 colours in rows of 4 give (10 + 3) / 4 = 3 rows. Zero items
// give 0, and a divisor of zero or less also gives 0 instead of dividing.
int ceilDiv(int a, int b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

// The two fonts of the chart pages, made in the document.
struct ChartFonts {
    explicit ChartFonts(CosDoc doc)
        : title(doc, kTitleFont.baseName, "WinAnsiEncoding", nullptr, 0, -1),
          small(doc, kSmallFont.baseName, "WinAnsiEncoding", nullptr, 0, -1) {
        title.setName(ASAtomFromString(kTitleFont.resource));
        small.setName(ASAtomFromString(kSmallFont.resource));
    }
    PDFFont title;
    PDFFont small;
};

// The colour's own colour space entered as "CS<number>" in the page's colour spaces; the
// resource name, or empty when the space cannot be built.
std::string enterOwnSpace(CosDoc doc, CosObj spaces, const SColor& color, bool asLab, int number) {
    // The work is done on a copy, because makeLab and makeColorSpace act on the colour itself and
    // the caller's colour has to keep its own values.
    std::unique_ptr<SColor> copy = color.clone();
    if (asLab)
        copy->makeLab();
    if (!copy->makeColorSpace(doc) || !copy->getColorSpace())
        return {};
    // Both callers pass the patch's number on its page, so the names start at CS1 again on each
    // page and no two patches of a page share one.
    std::string key;
    appendFormat(key, "CS%d", number);
    pdfDictPut(spaces, key.c_str(), copy->getColorSpace()->object());
    return key;
}

// Starts a chart page after `after`: the new page's number (-1 when it cannot be made), its
// ColorSpace resources, and in `text` the dashed frame round the page.
int32_t startChartPage(PDFTool& tool, int32_t after, const double box[4], bool indirectSpaces,
                       CosObj& spaces, std::string& text) {
    const int32_t at = tool.createPage(box, after);
    if (at < 0)
        return -1;
    CosDoc cos = tool.getCosDoc();
    {
        // The page is held only for this block; the dictionary handed out in spaces is used later,
        // while the patches are drawn.
        PageHolder page(tool.getPDDoc(), at);
        spaces = pdfDictGetOrNewDict(cos, pdfPageResources(cos, page.obj()),
                                     ASAtomFromString("ColorSpace"),
                                     {.indirect = indirectSpaces, .sizeHint = 4});
    }
    text.clear();
    // PDF centres a stroke on its path, so of this 1 mm line along the page edge only the inner
    // half lies on the page. The callers' boxes start at 0, 0, which lets box[2] and box[3] serve
    // as width and height.
    appendFormat(text, "%.4lf w [%.4lf] 0 d\n", chartMM(1), chartMM(2.5));
    appendFormat(text, "0 g %.2lf %.2lf %.2lf %.2lf re S\n", 0.0, 0.0, box[2], box[3]);
    return at;
}

// The counts a chart is laid out in: its colours, the columns and rows of a full page, and
// the pages they fill.
struct ChartGrid {
    int colours;
    int columns;
    int rows;
    int pages;
};

// What a chart's pages share while they are drawn: the fonts, the colour space a patch stands
// in until its own is known, the content buffer, and how many colours are drawn so far.
struct ChartRun {
    CosDoc cos;
    ChartFonts fonts;
    PDFCSpace placeholder;
    PDFContentBuf buffer;
    // Runs on across the pages: each patch takes the colour at this index, so a page continues
    // where the one before stopped, and the last page's row count is worked out from it.
    int drawn = 0;
};

// One chart page as it is started: which page of the chart, its number in the document, its
// ColorSpace resources, its frame (to write first) and the rows it holds.
struct ChartPage {
    int index;
    int32_t at;
    CosObj spaces;
    std::string text;
    int rows;
};

// Draws the chart's pages of `box` after the document's last page in one host frame: each page
// is started with its frame, the last holds only the rows its colours fill, and
// drawPage(run, page) draws the rest. False at the first page that fails.
template <typename DrawPage>
bool drawChartPages(PDFTool& tool, const ChartGrid& grid, const double box[4], bool indirectSpaces,
                    ASInt32 bytesPerCell, DrawPage&& drawPage) {
    return tool.hostFrame(false, [&] {
        const std::string folder = tool.getTempFolder().osPath();
        // The buffer size follows the cells of a full page, with two cells more in a row than
        // there are columns: 10 columns and 20 rows at 192 bytes give 12 * 20 * 192 + 2048 =
        // 48128.
        ChartRun run{tool.getCosDoc(), ChartFonts(tool.getCosDoc()), PDFCSpace(),
                     PDFContentBuf(folder.c_str(),
                                   static_cast<ASInt32>(
                                       ((grid.columns + 2) * grid.rows) * bytesPerCell + 2048))};
        // Page numbers count from 0, so this is the last page. Each new page goes after the one
        // made before it, which keeps the chart in order; a grid of 0 pages adds none and still
        // succeeds.
        int32_t after = tool.numPages() - 1;
        int rows = grid.rows;
        for (int p = 0; p < grid.pages; ++p) {
            ChartPage page{p, -1, CosObj(), std::string(), rows};
            page.at = startChartPage(tool, after, box, indirectSpaces, page.spaces, page.text);
            if (page.at < 0)
                return false;
            after = page.at;
            // With 100 colours, 7 columns and 8 rows a page, the first page draws 56 and the last
            // gets ceilDiv(44, 7) = 7 rows. A single page keeps grid.rows, which already comes
            // from all the colours.
            if (grid.pages > 1 && p == grid.pages - 1)
                page.rows = ceilDiv(grid.colours - run.drawn, grid.columns);
            if (!drawPage(run, page))
                return false;
        }
        return true;
    });
}

// Compares the first seven characters, case included; a colour without a name does not count.
bool isPantone(const SColor& color) {
    const char* name = color.getName();
    return name && std::strncmp(name, "PANTONE", 7) == 0;
}

// Lab through a card of the output profile.
bool convert(CS_IndexCard* card, const double* in, double* out) {
    return card && card->transformColor(in, out) == 0;
}

} // namespace

bool PDFColMatch::createColorSheet(const SColTable& colors, const char* title, double width,
                                   double height, double patch, double gap, double labelSize,
                                   int unit, PatchValues values, PatchSpaces spaces,
                                   NameLabels names, ValueLabels valueTexts) {
    const bool asLab = values == PatchValues::Lab;
    const bool ownSpaces = spaces == PatchSpaces::PerColour;
    const bool nameLabels = names == NameLabels::Written;
    const bool valueLabels = valueTexts == ValueLabels::Written;
    // A positive patch and a gap of at least zero keep cell above zero, which the column count
    // divides by.
    if (!doc_ || patch <= 0 || gap < 0)
        return false;
    const int n = colors.getCount();
    // One label line stays reserved even when neither names nor values are written; only both
    // together take two.
    const double labelHeight = nameLabels && valueLabels ? 2 * labelSize : labelSize;
    const double cell = patch + gap;
    const double pitch = labelHeight + cell;
    // A width of 595 with patch 50 and gap 10 gives (595 - 30) / 60, cut to 9 columns. If none
    // fits, the page is widened to 4 * gap + patch, the width at which this formula gives exactly
    // one.
    int columns = static_cast<int>((width - 3 * gap) / cell);
    if (columns <= 0) {
        columns = 1;
        width = 4 * gap + patch;
    }
    int rows = static_cast<int>((labelHeight + height + gap - chartMM(20) - chartMM(10)) / pitch);
    if (rows <= 0) {
        rows = 1;
        // The page grows just enough for one row: with this height the first y below comes out at
        // 10 mm.
        height = patch + chartMM(30) + labelHeight;
    }
    const int pages = ceilDiv(n, columns * rows);
    // Rows are spread evenly over the pages instead of filling the first ones. 60 colours in 7
    // columns with 8 rows fitting need 2 pages; their 9 rows make 5 a page, so 35 colours go on
    // the first and 25 on the second.
    const ChartGrid grid{n, columns, pages > 0 ? ceilDiv(ceilDiv(n, columns), pages) : 0, pages};
    const double box[4] = {0, 0, width, height};
    return drawChartPages(*this, grid, box, false, 192, [&](ChartRun& run, const ChartPage& page) {
        bool ok = run.buffer.Write(page.text.data(), static_cast<ASInt32>(page.text.size()));
        bool pantone = false;
        int onPage = 0;
        const double left = (width - patch * columns - gap * (columns - 1)) / 2;
        // The gap cancels against the one inside pitch: the first row's y is the height less 20
        // mm, the label height and the patch.
        double y = height - chartMM(20) + gap - pitch;
        for (int r = 0; r < page.rows && run.drawn < n && ok; ++r, y -= pitch) {
            for (int c = 0; c < columns && run.drawn < n && ok; ++c) {
                SColor* color = colors.at(run.drawn++);
                ++onPage;
                pantone = pantone || isPantone(*color);
                std::string own;
                if (ownSpaces)
                    own = enterOwnSpace(run.cos, page.spaces, *color, asLab, onPage);
                ok = drawChartPatch(run.buffer, *color, left + c * cell, y, patch, run.placeholder,
                                    asLab, run.cos, &kSmallFont, labelSize,
                                    own.empty() ? nullptr : own.c_str(),
                                    {.names = nameLabels, .values = valueLabels});
            }
        }
        ok = ok && writeChartPageText(run.buffer, title, kTitleFont, kSmallFont, width, height,
                                      chartMM(0.5), page.rows, columns, onPage, page.index, pages,
                                      unit, pantone);
        return ok && finishChartPage(run.buffer, doc_, page.at, run.fonts.title, run.fonts.small,
                                     run.placeholder, columns, page.rows, onPage, patch, gap,
                                     ChartKind::ColorSheet);
    });
}

bool PDFColMatch::createTestChart(const SColTable& colors, const char* title,
                                  const char* outputProfile, double width, double height,
                                  double patch, int unit, PatchValues values, PatchSpaces spaces,
                                  ChartWidth widthLimit) {
    const bool asLab = values == PatchValues::Lab;
    const bool ownSpaces = spaces == PatchSpaces::PerColour;
    const bool wide = widthLimit == ChartWidth::Wide;
    if (!doc_)
        return false;
    // Sizes out of range are pulled to the nearest limit without a message. The patch is then at
    // least 6 mm, so the divisions below have a positive divisor.
    width = std::clamp(width, chartMM(60), chartMM(wide ? 318 : 218) + chartMM(3.5));
    height = std::clamp(height, chartMM(170), chartMM(660));
    patch = std::clamp(patch, chartMM(6), chartMM(20));
    const int n = colors.getCount();
    // 23 mm are the side margins, 11.5 mm each. The half point keeps a width meant for a whole
    // number of patches from losing a column to rounding. 210 mm with 10 mm patches gives 18
    // columns and a chart 203 mm wide.
    int columns = std::max(1, static_cast<int>((width + 0.5 - chartMM(23)) / patch));
    double chartWidth = patch * columns + chartMM(23);
    // The page is cut to its columns and may fall below the minimum: 60 mm with 20 mm patches
    // gives one column and 43 mm. One more column is enough, here 63 mm, since less than a patch
    // was cut off.
    if (chartWidth < chartMM(60)) {
        ++columns;
        chartWidth += patch;
    }
    // The 84 mm are 48.5 mm above the first row and 35.5 mm below the last row of a full page.
    const int rowsFit = std::max(1, static_cast<int>((height + 0.5 - chartMM(84)) / patch));
    // An empty list still gives one page, without rows or patches.
    const int pages = std::max(1, ceilDiv(n, columns * rowsFit));
    const int rows = ceilDiv(ceilDiv(n, columns), pages);
    const double chartHeight = patch * rows + chartMM(84);

    // Beside the document: its target, else its source, without extension.
    FilePath base = target_.empty() ? source_ : target_;
    base.removeExtension();
    // Conversions between Lab and the output's CMYK, used only when both open.
    auto toCMYK = ObjRef<CS_IndexCard>::adopt(
        new CS_IndexCard(PDFCSpace::kLab, 3, PDFCSpace::kDeviceCMYK, 4, CS_IndexCard::kRelative,
                         CS_IndexCard::kNoOptions));
    auto toLab = ObjRef<CS_IndexCard>::adopt(
        new CS_IndexCard(PDFCSpace::kDeviceCMYK, 4, PDFCSpace::kLab, 3, CS_IndexCard::kRelative,
                         CS_IndexCard::kNoOptions));
    // Either both directions open or neither is used; without them the colours are drawn and
    // recorded with the values they came with.
    const bool conversions = outputProfile && *outputProfile &&
                             toCMYK->openProfile(outputProfile) == 0 &&
                             toLab->openProfile(outputProfile) == 0;
    SColTable pageInks;
    const double box[4] = {0, 0, chartWidth, chartHeight};
    return drawChartPages(
        *this, {n, columns, rows, pages}, box, true, 128, [&](ChartRun& run, ChartPage& page) {
            std::string& marks = page.text;
            // A bar as wide as the patches and 6 mm high, ending 10 mm above the first row. It
            // needs no colour operator because the frame before it has set black.
            appendFormat(marks, "%.2lf %.2lf %.2lf %.2lf re f\n", chartMM(11.5),
                         chartHeight - chartMM(38.5), patch * columns, chartMM(6));
            bool ok = run.buffer.Write(marks.data(), static_cast<ASInt32>(marks.size()));
            bool pantone = false;
            int onPage = 0;
            double bottom = chartHeight - chartMM(48.5) - patch;
            for (int r = 0; r < page.rows && run.drawn < n && ok; ++r, bottom -= patch) {
                const double c = bottom + patch / 2;
                // A black mark 5 mm wide and 2.5 mm high at the row's middle. It sets its colour
                // itself, since the patches drawn before it leave theirs behind. Both marks of a
                // row have their centres 5.5 mm from the patch area, also when the row is not
                // full.
                auto diamond = [&](double cx) {
                    std::string d;
                    appendFormat(
                        d, "0 g %.2lf %.2lf m %.2lf %.2lf l %.2lf %.2lf l %.2lf %.2lf l h f\n",
                        cx + chartMM(2.5), c, cx, c + chartMM(1.25), cx - chartMM(2.5), c, cx,
                        c - chartMM(1.25));
                    return run.buffer.Write(d.data(), static_cast<ASInt32>(d.size()));
                };
                ok = diamond(chartMM(6));
                for (int k = 0; k < columns && run.drawn < n && ok; ++k) {
                    // A copy again: it may get converted values below, and pageInks takes it over
                    // after drawing.
                    std::unique_ptr<SColor> color = colors.at(run.drawn++)->clone();
                    ++onPage;
                    pantone = pantone || isPantone(*color);
                    bool lab = asLab;
                    double values[4];
                    // A plain Lab colour is painted in Lab whatever was asked, and gets CMYK
                    // values through the profile for the record. Its Lab value is written back
                    // after setCMYK, so it stays whatever that call does to it.
                    if (conversions && color->IsLab() && !color->getColorants()) {
                        lab = true;
                        double l[3];
                        color->getLab(l);
                        if (convert(toCMYK.get(), l, values)) {
                            color->setCMYK(values);
                            color->setLabValue(l);
                        }
                    } else if (conversions && !color->getLabParams() &&
                               color->getLabValue()[0] < 0) {
                        lab = false;
                        double l[3];
                        if (color->getCMYK(values) && convert(toLab.get(), values, l))
                            color->setLabValue(l);
                    }
                    std::string own;
                    if (ownSpaces)
                        own = enterOwnSpace(run.cos, page.spaces, *color, lab, onPage);
                    ok = drawChartPatch(run.buffer, *color, chartMM(11.5) + k * patch, bottom,
                                        patch, run.placeholder, lab, run.cos, nullptr, 0,
                                        own.empty() ? nullptr : own.c_str(), PatchLabels{});
                    // Added after drawing, because the colour is moved away here. The table's
                    // order is the patches' order on the page, row by row.
                    pageInks.add(std::move(color));
                }
                ok = ok && diamond(patch * columns + chartMM(17));
            }
            ok = ok && writeChartPageText(run.buffer, title, kTitleFont, kSmallFont, chartWidth,
                                          chartHeight, chartMM(0.5), page.rows, columns, onPage,
                                          page.index, pages, unit, pantone);
            ok = ok && finishChartPage(run.buffer, doc_, page.at, run.fonts.title, run.fonts.small,
                                       run.placeholder, columns, page.rows, onPage, patch, 0,
                                       ChartKind::ReaderChart);
            if (!ok)
                return false;
            // The measurement and chart definition files of the page.
            std::string stem = base.getUtf8();
            if (pages > 1)
                appendFormat(stem, "_%d", page.index + 1);
            const FilePath measurement((stem + ".txt").c_str());
            const FilePath definition((stem + ".ini").c_str());
            const FilePath profile(outputProfile ? outputProfile : "");
            // A document with neither target nor source path has no place for the files and fails
            // here at its first page. Files written for earlier pages stay on disk.
            if (base.empty() || !pageInks.writeCGATS(measurement, profile, 0, columns)) {
                addMessage(kInfoError, 57, measurement.getUtf8().c_str());
                ok = false;
            } else if (!writeChartDefinition(definition, columns, page.rows, patch, chartWidth,
                                             chartMM(6), chartMM(32.5), chartMM(10), chartMM(5),
                                             chartMM(3))) {
                addMessage(kInfoError, 57, definition.getUtf8().c_str());
                ok = false;
            }
            // Emptied so that the next page's measurement file lists only its own patches.
            pageInks.clear();
            return ok;
        });
}
