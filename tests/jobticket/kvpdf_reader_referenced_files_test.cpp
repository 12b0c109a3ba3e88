// The content documents read from a ticket's run lists: records per file and page range,
// logical pages, the page list, which run lists count, TIFF jobs and the older page-pool
// extension. Tickets are written here and checked with xmllint; the files exist beside them.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// (file name, first, last, docIndex, logicalPage)
using Record = std::tuple<std::string, int, int, int, int>;

class ReaderReferencedFiles : public testing::Test {
protected:
    void SetUp() override {
        // The files hold one header line, scan.tif included, so that the URLs in the tickets point
        // at something that exists. What the reader makes of a leaf here follows from the ticket,
        // not from page content.
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "scan.tif"})
            fptest::writeFile(dir_ / name, "%PDF-1.4\n");
    }
    std::string url(const char* name) const { return "file://" + (dir_ / name).string(); }
    // Builds one partition of a run list. A null file leaves the LayoutElement without a FileSpec,
    // which is how these tickets write an empty page.
    std::string leaf(const char* run, const std::string& attributes, const char* file,
                     const std::string& layoutAttrs = "") const {
        return std::string("<RunList Run=\"") + run + "\" Status=\"Available\" " + attributes +
               "><LayoutElement" + layoutAttrs + ">" +
               (file ? "<FileSpec URL=\"" + url(file) + "\"/>" : std::string()) +
               "</LayoutElement></RunList>";
    }
    std::vector<Record> read(const std::string& resources, const std::string& links,
                             const std::string& rootBody = "") {
        reader_.closeJT();
        const fs::path file = writeTicket(
            dir_.path(), "rf" + std::to_string(count_++) + ".jdf",
            ticket(rootBody + "<ResourcePool>" + resources + "</ResourcePool><ResourceLinkPool>" +
                       links + "</ResourceLinkPool>",
                   "Type=\"Combined\" Types=\"LayoutPreparation Imposition\""));
        EXPECT_EQ(xmllintProblems(file), "");
        EXPECT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
        // Both outputs are reset before the call, so a value left by the previous ticket cannot
        // pass for a result of this one.
        pageList_ = WString();
        tiff_ = false;
        // The records are also kept in the fixture, as the tuples returned below leave out nPage,
        // partVersion, mimeType and url, which some tests look at afterwards.
        records_ = reader_.getJT_ReferencedFiles(pageList_, tiff_);
        std::vector<Record> out;
        for (const ReferencedFileRec& r : records_)
            out.emplace_back(OSPath(r.path).getPath().empty()
                                 ? std::string()
                                 : fs::path(r.path.getPath()).filename().string(),
                             r.firstPage, r.lastPage, r.docIndex, r.logicalPage);
        return out;
    }
    // The leaves are partitions keyed by Run, and the status sits on each leaf, so a single leaf
    // can be made unavailable.
    static std::string runList(const char* id, const std::string& leaves) {
        return std::string("<RunList ID=\"") + id +
               "\" Class=\"Parameter\" PartIDKeys=\"Run\">" + leaves + "</RunList>";
    }
    static std::string link(const char* id, const char* usage) {
        return std::string("<RunListLink rRef=\"") + id + "\" Usage=\"Input\" ProcessUsage=\"" +
               usage + "\"/>";
    }
    fptest::TempDir dir_;
    KvPDF_Reader reader_;
    WString pageList_;
    bool tiff_ = false;
    std::vector<ReferencedFileRec> records_;
    int count_ = 0;
};

} // namespace

TEST_F(ReaderReferencedFiles, RecordsPerFileAndRange) {
    TraceCapture trace;
    // The fourth leaf is unavailable and must leave no trace: it gives no record and uses up no
    // document index, so c.pdf gets index 3 straight after the 2 of b.pdf.
    const std::vector<Record> got = read(
        runList("d", leaf("1", "", "a.pdf") + leaf("2", "", nullptr) +
                         leaf("3", "Pages=\"0 ~ 4 7 ~ -1\"", "b.pdf") +
                         "<RunList Run=\"4\" Status=\"Unavailable\"><LayoutElement><FileSpec "
                         "URL=\"file:///x.pdf\"/></LayoutElement></RunList>" +
                         leaf("5", "Pages=\"2 ~ -2\" KVX:PgPlIdx=\"3\"", "c.pdf") +
                         leaf("6", "Pages=\"1\" LogicalPage=\"40\" NPage=\"9\" PartVersion=\"DE\"",
                              "a.pdf")),
        link("d", "Document"));
    // Page indexes from 0 become numbers from 1, while those counted from the end stay as they
    // are: "7 ~ -1" gives (8, -1) and "2 ~ -2" gives (3, -2). Neither the whole a.pdf nor the
    // empty page moves the running count, so b.pdf still starts at logical page 0. The second use
    // of a.pdf gets a document index of its own, and its LogicalPage replaces the count.
    const std::vector<Record> expected = {
        {"a.pdf", 1, -1, 0, 0},  // whole document at the running count 0
        {"", 1, 1, 1, -1},       // an empty page keeps logical page -1
        {"b.pdf", 1, 5, 2, 0},   // two ranges, one document index
        {"b.pdf", 8, -1, 2, 0},
        {"c.pdf", 3, -2, 3, 6},  // after the 5 + 1 pages of b.pdf ("7 ~ -1" counts one)
        {"a.pdf", 2, 2, 4, 40},
    };
    EXPECT_EQ(got, expected);
    // Made up of the Pages of b.pdf, then the KVX:PgPlIdx of c.pdf in place of its Pages, then the
    // 1 of the last leaf. Leaves without Pages add nothing.
    EXPECT_EQ(pageList_, WString("0 ~ 4 7 ~ -1 3 1"));
    EXPECT_FALSE(tiff_);
    EXPECT_GT(trace.count(L"Empty Document URI (empty page)", L"INFO"), 0);
    // An assertion that ends the test, because the lines below index up to records_[5].
    ASSERT_EQ(records_.size(), 6u);
    EXPECT_EQ(records_[5].nPage, 9);
    EXPECT_EQ(records_[5].partVersion, L"DE");
    EXPECT_EQ(records_[0].mimeType, L"application/pdf");
    EXPECT_EQ(records_[0].url, WString(url("a.pdf")).getWide());
}

// The last index a ticket can write (2^31 - 1) read as a page number past every document; it
// wrapped round into -2^31, a page counted from the end.
TEST_F(ReaderReferencedFiles, TheLastIndexATicketCanWriteStaysPastEveryPage) {
    const std::vector<Record> got =
        read(runList("d", leaf("1", "Pages=\"2147483647\"", "a.pdf")), link("d", "Document"));
    // Adding 1 to the index 2147483647 would not fit in 32 bits, so the number stays at the
    // largest value and first and last are equal.
    const std::vector<Record> expected = {{"a.pdf", 2147483647, 2147483647, 0, 0}};
    EXPECT_EQ(got, expected);
}

TEST_F(ReaderReferencedFiles, WhichRunListsCount) {
    const std::string docs = runList("d", leaf("1", "", "a.pdf"));
    const std::string pool = runList("p", leaf("1", "", "b.pdf"));
    const std::string prep = "<LayoutPreparationParams ID=\"lp\" Class=\"Parameter\"/>";
    const std::string prepLink = "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/>";
    const std::string layout = "<Layout ID=\"L\" Class=\"Parameter\" Status=\"Available\"/>";
    const std::string layoutLink = "<LayoutLink rRef=\"L\" Usage=\"Input\"/>";
    const std::string ancestors = "<AncestorPool><Ancestor JobID=\"parent\"/></AncestorPool>";
    struct Case {
        const char* label;
        std::string resources, links, rootBody;
        std::vector<std::string> files;
    };
    // An input link does not save a run list that also has an output link. With layout preparation
    // the page pool replaces the documents; in a ticket with an ancestor pool the documents count
    // again, and the page pool joins them as long as there is no Layout. The order of the files is
    // compared too.
    const Case cases[] = {
        {"marks and output run lists contribute nothing",
         runList("m", leaf("1", "", "a.pdf")) + runList("o", leaf("1", "", "b.pdf")),
         link("m", "Marks") + link("o", "Document") + "<RunListLink rRef=\"o\" Usage=\"Output\"/>",
         "", {}},
        {"a page pool with layout preparation: only the pool", docs + pool + prep,
         link("d", "Document") + link("p", "PagePool") + prepLink, "", {"b.pdf"}},
        {"spawned with a layout: the documents only", docs + pool + prep + layout,
         link("d", "Document") + link("p", "PagePool") + prepLink + layoutLink, ancestors,
         {"a.pdf"}},
        {"spawned without layout: both", docs + pool + prep,
         link("d", "Document") + link("p", "PagePool") + prepLink, ancestors, {"a.pdf", "b.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> files;
        for (const Record& r : read(c.resources, c.links, c.rootBody))
            files.push_back(std::get<0>(r));
        EXPECT_EQ(files, c.files);
    }
    // Logical pages beyond the page tables' bound are named and not read.
    TraceCapture trace;
    // The leaf that is refused uses up nothing: b.pdf is document 0 at logical page 0, as if it
    // were the first leaf.
    const std::vector<Record> got =
        read(runList("d", leaf("1", "LogicalPage=\"2000000000\"", "a.pdf") + leaf("2", "", "b.pdf")),
             link("d", "Document"));
    EXPECT_EQ(got, (std::vector<Record>{{"b.pdf", 1, -1, 0, 0}}));
    EXPECT_GT(trace.count(L"reaches beyond logical page", L"WARNING"), 0);
}

TEST_F(ReaderReferencedFiles, TiffJobsGetOneImagePerSide) {
    // The front surface has no SurfaceContentsBox and relies on the sheet's, while the back brings
    // its own. The front also mixes a mark, an object without Ord and two objects with one, which
    // are treated differently when the image is placed.
    const std::string layout =
        "<Layout ID=\"L\" Class=\"Parameter\" Status=\"Available\"><Signature Name=\"S\">"
        "<Sheet Name=\"F\" SurfaceContentsBox=\"0 0 500 700\"><Surface Side=\"Front\">"
        "<MarkObject Ord=\"0\" CTM=\"1 0 0 1 0 0\"/>"
        "<ContentObject CTM=\"1 0 0 1 5 5\"/>"
        "<ContentObject Ord=\"4\" CTM=\"1 0 0 1 9 9\"/>"
        "<ContentObject Ord=\"5\" CTM=\"1 0 0 1 9 9\"/></Surface>"
        "<Surface Side=\"Back\" SurfaceContentsBox=\"10 20 310 420\">"
        "<ContentObject Ord=\"6\" CTM=\"1 0 0 1 1 1\"/></Surface></Sheet></Signature></Layout>";
    // The MIME type makes this leaf the image. It stands between two PDFs, with a further run list
    // behind, so that the test shows where reading stops.
    const std::string tiffLeaf = "<RunList Run=\"2\" Status=\"Available\" IsPage=\"false\">"
                                 "<LayoutElement><FileSpec MimeType=\"image/tiff\" URL=\"" +
                                 url("scan.tif") + "\"/></LayoutElement></RunList>";
    const std::vector<Record> got = read(
        layout +
            runList("d", leaf("1", "", "a.pdf") + tiffLeaf + leaf("3", "", "c.pdf")) +
            runList("e", leaf("1", "", "b.pdf")),
        "<LayoutLink rRef=\"L\" Usage=\"Input\"/>" + link("d", "Document") +
            link("e", "Document"));
    EXPECT_TRUE(tiff_);
    // What came before the image stays; nothing after it is read.
    EXPECT_EQ(got, (std::vector<Record>{{"a.pdf", 1, -1, 0, 0}}));
    // Taken after read(), since reading the files is what rewrites the layout held by the reader.
    const JDF::JDFLayout layoutElement = reader_.layout;
    const std::vector<JDF::JDFSurface> surfaces = frontAndBackSurfaces(layoutElement);
    ASSERT_EQ(surfaces.size(), 2u);
    const std::vector<JDF::KElement> front = surfaces[0].GetPlacedObjects();
    ASSERT_EQ(front.size(), 2u); // the ContentObject without Ord stays, the mark goes
    EXPECT_FALSE(front[0].HasAttribute("Ord"));
    // The two front objects with Ord 4 and 5 give way to a single one with Ord 0, and the back's
    // Ord 6 becomes 1: the images are numbered across the sides. The front takes the sheet's box 0
    // 0 500 700.
    EXPECT_EQ(front[1].GetAttribute("Ord"), WString("0"));
    EXPECT_EQ(front[1].GetAttribute("DescriptiveName"), WString("1"));
    EXPECT_EQ(front[1].GetAttribute("ClipBox"), WString("0 0 500 700"));
    EXPECT_EQ(front[1].GetAttribute("TrimSize"), WString("500 700"));
    const std::vector<JDF::KElement> back = surfaces[1].GetPlacedObjects();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].GetAttribute("Ord"), WString("1"));
    EXPECT_EQ(back[0].GetAttribute("KVX:FinalPageBox"), WString("10 20 310 420"));
    // The size is that of the back's own box 10 20 310 420: 310 - 10 = 300 by 420 - 20 = 400.
    EXPECT_EQ(back[0].GetAttribute("TrimSize"), WString("300 400"));
}

TEST_F(ReaderReferencedFiles, TheOlderPagePoolExtension) {
    TraceCapture trace;
    // The pool names the run list p twice and the component x once. The records below show p read
    // a single time and x passed over.
    const std::string pagePool = "<KVX:PagePool><KVX:PageLink rRef=\"p\"/>"
                                 "<KVX:PageLink rRef=\"p\"/><KVX:PageLink rRef=\"x\"/>"
                                 "</KVX:PagePool>";
    const std::vector<Record> got = read(
        pagePool +
            runList("p", leaf("1", "Pages=\"0 ~ 1 4\"", "a.pdf") +
                             leaf("2", "IsPage=\"false\"", "b.pdf") +
                             "<RunList Run=\"3\"><LayoutElement><FileSpec "
                             "URL=\"file://otherhost/share/c.pdf\"/></LayoutElement></RunList>" +
                             leaf("4", "", "c.pdf")) +
            "<Component ID=\"x\" Class=\"Quantity\"/>",
        // A link to nothing the reader reads, so that the job has links at all.
        "<ComponentLink rRef=\"x\" Usage=\"Input\"/>");
    // Here the documents are not numbered and not given logical pages: each record has index 0 and
    // page -1, c.pdf included. "0 ~ 1 4" gives pages 1 to 2 and page 5. The leaf with IsPage false
    // is skipped, and so is the one on another host, which is reported and does not stop the
    // fourth leaf.
    EXPECT_EQ(got, (std::vector<Record>{{"a.pdf", 1, 2, 0, -1},
                                        {"a.pdf", 5, 5, 0, -1},
                                        {"c.pdf", 1, -1, 0, -1}}));
    EXPECT_GT(trace.count(L"Failed to resolve URI: file://otherhost/share/c.pdf", L"ERROR"), 0);
}
