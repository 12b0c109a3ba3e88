// The screening tool's settings model: binds the tool to the active document, loads the
// screening catalogue, owns the document's ScreenHandler and the object selection of the current
// page, remembers the default set and the sets of the five object kinds (each switched on or
// off), runs the screening over the page range of the document or of document files, removes
// screening, and writes an object-screened page back. Its settings are the "SCREEN_" keys of
// the global settings file. Host thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolui/dialog_data.h"

class AnyAbort;
class AnyProgress;
class PDFToolX;
class ScreenHandler;
class ScreenListFile;
class ScreenSelection;
class XMLScreenings;

class ScreeningData : public DialogData {
public:
    // Places of the set indices: the default set, then the sets of the object kinds; the flags
    // are those of the kinds, one place lower.
    enum SetPlace { kDefaultSet = 0, kTextSet, kGraphicSet, kBitmapSet, kImageSet, kBlendSet };
    static constexpr int kSetPlaces = 6;
    static constexpr int kKindFlags = 5;
    // Message code of a missing catalogue file.
    static constexpr uint16_t kMissingCatalogue = 52;

    ScreeningData();
    ScreeningData(const ScreeningData& other);
    ~ScreeningData() override;

    DialogData* Clone() const override { return new ScreeningData(*this); }
    // Screening sets live in the handler, not in the base's current-set list.
    bool SelectSetByName(const char* /*name*/) override { return true; }
    bool SelectSet(int /*index*/) override { return true; }
    bool IsEqual(const DialogData& other) const override;
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    const char* GetSetFolderName() const override { return "ScreeningSets"; }
    PDFTool* GetPDFTool() const override;
    // A new current page writes the open object-screening page back first.
    bool SetCurrentPage(int n) override;

    void InitDefaults();
    void CopySettings(const ScreeningData& other);
    void LoadSettings();
    void SaveSettings() const;

    // A file that holds no catalogue is refused (false) and the current one stays.
    bool LoadCatalogue(const char* path);
    // The open document (no path) or a document file; answers the painting operations screened.
    int ApplyToDocument(const char* path, AnyProgress* progress, AnyAbort* abort,
                        FileRange keepRange);
    void ApplyToFiles(const std::vector<std::string>& paths, FileRange keepRange);
    int RemoveAllScreening();
    // Removes the handler's entry, moving the set indices; false (nothing moved) when the
    // entry could not be removed.
    bool RemoveSet(int index);
    void ClampSetIndices();

    // Object screening of the page the page view shows.
    void OpenSelectionPage();
    int ApplyToSelection(int index);
    bool IsObjectEditOpen() const;
    bool CommitPage();

    void SetRecorderFilter(const char* text);
    const std::string* recorderFilter() const { return recorderFilter_.get(); }
    int resolutionFilter = 0;
    // The frequency unit of the settings page: 0 lines per inch, 1 lines per centimetre.
    int frequencyUnit = 0;

    int setIndex(int place) const { return sets_[place]; }
    void setSetIndex(int place, int index) { sets_[place] = index; }
    // flag(place) for places 1..5.
    bool flag(int place) const { return place > 0 && place < kSetPlaces && flags_[place - 1]; }
    void setFlag(int place, bool on) {
        if (place > 0 && place < kSetPlaces)
            flags_[place - 1] = on;
    }

    ScreenHandler* handler() const { return handler_.get(); }
    ScreenSelection* selection() const { return selection_.get(); }
    XMLScreenings* catalogue() const;
    const std::string& cataloguePath() const { return cataloguePath_; }

private:
    // The handler's entries and halftones, handed to the object selection.
    void syncSelection();

    std::unique_ptr<ScreenHandler> handler_;
    std::unique_ptr<ScreenListFile> catalogue_;
    std::unique_ptr<PDFToolX> tool_;
    std::unique_ptr<ScreenSelection> selection_;
    int sets_[kSetPlaces] = {-1, -1, -1, -1, -1, -1};
    bool flags_[kKindFlags] = {};
    std::unique_ptr<std::string> recorderFilter_;
    std::string cataloguePath_;
};
