// The pages' record kept through a run that inserts and deletes pages (PageReach following the
// tool's page edits), and Separate's deletion of its composites with one sweep of the links: what
// the record answers, and what the run leaves, against pikepdf reading the saved document.
#include "pdf/doc/page_reach.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Per page of the file: the pages holding the same Resources dictionary, then the pages whose
// Annots hold a link to this page's own link (the first of its Annots), "-" without one.
const char* const kSharing = R"(import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pages = [p.obj for p in pdf.pages]
def og(o):
    return o.objgen if o is not None and o.is_indirect else None
res = [og(p.get('/Resources')) for p in pages]
def links(p):
    a = p.get('/Annots')
    return [og(x) for x in a] if a is not None else []
for i, p in enumerate(pages):
    held = [str(j) for j in range(len(pages)) if res[i] is not None and res[j] == res[i]]
    own = links(p)
    by = [str(j) for j in range(len(pages)) if own and own[0] in links(pages[j])]
    print(i, ','.join(held), ','.join(by) if own else '-')
# The link the test made (its Rect alone is 10 10 50 50): whether any page still holds it.
made = [x for p in pages for x in p.get('/Annots', []) if [float(v) for v in x.Rect] == [10, 10, 50, 50]]
print('link held' if made else 'link gone')
)";

std::string sharingAsRead(const fs::path& pdf) {
    const fs::path script = pdf.parent_path() / "sharing.py";
    fptest::writeFile(script, kSharing);
    const auto r = fptest::runProgram({fptest::python3(), script.string(), pdf.string()});
    return r.exitCode == 0 ? r.out : "pikepdf failed: " + r.out;
}

std::string join(const std::vector<int32_t>& pages) {
    std::string s;
    for (int32_t p : pages)
        s += (s.empty() ? "" : ",") + std::to_string(p);
    return s;
}

// The same lines as the record answers them: the pages holding the page's resources, and
// whether a page other than this one reaches its link (prepared for this page alone); then
// whether any page reaches the link made (prepared for no page).
std::string sharingAsKept(PDFTool& tool, PageReach& reach, CosObj link) {
    std::string out;
    const int32_t n = tool.numPages();
    for (int32_t i = 0; i < n; ++i) {
        PageHolder page(tool.getPDDoc(), i);
        const CosObj res = PageReach::pageResources(page.obj());
        std::string held = join(reach.pagesHolding(tool.getPDDoc(), res));
        std::string by = "-";
        const CosObj annots = dictGet(page.obj(), "Annots");
        if (CosObjGetType(annots) == CosArray && CosArrayLength(annots) > 0) {
            reach.prepare(tool.getPDDoc(), i, i);
            // The page's own link is its own; another page holding it shows beside it.
            by = std::to_string(i);
            if (reach.holdsIndirect(CosArrayGet(annots, 0)))
                by += ",other";
        }
        out += std::to_string(i) + " " + held + " " + by + "\n";
    }
    reach.prepare(tool.getPDDoc(), -1, -1);
    return out + (reach.holdsIndirect(link) ? "link held\n" : "link gone\n");
}

// pikepdf's "by" list is the holders including the page; the record tells only whether there is
// another: the file's lines in that form.
std::string keptForm(const std::string& read) {
    std::string out;
    size_t at = 0;
    while (at < read.size()) {
        const size_t end = read.find('\n', at);
        const std::string line = read.substr(at, end - at);
        at = end == std::string::npos ? read.size() : end + 1;
        if (line.rfind("link ", 0) == 0) {
            out += line + "\n";
            continue;
        }
        const size_t s1 = line.find(' '), s2 = line.find(' ', s1 + 1);
        const std::string page = line.substr(0, s1), by = line.substr(s2 + 1);
        std::string kept = by;
        if (by != "-")
            kept = page + (by.find(',') != std::string::npos ? ",other" : "");
        out += line.substr(0, s2) + " " + kept + "\n";
    }
    return out;
}

CosObj linkTo(CosDoc c, CosObj target) {
    CosObj link = CosNewDict(c, true, 4);
    CosDictPutKeyString(link, "Type", name(c, "Annot"));
    CosDictPutKeyString(link, "Subtype", name(c, "Link"));
    CosDictPutKeyString(link, "Rect", numbers(c, {10, 10, 50, 50}));
    CosObj dest = CosNewArray(c, false, 2);
    CosArrayPut(dest, 0, target);
    CosArrayPut(dest, 1, name(c, "Fit"));
    CosDictPutKeyString(link, "Dest", dest);
    return link;
}

void addAnnot(CosDoc c, CosObj page, CosObj annot) {
    CosObj annots = dictGet(page, "Annots");
    if (CosObjGetType(annots) != CosArray) {
        annots = CosNewArray(c, false, 2);
        CosDictPutKeyString(page, "Annots", annots);
    }
    CosArrayPut(annots, CosArrayLength(annots), annot);
}

} // namespace

// Six pages sharing their resources two by two ({0, 3}, {1, 4}, {2, 5}); page 1 and page 5 hold
// one link (to page 4) between them. The record, asked before every edit, is asked again after
// each: a page copied in before the pages asked about, a page made in the middle, and page 4
// deleted, whose link leaves pages 1 and 5. Each time its answers equal pikepdf's reading of
// the document as saved then.
TEST(PageReachFollowsPages, InsertedAndDeletedPagesMoveTheRecordWithThem) {
    fptest::TempDir dir;
    TestDoc doc(6);
    CosDoc c = doc.cos();
    CosObj shared[3];
    for (int k = 0; k < 3; ++k) {
        shared[k] = CosNewDict(c, true, 1);
        CosDictPutKeyString(shared[k], "ProcSet", CosNewArray(c, false, 0));
    }
    for (int i = 0; i < 6; ++i)
        CosDictPutKeyString(doc.page(i), "Resources", shared[i % 3]);
    const CosObj link = linkTo(c, doc.page(4));
    addAnnot(c, doc.page(1), link);
    addAnnot(c, doc.page(5), link);

    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    PageReach reach;
    tool.setPageReach(&reach);
    int step = 0;
    auto compare = [&](const char* what) {
        SCOPED_TRACE(what);
        const fs::path file = dir / ("step" + std::to_string(step++) + ".pdf");
        saveCopy(tool, file);
        const std::string read = sharingAsRead(file);
        ASSERT_EQ(read.find("pikepdf failed"), std::string::npos) << read;
        EXPECT_EQ(sharingAsKept(tool, reach, link), keptForm(read)) << read;
    };
    compare("as made");
    // Copied to the front: every page asked about moves one on.
    ASSERT_TRUE(tool.copyPage(&tool, 2, 0, CosNewNull(), 0));
    compare("a copy before the pages");
    const double box[4] = {0, 0, 200, 200};
    ASSERT_EQ(tool.createPage(box, 2), 3);
    compare("a page made in the middle");
    // Page 4 of the document as made is page 6 now; its link goes from both pages holding it.
    ASSERT_TRUE(tool.deletePages(6, 6));
    compare("the linked page deleted");
    ASSERT_TRUE(tool.deletePageList({0, 3}));
    compare("two pages deleted at once");
    tool.setPageReach(nullptr);
    EXPECT_EQ(info.count(), 0) << messages(info);
}

namespace {

// argv[1]: the file. Composite pages (a Cyan and a Gold fill, one resources dictionary for all)
// between blank pages; links and names lead to both; the open action leads to a composite.
const char* const kLinkedComposites = R"(import sys
def stream(data):
    return b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
objs = {1: b"<< /Type /Catalog /Pages 2 0 R /OpenAction [5 0 R /Fit] /Dests 3 0 R "
           b"/Names << /Dests << /Names [(blank) [6 0 R /Fit] (comp) [7 0 R /Fit]] >> >> >>",
        3: b"<< /first [5 0 R /Fit] /second [8 0 R /Fit] >>",
        11: stream(b"1 0 0 0 k 20 20 60 60 re f /CS0 cs 1 scn 100 100 60 60 re f"),
        12: b"<< /ColorSpace << /CS0 [/Separation /Gold /DeviceCMYK << /FunctionType 2 "
            b"/Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>] >> >>"}
# 5 7 9: composites; 6 8 10: blank pages, each linking to the composite before it and to the next
# blank page.
kids, links = [], 20
for n in (5, 6, 7, 8, 9, 10):
    kids.append(b"%d 0 R" % n)
    if n % 2:
        objs[n] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 12 0 R " \
                  b"/Contents 11 0 R >>"
        continue
    annots = []
    for target in (n - 1, n + 2 if n < 10 else 6):
        objs[links] = b"<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /Dest [%d 0 R /Fit] >>" \
                      % target
        annots.append(b"%d 0 R" % links)
        links += 1
    objs[n] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + \
              b" ".join(annots) + b"] >>"
objs[2] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count 6 >>"
out, offs = b"%PDF-1.5\n", {}
for n in sorted(objs):
    offs[n] = len(out)
    out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
x, m = len(out), max(objs)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (m + 1)
for n in range(1, m + 1):
    out += (b"%010d 00000 n \n" % offs[n]) if n in offs else b"0000000000 65535 f \n"
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (m + 1, x)
open(sys.argv[1], "wb").write(out)
)";

// Per page: its plate (or "-"), the resource names its content uses that its resources lack,
// and the page numbers its links lead to; then the names left and whether an open action is.
const char* const kAfterSeparate = R"(import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
number = {p.obj.objgen: i for i, p in enumerate(pdf.pages)}
def target(dest):
    return str(number.get(dest[0].objgen, 'gone')) if dest is not None else 'none'
for i, p in enumerate(pdf.pages):
    info = p.obj.get('/SeparationInfo')
    plate = str(info.DeviceColorant)[1:] if info is not None else '-'
    missing = []
    res = p.obj.get('/Resources')
    for operands, op in pikepdf.parse_content_stream(p):
        kind = {'cs': '/ColorSpace', 'CS': '/ColorSpace', 'Do': '/XObject', 'gs': '/ExtGState',
                'sh': '/Shading', 'Tf': '/Font'}.get(str(op))
        if kind and (res is None or kind not in res or operands[0] not in res[kind]):
            missing.append(str(operands[0]))
    dests = [target(a.get('/Dest')) for a in p.obj.get('/Annots', [])]
    print(i, plate, ','.join(missing) or 'complete', ','.join(dests) or 'no links')
names = sorted(str(k)[1:] for k in pdf.Root.Dests.keys())
tree = pdf.Root.Names.Dests.Names
names += sorted(str(tree[k]) + '>' + target(tree[k + 1]) for k in range(0, len(tree), 2))
print(' '.join(names), 'open action' if '/OpenAction' in pdf.Root else 'no open action')
)";

} // namespace

// Separate over composites between blank pages: each composite leaves two complete plates, and
// every link, name and the open action that led to a composite goes with it while those leading
// to the blank pages stay, pointing at them where they stand now.
TEST(PageReachFollowsPages, SeparateDeletesItsCompositesAndEveryWayToThem) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "make.py", kLinkedComposites);
    ASSERT_EQ(fptest::runProgram({fptest::python3(), (dir / "make.py").string(),
                                  (dir / "in.pdf").string()})
                  .exitCode,
              0);
    ToolOnFile open(dir / "in.pdf");
    PDFToolX tool(*open.tool);
    ASSERT_EQ(tool.CompDocToSeps(nullptr, nullptr), 6) << messages(open.info);
    EXPECT_FALSE(open.info.hasErrors()) << messages(open.info);
    saveCopy(tool, dir / "seps.pdf");
    EXPECT_EQ(checkAll(dir / "seps.pdf"), "");
    fptest::writeFile(dir / "read.py", kAfterSeparate);
    const auto read =
        fptest::runProgram({fptest::python3(), (dir / "read.py").string(),
                            (dir / "seps.pdf").string()});
    ASSERT_EQ(read.exitCode, 0) << read.out;
    EXPECT_EQ(read.out, "0 Cyan complete no links\n"
                        "1 Gold complete no links\n"
                        "2 - complete 5\n"
                        "3 Cyan complete no links\n"
                        "4 Gold complete no links\n"
                        "5 - complete 8\n"
                        "6 Cyan complete no links\n"
                        "7 Gold complete no links\n"
                        "8 - complete 2\n"
                        "second blank>2 no open action\n");
}
