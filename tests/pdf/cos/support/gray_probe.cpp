/*
 * Paints a function through an 8-bit image with gs and compares the pixels with what evaluate()
 * gives for the same inputs. probeOf and probeInputs hold one sample layout twice, as bytes for
 * the image and as numbers for the function, so they have to change together. A test calls
 * writeProbePage, saves the document, then calls renderProbe and expectMatchesProbe, with the same
 * inputs value in each.
 */
#include "pdf/cos/support/gray_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_func.h"
#include "support/test_support.h"

namespace costest {

namespace {

// Eight levels per input for three inputs: k x 255 / 7, rounded.
const int kLevels8[8] = {0, 36, 73, 109, 146, 182, 219, 255};

// samples holds w x h x inputs bytes, the components of one pixel side by side and the rows
// without padding.
struct Probe {
    int w, h;
    std::string samples;
};

Probe probeOf(int inputs) {
    Probe p{256, 1, {}};
    if (inputs == 1) {
        for (int i = 0; i < 256; ++i)
            p.samples.push_back(static_cast<char>(i));
        return p;
    }
    if (inputs == 3) {
        p = {64, 8, {}};
        // Sample i is a + 8 * b + 64 * c, so at 64 pixels a row each c fills one row.
        for (int c = 0; c < 8; ++c)
            for (int b = 0; b < 8; ++b)
                for (int a = 0; a < 8; ++a)
                    for (int level : {a, b, c})
                        p.samples.push_back(static_cast<char>(kLevels8[level]));
        return p;
    }
    p = {16, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            p.samples.push_back(static_cast<char>(x * 17));
            p.samples.push_back(static_cast<char>(y * 17));
        }
    return p;
}

// The inputs of sample i, in the order the image lays them out.
void probeInputs(int inputs, int i, double in[3]) {
    if (inputs == 1) {
        in[0] = i / 255.0;
        return;
    }
    // Undoes the loops of probeOf: i = 75 gives levels 3, 1 and 1, that is 109, 36 and 36 over
    // 255.
    if (inputs == 3) {
        in[0] = kLevels8[i % 8] / 255.0;
        in[1] = kLevels8[i / 8 % 8] / 255.0;
        in[2] = kLevels8[i / 64] / 255.0;
        return;
    }
    // The operators run left to right: i = 35 is column 3, row 2, giving 51 / 255 = 0.2 and 34 /
    // 255.
    in[0] = i % 16 * 17 / 255.0;
    in[1] = i / 16 * 17 / 255.0;
}

} // namespace

void writeProbePage(TestDoc& doc, CosObj function, int inputs) {
    const Probe p = probeOf(inputs);
    CosDoc c = doc.cos();
    CosObj page = doc.page(0);
    CosDictPutKeyString(page, "MediaBox",
                        numbers(c, {0, 0, static_cast<double>(p.w), static_cast<double>(p.h)}));
    CosObj cs = CosNewArray(c, false, 4);
    if (inputs == 1) {
        CosArrayPut(cs, 0, name(c, "Separation"));
        CosArrayPut(cs, 1, name(c, "Tint"));
    } else {
        CosArrayPut(cs, 0, name(c, "DeviceN"));
        CosObj names = CosNewArray(c, false, inputs);
        const char* const inks[3] = {"InkA", "InkB", "InkC"};
        for (int i = 0; i < inputs; ++i)
            CosArrayPut(names, i, name(c, inks[i]));
        CosArrayPut(cs, 1, names);
    }
    CosArrayPut(cs, 2, name(c, "DeviceGray"));
    // The alternate is DeviceGray, so the function's first output is the painted gray;
    // probeFunction reads the function back from index 3.
    CosArrayPut(cs, 3, function);
    CosObj attrs = CosNewDict(c, false, 6);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(c, p.w));
    CosDictPutKeyString(attrs, "Height", integer(c, p.h));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(attrs, "ColorSpace", cs);
    CosObj xobjects = CosNewDict(c, false, 1);
    CosDictPutKeyString(xobjects, "Im", stream(c, p.samples, attrs));
    CosObj res = CosNewDict(c, false, 1);
    CosDictPutKeyString(res, "XObject", xobjects);
    CosDictPutKeyString(page, "Resources", res);
    // An image fills the unit square, so the matrix stretches it over the whole page; its first
    // row lands at the top, where the pixels of the output also begin.
    const std::string content =
        "q " + std::to_string(p.w) + " 0 0 " + std::to_string(p.h) + " 0 0 cm /Im Do Q";
    CosDictPutKeyString(page, "Contents", stream(c, content, CosNewDict(c, false, 1)));
}

std::vector<int> renderProbe(const std::filesystem::path& pdf, int inputs) {
    const Probe p = probeOf(inputs);
    return renderGray(pdf, p.w, p.h);
}

std::vector<int> renderGray(const std::filesystem::path& pdf, int w, int h) {
    const auto out = pdf.parent_path() / (pdf.stem().string() + ".pgm");
    // Interpolation is off so that neighbouring samples don't blend into each other's pixels.
    const auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                       "-sDEVICE=pgmraw", "-r72", "-dInterpolateControl=0",
                                       "-sOutputFile=" + out.string(), pdf.string()});
    if (r.exitCode != 0)
        return {};
    const std::string data = fptest::readFile(out);
    // The image is the last w x h bytes: the header may hold a comment line.
    const size_t need = static_cast<size_t>(w) * h;
    // Also keeps the unsigned data.size() - need below from wrapping round.
    if (data.size() < need)
        return {};
    std::vector<int> px;
    for (size_t i = data.size() - need; i < data.size(); ++i)
        px.push_back(static_cast<unsigned char>(data[i]));
    return px;
}

CosObj probeFunction(TestDoc& doc) {
    CosObj image = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(doc.page(0), "Resources"), "XObject"), "Im");
    return CosArrayGet(CosDictGetKeyString(image, "ColorSpace"), 3);
}

int expectMatchesProbe(PDFFunc& f, int inputs, const std::vector<int>& px) {
    int worst = 0;
    for (int i = 0; i < static_cast<int>(px.size()); ++i) {
        double in[3] = {}, out[32] = {};
        probeInputs(inputs, i, in);
        if (!f.evaluate(in, out)) {
            ADD_FAILURE() << "no value at sample " << i;
            // One more than two 8-bit levels can differ by, so it can't pass for a measured
            // difference.
            return 256;
        }
        // An output of 0.5 becomes 127.5 and rounds to 128, so pixels 127 to 129 agree with it.
        const int ours = static_cast<int>(std::lround(out[0] * 255));
        const int diff = std::abs(ours - px[i]);
        worst = std::max(worst, diff);
        EXPECT_LE(diff, 1) << "sample " << i << " (" << in[0] << ", " << in[1] << ", " << in[2]
                           << ") ours " << ours << " gs " << px[i];
    }
    return worst;
}

} // namespace costest
