// PDFCollector: a document object opened over a document the caller holds open, for writing
// the PDF/VT structure at the end of a variable-data run. The document stays open when the
// collector goes.
#pragma once

#include <memory>
#include <vector>

#include "pdf/doc/pdf_tool.h"

class PDFResObj;

class PDFCollector : public PDFTool {
public:
    PDFCollector(PDDoc doc, const FilePath& tempFolder, AnyInfo* info);
    // Raises the document's version to that of the tool objects were collected from and ends
    // the copy cache of that collection.
    ~PDFCollector() override;

private:
    PDFTool* collectedFrom_ = nullptr;
    std::vector<std::unique_ptr<PDFResObj>> collected_;
};
