// Damaged files through the PDF layer: what comes back is recovered and flagged, or the open
// fails with an error a person can read; nothing saved is rejected by qpdf or holds fewer pages
// than the host reported; data the engine drops is reported.
#include <algorithm>
#include <set>
#include <zlib.h>

#include "pdf/cos_doc.h"
#include "pdf/pd_open.h"
#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

using DamagedFiles = PdfFixture;

std::string errorText(ASErrorCode code) {
    char text[256];
    ASGetErrorString(code, text, sizeof text);
    return text;
}

int qpdfPages(const std::string& path) {
    auto r = fptest::runProgram({"qpdf", "--show-npages", path});
    return r.exitCode == 0 ? std::stoi(r.out) : -1;
}

// Ten pages by Ghostscript: page objects first, then the page tree, the catalog and the xref.
std::string tenPagesByGhostscript(const fptest::TempDir& t) {
    std::string path = (t / "gs10.pdf").string();
    EXPECT_TRUE(ghostscriptPdf("/Helvetica findfont 24 scalefont setfont\n"
                               "1 1 10 { 72 700 moveto (Page ) show 3 string cvs show showpage } "
                               "for\n",
                               path));
    return fptest::readFile(path);
}

std::string deflated(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

std::string streamObject(const std::string& data, const std::string& entries = "") {
    return "<< /Length " + std::to_string(data.size()) + entries + " >>\nstream\n" + data +
           "\nendstream";
}

const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>";

// The document saved as an increment (where the engine can append one) and whole into the
// folder, then closed: the two files.
std::vector<std::string> savedBothWays(PDDoc doc, const fptest::TempDir& t) {
    const std::string increment = (t / "increment.pdf").string();
    EXPECT_EQ(errorOf([&] { saveAs(doc, increment, PDSaveIncremental | PDSaveCopy); }), 0);
    const std::string out = (t / "saved.pdf").string();
    EXPECT_EQ(errorOf([&] { saveAs(doc, out); }), 0);
    PDDocClose(doc);
    return {increment, out};
}
const std::string kTree = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

} // namespace

// Each file either opens with its pages recovered and the repaired flag set, and is saved to a
// file qpdf accepts with as many pages, or fails with a readable host error.
TEST_F(DamagedFiles, OpenRecoveredAndFlaggedOrFailReadably) {
    fptest::TempDir t;
    const std::string gs = tenPagesByGhostscript(t);
    ASSERT_FALSE(gs.empty());
    const size_t treeAt = gs.find("/Type /Pages");
    ASSERT_NE(treeAt, std::string::npos);
    const std::string square = "0 0 1 rg 10 10 50 50 re f";
    std::string offsetsIntoGarbage =
        pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", kTree, kPage, streamObject(square)});
    for (size_t at = offsetsIntoGarbage.find(" 00000 n", offsetsIntoGarbage.find("xref\n"));
         at != std::string::npos; at = offsetsIntoGarbage.find(" 00000 n", at + 1))
        offsetsIntoGarbage.replace(at - 10, 10, "0000000003");
    // One page, its trailer naming the encryption dictionary given.
    auto encrypted = [&](const std::string& dictionary) {
        std::string pdf = pdfOfObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", kTree, kPage, streamObject(square), dictionary});
        const size_t at = pdf.find("/Root 1 0 R");
        pdf.insert(at + 11, " /Encrypt 5 0 R /ID [<0102> <0102>]");
        return pdf;
    };
    struct Case {
        const char* name;
        std::string bytes;
        int pages;           // pages recovered; 0: the open fails
        ASErrorCode code{0}; // the failure's code
    } cases[] = {
        {"cut inside the page tree (catalog and tree lost)", gs.substr(0, treeAt), 10},
        {"cut at 90 %", gs.substr(0, gs.size() * 9 / 10), 10},
        {"cut among the page objects", gs.substr(0, gs.find("0 obj", gs.find("/Type/Page")) + 200),
         1},
        {"cut before any page object", gs.substr(0, gs.find("/Type/Page") - 40), 0, pdErrDamaged},
        {"catalog removed",
         pdfOfObjects({"null", kTree, kPage, streamObject(square),
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R >>"}),
         2},
        {"page tree removed",
         pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "(lost)", kPage, streamObject(square)}),
         1},
        {"xref pointing into garbage", offsetsIntoGarbage, 1},
        {"no page anywhere",
         pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "(lost)", "<< /Producer (x) >>"}), 0,
         pdErrDamaged},
        {"not a PDF", "Subject: a letter\n\nThis is no PDF.\n", 0, pdErrBadFile},
        // Encrypted, but not so that a reader here can decrypt it: no repair may take its
        // encrypted strings and streams for plain ones.
        {"encrypted by an unknown security handler",
         encrypted("<< /Filter /FooSecurity /V 1 /R 2 /O <00> /U <00> /P -4 >>"), 0,
         pdErrUnknownSecurity},
        {"encrypted by a revision of the standard handler no reader knows",
         encrypted("<< /Filter /Standard /V 9 /R 9 /O <00> /U <00> /P -4 >>"), 0,
         pdErrUnknownSecurity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (t / "damaged.pdf").string();
        fptest::writeFile(path, c.bytes);
        PDDoc doc = nullptr;
        ASErrorCode code = errorOf([&] { doc = open(path); });
        if (c.pages == 0) {
            EXPECT_EQ(doc, nullptr);
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(errorText(code).rfind("Error 0x", 0), std::string::npos) << errorText(code);
            continue;
        }
        ASSERT_NE(doc, nullptr) << errorText(code);
        EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
        EXPECT_FALSE(repairNotes(doc).empty());
        const ASInt32 pages = PDDocGetNumPages(doc);
        EXPECT_GE(pages, c.pages);
        // Whole, and as an increment where the engine can append one (a rebuilt tree is
        // appended to the intact bytes).
        for (const std::string& saved : savedBothWays(doc, t)) {
            EXPECT_TRUE(qpdfChecks(saved));
            EXPECT_EQ(qpdfPages(saved), pages);
        }
        // Without repair allowed the same file is refused.
        EXPECT_EQ(errorOf([&] { PDDocClose(open(path, Repair::Off)); }), pdErrNeedsRepair);
    }
}

// A trailer whose /Root names no catalog (the page's content stream, the page, the page tree,
// a stream of a file that holds no catalog): the file's own catalog is taken, or a new one made
// over the pages found, the repair said. What is saved, whole and appended, has a catalog that
// qpdf, poppler and Ghostscript read, with the page (pikepdf reads /Root's /Type).
TEST_F(DamagedFiles, ARootThatNamesNoCatalogIsMendedBeforeTheFileIsSaved) {
    fptest::TempDir t;
    const std::string square = "0 0 1 rg 10 10 50 50 re f";
    const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", kTree, kPage,
                                              streamObject(square)};
    std::vector<std::string> noCatalog = objects;
    noCatalog[0] = streamObject("(not a catalog)");
    auto rooted = [](const std::string& pdf, int root) {
        std::string out = pdf;
        const size_t at = out.find("/Root 1 0 R");
        out.replace(at, 11, "/Root " + std::to_string(root) + " 0 R");
        return out;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* note;
    } cases[] = {
        {"the content stream", rooted(pdfOfObjects(objects), 4),
         "the trailer names no catalog: the file's catalog (object 1) taken"},
        {"the page", rooted(pdfOfObjects(objects), 3),
         "the trailer names no catalog: the file's catalog (object 1) taken"},
        {"the page tree", rooted(pdfOfObjects(objects), 2),
         "the trailer names no catalog: the file's catalog (object 1) taken"},
        {"a stream, and no catalog in the file", pdfOfObjects(noCatalog),
         "the trailer names no catalog, and the file holds none"},
    };
    const char* const rootType = "import pikepdf, sys\n"
                                 "p = pikepdf.open(sys.argv[1])\n"
                                 "print(p.Root.get('/Type'), len(p.pages))\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (t / "rooted.pdf").string();
        fptest::writeFile(path, c.bytes);
        PDDoc doc = nullptr;
        ASSERT_EQ(errorOf([&] { doc = open(path); }), 0);
        EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);
        const std::vector<std::string> notes = repairNotes(doc);
        EXPECT_NE(std::find(notes.begin(), notes.end(), c.note), notes.end());
        EXPECT_EQ(PDDocGetNumPages(doc), 1);
        for (const std::string& saved : savedBothWays(doc, t)) {
            SCOPED_TRACE(saved);
            EXPECT_TRUE(qpdfChecks(saved));
            EXPECT_EQ(qpdfPages(saved), 1);
            const auto poppler = fptest::runProgram({"pdfinfo", saved});
            EXPECT_EQ(poppler.exitCode, 0) << poppler.out;
            EXPECT_EQ(poppler.out.find("Syntax Error"), std::string::npos) << poppler.out;
            const auto gs = fptest::runProgram(
                {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", saved});
            EXPECT_EQ(gs.exitCode, 0) << gs.out;
            EXPECT_EQ(gs.out.find("rror"), std::string::npos) << gs.out;
            EXPECT_EQ(fptest::runPythonScript(rootType, {saved}).out, "/Catalog 1\n");
        }
    }
}

// Pages whose parent node still stands keep what they inherited from it when the tree above
// is rebuilt, and come back in file order.
TEST_F(DamagedFiles, RebuiltTreeKeepsInheritedAttributesAndFileOrder) {
    fptest::TempDir t;
    const std::string path = (t / "lost-root.pdf").string();
    fptest::writeFile(path,
                      pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "(lost)",
                                    "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 4 0 R] /Count 2 "
                                    "/MediaBox [0 0 300 200] /Rotate 90 >>",
                                    "<< /Type /Page /Parent 3 0 R /Contents 6 0 R >>",
                                    "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 50 50] >>",
                                    streamObject("0 0 1 rg 10 10 50 50 re f")}));
    PDDoc doc = open(path);
    ASSERT_EQ(PDDocGetNumPages(doc), 2);
    struct Case {
        int page;
        double width;
        int objNum;
    } cases[] = {{0, 300, 4}, {1, 50, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        PDPage p = PDDocAcquirePage(doc, c.page);
        ASFixedRect box;
        PDPageGetMediaBox(p, &box);
        EXPECT_EQ(box.right / 65536.0, c.width);
        EXPECT_EQ(PDPageGetRotate(p), 90);
        EXPECT_EQ(CosObjGetID(PDPageGetCosObj(p)), c.objNum);
        PDPageRelease(p);
    }
    const std::string out = (t / "saved.pdf").string();
    saveAs(doc, out);
    PDDocClose(doc);
    EXPECT_TRUE(qpdfChecks(out));
    EXPECT_EQ(qpdfPages(out), 2);
}

// A Flate stream failing its check hands out its good bytes, then raises; the document is
// flagged. An object nested past the parser's limit reads as null and is reported, also when
// it is written out. Contents naming missing objects are dropped on save, not written as null.
TEST_F(DamagedFiles, DataTheEngineDropsIsReported) {
    fptest::TempDir t;
    const std::string ops = "0 0 1 rg 10 10 50 50 re f\n";
    std::string data;
    for (int i = 0; i < 200; ++i)
        data += ops;
    std::string badCheck = deflated(data);
    badCheck.back() ^= 0x5A; // the Adler-32 check at the end
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const std::string path = (t / "losses.pdf").string();
    fptest::writeFile(
        path,
        pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R /FPDeep 5 0 R >>", kTree,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents [4 0 "
                      "R 6 0 R 99 0 R] >>",
                      streamObject(badCheck, " /Filter /FlateDecode"), deep, streamObject(ops)}));
    PDDoc doc = open(path);
    EXPECT_FALSE(PDDocGetFlags(doc) & PDDocWasRepaired) << "nothing is found before it is read";
    PDPage page = PDDocAcquirePage(doc, 0);
    CosObj array = CosDictGetKeyString(PDPageGetCosObj(page), "Contents");
    ASSERT_EQ(CosObjGetType(array), CosArray);
    ASStm s = CosStreamOpenStm(CosArrayGet(array, 0), cosOpenFiltered);
    std::string got;
    char buf[1000];
    ASErrorCode code = errorOf([&] {
        for (ASTArraySize n; (n = ASStmRead(buf, 1, sizeof buf, s)) > 0;)
            got.append(buf, static_cast<size_t>(n));
    });
    ASStmClose(s);
    EXPECT_EQ(code, cosErrStreamDamaged);
    EXPECT_EQ(got, data.substr(0, got.size())) << "the bytes handed out are the good ones";
    EXPECT_GT(got.size(), 0u);
    EXPECT_TRUE(PDDocGetFlags(doc) & PDDocWasRepaired);

    CosObj nested = CosDictGetKeyString(CosDocGetRoot(PDDocGetCosDoc(doc)), "FPDeep");
    EXPECT_EQ(CosObjGetType(nested), CosNull);
    bool deepNoted = false;
    for (const std::string& n : repairNotes(doc))
        deepNoted = deepNoted || n.find("object 5 ") != std::string::npos;
    EXPECT_TRUE(deepNoted);
    PDPageRelease(page);

    const std::string out = (t / "saved.pdf").string();
    saveAs(doc, out);
    PDDocClose(doc);
    EXPECT_TRUE(qpdfChecks(out));
    auto json = fptest::runProgram({"qpdf", "--json", "--json-key=pages", out});
    // Two content streams are left, the damaged one and the sound one, and no null.
    size_t streams = 0;
    const size_t at = json.out.find("\"contents\"");
    ASSERT_NE(at, std::string::npos) << json.out;
    const size_t end = json.out.find(']', at);
    EXPECT_EQ(json.out.substr(at, end - at).find("null"), std::string::npos) << json.out;
    for (size_t r = json.out.find(" R\"", at); r < end; r = json.out.find(" R\"", r + 1))
        ++streams;
    EXPECT_EQ(streams, 2u) << json.out;
}

// A stream whose Length names itself or a dictionary, on a page not read before the save: the
// engine's writer put what the reference names in the Length's place, and a stream naming itself
// held itself (the save ran out of stack). Saved, the stream keeps its data with its own length.
TEST_F(DamagedFiles, AStreamLengthNamingNoNumberIsGivenItsDataBeforeTheSave) {
    fptest::TempDir t;
    const std::string form = "0 0 1 rg 10 10 50 50 re f";
    auto formNaming = [&](const std::string& length) {
        return "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Length " + length +
               " >>\nstream\n" + form + "\nendstream";
    };
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 "
                             "R /Resources << /XObject << /Fm 5 0 R >> >> >>";
    const std::string readForm = "import pikepdf, sys\n"
                                 "p = pikepdf.open(sys.argv[1])\n"
                                 "fm = p.pages[0].Resources.XObject.Fm\n"
                                 "print(int(fm.Length), fm.read_bytes().decode())\n";
    for (const char* length : {"5 0 R", "3 0 R", "2 0 R"}) {
        SCOPED_TRACE(length);
        const std::string path = (t / "length.pdf").string();
        fptest::writeFile(path, pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", kTree, page,
                                              streamObject("q /Fm Do Q"), formNaming(length)}));
        PDDoc doc = nullptr;
        ASSERT_EQ(errorOf([&] { doc = open(path); }), 0);
        const std::string out = (t / "saved.pdf").string();
        EXPECT_EQ(errorOf([&] { saveAs(doc, out); }), 0);
        PDDocClose(doc);
        EXPECT_TRUE(qpdfChecks(out));
        EXPECT_EQ(fptest::runPythonScript(readForm, {out}).out,
                  std::to_string(form.size()) + " " + form + "\n");
        const auto gs = fptest::runProgram(
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", out});
        EXPECT_EQ(gs.exitCode, 0) << gs.out;
        EXPECT_EQ(gs.out.find("rror"), std::string::npos) << gs.out;
    }
}

// An increment asked of a repaired document is written whole, and says so.
TEST_F(DamagedFiles, IncrementWrittenWholeIsReported) {
    fptest::TempDir t;
    std::string good =
        pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", kTree, kPage, streamObject("0 0 1 rg")});
    good.insert(9, "% shifts every object\n");
    const std::string path = (t / "shifted.pdf").string();
    fptest::writeFile(path, good);
    PDDoc doc = open(path);
    ASSERT_TRUE(PDDocGetFlags(doc) & PDDocRequiresFullSave);
    PDDocSetInfo(doc, "Title", "x", 1);
    saveAs(doc, path, PDSaveIncremental);
    EXPECT_TRUE(doc->lastSaveWrittenWhole);
    ASSERT_EQ(doc->saveNotes.size(), 1u);
    EXPECT_NE(doc->saveNotes[0].find("written whole"), std::string::npos);
    PDDocClose(doc);
    EXPECT_TRUE(qpdfChecks(path));

    // A sound file takes its increment.
    PDDoc sound = makeDoc(1);
    const std::string soundPath = (t / "sound.pdf").string();
    saveAs(sound, soundPath);
    PDDocClose(sound);
    PDDoc reopened = open(soundPath);
    EXPECT_FALSE(PDDocGetFlags(reopened) & PDDocRequiresFullSave);
    PDDocSetInfo(reopened, "Title", "y", 1);
    saveAs(reopened, soundPath, PDSaveIncremental);
    EXPECT_FALSE(reopened->lastSaveWrittenWhole);
    EXPECT_TRUE(reopened->saveNotes.empty());
    PDDocClose(reopened);
}

// Every error code of the PDF layer and the file system has a text of its own.
TEST_F(DamagedFiles, EveryHostErrorHasAText) {
    const ASErrorCode codes[] = {
        cosErrGeneral,        cosErrInvalidObj,     cosErrExpectedNumber, cosErrExpectedBoolean,
        cosErrExpectedName,   cosErrExpectedString, cosErrExpectedDict,   cosErrExpectedArray,
        cosErrExpectedStream, cosErrArrayBounds,    cosErrDocMismatch,    cosErrBadFilter,
        cosErrStreamClosed,   cosErrStreamDamaged,  cosSynErrGeneral,     cosSynErrNumberRange,
        cosSynErrInlineImage, pdErrBadFile,         pdErrNeedPassword,    pdErrUnknownSecurity,
        pdErrNeedsRepair,     pdErrSaveFailed,      pdErrDamaged,         pdErrBadPageNumber,
        pdErrNotAPage,        pdErrBadAnnotIndex,   pdErrDrawFailed,      fontErrNotFound,
        fontErrBadFont,       fileErrGeneral,       fileErrFNF,           fileErrIO,
        fileErrEOF,           fileErrPermission,    fileErrBadPath,       fileErrWrPerm,
    };
    std::set<std::string> texts;
    for (ASErrorCode c : codes) {
        SCOPED_TRACE(c);
        std::string text = errorText(c);
        EXPECT_EQ(text.rfind("Error 0x", 0), std::string::npos) << text;
        EXPECT_TRUE(texts.insert(text).second) << "shared text: " << text;
        EXPECT_NE(describeError(c).find(text), std::string::npos);
    }
}

// Decoder parameters that would size rows past any image (CCITT or predictor Columns of 2^31,
// Colors beyond 32) are refused before the engine allocates the rows; rows of an image's own
// width decode.
TEST_F(DamagedFiles, DecoderRowsPastAnyImageAreRefusedBeforeDecoding) {
    fptest::TempDir t;
    std::string rows;
    for (int i = 0; i < 2 * 101; ++i)
        rows += static_cast<char>(i % 101 == 0 ? 0 : i % 200);
    const std::string image = " /Type /XObject /Subtype /Image /Width 100 /Height 2 "
                              "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode";
    const std::string path = (t / "rows.pdf").string();
    fptest::writeFile(
        path,
        pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", kTree, kPage, streamObject("0 0 1 rg"),
                      streamObject(deflated(rows), image + " /DecodeParms << /Predictor 10 "
                                                           "/Columns 100 >>"),
                      streamObject(deflated(rows), image + " /DecodeParms << /Predictor 10 "
                                                           "/Columns 2147483647 >>"),
                      streamObject(deflated(rows), image + " /DecodeParms << /Predictor 10 "
                                                           "/Colors 40 /Columns 100 >>"),
                      streamObject(std::string(829, '\0'),
                                   " /Subtype /Image /Width 100 /Height 100 /ImageMask true "
                                   "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns "
                                   "2147483647 /Rows 100 >>")}));
    PDDoc doc = open(path);
    CosDoc cos = PDDocGetCosDoc(doc);
    EXPECT_EQ(streamData(CosDocGetObjByID(cos, 5)).size(), 200u);
    for (int num : {6, 7, 8}) {
        SCOPED_TRACE(num);
        EXPECT_EQ(errorOf([&] { CosStreamOpenStm(CosDocGetObjByID(cos, num), cosOpenFiltered); }),
                  cosErrBadFilter);
    }
    PDDocClose(doc);
}
