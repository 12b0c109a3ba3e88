// Approval output of the marks replacer: the 3D previews of the sheet's articles and the file
// size check of a written sheet file.
#include "marks_replacer/marks_replacer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "infra/dbg_client.h"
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
