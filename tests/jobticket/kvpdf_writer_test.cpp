// The job-ticket writer: opening for writing, adoption, audits, removing an earlier run, the
// imposed layout with its press media, and writing the same job twice. Saved tickets are
// checked by xmllint and lxml (support/written_tickets.py) and read back by the reader.
#include "jobticket/kvpdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "jdf/exception.h"
#include "jobticket/kvpdf_reader.h"
#include "jobticket/kvx_attributes.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// Runs the checking script with `args` and returns what it prints. A failing script is reported
// with its output, but the helper still returns, so the caller's own comparison fails as well.
std::string writtenTickets(const std::vector<std::string>& args) {
    std::vector<std::string> argv{
        fptest::python3(),
        (fptest::sourceDir() / "tests/jobticket/support/written_tickets.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    fptest::RunResult r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string out = r.out;
    // Trailing newlines are cut so that results compare directly with "ok", "same" or an attribute
    // value. Other white space at the end is kept.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string xp(const fs::path& file, const std::string& expr) {
    return writtenTickets({"xpath", file.string(), expr});
}
// std::stoi throws if the script printed no number, which ends the test as a failure instead of
// passing as a count of 0.
int xpCount(const fs::path& file, const std::string& expr) {
    return std::stoi(writtenTickets({"count", file.string(), expr}));
}

// What the engine writes for one job: `signatures` signatures of `sheets` sheets, each side
// with two pages and one mark.
struct EngineJob {
    int signatures = 2;
    int sheets = 2;
    std::wstring sequenceType;
    std::wstring toolType;
    // With spreadType 2, axis 1 and the back on the front the writer gives WorkAndTumble; other
    // combinations are in the work style table further down.
    int spreadType = 2;
    int spreadAxis = 1;
    bool backOnFront = true;
};

// The calls go from the outside in: layout, signature, sheet, surface, placed object. No handle is
// passed along, so each call works on what the call above it selected last, and changing the order
// would put objects on the wrong side or sheet.
void writeEngineLayout(KvPDF_Writer& w, const EngineJob& job) {
    LayoutModificationParams mod;
    mod.sequenceType = job.sequenceType;
    mod.toolType = job.toolType;
    ImpoLayoutParams params;
    params.spreadType = job.spreadType;
    params.spreadAxis = job.spreadAxis;
    params.backOnFront = job.backOnFront;
    ASSERT_TRUE(w.setJT_Layout("Job 68", KvPDF_Writer::ExistingLayouts::Cleared, mod, params));
    // Counts on across signatures while `t` starts again at 0. In the default job the second sheet
    // of the second signature is number 4, which the reader test looks for.
    int number = 1;
    for (int s = 0; s < job.signatures; ++s) {
        w.setJT_Signature(s, WString(), job.signatures);
        for (int t = 0; t < job.sheets; ++t) {
            // The width depends on the sheet, 1000.5 for the first and 1001.5 for the second, so a
            // reader that mixed up the two would be noticed.
            const double rect[4] = {0, 0, 1000.5 + t, 700};
            // The paper's position of 12.5 and 7 comes back negated in the transfer curve set
            // named Paper, as "1 0 0 1 -12.5 -7".
            WriterPaperMedia paper{L"Paper " + std::to_wstring(t), 12.5, 7};
            w.setJT_Sheet(t, rect, paper, 1020, 720, WString(), number++);
            for (int side = 0; side < 2; ++side) {
                const double box[4] = {0, 0, 1000.5 + t, 700};
                // Fronts get record 3 and backs -1, for which no PDFVTRecordID attribute is
                // written.
                w.setJT_Surface(side == 0 ? SheetSide::Front : SheetSide::Back, box,
                                side == 0 ? 3 : -1);
                for (int p = 0; p < 3; ++p) {
                    // Objects stand 100 apart and 50 up. The trim shift of 9 and 9 is added to
                    // that, so the first object's TrimCTM ends in 9 59.
                    const double m[6] = {1, 0, 0, 1, 100.0 * p, 50};
                    const double clip[4] = {100.0 * p, 50, 100.0 * p + 90, 150};
                    const double trim[4] = {0, 0, 595.276, 841.89};
                    // Objects 0 and 1 are page content and object 2 is the mark. The number s *
                    // 100 + t * 10 + p tells the objects of different sheets apart: signature 1,
                    // sheet 1, object 2 gives 112. Just one of the three gets the 7, and just one
                    // the layer arguments, so the rest show the writer's handling of -1 and empty
                    // text.
                    w.setJT_PlacedObject(p == 2 ? 1 : 0, s * 100 + t * 10 + p, m, 9, 9, clip,
                                         KvPDF_Writer::ClipBox::Given, trim, p == 0 ? 7 : -1,
                                         p == 1 ? 2 : -1, p == 1 ? WString("3") : WString());
                }
            }
        }
    }
}

class Writer : public testing::Test {
protected:
    fs::path file(const std::string& name) { return dir_.path() / name; }
    // Checks the input with xmllint before a test uses it, so a problem found after saving comes
    // from the writer and not from the ticket text.
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = writeTicket(dir_.path(), name, text);
        EXPECT_EQ(xmllintProblems(p), "");
        return p;
    }
    // Saves and then checks the file twice, by xmllint and by the script. If saving fails, the
    // ASSERT ends this helper but not the test that called it.
    void saveAndCheck(KvPDF_Writer& w, const fs::path& p) {
        ASSERT_EQ(w.saveJTas(WString(p.wstring())), 1);
        EXPECT_EQ(xmllintProblems(p), "");
        EXPECT_EQ(writtenTickets({"check", p.string()}), "ok");
    }
    fptest::TempDir dir_;
};

// Starts with preparation parameters and a component but no Layout or Media, so a layout or press
// medium found later must have been put there by the writer.
const std::string kLayoutTicket = ticket(
    "<ResourcePool>"
    "<LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" Status=\"Available\"/>"
    "<Component ID=\"co\" Class=\"Quantity\" Status=\"Available\" Amount=\"1\"/>"
    "</ResourcePool><ResourceLinkPool>"
    "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>"
    "<ComponentLink rRef=\"co\" Usage=\"Input\"/>"
    "</ResourceLinkPool>",
    "Type=\"Combined\" Types=\"LayoutPreparation Imposition\" Status=\"Ready\"");

} // namespace

TEST_F(Writer, ANewTicketGetsItsProcessTypesStatusAndAuditPool) {
    KvPDF_Writer w;
    const fs::path p = file("new.jdf");
    // The file does not exist yet, and Create makes the writer set up a new ticket instead of
    // failing. Nothing but saveAndCheck below is relied on to put it on disk.
    ASSERT_EQ(w.openJT(OSPath(p.wstring()), KvPDF_Base::IfMissing::Create), 1);
    EXPECT_EQ(w.openedPath, WString(p.wstring()));
    saveAndCheck(w, p);
    EXPECT_EQ(xp(p, "/jdf:JDF/@Type"), "Combined");
    EXPECT_EQ(xp(p, "/jdf:JDF/@DescriptiveName"), "layout group");
    EXPECT_EQ(xp(p, "/jdf:JDF/@Status"), "Ready");
    EXPECT_EQ(xpCount(p, "/jdf:JDF/jdf:AuditPool"), 1);
    // Compares with kvxNamespace() and not with a literal, so the document must declare the prefix
    // with the very text the program uses.
    EXPECT_EQ(xp(p, "/jdf:JDF/namespace::KVX"), kvxNamespace().getUTF8());
    // The base keeps only the processes the document uses when it saves: the Types text is
    // read back by the reader as the writer gave it.
    const std::string types = xp(p, "/jdf:JDF/@Types");
    // A substring test is enough here: the list may hold other processes too, and their order is
    // not at issue.
    EXPECT_NE(types.find("LayoutPreparation"), std::string::npos) << types;
    w.closeJT();
    EXPECT_TRUE(w.openedPath.empty());
    // An empty path without a document changes nothing.
    EXPECT_EQ(w.openJT(OSPath(), KvPDF_Base::IfMissing::Create), 1);
    EXPECT_EQ(w.jdfDoc, nullptr);
}

TEST_F(Writer, ProductTicketsGetTheirIntentsAndTheProcessGroupTheTypes) {
    // In the first case the Product node itself is the working node. In the second a ProcessGroup
    // lies below it and becomes the working node, while the intents still go to the Product at the
    // root.
    struct Case {
        const char* name;
        std::string body;
        const char* typedNode;
    } cases[] = {
        {"product", "", "/jdf:JDF"},
        {"group",
         "<JDF ID=\"pg\" Type=\"ProcessGroup\" Status=\"Waiting\"><ResourcePool/></JDF>",
         "/jdf:JDF/jdf:JDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p =
            write(std::string(c.name) + ".jdf", ticket(c.body, "Type=\"Product\""));
        KvPDF_Writer w;
        ASSERT_EQ(w.openJT(OSPath(p.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        // Links come from the working node's subtree only.
        const std::size_t links = w.resolvedLinks ? w.resolvedLinks->size() : 0;
        // The four links of the product case are those to the four intents. In the group case they
        // sit at the root, outside the subtree of the working node, so none is resolved.
        EXPECT_EQ(links, std::string(c.name) == "product" ? 4u : 0u);
        EXPECT_TRUE(w.layoutPreparationParams.isNull());
        saveAndCheck(w, p);
        for (const char* intent :
             {"BindingIntent", "LayoutIntent", "ArtDeliveryIntent", "MediaIntent"}) {
            const std::string path = std::string("/jdf:JDF/jdf:ResourcePool/jdf:") + intent;
            EXPECT_EQ(xp(p, path + "/@Status"), "Available") << intent;
            EXPECT_EQ(xp(p, path + "/@Class"), "Intent") << intent;
            EXPECT_EQ(xp(p, std::string("/jdf:JDF/jdf:ResourceLinkPool/jdf:") + intent +
                                "Link/@Usage"),
                      "Input");
        }
        // The name and status go to the node that does the work: the root for the product, the
        // child for the process group.
        EXPECT_EQ(xp(p, std::string(c.typedNode) + "/@DescriptiveName"), "layout group");
        EXPECT_EQ(xp(p, std::string(c.typedNode) + "/@Status"), "Ready");
        if (std::string(c.name) == "group") {
            // Only the child is changed into the layout node; the root must stay a Product.
            EXPECT_EQ(xp(p, "/jdf:JDF/@Type"), "Product");
        }
    }
}

TEST_F(Writer, AdoptionFollowsTheLinks) {
    // The ticket holds a rival for most resources, often placed ahead of the one wanted, so taking
    // the first of its kind would give a wrong answer: lpOut before lp, film before paper, and run
    // lists told apart by usage.
    const fs::path p = write(
        "adopt.jdf",
        ticket("<ResourcePool>"
               "<LayoutPreparationParams ID=\"lpOut\" Class=\"Parameter\" Status=\"Available\"/>"
               "<LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" Status=\"Available\"/>"
               "<Layout ID=\"l1\" Class=\"Parameter\" Status=\"Available\"/>"
               "<Layout ID=\"l2\" Class=\"Parameter\" Status=\"Available\" "
               "PartIDKeys=\"SignatureName\"><Layout SignatureName=\"A\"/>"
               "<Layout SignatureName=\"B\"/></Layout>"
               "<Media ID=\"film\" Class=\"Consumable\" MediaType=\"Film\" "
               "PartIDKeys=\"SignatureName\"><Media SignatureName=\"A\"/></Media>"
               "<Media ID=\"paper\" Class=\"Consumable\" MediaType=\"Paper\" "
               "PartIDKeys=\"SignatureName\"><Media SignatureName=\"A\"/></Media>"
               "<Media ID=\"m0\" Class=\"Consumable\" Status=\"Available\"/>"
               "<RunList ID=\"rl\" Class=\"Parameter\" Status=\"Available\"/>"
               "<RunList ID=\"out\" Class=\"Parameter\" Status=\"Available\"/>"
               "</ResourcePool><ResourceLinkPool>"
               "<LayoutPreparationParamsLink rRef=\"lpOut\" Usage=\"Input\"/>"
               "<LayoutPreparationParamsLink rRef=\"lpOut\" Usage=\"Output\"/>"
               "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>"
               "<LayoutLink rRef=\"l1\" Usage=\"Input\"/><LayoutLink rRef=\"l2\" Usage=\"Input\"/>"
               "<MediaLink rRef=\"film\" Usage=\"Input\"/>"
               "<MediaLink rRef=\"paper\" Usage=\"Input\"/>"
               "<MediaLink rRef=\"m0\" Usage=\"Input\"/>"
               "<RunListLink rRef=\"rl\" Usage=\"Input\" ProcessUsage=\"Document\"/>"
               "<RunListLink rRef=\"rl\" Usage=\"Input\" KVX:ElementKind=\"Marks\"/>"
               "<RunListLink rRef=\"out\" Usage=\"Output\" KVX:ElementKind=\"Page\"/>"
               "</ResourceLinkPool>",
               "Type=\"Combined\" Types=\"LayoutPreparation Imposition\""));
    KvPDF_Writer w;
    ASSERT_EQ(w.openJT(OSPath(p.wstring()), KvPDF_Base::IfMissing::Fail), 1);
    // lpOut comes first and is linked as input, but it is also linked as output, so it is passed
    // over in favour of lp.
    EXPECT_EQ(w.layoutPreparationParams.GetID(), "lp");
    // Of the two linked Layouts the first becomes the layout; the second adds its partitions A and
    // B as leaves.
    EXPECT_EQ(w.layout.GetID(), "l1");
    ASSERT_NE(w.layoutLeaves, nullptr);
    EXPECT_EQ(w.layoutLeaves->size(), 2u); // the second Layout's leaves
    // The film is linked earlier and partitioned in the same way, so it is the MediaType that
    // decides.
    EXPECT_EQ(w.paperMedia.GetID(), "paper");
    // The ticket has no plate, and the film must not stand in for one.
    EXPECT_TRUE(w.plateMedia.isNull());
    // m0 has neither a MediaType nor partitions, so it is taken as the general medium and is the
    // single entry of mediaLinks.
    EXPECT_EQ(w.media.GetID(), "m0");
    ASSERT_NE(w.mediaLinks, nullptr);
    EXPECT_EQ(w.mediaLinks->size(), 1u);
    // "Marks" by ElementKind clears the document indication, so the list is not content.
    EXPECT_TRUE(w.documentRunList.isNull());
    // The output list is recognised by its output link together with the element kind Page,
    // without a ProcessUsage.
    EXPECT_EQ(w.documentRunListOut.GetID(), "out");
}

TEST_F(Writer, TheAuditNamesTheResourceGiven) {
    const fs::path p = write("audit.jdf", kLayoutTicket);
    KvPDF_Writer w;
    ASSERT_EQ(w.openJT(OSPath(p.wstring()), KvPDF_Base::IfMissing::Fail), 1);
    // The third argument becomes the comment and the first the start of AgentName. The second,
    // "x", appears in none of the fields checked here.
    EXPECT_EQ(w.setJT_Audit("Imposition Engine", "x", "LayoutPreparationParams"), 1);
    saveAndCheck(w, p);
    EXPECT_EQ(xp(p, "//jdf:Modified/jdf:Comment"), "LayoutPreparationParams");
    EXPECT_EQ(xp(p, "//jdf:Modified/@Author"), "Tovanex Imposition Editor");
    EXPECT_EQ(xp(p, "//jdf:Modified/@AgentName"), "Imposition Engine JDF Writer");
    // Compared with the writer's own setting, so a new engine version does not break the test.
    EXPECT_EQ(xp(p, "//jdf:Modified/@AgentVersion"),
              KvPDF_WriterSettings::engineVersionText().getUTF8());
    EXPECT_EQ(xp(p, "//jdf:Modified/jdf:Comment/@KVX:FileFormatVersion"), "1.1");
    // ISO 8601 with the offset.
    const std::string stamp = xp(p, "//jdf:Modified/@TimeStamp");
    // The form YYYY-MM-DDThh:mm:ss+hh:mm has 25 characters: 10 for the date, the T at index 10, 8
    // for the time, then the sign at 19 and the offset's colon at 22. A stamp ending in Z would be
    // shorter and fail.
    ASSERT_EQ(stamp.size(), 25u) << stamp;
    EXPECT_EQ(stamp[10], 'T');
    EXPECT_EQ(stamp[22], ':');
}

TEST_F(Writer, TheImposedLayoutReadsBackThroughTheReader) {
    const fs::path p = write("layout.jdf", kLayoutTicket);
    {
        KvPDF_Writer w;
        ASSERT_EQ(w.openJT(OSPath(p.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        // The default job has two signatures of two sheets, hence four sheets and eight sides; the
        // counts below follow from that.
        writeEngineLayout(w, EngineJob());
        EXPECT_TRUE(w.pressMedia);
        saveAndCheck(w, p);
    }
    // The result of spread type 2, axis 1 and the back on the front.
    EXPECT_EQ(xp(p, "//jdf:ConventionalPrintingParams/@WorkStyle"), "WorkAndTumble");
    EXPECT_EQ(xp(p, "//jdf:Layout/@KVX:ZQM"), "1.0");
    EXPECT_EQ(xp(p, "/jdf:JDF/jdf:ResourcePool/jdf:Layout/@PartIDKeys"),
              "SignatureName SheetName Side");
    // One SignatureName partition per signature in each press resource, holding its sheets.
    for (const char* r : {"Layout", "Media[@MediaType='Paper']", "Media[@MediaType='Plate']",
                          "TransferCurvePool"}) {
        EXPECT_EQ(xpCount(p, std::string("/jdf:JDF/jdf:ResourcePool/jdf:") + r + "/*[@SignatureName]"),
                  2)
            << r;
    }
    // Two curve sets for each of the four sheets.
    EXPECT_EQ(xpCount(p, "//jdf:TransferCurvePool//jdf:TransferCurveSet"), 8);
    EXPECT_EQ(xp(p, "(//jdf:TransferCurvePool//jdf:TransferCurveSet[@Name='Paper'])[1]/@CTM"),
              "1 0 0 1 -12.5 -7");
    // Sheet names start at 1 while the paper names count from 0, so FB002 carries "Paper 1".
    EXPECT_EQ(xp(p, "(//jdf:Media[@MediaType='Paper']//jdf:Media[@SheetName='FB002'])[1]/@Brand"),
              "Paper 1");
    // Each of the four sheets refers to two media, its paper and its plate. The curve pool is
    // referred to once, by the Layout as a whole.
    EXPECT_EQ(xpCount(p, "//jdf:Layout[@SheetName]/jdf:MediaRef"), 8);
    EXPECT_EQ(xpCount(p, "//jdf:Layout/jdf:TransferCurvePoolRef"), 1);
    // Placed objects: the table of attributes.
    const std::string first = "(//jdf:Layout[@Side='Front'])[1]/";
    // The object's own shift of 0 and 50 plus the trim shift of 9 and 9.
    EXPECT_EQ(xp(p, first + "jdf:ContentObject[1]/@TrimCTM"), "1 0 0 1 9 59");
    EXPECT_EQ(xp(p, first + "jdf:ContentObject[1]/@OrdID"), "7");
    EXPECT_EQ(xp(p, first + "jdf:ContentObject[1]/@KVX:DocumentTrimBox"), "0 0 595.276 841.89");
    // The second object was given 2 and the text "3", and both attributes are expected to read 2;
    // the reader finds 2 as the layer as well.
    EXPECT_EQ(xp(p, first + "jdf:ContentObject[2]/@KVX:Variant"), "2");
    EXPECT_EQ(xp(p, first + "jdf:ContentObject[2]/@LayerID"), "2");
    // The same trim box was passed for the mark object, but it is written for page content only.
    EXPECT_EQ(xpCount(p, first + "jdf:MarkObject/@KVX:DocumentTrimBox"), 0);
    EXPECT_EQ(xp(p, first + "@KVX:PDFVTRecordID"), "3");
    EXPECT_EQ(xpCount(p, "(//jdf:Layout[@Side='Back'])[1]/@KVX:PDFVTRecordID"), 0);

    // The writer above has left its scope, so the reader works from the saved file alone.
    KvPDF_Reader r;
    ASSERT_EQ(r.openJT(OSPath(p.wstring()), WString()), 1);
    ImpoLayoutContents contents;
    contents.numMarkDocuments = 1000; // mark objects are read for the documents the caller has
    double mw = 0, mh = 0;
    int spread = 0;
    r.getJT_LayoutContents(contents, WString(), {}, mw, mh, spread,
                           KvPDF_Base::RendererFields::Skipped, KvPDF_Base::MarkObjects::Read);
    // The reader returns the sheets of both signatures in one list: entries 0 and 1 are from the
    // first, 2 and 3 from the second.
    ASSERT_EQ(contents.vSheets.size(), 4u);
    for (std::size_t i = 0; i < contents.vSheets.size(); ++i) {
        const ImpoSheetRec& sheet = contents.vSheets[i];
        SCOPED_TRACE(i);
        // Sheet names start again in each signature, which is why the name depends on i % 2 and
        // not on i.
        EXPECT_EQ(sheet.Info.sheetName, i % 2 ? L"FB002" : L"FB001");
        EXPECT_EQ(sheet.Front.surfaceRect[2], 1000.5 + static_cast<double>(i % 2));
        ASSERT_EQ(sheet.Front.vPlacedObjects.size(), 3u);
        ASSERT_EQ(sheet.Back.vPlacedObjects.size(), 3u);
        const PlacedObjectRec& o = sheet.Front.vPlacedObjects[1];
        EXPECT_EQ(o.ctm[4], 100);
        EXPECT_EQ(o.ctm[5], 50);
        EXPECT_EQ(o.layerID, 2);
        EXPECT_EQ(sheet.Front.vPlacedObjects[2].markFlag, 1);
    }
    // The sheet readers find the paper of the sheet and its number.
    WString name;
    // Indexes count from 0, so 1 picks SIG002. The sheet calls that follow work within that
    // signature, so it must be selected first.
    ASSERT_TRUE(r.getJT_LayoutSignature(1, name));
    EXPECT_EQ(name, "SIG002");
    ASSERT_TRUE(r.getJT_Sheet(1, name));
    int number = 0;
    r.getJT_SheetDescriptiveName(number);
    // The running number over the whole job, not the position in the signature, where this sheet
    // is the second.
    EXPECT_EQ(number, 4);
    double w = 0, h = 0, b[4] = {};
    WString mediaName, type, location, unit;
    ASSERT_TRUE(r.getJT_SheetMediaDimensions(w, h, b[0], b[1], b[2], b[3], mediaName, type,
                                             location, unit));
    // Outside a paper clip the sheet's media is its plate: the sheet rectangle's size.
    EXPECT_EQ(w, 1001.5);
    EXPECT_EQ(h, 700);
    EXPECT_EQ(type, "Plate");
}

namespace {

// A ticket with content, an output run list and a LayoutPreparationParams, as the engine finds
// it before its first run.
const std::string kJobTicket = ticket(
    "<ResourcePool>"
    "<LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" Status=\"Available\"><PageCell/>"
    "</LayoutPreparationParams>"
    "<Component ID=\"co\" Class=\"Quantity\" Status=\"Available\" Amount=\"1\"/>"
    "<RunList ID=\"doc\" Class=\"Parameter\" Status=\"Available\"><LayoutElement>"
    "<FileSpec URL=\"file:///in.pdf\"/></LayoutElement></RunList>"
    "<RunList ID=\"out\" Class=\"Parameter\" Status=\"Unavailable\" Directory=\"file:///out/\"/>"
    "<CustomerInfo ID=\"ci\" Class=\"Parameter\" CustomerJobName=\"Foreign 68\"/>"
    "</ResourcePool><ResourceLinkPool>"
    "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>"
    "<ComponentLink rRef=\"co\" Usage=\"Input\"/>"
    "<RunListLink rRef=\"doc\" Usage=\"Input\" ProcessUsage=\"Document\"/>"
    "<RunListLink rRef=\"out\" Usage=\"Output\" ProcessUsage=\"Document\"/>"
    "<CustomerInfoLink rRef=\"ci\" Usage=\"Input\"/>"
    "</ResourceLinkPool>",
    "Type=\"Combined\" Types=\"LayoutPreparation Imposition\" Status=\"Ready\"");

// The data writer's sequence for one job, without the audit.
void writeWholeJob(KvPDF_Writer& w) {
    w.setJT_ImpositionMethod(1, KvPDF_Writer::TemplateCreation::Off, 0);
    w.setJT_SpreadType(2);
    w.setJT_SpreadAxis(1, 2);
    w.setJT_SignatureGrid(2, 2, 1, 1, KvPDF_Writer::StepDocsCount::Given);
    w.setJT_PageDistributionType(2, 1);
    w.setJT_TrimSize(595, 842);
    w.setJT_PullLayMarkParams("3", 10, 20, 0, 30, 14, 28, 0.5, 1);
    w.setJT_ControlStripType("dstrip");
    // The steps up to here set preparation parameters. The layout comes later, and the output run
    // list after it, because that list names the layout's signatures and sheets.
    w.setJT_ControlStripMode("LR");
    ImpoMarkRec mark;
    mark.file = L"/marks/m1.pdf";
    w.setJT_PDFMark(0, WString(), mark);
    w.setJT_PrintRangeMode(0, 2);
    w.setJT_PrintRanges({{1, 2}});
    WriterFoldingPage head;
    head.schemaName = L"F4";
    // The lists of folding pages and master pages are cleared before they are filled. The set
    // calls come once per entry, so without the clearing a second run would meet the entries of
    // the first.
    w.clearJT_FoldingSchema();
    w.setJT_FoldingSchema(head);
    // The same record is sent again as page 1 and keeps the schema name F4; the first call sent it
    // without a page number as the head.
    head.pageNumber = 1;
    w.setJT_FoldingSchema(head);
    w.clearJT_MasterPages();
    w.setJT_MasterPage(WriterMasterPage());
    WriterMasterPage mp;
    mp.pageNumber = 1;
    w.setJT_MasterPage(mp);
    writeEngineLayout(w, EngineJob());
    // Empties both the document and the mark lists, so a repeated run refills them and ends with
    // three documents, not six.
    w.clearJT_ContentsFiles({.documents = true, .marks = true});
    WriterDocumentEntry doc;
    doc.url = L"/jobs/in 68.pdf";
    // Ranges count from 1 and -1 leaves the end open. The ticket counts from 0, so {1, 4} and {6,
    // -1} become "0~3 5~-1".
    doc.pageRanges = {{1, 4}, {6, -1}};
    doc.pageCount = 12;
    for (int i = 0; i < 3; ++i)
        w.setJT_ContentsFile(doc, "Document", i, WString(), WString(), WString());
    w.setJT_MarkDocument(0, "/marks/m1.pdf", 0, 1);
    // With -1 for both ends the entry gets no Pages attribute, in contrast to the mark before it
    // with a range of 0 to 1.
    w.setJT_MarkDocument(1, "/marks/m2.pdf", -1, -1);
    for (const char* sig : {"SIG001", "SIG002"})
        for (const char* sheet : {"FB001", "FB002"})
            for (const char* side : {"Front", "Back"})
                w.setJT_OutputRunList(sig, sheet, side);
    // The loops above ask for two signatures, two sheets and two sides, eight output partitions,
    // using the names the engine layout was given.
    w.setJT_NumCopies(3);
    w.setJT_JobComment({L"twice", false});
}

} // namespace

// The second run starts from the finished result of the first, so whatever the writer adds instead
// of replacing shows up as a difference.
TEST_F(Writer, WritingAJobTwiceGivesTheTicketOfWritingItOnce) {
    const fs::path once = write("once.jdf", kJobTicket);
    {
        KvPDF_Writer w;
        ASSERT_EQ(w.openJT(OSPath(once.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        writeWholeJob(w);
        w.setJT_Audit("Imposition Engine", "", "LayoutPreparationParams");
        saveAndCheck(w, once);
    }
    const fs::path twice = file("twice.jdf");
    // A copy is made so that the result of the first run stays available for the comparison.
    fs::copy_file(once, twice);
    {
        KvPDF_Writer w;
        ASSERT_EQ(w.openJT(OSPath(twice.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        writeWholeJob(w);
        w.setJT_Audit("Imposition Engine", "", "LayoutPreparationParams");
        saveAndCheck(w, twice);
    }
    EXPECT_EQ(writtenTickets({"same", once.string(), twice.string()}), "same");
    // The audit is the one thing meant to grow, by one entry a run. The two files are therefore
    // not equal byte for byte, and "same" must be read with that in mind.
    EXPECT_EQ(xpCount(twice, "//jdf:Modified"), 2);
    // What the writer does not own stays.
    EXPECT_EQ(xp(twice, "//jdf:CustomerInfo/@CustomerJobName"), "Foreign 68");
    // The content run list the ticket had is refilled: one RunPage partition per document.
    EXPECT_EQ(xpCount(once, "//jdf:RunList[@ID='doc']/jdf:RunList[@RunPage]"), 3);
    // The end of the second range stays -1 while its start goes from 6 to 5, because the open end
    // is not shifted.
    EXPECT_EQ(xp(once, "//jdf:RunList[@ID='doc']/jdf:RunList[@RunPage='2']/@Pages"), "0~3 5~-1");
    // The plain path becomes a file URL, with the space in the name written as %20.
    EXPECT_EQ(xp(once, "//jdf:RunList[@ID='doc']/jdf:RunList[@RunPage='2']/jdf:LayoutElement/"
                       "jdf:FileSpec/@URL"),
              "file:///jobs/in%2068.pdf");
    EXPECT_EQ(xpCount(once, "//jdf:RunList[@ID='out']//jdf:RunList[@Side][@Status='Unavailable']"),
              8);
    // The document list and the mark list both have a partition with RunPage 1, so a count of 1
    // here and for the missing Pages below shows that the two are written differently.
    EXPECT_EQ(xpCount(once, "//jdf:RunList[@RunPage='1']/@NPage"), 1);
    EXPECT_EQ(xpCount(once, "//jdf:RunListLink[@ProcessUsage='Marks']"), 1);
    EXPECT_EQ(xpCount(once, "//jdf:RunList[@RunPage='1'][not(@Pages)]"), 1);

    // The reader finds the content documents and the mark documents written.
    KvPDF_Reader r;
    // The variables in the marks are not at issue here, so the replacer is switched off before the
    // file is opened.
    r.runMarksReplacer = false;
    ASSERT_EQ(r.openJT(OSPath(twice.wstring()), WString()), 1);
    WString pages;
    bool tiff = false;
    const std::vector<ReferencedFileRec> files = r.getJT_ReferencedFiles(pages, tiff);
    EXPECT_EQ(files.size(), 6u) << pages; // three documents of two ranges each
}

TEST_F(Writer, RemovingAnEarlierRunTakesOutWhatItAddedAndNothingElse) {
    const fs::path p = write("remove.jdf", kJobTicket);
    {
        KvPDF_Writer w;
        ASSERT_EQ(w.openJT(OSPath(p.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        // Writes the complete job so that there is something of every kind to remove, next to the
        // ticket's own resources.
        writeWholeJob(w);
        // A second node links the Layout too: the Layout goes once, both links go.
        JDF::JDFNode child = w.workingNode().AddJDFNode("Combined");
        child.SetTypes({WString("LayoutPreparation"), WString("Imposition")});
        // Puts a second link to the same Layout on another node. A removal that looked just at the
        // working node's links would leave this one pointing at nothing.
        child.LinkResource(w.layout, true);
        saveAndCheck(w, p);
    }
    EXPECT_EQ(xpCount(p, "//jdf:LayoutLink"), 2);
    {
        JDF::JDFDoc doc;
        // The document is parsed by the test and declared before the writer, so it outlives it.
        ASSERT_TRUE(doc.Parse(WString(p.wstring())));
        KvPDF_Writer w;
        ASSERT_EQ(w.setJDFDoc(&doc, OSPath(p.wstring())), 1);
        // With a document attached by setJDFDoc an empty path means working on that document, so
        // the attachment has to come first.
        ASSERT_EQ(w.openJT(OSPath(), KvPDF_Base::IfMissing::Create), 1);
        EXPECT_EQ(w.removeJT_createdLayout(), 1);
        // The writer's own handles must be emptied along with the elements, or later calls would
        // work on removed nodes.
        EXPECT_TRUE(w.layout.isNull());
        EXPECT_TRUE(w.marksRunList.isNull());
        EXPECT_TRUE(w.paperMedia.isNull());
        saveAndCheck(w, p);
        w.closeJT();
    }
    for (const char* gone : {"//jdf:Layout", "//jdf:LayoutLink", "//jdf:TransferCurvePool",
                             "//jdf:Media", "//jdf:RunListLink[@ProcessUsage='Marks']"})
        EXPECT_EQ(xpCount(p, gone), 0) << gone;
    EXPECT_EQ(xpCount(p, "//jdf:RunList[@ID='out']/jdf:RunList[@SignatureName='SIG001']"), 0);
    EXPECT_EQ(xpCount(p, "//jdf:RunList[@ID='out']/jdf:RunList[@SignatureName='SIG002']"), 1);
    // The output list belongs to the ticket and stays, but the version stamp that marked it as
    // filled by the writer is taken off.
    EXPECT_EQ(xpCount(p, "//jdf:RunList[@ID='out']/@KVX:AgentVersion"), 0);
    // The folding schema was written by the run too, yet it stays: the removal concerns the layout
    // and what hangs on it, not the preparation data.
    for (const char* kept : {"//jdf:LayoutPreparationParams", "//jdf:CustomerInfo",
                             "//jdf:RunList[@ID='doc']",
                             "/jdf:JDF/jdf:ResourcePool/KVX:FoldingSchema"})
        EXPECT_EQ(xpCount(p, kept), 1) << kept;
}

TEST_F(Writer, AnotherAgentsLayoutStaysAndIsModifiedInstead) {
    // The Layout carries the version stamp of another agent, which is how the writer can tell it
    // from one of its own, and it uses the nested Signature, Sheet and Surface form.
    const std::string foreign = ticket(
        "<ResourcePool>"
        "<LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" Status=\"Available\" "
        "KVX:LayoutMatch=\"false\"/>"
        "<Layout ID=\"lay\" Class=\"Parameter\" Status=\"Available\" KVX:AgentVersion=\"Other 9\">"
        "<Signature Name=\"S\"><Sheet Name=\"A\" SurfaceContentsBox=\"0 0 800 600\">"
        "<Surface Side=\"Front\"><ContentObject Ord=\"0\" CTM=\"1 0 0 1 10 10\" "
        "ClipBox=\"10 10 300 400\"/></Surface></Sheet></Signature></Layout>"
        "</ResourcePool><ResourceLinkPool>"
        "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>"
        "<LayoutLink rRef=\"lay\" Usage=\"Input\"/>"
        "</ResourceLinkPool>",
        "Type=\"Combined\" Types=\"LayoutPreparation Imposition\"");
    const fs::path p = write("foreign.jdf", foreign);
    KvPDF_Writer w;
    ASSERT_EQ(w.openJT(OSPath(p.wstring()), KvPDF_Base::IfMissing::Fail), 1);
    // Has to exist before setJT_Layout, as it can catch just the messages sent while it is alive.
    jttest::TraceCapture trace;
    LayoutModificationParams mod;
    // False tells the caller that the existing Layout was kept, although Cleared was asked for.
    EXPECT_FALSE(
        w.setJT_Layout("Mine", KvPDF_Writer::ExistingLayouts::Cleared, mod, ImpoLayoutParams()));
    EXPECT_TRUE(trace.has(L"The Layout was not created by ZovuZarovo..."));
    // The other agent's objects are all there; its Layout is not stamped as ours.
    EXPECT_EQ(w.setJT_Signature(0, WString(), 1), WString("SIG001"));
    saveAndCheck(w, p);
    EXPECT_EQ(xpCount(p, "//jdf:ContentObject"), 1);
    EXPECT_EQ(xp(p, "//jdf:Layout[@ID='lay']/@KVX:AgentVersion"), "Other 9");
    // Removing an earlier run of ours leaves it too.
    EXPECT_EQ(w.removeJT_createdLayout(), 1);
    EXPECT_FALSE(w.layout.isNull());
    // clearJT_Layouts keeps a Layout another element still refers to.
    w.layoutPreparationParams.RefElement(w.layout);
    // The reference just added keeps the Layout in the ticket. What goes is the link and the
    // writer's handle, so the element count stays 1 while no LayoutLink remains.
    EXPECT_EQ(w.clearJT_Layouts(), 1);
    EXPECT_TRUE(w.layout.isNull());
    saveAndCheck(w, p);
    EXPECT_EQ(xpCount(p, "//jdf:Layout[@ID='lay']"), 1);
    EXPECT_EQ(xpCount(p, "//jdf:LayoutLink"), 0);
}

TEST_F(Writer, PagePrintJobsGetInlineMediaAndTheWorkStyleTable) {
    // PagePrint as the sequence or PagePrinter as the tool makes it a job without press media.
    // Spread type 1 gives Simplex; type 2 depends on the axis and the back on the front: axis 0
    // with it gives WorkAndTurn, and axis 1 without it Perfecting.
    struct Case {
        std::wstring sequence, tool;
        int spreadType, axis;
        bool backOnFront;
        const char* workStyle;
        bool press;
    } cases[] = {
        {L"PagePrint", L"", 1, 1, true, "Simplex", false},
        {L"", L"PagePrinter", 2, 0, false, "WorkAndBack", false},
        {L"", L"", 2, 1, false, "Perfecting", true},
        {L"", L"", 2, 0, true, "WorkAndTurn", true},
        {L"", L"", 3, 0, true, "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workStyle);
        const fs::path p = write("ws" + std::to_string(n++) + ".jdf", kLayoutTicket);
        KvPDF_Writer w;
        ASSERT_EQ(w.openJT(OSPath(p.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        EngineJob job;
        // One signature with one sheet, so the counts below are those of a single sheet.
        job.signatures = 1;
        job.sheets = 1;
        job.sequenceType = c.sequence;
        job.toolType = c.tool;
        job.spreadType = c.spreadType;
        job.spreadAxis = c.axis;
        job.backOnFront = c.backOnFront;
        writeEngineLayout(w, job);
        EXPECT_EQ(w.pressMedia, c.press);
        saveAndCheck(w, p);
        // For spread type 3 the expected text is empty: no work style applies.
        EXPECT_EQ(xp(p, "//jdf:ConventionalPrintingParams/@WorkStyle"), c.workStyle);
        // A page print sheet holds one Media element inside its Layout partition, while a press
        // sheet holds none and has two references, to paper and plate, instead.
        EXPECT_EQ(xpCount(p, "//jdf:Layout[@SheetName]/jdf:Media[@Class='Parameter']"),
                  c.press ? 0 : 1);
        EXPECT_EQ(xpCount(p, "//jdf:MediaRef"), c.press ? 2 : 0);
    }
}

TEST_F(Writer, ANestedLayoutBecomesPartitioned) {
    // The second sheet has no name and no surfaces, and the Layout has a LayerList of its own, to
    // cover a missing name and a child that is not part of the nesting.
    const std::string nested = ticket(
        "<ResourcePool><Layout ID=\"lay\" Class=\"Parameter\" Status=\"Available\">"
        "<LayerList><LayerDetails Name=\"L1\"/></LayerList>"
        "<Signature Name=\"S1\"><Sheet Name=\"A\" SurfaceContentsBox=\"0 0 800 600\">"
        "<Surface Side=\"Front\"><ContentObject Ord=\"0\" CTM=\"1 0 0 1 10 10\"/></Surface>"
        "<Surface Side=\"Back\"><ContentObject Ord=\"1\" CTM=\"1 0 0 1 10 10\"/></Surface>"
        "</Sheet><Sheet SurfaceContentsBox=\"0 0 800 600\"/></Signature></Layout>"
        "</ResourcePool><ResourceLinkPool><LayoutLink rRef=\"lay\" Usage=\"Input\"/>"
        "</ResourceLinkPool>",
        "Type=\"Combined\" Types=\"Imposition\"");
    const fs::path p = write("nested.jdf", nested);
    KvPDF_Writer w;
    ASSERT_EQ(w.openJT(OSPath(p.wstring()), KvPDF_Base::IfMissing::Fail), 1);
    // Called on the adopted layout directly, without writing a job, so what is saved is the result
    // of the conversion alone.
    w.layout.ToNewLayout();
    saveAndCheck(w, p);
    EXPECT_EQ(xp(p, "//jdf:Layout[@ID]/@PartIDKeys"), "SignatureName SheetName Side");
    // No element of the nested form may remain beside the partitions.
    EXPECT_EQ(xpCount(p, "//jdf:Signature | //jdf:Sheet | //jdf:Surface"), 0);
    // The back's object has Ord 1 and the front's 0, so finding 1 here shows that the contents
    // moved with their own side.
    EXPECT_EQ(xp(p, "//jdf:Layout[@SignatureName='S1']/jdf:Layout[@SheetName='A']/"
                    "jdf:Layout[@Side='Back']/jdf:ContentObject/@Ord"),
              "1");
    // The unnamed sheet is the second one and receives a name made from its position, since a
    // partition needs a value for its key.
    EXPECT_EQ(xpCount(p, "//jdf:Layout[@SheetName='FB2']"), 1);
    // The LayerList stays a direct child of the root Layout and is neither lost nor copied into
    // the partitions as a second root entry.
    EXPECT_EQ(xpCount(p, "//jdf:Layout[@ID]/jdf:LayerList"), 1);
}
