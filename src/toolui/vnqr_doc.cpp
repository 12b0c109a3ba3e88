/*
 * Wraps a host document in a PDFTool and passes page operations on to it. The tool reports into an
 * AnyInfo collector owned by the same object, so the constructor makes the collector first and the
 * destructor takes the tool down first. LogMessages turns the collected codes into trace lines; it
 * runs after construction and after a failed page creation, while the other operations just return
 * the tool's result.
 */
#include "toolui/vnqr_doc.h"

#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "pdf/doc/pdf_tool.h"

namespace {

// A message's text, "???" when it has none.
std::string vnqrText(const char* text) {
    // Tests for null as well as for an empty text, because building a std::string from a null
    // pointer is undefined.
    return text && *text ? text : "???";
}

// A severity other than 0, 1 or 2 writes no line at all.
void vnqrWrite(int severity, const std::string& line) {
    if (severity == 0)
        DBG_TRACE(DBG::LEVEL_TEST, "VNQRDoc::VNQRDoc", "AI_INFO: " << DBG::narrow(line));
    else if (severity == 1)
        DBG_TRACE(DBG::LEVEL_WARNING, "VNQRDoc::VNQRDoc", "AI_INFO" << DBG::narrow(line));
    else if (severity == 2)
        DBG_TRACE(DBG::LEVEL_ERROR, "VNQRDoc::VNQRDoc", "AI_INFO" << DBG::narrow(line));
}

} // namespace

VNQRDoc::VNQRDoc(PDDoc doc) : doc_(doc), info_(std::make_unique<AnyInfo>()) {
    tool_ = std::make_unique<PDFTool>(doc_, FilePath(OSPath::getTempPath().getPath().c_str()),
                                      info_.get(), nullptr, nullptr, FilePath());
    // Shows what making the tool has already collected, before a page operation can add to it.
    LogMessages();
    DBG_TRACE(DBG::LEVEL_TEST, "VNQRDoc::VNQRDoc", "PDFTool creation successful");
}

VNQRDoc::~VNQRDoc() {
    tool_.reset();
    info_.reset();
    DBG_TRACE(DBG::LEVEL_TEST, "VNQRDoc::~VNQRDoc", "VNQRDoc successfully deleted");
}

int32_t VNQRDoc::CreatePage(const double media[4], int32_t after) {
    const int32_t page = tool_->createPage(media, after);
    // The collector is not emptied between calls, so this trace also repeats the messages shown at
    // construction.
    if (page == -1)
        LogMessages();
    return page;
}

bool VNQRDoc::AddPageContent(VNQRDoc& source, int32_t sourcePage, int32_t targetPage,
                             const double* rect, const double* matrix, PDFTool::CopyCache cache,
                             PDFTool::FormCache formCache) {
    // The tool takes the scale by address, so the constant needs a variable that lives through the
    // call.
    const double scale = 1.0;
    return tool_->placePage(targetPage, source.tool(), sourcePage, rect, matrix, nullptr, nullptr,
                            nullptr, cache, &scale, PDFTool::Stacking::OnTop, nullptr, nullptr,
                            formCache);
}

bool VNQRDoc::AddProofRect(int32_t page, const double* rect, const double* matrix, double tint,
                           double width, double dash) {
    // No values: the ink takes the ones its name has by default.
    SColor proof("ProofColor", 0, 0, nullptr, 0.0);
    return tool_->addRectToContents(page, &proof, rect, matrix, &tint, &width, &dash);
}

bool VNQRDoc::CopyOutputIntents(VNQRDoc& source) {
    // Tested first, so intents already present are neither replaced nor added to. False can
    // therefore also mean a source without a tool or a failed copy.
    if (tool_->hasOutputIntents())
        return false;
    return source.tool() && tool_->copyOutputIntents(*source.tool());
}

bool VNQRDoc::SetDocInfo(const std::wstring& creator, const std::wstring& producer,
                         const std::wstring& title) {
    const std::string c = wideToAnsi(creator), p = wideToAnsi(producer), t = wideToAnsi(title);
    return tool_->setDocInfo(c.c_str(), p.c_str(), t.c_str());
}

bool VNQRDoc::GetPageBox(int32_t page, const char* box, double rect[4], PDFTool::BoxAs as) {
    return tool_->getPageBox(page, box, rect, as);
}

bool VNQRDoc::CheckPermissions(PDFTool::Permissions asked) {
    return tool_->checkPermissions(asked);
}

bool VNQRDoc::GetUsedColors(int32_t page, SColTable* inks) {
    return tool_->getUsedColors(inks, page, page);
}

void VNQRDoc::SetPageOpacity(int32_t page, double opacity) {
    tool_->setPageOpacity(page, opacity);
}

void VNQRDoc::LogMessages() {
    const int count = info_->count();
    for (int i = 0; i < count; ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = info_->getMessage(i, &severity, &code);
        std::string line;
        switch (code) {
        case 53:
            line = "Cannot open file: " + vnqrText(text);
            break;
        case 200:
            line = text && *text ? std::string("PDF parsing failed, command = ") + text
                                 : std::string("PDF parsing failed");
            break;
        case 201:
            line = "PDF resource not found";
            break;
        case 202:
            line = "PDF image not okay";
            break;
        case 206:
            line = "PDF format version not supported";
            break;
        case 216: {
            // A run of separated pages becomes one line; the run's last message counts.
            int last = i;
            const char* lastText = text;
            // Looks ahead over direct neighbours only: two separated pages with another message
            // between them give two lines.
            while (last + 1 < count) {
                int s = 0;
                uint16_t c = 0;
                const char* t = info_->getMessage(last + 1, &s, &c);
                if (c != 216)
                    break;
                ++last;
                // The whole run is traced at the severity of its last message, whatever the
                // earlier ones had.
                severity = s;
                lastText = t;
            }
            // Texts "3", "4" and "5" in a row give "Pages [3 .. 5] are separated", a lone "3"
            // gives "Page 3 is separated". The texts are taken as they come, without a check that
            // the numbers follow each other.
            if (last == i)
                line = "Page " + vnqrText(text) + " is separated";
            else
                line = "Pages [" + vnqrText(text) + " .. " + vnqrText(lastText) + "] are separated";
            // The loop's own increment then moves past the run: with codes 216, 216, 216, 53 from
            // index 0, last is 2 and index 3 is handled next.
            i = last;
            break;
        }
        case 217:
            line = "Illegal or not supported internal PDF function";
            break;
        default:
            // A code without a case of its own still leaves its text in the trace, but not its
            // number.
            line = " Text: " + vnqrText(text);
            break;
        }
        vnqrWrite(severity, line);
    }
}
