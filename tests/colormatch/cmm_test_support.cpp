/*
 * Puts test objects into the Cos tree of an open document and reads conversion results back,
 * either from that tree and the content text or by running outside programs on saved files. The
 * expected colours come from transicc through a shell pipe; the rendered and listed facts come
 * from Ghostscript, pdfimages, qpdf and Python, whose text output is parsed here. The helpers that
 * take a path see only what has been written to disk, so the document must be saved before they
 * are called. When transicc, the plate rendering or pdfimages yields nothing, the caller gets an
 * empty container instead of an exception and should check its size before indexing.
 */
#include "colormatch/cmm_test_support.h"

#include <cstdio>
#include <locale>
#include <regex>
#include <sstream>

namespace cmmtest {

std::string fogra() {
    return (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
}

// Plain concatenation: kGsIcc already ends in a slash, so file is a bare name such as
// default_cmyk.icc.
std::string gsProfile(const char* file) {
    return std::string(kGsIcc) + file;
}

// Writes the rows as the format string of a shell printf, one line per row, and pipes them into a
// single transicc process. Only numbers, spaces and line ends go into that string, so printf finds
// no percent conversions in it. Numbers keep the stream's default six significant digits.
std::vector<std::vector<double>> transiccRows(const std::string& in, IccForm inForm,
                                              const std::string& out, IccForm outForm, int intent,
                                              const std::vector<std::vector<double>>& rows,
                                              bool bpc, KeepK keep) {
    // Indexed by our intent, holding lcms2's number: our 2 (perceptual) gives 0, our 0 (absolute)
    // gives 3.
    static const int kLcmsIntent[4] = {3, 1, 0, 2};
    int lcmsIntent = kLcmsIntent[intent & 3];
    // lcms2 numbers its black-keeping intents 10 to 12 for black ink only and 13 to 15 for the
    // black plane, in the order perceptual, relative, saturation. Relative with InkOnly is thus 1
    // + 10 = 11. Absolute has no such form and must stay 3: adding 10 would give 13, which is
    // perceptual with the plane kept.
    if (keep != KeepK::None && lcmsIntent != 3)
        lcmsIntent += keep == KeepK::InkOnly ? 10 : 13;
    auto scale = [](IccForm form) {
        return form == IccForm::Bytes ? 255.0 : form == IccForm::Percent ? 100.0 : 1.0;
    };
    std::ostringstream cmd;
    // The classic locale keeps the decimal sign a point and leaves out digit grouping, whatever
    // global locale is set.
    cmd.imbue(std::locale::classic());
    cmd << "printf '";
    for (const auto& values : rows) {
        for (double v : values)
            cmd << v * scale(inForm) << " ";
        // Backslash and n go into the command as two characters; the shell's printf turns them
        // into the line end.
        cmd << "\\n";
    }
    cmd << "' | transicc -i '" << in << "' -o '" << out << "' -t " << lcmsIntent
        << (bpc ? " -b" : "") << " -n 2>/dev/null";
    FILE* p = popen(cmd.str().c_str(), "r");
    std::vector<std::vector<double>> result;
    char line[512];
    while (p && fgets(line, sizeof line, p)) {
        std::istringstream s(line);
        s.imbue(std::locale::classic());
        std::vector<double> row;
        double v;
        // Reading stops at the first token that is not a number, so a line that starts with other
        // text gives an empty row and is dropped below. Dropped rows shift the later ones: compare
        // the row count with the input before pairing by index. In percent form a printed 50 comes
        // back as 0.5.
        while (s >> v)
            row.push_back(v / scale(outForm));
        if (!row.empty())
            result.push_back(std::move(row));
    }
    if (p)
        pclose(p);
    return result;
}

std::vector<double> transiccAs(const std::string& in, IccForm inForm, const std::string& out,
                               IccForm outForm, int intent, const std::vector<double>& values,
                               bool bpc, KeepK keep) {
    // One row goes in, and the last line of numbers that comes out is taken as its answer.
    auto rows = transiccRows(in, inForm, out, outForm, intent, {values}, bpc, keep);
    return rows.empty() ? std::vector<double>{} : rows.back();
}

std::vector<double> transicc(const std::string& in, const std::string& out, int intent,
                             const std::vector<double>& values, bool cmykIn, bool bpc) {
    return transiccAs(in, cmykIn ? IccForm::Percent : IccForm::Bytes, out, IccForm::Percent, intent,
                      values, bpc);
}

// Works on the page's own Resources entry and creates the resource and category dictionaries where
// they are missing or of another type. Existing dictionaries are changed in place, so pages
// sharing one see the new entry too, and an entry already under the key is replaced. The resource
// dictionary is returned, not the category.
CosObj resourcesWith(costest::TestDoc& doc, int page, const char* category, const char* key,
                     CosObj obj) {
    CosDoc c = doc.cos();
    CosObj res = CosDictGetKeyString(doc.page(page), "Resources");
    if (CosObjGetType(res) != CosDict) {
        res = costest::dict(c);
        CosDictPutKeyString(doc.page(page), "Resources", res);
    }
    CosObj cat = CosDictGetKeyString(res, category);
    if (CosObjGetType(cat) != CosDict) {
        cat = costest::dict(c);
        CosDictPutKeyString(res, category, cat);
    }
    CosDictPutKeyString(cat, key, obj);
    return res;
}

// Widths and a font descriptor can be left out because Helvetica-Bold is one of the standard 14
// fonts.
void addBoldFont(costest::TestDoc& doc, int page, const char* key) {
    CosDoc c = doc.cos();
    CosObj font = costest::dict(c);
    CosDictPutKeyString(font, "Type", costest::name(c, "Font"));
    CosDictPutKeyString(font, "Subtype", costest::name(c, "Type1"));
    CosDictPutKeyString(font, "BaseFont", costest::name(c, "Helvetica-Bold"));
    resourcesWith(doc, page, "Font", key, font);
}

// The samples are stored as given, with no check of their length: they must hold w * h *
// components bytes, so 2 x 1 in DeviceCMYK needs 8.
CosObj imageStream(CosDoc c, int w, int h, CosObj space, const std::string& samples) {
    CosObj attrs = costest::dict(c);
    CosDictPutKeyString(attrs, "Type", costest::name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", costest::name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", costest::integer(c, w));
    CosDictPutKeyString(attrs, "Height", costest::integer(c, h));
    CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(c, 8));
    CosDictPutKeyString(attrs, "ColorSpace", space);
    return costest::stream(c, samples, attrs);
}

CosObj imageStream(CosDoc c, int w, int h, const char* space, const std::string& samples) {
    return imageStream(c, w, h, costest::name(c, space), samples);
}

// Looks up without creating anything, unlike resourcesWith, and in the page's own Resources entry
// only.
CosObj resourceOf(costest::TestDoc& doc, int page, const char* category, const char* key) {
    CosObj res = CosDictGetKeyString(doc.page(page), "Resources");
    return CosDictGetKeyString(CosDictGetKeyString(res, category), key);
}

// A state that is switched to twice gives two entries, and names not made of go and digits are
// passed over. The lower-case op key is the fill overprint; OP would be the stroke's.
std::vector<bool> fillOverprints(CosObj resources, const std::string& text) {
    CosObj states = CosDictGetKeyString(resources, "ExtGState");
    std::vector<bool> out;
    static const std::regex re("/(go[0-9]+) gs");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        CosObj gs = CosDictGetKeyString(states, (*it)[1].str().c_str());
        out.push_back(CosBooleanValue(CosDictGetKeyString(gs, "op")));
    }
    return out;
}

std::vector<std::vector<double>> colours(const std::string& text, const std::string& op) {
    std::vector<std::vector<double>> out;
    // Takes the whole run of numbers standing directly before the operator: with op k, "0 0 0 1 k"
    // gives {0, 0, 0, 1}. The word boundary keeps sc from matching scn. The operator is inserted
    // as regex text, so special characters in it would need escaping.
    std::regex re("((?:-?[0-9.]+ +)+)" + op + "\\b");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        std::istringstream s((*it)[1].str());
        std::vector<double> v;
        for (double x; s >> x;)
            v.push_back(x);
        out.push_back(v);
    }
    return out;
}

// Turns the list per colorant into four lists per process ink, as makeDeviceN takes them: Gold
// alone gives cs {0}, ms {0.3}, ys {0.9}, ks {0.1}. cmyk must have at least as many entries as
// colorants, since it is indexed without a check.
CosObj spotSpace(CosDoc c, const std::vector<const char*>& colorants,
                 const std::vector<std::array<double, 4>>& cmyk) {
    std::vector<ASAtom> names;
    std::vector<double> cs, ms, ys, ks;
    for (size_t i = 0; i < colorants.size(); ++i) {
        names.push_back(ASAtomFromString(colorants[i]));
        cs.push_back(cmyk[i][0]);
        ms.push_back(cmyk[i][1]);
        ys.push_back(cmyk[i][2]);
        ks.push_back(cmyk[i][3]);
    }
    PDFCSpace space;
    space.makeDeviceN(c, ASAtomNull, static_cast<int>(names.size()), names.data(), cs.data(),
                      ms.data(), ys.data(), ks.data());
    return space.object();
}

// Uses the same kGoldLook as goldSpace, so the ink and the document's own definition of Gold
// agree.
std::unique_ptr<SColor> goldInk(double neutralDensity) {
    return std::make_unique<SColor>("Gold", kColorNormal, 4, kGoldLook.data(), neutralDensity);
}

CosObj goldSpace(CosDoc c) {
    return spotSpace(c, {"Gold"}, {kGoldLook});
}

std::vector<std::string> colorantNames(CosObj space) {
    if (CosObjGetType(space) == CosName)
        return {costest::atomText(space)};
    std::vector<std::string> out;
    // Element 1 is a single name in a Separation and an array of names in a DeviceN: [/Separation
    // /Gold ...] gives {"Gold"}.
    CosObj names = CosArrayGet(space, 1);
    if (CosObjGetType(names) == CosName)
        return {costest::atomText(names)};
    for (int i = 0; i < CosArrayLength(names); ++i)
        out.push_back(costest::atomText(CosArrayGet(names, i)));
    return out;
}

// Renders the separations into dir, then lets a Pillow script read the pixels. At 36 dpi a pixel
// is 2 points wide and y counts from the top, so (10, 20) lies 20 points from the left and 40 from
// the top edge.
std::map<std::string, std::vector<double>> platesAt(const fs::path& pdf, const fs::path& dir,
                                                    const std::vector<std::pair<int, int>>& at,
                                                    int page) {
    std::map<std::string, std::vector<double>> out;
    std::vector<std::string> argv = {
        "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep", "-r36"};
    if (page > 0) {
        argv.push_back("-dFirstPage=" + std::to_string(page));
        argv.push_back("-dLastPage=" + std::to_string(page));
    }
    argv.push_back("-sOutputFile=" + (dir / "sep.tif").string());
    argv.push_back(pdf.string());
    auto gs = fptest::runProgram(argv);
    if (gs.exitCode != 0)
        return out;
    // tiffsep puts the plate name in brackets, as in sep(Cyan).tif, and the pattern leaves out the
    // composite sep.tif. A plate pixel of 255 means no ink, so 204 becomes (255 - 204) / 255 =
    // 0.2. Each plate prints one line, such as Cyan|0.2 0.0.
    std::string script = "import sys,glob,re\nfrom PIL import Image\n"
                         "for f in sorted(glob.glob(sys.argv[1]+'/sep(*).tif')):\n"
                         "  im=Image.open(f); n=re.search(r'sep\\((.*)\\)\\.tif',f).group(1)\n"
                         "  print(n+'|'+' '.join(str((255-im.getpixel((x,y)))/255) for x,y in [";
    for (auto [x, y] : at)
        script += "(" + std::to_string(x) + "," + std::to_string(y) + "),";
    script += "]))\n";
    auto py = fptest::runProgram({fptest::python3(), "-c", script, dir.string()});
    std::istringstream lines(py.out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos)
            continue;
        std::istringstream values(line.substr(bar + 1));
        double v;
        // Values are appended in the order of the points asked for, so index i belongs to at[i].
        while (values >> v)
            out[line.substr(0, bar)].push_back(v);
    }
    return out;
}

// pdfimages gives soft masks a row of their own, so they add entries here beside the images they
// belong to.
std::vector<std::string> listedSpaces(const fs::path& file) {
    const auto list = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::vector<std::string> out;
    std::istringstream lines(list.out);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        if (row++ < 2)
            continue; // header and rule
        std::istringstream cols(line);
        std::string page, num, type, width, height, color;
        if (cols >> page >> num >> type >> width >> height >> color)
            out.push_back(color);
    }
    return out;
}

Stats deltaE(const std::string& press, const fs::path& ref, const fs::path& ours,
             const fs::path& mask, const std::vector<std::string>& excluded) {
    // The script takes the mask before the two renderings, unlike this function's parameters.
    std::vector<std::string> argv = {fptest::python3(),
                                     (fptest::sourceDir() / "tests/colormatch/delta_e.py").string(),
                                     press,
                                     mask.string(),
                                     ref.string(),
                                     ours.string()};
    argv.insert(argv.end(), excluded.begin(), excluded.end());
    auto r = fptest::runProgram(argv);
    // A non-fatal check, because gtest's ASSERT macros need a function returning void. Empty
    // output leaves both figures at their default of 99.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    Stats s;
    std::istringstream(r.out) >> s.mean >> s.p99;
    return s;
}

fs::path gsProfileFolder(const fs::path& folder, const std::string& press) {
    fs::create_directories(folder);
    // Ghostscript's own profiles go first and the two defaults after them; the other way round its
    // stock defaults would overwrite the press and sRGB. copy_file throws on a directory, so
    // kGsIcc must hold plain files.
    for (const auto& f : fs::directory_iterator(kGsIcc))
        fs::copy_file(f.path(), folder / f.path().filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(press, folder / "default_cmyk.icc", fs::copy_options::overwrite_existing);
    fs::copy_file(kSRGB, folder / "default_rgb.icc", fs::copy_options::overwrite_existing);
    return folder;
}

// The caller supplies the device, output and input; the resolution matches that of platesAt, so
// pixel positions agree.
fptest::RunResult gs(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r36"};
    argv.insert(argv.end(), args.begin(), args.end());
    return fptest::runProgram(argv);
}

std::string pageTree(const fs::path& file, int index) {
    // Each reference is recorded before its object is walked, which ends cycles. Every /Parent key
    // is skipped, not just the page's, since it would lead through the page tree to the other
    // pages. The text is keyed by object number, so equal content under other numbers compares as
    // different. check=True turns a non-zero exit of qpdf, which it also gives for warnings, into
    // the failure text below.
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import json,subprocess,sys\n"
         "j=json.loads(subprocess.run(['qpdf','--json=2','--json-stream-data=inline',sys.argv[1]],"
         "capture_output=True,check=True).stdout)\n"
         "objs=j['qpdf'][1]\n"
         "page=j['pages'][int(sys.argv[2])]['object']\n"
         "seen={}\n"
         "def walk(v):\n"
         "  if isinstance(v,str) and v.endswith(' R') and v[:-2].replace(' ','').isdigit():\n"
         "    if v in seen: return\n"
         "    o=objs.get('obj:'+v,{})\n"
         "    seen[v]=o\n"
         "    walk(o)\n"
         "  elif isinstance(v,dict):\n"
         "    for k,x in v.items():\n"
         "      if k!='/Parent': walk(x)\n"
         "  elif isinstance(v,list):\n"
         "    for x in v: walk(x)\n"
         "walk(page)\n"
         "print(json.dumps(seen,sort_keys=True))\n",
         file.string(), std::to_string(index)});
    return r.exitCode == 0 ? r.out : "qpdf failed: " + r.out;
}

} // namespace cmmtest
