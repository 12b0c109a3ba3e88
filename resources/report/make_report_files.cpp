// Writes the installation files of the preflight report:
//   Icons.pdf   page 1: the marks of report lines as image XObjects "Im1" (fixed, a blue
//               circle with a tick), "Im2" (information, a green circle with an "i"), "Im3"
//               (warning, a yellow triangle with "!") and "Im4" (error, a red circle with a
//               cross); page 2: the winding pictures "xc1" to "xc8" of the job data, a roll
//               with the web leaving above (1-4) or below (5-8) and an arrow giving the print's
//               head (up, right, down, left).
//   Report.pdf  the background of report pages: A4 with a light band above the header rule
//               and below the footer rule.
// Every page shows its images, so the files can be checked by eye.
//
// Usage: fp_make_report_files OUTPUT_FOLDER
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/in_process_tables.h"
#include "fpsdk/calls.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

CosObj name(CosDoc doc, const char* text) {
    return CosNewName(doc, false, ASAtomFromString(text));
}

struct RGB {
    unsigned char r, g, b;
};

// An RGB image of size x size pixels painted by the function (x, y in 0..1, y up).
CosObj makeImage(CosDoc doc, int width, int height,
                 const std::function<RGB(double, double)>& paint) {
    std::string samples;
    samples.reserve(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const RGB c = paint((col + 0.5) / width, 1 - (row + 0.5) / height);
            samples.push_back(static_cast<char>(c.r));
            samples.push_back(static_cast<char>(c.g));
            samples.push_back(static_cast<char>(c.b));
        }
    }
    CosObj attrs = CosNewDict(doc, false, 8);
    pdfDictPut(attrs, "Type", name(doc, "XObject"));
    pdfDictPut(attrs, "Subtype", name(doc, "Image"));
    pdfDictPut(attrs, "Width", CosNewInteger(doc, false, width));
    pdfDictPut(attrs, "Height", CosNewInteger(doc, false, height));
    pdfDictPut(attrs, "ColorSpace", name(doc, "DeviceRGB"));
    pdfDictPut(attrs, "BitsPerComponent", CosNewInteger(doc, false, 8));
    pdfDictPut(attrs, "Filter", name(doc, "FlateDecode"));
    return pdfNewStreamFromBytes(doc, samples.data(), samples.size(), StreamBytes::Decoded, attrs);
}

double distance(double x0, double y0, double x1, double y1) {
    return std::hypot(x1 - x0, y1 - y0);
}

// Distance of the point from the segment a-b.
double segmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return distance(x, y, ax + t * dx, ay + t * dy);
}

const RGB kWhite{255, 255, 255};
const RGB kBlack{0, 0, 0};

RGB fixedIcon(double x, double y) {
    if (distance(x, y, 0.5, 0.5) > 0.48)
        return kWhite;
    const bool tick = segmentDistance(x, y, 0.25, 0.5, 0.42, 0.3) < 0.07 ||
                      segmentDistance(x, y, 0.42, 0.3, 0.76, 0.72) < 0.07;
    return tick ? kWhite : RGB{0, 90, 200};
}

RGB infoIcon(double x, double y) {
    if (distance(x, y, 0.5, 0.5) > 0.48)
        return kWhite;
    const bool letter =
        distance(x, y, 0.5, 0.76) < 0.07 || (std::fabs(x - 0.5) < 0.06 && y > 0.2 && y < 0.62);
    return letter ? kWhite : RGB{0, 150, 60};
}

RGB warningIcon(double x, double y) {
    // A triangle standing on its base.
    const double half = 0.5 * (0.95 - y) / 0.9;
    if (y < 0.05 || y > 0.95 || std::fabs(x - 0.5) > half)
        return kWhite;
    const bool mark =
        distance(x, y, 0.5, 0.17) < 0.06 || (std::fabs(x - 0.5) < 0.05 && y > 0.3 && y < 0.7);
    return mark ? kBlack : RGB{250, 200, 0};
}

RGB errorIcon(double x, double y) {
    if (distance(x, y, 0.5, 0.5) > 0.48)
        return kWhite;
    const bool cross = segmentDistance(x, y, 0.3, 0.3, 0.7, 0.7) < 0.07 ||
                       segmentDistance(x, y, 0.3, 0.7, 0.7, 0.3) < 0.07;
    return cross ? kWhite : RGB{210, 20, 20};
}

// Winding n (1..8): the roll on the left, the web leaving it above or below towards the right,
// an arrow on the web pointing to the print's head.
RGB windingPicture(int n, double x, double y) {
    const double rx = 0.25, ry = 0.5, r = 0.2;
    const double d = distance(x, y, rx, ry);
    if (d < r && d > r - 0.04)
        return kBlack;
    if (d < 0.04)
        return kBlack;
    const bool outside = n <= 4;
    const double webY = outside ? ry + r - 0.02 : ry - r + 0.02;
    if (x > rx && x < 0.97 && std::fabs(y - webY) < 0.025)
        return kBlack;
    // The arrow in the web's field, beside the web.
    const double ax = 0.7, ay = outside ? 0.45 : 0.55;
    static const double dirs[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const double* dir = dirs[(n - 1) % 4];
    const double tipX = ax + 0.14 * dir[0], tipY = ay + 0.14 * dir[1];
    const double tailX = ax - 0.14 * dir[0], tailY = ay - 0.14 * dir[1];
    const double px = -dir[1], py = dir[0];
    const bool shaft = segmentDistance(x, y, tailX, tailY, tipX, tipY) < 0.025;
    const bool head = segmentDistance(x, y, tipX, tipY, tipX - 0.08 * dir[0] + 0.07 * px,
                                      tipY - 0.08 * dir[1] + 0.07 * py) < 0.025 ||
                      segmentDistance(x, y, tipX, tipY, tipX - 0.08 * dir[0] - 0.07 * px,
                                      tipY - 0.08 * dir[1] - 0.07 * py) < 0.025;
    return shaft || head ? RGB{200, 0, 0} : kWhite;
}

bool save(PDDoc doc, const std::string& file) {
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path = pdfPathFromCString(fs, file.c_str());
    PDDocSaveParams params{};
    params.size = sizeof params;
    params.saveFlags = PDSaveFull | PDSaveCollectGarbage;
    params.newPath = path;
    params.fileSys = fs;
    PDDocSaveWithParams(doc, &params);
    ASFileSysReleasePath(fs, path);
    return true;
}

// A page of the images in a row, each shown at size x size points.
void imagePage(PDDoc doc, int after, const std::vector<std::pair<std::string, CosObj>>& images,
               double width, double height) {
    CosDoc cos = PDDocGetCosDoc(doc);
    const ASFixedRect box{0, static_cast<ASFixed>(842 << 16), static_cast<ASFixed>(595 << 16), 0};
    PDPage page = PDDocCreatePage(doc, after, box);
    CosObj xobjects = CosNewDict(cos, false, static_cast<ASTArraySize>(images.size()));
    std::string content;
    double x = 50;
    for (const auto& [key, image] : images) {
        pdfDictPut(xobjects, key.c_str(), image);
        char line[128];
        std::snprintf(line, sizeof line, "q %.0f 0 0 %.0f %.0f 700 cm /%s Do Q\n", width, height, x,
                      key.c_str());
        content += line;
        x += width + 10;
    }
    CosObj resources = CosNewDict(cos, false, 1);
    pdfDictPut(resources, "XObject", xobjects);
    pdfDictPut(PDPageGetCosObj(page), "Resources", resources);
    pdfDictPut(PDPageGetCosObj(page), "Contents",
               pdfNewTextStream(cos, content, StreamPacking::Flate));
    PDPageRelease(page);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    fphost::bindInProcessTables();
    int status = 0;

    PDDoc icons = PDDocCreate();
    DURING
    CosDoc cos = PDDocGetCosDoc(icons);
    imagePage(icons, -1,
              {{"Im1", makeImage(cos, 32, 32, fixedIcon)},
               {"Im2", makeImage(cos, 32, 32, infoIcon)},
               {"Im3", makeImage(cos, 32, 32, warningIcon)},
               {"Im4", makeImage(cos, 32, 32, errorIcon)}},
              24, 24);
    std::vector<std::pair<std::string, CosObj>> windings;
    for (int n = 1; n <= 8; ++n)
        windings.emplace_back(
            "xc" + std::to_string(n),
            makeImage(cos, 64, 48, [n](double x, double y) { return windingPicture(n, x, y); }));
    imagePage(icons, 0, windings, 48, 36);
    save(icons, folder + "/Icons.pdf");
    HANDLER
    std::fprintf(stderr, "Icons.pdf: host error %d\n", static_cast<int>(ERRORCODE));
    status = 1;
    END_HANDLER
    PDDocClose(icons);

    PDDoc background = PDDocCreate();
    DURING
    CosDoc cos = PDDocGetCosDoc(background);
    // A4 as the report writes it (595.275 x 841.89).
    const ASFixedRect box{0, ASFloatToFixed(841.89), ASFloatToFixed(595.275), 0};
    PDPage page = PDDocCreatePage(background, -1, box);
    const std::string content = "q 0.93 g\n0 781.89 595.275 60 re f\n0 0 595.275 36 re f\n"
                                "0.75 g 50 790 495.275 1.5 re f Q\n";
    pdfDictPut(PDPageGetCosObj(page), "Contents",
               pdfNewTextStream(cos, content, StreamPacking::Flate));
    PDPageRelease(page);
    save(background, folder + "/Report.pdf");
    HANDLER
    std::fprintf(stderr, "Report.pdf: host error %d\n", static_cast<int>(ERRORCODE));
    status = 1;
    END_HANDLER
    PDDocClose(background);
    return status;
}
