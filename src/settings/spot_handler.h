// SpotHandler: the spot-colour engine of one document. It joins the inks the document declares,
// the user's spot-colour table (a file), the matches of the enabled colour books and the page
// range the user works on into the ink list the spot-colour tool shows: one row per ink with
// where its definition comes from, whether it needs a plate of its own and whether the pages
// of the range paint it. Every edit of an ink goes through the rows; a run converts the
// document by them (PDFColMatch), a pick finds the object under a point of a page and the
// preview tells the colour that object will have after the run.
//
// Ink names are bytes compared exactly; the first row of a name wins. Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/object.h"
#include "fpsdk/calls.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/view_refresh.h"

class AnyAbort;
class AnyProgress;
class ColorantMap;
class CSSplit;
class ColorBookList;
class DPartNode;
class Layer;
class LayerColor;
class Page;
class PDFCSpace;
class PDFTool;
class PressCMYK;
struct SpotPreviewPaint;
class SColor;
class SColTable;

// One row of the ink list. The colour belongs to one of the handler's tables.
struct SpotRow {
    enum Source : int32_t { kPDF = 0, kLocal = 1, kGlobal = 2, kAlias = 3 };

    SColor* color = nullptr;
    int32_t source = kPDF;
    // Painted on the pages of the range.
    bool used = false;
    // Needs a plate of its own.
    bool plate = false;
    // Appended by an edit since the list was last built.
    bool added = false;
};

class SpotHandler : public Object {
public:
    // Intents of the spot-colour conversion: 0..3 the ICC intents, 4 from the PDF, 9 disabled.
    static constexpr int kIntentDisabled = 9;

    // For the tool panel: the range is copied, then the table opened.
    SpotHandler(PDFTool* tool, ColorBookList* books, const char* tablePath,
                const PageRange& range, const SColTable* preset, DPartNode* records);
    // For the batch command: pages first..last of the document.
    SpotHandler(PDFTool* tool, ColorBookList* books, const char* tablePath, int32_t first,
                int32_t last, const SColTable* preset, DPartNode* records);
    // For another document of a file list: the other's books, table path, table, profiles,
    // intent and black point, with this tool and range; no record tree.
    SpotHandler(const SpotHandler& other, PDFTool* tool, const PageRange& range);
    SpotHandler(const SpotHandler&) = delete;
    SpotHandler& operator=(const SpotHandler&) = delete;
    ~SpotHandler() override;

    const char* version() const override { return "SpotHandler 21"; }

    // --- tables ---
    // A new table file (null: none) with the preset's settings, then a rescan dropping the page.
    bool loadTable(const char* path, const SColTable* preset);
    // Writes the table to the path (empty: the current one), which becomes current.
    bool saveTable(const char* path);
    // True for a path longer than five bytes ending in ".json" in any case.
    static bool isJSONPath(const char* path);
    // Reads a table file: JSON or key file by the name; an empty table for what does not read.
    // A key file whose values do not fit their keys (SColTable::configRules) or that was cut,
    // or a JSON table SColTable::checkJSON refuses, does not read; fault, when given, then says
    // which key (or member) and why.
    static std::unique_ptr<SColTable> readTableFile(const char* path, bool* ok,
                                                    std::string* fault = nullptr);
    static bool writeTableFile(const SColTable& table, const char* path);

    // Reads the document's inks and their use anew and rebuilds the rows; false when a page
    // did not parse (error 200 in the tool's messages; the rows come from what was read).
    // Whether the page held for picking is let go first (it is read again when next needed).
    enum class HeldPage : bool { Kept, Dropped };
    bool rescan(HeldPage held);
    // Alias rules, book matches, rows.
    bool refresh();

    // Table options; each re-evaluates the rows.
    bool setDefaultOutput(int output);
    bool setAutoAlias(bool on);
    bool setAliasTrim(bool on);
    bool setAliasMacWin(bool on);
    bool setAliasBadChar(bool on);
    bool setAliasASCII(bool on);
    bool setUseTables(bool on);
    // True when the rows were rebuilt.
    bool setPageRange(const PageRange& range);
    bool setPages(int32_t first, int32_t last);
    bool setColorBooks(ColorBookList* books);

    // --- runs, picking and preview ---
    // The run over the range, then (when it succeeded) a rescan dropping the page.
    bool Execute(AnyProgress* progress, AnyAbort* abort);
    bool run(AnyProgress* progress, AnyAbort* abort, const PageRange& range);
    // A page is held and its picked layer is an image (no mask) or a shading.
    bool canConvertSelection() const;
    bool convertSelection();
    // Where a pick looks: from the top of the page, or on below the object picked last.
    enum class PickFrom : bool { Top, BelowLast };
    // The colour under the point (points) of page `pageNumber`, one reference for the caller.
    LayerColor* pickColor(int32_t pageNumber, double x, double y, bool* overprint, PickFrom from);
    // The colour the run paints instead (a new colour, or `color` with one more reference).
    LayerColor* mapColor(LayerColor* color, bool* overprint);
    // The picked object's bounding box in the page view (green; filled when the width is below
    // 1). The spot-colour panel, the only caller, outlines the box: an outline of the object's
    // own shape is never asked for.
    void drawSelection(AVPageView view, double lineWidth);
    void invalidateSelection(AVPageView view, ViewRedraw redraw);
    void releasePage();
    bool convertToProfile(const char* sourceProfile, const char* targetProfile, int kind,
                          const SColTable* processTable);

    // --- rows ---
    int rowCount() const { return static_cast<int>(rows_.size()); }
    SpotRow* row(int i) { return i >= 0 && i < rowCount() ? &rows_[size_t(i)] : nullptr; }
    const SpotRow* row(int i) const {
        return i >= 0 && i < rowCount() ? &rows_[size_t(i)] : nullptr;
    }
    SColor* rowColor(int i) const { return row(i) ? row(i)->color : nullptr; }
    int docRowCount() const { return docRowCount_; }
    int plateCount() const { return plateCount_; }
    int findColor(const char* name) const;
    SColor* getRowColor(const char* name) const;
    bool nameExists(const char* name, int row) const;
    // The name when the ink prints on a plate of its own name (no alias, not Ignore); else null.
    const char* getPlateName(int row) const;
    int setSource(int row, int source);
    bool makeLocal(int row);
    // After any change of a row's colour: aliased rows follow, plates are recounted.
    bool colorChanged(int row);
    int addColor(const SColor& color);
    int newColor(const char* name, int templateRow);
    void setCreateColor(int row);
    bool canRemove(int row) const;
    bool removeColor(int row);
    void setDeposit(int row, double factor);
    void clearDeposit(int row);
    double getDepositFactor(int row) const;
    void countPlates();

    // --- access ---
    PDFTool* tool() const { return tool_; }
    void setTool(PDFTool* tool) {
        tool_ = tool;
        dropPreviewSplits();
    }
    ColorBookList* books() const { return books_; }
    const SColTable& docInks() const { return *docInks_; }
    SColTable& spotTable() { return *spotTable_; }
    const SColTable& spotTable() const { return *spotTable_; }
    const SColTable& bookInks() const { return *bookInks_; }
    const SColTable* usedInks() const { return usedInks_.get(); }
    const ColorantMap* processMap() const { return processMap_.get(); }
    const std::string& tablePath() const { return tablePath_; }
    const PageRange& range() const { return range_; }
    Page* workingPage() const { return page_.get(); }
    Layer* pickedLayer() const { return pickedLayer_; }
    LayerColor* pickedColor() const { return pickedColor_; }
    int pickedPageNumber() const { return pageNumber_; }

    FilePath outputProfile;
    FilePath spotContainer;
    int intent = 0;
    bool blackPoint = false;

private:
    // The picked object's bounding box in points; false when nothing is picked or it has none.
    bool pickedRect(double rect[4]) const;
    void openTable(const char* tablePath, const SColTable* preset, DPartNode* records);
    void applyPreset(const SColTable* preset);
    bool readDocumentInks();
    void adoptDocumentSpellings();
    void keepKnownAliases();
    void applyAliasRules();
    void matchBooks();
    bool findUsedInks();
    void buildRows();
    void orderRows();
    void buildProcessMap();
    bool setTableOption(bool SColTable::*option, bool on);
    int processComponents() const;
    bool knownName(const char* name, bool withAliasTargets) const;
    int indexOfColor(const SColor* color) const;
    void appendRow(SColor* color, int source);
    // The preview's DeviceN of Cyan, Magenta, Yellow, Black and the colorants `names` of `given`.
    PDFCSpace* makeProcessDeviceN(PDFCSpace& given, const std::vector<ASAtom>& names);
    // The document the preview makes its spaces in (made on first use): a preview adds nothing
    // to the open document, whatever is saved after it.
    CosDoc previewDoc();
    // The split of source through the set's process map (mask: the plates a paint marks), or of
    // its tint range onto a deposit (cmyk, from, to), made once per document and set.
    CSSplit* previewSplit(CosDoc doc, PDFCSpace& source, int mask);
    CSSplit* previewDepositSplit(CosDoc doc, PDFCSpace& source, const double* deposit);
    // What the preview made goes when the document or the set changes.
    void dropPreviewSplits();
    PDFCSpace* previewInkSpace(SColor* ink);
    // The steps of mapColor, each turning the paint as the run would.
    void previewRowDefinitions(SpotPreviewPaint& paint);
    void previewCreateColor(SpotPreviewPaint& paint);
    void previewProcessColorants(SpotPreviewPaint& paint);
    void previewOverprint(SpotPreviewPaint& paint, PDFCSpace& given);
    void previewProcessMap(SpotPreviewPaint& paint);
    void previewDeposit(SpotPreviewPaint& paint);
    void previewSoleSeparation(SpotPreviewPaint& paint);

    PDFTool* tool_ = nullptr;
    DPartNode* records_ = nullptr;
    ColorBookList* books_ = nullptr;
    std::unique_ptr<SColTable> docInks_;
    std::unique_ptr<SColTable> spotTable_;
    std::string tablePath_;
    std::unique_ptr<SColTable> bookInks_;
    // Per document ink: the index of its match in bookInks_, or -1.
    std::vector<int> bookIndex_;
    std::unique_ptr<SColTable> aliasTargets_;
    std::unique_ptr<SColTable> usedInks_;
    // The press the used-ink walk converts RGB and Lab colours for (made on first use).
    std::unique_ptr<PressCMYK> press_;
    std::unique_ptr<ColorantMap> processMap_;

    ObjRef<Page> page_;
    int32_t pageNumber_ = -1;
    Layer* pickedLayer_ = nullptr;
    LayerColor* pickedColor_ = nullptr;
    // What the preview made: its own document, the DeviceN spaces reused for equal colorant
    // lists and the splits reused for equal spaces.
    struct PreviewSplits;
    struct PreviewSplitsDrop {
        void operator()(PreviewSplits* made) const;
    };
    std::unique_ptr<PreviewSplits, PreviewSplitsDrop> preview_;

    std::vector<SpotRow> rows_;
    int docRowCount_ = 0;
    int plateCount_ = 0;
    PageRange range_{0, 0};
};
