// The model of the coating tool: the coating inks (the key file "SCVarnish" of the colour-table
// folder), the coating options that the panel, the batch dialog and the batch command share
// ("COAT_*" keys of the global settings), the object kinds as the coating engine's flag word,
// the separation filter with its maximum value, the template folder and file, and the binding
// to the open document with its inks. Host thread only.
//
// For the coating tool and its batch command: SpreadValue, ObjectFlags, GetPageBoxName and the
// amount in 1/10000 are what the coating engine takes; ReadSettings and WriteSettings keep them
// between sessions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolui/dialog_data.h"
#include "view/graphic_handler.h"

class AnyAbort;
class AnyProgress;
class ContentsHistory;
class Layer;
class PDFToolX;
class PolygonEditor;
class SColor;
class cPE_App_IF;
class SColTable;
class UnwrittenRun;
class VarnishHandler;

class CoatingData : public DialogData, public GraphicHandler {
public:
    static constexpr const char* kInkFile = "SCVarnish";
    static constexpr const char* kTemplateFolder = "VarnishTemplates";
    static constexpr const char* kDefaultTemplate = "Template.pdf";
    static constexpr const char* kDefaultInk = "Varnish";
    // Object kinds of the flag word.
    enum : int32_t {
        kAllKinds = 4095,
        kKindGraphic = 1 | 4,
        kKindText = 2,
        kKindShade = 8 | 16,
        kKindImage = 32,
        kKindBitmap = 64,
        kKindBackground = 2048,
    };

    // The defaults, then ReadSettings.
    CoatingData();
    // The settings and ink tables; no document tool.
    CoatingData(const CoatingData& other);
    CoatingData& operator=(const CoatingData&) = delete;
    ~CoatingData() override;

    DialogData* Clone() const override { return new CoatingData(*this); }
    // The tool has no parameter sets: both change nothing and answer true.
    bool SelectSetByName(const char*) override { return true; }
    bool SelectSet(int) override { return true; }
    bool IsEqual(const DialogData& other) const override;
    // The base binding, then a document object with the inks of the document (of the first
    // record of a PDF/VT document), completed from the colour tables; "Varnish" when there is
    // no coating ink yet.
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    // The folder of the coating-ink file.
    const char* GetSetFolderName() const override { return "ColorTables"; }
    PDFTool* GetPDFTool() const override;
    // The engine and the history are made anew for a new page.
    bool SetCurrentPage(int n) override;

    void ReadSettings();
    void WriteSettings();
    // Only "COAT_LenUnit" (the batch dialog closes).
    void WriteLengthUnit();

    void SetCoatingInk(const char* name);
    // A new separation filter resets the maximum value: 9.99 for none, 4 for "CMYK", 1 else.
    void SetSeparationName(const char* name);
    static double GetDefaultMaximum(const char* separation);
    // The folder (created when it is the default one) and the file of the templates; see the
    // rules in the source.
    void SetTemplate(const char* folder, const char* file);
    // folder + separator + file.
    static std::string TemplatePath(const std::string& folder, const std::string& file);

    // The object kinds as the engine's flag word (full page: all kinds).
    int32_t ObjectFlags() const;
    // The spread as the engine takes it: 0, minus the spread or the spread (spread type 0..2).
    double SpreadValue() const;
    // "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox" for 0..4 ("BleedBox" else).
    const char* GetPageBoxName() const;
    // Whether a page of the run's selection paints the current coating ink.
    bool HasCoatingInk() const;

    // --- runs (the number of forms made or removed; 0 on failure) ---
    // file: another document file (saved in full when its run recorded no error), or null for
    // the bound document. keepRange: the selection kept for the file as far as it has pages.
    int32_t CreateForms(const char* file, AnyProgress* progress, AnyAbort* abort,
                        FileRange keepRange);
    int32_t RemoveForms(const char* file, AnyProgress* progress, AnyAbort* abort,
                        FileRange keepRange);
    int32_t CreateFormsInFiles(const std::vector<std::string>& files, FileRange keepRange);
    int32_t RemoveFormsInFiles(const std::vector<std::string>& files, FileRange keepRange);
    // Coats what the separation paints, with its tints (invert: the inverse) in the chosen page
    // box on the selected pages.
    int32_t CreateBoxForms(bool invert);
    // A template's coating forms placed onto the selected pages, and the selected pages'
    // current coating ink saved as a template (a version document of that ink).
    bool LoadTemplate(const char* folder, const char* file);
    bool SaveTemplate(const char* folder, const char* file);
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;

    // --- editing on the page view (device coordinates of the page view) ---
    // Tints::FromSeparation: with a separation other than "All" and "CMYK" the tints are
    // taken over from it; else the coating takes its amount.
    enum class Tints : bool { Amount, FromSeparation };
    int32_t CreateInRect(int x0, int y0, int x1, int y1, Tints tints);
    int32_t CreateAtPoint(int x, int y, Tints tints);
    bool CreateRectangle(int x0, int y0, int x1, int y1);
    int32_t RemoveAtPoint(int x, int y);
    int32_t RemoveInRect(int x0, int y0, int x1, int y1);
    // The current coating ink's form under the point becomes the hovered one.
    bool HoverAt(int x, int y);
    // An outline editor on the page view: a new outline, or (keepHovered) the hovered form's.
    bool StartPolygon(bool keepHovered);
    // cancel: the pending outline is dropped.
    bool EndPolygon(EditEnd end);
    bool BeginEdit(cPE_App_IF* appIF) override;
    bool EndEdit(cPE_App_IF* appIF, EditEnd end) override;
    Layer* hoveredLayer() const { return hovered_; }
    PolygonEditor* polygonEditor() const { return polygon_.get(); }

    VarnishHandler* engine() const { return engine_; }
    ContentsHistory* history() const { return history_.get(); }

    SColTable* coatingInks() const { return coatingInks_.get(); }
    SColTable* documentInks() const { return documentInks_.get(); }
    const std::string& coatingInk() const { return coatingInk_; }
    const std::string& separation() const { return separation_; }
    const std::string& templateFolder() const { return templateFolder_; }
    const std::string& templateFile() const { return templateFile_; }

    int amount = 10000; // 1/10000
    int pageBox = 2;    // 0 MediaBox .. 4 ArtBox
    bool fullPage = true;
    bool background = false;
    bool text = false;
    bool graphic = false;
    bool bitmap = false;
    bool image = false;
    bool shade = false;
    int minimum = 0;      // 1/10000, not stored
    int maximum = 99900;  // 1/10000, follows the separation
    double spread = 0.25; // points
    int spreadType = 0;
    bool roundJoins = true;

    // The count of forms made or removed, in the run's list: "1 coating form created", "0 coating
    // forms removed" (the noun agrees with its number).
    enum class FormsCount : bool { Created, Removed };
    void ShowFormCount(FormsCount what, int32_t count);

private:
    void initDefaults();
    std::string inkFilePath() const;
    // The ink table that is read: the user's (inkFilePath), else the installation's.
    std::string inkFileFound() const;
    // Engine and history for the current page of the bound document.
    void makeEngine();
    void dropEngine();
    // Undo or redo of the history; the engine reads its pages afresh after a step taken.
    enum class HistoryStep : bool { Undo, Redo };
    bool stepHistory(HistoryStep step);
    // The coating forms of a run are made, or removed.
    enum class FormsRun : bool { Create, Remove };
    int32_t runForms(const char* file, AnyProgress* progress, AnyAbort* abort, FileRange keepRange,
                     FormsRun remove);
    // The end of a run that made `result` forms: the document as it was read when it made none;
    // the history's snapshot kept or dropped by the result, without a snapshot the history cleared.
    void closeRun(std::optional<UnwrittenRun>& unwritten, int32_t result, bool snapshot,
                  const double changed[4]);
    // The amount the click and rectangle operations hand the engine.
    double editAmount(bool bySeparation) const;
    SColor* currentInk() const;
    // After an edit: the history commit and the redraw of the changed area.
    void finishEdit(bool changed, const double area[4], int margin, SColor* ink);
    // The start of an edit in the page view: false (the messages shown) when the engine, ready
    // (the ink it needs) or the document is missing; else the history holds the page as it was.
    bool startViewEdit(bool ready);
    // A rectangle of device corners in page space: x0, y0, x1, y1.
    std::array<double, 4> devicePageRect(int x0, int y0, int x1, int y1) const;

    std::unique_ptr<PDFToolX> tool_;
    VarnishHandler* engine_ = nullptr;
    std::unique_ptr<ContentsHistory> history_;
    std::unique_ptr<PolygonEditor> polygon_;
    Layer* hovered_ = nullptr;
    std::unique_ptr<SColTable> coatingInks_;
    // Why the ink table was refused (empty when it read or is not there), said at binding.
    std::string inkFault_;
    std::unique_ptr<SColTable> documentInks_;
    std::string coatingInk_;
    std::string separation_;
    std::string templateFolder_;
    std::string templateFile_;
};
