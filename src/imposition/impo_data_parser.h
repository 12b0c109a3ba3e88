// ImpoDataParser: the engine's reader of imposition parameters. It opens a job ticket (a file,
// a document the caller holds, or ticket text), reads the parameters in their fixed order into
// the imposition record, follows alternative parameter sets and external templates with
// parsers of its own, and completes the record from the imposition template or, for jobs
// without one, from the mark documents of the parameter template and their marks sheet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imposition/riri_data.h"
#include "infra/os_path.h"
#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_sheet_rec.h"

namespace RIRI {

class ZovuZarovo;

class ImpoDataParser : public DataParser {
public:
    ImpoDataParser();
    ~ImpoDataParser() override;

    // Form 1: the ticket at jtPath, or the document the caller holds (then jtPath only names
    // it). False when the ticket carries alternative parameter sets: those are read into
    // vAlternativeLayouts and the record's own template is left unread.
    bool get(OSPath jtPath, ImpoDataRec& record, JobDataRec& job, int32_t option,
             JDF::JDFDoc* jdfDocument);
    // Form 2: the ticket given as text.
    bool get(std::wstring text, ImpoDataRec& record, JobDataRec& job, int32_t option);
    // Form 3: every imposition parameter of the ticket open in reader, in the reading order.
    bool get(KvPDF_Reader& reader, ImpoDataRec& record, JobDataRec& job, int32_t option);

    // The template's sheets, layers and mark documents for a template job; for every other
    // method the parameter template's mark documents and their marks sheet. 1 when a
    // template was read.
    int32_t getImpoTemplateData(ImpoDataRec& record, const JobDataRec& job,
                                std::wstring templateText);

    // The marks sheet of a job without a template: one sheet whose front places one object per
    // mark document of the record by its kind (the parameter template open in the reader).
    void buildMarksSheet(ImpoDataRec& record, const JobDataRec& job);

    // Places a mark object at (x, y) turned by the quarter turns r and spans its clip box from
    // there; height is not used.
    static bool TransPlacedObjectClipbox(PlacedObjectRec& object, double x, double y, int32_t r,
                                         double height);

    // The mark classification: true when the document's base name is the kind's reserved
    // name; destination then names the variable content file to write for it.
    bool IsCutMark(OSPath reference, const OSPath& document, OSPath& destination);
    bool IsCutBlockCutMark(OSPath reference, const OSPath& document, OSPath& destination);
    bool IsFoldMark(OSPath reference, const OSPath& document, OSPath& destination);
    bool IsCollatingMark(OSPath reference, const OSPath& document, OSPath& destination);
    bool IsTextMark(OSPath reference, const OSPath& document, OSPath& destination);
    bool IsControlStripMark(OSPath reference, const OSPath& document, OSPath& destination);
    bool IsColorpickerMark(OSPath reference, const OSPath& document, OSPath& destination);
    bool IsRegisterMark(OSPath reference, const OSPath& document, OSPath& destination);
    bool IsPullLayMark(OSPath reference, const OSPath& document, OSPath& destination);
    bool IsSheetLayMark(OSPath reference, const OSPath& document, OSPath& destination);

    // Empties the mark-type texts and switches the fixed marks off while reading.
    uint8_t skipMarkDocuments = 0;
    // The working folder of the variable mark files: the process's private folder.
    OSPath tempFolder;
    uint8_t layoutContentsFlag = 1;
    ZovuZarovo* ownerEngine = nullptr;

    // The process's private folder (owner-only, removed at exit) that holds the run's own
    // files; empty when it cannot be made.
    static OSPath privateFolder();

private:
    // The templates being read along one chain of nested parsers; a template met again is
    // refused instead of being read forever.
    struct Chain {
        std::vector<std::wstring> templates;
    };
    // A parser for an alternative or an external template: same engine, same working
    // folder, and the chain of the templates being read.
    std::unique_ptr<ImpoDataParser> child() const;
    // Form 1 without the naming of unreadable values.
    bool open(OSPath jtPath, ImpoDataRec& record, JobDataRec& job, int32_t option,
              JDF::JDFDoc* jdfDocument);
    bool finishOpened(ImpoDataRec& record, JobDataRec& job, int32_t option,
                      const std::wstring& templateText);
    void readAlternatives(int n, ImpoDataRec& record, const JobDataRec& job);
    // Reading steps of form 3.
    void readMedia(KvPDF_Reader& reader, ImpoLayoutParams& L);
    bool readExternalTemplate(KvPDF_Reader& reader, ImpoDataRec& record, JobDataRec& job);
    void readSpreadAndSignature(KvPDF_Reader& reader, ImpoDataRec& record);
    void readMarks(KvPDF_Reader& reader, ImpoDataRec& record, const JobDataRec& job);
    void readSchemaAndMasterPages(KvPDF_Reader& reader, ImpoDataRec& record);
    int32_t readTemplate(ImpoDataRec& record, const JobDataRec& job,
                         const std::wstring& templateText);
    // Steps of readTemplate: the template opened (from its text, the job's document reference
    // or its file), its sheets counted against the bound, its layers (an embedded layout's
    // from its referenced files' part versions, those files listed), and its contents taken
    // with the sizes it leaves to the sheets' contents boxes.
    void openTemplate(const ImpoTemplateRef& T, const JobDataRec& job,
                      const std::wstring& templateText);
    void checkTemplateSheets(KvPDF_Reader& r);
    void readTemplateLayers(KvPDF_Reader& r, ImpoTemplateRef& T,
                            std::vector<ImpoDocumentRec>& referenced);
    void takeTemplateContents(KvPDF_Reader& r, ImpoTemplateRef& T, ImpoLayoutParams& L,
                              const std::vector<ImpoDocumentRec>& referenced);
    void readMarkParameters(ImpoDataRec& record, const JobDataRec& job, const OSPath& reference);
    // Steps of readMarkParameters: the mark documents of the parameter folder classified by
    // their reserved names (those the marks do not ask for left out), the files of the PDF
    // marks.
    void takeMarkDocuments(KvPDF_Reader& r, ImpoLayoutParams& L, const OSPath& reference,
                           const std::wstring& folderLead);
    void takePdfMarks(KvPDF_Reader& r, ImpoLayoutParams& L, const OSPath& reference,
                      const std::wstring& searchFolder);
    // What a mark test leaves in the destination when the document is not that mark: an empty
    // path, or what the caller had there.
    enum class OnMiss : bool { KeepDestination, ClearDestination };
    bool classify(const wchar_t* reservedName, const char* function, const wchar_t* found,
                  OnMiss onMiss, const OSPath& reference, const OSPath& document,
                  OSPath& destination);

    std::shared_ptr<Chain> chain_;
};

// A rotation as a quarter-turn code: 0 to 3 stay, 90, 180 and 270 degrees are 1, 2 and 3,
// anything else is 0.
int32_t impoQuarterTurns(int32_t value);

} // namespace RIRI
