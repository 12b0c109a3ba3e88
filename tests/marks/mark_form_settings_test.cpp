// The marks layer's mark-form reader over barcode and text pages drawn by the generators: the
// document services learn from the stored settings which forms are variable marks.
#include "marks/mark_form_settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/any_info.h"
#include "base/object.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/mark_form_reader.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"

using namespace costest;

TEST(MarkFormSettings, StoredSettingsTellVariableAndFreeTextMarks) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    installMarkFormReader();
    // Type 6 is tried with fixed text and with a placeholder, which shows that the $[sheet] in the
    // content, not the type, makes a mark variable. Type 70 with fixed text is reported as free
    // text and not as variable.
    struct Case {
        int type;
        const char* content;
        bool variable;
        bool freeText;
    } cases[] = {
        {6, "Sheet 0042/7", false, false},
        {6, "Sheet $[sheet]", true, false},
        {70, "Job notes", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ObjRef<BarcodeData> data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
        ASSERT_TRUE(data);
        ASSERT_TRUE(data->SetContent(c.content));
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(data.get()));
        ASSERT_TRUE(g && g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
        // The document starts with one blank page and generated marks are appended, so the newest
        // mark is on the last page. Its index has to be taken after generate has run.
        CosObj page = doc.page(tool.numPages() - 1);
        MarkFormInfo mark;
        ASSERT_TRUE(readMarkForm(page, mark));
        EXPECT_EQ(mark.variable, c.variable);
        EXPECT_EQ(mark.freeText, c.freeText);
    }
    MarkFormInfo none;
    EXPECT_FALSE(readMarkForm(doc.page(0), none)); // the blank first page
    // Clears the reader installed at the start of the test, so that it does not stay registered
    // for tests that run later in the same process.
    setMarkFormReader(nullptr);
}
