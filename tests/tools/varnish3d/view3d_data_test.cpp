// The varnish 3D viewer's model over documents ReportLab makes, open in the in-process host:
// ink classification, settings and stored inks byte for byte, materials, ink layers, the
// render bridge's textures against mutool and Ghostscript's tiffsep, frames drawn into a
// device context of a bitmap, navigation, export judged by qpdf, pdfimages and pdftoppm, the
// debug protocol and a process without a rendering context.
#include "tools/varnish3d/view3d_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "settings/settings_fixture.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/varnish3d/view3d_renderer.h"
#include "view/gev_screen_dc.h"

namespace fs = std::filesystem;
using settingstest::HostView;

namespace {

// A red and a cyan field above, a "Gloss Varnish" rectangle and an "Emboss" spot below, a die
// line round the page and the inks whose names test the varnish rule.
const char* const kKnownPage = R"(
from reportlab.lib.colors import CMYKColorSep
c.setFillColorCMYK(0, 1, 1, 0)
c.rect(72, 432, 216, 288, stroke=0, fill=1)
c.setFillColorCMYK(1, 0, 0, 0)
c.rect(324, 432, 216, 288, stroke=0, fill=1)
c.setFillColor(CMYKColorSep(0, 0, 0, 0.3, spotName='Gloss Varnish'))
c.rect(72, 72, 288, 360, stroke=0, fill=1)
c.setFillColor(CMYKColorSep(0, 0.2, 0.6, 0, spotName='Emboss'))
c.rect(360, 144, 144, 144, stroke=0, fill=1)
c.setStrokeColor(CMYKColorSep(1, 0, 1, 0, spotName='Dieline'))
c.setLineWidth(1)
c.rect(36, 36, 540, 720, stroke=1, fill=0)
for i, name in enumerate(['GLOSSVARNISH', 'Varnishing', 'OverVARNISh']):
    c.setFillColor(CMYKColorSep(0.1, 0.1, 0, 0, spotName=name))
    c.rect(320 + 60 * i, 40, 20, 20, stroke=0, fill=1)
)";

// A texture limit of 0 counts as no context, the same as having no manager, so a caller needs just
// this one answer. Asking makes the manager if there is none yet.
bool haveContext() {
    Folioprep3D::IDocMgr* m = View3DDocMgr(View3DMgr::MadeIfNone);
    return m && m->MaxTextureEdge() > 0;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and let the test run on. The do/while wrapper turns it into
// one statement that takes a semicolon.
#define VARNISH_NEED_CONTEXT()                                                                     \
    do {                                                                                           \
        if (!haveContext())                                                                        \
            GTEST_SKIP() << "no EGL rendering context: "                                           \
                         << View3DDocMgr(View3DMgr::MadeIfNone)->ContextProblem();                 \
    } while (false)

// Gives each test its own temporary folder with an empty tool set in it, so stored settings, inks
// and materials can't pass from one test to the next through these folders. Test bodies declare
// the HostView before the model. Locals die in reverse order, so the model goes while its view is
// still there.
class VarnishModel : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        toolSet = dir.path() / "toolset";
        // The model stores its settings in this config folder and doesn't make the folder itself.
        // The settings test removes it to show that nothing is written then.
        fs::create_directories(toolSet / "config");
        fs::create_directories(dir.path() / "tmp");
    }

    // Makes the PDF at the first call for a name and returns the same file after that, even if
    // another script is passed. A test that needs a different page must therefore use a different
    // name.
    fs::path page(const char* name, const std::string& script = kKnownPage) {
        const fs::path file = dir.path() / name;
        if (!fs::exists(file)) {
            // An EXPECT and not an ASSERT, because ASSERT macros return without a value and this
            // function returns a path.
            EXPECT_TRUE(settingstest::runReportLab(script, file));
        }
        return file;
    }

    // The view must outlive the model that is returned. Tests that check stored files let the
    // model go out of scope first and read the files after that.
    std::unique_ptr<View3DData> model(const HostView& view) {
        return std::make_unique<View3DData>(view.view(), FilePath((dir.path() / "tmp").c_str()),
                                            FilePath(toolSet.c_str()));
    }

    // Indices are positions in the ink table, and SetInkKind may move an ink. Look the index up
    // again, or use the one SetInkKind returns, after a change of kind.
    static int inkIndex(const View3DData& m, const char* name) {
        return m.GetInkTable()->indexOf(name);
    }

    // Lives as long as the fixture, so it outlasts the views and models, which are locals of the
    // test bodies.
    fptest::TempDir dir;
    fs::path toolSet;
};

// The device context of a bitmap that the model's view draws into, and frames taken from it.
struct Frame {
    int width = 0, height = 0;
    std::vector<GEVColor> pixels;
    // Pixels lie row by row. In a frame 400 wide, at(150, 130) is pixels[130 * 400 + 150] =
    // pixels[52150]. Nothing checks the range, so the caller must stay inside width and height.
    GEVColor at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The device context sits behind a pointer, so its address stays the same when a Picture is moved.
// The reload test draws one model into one Picture before and after its scene is rebuilt.
struct Picture {
    std::unique_ptr<GEVScreenDC> dc;
    int width = 0, height = 0;
    // Clears to white, lets the model draw, and takes the frame.
    Frame draw(View3DData& m) {
        dc->SelectLayer(2);
        m.Draw(*dc);
        Frame f;
        f.width = width;
        f.height = height;
        f.pixels.reserve(static_cast<size_t>(width) * height);
        // Rows outside, columns inside: this order has to match the index that Frame::at computes.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                f.pixels.push_back(dc->GetLayerPixel(0, x, y));
        return f;
    }
};

// Buffer and client rectangle get the same size, so the view covers the whole bitmap and frame
// coordinates are view coordinates. The white background is what a frame shows where the model
// draws nothing, which the test without a driver relies on.
Picture makePicture(int width, int height) {
    Picture p;
    p.dc = std::make_unique<GEVScreenDC>();
    p.dc->ResizeBuffers(width, height);
    p.dc->SetClientRect(0, 0, width, height);
    p.dc->SetBackground(GEVColor{255, 255, 255, 255});
    p.width = width;
    p.height = height;
    return p;
}

// The largest difference in one channel, with alpha left out. Between the scene background (191,
// 201, 217) and white the channels differ by 64, 54 and 38, so the distance is 64.
int colourDistance(const GEVColor& a, const GEVColor& b) {
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                     std::abs(a.blue - b.blue)});
}

// The largest difference of two frames over a grid of points.
int gridDifference(const Frame& a, const Frame& b, int step = 7) {
    // The limits come from the first frame alone, so both frames must have the same size. With
    // step 7 a 300 x 200 frame is compared at 43 x 29 = 1247 points. A change thinner than the
    // step can fall between them, which is why some callers pass 1, 2 or 3.
    int worst = 0;
    for (int y = 0; y < a.height; y += step)
        for (int x = 0; x < a.width; x += step)
            worst = std::max(worst, colourDistance(a.at(x, y), b.at(x, y)));
    return worst;
}

// Writes the frame as a PPM for a look when a comparison fails.
void writeFrame(const Frame& f, const fs::path& file) {
    // Binary PPM: a text header, then three bytes a pixel with the top row first. Alpha has no
    // place in it and is dropped.
    std::string bytes = "P6\n" + std::to_string(f.width) + " " + std::to_string(f.height) + "\n255\n";
    for (const GEVColor& c : f.pixels)
        bytes += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
    fptest::writeFile(file, bytes);
}

// An image read back from another program, rows top first. A width of 0 means that reading failed,
// so callers check the size before they use at().
struct Pnm {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> bytes;
    const unsigned char* at(int x, int y) const {
        // Points to the first of the pixel's channel bytes: red, green and blue in a colour image,
        // the single grey byte otherwise.
        return &bytes[(static_cast<size_t>(y) * width + x) * channels];
    }
};

Pnm readPnm(const fs::path& file) {
    Pnm p;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace with
    // >> would also swallow leading pixel bytes whose values happen to be 10 or 32.
    in.get();
    // P6 is the three-channel format; other magic words are read as one byte a pixel.
    p.channels = magic == "P6" ? 3 : 1;
    p.bytes.resize(static_cast<size_t>(p.width) * p.height * p.channels);
    // A file that ends too early sets the fail bit here, and so does one that couldn't be opened.
    // The result is then reset to an empty Pnm, so a half-read image never reaches a comparison.
    in.read(reinterpret_cast<char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
    if (!in)
        p = Pnm();
    return p;
}

} // namespace

// The purpose, list and library group numbers are tied together here because the other tests pass
// them as plain numbers, for example 2 for coatings, 9 for foils and 13 for relief.
TEST(VarnishTables, KindsListsGroupsAndPixelFormats) {
    struct Row {
        int purpose, list, group;
        bool ink;
    };
    // Reads as purpose, list, group, ink kind: purpose 12 has material list 6 and library group
    // 10. Purposes 3 and 0 have no list (-1) and share group 1 with purpose 14.
    for (const Row& r : {Row{1, 0, 2, true}, Row{7, 1, 3, true}, Row{2, 2, 7, true},
                         Row{8, 3, 8, true}, Row{9, 4, 5, true}, Row{13, 5, 4, true},
                         Row{12, 6, 10, true}, Row{10, 7, 6, false}, Row{11, 8, 9, false},
                         Row{14, 9, 1, true}, Row{3, -1, 1, true}, Row{0, -1, 1, true}}) {
        SCOPED_TRACE(r.purpose);
        EXPECT_EQ(View3DData::ListOfKind(r.purpose), r.list);
        EXPECT_EQ(View3DData::LibraryGroupOf(r.purpose), r.group);
        EXPECT_EQ(View3DData::IsInkKind(r.purpose), r.ink);
        // The way back holds for lists 0 to 8. List 9 is checked on its own below, since
        // KindOfList answers 14 for numbers outside that range too, such as -1 and 12.
        if (r.list >= 0 && r.list <= 8) {
            EXPECT_EQ(View3DData::KindOfList(r.list), r.purpose);
        }
    }
    EXPECT_EQ(View3DData::KindOfList(9), 14);
    EXPECT_EQ(View3DData::KindOfList(-1), 14);
    EXPECT_EQ(View3DData::KindOfList(12), 14);
    for (int layout = 0; layout < 4; ++layout) {
        // The frame target's mapping is the inverse of the view's pixel format.
        const int format = View3DData::GetViewPixelFormat(layout);
        // Worked backwards, layout 0 must give format 2, layout 1 format 3 and layout 3 format 1,
        // while layout 2 must give a format that is none of 1, 2 and 3.
        EXPECT_EQ(format == 3 ? 1 : format == 2 ? 0 : format == 1 ? 3 : 2, layout);
    }
    // Pins one value directly, since the loop checks the mapping only by way of its inverse.
    EXPECT_EQ(View3DData::GetViewPixelFormat(1), 3);
}

// Bits win over the tool. Bit 4 gives mode 4 even with bit 1 set, and bits 1 and 2 give mode 6.
// The tool decides when no bit is set: tool 1 gives 6, tool 2 gives 4. Other bits, such as 8 or 16
// alone, give 0 whatever the tool is.
TEST(VarnishTables, NavigationModesFromBitsAndTool) {
    struct Row {
        int bits, tool, mode;
    };
    for (const Row& r : {Row{0, 0, 0}, Row{0, 1, 6}, Row{0, 2, 4}, Row{0, 7, 0}, Row{4, 1, 4},
                         Row{4, 0, 4}, Row{1, 2, 6}, Row{2, 0, 6}, Row{8, 1, 0}, Row{16, 2, 0},
                         Row{4 | 1, 0, 4}, Row{1 | 8, 2, 6}}) {
        SCOPED_TRACE(testing::Message() << r.bits << " " << r.tool);
        EXPECT_EQ(View3DNavigationMode(r.bits, r.tool), r.mode);
    }
}

TEST(VarnishBridge, TextureSizesToneTableAndBitPacking) {
    struct Size {
        double w, h;
        int max, tw, th;
    };
    // In the first row the longer edge takes 2048, which makes the width 1448.1. It is cut to
    // 1440, a multiple of 16, and the height follows from it: 1440 * 841.89 / 595.28 = 2036.6, so
    // 2037. Lying on its side, the page keeps 2048 x 1448. A page without width or height gives 0
    // x 0.
    for (const Size& s : {Size{595.28, 841.89, 2048, 1440, 2037},
                          Size{841.89, 595.28, 2048, 2048, 1448}, Size{612, 612, 1024, 1024, 1024},
                          Size{0, 841.89, 2048, 0, 0}, Size{595.28, 0, 2048, 0, 0}}) {
        SCOPED_TRACE(s.w);
        // Starting from -1 shows that both results are written for an empty page as well, not
        // merely left alone.
        int tw = -1, th = -1;
        View3DRenderer::ComputeTextureSize(s.w, s.h, s.max, tw, th);
        EXPECT_EQ(tw, s.tw);
        EXPECT_EQ(th, s.th);
        // The rounding to 16 is for the width of upright pages. The landscape height 1448 in the
        // second row isn't a multiple of 16.
        if (tw > 0 && tw < th) {
            EXPECT_EQ(tw % 16, 0);
        }
    }
    // Turns a plate's grey, where 255 is bare paper, into ink coverage, where 255 is full ink. It
    // is more than an inversion: the middle grey 128 gives 150, not 127.
    uint8_t tone[256];
    View3DRenderer::BuildToneTable(tone);
    for (auto [grey, coverage] : {std::pair{0, 255}, {38, 229}, {128, 150}, {235, 25}, {254, 1},
                                  {255, 0}})
        EXPECT_EQ(tone[grey], coverage) << grey;
    // Coverage must never rise as the grey gets lighter, or a smooth tint would show a band. The
    // loop starts at 1 because it looks back at g - 1.
    for (int g = 1; g < 256; ++g)
        EXPECT_LE(tone[g], tone[g - 1]);

    // Ten pixels need two bytes at one bit each, so the stride goes from 10 to 2 and the size from
    // 20 to 4, with no padding to four bytes.
    View3DTexture t;
    t.width = 10;
    t.height = 2;
    t.stride = 10;
    t.size = 20;
    t.format = kView3DTextureMask8;
    // The parentheses set the array to zero, so pixels that aren't assigned below count as clear.
    t.pixels = new uint8_t[20]();
    t.pixels[0] = 11;  // clear
    t.pixels[1] = 12;  // set
    t.pixels[9] = 255; // the second byte's first bit
    t.pixels[10 + 7] = 200;
    // The highest bit is the leftmost pixel. Pixel 1 gives 0x40 in byte 0, pixel 9 gives 0x40 in
    // byte 1, and pixel 7 of the second row gives 0x01 in byte 2. Values up to 11 stay clear and
    // 12 is the first seen to set a bit.
    PackMaskBits(t);
    EXPECT_EQ(t.stride, 2u);
    EXPECT_EQ(t.size, 4u);
    EXPECT_EQ(t.format, static_cast<uint32_t>(kView3DTextureMask1));
    EXPECT_EQ(t.pixels[0], 0x40);
    EXPECT_EQ(t.pixels[1], 0x40);
    EXPECT_EQ(t.pixels[2], 0x01);
    EXPECT_EQ(t.pixels[3], 0x00);
    // Freed through the field, so this holds whichever array it points to after packing.
    delete[] t.pixels;
}

TEST(VarnishBridge, PixelLayoutsConvert) {
    // Two pixels a row, two rows; three-byte rows padded to 8 bytes.
    const uint8_t rgb[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    int stride = 0;
    // From layout 0 to 1 the first and third byte of each pixel change places. The caller owns the
    // array that comes back. Its stride of 8 is the 6 bytes of two pixels rounded up to a multiple
    // of four.
    std::unique_ptr<uint8_t[]> bgr(ConvertPixelLayout(rgb, 2, 2, 8, 0, 1, &stride));
    EXPECT_EQ(stride, 8);
    // Six bytes are compared, not eight; the two that pad the row carry no pixel.
    EXPECT_EQ(std::vector<uint8_t>(bgr.get(), bgr.get() + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    // Layout 2 keeps the byte order and adds a fourth byte of 255. Two pixels then fill the 8
    // bytes, so the second row starts at offset 8 without padding.
    std::unique_ptr<uint8_t[]> rgba(ConvertPixelLayout(rgb, 2, 2, 8, 0, 2, &stride));
    EXPECT_EQ(stride, 8);
    EXPECT_EQ(std::vector<uint8_t>(rgba.get() + 8, rgba.get() + 16),
              (std::vector<uint8_t>{7, 8, 9, 255, 10, 11, 12, 255}));
    // Read as layout 3, the four-byte pixels lose their last byte and keep the order of the
    // others, so 7, 8, 9, 255 comes out as 7, 8, 9.
    std::unique_ptr<uint8_t[]> back(ConvertPixelLayout(rgba.get(), 2, 2, 8, 3, 1, &stride));
    EXPECT_EQ(stride, 8);
    EXPECT_EQ(std::vector<uint8_t>(back.get() + 8, back.get() + 14),
              (std::vector<uint8_t>{7, 8, 9, 10, 11, 12}));
}

TEST_F(VarnishModel, InksBecomeLayersByTypeAndName) {
    HostView view(page("known.pdf"));
    ASSERT_NE(view.view(), nullptr);
    auto m = model(view);
    SColTable* inks = m->GetInkTable();
    ASSERT_NE(inks, nullptr);
    struct Row {
        const char* name;
        int purpose;
        const char* material;
    };
    // The name rule isn't a plain search that ignores case: "GLOSSVARNISH" and "Varnishing" become
    // coatings (2), while "OverVARNISh" stays a printing ink (1). Emboss and Dieline also start as
    // printing inks, so other tests must set their kinds first.
    for (const Row& r : {Row{"Cyan", 1, nullptr}, Row{"Magenta", 1, nullptr},
                         Row{"Yellow", 1, nullptr}, Row{"Gloss Varnish", 2, "Gloss coating"},
                         Row{"GLOSSVARNISH", 2, "Gloss coating"},
                         Row{"Varnishing", 2, "Gloss coating"}, Row{"OverVARNISh", 1, nullptr},
                         Row{"Emboss", 1, nullptr}, Row{"Dieline", 1, nullptr}}) {
        SCOPED_TRACE(r.name);
        const SColor* ink = inks->find(r.name);
        ASSERT_NE(ink, nullptr) << inks->getNameList();
        EXPECT_EQ(ink->getPurpose(), r.purpose);
        // EXPECT_STREQ takes null pointers and tells them from "". A nullptr in the table
        // therefore demands that the ink has no alias at all.
        EXPECT_STREQ(ink->getAlias(), r.material);
    }
    // Printing inks come first, coatings after them.
    EXPECT_LT(inkIndex(*m, "OverVARNISh"), inkIndex(*m, "Gloss Varnish"));
    EXPECT_FALSE(m->ClassifyInks()); // nothing changed
    // Page 0 is already shown, so there is nothing to change and the answer is 0.
    EXPECT_EQ(m->SetPage(0), 0);
    EXPECT_EQ(m->GetMaxTextureSize() <= 2048, true);
    FilePath folder;
    m->GetDocumentFolder(folder);
    // Compares the folders themselves and not their spelling, so a link in the path or a separator
    // at its end makes no difference.
    EXPECT_TRUE(fs::equivalent(fs::path(folder.getUtf8()), dir.path())) << folder.getUtf8();
}

// Three viewers follow one another on the same file and tool set: the first stores, the second
// reads that state back and undoes the ink kinds, the third finds no config folder. The blocks
// matter, since each model has to be gone before the files are checked.
TEST_F(VarnishModel, SettingsAndStoredInksRoundTripByteForByte) {
    const fs::path file = page("known.pdf");
    {
        HostView view(file);
        auto m = model(view);
        // Defaults without a settings file.
        EXPECT_EQ(m->GetPageBoxKind(), 1);
        EXPECT_FALSE(m->IsBackgroundOn());
        EXPECT_FALSE(m->IsLaminationOn());
        EXPECT_EQ(m->GetTemplateIndex(), 0);
        EXPECT_TRUE(m->IsOpenInHost());
        EXPECT_EQ(m->GetReflectionImageIndex(), 0);
        m->SetBackgroundOn(true);
        m->SetBackgroundIndex(7); // beyond the list: the last
        EXPECT_TRUE(m->IsBackgroundOn());
        EXPECT_EQ(m->GetBackgroundIndex(), m->GetMaterialCount(10) - 1);
        m->SetTemplateIndex(5); // beyond the list: 0
        EXPECT_EQ(m->GetTemplateIndex(), 0);
        m->SetOpenInHost(false);
        m->SetSubstrate(1, 1);
        m->SetInkKind(inkIndex(*m, "Dieline"), 14, 0);
        // The ink's new kind may move it in the table, so what follows uses the returned index.
        const int moved = m->SetInkKind(inkIndex(*m, "Emboss"), 13, 1);
        EXPECT_STREQ(m->GetInk(moved)->getAlias(), "Deboss");
        // Hides the ink to show that visibility isn't stored: the second viewer finds Emboss shown
        // again.
        m->SetInkVisible(moved, false);
    }
    const std::string pref = fptest::readFile(toolSet / "config" / "View3D.pref");
    // The indices are stored as they were set, 7 and 5, although the getters answered with the
    // last background and with template 0. Limiting to the list happens on reading a value, not on
    // storing it.
    EXPECT_EQ(pref, "BACK_USE=1\nBACK_IDX=7\nPDFTIDX=5\nPDF3DOIA=0\nMAT_GROUP=1\nMAT_NAME=1\n"
                    "PAGE_BOX=1\n");
    // The inks other than printing ones, in the ink table's key-file form, shown.
    const std::string cols = fptest::readFile(toolSet / "config" / "View3D.cols");
    // Records follow the order the inks have in the table after the changes of kind. Dieline has
    // no alias line because it has no material. The colours are those of the page, such as 0 0.2
    // 0.6 0 for Emboss.
    EXPECT_EQ(cols, "SCT_VERS=1\nSCT_NUM=5\n"
                    "SCT_NAME0=Emboss\nSCT_ALIAS0=Deboss\nSCT_VAL0=0 2 0 4 -1 0 0.2 0.6 0 0 0 0 0\n"
                    "SCT_PUR0=13\n"
                    "SCT_NAME1=Dieline\nSCT_VAL1=0 2 0 4 -1 1 0 1 0 0 0 0 0\nSCT_PUR1=14\n"
                    "SCT_NAME2=GLOSSVARNISH\nSCT_ALIAS2=Gloss coating\n"
                    "SCT_VAL2=1 2 0 4 -1 0.1 0.1 0 0 0 0 0 0\nSCT_PUR2=2\n"
                    "SCT_NAME3=Gloss Varnish\nSCT_ALIAS3=Gloss coating\n"
                    "SCT_VAL3=1 2 0 4 -1 0 0 0 0.3 0 0 0 0\nSCT_PUR3=2\n"
                    "SCT_NAME4=Varnishing\nSCT_ALIAS4=Gloss coating\n"
                    "SCT_VAL4=1 2 0 4 -1 0.1 0.1 0 0 0 0 0 0\nSCT_PUR4=2\n");
    {
        // A second viewer takes the stored state over the colour type's.
        HostView view(file);
        auto m = model(view);
        const SColor* emboss = m->GetInkTable()->find("Emboss");
        ASSERT_NE(emboss, nullptr);
        EXPECT_EQ(emboss->getPurpose(), 13);
        EXPECT_STREQ(emboss->getAlias(), "Deboss");
        EXPECT_EQ(emboss->getOutput(), kOutputSeparate); // stored as shown
        EXPECT_EQ(m->GetInkTable()->find("Dieline")->getPurpose(), 14);
        EXPECT_FALSE(m->IsOpenInHost());
        EXPECT_EQ(m->GetSubstrateGroupIndex(), 1);
        EXPECT_EQ(m->GetSubstrateIndex(), 1);
        // Everything back to printing: the stored-ink file goes.
        for (const char* name : {"Emboss", "Dieline", "Gloss Varnish", "GLOSSVARNISH",
                                 "Varnishing"})
            m->SetInkKind(inkIndex(*m, name), 1, 0);
    }
    // The settings file stays when the stored inks go; the two are kept apart.
    EXPECT_TRUE(fs::exists(toolSet / "config" / "View3D.pref"));
    EXPECT_FALSE(fs::exists(toolSet / "config" / "View3D.cols"));
    // Without the config folder nothing is written.
    fs::remove_all(toolSet / "config");
    {
        HostView view(file);
        // The model is a temporary that is made and destroyed in this one statement, which covers
        // whatever it would store on the way out.
        model(view);
    }
    EXPECT_FALSE(fs::exists(toolSet / "config"));
}

// Materials are addressed by the purpose of their list and an index in it, but their names must be
// unique over all the lists, because an ink refers to its material by name.
TEST_F(VarnishModel, MaterialsAreMadeRenamedAndDeleted) {
    HostView view(page("known.pdf"));
    auto m = model(view);
    const int coating = 2;
    // Two are needed, as index 1 is used below for "Matt coating".
    ASSERT_GE(m->GetMaterialCount(coating), 2);
    EXPECT_STREQ(m->GetMaterialName(coating, 0), "Gloss coating");
    EXPECT_STREQ(m->GetMaterialName(coating, 99), "");
    EXPECT_STREQ(m->GetMaterialName(3, 0), ""); // no list for purpose 3
    EXPECT_EQ(m->FindMaterial(coating, nullptr), -1);
    EXPECT_EQ(m->FindMaterial(coating, "Matt coating"), 1);
    // Copies take the first free "_n" over all lists.
    const int a = m->NewMaterial(coating, 0);
    ASSERT_GE(a, 0);
    EXPECT_STREQ(m->GetMaterialName(coating, a), "Gloss coating_1");
    ASSERT_TRUE(m->RenameMaterial(9, 0, "Gloss coating_2")); // a foil takes _2
    const int b = m->NewMaterial(coating, 0);
    // _1 belongs to the first copy and _2 to the foil, though the foil is in another list, so the
    // next free name is _3.
    EXPECT_STREQ(m->GetMaterialName(coating, b), "Gloss coating_3");
    // Neither a missing source index nor a purpose without a list makes a material; both answer
    // -1.
    EXPECT_EQ(m->NewMaterial(coating, 99), -1);
    EXPECT_EQ(m->NewMaterial(3, 0), -1);
    // Renames: not onto a name of any list, not empty.
    EXPECT_FALSE(m->RenameMaterial(coating, a, "Emboss"));
    EXPECT_FALSE(m->RenameMaterial(coating, a, ""));
    EXPECT_TRUE(m->RenameMaterial(coating, 0, "High gloss"));
    // The inks that used the old name follow, on the page and in the stored table.
    EXPECT_STREQ(m->GetInkTable()->find("Gloss Varnish")->getAlias(), "High gloss");
    // Deletion: not a used material, not a base material, not the only one of its list.
    EXPECT_FALSE(m->CanDeleteMaterial(coating, 0)); // used by the varnish inks
    EXPECT_TRUE(m->CanDeleteMaterial(coating, a));
    EXPECT_FALSE(m->CanDeleteMaterial(9, m->FindMaterial(9, "Colored flat foil")));
    EXPECT_FALSE(m->CanDeleteMaterial(13, 0)); // Emboss
    EXPECT_FALSE(m->DeleteMaterial(13, 0));
    // Counted after the refused deletions, so the difference of one below comes from the one
    // deletion that succeeds.
    const int count = m->GetMaterialCount(coating);
    EXPECT_TRUE(m->DeleteMaterial(coating, a));
    EXPECT_EQ(m->GetMaterialCount(coating), count - 1);
    // Colours: truncated, only for custom materials.
    double r = 0, g = 0, bl = 0;
    const int neon = m->FindMaterial(8, "Colored neon ink");
    // Components are cut to whole steps of 255: 0.999 * 255 = 254.7 becomes 254 and 0.5 * 255 =
    // 127.5 becomes 127. Rounding would give 255 and 128.
    ASSERT_TRUE(m->SetMaterialColor(8, neon, 0.999, 0.5, 0));
    ASSERT_TRUE(m->GetMaterialColor(8, neon, r, g, bl));
    EXPECT_EQ(std::lround(r * 255), 254);
    EXPECT_EQ(std::lround(g * 255), 127);
    EXPECT_FALSE(m->GetMaterialColor(13, 0, r, g, bl)); // relief has no colour
    // The refused call still writes its outputs: r held 254/255 from the call before and now reads
    // exactly 1.
    EXPECT_EQ(r, 1.0);
    // Heights: embossing only, in inches inside.
    ASSERT_TRUE(m->SetMaterialHeight(13, 0, 1, 0));
    // The last argument is a unit. The height was set as 1 in unit 0, millimetres; unit 3 gives it
    // in inches, 1 / 25.4 = 0.03937, and unit 4 in thousandths of a millimetre, 1000.
    EXPECT_NEAR(m->GetMaterialHeight(13, 0, 3), 0.03937007874015749, 1e-15);
    EXPECT_NEAR(m->GetMaterialHeight(13, 0, 0), 1.0, 1e-12);
    EXPECT_NEAR(m->GetMaterialHeight(13, 0, 4), 1000.0, 1e-9);
    EXPECT_FALSE(m->SetMaterialHeight(coating, 1, 1, 0));
    EXPECT_EQ(m->GetMaterialHeight(coating, 1, 0), 0.0);
    EXPECT_TRUE(m->SetMaterialDescription(coating, 1, "soft"));
    EXPECT_STREQ(m->GetMaterialDescription(coating, 1), "soft");
    // Passing null clears the text. It reads back as an empty string and not as null, so callers
    // can print it unchecked.
    EXPECT_TRUE(m->SetMaterialDescription(coating, 1, nullptr));
    EXPECT_STREQ(m->GetMaterialDescription(coating, 1), "");
    EXPECT_TRUE(m->MaterialNameExists("Deboss"));
    // Names are compared with their case, so "Deboss" and "deboss" could stand side by side.
    EXPECT_FALSE(m->MaterialNameExists("deboss"));
}

TEST_F(VarnishModel, InkKindsKeepPrintingInksTogetherAndShowAsOne) {
    HostView view(page("known.pdf"));
    auto m = model(view);
    const int black = inkIndex(*m, "Black");
    // The page paints with no black, so the ink may not be in the table. Cyan, which is there,
    // gets the same check below.
    if (black >= 0) {
        EXPECT_EQ(m->SetInkKind(black, 2, 0), black); // process inks keep their purpose
        EXPECT_EQ(m->GetInk(black)->getPurpose(), 1);
    }
    const int cyan = inkIndex(*m, "Cyan");
    EXPECT_EQ(m->SetInkKind(cyan, 2, 0), cyan);
    // The printing inks lie together when the span from the first to the last holds exactly as
    // many places as there are such inks. At positions 0, 1, 2 and 4 the span is 5 for 4 inks,
    // which fails. With no printing ink the span comes out as 1 against 0, so that fails too.
    auto printingBlock = [&] {
        int first = -1, last = -1, n = 0;
        for (int i = 0; i < m->GetInkCount(); ++i)
            if (m->GetInk(i)->getPurpose() == 1) {
                if (first < 0)
                    first = i;
                last = i;
                ++n;
            }
        return last - first + 1 == n;
    };
    const int emboss = inkIndex(*m, "Emboss");
    int e = m->SetInkKind(emboss, 13, 0);
    EXPECT_EQ(m->GetInk(e)->getPurpose(), 13);
    // The ink named like its material keeps no alias: its name is the material's.
    EXPECT_EQ(m->GetInk(e)->getAlias(), nullptr);
    EXPECT_TRUE(printingBlock());
    const int varnish = inkIndex(*m, "Varnishing");
    // A printing ink has no material, so the material index 5 passed here has no effect and the
    // alias is gone afterwards.
    const int v = m->SetInkKind(varnish, 1, 5);
    EXPECT_EQ(m->GetInk(v)->getAlias(), nullptr);
    EXPECT_TRUE(printingBlock());
    // The ink just before it is a printing one, so it joined the block behind at least one other
    // and didn't land in front.
    EXPECT_EQ(m->GetInk(v - 1)->getPurpose(), 1);
    // Hiding one printing ink hides them all; other inks alone.
    m->SetInkVisible(v, false);
    for (int i = 0; i < m->GetInkCount(); ++i)
        if (m->GetInk(i)->getPurpose() == 1) {
            EXPECT_FALSE(m->IsInkLayer(i)) << m->GetInk(i)->getName();
        }
    // The switch works for the whole group in both directions: showing Cyan brings Yellow back as
    // well.
    m->SetInkVisible(inkIndex(*m, "Cyan"), true);
    EXPECT_TRUE(m->IsInkLayer(inkIndex(*m, "Yellow")));
    const int gloss = inkIndex(*m, "Gloss Varnish");
    m->SetInkVisible(gloss, false);
    EXPECT_FALSE(m->IsInkLayer(gloss));
    EXPECT_TRUE(m->IsInkLayer(inkIndex(*m, "GLOSSVARNISH")));
    // Display colours: a mono print without material keeps its own.
    const int die = inkIndex(*m, "Dieline");
    const int mono = m->SetInkKind(die, 7, 0);
    EXPECT_TRUE(m->IsInkColorEditable(mono));
    // An index of -1 takes the material away. The ink's own display colour then counts, and it
    // ends up in the layer checked at the end of this test.
    m->SetInkMaterial(mono, -1);
    EXPECT_EQ(m->GetInk(mono)->getAlias(), nullptr);
    EXPECT_TRUE(m->SetInkDisplayColor(mono, 0, 0, 1));
    double r, g, b;
    m->GetInkDisplayColor(mono, r, g, b);
    // The tolerance of 0.02 is about five steps of 255.
    EXPECT_NEAR(b, 1.0, 0.02);
    EXPECT_NEAR(r, 0.0, 0.02);
    // Relief heights through the ink's material.
    e = inkIndex(*m, "Emboss");
    // Emboss was looked up again just before this, since other inks have changed their kinds and
    // places after e was set.
    EXPECT_TRUE(m->InkHasHeight(e));
    EXPECT_TRUE(m->SetInkHeight(e, 0.5, 0));
    EXPECT_NEAR(m->GetInkHeight(e, 0), 0.5, 1e-12);
    EXPECT_FALSE(m->InkHasHeight(gloss));
    // Layers: hidden inks and ignored ones give none, background and lamination frame them.
    m->SetBackgroundOn(true);
    m->SetLaminationOn(true);
    // Layers() returns the list as last built, so the changes above don't show in it before this
    // call.
    m->BuildLayers();
    const auto& layers = m->Layers();
    ASSERT_GE(layers.size(), 3u);
    // Ids 0 and 1 are kept for background and lamination, which stand first and last in the list.
    // The layers between them carry the order keys of their inks.
    EXPECT_EQ(layers.front().id, 0);
    EXPECT_EQ(layers.back().id, 1);
    for (const View3DLayer& l : layers)
        EXPECT_NE(l.id, m->GetInk(gloss)->getOrderKey());
    const auto mono_layer = std::find_if(layers.begin(), layers.end(), [&](const View3DLayer& l) {
        return l.id == m->GetInk(mono)->getOrderKey();
    });
    ASSERT_NE(mono_layer, layers.end());
    EXPECT_EQ(mono_layer->materialName, "");
    // Components are bytes in the order red, green, blue, alpha: the display colour (0, 0, 1) set
    // above arrives as a full third byte, and the layer is opaque.
    EXPECT_EQ(mono_layer->color[2], 255);
    EXPECT_EQ(mono_layer->color[3], 255);
}

// Drawing a texture works on the open document, so besides the pixels this test compares the
// document's objects and its modified flag before and after.
TEST_F(VarnishModel, TexturesMatchMutoolAndTiffsepAndLeaveTheDocumentAsItWas) {
    // The known page on A4.
    const fs::path file = page("a4.pdf", std::string("c.setPageSize((595.28, 841.89))\n") + kKnownPage);
    HostView view(file);
    auto m = model(view);
    const fs::path before = dir.path() / "copy.pdf";
    view.saveCopy(before);
    // The objects, without the trailer (a new file identifier on every save).
    auto objects = [](const std::string& json) { return json.substr(0, json.find("\"trailer\"")); };
    const std::string json = objects(doctest::qpdfJson(before));
    ASSERT_FALSE(json.empty());
    // Kept as it is now and not assumed to be clear, since opening the file might already have set
    // it.
    const bool dirty = PDDocGetFlags(view.pd()) & PDDocNeedsSave;

    // Declared after the model it refers to, so it is destroyed first.
    View3DRenderer renderer(*m);
    // A4 with the largest edge 2048 (or the context's limit): 1440 x 2037 pixels.
    const int max = m->GetMaxTextureSize();
    int tw = 0, th = 0;
    View3DRenderer::ComputeTextureSize(595.28, 841.89, max, tw, th);
    if (max == 2048) {
        EXPECT_EQ(tw, 1440);
        EXPECT_EQ(th, 2037);
    }
    EXPECT_EQ(renderer.TextureWidth(), tw);
    EXPECT_EQ(renderer.TextureHeight(), th);
    View3DTextureInfo info;
    EXPECT_TRUE(renderer.GetTextureInfo(&info));
    EXPECT_NEAR(info.pageWidth, 595.28 / 72, 1e-5); // the box is kept in single precision
    EXPECT_NEAR(info.pageHeight, 841.89 / 72, 1e-5);

    std::vector<int32_t> printing;
    for (int i = 0; i < m->GetInkCount(); ++i)
        if (m->GetInk(i)->getPurpose() == 1)
            printing.push_back(m->GetInk(i)->getOrderKey());
    View3DTexture colour;
    // Result 2 means drawn anew. The same ink list asked again answers 0 from the cache, and a
    // page without area answers 1.
    ASSERT_EQ(renderer.GetColorTexture(printing, 0, &colour), 2);
    EXPECT_EQ(colour.format, static_cast<uint32_t>(kView3DTextureBGR));
    // Rows are padded to a multiple of four bytes. At 1440 pixels the 4320 bytes need none; 1430
    // pixels would take 4290 bytes and get a stride of 4292.
    EXPECT_EQ(colour.stride, (colour.width * 3 + 3) / 4 * 4);
    EXPECT_EQ(colour.inkTable, nullptr);
    View3DTexture again;
    EXPECT_EQ(renderer.GetColorTexture(printing, 0, &again), 0);
    // The same address shows that the renderer keeps the pixels and lends them out. A caller must
    // not free them.
    EXPECT_EQ(again.pixels, colour.pixels);

    // mutool draws the same page at the texture's size (rows top first).
    const fs::path ppm = dir.path() / "page.ppm";
    const auto r = fptest::runProgram({"mutool", "draw", "-q", "-w", std::to_string(tw), "-h",
                                       std::to_string(th), "-c", "rgb", "-o", ppm.string(),
                                       file.string(), "1"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const Pnm ref = readPnm(ppm);
    ASSERT_GT(ref.width, 0);
    // The other program rounds the size in its own way, so one pixel of difference is allowed
    // here.
    ASSERT_LE(std::abs(ref.width - tw), 1);
    ASSERT_LE(std::abs(ref.height - th), 1);
    const double s = tw / 595.28;
    // Takes page points and an RGB channel k, while the texture holds BGR, hence 2 - k. With s =
    // 1440 / 595.28 = 2.419 the point (180, 576) is column 435 in row 1393, counted from the foot
    // as texture rows are.
    auto texel = [&](const View3DTexture& t, double px, double py, int k) {
        const int x = static_cast<int>(px * s), y = static_cast<int>(py * s); // y from the foot
        return t.pixels[static_cast<size_t>(y) * t.stride + x * 3 + (2 - k)];
    };
    // Points in the red field, the cyan field and white paper (the spots hidden there).
    int worst = 0;
    for (auto [px, py] : {std::pair{180.0, 576.0}, {400.0, 500.0}, {450.0, 380.0}, {550.0, 600.0}}) {
        // The reference has its top row first, so the row is turned over: 1393 from the foot of
        // 2037 rows is row 2037 - 1 - 1393 = 643.
        const unsigned char* q = ref.at(static_cast<int>(px * s),
                                        ref.height - 1 - static_cast<int>(py * s));
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(texel(colour, px, py, k) - q[k]));
    }
    // Two programs convert CMYK to RGB here, so a few steps of difference are accepted; a wrong
    // field or a flipped page would differ by far more.
    EXPECT_LE(worst, 6);
    // The varnish is not printed: white under it in the colour texture.
    for (int k = 0; k < 3; ++k)
        EXPECT_GE(texel(colour, 180, 216, k), 250);

    // Masks of the two spots against Ghostscript's plates at 72 dpi, through the tone table.
    const auto plates = doctest::readTiffsepPlates(file, dir.path() / "sep", 72);
    ASSERT_EQ(plates.size(), 1u);
    for (const char* ink : {"Gloss Varnish", "Emboss"}) {
        SCOPED_TRACE(ink);
        const SColor* c = m->GetInkTable()->find(ink);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(plates[0].count(ink));
        const std::vector<unsigned char>& plate = plates[0].at(ink);
        // Ghostscript's 72 dpi plate of the page: 595 pixels a row.
        const int pw = 595, ph = static_cast<int>(plate.size() / pw);
        ASSERT_EQ(static_cast<size_t>(pw) * ph, plate.size());
        ASSERT_GE(ph, 841);
        View3DTexture mask;
        ASSERT_EQ(renderer.GetMaskTexture({c->getOrderKey()}, 0, 0, &mask), 2);
        EXPECT_EQ(mask.format, static_cast<uint32_t>(kView3DTextureMask8));
        EXPECT_EQ(mask.stride, mask.width);
        int off = 0, inked = 0;
        // The edges of both spots lie at multiples of 12 points and the samples at 6 more than
        // that. Every sample is thus 6 points from the nearest edge line, where the different
        // resolutions and smoothing can't matter.
        for (int py = 6; py < 836; py += 12)
            for (int px = 6; px < 590; px += 12) {
                const int grey = plate[static_cast<size_t>(ph - 1 - py) * pw + px];
                // The plate holds grey and the mask holds coverage, so the plate value goes
                // through the renderer's own tone table before the two are compared.
                const int expected = renderer.ToneTable()[grey];
                const int got = mask.pixels[static_cast<size_t>(py * s) * mask.stride +
                                            static_cast<int>(px * s)];
                inked += expected > 0;
                off = std::max(off, std::abs(got - expected));
            }
        // Without this the comparison would also pass on two blank images. The smaller spot, 144
        // points square, takes 12 x 12 = 144 samples.
        EXPECT_GT(inked, 50);
        EXPECT_LE(off, 1);
        View3DTexture cached;
        EXPECT_EQ(renderer.GetMaskTexture({c->getOrderKey()}, 0, 0, &cached), 0);
        EXPECT_EQ(cached.pixels, mask.pixels);
    }
    // Background and lamination masks are blank and rendered by nobody.
    View3DTexture blank;
    EXPECT_EQ(renderer.GetMaskTexture({0}, 0, 0, &blank), 0);
    EXPECT_EQ(blank.width, static_cast<uint32_t>(tw));
    EXPECT_EQ(blank.pixels[0], 255);
    EXPECT_EQ(blank.pixels[blank.size - 1], 255);
    // A list that starts with the lamination's id is answered as blank too, although it names
    // another id as well.
    EXPECT_EQ(renderer.GetMaskTexture({1, 5}, 0, 0, &blank), 0);
    // One more ink shown: rendered anew, the cache grows past its first capacity.
    std::vector<int32_t> more = printing;
    more.push_back(m->GetInkTable()->find("Gloss Varnish")->getOrderKey());
    View3DTexture withVarnish;
    // A longer ink list is a new cache entry, so it is drawn and not taken from the earlier
    // texture.
    EXPECT_EQ(renderer.GetColorTexture(more, 0, &withVarnish), 2);
    // The same point was at least 250 in the first texture; the varnish's 30 percent black now
    // darkens it.
    EXPECT_LT(texel(withVarnish, 180, 216, 0), 240);

    // The document reads back as it was, modified flag included.
    EXPECT_EQ(bool(PDDocGetFlags(view.pd()) & PDDocNeedsSave), dirty);
    view.saveCopy(before);
    EXPECT_EQ(objects(doctest::qpdfJson(before)), json);
    // The renderer must leave the model idle after drawing, because a model that isn't idle
    // ignores change notices.
    EXPECT_TRUE(m->IsIdle());
}

TEST_F(VarnishModel, RotatedPageIsShownUprightWithoutTurningIt) {
    // A portrait page with a cyan left half, turned a quarter clockwise by qpdf.
    const fs::path flat = page("flat.pdf", R"(
c.setFillColorCMYK(1, 0, 0, 0)
c.rect(0, 0, 306, 792, stroke=0, fill=1)
)");
    const fs::path file = dir.path() / "rotated.pdf";
    ASSERT_EQ(fptest::runProgram({"qpdf", "--rotate=+90:1", flat.string(), file.string()}).exitCode,
              0);
    HostView view(file);
    auto m = model(view);
    double ubox[4];
    int32_t urot = -1;
    // The box comes back as the viewer sees the page, with the page's own rotation reported beside
    // it.
    m->GetUprightPageBox(ubox, &urot);
    EXPECT_EQ(urot, 90);
    View3DRenderer renderer(*m);
    // Upright the page is 792 wide and 612 high: a landscape texture.
    EXPECT_EQ(renderer.TextureWidth(), m->GetMaxTextureSize());
    EXPECT_LT(renderer.TextureHeight(), renderer.TextureWidth());
    View3DTextureInfo info;
    renderer.GetTextureInfo(&info);
    // Inches of the upright page: 792 / 72 = 11 wide and 612 / 72 = 8.5 high.
    EXPECT_NEAR(info.pageWidth, 11.0, 1e-9);
    EXPECT_NEAR(info.pageHeight, 8.5, 1e-9);
    std::vector<int32_t> printing;
    for (int i = 0; i < m->GetInkCount(); ++i)
        printing.push_back(m->GetInk(i)->getOrderKey());
    View3DTexture t;
    ASSERT_EQ(renderer.GetColorTexture(printing, 0, &t), 2);
    // Turned clockwise, the page's left half (cyan) lies on top: bottom-up rows, so the last.
    auto red = [&](int x, int y) { return t.pixels[static_cast<size_t>(y) * t.stride + x * 3 + 2]; };
    // Cyan absorbs red, so a low red byte marks the cyan half and a high one the paper. Three
    // quarters of the height, counted from the foot, is in the upper half of the picture.
    EXPECT_LT(red(t.width / 2, t.height * 3 / 4), 60);
    EXPECT_GT(red(t.width / 2, t.height / 4), 240);
    // The picture is turned, not the page: the rotation entry is still 90 and the document isn't
    // marked as modified.
    EXPECT_EQ(m->GetDocument()->getPageRotate(0), 90);
    EXPECT_FALSE(PDDocGetFlags(view.pd()) & PDDocNeedsSave);
}

// A crop box reaching past the media is previewed as readers show it: cut to the media.
TEST_F(VarnishModel, ACropBoxBeyondTheMediaIsPreviewedCutToIt) {
    // The media box is 612 x 792 points. The first crop box covers all of it and is cut to the
    // full page, the second becomes 0, 100, 400, 780 and the third 300, 0, 612, 500.
    const char* const crops[] = {"-20, -30, 700, 900", "-50, 100, 400, 780", "300, -40, 700, 500"};
    for (size_t k = 0; k < std::size(crops); ++k) {
        SCOPED_TRACE(crops[k]);
        const std::string name = "crop" + std::to_string(k) + ".pdf";
        const fs::path file = page(name.c_str(), std::string("c.setCropBox((") + crops[k] +
                                                     "))\nc.rect(72, 72, 100, 100, fill=1)\n");
        // The expected box comes from a separate reader of the file, so the model isn't checked
        // against its own arithmetic.
        const std::vector<double> shown = fptest::readerPageBox(file, 1, "CropBox");
        HostView view(file);
        auto m = model(view);
        ASSERT_EQ(m->GetPageBoxKind(), 1);
        double box[4];
        int32_t rotate = -1;
        ASSERT_TRUE(m->GetUprightPageBox(box, &rotate));
        EXPECT_EQ(rotate, 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], shown[static_cast<size_t>(i)], 0.01);
        View3DRenderer renderer(*m);
        View3DTextureInfo info;
        renderer.GetTextureInfo(&info);
        EXPECT_NEAR(info.pageWidth * 72, shown[2] - shown[0], 0.01);
        EXPECT_NEAR(info.pageHeight * 72, shown[3] - shown[1], 0.01);
    }
}

TEST_F(VarnishModel, KnownSceneGivesKnownPixels) {
    VARNISH_NEED_CONTEXT();
    HostView view(page("known.pdf"));
    auto m = model(view);
    m->SetInkKind(inkIndex(*m, "Emboss"), 13, 0);
    // Brings the changed ink kind into the layers before the first frame is drawn.
    m->ApplyLayers();
    Picture picture = makePicture(400, 400);
    const Frame shown = picture.draw(*m);
    // Goes to the build folder and not to the test's temporary one, so the picture can still be
    // looked at after the run.
    writeFrame(shown, fptest::binaryDir() / "varnish3d_known_scene.ppm");
    ASSERT_NE(m->View(), nullptr);
    // The page leaves the corners of the view free, so the scene's background colour must show
    // there.
    const GEVColor background{191, 201, 217, 255};
    for (auto [x, y] : {std::pair{1, 1}, {398, 1}, {1, 398}, {398, 398}})
        EXPECT_LE(colourDistance(shown.at(x, y), background), 1) << x << "," << y;
    EXPECT_FALSE(m->NeedsRedraw());
    // Printed fields show their texture colours: red above left, cyan above right.
    const GEVColor red = shown.at(150, 130), cyan = shown.at(255, 130);
    EXPECT_GT(red.red, 200);
    EXPECT_LT(red.green, 80);
    EXPECT_LT(cyan.red, 80);
    EXPECT_GT(cyan.blue, 200);
    // Hiding the varnish inks changes the frame only near the highlight; shown again, the
    // frame is as before.
    const char* const varnishes[] = {"Gloss Varnish", "GLOSSVARNISH", "Varnishing"};
    for (const char* v : varnishes)
        m->SetInkVisible(inkIndex(*m, v), false);
    // A change of visibility reaches the scene with this call, which also asks for a new frame.
    // Drawing without it would show the old layers.
    m->UpdateLayers();
    EXPECT_TRUE(m->NeedsRedraw());
    const Frame bare = picture.draw(*m);
    EXPECT_GT(gridDifference(shown, bare, 3), 10);
    // Collects the worst change farther than 150 pixels from the centre, outside the highlight. A
    // large value would mean that the varnish also tints the print beneath it.
    int far = 0;
    for (int y = 0; y < 400; y += 5)
        for (int x = 0; x < 400; x += 5)
            if (std::hypot(x - 200, y - 200) > 150)
                far = std::max(far, colourDistance(shown.at(x, y), bare.at(x, y)));
    EXPECT_LE(far, 4);
    for (const char* v : varnishes)
        m->SetInkVisible(inkIndex(*m, v), true);
    m->UpdateLayers();
    // Exactly 0 and no tolerance: the same layers must give the same pixels again.
    EXPECT_EQ(gridDifference(shown, picture.draw(*m), 3), 0);
    // Relief of height 0 shows nothing; 1 mm shades the edges of the embossed square.
    const int emboss = inkIndex(*m, "Emboss");
    m->SetInkHeight(emboss, 0, 0);
    m->UpdateLayers();
    const Frame flat = picture.draw(*m);
    m->SetInkVisible(emboss, false);
    m->UpdateLayers();
    // A relief without height must look like no relief at all, so hiding the ink may change almost
    // nothing.
    EXPECT_LE(gridDifference(flat, picture.draw(*m), 2), 2);
    m->SetInkVisible(emboss, true);
    m->SetInkHeight(emboss, 1, 0);
    m->UpdateLayers();
    const Frame raised = picture.draw(*m);
    // Looks at every pixel, since the shading runs along the thin edges of the square and a
    // coarser grid could miss it.
    EXPECT_GT(gridDifference(flat, raised, 1), 20);
    EXPECT_EQ(m->GetMessages()->count(), 0) << doctest::messages(*m->GetMessages());
}

TEST_F(VarnishModel, NavigationAndTheResetFlight) {
    VARNISH_NEED_CONTEXT();
    HostView view(page("known.pdf"));
    auto m = model(view);
    Picture picture = makePicture(300, 200);
    const Frame first = picture.draw(*m);
    EXPECT_FALSE(m->NeedsRedraw());
    // A press outside the view starts at its edge; a 50-pixel orbit moves the camera.
    EXPECT_EQ(m->BeginNavigation(-5, 10000, 0, 0), 0);
    EXPECT_EQ(m->MoveNavigation(0, 199, 0, 0), 0);    // (0, 199) already: no motion
    EXPECT_EQ(m->MoveNavigation(-40, 900, 0, 0), 0);  // clamped to the same point
    // The result tells whether the camera moved; the two calls before answered 0 because their
    // points came to the same place as the press.
    EXPECT_EQ(m->MoveNavigation(50, 199, 0, 0), 1);
    EXPECT_EQ(m->EndNavigation(50, 199, 0, 0), 0);
    EXPECT_TRUE(m->NeedsRedraw());
    const Frame moved = picture.draw(*m);
    EXPECT_GT(gridDifference(first, moved), 10);
    EXPECT_FALSE(m->NeedsRedraw());
    EXPECT_EQ(m->MoveNavigation(10, 10, 0, 0), 0); // none running
    // Wheel steps: zoom with bit 4, pan otherwise; refused while a drag runs.
    EXPECT_EQ(m->StepNavigation(150, 100, 1, 4), 1);
    EXPECT_EQ(m->StepNavigation(150, 100, 0, 1), 1);
    m->BeginNavigation(10, 10, 0, 1);
    // Were a step let in here, it would move the camera under the running drag, so it is refused
    // with 0 until the drag has ended.
    EXPECT_EQ(m->StepNavigation(150, 100, 1, 0), 0);
    m->EndNavigation(10, 10, 0, 1);
    // The reset flight ends on the first frame.
    m->StartAnimation(0);
    uint8_t done = 0;
    int steps = 0;
    // The limit of 100 keeps a flight that never reports its end from hanging the test.
    while (!done && steps < 100) {
        m->StepAnimation(0.1, done);
        ++steps;
    }
    EXPECT_TRUE(done);
    // Steps of 0.1 and at least nine of them: the flight takes about 0.9 or more and doesn't jump
    // to its end at once.
    EXPECT_GE(steps, 9);
    EXPECT_TRUE(m->StopAnimation());
    EXPECT_LE(gridDifference(first, picture.draw(*m), 3), 2);
    // Cleared so that the check below shows the call itself setting it. With no flight running,
    // done is still set, so a loop such as the one above ends.
    done = 0;
    EXPECT_FALSE(m->StepAnimation(0.1, done)); // none running
    EXPECT_TRUE(done);
}

TEST_F(VarnishModel, ExportIsOnePageImageAndOpensOnlyWhenAsked) {
    VARNISH_NEED_CONTEXT();
    HostView view(page("known.pdf"));
    auto m = model(view);
    // The same size as the exported image, so its pixels can be compared with this frame one to
    // one.
    Picture picture = makePicture(1024, 1024);
    const Frame frame = picture.draw(*m);
    m->SetOpenInHost(false);
    const int docsBefore = AVAppGetNumDocs();
    const fs::path out = dir.path() / "scene.pdf";
    ASSERT_EQ(m->ExportPDF(FilePath(out.c_str())), 1);
    EXPECT_EQ(AVAppGetNumDocs(), docsBefore);
    EXPECT_EQ(costest::qpdfCheck(out), "");
    const auto images = fptest::runProgram({"pdfimages", "-list", out.string()});
    ASSERT_EQ(images.exitCode, 0);
    int found = 0;
    std::istringstream lines(images.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string pageNo, num, type, w, h;
        words >> pageNo >> num >> type >> w >> h;
        // The heading lines of the listing don't match, as their first word isn't "1". The type
        // must be "image", so a mask stored with the picture isn't counted.
        found += pageNo == "1" && type == "image" && w == "1024" && h == "1024";
    }
    EXPECT_EQ(found, 1) << images.out;
    // pdftoppm's render of the page, 1024 pixels wide, matches the frame drawn at that size
    // where the image lies on the page (the template's page is taller than the image).
    const auto ppm = fptest::runProgram({"pdftoppm", "-scale-to-x", "1024", "-scale-to-y", "-1",
                                         "-singlefile", out.string(),
                                         (dir.path() / "scene").string()});
    ASSERT_EQ(ppm.exitCode, 0) << ppm.out;
    const Pnm page = readPnm(dir.path() / "scene.ppm");
    ASSERT_EQ(page.width, 1024);
    int top = 0;
    // Walks down the middle column over white paper to the first row of the image. The scene's own
    // background (191, 201, 217) isn't white, so its first row ends the walk.
    while (top < page.height && page.at(512, top)[0] == 255 && page.at(512, top)[2] == 255)
        ++top;
    ASSERT_LE(top + 1024, page.height + 1);
    int off = 0, samples = 0;
    for (int y = 8; y < 1016; y += 16)
        for (int x = 8; x < 1016; x += 16) {
            // Within two pixels: poppler resamples the image.
            const GEVColor c = frame.at(x, y);
            // The best match among the 25 pixels around the sample, starting from the worst
            // possible difference.
            int best = 255;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    // Columns need no limit, as x runs from 8 to 1000 and moves by at most 2. Rows
                    // are shifted by top and could pass the end of the page, so they are clamped.
                    const unsigned char* q =
                        page.at(x + dx, std::clamp(y + top + dy, 0, page.height - 1));
                    best = std::min(best, std::max({std::abs(c.red - q[0]),
                                                    std::abs(c.green - q[1]),
                                                    std::abs(c.blue - q[2])}));
                }
            off += best > 24; // the die line is one pixel wide: smoothing halves it

            ++samples;
        }
    // Fewer than one sample in 200 may miss. With 63 x 63 = 3969 samples that allows 19, since 20
    // * 200 = 4000 is already too many.
    EXPECT_LT(off * 200, samples) << off << " of " << samples << ", image from row " << top;
    // Asked to open it, the host shows the exported file.
    m->SetOpenInHost(true);
    ASSERT_EQ(m->ExportPDF(FilePath((dir.path() / "shown.pdf").c_str())), 1);
    EXPECT_EQ(AVAppGetNumDocs(), docsBefore + 1);
    // Closes the document that the export opened so that it doesn't stay open for later tests. The
    // check protects a document that was open before, should the export have opened none.
    if (AVAppGetNumDocs() > docsBefore)
        AVDocClose(AVAppGetActiveDoc(), true);
}

TEST_F(VarnishModel, DebugDocumentsLeaveAProtocolInAPrivateFolder) {
    // The script is the same as for known.pdf; the file name alone makes this a debug document.
    const fs::path file = page("job_DEBUG_3D.pdf");
    fs::path protocol;
    {
        HostView view(file);
        auto m = model(view);
        protocol = m->ProtocolPath().getUtf8();
        ASSERT_FALSE(protocol.empty());
        EXPECT_EQ(protocol.filename(), "Protocol3D.pdf");
        // The protocol lies one level down, in a folder of its own within the temporary folder.
        EXPECT_EQ(protocol.parent_path().parent_path(), dir.path() / "tmp");
        // Owner rights and nothing for group or others, since the protocol shows the contents of
        // the customer's page.
        EXPECT_EQ(fs::status(protocol.parent_path()).permissions() & fs::perms::all,
                  fs::perms::owner_all);
        View3DRenderer renderer(*m);
        View3DTexture t;
        std::vector<int32_t> ids{m->GetInk(0)->getOrderKey()};
        // Both textures are drawn anew (2), and it is such drawn textures that the protocol
        // receives as images.
        EXPECT_EQ(renderer.GetColorTexture(ids, 0, &t), 2);
        EXPECT_EQ(renderer.GetMaskTexture(ids, 0, 0, &t), 2);
    }
    // Checked after the block, when model and renderer are gone and the protocol is complete.
    ASSERT_TRUE(fs::exists(protocol));
    EXPECT_EQ(costest::qpdfCheck(protocol), "");
    const auto images = fptest::runProgram({"pdfimages", "-list", protocol.string()});
    // The listing begins with two heading lines, so four lines mean at least two images, one for
    // each texture.
    EXPECT_GE(std::count(images.out.begin(), images.out.end(), '\n'), 4) << images.out;
    // The protocol outlives its model, so the test removes the folder itself.
    fs::remove_all(protocol.parent_path());
    // An ordinary document has none.
    HostView plain(page("known.pdf"));
    EXPECT_TRUE(model(plain)->ProtocolPath().empty());
}

TEST_F(VarnishModel, ReloadsFollowChangesButNotTheirOwnTextures) {
    HostView view(page("known.pdf"));
    auto m = model(view);
    // Plays the part of the renderer, which draws its textures on the open document and causes
    // change notices of its own. Were they taken up, each texture would set off another reload.
    m->SetIdle(false);
    m->MarkDocumentChanged(); // while a texture is drawn: ignored
    EXPECT_EQ(m->ReloadIfChanged(), 0);
    m->SetIdle(true);
    m->MarkDocumentChanged();
    EXPECT_EQ(m->ReloadIfChanged(), 1);
    // The first reload used up the notice, so asking again without a new change does nothing.
    EXPECT_EQ(m->ReloadIfChanged(), 0);
}

// Runs in a child whose EGL finds no driver.
TEST_F(VarnishModel, ChildWithoutDriver) {
    // In an ordinary run this test steps aside; the variable is set by the test below, which
    // starts it in a child process.
    if (!std::getenv("FP_VARNISH_CHILD"))
        GTEST_SKIP() << "runs only in the child process";
    HostView view(page("known.pdf"));
    auto m = model(view);
    // With no context to ask for its limit, the model falls back to 2048, so texture sizes can
    // still be computed.
    EXPECT_EQ(m->GetMaxTextureSize(), 2048);
    Picture p = makePicture(120, 90);
    const Frame f = p.draw(*m);
    // Drawing leaves the white the picture was cleared to, and the model doesn't keep asking for
    // another frame that it couldn't draw either.
    EXPECT_EQ(colourDistance(f.at(60, 45), GEVColor{255, 255, 255, 255}), 0);
    EXPECT_FALSE(m->NeedsRedraw());
    EXPECT_EQ(m->BeginNavigation(1, 1, 0, 0), 0);
    // Export has no frame to write and answers 0. The reason reaches the user as message 200.
    EXPECT_EQ(m->ExportPDF(FilePath((dir.path() / "x.pdf").c_str())), 0);
    EXPECT_TRUE(doctest::hasMessage(*m->GetMessages(), 200)) << doctest::messages(*m->GetMessages());
}

TEST(VarnishNoContext, TheModelSaysSoAndNothingCrashes) {
    // Keeps the child from starting a child of its own.
    if (std::getenv("FP_VARNISH_CHILD"))
        GTEST_SKIP();
    // The environment has to be in place before EGL looks for its drivers, and this process may
    // already have a context, so the test program runs itself again. The list of drivers points to
    // a file that doesn't exist.
    auto run = fptest::runProgram({"/usr/bin/env", "FP_VARNISH_CHILD=1",
                                   "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/none.json",
                                   fs::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=VarnishModel.ChildWithoutDriver"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The exit code isn't enough: a filter that matches no test also ends with 0. The output must
    // show that one test ran, or that one was skipped because the child had no host.
    const bool ran = run.out.find("[  PASSED  ] 1 test") != std::string::npos;
    const bool skipped = run.out.find("[  SKIPPED ] 1 test") != std::string::npos;
    EXPECT_TRUE(ran || skipped) << run.out;
}

TEST_F(VarnishModel, UserMaterialsAndReflectionImagesSurviveARestart) {
    // The tool set's resource folder, as shipped.
    const fs::path coating = toolSet / "Coating";
    fs::copy(fptest::sourceDir() / "resources" / "Coating", coating, fs::copy_options::recursive);
    // Made empty here, so the reflection image counted later can only be the one this test adds.
    fs::create_directories(coating / "MaterialResources" / "EnvImages" / "Specular");
    const fs::path file = page("known.pdf");
    {
        HostView view(file);
        auto m = model(view);
        EXPECT_EQ(m->FindMaterial(9, "Silver foil"), 2); // from the folder's file
        // A copy of index 1, "Matt coating", so the name ends in _1.
        const int made = m->NewMaterial(2, 1);
        ASSERT_GE(made, 0);
        EXPECT_STREQ(m->GetMaterialName(2, made), "Matt coating_1");
        ASSERT_TRUE(m->SetMaterialDescription(2, made, "for the label"));
        EXPECT_EQ(m->GetReflectionImageCount(), 0);
        // A reflection image the user adds is copied into the folder and chosen.
        const fs::path jpeg = dir.path() / "Shop.jpg";
        ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c",
                                      "import sys\nfrom PIL import Image\n"
                                      "Image.new('RGB', (32, 16), (200, 180, 20)).save(sys.argv[1])",
                                      jpeg.string()})
                      .exitCode,
                  0);
        // A file that doesn't exist is refused and adds nothing.
        EXPECT_FALSE(m->AddReflectionImage(FilePath((dir.path() / "none.jpg").c_str())));
        m->AddReflectionImage(FilePath(jpeg.c_str()));
        EXPECT_STREQ(m->GetReflectionImageName(m->GetReflectionImageIndex()), "Shop.jpg");
        EXPECT_TRUE(fs::exists(coating / "MaterialResources" / "EnvImages" / "Specular" / "Shop.jpg"));
    }
    // Stands for the restart: the library is shared by the models in a process, and without its
    // release the second model could find the new material in memory. It comes after the block
    // because the first model must be gone.
    ReleaseView3DLibrary();
    HostView view(file);
    auto m = model(view);
    const int found = m->FindMaterial(2, "Matt coating_1");
    ASSERT_GE(found, 0);
    EXPECT_STREQ(m->GetMaterialDescription(2, found), "for the label");
    // The copied picture is found again in the folder and is the one chosen, at index 0.
    EXPECT_EQ(m->GetReflectionImageCount(), 1);
    EXPECT_EQ(m->GetReflectionImageIndex(), 0);
}

TEST_F(VarnishModel, PageBoxesMissingOrEmpty) {
    // Written before a model exists, because the model takes its settings over when it is made.
    // Box kind 3 is the trim box.
    fptest::writeFile(toolSet / "config" / "View3D.pref", "PAGE_BOX=3\n");
    {
        // No TrimBox: the CropBox (here the MediaBox) gives the size.
        HostView view(page("known.pdf"));
        auto m = model(view);
        EXPECT_EQ(m->GetPageBoxKind(), 3);
        View3DRenderer renderer(*m);
        View3DTextureInfo info;
        renderer.GetTextureInfo(&info);
        EXPECT_NEAR(info.pageWidth, 8.5, 1e-9);
        EXPECT_NEAR(info.pageHeight, 11.0, 1e-9);
    }
    // A TrimBox without height: no texture and no division by zero.
    const fs::path flat = dir.path() / "flat.pdf";
    ASSERT_EQ(settingstest::runPython("import sys, pikepdf\n"
                                      "pdf = pikepdf.open(sys.argv[1])\n"
                                      "pdf.pages[0].obj.TrimBox = [0, 0, 612, 0]\n"
                                      "pdf.save(sys.argv[2])\nprint('ok')\n",
                                      {page("known.pdf").string(), flat.string()}),
              "ok\n");
    HostView view(flat);
    auto m = model(view);
    View3DRenderer renderer(*m);
    // Follows from ComputeTextureSize, which gives 0 x 0 when one of the page's edges is 0.
    EXPECT_EQ(renderer.TextureWidth(), 0);
    EXPECT_EQ(renderer.TextureHeight(), 0);
    View3DTexture t;
    // Result 1 tells "no texture", unlike 0 for one that is at hand, and the pixel pointer is
    // null. Callers must look at the result before they read pixels.
    EXPECT_EQ(renderer.GetColorTexture({m->GetInk(0)->getOrderKey()}, 0, &t), 1);
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_EQ(renderer.GetMaskTexture({m->GetInk(0)->getOrderKey()}, 0, 0, &t), 1);
    // A blank mask needs no drawing and so still answers 0, but it has no bytes.
    EXPECT_EQ(renderer.GetMaskTexture({0}, 0, 0, &t), 0);
    EXPECT_EQ(t.size, 0u);
    // The checks above need no rendering context, so only this part depends on one. With no page
    // to show, even the middle of the view has the background colour.
    if (haveContext()) {
        Picture p = makePicture(120, 90);
        const Frame f = p.draw(*m);
        EXPECT_LE(colourDistance(f.at(60, 45), GEVColor{191, 201, 217, 255}), 1);
    }
}

TEST_F(VarnishModel, AReloadRebuildsTheSceneOnlyWhenThePageSizeChanged) {
    VARNISH_NEED_CONTEXT();
    HostView view(page("known.pdf"));
    auto m = model(view);
    Picture picture = makePicture(200, 200);
    // The view is there after the first frame, so the test draws once before it takes the scene
    // pointer for comparison.
    picture.draw(*m);
    Folioprep3D::IScene* scene = m->Scene();
    ASSERT_NE(m->View(), nullptr);
    // Same size: the layers and a new texture provider go to the same scene.
    m->MarkDocumentChanged();
    EXPECT_EQ(m->ReloadIfChanged(), 1);
    EXPECT_EQ(m->Scene(), scene);
    EXPECT_NE(m->Renderer(), nullptr);
    EXPECT_NE(m->View(), nullptr);
    // Another size: scene and view made anew on the same device context.
    const double box[4] = {0, 0, 400, 500};
    // Changes the open document alone; the file stays as it is. 400 points are 5.56 inches, which
    // the new renderer must report below.
    ASSERT_TRUE(m->GetDocument()->setPageBox(0, "MediaBox", box));
    m->MarkDocumentChanged();
    EXPECT_EQ(m->ReloadIfChanged(), 1);
    EXPECT_NE(m->View(), nullptr);
    View3DTextureInfo info;
    m->Renderer()->GetTextureInfo(&info);
    EXPECT_NEAR(info.pageWidth, 400 / 72.0, 1e-9);
    // Drawn into the same Picture as before, so the new view must have taken over its device
    // context and size.
    const Frame f = picture.draw(*m);
    EXPECT_LE(colourDistance(f.at(1, 1), GEVColor{191, 201, 217, 255}), 1);
    // Changing to the page shown does nothing.
    EXPECT_EQ(m->SetPage(0), 0);
}

TEST_F(VarnishModel, WheelStepsAreShortDragsOfTheirTool) {
    VARNISH_NEED_CONTEXT();
    HostView view(page("known.pdf"));
    // One viewer takes wheel steps, the other the drags they stand for, one after the other.
    auto wheel = model(view);
    // Both models look at the same document but each has its own camera, so they can be moved in
    // step and compared.
    auto drag = model(view);
    Picture a = makePicture(160, 120), b = makePicture(160, 120);
    Frame last = a.draw(*wheel);
    b.draw(*drag);
    struct Step {
        uint8_t direction;
        int bits, tool, dx, dy;
    };
    // Direction 1 without bits stands for a 20-pixel drag upwards with tool 1, and direction 0 for
    // the same drag downwards. Bits 1 and 2 turn the drag sideways. Bit 4 stands for 2 pixels with
    // tool 2, the zoom.
    for (const Step& s : {Step{1, 0, 1, 0, -20}, Step{0, 0, 1, 0, 20}, Step{1, 1, 1, -20, 0},
                          Step{0, 2, 1, 20, 0}, Step{1, 4, 2, 0, 2}, Step{0, 4, 2, 0, -2}}) {
        SCOPED_TRACE(testing::Message() << int(s.direction) << " " << s.bits);
        EXPECT_EQ(wheel->StepNavigation(80, 60, s.direction, s.bits), 1);
        const Frame stepped = a.draw(*wheel);
        // The drag passes no bits, so its tool alone sets the mode: tool 1 gives 6 and tool 2
        // gives 4, the same modes that the wheel's bits select.
        drag->BeginNavigation(80, 60, 0, s.tool);
        drag->MoveNavigation(80 + s.dx, 60 + s.dy, 0, s.tool);
        drag->EndNavigation(80 + s.dx, 60 + s.dy, 0, s.tool);
        // The step must change the picture; otherwise two cameras that both stood still would pass
        // the comparison below.
        EXPECT_GT(gridDifference(last, stepped, 2), 0);
        // Compared at every pixel and without tolerance. The cameras aren't reset between steps,
        // so a small error in one step would carry on into the next.
        EXPECT_EQ(gridDifference(stepped, b.draw(*drag), 1), 0);
        last = stepped;
    }
}
