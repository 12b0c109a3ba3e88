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

} // namespace

void MarksReplacer::addDynamicMarks(bool front) {
    constexpr const char* kName = "MarksReplacer::addDynamicMarks";
    DBG_TRACE_SCOPE(kName);
    if (m_dynamicMarksRoot.isNull())
        return;
    const KElement root = m_dynamicMarksRoot;

    // 1. The paper of this sheet.
    for (const KElement& media : m_jdfUtil.getLinkedResources(m_node, u"Media", WString(), WString())) {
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
            // The sheet's values replace the paper texts; the paper Media stays the job's.
            const KElement kept = m_paperMedia;
            readPaperMedia(part);
            m_paperMedia = kept;
        }
        break;
    }
    // 2. Screening of this sheet.
    if (m_screeningPartitioned)
        getScreeningParams(m_signatureName, m_sheetName);
    // 3. Units.
    WString lengthUnitText;
    int lengthUnit = 0;
    if (const KElement e = root.GetElement(u"Xml_LengthUnit"); !e.isNull())
        lengthUnitText = e.GetAttribute(u"Variable");
    if (lengthUnitText == "cm")
        lengthUnit = 1;
    else if (lengthUnitText == "Punkt" || lengthUnitText == "pts" || lengthUnitText == "points")
        lengthUnit = 2;
    else if (lengthUnitText == "Zoll" || lengthUnitText == "inch" || lengthUnitText == "pouces")
        lengthUnit = 3;
    WString resolutionUnit = u"dpi";
    if (const KElement e = root.GetElement(u"Xml_ResolutionUnit");
        !e.isNull() && e.HasAttribute(u"Variable"))
        resolutionUnit = e.GetAttribute(u"Variable");
    // 4. The moment of output in local time; the offset comes with the time itself (summer
    // time included), and the texts use a locale object of their own.
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    long offsetWest = 0;
    if (::localtime_r(&now, &local))
        offsetWest = -local.tm_gmtoff;
    else
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "error getting timezone, errno = " << errno);

    const auto add = [&](const char16_t* variable, int type, const WString* value) {
        const KElement e = root.GetElement(variable);
        if (!e.isNull())
            addKnownMark(e, type, value, lengthUnit);
    };
    const auto text = [&](const char16_t* variable, const WString& value) {
        add(variable, 0, &value);
    };
    const auto none = [&](const char16_t* variable, int type) { add(variable, type, nullptr); };
    const auto has = [&](const char16_t* variable) {
        return !root.GetElement(variable).isNull();
    };
    const WString side = front ? u"Front" : u"Back";
    // The partition map of a sheet resource: its own keys in their order.
    const auto sideMap = [&](const KElement& resource) {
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
    };
    JDF::JDFAttributeMap sheetMap;
    sheetMap.put(u"SignatureName", m_signatureName);
    sheetMap.put(u"SheetName", m_sheetName);

    none(u"Xml_Color", useProofColorMark() ? 15 : 1);
    none(u"Xml_ColorCode", 33);
    text(u"Xml_ProcessCalCurve", m_processCalCurve);
    text(u"Xml_DotShape", m_dotShape);
    text(u"Xml_JobName", m_jobName);
    {
        WString date;
        getDateTimeStr(date, local, offsetWest);
        add(u"Xml_OutputDate", 39, &date);
    }
    {
        locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        if (!loc)
            loc = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
        char buffer[32];
        const size_t n = loc ? ::strftime_l(buffer, sizeof buffer, "%X", &local, loc) : 0;
        if (loc)
            ::freelocale(loc);
        text(u"Xml_OutputTime", WString::fromUTF8(std::string_view(buffer, n)));
    }
    {
        WString x, y;
        double rx = 0, ry = 0;
        if (!m_resolutionX.empty() && !m_resolutionY.empty() &&
            WString::parseNumber(m_resolutionX.trim().str(), rx) &&
            WString::parseNumber(m_resolutionY.trim().str(), ry)) {
            if (resolutionUnit == "dpi") {
                x = dmFormat("%.1fdpi", rx);
                y = dmFormat("%.1fdpi", ry);
            } else {
                x = dmFormat("%.1f", rx / 2.54) + resolutionUnit;
                y = dmFormat("%.1f", ry / 2.54) + resolutionUnit;
            }
        }
        text(u"Xml_ResolutionX", x);
        text(u"Xml_ResolutionY", y);
    }
    {
        WString ruling;
        double f = 0;
        if (m_objectScreening)
            ruling = u" ";
        else if (!m_screenRuling.empty() && WString::parseNumber(m_screenRuling.trim().str(), f))
            ruling = dmScreenRuling(f);
        text(u"Xml_ScreenRuling", ruling);
    }
    text(u"Xml_ScreenSystem", m_objectScreening
                                  ? getMessageText(u"ObjectScreening", u"Object Screening")
                                  : m_screenSystem);
    text(u"Xml_SheetName", m_sheetName);
    text(u"Xml_SheetNumber", WString::valueOf(m_sheetCount));
    text(u"Xml_Signature", m_signatureName);
    text(u"Xml_PrintPlateCount", WString::valueOf(m_printPlateCount));
    none(u"Xml_SheetRegionSystemNo", 34);
    none(u"Xml_ImpBleedSizeX", 2);
    none(u"Xml_ImpBleedSizeY", 3);
    none(u"Xml_PageOffsetX", 7);
    none(u"Xml_PageOffsetY", 8);
    none(u"Xml_PageScaleX", 9);
    none(u"Xml_PageScaleY", 10);
    none(u"Xml_PageOrientation", 13);
    none(u"Xml_PageTrimSizeX", 11);
    none(u"Xml_PageTrimSizeY", 12);
    none(u"Xml_PageName", 4);
    none(u"Xml_PagePositionName", 5);
    none(u"Xml_PageListName", 6);
    none(u"Xml_Quantity", 30);
    none(u"Xml_QuantityPerPage", 40);
    text(u"Xml_DeliveryDate", m_deliveryDate);
    text(u"Xml_ProjectID", m_projectID);
    text(u"Xml_LayoutName", m_layoutName);
    text(u"Xml_JobID", m_jobID);
    text(u"Xml_ProcessCalGroup", m_processCalGroup);
    text(u"Xml_LinearizationGroup", m_linearizationGroup);
    text(u"Xml_LinearizationCurve", m_linearizationCurve);
    text(u"Xml_ICCPressProfile", m_colorSpaceConversion);
    text(u"Xml_ICCProoferProfile", m_proofingText);
    if (has(u"Xml_ProductName")) {
        WString product;
        getLayoutPartProductName(product, m_signatureName, m_sheetName);
        text(u"Xml_ProductName", product.empty() ? m_subProductName : product);
    }
    text(u"Xml_SequenceTemplate", m_sequenceTemplate);
    if (m_layerName != " ")
        text(u"Xml_LayerName", m_layerName);
    text(u"Xml_ProductionApprovalComment", m_operatorComment);
    text(u"Xml_CustomerApprovalComment", m_approvalComment);
    text(u"Xml_ProductCode",
         m_versionTable.isNull() ? WString() : m_versionTable.GetAttribute(u"ProductionType"));
    if (!m_conventionalPrintingParams.isNull()) {
        const JDF::JDFResource part = dmPartition(m_conventionalPrintingParams, sheetMap);
        if (!part.isNull()) {
            const WString type = part.GetInheritedAttribute(u"PrintingType");
            text(u"Xml_PrintType", type == "SheetFed" || type == "WebFed"
                                       ? getMessageText(type, type)
                                       : WString());
            const WString style = part.GetInheritedAttribute(u"WorkStyle");
            const bool known = style == "Simplex" || style == "Perfecting" ||
                               style == "WorkAndBack" || style == "WorkAndTurn" ||
                               style == "WorkAndTumble" || style == "WorkAndTwist";
            text(u"Xml_PrintWorkstyle", known ? getMessageText(style, style) : WString());
        }
    }
    text(u"Xml_Surface", getMessageText(side, side));
    text(u"Xml_CustomerName", m_customerName);
    text(u"Xml_CustomerID", m_customerID);
    text(u"Xml_ProofID", m_proofID);
    add(u"Xml_PlateID", DynamicMark::kTypeList, &m_separationsText);
    text(u"Xml_PlateIDAll", m_plateLegend);
    text(u"Xml_SheetID", m_sheetID);
    text(u"Xml_SurfaceComment", m_surfaceComment);
    if (has(u"Xml_SubmitComment")) {
        WString comment;
        KElement info;
        if (!m_nodeInfo.isNull() && m_nodeInfo.HasAttribute(u"PartIDKeys")) {
            const std::vector<WString> keys = JDF::JDFResource(m_nodeInfo).GetPartIDKeys();
            if (!keys.empty() && keys.front() == "SignatureName" && m_signatureName.empty())
                info = m_nodeInfo;
            else
                info = dmPartition(m_nodeInfo, sideMap(m_nodeInfo));
        }
        if (!info.isNull())
            getSubmitComment(comment, info);
        if (comment.trim().empty())
            comment = ExtendedMarksReplacerFollows() ? WString() : WString(u"No comment");
        text(u"Xml_SubmitComment", comment);
    }
    if (m_sourceJobFlag)
        none(u"Xml_PageSourceJobID", 17);
    else
        text(u"Xml_PageSourceJobID", WString());
    text(u"Xml_CustomerJobName", m_customerJobName);
    text(u"Xml_CustomerJobID", m_customerOrderID);
    text(u"Xml_ProofDate", m_proofDate);
    text(u"Xml_ProofCode", m_proofCode);
    text(u"Xml_PlateDate", m_plateDate);
    text(u"Xml_PlateCode", m_plateCode);
    none(u"Xml_ColorAll", 18);
    none(u"Xml_Separations_All", 21);
    text(u"Xml_Interpreter", m_interpreter);
    none(u"Xml_PageComment", 16);
    text(u"Xml_NickName", m_customerNickName);
    none(u"Xml_ArticleName", 35);
    none(u"Xml_ArticleID", 36);
    if (has(u"Xml_SheetDescription")) {
        WString description;
        if (!m_strippingParams.isNull()) {
            const JDF::JDFResource part = dmPartition(m_strippingParams, sheetMap);
            if (!part.isNull())
                description = part.GetInheritedAttribute(u"DescriptiveName");
        }
        text(u"Xml_SheetDescription", description);
    }
    if (has(u"Xml_FoldingSheetID")) {
        WString id;
        if (!getFoldingSheetID(m_foldingParams, id) && !getFoldingSheetID(m_boxFoldingParams, id))
            getFoldingSheetID(m_shapeCuttingParams, id);
        text(u"Xml_FoldingSheetID", id);
    }
    text(u"Xml_PaperName", m_paperName);
    text(u"Xml_PaperGrammage", m_paperGrammage);
    text(u"Xml_PaperThickness", m_paperThickness);
    {
        WString format;
        if (m_paperFormat[0] > 0 && m_paperFormat[1] > 0) {
            static const double kFactor[] = {25.4 / 72, 2.54 / 72, 1, 1.0 / 72};
            const double f = kFactor[lengthUnit];
            format = dmFormat("%.1f", m_paperFormat[0] * f) + " * " +
                     dmFormat("%.1f", m_paperFormat[1] * f) + " " + lengthUnitText;
        }
        text(u"Xml_PaperFormat", format);
    }
    {
        static const char* const kGrades[][2] = {{"GlossyCoated", "1 (glossy coated)"},
                                                 {"MattCoated", "2 (matt coated)"},
                                                 {"WebGlossyCoated", "3 (web glossy coated)"},
                                                 {"Uncoated", "4 (uncoated)"},
                                                 {"UncoatedYellowish", "5 (uncoated yellowish)"}};
        WString type;
        if (m_paperGrade >= 1 && m_paperGrade <= 5)
            type = getMessageText(WString(kGrades[m_paperGrade - 1][0]),
                                  WString(kGrades[m_paperGrade - 1][1]));
        text(u"Xml_PaperType", type);
    }
    text(u"Xml_GrainDirection", m_grainDirection);
    if (has(u"Xml_VariantName")) {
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
        add(u"Xml_VariantName", 20, &variant);
    }
    if (has(u"Xml_PlateNumber") || has(u"Xml_PlateCounter")) {
        WString numbers, counters;
        if (!m_sheetInfo.isNull() && m_sheetInfo.HasAttribute(u"PartIDKeys")) {
            const JDF::JDFResource part = dmPartition(m_sheetInfo, sideMap(m_sheetInfo));
            if (!part.isNull()) {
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
                    counters += separation + ";" +
                                WString::valueOf(getPlateCounter(plate, m_printPlateCount));
                    if (!last) {
                        numbers += u';';
                        counters += u';';
                    }
                }
            }
        }
        add(u"Xml_PlateNumber", DynamicMark::kTypeList, &numbers);
        add(u"Xml_PlateCounter", DynamicMark::kTypeList, &counters);
    }
    none(u"Xml_ICCPressProfile", 22);
    none(u"Xml_DocumentCreator", 24);
    none(u"Xml_DocumentProducer", 25);
    none(u"Xml_DocumentTitle", 26);
    none(u"Xml_DocumentAuthor", 27);
    none(u"Xml_DocumentSubject", 28);
    none(u"Xml_DocumentKeywords", 29);
    none(u"Xml_DocumentPageNumber", 23);
    none(u"Xml_DocumentCreationDate", 37);
    none(u"Xml_DocumentModificationDate", 38);
    text(u"Xml_PressID", m_pressID);
}
