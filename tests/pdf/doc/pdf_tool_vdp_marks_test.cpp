/*
 * Builds small documents whose form XObjects carry a private barcode dictionary and checks how the
 * PDF tool gathers such marks in one optional content group and removes that group again. MarksDoc
 * registers testMarkReader, through which the tool learns what kind of mark a form is, and then
 * creates the tool on its document. The checks read the catalog's OCProperties and the OC entry of
 * the forms directly. Both tests call bindHost before they create a document.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/mark_form_reader.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;

namespace {

// The test's marks: a form with "KRVS_Tools" "Barcode" << /Var bool /Text bool >>.
bool testMarkReader(CosObj form, MarkFormInfo& info) {
    CosObj tools = pdfDictGet(form, "KRVS_Tools");
    // With no KRVS_Tools the null object itself is passed on as barcode, so the one type test
    // below turns away a form without private data as well as one without a Barcode dictionary.
    CosObj barcode = CosObjGetType(tools) == CosDict ? pdfDictGet(tools, "Barcode") : tools;
    if (CosObjGetType(barcode) != CosDict)
        return false;
    info.variable = CosBooleanValue(pdfDictGet(barcode, "Var"));
    info.freeText = CosBooleanValue(pdfDictGet(barcode, "Text"));
    return true;
}

struct MarksDoc {
    explicit MarksDoc(int pages = 1) : doc(pages) {
        setMarkFormReader(testMarkReader);
        tool = std::make_unique<PDFTool>(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    }
    // The reader is registered through a free function and not on the tool, so it is taken out
    // here; otherwise it would stay registered for the test that runs next.
    ~MarksDoc() { setMarkFormReader(nullptr); }
    CosObj mark(int page, const char* key, bool variable, bool text) {
        CosObj form = addForm(doc, page, key, "0 0 10 10 re f", CosNewNull());
        CosDoc c = doc.cos();
        CosObj tools = CosNewDict(c, false, 1);
        CosObj barcode = CosNewDict(c, false, 2);
        CosDictPutKeyString(barcode, "Var", CosNewBoolean(c, false, variable));
        CosDictPutKeyString(barcode, "Text", CosNewBoolean(c, false, text));
        CosDictPutKeyString(tools, "Barcode", barcode);
        CosDictPutKeyString(CosStreamDict(form), "KRVS_Tools", tools);
        return form;
    }
    // Looked up anew on each call, because the tool creates and deletes this entry between the
    // checks.
    CosObj properties() { return pdfDictGet(CosDocGetRoot(doc.cos()), "OCProperties"); }
    int groupCount() { return CosArrayLength(pdfDictGet(properties(), "OCGs")); }

    TestDoc doc;
    AnyInfo info;
    // Declared last and so destroyed first, while the document and the message list it was given
    // still exist.
    std::unique_ptr<PDFTool> tool;
};

std::string groupName(CosObj group) {
    return stringValue(pdfDictGet(group, "Name"));
}

} // namespace

TEST(PDFToolVDPMarks, VariableMarksAndThenFreeTextJoinTheGroupOnce) {
    bindHost();
    MarksDoc d(2);
    CosObj variable = d.mark(0, "M1", true, false);
    CosObj text = d.mark(0, "M2", false, true);
    CosObj fixed = d.mark(0, "M3", false, false);
    addForm(d.doc, 0, "Plain", "0 0 5 5 re f", CosNewNull());
    d.mark(1, "T", false, true); // a free text mark alone is not variable data

    // M1 is variable and M2 is free text beside it, which makes 2. M3 has both flags false and
    // Plain has no barcode dictionary, so neither counts.
    EXPECT_EQ(d.tool->assignVDPMarksOCG(0), 2);
    ASSERT_EQ(d.groupCount(), 1);
    CosObj group = CosArrayGet(pdfDictGet(d.properties(), "OCGs"), 0);
    EXPECT_EQ(groupName(group), "Tovanex VDP Marks");
    // The OCGs, ON and Order arrays and both forms refer to the same group, which takes an
    // indirect object.
    EXPECT_TRUE(CosObjIsIndirect(group));
    CosObj defaults = pdfDictGet(d.properties(), "D");
    EXPECT_TRUE(pdfArrayContains(pdfDictGet(defaults, "ON"), group));
    EXPECT_TRUE(pdfArrayContains(pdfDictGet(defaults, "Order"), group));
    EXPECT_TRUE(CosObjEqual(pdfDictGet(CosStreamDict(variable), "OC"), group));
    EXPECT_TRUE(CosObjEqual(pdfDictGet(CosStreamDict(text), "OC"), group));
    EXPECT_FALSE(pdfDictKnown(CosStreamDict(fixed), "OC"));

    // Twice: no second group, the same forms counted again.
    EXPECT_EQ(d.tool->assignVDPMarksOCGAll(), 2);
    // The run over the whole document reaches T on page 1 too and still gives 2: a variable mark
    // on another page does not make a free text mark count.
    EXPECT_EQ(d.groupCount(), 1);
    EXPECT_EQ(CosArrayLength(pdfDictGet(defaults, "ON")), 1);

    // Removing it: the only group, so OCProperties goes; the forms lose their OC.
    EXPECT_EQ(d.tool->removeVDPMarksOCG(), 2);
    EXPECT_EQ(CosObjGetType(d.properties()), CosNull);
    EXPECT_FALSE(pdfDictKnown(CosStreamDict(variable), "OC"));
    EXPECT_FALSE(pdfDictKnown(CosStreamDict(text), "OC"));
    EXPECT_EQ(d.info.count(), 0) << messages(d.info);

    fptest::TempDir dir;
    saveCopy(*d.tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
}

TEST(PDFToolVDPMarks, ALongerNameIsAnotherGroupAndNothingToAssignLeavesNoTrace) {
    bindHost();
    MarksDoc d;
    CosDoc c = d.doc.cos();
    // Nothing to count (a fixed mark, a free text mark alone): no OCProperties is left
    // behind, and the document is not even touched.
    d.mark(0, "F", false, false);
    d.mark(0, "T", false, true);
    // Adding marks changes the document, so the flag is cleared as the last step before the call;
    // if it is set afterwards, the call set it.
    PDDocClearFlags(d.doc.pd(), PDDocNeedsSave);
    EXPECT_EQ(d.tool->assignVDPMarksOCG(0), 0);
    EXPECT_EQ(CosObjGetType(d.properties()), CosNull);
    EXPECT_EQ(PDDocGetFlags(d.doc.pd()) & PDDocNeedsSave, 0);

    // This name begins with the full name of the tool's own group, so a comparison by prefix would
    // take the two for one.
    const char longer[] = "Tovanex VDP Marks 2";
    CosObj other = CosNewDict(c, true, 2);
    CosDictPutKeyString(other, "Type", name(c, "OCG"));
    CosDictPutKeyString(other, "Name", CosNewString(c, false, longer, std::strlen(longer)));
    CosObj props = CosNewDict(c, false, 2);
    CosObj ocgs = CosNewArray(c, false, 1);
    CosArrayInsert(ocgs, 0, other);
    CosDictPutKeyString(props, "OCGs", ocgs);
    CosDictPutKeyString(CosDocGetRoot(c), "OCProperties", props);
    d.mark(0, "V", true, false);
    // V makes the free text mark T from above count as well, hence 2; F still stays out.
    EXPECT_EQ(d.tool->assignVDPMarksOCG(0), 2);
    ASSERT_EQ(d.groupCount(), 2);
    EXPECT_EQ(groupName(CosArrayGet(ocgs, 1)), "Tovanex VDP Marks");
    // Removing it keeps the other group and OCProperties.
    EXPECT_EQ(d.tool->removeVDPMarksOCG(), 2);
    EXPECT_EQ(d.groupCount(), 1);
    EXPECT_TRUE(CosObjEqual(CosArrayGet(ocgs, 0), other));
    EXPECT_EQ(d.info.count(), 0) << messages(d.info);
}
