/*
 * Makes small PDFs with embedded subset fonts, rewrites their font names, and reports which fonts
 * a file holds and whether their names fit their programs. The makers run Python or Ghostscript;
 * the renaming functions read the current name through pdffonts, then edit the bytes of an
 * uncompressed qpdf copy. Font listings pass through one parser into a map from font name to
 * object ids, which the small helpers below summarize. Steps that fail in the void functions
 * record a fatal test failure and return, so a caller that goes on may find no output file.
 */
#include "pdf/doc/support/subset_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace doctest {

// Both scripts draw the text once on a 300 x 200 page, the size landingDiff expects of a source.
// The text travels as a program argument and not inside the script, so quotes or backslashes in it
// need no escaping.
void makeTextPdf(const fs::path& file, Maker maker, const std::string& text) {
    const std::string script = maker == Maker::ReportLab
                                   ? "import sys\n"
                                     "from reportlab.pdfgen import canvas\n"
                                     "from reportlab.pdfbase import pdfmetrics\n"
                                     "from reportlab.pdfbase.ttfonts import TTFont\n"
                                     "pdfmetrics.registerFont(TTFont('DejaVu', "
                                     "'/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))\n"
                                     "c = canvas.Canvas(sys.argv[1], pagesize=(300, 200))\n"
                                     "c.setFont('DejaVu', 14)\n"
                                     "c.drawString(20, 100, sys.argv[2])\n"
                                     "c.showPage()\n"
                                     "c.save()\n"
                                   : "import sys, cairo\n"
                                     "s = cairo.PDFSurface(sys.argv[1], 300, 200)\n"
                                     "cr = cairo.Context(s)\n"
                                     "cr.select_font_face('DejaVu Sans')\n"
                                     "cr.set_font_size(14)\n"
                                     "cr.move_to(20, 100)\n"
                                     "cr.show_text(sys.argv[2])\n"
                                     "s.finish()\n";
    const fptest::RunResult made =
        fptest::runProgram({fptest::python3(), "-c", script, file.string(), text});
    ASSERT_EQ(made.exitCode, 0) << made.out;
}

void makeCIDPdf(const fs::path& file, CIDMaker maker, const std::string& text) {
    const bool cff = maker == CIDMaker::CairoCFF || maker == CIDMaker::GhostscriptCFF;
    const bool gs = maker == CIDMaker::GhostscriptTrueType || maker == CIDMaker::GhostscriptCFF;
    const fs::path drawn = gs ? fs::path(file.string() + ".cairo.pdf") : file;
    const std::string script = "import sys, cairo\n"
                               "s = cairo.PDFSurface(sys.argv[1], 300, 200)\n"
                               "cr = cairo.Context(s)\n"
                               "cr.select_font_face(sys.argv[3])\n"
                               "cr.set_font_size(14)\n"
                               "cr.move_to(20, 100)\n"
                               "cr.show_text(sys.argv[2])\n"
                               "s.finish()\n";
    // The font family decides the kind of font program: the Noto CJK face gives CFF outlines,
    // DejaVu Sans gives TrueType. Both must be installed, since cairo would otherwise substitute
    // another face without an error.
    const fptest::RunResult made =
        fptest::runProgram({fptest::python3(), "-c", script, drawn.string(), text,
                            cff ? "Noto Sans CJK JP" : "DejaVu Sans"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    if (!gs)
        return;
    const fptest::RunResult distilled =
        fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                            "-sOutputFile=" + file.string(), drawn.string()});
    ASSERT_EQ(distilled.exitCode, 0) << distilled.out;
}

namespace {

// pdffonts' rows of the embedded fonts, cidOnly for the Type 0 ones alone. A font written
// directly in a resource dictionary has no object id ("[none]"): each such row counts as an
// object of its own, so that copies of one font spread over pages show.
FontRows embeddedRows(const fs::path& file, bool cidOnly) {
    FontRows rows;
    const fptest::RunResult r = fptest::runProgram({"pdffonts", file.string()});
    // An EXPECT, as ASSERT cannot be used in a function that returns a value; after a failure the
    // rows found in the output, possibly none, are still returned.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::istringstream in(r.out);
    std::string line;
    int n = 0, direct = 0;
    while (std::getline(in, line)) {
        // The first two lines are the column titles and the dashes under them.
        if (n++ < 2)
            continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;)
            w.push_back(t);
        const bool none = !w.empty() && w.back() == "[none]";
        // The id is two words or one; before it come the three yes/no columns.
        const size_t idWords = none ? 1 : 2;
        // Columns are counted from the end because the type may be one word or several. In
        // "ABCDEF+DejaVuSans CID TrueType Identity-H yes yes yes 7 0" there are 9 words and 2 id
        // words, so w[4] is the first yes/no column, "embedded". With "[none]" as the id there are
        // 8 words and 1 id word, which gives w[4] again. The size test keeps the index in range
        // and must stay ahead of it.
        if (w.size() < 5 + idWords || w[w.size() - idWords - 3] != "yes" ||
            (cidOnly && (w.size() < 6 + idWords || w[1] != "CID")))
            continue;
        // Ids are kept in a set, so a font object listed more than once under its name counts
        // once. The counter for direct fonts runs across all names, so "direct 1" and "direct 2"
        // stay apart even when fontObjectsOf merges the sets.
        rows[w.front()].insert(none ? "direct " + std::to_string(++direct)
                                    : w[w.size() - 2] + " " + w.back());
    }
    return rows;
}

} // namespace

FontRows fontRows(const fs::path& file) {
    return embeddedRows(file, false);
}

FontRows cidRows(const fs::path& file) {
    return embeddedRows(file, true);
}

std::set<std::string> fontNamesOf(const FontRows& rows) {
    std::set<std::string> names;
    for (const auto& row : rows)
        names.insert(row.first);
    return names;
}

std::set<std::string> fontObjectsOf(const FontRows& rows) {
    std::set<std::string> ids;
    for (const auto& row : rows)
        ids.insert(row.second.begin(), row.second.end());
    return ids;
}

// Names held by more than one font object, each followed by a space; an empty result means that
// every name belongs to a single object.
std::string namesOfSeveralObjects(const FontRows& rows) {
    std::string out;
    for (const auto& [fontName, ids] : rows)
        if (ids.size() > 1)
            out += fontName + " ";
    return out;
}

std::string fontRowsText(const FontRows& rows) {
    std::string out;
    for (const auto& [fontName, ids] : rows)
        out += fontName + " (" + std::to_string(ids.size()) + ") ";
    return out;
}

// Swaps the six-letter tag of the file's one embedded font name for another, wherever the old tag
// with its plus sign occurs. The tag must have at least six characters, of which the first six are
// used: old and new text are then both 7 bytes long, so the cross-reference offsets and stream
// lengths stay valid and the edited bytes can be written out directly.
void giveSubsetTag(const fs::path& in, const fs::path& out, const std::string& tag,
                   bool cidOnly) {
    const FontRows rows = cidOnly ? cidRows(in) : fontRows(in);
    // One name is required, not one object: several font objects sharing the name are all retagged
    // together.
    ASSERT_EQ(rows.size(), 1u);
    const std::string from = rows.begin()->first.substr(0, 7);
    ASSERT_EQ(from.size(), 7u);
    ASSERT_EQ(from[6], '+');
    const fs::path qdf = out.string() + ".qdf";
    // QDF form without object streams leaves the dictionaries as plain text, so the names can be
    // found by a byte search.
    const fptest::RunResult r = fptest::runProgram(
        {"qpdf", "--qdf", "--object-streams=disable", in.string(), qdf.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string bytes = fptest::readFile(qdf);
    const std::string to = tag.substr(0, 6) + "+";
    int replaced = 0;
    // The search resumes behind the inserted text, so it ends even when the new tag equals the old
    // one.
    for (size_t at = 0; (at = bytes.find(from, at)) != std::string::npos; at += to.size()) {
        bytes.replace(at, from.size(), to);
        ++replaced;
    }
    ASSERT_GT(replaced, 0);
    fptest::writeFile(out, bytes);
}

// Replaces the whole font name, tag included. Unlike in giveSubsetTag the length may change, which
// shifts the offsets, so the edited file goes through fix-qdf to rebuild them. The name is
// inserted as it stands and must already be valid PDF name syntax, without the leading slash.
void giveFontName(const fs::path& in, const fs::path& out, const std::string& name) {
    const FontRows rows = fontRows(in);
    ASSERT_EQ(rows.size(), 1u);
    const fs::path qdf = out.string() + ".qdf";
    const fptest::RunResult r = fptest::runProgram(
        {"qpdf", "--qdf", "--object-streams=disable", in.string(), qdf.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string bytes = fptest::readFile(qdf);
    const std::string from = "/" + rows.begin()->first, to = "/" + name;
    int replaced = 0;
    for (size_t at = 0; (at = bytes.find(from, at)) != std::string::npos; at += to.size()) {
        bytes.replace(at, from.size(), to);
        ++replaced;
    }
    ASSERT_GT(replaced, 0);
    fptest::writeFile(qdf, bytes);
    // fix-qdf writes to standard output, hence the shell for the redirection. The paths go in as
    // $0 and $1, so spaces in them do no harm.
    const fptest::RunResult fixed =
        fptest::runProgram({"sh", "-c", "fix-qdf \"$0\" > \"$1\"", qdf.string(), out.string()});
    ASSERT_EQ(fixed.exitCode, 0) << fixed.out;
}

// Lists two kinds of fault, "" when there are none: subset tags that disagree among the names of
// one font (for Type 0 also its descendant's), and one name used for different font programs.
// Programs are compared by a hash of their decoded data, so identical copies in separate objects
// are no fault, while two different subsets both called "ABCDEF+DejaVuSans" give
// "ABCDEF+DejaVuSans names 2 programs". Fonts without an embedded program are passed over. The
// search for fonts does not follow references, so each dictionary is visited once, under the
// object that holds it.
std::string fontNameFaults(const fs::path& file) {
    static const char* const script = R"py(
import json, subprocess, sys, hashlib
out = subprocess.run(['qpdf', '--json=2', '--json-stream-data=inline',
                      '--decode-level=generalized', sys.argv[1]],
                     capture_output=True, check=True).stdout
objs = json.loads(out)['qpdf'][1]
def deref(v):
    if isinstance(v, str) and v.endswith(' R'):
        o = objs.get('obj:' + v, {})
        return o['stream']['dict'] if 'stream' in o else o.get('value')
    return v
def data(v):
    o = objs.get('obj:' + v, {}) if isinstance(v, str) else {}
    return o.get('stream', {}).get('data', '')
# Fonts written directly in a resource dictionary count as much as those that are objects.
def fonts(v):
    if isinstance(v, dict):
        if v.get('/Type') == '/Font' and '/BaseFont' in v:
            yield v
        for x in v.values():
            yield from fonts(x)
    elif isinstance(v, list):
        for x in v:
            yield from fonts(x)
def fontDicts():
    for o in objs.values():
        yield from fonts(o['stream']['dict'] if 'stream' in o else o.get('value'))
programs, faults = {}, []
for d in fontDicts():
    names, holder = [d['/BaseFont'][1:]], d
    if d.get('/Subtype') == '/Type0':
        holder = deref(deref(d['/DescendantFonts'])[0])
        names.append(holder['/BaseFont'][1:])
    desc = deref(holder.get('/FontDescriptor'))
    if not desc:
        continue
    if '/FontName' in desc:
        names.append(desc['/FontName'][1:])
    program = next((desc[k] for k in ('/FontFile', '/FontFile2', '/FontFile3') if k in desc),
                   None)
    if program is None:
        continue
    if len({n[:7] for n in names if len(n) > 7 and n[6] == '+'}) > 1:
        faults.append('tags differ: ' + ' '.join(names))
    digest = hashlib.sha1(data(program).encode()).hexdigest()
    for n in set(names):
        programs.setdefault(n, set()).add(digest)
for n, p in sorted(programs.items()):
    if len(p) > 1:
        faults.append('%s names %d programs' % (n, len(p)))
print(' '.join(faults), end='')
)py";
    const fptest::RunResult r =
        fptest::runProgram({fptest::python3(), "-c", script, file.string()});
    // The script also fails when qpdf exits nonzero, because of check=True; the prefix keeps that
    // from passing for a file without faults.
    return r.exitCode == 0 ? r.out : "oracle failed: " + r.out;
}

// Compares page 1 of the source with the place on the output page where it should have landed. At
// 72 dpi a pixel is one point, so the landing's x and y serve directly as pixel offsets. The
// result of 1000 lies above any real gray difference (at most 255) and marks a comparison that
// could not be made.
int landingDiff(const fs::path& out, const Landing& l) {
    const Gray page = renderGray(out, l.page, 72);
    const Gray src = renderGray(*l.source, 1, 72);
    if (page.pixels.empty() || src.pixels.empty() || src.width != 300 || src.height != 200)
        return 1000;
    // y counts from the bottom of the page but pixel rows from the top: on a page 792 high, a
    // source 200 high at y = 100 starts at row 492.
    const int top = page.height - l.y - src.height;
    // Gray::at does not check its arguments, so a source reaching over any edge must be turned
    // away before the loop; a negative y shows as top + height exceeding the page height.
    if (l.x < 0 || top < 0 || l.x + src.width > page.width || top + src.height > page.height)
        return 1000;
    int worst = 0;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            worst = std::max(worst, std::abs(page.at(l.x + x, top + y) - src.at(x, y)));
    return worst;
}


} // namespace doctest
