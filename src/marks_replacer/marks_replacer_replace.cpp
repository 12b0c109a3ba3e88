// The replacement job: the dynamic marks of an open marks document filled in with the job's
// values, page for page.
#include <memory>
#include <string>

#include "base/any_info.h"
#include "infra/dbg_client.h"
#include "marks_replacer/marks_replacer.h"

int MarksReplacer::replaceDynamicMarks(const JDF::JDFNode& node, PDDoc doc, void* unused) {
    static const char* const kName = "MarksReplacer::replaceDynamicMarks";
    DBG_TRACE_SCOPE(kName);
    (void)unused;
    AnyInfo info;
    int result = 0;
    try {
        m_node = node;
        resetParams();
        getParamsFromJDFNode();
        setupColorTable(SheetSide::Front);
        m_PDFSheet =
            std::make_unique<PDFSheet>(doc, FilePath(m_tempDir.c_str()), &info, FilePath());
        const int32_t n = m_PDFSheet->numPages();
        if (info.hasErrors())
            throw XMR_Exception(XMR_SHEET_ERRORS);
        SColTable inks(20);
        inks.addProcessColors();
        m_PDFSheet->clearDynamicMarks();
        addDynamicMarks(SheetSide::Front);
        m_PDFSheet->bindEmptyPathsToSheet = true;
        bool ok = true;
        for (int32_t i = 0; i < n && ok; ++i) {
            double box[4];
            m_PDFSheet->getPageBox(i, "MediaBox", box);
            // A MediaBox that does not start at (0, 0) keeps its place: the placement moves
            // the page back by what the sheet creation takes off its origin.
            const double at[6] = {1, 0, 0, 1, box[0], box[1]};
            PlacedPDF page(FilePath(), i, PlacedPDF::Kind::Mark, SheetSide::Front, at, box, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, -1);
            m_PDFSheet->setup(&inks, box, 1, nullptr);
            m_PDFSheet->addPlacedObject(page);
            ok = m_PDFSheet->createSheet({.placeMarks = true});
            if (ok) {
                // The new page keeps the page's boxes, not only its TrimBox.
                const int32_t made = m_PDFSheet->numPages() - 1;
                for (const char* name : {"CropBox", "BleedBox", "ArtBox"}) {
                    double other[4];
                    if (m_PDFSheet->getPageBox(i, name, other))
                        m_PDFSheet->setPageBox(made, name, other);
                }
            }
        }
        if (ok) {
            if (n > 0)
                m_PDFSheet->deletePages(0, n - 1);
            const int32_t count = m_PDFSheet->numPages();
            if (count != n)
                DBG_TRACE(DBG::LEVEL_ERROR, kName,
                          "Unexpected Number of pages in Document: " << count
                                                                     << ", expected: " << n);
            if (info.hasErrors())
                result = XMR_SHEET_ERRORS;
        } else {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "m_PDFSheet->createSheet() failed!");
            // The pages made so far go again: the document stays as it was.
            const int32_t count = m_PDFSheet->numPages();
            if (count > n)
                m_PDFSheet->deletePages(n, count - 1);
            result = XMR_SHEET_ERRORS;
        }
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "replaceDynamicMarks(): Unexpected exception caught!");
        result = XMR_SHEET_ERRORS;
    }
    m_PDFSheet.reset();
    return result;
}
