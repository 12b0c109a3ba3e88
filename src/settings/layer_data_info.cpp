// LayerData: the status text of the selection and the short texts of the panel's colour and
// font pages (colour spaces, colours, components, fonts), built in the shared text buffer.
#include "settings/layer_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/c_locale.h"
#include "base/fp_string_table.h"
#include "color/profile_inspection.h"
#include "marks/barcode_data.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

// Fills the integers into a text-table format in order: "%d" (also "%i", "%u") takes the next
// integer, "%%" stays one percent sign, anything else is copied as it stands, so a format from a
// language file never reaches printf.
std::string layerFillIntegers(const std::string& format, const int* values, int count) {
    // With the values 3 and 40, "%d of %d%%" becomes "3 of 40%". A placeholder beyond the last
    // value gets 0.
    std::string out;
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            const char d = format[i + 1];
            if (d == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Only the bare two-character forms count. Something like "%5d" is copied unchanged
            // and uses up no value.
            if (d == 'd' || d == 'i' || d == 'u') {
                out += std::to_string(next < count ? values[next] : 0);
                ++next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The BaseFont without a subset prefix ("ABCDEF+Name" loses its first seven characters).
std::string layerFontBaseName(const PDFFont& font) {
    std::string name = font.baseName ? font.baseName.get() : "";
    // Looks only for the plus sign in seventh place, not at the six characters before it. The
    // length test makes sure that at least one character of the name remains.
    if (name.size() > 7 && name[6] == '+')
        name.erase(0, 7);
    return name;
}

// The descendant may be held as an array, of which the first entry counts, or as the dictionary
// itself. ASAtomNull means there is no readable subtype, as with a simple font.
ASAtom layerDescendantSubtype(const PDFFont& font) {
    CosObj d = font.descendant;
    if (CosObjGetType(d) == CosArray && CosArrayLength(d) > 0)
        d = CosArrayGet(d, 0);
    if (CosObjGetType(d) != CosDict)
        return ASAtomNull;
    CosObj s = CosDictGetKeyString(d, "Subtype");
    return CosObjGetType(s) == CosName ? CosNameValue(s) : ASAtomNull;
}

// Goes by the embedded font program, not by the font's own subtype: the FontFile3 stream must
// itself carry the subtype OpenType. A font that is not embedded is therefore never reported as
// OpenType.
bool layerFontIsOpenType(const PDFFont& font) {
    if (!font.embedded)
        return false;
    CosObj desc = CosNewNull();
    CosObj d = font.descendant;
    if (CosObjGetType(d) == CosArray && CosArrayLength(d) > 0)
        d = CosArrayGet(d, 0);
    // In a composite font the descriptor belongs to the descendant, in a simple font to the font
    // dictionary.
    CosObj holder = CosObjGetType(d) == CosDict ? d : font.object();
    desc = CosDictGetKeyString(holder, "FontDescriptor");
    if (CosObjGetType(desc) != CosDict)
        return false;
    CosObj ff3 = CosDictGetKeyString(desc, "FontFile3");
    if (CosObjGetType(ff3) != CosStream)
        return false;
    CosObj sub = CosDictGetKeyString(CosStreamDict(ff3), "Subtype");
    return CosObjGetType(sub) == CosName && CosNameValue(sub) == ASAtomFromString("OpenType");
}

// " - OpenType", " - TrueType", " - Type1", " - Multiple Master" or "" (the dash left out
// when plain is set), then "-CID" for a Type0 font.
std::string layerFontKind(const PDFFont& font, bool plain) {
    const std::string sep = plain ? "" : " - ";
    const ASAtom subtype = font.subtype;
    const ASAtom descendant = layerDescendantSubtype(font);
    std::string text;
    // OpenType has to be asked first, as such a font also carries one of the subtypes tested
    // below. A Type0 font with a CIDFontType2 descendant gives " - TrueType-CID", or
    // "TrueType-CID" when plain. A subtype not listed adds nothing.
    if (layerFontIsOpenType(font))
        text = sep + "OpenType";
    else if (subtype == ASAtomFromString("TrueType") ||
             (font.isType0() && descendant == ASAtomFromString("CIDFontType2")))
        text = sep + "TrueType";
    else if (subtype == ASAtomFromString("Type1") ||
             (font.isType0() && descendant == ASAtomFromString("CIDFontType0")))
        text = sep + "Type1";
    else if (subtype == ASAtomFromString("MMType1"))
        text = sep + "Multiple Master";
    if (font.isType0())
        text += "-CID";
    return text;
}

// Gives a key for the string table, not the text. Being a subset matters only for an embedded
// font.
const char* layerEmbeddingKey(const PDFFont& font) {
    if (font.embedded && font.isSubset())
        return "IDS_STAT_GROUP_EMBEDDED";
    return font.embedded ? "IDS_STAT_EMBEDDED" : "IDS_STAT_NONE_EMBEDDED";
}

// A Separation or DeviceN space's colorant names.
std::vector<std::string> layerColorantNames(PDFCSpace& space) {
    std::vector<std::string> names;
    const int n = space.components();
    // The array below has room for kMaxComponents names, so a count outside that range must not
    // reach getColorants. Callers get an empty list, the same as when the names cannot be read.
    if (n <= 0 || n > PDFCSpace::kMaxComponents)
        return names;
    ASAtom atoms[PDFCSpace::kMaxComponents];
    if (!space.getColorants(atoms))
        return names;
    for (int i = 0; i < n; ++i)
        names.push_back(ASAtomGetString(atoms[i]));
    return names;
}

// True when each colorant is one of the four process inks, spelled exactly like this. Cyan with
// Black passes, Cyan with any spot colour does not.
bool layerAllProcess(PDFCSpace& space) {
    static const char* const process[] = {"Cyan", "Magenta", "Yellow", "Black"};
    const std::vector<std::string> names = layerColorantNames(space);
    // Without this test an unreadable or empty list would pass the loop and count as process
    // colours.
    if (names.empty())
        return false;
    for (const std::string& n : names)
        if (std::find(std::begin(process), std::end(process), n) == std::end(process))
            return false;
    return true;
}

// The description of an ICCBased space's profile, "" when it does not read.
std::string layerProfileDescription(PDFCSpace& space) {
    if (space.kind() != PDFCSpace::kICCBased)
        return "";
    std::vector<ASUns8> data;
    // A profile that is missing, empty or without a readable description gives "", which the
    // callers take as having no profile text to show.
    if (!space.readProfile(data) || data.empty())
        return "";
    char desc[260] = {};
    if (!readICCProfileDesc(nullptr, data.data(), uint32_t(data.size()), desc, nullptr))
        return "";
    return ToUtf8TextBuffer(desc);
}

// The base of an Indexed space, else the space itself.
PDFCSpace& layerBaseOf(PDFCSpace& space, PDFCSpace& holder) {
    // The result may refer to holder, so the caller must keep holder alive as long as it uses the
    // space. An Indexed space whose base cannot be read is returned itself.
    if (space.kind() == PDFCSpace::kIndexed) {
        if (space.getAlternate(holder) && holder.kind() != PDFCSpace::kUnset)
            return holder;
    }
    return space;
}

} // namespace

// Null when there is no run context or no string table. Code that joins texts uses lookupText,
// which turns null into "" because a std::string must not be built from a null pointer.
const char* LayerData::lookup(const char* key) const {
    FPStringTable* table = context_ ? context_->stringTable() : nullptr;
    if (!table)
        return nullptr;
    return table->GetString(key);
}

std::string LayerData::lookupText(const char* key) const {
    const char* t = lookup(key);
    return std::string(t ? t : "");
}

void LayerData::addStatusText(const char* text) {
    ReportList* list = context_ ? context_->reportList : nullptr;
    if (list && text)
        list->AddNarrowText(kReportInfo, text, ReportRepeat::Add);
}

// Builds one line for the message list: counts per kind when a summary comes with several selected
// objects, otherwise a description of the first object.
void LayerData::ShowObjectInfo(const SelectionSummary* summary, MessageList list) {
    // Comes before the string table is checked, so old messages also go when no new text can be
    // made.
    if (list == MessageList::Cleared && context_)
        context_->ClearMessageList();
    if (!context_ || !context_->stringTable())
        return;
    std::string out;
    if (summary && selected_ > 1) {
        // The order matters: layerFillIntegers puts these numbers into the text one after the
        // other, whatever the words around them say.
        const int values[5] = {summary->images, summary->imageMasks, summary->shadings,
                               summary->formsAndPaths, summary->texts};
        out = layerFillIntegers(lookupText("IDS_SCR_OBJ_SELECTED"), values, 5);
    } else if (first_) {
        PDFLayerList* list = layerList();
        // Enclosing forms drawn with transparency.
        int counter = 0;
        // Besides finding the enclosing form, this call sets counter, which becomes the object's
        // number in the text further down.
        PDFLayer* form = list ? list->findContainerForm(nullptr, first_, counter) : nullptr;
        // Walks outwards from form to form. The limit of 64 levels ends the walk even if the forms
        // should lead back to one another.
        for (int depth = 0; form && depth < 64; ++depth) {
            const PDFGSExtParams* e = form->findGSExtParams();
            if (e && e->isTransparent(BlendModes::Counted)) {
                if (context_->reportList)
                    context_->reportList->AddNarrowText(kReportWarning, "IDS_OBJ_TRANSP_GROUP",
                                                        ReportRepeat::Add);
                // One warning is enough, however many of the outer forms are transparent.
                break;
            }
            // A counter of its own, so that looking up the outer forms does not disturb the number
            // found for the selected object.
            int c = 0;
            form = list->findContainerForm(nullptr, form, c);
        }
        const int kind = first_->getKind();
        // Asked before the kinds, because a clip is also a path or a text and would otherwise be
        // named as such.
        if (first_->isClip())
            out = lookupText("IDS_STAT_CLIP_GRAPHIC");
        else if (kind == PDFLayer::kText)
            out = lookupText("IDS_STAT_TEXT");
        else if (kind == PDFLayer::kPath)
            out = lookupText("IDS_STAT_GRAPHIC");
        else if (kind == PDFLayer::kXIma || kind == PDFLayer::kIIma)
            out = lookupText("IDS_STAT_IMAGE");
        else if (kind == PDFLayer::kXImaMask || kind == PDFLayer::kIImaMask)
            out = lookupText("IDS_STAT_BITMAP");
        else if (kind == PDFLayer::kShade)
            out = lookupText("IDS_STAT_BLEND");
        else if (kind == PDFLayer::kForm || kind == PDFLayer::kXObj)
            out = first_->isPostScript()  ? "PostScript"
                  : first_->hasReplacer() ? lookupText("IDS_STAT_BARCODE")
                                          : "Form";
        // Counting starts at 0 but the text at 1: a counter of 4 is shown as #5.
        out += formatC(" #%d ", counter + 1);
        out += lookupText("IDS_NumSelectedEnd");
        PDFFont* font = summary_.text.font;
        if (kind == PDFLayer::kText && font) {
            out += "     ";
            // A Type3 font gets just this word; name, kind, size and embedding are given for the
            // other fonts only.
            if (font->isType3()) {
                out += "Type3";
            } else {
                out += layerFontBaseName(*font);
                out += layerFontKind(*font, false);
                out += formatC(" - %.1lf pt", firstSize_);
                out += " (" + lookupText(layerEmbeddingKey(*font)) + ")";
            }
        } else if (kind == PDFLayer::kPath) {
            auto* path = static_cast<PDFPathLayer*>(first_);
            int points = 0;
            // One call gives both numbers: subpaths as the result, points through the pointer. The
            // first also picks the singular or plural word.
            const int subpaths = path->countSubpathsAndPoints(&points);
            out += formatC("     %d ", subpaths) +
                   lookupText(subpaths == 1 ? "IDS_STAT_PATH" : "IDS_STAT_PATHS");
            out += formatC(" - %d ", points) + lookupText("IDS_STAT_DOTS");
        }
    }
    addStatusText(out.c_str());
}

// Works in two ways: without values it describes the colour space, with values it gives the recipe
// of that one colour, which only spot colours have. An Indexed space is described by its base. The
// result lies in the shared text buffer, so copy it if it must outlive the next such text.
const char* LayerData::GetColorSpaceText(PDFCSpace& input, const double* values) {
    PDFCSpace holder;
    PDFCSpace& s = layerBaseOf(input, holder);
    std::string out;
    const std::string profile = layerProfileDescription(s);
    double white[3];
    const int kind = s.kind();
    // An ICC space whose description does not read is not lost: it can still be described by its
    // white point in the next branch.
    if (kind == PDFCSpace::kICCBased && !profile.empty()) {
        const int n = s.components();
        out = lookupText(n == 4                 ? "IDS_CMM_UsesICCCMYK"
                         : n == 3 && !s.isLab() ? "IDS_CMM_UsesICCRGB"
                         : n == 1               ? "IDS_CMM_UsesICCGray"
                                                : "IDS_CMM_UsesICCBased");
        out += " / " + lookupText("IDS_CMM_ObjProfile") + ": " + profile;
    } else if ((kind == PDFCSpace::kCalGray || kind == PDFCSpace::kCalRGB ||
                kind == PDFCSpace::kLab || kind == PDFCSpace::kICCBased) &&
               s.getWhitePoint(white)) {
        out = lookupText(s.isRGB()    ? "IDS_CMM_UsesCalRGB"
                         : s.isGray() ? "IDS_CMM_UsesCalGray"
                                      : "IDS_CMM_UsesLab");
        out += " / " + lookupText("IDS_CMM_ObjWhitePoint") +
               formatC(": [%.2lf  %.2lf  %.2lf]", white[0], white[1], white[2]);
    } else if (s.IsSeparationOrDeviceN()) {
        if (s.isAllNone() && !s.isAllSeparation()) {
            if (!values)
                out = lookupText("IDS_STAT_SPOT_NONE");
        } else if (s.isAllSeparation()) {
            if (!values)
                out = lookupText("IDS_CMM_UsesAll");
        } else if (values) {
            // Colours made of process inks alone get no recipe, and the text stays empty.
            if (!layerAllProcess(s)) {
                out = lookupText("IDS_STAT_RECIPE");
                ASAtom names[PDFCSpace::kMaxComponents];
                PDFCSpace alternate;
                PDFFunc* fn = nullptr;
                double in[PDFFunc::kMaxValues] = {};
                double res[PDFFunc::kMaxValues] = {};
                // Limits the copy to the size of the arrays. The caller must supply at least this
                // many values; the remaining inputs stay 0.
                const int n = std::min(s.components(), PDFFunc::kMaxValues);
                std::copy(values, values + n, in);
                // The tint transform turns the spot values into the alternate space. If it is
                // missing or fails, only the heading is shown.
                if (s.getTintTransform(names, alternate, &fn) && fn && fn->evaluate(in, res)) {
                    // Results run from 0 to 1 and are shown as percentages, Lab values as they
                    // are. Grey is turned into an amount of black: 0.25 reads as K 75.0%.
                    if (alternate.isCMYK())
                        out += formatC(":   C: %.1lf%%  M: %.1lf%%  Y: %.1lf%%  K: %.1lf%%",
                                       res[0] * 100, res[1] * 100, res[2] * 100, res[3] * 100);
                    else if (alternate.isLab())
                        out += formatC(":   L: %.1lf  a: %.1lf  b: %.1lf", res[0], res[1], res[2]);
                    else if (alternate.isRGB())
                        out += formatC(":   R: %.1lf%%  G: %.1lf%%  B: %.1lf%%", res[0] * 100,
                                       res[1] * 100, res[2] * 100);
                    else if (alternate.isGray())
                        out += formatC(":   K: %.1lf%%", (1 - res[0]) * 100);
                }
                // The function object belongs to this method once getTintTransform has handed it
                // out, so it is freed even when the evaluation failed. Deleting a null pointer
                // does nothing.
                delete fn;
            }
        } else {
            const std::vector<std::string> names = layerColorantNames(s);
            for (size_t i = 0; i < names.size(); ++i)
                out += (i ? " - " : "") + names[i];
        }
    } else if (!values && s.isDevice()) {
        out = lookupText(s.isCMYK()  ? "IDS_CMM_UsesCMYK"
                         : s.isRGB() ? "IDS_CMM_UsesRGB"
                                     : "IDS_CMM_UsesGray");
    }
    return CopyToTextBuffer(out.c_str());
}

// Gives a short name, with the profile's description added when an ICC profile has one. Unlike
// GetColorSpaceText it names spaces by their colorants where it can.
const char* LayerData::GetColorSpaceName(PDFCSpace& input) {
    PDFCSpace holder;
    PDFCSpace& s = layerBaseOf(input, holder);
    std::string out;
    const int kind = s.kind();
    if (kind == PDFCSpace::kPattern) {
        out = lookupText("IDS_CMM_CIPattern");
    } else if (s.IsSeparationOrDeviceN()) {
        // The special cases come before the general ones: the All separation also has just one
        // colorant and would otherwise appear under its raw name. Cyan with Black is named as
        // process colours, while a mix with other inks ends at the general DeviceN text.
        const std::vector<std::string> names = layerColorantNames(s);
        if (s.isAllSeparation())
            out = lookupText("IDS_CMM_UsesAll");
        else if (s.isAllNone())
            out = lookupText("IDS_STAT_SPOT_NONE");
        else if (names.size() == 1)
            out = names[0];
        else if (s.isCMYKOG())
            out = lookupText("IDS_SpotMulticolor6");
        else if (s.isCMYKOGB())
            out = lookupText("IDS_SpotMulticolor7");
        else if (layerAllProcess(s))
            out = lookupText("IDS_STAT_PROC_COL");
        else
            out = lookupText("IDS_CMM_UsesDeviceN");
    } else if (s.isCMYK()) {
        out = lookupText("IDS_CMM_UsesCMYK");
    } else if (s.isRGB()) {
        out = lookupText(kind == PDFCSpace::kCalRGB ? "IDS_CMM_UsesCalRGB" : "IDS_CMM_UsesRGB");
    } else if (s.isGray()) {
        out = lookupText(kind == PDFCSpace::kCalGray ? "IDS_CMM_UsesCalGray" : "IDS_CMM_UsesGray");
    } else if (s.isLab()) {
        out = lookupText("IDS_CMM_UsesLab");
    }
    const std::string profile = layerProfileDescription(s);
    if (!profile.empty())
        out += " - " + profile;
    return CopyToTextBuffer(out.c_str());
}

// An index outside the colorant list gives "", while for CMYK it is clamped to the nearest ink.
const char* LayerData::GetComponentName(PDFCSpace& space, int n) {
    std::string out;
    // Separation and DeviceN spaces are kept out here, so that they show their own colorant names
    // and not the four fixed ones.
    if (space.isCMYK() && !space.IsSeparationOrDeviceN()) {
        static const char* const cmyk[] = {"Cyan", "Magenta", "Yellow", "Black"};
        out = cmyk[std::clamp(n, 0, 3)];
    } else if (space.IsSeparationOrDeviceN()) {
        const std::vector<std::string> names = layerColorantNames(space);
        if (n >= 0 && n < int(names.size()))
            out = names[static_cast<size_t>(n)];
    } else if (space.isRGB()) {
        out = n == 0 ? "Red" : n == 1 ? "Green" : "Blue";
    } else if (space.isGray()) {
        out = "Black";
    } else if (space.isLab()) {
        out = n == 0 ? "L" : n == 1 ? "a" : "b";
    } else {
        PDFCSpace alternate;
        if (space.getAlternate(alternate) && alternate.kind() != PDFCSpace::kUnset) {
            // The inner call returns a pointer into the shared buffer. It is copied to a string
            // first, so that the buffer is not written from itself.
            std::string name = GetComponentName(alternate, n);
            return CopyToTextBuffer(name.c_str());
        }
    }
    return CopyToTextBuffer(out.c_str());
}

// Gives the screen colour of component n at full strength with the others at zero, so index 1 of a
// CMYK space is pure magenta. A space of none of the known kinds is judged by its alternate, and
// is white without one.
bool LayerData::GetComponentSwatch(PDFCSpace& space, int n, double rgb[3]) {
    double cmyk[4] = {0, 0, 0, 0};
    if (space.isCMYK() && !space.IsSeparationOrDeviceN()) {
        cmyk[std::clamp(n, 0, 3)] = 1;
    } else if (space.isRGB()) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        rgb[std::clamp(n, 0, 2)] = 1;
        return true;
    } else if (space.isGray()) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return true;
    } else if (space.IsSeparationOrDeviceN()) {
        // All components start at zero, and an index out of range sets none, which leaves a colour
        // without ink.
        double v[PDFCSpace::kMaxComponents] = {};
        if (n >= 0 && n < PDFCSpace::kMaxComponents)
            v[n] = 1;
        space.toCMYK(v, cmyk);
    } else if (space.isLab()) {
        // Lightness stays at 100 for all three. Component 1 or 2 is pushed to 127 while the other
        // stays neutral, which shows the axis's positive direction.
        const double lab[3] = {100, n == 1 ? 127.0 : 0.0, n == 2 ? 127.0 : 0.0};
        space.toCMYK(lab, cmyk);
    } else {
        PDFCSpace alternate;
        if (space.getAlternate(alternate) && alternate.kind() != PDFCSpace::kUnset)
            return GetComponentSwatch(alternate, n, rgb);
        rgb[0] = rgb[1] = rgb[2] = 1;
        return true;
    }
    cmykToRgb(cmyk, rgb);
    return true;
}

// RGB values are taken over unchanged; everything else goes through CMYK, so those colours come
// out as the CMYK conversion gives them. values must hold one number for each component of the
// space.
void ColorValueToRGB(double rgb[3], PDFCSpace& space, const double* values) {
    if (space.isRGB() && !space.IsSeparationOrDeviceN()) {
        std::copy(values, values + 3, rgb);
        return;
    }
    double cmyk[4];
    if (space.isCMYK() && !space.IsSeparationOrDeviceN())
        std::copy(values, values + 4, cmyk);
    else
        space.toCMYK(values, cmyk);
    cmykToRgb(cmyk, rgb);
}

// The plain form of the font kind followed by the embedding state. The fonts' dash is left out as
// nothing stands before it, and a missing embedding text leaves the kind alone.
const char* LayerData::GetFontKindText() {
    PDFFont* font = summary_.text.font;
    if (!font)
        return CopyToTextBuffer("");
    if (font->isType3())
        return CopyToTextBuffer("Type3");
    std::string out = layerFontKind(*font, true);
    if (const char* e = lookup(layerEmbeddingKey(*font)))
        out += std::string("  -  ") + e;
    return CopyToTextBuffer(out.c_str());
}

const char* LayerData::GetFontName() {
    PDFFont* font = summary_.text.font;
    // The temporary string lives until the end of this statement, long enough for the copy into
    // the buffer.
    return CopyToTextBuffer(font ? layerFontBaseName(*font).c_str() : "");
}

const char* LayerData::GetFontEncodingName() {
    PDFFont* font = summary_.text.font;
    // The atom is tested first, as a font need not have a named encoding; the panel then gets "".
    if (!font || font->encodingName == ASAtomNull)
        return CopyToTextBuffer("");
    return CopyToTextBuffer(ASAtomGetString(font->encodingName));
}

// False also when the summary holds no font, so a false answer does not prove that there is a font
// left unembedded.
bool LayerData::IsFontEmbedded() {
    PDFFont* font = summary_.text.font;
    return font && font->embedded;
}

// An empty reference means that the first selected object is not a barcode: it must be a form with
// a replacer and have a stream behind it.
ObjRef<BarcodeData> LayerData::GetSelectedBarcode() {
    // The first selected object answers, however many more are selected.
    if (selected_ < 1 || !first_ || first_->getKind() != PDFLayer::kForm || !first_->hasReplacer())
        return ObjRef<BarcodeData>();
    // The kind alone does not prove the class, so the cast is checked before the form's object is
    // used.
    auto* form = dynamic_cast<PDFXObjLayer*>(first_);
    if (!form || CosObjGetType(form->object()) != CosStream)
        return ObjRef<BarcodeData>();
    return ObjRef<BarcodeData>::adopt(BarcodeData::CreateFromXObject(form->object()));
}
