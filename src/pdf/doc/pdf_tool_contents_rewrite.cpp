// Page contents rewritten through the page model: the colorant and box filters, removal of
// registration-colour paint and of objects that paint no ink, and the move of barcode forms
// into a trailing content stream of their own (the variable-data marks replace them there).
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "base/obj_trfm.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/content/parse_error_report.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"

namespace {

constexpr ASInt32 kFilterBuffer = 0x400000;
constexpr ASInt32 kBarcodeBuffer = 0x800000;
constexpr int kStateStack = 20;

std::string fontFolder(const FilePath& resourceFolder) {
    std::string fonts, cmaps;
    const std::string base = resourceFolder.osPath();
    findFontResourceFolders(base.c_str(), fonts, cmaps);
    return fonts;
}

const char* folderArg(const std::string& folder) {
    return folder.empty() ? nullptr : folder.c_str();
}

// Reads the page into the model (its parse state stays for the passes until storePage). A page
// whose content does not parse adds error 200 with the parser's text (204 for a host error inside
// the parse), so a caller that judges its run by the message list sees it.
bool readPage(PDFPage& model, PDPage page, AnyInfo* info) {
    const bool ok =
        model.setPage(page) && model.parseContents(dictGet(PDPageGetCosObj(page), "Contents"));
    if (!ok)
        reportWalkerFailure(model, info);
    return ok;
}

// Writes the model's layers back as the page's one content stream.
bool storePage(PDFPage& model, CosDoc cos, PDPage page, const std::string& temp, ASInt32 size) {
    model.removeEmptyGroups(PDFLayer::InnerLists::Cleaned);
    model.reset();
    PDFContentBuf buffer(folderArg(temp), size);
    PDFGStateStack output(kStateStack);
    if (!model.storeContents(cos, page, buffer, output))
        return false;
    model.removeUnusedResources(page, {.deep = true});
    return true;
}

// Reads page n into a page model (forms opened by the default answer), lets edit change its
// layers and, when edit answers a positive count, stores the page. Answers the count, or 0 when
// the page could not be read or stored. Inside the caller's host exception frame.
template <typename Edit>
int editPageLayers(PDDoc doc, int32_t n, const std::string& fonts, const std::string& temp,
                   AnyInfo* info, ASInt32 defaultAnswer, Edit edit) {
    CosDoc cos = PDDocGetCosDoc(doc);
    PageHolder page(doc, n);
    PDFPage model(folderArg(fonts), defaultAnswer, 0);
    if (!readPage(model, page.get(), info))
        return 0;
    const int changed = edit(model, page.get());
    if (changed > 0) {
        if (!storePage(model, cos, page.get(), temp, kFilterBuffer))
            return 0;
        PDPageNotifyContentsDidChangeEx(page.get(), false);
    }
    return changed;
}

// Layers that paint nothing at all: paths ended without painting or clipping, invisible text
// (only with text), images and shadings never qualify.
bool paintsNoInk(PDFLayer* layer, bool withText, CosObj resources) {
    const PDFLayer::Kind kind = layer->getKind();
    if (kind == PDFLayer::kText && !withText)
        return false;
    if (kind != PDFLayer::kPath && kind != PDFLayer::kText)
        return false;
    if (layer->isClip())
        return false;
    return !layer->isPainted() ||
           !layer->paintsColorant(ASAtomNull, AllSeparation::Counted, resources);
}

// A marked-content section around a barcode: its tag as content text, then either the inline
// property list as text, or the property list the page's Properties resources named (written
// under a name of the trailing stream's resources), or neither (BMC).
struct MarkedSection {
    std::string tag;
    std::string inlineProperties;
    CosObj properties;
    // The list's MCID (-1: none) and the content it counts in (null: the page's, else the form
    // that holds the section); an inline list's text before and after "/MCID n".
    int mcid = -1;
    CosObj owner = CosNewNull();
    std::string beforeId, afterId;
    // The MCID the moved copy claims: the one read, a new one, or none (-1).
    int writeId = -1;
};

// A barcode form as drawn: its object, the matrix, the ExtGState dictionaries in force, the
// clip paths governing it (as content text, ending in the matrix clipMatrix they were drawn
// under), the soft-mask matrix when one of the dictionaries carries a soft mask and the
// marked-content sections enclosing it, outermost first.
struct BarcodeForm {
    CosObj form;
    double matrix[6];
    std::vector<CosObj> states;
    std::string clips;
    double clipMatrix[6];
    bool softMask;
    double maskMatrix[6];
    std::vector<MarkedSection> sections;
};

// m x inverse(c): what a cm must add to c to reach m (m itself when c is singular).
void relativeTo(double out[6], const double m[6], const double c[6]) {
    double inv[6];
    std::copy(c, c + 6, inv);
    if (!InvertMatrixChecked(inv)) {
        std::copy(m, m + 6, out);
        return;
    }
    MultiplyMatrixReversed(out, inv, m);
}

void appendCm(std::string& out, const double* m) {
    if (!isIdentityMatrix(m))
        appendFormat(out, "%.6f %.6f %.6f %.6f %.6f %.6f cm ", m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Writes one clip path of the page model (under its own matrix) to the barcode's clips.
bool appendClipPath(PDFPathLayer* path, BarcodeForm& f) {
    double m[6];
    const double* own = path->findMatrix();
    relativeTo(m, own ? own : kIdentityMatrix, f.clipMatrix);
    appendCm(f.clips, m);
    std::copy(own ? own : kIdentityMatrix, (own ? own : kIdentityMatrix) + 6, f.clipMatrix);
    // Room for every coordinate at its widest, so the buffer never needs a spill file.
    const ASInt32 room =
        static_cast<ASInt32>(path->coords().size() * 24 + path->kinds().size() * 4 + 64);
    PDFContentBuf text(nullptr, room);
    PDFContentBuf paint(nullptr, 64);
    if (!path->writePath(text) || !path->writePaint(paint))
        return false;
    f.clips.append(text.data(), static_cast<size_t>(text.used()));
    const std::string op(paint.data(), static_cast<size_t>(paint.used()));
    f.clips += op.compare(0, 2, "W*") == 0 ? "W* n " : "W n ";
    return true;
}

// Appends the clip paths governing the layer in its own list, outermost first; false when a
// clip cannot be written here (text used as a clip).
bool appendGoverningClips(PDFLayer* layer, BarcodeForm& f) {
    std::vector<PDFLayer*> clips;
    bool writable = true;
    auto take = [&](PDFLayer* l) {
        if (l->getKind() != PDFLayer::kPath)
            writable = false;
        clips.push_back(l);
        return writable;
    };
    layer->forEachGoverningClip(
        [](void* data, PDFLayer* l) { return (*static_cast<decltype(take)*>(data))(l); }, &take);
    if (!writable)
        return false;
    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
        if (!appendClipPath(static_cast<PDFPathLayer*>(*it), f))
            return false;
    return true;
}

// The clip paths governing the layer, outermost first, each under its own matrix; false when a
// clip cannot be written here (text used as a clip).
bool collectClips(PDFLayer* layer, BarcodeForm& f) {
    std::copy(kIdentityMatrix, kIdentityMatrix + 6, f.clipMatrix);
    return appendGoverningClips(layer, f);
}

void collectStates(PDFLayer* layer, BarcodeForm& f) {
    f.softMask = false;
    std::copy(kIdentityMatrix, kIdentityMatrix + 6, f.maskMatrix);
    const PDFGSExtParams* ext = layer->findGSExtParams();
    if (!ext)
        return;
    for (int i = 0; i < ext->appliedCount(); ++i)
        f.states.push_back(ext->applied(i));
    if (ext->hasSoftMask()) {
        f.softMask = true;
        std::copy(ext->softMaskMatrix(), ext->softMaskMatrix() + 6, f.maskMatrix);
    }
}

// The list's tokens from first up to last (excluded) as content text; false when one cannot
// be written.
bool formatTokenRange(const PDFTokenList& list, int first, int last, std::string& out) {
    for (int i = first; i < last; ++i) {
        const PDFToken& t = list.at(i);
        std::string text(static_cast<size_t>(4 * t.getLength() + 64), '\0');
        const int n = t.format(text.data(), static_cast<int>(text.size()));
        if (n == 0)
            return false;
        out.append(text.data(), static_cast<size_t>(n));
    }
    return true;
}

bool formatTokens(const PDFTokenList& list, int first, std::string& out) {
    return formatTokenRange(list, first, list.count, out);
}

// The MCID of a BDC's property list (inline, or named in the Properties resources), -1 without;
// at: the index of an inline list's "/MCID" token, -1 for a named list.
int sectionMcid(const PDFTokenList& operands, CosObj resources, int* at) {
    *at = -1;
    if (operands.count == 2 && operands.at(1).kind == PDFToken::kName &&
        operands.at(1).text.size() > 1 && operands.at(1).text[0] == '/') {
        CosObj list = dictGet(dictGet(resources, "Properties"), operands.at(1).text.c_str() + 1);
        CosObj id = dictGet(list, "MCID");
        return CosObjGetType(id) == CosInteger && CosIntegerValue(id) >= 0 ? CosIntegerValue(id)
                                                                             : -1;
    }
    for (int i = 1; i + 1 < operands.count; ++i)
        if (operands.at(i).kind == PDFToken::kName && operands.at(i).text == "/MCID" &&
            operands.at(i + 1).kind == PDFToken::kInteger && operands.at(i + 1).value >= 0) {
            *at = i;
            return operands.at(i + 1).value;
        }
    return -1;
}

// The BMC and BDC sections the layer lies in, outermost first. Sections opened and closed
// before it are skipped by their EMC. A property list named but missing from the page's
// Properties cannot travel: its section goes as BMC with the tag, so the nesting stays.
bool collectSections(PDFLayer* layer, CosObj resources, BarcodeForm& f, CosObj owner) {
    std::vector<MarkedSection> inner;
    int closed = 0;
    for (PDFLayer* l = layer->previous; l; l = l->previous) {
        if (l->getKind() == PDFLayer::kEndMark) {
            ++closed;
            continue;
        }
        if (l->getKind() != PDFLayer::kBeginMark)
            continue;
        if (closed > 0) {
            --closed;
            continue;
        }
        // Operator layers without operands hold no list.
        const PDFTokenList* list = l->getOperands();
        if (!list || list->count < 1 || list->at(0).kind != PDFToken::kName)
            return false;
        const PDFTokenList& operands = *list;
        MarkedSection section;
        section.properties = CosNewNull();
        PDFTokenList tag(1);
        tag.pushCopy(operands.at(0));
        if (!formatTokens(tag, 0, section.tag))
            return false;
        const bool named = operands.count == 2 && operands.at(1).kind == PDFToken::kName &&
                           operands.at(1).text.size() > 1 && operands.at(1).text[0] == '/';
        if (named) {
            CosObj list =
                dictGet(dictGet(resources, "Properties"), operands.at(1).text.c_str() + 1);
            if (CosObjGetType(list) == CosDict)
                section.properties = list;
        } else if (operands.count > 1 && !formatTokens(operands, 1, section.inlineProperties)) {
            return false;
        }
        int at = -1;
        section.mcid = sectionMcid(operands, resources, &at);
        section.writeId = section.mcid;
        section.owner = owner;
        if (at > 0 && (!formatTokenRange(operands, 1, at, section.beforeId) ||
                       !formatTokens(operands, at + 2, section.afterId)))
            return false;
        inner.push_back(std::move(section));
    }
    f.sections.assign(inner.rbegin(), inner.rend());
    return true;
}

// Puts the barcode's line (ending in a line feed) inside its marked-content sections; named
// property lists are entered into the page's Properties resources.
std::string withinSections(const std::string& line, const BarcodeForm& f, CosDoc cos,
                           CosObj resources) {
    if (f.sections.empty())
        return line;
    std::string text;
    for (const MarkedSection& section : f.sections) {
        text += section.tag;
        const bool renumbered = section.writeId != section.mcid;
        if (!section.inlineProperties.empty()) {
            if (!renumbered)
                text += section.inlineProperties + "BDC ";
            else if (section.writeId < 0)
                text += section.beforeId + section.afterId + "BDC ";
            else
                appendFormat(text, "%s/MCID %d %sBDC ", section.beforeId.c_str(), section.writeId,
                             section.afterId.c_str());
        } else if (CosObjGetType(section.properties) == CosDict) {
            CosObj properties = pdfDictGetOrNewDict(cos, resources, ASAtomFromString("Properties"),
                                                    {.sizeHint = 2});
            CosObj list = section.properties;
            if (renumbered) {
                // A list of the copy's own with the new MCID or none.
                list = pdfCopyDict(cos, section.properties);
                if (section.writeId < 0)
                    CosDictRemoveKeyString(list, "MCID");
                else
                    CosDictPutKeyString(list, "MCID", CosNewInteger(cos, false, section.writeId));
            }
            CosObj found;
            ASAtom key = renumbered ? ASAtomNull : pdfDictKeyOfValue(properties, list, &found);
            if (key == ASAtomNull) {
                int counter = 1;
                key = pdfUniqueKey(properties, "BCmc", counter);
                CosDictPut(properties, key, list);
            }
            appendFormat(text, "/%s BDC ", pdfNameString(key));
        } else {
            text += "BMC ";
        }
    }
    text.append(line, 0, line.size() - 1);
    for (size_t k = 0; k < f.sections.size(); ++k)
        text += " EMC";
    return text + "\n";
}

std::string barcodeLine(const char* name, const double* m) {
    std::string line;
    if (isIdentityMatrix(m)) {
        appendFormat(line, "/%s Do\n", pdfNameSyntax(name).c_str());
    } else if (m[0] > 0.99999 && m[0] < 1.00001 && m[3] > 0.99999 && m[3] < 1.00001 &&
               m[1] > -0.00001 && m[1] < 0.00001 && m[2] > -0.00001 && m[2] < 0.00001) {
        appendFormat(line, "q 1 0 0 1 %.3lf %.3lf cm /%s Do Q\n", m[4], m[5], pdfNameSyntax(name).c_str());
    } else {
        appendFormat(line, "q %.3lf %.3lf %.3lf %.3lf %.3lf %.3lf cm /%s Do Q\n", m[0], m[1], m[2],
                     m[3], m[4], m[5], pdfNameSyntax(name).c_str());
    }
    return line;
}

// A barcode drawn under clips or ExtGState dictionaries: q, the clips, the dictionaries (a soft
// mask under the matrix it was set with), the form's matrix, the call and Q. The dictionaries
// are entered into the page's ExtGState resources.
std::string barcodeLineWithState(const char* name, const BarcodeForm& f, CosObj gsDict) {
    std::string line = "q " + f.clips;
    double current[6];
    std::copy(f.clipMatrix, f.clipMatrix + 6, current);
    double m[6];
    if (f.softMask) {
        relativeTo(m, f.maskMatrix, current);
        appendCm(line, m);
        std::copy(f.maskMatrix, f.maskMatrix + 6, current);
    }
    for (CosObj state : f.states) {
        CosObj found;
        ASAtom key = pdfDictKeyOfValue(gsDict, state, &found);
        if (key == ASAtomNull) {
            int counter = 1;
            key = pdfUniqueKey(gsDict, "BCgs", counter);
            CosDictPut(gsDict, key, state);
        }
        appendFormat(line, "/%s gs ", pdfNameString(key));
    }
    relativeTo(m, f.matrix, current);
    appendCm(line, m);
    appendFormat(line, "/%s Do Q\n", pdfNameSyntax(name).c_str());
    return line;
}

// Forms without a barcode are opened, so that barcodes drawn inside them are found.
bool opensPlainForm(ASInt32, CosObj form) {
    PDFXObject xobject(ASAtomNull, form);
    return !xobject.getReplacer(nullptr, 0);
}

// A form a barcode can be taken out of: drawn as plain content (no group of its own, no
// optional content, no PostScript), so that the barcode drawn after the page paints as before.
bool canLeaveForm(PDFLayer* layer) {
    if (layer->getKind() != PDFLayer::kForm || !layer->innerList())
        return false;
    auto* form = static_cast<PDFFormLayer*>(layer);
    return form->canFlatten() && CosObjGetType(pdfDictGet(form->object(), "OC")) == CosNull;
}

// The page-space matrix a form's content starts with: its Matrix after the matrix at its call.
void formStart(PDFLayer* form, double out[6]) {
    const double* at = form->findMatrix();
    double m[6] = {1, 0, 0, 1, 0, 0};
    CosObj matrix = pdfDictGet(static_cast<PDFFormLayer*>(form)->object(), "Matrix");
    if (CosObjGetType(matrix) == CosArray && CosArrayLength(matrix) == 6)
        pdfGetNumberArray(matrix, m);
    MultiplyMatrixReversed(out, at ? at : kIdentityMatrix, m);
}

// A barcode inside forms: the clips of every enclosing list and each form's BBox, outermost
// first. False when a clip cannot be taken along or graphics state dictionaries are in effect
// (their effect inside the forms is not the page's): the barcode then stays.
bool collectNestedClips(const std::vector<PDFLayer*>& forms, PDFLayer* layer, BarcodeForm& f) {
    std::copy(kIdentityMatrix, kIdentityMatrix + 6, f.clipMatrix);
    for (PDFLayer* form : forms) {
        if (!appendGoverningClips(form, f))
            return false;
        double box[4], start[6], m[6];
        CosObj bbox = pdfDictGet(static_cast<PDFFormLayer*>(form)->object(), "BBox");
        if (CosObjGetType(bbox) != CosArray || CosArrayLength(bbox) != 4)
            return false;
        pdfGetNumberArray(bbox, box);
        formStart(form, start);
        relativeTo(m, start, f.clipMatrix);
        appendCm(f.clips, m);
        std::copy(start, start + 6, f.clipMatrix);
        appendFormat(f.clips, "%.6f %.6f %.6f %.6f re W n ", std::min(box[0], box[2]),
                     std::min(box[1], box[3]), std::fabs(box[2] - box[0]),
                     std::fabs(box[3] - box[1]));
    }
    if (!appendGoverningClips(layer, f))
        return false;
    const PDFGSExtParams* ext = layer->findGSExtParams();
    return !ext || (ext->appliedCount() == 0 && !ext->hasSoftMask());
}

// A barcode inside forms: the marked-content sections around each enclosing form (named
// property lists looked up in the resources that form was drawn with) and around the barcode,
// outermost first.
bool collectNestedSections(const std::vector<PDFLayer*>& forms, PDFLayer* layer,
                           CosObj pageResources, BarcodeForm& f) {
    std::vector<MarkedSection> all;
    CosObj resources = pageResources;
    CosObj owner = CosNewNull();
    BarcodeForm level{};
    for (PDFLayer* form : forms) {
        if (!collectSections(form, resources, level, owner))
            return false;
        all.insert(all.end(), level.sections.begin(), level.sections.end());
        owner = static_cast<PDFFormLayer*>(form)->object();
        CosObj own = pdfDictGet(owner, "Resources");
        if (CosObjGetType(own) == CosDict)
            resources = own;
    }
    if (!collectSections(layer, resources, level, owner))
        return false;
    all.insert(all.end(), level.sections.begin(), level.sections.end());
    f.sections = std::move(all);
    return true;
}

// The MCIDs the page's own content still claims (sections of its top-level list).
void collectPageMcids(PDFLayerList* list, CosObj resources, std::set<int>& out) {
    for (PDFLayer* l = list->first; l; l = l->next) {
        const PDFTokenList* operands = l->getOperands();
        int at = -1;
        if (l->getKind() == PDFLayer::kBeginMark && operands && operands->count > 1) {
            const int id = sectionMcid(*operands, resources, &at);
            if (id >= 0)
                out.insert(id);
        }
    }
}

// The parent tree's entry for the StructParents key of a page or form: its structure elements
// by MCID, or null.
CosObj parentTreeArray(CosObj parentTree, CosObj obj) {
    CosObj key = dictGet(obj, "StructParents");
    if (CosObjGetType(key) != CosInteger)
        return CosNewNull();
    const ASInt32 k = CosIntegerValue(key);
    CosObj nums = CosNewNull();
    try {
        nums = pdfFindNumberTreeNums(parentTree, k);
    } catch (const std::runtime_error&) {
        return CosNewNull();
    }
    if (CosObjGetType(nums) != CosArray)
        return CosNewNull();
    for (ASInt32 i = 0; i + 1 < CosArrayLength(nums); i += 2) {
        CosObj n = CosArrayGet(nums, i);
        if (CosObjGetType(n) == CosInteger && CosIntegerValue(n) == k) {
            CosObj v = CosArrayGet(nums, i + 1);
            return CosObjGetType(v) == CosArray ? v : CosNewNull();
        }
    }
    return CosNewNull();
}

// Enters the page's new MCID for the structure element that owns the old one (found through the
// owner's parent-tree entry; a null owner is the page): the element's K gets a marked-content
// reference to the new MCID right after its reference to the old one, and the page's entry
// names the element at the new MCID. False when the element cannot be found.
bool enterMcid(CosDoc cos, CosObj page, CosObj pageArray, CosObj parentTree,
               const MarkedSection& section, int newId) {
    const bool onPage = CosObjGetType(section.owner) == CosNull;
    CosObj owned = onPage ? pageArray : parentTreeArray(parentTree, section.owner);
    if (CosObjGetType(owned) != CosArray || section.mcid >= CosArrayLength(owned))
        return false;
    CosObj element = CosArrayGet(owned, section.mcid);
    if (CosObjGetType(element) != CosDict)
        return false;
    CosObj kids = dictGet(element, "K");
    if (CosObjGetType(kids) != CosArray) {
        CosObj array = CosNewArray(cos, false, 2);
        if (CosObjGetType(kids) != CosNull)
            CosArrayInsert(array, 0, kids);
        CosDictPutKeyString(element, "K", array);
        kids = array;
    }
    ASInt32 at = CosArrayLength(kids);
    for (ASInt32 i = 0; i < CosArrayLength(kids); ++i) {
        CosObj e = CosArrayGet(kids, i);
        const bool number = CosObjGetType(e) == CosInteger && onPage;
        if (number && CosIntegerValue(e) == section.mcid) {
            at = i + 1;
            break;
        }
        CosObj id = CosObjGetType(e) == CosDict ? dictGet(e, "MCID") : CosNewNull();
        CosObj stream = CosObjGetType(e) == CosDict ? dictGet(e, "Stm") : CosNewNull();
        const bool sameStream = onPage ? CosObjGetType(stream) == CosNull
                                       : CosObjEqual(stream, section.owner);
        if (CosObjGetType(id) == CosInteger && CosIntegerValue(id) == section.mcid &&
            sameStream) {
            at = i + 1;
            break;
        }
    }
    CosObj reference = CosNewDict(cos, false, 3);
    CosDictPutKeyString(reference, "Type", CosNewName(cos, false, ASAtomFromString("MCR")));
    CosDictPutKeyString(reference, "Pg", page);
    CosDictPutKeyString(reference, "MCID", CosNewInteger(cos, false, newId));
    CosArrayInsert(kids, at, reference);
    while (CosArrayLength(pageArray) < newId)
        CosArrayInsert(pageArray, CosArrayLength(pageArray), CosNewNull());
    if (CosArrayLength(pageArray) == newId)
        CosArrayInsert(pageArray, newId, element);
    else
        CosArrayPut(pageArray, newId, element);
    return true;
}

// Decides the MCID each moved copy's sections claim. A page section's MCID that the page no
// longer claims elsewhere goes with the copy as it is; one still claimed (the section kept
// other content, or an earlier copy took it) and any MCID of a form's content get a new MCID of
// the page, entered into the structure tree for the element that owned the old one. Without
// a structure to enter it into, the copy's section claims none.
void assignCopyMcids(CosDoc cos, CosObj page, std::set<int> claimed,
                     std::vector<BarcodeForm>& forms) {
    CosObj tree = dictGet(dictGet(CosDocGetRoot(cos), "StructTreeRoot"), "ParentTree");
    CosObj pageArray = parentTreeArray(tree, page);
    int next = CosObjGetType(pageArray) == CosArray ? CosArrayLength(pageArray) : 0;
    for (int id : claimed)
        next = std::max(next, id + 1);
    for (const BarcodeForm& f : forms)
        for (const MarkedSection& section : f.sections)
            if (CosObjGetType(section.owner) == CosNull)
                next = std::max(next, section.mcid + 1);
    for (BarcodeForm& f : forms)
        for (MarkedSection& section : f.sections) {
            if (section.mcid < 0)
                continue;
            if (CosObjGetType(section.owner) == CosNull && claimed.insert(section.mcid).second) {
                section.writeId = section.mcid;
                continue;
            }
            section.writeId = -1;
            if (CosObjGetType(pageArray) == CosArray &&
                enterMcid(cos, page, pageArray, tree, section, next))
                section.writeId = next++;
        }
}

// Takes the barcodes out of the list of a form's content (and of forms inside it), each with
// its page-space matrix, the clips and the marked-content sections it was drawn in. A form that
// lost one is marked, so the page is written with a new form in its place.
bool takeNestedBarcodes(std::vector<PDFLayer*>& forms, CosObj pageResources,
                        std::vector<BarcodeForm>& out) {
    PDFLayerList* list = forms.back()->innerList();
    bool taken = false;
    for (PDFLayer* l = list->first; l;) {
        if (l->getKind() == PDFLayer::kForm) {
            auto* layer = static_cast<PDFXObjLayer*>(l);
            PDFXObject xobject(layer->name(), layer->object());
            BarcodeForm f{layer->object(), {1, 0, 0, 1, 0, 0}, {}, {}, {}, false, {}, {}};
            if (xobject.getReplacer(nullptr, 0)) {
                if (collectNestedClips(forms, l, f) &&
                    collectNestedSections(forms, l, pageResources, f)) {
                    if (const double* m = l->findMatrix())
                        std::copy(m, m + 6, f.matrix);
                    out.push_back(std::move(f));
                    l = list->remove(l);
                    taken = true;
                    continue;
                }
            } else if (canLeaveForm(l)) {
                forms.push_back(l);
                if (takeNestedBarcodes(forms, pageResources, out)) {
                    l->markModified();
                    taken = true;
                }
                forms.pop_back();
            }
        }
        l = l->next;
    }
    return taken;
}

} // namespace

void intersectFixedRect(ASFixed fixed[4], const double rect[4]) {
    ASFixed other[4];
    DoubleRectToFixedRect(other, rect);
    intersectFixedRect(fixed, static_cast<const ASFixed*>(other));
}

int PDFTool::rewritePageContents(int32_t n, const ContentRewrite& how) {
    if (!doc_)
        return 0;
    std::vector<ASAtom> atoms;
    for (int i = 0; i < how.colorantCount && how.colorants; ++i)
        if (how.colorants[i] && how.colorants[i][0])
            atoms.push_back(atom(how.colorants[i]));
    if (!how.noUnsharing && !makeResourcesUnique(n, n))
        return 0;
    return hostFrame(0, [&] {
        int removed = 0;
        CosDoc cos = PDDocGetCosDoc(doc_);
        PageHolder page(doc_, n);
        const std::string fonts = fontFolder(resourceFolder_);
        PDFPage model(folderArg(fonts), how.noUnsharing ? 0 : 1, 0);
        bool ok = readPage(model, page.get(), info_);
        if (ok && how.clip) {
            ASFixed box[4];
            DoubleRectToFixedRect(box, how.clip);
            model.prependClipRect(box);
        }
        if (ok && how.keepColorants) {
            removed += model.keepOnlyColorants({.deep = true,
                                                .count = static_cast<int>(atoms.size()),
                                                .inks = atoms.empty() ? nullptr : atoms.data(),
                                                .countAll = how.countAll,
                                                .keepClips = how.keepClips});
            removed += model.removeOutside(model.pageBox(), PDFLayer::InnerLists::Cleaned);
        }
        if (ok && how.clipToBox) {
            ASFixedRect media;
            pdfGetPageMediaBox(page.obj(), &media);
            ASFixed box[4] = {media.left, media.top, media.right, media.bottom};
            if (how.bound)
                intersectFixedRect(box, how.bound);
            removed += model.removeOutside(box, PDFLayer::InnerLists::Cleaned);
        }
        if (ok && (removed > 0 || how.clip)) {
            ok = storePage(model, cos, page.get(), tempFolder_.osPath(), kFilterBuffer);
            if (ok)
                PDPageNotifyContentsDidChangeEx(page.get(), false);
        }
        return ok ? removed : 0;
    });
}

int PDFTool::filterPageContents(PageFilterParams params) {
    const bool named = params.colorant && params.colorant[0];
    const char* const names[1] = {params.colorant};
    return rewritePageContents(params.page, {.keepColorants = params.keepColorants,
                                             .clipToBox = params.clipToBox,
                                             .clip = params.rect,
                                             .bound = params.rect,
                                             .noUnsharing = params.noUnsharing,
                                             .countAll = params.filterFlag,
                                             .keepClips = true,
                                             .colorantCount = named ? 1 : 0,
                                             .colorants = named ? names : nullptr});
}

int PDFTool::filterPageContentsInRect(int32_t n, ContentRewrite how) {
    how.bound = how.clip;
    return rewritePageContents(n, how);
}

int PDFTool::removeRegistrationMarks(int32_t n, RegistrationArea area, RegistrationText text) {
    if (!doc_)
        return 0;
    const bool everywhere = area == RegistrationArea::Everywhere;
    int removed = 0;
    return hostFrame(0, [&] {
        removed = editPageLayers(
            doc_, n, fontFolder(resourceFolder_), tempFolder_.osPath(), info_, 1,
            [&](PDFPage& model, PDPage) {
                ASFixed trim[4];
                if (!everywhere) {
                    double box[4];
                    if (!getPageBox(n, "TrimBox", box))
                        return 0;
                    DoubleRectToFixedRect(trim, box);
                }
                const int count = model.removeRegistrationPaint(everywhere ? nullptr : trim, text);
                // A path whose fill and stroke both went paints nothing any more.
                if (count > 0)
                    model.keepOnlyColorants({.deep = true, .countAll = true, .keepClips = true});
                return count;
            });
        return removed;
    });
}

int PDFTool::removeOutsideRegistrationPaths(int32_t n) {
    // Texts in "All" stay: only the text-aware form of the registration removal takes them.
    return removeRegistrationMarks(n, RegistrationArea::OutsideTrim, RegistrationText::Kept);
}

int PDFTool::removeSelectedObjects(int32_t n, bool flag) {
    if (!doc_)
        return 0;
    int removed = 0;
    return hostFrame(0, [&] {
        removed = editPageLayers(doc_, n, fontFolder(resourceFolder_), tempFolder_.osPath(), info_,
                                 0, [&](PDFPage& model, PDPage page) {
                                     CosObj resources = PDPageGetCosResources(page);
                                     PDFLayerList* list = model.layers();
                                     int count = 0;
                                     for (PDFLayer* l = list->first; l;) {
                                         if (paintsNoInk(l, flag, resources)) {
                                             l = list->remove(l);
                                             ++count;
                                         } else {
                                             l = l->next;
                                         }
                                     }
                                     return count;
                                 });
        return removed;
    });
}

bool PDFTool::moveBarcodeFormsToEnd(int32_t n) {
    if (!doc_)
        return false;
    std::vector<BarcodeForm> forms;
    std::set<int> claimed;
    return hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        {
            PageHolder page(doc_, n);
            const std::string fonts = fontFolder(resourceFolder_);
            // Forms are opened to reach barcodes inside them; a page whose forms do not read is
            // taken with its forms closed, its top-level barcodes only.
            std::unique_ptr<PDFPage> opened =
                std::make_unique<PDFPage>(folderArg(fonts), opensPlainForm, 0, 0);
            if (!readPage(*opened, page.get(), nullptr))
                opened.reset();
            std::unique_ptr<PDFPage> closed;
            if (!opened) {
                closed = std::make_unique<PDFPage>(folderArg(fonts), 0, 0);
                if (!readPage(*closed, page.get(), info_))
                    return false;
            }
            PDFPage& model = opened ? *opened : *closed;
            PDFLayerList* list = model.layers();
            bool nested = false;
            for (PDFLayer* l = list->first; l;) {
                if (l->getKind() == PDFLayer::kForm) {
                    auto* layer = static_cast<PDFXObjLayer*>(l);
                    PDFXObject xobject(layer->name(), layer->object());
                    // A barcode under a text clip, or in a section without a tag name, cannot take
                    // them along: it stays.
                    BarcodeForm f{layer->object(), {1, 0, 0, 1, 0, 0}, {}, {}, {}, false, {}, {}};
                    if (xobject.getReplacer(nullptr, 0) && collectClips(l, f) &&
                        collectSections(l, PDPageGetCosResources(page.get()), f, CosNewNull())) {
                        if (const double* m = l->findMatrix())
                            std::copy(m, m + 6, f.matrix);
                        collectStates(l, f);
                        forms.push_back(std::move(f));
                        l = list->remove(l);
                        continue;
                    }
                    if (canLeaveForm(l)) {
                        std::vector<PDFLayer*> chain{l};
                        if (takeNestedBarcodes(chain, PDPageGetCosResources(page.get()), forms)) {
                            l->markModified();
                            nested = true;
                        }
                    }
                } else if (l->getKind() == PDFLayer::kPath && !l->isPainted() && !l->isClip()) {
                    l = list->remove(l);
                    continue;
                }
                l = l->next;
            }
            // What the page keeps claims its MCIDs; the copies must not claim them twice.
            model.removeEmptyGroups(PDFLayer::InnerLists::Cleaned);
            collectPageMcids(list, PDPageGetCosResources(page.get()), claimed);
            if ((!forms.empty() || nested) &&
                !storePage(model, cos, page.get(), tempFolder_.osPath(), kBarcodeBuffer))
                return false;
        }
        if (!isSingleFormPage(n) && !wrapContentsInForm(n))
            return false;
        PageHolder page(doc_, n);
        CosObj resources = pdfPageResources(cos, page.obj());
        CosObj xobjects = dictGet(resources, "XObject");
        if (CosObjGetType(xobjects) != CosDict) {
            xobjects = CosNewDict(cos, false, static_cast<ASInt32>(forms.size()));
            CosDictPutKeyString(resources, "XObject", xobjects);
        }
        pdfContentsArray(cos, page.obj(), 1);
        if (!forms.empty()) {
            assignCopyMcids(cos, page.obj(), claimed, forms);
            std::string lines;
            for (size_t k = 0; k < forms.size(); ++k) {
                char name[32];
                std::snprintf(name, sizeof name, "BC%d", static_cast<int>(k + 1));
                CosDictPutKeyString(xobjects, name, forms[k].form);
                std::string line;
                if (forms[k].states.empty() && forms[k].clips.empty()) {
                    line = barcodeLine(name, forms[k].matrix);
                } else {
                    CosObj gsDict = pdfDictGetOrNewDict(
                        cos, resources, ASAtomFromString("ExtGState"), {.sizeHint = 2});
                    line = barcodeLineWithState(name, forms[k], gsDict);
                }
                lines += withinSections(line, forms[k], cos, resources);
            }
            CosObj contents = dictGet(page.obj(), "Contents");
            CosArrayInsert(contents, CosArrayLength(contents),
                           pdfNewTextStream(cos, lines,
                                            lines.size() >= 100 ? StreamPacking::Flate
                                                                : StreamPacking::Plain));
            PDPageNotifyContentsDidChangeEx(page.get(), false);
        }
        return true;
    });
}
