/*
 * Builds small PDFs for the document tests, runs the tools over them and reads the results back.
 * Files are made with TestDoc or by Python and Ghostscript scripts, changed through PDFTool, and
 * then judged by outside programs such as qpdf, mutool and gs, whose output is turned into
 * strings, pixels or ink plates. Most helpers report failure through their return value, such as
 * an empty result or a number no real comparison can reach, so callers have to look at it.
 * AddressSpaceCap differs from the rest: it changes a limit of the whole process until it is
 * released.
 */
#include "pdf/doc/support/doc_fixture.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/pdf_tool_x.h"

namespace fs = std::filesystem;
using namespace costest;

namespace doctest {

// Puts a new stream in place of whatever Contents the page had; nothing is appended.
void setContents(TestDoc& doc, int page, const std::string& content) {
    CosObj s = stream(doc.cos(), content, CosNewDict(doc.cos(), false, 0));
    CosDictPutKeyString(doc.page(page), "Contents", s);
}

// Each page gets a black rectangle of its own size, 50 x 60 on the first page and 90 x 80 on the
// third, so tests can tell which pages remain. With a version, qpdf rewrites a temporary save
// under that header version; a null version keeps what the save wrote.
void makePdf(const fs::path& file, int pages, const char* version) {
    TestDoc doc(pages);
    for (int i = 0; i < pages; ++i) {
        char content[128];
        std::snprintf(content, sizeof content, "0 0 0 rg 100 100 %d %d re f\n", 50 + 20 * i,
                      60 + 10 * i);
        setContents(doc, i, content);
    }
    if (!version) {
        doc.save(file);
        return;
    }
    // The suffix is added to the full name, so "a.pdf" goes through "a.pdf.tmp.pdf" in the same
    // folder and never collides with the target itself.
    const fs::path tmp = file.string() + ".tmp.pdf";
    doc.save(tmp);
    fptest::runProgram(
        {"qpdf", "--force-version=" + std::string(version), tmp.string(), file.string()});
    fs::remove(tmp);
}

// The host is bound before the tool is made, since the tool works through it. Messages go to the
// fixture's own info, where a test can read them afterwards.
ToolOnFile::ToolOnFile(const fs::path& source, const fs::path& target,
                       const fs::path& resources) {
    bindHost();
    tool = std::make_unique<PDFTool>(FilePath(source.c_str()), FilePath(target.c_str()),
                                     FilePath(source.parent_path().c_str()), &info, nullptr,
                                     nullptr, FilePath(resources.c_str()));
}

// Turns page "from" into a form, draws it on the first page moved by (x, y), and then deletes the
// page. "from" must not be 0, as that is the page drawn on.
bool placePageAsForm(PDFTool& tool, int32_t from, const char* name, double x, double y) {
    CosDoc cos = tool.getCosDoc();
    {
        // The inner scope makes both page holders let go before deletePages runs, so no page is
        // still held when it is removed.
        PageHolder drawn(tool.getPDDoc(), from);
        PDFXObject form(cos, drawn.get(), tool.getTempFolder().osPath().c_str(), nullptr);
        const double m[6] = {1, 0, 0, 1, x, y};
        form.setMatrix(m);
        PageHolder page(tool.getPDDoc(), 0);
        CosObj xobjects = pdfDictGetOrNewDict(cos, pdfPageResources(cos, page.obj()),
                                              atom("XObject"), {.indirect = true, .sizeHint = 4});
        // The buffer lives outside the if because name may point into it until the drawing
        // operator has been built.
        char next[16];
        if (!name) {
            int n = 1;
            // The comma expression writes the next candidate and then tests it, so the loop stops
            // at the first free name: with BC1 and BC2 taken it ends at BC3.
            while (pdfDictKnown(xobjects, (std::snprintf(next, sizeof next, "BC%d", n), next)))
                ++n;
            name = next;
        }
        pdfDictPut(xobjects, name, form.object());
        const std::string draw = std::string("/") + name + " Do\n";
        if (!PDFTool::appendContentStream(cos, page.get(), draw.data(), draw.size(), nullptr,
                                          PageViews::Kept))
            return false;
    }
    return tool.deletePages(from, from);
}

void saveCopy(PDFTool& tool, const fs::path& file) {
    saveCopy(tool.getPDDoc(), file);
}

void saveCopy(PDDoc doc, const fs::path& file) {
    // Within this function fs is the host's file system and hides the namespace alias of the same
    // name.
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDocSaveParams params{};
    // The host's parameter structures carry their own size, which has to be set before the call.
    params.size = sizeof params;
    // Without collecting garbage the copy keeps the document's object numbers: tests compare
    // copies saved before and after an edit object by object.
    params.saveFlags = PDSaveFull | PDSaveCopy;
    params.newPath = path;
    params.fileSys = fs;
    PDDocSaveWithParams(doc, &params);
    // The path was created here, so it is released here, but not before the save has used it.
    ASFileSysReleasePath(fs, path);
}

// Collects the complaints of three independent readers; an empty string means that none had any.
// Each part starts with the program's name, so a failure shows who objected.
std::string checkAll(const fs::path& file) {
    std::string out;
    const std::string q = qpdfCheck(file);
    if (!q.empty())
        out += "qpdf: " + q + "\n";
    // mutool may report an error and still exit with 0, so its output is searched as well.
    auto m = fptest::runProgram({"mutool", "draw", "-q", "-o", "/dev/null", file.string()});
    if (m.exitCode != 0 || m.out.find("error") != std::string::npos)
        out += "mutool: " + m.out + "\n";
    // The nullpage device interprets the pages without writing output. Searching for "rror"
    // catches both "Error" and "error".
    auto g = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage",
                                 "-dPDFSTOPONERROR", file.string()});
    if (g.exitCode != 0 || g.out.find("rror") != std::string::npos)
        out += "gs: " + g.out + "\n";
    return out;
}

// An exit code other than 0 gives an empty string, and qpdf also uses such a code for mere
// warnings. Comparing two results therefore means little unless one is known not to be empty.
std::string qpdfJson(const fs::path& file) {
    auto r = fptest::runProgram({"qpdf", "--json=2", "--json-key=qpdf", file.string()});
    return r.exitCode == 0 ? r.out : "";
}

// Page numbers start at 1 here, as mutool counts them. Failure gives an empty Gray, which
// landedDiff treats as no match.
Gray renderGray(const fs::path& file, int page, int dpi) {
    Gray g;
    fptest::TempDir dir;
    const fs::path out = dir / "page.pgm";
    auto r = fptest::runProgram({"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", "gray",
                                 "-o", out.string(), file.string(), std::to_string(page)});
    if (r.exitCode != 0)
        return g;
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> g.width >> g.height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would
    // swallow pixels whose value happens to be that of a space or a newline.
    in.get();
    g.pixels.resize(static_cast<size_t>(g.width) * g.height);
    in.read(reinterpret_cast<char*>(g.pixels.data()),
            static_cast<std::streamsize>(g.pixels.size()));
    // Checked after the read, so a truncated file is thrown away as a whole and not returned half
    // filled.
    if (magic != "P5" || !in)
        g = Gray{};
    return g;
}

// Gives the largest difference of a pixel when source lies on page with its lower left corner at
// (x, y), in pixels. The result 1000 is beyond any real difference of two bytes and stands for an
// empty image or one that reaches over the edge.
int landedDiff(const Gray& page, const Gray& source, int x, int y) {
    if (page.pixels.empty() || source.pixels.empty())
        return 1000;
    // Rows run from the top while y counts from the bottom: on a page 100 high, a source 30 high
    // at y = 20 starts in row 100 - 20 - 30 = 50.
    const int top = page.height - y - source.height;
    if (x < 0 || top < 0 || x + source.width > page.width || top + source.height > page.height)
        return 1000;
    int worst = 0;
    for (int j = 0; j < source.height; ++j)
        for (int i = 0; i < source.width; ++i)
            worst = std::max(worst, std::abs(page.at(x + i, top + j) - source.at(i, j)));
    return worst;
}

std::string messages(const AnyInfo& info) {
    std::ostringstream out;
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = info.getMessage(i, &severity, &code);
        out << severity << " " << code << " " << (text ? text : "") << "\n";
    }
    return out.str();
}

// Keeps the order and the repeats of the messages. A null text becomes an empty string, so the
// size of the result is still the number of messages with this code.
std::vector<std::string> messageTexts(const AnyInfo& info, int code) {
    std::vector<std::string> out;
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t c = 0;
        const char* text = info.getMessage(i, &severity, &c);
        if (c == code)
            out.push_back(text ? text : "");
    }
    return out;
}

// A null text accepts any message with the code; otherwise the whole text has to match, not a part
// of it.
bool hasMessage(const AnyInfo& info, int code, const char* text) {
    for (const std::string& t : messageTexts(info, code))
        if (!text || t == text)
            return true;
    return false;
}

std::vector<int> codes(const AnyInfo& info) {
    std::vector<int> out;
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        info.getMessage(i, &severity, &code);
        out.push_back(code);
    }
    return out;
}

// The bytes are taken by their length, so zero bytes inside the string survive. An object of
// another type gives the same result as an empty string.
std::string stringValue(CosObj obj) {
    if (CosObjGetType(obj) != CosString)
        return "";
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(obj, &n);
    return std::string(bytes, n);
}

// The streams of a Contents array are joined with "|", so a test sees where one ends: "q" and "Q"
// give "q|Q". A page without contents gives an empty string.
std::string contentText(CosObj page) {
    CosObj contents = CosDictGetKeyString(page, "Contents");
    if (CosObjGetType(contents) == CosStream)
        return streamData(contents);
    std::string out;
    if (CosObjGetType(contents) != CosArray)
        return out;
    for (int i = 0; i < CosArrayLength(contents); ++i) {
        if (i)
            out += "|";
        out += streamData(CosArrayGet(contents, i));
    }
    return out;
}

std::string mutoolWords(const fs::path& file) {
    auto m = fptest::runProgram({"mutool", "draw", "-q", "-o", "/dev/null", file.string()});
    // A failure without a word would look like a good run, so the exit code is returned in its
    // place.
    if (m.exitCode != 0 && m.out.empty())
        return "exit " + std::to_string(m.exitCode);
    // Debian's mutool says this of itself (its build has no colour management) for every file.
    const std::string own = "warning: ICC support is not available\n";
    // The notice can appear more than once, so it is removed until none is left; other messages
    // stay as they were.
    for (size_t at; (at = m.out.find(own)) != std::string::npos;)
        m.out.erase(at, own.size());
    return m.out;
}

// Writes one.pdf, two.pdf and three.pdf. The first two share a photo under different captions, the
// first and third share a caption over different photos, and the badge is the same in all three.
// Width and height set the photo's pixels, while its size on the page stays 128 x 96.
bool makePhotoMarks(const fs::path& dir, int width, int height, std::string* failure) {
    // The images of a file share one indirect ICC colour space. File two also has its font
    // dictionaries written directly into the page's resources. The invariant and static_id
    // settings keep dates and random identifiers out, so repeated runs give the same files.
    static const char* const script = R"py(
import os, sys, numpy as np, pikepdf
from PIL import Image
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
out, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
pdfmetrics.registerFont(TTFont('DejaVu', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))
y, x = np.mgrid[0:h, 0:w]
photos = {'a': np.dstack([x * 255 // w, y * 255 // h, (x * y) % 256]).astype(np.uint8),
          'b': np.dstack([255 - x * 255 // w, (x + y) % 256, 128 + 0 * x]).astype(np.uint8)}
by, bx = np.mgrid[0:12, 0:16]
badge = np.dstack([bx * 16, by * 20, 200 + 0 * bx]).astype(np.uint8)
for name, photo, caption, direct in (('one', 'a', 'Delta lima', False),
                                     ('two', 'a', 'Echo mike', True),
                                     ('three', 'b', 'Delta lima', False)):
    drawn = os.path.join(out, name + '.drawn.pdf')
    c = canvas.Canvas(drawn, pagesize=(200, 150), invariant=1)
    c.beginForm('photo')
    c.drawImage(ImageReader(Image.fromarray(photos[photo])), 10, 40, width=128, height=96)
    c.endForm()
    c.doForm('photo')
    c.drawImage(ImageReader(Image.fromarray(badge)), 150, 100, width=32, height=24)
    c.setFont('DejaVu', 14)
    c.drawString(10, 15, caption)
    c.showPage()
    c.save()
    pdf = pikepdf.open(drawn)
    icc = pdf.make_stream(open('/usr/share/color/icc/sRGB.icc', 'rb').read())
    icc.N = 3
    space = pdf.make_indirect(pikepdf.Array([pikepdf.Name.ICCBased, icc]))
    for obj in pdf.objects:
        if isinstance(obj, pikepdf.Stream) and obj.get('/Subtype') == pikepdf.Name.Image:
            obj.ColorSpace = space
    if direct:
        fonts = pdf.pages[0].Resources.Font
        for k in list(fonts.keys()):
            fonts[k] = pikepdf.Dictionary({kk: vv for kk, vv in fonts[k].items()})
    pdf.save(os.path.join(out, name + '.pdf'), static_id=True)
    pdf.close()
    os.remove(drawn)
)py";
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), "-c", script, dir.string(), std::to_string(width), std::to_string(height)});
    // The output is handed over on success too, so callers should go by the return value and not
    // by whether the text is empty.
    if (failure)
        *failure = made.out;
    return made.exitCode == 0;
}

bool ghostscriptPdf(const std::string& postscript, const fs::path& pdf) {
    const fs::path ps = pdf.string() + ".ps";
    fptest::writeFile(ps, postscript);
    auto gs =
        fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                            "-dCompressPages=true", "-sOutputFile=" + pdf.string(), ps.string()});
    fs::remove(ps);
    // Both conditions are needed, as an exit code of 0 alone does not prove that a file was
    // written.
    return gs.exitCode == 0 && fs::exists(pdf);
}

// Damages a page's compressed content: "at" is a fraction of the stored length and "count" the
// number of bytes replaced. Of a Contents array the first stream is used, and it then becomes the
// page's whole content.
void overwriteContentBytes(const fs::path& in, const fs::path& out, int page, double at, int count,
                           char byte) {
    TestDoc doc(in);
    CosObj contents = CosDictGetKeyString(doc.page(page), "Contents");
    if (CosObjGetType(contents) == CosArray)
        contents = CosArrayGet(contents, 0);
    std::string raw = streamData(contents, cosOpenRaw);
    // For 200 stored bytes, at 0.5 and count 10 this changes bytes 100 to 109. The start is held
    // to the size, so a fraction of 1 or more changes nothing, and the loop also stops at the end.
    const size_t from = std::min(raw.size(), static_cast<size_t>(raw.size() * at));
    for (size_t i = from; i < raw.size() && i < from + static_cast<size_t>(count); ++i)
        raw[i] = byte;
    // The bytes are the stored ones and still in Flate form, so the new dictionary has to name
    // that filter. The content being damaged must therefore use Flate and nothing else.
    CosObj attrs = dict(doc.cos());
    CosDictPutKeyString(attrs, "Filter", name(doc.cos(), "FlateDecode"));
    CosDictPutKeyString(doc.page(page), "Contents", stream(doc.cos(), raw, attrs));
    doc.save(out);
}

// At 18 dpi a point is a quarter of a pixel, so a page of 612 x 792 points gives small plates of
// 153 x 198.
std::vector<SepPlates> readTiffsepPlates(const fs::path& pdf, const fs::path& dir) {
    return readTiffsepPlates(pdf, dir, 18);
}

// Ghostscript's tiffsep plates of every page (255: no ink), by ink name.
std::vector<SepPlates> readTiffsepPlates(const fs::path& pdf, const fs::path& dir, int dpi) {
    fs::create_directories(dir);
    // Ghostscript puts the page number in place of %d and adds the ink in parentheses for the
    // plates, as in "sep1(Cyan).tif".
    auto gs = fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep",
                                  "-r" + std::to_string(dpi),
                                  "-sOutputFile=" + (dir / "sep%d.tif").string(), pdf.string()});
    if (gs.exitCode != 0)
        return {};
    // The pattern asks for parentheses, which leaves out the composite image of each page. Each
    // plate is stored as raw gray bytes, and its name is printed as page and ink, such as
    // "1-Cyan".
    const std::string script = "import sys,glob,re\nfrom PIL import Image\n"
                               "for f in sorted(glob.glob(sys.argv[1]+'/sep*(*).tif')):\n"
                               "  m=re.search(r'sep(\\d+)\\((.*)\\)\\.tif',f)\n"
                               "  r=m.group(1)+'-'+m.group(2)\n"
                               "  open(sys.argv[1]+'/'+r+'.raw','wb').write("
                               "Image.open(f).convert('L').tobytes())\n"
                               "  print(r)\n";
    auto py = fptest::runProgram({fptest::python3(), "-c", script, dir.string()});
    if (py.exitCode != 0)
        return {};
    std::vector<SepPlates> out;
    std::istringstream names(py.out);
    std::string line;
    while (std::getline(names, line)) {
        // The first dash ends the page number, so an ink name may contain dashes of its own.
        const size_t dash = line.find('-');
        const size_t page = std::stoul(line.substr(0, dash));
        // Names are sorted as text, so page 10 can arrive before page 2. The list therefore grows
        // when a higher page turns up and is never cut back.
        if (out.size() < page)
            out.resize(page);
        const std::string bytes = fptest::readFile(dir / (line + ".raw"));
        out[page - 1][line.substr(dash + 1)] =
            std::vector<unsigned char>(bytes.begin(), bytes.end());
    }
    return out;
}

// Plates of unequal size, or empty ones, give 1e9, which fails any sensible upper limit instead of
// passing as equal.
double meanDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / a.size();
}

// As with meanDiff, plates that cannot be compared give a value out of reach: bytes differ by 255
// at most, and this returns 1000.
int maxDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty())
        return 1000;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// 255 means no ink, and values down to 250 still count as blank. An empty plate is blank too, so
// check for its presence first where that matters.
bool blank(const std::vector<unsigned char>& plate) {
    for (unsigned char v : plate)
        if (v < 250)
            return false;
    return true;
}

namespace {

// Gives every page of plates.pdf the resources, contents and annotations of the named file's first
// page. The plates are opened anew for each name, so nothing carries over. A file that cannot be
// opened is skipped and "ok" is still printed, so its plates file may be absent.
const char* const kGraftPlates = R"PY(
import os, sys, pikepdf
d = sys.argv[1]
for name in sys.argv[2:]:
    plates = pikepdf.open(os.path.join(d, 'plates.pdf'))
    try:
        source = pikepdf.open(os.path.join(d, name))
    except pikepdf.PdfError:
        continue  # too damaged to take apart: no plates
    page = source.pages[0].obj
    def graft(o):
        return plates.copy_foreign(o if o.is_indirect else source.make_indirect(o))
    for plate in plates.pages:
        plate.obj.Resources = graft(page.get('/Resources', pikepdf.Dictionary()))
        plate.obj.Contents = graft(page.Contents)
        if '/Annots' in page:
            plate.obj.Annots = graft(page.Annots)
    plates.save(os.path.join(d, name[:-4] + '-plates.pdf'))
print('ok')
)PY";

} // namespace

// Separates a one-page document to get genuine plates, then has the script put other pages'
// content on them. An empty string means success; otherwise the text says what went wrong.
std::string makeGraftedPlates(const fs::path& dir, const std::vector<std::string>& names) {
    const fs::path clean = dir / "clean.pdf";
    makePdf(clean, 1);
    {
        ToolOnFile t(clean);
        PDFToolX x(*t.tool);
        if (x.CompDocToSeps(nullptr, nullptr) <= 0 || t.info.hasErrors())
            return "the separation run failed: " + messages(t.info);
        // The copy is saved while the tools are still alive, since the plates exist in their open
        // document until then.
        saveCopy(x, dir / "plates.pdf");
    }
    std::vector<std::string> args = {dir.string()};
    args.insert(args.end(), names.begin(), names.end());
    const fptest::RunResult r = fptest::runPythonScript(kGraftPlates, args);
    // The output must be exactly "ok", so a warning printed beside it also counts as failure and
    // reaches the caller.
    return r.out == "ok\n" ? "" : r.out;
}

// Has to build the same name as the script does: "job.pdf" becomes "job-plates.pdf". The last four
// characters are dropped unseen, so the name needs an extension of that length.
fs::path graftedPlates(const fs::path& dir, const std::string& name) {
    return dir / (name.substr(0, name.size() - 4) + "-plates.pdf");
}

} // namespace doctest

namespace doctest {

CosObj addSeparationSpace(TestDoc& doc, int page, const char* key, const char* ink,
                          const double cmyk[4]) {
    CosDoc c = doc.cos();
    const ASAtom a = ASAtomFromString(ink);
    PDFCSpace space;
    // The colour components are passed as four separate arrays with one entry per ink. With a
    // single ink, the address of each number serves as an array of length one.
    space.makeDeviceN(c, ASAtomNull, 1, &a, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
    CosObj res = pdfPageResources(c, doc.page(page));
    CosObj spaces = pdfDictGetOrNewDict(c, res, ASAtomFromString("ColorSpace"), {.sizeHint = 2});
    CosDictPutKeyString(spaces, key, space.object());
    return space.object();
}

// Registers a form under the key without drawing it; page content still has to call it with Do.
// Its BBox is 612 x 792 points, and marks outside that are clipped.
CosObj addForm(TestDoc& doc, int page, const char* key, const std::string& content,
               CosObj resources) {
    CosDoc c = doc.cos();
    CosObj attrs = CosNewDict(c, false, 4);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(c, {0, 0, 612, 792}));
    // Anything but a dictionary, such as a null object, leaves the form without Resources of its
    // own.
    if (CosObjGetType(resources) == CosDict)
        CosDictPutKeyString(attrs, "Resources", resources);
    CosObj form = stream(c, content, attrs);
    CosObj res = pdfPageResources(c, doc.page(page));
    CosObj xs = pdfDictGetOrNewDict(c, res, ASAtomFromString("XObject"), {.sizeHint = 2});
    CosDictPutKeyString(xs, key, form);
    return form;
}

// Creates the missing levels on the way, so the result can be filled at once. It looks for
// Resources in the page dictionary itself.
CosObj pageCategory(costest::TestDoc& doc, int page, const char* key) {
    CosDoc c = doc.cos();
    CosObj res =
        pdfDictGetOrNewDict(c, doc.page(page), ASAtomFromString("Resources"), {.sizeHint = 4});
    return pdfDictGetOrNewDict(c, res, ASAtomFromString(key), {.sizeHint = 4});
}

// Prepares two documents: numbered source pages of 300 x 400 points, saved to source.pdf, and
// sheets of the given size with the same content on each. Both tools report into one info.
ImposedJob::ImposedJob(int sheetCount, double width, double height, const std::string& sheetContent)
    : source(kPages), sheets(sheetCount),
      sourceTool(source.pd(), FilePath(), &info, nullptr, nullptr, FilePath()),
      tool(sheets.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {
    for (int i = 0; i < kPages; ++i) {
        const double media[4] = {0, 0, 300, 400};
        sourceTool.setPageBox(i, "MediaBox", media);
        char content[200];
        // The marks grow with the page number, so a page can be recognised after it is placed.
        // Page 0 has a bar 40 wide at y = 40 and a box 20 wide; page 1 has a bar 90 wide at y =
        // 100 and a box 40 wide.
        std::snprintf(content, sizeof content,
                      "0 g 20 %d %d 30 re f 0.5 g 200 300 %d 60 re f 2 w 10 10 280 380 re S\n",
                      40 + 60 * i, 40 + 50 * i, 20 + 20 * i);
        setContents(source, i, content);
    }
    for (int s = 0; s < sheetCount; ++s) {
        const double media[4] = {0, 0, width, height};
        tool.setPageBox(s, "MediaBox", media);
        setContents(sheets, s, sheetContent);
        // One array is made per sheet and stored under that sheet's page, so entries[s] belongs to
        // sheet s.
        entries.push_back(CosNewArray(sheets.cos(), false, 4));
        CosObj t = dict(sheets.cos());
        CosDictPutKeyString(t, "Sheet", entries.back());
        CosDictPutKeyString(sheets.page(s), "KRVS_Tools", t);
    }
    source.save(dir / "source.pdf");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers reserve huge ranges of address space for themselves, so a limit on it would not work
// there and the cap is left out. This branch goes by GCC's macros, the next by Clang's feature
// test.
#define FP_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define FP_TEST_SANITIZED 1
#endif
#endif

// Lowers the soft limit on address space to just above what is mapped now, so that a large
// allocation fails. If a step fails, set_ is not turned on and the limit stays as it was.
AddressSpaceCap::AddressSpaceCap() {
#ifndef FP_TEST_SANITIZED
#ifdef __GLIBC__
    // Blocks of 1 MiB and more get mappings of their own, so free heap space cannot serve them
    // under the cap (glibc would otherwise raise its threshold after a large free).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    // The first number in statm is the total mapped size in pages. With 4096-byte pages, 50,000 of
    // them give 204,800,000 bytes, and the limit becomes 213,188,608. A count of 0 means it could
    // not be read.
    unsigned long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    struct rlimit limit;
    if (pages == 0 || getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    // Just the soft limit is changed. The hard limit stays, which is what allows release() to
    // raise the soft one again without privileges.
    saved_ = limit.rlim_cur;
    // 8 MiB above the mapped size: room for small allocations, none for a new 10 MiB block.
    limit.rlim_cur = pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + (8u << 20);
    // A soft limit above the hard one would be refused by setrlimit, so nothing is attempted in
    // that case.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        return;
    set_ = setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

// Puts back the saved soft limit and does nothing if no cap is in force, so it may be called more
// than once. The hard limit is read afresh and passed on unchanged.
void AddressSpaceCap::release() {
    if (!set_)
        return;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0) {
        limit.rlim_cur = saved_;
        setrlimit(RLIMIT_AS, &limit);
    }
    set_ = false;
}

} // namespace doctest
