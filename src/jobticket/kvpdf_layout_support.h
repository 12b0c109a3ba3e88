// Helpers shared by the layout readers and transforms of KvPDF_Base (internal to the folder):
// resolving a sheet's media, reading rectangles and matrices, the rotation texts and the
// untransformed geometry of marks kept for the marks replacer.
#pragma once

#include <string>
#include <vector>

#include "jdf/jdf_doc.h"
#include "jdf/jdf_layout.h"
#include "jdf/jdf_node.h"
#include "jobticket/kvpdf_geometry.h"

namespace kvlayout {

// The nearest JDF node enclosing e (null for none).
JDF::JDFNode nodeOf(const JDF::KElement& e);
// The node whose links the layout's media and transfer curves are: the node that links the
// resource e belongs to (in a product ticket a process node below the pool's node), else the
// node that encloses e.
JDF::JDFNode linkingNodeOf(const JDF::KElement& e);
// The sheet's media in order: its Media elements and MediaRef references (resolved, a
// reference's Part elements selecting the partition), taken from the sheet or, when it has
// none, from its nearest enclosing partition that has some.
std::vector<JDF::JDFResource> sheetMedia(const JDF::JDFResource& sheet);
// The children of e named name and the resources that name + "Ref" children refer to.
std::vector<JDF::JDFResource> resolvedChildren(const JDF::KElement& e, const JDF::WString& name);
// The first TransferCurvePool (element or reference) of the sheet, inherited like its media.
JDF::JDFResource sheetTransferCurvePool(const JDF::JDFResource& sheet);
// What sheetPartition answers when r has no partition for the sheet.
enum class MissingPartition : bool { Null, FirstLeaf };
// r itself, or, when r carries PartIDKeys, its partition for the sheet's SignatureName and
// SheetName; without one, null or r's first leaf.
JDF::JDFResource sheetPartition(const JDF::JDFResource& r, const JDF::JDFResource& sheet,
                                MissingPartition missing);
// MediaType "Paper" (with partition inheritance).
bool isPaper(const JDF::JDFResource& media);

// Reads the element's own attribute into out; false when it is absent. Malformed numbers throw
// JDF::IllegalArgumentException.
bool readRect(const JDF::KElement& e, const char* name, double out[4]);
bool readMatrix(const JDF::KElement& e, const char* name, double out[6]);
bool readPair(const JDF::KElement& e, const char* name, double out[2]);
bool readPair(const JDF::KElement& e, const char* name, double& x, double& y);
// The same with partition inheritance.
bool readInheritedRect(const JDF::JDFResource& e, const char* name, double out[4]);
void writeRect(JDF::KElement e, const char* name, const double r[4]);
void writeMatrix(JDF::KElement e, const char* name, const double m[6]);

// The element's own rectangle attribute read, rewritten in place by change and written back;
// false, with nothing written and change not called, when the element has none.
template <class Change>
bool changeRect(JDF::KElement e, const char* name, Change&& change) {
    double r[4];
    if (!readRect(e, name, r))
        return false;
    change(r);
    writeRect(e, name, r);
    return true;
}
// The same mapped through m in the order given, then cut to clipTo when it is given.
bool mapRect(JDF::KElement e, const char* name, const double m[6], RectOrder order,
             const double* clipTo = nullptr);

// "90"/"Rotate90" 90, "180"/"Rotate180" 180, "270"/"Rotate270" 270, anything else 0.
int rotationValue(const JDF::WString& text);
bool isRotationText(const JDF::WString& text);

// The root node's "KVX:ToolType" is not exactly "VavuZEZEzizaza".
bool notAutoImposer(const JDF::JDFDoc& doc);
// Before a mark object changes for the first time, its untransformed geometry goes into
// "KVX:XMR_MarksContentsBox" (on the sheet), "KVX:XMR_ClipBox" and "KVX:XMR_CTM", each only
// when absent. clip or ctm may be null.
void saveMarkClip(JDF::KElement sheet, JDF::KElement object, const double clip[4]);
void saveMarkCTM(JDF::KElement object, const double ctm[6]);
// Moves a placed object by m: its clip box (mapped as it lands, then cut to clipTo when given)
// and its CTM, keeping a mark's untransformed geometry first when saveMarks.
void movePlacedObject(JDF::KElement o, const JDF::KElement& sheet, const double m[6],
                      bool saveMarks, const double* clipTo);

// Every surface partition of every sheet of every signature of the Layout, in document order.
struct SurfaceVisit {
    JDF::JDFSignature signature;
    JDF::JDFSheet sheet;
    std::vector<JDF::JDFSurface> surfaces;
};
std::vector<SurfaceVisit> layoutSheets(const JDF::JDFLayout& layout);

// The ContentObject and MarkObject children of a surface.
std::vector<JDF::KElement> placedObjects(const JDF::KElement& surface);
bool isMarkObject(const JDF::KElement& e);

} // namespace kvlayout
