// The colorant-control writer: the job level with its process colorants, partitions reset by a
// new run, alias groups and the output count, the colorant order of a side, the colour pool
// and the colour-space conversion parameters; read back by the reader and checked with lxml.
#include "jobticket/kvpdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvpdf_reader.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// Writes colour resources through setJT_ColorantControl and queries the saved ticket by XPath, in
// places reading it back with KvPDF_Reader too. open puts a ticket text into a new file, the
// writer changes the ticket, save stores it and at queries the file, so a query made before save
// would miss the changes. writeLevels makes the calls for job, signature, sheet and side in that
// order. This helper trims trailing line ends and joins several matches with spaces, so a name
// that holds a space looks like two matches.
std::string colorantXPath(const fs::path& file, const std::string& expr) {
    fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/jobticket/support/written_tickets.py").string(), "xpath",
         file.string(), expr});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    for (char& c : out)
        if (c == '\n')
            c = ' ';
    return out;
}

// Just the names are set. Component counts, values and raw names keep their defaults unless a test
// fills them in.
std::vector<ImpoColorant> colorants(std::initializer_list<const wchar_t*> names) {
    std::vector<ImpoColorant> out;
    for (const wchar_t* n : names) {
        ImpoColorant c;
        c.name = n;
        out.push_back(c);
    }
    return out;
}

SeparationSpecRec separation(const wchar_t* name) {
    SeparationSpecRec s;
    s.valid = 1;
    s.name = name;
    return s;
}

// This ticket has no ColorantControl, so whatever the queries find under that name was put there
// by the writer.
const std::string kBare = ticket(
    "<ResourcePool><LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" Status=\"Available\"/>"
    "</ResourcePool><ResourceLinkPool><LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>"
    "</ResourceLinkPool>",
    "Type=\"Combined\" Types=\"LayoutPreparation Imposition ColorSpaceConversion\"");

class WriterColorants : public testing::Test {
protected:
    fs::path open(const std::string& text) {
        // Closing first lets one test open several tickets in turn with the same writer. The
        // counter gives each its own file name, so a case never queries the file of an earlier
        // one.
        writer_.closeJT();
        file_ = writeTicket(dir_.path(), "c" + std::to_string(count_++) + ".jdf", text);
        EXPECT_EQ(writer_.openJT(OSPath(file_.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        return file_;
    }
    void save() {
        // ASSERT ends save but not the test, so after a failure the queries that follow still run,
        // on the file as it stands.
        ASSERT_EQ(writer_.saveJT(), 1);
        ASSERT_EQ(xmllintProblems(file_), "");
    }
    std::string at(const std::string& expr) { return colorantXPath(file_, expr); }
    // The job, one signature, one sheet and its front, each with the colorants given.
    void writeLevels(std::vector<ImpoColorant> used, RendererParamsRec& renderer,
                     KvPDF_Writer::RendererParams useRenderer, ColorantControlRec& caller) {
        // The job list is the first argument of all four calls. At job level it is the second
        // argument too, while signature, sheet and side each get a fresh copy of used, so what one
        // call does to that list cannot reach the next.
        std::vector<ImpoColorant> job = used;
        // The names choose the level: three empty ones mean the job, and each further name goes
        // one step down to signature, sheet and side. renderer and caller are handed on from call
        // to call, so changes made to them add up.
        writer_.setJT_ColorantControl(job, job, renderer, caller, WString(), WString(), WString(),
                                      useRenderer);
        std::vector<ImpoColorant> sig = used;
        writer_.setJT_ColorantControl(job, sig, renderer, caller, "SIG001", WString(), WString(),
                                      useRenderer);
        std::vector<ImpoColorant> sheet = used;
        writer_.setJT_ColorantControl(job, sheet, renderer, caller, "SIG001", "FB001", WString(),
                                      useRenderer);
        // Kept in a member, so the list as the last call leaves it is still there after the
        // return.
        side_ = used;
        writer_.setJT_ColorantControl(job, side_, renderer, caller, "SIG001", "FB001", "Front",
                                      useRenderer);
    }
    fptest::TempDir dir_;
    KvPDF_Writer writer_;
    fs::path file_;
    std::vector<ImpoColorant> side_;
    int count_ = 0;
};

} // namespace

// An empty list stands for the four process colorants. Names that are given are put in ink order,
// so Gold, Black, Cyan is written as Cyan Black Gold. Gold alone goes into ColorantParams, but it
// counts in NumColorants, which gives 3.
TEST_F(WriterColorants, AJobGetsItsProcessColorantsInInkOrder) {
    struct Case {
        std::vector<ImpoColorant> used;
        const char* order;
        const char* params;
        int numColorants;
    } cases[] = {
        {{}, "Cyan Magenta Yellow Black", "", 4},
        {colorants({L"Black"}), "Black", "", 1},
        {colorants({L"Gold", L"Black", L"Cyan"}), "Cyan Black Gold", "Gold", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        open(kBare);
        RendererParamsRec renderer;
        ColorantControlRec caller;
        std::vector<ImpoColorant> used = c.used;
        EXPECT_EQ(writer_.setJT_ColorantControl(used, used, renderer, caller, WString(), WString(),
                                                WString(), KvPDF_Writer::RendererParams::Unused),
                  1);
        save();
        EXPECT_EQ(at("//jdf:ColorantControl/@ProcessColorModel"), "DeviceCMYK");
        EXPECT_EQ(at("//jdf:ColorantControl/@PartUsage"), "Implicit");
        EXPECT_EQ(at("//jdf:ColorantControl/jdf:ColorantOrder/jdf:SeparationSpec/@Name"),
                  c.order);
        EXPECT_EQ(at("//jdf:ColorantControl/jdf:ColorantParams/jdf:SeparationSpec/@Name"),
                  c.params);
        EXPECT_EQ(at("//jdf:ColorantControl/@KVX:NumColorants"), std::to_string(c.numColorants));
        // The reader's job-level order is what was written.
        KvPDF_Reader r;
        // A separate reader opens the saved file, so nothing the writer still holds in memory can
        // make this check pass.
        ASSERT_EQ(r.openJT(OSPath(file_.wstring()), WString()), 1);
        std::vector<NamedStringList> aliases;
        std::wstring joined;
        for (const std::wstring& n : r.getJT_ColorantOrder(aliases))
            joined += (joined.empty() ? L"" : L" ") + n;
        EXPECT_EQ(WString(joined).getUTF8(), c.order);
    }
}

TEST_F(WriterColorants, ASpotTheRecordDoesNotKnowIsMappedToCMYK) {
    open(kBare);
    RendererParamsRec renderer;
    renderer.ColorantControl.present = 1;
    renderer.ColorantControl.processColorModel = L"DeviceCMYK";
    // The record lists Known but not Unknown 1. The second spot is therefore reported and kept out
    // of ColorantParams, yet it stays in the ColorantOrder.
    renderer.ColorantControl.vColorantParams = {separation(L"Known")};
    ColorantControlRec caller;
    // Has to exist before the call, whose message it collects.
    TraceCapture trace;
    std::vector<ImpoColorant> used = colorants({L"Unknown 1", L"Known"});
    writer_.setJT_ColorantControl(used, used, renderer, caller, WString(), WString(), WString(),
                                  KvPDF_Writer::RendererParams::Used);
    save();
    EXPECT_TRUE(trace.has(L"Unknown 1 will be mapped to CMYK"));
    EXPECT_EQ(at("//jdf:ColorantControl/jdf:ColorantParams/jdf:SeparationSpec/@Name"), "Known");
    EXPECT_EQ(at("//jdf:ColorantControl/jdf:ColorantOrder/jdf:SeparationSpec/@Name"),
              "Known Unknown 1"); // in the colour tables' order
}

// An alias group counts once, however many of its members are used: A1 with A2 gives 1 and A1 with
// B1 gives 2. Z belongs to no group and counts for itself, so A1 with Z gives 2 as well.
TEST_F(WriterColorants, AliasGroupsCountOnceAndAreReplacedWhenWrittenAgain) {
    struct Case {
        std::vector<ImpoColorant> used;
        int count;
    } cases[] = {{colorants({L"A1", L"B1"}), 2}, {colorants({L"A1", L"A2"}), 1},
                 {colorants({L"A1", L"Z"}), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        open(kBare);
        RendererParamsRec renderer;
        renderer.ColorantControl.present = 1;
        // Both groups are written in full in each case, even where A2 or B1 is not used. That is
        // why the queries expect two aliases and the members A1 A2 throughout.
        renderer.ColorantControl.vColorantAliases = {{L"A", {L"A1", L"A2"}}, {L"B", {L"B1"}}};
        ColorantControlRec caller;
        // The second pass meets the groups of the first one in the ticket; adding to them instead
        // of replacing them would give four.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<ImpoColorant> used = c.used;
            writer_.setJT_ColorantControl(used, used, renderer, caller, WString(), WString(),
                                          WString(), KvPDF_Writer::RendererParams::Used);
        }
        save();
        EXPECT_EQ(at("count(//jdf:ColorantAlias)"), "2");
        EXPECT_EQ(at("//jdf:ColorantAlias[1]/jdf:SeparationSpec/@Name"), "A1 A2");
        EXPECT_EQ(at("//jdf:ColorantControl/@KVX:NumColorants"), std::to_string(c.count));
    }
}

// The ticket arrives with a partition for signature OLD, the PartIDKeys that declare it and a link
// narrowed to that Part. A write at job level has to remove all three together, because a Part
// left in the link would name a partition that is gone.
TEST_F(WriterColorants, AJobLevelWriteResetsAnEarlierRunsPartitions) {
    open(ticket(
        "<ResourcePool><LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" "
        "Status=\"Available\"/><ColorantControl ID=\"cc\" Class=\"Parameter\" "
        "Status=\"Available\" ProcessColorModel=\"DeviceCMYK\" PartIDKeys=\"SignatureName\">"
        "<ColorantOrder><SeparationSpec Name=\"Cyan\"/></ColorantOrder>"
        "<ColorantControl SignatureName=\"OLD\"/></ColorantControl></ResourcePool>"
        "<ResourceLinkPool><LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>"
        "<ColorantControlLink rRef=\"cc\" Usage=\"Input\"><Part SignatureName=\"OLD\"/>"
        "</ColorantControlLink></ResourceLinkPool>",
        "Type=\"Combined\" Types=\"LayoutPreparation Imposition\""));
    RendererParamsRec renderer;
    ColorantControlRec caller;
    std::vector<ImpoColorant> used = colorants({L"Cyan"});
    writer_.setJT_ColorantControl(used, used, renderer, caller, WString(), WString(), WString(),
                                  KvPDF_Writer::RendererParams::Unused);
    save();
    EXPECT_EQ(at("count(//jdf:ColorantControl[@SignatureName])"), "0");
    EXPECT_EQ(at("count(//jdf:ColorantControl/@PartIDKeys)"), "0");
    EXPECT_EQ(at("count(//jdf:ColorantControlLink/jdf:Part)"), "0");
    // Compared with the engine's own version text, so the expectation moves along when the version
    // changes.
    EXPECT_EQ(at("//jdf:ColorantControl/@KVX:AgentVersion"),
              KvPDF_WriterSettings::engineVersionText().getUTF8());
}

// The side's order is the job's order with the unused names taken out. Cyan and Black match by
// name, a1 through the alias to Spot A, and Gold through its raw name to Raw Gold. Magenta goes
// because the side does not use it, while TrimBoxProofColor stays although no used colorant names
// it.
TEST_F(WriterColorants, TheSurfaceOrderIsTheJobOrderRestrictedToWhatTheSidePutsOut) {
    open(ticket(
        "<ResourcePool><LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" "
        "Status=\"Available\"/><ColorantControl ID=\"cc\" Class=\"Parameter\" "
        "Status=\"Available\" ProcessColorModel=\"DeviceCMYK\"><ColorantParams>"
        "<SeparationSpec Name=\"Gold\"/></ColorantParams><ColorantOrder>"
        "<SeparationSpec Name=\"Cyan\"/><SeparationSpec Name=\"Magenta\"/>"
        "<SeparationSpec Name=\"Black\"/><SeparationSpec Name=\"Spot A\"/>"
        "<SeparationSpec Name=\"Raw Gold\"/><SeparationSpec Name=\"TrimBoxProofColor\"/>"
        "</ColorantOrder><ColorantAlias ReplacementColorantName=\"Spot A\">"
        "<SeparationSpec Name=\"a1\"/></ColorantAlias><ColorPool>"
        "<Color Name=\"Raw Gold\" RawName=\"476F6C64\"/></ColorPool></ColorantControl>"
        "</ResourcePool><ResourceLinkPool>"
        "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>"
        "<ColorantControlLink rRef=\"cc\" Usage=\"Input\"/></ResourceLinkPool>",
        "Type=\"Combined\" Types=\"LayoutPreparation Imposition\""));
    RendererParamsRec renderer;
    ColorantControlRec caller;
    // Given out of order and with a name the ticket lacks. The write changes this list in the
    // caller's record to Cyan, Black: job order, without Other.
    caller.vColorantOrderSeparationSpecs = {separation(L"Black"), separation(L"Cyan"),
                                            separation(L"Other")};
    std::vector<ImpoColorant> used = colorants({L"Cyan", L"Black", L"a1", L"Gold"});
    // The index points at Gold in the list above and has to follow it if that list changes.
    used[3].secondName = L"476F6C64"; // a raw name the pool knows as "Raw Gold"
    // The second pass starts again at job level on a ticket that already has partitions. The
    // single ColorantOrder found on the side afterwards shows that repeated writes do not pile up.
    for (int pass = 0; pass < 2; ++pass)
        writeLevels(used, renderer, KvPDF_Writer::RendererParams::Unused, caller);
    save();
    const std::string side = "//jdf:ColorantControl[@Side='Front']";
    EXPECT_EQ(at(side + "/jdf:ColorantOrder/jdf:SeparationSpec/@Name"),
              "Cyan Black Spot A Raw Gold TrimBoxProofColor");
    EXPECT_EQ(at("count(" + side + "/jdf:ColorantOrder)"), "1");
    EXPECT_EQ(at("//jdf:ColorantControl[@SignatureName]/jdf:ColorantParams/jdf:SeparationSpec/"
                 "@Name"),
              "Gold");
    ASSERT_EQ(caller.vColorantOrderSeparationSpecs.size(), 2u);
    EXPECT_EQ(caller.vColorantOrderSeparationSpecs[0].name, L"Cyan");
    EXPECT_EQ(caller.vColorantOrderSeparationSpecs[1].name, L"Black");
    EXPECT_EQ(xmllintProblems(file_), "");

    // The reader's side order is the written one.
    KvPDF_Reader r;
    ASSERT_EQ(r.openJT(OSPath(file_.wstring()), WString()), 1);
    ColorantControlRec read;
    r.getJT_Renderer_JDFColorantControl(
        read, "SIG001", "FB001", "Front", KvPDF_Base::PoolColors::Skipped, 0,
        KvPDF_Base::ProofColor::Kept, KvPDF_Base::DroppedColorants::Discarded);
    std::wstring joined;
    // Joined with a bar instead of a space, because Spot A and Raw Gold hold spaces themselves.
    for (const SeparationSpecRec& s : read.vColorantOrderSeparationSpecs)
        joined += (joined.empty() ? L"" : L"|") + s.name;
    EXPECT_EQ(joined, L"Cyan|Black|Spot A|Raw Gold|TrimBoxProofColor");
}

// The same five colorants are offered in each case. An order in the record that lacks Spot keeps
// it out of the side's order, but Spot is still entered in ColorantParams. With a pool and no
// order, the type of the pool entry decides: 5 drops Spot, 4 keeps it. With neither of the two,
// all five stay.
TEST_F(WriterColorants, TheRecordDecidesWhatASideLeavesOut) {
    struct Case {
        const char* name;
        bool withOrder;
        int poolType; // -1 no pool
        const char* order;
        const char* params;
        // A fragment of the expected message, so a case also shows for which reason a colorant was
        // kept or left out, not just the outcome.
        const wchar_t* logged;
    } cases[] = {
        {"not listed", true, -1, "Cyan Magenta Yellow Black", "Spot", L"Spot not listed"},
        // Without an order the pool decides, for process colorants too: what it lacks is left
        // out.
        {"ignored", false, 5, "", "", L"Spot will be ignored!"},
        {"pool opaque", false, 4, "Spot", "", L"(but is empty)"},
        {"neither", false, -1, "Cyan Magenta Yellow Black Spot", "", L"or in ColorantControl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(kBare);
        RendererParamsRec renderer;
        renderer.ColorantControl.present = 1;
        if (c.withOrder)
            renderer.ColorantControl.vColorantOrderSeparationSpecs = {
                separation(L"Cyan"), separation(L"Magenta"), separation(L"Yellow"),
                separation(L"Black")};
        // The pool holds Spot alone, which is why the process colorants are missing from the
        // expected order of both pool cases.
        if (c.poolType >= 0) {
            ColorRec pc;
            pc.name = L"Spot";
            pc.colorType = c.poolType;
            renderer.ColorantControl.ColorPool.vColors = {pc};
        }
        ColorantControlRec caller;
        // Collects the messages of all four levels, so the expected one may come from any of them.
        TraceCapture trace;
        writeLevels(colorants({L"Cyan", L"Magenta", L"Yellow", L"Black", L"Spot"}), renderer,
                    KvPDF_Writer::RendererParams::Used, caller);
        save();
        EXPECT_TRUE(trace.has(c.logged)) << trace.all();
        const std::string side = "//jdf:ColorantControl[@Side='Front']";
        EXPECT_EQ(at(side + "/jdf:ColorantOrder/jdf:SeparationSpec/@Name"), c.order);
        EXPECT_EQ(at(side + "/jdf:ColorantParams/jdf:SeparationSpec/@Name"), c.params);
    }
}

// Follows a full record into the ticket and back. Numbers in the record become names in the file,
// such as spotColorInks 2 as FromJob and renderingIntent 4 as RelativeColorimetric, and the reader
// has to turn them into the same numbers again.
TEST_F(WriterColorants, SpotColoursFromTheJobBringTheirPool) {
    open(kBare);
    RendererParamsRec renderer;
    renderer.ColorantControl.present = 1;
    renderer.ColorSpaceConversion.present = 1;
    renderer.ColorSpaceConversion.spotColorInks = 2;
    renderer.ColorSpaceConversion.fileUrl = L"file:///profiles/press.icc";
    ColorSpaceConversionOpRec op;
    op.operation = 1;
    op.renderingIntent = 4;
    op.sourceCS = 11; // ICCCMYK is written as CMYK
    // Written as names in the same order, so 2, 4, 9 becomes ImagePhotographic Text All.
    op.vSourceObjects = {2, 4, 9};
    op.preserveBlack = 1;
    op.preserveBlackMode = L"KOnly";
    op.resourceUsage = L"SourceProfile";
    op.fileUrl = L"file:///profiles/in.icc";
    ColorSpaceConversionOpRec bare;
    // A value of 2 writes no PreserveBlack attribute at all, whereas 1 in the other operation
    // writes true.
    bare.preserveBlack = 2;
    bare.operation = 9;
    renderer.ColorSpaceConversion.vOperations = {op, bare};
    ColorRec gold;
    // The letter outside ASCII has to survive the way through the raw name, the file and the
    // reader.
    gold.name = L"Gold Ü";
    gold.cmyk[0] = 0;
    gold.cmyk[1] = 0.2;
    gold.cmyk[2] = 0.8;
    gold.cmyk[3] = 0.1;
    gold.colorType = 2;
    gold.neutralDensity = 0.35;
    ColorRec labColor;
    // This colour gets Lab values and no CMYK ones. Its Color element must then have no CMYK
    // attribute instead of one with made-up numbers.
    labColor.name = L"Lab Red";
    labColor.lab[0] = 50;
    labColor.lab[1] = 60;
    labColor.lab[2] = 40;
    renderer.ColorantControl.ColorPool.vColors = {gold, labColor};
    ColorantControlRec caller;
    // The renderer record serves both passes, while the colorant list is built anew. Two writes
    // must still leave one ColorSpaceConversionParams and one entry per pool colour.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<ImpoColorant> used = colorants({L"Gold Ü", L"Black"});
        writer_.setJT_ColorantControl(used, used, renderer, caller, WString(), WString(), WString(),
                                      KvPDF_Writer::RendererParams::Used);
    }
    save();
    EXPECT_EQ(at("count(//jdf:ColorSpaceConversionParams)"), "1");
    EXPECT_EQ(at("//jdf:ColorSpaceConversionParams/@KVX:SpotColorInks"), "FromJob");
    // The path takes FileSpec as a direct child of the parameters, which leaves out any FileSpec
    // below an operation.
    EXPECT_EQ(at("//jdf:ColorSpaceConversionParams/jdf:FileSpec/@ResourceUsage"),
              "FinalTargetDevice");
    const std::string first = "//jdf:ColorSpaceConversionOp[1]";
    EXPECT_EQ(at(first + "/@SourceCS"), "CMYK");
    EXPECT_EQ(at(first + "/@SourceObjects"), "ImagePhotographic Text All");
    EXPECT_EQ(at(first + "/@RenderingIntent"), "RelativeColorimetric");
    EXPECT_EQ(at(first + "/@PreserveBlack"), "true");
    EXPECT_EQ(at(first + "/@KVX:PreserveBlackMode"), "KOnly");
    EXPECT_EQ(at("count(//jdf:ColorSpaceConversionOp[2]/@PreserveBlack)"), "0");
    EXPECT_EQ(at("//jdf:ColorSpaceConversionOp[2]/@Operation"), "Tag");
    // One Color per pool colour, found again by its raw name on the second write.
    EXPECT_EQ(at("count(//jdf:ColorPool/jdf:Color)"), "2");
    EXPECT_EQ(at("//jdf:Color[1]/@RawName"), "476F6C6420C39C");
    EXPECT_EQ(at("//jdf:Color[1]/@CMYK"), "0 0.2 0.8 0.1");
    EXPECT_EQ(at("//jdf:Color[1]/@ColorType"), "Normal");
    EXPECT_EQ(at("//jdf:Color[2]/@Lab"), "50 60 40");
    EXPECT_EQ(at("count(//jdf:Color[2]/@CMYK)"), "0");
    EXPECT_EQ(at("//jdf:Color[2]/@MappingSelection"), "UseProcessColorValues");

    KvPDF_Reader r;
    ASSERT_EQ(r.openJT(OSPath(file_.wstring()), WString()), 1);
    ColorSpaceConversionRec read;
    r.getJT_Renderer_JDFColorSpaceConversionParams(read, WString(), WString(), WString());
    EXPECT_EQ(read.spotColorInks, 2);
    // The size is asserted because the next check indexes into the list, and an index into an
    // empty vector is undefined.
    ASSERT_EQ(read.vOperations.size(), 2u);
    EXPECT_EQ(read.vOperations[0].renderingIntent, 4);
    ColorPoolRec pool;
    r.getJT_Renderer_JDFColorantControl(pool, WString());
    ASSERT_EQ(pool.vColors.size(), 2u);
    EXPECT_EQ(pool.vColors[0].name, L"Gold Ü");
    // An exact comparison: 0.35 has to come back from its text form as the same double.
    EXPECT_EQ(pool.vColors[0].neutralDensity, 0.35);
    EXPECT_EQ(pool.vColors[1].lab[1], 60);
}

TEST_F(WriterColorants, SpotColoursFromTheFileTakeTheJobsValues) {
    open(kBare);
    RendererParamsRec renderer;
    renderer.ColorSpaceConversion.present = 1;
    renderer.ColorSpaceConversion.spotColorInks = 2; // but no pool colours
    ColorantControlRec caller;
    std::vector<ImpoColorant> job = colorants({L"Gold"});
    job[0].componentCount = 4;
    // A value the pool colour does not have, so the last checks can tell where it came from.
    job[0].colorValues[1] = 0.3;
    std::vector<ImpoColorant> used = job;
    writer_.setJT_ColorantControl(job, used, renderer, caller, WString(), WString(), WString(),
                                  KvPDF_Writer::RendererParams::Used);
    save();
    // Asking for spot colours from the job has no effect while the record's pool is empty: the
    // flag stays off, and neither the SpotColorInks attribute nor a ColorPool is written.
    EXPECT_FALSE(writer_.colorPoolFromJob);
    EXPECT_EQ(at("count(//jdf:ColorSpaceConversionParams/@KVX:SpotColorInks)"), "0");
    EXPECT_EQ(at("count(//jdf:ColorPool)"), "0");
    // With a pool, the record's colour takes the job colorant's values.
    open(kBare);
    ColorRec gold;
    gold.name = L"Gold";
    renderer.ColorSpaceConversion.spotColorInks = 1;
    renderer.ColorantControl.ColorPool.vColors = {gold};
    // A fresh copy of the job's list, so nothing the first write did to used carries over into the
    // second.
    used = job;
    writer_.setJT_ColorantControl(job, used, renderer, caller, WString(), WString(), WString(),
                                  KvPDF_Writer::RendererParams::Used);
    // The write changes the caller's record: Gold came in by name alone and leaves with the job's
    // 0.3 as its second component. These checks look at the record in memory, so no save is
    // needed.
    EXPECT_EQ(renderer.ColorantControl.ColorPool.vColors[0].cmyk[1], 0.3);
    EXPECT_EQ(renderer.ColorantControl.ColorPool.vColors[0].cmyk[0], 0);
}

// The input order differs from the expected one in each case, so a sort that does nothing would
// fail. The first case puts Cyan before Black, then Red, then PANTONE 185 C. In the second, the
// colorant of type 2 goes behind the one of type 0, although it came first.
TEST(UsedColorOrder, FollowsTheColourTables) {
    struct Case {
        std::vector<std::pair<const wchar_t*, int>> in; // name, type
        const wchar_t* order;
    } cases[] = {
        {{{L"Black", 0}, {L"PANTONE 185 C", 0}, {L"Cyan", 0}, {L"Red", 0}},
         L"Cyan Black Red PANTONE 185 C"},
        {{{L"Opaque", 2}, {L"Plain", 0}}, L"Plain Opaque"},
        {{{L"L1", 0}, {L"S1", 0}}, L"S1 L1"},
        {{{L"U", 0}, {L"Y", 0}}, L"Y U"},
    };
    for (const Case& c : cases) {
        std::vector<ImpoColorant> list;
        for (const auto& [name, type] : c.in) {
            ImpoColorant k;
            k.name = name;
            k.colorType = type;
            // Derived from the name, so each record carries a value that belongs to it. If the
            // sort exchanged names without the other fields, the pairs compared below would no
            // longer match.
            k.secondName = std::wstring(L"raw ") + name;
            list.push_back(k);
        }
        KvPDFTool::sortUsedColors(list);
        std::wstring joined;
        for (const ImpoColorant& k : list) {
            joined += (joined.empty() ? L"" : L" ") + k.name;
            EXPECT_EQ(k.secondName, L"raw " + k.name); // the record moves whole
        }
        EXPECT_EQ(joined, c.order);
    }
}
