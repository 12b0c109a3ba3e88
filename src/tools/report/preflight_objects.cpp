// The object checks the walker hands each layer to: colour (spaces, overprint, grays built of
// process inks, spot names, ink sums) and content (transparency, PostScript, transfer functions,
// hair lines, path size, bleed contacts). The font and image checks stand in preflight_fonts.cpp
// and preflight_images.cpp.
#include "tools/report/preflight_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/c_locale.h"
#include "base/fixed_point.h"
#include "color/neutral_density.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/content/image_coverage.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/profile_services.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/border_space.h"
#include "pdf/layers/pdf_iima_layer.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_shade_layer.h"
#include "pdf/layers/pdf_text_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"

namespace {

// Judges one layer's colours and content against the profile, reports findings and, in a fix run,
// changes the layer. checkObjectColors passes the fill and stroke, or the space of an image or
// shading, to checkColor, which settles the space to judge and runs the checks of one colour
// family. ColorCheck carries the ink sum and the overprint verdict from there to the general
// checks, so the family must come first. checkContentObject runs its steps over a ContentCheck in
// the same way. Both paths also clear bits in the page's pdfxFlags, even when nothing is reported.
// Their boolean results say whether the layer was changed.
constexpr int32_t kZeroTint = 125;
// A tint above this, about 99.8 % of 65536, counts as solid, just as one up to kZeroTint, about
// 0.2 %, counts as no ink. Small rounding differences therefore do not change a verdict.
constexpr int32_t kFullTint = 65410;
// This is 3 mm in points: 3 / 25.4 * 72 = 8.503937. It applies when a profile item gives no width
// of its own.
constexpr double kObjectBleedWidth = 8.503937;

// The comparison is exact, so "cyan" or "CYAN" is treated as a spot name. A null name is not a
// process name.
bool isProcessName(const char* n) {
    return n && (!std::strcmp(n, "Cyan") || !std::strcmp(n, "Magenta") ||
                 !std::strcmp(n, "Yellow") || !std::strcmp(n, "Black"));
}

// A JPEG 2000 image whose data carries its own alpha (SMaskInData 1 or 2).
bool imageHasMaskInData(PDFLayer& layer) {
    if (layer.getKind() != PDFLayer::kXIma)
        return false;
    const CosObj v = pdfDictGet(static_cast<PDFXImaLayer&>(layer).object(), "SMaskInData");
    return CosObjGetType(v) == CosInteger && CosIntegerValue(v) > 0;
}

bool startsWithNoCase(const char* s, const char* prefix) {
    // Setting bit 0x20 folds ASCII letters to lower case, which is exact for the purely alphabetic
    // prefixes used here. A string that ends before the prefix does fails at its terminator, so
    // nothing behind it is read.
    for (; *prefix; ++s, ++prefix)
        if (!*s || (*s | 0x20) != (*prefix | 0x20))
            return false;
    return true;
}

// An image XObject or a shading painted in a Separation "All" gets the black plate's
// Separation in its place: one component as before, so samples and functions keep their
// meaning. Inline images and Indexed or DeviceN spaces are left alone.
bool giveBlackPlateSpace(PDFLayer& layer) {
    CosObj dict = CosNewNull();
    if (layer.getKind() == PDFLayer::kXIma) {
        CosObj image = static_cast<PDFXObjLayer&>(layer).object();
        // An image that is not a stream leaves dict null, and the test for a dictionary below then
        // ends the method.
        if (CosObjGetType(image) == CosStream)
            dict = CosStreamDict(image);
    } else if (layer.getKind() == PDFLayer::kShade) {
        CosObj shading = static_cast<PDFShadeLayer&>(layer).shading();
        // Mesh shadings are streams and the others plain dictionaries; the ColorSpace entry sits
        // in the dictionary either way.
        dict = CosObjGetType(shading) == CosStream ? CosStreamDict(shading) : shading;
    }
    if (CosObjGetType(dict) != CosDict)
        return false;
    CosObj space = pdfDictGet(dict, "ColorSpace");
    // A Separation is an array of four: family, colorant, alternate space and tint transform. The
    // colorant is not looked at here, so the caller must already know that the object paints
    // registration colour.
    if (CosObjGetType(space) != CosArray || CosArrayLength(space) != 4 ||
        CosObjGetType(CosArrayGet(space, 0)) != CosName ||
        std::strcmp(ASAtomGetString(CosNameValue(CosArrayGet(space, 0))), "Separation") != 0)
        return false;
    PDFCSpace black(CosObjGetDoc(dict), ASAtomNull, 8, nullptr);
    // Anything but a Separation would not have the one component that the samples or functions
    // supply, so the old space then stays.
    if (black.kind() != PDFCSpace::kSeparation)
        return false;
    // This edits the image's or shading's own dictionary, so other places that paint the same
    // object get the new space too.
    pdfDictPut(dict, "ColorSpace", black.object());
    return true;
}

// The last blank-separated word of a name.
std::string lastWord(const std::string& name) {
    // "PANTONE 185 CV" gives "CV". A name without a blank is returned whole, and one that ends in
    // a blank gives an empty string, which callers must expect.
    const size_t blank = name.find_last_of(' ');
    return blank == std::string::npos ? name : name.substr(blank + 1);
}

bool oldPantoneName(const std::string& n) {
    if (n.size() <= 7 || n.compare(0, 7, "PANTONE") != 0)
        return false;
    const std::string w = lastWord(n);
    // "PANTONE 185 CV" and "PANTONE 185 CVC" match; "PANTONE 185 C" does not, because its last
    // word has one letter.
    return (w.size() == 2 || w.size() == 3) && w[0] == 'C' && w[1] == 'V';
}

bool badPantoneName(const std::string& n) {
    if (n.size() <= 7 || !startsWithNoCase(n.c_str(), "PANTONE"))
        return false;
    // The prefix was found ignoring case, so failing the exact comparison means a spelling such as
    // "Pantone 185 C", which is bad whatever follows.
    if (n.compare(0, 7, "PANTONE") != 0)
        return true;
    const std::string w = lastWord(n);
    // The length limit makes "PANTONE Reflex Blue" a bad name, while "PANTONE Reflex Blue C"
    // passes on its last word.
    if (w.empty() || w.size() > 3)
        return true;
    if (w.size() == 1)
        return w[0] != 'C' && w[0] != 'M' && w[0] != 'U';
    // Two or three letters remain here, so w[1] exists. "CV" and "CVC" pass through their V: they
    // are left to oldPantoneName and do not get two findings.
    return w[1] != 'C' && w[1] != 'V';
}

bool badHKSName(const std::string& n) {
    if (n.size() <= 3 || !startsWithNoCase(n.c_str(), "HKS"))
        return false;
    if (n.compare(0, 3, "HKS") != 0)
        return true;
    const std::string w = lastWord(n);
    // "HKS 13 K" is accepted. "HKS 13" is bad because its last word is the number and not one of
    // the four letters.
    return !(w.size() == 1 && (w[0] == 'E' || w[0] == 'K' || w[0] == 'N' || w[0] == 'Z'));
}

bool nonAsciiName(const std::string& n) {
    for (unsigned char c : n)
        if (c < 32 || c > 127)
            return true;
    return false;
}

bool wellKnownInkName(const char* n) {
    // These names are exempt from the table check in checkSpotColor. Other rules use isProcessName
    // and lists of their own, so adding a name here does not exempt it from them.
    static const char* const kKnown[] = {"Cyan",  "Magenta", "Yellow", "Black", "Blue", "Orange",
                                         "Red",   "Green",   "All",    "None",  "ProofColor"};
    for (const char* k : kKnown)
        if (!std::strcmp(n, k))
            return true;
    return false;
}

} // namespace

bool PreflightMaker::checkObjectColors(PDFTool& doc, PDFLayer& layer, int page, bool fix,
                                       const double box[4], ReportMessage& scratch,
                                       CosObj resources, bool visible, bool onPage,
                                       bool inOwnMarks, bool report) {
    // The document slot at pageCount_ is refused as well, because what follows needs a real page.
    if (!visible || page < 0 || page >= pageCount_)
        return false;
    bool changed = false;
    const PDFGSExtParams* ext = layer.findGSExtParams();
    // Without extended graphics state parameters both sides knock out and the mode is 0.
    const bool fillOverprint = ext && ext->getOverprint(PaintSide::Fill);
    const bool strokeOverprint = ext && ext->getOverprint(PaintSide::Stroke);
    const bool mode1 = ext && ext->isOverprintMode1();
    if (layer.usesColorState()) {
        PDFColorState colors;
        if (!layer.getColors(colors))
            return false;
        for (int side = 0; side < 2; ++side) {
            const bool fill = side == 0;
            PDFCSpace& space = fill ? colors.fillSpace : colors.strokeSpace;
            // A side that the object does not paint has no space and is skipped, so a filled but
            // unstroked object is judged once.
            if (space.kind() == PDFCSpace::kUnset)
                continue;
            CosObj pattern = CosNewNull();
            const ASAtom patternName = fill ? colors.fillPattern : colors.strokePattern;
            // The colour state holds just the pattern's resource name. If it cannot be resolved,
            // pattern stays null and checkColor leaves out its pattern test.
            if (space.kind() == PDFCSpace::kPattern && patternName != ASAtomNull &&
                CosObjGetType(resources) == CosDict) {
                CosObj patterns = pdfDictGet(resources, "Pattern");
                if (CosObjGetType(patterns) == CosDict)
                    pattern = pdfDictGet(patterns, ASAtomGetString(patternName));
            }
            int32_t values[PDFCSpace::kMaxComponents];
            const ASFixed* v = fill ? colors.fill : colors.stroke;
            for (int i = 0; i < PDFCSpace::kMaxComponents; ++i)
                values[i] = v[i];
            // A pattern has no tints of its own; null tells checkColor so, where zeros would read
            // as a white colour.
            const bool hasValues = space.kind() != PDFCSpace::kPattern;
            if (checkColor(doc, layer, space, page, box, scratch,
                           fill ? fillOverprint : strokeOverprint, mode1, pattern,
                           hasValues ? values : nullptr, nullptr, onPage, inOwnMarks, fix,
                           fill ? PaintSide::Fill : PaintSide::Stroke, report))
                changed = true;
        }
        // The overprint mode that keeps what the overprinting sides mean: a process-only
        // space of fewer than four components with tints of at least 129 wants mode 1.
        if (fix && !inOwnMarks && (fillOverprint || strokeOverprint)) {
            // The colours are fetched again because checkColor may have replaced them above, for
            // example CMY grey by DeviceGray. The mode has to suit the colour now in the layer.
            PDFColorState now;
            layer.getColors(now);
            // The codes are 0 for mode 0, 1 for mode 1, 2 for a side that forbids touching the
            // mode, and 3 for a side that has no say because it is unset or does not overprint.
            auto modeCode = [&](bool fill) {
                PDFCSpace& sp = fill ? now.fillSpace : now.strokeSpace;
                const ASFixed* v = fill ? now.fill : now.stroke;
                if (!(fill ? fillOverprint : strokeOverprint) || sp.kind() == PDFCSpace::kUnset)
                    return 3;
                if (sp.IsSeparationOrDeviceN() && sp.isProcess() && sp.components() < 4) {
                    for (int i = 0; i < sp.components(); ++i)
                        if (v[i] < 129)
                            return 2;
                    return 1;
                }
                if (sp.isCMYK() || sp.kind() == PDFCSpace::kPattern ||
                    sp.kind() == PDFCSpace::kIndexed)
                    return 2;
                return 0;
            };
            const int f = modeCode(true), st = modeCode(false);
            // One mode serves both sides, so they must agree or one must have no say. Codes 1 and
            // 3 set mode 1, 0 and 0 set mode 0, while 0 and 1, 3 and 3, or any 2 leave the layer
            // alone. The last argument takes the fill's code unless that is 3.
            if (f != 2 && st != 2 && (f < 2 || st < 2) && (f == st || f == 3 || st == 3) &&
                layer.setOverprintMode(resources, f < 2 ? f : st))
                changed = true;
        }
        return changed;
    }
    if (layer.hasOwnColors()) {
        PDFCSpace space;
        if (!layer.getImageColorSpace(space) || space.kind() == PDFCSpace::kUnset)
            return false;
        uint8_t flags[PDFCSpace::kMaxComponents];
        // Components count as used until proven otherwise, so a failed scan below overstates the
        // plates in use and does not hide one.
        std::fill(flags, flags + PDFCSpace::kMaxComponents, 1);
        const auto& plates = inkedPlates[static_cast<size_t>(page)];
        // Once the page has ink on all four process plates, the component scan is skipped: for
        // these spaces it could not add another plate.
        const bool allInked = plates[0] && plates[1] && plates[2] && plates[3];
        if (!allInked && (space.kind() == PDFCSpace::kDeviceCMYK ||
                          (space.IsSeparationOrDeviceN() && space.isProcess()))) {
            ASUns8 used[PDFCSpace::kMaxComponents] = {};
            if (layer.getUsedComponents(used, PaintSide::Fill))
                for (int i = 0; i < PDFCSpace::kMaxComponents; ++i)
                    flags[i] = used[i] ? 1 : 0;
        }
        // An image or shading has no single colour, so values is null and the flags describe its
        // components. It paints as a fill, so the fill's overprint applies.
        changed =
            checkColor(doc, layer, space, page, box, scratch, fillOverprint, mode1, CosNewNull(),
                       nullptr, flags, onPage, inOwnMarks, fix, PaintSide::Fill, report);
    }
    return changed;
}

int PreflightMaker::fixRegistration(PDFLayer& layer, bool fill, bool fix, const int32_t* tint,
                                    bool* changed) {
    // A registration colour in content: removed, or made the black plate's (gray) or, from a
    // Separation All with a tint, CMYK of that tint; an image or shading takes the black
    // plate's space. Anything else is left and says so.
    const CheckItem& all = item(kGroupColor, Check::CAll);
    // Outside a fix run, without an action or at information level, the layer stays as it is and
    // the finding keeps the profile's severity.
    if (!fix || all.action == kActNone || all.severity == kSevInfo)
        return all.severity;
    bool done = false;
    if (all.action == kActRemove && layer.usesColorState()) {
        if (fill)
            layer.removeFill();
        else
            layer.removeStroke();
        done = true;
    } else if (all.action == kActChange && layer.usesColorState()) {
        PDFCSpace gray(PDFCSpace::kDeviceGray);
        // Grey counts light and tint counts ink, so the tint is inverted: 25 % (16384) becomes
        // 49152, a 75 % light grey. Without a tint the result is 0, full black.
        const ASFixed g = tint ? 65536 - *tint : 0;
        done = layer.setColor(fill ? PaintSide::Fill : PaintSide::Stroke, gray, &g);
    } else if (all.action == kActApply && tint && layer.usesColorState()) {
        // The registration tint goes to all four process inks alike, which keeps the object on
        // every process plate. This needs a known tint, so CMYK registration colour, passed with
        // null, does not come here.
        PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
        const ASFixed v[4] = {*tint, *tint, *tint, *tint};
        done = layer.setColor(fill ? PaintSide::Fill : PaintSide::Stroke, cmyk, v);
    } else if (all.action != kActRemove && !tint && !layer.usesColorState()) {
        // An exception from the dictionary calls counts as "not done", so the finding keeps its
        // severity and the page's checks go on.
        DURING
        done = giveBlackPlateSpace(layer);
        HANDLER
        done = false;
        END_HANDLER
    }
    // The flag is set and never cleared here, because the caller collects the changes of several
    // fixes in it.
    if (done)
        *changed = true;
    return done ? kSevFixed : all.severity;
}

// The state of one colour's checks, and how they report.
struct PreflightMaker::ColorCheck {
    PreflightMaker& maker;
    PDFLayer& layer;
    PDFCSpace& space; // the space judged
    int page;
    const double* box;
    ReportMessage& scratch;
    bool overprint;
    bool mode1;
    // 16.16 values of the colour, or null for patterns, images, shadings and Indexed spaces. Tests
    // that need a definite colour are skipped on null.
    const int32_t* values;
    bool onPage;
    bool inOwnMarks;
    bool fix;
    bool fill;
    bool report;
    bool separated;
    int kind = 0;
    int n = 0;
    bool lab = false;
    bool changed = false;
    // Set once a more particular rule has dealt with the overprint. It keeps checkColor from
    // adding the general overprint finding to the same colour.
    bool specificOverprint = false;
    // Sum of the tints in 16.16, so 300 % is 196608. It means something only while sumKnown is
    // set, since 0 is also a real sum.
    int32_t inkSum = 0;
    bool sumKnown = false;

    bool on(int group, int check) const {
        // With report off no finding passes this test, while the colour-space record and the PDF/X
        // flags are still kept up to date.
        return report && maker.item(group, check).severity != kSevIgnore;
    }
    void say(int group, int check, int severity, const char* message) const {
        maker.addObjectMessage(scratch, page, group, check, severity, message, box);
    }
    const char* describe() const {
        // The text goes into the maker's shared work buffer and lasts until that buffer is written
        // again, so it has to be used at once.
        maker.describeColorSpace(maker.work, sizeof maker.work, space);
        return maker.work;
    }
};

// The checks of a CMYK colour: ICC-based CMYK, grey made of CMY, rich black, white and black
// overprint, registration colour; the ink sum of its values.
void PreflightMaker::checkCMYKColor(ColorCheck& cc) {
    const size_t slot = static_cast<size_t>(cc.page);
    if (cc.kind == PDFCSpace::kICCBased && cc.on(kGroupColor, Check::CICCCMYK))
        cc.say(kGroupColor, Check::CICCCMYK, item(kGroupColor, Check::CICCCMYK).severity,
               cc.describe());
    if (cc.values) {
        const int32_t c = cc.values[0], m = cc.values[1], y = cc.values[2], k = cc.values[3];
        const CheckItem& grayCol = item(kGroupColor, Check::CGrayCol);
        // Equal C, M and Y above the zero tolerance with practically no K is a grey built of three
        // inks. A colour with K as well may still be caught by the rich black test below.
        if (cc.on(kGroupColor, Check::CGrayCol) && !cc.inOwnMarks && c == m && m == y &&
            c > kZeroTint && k <= kZeroTint) {
            int severity = grayCol.severity;
            if (cc.fix && grayCol.action == kActChange && grayCol.severity != kSevInfo) {
                PDFCSpace deviceGray(PDFCSpace::kDeviceGray);
                // The common tint turns into light: 30 % of each ink (19661) becomes DeviceGray
                // 45875, or 70 %.
                const ASFixed g = 65536 - c;
                if (cc.layer.setColor(cc.fill ? PaintSide::Fill : PaintSide::Stroke, deviceGray,
                                      &g)) {
                    severity = kSevFixed;
                    cc.changed = true;
                }
            }
            cc.say(kGroupColor, Check::CGrayCol, severity, text("IDS_PDFR_COLOR_GRAY_CMY").c_str());
        }
        // A rich black built the usual way.
        const CheckItem& richBlack = item(kGroupColor, Check::CCMYKBlk);
        if (cc.on(kGroupColor, Check::CCMYKBlk) && !cc.inOwnMarks && c > 0 && m > 0 && y > 0 &&
            k > 0) {
            static const double kSolids[4] = {0.51, 0.62, 0.04, 1.67};
            const double v[4] = {c / 65536.0, m / 65536.0, y / 65536.0, k / 65536.0};
            const double mean = (v[0] + v[1] + v[2]) / 3;
            // K must lie between 75 and 98 %, and M may exceed C by a tenth at most. With
            // 60/70/50/90 the test fails, since 70 is above 66; with four solid inks it fails on
            // K, which leaves that colour to the registration check.
            bool rich = cmykNeutralDensity(v, kSolids) >= 1.6366 && v[3] >= 0.75 && v[3] <= 0.98 &&
                        v[1] <= 1.1 * v[0];
            // C, M and Y must each be 40 to 98 % and within a quarter of their mean. For 60/50/50
            // the mean is 53.3, the band 40 to 66.7, and all three pass.
            for (int i = 0; i < 3 && rich; ++i)
                rich = v[i] >= 0.4 && v[i] <= 0.98 && v[i] >= 0.75 * mean && v[i] <= 1.25 * mean;
            if (rich) {
                int severity = richBlack.severity;
                if (cc.fix && richBlack.action == kActChange && richBlack.severity != kSevInfo) {
                    PDFCSpace deviceCMYK(PDFCSpace::kDeviceCMYK);
                    // The whole build-up is replaced by solid K alone, whatever the K tint was
                    // before.
                    const ASFixed black[4] = {0, 0, 0, 65536};
                    if (cc.layer.setColor(cc.fill ? PaintSide::Fill : PaintSide::Stroke, deviceCMYK,
                                          black)) {
                        severity = kSevFixed;
                        cc.changed = true;
                    }
                }
                char values4[64];
                formatC(values4, sizeof values4, "  -  %.1lf %.1lf %.1lf %.1lf", v[0] * 100,
                        v[1] * 100, v[2] * 100, v[3] * 100);
                const std::string message = text("IDS_PDFR_COLOR_BLACK_CMYK") + values4;
                cc.say(kGroupColor, Check::CCMYKBlk, severity, message.c_str());
            }
        }
        const bool white = c <= kZeroTint && m <= kZeroTint && y <= kZeroTint && k <= kZeroTint;
        if (cc.overprint && !cc.inOwnMarks && white) {
            // Set before the check is consulted, so white overprint does not reappear as a general
            // overprint finding when its own check is off or the page is a separated one.
            cc.specificOverprint = true;
            if (cc.on(kGroupColor, Check::COPCMYK) && !cc.separated)
                cc.say(kGroupColor, Check::COPCMYK, item(kGroupColor, Check::COPCMYK).severity,
                       text("IDS_PDFR_COLOR_OP_WHITE").c_str());
        }
        // Solid black alone is expected to overprint: it gets no finding here and also silences
        // the general one.
        if (cc.overprint && c <= kZeroTint && m <= kZeroTint && y <= kZeroTint && k > kFullTint)
            cc.specificOverprint = true;
        // Four solid inks count as registration colour. The null tint tells fixRegistration that
        // this is no Separation All, so a change there gives plain black.
        if (cc.on(kGroupColor, Check::CAll) && cc.onPage && !cc.inOwnMarks && c > kFullTint &&
            m > kFullTint && y > kFullTint && k > kFullTint && !(cc.overprint && !cc.values))
            cc.say(kGroupColor, Check::CAll,
                   fixRegistration(cc.layer, cc.fill, cc.fix, nullptr, &cc.changed),
                   text("IDS_PDFR_COLOR_ALLCMYK").c_str());
        // The values are those from before any fix above, so the coverage check judges the colour
        // as it was found: 60/50/50/95 gives 255 %. Negative components are not allowed to lower
        // the sum.
        for (int i = 0; i < 4; ++i)
            cc.inkSum += std::max(cc.values[i], 0);
        cc.sumKnown = true;
    }
    // This stands outside the test for values, so it also covers images. The page loses PDF/X-4
    // whether or not anything is reported.
    if (cc.kind == PDFCSpace::kICCBased && cc.overprint && cc.mode1) {
        pdfxFlags[slot] &= ~kPDFX4;
        cc.specificOverprint = true;
    }
}

// The checks of an RGB colour: calibrated and device RGB, grey made of RGB; the ink sum.
void PreflightMaker::checkRGBColor(ColorCheck& cc) {
    // Calibrated and ICC-based RGB share one check and device RGB has its own. A DeviceRGB colour
    // that was replaced by the page's default space is judged as the former.
    if (cc.kind != PDFCSpace::kDeviceRGB && cc.on(kGroupColor, Check::CLabRGB))
        cc.say(kGroupColor, Check::CLabRGB, item(kGroupColor, Check::CLabRGB).severity,
               cc.describe());
    if (cc.kind == PDFCSpace::kDeviceRGB && cc.on(kGroupColor, Check::CDevRGB))
        cc.say(kGroupColor, Check::CDevRGB, item(kGroupColor, Check::CDevRGB).severity,
               cc.describe());
    if (cc.values) {
        const CheckItem& grayCol = item(kGroupColor, Check::CGrayCol);
        // Equal components up to about 99.8 % are a grey, black included. Above that the colour is
        // white, and there is nothing to report.
        if (cc.on(kGroupColor, Check::CGrayCol) && !cc.inOwnMarks && cc.values[0] == cc.values[1] &&
            cc.values[1] == cc.values[2] && cc.values[0] <= 65411) {
            int severity = grayCol.severity;
            if (cc.fix && grayCol.action == kActChange && grayCol.severity != kSevInfo) {
                PDFCSpace deviceGray(PDFCSpace::kDeviceGray);
                // RGB and DeviceGray both count light, so the component carries over without the
                // inversion that CMY needs.
                const ASFixed g = cc.values[0];
                if (cc.layer.setColor(cc.fill ? PaintSide::Fill : PaintSide::Stroke, deviceGray,
                                      &g)) {
                    severity = kSevFixed;
                    cc.changed = true;
                }
            }
            cc.say(kGroupColor, Check::CGrayCol, severity, text("IDS_PDFR_COLOR_GRAY_RGB").c_str());
        }
        // Each component counts as the ink of its complement: white gives 0 and RGB black 300 %.
        for (int i = 0; i < 3; ++i)
            cc.inkSum += 65536 - cc.values[i];
        cc.sumKnown = true;
    }
}

// The checks of a grey colour: ICC-based grey, grey overprint; the ink sum.
void PreflightMaker::checkGrayColor(ColorCheck& cc) {
    if (cc.kind != PDFCSpace::kDeviceGray && cc.on(kGroupColor, Check::CICCGray))
        cc.say(kGroupColor, Check::CICCGray, item(kGroupColor, Check::CICCGray).severity,
               cc.describe());
    if (cc.overprint) {
        // Any overprinted grey counts as dealt with, even when its own check is off, so the
        // general overprint finding stays silent for it.
        cc.specificOverprint = true;
        if (cc.on(kGroupColor, Check::COPGray) && !cc.separated)
            cc.say(kGroupColor, Check::COPGray, item(kGroupColor, Check::COPGray).severity,
                   text("IDS_PDFR_COLOR_OP_GRAY").c_str());
    }
    if (cc.values) {
        // Grey counts light, so a value of 0.25 stands for 75 % ink.
        cc.inkSum = 65536 - cc.values[0];
        cc.sumKnown = true;
    }
}

// The checks of a Separation or DeviceN colour: All and None, white overprint, each ink's use,
// overprint and knock-out, its name against the colour books and the lists; the ink sum.
void PreflightMaker::checkSpotColor(ColorCheck& cc) {
    // The vector has at least one entry, so its data pointer is valid even for a space that
    // reports no components.
    std::vector<ASAtom> names(static_cast<size_t>(std::max(cc.n, 1)));
    cc.space.getColorants(names.data());
    // The branches for All and None leave sumKnown unset, so such colours give no total ink
    // finding from their tints.
    if (cc.space.isAllSeparation()) {
        if (cc.overprint)
            cc.specificOverprint = true;
        // The tint passed on decides what fixRegistration can do. For an image or shading it is
        // null, which is what leads to the exchange of the colour space.
        if (cc.on(kGroupColor, Check::CAll) && !cc.inOwnMarks && cc.onPage)
            cc.say(kGroupColor, Check::CAll,
                   fixRegistration(cc.layer, cc.fill, cc.fix, cc.values, &cc.changed),
                   text("IDS_PDFR_COLOR_ALL").c_str());
    } else if (cc.space.isAllNone()) {
        if (cc.overprint)
            cc.specificOverprint = true;
        if (cc.on(kGroupColor, Check::CNone) && !cc.inOwnMarks)
            cc.say(kGroupColor, Check::CNone, item(kGroupColor, Check::CNone).severity,
                   text("IDS_PDFR_COLOR_SPOT_NONE").c_str());
    } else {
        const CheckItem& spotNumber = item(kGroupColor, Check::CSpotNumber);
        // Spots are named one by one when the item's first value is 0 and its second is missing, 0
        // or 3. With other settings this method does not name them.
        const bool listSpots =
            cc.on(kGroupColor, Check::CSpotNumber) && spotNumber.hasValues() &&
            spotNumber.getInt(0) == 0 &&
            (spotNumber.count() < 2 || spotNumber.getInt(1) == 0 || spotNumber.getInt(1) == 3);
        // White needs known values that all lie within the zero tolerance. An image has none and
        // so is never taken for white.
        bool white = cc.values != nullptr;
        for (int i = 0; cc.values && i < cc.n; ++i)
            if (cc.values[i] > kZeroTint)
                white = false;
        if (cc.overprint && !cc.inOwnMarks && white) {
            cc.specificOverprint = true;
            // A space of process inks alone gives one finding, as CMYK does; otherwise each
            // colorant is named in a finding of its own.
            const int check = cc.space.isProcess() ? Check::COPCMYK : Check::COPZero;
            if (cc.on(kGroupColor, check)) {
                if (cc.space.isProcess())
                    cc.say(kGroupColor, check, item(kGroupColor, check).severity,
                           text("IDS_PDFR_COLOR_OP_WHITE").c_str());
                else
                    for (int i = 0; i < cc.n; ++i) {
                        const char* name = ASAtomGetString(names[static_cast<size_t>(i)]);
                        cc.say(kGroupColor, check, item(kGroupColor, check).severity,
                               format("IDS_PDFR_COLOR_OP_ZEROSPOT", {name ? name : ""}));
                    }
            }
        }
        for (int i = 0; i < cc.n; ++i) {
            const char* atomText = ASAtomGetString(names[static_cast<size_t>(i)]);
            const std::string name = atomText ? atomText : "";
            // The document table supplies the ink's type and whether a colour book knew it. The
            // pointer is null for an ink the table lacks, and the uses below allow for that.
            const SColor* ink = documentInks ? documentInks->find(name.c_str()) : nullptr;
            const bool special = isProcessName(name.c_str()) || name == "All" || name == "None";
            if (listSpots && !special)
                cc.say(kGroupColor, Check::CSpotNumber, spotNumber.severity,
                       format("IDS_PDFR_COLOR_SPOT_USED", {name.c_str()}));
            if (cc.n == 1 && !white && !cc.inOwnMarks) {
                // An image or shading has no single tint and is taken as solid, so one in
                // Separation Black that overprints falls under the rule for full black.
                const int32_t tint = cc.values ? cc.values[0] : 65536;
                // Full black overprints by rule; every other overprinted ink is named once,
                // in the words of its kind (a varnish and a die line overprint too).
                if (cc.overprint && name == "Black" && tint > kFullTint) {
                    cc.specificOverprint = true;
                } else if (cc.overprint && cc.on(kGroupColor, Check::COPSpot)) {
                    // An ink missing from the document table is worded as a normal spot ink.
                    const int type = ink ? ink->getType() : kColorNormal;
                    const char* key = isProcessName(name.c_str()) ? "IDS_PDFR_COLOR_OP_PROC"
                                      : type == kColorOpaque || type == kColorOpaqueIgnore
                                          ? "IDS_PDFR_COLOR_OP_SPOT_OPAQUE"
                                      : type == kColorTransparent
                                          ? "IDS_PDFR_COLOR_OP_SPOT_TRANSPARENT"
                                      : type == kColorDieline ? "IDS_PDFR_COLOR_OP_SPOT_DIELINE"
                                                              : "IDS_PDFR_COLOR_OP_SPOT_NORMAL";
                    cc.say(kGroupColor, Check::COPSpot, item(kGroupColor, Check::COPSpot).severity,
                           format(key, {name.c_str()}));
                    // The mark is set only where the finding was given. With COPSpot off, an
                    // overprinted spot can still show up under the general overprint check.
                    cc.specificOverprint = true;
                }
                // Knocking out is worth a finding just for inks of certain types, and the type
                // comes from the document table, so an ink unknown there is passed over.
                if (!cc.overprint && ink && cc.on(kGroupColor, Check::CKOSpot) &&
                    (ink->getType() == 1 || ink->getType() == kColorDieline))
                    cc.say(kGroupColor, Check::CKOSpot, item(kGroupColor, Check::CKOSpot).severity,
                           format(ink->getType() == 1 ? "IDS_PDFR_COLOR_KO_SPOT_TRANSPARENT"
                                                      : "IDS_PDFR_COLOR_KO_SPOT_DIELINE",
                                  {name.c_str()}));
            }
            // The name rules are independent and one name may break several: "pantone 185 Ü" is a
            // bad PANTONE name and not ASCII. For the table rule, layer 0 or a missing ink means
            // that no colour book lookup succeeded.
            struct NameRule {
                int check;
                bool found;
                const char* key;
            } rules[] = {
                {Check::CPANOld, oldPantoneName(name), "IDS_PDFR_COLOR_PANTONE_OLD"},
                {Check::CPANBad, badPantoneName(name), "IDS_PDFR_COLOR_PANTONE_BAD"},
                {Check::CHKSBad, badHKSName(name), "IDS_PDFR_COLOR_HKS_BAD"},
                {Check::CASCII, nonAsciiName(name), "IDS_PDFR_COLOR_SPOT_NONASCII"},
                {Check::CTable, !wellKnownInkName(name.c_str()) && !(ink && ink->getLayer() != 0),
                 "IDS_PDFR_COLOR_SPOT_INTABLE"},
            };
            for (const NameRule& rule : rules) {
                if (!rule.found || !cc.on(kGroupColor, rule.check))
                    continue;
                const CheckItem& c = item(kGroupColor, rule.check);
                const int severity = rule.check == Check::CASCII && cc.fix && c.action != kActNone
                                         ? kSevFixed
                                         : c.severity;
                cc.say(kGroupColor, rule.check, severity, format(rule.key, {name.c_str()}));
            }
            const CheckItem& nameNot = item(kGroupColor, Check::CNameNot);
            // The list is compared ignoring case, and an item without text switches the check off.
            // Names such as "Red" or "Blue" are not exempt here, unlike in the table rule.
            if (cc.on(kGroupColor, Check::CNameNot) && nameNot.hasText() &&
                !(isProcessName(name.c_str()) || name == "ProofColor" || name == "None" ||
                  name == "All") &&
                !matchesList(name.c_str(), nameNot.text().c_str(), LetterCase::Ignored))
                cc.say(
                    kGroupColor, Check::CNameNot, nameNot.severity,
                    format("IDS_PDFR_COLOR_NOT_IN_LIST", {name.c_str(), nameNot.text().c_str()}));
            // None prints nothing, so its tint is left out: a DeviceN of Cyan at 50 % and None at
            // 100 % sums to 50 %.
            if (cc.values && name != "None")
                cc.inkSum += std::max(cc.values[i], 0);
        }
        cc.sumKnown = cc.values != nullptr;
    }
}

// The total ink against its limit: the values' sum, or for an object with colours of its own
// and no values its largest ink sum.
void PreflightMaker::checkColorCoverage(ColorCheck& cc) {
    // Objects with colours of their own, without values: a shading by its largest ink sum,
    // an image by its pixels when the item says how many may exceed the limit.
    const CheckItem& dotArea = item(kGroupColor, Check::CDotArea);
    // An object of n components cannot exceed n times 100 %. If the limit is at least that, say
    // 300 % for a one-component Separation, the costly measuring is skipped.
    if (cc.on(kGroupColor, Check::CDotArea) && !cc.inOwnMarks && cc.onPage && !cc.values &&
        !cc.lab && cc.kind != PDFCSpace::kPattern && coverageMax < cc.n) {
        if (cc.layer.getKind() == PDFLayer::kShade) {
            auto& shadeLayer = static_cast<PDFShadeLayer&>(cc.layer);
            std::unique_ptr<PDFShade> shade(
                PDFShade::create(shadeLayer.name(), shadeLayer.shading()));
            if (shade) {
                // The clamp to 32 (3200 %) keeps the 16.16 result at 2097152 or less, far inside
                // the 32-bit range.
                cc.inkSum = static_cast<int32_t>(
                    std::lround(std::clamp(shade->getMaxCoverage(), 0.0, 32.0) * 65536));
                cc.sumKnown = true;
            }
        } else if (const ImageAttrs* attrs = cc.layer.getImageInfo();
                   attrs && !attrs->imageMask && dotArea.count() >= 2) {
            // The second value is a number of pixels. An image becomes a finding when at least
            // that many exceed the limit, so a few stray pixels can be tolerated.
            const double pixelLimit = dotArea.getReal(1);
            ASInt32 over = 0;
            double coverage = 0;
            if (cc.layer.getKind() == PDFLayer::kXIma) {
                ImageCoverage measure(*attrs, cc.space, static_cast<PDFXObjLayer&>(cc.layer).name(),
                                      static_cast<PDFXObjLayer&>(cc.layer).object());
                coverage = measure.measure(coverageMax, &over);
            } else if (cc.layer.getKind() == PDFLayer::kIIma) {
                const auto& data = static_cast<PDFIImaLayer&>(cc.layer).data();
                ImageAttrs held = *attrs;
                // The length is cut to the bytes the inline image really holds, because a larger
                // stated length would let the measuring run past the buffer.
                held.length = static_cast<ASUns32>(std::min<size_t>(data.size(), held.length));
                ImageCoverage measure(held, cc.space, data.data());
                coverage = measure.measure(coverageMax, &over);
            }
            // The pixel limit is rounded to the nearest whole number, so 99.5 asks for 100 pixels.
            // The test on coverage keeps a limit of 0 from passing an image that was not measured.
            if (over >= static_cast<ASInt32>(std::floor(pixelLimit + 0.5)) && coverage > 0) {
                cc.inkSum =
                    static_cast<int32_t>(std::lround(std::clamp(coverage, 0.0, 32.0) * 65536));
                cc.sumKnown = true;
            }
        }
    }
    if (cc.on(kGroupColor, Check::CDotArea) && !cc.inOwnMarks && cc.onPage && cc.sumKnown &&
        cc.inkSum > 0) {
        // Both sides are compared in whole percent, as the message shows them. With a limit of 300
        // %, a sum of 300.4 % rounds to 300 and passes, while 300.6 % becomes 301 and is reported.
        const long found = std::lround(cc.inkSum / 65536.0 * 100);
        const long allowed = std::lround(coverageMax * 100);
        if (allowed < found)
            cc.say(kGroupColor, Check::CDotArea, item(kGroupColor, Check::CDotArea).severity,
                   format("IDS_PDFR_COLOR_DOT_AREA",
                          {static_cast<int>(found), static_cast<int>(allowed)}));
    }
}

bool PreflightMaker::checkColor(PDFTool& doc, PDFLayer& layer, PDFCSpace& given, int page,
                                const double box[4], ReportMessage& scratch, bool overprint,
                                bool mode1, CosObj pattern, const int32_t* values,
                                const uint8_t* inkFlags, bool onPage, bool inOwnMarks, bool fix,
                                PaintSide side, bool report) {
    // The index is used unchecked from here on, so callers must pass a real page, as
    // checkObjectColors ensures.
    const size_t slot = static_cast<size_t>(page);
    // 1. The space judged: an Indexed space by its base, device spaces by the defaults. A
    // space without the alternate PDF wants gets one, which changes the document: fix runs
    // only.
    if (fix)
        addMissingAlternate(given);
    // The judgement works on a copy, so that putting in the base or a default space below does not
    // alter the caller's space.
    PDFCSpace space(given);
    judgeIndexedByBase(space, values);
    // This comes after the Indexed step so that it applies to the base too: an Indexed space over
    // DeviceRGB is judged by DefaultRGB where there is one.
    if (space.kind() == PDFCSpace::kDeviceCMYK && defaultCMYK)
        space.CopyFrom(*defaultCMYK);
    else if (space.kind() == PDFCSpace::kDeviceRGB && defaultRGB)
        space.CopyFrom(*defaultRGB);
    else if (space.kind() == PDFCSpace::kDeviceGray && defaultGray)
        space.CopyFrom(*defaultGray);

    // From here on cc.values is null for Indexed colours too, and cc.space refers to the local
    // copy, so cc must not outlive this call.
    ColorCheck cc{.maker = *this,
                  .layer = layer,
                  .space = space,
                  .page = page,
                  .box = box,
                  .scratch = scratch,
                  .overprint = overprint,
                  .mode1 = mode1,
                  .values = values,
                  .onPage = onPage,
                  .inOwnMarks = inOwnMarks,
                  .fix = fix,
                  .fill = side == PaintSide::Fill,
                  .report = report,
                  .separated = separatedPages[slot] != 0};
    const int kind = space.kind();
    // The families are tested in a fixed order and each excludes those before it, so a colour goes
    // through one family's checks at most. A four-component ICC space counts as CMYK.
    const bool cmyk =
        kind == PDFCSpace::kDeviceCMYK || (kind == PDFCSpace::kICCBased && space.components() == 4);
    const bool rgb = !cmyk && space.isRGB();
    const bool gray = !cmyk && !rgb && space.isGray();
    const bool lab = !cmyk && !rgb && !gray && space.isLab();
    // The count is capped because the value and flag arrays hold kMaxComponents entries.
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    cc.kind = kind;
    cc.n = n;
    cc.lab = lab;

    // 2. The family's checks.
    if (cmyk) {
        checkCMYKColor(cc);
    } else if (rgb) {
        checkRGBColor(cc);
    } else if (gray) {
        checkGrayColor(cc);
    } else if (lab) {
        // Lab shares its check with calibrated RGB. It yields no ink sum, so the coverage check
        // passes it over.
        if (cc.on(kGroupColor, Check::CLabRGB))
            cc.say(kGroupColor, Check::CLabRGB, item(kGroupColor, Check::CLabRGB).severity,
                   cc.describe());
    } else if (space.IsSeparationOrDeviceN()) {
        checkSpotColor(cc);
    } else if (kind == PDFCSpace::kPattern && CosObjGetType(pattern) != CosNull) {
        // A tiling pattern is a stream and a shading pattern a dictionary. PatternType 1 is
        // tiling, the one kind reported here.
        CosObj dict = CosObjGetType(pattern) == CosStream ? CosStreamDict(pattern) : pattern;
        CosObj type = pdfDictGet(dict, "PatternType");
        if (cc.on(kGroupColor, Check::CPattern) && CosObjGetType(type) == CosInteger &&
            CosIntegerValue(type) == 1)
            cc.say(kGroupColor, Check::CPattern, item(kGroupColor, Check::CPattern).severity,
                   cc.describe());
    }

    // Process plates in use.
    if (cc.on(kGroupColor, Check::CUsesCMYK) && kind != PDFCSpace::kPattern) {
        std::vector<ASAtom> names(static_cast<size_t>(std::max(n, 1)));
        // The names are filled in by the second half of the condition, so they may be used only
        // when named is true.
        const bool named = space.IsSeparationOrDeviceN() && space.getColorants(names.data());
        char plates[64];
        if (listProcessPlates(plates, sizeof plates, space, item(kGroupColor, Check::CUsesCMYK),
                              values, named ? names.data() : nullptr))
            cc.say(kGroupColor, Check::CUsesCMYK, item(kGroupColor, Check::CUsesCMYK).severity,
                   format("IDS_PDFR_COLOR_CMYK_USAGE", {static_cast<const char*>(plates)}));
    }
    // 3. Every family: overprint and the total ink.
    if (cc.on(kGroupColor, Check::COPAny) && !inOwnMarks && overprint && !cc.specificOverprint)
        cc.say(kGroupColor, Check::COPAny, item(kGroupColor, Check::COPAny).severity,
               format("IDS_PDFR_COLOR_OP_ANY", {cc.describe()}));
    // This runs after the family checks, whose sum it uses, and before the text check, because it
    // can still fill in the sum of an image or shading.
    checkColorCoverage(cc);
    // Text: on how many separations it prints, and black text that knocks out.
    if (report && !inOwnMarks && onPage && layer.getKind() == PDFLayer::kText)
        checkTextColor(layer, space, page, box, scratch, overprint, values, cc.inkSum, cc.sumKnown);
    // 4. DeviceN needs PostScript 3.
    if (report && kind == PDFCSpace::kDeviceN && item(kGroupContent, Check::OPS3).severity)
        cc.say(kGroupContent, Check::OPS3, item(kGroupContent, Check::OPS3).severity,
               text("IDS_PDFR_CONTENT_PSLEVEL3").c_str());
    // 5., 6. The colour-space record and what the space leaves of PDF/X.
    noteColorSpace(doc, page, space, overprint ? Overprint::On : Overprint::Off,
                   mode1 ? OverprintMode::One : OverprintMode::Zero, pattern, values, inkFlags,
                   onPage ? Placement::OnPage : Placement::Near);
    // Levels are only ever taken away, so the page ends with what all its colours allow: 7 & 4
    // leaves 4, and a later 7 does not bring the others back.
    pdfxFlags[slot] &= pdfxLevelsOf(space);
    if (kind == PDFCSpace::kICCBased && outputProfileFingerprint != 0) {
        const CheckItem& equal = item(kGroupColor, Check::CICCIsOI);
        // The profile header is read only if the result matters, that is, when the check is active
        // or the page can still meet PDF/X-4.
        if (equal.severity != kSevIgnore || (pdfxFlags[slot] & kPDFX4)) {
            ASUns8 header[128];
            if (space.readProfileHeader(header) &&
                iccProfileIdNumber(header) == outputProfileFingerprint) {
                // Using the output intent's own profile as an object's ICC space costs the page
                // PDF/X-4, even with the check switched off.
                pdfxFlags[slot] &= ~kPDFX4;
                if (equal.severity != kSevIgnore)
                    cc.say(kGroupColor, Check::CICCIsOI, equal.severity,
                           text("IDS_PDFR_COLOR_ICC_EQ_INTENT").c_str());
            }
        }
    }
    return cc.changed;
}

void PreflightMaker::checkTextColor(PDFLayer& layer, PDFCSpace& space, int page,
                                    const double box[4], ReportMessage& scratch, bool overprint,
                                    const int32_t* values, int32_t inkSum, bool sumKnown) {
    const CheckItem& nseps = item(kGroupFont, Check::FNSeps);
    const CheckItem& blackKO = item(kGroupFont, Check::FBlackKO);
    // Leaving early spares the font and colorant lookups when neither text check is active.
    if (nseps.severity == kSevIgnore && blackKO.severity == kSevIgnore)
        return;
    const PDFTextState* state = layer.findTextState();
    const std::string name = state && state->font ? fontNameOf(*state->font) : "No name";
    // Mirrored or flipped text can have a negative size; the limits below refer to its magnitude.
    const double size = std::fabs(static_cast<PDFTextLayer&>(layer).getFontSize());
    char sizeText[32];
    formatC(sizeText, sizeof sizeText, "%.1lf pt", size);
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    const bool cmyk = space.kind() == PDFCSpace::kDeviceCMYK ||
                      (space.kind() == PDFCSpace::kICCBased && n == 4);
    std::vector<ASAtom> names(static_cast<size_t>(std::max(n, 1)));
    const bool named = space.IsSeparationOrDeviceN() && space.getColorants(names.data());
    auto isNone = [&](int i) {
        const char* c = named ? ASAtomGetString(names[static_cast<size_t>(i)]) : nullptr;
        return c && std::strcmp(c, "None") == 0;
    };
    // The number of separations.
    int separations = 4;
    // The starting count of 4 stands wherever no branch applies, as for Lab, or for CMYK and RGB
    // without values.
    if (cmyk && values) {
        separations = 0;
        // Any tint above 0 counts as a separation here, without the zero tolerance used by the
        // other colour tests.
        for (int i = 0; i < 4; ++i)
            separations += values[i] > 0;
    } else if (space.isRGB() && values) {
        // RGB is separated into all four inks unless it is pure white, which is counted as 1.
        // ICC-based grey below follows the same rule, while DeviceGray stays on one plate.
        separations = values[0] == 65536 && values[1] == 65536 && values[2] == 65536 ? 1 : 4;
    } else if (space.kind() == PDFCSpace::kDeviceGray) {
        separations = 1;
    } else if (space.isGray()) {
        separations = values && values[0] >= 65536 ? 1 : 4;
    } else if (named) {
        separations = 0;
        // A None colorant has no plate. Without values each remaining colorant is assumed to
        // print.
        for (int i = 0; i < n; ++i)
            separations += !isNone(i) && (!values || values[i] > 0);
    }
    // The first value is the highest number of separations allowed, so with 2 the finding starts
    // at three.
    if (nseps.severity != kSevIgnore && nseps.getInt(0) < separations) {
        // The item's values work in pairs of a switch and a limit. With the size switch on and 12
        // pt as limit, text above 11.9 pt is exempt; the tenth absorbs rounding.
        bool excluded = nseps.getInt(1) != 0 && size > nseps.getReal(2) - 0.1;
        // Text whose total ink is below the given factor is exempt as well, provided that the sum
        // is known.
        if (nseps.getInt(3) != 0 && sumKnown && inkSum / 65536.0 < nseps.getReal(4))
            excluded = true;
        if (nseps.getInt(5) != 0) {
            // The rich black test needs the four process tints in known places, so text in other
            // spaces or without values is exempt once this switch is on.
            const bool deviceNCMYK = named && n == 4 && space.isDeviceNCMYK();
            if (!(cmyk || deviceNCMYK) || !values) {
                excluded = true;
            } else {
                // Only text that stays a rich black after full gray-component replacement.
                double c = values[0] / 65536.0, m = values[1] / 65536.0, y = values[2] / 65536.0,
                       k = values[3] / 65536.0;
                // The grey share of C, M and Y moves into K, but no more than K has room for.
                // 60/50/50/80 has room for 20 and becomes 40/30/30/100; 60/50/50/20 gives up 50
                // and becomes 10/0/0/70.
                const double g = std::min({c, m, y, 1 - k});
                c -= g, m -= g, y -= g, k += g;
                static const double kSolids[4] = {0.51, 0.62, 0.04, 1.67};
                const double v[4] = {c, m, y, k};
                // Text that is too light or has under 75 % K after the exchange is exempt. The
                // second example above ends at 70 % K and drops out here.
                if (cmykNeutralDensity(v, kSolids) < 1.169 || k < 0.75)
                    excluded = true;
            }
        }
        if (!excluded)
            addObjectMessage(scratch, page, kGroupFont, Check::FNSeps, nseps.severity,
                             format("IDS_PDFR_FONT_COLORED_NSEPS",
                                    {name.c_str(), static_cast<const char*>(sizeText),
                                     separations}),
                             box);
    }
    // Pure black text that knocks out, on a page that prints other inks too.
    if (blackKO.severity != kSevIgnore && !overprint && values &&
        size < blackKO.getReal(0) - 0.05) {
        bool black = false;
        // Each family has its own notion of black: K alone for CMYK, no light for RGB and grey, a
        // solid tint for a lone Separation Black. Other spaces are never black here.
        if (cmyk)
            black = values[0] <= kZeroTint && values[1] <= kZeroTint && values[2] <= kZeroTint &&
                    values[3] >= 65411;
        else if (space.isRGB())
            black = values[0] <= kZeroTint && values[1] <= kZeroTint && values[2] <= kZeroTint;
        else if (space.isGray())
            black = values[0] <= kZeroTint;
        else if (named && n == 1)
            black = space.isSingleColorant("Black") && values[0] > kFullTint;
        // Knocking out matters only where another ink can show at the edges, so a page whose
        // record is missing or holds nothing but black, None and All gives no finding.
        bool others = false;
        if (PDFCSpaceSet* set = colorSpaceSets[static_cast<size_t>(page)].get())
            for (int i = 0; i < set->count() && !others; ++i) {
                PDFCSpace* used = static_cast<PDFCSpace*>(set->at(i));
                others = used && !used->isBlackOnly() && !used->isAllNone() &&
                         !used->isAllSeparation();
            }
        if (black && others)
            addObjectMessage(scratch, page, kGroupFont, Check::FBlackKO, blackKO.severity,
                             format("IDS_PDFR_FONT_BLACKKO",
                                    {name.c_str(), static_cast<const char*>(sizeText)}),
                             box);
    }
}

// The state of one layer's content checks, shared by the steps of checkContentObject.
struct PreflightMaker::ContentCheck {
    // checkContentObject fills this struct by position, so the order of the fields must match its
    // initialiser.
    PreflightMaker& maker;
    PDFTool& doc;
    PDFLayer& layer;
    int page;
    bool fix;
    const double* box;
    ReportMessage& scratch;
    bool visible;
    bool onPage;
    bool inOwnMarks;
    bool report;
    PDFLayer::Kind kind;

    size_t slot() const { return static_cast<size_t>(page); }
    // Findings need a reported page and an active check. Code that must run regardless, such as
    // the updates of pdfxFlags, has to stay outside this test.
    bool on(int check) const {
        return report && maker.item(kGroupContent, check).severity != kSevIgnore;
    }
    int severityOf(int check) const { return maker.item(kGroupContent, check).severity; }
    void say(int check, int severity, const char* message) const {
        maker.addObjectMessage(scratch, page, kGroupContent, check, severity, message, box);
    }
};

namespace {

// The blend mode as the transparency checks count it: 0 Normal, 16 Compatible, 1 Multiply,
// 10-15 the non-separable and the exclusion-like modes, 2 any other.
int blendModeNumber(const char* modeName) {
    // A missing or empty mode counts as Normal, the default in PDF.
    if (!modeName || !*modeName)
        return 0;
    static const char* const kSeparable[] = {"Difference", "Exclusion", "Hue",
                                             "Saturation", "Color",     "Luminosity"};
    int bm = std::strcmp(modeName, "Normal") == 0       ? 0
             : std::strcmp(modeName, "Compatible") == 0 ? 16
             : std::strcmp(modeName, "Multiply") == 0   ? 1
                                                        : 2;
    // This runs after the general classification and replaces its 2 by the list position plus 10:
    // Difference gives 10, Hue 12, Luminosity 15.
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(modeName, kSeparable[i]) == 0)
            bm = 10 + i;
    return bm;
}

// A shape (x0 y0 x1 y1) of some size inside the trim with an edge just at a trim edge (d: the
// bleed check's width): the cut may show it or cut into it.
bool nearTrimEdge(const double* b, const double* trim, double d) {
    const double w = b[2] - b[0], h = b[3] - b[1];
    const double cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
    // The centre must lie inside the trim by a tenth of d, so an object that sits mostly outside
    // the page is no candidate.
    const bool inside = cx > trim[0] + d / 10 && cx < trim[2] - d / 10 && cy > trim[1] + d / 10 &&
                        cy < trim[3] - d / 10;
    // An edge counts from d inside the trim line to a tenth of d outside it. With d = 8.5 and the
    // trim starting at 0, a left edge at 5 is near, while one at -20 runs well into the bleed and
    // is not.
    const bool nearEdge = (b[0] > trim[0] - d / 10 && b[0] < trim[0] + d) ||
                          (b[2] > trim[2] - d && b[2] < trim[2] + d / 10) ||
                          (b[1] > trim[1] - d / 10 && b[1] < trim[1] + d) ||
                          (b[3] > trim[3] - d && b[3] < trim[3] + d / 10);
    // At least one side must measure 1.41732 pt, which is 0.5 mm, so specks are ignored while long
    // thin lines still count.
    return (w >= 1.41732 || h >= 1.41732) && inside && nearEdge;
}

} // namespace

// Blending and transparency. An image's own soft mask is transparency as a graphics state's is.
void PreflightMaker::checkContentTransparency(ContentCheck& cc) {
    PDFLayer& layer = cc.layer;
    const ImageAttrs* image = layer.getImageInfo();
    // A stencil mask is excluded, because it paints with the current colour and its soft mask
    // entry is not considered.
    const bool imageSoftMask =
        image && !image->imageMask &&
        (CosObjGetType(image->softMask) == CosStream || imageHasMaskInData(layer));
    if (!layer.isTransparent(BlendModes::Counted) && !imageSoftMask)
        return;
    const ASAtom mode = layer.getBlendMode();
    const char* modeName = mode != ASAtomNull ? ASAtomGetString(mode) : "";
    const int bm = blendModeNumber(modeName);
    // For these modes the page is recorded as using DeviceCMYK, whatever space the object itself
    // has. No values are passed, since none are known.
    if (cc.onPage && bm >= 10 && bm <= 15) {
        PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
        noteColorSpace(cc.doc, cc.page, cmyk, Overprint::Off, OverprintMode::Zero, CosNewNull(),
                       nullptr, nullptr, Placement::OnPage);
    }
    const CheckItem& blend = item(kGroupContent, Check::OBlend);
    // Normal and Compatible are no finding. Multiply is let through when the item's first value is
    // 0 and reported when the item has no value.
    if (cc.on(Check::OBlend) && bm != 0 && bm != 16 &&
        (bm != 1 || blend.count() < 1 || blend.getInt(0) != 0))
        cc.say(Check::OBlend, blend.severity, format("IDS_PDFR_CONTENT_BLENDING", {modeName}));
    // The question is put again with blend modes left out, so a layer that merely blends gets the
    // finding above and not this one as well.
    if (cc.on(Check::OTransp) && (layer.isTransparent(BlendModes::Ignored) || imageSoftMask))
        cc.say(Check::OTransp, cc.severityOf(Check::OTransp),
               text("IDS_PDFR_CONTENT_TRANSPARENCY").c_str());
    // Of the three levels just PDF/X-4 admits transparency. The line runs for any layer that got
    // this far, reported or not.
    pdfxFlags[cc.slot()] &= kPDFX4;
}

// PostScript and transfer functions: fixed where the fix run removes them, and otherwise no
// PDF/X level allows the page.
void PreflightMaker::checkContentPostScript(ContentCheck& cc) {
    if (cc.kind == PDFLayer::kPS || cc.layer.isPostScript()) {
        const CheckItem& ps = item(kGroupContent, Check::OPS);
        int severity = ps.severity;
        if (cc.fix && ps.action == kActRemove && ps.severity != kSevInfo && ps.severity != 0)
            severity = kSevFixed;
        if (cc.on(Check::OPS))
            cc.say(Check::OPS, severity, text("IDS_PDFR_CONTENT_POSTSCRIPT").c_str());
        // Severity stays unfixed even when the check is ignored, so PostScript that is not going
        // to be removed always costs the page its PDF/X levels.
        if (severity != kSevFixed)
            pdfxFlags[cc.slot()] = 0;
    }
    if (cc.layer.hasTransfer()) {
        const CheckItem& transfer = item(kGroupContent, Check::OTransfer);
        int severity = transfer.severity;
        // Any action will do here, whereas PostScript above requires removal, because a transfer
        // function can also be dealt with by other means than dropping it.
        if (cc.fix && transfer.action != kActNone && transfer.severity != kSevInfo &&
            transfer.severity != 0)
            severity = kSevFixed;
        if (cc.on(Check::OTransfer))
            cc.say(Check::OTransfer, severity, text("IDS_PDFR_CONTENT_TRANSFER").c_str());
        if (severity != kSevFixed)
            pdfxFlags[cc.slot()] = 0;
    }
}

// Zero-width and hair lines of a stroked path, widened to the limit by a fix run; a zero-width
// finding takes the place of the hair-line one.
bool PreflightMaker::checkLineWidths(ContentCheck& cc, bool& lineFixed) {
    PDFLayer& layer = cc.layer;
    // The report flag guards the repair too: on a page outside the selection thin lines are
    // neither reported nor widened.
    if (!cc.report || cc.inOwnMarks || cc.kind != PDFLayer::kPath || !layer.isStroked())
        return false;
    bool changed = false;
    // The width is read once, before any widening, so a finding states the width that was found
    // and not the repaired one.
    const double width = layer.getThinnestLine();
    // One finding per line: reports it (fixed when a fix run may widen it) and says whether it
    // was found.
    const auto finding = [&](int check, double defaultLimit, bool anyZero, const char* fixKey) {
        const CheckItem& it = item(kGroupContent, check);
        if (it.severity == kSevIgnore)
            return false;
        const double limit = it.getReal(0, defaultLimit);
        // A line at the limit is not reported, so one widened to it does not turn up again; the
        // margin is 0.001 pt. For the zero-width check a width below 0.001 counts whatever the
        // limit is.
        if (!(anyZero && width < 0.001) && width > limit - 0.001)
            return false;
        char found[32], limitText[32];
        formatLength(width, found, sizeof found, 3);
        formatLength(limit, limitText, sizeof limitText, 3);
        int severity = it.severity;
        const char* key = "IDS_PDFR_CONTENT_HAIRLINE";
        // The layer is asked to widen its lines only when the fix applies. If that fails, the
        // finding keeps its severity and the plain wording.
        if (cc.fix && it.action != kActNone && it.severity != kSevInfo &&
            layer.setMinLineWidth(limit)) {
            severity = kSevFixed;
            key = fixKey;
            lineFixed = true;
            changed = true;
        }
        cc.say(check, severity,
               format(key, {static_cast<const char*>(found), static_cast<const char*>(limitText)}));
        return true;
    };
    // The default limits are 0.028346 pt, which is 0.01 mm, and 0.216 pt. A 0.1 pt line passes the
    // first check, is caught by the second, and a fix run widens it to 0.216 pt.
    if (!finding(Check::OZeroline, 0.028346, true, "IDS_PDFR_CONTENT_ZEROLINE_FIX"))
        finding(Check::OHairline, 0.216, false, "IDS_PDFR_CONTENT_HAIRLINE_FIX");
    return changed;
}

// Path size, and smooth shadings, which need PostScript 3.
void PreflightMaker::checkPathSizeAndShading(ContentCheck& cc) {
    if (cc.on(Check::ONumPts) && cc.kind == PDFLayer::kPath) {
        const int points = cc.layer.getPointCount();
        // The limit itself is still allowed: with the default a path of 5000 points passes and one
        // of 5001 is reported.
        if (points > item(kGroupContent, Check::ONumPts).getReal(0, 5000))
            cc.say(Check::ONumPts, cc.severityOf(Check::ONumPts),
                   format("IDS_PDFR_CONTENT_NUM_GRAPTS", {points}));
    }
    if (cc.on(Check::OPS3) && cc.kind == PDFLayer::kShade)
        cc.say(Check::OPS3, cc.severityOf(Check::OPS3), text("IDS_PDFR_CONTENT_PSLEVEL3").c_str());
}

// Objects near the trim edges; each subpath of a path is a shape of its own (a frame's parts,
// marks drawn as one path).
void PreflightMaker::checkTrimEdgeObjects(ContentCheck& cc) {
    const double* box = cc.box;
    // A box whose left edge lies beyond its right one is empty and has no edges to compare.
    if (!(cc.on(Check::OInBleed) && cc.visible && box[0] <= box[2]))
        return;
    const double* trim = trimBoxes[cc.slot()].data();
    const CheckItem& inBleed = item(kGroupContent, Check::OInBleed);
    const double d = inBleed.getReal(0, kObjectBleedWidth);
    bool near = false;
    if (cc.kind == PDFLayer::kPath) {
        auto& path = static_cast<PDFPathLayer&>(cc.layer);
        // The stroke's width takes part in the boxes. An unstroked path, or one without a line
        // state, is measured with the default-constructed state, which must live as long as the
        // loop.
        const PDFLineState* line = path.isStroked() ? path.findLineState() : nullptr;
        PDFLineState plain;
        for (const auto& f : path.subpathBoxes(line ? line : &plain)) {
            // The corners may come in either order, so they are sorted before nearTrimEdge
            // subtracts them.
            const double b[4] = {
                ASFixedToFloat(std::min(f[0], f[2])), ASFixedToFloat(std::min(f[1], f[3])),
                ASFixedToFloat(std::max(f[0], f[2])), ASFixedToFloat(std::max(f[1], f[3]))};
            // The assignment inside the condition is intended. One subpath near an edge is enough,
            // as the layer gets a single finding.
            if ((near = nearTrimEdge(b, trim, d)))
                break;
        }
    } else {
        near = nearTrimEdge(box, trim, d);
    }
    if (near)
        cc.say(Check::OInBleed, inBleed.severity, text("IDS_PDFR_CONTENT_WITHIN_BLEED").c_str());
}

bool PreflightMaker::checkContentObject(PDFTool& doc, PDFLayer& layer, int page, bool fix,
                                        const double box[4], ReportMessage& scratch, bool visible,
                                        bool onPage, bool inOwnMarks, BorderSpace* bleed,
                                        bool report, bool& lineFixed) {
    // The index is not tested here, and the steps use it to reach pdfxFlags and trimBoxes, so it
    // must name a real page.
    ContentCheck cc{*this,   doc,     layer,  page,       fix,    box,
                    scratch, visible, onPage, inOwnMarks, report, layer.getKind()};
    checkContentTransparency(cc);
    checkContentPostScript(cc);
    bool changed = checkHalftoneAndFlatness(layer, page, fix, box, scratch, report);
    // The call stands in a condition of its own so that the line check also runs when the halftone
    // step has already changed the layer.
    if (checkLineWidths(cc, lineFixed))
        changed = true;
    checkPathSizeAndShading(cc);
    checkTrimEdgeObjects(cc);
    // What reaches into the bleed, for the bleed zone's gaps.
    if (bleed && cc.on(Check::OBleed)) {
        // The pointer refers to the member bleedBox, which a later call may overwrite, or is null
        // when the page has no BleedBox that differs from the trim. It is therefore used straight
        // away.
        const double* limit = getBleedBox(doc, page);
        layer.registerBorderContacts(
            *bleed, trimBoxes[cc.slot()].data(),
            item(kGroupContent, Check::OBleed).getReal(0, kObjectBleedWidth), limit);
    }
    return changed;
}
