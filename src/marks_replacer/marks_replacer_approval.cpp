// Approval output of the marks replacer: the 3D previews of the sheet's articles and the file
// size check of a written sheet file.
#include "marks_replacer/marks_replacer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/any_info.h"
#include "infra/dbg_client.h"
#include "pdf/cos/pdf_copy.h"
#include "marks_replacer/xmr_attributes.h"

using JDF::KElement;
using JDF::WString;

namespace {

// Ticket-named files are read only when they are local regular files.
bool approvalIsLocalFile(const WString& path) {
    if (path.empty() || path.indexOf(u"://") >= 0)
        return false;
    struct stat st {};
    return ::stat(path.getUTF8().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file embedded as a PDF must be one.
bool approvalIsPDF(const WString& path) {
    std::FILE* f = std::fopen(path.getUTF8().c_str(), "rb");
    if (!f)
        return false;
    char head[1024] = {};
    const size_t n = std::fread(head, 1, sizeof head - 1, f);
    std::fclose(f);
    // The header may follow a little leading garbage, as readers allow.
    return std::string_view(head, n).find("%PDF-") != std::string_view::npos;
}

// Ends a copy run that a split left open.
void approvalEndCopyRun() {
    if (pdfCopyCacheOpen())
        pdfEndCopyCache();
}

} // namespace

int MarksReplacer::insert3DPreviews() {
    constexpr const char* kName = "MarksReplacer::insert3DPreviews";
    DBG_TRACE_SCOPE(kName);
    if (m_assembly.isNull() || m_articleIDs.empty() || !m_PDFSheet)
        return XMR_OK;
    const std::vector<JDF::JDFResource> leaves = JDF::JDFResource(m_assembly).GetLeaves();
    std::vector<WString> inserted;
    for (const WString& article : m_articleIDs) {
        for (const JDF::JDFResource& leaf : leaves) {
            for (const WString& id : xmr::splitBlanks(leaf.GetInheritedAttribute(u"AssemblyIDs"))) {
                if (id != article)
                    continue;
                const KElement preview = leaf.GetElement(u"Preview");
                if (preview.isNull() || !preview.HasAttribute(u"URL"))
                    continue;
                const WString url = preview.GetAttribute(u"URL");
                if (std::find(inserted.begin(), inserted.end(), url) != inserted.end())
                    continue;
                WString path;
                if (!urlToPath(url, path))
                    path.clear();
                if (!approvalIsLocalFile(path)) {
                    auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.InFile.NotFound", 4, path);
                    return XMR_FILE_MISSING;
                }
                if (!approvalIsPDF(path) ||
                    !m_PDFSheet->embedFile(FilePath(path.getUTF8().c_str()), "3D-Preview",
                                           "application/PDF", nullptr, nullptr)) {
                    auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.File.Open", 4, path);
                    return XMR_FILE_MISSING;
                }
                DBG_TRACE(DBG::LEVEL_INFO, kName, "Inserted 3D-Preview: " << path);
                inserted.push_back(url);
            }
        }
    }
    return XMR_OK;
}

bool MarksReplacer::checkFileSizeForApproval(const char* path) {
    DBG_TRACE_SCOPE("MarksReplacer::checkFileSizeForApproval");
    if (m_approvalParams.isNull() || !path)
        return true;
    const WString policy = m_approvalParams.GetAttribute(u"KVX:RemoteFileSizePolicy");
    if (!m_approvalParams.HasAttribute(u"KVX:RemoteFileSizePolicy") || policy == "OK" ||
        !m_approvalParams.HasAttribute(u"KVX:RemoteFileSizeLimit"))
        return true;
    // The limit in megabytes, in 64 bits so large limits do not wrap.
    const long long limit =
        static_cast<long long>(m_approvalParams.GetAttribute(u"KVX:RemoteFileSizeLimit")
                                   .toIntegerStrict()) *
        1048576LL;
    struct stat st {};
    if (::stat(path, &st) != 0 || static_cast<long long>(st.st_size) <= limit)
        return true;
    if (policy == "Warning") {
        auditMessage(__FILE__, __LINE__, u"ApprovalFileSizeLimit", 3, WString(path));
        return true;
    }
    if (policy == "Error") {
        auditMessage(__FILE__, __LINE__, u"ApprovalFileSizeLimit", 4, WString(path));
        return false;
    }
    return true;
}

void MarksReplacer::setApprovalPageParams(
    PDFTool& form, const std::wstring& path,
    const std::vector<std::pair<WString, WString>>& partMap, const std::vector<int>& pages,
    int splitIndex) {
    DBG_TRACE_SCOPE("MarksReplacer::setApprovalPageParams");
    (void)partMap;
    // A file of the imposed surfaces that lists its pages speaks of the surfaces behind them.
    const bool singleSurface = !pages.empty() && m_sequenceType == "SendImposedPDF";
    std::vector<std::string> names = {"KVXcdmsurl",           "KVXJobURL",
                                      "EmailReplyAddress",    "EmailSubject",
                                      "EmailTransfer",        "EmailCcAdr",
                                      "EmailBCcAdr",          "LayoutIdentification",
                                      "KVXOriginalFileName",  "KVXPartMap",
                                      "KVXCustomerJobNameValue", "KVXCustomerOrderIdValue"};
    std::vector<WString> values(names.size());
    values[1] = m_productFileName;
    // Reply addresses: the e-mail channels of the messaging parameters' ReplyTo.
    WString reply;
    const KElement replyTo =
        m_messagingParams.isNull() ? KElement() : m_messagingParams.GetElement(u"KVX:ReplyTo");
    if (!replyTo.isNull())
        for (const KElement& channel : replyTo.GetChildElements(u"ComChannel")) {
            const WString locator = channel.GetAttribute(u"Locator");
            if (channel.GetAttribute(u"ChannelType") != "Email" || locator.empty())
                continue;
            if (!reply.empty())
                reply += ", ";
            reply += locator;
        }
    values[2] = reply;
    WString subject = getMessageText(u"RemoteProofEmailSubject", u"RemoteProofEmailSubject") +
                      " " + getMessageText(u"JobCode", u"JobCode") + " = " + m_jobID;
    if (!m_productName.empty())
        subject += ", " + getMessageText(u"JobName", u"JobName") + " = " + m_productName;
    std::u16string escaped;
    for (char16_t c : subject.str())
        escaped += c == u'&' ? std::u16string(u"%26") : std::u16string(1, c);
    values[3] = WString(escaped);
    values[4] = u"true";
    WString ids = m_surfaceIDList;
    if (singleSurface) {
        ids.clear();
        for (int page : pages) {
            const auto found = m_pageSurfaces.find(page);
            if (found != m_pageSurfaces.end())
                ids += found->second.layoutID + ",";
        }
    }
    if (!ids.empty())
        ids = ids.substr(0, ids.length() - 1);
    values[7] = ids;
    WString url;
    if (!m_Path2URLCB || !m_Path2URLCB(WString(path), url, m_Path2URLData)) {
        std::wstring p = m_outputFileText.getWide();
        std::replace(p.begin(), p.end(), L'\\', L'/');
        url = WString(L"file://" + p);
    }
    values[8] = url;
    WString parts;
    const KElement pool = m_node.isNull() ? KElement() : m_node.GetElement(u"AncestorPool");
    if (singleSurface) {
        for (int page : pages) {
            const auto found = m_pageSurfaces.find(page);
            if (found == m_pageSurfaces.end())
                continue;
            WString one;
            for (const auto& [key, value] : found->second.partMap) {
                if (!one.empty())
                    one += ";";
                one += key + "=" + value;
            }
            parts += one + ",";
        }
    } else if (!pool.isNull())
        for (const KElement& part : pool.GetChildElements(u"Part")) {
            WString one;
            for (const WString& key : part.GetAttributeNames()) {
                if (!one.empty())
                    one += ";";
                one += key + "=" + part.GetAttribute(key);
            }
            parts += one + ",";
        }
    if (!parts.empty() && parts.substr(parts.length() - 1) == ",")
        parts = parts.substr(0, parts.length() - 1);
    // One of several split files says which one it is.
    if (splitIndex >= 1)
        parts += WString((parts.empty() ? std::string() : std::string(";")) + "Split=" +
                         std::to_string(splitIndex));
    values[9] = parts;
    values[10] = m_customerJobName;
    values[11] = m_customerOrderID;
    if (!pages.empty()) {
        std::string list;
        for (size_t i = 0; i < pages.size(); ++i)
            list += (i ? "," : "") + std::to_string(pages[i]);
        names.emplace_back("PagesOriginal");
        values.emplace_back(list);
    }
    std::vector<const char*> fieldNames;
    std::vector<std::u16string> fieldValues;
    for (size_t i = 0; i < names.size(); ++i) {
        fieldNames.push_back(names[i].c_str());
        fieldValues.emplace_back(values[i].str());
    }
    form.setFieldValues(0, static_cast<int>(names.size()), fieldNames.data(), fieldValues.data());
}

bool MarksReplacer::insertApprovalPage(const std::vector<std::pair<WString, WString>>& partMap) {
    constexpr const char* kName = "MarksReplacer::insertApprovalPage";
    DBG_TRACE_SCOPE(kName);
    m_approvalList.clear();
    if (m_approvalParams.isNull() || !m_PDFSheet)
        return true;
    PDFSheet& sheet = *m_PDFSheet;
    std::unique_ptr<PDFTool> form;
    std::unique_ptr<PDFTool> split;
    AnyInfo info;
    try {
        const int64_t sheetSize = sheet.estimateFileSize();
        const WString policy = m_approvalParams.GetAttribute(u"KVX:RemoteFileSizePolicy");
        const int64_t limit =
            static_cast<int64_t>(xmr::intOr(m_approvalParams, u"KVX:RemoteFileSizeLimit", 0)) *
            1048576LL;
        int64_t formSize = 0;
        const KElement formFile = m_approvalParams.GetElement(u"FileSpec");
        if (!formFile.isNull() && formFile.HasAttribute(u"ResourceUsage") &&
            formFile.HasAttribute(u"URL") &&
            formFile.GetAttribute(u"ResourceUsage") == "KVX:AcceptanceForm") {
            WString path;
            if (!urlToPath(formFile.GetAttribute(u"URL"), path))
                path.clear();
            // The form must be a local PDF file.
            if (!approvalIsLocalFile(path) || !approvalIsPDF(path)) {
                auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.InFile.NotFound", 4, path);
                throw XMR_Exception(XMR_FILE_MISSING);
            }
            form = std::make_unique<PDFTool>(FilePath(path.getWide().c_str()), FilePath(),
                                             FilePath(m_tempDir.c_str()), &info, nullptr,
                                             nullptr, FilePath());
            if (info.hasErrors() || !form->getPDDoc()) {
                auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.File.Open", 4, path);
                throw XMR_Exception(XMR_FILE_MISSING);
            }
            formSize = form->getFileSize();
        }
        const bool splitNeeded =
            (m_sequenceType == "SendBookletPDF" || m_sequenceType == "SendImposedPDF") &&
            (policy == "Warning" || policy == "Error") && limit != 0 &&
            limit < sheetSize + 5120 + formSize;
        const int32_t n = sheet.numPages();
        const auto appendForm = [&](PDFTool& target) {
            if (!form)
                return;
            target.addPage(form.get(), 0, form->numPages() - 1, nullptr, nullptr,
                           PDFTool::kOwnCopyCache);
            target.setOpenActionFit(target.numPages() - 1);
        };
        if (!splitNeeded) {
            if (form) {
                std::vector<int> pages;
                if (m_sequenceType == "SendBookletPDF")
                    for (int32_t i = 0; i < n; ++i)
                        pages.push_back(i);
                setApprovalPageParams(*form, m_outputFileText.getWide(), partMap, pages, -1);
                appendForm(sheet);
            }
            return true;
        }
        const FilePath output(m_outputFileText.getWide().c_str());
        const std::wstring folder = output.getDirectory().wide();
        FilePath base = output.getFileName();
        const std::wstring fullName = base.wide();
        base.removeExtension();
        const std::wstring name = base.wide();
        const std::wstring extension = fullName.substr(name.size());
        int counter = 0;
        int started = 0;
        std::wstring splitPath;
        std::vector<int> pages;
        const auto finish = [&](int index) {
            approvalEndCopyRun();
            if (form) {
                setApprovalPageParams(*form, splitPath, partMap, index < 0 ? std::vector<int>() : pages,
                                      index);
                appendForm(*split);
            }
            split->save(PDFTool::Save::Full);
            if (info.hasErrors())
                throw XMR_Exception(XMR_SHEET_ERRORS);
            m_approvalList.push_back({splitPath, pages});
            split.reset();
            DBG_TRACE(DBG::LEVEL_INFO, kName, "splitted file: " << WString(splitPath));
        };
        for (int32_t i = 0; i < n; ++i) {
            if (!split) {
                ++started;
                counter = makePathname(nullptr, folder.c_str(), name.c_str(), extension.c_str(),
                                       &splitPath, counter + 1);
                split = std::make_unique<PDFTool>(FilePath(), FilePath(splitPath.c_str()),
                                                  FilePath(m_tempDir.c_str()), &info, nullptr,
                                                  nullptr, FilePath());
                if (info.hasErrors() || !split->getPDDoc()) {
                    auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.File.Create", 4,
                                 WString(splitPath));
                    throw XMR_Exception(XMR_FILE_MISSING);
                }
                pages.clear();
            }
            split->addPage(&sheet, i, i, nullptr, nullptr, {.open = pages.empty()});
            int32_t first = i, second = i;
            pages.push_back(sheet.getSheetOrder(i, &first, &second) ? first : i);
            if (limit < split->estimateFileSize() + 5120 + formSize) {
                if (split->numPages() >= 2) {
                    split->deletePages(split->numPages() - 1, split->numPages() - 1);
                    pages.pop_back();
                    finish(started);
                    --i; // the page goes to the next file
                    continue;
                }
                DBG_TRACE(DBG::LEVEL_INFO, kName,
                          "File size of " << WString(splitPath) << " exceeds limit!");
                auditMessage(__FILE__, __LINE__, u"ApprovalFileSizeLimit",
                             policy == "Error" ? 4 : 3, WString(splitPath));
                if (policy == "Error")
                    throw XMR_Exception(XMR_APPROVAL_FAILED);
                if (i + 1 < n) {
                    finish(started);
                    continue;
                }
            }
            if (i + 1 == n)
                finish(started < 2 && m_approvalList.empty() ? -1 : started);
        }
        return true;
    } catch (const XMR_Exception&) {
        approvalEndCopyRun();
        split.reset();
        for (const SplitFileRecord& r : m_approvalList)
            if (std::remove(FilePath(r.path.c_str()).narrow().c_str()) == 0)
                DBG_TRACE(DBG::LEVEL_INFO, kName,
                          "Splitted file " << WString(r.path) << " was removed!");
        m_approvalList.clear();
        return false;
    }
}
