// Imposition parameters read from tickets: method, alternative sets, external templates, page
// distribution, page position, creep, grid, gutters, margins, bleed and trim size, with their
// edge cases and the conversion errors of malformed values.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "jdf/exception.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// gtest builds a new fixture for each test, so folder, reader and counter are not shared between
// tests. Most getters return true whether or not the ticket holds a value. The tests therefore
// preset the outputs with a marker such as -7 and tell from it whether the reader wrote anything.
class ReaderImpoParams : public testing::Test {
protected:
    // Closes the ticket of the previous call, then writes and opens a new one. The counter keeps
    // the names apart within a test: the first call writes ip0.jdf, the second ip1.jdf, so an
    // earlier ticket is not overwritten.
    void open(const std::string& attributes, const std::string& body = "") {
        reader_.closeJT();
        const fs::path file = writeTicket(
            dir_.path(), "ip" + std::to_string(count_++) + ".jdf",
            preparationTicket(attributes, body));
        // ASSERT macros need a void function and leave just that function. After a failure here
        // the calling test runs on without its ticket open. The xmllint check comes before openJT,
        // so a badly built test ticket shows up as such and not as a reader failure.
        ASSERT_EQ(xmllintProblems(file), "");
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    }
    // The getter returns true even when it finds nothing to write, so the preset -7 is what
    // reveals an untouched output.
    int type(const std::string& attributes) {
        open(attributes);
        int t = -7;
        EXPECT_TRUE(reader_.getJT_PageDistributionType(t));
        return t;
    }
    // Opens a ticket of its own instead of reusing the one from type(), so the mode is read
    // without a type call before it on the same ticket.
    int mode(const std::string& attributes) {
        open(attributes);
        int m = -7;
        EXPECT_TRUE(reader_.getJT_PageDistributionMode(m));
        return m;
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    int count_ = 0;
};

} // namespace

// Each row is opened twice, once for the type and once for the mode, and -7 in a column means that
// the reader must leave that output alone.
TEST_F(ReaderImpoParams, PageDistribution) {
    struct Case {
        std::string attributes;
        int type, mode; // -7: the caller's value
    };
    // The KVX scheme wins over the standard one: Manual beside Sequential gives type 8. Perfect
    // gives 6 with zXY or zYX and 2 with zyx or no direction. Sequential with zXy or zXY gives 4,
    // but 5 when StackDepth is 0 or INF. A mode is written just in the rows with a standard
    // Perfect scheme: 2 for zXY or no direction, 1 for zYX and zyx. An unlisted scheme such as
    // Spiral writes neither value.
    const Case cases[] = {
        {"KVX:PageDistributionScheme=\"Manual\" PageDistributionScheme=\"Sequential\"", 8, -7},
        {"PageDistributionScheme=\"Perfect\" PresentationDirection=\"zXY\"", 6, 2},
        {"PageDistributionScheme=\"Perfect\" PresentationDirection=\"zYX\"", 6, 1},
        {"PageDistributionScheme=\"Perfect\" PresentationDirection=\"zyx\"", 2, 1},
        {"PageDistributionScheme=\"Perfect\"", 2, 2},
        {"PageDistributionScheme=\"Sequential\" PresentationDirection=\"zXy\" StackDepth=\"0\"",
         5, -7},
        {"PageDistributionScheme=\"Sequential\" PresentationDirection=\"zXy\"", 4, -7},
        {"PageDistributionScheme=\"Sequential\" PresentationDirection=\"zXY\" StackDepth=\"1\"",
         4, -7},
        {"PageDistributionScheme=\"Sequential\" PresentationDirection=\"zXY\" "
         "StackDepth=\"INF\"",
         5, -7},
        {"PageDistributionScheme=\"Sequential\" PresentationDirection=\"zyX\"", 1, -7},
        {"PageDistributionScheme=\"Saddle\" PresentationDirection=\"zyX\"", 7, -7},
        {"PageDistributionScheme=\"Saddle\" PresentationDirection=\"zyx\"", 3, -7},
        {"PageDistributionScheme=\"Spiral\"", -7, -7},
        // The mode reads only the standard scheme.
        {"KVX:PageDistributionScheme=\"Perfect\" PresentationDirection=\"zyx\"", 2, -7},
        {"", -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(type(c.attributes), c.type);
        EXPECT_EQ(mode(c.attributes), c.mode);
    }
}

// Three independent tables follow, each with its own row type: the step-and-repeat flags, the
// position code from FitPolicy, and the imposition method with its template creation values.
TEST_F(ReaderImpoParams, RepeatPositionAndMethod) {
    struct Repeat {
        std::string attributes;
        int y, x, sequential, backOnFront; // -1: the caller's false kept as 0 marker below
    };
    // In the four numbers, 9 means that the caller's value stays, 1 a written true and 0 a written
    // false. A StepRepeat of two numbers sets nothing. In the longer lists y is true where the
    // first number is 1 and x where the second is 1: "2 1 1" gives y false and x true, "1 3 1 4"
    // the reverse.
    const Repeat repeats[] = {
        {"StepRepeat=\"1 2\"", 9, 9, 9, 9},
        {"StepRepeat=\"2 1 1\" KVX:SequencialStepRepeat=\"true\" KVX:BackOnFront=\"false\"", 0,
         1, 1, 0},
        {"StepRepeat=\"1 3 1 4\"", 1, 0, 9, 9},
    };
    for (const Repeat& r : repeats) {
        SCOPED_TRACE(r.attributes);
        // Opened once per row, outside the preset loop, so the getter runs twice on the same
        // ticket and must give the same answer both times.
        open(r.attributes);
        // A preset of true and a preset of false tell a kept value from a written one.
        for (bool preset : {false, true}) {
            bool y = preset, x = preset, s = preset, b = preset;
            EXPECT_TRUE(reader_.getJT_PageDistributionRepeat(y, x, s, b));
            // Turns the table's number into the expected flag. For 9 the expectation follows the
            // preset, false in the first pass and true in the second, so a reader that wrote a
            // fixed value would fail one of the two passes.
            auto expect = [preset](int want, bool got) {
                EXPECT_EQ(got, want == 9 ? preset : want == 1);
            };
            expect(r.y, y);
            expect(r.x, x);
            expect(r.sequential, s);
            expect(r.backOnFront, b);
        }
    }

    struct Position {
        std::string body;
        int code;
    };
    // Tile, a policy beside the four with codes 1 to 4, still writes 0. A FitPolicy without
    // SizePolicy, or no PageCell, writes nothing and leaves -7. A caller can thus tell an unmapped
    // policy from a missing one.
    for (const Position& p :
         {Position{"<PageCell><FitPolicy SizePolicy=\"ClipToMaxPage\"/></PageCell>", 1},
          Position{"<PageCell><FitPolicy SizePolicy=\"ReduceToFit\"/></PageCell>", 2},
          Position{"<PageCell><FitPolicy SizePolicy=\"FitToPage\"/></PageCell>", 3},
          Position{"<PageCell><FitPolicy SizePolicy=\"Abort\"/></PageCell>", 4},
          Position{"<PageCell><FitPolicy SizePolicy=\"Tile\"/></PageCell>", 0},
          Position{"<PageCell><FitPolicy/></PageCell>", -7}, Position{"", -7}}) {
        SCOPED_TRACE(p.body);
        open("", p.body);
        int code = -7;
        EXPECT_TRUE(reader_.getJT_PagePositionMode(code));
        EXPECT_EQ(code, p.code);
    }

    struct Method {
        std::string attributes, body;
        int method, pages;
        bool creation;
    };
    // An ImpoTemplate element gives method 2 even beside a PageCell, and a PageCell alone gives 1.
    // A PageCell with an ImageShift inside gives neither, so method stays -7. The last row shows
    // that creation is written without a method: its preset true must turn false.
    for (const Method& m :
         {Method{"KVX:TemplateCreationMode=\"true\" KVX:TemplateCreationPages=\"16\"",
                 "<PageCell/><KVX:ImpoTemplate/>", 2, 16, true},
          Method{"", "<PageCell/>", 1, -7, true},
          Method{"", "<PageCell><ImageShift/></PageCell>", -7, -7, true},
          Method{"KVX:TemplateCreationMode=\"false\"", "", -7, -7, false}}) {
        SCOPED_TRACE(m.body);
        open(m.attributes, m.body);
        int method = -7, pages = -7;
        bool creation = true; // kept unless the ticket gives it
        EXPECT_TRUE(reader_.getJT_ImpositionMethod(method, creation, pages));
        EXPECT_EQ(method, m.method);
        EXPECT_EQ(pages, m.pages);
        EXPECT_EQ(creation, m.creation);
    }
}

TEST_F(ReaderImpoParams, AlternativeSetsAndTemplates) {
    // Three sets with different gaps: the first is complete, the second has no attributes and
    // still counts, the third has just an ID. The reads below take the first and the third into
    // the same variables, so what the third lacks shows as values left over from the first.
    open("", "<KVX:ImpoParams KVX:ID=\"a\" DescriptiveName=\"Eight up\" "
             "KVX:FileSpec=\"file:///impo/eight.xml\" KVX:Pages=\"0~3 5 7~-1\"/>"
             "<KVX:ImpoParams/><KVX:ImpoParams KVX:ID=\"c\"/>");
    ASSERT_EQ(reader_.getJT_NumAlternativeImpoParams(), 3);
    WString id, name, file;
    // The preset pair must be replaced, not extended: the result below has three pairs and no 9,
    // 9. A single number becomes a range of itself, so 5 gives 5, 5, and the end -1 in "7~-1" is
    // passed on as it is.
    std::vector<std::pair<int, int>> ranges{{9, 9}};
    EXPECT_TRUE(reader_.getJT_AlternativeImpoParams(0, id, name, file, ranges));
    EXPECT_EQ(id, "a");
    EXPECT_EQ(name, "Eight up");
    EXPECT_EQ(file, "file:///impo/eight.xml");
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 3}, {5, 5}, {7, -1}}));
    EXPECT_TRUE(reader_.getJT_AlternativeImpoParams(2, id, name, file, ranges));
    EXPECT_EQ(id, "c");
    // A missing DescriptiveName is the one gap that is filled: the name becomes the set's index,
    // here 2, while file and ranges keep the values of the first set.
    EXPECT_EQ(name, "2");
    EXPECT_EQ(file, "file:///impo/eight.xml"); // kept
    EXPECT_EQ(ranges.size(), 3u);              // kept
    // With three sets the valid indexes are 0 to 2, so 3 lies just past the end and -1 before the
    // start. Both return true and leave the name alone.
    for (int index : {3, -1}) {
        name = "kept";
        EXPECT_TRUE(reader_.getJT_AlternativeImpoParams(index, id, name, file, ranges));
        EXPECT_EQ(name, "kept");
    }

    struct Template {
        std::string body;
        std::wstring result;
        bool warning, error;
    };
    const std::string here = "file://" + dir_.path().string() + "/impo.xml";
    fptest::writeFile(dir_ / "impo.xml", "<x/>");
    // The embedded Content comes first and is returned with its escapes resolved. An empty Content
    // counts as missing: the warning is traced and the FileSpec is used, its URL before its
    // UserFileName. A URL that cannot be resolved is still returned, with an error besides.
    // Without either element the result is empty and no warning is traced.
    const Template templates[] = {
        {"<KVX:TOXTemplate Content=\"&lt;Template/&gt;\"/><KVX:ExternalImpositionTemplate/>",
         L"<Template/>", false, false},
        {"<KVX:TOXTemplate Content=\"\"/><KVX:ExternalImpositionTemplate><FileSpec "
         "UserFileName=\"eight.tox\"/></KVX:ExternalImpositionTemplate>",
         L"eight.tox", true, false},
        {"<KVX:ExternalImpositionTemplate><FileSpec URL=\"" + here +
             "\" UserFileName=\"x\"/></KVX:ExternalImpositionTemplate>",
         WString(here).getWide(), true, false},
        {"<KVX:ExternalImpositionTemplate><FileSpec URL=\"file://elsewhere/t.xml\"/>"
         "</KVX:ExternalImpositionTemplate>",
         L"file://elsewhere/t.xml", true, true},
        {"", L"", false, false},
    };
    for (const Template& t : templates) {
        SCOPED_TRACE(t.body);
        open("", t.body);
        // Made after open(), so that messages from opening the ticket do not enter the counts. The
        // warning must come exactly once, whereas for the error any number above zero will do.
        TraceCapture trace;
        EXPECT_EQ(reader_.getJT_ExternalImpositionTemplate(), WString(t.result));
        EXPECT_EQ(trace.count(L"No valid TOX Template Blob found!", L"WARNING"), t.warning ? 1 : 0);
        EXPECT_EQ(trace.count(L"Failed to resolve URI: ", L"ERROR") > 0, t.error);
    }
}

TEST_F(ReaderImpoParams, Creep) {
    struct Case {
        std::string attributes;
        const char* mode;
        double value; // -7: the caller's value
    };
    // Horizontal creep takes the first number of CreepValue and applies here with TwoSidedFlipY.
    // Vertical creep takes the second and applies with OneSidedFront and TwoSidedFlipX. The creep
    // list must contain a 0: "3 0" qualifies and gives 2.5, "1 2" does not. Without CreepValue the
    // mode is auto. Where Sides is given but no creep applies the value is written as 0; without
    // Sides it stays -7.
    const Case cases[] = {
        {"Sides=\"TwoSidedFlipY\" HorizontalCreep=\"0\" CreepValue=\"1.5 2.5\"", "value", 1.5},
        {"Sides=\"OneSidedFront\" HorizontalCreep=\"0\" CreepValue=\"1.5 2.5\"", "", 0},
        {"Sides=\"OneSidedFront\" VerticalCreep=\"3 0\" CreepValue=\"1.5 2.5\"", "value", 2.5},
        {"Sides=\"TwoSidedFlipX\" VerticalCreep=\"0\"", "auto", 0},
        {"Sides=\"TwoSidedFlipX\" VerticalCreep=\"1 2\" CreepValue=\"1 2\"", "", 0},
        {"Sides=\"OneSidedBackFlipX\" VerticalCreep=\"0\" CreepValue=\"1 2\"", "", 0},
        {"VerticalCreep=\"0\" CreepValue=\"1 2\"", "", -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // FixCutMarks is added to each row, so the flag must turn true even in the last one, where
        // the reader leaves both creep values alone.
        open(c.attributes + " KVX:FixCutMarks=\"true\"");
        EXPECT_EQ(reader_.getJT_CreepMode_Param(), WString(c.mode));
        double param = -7, templ = -7;
        bool fix = false;
        EXPECT_TRUE(reader_.getJT_CreepValue(param, templ, fix));
        EXPECT_EQ(param, c.value);
        EXPECT_EQ(templ, c.value);
        EXPECT_TRUE(fix);
    }
}

TEST_F(ReaderImpoParams, GridGutterMarginBleedAndTrim) {
    // The numbers are chosen for their edge cases. Grid values are cut towards zero: 2.9 gives 2
    // and -1.5 gives -1, where rounding down would give -2. The stepped gutter holds a line break,
    // which separates like a blank, and a third number that is ignored.
    open("NumberUp=\"2.9 3.1\" StepDocs=\"-1.5 2\" KVX:MaxStepDocs=\"true\" Gutter=\"6 8\" "
         "KVX:StepDocsGutter=\"1\n2 3\"",
         "<PageCell TrimSize=\"595.276 841.89\" DescriptiveName=\"A4\" KVX:Bleed=\"8.5\"/>"
         "<ImageShift ShiftFront=\"10 20\" PositionX=\"None\" PositionY=\"Bottom\"/>");
    int a = -7, d = -7, da = -7, dd = -7;
    bool max = false;
    EXPECT_TRUE(reader_.getJT_SignatureGrid(a, d, da, dd, max));
    EXPECT_EQ((std::vector<int>{a, d, da, dd}), (std::vector<int>{2, 3, -1, 2}));
    EXPECT_TRUE(max);
    double g[4] = {-7, -7, -7, -7};
    EXPECT_TRUE(reader_.getJT_SignatureGutter(g[0], g[1], g[2], g[3]));
    EXPECT_EQ(std::vector<double>(g, g + 4), (std::vector<double>{6, 8, 1, 2}));
    double m[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    EXPECT_TRUE(reader_.getJT_SignatureMargin(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]));
    // ShiftFront fills the first two margins, the next two are written as 0 and the last four are
    // not touched.
    EXPECT_EQ(std::vector<double>(m, m + 8), (std::vector<double>{10, 20, 0, 0, -7, -7, -7, -7}));
    EXPECT_EQ(reader_.getJT_SignatureMarginMode(), "customBottom");
    double bleed = -7, w = -7, h = -7;
    EXPECT_TRUE(reader_.getJT_SignatureBleed(bleed));
    EXPECT_EQ(bleed, 8.5);
    EXPECT_EQ(reader_.getJT_SignatureBleedMode(), "custom");
    EXPECT_TRUE(reader_.getJT_TrimSize(w, h));
    // An exact comparison of doubles works here because the expected literal has the same decimal
    // digits as the ticket; the reader must convert them to the same nearest double.
    EXPECT_EQ(w, 595.276);
    EXPECT_EQ(h, 841.89);
    EXPECT_EQ(reader_.getJT_TrimSizeName(), "A4");

    // Without StepDocsGutter the stepped gutters are the gutters; without NumberUp a VERBOSE.
    open("Gutter=\"6 8\"", "<PageCell/><ImageShift PositionY=\"Top\"/>");
    TraceCapture trace;
    EXPECT_TRUE(reader_.getJT_SignatureGrid(a, d, da, dd, max));
    EXPECT_EQ(trace.count(L"No Signature Grid found", L"VERBOSE"), 1);
    EXPECT_TRUE(reader_.getJT_SignatureGutter(g[0], g[1], g[2], g[3]));
    EXPECT_EQ(std::vector<double>(g, g + 4), (std::vector<double>{6, 8, 6, 8}));
    // The marker has to be set again, as the array still holds 10, 20, 0, 0 from the first ticket.
    // The zeros expected next are therefore written for an ImageShift without ShiftFront, not left
    // over.
    std::fill(m, m + 8, -7);
    EXPECT_TRUE(reader_.getJT_SignatureMargin(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]));
    EXPECT_EQ(std::vector<double>(m, m + 4), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(reader_.getJT_SignatureMarginMode(), "customTop");
    EXPECT_EQ(reader_.getJT_SignatureBleedMode(), "");
    EXPECT_EQ(reader_.getJT_TrimSizeName(), "");
    w = -7;
    EXPECT_TRUE(reader_.getJT_TrimSize(w, h));
    EXPECT_EQ(w, -7);

    struct Mode {
        const char* shift;
        const char* mode;
    };
    // An ImageShift without positions counts as custom. Center, or Spine together with None, gives
    // an empty mode, the same as no ImageShift at all.
    for (const Mode& mo : {Mode{"<ImageShift/>", "custom"},
                           Mode{"<ImageShift PositionX=\"Center\"/>", ""},
                           Mode{"<ImageShift PositionX=\"None\" PositionY=\"Spine\"/>", ""},
                           Mode{"", ""}}) {
        SCOPED_TRACE(mo.shift);
        // The row without an ImageShift must stay last, because the margin check after the loop
        // reads the ticket that this call leaves open.
        open("", mo.shift);
        EXPECT_EQ(reader_.getJT_SignatureMarginMode(), WString(mo.mode));
    }
    // No ImageShift: false and nothing changes.
    std::fill(m, m + 8, -7);
    EXPECT_FALSE(reader_.getJT_SignatureMargin(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]));
    EXPECT_EQ(m[0], -7);
}

TEST_F(ReaderImpoParams, WithoutLayoutPreparationParamsNothingChanges) {
    reader_.closeJT();
    // Written directly instead of through open(), since preparationTicket() builds the tickets of
    // the other tests and this one needs an empty ResourcePool.
    const fs::path file =
        writeTicket(dir_.path(), "none.jdf", ticket("<ResourcePool/>", "Type=\"Combined\""));
    ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    // The markers are shared by several getters and checked together at the end, so one stray
    // write is enough to fail the test. The flags start as true so that a written false would
    // show.
    int i[5] = {-7, -7, -7, -7, -7};
    double d[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    bool b[4] = {true, true, true, true};
    WString s[3] = {"k", "k", "k"};
    std::vector<std::pair<int, int>> ranges{{1, 1}};
    EXPECT_TRUE(reader_.getJT_ImpositionMethod(i[0], b[0], i[1]));
    EXPECT_EQ(reader_.getJT_NumAlternativeImpoParams(), 0);
    EXPECT_TRUE(reader_.getJT_AlternativeImpoParams(0, s[0], s[1], s[2], ranges));
    EXPECT_EQ(reader_.getJT_ExternalImpositionTemplate(), "");
    EXPECT_TRUE(reader_.getJT_PageDistributionType(i[0]));
    EXPECT_TRUE(reader_.getJT_PageDistributionMode(i[1]));
    EXPECT_TRUE(reader_.getJT_PageDistributionRepeat(b[0], b[1], b[2], b[3]));
    EXPECT_TRUE(reader_.getJT_PagePositionMode(i[2]));
    EXPECT_EQ(reader_.getJT_CreepMode_Param(), "");
    EXPECT_TRUE(reader_.getJT_CreepValue(d[0], d[1], b[0]));
    EXPECT_TRUE(reader_.getJT_SignatureGrid(i[0], i[1], i[2], i[3], b[0]));
    EXPECT_TRUE(reader_.getJT_SignatureGutter(d[0], d[1], d[2], d[3]));
    // True here, though the same call returns false for a ticket with LayoutPreparationParams but
    // no ImageShift, as the test above shows.
    EXPECT_TRUE(reader_.getJT_SignatureMargin(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]));
    EXPECT_EQ(reader_.getJT_SignatureMarginMode(), "");
    EXPECT_TRUE(reader_.getJT_SignatureBleed(d[0]));
    EXPECT_EQ(reader_.getJT_SignatureBleedMode(), "");
    EXPECT_TRUE(reader_.getJT_TrimSize(d[0], d[1]));
    EXPECT_EQ(reader_.getJT_TrimSizeName(), "");
    for (int v : i)
        EXPECT_EQ(v, -7);
    for (double v : d)
        EXPECT_EQ(v, -7);
    for (bool v : b)
        EXPECT_TRUE(v);
    EXPECT_EQ(s[0], "k");
    EXPECT_EQ(ranges.size(), 1u);
}

TEST_F(ReaderImpoParams, MalformedValuesThrowTheConversionError) {
    const char* const cases[] = {
        "KVX:StepDocsGutter=\"1\"", "KVX:StepDocsGutter=\"1 x\"", "NumberUp=\"2\"",
        "KVX:MaxStepDocs=\"yes\"",  "StackDepth=\"1.5\"",        "StepRepeat=\"1 a 1\"",
        "CreepValue=\"1 2 3\"",     "VerticalCreep=\"0 x\"",     "KVX:TemplateCreationPages=\"x\"",
    };
    for (const char* attributes : cases) {
        SCOPED_TRACE(attributes);
        // The added scheme and Sides bring the malformed values into use: in the tables above
        // StackDepth matters with the Sequential scheme, and creep values are written just where
        // Sides is given.
        open(std::string(attributes) + " PageDistributionScheme=\"Sequential\" Sides=\"OneSidedFront\"");
        // The first exception ends the block, so a row passes as soon as one of the six getters
        // throws. The getters before it must get past the malformed attribute: for StackDepth
        // "1.5" the gutter and grid calls have to return before the distribution type throws.
        EXPECT_THROW(
            {
                int i[5] = {};
                double d[4] = {};
                bool b[4] = {};
                reader_.getJT_SignatureGutter(d[0], d[1], d[2], d[3]);
                reader_.getJT_SignatureGrid(i[0], i[1], i[2], i[3], b[0]);
                reader_.getJT_PageDistributionType(i[4]);
                reader_.getJT_PageDistributionRepeat(b[0], b[1], b[2], b[3]);
                reader_.getJT_CreepValue(d[0], d[1], b[0]);
                reader_.getJT_ImpositionMethod(i[0], b[0], i[1]);
            },
            JDF::IllegalArgumentException);
    }
    // A page-range list that is no list leaves the set's outputs as they were.
    open("", "<KVX:ImpoParams DescriptiveName=\"n\" KVX:Pages=\"1~x\"/>");
    WString id, name = "kept", file;
    std::vector<std::pair<int, int>> ranges;
    EXPECT_THROW(reader_.getJT_AlternativeImpoParams(0, id, name, file, ranges),
                 JDF::IllegalArgumentException);
    // The ticket names the set "n". Finding that here would mean that the name was written before
    // the page list was converted.
    EXPECT_EQ(name, "kept");
}
