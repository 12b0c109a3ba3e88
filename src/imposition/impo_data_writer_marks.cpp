// The marks step of the result writer. With a ticket path it writes the mark-document
// references into that ticket; with an empty path it makes every variable mark document of
// the job under a free name, each under a guard of its own that turns any failure into one
// exception naming the document, registers what it made and moves the layout for the marks.
#include "imposition/impo_data_sets.h"

#include "imposition/impo_layout_update.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "infra/os_utils.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/up_exception.h"

namespace RIRI {

namespace {

constexpr const char* kMarksName = "ImpoDataWriter::put";

std::wstring impoMarkURL(const std::wstring& path) {
    JDF::WString url(path);
    KvPDF_Base::PlatformPath2URL(url);
    return url.getWide();
}

// The next page offset of the running page sequence of the created documents.
int32_t impoNextPageOffset(const std::vector<ImpoFileRef>& created) {
    if (created.empty())
        return 0;
    const ImpoFileRef& last = created.back();
    return last.spareInts[1] + last.spareInt - last.spareInts[0] + 1;
}

// A destination stays inside the marks folder when one is set; without one it may lie
// anywhere but must not climb with "..". Otherwise it is reduced to its file name there.
OSPath impoConfinedMarkFile(const OSPath& file, const OSPath& folder) {
    const std::wstring& p = file.getPath();
    const std::wstring& f = folder.getPath();
    if (f.empty() && !hasParentStep(p))
        return file;
    const bool inside = !f.empty() && p.size() > f.size() && p.compare(0, f.size(), f) == 0 &&
                        (p[f.size()] == L'/' || f.back() == L'/');
    if (inside && !hasParentStep(p))
        return file;
    std::wstring name = file.getFileName();
    if (name.empty() || name == L"..")
        name = L"mark.pdf";
    return OSPath(f.empty() ? ImpoDataParser::privateFolder() : folder, name);
}

bool impoParameterKind(int32_t kind) {
    return kind >= 0 && kind <= 9;
}

bool impoBothFormsKind(int32_t kind) {
    return kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 9 || kind == 5;
}

// Turns any failure of one mark document into the engine's exception naming it. The name the
// document took goes again with it (an empty or half-made file, in the marks folder or the
// private one), unless the file under it was there before the document was begun.
template <class F>
void impoGuardMarkFile(KvPDF_Writer& w, const ImpoFileRef& e, F work) {
    const std::wstring begun = e.localPath.getPath();
    const bool existed = !begun.empty() && OSPath(begun).exists();
    const auto release = [&] {
        const std::wstring taken = e.localPath.getPath();
        if (!taken.empty() && (taken != begun || !existed))
            w.deleteCreatedFile(e.localPath.nativePath());
    };
    try {
        work();
    } catch (const MarkFileException&) {
        // A PDF mark's own file is named as the job names it: the working copy is nothing
        // the user knows of.
        release();
        throw;
    } catch (const UPException&) {
        release();
        throwEngineError(L"Unable to create variable mark file at: " + e.localPath.getPath(),
                         kMarksName, __LINE__);
    } catch (const std::exception& inner) {
        DBG_TRACE(DBG::LEVEL_ERROR, kMarksName, inner.what());
        release();
        throwEngineError(L"Unable to create variable mark file at: " + e.localPath.getPath(),
                         kMarksName, __LINE__);
    } catch (...) {
        release();
        throwEngineError(L"Unable to create variable mark file at: " + e.localPath.getPath(),
                         kMarksName, __LINE__);
    }
}

// A PDF mark whose file cannot be opened, named by its number (from 1) and its file as the job
// gives it, a file URL as its path.
[[noreturn]] void impoThrowMarkFile(int32_t markIndex, const std::wstring& given,
                                    const char* function, int line) {
    std::wstring file = KvJDF_URL2Path(JDF::WString(given)).getWide();
    if (file.empty())
        file = given;
    const std::wstring message = L"PDF mark " + std::to_wstring(markIndex + 1) + L": its file " +
                                 file + L" is missing or cannot be opened";
    DBG_TRACE(DBG::LEVEL_ERROR, function, message);
    throw MarkFileException(markIndex, file, OSUtils::toUtf8(message), function, line);
}

} // namespace

int32_t ImpoDataWriter::putMarks(const OSPath& path, ImpoDataRec& params, JobDataRec& job,
                                 ImpoOutputRec& result, Ticket ticket) {
    DBG_TRACE_SCOPE(kMarksName);
    OSSingleLock lock(writerLock(), OSSingleLock::Acquire::Now);
    if (path.getPath().empty())
        return putMarkFiles(params, job, result);
    DBG_TRACE(DBG::LEVEL_VERBOSE, kMarksName,
              "Writing imposition parameters to file: " << path.getPath());
    KvPDF_Writer& w = writer();
    // A ticket that cannot be opened is an error of the write: the result step after this one
    // would otherwise write into no ticket at all.
    if (!openTicketForWriting(w, path, KvPDF_Base::IfMissing::Create, kMarksName))
        throwEngineError(L"Missing Path to JTF for write access", kMarksName, __LINE__);
    putMarkDocuments(w, params, job, result);
    if (ticket == Ticket::LeftOpen)
        return 0;
    bool saved = false;
    try {
        saved = w.saveJT() != 0;
    } catch (...) {
        saved = false;
    }
    try {
        w.closeJT();
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_TEST, kMarksName,
                  "Unable to close JobTicket (Currently ImpoOut.jdf in use ?)");
    }
    if (!saved)
        throwEngineError(L"Unable to save JobTicket as " + path.getPath() + L" (Embedded ?)",
                         kMarksName, __LINE__);
    return 0;
}

int32_t ImpoDataWriter::putMarkFiles(ImpoDataRec& params, JobDataRec& job, ImpoOutputRec& result) {
    ImpoLayoutParams& L = params.PrintLayout;
    ImpoMarksParams& marks = L.Marks;
    const uint8_t colorInfo = marks.InfoText.Content.targetProfileOn;
    prepareInfoTextData(marks.InfoText.Content, &params, &job, &result);
    if (result.keepMarksInMemory)
        writer().marksToFiles = false;
    std::wstring colour = L"All";
    if (!marks.marksColor.empty())
        colour = marks.marksColor;
    else if (result.vColorants.size() == 1)
        colour = result.vColorants.front().name;
    const bool sortColours = job.Renderer.ColorantControl.vColorantOrderSeparationSpecs.empty();
    DBG_TRACE(DBG::LEVEL_TEST, kMarksName, "Creating and Updating (variable) Mark Documents...");
    if (params.impoMethod == 2) {
        putTemplateMarkFiles(params, job, result, colour, sortColours);
    } else if (params.impoMethod == 1) {
        const bool wanted = marks.markMode > 0 || !marks.InfoText.infoTextMethod.empty() ||
                            !marks.ColorBar.name.empty() || !marks.ColorPickerStrip.name.empty() ||
                            !marks.registerMarkPlacement.empty() || !marks.PullLay.type.empty() ||
                            !marks.vPDFMarks.empty();
        if (wanted)
            putParameterMarkFiles(params, job, result, colour, sortColours);
    }
    marks.InfoText.Content.targetProfileOn = colorInfo;
    return 1;
}

namespace {

// Surfaces whose colours are alike share one page of a colour bar or picker document, so the
// page a surface's strip shows is the one the writer gave it, not the surface's place in the
// result: the sheet output draws a mark's page by its ordinal.
void impoShowWrittenMarkPages(ImpoOutputRec& result, int32_t markKind) {
    auto visit = [&](ImpoSheetRec& sheet) {
        for (ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back})
            for (PlacedObjectRec& o : s->vPlacedObjects)
                if (o.markFlag != 0 && o.Details.markKind == markKind && o.Details.pageInFile >= 0)
                    o.ord = o.Details.pageInFile;
    };
    for (ImpoSheetRec& sheet : result.PrintLayout.Sig.vSheets)
        visit(sheet);
    for (ImpoSignatureRec& signature : result.PrintLayout.vSignatures)
        for (ImpoSheetRec& sheet : signature.vSheets)
            visit(sheet);
}

} // namespace

void ImpoDataWriter::createMarkFile(ImpoFileRef& e, ImpoDataRec& params, JobDataRec& job,
                                    ImpoOutputRec& result, const std::wstring& colour,
                                    bool sortColours) {
    KvPDF_Writer& w = writer();
    ImpoLayoutParams& L = params.PrintLayout;
    ImpoMarksParams& marks = L.Marks;
    const JDF::WString separation(colour);
    bool made = true;
    const auto backSide =
        L.backOnFront != 0 ? KvPDF_Writer::BackSide::OnFront : KvPDF_Writer::BackSide::Own;
    switch (e.markType) {
    case 1: {
        std::wstring backLabel = marks.InfoText.Content.backSuffix;
        if (L.spreadType == 1)
            backLabel.clear();
        int32_t frontLines = 0, backLines = 0;
        double frontWidth = 0, frontTop = 0, backWidth = 0, backTop = 0;
        OSPath fonts = L.MarksRef.path;
        fonts.append(L"CJKFonts.pdf");
        made = w.CreateVariableTextMark(L.pageProofer != 0 ? KvPDF_Writer::PageProof::On
                                                           : KvPDF_Writer::PageProof::Off,
                                        &e, fonts.getPath(), marks.InfoText, L.ExposingWindow,
                                        &backLabel, result, backSide, frontLines, backLines,
                                        frontWidth, frontTop, backWidth, backTop, job, colour,
                                        sortColours ? KvPDF_Writer::ColourOrder::Sorted
                                                    : KvPDF_Writer::ColourOrder::AsGiven) != 0;
        if (made && params.impoMethod == 1) {
            // The layout update takes the text's top as it stands on a page proof's sheet,
            // counted from the edge its position is measured from; the writer measures it on
            // the text's own page. Taken as it was measured, the page moved by the text's height
            // less its position and stood over the text.
            const double* at = marks.InfoText.position;
            const int axis = marks.InfoText.rotation == 1 ? 0 : 1;
            if (L.pageProofer && (marks.InfoText.rotation == 0 || marks.InfoText.rotation == 1)) {
                frontTop += std::max(at[axis], 0.0);
                backTop += std::max(at[axis + 2], 0.0);
            }
            impoMoveLayoutForInfoText(params, result, frontWidth, frontTop, backWidth, backTop);
        }
        break;
    }
    case 2:
        made = w.CreateVariableColorBar(&e, result, marks.ColorBar, backSide, job);
        if (made)
            impoShowWrittenMarkPages(result, 5);
        break;
    case 3:
        made = w.CreateVariableColorPickerMark(&e, result, marks.ColorPickerStrip, backSide);
        if (made)
            impoShowWrittenMarkPages(result, 7);
        break;
    case 4:
        made = w.CreateRegisterMark(&e, marks, separation);
        break;
    case 9:
        made = w.CreatePullLayMark(&e, marks.PullLay, separation);
        break;
    case 5:
        made = w.CreateSheetLayMark(&e, marks.sheetLayOWL[2], marks.sheetLayOWL[1], separation);
        break;
    case 0:
        made = w.CreateCutMark(&e, marks.cutMarkOWL[2], marks.cutMarkOWL[1], separation);
        break;
    case 6:
        made = w.CreateCutBlockCutMark(&e, marks.cutblockCutMarkOWL[2], marks.cutblockCutMarkOWL[1],
                                       separation);
        break;
    case 7:
        made = w.CreateFoldMark(&e, marks.foldMarkOWL[2], marks.foldMarkOWL[1], separation);
        break;
    case 8:
        made =
            w.CreateCollatingMark(&e, marks.collatingMarkOWL[2], result.collatingStep, separation);
        break;
    default:
        return;
    }
    // A document that was not saved is a failure of this mark, not a silent gap.
    if (!made)
        throw std::runtime_error("the mark document was not written");
}

void ImpoDataWriter::putTemplateMarkFiles(ImpoDataRec& params, JobDataRec& job,
                                          ImpoOutputRec& result, const std::wstring& colour,
                                          bool sortColours) {
    ImpoTemplateRef& T = params.Template;
    const bool embedded = T.Template.name == L"EmbeddedLayout";
    for (int32_t i = 0; i < T.Data.numFiles; ++i) {
        ImpoFileRef& e = impoAt(T.Data.vFiles, i);
        const std::wstring location =
            embedded ? e.path.getDirectory() : T.Template.path.getDirectory();
        e.Details.texts[2] = location;
        e.Details.texts[3] = location;
        if (!e.localPath.getPath().empty() && impoBothFormsKind(e.markType)) {
            e.localPath = impoConfinedMarkFile(e.localPath, marksFolder);
            impoGuardMarkFile(writer(), e, [&] {
                JDF::WString name(e.localPath.getPath());
                writer().RemoveFileAndSetupNewFileName(name, KvPDF_Writer::ExistingFile::Kept);
                e.localPath = OSPath(name.getWide());
                // The reference follows the free name the document got.
                e.Details.texts[0] = impoMarkURL(e.localPath.getPath());
                createMarkFile(e, params, job, result, colour, sortColours);
                e.spareInt = impoNextPageOffset(result.vCreatedFiles);
                push_back_CreatedContentFile(result.vCreatedFiles, e);
            });
        } else if (embedded) {
            e.Details.texts[1] = e.path.getFileName();
            const std::wstring base = e.path.getBaseName();
            if (base == L"data_Marks" || base == L"data_Marks.pdf") {
                e.spareInt = impoNextPageOffset(result.vCreatedFiles);
                push_back_CreatedContentFile(result.vCreatedFiles, e);
            }
        } else {
            e.Details.texts[1] = e.path.getPath();
        }
        DBG_TRACE(DBG::LEVEL_TEST, kMarksName,
                  "Mark Document fileRef.sFileName = "
                      << e.Details.texts[1] << ", fileRef.sFileLocation = " << e.Details.texts[2]);
    }
}

void ImpoDataWriter::putParameterMarkFiles(ImpoDataRec& params, JobDataRec& job,
                                           ImpoOutputRec& result, const std::wstring& colour,
                                           bool sortColours) {
    KvPDF_Writer& w = writer();
    ImpoLayoutParams& L = params.PrintLayout;
    const auto backSide =
        L.backOnFront != 0 ? KvPDF_Writer::BackSide::OnFront : KvPDF_Writer::BackSide::Own;
    const OSPath& parameterFile = L.markDocumentDirectory;
    const std::wstring parameterLocation = parameterFile.hasDirectoryAttribute()
                                               ? parameterFile.getPath() + L"/"
                                               : parameterFile.getDirectory();
    const std::wstring ticketFolder = job.jobTicketPath.getDirectory();
    for (int32_t i = 0; i < L.numReferencedFiles; ++i) {
        ImpoFileRef& e = impoAt(L.vReferencedFiles, i);
        bool resolved = false;
        if (e.pdfMarkIndex < 0) {
            e.Details.texts[2] = parameterLocation;
            e.Details.texts[3] = parameterLocation;
        } else if (!e.localPath.getPath().empty()) {
            // A PDF mark: from its file, or drawn from its text lines.
            std::wstring r = e.Details.texts[0];
            e.Details.texts[0] = impoMarkURL(e.Details.texts[0]);
            e.localPath = impoConfinedMarkFile(e.localPath, marksFolder);
            impoGuardMarkFile(w, e, [&] {
                ImpoMarkRec& m = impoAt(L.Marks.vPDFMarks, e.pdfMarkIndex);
                if (r.empty())
                    r = m.file; // the mark names its own file
                const std::wstring given = r;
                if (!m.Text.vLines.empty()) {
                    resolved = true;
                    r.clear();
                } else {
                    JDF::WString local;
                    if (!w.resolveURI(JDF::WString(r), JDF::WString(ticketFolder), local)) {
                        DBG_TRACE(DBG::LEVEL_ERROR, kMarksName, "Failed to resolve URI: " << r);
                        return;
                    }
                    r = local.getWide();
                    resolved = true;
                }
                JDF::WString name(e.localPath.getPath());
                w.RemoveFileAndSetupNewFileName(name, KvPDF_Writer::ExistingFile::Kept);
                e.localPath = OSPath(name.getWide());
                if (!r.empty()) {
                    if (!w.CreatePDFMarkFromFile(e.pdfMarkIndex, &e, r, result, backSide,
                                                 params.templateCreationMode != 0
                                                     ? KvPDF_Writer::TemplateCreation::On
                                                     : KvPDF_Writer::TemplateCreation::Off)) {
                        DBG_TRACE(DBG::LEVEL_ERROR, kMarksName,
                                  "CreatePDFMarkFromFile failed to open: " << r);
                        impoThrowMarkFile(e.pdfMarkIndex, given, kMarksName, __LINE__);
                    }
                    // A file the reader made for the mark goes once the mark has it; only
                    // files the writer registered are ever removed.
                    if (m.convertedFromImage && OSPath(r).isFile())
                        w.deleteCreatedFile(OSPath(r).nativePath());
                } else {
                    prepareInfoTextData(m.Text.Content, &params, &job, &result);
                    int32_t frontLines = 0, backLines = 0;
                    const auto dynamic = !params.templateCreationMode && result.viewMode != 1
                                             ? KvPDF_Writer::DynamicMarks::Filled
                                             : KvPDF_Writer::DynamicMarks::Left;
                    if (!w.CreatePDFMark(e.pdfMarkIndex, &e, m, result, backSide, dynamic,
                                         L.pageProofer, L.ExposingWindow, job.vDocuments,
                                         frontLines, backLines,
                                         sortColours ? KvPDF_Writer::ColourOrder::Sorted
                                                     : KvPDF_Writer::ColourOrder::AsGiven,
                                         L.Marks.DynamicMarks.url, job.jobTicketPath.getPath()))
                        throwEngineError(L"CreatePDFMark failed!", kMarksName, __LINE__);
                }
                e.spareInt = impoNextPageOffset(result.vCreatedFiles);
                push_back_CreatedContentFile(result.vCreatedFiles, e);
                e.Details.texts[2] = e.localPath.getDirectory();
                e.Details.texts[1] = e.localPath.getFileName();
                impoUpdateObjectBoxes(params, result);
            });
        }
        if (e.pdfMarkIndex < 0 && !e.localPath.getPath().empty() && impoParameterKind(e.markType)) {
            e.Details.texts[0] = impoMarkURL(e.localPath.getPath());
            e.localPath = impoConfinedMarkFile(e.localPath, marksFolder);
            impoGuardMarkFile(w, e, [&] {
                JDF::WString name(e.localPath.getPath());
                w.RemoveFileAndSetupNewFileName(name, KvPDF_Writer::ExistingFile::Kept);
                e.localPath = OSPath(name.getWide());
                createMarkFile(e, params, job, result, colour, sortColours);
                e.spareInt = impoNextPageOffset(result.vCreatedFiles);
                push_back_CreatedContentFile(result.vCreatedFiles, e);
                e.Details.texts[2] = e.localPath.getDirectory();
                e.Details.texts[1] = e.localPath.getFileName();
                e.Details.texts[0] = impoMarkURL(e.localPath.getPath());
                if (e.markType == 2)
                    impoMoveLayoutForControlStrip(params, result);
            });
        } else if (!resolved) {
            e.Details.texts[1] = e.path.getPath();
            // A stale document of an earlier write goes, when this writer made it.
            if (!e.localPath.getPath().empty())
                w.deleteCreatedFile(e.localPath.nativePath());
        }
        DBG_TRACE(DBG::LEVEL_TEST, kMarksName,
                  "Mark Document fileRef = " << e.Details.texts[2] << e.Details.texts[1]);
    }
    impoFitPageProofSheets(params, result);
}

} // namespace RIRI
