/*
 * Checks how PDFPattern reads its type, paint type, shading and overprint from a pattern
 * dictionary, and how it writes them back. The first test keeps one wrapper while the dictionary
 * under it changes, so the getters must read the current entries each time. The second makes a
 * copy with a new shading and compares it with its source.
 */
#include "pdf/cos/pdf_pattern.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

CosObj boolean(CosDoc c, bool v) {
    return CosNewBoolean(c, false, v);
}

} // namespace

TEST(PDFPattern, TypesAndOverprintFallBackAsTheStandardSays) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj p = CosNewDict(c, true, 4);
    PDFPattern pat(ASAtomFromString("P0"), p);
    EXPECT_EQ(pat.getPatternType(), 0);
    EXPECT_EQ(pat.getPaintType(), 0);
    EXPECT_EQ(CosObjGetType(pat.getShading()), CosNull);
    EXPECT_FALSE(pat.getOverprint(PaintSide::Fill));
    // A number of the wrong kind counts as absent: the real 2.0 gives 0, while the integer 1 set
    // next is accepted.
    CosDictPutKeyString(p, "PatternType", real(c, 2.0));
    EXPECT_EQ(pat.getPatternType(), 0);
    CosDictPutKeyString(p, "PatternType", integer(c, 1));
    CosDictPutKeyString(p, "PaintType", integer(c, 2));
    EXPECT_EQ(pat.getPatternType(), 1);
    EXPECT_EQ(pat.getPaintType(), 2);

    // Fill follows op and falls back to OP when op is absent, so {-1, 1} overprints both sides.
    // Stroke follows OP alone, so {0, 1} overprints only strokes.
    struct Case {
        int op, OP; // -1 absent
        bool fill, stroke;
    } cases[] = {
        {-1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {-1, -1, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.op << " " << k.OP);
        CosObj gs = CosNewDict(c, false, 2);
        if (k.op >= 0)
            CosDictPutKeyString(gs, "op", boolean(c, k.op));
        if (k.OP >= 0)
            CosDictPutKeyString(gs, "OP", boolean(c, k.OP));
        CosDictPutKeyString(p, "ExtGState", gs);
        EXPECT_EQ(pat.getOverprint(PaintSide::Fill), k.fill);
        EXPECT_EQ(pat.getOverprint(PaintSide::Stroke), k.stroke);
    }
    // With the entry gone, setOverprint has to create the graphics state itself, including its
    // Type.
    CosDictRemoveKeyString(p, "ExtGState");
    pat.setOverprint(Overprint::On, Overprint::Off);
    CosObj gs = CosDictGetKeyString(p, "ExtGState");
    ASSERT_EQ(CosObjGetType(gs), CosDict);
    EXPECT_EQ(atomText(CosDictGetKeyString(gs, "Type")), "ExtGState");
    EXPECT_TRUE(pat.getOverprint(PaintSide::Fill));
    EXPECT_FALSE(pat.getOverprint(PaintSide::Stroke));
}

TEST(PDFPattern, ShadingCopyKeepsOtherKeysAndReplacesExtGState) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj p = CosNewDict(c, true, 4);
    CosDictPutKeyString(p, "PatternType", integer(c, 2));
    CosDictPutKeyString(p, "Matrix", numbers(c, {2, 0, 0, 2, 5, 5}));
    CosObj oldShade = CosNewDict(c, true, 1), newShade = CosNewDict(c, true, 1);
    CosDictPutKeyString(p, "Shading", oldShade);
    CosObj gs = CosNewDict(c, false, 2);
    // CA serves as a marker: it must be missing from the copy, which shows that the graphics state
    // was made anew and not merged.
    CosDictPutKeyString(gs, "CA", real(c, 0.5));
    CosDictPutKeyString(p, "ExtGState", gs);
    PDFPattern src(ASAtomFromString("P0"), p);
    // The last two arguments are the overprint of fill and stroke, as the checks below read them
    // back.
    PDFPattern copy(ASAtomFromString("P1"), src, newShade, false, true);
    EXPECT_FALSE(CosObjEqual(copy.object(), p));
    EXPECT_TRUE(CosObjEqual(copy.getShading(), newShade));
    EXPECT_TRUE(CosObjEqual(src.getShading(), oldShade));
    EXPECT_EQ(copy.getPatternType(), 2);
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(copy.object(), "Matrix")), 6);
    CosObj ngs = CosDictGetKeyString(copy.object(), "ExtGState");
    EXPECT_FALSE(CosDictKnownKeyString(ngs, "CA"));
    EXPECT_FALSE(copy.getOverprint(PaintSide::Fill));
    EXPECT_TRUE(copy.getOverprint(PaintSide::Stroke));
    EXPECT_STREQ(ASAtomGetString(copy.name()), "P1");
}
