// The mixin of every panel and dialog of the tools, and the home of their shared window helpers:
// message boxes with the product caption, the busy cursor, unit and page-box choices, images of
// the image folder and swatches, sizes that follow the screen's resolution, stored window
// rectangles placed on a display, host modeless-dialog registration, and the key handler that
// passes a tool window's keys on to it. The helpers that work on a settings model are the
// model-bound ones at the end. The helpers use no member data, so any window may call them.
// User-interface thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolui/dialog_basic.h"
#include "toolui/file_range.h"

class DialogData;
class KVUIIntCtrl;
class wxAnyButton;
class wxChoice;
class wxSizer;
class wxTextCtrl;
class wxTopLevelWindow;
class wxWindow;
typedef struct _GtkWidget GtkWidget;

// Button and message-box results (the toolkit's ids) and the styles the panels use.
enum : int { kResultOK = 5100, kResultCancel = 5101, kResultYes = 5103, kResultNo = 5104 };
inline constexpr long kStyleYesNoQuestion = 1034;       // yes and no, question icon
inline constexpr long kStyleYesNoCancelQuestion = 1050; // yes, no and cancel, question icon
inline constexpr const char* kMessageCaption = "Folioprep";

class DialogWxBasic : public DialogBasic {
public:
    // A modal message box (KVFPMessageDlg) with the caption "Folioprep" at the parent's place;
    // the pressed button's id.
    static int ShowMessageDlg(wxWindow* parent, const wxString& text, long style);
    static int ShowMessageDlgId(wxWindow* parent, const char* key, long style);
    // Busy cursor levels nest; an unmatched end is ignored.
    static void ShowBusyCursor(bool on);
    // Sends the focused text entry its kill-focus event, so that a pending entry is taken over
    // before an action runs; the handler's answer, 0 when no text entry has the focus.
    static int CommitFocusedTextCtrl(wxWindow* window);

    // "mm", "cm", "pt", "inch"; "dpi", "lcm"; the five page boxes as texts of the text table.
    static void FillLengthUnitChoice(wxChoice* choice);
    static void FillResolutionUnitChoice(wxChoice* choice);
    static void FillPageBoxChoice(wxChoice* choice);
    // Clears the selection of one item, or of every item with -1.
    static void DeselectListItems(wxListCtrl* list, long item);

    // The bitmap of an image id: BMP for ".bmp", ICO for ".ico", else PNG; empty when the file
    // is missing.
    static wxBitmap LoadToolBitmap(int imageId);
    // The PNG picture of the image folder by its file name; empty when the file is missing or
    // does not load (nothing is logged).
    static wxBitmap LoadImageFolderPng(const wchar_t* name);
    static void SetButtonBitmaps(wxAnyButton* button, int imageId, int disabledImageId,
                                 const char* tooltipKey);
    static void FillBitmapWithColour(wxBitmap& bitmap, const wxColour& colour);
    // The colour of red, green and blue from 0 to 1 (each held to that range).
    static wxColour ColourOfRgb(const double rgb[3]);
    // A new bitmap of the colour with a one-pixel frame (grey 64 for MakeColourSwatchBitmap).
    static wxBitmap MakeColourSwatchBitmap(int width, int height, const wxColour& colour);
    static wxBitmap MakeSwatchBitmap(int width, int height, const wxColour& fill,
                                     const wxColour& frame);
    // A one-pixel three-dimensional frame along the bitmap's edges.
    enum class Bevel : bool { Sunken, Raised };
    static void DrawBitmapFrame(wxBitmap& bitmap, Bevel bevel);
    // The text cut with "..." (never below 5 characters) when wider than the window less margin;
    // with FullText the full text becomes the tool tip (a text that fits removes it).
    enum class LabelTip : bool { Untouched, FullText };
    static void SetEllipsizedLabel(wxWindow* window, const wxString& text, int margin,
                                   LabelTip tip);

    // The screen's vertical dots per inch, and the scale of sizes: 1 up to 100 dots per inch,
    // else dpi / 96 x 0.9.
    static double GetScreenDPI();
    static double GetDisplayScale();
    static double DisplayScaleOf(double dpi);
    static void ScaleGridColLabelSize(wxGrid* grid);
    // The extra height a grid or list needs to show all its rows (negative: room to spare).
    static int GetGridFitHeight(wxGrid* grid);
    static int GetListFitHeight(wxListCtrl* list);
    // The list's client width less the vertical scroll bar when the items do not all fit (the
    // rows visible in `height` when given, else in the list).
    static int GetListClientWidth(wxListCtrl* list, int height);
    static int GetGridFillColumnWidth(wxGrid* grid, int extraHeight);
    // Gives a scrolled window (a grid, a list) scroll bars that stay shown while there is more
    // than fits. GTK's overlay bars show only while the pointer moves over the window, so rows
    // past its edge gave no sign of being there.
    static void UseLastingScrollBars(wxWindow* window);
    // The width a column needs to show its heading (unless left out) and the text of each of
    // its cells whole, with the margins the header and the rows draw them in.
    enum class Heading : bool { LeftOut, Counted };
    static int GetWholeTextWidth(wxGrid* grid, int col, Heading heading = Heading::Counted);
    static int GetWholeTextWidth(wxListCtrl* list, int col);
    // Widen each shown column narrower than that, so no heading and no cell is cut (stored or
    // default widths below it grow to it; hidden columns, of width 0, stay hidden). Called
    // again when the rows change.
    static void KeepTextsWhole(wxGrid* grid);
    static void KeepTextsWhole(wxListCtrl* list);
    // How a report list's first column takes the room its other columns leave of the list:
    // Wrapped, as wide as that room (its texts broken into rows at it, or cut there); TextsWhole,
    // never narrower than its texts need either (the list scrolls sideways past the room), its
    // other columns kept whole first (KeepTextsWhole).
    enum class FirstColumn : bool { Wrapped, TextsWhole };
    // Gives the list's first column the width its other columns leave of the list (less the
    // vertical scroll bar's where the rows do not all show), at least `least`; whether that
    // changed it. The list asks its window for its columns with the first at its least, not at
    // the width it follows: a window goes back to its size as a long entry goes.
    static bool FitFirstColumn(wxListCtrl* list, FirstColumn kind, int least);
    // The same now and again as the list's size changes and as its rows come and go, while the
    // result is held; `changed` runs after each change of the width (a message list breaks its
    // messages anew).
    struct FirstColumnFill;
    [[nodiscard]] static std::shared_ptr<FirstColumnFill>
    FillFirstColumn(wxListCtrl* list, FirstColumn kind, int least,
                    std::function<void()> changed = {});
    // The sizer under root that directly holds `sizer`; null when none.
    static wxSizer* FindParentSizer(wxSizer* sizer, wxSizer* root);
    // The height the panel's top-level window needs so that window (and nextWindow) shows whole
    // below the other controls, at most its screen's work area (a panel in a scrolled column
    // shows the rest a scroll away); the top-level window takes it when smaller, or also when
    // larger. Returns that height.
    enum class PanelFit : bool { GrowOnly, GrowOrShrink };
    static int FitPanelToWindow(wxWindow* panel, wxWindow* window, wxWindow* nextWindow,
                                PanelFit fit);
    // Makes a stored window rectangle visible on a display; true (unchanged) for a maximised
    // window on the first display.
    static bool FitWindowRectToDisplay(wxPoint& position, wxSize& size);
    // Moves a window so that it lies whole, with the window manager's frame once it is mapped,
    // within the work area of the display holding its centre (the first display where none
    // does); a window larger than the area is made smaller to it first, never below its least
    // size (past that it keeps its top left corner in the area).
    static void KeepOnDisplay(wxTopLevelWindow* window);
    // The same for a shown window GTK lays out on its own, with no top-level window of the
    // toolkit's over it (the file and folder choosers): made smaller through GTK, never below
    // GTK's least size of it.
    static void KeepOnDisplay(GtkWidget* window);
    // Gives the shown window's drop-down lists whose entries grew since it last looked (an
    // entry added, a list refilled after it was laid out) the width that shows their entries
    // whole: the window lays them out anew, grown as far as its screen's work area has room.
    // A list that still has less is cut with "..." at its end and shows its chosen entry whole
    // in its tool tip. A list whose longer entries went again goes back to what its entries
    // need, the window narrower again as far as that allows, never below the width it had
    // before its lists grew it. Every window the toolkit shows does this at each of its layouts
    // (FitWindowsAsGtkShowsThem); whether it changed a size.
    static bool FitToGrownLists(wxTopLevelWindow* window);
    // Makes a window whose frame (`frame`, the manager's frame counted once mapped) is larger
    // than the work area `area` as much smaller as that, never below its least size; the
    // frame's size afterwards.
    static wxSize ShrinkToArea(wxTopLevelWindow* window, const wxSize& frame, const wxRect& area);
    // Whether a pointer button is held on the window's display: a size or place a window takes
    // then is the user's (a drag of its frame), never to be placed again.
    static bool PointerButtonHeld(wxWindow* window);
    static bool PointerButtonHeld(GtkWidget* window);
    // The state the tool palette is brought to.
    enum class PaletteState : bool { Restored, Minimised };
    static void IconizeToolMain(wxTopLevelWindow* palette, PaletteState wanted);
    static void BringHostToFront();
    // The native window (a GtkWidget) of a window.
    static void* GetWindowHandle(wxWindow* dialog);
    // Whether the host is told to pass a modeless dialog its keyboard input.
    enum class KeyboardInput : bool { NotPassed, Passed };
    // Tells the host a modeless dialog takes keyboard input.
    static void RegisterModelessDialog(wxWindow* dialog, KeyboardInput input);
    static void UnregisterModelessDialog(wxWindow* dialog);

    // The text the entry would hold after the key (8 backspace, 127 delete, else the character
    // replacing the selection).
    static wxString PreviewTextAfterKey(int key, wxTextCtrl* textCtrl);
    static int CompareInts(const void* first, const void* second);

    // Pushes a KVFPEvtHandler onto every child window (and their children); Pop takes them off
    // again before the window goes.
    static void PushTBEvtHandlers(wxWindow* window);
    static void PopTBEvtHandlers(wxWindow* window);

    // Model-bound helpers.
    // How a choice takes the model's set names: suffix (null for none) is cut from the end of a
    // name that ends with it; clearFirst empties the choice first, else the names follow its
    // entries.
    struct SetChoiceFill {
        const char* suffix = nullptr;
        bool clearFirst = false;
    };
    // The model's set names, selecting the current set.
    static void FillParameterSetChoice(wxChoice* choice, DialogData* model, SetChoiceFill fill);
    // Asks, then deletes the current set; 1 when a set was deleted.
    static int DeleteParameterSet(wxChoice* choice, DialogData* model, int entry, int offset);
    // Keeps a panel's page-range controls (two integer entries with two companion windows, the
    // range choice whose last item is the free text, the text entry) in step with the model;
    // mode -1 refreshes only. True when the model's mode changed.
    static bool UpdatePageRangeControls(KVUIIntCtrl* fromCtrl, KVUIIntCtrl* toCtrl,
                                        wxChoice* rangeChoice, DialogData* model,
                                        wxWindow* companion1, wxWindow* companion2,
                                        wxTextCtrl* rangeText, int mode);
    // Takes the page typed into one end's entry (edited, fromCtrl or toCtrl) into the model's
    // interval and shows both ends again; the other end's entry is selected for typing next,
    // the first end's after the last only with shift held (a backward tab). True when the
    // model's range changed.
    static bool TakeIntervalEnd(KVUIIntCtrl* fromCtrl, KVUIIntCtrl* toCtrl, KVUIIntCtrl* edited,
                                DialogData* model, bool shift);
    // The files of a run over several files (outPaths: new texts the caller frees with delete[],
    // in an array the caller frees with delete[]); true when files were chosen.
    static bool ChooseInputFiles(wxWindow* parent, DialogData* model, char*** outPaths,
                                 int* outCount, const char* titleKey, FileRange* outUseRangeForAll,
                                 const wxString* defaultTitle, const char* startPath, int fileKind);
    // The same as a list of paths.
    static bool ChooseInputFiles(wxWindow* parent, DialogData* model,
                                 std::vector<std::string>& outFiles, const char* titleKey,
                                 FileRange* outUseRangeForAll, const wxString* defaultTitle,
                                 const char* startPath, int fileKind);
};

// Passes key presses of a tool window's child on to the child's parent after the child's own
// handling.
class KVFPEvtHandler : public wxEvtHandler {
public:
    KVFPEvtHandler();
    ~KVFPEvtHandler() override;

private:
    void OnKey(wxKeyEvent& event);
};
