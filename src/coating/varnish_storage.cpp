// VarnishHandler: how coating forms live in the PDF page: the labelled coating streams after the
// page's bracketed content, the coating ink as a Separation resource ("hv1", "hv2" ...) and the
// page's "KRVS_Tools" record of the coating inks ("CD" and "Varnish").
#include "coating/varnish_handler.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "color/neutral_density.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"

using namespace cosnames;

namespace {

// Whether the space is an object of the document; a space of a document closed since (the
// file before in a run over several files) is none.
bool coatSpaceBelongsTo(PDFCSpace* space, CosDoc doc) {
    bool belongs = false;
    DURING
    const CosObj object = space->object();
    belongs = CosObjGetType(object) != CosNull && CosObjGetDoc(object) == doc;
    HANDLER
    belongs = false;
    END_HANDLER
    return belongs;
}

// The solid densities of Cyan, Magenta, Yellow and Black for an ink without its own density.
constexpr double kVarnishProcessDensities[4] = {0.51, 0.62, 0.04, 1.67};

CosObj varnishNumber(CosDoc doc, double v) {
    const double clamped = std::fmax(-32767.0, std::fmin(32767.0, v));
    if (clamped == std::floor(clamped))
        return CosNewInteger(doc, false, ASInt32(clamped));
    return CosNewFixed(doc, false, DoubleToFixed(clamped));
}

// The inks a write records: the single ink, else the table's inks in order.
std::vector<SColor*> varnishWrittenInks(SColTable* table, SColor* ink) {
    std::vector<SColor*> out;
    if (ink) {
        out.push_back(ink);
    } else if (table) {
        for (int i = 0; i < table->getCount(); ++i)
            if (SColor* c = table->at(i); c && c->getName())
                out.push_back(c);
    }
    return out;
}

void varnishDescribeInk(CosDoc doc, CosObj cd, SColor& ink) {
    const ASAtom key = atom(ink.getName());
    if (CosDictKnown(cd, key))
        return;
    CosObj entry = CosNewDict(doc, false, 4);
    CosDictPut(cd, key, entry);
    if (ink.getType() != kColorDieline && (ink.isProofColor() || ink.isInspectionColor()))
        ink.setType(kColorDieline);
    const char* typeName = getColorTypeName(ink.getType());
    pdfDictPut(entry, "CT", newName(doc, typeName ? typeName : "Normal"));
    if (ink.getType() != kColorTransparent && ink.getType() != kColorDieline)
        pdfDictPut(entry, "PP", newName(doc, "Background"));
    double cmyk[4] = {0, 0, 0, 0};
    ink.getCMYK(cmyk);
    CosObj values = CosNewArray(doc, false, 4);
    for (int i = 0; i < 4; ++i)
        CosArrayPut(values, ASTArraySize(i), varnishNumber(doc, cmyk[i]));
    pdfDictPut(entry, "CMYK", values);
    double density = ink.getNeutralDensity();
    if (density < 0)
        density = cmykNeutralDensity(cmyk, kVarnishProcessDensities);
    const double d = std::fmax(-32767.0, std::fmin(32767.0, density));
    pdfDictPut(entry, "ND", CosNewFixed(doc, false, DoubleToFixed(d)));
}

// Where the ink descriptions go: the trapping record's CD when there is one, else KRVS_Tools'.
CosObj varnishDescriptions(CosDoc doc, CosObj tools, int room) {
    CosObj trap = dictGet(tools, "TrapInfo");
    if (CosObjGetType(trap) == CosDict) {
        CosObj cd = dictGet(trap, "CD");
        if (CosObjGetType(cd) == CosDict)
            return cd;
    }
    CosObj cd = dictGet(tools, "CD");
    if (CosObjGetType(cd) == CosDict)
        return cd;
    cd = CosNewDict(doc, true, ASTArraySize(room < 1 ? 1 : room));
    pdfDictPut(tools, "CD", cd);
    return cd;
}

} // namespace

bool VarnishHandler::writeCoating(Page* page, SColTable* table, SColor* ink, PageViews views) {
    if (!page || !tool_ || !tool_->getPDDoc())
        return false;
    if (!ink && table && table->getCount() == 1) {
        ink = table->at(0);
        table = nullptr;
    }
    const std::vector<SColor*> written = varnishWrittenInks(table, ink);
    tool_->encloseContents(pageIndex_);
    CosDoc doc = tool_->getCosDoc();
    CosObj pageObj = CosNewNull();
    CosObj old = CosNewNull();
    bool taken = false;
    bool result = false;
    DURING
    PageHolder holder(tool_->getPDDoc(), pageIndex_);
    pageObj = holder.obj();
    old = dictGet(pageObj, "Contents");
    const std::set<std::string> keysBefore = varnishResourceKeys(pageObj);
    pdfDictRemove(pageObj, "Contents");
    taken = true;
    if (page->writeContents(PageViews::Kept)) {
        CosObj stream = dictGet(pageObj, "Contents");
        if (ink) {
            pdfDictPut(stream, kLabelKey, newName(doc, ink->getName()));
        } else {
            CosObj label = CosNewArray(doc, false, ASTArraySize(written.size()));
            for (SColor* c : written) {
                CosObj n = newName(doc, c->getName());
                if (!pdfArrayContains(label, n))
                    CosArrayInsert(label, CosArrayLength(label), n);
            }
            pdfDictPut(stream, kLabelKey, label);
        }
        const CosType oldType = CosObjGetType(old);
        if (oldType == CosArray) {
            CosArrayInsert(old, CosArrayLength(old), stream);
            pdfDictPut(pageObj, "Contents", old);
        } else if (oldType == CosStream) {
            // Bracketing failed: the page's own stream stays in front of the coating.
            CosObj both = CosNewArray(doc, false, 2);
            CosArrayInsert(both, 0, old);
            CosArrayInsert(both, 1, stream);
            pdfDictPut(pageObj, "Contents", both);
        }
        taken = false;
        // The writer keeps every space and state it may paint with: those no stream names go.
        varnishDropUnnamedAdditions(doc, pageObj, keysBefore);
        CosObj tools = pdfToolsRecordMade(doc, pageObj, {.indirect = true, .sizeHint = 1});
        CosObj cd = varnishDescriptions(doc, tools, ink ? 1 : int(written.size()));
        for (SColor* c : written)
            varnishDescribeInk(doc, cd, *c);
        CosObj record = dictGet(tools, "Varnish");
        if (CosObjGetType(record) != CosDict) {
            record = CosNewDict(doc, false, 2);
            pdfDictPut(tools, "Varnish", record);
        }
        CosObj names = dictGet(record, "Inks");
        if (CosObjGetType(names) != CosArray) {
            names = CosNewArray(doc, false, ASTArraySize(ink ? 1 : written.size()));
            pdfDictPut(record, "Inks", names);
            pdfDictPut(record, "Version",
                       CosNewString(doc, false, kVersionText, ASTArraySize(std::strlen(kVersionText))));
        }
        for (SColor* c : written) {
            CosObj n = newName(doc, c->getName());
            if (!pdfArrayContains(names, n))
                CosArrayInsert(names, CosArrayLength(names), n);
        }
        PDPageNotifyContentsDidChangeEx(holder.get(), views == PageViews::Redrawn);
        result = true;
    } else if (CosObjGetType(old) != CosNull) {
        pdfDictPut(pageObj, "Contents", old);
        taken = false;
    }
    HANDLER
    tool_->reportPDFLibError(ERRORCODE);
    result = false;
    END_HANDLER
    if (taken && CosObjGetType(old) != CosNull) {
        // A host error after the old contents were taken out: they go back, with any stream
        // this write put there dropped.
        DURING
        pdfDictPut(pageObj, "Contents", old);
        HANDLER
        END_HANDLER
    }
    return result;
}

bool VarnishHandler::removeCoatingStreams(PageViews views) {
    if (!tool_ || !tool_->getPDDoc())
        return false;
    return tool_->hostFrame([&] {
        PageHolder holder(tool_->getPDDoc(), pageIndex_);
        CosObj contents = dictGet(holder.obj(), "Contents");
        if (CosObjGetType(contents) == CosArray) {
            for (ASTArraySize i = 0; i < CosArrayLength(contents);) {
                CosObj s = CosArrayGet(contents, i);
                if (CosObjGetType(s) == CosStream && dictKnown(s, kLabelKey))
                    CosArrayRemoveNth(contents, i);
                else
                    ++i;
            }
        }
        PDPageNotifyContentsDidChangeEx(holder.get(), views == PageViews::Redrawn);
    });
}

bool VarnishHandler::registerColorSpace(SColor* ink) {
    if (!ink || !ink->getName() || !tool_ || !tool_->getPDDoc())
        return false;
    CosDoc doc = tool_->getCosDoc();
    bool result = false;
    return tool_->hostFrame(false, [&] {
        PageHolder holder(tool_->getPDDoc(), pageIndex_);
        CosObj pageObj = holder.obj();
        // A page that inherits its resources keeps naming them beside the coating's.
        CosObj resources = varnishOwnResources(
            doc, pageObj,
            {.reach = tool_->pageReach(), .doc = tool_->getPDDoc(), .page = pageIndex_});
        CosObj spaces = dictGet(resources, "ColorSpace");
        // A space the ink keeps from another document (a run over several files) is made anew in
        // this one: an object of another document cannot enter this page's resources.
        if (PDFCSpace* cached = ink->getColorSpace())
            if (!coatSpaceBelongsTo(cached, doc))
                ink->validate();
        result = ink->getColorSpace() != nullptr || ink->makeColorSpace(doc);
        if (result) {
            PDFCSpace* own = ink->getColorSpace();
            const CosObj inkSpace = own->object();
            ASAtom name = ASAtomNull;
            if (CosObjGetType(spaces) == CosDict) {
                PDFCSpaceSet set(20);
                set.readColorSpaces(resources);
                for (int i = 0; i < set.count(); ++i) {
                    PDFCSpace* s = set.space(i);
                    if (!s || s->kind() != PDFCSpace::kSeparation || s->name() == ASAtomNull ||
                        !s->isSingleColorant(ink->getName()))
                        continue;
                    if (name == ASAtomNull)
                        name = s->name();
                    else if (!pdfObjEqual(s->object(), inkSpace))
                        CosDictPut(spaces, s->name(), inkSpace);
                }
                if (name == ASAtomNull) {
                    int counter = 1;
                    name = pdfUniqueKey(spaces, "hv", counter);
                }
            } else {
                // The page's own, direct: a removal that empties it takes it out again (a category
                // object of the producer's stays, see varnishDropTraces).
                spaces = CosNewDict(doc, false, 1);
                pdfDictPut(resources, "ColorSpace", spaces);
                name = atom("hv1");
            }
            CosDictPut(spaces, name, inkSpace);
            own->setName(name);
        }
        return result;
    });
}
