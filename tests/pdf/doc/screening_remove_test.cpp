// Remove of screening gives the pages back as they were read: after Apply (once, twice, or
// saved and opened again) and Remove, the saved file holds the input's objects under qpdf --json
// (tests/support/same_objects.py: the content streams' data, the resources, the records), mutool
// draws every page alike and qpdf, mutool and Ghostscript accept it. A page changed after Apply
// keeps its change and loses only its screens; a page screened by a build that kept nothing of
// the page loses its screens as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/screening_params.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// The default screen for every object, a stochastic one for graphics: two screens a page.
struct TwoScreens {
    TwoScreens() { am.setDefault(table); }
    ScreeningParams am;
    SColTable table;
    ScreeningParams fm{
        ScreeningParams::Modulation::FM, "Velour Stochastic", "KVX_Round", 0, 0, 21, 0};
    const ScreeningParams* params[6] = {&am, nullptr, nullptr, nullptr, &fm, nullptr};
    const SColTable* tables[6] = {&table, nullptr, nullptr, nullptr, nullptr, nullptr};
};

int screenAll(PDFTool& tool, const TwoScreens& s) {
    return tool.applyScreening(0, PDDocGetNumPages(tool.getPDDoc()) - 1, s.params, s.tables,
                               nullptr, nullptr);
}

void removeAll(PDFTool& tool) {
    tool.removeScreening(0, PDDocGetNumPages(tool.getPDDoc()) - 1, PDFTool::OwnScreening::Removed);
}

CosObj gstate(CosDoc c, const char* key, double value) {
    CosObj gs = dict(c);
    CosDictPutKeyString(gs, "Type", name(c, "ExtGState"));
    CosDictPutKeyString(gs, key, real(c, value));
    return gs;
}

// The page's content as qpdf_pages.py writes it: the data of its streams joined.
std::string contentOf(const std::string& pageJson) {
    const std::string key = "\"/Contents\": \"";
    const size_t at = pageJson.find(key);
    std::string out;
    if (at == std::string::npos)
        return out;
    for (size_t i = at + key.size(); i < pageJson.size() && pageJson[i] != '"'; ++i) {
        if (pageJson[i] == '\\' && i + 1 < pageJson.size())
            out += pageJson[i++];
        out += pageJson[i];
    }
    return out;
}

const char* const kImage = "q 100 0 0 100 300 400 cm BI /W 2 /H 2 /BPC 8 /CS /G ID "
                           "\x10\x80\xC0\xFF EI Q\n";

struct PageCase {
    const char* name;
    int pages;
    std::function<void(TestDoc&)> build;
};

const PageCase kPageCases[] = {
    {"one stream under a graphics state of its own", 1,
     [](TestDoc& d) {
         CosDictPutKeyString(pageCategory(d, 0, "ExtGState"), "GS0", gstate(d.cos(), "LW", 3));
         setContents(d, 0,
                     std::string("q /GS0 gs 0 0 0 1 k 100 100 200 200 re f 20 20 m "
                                 "300 60 l S Q\n") +
                         kImage);
     }},
    {"content in two streams", 1,
     [](TestDoc& d) {
         CosDoc c = d.cos();
         CosObj both = CosNewArray(c, false, 2);
         CosArrayInsert(both, 0, stream(c, "q 1 0 0 0 k 50 50 100 100 re f Q\n", dict(c)));
         CosArrayInsert(both, 1, stream(c, "0 1 0 0 k 200 200 80 80 re f\n", dict(c)));
         CosDictPutKeyString(d.page(0), "Contents", both);
     }},
    {"a form with resources of its own", 1,
     [](TestDoc& d) {
         CosDoc c = d.cos();
         CosObj res = dict(c);
         CosObj states = dict(c);
         CosDictPutKeyString(states, "GSf", gstate(c, "LW", 4));
         CosDictPutKeyString(res, "ExtGState", states);
         addForm(d, 0, "Fm0", "/GSf gs 0 0 1 0 k 10 10 150 150 re f 0 0 m 200 200 l S\n", res);
         setContents(d, 0, "0 0 0 1 k 300 300 50 50 re f q /Fm0 Do Q\n");
     }},
    {"two pages sharing one indirect resources dictionary", 2,
     [](TestDoc& d) {
         CosDoc c = d.cos();
         CosObj res = dict(c, true);
         CosObj states = dict(c);
         CosDictPutKeyString(states, "GS0", gstate(c, "LW", 2));
         CosDictPutKeyString(res, "ExtGState", states);
         for (int i = 0; i < 2; ++i) {
             CosDictPutKeyString(d.page(i), "Resources", res);
             setContents(d, i,
                         "/GS0 gs 0 0 0 1 k 100 100 " + std::to_string(100 + 50 * i) +
                             " 120 re f 10 10 m 400 400 l S\n");
         }
     }},
    {"resources inherited from the page tree", 1,
     [](TestDoc& d) {
         CosDoc c = d.cos();
         CosObj res = dict(c);
         CosObj states = dict(c);
         CosDictPutKeyString(states, "GS0", gstate(c, "LW", 5));
         CosDictPutKeyString(res, "ExtGState", states);
         CosDictRemoveKeyString(d.page(0), "Resources");
         CosDictPutKeyString(CosDictGetKeyString(d.page(0), "Parent"), "Resources", res);
         setContents(d, 0, "/GS0 gs 0.5 g 100 100 300 300 re f 0 0 m 500 500 l S\n");
     }},
    {"resources the content does not use", 1,
     [](TestDoc& d) {
         CosDoc c = d.cos();
         CosDictPutKeyString(pageCategory(d, 0, "ExtGState"), "Unused", gstate(c, "LW", 9));
         addForm(d, 0, "FmUnused", "0 g 0 0 10 10 re f\n", CosNewNull());
         setContents(d, 0, "1 0 0 rg 100 100 200 100 re f\n");
     }},
    {"a trapping record's content length", 1,
     [](TestDoc& d) {
         CosDoc c = d.cos();
         CosObj tools = dict(c);
         CosDictPutKeyString(tools, "TrapMagicNumber", integer(c, 29));
         CosDictPutKeyString(d.page(0), "KRVS_Tools", tools);
         setContents(d, 0, "0 0 0 1 k 100 100 200 200 re f\n");
     }},
    {"a page that paints nothing", 1,
     [](TestDoc& d) {
         pageCategory(d, 0, "ExtGState");
         setContents(d, 0, "q 1 0 0 1 10 10 cm Q\n");
     }},
};

// How the pages go through Apply and Remove: the tool over the input, the file saved last.
struct Road {
    const char* name;
    std::function<void(const fs::path& in, const fs::path& dir, const TwoScreens& s,
                       fs::path& applied, fs::path& out)>
        run;
};

const Road kRoads[] = {
    {"Apply, Remove",
     [](const fs::path& in, const fs::path& dir, const TwoScreens& s, fs::path& applied,
        fs::path& out) {
         ToolOnFile t(in);
         screenAll(*t.tool, s);
         saveCopy(*t.tool, applied = dir / "applied.pdf");
         removeAll(*t.tool);
         EXPECT_FALSE(t.info.hasErrors()) << messages(t.info);
         saveCopy(*t.tool, out = dir / "removed.pdf");
     }},
    {"Apply twice, Remove",
     [](const fs::path& in, const fs::path& dir, const TwoScreens& s, fs::path& applied,
        fs::path& out) {
         ToolOnFile t(in);
         screenAll(*t.tool, s);
         screenAll(*t.tool, s);
         saveCopy(*t.tool, applied = dir / "twice.pdf");
         removeAll(*t.tool);
         EXPECT_FALSE(t.info.hasErrors()) << messages(t.info);
         saveCopy(*t.tool, out = dir / "removed-twice.pdf");
     }},
    {"Apply, save, open again, Remove",
     [](const fs::path& in, const fs::path& dir, const TwoScreens& s, fs::path& applied,
        fs::path& out) {
         {
             ToolOnFile t(in);
             screenAll(*t.tool, s);
             saveCopy(*t.tool, applied = dir / "stored.pdf");
         }
         ToolOnFile t(applied);
         removeAll(*t.tool);
         EXPECT_FALSE(t.info.hasErrors()) << messages(t.info);
         saveCopy(*t.tool, out = dir / "removed-stored.pdf");
     }},
};

} // namespace

TEST(ScreeningRemove, ApplyThenRemoveGivesBackTheInputsObjects) {
    const TwoScreens screens;
    for (const PageCase& k : kPageCases) {
        fptest::TempDir dir;
        const fs::path in = dir.path() / "in.pdf";
        {
            TestDoc doc(k.pages);
            k.build(doc);
            doc.save(in);
        }
        ASSERT_EQ(checkAll(in), "") << k.name;
        for (const Road& r : kRoads) {
            SCOPED_TRACE(std::string(k.name) + ": " + r.name);
            fs::path applied, out;
            r.run(in, dir.path(), screens, applied, out);
            // Apply changed the pages: the screened content and the record.
            EXPECT_NE(fptest::qpdfPages(applied), fptest::qpdfPages(in));
            EXPECT_EQ(fptest::sameObjects(in, out), "same\n");
            EXPECT_EQ(fptest::qpdfPages(out), fptest::qpdfPages(in));
            EXPECT_EQ(checkAll(out), "");
            for (int page = 1; page <= k.pages; ++page)
                EXPECT_EQ(renderGray(out, page, 36).pixels, renderGray(in, page, 36).pixels)
                    << "page " << page;
        }
        // Apply after Remove screens the pages as the first Apply did, and a second Apply
        // over screened pages gives what one gives.
        ToolOnFile t(in);
        screenAll(*t.tool, screens);
        saveCopy(*t.tool, dir.path() / "first.pdf");
        screenAll(*t.tool, screens);
        saveCopy(*t.tool, dir.path() / "second.pdf");
        removeAll(*t.tool);
        screenAll(*t.tool, screens);
        saveCopy(*t.tool, dir.path() / "again.pdf");
        EXPECT_EQ(fptest::sameObjects(dir.path() / "first.pdf", dir.path() / "second.pdf"),
                  "same\n")
            << k.name;
        EXPECT_EQ(fptest::sameObjects(dir.path() / "first.pdf", dir.path() / "again.pdf"), "same\n")
            << k.name;
        // Remove over pages that carry no screening writes the file as it read it.
        ToolOnFile plain(in);
        removeAll(*plain.tool);
        saveCopy(*plain.tool, dir.path() / "plain.pdf");
        EXPECT_EQ(fptest::sameObjects(in, dir.path() / "plain.pdf"), "same\n") << k.name;
    }
}

// Changed after Apply, a page keeps the change through Remove: new content keeps its drawing
// with the screens and their states taken out (the content Apply kept does not come back); an
// entry replaced under its name in the resources stays as it was replaced.
TEST(ScreeningRemove, AChangeAfterApplyStaysAndOnlyTheScreensGo) {
    const TwoScreens screens;
    fptest::TempDir dir;
    const fs::path in = dir.path() / "in.pdf";
    {
        TestDoc doc(1);
        CosDictPutKeyString(pageCategory(doc, 0, "ExtGState"), "GS0", gstate(doc.cos(), "LW", 3));
        setContents(doc, 0, "/GS0 gs 0 0 0 1 k 100 100 200 200 re f 20 20 m 300 60 l S\n");
        doc.save(in);
    }
    {
        SCOPED_TRACE("content appended");
        ToolOnFile t(in);
        ASSERT_GT(screenAll(*t.tool, screens), 0) << messages(t.info);
        {
            PageHolder page(t.tool->getPDDoc(), 0);
            CosDoc c = t.tool->getCosDoc();
            CosObj both = CosNewArray(c, false, 2);
            CosArrayInsert(both, 0, CosDictGetKeyString(page.obj(), "Contents"));
            CosArrayInsert(both, 1, stream(c, "1 0 0 rg 400 400 60 60 re f\n", dict(c)));
            CosDictPutKeyString(page.obj(), "Contents", both);
        }
        saveCopy(*t.tool, dir.path() / "edited.pdf");
        removeAll(*t.tool);
        EXPECT_FALSE(t.info.hasErrors()) << messages(t.info);
        const fs::path out = dir.path() / "removed.pdf";
        saveCopy(*t.tool, out);
        EXPECT_EQ(checkAll(out), "");
        const std::string page = fptest::qpdfPages(out);
        EXPECT_NE(page.find("400 400 60 60 re"), std::string::npos) << page;
        EXPECT_EQ(page.find("/hs"), std::string::npos) << page;
        EXPECT_EQ(page.find("KRVS_Tools"), std::string::npos) << page;
        EXPECT_NE(page.find("/GS0 gs"), std::string::npos) << page;
        EXPECT_EQ(renderGray(out, 1, 36).pixels,
                  renderGray(dir.path() / "edited.pdf", 1, 36).pixels);
        EXPECT_NE(renderGray(out, 1, 36).pixels, renderGray(in, 1, 36).pixels);
    }
    {
        SCOPED_TRACE("a graphics state replaced under its name");
        ToolOnFile t(in);
        ASSERT_GT(screenAll(*t.tool, screens), 0) << messages(t.info);
        {
            PageHolder page(t.tool->getPDDoc(), 0);
            CosObj states =
                CosDictGetKeyString(CosDictGetKeyString(page.obj(), "Resources"), "ExtGState");
            CosDictPutKeyString(states, "GS0", gstate(t.tool->getCosDoc(), "LW", 7));
        }
        removeAll(*t.tool);
        const fs::path out = dir.path() / "replaced.pdf";
        saveCopy(*t.tool, out);
        EXPECT_EQ(checkAll(out), "");
        const std::string page = fptest::qpdfPages(out);
        const std::string input = fptest::qpdfPages(in);
        EXPECT_EQ(page.find("KRVS_Tools"), std::string::npos) << page;
        EXPECT_EQ(page.find("/hs"), std::string::npos) << page;
        // The input's content as it was read, under the state as it was replaced.
        EXPECT_EQ(contentOf(page), contentOf(input));
        EXPECT_FALSE(contentOf(page).empty()) << page;
        EXPECT_NE(page.find("\"/LW\": 7"), std::string::npos) << page;
    }
}

// A page screened by a build that kept nothing of the page for Remove (its record has the
// screens' description only): Remove takes every halftone out, from the page's states and from
// the equal ones of its form, and the page draws as the input.
TEST(ScreeningRemove, APageScreenedWithoutWhatApplyKeepsLosesItsScreensAsBefore) {
    const TwoScreens screens;
    fptest::TempDir dir;
    const fs::path in = dir.path() / "in.pdf";
    {
        TestDoc doc(1);
        CosDoc c = doc.cos();
        CosObj res = dict(c);
        CosObj states = dict(c);
        CosDictPutKeyString(states, "GSf", gstate(c, "LW", 4));
        CosDictPutKeyString(res, "ExtGState", states);
        addForm(doc, 0, "Fm0", "/GSf gs 0 0 1 0 k 10 10 150 150 re f\n", res);
        setContents(doc, 0, "0 0 0 1 k 300 300 50 50 re f q /Fm0 Do Q\n");
        doc.save(in);
    }
    const fs::path applied = dir.path() / "applied.pdf";
    {
        ToolOnFile t(in);
        ASSERT_GT(screenAll(*t.tool, screens), 0) << messages(t.info);
        saveCopy(*t.tool, applied);
    }
    const fs::path old = dir.path() / "old.pdf";
    const auto strip = fptest::runPythonScript(R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    record = page.obj.KRVS_Tools.Screening
    for key in ('/SaveContents', '/SaveResource', '/TrapMagicNumber', '/ContentsDigest'):
        if key in record:
            del record[key]
pdf.save(sys.argv[2])
)PY",
                                               {applied.string(), old.string()});
    ASSERT_EQ(strip.exitCode, 0) << strip.out;
    ASSERT_EQ(fptest::qpdfPages(old).find("SaveContents"), std::string::npos);
    ToolOnFile t(old);
    removeAll(*t.tool);
    EXPECT_FALSE(t.info.hasErrors()) << messages(t.info);
    const fs::path out = dir.path() / "removed.pdf";
    saveCopy(*t.tool, out);
    EXPECT_EQ(checkAll(out), "");
    const std::string page = fptest::qpdfPages(out);
    EXPECT_EQ(page.find("KRVS_Tools"), std::string::npos) << page;
    EXPECT_NE(contentOf(page).find(" Do"), std::string::npos) << page;
    EXPECT_EQ(page.find("/HalftoneType"), std::string::npos) << page;
    EXPECT_EQ(renderGray(out, 1, 36).pixels, renderGray(in, 1, 36).pixels);
}


// A screened page placed as a form (a mark, a page on a sheet) takes its screening's description
// along, not the content and resources from before the screening: Remove puts those back on the
// page only.
TEST(ScreeningRemove, APagePlacedAsAFormLeavesWhatApplyKeptBehind) {
    const TwoScreens screens;
    fptest::TempDir dir;
    const fs::path in = dir.path() / "in.pdf";
    {
        TestDoc doc(2);
        setContents(doc, 0, "0.5 g 0 0 612 792 re f\n");
        setContents(doc, 1, "0 0 0 1 k 100 100 200 200 re f\n");
        doc.save(in);
    }
    ToolOnFile t(in);
    ASSERT_GT(t.tool->applyScreening(1, 1, screens.params, screens.tables, nullptr, nullptr), 0)
        << messages(t.info);
    ASSERT_TRUE(placePageAsForm(*t.tool, 1, "Mark", 50, 50));
    const fs::path out = dir.path() / "placed.pdf";
    saveCopy(*t.tool, out);
    EXPECT_EQ(checkAll(out), "");
    const std::string page = fptest::qpdfPages(out);
    EXPECT_NE(page.find("\"/Screening\""), std::string::npos) << page;
    EXPECT_NE(page.find("21.00.018"), std::string::npos) << page;
    const std::string objects = qpdfJson(out);
    for (const char* key : {"SaveContents", "SaveResource", "ContentsDigest"})
        EXPECT_EQ(objects.find(key), std::string::npos) << key;
}
