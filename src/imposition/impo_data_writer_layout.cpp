// The result writer's ticket steps over an open ticket: the references of the job's mark
// documents, and the layout of the result (layout, APPE parameters, signatures, sheets,
// surfaces, placed objects with their content references, the audit, the marks layer and the
// references of the mark documents).
#include "imposition/impo_data_sets.h"

#include <cstdint>
#include <limits>

#include "imposition/impo_engine.h"
#include "imposition/impo_layout_modification.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "infra/os_utils.h"
#include "infra/staged_files.h"
#include "jobticket/up_exception.h"

using JDF::WString;

namespace RIRI {

namespace {

constexpr const char* kLayoutPut = "ImpoDataWriter::put";

bool isImpoFileURLSpelling(const std::wstring& text) {
    return text.rfind(L"file://", 0) == 0 || text.rfind(L"File://", 0) == 0 ||
           text.rfind(L"FILE://", 0) == 0;
}

std::wstring impoLayoutURL(const std::wstring& path) {
    WString url(path);
    KvPDF_Base::PlatformPath2URL(url);
    return url.getWide();
}

int32_t impoLayoutPageOffset(const std::vector<ImpoFileRef>& created) {
    if (created.empty())
        return 0;
    const ImpoFileRef& last = created.back();
    return last.spareInts[1] + last.spareInt - last.spareInts[0] + 1;
}

bool impoInputWantsMarks(const ImpoLayoutParams& L) {
    const ImpoMarksParams& m = L.Marks;
    return m.markMode > 0 || !m.InfoText.infoTextMethod.empty() || !m.ColorBar.name.empty() ||
           !m.ColorPickerStrip.name.empty() || !m.registerMarkPlacement.empty() ||
           !m.PullLay.type.empty() || !m.vPDFMarks.empty();
}

// The writer's working values of one layout write.
struct ImpoLayoutWrite {
    bool contentsCleared = false;
    int32_t contentsWritten = 0;
    int32_t marksLayerPage = 0;
};

} // namespace

bool ImpoDataWriter::cancelled() const {
    return pOwnerEngine && pOwnerEngine->cancel.load();
}

int32_t ImpoDataWriter::putMarkDocuments(KvPDF_Writer& jobTicket, ImpoDataRec& params,
                                         JobDataRec& job, ImpoOutputRec& result) {
    DBG_TRACE_SCOPE(kLayoutPut);
    OSSingleLock lock(writerLock(), true);
    ImpoLayoutParams& L = params.PrintLayout;
    prepareInfoTextData(L.Marks.InfoText.Content, &params, &job, &result);
    ImpoTemplateData& T = params.Template.Data;
    if (params.impoMethod == 2) {
        const std::wstring folder = params.Template.Template.path.getDirectory();
        for (int32_t i = 0; i < T.numFiles; ++i) {
            ImpoFileRef& e = impoAt(T.vFiles, i);
            e.Details.texts[2] = folder;
            e.Details.texts[3] = folder;
            const OSPath location(folder, e.path.getFileName());
            jobTicket.setJT_MarkDocument(i, WString(location.getPath()), e.spareInts[0],
                                         e.spareInts[1]);
            if (e.markType != -1 && !e.localPath.getPath().empty()) {
                e.spareInt = impoLayoutPageOffset(result.vCreatedFiles);
                push_back_CreatedContentFile(result.vCreatedFiles, e);
            }
        }
    }
    if (params.impoMethod == 1 && impoInputWantsMarks(L)) {
        const OSPath& parameterFile = L.markDocumentDirectory;
        for (int32_t i = 0; i < L.numReferencedFiles; ++i) {
            ImpoFileRef& e = impoAt(L.vReferencedFiles, i);
            if (e.pdfMarkIndex < 0) {
                e.Details.texts[2] = parameterFile.hasDirectoryAttribute()
                                         ? parameterFile.getPath() + L"/"
                                         : parameterFile.getDirectory();
                e.Details.texts[3] = e.Details.texts[2];
            } else {
                e.Details.texts[2] = OSPath(e.Details.texts[3]).getDirectory();
            }
            const OSPath location(e.Details.texts[2], e.path.getFileName());
            jobTicket.setJT_MarkDocument(i + T.numFiles, WString(location.getPath()),
                                         e.spareInts[0], e.spareInts[1]);
            if (e.markType != -1 && !e.localPath.getPath().empty()) {
                e.spareInt = impoLayoutPageOffset(result.vCreatedFiles);
                push_back_CreatedContentFile(result.vCreatedFiles, e);
                e.Details.texts[2] = e.localPath.getDirectory();
                e.Details.texts[1] = e.localPath.getFileName();
                e.Details.texts[0] = impoLayoutURL(e.localPath.getPath());
            } else {
                e.Details.texts[1] = e.path.getPath();
            }
        }
    }
    return 1;
}

int32_t ImpoDataWriter::putLayout(KvPDF_Writer& w, ImpoOutputRec& result, ImpoDataRec& params,
                                  JobDataRec& job, bool writeLayout, bool useMarksLayer,
                                  std::wstring marksFolderText, bool writeAPPEParameters) {
    DBG_TRACE_SCOPE(kLayoutPut);
    OSSingleLock lock(writerLock(), true);
    ImpoLayoutWrite state;
    bool layoutWritten = false;
    ImpoLayoutParams& L = params.PrintLayout;
    RendererParamsRec& renderer = job.Renderer;
    if (job.vDocuments.empty())
        writeContentsFiles = false;
    // The marks layer is made when a file of the result is a mark document; without one no
    // surface may name a page of it.
    bool layerNeeded = false;
    for (const ImpoFileRef& e : result.vFiles)
        if (e.markType != -1 || e.pdfMarkIndex >= 0 ||
            e.Details.texts[1].compare(0, 4, L"ZUD_") == 0)
            layerNeeded = true;
    // A fixed layout's marks come from its own mark file, which names no mark kind: its mark
    // objects need the layer too, or the result ticket loses them.
    if (!layerNeeded && !result.vFiles.empty())
        for (const ImpoSignatureRec& s : result.PrintLayout.vSignatures)
            for (const ImpoSheetRec& h : s.vSheets)
                for (const ImpoSurfaceRec* side : {&h.Front, &h.Back})
                    for (const PlacedObjectRec& o : side->vPlacedObjects)
                        layerNeeded = layerNeeded || (o.markFlag == 1 && o.active);
    // Where the marks layer goes, found once where it is first needed.
    std::wstring location = marksFolderText;
    OSPath path(location);
    bool placed = false;
    auto placeMarksLayer = [&] {
        if (placed)
            return;
        placed = true;
        if (isImpoFileURLSpelling(location)) {
            WString local;
            if (w.resolveURI(WString(location), WString(), local)) {
                path = OSPath(local.getWide());
            } else {
                WString platform(location);
                KvPDF_Base::URL2PlatformPath(platform);
                location = platform.getWide();
                path = OSPath(location);
            }
        } else {
            location = impoLayoutURL(location);
        }
        if (!path.getPath().empty() && path.hasDirectoryAttribute()) {
            if (!path.isDirectory() && path.createDirectory(false) != 0)
                DBG_TRACE(DBG::LEVEL_ERROR, kLayoutPut,
                          "Unable to create output directory: " << path.getPath());
            else
                location = impoLayoutURL(path.getPath());
            marksFolder = path;
            path.append(L"Marks.pdf");
            location += L"/Marks.pdf";
        }
    };

    // The marks layer is made before the sheets are written: each marked surface then holds one
    // reference in place of its marks, so a large job's marks are let go before its ticket grows.
    bool layerMade = false;
    auto makeMarksLayer = [&] {
        placeMarksLayer();
        if (layerMade || result.vFiles.empty() || !layerNeeded || !useMarksLayer)
            return;
        layerMade = true;
        OSPath layer = path;
        if (!job.jobTicketPath.getPath().empty()) {
            layer = OSPath(job.jobTicketPath.getDirectory(),
                           job.jobTicketPath.getBaseName() + L"_Marks.pdf");
            location = impoLayoutURL(layer.getPath());
        }
        DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut, "Creating Marks layer PDF ...");
        ImpoFileRef created;
        created.localPath = layer;
        created.spareInt = impoLayoutPageOffset(result.vCreatedFiles);
        // A caller that moves its tickets into place together gets the layer staged
        // with them: a save that fails leaves the layer it had.
        const OSPath file =
            stagedFiles && !layer.getPath().empty() ? stagedFiles->stage(layer) : layer;
        if (file.getPath().empty() || !w.createMarksPDF(result, WString(file.getPath())))
            // The ticket must not name a layer that is not there: the write stops
            // before it is saved.
            throwEngineError(L"createMarksPDF() failed for " + layer.getPath(), kLayoutPut,
                             __LINE__);
        DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut, "Successfully created Marks layer PDF ...");
        push_back_CreatedContentFile(result.vCreatedFiles, created);
    };

    std::vector<ImpoSignatureRec>& signatures = result.PrintLayout.vSignatures;
    if (!signatures.empty()) {
        if (writeLayout) {
            if (result.PrintLayout.layoutName.empty())
                result.PrintLayout.layoutName = job.jobTicketPath.getBaseName();
            LayoutModificationParams modification;
            impoLayoutModificationParams(params.LayoutModification, modification);
            if (!w.setJT_Layout(WString(result.PrintLayout.layoutName), true, modification, L)) {
                DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut,
                          "Keep the (possibly modified) Layout as is (without adding "
                          "UPTypes-JDFParams)");
                return 1;
            }
        } else if (!writeAPPEParameters) {
            return 1;
        }
        // The marks layer and then the sheets grow in what the calculation let go; the marks
        // the layer takes from the surfaces are let go too.
        OSUtils::returnFreedMemory();
        makeMarksLayer();
        OSUtils::returnFreedMemory();
        if (writeAPPEParameters) {
            if (renderer.ColorSpaceConversion.colorManagementSystem.empty())
                renderer.ColorSpaceConversion.colorManagementSystem = L"KVRW_CMM";
            ColorantControlRec defaults;
            w.setJT_ColorantControl(result.vColorants, result.vSurfaceColorants, renderer, defaults,
                                    WString(), WString(), WString(), colorantControlOption);
        }
        if (writeOutputRunLists)
            w.setJT_OutputRunList(WString(), WString(), WString());
        const int n = static_cast<int>(signatures.size());
        for (int i = 0; i < n; ++i) {
            ImpoSignatureRec& s = signatures[static_cast<std::size_t>(i)];
            const WString sigName = writeLayout ? w.setJT_Signature(i, WString(s.secondName), n)
                                                : WString(s.secondName);
            s.secondName = sigName.getWide();
            if (writeAPPEParameters) {
                ColorantControlRec defaults;
                w.setJT_ColorantControl(result.vColorants, s.vColorants, renderer, defaults,
                                        sigName, WString(), WString(), false);
                if (renderer.ColorantControl.vColorantOrderSeparationSpecs.empty())
                    w.getJT_Renderer_JDFColorantControl(renderer.ColorantControl, sigName,
                                                        WString(), WString(), false, 0, false,
                                                        false);
                if (writeOutputRunLists)
                    w.setJT_OutputRunList(sigName, WString(), WString());
            }
            DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut,
                      "Adding APPE Parameters  to " << s.numSheets << " Sheets...");
            // The signature's renderer records, made once and shared by its sheets' sides.
            const SharedRecord<InterpretingParamsRec> interpreting(renderer.Interpreting);
            const SharedRecord<RenderingParamsRec> rendering(renderer.Rendering);
            const SharedRecord<ColorSpaceConversionRec> sideConversion(
                renderer.ColorSpaceConversion);
            const SharedRecord<TransferFunctionRec> transfer(renderer.TransferFunction);
            const SharedRecord<ColorantControlRec> sideColorants(renderer.ColorantControl);
            // Every object of the signature shares these (nothing below edits them): made for
            // each surface, they were 3.7 MB of a 10,000-page booklet beside its ticket.
            const SharedRecord<ScreeningParamsRec> screening(renderer.Screening);
            const SharedRecord<ScreeningParamsRec> calibration(renderer.ContoneCalibration);
            const SharedRecord<TrappingDetailsRec> trapping(renderer.Trapping);
            for (int j = 0; j < s.numSheets; ++j) {
                if (cancelled()) {
                    DBG_TRACE(DBG::LEVEL_WARNING, kLayoutPut,
                              "Cancelling writing to JDF (at Sheet << " << j + 1 << " / "
                                                                        << s.numSheets << ")");
                    break;
                }
                if (j % 500 == 0)
                    DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut, "Progress: processed sheets: " << j);
                ImpoSheetRec& h = impoAt(s.vSheets, j);
                h.ImageSetter = renderer.ImageSetter;
                for (ImpoSurfaceRec* side : {&h.Front, &h.Back}) {
                    side->Interpreting = interpreting;
                    side->Rendering = rendering;
                    side->ColorSpaceConversion = sideConversion;
                    side->TransferFunction = transfer;
                    side->ColorantControl = sideColorants;
                }
                int recordNumber = -1;
                for (const PlacedObjectRec& o : h.Front.vPlacedObjects)
                    if (o.markFlag == 0) {
                        recordNumber = o.Details.pageVariantId;
                        break;
                    }
                if (writeLayout) {
                    const double* box = h.Front.mediaBox;
                    WriterPaperMedia paper;
                    paper.name = h.Info.media.name;
                    const double pw =
                        h.Info.media.dimensionX > 0 ? h.Info.media.dimensionX : box[2] - box[0];
                    const double ph =
                        h.Info.media.dimensionY > 0 ? h.Info.media.dimensionY : box[3] - box[1];
                    h.Info.sheetName = w.setJT_Sheet(j, box, paper, pw, ph,
                                                     WString(h.Info.sheetName), h.sheetNumber)
                                           .getWide();
                }
                const WString sheetName(h.Info.sheetName);
                if (writeAPPEParameters) {
                    ColorantControlRec defaults;
                    w.setJT_ColorantControl(result.vColorants, h.Info.vColorants, renderer,
                                            defaults, WString(), sheetName, WString(), false);
                    if (writeOutputRunLists)
                        w.setJT_OutputRunList(sigName, sheetName, WString());
                }
                for (int sideIndex = 0; sideIndex < 2; ++sideIndex) {
                    const bool front = sideIndex == 0;
                    ImpoSurfaceRec& surface = front ? h.Front : h.Back;
                    if (surface.vPlacedObjects.empty())
                        continue;
                    const WString sideName(front ? L"Front" : L"Back");
                    if (writeAPPEParameters) {
                        w.setJT_ColorantControl(result.vColorants, surface.vColorants, renderer,
                                                surface.ColorantControl.edit(), WString(),
                                                WString(), sideName, colorantControlOption);
                        if (writeOutputRunLists)
                            w.setJT_OutputRunList(sigName, sheetName, sideName);
                    }
                    w.setJT_Surface(front, surface.surfaceRect, recordNumber);
                    int32_t objectNumber = 0;
                    bool markLayerPageTaken = false;
                    for (PlacedObjectRec& o : surface.vPlacedObjects) {
                        o.Details.ColorantControl = surface.ColorantControl;
                        o.Details.ColorSpaceConversion = surface.ColorSpaceConversion;
                        o.Details.Screening = screening;
                        o.Details.ContoneCalibration = calibration;
                        o.Details.Trapping = trapping;
                        if (!writeLayout || !o.active)
                            continue;
                        const double trim[4] = {0, 0, 0, 0};
                        if (o.markFlag == 0) {
                            const int32_t d = o.Details.resolvedFile;
                            if (d >= 0 && writeContentsFiles &&
                                static_cast<std::size_t>(d) < job.vDocuments.size()) {
                                if (!state.contentsCleared) {
                                    w.clearJT_ContentsFiles(true, false, false, false);
                                    state.contentsCleared = true;
                                }
                                ImpoDocumentRec& doc = job.vDocuments[static_cast<std::size_t>(d)];
                                if (state.contentsWritten == 0 && !isImpoFileURLSpelling(doc.url)) {
                                    WString local;
                                    if (w.resolveURI(WString(doc.url),
                                                     WString(job.jobTicketPath.getDirectory()),
                                                     local))
                                        doc.url = impoLayoutURL(local.getWide());
                                    else
                                        DBG_TRACE(DBG::LEVEL_ERROR, kLayoutPut,
                                                  "Failed to resolve URI: " << doc.url);
                                }
                                WriterDocumentEntry entry;
                                entry.url = doc.url;
                                entry.pageRanges = doc.pageRanges;
                                w.setJT_ContentsFile(entry, WString("Document"),
                                                     state.contentsWritten, sigName, sheetName,
                                                     sideName);
                                state.contentsWritten += 1;
                            }
                            // The clip rectangle is the one the sheet applied.
                            const double* clip = o.clipRect;
                            const bool clipped = clip[0] < clip[2] && clip[1] < clip[3];
                            const int64_t counter =
                                int64_t(o.Details.resolvedPage) + o.Details.pageStep;
                            if (counter >= 0 && counter <= std::numeric_limits<int32_t>::max())
                                o.Details.resolvedPage = static_cast<int32_t>(counter);
                            const int32_t page = o.Details.fixedPage >= 0 ? o.Details.fixedPage
                                                                          : o.Details.resolvedPage;
                            w.setJT_PlacedObject(0, page, o.ctm, 0, 0, clip, clipped, trim, -1, -1,
                                                 WString());
                            ++objectNumber;
                        } else if (o.markFlag == 1) {
                            if (useMarksLayer) {
                                // One page of the marks layer stands for all marks of the
                                // surface.
                                if (markLayerPageTaken || !layerNeeded)
                                    continue;
                                markLayerPageTaken = true;
                                const double identity[6] = {1, 0, 0, 1, 0, 0};
                                w.setJT_PlacedObject(1, state.marksLayerPage, identity, 0, 0,
                                                     h.Front.mediaBox, true, h.Front.mediaBox, -1,
                                                     -1, WString());
                                state.marksLayerPage += 1;
                            } else {
                                int32_t offset = 0;
                                if (o.fileIndex >= 0 && static_cast<std::size_t>(o.fileIndex) <
                                                            result.vCreatedFiles.size())
                                    offset =
                                        result.vCreatedFiles[static_cast<std::size_t>(o.fileIndex)]
                                            .spareInt;
                                const double* clip = o.clipRect;
                                const bool clipped = clip[0] < clip[2] && clip[1] < clip[3];
                                w.setJT_PlacedObject(1, offset + o.Details.pageInFile, o.ctm, 0, 0,
                                                     clip, clipped, trim, -1, -1, WString());
                            }
                            ++objectNumber;
                        }
                    }
                    if (writeLayout)
                        w.finishJT_Surface();
                }
            }
            DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut, "Updated all Sheets.");
        }
        layoutWritten = true;
    }

    w.setJT_Audit(WString("Imposition Engine"), WString(), WString("Layout"));
    makeMarksLayer();

    if (!result.vFiles.empty()) {
        if (layerNeeded) {
            w.clearJT_ContentsFiles(false, true, false, false);
            for (std::size_t i = 0; i < result.vFiles.size(); ++i) {
                ImpoFileRef& e = result.vFiles[i];
                if (useMarksLayer)
                    e.Details.texts[0] = location;
                w.setJT_MarkDocument(static_cast<int>(i), WString(e.Details.texts[0]),
                                     e.spareInts[0], e.spareInts[1]);
            }
        }
    }

    if (layoutWritten) {
        params.LayoutModification.flag = 0;
        LayoutModificationParams modification;
        impoLayoutModificationParams(params.LayoutModification, modification);
        w.setJT_LayoutToNewLayout(modification, L.FoldingSchema.rotate, !result.vFiles.empty(),
                                  L.MarksRef.path);
    }
    return 1;
}

} // namespace RIRI
