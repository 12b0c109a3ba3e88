// The 3D library rendered headless: known scenes give known pixels in the frames handed to the
// program's frame target, navigation and the reset flight move the camera, the export writes a
// PDF that independent tools read, and without a rendering context nothing is presented.
#include "render3d/camera.h"
#include "render3d/folioprep3d.h"
#include "render3d/render3d_private.h"
#include "render3d/resource_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace Folioprep3D;

namespace {

constexpr int32_t kRedId = 20, kCyanId = 21, kCoatingId = 30, kReliefId = 31;
constexpr double kSheetW = 8.0, kSheetH = 6.0; // inches

// A page of a red left half and a cyan right half over a black bottom strip, and masks: the
// coating covers the whole sheet, the relief a rectangle in the upper left.
class PageTextures final : public ITextureProvider {
public:
    // oneBit changes only how the masks are packed; the colour page is the same either way.
    PageTextures(uint32_t w, uint32_t h, bool oneBit = false) : w_(w), h_(h), oneBit_(oneBit) {}

    bool Reserved0() override { return false; }
    int Reserved2(int32_t, int32_t, int32_t, void*) override { return 1; }
    // Gives the size in pixels beside the page's size in inches: 640 x 480 over 8 x 6 is 80 pixels
    // per inch both ways.
    bool GetTextureInfo(View3DTextureInfo* out) override
    {
        out->width = w_, out->height = h_, out->pageWidth = kSheetW, out->pageHeight = kSheetH;
        return true;
    }

    // Paints the same page whichever ids are asked for, so a scene with a single printing layer
    // still shows both halves. The pixels stay in this object's buffer, which the next call
    // refills, so the pointer handed out holds only until then.
    int GetColorTexture(const std::vector<int32_t>& ids, int32_t, View3DTexture* out) override
    {
        ++colourCalls;
        // Rounds a row up to a multiple of 4 bytes: 6 pixels make 18 bytes and a stride of 20,
        // while 640 pixels make 1920 and need no padding.
        const uint32_t stride = (w_ * 3 + 3) & ~3u;
        colour_.assign(static_cast<size_t>(stride) * h_, 0xEE); // padding bytes are not pixels
        for (uint32_t y = 0; y < h_; ++y)
            for (uint32_t x = 0; x < w_; ++x) {
                uint8_t* p = &colour_[y * stride + x * 3]; // row 0 is the bottom row
                // The lowest fifth of the rows is black: rows 0 to 95 of 480.
                if (y < h_ / 5)
                    p[0] = p[1] = p[2] = 0;
                else if (x < w_ / 2)
                    p[0] = 0, p[1] = 0, p[2] = 255; // blue, green, red
                else
                    p[0] = 255, p[1] = 255, p[2] = 0;
            }
        *out = View3DTexture{};
        out->size = static_cast<uint32_t>(colour_.size());
        out->stride = stride, out->width = w_, out->height = h_;
        out->format = kView3DTextureBGR;
        out->pixels = colour_.data();
        return 2;
    }

    // The first id alone decides the shape: kReliefId gives the rectangle, another id or an empty
    // list the whole sheet. As with the colour page, the buffer is reused by the next call.
    int GetMaskTexture(const std::vector<int32_t>& ids, int32_t, int32_t,
                       View3DTexture* out) override
    {
        ++maskCalls;
        const bool relief = !ids.empty() && ids[0] == kReliefId;
        auto covered = [&](uint32_t x, uint32_t y) {
            // The bounds are strict: at 640 x 480 the rectangle covers x 81 to 239 and y 301 to
            // 419. As y counts from the bottom, that is the upper left.
            return !relief || (x > w_ / 8 && x < w_ * 3 / 8 && y > h_ * 5 / 8 && y < h_ * 7 / 8);
        };
        *out = View3DTexture{};
        out->width = w_, out->height = h_;
        if (oneBit_) {
            out->stride = (w_ + 7) / 8;
            out->format = kView3DTextureMask1;
            // Eight pixels share a byte, the leftmost in the highest bit: x = 10 sets 0x20 in byte
            // 1 of its row. The buffer starts at zero because the loop only sets bits.
            mask_.assign(static_cast<size_t>(out->stride) * h_, 0);
            for (uint32_t y = 0; y < h_; ++y)
                for (uint32_t x = 0; x < w_; ++x)
                    if (covered(x, y))
                        mask_[y * out->stride + x / 8] |= 0x80 >> (x % 8);
        } else {
            out->stride = w_;
            out->format = kView3DTextureMask8;
            mask_.assign(static_cast<size_t>(w_) * h_, 0);
            for (uint32_t y = 0; y < h_; ++y)
                for (uint32_t x = 0; x < w_; ++x)
                    mask_[y * w_ + x] = covered(x, y) ? 255 : 0;
        }
        out->size = static_cast<uint32_t>(mask_.size());
        out->pixels = mask_.data();
        return 2;
    }

    // Count the requests, so a test can tell a fresh request from a texture that was kept.
    int colourCalls = 0, maskCalls = 0;

private:
    uint32_t w_, h_;
    bool oneBit_;
    std::vector<uint8_t> colour_, mask_;
};

struct Frame {
    int width = 0, height = 0, format = -1, stride = 0, presented = 0;
    std::vector<uint8_t> pixels;

    // Red, green, blue at (x, y) counted from the top-left, as the viewer shows it.
    std::array<int, 3> rgb(int x, int y) const
    {
        // Rows are stored bottom first, so in a frame 300 high y = 0 reads row 299. The bytes are
        // taken as blue, green, red, so this suits frames asked for as kPixelsBGR. The caller
        // keeps x and y inside the frame; nothing is checked here.
        const uint8_t* p = &pixels[static_cast<size_t>(height - 1 - y) * stride + x * 3];
        return {p[2], p[1], p[0]};
    }
};

class FrameCatcher final : public IRenderFrameTarget {
public:
    // Copies whole rows, padding included, so the frame can still be compared after the call. The
    // fields hold the latest frame, while presented counts up over the catcher's life.
    void PresentFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                      int32_t stride) override
    {
        last.width = width, last.height = height, last.format = format, last.stride = stride;
        last.pixels.assign(pixels, pixels + static_cast<size_t>(stride) * height);
        ++last.presented;
    }
    Frame last;
};

View3DLayer layer(int32_t id, int32_t cls, double value = 1.0, int32_t type = kTypeColour)
{
    View3DLayer l;
    l.id = id;
    l.materialClass = cls;
    l.materialType = type;
    l.value = value;
    return l;
}

// Gives the largest difference in one colour channel over the rectangle, with x1 and y1 left out,
// and 0 for an empty one. It reads through rgb, so row padding does not count, and both frames
// must cover the rectangle.
int maxDifference(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1)
{
    int worst = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto p = a.rgb(x, y), q = b.rgb(x, y);
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(p[k] - q[k]));
        }
    return worst;
}

// The known scene (the page's two fields under a coating) seen from the initial camera.
Frame knownSceneFrame(IDocMgr* manager)
{
    // Both processes of the pbuffer test call this, so size, layers and background agree and a
    // difference in the frames can only come from how each was rendered.
    IScene* scene = manager->CreateScene();
    const double box[5] = {0, 0, kSheetW, kSheetH, 0};
    scene->SetPageSize(box);
    PageTextures textures(640, 480);
    scene->SetLayers({layer(kRedId, kClassPrinting), layer(kCyanId, kClassPrinting),
                      layer(kCoatingId, kClassCoating, 0.9, kTypeGloss)},
                     &textures);
    IView* view = scene->CreateView();
    View3DEnvironment env;
    env.background.color[0] = 191, env.background.color[1] = 201, env.background.color[2] = 217;
    view->SetEnvironment(env);
    view->Init(320, 240, kPixelsBGR, 4);
    FrameCatcher catcher;
    // ASSERT_TRUE returns without a value and so cannot stand in a function that returns a Frame.
    // After a failed render the empty frame goes back to the caller.
    EXPECT_TRUE(view->Render(&catcher));
    scene->ReleaseView(view);
    manager->ReleaseScene(scene);
    return catcher.last;
}

// A scene of the page sheet, one view of 401 x 300 (rows need padding) and the viewer's
// background colour.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = CreateDocMgr();
        // An edge of 0 means there is no rendering context. The assertion then leaves SetUp with
        // scene and view still null, which is why TearDown tests the scene first.
        ASSERT_GT(manager->MaxTextureEdge(), 0) << manager->ContextProblem();
        scene = manager->CreateScene();
        const double box[5] = {0, 0, kSheetW, kSheetH, 0};
        scene->SetPageSize(box);
        scene->SetSubstrate("Board", 1, 0.0);
        view = scene->CreateView();
        View3DEnvironment env;
        env.background.color[0] = 191, env.background.color[1] = 201;
        env.background.color[2] = 217;
        view->SetEnvironment(env);
        ASSERT_TRUE(view->Init(kWidth, kHeight, kPixelsBGR, 4));
    }
    void TearDown() override
    {
        // The view goes back before the scene that made it. The manager is not released, since
        // there is one per process and other tests share it.
        if (scene)
            scene->ReleaseView(view);
        if (manager)
            manager->ReleaseScene(scene);
    }
    // Replaces the scene's whole layer set, so a layer left out of the list is gone from the
    // picture. The view and its camera stay as they are.
    Frame render(const std::vector<View3DLayer>& layers)
    {
        scene->SetLayers(layers, &textures);
        FrameCatcher catcher;
        EXPECT_TRUE(view->Render(&catcher));
        return catcher.last;
    }
    // Where the camera puts a point of the sheet's top face, in view pixels from the top-left.
    std::array<double, 2> project(double x, double y)
    {
        // Builds the initial camera afresh rather than asking the view, so the result holds only
        // while nothing has moved the view's camera. x and y are inches from the sheet's centre:
        // the corners lie at ±4 and ±3.
        Camera c = Camera::framing(kSheetW, kSheetH, 0.0, double(kWidth) / kHeight);
        Mat4 m = c.viewProjection(double(kWidth) / kHeight);
        double clip[4];
        // The matrix is stored by columns: m[r], m[4 + r] and m[12 + r] are x, y and translation.
        // The z column is left out, which places the point at z = 0.
        for (int r = 0; r < 4; ++r)
            clip[r] = m[r] * x + m[4 + r] * y + m[12 + r];
        // Dividing by the fourth coordinate gives -1 to 1 on both axes. y is turned over because
        // view pixels count downwards.
        return {(clip[0] / clip[3] + 1) / 2 * kWidth, (1 - clip[1] / clip[3]) / 2 * kHeight};
    }

    // A row of 401 pixels takes 1203 bytes and is padded to 1204, so code that forgets the stride
    // shows up as skewed rows.
    static constexpr int kWidth = 401, kHeight = 300;
    IDocMgr* manager = nullptr;
    IScene* scene = nullptr;
    IView* view = nullptr;
    PageTextures textures{640, 480};
};

TEST_F(SceneFixture, KnownSceneGivesKnownPixels)
{
    Frame f = render({layer(kRedId, kClassPrinting), layer(kCyanId, kClassPrinting)});
    ASSERT_EQ(f.presented, 1);
    EXPECT_EQ(f.format, kPixelsBGR);
    EXPECT_EQ(f.stride, (kWidth * 3 + 3) / 4 * 4);
    // Round the sheet: exactly the background.
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1},
                        {kWidth / 2, 2}, {2, kHeight / 2}})
        EXPECT_EQ(f.rgb(x, y), (std::array<int, 3>{191, 201, 217})) << x << "," << y;
    // The printed fields in their texture colours under the default light.
    auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
        // Each channel may be off by up to 3, which leaves room for lighting and rounding.
        for (int k = 0; k < 3; ++k)
            if (std::abs(got[k] - want[k]) > 3)
                return false;
        return true;
    };
    // The probes sit at (-2, 1.5) and (2, 1.5), in the middle of each half and above the black
    // strip. The strip runs from -3 to -1.8 inches, so the third probe at -2.7 is inside it.
    auto left = project(-kSheetW / 4, kSheetH / 4), right = project(kSheetW / 4, kSheetH / 4);
    auto strip = project(0, -kSheetH * 0.45);
    EXPECT_TRUE(near(f.rgb(int(left[0]), int(left[1])), {255, 0, 0}));
    EXPECT_TRUE(near(f.rgb(int(right[0]), int(right[1])), {0, 255, 255}));
    // The texture's first rows are the page's bottom: the black strip lies at the sheet's foot.
    EXPECT_TRUE(near(f.rgb(int(strip[0]), int(strip[1])), {0, 0, 0}));
    // The sheet's corners lie where the camera puts them, within a pixel.
    const double cx[2] = {-kSheetW / 2, kSheetW / 2}, cy[2] = {-kSheetH / 2, kSheetH / 2};
    for (double x : cx)
        for (double y : cy) {
            auto p = project(x, y);
            // Steps 1.5 pixels into the sheet and, on the next line, 1.5 out of it. View y grows
            // downwards, so at a top corner, where y > 0, going in means adding.
            const int inX = int(p[0] + (x < 0 ? 1.5 : -1.5)), inY = int(p[1] + (y > 0 ? 1.5 : -1.5));
            const int outX = int(p[0] + (x < 0 ? -1.5 : 1.5)), outY = int(p[1] + (y > 0 ? -1.5 : 1.5));
            EXPECT_NE(f.rgb(inX, inY), (std::array<int, 3>{191, 201, 217})) << x << "," << y;
            EXPECT_EQ(f.rgb(outX, outY), (std::array<int, 3>{191, 201, 217})) << x << "," << y;
        }
}

TEST_F(SceneFixture, CoatingShinesOnlyNearTheHighlightAndHidingItRemovesIt)
{
    const auto print = {layer(kRedId, kClassPrinting), layer(kCyanId, kClassPrinting)};
    Frame bare = render(print);
    // Copies the base layers, so print itself stays bare for the last render of this test.
    std::vector<View3DLayer> coated(print);
    coated.push_back(layer(kCoatingId, kClassCoating, 0.9, kTypeGloss));
    Frame varnished = render(coated);
    // The highlight sits below the camera, at the sheet's centre.
    const int cx = kWidth / 2, cy = kHeight / 2;
    // The 6 x 6 block at the centre must change by more than 20 in some channel, while the 10 x 10
    // block round (-3.2, 2.1) inches may change by 4 at most.
    EXPECT_GT(maxDifference(bare, varnished, cx - 3, cy - 3, cx + 3, cy + 3), 20);
    auto far = project(-kSheetW * 0.4, kSheetH * 0.35);
    EXPECT_LE(maxDifference(bare, varnished, int(far[0]) - 5, int(far[1]) - 5, int(far[0]) + 5,
                            int(far[1]) + 5), 4);
    // Back to the bare layers: a difference of exactly 0 shows that nothing of the coating lingers
    // in the scene.
    Frame hidden = render(print);
    EXPECT_EQ(maxDifference(bare, hidden, 0, 0, kWidth, kHeight), 0);
}

TEST_F(SceneFixture, ReliefShadesOnlyWithAHeight)
{
    const auto print = {layer(kRedId, kClassPrinting), layer(kCyanId, kClassPrinting)};
    Frame bare = render(print);
    std::vector<View3DLayer> flat(print), raised(print), oneBit(print);
    flat.push_back(layer(kReliefId, kClassRelief, 0.0, kTypeEmboss));
    // 1.0 / 25.4 is one millimetre in inches, about 0.039. The flat layer has the same mask with
    // height 0 and must leave the frame untouched.
    raised.push_back(layer(kReliefId, kClassRelief, 1.0 / 25.4, kTypeEmboss));
    EXPECT_EQ(maxDifference(bare, render(flat), 0, 0, kWidth, kHeight), 0);
    Frame relief = render(raised);
    EXPECT_GT(maxDifference(bare, relief, 0, 0, kWidth, kHeight), 40);
    // The relief's edges shade; the sheet away from them does not.
    auto away = project(kSheetW / 4, -kSheetH / 8);
    // The relief spans -3 to -1 inches across and 0.75 to 2.25 up. This block lies round (2,
    // -0.75), on the other half of the sheet, so it must not change at all.
    EXPECT_EQ(maxDifference(bare, relief, int(away[0]) - 5, int(away[1]) - 5, int(away[0]) + 5,
                            int(away[1]) + 5), 0);
    // A 1-bit mask of the same region draws the same relief.
    PageTextures packed(640, 480, true);
    // Only the packing of the mask differs from the raised layers drawn above, so the frames must
    // be equal to the last bit.
    scene->SetLayers(raised, &packed);
    FrameCatcher catcher;
    ASSERT_TRUE(view->Render(&catcher));
    EXPECT_EQ(maxDifference(relief, catcher.last, 0, 0, kWidth, kHeight), 0);
}

TEST_F(SceneFixture, TexturesAreAskedOncePerLayerSetAndTooLargeOnesAreSkipped)
{
    // This sets the layers and draws once. The second Render works on the same layer set, so both
    // counts must stay at 1.
    render({layer(kRedId, kClassPrinting), layer(kCoatingId, kClassCoating, 0.9)});
    FrameCatcher catcher;
    view->Render(&catcher);
    EXPECT_EQ(textures.colourCalls, 1);
    EXPECT_EQ(textures.maskCalls, 1);
    // A texture past the context's limit is left out: the sheet shows bare white.
    PageTextures huge(static_cast<uint32_t>(manager->MaxTextureEdge()) + 16, 4);
    scene->SetLayers({layer(kRedId, kClassPrinting)}, &huge);
    ASSERT_TRUE(view->Render(&catcher));
    EXPECT_EQ(catcher.last.rgb(kWidth / 4, kHeight / 2), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(SceneFixture, OrbitChangesTheFrameAndTheResetFlightEndsOnTheInitialFrame)
{
    const std::vector<View3DLayer> print = {layer(kRedId, kClassPrinting)};
    Frame initial = render(print);
    // Nothing has moved since the render, so no frame is due. That turns true with the first real
    // move and false again once the move has been rendered.
    EXPECT_FALSE(view->FrameDue(20, 20));
    View3DPointer p{200, 150, kWidth, kHeight};
    // The navigation stays open until EndNavigation, and a second one asked for meanwhile comes
    // back null.
    INavigation* nav = view->BeginNavigation(kNavigateOrbit, &p);
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(view->BeginNavigation(kNavigatePan, &p), nullptr); // one at a time
    EXPECT_FALSE(nav->Move(kNavigateOrbit, &p));                 // no motion, no move
    EXPECT_FALSE(view->FrameDue(20, 20));
    p.x += 50;
    EXPECT_TRUE(nav->Move(kNavigateOrbit, &p));
    EXPECT_TRUE(view->FrameDue(20, 20));
    view->EndNavigation(nav);
    FrameCatcher catcher;
    ASSERT_TRUE(view->Render(&catcher));
    EXPECT_FALSE(view->FrameDue(20, 20));
    EXPECT_GT(maxDifference(initial, catcher.last, 0, 0, kWidth, kHeight), 100);

    double times[2] = {0, 0};
    IAnimation* flight = view->StartAnimation(0, times);
    ASSERT_NE(flight, nullptr);
    // The flight's length, in the unit that Step takes: Step(0.5) is half way and Step(1.0) is the
    // end.
    EXPECT_DOUBLE_EQ(times[0], 1.0);
    // Starts at a value that is neither 0 nor 1, so the checks pass only if Step writes the flag.
    uint8_t done = 9;
    EXPECT_TRUE(flight->Step(0.5, &done));
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(flight->Step(1.0, &done));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(view->EndAnimation(flight));
    // Ending the same flight twice is refused the second time.
    EXPECT_FALSE(view->EndAnimation(flight));
    ASSERT_TRUE(view->Render(&catcher));
    // Allows one step per channel between the initial frame and the one after the flight.
    EXPECT_LE(maxDifference(initial, catcher.last, 0, 0, kWidth, kHeight), 1);
}

TEST_F(SceneFixture, DollyAndPanMoveTheSheet)
{
    const std::vector<View3DLayer> print = {layer(kRedId, kClassPrinting)};
    struct Case { int32_t mode; int dx, dy; };
    for (Case c : {Case{kNavigateDolly, 0, 40}, Case{kNavigateDolly, 0, -40},
                   Case{kNavigatePan, 30, 0}, Case{kNavigatePan, 0, -30}}) {
        double times[2];
        // Flies the camera home in one step before each case. Otherwise the moves would add up and
        // a later case would start where the one before left off.
        IAnimation* back = view->StartAnimation(0, times);
        uint8_t done = 0;
        back->Step(1.0, &done);
        view->EndAnimation(back);
        Frame before = render(print);
        View3DPointer p{100, 100, kWidth, kHeight};
        INavigation* nav = view->BeginNavigation(c.mode, &p);
        p.x += c.dx, p.y += c.dy;
        EXPECT_TRUE(nav->Move(c.mode, &p)) << c.mode;
        view->EndNavigation(nav);
        FrameCatcher catcher;
        ASSERT_TRUE(view->Render(&catcher));
        EXPECT_GT(maxDifference(before, catcher.last, 0, 0, kWidth, kHeight), 100) << c.mode;
    }
}

TEST(Render3DFrames, PackedInEachPixelFormatAndAlignment)
{
    // Three pixels of red, green, blue and alpha, each byte with its own value, so a swapped
    // channel or a shifted pixel shows.
    const uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case { int32_t format, alignment, stride; std::vector<uint8_t> row; };
    const Case cases[] = {
        {kPixelsBGR, 4, 12, {3, 2, 1, 7, 6, 5, 11, 10, 9, 0, 0, 0}},
        {kPixelsRGB, 4, 12, {1, 2, 3, 5, 6, 7, 9, 10, 11, 0, 0, 0}},
        {kPixelsRGB, 1, 9, {1, 2, 3, 5, 6, 7, 9, 10, 11}},
        {kPixelsBGRA, 4, 12, {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12}},
        {kPixelsRGBA, 8, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        int32_t stride = 0;
        // The stride is the row's bytes rounded up to the alignment: 3 pixels of 3 bytes make 9,
        // kept with alignment 1 and raised to 12 with 4, and 3 pixels of 4 bytes make 12, raised
        // to 16 with 8. The added bytes must be zero.
        packFrame(rgba, 3, 1, c.format, c.alignment, out, stride);
        EXPECT_EQ(stride, c.stride) << c.format << "/" << c.alignment;
        EXPECT_EQ(out, c.row) << c.format << "/" << c.alignment;
    }
}

TEST(Render3DMaterials, TypesAndLibraryAnswer)
{
    IDocMgr* manager = CreateDocMgr();
    EXPECT_EQ(CreateDocMgr(), manager); // one per process
    IMaterialTypes* types = manager->MaterialTypes();
    EXPECT_FALSE(types->HasLibrary(1));
    EXPECT_FALSE(types->HasLibrary(2));
    EXPECT_FALSE(types->HasLibrary(3)); // mono print: the ink's own colour
    for (int32_t group = 4; group <= 10; ++group)
        EXPECT_TRUE(types->HasLibrary(group)) << group;
    EXPECT_EQ(types->MaterialClass(2, 0), kClassPrinting);
    EXPECT_EQ(types->MaterialClass(4, kTypeEmboss), kClassRelief);
    EXPECT_EQ(types->MaterialClass(7, kTypeGloss), kClassCoating);
    IMaterialLibrary* library = manager->MaterialLibrary();
    std::vector<View3DMaterial> relief;
    library->FillMaterials(4, relief);
    ASSERT_EQ(relief.size(), 2u);
    EXPECT_EQ(relief[0].name, "Emboss");
    EXPECT_FALSE(library->Delete(4, relief[0])); // base materials stay
    View3DMaterial made;
    // made goes in without a name set here and comes back with one built from the base material's.
    // UserMaterialsSurviveARestart sets a name first and finds it kept.
    ASSERT_TRUE(library->Create(4, relief[0], made));
    EXPECT_EQ(made.name, "Emboss 2"); // names stay unique
    View3DMaterial renamed = made;
    renamed.name = "Deboss"; // taken: refused
    library->Update(4, &made.name, renamed);
    // Update's answer is not looked at; reading the list again shows the name unchanged.
    // FillMaterials replaces what the vector held, so it can be used over and over.
    library->FillMaterials(4, relief);
    EXPECT_EQ(relief.back().name, "Emboss 2");
    // Also puts the library back to its two base materials, which matters because the manager is
    // shared by the whole process.
    EXPECT_TRUE(library->Delete(4, made));
    library->FillMaterials(4, relief);
    EXPECT_EQ(relief.size(), 2u);
}

TEST_F(SceneFixture, ExportWritesOnePageWithTheRenderedImage)
{
    render({layer(kRedId, kClassPrinting), layer(kCyanId, kClassPrinting)});
    fptest::TempDir dir;
    const std::string path = (dir / "export.pdf").string();
    View3DExportSettings settings;
    scene->PrepareExport(settings, view);
    ASSERT_TRUE(scene->Export(&textures, path, settings, view));
    auto check = fptest::runProgram({"qpdf", "--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    auto list = fptest::runProgram({"pdfimages", "-list", path});
    // pdfimages prints a row for each image with its width and height, so the exported picture
    // must be 1024 pixels square.
    EXPECT_NE(list.out.find(" 1024  1024 "), std::string::npos) << list.out;
    // The page's render matches a frame of the same size from the same camera.
    auto* impl = static_cast<SceneImpl*>(scene);
    std::vector<uint8_t> rgba;
    // The view's camera, stepped back so that the square image holds the view's width.
    Camera c = Camera::framing(kSheetW, kSheetH, 0.0, double(kWidth) / kHeight);
    // At equal height a square image is narrower than the view by 401 / 300, about 1.34, so the
    // camera moves back by that factor.
    c.distance *= double(kWidth) / kHeight;
    // renderRGBA takes its environment from the caller, so the background set on the view in SetUp
    // has to be repeated here.
    View3DEnvironment env;
    env.background.color[0] = 191, env.background.color[1] = 201, env.background.color[2] = 217;
    ASSERT_TRUE(impl->renderRGBA(c, 1024, 1024, env, rgba));
    // The whole sheet is in the image: its left and right edges show the background.
    for (int y : {300, 512, 700})
        for (int x : {0, 1023}) {
            const uint8_t* p = &rgba[(y * 1024 + x) * 4];
            EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{191, 201, 217}));
        }
    auto ppm = fptest::runProgram({"pdftoppm", "-scale-to", "1024", "-singlefile", path,
                                   (dir / "page").string()});
    ASSERT_EQ(ppm.exitCode, 0) << ppm.out;
    const std::string image = fptest::readFile(dir / "page.ppm");
    // The pixels start right after this header, so its length is the offset used in pagePixel. The
    // assertion below keeps that offset valid.
    const std::string header = "P6\n1024 1024\n255\n";
    ASSERT_EQ(image.compare(0, header.size(), header), 0);
    // Sampled pixels within a small tolerance of the frame at or beside them; the renderer's
    // smoothing blends a few pixels along the colour edges.
    auto pagePixel = [&](int x, int y, int k) {
        // char may be signed, in which case a byte of 200 would read as -56; going through uint8_t
        // keeps it at 200.
        return static_cast<int>(static_cast<uint8_t>(image[header.size() + (y * 1024 + x) * 3 + k]));
    };
    int off = 0, samples = 0;
    // Samples every seventh pixel both ways, 146 x 146 = 21316 in all. The margin of 2 keeps the 5
    // x 5 neighbourhood below inside the image.
    for (int y = 2; y < 1022; y += 7)
        for (int x = 2; x < 1022; x += 7) {
            int best = 255;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    // d is the worst channel against one neighbour, and best keeps the closest of
                    // the 25 neighbours. The PPM counts rows from the top and rgba from the
                    // bottom, hence the 1023 - y.
                    int d = 0;
                    for (int k = 0; k < 3; ++k)
                        d = std::max(d, std::abs(pagePixel(x, y, k) -
                                                 rgba[((1023 - y - dy) * 1024 + x + dx) * 4 + k]));
                    best = std::min(best, d);
                }
            // A sample is off when even its closest neighbour differs by more than 8. With 21316
            // samples, up to 106 may be off.
            off += best > 8;
            ++samples;
        }
    EXPECT_LT(off * 200, samples); // under half a percent
    // A folder that does not exist makes the export return false.
    EXPECT_FALSE(scene->Export(&textures, (dir / "no/such/folder/x.pdf").string(), settings, view));
}

// Renders the known scene in a child on the default display's pbuffer and writes the frame.
TEST(Render3DPbuffer, ChildOnThePbuffer)
{
    // The variable both switches this test on and names the file for the frame; in an ordinary run
    // it is unset and the test is skipped.
    const char* out = std::getenv("FP_RENDER3D_FRAME_OUT");
    if (!out)
        GTEST_SKIP() << "runs only in the child process";
    IDocMgr* manager = CreateDocMgr();
    ASSERT_GT(manager->MaxTextureEdge(), 0) << manager->ContextProblem();
    // Without this check the parent could end up comparing two surfaceless frames and prove
    // nothing.
    EXPECT_FALSE(static_cast<DocMgrImpl*>(manager)->context().surfaceless());
    Frame f = knownSceneFrame(manager);
    fptest::writeFile(out, std::string(f.pixels.begin(), f.pixels.end()));
}

TEST(Render3DPbuffer, FramesOnThePbufferEqualSurfacelessOnes)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display server (the tests run under Xvfb)";
    IDocMgr* manager = CreateDocMgr();
    ASSERT_TRUE(manager->MaxTextureEdge() > 0);
    ASSERT_TRUE(static_cast<DocMgrImpl*>(manager)->context().surfaceless());
    Frame here = knownSceneFrame(manager);
    fptest::TempDir dir;
    const std::string path = (dir / "frame.bin").string();
    // The manager is one per process, and so is its context, so the pbuffer needs a second
    // process. The child is this same test program, found through /proc/self/exe and filtered down
    // to the one child test.
    auto run = fptest::runProgram({"/usr/bin/env", "FP_RENDER3D_PBUFFER=1",
                                   "FP_RENDER3D_FRAME_OUT=" + path,
                                   std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=Render3DPbuffer.Child*"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The file holds bare pixels, so the size and stride come from the frame made here. The check
    // on the byte count makes sure they fit before rgb uses them.
    Frame there = here;
    const std::string bytes = fptest::readFile(path);
    ASSERT_EQ(bytes.size(), here.pixels.size());
    there.pixels.assign(bytes.begin(), bytes.end());
    // Two ways of making the context may round differently, so up to 2 per channel is accepted.
    EXPECT_LE(maxDifference(here, there, 0, 0, here.width, here.height), 2);
}

// Runs in a child whose EGL finds no driver (see NoContextIsReportedAndNothingIsPresented).
TEST(Render3DNoContext, ChildWithoutDriver)
{
    if (!std::getenv("FP_RENDER3D_CHILD"))
        GTEST_SKIP() << "runs only in the child process";
    IDocMgr* manager = CreateDocMgr();
    EXPECT_EQ(manager->MaxTextureEdge(), 0);
    EXPECT_FALSE(manager->ContextProblem().empty());
    // Scenes and views can still be made without a context; it is Init and Render that return
    // false, and the frame target is not called.
    IScene* scene = manager->CreateScene();
    const double box[5] = {0, 0, 8, 6, 0};
    scene->SetPageSize(box);
    IView* view = scene->CreateView();
    EXPECT_FALSE(view->Init(100, 80, kPixelsBGR, 4));
    FrameCatcher catcher;
    EXPECT_FALSE(view->Render(&catcher));
    EXPECT_EQ(catcher.last.presented, 0);
    scene->ReleaseView(view);
    manager->ReleaseScene(scene);
    ReleaseDocMgr(manager);
}

TEST(Render3DNoContext, NoContextIsReportedAndNothingIsPresented)
{
    // The EGL variable names the driver list to use in place of the system's; a path that does not
    // exist leaves EGL without a driver. It goes to the child's environment alone, so this process
    // keeps its context.
    auto run = fptest::runProgram({"/usr/bin/env", "FP_RENDER3D_CHILD=1",
                                   "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/none.json",
                                   std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=Render3DNoContext.Child*"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // An exit status of 0 would also come from a skipped test or a filter that matches nothing, so
    // the output must say that one test passed.
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}


// A resource folder of the tests' own: a coating group, substrates, templates and two
// reflection images written by Python's imaging library (one red, one blue).
class ResourceFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = CreateDocMgr();
        // Ends in a slash, because the tests append file names to it directly.
        root = dir.path().string() + "/Coating/";
        const std::filesystem::path res = dir.path() / "Coating" / "MaterialResources";
        std::filesystem::create_directories(res / "EnvImages" / "Specular");
        std::filesystem::create_directories(res / "EnvImages" / "Diffuse");
        // Blank lines part the blocks. One block has no group and has to be left out, while the
        // blocks around it are still read.
        fptest::writeFile(res / "Materials.txt",
                          "# test materials\n\ngroup=7\nname=Satin coating\ndescription=half\n"
                          "type=5\nvalue=0.5\ncolor=255 255 255 255\n\ngroup=5\n"
                          "name=Colored foil\ntype=4\nvalue=1\ncolor=255 255 255 255\n\n"
                          "name=no group\n\ngroup=4\nname=Emboss\ntype=1\nvalue=0.01\n");
        fptest::writeFile(res / "Substrates.txt",
                          "group=Card\nname=Card 1\nnote=x\nthickness=0.02\n\n"
                          "group=Card\nname=Card 2\nthickness=0.03\n\n"
                          "group=Card\nname=no thickness\n\ngroup=Film\nname=PET\n"
                          "thickness=0.004\n");
        fptest::writeFile(res / "Templates.txt",
                          "name=Square\ntext1=a\nwidth=500\nheight=500\n");
        const std::string script =
            "import sys\nfrom PIL import Image\n"
            "Image.new('RGB', (64, 32), (250, 10, 10)).save(sys.argv[1] + '/red.jpg')\n"
            "Image.new('RGB', (64, 32), (10, 10, 250)).save(sys.argv[1] + '/blue.jpg')\n";
        // The folder is passed as an argument, so the script needs no quoting of the path.
        auto r = fptest::runProgram({fptest::python3(), "-c", script,
                                     (res / "EnvImages" / "Specular").string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        // Starts with the bytes of a JPEG and then breaks off into text, so it passes for an image
        // by name and beginning but cannot be decoded.
        fptest::writeFile(res / "EnvImages" / "Specular" / "broken.jpg", "\xff\xd8\xff\xe0 not");
        // Comes last, once the files are in place for the manager to find.
        manager->SetResourceFolder(root, "");
    }
    void TearDown() override
    {
        // The other tests see the built-in lists again.
        if (manager)
            manager->SetResourceFolder("", "");
    }
    fptest::TempDir dir;
    std::string root;
    // A test that releases the manager must store the new one here, since TearDown calls through
    // this pointer.
    IDocMgr* manager = nullptr;
};

TEST_F(ResourceFolder, ListsComeFromItsFiles)
{
    std::vector<View3DMaterial> list;
    manager->MaterialLibrary()->FillMaterials(7, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Satin coating");
    EXPECT_EQ(list[0].description, "half");
    // The file gives the type as the number 5, which must match kTypeGloss.
    EXPECT_EQ(list[0].type, kTypeGloss);
    EXPECT_EQ(list[0].value, 0.5);
    EXPECT_EQ(list[0].color[3], 255);
    manager->MaterialLibrary()->FillMaterials(4, list);
    ASSERT_EQ(list.size(), 1u); // a block without a group is left out
    EXPECT_EQ(list[0].value, 0.01);
    std::vector<View3DSubstrateGroup> groups;
    manager->FillSubstrateGroups(groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Card");
    ASSERT_EQ(groups[0].substrates.size(), 2u); // one without thickness is left out
    EXPECT_EQ(groups[0].substrates[1].thickness, 0.03);
    EXPECT_EQ(groups[1].substrates[0].name, "PET");
    std::vector<View3DTemplate> templates;
    manager->FillTemplates(templates);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].texts[0], "Square");
    EXPECT_EQ(templates[0].texts[1], "a");
    EXPECT_EQ(templates[0].numbers[0], 500);
    std::vector<std::string> images;
    manager->FillImageList(kImagesReflection, images);
    // The names come back in alphabetical order, and the broken file is among them: listing does
    // not decode.
    EXPECT_EQ(images, (std::vector<std::string>{"blue.jpg", "broken.jpg", "red.jpg"}));
    // The vector still holds three names from the call before, so an empty result also shows that
    // the list is replaced.
    manager->FillImageList(kImagesDiffuse, images);
    EXPECT_TRUE(images.empty());
    // Decoded once; a broken file or a name reaching out of the folder gives none.
    auto* impl = static_cast<DocMgrImpl*>(manager);
    const EnvImage* red = impl->reflectionImage("red.jpg");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->width, 64);
    EXPECT_EQ(red->height, 32);
    // JPEG does not keep colours exactly, so the stored 250 and 10 are checked by bounds.
    EXPECT_GT(red->rgb[0], 230);
    EXPECT_LT(red->rgb[2], 30);
    // The same pointer as before shows that the decoded image is kept and not loaded again.
    EXPECT_EQ(impl->reflectionImage("red.jpg"), red);
    EXPECT_EQ(impl->reflectionImage("broken.jpg"), nullptr);
    // This path leads to a file that exists, so the refusal must come from the name itself.
    EXPECT_EQ(impl->reflectionImage("../Specular/red.jpg"), nullptr);
    EXPECT_EQ(impl->reflectionImage("none.jpg"), nullptr);
    // Without a folder: the built-in lists.
    manager->SetResourceFolder("", "");
    manager->MaterialLibrary()->FillMaterials(7, list);
    EXPECT_EQ(list[0].name, "Gloss coating");
    manager->FillImageList(kImagesReflection, images);
    EXPECT_EQ(images, (std::vector<std::string>{"Studio"}));
}

TEST_F(ResourceFolder, UserMaterialsSurviveARestart)
{
    IMaterialLibrary* library = manager->MaterialLibrary();
    std::vector<View3DMaterial> list;
    library->FillMaterials(7, list);
    View3DMaterial made = list[0];
    made.name = "Satin coating 50";
    made.value = 0.42;
    ASSERT_TRUE(library->Create(7, list[0], made));
    const std::string user = root + "MaterialResources/UserMaterials.txt";
    // Create changes only the list in memory; the file appears when the library is closed.
    EXPECT_FALSE(std::filesystem::exists(user));
    library->Close();
    ASSERT_TRUE(std::filesystem::exists(user));
    // Numbers are written in the C locale whatever the process's.
    EXPECT_NE(fptest::readFile(user).find("value=0.42\n"), std::string::npos);
    // Stands in for a restart: the new manager starts afresh and is given the folder again, so the
    // material can only come from the file.
    ReleaseDocMgr(manager);
    manager = CreateDocMgr();
    manager->SetResourceFolder(root, "");
    manager->MaterialLibrary()->FillMaterials(7, list);
    // The folder's own material comes first and the user's after it.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "Satin coating 50");
    EXPECT_EQ(list[1].value, 0.42);
    // A close without changes leaves the file alone; a deletion is kept too.
    const auto stamp = std::filesystem::last_write_time(user);
    manager->MaterialLibrary()->Close();
    // The modification time stands still only if Close did not write the file.
    EXPECT_EQ(std::filesystem::last_write_time(user), stamp);
    EXPECT_TRUE(manager->MaterialLibrary()->Delete(7, list[1]));
    manager->MaterialLibrary()->Close();
    // Setting the folder again reloads the lists, so a count of 1 shows that the deletion reached
    // the file.
    manager->SetResourceFolder(root, "");
    manager->MaterialLibrary()->FillMaterials(7, list);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ResourceFolder, FoilReflectsTheSpecularImage)
{
    // Skips here and not in SetUp, because the fixture's other tests work without a rendering
    // context.
    if (manager->MaxTextureEdge() <= 0)
        GTEST_SKIP() << "no EGL rendering context: " << manager->ContextProblem();
    IScene* scene = manager->CreateScene();
    const double box[5] = {0, 0, kSheetW, kSheetH, 0};
    scene->SetPageSize(box);
    PageTextures textures(640, 480);
    // kCoatingId makes the provider return a mask over the whole sheet, so the foil covers every
    // pixel of the page.
    View3DLayer foil = layer(kCoatingId, kClassFoil, 1.0, kTypeMetal);
    // White foil does not tint the reflection, so the image's own colour comes through.
    foil.color[0] = foil.color[1] = foil.color[2] = foil.color[3] = 255;
    scene->SetLayers({layer(kRedId, kClassPrinting), foil}, &textures);
    IView* view = scene->CreateView();
    view->Init(160, 120, kPixelsBGR, 4);
    // Renders the same scene with only the reflection image changed, so differences between the
    // frames come from the image.
    auto frameWith = [&](const char* image) {
        View3DEnvironment env;
        env.reflectionImage = image;
        view->SetEnvironment(env);
        FrameCatcher catcher;
        EXPECT_TRUE(view->Render(&catcher));
        return catcher.last;
    };
    const Frame red = frameWith("red.jpg"), blue = frameWith("blue.jpg");
    const Frame studio = frameWith(""), missing = frameWith("none.jpg");
    // Away from the highlight in the middle.
    const auto r = red.rgb(35, 35), b = blue.rgb(35, 35);
    // The images are nearly pure red and blue, so the foil must lean to that colour by more than
    // 100.
    EXPECT_GT(r[0], r[2] + 100) << r[0] << " " << r[2];
    EXPECT_GT(b[2], b[0] + 100) << b[0] << " " << b[2];
    // A name that is not in the folder must give the same frame as no name at all.
    EXPECT_EQ(maxDifference(studio, missing, 0, 0, 160, 120), 0);
    EXPECT_GT(maxDifference(studio, red, 30, 30, 40, 40), 50);
    scene->ReleaseView(view);
    manager->ReleaseScene(scene);
}

TEST(Render3DResources, TheShippedStudioImage)
{
    // Drawn at build time beside the plug-in; Python's imaging library reads it as well.
    const std::string studio =
        fptest::builtFile("plug_ins/Coating/MaterialResources/EnvImages/Specular/Studio.jpg");
    EnvImage image;
    // Loads the file straight from its path, without a manager or a resource folder.
    ASSERT_TRUE(loadJpeg(studio, image)) << studio;
    EXPECT_EQ(image.width, 512);
    EXPECT_EQ(image.height, 256);
    auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('L')\n"
         "w, h = im.size\nprint(w, h, im.getpixel((w // 2, 0)), im.getpixel((w // 2, h - 1)))\n",
         studio});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    ASSERT_EQ(rows.size(), 1u);
    // The script prints width, height and the grey value at the middle of the top and bottom rows,
    // in that order.
    ASSERT_EQ(rows[0].size(), 4u);
    EXPECT_EQ(rows[0][0], 512);
    EXPECT_GT(rows[0][2], rows[0][3] + 100); // a bright ceiling over a dark floor
}

} // namespace
