// The montage in the in-process host: part editing, papers and layout, its montage text, the
// assembled documents of real sources (qpdf, pdfinfo, pdftotext, pdffonts, pdftoppm and mutool
// judge them), the montage stored in them and read back, and hostile stored montages.
#include "tools/document_assembly/da_montage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>

#include "base/any_abort.h"
#include "base/config_file.h"
#include "da_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/reader_boxes.h"
#include "support/window_check.h"
#include "tools/document_assembly/da_doc_part.h"

namespace fs = std::filesystem;

namespace {

// Lists the documents that have a view at the moment of the call. Tests compare its size before
// and after a run to see whether CreateDocument left a view open, and TearDown uses it to find
// what to close.
std::vector<AVDoc> openViews() {
    std::vector<AVDoc> docs;
    // The lambda captures nothing, so it converts to the plain function pointer the host needs,
    // and the result vector travels through the data argument instead. Being static, the callback
    // is created once and reused by later calls. Returning true keeps the enumeration going; false
    // would end it at the first document.
    static ASCallback proc = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
        static_cast<std::vector<AVDoc>*>(data)->push_back(doc);
        return true;
    });
    AVAppEnumDocs(proc, &docs);
    return docs;
}

// Entries are joined in index order as key=value lines, so two texts compare equal when keys,
// values and their order agree. A reordering of the keys counts as a difference.
std::string textOf(const ConfigFile& text) {
    std::string out;
    for (int32_t i = 0; i < text.Count(); ++i)
        out += std::string(text.Key(i)) + "=" + text.Value(i) + "\n";
    return out;
}

// The text form is what the round-trip tests compare: a montage read back must write the same
// settings as the one it came from.
std::string montageText(const DAMontage& m) {
    ConfigFile text;
    m.WriteSettings(text);
    return textOf(text);
}

FilePath pathOf(const fs::path& p) {
    return FilePath(p.c_str());
}

// gtest builds a new fixture object for each test, so every test starts with its own directory and
// file names such as out("past.pdf") cannot collide between tests.
class DAMontageTest : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, but gtest still calls
    // TearDown.
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        ASSERT_TRUE(src().made);
    }
    // The views are collected first and closed afterwards, so the host's list is not changed while
    // it is being enumerated. Passing true discards unsaved changes instead of asking. The
    // directory is a member and outlives this call, so the documents are closed before it goes
    // away.
    void TearDown() override {
        for (AVDoc d : openViews())
            AVDocClose(d, true);
        fptest::pumpWindows();
    }
    // The source files are made on the first call and shared by the tests of the process. A test
    // that needs to alter one must work on a copy, as the crop box test does.
    static datest::Sources& src() {
        static datest::Sources sources;
        return sources;
    }
    fs::path out(const std::string& name) { return dir_ / name; }
    fptest::TempDir dir_;
};

// Follows the selection through insert, move, duplicate and remove. Index results are zero-based,
// and -1 or false reports a request that changed nothing.
TEST_F(DAMontageTest, PartsAreInsertedBehindTheSelectionDuplicatedMovedAndSplit) {
    costest::TestDoc doc(2);
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            m.InsertDocument(doc.pd(), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared), i);
    // Parts 1 and 3 are selected with a gap between them. The new part goes behind the last
    // selected one, so it gets index 4, and Cleared leaves it as the sole selection.
    for (int i = 0; i < 4; ++i)
        m.Part(i)->SetSelected(i == 1 || i == 3);
    EXPECT_EQ(m.InsertDocument(doc.pd(), DAMontage::Place::BehindSelection,
                               DAMontage::Selection::Cleared),
              4);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m.Part(i)->Selected(), i == 4) << i;
    // With part 1 alone selected the new part lands at 2. Kept leaves part 1 selected beside the
    // new one, which is why two parts are duplicated further down.
    m.Part(4)->SetSelected(false);
    m.Part(1)->SetSelected(true);
    EXPECT_EQ(
        m.InsertDocument(doc.pd(), DAMontage::Place::BehindSelection, DAMontage::Selection::Kept),
        2);
    EXPECT_TRUE(m.Part(1)->Selected());

    DADocPart* moved = m.Part(0);
    // The target is the index the part has after the move. The six parts 0 1 2 3 4 5 become 1 2 3
    // 0 4 5, which brings the two selected parts to indexes 0 and 1.
    EXPECT_TRUE(m.MovePart(0, 3));
    EXPECT_EQ(m.Part(3), moved);
    EXPECT_FALSE(m.MovePart(2, 2));
    EXPECT_FALSE(m.MovePart(0, 9));
    EXPECT_EQ(m.DuplicatePart(9), -1);
    // There are six parts here. Duplicating the two selected ones gives original, copy, original,
    // copy at indexes 0 to 3 and a count of eight; removing the selected copies brings it back to
    // six.
    const int before = m.Count();
    EXPECT_EQ(m.DuplicateSelectedParts(), 2);
    EXPECT_EQ(m.Count(), before + 2);
    // The copies behind their originals are the selected ones.
    EXPECT_FALSE(m.Part(0)->Selected());
    EXPECT_TRUE(m.Part(1)->Selected());
    EXPECT_FALSE(m.Part(2)->Selected());
    EXPECT_TRUE(m.Part(3)->Selected());
    EXPECT_EQ(m.RemoveSelectedParts(), 2);
    EXPECT_EQ(m.Count(), before);
    EXPECT_FALSE(m.RemovePart(-1));

    costest::TestDoc five(5);
    // A document without a stored montage becomes a single part that covers its pages.
    DAMontage s(five.pd(), FilePath());
    ASSERT_EQ(s.Count(), 1);
    // The part now has positions 0 to 4 for its pages and 5 for the blank. The split position
    // becomes the first page of the second part.
    s.Part(0)->SetBlankCount(1);
    // Page 0 and a blank position do not split.
    EXPECT_EQ(s.SplitPart(0, 0), -1);
    EXPECT_EQ(s.SplitPart(0, 5), -1);
    EXPECT_EQ(s.Count(), 1);
    // Splitting at position 2 leaves pages 0 and 1 in front, shown one-based as 1-2, and 3-5
    // behind. The blank stood at the end, so it moves with the second part.
    EXPECT_EQ(s.SplitPart(0, 2), 1);
    EXPECT_EQ(std::string(s.Part(0)->Selection().format().get()), "1-2");
    EXPECT_EQ(std::string(s.Part(1)->Selection().format().get()), "3-5");
    EXPECT_EQ(s.Part(0)->BlankCount(), 0);
    EXPECT_EQ(s.Part(1)->BlankCount(), 1);
    s.UpdateOffsets();
    EXPECT_EQ(s.Part(1)->FirstOutputPage(), 2);
}

// A paper set on one register sheet applies to the other register sheets too, while an insert
// sheet keeps its own. The second half checks that changing the layout overwrites the padding
// settings of the parts.
TEST_F(DAMontageTest, RegisterSheetsShareOnePaperAndTheLayoutSetsPadding) {
    costest::TestDoc doc(3);
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    for (int i = 0; i < 4; ++i)
        m.InsertDocument(doc.pd(), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared);
    m.SetSeparator(1, DADocPart::kRegisterSheet);
    m.SetSeparatorPaper(1, 5);
    // Part 3 takes over paper 5 by becoming a register sheet, without a call that sets its paper.
    m.SetSeparator(3, DADocPart::kRegisterSheet);
    EXPECT_EQ(m.Part(3)->SeparatorPaper(), 5);
    m.SetSeparatorPaper(3, 7);
    EXPECT_EQ(m.Part(1)->SeparatorPaper(), 7);
    m.SetSeparator(0, DADocPart::kInsertSheet);
    m.SetSeparatorPaper(0, 2);
    EXPECT_EQ(m.Part(0)->SeparatorPaper(), 2);
    EXPECT_EQ(m.Part(1)->SeparatorPaper(), 7);
    // Register numbers count register sheets, not parts, so parts 1 and 3 get 1 and 2. Each
    // three-page part is padded to four pages, which puts part 2 at output page 2 * 4 = 8; the
    // separator sheets add nothing to that offset.
    m.UpdateOffsets();
    EXPECT_EQ(m.Part(1)->RegisterNumber(), 1);
    EXPECT_EQ(m.Part(3)->RegisterNumber(), 2);
    EXPECT_EQ(m.Part(2)->FirstOutputPage(), 8);
    EXPECT_TRUE(m.IsPaperUsed(7));
    EXPECT_FALSE(m.IsPaperUsed(9));

    // One part is made one-sided beforehand so that the loop can show the switch to single layout
    // clearing the flag. Code that wants one-sided parts must therefore set them after choosing
    // the layout.
    m.Part(2)->SetOneSided(true);
    m.SetSingleLayout(true);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(m.Part(i)->OneSided());
        EXPECT_FALSE(m.Part(i)->PadToEven());
    }
    m.SetSingleLayout(false);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m.Part(i)->PadToEven());
}

TEST_F(DAMontageTest, StoredPaperNamesThatChangedAreReportedForUsedPapers) {
    costest::TestDoc doc(2);
    DAMontage m(doc.pd(), FilePath());
    // Paper indexes are zero-based, while the stored keys and the message are one-based: index 4
    // is PaperQuality_5 and is reported as 5. PaperQuality_6 belongs to index 5, which no page
    // uses, so a single message is expected.
    m.Part(0)->SetPaper(0, 4);
    const char* stored = "NumParts=0\nPaperVersion=1\nPaperQuality_5=Rot\nPaperQuality_6=Blau\n";
    std::string bytes = stored;
    ConfigFile text;
    text.Parse(bytes.data(), static_cast<int32_t>(bytes.size()));
    // NumParts=0 brings no parts, so the read returns false and the part from the constructor
    // stays. The paper names are compared all the same.
    EXPECT_FALSE(m.ReadSettings(text));
    EXPECT_EQ(m.Count(), 1);
    int severity = -1;
    uint16_t code = 0;
    ASSERT_EQ(m.Messages().count(), 1);
    const wchar_t* said = m.Messages().getMessageW(0, &severity, &code);
    EXPECT_EQ(code, 1850);
    EXPECT_EQ(severity, kInfoWarning);
    EXPECT_EQ(std::wstring(said), L"5 - Rot -> Red");
}

// The name is the first part's file name without its extension, followed by a counter. Asking for
// a name uses it up, so the second call on the brochure gives brochure_2.
TEST_F(DAMontageTest, UntitledDocumentsAreNamedAfterTheFirstPart) {
    struct Case {
        fs::path file;
        std::vector<std::string> names;
    };
    // A name without a dot has no extension to cut off and must come through whole.
    fs::copy_file(src().brochure, out("nodot_pdf"));
    const Case cases[] = {{src().brochure, {"brochure_1", "brochure_2"}},
                          {src().small, {"a_1"}},
                          {out("nodot_pdf"), {"nodot_pdf_1"}}};
    for (const Case& c : cases) {
        DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
        ASSERT_EQ(
            m.InsertFile(pathOf(c.file), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared), 0)
            << c.file;
        for (const std::string& name : c.names)
            EXPECT_EQ(m.NextUntitledName(), name);
    }
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    ASSERT_EQ(m.InsertFile(pathOf(src().brochure), DAMontage::Place::AtEnd,
                           DAMontage::Selection::Cleared),
              0);
    // An empty path means that the result is not saved to a named file but stays open as a new
    // view, hence one view more than before.
    const size_t views = openViews().size();
    ASSERT_TRUE(m.CreateDocument(FilePath(), nullptr, nullptr));
    EXPECT_EQ(openViews().size(), views + 1);
    DAMontage empty(static_cast<PDDoc>(nullptr), FilePath());
    EXPECT_FALSE(empty.CreateDocument(pathOf(out("empty.pdf")), nullptr, nullptr));
    EXPECT_FALSE(fs::exists(out("empty.pdf")));
    // A missing file is skipped without a message.
    EXPECT_EQ(m.InsertFile(pathOf(out("missing.pdf")), DAMontage::Place::AtEnd,
                           DAMontage::Selection::Cleared),
              -1);
    EXPECT_EQ(m.Messages().count(), 0);
    // One that the host does not open gives message 53.
    std::ofstream(out("broken.pdf")) << "%PDF-1.4\nthis is no document\n";
    EXPECT_EQ(m.InsertFile(pathOf(out("broken.pdf")), DAMontage::Place::AtEnd,
                           DAMontage::Selection::Cleared),
              -1);
    EXPECT_TRUE(m.Messages().hasErrors());
}

// The reference montage of the assembly tests: A reversed with a blank and a filler and a red
// first page; R rotated by 90; G behind a register sheet with two insert sheets behind it and
// an extra rotation of its second page.
void buildReference(DAMontage& m, const datest::Sources& s) {
    // The montage must be empty on entry, since the parts are addressed by the indexes 0, 1 and 2
    // from here on.
    ASSERT_EQ(m.InsertFile(pathOf(s.a), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared), 0);
    ASSERT_EQ(m.InsertFile(pathOf(s.r), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared), 1);
    ASSERT_EQ(m.InsertFile(pathOf(s.g), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared), 2);
    DADocPart* a = m.Part(0);
    // The range is zero-based and inclusive: 1 to 4 selects pages 2 to 5 of the source, and the
    // reversal below puts them out as 5, 4, 3, 2.
    a->Selection().setRange(PageRange::kPageList, 1, 4);
    a->SetInverse(true);
    a->SetBlankCount(1);
    // Paper positions follow the output order. Position 0 is source page 5 here, because the part
    // is reversed.
    a->SetPaper(0, 4);
    m.SetSeparator(2, DADocPart::kRegisterSheet);
    m.SetSeparatorPaper(2, 6);
    DADocPart* g = m.Part(2);
    // The placeholder #N# is replaced by the register number. G has the first register sheet, so
    // its record reads Tab 1.
    g->SetRegisterText(L"Tab #N#");
    g->SetInsertCount(2);
    // The indexes that follow the part's own pages address its insert sheets, so this gives paper
    // 10 to the first of them.
    g->SetPaper(g->GetPageCount(DADocPart::Inserts::Without), 10);
    g->RotatePage(1, 90);
    m.UpdateOffsets();
}

TEST_F(DAMontageTest, TheAssembledDocumentHoldsThePagesTheirRecordsAndTheMontage) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    buildReference(m, src());
    const fs::path file = out("assembled.pdf");
    ASSERT_TRUE(m.CreateDocument(pathOf(file), nullptr, nullptr)) << m.Messages().count();
    EXPECT_EQ(datest::qpdfCheck(file), "");

    const auto recs = datest::pageRecords(file);
    // A has four pages and a blank, and a filler makes it six. R has one page and a filler, G
    // three pages and a filler, so the total is 6 + 2 + 4 = 12 pages. Sheets for the register and
    // the inserts are recorded on neighbouring pages and get no page of their own.
    const std::vector<std::string> types = {"Content", "Content", "Content", "Content",
                                            "Blank",   "Empty",   "Content", "Empty",
                                            "Content", "Content", "Content", "Empty"};
    ASSERT_EQ(recs.size(), types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(recs[i].docPart.at("Type"), "/" + types[i]) << i;
        EXPECT_EQ(recs[i].rotate, 0) << i;
        // The montage hangs on the first page of the document, the same place where kPlantMontage
        // puts its text.
        EXPECT_EQ(recs[i].hasMontage, i == 0) << i;
    }
    EXPECT_EQ(recs[0].docPart.at("Version"), "21.00.018");
    EXPECT_EQ(recs[0].docPart.at("File"), src().a.string());
    // The record gives the range in ascending order even though the part is put out in reverse.
    EXPECT_EQ(recs[0].docPart.at("Pages"), "2-5");
    EXPECT_EQ(recs[0].docPart.at("PaperQuality"), "Red");
    EXPECT_EQ(recs[1].docPart.count("Version"), 0u);
    EXPECT_EQ(recs[1].docPart.count("PaperQuality"), 0u);
    EXPECT_EQ(recs[8].docPart.at("BeforeType"), "/Register");
    EXPECT_EQ(recs[8].docPart.at("BeforeQuality"), "Green");
    EXPECT_EQ(recs[8].docPart.at("BeforeText"), "Tab 1");
    // The insert sheets lie behind the whole part, so the filler carries the entry and the last
    // content page, record 10, must not.
    EXPECT_EQ(recs[11].docPart.at("InsertBehind"), "2");
    EXPECT_EQ(recs[11].docPart.at("BehindQuality"), "Insert");
    EXPECT_EQ(recs[10].docPart.count("InsertBehind"), 0u);

    // Content pages in montage order, drawn as their sources draw them.
    const struct {
        // Output pages are one-based while the records are zero-based: page 9 is record 8, the
        // first page of G behind the 6 + 2 pages of A and R. Pages 7 and 10 are checked separately
        // below, as their content is turned and does not draw as in the source.
        int out;
        fs::path source;
        int page;
        const char* text;
    } content[] = {{1, src().a, 5, "Apage5"},
                   {2, src().a, 4, "Apage4"},
                   {4, src().a, 2, "Apage2"},
                   {9, src().g, 1, "Gpage1"},
                   {11, src().g, 3, "Gpage3"}};
    for (const auto& c : content) {
        EXPECT_EQ(datest::pageText(file, c.out), c.text) << c.out;
        const std::string trace = datest::pageTrace(file, c.out);
        EXPECT_FALSE(trace.empty());
        EXPECT_EQ(trace, datest::pageTrace(c.source, c.page)) << c.out;
    }
    EXPECT_EQ(datest::pageText(file, 7), "Rpage1");
    EXPECT_EQ(datest::pageText(file, 10), "Gpage2");
    // The rotated source and the extra rotation are turned into the content.
    auto boxes = datest::pageBoxes(file, 7);
    EXPECT_EQ(boxes["MediaBox"], (std::vector<double>{0, 0, 300, 200}));
    boxes = datest::pageBoxes(file, 10);
    EXPECT_NEAR(boxes["MediaBox"][2], 595, 1);
    EXPECT_NEAR(boxes["MediaBox"][3], 420, 1);
    // Blank and filler pages paint nothing and carry the boxes of the page before them.
    const auto sourceBoxes = datest::pageBoxes(src().a, 2);
    for (int n : {5, 6}) {
        EXPECT_EQ(datest::pageTrace(file, n), "") << n;
        const auto b = datest::pageBoxes(file, n);
        for (const char* box : {"CropBox", "BleedBox", "TrimBox"})
            EXPECT_EQ(b.at(box), sourceBoxes.at(box)) << n << " " << box;
    }
    EXPECT_EQ(datest::pageBoxes(file, 8).at("MediaBox"), (std::vector<double>{0, 0, 300, 200}));

    // The stored montage is the montage text, and reading it restores the montage.
    const std::string text = montageText(m);
    EXPECT_EQ(datest::storedMontage(file), text);
    // The constructor finds the stored montage and yields its three parts; without one the
    // twelve-page document would be a single part.
    costest::TestDoc opened(file);
    DAMontage back(opened.pd(), FilePath());
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(montageText(back), text);
    EXPECT_EQ(back.Messages().count(), 0);
}

// A blank page takes the page before it as a reader shows it: a crop box past the media is cut.
TEST_F(DAMontageTest, ABlankPageIsThePageBeforeAsAReaderShowsIt) {
    const fs::path past = out("past.pdf");
    fs::copy_file(src().a, past, fs::copy_options::overwrite_existing);
    const std::vector<double> media = fptest::readerPageBox(past, 1, "MediaBox");
    // The crop box sticks out to the left and at the top. With a media box of 0 0 200 300, for
    // instance, it is -20 10 170 305, and a reader cuts it to 0 10 170 300.
    fptest::writePageEntries(past, 1, {{"CropBox", {-20, 10, media[2] - 30, media[3] + 5}}});
    const std::vector<double> crop = fptest::readerPageBox(past, 1, "CropBox");
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    ASSERT_EQ(m.InsertFile(pathOf(past), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared),
              0);
    DADocPart* part = m.Part(0);
    // One page and one blank make an even count, so no filler follows and the result has two
    // pages.
    part->Selection().setRange(PageRange::kPageList, 0, 0);
    part->SetBlankCount(1);
    m.UpdateOffsets();
    const fs::path file = out("past_assembled.pdf");
    ASSERT_TRUE(m.CreateDocument(pathOf(file), nullptr, nullptr)) << m.Messages().count();
    const std::vector<fptest::ReaderPage> pages = fptest::readerPages(file);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(datest::pageTrace(file, 2), "");
    // The blank page's media box is the visible area itself, not the larger media box of the
    // source page, so its media and crop boxes coincide.
    EXPECT_EQ(pages[1].boxes.at("MediaBox"), crop);
    EXPECT_EQ(pages[1].boxes.at("CropBox"), crop);
}

TEST_F(DAMontageTest, OneSidedPartsGetBacksAndAnAbortKeepsNothing) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    ASSERT_EQ(m.InsertFile(pathOf(src().brochure), DAMontage::Place::AtEnd,
                           DAMontage::Selection::Cleared),
              0);
    // The layout comes first, because switching to single layout clears the one-sided flag of the
    // parts.
    m.SetSingleLayout(true);
    m.Part(0)->SetOneSided(true);
    const fs::path file = out("single.pdf");
    ASSERT_TRUE(m.CreateDocument(pathOf(file), nullptr, nullptr));
    const auto recs = datest::pageRecords(file);
    // Each of the two brochure pages is followed by an empty back: content, back, content, back.
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[1].docPart.at("Type"), "/Back");
    EXPECT_EQ(recs[3].docPart.at("Type"), "/Back");
    EXPECT_EQ(datest::pageTrace(file, 2), "");
    EXPECT_EQ(datest::pageText(file, 3), "Cpage2");
    EXPECT_EQ(recs[0].docPart.at("Pages"), "1-2");

    ASSERT_EQ(m.InsertFile(pathOf(src().a), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared),
              1);
    // The callback asks for the abort at its first poll. The run must then return false and leave
    // neither a file nor an additional view behind.
    AnyAbort abort(
        +[](void*) -> uint16_t { return 1; }, nullptr);
    const size_t views = openViews().size();
    EXPECT_FALSE(m.CreateDocument(pathOf(out("aborted.pdf")), nullptr, &abort));
    EXPECT_FALSE(fs::exists(out("aborted.pdf")));
    EXPECT_EQ(openViews().size(), views);
    // A save that cannot write leaves no document open.
    EXPECT_FALSE(m.CreateDocument(pathOf(out("no/such/folder/x.pdf")), nullptr, nullptr));
    EXPECT_EQ(openViews().size(), views);
}

TEST_F(DAMontageTest, AMissingSourceBecomesARedQuestionMarkPlaceholder) {
    const std::string stored =
        "NumParts=1\nVersion=1\nLayout=Double\nFile_0=" + out("gone.pdf").string() +
        "\nNumPages_0=2\nCropBox_0=0 0 200 300\nTrimBox_0=10 10 190 290\n"
        "Even_0=1\n";
    // The stream is a temporary, so it is closed and its data written at the end of this
    // statement, before ReadFile opens the file.
    std::ofstream(out("set.ini")) << stored;
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    // A missing source does not make the read fail. The part is kept without a document, and its
    // page count and boxes come from the stored keys.
    ASSERT_TRUE(m.ReadFile(pathOf(out("set.ini"))));
    ASSERT_EQ(m.Count(), 1);
    EXPECT_FALSE(m.Part(0)->HasDocument());
    EXPECT_TRUE(m.Messages().hasErrors());
    int severity = 0;
    uint16_t code = 0;
    const wchar_t* said = m.Messages().getMessageW(0, &severity, &code);
    EXPECT_EQ(code, 53);
    EXPECT_EQ(std::wstring(said), FilePath(out("gone.pdf").c_str()).wide());
    // The run does not start while the list holds an error.
    EXPECT_FALSE(m.CreateDocument(pathOf(out("ph.pdf")), nullptr, nullptr));
    // Clearing the list is how a caller accepts the missing source; the same montage then
    // assembles with placeholder pages, two of them because of NumPages_0=2.
    m.Messages().clear();
    ASSERT_TRUE(m.CreateDocument(pathOf(out("ph.pdf")), nullptr, nullptr));
    const fs::path file = out("ph.pdf");
    EXPECT_EQ(datest::qpdfCheck(file), "");
    const auto recs = datest::pageRecords(file);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].docPart.at("File"), "Dummy.pdf");
    EXPECT_EQ(datest::pageBoxes(file, 1).at("TrimBox"), (std::vector<double>{10, 10, 190, 290}));
    EXPECT_EQ(datest::pageText(file, 2), "?");
    EXPECT_NE(datest::fonts(file).find("Helvetica"), std::string::npos);
    // The colour is tested with limits, since its exact value depends on how the renderer converts
    // it.
    const std::vector<int> px = datest::pixelAt(file, 1, 0.5, 0.55);
    ASSERT_EQ(px.size(), 3u);
    EXPECT_GT(px[0], 200);
    EXPECT_LT(px[1], 80);
    EXPECT_LT(px[2], 80);
    // Written back, the set still names the missing file.
    m.WriteFile(pathOf(out("again.ini")));
    ConfigFile again;
    ASSERT_EQ(again.Read(out("again.ini").c_str()), ConfigFile::kOk);
    const char* name = nullptr;
    again.GetString("File_0", &name);
    // The check for null matters, because building a std::string from a null pointer is undefined.
    EXPECT_EQ(std::string(name ? name : ""), out("gone.pdf").string());
}

TEST_F(DAMontageTest, DocumentSetFilesReadBackEqual) {
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    buildReference(m, src());
    m.SetSingleLayout(true);
    // The name is changed before writing, so the file stores Rot for paper index 4 while a new
    // montage has Red there.
    m.Papers().SetName(4, L"Rot");
    ASSERT_TRUE(m.WriteFile(pathOf(out("DocSet.ini"))));
    DAMontage back(static_cast<PDDoc>(nullptr), FilePath());
    ASSERT_TRUE(back.ReadFile(pathOf(out("DocSet.ini"))));
    EXPECT_TRUE(back.IsSingleLayout());
    // Reading does not take over the stored paper names. The same name must be set here, or the
    // two texts would differ in that entry.
    back.Papers().SetName(4, L"Rot");
    EXPECT_EQ(montageText(back), montageText(m));
    // The reader's own table is kept; a used paper stored under another name is reported.
    DAMontage other(static_cast<PDDoc>(nullptr), FilePath());
    ASSERT_TRUE(other.ReadFile(pathOf(out("DocSet.ini"))));
    EXPECT_EQ(other.Papers().GetName(4), L"Red");
    ASSERT_GE(other.Messages().count(), 1);
    int severity = 0;
    uint16_t code = 0;
    EXPECT_EQ(std::wstring(other.Messages().getMessageW(0, &severity, &code)), L"5 - Rot -> Red");
    // A montage without parts is not written, so the read that follows finds no file and fails as
    // well.
    DAMontage none(static_cast<PDDoc>(nullptr), FilePath());
    EXPECT_FALSE(none.WriteFile(pathOf(out("nothing.ini"))));
    EXPECT_FALSE(fs::exists(out("nothing.ini")));
    EXPECT_FALSE(none.ReadFile(pathOf(out("nothing.ini"))));
}

TEST_F(DAMontageTest, AMontageOfMoreThan1024BytesAPartIsStoredWholeAndReadBack) {
    // A 400-page part with a paper and a rotation list: about 2,500 bytes for one part.
    costest::TestDoc big(400);
    const fs::path source = out("big.pdf");
    big.save(source);
    DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
    ASSERT_EQ(m.InsertFile(pathOf(source), DAMontage::Place::AtEnd, DAMontage::Selection::Cleared),
              0);
    // Every third page from 0 to 399 gets a paper, 134 in all. The index runs from 1 to 11: page 9
    // gets 10 and page 12 gets 2. Neighbouring entries differ, which keeps the stored list long.
    for (int p = 0; p < 400; p += 3)
        m.Part(0)->SetPaper(p, 1 + p % 11);
    m.Part(0)->RotatePage(7, 90);
    const std::string text = montageText(m);
    // Guards the test itself: with a shorter text it would pass without trying the long case.
    ASSERT_GT(text.size(), 2048u);
    const fs::path file = out("long.pdf");
    ASSERT_TRUE(m.CreateDocument(pathOf(file), nullptr, nullptr));
    EXPECT_EQ(datest::qpdfCheck(file), "");
    EXPECT_EQ(datest::storedMontage(file), text);
    costest::TestDoc opened(file);
    DAMontage back(opened.pd(), FilePath());
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(montageText(back), text);
}

// Stores a text as the montage of the first page, with a KRVSLen that need not match the data;
// none leaves the key out. The streams are compressed on saving, so the reader has to decode the
// data before parsing it.
const char* kPlantMontage = R"PY(
import sys, pikepdf
src, dst, text_file, length = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
data = open(text_file, 'rb').read()
p = pikepdf.open(src)
page = p.pages[0].obj
s = pikepdf.Stream(p, data)
if length != 'none':
    s.KRVSLen = int(length)
page.KRVS_Tools = p.make_indirect(pikepdf.Dictionary(DocMontage=p.make_indirect(s)))
p.save(dst, compress_streams=True)
)PY";

// Hostile montage texts, stored in a document by pikepdf and read as document-set files: the
// parts the keys present allow, message 53 for a FIFO or a missing file, papers within the table.
TEST_F(DAMontageTest, HostileStoredMontagesOpenWithMessagesAndNeverHang) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A plain open of this source would hang the test.
    const fs::path fifo = out("fifo.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = "File_0=" + src().a.string() + "\nNumPages_0=7\nEven_0=1\n";
    struct Case {
        const char* what;
        std::string text;
        const char* length;
        int parts;
        int missing; // messages 53
    };
    // The stored numbers contradict the data: 2147483648 is one more than a signed 32-bit integer
    // holds, and a billion parts are announced with keys for part 0 alone, so one part must
    // result. NumParts=x gives no parts at all.
    const Case cases[] = {
        {"KRVSLen negative", "NumParts=1\n" + good, "-5", 1, 0},
        {"KRVSLen 2^31", "NumParts=1\n" + good, "2147483648", 1, 0},
        {"NumParts 10^9", "NumParts=1000000000\n" + good, "none", 1, 0},
        {"paper 99 and short lists",
         "NumParts=1\n" + good + "Paper_0=99\nNPaper_0=50\nPapers_0=3,\nNRotate_0=9\nRotate_0=\n",
         "none", 1, 0},
        {"a FIFO", "NumParts=1\nFile_0=" + fifo.string() + "\nNumPages_0=2\n", "none", 1, 1},
        {"a missing file", "NumParts=1\nFile_0=" + out("gone.pdf").string() + "\n", "none", 1, 1},
        {"no number", "NumParts=x\n" + good, "none", 0, 0},
    };
    int k = 0;
    for (const Case& c : cases) {
        const fs::path textFile = out("text" + std::to_string(k) + ".ini");
        const fs::path pdf = out("hostile" + std::to_string(k++) + ".pdf");
        std::ofstream(textFile, std::ios::binary) << c.text;
        const auto r = datest::python(
            kPlantMontage, {src().brochure.string(), pdf.string(), textFile.string(), c.length});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        costest::TestDoc doc(pdf);
        DAMontage m(doc.pd(), FilePath());
        // Without a montage read, the document itself is the only part.
        EXPECT_EQ(m.Count(), c.parts == 0 ? 1 : c.parts) << c.what;
        // Only code 53 is counted, so messages on other matters do not disturb the comparison.
        int missing = 0;
        for (int i = 0; i < m.Messages().count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            m.Messages().getMessageW(i, &severity, &code);
            missing += code == 53;
        }
        EXPECT_EQ(missing, c.missing) << c.what;
        if (c.parts && !c.missing)
            EXPECT_TRUE(m.Part(0)->HasDocument()) << c.what;
        // Valid paper indexes end at 11. The stored 99 and the lists shorter than their counts
        // must not leave a page with a higher one.
        for (int p = 0; p < m.Part(0)->GetPageCount(DADocPart::Inserts::Without); ++p)
            EXPECT_LT(m.Part(0)->GetPaper(p), 12) << c.what;
        // The same text as a document-set file: the same parts and messages.
        DAMontage set(static_cast<PDDoc>(nullptr), FilePath());
        set.ReadFile(pathOf(textFile));
        // This montage has no document to fall back on, so the case without a number gives 0 parts
        // here, not 1 as above.
        EXPECT_EQ(set.Count(), c.parts) << c.what << " (set file)";
        int setMissing = 0;
        for (int i = 0; i < set.Messages().count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            set.Messages().getMessageW(i, &severity, &code);
            setMissing += code == 53;
        }
        EXPECT_EQ(setMissing, c.missing) << c.what << " (set file)";
        for (int i = 0; i < set.Count(); ++i)
            for (int p = 0; p < set.Part(i)->GetPageCount(DADocPart::Inserts::Without); ++p)
                EXPECT_LT(set.Part(i)->GetPaper(p), 12) << c.what << " (set file)";
    }
}

} // namespace

namespace {

// qpdf's JSON of the file with the trailer's IDs and the dates masked.
std::string maskedObjects(const fs::path& file) {
    // IDs and dates can change with each save and would hide whether anything else differs. The
    // date pattern takes 14 digits and the rest up to the closing quote, which includes a time
    // zone. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    const fptest::RunResult r =
        fptest::runProgram({"qpdf", "--json", "--json-key=qpdf", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string out = std::regex_replace(r.out, std::regex("\"/ID\": \\[[^\\]]*\\]"), "ID");
    return std::regex_replace(out, std::regex("D:[0-9]{14}[^\"]*"), "DATE");
}

} // namespace

TEST_F(DAMontageTest, AnInsertedFileOpenInTheHostAssemblesAsWhenItIsNotAndItsDocumentStays) {
    const fs::path file = out("inserted.pdf");
    fs::copy_file(src().a, file);
    // Each call builds its own montage, rotates the first page by 90 and assembles. The two runs
    // thus differ only in the output name and in whether the inserted file is already open.
    auto assemble = [&](const fs::path& made) {
        DAMontage m(static_cast<PDDoc>(nullptr), FilePath());
        EXPECT_EQ(m.InsertFileAt(pathOf(file), 0), 0);
        ASSERT_EQ(m.Count(), 1);
        m.Part(0)->RotatePage(0, 90);
        ASSERT_TRUE(m.CreateDocument(pathOf(made), nullptr, nullptr));
    };
    assemble(out("alone.pdf"));
    {
        // The document stays open throughout the second run. The rotation belongs to the montage
        // part, so it must not reach this document: page count, needs-save flag and saved objects
        // are compared.
        costest::TestDoc user(file);
        const int pages = PDDocGetNumPages(user.pd());
        user.save(out("user-before.pdf"));
        assemble(out("shared.pdf"));
        EXPECT_EQ(PDDocGetNumPages(user.pd()), pages);
        EXPECT_EQ(PDDocGetFlags(user.pd()) & PDDocNeedsSave, 0);
        user.save(out("user-after.pdf"));
    }
    // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print both
    // complete object listings.
    EXPECT_TRUE(maskedObjects(out("user-after.pdf")) == maskedObjects(out("user-before.pdf")))
        << "the user's document changed";
    EXPECT_TRUE(maskedObjects(out("shared.pdf")) == maskedObjects(out("alone.pdf")));
}
