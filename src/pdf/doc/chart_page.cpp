// The pieces of test-chart and colour-sheet pages.
#include "pdf/doc/chart_page.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// There are 72 points to the inch of 25.4 mm, so 36 points give 12.7.
double toMM(double points) {
    return points * 25.4 / 72.0;
}

bool put(PDFContentBuf& buffer, const std::string& text) {
    return buffer.Write(text.data(), static_cast<ASInt32>(text.size()));
}

// One line of text in the font at the size, its origin at x, y.
void showText(std::string& out, const ChartFont& font, double size, double x, double y,
              const std::string& text) {
    // The font is selected at size 1 and the text matrix carries the real size and position. Since
    // Tm replaces the matrix outright, each call places its text independently of the one before.
    // The caller must have opened a text object with BT.
    appendFormat(out, "/%s 1 Tf\n%.1lf 0 0 %.1lf %.2lf %.2lf Tm\n", pdfNameSyntax(font.resource).c_str(), size, size, x,
                 y);
    // The longest form of one byte in a PDF literal string is an octal escape of four characters,
    // hence the factor 4. The 8 extra bytes leave space for the delimiters, even for an empty
    // text.
    std::vector<char> literal(4 * text.size() + 8);
    const size_t n = pdfWriteString(text.data(), text.size(), literal.data(), literal.size(),
                                    HexString::WhenNeeded);
    out.append(literal.data(), n);
    out += "Tj\n";
}

// The width is looked up by the base font name, while showText selects the font by its resource
// name. Both fields must describe the same font, or centred text ends up off centre.
double textWidth(const ChartFont& font, double size, const std::string& text) {
    return static_cast<double>(
        PDFTool::getTextWidth(font.baseName, PDFTool::TextEncoding::WinAnsi, size, text.c_str()));
}

// A DeviceN space over the colour's channels, each drawn through its ink's CMYK: the space the
// operands of an n-channel patch belong to.
bool makeChannelSpace(CosDoc doc, const SColor& color, PDFCSpace& out) {
    const int n = color.getComponentCount();
    if (n < 1 || n > PDFCSpace::kMaxComponents)
        return false;
    std::vector<ASAtom> names(static_cast<size_t>(n));
    std::vector<double> c(n), m(n), y(n), k(n);
    for (int i = 0; i < n; ++i) {
        // A channel without a name cannot become a DeviceN colorant, so one such channel fails the
        // whole call, with out still unchanged.
        const std::string name = color.getChannelName(i);
        if (name.empty())
            return false;
        names[i] = ASAtomFromString(name.c_str());
        const SColTable* table = color.getColorants();
        const SColor byName(name.c_str(), 0, 0, nullptr, -1.0);
        // The ink comes from the colour's own colorant table when it has an entry for the channel,
        // otherwise from a colour built from the name alone. The pointer may refer to byName, so
        // it must not be kept beyond this pass of the loop.
        const SColor* ink = table && table->at(i) ? table->at(i) : &byName;
        double v[4] = {0, 0, 0, 0};
        ink->getCMYK(v);
        // The values are turned from four per ink into one array per process colour, the layout
        // makeDeviceN takes.
        c[i] = v[0];
        m[i] = v[1];
        y[i] = v[2];
        k[i] = v[3];
    }
    out.makeDeviceN(doc, ASAtomNull, n, names.data(), c.data(), m.data(), y.data(), k.data());
    return out.kind() == PDFCSpace::kDeviceN && out.components() == n;
}

// The label kinds of the colour operators.
enum class PatchModel { kOwn, kLab, kDevN, kRGB, kCMYK };

} // namespace

// Takes all lengths in points and writes them in millimetres. The whole text is composed before
// the file is opened, so one longer than 2048 bytes returns false without touching the file.
bool writeChartDefinition(const FilePath& path, int columns, int rows, double patch,
                          double chartWidth, double barHeight, double barDistance,
                          double firstRowGap, double markerWidth, double markerMargin) {
    const double p = toMM(patch);
    const double bar = toMM(barHeight);
    std::string text;
    text += "[Version]\n";
    text += "ISIS_CHART_DEFINITION=1\n\n";
    text += "[Parameter]\n";
    text += "# number of test chart columns\n";
    appendFormat(text, "ISIS_PATCH_COLUMNS=%d\n", columns);
    text += "# number of test chart rows\t\n";
    appendFormat(text, "ISIS_PATCH_ROWS=%d\n", rows);
    text += "# patch width [mm]\t\n";
    appendFormat(text, "ISIS_PATCH_SIZE_X=%.1lf\n", p);
    text += "# patch height [mm]\n";
    appendFormat(text, "ISIS_PATCH_SIZE_Y=%.1lf\n", p);
    text += "# test chart width [mm]\n";
    appendFormat(text, "ISIS_CHART_SIZE_X=%.1lf\n", toMM(chartWidth));
    text += "# width of positioning bar [mm]\n";
    appendFormat(text, "ISIS_LARGE_BAR_SIZE_X=%.1lf\n", columns * p);
    text += "# height of positioning bar [mm]\n";
    appendFormat(text, "ISIS_LARGE_BAR_SIZE_Y=%.1lf\n", bar);
    text += "# distance in x between center of left diamond and center of right diamond [mm]\n";
    // The distance covers half a marker and one margin on each side of the patch row. With 10
    // columns of 8 mm, 6 mm markers and 2 mm margins it is 80 + 6 + 4 = 90 mm.
    appendFormat(text, "ISIS_MARKER_DISTANCE=%.1lf\n",
                 columns * p + toMM(markerWidth) + 2 * toMM(markerMargin));
    text += "# distance in y bewteen upper paper border and center of positioning bar [mm]\n";
    appendFormat(text, "ISIS_DIST_TO_LARGE_BAR=%.1lf\n", bar / 2 + toMM(barDistance));
    text += "# distance in y bewteen center of positioning bar and center of first patch row "
            "[mm]\n";
    appendFormat(text, "ISIS_DIST_TO_FIRST_LINE_Y=%.1lf\n", bar / 2 + toMM(firstRowGap) + p / 2);
    text += "# distance in X between center of left diamond and center of leftmost patch [mm]\n";
    // With the same 8 mm patches, 6 mm markers and 2 mm margins this is 3 + 2 + 4 = 9 mm.
    appendFormat(text, "ISIS_DIST_TO_FIRST_FIELD=%.1lf\n",
                 toMM(markerWidth) / 2 + toMM(markerMargin) + p / 2);
    if (text.size() > 2048)
        return false;
    FileHandle f = path.open(false);
    if (!f)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may reach the disk only then, and release() keeps the handle from
    // closing the file a second time.
    return std::fclose(f.release()) == 0 && written;
}

// Picks a colour model, writes the fill operators and the square, then the labels, and sends it
// all to the buffer in one write. The first n-channel colour may fill placeholder, which later
// patches reuse and finishChartPage stores as "CM", so the same object must be passed throughout a
// page.
bool drawChartPatch(PDFContentBuf& buffer, SColor& color, double x, double y, double size,
                    PDFCSpace& placeholder, bool asLab, CosDoc doc, const ChartFont* labelFont,
                    double labelSize, const char* ownSpace, PatchLabels labels) {
    const bool nameLabels = labels.names, valueLabels = labels.values;
    std::string out;
    const int n = color.getComponentCount();
    double values[SColor::kMaxComponents] = {};
    int count = 0;
    PatchModel model;
    // Lab comes first, but only for a colour that has Lab values and either is a Lab colour itself
    // or is wanted as one.
    if (color.hasLab() && (asLab || color.IsLab())) {
        model = PatchModel::kLab;
        color.getLab(values);
        count = 3;
    } else if (color.getColorants() || n > 4) {
        // Colorants or more than four channels lead here. A plain four-channel colour has neither
        // and goes on to CMYK.
        model = PatchModel::kDevN;
        count = n;
        for (int i = 0; i < n; ++i)
            values[i] = color.getComponent(i);
    } else if (n == 3) {
        model = PatchModel::kRGB;
        color.getRGB(values);
        count = 3;
    } else {
        // This takes whatever is left, including colours of one or two channels without colorants,
        // which are converted to CMYK.
        model = PatchModel::kCMYK;
        color.getCMYK(values);
        count = 4;
    }
    if (ownSpace) {
        // The caller's space decides only how the square is painted, at full tint. The value label
        // below still shows the numbers of the model chosen above.
        appendFormat(out, "/%s cs 1 scn ", pdfNameSyntax(ownSpace).c_str());
    } else if (model == PatchModel::kLab) {
        appendFormat(out, "/CL cs %.2lf %.2lf %.2lf sc ", values[0], values[1], values[2]);
    } else if (model == PatchModel::kDevN &&
               (placeholder.IsSeparationOrDeviceN() || makeChannelSpace(doc, color, placeholder)) &&
               placeholder.components() == count) {
        // The placeholder is built only if no earlier patch has done so. If it cannot be built or
        // its channel count differs, the next branch paints the patch instead.
        out += "/CM cs ";
        for (int i = 0; i < count; ++i)
            appendFormat(out, "%.3lf ", values[i]);
        out += "scn ";
    } else if (model == PatchModel::kDevN) {
        // "CM" belongs to the first n-channel colour of the page; another set of channels is
        // drawn through its CMYK.
        double cmyk[4] = {0, 0, 0, 0};
        color.getCMYK(cmyk);
        appendFormat(out, "%.3lf %.3lf %.3lf %.3lf k ", cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
    } else if (model == PatchModel::kRGB) {
        appendFormat(out, "%.3lf %.3lf %.3lf rg ", values[0], values[1], values[2]);
    } else {
        appendFormat(out, "%.3lf %.3lf %.3lf %.3lf k ", values[0], values[1], values[2], values[3]);
    }
    appendFormat(out, "%.2lf %.2lf %.2lf %.2lf re f\n", x, y, size, size);
    if (labelFont && labelSize > 0.5 && (nameLabels || valueLabels)) {
        // The fill colour is still that of the patch, so it is set to black before the text.
        appendFormat(out, "0 g\nBT\n/%s 1 Tf\n", pdfNameSyntax(labelFont->resource).c_str());
        // Labels stack upwards from the patch's top edge, values first and the name above. A 20
        // point patch at y = 100 with 6 point labels has its baselines at 121 and 128.
        double base = y + size + 1;
        if (valueLabels) {
            const bool percent = model != PatchModel::kLab;
            std::string line = model == PatchModel::kLab    ? "Lab "
                               : model == PatchModel::kDevN ? "DevN "
                               : model == PatchModel::kRGB  ? "RGB "
                                                            : "CMYK ";
            // Lab numbers are rounded as they are, and the fractions of the other models become
            // percentages: 0, 0.5, 1, 0 reads "CMYK 0,50,100,0".
            for (int i = 0; i < count; ++i)
                appendFormat(line, "%d,",
                             static_cast<int>(std::lround(percent ? values[i] * 100 : values[i])));
            // Removes the last comma. Without values there is none, and the space after the model
            // name would be cut instead.
            if (count > 0)
                line.pop_back();
            // A label wider than the patch sticks out equally on both sides: 30 points over a 20
            // point patch starts 5 points left of x.
            showText(out, *labelFont, labelSize,
                     x + (size - textWidth(*labelFont, labelSize, line)) / 2, base, line);
            base += labelSize + 1;
        }
        if (nameLabels) {
            const char* text = color.getAlias() ? color.getAlias() : color.getName();
            const std::string line = text ? text : "";
            showText(out, *labelFont, labelSize,
                     x + (size - textWidth(*labelFont, labelSize, line)) / 2, base, line);
        }
        out += "ET\n";
    }
    return put(buffer, out);
}

bool writeChartPageText(PDFContentBuf& buffer, const char* title, const ChartFont& titleFont,
                        const ChartFont& smallFont, double pageWidth, double pageHeight,
                        double margin, int rows, int columns, int patches, int pageIndex,
                        int pageCount, int unit, bool pantone) {
    std::string out = "BT\n";
    std::string heading;
    appendFormat(heading, "Tovanex Testchart - %s", title ? title : "");
    double titleSize = 12;
    double smallSize = 10;
    double width = textWidth(titleFont, titleSize, heading);
    const double room = pageWidth - chartMM(23);
    // Both sizes shrink by the same factor: a 600 point heading with 500 points of room takes the
    // title from 12 to 10 and the small text from 10 to about 8.3. The width is then measured
    // again, as the centring needs the new value.
    if (width > room && width > 0) {
        const double scale = room / width;
        titleSize *= scale;
        smallSize *= scale;
        width = textWidth(titleFont, titleSize, heading);
    }
    showText(out, titleFont, titleSize, (pageWidth - width) / 2, pageHeight - titleSize - margin,
             heading);
    std::string text;
    appendFormat(text, "%d", columns);
    // The column count stands at the top right and the row count at the bottom left.
    showText(out, smallFont, smallSize,
             pageWidth - textWidth(smallFont, smallSize, text) - 2 * margin,
             pageHeight - smallSize - margin, text);
    text.clear();
    appendFormat(text, "%d", rows);
    showText(out, smallFont, smallSize, 2 * margin, 2 * margin, text);
    if (pantone) {
        const std::string first =
            "PANTONE Colors displayed here may not match PANTONE-identified standards.";
        const std::string second = "Consult current PANTONE Color Publications for accurate color.";
        showText(out, smallFont, smallSize,
                 (pageWidth - textWidth(smallFont, smallSize, first)) / 2, 1.7 * smallSize + margin,
                 first);
        showText(out, smallFont, smallSize,
                 (pageWidth - textWidth(smallFont, smallSize, second)) / 2,
                 0.5 * smallSize + margin, second);
    }
    // The page's size in the chart's unit: points by 1 (no name) for a unit not listed.
    struct Unit {
        double factor;
        const char* name;
    };
    // The unit argument is an index into this table, so the order of the entries must stay. Each
    // factor multiplies points: 595 points are 209.9 mm.
    static const Unit kUnits[] = {
        {25.4 / 72, "mm"}, {2.54 / 72, "cm"}, {1, "pt"}, {1.0 / 72, "inch"}, {25400.0 / 72, "um"}};
    const Unit shown = unit >= 0 && unit < 5 ? kUnits[unit] : Unit{1, ""};
    const double factor = shown.factor;
    const char* unitName = shown.name;
    text.clear();
    // pageIndex counts from 0 and is printed from 1, for example "1/3  209.9 x 297.0 mm  #480".
    appendFormat(text, "%d/%d  %.1lf x %.1lf %s  #%d", pageIndex + 1, pageCount, pageWidth * factor,
                 pageHeight * factor, unitName, patches);
    showText(out, smallFont, smallSize, (pageWidth - textWidth(smallFont, smallSize, text)) / 2,
             pageHeight - titleSize - smallSize - margin, text);
    out += "ET\n";
    return put(buffer, out);
}

// Turns the collected operators into the page's content and adds the resources they name. Call it
// once all patches and texts of the page are in the buffer. It returns false only when the buffer
// yields no stream.
bool finishChartPage(PDFContentBuf& buffer, PDDoc doc, int32_t n, PDFFont& titleFont,
                     PDFFont& smallFont, PDFCSpace& placeholder, int columns, int rows, int patches,
                     double patchWidth, double gap, ChartKind kind) {
    CosDoc cos = PDDocGetCosDoc(doc);
    PageHolder page(doc, n);
    CosObj pageObj = page.obj();
    CosObj resources = pdfPageResources(cos, pageObj);
    CosObj spaces =
        pdfDictGetOrNewDict(cos, resources, ASAtomFromString("ColorSpace"), {.sizeHint = 4});
    PDFCSpace lab;
    const double white[3] = {0.9642, 1.0, 0.8249};
    // These are the limits of a* and b*; in PDF, L* always runs from 0 to 100.
    const double range[4] = {-128, 127, -128, 127};
    lab.makeCIEBased(cos, PDFCSpace::kLab, white, range);
    pdfDictPut(spaces, "CL", lab.object());
    if (placeholder.IsSeparationOrDeviceN()) {
        // The placeholder is the space of the n-channel operands themselves.
        pdfDictPut(spaces, "CM", pdfCloneObject(cos, placeholder.object()));
        // With the space back to gray, the first n-channel colour drawn next builds a new one from
        // its own channels instead of reusing this page's.
        placeholder.setDeviceSpace(PDFCSpace::kDeviceGray);
    }
    CosObj fonts = pdfDictGetOrNewDict(cos, resources, ASAtomFromString("Font"), {.sizeHint = 2});
    CosDictPut(fonts, titleFont.name(), titleFont.object());
    // One font may serve as both title and small font, in which case a single entry is enough.
    if (smallFont.name() != titleFont.name())
        CosDictPut(fonts, smallFont.name(), smallFont.object());
    ASStm stm = buffer.getStream();
    if (!stm)
        return false;
    CosObj attrs = CosNewDict(cos, false, 2);
    pdfDictPut(attrs, "Filter", CosNewName(cos, false, ASAtomFromString("FlateDecode")));
    // The buffer holds plain operators, so they are passed as decoded data, and the Filter entry
    // has them stored Flate-compressed.
    CosObj contents = pdfNewStreamFrom(cos, stm, StreamBytes::Decoded, attrs, CosNewNull(), -1);
    // This replaces the page's Contents entry, so whatever content the page had before is no
    // longer drawn.
    pdfDictPut(pageObj, "Contents", contents);
    // The reset has to follow the creation of the stream, which reads its bytes from this buffer.
    buffer.reset();
    CosObj tools = pdfToolsRecordMade(cos, pageObj, {.indirect = true, .sizeHint = 2});
    CosObj chart = CosNewDict(cos, false, 7);
    pdfDictPut(chart, "Version", CosNewString(cos, false, "21.00.018", 9));
    pdfDictPut(chart, "NCol", CosNewInteger(cos, false, columns));
    pdfDictPut(chart, "NRow", CosNewInteger(cos, false, rows));
    pdfDictPut(chart, "NPatch", CosNewInteger(cos, false, patches));
    pdfDictPut(chart, "PWidth", CosNewDouble(cos, false, patchWidth));
    // The gap is recorded only when there is one, so a reader of the record must take a missing
    // "PDist" as 0.
    if (gap != 0)
        pdfDictPut(chart, "PDist", CosNewDouble(cos, false, gap));
    if (kind == ChartKind::ReaderChart)
        pdfDictPut(chart, "iSis", CosNewBoolean(cos, false, true));
    pdfDictPut(tools, "Testchart", chart);
    // The dictionary was edited directly, so the library is told that its view of the page's
    // contents is out of date.
    PDPageNotifyContentsDidChangeEx(page.get(), true);
    return true;
}
