// The CFF2 die-line writer: header and trailer around the records the callbacks write for the
// paths (forms' paths included) that paint the listed inks, in page space, and the buffer
// limits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/c_locale.h"
#include "pdf/content/support/content_page.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// Records as "L x1 y1 x2 y2 w type" and "C x0 y0 ... x3 y3 w type" lines.
int writeLine(void*, char* out, int room, double x1, double y1, double x2, double y2, double w,
              ASInt32 value) {
    const std::string s = formatC("L %g %g %g %g %g %d\n", x1, y1, x2, y2, w, value);
    if (static_cast<int>(s.size()) >= room)
        return -1;
    s.copy(out, s.size());
    return static_cast<int>(s.size());
}

int writeCurve(void*, char* out, int room, const double p[8], double w, ASInt32 value) {
    const std::string s = formatC("C %g %g %g %g %g %g %g %g %g %d\n", p[0], p[1], p[2], p[3], p[4],
                                  p[5], p[6], p[7], w, value);
    if (static_cast<int>(s.size()) >= room)
        return -1;
    s.copy(out, s.size());
    return static_cast<int>(s.size());
}

// A cutting line in Spot1 (a rectangle, a line and closepath, a curve of each form), a creasing
// line in Spot2 inside a form drawn twice scaled, and a CMYK fill that is no die line.
const char* const kDieLines =
    "/CS1 CS 1 SC 2 w 10 10 50 20 re S 100 100 m 150 100 l 150 150 l h S "
    "200 200 m 210 220 230 220 240 200 c 250 210 260 200 v 270 210 280 200 y S "
    "0 0 1 0 k 300 300 20 20 re f q 2 0 0 2 0 0 cm /Fm0 Do Q";

struct Cff2Run {
    int result;
    std::string text;
    double box[4];
};

Cff2Run writePage(ContentPage& page, int capacity, const char* name = "Die") {
    PDFPage model(nullptr, 1, 1);
    Cff2Run r{-100, "", {0, 0, 0, 0}};
    if (!model.setPage(page.page()) || !model.parseContents(page.contents()))
        return r;
    const ASAtom inks[2] = {ASAtomFromString("Spot1"), ASAtomFromString("Spot2")};
    const ASInt32 types[2] = {1, 2};
    const CFF2Output out{inks, types, 2, writeLine, nullptr, writeCurve, nullptr};
    const double bounds[4] = {0, 0, 72, 72};
    std::vector<char> buffer(capacity + 1, 'x');
    r.result = model.writeCFF2(name, bounds, r.box, buffer.data(), capacity, out, 0);
    if (r.result > 0)
        r.text.assign(buffer.data(), static_cast<size_t>(r.result));
    return r;
}

void addResources(ContentPage& page) {
    CosDoc doc = page.cos();
    CosDictPutKeyString(page.category("ColorSpace"), "CS1",
                        contenttest::separationSpace(doc, "Spot1", {0, 1, 0, 0}));
    CosObj formResources = CosNewDict(doc, false, 1);
    CosObj spaces = CosNewDict(doc, false, 1);
    CosDictPutKeyString(spaces, "CS2", contenttest::separationSpace(doc, "Spot2", {1, 0, 0, 0}));
    CosDictPutKeyString(formResources, "ColorSpace", spaces);
    page.addForm("Fm0", "/CS2 CS 1 SC 0.5 w 5 5 m 25 5 l S", formResources);
}

} // namespace

TEST(PDFPageCFF2Writer, WritesTheDieLinesOfTheListedInks) {
    ContentPage page(kDieLines);
    addResources(page);
    const Cff2Run r = writePage(page, 100000);
    const std::string expected =
        "$BOF\nV2\nORDER\nEND\nMAIN,Layout\nUM\nLL,0.00,0.00\nUR,25.40,25.40\nSCALE,1,1\n"
        "C,Die,0.0,0.0,0.0,1.0,1.0\nEND\nSUB,Die\n"
        // The rectangle's four edges, then the line and the closing edge.
        "L 10 10 60 10 2 1\nL 60 10 60 30 2 1\nL 60 30 10 30 2 1\nL 10 30 10 10 2 1\n"
        "L 100 100 150 100 2 1\nL 150 100 150 150 2 1\nL 150 150 100 100 2 1\n"
        // c, then v (first control on the current point), then y (second on the end).
        "C 200 200 210 220 230 220 240 200 2 1\nC 240 200 240 200 250 210 260 200 2 1\n"
        "C 260 200 270 210 280 200 280 200 2 1\n"
        // The form's line in page space, its width scaled.
        "L 10 10 50 10 1 2\n"
        "END\n$EOF\n";
    EXPECT_EQ(r.text, expected);
    EXPECT_EQ(r.result, static_cast<int>(expected.size()));
    EXPECT_DOUBLE_EQ(r.box[0], 10);
    EXPECT_DOUBLE_EQ(r.box[1], 10);
    EXPECT_DOUBLE_EQ(r.box[2], 280);
    EXPECT_DOUBLE_EQ(r.box[3], 215); // the curve's own extent, not its control points
}

TEST(PDFPageCFF2Writer, BufferLimitsAndEmptyPages) {
    ContentPage page(kDieLines);
    addResources(page);
    const Cff2Run full = writePage(page, 100000);
    ASSERT_GT(full.result, 0);
    static const std::string longName(300, 'N');
    struct Case {
        const char* name;
        int capacity;
        const char* subName;
        int result;
    };
    const Case cases[] = {
        // The records fit but only 9 bytes are left for the trailer and its zero.
        {"trailer room", full.result, "Die", -1},
        {"exact room", full.result + 1, "Die", full.result},
        // A header longer than the buffer is refused, not written past its end.
        {"header room", 60, "Die", -1},
        {"long name", 400, longName.c_str(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writePage(page, c.capacity, c.subName).result, c.result);
    }
    ContentPage empty("0 0 1 0 k 10 10 20 20 re f");
    EXPECT_EQ(writePage(empty, 1000).result, 0);
}
