/*
 * Ties the end of a copy collection to destruction: version and copy cache come first, with
 * exceptions swallowed, then the collected objects are released.
 */
#include "pdf/doc/pdf_collector.h"

#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_res_obj.h"

PDFCollector::PDFCollector(PDDoc doc, const FilePath& tempFolder, AnyInfo* info)
    : PDFTool(doc, tempFolder, info, nullptr, nullptr, FilePath()) {}

PDFCollector::~PDFCollector() {
    try {
        if (collectedFrom_) {
            raiseVersionTo(*collectedFrom_);
            pdfEndCopyCache();
            collectedFrom_ = nullptr;
        }
    } catch (...) {
    }
    collected_.clear();
}
