// Two rules of the page content rewrite: a colour of a named space that is replaced (or left
// behind by an image or shading) before anything painted with it changes the page's content,
// so no unconverted space stays named by it; and a page marked "DIRA_S2CPage" true never
// makes its overprinting whites knock out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

CosObj iccRGB(CosDoc d) {
    std::ifstream in(kSRGB, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty());
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "N", integer(d, 3));
    CosObj space = CosNewArray(d, false, 2);
    CosArrayPut(space, 0, name(d, "ICCBased"));
    CosArrayPut(space, 1, stream(d, bytes, attrs));
    return space;
}

// Whether the content sets a colour in an ICC-based RGB space of the page's resources.
bool namesRGBSpace(CosObj page, const std::string& content) {
    CosObj spaces = CosDictGetKeyString(CosDictGetKeyString(page, "Resources"), "ColorSpace");
    if (CosObjGetType(spaces) != CosDict)
        return false;
    std::smatch m;
    std::string rest = content;
    static const std::regex re("/([A-Za-z0-9]+) (?:cs|CS)\\b");
    while (std::regex_search(rest, m, re)) {
        CosObj s = CosDictGetKeyString(spaces, m[1].str().c_str());
        if (CosObjGetType(s) == CosArray && CosArrayLength(s) == 2 &&
            atomText(CosArrayGet(s, 0)) == "ICCBased" &&
            CosIntegerValue(CosDictGetKeyString(CosArrayGet(s, 1), "N")) == 3)
            return true;
        rest = m.suffix();
    }
    return false;
}

} // namespace

// The operators that count: k, K, g, G, cs and CS replacing a pending colour of a non-device space, and
// an image or shading painted while one is pending, count as a change. Device colours dropped,
// and colours dropped by Q, do not.
TEST(CMMContentRules, ADroppedColourOfANamedSpaceRewritesThePage) {
    struct Case {
        const char* label;
        const char* content;
        bool rewritten;
    };
    const char* rgb = "/CS0 cs 0.2 0.6 0.9 scn ";
    const char* rgbStroke = "/CS0 CS 0.2 0.6 0.9 SCN ";
    const std::vector<Case> table = {
        {"k replaces", "k", true},
        {"g replaces", "g", true},
        {"cs replaces", "cs", true},
        {"K replaces", "K", true},
        {"G replaces", "G", true},
        {"CS replaces", "CS", true},
        {"an image leaves it pending", "Do", true},
        {"a shading leaves it pending", "sh", true},
        {"a device colour replaced", "device", false},
        {"dropped by Q", "Q", false},
        {"nothing but unchanged black", "black", false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", iccRGB(d));
        resourcesWith(e.doc, 0, "XObject", "Im0",
                      imageStream(d, 1, 1, "DeviceCMYK", std::string("\x00\x00\x00\xff", 4)));
        CosObj fn = dict(d);
        CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
        CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
        CosDictPutKeyString(fn, "C0", numbers(d, {0, 0, 0, 0}));
        CosDictPutKeyString(fn, "C1", numbers(d, {0, 0, 0, 1}));
        CosDictPutKeyString(fn, "N", integer(d, 1));
        CosObj sh = dict(d, true);
        CosDictPutKeyString(sh, "ShadingType", integer(d, 2));
        CosDictPutKeyString(sh, "ColorSpace", name(d, "DeviceCMYK"));
        CosDictPutKeyString(sh, "Coords", numbers(d, {0, 0, 100, 0}));
        CosDictPutKeyString(sh, "Function", fn);
        resourcesWith(e.doc, 0, "Shading", "Sh0", sh);
        const std::string op = c.content;
        const std::string black = "0 0 10 10 re f\n";
        std::string text;
        if (op == "k")
            text = rgb + std::string("0 0 0 1 k ") + black;
        else if (op == "g")
            text = rgb + std::string("0 g ") + black;
        else if (op == "cs")
            text = rgb + std::string("/DeviceGray cs 0 scn ") + black;
        else if (op == "K")
            text = rgbStroke + std::string("0 0 0 1 K 0 0 m 10 10 l S\n");
        else if (op == "G")
            text = rgbStroke + std::string("0 G 0 0 m 10 10 l S\n");
        else if (op == "CS")
            text = rgbStroke + std::string("/DeviceGray CS 0 SCN 0 0 m 10 10 l S\n");
        else if (op == "Do")
            text = rgb + std::string("q 10 0 0 10 0 0 cm /Im0 Do Q\n");
        else if (op == "sh")
            text = rgb + std::string("/Sh0 sh\n");
        else if (op == "device")
            text = "0.5 g 0 0 0 1 k " + black;
        else if (op == "Q")
            text = "q " + std::string(rgb) + "Q 0 0 0 1 k " + black;
        else
            text = "0 0 0 1 k " + black;
        setContents(e.doc, 0, text.c_str());
        const CosObj before = CosDictGetKeyString(e.doc.page(0), "Contents");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const CosObj after = CosDictGetKeyString(e.doc.page(0), "Contents");
        const std::string out = contentText(e.doc.page(0));
        EXPECT_EQ(!CosObjEqual(before, after), c.rewritten) << out;
        if (c.rewritten) {
            // The colour never painted leaves no RGB space behind for the content to name.
            EXPECT_FALSE(namesRGBSpace(e.doc.page(0), out)) << out;
            EXPECT_EQ(out.find("/CS0"), std::string::npos) << out;
            const fs::path file = e.dir / "rule.pdf";
            e.doc.save(file);
            EXPECT_EQ(checkAll(file), "");
        } else {
            EXPECT_EQ(out, text);
        }
    }
}

// Only the boolean true marks a page: there the white keeps the document's overprint, in the
// page's content and in the forms it draws; elsewhere whiteKO switches it off.
TEST(CMMContentRules, PagesMarkedS2CKeepOverprintingWhites) {
    enum class Mark { None, True, False, NameTrue, IntegerOne };
    struct Case {
        const char* label;
        Mark mark;
        bool whiteKO;
        bool knocksOut;
    };
    const Case cases[] = {
        {"unmarked", Mark::None, true, true},
        {"marked true", Mark::True, true, false},
        {"marked false", Mark::False, true, true},
        {"the name true", Mark::NameTrue, true, true},
        {"the number 1", Mark::IntegerOne, true, true},
        {"unmarked, whiteKO off", Mark::None, false, false},
        {"marked true, whiteKO off", Mark::True, false, false},
    };
    for (const Case& c : cases) {
        for (const bool inForm : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (inForm ? ", in a form" : ""));
            Engine e;
            CosDoc d = e.doc.cos();
            CosObj page = e.doc.page(0);
            switch (c.mark) {
            case Mark::None:
                break;
            case Mark::True:
            case Mark::False:
                CosDictPutKeyString(page, "DIRA_S2CPage",
                                    CosNewBoolean(d, false, c.mark == Mark::True));
                break;
            case Mark::NameTrue:
                CosDictPutKeyString(page, "DIRA_S2CPage", name(d, "true"));
                break;
            case Mark::IntegerOne:
                CosDictPutKeyString(page, "DIRA_S2CPage", integer(d, 1));
                break;
            }
            CosObj gs = dict(d);
            CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, true));
            CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
            CosDictPutKeyString(gs, "OPM", integer(d, 1));
            resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
            // A cyan square, and over its right half a white one painted overprinting.
            const char* white = "0 0 0 0 k 72 36 72 72 re f\n";
            std::string text = "0.6 0 0 0 k 36 36 72 72 re f\n/GS0 gs\n";
            CosObj form = CosNewNull();
            if (inForm) {
                CosObj attrs = dict(d);
                CosDictPutKeyString(attrs, "Type", name(d, "XObject"));
                CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
                CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 612, 792}));
                CosDictPutKeyString(attrs, "Resources", dict(d));
                form = stream(d, white, attrs);
                resourcesWith(e.doc, 0, "XObject", "Fm0", form);
                text += "/Fm0 Do\n";
            } else {
                text += white;
            }
            setContents(e.doc, 0, text.c_str());
            e.para.whiteKO = c.whiteKO;
            ASSERT_TRUE(e.run()) << messages(e.info);
            CosObj resources = CosDictGetKeyString(page, "Resources");
            std::vector<bool> fills;
            if (inForm) {
                CosObj painted =
                    CosDictGetKeyString(CosDictGetKeyString(resources, "XObject"), "Fm0");
                fills =
                    fillOverprints(CosDictGetKeyString(painted, "Resources"), streamData(painted));
            } else {
                fills = fillOverprints(resources, contentText(page));
            }
            // A form drawn where the page has the document's pair in force keeps it, as page
            // content does.
            EXPECT_EQ(fills, c.knocksOut ? std::vector<bool>{false} : std::vector<bool>{})
                << contentText(page);
            if (c.mark != Mark::None && c.mark != Mark::True)
                continue;
            // As printed: the white's half of the cyan square is gone where it knocks out.
            const fs::path file = e.dir / "s2c.pdf";
            e.doc.save(file);
            ASSERT_EQ(checkAll(file), "");
            const auto p = platesAt(file, e.dir.path(), {{27, 360}, {45, 360}});
            ASSERT_EQ(p.count("Cyan"), 1u);
            EXPECT_NEAR(p.at("Cyan")[0], 0.6, 2.5 / 255);
            EXPECT_NEAR(p.at("Cyan")[1], c.knocksOut ? 0.0 : 0.6, 2.5 / 255);
        }
    }
}
