// Resource operations of single layers: copying a layer's resources into another document,
// wrapping a layer in the optional-content group of its first colorant, and changing the
// overprint mode from one layer up to the next.
#include <gtest/gtest.h>

#include <sstream>

#include "pdf/content/support/content_page.h"
#include "pdf/content/support/ink_plates.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

ASAtom atom(const char* t) {
    return ASAtomFromString(t);
}

// Walks the page's top-level list in paint order and keeps the layers that put marks down. It does
// not enter the inner lists of forms, so a form's contents are not collected. The pointers belong
// to the model and are of use only while it keeps those layers.
std::vector<PDFLayer*> painting(PDFPage& model) {
    std::vector<PDFLayer*> out;
    for (PDFLayer* l = model.layers()->first; l; l = l->next)
        if (l->isPainted() && !l->isMarker() && !l->isOperatorLayer())
            out.push_back(l);
    return out;
}

// Reads the page's content stream rather than the model, so a check on this text sees what was
// really written.
std::string storedContent(ContentPage& page) {
    return costest::streamData(page.contents());
}

} // namespace

TEST(PDFLayerResources, CopiesResourcesIntoAnotherDocumentOnce) {
    // Two fills and one text give the three layers expected below. They share GS0 and CS0, so the
    // same resources are asked for several times.
    ContentPage page("/GS0 gs /CS0 cs 1 scn 0 0 10 10 re f 0 0 20 20 re f "
                     "BT /F1 12 Tf (a) Tj ET");
    CosDoc doc = page.cos();
    CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                        contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
    CosObj gs = CosNewDict(doc, true, 1);
    CosDictPutKeyString(gs, "OP", CosNewBoolean(doc, false, true));
    CosDictPutKeyString(page.category("ExtGState"), "GS0", gs);
    page.addHelvetica("F1");
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    const auto layers = painting(model);
    ASSERT_EQ(layers.size(), 3u);

    costest::TestDoc other;
    // One target dictionary and one font set serve all three calls. That is what lets the size
    // checks show that a resource already copied for one layer is used again for the next.
    CosObj target = CosNewDict(other.cos(), false, 4);
    PDFFontSet fonts(4);
    for (PDFLayer* l : layers) {
        // Every layer carries what it paints with, as when it is copied alone.
        l->materializeState();
        ASSERT_TRUE(l->copyResourcesTo(page.resources(), target, &fonts));
    }
    CosObj spaces = CosDictGetKeyString(target, "ColorSpace");
    ASSERT_EQ(CosObjGetType(spaces), CosDict);
    // The text is filled in CS0 as well, so three layers need the space, yet it may appear once
    // only, under the new name cc1.
    EXPECT_EQ(pdfDictSize(spaces), 1);
    CosObj cc1 = CosDictGetKeyString(spaces, "cc1");
    ASSERT_EQ(CosObjGetType(cc1), CosArray);
    EXPECT_EQ(CosObjGetDoc(cc1), other.cos());
    // Copying also rebinds the layer itself: its fill space now goes by the name in the target,
    // its graphics state parameters belong to the other document, and the text state points into
    // the shared font set. A layer left with the old names would not match the dictionary it
    // travels with.
    EXPECT_EQ(layers[0]->ownColorState()->fillSpace.name(), atom("cc1"));
    EXPECT_EQ(pdfDictSize(CosDictGetKeyString(target, "ExtGState")), 1);
    EXPECT_EQ(CosObjGetDoc(layers[1]->findGSExtParams()->applied(0)), other.cos());
    ASSERT_EQ(fonts.count(), 1);
    EXPECT_EQ(fonts.font(0)->name(), atom("fc1"));
    EXPECT_EQ(layers[2]->findTextState()->font, fonts.font(0));
}

TEST(PDFLayerResources, WrapsALayerInTheGroupOfItsFirstColorant) {
    struct Case {
        const char* name;
        const char* content;
        const char* expected; // in the stored content
        int wrapped;
    };
    const Case cases[] = {
        {"second and third colorant: the second's group", "0 0.5 0.5 0 k 0 0 10 10 re f",
         "/OC /OCm BDC", 1},
        {"no listed colorant", "0 0 0 1 k 0 0 10 10 re f", "", 0},
        {"clip only paints nothing", "0 0 10 10 re W n", "", 0},
    };
    costest::bindHost(); // atoms before the first page
    // The two arrays run in parallel: the group at an index belongs to the colorant at the same
    // index. For 0 0.5 0.5 0 k, Cyan is zero and Magenta is the first with ink, so index 1 is
    // chosen and the group is OCm, although Yellow is inked too.
    const ASAtom colorants[3] = {atom("Cyan"), atom("Magenta"), atom("Yellow")};
    const ASAtom groups[3] = {atom("OCc"), atom("OCm"), atom("OCy")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        int wrapped = 0;
        EXPECT_TRUE(layerstest::runPass(page, [&](PDFPage& model) {
            PDFLayerList& list = *model.layers();
            for (PDFLayer* l = list.first; l;) {
                // The next layer is read before the call, because wrapping is handed the list and
                // may change what follows l. The walk then visits just the layers that were there
                // at the start.
                PDFLayer* after = l->next;
                wrapped += l->wrapInOptionalContent(list, colorants, 3, groups);
                l = after;
            }
            return true;
        }));
        EXPECT_EQ(wrapped, c.wrapped);
        const std::string text = storedContent(page);
        if (*c.expected) {
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
            EXPECT_NE(text.find("EMC"), std::string::npos) << text;
        } else {
            // Where nothing is wrapped, the content must hold no marked-content start at all, not
            // merely lack the listed groups.
            EXPECT_EQ(text.find("BDC"), std::string::npos) << text;
        }
    }
}

TEST(PDFLayerResources, OverprintModeChangesUpToTheNextLayer) {
    // A single gs serves both fills, so a change meant for the first would carry over to the
    // second unless the old mode is set again between them.
    ContentPage page("/GS0 gs 0 0 0 1 k 0 0 10 10 re f 0 0 20 20 re f");
    CosDoc doc = page.cos();
    // The dictionary is an indirect object that others could refer to, so the new mode has to go
    // into a different one. The last check on gs relies on this.
    CosObj gs = CosNewDict(doc, true, 3);
    CosDictPutKeyString(gs, "op", CosNewBoolean(doc, false, true));
    CosDictPutKeyString(gs, "OPM", costest::integer(doc, 0));
    CosDictPutKeyString(page.category("ExtGState"), "GS0", gs);
    // Both flags start at the opposite of what is expected, so a pass that returns before the two
    // calls fails the checks below.
    bool changed = false, again = true;
    EXPECT_TRUE(layerstest::runPass(page, [&](PDFPage& model) {
        const auto layers = painting(model);
        if (layers.size() != 2)
            return false;
        changed = layers[0]->setOverprintMode(page.resources(), 1);
        // The layer already has mode 1 by now, so the same request must report that nothing
        // changed.
        again = layers[0]->setOverprintMode(page.resources(), 1);
        return true;
    }));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(again);
    const std::string text = storedContent(page);
    SCOPED_TRACE(text);
    // The mode in force at each fill: the OPM of the last ExtGState set before it.
    CosObj dict = CosDictGetKeyString(page.resources(), "ExtGState");
    std::vector<int> modes;
    int mode = -1;
    std::istringstream tokens(text);
    std::string previous;
    // The operand comes before its operator, so the token before gs is the resource name, and the
    // + 1 skips its slash. An ExtGState without OPM leaves the mode as it was, as it does when a
    // page is drawn.
    for (std::string t; tokens >> t; previous = t) {
        if (t == "gs") {
            CosObj opm =
                CosDictGetKeyString(CosDictGetKeyString(dict, previous.c_str() + 1), "OPM");
            if (CosObjGetType(opm) == CosInteger)
                mode = CosIntegerValue(opm);
        } else if (t == "f") {
            modes.push_back(mode);
        }
    }
    // The first fill gets the new mode and the second is back at 0. Without the restoring step the
    // result would be 1, 1.
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
    // The dictionary of other users keeps its mode.
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(gs, "OPM")), 0);
    fptest::TempDir dir;
    page.save(dir / "p.pdf");
    EXPECT_EQ(costest::qpdfCheck(dir / "p.pdf"), "");
}

// Registration colour: fills and strokes in "All" go (text only when asked), inside forms too;
// other paint stays and the page renders as before apart from them.
TEST(PDFLayerResources, RemovesRegistrationPaint) {
    struct Case {
        const char* name;
        PDFLayer::RegistrationText text;
        bool withBox;
        int removed;
        int allLeft; // "/CSA" uses left in the stored content
    };
    using Text = PDFLayer::RegistrationText;
    // The registration paint is one filled square, one stroked square, one text and one fill
    // inside the form. Keeping the text gives 3 removed and 1 left, and removing it gives 4 and 0.
    // With the box the text is spared again, so the counts return to 3 and 1.
    const Case cases[] = {
        {"fills, strokes and forms", Text::Kept, false, 3, 1},
        {"text too", Text::Removed, false, 4, 0},
        {"a box keeps what meets it", Text::Removed, true, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page("/CSA cs /CSA CS 1 scn 1 SCN 0 0 10 10 re f 2 w 20 20 50 50 re S "
                         "BT /F1 12 Tf 100 100 Td (All) Tj ET 0 g 200 200 10 10 re f /Fm0 Do");
        CosDoc doc = page.cos();
        CosObj all = contenttest::separationSpace(doc, "All", {1, 1, 1, 1});
        CosDictPutKeyString(page.category("ColorSpace"), "CSA", all);
        page.addHelvetica("F1");
        // The form has resources of its own, so its CSA is looked up there and not on the page.
        // Both names lead to the same space.
        CosObj formRes = CosNewDict(doc, false, 1);
        CosObj formSpaces = CosNewDict(doc, false, 1);
        CosDictPutKeyString(formSpaces, "CSA", all);
        CosDictPutKeyString(formRes, "ColorSpace", formSpaces);
        page.addForm("Fm0", "/CSA cs 1 scn 300 300 20 20 re f", formRes);
        int removed = -1, selected = -1;
        double box[4];
        ASSERT_TRUE(layerstest::runPass(page, [&](PDFPage& model) {
            // Around the text only.
            const ASFixed area[4] = {95 << 16, 120 << 16, 140 << 16, 95 << 16};
            removed = model.removeRegistrationPaint(c.withBox ? area : nullptr, c.text);
            for (PDFLayer* l = model.layers()->first; l; l = l->next)
                l->selected = l->getKind() == PDFLayer::kPath;
            selected = model.getSelectionBBox(box, PDFLayerList::ClipBoxes::Ignored);
            return true;
        }));
        EXPECT_EQ(removed, c.removed);
        // The three paths of the page are still selectable after the removal. The box runs from
        // the first square's corner at 0 to the top of the black square, 200 + 10 = 210, so a path
        // counts even when its paint is gone.
        EXPECT_EQ(selected, 3);
        EXPECT_NEAR(box[0], 0, 1.01);
        EXPECT_NEAR(box[3], 210, 1e-6);
        fptest::TempDir dir;
        page.save(dir / "p.pdf");
        EXPECT_EQ(costest::qpdfCheck(dir / "p.pdf"), "");
        // "All" inks every plate: Cyan holds ink only where registration paint is left; the
        // black square stays.
        const auto plates = contenttest::inkPlates(dir / "p.pdf", 1, dir / "plates");
        // Only whether allLeft is above zero matters here: text that stays must show on the Cyan
        // plate, and with no registration paint left that plate must be empty.
        EXPECT_EQ(contenttest::largestInk(plates.at("Cyan")) > 0, c.allLeft > 0);
        EXPECT_GT(contenttest::largestInk(plates.at("Black")), 200);
    }
}

// An Indexed table is read only within its bytes: a table shorter than (hival + 1) entries
// fails the ink removal before any byte past it is read; a whole one loses the ink's column.
TEST(PDFLayerResources, IndexedInkRemovalReadsOnlyTheTable) {
    costest::TestDoc doc;
    CosDoc c = doc.cos();
    CosObj names = CosNewArray(c, false, 2);
    CosArrayInsert(names, 0, costest::name(c, "Spot1"));
    CosArrayInsert(names, 1, costest::name(c, "Spot2"));
    CosObj devn = CosNewArray(c, false, 4);
    CosArrayInsert(devn, 0, costest::name(c, "DeviceN"));
    CosArrayInsert(devn, 1, names);
    CosArrayInsert(devn, 2, costest::name(c, "DeviceCMYK"));
    CosArrayInsert(devn, 3, contenttest::exponentialFunction(c, {0, 0, 0, 0}, {0, 1, 0, 0}));
    struct Case {
        const char* name;
        std::string table;
        bool ok;
    };
    // With a hival of 3 and a base of two colorants, a whole table takes (3 + 1) * 2 = 8 bytes.
    // Four bytes cover just two entries, and seven cut the last entry short.
    const Case cases[] = {
        {"whole table", std::string("\x10\x20\x30\x40\x50\x60\x70\x80", 8), true},
        {"half the entries", std::string("\x10\x20\x30\x40", 4), false},
        {"one byte short", std::string("\x10\x20\x30\x40\x50\x60\x70", 7), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CosObj indexed = CosNewArray(c, false, 4);
        CosArrayInsert(indexed, 0, costest::name(c, "Indexed"));
        CosArrayInsert(indexed, 1, devn);
        CosArrayInsert(indexed, 2, costest::integer(c, 3));
        CosArrayInsert(
            indexed, 3,
            CosNewString(c, false, k.table.data(), static_cast<ASTArraySize>(k.table.size())));
        PDFCSpace space(ASAtomNull, indexed);
        PDFCSpace replacement(PDFCSpace::kDeviceCMYK);
        const ASAtom spot1 = ASAtomFromString("Spot1");
        // The space is changed in place, which is why the checks below look at the same object.
        EXPECT_EQ(PDFLayer::removeIndexedColorants(c, space, &spot1, 1, replacement), k.ok);
        if (k.ok) {
            ASSERT_EQ(space.kind(), PDFCSpace::kIndexed);
            PDFCSpace base;
            ASSERT_TRUE(space.getAlternate(base));
            // Spot1 is the first byte of each two-byte entry. Dropping it leaves one component and
            // four bytes, from 0x20 in the first entry to 0x80 in the last.
            EXPECT_EQ(base.components(), 1);
            ASUns8 lookup[8192];
            ASSERT_EQ(space.getLookup(lookup), 4);
            EXPECT_EQ(lookup[0], 0x20);
            EXPECT_EQ(lookup[3], 0x80);
        }
    }
}

TEST(PDFLayerResources, AFormWrittenAnewPrunesResourcesOfItsOwn) {
    // The form's text goes and the form is written anew with resource categories of its own:
    // pruning them leaves the form it replaces (shown elsewhere) its font.
    ContentPage page("/Fm1 Do");
    CosDoc doc = page.cos();
    CosObj formRes = CosNewDict(doc, false, 1);
    // The Font dictionary is indirect, so a rewritten form that merely referred to it would share
    // it with the old form, and pruning one would strip the other.
    CosObj fonts = CosNewDict(doc, true, 1);
    CosDictPutKeyString(formRes, "Font", fonts);
    CosObj form = page.addForm("Fm1", "0 0 10 10 re f BT /F1 12 Tf (a) Tj ET", formRes);
    // The helper page exists to build a font in its own Font category. The font is then copied,
    // since an object of one document cannot be placed directly in a dictionary of another.
    ContentPage helper("");
    helper.addHelvetica("F1");
    CosDictPutKeyString(fonts, "F1",
                        pdfCopyObject(doc, CosDictGetKeyString(helper.category("Font"), "F1")));
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    PDFLayer* formLayer = model.layers()->first;
    while (formLayer && formLayer->getKind() != PDFLayer::kForm)
        formLayer = formLayer->next;
    ASSERT_NE(formLayer, nullptr);
    PDFLayerList* inner = formLayer->innerList();
    ASSERT_NE(inner, nullptr);
    // The loop goes on from the layer that remove returns, so it never reads the link of a layer
    // already taken out.
    for (PDFLayer* l = inner->first; l;)
        l = l->getKind() == PDFLayer::kText ? inner->remove(l) : l->next;
    // The edit was made straight on the inner list, so the form layer is marked by hand before the
    // page is stored.
    formLayer->markModified();
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 20);
    PDFGStateStack output(20);
    ASSERT_TRUE(model.storeContents(doc, page.page(), buffer, output));
    // Pruning follows the store, when the new form is already bound on the page as x1.
    model.removeUnusedResources(page.page(), {.deep = true});
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(fonts, "F1")), CosDict);
    CosObj written = CosDictGetKeyString(page.category("XObject"), "x1");
    ASSERT_EQ(CosObjGetType(written), CosStream);
    CosObj ownFonts = pdfDictGet(pdfDictGet(written, "Resources"), "Font");
    ASSERT_EQ(CosObjGetType(ownFonts), CosDict);
    // The new form must hold a different Font dictionary, not a reference to the shared one. This
    // is what keeps F1 in place for the old form, which also retains its Resources.
    EXPECT_FALSE(CosObjEqual(ownFonts, fonts));
    EXPECT_EQ(CosObjGetType(pdfDictGet(form, "Resources")), CosDict);
}

// An edited form is written as a new stream under a fresh name: a name the page already binds
// to another XObject is never reused, so the page never draws that object in its place.
TEST(PDFLayerResources, AnEditedFormTakesAFreshNameNeverOneBoundElsewhere) {
    // The page already uses x1 for another form, so the edited Fm1 has to move on to x2. In the
    // test above x1 was free and was taken.
    ContentPage page("/Fm1 Do /x1 Do");
    page.addForm("Fm1", "0 0 10 10 re f 20 20 10 10 re f");
    CosObj other = page.addForm("x1", "1 0 0 rg 50 50 10 10 re f");
    PDFPage model(nullptr, 1, 1);
    ASSERT_TRUE(model.setPage(page.page()));
    ASSERT_TRUE(model.parseContents(page.contents())) << model.errorText();
    PDFLayer* formLayer = model.layers()->first;
    ASSERT_EQ(formLayer->getKind(), PDFLayer::kForm);
    PDFLayerList* inner = formLayer->innerList();
    ASSERT_NE(inner, nullptr);
    // Takes out the square at 0 0 and leaves the one at 20 20, so the form still has something to
    // draw and the change can be seen in its stream.
    inner->remove(inner->first);
    formLayer->markModified();
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 20);
    PDFGStateStack output(20);
    ASSERT_TRUE(model.storeContents(page.cos(), page.page(), buffer, output));
    const std::string stored = costest::streamData(page.contents());
    EXPECT_NE(stored.find("/x2 Do"), std::string::npos) << stored;
    EXPECT_NE(stored.find("/x1 Do"), std::string::npos) << stored;
    // The stored page must still draw x1, and the name must still lead to the very object bound
    // before. Finding the name in the content alone would not show a swapped binding.
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(page.category("XObject"), "x1"), other));
    CosObj written = CosDictGetKeyString(page.category("XObject"), "x2");
    ASSERT_EQ(CosObjGetType(written), CosStream);
    EXPECT_EQ(costest::streamData(written).find("0 0 10 10 re"), std::string::npos);
}
