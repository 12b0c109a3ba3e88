// The renderer parameters of a job ticket, the entry points: the whole job's
// (getJT_Renderer_JDFParams) and one placed object's for the signature, sheet and side the
// layout readers selected (getJT_PlacedObject_Renderer_JDFParams). Both are KvPDF_Base's, as
// the base's layout reader calls the second for every placed object; the per-resource
// readers are in kvpdf_reader_renderer_*.cpp. The shared reading rules are here too.
#include "jobticket/kvpdf_renderer_values.h"

#include "infra/dbg_client.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_layout.h"
#include "jobticket/kvpdf_base.h"

using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;

namespace KvRenderer {

// Only keys with text enter the map, so an empty key widens the request: signature "S1" with empty
// sheet and side asks for SignatureName alone. Three empty keys give back the resource itself,
// which is how the job-wide readers reach the root values. The result is null only if the resource
// passed in was null.
JDFResource choosePartition(const JDFResource& resource, const PartKeys& keys) {
    JDF::JDFAttributeMap map;
    if (!keys.signatureName.empty())
        map.put("SignatureName", keys.signatureName);
    if (!keys.sheetName.empty())
        map.put("SheetName", keys.sheetName);
    if (!keys.side.empty())
        map.put("Side", keys.side);
    if (map.empty())
        return resource;
    // Implicit usage accepts the closest partition when no exact one exists. The test after it
    // covers a null answer, so callers can go on with the whole resource.
    JDFResource p = resource.GetPartition(map, JDFResource::PartUsage_Implicit);
    return p.isNull() ? resource : p;
}

// Looks through inheritance because PartIDKeys belongs on a resource's root, while the argument
// may be a leaf below it.
uint8_t isPartitioned(const JDFResource& partition) {
    return partition.HasInheritedAttribute("PartIDKeys") ? 1 : 0;
}

// The read methods ask this first. An absent attribute makes them return false and leave out
// unchanged, so a default already in the record survives.
bool Values::has(const char* name) const {
    return inherit_ ? JDFResource(e_).HasInheritedAttribute(name) : e_.HasAttribute(name);
}

WString Values::text(const char* name) const {
    return inherit_ ? JDFResource(e_).GetInheritedAttribute(name) : e_.GetAttribute(name);
}

// The result reports presence, not content: an attribute that is there but empty gives true and an
// empty out.
bool Values::readText(const char* name, std::wstring& out) const {
    if (!has(name))
        return false;
    out = text(name).getWide();
    return true;
}

bool Values::readNumber(const char* name, double& out) const {
    if (!has(name))
        return false;
    out = JDF::JDFToDouble(text(name));
    return true;
}

bool Values::readInteger(const char* name, int32_t& out) const {
    if (!has(name))
        return false;
    out = JDF::JDFToInteger(text(name));
    return true;
}

bool Values::readBool(const char* name, int32_t& out) const {
    if (!has(name))
        return false;
    // False is stored as 2, not 0, so users of these fields must compare with 1 or 2 and must not
    // test for non-zero.
    out = JDF::JDFToBoolean(text(name)) ? 1 : 2;
    return true;
}

// Uses the same 1 and 2 coding as readBool; only the conversion of the text differs.
bool Values::readStrictBool(const char* name, int32_t& out) const {
    if (!has(name))
        return false;
    out = JDF::JDFToStrictBoolean(text(name)) ? 1 : 2;
    return true;
}

bool Values::readXY(const char* name, double out[2]) const {
    if (!has(name))
        return false;
    // The whole pair is parsed before out is written, so an exception from the parser leaves both
    // numbers as they were.
    const JDF::JDFXYPair xy(text(name));
    out[0] = xy.GetX();
    out[1] = xy.GetY();
    return true;
}

// Position counts from 1 in the order of the value list, and 0 means the text is not listed. The
// result is still true for an unlisted text, so each caller decides what 0 becomes.
bool Values::readEnum(const char* name, const JDF::JDFEnumeration& values, int& position) const {
    if (!has(name))
        return false;
    position = values.GetEnum(text(name));
    return true;
}

std::vector<KElement> Values::elements(const char* name) const {
    return inherit_ ? JDFResource(e_).GetInheritedElements(name) : e_.GetChildElements(name);
}

KElement Values::element(const char* name) const {
    return inherit_ ? JDFResource(e_).GetInheritedElement(name) : e_.GetElement(name);
}

std::optional<Values> Values::child(const char* name) const {
    const KElement e = element(name);
    if (e.isNull())
        return std::nullopt;
    // The view of the child is an own view even if the child was found by inheritance: its
    // attributes are read from that one element and not merged with those of its ancestors.
    return own(e);
}

// Only writes a trace line; it neither throws nor touches a record, so recovery stays with the
// caller.
void reportFailure(const char* traceName, const char* resourceName) {
    DBG_TRACE(DBG::LEVEL_ERROR, traceName,
              "Failed to get Values from " << resourceName << " Resource!");
}

} // namespace KvRenderer

namespace {

// The process types of a root node: the Types tokens of a "Combined" node, else its Type.
std::vector<std::wstring> rendererProcessTypes(const JDF::JDFNode& root) {
    // A Combined node with Types "Interpreting Rendering" gives two entries, in that order; a node
    // of Type "Rendering" gives that single entry. A Combined node without tokens gives an empty
    // list.
    std::vector<std::wstring> out;
    if (root.GetType() == "Combined") {
        for (const WString& t : root.GetTypes())
            out.push_back(t.getWide());
    } else {
        out.push_back(root.GetType().getWide());
    }
    return out;
}

// Resets part and calls read on it when part was not read before.
template <class Rec, class Read>
void readUnlessPresent(Rec& part, Read&& read) {
    // A part already marked present is kept, so repeated calls do not overwrite it. One that is
    // not present goes back to its defaults first, and no remains of an earlier attempt mix with
    // the new values.
    if (part.present)
        return;
    part = Rec();
    read(part);
}

} // namespace

// Returns 1 on every path, also without a document or root, so the result says nothing about what
// was found; the present flags of the parts do.
int KvPDF_Base::getJT_Renderer_JDFParams(RendererParamsRec& params) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_Renderer_JDFParams");
    if (!jdfDoc)
        return 1;
    const JDF::JDFNode root = jdfDoc->GetJDFRoot();
    if (root.isNull())
        return 1;
    // Process types and spool directory are taken anew on each call, unlike the parts below. The
    // directory is cleared first so that a missing attribute cannot leave an earlier path behind.
    params.vProcessTypes = rendererProcessTypes(root);
    params.spoolDirectory.clear();
    if (root.HasAttribute("KVX:SpoolDirectory"))
        params.spoolDirectory = root.GetAttribute("KVX:SpoolDirectory").getWide();

    // Passed as signature, sheet and side, it makes choosePartition answer with the resource root,
    // which holds the job-wide values.
    const WString none;
    readUnlessPresent(params.FontPolicy,
                      [&](FontPolicyRec& r) { getJT_Renderer_JDFFontPolicy(r); });
    readUnlessPresent(params.Rendering, [&](RenderingParamsRec& r) {
        getJT_Renderer_JDFRenderingParams(r, none, none, none);
    });
    readUnlessPresent(params.ImageSetter, [&](ImageSetterParamsRec& r) {
        getJT_Renderer_JDFImageSetterParams(r, none, none, none);
    });
    readUnlessPresent(params.Interpreting, [&](InterpretingParamsRec& r) {
        getJT_Renderer_JDFInterpretingParams(r, none, none, none);
    });
    readUnlessPresent(params.ColorantControl, [&](ColorantControlRec& r) {
        getJT_Renderer_JDFColorantControl(r, none, none, none, PoolColors::Read, 0,
                                          ProofColor::Kept, DroppedColorants::Discarded);
    });
    readUnlessPresent(params.ColorSpaceConversion, [&](ColorSpaceConversionRec& r) {
        getJT_Renderer_JDFColorSpaceConversionParams(r, none, none, none);
    });
    readUnlessPresent(params.TransferFunction, [&](TransferFunctionRec& r) {
        getJT_Renderer_JDFTransferFunctionControl(r, none, none, none);
    });
    readUnlessPresent(params.AutomatedOverprint, [&](AutomatedOverprintRec& r) {
        getJT_Renderer_JDFAutomatedOverprintParams(r, none, none, none);
    });
    readUnlessPresent(params.Screening, [&](ScreeningParamsRec& r) {
        getJT_Renderer_JDFScreeningParams(r, WString("Screening"), none, none, none);
    });
    readUnlessPresent(params.ContoneCalibration, [&](ScreeningParamsRec& r) {
        getJT_Renderer_JDFScreeningParams(r, WString("ContoneCalibration"), none, none, none);
    });
    readUnlessPresent(params.Trapping, [&](TrappingDetailsRec& r) {
        getJT_Renderer_JDFTrappingDetails(r, none, none, none);
    });
    // Called without the presence test, since this reader works out the present flag itself from
    // the adjustment values.
    getJT_Renderer_AbstractProfileParams(params.AbstractProfile);
    return 1;
}

int KvPDF_Base::getJT_PlacedObject_Renderer_JDFParams(int placedObjectIndex,
                                                      PlacedObjectDetails& fields,
                                                      int colorOutputMode, ProofColor proofColor,
                                                      DroppedColorants dropped) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_PlacedObject_Renderer_JDFParams");
    // The layout readers must have selected signature, sheet and surface before this call;
    // otherwise fields stays untouched.
    if (!jdfDoc || layout.isNull() || currentSignature.isNull() || currentSheet.isNull() ||
        currentSurface.isNull())
        return 1;
    const std::size_t count = currentSurface.GetPlacedObjects().size();
    // The index serves for this range check alone: with three placed objects, 0 to 2 pass. The
    // sign is tested before the cast to the unsigned type.
    if (placedObjectIndex < 0 || static_cast<std::size_t>(placedObjectIndex) >= count)
        return 1;
    // The values depend on the three keys alone: every object of a surface gets the same.
    const auto keyOf = [](const KElement& e, const char* name) {
        // A signature without SignatureName but with Name "Sig1" is looked up as "Sig1". An empty
        // result just leaves that key out of the partition request.
        return e.HasAttribute(name) ? e.GetAttribute(name) : e.GetAttribute("Name");
    };
    const WString signature = keyOf(currentSignature, "SignatureName");
    const WString sheet = keyOf(currentSheet, "SheetName");
    const WString side = currentSurface.GetAttribute("Side");

    // Each part is read into a fresh record and then moved over the old one, so values from an
    // earlier read of the same object cannot survive. There is no presence test here, unlike in
    // the job-wide reader.
    ColorantControlRec colorantControl;
    getJT_Renderer_JDFColorantControl(colorantControl, signature, sheet, side, PoolColors::Read,
                                      colorOutputMode, proofColor, dropped);
    fields.ColorantControl = std::move(colorantControl);
    ColorSpaceConversionRec conversion;
    getJT_Renderer_JDFColorSpaceConversionParams(conversion, signature, sheet, side);
    fields.ColorSpaceConversion = std::move(conversion);
    AutomatedOverprintRec overprint;
    getJT_Renderer_JDFAutomatedOverprintParams(overprint, signature, sheet, side);
    fields.AutomatedOverprint = std::move(overprint);
    ScreeningParamsRec screening;
    getJT_Renderer_JDFScreeningParams(screening, WString("Screening"), signature, sheet, side);
    fields.Screening = std::move(screening);
    ScreeningParamsRec calibration;
    getJT_Renderer_JDFScreeningParams(calibration, WString("ContoneCalibration"), signature, sheet,
                                      side);
    fields.ContoneCalibration = std::move(calibration);
    TrappingDetailsRec trapping;
    getJT_Renderer_JDFTrappingDetails(trapping, signature, sheet, side);
    fields.Trapping = std::move(trapping);
    return 1;
}
