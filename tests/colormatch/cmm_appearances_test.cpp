// Annotation appearances: printable annotations and form fields print their normal appearance
// over the page, so a run converts those of its pages as the page's own content; hidden and
// screen-only annotations, and pages outside the range, keep theirs. Oracles: lcms2's transicc
// for the colours written, mutool trace for what the saved file paints, qpdf/mutool/Ghostscript
// checks.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

CosObj appearance(CosDoc d, const std::string& content, CosObj resources = CosNewNull()) {
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 100, 20}));
    if (CosObjGetType(resources) == CosDict)
        CosDictPutKeyString(attrs, "Resources", resources);
    return stream(d, content, attrs);
}

// An annotation of the page with flags F and the normal appearance (a stream or a dictionary
// of states).
CosObj addAnnot(TestDoc& doc, int page, const char* subtype, int flags, CosObj normal) {
    CosDoc d = doc.cos();
    CosObj annot = dict(d, true);
    CosDictPutKeyString(annot, "Type", name(d, "Annot"));
    CosDictPutKeyString(annot, "Subtype", name(d, subtype));
    CosDictPutKeyString(annot, "Rect", numbers(d, {50, 600, 150, 620}));
    CosDictPutKeyString(annot, "F", integer(d, flags));
    CosObj ap = dict(d);
    CosDictPutKeyString(ap, "N", normal);
    CosDictPutKeyString(annot, "AP", ap);
    CosObj annots = CosDictGetKeyString(doc.page(page), "Annots");
    if (CosObjGetType(annots) != CosArray) {
        annots = CosNewArray(d, false, 4);
        CosDictPutKeyString(doc.page(page), "Annots", annots);
    }
    CosArrayPut(annots, CosArrayLength(annots), annot);
    return annot;
}

CosObj normalOf(CosObj annot) {
    return CosDictGetKeyString(CosDictGetKeyString(annot, "AP"), "N");
}

// The colour spaces mutool's trace of the page paints in.
std::set<std::string> tracedSpaces(const fs::path& file, int page) {
    const auto r = fptest::runProgram({"mutool", "trace", file.string(), std::to_string(page)});
    std::set<std::string> spaces;
    static const std::regex re("colorspace=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), re);
         it != std::sregex_iterator(); ++it)
        spaces.insert((*it)[1].str());
    return spaces;
}

} // namespace

TEST(CMMAppearances, PrintedLooksConvertAsPageContentAndTheRestStay) {
    Engine e(2);
    CosDoc d = e.doc.cos();
    // A text field: RGB box, RGB border and an RGB image in its own resources.
    CosObj fieldRes = dict(d);
    CosObj xobjects = dict(d);
    CosDictPutKeyString(xobjects, "Im0",
                        imageStream(d, 2, 1, "DeviceRGB", "\xe0\x20\x20\x20\x40\xe0"));
    CosDictPutKeyString(fieldRes, "XObject", xobjects);
    const std::string fieldLook = "0.9 0.95 1 rg 0 0 100 20 re f 0.1 0.3 0.7 RG 0 0 100 20 re S "
                                  "q 20 0 0 10 70 5 cm /Im0 Do Q\n";
    CosObj fieldStream = appearance(d, fieldLook, fieldRes);
    CosObj field = addAnnot(e.doc, 0, "Widget", 4, fieldStream);
    CosDictPutKeyString(field, "FT", name(d, "Tx"));
    // A check box: its states, the one shown among them.
    CosObj states = dict(d);
    CosDictPutKeyString(states, "Yes", appearance(d, "0 0 1 rg 2 2 16 16 re f\n"));
    CosDictPutKeyString(states, "Off", appearance(d, "1 1 0 RG 2 2 16 16 re S\n"));
    CosObj box = addAnnot(e.doc, 0, "Widget", 4, states);
    CosDictPutKeyString(box, "FT", name(d, "Btn"));
    CosDictPutKeyString(box, "AS", name(d, "Yes"));
    // A printable stamp; one shown on screen only, and a printable but hidden one: neither of
    // the last two prints.
    const std::string stampLook = "0.8 0.1 0.1 rg 0 0 100 20 re f\n";
    CosObj stampStream = appearance(d, stampLook);
    CosObj stamp = addAnnot(e.doc, 0, "Stamp", 4, stampStream);
    CosObj screen = addAnnot(e.doc, 0, "Square", 0, appearance(d, "0.5 g 0 0 100 20 re f\n"));
    CosObj hidden = addAnnot(e.doc, 0, "Square", 6, appearance(d, "0 1 0 rg 0 0 100 20 re f\n"));
    // A page outside the range shows the stamp too.
    CosObj outside = addAnnot(e.doc, 1, "Stamp", 4, stampStream);
    // Viewers draw the fields of the document's form.
    CosObj form = dict(d);
    CosObj fields = CosNewArray(d, false, 2);
    CosArrayPut(fields, 0, field);
    CosArrayPut(fields, 1, box);
    CosDictPutKeyString(form, "Fields", fields);
    CosDictPutKeyString(CosDocGetRoot(d), "AcroForm", form);
    CosObj screenLook = normalOf(screen), hiddenLook = normalOf(hidden);

    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    std::vector<uint8_t> flags(4 * 8, 0);
    ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 0, nullptr, CMMPage::InkDefinitions::Table,
                                  flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                  CMMPage::GrayObjects::PerSet, nullptr, nullptr))
        << messages(e.info);
    EXPECT_EQ(page.appearanceCount(), 3);
    EXPECT_NE(streamData(normalOf(stamp)).find(" k"), std::string::npos);

    // The field's look: its colours as transicc converts them, its image CMYK.
    CosObj look = normalOf(field);
    ASSERT_EQ(CosObjGetType(look), CosStream);
    EXPECT_FALSE(CosObjEqual(look, fieldStream));
    const std::string text = streamData(look);
    EXPECT_EQ(text.find(" rg"), std::string::npos) << text;
    EXPECT_EQ(text.find(" RG"), std::string::npos) << text;
    const auto fills = colours(text, "k"), strokes = colours(text, "K");
    ASSERT_EQ(fills.size(), 1u) << text;
    ASSERT_EQ(strokes.size(), 1u) << text;
    const auto fillWant = transicc(kSRGB, fogra(), 1, {0.9, 0.95, 1});
    const auto strokeWant = transicc(kSRGB, fogra(), 1, {0.1, 0.3, 0.7});
    ASSERT_EQ(fillWant.size(), 4u);
    ASSERT_EQ(strokeWant.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(fills[0][k], fillWant[k], 0.002) << k;
        EXPECT_NEAR(strokes[0][k], strokeWant[k], 0.002) << k;
    }
    CosObj image = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(look, "Resources"), "XObject"), "Im0");
    EXPECT_EQ(atomText(CosDictGetKeyString(image, "ColorSpace")), "DeviceCMYK");
    // Both states of the box.
    CosObj boxLook = normalOf(box);
    ASSERT_EQ(CosObjGetType(boxLook), CosDict);
    EXPECT_FALSE(CosObjEqual(boxLook, states));
    EXPECT_NE(streamData(CosDictGetKeyString(boxLook, "Yes")).find(" k"), std::string::npos);
    EXPECT_NE(streamData(CosDictGetKeyString(boxLook, "Off")).find(" K"), std::string::npos);
    EXPECT_EQ(streamData(CosDictGetKeyString(states, "Yes")), "0 0 1 rg 2 2 16 16 re f\n");
    // What does not print, and the page outside the range, keep their looks.
    EXPECT_TRUE(CosObjEqual(normalOf(screen), screenLook));
    EXPECT_TRUE(CosObjEqual(normalOf(hidden), hiddenLook));
    EXPECT_TRUE(CosObjEqual(normalOf(outside), stampStream));
    EXPECT_EQ(streamData(stampStream), stampLook);
    EXPECT_EQ(streamData(fieldStream), fieldLook);
    // No marker of the run is left on any of them.
    for (CosObj s : {look, fieldStream})
        for (const char* key : {"KRVSCMM", "KRVSCMYK"})
            EXPECT_FALSE(CosDictKnown(s, ASAtomFromString(key))) << key;

    const fs::path file = e.dir / "appearances.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
    // A viewer paints the converted looks in CMYK (the screen-only square in its gray), the
    // page outside the range still in RGB.
    EXPECT_EQ(tracedSpaces(file, 1), (std::set<std::string>{"DeviceCMYK", "DeviceGray"}));
    EXPECT_EQ(tracedSpaces(file, 2), std::set<std::string>{"DeviceRGB"});

    // Run again: nothing is left to convert, no look changes.
    CMMPage again(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    ASSERT_TRUE(again.convertPages(&e.para, &e.images, 0, 0, nullptr,
                                   CMMPage::InkDefinitions::Table, flags.data(),
                                   CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                   CMMPage::GrayObjects::PerSet, nullptr, nullptr));
    EXPECT_EQ(again.appearanceCount(), 0);
    EXPECT_TRUE(CosObjEqual(normalOf(field), look));
    EXPECT_TRUE(CosObjEqual(normalOf(box), boxLook));
}
