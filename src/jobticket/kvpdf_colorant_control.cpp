// Colorant control read from the job ticket: the colour pool, and the colorant control of one
// level of the job (the job, a signature, a sheet or a side) with the PartVersion partitions
// and the Separation restrictions that the job's link to the resource carries.
#include <algorithm>
#include <string>
#include <vector>

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jdf/jdf_node.h"
#include "jdf/jdf_number_list.h"
#include "jdf/jdf_values.h"
#include "jobticket/kvpdf_base.h"
#include "jobticket/kvpdf_renderer_values.h"

using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;

namespace {

// The helpers below trace under the name of the method they work for, so their messages appear in
// its scope.
constexpr const char* kColorantControlScope = "KvPDF_Base::getJT_Renderer_JDFColorantControl";

// The JDF named colours; any other ColorName reads as "Unknown".
const char* const kJdfNamedColors[] = {
    "White",           "Black",          "Gray",           "Red",
    "Yellow",          "Green",          "Blue",           "Turquoise",
    "Violet",          "Orange",         "Brown",          "Gold",
    "Silver",          "Pink",           "Buff",           "Ivory",
    "Goldenrod",       "Cyan",           "Magenta",        "Mustard",
    "MultiColor",      "NoColor",        "DarkBlue",       "DarkBrown",
    "DarkBuff",        "DarkCyan",       "DarkGold",       "DarkGoldenrod",
    "DarkGray",        "DarkGreen",      "DarkIvory",      "DarkMagenta",
    "DarkMustard",     "DarkOrange",     "DarkPink",       "DarkRed",
    "DarkSilver",      "DarkTurquoise",  "DarkViolet",     "DarkYellow",
    "LightBlue",       "LightBrown",     "LightBuff",      "LightCyan",
    "LightGold",       "LightGoldenrod", "LightGray",      "LightGreen",
    "LightIvory",      "LightMagenta",   "LightMustard",   "LightOrange",
    "LightPink",       "LightRed",       "LightSilver",    "LightTurquoise",
    "LightViolet",     "LightYellow",    "ClearBlack",     "ClearBlue",
    "ClearBrown",      "ClearBuff",      "ClearCyan",      "ClearGold",
    "ClearGoldenrod",  "ClearGray",      "ClearGreen",     "ClearIvory",
    "ClearMagenta",    "ClearMultiColor", "ClearMustard",  "ClearOrange",
    "ClearPink",       "ClearRed",       "ClearSilver",    "ClearTurquoise",
    "ClearViolet",     "ClearYellow",
};

// Codes from 1 in the order given; 0 for any other value.
const JDF::JDFEnumeration kColorTypes{"DieLine", "Normal", "Transparent", "Opaque",
                                      "OpaqueIgnore"};
// In this list and the one above, the position is the stored code. Reordering the colour types
// would change what colorantDropped tests as 1 ("DieLine") and 3 ("Transparent").
const JDF::JDFEnumeration kMappingSelections{"UsePDLValues", "UseLocalPrinterValues",
                                             "UseProcessColorValues"};

std::wstring colorantNamedColor(const WString& value) {
    for (const char* name : kJdfNamedColors)
        if (value == name)
            return value.getWide();
    return L"Unknown";
}

// "fx:Existent": 1 true, 2 false, absent as given.
int colorantExistent(const KElement& separation, int absent) {
    // The caller picks the value for a missing attribute: colorant parameters pass 1 and so count
    // as existing, while the colorant order passes 0, which keeps "not stated" apart from true and
    // false.
    if (!separation.HasAttribute("fx:Existent"))
        return absent;
    return JDF::JDFToStrictBoolean(separation.GetAttribute("fx:Existent")) ? 1 : 2;
}

// Children of that name of the partition or, when it has none, of the nearest enclosing
// partition that has some.
std::vector<KElement> colorantInheritedChildren(const JDFResource& partition, const char* name) {
    const KElement first = partition.GetInheritedElement(name);
    if (first.isNull())
        return {};
    // The inherited lookup yields a single element, so its parent is asked for the full set. The
    // result comes from one level of the partition tree and does not mix children of several
    // levels.
    return first.GetParentNode().GetChildElements(name);
}

// A link Part that names a signature, sheet or side other than the ones asked for.
bool colorantPartDiffers(const KElement& part, const KvRenderer::PartKeys& level) {
    const struct {
        const char* key;
        const WString& value;
    } keys[] = {{"SignatureName", level.signatureName},
                {"SheetName", level.sheetName},
                {"Side", level.side}};
    // A key that the Part leaves out is no restriction. A Part with just Side "Front" applies to
    // the front of whichever sheet is asked for, while one with SheetName "S2" differs when "S1"
    // is asked for.
    for (const auto& k : keys)
        if (part.HasAttribute(k.key) && part.GetAttribute(k.key) != k.value)
            return true;
    return false;
}

// The Part elements of the root node's input link to the resource.
std::vector<KElement> colorantLinkParts(const JDF::JDFDoc* doc, const JDFResource& resource) {
    if (!doc)
        return {};
    const JDF::JDFNode root = doc->GetJDFRoot();
    if (root.isNull())
        return {};
    const WString id = resource.GetID();
    // The first input link that refers to this resource decides; Parts of further links to it are
    // not merged in. An empty result therefore means either no such link or a link without Parts.
    for (const JDF::JDFResourceLink& link : root.GetLinks("ColorantControlLink"))
        if (link.GetrRef() == id && link.GetUsage() == "Input")
            return link.GetPartVector();
    return {};
}

// Turns a named SeparationSpec into a record. Optional attributes are copied when present, so the
// record's own defaults stand for the missing ones.
SeparationSpecRec colorantParamsEntry(const KElement& separation) {
    SeparationSpecRec s;
    s.valid = 1;
    s.name = separation.GetAttribute("Name").getWide();
    s.existent = colorantExistent(separation, 1);
    if (separation.HasAttribute("KVX:SpecialColorMode"))
        s.specialColorMode = separation.GetAttribute("KVX:SpecialColorMode").getWide();
    if (separation.HasAttribute("KVX:Binarization"))
        s.binarization = separation.GetBoolAttribute("KVX:Binarization");
    if (separation.HasAttribute("KVX:Invert"))
        s.invert = separation.GetBoolAttribute("KVX:Invert");
    if (separation.HasAttribute("KVX:BinarizationInkLevel"))
        s.binarizationInkLevel = separation.GetRealAttribute("KVX:BinarizationInkLevel");
    return s;
}

// Collects under the replacement name the separations it stands for. Separations without a name
// are left out, so the group can be empty.
NamedStringList colorantAlias(const KElement& alias) {
    NamedStringList group;
    group.name = alias.GetAttribute("ReplacementColorantName").getWide();
    for (const KElement& separation : alias.GetChildElements("SeparationSpec"))
        if (separation.HasAttribute("Name"))
            group.values.push_back(separation.GetAttribute("Name").getWide());
    return group;
}

// Appends without clearing, which lets the aliases of several leaves gather in one list. A caller
// that wants to replace the list has to clear it first. Aliases without a replacement name have no
// key and are passed over.
void colorantAppendAliases(const std::vector<KElement>& aliases,
                           std::vector<NamedStringList>& out) {
    for (const KElement& alias : aliases)
        if (alias.HasAttribute("ReplacementColorantName"))
            out.push_back(colorantAlias(alias));
}

// What the colorant order puts out: the colour output mode (2 drops "Transparent" pool
// colours, 3 "DieLine" and "Transparent" ones), "ProofColor" in black when it is alone beside
// "Black", the dropped colorants as the colorant parameters.
struct ColorantOrderOutput {
    int colorOutputMode;
    bool proofColorToBlack;
    bool droppedToParams;
};

// The first child with a PartVersion that a link Part of this level asks for (its PartVersion
// tokens, none or "*"); the partition itself without one.
JDFResource colorantPartVersion(const JDFResource& chosen, const std::vector<KElement>& linkParts,
                                const KvRenderer::PartKeys& level) {
    // The order of the children decides before the order of the Parts. If the children are "A" and
    // "B" and an applicable Part names "B", then "B" is returned; a Part with no version or "*"
    // accepts the first child that has a PartVersion.
    for (const JDFResource& child : chosen.GetPartitions()) {
        if (!child.HasAttribute("PartVersion"))
            continue;
        for (const KElement& part : linkParts) {
            if (colorantPartDiffers(part, level))
                continue;
            WString versions;
            // Rejoining the tokens with single blanks makes the comparison independent of the
            // spacing in the link. The list is compared as a whole: a Part asking for "V1 V2"
            // matches a child with exactly that value, not one with "V1".
            for (const WString& token : part.GetAttribute("PartVersion").tokenize(" \t\r\n")) {
                if (!versions.empty())
                    versions += u' ';
                versions += token;
            }
            if (versions.empty() || versions == "*" ||
                versions == child.GetAttribute("PartVersion"))
                return child;
        }
    }
    return chosen;
}

// "ProofColor" goes out in black only when no other pool colour but "Black" is printed beside
// it.
bool loneProofColorIn(const std::vector<KElement>& separationSpecs, const ColorPoolRec& pool) {
    // Names missing from the pool do not count. "Black" with "ProofColor" gives true, and adding a
    // pool colour "Cyan" gives false. The result is also true when "ProofColor" itself is absent,
    // so the caller still has to check the name.
    bool loneProofColor = true;
    for (const KElement& separation : separationSpecs) {
        const std::wstring name = separation.GetAttribute("Name").getWide();
        for (const ColorRec& c : pool.vColors)
            if (c.name == name && name != L"Black" && name != L"ProofColor")
                loneProofColor = false;
        if (!loneProofColor)
            break;
    }
    return loneProofColor;
}

// Whether the colour output mode drops the colorant by the type of its pool colour; a lone
// "ProofColor" is turned to black on the way when asked.
bool colorantDropped(const std::wstring& name, ColorPoolRec& pool, const ColorantOrderOutput& out,
                     bool loneProofColor) {
    // The type is known from the pool alone, so a colorant without a pool entry is kept in every
    // output mode.
    for (ColorRec& c : pool.vColors) {
        if (c.name != name)
            continue;
        if (out.colorOutputMode == 2 && c.colorType == 3) {
            DBG_TRACE(DBG::LEVEL_INFO, kColorantControlScope,
                      name << L" will be ignored (is Transparent)");
            return true;
        }
        if (out.colorOutputMode == 3 && (c.colorType == 1 || c.colorType == 3)) {
            DBG_TRACE(DBG::LEVEL_INFO, kColorantControlScope,
                      name << L" will be ignored (is "
                           << (c.colorType == 1 ? L"DieLine" : L"Transparent") << L")");
            return true;
        }
        // This changes the pool entry itself to CMYK 0 0 0 1, and readers of the record's pool
        // then see black. It follows the type tests, so a "ProofColor" that is dropped keeps its
        // values.
        if (loneProofColor && out.proofColorToBlack && c.name == L"ProofColor") {
            c.cmyk[0] = c.cmyk[1] = c.cmyk[2] = 0;
            c.cmyk[3] = 1;
            DBG_TRACE(DBG::LEVEL_INFO, kColorantControlScope, name << L" will be put out in Black");
        }
    }
    return false;
}

// The ColorantOrder's named SeparationSpecs narrowed by the pool colours' types and by the
// link's Separation filter (none when empty).
void readColorantOrder(const KElement& order, const std::vector<WString>& filter,
                       const ColorantOrderOutput& out, ColorantControlRec& rec) {
    rec.vColorantOrderSeparationSpecs.clear();
    std::vector<KElement> separationSpecs;
    for (const KElement& separation : order.GetChildElements("SeparationSpec"))
        if (separation.HasAttribute("Name"))
            separationSpecs.push_back(separation);
    // Judged on the full list of named separations before one is dropped or filtered. A pool
    // colour that the output mode removes later still prevents "ProofColor" from turning black.
    const bool loneProofColor = loneProofColorIn(separationSpecs, rec.ColorPool);
    std::vector<SeparationSpecRec> kept, dropped;
    for (const KElement& separation : separationSpecs) {
        SeparationSpecRec s;
        s.valid = 1;
        s.name = separation.GetAttribute("Name").getWide();
        s.existent = colorantExistent(separation, 0);
        // The type test runs before the link's filter, so listing a separation in the link does
        // not bring back one that the output mode drops.
        if (colorantDropped(s.name, rec.ColorPool, out, loneProofColor)) {
            if (out.droppedToParams)
                dropped.push_back(std::move(s));
            continue;
        }
        if (filter.empty()) {
            kept.push_back(std::move(s));
            continue;
        }
        // The link's separations act as alternatives: a match with one of them is enough. The kept
        // separations stay in the order given by the ColorantOrder, not that of the filter.
        bool listed = false;
        for (const WString& f : filter)
            listed = listed || f == WString(s.name);
        if (listed) {
            // The message has to come before the move, since the name may be gone from s
            // afterwards.
            DBG_TRACE(DBG::LEVEL_VERBOSE, kColorantControlScope,
                      L"ColorantControlLink/Part/@Separation=" << s.name << L" will be put out");
            kept.push_back(std::move(s));
        } else {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kColorantControlScope,
                      s.name << L" will be ignored (not listed in "
                                L"ColorantControlLink/Part/@Separation)");
        }
    }
    rec.vColorantOrderSeparationSpecs = std::move(kept);
    // The dropped colorants replace the parameters read earlier instead of extending them, even
    // when none was dropped and the list becomes empty.
    if (out.droppedToParams)
        rec.vColorantParams = std::move(dropped);
}

// The partition's ColorantAlias children, else those of every leaf below it.
void readColorantAliases(const JDFResource& chosen, ColorantControlRec& rec) {
    // Aliases found at or above the partition replace what the record held. If there are none,
    // those of the leaves below are added to it; the partition is skipped among its leaves because
    // it has just been searched.
    const std::vector<KElement> aliases = colorantInheritedChildren(chosen, "ColorantAlias");
    if (!aliases.empty()) {
        rec.vColorantAliases.clear();
        colorantAppendAliases(aliases, rec.vColorantAliases);
    } else {
        for (const JDFResource& leaf : chosen.GetLeaves())
            if (leaf != chosen)
                colorantAppendAliases(leaf.GetChildElements("ColorantAlias"), rec.vColorantAliases);
    }
}

} // namespace

// Appends the pool's named colours to the record without removing those it already holds.
// Attributes that a colour lacks leave the record's defaults in place.
void ProcessColorPool(const KElement& colorPool, ColorPoolRec& pool) {
    DBG_TRACE_SCOPE("ProcessColorPool");
    if (colorPool.HasAttribute("ColorantSetName"))
        pool.colorantSetName = colorPool.GetAttribute("ColorantSetName").getWide();
    for (const KElement& color : colorPool.GetChildElements("Color")) {
        ColorRec rec;
        // The DeviceN values are gathered before the name is checked, but a colour without a name
        // is discarded together with them, as other parts of the record find colours by name.
        for (const KElement& deviceN : color.GetChildElements("DeviceNColor")) {
            ProcessColorRec p;
            p.number = 1;
            p.colorantName = deviceN.GetAttribute("Name").getWide();
            if (deviceN.HasAttribute("ColorList"))
                p.values = JDF::JDFNumberList(deviceN.GetAttribute("ColorList")).values();
            rec.vDeviceNColors.push_back(std::move(p));
        }
        if (!color.HasAttribute("Name"))
            continue;
        rec.name = color.GetAttribute("Name").getWide();
        if (color.HasAttribute("CMYK")) {
            const JDF::JDFCMYKColor cmyk(color.GetAttribute("CMYK"));
            std::copy(cmyk.values().begin(), cmyk.values().end(), rec.cmyk);
        }
        if (color.HasAttribute("Lab")) {
            const JDF::JDFLabColor lab(color.GetAttribute("Lab"));
            std::copy(lab.values().begin(), lab.values().end(), rec.lab);
        }
        // A type outside the known list is stored as 0, which neither output mode drops.
        if (color.HasAttribute("ColorType"))
            rec.colorType = kColorTypes.GetEnum(color.GetAttribute("ColorType"));
        if (color.HasAttribute("MappingSelection"))
            rec.mappingSelection = kMappingSelections.GetEnum(color.GetAttribute("MappingSelection"));
        if (color.HasAttribute("ColorName"))
            rec.colorName = colorantNamedColor(color.GetAttribute("ColorName"));
        if (color.HasAttribute("KVX:OverPrint"))
            rec.overPrint = color.GetAttribute("KVX:OverPrint").getWide();
        if (color.HasAttribute("RawName"))
            rec.rawName = color.GetAttribute("RawName").getWide();
        if (color.HasAttribute("NeutralDensity"))
            rec.neutralDensity = color.GetRealAttribute("NeutralDensity");
        if (color.HasAttribute("KVX:CalibrateAs"))
            rec.calibrateAs = color.GetAttribute("KVX:CalibrateAs").getWide();
        rec.flag = 1;
        pool.vColors.push_back(std::move(rec));
    }
    // The flag is set at the end and reflects the whole list, so colours present before this call
    // count too.
    pool.flag = pool.vColors.empty() ? 0 : 1;
}

// Fills the record from the partition that fits the signature, sheet and side. The pool comes
// first, then the parameters, the order and the aliases, because the order is narrowed by the pool
// and may replace the parameters. The result is 1 even when no resource exists, so a caller has to
// look at rec.present to learn whether something was read.
int KvPDF_Base::getJT_Renderer_JDFColorantControl(ColorantControlRec& rec,
                                                  const WString& signatureName,
                                                  const WString& sheetName, const WString& side,
                                                  PoolColors poolColors, int colorOutputMode,
                                                  ProofColor proofColor, DroppedColorants dropped) {
    DBG_TRACE_SCOPE(kColorantControlScope);
    // The side's own resource is used when a side is asked for and such a resource exists;
    // otherwise the general one serves.
    JDFResource chosen = !side.empty() && !sideColorantControl.isNull() ? sideColorantControl
                                                                         : rendererColorantControl;
    if (chosen.isNull())
        return 1;
    // A half-read record must not count as read: a failure puts back what the caller had.
    const KvRenderer::PartKeys level{signatureName, sheetName, side};
    KvRenderer::readOrRestore(rec, kColorantControlScope, "JDFColorantControl", [&] {
        chosen = KvRenderer::choosePartition(chosen, level);
        rec.present = 1;
        // Determined before a PartVersion child is chosen, so it describes the partition found by
        // signature, sheet and side.
        rec.partitioned = KvRenderer::isPartitioned(chosen);

        // A side of a partitioned resource: the PartVersion child the link's Parts ask for.
        const bool perSide = !side.empty() && rec.partitioned;
        std::vector<KElement> linkParts;
        if (perSide) {
            // The link is looked up with the partition chosen so far; its Parts then select the
            // version and are used again below for the separation filter.
            linkParts = colorantLinkParts(jdfDoc, chosen);
            chosen = colorantPartVersion(chosen, linkParts, level);
        }

        if (chosen.HasInheritedAttribute("ProcessColorModel"))
            rec.processColorModel = chosen.GetInheritedAttribute("ProcessColorModel").getWide();
        // Without reading, the pool already in the caller's record is the one that narrows the
        // colorant order below.
        if (poolColors == PoolColors::Read) {
            const KElement pool = chosen.GetInheritedElement("ColorPool");
            if (!pool.isNull())
                ProcessColorPool(pool, rec.ColorPool);
        }
        // Stored as 1 for true and 2 for false. When the attribute is missing the record keeps its
        // value, so a caller can tell "not stated" from false.
        if (chosen.HasInheritedAttribute("ForceSeparations"))
            rec.forceSeparations =
                JDF::JDFToStrictBoolean(chosen.GetInheritedAttribute("ForceSeparations")) ? 1 : 2;
        const KElement params = chosen.GetInheritedElement("ColorantParams");
        if (!params.isNull()) {
            // The old list is cleared just when the ticket has parameters of its own; otherwise
            // the caller's entries survive.
            rec.vColorantParams.clear();
            for (const KElement& separation : params.GetChildElements("SeparationSpec"))
                if (separation.HasAttribute("Name"))
                    rec.vColorantParams.push_back(colorantParamsEntry(separation));
        }

        const KElement order = chosen.GetInheritedElement("ColorantOrder");
        if (!order.isNull()) {
            std::vector<WString> filter;
            // Separations of the Parts that apply to this level are combined. For a request
            // without a side, or a resource without partitions, the filter stays empty and does
            // not restrict the order.
            if (perSide)
                for (const KElement& part : linkParts)
                    if (!colorantPartDiffers(part, level) && part.HasAttribute("Separation"))
                        filter.push_back(part.GetAttribute("Separation"));
            readColorantOrder(order, filter,
                              ColorantOrderOutput{colorOutputMode,
                                                  proofColor == ProofColor::InBlack,
                                                  dropped == DroppedColorants::ToParams},
                              rec);
        }

        readColorantAliases(chosen, rec);
    });
    return 1;
}

// Reads just the colour pool, for a signature or the whole job. A signature's own resource is
// preferred when one is named and present. As in the other overload, the result is 1 with or
// without a resource.
int KvPDF_Base::getJT_Renderer_JDFColorantControl(ColorPoolRec& pool,
                                                  const WString& signatureName) {
    DBG_TRACE_SCOPE(kColorantControlScope);
    JDFResource chosen = !signatureName.empty() && !signatureColorantControl.isNull()
                             ? signatureColorantControl
                             : rendererColorantControl;
    if (chosen.isNull())
        return 1;
    try {
        const WString none;
        // Sheet and side are passed empty, so the signature is the sole key with a value in this
        // choice.
        chosen = KvRenderer::choosePartition(chosen, {signatureName, none, none});
        const KElement colorPool = chosen.GetInheritedElement("ColorPool");
        if (!colorPool.isNull())
            ProcessColorPool(colorPool, pool);
    } catch (...) {
        // An error is logged and not passed on. Since ProcessColorPool sets the pool's flag as its
        // last step, a failure inside it leaves the flag as the caller had it.
        DBG_TRACE(DBG::LEVEL_ERROR, kColorantControlScope,
                  "Failed to get ColorPool from JDFColorantControl Resource!");
    }
    return 1;
}
