/*
 * Checks PDFExtGSObject in both directions. One test fills a dictionary by hand and reads it
 * through params(), then the other has the constructor write a dictionary and reads the raw keys
 * back. The Cos objects belong to the TestDoc declared first in each test, so it has to stay alive
 * while they are used.
 */
#include "pdf/cos/pdf_ext_gs_object.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

TEST(PDFExtGSObject, ReadsOverprintAndTransparency) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj gs = CosNewDict(c, true, 4);
    CosDictPutKeyString(gs, "OP", CosNewBoolean(c, false, true));
    PDFExtGSObject o(ASAtomFromString("GS1"), gs);
    // With no op key the fill side takes the OP value, so fill overprint is on although the
    // dictionary has no fill entry of its own.
    EXPECT_TRUE(o.params().fillOverprint);
    EXPECT_TRUE(o.params().getOverprint(PaintSide::Fill));
    EXPECT_FALSE(o.params().hasOwnFillOverprint());
    EXPECT_FALSE(o.params().hasOwnOPM());
    EXPECT_FALSE(o.params().isTransparent(BlendModes::Counted));
    EXPECT_EQ(o.params().appliedCount(), 1);

    CosDictPutKeyString(gs, "op", CosNewBoolean(c, false, false));
    CosDictPutKeyString(gs, "OPM", integer(c, 1));
    CosDictPutKeyString(gs, "CA", real(c, 0.5));
    CosDictPutKeyString(gs, "BM", name(c, "Multiply"));
    // A second object reads the four added keys, and op now overrides OP for fills.
    PDFExtGSObject t(ASAtomNull, gs);
    EXPECT_FALSE(t.params().getOverprint(PaintSide::Fill));
    EXPECT_TRUE(t.params().getOverprint(PaintSide::Stroke));
    EXPECT_TRUE(t.params().hasOwnFillOverprint());
    EXPECT_TRUE(t.params().isOverprintMode1());
    // CA of 0.5 is transparent by itself, so the answer holds even with the blend mode ignored.
    EXPECT_TRUE(t.params().isTransparent(BlendModes::Ignored));
    EXPECT_NEAR(t.params().getAlpha(PaintSide::Stroke), 0.5, 1e-6);
    EXPECT_EQ(t.params().getAlpha(PaintSide::Fill), 1.0);
    EXPECT_TRUE(t.params().hasBlendMode());
    EXPECT_EQ(t.params().getBlendMode(), ASAtomFromString("Multiply"));
}

TEST(PDFExtGSObject, BuildsNewDictionaries) {
    TestDoc d;
    CosDoc c = d.cos();
    using GS = PDFExtGSObject;
    GS o(c, CosStorage::Indirect, GS::OverprintKeys::Written, Overprint::On, Overprint::Off, 1,
         GS::StrokeAdjustKey::Omitted, false, GS::AlphaKeys::Written, 0.5, 40000, "");
    CosObj g = o.object();
    EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(g, "op")));
    EXPECT_FALSE(CosBooleanValue(CosDictGetKeyString(g, "OP")));
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(g, "OPM")), 1);
    // Cos fixed numbers are 16.16: 0.5 is stored as 0.5 * 65536 = 32768, while 40000 is out of
    // range and saturates at 32767, which is 0x7FFF0000.
    EXPECT_EQ(CosFixedValue(CosDictGetKeyString(g, "ca")), 32768);
    EXPECT_EQ(CosFixedValue(CosDictGetKeyString(g, "CA")), 0x7FFF0000);
    EXPECT_FALSE(CosDictKnownKeyString(g, "BM"));
    EXPECT_TRUE(o.params().hasOwnOPM());
    GS b(c, CosStorage::Direct, GS::OverprintKeys::Omitted, Overprint::Off, Overprint::Off, 0,
         GS::StrokeAdjustKey::Written, true, GS::AlphaKeys::Omitted, 1, 1, "Screen");
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(b.object(), "BM")), ASAtomFromString("Screen"));
    EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(b.object(), "SA")));
    EXPECT_EQ(b.removeOptionalContent(), 0);

    // A soft mask's group form loses its optional content.
    CosObj groupAttrs = CosNewDict(c, false, 2);
    CosDictPutKeyString(groupAttrs, "OC", CosNewDict(c, true, 1));
    CosObj group = stream(c, "", groupAttrs);
    CosObj smask = CosNewDict(c, false, 2);
    CosDictPutKeyString(smask, "G", group);
    CosObj gs = CosNewDict(c, true, 1);
    CosDictPutKeyString(gs, "SMask", smask);
    PDFExtGSObject m(ASAtomNull, gs);
    EXPECT_TRUE(m.params().hasSoftMask());
    // The one OC entry sits in the attributes of the stream under G, so removal has to go through
    // SMask and G to reach it.
    EXPECT_EQ(m.removeOptionalContent(), 1);

    m.params().setOverprintMode(c, 5);
    // The mode 5 is stored as 1.
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(gs, "OPM")), 1);
}
