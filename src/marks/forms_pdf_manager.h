// FormsPDFManager: the mark forms (barcodes, placed pages, rectangles, colour strips) of one
// page. Each mark is a form XObject drawn by a small content stream of its own appended to the
// page's Contents, so it can be found, moved, raised or taken away without touching the page's
// own drawing. The manager lists the marks its filter accepts (a walk of the page content),
// places new ones, keeps an undo and redo history of the page's marks and reports the area of
// the page that changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/object.h"
#include "marks/pdf_forms_list.h"
#include "pdf/content/pdf_parse.h"
#include "pdf/cos/page_views.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/pdf_tool.h"

class FilePath;
class Layer;
class MarkColor;
class Page;
class PageRestorePoint;
class SColTable;

// How a colour strip looks: square patches of the given side, in a column (vertical) or a row,
// labelled in a standard font (empty font, size 0.1 or less or content 0: no labels). Label
// position 1: left of a column or below a row, else right or above. Label content 2: the
// ink's alias when it has one, else its name; any other non-zero value: the name.
struct ColorStripStyle {
    double patch = 14.173228;
    bool vertical = true;
    std::string font = "Helvetica";
    double fontSize = 4;
    int labelPosition = 2;
    int labelContent = 2;
};

class FormsPDFManager : public PDFParse {
public:
    using Filter = bool (*)(PDFXObject& form, PDFTool* tool, int32_t page);

    // On the host's active document and the current page of its page view; the folder is
    // the tool's resource folder. Without an active document the info holds an error and the
    // manager has no page.
    explicit FormsPDFManager(const FilePath& folder);
    // On the document of another tool and the given page, without host view.
    FormsPDFManager(PDFTool& other, int32_t page);
    ~FormsPDFManager() override;

    bool XForm(const char* name, CosObj form) override;
    virtual void ChangePage(int32_t /*page*/) {}
    virtual bool ItemFlag(int index) { return HasItem(index); }
    virtual bool HasItem(int index) const;
    virtual bool ExtractToPage(PDFTool& other, int index);
    virtual bool Copy();
    virtual bool Paste();
    virtual bool HasSelection() const { return list_ && list_->CountSelected() > 0; }
    virtual bool HasClipboard() const { return clipboard_ != nullptr; }

    // Lists the page's marks with the placements the editors work in: those of the page as
    // NormalizePage leaves it (the page display matrix's coordinates).
    bool ScanPage(Filter filter);
    // Follows the page view: a valid current page other than this one becomes the page.
    bool UpdateCurrentPage();
    // Whether an upright page whose box lies off the origin is moved there too.
    enum class OffOrigin : bool { Left, Moved };
    bool NormalizePage(PDFTool* document, int32_t page, OffOrigin offOrigin);
    // What NormalizePage would bake into the page's content (identity when it would change
    // nothing there), the document left as it is.
    static void NormalizeMatrix(PDFTool& document, int32_t page, OffOrigin offOrigin,
                                double out[6]);
    // The same for a page of a host document (views that may outlive their manager ask this).
    static void NormalizeMatrix(PDDoc doc, int32_t page, OffOrigin offOrigin, double out[6]);

    // Opening an editor changes nothing: the current page is shown through its display
    // matrix, the turn NormalizePage will bake into it (identity once it is normalised), and
    // normalised, with resources of its own, just before its first change. Boxes of the
    // current page in those coordinates, with the document services' fall-backs.
    void PageDisplayMatrix(double out[6]);
    bool GetPageBox(const char* name, double out[4]);
    // The same box cut to the media, as readers show it: for comparing sizes, never placing.
    bool GetShownPageBox(const char* name, double out[4]);
    // Called before every change of the current page (SaveUndoState and the placing
    // operations call it): the first time on a page it gives the page its own resources and
    // normalises it. True when this call did; an undo past that change puts the page back
    // whole, as it was before.
    bool PreparePageChange();

    bool PlaceForm(PDFXObject& form, int32_t page);
    bool Remove(int index);
    bool Detach(PDFXObject& form);
    int BringToFront(int index);
    bool SetMatrix(int index, const double placement[6]);
    // Gives every form with the slot's mark ID on the other pages the slot's place on the
    // upright page, from the corner of what each page shows; each page changed is prepared for
    // changes first. One undo puts them all back. The number of forms moved.
    int TransferPosition(int index);
    // Every listed form detached or stored again; the host told of the changed page or not,
    // and what that notice does to the views.
    enum class PageNotice : bool { None, Sent };
    bool HideAll(PageViews views, PageNotice notice);
    bool ShowAll(PageViews views, PageNotice notice);
    double GetOpacity(int index) const;
    bool HasMarkID(int index) const;

    void SetUndoDepth(int n);
    void SaveUndoState();
    bool Undo(double area[4]);
    bool Redo(double area[4]);
    void ClearUndo();
    // Whether an undo or a redo state is held.
    bool CanUndo() const { return !undo_.empty() && undo_.front().snapshot; }
    bool CanRedo() const { return !redo_.empty() && redo_.front().snapshot; }
    // Without a page view the changed area is only reported (changedArea of the list).
    void RefreshPage();
    // Drops the page's ink table (built again on the next request).
    void FreeColorData();

    // Pixel size, resolution and depth of a raster-image form under its base matrix (owned by
    // the caller); null for an empty slot or a form that holds no image.
    std::unique_ptr<PDFImageInfo> GetImageInfo(int index) const;

    // Page placement and rectangles.
    static void AlignBoxes(const double dstCrop[4], const double srcCrop[4], const double dst[4],
                           const double src[4], int horizontal, int vertical, double placement[6],
                           double unionBox[4], double dstClip[4], double srcClip[4]);
    // mode 0 the current page, 1 every page of the range, 2 every second from the first odd
    // index, 3 from the first even one; sourcePage -1 cycles through all source pages. Answers
    // the largest index a new form takes in the list of its page (the current page's list, or
    // the list another page shows when it becomes the current one), -2 when nothing was
    // placed, -1 when a placement failed (the run stops there). Traps stripped: a page form
    // shows its source page without the trap layers; the source page stays as it was.
    enum class SourceTraps : bool { Kept, Stripped };
    int PlacePages(PDFTool& source, int32_t sourcePage, int32_t first, int32_t last, int mode,
                   int horizontal, int vertical, double opacity, int boxKind, SourceTraps traps,
                   int blendMode);
    int PlacePageAligned(PDFTool& source, int32_t sourcePage, int32_t destination, int horizontal,
                         int vertical, double opacity, int boxKind, SourceTraps traps,
                         int32_t markId, int blendMode);
    // The new form's index in its page's list (see PlacePages), -1 on a failure.
    int PlacePageOnPage(PDFTool& source, int32_t sourcePage, int32_t destination,
                        const double placement[6], double opacity, const double* bbox,
                        SourceTraps traps, int32_t markId, int blendMode);
    int AddPageForm(PDFTool& source, const double placement[6], int32_t sourcePage, double opacity,
                    const double* bbox, SourceTraps traps, int32_t markId, int blendMode);
    PDFXObject* CreatePageForm(PDFTool& source, const double placement[6], int32_t sourcePage,
                               double opacity, SourceTraps traps, int32_t markId, int blendMode);
    bool ReplacePageForm(int index, PDFTool& source, const double placement[6], int32_t sourcePage);
    int AddRectangle(double width, double height, const double placement[6], const MarkColor& color,
                     double opacity);
    PDFXObject* CreateRectangleForm(double width, double height, const double placement[6],
                                    const MarkColor& color, double opacity);
    bool RecolorRectangle(int index, double width, double height, const double placement[6],
                          const MarkColor& color);
    // A new colour of the slot's rectangle, null without one.
    MarkColor* GetMarkColor(int index) const;
    bool GetRectangleSize(int index, double* width, double* height) const;
    // The slot holds a rectangle made by AddRectangle (a mask of one colour).
    bool IsMaskForm(int index) const;
    // Colour picking reads the page without its marks (the trapping page model, built once
    // and kept until the page changes). Points are in PDF units; resume goes on below the
    // layer hit last.
    enum class HitFrom : bool { Top, BelowLastHit };
    bool BuildColorPage();
    void HitLayer(double x, double y, HitFrom from);
    bool PickColor(double x, double y, HitFrom from, MarkColor& color);
    int GetMarkKind(int index) const;
    int GetPageMarkKind() const;
    void SetPageMarkKind(int kind);
    void SetMarkKind(int index, int kind);

    // Colour strips: one patch per ink printed as its own separation, in table order.
    static void GetColorStripSize(const SColTable& inks, const ColorStripStyle& style,
                                  double rect[4]);
    int AddColorStrip(SColTable& inks, const double placement[6], const ColorStripStyle& style);
    PDFXObject* CreateColorStripForm(SColTable& inks, const double placement[6],
                                     const ColorStripStyle& style);
    // The inks of the current page (process inks first, knockout), built once per page.
    SColTable* GetPageInks();
    // The page's inks with the slot's strip inks marked Separate (when the strip lists them)
    // and the strip's style; a slot that holds no strip leaves the defaults.
    SColTable* GetColorStripSettings(int index, ColorStripStyle& style);
    bool IsColorStrip(int index) const;

    PDFTool* tool() const { return tool_.get(); }
    // The host's document window the manager follows; null without one.
    AVDoc avDoc() const { return avDoc_; }
    PDFFormsList* list() const { return list_.get(); }
    int32_t currentPage() const { return page_; }
    AnyInfo& info() { return info_; }

protected:
    // A page other than the current one as it was before an operation changed it.
    struct PageChange {
        int32_t page = -1;
        std::shared_ptr<PageRestorePoint> before;
    };
    struct UndoEntry {
        std::unique_ptr<PDFFormsList> snapshot;
        CosObj contents;
        CosObj xobjects;
        // Set for the state before a page's first change (and its redo): the whole page is
        // put back, and with it whether the page is prepared for changes.
        std::shared_ptr<PageRestorePoint> whole;
        bool prepared = false;
        // Other pages the change reached, put back whole with it.
        std::vector<PageChange> others;
    };

    // Puts the form under the old form's name into its parents and replaces the slot.
    bool swapSlotForm(int index, PDFXObject* form, const double placement[6]);
    // CreatePageForm into the given document.
    PDFXObject* makePageForm(CosDoc into, PDFTool& source, const double placement[6],
                             int32_t sourcePage, double opacity, SourceTraps traps, int32_t markId,
                             int blendMode);
    // Whether the slot's form draws what ReplacePageForm would put there, at that placement;
    // the manager's document is left as it is.
    bool holdsPageForm(int index, PDFTool& source, int32_t sourcePage, const double placement[6]);
    bool moveHistory(std::vector<UndoEntry>& from, std::vector<UndoEntry>& to, double area[4]);
    // SaveUndoState without preparing the page; false when no state was kept.
    bool pushUndoState();
    // A page box of any page seen as GetPageBox sees the current page's.
    bool displayBox(int32_t page, const char* name, double out[4], PDFTool::BoxAs as);
    bool pageHoldsMarkId(int32_t page, ASInt32 id);
    // What PreparePageChange does for the current page (no restore point: the caller keeps it).
    void prepareOtherPage(int32_t page);
    // The slot's form replaced in its page by a copy of its own (a form the page shares with
    // another page that needs a different matrix).
    bool ownCopy(PDFFormsList& list, int index);
    // The page's forms the filter accepts (null: every form), listed as ChangePage would list
    // them, the current page's list left as it is.
    std::unique_ptr<PDFFormsList> scanOtherPage(int32_t page, Filter filter);
    // The listed forms' resource parent: the page's XObject dictionary as it now is.
    void reparentList();
    // Colour picking in page points of the page as it stands.
    void hitLayerAt(double x, double y, HitFrom from);

    // One reference on the host document while the manager lives (given back after the
    // tool is gone).
    struct DocReference {
        PDDoc doc = nullptr;
        ~DocReference();
    };
    // The common end of both constructors.
    void attach();
    // The forms a page scan of this manager lists; null: every form.
    virtual Filter listFilter() const { return nullptr; }
    // The index the form takes in the list of a page of this document as that page lists it
    // once it is the current page; the list's length when the page does not list it.
    int indexOnPage(const PDFXObject& form, int32_t page);
    // Where the search for a free form name ("BC<n>") starts on a page: names below the last
    // one placed there were taken when it was placed, so a grid of copies does not probe every
    // name again for each copy.
    int nameSearchPage_ = -1;
    int nameSearchStart_ = 1;

    AnyInfo info_;
    DocReference reference_;
    AVDoc avDoc_ = nullptr;
    AVPageView pageView_ = nullptr;
    std::unique_ptr<PDFTool> tool_;
    int32_t page_ = 0;
    std::unique_ptr<PDFXObject> emptyForm_;
    PDFXObjSet xobjects_{20};
    Filter filter_ = nullptr;
    std::unique_ptr<PDFFormsList> list_;
    std::unique_ptr<PDFFormsList> clipboard_;
    std::vector<UndoEntry> undo_;
    std::vector<UndoEntry> redo_;
    int depth_ = 0;
    // The current page was prepared for changes (PreparePageChange), and how it was before
    // (until the next SaveUndoState takes it into its entry).
    bool prepared_ = false;
    std::shared_ptr<PageRestorePoint> original_;
    // The display matrix of the page being scanned.
    double scanMatrix_[6] = {1, 0, 0, 1, 0, 0};
    std::unique_ptr<SColTable> pageInks_;
    // The page as the colour picker reads it, and the layer it hit last (owned by the page).
    ObjRef<Page> colorPage_;
    Layer* lastHit_ = nullptr;
};

// Draws the strip on a new first page of the scratch tool's document and records its settings
// there; false when no ink gets a patch or a patch or label cannot be drawn.
bool DrawColorStrip(PDFTool& scratch, SColTable& inks, const ColorStripStyle& style);
void WriteColorStripInfo(PDFTool& scratch, int32_t page, const SColTable& inks,
                         const ColorStripStyle& style);

// ExtGState of a transparent mark: CA and ca the opacity, BM the blend mode.
CosObj BuildTransparencyGState(CosDoc doc, double opacity, int blendMode);
