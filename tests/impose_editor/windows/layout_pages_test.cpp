// The layout-pages command over sheets the editor wrote, opened in the in-process host: taken
// apart into one page per placed page and put back, untouched sheets equal to the written ones
// in qpdf --json; a page-count change in between keeps the record and every page's place, and
// moved pages are flagged; a save in between writes the sheets; documents that are no imposed
// sheets are not taken.
#include "impose_editor/layout_pages_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "fpsdk/calls.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/imposer.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/vnqr_doc.h"
#include "view/qvx_system.h"

namespace {

namespace fs = std::filesystem;

// Every page of a file as qpdf --json gives it, references followed (but not /Parent), stream
// data decoded where qpdf can: one canonical JSON text per page.
const char* const kPagesJson = R"(
import sys, json, subprocess
out = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=generalized",
                      sys.argv[1]], check=True, capture_output=True).stdout
data = json.loads(out)
objects = data["qpdf"][1]
def resolve(v, depth=0):
    if depth > 40:
        return "deep"
    if isinstance(v, str) and v.endswith(" R") and ("obj:" + v) in objects:
        return resolve(objects["obj:" + v], depth + 1)
    if isinstance(v, dict):
        if "value" in v and len(v) == 1:
            return resolve(v["value"], depth + 1)
        if "stream" in v:
            s = v["stream"]
            d = {k: resolve(x, depth + 1) for k, x in s["dict"].items() if k != "/Length"}
            return {"dict": d, "data": s.get("data")}
        return {k: resolve(x, depth + 1) for k, x in v.items() if k != "/Parent"}
    if isinstance(v, list):
        return [resolve(x, depth + 1) for x in v]
    return v
for page in data["pages"]:
    print(json.dumps(resolve(page["object"]), sort_keys=True))
)";

std::vector<std::string> pagesJson(const fs::path& pdf) {
    const fptest::RunResult r =
        fptest::runProgram({fptest::python3(), "-c", kPagesJson, pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> pages;
    std::string line;
    for (char c : r.out) {
        if (c == '\n') {
            pages.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return pages;
}

AVDoc openView(const fs::path& file) {
    AVDoc doc = nullptr;
    DURING
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName name =
        ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), file.string().c_str(), nullptr);
    doc = AVDocOpenFromFile(name, fsys, nullptr);
    ASFileSysReleasePath(fsys, name);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

void saveAs(PDDoc doc, const fs::path& file) {
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName name =
        ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDocSave(doc, PDSaveFull | PDSaveCopy, name, fsys, nullptr, nullptr);
    ASFileSysReleasePath(fsys, name);
}

class LayoutPages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        LayoutPagesHooks::Create();
    }
    void TearDown() override {
        for (AVDoc d : views_)
            if (!AVDocIsDead(d))
                AVDocClose(d, true);
        LayoutPagesHooks::Destroy();
        Settings::Exit();
        fptest::pumpWindows();
    }

    // Eight numbered pages imposed with the editor's default fold and written as one file.
    fs::path writeSheets() {
        const fs::path pdf = dir_.path() / "Brochure.pdf";
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 9):
    c.setFont("Helvetica", 40)
    c.drawCentredString(297, 420, "P%d" % i)
    c.rect(40, 40, 515, 760)
    c.showPage()
c.save()
)";
        EXPECT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf.string()}).exitCode, 0);
        JobResStd job({OSPath(pdf.wstring()), 1, JobResStd::kHostDocument});
        JobContent content;
        content.Init(&job);
        std::vector<PageMetaData> pages;
        content.GetPagesmetaData(pages);
        ImpoCalc calc;
        calc.ConvertPagesMetaData(pages, job);
        calc.UpdateResultData(job, {}, 0, ImpoCalc::kOutputRun, ImpoCalc::kOutputSheets,
                              ImpoCalc::kBothSides);
        const ImpoOutputRec result = *calc.GetResultData();
        std::vector<std::unique_ptr<VNQRDoc>> owned;
        std::vector<VNQRDoc*> sources;
        for (size_t i = 0; i < content.GetNumDocuments(); ++i) {
            owned.push_back(std::make_unique<VNQRDoc>(content.GetDocument(i)->GetPDDoc()));
            sources.push_back(owned.back().get());
        }
        for (PDDoc mark : job.markDocs) {
            owned.push_back(std::make_unique<VNQRDoc>(mark));
            sources.push_back(owned.back().get());
        }
        Imposer imposer;
        imposer.SetDocInfo(L"Folioprep", L"Folioprep", job.title);
        imposer.baseName = L"Job";
        imposer.outputFolder = OSPath((dir_.path() / "out").wstring());
        fs::create_directories(dir_.path() / "out");
        EXPECT_TRUE(imposer.Create(sources, static_cast<int32_t>(content.GetNumDocuments()), result,
                                   28000, {}, Imposer::Output::Files, -1));
        placed_ = 0;
        for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets)
                for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back})
                    for (const PlacedObjectRec& o : s->vPlacedObjects)
                        placed_ += o.markFlag ? 0 : 1;
        return imposer.GetWrittenFile().getPath();
    }

    AVDoc show(const fs::path& file) {
        AVDoc doc = openView(file);
        EXPECT_NE(doc, nullptr);
        if (doc)
            views_.push_back(doc);
        fptest::pumpWindows();
        LayoutPagesHooks::Instance()->OnActiveDocChanged();
        return doc;
    }

    impotest::EditorFolders dir_;
    std::vector<AVDoc> views_;
    int placed_ = 0;
};

TEST_F(LayoutPages, WrittenSheetsTurnIntoTheirLayoutPagesAndBack) {
    const fs::path sheets = writeSheets();
    ASSERT_TRUE(fs::exists(sheets));
    const std::vector<std::string> before = pagesJson(sheets);
    ASSERT_FALSE(before.empty());
    AVDoc view = show(sheets);
    ASSERT_NE(view, nullptr);
    PDDoc doc = AVDocGetPDDoc(view);
    ASSERT_TRUE(IsImposedSheetDoc(view));
    LayoutPagesHooks* hooks = LayoutPagesHooks::Instance();
    ASSERT_NE(hooks->FindDoc(doc), nullptr);
    EXPECT_TRUE(LayoutPagesHooks::IsEnabled());
    EXPECT_FALSE(LayoutPagesHooks::IsMarked());

    LayoutPagesHooks::Execute();
    EXPECT_TRUE(LayoutPagesHooks::IsMarked());
    const LayoutPagesDoc* record = hooks->FindDoc(doc);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetSheetCount(), static_cast<int32_t>(before.size()));
    EXPECT_EQ(record->GetPageCount(), placed_);
    EXPECT_EQ(PDDocGetNumPages(doc), placed_);
    // A contents change flags its page; one past the layout pages changes nothing.
    PDPage page = PDDocAcquirePage(doc, 1);
    hooks->OnPageContentsChanged(page);
    PDPageRelease(page);
    ASSERT_NE(record->GetChanged(), nullptr);
    EXPECT_EQ((*record->GetChanged())[1], 1);
    EXPECT_EQ((*record->GetChanged())[0], 0);
    // A move within the layout pages flags the pages it shifted and keeps the record.
    hooks->OnPagesChanged(doc, pdOpMovePages, 2, 3);
    EXPECT_EQ((*record->GetChanged())[3], 1);
    EXPECT_TRUE(record->IsConverted());
    // Flags set by hand are taken back: the untouched ones come back as written.
    const_cast<std::vector<unsigned char>&>(*record->GetChanged()).assign(placed_, 0);

    LayoutPagesHooks::Execute();
    EXPECT_FALSE(LayoutPagesHooks::IsMarked());
    ASSERT_EQ(PDDocGetNumPages(doc), static_cast<int32_t>(before.size()));
    const fs::path back = dir_.path() / "back.pdf";
    saveAs(doc, back);
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", back.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(pagesJson(back), before);
}

// Draws a word onto a page in the host, as an editing tool would: a content stream of its own
// after the page's, with a font of its own, and the host told that the contents changed.
void writeOnPage(PDDoc doc, int32_t index, const char* word) {
    PDPage page = PDDocAcquirePage(doc, index);
    CosDoc cos = PDDocGetCosDoc(doc);
    CosObj dict = PDPageGetCosObj(page);
    CosObj resources = CosDictGet(dict, ASAtomFromString("Resources"));
    if (CosObjGetType(resources) != CosDict) {
        resources = CosNewDict(cos, false, 1);
        CosDictPut(dict, ASAtomFromString("Resources"), resources);
    }
    CosObj fonts = CosDictGet(resources, ASAtomFromString("Font"));
    if (CosObjGetType(fonts) != CosDict) {
        fonts = CosNewDict(cos, false, 1);
        CosDictPut(resources, ASAtomFromString("Font"), fonts);
    }
    CosObj font = CosNewDict(cos, true, 3);
    CosDictPut(font, ASAtomFromString("Type"), CosNewName(cos, false, ASAtomFromString("Font")));
    CosDictPut(font, ASAtomFromString("Subtype"),
               CosNewName(cos, false, ASAtomFromString("Type1")));
    CosDictPut(font, ASAtomFromString("BaseFont"),
               CosNewName(cos, false, ASAtomFromString("Helvetica")));
    CosDictPut(fonts, ASAtomFromString("FTouched"), font);
    const std::string text = std::string("q BT /FTouched 30 Tf 100 100 Td (") + word + ") Tj ET Q";
    ASStm mem = ASMemStmRdOpen(text.data(), static_cast<ASSize_t>(text.size()));
    CosObj stream =
        CosNewStream(cos, true, mem, 0, false, CosNewDict(cos, false, 1), CosNewNull(), -1);
    ASStmClose(mem);
    CosObj contents = CosDictGet(dict, ASAtomFromString("Contents"));
    if (CosObjGetType(contents) == CosArray) {
        CosArrayInsert(contents, CosArrayLength(contents), stream);
    } else {
        CosObj both = CosNewArray(cos, false, 2);
        if (CosObjGetType(contents) == CosStream)
            CosArrayInsert(both, 0, contents);
        CosArrayInsert(both, CosArrayLength(both), stream);
        CosDictPut(dict, ASAtomFromString("Contents"), both);
    }
    PDPageNotifyContentsDidChange(page);
    PDPageRelease(page);
}

// The text of each page of a file, as pdftotext reads it.
std::vector<std::string> pageTexts(const fs::path& pdf, int pages) {
    std::vector<std::string> texts;
    for (int p = 1; p <= pages; ++p) {
        const fptest::RunResult r = fptest::runProgram(
            {"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), pdf.string(), "-"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        texts.push_back(r.out);
    }
    return texts;
}

// A layout page the user changed in the host between the two conversions goes back into its
// sheet with the change: one sheet page of the file shows the new word beside its own words
// (pdftotext); every other sheet page comes back as written
// (qpdf --json).
TEST_F(LayoutPages, AChangedLayoutPageGoesBackIntoItsSheet) {
    const fs::path sheets = writeSheets();
    const std::vector<std::string> before = pagesJson(sheets);
    ASSERT_FALSE(before.empty());
    AVDoc view = show(sheets);
    ASSERT_NE(view, nullptr);
    PDDoc doc = AVDocGetPDDoc(view);
    LayoutPagesHooks::Execute();
    ASSERT_TRUE(LayoutPagesHooks::IsMarked());
    ASSERT_EQ(PDDocGetNumPages(doc), placed_);
    // Saving the layout pages would put them back (the host's save notification): the page is
    // known by its index only.
    const int32_t touched = 2;
    writeOnPage(doc, touched, "TOUCHED");
    const LayoutPagesDoc* record = LayoutPagesHooks::Instance()->FindDoc(doc);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->GetChanged(), nullptr);
    for (int32_t i = 0; i < placed_; ++i)
        EXPECT_EQ((*record->GetChanged())[i], i == touched ? 1 : 0) << i;

    LayoutPagesHooks::Execute();
    EXPECT_FALSE(LayoutPagesHooks::IsMarked());
    ASSERT_EQ(PDDocGetNumPages(doc), static_cast<int32_t>(before.size()));
    const fs::path back = dir_.path() / "back.pdf";
    saveAs(doc, back);
    const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", back.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const std::vector<std::string> written = pageTexts(sheets, static_cast<int>(before.size()));
    const std::vector<std::string> texts = pageTexts(back, static_cast<int>(before.size()));
    const std::vector<std::string> after = pagesJson(back);
    ASSERT_EQ(after.size(), before.size());
    int showing = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const bool has = texts[i].find("TOUCHED") != std::string::npos;
        showing += has;
        if (has) {
            // The sheet's own words stay: only the new one is added.
            std::string rest = texts[i];
            rest.erase(rest.find("TOUCHED"), 7);
            auto words = [](const std::string& t) {
                std::istringstream in(t);
                std::vector<std::string> w;
                for (std::string x; in >> x;)
                    w.push_back(x);
                std::sort(w.begin(), w.end());
                return w;
            };
            EXPECT_EQ(words(rest), words(written[i])) << texts[i];
            EXPECT_NE(after[i], before[i]);
        } else {
            EXPECT_EQ(after[i], before[i]);
        }
    }
    EXPECT_EQ(showing, 1);
}

// A save while the sheets are taken apart, as the host's Save (appended onto the file) and
// Save As (another file, written whole without objects nothing uses) do it: the sheets go back
// first, so the file holds the sheets with the changed page in its place (pdftotext; the other
// sheets as written, qpdf --json), and the document can be taken apart again and put back.
// (A Save As once wrote the loose pages and dropped the sheets they belong into.)
TEST_F(LayoutPages, ASaveInBetweenWritesTheSheets) {
    const fs::path written = writeSheets();
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "Save As" : "Save");
        const fs::path sheets = dir_.path() / (saveAs ? "sheets_as.pdf" : "sheets_own.pdf");
        fs::copy_file(written, sheets, fs::copy_options::overwrite_existing);
        const std::vector<std::string> before = pagesJson(sheets);
        ASSERT_FALSE(before.empty());
        AVDoc view = show(sheets);
        ASSERT_NE(view, nullptr);
        PDDoc doc = AVDocGetPDDoc(view);
        LayoutPagesHooks::Execute();
        ASSERT_TRUE(LayoutPagesHooks::IsMarked());
        ASSERT_EQ(PDDocGetNumPages(doc), placed_);
        writeOnPage(doc, 1, "SAVED");
        const fs::path out = saveAs ? dir_.path() / "saved_as.pdf" : sheets;
        ASFileSys fsys = ASGetDefaultFileSys();
        ASPathName name =
            ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), out.c_str(), nullptr);
        PDDocSaveParams params{};
        params.size = sizeof params;
        params.saveFlags = saveAs ? PDSaveFull | PDSaveCollectGarbage : PDSaveIncremental;
        params.newPath = name;
        params.fileSys = fsys;
        PDDocSaveWithParams(doc, &params);
        ASFileSysReleasePath(fsys, name);
        EXPECT_FALSE(LayoutPagesHooks::IsMarked());
        EXPECT_EQ(PDDocGetNumPages(doc), static_cast<int32_t>(before.size()));
        const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        const std::vector<std::string> after = pagesJson(out);
        ASSERT_EQ(after.size(), before.size());
        const std::vector<std::string> texts = pageTexts(out, static_cast<int>(before.size()));
        int showing = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            const bool has = texts[i].find("SAVED") != std::string::npos;
            showing += has;
            if (!has)
                EXPECT_EQ(after[i], before[i]) << i;
        }
        EXPECT_EQ(showing, 1);
        // The saved document is taken apart and put back again as any sheet file.
        LayoutPagesHooks::Instance()->OnActiveDocChanged();
        LayoutPagesHooks::Execute();
        EXPECT_TRUE(LayoutPagesHooks::IsMarked());
        EXPECT_EQ(PDDocGetNumPages(doc), placed_);
        LayoutPagesHooks::Execute();
        EXPECT_FALSE(LayoutPagesHooks::IsMarked());
        EXPECT_EQ(PDDocGetNumPages(doc), static_cast<int32_t>(before.size()));
        AVDocClose(view, true);
        fptest::pumpWindows();
        LayoutPagesHooks::Instance()->OnActiveDocChanged();
    }
}

// Every word of every page of a file with its box, as pdftotext -bbox reads them: one line per
// page, the words sorted.
std::vector<std::string> placedWords(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, subprocess, re\n"
         "out = subprocess.run(['pdftotext', '-bbox', sys.argv[1], '-'], check=True,\n"
         "                     capture_output=True, text=True).stdout\n"
         "for page in out.split('<page ')[1:]:\n"
         "    words = re.findall(r'xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)<', page)\n"
         "    print(' '.join(sorted('%s@%.0f,%.0f' % (w, float(x), float(y)) for x, y, w in "
         "words)))\n",
         pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> pages;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        pages.push_back(line);
    return pages;
}

// Pages inserted or deleted between the two conversions keep the record converted, with the
// host's page count and no flags. A deleted page's place goes with it: the way back puts every
// other page into its own place, and the sheets read as written (pdftotext -bbox: each page's
// number where it stood). An inserted page has no place on a sheet: the way back refuses it and
// the document keeps its pages. (The record was once dropped, and the sheets could not be put
// back at all.)
TEST_F(LayoutPages, APageCountChangeKeepsTheRecordAndEveryPageItsPlace) {
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "a page inserted" : "a page deleted");
        const fs::path sheets = writeSheets();
        const std::vector<std::string> written = placedWords(sheets);
        ASSERT_FALSE(written.empty());
        AVDoc view = show(sheets);
        ASSERT_NE(view, nullptr);
        PDDoc doc = AVDocGetPDDoc(view);
        LayoutPagesHooks::Execute();
        ASSERT_TRUE(LayoutPagesHooks::IsMarked());
        ASSERT_EQ(PDDocGetNumPages(doc), placed_);
        if (insert) {
            const ASFixedRect box{0, 842 * fixedOne, 595 * fixedOne, 0};
            PDPageRelease(PDDocCreatePage(doc, 2, box));
        } else {
            PDDocDeletePages(doc, 0, 0);
        }
        const LayoutPagesDoc* record = LayoutPagesHooks::Instance()->FindDoc(doc);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->IsConverted());
        EXPECT_TRUE(LayoutPagesHooks::IsMarked());
        EXPECT_EQ(record->GetPageCount(), PDDocGetNumPages(doc));
        EXPECT_EQ(record->GetChanged(), nullptr);
        const int32_t pages = PDDocGetNumPages(doc);
        LayoutPagesDoc* again = LayoutPagesHooks::Instance()->FindDoc(doc);
        if (insert) {
            EXPECT_FALSE(again->Restore(0, 0));
            EXPECT_EQ(PDDocGetNumPages(doc), pages);
            continue;
        }
        EXPECT_TRUE(again->Restore(0, 0));
        ASSERT_EQ(PDDocGetNumPages(doc), static_cast<int32_t>(written.size()));
        const fs::path back = dir_.path() / "back.pdf";
        saveAs(doc, back);
        const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", back.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        EXPECT_EQ(placedWords(back), written);
    }
}

// Pages moved among the layout pages flag the pages the move shifted, as the host's move
// reports them: page 5 moved after page 2 shifts pages 3 to 5, page 2 moved after page 6
// pages 2 to 7 (the flags run one past the move's end there); the record stays converted.
TEST_F(LayoutPages, MovedPagesAreFlagged) {
    struct Case {
        int32_t after, page;
        std::vector<int32_t> flagged;
    } cases[] = {{2, 5, {3, 4, 5}}, {6, 2, {2, 3, 4, 5, 6, 7}}};
    const fs::path sheets = writeSheets();
    AVDoc view = show(sheets);
    ASSERT_NE(view, nullptr);
    PDDoc doc = AVDocGetPDDoc(view);
    LayoutPagesHooks::Execute();
    ASSERT_TRUE(LayoutPagesHooks::IsMarked());
    ASSERT_GE(placed_, 8);
    LayoutPagesDoc* record = LayoutPagesHooks::Instance()->FindDoc(doc);
    ASSERT_NE(record, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_NE(record->GetChanged(), nullptr);
        const_cast<std::vector<unsigned char>&>(*record->GetChanged()).assign(placed_, 0);
        // Only the moved notification: the pages-changed one of the same move flags its range
        // too.
        LayoutPagesHooks::Instance()->OnPagesMoved(doc, c.after, c.page, c.page);
        for (int32_t i = 0; i < placed_; ++i)
            EXPECT_EQ((*record->GetChanged())[i],
                      std::count(c.flagged.begin(), c.flagged.end(), i) ? 1 : 0)
                << i;
        EXPECT_TRUE(record->IsConverted());
    }
    // The host's own move reaches the record through its moved notification: page 7 is flagged
    // by that one only.
    const_cast<std::vector<unsigned char>&>(*record->GetChanged()).assign(placed_, 0);
    PDDocMovePage(doc, 6, 2);
    for (int32_t i = 0; i < placed_; ++i)
        EXPECT_EQ((*record->GetChanged())[i], i >= 2 && i <= 7 ? 1 : 0) << i;
}

TEST_F(LayoutPages, PlainAndTrappedDocumentsAreNotTaken) {
    struct Case {
        const char* name;
        const char* script;
        bool taken;
    } cases[] = {
        {"plain", "pdf.add_blank_page()", false},
        {"sheet", "p = pdf.add_blank_page(); p.obj.KRVS_Tools = Dictionary(Sheet=Array([]))", true},
        {"trapped",
         "p = pdf.add_blank_page(); p.obj.KRVS_Tools = Dictionary(Sheet=Array([]), "
         "TrapInfo=Dictionary())",
         false},
        {"vendra",
         "p = pdf.add_blank_page(); p.obj.PieceInfo = Dictionary(KRVS_Vendra=Dictionary())", true},
        {"producer", "pdf.add_blank_page(); pdf.docinfo.Producer = 'ZEB PDF Library 9'", true},
        {"short producer", "pdf.add_blank_page(); pdf.docinfo.Producer = 'ZEB PD'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_.path() / (std::string(c.name) + ".pdf");
        const std::string script = std::string("import sys, pikepdf\n"
                                               "from pikepdf import Dictionary, Array\n"
                                               "pdf = pikepdf.new()\n") +
                                   c.script + "\npdf.save(sys.argv[1])\n";
        ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, file.string()}).exitCode, 0);
        AVDoc view = show(file);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(IsImposedSheetDoc(view), c.taken);
        EXPECT_EQ(LayoutPagesHooks::Instance()->FindDoc(AVDocGetPDDoc(view)) != nullptr, c.taken);
        EXPECT_EQ(LayoutPagesHooks::IsEnabled(), c.taken);
    }
}

// Sheet files damaged after they were written (streams compressed by qpdf first): cut short,
// bytes overwritten in the first sheet's compressed contents, the cross-reference table broken,
// only the header left. What the host opens (read back together where it must) is taken apart
// into every placed page and put back; what it cannot open gives no view. The file on disk
// stays as it was.
TEST_F(LayoutPages, DamagedSheetFilesAreTakenApartAndPutBack) {
    const fs::path sheets = writeSheets();
    const fs::path packed = dir_.path() / "packed.pdf";
    ASSERT_EQ(fptest::runProgram({"qpdf", "--compress-streams=y", "--object-streams=disable",
                                  sheets.string(), packed.string()})
                  .exitCode,
              0);
    const int32_t sheetPages = static_cast<int32_t>(pagesJson(packed).size());
    for (const char* kind : {"truncated", "flate", "xref", "header"}) {
        SCOPED_TRACE(kind);
        const fs::path file = dir_.path() / (std::string(kind) + ".pdf");
        const fptest::RunResult made = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/damage_pdf.py").string(),
             std::string(kind) == "truncated" ? "truncated:0.7" : kind, packed.string(),
             file.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const std::string bytes = fptest::readFile(file);
        AVDoc view = openView(file);
        if (std::string(kind) == "header") {
            // Nothing the host can open: no view, nothing for the command.
            EXPECT_EQ(view, nullptr);
            continue;
        }
        ASSERT_NE(view, nullptr);
        views_.push_back(view);
        fptest::pumpWindows();
        LayoutPagesHooks::Instance()->OnActiveDocChanged();
        PDDoc doc = AVDocGetPDDoc(view);
        const int32_t before = PDDocGetNumPages(doc);
        LayoutPagesHooks* hooks = LayoutPagesHooks::Instance();
        ASSERT_NE(hooks->FindDoc(doc), nullptr);
        EXPECT_EQ(before, sheetPages);
        LayoutPagesHooks::Execute();
        const LayoutPagesDoc* record = hooks->FindDoc(doc);
        ASSERT_NE(record, nullptr);
        // Every placed page is found, also where the host read the file back together.
        EXPECT_TRUE(LayoutPagesHooks::IsMarked());
        EXPECT_EQ(record->GetPageCount(), placed_);
        EXPECT_EQ(PDDocGetNumPages(doc), placed_);
        LayoutPagesHooks::Execute();
        EXPECT_FALSE(LayoutPagesHooks::IsMarked());
        // Back as sheets, and savable as a sound file.
        EXPECT_EQ(PDDocGetNumPages(doc), before);
        const fs::path back = dir_.path() / (std::string(kind) + "-back.pdf");
        saveAs(doc, back);
        const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", back.string()});
        if (std::string(kind) == "flate") {
            // The damaged stream comes back as the file has it, and nothing else is wrong.
            size_t errors = 0;
            for (size_t at = check.out.find("ERROR"); at != std::string::npos;
                 at = check.out.find("ERROR", at + 1))
                ++errors;
            EXPECT_EQ(errors, 1u) << check.out;
            EXPECT_NE(check.out.find("ERROR: page 1: content stream"), std::string::npos)
                << check.out;
        } else {
            EXPECT_EQ(check.exitCode, 0) << check.out;
        }
        EXPECT_EQ(fptest::readFile(file), bytes);
        AVDocClose(view, true);
        views_.pop_back();
        fptest::pumpWindows();
        LayoutPagesHooks::Instance()->OnActiveDocChanged();
    }
}

} // namespace
