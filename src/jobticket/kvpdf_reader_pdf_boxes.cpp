// The two boxes the imposition engine places a document by: the bleed box and the trim box of
// its page (for a mark document the content's bounding box, narrowed to the finished width the
// page's piece information gives), or a box that fits the lines of a text mark.
#include <algorithm>
#include <string>

#include "base/text_convert.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvpdf_reader.h"

int KvPDF_Reader::getPDF_PDFBoxes(const JDF::WString& path, std::vector<ImpoRect>& boxes,
                                  std::vector<double>& pieceInfo, MarkTextRec text,
                                  MarkBoxes which) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getPDF_PDFBoxes");
    const bool useContentBox = which == MarkBoxes::ContentBox;
    boxes.clear();
    if (!path.empty()) {
        const OSPath file(path.getWide());
        if (!file.exists() || file.isDirectory())
            return 0;
        KvPDFTool pdf(file.nativePath().c_str(), nullptr);
        ImpoRect bleed{0, 0, 0, 0};
        // The boxes as readers show the page: a box past the media places by its visible part.
        pdf.getShownPageBox(pageIndex, "BleedBox", bleed.data());
        boxes.push_back(bleed);
        ImpoRect second{0, 0, 0, 0};
        if (useContentBox) {
            pdf.getPageBBox(pageIndex, second.data());
            pdf.getPieceInfo(pageIndex, pieceInfo);
            // Five numbers: the finished size's left edge first, its width last.
            if (pieceInfo.size() == 5) {
                second[0] = pieceInfo[0];
                second[2] = pieceInfo[0] + pieceInfo[4];
            }
        } else {
            pdf.getShownPageBox(pageIndex, "TrimBox", second.data());
        }
        boxes.push_back(second);
        return static_cast<int>(boxes.size());
    }
    const std::string font = JDF::WString(text.font).getUTF8();
    double width = 0;
    for (const std::wstring& line : text.vLines)
        width = std::max(width, KvPDFTool::getTextWidth(font.c_str(), 0, text.fontSize,
                                                        wideToAnsi(line).c_str()));
    const double height = (text.fontSize + 0.3) * static_cast<double>(text.vLines.size()) +
                          static_cast<double>(text.fontSize / 2);
    const ImpoRect box{0, 0, 3 * width, height};
    boxes.push_back(box);
    boxes.push_back(box);
    return static_cast<int>(boxes.size());
}
