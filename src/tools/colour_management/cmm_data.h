// The colour-management tool's settings model: its preferences (processing log, log folder and
// paper, colour-control notes, how colour values are shown, the dot-area limit), the current
// colour-matching parameter set chosen from the files of "ColorSets" (a name ending in ".json"
// is a JSON set, any other a key file), and while a host document is bound its conversion
// document, its colour-usage information, the spot colours the set maps, the ICC profiles it
// holds and the undo history of single-object changes. The runs (cmm_data_run.cpp) convert the
// bound document or document files and keep the tool's one processing log. Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "tools/colour_management/count_as.h"
#include "toolui/dialog_data.h"

class AnyAbort;
class AnyProgress;
class BatchLog;
class CMMColInfo;
class FileLookup;
class CmmPara;
class LayerColor;
class FPStringTable;
class PDFColMatch;
class PDFCSpace;
class PDFLog;
class SColTable;
class SelectionHistory;

class CmmData : public DialogData {
public:
    // One ICC-based colour space of the scanned pages.
    struct ProfileEntry {
        std::string kindText;    // the kind of its alternate space
        std::string description; // the profile's description
        int32_t spaceIndex = 0;  // its place in the colour information's profile spaces
        bool selected = false;   // chosen on the ICC profiles page
    };
    // How colour values are shown: "%5.1f%%", "%3d%%", "%3d" (0 to 255).
    enum DisplayMode : int32_t { kDisplayPercentTenths = 0, kDisplayPercent = 1, kDisplayByte = 2 };

    // The tool's name in the log and in the colour-control notes of interactive runs.
    static constexpr const char* kToolTitle = "Tovanex Ruriz Adariz";
    static constexpr const char* kToolVersion = "21.00.018";

    // The set list of "ColorSets" (made when missing) and the preferences.
    CmmData();
    // The common settings and copies of the set and spot table; no document objects.
    CmmData(const CmmData& other);
    CmmData& operator=(const CmmData&) = delete;
    ~CmmData() override;

    DialogData* Clone() const override { return new CmmData(*this); }
    // Selects (or adds) the name and writes the current set into its file; error 57 with the
    // path when it cannot be written (the set stays current in memory).
    bool SelectSetByName(const char* name) override;
    bool IsEqual(const DialogData& other) const override;
    // Selects the index and loads its file; true when a set file was loaded. A file that does
    // not read is reported (1019 with its name) and the selection goes back to the set in
    // memory, so that name and values never part.
    bool SelectSet(int index) override;
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    const char* GetSetFolderName() const override { return "ColorSets"; }
    // The five built-in names, without regard to case (null: the current set).
    bool IsFactorySet(const char* name) const override;
    bool IsBuiltInSet(const char* name) const { return IsFactorySet(name); }
    PDFTool* GetPDFTool() const override;
    bool SetPageRangeText(const char* text) override;
    bool SetPageRangeMode(int mode) override;
    bool SetPageInterval(int first, int last) override;
    bool SetCurrentPage(int n) override;
    bool OpenProcessingLog() override { return OpenLog(); }
    bool CloseProcessingLog() override { return CloseLog(); }

    // Copies set, spot table, display mode, dot-area limit and the last pick point.
    void CopyColorSettings(const CmmData& other);
    // The common settings (reference count 1) and the colour settings: the editor's undo.
    void CopyFrom(const CmmData& other);
    void ReadSettings();
    void WriteSettings();
    // The spot colours of the bound document's selection as the set maps them, handed to the
    // set; none without a document or with the set's spot mapping off.
    void UpdateSpotTable();

    // --- runs (cmm_data_run.cpp) ---
    // The bound document (null path) or a PDF file, converted with the current set; a file is
    // saved in place only when its conversion collected no error. True when it converted.
    bool Run(const char* path, AnyProgress* progress, AnyAbort* abort, FileRange keepRange);
    // Each file in turn with its share of the progress; stops after a cancelled file.
    void RunFiles(const std::vector<std::string>& paths, FileRange keepRange);
    // The document of a run: the bound one for a null path, else a new one on the file (null
    // when it does not open), given to the caller through `opened`.
    PDFColMatch* OpenColorRunDocument(const char* path, PageRange& range, FileRange keepRange,
                                      std::unique_ptr<PDFColMatch>& opened);
    // The colour usage and profile list of the bound document's selection anew; the scan's
    // status and messages are shown, or it runs quietly.
    enum class ScanMessages : bool { Shown, Quiet };
    bool Rescan(ScanMessages messages);
    // One line about the document's output intent.
    void ReportOutputIntent();
    // The process-wide processing log: opened with the model's log settings (switching the
    // write-log preference on), and closed (switching it off).
    bool OpenLog();
    bool CloseLog();
    static PDFLog* ProcessLog();
    // Deletes the log at unload.
    static void ReleaseProcessLog();
    // "<set text>: <name>" of the log's start line; an empty name is the "none" text.
    static std::string FormatSetNameForLog(const std::string& setName, FPStringTable* table);

    // --- single objects and embedded profiles (cmm_data_objects.cpp) ---
    // Picks the object under a page-view click (device point); modifier bit 4 looks below the
    // object picked already.
    void PickAt(int x, int y, int modifiers);
    // The changes of the picked object, each recorded for undo: converted with the current
    // set, its Indexed colour table converted, given the profile file (none: its device
    // space), recompressed (kind as the compression dialog's, quality stored as "JPEGQ").
    bool ConvertPickedObject();
    bool ConvertIndexedImage();
    bool SetPickedObjectProfile(const char* path);
    bool SetImageCompression(int kind, int quality) override;
    PDFImageInfo* GetSelectedImageInfo() const override;
    // The picked object's colour at the pick point (a new reference; null without a pick),
    // with its bits per component, overprint, object kind, whether it counts as graphics, its
    // profile or white-point text, its dot area (with the dot-area option) and its area in mm2.
    LayerColor* GetPickedColor(int32_t* bits, bool* overprint, int32_t* kind, CountAs* as,
                               std::string* description, double* dotArea, double* area);
    // The colour the current set would give it (a new reference); errors are shown at once.
    LayerColor* PreviewColor(LayerColor& colour, CountAs as, bool* overprint, int32_t kind);
    // One value line of a colour in the display mode, and the swatch of that component alone
    // (white without a colour); empty for spaces without lines.
    std::string FormatColorValue(LayerColor* colour, int component, double rgb[3]) const;
    static int ComponentCount(const LayerColor* colour);
    // The picked image XObject's or shading's space (Indexed: its base) is device-like (CMYK,
    // gray, non-Lab RGB) or calibrated (CalGray, CalRGB, non-Lab ICC-based).
    bool IsPickedSpaceDeviceLike() const;
    bool IsPickedSpaceCalibrated() const;
    bool CanConvertPick() const;
    bool IsPickedImage() const;
    bool IsPickedImageXObject() const;
    // The picked image's mark tag: 0 none, 1 security, 2 register, 3 barcode, 4 another; set
    // as its name (0 removes the tag).
    int GetPickedTagKind() const;
    void SetPickedTag(int kind);
    bool CanUndoObjectChange() const;
    bool CanRedoObjectChange() const;
    bool UndoObjectChange();
    bool RedoObjectChange();
    // New tables the caller deletes: the inks of the scanned pages (outputs Separate, sorted),
    // and the inks a conversion with the current set leaves of them.
    SColTable* GetUsedInks() const;
    SColTable* GetOutputInks(const SColTable* inks) const;
    // The embedded profiles whose entries are selected: replaced by a profile file, removed
    // (their spaces become the alternates), the first one written to a file.
    bool ReplaceSelectedProfiles(const char* path);
    bool RemoveSelectedProfiles();
    bool ExportSelectedProfile(const char* path);
    // Whether a profile file fits a set's slot of the kind (PDFCSpace numbering; 12 any: the
    // target); null when it does, else the text key of what is wrong.
    const char* CheckProfile(const char* path, int wantedKind, bool* isDeviceLink) const;
    static std::string GetProfileDescription(const char* path);

    // The name of a colour-space kind (PDFCSpace::Kind); Indexed and unknown kinds are
    // "undefined". UTF-8; empty without a table.
    static std::string GetColorSpaceTypeText(int type, FPStringTable* textTable);
    // How a page's space is used: for Separation and DeviceN spaces "None", the marks colour,
    // process colours or an NChannel space before the kind's name. Empty without a table.
    static std::string GetColorSpaceUsageText(PDFCSpace& space, FPStringTable* textTable);
    // The name of a page-object kind of the colour statistics (0 graphics to 11 unknown).
    static std::string GetObjectKindText(int kind, FPStringTable* textTable);

    // A set file read with its profiles found through the lookup (the user's, then the
    // installation's): JSON for a name ending in ".json" (in any case), else (or when that is no
    // JSON set) a key file that names its version; null when it is no set. A key file whose values
    // do not fit their fields (CmmPara::configRules) is no set either; fault, when given, then says
    // which key and why.
    static std::unique_ptr<CmmPara> ReadSetFile(const std::string& path, const FileLookup& profiles,
                                                std::string* fault = nullptr);
    // The same with the profiles of one folder.
    static std::unique_ptr<CmmPara> ReadSetFile(const std::string& path, const char* folder,
                                                std::string* fault = nullptr);
    // Saves the set at path in the form its name gives (JSON for ".json" in any case, else a
    // key file), only when it reads back as it is (CmmPara::checkSave): else no file is
    // written and fault, when given, says which key or member and why. False when refused or
    // not written.
    static bool WriteSetFile(const CmmPara& set, const std::string& path,
                             std::string* fault = nullptr);

    // The run context's text table, else the application's.
    FPStringTable* textTable() const;

    CmmPara* paraSet() const { return paraSet_.get(); }
    CMMColInfo* colorInfo() const { return colorInfo_.get(); }
    SelectionHistory* history() const { return history_.get(); }
    SColTable* spotTable() const { return spotTable_.get(); }
    std::vector<ProfileEntry>& profiles() { return profiles_; }
    const std::vector<ProfileEntry>& profiles() const { return profiles_; }

    int32_t displayMode = kDisplayPercentTenths;
    bool dotAreaLimit = false;
    double pickX = 0;
    double pickY = 0;

private:
    // The stored switches and numbers and the fields they fill, in the order they are written.
    std::vector<ConfigFile::Binding> settingBindings();
    // The picked object before a change: its object, its /ColorSpace and its box in points.
    struct ObjectState {
        CosObj object{};
        CosObj colorSpace{};
        double rect[4] = {0, 0, 0, 0};
    };
    // False (nothing to change) when the run check fails or nothing is picked.
    bool beginObjectChange(ObjectState& before);
    void endObjectChange(const ObjectState& before, const char* category);
    std::vector<int16_t> selectedProfileFlags() const;
    // The selected profiles are replaced by the one at path, or removed.
    enum class ProfileChange : bool { Removed, Replaced };
    bool changeSelectedProfiles(const char* path, ProfileChange change);
    // Steps after a set changed: the spot table and the colour information follow it.
    void followSet();
    void rebuildProfileList();
    // The messages of the run context's collector, with an emptied list first.
    void showMessagesCleared() { ShowMessages({.clearList = true}); }

    std::unique_ptr<PDFColMatch> tool_;
    std::unique_ptr<CMMColInfo> colorInfo_;
    std::unique_ptr<SelectionHistory> history_;
    std::unique_ptr<CmmPara> paraSet_;
    std::unique_ptr<SColTable> spotTable_;
    std::vector<ProfileEntry> profiles_;
    // The name of the set paraSet_ was read from or written to ("" for the default set).
    std::string loadedName_;
};
