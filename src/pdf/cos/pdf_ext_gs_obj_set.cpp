/*
 * Rewrites overprint and knockout keys across a whole set of ExtGStates, working on both the Cos
 * dictionaries and the parameter record parsed from each. Dictionary and record must agree, so a
 * direct edit of a dictionary is followed by a reset and a new read of its record. simplify and
 * resetOverprintMode scan the set first and change nothing when one entry rules the rewrite out;
 * setOverprint goes entry by entry and rebuilds the index at the end.
 */
#include "pdf/cos/pdf_ext_gs_obj_set.h"

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"

namespace {

bool isBool(CosObj obj) {
    return CosObjGetType(obj) == CosBoolean;
}

} // namespace

PDFExtGSObjSet::PDFExtGSObjSet(int capacity) : PDFObjSet(ASAtomFromString("ExtGState"), capacity) {}

PDFExtGSObjSet::~PDFExtGSObjSet() = default;

// gs() casts entries to this type without a check, so another type returned here would break the
// methods below.
PDFResObj* PDFExtGSObjSet::newObject(ASAtom name, CosObj obj) {
    return new PDFExtGSObject(name, obj);
}

// An entry without a boolean TK neither blocks the rewrite nor counts for it. With true, absent,
// true both keys go; with true, false nothing is touched. Once a true is found, the second loop
// removes TK whatever its type.
bool PDFExtGSObjSet::simplify() {
    int withTK = 0;
    for (int i = 0; i < count(); ++i) {
        CosObj tk = pdfDictGet(at(i)->object(), "TK");
        if (!isBool(tk))
            continue;
        if (!CosBooleanValue(tk))
            return false;
        ++withTK;
    }
    if (withTK == 0)
        return false;
    for (int i = 0; i < count(); ++i) {
        PDFExtGSObject* g = gs(i);
        if (pdfDictKnown(g->object(), "TK")) {
            pdfDictRemove(g->object(), "TK");
            g->params().reset();
            g->params().read(g->name(), g->object());
        }
    }
    return true;
}

bool PDFExtGSObjSet::hasOverprint() {
    for (int i = 0; i < count(); ++i) {
        const PDFGSExtParams& p = gs(i)->params();
        if ((p.hasOverprint(PaintSide::Fill) && p.fillOverprint) ||
            (p.hasOverprint(PaintSide::Stroke) && p.strokeOverprint))
            return true;
    }
    return false;
}

int PDFExtGSObjSet::setOverprint(Overprint fillOverprint, Overprint strokeOverprint) {
    const bool fill = fillOverprint == Overprint::On, stroke = strokeOverprint == Overprint::On;
    int changed = 0;
    for (int i = 0; i < count(); ++i) {
        PDFExtGSObject* g = gs(i);
        CosObj dict = g->object();
        const CosType t = CosObjGetType(dict);
        if (t != CosDict && t != CosStream)
            continue;
        CosObj OP = pdfDictGet(dict, "OP"), op = pdfDictGet(dict, "op");
        // OP belongs to stroking and op to filling. An entry with OP alone is still handled,
        // because PDF lets OP stand for both when op is absent.
        if (isBool(OP) && isBool(op) && (CosBooleanValue(OP) != 0) == stroke &&
            (CosBooleanValue(op) != 0) == fill)
            continue;
        CosDoc doc = CosObjGetDoc(dict);
        // The copy takes the original's place before any key is written, so the puts below leave
        // the shared dictionary as it was.
        if (CosObjIsIndirect(dict)) {
            CosObj copy = pdfCopyDict(doc, dict);
            g->replaceInParents(copy);
            g->setObject(copy);
            dict = copy;
            g->params().reset();
            g->params().read(g->name(), dict);
        }
        PDFGSExtParams& p = g->params();
        if (p.fillOverprint != fill)
            pdfDictPut(dict, "op", CosNewBoolean(doc, false, fill));
        if (p.strokeOverprint != stroke)
            pdfDictPut(dict, "OP", CosNewBoolean(doc, false, stroke));
        // The flags are assigned after the read, since the read fills the record from the
        // dictionary and would otherwise replace them.
        p.reset();
        p.read(g->name(), dict);
        p.fillOverprint = fill;
        p.strokeOverprint = stroke;
        ++changed;
    }
    reindex();
    return changed;
}

bool PDFExtGSObjSet::resetOverprintMode(CosDoc doc) {
    for (int i = 0; i < count(); ++i) {
        CosObj dict = at(i)->object();
        const PDFGSExtParams& p = gs(i)->params();
        // An integer OPM passes here whatever the flags say; the second loop skips entries that
        // have an overprint on.
        if (CosObjGetType(pdfDictGet(dict, "OPM")) == CosInteger)
            continue;
        CosObj OP = pdfDictGet(dict, "OP");
        if (CosObjGetType(OP) == CosNull) {
            if (CosObjGetType(pdfDictGet(dict, "op")) == CosNull)
                continue;
            return false;
        }
        if (isBool(OP) && !p.strokeOverprint && !p.fillOverprint)
            continue;
        return false;
    }
    for (int i = 0; i < count(); ++i) {
        PDFExtGSObject* g = gs(i);
        PDFGSExtParams& p = g->params();
        if (p.strokeOverprint || p.fillOverprint || !isBool(pdfDictGet(g->object(), "OP")))
            continue;
        CosObj opm = pdfDictGet(g->object(), "OPM");
        // A missing OPM or a 1 becomes 0, while other integers stay as they are.
        if (CosObjGetType(opm) != CosInteger || CosIntegerValue(opm) == 1)
            p.setOverprintMode(doc, 0);
    }
    return true;
}
