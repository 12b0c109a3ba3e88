// The page's walk: everything a page draws (forms, tiling pattern cells, Type 3 glyphs, soft
// masks, annotation appearances) under one bound. A stream drawn while it is being drawn is a
// cycle, at most 39 forms nest inside the page, and each stream is read once per resources
// however often it is drawn, and a stream decoding to far more than it stores is refused before
// it is held. The interpreter's walkers give the same verdict at setPage.
#include "pdf/content/page_contents_read.h"

#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "pdf/content/support/content_page.h"

using contenttest::ContentPage;
using contenttest::RecordingParse;

namespace {

// The text speaks of 40 although 39 nested forms pass and 40 do not, as the two chain cases below
// pin down.
const std::string kTooDeep = "Number of nested Form XObjects is exceeding the limit of 40";
// The start of each loop message, completed in kHostile. That table joins strings onto it while
// the statics are set up, in order of definition, so this has to stay above the table.
const std::string kLoop = "The content draws itself in a loop: ";

// Builds a resource dictionary with one entry, for example an XObject dictionary in which Ap names
// the given stream.
CosObj resourcesWith(ContentPage& page, const char* category, const char* name, CosObj value) {
    CosObj res = CosNewDict(page.cos(), false, 1);
    CosObj cat = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(cat, name, value);
    CosDictPutKeyString(res, category, cat);
    return res;
}

// A chain of n forms, F0 drawn by the page and each drawing the next; the last paints.
void addChain(ContentPage& page, int n, const char* first = "F") {
    // All forms of the chain look names up in this one dictionary, which is how F0 finds F1 and so
    // on down.
    CosObj xobjects = page.category("XObject");
    // Built from the deepest form upwards. With n = 40, F39 is made first and only paints, F38
    // holds "/F39 Do", and F0 comes last, so the page drawing F0 opens all 40 levels.
    for (int k = n - 1; k >= 0; --k) {
        const std::string content =
            k == n - 1 ? "0 0 1 1 re f" : "/" + std::string(first) + std::to_string(k + 1) + " Do";
        CosObj res = CosNewDict(page.cos(), false, 1);
        CosDictPutKeyString(res, "XObject", xobjects);
        page.addForm((first + std::to_string(k)).c_str(), content, res);
    }
}

// One page that nests or repeats its drawing, with the exact text expected for it. build gets an
// empty page and supplies both the content and the resources.
struct Hostile {
    const char* name;
    void (*build)(ContentPage&);
    std::string says; // empty: the page reads whole
};

void selfPaintingForm(ContentPage& page) {
    page.setContent("/Fx Do");
    CosObj res = CosNewDict(page.cos(), false, 1);
    // The form's resources take in the page's XObject dictionary, which gains Fx only on the next
    // line. The expected loop depends on the form finding its own name there.
    CosDictPutKeyString(res, "XObject", page.category("XObject"));
    page.addForm("Fx", "0 0 10 10 re f /Fx Do", res);
}

void formsDrawingEachOther(ContentPage& page) {
    page.setContent("/A Do");
    // One resource dictionary serves all three forms, so each can name the others. The message
    // starts with the form that comes round again and lists those between: /A draws itself through
    // /B, /C.
    CosObj res = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(res, "XObject", page.category("XObject"));
    page.addForm("A", "/B Do", res);
    page.addForm("B", "/C Do", res);
    page.addForm("C", "/A Do", res);
}

void selfPaintingPattern(ContentPage& page) {
    page.setContent("/Pattern cs /P1 scn 0 0 50 50 re f");
    CosDoc doc = page.cos();
    CosObj attrs = CosNewDict(doc, false, 8);
    CosDictPutKeyString(attrs, "PatternType", costest::integer(doc, 1));
    CosDictPutKeyString(attrs, "PaintType", costest::integer(doc, 1));
    CosDictPutKeyString(attrs, "TilingType", costest::integer(doc, 1));
    CosDictPutKeyString(attrs, "BBox", page.numbers("0 0 10 10"));
    CosDictPutKeyString(attrs, "XStep", costest::integer(doc, 10));
    CosDictPutKeyString(attrs, "YStep", costest::integer(doc, 10));
    // The cell uses the page's resources, so P1 inside the cell is the pattern being painted.
    // Without them the name would not lead back to the cell and there would be no cycle.
    CosDictPutKeyString(attrs, "Resources", page.resources());
    CosObj cell = costest::stream(doc, "/Pattern cs /P1 scn 0 0 5 5 re f", attrs);
    CosDictPutKeyString(page.category("Pattern"), "P1", cell);
}

void selfShowingGlyph(ContentPage& page) {
    page.setContent("BT /T3 12 Tf (a) Tj ET");
    CosDoc doc = page.cos();
    CosObj font = CosNewDict(doc, true, 8);
    CosDictPutKeyString(font, "Type", costest::name(doc, "Font"));
    CosDictPutKeyString(font, "Subtype", costest::name(doc, "Type3"));
    CosDictPutKeyString(font, "FontMatrix", page.numbers("0.001 0 0 0.001 0 0"));
    CosObj procs = CosNewDict(doc, false, 1);
    // The glyph's own procedure selects T3 and shows the same letter, so the cycle runs through
    // the font instead of an XObject. Its message therefore names both the glyph and the font.
    CosDictPutKeyString(
        procs, "a",
        costest::stream(doc, "1000 0 d0 BT /T3 1 Tf (a) Tj ET", CosNewDict(doc, false, 1)));
    CosDictPutKeyString(font, "CharProcs", procs);
    // The resources of the page let the glyph procedure find T3, the font it belongs to.
    CosDictPutKeyString(font, "Resources", page.resources());
    CosDictPutKeyString(page.category("Font"), "T3", font);
}

void selfMaskingSoftMask(ContentPage& page) {
    page.setContent("/G1 gs 0 0 10 10 re f");
    CosDoc doc = page.cos();
    CosObj gs = CosNewDict(doc, true, 2);
    CosObj mask = CosNewDict(doc, false, 3);
    CosDictPutKeyString(mask, "S", costest::name(doc, "Luminosity"));
    CosObj res = CosNewDict(doc, false, 1);
    // The mask's group sees the page's ExtGState dictionary, where G1 is entered at the end of
    // this function. The cycle goes from gs to the SMask, to its group G, and from that content
    // back to G1.
    CosDictPutKeyString(res, "ExtGState", page.category("ExtGState"));
    CosObj attrs = CosNewDict(doc, false, 4);
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Form"));
    CosDictPutKeyString(attrs, "BBox", page.numbers("0 0 10 10"));
    CosDictPutKeyString(attrs, "Resources", res);
    CosDictPutKeyString(mask, "G", costest::stream(doc, "/G1 gs 1 g 0 0 10 10 re f", attrs));
    CosDictPutKeyString(gs, "SMask", mask);
    CosDictPutKeyString(page.category("ExtGState"), "G1", gs);
}

void selfDrawingAppearance(ContentPage& page) {
    page.setContent("0 0 10 10 re f");
    CosDoc doc = page.cos();
    CosObj attrs = CosNewDict(doc, false, 4);
    CosDictPutKeyString(attrs, "Subtype", costest::name(doc, "Form"));
    CosDictPutKeyString(attrs, "BBox", page.numbers("0 0 10 10"));
    // The stream has to exist before its Resources can name it, so the attributes are completed on
    // the next line, after the stream was made from them. Ap then leads back to this same stream.
    CosObj look = costest::stream(doc, "/Ap Do", attrs);
    CosDictPutKeyString(attrs, "Resources", resourcesWith(page, "XObject", "Ap", look));
    // The second annotation's appearance, by state.
    CosObj plain = CosNewDict(doc, true, 3);
    // The annotation before this one has no appearance but still counts, so the message speaks of
    // annotation 2, numbered from 1.
    CosObj annot = CosNewDict(doc, true, 3);
    CosObj ap = CosNewDict(doc, false, 1);
    CosObj states = CosNewDict(doc, false, 1);
    // The normal appearance is a dictionary of states, and the annotation has no AS entry to
    // choose one. The expected loop shows that the walk reads the stream of a state all the same.
    CosDictPutKeyString(states, "On", look);
    CosDictPutKeyString(ap, "N", states);
    CosDictPutKeyString(annot, "AP", ap);
    CosObj annots = CosNewArray(doc, false, 2);
    CosArrayInsert(annots, 0, plain);
    CosArrayInsert(annots, 1, annot);
    CosDictPutKeyString(page.pageObj(), "Annots", annots);
}

// One form past the bound, F0 to F39. Together with the next case it fixes the limit from both
// sides.
void fortyNestedForms(ContentPage& page) {
    page.setContent("/F0 Do");
    addChain(page, 40);
}

void thirtyNineNestedForms(ContentPage& page) {
    page.setContent("/F0 Do");
    addChain(page, 39);
}

// Thirty levels, each drawing the next twice: 2^30 drawings, thirty streams to read.
void formsDrawnAMillionTimes(ContentPage& page) {
    page.setContent("/G0 Do");
    CosObj xobjects = page.category("XObject");
    // G0 is drawn once, G1 twice, G2 four times and G29 2^29 times. A walk that followed each
    // drawing would not finish in reasonable time, so this case passes only if a stream already
    // read is not read again.
    for (int k = 29; k >= 0; --k) {
        const std::string child = "/G" + std::to_string(k + 1) + " Do ";
        CosObj res = CosNewDict(page.cos(), false, 1);
        CosDictPutKeyString(res, "XObject", xobjects);
        page.addForm(("G" + std::to_string(k)).c_str(), k == 29 ? "0 0 1 1 re f" : child + child,
                     res);
    }
}

// A form read whole at level 1 first, then drawn again below 35 other forms: its own five
// levels take the page past the bound there.
void sharedFormDrawnDeeperLater(ContentPage& page) {
    // S0 to S4 sit at levels 1 to 5 when the page draws S0 itself. Below F0 to F34 the same S0 is
    // at level 36 and S4 at level 40, one too many. Remembering only that S0 was read would miss
    // this; the depth beneath it has to be kept as well.
    page.setContent("/S0 Do /F0 Do");
    addChain(page, 5, "S");
    CosObj xobjects = page.category("XObject");
    for (int k = 34; k >= 0; --k) {
        const std::string content = k == 34 ? "/S0 Do" : "/F" + std::to_string(k + 1) + " Do";
        CosObj res = CosNewDict(page.cos(), false, 1);
        CosDictPutKeyString(res, "XObject", xobjects);
        page.addForm(("F" + std::to_string(k)).c_str(), content, res);
    }
}

// Shared resources that name the form itself while it draws something else.
void resourcesNamingTheFormItself(ContentPage& page) {
    page.setContent("/Fx Do");
    CosObj res = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(res, "XObject", page.category("XObject"));
    // Fx can see its own name in its resources but draws only Fy. A cycle must be judged by what
    // the content draws, since resources shared like this are harmless.
    page.addForm("Fx", "/Fy Do", res);
    page.addForm("Fy", "0 0 1 1 re f", res);
}

// Each row runs through both tests that follow, once with PageContentsRead and once through the
// setPage of a parser, so the texts must hold for both.
const Hostile kHostile[] = {
    {"a form that paints itself", selfPaintingForm, kLoop + "/Fx draws itself"},
    {"A paints B paints C paints A", formsDrawingEachOther,
     kLoop + "/A draws itself through /B, /C"},
    {"a tiling pattern that paints with itself", selfPaintingPattern, kLoop + "/P1 draws itself"},
    {"a Type 3 glyph that shows itself", selfShowingGlyph,
     kLoop + "the glyph /a of /T3 draws itself"},
    {"a soft mask that sets itself", selfMaskingSoftMask,
     kLoop + "the soft mask of /G1 draws itself"},
    {"an appearance that draws itself", selfDrawingAppearance,
     kLoop + "the appearance of annotation 2 draws itself"},
    {"forty nested forms", fortyNestedForms, kTooDeep},
    {"thirty-nine nested forms", thirtyNineNestedForms, ""},
    {"forms drawn 2^30 times", formsDrawnAMillionTimes, ""},
    {"a shared form drawn deeper later", sharedFormDrawnDeeperLater, kTooDeep},
    {"resources naming the form itself", resourcesNamingTheFormItself, ""},
};

} // namespace

TEST(PageContentsRead, CyclesAndNestingPastThirtyNineFormsAreRefusedWithOneText) {
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        ContentPage page("");
        h.build(page);
        PageContentsRead walk;
        EXPECT_EQ(walk.readPage(page.pageObj()), h.says.empty());
        EXPECT_EQ(walk.reason(), h.says);
        // In this table each refusal comes from a cycle or from depth, so the flag must agree with
        // the text. Refusals for other causes leave it false, as later tests check.
        EXPECT_EQ(walk.nestingExceeded(), !h.says.empty());
        // Judging the nesting alone gives the same verdict.
        PageContentsRead nesting;
        // The mode is chosen before the page is read, on a second walker, so nothing that the full
        // walk found can carry over.
        nesting.judgeNestingOnly();
        EXPECT_EQ(nesting.readPage(page.pageObj()), h.says.empty());
        EXPECT_EQ(nesting.reason(), h.says);
    }
}

TEST(PageContentsRead, TheInterpretersWalkersRefuseThePageAtSetPage) {
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        ContentPage page("");
        h.build(page);
        RecordingParse parse;
        // The million drawings meet the interpreter's own limit of forms drawn.
        parse.limits.maxFormEntries = 5000;
        // Pages that nest too deep or draw themselves must fail already here, before any content
        // is parsed. The row with 2^30 drawings is expected to be set even with the limit of 5000
        // form entries.
        const bool set = parse.setPage(page.page());
        EXPECT_EQ(set, h.says.empty());
        if (!set) {
            // Code 2 stands for both kinds of nesting failure; the text tells a cycle from too
            // much depth.
            EXPECT_EQ(parse.errorCode(), 2);
            EXPECT_EQ(parse.errorText(), h.says);
        }
    }
}

TEST(PageContentsRead, DamageBesideTheNestingIsLeftToTheWalkersWhenOnlyNestingIsJudged) {
    // A stray bracket in a form the page draws, and a form that paints itself after it in
    // the page's content: the cycle is found past the damage.
    ContentPage page("/Fd Do /Fx Do");
    // The stray bracket sits in the form drawn first, so a full walk meets it before it reaches
    // the cycle in Fx.
    page.addForm("Fd", "0 0 1 1 re ] f");
    CosObj res = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(res, "XObject", page.category("XObject"));
    page.addForm("Fx", "/Fx Do", res);
    // The full walk reports the first trouble in drawing order, which is the bracket, and
    // nestingExceeded stays false because the cycle was not reached.
    PageContentsRead whole;
    EXPECT_FALSE(whole.readPage(page.pageObj()));
    EXPECT_EQ(whole.reason(), "] (a stray token)");
    EXPECT_FALSE(whole.nestingExceeded());
    // With only the nesting judged, the bracket is passed over and the walk goes on to Fx, where
    // it finds the loop.
    PageContentsRead nesting;
    nesting.judgeNestingOnly();
    EXPECT_FALSE(nesting.readPage(page.pageObj()));
    EXPECT_EQ(nesting.reason(), kLoop + "/Fx draws itself");
}

TEST(PageContentsRead, TheInterpretersOwnBoundNamesACycleAsTheWalkDoes) {
    // The page is set while its content is plain; the content read then draws the form.
    ContentPage page("0 0 1 1 re f");
    CosObj res = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(res, "XObject", page.category("XObject"));
    page.addForm("A", "/B Do", res);
    page.addForm("B", "/A Do", res);
    // The forms A and B already draw each other at this point, but the content does not draw them
    // yet, so setPage has nothing to refuse.
    RecordingParse parse;
    ASSERT_TRUE(parse.setPage(page.page()));
    // Swapping the content after setPage gets the cycle past the walk made there, so the
    // interpreter has to stop it by its own bound while parsing.
    page.setContent("/A Do");
    EXPECT_FALSE(parse.parseContents(page.contents()));
    EXPECT_EQ(parse.errorCode(), 2);
    EXPECT_EQ(parse.errorText(), kLoop + "/A draws itself through /B");
    // A failed parse must still unwind: no form may remain open and no saved state may remain on
    // the stack.
    EXPECT_EQ(parse.formLevel(), 0);
    EXPECT_EQ(parse.stateStack().depth, 0);
}

TEST(PageContentsRead, ContentNoReaderTakesIsNamed) {
    // Content on a page without added resources, and the reason expected for refusing it; an empty
    // reason marks content that must be accepted.
    struct Case {
        const char* name;
        std::string content;
        std::string says;
    };
    // An array directly inside an array is refused, and nesting 10,000 deep gives the same text as
    // nesting two deep. Arrays within a dictionary operand are allowed. Device spaces and Pattern
    // need no resource entry, while other colour space names must be found in the resources.
    const Case cases[] = {
        {"an array inside an array", "BT [[(x)]] TJ ET", "[ (an array inside an array)"},
        {"arrays nested 10,000 deep", std::string(10000, '[') + std::string(10000, ']') + " TJ",
         "[ (an array inside an array)"},
        {"an array inside a dictionary", "/OC << /A [[1] [2]] >> BDC EMC", ""},
        {"a colour space missing", "/CS0 cs 1 scn", "ColorSpace Resource /CS0 missing"},
        {"a stroke colour space missing", "/CS1 CS", "ColorSpace Resource /CS1 missing"},
        {"a device colour space", "/DeviceCMYK cs /Pattern CS", ""},
        {"a form missing", "/Fm9 Do", "XObject Resource /Fm9 missing"},
        {"a font missing", "BT /F9 12 Tf ET", "Font Resource /F9 missing"},
        {"a graphics state missing", "/GS9 gs", "GraphicState Resource /GS9 missing"},
        {"a shading missing", "/Sh9 sh", "Shading Resource /Sh9 missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        PageContentsRead walk;
        EXPECT_EQ(walk.readPage(page.pageObj()), c.says.empty());
        EXPECT_EQ(walk.reason(), c.says);
        // Nested arrays are damage to the content and not nested drawing, so even the row with
        // 10,000 brackets leaves this flag false.
        EXPECT_FALSE(walk.nestingExceeded());
    }
    // Inside a form, named by the form's own resources or the page's.
    ContentPage page("/Fx Do");
    // Given null resources, Fx has to fall back on the page's to find CS0 and Fy. The failure
    // expected at CS2, inside Fy, shows that both names were found first.
    page.addForm("Fx", "/CS0 cs /Fy Do", CosNewNull());
    CosObj res = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(page.category("ColorSpace"), "CS0",
                        costest::name(page.cos(), "DeviceGray"));
    // Fy carries its own dictionary, which is empty, and the page has no CS2 either, so the name
    // is missing wherever it is looked up.
    page.addForm("Fy", "/CS2 cs", res);
    PageContentsRead walk;
    EXPECT_FALSE(walk.readPage(page.pageObj()));
    EXPECT_EQ(walk.reason(), "ColorSpace Resource /CS2 missing");
}

TEST(PageContentsRead, SavesOpenAtOnceStopWhereTheInterpreterStops) {
    // Opens n graphics states and closes none of them.
    auto saves = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "q ";
        return s;
    };
    struct Case {
        const char* name;
        std::string content;
        std::string form; // drawn as /Fx when not empty
        bool ok;
    };
    // The bound is on saves open at once, not on saves in total: 5000 saves, two restores and 5001
    // more make 10,001 operators but only 9,999 open. Drawing a form adds one save of its own.
    // With 9,997 open outside, the form's extra Q operators close only that one, and its last q
    // leaves 9,998 open.
    const Case cases[] = {
        {"10,000 saves", saves(10000), "", true},
        {"10,001 saves", saves(10001), "", false},
        {"saves closed as they go", saves(5000) + "Q Q " + saves(5001), "", true},
        // The form's own save and two of its content: 10,001.
        {"saves inside a form", saves(9998) + "/Fx Do", "q q", false},
        {"a form's Q closes none outside", saves(9997) + "/Fx Do", "Q Q Q q", true},
        // Read once at the page's level, then drawn where it takes the page past the bound.
        {"a form drawn deeper later", "/Fx Do " + saves(9998) + "/Fx Do", "q q", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        if (!c.form.empty())
            page.addForm("Fx", c.form);
        PageContentsRead walk;
        EXPECT_EQ(walk.readPage(page.pageObj()), c.ok);
        EXPECT_EQ(walk.reason(), c.ok ? "" : PageContentsRead::kSavesText);
        // The interpreter must draw the line at the same count as the walk, so each page goes
        // through setPage as well.
        RecordingParse parse;
        EXPECT_EQ(parse.setPage(page.page()), c.ok);
        // Too many saves have their own code, 10, apart from the 2 used for nesting.
        if (!c.ok)
            EXPECT_EQ(parse.errorCode(), 10);
    }
    // Saves left open in one stream of the page stay open in the next.
    ContentPage page("");
    // Each stream opens 5001 saves and would pass alone; read as one content they leave 10,002
    // open. A count restarted at each stream would miss it.
    CosObj contents = CosNewArray(page.cos(), false, 2);
    for (int i = 0; i < 2; ++i)
        CosArrayInsert(contents, i,
                       costest::stream(page.cos(), saves(5001), CosNewDict(page.cos(), false, 1)));
    CosDictPutKeyString(page.pageObj(), "Contents", contents);
    PageContentsRead walk;
    EXPECT_FALSE(walk.readPage(page.pageObj()));
    EXPECT_EQ(walk.reason(), PageContentsRead::kSavesText);
}

namespace {

// Flate data of blanks (megabytes of them) and a fill, stored in a small part of their size.
std::string blanksDeflated(int megabytes) {
    // The zeroed structure also selects zlib's default allocator, which deflateInit requires to be
    // settled before it is called.
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    // The blanks are fed one megabyte at a time, so the whole text is not held in memory. The fill
    // starts with a space, and its operators give the page something to paint after the blanks.
    const std::string blanks(1 << 20, ' '), fill = " 0 0 1 1 re f";
    std::string out(1 << 16, '\0');
    std::string data;
    // Feeds one piece of input and collects what comes out. A full output buffer means that more
    // may be waiting, so deflate is called again until it leaves room; stopping earlier would lose
    // data.
    auto pour = [&](const std::string& in, int flush) {
        // The cast is needed because next_in is not a pointer to const here; deflate only reads
        // through it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            // Only the part of the buffer that was filled in this round is kept: its size less the
            // room still left.
            data.append(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (int i = 0; i < megabytes; ++i)
        pour(blanks, Z_NO_FLUSH);
    // Z_FINISH writes out what is pending and closes the stream, so it has to come with the last
    // piece and before deflateEnd releases the state.
    pour(fill, Z_FINISH);
    deflateEnd(&z);
    return data;
}

} // namespace

TEST(PageContentsRead, ContentDecodingFarBeyondItsStoredSizeIsRefusedInEveryMode) {
    struct Case {
        const char* name;
        int megabytes;
        bool inForm;
        bool ok;
    };
    // The sizes lie on either side of the limit. The form repeats the refused size to show that
    // the limit also holds for streams the page only draws.
    const Case cases[] = {
        {"8 MB of blanks", 8, false, true},
        {"80 MB of blanks", 80, false, false},
        {"a form of 80 MB of blanks", 80, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the data in a form, the page's content is just the drawing of Fb. Otherwise the
        // content given here is replaced by the compressed stream below.
        ContentPage page(c.inForm ? "/Fb Do" : "");
        CosObj attrs = CosNewDict(page.cos(), false, 4);
        CosDictPutKeyString(attrs, "Filter", costest::name(page.cos(), "FlateDecode"));
        if (c.inForm) {
            CosDictPutKeyString(attrs, "Type", costest::name(page.cos(), "XObject"));
            CosDictPutKeyString(attrs, "Subtype", costest::name(page.cos(), "Form"));
            CosDictPutKeyString(attrs, "BBox", CosNewArray(page.cos(), false, 0));
        }
        CosObj data = costest::stream(page.cos(), blanksDeflated(c.megabytes), attrs);
        // The filtered stream goes in directly as an XObject or as the page's Contents, so it is
        // decoded only when the page is read.
        if (c.inForm)
            CosDictPutKeyString(page.category("XObject"), "Fb", data);
        else
            CosDictPutKeyString(page.pageObj(), "Contents", data);
        const std::string says = c.ok ? "" : PageContentsRead::decodedLimitText();
        PageContentsRead walk;
        EXPECT_EQ(walk.readPage(page.pageObj()), c.ok);
        EXPECT_EQ(walk.reason(), says);
        // Judging the nesting alone also has to decode the content to find what it draws, so the
        // size limit must hold in this mode too, and with the same text.
        PageContentsRead nesting;
        nesting.judgeNestingOnly();
        EXPECT_EQ(nesting.readPage(page.pageObj()), c.ok);
        EXPECT_EQ(nesting.reason(), says);
        RecordingParse parse;
        EXPECT_EQ(parse.setPage(page.page()), c.ok);
        if (!c.ok)
            EXPECT_EQ(parse.errorText(), says);
    }
}

// The resources a page draws are judged with its content: images and colour spaces readers take
// apart or not at all, unfiltered inline data that end before their size, boxes beyond the
// host's measure. Short data of filtered or XObject images pass: they are read padded with 0.
TEST(PageContentsRead, ResourcesReadersTakeApartAreNamed) {
    using costest::integer;
    using costest::name;
    // The image Im1's entries besides Subtype, and its data.
    struct Image {
        // The defaults describe a sound image: 10 by 10 pixels of 8-bit gray take 100 bytes, just
        // what data supplies. A case therefore names only the field it spoils.
        int width = 10, height = 10, bits = 8;
        const char* space = "DeviceGray"; // null: none; "indexed": a table of 3 bytes for 4
        const char* columns = nullptr;    // CCITT Columns
        // Adds a mask of the same size with only 5 bytes of data, which must pass like other short
        // image data.
        bool softMask = false;
        size_t data = 100;
    };
    struct Case {
        const char* name;
        std::string content;
        Image image;
        std::string says;
    };
    // Short data are not all treated alike. An XObject with 2 of its 100 bytes passes, but 100
    // bytes for the 100,000,000 that 10000 by 10000 pixels take are refused. An inline image with
    // 2 of 100 bytes is refused when unfiltered and passes with a filter.
    const Case cases[] = {
        {"a sound image", "/Im1 Do", {}, ""},
        {"an image whose data end early", "/Im1 Do", {.data = 2}, ""},
        {"an image with a soft mask", "/Im1 Do", {.softMask = true}, ""},
        {"an image wider than any the engine draws",
         "/Im1 Do",
         {.width = 65537, .height = 1},
         "/Im1 Do (an image of 65537 x 1 pixels, more than the 65,536 on a side that the host's "
         "engine draws)"},
        {"an image of no width",
         "/Im1 Do",
         {.width = 0},
         "/Im1 Do (an image whose Width and Height are no positive whole numbers)"},
        {"an image of 3 bits",
         "/Im1 Do",
         {.bits = 3},
         "/Im1 Do (an image of 3 bits per component)"},
        {"an image without a space",
         "/Im1 Do",
         {.space = nullptr},
         "/Im1 Do (an image without a ColorSpace)"},
        {"an image whose Indexed table is short",
         "/Im1 Do",
         {.space = "indexed"},
         "/Im1 Do (an image in an Indexed table of 3 bytes, short of the 12 its 4 entries take)"},
        {"CCITT rows wider than any image",
         "/Im1 Do",
         {.columns = "100000"},
         "/Im1 Do (its filter's Columns 100000 are wider than any image (65,536 pixels))"},
        {"samples no data hold",
         "/Im1 Do",
         {.width = 10000, .height = 10000},
         "/Im1 Do (an image of 10000 x 10000 pixels whose 100 bytes of data cannot hold its "
         "100000000 bytes of samples)"},
        {"unfiltered inline data that end early",
         "BI /W 10 /H 10 /CS /G /BPC 8 ID xx EI",
         {},
         "BI (the image's data end after 2 of its 100 bytes, and readers go on from different "
         "places)"},
        {"filtered inline data that end early",
         "BI /W 10 /H 10 /CS /G /BPC 8 /F /AHx ID 78> EI",
         {},
         ""},
        {"an inline space missing",
         "BI /W 2 /H 1 /CS /CS9 /BPC 8 ID xy EI",
         {},
         "BI (ColorSpace Resource /CS9 missing)"},
        {"an Indexed fill whose table is short",
         "/CS0 cs 5 sc",
         {},
         "/CS0 cs (an Indexed table of 3 bytes, short of the 18 its 6 entries take)"},
        {"a MediaBox beyond 32,767 units",
         "0 0 m",
         {},
         "its MediaBox [0 0 40000 200] reaches beyond the 32,767 units the host measures a page "
         "in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        CosDoc doc = page.cos();
        const Image& i = c.image;
        // hival is the highest index, so the table needs (hival + 1) * 3 bytes for RGB: 12 for
        // hival 3 and 18 for hival 5. Only 3 are stored, with the length given explicitly because
        // the table may contain zero bytes.
        auto indexed = [&](int hival, const char* table) {
            CosObj a = CosNewArray(doc, false, 4);
            CosArrayPut(a, 0, name(doc, "Indexed"));
            CosArrayPut(a, 1, name(doc, "DeviceRGB"));
            CosArrayPut(a, 2, integer(doc, hival));
            CosArrayPut(a, 3, CosNewString(doc, false, table, 3));
            return a;
        };
        // The parameter hides the outer i on purpose of reuse: the same code builds the image of
        // the case and, further down, its soft mask.
        auto image = [&](const Image& i) {
            CosObj attrs = CosNewDict(doc, false, 8);
            CosDictPutKeyString(attrs, "Subtype", name(doc, "Image"));
            CosDictPutKeyString(attrs, "Width", integer(doc, i.width));
            CosDictPutKeyString(attrs, "Height", integer(doc, i.height));
            CosDictPutKeyString(attrs, "BitsPerComponent", integer(doc, i.bits));
            // The null test comes first because building a std::string from a null pointer is
            // undefined. A null space falls through both branches and leaves the image without a
            // ColorSpace entry.
            if (i.space && std::string(i.space) == "indexed")
                CosDictPutKeyString(attrs, "ColorSpace", indexed(3, "\xff\x00\x00"));
            else if (i.space)
                CosDictPutKeyString(attrs, "ColorSpace", name(doc, i.space));
            // Columns belongs to the CCITT filter, so naming a width here also sets that filter.
            // The image's own Width stays at 10, which leaves the filter's row width as the only
            // thing to refuse.
            if (i.columns) {
                CosDictPutKeyString(attrs, "Filter", name(doc, "CCITTFaxDecode"));
                CosObj parms = CosNewDict(doc, false, 1);
                CosDictPutKeyString(parms, "Columns", integer(doc, std::stoi(i.columns)));
                CosDictPutKeyString(attrs, "DecodeParms", parms);
            }
            return costest::stream(doc, std::string(i.data, 'x'), attrs);
        };
        CosObj im = image(i);
        if (i.softMask)
            CosDictPutKeyString(CosStreamDict(im), "SMask", image({.data = 5}));
        // Im1 and CS0 are added in each case, and the table of CS0 is always short. The sound
        // image still passes because resources are judged only when the content uses them.
        CosDictPutKeyString(page.category("XObject"), "Im1", im);
        CosDictPutKeyString(page.category("ColorSpace"), "CS0", indexed(5, "\xff\x00\xff"));
        // The box is changed according to the name of the case, so renaming that row without
        // "MediaBox" would leave the page at its ordinary size and the case would fail.
        if (std::string(c.name).find("MediaBox") != std::string::npos)
            CosDictPutKeyString(page.pageObj(), "MediaBox", page.numbers("0 0 40000 200"));
        PageContentsRead walk;
        EXPECT_EQ(walk.readPage(page.pageObj()), c.says.empty());
        EXPECT_EQ(walk.reason(), c.says);
    }
}
