// fpsample: writes the sample document of the main job: A4 pages with process and spot colours,
// overprint, CMYK black text, bleed and trim boxes, and a page of what a press cannot print as
// it is: RGB vector art and text, an RGB image, an RGB image with an embedded (wide-gamut)
// profile, a gray image and a printable form field whose appearance is RGB.
#include <lcms2.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Holds object bodies in memory and lays out the file only in finish(). An object's number is its
// index plus 1, so it is fixed once add() returns; a caller can reserve a number with an empty
// body, refer to it, and fill it in later with set().
class PdfWriter {
public:
    // Returns the 1-based object number: the first call gives 1. The zero pushed to offsets_ keeps
    // both vectors the same length until finish() fills in the real position.
    int add(const std::string& body) {
        offsets_.push_back(0);
        bodies_.push_back(body);
        return static_cast<int>(bodies_.size());
    }
    // /Length counts the data alone, not the newline before endstream. Binary data with zero bytes
    // passes intact, since std::string carries its own size.
    int addStream(const std::string& dict, const std::string& data) {
        return add("<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                   data + "\nendstream");
    }
    // num must be a number that add() returned; there is no range check on the index.
    void set(int num, const std::string& body) { bodies_[static_cast<size_t>(num - 1)] = body; }

    std::string finish(int root, int info) {
        // The four bytes above 127 in the second line mark the file as binary for tools that would
        // otherwise treat it as text.
        std::string out = "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n";
        for (size_t i = 0; i < bodies_.size(); ++i) {
            // Taken just before the object header is appended, so it is the byte position where "N
            // 0 obj" starts. Nothing may be put in front of out afterwards, or every offset
            // shifts.
            offsets_[i] = out.size();
            out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
        }
        size_t xref = out.size();
        // The count includes the free entry 0 that heads the table, so three objects give "0 4".
        // /Size in the trailer follows the same rule.
        out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n";
        char line[32];
        for (size_t off : offsets_) {
            // A cross-reference entry must be exactly 20 bytes, because readers find entry N by
            // multiplying: 10 digits, space, 5 digits, space, n, space, newline.
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " +
               std::to_string(root) + " 0 R /Info " + std::to_string(info) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::vector<size_t> offsets_;
    std::vector<std::string> bodies_;
};

// Makes a zlib stream, the format /FlateDecode expects. An empty result means failure, since even
// empty input compresses to a few bytes of header and checksum.
std::string deflate(const std::string& data) {
    // compressBound gives the worst-case size, so the buffer is large enough for any input.
    // compress2 then overwrites size with the length really used, and the string is cut to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  9) != Z_OK)
        return std::string();
    out.resize(size);
    return out;
}

// An image XObject of w x h samples, deflated; the caller gives the samples in row order.
int addImage(PdfWriter& w, int width, int height, const std::string& space,
             const std::string& samples) {
    // samples must hold width x height x components bytes with no row padding. space goes into the
    // dictionary as written, so it may be a name such as /DeviceRGB or an array such as the
    // ICCBased one.
    return w.addStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                           " /Height " + std::to_string(height) + " /ColorSpace " + space +
                           " /BitsPerComponent 8 /Filter /FlateDecode",
                       deflate(samples));
}

// A photo-like test card: hue across, lightness down, a neutral ramp along the bottom rows.
std::string rgbCard(int width, int height) {
    std::string out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // hue runs from 0 up to but not including 6; light falls from 1 in the top row to 0 in
            // the last. The division needs a height of at least 2.
            const double hue = 6.0 * x / width, light = 1.0 - double(y) / (height - 1);
            double rgb[3];
            for (int c = 0; c < 3; ++c) {
                // The channels use the same curve shifted by 4, 2 and 0. At hue 0, d is 1, 1, 3,
                // which clamps to 0, 0, 1: blue. At hue 2, d is 3, 1, 1: red. At hue 4 the result
                // is green.
                const double d = std::fabs(std::fmod(hue + 4.0 * (2 - c) / 2, 6.0) - 3.0);
                rgb[c] = std::fmin(1.0, std::fmax(0.0, d - 1.0));
            }
            // With 64 rows, 64 / 6 is 10, so rows 54 to 63 are neutral. They ignore light and give
            // all three channels the same value, from 0 at the left to 255 at the right.
            const bool neutral = y >= height - height / 6;
            for (double v : rgb) {
                const double value = neutral ? double(x) / (width - 1) : v * light;
                out.push_back(static_cast<char>(std::lround(value * 255)));
            }
        }
    return out;
}

// Rises from 0 to 255 across a row and by 2 levels per row, wrapping at 256: the last column of
// row 1 is 255 + 2 = 257, stored as 1. width must be at least 2.
std::string grayRamp(int width, int height) {
    std::string out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(static_cast<char>((x * 255 / (width - 1) + y * 2) % 256));
    return out;
}

// The bytes of an RGB profile with the primaries of Adobe RGB (1998), a wider gamut than
// sRGB's: what a camera or a layout program embeds.
std::string wideGamutProfile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // 563 / 256 is 2.19921875, the exact gamma of Adobe RGB (1998). One curve serves all three
    // channels.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
    // The profile holds its own copy of the curve, so it can go here, ahead of the null check, and
    // is released on both paths.
    cmsFreeToneCurve(gamma);
    if (!h)
        return std::string();
    // Set before the description is written, because ICC version 2 stores descriptions in a
    // different tag type from version 4.
    cmsSetProfileVersion(h, 2.1);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "Wide-gamut RGB (Adobe RGB (1998) primaries)");
    cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    std::string bytes;
    // The first call, with a null buffer, only asks for the size; the second fills the buffer. If
    // either fails, bytes ends up empty, which main takes as an error.
    if (cmsSaveProfileToMem(h, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(h, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(h);
    return bytes;
}

} // namespace

// Exits with 2 for wrong usage and 1 when the profile or the output file fails. Objects that refer
// to each other are reserved first and filled in after the page loop.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fpsample OUT.pdf\n");
        return 2;
    }
    const std::string profile = wideGamutProfile();
    if (profile.empty()) {
        std::fprintf(stderr, "fpsample: cannot make the embedded profile\n");
        return 1;
    }
    PdfWriter w;
    // The catalog and page tree get their numbers now because each page names its parent, while
    // the list of pages is complete only after the loop.
    int catalog = w.add("");
    int pages = w.add("");
    int font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                     "/WinAnsiEncoding >>");
    // A linear tint function: tint 0.4 gives CMYK 0, 0.12, 0.4, 0. A device without a plate for
    // the spot ink shows this mix instead.
    int tint = w.add("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.3 1 0] /N 1 >>");
    // #20 is the PDF escape for a space, which a name cannot hold directly.
    int spot =
        w.add("[/Separation /PANTONE#20123#20C /DeviceCMYK " + std::to_string(tint) + " 0 R]");
    // OP covers strokes and op covers fills. With OPM 1, a DeviceCMYK component of 0 leaves the
    // ink underneath alone instead of erasing it.
    int gsOp = w.add("<< /Type /ExtGState /OP true /op true /OPM 1 >>");
    int iccStream =
        w.addStream("/N 3 /Alternate /DeviceRGB /Filter /FlateDecode", deflate(profile));
    const std::string icc = "[/ICCBased " + std::to_string(iccStream) + " 0 R]";
    // This image and the next carry identical samples, so any difference between them in the
    // output comes from the colour space alone.
    const int rgbImage = addImage(w, 96, 64, "/DeviceRGB", rgbCard(96, 64));
    const int iccImage = addImage(w, 96, 64, icc, rgbCard(96, 64));
    const int grayImage = addImage(w, 96, 64, "/DeviceGray", grayRamp(96, 64));
    // A printable text field: an RGB box with an RGB entry, as a form designer draws it.
    const std::string fieldLook = "q 0.92 0.95 1 rg 0 0 240 28 re f 0.1 0.3 0.7 RG 1 w "
                                  "0.5 0.5 239 27 re S Q /Tx BMC q BT /Helv 14 Tf 0.1 0.2 0.6 rg "
                                  "6 8 Td (Folioprep sample) Tj ET Q EMC";
    // The BBox is 240 x 28, the same size as the field's /Rect (296 - 56 by 358 - 330), so the
    // look is drawn unscaled. /Helv has to be in the form's own resources for its text to find the
    // font.
    const int fieldAppearance =
        w.addStream("/Type /XObject /Subtype /Form /BBox [0 0 240 28] /Resources << /Font << "
                    "/Helv " +
                        std::to_string(font) + " 0 R >> >>",
                    fieldLook);
    // Reserved because the last page lists the field in /Annots, while the field's /P needs that
    // page's number.
    const int field = w.add("");
    const char* titles[] = {"Folioprep sample: process colours", "Folioprep sample: spot colour",
                            "Folioprep sample: overprint",
                            "Folioprep sample: RGB and gray art, images, a form field"};
    std::string kids;
    // Must agree with the number of titles and with the branches below: the final else draws the
    // last page, which also receives the field.
    const int n = 4;
    int lastPage = 0;
    for (int i = 0; i < n; ++i) {
        std::string c;
        c += "q 0 0 0 1 k BT /F1 18 Tf 56 780 Td (" + std::string(titles[i]) + ") Tj ET Q\n";
        c += "q 0 0 0 1 k BT /F1 10 Tf 56 760 Td (Page " + std::to_string(i + 1) + " of " +
             std::to_string(n) + ") Tj ET Q\n";
        std::string resources = "/Font << /F1 " + std::to_string(font) + " 0 R >>";
        if (i == 0) {
            const char* inks[] = {"1 0 0 0 k", "0 1 0 0 k", "0 0 1 0 k", "0 0 0 1 k"};
            // The bars start at x = 56, 181, 306 and 431; each is 110 wide, leaving gaps of 15.
            for (int k = 0; k < 4; ++k)
                c += std::string("q ") + inks[k] + " " + std::to_string(56 + k * 125) +
                     " 500 110 200 re f Q\n";
        } else if (i == 1) {
            // The 40% patch lies wholly inside the full-tint one and, without overprint, replaces
            // it there.
            c += "q /CS0 cs 1 scn 56 400 480 300 re f 0.4 scn 96 440 400 220 re f Q\n";
            resources += " /ColorSpace << /CS0 " + std::to_string(spot) + " 0 R >>";
        } else if (i == 2) {
            c += "q 1 0 0 0 k 100 300 250 250 re f Q\n";
            // Overlaps the cyan square in x 220 to 350, y 380 to 550. Its cyan component is 0, so
            // under GS0 the overlap keeps the cyan and prints both inks.
            c += "q /GS0 gs 0 1 0 0 k 220 380 250 250 re f Q\n";
            resources += " /ExtGState << /GS0 " + std::to_string(gsOp) + " 0 R >>";
        } else {
            // RGB vector art: fills, a neutral, a stroke and RGB text.
            c += "q 0.85 0.1 0.1 rg 56 600 120 120 re f 0.1 0.45 0.85 rg 196 600 120 120 re f "
                 "0.2 0.7 0.3 rg 336 600 120 120 re f 0.6 0.6 0.6 rg 476 600 120 120 re f Q\n";
            c += "q 0.9 0.5 0.1 RG 6 w 56 580 m 596 580 l S Q\n";
            c += "q 0.1 0.2 0.6 rg BT /F1 14 Tf 56 550 Td (RGB text, an RGB image, an RGB image "
                 "with its own profile and a gray image:) Tj ET Q\n";
            // cm scales the unit square an image fills to 168 x 112, the same 3:2 shape as 96 x 64
            // samples, so nothing is stretched.
            c += "q 168 0 0 112 56 410 cm /Im0 Do Q\n";
            c += "q 168 0 0 112 242 410 cm /Im1 Do Q\n";
            c += "q 168 0 0 112 428 410 cm /Im2 Do Q\n";
            c += "q 0 0 0 1 k BT /F1 10 Tf 56 380 Td (A form field below prints with its RGB "
                 "look:) Tj ET Q\n";
            resources += " /XObject << /Im0 " + std::to_string(rgbImage) + " 0 R /Im1 " +
                         std::to_string(iccImage) + " 0 R /Im2 " + std::to_string(grayImage) +
                         " 0 R >>";
        }
        // Crop marks at the four trim corners, in the slug outside the bleed.
        c += "q 0 0 0 1 K 0.25 w "
             "0 28.35 m 16 28.35 l S 28.35 0 m 28.35 16 l S "
             "635.97 28.35 m 651.97 28.35 l S 623.62 0 m 623.62 16 l S "
             "0 870.24 m 16 870.24 l S 28.35 882.58 m 28.35 898.58 l S "
             "635.97 870.24 m 651.97 870.24 l S 623.62 882.58 m 623.62 898.58 l S Q\n";
        int content = w.addStream("", c);
        std::string annots = i == n - 1 ? " /Annots [" + std::to_string(field) + " 0 R]" : "";
        // The trim box is inset 28.35 points (10 mm) and measures 595.27 x 841.89, which is A4.
        // The bleed box reaches 8.51 points, or 3 mm, beyond it.
        int page =
            w.add("<< /Type /Page /Parent " + std::to_string(pages) +
                  " 0 R /MediaBox [0 0 651.97 898.58] /BleedBox [19.84 19.84 632.13 "
                  "878.74] /TrimBox [28.35 28.35 623.62 870.24] /Resources << " +
                  resources + " >> /Contents " + std::to_string(content) + " 0 R" + annots + " >>");
        kids += std::to_string(page) + " 0 R ";
        lastPage = page;
    }
    // /F 4 is the print flag. /MK and /DA repeat the appearance stream's colours, so a viewer that
    // rebuilds the field draws the same look.
    w.set(field, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Folioprep sample) "
                 "/F 4 /Rect [56 330 296 358] /P " +
                     std::to_string(lastPage) +
                     " 0 R /DA (/Helv 14 Tf 0.1 0.2 0.6 rg) /MK << /BG [0.92 0.95 1] /BC [0.1 "
                     "0.3 0.7] >> /AP << /N " +
                     std::to_string(fieldAppearance) + " 0 R >> >>");
    w.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) +
                       " 0 R /AcroForm << /Fields [" + std::to_string(field) +
                       " 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " + std::to_string(font) +
                       " 0 R >> >> >> >>");
    w.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    int info = w.add("<< /Title (Folioprep sample) /Producer (fpsample) >>");
    std::string pdf = w.finish(catalog, info);
    // Binary mode matters: newline translation would move every object away from its recorded
    // offset.
    FILE* f = std::fopen(argv[1], "wb");
    // fclose is checked too, because buffered bytes may reach the disk only then.
    if (!f || std::fwrite(pdf.data(), 1, pdf.size(), f) != pdf.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
