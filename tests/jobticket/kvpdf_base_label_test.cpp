// The proof label and colour bar: image conversion, the request, the placement and the marks
// run list; the process colorants of the surfaces.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "jdf/jdf_parser.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/reader_boxes.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// The MediaBox line of pdfinfo -box.
std::vector<double> mediaBox(const fs::path& pdf) {
    // A page without a MediaBox gives an empty vector, which callers must rule out by checking for
    // four values before they index into it.
    const fptest::ReaderPage page = fptest::readerPage(pdf, 1);
    const auto found = page.boxes.find("MediaBox");
    return found == page.boxes.end() ? std::vector<double>() : found->second;
}

// Returns an empty string when qpdf accepts the file and its output otherwise, so that comparing
// with "" prints qpdf's complaint on failure.
std::string qpdfCheck(const fs::path& pdf) {
    fptest::RunResult r = fptest::runProgram({"qpdf", "--check", pdf.string()});
    return r.exitCode == 0 ? std::string() : r.out;
}

// A ticket on disk, opened in a KvPDF_Base that is ready for the label methods. The folder is
// declared first and so destroyed last, after the base that works on files in it.
struct LabelTicket {
    fptest::TempDir dir;
    JDF::JDFDoc doc;
    KvPDF_Base base;
    fs::path ticketFile;

    // A ticket in dir whose LayoutPreparationParams asks for request (an element with a
    // FileSpec to file) and whose Layout has the sheets of layout.
    LabelTicket(const std::string& request, const std::string& layout,
                const std::string& extraPool = "", const std::string& links = "") {
        costest::bindHost();
        ticketFile = dir / "job.jdf";
        const std::string text =
            ticket("<ResourcePool><LayoutPreparationParams ID=\"LP\" Class=\"Parameter\">" +
                   request + "</LayoutPreparationParams>" + extraPool +
                   "<Layout ID=\"L\" Class=\"Parameter\" PartIDKeys=\"SignatureName SheetName "
                   "Side\"><Layout SignatureName=\"S\">" +
                   layout +
                   "</Layout></Layout></ResourcePool><ResourceLinkPool><LayoutLink rRef=\"L\" "
                   "Usage=\"Input\"/><LayoutPreparationParamsLink rRef=\"LP\" Usage=\"Input\"/>" +
                   links + "</ResourceLinkPool>");
        // The ticket has to be on disk before openJT(), which is told to fail when the file is
        // missing. The check is an EXPECT because the ASSERT macros return from the function and
        // cannot be used in a constructor.
        writeTicket(dir.path(), "job.jdf", text);
        EXPECT_EQ(base.openJT(OSPath(ticketFile.wstring()), KvPDF_Base::IfMissing::Fail), 1);
        JDF::JDFNode root = base.jdfDoc->GetJDFRoot();
        // The label methods work on these members, which are set by hand here. A test that needs
        // another resource, such as the colorant control, sets that member itself before its call.
        base.layoutPreparationParams = root.GetResourceByID("LP");
        base.layout = JDF::JDFLayout(root.GetResourceByID("L"));
    }
    std::string url(const fs::path& file) const { return KvJDF_Path2URLBytes(file.string()); }
};

// Builds a request element around a FileSpec. attrs goes into the start tag as written, so it must
// already be valid attribute text with its quotes.
std::string fileSpec(const char* element, const std::string& url, const char* attrs = "") {
    return std::string("<") + element + " " + attrs + "><FileSpec URL=\"" + url + "\"/></" +
           element + ">";
}

// One sheet of 400 by 300 with a front side. The Ord values are chosen with care: the highest mark
// is 7 while a content object has 12, so a new mark numbered 8 shows that marks and contents are
// counted apart.
const char* kSheet = "<Layout SheetName=\"A\" SurfaceContentsBox=\"0 0 400 300\"><Layout "
                     "Side=\"Front\" SurfaceContentsBox=\"0 0 400 300\"><ContentObject Ord=\"0\" "
                     "ClipBox=\"0 0 400 300\" CTM=\"1 0 0 1 0 0\"/><MarkObject Ord=\"3\"/>"
                     "<MarkObject Ord=\"7\"/><ContentObject Ord=\"12\"/></Layout></Layout>";

} // namespace

TEST(KvPDFTool, ConvertsTiffAndCTImagesToOnePagePdfs) {
    costest::bindHost();
    fptest::TempDir dir;
    // make is the argument list for the image script, and its second entry is the file name. A
    // TIFF's size follows from pixels and resolution: 31 pixels at 150 per inch are 31 * 72 / 150
    // = 14.88 points. A CT image gives its width in millimetres: 40 mm are 40 / 25.4 * 72, about
    // 113.39 points, and the height follows from the pixel ratio 17 / 31, about 62.18.
    struct Case {
        std::vector<std::string> make;
        const char* kind;
        double width, height; // points
    } cases[] = {
        {{"tiff", "a.tif", "RGB", "31", "17", "150"}, "tiff", 31 * 72 / 150.0, 17 * 72 / 150.0},
        {{"tiff", "a.tif", "L", "40", "9", "72"}, "tiff", 40, 9},
        {{"tiff", "a.tif", "CMYK", "12", "30", "300"}, "tiff", 12 * 72 / 300.0, 30 * 72 / 300.0},
        {{"ct", "a.ct", "4", "31", "17", "40"}, "ct", 40 / 25.4 * 72, 40 / 25.4 * 72 * 17 / 31},
        {{"ct", "a.ct", "3", "10", "10", "20"}, "ct", 20 / 25.4 * 72, 20 / 25.4 * 72},
        {{"ct", "a.ct", "1", "7", "5", "10"}, "ct", 10 / 25.4 * 72, 10 / 25.4 * 72 * 5 / 7},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.make));
        const fs::path source = dir / c.make[1];
        const fs::path target = dir / "out.pdf";
        // The bare name is replaced by the full path, so the script writes into the temporary
        // folder and not into the working directory.
        c.make[1] = source.string();
        runImages(c.make);
        {
            // The tool lives in a block of its own, so it is destroyed before qpdf and the image
            // script read the target. No save() is called: converting the image is enough to
            // produce the file.
            KvPDFTool tool(source.string().c_str(), target.string().c_str());
            EXPECT_TRUE(tool.ok());
            double box[4];
            EXPECT_TRUE(tool.getPageBox(0, "MediaBox", box));
            // Page boxes are 16.16 fixed point in the host.
            EXPECT_NEAR(box[2], c.width, 1e-4);
            EXPECT_NEAR(box[3], c.height, 1e-4);
            // A converted page has no TrimBox of its own, which the false result reports. The
            // array still holds the media width afterwards, so a caller that ignores the result
            // has a usable box.
            EXPECT_FALSE(tool.getPageBox(0, "TrimBox", box));
            EXPECT_NEAR(box[2], c.width, 1e-4);
        }
        EXPECT_EQ(qpdfCheck(target), "");
        EXPECT_EQ(runImages({"check", target.string(), source.string(), c.kind}), "");
        // For TIFF there is a second opinion: tiff2pdf converts the same image and the page sizes
        // must agree. CT images are checked by the size arithmetic and the image script alone.
        if (std::string(c.kind) == "tiff") {
            const fs::path reference = dir / "t2p.pdf";
            fptest::runProgram({"tiff2pdf", "-o", reference.string(), source.string()});
            const std::vector<double> ours = mediaBox(target), theirs = mediaBox(reference);
            ASSERT_EQ(ours.size(), 4u);
            ASSERT_EQ(theirs.size(), 4u);
            EXPECT_NEAR(ours[2], theirs[2], 0.01);
            EXPECT_NEAR(ours[3], theirs[3], 0.01);
        }
        // The next case writes to the same path, and without the removal it could pass on the file
        // left by this one.
        fs::remove(target);
    }
    // A damaged image gives no document and no file.
    const fs::path broken = dir / "broken.tif";
    fptest::writeFile(broken, "II*\0garbage");
    KvPDFTool tool(broken.string().c_str(), (dir / "never.pdf").string().c_str());
    EXPECT_FALSE(tool.ok());
    EXPECT_FALSE(fs::exists(dir / "never.pdf"));
    const fs::path shortCT = dir / "short.ct";
    // The count constructor is needed to get 2048 zero bytes; a plain literal would end at its
    // first zero.
    fptest::writeFile(shortCT, std::string(2048, '\0'));
    KvPDFTool ct(shortCT.string().c_str(), (dir / "never.pdf").string().c_str());
    EXPECT_FALSE(ct.ok());
}

// Each case opens its own ticket and asks for the label parameters. The request's URL points into
// the probe's folder, yet the result is expected beside the case's own ticket, so it is the
// ticket's folder that decides where a conversion goes. The upper-case extension in label.TIF must
// be recognised too.
TEST(KvPDF_Base, LabelRequestsResolveAndConvertTheirFile) {
    fptest::TempDir images_dir;
    const fs::path tif = images_dir / "label.TIF";
    runImages({"tiff", tif.string(), "RGB", "60", "20", "72"});
    struct Case {
        const char* name;
        std::string request;
        bool label;
        const char* expected; // file name of the result, "" for none
        int orientation;
        bool automatic;
    };
    // This ticket carries no request. It supplies a folder that outlives the loop, so that the
    // URLs in the table can be written down before the tickets of the cases exist.
    LabelTicket probe("", kSheet);
    fs::copy_file(tif, probe.dir / "label.TIF");
    const std::string tifURL = probe.url(probe.dir / "label.TIF");
    // When both requests are present the label is taken and the bar's orientation is ignored,
    // hence 0 in spite of "Vertical". A vertical bar reports 1, and "Automatic" leaves the
    // orientation at 0 and sets the separate flag.
    Case cases[] = {
        {"label converted beside the ticket", fileSpec("KVX:CPPLabel", tifURL), true, "label.pdf",
         0, false},
        {"both requests: the label wins",
         fileSpec("KVX:CPPLabel", tifURL) +
             fileSpec("KVX:ProofColorBar", tifURL, "KVX:ProofColorBarOrientation=\"Vertical\""),
         true, "label.pdf", 0, false},
        {"vertical bar",
         fileSpec("KVX:ProofColorBar", tifURL, "KVX:ProofColorBarOrientation=\"Vertical\""), false,
         "label.pdf", 1, false},
        {"automatic bar",
         fileSpec("KVX:ProofColorBar", tifURL, "KVX:ProofColorBarOrientation=\"Automatic\""), false,
         "label.pdf", 0, true},
        {"missing file", fileSpec("KVX:CPPLabel", probe.url(probe.dir / "none.tif")), true, "", 0,
         false},
        {"no FileSpec", "<KVX:CPPLabel/>", false, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelTicket t(c.request, kSheet);
        fs::copy_file(tif, t.dir / "label.TIF");
        double media[4] = {0, 0, 0, 0}, trim[4] = {0, 0, 0, 0};
        bool isLabel = false, automatic = false;
        int orientation = 0;
        const WString url =
            t.base.getJT_CPPLabelParams(media, trim, isLabel, orientation, automatic);
        // For a missing file or a request without a FileSpec the empty URL is the whole answer;
        // the other outputs are not looked at.
        if (!*c.expected) {
            EXPECT_TRUE(url.empty());
            continue;
        }
        EXPECT_EQ(isLabel, c.label);
        EXPECT_EQ(orientation, c.orientation);
        EXPECT_EQ(automatic, c.automatic);
        EXPECT_EQ(url, WString(t.url(t.dir / c.expected)));
        EXPECT_EQ(qpdfCheck(t.dir / c.expected), "");
        // The image is 60 by 20 pixels at 72 per inch, so a pixel is a point and the trim box has
        // the same numbers.
        EXPECT_EQ(trim[2], 60);
        EXPECT_EQ(trim[3], 20);
    }
}

// A label whose crop and trim boxes reach past its media, as some producers write them: its
// boxes are the ones pdfinfo shows, cut to the media, so its cell on the sheet is no larger
// than what it draws (they were taken as written).
TEST(KvPDF_Base, ALabelsBoxesAreTheShownOnes) {
    // The first ticket provides the folder for the PDF. The second one is needed because the
    // request has to name that file's URL when the ticket is written.
    LabelTicket t("", kSheet);
    const fs::path pdf = t.dir / "label.pdf";
    const std::string script = "import sys\nfrom reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1], pagesize=(200, 80))\n"
                               "c.drawString(10, 30, 'LABEL')\nc.showPage()\nc.save()\n";
    ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf.string()}).exitCode, 0);
    // Both boxes are written past the 200 by 80 page on purpose: the trim box starts at -6 and
    // ends at 212.
    fptest::writePageEntries(pdf, 1,
                             {{"CropBox", {-10, -5, 220, 90}}, {"TrimBox", {-6, 4, 212, 70}}});
    LabelTicket label(fileSpec("KVX:CPPLabel", t.url(pdf)), kSheet);
    double media[4] = {0, 0, 0, 0}, trim[4] = {0, 0, 0, 0};
    bool isLabel = false, automatic = false;
    int orientation = 0;
    const WString url =
        label.base.getJT_CPPLabelParams(media, trim, isLabel, orientation, automatic);
    // The request already names a PDF, so its own URL comes back and nothing is converted.
    EXPECT_EQ(url, WString(t.url(pdf)));
    const fptest::ReaderPage shown = fptest::readerPage(pdf, 1);
    EXPECT_EQ(std::vector<double>(media, media + 4), shown.boxes.at("MediaBox"));
    EXPECT_EQ(std::vector<double>(trim, trim + 4), shown.boxes.at("TrimBox"));
    // Cutting {-6, 4, 212, 70} to the media {0, 0, 200, 80} moves the left edge to 0 and the right
    // edge to 200, while 4 and 70 lie inside and stay. The literal guards against a reader and our
    // code being wrong in the same way.
    EXPECT_EQ(std::vector<double>(trim, trim + 4), (std::vector<double>{0, 4, 200, 70}));
}

TEST(KvPDF_Base, AConvertedLabelReplacesOnlyItsOwnEarlierConversion) {
    fptest::TempDir images_dir;
    const fs::path ct = images_dir / "label.ct";
    runImages({"ct", ct.string(), "4", "20", "10", "30"});
    LabelTicket t("", kSheet);
    fs::copy_file(ct, t.dir / "label.ct");
    // The request is added to the open document instead of the ticket text, because the URL
    // depends on the folder that t itself creates.
    t.base.layoutPreparationParams.AppendElement("KVX:CPPLabel")
        .AppendElement("FileSpec")
        .SetAttribute("URL", t.url(t.dir / "label.ct"));
    // Someone else's label.pdf stays; the conversion takes label-1.pdf, and again next time.
    fptest::writeFile(t.dir / "label.pdf", "%PDF-1.4 foreign\n");
    double media[4], trim[4];
    bool isLabel;
    int orientation;
    bool automatic;
    // The second pass finds label-1.pdf from the first and must take the same name again. If it
    // did not know its own conversion, label-2.pdf would appear, which is checked below.
    for (int run = 0; run < 2; ++run) {
        const WString url =
            t.base.getJT_CPPLabelParams(media, trim, isLabel, orientation, automatic);
        EXPECT_EQ(url, WString(t.url(t.dir / "label-1.pdf")));
    }
    EXPECT_EQ(fptest::readFile(t.dir / "label.pdf"), "%PDF-1.4 foreign\n");
    EXPECT_FALSE(fs::exists(t.dir / "label-2.pdf"));
    EXPECT_EQ(runImages({"check", (t.dir / "label-1.pdf").string(), ct.string(), "ct"}), "");
    // A ticket without a folder converts into a folder of its own in the temporary folder
    // (only this user may enter it): a label.pdf planted in the shared folder (a link to
    // someone else's file) is neither read nor followed nor replaced.
    const fs::path temp = OSPath::getTempPath().nativePath();
    // A link left by an earlier run has to go first, since create_symlink throws when the name is
    // taken.
    fs::remove(temp / "label.pdf");
    fs::create_symlink(t.dir / "label.pdf", temp / "label.pdf");
    KvPDF_Base bare;
    // Writing the document out and parsing it again gives an independent copy. The request in it
    // holds an absolute URL, so the image is still found although the copy has no folder.
    JDF::JDFDoc copy = JDF::JDFParser().ParseString(t.base.jdfDoc->Write2String());
    ASSERT_EQ(bare.setJDFDoc(&copy, OSPath()), 1);
    bare.layoutPreparationParams = copy.GetJDFRoot().GetResourceByID("LP");
    const WString url = bare.getJT_CPPLabelParams(media, trim, isLabel, orientation, automatic);
    const fs::path converted = KvJDF_URL2Path(url).getUTF8();
    EXPECT_EQ(converted.filename(), "label.pdf") << url;
    // The result must lie exactly one folder below the temporary folder. A temporary path of
    // "/tmp/" has "/tmp" as its parent_path, because the step just drops the trailing separator,
    // and a result such as /tmp/own/label.pdf reaches "/tmp" after two steps.
    EXPECT_EQ(converted.parent_path().parent_path(), temp.lexically_normal().parent_path())
        << url;
    // The mask keeps the group and other bits, so 0700 passes and 0750 fails.
    EXPECT_EQ(fs::status(converted.parent_path()).permissions() &
                  (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_EQ(runImages({"check", converted.string(), ct.string(), "ct"}), "");
    // Both halves matter: the link is still there, so it was not replaced, and the file it points
    // to has its old bytes, so nothing was written through it.
    EXPECT_TRUE(fs::is_symlink(temp / "label.pdf"));
    EXPECT_EQ(fptest::readFile(t.dir / "label.pdf"), "%PDF-1.4 foreign\n");
    // With an error code the two removals do not throw, so a failed clean-up cannot turn a passed
    // test into a failed one.
    std::error_code ec;
    fs::remove(temp / "label.pdf", ec);
    fs::remove_all(converted.parent_path(), ec);
}

// The sheet is 400 by 300 and grows at the top for a label or a horizontal bar and at the right
// for a vertical bar. The label's top edge is 300 + 8.5 + 40 = 348.5, and its position starts at
// 308.5. It is 300 wide where 250 are allowed, so the sheet widens by the missing 50 to 450. The
// vertical bar adds 8.5 + 20 to the width, giving 428.5. Bars are centred: (400 - 200) / 2 = 100,
// or (300 - 200) / 2 = 50 along the height.
TEST(KvPDF_Base, ALabelMakesRoomAndIsListedInTheMarksRunList) {
    struct Case {
        const char* name;
        bool label;
        int orientation;
        double w, h;
        const char* scb;
        const char* clip;
        const char* ctm;
        const char* position;
    } cases[] = {
        {"label", true, 0, 300, 40, "0 0 450 348.5", "0 0 300 40", "1 0 0 1 0 0", "0 308.5"},
        {"horizontal bar", false, 0, 200, 20, "0 0 400 328.5", "100 0 300 20", "1 0 0 1 95 -3",
         "100 0"},
        {"vertical bar", false, 1, 200, 20, "0 0 428.5 300", "0 50 20 250", "0 1 -1 0 20 47",
         "0 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelTicket t("", kSheet,
                      "<RunList ID=\"MR\" Class=\"Parameter\" Status=\"Available\" "
                      "PartIDKeys=\"RunPage\"><LayoutElement><FileSpec URL=\"file:///m.pdf\"/>"
                      "</LayoutElement></RunList>",
                      "<RunListLink rRef=\"MR\" Usage=\"Input\" ProcessUsage=\"Marks\"/>");
        LayoutModificationParams p;
        // mbx and mby are the lower left corner of the bar's media box. The horizontal bar's
        // matrix takes them off again, so the position 100, 0 becomes the shift 95, -3. These are
        // variables and not literals because the calls take several of them by reference.
        double w = c.w, h = c.h, maxW = c.label ? 250 : 400, maxH = 300, mbx = 5, mby = 3;
        int orientation = c.orientation;
        bool automatic = false;
        if (c.label)
            EXPECT_TRUE(t.base.addCPPLabel2Layout("file:///l.pdf", w, h, p, maxW, maxH));
        else
            EXPECT_TRUE(t.base.addColorBar2Layout("file:///l.pdf", w, h, orientation, automatic, p,
                                                  maxW, maxH, mbx, mby));
        JDF::JDFLayout layout = t.base.layout;
        JDF::JDFSurface front = layout.GetSignature(0).GetSheet(0).GetSurface(0);
        EXPECT_EQ(front.GetAttribute("SurfaceContentsBox"), WString(c.scb));
        // The second box has to follow the enlarged contents box, or the two would describe
        // different sheet sizes.
        EXPECT_EQ(front.GetAttribute("KVX:CMMBox"), WString(c.scb));
        std::vector<JDF::KElement> marks = front.GetChildElements("MarkObject");
        ASSERT_EQ(marks.size(), 3u);
        // The sheet had marks 3 and 7, so the new one comes third and gets 7 + 1 = 8. The content
        // object with Ord 12 plays no part in the count.
        EXPECT_EQ(marks[2].GetAttribute("Ord"), WString("8"));
        EXPECT_EQ(marks[2].GetAttribute("ClipBox"), WString(c.clip));
        EXPECT_EQ(marks[2].GetAttribute("CTM"), WString(c.ctm));
        EXPECT_EQ(front.GetAttribute(c.label ? "KVX:CPPLabelPosition" : "KVX:ColorBarPosition"),
                  WString(c.position));
        // The page is the RunPage 8 partition of the marks run list, with a file of its own.
        JDF::JDFResource marksList = t.base.jdfDoc->GetJDFRoot().GetResourceByID("MR");
        JDF::JDFResource page = marksList.GetPartition({{"RunPage", "8"}});
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.GetAttribute("LogicalPage"), WString("8"));
        EXPECT_EQ(JDF::JDFRunList(page).GetFileURL(), WString("file:///l.pdf"));
        // The list's own file is untouched. Had the new page changed the inherited FileSpec
        // instead of getting one of its own, the existing marks would now come from the label's
        // file.
        EXPECT_EQ(JDF::JDFRunList(marksList).GetFileURL(), WString("file:///m.pdf"));
        // A second call changes nothing.
        TraceCapture trace;
        // The text is taken after the first insertion, so it already contains the label, and the
        // comparison below shows whether the repeated call added a second one.
        const std::string before = t.base.jdfDoc->Write2String();
        t.base.addCPPLabel2Layout("file:///l.pdf", w, h, p, maxW, maxH);
        if (!c.label)
            t.base.addColorBar2Layout("file:///l.pdf", w, h, orientation, automatic, p, maxW, maxH,
                                      mbx, mby);
        EXPECT_EQ(trace.count(L"Layout already has a CPP Label! (unexpected...)", L"WARNING"),
                  c.label ? 1 : 1);
        // The comparison is limited to the label row. In the bar rows the layout holds a bar when
        // the label method is called, so that call is no plain repetition there.
        if (c.label) {
            EXPECT_EQ(t.base.jdfDoc->Write2String(), before);
        }
    }
}

// The label's page has to fit the way the marks run list is already divided. A list without
// partitions gets the file once. One divided by signature gets it in both S1 and S2, or the label
// would be missing from one of them. A list divided by Run gets no page at all.
TEST(KvPDF_Base, LabelPagesGoIntoTheRunListsPartitionScheme) {
    struct Case {
        const char* runList;
        int expectedPages;
    } cases[] = {
        {"<RunList ID=\"MR\" Class=\"Parameter\" Status=\"Available\"/>", 1},
        {"<RunList ID=\"MR\" Class=\"Parameter\" PartIDKeys=\"SignatureName\"><RunList "
         "SignatureName=\"S1\" LogicalPage=\"0\" Pages=\"0~0\"><LayoutElement><FileSpec "
         "URL=\"file:///a.pdf\"/></LayoutElement></RunList><RunList SignatureName=\"S2\"/>"
         "</RunList>",
         2},
        {"<RunList ID=\"MR\" Class=\"Parameter\" PartIDKeys=\"Run\"><RunList Run=\"R1\"/>"
         "</RunList>",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runList);
        LabelTicket t("", kSheet, c.runList,
                      "<RunListLink rRef=\"MR\" Usage=\"Input\" ProcessUsage=\"Marks\"/>");
        LayoutModificationParams p;
        double w = 10, h = 10, maxW = 400, maxH = 300;
        t.base.addCPPLabel2Layout("file:///l.pdf", w, h, p, maxW, maxH);
        int pages = 0;
        // Counts the FileSpec elements with the label's URL throughout the document. They sit
        // several levels deep, inside partitions and layout elements, so looking at direct
        // children would find none.
        for (const JDF::KElement& e : t.base.jdfDoc->GetRoot().GetChildrenByTagName(
                 "FileSpec", WString(), {{"URL", "file:///l.pdf"}}, false))
            pages += !e.isNull();
        EXPECT_EQ(pages, c.expectedPages);
    }
    // Without a marks run list one is made, linked as the marks of the working node.
    LabelTicket t("", kSheet);
    LayoutModificationParams p;
    double w = 10, h = 10, maxW = 400, maxH = 300;
    // The ticket has no marks link, so this call creates the run list and stores it in
    // marksRunList, which the checks below rely on.
    t.base.addCPPLabel2Layout("file:///l.pdf", w, h, p, maxW, maxH);
    ASSERT_FALSE(t.base.marksRunList.isNull());
    std::vector<JDF::JDFResourceLink> links = t.base.marksRunList.GetLinks();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].GetProcessUsage(), WString("Marks"));
    EXPECT_EQ(t.base.marksRunList.GetFileURL(), WString("file:///l.pdf"));
}

// The surface's order lists Cyan and Orange. Cyan is already there and is not repeated, Orange
// keeps its place, and the missing Magenta, Yellow and Black are appended behind it, so existing
// entries do not move.
TEST(KvPDF_Base, ProcessColorantsJoinEachSurfacesOrder) {
    LabelTicket t("", kSheet,
                  "<ColorantControl ID=\"CC\" Class=\"Parameter\" ProcessColorModel=\"DeviceCMYK\" "
                  "PartIDKeys=\"SignatureName SheetName Side\"><ColorantControl "
                  "SignatureName=\"S\"><ColorantControl SheetName=\"A\"><ColorantControl "
                  "Side=\"Front\"><ColorantOrder><SeparationSpec Name=\"Cyan\"/><SeparationSpec "
                  "Name=\"Orange\"/></ColorantOrder></ColorantControl></ColorantControl>"
                  "</ColorantControl></ColorantControl>");
    // The constructor of LabelTicket does not set this member, so it must be filled before the
    // call.
    t.base.colorantControl = t.base.jdfDoc->GetJDFRoot().GetResourceByID("CC");
    EXPECT_TRUE(t.base.addProcessColors2ColorantControl());
    std::vector<std::string> names;
    for (const JDF::KElement& s :
         t.base.jdfDoc->GetRoot().GetChildrenByTagName("SeparationSpec", WString(), {}, false))
        names.push_back(s.GetAttribute("Name").getUTF8());
    EXPECT_EQ(names, (std::vector<std::string>{"Cyan", "Orange", "Magenta", "Yellow", "Black"}));
}
