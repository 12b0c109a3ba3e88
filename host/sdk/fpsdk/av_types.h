// Records, procedure types and constants of the "AcroView" and "Win" tables: menus, toolbars,
// tools, page views, batch-sequence commands and file conversion.
#pragma once

#include "fpsdk/pd_types.h"

using AVIcon = struct _t_AVIcon*;
using AVCursor = struct _t_AVCursor*;
using AVCommandHandler = struct AVCommandHandlerRec*;
using AVConversionToPDFHandler = struct AVConversionToPDFHandlerRec*;
using AVDocOpenParams = struct AVDocOpenParamsRec*;
using AVToolBarPosition = struct AVToolBarPositionRec*;
using ASProgressMonitor = struct ASProgressMonitorRec*;
using AVFlagBits16 = ASUns16;
using AVFlagBits32 = ASUns32;

struct AVDevPoint {
    AVDevCoord h, v;
};

// ---- Procedures the plug-in hands over (as ASCallback handles made from these types) ----
using AVExecuteProc = void (*)(void* clientData);
using AVComputeEnabledProc = ASBool (*)(void* clientData);
using AVComputeMarkedProc = ASBool (*)(void* clientData);
using AVDocEnumProc = ASBool (*)(AVDoc doc, void* clientData); // false stops the walk
using AVPageViewDrawProc = void (*)(AVPageView pageView, AVDevRect* updateRect, void* clientData);
// Page-view event handlers, asked in registration order before the active tool; an answer of
// true (handled) ends the walk. Right clicks reach only their own handlers.
using AVPageViewClickProc = ASBool (*)(AVPageView pageView, AVDevCoord x, AVDevCoord y,
                                       AVFlagBits16 flags, ASInt16 clickNo, void* clientData);
using AVPageViewCursorProc = ASBool (*)(AVPageView pageView, AVDevCoord x, AVDevCoord y,
                                        void* clientData);
using AVPageViewKeyDownProc = ASBool (*)(AVPageView pageView, ASUns16 key, AVFlagBits16 flags,
                                         void* clientData);

// A selection server record (the host's published layout: a size, then sixteen procedure
// slots, each empty or an ASCallback). The host calls GetType (slot one) to learn the kind it
// serves and LosingSelection (slot four) when the selection goes elsewhere.
struct AVDocSelectionServerRec {
    ASSize_t size;               // 136
    ASCallback GetType;          // ASAtom (void) or ASInt32 kind
    ASCallback GettingSelection; // void (AVDoc, void* data)
    ASCallback AddedToSelection; // void (AVDoc, void* data)
    ASCallback LosingSelection;  // void (AVDoc, void* data)
    ASCallback more[12];
};
using AVDocSelectionServer = AVDocSelectionServerRec*;
static_assert(sizeof(AVDocSelectionServerRec) == 136, "selection server record is 136 bytes");

// Menu position meaning "at the end".
inline constexpr ASInt32 APPEND_MENUITEM = 9999;
inline constexpr ASInt32 APPEND_MENU = 9999;
inline constexpr ASInt32 NO_SHORTCUT = 0;

// Modifier bits of AVSysGetModifiers, of clicks and of keys; 2 is never set.
enum : ASUns32 {
    AV_SHIFT = 1,
    AV_CONTROL = 4,
    AV_OPTION = 8, // Alt
};

// Key codes handed to a tool's DoKeyDown besides printable characters.
enum : ASUns16 {
    ASKEY_LEFT = 28,
    ASKEY_RIGHT = 29,
    ASKEY_UP = 30,
    ASKEY_DOWN = 31,
    ASKEY_DELETE = 127,
    ASKEY_ESCAPE = 27,
    ASKEY_TAB = 9,
    ASKEY_ENTER = 13,
};

// ---- Tools ----------------------------------------------------------------------------------
// A tool is the plug-in's record; the host keeps the pointer it was registered with. Procedures
// are plain function pointers here, as the record is the plug-in's memory. Any may be null.
struct _t_AVTool {
    ASSize_t size; // sizeof(_t_AVTool)
    void (*Activate)(AVTool tool, ASBool persistent);
    void (*Deactivate)(AVTool tool);
    // A click in a page view; clickNo is 1 for a single click, 2 for a double click.
    ASBool (*DoClick)(AVTool tool, AVPageView pageView, AVDevCoord x, AVDevCoord y,
                      AVFlagBits16 flags, ASInt16 clickNo);
    ASBool (*AdjustCursor)(AVTool tool, AVPageView pageView, AVDevCoord x, AVDevCoord y);
    ASBool (*DoKeyDown)(AVTool tool, ASUns16 key, AVFlagBits16 flags);
    ASAtom (*GetType)(AVTool tool);
    ASBool (*IsPersistent)(AVTool tool);
    ExtensionID owner;
    void* clientData;
};
using AVToolRec = _t_AVTool;

// Standard cursors of AVSysGetStandardCursor.
enum : ASInt32 {
    ARROW_CURSOR = 0,
    IBEAM_CURSOR = 1,
    CROSSHAIR_CURSOR = 2,
    WAIT_CURSOR = 4,
    HAND_CURSOR = 5,
    MOVE_CURSOR = 6,
    RESIZE_CURSOR = 7,
    // The ids the pieces give for the crosshair, move and resize cursors.
    CROSS_CURSOR_ID = 1000,
    MOVE_CURSOR_ID = 1112,
    RESIZE_CURSOR_ID = 1305,
};

// Zoom types of AVPageViewZoomTo.
enum : ASInt32 {
    AVZoomNoVary = 0,
    AVZoomFitPage = 1,
    AVZoomFitWidth = 2,
};

// Page layout modes of a page view. The view shows one page at a time in each; the mode is
// kept and reported for the plug-in's settings.
using PDLayoutMode = ASInt32;
enum : PDLayoutMode {
    PDLayoutSinglePage = 0,
    PDLayoutOneColumn = 1,     // continuous
    PDLayoutTwoColumnLeft = 2, // facing
    PDLayoutContinuousFacing = 3,
};

// Flags of the page-view-changed notification (bit values).
enum : ASInt16 {
    PAGEVIEW_UPDATE_SCROLL = 1,
    PAGEVIEW_UPDATE_PAGENUM = 2,
    PAGEVIEW_UPDATE_PAGESIZE = 4,
    PAGEVIEW_UPDATE_ZOOM = 8,
    PAGEVIEW_UPDATE_LAYOUT = 16,
};

// Colour for the page-view drawing calls: components 0..1 in 16.16.
enum : ASInt32 {
    PDDeviceGray = 0,
    PDDeviceRGB = 1,
    PDDeviceCMYK = 2,
};
struct PDColorValueRec {
    ASInt32 space;
    ASFixed value[4];
};
using PDColorValue = PDColorValueRec*;

// ---- Toolbars -------------------------------------------------------------------------------
// The host's toolbar position record: 48 bytes, size first.
struct AVToolBarPositionRec {
    ASUns32 size; // 48
    ASInt16 inDoc;
    ASInt16 dockPosition;
    ASAtom floatingWindowName;
    ASInt32 stackRank;
    ASInt32 offset;
    ASInt32 offsetLimit;
    AVDevRect windowFrame;
    ASInt32 layoutKey;
    ASInt16 reserved;
    ASInt16 hidden;
};
static_assert(sizeof(AVToolBarPositionRec) == 48, "toolbar position record is 48 bytes");
static_assert(offsetof(AVToolBarPositionRec, hidden) == 46, "hidden flag at byte 46");

// ---- Documents ------------------------------------------------------------------------------
struct AVDocOpenParamsRec {
    ASSize_t size;
    ASBool useReadOnly;
    ASBool readOnly;
    ASBool useVisible;
    ASBool visible; // false: open without a window (an "external" document)
    ASBool usePageNum;
    ASInt32 pageNum;
};

// ---- Batch-sequence commands ----------------------------------------------------------------
using AVCommandStatus = ASInt32;
enum : AVCommandStatus {
    kAVCommandReady = 0,
    kAVCommandWorking = 1,
    kAVCommandDone = 2,
    kAVCommandCanceled = 3,
    kAVCommandInError = 4,
};

// Report severities of ASReportProc.
enum : ASInt32 {
    kASReportNote = 0,
    kASReportWarning = 1,
    kASReportError = 2,
};
using ASReportProc = ASErrorCode (*)(ASInt32 reportType, ASErrorCode errorCode, ASText message,
                                     void* clientData);
using ASCancelProc = ASBool (*)(void* clientData);

// The host's progress monitor: procedures in fields two to five; any may be null.
struct ASProgressMonitorRec {
    ASSize_t size;
    void (*beginOperation)(void* clientData);
    void (*endOperation)(void* clientData);
    void (*setDuration)(ASInt32 duration, void* clientData);
    void (*setCurrValue)(ASInt32 value, void* clientData);
    ASInt32 (*getDuration)(void* clientData);
    ASInt32 (*getCurrValue)(void* clientData);
};

// A command handler: a size and seventeen slots, each empty or an ASCallback of the type in
// the comment. The host accepts any size from 72 on and reads every slot.
struct AVCommandHandlerRec {
    ASUns32 size;
    ASCallback Initialize;         // ASBool (AVCommandHandler)
    ASCallback Terminate;          // void (AVCommandHandler)
    ASCallback RegisterCommands;   // void (ASAtom name, AVCommandHandler)
    ASCallback CreateCommand;      // void (AVCommand)
    ASCallback DestroyCommand;     // void (AVCommand)
    ASCallback SetParams;          // AVCommandStatus (AVCommand, ASCab)
    ASCallback GetParams;          // void (AVCommand, ASCab)
    ASCallback GetProps;           // void (AVCommand, ASCab)
    ASCallback ShowDialog;         // AVCommandStatus (AVCommand)
    ASCallback Work;               // AVCommandStatus (AVCommand)
    ASCallback Cancel;             // AVCommandStatus (AVCommand)
    ASCallback Reset;              // AVCommandStatus (AVCommand)
    ASCallback PreflightSequence;  // AVCommandStatus (AVCommand)
    ASCallback PreflightFile;      // AVCommandStatus (AVCommand, PDDoc)
    ASCallback PostflightFile;     // AVCommandStatus (AVCommand, PDDoc)
    ASCallback PostflightSequence; // AVCommandStatus (AVCommand)
    ASCallback ReconcileParams;    // AVCommandStatus (AVCommand, ASCab)
};
inline constexpr ASUns32 kAVCommandHandlerMinSize = 72;

// Properties this host asks a command for by name, beyond the published ones; a command that
// gives none runs with its parameters typed as its current ones are.
// "Summary" (text): what the command does, in one line (`fphost batch --list`).
// "KeyTable" (cabinet): the command's parameters as its help, its reference and the host's
// parameters reader take them; entries "1" to "n", one cabinet per key:
//   "Name" (string), "Type" (string: "boolean", "integer" or "name"), "Text" (text: what it
//   does), "Required" (boolean), "Default" (in the key's type; absent when required);
//   integers: "Min", "Max", "AtMost" (string: a key this one may not exceed) and "Caps" ("1"
//   to "n": cabinets of "Key" (string), "Names" and "Max": the bound while that key holds one
//   of the names);
//   names: "Names" (the only values taken; absent: any), "Choices" (text: where open names come
//   from), "Found" (the names found now) and "MaxBytes" (the longest value).
// A list of names is a cabinet of strings under "1" to "n".
inline constexpr const char* kAVCommandSummaryProp = "Summary";
inline constexpr const char* kAVCommandKeyTableProp = "KeyTable";

// ---- File conversion ------------------------------------------------------------------------
struct AVFileDescRec {
    char extension[32]; // without the dot
    ASUns32 macFileType;
    ASUns32 macFileCreator;
};
inline constexpr int kAVFilterMaxDescs = 8;
struct AVFileFilterRec {
    ASText filterDescription;
    AVFileDescRec fileDescs[kAVFilterMaxDescs];
    ASInt32 numFileDescs;
};

using AVConversionStatus = ASInt32;
enum : AVConversionStatus {
    kAVConversionFailed = 0,
    kAVConversionSuccess = 1,
    kAVConversionCancelled = 2,
};

// Convert(input path, file system, flags, out document, settings, client data); the handler
// creates the document and hands it to the host through outDoc.
using AVConversionConvertToPDFProc = AVConversionStatus (*)(ASUns32 flags, ASPathName inPath,
                                                            ASFileSys fileSys, PDDoc* outDoc,
                                                            void* clientData);

struct AVConversionToPDFHandlerRec {
    ASSize_t size;
    AVFileFilterRec convFilter;
    char uniqueID[256];
    ASBool canDoSync;
    ASInt32 priority;
    ASCallback convert; // AVConversionConvertToPDFProc
    void* clientData;
};

// ---- Special folders ------------------------------------------------------------------------
using AVSpecialCategory = ASInt32;
using AVSpecialFolder = ASInt32;
enum : AVSpecialCategory {
    kAVSCUser = 0,
    kAVSCApp = 1,
};
enum : AVSpecialFolder {
    kAVSFRoot = 0,
    kAVSFPreferences = 3,
    kAVSFSequences = 4,
    kAVSFTemp = 7,
    kAVSFPlugIns = 8,
};
