// Writing the colorant control of the job, its signatures, sheets and sides, the colorant order
// of a side, and the colour-space conversion parameters that decide where spot colours are
// defined.
//
// Of ImpoColorant the writer reads the name and, as the colorant's raw name, secondName; the
// process colorants it adds carry the name also as their alias, type 0, CMYK values
// (componentCount 4) and output mode 1.
#include "jobticket/kvpdf_writer.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "infra/dbg_client.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;

namespace {

constexpr const char* kColorantScope = "KvPDF_Writer::setJT_ColorantControl";
constexpr const char* kOrderScope = "KvPDF_Writer::appendColorantOrderToPartition";
const wchar_t* const kProcessNames[] = {L"Cyan", L"Magenta", L"Yellow", L"Black"};

bool isCMYKName(const std::wstring& name) {
    return std::find(std::begin(kProcessNames), std::end(kProcessNames), name) !=
           std::end(kProcessNames);
}

bool contains(const std::vector<std::wstring>& v, const std::wstring& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Keeps first-seen order, so a list built with it alone has as many entries as there are distinct
// names.
void appendUnique(std::vector<std::wstring>& v, const std::wstring& s) {
    if (!contains(v, s))
        v.push_back(s);
}

// The RawName of a colorant name: its UTF-8 bytes in hexadecimal.
WString rawNameOf(const std::wstring& name) {
    const std::string bytes = WString(name).getUTF8();
    std::string hex;
    char buf[3];
    // Bytes are read as unsigned so that one above 7F prints as two digits and fits buf with its
    // terminator. Gold becomes 476F6C64.
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        hex += buf;
    }
    return WString(hex.c_str());
}

// Raw names hold hexadecimal digits, which may come in either case. The sizes are compared first
// because std::equal reads y as far as x goes.
bool sameIgnoringCase(const WString& a, const WString& b) {
    const std::wstring x = a.getWide(), y = b.getWide();
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(),
                      [](wchar_t p, wchar_t q) { return std::towupper(p) == std::towupper(q); });
}

// The SeparationSpec names of the ColorantAlias children that have a replacement name.
struct AliasGroup {
    std::wstring replacement;
    std::vector<std::wstring> members;
};
std::vector<AliasGroup> aliasGroups(const KElement& resource) {
    std::vector<AliasGroup> out;
    if (resource.isNull())
        return out;
    for (const KElement& a : resource.GetChildElements("ColorantAlias")) {
        // Without a replacement name the entry cannot rename a colorant, so it forms no group.
        if (!a.HasAttribute("ReplacementColorantName"))
            continue;
        AliasGroup g;
        g.replacement = a.GetAttribute("ReplacementColorantName").getWide();
        for (const KElement& s : a.GetChildElements("SeparationSpec"))
            g.members.push_back(s.GetAttribute("Name").getWide());
        out.push_back(std::move(g));
    }
    return out;
}

// The replacement name of the last group listing name; empty when none does.
std::wstring replacementOf(const std::vector<AliasGroup>& groups, const std::wstring& name) {
    std::wstring out;
    for (const AliasGroup& g : groups)
        if (contains(g.members, name))
            out = g.replacement;
    return out;
}

// A null element gives an empty list, which lets callers pass the result of GetElement unchecked.
std::vector<std::wstring> separationNames(const KElement& e) {
    std::vector<std::wstring> out;
    if (e.isNull())
        return out;
    for (const KElement& s : e.GetChildElements("SeparationSpec"))
        out.push_back(s.GetAttribute("Name").getWide());
    return out;
}

// Writes by position, so children already in holder are reused and those beyond names.size() stay.
// Before a shorter list is written over a longer one, the old children have to be deleted, as
// appendColorantOrderToPartition does.
void writeSeparationNames(KElement holder, const std::vector<std::wstring>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        holder.GetCreateElement("SeparationSpec", WString(), static_cast<int>(i))
            .SetAttribute("Name", WString(names[i]));
}

void deleteChildren(KElement e, const char* name) {
    for (KElement c : e.GetChildElements(name))
        c.DeleteNode();
}

// The process colorants of the model the ColorantControl has or the record gives: a DeviceN
// space's own separations, else those of the device model (a job of black alone keeps Black
// alone), Black for any other.
std::vector<std::wstring> processColorantsOf(const WString& existingModel,
                                             const WString& recordModel,
                                             const KElement& colorantControl,
                                             const std::vector<ImpoColorant>& usedColorants) {
    // Either model may decide, and the order of the tests settles a conflict: with DeviceCMYK in
    // the ticket and DeviceN in the record, the DeviceN branch runs.
    auto either = [&](const char* m) { return existingModel == m || recordModel == m; };
    std::vector<std::wstring> process;
    if (either("DeviceN")) {
        // Without a ColorantControl there is no space to read, and the list stays empty;
        // addProcessColorants then treats each used colorant as a spot.
        if (!colorantControl.isNull()) {
            const KElement space = colorantControl.GetElement("DeviceNSpace");
            process = separationNames(space);
        }
    } else if (either("DeviceCMY")) {
        process = {L"Cyan", L"Magenta", L"Yellow"};
    } else if (either("DeviceCMYK")) {
        if (usedColorants.size() == 1 && usedColorants[0].name == L"Black")
            process = {L"Black"};
        else
            process = {L"Cyan", L"Magenta", L"Yellow", L"Black"};
    } else if (either("DeviceGray")) {
        process = {L"Black"};
    } else if (either("DeviceRGB")) {
        process = {L"Red", L"Green", L"Blue"};
    } else {
        process = {L"Black"};
    }
    return process;
}

// A job without colorants, or with spots that go to process inks, uses the model's process
// colorants of CMYK too.
void addProcessColorants(const std::vector<std::wstring>& process, int spotColorInks,
                         std::vector<ImpoColorant>& usedColorants) {
    // Spot means a name outside the model's process list, so Cyan counts as one under DeviceGray.
    const bool spot =
        std::any_of(usedColorants.begin(), usedColorants.end(),
                    [&](const ImpoColorant& c) { return !contains(process, c.name); });
    // Cyan and Gold under DeviceCMYK with spotColorInks 2 gain Magenta, Yellow and Black; with
    // another value the list stays as it is.
    if (usedColorants.empty() || (spot && spotColorInks == 2))
        KvPDF_Base::addMissingProcessColorants(process, usedColorants);
}

} // namespace

// The names passed choose the level: with none the job's resource is reset, with a signature or
// sheet partitions are made, and with a side that side's colorant order is written too.
// usedColorants may be extended and sorted on the way, even without a ticket. Partition handles
// live in members, so one call builds on those of the calls before it. Each return gives 1, early
// exits included.
int KvPDF_Writer::setJT_ColorantControl(const std::vector<ImpoColorant>& jobColorants,
                                        std::vector<ImpoColorant>& usedColorants,
                                        RendererParamsRec& renderer, ColorantControlRec& callerRec,
                                        const WString& signature, const WString& sheet,
                                        const WString& side, RendererParams fromRenderer) {
    DBG_TRACE_SCOPE(kColorantScope);
    const bool useRendererParams = fromRenderer == RendererParams::Used;
    // Cleared on each call and set again only when the conversion parameters are written, so a
    // pool written further down belongs to parameters made in this same call.
    colorPoolFromJob = false;
    // The null test keeps a second resource from being appended. The step comes first because it
    // may change CMYK values in the renderer's pool and decides whether a pool is written below.
    if (useRendererParams && renderer.ColorSpaceConversion.present &&
        colorSpaceConversionParams.isNull() && jdfDoc)
        writeColorSpaceConversion(renderer, jobColorants);
    WString existingModel;
    if (jdfDoc && !colorantControl.isNull()) {
        existingModel = colorantControl.GetAttribute("ProcessColorModel");
        // A ColorantControl without a process model gives no basis for the process names, so
        // usedColorants is left as it came.
        if (existingModel.empty())
            return 1;
    }
    const WString recordModel(renderer.ColorantControl.processColorModel);
    const bool fromRecord = useRendererParams && renderer.ColorantControl.present;
    // A ColorantControl made below gets this model; its process names follow from it.
    const WString newModel =
        fromRecord && !recordModel.empty() ? recordModel : WString("DeviceCMYK");
    // The model is settled ahead of the resource itself, because the process names computed next
    // must match the ColorantControl that is made after them.
    if (jdfDoc && colorantControl.isNull())
        existingModel = newModel;
    const std::vector<std::wstring> process =
        processColorantsOf(existingModel, recordModel, colorantControl, usedColorants);
    // Missing process inks are added before the sort, so they take their sorted places. The
    // finished list then feeds both the new ColorantControl and the side order.
    addProcessColorants(process, renderer.ColorSpaceConversion.spotColorInks, usedColorants);
    KvPDFTool::sortUsedColors(usedColorants);
    if (!jdfDoc)
        return 1;

    if (colorantControl.isNull())
        makeColorantControl(newModel, usedColorants, renderer, fromRecord);
    const bool jobLevel = signature.empty() && sheet.empty() && side.empty();
    // The reset deletes partitions, so it is limited to calls without partition names and runs
    // before a partition is made.
    if (jobLevel)
        resetJobColorantControl(renderer, fromRecord);
    partitionColorantControl(signature, sheet, side);
    if (usedColorants.empty())
        return 1;
    if (!side.empty() && !sideColorantControl.isNull()) {
        // The order is written from the full used list; only then is that list handed to the
        // check, which may change it.
        appendColorantOrderToPartition(sideColorantControl, colorantControl, jobColorants,
                                       usedColorants, renderer, callerRec, fromRenderer);
        checkColorantControlAndUpdateSurfaceUsedColors(
            renderer.ColorantControl, renderer.ColorSpaceConversion.spotColorInks, usedColorants);
    } else if (jobLevel) {
        const std::vector<AliasGroup> groups = aliasGroups(colorantControl);
        std::vector<std::wstring> out;
        // Colorants joined by an alias count once. Cyan, Black, Gold and Foil, with Foil replaced
        // by Gold, give 3.
        for (const ImpoColorant& c : usedColorants) {
            const std::wstring r = replacementOf(groups, c.name);
            appendUnique(out, r.empty() ? c.name : r);
        }
        kvxSetAttribute(colorantControl, "KVX:NumColorants",
                        WString::valueOf(static_cast<int>(out.size())));
        if (colorPoolFromJob)
            writeColorPool(renderer);
    }
    return 1;
}

// ColorantOrder lists every used colorant, ColorantParams the spots that are not mapped to process
// inks. usedColorants must already be completed and sorted, since its sequence becomes the job
// order from which the side orders are later cut.
void KvPDF_Writer::makeColorantControl(const WString& model,
                                       const std::vector<ImpoColorant>& usedColorants,
                                       const RendererParamsRec& renderer, bool fromRecord) {
    JDFResource cc = workingNode().AppendMatchingResource("ColorantControl", WString());
    cc.SetStatus("Available");
    cc.SetAttribute("PartUsage", "Implicit");
    cc.SetAttribute("ProcessColorModel", model);
    // Stamped as a job-level write stamps the one it resets: a write into the ticket a first
    // write made then finds it as it left it.
    kvxSetAttribute(cc, "KVX:AgentVersion", KvPDF_WriterSettings::engineVersionText());
    KElement params = cc.AppendElement("ColorantParams");
    KElement order = cc.AppendElement("ColorantOrder");
    for (std::size_t i = 0; i < usedColorants.size(); ++i) {
        const std::wstring& name = usedColorants[i].name;
        order.GetCreateElement("SeparationSpec", WString(), static_cast<int>(i))
            .SetAttribute("Name", WString(name));
        if (isCMYKName(name))
            continue;
        const auto& known = renderer.ColorantControl.vColorantParams;
        // With a record, a spot absent from its vColorantParams is only logged and stays out of
        // ColorantParams; without one, each spot is entered.
        if (fromRecord && std::none_of(known.begin(), known.end(),
                                       [&](const SeparationSpecRec& s) { return s.name == name; }))
            DBG_TRACE(DBG::LEVEL_INFO, kColorantScope, name << " will be mapped to CMYK");
        else
            params.AppendElement("SeparationSpec").SetAttribute("Name", WString(name));
    }
    colorantControl = cc;
}

void KvPDF_Writer::resetJobColorantControl(const RendererParamsRec& renderer, bool fromRecord) {
    // PartIDKeys is the sign that earlier writes left partitions. It is removed after the
    // partitions it describes, which turns the resource back into one for the whole job.
    if (colorantControl.HasAttribute("PartIDKeys")) {
        colorantControl.Collapse();
        for (KElement p : colorantControl.GetPartitions())
            p.DeleteNode();
        colorantControl.RemoveAttribute("PartIDKeys");
        kvxSetAttribute(colorantControl, "KVX:AgentVersion",
                        KvPDF_WriterSettings::engineVersionText());
        // The kept handles refer to nodes just deleted; a later call for a sheet or side could
        // otherwise write into them.
        signatureColorantControl = sheetColorantControl = sideColorantControl = JDFResource();
    }
    // Part elements in the links select partitions, so they go as well, whether or not PartIDKeys
    // was present.
    for (JDFResourceLink link : colorantControl.GetLinks())
        for (KElement part : link.GetChildElements("Part"))
            part.DeleteNode();
    // Without a record the aliases already in the ticket stay as they are.
    if (!fromRecord)
        return;
    // The record's groups take the place of the ones a write gave before.
    deleteChildren(colorantControl, "ColorantAlias");
    // aliasGroups reads these entries back for the colorant count and the side orders, so both
    // places depend on the element and attribute names used here.
    for (const NamedStringList& alias : renderer.ColorantControl.vColorantAliases) {
        KElement a = colorantControl.AppendElement("ColorantAlias");
        a.SetAttribute("ReplacementColorantName", WString(alias.name));
        DBG_TRACE(DBG::LEVEL_INFO, kColorantScope, "Colorant Alias: " << alias.name << " -->");
        for (const std::wstring& member : alias.values) {
            a.AppendElement("SeparationSpec").SetAttribute("Name", WString(member));
            DBG_TRACE(DBG::LEVEL_INFO, kColorantScope, "--> " << member);
        }
    }
}

void KvPDF_Writer::partitionColorantControl(const WString& signature, const WString& sheet,
                                            const WString& side) {
    // The levels nest as signature, sheet, side, and each needs the handle above it. A level with
    // an empty name is skipped, and the one below then uses the handle kept from an earlier call.
    if (!signature.empty()) {
        signatureColorantControl = colorantControl.GetCreatePartition("SignatureName", signature);
        const KElement params = colorantControl.GetElement("ColorantParams");
        // Only a call for the signature itself copies the job's ColorantParams. The old copy is
        // deleted first, so repeated writes do not pile up.
        if (sheet.empty() && side.empty() && !params.isNull()) {
            deleteChildren(signatureColorantControl, "ColorantParams");
            KElement copy = signatureColorantControl.AppendElement("ColorantParams");
            for (const std::wstring& n : separationNames(params))
                copy.AppendElement("SeparationSpec").SetAttribute("Name", WString(n));
        }
    }
    if (!sheet.empty() && !signatureColorantControl.isNull())
        sheetColorantControl = signatureColorantControl.GetCreatePartition("SheetName", sheet);
    if (!side.empty() && !sheetColorantControl.isNull()) {
        sideColorantControl = sheetColorantControl.GetCreatePartition("Side", side);
        sideColorantControl.SetStatus("Available");
    }
}

// Colours already in the ticket's pool are updated, not doubled. An optional attribute for which
// the record has no value keeps what the ticket holds.
void KvPDF_Writer::writeColorPool(const RendererParamsRec& renderer) {
    KElement pool = colorantControl.GetCreateElement("ColorPool");
    for (const ColorRec& rec : renderer.ColorantControl.ColorPool.vColors) {
        const WString raw = rawNameOf(rec.name);
        KElement color;
        // The raw name is tried first, so an entry is found even if its Name differs; the plain
        // name is the fallback.
        for (const KElement& c : pool.GetChildElements("Color"))
            if (c.HasAttribute("RawName") && sameIgnoringCase(c.GetAttribute("RawName"), raw)) {
                color = c;
                break;
            }
        if (color.isNull())
            for (const KElement& c : pool.GetChildElements("Color"))
                if (c.GetAttribute("Name") == WString(rec.name)) {
                    color = c;
                    break;
                }
        if (color.isNull()) {
            color = pool.AppendElement("Color");
            color.SetAttribute("Name", WString(rec.name));
            color.SetAttribute("RawName", raw);
        }
        kvxSetAttribute(color, "KVX:Purpose", "Printing");
        color.SetAttribute("UsePDLAlternateCS", "false");
        if (!rec.colorName.empty())
            color.SetAttribute("ColorName", WString(rec.colorName));
        if (!rec.overPrint.empty())
            kvxSetAttribute(color, "KVX:OverPrint", WString(rec.overPrint));
        // A raw name in the record takes the place of the hexadecimal one derived from the name.
        if (!rec.rawName.empty())
            color.SetAttribute("RawName", WString(rec.rawName));
        // A negative component marks the values as not given, so 0, 0, 0, 0 is still written. The
        // Lab test below looks at the first value alone, because a and b may rightly be negative.
        if (rec.cmyk[0] >= 0 && rec.cmyk[1] >= 0 && rec.cmyk[2] >= 0 && rec.cmyk[3] >= 0)
            color.SetAttribute("CMYK",
                               JDFNumberList(std::vector<double>(rec.cmyk, rec.cmyk + 4))
                                   .GetString());
        // Lab-defined colorants keep their Lab values.
        if (rec.lab[0] >= 0)
            color.SetAttribute("Lab",
                               JDFNumberList(std::vector<double>(rec.lab, rec.lab + 3)).GetString());
        if (rec.neutralDensity > 0)
            color.SetAttribute("NeutralDensity", WString::valueOf(rec.neutralDensity));
        if (!rec.vDeviceNColors.empty())
            DBG_TRACE(DBG::LEVEL_WARNING, kColorantScope, "TODO: vdDeviceNColorList");
        // Slot 0 must not be reached, and the range test below sees to that: type 5 gives
        // OpaqueIgnore, while type 0 writes no ColorType.
        static const char* const types[] = {nullptr,  "DieLine", "Normal",
                                            "Transparent", "Opaque", "OpaqueIgnore"};
        if (rec.colorType >= 1 && rec.colorType <= 5)
            color.SetAttribute("ColorType", types[rec.colorType]);
        color.SetAttribute("MappingSelection", "UseProcessColorValues");
    }
}

// First collects in putOut the names this side may print, then copies the job's colorant order and
// strikes out the rest. The side thus keeps the job's sequence, and a name missing from the job
// order does not appear even if putOut holds it.
void KvPDF_Writer::appendColorantOrderToPartition(JDFResource side, JDFResource resource,
                                                  const std::vector<ImpoColorant>&,
                                                  const std::vector<ImpoColorant>& usedColorants,
                                                  const RendererParamsRec& renderer,
                                                  ColorantControlRec& callerRec,
                                                  RendererParams fromRenderer) {
    DBG_TRACE_SCOPE(kOrderScope);
    const bool useRendererParams = fromRenderer == RendererParams::Used;
    // A side written again gets its order and parameters afresh.
    deleteChildren(side, "ColorantOrder");
    deleteChildren(side, "ColorantParams");
    KElement surfaceOrder = side.AppendElement("ColorantOrder");
    const ColorantControlRec& rec = renderer.ColorantControl;
    const std::vector<AliasGroup> groups = aliasGroups(resource);
    std::vector<std::wstring> putOut, params;
    auto putOutColorant = [&](const ImpoColorant& c) {
        // An alias takes precedence over both the raw name and the colorant's own name.
        const std::wstring replacement = resource.isNull() ? L"" : replacementOf(groups, c.name);
        if (!replacement.empty()) {
            appendUnique(putOut, replacement);
            return;
        }
        // A colorant with a raw name is put out under the name in the job order whose Color entry
        // has both that Name and that RawName. If there is none, the colorant is left out.
        if (!c.secondName.empty()) {
            KElement pool = colorantControl.isNull() ? KElement()
                                                     : colorantControl.GetElement("ColorPool");
            // Lacking a pool in the ColorantControl, the lookup borrows the first ColorPool found
            // in the ticket.
            if (pool.isNull() && jdfDoc)
                for (const KElement& r :
                     jdfDoc->GetJDFRoot().GetChildrenByTagName("ColorPool", WString(),
                                                               JDFAttributeMap(), false)) {
                    pool = r;
                    break;
                }
            if (pool.isNull() || colorantControl.isNull())
                return;
            for (const std::wstring& name :
                 separationNames(colorantControl.GetElement("ColorantOrder"))) {
                for (const KElement& color : pool.GetChildElements("Color"))
                    if (color.GetAttribute("Name") == WString(name) &&
                        color.GetAttribute("RawName") == WString(c.secondName)) {
                        appendUnique(putOut, name);
                        return;
                    }
            }
            return;
        }
        appendUnique(putOut, c.name);
    };
    for (const ImpoColorant& c : usedColorants) {
        // Without a record in use there is nothing to filter by, and the alias and raw name rules
        // alone decide.
        if (!(useRendererParams && rec.present)) {
            putOutColorant(c);
            continue;
        }
        // The first source that is filled decides: the record's order list, else its colour pool.
        // If both are empty, the colorant is put out with a warning.
        if (!rec.vColorantOrderSeparationSpecs.empty()) {
            const bool listed =
                std::any_of(rec.vColorantOrderSeparationSpecs.begin(),
                            rec.vColorantOrderSeparationSpecs.end(),
                            [&](const SeparationSpecRec& s) { return s.name == c.name; });
            if (listed) {
                putOutColorant(c);
                continue;
            }
            const NamedStringList* group = nullptr;
            // The first group containing the name is taken here, whereas replacementOf takes the
            // last.
            for (const NamedStringList& a : rec.vColorantAliases)
                if (contains(a.values, c.name)) {
                    group = &a;
                    break;
                }
            if (group) {
                DBG_TRACE(DBG::LEVEL_INFO, kOrderScope,
                          "Aliasing " << c.name << " to " << group->name);
                params.push_back(group->name);
            } else {
                DBG_TRACE(DBG::LEVEL_INFO, kOrderScope, c.name << " not listed in ColorantOrder");
                params.push_back(c.name);
            }
            continue;
        }
        if (!rec.ColorPool.vColors.empty()) {
            DBG_TRACE(DBG::LEVEL_WARNING, kOrderScope,
                      "The list of Colorants to be put out should be defined in "
                      "ColorantControl.vColorantOrderSeparationSpecs! (but is empty)!");
            bool found = false, ignored = false;
            // The pool may hold a name more than once, and one entry of type 0 or 5 is enough to
            // ignore the colorant.
            for (const ColorRec& pc : rec.ColorPool.vColors)
                if (pc.name == c.name) {
                    found = true;
                    ignored = ignored || pc.colorType == 0 || pc.colorType == 5;
                }
            if (!found || ignored) {
                DBG_TRACE(DBG::LEVEL_INFO, kOrderScope, c.name << " will be ignored!");
                continue;
            }
            putOutColorant(c);
            continue;
        }
        DBG_TRACE(DBG::LEVEL_WARNING, kOrderScope,
                  "The list of Colorants to be put out should either be defined in "
                  "ColorantControl.vColorantOrderSeparationSpecs! (but is empty)!");
        DBG_TRACE(DBG::LEVEL_WARNING, kOrderScope,
                  "or in ColorantControl.ColorPool.vColors! (but is empty)!");
        putOutColorant(c);
    }
    // With conversion settings present, the names gathered in params are not written; the side's
    // earlier ColorantParams were already deleted above.
    if (useRendererParams && renderer.ColorSpaceConversion.present)
        DBG_TRACE(DBG::LEVEL_VERBOSE, kOrderScope,
                  "Using ColorantOrder and ColorantParams as specified externally");
    else if (!params.empty())
        writeSeparationNames(side.GetCreateElement("ColorantParams"), params);
    if (!resource.isNull()) {
        const KElement jobOrder = resource.GetElement("ColorantOrder");
        if (!jobOrder.isNull()) {
            const std::vector<std::wstring> names = separationNames(jobOrder);
            writeSeparationNames(surfaceOrder, names);
            // With the job order Cyan, Magenta, Yellow, Black, Gold and putOut holding Black and
            // Gold, the first three entries are deleted. TrimBoxProofColor is kept whenever the
            // job order has it, used on this side or not.
            for (const std::wstring& n : names) {
                if (contains(putOut, n) || n == L"TrimBoxProofColor")
                    continue;
                for (KElement s : surfaceOrder.GetChildElements("SeparationSpec"))
                    if (s.GetAttribute("Name") == WString(n)) {
                        s.DeleteNode();
                        break;
                    }
            }
        }
        // Cuts the caller's list to the names left on this side and puts it in the side's order.
        // The result is built apart and moved in at the end, as the loops still read the old list.
        if (!callerRec.vColorantOrderSeparationSpecs.empty()) {
            std::vector<SeparationSpecRec> narrowed;
            for (const std::wstring& n : separationNames(surfaceOrder))
                for (const SeparationSpecRec& s : callerRec.vColorantOrderSeparationSpecs)
                    if (s.name == n) {
                        narrowed.push_back(s);
                        break;
                    }
            callerRec.vColorantOrderSeparationSpecs = std::move(narrowed);
        }
    } else {
        // Without a job resource there is no order to cut from, so the used colorants go into both
        // lists in their given sequence.
        KElement sideParams = side.GetCreateElement("ColorantParams");
        std::vector<std::wstring> names;
        for (const ImpoColorant& c : usedColorants)
            names.push_back(c.name);
        writeSeparationNames(sideParams, names);
        writeSeparationNames(surfaceOrder, names);
    }
}

void KvPDF_Writer::writeColorSpaceConversion(RendererParamsRec& renderer,
                                             const std::vector<ImpoColorant>& jobColorants) {
    constexpr const char* kName = "KvPDF_Writer::setJT_ColorantControl";
    const ColorSpaceConversionRec& rec = renderer.ColorSpaceConversion;
    JDFResource csc = workingNode().AppendMatchingResource("ColorSpaceConversionParams", WString());
    csc.SetStatus("Available");
    csc.SetAttribute("PartUsage", "Implicit");
    // Keeping the resource in the member is what stops setJT_ColorantControl from calling this
    // again for the same ticket.
    colorSpaceConversionParams = csc;
    // The pool is taken from the job only if spotColorInks is 2 and the record has pool colours;
    // otherwise the spots are left to the file.
    if (rec.spotColorInks != 2 || renderer.ColorantControl.ColorPool.vColors.empty()) {
        colorPoolFromJob = false;
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "use SpotColorInks FromFile");
        // Changes the renderer record itself: a pool colour takes the CMYK values of the job
        // colorant with the same name. Colorants with another component count are skipped, since
        // cmyk needs exactly four values.
        for (ColorRec& pc : renderer.ColorantControl.ColorPool.vColors)
            for (const ImpoColorant& jc : jobColorants)
                if (jc.name == pc.name && jc.componentCount == 4)
                    for (int k = 0; k < 4; ++k)
                        pc.cmyk[k] = jc.colorValues[k];
    } else {
        kvxSetAttribute(csc, "KVX:SpotColorInks", "FromJob");
        // setJT_ColorantControl reads this later in the same call and writes the pool if the call
        // is for the whole job and has colorants.
        colorPoolFromJob = true;
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "use SpotColorInks FromJob -> create ColorPool");
    }
    csc.SetAttribute("ColorManagementSystem", "KVRW_CMM");
    KElement fileSpec = csc.AppendElement("FileSpec");
    fileSpec.SetAttribute("ResourceUsage", rec.resourceUsage.empty() ? WString("FinalTargetDevice")
                                                                     : WString(rec.resourceUsage));
    fileSpec.SetAttribute("URL", WString(rec.fileUrl));
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, rec.resourceUsage << " = " << rec.fileUrl);
    // In this table and the next two, slot 0 serves codes out of range, so a rendering intent of 9
    // becomes ColorSpaceDependent. Inserting an entry would shift the codes behind it.
    static const char* const intents[] = {"ColorSpaceDependent", "ColorSpaceDependent",
                                          "Perceptual", "Saturation", "RelativeColorimetric",
                                          "AbsoluteColorimetric"};
    static const char* const operations[] = {"Tag", "Convert", "Tag", "Untag", "Retag",
                                             "ConvertIgnore"};
    static const char* const objects[] = {"All", "All", "ImagePhotographic", "ImageScreenShot",
                                          "Text", "LineArt", "SmoothShades"};
    for (const ColorSpaceConversionOpRec& op : rec.vOperations) {
        KElement o = csc.AppendElement("ColorSpaceConversionOp");
        // The black settings are written only for an operation with a file URL. PreserveBlack has
        // three states: 1 writes true, 2 writes false, and another value leaves the attribute out.
        if (!op.fileUrl.empty()) {
            if (op.preserveBlack == 1 || op.preserveBlack == 2)
                o.SetAttribute("PreserveBlack", op.preserveBlack == 1 ? "true" : "false");
            if (!op.preserveBlackMode.empty()) {
                kvxSetAttribute(o, "KVX:PreserveBlackMode", WString(op.preserveBlackMode));
                kvxSetAttribute(o, "KVX:BlackPointCompensation", "false");
            }
        }
        o.SetAttribute("SourceCS", op.sourceCS == 7   ? "DevIndep"
                                   : op.sourceCS == 8 ? "RGB"
                                   : op.sourceCS == 9 ? "Gray"
                                                      : "CMYK");
        o.SetAttribute("RenderingIntent",
                       intents[op.renderingIntent >= 1 && op.renderingIntent <= 5
                                   ? op.renderingIntent
                                   : 0]);
        o.SetAttribute("Operation",
                       operations[op.operation >= 1 && op.operation <= 5 ? op.operation : 0]);
        WString tokens;
        // Codes 4 and 5 give the tokens Text and LineArt, separated by a space. A code outside 2
        // to 6 becomes All, and an empty list writes no attribute.
        for (int32_t code : op.vSourceObjects) {
            const char* t = objects[code >= 2 && code <= 6 ? code : 0];
            tokens += tokens.empty() ? WString(t) : WString(" ") + WString(t);
        }
        if (!op.vSourceObjects.empty())
            o.SetAttribute("SourceObjects", tokens);
        // The test is on the usage, so an operation with a usage and no URL still gets a FileSpec,
        // with its URL empty.
        if (!op.resourceUsage.empty()) {
            KElement f = o.AppendElement("FileSpec");
            f.SetAttribute("ResourceUsage", WString(op.resourceUsage));
            f.SetAttribute("URL", WString(op.fileUrl));
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName, op.resourceUsage << " = " << op.fileUrl);
        }
    }
}
