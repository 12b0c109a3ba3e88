// Report messages: merging, counting, sorting, the stored form in the checked document (read
// back by pikepdf and by the store) and the notes on the checked pages.
#include "tools/report/report_message.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/reader_boxes.h"
#include "tools/report/support/report_fixture.h"

namespace fs = std::filesystem;
using namespace reporttest;

namespace {

// Builds a finding in one expression. A null rect makes a finding without a rectangle; page counts
// from 0, and the tests pass -1 for findings of the whole document.
ReportMessage message(int severity, int group, int check, const char* text, const double* rect,
                      int page) {
    ReportMessage m;
    m.set(severity, group, check, text, rect, page);
    return m;
}

// Writes a new document of the given page count into the test's directory. The loops below call it
// again with the same name, so each round starts from a page without the entries the previous
// round added.
fs::path pagesFile(const fptest::TempDir& dir, int pages, const char* name = "doc.pdf") {
    const fs::path file = dir / name;
    costest::TestDoc doc(pages);
    doc.save(file);
    return file;
}

} // namespace

// Adds the rectangles of each case as equal findings, so the list must hold one message whatever
// happens to the rectangles. The second half checks which differences stop two findings from being
// equal, and what add returns.
TEST(ReportMessage, MergingRectanglesOfEqualFindings) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> rects;
        // Passed on to add; it bounds how many separate rectangles one message collects.
        int limit;
        size_t kept;
    };
    // Near rectangles become one: side by side leaves a gap of 14 - 10 = 4 in x, stacked a gap of
    // 4 in y, and "equal within 1" differs by 0.5 on each side. Far ones stay apart until the
    // limit is passed: with limit 5 a sixth rectangle is still kept, but the seventh is merged
    // although it lies far from the others, so the count stays at 6.
    const Case cases[] = {
        {"side by side", {{0, 0, 10, 10}, {14, 0, 30, 12}}, 5, 1},
        {"stacked within 5", {{0, 0, 10, 10}, {2, 14, 12, 20}}, 5, 1},
        {"overlapping in a row", {{0, 0, 10, 10}, {8, 3, 40, 13}}, 5, 1},
        {"equal within 1", {{0, 0, 10, 10}, {0.5, 0.5, 10.5, 10.5}}, 5, 1},
        {"far apart", {{0, 0, 10, 10}, {100, 100, 110, 110}}, 5, 2},
        {"six far apart with limit 5",
         {{0, 0, 1, 1},
          {100, 0, 101, 1},
          {200, 0, 201, 1},
          {300, 0, 301, 1},
          {400, 0, 401, 1},
          {500, 0, 501, 1}},
         5,
         6},
        {"the seventh joins the sixth",
         {{0, 0, 1, 1},
          {100, 0, 101, 1},
          {200, 0, 201, 1},
          {300, 0, 301, 1},
          {400, 0, 401, 1},
          {500, 0, 501, 1},
          {600, 300, 601, 301}},
         5,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportMessageList list;
        for (const auto& r : c.rects)
            list.add(message(3, 5, 0, "RGB", r.data(), 0), ReportMessageList::Merge::IntoEqual,
                     c.limit);
        // Stops here on a wrong count, because the next line reads element 0.
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.at(0).rects().size(), c.kept);
        // The counter goes by messages, not rectangles: six kept rectangles are still one warning.
        EXPECT_EQ(list.warnings, 1);
    }
    ReportMessageList list;
    const double r[4] = {0, 0, 1, 1};
    // The seed that the following calls are compared with.
    list.add(message(3, 5, 0, "RGB", r, 0), ReportMessageList::Merge::IntoEqual, 5);
    // An equal message without a rectangle is appended, not merged; other texts too.
    EXPECT_EQ(list.add(message(3, 5, 0, "RGB", nullptr, 0), ReportMessageList::Merge::Never, 5), 3);
    // add returns the severity of a message it appended and 0 for one it merged. Here only the
    // severity differs from the seed, which is enough for a new entry, so the result is 4.
    EXPECT_EQ(list.add(message(4, 5, 0, "RGB", r, 0), ReportMessageList::Merge::IntoEqual, 5), 4);
    EXPECT_EQ(list.add(message(3, 5, 0, "Gray", r, 0), ReportMessageList::Merge::IntoEqual, 5), 3);
    // Severity, group, check, text and page all match the seed, so this one is merged: the result
    // is 0 and the count below stays at 4.
    EXPECT_EQ(list.add(message(3, 5, 0, "RGB", r, 0), ReportMessageList::Merge::IntoEqual, 5), 0);
    EXPECT_EQ(list.count(), 4);
    // The running counters follow the appended messages: one of severity 4, and three of severity
    // 3 (the seed, the one without a rectangle and "Gray").
    EXPECT_EQ(list.errors, 1);
    EXPECT_EQ(list.warnings, 3);
}

// Spreads five messages over the document, page and object lists, so that each count and
// collection has to gather from more than one list.
TEST(ReportMessageStore, CountsAndSortsFindings) {
    ReportMessageStore store(3, 0);
    // The three squares lie 30 or more apart, so merging them into one "RGB" message keeps three
    // rectangles. That is what makes the two ways of counting below differ.
    const double r[4] = {0, 0, 1, 1}, s[4] = {50, 50, 60, 60}, t[4] = {90, 90, 99, 99};
    store.documentList().add(message(2, 0, 4, "producer", nullptr, -1),
                             ReportMessageList::Merge::Never, 5);
    store.pageList(0).add(message(4, 2, 1, "trim", nullptr, 0), ReportMessageList::Merge::Never, 5);
    store.objectList(1).add(message(3, 5, 0, "RGB", r, 1), ReportMessageList::Merge::IntoEqual, 5);
    store.objectList(1).add(message(3, 5, 0, "RGB", s, 1), ReportMessageList::Merge::IntoEqual, 5);
    store.objectList(1).add(message(3, 5, 0, "RGB", t, 1), ReportMessageList::Merge::IntoEqual, 5);
    store.objectList(2).add(message(1, 5, 6, "gray", r, 2), ReportMessageList::Merge::IntoEqual, 5);
    store.objectList(2).add(message(4, 5, 29, "black", r, 2), ReportMessageList::Merge::IntoEqual,
                            5);
    // The same finding counted both ways: three rectangles, one message.
    EXPECT_EQ(store.countGroupSeverity(5, 3, MessageCount::Rects), 3);
    EXPECT_EQ(store.countGroupSeverity(5, 3, MessageCount::Messages), 1);
    // Group 5 holds "RGB", "gray" and "black", across two pages and three severities.
    EXPECT_EQ(store.countGroupMessages(5), 3);
    // "trim" from a page list and "black" from an object list: the count crosses the kinds of
    // list.
    EXPECT_EQ(store.countSeverity(4), 2);
    EXPECT_EQ(store.countSeverity(3), 1);
    EXPECT_EQ(store.countSeverity(1), 1);
    EXPECT_EQ(store.countSeverity(2), 1);
    // A severity that no message has counts as 0.
    EXPECT_EQ(store.countSeverity(7), 0);
    EXPECT_EQ(store.countMessages(), 5);
    ReportMessage* found[10];
    // The last argument is the room in the array. The assertion guards the three reads below, as
    // entries past the returned count are not set here.
    ASSERT_EQ(store.collectGroup(5, found, 10), 3);
    // Sorted by falling severity: 4, 3, 1. "black" comes first although it was added last.
    EXPECT_EQ(found[0]->text(), "black");
    EXPECT_EQ(found[1]->text(), "RGB");
    EXPECT_EQ(found[2]->text(), "gray");
    // Indexed by severity, nonzero meaning wanted; only entry 3 is set.
    const uint8_t onlyWarnings[5] = {0, 0, 0, 1, 0};
    EXPECT_EQ(store.collectForPage(1, nullptr, onlyWarnings, found, 10), 1);
    // Page index 2 has findings of severity 1 and 4 only, so the filter leaves none.
    EXPECT_EQ(store.collectForPage(2, nullptr, onlyWarnings, found, 10), 0);
    // A page index past the three pages gives an empty result.
    EXPECT_EQ(store.collectForPage(7, nullptr, nullptr, found, 10), 0);
    // Sort order: severity down, then check, text length, text, page.
    ReportMessage a = message(3, 5, 1, "bb", nullptr, 2), b = message(3, 5, 1, "bb", nullptr, 1);
    // Everything but the page is equal, so page 2 sorts after page 1.
    EXPECT_GT(compareReportMessages(a, b), 0);
    // The shorter text wins before the page is looked at: length 1 against 2 puts page 9 ahead of
    // page 2.
    ReportMessage c = message(3, 5, 1, "a", nullptr, 9);
    EXPECT_LT(compareReportMessages(c, a), 0);
}

// Writes one report with all three kinds of list, then reads it twice: pikepdf checks the exact
// form in the file, and a new store checks that nothing is lost on the way back.
TEST(ReportMessageStore, StoredFormReadsBackAndOutsideToolsSeeIt) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = pagesFile(dir, 3);
    ReportMessageStore store(3, 1); // a German report: Windows-1252 texts
    // The literal is split because b and e are hexadecimal digits and would otherwise be taken
    // into the \xFC escape. The byte FC is stored as the UTF-8 pair C3 BC, as both readers confirm
    // below.
    store.documentList().add(message(4, 0, 0,
                                     "PDF 1.3 \xFC"
                                     "ber",
                                     nullptr, -1),
                             ReportMessageList::Merge::Never, 5);
    // The halves show the rounding of stored coordinates, away from zero: 10.5 becomes 11 and
    // -10.5 becomes -11.
    const double r[4] = {10.5, -10.5, 20, 30};
    // Ten entries make the page's array long enough to be written as an indirect object; the
    // arrays with one entry are expected to be direct.
    for (int i = 0; i < 10; ++i) {
        ReportMessage m = message(3, 5, i, "Farbe", nullptr, 1);
        store.pageList(1).add(m, ReportMessageList::Merge::Never, 5);
    }
    ReportMessage withRects = message(3, 5, 0, "RGB", r, 2);
    const double second[4] = {100, 100, 110, 110}, third[4] = {200, 100, 210, 110};
    // The rectangles are far apart, so all three survive and the stored array has 3 * 4 = 12
    // numbers, enough for it to become indirect too.
    withRects.mergeRects(message(3, 5, 0, "RGB", second, 2), 5);
    withRects.mergeRects(message(3, 5, 0, "RGB", third, 2), 5);
    store.objectList(2).add(withRects, ReportMessageList::Merge::Never, 5);
    {
        // The inner block closes the tool before other readers open its output.
        doctest::ToolOnFile t(file, dir / "out.pdf");
        // A null selection writes the findings of every page.
        ASSERT_TRUE(store.writeToDocument(*t.tool, nullptr));
        ASSERT_TRUE(t.tool->save(PDFTool::Save::Full));
    }
    EXPECT_EQ(costest::qpdfCheck(dir / "out.pdf"), "");
    // Prints one block per page: the keys and language of its report, then for each list its
    // length, whether the array is indirect, and the first message as severity, group, check,
    // page, text and rectangles.
    const auto shown =
        python("import pikepdf,sys\n"
               "p=pikepdf.open(sys.argv[1])\n"
               "for page in p.pages:\n"
               "    r=page.obj.KRVS_Tools.get('/Report')\n"
               "    if r is None:\n"
               "        print('none'); continue\n"
               "    print(sorted(r.keys()), r.get('/Lang'))\n"
               "    for k in ('/DocMsg','/PMsg','/OMsg'):\n"
               "        if k in r:\n"
               "            a=r[k]; m=a[0]\n"
               "            print(k, len(a), a.is_indirect, int(m.S), int(m.C), int(m.I), int(m.P),"
               " bytes(m.T).decode('utf-8'), list(int(x) for x in m.get('/R', [])),"
               " m.R.is_indirect if '/R' in m else '-')\n",
               {(dir / "out.pdf").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    // Language and version stand only on the first page, next to the document's messages; the
    // other pages carry just their own list.
    EXPECT_EQ(shown.out,
              "['/DocMsg', '/Lang', '/Version'] 1\n"
              "/DocMsg 1 False 4 0 0 -1 PDF 1.3 \xC3\xBC"
              "ber [] -\n"
              "['/PMsg'] None\n"
              "/PMsg 10 True 3 5 0 1 Farbe [] -\n"
              "['/OMsg'] None\n"
              "/OMsg 1 False 3 5 0 2 RGB [11, -11, 20, 30, 100, 100, 110, 110, 200, 100, 210, 110]"
              " True\n");

    doctest::ToolOnFile back(dir / "out.pdf");
    // Starts with language 0, so the 1 checked below can only come from the file.
    ReportMessageStore read(3, 0);
    ASSERT_TRUE(read.readFromDocument(*back.tool));
    EXPECT_EQ(read.language(), 1);
    // One document message, ten page messages and one object message.
    EXPECT_EQ(read.countMessages(), 12);
    // The text comes back as UTF-8, not in the code page it was added in.
    EXPECT_EQ(read.documentList().at(0).text(), "PDF 1.3 \xC3\xBC"
                                                "ber");
    EXPECT_EQ(read.objectList(2).at(0).rectCount(), 3);
    // Reading rebuilds the counters as well as the messages.
    EXPECT_EQ(read.pageList(1).warnings, 10);

    doctest::ToolOnFile plain(file);
    ReportMessageStore none(3, 0);
    // A document without a stored report gives false.
    EXPECT_FALSE(none.readFromDocument(*plain.tool));
}

// Two runs in a row on one document, the second limited by a page selection. Checks what becomes
// of the first run's findings on pages inside and outside that selection.
TEST(ReportMessageStore, ASecondRunRewritesOnlyTheCheckedPages) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = pagesFile(dir, 5);
    {
        ReportMessageStore first(5, 0);
        // Every page gets a finding, so a page that is left alone can be told from one that was
        // rewritten.
        for (int p = 0; p < 5; ++p)
            first.pageList(p).add(message(3, 2, 0, "rotated", nullptr, p),
                                  ReportMessageList::Merge::Never, 5);
        doctest::ToolOnFile t(file, dir / "one.pdf");
        ASSERT_TRUE(first.writeToDocument(*t.tool, nullptr));
        ASSERT_TRUE(t.tool->save(PDFTool::Save::Full));
    }
    {
        ReportMessageStore second(5, 0);
        second.pageList(2).add(message(4, 2, 1, "no trim", nullptr, 2),
                               ReportMessageList::Merge::Never, 5);
        // One byte per page, indexed from 0, nonzero for a checked page.
        const uint8_t selection[5] = {0, 0, 1, 1, 0}; // pages 3 and 4, 1-based
        doctest::ToolOnFile t(dir / "one.pdf", dir / "two.pdf");
        ASSERT_TRUE(second.writeToDocument(*t.tool, selection));
        ASSERT_TRUE(t.tool->save(PDFTool::Save::Full));
    }
    // Prints "-" for a page without a report entry and "empty" for a report entry that has no page
    // messages.
    const auto shown = python("import pikepdf,sys\n"
                              "p=pikepdf.open(sys.argv[1])\n"
                              "for page in p.pages:\n"
                              "    r=page.obj.KRVS_Tools.get('/Report')\n"
                              "    print('-' if r is None else bytes(r.PMsg[0].T).decode() if "
                              "'/PMsg' in r else 'empty')\n",
                              {(dir / "two.pdf").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    // Page 3 has its new finding in place of the old one. Page 4 was checked without a finding, so
    // its old entry is gone altogether. Pages 2 and 5 were not checked and keep "rotated".
    EXPECT_EQ(shown.out, "empty\nrotated\nno trim\n-\nrotated\n");
}

// Writes message dictionaries by hand and reads them with a store of two pages. Values out of
// range drop the message, while odd texts and rectangle arrays are cut down and the message stays.
TEST(ReportMessageStore, HostileStoredFindingsAreDropped) {
    costest::bindHost();
    fptest::TempDir dir;
    struct Case {
        const char* name;
        // Pasted as keyword arguments into the pikepdf.Dictionary call of the script below.
        const char* entries; // Python dictionary items of one message
        bool kept;
    };
    // The refused entries each break one field: severity 9 or none, group 7, check 7 in group 1,
    // or page 5 in a document of two pages.
    const Case cases[] = {
        {"a good finding", "S=3,C=5,I=0,P=0", true},
        {"severity outside", "S=9,C=5,I=0,P=0", false},
        {"no severity", "C=5,I=0,P=0", false},
        {"group outside", "S=3,C=7,I=0,P=0", false},
        {"check outside its group", "S=3,C=1,I=7,P=0", false},
        {"page outside", "S=3,C=5,I=0,P=5", false},
        {"a long second text", "S=3,C=5,I=0,P=0,A=pikepdf.String(b'x'*500)", true},
        {"rectangles in an odd count", "S=3,C=5,I=0,P=0,R=pikepdf.Array([1,2,3,4,5,6])", true},
        {"a text that is not UTF-8", "S=3,C=5,I=0,P=0,T=pikepdf.String(b'\\xff\\xfe\\x00')", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = pagesFile(dir, 2, "hostile.pdf");
        // The message is stored twice with the bare number 5 between. A good one must therefore be
        // counted twice, which shows that an entry that is no dictionary is skipped and does not
        // end the reading.
        const std::string script =
            "import pikepdf,sys\n"
            "p=pikepdf.open(sys.argv[1], allow_overwriting_input=True)\n"
            "m=pikepdf.Dictionary(" +
            std::string(c.entries) +
            ")\n"
            "p.pages[0].obj.KRVS_Tools=pikepdf.Dictionary(Report=pikepdf.Dictionary("
            "Lang=0,PMsg=pikepdf.Array([m, 5, m])))\n"
            "p.save(sys.argv[1])\n";
        const auto made = python(script, {file.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        doctest::ToolOnFile t(file);
        ReportMessageStore store(2, 0);
        // Reading succeeds even when every entry is dropped; a bad entry costs only itself.
        EXPECT_TRUE(store.readFromDocument(*t.tool));
        EXPECT_EQ(store.pageList(0).count(), c.kept ? 2 : 0);
        if (c.kept) {
            // The 500 byte second text must come back with at most 63 bytes.
            EXPECT_LE(store.pageList(0).at(0).secondText().size(), 63u);
            // Six numbers hold one full rectangle and two left over, so no second rectangle may
            // appear.
            EXPECT_LE(store.pageList(0).at(0).rectCount(), 1);
        }
    }
}

// Here the first page alone holds the findings, as one array with an inner array for each page of
// the document.
TEST(ReportMessageStore, OlderFormWithOneArrayPerPage) {
    costest::bindHost();
    fptest::TempDir dir;
    // The document has three pages: a length of 3 fits, a length of 2 does not.
    for (int length : {3, 2}) {
        SCOPED_TRACE(length);
        const fs::path file = pagesFile(dir, 3, "old.pdf");
        const auto made =
            python("import pikepdf,sys\n"
                   "p=pikepdf.open(sys.argv[1], allow_overwriting_input=True)\n"
                   "n=int(sys.argv[2])\n"
                   "arrays=[pikepdf.Array([pikepdf.Dictionary(S=4,C=2,I=0,P=k,"
                   "T=pikepdf.String('page %d' % k))]) for k in range(n)]\n"
                   "p.pages[0].obj.KRVS_Tools=pikepdf.Dictionary(Report=pikepdf.Dictionary("
                   "PageMsg=pikepdf.Array(arrays)))\n"
                   "p.save(sys.argv[1])\n",
                   {file.string(), std::to_string(length)});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        doctest::ToolOnFile t(file);
        ReportMessageStore store(3, 0);
        // An array that does not match the page count is refused as a whole; the two inner arrays
        // that are present are not taken over.
        EXPECT_EQ(store.readFromDocument(*t.tool), length == 3);
        EXPECT_EQ(store.countMessages(), length == 3 ? 3 : 0);
        if (length == 3) {
            // The inner array at index 2 belongs to the page with index 2.
            EXPECT_EQ(store.pageList(2).at(0).text(), "page 2");
        }
    }
}

// Turns findings into note annotations and checks number, colour and place of each. Findings
// without a rectangle go to the page's corner, the others to the centre of their rectangles.
TEST(ReportMessageStore, NotesOnTheCheckedPages) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = pagesFile(dir, 2);
    ReportMessageStore store(2, 0);
    // Shared by several findings on purpose, so that their notes would cover each other. The
    // centre is (150, 150): the first note has its top left corner there, the later ones are moved
    // 5 right and 5 down.
    const double centre[4] = {100, 100, 200, 200};
    store.documentList().add(message(4, 0, 0, "version", nullptr, -1),
                             ReportMessageList::Merge::Never, 5);
    store.pageList(0).add(message(3, 2, 0, "rotated", nullptr, 0), ReportMessageList::Merge::Never,
                          5);
    store.objectList(0).add(message(3, 5, 0, "RGB a", centre, 0), ReportMessageList::Merge::Never,
                            5);
    store.objectList(0).add(message(3, 5, 0, "RGB b", centre, 0), ReportMessageList::Merge::Never,
                            5);
    store.objectList(0).add(message(3, 5, 0, "RGB c", centre, 0), ReportMessageList::Merge::Never,
                            5);
    ReportMessage four = message(4, 5, 1, "Lab", centre, 1);
    // Three more rectangles, too far apart to merge, make four marks. For x = 300 the centre is
    // (305, 5), so the note spans 305 to 325 and -15 to 5; it is not pushed back above the page's
    // lower edge.
    for (double x : {300.0, 400.0, 500.0}) {
        const double r[4] = {x, 0, x + 10, 10};
        four.mergeRects(message(4, 5, 1, "Lab", r, 1), 5);
    }
    store.objectList(1).add(four, ReportMessageList::Merge::Never, 5);
    // The same four rectangles in group 3 instead of 5. This finding is expected to give a single
    // note, at its first rectangle, where "Lab" gives four.
    ReportMessage fontFour = message(4, 3, 0, "Font", centre, 1);
    for (double x : {300.0, 400.0, 500.0}) {
        const double r[4] = {x, 0, x + 10, 10};
        fontFour.mergeRects(message(4, 3, 0, "Font", r, 1), 5);
    }
    store.objectList(1).add(fontFour, ReportMessageList::Merge::Never, 5);
    // Severity 2 is switched off by the filter below, so this text must not appear in any note.
    store.objectList(1).add(message(2, 5, 2, "info", centre, 1), ReportMessageList::Merge::Never,
                            5);
    const uint8_t warningsAndErrors[5] = {0, 0, 0, 1, 1};
    {
        doctest::ToolOnFile t(file, dir / "notes.pdf");
        // The 50 is the highest number of notes, well above the ten expected; the null selection
        // takes all pages.
        ASSERT_TRUE(store.addNotes(*t.tool, 50, nullptr, warningsAndErrors));
        ASSERT_TRUE(t.tool->save(PDFTool::Save::Full));
    }
    EXPECT_EQ(costest::qpdfCheck(dir / "notes.pdf"), "");
    const auto shown = python(
        "import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1])\n"
        "for i,page in enumerate(p.pages):\n"
        "    for a in page.obj.get('/Annots', []):\n"
        "        print(i, str(a.NM), str(a.T), bytes(a.Contents).decode(), [float(x) for x in a.C],"
        " [round(float(x),1) for x in a.Rect])\n",
        {(dir / "notes.pdf").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    // Severity 4 is red and 3 is yellow. The numbering runs on across the pages, the document's
    // finding lands on the first page, and the second corner note sits 30 below the first (762 to
    // 732).
    EXPECT_EQ(
        shown.out,
        "0 KRVS:Rep1 Korvantis PDF Report version [1.0, 0.0, 0.0] [10.0, 762.0, 30.0, 782.0]\n"
        "0 KRVS:Rep2 Korvantis PDF Report rotated [1.0, 1.0, 0.0] [10.0, 732.0, 30.0, 752.0]\n"
        "0 KRVS:Rep3 Korvantis PDF Report RGB a [1.0, 1.0, 0.0] [150.0, 130.0, 170.0, 150.0]\n"
        "0 KRVS:Rep4 Korvantis PDF Report RGB b [1.0, 1.0, 0.0] [155.0, 125.0, 175.0, 145.0]\n"
        "0 KRVS:Rep5 Korvantis PDF Report RGB c [1.0, 1.0, 0.0] [155.0, 125.0, 175.0, 145.0]\n"
        "1 KRVS:Rep6 Korvantis PDF Report Lab [1.0, 0.0, 0.0] [150.0, 130.0, 170.0, 150.0]\n"
        "1 KRVS:Rep7 Korvantis PDF Report Lab [1.0, 0.0, 0.0] [305.0, -15.0, 325.0, 5.0]\n"
        "1 KRVS:Rep8 Korvantis PDF Report Lab [1.0, 0.0, 0.0] [405.0, -15.0, 425.0, 5.0]\n"
        "1 KRVS:Rep9 Korvantis PDF Report Lab [1.0, 0.0, 0.0] [505.0, -15.0, 525.0, 5.0]\n"
        "1 KRVS:Rep10 Korvantis PDF Report Font [1.0, 0.0, 0.0] [155.0, 125.0, 175.0, 145.0]\n");
    // A maximum of 1: the first error of the first page, the document's.
    doctest::ToolOnFile one(file, dir / "one.pdf");
    // The source file is still without notes, as the first tool saved to another name, so the same
    // store can be used on it again.
    ASSERT_TRUE(store.addNotes(*one.tool, 1, nullptr, warningsAndErrors));
    ASSERT_TRUE(one.tool->save(PDFTool::Save::Full));
    const auto single =
        python("import pikepdf,sys\n"
               "p=pikepdf.open(sys.argv[1])\n"
               "print([str(a.Contents) for pg in p.pages for a in pg.obj.get('/Annots', [])])\n",
               {(dir / "one.pdf").string()});
    EXPECT_EQ(single.out, "['version']\n");
}

// A page's notes go in the corner a reader shows: a crop box past the media is cut to it, turned
// or not.
TEST(ReportMessageStore, NotesSitInTheCornerOfThePageAReaderShows) {
    costest::bindHost();
    // Both crop boxes reach past the media box, which puts their stored corner outside the page; a
    // note placed by the raw entry would be off by that much.
    const struct {
        const char* what;
        std::map<std::string, std::vector<double>> entries;
    } cases[] = {
        {"a crop box past the left and top", {{"CropBox", {-40, -10, 500, 900}}}},
        {"a turned page", {{"CropBox", {-40, 20, 700, 900}}, {"Rotate", {270}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir dir;
        const fs::path file = pagesFile(dir, 1);
        fptest::writePageEntries(file, 1, c.entries);
        // Read by a test helper, not by the code under test, so the expected place does not depend
        // on the report's own page geometry. The order is left, bottom, right, top.
        const std::vector<double> crop = fptest::readerPageBox(file, 1, "CropBox");
        ReportMessageStore store(1, 0);
        store.pageList(0).add(message(4, 2, 0, "page", nullptr, 0), ReportMessageList::Merge::Never,
                              5);
        {
            doctest::ToolOnFile t(file, dir / "notes.pdf");
            // A null severity filter lets every finding through.
            ASSERT_TRUE(store.addNotes(*t.tool, 5, nullptr, nullptr));
            ASSERT_TRUE(t.tool->save(PDFTool::Save::Full));
        }
        const auto shown = python("import pikepdf,sys\n"
                                  "p=pikepdf.open(sys.argv[1])\n"
                                  "print(*[float(x) for x in p.pages[0].obj.Annots[0].Rect])\n",
                                  {(dir / "notes.pdf").string()});
        ASSERT_EQ(shown.exitCode, 0) << shown.out;
        const std::vector<std::vector<double>> rect = fptest::numberRows(shown.out);
        ASSERT_EQ(rect.size(), 1u);
        // A square of 20, set 10 in from the left and top edges of the visible box. With left 0
        // and top 792 it is 10, 762, 30, 782. The same formula serves the turned page.
        const std::vector<double> want = {crop[0] + 10, crop[3] - 30, crop[0] + 30, crop[3] - 10};
        // Guards the indexing in the loop below.
        ASSERT_EQ(rect[0].size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(rect[0][i], want[i], 0.01) << i;
    }
}

// Covers a text outside the Latin code page: its note must be written as UTF-16 with a byte order
// mark.
TEST(ReportMessageStore, NotesOfACyrillicReportAreUTF16) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = pagesFile(dir, 1);
    ReportMessageStore store(1, 9); // Russian
    // Three Cyrillic letters given as UTF-8, two bytes each, unlike the single-byte text of the
    // German report above.
    store.pageList(0).add(message(4, 2, 0, "\xD0\x9F\xD1\x80\xD0\xB8", nullptr, 0),
                          ReportMessageList::Merge::Never, 5);
    doctest::ToolOnFile t(file, dir / "ru.pdf");
    ASSERT_TRUE(store.addNotes(*t.tool, 5, nullptr, nullptr));
    ASSERT_TRUE(t.tool->save(PDFTool::Save::Full));
    // Prints the first two raw bytes apart from the decoded text, so that the encoding and the
    // content are both checked.
    const auto shown = python("import pikepdf,sys\n"
                              "p=pikepdf.open(sys.argv[1])\n"
                              "a=p.pages[0].obj.Annots[0]\n"
                              "print(bytes(a.Contents)[:2].hex(), str(a.Contents))\n",
                              {(dir / "ru.pdf").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    // FE FF is the mark of big-endian UTF-16; after it the text must decode to the same three
    // letters.
    EXPECT_EQ(shown.out, "feff \xD0\x9F\xD1\x80\xD0\xB8\n");
}
