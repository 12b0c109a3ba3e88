// The versioning report over documents whose pages carry the view pictures ("ViewImage") and
// difference masks ("Difference" with "NPix") the versioning tool stores, made by pikepdf:
// pairing, shares, areas, detail pictures, links, outlines and stored settings, judged by
// pdftotext, pikepdf and qpdf --check.
#include "tools/report/version_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdf/doc/page_range.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/reader_boxes.h"
#include "tools/report/compare_report.h"
#include "tools/report/support/report_fixture.h"

namespace fs = std::filesystem;
using namespace reporttest;

namespace {

// argv: output file, page count, then per page a description "view:WxH[:gray]" and optionally
// "diff:NPIX:C0-C1:R0-R1" (mask bits set in those columns and rows, rows from the top), joined
// by "/"; pages 200 x 100 pt.
const char* kVersionDocScript =
    "import pikepdf,sys,zlib\n"
    "out=sys.argv[1]; n=int(sys.argv[2]); pageParts=sys.argv[3:]\n"
    "pdf=pikepdf.new()\n"
    "for i in range(n):\n"
    "    p=pdf.add_blank_page(page_size=(200,100))\n"
    "    p.obj.CropBox=pikepdf.Array([0,0,200,100])\n"
    "    p.obj.Contents=pdf.make_stream(b'0.2 0.4 0.8 rg 10 10 %d 30 re f' % (20+10*i))\n"
    "    tools=pikepdf.Dictionary()\n"
    "    for part in (pageParts[i].split('/') if i < len(pageParts) else []):\n"
    "        f=part.split(':')\n"
    "        if f[0]=='view':\n"
    "            w,h=map(int,f[1].split('x'))\n"
    "            gray=len(f)>2\n"
    "            data=bytes([200 if gray else (40*i)%256]*(w*h*(1 if gray else 3)))\n"
    "            s=pdf.make_stream(zlib.compress(data))\n"
    "            s.Filter=pikepdf.Name.FlateDecode; s.Type=pikepdf.Name.XObject\n"
    "            s.Subtype=pikepdf.Name.Image; s.Width=w; s.Height=h; s.BitsPerComponent=8\n"
    "            s.ColorSpace=pikepdf.Name.DeviceGray if gray else pikepdf.Name.DeviceRGB\n"
    "            s.Mask=pikepdf.Array([242,242,217,217,230,230])\n"
    "            tools.ViewImage=s; vw,vh=w,h\n"
    "        if f[0]=='diff':\n"
    "            npix=int(f[1]); c0,c1=map(int,f[2].split('-')); r0,r1=map(int,f[3].split('-'))\n"
    "            stride=(vw+7)//8; bits=bytearray(stride*vh)\n"
    "            for r in range(r0,r1+1):\n"
    "                for c in range(c0,c1+1): bits[r*stride+c//8]|=0x80>>(c%8)\n"
    "            s=pdf.make_stream(zlib.compress(bytes(bits)))\n"
    "            s.Filter=pikepdf.Name.FlateDecode; s.Type=pikepdf.Name.XObject\n"
    "            s.Subtype=pikepdf.Name.Image; s.Width=vw; s.Height=vh; s.ImageMask=True\n"
    "            s.BitsPerComponent=1; s.NPix=npix\n"
    "            tools.Difference=s\n"
    "    if len(tools): p.obj.KRVS_Tools=tools\n"
    "pdf.save(out)\n";

// The script stores NPIX as given and doesn't count the bits it sets, so a description has to keep
// the two in step, as "diff:100:20-29:10-19" does with its 10 x 10 bits. A "diff" part has to
// follow a "view" part, because the mask takes that view's width and height. Pages past the end of
// pageParts get no KRVS_Tools entry. A failed ASSERT_EQ leaves only this helper, so the calling
// test still goes on.
void makeVersionDoc(const fs::path& file, int pages, const std::vector<std::string>& pageParts) {
    std::vector<std::string> args = {file.string(), std::to_string(pages)};
    args.insert(args.end(), pageParts.begin(), pageParts.end());
    const auto made = python(kVersionDocScript, args);
    ASSERT_EQ(made.exitCode, 0) << made.out;
}

// The texts come from the source tree, but the icons and the background come from the build
// folder, which has to hold them before these tests run.
ReportFileOptions versionOptions() {
    ReportFileOptions o;
    o.tablePath = englishTexts().string();
    o.iconsFile = (fptest::binaryDir() / "resources" / "Icons.pdf").string();
    o.backgroundFile = (fptest::binaryDir() / "resources" / "Report.pdf").string();
    return o;
}

// Per report page: its XObject names; then the outline titles with their colours; then the
// number of links on each page.
std::string versionReportShape(const fs::path& file) {
    // Only four XObject names are printed, so others on a page don't change the shape. They are
    // sorted, and the link count ends the page's line: "/X1 /X2 /Xd 3" is a page with those three
    // names and three links. The outline walk follows Next from the first entry and doesn't go
    // down to child entries.
    const auto r = python(
        "import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1])\n"
        "for pg in p.pages:\n"
        "    x=pg.Resources.get('/XObject', {})\n"
        "    print(' '.join(k for k in sorted(x.keys()) if k in ('/X1','/X2','/Xd','/Xg')),\n"
        "          len(pg.obj.get('/Annots', [])))\n"
        "o=p.Root.Outlines.First if '/Outlines' in p.Root else None\n"
        "while o is not None:\n"
        "    print(str(o.Title), [float(v) for v in o.C]); o=o.get('/Next')\n",
        {file.string()});
    // A failed run returns its output behind a prefix, so it can't equal an expected shape and the
    // failed comparison shows what the script printed.
    return r.exitCode == 0 ? r.out : "failed: " + r.out;
}

} // namespace

// The share is a percentage of the view's pixels: 120 of 100 x 50 = 5000 is 2.4. With a width or
// height of zero there are no pixels to divide by, and the share has to be 0.
TEST(VersionReport, SharesOfEmptyViewsAreZero) {
    EXPECT_DOUBLE_EQ(VersionJob::differingShare(120, 100, 50), 2.4);
    EXPECT_DOUBLE_EQ(VersionJob::differingShare(120, 0, 50), 0);
    EXPECT_DOUBLE_EQ(VersionJob::differingShare(0, 100, 50), 0);
}

// The expected numbers follow from the fixture. A view of 100 x 50 pixels covers a page of 200 x
// 100 pt, so one pixel is 2 x 2 pt. The 100 marked pixels are 2% of 5000, and their block of 20 pt
// is 20 * 25.4 / 72 = 7.06 mm wide and high.
TEST(VersionReport, PairsSharesAreasAndLinksOfTwoDocuments) {
    fptest::TempDir dir;
    const fs::path base = dir / "base.pdf", version = dir / "version.pdf";
    makeVersionDoc(base, 2, {"view:100x50", "view:100x50"});
    // Page 2's mask: columns 20-29, rows 10-19 from the top (x 40-60, y 60-80 pt).
    makeVersionDoc(version, 2, {"view:100x50", "view:100x50/diff:100:20-29:10-19"});
    doctest::ToolOnFile a(base), b(version);
    // The 0.05 is checked in two places below: as "5.0%" in the printed settings and as OvpL in
    // the stored ones. The leading 0 is printed as "all elements"; the one-document test passes 1
    // there and gets "text".
    const VersionOptions options(0, 1, 0.05, 1, 0, 1, 0);
    struct Case {
        bool includeEqual;
        const char* shape;
    };
    const Case cases[] = {
        // Only the differing pair: its overview (three links) and one detail page.
        {false, "/X1 /X2 /Xd 3\n/X1 /X2 /Xg 0\nPage 2 [1.0, 0.0, 0.0]\n"},
        // The equal pair as well: overview without mask and a green entry.
        {true, "/X1 /X2 0\n/X1 /X2 /Xd 3\n/X1 /X2 /Xg 0\n"
               "Page 1 [0.0, 1.0, 0.0]\nPage 2 [1.0, 0.0, 0.0]\n"},
    };
    for (const Case& c : cases) {
        // Each case writes a file of its own, because diff_rep.pdf is opened again after the loop
        // and must still be the report without the equal pair.
        const fs::path report = dir / (c.includeEqual ? "all_rep.pdf" : "diff_rep.pdf");
        VersionJob job(*a.tool, PageRange(2, 0), *b.tool, PageRange(2, 0), options, 1, 72, true);
        const double red[3] = {1, 0, 0};
        job.setDifferenceColor(red);
        ASSERT_TRUE(job.writeReport(report.c_str(), versionOptions(),
                                    c.includeEqual ? VersionJob::EqualPages::Included
                                                   : VersionJob::EqualPages::Left))
            << doctest::messages(a.info);
        EXPECT_EQ(costest::qpdfCheck(report), "");
        EXPECT_EQ(versionReportShape(report), c.shape);
        const std::string text = pdfText(report);
        EXPECT_TRUE(has(text, "Tovanex Versioning Report 21.00.018")) << text;
        EXPECT_TRUE(has(text, "base.pdf - 2") && has(text, "version.pdf - 2")) << text;
        EXPECT_TRUE(has(text, "Compared box: CropBox - Resolution: 72.0 dpi - overprint "
                              "tolerance 5.0% - images ignored"))
            << text;
        EXPECT_TRUE(has(text, "Layer: all elements")) << text;
        // pdftotext gives the texts' runs of blanks as one.
        EXPECT_TRUE(has(text, "The rendered contents differ: 2.000% = 100")) << text;
        EXPECT_TRUE(has(text, "[2] - 2")) << text;
        // The area is the mask's 20 x 20 pt block.
        EXPECT_TRUE(has(text, "Errors: 100 pixels 7.06 x 7.06 mm")) << text;
        // Comparing the two flags checks both directions: the text has to appear when the equal
        // pair is included and has to be absent when it is left out.
        EXPECT_EQ(has(text, "The rendered contents match"), c.includeEqual) << text;
    }

    // Stored settings, the detail link target and the framed area.
    const fs::path report = dir / "diff_rep.pdf";
    // RemWhi is tested by its presence, since the key is expected to be missing and not stored as
    // false. OvpL is rounded to three places, so the digits a PDF real was written with don't
    // decide the result.
    const auto read = python(
        "import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1])\n"
        "v=p.pages[0].obj.KRVS_Tools.VersionReport\n"
        "print(float(v.Reso), str(v.PgBox), int(v.VMode), bool(v.IgnIma), bool(v.Sepa),\n"
        "      '/RemWhi' in v, bool(v.WhiKO), round(float(v.OvpL), 3), str(v.Version),\n"
        "      str(v.Path1).endswith('base.pdf'), str(v.Path2).endswith('version.pdf'))\n"
        "a=p.pages[0].obj.Annots[0]\n"
        "print(p.pages.index(pikepdf.Page(a.Dest[0])), str(a.Dest[1]))\n",
        {report.string()});
    ASSERT_EQ(read.exitCode, 0) << read.out;
    // The last line belongs to the first link of the overview: page index 1 is the detail page
    // right behind it, and FitR makes the link show a rectangle of that page.
    EXPECT_EQ(read.out, "72.0 /CropBox 0 True True False True 0.05 21.00.018 True True\n"
                        "1 /FitR\n");
}

// The compared box is measured as a reader shows it, cut to the media, as the views were drawn:
// a crop box past the media gives the difference area its size on the shown page.
TEST(VersionReport, AreasAreMeasuredOnThePageAReaderShows) {
    fptest::TempDir dir;
    const fs::path base = dir / "base.pdf", version = dir / "version.pdf";
    makeVersionDoc(base, 1, {"view:100x50"});
    makeVersionDoc(version, 1, {"view:100x50/diff:100:20-29:10-19"});
    // The new crop box is 290 x 130 pt, but cut to the media it is 200 x 100 pt again. The marked
    // block therefore has to measure 7.06 x 7.06 mm; the uncut box would give 10.23 x 9.17 mm.
    for (const fs::path& file : {base, version})
        fptest::writePageEntries(file, 1, {{"CropBox", {-50, -20, 240, 110}}});
    // The expected size is worked out from the box the reader reports, so the test doesn't repeat
    // the cutting to the media itself. The values are used as left, bottom, right and top.
    const std::vector<double> crop = fptest::readerPageBox(version, 1, "CropBox");
    doctest::ToolOnFile a(base), b(version);
    const VersionOptions options(0, 1, 0.05, 1, 0, 1, 0);
    VersionJob job(*a.tool, PageRange(1, 0), *b.tool, PageRange(1, 0), options, 1, 72, true);
    const fs::path report = dir / "past_rep.pdf";
    ASSERT_TRUE(job.writeReport(report.c_str(), versionOptions(), VersionJob::EqualPages::Left))
        << doctest::messages(a.info);
    // Ten of the view's 100 x 50 pixels each way.
    char area[64];
    std::snprintf(area, sizeof area, "Errors: 100 pixels %.2f x %.2f mm",
                  10 * (crop[2] - crop[0]) / 100 * 25.4 / 72,
                  10 * (crop[3] - crop[1]) / 50 * 25.4 / 72);
    const std::string text = pdfText(report);
    EXPECT_TRUE(has(text, area)) << area << "\n" << text;
}

// Pages 1 to 4 are the base and pages 5 to 8 their versions in the same file. Only page 6 carries
// a mask, so one of the four pairs is reported.
TEST(VersionReport, OneDocumentPairsVersionPagesWithTheirBasePage) {
    fptest::TempDir dir;
    const fs::path doc = dir / "book.pdf";
    std::vector<std::string> pageParts(8, "view:100x50");
    pageParts[5] = "view:100x50/diff:40:0-3:0-9"; // page 6 against base page 2
    makeVersionDoc(doc, 8, pageParts);
    doctest::ToolOnFile t(doc);
    const VersionOptions options(1, 0, 0, 0, 0, 0, 0);
    // The range names the version pages by the zero-based indexes 4 to 7. Page 6 has index 5, and
    // 5 - 4 = 1 is the index of its base page 2. The 0 after the options is printed as MediaBox,
    // where the 1 in the tests above gives CropBox.
    VersionJob job(*t.tool, 4, PageRange(8, 1, 4, 7, 4), options, 0, 150, false);
    const fs::path report = dir / "book_rep.pdf";
    ASSERT_TRUE(job.writeReport(report.c_str(), versionOptions(), VersionJob::EqualPages::Left));
    const std::string text = pdfText(report);
    EXPECT_TRUE(has(text, "book.pdf - 2")) << text;
    EXPECT_TRUE(has(text, "book.pdf - 6")) << text;
    EXPECT_TRUE(has(text, "Layer: text")) << text;
    EXPECT_TRUE(has(text, "Compared box: MediaBox - Resolution: 150.0 dpi\n") ||
                has(text, "Compared box: MediaBox - Resolution: 150.0 dpi "))
        << text;
    // The outline entry carries the number of the version page, 6, and not that of its base page.
    EXPECT_EQ(versionReportShape(report), "/X1 /X2 /Xd 3\n/X1 /X2 /Xg 0\nPage 6 [1.0, 0.0, 0.0]\n");
}

// Both cases keep the version page and its mask of 5 x 10 = 50 bits, and change only the base
// view: once to one gray component at the same size, once to RGB at 80 x 40 pixels. The report
// still has to be written, with its links and its outline entry.
TEST(VersionReport, UndecodableOrMismatchedViewsShowTheMaskOnTheDetailPages) {
    fptest::TempDir dir;
    struct Case {
        const char* name;
        const char* baseView;
        const char* versionSpec;
    };
    const Case cases[] = {
        {"gray", "view:100x50:gray", "view:100x50/diff:50:0-4:0-9"},
        {"sizes", "view:80x40", "view:100x50/diff:50:0-4:0-9"},
    };
    for (const Case& c : cases) {
        const fs::path base = dir / (std::string(c.name) + "_base.pdf");
        const fs::path version = dir / (std::string(c.name) + "_version.pdf");
        makeVersionDoc(base, 1, {c.baseView});
        makeVersionDoc(version, 1, {c.versionSpec});
        doctest::ToolOnFile a(base), b(version);
        VersionJob job(*a.tool, PageRange(1, 0), *b.tool, PageRange(1, 0),
                       VersionOptions(0, 0, 0), 1, 72, false);
        const fs::path report = dir / (std::string(c.name) + "_rep.pdf");
        ASSERT_TRUE(job.writeReport(report.c_str(), versionOptions(), VersionJob::EqualPages::Left))
            << c.name;
        EXPECT_EQ(costest::qpdfCheck(report), "") << c.name;
        // The second page is where the cases differ from an ordinary pair: it has /Xd, as the
        // overview does, in place of the /Xg that two matching RGB views give.
        EXPECT_EQ(versionReportShape(report), "/X1 /X2 /Xd 3\n/X1 /X2 /Xd 0\nPage 1 [1.0, 0.0, 0.0]\n")
            << c.name;
    }
}

// Both refusals have to return false and leave no file at the target, so a caller can't mistake an
// old or half-made report for a result.
TEST(VersionReport, RangesOfDifferentLengthsOrNoDifferencesWriteNoReport) {
    fptest::TempDir dir;
    const fs::path base = dir / "base.pdf", version = dir / "version.pdf";
    makeVersionDoc(base, 3, {"view:100x50", "view:100x50", "view:100x50"});
    makeVersionDoc(version, 2, {"view:100x50", "view:100x50"});
    doctest::ToolOnFile a(base), b(version);
    const VersionOptions options(0, 0, 0);
    VersionJob uneven(*a.tool, PageRange(3, 0), *b.tool, PageRange(2, 0), options, 1, 72, false);
    // Equal pages are included here, so the refusal can only come from the lengths, three pages
    // against two, and not from a lack of differences.
    EXPECT_FALSE(uneven.writeReport((dir / "uneven.pdf").c_str(), versionOptions(),
                                    VersionJob::EqualPages::Included));
    EXPECT_FALSE(fs::exists(dir / "uneven.pdf"));
    // Equal pages only and the include flag off: nothing to report.
    VersionJob equal(*a.tool, PageRange(3, 1, 0, 1, 0), *b.tool, PageRange(2, 0), options, 1, 72,
                     false);
    // Here the base range is narrowed to the indexes 0 to 1, so both ranges have two pages and the
    // lengths agree. No page has a mask, which leaves nothing to write once equal pages are left
    // out.
    EXPECT_FALSE(equal.writeReport((dir / "equal.pdf").c_str(), versionOptions(),
                                   VersionJob::EqualPages::Left));
    EXPECT_FALSE(fs::exists(dir / "equal.pdf"));
}

// A row of 100 bits takes 13 bytes, so the 50 rows need 650. The 10 bytes kept don't fill even the
// first row, though they still hold its ten marked bits in bytes 0 and 1. Expecting no areas at
// all means that a short mask isn't used in part.
TEST(VersionReport, AMaskShorterThanItsRowsIsNotReadPastItsEnd) {
    fptest::TempDir dir;
    const fs::path base = dir / "base.pdf", version = dir / "version.pdf";
    makeVersionDoc(base, 1, {"view:100x50"});
    makeVersionDoc(version, 1, {"view:100x50/diff:30:0-9:0-2"});
    // Cut the mask to 10 bytes of the 650 its rows need.
    const auto cut = python("import pikepdf,sys,zlib\n"
                            "p=pikepdf.open(sys.argv[1], allow_overwriting_input=True)\n"
                            "d=p.pages[0].obj.KRVS_Tools.Difference\n"
                            "d.write(zlib.compress(d.read_bytes()[:10]), filter=pikepdf.Name.FlateDecode)\n"
                            "p.save(sys.argv[1])\n",
                            {version.string()});
    // If the cut failed, the file would keep its full mask and the checks below would be run on
    // the wrong input, so the test stops here.
    ASSERT_EQ(cut.exitCode, 0) << cut.out;
    doctest::ToolOnFile a(base), b(version);
    VersionJob job(*a.tool, PageRange(1, 0), *b.tool, PageRange(1, 0), VersionOptions(0, 0, 0), 1,
                   72, false);
    const fs::path report = dir / "short_rep.pdf";
    ASSERT_TRUE(job.writeReport(report.c_str(), versionOptions(), VersionJob::EqualPages::Left));
    EXPECT_EQ(costest::qpdfCheck(report), "");
    // The overview with its share, no areas and so no detail pages.
    EXPECT_EQ(versionReportShape(report), "/X1 /X2 /Xd 0\nPage 1 [1.0, 0.0, 0.0]\n");
    // The share comes from the stored NPix, which the cut left at 30, and not from counting bits:
    // 30 of 5000 pixels is 0.6%.
    EXPECT_TRUE(has(pdfText(report), "The rendered contents differ: 0.600% = 30"));
}
