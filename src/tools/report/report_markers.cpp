// The report tool's document markers and the relinking of report PDFs.
#include "tools/report/report_markers.h"

#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/tool_factories.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "toolui/acrobat_events.h"

namespace {

int markerVersion(AVDoc doc, const char* marker) {
    if (!IsValidDocument(doc))
        return 0;
    PDDoc pd = AVDocGetPDDoc(doc);
    if (!pd)
        return 0;
    // Declared ahead of the exception frame because it is returned after it. The handler sets it
    // back to 0, so a failure part way through the digits never yields a half-read number.
    int value = 0;
    DURING
    PageHolder page(pd, 0);
    CosObj version = dictGet(dictGet(dictGet(page.obj(), "KRVS_Tools"), marker), "Version");
    if (CosObjGetType(version) == CosString) {
        ASTArraySize n = 0;
        const char* bytes = CosStringValue(version, &n);
        for (ASTArraySize i = 0; bytes && i < n && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
            value = value * 10 + (bytes[i] - '0');
    }
    HANDLER
    value = 0;
    END_HANDLER
    return value;
}

// The run identifier of a document object: -1 without one; unset (-2) when it did not open
// or is of the wrong kind.
constexpr int kMarkerUnset = -2;

int markerRunId(PDFTool& tool, AnyInfo& info, bool wantReport) {
    if (info.hasErrors())
        return kMarkerUnset;
    // The previous document must not be a report and the report must be one. A mismatch gives -2,
    // which the caller never pairs, whereas -1 on both sides can still pair through a broken link.
    if (tool.hasInformer(nullptr) != wantReport)
        return kMarkerUnset;
    return tool.getPrivateDocInt(-1, "PrfID");
}

void markerLink(AVDoc front, AVDoc previous, const char* tempFolder) {
    RelinkReportDocument(front, previous, tempFolder);
}

// The lambda runs during static initialisation, so the hooks are registered without an explicit
// call.
const bool gMarkersRegistered = [] {
    ReportDocumentHooks hooks;
    hooks.reportVersion = &GetReportVersion;
    hooks.link = &markerLink;
    RegisterReportDocumentHooks(hooks);
    return true;
}();

} // namespace

int GetReportVersion(AVDoc doc) {
    return markerVersion(doc, "Report");
}

int GetInformerVersion(AVDoc doc) {
    return markerVersion(doc, "Informer");
}

bool RelinkReportDocument(AVDoc report, AVDoc previous, const char* workFolder) {
    if (!report || !previous || report == previous || !IsValidDocument(report) ||
        !IsValidDocument(previous))
        return false;
    PDDoc reportPD = AVDocGetPDDoc(report), previousPD = AVDocGetPDDoc(previous);
    if (!reportPD || !previousPD)
        return false;
    const FilePath work(workFolder ? workFolder : "");
    bool written = false;
    DURING
    int previousId = kMarkerUnset, reportId = kMarkerUnset;
    {
        // The inner scope ends the first tool before the second is made. The info object precedes
        // the tool that is given its address, so it is destroyed after it.
        AnyInfo info;
        PDFTool tool(previousPD, work, &info, nullptr, nullptr, FilePath());
        previousId = markerRunId(tool, info, false);
    }
    std::string link;
    AnyInfo info;
    PDFTool tool(reportPD, work, &info, nullptr, nullptr, FilePath());
    reportId = markerRunId(tool, info, true);
    const bool hasLink = reportId != kMarkerUnset && tool.getInformerFile(link);
    bool together = false;
    // Identifiers 7 and 7 belong together, 7 and -1 do not. For -1 and -1 a link to a file that
    // still exists is left alone.
    if (previousId == -1 && reportId == -1)
        together = hasLink && !FilePath(link.c_str()).exists();
    else
        together = previousId != kMarkerUnset && previousId == reportId;
    std::string folder, name;
    if (together && PDFTool::getDocFilePath(previousPD, &folder, &name) && !name.empty()) {
        const bool unnumbered = previousId == -1 && reportId == -1;
        // The size test guards the unsigned subtraction: link "/a/b/in.pdf" and name "in.pdf" are
        // compared from position 11 - 6 = 5.
        const bool sameName = link.size() >= name.size() &&
                              link.compare(link.size() - name.size(), name.size(), name) == 0;
        const std::string full =
            (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name;
        if ((!unnumbered || sameName) && FilePath(full.c_str()).exists() && link != full) {
            // Read before the link is written, because the flag is cleared afterwards only if the
            // report had no unsaved changes of its own.
            const bool wasModified = (PDDocGetFlags(reportPD) & PDDocNeedsSave) != 0;
            written = tool.setInformerFile(FilePath(full.c_str()), PDFTool::ReportLinks::Left);
            if (!wasModified)
                PDDocClearFlags(reportPD, PDDocNeedsSave);
        }
    }
    HANDLER
    written = false;
    END_HANDLER
    return written;
}
