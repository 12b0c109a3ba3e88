// Numbers and names from the file that the run must not trust: Indexed lookups against their
// hival and base, and resource names that would make paths. Refused objects keep their bytes
// and are reported; names never reach the file system. Oracles: stored bytes, the run folder's
// listing, qpdf/mutool/gs checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// Every file below the folder, relative.
std::vector<std::string> filesBelow(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         it != fs::recursive_directory_iterator(); ++it)
        out.push_back(fs::relative(it->path(), dir).string());
    return out;
}

} // namespace

// An Indexed image whose hival and lookup disagree, whose hival is out of range, or whose lookup
// is longer than the largest valid table (256 entries of 32 components, 8192 bytes) refuses the
// page as every run refuses it (the page's walk: error 200 naming the table), and the image keeps
// its space, its lookup and its samples. Sound lookups convert beside an RGB image.
TEST(CMMOutsideInput, IndexedLookupsAreCheckedAgainstHivalAndBase) {
    struct Case {
        const char* label;
        int hival;
        int lookupBytes; // of the RGB lookup
        bool asStream;
        bool refused;
    };
    const Case cases[] = {
        {"sound", 3, 12, false, false},
        {"sound, as a stream", 3, 12, true, false},
        {"lookup of 8192 bytes", 3, 8192, false, false},
        {"lookup shorter than hival asks", 255, 12, false, true},
        {"lookup stream shorter than hival asks", 255, 12, true, true},
        {"hival above 255", 300, 903, false, true},
        {"negative hival", -1, 12, false, true},
        {"lookup over 8192 bytes", 3, 8193, false, true},
        {"lookup stream over 8192 bytes", 3, 9000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        std::string lookup;
        for (int i = 0; i < c.lookupBytes; ++i)
            lookup += char(i * 37);
        CosObj indexed = CosNewArray(d, false, 4);
        CosArrayPut(indexed, 0, name(d, "Indexed"));
        CosArrayPut(indexed, 1, name(d, "DeviceRGB"));
        CosArrayPut(indexed, 2, integer(d, c.hival));
        CosArrayPut(indexed, 3,
                    c.asStream ? stream(d, lookup, dict(d))
                               : CosNewString(d, false, lookup.data(), lookup.size()));
        const std::string samples("\x00\x01\x02\x03", 4);
        CosObj image = imageStream(d, 4, 1, indexed, samples);
        CosObj other = imageStream(d, 1, 1, "DeviceRGB", std::string("\x20\x80\xc0", 3));
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        resourcesWith(e.doc, 0, "XObject", "Im1", other);
        setContents(e.doc, 0, "q 40 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 50 0 cm /Im0 Do Q\n");
        e.run();
        CosObj now = resourceOf(e.doc, 0, "XObject", "Im0");
        CosObj space = CosDictGetKeyString(now, "ColorSpace");
        EXPECT_EQ(CosObjEqual(space, indexed), c.refused) << messages(e.info);
        if (c.refused) {
            const std::vector<std::string> said = messageTexts(e.info, 200);
            ASSERT_EQ(said.size(), 1u) << messages(e.info);
            EXPECT_EQ(said[0].rfind("page 1: /Im0 Do (an image in an Indexed ", 0), 0u) << said[0];
            EXPECT_EQ(streamData(now), samples);
            CosObj table = CosArrayGet(space, 3);
            EXPECT_EQ(CosObjGetType(table) == CosStream ? streamData(table) : stringValue(table),
                      lookup);
        } else {
            EXPECT_FALSE(e.info.hasErrors()) << messages(e.info);
            EXPECT_TRUE(pdfNameIs(pdfDictGet(resourceOf(e.doc, 0, "XObject", "Im1"), "ColorSpace"),
                                  "DeviceCMYK"));
        }
        const fs::path file = e.dir / "indexed.pdf";
        e.doc.save(file);
        EXPECT_EQ(qpdfCheck(file), "");
    }
}

// Images that go through temporary files while converting, under resource names that would
// climb out of a folder: the files are made in the run's folder under names of their own, none
// is left there afterwards, and nothing appears beside the folder.
TEST(CMMOutsideInput, TemporaryFilesTakeNoNamesFromTheFile) {
    Engine e;
    CosDoc d = e.doc.cos();
    std::string rgb;
    for (int i = 0; i < 64 * 48; ++i)
        rgb += {char(i), char(i >> 3), char(255 - i)};
    const char* const keys[] = {"../../Im0", "a/b", "..", "Im3"};
    std::string content;
    int x = 0;
    for (const char* key : keys) {
        resourcesWith(e.doc, 0, "XObject", key, imageStream(d, 64, 48, "DeviceRGB", rgb));
        std::string escaped;
        for (const char* p = key; *p; ++p)
            escaped += *p == '/' ? std::string("#2F") : std::string(1, *p);
        content += "q 64 0 0 48 " + std::to_string(x) + " 0 cm /" + escaped + " Do Q\n";
        x += 70;
    }
    setContents(e.doc, 0, content);
    const fs::path run = e.dir / "run";
    fs::create_directories(run);
    CMMPage page(&e.tool, run.c_str(), &e.info, nullptr, nullptr);
    CMMPage::setWholeImageLimit(1000);
    int32_t images = 0;
    const bool ok =
        page.convertPages(&e.para, &images, 0, 0, nullptr, CMMPage::InkDefinitions::Table, nullptr,
                          CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                          CMMPage::GrayObjects::PerSet, nullptr, nullptr);
    CMMPage::setWholeImageLimit(0);
    EXPECT_TRUE(ok) << messages(e.info);
    EXPECT_EQ(images, 4) << messages(e.info);
    for (const char* key : keys)
        EXPECT_TRUE(
            pdfNameIs(pdfDictGet(resourceOf(e.doc, 0, "XObject", key), "ColorSpace"), "DeviceCMYK"))
            << key;
    EXPECT_EQ(filesBelow(run), std::vector<std::string>{});
    EXPECT_EQ(filesBelow(e.dir.path()), std::vector<std::string>{"run"});
    const fs::path file = e.dir / "spilled.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// An ICC profile of another component count than its space's N (an RGB profile under N 1, a
// gray one under N 4) is no profile of it: the samples count by N and convert as N's device
// space does, as the renderers draw them, where the colour module refused the transform.
TEST(CMMOutsideInput, AProfileOfAnotherComponentCountThanNConvertsAsTheDeviceSpaceOfN) {
    const std::string srgb = fptest::readFile(kSRGB);
    const std::string gray = fptest::readFile("/usr/share/color/icc/ghostscript/sgray.icc");
    struct Case {
        const char* label;
        int n;
        const std::string* profile;
        const char* device;
        bool image; // else a fill
    };
    const Case cases[] = {
        {"an image of N 1 with an RGB profile", 1, &srgb, "DeviceGray", true},
        {"a fill of N 4 with a gray profile", 4, &gray, "DeviceCMYK", false},
        {"a fill of N 3 with a gray profile", 3, &gray, "DeviceRGB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string samples;
        for (int i = 0; i < 16 * 16 * c.n; ++i)
            samples += char(i * 7);
        // The converted image or fill of the space: ICCBased of the profile, or the device.
        auto convert = [&](bool icc, std::string& out) {
            Engine e;
            CosDoc d = e.doc.cos();
            CosObj space = name(d, c.device);
            if (icc) {
                CosObj attrs = dict(d);
                CosDictPutKeyString(attrs, "N", integer(d, c.n));
                space = CosNewArray(d, false, 2);
                CosArrayPut(space, 0, name(d, "ICCBased"));
                CosArrayPut(space, 1, stream(d, *c.profile, attrs));
            }
            if (c.image) {
                resourcesWith(e.doc, 0, "XObject", "Im0", imageStream(d, 16, 16, space, samples));
                setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
            } else {
                resourcesWith(e.doc, 0, "ColorSpace", "C0", space);
                setContents(e.doc, 0,
                            std::string("/C0 cs ") +
                                (c.n == 4 ? "0.1 0.2 0.3 0.4" : "0.1 0.2 0.3") +
                                " sc 0 0 50 50 re f\n");
            }
            const bool ok = e.run();
            EXPECT_TRUE(ok) << messages(e.info);
            EXPECT_FALSE(e.info.hasErrors()) << messages(e.info);
            out = c.image ? streamData(resourceOf(e.doc, 0, "XObject", "Im0"))
                          : contentText(e.doc.page(0));
        };
        std::string withProfile, device;
        convert(true, withProfile);
        convert(false, device);
        EXPECT_EQ(withProfile, device);
    }
}
