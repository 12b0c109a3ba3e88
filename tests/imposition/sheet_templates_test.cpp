// Sheets from imposition templates: the finishing styles' page mapping (template order, saddle
// pairing, cut and stack), the classification of templates, upright pages, segmented jobs,
// and the media a sheet is printed on.
#include "imposition/impo_allocate_scheme.h"

#include <gtest/gtest.h>

#include "jobticket/support/trace_capture.h"

namespace {

// Checks how a sheet is filled from an imposition template and which media it gets, by calling
// PrepareSheetFromTemplate and DetermineMediaSource on a scheme whose fields each test sets by
// hand. The pages and the template sheet are built here in memory, and placeTemplate runs one
// reiteration and reduces the sheet to the page indexes on its front and back, which the tables
// compare. Indexes (ords) count from 0, while page numbers count from 1. Since no other method
// prepares the scheme, its page count, sides and reiteration values must agree with the template
// before the call.
PagesMetaDataRec jobPages(int n) {
    PagesMetaDataRec pages;
    for (int i = 0; i < n; ++i) {
        PageMetaData p;
        p.pageNumber = i + 1;
        p.documentNumber = 1;
        const double b[4] = {0, 0, 612, 792};
        std::copy(b, b + 4, p.mediaBox);
        std::copy(b, b + 4, p.trimBox);
        pages.vPages.push_back(p);
    }
    return pages;
}

// A template sheet with page slots of the given Ords on each surface.
ImpoSheetRec templateSheet(const std::vector<int>& front, const std::vector<int>& back) {
    ImpoSheetRec t;
    t.Info.media.dimensionX = 842;
    t.Info.media.dimensionY = 595;
    auto slots = [](ImpoSurfaceRec& s, const std::vector<int>& ords) {
        for (int o : ords) {
            PlacedObjectRec po;
            po.ord = o;
            s.vPlacedObjects.push_back(po);
        }
    };
    slots(t.Front, front);
    slots(t.Back, back);
    return t;
}

// The page indexes that landed on each side of a sheet, in slot order. An empty vector means that
// nothing was placed there.
struct Placed {
    std::vector<int> front, back;
};

// Runs a single reiteration. It sets only currentReiteration on the scheme and maxOrd in the
// parameters; the method, page count and reiteration sizes must already be set by the caller.
Placed placeTemplate(RIRI::ImpoAllocateScheme& s, const ImpoSheetRec& t, const char* type,
                     int maxOrd, const PagesMetaDataRec& pages, int k) {
    ImpoDataRec params;
    params.Template.Data.maxOrd = maxOrd;
    JobDataRec job;
    ImpoSheetRec sheet;
    s.currentReiteration = k;
    s.PrepareSheetFromTemplate(pages, params, job, type, t, sheet);
    Placed out;
    for (const PlacedObjectRec& po : sheet.Front.vPlacedObjects)
        out.front.push_back(po.ord);
    for (const PlacedObjectRec& po : sheet.Back.vPlacedObjects)
        out.back.push_back(po.ord);
    return out;
}

} // namespace

TEST(SheetTemplates, FinishingStylesMapTemplateOrdsToJobPages) {
    struct Case {
        const char* what;
        std::vector<int> front, back;
        const char* type;
        // P goes to pagesPerReiteration and S to reiterations. In each row P * S equals the page
        // count, so no slot stays empty.
        int maxOrd, pages, sides, P, S;
        std::vector<Placed> sheets; // per reiteration
    };
    // One-sided saddle pairs in reiteration k are k and 7 - k; two-sided ones have 2k and 2k + 1
    // in front and 6 - 2k and 7 - 2k behind. Cut and stack splits 12 pages into piles of 6: the
    // fronts hold 6 + 2k and 2k, the backs 2k + 1 and 7 + 2k, so that k = 1 gives 8, 2 and 3, 9.
    const Case cases[] = {
        {"saddle pairs of a one-sided template", {0, 1}, {}, "SadSt", 1, 8, 1, 2, 4,
         {{{0, 7}, {}}, {{1, 6}, {}}, {{2, 5}, {}}, {{3, 4}, {}}}},
        {"saddle pairs of a two-sided template", {0, 1}, {2, 3}, "SadSt", 3, 8, 2, 4, 2,
         {{{0, 1}, {6, 7}}, {{2, 3}, {4, 5}}}},
        {"template order", {0, 1}, {2, 3}, "FromT", 3, 8, 2, 4, 2,
         {{{0, 1}, {2, 3}}, {{4, 5}, {6, 7}}}},
        {"cut and stack", {0, 1}, {2, 3}, "CutPile", 3, 12, 2, 4, 3,
         {{{6, 0}, {1, 7}}, {{8, 2}, {3, 9}}, {{10, 4}, {5, 11}}}},
        {"an unknown style is template order", {0, 1}, {}, "Other", 1, 4, 1, 2, 2,
         {{{0, 1}, {}}, {{2, 3}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PagesMetaDataRec pages = jobPages(c.pages);
        const ImpoSheetRec t = templateSheet(c.front, c.back);
        for (int k = 0; k < static_cast<int>(c.sheets.size()); ++k) {
            // A new scheme for every reiteration makes each sheet depend on k alone, not on
            // counters left by the sheet before.
            RIRI::ImpoAllocateScheme s;
            s.impoMethod = 2;
            s.pageCount = c.pages;
            s.sides = c.sides;
            s.pagesPerReiteration = c.P;
            s.reiterations = c.S;
            const Placed got = placeTemplate(s, t, c.type, c.maxOrd, pages, k);
            EXPECT_EQ(got.front, c.sheets[k].front) << "reiteration " << k;
            EXPECT_EQ(got.back, c.sheets[k].back) << "reiteration " << k;
        }
    }
}

TEST(SheetTemplates, TemplateClassificationIsLogged) {
    struct Case {
        std::vector<int> front;
        int maxOrd;
        const wchar_t* message;
        const wchar_t* level;
    };
    // Three slots cannot be split into pairs, so the style falls back to template order with a
    // warning. Six slots can be paired, and that is only noted at the verbose level.
    const Case cases[] = {
        {{0, 1, 2}, 2,
         L"Setting the 'Finishing Style' from 'SadSt' to 'FromT' due to ImpoTemplate's MaxOrd "
         L"Value of: 2",
         L"WARNING"},
        {{0, 1, 2, 3, 4, 5}, 5,
         L"The template is usable for page pairing. (But it is not applicable for saddle stich "
         L"finishing.)",
         L"VERBOSE"},
    };
    for (const Case& c : cases) {
        RIRI::ImpoAllocateScheme s;
        s.impoMethod = 2;
        s.pageCount = 12;
        s.pagesPerReiteration = c.maxOrd + 1;
        s.reiterations = 12 / (c.maxOrd + 1);
        // The capture has to exist before the call whose messages it counts.
        jttest::TraceCapture trace;
        const Placed got = placeTemplate(s, templateSheet(c.front, {}), "SadSt", c.maxOrd,
                                         jobPages(12), 1);
        EXPECT_EQ(trace.count(c.message, c.level), 1) << trace.all();
        // Reiteration 1 of a template with 3 slots starts at 1 * 3, hence the indexes 3, 4 and 5.
        if (c.maxOrd == 2) { // template order after the switch
            EXPECT_EQ(got.front, (std::vector<int>{3, 4, 5}));
        }
    }
}

TEST(SheetTemplates, TurnedPagesSegmentsAndEmptySlots) {
    PagesMetaDataRec pages = jobPages(16);
    // Index 12 is the page that slot 0 receives, because absoluteOrd is 12 below.
    pages.vPages[12].rotation = 90;
    RIRI::ImpoAllocateScheme s;
    s.impoMethod = 2;
    s.pageCount = 4;
    s.pagesPerReiteration = 2;
    s.reiterations = 2;
    s.segmented = true;
    // The sub-job starts at job index 12 and has 4 pages, which is why the job needs 16. Slot ords
    // are relative to this start.
    s.absoluteOrd = 12;
    ImpoDataRec params;
    params.Template.Data.maxOrd = 1;
    JobDataRec job;
    ImpoSheetRec sheet;
    jttest::TraceCapture trace;
    s.PrepareSheetFromTemplate(pages, params, job, "FromT", templateSheet({0, 1}, {}), sheet);
    ASSERT_EQ(sheet.Front.vPlacedObjects.size(), 2u);
    const PlacedObjectRec& first = sheet.Front.vPlacedObjects[0];
    EXPECT_EQ(first.ord, 12);
    EXPECT_TRUE(trace.has(L"F: Absolute Ord-No: 12 + Relative Ord-No: 0 = Resulting Ord-No: 12"));
    // The normalising matrix of a page turned by 90 degrees, and the rectangle it gives.
    const double R[6] = {0, -1, 1, 0, 0, 612};
    // The matrix maps (x, y) to (y, 612 - x): the corner (612, 0) goes to (0, 0) and (0, 792) to
    // (792, 612). The 612 by 792 page therefore becomes 792 wide and 612 high, with its origin
    // still at zero.
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(first.ctm[i], R[i]);
    EXPECT_EQ(first.rectGiven, 0);
    EXPECT_DOUBLE_EQ(first.rect[2], 792);
    EXPECT_DOUBLE_EQ(first.rect[3], 612);
    // The counter has moved on by one for each of the two slots filled.
    EXPECT_EQ(s.templatePageCounter, 2);

    // Slots past the sub-job stay empty, unless a mirrored view shows them.
    RIRI::ImpoAllocateScheme t;
    t.impoMethod = 2;
    t.pageCount = 3;
    t.pagesPerReiteration = 2;
    t.reiterations = 2;
    ImpoSheetRec last;
    // Reiteration 1 with 2 pages each asks for indexes 2 and 3. With a page count of 3 only index
    // 2 exists, so a single object is placed.
    t.currentReiteration = 1;
    t.PrepareSheetFromTemplate(jobPages(3), params, job, "FromT", templateSheet({0, 1}, {}), last);
    EXPECT_EQ(last.Front.vPlacedObjects.size(), 1u);
}

TEST(SheetTemplates, MediaOfTheSheet) {
    struct Case {
        const char* what;
        double w, h;
        int options, orientation, sheetNumber;
        // When false, the media type list stays empty and the size has to come from the Body
        // dimension.
        bool listed;
        double box[4], area[4];
        bool warned;
    };
    // Turning the area swaps x and y: {10, 20, 290, 380} of the 300 by 400 media becomes {20, 10,
    // 380, 290} while its box is kept. The landscape row swaps the box as well. Without media
    // types the area is the whole box, and the warning is expected for sheet 0 but not for sheet
    // 1.
    const Case cases[] = {
        {"small media, area turned", 300, 400, 0x40, 0, 1, true, {0, 0, 300, 400}, {20, 10, 380, 290}, false},
        {"large media, area kept", 1000, 700, 0x40, 0, 1, true, {0, 0, 1000, 700}, {10, 20, 990, 680}, false},
        {"landscape", 595, 842, 0, 1, 1, true, {0, 0, 842, 595}, {20, 10, 822, 585}, false},
        {"no media types, sheet 1", 595, 842, 0, 0, 1, false, {0, 0, 595, 842}, {0, 0, 595, 842}, false},
        {"no media types, sheet 0", 595, 842, 0, 0, 0, false, {0, 0, 595, 842}, {0, 0, 595, 842}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RIRI::ImpoAllocateScheme s;
        s.options = c.options;
        s.spreadOrientation = c.orientation;
        ImpoMediaRec media;
        MediaTypeRec t;
        t.dimension[0] = c.w;
        t.dimension[1] = c.h;
        // The insets differ, 10 in x and 20 in y, so a swap of the axes shows in the expected
        // values.
        const double area[4] = {10, 20, c.w - 10, c.h - 20};
        std::copy(area, area + 4, t.printableArea);
        if (c.listed)
            media.theMConfigInfo.vMediaTypes = {t};
        media.Body.dimension[0] = c.w;
        media.Body.dimension[1] = c.h;
        ImpoSheetRec sheet;
        sheet.sheetNumber = c.sheetNumber;
        jttest::TraceCapture trace;
        s.DetermineMediaSource(0, media, sheet);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(sheet.Front.mediaBox[i], c.box[i]) << i;
            EXPECT_DOUBLE_EQ(sheet.Front.printableArea[i], c.area[i]) << i;
        }
        // The back's box begins at minus the front's width, which puts it to the left of the
        // front's origin.
        EXPECT_DOUBLE_EQ(sheet.Back.mediaBox[0], -c.box[2]);
        EXPECT_EQ(trace.has(L"No Media Configuration in Media.theMConfigInfo.vMediaTypes"),
                  c.warned);
    }
    // The highest media type of the sheet's pages wins; a media index past the list fails.
    RIRI::ImpoAllocateScheme s;
    ImpoMediaRec media;
    // Two entries make 0 and 1 the valid indexes; the 5 assigned below lies past the end.
    media.theMConfigInfo.vMediaTypes.resize(2);
    media.theMAssign[0] = 1;
    media.theMAssign[1] = 5;
    ImpoSheetRec sheet;
    s.DetermineMediaSource(3, media, sheet);
    // The lower type 1 comes second on purpose: it must not replace the cover chosen by type 3.
    s.DetermineMediaSource(1, media, sheet);
    EXPECT_EQ(sheet.Info.mediaName, L"Cover");
    EXPECT_EQ(sheet.Info.mediaIndex, 1);
    // A new scheme and sheet are needed, since type 2 would lose against the type 3 already seen
    // and its index would not be looked up.
    RIRI::ImpoAllocateScheme t;
    ImpoSheetRec insert;
    EXPECT_THROW(t.DetermineMediaSource(2, media, insert), std::out_of_range);
}
