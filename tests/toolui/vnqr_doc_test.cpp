/*
 * Exercises VNQRDoc in two ways: by the trace lines it writes from collected messages, and by the
 * PDF it builds. The first test fills a builder's message collector, calls LogMessages and
 * compares the captured records with expected texts and levels. The second builds two pages in a
 * new document, then saves it and has outside programs check its structure, information, opacity
 * and rendering. In both, the document must outlive the builder working on it, which the scopes
 * and declaration order ensure.
 */
#include "toolui/vnqr_doc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/any_info.h"
#include "jobticket/support/trace_capture.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/support/render_oracles.h"

namespace {

// One entry for the collector. Severities 0, 1 and 2 come out as the levels TEST, WARNING and
// ERROR; a null text means the code came without a detail.
struct Message {
    int severity;
    uint16_t code;
    const char* text;
};

// Records ending in the text at the level.
int lineCount(const jttest::TraceCapture& trace, const std::wstring& text,
              const std::wstring& level) {
    int n = 0;
    // Records are taken by value because their line ends are cut off before comparing.
    for (std::wstring r : trace.records()) {
        while (!r.empty() && (r.back() == L'\n' || r.back() == L'\r'))
            r.pop_back();
        // The size test comes first, since the subtraction after it would wrap for a shorter
        // record. Matching only the end keeps "PDF parsing failed" from also counting the line
        // that goes on with ", command = Tj".
        n += r.size() >= text.size() && r.compare(r.size() - text.size(), text.size(), text) == 0 &&
             r.find(level + L" ") != std::wstring::npos;
    }
    return n;
}

// Closes its document when it goes out of scope. Declare it before the builder that uses it, so
// that the builder is destroyed first.
struct NewDoc {
    PDDoc doc = PDDocCreate();
    ~NewDoc() { PDDocClose(doc); }
};

} // namespace

// The collected codes become the builder's trace lines, by severity; runs of separated pages
// become one line.
TEST(VNQRDoc, LogsTheCollectedMessagesAsLines) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* what;
        std::vector<Message> messages;
        std::vector<std::pair<std::wstring, std::wstring>> lines; // text, level
    };
    // In the first case pages 3, 4, 5, 6 and 9 give one line from first to last page, the gap not
    // shown, and the single entry of severity 1 makes the whole line a WARNING.
    const Case cases[] = {
        {"run of five separated pages",
         {{0, 216, "3"}, {0, 216, "4"}, {0, 216, "5"}, {0, 216, "6"}, {1, 216, "9"}},
         {{L"AI_INFOPages [3 .. 9] are separated", L"WARNING"}}},
        {"one separated page, then another code",
         {{2, 216, "7"}, {0, 201, nullptr}},
         {{L"AI_INFOPage 7 is separated", L"ERROR"},
          {L"AI_INFO: PDF resource not found", L"TEST"}}},
        {"parsing failed without and with a command",
         {{2, 200, nullptr}, {2, 200, "Tj"}},
         {{L"AI_INFOPDF parsing failed", L"ERROR"},
          {L"AI_INFOPDF parsing failed, command = Tj", L"ERROR"}}},
        {"a warning about a missing resource",
         {{1, 201, "x"}},
         {{L"AI_INFOPDF resource not found", L"WARNING"}}},
        {"the other codes",
         {{0, 53, "a.pdf"},
          {0, 53, nullptr},
          {1, 202, nullptr},
          {2, 206, nullptr},
          {2, 217, nullptr},
          {1, 999, "odd"}},
         {{L"AI_INFO: Cannot open file: a.pdf", L"TEST"},
          {L"AI_INFO: Cannot open file: ???", L"TEST"},
          {L"AI_INFOPDF image not okay", L"WARNING"},
          {L"AI_INFOPDF format version not supported", L"ERROR"},
          {L"AI_INFOIllegal or not supported internal PDF function", L"ERROR"},
          {L"AI_INFO Text: odd", L"WARNING"}}},
        {"severities above 2 are not written", {{3, 201, nullptr}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDoc d;
        VNQRDoc builder(d.doc);
        for (const Message& m : c.messages)
            builder.messages()->addMessage(m.severity, m.code, m.text, kInfoAddNew);
        // Capturing starts after the builder is made, so the lines of its construction are not
        // among the records.
        jttest::TraceCapture trace;
        builder.LogMessages();
        int lines = 0;
        for (const std::wstring& r : trace.records())
            lines += r.find(L"VNQRDoc::VNQRDoc") != std::wstring::npos;
        // The total catches surplus lines, which the search for expected texts would miss; for
        // severity 3, with no expected lines, it is the only effective check.
        EXPECT_EQ(lines, int(c.lines.size())) << trace.all();
        for (const auto& [text, level] : c.lines)
            EXPECT_EQ(lineCount(trace, text, level), 1) << text << "\n" << trace.all();
        // The collector keeps its messages: a second call logs them again.
        builder.LogMessages();
        int again = 0;
        for (const std::wstring& r : trace.records())
            again += r.find(L"VNQRDoc::VNQRDoc") != std::wstring::npos;
        // The capture keeps the earlier records, so the count doubles: the case with six other
        // codes goes from 6 to 12.
        EXPECT_EQ(again, 2 * lines);
    }
    // This capture surrounds the inner scope so that it also hears the destructor's message.
    jttest::TraceCapture trace;
    {
        NewDoc d;
        VNQRDoc builder(d.doc);
    }
    EXPECT_EQ(trace.count(L"PDFTool creation successful", L"TEST"), 1);
    EXPECT_EQ(trace.count(L"VNQRDoc successfully deleted", L"TEST"), 1);
}

// Pages, placed pages, proof rectangles, document information and opacity reach the file;
// output intents are copied only into a document without its own.
TEST(VNQRDoc, BuildsAnOutputDocument) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    PDDoc sourceDoc = rendertest::openDocument(rendertest::pageFile("rl_spots.pdf"));
    ASSERT_NE(sourceDoc, nullptr);
    NewDoc out;
    {
        // Both builders end with this scope, before the output is saved and before the source
        // document is closed.
        VNQRDoc source(sourceDoc);
        VNQRDoc builder(out.doc);
        const double media[4] = {0, 0, 600, 400};
        // The result is the zero-based index of the new page: -1 gives page 0 in the empty
        // document, and 0 gives page 1 behind it.
        EXPECT_EQ(builder.CreatePage(media, -1), 0);
        EXPECT_EQ(builder.CreatePage(media, 0), 1);
        const double rect[4] = {0, 0, 320, 260};
        // A PDF matrix of scale 1 and shift (20, 20): the 320 by 260 area lands at 20 to 340
        // across and 20 to 280 up, inside the 600 by 400 page.
        const double at[6] = {1, 0, 0, 1, 20, 20};
        EXPECT_TRUE(builder.AddPageContent(source, 0, 0, rect, at, PDFTool::kOwnCopyCache));
        const double proof[4] = {300, 50, 500, 350};
        EXPECT_TRUE(builder.AddProofRect(1, proof, nullptr, 1.0, 1.0, 0.0));
        // Set after the content was placed, yet it has to govern that content; the script below
        // therefore looks for it at the very start of the page.
        builder.SetPageOpacity(0, 0.5);
        EXPECT_TRUE(builder.SetDocInfo(L"Creator \u00e9", L"Producer", L"Title"));
        double box[4] = {};
        EXPECT_TRUE(builder.GetPageBox(1, "MediaBox", box, PDFTool::BoxAs::Written));
        EXPECT_DOUBLE_EQ(box[2], 600);
        // A box the page does not have is reported as missing, not replaced by the MediaBox.
        EXPECT_FALSE(builder.GetPageBox(1, "TrimBox", box, PDFTool::BoxAs::Written));
        EXPECT_FALSE(builder.CopyOutputIntents(source)); // the source has none
    }
    const std::filesystem::path file = dir / "out.pdf";
    rendertest::documentState(out.doc, dir.path());
    std::filesystem::copy_file(dir / "state.pdf", file);
    // qpdf returns 0 only without errors and without warnings, so even a repairable flaw fails
    // here.
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const fptest::RunResult info = fptest::runProgram({"pdfinfo", file.string()});
    EXPECT_NE(info.out.find("Creator:         Creator \xc3\xa9"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
    // The translucent page: a fill opacity of 0.5 set first on page 1; page 2 keeps its own
    // (opaque) state of the proof ink.
    const std::string script = R"(import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    states = page.obj.Resources.get("/ExtGState", {})
    values = sorted(float(states[k].get("/ca", 1)) for k in states.keys())
    first = page.obj.Contents[0].read_bytes().decode() if isinstance(page.obj.Contents, pikepdf.Array) else ""
    print(values, "gs" in first.split("\n")[0])
)";
    // For each page the script prints the sorted fill opacities, counting a state without /ca as
    // 1, and whether the first line of the first content stream sets a graphics state.
    fptest::writeFile(dir / "opacity.py", script);
    const fptest::RunResult opacity =
        fptest::runProgram({fptest::python3(), (dir / "opacity.py").string(), file.string()});
    EXPECT_EQ(opacity.out, "[0.5] True\n[1.0] False\n")
        << opacity.out; // page 2: the proof ink's state
    // The placed page and the proof rectangle show in mutool's render.
    const rendertest::Picture first = rendertest::mutoolRender(file, 1, 0.5);
    const rendertest::Picture second = rendertest::mutoolRender(file, 2, 0.5);
    // Counts pixels that are not white. The limits are far below a full picture, so small
    // differences in rendering do not matter.
    int painted1 = 0, painted2 = 0;
    for (uint32_t p : first.pixels)
        painted1 += p != 0xFFFFFF;
    for (uint32_t p : second.pixels)
        painted2 += p != 0xFFFFFF;
    EXPECT_GT(painted1, 1000);
    EXPECT_GT(painted2, 100);
    // The source is not held by a NewDoc, so it has to be closed by hand.
    PDDocClose(sourceDoc);
}
