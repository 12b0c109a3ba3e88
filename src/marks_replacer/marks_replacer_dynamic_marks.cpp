// The mark variables of a surface: every variable the dynamic marks file declares, computed
// from the job, the sheet and the surface, handed to the sheet document as records.
#include "marks_replacer/marks_replacer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <locale.h>

#include "infra/dbg_client.h"
#include "jdf/jdf_number_list.h"
#include "marks_replacer/xmr_attributes.h"

using JDF::KElement;
using JDF::WString;

namespace {

WString dmFormat(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return WString(buffer);
}

// "150Lpi - 60Lpcm": the lines per centimetre by the rounding rules of the common rulings.
WString dmScreenRuling(double f) {
    long c = 0;
    if (f == 90 || f == 133 || f == 138)
        c = static_cast<long>(std::floor(f / 2.54 + 0.5));
    else if (f == 165)
        c = static_cast<long>(std::floor(f / 2.54));
    else if (f < 100)
        c = static_cast<long>(std::floor(f / 2.54 + 0.6));
    else
        c = static_cast<long>(f / 2.5);
    return WString(std::to_string(static_cast<long long>(f)) + "Lpi - " + std::to_string(c) +
                   "Lpcm");
}

// The partition of a resource for the sheet's keys (a map of key to value); the resource
// itself when the map selects nothing of its keys.
JDF::JDFResource dmPartition(const KElement& resource, const JDF::JDFAttributeMap& map) {
    return JDF::JDFResource(resource).GetPartition(map, JDF::JDFResource::PartUsage_Explicit);
}

// The length unit of the marks' values ("cm", points, inches; millimetres else), its text in
// text.
int dmLengthUnit(const KElement& root, WString& text) {
    if (const KElement e = root.GetElement(u"Xml_LengthUnit"); !e.isNull())
        text = e.GetAttribute(u"Variable");
    if (text == "cm")
        return 1;
    if (text == "Punkt" || text == "pts" || text == "points")
        return 2;
    if (text == "Zoll" || text == "inch" || text == "pouces")
        return 3;
    return 0;
}

WString dmResolutionUnit(const KElement& root) {
    const KElement e = root.GetElement(u"Xml_ResolutionUnit");
    return e.isNull() ? WString(u"dpi") : xmr::textOr(e, u"Variable", u"dpi");
}

// The time of day in the user's locale, by a locale object of its own (the C locale where the
// user's cannot be made).
WString dmOutputTime(const std::tm& local) {
    locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        loc = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    char buffer[32];
    const size_t n = loc ? ::strftime_l(buffer, sizeof buffer, "%X", &local, loc) : 0;
    if (loc)
        ::freelocale(loc);
    return WString::fromUTF8(std::string_view(buffer, n));
}

} // namespace

// The partition map of a sheet resource for this surface: its own keys in their order.
JDF::JDFAttributeMap MarksReplacer::dynamicSideMap(const KElement& resource,
                                                   const WString& side) const {
    JDF::JDFAttributeMap map;
    for (const WString& key : JDF::JDFResource(resource).GetPartIDKeys()) {
        if (key == "SignatureName")
            map.put(key, m_signatureName);
        else if (key == "SheetName")
            map.put(key, m_sheetName);
        else if (key == "Side")
            map.put(key, side);
        else if (key == "PartVersion" && !m_partVersions.empty())
            map.put(key, m_partVersions.front());
    }
    return map;
}

// The paper of this sheet: its values replace the paper texts; the paper Media stays the
// job's.
void MarksReplacer::readSheetPaper() {
    for (const KElement& media :
         m_jdfUtil.getLinkedResources(m_node, u"Media", WString(), WString())) {
        if (media.GetAttribute(u"MediaType") != "Paper")
            continue;
        KElement part = media;
        if (!m_signatureName.empty()) {
            JDF::JDFAttributeMap map;
            map.put(u"SignatureName", m_signatureName);
            map.put(u"SheetName", m_sheetName);
            part = JDF::JDFResource(media).GetPartition(map, JDF::JDFResource::PartUsage_Implicit);
        }
        if (!part.isNull()) {
            const KElement kept = m_paperMedia;
            readPaperMedia(part);
            m_paperMedia = kept;
        }
        break;
    }
}

// The device resolution across and up, with one decimal in the marks' resolution unit;
// empty texts without a resolution.
void MarksReplacer::dynamicResolution(const WString& unit, WString& x, WString& y) const {
    double rx = 0, ry = 0;
    if (m_resolutionX.empty() || m_resolutionY.empty() ||
        !WString::parseNumber(m_resolutionX.trim().str(), rx) ||
        !WString::parseNumber(m_resolutionY.trim().str(), ry))
        return;
    if (unit == "dpi") {
        x = dmFormat("%.1fdpi", rx);
        y = dmFormat("%.1fdpi", ry);
    } else {
        x = dmFormat("%.1f", rx / 2.54) + unit;
        y = dmFormat("%.1f", ry / 2.54) + unit;
    }
}

// The ruling: a blank under object screening, none where the ruling is no number.
WString MarksReplacer::dynamicScreenRuling() const {
    double f = 0;
    if (m_objectScreening)
        return u" ";
    if (!m_screenRuling.empty() && WString::parseNumber(m_screenRuling.trim().str(), f))
        return dmScreenRuling(f);
    return WString();
}

// The sheet's printing type and work style in the user's language; empty where the ticket
// names neither a known type nor a known style. False where the sheet has no printing part.
bool MarksReplacer::dynamicPrinting(const JDF::JDFAttributeMap& sheetMap, WString& type,
                                    WString& style) const {
    const JDF::JDFResource part = dmPartition(m_conventionalPrintingParams, sheetMap);
    if (part.isNull())
        return false;
    const WString t = part.GetInheritedAttribute(u"PrintingType");
    type = t == "SheetFed" || t == "WebFed" ? getMessageText(t, t) : WString();
    const WString s = part.GetInheritedAttribute(u"WorkStyle");
    const bool known = s == "Simplex" || s == "Perfecting" || s == "WorkAndBack" ||
                       s == "WorkAndTurn" || s == "WorkAndTumble" || s == "WorkAndTwist";
    style = known ? getMessageText(s, s) : WString();
    return true;
}

// The submit comment of the surface's node info; "No comment" unless a second marks
// replacer fills it.
WString MarksReplacer::dynamicSubmitComment(const WString& side) const {
    WString comment;
    KElement info;
    if (!m_nodeInfo.isNull() && m_nodeInfo.HasAttribute(u"PartIDKeys")) {
        const std::vector<WString> keys = JDF::JDFResource(m_nodeInfo).GetPartIDKeys();
        if (!keys.empty() && keys.front() == "SignatureName" && m_signatureName.empty())
            info = m_nodeInfo;
        else
            info = dmPartition(m_nodeInfo, dynamicSideMap(m_nodeInfo, side));
    }
    if (!info.isNull())
        getSubmitComment(comment, info);
    if (comment.trim().empty())
        comment = ExtendedMarksReplacerFollows() ? WString() : WString(u"No comment");
    return comment;
}

WString MarksReplacer::dynamicSheetDescription(const JDF::JDFAttributeMap& sheetMap) const {
    if (m_strippingParams.isNull())
        return WString();
    const JDF::JDFResource part = dmPartition(m_strippingParams, sheetMap);
    return part.isNull() ? WString() : part.GetInheritedAttribute(u"DescriptiveName");
}

// The paper's format in the marks' length unit, "W * H unit"; empty without a format.
WString MarksReplacer::dynamicPaperFormat(int lengthUnit, const WString& unitText) const {
    if (!(m_paperFormat[0] > 0 && m_paperFormat[1] > 0))
        return WString();
    static const double kFactor[] = {25.4 / 72, 2.54 / 72, 1, 1.0 / 72};
    const double f = kFactor[lengthUnit];
    return dmFormat("%.1f", m_paperFormat[0] * f) + " * " + dmFormat("%.1f", m_paperFormat[1] * f) +
           " " + unitText;
}

// The paper grade as the standard paper type in the user's language.
WString MarksReplacer::dynamicPaperType() const {
    static const char* const kGrades[][2] = {{"GlossyCoated", "1 (glossy coated)"},
                                             {"MattCoated", "2 (matt coated)"},
                                             {"WebGlossyCoated", "3 (web glossy coated)"},
                                             {"Uncoated", "4 (uncoated)"},
                                             {"UncoatedYellowish", "5 (uncoated yellowish)"}};
    if (m_paperGrade < 1 || m_paperGrade > 5)
        return WString();
    return getMessageText(WString(kGrades[m_paperGrade - 1][0]),
                          WString(kGrades[m_paperGrade - 1][1]));
}

// The variant of the sheet's (first) part version; "0" without one.
WString MarksReplacer::dynamicVariantName(const JDF::JDFAttributeMap& sheetMap) const {
    WString variant;
    if (!m_sheetInfo.isNull()) {
        JDF::JDFAttributeMap map = sheetMap;
        if (!m_partVersions.empty())
            map.put(u"PartVersion", m_partVersions.front());
        const JDF::JDFResource part = dmPartition(m_sheetInfo, map);
        if (!part.isNull())
            variant = part.GetInheritedAttribute(u"VariantName");
    }
    if (variant.empty())
        variant = u"0";
    return variant;
}

// "separation;plate" of every plate of the surface, and "separation;counter" beside it, each
// list joined by ';'.
void MarksReplacer::dynamicPlates(const WString& side, WString& numbers, WString& counters) const {
    if (m_sheetInfo.isNull() || !m_sheetInfo.HasAttribute(u"PartIDKeys"))
        return;
    const JDF::JDFResource part = dmPartition(m_sheetInfo, dynamicSideMap(m_sheetInfo, side));
    if (part.isNull())
        return;
    const std::vector<JDF::JDFResource> leaves = part.GetLeaves();
    for (size_t i = 0; i < leaves.size(); ++i) {
        const JDF::JDFResource& leaf = leaves[i];
        if (!leaf.HasInheritedAttribute(u"Separation") ||
            !leaf.HasInheritedAttribute(u"KVX:PlateNo"))
            continue;
        const WString separation = leaf.GetInheritedAttribute(u"Separation");
        const WString plate = leaf.GetInheritedAttribute(u"KVX:PlateNo");
        const bool last = i + 1 == leaves.size();
        numbers += separation + ";" + plate;
        counters += separation + ";" + WString::valueOf(getPlateCounter(plate, m_printPlateCount));
        if (!last) {
            numbers += u';';
            counters += u';';
        }
    }
}

// The declared variables of the dynamic marks file handed to addKnownMark: with a value, or
// none where the sheet document fills the record per placed object by its type.
struct MarksReplacer::MarkRows {
    MarksReplacer& replacer;
    const KElement& root;
    int lengthUnit;

    void add(const char16_t* variable, int type, const WString* value) const {
        const KElement e = root.GetElement(variable);
        if (!e.isNull())
            replacer.addKnownMark(e, type, value, lengthUnit);
    }
    void text(const char16_t* variable, const WString& value) const { add(variable, 0, &value); }
    void none(const char16_t* variable, int type) const { add(variable, type, nullptr); }
    bool has(const char16_t* variable) const { return !root.GetElement(variable).isNull(); }
};

// The output's own marks: colour marks, calibration, job name, the moment of output, the
// resolution and screening, the sheet and the plate count.
void MarksReplacer::addOutputMarks(const MarkRows& rows, const std::tm& local, long offsetWest,
                                   const WString& resolutionUnit) {
    rows.none(u"Xml_Color", useProofColorMark() ? 15 : 1);
    rows.none(u"Xml_ColorCode", 33);
    rows.text(u"Xml_ProcessCalCurve", m_processCalCurve);
    rows.text(u"Xml_DotShape", m_dotShape);
    rows.text(u"Xml_JobName", m_jobName);
    {
        WString date;
        getDateTimeStr(date, local, offsetWest);
        rows.add(u"Xml_OutputDate", 39, &date);
    }
    rows.text(u"Xml_OutputTime", dmOutputTime(local));
    {
        WString x, y;
        dynamicResolution(resolutionUnit, x, y);
        rows.text(u"Xml_ResolutionX", x);
        rows.text(u"Xml_ResolutionY", y);
    }
    rows.text(u"Xml_ScreenRuling", dynamicScreenRuling());
    rows.text(u"Xml_ScreenSystem", m_objectScreening
                                       ? getMessageText(u"ObjectScreening", u"Object Screening")
                                       : m_screenSystem);
    rows.text(u"Xml_SheetName", m_sheetName);
    rows.text(u"Xml_SheetNumber", WString::valueOf(m_sheetCount));
    rows.text(u"Xml_Signature", m_signatureName);
    rows.text(u"Xml_PrintPlateCount", WString::valueOf(m_printPlateCount));
}

// The marks of the placed pages, filled per placed object.
void MarksReplacer::addPageMarks(const MarkRows& rows) {
    rows.none(u"Xml_SheetRegionSystemNo", 34);
    rows.none(u"Xml_ImpBleedSizeX", 2);
    rows.none(u"Xml_ImpBleedSizeY", 3);
    rows.none(u"Xml_PageOffsetX", 7);
    rows.none(u"Xml_PageOffsetY", 8);
    rows.none(u"Xml_PageScaleX", 9);
    rows.none(u"Xml_PageScaleY", 10);
    rows.none(u"Xml_PageOrientation", 13);
    rows.none(u"Xml_PageTrimSizeX", 11);
    rows.none(u"Xml_PageTrimSizeY", 12);
    rows.none(u"Xml_PageName", 4);
    rows.none(u"Xml_PagePositionName", 5);
    rows.none(u"Xml_PageListName", 6);
    rows.none(u"Xml_Quantity", 30);
    rows.none(u"Xml_QuantityPerPage", 40);
}

// The job ticket's marks: dates, identifiers, calibration and profiles, product, approval
// comments and the printing's type and work style.
void MarksReplacer::addJobTicketMarks(const MarkRows& rows, const JDF::JDFAttributeMap& sheetMap) {
    rows.text(u"Xml_DeliveryDate", m_deliveryDate);
    rows.text(u"Xml_ProjectID", m_projectID);
    rows.text(u"Xml_LayoutName", m_layoutName);
    rows.text(u"Xml_JobID", m_jobID);
    rows.text(u"Xml_ProcessCalGroup", m_processCalGroup);
    rows.text(u"Xml_LinearizationGroup", m_linearizationGroup);
    rows.text(u"Xml_LinearizationCurve", m_linearizationCurve);
    rows.text(u"Xml_ICCPressProfile", m_colorSpaceConversion);
    rows.text(u"Xml_ICCProoferProfile", m_proofingText);
    if (rows.has(u"Xml_ProductName")) {
        WString product;
        getLayoutPartProductName(product, m_signatureName, m_sheetName);
        rows.text(u"Xml_ProductName", product.empty() ? m_subProductName : product);
    }
    rows.text(u"Xml_SequenceTemplate", m_sequenceTemplate);
    if (m_layerName != " ")
        rows.text(u"Xml_LayerName", m_layerName);
    rows.text(u"Xml_ProductionApprovalComment", m_operatorComment);
    rows.text(u"Xml_CustomerApprovalComment", m_approvalComment);
    rows.text(u"Xml_ProductCode",
              m_versionTable.isNull() ? WString() : m_versionTable.GetAttribute(u"ProductionType"));
    if (WString type, style;
        !m_conventionalPrintingParams.isNull() && dynamicPrinting(sheetMap, type, style)) {
        rows.text(u"Xml_PrintType", type);
        rows.text(u"Xml_PrintWorkstyle", style);
    }
}

// The surface's marks: its side, customer, proof, plates, comments and the output stamp's codes.
void MarksReplacer::addSurfaceMarks(const MarkRows& rows, const WString& side) {
    rows.text(u"Xml_Surface", getMessageText(side, side));
    rows.text(u"Xml_CustomerName", m_customerName);
    rows.text(u"Xml_CustomerID", m_customerID);
    rows.text(u"Xml_ProofID", m_proofID);
    rows.add(u"Xml_PlateID", DynamicMark::kTypeList, &m_separationsText);
    rows.text(u"Xml_PlateIDAll", m_plateLegend);
    rows.text(u"Xml_SheetID", m_sheetID);
    rows.text(u"Xml_SurfaceComment", m_surfaceComment);
    if (rows.has(u"Xml_SubmitComment"))
        rows.text(u"Xml_SubmitComment", dynamicSubmitComment(side));
    if (m_sourceJobFlag)
        rows.none(u"Xml_PageSourceJobID", 17);
    else
        rows.text(u"Xml_PageSourceJobID", WString());
    rows.text(u"Xml_CustomerJobName", m_customerJobName);
    rows.text(u"Xml_CustomerJobID", m_customerOrderID);
    rows.text(u"Xml_ProofDate", m_proofDate);
    rows.text(u"Xml_ProofCode", m_proofCode);
    rows.text(u"Xml_PlateDate", m_plateDate);
    rows.text(u"Xml_PlateCode", m_plateCode);
}

// The sheet's marks: inks, interpreter, article, sheet description and folding sheet, the
// paper, the variant and the plate numbers and counters.
void MarksReplacer::addSheetMarks(const MarkRows& rows, const JDF::JDFAttributeMap& sheetMap,
                                  const WString& side, const WString& lengthUnitText) {
    rows.none(u"Xml_ColorAll", 18);
    rows.none(u"Xml_Separations_All", 21);
    rows.text(u"Xml_Interpreter", m_interpreter);
    rows.none(u"Xml_PageComment", 16);
    rows.text(u"Xml_NickName", m_customerNickName);
    rows.none(u"Xml_ArticleName", 35);
    rows.none(u"Xml_ArticleID", 36);
    if (rows.has(u"Xml_SheetDescription"))
        rows.text(u"Xml_SheetDescription", dynamicSheetDescription(sheetMap));
    if (rows.has(u"Xml_FoldingSheetID")) {
        WString id;
        if (!getFoldingSheetID(m_foldingParams, id) && !getFoldingSheetID(m_boxFoldingParams, id))
            getFoldingSheetID(m_shapeCuttingParams, id);
        rows.text(u"Xml_FoldingSheetID", id);
    }
    rows.text(u"Xml_PaperName", m_paperName);
    rows.text(u"Xml_PaperGrammage", m_paperGrammage);
    rows.text(u"Xml_PaperThickness", m_paperThickness);
    rows.text(u"Xml_PaperFormat", dynamicPaperFormat(rows.lengthUnit, lengthUnitText));
    rows.text(u"Xml_PaperType", dynamicPaperType());
    rows.text(u"Xml_GrainDirection", m_grainDirection);
    if (rows.has(u"Xml_VariantName")) {
        const WString variant = dynamicVariantName(sheetMap);
        rows.add(u"Xml_VariantName", 20, &variant);
    }
    if (rows.has(u"Xml_PlateNumber") || rows.has(u"Xml_PlateCounter")) {
        WString numbers, counters;
        dynamicPlates(side, numbers, counters);
        rows.add(u"Xml_PlateNumber", DynamicMark::kTypeList, &numbers);
        rows.add(u"Xml_PlateCounter", DynamicMark::kTypeList, &counters);
    }
}

// The marks of the placed documents' information, and the press.
void MarksReplacer::addDocumentMarks(const MarkRows& rows) {
    rows.none(u"Xml_ICCPressProfile", 22);
    rows.none(u"Xml_DocumentCreator", 24);
    rows.none(u"Xml_DocumentProducer", 25);
    rows.none(u"Xml_DocumentTitle", 26);
    rows.none(u"Xml_DocumentAuthor", 27);
    rows.none(u"Xml_DocumentSubject", 28);
    rows.none(u"Xml_DocumentKeywords", 29);
    rows.none(u"Xml_DocumentPageNumber", 23);
    rows.none(u"Xml_DocumentCreationDate", 37);
    rows.none(u"Xml_DocumentModificationDate", 38);
    rows.text(u"Xml_PressID", m_pressID);
}

// Each step adds its rows in the order the marks are handed to the sheet document, and that
// order is the records' order.
void MarksReplacer::addDynamicMarks(SheetSide side) {
    constexpr const char* kName = "MarksReplacer::addDynamicMarks";
    DBG_TRACE_SCOPE(kName);
    if (m_dynamicMarksRoot.isNull())
        return;
    const KElement root = m_dynamicMarksRoot;

    readSheetPaper();
    if (m_screeningPartitioned)
        getScreeningParams(m_signatureName, m_sheetName);
    WString lengthUnitText;
    const int lengthUnit = dmLengthUnit(root, lengthUnitText);
    const WString resolutionUnit = dmResolutionUnit(root);
    // The moment of output in local time; the offset comes with the time itself (summer time
    // included).
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    long offsetWest = 0;
    if (::localtime_r(&now, &local))
        offsetWest = -local.tm_gmtoff;
    else
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "error getting timezone, errno = " << errno);

    const MarkRows rows{*this, root, lengthUnit};
    const WString sideName = side == SheetSide::Front ? u"Front" : u"Back";
    JDF::JDFAttributeMap sheetMap;
    sheetMap.put(u"SignatureName", m_signatureName);
    sheetMap.put(u"SheetName", m_sheetName);
    addOutputMarks(rows, local, offsetWest, resolutionUnit);
    addPageMarks(rows);
    addJobTicketMarks(rows, sheetMap);
    addSurfaceMarks(rows, sideName);
    addSheetMarks(rows, sheetMap, sideName, lengthUnitText);
    addDocumentMarks(rows);
}
