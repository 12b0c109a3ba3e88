// Seeded mutations of real content: every mutant is either refused with a code and text, or
// stored and read back; none crashes or hangs (run under the sanitizer build as well).
#include "pdf/layers/pdf_page.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_content_buf.h"

using contenttest::ContentPage;

TEST(PDFPageMutation, MutatedContentIsRefusedOrStoredAndReadBack) {
    const std::string seed =
        "q 1 0 0 1 50 50 cm 0.2 0.4 0.6 0.1 k 0 0 100 80 re f 1 0 0 RG 3 w [6 3] 0 d 0 0 m "
        "100 80 l 50 0 50 80 100 0 c S Q /Tag <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td "
        "[(Hello) -120 <576f726c64>] TJ ET EMC BX 1 2 foo EX q 10 0 0 10 5 5 cm BI /W 2 /H 2 "
        "/BPC 8 /CS /G ID \x10\x20\x30\x40 EI Q /Fm0 Do 0 0 1 rg 10 10 50 50 re W n";
    const char alphabet[] = " \n()<>[]{}/%0123456789.-qQmlcvyhreSsfFbBnWTJjdwMgkKrgBIDEIBTETDo";
    std::mt19937 rng(20261217);
    int refused = 0, stored = 0;
    for (int round = 0; round < 300; ++round) {
        std::string content = seed;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % content.size();
            switch (rng() % 3) {
            case 0:
                content[at] = alphabet[rng() % (sizeof alphabet - 1)];
                break;
            case 1:
                content.erase(at, 1 + rng() % 8);
                break;
            default:
                content.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
                break;
            }
            if (content.empty())
                content = "q";
        }
        SCOPED_TRACE(content);
        ContentPage page(content);
        page.addForm("Fm0", "0 g 0 0 10 10 re f");
        page.addHelvetica("F1");
        // Refused at setPage (a resource every run refuses, an inline image's cut data among
        // them) or by the content's reading.
        PDFPage model(nullptr, 1, 1);
        if (!model.setPage(page.page()) || !model.parseContents(page.contents())) {
            EXPECT_NE(model.errorCode(), 0);
            EXPECT_NE(model.errorText()[0], 0);
            ++refused;
            continue;
        }
        model.reset();
        PDFContentBuf buffer(nullptr, 4096);
        PDFGStateStack output(20);
        ASSERT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
        PDFPage again(nullptr, 1, 1);
        ASSERT_TRUE(again.setPage(page.page()));
        EXPECT_TRUE(again.parseContents(page.contents())) << again.errorText();
        ++stored;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(stored, 0);
}
