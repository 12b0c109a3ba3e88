/*
 * Looks a holder's record up under one fixed key, whose atom is made on the first call and kept.
 */
#include "pdf/cos/tools_record.h"

CosObj pdfToolsRecordMade(CosDoc doc, CosObj holder, PDFNewObj made) {
    static const ASAtom kKey = ASAtomFromString("KRVS_Tools");
    return pdfDictGetOrNewDict(doc, holder, kKey, made);
}
