// The copy a run is put back from, over a page the run acquires through the host's table (as
// the engines acquire every page they change). The oracle: qpdf --json of the document saved
// before the run and after it (tests/support/same_objects.py), every object reached.
#include "pdf/doc/unwritten_run.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "base/any_info.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// A page with content, a thumbnail and a structure entry; saved to `file`.
void writeRunPage(const fs::path& file) {
    TestDoc made(1);
    CosDoc cos = made.cos();
    doctest::setContents(made, 0, "0 0 1 rg 10 10 50 50 re f\n");
    CosObj page = made.page(0);
    CosDictPutKeyString(page, "StructParents", integer(cos, 0));
    CosObj attrs = dict(cos);
    CosDictPutKeyString(attrs, "Width", integer(cos, 1));
    CosDictPutKeyString(attrs, "Height", integer(cos, 1));
    CosDictPutKeyString(attrs, "ColorSpace", name(cos, "DeviceGray"));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(cos, 8));
    CosDictPutKeyString(page, "Thumb", stream(cos, std::string(1, '\x80'), attrs));
    made.save(file);
}

struct RunCase {
    const char* name;
    // What the run does to the page it acquired, before it reads the content.
    std::function<void(CosDoc, CosObj page)> edit;
};

} // namespace

// A run that acquires a page, changes it before it reads the content and then makes nothing is
// put back whole: the entries a run changes before the content (the resources, the boxes), and
// the keys of the page's others it adds (a Tabs entry, a metadata stream, an additional-actions
// dictionary), none of what the page names read at the acquisition.
TEST(UnwrittenRun, ARunThatMakesNothingPutsBackEveryEntryItChangedBeforeTheContent) {
    bindHost();
    fptest::TempDir dir;
    const fs::path source = dir / "page.pdf";
    writeRunPage(source);
    const RunCase cases[] = {
        {"the resources", [](CosDoc cos, CosObj page) {
             CosDictPutKeyString(page, "Resources", dict(cos));
         }},
        {"a box", [](CosDoc cos, CosObj page) {
             CosDictPutKeyString(page, "TrimBox", pdfNewNumberArray(cos, 4,
                                                                   std::array<double, 4>{1, 2, 3, 4}.data(),
                                                                   CosStorage::Direct));
         }},
        {"a Tabs entry added", [](CosDoc cos, CosObj page) {
             CosDictPutKeyString(page, "Tabs", name(cos, "S"));
         }},
        {"a metadata stream added", [](CosDoc cos, CosObj page) {
             CosDictPutKeyString(page, "Metadata", stream(cos, "<x:xmpmeta/>", dict(cos)));
         }},
        {"additional actions added", [](CosDoc cos, CosObj page) {
             CosDictPutKeyString(page, "AA", dict(cos));
         }},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path before = dir / (std::string(c.name) + ".before.pdf");
        const fs::path after = dir / (std::string(c.name) + ".after.pdf");
        TestDoc doc(source);
        doc.save(before);
        bool wrote = true;
        {
            UnwrittenRun run(doc.pd());
            PDPage page = PDDocAcquirePage(doc.pd(), 0);
            c.edit(doc.cos(), PDPageGetCosObj(page));
            PDPageRelease(page);
            run.madeNothing();
            wrote = run.finish();
        }
        EXPECT_FALSE(wrote);
        EXPECT_EQ(PDDocGetFlags(doc.pd()) & PDDocNeedsSave, 0);
        doc.save(after);
        EXPECT_EQ(fptest::sameObjects(before, after), "same\n");
    }
}

// A run that says it writes again what it takes out: a page whose content it read and then made
// anew with the same bytes (and a resource dictionary made anew with the same entries) is no
// change, and the document is put back; other bytes are a change, kept; and so is a content
// made anew before the run read it (judged by its reference then, never read).
TEST(UnwrittenRun, ARunJudgedByValueWroteOnlyWhatReadsOtherwise) {
    bindHost();
    fptest::TempDir dir;
    const fs::path source = dir / "page.pdf";
    writeRunPage(source);
    const struct {
        const char* name;
        bool read;
        const char* content;
        bool same;    // judged no change, and put back
        bool equal;   // the saved objects equal by value (numbering and encoding aside)
    } cases[] = {
        {"read, the same bytes", true, "0 0 1 rg 10 10 50 50 re f\n", true, true},
        {"read, other bytes", true, "0 1 0 rg 10 10 50 50 re f\n", false, false},
        {"unread, the same bytes", false, "0 0 1 rg 10 10 50 50 re f\n", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path before = dir / (std::string(c.name) + ".before.pdf");
        const fs::path after = dir / (std::string(c.name) + ".after.pdf");
        TestDoc doc(source);
        doc.save(before);
        AnyInfo info;
        bool wrote = false;
        {
            UnwrittenRun run(doc.pd());
            UnwrittenRun::judgedByValue(doc.pd());
            PDPage page = PDDocAcquirePage(doc.pd(), 0);
            CosObj obj = PDPageGetCosObj(page);
            if (c.read)
                EXPECT_TRUE(PageContentsRead::checkPages(doc.pd(), 0, 0, &info,
                                                         PageContentsRead::Misfits::Warn));
            doctest::setContents(doc, 0, c.content);
            const CosObj old = CosDictGetKeyString(obj, "Resources");
            CosObj resources = dict(doc.cos(), CosObjIsIndirect(old));
            for (const PDFEntry& e : pdfEntries(old))
                CosDictPut(resources, CosNameValue(e.key), e.value);
            CosDictPutKeyString(obj, "Resources", resources);
            PDPageRelease(page);
            EXPECT_TRUE(PDDocGetFlags(doc.pd()) & PDDocNeedsSave);
            EXPECT_EQ(UnwrittenRun::writing(doc.pd()), !c.same);
            wrote = run.finish();
        }
        EXPECT_EQ(wrote, !c.same);
        EXPECT_EQ((PDDocGetFlags(doc.pd()) & PDDocNeedsSave) != 0, !c.same);
        doc.save(after);
        EXPECT_EQ(fptest::sameObjects(before, after) == "same\n", c.equal)
            << fptest::sameObjects(before, after);
        // Put back, the page names its content object of before again.
        const auto contents = [](const fs::path& f) {
            return fptest::runProgram({"qpdf", "--show-pages", f.string()}).out;
        };
        EXPECT_EQ(contents(before) == contents(after), c.same) << contents(after);
    }
}
