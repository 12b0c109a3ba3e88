// The page-view graphic handler in the host's page view: the view transform stream in the
// page's content, magnification past the host's largest zoom about the mouse, conversions, and
// saves during an edit that never write the stream.
#include "view/graphic_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/fixed_point.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "view/page_view_host.h"

namespace {

using viewtest::PageViewHost;

class GraphicHandlerTest : public PageViewHost {
protected:
    void SetUp() override {
        PageViewHost::SetUp();
        handler.pageView = pv_;
    }
    void TearDown() override {
        handler.RemoveViewTransform();
        PageViewHost::TearDown();
    }
    // The view transform streams of the page's Contents, in order.
    std::vector<std::string> transformTexts() {
        std::vector<std::string> out;
        CosObj c = contents();
        if (CosObjGetType(c) != CosArray)
            return out;
        for (int i = 0; i < CosArrayLength(c); ++i) {
            CosObj s = CosArrayGet(c, i);
            if (CosObjGetType(s) == CosStream &&
                CosDictKnown(CosStreamDict(s), ASAtomFromString(kViewTransformKey)))
                out.push_back(std::to_string(i) + ":" + costest::streamData(s));
        }
        return out;
    }
    // The model point under a device point, and the device point of a model point.
    tGT_Point model(int x, int y) {
        tGT_Point m;
        handler.DeviceToModel({double(x), double(y)}, m);
        return m;
    }
    tGT_Point device(const tGT_Point& m) {
        tGT_Point d;
        handler.ModelToDevice(m, d);
        return d;
    }

    GraphicHandler handler;
};

TEST_F(GraphicHandlerTest, InstallingPutsOneIdentityStreamInFrontAndRemovingTakesEveryOneOut) {
    ASSERT_EQ(CosObjGetType(contents()), CosStream);
    const CosObj own = contents();
    ASSERT_TRUE(handler.InstallViewTransform());
    ASSERT_EQ(CosObjGetType(contents()), CosArray);
    EXPECT_EQ(CosArrayLength(contents()), 2);
    EXPECT_EQ(transformTexts(), (std::vector<std::string>{"0:1 0 0 1 0 0 cm\n"}));
    // A second install (an edit that never ended) leaves one stream, still at the front.
    ASSERT_TRUE(handler.InstallViewTransform());
    EXPECT_EQ(transformTexts(), (std::vector<std::string>{"0:1 0 0 1 0 0 cm\n"}));
    EXPECT_EQ(CosArrayLength(contents()), 2);
    // Streams that some other way came to stand later in the array go too.
    CosDoc cos = PDDocGetCosDoc(pd_);
    CosObj extra = costest::dict(cos);
    CosDictPut(extra, ASAtomFromString(kViewTransformKey), CosNewBoolean(cos, false, true));
    CosArrayInsert(contents(), 2, costest::stream(cos, "2 0 0 2 0 0 cm\n", extra));
    ASSERT_TRUE(handler.RemoveViewTransform());
    EXPECT_TRUE(transformTexts().empty());
    // The page holds its one stream again, not an array of it.
    ASSERT_EQ(CosObjGetType(contents()), CosStream);
    EXPECT_TRUE(CosObjEqual(contents(), own));
    EXPECT_EQ(handler.scale, 1.0);
}

TEST_F(GraphicHandlerTest, APageWithoutContentsIsLeftAsItIsButMagnifyingStillScrolls) {
    CosObj page = PDPageGetCosObj(AVPageViewGetPage(pv_));
    CosDictRemove(page, ASAtomFromString("Contents"));
    EXPECT_TRUE(handler.InstallViewTransform());
    EXPECT_EQ(CosObjGetType(contents()), CosNull);
    EXPECT_TRUE(handler.Magnify(150, 100, 3.0));
    EXPECT_EQ(CosObjGetType(contents()), CosNull);
    EXPECT_DOUBLE_EQ(handler.scale, 3.0);
}

TEST_F(GraphicHandlerTest, MagnifyingToExactly1Point2ResetsToTheIdentity) {
    ASSERT_TRUE(handler.InstallViewTransform());
    ASSERT_TRUE(handler.Magnify(100, 80, 2.0));
    EXPECT_DOUBLE_EQ(handler.scale, 2.0);
    ASSERT_EQ(transformTexts().size(), 1u);
    EXPECT_EQ(transformTexts()[0].rfind("0:2.0000 0 0 2.0000 ", 0), 0u) << transformTexts()[0];
    ASSERT_TRUE(handler.Magnify(100, 80, 0.6));
    EXPECT_EQ(handler.scale, 1.0);
    EXPECT_EQ(handler.offsetX, 0.0);
    EXPECT_EQ(handler.offsetY, 0.0);
    EXPECT_EQ(transformTexts(),
              (std::vector<std::string>{"0:1.0000 0 0 1.0000 0.0000 0.0000 cm\n"}));
}

TEST_F(GraphicHandlerTest, TheMagnifiedPageStillCoversItsBox) {
    ASSERT_TRUE(handler.InstallViewTransform());
    struct Case {
        int x, y;
        double factor;
    } cases[] = {{13, 13, 4}, {310, 210, 4}, {150, 110, 2.5}, {20, 200, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        handler.RemoveViewTransform();
        ASSERT_TRUE(handler.InstallViewTransform());
        ASSERT_TRUE(handler.Magnify(c.x, c.y, c.factor));
        const double s = handler.scale;
        EXPECT_LE(s * 0 + handler.offsetX, 1e-9);
        EXPECT_LE(s * 0 + handler.offsetY, 1e-9);
        EXPECT_GE(s * 300 + handler.offsetX, 300 - 1e-9);
        EXPECT_GE(s * 200 + handler.offsetY, 200 - 1e-9);
    }
}

TEST_F(GraphicHandlerTest, DevicePointsSurviveTheRoundTripAtScaleOne) {
    for (int x : {12, 13, 100, 155, 311}) {
        for (int y : {12, 50, 99, 211}) {
            const tGT_Point d = device(model(x, y));
            EXPECT_EQ(d.x, x);
            EXPECT_EQ(d.y, y);
        }
    }
    // Page values beyond 32767 points are clamped in 16.16 form.
    const double far = 40000 * kMicronsPerPoint, limit = 32767 * kMicronsPerPoint;
    EXPECT_EQ(device({far, -far}).x, device({limit, -limit}).x);
    EXPECT_EQ(device({far, -far}).y, device({limit, -limit}).y);
    EXPECT_EQ(DoubleToFixed(40000), 32767 << 16);
}

// A page small enough for the host to reach its largest zoom (64) with a canvas that renders
// quickly, larger than the window from zoom 32 on.
class SmallPageHandlerTest : public GraphicHandlerTest {
protected:
    void SetUp() override {
        pageWidth_ = 24;
        pageHeight_ = 16;
        GraphicHandlerTest::SetUp();
    }
};

TEST_F(SmallPageHandlerTest, ZoomingPastTheHostsLargestKeepsThePagePointUnderTheMouse) {
    ASSERT_TRUE(handler.InstallViewTransform());
    AVPageViewZoomTo(pv_, AVZoomNoVary, 32 << 16);
    AVDevRect a;
    AVPageViewGetAperture(pv_, &a);
    const AVDevRect middle{400 - (a.right - a.left) / 2, 260 - (a.bottom - a.top) / 2,
                           400 + (a.right - a.left) / 2, 260 + (a.bottom - a.top) / 2};
    AVPageViewScrollToRect(pv_, &middle, true, true, 0);
    ASFixed lastZoom = AVPageViewGetZoom(pv_);
    bool magnified = false;
    // The mouse stays where it is in the window, a little off the middle, as with a wheel.
    for (int step = 0; step < 6 && handler.scale < 4; ++step) {
        SCOPED_TRACE(step);
        AVPageViewGetAperture(pv_, &a);
        const int sx = (a.right - a.left) / 2 + 17, sy = (a.bottom - a.top) / 2 - 9;
        const int x = a.left + sx, y = a.top + sy;
        const tGT_Point before = model(x, y);
        handler.ZoomIn(x, y, 2.0);
        AVPageViewGetAperture(pv_, &a);
        const tGT_Point d = device(before);
        EXPECT_NEAR(d.x, a.left + sx, 1.0);
        EXPECT_NEAR(d.y, a.top + sy, 1.0);
        const ASFixed zoom = AVPageViewGetZoom(pv_);
        if (handler.scale > 1.001) {
            magnified = true;
            EXPECT_EQ(zoom, lastZoom) << "the host zoom stays at its largest";
        }
        lastZoom = zoom;
    }
    ASSERT_TRUE(magnified);
    EXPECT_EQ(handler.scale, 4.0);
    ASSERT_EQ(transformTexts().size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "0:%.4f 0 0 %.4f ", handler.scale, handler.scale);
    EXPECT_EQ(transformTexts()[0].rfind(expected, 0), 0u) << transformTexts()[0];
    // Zooming out first takes the magnification away, then the host zooms out.
    for (int step = 0; step < 4 && handler.scale > 1.001; ++step) {
        AVPageViewGetAperture(pv_, &a);
        handler.ZoomOut((a.left + a.right) / 2, (a.top + a.bottom) / 2, 2.0);
    }
    EXPECT_EQ(handler.scale, 1.0);
    const ASFixed before = AVPageViewGetZoom(pv_);
    handler.ZoomOut((a.left + a.right) / 2, (a.top + a.bottom) / 2, 2.0);
    EXPECT_LT(AVPageViewGetZoom(pv_), before);
}

TEST_F(SmallPageHandlerTest, ZoomToDetailAsksForSixteenOverTheHostZoom) {
    AVPageViewZoomTo(pv_, AVZoomNoVary, 1 << 15); // 0.5
    handler.ZoomDetail(20, 20);
    // 16 / 0.5 = 32 times.
    EXPECT_NEAR(ASFixedToFloat(AVPageViewGetZoom(pv_)) * handler.scale, 16.0, 0.01);
    // Already at 2 or more: 8 / scale more.
    handler.ZoomDetail(20, 20);
    EXPECT_NEAR(ASFixedToFloat(AVPageViewGetZoom(pv_)) * handler.scale, 64.0, 0.01);
}

TEST_F(GraphicHandlerTest, ASaveDuringAnEditNeverWritesTheStreamAndTheEditGoesOn) {
    saveAndDumpJson("before.pdf");
    ASSERT_TRUE(handler.InstallViewTransform());
    ASSERT_TRUE(handler.Magnify(150, 100, 3.0));
    const std::vector<std::string> during = transformTexts();
    ASSERT_EQ(during.size(), 1u);
    const std::string json = saveAndDumpJson("during.pdf");
    EXPECT_EQ(json.find(kViewTransformKey), std::string::npos);
    EXPECT_NE(json.find("\"/Contents\""), std::string::npos);
    // The page's one stream is saved as it was read, not inside the edit's array.
    EXPECT_EQ(fptest::sameObjects(dir_ / "before.pdf", dir_ / "during.pdf"), "same\n");
    // Back in the page as it was.
    EXPECT_EQ(transformTexts(), during);
    EXPECT_EQ(CosArrayLength(contents()), 2);
    ASSERT_TRUE(handler.RemoveViewTransform());
    EXPECT_EQ(saveAndDumpJson("after.pdf").find(kViewTransformKey), std::string::npos);
    // No longer watching: a later save puts nothing back.
    EXPECT_TRUE(transformTexts().empty());
}

TEST_F(GraphicHandlerTest, NotifyCallsTheOwnersCallbackWithItsData) {
    struct Seen {
        double x = 0, y = 0;
        int fx = -1, fy = -1;
    } seen;
    handler.Notify(1, 2, 1, 0); // no callback: nothing
    handler.callback = [](double x, double y, int fx, int fy, void* data) {
        auto* s = static_cast<Seen*>(data);
        *s = {x, y, fx, fy};
    };
    handler.callbackData = &seen;
    handler.Notify(3.5, -4, 1, 0);
    EXPECT_EQ(seen.x, 3.5);
    EXPECT_EQ(seen.y, -4);
    EXPECT_EQ(seen.fx, 1);
    EXPECT_EQ(seen.fy, 0);
}

} // namespace
