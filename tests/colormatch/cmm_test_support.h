// What the conversion tests of shadings, images and rendered pages share: a one-document
// engine, lcms2's own answers through transicc, resource and space makers, and the plates of a
// page as Ghostscript's tiffsep separates them.
#pragma once

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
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

std::string fogra();

std::string gsProfile(const char* file);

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
std::vector<std::vector<double>> transiccRows(const std::string& in, IccForm inForm,
                                              const std::string& out, IccForm outForm, int intent,
                                              const std::vector<std::vector<double>>& rows,
                                              bool bpc = false, KeepK keep = KeepK::None);

// One colour through transicc. Empty when transicc gave no line of numbers.
std::vector<double> transiccAs(const std::string& in, IccForm inForm, const std::string& out,
                               IccForm outForm, int intent, const std::vector<double>& values,
                               bool bpc = false, KeepK keep = KeepK::None);

// Device values 0..1 in (CMYK with cmykIn), CMYK or n-colour values 0..1 out.
std::vector<double> transicc(const std::string& in, const std::string& out, int intent,
                             const std::vector<double>& values, bool cmykIn = false,
                             bool bpc = false);

struct Engine {
    explicit Engine(int pages = 1)
        : doc(pages),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, CmmPara::ProfileCheck::None);
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
        para.setProfile(fogra().c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        para.defaultIntent = 1;
    }
    bool run(int first = 0, int last = 0) {
        CMMPage page(&tool, dir.path().c_str(), &info, nullptr, nullptr);
        page.setPageReach(reach);
        // Four plate bytes for every page of the document (eight pages at least).
        flags.assign(4 * static_cast<size_t>(std::max(8, PDDocGetNumPages(doc.pd()))), 0);
        const bool ok =
            page.convertPages(&para, &images, first, last, nullptr, CMMPage::InkDefinitions::Table,
                              flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                              CMMPage::GrayObjects::PerSet, nullptr, nullptr);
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
    // The record of what the pages reach kept between runs, as a page-by-page caller keeps it.
    PageReach* reach = nullptr;
};

CosObj resourcesWith(costest::TestDoc& doc, int page, const char* category, const char* key,
                     CosObj obj);

// Helvetica-Bold (a standard Type 1 font) under `key` in the page's Font resources, for text
// whose plates the rules decide.
void addBoldFont(costest::TestDoc& doc, int page, const char* key);

// An 8-bit image XObject of w x h samples in `space` (a space object or a device space's name).
CosObj imageStream(CosDoc c, int w, int h, CosObj space, const std::string& samples);

CosObj imageStream(CosDoc c, int w, int h, const char* space, const std::string& samples);

CosObj resourceOf(costest::TestDoc& doc, int page, const char* category, const char* key);

// The numbers written before each colour operator of the content.
// The fill overprint of each of our overprint states ("go…") the content switches to, in order.
std::vector<bool> fillOverprints(CosObj resources, const std::string& text);

std::vector<std::vector<double>> colours(const std::string& text, const std::string& op);

// A Separation (one colorant) or DeviceN over DeviceCMYK: colorant i paints cmyk[i] at full tint.
CosObj spotSpace(CosDoc c, const std::vector<const char*>& colorants,
                 const std::vector<std::array<double, 4>>& cmyk);

// The spot most tests paint with: Gold, a warm yellow in CMYK (neutral density as given; -1
// lets the ink work it out).
inline constexpr std::array<double, 4> kGoldLook = {0, 0.3, 0.9, 0.1};
std::unique_ptr<SColor> goldInk(double neutralDensity = -1.0);

// Its Separation as a document defines it, over DeviceCMYK.
CosObj goldSpace(CosDoc c);

// The colorant names of a Separation/DeviceN space, or the name of a device space.
std::vector<std::string> colorantNames(CosObj space);

// Ink (0..1) of each Ghostscript tiffsep plate at the pixels (36 dpi); a plate that Ghostscript
// did not make is missing from the map. A page number (1-based) renders that page alone.
std::map<std::string, std::vector<double>> platesAt(const fs::path& pdf, const fs::path& dir,
                                                    const std::vector<std::pair<int, int>>& at,
                                                    int page = 0);

// pdfimages -list's colour column of each image.
std::vector<std::string> listedSpaces(const fs::path& file);

// CIEDE2000 of two CMYK renderings through the press profile (tests/colormatch/delta_e.py),
// pixels at colour edges of the mask rendering and in the excluded boxes left out.
struct Stats {
    double mean = 99, p99 = 99;
};

Stats deltaE(const std::string& press, const fs::path& ref, const fs::path& ours,
             const fs::path& mask, const std::vector<std::string>& excluded = {});

// A profile folder for Ghostscript's -sICCProfilesDir: its own profiles, with the press as its
// default CMYK profile and sRGB as its default RGB one (its pdfwrite takes no output profile).
fs::path gsProfileFolder(const fs::path& folder, const std::string& press);

// Ghostscript at 36 dpi with the arguments.
fptest::RunResult gs(const std::vector<std::string>& args);

// Every object reachable from page `index` (0-based) but its /Parent, with stream data, as
// qpdf reads the file: one canonical text per page.
std::string pageTree(const fs::path& file, int index);

} // namespace cmmtest
