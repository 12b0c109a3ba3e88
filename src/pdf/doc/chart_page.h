// The pieces of test-chart and colour-sheet pages: patches with their labels, the page texts,
// finishing a page (resources, contents, chart record) and the chart definition file of the
// automatic chart reader. Lengths are PDF points.
#pragma once

#include <cstdint>

#include "fpsdk/calls.h"

class FilePath;
class PDFContentBuf;
class PDFCSpace;
class PDFFont;
class SColor;

// Millimetres in points.
constexpr double chartMM(double mm) {
    return mm * 72.0 / 25.4;
}

// A font of the chart pages: its resource name and its base font (for text widths).
struct ChartFont {
    const char* resource;
    const char* baseName;
};

// Writes the chart definition file (lengths in points, written in millimetres); false unless
// every byte was written.
bool writeChartDefinition(const FilePath& path, int columns, int rows, double patch,
                          double chartWidth, double barHeight, double barDistance,
                          double firstRowGap, double markerWidth, double markerMargin);
// The patch of the colour at x, y. The first n-channel colour makes the placeholder a DeviceN
// space over its channels (the "CM" space); n-channel colours over other channels are drawn
// through their CMYK. ownSpace: the resource name of the colour's own
// colour space, or null. Labels need a label font and a label size above 0.5.
struct PatchLabels {
    bool names = false;
    bool values = false;
};
bool drawChartPatch(PDFContentBuf& buffer, SColor& color, double x, double y, double size,
                    PDFCSpace& placeholder, bool asLab, CosDoc doc, const ChartFont* labelFont,
                    double labelSize, const char* ownSpace, PatchLabels labels);
// The title, the column and row counts, the PANTONE notice and the footer of a page.
bool writeChartPageText(PDFContentBuf& buffer, const char* title, const ChartFont& titleFont,
                        const ChartFont& smallFont, double pageWidth, double pageHeight,
                        double margin, int rows, int columns, int patches, int pageIndex,
                        int pageCount, int unit, bool pantone);
// Gives page n of the document the chart resources (Lab space "CL", the placeholder as "CM",
// the two fonts), the buffer as its contents and its "Testchart" record (a measuring chart's
// marked "iSis" for the chart reader); the buffer is emptied. False after a host error (not
// caught here).
enum class ChartKind : bool { ColorSheet, ReaderChart };
bool finishChartPage(PDFContentBuf& buffer, PDDoc doc, int32_t n, PDFFont& titleFont,
                     PDFFont& smallFont, PDFCSpace& placeholder, int columns, int rows, int patches,
                     double patchWidth, double gap, ChartKind kind);
