/*
 * Builds image streams and their colour spaces, puts an image on a page, and turns the output of a
 * plate comparison script into a map. A test makes an image, hands it to placeImage, saves the
 * document itself, and passes two such files to plateDifferences. The image must carry Width and
 * Height before placeImage runs, since the page is sized from them.
 */
#include "pdf/cos/support/image_pages.h"

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace costest {

CosObj imageStream(CosDoc c, CosObj space, int w, int h, int bpc, const std::string& data,
                   CosObj extra) {
    CosObj d = dict(c);
    CosDictPutKeyString(d, "Type", name(c, "XObject"));
    CosDictPutKeyString(d, "Subtype", name(c, "Image"));
    CosDictPutKeyString(d, "Width", integer(c, w));
    CosDictPutKeyString(d, "Height", integer(c, h));
    CosDictPutKeyString(d, "BitsPerComponent", integer(c, bpc));
    CosDictPutKeyString(d, "ColorSpace", space);
    // The extra entries go in last, so one with a key set above replaces that value; a null extra,
    // the default, adds nothing.
    if (CosObjGetType(extra) == CosArray)
        CosDictPutKeyString(d, "Decode", extra);
    else if (CosObjGetType(extra) == CosDict)
        for (const auto& e : pdfEntries(extra))
            CosDictPut(d, CosNameValue(e.key), e.value);
    return stream(c, data, d);
}

std::vector<std::string> colorantsOf(CosObj image) {
    CosObj cs = pdfDictGet(image, "ColorSpace");
    if (CosObjGetType(cs) == CosName)
        return {atomText(cs)};
    // Element 1 is a single name in a Separation array and an array of names in a DeviceN one.
    return nameList(CosArrayGet(cs, 1));
}

void placeImage(CosDoc doc, CosObj page, CosObj image) {
    CosObj attrs = CosStreamDict(image);
    const int w = CosIntegerValue(CosDictGetKeyString(attrs, "Width"));
    const int h = CosIntegerValue(CosDictGetKeyString(attrs, "Height"));
    CosDictPutKeyString(page, "MediaBox", numbers(doc, {0, 0, double(w), double(h)}));
    CosObj xobjects = dict(doc);
    CosDictPutKeyString(xobjects, "Im1", image);
    CosObj res = dict(doc);
    CosDictPutKeyString(res, "XObject", xobjects);
    CosDictPutKeyString(page, "Resources", res);
    const std::string content =
        "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm /Im1 Do Q\n";
    CosDictPutKeyString(page, "Contents", stream(doc, content, dict(doc)));
}

std::map<std::string, int> plateDifferences(const std::filesystem::path& first,
                                            const std::filesystem::path& second,
                                            const std::filesystem::path& work,
                                            const std::string& renames) {
    const auto script = fptest::sourceDir() / "tests/pdf/cos/support/plate_diff.py";
    const auto r = fptest::runProgram({fptest::python3(), script.string(), first.string(),
                                       second.string(), work.string(), renames});
    std::map<std::string, int> out;
    if (r.exitCode != 0) {
        // A failed run gives one entry with the script's output in its key, so it can't be taken
        // for an empty result.
        out["error: " + r.out] = -1;
        return out;
    }
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t end = r.out.find('\n', pos);
        // A last line without a newline runs to the end of the text; pos then passes the size and
        // the loop stops.
        if (end == std::string::npos)
            end = r.out.size();
        const std::string line = r.out.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("only-", 0) == 0) {
            out[line] = -1;
        } else if (const size_t blank = line.rfind(' '); blank != std::string::npos) {
            // The split is at the last blank because ink names may hold blanks: "Deep Blue 12"
            // gives Deep Blue with 12. The last word must start with a number, or std::stoi
            // throws.
            out[line.substr(0, blank)] = std::stoi(line.substr(blank + 1));
        }
    }
    return out;
}

CosObj deviceNSpace(CosDoc doc, const std::vector<std::string>& names) {
    const int n = static_cast<int>(names.size());
    std::vector<ASAtom> atoms;
    std::vector<double> c, m, y, k;
    for (int i = 0; i < n; ++i) {
        atoms.push_back(ASAtomFromString(names[i].c_str()));
        const std::string& s = names[i];
        // The four vectors together hold one CMYK tint per colorant: Magenta gets 0, 1, 0, 0 and a
        // name such as Spot1 gets 0.2, 0.7, 0.1, 0.
        c.push_back(s == "Cyan" ? 1 : s == "Magenta" || s == "Yellow" || s == "Black" ? 0 : 0.2);
        m.push_back(s == "Magenta" ? 1 : s == "Cyan" || s == "Yellow" || s == "Black" ? 0 : 0.7);
        y.push_back(s == "Yellow" ? 1 : s == "Cyan" || s == "Magenta" || s == "Black" ? 0 : 0.1);
        k.push_back(s == "Black" ? 1 : 0);
    }
    PDFCSpace space;
    space.makeDeviceN(doc, ASAtomNull, n, atoms.data(), c.data(), m.data(), y.data(), k.data());
    return space.object();
}

} // namespace costest
