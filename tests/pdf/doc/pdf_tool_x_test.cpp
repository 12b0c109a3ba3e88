#include "pdf/doc/pdf_tool_x.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

TEST(PDFToolX, EveryConstructorGetsADocumentAndTheScratchBuffer) {
    fptest::TempDir dir;
    makePdf(dir / "a.pdf", 3);
    bindHost();
    AnyInfo info;
    {
        PDFToolX onFile(FilePath((dir / "a.pdf").c_str()), FilePath((dir / "b.pdf").c_str()),
                        FilePath(dir.path().c_str()), &info);
        ASSERT_NE(onFile.getPDDoc(), nullptr);
        EXPECT_EQ(onFile.numPages(), 3);
        EXPECT_GE(contentBufferSize(), CONTENT_BUFFER_STEP);
        {
            PDFToolX shared(onFile);
            EXPECT_EQ(shared.getPDDoc(), onFile.getPDDoc());
            EXPECT_EQ(shared.getInfo(), &info);
            EXPECT_EQ(shared.getTempFolder().narrow(), dir.path().string());
        }
        // The shared tool left the document open for its owner.
        EXPECT_EQ(onFile.numPages(), 3);
    }
    {
        PDFToolX made(nullptr, FilePath(), &info, "/res");
        ASSERT_NE(made.getPDDoc(), nullptr);
        EXPECT_EQ(made.getResourceFolder().narrow(), "/res");
    }
    TestDoc held(2);
    {
        PDFToolX over(held.pd(), FilePath(), &info, "");
        EXPECT_EQ(over.numPages(), 2);
    }
    EXPECT_EQ(PDDocGetNumPages(held.pd()), 2);
    EXPECT_FALSE(info.hasErrors()) << messages(info);
}

TEST(PDFToolX, ScratchNeedsAboveTheLimitFailWithAMessage) {
    bindHost();
    AnyInfo info;
    PDFToolX tool(nullptr, FilePath(), &info, "");
    const int64_t before = contentBufferSize();
    EXPECT_TRUE(tool.reserveScratch(before, "Op"));
    EXPECT_TRUE(info.hasErrors() == false);
    EXPECT_FALSE(tool.reserveScratch(CONTENT_BUFFER_LIMIT + 1, "Op"));
    EXPECT_EQ(codes(info), (std::vector<int>{4})) << messages(info);
    EXPECT_NE(messages(info).find("Op: content above 640 MiB"), std::string::npos);
    EXPECT_GE(contentBufferSize(), before); // never shrinks, the old block stays
}
