// Imposer: writes the imposed sheets of a result as a new PDF document: one page per printed
// side of each sheet, the content pages and mark documents placed as forms by the placed
// objects, proof-colour outlines on request. The document is saved into a folder (all sheets
// in one file or one file per sheet, names never overwriting a file) or shown in the host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fpsdk/pd_types.h"
#include "infra/os_path.h"
#include "jobticket/impo_output_rec.h"

class VNQRDoc;

// One placement on a page of the output document; no source document: a proof-colour outline.
struct IP_Mark {
    virtual ~IP_Mark() = default;
    VNQRDoc* source = nullptr;
    double clipRect[4] = {-1, -1, -1, -1};
    double proofRect[4] = {0, 0, 0, 0};
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    int32_t sourcePage = 0;
    int32_t targetPage = 0;
    bool mark = false; // a printer's mark, not a content page
};

// What the output tells its progress dialog; either may be empty.
struct ImposerProgress {
    std::function<void(const std::wstring&)> setTitle;
    std::function<void(int)> setProgress;
};

class Imposer {
public:
    Imposer();
    virtual ~Imposer();
    Imposer(const Imposer&) = delete;
    Imposer& operator=(const Imposer&) = delete;

    void SetDocInfo(const std::wstring& creator, const std::wstring& producer,
                    const std::wstring& title);
    // sources: the job's content documents, then its mark documents. The sheets are saved as
    // files into the output folder, or opened in a window of the host without being saved.
    // sheetIndex -1 writes all sheets, otherwise the one at that 0-based position over all
    // signatures. False with GetErrorText telling why; nothing is left half written.
    enum class Output : bool { Files, HostWindow };
    bool Create(const std::vector<VNQRDoc*>& sources, int32_t contentCount,
                const ImpoOutputRec& result, double maxSize, const ImposerProgress& progress,
                Output output, int32_t sheetIndex);
    // Called once Create has read all placements from the result, before the sheets take their
    // pages: the result may then be let go (Create reads it no more).
    std::function<void()> resultRead;
    bool CreateSheet(const ImpoSheetRec& sheet, int32_t sides, double maxSize);
    void CreateMark(const PlacedObjectRec& object, int32_t sourceIndex);
    void AddProofColorMarks(const ImpoSurfaceRec& surface);

    const std::wstring& GetErrorText() const { return errorText_; }
    // The file the last file output wrote.
    const OSPath& GetWrittenFile() const { return writtenFile_; }

    bool proofColor = false;
    std::wstring baseName;
    OSPath outputFolder;

private:
    // The steps of Create.
    void SetProgressTitle(const ImposerProgress& progress, int32_t sheetIndex) const;
    bool CreateSheets(const ImpoOutputRec& result, int32_t sides, double maxSize,
                      int32_t sheetIndex, int32_t& fileNumber);
    void PlaceMarks(PDDoc doc, const ImposerProgress& progress);
    bool SaveOutput(PDDoc doc, int32_t sides, int32_t sheetIndex, int32_t fileNumber);
    bool OpenInHost(PDDoc doc);

    const std::vector<VNQRDoc*>* sources_ = nullptr;
    std::vector<IP_Mark> marks_;
    VNQRDoc* output_ = nullptr;
    int32_t contentCount_ = 0;
    int32_t pageIndex_ = -1;
    std::wstring creator_, producer_, title_;
    std::wstring errorText_;
    OSPath writtenFile_;
};
