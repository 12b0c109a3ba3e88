// The job's own PDF marks: a mark file copied with one recoloured page per colour set of the
// surfaces that show it, or a mark of text lines drawn per surface with the sheet's
// information line filled in, its dynamic marks then filled by the marks replacer.
#include <algorithm>
#include <memory>

#include "base/text_convert.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_node.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvpdf_writer.h"
#include "jobticket/mark_sheet_walk.h"
#include "marks_replacer/marks_replacer.h"

using JDF::WString;

namespace {

constexpr const wchar_t* kPmPlaceholder = L"Job Information Line from System";
constexpr const char* kPmStartText = "Creating PDFMark PDF Content";

// The colour-set key: the names of the sorted list joined without separators.
std::wstring pmColourKey(const std::vector<ImpoColorant>& colours) {
    std::wstring key;
    for (const ImpoColorant& c : colours)
        key += c.name;
    return key;
}

// The front colours, with the back's that are not among them yet when the back is imposed
// on the front.
std::vector<ImpoColorant> pmFrontColours(const ImpoSheetRec& sheet, bool backOnFront) {
    std::vector<ImpoColorant> list = sheet.Front.vColorants;
    if (backOnFront)
        for (const ImpoColorant& c : sheet.Back.vColorants)
            if (std::none_of(list.begin(), list.end(),
                             [&](const ImpoColorant& k) { return k.name == c.name; }))
                list.push_back(c);
    return list;
}

// The surface's first active object of this PDF mark shows page.
void pmAssign(ImpoSurfaceRec& surface, int32_t markIndex, int32_t page) {
    for (PlacedObjectRec& o : surface.vPlacedObjects)
        if (o.active && o.Details.markKind == 6 && o.Details.pdfMarkIndex == markIndex) {
            o.Details.pageInFile = o.Details.secondPage = page;
            return;
        }
}

// A TIFF or CT file, which the facade converts into a page instead of opening it.
bool pmIsImageFile(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string ext = path.substr(dot);
    for (char& ch : ext)
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    return ext == ".tif" || ext == ".tiff" || ext == ".ct";
}

// Puts the mark's text lines back however the writer is left.
struct PmLinesGuard {
    std::vector<std::wstring>& lines;
    std::vector<std::wstring> saved;
    explicit PmLinesGuard(std::vector<std::wstring>& l) : lines(l), saved(l) {}
    ~PmLinesGuard() { lines = saved; }
};

} // namespace

bool KvPDF_Writer::CreatePDFMarkFromFile(int32_t markIndex, ImpoFileRef* record,
                                         std::wstring source, ImpoOutputRec& output,
                                         BackSide backSide, TemplateCreation templateCreation) {
    const bool backOnFront = backSide == BackSide::OnFront;
    constexpr const char* kName = "KvPDF_Writer::CreatePDFMarkFromFile";
    DBG_TRACE_SCOPE(kName);
    DBG_TRACE(DBG::LEVEL_INFO, kName, kPmStartText);
    const std::string from = wideToUtf8(source);
    const std::string target = WString(record->localPath.getPath()).getUTF8();
    std::unique_ptr<KvPDFTool> made;
    bool damaged = false;
    if (marksToFiles && pmIsImageFile(from)) {
        // An image becomes a page of its own, written to the target at once.
        made = std::make_unique<KvPDFTool>(from.c_str(), target.c_str());
    } else {
        // The host keeps one document per file, so the file may be open as the user's
        // document: the mark is made in a new document from a copy of its pages, and the
        // file's document stays as it was.
        std::unique_ptr<KvPDFTool> file = KvPDFTool::openHostDocument(from.c_str());
        made = marksToFiles
                   ? std::make_unique<KvPDFTool>(static_cast<KvPDFTool*>(nullptr), target.c_str())
                   : KvPDFTool::newHostDocument();
        if (file->ok() && file->getPDDoc() && file->numPages() >= 1 && made->getPDDoc())
            made->addPage(file.get(), 0, file->numPages() - 1);
        if (_t_PDDoc* doc = file->getPDDoc()) {
            DURING
            damaged = (PDDocGetFlags(doc) & PDDocWasRepaired) != 0;
            HANDLER
            END_HANDLER
        }
        KvPDFTool::closeWithHostDocument(file);
    }
    KvPDFTool& tool = *made;
    if (!tool.ok() || !tool.getPDDoc() || tool.numPages() < 1) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "PDFTool file open failed for: " << source);
        if (!marksToFiles)
            KvPDFTool::closeWithHostDocument(made);
        return false;
    }
    // Damaged contents are imposed as far as they can be read; the record names the damaged
    // file, by which the user is told.
    damaged = !tool.keepReadableContents(0) || damaged;
    if (damaged)
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "PDF mark file damaged: " << source);
    record->damagedSource = damaged ? OSPath(source) : OSPath();
    markPageMap_.clear();
    if (markIndex == 0)
        markColours_.clear();

    // The page of a colour set: a copy of the mark's first page, recoloured for the set.
    auto pageFor = [&](std::vector<ImpoColorant> colours) {
        KvPDFTool::sortUsedColors(colours);
        const std::wstring key = pmColourKey(colours);
        const auto found = markPageMap_.find(key);
        if (found != markPageMap_.end())
            return found->second;
        tool.addPage(&tool, 0, 0);
        const int32_t page = tool.numPages() - 1;
        if (!colours.empty() && templateCreation == TemplateCreation::Off)
            for (const ImpoColorant& c :
                 tool.handleUsedColors(page, page, colours, markColours_,
                                       {.dropProcess = true, .mapSpots = true, .sort = true}))
                if (std::none_of(markColours_.begin(), markColours_.end(),
                                 [&](const ImpoColorant& k) {
                                     return k.name == c.name && k.alias == c.alias;
                                 }))
                    markColours_.push_back(c);
        markPageMap_[key] = page;
        return page;
    };
    try {
        walkMarkSheets(output, [&](ImpoSheetRec& sheet) {
            if (output.sidesCode != 2)
                pmAssign(sheet.Front, markIndex, pageFor(pmFrontColours(sheet, backOnFront)));
            if ((output.sidesCode == 2 || output.sidesCode == 3) && !backOnFront)
                pmAssign(sheet.Back, markIndex, pageFor(sheet.Back.vColorants));
        });
    } catch (...) {
        if (!marksToFiles)
            KvPDFTool::closeWithHostDocument(made);
        throw;
    }
    return finishMarkDocument(record, kName, tool);
}

bool KvPDF_Writer::CreatePDFMark(int32_t markIndex, ImpoFileRef* record, ImpoMarkRec& mark,
                                 ImpoOutputRec& output, BackSide backSide,
                                 DynamicMarks dynamicMarks, uint8_t pageProof,
                                 const ExposingWindowRec& window,
                                 const std::vector<ImpoDocumentRec>& documents, int32_t& frontLines,
                                 int32_t& backLines, ColourOrder colourOrder,
                                 std::wstring dynamicMarksURL, std::wstring jobTicketPath) {
    const bool backOnFront = backSide == BackSide::OnFront;
    const bool sortColours = colourOrder == ColourOrder::Sorted;
    constexpr const char* kName = "KvPDF_Writer::CreatePDFMark";
    DBG_TRACE_SCOPE(kName);
    // The dynamic-marks file, when one is to be used and can be found.
    std::wstring dynamicFile;
    if (dynamicMarks == DynamicMarks::Filled && !dynamicMarksURL.empty()) {
        WString resolved;
        if (!resolveURI(WString(dynamicMarksURL), WString(), resolved))
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "Failed to resolve URI: " << dynamicMarksURL);
        else if (!OSPath(resolved.getWide()).isFile())
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "File does not exist: " << resolved);
        else
            dynamicFile = resolved.getWide();
    }

    PmLinesGuard restore(mark.Text.vLines);
    std::vector<std::wstring>& lines = mark.Text.vLines;
    const InfoTextParams& content = mark.Text.Content;
    const double positions[4] = {mark.positionFront[0], mark.positionFront[1],
                                 mark.positionBack[0], mark.positionBack[1]};
    auto listColours = [&](std::vector<ImpoColorant> list) {
        if (!content.targetProfileOn)
            list.clear();
        else if (sortColours)
            KvPDFTool::sortUsedColors(list);
        return list;
    };

    const bool written = writeMarkDocument(record, kName, kPmStartText, [&](KvPDFTool& tool) {
        int32_t page = 0;
        walkMarkSheets(output, [&](ImpoSheetRec& sheet) {
            const ImpoRect& size = mark.PieceInfo.vRects.at(0);
            frontLines = static_cast<int32_t>(lines.size());
            std::vector<std::wstring> frontList, backList;
            int32_t lineIndex = -1;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i] != kPmPlaceholder)
                    continue;
                const std::wstring backLabel =
                    sheet.Back.vPlacedObjects.empty() ? std::wstring() : content.backSuffix;
                CreateVariableTextFrontBack(pageProof != 0 ? PageProof::On : PageProof::Off, sheet,
                                            mark.rotation, positions, mark.Text.font,
                                            mark.Text.fontSize, content, window, &backLabel, output,
                                            backSide, documents, colourOrder, frontList, backList);
                if (!frontList.empty()) {
                    lines[i] = frontList.front();
                    lineIndex = static_cast<int32_t>(i);
                    break;
                }
            }
            CreateVariablePDFMarkPage(size[2], size[3], page, mark, &tool, mark.Text.font,
                                      mark.Text.fontSize, 1, mark.Text.fontSize, lineIndex,
                                      listColours(pmFrontColours(sheet, backOnFront)));
            pmAssign(sheet.Front, markIndex, page);
            ++page;
            if (!backOnFront) {
                backLines = static_cast<int32_t>(lines.size());
                if (lineIndex >= 0 && !backList.empty())
                    lines[static_cast<std::size_t>(lineIndex)] = backList.front();
                CreateVariablePDFMarkPage(size[2], size[3], page, mark, &tool, mark.Text.font,
                                          mark.Text.fontSize, 1, mark.Text.fontSize, lineIndex,
                                          listColours(sheet.Back.vColorants));
                pmAssign(sheet.Back, markIndex, page);
                ++page;
            }
            if (lineIndex >= 0)
                lines[static_cast<std::size_t>(lineIndex)] = kPmPlaceholder;
        });

        if (dynamicFile.empty() || jobTicketPath.empty())
            return;
        try {
            MarksReplacer replacer;
            JDF::JDFDoc parsed;
            JDF::JDFNode node;
            if (jdfDoc)
                node = jdfDoc->GetJDFRoot();
            else if (parsed.Parse(WString(jobTicketPath)))
                node = JDF::JDFNode(parsed.GetRoot());
            const OSPath ticket(jobTicketPath);
            replacer.init(OSPath(ticket.getDirectory()).nativePath().c_str(), "",
                          OSPath::getTempPath().nativePath().c_str(), "Tovanex Imposition Editor",
                          "Imposition Engine", nullptr, MarksReplacer::EngineStart::Skipped);
            replacer.setDynamicMarksXML(OSPath(dynamicFile).nativePath().c_str());
            const int code = replacer.replaceDynamicMarks(node, tool.getPDDoc(), nullptr);
            if (code != 0)
                DBG_TRACE(DBG::LEVEL_ERROR, kName,
                          "MarksReplacer.replaceDynamicMarks() returned Error code: " << code);
        } catch (...) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "MarksReplacer exception caught!");
        }
    });
    return written;
}
