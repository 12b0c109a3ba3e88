// Replacement inks of the ink table over a range of several pages: the ink's Separation is made
// once for the run and every page of the range paints with that one object; the table keeps no
// space of the document after the run.
// Oracles: the page content (operators and names), the resource objects, Ghostscript's tiffsep
// plates and checkAll of the saved file.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

TEST(CMMInkPages, AReplacementInkPaintsEveryPageOfTheRangeWithOneSpace) {
    const int pages = 3;
    Engine e(pages);
    SColTable inks(2);
    const std::array<double, 4> look{0, 0.3, 0.9, 0.1}, replaces{0, 0.5, 1, 0};
    auto ink = std::make_unique<SColor>("Gold", kColorNormal, 4, look.data(), -1.0);
    auto create = new SColor("", kColorNormal, 4, replaces.data(), -1.0);
    create->setOutput(kOutputIgnore);
    ink->setCreateColor(create, SColor::Kept::Adopted);
    inks.add(std::move(ink));
    for (int p = 0; p < pages; ++p)
        setContents(e.doc, p, "0 0.5 1 0 k 36 36 72 72 re f\n0 0.25 0.5 0 k 144 36 72 72 re f\n");
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    int32_t images = -1;
    ASSERT_TRUE(page.convertPages(&e.para, &images, 0, pages - 1, &inks,
                                  CMMPage::InkDefinitions::Table, nullptr, CMMPage::RunMode::Apply,
                                  CMMPage::InkLooks::Kept, CMMPage::GrayObjects::PerSet, nullptr,
                                  nullptr))
        << messages(e.info);
    CosObj gold = CosNewNull();
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p + 1);
        const std::string out = contentText(e.doc.page(p));
        CosObj spaces =
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(p), "Resources"), "ColorSpace");
        std::string key;
        for (const PDFEntry& entry : pdfEntries(spaces))
            if (colorantNames(entry.value) == std::vector<std::string>{"Gold"}) {
                EXPECT_TRUE(key.empty()) << "a second Gold space " << atomText(entry.key);
                key = atomText(entry.key);
                if (CosObjGetType(gold) == CosNull)
                    gold = entry.value;
                // One Separation for the whole run, not one per page.
                EXPECT_TRUE(CosObjEqual(entry.value, gold));
            }
        ASSERT_FALSE(key.empty()) << out;
        EXPECT_NE(out.find("/" + key + " cs 1 scn"), std::string::npos) << out;
        EXPECT_NE(out.find("/" + key + " cs 0.5 scn"), std::string::npos) << out;
    }
    EXPECT_EQ(inks.find("Gold")->getColorSpace(), nullptr);
    const fs::path file = e.dir / "inks.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const auto plates = platesAt(file, e.dir.path(), {{36, 360}, {90, 360}}, p);
        ASSERT_EQ(plates.count("Gold"), 1u);
        EXPECT_NEAR(plates.at("Gold")[0], 1, 2.5 / 255);
        EXPECT_NEAR(plates.at("Gold")[1], 0.5, 2.5 / 255);
    }
}
