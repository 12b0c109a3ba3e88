// The sheet's colour table: the inks of one side of the current sheet from the job's colour
// pool, colorant order, aliases, device colorants and colorant-control parts, each made a
// separation, a process conversion or ignored.
#include "marks_replacer/marks_replacer.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "jdf/jdf_number_list.h"
#include "marks_replacer/xmr_attributes.h"

using JDF::KElement;
using JDF::WString;

namespace {

// The comparison is exact, so text that matches none of the four names, including a different
// spelling or case, gives a normal ink rather than an error.
int xmrColorType(const WString& colorType) {
    if (colorType == "DieLine")
        return kColorDieline;
    if (colorType == "Transparent")
        return kColorTransparent;
    if (colorType == "Opaque")
        return kColorOpaque;
    if (colorType == "OpaqueIgnore")
        return kColorOpaqueIgnore;
    return kColorNormal;
}

// The index is the purpose number kept in the ink: "Coating" is 2. xmrPurpose turns text into the
// number and settleInkOutput turns the number back into text to compare it with the sequence's
// purposes, so reordering the names changes both directions. Slot 0 is null and stands for no
// purpose. The bound 7 in both places must follow the array's length.
const char* const kXmrPurposeNames[] = {nullptr, "Printing", "Coating", "Background",
                                        "Proof", "Tool",     "Other"};

int xmrPurpose(const WString& purpose) {
    // Starts at 1 because slot 0 holds a null pointer, which must not reach the text comparison.
    for (int i = 1; i < 7; ++i)
        if (purpose == kXmrPurposeNames[i])
            return i;
    // With 0, readColorPool leaves the purpose the ink was built with, and the purpose filter in
    // settleInkOutput passes over inks whose purpose is 0.
    return 0;
}

bool xmrIsProcessName(const std::string& name) {
    return name == "Cyan" || name == "Magenta" || name == "Yellow" || name == "Black";
}

// Inks the booklet pruning and the colour comparison never touch.
bool xmrIsReservedInk(const SColor& ink) {
    // Building a std::string from a null pointer is undefined, so an ink without a name is tested
    // as an empty one.
    const std::string name = ink.getName() ? ink.getName() : "";
    // The rfind with position 0 is a prefix test: "KVX_BackGroundColor2" is reserved, while the
    // same text further inside a name is not. The other two names must match whole.
    return ink.isShortPlateName() || name == "ProofColor" || name == "KVX_DarkColor" ||
           name.rfind("KVX_BackGroundColor", 0) == 0;
}

bool xmrIsReservedName(const WString& name) {
    // A throwaway ink without colour values lets a bare name go through the same test as a table
    // ink, including isShortPlateName, so the two checks cannot drift apart.
    SColor probe(name.getUTF8().c_str(), kColorNormal, 0, nullptr, -1);
    return xmrIsReservedInk(probe);
}

// The numbers of a colour value, or nothing when the text is not `count` numbers (any
// count when count is 0).
std::optional<std::vector<double>> xmrColorValues(const WString& text, size_t count) {
    // An exception while the text is read becomes an empty result, so one malformed attribute
    // costs that colour source and does not end the whole table setup.
    try {
        const JDF::JDFNumberList list(text);
        // An empty list is refused even when count is 0, so a DeviceN ink is not built with zero
        // components. With count 4, "0 0.5 1" is refused because it holds three numbers.
        if (list.empty() || (count && list.size() != count))
            return std::nullopt;
        return list.values();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The ink of a pool Color from its CMYK, else Lab, else first DeviceNColor values; null when
// it has none of them (or none that reads).
std::unique_ptr<SColor> xmrInkFromPoolColor(const KElement& color, const std::string& name,
                                            int type) {
    // Having the attribute is not enough: a CMYK text that does not read as four numbers falls
    // through to Lab, and a bad Lab falls through to DeviceNColor.
    if (color.HasAttribute(u"CMYK")) {
        if (auto cmyk = xmrColorValues(color.GetAttribute(u"CMYK"), 4))
            return std::make_unique<SColor>(name.c_str(), type, 4, cmyk->data(), -1);
    }
    if (color.HasAttribute(u"Lab")) {
        if (auto lab = xmrColorValues(color.GetAttribute(u"Lab"), 3)) {
            const double whitePoint[3] = {0.9642, 1.0, 0.8249};
            const double range[4] = {-128, 127, -128, 127};
            const double blackPoint[3] = {0, 0, 0};
            return std::make_unique<SColor>(name.c_str(), whitePoint, lab->data(), type, -1, range,
                                            blackPoint);
        }
    }
    const KElement deviceN = color.GetElement(u"DeviceNColor");
    if (!deviceN.isNull()) {
        // A count of 0 accepts any length here, and the length becomes the ink's component count:
        // an N of five numbers gives an ink with five components.
        if (auto n = xmrColorValues(deviceN.GetAttribute(u"N"), 0))
            return std::make_unique<SColor>(name.c_str(), type, static_cast<int>(n->size()),
                                            n->data(), -1);
    }
    return nullptr;
}

// A partition inherits the elements of the partitions around it: the children of that name
// of the nearest level that has any.
std::vector<KElement> xmrInheritedChildren(const KElement& resource, const char16_t* name) {
    // Held as a copy: the name comes back as a temporary.
    const JDF::WString resourceName = resource.GetNodeName();
    // The nearest level that has such children wins as a whole, and children of outer levels are
    // not merged in. A side partition with one ColorantAlias of its own therefore hides all
    // aliases declared at the sheet level or above.
    for (KElement level = resource; !level.isNull(); level = level.GetParentNode()) {
        std::vector<KElement> children = level.GetChildElements(name);
        if (!children.empty())
            return children;
        const KElement parent = level.GetParentNode();
        // Partitions of a resource carry the resource's own node name, so a parent with another
        // name lies outside it. Stopping there keeps the search from picking up children of the
        // enclosing pool.
        if (parent.isNull() || parent.GetNodeName().str() != resourceName.str())
            break;
    }
    return {};
}

KElement xmrInheritedChild(const KElement& resource, const char16_t* name) {
    std::vector<KElement> children = xmrInheritedChildren(resource, name);
    return children.empty() ? KElement() : children.front();
}

const char* xmrOutputText(int output, bool transparent) {
    switch (output) {
    case kOutputSeparate:
        return transparent ? " will be put out! (InkType = Transparent)" : " will be put out!";
    case kOutputProcess:
        return transparent ? " will be converted to process colors! (InkType = Transparent)"
                           : " will be converted to process colors!";
    default:
        // The transparent text is left open on purpose: settleInkOutput appends the ink's purpose
        // and the closing parenthesis.
        return transparent ? " will be ignored! (InkType = Transparent, ColorPurpose = "
                           : " will be ignored!";
    }
}

} // namespace

// Rebuilds the table in two passes: inks named by the order come first, in its sequence, and the
// rest follow in their previous sequence. With A, B, C, D in the table and an order of C, A, the
// result is C, A, B, D. A name that the table does not hold is skipped, so the order cannot create
// an ink. Named inks also change from process or ignored to separate.
void MarksReplacer::getColorantOrder(const KElement& order) {
    DBG_TRACE_SCOPE("MarksReplacer::getColorantOrder");
    SColTable ordered(kInkCapacity);
    for (const KElement& separation : order.GetChildElements(u"SeparationSpec")) {
        if (!separation.HasAttribute(u"Name"))
            continue;
        const std::string name = separation.GetAttribute(u"Name").getUTF8();
        const int index = m_colorTable.indexOf(name.c_str());
        if (index < 0)
            continue;
        SColor* ink = m_colorTable.at(index);
        // readColorPool made process names transparent and ignored. Being named in the order
        // brings them back, and the type has to be reset too, because colour output settings 2 and
        // 3 drop transparent inks.
        if (xmrIsProcessName(name))
            ink->setType(kColorNormal);
        ink->setOutput(kOutputSeparate);
        ink->setLayer(separation.GetAttribute(u"KVX:OutputPerVersion") == "true" ? 1 : 0);
        // The clone is taken after the output and layer are set and before the entry is removed.
        // Removal also keeps the ink out of the pass below, which would otherwise add it a second
        // time.
        ordered.add(ink->clone());
        m_colorTable.removeAt(index);
    }
    for (int i = 0; i < m_colorTable.getCount(); ++i)
        ordered.add(m_colorTable.at(i)->clone());
    m_colorTable.clear();
    for (int i = 0; i < ordered.getCount(); ++i)
        m_colorTable.add(ordered.at(i)->clone());
}

// Runs after getColorantOrder, so inks created here land behind the ordered ones, and before
// getColorantParams, which ignores inks that are still process inks. An ink given an alias is
// already separate by then and keeps its output.
void MarksReplacer::setAliasInColTable(const KElement& alias) {
    DBG_TRACE_SCOPE("MarksReplacer::setAliasInColTable");
    if (!alias.HasAttribute(u"ReplacementColorantName"))
        return;
    const std::string replacement = alias.GetAttribute(u"ReplacementColorantName").getUTF8();
    if (replacement == "KVX_DummyAliasColor")
        return;
    for (const KElement& separation : alias.GetChildElements(u"SeparationSpec")) {
        if (!separation.HasAttribute(u"Name"))
            continue;
        const std::string name = separation.GetAttribute(u"Name").getUTF8();
        // A name absent from the pool still gets an entry, without colour values and as a process
        // ink, so that it can carry the alias.
        if (!m_colorTable.contains(name.c_str())) {
            auto ink = std::make_unique<SColor>(name.c_str(), kColorNormal, 0, nullptr, -1);
            ink->setOutput(kOutputProcess);
            m_colorTable.add(std::move(ink));
        }
        // The alias takes effect only when its target is in the table. If "Spot 1" is replaced by
        // "Cyan" and Cyan is there, "Spot 1" becomes separate with the alias Cyan; without Cyan it
        // keeps the output it had. The target's own output is not changed.
        if (m_colorTable.contains(replacement.c_str())) {
            SColor* ink = m_colorTable.find(name.c_str());
            ink->setOutput(kOutputSeparate);
            ink->setAlias(replacement.c_str());
        }
    }
}

void MarksReplacer::getColorantParams(const KElement& params) {
    constexpr const char* kName = "MarksReplacer::getColorantParams";
    DBG_TRACE_SCOPE(kName);
    for (const KElement& separation : params.GetChildElements(u"SeparationSpec")) {
        if (!separation.HasAttribute(u"Name"))
            continue;
        const std::string name = separation.GetAttribute(u"Name").getUTF8();
        // Only a short plate name marked as not existent leaves the table, and only when
        // containsAlias does not report it. Other names with the same mark go on to the output
        // test below.
        if (separation.GetAttribute(u"fx:Existent") == "false" &&
            !m_colorTable.containsAlias(name.c_str())) {
            SColor probe(name.c_str(), kColorNormal, 0, nullptr, -1);
            if (probe.isShortPlateName()) {
                DBG_TRACE(DBG::LEVEL_INFO, kName,
                          "Vendra mark " << DBG::narrow(name) << " does not exist");
                m_colorTable.remove(name.c_str());
                continue;
            }
        }
        SColor* ink = m_colorTable.find(name.c_str());
        // A device colorant that neither the order nor an alias made separate is ignored instead
        // of being converted. Clearing the purpose also keeps the purpose filter from judging it
        // later.
        if (ink && ink->getOutput() == kOutputProcess) {
            ink->setOutput(kOutputIgnore);
            ink->setType(kColorTransparent);
            ink->setPurpose(0);
        }
    }
}

// Collects the separation names on the file pages that the document run list holds for this
// surface and compares each name's target in the whole ColorantControl with its target in the
// partition. One difference is enough for true. Without a run list, a matching part or names, the
// answer is false, and the booklet pruning goes ahead.
bool MarksReplacer::hasDifferingColorSettings(const KElement& partition, SheetSide side) {
    constexpr const char* kName = "MarksReplacer::hasDifferingColorSettings";
    DBG_TRACE_SCOPE(kName);
    std::vector<std::pair<WString, WString>> map = {
        {u"SignatureName", m_signatureName},
        {u"SheetName", m_sheetName},
        {u"Side", side == SheetSide::Front ? u"Front" : u"Back"}};
    if (!m_partVersions.empty())
        map.emplace_back(u"PartVersion", m_partVersions.front());
    JDF::vWString names;
    if (!m_documentRunList.isNull()) {
        const std::vector<WString> keys = m_documentRunList.GetPartIDKeys();
        // The map is cut down to the keys the run list is partitioned by. For a list keyed by
        // SignatureName and SheetName, Side and PartVersion are left out of the selection.
        JDF::JDFAttributeMap reduced;
        for (const auto& [key, value] : map)
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                reduced.put(key, value);
        const JDF::JDFResource part = m_documentRunList.GetPartition(reduced);
        if (!part.isNull())
            for (const KElement& filePage :
                 part.GetChildrenByTagName(u"KVX:FilePage", WString(), JDF::JDFAttributeMap()))
                for (const KElement& separation : filePage.GetChildElements(u"SeparationSpec"))
                    names.push_back(separation.GetAttribute(u"Name"));
    }
    if (names.empty())
        return false;
    const XMR_ColorantControl whole(m_colorantControl);
    const XMR_ColorantControl surface(partition);
    std::ostringstream mapText;
    for (const auto& [key, value] : map)
        mapText << "[" << key.getUTF8() << " " << value.getUTF8() << "] ";
    bool differ = false;
    // The loop does not stop at the first difference, so the log names every ink that differs.
    for (const WString& name : names) {
        if (xmrIsReservedName(name))
            continue;
        if (whole.getTarget(name) != surface.getTarget(name)) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "different color settings for " << name << " in "
                                                      << DBG::narrow(mapText.str()));
            differ = true;
        }
    }
    return differ;
}

// The ColorantControl partition of this side of the sheet: the deepest the sheet's keys
// select, the whole resource where they select none.
JDF::JDFResource MarksReplacer::sideColorantControl(SheetSide side) const {
    JDF::JDFResource selected(m_colorantControl);
    if (selected.isNull() || selected.GetPartitions().empty())
        return selected;
    JDF::JDFAttributeMap map;
    JDF::JDFResource found;
    // Keys are added one at a time in the resource's own order, and the last partition found is
    // kept. With the keys SignatureName, SheetName and Side but partitions only down to the sheet,
    // the third lookup finds nothing and the sheet's partition is returned. A key not handled here
    // leaves the map as it was.
    for (const WString& key : selected.GetPartIDKeys()) {
        if (key == "PartVersion") {
            // Without a part version this level cannot be chosen, so the search ends with what the
            // earlier keys found, even if later keys have values.
            if (m_partVersions.empty())
                break;
            map.put(key, m_partVersions.front());
        } else if (key == "SignatureName") {
            map.put(key, m_signatureName);
        } else if (key == "SheetName") {
            map.put(key, m_sheetName);
        } else if (key == "Side") {
            map.put(key, side == SheetSide::Front ? u"Front" : u"Back");
        }
        const JDF::JDFResource part = selected.GetPartition(map);
        if (part.isNull())
            break;
        found = part;
    }
    return found.isNull() ? selected : found;
}

// The colour pool's inks into the table: process names ignored (and transparent), the others
// process inks, each with its purpose and overprint.
void MarksReplacer::readColorPool(const KElement& pool) {
    // The flag is only raised here and not cleared, so a later pool without the attribute leaves
    // it set.
    if (pool.GetAttribute(u"KVX:AutoMarks") == "true")
        m_autoMarks = true;
    for (const KElement& color : pool.GetChildElements(u"Color")) {
        if (!color.HasAttribute(u"Name"))
            continue;
        const std::string name = color.GetAttribute(u"Name").getUTF8();
        int type = xmrColorType(color.GetAttribute(u"ColorType"));
        // A Color without readable values does not enter the table. Its name can still appear
        // later through a ColorantAlias, then without colour values.
        std::unique_ptr<SColor> ink = xmrInkFromPoolColor(color, name, type);
        if (!ink)
            continue;
        const int purpose = xmrPurpose(color.GetAttribute(u"KVX:Purpose"));
        if (purpose != 0)
            ink->setPurpose(purpose);
        if (xmrIsProcessName(name)) {
            // A process colour in the pool does not by itself ask for a plate. It stays out until
            // the colorant order or a ColorantControl link part names it.
            ink->setOutput(kOutputIgnore);
            ink->setType(kColorTransparent);
        } else {
            ink->setOutput(kOutputProcess);
        }
        // The numbers run against the method's name: 0 stands for overprinting and 1 for knocking
        // out. Any other text leaves the ink's default. The die line and proof colour steps use
        // the same 1 to knock out.
        const WString overprint = color.GetAttribute(u"KVX:OverPrint");
        if (overprint == "OverPrint")
            ink->setOverprint(0);
        else if (overprint == "KnockOut")
            ink->setOverprint(1);
        m_colorTable.add(std::move(ink));
    }
}

// Separations the ticket names for this side of the sheet (its ColorantControl links' parts),
// set to separate in the table.
std::vector<std::string> MarksReplacer::sideSeparations(SheetSide side) {
    std::vector<std::string> sheetSeparations;
    const KElement linkPool = m_node.isNull() ? KElement() : m_node.GetResourceLinkPool();
    if (linkPool.isNull())
        return sheetSeparations;
    for (const KElement& link : linkPool.GetChildElements(u"ColorantControlLink")) {
        for (const KElement& part : link.GetChildElements(u"Part")) {
            // All four attributes must be present, so a part that addresses a sheet or side
            // without naming a separation adds nothing.
            if (!part.HasAttribute(u"SignatureName") || !part.HasAttribute(u"SheetName") ||
                !part.HasAttribute(u"Side") || !part.HasAttribute(u"Separation"))
                continue;
            if (part.GetAttribute(u"SignatureName") != m_signatureName ||
                part.GetAttribute(u"SheetName") != m_sheetName ||
                part.GetAttribute(u"Side") != (side == SheetSide::Front ? "Front" : "Back"))
                continue;
            const std::string separation = part.GetAttribute(u"Separation").getUTF8();
            // Only names found in the table are returned. This matters because an empty list means
            // no restriction in settleInkOutput, while a list with one name restricts all other
            // inks.
            if (SColor* ink = m_colorTable.find(separation.c_str())) {
                ink->setOutput(kOutputSeparate);
                sheetSeparations.push_back(separation);
            }
        }
    }
    return sheetSeparations;
}

// One ink's output: the sheet's separations, the colour output setting, die lines, the
// sequence's purposes, separated PDF; the log.
void MarksReplacer::settleInkOutput(SColor* ink, const std::vector<std::string>& sheetSeparations) {
    constexpr const char* kName = "MarksReplacer::setupColorTable";
    // A null name or alias counts as not listed, which lets the caller pass both without checking
    // them first.
    const auto listed = [&](const char* name) {
        return name && std::find(sheetSeparations.begin(), sheetSeparations.end(),
                                 std::string(name)) != sheetSeparations.end();
    };
    const std::string name = ink->getName() ? ink->getName() : "";
    if (ink->getType() == kColorDieline && m_knockoutProofColor)
        ink->setOverprint(1);
    // An ink stays if its own name or its alias is listed. Otherwise a separate ink is ignored,
    // unless it is a short plate name, and a process ink remains a process ink. The already
    // ignored case is tested first, so an ink that becomes ignored just below keeps its type and
    // purpose.
    if (!sheetSeparations.empty() && !listed(ink->getName()) && !listed(ink->getAlias())) {
        if (ink->getOutput() == kOutputIgnore) {
            ink->setType(kColorTransparent);
            ink->setPurpose(0);
        }
        if (!ink->isShortPlateName() && ink->getOutput() == kOutputSeparate)
            ink->setOutput(kOutputIgnore);
    }
    // Both flags are read after the sheet's separations were applied, because that step can turn
    // an ink transparent.
    const bool dieline = ink->getType() == kColorDieline;
    const bool transparent = ink->getType() == kColorTransparent;
    // Settings 1 to 3 only take inks away: die lines, transparent inks, or both. Settings 4 and 5
    // decide every ink anew, so a die line or inspection colour becomes separate even if an
    // earlier step ignored it, and all others are ignored. Other values change nothing.
    switch (m_colorOutput) {
    case 1:
        if (dieline)
            ink->setOutput(kOutputIgnore);
        break;
    case 2:
        if (transparent)
            ink->setOutput(kOutputIgnore);
        break;
    case 3:
        if (dieline || transparent)
            ink->setOutput(kOutputIgnore);
        break;
    case 4:
        ink->setOutput(dieline ? kOutputSeparate : kOutputIgnore);
        break;
    case 5:
        ink->setOutput(ink->isInspectionColor() ? kOutputSeparate : kOutputIgnore);
        break;
    default:
        break;
    }
    // Placed after the switch so that it also overrides setting 4, which has just made die lines
    // separate.
    if (m_interpretingRemoveProofColor && ink->getType() == kColorDieline)
        ink->setOutput(kOutputIgnore);
    if (!m_sequenceParams.empty()) {
        // An aliased ink is judged by the purpose of the ink it stands for, as long as that ink is
        // in the table and not ignored; otherwise its own purpose counts. If the sequence lists
        // only "Printing", an ink judged as purpose 2, "Coating", is ignored.
        const SColor* judged = ink;
        if (ink->getAlias() && *ink->getAlias()) {
            const SColor* target = m_colorTable.find(ink->getAlias());
            if (target && target->getOutput() != kOutputIgnore)
                judged = target;
        }
        const int purpose = judged->getPurpose();
        // The range check protects the index into the name array and lets inks with purpose 0 pass
        // the filter.
        if (purpose > 0 && purpose < 7 &&
            std::find(m_sequenceParams.begin(), m_sequenceParams.end(),
                      WString(kXmrPurposeNames[purpose])) == m_sequenceParams.end()) {
            ink->setOutput(kOutputIgnore);
            ink->setType(kColorTransparent);
            ink->setPurpose(0);
        }
    }
    if (m_pdfWriteSeparated) {
        // No separation name is ever chosen here, so every separate ink is left out.
        if (ink->getOutput() == kOutputSeparate)
            ink->setOutput(kOutputIgnore);
    }
    // The type is read again because the purpose filter may have made the ink transparent since
    // the earlier flag was taken.
    const bool nowTransparent = ink->getType() == kColorTransparent;
    if (ink->getOutput() == kOutputIgnore && nowTransparent)
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  DBG::narrow(name)
                      << xmrOutputText(ink->getOutput(), true) << ink->getPurpose() << ")");
    else
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  DBG::narrow(name) << xmrOutputText(ink->getOutput(), nowTransparent));
    if (ink->getAlias() && *ink->getAlias())
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "Alias for " << DBG::narrow(name) << " : " << DBG::narrow(ink->getAlias()));
}

// Rebuilds the table from nothing for one side. Each step refines or overrides the outputs left by
// the ones before, so the sequence is part of the result: the pool gives defaults, order and
// aliases make inks separate, the device colorants drop what is still process, and the per-ink
// step has the last word on output.
void MarksReplacer::setupColorTable(SheetSide side) {
    constexpr const char* kName = "MarksReplacer::setupColorTable";
    DBG_TRACE_SCOPE(kName);
    // 1. The ColorantControl partition of this side of the sheet.
    const JDF::JDFResource selected = sideColorantControl(side);
    // 2. and 3. The colour pool.
    m_colorTable.clear();
    // Without a ColorantControl or a pool the table starts empty, and the later steps find little
    // or nothing to work on.
    const KElement pool =
        selected.isNull() ? KElement() : xmrInheritedChild(selected, u"ColorPool");
    if (!pool.isNull())
        readColorPool(pool);
    // 4. to 6. Order, aliases and device colorants.
    if (!selected.isNull()) {
        const KElement order = xmrInheritedChild(selected, u"ColorantOrder");
        if (!order.isNull())
            getColorantOrder(order);
        for (const KElement& alias : xmrInheritedChildren(selected, u"ColorantAlias"))
            setAliasInColTable(alias);
        const KElement params = xmrInheritedChild(selected, u"ColorantParams");
        if (!params.isNull())
            getColorantParams(params);
    }
    // 7. The proof colour.
    if (SColor* proof = m_colorTable.find("ProofColor")) {
        if (m_removeProofColor)
            proof->setOutput(kOutputIgnore);
        if (m_knockoutProofColor)
            proof->setOverprint(1);
    }
    // 8. Separations the ticket names for this side of the sheet.
    const std::vector<std::string> sheetSeparations = sideSeparations(side);
    // 9. A booklet proof keeps only what prints on its own plate, unless the surface's
    // colour settings differ from the job's.
    if (m_sequenceType == "BookletProof" && !hasDifferingColorSettings(selected, side)) {
        // Runs from the end because removing an entry moves the ones behind it down; going forward
        // would skip the neighbour of each removed ink.
        for (int i = m_colorTable.getCount() - 1; i >= 0; --i) {
            const SColor* ink = m_colorTable.at(i);
            // Aliased inks print on another ink's plate and process inks have none, so both go.
            // Unaliased separate and ignored inks stay, as do reserved inks whatever their output.
            const bool aliased = ink->getAlias() && *ink->getAlias();
            if (!xmrIsReservedInk(*ink) && (aliased || (ink->getOutput() != kOutputSeparate &&
                                                        ink->getOutput() != kOutputIgnore)))
                m_colorTable.removeAt(i);
        }
    }
    // 10. Per ink: sheet separations, colour output, die lines, purposes; the log.
    for (int i = 0; i < m_colorTable.getCount(); ++i)
        settleInkOutput(m_colorTable.at(i), sheetSeparations);
    // 11. The proof colour prints on black when every other separate ink does.
    if (m_proofColorToK) {
        SColor* proof = m_colorTable.find("ProofColor");
        // Starts as true, so a sheet with no other separate ink also puts the proof colour on
        // black. A separate spot ink aliased to Black keeps it true; a separate Cyan without an
        // alias makes it false.
        bool allOnBlack = true;
        for (int i = 0; i < m_colorTable.getCount(); ++i) {
            const SColor* ink = m_colorTable.at(i);
            const std::string name = ink->getName() ? ink->getName() : "";
            // This reads the outputs settled in step 10, so it has to come after that loop.
            // Process and ignored inks have no plate of their own and do not count.
            if (name == "Black" || name == "ProofColor" || ink->getOutput() != kOutputSeparate)
                continue;
            if (!ink->getAlias() || std::string(ink->getAlias()) != "Black")
                allOnBlack = false;
        }
        // The alias is logged here because the per-ink log has already been written.
        if (allOnBlack && proof) {
            proof->setAlias("Black");
            DBG_TRACE(DBG::LEVEL_INFO, kName, "Alias for ProofColor : Black");
        }
    }
}
