// Screens and transfer functions of an ExtGState part: the questions, the removals (which
// never change a dictionary other users share) and moving a transfer function into a type 5
// halftone.
#include "pdf/cos/gs_ext_params.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

// The dictionary holds just the two type keys, with no frequency, angle or spot function, so a
// test that needs one of those adds it to the returned object before putting it under HT.
CosObj screen(CosDoc c, int type) {
    CosObj h = dict(c);
    CosDictPutKeyString(h, "Type", name(c, "Halftone"));
    CosDictPutKeyString(h, "HalftoneType", integer(c, type));
    return h;
}

// With no C0 or C1 given, an exponential function runs from 0 to 1, so this one computes x
// squared: 0.5 gives 0.25. It therefore differs from the Identity name, which the questions below
// do not count as a transfer function.
CosObj squareFunction(CosDoc c) {
    CosObj f = dict(c);
    CosDictPutKeyString(f, "FunctionType", integer(c, 2));
    CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(f, "N", integer(c, 2));
    return f;
}

} // namespace

// The same reader is asked about seven dictionaries, so a row shows how the questions differ from
// one another. A type 1 screen counts as a halftone of any kind, yet it is rewritable and leaves
// the part neutral. A type 6 screen is unrewritable and ends neutrality. The names Default and
// Identity count as nothing set.
TEST(PDFGSExtParams, AnswersScreenAndTransferQuestions) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* name;
        std::function<void(CosObj)> fill;
        // The values stand in the order of the five checks in the loop: unrewritable screen, any
        // screen, transfer function with the screen's own ignored, the same with it counted, and
        // neutral. A row changed in one column usually needs the others looked at too.
        bool halftone, anyHalftone, transfer, transferWithHalftone, neutral;
    };
    const Case cases[] = {
        {"nothing", [](CosObj) {}, false, false, false, false, true},
        {"type 1 screen", [&](CosObj g) { CosDictPutKeyString(g, "HT", screen(c, 1)); }, false,
         true, false, false, true},
        {"type 6 screen", [&](CosObj g) { CosDictPutKeyString(g, "HT", screen(c, 6)); }, true, true,
         false, false, false},
        {"HT Default", [&](CosObj g) { CosDictPutKeyString(g, "HT", name(c, "Default")); }, false,
         false, false, false, true},
        {"TR Identity", [&](CosObj g) { CosDictPutKeyString(g, "TR", name(c, "Identity")); }, false,
         false, false, false, true},
        {"TR2 function", [&](CosObj g) { CosDictPutKeyString(g, "TR2", squareFunction(c)); }, false,
         false, true, true, false},
        {"screen carrying a transfer function",
         [&](CosObj g) {
             // The function sits inside the screen and the dictionary itself has no TR, so the
             // transfer question is answered no when halftone transfers are ignored and yes when
             // they are counted. That function also ends neutrality, which the plain type 1 screen
             // above keeps.
             CosObj h = screen(c, 1);
             CosDictPutKeyString(h, "TransferFunction", squareFunction(c));
             CosDictPutKeyString(g, "HT", h);
         },
         false, true, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new dictionary and a new reader for each row keep one row's keys from answering for
        // the next.
        CosObj g = dict(c);
        k.fill(g);
        PDFGSExtParams p;
        p.read(ASAtomFromString("G"), g);
        EXPECT_EQ(p.hasHalftone(HalftoneKinds::Unrewritable), k.halftone);
        EXPECT_EQ(p.hasHalftone(HalftoneKinds::Any), k.anyHalftone);
        EXPECT_EQ(p.hasTransfer(HalftoneTransfer::Ignored), k.transfer);
        EXPECT_EQ(p.hasTransfer(HalftoneTransfer::Counted), k.transferWithHalftone);
        EXPECT_EQ(p.isNeutral(), k.neutral);
    }
}

// Removal is checked from both sides: the copy held by the part has lost the keys, while the
// dictionary first read still has them. The source is made indirect because such an object can be
// referred to from several places, and a change in place would reach them all.
TEST(PDFGSExtParams, RemovesTransferAndScreensFromCopiesOnly) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj shared = dict(c, true);
    CosDictPutKeyString(shared, "TR", squareFunction(c));
    CosObj h = screen(c, 1);
    CosDictPutKeyString(h, "TransferFunction", squareFunction(c));
    CosDictPutKeyString(shared, "HT", h);
    PDFGSExtParams p;
    p.read(ASAtomFromString("G1"), shared);
    // Counting halftone transfers makes this remove more than TR: the screen under HT carries a
    // function of its own, so HT has to go from the copy as well. Otherwise the question asked
    // next would still find a transfer function.
    p.removeTransfer(c, HalftoneTransfer::Counted);
    EXPECT_FALSE(p.hasTransfer(HalftoneTransfer::Counted));
    EXPECT_TRUE(CosDictKnownKeyString(shared, "TR"));
    EXPECT_TRUE(CosDictKnownKeyString(shared, "HT"));
    EXPECT_FALSE(CosDictKnownKeyString(p.applied(0), "TR"));
    EXPECT_FALSE(CosDictKnownKeyString(p.applied(0), "HT"));
    EXPECT_EQ(p.appliedName(0), ASAtomNull); // the writer names the copy

    // A second reader starts from the same shared dictionary, which works just because the first
    // removal left it whole. Dropping the screen takes HT and the function inside it, but TR
    // stays, so the transfer question with halftones ignored is still answered yes.
    PDFGSExtParams q;
    q.read(ASAtomFromString("G1"), shared);
    q.removeHalftone(c);
    EXPECT_FALSE(q.hasHalftone(HalftoneKinds::Any));
    EXPECT_TRUE(q.hasTransfer(HalftoneTransfer::Ignored));
    EXPECT_TRUE(CosDictKnownKeyString(shared, "HT"));
}

// A move is made where there is a transfer function to move and the screen can take it in. It is
// refused without a function, for a type 5 screen, and for a screen that already has a transfer
// function of its own.
TEST(PDFGSExtParams, MovesTheTransferFunctionIntoATypeFiveHalftone) {
    TestDoc d;
    CosDoc c = d.cos();
    struct Case {
        const char* name;
        bool withTransfer;
        // The type 5 row reaches the code as a bare dictionary without a Default entry, and the
        // refusal is expected all the same.
        int screenType; // 0: none
        bool screenHasTransfer;
        bool moved;
    };
    const Case cases[] = {
        {"no transfer function", false, 1, false, false},
        {"no screen: a 60 line screen at 45 degrees", true, 0, false, true},
        {"type 1 screen", true, 1, false, true},
        {"type 5 screen", true, 5, false, false},
        {"screen with its own transfer function", true, 1, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CosObj g = dict(c, true);
        if (k.withTransfer)
            CosDictPutKeyString(g, "TR", squareFunction(c));
        if (k.screenType) {
            CosObj h = screen(c, k.screenType);
            // The value 133 differs from the 60 used when there is no screen, so the check at the
            // end can tell a frequency carried over from one made up.
            CosDictPutKeyString(h, "Frequency", integer(c, 133));
            if (k.screenHasTransfer)
                CosDictPutKeyString(h, "TransferFunction", squareFunction(c));
            CosDictPutKeyString(g, "HT", h);
        }
        PDFGSExtParams p;
        p.read(ASAtomFromString("G"), g);
        // The call may replace this handle with another dictionary, so it starts as the source. A
        // refused move must leave it equal to that source, which is what the unmoved rows check
        // before going on to the next.
        CosObj target = g;
        ASSERT_EQ(p.moveTransferIntoHalftone(c, CosNewNull(), &target), k.moved);
        if (!k.moved) {
            EXPECT_TRUE(CosObjEqual(target, g));
            continue;
        }
        EXPECT_FALSE(CosObjEqual(target, g)); // an indirect dictionary is copied first
        // The result is nested: the type 5 dictionary under HT has a Default entry, and that entry
        // is the type 1 screen now carrying the transfer function. The function is thus found two
        // levels below the target.
        CosObj set = CosDictGetKeyString(target, "HT");
        EXPECT_EQ(pdfGetInt(pdfDictGet(set, "HalftoneType")), 5);
        char text[32] = {};
        // The return value is the length of the text without its terminator: KRVSTransfer has 12
        // characters, well inside the 32 byte buffer.
        EXPECT_EQ(pdfGetText(pdfDictGet(set, "HalftoneName"), text, sizeof text), 12);
        EXPECT_STREQ(text, "KRVSTransfer");
        CosObj def = pdfDictGet(set, "Default");
        EXPECT_EQ(pdfGetInt(pdfDictGet(def, "HalftoneType")), 1);
        EXPECT_EQ(CosObjGetType(pdfDictGet(def, "TransferFunction")), CosDict);
        // An existing screen keeps its 133. With no screen, one of 60 lines at 45 degrees is made,
        // and the angle is checked in that case alone because the type 1 screen of the table has
        // none.
        EXPECT_NEAR(pdfGetNumber(pdfDictGet(def, "Frequency")), k.screenType ? 133 : 60, 1e-6);
        if (!k.screenType) {
            EXPECT_NEAR(pdfGetNumber(pdfDictGet(def, "Angle")), 45, 1e-6);
        }
    }
}

TEST(PDFGSExtParams, OverprintAndAlphaQuestions) {
    TestDoc doc;
    CosDoc c = doc.cos();
    // Builds a part from whatever keys the caller writes and returns it by value, so every
    // question below is put to a part with just those keys set.
    auto part = [&](std::function<void(CosObj)> fill) {
        PDFGSExtParams p;
        CosObj d = dict(c);
        fill(d);
        p.read(ASAtomFromString("G"), d);
        return p;
    };
    // Stroke overprint is on and fill overprint is explicitly off: OP governs stroking, op governs
    // filling. Setting both matters, since in PDF an OP without op applies to both.
    const PDFGSExtParams onlyOverprint = part([&](CosObj d) {
        CosDictPutKeyString(d, "OP", CosNewBoolean(c, false, true));
        CosDictPutKeyString(d, "op", CosNewBoolean(c, false, false));
        CosDictPutKeyString(d, "OPM", integer(c, 1));
    });
    EXPECT_TRUE(onlyOverprint.isOnly({.strokeOp = true, .opm = 1}, {.ignoreSA = true}));
    // The only difference from the call above is the wanted fill overprint, and op is false here,
    // so the match fails.
    EXPECT_FALSE(
        onlyOverprint.isOnly({.fillOp = true, .strokeOp = true, .opm = 1}, {.ignoreSA = true}));
    EXPECT_FALSE(onlyOverprint.isOnly({.strokeOp = true, .opm = 1}, {})); // SA not set
    const PDFGSExtParams withAlpha = part([&](CosObj d) {
        CosDictPutKeyString(d, "OP", CosNewBoolean(c, false, true));
        CosDictPutKeyString(d, "ca", real(c, 0.5));
    });
    // Overprint is ignored in this question, so the OP key cannot be what makes it fail. The fill
    // alpha of 0.5 remains as something beyond overprint.
    EXPECT_FALSE(withAlpha.isOnly({.fillOp = true, .strokeOp = true},
                                  {.ignoreSA = true, .ignoreOverprint = true}));
    // Just ca is set, so 0.5 stands against an unset CA and the two are unequal. Equality needs
    // both unset or both the same, as the next two checks show.
    EXPECT_FALSE(withAlpha.alphasEqual());
    EXPECT_TRUE(onlyOverprint.alphasEqual()); // both unset
    EXPECT_TRUE(part([&](CosObj d) {
                    CosDictPutKeyString(d, "ca", real(c, 0.5));
                    CosDictPutKeyString(d, "CA", real(c, 0.5));
                }).alphasEqual());
    // With OP true and op false, both answers are accepted.
    EXPECT_TRUE(onlyOverprint.overprintMatches(true));
    EXPECT_TRUE(onlyOverprint.overprintMatches(false));
}

TEST(PDFGSExtParams, NewDictionariesAndOverprintModeResources) {
    TestDoc doc;
    CosDoc c = doc.cos();
    PDFGSExtParams p;
    // Nothing has been read into this part, so its defaults are what the request is compared with.
    p.setOverprint(c, Overprint::Off, Overprint::Off,
                   OverprintMode::Zero); // already so: nothing made
    EXPECT_EQ(p.appliedCount(), 0);
    p.setOverprint(c, Overprint::On, Overprint::On, OverprintMode::One);
    ASSERT_EQ(p.appliedCount(), 1);
    EXPECT_EQ(p.appliedName(0), ASAtomNull);
    EXPECT_TRUE(CosObjIsIndirect(p.applied(0)));
    EXPECT_TRUE(p.getOverprint(PaintSide::Fill) && p.isOverprintMode1());

    // Alphas are given in 16.16 fixed point, where 0x10000 is 1: the first, 0x8000, is 32768 /
    // 65536 = 0.5 and reads back as the fill alpha. The part stays transparent with blend modes
    // ignored, so alpha is enough for that answer.
    p.setTransparency(c, 0x8000, 0x10000, 2, PDFGSExtParams::SoftMaskKey::None);
    EXPECT_DOUBLE_EQ(p.getAlpha(PaintSide::Fill), 0.5);
    EXPECT_TRUE(p.hasBlendMode());
    EXPECT_TRUE(p.isTransparent(BlendModes::Ignored));

    // The wanted mode in force: nothing; a mode set only as a value: the KVX resource.
    CosObj res = dict(c);
    EXPECT_EQ(p.useOverprintModeState(res), ASAtomNull);
    // Assigning the field changes the value without writing any dictionary, so the mode wanted (0)
    // no longer agrees with the mode in force (1). That gap is what makes the next call add a
    // resource.
    p.overprintMode = 0;
    EXPECT_EQ(p.useOverprintModeState(res), ASAtomFromString("KVX0"));
    CosObj kvx = CosDictGetKeyString(CosDictGetKeyString(res, "ExtGState"), "KVX0");
    ASSERT_EQ(CosObjGetType(kvx), CosDict);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(kvx, "OPM")), 0);
    EXPECT_FALSE(p.isOverprintMode1());
    // The call before brought mode 0 into force, so asking again adds nothing.
    EXPECT_EQ(p.useOverprintModeState(res), ASAtomNull);

    // The default resource: GD1 once, found again, beside an unequal entry.
    CosObj r2 = dict(c);
    CosObj gs = dict(c);
    CosDictPutKeyString(r2, "ExtGState", gs);
    CosObj other = dict(c);
    CosDictPutKeyString(other, "OP", CosNewBoolean(c, false, true));
    // The name GD1 is taken by an entry with other contents, so the default must go to GD2 and not
    // overwrite it. The second call finds GD2 by its value, and the missing GD3 at the end shows
    // that no further entry was made.
    CosDictPutKeyString(gs, "GD1", other);
    EXPECT_EQ(addDefaultExtGStateResource(c, r2), ASAtomFromString("GD2"));
    EXPECT_EQ(addDefaultExtGStateResource(c, r2), ASAtomFromString("GD2"));
    CosObj r3 = dict(c);
    EXPECT_EQ(addDefaultExtGStateResource(c, r3), ASAtomFromString("GD1"));
    EXPECT_EQ(addDefaultExtGStateResource(c, r3), ASAtomFromString("GD1"));
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(gs, "GD3")), CosNull);
}

// The default resource found again (a second trapping of a page) is compared, not made: the
// document's object table as an outside reader sees it (a saved copy's /Size) stays as it was;
// one entered anew is an object of its own, as before.
TEST(PDFGSExtParams, AFoundDefaultResourceLeavesTheDocumentsObjects) {
    TestDoc doc;
    CosDoc c = doc.cos();
    fptest::TempDir dir;
    auto trailer = [&](const char* file) { return savedTrailer(doc, dir / file); };
    // The resource dictionary is hung from the catalog so that the saved copies can reach it and
    // what is entered in it.
    CosObj res = CosNewDict(c, true, 1);
    CosDictPutKeyString(CosDocGetRoot(c), "KRVS_Test", res);
    EXPECT_EQ(addDefaultExtGStateResource(c, res), ASAtomFromString("GD1"));
    CosObj entered = CosDictGetKeyString(CosDictGetKeyString(res, "ExtGState"), "GD1");
    EXPECT_TRUE(CosObjIsIndirect(entered));
    const std::string once = trailer("once.pdf");
    // Without this check, two trailers lacking a size would also compare equal and prove nothing.
    ASSERT_NE(once.find("/Size"), std::string::npos) << once;
    EXPECT_EQ(addDefaultExtGStateResource(c, res), ASAtomFromString("GD1"));
    EXPECT_EQ(trailer("again.pdf"), once);
    // Under another name, found by its value.
    CosObj renamed = CosNewDict(c, true, 1);
    CosDictPutKeyString(CosDocGetRoot(c), "KRVS_Other", renamed);
    CosObj states = CosNewDict(c, false, 1);
    CosDictPutKeyString(states, "Reset", entered);
    CosDictPutKeyString(renamed, "ExtGState", states);
    // The baseline is saved again at this point because the setup itself made a new indirect
    // dictionary. Compared with the earlier trailer, the count would differ for that reason alone.
    const std::string shared = trailer("shared.pdf");
    EXPECT_EQ(addDefaultExtGStateResource(c, renamed), ASAtomFromString("Reset"));
    EXPECT_EQ(trailer("found.pdf"), shared);
}

// When the mask's group changes colour space, its backdrop colour must change with it, since BC is
// expressed in the group's space. The backdrop is replaced in the mask dictionary itself, while
// the group dictionary is replaced by a new one in the form's stream dictionary.
TEST(PDFGSExtParams, SoftMaskGroupTakesTheSpaceAndItsBackdrop) {
    TestDoc doc;
    CosDoc c = doc.cos();
    struct Case {
        const char* name;
        const char* cs;
        // The values behind this list live as long as the array of cases, because the list is
        // initialised directly as an aggregate member. Cases copied out of that array would be
        // left pointing at values that end with it.
        std::initializer_list<double> bc;
        const char* wanted;
        int n;
        bool changed;
        std::vector<double> expectBC; // empty: BC absent
        const char* expectCS;
    };
    // Gray 0.25 becomes black ink of 1 - 0.25 = 0.75 with the other three inks at 0, and RGB white
    // becomes the single gray value 1. Two values cannot be a CMYK colour, so that backdrop is
    // removed and the group still takes the new space.
    const Case cases[] = {
        {"gray backdrop to CMYK", "", {0.25}, "DeviceCMYK", 4, true, {0, 0, 0, 0.75}, ""},
        {"gray group with one backdrop value stays",
         "DeviceGray",
         {0.25},
         "DeviceCMYK",
         4,
         false,
         {0.25},
         "DeviceGray"},
        {"RGB to gray", "DeviceRGB", {1, 1, 1}, "DeviceGray", 1, true, {1}, "DeviceGray"},
        {"already the space",
         "DeviceCMYK",
         {0, 0, 0, 1},
         "DeviceCMYK",
         4,
         false,
         {0, 0, 0, 1},
         "DeviceCMYK"},
        {"two components removed", "DeviceCMYK", {0.5, 0.5}, "DeviceRGB", 3, true, {}, "DeviceRGB"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CosObj group = dict(c);
        CosDictPutKeyString(group, "S", name(c, "Transparency"));
        if (*k.cs)
            CosDictPutKeyString(group, "CS", name(c, k.cs));
        CosObj attrs = dict(c);
        CosDictPutKeyString(attrs, "Group", group);
        CosObj g = stream(c, "0 g 0 0 1 1 re f", attrs);
        CosObj sm = dict(c);
        CosDictPutKeyString(sm, "S", name(c, "Luminosity"));
        CosDictPutKeyString(sm, "G", g);
        if (k.bc.size() > 0)
            CosDictPutKeyString(sm, "BC", numbers(c, k.bc));
        CosObj gs = dict(c);
        CosDictPutKeyString(gs, "SMask", sm);
        PDFGSExtParams p;
        p.read(ASAtomFromString("G"), gs);
        // The component count goes with the wanted space: 4 for CMYK, 3 for RGB, 1 for gray.
        EXPECT_EQ(p.convertSoftMaskGroup(c, ASAtomFromString(k.wanted), k.n), k.changed);
        CosObj bc = CosDictGetKeyString(sm, "BC");
        // A removed key reads back as a null object. Rows expecting values check the length before
        // the values, so a backdrop with leftover components fails too.
        if (k.expectBC.empty() && k.bc.size() != 0) {
            EXPECT_EQ(CosObjGetType(bc), CosNull);
        } else if (!k.expectBC.empty()) {
            ASSERT_EQ(CosObjGetType(bc), CosArray);
            ASSERT_EQ(CosArrayLength(bc), static_cast<int>(k.expectBC.size()));
            for (size_t i = 0; i < k.expectBC.size(); ++i)
                EXPECT_NEAR(pdfGetNumber(CosArrayGet(bc, int(i))), k.expectBC[i], 1e-3);
        }
        // The group is fetched again through the stream, as the handle kept from the setup still
        // means the old dictionary.
        CosObj newGroup = CosDictGetKeyString(CosStreamDict(g), "Group");
        EXPECT_EQ(atomText(CosDictGetKeyString(newGroup, "CS")), k.expectCS);
        // The group dictionary other users share stays.
        EXPECT_EQ(atomText(CosDictGetKeyString(group, "CS")), k.cs);
    }
}
