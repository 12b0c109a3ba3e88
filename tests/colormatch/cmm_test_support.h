// What the conversion tests of shadings, images and rendered pages share: a one-document
// engine, lcms2's own answers through transicc, resource and space makers, and the plates of a
// page as Ghostscript's tiffsep separates them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/support/doc_fixture.h"

namespace cmmtest {

namespace fs = std::filesystem;

inline const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
inline const char* const kGsIcc = "/usr/share/color/icc/ghostscript/";

inline std::string fogra() {
    return (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
}

inline std::string gsProfile(const char* file) {
    return std::string(kGsIcc) + file;
}

// How transicc reads and writes the numbers of a space: RGB and gray device values as
// 0..255, CMYK and n-colour values in percent, Lab (D50) as it stands. Values given to and
// taken from transiccAs are 0..1 for the device forms.
enum class IccForm { Bytes, Percent, Lab };

// lcms2's black keeping of CMYK to CMYK transforms: none, black ink only, black plane.
enum class KeepK { None, InkOnly, Plane };

// lcms2's own answers through one run of its transicc, one row per row of values. A profile
// may be "*Lab". Our intents 0..3 are absolute, relative, perceptual, saturation (lcms2 counts
// perceptual, relative, saturation, absolute; it keeps black in all but absolute). Rows
// transicc gave no numbers for are missing.
inline std::vector<std::vector<double>>
transiccRows(const std::string& in, IccForm inForm, const std::string& out, IccForm outForm,
             int intent, const std::vector<std::vector<double>>& rows, bool bpc = false,
             KeepK keep = KeepK::None) {
    static const int kLcmsIntent[4] = {3, 1, 0, 2};
    int lcmsIntent = kLcmsIntent[intent & 3];
    if (keep != KeepK::None && lcmsIntent != 3)
        lcmsIntent += keep == KeepK::InkOnly ? 10 : 13;
    auto scale = [](IccForm form) {
        return form == IccForm::Bytes ? 255.0 : form == IccForm::Percent ? 100.0 : 1.0;
    };
    std::ostringstream cmd;
    cmd.imbue(std::locale::classic());
    cmd << "printf '";
    for (const auto& values : rows) {
        for (double v : values)
            cmd << v * scale(inForm) << " ";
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
        while (s >> v)
            row.push_back(v / scale(outForm));
        if (!row.empty())
            result.push_back(std::move(row));
    }
    if (p)
        pclose(p);
    return result;
}

// One colour through transicc. Empty when transicc gave no line of numbers.
inline std::vector<double> transiccAs(const std::string& in, IccForm inForm, const std::string& out,
                                      IccForm outForm, int intent,
                                      const std::vector<double>& values, bool bpc = false,
                                      KeepK keep = KeepK::None) {
    auto rows = transiccRows(in, inForm, out, outForm, intent, {values}, bpc, keep);
    return rows.empty() ? std::vector<double>{} : rows.back();
}

// Device values 0..1 in (CMYK with cmykIn), CMYK or n-colour values 0..1 out.
inline std::vector<double> transicc(const std::string& in, const std::string& out, int intent,
                                    const std::vector<double>& values, bool cmykIn = false,
                                    bool bpc = false) {
    return transiccAs(in, cmykIn ? IccForm::Percent : IccForm::Bytes, out, IccForm::Percent, intent,
                      values, bpc);
}

struct Engine {
    explicit Engine(int pages = 1)
        : doc(pages),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, false);
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBImage, false);
        para.setProfile(fogra().c_str(), nullptr, CmmPara::kOutput, false);
        para.defaultIntent = 1;
    }
    bool run(int first = 0, int last = 0) {
        CMMPage page(&tool, dir.path().c_str(), &info, nullptr, nullptr);
        // Four plate bytes for every page of the document (eight pages at least).
        flags.assign(4 * static_cast<size_t>(std::max(8, PDDocGetNumPages(doc.pd()))), 0);
        const bool ok = page.convertPages(&para, &images, first, last, nullptr, true, flags.data(),
                                          true, false, false, nullptr, nullptr);
        shadings = page.shadingCount();
        return ok;
    }
    fptest::TempDir dir;
    AnyInfo info;
    costest::TestDoc doc;
    PDFColMatch tool;
    CmmPara para;
    int32_t images = -1;
    int shadings = 0;
    std::vector<uint8_t> flags;
};

inline CosObj resourcesWith(costest::TestDoc& doc, int page, const char* category, const char* key,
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

// Helvetica-Bold (a standard Type 1 font) under `key` in the page's Font resources, for text
// whose plates the rules decide.
inline void addBoldFont(costest::TestDoc& doc, int page, const char* key) {
    CosDoc c = doc.cos();
    CosObj font = costest::dict(c);
    CosDictPutKeyString(font, "Type", costest::name(c, "Font"));
    CosDictPutKeyString(font, "Subtype", costest::name(c, "Type1"));
    CosDictPutKeyString(font, "BaseFont", costest::name(c, "Helvetica-Bold"));
    resourcesWith(doc, page, "Font", key, font);
}

// An 8-bit image XObject of w x h samples in `space` (a space object or a device space's name).
inline CosObj imageStream(CosDoc c, int w, int h, CosObj space, const std::string& samples) {
    CosObj attrs = costest::dict(c);
    CosDictPutKeyString(attrs, "Type", costest::name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", costest::name(c, "Image"));
    CosDictPutKeyString(attrs, "Width", costest::integer(c, w));
    CosDictPutKeyString(attrs, "Height", costest::integer(c, h));
    CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(c, 8));
    CosDictPutKeyString(attrs, "ColorSpace", space);
    return costest::stream(c, samples, attrs);
}

inline CosObj imageStream(CosDoc c, int w, int h, const char* space, const std::string& samples) {
    return imageStream(c, w, h, costest::name(c, space), samples);
}

inline CosObj resourceOf(costest::TestDoc& doc, int page, const char* category, const char* key) {
    CosObj res = CosDictGetKeyString(doc.page(page), "Resources");
    return CosDictGetKeyString(CosDictGetKeyString(res, category), key);
}

// The numbers written before each colour operator of the content.
// The fill overprint of each of our overprint states ("go…") the content switches to, in order.
inline std::vector<bool> fillOverprints(CosObj resources, const std::string& text) {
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

inline std::vector<std::vector<double>> colours(const std::string& text, const std::string& op) {
    std::vector<std::vector<double>> out;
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

// A Separation (one colorant) or DeviceN over DeviceCMYK: colorant i paints cmyk[i] at full tint.
inline CosObj spotSpace(CosDoc c, const std::vector<const char*>& colorants,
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

// The spot most tests paint with: Gold, a warm yellow in CMYK (neutral density as given; -1
// lets the ink work it out).
inline constexpr std::array<double, 4> kGoldLook = {0, 0.3, 0.9, 0.1};
inline std::unique_ptr<SColor> goldInk(double neutralDensity = -1.0) {
    return std::make_unique<SColor>("Gold", kColorNormal, 4, kGoldLook.data(), neutralDensity);
}

// Its Separation as a document defines it, over DeviceCMYK.
inline CosObj goldSpace(CosDoc c) {
    return spotSpace(c, {"Gold"}, {kGoldLook});
}

// The colorant names of a Separation/DeviceN space, or the name of a device space.
inline std::vector<std::string> colorantNames(CosObj space) {
    if (CosObjGetType(space) == CosName)
        return {costest::atomText(space)};
    std::vector<std::string> out;
    CosObj names = CosArrayGet(space, 1);
    if (CosObjGetType(names) == CosName)
        return {costest::atomText(names)};
    for (int i = 0; i < CosArrayLength(names); ++i)
        out.push_back(costest::atomText(CosArrayGet(names, i)));
    return out;
}

// Ink (0..1) of each Ghostscript tiffsep plate at the pixels (36 dpi); a plate that Ghostscript
// did not make is missing from the map. A page number (1-based) renders that page alone.
inline std::map<std::string, std::vector<double>>
platesAt(const fs::path& pdf, const fs::path& dir, const std::vector<std::pair<int, int>>& at,
         int page = 0) {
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
        while (values >> v)
            out[line.substr(0, bar)].push_back(v);
    }
    return out;
}

// pdfimages -list's colour column of each image.
inline std::vector<std::string> listedSpaces(const fs::path& file) {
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

// CIEDE2000 of two CMYK renderings through the press profile (tests/colormatch/delta_e.py),
// pixels at colour edges of the mask rendering and in the excluded boxes left out.
struct Stats {
    double mean = 99, p99 = 99;
};

inline Stats deltaE(const std::string& press, const fs::path& ref, const fs::path& ours,
                    const fs::path& mask, const std::vector<std::string>& excluded = {}) {
    std::vector<std::string> argv = {fptest::python3(),
                                     (fptest::sourceDir() / "tests/colormatch/delta_e.py").string(),
                                     press,
                                     mask.string(),
                                     ref.string(),
                                     ours.string()};
    argv.insert(argv.end(), excluded.begin(), excluded.end());
    auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    Stats s;
    std::istringstream(r.out) >> s.mean >> s.p99;
    return s;
}

// A profile folder for Ghostscript's -sICCProfilesDir: its own profiles, with the press as its
// default CMYK profile and sRGB as its default RGB one (its pdfwrite takes no output profile).
inline fs::path gsProfileFolder(const fs::path& folder, const std::string& press) {
    fs::create_directories(folder);
    for (const auto& f : fs::directory_iterator(kGsIcc))
        fs::copy_file(f.path(), folder / f.path().filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(press, folder / "default_cmyk.icc", fs::copy_options::overwrite_existing);
    fs::copy_file(kSRGB, folder / "default_rgb.icc", fs::copy_options::overwrite_existing);
    return folder;
}

// Ghostscript at 36 dpi with the arguments.
inline fptest::RunResult gs(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r36"};
    argv.insert(argv.end(), args.begin(), args.end());
    return fptest::runProgram(argv);
}

// Every object reachable from page `index` (0-based) but its /Parent, with stream data, as
// qpdf reads the file: one canonical text per page.
inline std::string pageTree(const fs::path& file, int index) {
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
