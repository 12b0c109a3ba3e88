#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

ASAtom A(const char* t) {
    return ASAtomFromString(t);
}

CosObj str(CosDoc c, const std::string& s) {
    return CosNewString(c, false, s.data(), static_cast<ASTArraySize>(s.size()));
}

// A form with PieceInfo/<info>/Private = private dict; returns the form.
CosObj markForm(CosDoc c, const char* info, CosObj priv) {
    CosObj a = CosNewDict(c, false, 4);
    CosDictPutKeyString(a, "Subtype", name(c, "Form"));
    CosDictPutKeyString(a, "BBox", numbers(c, {0, 0, 100, 50}));
    CosObj pi = CosNewDict(c, false, 1);
    CosObj i = CosNewDict(c, false, 1);
    if (CosObjGetType(priv) != CosNull)
        CosDictPutKeyString(i, "Private", priv);
    CosDictPutKeyString(pi, info, i);
    CosDictPutKeyString(a, "PieceInfo", pi);
    return stream(c, "", a);
}

CosObj dictOf(CosDoc c, std::initializer_list<std::pair<const char*, const char*>> names) {
    CosObj d = CosNewDict(c, false, 4);
    for (auto& [k, v] : names)
        CosDictPutKeyString(d, k, name(c, v));
    return d;
}

} // namespace

TEST(PDFXObjectMarks, KindsIntentsAndAlignment) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* what;
        const char* info;
        CosObj priv;
        int kind;
    } cases[] = {
        {"combined without description", "KRVS_CombiMarkInfo", CosNewDict(c, false, 0), 1},
        {"imposition without SubType", "KRVS_VendraMarkInfo", CosNewDict(c, false, 0), 10},
        {"static text", "KRVS_VendraMarkInfo", dictOf(c, {{"SubType", "TextMarkStatic"}}), 11},
        {"other + ColorControlSpecial", "KRVS_VendraMarkInfo",
         dictOf(c, {{"SubType", "Other"}, {"CreationType", "ColorControlSpecial"}}), 3},
        {"CreationType alone", "KRVS_VendraMarkInfo", dictOf(c, {{"CreationType", "ColorStrip"}}),
         10},
        {"register", "KRVS_VendraMarkInfo", dictOf(c, {{"SubType", "RegisterMark"}}), 4},
        {"scavenger", "KRVS_VendraMarkInfo", dictOf(c, {{"SubType", "ScavangerMark"}}), 5},
        {"not a mark", "Other", CosNewDict(c, false, 0), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PDFXObject x(A("M"), markForm(c, k.info, k.priv));
        ASBool inspect = 1;
        EXPECT_EQ(x.getMarkType(&inspect), k.kind);
        EXPECT_FALSE(inspect);
    }
    CosObj priv = dictOf(
        c, {{"SubType", "BarcodeMark"}, {"Intent", "Proof"}, {"AlignmentType", "RightAlign"}});
    CosDictPutKeyString(priv, "InspectionControl", CosNewBoolean(c, false, true));
    CosDictPutKeyString(priv, "OnPaperOnly", CosNewBoolean(c, false, true));
    CosDictPutKeyString(priv, "ZEZVersion", str(c, "7.1.0"));
    PDFXObject x(A("M"), markForm(c, "KRVS_VendraMarkInfo", priv));
    ASBool inspect = 0;
    EXPECT_EQ(x.getMarkType(&inspect), 8);
    EXPECT_TRUE(inspect);
    EXPECT_EQ(x.getMarkIntent(), 2);
    EXPECT_EQ(x.getMarkAlignment(), 2);
    EXPECT_TRUE(x.isOnPaperOnly());
    char small[4];
    EXPECT_TRUE(x.getZEZVersion(small, sizeof small));
    EXPECT_STREQ(small, "7.1"); // cut to the buffer
}

TEST(PDFXObjectMarks, ColoursOfCombinedMarksAgainstASheet) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj priv = CosNewDict(c, false, 4);
    CosObj process = CosNewArray(c, false, 2);
    CosArrayPut(process, 0, name(c, "Cyan"));
    CosArrayPut(process, 1, name(c, "Black"));
    CosDictPutKeyString(priv, "MarkProcessColors", process);
    CosObj spots = CosNewArray(c, false, 1);
    CosArrayPut(spots, 0, name(c, "Gold"));
    CosDictPutKeyString(priv, "MarkSpotColors", spots);
    CosDictPutKeyString(priv, "CIP3_ColorControlName", str(c, std::string(300, 'x')));
    CosObj members = CosNewArray(c, false, 3);
    CosArrayPut(members, 0, stream(c, "", CosNewDict(c, false, 0)));
    CosArrayPut(members, 1, integer(c, 3));
    CosArrayPut(members, 2, stream(c, "", CosNewDict(c, false, 0)));
    CosDictPutKeyString(priv, "CombiMarkArray", members);
    PDFXObject x(A("M"), markForm(c, "KRVS_CombiMarkInfo", priv));
    EXPECT_TRUE(x.isCombiMark());
    char name256[256];
    ASSERT_TRUE(x.getColorControlName(name256, sizeof name256));
    EXPECT_EQ(std::strlen(name256), 255u);
    PDFObjSet set(A("XObject"), 2);
    EXPECT_EQ(x.collectCombiMarks(set), 2);

    const ASAtom gold = A("Gold");
    struct Case {
        ASBool sheet[4];
        std::vector<ASAtom> names;
        int missing, extra;
    } cases[] = {
        {{1, 0, 0, 1}, {gold}, 0, 0}, {{1, 1, 0, 1}, {gold}, 1, 0},
        {{1, 0, 0, 1}, {}, 0, 1},     {{1, 0, 0, 1}, {gold, A("C")}, 0, 0},
        {{0, 0, 0, 1}, {gold}, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.names.size() << " names");
        int missing = -1, extra = -1;
        EXPECT_EQ(x.matchMarkColors(k.sheet, k.names.data(), static_cast<int>(k.names.size()),
                                    &missing, &extra),
                  k.missing == 0 && k.extra == 0);
        EXPECT_EQ(missing, k.missing);
        EXPECT_EQ(extra, k.extra);
    }
}

TEST(PDFXObjectMarks, RasterImageFormsAndFontInfo) {
    TestDoc d;
    CosDoc c = d.cos();
    auto dira = [&](int bits, bool withAttrs) {
        CosObj priv = CosNewDict(c, false, 1);
        if (withAttrs) {
            CosObj attrs = CosNewDict(c, false, 1);
            CosDictPutKeyString(attrs, "BitsPerSample", integer(c, bits));
            CosDictPutKeyString(priv, "Attributes", attrs);
        }
        return markForm(c, "DIRA_RasterImage", priv);
    };
    EXPECT_FALSE(PDFXObject(A("R"), dira(8, true)).isRasterImageForm());
    EXPECT_TRUE(PDFXObject(A("R"), dira(1, true)).isRasterImageForm());
    EXPECT_TRUE(PDFXObject(A("R"), dira(8, false)).isRasterImageForm());

    CosObj fontInfo = CosNewDict(c, false, 1);
    CosDictPutKeyString(fontInfo, "F1", str(c, "info"));
    CosObj priv = CosNewDict(c, false, 1);
    CosDictPutKeyString(priv, "FontInfo", fontInfo);
    CosObj form = markForm(c, "KRVS_VendraMarkInfo", priv);
    CosObj res = CosNewDict(c, false, 1);
    CosObj fonts = CosNewDict(c, false, 2);
    CosObj f1 = CosNewDict(c, true, 2), f2 = CosNewDict(c, true, 2);
    CosDictPutKeyString(fonts, "F1", f1);
    CosDictPutKeyString(fonts, "F2", f2);
    CosDictPutKeyString(res, "Font", fonts);
    CosDictPutKeyString(CosStreamDict(form), "Resources", res);
    PDFXObject(A("M"), form).attachMarkFontInfo();
    CosObj now = CosDictGetKeyString(fonts, "F1");
    EXPECT_FALSE(CosObjEqual(now, f1));
    EXPECT_TRUE(CosDictKnownKeyString(now, "VendraInfo"));
    EXPECT_FALSE(CosDictKnownKeyString(f1, "VendraInfo"));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(fonts, "F2"), f2));
}

TEST(PDFXObjectMarks, BarcodeAnchorsReplacersAndTags) {
    TestDoc d;
    CosDoc c = d.cos();
    auto barcodeForm = [&](const char* data, int type) {
        CosObj a = CosNewDict(c, false, 4);
        CosDictPutKeyString(a, "Subtype", name(c, "Form"));
        CosDictPutKeyString(a, "BBox", numbers(c, {0, 0, 100, 50}));
        if (data) {
            CosObj tools = CosNewDict(c, false, 1);
            CosObj b = CosNewDict(c, false, 2);
            CosDictPutKeyString(b, "Type", integer(c, type));
            CosDictPutKeyString(b, "Data", stream(c, data, CosNewDict(c, false, 0)));
            CosDictPutKeyString(b, "Replacer", str(c, "12345"));
            CosDictPutKeyString(tools, "Barcode", b);
            CosDictPutKeyString(a, "KRVS_Tools", tools);
        }
        return stream(c, "", a);
    };
    struct Case {
        const char* data;
        double x, y;
    } cases[] = {
        {"BCXOri=2 BCYOri=0", 80, 10},
        {"BCYOri=2", 20, 40},
        {"BCXOri =2", 20, 10},
        {nullptr, 50, 25},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.data ? k.data : "no barcode");
        PDFXObject x(A("B"), barcodeForm(k.data, 20));
        double ax = 0, ay = 0;
        ASSERT_TRUE(x.getBarcodeAnchor(&ax, &ay));
        EXPECT_DOUBLE_EQ(ax, k.x);
        EXPECT_DOUBLE_EQ(ay, k.y);
    }
    PDFXObject bc(A("B"), barcodeForm("", 20));
    char text[64];
    ASSERT_TRUE(bc.getReplacer(text, sizeof text));
    EXPECT_STREQ(text, "12345");
    ASSERT_TRUE(bc.setReplacer("987", 3));
    ASSERT_TRUE(bc.getReplacer(text, sizeof text));
    EXPECT_STREQ(text, "987");
    EXPECT_TRUE(bc.getTagName(text, sizeof text));
    EXPECT_STREQ(text, "Barcode");
    PDFXObject item(A("I"), barcodeForm("", 70));
    EXPECT_FALSE(item.getTagName(text, sizeof text));
    PDFXObject plain(A("P"), barcodeForm(nullptr, 0));
    EXPECT_FALSE(plain.setReplacer("1", 1));

    plain.setTagName("Logo");
    ASSERT_TRUE(plain.getTagName(text, sizeof text));
    EXPECT_STREQ(text, "Logo");
    CosObj tag = CosDictGetKeyString(
        CosDictGetKeyString(CosStreamDict(plain.object()), "PieceInfo"), "KRVS_Tag");
    ASTArraySize n = 0;
    const char* stamp = CosStringValue(CosDictGetKeyString(tag, "LastModified"), &n);
    ASSERT_EQ(n, 14); // D: and year, month, day, hour, minute
    EXPECT_EQ(std::string(stamp, 2), "D:");
    plain.setTagName(nullptr);
    EXPECT_FALSE(plain.getTagName(text, sizeof text));

    // KRVS_Tools entries.
    EXPECT_EQ(plain.getToolTransparency(), 1.0);
    plain.setToolBlendMode(0);
    EXPECT_FALSE(CosDictKnownKeyString(CosStreamDict(plain.object()), "KRVS_Tools"));
    plain.setToolBlendMode(1);
    EXPECT_EQ(plain.getToolBlendMode(), 1);
    plain.setToolTransparency(0.5);
    EXPECT_DOUBLE_EQ(plain.getToolTransparency(), 0.5);
    plain.setToolTransparency(0.995);
    EXPECT_EQ(plain.getToolTransparency(), 1.0);
    EXPECT_FALSE(plain.isMontage());
    plain.setMontage("sheet 1");
    EXPECT_TRUE(plain.isMontage());
    EXPECT_FALSE(plain.isCFF2Form());
    EXPECT_FALSE(plain.isColorStrip());
    plain.setKRVSID(42);
    EXPECT_EQ(plain.getKRVSID(), 42);
    EXPECT_EQ(plain.getAnnotType(), ASAtomNull);
}
