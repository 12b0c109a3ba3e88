// Layout reading: getJT_LayoutContents against lxml's own reading of the same tickets, and the
// getters' edge cases.
#include "jobticket/kvpdf_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "jdf/exception.h"
#include "jdf/jdf_parser.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/support/ticket_fixture.h"
#include "jobticket/support/trace_capture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// Numbers go through the library's own conversion because describe is compared as text: 700
// written by one side as "700" and by the other as "700.0" would fail although the values agree.
std::string n(double v) {
    return WString::valueOf(v).getUTF8();
}

std::string utf8(const std::wstring& s) {
    return WString(s).getUTF8();
}

// What the ticket reader fills before the layout readers run: the Ords of the document run
// list's partitions in order, and the marks run list as document 0.
void fillPageTables(KvPDF_Base& base) {
    JDF::JDFNode root = base.jdfDoc->GetJDFRoot();
    for (const JDF::JDFNode& node : root.GetvJDFNode()) {
        for (const JDF::JDFResourceLink& link : KvJDF_GetRunListLinks(node)) {
            JDF::JDFRunList runList(link.GetLinkRoot());
            const bool marks = KvJDF_IsMarksRunList(link);
            PageDocTable& table = marks ? base.pageDocTables->marks : base.pageDocTables->content;
            std::vector<JDF::JDFResource> runs = runList.GetLeaves();
            // The count runs on over all partitions of one run list. Two partitions with pages 0~1
            // and 0~2 fill Ords 0 and 1 for document 0, then 2, 3 and 4 for document 1, so the
            // order of the leaves decides which page an Ord means.
            int ord = 0;
            for (std::size_t d = 0; d < runs.size(); ++d) {
                JDF::JDFIntegerRangeList pages = JDF::JDFRunList(runs[d]).GetPages();
                // Both ends of a range belong to it: 2~4 adds three entries, and a range whose
                // left end lies above its right end adds none.
                for (const JDF::JDFIntegerRange& r : pages.ranges())
                    for (int p = r.GetLeft(); p <= r.GetRight(); ++p)
                        table.setEntry(ord++, marks ? 0 : static_cast<int>(d), p);
            }
        }
    }
}

// Writes a line S per sheet, F per surface and O per placed object. The text has to match the
// output of the "read" command character by character, so a change of field order or spacing here
// needs the same change there.
std::string describe(const ImpoLayoutContents& c) {
    std::ostringstream out;
    for (const ImpoSheetRec& r : c.vSheets) {
        out << "S " << r.sheetNumber << " " << r.sheetCount << " " << utf8(r.Info.sheetName) << "|"
            << utf8(r.Info.descriptiveName) << " " << n(r.Info.media.dimensionX) << " "
            << n(r.Info.media.dimensionY) << " " << utf8(r.Info.media.mediaType) << " "
            << r.surfaceCount << "\n";
        for (const ImpoSurfaceRec* s : {&r.Front, &r.Back}) {
            // The front is written even for a sheet with one surface and no objects, while the
            // back needs a count of at least 2. Without this test such a sheet would get a second
            // F line.
            if (s == &r.Back && r.surfaceCount < 2)
                continue;
            out << "F " << utf8(s->surfaceName);
            for (double v : s->surfaceRect)
                out << " " << n(v);
            out << "\n";
            for (const PlacedObjectRec& o : s->vPlacedObjects) {
                // For a mark the resolved file is replaced by -1, so whatever the reader leaves in
                // that field does not take part in the comparison. The document of a mark is still
                // compared through fileIndex.
                out << "O " << o.markFlag << " " << o.ord << " " << o.Details.templateOrd << " "
                    << (o.markFlag ? -1 : o.Details.resolvedFile) << " " << o.fileIndex << " "
                    << o.layerID << " " << o.ordID;
                for (double v : o.ctm)
                    out << " " << n(v);
                for (double v : o.rect)
                    out << " " << n(v);
                out << " " << o.rectGiven << " " << utf8(o.descriptiveName) << "|"
                    << utf8(o.Details.variantName) << "|";
                // The attributes are joined in the order of the records, so a different order
                // counts as a difference too.
                for (std::size_t i = 0; i < o.extensionAttributes.size(); ++i)
                    out << (i ? "," : "") << utf8(o.extensionAttributes[i].name) << "="
                        << utf8(o.extensionAttributes[i].value);
                out << "\n";
            }
        }
    }
    return out.str();
}

// Caches the Layout the working node links, as the ticket reader does.
void openWithLayout(KvPDF_Base& base, const fs::path& file) {
    // The ASSERT macros return from the function they stand in, which is why this helper must
    // return void and hands its result over through base.
    ASSERT_EQ(base.openJT(OSPath(file.wstring()), KvPDF_Base::IfMissing::Fail), 1);
    ASSERT_NE(base.resolvedLinks, nullptr);
    // The loop does not stop at a match: if the node linked several Layouts, the last one would
    // stay cached.
    for (const JDF::KElement& link : *base.resolvedLinks)
        if (link.GetNodeName() == "LayoutLink")
            base.layout = JDF::JDFLayout(JDF::JDFResourceLink(link).GetLinkRoot());
    ASSERT_FALSE(base.layout.isNull());
}

} // namespace

TEST(KvPDF_Base, ReadsLayoutsAsLxmlReadsThem) {
    // The number of mark documents is given both to the "read" command and to the reader under
    // test, since both need it to decide which marks to keep. Different numbers on the two sides
    // would compare different rules.
    struct Case {
        std::vector<std::string> args;
        int markDocuments;
    } cases[] = {
        {{"--sheets", "1"}, 2},
        {{"--sheets", "7", "--signatures", "3", "--form", "nested", "--variants"}, 2},
        {{"--sheets", "12", "--media-partitions", "--product"}, 1},
        {{"--sheets", "9", "--no-media", "--marks", "3"}, 3},
        {{"--sheets", "5", "--no-media", "--form", "nested", "--documents", "3", "--pages", "4"},
         0},
        {{"--sheets", "500", "--objects", "3", "--marks", "1", "--signatures", "4"}, 1},
    };
    fptest::TempDir dir;
    int k = 0;
    for (const Case& c : cases) {
        const fs::path file = dir / ("t" + std::to_string(k++) + ".jdf");
        // k was already raised when the file was named, so t0.jdf is written with seed 1, t1.jdf
        // with seed 2 and so on. Fixed seeds give a failing case the same arguments on the next
        // run.
        std::vector<std::string> args{"layout", file.string(), "--seed", std::to_string(k)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(c.args));
        runTickets(args);
        const std::string expected =
            runTickets({"read", file.string(), std::to_string(c.markDocuments)});
        KvPDF_Base base;
        openWithLayout(base, file);
        fillPageTables(base);
        ImpoLayoutContents contents;
        contents.numMarkDocuments = c.markDocuments;
        // Start values that no expectation below accepts: the sizes are compared with maxima
        // starting at 0 and the spread with 0 or 1. A reader that leaves one of these outputs
        // untouched therefore fails.
        double maxW = -1, maxH = -1;
        int spread = 7;
        base.getJT_LayoutContents(contents, WString(), {}, maxW, maxH, spread,
                                  KvPDF_Base::RendererFields::Skipped,
                                  KvPDF_Base::MarkObjects::Read);
        EXPECT_EQ(describe(contents), expected);
        // A fatal check, because back() on an empty vector further down would be undefined.
        ASSERT_FALSE(contents.vSheets.empty());
        EXPECT_EQ(contents.numSheets, static_cast<int>(contents.vSheets.size()));
        double w = 0, h = 0;
        int surfaces = 0;
        for (const ImpoSheetRec& r : contents.vSheets) {
            // Width and height are maximised separately and may come from different sheets: 700 x
            // 500 and 500 x 700 give 700 and 700.
            w = std::max(w, r.Info.media.dimensionX);
            h = std::max(h, r.Info.media.dimensionY);
            surfaces += r.surfaceCount;
        }
        EXPECT_EQ(maxW, w);
        EXPECT_EQ(maxH, h);
        EXPECT_EQ(contents.numSurfaces, surfaces);
        const ImpoSheetRec& last = contents.vSheets.back();
        // The spread follows the last sheet alone. A portrait one such as 500 x 700 gives 0, while
        // a landscape or square one gives 1.
        EXPECT_EQ(spread, last.Info.media.dimensionX < last.Info.media.dimensionY ? 0 : 1);
    }
}

namespace {

// The base works on a pointer to doc. Members are destroyed in reverse order, so with doc declared
// first the base goes before the document it points to.
struct Inline {
    JDF::JDFDoc doc;
    KvPDF_Base base;
};

// Wraps the body in a partitioned root Layout with the ID L and links it as input. The attributes
// land on that root, and the pool text becomes its siblings in the same ResourcePool.
std::unique_ptr<Inline> inlineLayout(const std::string& layoutBody, const std::string& pool = "",
                                     const std::string& layoutAttributes = "") {
    auto t = std::make_unique<Inline>();
    t->doc = JDF::JDFParser().ParseString(
        ticket("<ResourcePool>" + pool + "<Layout ID=\"L\" Class=\"Parameter\" " +
               layoutAttributes + " PartIDKeys=\"SignatureName SheetName Side\">" + layoutBody +
               "</Layout></ResourcePool><ResourceLinkPool><LayoutLink rRef=\"L\" Usage=\"Input\"/>"
               "</ResourceLinkPool>"));
    // The document must already sit in its final place on the heap when its address is handed
    // over. Returning the unique_ptr moves the pointer and not the object, so the address stays
    // good.
    EXPECT_EQ(t->base.setJDFDoc(&t->doc, OSPath()), 1);
    t->base.layout = JDF::JDFLayout(t->doc.GetJDFRoot().GetResourceByID("L"));
    return t;
}

// Gives back the contents alone; the largest extents and the spread are outputs that the callers
// do not look at.
ImpoLayoutContents readAll(KvPDF_Base& base, int markDocuments, const char* templateType = "") {
    ImpoLayoutContents c;
    c.numMarkDocuments = markDocuments;
    double w, h;
    int spread = 0;
    base.getJT_LayoutContents(c, templateType, {}, w, h, spread,
                              KvPDF_Base::RendererFields::Skipped, KvPDF_Base::MarkObjects::Read);
    return c;
}

} // namespace

TEST(KvPDF_Base, LayoutGettersKeepTheirDocumentedDefaults) {
    KvPDF_Base closed;
    // The value 9 tells written outputs from untouched ones: page and raw must change to -1, while
    // id is expected to keep its 9.
    int count = 9, page = 9, layer = 9, id = 9, raw = 9, reserved = 9, mark = 9, doc = 9;
    WString variant("v");
    EXPECT_TRUE(closed.getJT_LayoutNumSignatures(count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(closed.getJT_NumPOs(count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(closed.getJT_PoOrd(reserved, page, layer, variant, id, raw), 1);
    EXPECT_EQ(page, -1);
    EXPECT_EQ(raw, -1);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(closed.getJT_PoMd(mark, doc), 1);
    EXPECT_EQ(mark, -1);
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    closed.getJT_PoCTM(a, b, c, d, e, f);
    EXPECT_EQ(f, -1);
    EXPECT_EQ(closed.getJT_TemplateType(), WString());
    // This folder alone changes the answers, still without an open ticket: the number of placed
    // objects goes from 0 to 22 and the result of getJT_PoMd from 1 to 3.
    closed.defaultMarksFolder = "/marks";
    EXPECT_TRUE(closed.getJT_NumPOs(count));
    EXPECT_EQ(count, 22);
    EXPECT_EQ(closed.getJT_PoMd(mark, doc), 3);
}

// The same layout with the extensions under another prefix bound to their namespace reads
// the same: once only "KVX:" was seen.
TEST(KvPDF_Base, LayoutReadingNumbersSheetsAndNamesVariants) {
    for (const std::string prefix : {"KVX", "k"}) {
        SCOPED_TRACE(prefix);
        // The prefix k is declared on the sheet info resource and again on the root Layout. The
        // two are siblings, and an XML namespace declaration reaches just its own element and what
        // lies inside it.
        const std::string bind = prefix == "KVX" ? "" : " xmlns:k=\"" + std::string(kKVX) + "\"";
        const auto named = [&](const std::string& text) {
            return std::regex_replace(text, std::regex("KVX:"), prefix + ":");
        };
        auto t = inlineLayout(
            named("<Layout SignatureName=\"S\" DescriptiveName=\"Sig\"><Layout SheetName=\"A\" "
                  "SurfaceContentsBox=\"0 0 700 500\"><Layout Side=\"Front\"><ContentObject "
                  "Ord=\"0\" KVX:Variant=\"0\" CTM=\"1 0 0 1 0 0\"/></Layout></Layout><Layout "
                  "SheetName=\"B\" KVX:SheetNumber=\"7\" DescriptiveName=\"Sheet B\" "
                  "SurfaceContentsBox=\"0 0 500 700\"><Layout Side=\"Front\"><ContentObject "
                  "Ord=\"1\" KVX:Variant=\"1\"/><ContentObject Ord=\"2\" KVX:Variant=\"0\"/>"
                  "</Layout></Layout><Layout SheetName=\"C\" SurfaceContentsBox=\"0 0 400 400\">"
                  "<Layout Side=\"Odd\"/></Layout></Layout>"),
            named("<KVX:SheetInfoParams" + bind +
                  " ID=\"SI\" Class=\"Parameter\" PartIDKeys=\"SheetName\">"
                  "<KVX:SheetInfoParams SheetName=\"Sheet B\"><KVX:SheetInfo PartVersion=\"de\"/>"
                  "<KVX:SheetInfo VariantName=\"English\" PartVersion=\"en\"/>"
                  "</KVX:SheetInfoParams></KVX:SheetInfoParams>"),
            bind);
        // The partition of this resource is keyed "Sheet B", which is the DescriptiveName of sheet
        // B and not its SheetName "B". Changing either text in the fixture breaks the variant
        // names expected below.
        t->base.sheetInfoResource = t->doc.GetJDFRoot().GetResourceByID("SI");
        ImpoLayoutContents c = readAll(t->base, 0);
        ASSERT_EQ(c.vSheets.size(), 3u);
        EXPECT_EQ(c.vSheets[0].sheetNumber, 1);
        EXPECT_EQ(c.vSheets[1].sheetNumber, 7);
        // A number given in the ticket replaces that of its own sheet and does not shift the next
        // ones: B is 7, yet C is still 3 by its position.
        EXPECT_EQ(c.vSheets[2].sheetNumber, 3);
        for (const ImpoSheetRec& r : c.vSheets)
            EXPECT_EQ(r.sheetCount, 3);
        // The highest Ord in the layout, not the number of objects: Ords 0, 1 and 2 give 2.
        EXPECT_EQ(c.maxOrd, 2);
        // Sheet A has no partition in the sheet info, so the name is made from the number, counted
        // from one: variant 0 becomes "1".
        EXPECT_EQ(c.vSheets[0].Front.vPlacedObjects.at(0).Details.variantName, L"1");
        // Variant 1 picks the second SheetInfo, where VariantName wins over PartVersion "en".
        // Variant 0 picks the first, which has no VariantName, and so takes its PartVersion "de".
        EXPECT_EQ(c.vSheets[1].Front.vPlacedObjects.at(0).Details.variantName, L"English");
        EXPECT_EQ(c.vSheets[1].Front.vPlacedObjects.at(1).Details.variantName, L"de");
        // The placed object's extension attributes by their names in the records.
        const std::vector<PlacedObjectAttr>& extensions =
            c.vSheets[0].Front.vPlacedObjects.at(0).extensionAttributes;
        ASSERT_EQ(extensions.size(), 1u);
        // The record carries the KVX name even when the ticket wrote k:Variant, so code that looks
        // up records by name does not depend on the ticket's prefix. The value stays as written.
        EXPECT_EQ(extensions[0].name, L"KVX:Variant");
        EXPECT_EQ(extensions[0].value, L"0");
        // A sheet without a front or back: no placed objects, one surface counted, and its
        // extent is its own box, not the previous sheet's surface.
        EXPECT_TRUE(c.vSheets[2].Front.vPlacedObjects.empty());
        EXPECT_EQ(c.vSheets[2].surfaceCount, 1);
        EXPECT_EQ(c.vSheets[2].Info.media.dimensionX, 400);
        // The ticket has no Media, so the size comes from the contents box: "0 0 500 700" gives a
        // height of 700.
        EXPECT_EQ(c.vSheets[1].Info.media.dimensionY, 700);
    }
}

TEST(KvPDF_Base, LayoutReadingMapsMarksAndEmbeddedPages) {
    const std::string surface =
        "<Layout SignatureName=\"S\"><Layout SheetName=\"A\" SurfaceContentsBox=\"0 0 9 9\">"
        "<Layout Side=\"Front\"><MarkObject Ord=\"2\" ClipBox=\"1 1 2 2\"/><MarkObject Ord=\"0\"/>"
        "<ContentObject Ord=\"4\" ClipBox=\"3 3 5 5\"/><ContentObject Ord=\"5\"/></Layout>"
        "</Layout></Layout>";
    // A mark's Ord is its document index and must lie below the number of mark documents: with 3
    // both marks stay, with 2 the mark with Ord 2 is dropped. An embedded layout drops marks
    // whatever the number. Content objects carry -1.
    struct Case {
        int markDocuments;
        const char* templateType;
        std::vector<int> ords;        // ords of the objects kept, in order
        std::vector<int> fileIndexes; // their mark documents
    } cases[] = {
        {3, "", {2, 0, 4, 5}, {2, 0, -1, -1}},
        {2, "", {0, 4, 5}, {0, -1, -1}},
        {3, "EmbeddedLayout", {4, 5}, {-1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.markDocuments);
        auto t = inlineLayout(surface);
        t->base.pageDocTables->content.setEntry(4, 4, 0);
        t->base.pageDocTables->content.setEntry(5, 4, 1);
        ImpoLayoutContents c = readAll(t->base, k.markDocuments, k.templateType);
        ASSERT_EQ(c.vSheets.size(), 1u);
        std::vector<int> ords, files;
        for (const PlacedObjectRec& o : c.vSheets[0].Front.vPlacedObjects) {
            // templateOrd is the Ord as the ticket gives it; for embedded layouts ord is a page
            // number worked out from the tables.
            ords.push_back(o.Details.templateOrd);
            files.push_back(o.fileIndex);
        }
        EXPECT_EQ(ords, k.ords);
        EXPECT_EQ(files, k.fileIndexes);
        // Objects without a clip box stay out of the unions.
        const ImpoSurfaceRec& f = c.vSheets[0].Front;
        EXPECT_EQ(f.contentBox[0], 3);
        EXPECT_EQ(f.contentBox[2], 5);
        // This union also takes in marks. With the mark of box "1 1 2 2" the left edge is 1; once
        // that mark is dropped, the content box "3 3 5 5" sets it to 3. The mark with Ord 0 has no
        // box and changes nothing.
        EXPECT_EQ(f.allObjectsBox[0], k.fileIndexes[0] == 2 ? 1 : 3);
    }
    // Embedded layouts number pages physically: page 0 of document 4 is page 4.
    auto t = inlineLayout(surface);
    t->base.pageDocTables->content.setEntry(4, 4, 0);
    t->base.pageDocTables->content.setEntry(5, 4, 1);
    ImpoLayoutContents c = readAll(t->base, 0, "EmbeddedLayout");
    EXPECT_TRUE(c.pagesFromDocuments);
    EXPECT_EQ(c.vSheets[0].Front.vPlacedObjects.at(0).ord, 4);
    EXPECT_EQ(c.vSheets[0].Front.vPlacedObjects.at(1).ord, 5);
}

TEST(KvPDF_Base, OrdsPerVersionRepeatTheLastObject) {
    auto t = inlineLayout("<Layout SignatureName=\"S\"><Layout SheetName=\"A\"><Layout "
                          "Side=\"Front\"><ContentObject Ord=\"0\" CTM=\"2 0 0 2 1 1\"/>"
                          "</Layout></Layout></Layout>",
                          "", "KVX:OrdPerVersion=\"5\"");
    // Must exist before the reading starts, or the warnings would be missed.
    TraceCapture trace;
    ImpoLayoutContents c = readAll(t->base, 0);
    ASSERT_EQ(c.vSheets.at(0).Front.vPlacedObjects.size(), 5u);
    EXPECT_EQ(c.vSheets[0].Front.vPlacedObjects[4].ctm[0], 2);
    // One object is there and five are asked for, so 5 - 1 = 4 are filled in, with one warning for
    // each. The copies take over the matrix too, which the check on the fifth object shows.
    EXPECT_EQ(trace.count(L"< not available", L"WARNING"), 4);
}

TEST(KvPDF_Base, LayoutReadingOfHostileOrdsAndBoxes) {
    // An Ord far beyond any page table reads as the raw page, without a document.
    auto t = inlineLayout("<Layout SignatureName=\"S\"><Layout SheetName=\"A\" "
                          "SurfaceContentsBox=\"0 0 9 9\"><Layout Side=\"Front\"><ContentObject "
                          "Ord=\"2000000000\" ClipBox=\"0 0 1 1\"/></Layout></Layout></Layout>");
    ImpoLayoutContents c = readAll(t->base, 0);
    ASSERT_EQ(c.vSheets.size(), 1u);
    const PlacedObjectRec& o = c.vSheets[0].Front.vPlacedObjects.at(0);
    // The number is still below 2147483647 and so fits an int; what is tested is the lookup in the
    // page table, not the parsing.
    EXPECT_EQ(o.ord, 2000000000);
    EXPECT_EQ(o.fileIndex, -1);
    // Texts that are no numbers end the reading with the ticket document's exception.
    for (const char* bad : {"Ord=\"many\"", "ClipBox=\"nan 0 1 1\"", "ClipBox=\"0 0 1\"",
                            "CTM=\"1 0 0 1 0 1e999\""}) {
        SCOPED_TRACE(bad);
        auto b = inlineLayout(std::string("<Layout SignatureName=\"S\"><Layout SheetName=\"A\" "
                                          "SurfaceContentsBox=\"0 0 9 9\"><Layout "
                                          "Side=\"Front\"><ContentObject ") +
                              bad + "/></Layout></Layout></Layout>");
        // The four texts fail in different ways: a word, a NaN, three numbers where a box needs
        // four, and a complete matrix whose last number exceeds the range of a double (about
        // 1.8e308).
        EXPECT_THROW(readAll(b->base, 0), JDF::Exception);
    }
}
