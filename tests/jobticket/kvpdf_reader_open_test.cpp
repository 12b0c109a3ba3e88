// The job-ticket reader's open: the three ways in, the folder and path errors, the walk that
// adopts the readers' resources (layout, media and its fallback, parameter resources), closing
// and the marks replacer's callbacks. Tickets are written here and checked with xmllint.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "infra/uri_resolver.h"
#include "jdf/jdf_doc.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "jobticket/up_exception.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// A ticket of the resources and their links on the root node.
std::string jobTicket(const std::string& resources, const std::string& links,
                      const std::string& rootAttributes = "Type=\"Combined\"") {
    // The two strings must agree on their own: every link names its resource by rRef, and nothing
    // here checks that the ID exists. The default attributes leave out Types, so a test that
    // relies on process positions has to pass its own.
    return ticket("<ResourcePool>" + resources + "</ResourcePool><ResourceLinkPool>" + links +
                      "</ResourceLinkPool>",
                  rootAttributes);
}

// Each test gets a fresh reader and directory. Within a test the one reader goes through several
// tickets, so state left over from an earlier ticket shows up in later checks.
class ReaderOpen : public testing::Test {
protected:
    // Writes the ticket, checks it with xmllint and opens it.
    int open(const std::string& text, const char* name = "job.jdf") {
        // Two tickets written under one name go to the same path, so a test that opens more than
        // one passes different names.
        const fs::path file = writeTicket(dir_.path(), name, text);
        // This is EXPECT because ASSERT needs a function returning void. An xmllint complaint is
        // therefore recorded and the ticket is opened all the same; callers assert on the returned
        // 1.
        EXPECT_EQ(xmllintProblems(file), "");
        return reader_.openJT(OSPath(file.wstring()), WString());
    }
    // Members are destroyed in reverse order, so the reader goes before the directory that holds
    // the tickets it opened.
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
};

const char* const kLayout = "<Layout ID=\"L\" Class=\"Parameter\" Status=\"Available\"/>";

} // namespace

TEST_F(ReaderOpen, FoldersFilesTextsAndHandedOverDocuments) {
    // The capture starts before the first open and runs through the whole test, so the check for
    // an absent message covers the folder open as well as the missing file.
    TraceCapture trace;
    // An existing folder is recorded and opens nothing.
    EXPECT_EQ(reader_.openJT(OSPath(dir_.path().wstring()), WString()), 1);
    EXPECT_EQ(reader_.folderPath, WString(dir_.path().wstring()));
    EXPECT_TRUE(reader_.openedPath.empty());
    EXPECT_EQ(reader_.jdfDoc, nullptr);
    // A path that does not exist counts as a folder path and is invalid.
    const fs::path missing = dir_ / "missing.jdf";
    // The folder open just before left folderPath set. The failed open has to clear it, which the
    // last check of this step proves.
    EXPECT_EQ(reader_.openJT(OSPath(missing.wstring()), WString()), 0);
    EXPECT_TRUE(trace.has(L"Invalid Path: " + missing.wstring()));
    EXPECT_FALSE(trace.has(L"File not found: "));
    EXPECT_TRUE(reader_.folderPath.empty());
    // A ticket file: its path is the opened path.
    const std::string text = jobTicket(kLayout, "<LayoutLink rRef=\"L\" Usage=\"Input\"/>");
    // The blank in the name shows that openedPath keeps the plain path and is not turned into an
    // escaped URL.
    ASSERT_EQ(open(text, "t st.jdf"), 1);
    EXPECT_EQ(reader_.openedPath, WString((dir_ / "t st.jdf").wstring()));
    EXPECT_FALSE(reader_.layout.isNull());
    // Closing gives 1 whether or not a ticket is open, so callers may close without asking first.
    // It also drops the opened path and the adopted layout.
    EXPECT_EQ(reader_.closeJT(), 1);
    EXPECT_TRUE(reader_.openedPath.empty());
    EXPECT_TRUE(reader_.layout.isNull());
    EXPECT_EQ(reader_.closeJT(), 1); // nothing open
    // XML text: no opened path.
    ASSERT_EQ(reader_.openJT(OSPath(), WString::fromUTF8(text)), 1);
    EXPECT_TRUE(reader_.openedPath.empty());
    EXPECT_FALSE(reader_.layout.isNull());
    reader_.closeJT();
    // Text that is no ticket: the base's exception.
    EXPECT_THROW(reader_.openJT(OSPath(), WString("<JDF><unclosed")), RIRI::UPException);
    // Unlike the text before, this one is well-formed XML. It carries a document type declaration
    // with an entity, and the same exception type is expected.
    EXPECT_THROW(reader_.openJT(OSPath(), WString("<!DOCTYPE JDF [<!ENTITY e \"x\">]><JDF/>")),
                 RIRI::UPException);
    // A document handed over: walked with an empty path and text.
    JDF::JDFDoc doc;
    const fs::path held = writeTicket(dir_.path(), "held.jdf", text);
    ASSERT_TRUE(doc.Parse(WString(held.wstring())));
    // The document must be handed over before the open, as both arguments of that open are empty
    // and name no source. The document is a local that dies before the fixture's reader, so the
    // reader is closed while it still exists.
    ASSERT_EQ(reader_.setJDFDoc(&doc, OSPath(held.wstring())), 1);
    EXPECT_EQ(reader_.openJT(OSPath(), WString()), 1);
    // The path given along with the document does not become the opened path.
    EXPECT_TRUE(reader_.openedPath.empty());
    EXPECT_FALSE(reader_.layout.isNull());
    reader_.closeJT();
}

TEST_F(ReaderOpen, TheWalkAdoptsOneResourceOfEachKind) {
    TraceCapture trace;
    // Layout preparation, colour-space conversion and screening each occur twice with different
    // IDs or sheet names, so the checks can tell which candidate was taken.
    const std::string resources =
        std::string(kLayout) +
        // Two LayoutPreparationParams: the first leaf of the first, the leaves of the second.
        "<LayoutPreparationParams ID=\"P1\" Class=\"Parameter\" PartIDKeys=\"SheetName\">"
        "<LayoutPreparationParams SheetName=\"A\"/><LayoutPreparationParams SheetName=\"B\"/>"
        "</LayoutPreparationParams>"
        "<LayoutPreparationParams ID=\"P2\" Class=\"Parameter\" PartIDKeys=\"SheetName\">"
        "<LayoutPreparationParams SheetName=\"C\"/><LayoutPreparationParams SheetName=\"D\"/>"
        "<LayoutPreparationParams SheetName=\"E\"/></LayoutPreparationParams>"
        // Colour-space conversion: the last; screening: the first.
        "<ColorSpaceConversionParams ID=\"C1\" Class=\"Parameter\"/>"
        "<ColorSpaceConversionParams ID=\"C2\" Class=\"Parameter\"/>"
        "<ScreeningParams ID=\"S1\" Class=\"Parameter\"/>"
        "<ScreeningParams ID=\"S2\" Class=\"Parameter\"/>"
        // Rendering parameters that are also an output of the node: not adopted.
        "<RenderingParams ID=\"R1\" Class=\"Parameter\"/>"
        "<KVX:SheetInfo ID=\"I1\" Class=\"Parameter\"/>"
        "<CuttingParams ID=\"K1\" Class=\"Parameter\"/>"
        "<Component ID=\"M1\" Class=\"Quantity\"/>"
        "<KVX:FoldingSchema ID=\"F1\" Class=\"Parameter\"/>"
        "<ApprovalParams ID=\"A1\" Class=\"Parameter\"/>";
    // The links stand in the same order as the resources, so "first" and "last" below mean the
    // same in either list. R1 is linked twice, first as input and then as output.
    const std::string links =
        "<LayoutLink rRef=\"L\" Usage=\"Output\"/>"
        "<LayoutPreparationParamsLink rRef=\"P1\" Usage=\"Input\"/>"
        "<LayoutPreparationParamsLink rRef=\"P2\" Usage=\"Input\"/>"
        "<ColorSpaceConversionParamsLink rRef=\"C1\" Usage=\"Input\"/>"
        "<ColorSpaceConversionParamsLink rRef=\"C2\" Usage=\"Input\"/>"
        "<ScreeningParamsLink rRef=\"S1\" Usage=\"Input\"/>"
        "<ScreeningParamsLink rRef=\"S2\" Usage=\"Input\"/>"
        "<RenderingParamsLink rRef=\"R1\" Usage=\"Input\"/>"
        "<RenderingParamsLink rRef=\"R1\" Usage=\"Output\"/>"
        "<KVX:SheetInfoLink rRef=\"I1\" Usage=\"Input\"/>"
        "<CuttingParamsLink rRef=\"K1\" Usage=\"Input\"/>"
        "<ComponentLink rRef=\"M1\" Usage=\"Input\"/>"
        "<KVX:FoldingSchemaLink rRef=\"F1\" Usage=\"Input\"/>"
        "<ApprovalParamsLink rRef=\"A1\" Usage=\"Input\"/>";
    // Counted from 0, LayoutPreparation stands at positions 1 and 3 of Types. The index expected
    // below is 3, the last occurrence.
    ASSERT_EQ(open(jobTicket(resources, links,
                             "Type=\"Combined\" Types=\"Imposition LayoutPreparation Rendering "
                             "LayoutPreparation\"")),
              1);
    // A Layout linked as output is still the layout.
    EXPECT_FALSE(reader_.layout.isNull());
    EXPECT_TRUE(reader_.layoutIsOutput);
    EXPECT_TRUE(trace.count(L"/JDF/ResourceLinkPool/LayoutLink/@Usage=Output!", L"INFO") > 0);
    EXPECT_EQ(reader_.layoutPreparationIndex, 3);
    ASSERT_FALSE(reader_.layoutPreparationParams.isNull());
    // P1 itself has no SheetName, so "A" proves that a leaf was adopted and not the partitioned
    // resource.
    EXPECT_EQ(reader_.layoutPreparationParams.GetAttribute("SheetName"), WString("A"));
    ASSERT_TRUE(reader_.layoutPreparationLeaves);
    // Three leaves are C, D and E of P2. Leaves of P1 alone would give two, and both lists joined
    // would give five.
    ASSERT_EQ(reader_.layoutPreparationLeaves->size(), 3u);
    EXPECT_EQ((*reader_.layoutPreparationLeaves)[0].GetAttribute("SheetName"), WString("C"));
    EXPECT_EQ(reader_.colorSpaceConversionParams.GetAttribute("ID"), WString("C2"));
    EXPECT_EQ(reader_.screeningParams.GetAttribute("ID"), WString("S1"));
    // The input link of R1 comes first, yet the later output link of the same resource keeps it
    // from being adopted.
    EXPECT_TRUE(reader_.renderingParams.isNull());
    EXPECT_EQ(reader_.sheetInfoResource.GetAttribute("ID"), WString("I1"));
    ASSERT_TRUE(reader_.sheetInfoLeaves);
    // I1 has no partitions and still gives a list of one, so code going through these leaves needs
    // no special case for it.
    EXPECT_EQ(reader_.sheetInfoLeaves->size(), 1u);
    EXPECT_EQ(reader_.cuttingParams.GetAttribute("ID"), WString("K1"));
    EXPECT_EQ(reader_.component.GetAttribute("ID"), WString("M1"));
    EXPECT_EQ(reader_.foldingSchema.GetAttribute("ID"), WString("F1"));
    // This resource is linked as input like the others, but it only leaves an INFO message.
    EXPECT_TRUE(trace.count(L"Ignoring JDF Resource ApprovalParams", L"INFO") > 0);
    reader_.closeJT();
    // The next ticket without LayoutPreparation starts again from 0.
    ASSERT_EQ(open(jobTicket(kLayout, "<LayoutLink rRef=\"L\" Usage=\"Input\"/>",
                             "Type=\"Combined\" Types=\"Imposition\""),
                   "template.jdf"),
              1);
    // The ticket before left 3 and true in these two fields, so 0 and false show that they do not
    // carry over.
    EXPECT_EQ(reader_.layoutPreparationIndex, 0);
    EXPECT_FALSE(reader_.layoutIsOutput);
}

TEST_F(ReaderOpen, MediaAndTheirFallback) {
    struct Case {
        const char* label;
        std::string resources;
        std::string links;
        const char* media;     // ID of the adopted medium, "" none
        const char* list;      // IDs of the media list, space separated
        // Here 0 stands both for no list and for an empty one; the check below does not tell them
        // apart.
        size_t leaves;
    };
    // In the cases below the MediaType of paper and plate agrees with the ProcessUsage of their
    // links, so the expected results hold whichever of the two decides.
    const std::string paper = "<Media ID=\"Pa\" Class=\"Consumable\" MediaType=\"Paper\"/>";
    const std::string plate = "<Media ID=\"Pl\" Class=\"Consumable\" MediaType=\"Plate\"/>";
    const std::string plain = "<Media ID=\"M\" Class=\"Consumable\"/>";
    // This medium serves two cases: linked with CombinedProcessIndex 0 it expects no leaves,
    // linked without an index it expects its two, A and B.
    const std::string bySheet = "<Media ID=\"Ms\" Class=\"Consumable\" PartIDKeys=\"SheetName\">"
                                "<Media SheetName=\"A\"/><Media SheetName=\"B\"/></Media>";
    // Adopted medium and list are separate results. With M, Pa and Pl linked, M is the medium
    // while the list holds Pl alone. Index 0 is LayoutPreparation in the Types used below, so Ms
    // and M linked with it form the list "Ms M", in link order, and Ms is the medium.
    const Case cases[] = {
        {"one medium falls back to itself", plain, "<MediaLink rRef=\"M\" Usage=\"Input\"/>", "M",
         "M", 0},
        {"plate before paper before the medium", plain + paper + plate,
         "<MediaLink rRef=\"M\" Usage=\"Input\"/>"
         "<MediaLink rRef=\"Pa\" Usage=\"Input\" ProcessUsage=\"Paper\"/>"
         "<MediaLink rRef=\"Pl\" Usage=\"Input\" ProcessUsage=\"Plate\"/>",
         "M", "Pl", 0},
        {"paper without a plate", plain + paper,
         "<MediaLink rRef=\"M\" Usage=\"Input\"/>"
         "<MediaLink rRef=\"Pa\" Usage=\"Input\" ProcessUsage=\"Paper\"/>",
         "M", "Pa", 0},
        {"media of the layout preparation form the list", bySheet + plain,
         "<MediaLink rRef=\"Ms\" Usage=\"Input\" CombinedProcessIndex=\"0\"/>"
         "<MediaLink rRef=\"M\" Usage=\"Input\" CombinedProcessIndex=\"0\"/>",
         "Ms", "Ms M", 0},
        {"partitioned by signature: never adopted",
         "<Media ID=\"Sg\" Class=\"Consumable\" PartIDKeys=\"SignatureName\">"
         "<Media SignatureName=\"S1\"/></Media>",
         "<MediaLink rRef=\"Sg\" Usage=\"Input\"/>", "", "", 0},
        {"an output medium is passed over", plain, "<MediaLink rRef=\"M\" Usage=\"Output\"/>",
         "", "", 0},
        {"a partitioned medium gives its leaves", bySheet,
         "<MediaLink rRef=\"Ms\" Usage=\"Input\"/>", "Ms", "Ms", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The counter gives each case its own file, media0.jdf to media6.jdf. A failed assertion
        // here ends the whole test, so later cases do not run.
        ASSERT_EQ(open(jobTicket(c.resources, c.links,
                                 "Type=\"Combined\" Types=\"LayoutPreparation Imposition\""),
                       ("media" + std::to_string(n++) + ".jdf").c_str()),
                  1);
        // A null medium is turned into an empty string before GetID is reached, which matches the
        // "" of cases that adopt none.
        EXPECT_EQ(reader_.media.isNull() ? WString() : reader_.media.GetID(),
                  WString(c.media));
        WString list;
        // The list may be absent, which counts as empty. Its elements are the media themselves, as
        // their own IDs are compared, and joining them with blanks checks the order too.
        if (reader_.mediaLinks)
            for (const JDF::KElement& m : *reader_.mediaLinks)
                list += (list.empty() ? WString() : WString(" ")) + JDF::JDFResource(m).GetID();
        EXPECT_EQ(list, WString(c.list));
        EXPECT_EQ(reader_.mediaLeaves ? reader_.mediaLeaves->size() : 0u, c.leaves);
        reader_.closeJT();
    }
}

TEST(ReaderCallbacks, PathsUrlsAndMessages) {
    TraceCapture trace;
    WString url;
    EXPECT_TRUE(KvPDF_Reader::MyPath2URLCB(WString("/jobs/a b.pdf"), url, nullptr));
    EXPECT_EQ(url, WString("file:///jobs/a%20b.pdf"));
    // A plain path is taken as it is; a file URL the resolver cannot map keeps the old path.
    WString path("before");
    // The path is preset to "before" for each call, so a replaced path can be told from one left
    // alone.
    EXPECT_TRUE(KvPDF_Reader::MyURL2PathCB(WString("/jobs/a.pdf"), path, nullptr));
    EXPECT_EQ(path, WString("/jobs/a.pdf"));
    fptest::TempDir dir;
    VVURIResolver resolver(WString(dir.path().wstring()), VVURIResolver::Downloads::Kept);
    path = WString("before");
    // The result is true even though nothing was mapped, so a caller learns of the failure only
    // from the unchanged path.
    EXPECT_TRUE(KvPDF_Reader::MyURL2PathCB(WString("FILE://otherhost/x.pdf"), path, &resolver));
    EXPECT_EQ(path, WString("before"));
    const fs::path local = dir / "m.pdf";
    fptest::writeFile(local, "%PDF-1.4\n");
    path = WString("before");
    EXPECT_TRUE(KvPDF_Reader::MyURL2PathCB(WString("file://" + local.string()), path, &resolver));
    EXPECT_EQ(path, WString(local.wstring()));
    // Without a catalogue the id comes back, with an ERROR.
    WString text;
    // The null last argument takes the place of the catalogue. The call still returns true, and
    // the message checked below names both the id and the language.
    EXPECT_TRUE(KvPDF_Reader::MyGetMessageCallback(WString("JobCode"), text, WString("de"),
                                                    nullptr));
    EXPECT_EQ(text, WString("JobCode"));
    EXPECT_TRUE(trace.count(L"getText == NULL: Cannot getMessage(JobCode, msgText,de", L"ERROR") > 0);
}
