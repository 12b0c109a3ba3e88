// The model of the trapping tool: the trap sets of the folder "TrappingSets" plus the set stored
// with the current page of the bound document (the set from the PDF, index = set count), the
// inks of every page, the colour matching before trapping ("TrapColSet"), the runs that trap or
// untrap the page selection of the bound document or of files, the trapping processing log and
// the tool's keys of the global settings. Host thread only.
//
// The trap editor's display options (highlight colours, preview values, switches, panel sizes)
// are kept and stored here as well, so that the editor and the batch registration read one
// model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolui/dialog_data.h"
#include "view/edit_end.h"

class AnyAbort;
class AnyProgress;
class CmmPara;
class Layer;
class PDFLog;
class PDFTrap;
class PolygonEditor;
class SColTable;
class TrapColor;
class TrapParams;
class TrapUIHandler;
class TrapViewDescr;

class TrapData : public DialogData {
public:
    static constexpr const char* kSetFolder = "TrappingSets";
    static constexpr const char* kFromPdfName = "__fromPDF__";
    static constexpr const char* kColourSetFile = "TrapColSet";
    static constexpr const char* kLogTitle = "Tovanex Trap Editor";
    static constexpr const char* kLogVersion = "21.00.018";
    static constexpr int kPanelSizeCount = 6;

    // Defaults, the set list of "TrappingSets", then ReadTrapSettings.
    TrapData();
    // The common settings, copies of the set, the colour matching and the editor options; no
    // document object, page inks or working colours.
    TrapData(const TrapData& other);
    TrapData& operator=(const TrapData&) = delete;
    ~TrapData() override;

    DialogData* Clone() const override { return new TrapData(*this); }
    // What the copy constructor copies (the set, the colour matching, the editor options);
    // the bound document, page inks and editors stay. The working colours follow the set.
    void CopyFrom(const TrapData& other);
    // Save as: writes the current set under the name (null: the current name, or "__fromPDF__"
    // for the set from the PDF); error 57 with the path when the file does not write.
    bool SelectSetByName(const char* name) override;
    bool IsEqual(const DialogData& other) const override;
    // index == set count: the set stored with the current page (only when it is trapped).
    bool SelectSet(int index) override;
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    const char* GetSetFolderName() const override { return kSetFolder; }
    // "defaultSet" and "inkReduSet", without regard to case (null: the current set).
    bool IsFactorySet(const char* name) const override;
    bool IsCurrentSetWritable() const override;
    PDFTool* GetPDFTool() const override;
    bool SetCurrentPage(int n) override;
    void SetRefreshView(bool flag) override;
    bool OpenProcessingLog() override;
    bool CloseProcessingLog() override;

    // "TrapColSet", then the keys of the global settings.
    void ReadTrapSettings();
    // "TrapColSet" as a colour-matching key file; missing or damaged: the default matching
    // (the file stays as it was).
    void ReadTrapColorSettings();
    void SaveTrapSettings();
    // height <= 0 counts as 240; the areas get 65 % and 35 % of height - 192, then 48 four times.
    void SetPanelSizes(int height);

    // The inks of every page (the last entry their union), with progress and abort of the run
    // context; a PDF/VT document of equal records is read on its first record only.
    void ScanInks();
    bool IsCurrentPageTrapped() const;
    bool AnySelectedPageTrapped() const;
    // Adds the document's /Trapped state to the message list.
    void ShowTrapStatus();
    // The colour matching of "TrapColSet" over first..last (trapped pages at both ends left out);
    // true when nothing was to be done.
    bool ColorMatchPages(PDFTool* tool, int first, int last);
    // The flattening of optional content before trapping; always true.
    bool PrepareTrapping(PDFTool* tool, int first, int last);
    // The bound document (no path) or a new document object on the file (owned by the caller
    // through `opened`); null when the file does not open.
    PDFTrap* OpenFileTool(const char* path, PageRange& selection, FileRange keepSelection,
                          std::unique_ptr<PDFTrap>& opened);

    // Traps the selected pages of the bound document (no path) or of the file (saved when it
    // ran without error). Progress and abort are the caller's for a file.
    bool Run(const char* path, AnyProgress* progress, AnyAbort* abort, FileRange keepSelection);
    void RunFiles(const char* const* paths, int count, FileRange keepSelection);
    bool RemoveTraps(const char* path, FileRange keepSelection);
    void RemoveTrapsFiles(const char* const* paths, int count, FileRange keepSelection);

    // --- the trap editor of the current page (its display switches and colours above) ---
    bool StartTrapEditor();
    // Whether the editor's display switches are cleared as it stops, or kept for the next start.
    enum class EditorSwitches : bool { Kept, Cleared };
    bool StopTrapEditor(EditorSwitches switches);
    bool StartOutlineEditor();
    // Without cancel the edited outline becomes the trap's and the page is written.
    bool StopOutlineEditor(EditEnd end);
    bool IsTrapEditorOpen() const { return editor_ != nullptr; }
    bool IsOutlineEditorOpen() const { return outlineEditor_ != nullptr; }
    // Why the trap editor's preview is asked again: a preview switch changed, the traps were
    // edited, or it is redrawn whatever the switches say.
    struct PreviewCause {
        bool switchChanged = false;
        bool edited = false;
        bool force = false;
    };
    void UpdatePreview(PreviewCause cause);
    void SetPreviewSwitch1(bool on);
    void SetPreviewSwitch2(bool on);
    void SetHighlight(bool on);
    void SetPreviewSwitch4(bool on);
    void SetPreviewSwitch5(bool on);
    void SetHighlightColourIndex(int index);
    // rgb components in 0..scale.
    // Whether the colour set becomes the current highlight or the current one stays.
    enum class Highlight : bool { KeepCurrent, MakeCurrent };
    void SetHighlightColour(int index, const double rgb[3], double scale, Highlight highlight);
    void SetHighlightMode(int mode);
    // The current colour in 0..scale; inverted (scale - value) while preview switch 1 or 2 is on.
    void GetHighlightColour(double out[3], double scale) const;
    // Selection in the page view (device points); modes: 1 keep, 4 add, 5 continue.
    void SelectAllTraps();
    void SelectTrapAt(int x, int y, int mode);
    void SelectTrapsInRect(int x1, int y1, int x2, int y2, int mode);
    void SelectSameColourTraps(bool narrow);
    void SelectSameTypeTraps(bool narrow);
    void SelectTrapAbove();
    void SelectTrapBelow();
    void StepTrap(int variant);
    void SetCurrentLayerFromView();
    void ClearCurrentLayer();
    bool HasCurrentTrap() const;
    bool HasSecondTrap() const;
    bool IsSelectionKindSet() const { return selectionKind != 5; }
    int GetCurrentTrapNumber() const;
    int GetSecondTrapNumber() const;
    // The kinds of the current and the second layer (11 and 3 without editor).
    void GetViewValues(int& out1, int& out2) const;
    void GetViewValues2(int& out1, int& out2) const;
    // Without a trap description a Partial one leaves no selection kind (5) and count 0.
    enum class Description : bool { Partial, Full };
    void DescribeSelection(Description full);
    // Tints (0..10000, -1 left out) and partial-ink flags of the current layer (0), the second
    // (1) and the trap between them (2), as DescribeSelection filled them.
    const std::vector<int16_t>& selectionTints(int which) const;
    const std::vector<uint8_t>& selectionFlags(int which) const;
    // Widths in points; flags: centre angle, mitre, mitred corners, clipped chokes.
    void GetTrapWidths(int& kind, int& count, double& widthX, double& widthY, bool& flagA,
                       double& value, bool& flagC, bool& flagD) const;
    bool CanUndo() const;
    bool CanRedo() const;
    bool ShowsStoredTraps() const;
    // Widths in points; tints per ink (null: none).
    bool ChangeSelectedTraps(double widthX, double widthY, int direction, int mode,
                             const int16_t* tints, bool cangle, double miter, bool mitered,
                             bool clippedChokes);
    // The same with the flat-tint mode (0, 1; 5 without tints); the number of traps made.
    int ApplyTrapProperties(double widthX, double widthY, int direction, int mode,
                            const int16_t* tints, bool cangle, double miter, bool mitered,
                            bool clippedChokes);
    bool DeleteSelectedTraps();
    bool SetSelectedTrapsOverprint(bool on);
    bool RetrapSelection();
    bool Undo();
    bool Redo();
    TrapUIHandler* trapEditor() const { return editor_.get(); }
    PolygonEditor* outlineEditor() const { return outlineEditor_.get(); }

    // The set in use (null before the first load).
    TrapColor* setColors() const { return setColors_.get(); }
    TrapParams* setParams() const { return setParams_.get(); }
    TrapColor* workingColors() const { return workingColors_.get(); }
    CmmPara* colorMatching() const { return colorMatching_.get(); }
    // Replaces the set held (the tool panel's edits); the working colours follow.
    void SetTrapSet(std::unique_ptr<TrapColor> colors, std::unique_ptr<TrapParams> params);
    // Inks of page n (n == page count: all pages); null when not scanned.
    const SColTable* pageInks(int n) const;
    int pageInkCount() const { return static_cast<int>(pageInks_.size()); }
    bool isFromPdfSet() const { return currentSet_ == static_cast<int>(setNames_.size()); }

    bool removeTrapsFirst = true;
    // Three RGB colours in 1/10000 and the index of the one in use.
    uint16_t highlight[10] = {0, 10000, 0, 10000, 0, 10000, 0, 10000, 10000, 0};
    int16_t previewCoverage = 100;   // "TRAP_COTR"
    int16_t previewWidthScale = 100; // "TRAP_HTWS"
    uint8_t editorSwitches[5] = {0, 0, 0, 0, 0};
    int highlightMode = 0;
    int selectionKind = 5;
    int selectionCount = 0;
    int panelSizes[kPanelSizeCount] = {156, 84, 48, 48, 48, 48};

    // The module-wide trapping log (one for every model and the batch command); null when none.
    static PDFLog* TrapLog();
    static void DeleteTrapLog();

private:
    // What both copies take beside the set: the colour matching and the editor options.
    void copyEditorOptions(const TrapData& other);
    // Undo (true) or redo of the editor's last change, with the page saved and shown again.
    bool stepHistory(bool undo);
    // A text of the run context's table (UTF-8), else of the installation's.
    std::string uiText(const char* key) const;
    // A line of the message list (UTF-8 text) at the level.
    void addLine(int level, const std::string& text) const;
    void removeLine() const;
    void clearSet();
    // The kind and sub-kind one of the description's getters gives (11 and 3 without editor).
    void LayerKind(void (TrapViewDescr::*kindOf)(int32_t&, int32_t&), int& kind,
                   int& subKind) const;
    // The set colours matched to the union of the pages' inks; the working colours a copy
    // matched to the current page's inks (with more than one page).
    bool renewWorkingColours();
    // A default set from the current page's inks.
    bool makeDefaultSet();
    void removeFromPdfEntry();
    // "TRAP_SET", else "defaultSet", else the middle of the list.
    int storedSetIndex() const;
    // The inks used on page `page` of the tool, completed from the colour tables.
    std::unique_ptr<SColTable> collectPageInks(PDFTrap& tool, int page);
    // Untraps the page of the tool; the page's messages are shown with its number.
    bool untrapPage(PDFTrap& tool, int page, bool ownDocument);

    // The frame of the trap edits: run check, highlight and preview off, the set checked
    // against the page's traps, the edit, the page written, the preview drawn again.
    template <typename Edit>
    bool editTraps(Edit edit);
    void eraseHighlight();
    void drawHighlight();
    // While the selection is highlighted: erased and drawn again for a changed selection.
    void refreshHighlight();
    void previewOff();

    std::unique_ptr<PDFTrap> tool_;
    std::unique_ptr<TrapUIHandler> editor_;
    std::unique_ptr<PolygonEditor> outlineEditor_;
    Layer* previewLayer_ = nullptr;
    bool lastClickAdded_ = false;
    std::vector<int16_t> selectionTints_[3];
    std::vector<uint8_t> selectionFlags_[3];
    std::unique_ptr<TrapColor> setColors_;
    std::unique_ptr<TrapColor> workingColors_;
    std::unique_ptr<TrapParams> setParams_;
    std::unique_ptr<CmmPara> colorMatching_;
    // The default matching taken for a "TrapColSet" that did not read: the file is written
    // again only when the matching was changed since.
    std::unique_ptr<CmmPara> colourSetStandIn_;
    // Why "TrapColSet" was refused, said at each colour matching of a run; empty when it read.
    std::string colourSetFault_;
    std::vector<std::unique_ptr<SColTable>> pageInks_;
};
