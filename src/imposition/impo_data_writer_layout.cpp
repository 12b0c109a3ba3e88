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

// Whether the marks layer is made: a file of the result is a mark document, or (a fixed
// layout's marks come from its own mark file, which names no mark kind) a surface holds an
// active mark object, which without the layer the result ticket loses. Without one no surface
// may name a page of it.
bool impoMarksLayerNeeded(const ImpoOutputRec& result) {
    for (const ImpoFileRef& e : result.vFiles)
        if (e.markType != -1 || e.pdfMarkIndex >= 0 ||
            e.Details.texts[1].compare(0, 4, L"ZUD_") == 0)
            return true;
    if (result.vFiles.empty())
        return false;
    for (const ImpoSignatureRec& s : result.PrintLayout.vSignatures)
        for (const ImpoSheetRec& h : s.vSheets)
            for (const ImpoSurfaceRec* side : {&h.Front, &h.Back})
                for (const PlacedObjectRec& o : side->vPlacedObjects)
                    if (o.markFlag == 1 && o.active)
                        return true;
    return false;
}

// A signature's renderer records, made once and shared by its sheets' sides and objects
// (nothing below edits them): made for each surface, they were 3.7 MB of a 10,000-page
// booklet beside its ticket.
struct ImpoSignatureRecords {
    explicit ImpoSignatureRecords(const RendererParamsRec& renderer)
        : interpreting(renderer.Interpreting), rendering(renderer.Rendering),
          sideConversion(renderer.ColorSpaceConversion), transfer(renderer.TransferFunction),
          sideColorants(renderer.ColorantControl), screening(renderer.Screening),
          calibration(renderer.ContoneCalibration), trapping(renderer.Trapping) {}
    const SharedRecord<InterpretingParamsRec> interpreting;
    const SharedRecord<RenderingParamsRec> rendering;
    const SharedRecord<ColorSpaceConversionRec> sideConversion;
    const SharedRecord<TransferFunctionRec> transfer;
    const SharedRecord<ColorantControlRec> sideColorants;
    const SharedRecord<ScreeningParamsRec> screening;
    const SharedRecord<ScreeningParamsRec> calibration;
    const SharedRecord<TrappingDetailsRec> trapping;
};

// One layout write into the open ticket: what is written and how, and what has been written
// so far. Its steps are the parts of the ticket: the marks layer, the signatures, their
// sheets, the sheets' surfaces and the surfaces' placed objects, the mark documents.
class ImpoLayoutWrite {
public:
    ImpoLayoutWrite(ImpoDataWriter& writer, KvPDF_Writer& w, ImpoOutputRec& result, JobDataRec& job,
                    RendererParamsRec& renderer, bool writeLayout, bool useMarksLayer,
                    std::wstring marksFolderText, bool writeAPPEParameters)
        : writer_(writer), w_(w), result_(result), job_(job), renderer_(renderer),
          writeLayout_(writeLayout), useMarksLayer_(useMarksLayer),
          writeAPPEParameters_(writeAPPEParameters), layerNeeded_(impoMarksLayerNeeded(result)),
          location_(std::move(marksFolderText)), path_(location_) {}

    // The marks layer is made before the sheets are written: each marked surface then holds
    // one reference in place of its marks, so a large job's marks are let go before its
    // ticket grows.
    void makeMarksLayer();
    void putSignature(ImpoSignatureRec& s, int i, int n);
    void putMarkDocuments();

private:
    void placeMarksLayer();
    void putSheet(ImpoSheetRec& h, int j, const WString& sigName,
                  const ImpoSignatureRecords& records);
    void putSurface(ImpoSheetRec& h, bool front, const WString& sigName, const WString& sheetName,
                    int recordNumber, const ImpoSignatureRecords& records);
    void putContentObject(PlacedObjectRec& o, const WString& sigName, const WString& sheetName,
                          const WString& sideName);
    void putMarkObject(const PlacedObjectRec& o, const ImpoSheetRec& h, bool& markLayerPageTaken);

    ImpoDataWriter& writer_;
    KvPDF_Writer& w_;
    ImpoOutputRec& result_;
    JobDataRec& job_;
    RendererParamsRec& renderer_;
    const bool writeLayout_, useMarksLayer_, writeAPPEParameters_;
    const bool layerNeeded_;
    // Where the marks layer goes, found once where it is first needed.
    std::wstring location_;
    OSPath path_;
    bool placed_ = false;
    bool layerMade_ = false;
    bool contentsCleared_ = false;
    int32_t contentsWritten_ = 0;
    int32_t marksLayerPage_ = 0;
};

void ImpoLayoutWrite::placeMarksLayer() {
    if (placed_)
        return;
    placed_ = true;
    if (isImpoFileURLSpelling(location_)) {
        WString local;
        if (w_.resolveURI(WString(location_), WString(), local)) {
            path_ = OSPath(local.getWide());
        } else {
            WString platform(location_);
            KvPDF_Base::URL2PlatformPath(platform);
            location_ = platform.getWide();
            path_ = OSPath(location_);
        }
    } else {
        location_ = impoLayoutURL(location_);
    }
    if (!path_.getPath().empty() && path_.hasDirectoryAttribute()) {
        if (!path_.isDirectory() && path_.createDirectory(OSPath::Levels::Last) != 0)
            DBG_TRACE(DBG::LEVEL_ERROR, kLayoutPut,
                      "Unable to create output directory: " << path_.getPath());
        else
            location_ = impoLayoutURL(path_.getPath());
        writer_.marksFolder = path_;
        path_.append(L"Marks.pdf");
        location_ += L"/Marks.pdf";
    }
}

void ImpoLayoutWrite::makeMarksLayer() {
    placeMarksLayer();
    if (layerMade_ || result_.vFiles.empty() || !layerNeeded_ || !useMarksLayer_)
        return;
    layerMade_ = true;
    OSPath layer = path_;
    if (!job_.jobTicketPath.getPath().empty()) {
        layer = OSPath(job_.jobTicketPath.getDirectory(),
                       job_.jobTicketPath.getBaseName() + L"_Marks.pdf");
        location_ = impoLayoutURL(layer.getPath());
    }
    DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut, "Creating Marks layer PDF ...");
    ImpoFileRef created;
    created.localPath = layer;
    created.spareInt = impoLayoutPageOffset(result_.vCreatedFiles);
    // A caller that moves its tickets into place together gets the layer staged with them: a
    // save that fails leaves the layer it had.
    const OSPath file =
        writer_.stagedFiles && !layer.getPath().empty() ? writer_.stagedFiles->stage(layer) : layer;
    // A save writes from a copy of a result its caller keeps (SavedResult): the mark documents
    // held in memory stay with the records that made them.
    const auto held = writer_.releaseWrittenSheets ? KvPDFTool::HeldDocuments::Closed
                                                   : KvPDFTool::HeldDocuments::Kept;
    std::vector<_t_PDDoc*> inMemory;
    for (const ImpoFileRef& e : result_.vFiles)
        if (e.documentHandle)
            inMemory.push_back(e.documentHandle);
    const bool made =
        !file.getPath().empty() && w_.createMarksPDF(result_, WString(file.getPath()), held);
    // A layer made closes the documents held in memory, which the caller's records name still.
    if (made && held == KvPDFTool::HeldDocuments::Closed)
        writer_.closedMarkDocuments.insert(writer_.closedMarkDocuments.end(), inMemory.begin(),
                                           inMemory.end());
    if (!made)
        // The ticket must not name a layer that is not there: the write stops before it is
        // saved.
        throwEngineError(L"createMarksPDF() failed for " + layer.getPath(), kLayoutPut, __LINE__);
    DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut, "Successfully created Marks layer PDF ...");
    writer_.push_back_CreatedContentFile(result_.vCreatedFiles, created);
}

void ImpoLayoutWrite::putSignature(ImpoSignatureRec& s, int i, int n) {
    const WString sigName =
        writeLayout_ ? w_.setJT_Signature(i, WString(s.secondName), n) : WString(s.secondName);
    s.secondName = sigName.getWide();
    if (writeAPPEParameters_) {
        ColorantControlRec defaults;
        w_.setJT_ColorantControl(result_.vColorants, s.vColorants, renderer_, defaults, sigName,
                                 WString(), WString(), KvPDF_Writer::RendererParams::Unused);
        if (renderer_.ColorantControl.vColorantOrderSeparationSpecs.empty())
            w_.getJT_Renderer_JDFColorantControl(renderer_.ColorantControl, sigName, WString(),
                                                 WString(), KvPDF_Base::PoolColors::Skipped, 0,
                                                 KvPDF_Base::ProofColor::Kept,
                                                 KvPDF_Base::DroppedColorants::Discarded);
        if (writer_.writeOutputRunLists)
            w_.setJT_OutputRunList(sigName, WString(), WString());
    }
    DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut,
              "Adding APPE Parameters  to " << s.numSheets << " Sheets...");
    const ImpoSignatureRecords records(renderer_);
    for (int j = 0; j < s.numSheets; ++j) {
        if (writer_.pOwnerEngine && writer_.pOwnerEngine->cancel.load()) {
            DBG_TRACE(DBG::LEVEL_WARNING, kLayoutPut,
                      "Cancelling writing to JDF (at Sheet << " << j + 1 << " / " << s.numSheets
                                                                << ")");
            break;
        }
        if (j % 500 == 0)
            DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut, "Progress: processed sheets: " << j);
        putSheet(impoAt(s.vSheets, j), j, sigName, records);
    }
    DBG_TRACE(DBG::LEVEL_INFO, kLayoutPut, "Updated all Sheets.");
}

void ImpoLayoutWrite::putSheet(ImpoSheetRec& h, int j, const WString& sigName,
                               const ImpoSignatureRecords& records) {
    h.ImageSetter = renderer_.ImageSetter;
    for (ImpoSurfaceRec* side : {&h.Front, &h.Back}) {
        side->Interpreting = records.interpreting;
        side->Rendering = records.rendering;
        side->ColorSpaceConversion = records.sideConversion;
        side->TransferFunction = records.transfer;
        side->ColorantControl = records.sideColorants;
    }
    int recordNumber = -1;
    for (const PlacedObjectRec& o : h.Front.vPlacedObjects)
        if (o.markFlag == 0) {
            recordNumber = o.Details.pageVariantId;
            break;
        }
    if (writeLayout_) {
        const double* box = h.Front.mediaBox;
        WriterPaperMedia paper;
        paper.name = h.Info.media.name;
        const double pw = h.Info.media.dimensionX > 0 ? h.Info.media.dimensionX : box[2] - box[0];
        const double ph = h.Info.media.dimensionY > 0 ? h.Info.media.dimensionY : box[3] - box[1];
        h.Info.sheetName =
            w_.setJT_Sheet(j, box, paper, pw, ph, WString(h.Info.sheetName), h.sheetNumber)
                .getWide();
    }
    const WString sheetName(h.Info.sheetName);
    if (writeAPPEParameters_) {
        ColorantControlRec defaults;
        w_.setJT_ColorantControl(result_.vColorants, h.Info.vColorants, renderer_, defaults,
                                 WString(), sheetName, WString(),
                                 KvPDF_Writer::RendererParams::Unused);
        if (writer_.writeOutputRunLists)
            w_.setJT_OutputRunList(sigName, sheetName, WString());
    }
    putSurface(h, true, sigName, sheetName, recordNumber, records);
    putSurface(h, false, sigName, sheetName, recordNumber, records);
    // Nothing after the sheet reads its objects again: the marks layer was made before it.
    if (writer_.releaseWrittenSheets)
        for (ImpoSurfaceRec* side : {&h.Front, &h.Back})
            OSUtils::releaseWithPages(side->vPlacedObjects);
}

void ImpoLayoutWrite::putSurface(ImpoSheetRec& h, bool front, const WString& sigName,
                                 const WString& sheetName, int recordNumber,
                                 const ImpoSignatureRecords& records) {
    ImpoSurfaceRec& surface = front ? h.Front : h.Back;
    if (surface.vPlacedObjects.empty())
        return;
    const WString sideName(front ? L"Front" : L"Back");
    if (writeAPPEParameters_) {
        w_.setJT_ColorantControl(result_.vColorants, surface.vColorants, renderer_,
                                 surface.ColorantControl.edit(), WString(), WString(), sideName,
                                 writer_.colorantControlOption
                                     ? KvPDF_Writer::RendererParams::Used
                                     : KvPDF_Writer::RendererParams::Unused);
        if (writer_.writeOutputRunLists)
            w_.setJT_OutputRunList(sigName, sheetName, sideName);
    }
    w_.setJT_Surface(front ? SheetSide::Front : SheetSide::Back, surface.surfaceRect, recordNumber);
    bool markLayerPageTaken = false;
    for (PlacedObjectRec& o : surface.vPlacedObjects) {
        o.Details.ColorantControl = surface.ColorantControl;
        o.Details.ColorSpaceConversion = surface.ColorSpaceConversion;
        o.Details.Screening = records.screening;
        o.Details.ContoneCalibration = records.calibration;
        o.Details.Trapping = records.trapping;
        if (!writeLayout_ || !o.active)
            continue;
        if (o.markFlag == 0)
            putContentObject(o, sigName, sheetName, sideName);
        else if (o.markFlag == 1)
            putMarkObject(o, h, markLayerPageTaken);
    }
    if (writeLayout_)
        w_.finishJT_Surface();
}

// A content object, its document's reference first where content files are written.
void ImpoLayoutWrite::putContentObject(PlacedObjectRec& o, const WString& sigName,
                                       const WString& sheetName, const WString& sideName) {
    const int32_t d = o.Details.resolvedFile;
    if (d >= 0 && writer_.writeContentsFiles &&
        static_cast<std::size_t>(d) < job_.vDocuments.size()) {
        if (!contentsCleared_) {
            w_.clearJT_ContentsFiles({.documents = true});
            contentsCleared_ = true;
        }
        ImpoDocumentRec& doc = job_.vDocuments[static_cast<std::size_t>(d)];
        if (contentsWritten_ == 0 && !isImpoFileURLSpelling(doc.url)) {
            WString local;
            if (w_.resolveURI(WString(doc.url), WString(job_.jobTicketPath.getDirectory()), local))
                doc.url = impoLayoutURL(local.getWide());
            else
                DBG_TRACE(DBG::LEVEL_ERROR, kLayoutPut, "Failed to resolve URI: " << doc.url);
        }
        WriterDocumentEntry entry;
        entry.url = doc.url;
        entry.pageRanges = doc.pageRanges;
        w_.setJT_ContentsFile(entry, WString("Document"), contentsWritten_, sigName, sheetName,
                              sideName);
        contentsWritten_ += 1;
    }
    // The clip rectangle is the one the sheet applied.
    const double trim[4] = {0, 0, 0, 0};
    const double* clip = o.clipRect;
    const auto clipped = clip[0] < clip[2] && clip[1] < clip[3] ? KvPDF_Writer::ClipBox::Given
                                                                : KvPDF_Writer::ClipBox::None;
    ImpoDataWriter::stepPageCounter(o);
    const int32_t page = o.Details.fixedPage >= 0 ? o.Details.fixedPage : o.Details.resolvedPage;
    w_.setJT_PlacedObject(0, page, o.ctm, 0, 0, clip, clipped, trim, -1, -1, WString());
}

// A mark object: with the marks layer, one page of it stands for all marks of the surface;
// without, the page of its own mark document.
void ImpoLayoutWrite::putMarkObject(const PlacedObjectRec& o, const ImpoSheetRec& h,
                                    bool& markLayerPageTaken) {
    const double trim[4] = {0, 0, 0, 0};
    if (useMarksLayer_) {
        if (markLayerPageTaken || !layerNeeded_)
            return;
        markLayerPageTaken = true;
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        w_.setJT_PlacedObject(1, marksLayerPage_, identity, 0, 0, h.Front.mediaBox,
                              KvPDF_Writer::ClipBox::Given, h.Front.mediaBox, -1, -1, WString());
        marksLayerPage_ += 1;
        return;
    }
    int32_t offset = 0;
    if (o.fileIndex >= 0 && static_cast<std::size_t>(o.fileIndex) < result_.vCreatedFiles.size())
        offset = result_.vCreatedFiles[static_cast<std::size_t>(o.fileIndex)].spareInt;
    const double* clip = o.clipRect;
    const auto clipped = clip[0] < clip[2] && clip[1] < clip[3] ? KvPDF_Writer::ClipBox::Given
                                                                : KvPDF_Writer::ClipBox::None;
    w_.setJT_PlacedObject(1, offset + o.Details.pageInFile, o.ctm, 0, 0, clip, clipped, trim, -1,
                          -1, WString());
}

// The references of the mark documents, to the marks layer where it stands for them.
void ImpoLayoutWrite::putMarkDocuments() {
    if (result_.vFiles.empty() || !layerNeeded_)
        return;
    w_.clearJT_ContentsFiles({.marks = true});
    for (std::size_t i = 0; i < result_.vFiles.size(); ++i) {
        ImpoFileRef& e = result_.vFiles[i];
        if (useMarksLayer_)
            e.Details.texts[0] = location_;
        w_.setJT_MarkDocument(static_cast<int>(i), WString(e.Details.texts[0]), e.spareInts[0],
                              e.spareInts[1]);
    }
}

} // namespace

void ImpoDataWriter::stepPageCounter(PlacedObjectRec& o) {
    const int64_t counter = int64_t(o.Details.resolvedPage) + o.Details.pageStep;
    if (counter >= 0 && counter <= std::numeric_limits<int32_t>::max())
        o.Details.resolvedPage = static_cast<int32_t>(counter);
}

bool ImpoDataWriter::cancelled() const {
    return pOwnerEngine && pOwnerEngine->cancel.load();
}

int32_t ImpoDataWriter::putMarkDocuments(KvPDF_Writer& jobTicket, ImpoDataRec& params,
                                         JobDataRec& job, ImpoOutputRec& result) {
    DBG_TRACE_SCOPE(kLayoutPut);
    OSSingleLock lock(writerLock(), OSSingleLock::Acquire::Now);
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
    OSSingleLock lock(writerLock(), OSSingleLock::Acquire::Now);
    bool layoutWritten = false;
    ImpoLayoutParams& L = params.PrintLayout;
    // The renderer's records as this write completes them (the colour management system, the
    // colorant control read back from the ticket once written): the job's stay as they are, or
    // the next write of the job found them completed and wrote what the first did not.
    RendererParamsRec renderer = job.Renderer;
    if (job.vDocuments.empty())
        writeContentsFiles = false;
    ImpoLayoutWrite layout(*this, w, result, job, renderer, writeLayout, useMarksLayer,
                           std::move(marksFolderText), writeAPPEParameters);

    std::vector<ImpoSignatureRec>& signatures = result.PrintLayout.vSignatures;
    if (!signatures.empty()) {
        if (writeLayout) {
            if (result.PrintLayout.layoutName.empty())
                result.PrintLayout.layoutName = job.jobTicketPath.getBaseName();
            LayoutModificationParams modification;
            impoLayoutModificationParams(params.LayoutModification, modification);
            if (!w.setJT_Layout(WString(result.PrintLayout.layoutName),
                                KvPDF_Writer::ExistingLayouts::Cleared, modification, L)) {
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
        layout.makeMarksLayer();
        OSUtils::returnFreedMemory();
        if (writeAPPEParameters) {
            if (renderer.ColorSpaceConversion.colorManagementSystem.empty())
                renderer.ColorSpaceConversion.colorManagementSystem = L"KVRW_CMM";
            ColorantControlRec defaults;
            w.setJT_ColorantControl(result.vColorants, result.vSurfaceColorants, renderer, defaults,
                                    WString(), WString(), WString(),
                                    colorantControlOption ? KvPDF_Writer::RendererParams::Used
                                                          : KvPDF_Writer::RendererParams::Unused);
        }
        if (writeOutputRunLists)
            w.setJT_OutputRunList(WString(), WString(), WString());
        const int n = static_cast<int>(signatures.size());
        for (int i = 0; i < n; ++i)
            layout.putSignature(signatures[static_cast<std::size_t>(i)], i, n);
        layoutWritten = true;
    }

    w.setJT_Audit(WString("Imposition Engine"), WString(), WString("Layout"));
    layout.makeMarksLayer();
    layout.putMarkDocuments();

    if (layoutWritten) {
        params.LayoutModification.flag = 0;
        LayoutModificationParams modification;
        impoLayoutModificationParams(params.LayoutModification, modification);
        w.setJT_LayoutToNewLayout(modification, L.FoldingSchema.rotate,
                                  result.vFiles.empty() ? KvPDF_Base::ProcessColors::Left
                                                        : KvPDF_Base::ProcessColors::Added,
                                  L.MarksRef.path);
    }
    return 1;
}

} // namespace RIRI
