// Operators with more or fewer operands than they take, as careless producers write them. The
// readers disagree: MuPDF takes the first of too many operands and the missing ones as 0,
// poppler the last of too many and stops drawing the stream at one with too few, Ghostscript
// takes the last of too many and passes over one with too few. Every batch command reads the
// last of too many, as Ghostscript and poppler draw them, and missing numbers as 0, as MuPDF
// draws them; it exits 0 and warns once, naming the page and the first such operator. The
// colour conversion writes them as it read them, so that mutool, pdftoppm and Ghostscript draw
// its result alike; the commands that leave the page as it was write it so. Oracles: the three
// renderers' pixels (PPM read here), qpdf --check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/hostile_pages.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A file of the objects given, the first the catalog.
const std::string kPdfFile = R"(
def pdf(objs):
    out = b'%PDF-1.4\n'
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += ('%d 0 obj\n%s\nendobj\n' % (i + 1, o)).encode()
    xref = len(out)
    out += ('xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)).encode()
    for o in offsets:
        out += ('%010d 00000 n \n' % o).encode()
    out += ('trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n'
            % (len(objs) + 1, xref)).encode()
    return out
)";

// One 100 x 100 pt page per file, its content given; "form" draws its content from a form.
const std::string kMakeFiles = kPdfFile + R"(
import sys
d = sys.argv[1]
def write(name, content, form=None):
    page_res = '<< /XObject << /Fm 5 0 R >> >>' if form else '<< >>'
    if 'Tf' in content:
        page_res = ('<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> '
                    '>>')
    objs = ['<< /Type /Catalog /Pages 2 0 R >>',
            '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R '
            '/Resources %s >>' % page_res,
            '<< /Length %d >>\nstream\n%s\nendstream' % (len(content), content)]
    if form:
        objs.append('<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << >> '
                    '/Length %d >>\nstream\n%s\nendstream' % (len(form), form))
    open(d + '/' + name, 'wb').write(pdf(objs))
write('rg_many.pdf', '1 0 0 rg 0 0 1 0 rg 0 0 100 100 re f')
write('rg_few.pdf', '1 0 0 rg 0 1 rg 0 0 100 100 re f')
write('sc_many.pdf', '/DeviceRGB cs 1 0 0 sc 0 0 1 0 sc 0 0 100 100 re f')
write('re_many.pdf', '0 1 0 rg 9 0 0 100 100 re f')
write('re_few.pdf', '0 1 0 rg 0 0 100 re b')
write('form.pdf', '/Fm Do', '1 0 0 rg 0 0 1 0 rg 0 0 100 100 re f')
write('tf_few.pdf', '0 1 0 rg 0 0 100 100 re f BT /F1 Tf 20 40 Td (Hi) Tj ET')
write('d_few.pdf', '0 1 0 RG 40 w [4 2] d 0 50 m 100 50 l S')
)";

enum class Hue { Red, Green };

// Whether the colour conversion's page paints its middle.
enum class Drawing { Painted, Unpainted };

struct Case {
    const char* file;
    const char* first; // the first operator that does not fit, as the warning names it
    Hue read;          // the colour the commands read (and the converted page shows)
    Hue ghostscript;   // the colour Ghostscript draws the input in
    Drawing drawn = Drawing::Painted; // what the converted page shows in its middle
};

const Case kCases[] = {
    {"rg_many.pdf", "0 0 1 0 rg (4 operands, it takes 3)", Hue::Green, Hue::Green},
    {"rg_few.pdf", "0 1 rg (2 operands, it takes 3)", Hue::Green, Hue::Red},
    {"sc_many.pdf", "0 0 1 0 sc (4 operands, it takes 3)", Hue::Green, Hue::Green},
    {"re_many.pdf", "9 0 0 100 100 re (5 operands, it takes 4)", Hue::Green, Hue::Green},
    // A rectangle of no height: nothing painted, and no painting left without its path.
    {"re_few.pdf", "0 0 100 re (3 operands, it takes 4)", Hue::Green, Hue::Green,
     Drawing::Unpainted},
    {"form.pdf", "0 0 1 0 rg (4 operands, it takes 3)", Hue::Green, Hue::Green},
    // A font without its size, a dash array without its phase: the size or phase taken as 0
    // (a text of no size), so that the text still has its font where it is shown.
    {"tf_few.pdf", "/F1 Tf (1 operands, it takes 2)", Hue::Green, Hue::Green},
    {"d_few.pdf", "[ 4 2 ] d (1 operands, it takes 2)", Hue::Green, Hue::Green},
};

// The colour at the middle of the page as a renderer draws it at 18 dpi, from its PPM output.
struct Pixel {
    int r = -1, g = -1, b = -1;
    bool is(Hue hue) const {
        const int main = hue == Hue::Red ? r : g, other = hue == Hue::Red ? g : r;
        return main > 120 && main > other + 60 && main > b + 60;
    }
    bool white() const { return r > 240 && g > 240 && b > 240; }
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

Pixel middleOf(const fs::path& ppm) {
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int values[3] = {};
    in >> magic;
    for (int& v : values) {
        while (in >> std::ws && in.peek() == '#')
            in.ignore(1 << 20, '\n');
        in >> v;
    }
    in.get();
    const int w = values[0], h = values[1];
    Pixel p;
    if (magic != "P6" || w <= 0 || h <= 0)
        return p;
    in.seekg(static_cast<std::streamoff>((static_cast<long>(h / 2) * w + w / 2) * 3),
             std::ios::cur);
    unsigned char rgb[3] = {};
    if (in.read(reinterpret_cast<char*>(rgb), 3)) {
        p.r = rgb[0];
        p.g = rgb[1];
        p.b = rgb[2];
    }
    return p;
}

// An error or warning line of mutool's, other than its build's lack of colour management.
bool complains(const std::string& said) {
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);)
        if ((line.find("error: ") != std::string::npos ||
             line.find("warning: ") != std::string::npos) &&
            line.find("ICC support") == std::string::npos)
            return true;
    return false;
}

struct Drawn {
    const char* reader;
    Pixel middle;
};

std::vector<Drawn> drawnBy(const fs::path& pdf, const fs::path& dir) {
    const std::string mu = (dir / "mu.ppm").string(), gs = (dir / "gs.ppm").string(),
                      pp = (dir / "pp").string();
    fs::remove(mu);
    fs::remove(gs);
    fs::remove(pp + ".ppm");
    fptest::runProgram({"mutool", "draw", "-q", "-r", "18", "-o", mu, pdf.string()});
    fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r18",
                        "-sOutputFile=" + gs, pdf.string()});
    fptest::runProgram({"pdftoppm", "-r", "18", "-singlefile", pdf.string(), pp});
    return {{"mutool", middleOf(mu)},
            {"pdftoppm", middleOf(pp + ".ppm")},
            {"Ghostscript", middleOf(gs)}};
}

struct Command {
    const char* name;
    const char* params;
    bool rewrites; // writes every page's content as it read it
};

const Command kCommands[] = {
    {"KRVS_BATCH_CMM_21", "", true},
    {"KRVS_BATCH_Trap_21", "", false},
    {"KRVS_BATCH_Spot_21", "", false},
    {"KRVS_BATCH_Varnish_21", "VarnishCName = Varnish\n", false},
};

// The command over the files of dir, its results into dir/NAME, with a user folder of its own.
fptest::RunResult runCommand(const fs::path& dir, const Command& command,
                             const std::vector<std::string>& files) {
    const fs::path params = dir / "params.txt";
    fs::create_directories(dir / "user");
    fptest::writeFile(params, command.params);
    std::vector<std::string> argv = {"env",
                                     "KV_STD_USERDATA=" + (dir / "user").string(),
                                     (fptest::binaryDir() / "bin" / "fphost").string(),
                                     "batch",
                                     command.name,
                                     "--params",
                                     params.string(),
                                     "-o",
                                     (dir / command.name).string()};
    for (const std::string& file : files)
        argv.push_back((dir / file).string());
    return fptest::runProgram(argv);
}

const std::string kWarning =
    ": warning: Operators with a wrong number of operands were read by their last operands, "
    "missing numbers taken as 0: page 1: ";

} // namespace

TEST(BatchOperandCounts, EveryCommandReadsThemAsGhostscriptAndWarnsNamingThePage) {
    fptest::TempDir dir;
    const auto made = fptest::runPythonScript(kMakeFiles, {dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        // The input as Ghostscript draws it.
        const std::vector<Drawn> input = drawnBy(dir / c.file, dir.path());
        if (c.drawn == Drawing::Painted)
            EXPECT_TRUE(input.back().middle.is(c.ghostscript)) << input.back().middle;
    }
    std::vector<std::string> files;
    for (const Case& c : kCases)
        files.push_back(c.file);
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        const fs::path out = dir / command.name;
        const auto r = runCommand(dir.path(), command, files);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.file);
            const std::string file = (dir / c.file).string();
            const std::string warned = file + kWarning + c.first + "\n";
            const size_t at = r.out.find(warned);
            EXPECT_NE(at, std::string::npos) << r.out;
            EXPECT_EQ(r.out.find(file + kWarning, at + 1), std::string::npos) << "warned twice";
            EXPECT_NE(r.out.find(file + ": done"), std::string::npos) << r.out;
            const fs::path written = out / c.file;
            ASSERT_TRUE(fs::exists(written)) << r.out;
            const auto check = fptest::runProgram({"qpdf", "--check", written.string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            for (const Drawn& d : drawnBy(written, dir.path())) {
                // The coating's form covers the page's middle.
                if (std::string(command.name) == "KRVS_BATCH_Varnish_21")
                    break;
                if (!command.rewrites) {
                    if (std::string(d.reader) == "Ghostscript" && c.drawn == Drawing::Painted)
                        EXPECT_TRUE(d.middle.is(c.ghostscript)) << "draws " << d.middle;
                    continue;
                }
                if (c.drawn == Drawing::Unpainted)
                    EXPECT_TRUE(d.middle.white()) << d.reader << " draws " << d.middle;
                else
                    EXPECT_TRUE(d.middle.is(c.read)) << d.reader << " draws " << d.middle;
            }
            // What the colour conversion wrote reads in MuPDF without a complaint.
            if (command.rewrites) {
                const auto mu = fptest::runProgram(
                    {"mutool", "draw", "-o", (dir / "check.png").string(), written.string()});
                EXPECT_FALSE(complains(mu.out)) << mu.out;
            }
        }
    }
}

namespace {

// Text operators that readers draw apart, each between two shown lines of text over a process
// and a spot fill (so that trapping has edges to trap and the colour conversion converts): a font
// without its name (MuPDF gives the text a font of its own, poppler stops drawing the stream,
// Ghostscript keeps the font before), spacings short their number, a render mode out of range
// (Ghostscript fills the text, MuPDF and poppler draw nothing).
const std::string kMakeTextFiles = kPdfFile + R"(
import sys
d = sys.argv[1]
def write(name, op):
    content = ('1 0 0 0 k 10 10 180 180 re f /Sp cs 1 sc 10 10 60 60 re f '
               'BT /F1 14 Tf 0 1 0 0 k 20 150 Td (Before it) Tj %s 0 -40 Td (After it) Tj '
               '0 -40 Td (And on) Tj ET' % op)
    res = ('<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> '
           '/ColorSpace << /Sp [/Separation /PANTONE#20185#20C /DeviceCMYK << /FunctionType 2 '
           '/Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.9 0.8 0] /N 1 >>] >> >>')
    objs = ['<< /Type /Catalog /Pages 2 0 R >>',
            '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R '
            '/Resources %s >>' % res,
            '<< /Length %d >>\nstream\n%s\nendstream' % (len(content), content)]
    open(d + '/' + name, 'wb').write(pdf(objs))
for name, op in [a.split('=', 1) for a in sys.argv[2:]]:
    write(name, op)
)";

struct TextCase {
    const char* file;
    const char* op; // between the first and the second line of text
};

const TextCase kTextCases[] = {
    {"tf_no_name.pdf", "24 Tf"},  {"tf_four_numbers.pdf", "1 0 0 24 Tf"},
    {"tf_bare.pdf", "Tf"},        {"tf_mangled_number.pdf", "1n24 Tf"},
    {"tf_no_size.pdf", "/F1 Tf"}, {"tz_short.pdf", "Tz"},
    {"tl_short.pdf", "TL"},       {"ts_short.pdf", "Ts"},
    {"tc_short.pdf", "Tc"},       {"tw_short.pdf", "Tw"},
    {"tc_two.pdf", "1 2 Tc"},     {"td_short.pdf", "5 Td"},
    {"tr_short.pdf", "Tr"},       {"tr_nine.pdf", "9 Tr"},
    {"tr_negative.pdf", "-1 Tr"},
};

// What mutool says drawing the file (its build's lack of colour management aside), line by line.
std::set<std::string> mutoolSays(const fs::path& pdf, const fs::path& dir) {
    const auto r = fptest::runProgram(
        {"mutool", "draw", "-q", "-o", (dir / "said.png").string(), pdf.string()});
    std::set<std::string> said;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("ICC support") == std::string::npos)
            said.insert(line);
    return said;
}

std::string popplerText(const fs::path& pdf, const fs::path& dir) {
    const fs::path out = dir / "text.txt";
    fs::remove(out);
    fptest::runProgram({"pdftotext", "-q", pdf.string(), out.string()});
    return fs::exists(out) ? fptest::readFile(out) : "(no text)";
}

} // namespace

// Every command gives each reader the page it drew: the colour conversion (and the spot run and
// trapping's own conversion, which share its writer) writes such an operator back as the file had
// it, trapping, which states text anew, leaves the page untrapped and says so, the coating adds
// its form over the content as it stands.
TEST(BatchOperandCounts, TextOperatorsThatReadersDrawApartDrawAsTheFileDrew) {
    fptest::TempDir dir;
    std::vector<std::string> args = {dir.path().string()};
    for (const TextCase& c : kTextCases)
        args.push_back(std::string(c.file) + "=" + c.op);
    const auto made = fptest::runPythonScript(kMakeTextFiles, args);
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::vector<std::string> files;
    for (const TextCase& c : kTextCases)
        files.push_back(c.file);
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        const fs::path out = dir / command.name;
        const auto r = runCommand(dir.path(), command, files);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const bool traps = std::string(command.name) == "KRVS_BATCH_Trap_21";
        for (const TextCase& c : kTextCases) {
            SCOPED_TRACE(c.op);
            const fs::path input = dir / c.file, written = out / c.file;
            EXPECT_NE(r.out.find(input.string() + ": done"), std::string::npos) << r.out;
            ASSERT_TRUE(fs::exists(written)) << r.out;
            if (traps)
                EXPECT_NE(r.out.find(input.string() + ": warning: Page 1: The page was left "
                                                      "untrapped: readers draw its text "
                                                      "operators apart"),
                          std::string::npos)
                    << r.out;
            EXPECT_EQ(mutoolSays(written, dir.path()), mutoolSays(input, dir.path()));
            EXPECT_EQ(popplerText(written, dir.path()), popplerText(input, dir.path()));
        }
    }
}

namespace {

// Pages whose text stands outside a text object, or a text object inside another, each over a
// process and a spot fill: MuPDF, poppler and Ghostscript draw such text apart (Ghostscript
// begins a line move outside a text object from the origin, poppler a form's text from the
// origin, Ghostscript brings the text position back with Q and the others do not; a clip of a
// text object begun inside another each ends elsewhere). Beside them, pages every reader draws
// alike: an ET that ends no text object, a text object over two content streams, one inside a
// form. A case is "name|content|form content" ("|" in neither; "@" stands for a first line of
// text in its own text object), a content of two streams split at "^".
const std::string kMakeTextObjectFiles = kPdfFile + R"(
import sys
d = sys.argv[1]
fill = '1 0 0 0 k 10 10 180 180 re f /Sp cs 1 sc 10 10 60 60 re f 0 1 0 0 k '
font = '<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>'
before = 'BT /F1 14 Tf 20 150 Td (Before it) Tj ET'
for name, content, form in [a.replace('@', before).split('|', 2) for a in sys.argv[2:]]:
    streams = (fill + content).split('^')
    # A form "T3:procedure" is instead the procedure of the one glyph, a, of a Type 3 font /T3;
    # "P:cell" the cell of a tiling pattern /P, "M:content" the group of the soft mask of /GS,
    # either followed by "|form" for the content of /Fm.
    glyph = form[3:] if form.startswith('T3:') else None
    cell = form[2:] if form.startswith('P:') else None
    mask = form[2:] if form.startswith('M:') else None
    beside = ''
    if cell is not None:
        cell, _, beside = cell.partition('|')
    if mask is not None:
        mask, _, beside = mask.partition('|')
    fonts = font
    if glyph is not None:
        form = ''
        fonts = font[:-2] + '/T3 %d 0 R >>' % (6 + len(streams))
    others = ''
    if cell is not None or mask is not None:
        form = beside
        others = ('/Pattern << /P %d 0 R >>' if cell is not None else
                  '/ExtGState << /GS << /SMask << /S /Luminosity /G %d 0 R >> >> >>') % (
                      5 + len(streams))
    res = ('<< /Font %s /XObject << /Fm %d 0 R >> /ColorSpace << /Sp [/Separation '
           '/PANTONE#20185#20C /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] '
           '/C1 [0 0.9 0.8 0] /N 1 >>] >> %s >>' % (fonts, 4 + len(streams), others))
    kids = ' '.join('%d 0 R' % (4 + i) for i in range(len(streams)))
    objs = ['<< /Type /Catalog /Pages 2 0 R >>',
            '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [%s] '
            '/Resources %s >>' % (kids, res)]
    for s in streams:
        objs.append('<< /Length %d >>\nstream\n%s\nendstream' % (len(s), s))
    objs.append('<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font %s >> '
                '/Length %d >>\nstream\n%s\nendstream' % (font, len(form), form))
    if cell is not None:
        objs.append('<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 200 200] '
                    '/XStep 200 /YStep 200 /Resources << /Font %s >> /Length %d >>\n'
                    'stream\n%s\nendstream' % (font, len(cell), cell))
    if mask is not None:
        objs.append('<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S '
                    '/Transparency /CS /DeviceGray >> /Resources << /Font %s >> /Length %d >>\n'
                    'stream\n%s\nendstream' % (font, len(mask), mask))
    if glyph is not None:
        objs.append('<< /Length %d >>\nstream\n%s\nendstream' % (len(glyph), glyph))
        objs.append('<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] '
                    '/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a %d 0 R >> '
                    '/Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 '
                    '/LastChar 97 /Widths [1000] /Resources << >> >>' % (len(objs)))
    open(d + '/' + name, 'wb').write(pdf(objs))
)";

struct TextObjectCase {
    const char* file;
    const char* content;
    const char* form;
    const char* refused; // what every command says refusing the page; null: done
};

const TextObjectCase kTextObjectCases[] = {
    {"td_outside.pdf", "@ 0 -40 Td (After it) Tj", "", "0 -40 Td (not allowed here)"},
    {"td_leading_outside.pdf", "@ 0 -40 TD (After it) Tj", "", "0 -40 TD (not allowed here)"},
    {"tm_outside.pdf", "@ 1 0 0 1 20 110 Tm (After it) Tj", "",
     "1 0 0 1 20 110 Tm (not allowed here)"},
    {"next_line_outside.pdf", "40 TL @ T* (After it) Tj", "", "T* (not allowed here)"},
    {"shown_outside.pdf", "@ (After it) Tj", "", "(After it) Tj (not allowed here)"},
    {"shown_array_outside.pdf", "@ [(After) -250 (it)] TJ", "",
     "[ (After) -250 (it) ] TJ (not allowed here)"},
    {"quote_outside.pdf", "40 TL @ (After it) '", "", "(After it) ' (not allowed here)"},
    {"double_quote_outside.pdf", "40 TL @ 1 0 (After it) \"", "",
     "1 0 (After it) \" (not allowed here)"},
    {"before_any_object.pdf", "/F1 14 Tf 20 150 Td (Before it) Tj", "",
     "20 150 Td (not allowed here)"},
    {"nested_object.pdf", "BT /F1 14 Tf 20 150 Td (Before it) Tj BT 20 110 Td (After it) Tj ET ET",
     "", "BT (not allowed here)"},
    {"form_outside.pdf", "/Fm Do", "@ 0 -40 Td (After it) Tj", "0 -40 Td (not allowed here)"},
    {"end_alone.pdf", "ET @ ET", "", nullptr},
    {"over_two_streams.pdf", "BT /F1 14 Tf 20 150 Td ^ (Before it) Tj 0 -40 Td (After it) Tj ET",
     "", nullptr},
    {"form_inside.pdf", "/Fm Do", "@", nullptr},
};

} // namespace

namespace {

// Every command refuses the refused cases, naming the page and what it refuses, and writes
// nothing; it does the others, each reader drawing the result as it drew the file, qpdf finding
// nothing wrong, and the result run again is written as it was read.
void expectOneVerdictByEveryCommand(const std::vector<TextObjectCase>& cases) {
    fptest::TempDir dir;
    std::vector<std::string> args = {dir.path().string()};
    for (const TextObjectCase& c : cases)
        args.push_back(std::string(c.file) + "|" + c.content + "|" + c.form);
    const auto made = fptest::runPythonScript(kMakeTextObjectFiles, args);
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (const TextObjectCase& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path input = dir / c.file;
        const std::set<std::string> inputSays = mutoolSays(input, dir.path());
        const std::string inputText = popplerText(input, dir.path());
        for (const Command& command : kCommands) {
            SCOPED_TRACE(command.name);
            const fs::path out = dir / command.name;
            const auto r = runCommand(dir.path(), command, {c.file});
            const fs::path written = out / c.file;
            if (c.refused) {
                EXPECT_EQ(r.exitCode, 1) << r.out;
                const std::string said =
                    input.string() +
                    ": error: The page content could not be read: page 1: " + c.refused + "\n";
                EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
                EXPECT_FALSE(fs::exists(written));
                continue;
            }
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_NE(r.out.find(input.string() + ": done"), std::string::npos) << r.out;
            EXPECT_TRUE(fs::exists(written)) << r.out;
            if (!fs::exists(written))
                continue;
            // Trapping writes no segment that draws nothing: MuPDF may have less to say.
            const std::set<std::string> says = mutoolSays(written, dir.path());
            EXPECT_TRUE(std::includes(inputSays.begin(), inputSays.end(), says.begin(), says.end()))
                << ::testing::PrintToString(says);
            if (std::string(command.name) != "KRVS_BATCH_Trap_21")
                EXPECT_EQ(says, inputSays);
            EXPECT_EQ(popplerText(written, dir.path()), inputText);
            const auto check = fptest::runProgram({"qpdf", "--check", written.string()});
            EXPECT_EQ(check.exitCode, 0) << check.out;
            // The result read again: nothing left to do, written as it was read.
            const fs::path again = dir / "again";
            fs::create_directories(again);
            fs::rename(written, again / c.file);
            const auto second = runCommand(dir.path(), command, {"again/" + std::string(c.file)});
            EXPECT_EQ(second.exitCode, 0) << second.out;
            EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
            fs::remove(again / c.file);
            fs::remove_all(out / "again");
        }
    }
}

} // namespace

// One verdict per file: every command refuses a page whose text stands outside a text object
// (or whose text object begins inside another), naming the page and the operator, and writes
// nothing; the pages every reader draws alike every command does, each reader drawing the
// result as it drew the file.
TEST(BatchTextObjects, TextOutsideItsObjectIsRefusedByEveryCommandAlike) {
    expectOneVerdictByEveryCommand(
        std::vector<TextObjectCase>(std::begin(kTextObjectCases), std::end(kTextObjectCases)));
}

// Operators out of the state they belong to: what MuPDF, poppler and Ghostscript draw alike (a
// form or an image inside a text object, painting or closing with no path, a segment with no
// current point outside a text object) every command does; what they draw apart (a segment or
// clip with no path inside a text object, a form or image drawn there after text that clips or
// with a path open since before it, a save or restore there that a clip or the text object
// cuts, the short device names as a colour space) every command refuses.
TEST(BatchTextObjects, OperatorsOutOfTheirStateGetOneVerdictFromEveryCommand) {
    const std::string image = "BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 00804080> EI";
    const std::string inText = "BT /F1 14 Tf 20 150 Td (Before it) Tj ";
    const std::string form = "0 0 1 0 k 100 100 50 50 re f";
    const std::string doneForm = "10 10 l BT /F1 14 Tf 20 150 Td (Before it) Tj f h ET";
    const std::string drawn = "BT /F1 14 Tf 20 150 Td /Fm Do (Before it) Tj ET";
    const std::string formAfterText = inText + "/Fm Do (After it) Tj ET";
    const std::string overTwoStreams = inText + "^ /Fm Do (After it) Tj ET";
    const std::string inlined = inText + "(After it) Tj q 50 0 0 50 60 60 cm " + image + " Q ET";
    const std::string painted = inText + "f S n (After it) Tj ET";
    const std::string closed = "h " + inText + "h (After it) Tj ET";
    const std::string segments = "10 10 l 100 100 l 10 100 l f 50 50 50 50 90 90 c S";
    const std::string segmentInText = inText + "50 50 l 100 100 l (After it) Tj ET";
    const std::string clip = inText + "W n (After it) Tj ET";
    const std::string afterClip = "BT /F1 40 Tf 7 Tr 20 100 Td (Clip) Tj /Fm Do ET";
    const std::string carried = "10 10 m " + inText + image + " ET 20 20 l f";
    const std::string saveAfterClip = "BT /F1 40 Tf 7 Tr 20 100 Td (Clip) Tj q Q ET";
    const std::string restored = "q " + inText + "Q ET Q";
    const std::string gray = "/G cs 0.5 sc 10 10 100 100 re f";
    const std::string endInPath = "10 10 m 100 100 l ET 100 10 l f " + inText + "ET";
    const std::string movedInSave = inText + "q 1 0 0 1 20 110 Tm (Inside) Tj Q (After it) Tj ET";
    const std::string widthInText = inText + "0 0 d0 0 -40 Td (After it) Tj ET";
    const std::string boxInText = inText + "0 0 0 0 10 10 d1 0 -40 Td (After it) Tj ET";
    const std::string psInText = inText + "(x) PS 0 -40 Td (After it) Tj ET";
    const std::string glyphs = "BT /T3 40 Tf 20 20 Td (a) Tj ET";
    const std::string clipForm = "BT /F1 40 Tf 20 100 Td (Clip) Tj " + image + " ET";
    const std::string strayPath = "BT 10 10 m 100 10 l 10 100 l /F1 9 Tf (a) Tj ET /Fm Do";
    const std::string realMode = inText + "1.5 Tr (After it) Tj ET";
    const std::string filled = "/Pattern cs /P scn 10 10 100 100 re f";
    const std::string cellUnderClip = "7 Tr " + filled;
    const std::string clipAfterCell = "/Pattern cs /P scn 7 Tr 10 10 100 100 re f";
    const std::string clipEndedBefore = "4 Tr /Pattern cs /P scn 0 Tr 10 10 100 100 re f";
    const std::string keptClipEndedBefore = "7 Tr /Pattern cs /P scn 0 Tr 10 10 100 100 re f";
    const std::string cellUnderLeading = "40 TL " + filled;
    const std::string cellClip = "P:0 g " + clipForm;
    const std::string cellLeading = "P:0 g BT /F1 14 Tf 20 150 Td q T* Q (After it) ' ET";
    const std::string patternText = "/Pattern cs /P scn 40 TL BT /F1 40 Tf 20 100 Td (X) Tj ET";
    const std::string maskClip = "M:1 g " + clipForm;
    const std::string maskLeading = "M:1 g BT /F1 14 Tf 20 150 Td q T* Q (After it) ' ET";
    const std::string glyphClip = "T3:1000 0 d0 BT /F1 400 Tf 0 100 Td (c) Tj " + image + " ET";
    const std::string glyphLeading = "T3:1000 0 d0 BT /F1 400 Tf 0 900 Td q T* Q (c) ' ET";
    const std::string invisibleCell = "3 Tr " + filled;
    const std::string cellText = "P:0 g BT /F1 40 Tf 20 100 Td (XW) Tj ET";
    const std::string cellOwnMode = "P:0 g 0 Tr BT /F1 40 Tf 20 100 Td (XW) Tj ET";
    const std::string strokedGlyph = "BT /T3 100 Tf 1 Tr 20 50 Td (a) Tj ET";
    // The page fills in magenta: a glyph taking the colour is stroked in it alike.
    const std::string strokedGlyphOneColour = "0 1 0 0 K " + strokedGlyph;
    const std::string glyphText = "T3:1000 0 0 0 1000 1000 d1 BT /F1 800 Tf 0 100 Td (W) Tj ET";
    const std::string glyphOwnMode =
        "T3:1000 0 0 0 1000 1000 d1 BT 0 Tr /F1 800 Tf 0 100 Td (W) Tj ET";
    const std::string formUnderPattern = cellText + "|3 Tr 10 10 100 100 re f";
    const std::string formUnderMask = maskClip + "|7 Tr 10 10 100 100 re f";
    const std::string formUnderMaskFilling = maskClip + "|0 Tr 10 10 100 100 re f";
    const std::string strokedApart = "1 0 0 0 k 0 0 1 0 K BT /T3 100 Tf 1 Tr 20 50 Td (a) Tj ET";
    const std::string filledStrokedApart =
        "1 0 0 0 k 0 0 1 0 K BT /T3 100 Tf 2 Tr 20 50 Td (a) Tj ET";
    const std::string strokedAlike = "1 0 0 0 k 1 0 0 0 K BT /T3 100 Tf 1 Tr 20 50 Td (a) Tj ET";
    const std::string invisibleType3 = "BT /T3 100 Tf 3 Tr 20 50 Td (a) Tj ET";
    const std::string strokedClipType3 = "BT /T3 100 Tf 5 Tr 20 50 Td (a) Tj ET";
    const std::string filledGlyph = "T3:1000 0 0 0 1000 1000 d1 100 100 800 800 re f";
    const std::string ownGlyph = "T3:1000 0 d0 0 1 0 0 k 100 100 800 800 re f";
    const std::string bareGlyph = "T3:1000 0 d0 100 100 800 800 re f";
    const auto type3Text = [](int mode, const std::string& glyph) {
        return "(a) Tj " + fptest::type3Text(mode, glyph);
    };
    const std::string type3Apart1 = type3Text(1, ", its glyph /a taking fill and stroke colours set apart");
    const std::string type3Apart2 = type3Text(2, ", its glyph /a taking fill and stroke colours set apart");
    const std::string type3Own = type3Text(1, ", its glyph /a of colours of its own");
    const std::string type3Bare = type3Text(3, ", its glyph /a of no colour of its own");
    const std::string type3Clip = type3Text(5, "");
    const std::string maskGlyph = "T3:1000 0 d0 1000 0 0 1000 0 0 cm BI /W 1 /H 1 /IM true "
                                  "/F /AHx ID 00> EI";
    const std::string type3Mask =
        type3Text(0, ", its glyph /a painting an image mask in no colour of its own");
    const std::string maskGlyphText = "BT /T3 100 Tf 20 50 Td (a) Tj ET";
    const std::string maskGlyphBlack = "0 g " + maskGlyphText;
    const std::string maskGlyphFontBefore = "0 0 1 0 k /T3 100 Tf ^ BT 20 50 Td (a) Tj ET";
    const std::string cellNextStream = "/Pattern cs /P scn ^ 3 Tr 10 10 100 100 re f";
    const std::vector<TextObjectCase> cases = {
        {"form_in_text.pdf", drawn.c_str(),
         "BT /F1 10 Tf 5 5 Td (Form) Tj ET 0 0 1 0 k 100 100 50 50 re f", nullptr},
        {"inline_in_text.pdf", inlined.c_str(), "", nullptr},
        {"painted_in_text.pdf", painted.c_str(), "", nullptr},
        {"closed_no_path.pdf", closed.c_str(), "", nullptr},
        {"segments_no_point.pdf", segments.c_str(), "", nullptr},
        {"form_done.pdf", "/Fm Do", doneForm.c_str(), nullptr},
        {"end_in_path.pdf", endInPath.c_str(), "", nullptr},
        {"moved_in_save.pdf", movedInSave.c_str(), "", "(After it) Tj (not allowed here)"},
        {"segment_in_text.pdf", segmentInText.c_str(), "", "50 50 l (not allowed here)"},
        {"clip_in_text.pdf", clip.c_str(), "", "W (not allowed here)"},
        {"form_after_clip.pdf", afterClip.c_str(), form.c_str(), "/Fm Do (not allowed here)"},
        {"form_after_text.pdf", formAfterText.c_str(), form.c_str(), "/Fm Do (not allowed here)"},
        {"form_after_text_over_two_streams.pdf", overTwoStreams.c_str(), form.c_str(),
         "/Fm Do (not allowed here)"},
        {"inline_path_carried.pdf", carried.c_str(), "", "BI (not allowed here)"},
        {"save_after_clip.pdf", saveAfterClip.c_str(), "", "q (not allowed here)"},
        {"restore_in_text.pdf", restored.c_str(), "", "Q (not allowed here)"},
        {"short_gray_name.pdf", gray.c_str(), "", "ColorSpace Resource /G missing"},
        {"form_refused.pdf", "/Fm Do", "BT 10 10 l ET", "10 10 l (not allowed here)"},
        // The glyph operators and PS, which every reader passes over outside a glyph's
        // procedure, in a text object too; in a procedure after what it paints, or twice.
        {"width_in_text.pdf", widthInText.c_str(), "", nullptr},
        {"box_in_text.pdf", boxInText.c_str(), "", nullptr},
        {"ps_in_text.pdf", psInText.c_str(), "", nullptr},
        {"width_on_page.pdf", "0 0 d0 0 0 0 0 10 10 d1 @", "", nullptr},
        {"glyph_box_last.pdf", glyphs.c_str(), "T3:0 0 1000 1000 re f 1000 0 0 0 1000 1000 d1",
         nullptr},
        {"glyph_width_twice.pdf", glyphs.c_str(),
         "T3:1000 0 0 0 1000 1000 d1 1000 0 d0 0 0 1000 1000 re f", nullptr},
        // A form begins with the render mode and leading it is drawn with, and with a path left
        // unpainted in a text object.
        {"form_under_clip.pdf", "7 Tr /Fm Do", clipForm.c_str(), "BI (not allowed here)"},
        {"form_under_fill.pdf", "0 Tr /Fm Do", clipForm.c_str(), nullptr},
        {"form_leading.pdf", "40 TL /Fm Do", "BT /F1 14 Tf 20 150 Td q T* Q (After it) ' ET",
         "(After it) ' (not allowed here)"},
        {"form_stray_path.pdf", strayPath.c_str(), "1 0 0 0 k 150 150 30 30 re f",
         "f (not allowed here)"},
        // A tiling pattern's cell is drawn with the render mode and leading of where it paints
        // by MuPDF, with none by poppler and Ghostscript; a soft mask with those of its gs by
        // all three; a Type 3 glyph with those of its text by poppler and Ghostscript, with none
        // by MuPDF. What those tell apart is refused wherever it stands.
        {"cell_under_clip.pdf", cellUnderClip.c_str(), cellClip.c_str(),
         "(Clip) Tj (in render mode 7 where it is drawn, which readers take apart)"},
        {"cell_clip_set_after.pdf", clipAfterCell.c_str(), cellClip.c_str(),
         "(Clip) Tj (in render mode 7 where it is drawn, which readers take apart)"},
        {"cell_clip_ended_before.pdf", clipEndedBefore.c_str(), cellClip.c_str(),
         nullptr},
        {"cell_kept_clip_ended_before.pdf", keptClipEndedBefore.c_str(), cellClip.c_str(),
         nullptr},
        {"cell_leading.pdf", cellUnderLeading.c_str(), cellLeading.c_str(),
         "(After it) ' (not allowed here)"},
        {"cell_of_text_leading.pdf", patternText.c_str(), cellLeading.c_str(),
         "(After it) ' (not allowed here)"},
        {"mask_under_clip.pdf", "7 Tr /GS gs 10 10 100 100 re f", maskClip.c_str(),
         "BI (not allowed here)"},
        {"mask_clip_set_after.pdf", "/GS gs 7 Tr 10 10 100 100 re f", maskClip.c_str(),
         "(Clip) Tj (in render mode 7 where it is drawn, which readers take apart)"},
        {"mask_clip_ended_before.pdf", "7 Tr /GS gs 0 Tr 10 10 100 100 re f", maskClip.c_str(),
         "BI (not allowed here)"},
        {"mask_leading.pdf", "40 TL /GS gs 10 10 100 100 re f", maskLeading.c_str(),
         "(After it) ' (not allowed here)"},
        {"glyph_under_clip.pdf", "BT /T3 40 Tf 7 Tr 20 20 Td (a) Tj ET", glyphClip.c_str(),
         "(c) Tj (in render mode 7 where it is drawn, which readers take apart)"},
        {"glyph_leading.pdf", "BT /T3 40 Tf 40 TL 20 20 Td (a) Tj ET", glyphLeading.c_str(),
         "(c) ' (not allowed here)"},
        // Operands of another kind than the operator takes: poppler passes over a real render
        // mode or cap, MuPDF and Ghostscript take it as an integer.
        {"real_render_mode.pdf", realMode.c_str(), "", "1.5 Tr (operand count or type)"},
        {"real_line_cap.pdf", "2.5 J 20 w 30 30 m 170 170 l S", "", "2.5 J (operand count or type)"},
        {"name_as_coordinate.pdf", "/x 10 m 100 100 l 10 100 l f", "",
         "/x 10 m (operand count or type)"},
        {"glyph_no_leading.pdf", "BT /T3 40 Tf 0 TL 20 20 Td (a) Tj ET", glyphLeading.c_str(),
         nullptr},
        // Text of a cell or glyph in a render mode it takes from where it is drawn (MuPDF
        // draws a cell's so, a glyph's in mode 0; poppler and Ghostscript the other way round),
        // and a form painting with the pattern or soft mask it is drawn with in a mode of its own.
        {"cell_text_invisible.pdf", invisibleCell.c_str(), cellText.c_str(),
         "(XW) Tj (in render mode 3 where it is drawn, which readers take apart)"},
        {"cell_text_own_mode.pdf", invisibleCell.c_str(), cellOwnMode.c_str(), nullptr},
        {"glyph_text_stroked.pdf", strokedGlyph.c_str(), glyphText.c_str(),
         "(W) Tj (in render mode 1 where it is drawn, which readers take apart)"},
        {"glyph_text_own_mode.pdf", strokedGlyphOneColour.c_str(), glyphOwnMode.c_str(),
         nullptr},
        {"form_under_pattern.pdf", "/Pattern cs /P scn /Fm Do",
         formUnderPattern.c_str(),
         "(XW) Tj (in render mode 3 where it is drawn, which readers take apart)"},
        {"form_under_mask.pdf", "/GS gs /Fm Do", formUnderMask.c_str(),
         "(Clip) Tj (in render mode 7 where it is drawn, which readers take apart)"},
        {"form_under_mask_filling.pdf", "/GS gs /Fm Do",
         formUnderMaskFilling.c_str(), nullptr},
        // Type 3 text in a mode other than 0 where readers draw its glyphs apart (by colour in
        // the stroking modes, by clip in 4 to 7, a d0 glyph of no colour in mode 3) and where
        // they draw them alike.
        {"type3_stroked_apart.pdf", strokedApart.c_str(), filledGlyph.c_str(),
         type3Apart1.c_str()},
        {"type3_filled_stroked_apart.pdf", filledStrokedApart.c_str(), filledGlyph.c_str(),
         type3Apart2.c_str()},
        {"type3_stroked_one_colour.pdf", strokedAlike.c_str(), filledGlyph.c_str(), nullptr},
        {"type3_own_colour_stroked.pdf", strokedAlike.c_str(), ownGlyph.c_str(),
         type3Own.c_str()},
        {"type3_own_colour_filled_stroked.pdf", filledStrokedApart.c_str(), ownGlyph.c_str(),
         nullptr},
        {"type3_invisible_no_colour.pdf", invisibleType3.c_str(), bareGlyph.c_str(),
         type3Bare.c_str()},
        {"type3_invisible_d1.pdf", invisibleType3.c_str(), filledGlyph.c_str(), nullptr},
        {"type3_stroked_clipping.pdf", strokedClipType3.c_str(), ownGlyph.c_str(),
         type3Clip.c_str()},
        // A soft mask's group painting with the colour it is drawn with: MuPDF takes the
        // colour of where it masks, poppler and Ghostscript that of its gs. Refused where the
        // two differ (the page set magenta before the gs).
        {"mask_fill_apart.pdf", "/GS gs 0 0 1 0 k 10 10 180 180 re f", "M:10 10 100 100 re f",
         "f (with the fill colour of where its soft mask is drawn, which readers take apart)"},
        {"mask_stroke_apart.pdf", "/GS gs 0 0 1 0 K 10 10 m 190 190 l S",
         "M:40 w 20 20 m 150 150 l S",
         "S (with the stroke colour of where its soft mask is drawn, which readers take apart)"},
        {"mask_text_apart.pdf", "/GS gs 0 0 1 0 k 10 10 180 180 re f",
         "M:BT /F1 60 Tf 20 80 Td (XW) Tj ET",
         "(XW) Tj (with the fill colour of where its soft mask is drawn, which readers take "
         "apart)"},
        {"form_under_mask_colour.pdf", "/GS gs /Fm Do",
         "M:10 10 100 100 re f|0 0 1 0 k 10 10 180 180 re f",
         "f (with the fill colour of where its soft mask is drawn, which readers take apart)"},
        {"mask_fill_same.pdf", "/GS gs 10 10 180 180 re f", "M:10 10 100 100 re f", nullptr},
        {"mask_fill_other_side.pdf", "/GS gs 0 0 1 0 K 10 10 180 180 re f",
         "M:10 10 100 100 re f", nullptr},
        {"mask_fill_own.pdf", "/GS gs 0 0 1 0 k 10 10 180 180 re f", "M:1 g 10 10 100 100 re f",
         nullptr},
        // The image mask of a d0 glyph that sets no colour before it: MuPDF paints it black,
        // poppler and Ghostscript in the fill colour (magenta here).
        {"type3_mask_glyph_coloured.pdf", maskGlyphText.c_str(), maskGlyph.c_str(),
         type3Mask.c_str()},
        {"type3_mask_glyph_black.pdf", maskGlyphBlack.c_str(), maskGlyph.c_str(), nullptr},
        // A page's streams go on from each other: a font, pattern or soft mask set in one paints
        // in the next with the colours in force there.
        {"type3_mask_glyph_font_before.pdf", maskGlyphFontBefore.c_str(), maskGlyph.c_str(),
         type3Mask.c_str()},
        {"cell_text_next_stream.pdf", cellNextStream.c_str(), cellText.c_str(),
         "(XW) Tj (in render mode 3 where it is drawn, which readers take apart)"},
        {"mask_fill_next_stream.pdf", "0 g /GS gs ^ 0 0 1 0 k 10 10 180 180 re f",
         "M:10 10 100 100 re f",
         "f (with the fill colour of where its soft mask is drawn, which readers take apart)"},
        {"mask_fill_colour_before_stream.pdf", "0 0 1 0 k ^ /GS gs 10 10 180 180 re f",
         "M:10 10 100 100 re f", nullptr},
    };
    expectOneVerdictByEveryCommand(cases);
}

// A render mode set after a 7 Tr and before any text is what a tiling pattern's cell painted in
// between inherits (MuPDF draws the cell with it): the colour conversion's result draws in MuPDF
// as the result of the same page without the two modes, as the file itself does.
TEST(BatchTextObjects, ARenderModeAfterAKeptClipModeReachesTheCellPaintedBeforeText) {
    const std::string image = "BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 00804080> EI";
    const std::string cell = "P:0 g BT /F1 40 Tf 20 100 Td (Clip) Tj " + image + " ET";
    fptest::TempDir dir;
    const auto made = fptest::runPythonScript(
        kMakeTextObjectFiles,
        {dir.path().string(), "modes.pdf|7 Tr /Pattern cs /P scn 0 Tr 10 10 100 100 re f|" + cell,
         "plain.pdf|/Pattern cs /P scn 10 10 100 100 re f|" + cell});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const Command& conversion = kCommands[0];
    const auto r = runCommand(dir.path(), conversion, {"modes.pdf", "plain.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path out = dir / conversion.name;
    const auto drawn = fptest::runProgram({fptest::python3(), "-c", R"(
import subprocess, sys, tempfile
import numpy as np
from PIL import Image
def draw(f):
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(['mutool', 'draw', '-q', '-r', '36', '-o', d + '/p.png', f], check=True,
                       stderr=subprocess.DEVNULL)
        return np.asarray(Image.open(d + '/p.png').convert('L'), dtype=float)
for a, b in [(sys.argv[1], sys.argv[2]), (sys.argv[3], sys.argv[4])]:
    print('same' if np.abs(draw(a) - draw(b)).max() == 0 else 'apart')
)",
                                           (dir / "modes.pdf").string(),
                                           (dir / "plain.pdf").string(),
                                           (out / "modes.pdf").string(),
                                           (out / "plain.pdf").string()});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.out;
    // The file draws as its plain twin, and so does its result.
    EXPECT_EQ(drawn.out, "same\nsame\n");
}

namespace {

// Draws each pair of files (arguments two by two) in MuPDF, poppler and Ghostscript at 36 dpi
// and says for each reader whether the two draw alike ("same": no sample more than 8 apart).
const char* const kDrawTwinsInThreeReaders = R"(
import subprocess, sys, tempfile
import numpy as np
from PIL import Image
def draw(f, how):
    with tempfile.TemporaryDirectory() as d:
        if how == 'mupdf':
            subprocess.run(['mutool', 'draw', '-q', '-r', '36', '-o', d + '/p.png', f],
                           check=True, stderr=subprocess.DEVNULL)
        elif how == 'poppler':
            subprocess.run(['pdftoppm', '-r', '36', '-png', '-singlefile', f, d + '/p'],
                           check=True, stderr=subprocess.DEVNULL)
        else:
            subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m',
                            '-r36', '-sOutputFile=' + d + '/p.png', f], check=True,
                           stderr=subprocess.DEVNULL)
        return np.asarray(Image.open(d + '/p.png').convert('RGB'), dtype=float)
args = sys.argv[1:]
for i in range(0, len(args), 2):
    for how in ['mupdf', 'poppler', 'gs']:
        apart = np.abs(draw(args[i], how) - draw(args[i + 1], how)).max() > 8
        print(args[i].split('/')[-2] + '/' + args[i].split('/')[-1], how,
              'apart' if apart else 'same')
)";

// A page (content, and what its form, cell, mask or glyph draws: kMakeTextObjectFiles) and its
// twin, which draws alike by another road.
struct TwinPair {
    std::string file, content, drawn, twin, twinDrawn;
};

// Each file and its twin draw alike in MuPDF, poppler and Ghostscript, and so do their results
// of the colour conversion.
void expectTwinsDrawAlike(const std::vector<TwinPair>& pairs) {
    fptest::TempDir dir;
    std::vector<std::string> args = {dir.path().string()};
    std::vector<std::string> files;
    for (const TwinPair& p : pairs) {
        args.push_back(p.file + ".pdf|" + p.content + "|" + p.drawn);
        args.push_back(p.file + "_twin.pdf|" + p.twin + "|" + p.twinDrawn);
        files.push_back(p.file + ".pdf");
        files.push_back(p.file + "_twin.pdf");
    }
    const auto made = fptest::runPythonScript(kMakeTextObjectFiles, args);
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const Command& conversion = kCommands[0];
    const auto r = runCommand(dir.path(), conversion, files);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const fs::path out = dir / conversion.name;
    std::vector<std::string> drawnArgs = {fptest::python3(), "-c", kDrawTwinsInThreeReaders};
    std::string want;
    for (const TwinPair& p : pairs)
        for (const fs::path& at : {dir.path(), out}) {
            drawnArgs.push_back((at / (p.file + ".pdf")).string());
            drawnArgs.push_back((at / (p.file + "_twin.pdf")).string());
            for (const char* how : {"mupdf", "poppler", "gs"})
                want += at.filename().string() + "/" + p.file + ".pdf " + how + " same\n";
        }
    const auto drawn = fptest::runProgram(drawnArgs);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.out;
    EXPECT_EQ(drawn.out, want);
}

} // namespace

// The conversion writes a colour before the painting that uses it; a soft mask's group that
// paints with the colour it is drawn with reads it at its gs in poppler and Ghostscript (and, the
// page's walk sees to it, MuPDF where it masks reads the same). Each page and its twin, whose
// group sets that colour (or font) itself, draw alike in MuPDF, poppler and Ghostscript, and so
// do their results.
TEST(BatchTextObjects, AColourReachesTheSoftMaskThatPaintsWithItAtItsGs) {
    const std::string filled = "10 10 180 180 re f";
    const std::string stroked = "20 w 10 10 m 190 190 l S";
    const std::string text = "BT /F1 60 Tf 20 80 Td (XW) Tj ET";
    // The pages set magenta to fill before their content (and painted cyan, then a spot).
    const std::vector<TwinPair> pairs = {
        {"mask_fill", "/GS gs " + filled, "M:10 10 100 100 re f", "/GS gs " + filled,
         "M:0 1 0 0 k 10 10 100 100 re f"},
        {"mask_stroke", "0 0 1 0 K /GS gs " + stroked, "M:40 w 20 20 m 150 150 l S",
         "0 0 1 0 K /GS gs " + stroked, "M:0 0 1 0 K 40 w 20 20 m 150 150 l S"},
        {"mask_text", "/GS gs " + filled, "M:" + text, "/GS gs " + filled, "M:0 1 0 0 k " + text},
        {"mask_saved", "q /GS gs " + filled + " Q", "M:10 10 100 100 re f",
         "q /GS gs " + filled + " Q", "M:0 1 0 0 k 10 10 100 100 re f"},
        {"mask_font", "BT /F1 60 Tf ET /GS gs " + filled, "M:1 g BT 20 80 Td (XW) Tj ET",
         "/GS gs " + filled, "M:1 g " + text},
    };
    expectTwinsDrawAlike(pairs);
}

// The conversion writes a text render mode where the text it applies to stands; what reads the
// mode before that text (a soft mask set or painted under, a form drawn) reads the mode of where
// it stands in the file. Each page and its twin, whose soft mask or form sets that mode itself,
// draw alike in MuPDF, poppler and Ghostscript, and so do their results.
TEST(BatchTextObjects, ARenderModeReachesWhatReadsItBeforeTheNextText) {
    const std::string mask = "1 g 1 G BT /F1 60 Tf 20 80 Td (XW) Tj ET";
    const std::string maskIn = "M:1 g 1 G 3 Tr BT /F1 60 Tf 20 80 Td (XW) Tj ET";
    const std::string maskStroked = "M:1 g 1 G 1 Tr BT /F1 60 Tf 20 80 Td (XW) Tj ET";
    const std::string filled = "0 0 1 0 k 10 10 180 180 re f";
    const std::string form = "0 0 1 0 k BT /F1 60 Tf 20 80 Td (XW) Tj ET";
    const std::vector<TwinPair> pairs = {
        {"mask_set_invisible", "3 Tr /GS gs " + filled, "M:" + mask, "/GS gs " + filled, maskIn},
        {"mask_set_stroked", "1 Tr /GS gs " + filled, "M:" + mask, "/GS gs " + filled,
         maskStroked},
        {"mask_set_then_text", "3 Tr /GS gs " + filled + " BT /F1 20 Tf 10 10 Td (Z) Tj ET",
         "M:" + mask, "/GS gs " + filled + " BT 3 Tr /F1 20 Tf 10 10 Td (Z) Tj ET", maskIn},
        {"form_invisible", "3 Tr /Fm Do", form, "/Fm Do", "3 Tr " + form},
    };
    expectTwinsDrawAlike(pairs);
}
