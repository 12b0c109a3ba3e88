// GridData: the settings model of the geometry tool's grids (help lines). A named set (a key file
// of "GridSets") holds up to twelve distances per axis with their order, repetition and mirroring;
// the positions of the grid lines inside a page box follow from them. The geometry model owns one
// while its proof-colour or marks page is shown, proofs the grid into pages through the page-box
// engine's rulers and adds short grid marks outside the TrimBox. Host thread only.
#pragma once

#include <functional>

#include "toolui/dialog_data.h"

class PDFTool;
class SColor;

class GridData : public DialogData {
public:
    static constexpr int kMaxDistances = 12;
    // Receives a line x0, y0, x1, y1; false stops the walk.
    using LineProc = std::function<bool(double x0, double y0, double x1, double y1)>;

    // Lists the sets and makes the set named by "GRID_SET" current (the middle of the list when
    // it is not listed); the values stay reset until a set is selected or a document bound.
    GridData();
    GridData(const GridData& other);
    GridData& operator=(const GridData&) = delete;
    ~GridData() override;

    DialogData* Clone() const override { return new GridData(*this); }
    bool SelectSetByName(const char* name) override;
    bool IsEqual(const DialogData& other) const override;
    bool SelectSet(int index) override;
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    // Keeps the current set's name under "GRID_SET".
    void DetachDocument() override;
    const char* GetSetFolderName() const override { return "GridSets"; }
    void SetLengthUnit(int code) override;
    // The grid's lines in the owner's page view are invalidated (drawn anew with redraw).
    void UpdateView(ViewRedraw redraw) override { InvalidateGrid(redraw); }

    // The common settings and the grid of another grid model.
    void CopyFrom(const GridData& other);
    // The lines of the owner's current page drawn into its page view in the colour (red, green,
    // blue), or their areas invalidated without a colour. Nothing without a geometry owner
    // bound to a page view.
    void DrawGrid(const double* rgb);
    void ShowGrid();
    // The lines' areas invalidated; with now the host redraws the page view at once.
    void InvalidateGrid(ViewRedraw redraw);

    void ResetGrid();
    void ClearDistances();
    void CopyGrid(const GridData& other);
    void RestoreCurrentSet();
    // Distances in use: the position of the last positive distance plus one.
    int GetXCount() const;
    int GetYCount() const;

    // Where the y of a horizontal line is measured from: the CropBox's top or its bottom.
    enum class LineY : bool { FromCropTop, FromCropBottom };
    // The lines of page `page` inside its box of kind `box`, relative to the CropBox's lower
    // left corner in `unit` (y as fromBottom says); answers the lines handed out.
    int ForEachPageBox(PDFTool* tool, int page, const LineProc& proc, int box, int unit,
                       LineY fromBottom) const;
    // Grid marks outside the TrimBox (offset, length, width in points) on every page of the
    // range; false at the first page that fails.
    bool AddGridMarks(PDFTool* tool, const PageRange& range, SColor* colour, double offset,
                      double length, double width, int box) const;
    bool AddPageGridMarks(PDFTool* tool, int page, SColor* colour, double offset, double length,
                          double width, int box) const;

    double xDistances[kMaxDistances] = {};
    double yDistances[kMaxDistances] = {};
    int xOrder = 0;
    int yOrder = 0;
    bool xRepeat = false;
    bool yRepeat = false;
    int xMirror = 0;
    int yMirror = 0;
    DialogData* owner = nullptr;
};
