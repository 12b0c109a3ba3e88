// The imposer settings of the job: the maker's "KVX:ImposerParams" resource.
#include "marks_replacer/marks_replacer.h"

#include <sys/stat.h>

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jdf/jdf_number_list.h"
#include "marks_replacer/xmr_attributes.h"

using JDF::KElement;
using JDF::WString;

namespace {

// The OPC header is read from a local file only: a mapped path that still names a URL, or
// names no regular file, counts as missing.
bool xmrIsLocalFile(const WString& path) {
    if (path.empty() || path.indexOf(u"://") >= 0)
        return false;
    struct stat st {};
    return ::stat(path.getUTF8().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void MarksReplacer::getKVXImposerParams() {
    constexpr const char* kName = "MarksReplacer::getKVXImposerParams";
    DBG_TRACE_SCOPE(kName);
    const KElement r =
        m_jdfUtil.getLinkedResource(m_node, u"KVX:ImposerParams", WString(), WString());
    if (r.isNull())
        return;
    xmr::takeText(r, u"KVX:FilenameForPreview", m_filenameForPreview);
    xmr::flagTrue(r, u"KVX:DrawPageClips", m_drawPageClips);
    m_pageClipLineWidth = xmr::jdfReal(r, u"KVX:PageClipLineWidth", 0.2);
    m_pageClipDashed =
        xmr::jdfBool(r, u"KVX:PageClipDashed", xmr::IfUnset::True) ? m_pageClipLineWidth * 10 : 0;
    m_drawTrimBox = xmr::jdfBool(r, u"KVX:DrawTrimBox", xmr::IfUnset::False);
    m_drawMediaBox = xmr::jdfBool(r, u"KVX:DrawMediaBox", xmr::IfUnset::False);
    xmr::flagTrue(r, u"KVX:RemoveHighResolutionImages", m_removeHighResImages);
    xmr::flagTrue(r, u"KVX:RemoveProofColor", m_removeProofColor);

    const KElement fileSpec = r.GetElement(u"FileSpec");
    if (!fileSpec.isNull() && fileSpec.HasAttribute(u"ResourceUsage") &&
        fileSpec.HasAttribute(u"URL") && fileSpec.GetAttribute(u"ResourceUsage") == "OPCHeader") {
        WString path;
        if (urlToPath(fileSpec.GetAttribute(u"URL"), path)) {
            m_resolvedPath = path;
            if (!xmrIsLocalFile(path)) {
                auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.InFile.NotFound", 3, path);
                m_resolvedPath.clear();
            }
        }
    }

    if (r.GetAttribute(u"KVX:ColorMarkVerbosity") == "Summary")
        m_colorMarkSummary = true;
    xmr::flagTrue(r, u"KVX:AutoMarks", m_autoMarks);
    m_marksDotArea = xmr::realOr(r, u"KVX:MarksDotArea", m_marksDotArea);
    xmr::flagTrue(r, u"KVX:ClipToPaperBox", m_clipToPaperBox);
    xmr::flagTrue(r, u"KVX:RemovePS", m_removePS);
    xmr::flagTrue(r, u"KVX:KnockoutProofColor", m_knockoutProofColor);

    m_inspectionLevel.clear();
    if (r.HasAttribute(u"KVX:ColorOutput")) {
        const WString v = r.GetAttribute(u"KVX:ColorOutput");
        if (v == "AllButDieLine")
            m_colorOutput = 1;
        else if (v == "DieLine")
            m_colorOutput = 4;
        else if (v == "AllButTransparent")
            m_colorOutput = 2;
        else if (v == "AllButDieLineTransparent")
            m_colorOutput = 3;
        else if (v == "InspectionLevel") {
            m_colorOutput = 5;
            m_inspectionLevel = r.GetAttribute(u"KVX:InspectionLevel");
        } else
            m_colorOutput = 0;
    }
    if (r.GetAttribute(u"KVX:PDFWriteSeparated") == "true")
        m_pdfWriteSeparated = 1;
    m_makeSeparations = xmr::jdfBool(r, u"KVX:MakeSeparations", xmr::IfUnset::False);

    if (r.HasAttribute(u"KVX:PageSize")) {
        const JDF::vWString parts = xmr::splitBlanks(r.GetAttribute(u"KVX:PageSize"));
        if (parts.size() < 2)
            throw JDF::IllegalArgumentException(u"KVX:PageSize needs a width and a height");
        m_pageSize = {parts[0].toDouble(), parts[1].toDouble()};
        xmr::flagTrue(r, u"KVX:PageSizeProportional", m_pageSizeProportional);
        xmr::flagTrue(r, u"KVX:PageSizeDoCenter", m_pageSizeDoCenter);
        if (m_pageSizeProportional || m_pageSizeDoCenter) {
            xmr::takeText(r, u"KVX:AdjustmentX", m_adjustmentX);
            xmr::takeText(r, u"KVX:AdjustmentY", m_adjustmentY);
            m_offsetFront = xmr::xyOr(r, u"KVX:OffsetFront", m_offsetFront);
            m_offsetBack = xmr::xyOr(r, u"KVX:OffsetBack", m_offsetBack);
        }
    }
    xmr::flagTrue(r, u"KVX:ProofColorToK", m_proofColorToK);

    WString policy = u"OK";
    if (m_sequenceType == "BookletProof")
        policy = u"Error";
    else if (m_sequenceType == "ImposePDF" || m_sequenceType == "SendImposedPDF" ||
             m_sequenceType == "SendBookletPDF")
        policy = u"Warning";
    m_transparencyPolicy = xmr::textOr(r, u"KVX:TransparencyPolicy", policy);
}
