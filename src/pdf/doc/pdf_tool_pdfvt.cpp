// PDF/VT: reading the record tree, removing the structure, and writing the document part
// hierarchy with the PDF/VT identification in the XMP metadata.
#include "pdf/doc/pdf_tool.h"

#include <ctime>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Upper bound on one inner DParts array; addDPartRanges opens another inner array once the last
// one holds this many records.
constexpr int kRecordsPerArray = 8192;
const char* const kPDFVTNamespace = "http://www.npes.org/pdfvt/ns/id/";

// The page is released on return, but the Cos object is a handle into the document, so it can
// still be stored in a dictionary afterwards.
CosObj pageObject(PDDoc doc, int32_t n) {
    PageHolder page(doc, n);
    return page.obj();
}

// The local time as an XMP date: YYYY-MM-DDThh:mm:ss+hh:mm.
std::string xmpDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Falls back to UTC when the local time can't be worked out, so the stamp is formed from a
    // filled structure either way.
    if (!localtime_r(&now, &local))
        gmtime_r(&now, &local);
    char stamp[32], zone[8];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);
    std::string z = zone;
    // strftime gives the zone as a sign and four digits, so "+0200" becomes "+02:00". A result of
    // another length can't be split that way and is written as Z.
    if (z.size() == 5)
        z.insert(3, ":");
    else
        z = "Z";
    return std::string(stamp) + z;
}

// Missing, non-stream and unreadable metadata all come back as an empty string, so callers can't
// tell them apart: removal then leaves the metadata alone, while writePDFVTMetadata builds a whole
// new packet.
std::string metadataText(CosObj root) {
    CosObj metadata = dictGet(root, "Metadata");
    if (CosObjGetType(metadata) != CosStream)
        return {};
    std::vector<char> data;
    if (!pdfReadStreamData(metadata, data))
        return {};
    return std::string(data.begin(), data.end());
}

// The PDF/VT identification taken out of an XMP packet; the rest of the packet stays.
std::string withoutPDFVTIdentification(const std::string& xmp) {
    // XMP may hold a simple property as an element or as an attribute of its rdf:Description,
    // hence two patterns. [^<]* keeps the match from running past the element's own text.
    static const std::regex element(
        R"re(\s*<pdfvtid:GTS_PDFVT(Version|ModDate)>[^<]*</pdfvtid:GTS_PDFVT(Version|ModDate)>)re");
    static const std::regex attribute(
        R"re(\s+pdfvtid:GTS_PDFVT(Version|ModDate)\s*=\s*("[^"]*"|'[^']*'))re");
    // Matches only a description with nothing inside and no attributes but rdf:about and the
    // pdfvtid namespace, so one that carries other properties stays.
    static const std::regex empty(
        R"re(<rdf:Description(\s+(rdf:about|xmlns:pdfvtid)\s*=\s*"[^"]*")*\s*>\s*</rdf:Description>\s*)re");
    // The order matters: a description becomes empty only once its elements and attributes are
    // gone, so the pattern for empty ones must run last.
    std::string out = std::regex_replace(xmp, element, "");
    out = std::regex_replace(out, attribute, "");
    return std::regex_replace(out, empty, "");
}

// Hands step each later record's page offset from the first record's, in order, until step
// answers false (then false).
template <class Step>
bool eachRecordShift(DPartNode* tree, Step step) {
    DPartNode* base = tree->getRecord(0);
    // A first record without a valid page counts as starting at page 0. With records starting at
    // pages 2, 6 and 10, step receives 4 and then 8.
    const int32_t baseFirst = base && base->first() >= 0 ? base->first() : 0;
    const int32_t records = tree->countRecords();
    // Starts at 1 because the callers have already treated the first record's pages themselves; a
    // shift of 0 would repeat that work.
    for (int32_t i = 1; i < records; ++i) {
        DPartNode* record = tree->getRecord(i);
        if (record && record->first() >= 0 && !step(record->first() - baseFirst))
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<DPartNode> PDFTool::readDPartTree() {
    if (!doc_)
        return nullptr;
    std::unique_ptr<DPartNode> root;
    try {
        if (!hostFrame([&] {
                CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(doc_));
                CosObj dpartRoot = dictGet(catalog, "DPartRoot");
                // With no DPartRoot dictionary the tree is still built, from a null node at level
                // 0, and the record count below decides the answer.
                CosObj node = CosNewNull();
                int32_t level = 0;
                if (CosObjGetType(dpartRoot) == CosDict) {
                    level = pdfGetInt(dictGet(dpartRoot, "RecordLevel"));
                    node = dictGet(dpartRoot, "DPartRootNode");
                }
                root = std::make_unique<DPartNode>(this, node, level, nullptr);
            }))
            return nullptr;
    } catch (const std::runtime_error&) {
        addMessage(kInfoError, 3, "PDFTool::readDPartTree");
        return nullptr;
    }
    // Reading never strips the document: a one-record tree only answers null.
    if (root->countRecords() <= 1)
        return nullptr;
    // The caller owns the tree, and a non-null result has at least two records.
    return root;
}

// Follows only the first child at each level, so an intent held solely by a later sibling is not
// found.
bool PDFTool::hasDPartIntent() {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool has = false;
        CosObj node =
            dictGet(dictGet(CosDocGetRoot(PDDocGetCosDoc(doc_)), "DPartRoot"), "DPartRootNode");
        std::set<ASUns64> seen;
        while (CosObjGetType(node) == CosDict && !has) {
            // A node whose DParts lead back to an ancestor would loop forever; a repeated object
            // id ends the walk with false.
            if (CosObjIsIndirect(node) && !seen.insert(node.id).second)
                break;
            CosObj cip4 = dictGet(dictGet(node, "DPM"), "CIP4_Root");
            if (CosObjGetType(cip4) == CosDict && dictKnown(cip4, "CIP4_Intent")) {
                has = true;
                break;
            }
            // DParts holds arrays of nodes, so the first element is taken until something other
            // than an array turns up. An empty array gives null, which ends the outer loop, and
            // the depth limit stops arrays that contain themselves.
            CosObj next = dictGet(node, "DParts");
            for (int depth = 0; CosObjGetType(next) == CosArray && depth < 64; ++depth)
                next = CosArrayLength(next) > 0 ? CosArrayGet(next, 0) : CosNewNull();
            node = next;
        }
        return has;
    });
}

bool PDFTool::removePDFVTStructure() {
    if (!doc_)
        return false;
    // Asked before anything is removed, because the answer is read from the tree under DPartRoot.
    const bool intent = hasDPartIntent();
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj catalog = CosDocGetRoot(cos);
        CosObj dpartRoot = dictGet(catalog, "DPartRoot");
        // A tree with CIP4 intent stays, along with the pages' DPart links and the XMP
        // identification; only the entries that define record level and level names go.
        if (intent) {
            pdfDictRemove(dpartRoot, "RecordLevel");
            pdfDictRemove(dpartRoot, "NodeNameList");
        } else {
            pdfDictRemove(catalog, "DPartRoot");
            // Only the PDF/VT identification leaves the XMP packet.
            const std::string xmp = metadataText(catalog);
            if (!xmp.empty()) {
                const std::string cleaned = withoutPDFVTIdentification(xmp);
                // Metadata is replaced only when something was taken out, so a document without
                // the identification keeps its original stream.
                if (cleaned != xmp)
                    setMetadata(cleaned.data(), cleaned.size());
            }
            const int32_t count = PDDocGetNumPages(doc_);
            // Each page points at its leaf, and a leaf at its parent, so links left behind would
            // keep the detached tree referenced.
            for (int32_t p = 0; p < count; ++p) {
                PageHolder page(doc_, p);
                pdfDictRemove(page.obj(), "DPart");
            }
        }
    });
}

bool PDFTool::createDPartRoot() {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj catalog = CosDocGetRoot(cos);
        if (CosObjGetType(catalog) != CosDict)
            return false;
        // An existing DPartRoot dictionary is reused, but its level, names and root node are
        // overwritten below, so ranges added afterwards start from an empty tree.
        CosObj root =
            pdfDictGetOrNewDict(cos, catalog, atom("DPartRoot"), {.indirect = true, .sizeHint = 4});
        pdfDictPut(root, "Type", CosNewName(cos, false, atom("DPartRoot")));
        // Levels count from the root node as 0, so 1 makes its direct children the records. This
        // must agree with the positions in NodeNameList: 0 is "root", 1 is "record".
        pdfDictPut(root, "RecordLevel", CosNewInteger(cos, false, 1));
        CosObj names = CosNewArray(cos, true, 3);
        CosArrayPut(names, 0, CosNewName(cos, false, atom("root")));
        CosArrayPut(names, 1, CosNewName(cos, false, atom("record")));
        pdfDictPut(root, "NodeNameList", names);
        CosObj node = CosNewDict(cos, true, 3);
        pdfDictPut(node, "Type", CosNewName(cos, false, atom("DPart")));
        pdfDictPut(node, "Parent", root);
        pdfDictPut(root, "DPartRootNode", node);
        return writePDFVTMetadata();
    });
}

// Page numbers are zero-based and both ends are included. The leaf and its pages refer to each
// other: Start and End lead to pages, and each page's DPart leads back.
CosObj pdfNewDPartLeaf(PDFTool& tool, int32_t first, int32_t last, CosObj parent) {
    PDDoc doc = tool.getPDDoc();
    CosDoc cos = PDDocGetCosDoc(doc);
    CosObj leaf = CosNewDict(cos, true, 4);
    pdfDictPut(leaf, "Type", CosNewName(cos, false, atom("DPart")));
    pdfDictPut(leaf, "Parent", parent);
    pdfDictPut(leaf, "Start", pageObject(doc, first));
    // A leaf of one page has only Start: pages 3 to 3 write no End, pages 3 to 5 write both.
    if (first < last)
        pdfDictPut(leaf, "End", pageObject(doc, last));
    // A page covered by two ranges ends up pointing at the leaf made last.
    for (int32_t p = first; p <= last; ++p) {
        PageHolder page(doc, p);
        pdfDictPut(page.obj(), "DPart", leaf);
    }
    return leaf;
}

// ranges holds count pairs of first and last page. With count 2 and {0, 1, 2, 4}, the record gets
// two leaves, pages 0 to 1 and 2 to 4.
CosObj pdfNewDPartRecord(PDFTool& tool, int count, const int32_t* ranges, CosObj parent) {
    if (count <= 0)
        return CosNewNull();
    // A single range needs no node in between: the leaf itself is the record.
    if (count == 1)
        return pdfNewDPartLeaf(tool, ranges[0], ranges[1], parent);
    CosDoc cos = PDDocGetCosDoc(tool.getPDDoc());
    CosObj node = CosNewDict(cos, true, 3);
    pdfDictPut(node, "Type", CosNewName(cos, false, atom("DPart")));
    pdfDictPut(node, "Parent", parent);
    CosObj leaves = CosNewArray(cos, true, count);
    for (int i = 0; i < count; ++i)
        CosArrayPut(leaves, i, pdfNewDPartLeaf(tool, ranges[2 * i], ranges[2 * i + 1], node));
    // DParts must be an array of arrays, so even one list of leaves is wrapped.
    CosObj outer = CosNewArray(cos, true, 1);
    CosArrayPut(outer, 0, leaves);
    pdfDictPut(node, "DParts", outer);
    return node;
}

bool PDFTool::addDPartRange(int32_t first, int32_t last) {
    const int32_t range[2] = {first, last};
    return addDPartRanges(1, range);
}

// Appends one record made of all the ranges. createDPartRoot must have run before, since without a
// root node this returns false.
bool PDFTool::addDPartRanges(int count, const int32_t* ranges) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj dpartRoot = CosDictGet(CosDocGetRoot(cos), atom("DPartRoot"));
        CosObj node = CosDictGet(dpartRoot, atom("DPartRootNode"));
        if (CosObjGetType(node) != CosDict)
            return false;
        CosObj parts = dictGet(node, "DParts");
        if (CosObjGetType(parts) != CosArray) {
            parts = CosNewArray(cos, true, 1);
            pdfDictPut(node, "DParts", parts);
        }
        // Only the last inner array is looked at, so records keep their order. Once it holds 8192,
        // the next record goes into a new array appended after it.
        CosObj inner = CosArrayLength(parts) > 0 ? CosArrayGet(parts, CosArrayLength(parts) - 1)
                                                 : CosNewNull();
        if (CosObjGetType(inner) != CosArray || CosArrayLength(inner) >= kRecordsPerArray) {
            inner = CosNewArray(cos, true, 100);
            CosArrayInsert(parts, CosArrayLength(parts), inner);
        }
        CosArrayInsert(inner, CosArrayLength(inner), pdfNewDPartRecord(*this, count, ranges, node));
        // Leaves below a record form level 2, which needs a name of its own. Requiring exactly two
        // names adds it once, however many such records follow.
        CosObj names = dictGet(dpartRoot, "NodeNameList");
        if (count > 1 && CosObjGetType(names) == CosArray && CosArrayLength(names) == 2)
            CosArrayInsert(names, 2, CosNewName(cos, false, atom("subdoc")));
        return true;
    });
}

bool PDFTool::splitIntoRecords(int32_t pagesPerRecord) {
    // The arguments are tested before createDPartRoot, so a bad record length leaves the document
    // unchanged.
    if (!doc_ || pagesPerRecord < 1 || !createDPartRoot())
        return false;
    const int32_t count = numPages();
    bool ok = true;
    // The last record takes what remains: 10 pages at 4 each give 0 to 3, 4 to 7 and 8 to 9. A
    // failure stops the loop, and records already added stay.
    for (int32_t start = 0; start < count && ok; start += pagesPerRecord)
        ok = addDPartRange(start, std::min(start + pagesPerRecord, count) - 1);
    return ok;
}

bool PDFTool::writePDFVTMetadata() {
    if (!doc_)
        return false;
    std::string xmp;
    if (!hostFrame([&] { xmp = metadataText(CosDocGetRoot(PDDocGetCosDoc(doc_))); }))
        return false;
    // The name is sought without a bracket, so both the element and attribute forms count. An
    // identification already present is kept with its old date.
    if (xmp.find("pdfvtid:GTS_PDFVTVersion") != std::string::npos)
        return true;
    const std::string date = xmpDate();
    std::string version = "<pdfvtid:GTS_PDFVTVersion>PDF/VT-1</pdfvtid:GTS_PDFVTVersion>\n";
    std::string modDate = "<pdfvtid:GTS_PDFVTModDate>" + date + "</pdfvtid:GTS_PDFVTModDate>\n";
    // The description declares the pdfvtid prefix itself, so it doesn't depend on the declarations
    // in the existing packet; only the rdf prefix must be known there.
    const std::string open =
        std::string("<rdf:Description rdf:about=\"\" xmlns:pdfvtid=\"") + kPDFVTNamespace + "\">";
    // Packets of any size are edited in place: the description goes before the first one, or
    // closes the RDF when the packet has none.
    size_t at = xmp.find("<rdf:Description");
    std::string text;
    if (at != std::string::npos) {
        text = xmp.substr(0, at) + open + "\n         " + version + "         " + modDate +
               "      </rdf:Description>\n      " + xmp.substr(at);
    } else if ((at = xmp.find("</rdf:RDF>")) != std::string::npos) {
        text = xmp.substr(0, at) + "   " + open + "\n         " + version + "         " + modDate +
               "      </rdf:Description>\n   " + xmp.substr(at);
    } else {
        // Reached with no packet, or with one lacking both markers; the new packet then replaces
        // the old text entirely.
        text = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               "   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "      " +
               open + "\n         " + version + "         " + modDate +
               "      </rdf:Description>\n"
               "   </rdf:RDF>\n"
               "</x:xmpmeta>";
    }
    return setMetadata(text.data(), text.size());
}

// Replaces the catalog's whole metadata stream, so callers pass the complete packet. The length is
// explicit and the text needs no terminator.
bool PDFTool::setMetadata(const char* text, size_t length) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj catalog = CosDocGetRoot(cos);
        if (CosObjGetType(catalog) != CosDict)
            return false;
        CosObj attrs = CosNewDict(cos, false, 3);
        pdfDictPut(attrs, "Type", CosNewName(cos, false, atom("Metadata")));
        pdfDictPut(attrs, "Subtype", CosNewName(cos, false, atom("XML")));
        pdfDictPut(catalog, "Metadata",
                   pdfNewTextStreamWith(cos, std::string(text, length), attrs));
        return true;
    });
}

// first and last are pages of the first record; the same positions in each later record are found
// by shifting both.
bool PDFTool::removeRecordPageMetadata(DPartNode* tree, int32_t first, int32_t last,
                                       PieceInfo pieceInfo) {
    if (!removePageMetadata(first, last, pieceInfo))
        return false;
    if (!tree || tree->countRecords() < 2)
        return true;
    const int32_t count = numPages();
    return eachRecordShift(tree, [&](int32_t shift) {
        // A shifted range that ends past the document counts as done and the loop goes on, while a
        // failed removal stops it and becomes the result.
        return last + shift >= count || removePageMetadata(first + shift, last + shift, pieceInfo);
    });
}

// The result speaks for page n alone. Removal on later records is attempted without checking, and
// is skipped when page n itself fails.
bool PDFTool::removeRecordAnnots(DPartNode* tree, int32_t n, const char* prefix) {
    const bool removed = removeAnnots(n, prefix);
    if (!removed || !tree || tree->countRecords() < 2)
        return removed;
    const int32_t count = numPages();
    eachRecordShift(tree, [&](int32_t shift) {
        const int32_t page = n + shift;
        if (page >= 0 && page < count)
            removeAnnots(page, prefix);
        return true;
    });
    return removed;
}
