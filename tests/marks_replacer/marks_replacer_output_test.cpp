// The sheet output: the output page size in its three modes and the PDF/VT records of the
// layout's record ids, read back with pikepdf.
#include <gtest/gtest.h>

#include "base/any_info.h"
#include "marks_replacer/marks_replacer.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

// One MarksReplacer serves a whole test, and its sheet is put in place directly by sheets(), so
// handlePDFSheet runs without any marks being placed first. Members are destroyed in reverse
// order: mr_ and the sheet it owns go before info_, whose address the sheet holds, and before
// dir_, the folder of its files.
class SheetOutput : public testing::Test {
protected:
    void SetUp() override { costest::bindHost(); }
    // A sheet document of n pages of the size, each with the TrimBox.
    void sheets(int n, const double media[4], const double* trim) {
        // Replaces the sheet of an earlier call, so each case starts from fresh pages although mr_
        // is reused.
        mr_.m_PDFSheet = std::make_unique<PDFSheet>(
            FilePath(), FilePath((dir_ / "out.pdf").c_str()), FilePath(dir_.path().c_str()),
            &info_, FilePath(), 0);
        for (int i = 0; i < n; ++i) {
            // The second argument is the index of the preceding page, -1 for the first. A failed
            // ASSERT leaves only this helper, not the test that called it.
            ASSERT_EQ(mr_.m_PDFSheet->createPage(media, i - 1), i);
            if (trim)
                mr_.m_PDFSheet->setPageBox(i, "TrimBox", trim);
        }
    }
    // Reads page 0 and drops the result of getPageBox; a test that expects a box to be absent asks
    // getPageBox itself.
    std::array<double, 4> box(const char* name) {
        std::array<double, 4> b{};
        mr_.m_PDFSheet->getPageBox(0, name, b.data());
        return b;
    }

    fptest::TempDir dir_;
    AnyInfo info_;
    MarksReplacer mr_;
};

// Corners are in the order x0, y0, x1, y1; a failure prints the index of the differing one.
void expectBox(const std::array<double, 4>& got, std::array<double, 4> want) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 0.01) << i;
}

} // namespace

TEST_F(SheetOutput, OutputPageSizeInEachMode) {
    const double media[4] = {0, 0, 500, 700};
    const double trim[4] = {10, 10, 490, 690};
    mr_.m_filenameForPreview = u"preview"; // no saving here
    mr_.m_pageSize = {595.28, 841.89};
    mr_.m_adjustmentX = u"Center";
    mr_.m_adjustmentY = u"Middle";

    // Centre mode: the box grows around the page, the TrimBox stays inside.
    sheets(1, media, trim);
    mr_.m_pageSizeDoCenter = true;
    ASSERT_EQ(mr_.handlePDFSheet(FileString(), {}, info_, SheetSide::Front), 0);
    // Half of each difference goes to each side: (595.28 - 500) / 2 = 47.64 and (841.89 - 700) / 2
    // = 70.945.
    expectBox(box("MediaBox"), {-47.64, -70.945, 547.64, 770.945});
    expectBox(box("TrimBox"), {10, 10, 490, 690});

    // An offset that moves the box off the TrimBox takes the TrimBox away.
    sheets(1, media, trim);
    // The offset is subtracted from both x edges: 547.64 - 2000 = -1452.36, so the box ends left
    // of the TrimBox, which starts at 10.
    mr_.m_offsetFront = {2000, 0};
    ASSERT_EQ(mr_.handlePDFSheet(FileString(), {}, info_, SheetSide::Front), 0);
    expectBox(box("MediaBox"), {-2047.64, -70.945, -1452.36, 770.945});
    double t[4];
    EXPECT_FALSE(mr_.m_PDFSheet->getPageBox(0, "TrimBox", t));
    // Members of mr_ persist between cases, so the offset must go before the next one.
    mr_.m_offsetFront = {0, 0};

    // Proportional mode with a landscape page and a portrait target: the page is scaled
    // uniformly, then the differences are taken crosswise.
    const double landscape[4] = {0, 0, 700, 500};
    sheets(1, landscape, nullptr);
    mr_.m_pageSizeDoCenter = false;
    mr_.m_pageSizeProportional = true;
    ASSERT_EQ(mr_.handlePDFSheet(FileString(), {}, info_, SheetSide::Front), 0);
    const std::array<double, 4> p = box("MediaBox");
    const double w = p[2] - p[0], h = p[3] - p[1];
    // Either orientation of the target is accepted, within half a point. The sides are measured as
    // differences because the box need not start at the origin.
    EXPECT_TRUE((std::abs(w - 841.89) < 0.5 && std::abs(h - 595.28) < 0.5) ||
                (std::abs(w - 595.28) < 0.5 && std::abs(h - 841.89) < 0.5))
        << w << " x " << h;
    EXPECT_EQ(info_.count(), 0);
}

TEST_F(SheetOutput, RecordIdsOfTheSurfacesGiveThePDFVTRecords) {
    // Each surface belongs to one page, and records are zero-based inclusive page ranges. A
    // surface without an id continues the running record, so "7 - 7" is one range 0-2; when the
    // first surface has none, no page gets a DPart.
    const struct {
        const char* label;
        std::vector<const char*> ids; // null: no attribute
        const char* records;
    } cases[] = {
        {"7 7 8", {"7", "7", "8"}, "0-1 2-2\n"},
        {"7 - 7", {"7", nullptr, "7"}, "0-2\n"},
        {"first without", {nullptr, "7", "8"}, "none\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string surfaces;
        for (size_t i = 0; i < c.ids.size(); ++i)
            surfaces += std::string(i ? "," : "") + R"({"tag": "Surface", "attrs": {"Side": "Front")" +
                        (c.ids[i] ? std::string(R"(, "KVX:PDFVTRecordID": ")") + c.ids[i] + "\""
                                  : std::string()) +
                        "}}";
        JDF::JDFDoc doc = xmrtest::loadJob(
            dir_.path(),
            R"({"resources": [{"tag": "Layout", "attrs": {"ID": "lay"}, "children": [
                {"tag": "Signature", "children": [{"tag": "Sheet", "children": [)" +
                surfaces + R"(]}]}]}], "links": [{"name": "Layout", "rRef": "lay",
                "usage": "Input"}]})",
            mr_);
        // The layout and sequence type are set by hand because this test does not call
        // getParamsFromJDFNode, which otherwise reads them from the ticket.
        mr_.m_layout = JDF::JDFLayout(mr_.m_jdfUtil.getInputResources(mr_.m_node, u"Layout")[0]);
        mr_.m_sequenceType = u"PagePrint";
        const double media[4] = {0, 0, 300, 300};
        sheets(3, media, nullptr);
        ASSERT_EQ(mr_.handlePDFSheet(FileString(JDF::WString((dir_ / "out.pdf").string())), {},
                                     info_, SheetSide::Front),
                  0);
        // The sheet object is released before other programs open its file, and before the next
        // case writes to the same name.
        mr_.m_PDFSheet.reset();
        EXPECT_EQ(costest::qpdfCheck(dir_ / "out.pdf"), "");
        // Pages of one record share their DPart leaf.
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(), "-c",
             "import pikepdf,sys\n"
             "pdf=pikepdf.open(sys.argv[1])\n"
             "parts=[p.obj.get('/DPart') for p in pdf.pages]\n"
             "if parts[0] is None: print('none'); sys.exit()\n"
             "out=[];start=0\n"
             "for i in range(1,len(parts)+1):\n"
             "    if i==len(parts) or parts[i].objgen!=parts[start].objgen:\n"
             "        out.append('%d-%d'%(start,i-1)); start=i\n"
             "print(' '.join(out))\n",
             (dir_ / "out.pdf").string()});
        // For "7 7 8" the object changes at page 2, which closes 0-1, and the end of the list
        // closes 2-2. Python's print adds the newline.
        EXPECT_EQ(r.out, c.records);
    }
}
