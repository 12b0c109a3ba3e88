// The data of a finished sheet page: the CIP3 text checked by an independent reader
// (support/cip3_check.py) and by Ghostscript running it with the CIP3 operators as no-ops,
// the colorant arrays and the front/back merge read back with qpdf --json.
#include "marks_replacer/pdf_sheet.h"

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

// The extent and the shift of the paper give a box the sheet test can check: the corner sits at
// the negated shift, 50 and 40, and adding 500 x 400 puts the opposite corner at 550 and 440. The
// names C and M are there to be replaced by the ink table's names, and the two image lines must
// vanish from the rewritten text.
const char* const kCIP3 =
    "% CIP3BeginSheet\n"
    "% /CIP3AdmJobName (Old job) def\n"
    "% /CIP3AdmJobCode (J-1) def\n"
    "% /CIP3AdmCustomer (Old customer) def\n"
    "% /CIP3AdmSheetName (Sheet 1#F) def\n"
    "% /CIP3AdmPaperExtent [ 500 400 ] def\n"
    "% /CIP3AdmPaperTrf [ 1 0 0 1 -50 -40 ] def\n"
    "% /CIP3AdmPlateTrf [ 1 0 0 1 0 0 ] def\n"
    "% /CIP3AdmSeparationNames [ (C) (M) ] def\n"
    "% CIP3BeginFront\n"
    "% CIP3BeginPreviewImage\n"
    "% %%LMCIPImage: 00ff00ff00ff\n"
    "% %%LMCIPImage: ff00ff00ff00\n"
    "% CIP3EndPreviewImage\n"
    "% CIP3EndFront\n"
    "% CIP3EndSheet\n";

// Only the block from CIP3BeginBack to CIP3EndBack should survive a merge. The sheet markers and
// the name ending in #B belong to the back's own wrapper, and the front already has these.
const char* const kBackCIP3 =
    "% CIP3BeginSheet\n"
    "% /CIP3AdmSheetName (Sheet 1#B) def\n"
    "% CIP3BeginBack\n"
    "% /CIP3BackData (back) def\n"
    "% CIP3EndBack\n"
    "% CIP3EndSheet\n";

// An ink with an alias stands for another ink of the table: "C" with alias "Cyan" must not show up
// as a name of its own in the lists written to the page.
void addInk(SColTable& t, const char* name, const char* alias = nullptr) {
    auto ink = std::make_unique<SColor>(name, kColorNormal, 0, nullptr, 0.5);
    ink->setOutput(kOutputSeparate);
    if (alias)
        ink->setAlias(alias);
    // The table takes ownership, so the ink has to be fully set up before this move.
    t.add(std::move(ink));
}

// The page's PieceInfo / KRVS_CIP3 / Private / KRVS_CIP3Data, as a mark page brings it.
void putCIP3(PDFSheet& sheet, int n, const std::string& text) {
    // The dictionaries are built here and linked from the innermost outwards, and the page gets
    // the finished tree in one put. Calling this again for the same page puts a new PieceInfo
    // under the same key, so the last text counts.
    const CosDoc cos = sheet.getCosDoc();
    PDPage page = PDDocAcquirePage(sheet.getPDDoc(), n);
    CosObj dict = PDPageGetCosObj(page);
    CosObj piece = CosNewDict(cos, false, 1);
    CosObj cip3 = CosNewDict(cos, false, 1);
    CosObj priv = CosNewDict(cos, false, 2);
    pdfDictPut(priv, "KRVS_CIP3Data", costest::stream(cos, text, CosNewDict(cos, false, 1)));
    // A second copy under another key, so that the key list read back after finishing can show
    // that it was dropped.
    pdfDictPut(priv, "KRVS_CIP3Orig", costest::stream(cos, text, CosNewDict(cos, false, 1)));
    pdfDictPut(cip3, "Private", priv);
    pdfDictPut(piece, "KRVS_CIP3", cip3);
    pdfDictPut(dict, "PieceInfo", piece);
    PDPageRelease(page);
}

// Runs a Python snippet on the saved file with qpdf's JSON (streams inline) in `j` and a
// helper `get(ref)` for objects, `data(ref)` for decoded stream text.
std::string queryPdf(const std::filesystem::path& file, const std::string& code) {
    // get follows one reference only, so nested values need nested calls; for a stream object it
    // returns the stream entry, and a direct value comes back as it is. Because of check=True a
    // nonzero exit of qpdf raises in Python, which then shows up as a nonzero exit code here.
    const std::string prelude =
        "import base64,json,subprocess,sys\n"
        "j=json.loads(subprocess.run(['qpdf','--json','--json-key=pages','--json-key=qpdf',"
        "'--json-stream-data=inline','--decode-level=generalized',sys.argv[1]],"
        "capture_output=True,check=True).stdout)\n"
        "objs=j['qpdf'][1]\n"
        "get=lambda r: objs['obj:'+r]['value'] if isinstance(r,str) and r.endswith(' R') and 'value' in objs['obj:'+r] else (objs['obj:'+r]['stream'] if isinstance(r,str) and r.endswith(' R') else r)\n"
        "data=lambda r: base64.b64decode(objs['obj:'+r]['stream']['data']).decode('latin-1')\n"
        "page=lambda i: get(j['pages'][i]['object'])\n";
    const fptest::RunResult r =
        fptest::runProgram({fptest::python3(), "-c", prelude + code, file.string()});
    // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded and
    // its output still goes back to the caller.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// Gives each test a fresh two-page document and a sheet opened on it. Member order matters: sheet_
// holds a pointer to info_ and works with files in dir_, and being declared last it is destroyed
// first.
class SheetFinish : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        source_ = xmrtest::writePages(dir_ / "marks.pdf", 2);
        // The stem of this name turns up again in the file name entry that the finished page is
        // checked for.
        target_ = dir_ / "Sheet_B180_.pdf";
        sheet_ = std::make_unique<PDFSheet>(FilePath(source_.c_str()), FilePath(target_.c_str()),
                                            FilePath(dir_.path().c_str()), &info_, FilePath(), 0);
    }
    fptest::TempDir dir_;
    std::filesystem::path source_, target_;
    AnyInfo info_;
    std::unique_ptr<PDFSheet> sheet_;
};

} // namespace

// Works on plain text without a document. The table mixes two real inks with two aliases of them,
// so four entries must give just two separation names.
TEST(CIP3Text, AdminValuesSeparationNamesAndPlaceholderBlocks) {
    SColTable inks(10);
    addInk(inks, "Cyan");
    addInk(inks, "Gold");
    addInk(inks, "C", "Cyan");
    addInk(inks, "S1", "Gold");
    std::string out;
    ASSERT_TRUE(PDFSheet::rewriteCIP3Text(kCIP3, out, "Job (A) \\ B", "", "Kunde \xc3\xa4",
                                          "Sheet 7", &inks));
    EXPECT_NE(out.find("% /CIP3AdmJobName (Job \\(A\\) \\\\ B) def"), std::string::npos) << out;
    EXPECT_NE(out.find("% /CIP3AdmJobCode (J-1) def"), std::string::npos); // empty: unchanged
    EXPECT_NE(out.find("% /CIP3AdmCustomer (Kunde \\303\\244) def"), std::string::npos);
    EXPECT_NE(out.find("% /CIP3AdmSeparationNames [ (Cyan) (Gold) ] def"), std::string::npos);
    EXPECT_EQ(out.find("LMCIPImage"), std::string::npos); // no preview image is left
    // Each separation block takes the place of image data inside the preview block, headed by the
    // resolved ink name.
    EXPECT_NE(out.find("% %%PlateColor: Cyan\n% CIP3BeginSeparation\n% %%LMCIPInclude: XXXX\n"
                       "% CIP3EndSeparation\n"),
              std::string::npos);
    // A key without " def" stops the rewrite.
    EXPECT_FALSE(PDFSheet::rewriteCIP3Text("% /CIP3AdmJobName (x)\n", out, "J", "", "", "", &inks));
    // A begin marker without its end as well.
    EXPECT_FALSE(PDFSheet::rewriteCIP3Text("% CIP3BeginPreviewImage\n% x\n", out, nullptr,
                                           nullptr, nullptr, nullptr, &inks));
}

TEST_F(SheetFinish, CIP3AndColorantDataOfTheFinishedPageReadBackIndependently) {
    SColTable inks(10);
    addInk(inks, "Cyan");
    addInk(inks, "Gold");
    addInk(inks, "C", "Cyan");
    addInk(inks, "S1", "Gold");
    const double box[4] = {0, 0, 595.276, 841.89}; // the ReportLab A4 page
    sheet_->setup(&inks, box, 1, nullptr);
    putCIP3(*sheet_, 1, kCIP3);
    // Page 1 is odd: a back page without marks; merge it into page 0 after giving page 0 data.
    putCIP3(*sheet_, 0, kCIP3);
    // Replaces the front-style text put on this page above, so the merge finds a block between
    // CIP3BeginBack and CIP3EndBack to move.
    putCIP3(*sheet_, 1, kBackCIP3);
    // Must come before finishSheet, which merges the back into the text written here. The empty
    // job code keeps J-1, and the #F ending is gone from the sheet name once the page is finished.
    ASSERT_TRUE(sheet_->writeCIP3Data(0, "Job (A) \\ B", "", "Customer", "Sheet 7#F"));
    EXPECT_TRUE(sheet_->writeColorantInfo(0));
    ASSERT_TRUE(sheet_->finishSheet(nullptr, nullptr, nullptr, nullptr));
    // The result is kept rather than asserted at once, so the loop can first report what was
    // logged. A message also fails the test when saving itself succeeded.
    const bool saved = sheet_->save(PDFTool::Save::Full);
    for (int i = 0; i < info_.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* m = info_.getMessage(i, &severity, &code);
        ADD_FAILURE() << severity << " " << code << " " << (m ? m : "");
    }
    ASSERT_TRUE(saved);
    EXPECT_EQ(costest::qpdfCheck(target_), "");
    // The snippet also writes the decoded CIP3 text next to the PDF, for the checker and
    // Ghostscript below; Latin-1 maps each byte to one character and back. Of the date only the
    // first four characters are printed, qpdf's "u:" and the "D:" of a PDF date, so the check does
    // not depend on the time.
    const std::string text = queryPdf(target_,
        "p=get(page(0)['/PieceInfo'])\n"
        "priv=get(get(p['/KRVS_CIP3'])['/Private'])\n"
        "print(sorted(priv.keys()))\n"
        "print(get(priv['/KRVS_CIP3FileName']))\n"
        "open(sys.argv[1]+'.cip3','w',encoding='latin-1').write(data(priv['/KRVS_CIP3Data']))\n"
        "c=get(p['/KRVS_COLORANT'])\n"
        "cp=get(c['/Private'])\n"
        "print(get(cp['/KRVS_ColorantOrder']), get(cp['/KRVS_ColorantNames']), "
        "get(c['/LastModified'])[:4])\n"
        "print('/KRVS_CIP3' in get(page(1).get('/PieceInfo', {})))\n"
        "print(page(0)['/TrimBox'])\n");
    const std::string cip3 = target_.string() + ".cip3";
    // An exact key list: the file name entry was added and KRVS_CIP3Orig is no longer there.
    EXPECT_NE(text.find("['/KRVS_CIP3Data', '/KRVS_CIP3FileName']"), std::string::npos) << text;
    EXPECT_NE(text.find("u:% % CIP_File: /Sheet_B180_ (CIP File)"), std::string::npos) << text;
    // Order and names both hold the two real inks once, without the aliases C and S1.
    EXPECT_NE(text.find("['/Cyan', '/Gold'] ['/Cyan', '/Gold'] u:D:"), std::string::npos) << text;
    EXPECT_NE(text.find("False"), std::string::npos); // the back's CIP3 went into the front
    EXPECT_NE(text.find("[50, 40, 550, 440]"), std::string::npos) << text; // the paper box
    const fptest::RunResult check = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/cip3_check.py").string(), cip3});
    ASSERT_EQ(check.exitCode, 0) << check.out;
    // The whole report is compared, so an extra or missing block fails too. One Sheet and one
    // Front show that the back brought only its own block, and the two Separations match Cyan and
    // Gold.
    EXPECT_EQ(check.out,
              "nesting ok\n"
              "begins Sheet Front PreviewImage Separation Separation Back\n"
              "admin CIP3AdmJobName Job (A) \\ B\n"
              "admin CIP3AdmJobCode J-1\n"
              "admin CIP3AdmCustomer Customer\n"
              "admin CIP3AdmSheetName Sheet 7\n"
              "separations Cyan Gold\n"
              "blocks Cyan Gold\n"
              "images 0\n");
    // Ghostscript runs the uncommented text with the CIP3 operators as no-ops.
    std::string program =
        "/CIP3BeginSheet {} def /CIP3EndSheet {} def /CIP3BeginFront {} def "
        "/CIP3EndFront {} def /CIP3BeginBack {} def /CIP3EndBack {} def "
        "/CIP3BeginPreviewImage {} def /CIP3EndPreviewImage {} def "
        "/CIP3BeginSeparation {} def /CIP3EndSeparation {} def\n";
    std::string body = fptest::readFile(cip3);
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        // A last line without a newline is still taken; start then passes the end of the body and
        // the loop stops.
        if (end == std::string::npos)
            end = body.size();
        std::string line = body.substr(start, end - start);
        // Only one "% " is removed. That turns "% /CIP3AdmJobName (...) def" into a running
        // definition, while "% %%PlateColor: Cyan" becomes "%%PlateColor: Cyan" and stays a
        // PostScript comment.
        program += (line.rfind("% ", 0) == 0 ? line.substr(2) : line) + "\n";
        start = end + 1;
    }
    // Running the keys as names pushes their values, which proves that the definitions parse. The
    // interpreter undoes the string escapes, so the plain job name is expected, followed by the
    // sheet name and the number of separations.
    program += "CIP3AdmJobName print (|) print CIP3AdmSheetName print (|) print "
               "CIP3AdmSeparationNames length =\n";
    fptest::writeFile(dir_ / "cip3.ps", program);
    // -q keeps the banner out of the output, which is compared exactly, and -dBATCH makes
    // Ghostscript exit after the file instead of waiting for input.
    const fptest::RunResult gs = fptest::runProgram(
        {"gs", "-dSAFER", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-q", (dir_ / "cip3.ps").string()});
    ASSERT_EQ(gs.exitCode, 0) << gs.out;
    EXPECT_EQ(gs.out, "Job (A) \\ B|Sheet 7|2\n");
}

// Calls the merge directly, without writeCIP3Data or finishSheet, so the text shows what the merge
// alone changes.
TEST_F(SheetFinish, SheetNamesOfMergedSidesAndOnePageDocuments) {
    SColTable inks(4);
    addInk(inks, "C"); // placeholders only: no colorant data
    sheet_->setup(&inks, nullptr, 1, nullptr);
    EXPECT_FALSE(sheet_->writeColorantInfo(0));
    // The name has no #F ending here, which is the case where the merge appends #FB; the end
    // markers are what the back block is placed between.
    putCIP3(*sheet_, 0, "% /CIP3AdmSheetName (Plain) def\n% CIP3EndFront\n% CIP3EndSheet\n");
    putCIP3(*sheet_, 1, kBackCIP3);
    ASSERT_TRUE(sheet_->mergeCIP3FrontBack(0, 1));
    ASSERT_TRUE(sheet_->save(PDFTool::Save::Full));
    const std::string text = queryPdf(target_,
        "p=get(page(0)['/PieceInfo'])\n"
        "print(data(get(get(p['/KRVS_CIP3'])['/Private'])['/KRVS_CIP3Data']))\n");
    // The back block lands after CIP3EndFront and before CIP3EndSheet, set off by an empty comment
    // line. The name grows from Plain to Plain#FB, and the back's own sheet name is not taken
    // over.
    EXPECT_NE(text.find("% /CIP3AdmSheetName (Plain#FB) def\n% CIP3EndFront\n% \n"
                        "% CIP3BeginBack\n% /CIP3BackData (back) def\n% CIP3EndBack\n"
                        "% CIP3EndSheet"),
              std::string::npos)
        << text;
    // A back without data (it went into the front) merges nothing.
    EXPECT_FALSE(sheet_->mergeCIP3FrontBack(0, 1));
}
