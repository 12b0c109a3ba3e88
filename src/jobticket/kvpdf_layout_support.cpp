/*
 * Finds the resources that apply to a sheet and moves the geometry of placed objects inside the
 * ticket. Lookups climb from an element to its enclosing node or through same-named parent
 * partitions, and follow references by ID. Geometry is read from attributes into local arrays,
 * changed there and written back; an absent attribute leaves the element and the caller's output
 * as they were. For marks the old values must be stored before the move overwrites them.
 */
#include "jobticket/kvpdf_layout_support.h"

#include "jdf/jdf_number_list.h"
#include "jobticket/kvpdf_base.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;

namespace kvlayout {

// The search starts at e itself, so a JDF element answers with itself, and a null e gives a null
// node.
JDFNode nodeOf(const KElement& e) {
    for (KElement p = e; !p.isNull(); p = p.GetParentNode())
        if (p.HasLocalName(u"JDF"))
            return JDFNode(p);
    return JDFNode();
}

std::vector<JDFResource> resolvedChildren(const KElement& e, const WString& name) {
    std::vector<JDFResource> out;
    const WString ref = name + "Ref";
    for (const KElement& c : e.GetChildElements()) {
        if (c.HasLocalName(name.str())) {
            out.emplace_back(c);
        } else if (c.HasLocalName(ref.str())) {
            // The ID is looked up from the node enclosing the reference. A reference that finds
            // nothing is dropped, so the result can be shorter than the list of matching children.
            JDFResource root = nodeOf(c).GetResourceByID(c.GetAttribute("rRef"));
            if (root.isNull())
                continue;
            std::vector<KElement> parts = c.GetChildElements("Part");
            if (!parts.empty()) {
                JDFAttributeMap map;
                // Only the first Part selects; its attributes become the partition keys, leaving
                // out namespace declarations, which are no keys.
                for (const WString& a : parts[0].GetAttributeNames())
                    if (!a.startsWith("xmlns"))
                        map.put(a, parts[0].GetAttribute(a));
                root = root.GetPartition(map, JDFResource::PartUsage_Implicit);
            }
            if (!root.isNull())
                out.push_back(root);
        }
    }
    return out;
}

JDFNode linkingNodeOf(const KElement& e) {
    JDFResource root = JDFResource(e).GetResourceRoot();
    for (const JDFResourceLink& link : root.GetLinks()) {
        JDFNode node = nodeOf(link);
        if (!node.isNull())
            return node;
    }
    return nodeOf(e);
}

namespace {

std::vector<JDFResource> inheritedResolved(const JDFResource& sheet, const WString& name) {
    const WString own = sheet.GetNodeName();
    for (KElement e = sheet; !e.isNull();) {
        std::vector<JDFResource> v = resolvedChildren(e, name);
        if (!v.empty())
            return v;
        KElement p = e.GetParentNode();
        // Nested partitions carry the name of their resource, so a parent with another name ends
        // the climb. The first level with a match supplies the whole list; levels are not merged.
        e = (!p.isNull() && p.GetNodeName() == own) ? p : KElement();
    }
    return {};
}

} // namespace

std::vector<JDFResource> sheetMedia(const JDFResource& sheet) {
    return inheritedResolved(sheet, "Media");
}

JDFResource sheetTransferCurvePool(const JDFResource& sheet) {
    std::vector<JDFResource> v = inheritedResolved(sheet, "TransferCurvePool");
    return v.empty() ? JDFResource() : v[0];
}

JDFResource sheetPartition(const JDFResource& r, const JDFResource& sheet,
                           MissingPartition missing) {
    // Without PartIDKeys there is nothing to select, so r serves for whichever sheet is asked; a
    // null r comes back null.
    if (r.isNull() || !r.HasAttribute("PartIDKeys"))
        return r;
    std::vector<JDFResource> leaves = r.GetLeaves();
    JDFAttributeMap map{{"SignatureName", sheet.GetInheritedAttribute("SignatureName")},
                        {"SheetName", sheet.GetInheritedAttribute("SheetName")}};
    JDFResource p = r.GetPartition(map, JDFResource::PartUsage_Explicit);
    if (p.isNull() && missing == MissingPartition::FirstLeaf && !leaves.empty())
        return leaves[0];
    return p;
}

bool isPaper(const JDFResource& media) {
    return !media.isNull() && media.GetInheritedAttribute("MediaType") == "Paper";
}

bool readRect(const KElement& e, const char* name, double out[4]) {
    if (!e.HasAttribute(name))
        return false;
    JDFRectangle r(e.GetAttribute(name));
    for (int i = 0; i < 4; ++i)
        out[i] = r[static_cast<std::size_t>(i)];
    return true;
}

bool readMatrix(const KElement& e, const char* name, double out[6]) {
    if (!e.HasAttribute(name))
        return false;
    JDFMatrix m(e.GetAttribute(name));
    for (int i = 0; i < 6; ++i)
        out[i] = m[static_cast<std::size_t>(i)];
    return true;
}

bool readPair(const KElement& e, const char* name, double out[2]) {
    return readPair(e, name, out[0], out[1]);
}

bool readPair(const KElement& e, const char* name, double& x, double& y) {
    if (!e.HasAttribute(name))
        return false;
    JDFXYPair p(e.GetAttribute(name));
    x = p.GetX();
    y = p.GetY();
    return true;
}

bool readInheritedRect(const JDFResource& e, const char* name, double out[4]) {
    if (!e.HasInheritedAttribute(name))
        return false;
    JDFRectangle r(e.GetInheritedAttribute(name));
    for (int i = 0; i < 4; ++i)
        out[i] = r[static_cast<std::size_t>(i)];
    return true;
}

bool mapRect(KElement e, const char* name, const double m[6], RectOrder order,
             const double* clipTo) {
    return changeRect(e, name, [&](double r[4]) {
        // clipTo is applied after the mapping, so it is given in the coordinates that m maps to.
        _transRect(r, m, order);
        if (clipTo)
            intersectRect(r, r, clipTo);
    });
}

void writeRect(KElement e, const char* name, const double r[4]) {
    kvxSetRect(e, name, r[0], r[1], r[2], r[3]);
}

void writeMatrix(KElement e, const char* name, const double m[6]) {
    kvxSetMatrix(e, name, m);
}

int rotationValue(const WString& t) {
    if (t == "90" || t == "Rotate90")
        return 90;
    if (t == "180" || t == "Rotate180")
        return 180;
    if (t == "270" || t == "Rotate270")
        return 270;
    // Zero stands for a real zero as well as for unknown or empty text; isRotationText tells the
    // two apart.
    return 0;
}

bool isRotationText(const WString& t) {
    return rotationValue(t) != 0 || t == "0" || t == "Rotate0";
}

bool notAutoImposer(const JDFDoc& doc) {
    JDFNode root = doc.GetJDFRoot();
    return root.isNull() || root.GetAttribute("KVX:ToolType") != "VavuZEZEzizaza";
}

void saveMarkClip(KElement sheet, KElement object, const double clip[4]) {
    // The sheet keeps just the size of the first mark's clip, moved to the origin: 20 30 220 330
    // gives 0 0 200 300. Later marks on the same sheet find the attribute and leave it.
    if (!sheet.isNull() && !sheet.HasAttribute("KVX:XMR_MarksContentsBox"))
        kvxSetRect(sheet, "KVX:XMR_MarksContentsBox", 0, 0, clip[2] - clip[0], clip[3] - clip[1]);
    if (!object.HasAttribute("KVX:XMR_ClipBox"))
        writeRect(object, "KVX:XMR_ClipBox", clip);
}

void saveMarkCTM(KElement object, const double ctm[6]) {
    if (!object.HasAttribute("KVX:XMR_CTM"))
        writeMatrix(object, "KVX:XMR_CTM", ctm);
}

void movePlacedObject(KElement o, const KElement& sheet, const double m[6], bool saveMarks,
                      const double* clipTo) {
    changeRect(o, "ClipBox", [&](double clip[4]) {
        // Must run before the mapping, while clip still holds the old box. On a second move the
        // attributes already exist, so the geometry saved first stays.
        if (saveMarks && isMarkObject(o))
            saveMarkClip(sheet, o, clip);
        _transRect(clip, m, RectOrder::AsMapped);
        if (clipTo)
            intersectRect(clip, clip, clipTo);
    });
    double ctm[6];
    // The matrix is handled apart from the clip box, so an object with only one of the two still
    // has that one moved. ctm holds no values unless the read succeeds.
    if (readMatrix(o, "CTM", ctm)) {
        if (saveMarks && isMarkObject(o))
            saveMarkCTM(o, ctm);
        KvPDF_Base::concatCTM(ctm, m);
        writeMatrix(o, "CTM", ctm);
    }
}

std::vector<SurfaceVisit> layoutSheets(const JDFLayout& layout) {
    std::vector<SurfaceVisit> out;
    if (layout.isNull())
        return out;
    // Adds one entry per sheet, not per surface: a sheet without surfaces still appears, with an
    // empty surface list.
    for (const JDFSignature& sig : layout.GetSignatureVector())
        for (const JDFSheet& sheet : sig.GetSheetVector())
            out.push_back({sig, sheet, sheet.GetSurfaceVector()});
    return out;
}

bool isMarkObject(const KElement& e) {
    return e.GetLocalName() == "MarkObject";
}

std::vector<KElement> placedObjects(const KElement& surface) {
    return JDFSurface(surface).GetPlacedObjects();
}

} // namespace kvlayout
