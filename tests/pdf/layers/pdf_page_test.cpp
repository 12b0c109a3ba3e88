#include "pdf/layers/pdf_page.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

TEST(PDFPage, GeneratedContentRoundTripsUnchanged) {
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"paths and colours",
         "q 1 0 0 1 50 50 cm 0.2 0.4 0.6 0.1 k 0 0 100 80 re f 1 0 0 RG 3 w 1 J 2 j [6 3] 0 d "
         "0 0 m 100 80 l 50 0 50 80 100 0 c S Q 0 1 0 rg 200 200 m 300 300 l 300 200 250 150 v h "
         "b*"},
        {"clips", "q 10 10 200 200 re W n 0 0 1 rg 0 0 612 792 re f Q 0.5 g 300 300 50 50 re f"},
        {"unbalanced Q", "Q Q 0 0 1 rg 10 10 100 100 re f"},
        {"numbers beyond 32767", "q 0.01 0 0 0.01 0 0 cm 0 0 1 rg 0 0 50000 40000 re f Q"},
        {"marked content and BX/EX",
         "/Tag BMC /P <</MCID 0>> BDC 0 0 1 rg 10 10 50 50 re f EMC EMC /P MP BX 0.5 g EX "
         "20 20 30 30 re f"},
        {"text", "BT /F1 12 Tf 72 700 Td (Hello World) Tj 0 -14 Td 2 Tc 1 Tw [(A) 120 (B C) -50 "
                 "<4445>] TJ T* (next) ' 3 1 (quote) \" 1 Tr 0 0 1 RG (outline) Tj 7 Tr (clip) Tj "
                 "ET 0 0 1 rg 0 0 612 792 re f"},
        {"inline images",
         "q 100 0 0 100 50 50 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID \xff\x01\x01\x01\xff\x01\x01\x01"
         "\xff\xff\xff\x01 EI Q q 100 0 0 100 200 50 cm BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID "
         "00408 0C0FF> EI Q"},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name).substr(0, 5) + ".pdf");
        {
            ContentPage page(c.content);
            page.addForm("Fm0", "0 0 1 rg 0 0 10 10 re f");
            page.addHelvetica("F1");
            // Save through a fresh document object of the page.
            PDDocSaveParams params{};
            params.size = sizeof params;
            params.saveFlags = PDSaveFull | PDSaveCopy | PDSaveCollectGarbage;
            ASFileSys fs = ASGetDefaultFileSys();
            params.newPath =
                ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
            params.fileSys = fs;
            PDDocSaveWithParams(page.pd(), &params);
            ASFileSysReleasePath(fs, params.newPath);
        }
        const std::vector<std::string> refused = layerstest::checkRoundTrip(file, dir, true);
        for (const std::string& r : refused)
            ADD_FAILURE() << r;
    }
}

TEST(PDFPage, AStoredPageThatSpillsEqualsOneWrittenInMemory) {
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += std::to_string(i % 600) + " " + std::to_string(i % 700) + " m " +
                   std::to_string(i % 600 + 5) + " 20 l S\n";
    fptest::TempDir dir;
    std::string stored[2];
    for (int pass = 0; pass < 2; ++pass) {
        ContentPage page(content);
        PDFPage model(nullptr, 1, 1);
        ASSERT_TRUE(model.setPage(page.page()));
        ASSERT_TRUE(model.parseContents(page.contents()));
        model.reset();
        PDFContentBuf buffer(dir.path().c_str(), pass == 0 ? (4 << 20) : 4096);
        PDFGStateStack output(20);
        ASSERT_TRUE(
            model.storeContents(page.cos(), page.page(), buffer, output, true, false, false));
        EXPECT_EQ(buffer.hasSpillFile(), pass == 1);
        stored[pass] = costest::streamData(page.contents());
    }
    EXPECT_GT(stored[1].size(), 4096u * 10);
    EXPECT_EQ(stored[0], stored[1]);
}
