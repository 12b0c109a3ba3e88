// The imposition data sets over the engine's bases: the imposition parameters (ImpoDataIn),
// the result (ImpoDataOut) and the job content (ImpoJobDataIn) with its parser. The engine's
// input, its methods holder and the facade are in impo_engine.h.
//
// The parameters' record is the job-ticket layer's ImpoDataRec; the engine's names for its
// members are, as (engine name -> record member):
//   ImpoInputRec -> ImpoDataRec, LayoutParams -> PrintLayout, vAlternativeParams ->
//   vAlternativeLayouts, TemplateParams -> Template, jobFlags -> optionsFlags, SheetMediaRec ->
//   LayoutModificationRec, JTInfo -> JobDataRec, ImpoLayoutSignatureRec -> ImpoSignatureRec,
//   ImpoPressSheetRec -> ImpoSheetRec, ImpoPlacedObjectRec -> PlacedObjectRec,
//   ContentDocumentRec -> ImpoDocumentRec, ImpoResultRec -> ImpoOutputRec.
// In one parameter set (ImpoLayoutParams):
//   Ref -> LayoutRef; theMAssign[0..2] -> Media.theMAssign[0..2], mAssignCover ->
//   Media.theMAssign[3]; vMediaTypes -> Media.theMConfigInfo.vMediaTypes; MediaSize 1..4 ->
//   Media.Body, Cover, Insert, Insert1; centerInExposingWindow -> Media.flag;
//   SpreadBox -> spreadBox; pdfTrimWidth, pdfTrimHeight -> pdfTrimSize;
//   foldingSchemaName -> FoldingSchema.name; numberUpX, numberUpY, autoGaps ->
//   FoldingSchema.numberUpX, numberUpY, autoGaps; SchemaCells -> FoldingSchema.pages;
//   foldingSheetRotation -> FoldingSchema.rotate; alternateRotation ->
//   FoldingSchema.alternateRotation; currentMasterPage -> FoldingSchema.spareInt;
//   gripperMode, gripperMargin -> FoldingSchema.gripper, gripperMargin;
//   signatureNx, signatureNy -> numberUpX, numberUpY; SignatureMargins -> signatureMargin;
//   marginMode -> signatureMarginMode; the two run switches -> spareFlags; fixCutMarks ->
//   creepFlag; rendererPageProof -> pageProofer (and its companion switch pageProoferFlag);
//   bleed, bleedMode -> signatureBleed, signatureBleedMode;
//   ExtTemplateName, ExtTemplateId, ExtTemplatePath -> ContentRef.name, identifier, path;
//   ParamTemplateName, ParamTemplateId, ParamTemplatePath -> MarksRef.name, identifier, path;
//   ParamTemplateFile -> markDocumentDirectory; the further path -> outputPath;
//   vMarkDocuments, numMarkDocuments -> vReferencedFiles, numReferencedFiles; MarksSig -> Sig;
//   stepNx, stepNy -> stepDocsX, stepDocsY; autoRepeat -> stepDocsFlag; stepGridNx,
//   stepGridNy -> customNumberUp; stepGapX, stepGapY -> stepDocsGutter; repeatAlongY,
//   repeatAlongX -> stepRepeatY, stepRepeatX.
// The marks (Marks, an ImpoMarksParams):
//   CutblockCutMarkOWL, CutMarkOWL, FoldMarkOWL, CollatingMarkOWL, SheetLayOWL ->
//   cutblockCutMarkOWL, cutMarkOWL, foldMarkOWL, collatingMarkOWL, sheetLayOWL;
//   infoTextMethod, InfoTextPosition, infoTextRotation, infoTextMarkMode, InfoTextParams,
//   infoTextFont, infoTextFontSize -> InfoText.infoTextMethod, position, rotation,
//   positionCode, Content, font, fontSize; in InfoTextParams (TextMarkContent):
//   infoTextDateFormat -> dateFormat, infoTextTimeFormat -> timeFormat, jobComment ->
//   jobCommentText, useDeviceName -> deviceNameOn, useJobID, jobID -> jobIdOn, jobId,
//   useRasterInfo -> rasterInfoOn, the rest as impo_data_rec.h lists;
//   controlStripType -> ColorBar.name, ControlStripPosition -> ColorBar.position,
//   controlStripRotation -> ColorBar.rotation, controlStripAutoRotation ->
//   ColorBar.rotationFlag, controlStripMode -> ColorBar.positionCode, controlStripName ->
//   ColorBar.Bar.name, controlStripFile -> ColorBar.Bar.secondName, vControlStripA,
//   vControlStripB -> ColorBar.Bar.vRects, vValues, controlStripScale -> ColorBar.Bar.scale,
//   ControlStripSize -> ColorBar.Bar.fieldSize, controlStripFlags -> ColorBar.flags;
//   dynamicMarksURL -> DynamicMarks.url; colorPickerType, colorPickerOffset,
//   ColorPickerPositions -> ColorPickerStrip.name, offset, fieldTexts; registerMarkType ->
//   registerMarkPlacement, registerMarkOrder -> registerMarkMode, RegisterMarkParams ->
//   registerMarkValues[8] then registerMarkScale; pullLayType -> PullLay.type,
//   PullLayParams -> PullLay.sides, frontPosition, backPosition, offset, size, lineWidth,
//   scale; marksColourName -> marksColor.
// The template part (ImpoTemplateParams -> ImpoTemplateRef):
//   templateResourceName, templateResourceId -> Template.name, identifier;
//   templateFile -> Template.path; templateResourcePath -> secondPath; templateCreepMode,
//   templateCreepValue -> creepMode, creepValue; vTemplateMarkDocuments -> Data.vFiles, its
//   two counts -> Data.numFiles, maxOrd; TemplateSig -> Data.Sig; templateType ->
//   Data.templateType; vLayerList -> Data.vLayers; layoutPopulated -> Data.flag;
//   layoutName -> Data.titleSuffix.
// The job content record (JobDataRec): its no-layout flag -> flag.
// The writer's names: a signature's proposed and written name -> ImpoSignatureRec::secondName;
//   a sheet's -> Info.sheetName; its sheet box -> Front.mediaBox, the surface box ->
//   surfaceRect, the objects box -> allObjectsBox, its parameter-set name -> Info.layoutName;
//   a placed object's clip box -> clipRect, its two further boxes -> rect, rect2, its kind ->
//   markFlag, sub-kind -> Details.markKind, text box -> Details.markBox, content-document
//   index -> Details.resolvedFile, its page -> Details.resolvedPage (marks:
//   Details.pageInFile), document index -> fileIndex; a file's document path -> path,
//   destination path -> localPath, first and last page -> spareInts, page offset -> spareInt,
//   URL -> Details.texts[0], sFileName -> texts[1], sFileLocation -> texts[2], its own folder
//   -> texts[3]; the output's used colorants -> vColorants, its layout colorant list ->
//   vSurfaceColorants; a PDF mark's temporary-file switch -> convertedFromImage.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "imposition/impo_allocate_scheme.h"
#include "imposition/impo_data_parser.h"
#include "imposition/riri_data.h"
#include "infra/os_sync.h"
#include "jobticket/impo_output_rec.h"
#include "jobticket/impo_sheet_rec.h"

class StagedFiles;

namespace RIRI {

class ZovuZarovo;

// One set operation of the parameter write-out: the ticket writer's operation, the values it
// is given (as text, for a reader of the write-out) and the call itself.
struct ParameterRow {
    std::string operation;
    std::wstring values;
    std::function<void(KvPDF_Writer&)> call;
};

// Writes imposition parameters and results into job tickets (files or an in-memory document)
// under one process-wide re-entrant lock, and creates the job's mark documents. The editor's
// entry is the dispatcher put (the fifteen-value form); the other forms are its steps.
class ImpoDataWriter : public DataWriter {
public:
    ImpoDataWriter();
    ~ImpoDataWriter() override;

    // The lock every write-out of every writer takes; re-entrant for its thread.
    static OSCriticalSection& writerLock();

    // The switches of the entry, in its order; all off unless named.
    struct PutSwitches {
        bool useJDFWriter = false;    // the JDF writing form, else the job-ticket-file form
        bool createJDF = false;       // a new ticket where the path names no file
        bool writeParameters = false; // the imposition parameters
        int32_t parameterOption = 0;  // non-zero: of the parameters the job values only
        bool writeResult = false;     // the result (layout, sheets, marks layer)
        bool createMarks = false;     // the mark documents, before the result
        bool writeLayout = false;     // the layout (else the result's file list is rebuilt)
        bool removeLayout = false;    // the created layout taken out, and nothing else
        // The JDF result step's options: the job's JDF document reference kept, the marks
        // layer and the APPE parameters written.
        int32_t keepDocumentReference = 0;
        int32_t marksLayer = 0;
        int32_t appe = 0;
    };
    // The entry: by its switches the removal, the parameters, the content references, the
    // result and the files of the result, in that order; the result of the last step run (0:
    // none). The records may be null.
    int32_t put(OSPath path, ImpoDataRec* params, JobDataRec* job, ImpoOutputRec* result,
                const PutSwitches& switches);

    // The parameters written: all, or the job's values alone; the ticket made new first, or
    // only when the path names no file.
    enum class WrittenParameters : bool { All, JobValuesOnly };
    enum class TicketCreation : bool { WhenMissing, Always };
    // The imposition parameters into the ticket file at path (alternative layouts into tickets
    // of their own, whose names stay in params).
    int32_t put(const OSPath& path, ImpoDataRec& params, const JobDataRec& job,
                WrittenParameters written);
    // The set operations of that write-out, in their order; those of statedAsRead left out.
    std::vector<ParameterRow> parameterRows(const OSPath& path, ImpoDataRec& params,
                                            const JobDataRec& job, WrittenParameters written);
    // The set operations whose values params has as paramsAsRead states them.
    std::set<std::string> statedAsRead(const ImpoDataRec& params) const;
    // The ticket a result step writes: the one the marks step left open, or opened here.
    enum class TicketOpening : bool { LeftOpen, OpenedHere };
    // What the result step writes: the layout, the marks layer, the APPE parameters.
    struct ResultParts {
        bool layout = false;
        bool marksLayer = false;
        bool appe = false;
    };
    // The result ticket written stays open as the job's document reference or is saved and
    // closed.
    enum class TicketReference : bool { Closed, KeptInJob };
    // The result into the ticket at path, or into the job data's document reference.
    int32_t putResult(const OSPath& path, ImpoOutputRec& result, ImpoDataRec& params,
                      JobDataRec& job, TicketOpening opening, ResultParts parts,
                      std::wstring markFolder, TicketReference reference);
    // The same with the layout and the marks layer written and no APPE parameters; the three
    // options are not read.
    int32_t put(const OSPath& path, ImpoOutputRec& result, ImpoDataRec& params, JobDataRec& job,
                TicketOpening opening, int32_t optionA, int32_t optionB, std::wstring markFolder,
                TicketReference reference, int32_t optionC);
    int32_t putToJDF(const OSPath& path, ImpoDataRec& params, const JobDataRec& job,
                     WrittenParameters written, TicketCreation creation);
    // The result: the marks documents made first or not.
    enum class MarksStep : bool { Skipped, First };
    int32_t putToJDF(const OSPath& path, ImpoOutputRec& result, ImpoDataRec& params,
                     JobDataRec& job, TicketCreation creation, MarksStep marks, int32_t marksLayer,
                     TicketReference reference, int32_t writeLayout, int32_t appe);
    int32_t removeCreatedLayout(const OSPath& path, ImpoOutputRec& result, JobDataRec& job,
                                TicketOpening opening);

    // The mark-document references of the job into the open ticket, the variable documents
    // made for them registered as created files.
    int32_t putMarkDocuments(KvPDF_Writer& jobTicket, ImpoDataRec& params, JobDataRec& job,
                             ImpoOutputRec& result);
    // The layout of the result into the open ticket: layout, APPE parameters, signatures,
    // sheets, surfaces, placed objects, the audit, the marks layer and its references.
    int32_t putLayout(KvPDF_Writer& jobTicket, ImpoOutputRec& result, ImpoDataRec& params,
                      JobDataRec& job, bool writeLayout, bool useMarksLayer,
                      std::wstring marksFolderText, bool writeAPPEParameters);
    // What the marks step does with the ticket it wrote into: saves and closes it, or leaves it
    // open in the writer for the result step that follows.
    enum class Ticket : bool { LeftOpen, SavedAndClosed };
    // The marks step. With a path: the mark-document references into that ticket (0). With an
    // empty path: every variable mark document of the job made under a free name and
    // registered (1), or UPException naming the document that failed; `ticket` plays no part.
    int32_t putMarks(const OSPath& path, ImpoDataRec& params, JobDataRec& job,
                     ImpoOutputRec& result, Ticket ticket);

    // The job's copies and its sheet print range into the open ticket, once it has the content
    // run lists and the Component they live on (a new ticket has neither when the parameter
    // rows write them; the result's run lists replace the ones they went to). Page ranges
    // (mode 1) would overwrite the run lists' own pages and are not read back; set ranges
    // (mode 3) would retype the content's layout elements: both are left to the rows.
    void putJobValues(KvPDF_Writer& jobTicket, const JobDataRec& job);
    // Appends file unless the list holds its destination already; true when appended.
    bool push_back_CreatedContentFile(std::vector<ImpoFileRef>& list, const ImpoFileRef& file);
    // The info text's replacement list: the information line and its copy holes with their
    // texts, the date and time by the info text's formats. 1.
    int32_t prepareInfoTextData(InfoTextParams& infoText, ImpoDataRec* params, JobDataRec* job,
                                ImpoOutputRec* result);
    // The date and the time texts of the info text's formats for a broken-down local time.
    static std::wstring infoDateText(const std::wstring& format, const std::tm& time);
    static std::wstring infoTimeText(const std::wstring& format, const std::tm& time);
    // Two tickets read the same but for the time stamps of their audits, which differ between
    // two writes of the same values.
    static bool sameTicketText(const OSPath& ticket, const OSPath& other);
    // The time the info text shows; the current time unless set (tests pin it).
    std::time_t infoTextTime = 0;

    // The ticket that the alternative layouts' own tickets are named after and written beside;
    // the ticket written when empty. A caller that writes into a scratch file first and moves
    // it into place names the final ticket here, or the alternatives stay in the scratch.
    OSPath alternativesBeside;
    // Where the alternatives' tickets are written first: under temporary names beside them,
    // for the caller to move into place together with its ticket. Without one, the write-out
    // moves them itself once the ticket is saved.
    StagedFiles* stagedFiles = nullptr;
    // The alternatives' tickets are not written: each set names the ticket its LayoutRef
    // names. A second write-out of the same job (to tell whether a save changes anything)
    // names those of the first one instead of staging them again.
    bool alternativesAsNamed = false;
    // The parameters as the ticket being written into states them (the job as it was read from
    // that ticket or last saved into it); null for a ticket written anew. A group of values the
    // job has as read is not written: the ticket keeps it as it states it, and the editor's
    // defaults for what it did not state stay out. An order system's NumberUp is the pages
    // across and down of the fold, which the editor reads as its folding scheme on a one-up
    // grid; written back as the editor's grid, every other reader took the ticket as 1-up.
    const ImpoDataRec* paramsAsRead = nullptr;

    OSPath marksFolder;
    std::wstring marksFolderURL;
    // Content-file references are written for content objects (cleared for a job without
    // content documents).
    bool writeContentsFiles = true;
    bool writeOutputRunLists = true;
    bool colorantControlOption = false;
    // For a caller that lets the result go once it is written: each sheet's placed objects
    // are let go as soon as the sheet is in the ticket, so the ticket does not grow beside
    // every sheet's records. Off for the editor, which shows, edits and writes its result
    // again after a save.
    bool releaseWrittenSheets = false;
    // The mark documents held in memory that such a write closed with its marks layer: when
    // the write ends, the records of the caller's parameters and result that name them are
    // cleared (none names a closed document).
    std::vector<_t_PDDoc*> closedMarkDocuments;
    // The page a content object names, moved on by its page step (each write of a result).
    static void stepPageCounter(PlacedObjectRec& o);
    // The engine that owns this writer (set by the engine; a writer of the editor has none);
    // the layout step reads its cancel flag once per sheet.
    ZovuZarovo* pOwnerEngine = nullptr;
    int16_t shortValue = 1;
    int32_t value = 0;

private:
    // The own ticket of alternative layout index of params, staged beside beside; the ticket
    // the parameters are to refer to (beside, or the one it has when that holds it already).
    OSPath writeAlternative(const ImpoDataRec& params, std::size_t index, const OSPath& beside,
                            const JobDataRec& job);
    // A complete ticket of params with layout as its print layout, staged for target.
    OSPath stageAlternative(const ImpoDataRec& params, const ImpoLayoutParams& layout,
                            const OSPath& target, const JobDataRec& job);
    void saveAndClose(const OSPath& path, const char* function, const char* closeMessage);
    int32_t putMarkFiles(ImpoDataRec& params, JobDataRec& job, ImpoOutputRec& result);
    void putTemplateMarkFiles(ImpoDataRec& params, JobDataRec& job, ImpoOutputRec& result,
                              const std::wstring& colour, bool sortColours);
    void putParameterMarkFiles(ImpoDataRec& params, JobDataRec& job, ImpoOutputRec& result,
                               const std::wstring& colour, bool sortColours);
    // Makes the variable document of record e by its kind.
    void createMarkFile(ImpoFileRef& e, ImpoDataRec& params, JobDataRec& job, ImpoOutputRec& result,
                        const std::wstring& colour, bool sortColours);
    bool cancelled() const;
    // The records a save writes from: the caller's own where it lets the result go, else
    // copies of its result and parameters made once per save, so that nothing a save records
    // in them (the marks layer's page in place of each surface's marks, the layer as the
    // result's one file, the files it made and the names it gave them, the layout the marks
    // step moved for the info line and the strip, the mark documents it made in memory) is
    // read by the next save or by whatever shows the result. The mark documents the save made
    // in memory are closed when it ends, whether it wrote or failed; those the caller's
    // records hold stay open for it.
    class SavedResult {
    public:
        SavedResult(ImpoDataWriter& writer, ImpoOutputRec& result, ImpoDataRec& params);
        ~SavedResult();
        SavedResult(const SavedResult&) = delete;
        SavedResult& operator=(const SavedResult&) = delete;
        ImpoOutputRec& get() { return copy_ ? *copy_ : result_; }
        ImpoDataRec& params() { return paramsCopy_ ? *paramsCopy_ : params_; }
        // Runs the save's own marks step over params(): the mark documents it makes are the
        // save's, the caller's stay open in the caller's records.
        void marksStep(const std::function<void()>& step);
        // After a save that wrote the layout: the caller's records keep the two things a save
        // is meant to leave in them, the result's page counters stepped (a record page going
        // through its document with every write of the same result) and the parameters'
        // layout modification marked as made.
        void written(bool layout);

    private:
        void closeMadeDocuments();
        void forgetClosedDocuments();
        ImpoDataWriter& writer_;
        ImpoOutputRec& result_;
        ImpoDataRec& params_;
        std::unique_ptr<ImpoOutputRec> copy_;
        std::unique_ptr<ImpoDataRec> paramsCopy_;
    };
    // Set while a save writes from its copy: its steps write from the same one.
    bool savingCopy_ = false;
};

// The imposition parameters of a run, beside the job-ticket data of DataIn.
class ImpoDataIn : public DataIn {
public:
    ImpoDataIn();
    ~ImpoDataIn() override;
    void invalidate() override;
    void setDefault() override;
    bool validate() override;
    int32_t get_impoMethod() const;

    ImpoDataRec& params() { return *params_; }
    const ImpoDataRec& params() const { return *params_; }
    // The engine's input parser, through which the engine reads job tickets, and a writer
    // built and destroyed with the data set.
    ImpoDataParser& parser() { return parser_; }
    ImpoDataWriter& writer() { return writer_; }

private:
    std::unique_ptr<ImpoDataRec> params_;
    ImpoDataParser parser_;
    ImpoDataWriter writer_;
};

// The result of one imposition run.
class ImpoDataOut : public DataOut {
public:
    ImpoDataOut();
    ~ImpoDataOut() override;
    // Empties the result's lists (files, documents, signatures, the print-layout sheets).
    void invalidate() override;
    // Valid once the result holds a signature or a print-layout sheet; never cleared here.
    bool validate() override;

    ImpoOutputRec& result() { return *result_; }
    const ImpoOutputRec& result() const { return *result_; }
    ImpoDataWriter& writer() { return writer_; }
    // The running output sheet number.
    int32_t sheetNumber = 1;

private:
    std::unique_ptr<ImpoOutputRec> result_;
    ImpoDataWriter writer_;
};

class ImpoJobDataParser : public JobDataParser {
public:
    ImpoJobDataParser();
    ~ImpoJobDataParser() override;

    int32_t counters[2] = {0, 0};
    bool switches[2] = {true, true};
};

// The job's content: its pages, colours and segments.
class ImpoJobDataIn : public JobDataIn {
public:
    ImpoJobDataIn();
    ~ImpoJobDataIn() override;
    void invalidate() override;
    void setDefault() override;
    // Segment starts must not decrease; a job without pages is only warned about.
    bool validate() override;

    PagesMetaDataRec& pages() { return *pages_; }
    ImpoJobDataParser& parser() { return parser_; }

private:
    ImpoJobDataParser parser_;
    std::unique_ptr<PagesMetaDataRec> pages_;
};

} // namespace RIRI
