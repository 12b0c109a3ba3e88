// The copy of a document's containers: edits of every kind (keys changed, removed and added,
// direct dictionaries and arrays changed in place, stream dictionaries, new objects, strings
// and numbers) are put back so that the saved document equals the one saved before (qpdf
// --json, IDs and /Size masked), and unchanged objects are not touched.
#include "pdf/cos/cos_snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

std::string snapshotJson(const std::filesystem::path& file) {
    const fptest::RunResult r =
        fptest::runProgram({"qpdf", "--json", "--json-key=qpdf", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // /Size counts freed numbers too: the edits' new objects leave theirs behind.
    std::string out = std::regex_replace(r.out, std::regex("\"/ID\": \\[[^\\]]*\\]"), "ID");
    return std::regex_replace(out, std::regex("\"/Size\": [0-9]+"), "SIZE");
}

// A page with a direct resource dictionary holding an image stream, an indirect array of
// names, a string and a real in the catalog; saved and opened again, so that its objects are
// read from a file as a user's documents are.
void furnish(TestDoc& d) {
    CosDoc doc = d.cos();
    CosObj page = d.page(0);
    CosObj attrs = dict(doc);
    CosDictPutKeyString(attrs, "Type", name(doc, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(doc, "Image"));
    CosDictPutKeyString(attrs, "Width", integer(doc, 1));
    CosDictPutKeyString(attrs, "Height", integer(doc, 1));
    CosDictPutKeyString(attrs, "BitsPerComponent", integer(doc, 8));
    CosDictPutKeyString(attrs, "ColorSpace", name(doc, "DeviceGray"));
    CosObj image = stream(doc, std::string(1, '\x80'), attrs);
    CosObj xobjects = dict(doc);
    CosDictPutKeyString(xobjects, "Im0", image);
    CosObj resources = dict(doc);
    CosDictPutKeyString(resources, "XObject", xobjects);
    CosDictPutKeyString(page, "Resources", resources);
    CosObj list = CosNewArray(doc, true, 2);
    CosArrayInsert(list, 0, name(doc, "One"));
    CosArrayInsert(list, 1, name(doc, "Two"));
    CosObj root = CosDocGetRoot(doc);
    CosDictPutKeyString(root, "Names2", list);
    CosDictPutKeyString(root, "Note", CosNewString(doc, false, "before", 6));
    CosDictPutKeyString(root, "Scale", real(doc, 0.5));
}

} // namespace

TEST(CosSnapshot, EditsOfEveryKindArePutBackAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void(TestDoc&)> edit;
    };
    const Case cases[] = {
        {"a key changed",
         [](TestDoc& d) { CosDictPutKeyString(d.page(0), "Rotate", integer(d.cos(), 90)); }},
        {"a key removed", [](TestDoc& d) { CosDictRemoveKeyString(d.page(0), "MediaBox"); }},
        {"a nested direct dictionary changed in place",
         [](TestDoc& d) {
             CosObj xobjects = pdfDictGet(pdfDictGet(d.page(0), "Resources"), "XObject");
             CosDictRemoveKeyString(xobjects, "Im0");
             CosDictPutKeyString(xobjects, "Im1", integer(d.cos(), 1));
         }},
        {"a direct array changed in place",
         [](TestDoc& d) {
             CosObj box = pdfDictGet(d.page(0), "MediaBox");
             CosArrayPut(box, 2, integer(d.cos(), 100));
             CosArrayInsert(box, 4, integer(d.cos(), 7));
         }},
        {"an indirect array emptied",
         [](TestDoc& d) {
             CosObj list = pdfDictGet(CosDocGetRoot(d.cos()), "Names2");
             CosArrayRemoveNth(list, 1);
             CosArrayRemoveNth(list, 0);
         }},
        {"a stream dictionary",
         [](TestDoc& d) {
             CosObj image =
                 pdfDictGet(pdfDictGet(pdfDictGet(d.page(0), "Resources"), "XObject"), "Im0");
             CosDictPutKeyString(CosStreamDict(image), "KRVSRes", real(d.cos(), 3));
             CosDictRemoveKeyString(CosStreamDict(image), "ColorSpace");
         }},
        {"a new stream in place of the old",
         [](TestDoc& d) {
             CosObj fresh = stream(d.cos(), "q Q", dict(d.cos()));
             CosDictPutKeyString(d.page(0), "Contents", fresh);
         }},
        {"a string and a real",
         [](TestDoc& d) {
             CosObj root = CosDocGetRoot(d.cos());
             CosDictPutKeyString(root, "Note", CosNewString(d.cos(), false, "after!", 6));
             CosDictPutKeyString(root, "Scale", real(d.cos(), 0.25));
         }},
        {"the output intents added",
         [](TestDoc& d) {
             CosObj intent = dict(d.cos(), true);
             CosDictPutKeyString(intent, "S", name(d.cos(), "GTS_PDFX"));
             CosObj list = CosNewArray(d.cos(), false, 1);
             CosArrayInsert(list, 0, intent);
             CosDictPutKeyString(CosDocGetRoot(d.cos()), "OutputIntents", list);
         }},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TestDoc made(2);
            furnish(made);
            made.save(dir / "made.pdf");
        }
        TestDoc d(dir / "made.pdf");
        d.save(dir / "before.pdf");
        CosSnapshot snapshot;
        ASSERT_TRUE(snapshot.take(d.cos()));
        int changed = -1;
        ASSERT_TRUE(snapshot.restore(&changed));
        EXPECT_EQ(changed, 0) << "nothing changed yet";
        c.edit(d);
        d.save(dir / "edited.pdf");
        EXPECT_NE(snapshotJson(dir / "edited.pdf"), snapshotJson(dir / "before.pdf"));
        ASSERT_TRUE(snapshot.restore(&changed));
        EXPECT_GE(changed, 1);
        d.save(dir / "after.pdf");
        EXPECT_EQ(qpdfCheck(dir / "after.pdf"), "");
        EXPECT_EQ(snapshotJson(dir / "after.pdf"), snapshotJson(dir / "before.pdf"));
        // Put back once, the document equals the copy: nothing more to do.
        ASSERT_TRUE(snapshot.restore(&changed));
        EXPECT_EQ(changed, 0);
    }
}

TEST(CosSnapshot, AnObjectDestroyedMeanwhileCannotComeBackAndIsSaid) {
    fptest::TempDir dir;
    {
        TestDoc made;
        furnish(made);
        made.save(dir / "made.pdf");
    }
    TestDoc d(dir / "made.pdf");
    CosObj list = pdfDictGet(CosDocGetRoot(d.cos()), "Names2");
    CosSnapshot snapshot;
    EXPECT_FALSE(snapshot.taken());
    EXPECT_FALSE(snapshot.restore());
    ASSERT_TRUE(snapshot.take(d.cos()));
    EXPECT_TRUE(snapshot.taken());
    const int rotate = pdfGetInt(pdfDictGet(d.page(0), "Rotate"));
    CosObjDestroy(list);
    CosDictPutKeyString(d.page(0), "Rotate", integer(d.cos(), rotate + 180));
    int changed = 0;
    EXPECT_FALSE(snapshot.restore(&changed));
    // The others are back all the same (the page, and the catalog that referred to the list).
    EXPECT_GE(changed, 1);
    EXPECT_EQ(pdfGetInt(pdfDictGet(d.page(0), "Rotate")), rotate);
    snapshot.clear();
    EXPECT_FALSE(snapshot.taken());
}
