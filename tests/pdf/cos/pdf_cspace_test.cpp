/*
 * Checks how PDFCSpace reads, names, compares, converts and copies colour spaces. Most tests build
 * Cos objects in memory with the small helpers, wrap them in a PDFCSpace and compare its kind,
 * component count or numbers with a table of cases. Two tests go through real files instead: one
 * has external programs turn PostScript into PDF and copies what it finds into a new document, the
 * other writes PDF text by hand and opens it. The Cos objects belong to a TestDoc, so each
 * document has to outlive the objects and spaces taken from it.
 */
#include "pdf/cos/pdf_cspace.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

ASAtom A(const char* t) {
    return ASAtomFromString(t);
}

// Builds a direct array whose elements keep the order of the list, starting at index 0. The order
// matters because a colour space array is read by position, with the family name first.
CosObj arr(CosDoc c, std::initializer_list<CosObj> items) {
    CosObj a = CosNewArray(c, false, static_cast<ASTArraySize>(items.size()));
    int i = 0;
    for (CosObj o : items)
        CosArrayPut(a, i++, o);
    return a;
}

// Makes a type 2 function that runs from all zeros to c1 with exponent 1, so each output is simply
// the input times its c1 value. With c1 {0, 0.5, 1, 0} and input 0.5 the result is {0, 0.25, 0.5,
// 0}.
CosObj exponential(CosDoc c, std::initializer_list<double> c1) {
    CosObj f = CosNewDict(c, false, 4);
    CosDictPutKeyString(f, "FunctionType", integer(c, 2));
    CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
    // C0 needs as many numbers as C1, and that count changes with the caller, so the zeros are
    // sized from c1.
    std::vector<double> zeros(c1.size(), 0.0);
    CosDictPutKeyString(
        f, "C0",
        pdfNewNumberArray(c, static_cast<int>(zeros.size()), zeros.data(), CosStorage::Direct));
    CosDictPutKeyString(f, "C1", numbers(c, c1));
    CosDictPutKeyString(f, "N", integer(c, 1));
    return f;
}

// Wraps the profile bytes in a stream whose dictionary has the component count N and, unless range
// is null, a Range entry. No Alternate is ever written, so a space built on it has to work out its
// alternate from N and Range.
CosObj iccStream(CosDoc c, int n, const std::string& data, CosObj range) {
    CosObj d = CosNewDict(c, false, 2);
    CosDictPutKeyString(d, "N", integer(c, n));
    if (CosObjGetType(range) != CosNull)
        CosDictPutKeyString(d, "Range", range);
    return stream(c, data, d);
}

// A 128-byte header followed by data; the profile ID left empty.
std::string fakeProfile(char fill) {
    std::string p(128, '\0');
    p[0] = 1;
    // Only these 64 bytes depend on fill, so two fake profiles have identical headers and differ
    // in the body alone. The total length is 128 + 64 = 192 bytes.
    p += std::string(64, fill);
    return p;
}

} // namespace

TEST(PDFCSpace, ReadsFamiliesFromNamesAndArrays) {
    TestDoc d;
    CosDoc c = d.cos();
    // Each row gives an object and the kind and component count it must read as. Malformed input,
    // such as a DeviceN whose colorants are a single name instead of an array, an unknown family
    // or a plain integer, gives kUnset with 0 components. A Pattern counts the components of its
    // base: 3 over DeviceRGB, 0 when it stands alone.
    struct Case {
        CosObj obj;
        ASInt32 kind;
        int comps;
    } cases[] = {
        {name(c, "CMYK"), PDFCSpace::kDeviceCMYK, 4},
        {name(c, "RGB"), PDFCSpace::kDeviceRGB, 3},
        {arr(c, {name(c, "DeviceCMYK")}), PDFCSpace::kDeviceCMYK, 4},
        {arr(c, {name(c, "DeviceN"), name(c, "Cyan"), name(c, "DeviceCMYK"), CosNewNull()}),
         PDFCSpace::kUnset, 0},
        {arr(c, {name(c, "Separation")}), PDFCSpace::kSeparation, 1},
        {arr(c, {name(c, "I"), name(c, "DeviceRGB"), integer(c, 1), CosNewNull()}),
         PDFCSpace::kIndexed, 1},
        {arr(c, {name(c, "Pattern"), name(c, "DeviceRGB")}), PDFCSpace::kPattern, 3},
        {name(c, "Pattern"), PDFCSpace::kPattern, 0},
        {arr(c, {name(c, "Unknown")}), PDFCSpace::kUnset, 0},
        {integer(c, 3), PDFCSpace::kUnset, 0},
    };
    for (const auto& cs : cases) {
        PDFCSpace s(ASAtomNull, cs.obj);
        EXPECT_EQ(s.kind(), cs.kind);
        EXPECT_EQ(s.components(), cs.comps);
    }
    // An abbreviation passed as the object itself keeps its short name, while the same one
    // resolved through readFromResources further down reports the full device name. Code that
    // compares names has to allow for both.
    PDFCSpace cmyk(ASAtomNull, name(c, "CMYK"));
    EXPECT_EQ(cmyk.name(), A("CMYK"));
    PDFCSpace viaRes;
    viaRes.readFromResources(A("CMYK"), CosNewNull(), CosNewNull());
    EXPECT_EQ(viaRes.kind(), PDFCSpace::kDeviceCMYK);
    EXPECT_EQ(viaRes.name(), A("DeviceCMYK"));
    // N is a real 3.0 here rather than an integer, which is enough for the ICCBased space to be
    // refused.
    CosObj realN = CosNewDict(c, false, 1);
    CosDictPutKeyString(realN, "N", real(c, 3.0));
    PDFCSpace badIcc(ASAtomNull, arr(c, {name(c, "ICCBased"), stream(c, "x", realN)}));
    EXPECT_EQ(badIcc.kind(), PDFCSpace::kUnset);
    // An array holding nothing but the family name still reads as a one-component Separation, as
    // the table above shows, but it has no colorant to report, so getColorants must return false.
    PDFCSpace sep(ASAtomNull, arr(c, {name(c, "Separation")}));
    ASAtom names[32];
    EXPECT_FALSE(sep.getColorants(names));
}

// /G, /RGB and /CMYK are abbreviations only where no colour-space resource has that name; the
// device names are never looked up.
TEST(PDFCSpace, AbbreviatedNamesAreResourcesWhereThePageHasThem) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj gold = arr(c, {name(c, "Separation"), name(c, "Gold"), name(c, "DeviceCMYK"),
                          exponential(c, {0, 0.2, 1, 0})});
    // The page resources redefine two abbreviations, G as a spot colour and CMYK as DeviceRGB.
    // They also hold a DeviceGray entry that must be ignored, since a full device name always
    // means the device space.
    CosObj spaces = CosNewDict(c, false, 3);
    CosDictPutKeyString(spaces, "G", gold);
    CosDictPutKeyString(spaces, "CMYK", name(c, "DeviceRGB"));
    CosDictPutKeyString(spaces, "DeviceGray", gold);
    CosObj resources = CosNewDict(c, false, 1);
    CosDictPutKeyString(resources, "ColorSpace", spaces);
    // The form's resources define only RGB. Passed as the preferred dictionary they win for RGB,
    // while G is absent from them and must still be found in the page's resources.
    CosObj formSpaces = CosNewDict(c, false, 1);
    CosDictPutKeyString(formSpaces, "RGB", gold);
    CosObj formResources = CosNewDict(c, false, 1);
    CosDictPutKeyString(formResources, "ColorSpace", formSpaces);
    // The two RGB rows differ only in the preferred dictionary: without it no resource has that
    // name and the abbreviation means DeviceRGB, with it the result is the Separation. A name that
    // is neither a resource nor a device space gives kUnset.
    struct Case {
        const char* name;
        CosObj preferred;
        ASInt32 kind;
    } cases[] = {
        {"G", CosNewNull(), PDFCSpace::kSeparation},
        {"CMYK", CosNewNull(), PDFCSpace::kDeviceRGB},
        {"RGB", CosNewNull(), PDFCSpace::kDeviceRGB},
        {"RGB", formResources, PDFCSpace::kSeparation},
        {"G", formResources, PDFCSpace::kSeparation},
        {"DeviceGray", CosNewNull(), PDFCSpace::kDeviceGray},
        {"Missing", CosNewNull(), PDFCSpace::kUnset},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        PDFCSpace s;
        s.readFromResources(A(cs.name), resources, cs.preferred);
        EXPECT_EQ(s.kind(), cs.kind);
    }
    // Here the space gets a resource name as well as its object. The colorant must come from the
    // array, so Gold is expected and not G.
    PDFCSpace named(A("G"), gold);
    ASAtom names[32];
    ASSERT_TRUE(named.getColorants(names));
    EXPECT_EQ(names[0], A("Gold"));
}

TEST(PDFCSpace, IccAlternatesRangesAndIdentity) {
    TestDoc d;
    CosDoc c = d.cos();
    // N is 3 for both this space and the next, and the profile bytes are the same, so the Range
    // alone decides between them: 0 to 100 with two -128 to 127 pairs reads as Lab, three 0 to 1
    // pairs as RGB.
    PDFCSpace lab(ASAtomNull, arr(c, {name(c, "ICCBased"),
                                      iccStream(c, 3, fakeProfile('a'),
                                                numbers(c, {0, 100, -128, 127, -128, 127}))}));
    EXPECT_TRUE(lab.isLab());
    EXPECT_FALSE(lab.isRGB());
    PDFCSpace rgb(ASAtomNull,
                  arr(c, {name(c, "ICCBased"),
                          iccStream(c, 3, fakeProfile('a'), numbers(c, {0, 1, 0, 1, 0, 1}))}));
    EXPECT_TRUE(rgb.isRGB());
    PDFCSpace alt;
    // The stream names no alternate, so DeviceRGB has to be derived from the three components.
    ASSERT_TRUE(rgb.getAlternate(alt));
    EXPECT_EQ(alt.kind(), PDFCSpace::kDeviceRGB);

    // Two streams holding the same profile are equal; profiles differing only past the header
    // are not; reading them writes nothing into the streams.
    PDFCSpace again(ASAtomNull,
                    arr(c, {name(c, "ICCBased"),
                            iccStream(c, 3, fakeProfile('a'), numbers(c, {0, 1, 0, 1, 0, 1}))}));
    PDFCSpace other(ASAtomNull,
                    arr(c, {name(c, "ICCBased"),
                            iccStream(c, 3, fakeProfile('b'), numbers(c, {0, 1, 0, 1, 0, 1}))}));
    EXPECT_TRUE(rgb.isEqual(again));
    EXPECT_FALSE(rgb.isEqual(other));
    EXPECT_NE(rgb.getProfileId(), other.getProfileId());
    // This comes after the comparisons and the profile ID calls, so a key stored by any of them
    // would be caught.
    EXPECT_FALSE(CosDictKnownKeyString(rgb.getProfileStream(), "KRVSPID"));
    ASUns8 header[128];
    EXPECT_TRUE(rgb.readProfileHeader(header));
    std::vector<ASUns8> profile;
    EXPECT_TRUE(rgb.readProfile(profile));
    // 192 is the 128-byte header plus the 64 filler bytes, which shows that the whole stream was
    // read and not just its header.
    EXPECT_EQ(profile.size(), 192u);
}

TEST(PDFCSpace, SeparationFallbacksToCmyk) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj broken = CosNewDict(c, false, 1); // no FunctionType: no function
    // k is the black value expected for a tint of 0.4 when the tint function can't be used. The
    // colorant Black passes the tint straight through as 0.4, a gray alternate gives 1 - 0.4 =
    // 0.6, and any other colorant over CMYK gives half the tint, 0.2.
    struct Case {
        const char* colorant;
        const char* alternate;
        double k;
    } cases[] = {
        {"Black", "DeviceCMYK", 0.4}, {"Gold", "DeviceGray", 0.6}, {"Gold", "DeviceCMYK", 0.2}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.colorant);
        PDFCSpace s(ASAtomNull, arr(c, {name(c, "Separation"), name(c, cs.colorant),
                                        name(c, cs.alternate), broken}));
        double v = 0.4, cmyk[4];
        s.toCMYK(&v, cmyk);
        EXPECT_NEAR(cmyk[3], cs.k, 1e-12);
    }
    // With a working function the fallback must not apply. A tint of 0.5 gives 0.5 * 0.5 = 0.25
    // magenta and 0.5 * 1 = 0.5 yellow.
    PDFCSpace good(ASAtomNull, arr(c, {name(c, "Separation"), name(c, "Gold"),
                                       name(c, "DeviceCMYK"), exponential(c, {0, 0.5, 1, 0})}));
    double v = 0.5, cmyk[4];
    good.toCMYK(&v, cmyk);
    EXPECT_NEAR(cmyk[1], 0.25, 1e-9);
    EXPECT_NEAR(cmyk[2], 0.5, 1e-9);
}

TEST(PDFCSpace, IndexedTablesDecodeAndCompare) {
    TestDoc d;
    CosDoc c = d.cos();
    // Entry i becomes the bytes i, 0, 255, giving 256 * 3 = 768 bytes in all. The last two bytes
    // are built with an explicit length because a plain C string would end at the zero byte.
    std::string table;
    for (int i = 0; i < 256; ++i)
        table += std::string(1, static_cast<char>(i)) + std::string("\x00\xff", 2);
    CosObj idx = arr(c, {name(c, "Indexed"), name(c, "DeviceRGB"), integer(c, 255),
                         CosNewString(c, false, table.data(), static_cast<int>(table.size()))});
    PDFCSpace s(ASAtomNull, idx);
    EXPECT_EQ(s.getHival(), 255);
    EXPECT_TRUE(s.isLookupComplete());
    ASFixed v[3];
    // Index 300 is past hival, so the last entry (255, 0, 255) is expected. The third component is
    // 255 in every entry, so it is the first one that proves the index was limited to 255.
    ASSERT_TRUE(s.getIndexedColor(300, v));
    EXPECT_EQ(v[0], fixedOne);
    EXPECT_EQ(v[2], fixedOne);
    ASFixed decode[64];
    s.getDefaultDecode(decode, 8);
    // An Indexed space decodes samples to table indices, not to the range 0 to 1, so with 8 bits
    // the upper bound is 255, written as a 16.16 fixed-point number.
    EXPECT_EQ(decode[1], 255 << 16);
    CosObj labDict = CosNewDict(c, false, 2);
    CosDictPutKeyString(labDict, "WhitePoint", numbers(c, {0.9642, 1, 0.8249}));
    CosDictPutKeyString(labDict, "Range", numbers(c, {-128, 127, -128, 127}));
    PDFCSpace lab(ASAtomNull, arr(c, {name(c, "Lab"), labDict}));
    // The decode array holds a minimum and maximum per component: L runs from 0 to 100, and the a
    // and b pairs come from Range. Slot 1 is therefore the maximum of L, slot 2 the minimum of a
    // and slot 5 the maximum of b.
    lab.getDefaultDecode(decode, 8);
    EXPECT_EQ(decode[1], 100 << 16);
    EXPECT_EQ(decode[2], -128 << 16);
    EXPECT_EQ(decode[5], 127 << 16);
    // L of 120 is cut to 100 and a of -200 is raised to -128, the low end of Range; 50 already
    // lies inside its limits.
    double labValue[3] = {120, -200, 50};
    lab.clampValues(labValue);
    EXPECT_EQ(labValue[0], 100);
    EXPECT_EQ(labValue[1], -128);
    // Starting from a null object makes sure that everything the comparison sees came from
    // CopyFrom.
    PDFCSpace same(ASAtomNull, CosNewNull());
    same.CopyFrom(s);
    EXPECT_TRUE(s.isEqual(same));
}

TEST(PDFCSpace, TwelveKindsFromGhostscriptAndCairoFilesWriteBackEqual) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("pdftocairo"))
        GTEST_SKIP() << "needs gs and pdftocairo";
    fptest::TempDir dir;
    // Every family the PostScript side can express; Ghostscript writes the CIE spaces as
    // CalGray, CalRGB, Lab or ICCBased depending on their form.
    fptest::writeFile(dir / "cs.ps", R"(%!PS
[/CIEBasedA << /WhitePoint [0.9505 1 1.089] /DecodeLMN [{2.2 exp} bind {2.2 exp} bind {2.2 exp} bind] >>] setcolorspace 0.5 setcolor 0 0 10 10 rectfill
[/CIEBasedA << /WhitePoint [0.9505 1 1.089] /DecodeA {2.2 exp} bind /MatrixA [0.9505 1 1.089] >>] setcolorspace 0.5 setcolor 0 10 10 10 rectfill
[/CIEBasedABC << /WhitePoint [0.9505 1 1.089] /DecodeABC [{1.8 exp} bind {1.8 exp} bind {1.8 exp} bind] /MatrixABC [0.4497 0.2446 0.0252 0.3163 0.672 0.1412 0.1845 0.0833 0.9227] >>] setcolorspace 0.2 0.5 0.7 setcolor 10 0 10 10 rectfill
[/CIEBasedABC << /RangeABC [0 100 -128 127 -128 127] /DecodeABC [{16 add 116 div} bind {500 div} bind {200 div} bind] /MatrixABC [1 1 1 1 0 0 0 0 -1] /DecodeLMN [{dup 6 29 div ge {dup dup mul mul} {4 29 div sub 108 841 div mul} ifelse 0.9505 mul} bind {dup 6 29 div ge {dup dup mul mul} {4 29 div sub 108 841 div mul} ifelse} bind {dup 6 29 div ge {dup dup mul mul} {4 29 div sub 108 841 div mul} ifelse 1.089 mul} bind] /WhitePoint [0.9505 1 1.089] >>] setcolorspace 50 20 20 setcolor 20 0 10 10 rectfill
[/Indexed /DeviceRGB 1 <FF000000FF00>] setcolorspace 1 setcolor 30 0 10 10 rectfill
[/Indexed /DeviceGray 1 <00FF>] setcolorspace 1 setcolor 30 10 10 10 rectfill
[/Separation /Gold /DeviceCMYK {dup 0.2 mul exch dup 0.4 mul exch 0 exch 0 mul}] setcolorspace 0.7 setcolor 40 0 10 10 rectfill
[/DeviceN [/Orange /Green] /DeviceCMYK {0 3 1 roll 0 0}] setcolorspace 0.3 0.6 setcolor 50 0 10 10 rectfill
<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 /PaintProc { pop 0 0 1 setrgbcolor 0 0 2 2 rectfill } >> matrix makepattern /P1 exch def
/Pattern setcolorspace P1 setcolor 60 0 10 10 rectfill
<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 /PaintProc { pop 0 0 2 2 rectfill } >> matrix makepattern /P2 exch def
[/Pattern /DeviceRGB] setcolorspace 0 1 0 P2 setcolor 70 0 10 10 rectfill
showpage
)");
    // LeaveColorUnchanged keeps pdfwrite from converting the colours to one device space, which
    // would remove the very families this test looks for.
    auto gs = fptest::runProgram(
        {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
         "-dCompatibilityLevel=1.4", "-dColorConversionStrategy=/LeaveColorUnchanged",
         "-sOutputFile=" + (dir / "gs.pdf").string(), (dir / "cs.ps").string()});
    ASSERT_EQ(gs.exitCode, 0) << gs.out;
    // The second file is made from the first, so the same drawing is also seen as another PDF
    // writer expresses it.
    auto cairo = fptest::runProgram(
        {"pdftocairo", "-pdf", (dir / "gs.pdf").string(), (dir / "cairo.pdf").string()});
    ASSERT_EQ(cairo.exitCode, 0) << cairo.out;

    // Spaces by form: the kind, and for patterns whether they carry a base.
    std::map<std::string, std::pair<std::string, CosObj>> found; // form -> (file, object)
    // The objects in found belong to these documents and are used until the last comparison, so
    // the documents stay open for the whole test.
    std::vector<std::unique_ptr<TestDoc>> docs;
    // Records a space under its form and then follows its alternate, so that a base used only
    // inside another space is found too. It is a std::function because the lambda calls itself,
    // and the depth limit ends a chain of alternates that refers back to itself.
    std::function<void(const std::string&, CosObj, int)> visit = [&](const std::string& file,
                                                                     CosObj obj, int depth) {
        PDFCSpace s(ASAtomNull, obj);
        if (s.kind() == PDFCSpace::kUnset || depth > 3)
            return;
        // The form is the kind number, with a plus sign for a Pattern that has a base. This keeps
        // a plain Pattern, 7, apart from an uncoloured one over DeviceRGB, 7+.
        const std::string form = std::to_string(s.kind()) +
                                 (s.kind() == PDFCSpace::kPattern && s.components() ? "+" : "");
        // The first object of a form is kept and later ones are ignored. As gs.pdf is scanned
        // first, cairo.pdf only fills in the forms still missing.
        if (!found.count(form) && CosObjGetType(obj) != CosNull)
            found[form] = {file, obj};
        PDFCSpace alt;
        // An alternate that was derived rather than stored has a name but no object. In that case
        // a name object is made in the same document, so that the device space can be recorded
        // like the others.
        if (s.getAlternate(alt) && CosObjGetType(alt.object()) != CosNull)
            visit(file, alt.object(), depth + 1);
        else if (s.getAlternate(alt) && alt.kind() != PDFCSpace::kUnset)
            visit(file, CosNewName(CosObjGetDoc(obj), false, alt.name()), depth + 1);
    };
    for (const char* file : {"gs.pdf", "cairo.pdf"}) {
        docs.push_back(std::make_unique<TestDoc>(dir / file));
        TestDoc& d = *docs.back();
        // Walks one resource dictionary: first its named colour spaces, then its XObjects and
        // patterns. Those may carry a ColorSpace of their own, as images do, or nested Resources,
        // as forms and tiling patterns do, which are scanned in turn down to a fixed depth.
        std::function<void(CosObj, int)> scan = [&](CosObj res, int depth) {
            if (CosObjGetType(res) != CosDict || depth > 4)
                return;
            CosObj cs = CosDictGetKeyString(res, "ColorSpace");
            if (CosObjGetType(cs) == CosDict) {
                std::vector<ASAtom> keys(pdfDictSize(cs));
                pdfDictKeys(cs, keys.data());
                for (ASAtom k : keys)
                    visit(file, CosDictGet(cs, k), 0);
            }
            for (const char* sub : {"XObject", "Pattern"}) {
                CosObj dict = CosDictGetKeyString(res, sub);
                if (CosObjGetType(dict) != CosDict)
                    continue;
                std::vector<ASAtom> keys(pdfDictSize(dict));
                pdfDictKeys(dict, keys.data());
                for (ASAtom k : keys) {
                    CosObj x = CosDictGet(dict, k);
                    // Both types have to pass, since images, forms and tiling patterns are streams
                    // while a shading pattern may be a plain dictionary.
                    if (CosObjGetType(x) != CosStream && CosObjGetType(x) != CosDict)
                        continue;
                    visit(file, CosDictGetKeyString(x, "ColorSpace"), 0);
                    scan(CosDictGetKeyString(x, "Resources"), depth + 1);
                }
            }
        };
        scan(CosDictGetKeyString(d.page(0), "Resources"), 0);
    }
    // Twelve forms for eleven kinds, 0 to 10, because kind 7 is expected both with and without a
    // base.
    const char* const forms[] = {"0", "1", "2", "3", "4", "5", "6", "7", "7+", "8", "9", "10"};
    for (const char* form : forms)
        EXPECT_TRUE(found.count(form)) << "no colour space of form " << form;

    // Written into a new document, saved, reopened: every space reads back equal.
    TestDoc out;
    CosObj holder = CosNewDict(out.cos(), true, 12);
    // Hanging the holder on the page makes it reachable from the saved file, so it can be found
    // again after reopening.
    CosDictPutKeyString(out.page(0), "KRVS_Spaces", holder);
    // The cache is opened once around the loop, not once per space, so all copies into the new
    // document run under the same cache. It is closed before the document is saved.
    pdfBeginCopyCache(out.cos());
    for (const auto& [form, where] : found) {
        PDFCSpace s(ASAtomNull, where.second);
        CosDictPutKeyString(holder, ("K" + form).c_str(), s.copyTo(out.cos()));
    }
    pdfEndCopyCache();
    out.save(dir / "back.pdf");
    EXPECT_EQ(qpdfCheck(dir / "back.pdf"), "");
    TestDoc back(dir / "back.pdf");
    CosObj readBack = CosDictGetKeyString(back.page(0), "KRVS_Spaces");
    for (const auto& [form, where] : found) {
        SCOPED_TRACE("form " + form + " from " + where.first);
        CosObj again = CosDictGetKeyString(readBack, ("K" + form).c_str());
        // The raw objects are compared first, across the two documents, and then the spaces read
        // from them, so a difference can be traced to the copying or to the reading.
        EXPECT_TRUE(pdfObjEqual(again, where.second));
        PDFCSpace a(ASAtomNull, where.second), b(ASAtomNull, again);
        EXPECT_EQ(a.kind(), b.kind());
        EXPECT_EQ(a.components(), b.components());
        EXPECT_TRUE(a.isEqual(b));
    }
}

TEST(PDFCSpace, CieParametersKeepDefaultsAndRejectMalformedEntries) {
    TestDoc d;
    CosDoc c = d.cos();
    // One dictionary per case: WhitePoint, then optional entries; a short array is malformed,
    // an entry of another type is ignored.
    auto space = [&](const char* family, std::initializer_list<std::pair<const char*, CosObj>> e) {
        CosObj dict = CosNewDict(c, false, 4);
        for (const auto& [key, value] : e)
            CosDictPutKeyString(dict, key, value);
        return PDFCSpace(ASAtomNull, arr(c, {name(c, family), dict}));
    };
    const CosObj white = numbers(c, {0.95, 1, 1.09});
    // The three flags are the expected results of the gray, RGB and Lab getters. Every space goes
    // through all three, so at most one may succeed, and a malformed entry or a missing WhitePoint
    // makes even the getter of its own family fail.
    struct Case {
        const char* what;
        PDFCSpace space;
        bool gray, rgb, lab;
    } cases[] = {
        {"gray full",
         space("CalGray", {{"WhitePoint", white},
                           {"BlackPoint", numbers(c, {0.1, 0.2, 0.3})},
                           {"Gamma", real(c, 2.2)}}),
         true, false, false},
        {"gray defaults", space("CalGray", {{"WhitePoint", white}}), true, false, false},
        {"gray short black point",
         space("CalGray", {{"WhitePoint", white}, {"BlackPoint", numbers(c, {0.1})}}), false, false,
         false},
        {"gray black point of another type",
         space("CalGray", {{"WhitePoint", white}, {"BlackPoint", integer(c, 1)}}), true, false,
         false},
        {"gray without white point", space("CalGray", {{"Gamma", integer(c, 2)}}), false, false,
         false},
        {"rgb full",
         space("CalRGB", {{"WhitePoint", white},
                          {"BlackPoint", numbers(c, {0.1, 0.2, 0.3})},
                          {"Gamma", numbers(c, {1.8, 1.9, 2.0})},
                          {"Matrix", numbers(c, {1, 2, 3, 4, 5, 6, 7, 8, 9})}}),
         false, true, false},
        {"rgb defaults", space("CalRGB", {{"WhitePoint", white}}), false, true, false},
        {"rgb short gamma",
         space("CalRGB", {{"WhitePoint", white}, {"Gamma", numbers(c, {1.8, 2})}}), false, false,
         false},
        {"rgb short matrix",
         space("CalRGB", {{"WhitePoint", white}, {"Matrix", numbers(c, {1, 0, 0, 1})}}), false,
         false, false},
        {"rgb short white point", space("CalRGB", {{"WhitePoint", numbers(c, {1, 1})}}), false,
         false, false},
        {"lab full",
         space("Lab", {{"WhitePoint", white},
                       {"BlackPoint", numbers(c, {0.1, 0.2, 0.3})},
                       {"Range", numbers(c, {-50, 50, -60, 60})}}),
         false, false, true},
        {"lab defaults", space("Lab", {{"WhitePoint", white}}), false, false, true},
        {"lab short range", space("Lab", {{"WhitePoint", white}, {"Range", numbers(c, {-50, 50})}}),
         false, false, false},
        {"lab range of three numbers", space("Lab", {{"WhitePoint", white}, {"Range", white}}),
         false, false, false},
        {"lab range of another type",
         space("Lab", {{"WhitePoint", white}, {"Range", integer(c, 1)}}), false, false, true},
    };
    for (auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        // Only the return values are compared in this loop; the numbers are checked further down
        // for chosen rows.
        double w[3] = {}, black[3] = {9, 9, 9}, gamma[3] = {9, 9, 9}, matrix[9] = {}, range[4] = {};
        EXPECT_EQ(cs.space.getCalGrayParams(w, black, gamma), cs.gray);
        EXPECT_EQ(cs.space.getCalRGBParams(w, black, gamma, matrix), cs.rgb);
        EXPECT_EQ(cs.space.getLabParams(w, black, range), cs.lab);
    }

    // The rows below are picked by position, so adding or moving a case above means adjusting
    // these indices. Rows 0, 1 and 3 are gray, 5 and 6 RGB, 10 and 11 Lab; in each family the full
    // case comes before the defaults.
    double w[3], black[3], gamma[3], matrix[9], range[4];
    ASSERT_TRUE(cases[0].space.getCalGrayParams(w, black, gamma));
    EXPECT_NEAR(w[2], 1.09, 1e-6);
    EXPECT_NEAR(black[1], 0.2, 1e-6);
    EXPECT_NEAR(gamma[0], 2.2, 1e-4);
    ASSERT_TRUE(cases[1].space.getCalGrayParams(w, black, gamma));
    EXPECT_EQ(black[0] + black[1] + black[2], 0);
    EXPECT_EQ(gamma[0], 1);
    // A BlackPoint that is an integer is treated as absent and leaves the default 0, whereas the
    // array that is too short in row 2 fails the whole call.
    ASSERT_TRUE(cases[3].space.getCalGrayParams(w, black, gamma));
    EXPECT_EQ(black[0], 0);

    ASSERT_TRUE(cases[5].space.getCalRGBParams(w, black, gamma, matrix));
    EXPECT_NEAR(gamma[2], 2.0, 1e-6);
    EXPECT_NEAR(matrix[8], 9, 1e-6);
    // Without Gamma and Matrix the getter must fill in gamma 1 for each component and the identity
    // matrix, overwriting the values left from the previous call.
    ASSERT_TRUE(cases[6].space.getCalRGBParams(w, black, gamma, matrix));
    EXPECT_EQ(std::vector<double>(gamma, gamma + 3), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(std::vector<double>(matrix, matrix + 9),
              (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    ASSERT_TRUE(cases[10].space.getLabParams(w, black, range));
    EXPECT_EQ(std::vector<double>(range, range + 4), (std::vector<double>{-50, 50, -60, 60}));
    EXPECT_NEAR(black[2], 0.3, 1e-6);
    // Without a Range both a and b run from -100 to 100.
    ASSERT_TRUE(cases[11].space.getLabParams(w, black, range));
    EXPECT_EQ(std::vector<double>(range, range + 4), (std::vector<double>{-100, 100, -100, 100}));
    EXPECT_NEAR(w[0], 0.95, 1e-6);
}

namespace {

// A one-page file whose page resources name colour space /CS0 (object 4); objects from 5 on are
// the given texts. The cross-reference table is exact, so the file is as a producer wrote it.
std::string craftedFile(const std::string& space, const std::vector<std::string>& more) {
    // An object's number is its position in this list plus one. The space is therefore object 4,
    // and the extra texts become 5, 6 and so on, which is what references such as 5 0 R in the
    // cases rely on.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /ColorSpace << "
        "/CS0 4 0 R >> >> >>",
        space};
    objects.insert(objects.end(), more.begin(), more.end());
    std::string pdf = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset has to be taken before the object is appended, because the cross-reference
        // table points at the first byte of its number.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The count is one more than the number of objects, as the table starts with the free entry
    // for object 0.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes long, so the space before the line feed is part of
        // the format: 10 digits, a space, 5 digits, a space, the letter n, a space and the line
        // feed.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Returns the text of a stream object. Length counts the code alone, without the line breaks that
// separate it from the stream and endstream keywords.
std::string program(const std::string& dict, const std::string& code) {
    return "<< " + dict + " /Length " + std::to_string(code.size()) + " >>\nstream\n" + code +
           "\nendstream";
}

} // namespace

TEST(PDFCSpace, CraftedFilesConvertToCmykWithinBounds) {
    // A thousand 0 1 pairs declare a function with 1000 outputs, far more than the four numbers a
    // CMYK alternate takes.
    std::string wideRange;
    for (int i = 0; i < 1000; ++i)
        wideRange += "0 1 ";
    const std::string spot = "[/Separation /Spot /DeviceCMYK 5 0 R]";
    // Where the tint function can't be used, 0.6 falls back to half the tint, 0.3 black. The
    // usable stitching case passes 0.6 on unchanged and gives 0.6 * {1, 0, 0.5, 0} = {0.6, 0, 0.3,
    // 0}. In the Indexed rows blue (0, 0, 1) turns into its complement {1, 1, 0, 0}, and index 9
    // is read as the last entry, 2.
    struct Case {
        const char* what;
        std::string space;
        std::vector<std::string> more;
        double value;
        double cmyk[4];
    } cases[] = {
        {"unknown type, 1000 outputs",
         spot,
         {"<< /FunctionType 5 /Domain [0 1] /Range [" + wideRange + "] >>"},
         0.6,
         {0, 0, 0, 0.3}},
        {"type 1, 1000 outputs",
         spot,
         {"<< /FunctionType 1 /Domain [0 1] /Range [" + wideRange + "] >>"},
         0.6,
         {0, 0, 0, 0.3}},
        {"stitching over a two-input part",
         spot,
         {"<< /FunctionType 3 /Domain [0 1] /Functions [6 0 R] /Bounds [] /Encode [0 1] >>",
          program("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]",
                  "{ add dup dup dup }")},
         0.6,
         {0, 0, 0, 0.3}},
        {"stitching over one-input parts",
         spot,
         {"<< /FunctionType 3 /Domain [0 1] /Functions [6 0 R] /Bounds [] /Encode [0 1] >>",
          "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0.5 0] /N 1 >>"},
         0.6,
         {0.6, 0, 0.3, 0}},
        {"Indexed over RGB, entry 2 blue",
         "[/Indexed /DeviceRGB 2 <FF000000FF000000FF>]",
         {},
         2,
         {1, 1, 0, 0}},
        {"Indexed over RGB, entry 0 red",
         "[/Indexed /DeviceRGB 2 <FF000000FF000000FF>]",
         {},
         0,
         {0, 1, 1, 0}},
        {"Indexed index past hival",
         "[/Indexed /DeviceRGB 2 <FF000000FF000000FF>]",
         {},
         9,
         {1, 1, 0, 0}},
    };
    fptest::TempDir dir;
    int n = 0;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        const auto file = dir.path() / ("crafted" + std::to_string(n++) + ".pdf");
        fptest::writeFile(file, craftedFile(cs.space, cs.more));
        // Without qpdf only this syntax check is skipped; the conversion is still tested.
        if (fptest::haveProgram("qpdf")) {
            EXPECT_EQ(qpdfCheck(file), "");
        }
        TestDoc d(file);
        CosObj res = CosDictGetKeyString(d.page(0), "Resources");
        CosObj obj = CosDictGetKeyString(CosDictGetKeyString(res, "ColorSpace"), "CS0");
        PDFCSpace s(A("CS0"), obj);
        // No expected component is negative, so one that toCMYK leaves unwritten shows up as a
        // failure.
        double cmyk[4] = {-1, -1, -1, -1};
        // A pointer to a single number is enough, as both Separation and Indexed take one
        // component.
        s.toCMYK(&cs.value, cmyk);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(cmyk[i], cs.cmyk[i], 1e-9) << i;
    }
}
