// The result writer: the imposed result (layout, placed objects, marks layer) into a ticket
// file or an in-memory ticket, the parameter ticket through putToJDF, and the removal of a
// layout an earlier run wrote. Every write-out holds the process-wide writer lock.
#include "imposition/impo_data_sets.h"

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "infra/os_utils.h"
#include "jobticket/layout_modification_params.h"
#include "jobticket/up_exception.h"

namespace RIRI {

namespace {



// Opens the ticket the result goes into: the job's document reference, else the file.
void openResultTicket(KvPDF_Writer& w, const OSPath& path, JobDataRec& job, bool openTicket,
                      int openFlag, const char* name, const char* referenceText,
                      const char* fileText) {
    if (job.reference != nullptr) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, name, referenceText);
        if (!w.setJDFDoc(job.reference, path))
            throwEngineError(L"Unable to set JDF Document reference", name, __LINE__);
        if (!w.openJT(OSPath(), true))
            throwEngineError(L"Unable to setup result data for JDF Document reference", name,
                               __LINE__);
        return;
    }
    if (path.getPath().empty())
        throwEngineError(L"Neither JT path nor Document references were specified", name,
                           __LINE__);
    DBG_TRACE(DBG::LEVEL_VERBOSE, name, fileText << path.getPath());
    if (openTicket && !openTicketForWriting(w, path, openFlag != 0, name)) {
        DBG_TRACE(DBG::LEVEL_ERROR, name, "Missing Path to JTF for write access");
        DBG_TRACE(DBG::LEVEL_VERBOSE, name,
                  "(Currently only job ticket file support in this version)");
        throwEngineError(L"Missing Path to JTF for write access", name, __LINE__);
    }
}

} // namespace

OSCriticalSection& ImpoDataWriter::writerLock() {
    static OSCriticalSection lock;
    return lock;
}

void ImpoDataWriter::push_back_CreatedContentFile(const ImpoFileRef& file) {
    createdContentFiles.push_back(file);
}

// A ticket that cannot be saved is an error of the write-out: the caller learns it, and the
// file on disk stays as it was.
void ImpoDataWriter::saveAndClose(const OSPath& path, const char* function,
                                  const char* closeMessage) {
    KvPDF_Writer& w = writer();
    bool saved = false;
    try {
        saved = path.isFile() ? w.saveJT() != 0 : w.saveJTas(JDF::WString(path.getPath())) != 0;
    } catch (...) {
        saved = false;
    }
    try {
        w.closeJT();
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_TEST, function, closeMessage);
    }
    if (!saved)
        throwEngineError(L"Unable to save JobTicket as " + path.getPath(), function, __LINE__);
}

int32_t ImpoDataWriter::put(const OSPath& path, ImpoOutputRec& result, const ImpoDataRec& params,
                            JobDataRec& job, bool openTicket, int32_t optionA, int32_t optionB,
                            std::wstring markFolder, bool keepDocumentReference,
                            int32_t optionC) {
    constexpr const char* kName = "ImpoDataWriter::put";
    DBG_TRACE_SCOPE(kName);
    OSSingleLock lock(writerLock(), true);
    KvPDF_Writer& w = writer();
    openResultTicket(w, path, job, openTicket, 1, kName,
                     "Writing imposition result to JDF Document reference",
                     "Writing imposition result to file: ");
    markFileFolder = markFolder.empty() ? OSPath::getTempPath() : OSPath(markFolder);
    const std::wstring ticketFolder = w.getJT_MarkDocumentDirectory().getWide();
    // A folder the ticket names is taken only as a plain folder: no ".." step, not the root.
    if (!ticketFolder.empty() && markFolder.empty() && !hasParentStep(ticketFolder) &&
        ticketFolder != L"/") {
        folderURL = ticketFolder;
        markFileFolder = OSPath(ticketFolder);
    } else {
        JDF::WString url(markFileFolder.getPath());
        KvPDF_Base::PlatformPath2URL(url);
        folderURL = url.getWide();
    }
    put(w, result, params, job, optionA, optionB, markFileFolder.getPath(), optionC);
    if (keepDocumentReference)
        job.reference = w.jdfDoc;
    if (job.reference == nullptr && !path.getPath().empty())
        saveAndClose(path, kName, "Unable to close JobTicket (Currently ImpoOut.jtf in use ?)");
    return 1;
}

int32_t ImpoDataWriter::putToJDF(const OSPath& path, ImpoDataRec& params, const JobDataRec& job,
                                 bool parametersOnly, bool newTicket) {
    constexpr const char* kName = "ImpoDataWriter::putToJDF";
    DBG_TRACE_SCOPE(kName);
    OSSingleLock lock(writerLock(), true);
    if (path.getPath().empty()) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                  "(Currently only job ticket file support in this version)");
        throwEngineError(L"Missing Path to JTF for write access", kName, __LINE__);
    }
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Writing imposition parameters to file: " << path.getPath());
    try {
        if (newTicket || parametersOnly || !path.isFile()) {
            KvPDF_Writer& w = writer();
            w.newJDF(false);
            w.saveJDFas(path);
            w.closeJDF();
        }
        put(path, params, job, parametersOnly, true);
    } catch (...) {
        throwEngineError(L"Unable to pass input data to JTF", kName, __LINE__);
    }
    return 0;
}

int32_t ImpoDataWriter::putToJDF(const OSPath& path, ImpoOutputRec& result,
                                 const ImpoDataRec& params, JobDataRec& job, bool newTicket,
                                 bool marksFirst, int32_t optionB, bool keepDocumentReference,
                                 int32_t optionA, int32_t optionC) {
    constexpr const char* kName = "ImpoDataWriter::putToJDF";
    DBG_TRACE_SCOPE(kName);
    OSSingleLock lock(writerLock(), true);
    try {
        if (marksFirst)
            put(OSPath(), params, job, result, true, false);
        result.vFiles.clear();
        const ImpoTemplateData& t = params.Template.Data;
        for (int32_t i = 0; i < t.numFiles; ++i)
            result.vFiles.push_back(impoAt(t.vFiles, i));
        result.numFiles = t.numFiles;
        const ImpoLayoutParams& layout = params.PrintLayout;
        for (int32_t i = 0; i < layout.numReferencedFiles; ++i) {
            ImpoFileRef copy = impoAt(layout.vReferencedFiles, i);
            if (copy.pdfMarkIndex >= 0) {
                JDF::WString url(copy.localPath.getPath());
                KvPDF_Base::PlatformPath2URL(url);
                copy.Details.texts[0] = url.getWide();
            }
            result.vFiles.push_back(copy);
        }
        result.numFiles += layout.numReferencedFiles;
        if (job.reference != nullptr) {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Writing imposition result JDF Document reference");
        } else {
            if (path.getPath().empty())
                throwEngineError(L"Neither JT path nor Document references were specified",
                                   kName, __LINE__);
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Writing imposition result to file: " << path.getPath());
            if (newTicket) {
                writer().newJDF(false);
                writer().saveJDFas(path);
            }
        }
        put(path, result, params, job, true, optionA, optionB, layout.outputPath.getPath(),
            keepDocumentReference, optionC);
    } catch (...) {
        throwEngineError(L"Unable to write output data", kName, __LINE__);
    }
    return 0;
}

int32_t ImpoDataWriter::removeCreatedLayout(const OSPath& path, ImpoOutputRec& result,
                                            JobDataRec& job, bool openTicket) {
    constexpr const char* kName = "ImpoDataWriter::removeCreatedLayout";
    DBG_TRACE_SCOPE(kName);
    (void)result;
    KvPDF_Writer& w = writer();
    openResultTicket(w, path, job, openTicket, 0, kName,
                     "Removing imposition result from JDF Document reference",
                     "Removing imposition result from file: ");
    w.removeJT_createdLayout();
    if (job.reference == nullptr && !path.getPath().empty())
        saveAndClose(path, kName, "Unable to close JobTicket (Currently in use ?)");
    return 1;
}

int32_t ImpoDataWriter::put(KvPDF_Writer& w, ImpoOutputRec& result, const ImpoDataRec& params,
                            const JobDataRec& job, int32_t optionA, int32_t optionB,
                            const std::wstring& markFolder, int32_t optionC) {
    constexpr const char* kName = "ImpoDataWriter::put";
    DBG_TRACE_SCOPE(kName);
    (void)optionA, (void)optionB, (void)optionC;
    OSSingleLock lock(writerLock(), true);
    if (job.vDocuments.empty())
        switches[0] = false;
    LayoutModificationParams modification;
    const std::wstring name =
        result.PrintLayout.layoutName.empty() ? L"Layout" : result.PrintLayout.layoutName;
    if (!w.setJT_Layout(JDF::WString(name), true, modification, params.PrintLayout))
        return 1;
    const std::vector<ImpoSignatureRec>& signatures = result.PrintLayout.vSignatures;
    const int count = static_cast<int>(signatures.size());
    for (int s = 0; s < count; ++s) {
        w.setJT_Signature(s, JDF::WString(), count);
        const std::vector<ImpoSheetRec>& sheets = signatures[s].vSheets;
        for (std::size_t t = 0; t < sheets.size(); ++t) {
            const ImpoSheetRec& sheet = sheets[t];
            const double* r = sheet.Front.mediaBox;
            w.setJT_Sheet(int(t), r, WriterPaperMedia{}, r[2] - r[0], r[3] - r[1],
                          JDF::WString(sheet.Info.layoutName), sheet.sheetNumber);
            for (const ImpoSurfaceRec* surface : {&sheet.Front, &sheet.Back}) {
                if (surface->vPlacedObjects.empty())
                    continue;
                w.setJT_Surface(surface == &sheet.Front, surface->surfaceRect, -1);
                for (const PlacedObjectRec& po : surface->vPlacedObjects) {
                    if (!po.active)
                        continue;
                    const double trim[4] = {0, 0, 0, 0};
                    const bool mark = po.markFlag != 0;
                    // The clip rectangle is the one the sheet applied; the calculate method
                    // derives it from the cell, so it counts whenever it has an area.
                    const double* clip = po.clipRect;
                    const bool clipped = clip[0] < clip[2] && clip[1] < clip[3];
                    w.setJT_PlacedObject(mark ? 1 : 0,
                                         mark ? po.Details.pageInFile : po.Details.resolvedPage,
                                         po.ctm, 0, 0, clip, clipped, trim, -1, -1, JDF::WString());
                }
            }
        }
    }
    if (!result.vFiles.empty()) {
        OSPath layer(markFolder);
        layer.append(L"ImpoMarks.pdf");
        if (!w.createMarksPDF(result, JDF::WString(layer.getPath())))
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unable to create the marks layer " << layer.getPath());
    }
    return 1;
}

} // namespace RIRI
