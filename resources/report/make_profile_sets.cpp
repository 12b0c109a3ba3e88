// Writes the reserved preflight profiles of the report tool as exchange XML files (".hpp"),
// filled into the shipped template by the tool's own writer:
//   OffsetDefault        offset print: RGB and Lab colours, missing fonts, low image resolutions,
//                        hairlines and missing trim boxes are warned about or are errors;
//   CMYKDefault          as offset, with every colour outside CMYK and spot inks an error;
//   PDFX-1a-2003         PDF/X-1a:2003: no RGB, no ICC colours, no transparency, fonts embedded;
//   PDFX-3-2003          PDF/X-3:2003: device RGB an error, ICC colours allowed;
//   PDFX-4               PDF/X-4: transparency and ICC colours allowed;
//   NoContentChecks      the document and PDF/X checks only;
// and each but the last a second time as "<name> Plus", with the corrections the checks allow.
//
// Usage: fp_make_profile_sets TEMPLATE OUTPUT_FOLDER
#include <cstdio>
#include <string>

#include "base/file_path.h"
#include "tools/report/preflight_profile.h"

// The profile model and its file forms are compiled into this program itself: the tool's
// library also holds its windows, which this program does without.
#include "tools/report/preflight_profile.cpp"
#include "tools/report/preflight_profile_json.cpp"
#include "tools/report/preflight_profile_xml.cpp"

namespace {

struct SetCheck {
    int group;
    int index;
    int severity;
    int action; // the correction of the "Plus" form (0: none)
};

void setsApply(PreflightProfile& p, const SetCheck* checks, size_t n, bool plus) {
    for (size_t i = 0; i < n; ++i) {
        CheckItem& c = *p.item(checks[i].group, checks[i].index);
        c.severity = checks[i].severity;
        c.action = plus ? checks[i].action : 0;
    }
}

void setsResolution(PreflightProfile& p, int warning, double warn, double error) {
    p.item(kGroupImage, warning)->severity = kSevWarning;
    p.item(kGroupImage, warning)->setReal(warn, 0, 1);
    p.item(kGroupImage, warning + 1)->severity = kSevError;
    p.item(kGroupImage, warning + 1)->setReal(error, 0, 1);
}

// The checks every print profile shares.
void setsPrint(PreflightProfile& p, bool plus) {
    const SetCheck checks[] = {
        {kGroupDocument, ::Check::DocChanges, kSevWarning, 0},
        {kGroupDocument, ::Check::DocPrint, kSevError, 0},
        {kGroupPage, ::Check::PTrimSet, kSevWarning, kActChange},
        {kGroupPage, ::Check::PEmpty, kSevInfo, 0},
        {kGroupFont, ::Check::FEmbed, kSevError, kActChange},
        {kGroupFont, ::Check::FType3Bmp, kSevWarning, 0},
        {kGroupFont, ::Check::FSmall, kSevWarning, 0},
        {kGroupImage, ::Check::IOPI, kSevWarning, kActRemove},
        {kGroupImage, ::Check::IAlt, kSevWarning, kActRemove},
        {kGroupColor, ::Check::CGrayCol, kSevWarning, kActChange},
        {kGroupColor, ::Check::CSpotConflict, kSevError, 0},
        {kGroupColor, ::Check::COPGray, kSevWarning, 0},
        {kGroupColor, ::Check::CDotArea, kSevWarning, 0},
        {kGroupContent, ::Check::OHairline, kSevWarning, 0},
        {kGroupContent, ::Check::OTransfer, kSevWarning, kActRemove},
        {kGroupContent, ::Check::OPS, kSevError, kActRemove},
        {kGroupContent, ::Check::OAnnot, kSevWarning, kActRemove},
    };
    setsApply(p, checks, sizeof checks / sizeof checks[0], plus);
    p.item(kGroupFont, ::Check::FSmall)->setReal(6, 0, 1);
    p.item(kGroupColor, ::Check::CDotArea)->setReal(3.2, 0, 1);
    p.item(kGroupContent, ::Check::OHairline)->setReal(0.216, 0, 1);
    setsResolution(p, ::Check::IColW, 250, 150);
    setsResolution(p, ::Check::IGrayW, 250, 150);
    setsResolution(p, ::Check::IBmpW, 1200, 600);
}

void setsPDFX(PreflightProfile& p, int version, bool plus) {
    const SetCheck checks[] = {
        {kGroupPDFX, ::Check::XVersion, kSevError, 0},
        {kGroupPDFX, ::Check::XNoOI, kSevError, 0},
        {kGroupPDFX, ::Check::XTrapped, kSevError, kActChange},
        {kGroupPDFX, ::Check::XTitle, kSevError, kActChange},
        {kGroupPDFX, ::Check::XDate, kSevError, kActChange},
        {kGroupPDFX, ::Check::XFilter, kSevError, 0},
        {kGroupPage, ::Check::PPDFXBox, kSevError, kActChange},
    };
    setsApply(p, checks, sizeof checks / sizeof checks[0], plus);
    p.item(kGroupPDFX, ::Check::XVersion)->setInt(version, 0, 1);
}

bool setsWrite(PreflightProfile& p, const std::string& name, const std::string& templ,
               const std::string& folder) {
    p.setName(name.c_str());
    const std::string target = folder + "/" + name + ".hpp";
    if (p.writeXML(FilePath(target.c_str()), FilePath(templ.c_str())))
        return true;
    std::fprintf(stderr, "fp_make_profile_sets: cannot write %s\n", target.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fp_make_profile_sets TEMPLATE OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string templ = argv[1], folder = argv[2];
    bool ok = true;
    for (bool plus : {false, true}) {
        const std::string suffix = plus ? " Plus" : "";
        {
            PreflightProfile p;
            p.resetChecks();
            setsPrint(p, plus);
            p.item(kGroupColor, ::Check::CDevRGB)->severity = kSevWarning;
            p.item(kGroupColor, ::Check::CLabRGB)->severity = kSevWarning;
            p.setDescription("Offset print: colours, fonts, images and boxes checked");
            ok = setsWrite(p, "OffsetDefault" + suffix, templ, folder) && ok;
        }
        {
            PreflightProfile p;
            p.resetChecks();
            setsPrint(p, plus);
            for (int c : {::Check::CDevRGB, ::Check::CLabRGB, ::Check::CICCCMYK, ::Check::CICCGray})
                p.item(kGroupColor, c)->severity = kSevError;
            p.setDescription("CMYK and spot inks only");
            ok = setsWrite(p, "CMYKDefault" + suffix, templ, folder) && ok;
        }
        {
            PreflightProfile p;
            p.resetChecks();
            setsPrint(p, plus);
            setsPDFX(p, 2, plus);
            for (int c : {::Check::CDevRGB, ::Check::CLabRGB, ::Check::CICCCMYK, ::Check::CICCGray})
                p.item(kGroupColor, c)->severity = kSevError;
            p.item(kGroupContent, ::Check::OTransp)->severity = kSevError;
            p.item(kGroupContent, ::Check::OBlend)->severity = kSevError;
            p.setDescription("PDF/X-1a:2003");
            ok = setsWrite(p, "PDFX-1a-2003" + suffix, templ, folder) && ok;
        }
        {
            PreflightProfile p;
            p.resetChecks();
            setsPrint(p, plus);
            setsPDFX(p, 1, plus);
            p.item(kGroupColor, ::Check::CDevRGB)->severity = kSevError;
            p.item(kGroupContent, ::Check::OTransp)->severity = kSevError;
            p.setDescription("PDF/X-3:2003");
            ok = setsWrite(p, "PDFX-3-2003" + suffix, templ, folder) && ok;
        }
        {
            PreflightProfile p;
            p.resetChecks();
            setsPrint(p, plus);
            setsPDFX(p, 4, plus);
            p.item(kGroupColor, ::Check::CDevRGB)->severity = kSevError;
            p.setDescription("PDF/X-4");
            ok = setsWrite(p, "PDFX-4" + suffix, templ, folder) && ok;
        }
    }
    PreflightProfile p;
    p.resetChecks();
    const SetCheck checks[] = {
        {kGroupDocument, ::Check::DocChanges, kSevWarning, 0},
        {kGroupDocument, ::Check::DocPrint, kSevError, 0},
        {kGroupDocument, ::Check::PDFVTBad, kSevError, 0},
        {kGroupPDFX, ::Check::XNoOI, kSevInfo, 0},
    };
    setsApply(p, checks, sizeof checks / sizeof checks[0], false);
    p.setDescription("Document checks only");
    ok = setsWrite(p, "NoContentChecks", templ, folder) && ok;
    return ok ? 0 : 1;
}
