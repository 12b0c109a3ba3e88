// Renderer parameters of colour: the ColorSpaceConversionParams with its conversion
// operations, the colour adjustments of the ColorCorrectionParams (the abstract profile is
// built from them later) and the AutomatedOverPrintParams that a RenderingParams carries.
#include "jobticket/kvpdf_base.h"

#include "infra/dbg_client.h"
#include "jobticket/kvpdf_renderer_values.h"

using JDF::JDFEnumeration;
using JDF::KElement;
using JDF::WString;
using KvRenderer::Values;

namespace {

// The order of the names is the stored code, counted from 1: Convert is 1, Tag 2 and ConvertIgnore
// 5. Reordering or inserting names changes what the records hold.
const JDFEnumeration kCscOperationValues{"Convert", "Tag", "Untag", "Retag", "ConvertIgnore"};
// Here too the position is the code, from ColorSpaceDependent as 1 to AbsoluteColorimetric as 5.
const JDFEnumeration kCscIntentValues{"ColorSpaceDependent", "Perceptual", "Saturation",
                                      "RelativeColorimetric", "AbsoluteColorimetric"};

// SourceObjects tokens as object codes: All 1 ... SmoothShades 6; an unlisted token is All.
int32_t cscSourceObjectCode(const WString& token) {
    // Static, so the list is built on the first call and reused for every later token.
    static const JDFEnumeration kObjects{"All",  "ImagePhotographic", "ImageScreenShot",
                                         "Text", "LineArt",           "SmoothShades"};
    const int p = kObjects.GetEnum(token);
    return p == 0 ? 1 : p;
}

// SourceCS as the colour-space codes of the records; any other space (CMYK among them) is 5.
int32_t cscSourceSpaceCode(const WString& value) {
    struct Code {
        const char* name;
        int32_t code;
    };
    static const Code kCodes[] = {
        {"DevIndep", 7}, {"RGB", 8}, {"Gray", 9}, {"ICCCMYK", 11}, {"ICCRGB", 14}};
    // Names are compared whole, so "ICCRGB" is not caught by the "RGB" entry: it passes the first
    // four entries and gives 14.
    for (const Code& c : kCodes)
        if (value == c.name)
            return c.code;
    return 5;
}

// The first FileSpec child: when it has ResourceUsage, that and its URL (empty when absent).
// Answers whether a ResourceUsage was taken.
bool cscReadFileSpec(const std::vector<KElement>& fileSpecs, std::wstring& usage,
                     std::wstring& url) {
    // Only the front element counts. If it lacks ResourceUsage, a second FileSpec that has one is
    // not consulted, and usage and url keep their values.
    if (fileSpecs.empty() || !fileSpecs.front().HasAttribute("ResourceUsage"))
        return false;
    usage = fileSpecs.front().GetAttribute("ResourceUsage").getWide();
    url = fileSpecs.front().GetAttribute("URL").getWide();
    return true;
}

// One ColorSpaceConversionOp; false when it is to be dropped (a FileSpec with an empty
// ResourceUsage).
bool cscReadOperation(const KElement& element, ColorSpaceConversionOpRec& op) {
    // Set before any attribute is read, so an operation element without attributes still yields a
    // valid record.
    op.valid = 1;
    const Values v = Values::own(element);
    int position = 0;
    // An unlisted Operation becomes 2, the code of Tag, while a missing one leaves the record's
    // default.
    if (v.readEnum("Operation", kCscOperationValues, position))
        op.operation = position == 0 ? 2 : position;
    if (v.has("SourceCS"))
        op.sourceCS = cscSourceSpaceCode(v.text("SourceCS"));
    // The fallback differs from the one for Operation: an unlisted intent becomes 1,
    // ColorSpaceDependent.
    if (v.readEnum("RenderingIntent", kCscIntentValues, position))
        op.renderingIntent = position == 0 ? 1 : position;
    if (v.has("SourceObjects")) {
        // The list is cleared only when the attribute exists, so a default list survives its
        // absence. "Text LineArt" then gives 4, 5.
        op.vSourceObjects.clear();
        for (const WString& token : v.text("SourceObjects").tokenize(WString(" \t\r\n")))
            op.vSourceObjects.push_back(cscSourceObjectCode(token));
    }
    v.readStrictBool("KVX:BlackPointCompensation", op.blackPointCompensation);
    v.readBool("RGBGray2Black", op.rgbGray2Black);
    v.readNumber("RGBGray2BlackThreshold", op.rgbGray2BlackThreshold);
    v.readBool("PreserveBlack", op.preserveBlack);
    v.readText("KVX:PreserveBlackMode", op.preserveBlackMode);
    // The condition tests that the attribute is present, not that it is true. PreserveCMY "false"
    // stores 2 and the mode and secondaries are still read; without the attribute all three keep
    // their values.
    if (v.readStrictBool("KVX:PreserveCMY", op.preserveCMY)) {
        v.readText("KVX:PreserveCMYMode", op.preserveCMYMode);
        v.readStrictBool("KVX:PreserveCMYSecondaries", op.preserveCMYSecondaries);
    }
    v.readStrictBool("KVX:MatchBlackObjects", op.matchBlackObjects);
    v.readText("KVX:ReplaceSourceColor", op.replaceSourceColor);
    v.readText("KVX:ReplacementColor", op.replacementColor);
    // An operation with no FileSpec, or whose first one has no ResourceUsage, goes on to the final
    // return and is kept.
    if (cscReadFileSpec(element.GetChildElements("FileSpec"), op.resourceUsage, op.fileUrl))
        return !op.resourceUsage.empty();
    return true;
}

} // namespace

// The callback writes straight into rec, so attributes missing from the chosen partition leave the
// fields as they are. The result is 1 in every case.
int KvPDF_Base::getJT_Renderer_JDFColorSpaceConversionParams(ColorSpaceConversionRec& rec,
                                                             const WString& signatureName,
                                                             const WString& sheetName,
                                                             const WString& side) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFColorSpaceConversionParams";
    DBG_TRACE_SCOPE(kName);
    KvRenderer::readPartition(
        rec, rendererColorSpaceConversionParams, {signatureName, sheetName, side}, kName,
        "JDFColorSpaceConversionParams", [&](const Values& v) {
            v.readText("ColorManagementSystem", rec.colorManagementSystem);
            // The result is not needed here: unlike in an operation, an empty or missing
            // ResourceUsage does not drop the record.
            cscReadFileSpec(v.elements("FileSpec"), rec.resourceUsage, rec.fileUrl);
            // FromFile and FromPDF share code 1. Any other text than the three names leaves the
            // field unchanged, as an unlisted mapping does below.
            if (v.has("KVX:SpotColorInks")) {
                const WString inks = v.text("KVX:SpotColorInks");
                if (inks == "FromFile" || inks == "FromPDF")
                    rec.spotColorInks = 1;
                else if (inks == "FromJob")
                    rec.spotColorInks = 2;
            }
            if (v.has("KVX:SpotColorMapping")) {
                const WString mapping = v.text("KVX:SpotColorMapping");
                if (mapping == "MapAll")
                    rec.spotColorMapping = 1;
                else if (mapping == "MapAllButJob")
                    rec.spotColorMapping = 2;
            }
            // Each operation element is turned into a record by cscReadOperation, whose false
            // result marks an element that gets no entry.
            KvRenderer::readList(v.elements("ColorSpaceConversionOp"), rec.vOperations,
                                 cscReadOperation);
        });
    return 1;
}

// Takes no partition keys: the adjustments come from the resource itself and apply to the whole
// job. Without the resource or its ColorCorrectionOp, rec is left alone, its present flag
// included.
int KvPDF_Base::getJT_Renderer_AbstractProfileParams(AbstractProfileRec& rec) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_AbstractProfileParams";
    DBG_TRACE_SCOPE(kName);
    if (rendererColorCorrectionParams.isNull())
        return 1;
    const KElement op = rendererColorCorrectionParams.GetElement("ColorCorrectionOp");
    if (op.isNull())
        return 1;
    KvRenderer::readOrRestore(rec, kName, "JDFColorCorrectionParams", [&] {
        rec.present = 0;
        const Values v = Values::own(op);
        // This array and the names run in parallel: entry i of one belongs to entry i of the
        // other. A new adjustment must go into both at the same place, or values land in the wrong
        // fields.
        double* const fields[] = {&rec.adjustLightness, &rec.adjustContrast,
                                  &rec.adjustHue,       &rec.adjustSaturation,
                                  &rec.adjustCyanRed,   &rec.adjustMagentaGreen,
                                  &rec.adjustYellowBlue};
        const char* const names[] = {"AdjustLightness",  "AdjustContrast", "AdjustHue",
                                     "AdjustSaturation", "AdjustCyanRed",  "AdjustMagentaGreen",
                                     "AdjustYellowBlue"};
        for (std::size_t i = 0; i < std::size(names); ++i)
            v.readNumber(names[i], *fields[i]);
        // An element whose adjustments are all 0 changes nothing and counts as not present;
        // lightness 0 with hue 5 sets present to 1. A field whose attribute is missing takes part
        // with the value it already had.
        for (double* f : fields)
            if (*f != 0)
                rec.present = 1;
    });
    return 1;
}

// The overprint settings are an element inside the RenderingParams, not a resource of their own,
// so the partition is chosen on that parent.
int KvPDF_Base::getJT_Renderer_JDFAutomatedOverprintParams(AutomatedOverprintRec& rec,
                                                           const WString& signatureName,
                                                           const WString& sheetName,
                                                           const WString& side) {
    constexpr const char* kName = "KvPDF_Base::getJT_Renderer_JDFAutomatedOverprintParams";
    DBG_TRACE_SCOPE(kName);
    if (rendererRenderingParams.isNull())
        return 1;
    KvRenderer::readOrRestore(rec, kName, "JDFAutomatedOverprintParams", [&] {
        // Only a RenderingParams whose root has the element is read at all.
        if (rendererRenderingParams.GetElement("AutomatedOverPrintParams").isNull())
            return;
        const auto p =
            KvRenderer::choosePartition(rendererRenderingParams, {signatureName, sheetName, side});
        // Set before the element is looked up in the partition, so a lookup that finds none still
        // gives a present record with its values unchanged.
        rec.present = 1;
        // The inherited view lets a partition without its own element use one from a level above.
        // The attributes are then read from that one element only.
        const std::optional<Values> v = Values::inherited(p).child("AutomatedOverPrintParams");
        if (!v)
            return;
        v->readNumber("LineArtBlackLevel", rec.lineArtBlackLevel);
        v->readBool("OverPrintBlackLineArt", rec.overPrintBlackLineArt);
        v->readBool("OverPrintBlackText", rec.overPrintBlackText);
        v->readNumber("TextBlackLevel", rec.textBlackLevel);
        v->readInteger("TextSizeThreshold", rec.textSizeThreshold);
    });
    return 1;
}
