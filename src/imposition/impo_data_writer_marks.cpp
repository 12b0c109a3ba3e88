// The marks pass: every mark document of a job created by the marks generator, each under a
// guard of its own that turns any failure into one exception naming the file. Mark files are
// written only inside the mark-file folder.
#include "imposition/impo_data_sets.h"

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "infra/os_utils.h"
#include "jobticket/up_exception.h"

namespace RIRI {

namespace {

constexpr const char* kMarksName = "ImpoDataWriter::put";


// The mark file stays inside the folder: a name that climbs out of it, or one in another
// folder, is reduced to its file name there.
OSPath confinedMarkFile(const OSPath& file, const OSPath& folder) {
    const std::wstring& p = file.getPath();
    const std::wstring& f = folder.getPath();
    const bool inside = !f.empty() && p.size() > f.size() && p.compare(0, f.size(), f) == 0 &&
                        (p[f.size()] == L'/' || f.back() == L'/');
    if (inside && !hasParentStep(p))
        return file;
    std::wstring name = file.getFileName();
    if (name.empty() || name == L"..")
        name = L"mark.pdf";
    OSPath out(f.empty() ? OSPath::getTempPath() : folder);
    out.append(name);
    return out;
}

} // namespace

void ImpoDataWriter::createMarkFile(ImpoFileRef& file, const ImpoDataRec& params,
                                    const JobDataRec& job, ImpoOutputRec& result,
                                    bool layoutForm) {
    if (file.localPath.getPath().empty())
        return;
    const bool pdfMark = file.pdfMarkIndex >= 0;
    if (!pdfMark && (file.markType < 0 || file.markType > 9))
        return;
    KvPDF_Writer& w = writer();
    const ImpoLayoutParams& layout = params.PrintLayout;
    const ImpoMarksParams& marks = layout.Marks;
    const JDF::WString colour(marks.marksColor.empty() ? std::wstring(L"All") : marks.marksColor);
    file.localPath = confinedMarkFile(file.localPath, markFileFolder);
    try {
        JDF::WString name(file.localPath.getPath());
        w.RemoveFileAndSetupNewFileName(name, true);
        file.localPath = OSPath(name.getWide());
        bool made = true;
        if (pdfMark) {
            ImpoMarkRec mark = impoAt(marks.vPDFMarks, file.pdfMarkIndex);
            if (!w.CreatePDFMarkFromFile(file.pdfMarkIndex, &file, mark.file, result,
                                         layout.backOnFront != 0,
                                         params.templateCreationMode != 0)) {
                DBG_TRACE(DBG::LEVEL_ERROR, kMarksName,
                          "CreatePDFMarkFromFile failed to open: " << mark.file);
                throw std::runtime_error("CreatePDFMarkFromFile failed to open");
            }
            int32_t front = 0, back = 0;
            if (!w.CreatePDFMark(file.pdfMarkIndex, &file, mark, result, layout.backOnFront != 0,
                                 !marks.DynamicMarks.url.empty(), layout.pageProofer,
                                 layout.ExposingWindow, job.vDocuments, front, back, false,
                                 marks.DynamicMarks.url, job.jobTicketPath.getPath())) {
                DBG_TRACE(DBG::LEVEL_ERROR, kMarksName, "CreatePDFMark failed!");
                throw std::runtime_error("CreatePDFMark failed!");
            }
        } else {
            switch (file.markType) {
            case 0:
                made = w.CreateCutMark(&file, marks.cutMarkOWL[1], marks.cutMarkOWL[2], colour);
                break;
            case 1: {
                int32_t fl = 0, bl = 0;
                double fw = 0, ft = 0, bw = 0, bt = 0;
                made = w.CreateVariableTextMark(layout.pageProofer != 0, &file, std::wstring(),
                                                marks.InfoText, layout.ExposingWindow,
                                                &marks.InfoText.Content.backSuffix, result,
                                                layout.backOnFront != 0, fl, bl, fw, ft, bw, bt,
                                                job, colour.getWide(), true) != 0;
                break;
            }
            case 2:
                made = w.CreateVariableColorBar(&file, result, marks.ColorBar,
                                                layout.backOnFront != 0, job);
                break;
            case 3:
                made = w.CreateVariableColorPickerMark(&file, result, marks.ColorPickerStrip,
                                                       layout.backOnFront != 0);
                break;
            case 4:
                made = w.CreateRegisterMark(&file, marks, colour);
                break;
            case 5:
                made = w.CreateSheetLayMark(&file, marks.sheetLayOWL[1], marks.sheetLayOWL[2],
                                            colour);
                break;
            case 6:
                made = w.CreateCutBlockCutMark(&file, marks.cutblockCutMarkOWL[1],
                                               marks.cutblockCutMarkOWL[2], colour);
                break;
            case 7:
                made = w.CreateFoldMark(&file, marks.foldMarkOWL[1], marks.foldMarkOWL[2], colour);
                break;
            case 8:
                made = w.CreateCollatingMark(&file, marks.collatingMarkOWL[2],
                                             marks.collatingMarkOWL[2], colour);
                break;
            default:
                made = w.CreatePullLayMark(&file, marks.PullLay, colour);
                break;
            }
        }
        if (!made)
            throw std::runtime_error("the mark file was not saved");
        push_back_CreatedContentFile(file);
        if (layoutForm) {
            file.Details.texts[2] = file.localPath.getDirectory();
            file.Details.texts[1] = file.localPath.getFileName();
            JDF::WString url(file.localPath.getPath());
            KvPDF_Base::PlatformPath2URL(url);
            file.Details.texts[0] = url.getWide();
        }
    } catch (...) {
        throwEngineError(L"Unable to create variable mark file at: " + file.localPath.getPath(),
                         kMarksName, __LINE__);
    }
}

int32_t ImpoDataWriter::put(const OSPath& path, const ImpoDataRec& params, const JobDataRec& job,
                            ImpoOutputRec& result, bool first, bool second) {
    DBG_TRACE_SCOPE(kMarksName);
    (void)first, (void)second;
    OSSingleLock lock(writerLock(), true);
    if (!path.getPath().empty()) {
        ImpoDataRec copy = params;
        put(path, copy, job, false, true);
    }
    DBG_TRACE(DBG::LEVEL_TEST, kMarksName, "Creating and Updating (variable) Mark Documents...");
    if (markFileFolder.getPath().empty())
        markFileFolder = params.PrintLayout.outputPath.getPath().empty()
                             ? OSPath::getTempPath()
                             : params.PrintLayout.outputPath;
    if (params.impoMethod == 2) {
        std::vector<ImpoFileRef> files = params.Template.Data.vFiles;
        for (ImpoFileRef& f : files)
            if (f.pdfMarkIndex < 0 && f.markType >= 1 && f.markType <= 9)
                createMarkFile(f, params, job, result, false);
    } else {
        std::vector<ImpoFileRef> files = params.PrintLayout.vReferencedFiles;
        for (ImpoFileRef& f : files)
            createMarkFile(f, params, job, result, true);
        result.vFiles = files;
        result.numFiles = static_cast<int32_t>(files.size());
    }
    return 1;
}

} // namespace RIRI
