/*
 * Exercises PDFPageWriter on new and reopened documents, then reads the saved files back with
 * outside programs as well as through the page objects in memory. The PDF tests create a temporary
 * directory, a document on a path in it and a writer over that document's tool, in this order, so
 * the writer goes first when the test ends. The usual sequence is font, newPage, drawing calls,
 * finishPage, save; buffered operators reach the page's Contents at finishPage, so content is
 * inspected after that call. The last test needs no document and checks date texts and font
 * choice, using a clock that the test sets itself.
 */
#include "pdf/doc/report_page_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/fonts/pdf_font.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// A new document saved to `target`, with its own message list.
struct NewDoc {
    // The input path is left empty and only the target and the temporary directory are given,
    // which makes the tool start a new document. The host has to be bound before the tool is
    // constructed.
    NewDoc(const fs::path& target, const fs::path& temp) {
        bindHost();
        tool =
            std::make_unique<PDFTool>(FilePath(), FilePath(target.c_str()), FilePath(temp.c_str()),
                                      &info, nullptr, nullptr, FilePath());
    }
    // Declared before tool on purpose: the tool is given a pointer to this list, and members are
    // destroyed in reverse order, so the list outlives the tool.
    AnyInfo info;
    std::unique_ptr<PDFTool> tool;
};

// The page is held just for this call. The text is returned as a string of its own, so nothing
// refers to the page after the holder is gone.
std::string pageContent(PDFTool& tool, int page) {
    PageHolder holder(tool.getPDDoc(), page);
    return contentText(holder.obj());
}

// The returned object belongs to a page that keep holds, so the caller must let keep live as long
// as it uses the object. Passing a keep that is already filled releases the earlier page once the
// new one is held.
CosObj pageObject(PDFTool& tool, int page, std::unique_ptr<PageHolder>& keep) {
    keep = std::make_unique<PageHolder>(tool.getPDDoc(), page);
    return keep->obj();
}

// The -layout option keeps words of one line on one output line, which the searches for joined
// texts depend on, and "-" sends the text to standard output. The output is UTF-8, so expected
// strings with accented letters are spelled in UTF-8 bytes even where the writer was given other
// bytes.
std::string pdftotext(const fs::path& file) {
    return fptest::runProgram({"pdftotext", "-layout", file.string(), "-"}).out;
}

// The "KRVS_CPT" numbers of the last content stream of the last page, read by qpdf.
std::string storedCursor(const fs::path& file) {
    // In qpdf's JSON version 2, j['qpdf'][1] maps keys such as "obj:5 0 R" to objects, with plain
    // objects under "value" and streams under "stream". The pages function walks the page tree
    // depth first, so its last entry is the last page in reading order. Contents may be one
    // reference or an array; for an array the last element is taken, the stream added most
    // recently. The output is two numbers with four decimals, then the filter name, or nothing
    // after the space if the stream has none.
    const char* script = R"(import json, subprocess, sys
j = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True).stdout)
objs = j['qpdf'][1]
def obj(ref):
    return objs['obj:' + ref]['value'] if 'value' in objs['obj:' + ref] else objs['obj:' + ref]
def pages(ref):
    node = obj(ref)
    if '/Kids' in node:
        out = []
        for k in node['/Kids']:
            out += pages(k)
        return out
    return [node]
last = pages(obj(objs['trailer']['value']['/Root'])['/Pages'])[-1]
contents = last['/Contents']
ref = contents[-1] if isinstance(contents, list) else contents
d = objs['obj:' + ref]['stream']['dict']
print(' '.join('%.4f' % v for v in d['/KRVS_CPT']), d.get('/Filter', ''))
)";
    return fptest::runProgram({fptest::python3(), "-c", script, file.string()}).out;
}

// The time testClock reports. It is global because the clock is handed over as a plain function,
// which cannot carry state of its own.
std::time_t gNow = 0;
std::time_t testClock() {
    return gNow;
}

} // namespace

TEST(PDFPageWriter, WritesTextPagesThatOutsideToolsRead) {
    fptest::TempDir dir;
    const fs::path file = dir / "report.pdf";
    NewDoc doc(file, dir.path());
    // The arguments after the tool are the page width and height, then margins: 50 at the left and
    // right, 72 at the top and bottom. The cursor and tab checks in these tests are computed from
    // them.
    PDFPageWriter writer(doc.tool.get(), 595.275, 841.89, 50, 50, 72, 72, 36, 36);
    EXPECT_EQ(writer.currentPage(), -1) << "a new document has no page";
    ASSERT_TRUE(writer.setFont("Helvetica", 10, "WinAnsiEncoding"));
    ASSERT_TRUE(writer.newPage(10));
    EXPECT_EQ(writer.currentPage(), 0);
    // The first baseline lies below the top margin by the value given to newPage: 841.89 - 72 - 10
    // = 759.89.
    EXPECT_DOUBLE_EQ(writer.cursorY(), 841.89 - 72 - 10);
    ASSERT_TRUE(writer.writeColumns("Left text", "Centre text", "Korvantis",
                                    PDFPageWriter::Margin::Top, 0.25));
    // Null columns are allowed and leave their place empty; here just the centre of the bottom
    // margin gets text.
    ASSERT_TRUE(writer.writeColumns(nullptr, "Page 1", nullptr, PDFPageWriter::Margin::Bottom, 0));
    // The parentheses and the backslash have a meaning inside a PDF string and must be escaped to
    // survive. The bytes FC and DF are the WinAnsi codes of two German letters. The literal is
    // split before "e" because a C++ hex escape takes in as many hex digits as follow, so DF and
    // "e" would be read as one number.
    ASSERT_TRUE(writer.showText("First line (with parentheses) \\ and Gr\xfc\xdf"
                                "e",
                                1, 0));
    const double rgb[3] = {1, 0, 0};
    ASSERT_TRUE(writer.setFillRGB(rgb));
    ASSERT_TRUE(writer.drawCircle(7.5));
    ASSERT_TRUE(writer.setFillGray(0));
    ASSERT_TRUE(writer.showText("Second line", 1, 0));
    ASSERT_TRUE(writer.tabTo(10));
    // The second argument counts the line feeds after the text. With two of them the cursor ends
    // at the left margin again, which is why the stored x is expected to be 50.
    ASSERT_TRUE(writer.showText("tabbed", 2, 0));
    // Read before finishPage, to be compared with the position that finishPage writes into the
    // stream dictionary.
    const double cursorY = writer.cursorY();
    ASSERT_TRUE(writer.finishPage());
    ASSERT_TRUE(doc.tool->save(PDFTool::Save::Full)) << messages(doc.info);
    EXPECT_EQ(checkAll(file), "");
    const std::string text = pdftotext(file);
    for (const char* line : {"Left text", "Centre text", "Korvantis", "Page 1",
                             "First line (with parentheses) \\ and Gr\xc3\xbc\xc3\x9f"
                             "e",
                             "Second line", "tabbed"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // The cursor of the finished page is kept in the stream, which is compressed.
    const std::string stored = storedCursor(file);
    EXPECT_NEAR(std::atof(stored.c_str()), 50.0, 1e-4) << stored;
    // The output starts with x, so the search for the first space finds the start of y; atof skips
    // that space. The values are printed with four decimals, hence the tolerance of 1e-4.
    EXPECT_NEAR(std::atof(stored.c_str() + stored.find(' ')), cursorY, 1e-4) << stored;
    EXPECT_NE(stored.find("/FlateDecode"), std::string::npos) << stored;
    const std::string fonts = fptest::runProgram({"pdffonts", file.string()}).out;
    EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
}

TEST(PDFPageWriter, AttachingAgainContinuesTheLastPage) {
    fptest::TempDir dir;
    const fs::path file = dir / "log.pdf";
    double x = 0, y = 0;
    {
        // The inner block ends the first writer and its tool before the same file is opened again,
        // so the second session can learn the position from the file alone.
        NewDoc doc(file, dir.path());
        PDFPageWriter writer(doc.tool.get(), 612, 792, 50, 50, 72, 72, 36, 36);
        ASSERT_TRUE(writer.setFont("Helvetica", 10, "WinAnsiEncoding"));
        ASSERT_TRUE(writer.newPage(10));
        ASSERT_TRUE(writer.showText("one", 1, 0));
        // No line feed follows "two", so the saved cursor stands in the middle of a line, right
        // after the word. This lets the test tell a restored x from a mere return to the left
        // margin.
        ASSERT_TRUE(writer.showText("two", 0, 0));
        x = writer.cursorX();
        y = writer.cursorY();
        ASSERT_TRUE(writer.finishPage());
        ASSERT_TRUE(doc.tool->save(PDFTool::Save::Full));
    }
    AnyInfo info;
    // Input and output are the same path here, which the incremental save further down relies on:
    // it appends to the file that was opened.
    auto tool = std::make_unique<PDFTool>(FilePath(file.c_str()), FilePath(file.c_str()),
                                          FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                                          FilePath());
    PDFPageWriter writer(tool.get(), 612, 792, 50, 50, 72, 72, 36, 36);
    // Constructing the writer on a document with pages is enough to attach to the last one;
    // newPage is not called in this session.
    EXPECT_EQ(writer.currentPage(), 0);
    EXPECT_NEAR(writer.cursorX(), x, 1.0 / 65536);
    EXPECT_NEAR(writer.cursorY(), y, 1.0 / 65536);
    // The count is 1 before any setFont call, so the font was picked up from the resources of the
    // existing page.
    ASSERT_EQ(writer.fontCount(), 1);
    // The font of the earlier page is reused, a new one numbered after it.
    ASSERT_TRUE(writer.setFont("Helvetica", 10, "WinAnsiEncoding"));
    EXPECT_STREQ(ASAtomGetString(writer.currentFont()->name()), "F1");
    ASSERT_TRUE(writer.setFont("Courier", 10, "WinAnsiEncoding"));
    EXPECT_STREQ(ASAtomGetString(writer.currentFont()->name()), "F2");
    // The text starts with a space and continues at the restored cursor. If the position were
    // lost, the joined "two three" would not be found in the extracted line.
    ASSERT_TRUE(writer.showText(" three", 1, 0));
    ASSERT_TRUE(writer.finishPage());
    {
        std::unique_ptr<PageHolder> keep;
        CosObj contents = pdfDictGet(pageObject(*tool, 0, keep), "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosArray);
        // One stream from the first session and one from this one: continuing a page appends a
        // stream and leaves the earlier one in place.
        EXPECT_EQ(CosArrayLength(contents), 2);
    }
    ASSERT_TRUE(tool->save(PDFTool::Save::Incremental)) << messages(info);
    tool.reset();
    EXPECT_EQ(checkAll(file), "");
    const std::string text = pdftotext(file);
    EXPECT_NE(text.find("two three"), std::string::npos) << text;
    const std::string fonts = fptest::runProgram({"pdffonts", file.string()}).out;
    EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
}

TEST(PDFPageWriter, ContentStreamsAndTheirEdges) {
    fptest::TempDir dir;
    const fs::path file = dir / "edges.pdf";
    NewDoc doc(file, dir.path());
    PDFPageWriter writer(doc.tool.get(), 612, 792, 50, 50, 72, 72, 36, 36);
    ASSERT_TRUE(writer.setFont("Helvetica", 10, "WinAnsiEncoding"));
    // 200 bytes stay plain, 201 are compressed; nothing buffered adds no stream.
    struct Case {
        size_t bytes;
        bool compressed;
    } cases[] = {{200, false}, {201, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_TRUE(writer.newPage(10));
        // Exactly c.bytes long: for 200 it is 199 spaces and a newline. White space is valid page
        // content and draws nothing, so the length can be chosen freely.
        const std::string body = std::string(c.bytes - 1, ' ') + "\n";
        ASSERT_TRUE(writer.buffer().Write(body.c_str()));
        ASSERT_TRUE(writer.finishPage());
        std::unique_ptr<PageHolder> keep;
        CosObj contents = pdfDictGet(pageObject(*doc.tool, writer.currentPage(), keep), "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosArray);
        // finishPage appends, so the stream just written is the last element, whatever stands
        // before it.
        CosObj stream = CosArrayGet(contents, CosArrayLength(contents) - 1);
        EXPECT_EQ(pdfDictKnown(CosStreamDict(stream), "Filter"), c.compressed);
    }
    std::unique_ptr<PageHolder> keep;
    CosObj page = pageObject(*doc.tool, writer.currentPage(), keep);
    const int before = CosArrayLength(pdfDictGet(page, "Contents"));
    // The buffer was emptied by the finishPage in the loop. A second call succeeds but must not
    // add an empty stream, so the array length stays the same.
    ASSERT_TRUE(writer.finishPage());
    EXPECT_EQ(CosArrayLength(pdfDictGet(page, "Contents")), before);

    // A page whose Contents was one stream keeps it first.
    CosObj old = pdfNewTextStream(doc.tool->getCosDoc(), std::string("0 0 1 1 re f\n"),
                                  StreamPacking::Plain);
    ASSERT_TRUE(writer.newPage(10));
    {
        std::unique_ptr<PageHolder> k;
        CosObj p = pageObject(*doc.tool, writer.currentPage(), k);
        // Puts a single stream directly under Contents, behind the writer's back. finishPage then
        // has to turn the entry into an array of the old stream followed by its own; in another
        // order the old rectangle would be painted over the new text.
        pdfDictPut(p, "Contents", old);
        ASSERT_TRUE(writer.showText("after", 0, 0));
        ASSERT_TRUE(writer.finishPage());
        CosObj contents = pdfDictGet(p, "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosArray);
        ASSERT_EQ(CosArrayLength(contents), 2);
        EXPECT_TRUE(CosObjEqual(CosArrayGet(contents, 0), old));
    }

    // Font sizes: 4 at least.
    ASSERT_TRUE(writer.newPage(10));
    // The size asked for and the size the writer then reports: 3 is raised to 4, while 4 and the
    // fractional 4.5 are taken as they are. The last entry leaves size 10 set for the steps below.
    struct Size {
        double asked, used;
    } sizes[] = {{3, 4}, {4, 4}, {4.5, 4.5}, {10, 10}};
    for (const Size& s : sizes) {
        ASSERT_TRUE(writer.setFont("Helvetica", s.asked, "WinAnsiEncoding"));
        EXPECT_DOUBLE_EQ(writer.fontSize(), s.used) << s.asked;
    }
    // Tab columns: 0 is the left edge, 20 the right edge, a column left of the cursor starts a
    // new line first.
    ASSERT_TRUE(writer.tabTo(0));
    EXPECT_NEAR(writer.cursorX(), 50, 1e-9);
    const double lineY = writer.cursorY();
    ASSERT_TRUE(writer.tabTo(20));
    // The text area is 612 - 50 - 50 = 512 wide and divided into 20 columns, so column n lies at
    // 50 + 512 * n / 20. Column 20 gives 562 and column 5 gives 178.
    EXPECT_NEAR(writer.cursorX(), 562, 1e-9);
    // The cursor stands at 562, right of column 5 at 178, so a line feed comes first. At font size
    // 10 it is 12 high.
    ASSERT_TRUE(writer.tabTo(5));
    EXPECT_NEAR(writer.cursorX(), 50 + 512.0 * 5 / 20, 1e-9);
    EXPECT_NEAR(writer.cursorY(), lineY - 12, 1e-9);
    // Line feeds report false once the baseline is below the bottom limit, and still move.
    int lines = 0;
    // The page starts at 792 - 72 - 10 = 710 and the tab above moved down to 698. After 52 feeds
    // of 12 the baseline is at 74, still within the limit of 72; the next feed moves it to 62 and
    // returns false. The cursor therefore ends less than one line feed below the limit, which the
    // two checks after the loop test.
    while (writer.newLine())
        ++lines;
    EXPECT_LT(writer.cursorY(), 72);
    EXPECT_GE(writer.cursorY(), 72 - 12);
    EXPECT_GT(lines, 40);
    // An empty image box writes nothing.
    PDFXObject form(doc.tool->getCosDoc());
    form.setName(atom("Img1"));
    const double imageBox[4] = {0, 0, 1, 1};
    // Left and right are both 100, so the box has a height but no width.
    double empty[4] = {100, 100, 100, 200};
    const int64_t written = writer.buffer().totalWritten();
    // The open text object is closed first, so that the bytes this may write are counted before
    // the call under test. Otherwise they could be taken for output of drawImage.
    ASSERT_TRUE(writer.endText());
    const int64_t closed = writer.buffer().totalWritten();
    EXPECT_FALSE(writer.drawImage(form, empty, imageBox, imageBox));
    EXPECT_EQ(writer.buffer().totalWritten(), closed);
    EXPECT_GE(closed, written);
    // A source box twice as wide as high in a square target: the target shrinks in height.
    double target[4] = {100, 100, 300, 300};
    const double source[4] = {0, 0, 2, 1};
    const double image[4] = {0, 0, 2, 1};
    ASSERT_TRUE(writer.drawImage(form, target, image, source));
    EXPECT_DOUBLE_EQ(target[1], 200);
    EXPECT_DOUBLE_EQ(target[2], 300);
    ASSERT_TRUE(writer.finishPage());
    const std::string content = pageContent(*doc.tool, writer.currentPage());
    // The clip takes x, y, width and height of the fitted box; the matrix then stretches the unit
    // square of the image to 200 by 100 and moves it to (100, 200). The closing Q ends the clip
    // and the matrix, so later content is not affected.
    EXPECT_NE(content.find("100.00 200.00 200.00 100.00 re W n\n200.00 0 0 100.00 100.00 "
                           "200.00 cm\n/Img1 Do\nQ\n"),
              std::string::npos)
        << content;
    ASSERT_TRUE(doc.tool->save(PDFTool::Save::Full));
    EXPECT_EQ(checkAll(file), "");
}

TEST(PDFPageWriter, ColumnsAlignAndLongTextsAreWrittenWhole) {
    fptest::TempDir dir;
    const fs::path file = dir / "columns.pdf";
    NewDoc doc(file, dir.path());
    PDFPageWriter writer(doc.tool.get(), 612, 792, 50, 50, 72, 72, 36, 36);
    ASSERT_TRUE(writer.setFont("Helvetica", 10, "WinAnsiEncoding"));
    ASSERT_TRUE(writer.newPage(10));
    // The widths are measured with the font and size used for writing, so they can serve to
    // compute the expected offsets below.
    const double centre = writer.textWidth("centre", 0);
    const double right = writer.textWidth("right", 0);
    EXPECT_GT(centre, 20);
    EXPECT_TRUE(writer.writeColumns(nullptr, "centre", nullptr, PDFPageWriter::Margin::Top, 0));
    EXPECT_TRUE(writer.writeColumns(nullptr, nullptr, "right", PDFPageWriter::Margin::Bottom, 0));
    // A line of 2,000 bytes that all need octal escapes, and one of 40,000.
    std::string high;
    // The bytes run from C0 to DF and repeat. An octal escape is four characters, a backslash and
    // three digits, so this line takes 8,000 bytes in the content stream.
    for (int i = 0; i < 2000; ++i)
        high.push_back(static_cast<char>(0xC0 + i % 32));
    ASSERT_TRUE(writer.showText(high.c_str(), 1, 0));
    const std::string huge(40000, 'x');
    ASSERT_TRUE(writer.showText(huge.c_str(), 1, 0));
    ASSERT_TRUE(writer.finishPage());
    const std::string content = pageContent(*doc.tool, 0);
    char line[64];
    // The offset is written in units of the font size, hence the division by 10. The centred text
    // starts at half of the space left over in the 512 wide line, the right one at the whole of
    // it.
    std::snprintf(line, sizeof line, "%.2f 0 Td\n", (512 - centre) * 0.5 / 10);
    EXPECT_NE(content.find(line), std::string::npos) << line << content.substr(0, 400);
    std::snprintf(line, sizeof line, "%.2f 0 Td\n", (512 - right) / 10);
    EXPECT_NE(content.find(line), std::string::npos) << line;
    // The 40,000 letters must stand in one string with its operator directly behind it. The two
    // searches that follow look for an operator cut off from its string, as it would be if a long
    // text were written in pieces.
    EXPECT_NE(content.find("(" + huge + ")Tj"), std::string::npos);
    EXPECT_EQ(content.find(" Tj"), std::string::npos) << "every Tj has its string";
    EXPECT_EQ(content.find("\nTj"), std::string::npos) << "every Tj has its string";
    ASSERT_TRUE(doc.tool->save(PDFTool::Save::Full));
    EXPECT_EQ(checkAll(file), "");
    const std::string text = pdftotext(file);
    // C0, C1 and C2 are the first bytes of the long line. In WinAnsi they are the capital A with
    // grave, acute and circumflex, searched for here in UTF-8.
    EXPECT_NE(text.find("\xc3\x80\xc3\x81\xc3\x82"), std::string::npos);
    // The centre text stands in the middle of the line, the right one at the right edge.
    const auto r = fptest::runProgram({"pdftotext", "-bbox", file.string(), "-"});
    const size_t at = r.out.find(">centre<");
    ASSERT_NE(at, std::string::npos) << r.out;
    // In the -bbox output the coordinates are attributes of the word element, before its text. The
    // backward search from the text finds the start of that element, and the substring holds its
    // attributes alone. The 6 added below skips xMin=" or xMax=" to reach the digits.
    const std::string word = r.out.substr(r.out.rfind("<word", at), at - r.out.rfind("<word", at));
    const double xMin = std::atof(word.c_str() + word.find("xMin=\"") + 6);
    const double xMax = std::atof(word.c_str() + word.find("xMax=\"") + 6);
    // The middle of the line is 50 + 512 / 2 = 306. One point of tolerance is left for rounding in
    // the stream and in the tool.
    EXPECT_NEAR((xMin + xMax) / 2, 306, 1.0) << word;
}

TEST(PDFPageWriter, BackgroundsIconsAndFonts) {
    fptest::TempDir dir;
    // A background source of two pages, and an icon file with images Im1 to Im4.
    const fs::path source = dir / "background.pdf";
    makePdf(source, 2);
    const fs::path icons = dir / "icons.pdf";
    {
        // Builds the icon file by hand: four images of one pixel with 8-bit gray, placed in the
        // resources of the single page. No page content is needed, since the icons are looked up
        // as resources.
        TestDoc doc(1);
        CosDoc c = doc.cos();
        CosObj xobjects = CosNewDict(c, false, 4);
        for (int i = 1; i <= 4; ++i) {
            CosObj attrs = CosNewDict(c, false, 6);
            pdfDictPut(attrs, "Type", CosNewName(c, false, atom("XObject")));
            pdfDictPut(attrs, "Subtype", CosNewName(c, false, atom("Image")));
            pdfDictPut(attrs, "Width", CosNewInteger(c, false, 1));
            pdfDictPut(attrs, "Height", CosNewInteger(c, false, 1));
            pdfDictPut(attrs, "ColorSpace", CosNewName(c, false, atom("DeviceGray")));
            pdfDictPut(attrs, "BitsPerComponent", CosNewInteger(c, false, 8));
            // Each image gets a gray value of its own: 50, 100, 150 and 200 for Im1 to Im4.
            const std::string pixel(1, static_cast<char>(i * 50));
            std::string key = "Im" + std::to_string(i);
            pdfDictPut(xobjects, key.c_str(), pdfNewTextStreamWith(c, pixel, attrs));
        }
        CosObj res = CosNewDict(c, false, 1);
        pdfDictPut(res, "XObject", xobjects);
        pdfDictPut(doc.page(0), "Resources", res);
        doc.save(icons);
    }
    const fs::path file = dir / "out.pdf";
    NewDoc doc(file, dir.path());
    ToolOnFile background(source);
    PDFPageWriter writer(doc.tool.get(), 612, 792, 50, 50, 72, 72, 36, 36);
    // A file that cannot be opened yields false, and the writer can still load icons from another
    // file afterwards.
    EXPECT_FALSE(writer.loadIcons((dir / "missing.pdf").c_str()));
    ASSERT_TRUE(writer.loadIcons(icons.c_str()));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(writer.hasIcon(i)) << i;
    // A negative page is the first page; one past the end the last.
    ASSERT_TRUE(writer.setBackgroundPage(*background.tool, -3));
    ASSERT_TRUE(writer.hasBackground());
    ASSERT_TRUE(writer.setFont("Helvetica", 10, "WinAnsiEncoding"));
    ASSERT_TRUE(writer.newPage(10));
    ASSERT_TRUE(writer.drawIcon0(7.5));
    ASSERT_TRUE(writer.drawIcon2(7.5));
    ASSERT_TRUE(writer.showText("icons", 1, 0));
    ASSERT_TRUE(writer.finishPage());
    const std::string content = pageContent(*doc.tool, 0);
    // rfind with position 0 matches at the very start or not at all, so this is a test for a
    // prefix. A scaled background would put a matrix before the Do operator.
    EXPECT_EQ(content.rfind("/FBg Do\n", 0), 0u)
        << "a background of the page's size is not scaled: " << content.substr(0, 80);
    EXPECT_NE(content.find("/Im0 Do"), std::string::npos);
    EXPECT_NE(content.find("/Im2 Do"), std::string::npos);
    ASSERT_TRUE(writer.setBackgroundPage(*background.tool, 7));
    ASSERT_TRUE(writer.newPage(10));
    ASSERT_TRUE(writer.showText("page two", 1, 0));
    ASSERT_TRUE(writer.finishPage());
    ASSERT_TRUE(doc.tool->save(PDFTool::Save::Full)) << messages(doc.info);
    EXPECT_EQ(checkAll(file), "");
    // The file's Im2 is icon 0: its gray 100 is drawn under the first icon.
    const std::string images = fptest::runProgram({"pdfimages", "-list", file.string()}).out;
    EXPECT_NE(images.find("image       1     1  gray"), std::string::npos) << images;
}

TEST(PDFPageWriter, CJKFontsComeFromTheFontFile) {
    fptest::TempDir dir;
    const fs::path file = dir / "cjk.pdf";
    NewDoc doc(file, dir.path());
    PDFPageWriter writer(doc.tool.get(), 612, 792, 50, 50, 72, 72, 36, 36);
    // Page 2 of the font file for Japanese; other languages have none there.
    const fs::path cjk = fptest::binaryDir() / "resources/CJKFonts.pdf";
    // Language 9 is refused by this loader; the UTF-8 test below loads it with loadLanguageFont
    // instead.
    EXPECT_FALSE(writer.loadCJKFont(cjk.c_str(), 9));
    ASSERT_TRUE(writer.loadCJKFont(cjk.c_str(), 5));
    EXPECT_EQ(writer.language(), 5);
    ASSERT_TRUE(writer.setFont("KozMinPr6N-Regular", 10, "90ms-RKSJ-H"));
    ASSERT_TRUE(writer.currentFont()->isType0());
    ASSERT_TRUE(writer.newPage(10));
    // "Nihongo" in code page 932.
    ASSERT_TRUE(writer.showText("\x93\xfa\x96\x7b\x8c\xea ABC", 1, 0));
    ASSERT_TRUE(writer.finishPage());
    ASSERT_TRUE(doc.tool->save(PDFTool::Save::Full)) << messages(doc.info);
    EXPECT_EQ(checkAll(file), "");
    const std::string fonts = fptest::runProgram({"pdffonts", file.string()}).out;
    EXPECT_NE(fonts.find("KozMinPr6N-Regular"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Type 0"), std::string::npos) << fonts;
    const std::string text = pdftotext(file);
    EXPECT_NE(text.find("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ABC"), std::string::npos) << text;
}

// UTF-8 text over a Latin font, a Russian report's font and a Japanese one: each letter the
// font holds in its own font, the others in the font file's fallback fonts (Chinese, Japanese
// and Korean over their UCS-2 CMaps, embedded as subsets of installed faces; the Unicode font
// for the other scripts), the line measured as written; pdftotext reads every letter back, and
// every font but the standard one is embedded (pdffonts). Bytes that are no UTF-8 are read as
// Windows-1252.
TEST(PDFPageWriter, UTF8TextShowsEveryLetterInAFontThatHoldsIt) {
    const fs::path cjk = fptest::binaryDir() / "resources/CJKFonts.pdf";
    // Latin with an umlaut, Cyrillic, Chinese, Korean, Japanese kana and a Greek letter in one
    // line. No font used here is expected to hold them all, so the writer has to change fonts
    // within the line.
    const std::string mixed = "Gr\xC3\xBCn \xD0\x96\xD1\x83\xD0\xBA \xE9\x87\x91\xE8\x89\xB2 "
                              "\xED\x95\x9C\xEA\xB5\xAD \xE3\x81\x8B\xE3\x81\xAA \xCE\xA9";
    struct Case {
        const char* what;
        int language; // the writer's font: 0 Helvetica, 9 the Russian font, 5 the Japanese
        int fonts;    // the fonts written, the standard one aside
    } cases[] = {{"a Latin font", 0, 4},
                 {"a Russian report's font", 9, 5},
                 {"a Japanese font", 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir dir;
        const fs::path file = dir / "utf8.pdf";
        NewDoc doc(file, dir.path());
        PDFPageWriter writer(doc.tool.get(), 612, 792, 50, 50, 72, 72, 36, 36);
        // Switches the meaning of the text bytes before a font is set or text is measured, and
        // names the file the fallback fonts come from.
        writer.setTextBytes(PDFPageWriter::TextBytes::UTF8, cjk.c_str());
        if (c.language == 5) {
            ASSERT_TRUE(writer.loadCJKFont(cjk.c_str(), 5));
            ASSERT_TRUE(writer.setFont("KozMinPr6N-Regular", 10, "90ms-RKSJ-H"));
        } else if (c.language == 9) {
            ASSERT_TRUE(writer.loadLanguageFont(cjk.c_str(), 9));
            // The null name and encoding stand for the language font loaded just before.
            ASSERT_TRUE(writer.setFont(nullptr, 10, nullptr));
        } else {
            ASSERT_TRUE(writer.setFont("Helvetica", 10, "WinAnsiEncoding"));
        }
        ASSERT_TRUE(writer.newPage(10));
        const double width = writer.textWidth(mixed.c_str(), 0);
        const double x = writer.cursorX();
        ASSERT_TRUE(writer.showText(mixed.c_str(), 0, 0));
        // Measuring and writing must split the text into the same fonts. If they differed, the
        // cursor would move by another amount than textWidth reported, and aligned columns would
        // be misplaced.
        EXPECT_NEAR(writer.cursorX() - x, width, 0.01);
        EXPECT_GT(width, 10 * 5);
        ASSERT_TRUE(writer.newLine());
        // E9 would begin a sequence of three bytes in UTF-8, but a space follows, so the string is
        // not valid UTF-8. It is then read as Windows-1252, where E9 is the e with acute accent.
        ASSERT_TRUE(writer.showText("Caf\xE9 au lait", 1, 0));
        ASSERT_TRUE(writer.finishPage());
        // Called after the last text, when the letters to embed are known, and before save, so
        // that the fonts get into the file.
        writer.embedShownCJKFonts();
        ASSERT_TRUE(doc.tool->save(PDFTool::Save::Full)) << messages(doc.info);
        EXPECT_EQ(checkAll(file), "");
        const std::string text = pdftotext(file);
        EXPECT_NE(text.find(mixed), std::string::npos) << text;
        EXPECT_NE(text.find("Caf\xC3\xA9 au lait"), std::string::npos) << text;
        const std::string fonts = fptest::runProgram({"pdffonts", file.string()}).out;
        int rows = 0;
        std::istringstream in(fonts);
        // pdffonts prints a heading that begins with "name" and a line of dashes before the fonts.
        // These and empty lines are skipped, so rows counts fonts.
        for (std::string row; std::getline(in, row);) {
            // The standard fonts' programs are the report's to embed.
            if (row.rfind("name", 0) == 0 || row.rfind("---", 0) == 0 || row.empty() ||
                row.rfind("Helvetica", 0) == 0)
                continue;
            ++rows;
            EXPECT_NE(row.find(" yes "), std::string::npos) << row;
        }
        EXPECT_EQ(rows, c.fonts) << fonts;
    }
}

TEST(PDFPageWriter, DatesAndReportFonts) {
    // The expected texts are in UTC, so the local time zone of the process is fixed first; tzset
    // makes the C library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    setReportClock(testClock);
    // 16 December 2026 00:30:00 and 12:05:09 UTC.
    const std::time_t midnight = 1797381000, noon = 1797422709;
    // Both ends of the 12-hour clock are covered: 00:30 is written as 12:30 AM and 12:05 stays 12
    // with PM, while 13:05 becomes 01:05 PM. Languages 0 and 9 use this form with the month first;
    // 1 and 8 put the day first and count 24 hours.
    struct Expect {
        std::time_t when;
        int language;
        const char* text;
    } expects[] = {{midnight, 0, "12/16/2026 12:30:00 AM"},
                   {noon, 0, "12/16/2026 12:05:09 PM"},
                   {noon + 3600, 9, "12/16/2026 01:05:09 PM"},
                   {midnight, 1, "16.12.2026 00:30:00"},
                   {noon, 8, "16.12.2026 12:05:09"}};
    for (const Expect& e : expects) {
        gNow = e.when;
        char out[32];
        formatDateTime(e.language, out, sizeof out);
        EXPECT_STREQ(out, e.text) << e.language;
    }
    // Takes testClock out again, so that tests run later in the same process do not get the fixed
    // time.
    setReportClock(nullptr);
    struct Font {
        int language;
        const char* font;
        const char* emphasis;
        const char* encoding;
    } fonts[] = {{0, "Helvetica", "Helvetica-Bold", "WinAnsiEncoding"},
                 {1, "Helvetica", "Helvetica-Bold", "WinAnsiEncoding"},
                 {5, "KozMinPr6N-Regular", "KozMinPr6N-Regular", "90ms-RKSJ-H"},
                 {6, "AdobeSongStd-Light", "AdobeSongStd-Light", "GBK-EUC-H"},
                 {7, "AdobeMyungjoStd-Medium", "AdobeMyungjoStd-Medium", "KSCms-UHC-H"},
                 {9, "Arial", "Arial", "Identity-H"},
                 {10, "Leelawadee", "Leelawadee", "Identity-H"},
                 {12, "Arial", "Arial", "Identity-H"}};
    for (const Font& f : fonts) {
        char encoding[32], name[32], emphasis[32];
        // The encoding comes first, before the two font names. The longest name in the table has
        // 22 characters, so 32 bytes hold it with its terminator. Languages with a font of their
        // own use the same face for emphasis, while the Helvetica ones get the bold face.
        selectReportFont(f.language, encoding, name, emphasis);
        EXPECT_STREQ(name, f.font) << f.language;
        EXPECT_STREQ(emphasis, f.emphasis) << f.language;
        EXPECT_STREQ(encoding, f.encoding) << f.language;
    }
}
