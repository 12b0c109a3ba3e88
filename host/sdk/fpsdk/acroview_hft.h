// The "AcroView" table: application, documents, views, menus, toolbars, tools, notifications, idle
// procedures and batch sequences.
//
// Procedures the plug-in hands over are ASCallback handles (see the procedure types in
// fpsdk/av_types.h); tool records are the plug-in's memory with plain function pointers.
// Window-bound calls raise genErrNoUI when the host runs without a display.
//
// AVAppGetCancelProc: answers true once Escape was pressed in a host window since the monitor's
// last beginOperation; headless never. AVAppGetDocProgressMonitor: a progress bar in the main
// window's status area; headless, lines "progress: N%" on standard error, one per percent at
// most. AVAlertNote: a modal note; headless the text on standard error.
#pragma once

#include "fpsdk/av_types.h"
#include "fpsdk/hft.h"
#include "fpsdk/notify_selectors.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_ACROVIEW_APP_ENTRIES(X)                                                                 \
    X(void, AVAppGetLanguage, (char* buffer), (buffer))                                            \
    X(ASInt32, AVAppGetLanguageEncoding, (), ())                                                   \
    X(void, AVAppGetVersion, (ASInt16 * major, ASInt16 * minor), (major, minor))                   \
    X(ASErrorCode, AVAcquireSpecialFolderPathName,                                                 \
      (AVSpecialCategory category, AVSpecialFolder folder, ASBool create, ASFileSys * fileSys,     \
       ASPathName * path),                                                                         \
      (category, folder, create, fileSys, path))                                                   \
    X(ASUns32, AVSysGetModifiers, (), ())                                                          \
    X(ASInt32, AVAppGetNamedValue, (const char* name, ASInt32 defaultValue), (name, defaultValue)) \
    X(void, AVAppSetNamedValue, (const char* name, ASInt32 value), (name, value))                  \
    X(void, AVAppRegisterNotification,                                                             \
      (NSelector selector, ExtensionID owner, ASCallback proc, void* clientData),                  \
      (selector, owner, proc, clientData))                                                         \
    X(void, AVAppUnregisterNotification,                                                           \
      (NSelector selector, ExtensionID owner, ASCallback proc, void* clientData),                  \
      (selector, owner, proc, clientData))                                                         \
    X(void, AVAppRegisterIdleProc, (ASCallback idleProc, void* clientData, ASUns32 period),        \
      (idleProc, clientData, period))                                                              \
    X(void, AVAppUnregisterIdleProc, (ASCallback idleProc, void* clientData),                      \
      (idleProc, clientData))                                                                      \
    X(ASBool, AVAppIsHeadless, (), ())                                                             \
    X(ASCancelProc, AVAppGetCancelProc, (void** clientData), (clientData))                         \
    X(ASProgressMonitor, AVAppGetDocProgressMonitor, (void** clientData), (clientData))            \
    X(void, AVAlertNote, (const char* message), (message))

// Each X entry is one macro call with four arguments. The parentheses around the third and fourth
// keep their inner commas from splitting them, so AVWindowDestroy passes (AVWindow window) and
// (window) whole, and a procedure without parameters still writes (), () to make up the four. The
// fourth list must name the parameters of the third in the same order. Each line but the last must
// end in its backslash: a // comment placed before a backslash swallows the rest of the list, and
// text after it ends the macro there. The platformThing is a void*, so the compiler cannot check
// which kind of window object is handed in.
#define FP_ACROVIEW_WINDOW_ENTRIES(X)                                                              \
    X(AVWindow, AVWindowNewFromPlatformThing,                                                      \
      (ASInt32 layer, ASUns32 flags, ExtensionID owner, void* platformThing),                      \
      (layer, flags, owner, platformThing))                                                        \
    X(void, AVWindowDestroy, (AVWindow window), (window))                                          \
    X(void*, AVWindowGetPlatformThing, (AVWindow window), (window))                                \
    X(void, AVWindowBringToFront, (AVWindow window), (window))                                     \
    X(AVWindow, AVAppGetMainWindow, (), ())                                                        \
    X(ASBool, AVAppBeginModal, (AVWindow window), (window))                                        \
    X(void, AVAppEndModal, (), ())                                                                 \
    X(ASBool, AVAppIsModal, (), ())

// Several entries here differ by little and are easily mixed up. AVDocOpenFromFileWithParams is
// AVDocOpenFromFile with an AVDocOpenParams added at the end. AVDocOpenFromPDDoc takes a title
// along with the PDDoc, while AVDocFromPDDoc takes the PDDoc alone. AVDocSetActiveTool names the
// document, whereas AVAppSetActiveTool in the tool group has the same tool and persistent
// parameters without one. AVConversionConvertToPDF returns a status and hands the document over
// through outDoc, so a caller has two results to look at. AVAppEnumDocs takes its procedure as an
// ASCallback with client data, but AVAppRegisterToPDFHandler takes a handler type of its own and
// no client data.
#define FP_ACROVIEW_DOC_ENTRIES(X)                                                                 \
    X(AVDoc, AVDocOpenFromFileWithParams,                                                          \
      (ASPathName path, ASFileSys fileSys, ASText tempTitle, AVDocOpenParams params),              \
      (path, fileSys, tempTitle, params))                                                          \
    X(AVDoc, AVDocOpenFromFile, (ASPathName path, ASFileSys fileSys, ASText tempTitle),            \
      (path, fileSys, tempTitle))                                                                  \
    X(AVDoc, AVDocOpenFromPDDoc, (PDDoc pdDoc, ASText tempTitle), (pdDoc, tempTitle))              \
    X(ASBool, AVDocClose, (AVDoc doc, ASBool noSave), (doc, noSave))                               \
    X(PDDoc, AVDocGetPDDoc, (AVDoc doc), (doc))                                                    \
    X(AVPageView, AVDocGetPageView, (AVDoc doc), (doc))                                            \
    X(ASBool, AVDocIsExternal, (AVDoc doc), (doc))                                                 \
    X(void, AVDocBringToFront, (AVDoc doc), (doc))                                                 \
    X(AVTool, AVDocGetActiveTool, (AVDoc doc), (doc))                                              \
    X(void, AVDocSetViewModeName, (AVDoc doc, ASAtom mode), (doc, mode))                           \
    X(ASAtom, AVDocGetViewModeName, (AVDoc doc), (doc))                                            \
    X(ASBool, AVDocIsDead, (AVDoc doc), (doc))                                                     \
    X(AVDoc, AVDocFromPDDoc, (PDDoc pdDoc), (pdDoc))                                               \
    X(AVWindow, AVDocGetAVWindow, (AVDoc doc), (doc))                                              \
    X(void, AVDocSetActiveTool, (AVDoc doc, AVTool tool, ASBool persistent),                       \
      (doc, tool, persistent))                                                                     \
    X(AVDoc, AVAppGetActiveDoc, (), ())                                                            \
    X(ASInt32, AVAppGetNumDocs, (), ())                                                            \
    X(void, AVAppEnumDocs, (ASCallback enumProc, void* clientData), (enumProc, clientData))        \
    X(void, AVAppRegisterToPDFHandler, (AVConversionToPDFHandler handler), (handler))              \
    X(AVConversionStatus, AVConversionConvertToPDF,                                                \
      (ASUns32 flags, ASPathName path, ASFileSys fileSys, PDDoc * outDoc),                         \
      (flags, path, fileSys, outDoc))

// Menus and items form a tree that can be walked both ways: AVMenuItemNew takes a submenu and
// AVMenuItemAcquireSubmenu goes down to it, while AVMenuGetParentMenuItem and
// AVMenuItemGetParentMenu go up. A new item is given no procedures; execute, enabled and marked
// are set afterwards by three separate calls, each with its own client data. Title and name are
// both const char*, so swapping them, in a call or in the fourth list of AVMenuNew or
// AVMenuItemNew, still compiles. Names are read back as an ASAtom, but titles are written into the
// caller's buffer, whose size must be passed with it.
#define FP_ACROVIEW_MENU_ENTRIES(X)                                                                \
    X(AVMenubar, AVAppGetMenubar, (), ())                                                          \
    X(ASInt32, AVMenubarGetNumMenus, (AVMenubar bar), (bar))                                       \
    X(AVMenu, AVMenubarAcquireMenuByName, (AVMenubar bar, const char* name), (bar, name))          \
    X(AVMenu, AVMenubarAcquireMenuByIndex, (AVMenubar bar, ASInt32 index), (bar, index))           \
    X(ASInt32, AVMenubarGetMenuIndex, (AVMenubar bar, AVMenu menu), (bar, menu))                   \
    X(void, AVMenubarAddMenu, (AVMenubar bar, AVMenu menu, ASInt32 position),                      \
      (bar, menu, position))                                                                       \
    X(AVMenuItem, AVMenubarAcquireMenuItemByName, (AVMenubar bar, const char* name), (bar, name))  \
    X(AVMenu, AVMenuNew, (const char* title, const char* name, ExtensionID owner),                 \
      (title, name, owner))                                                                        \
    X(AVMenu, AVMenuAcquire, (AVMenu menu), (menu))                                                \
    X(void, AVMenuRelease, (AVMenu menu), (menu))                                                  \
    X(void, AVMenuRemove, (AVMenu menu), (menu))                                                   \
    X(ASAtom, AVMenuGetName, (AVMenu menu), (menu))                                                \
    X(ASInt32, AVMenuGetTitle, (AVMenu menu, char* buffer, ASInt32 bufferSize),                    \
      (menu, buffer, bufferSize))                                                                  \
    X(ASInt32, AVMenuGetNumMenuItems, (AVMenu menu), (menu))                                       \
    X(AVMenuItem, AVMenuAcquireMenuItemByIndex, (AVMenu menu, ASInt32 index), (menu, index))       \
    X(ASInt32, AVMenuGetMenuItemIndex, (AVMenu menu, AVMenuItem item), (menu, item))               \
    X(void, AVMenuAddMenuItem, (AVMenu menu, AVMenuItem item, ASInt32 position),                   \
      (menu, item, position))                                                                      \
    X(AVMenuItem, AVMenuGetParentMenuItem, (AVMenu menu), (menu))                                  \
    X(AVMenuItem, AVMenuItemNew,                                                                   \
      (const char* title, const char* name, AVMenu submenu, ASBool longMenusOnly, char shortcut,   \
       AVFlagBits16 flags, AVIcon icon, ExtensionID owner),                                        \
      (title, name, submenu, longMenusOnly, shortcut, flags, icon, owner))                         \
    X(AVMenuItem, AVMenuItemAcquire, (AVMenuItem item), (item))                                    \
    X(void, AVMenuItemRelease, (AVMenuItem item), (item))                                          \
    X(void, AVMenuItemRemove, (AVMenuItem item), (item))                                           \
    X(ASAtom, AVMenuItemGetName, (AVMenuItem item), (item))                                        \
    X(ASInt32, AVMenuItemGetTitle, (AVMenuItem item, char* buffer, ASInt32 bufferSize),            \
      (item, buffer, bufferSize))                                                                  \
    X(void, AVMenuItemSetTitle, (AVMenuItem item, const char* title), (item, title))               \
    X(AVMenu, AVMenuItemAcquireSubmenu, (AVMenuItem item), (item))                                 \
    X(AVMenu, AVMenuItemGetParentMenu, (AVMenuItem item), (item))                                  \
    X(void, AVMenuItemSetExecuteProc, (AVMenuItem item, ASCallback proc, void* clientData),        \
      (item, proc, clientData))                                                                    \
    X(void, AVMenuItemSetComputeEnabledProc, (AVMenuItem item, ASCallback proc, void* clientData), \
      (item, proc, clientData))                                                                    \
    X(void, AVMenuItemSetComputeMarkedProc, (AVMenuItem item, ASCallback proc, void* clientData),  \
      (item, proc, clientData))                                                                    \
    X(void, AVMenuItemExecute, (AVMenuItem item), (item))                                          \
    X(ASBool, AVMenuItemIsEnabled, (AVMenuItem item), (item))                                      \
    X(ASBool, AVMenuItemIsMarked, (AVMenuItem item), (item))

// AVToolBarNew takes name before title, the reverse of AVMenuNew, and as both are const char* the
// compiler does not notice an exchange. Toolbars are looked up by a C string but buttons by an
// ASAtom, and a button's label is an ASText while its help text is a C string. As with menu items,
// the procedures of a button are not arguments of AVToolButtonNew but are set one by one, each
// with client data. AVIconNewFromPNG needs the byte length beside the data. The two icon calls
// that read a file take an ASPathName with no ASFileSys, unlike the calls that open documents, and
// the PDF one also wants a pixel size.
#define FP_ACROVIEW_TOOLBAR_ENTRIES(X)                                                             \
    X(AVToolBar, AVAppGetToolBar, (), ())                                                          \
    X(AVToolBar, AVAppGetToolBarByName, (const char* name), (name))                                \
    X(AVToolBar, AVToolBarNew, (const char* name, const char* title), (name, title))               \
    X(void, AVAppRegisterToolBarPosition,                                                          \
      (const char* toolBarName, ASBool inDoc, AVToolBarPosition position),                         \
      (toolBarName, inDoc, position))                                                              \
    X(ASBool, AVAppGetToolBarPosition,                                                             \
      (const char* toolBarName, ASBool inDoc, AVToolBarPosition position),                         \
      (toolBarName, inDoc, position))                                                              \
    X(void, AVToolBarSetIcon, (AVToolBar toolBar, AVIcon icon), (toolBar, icon))                   \
    X(ASInt32, AVToolBarGetNumButtons, (AVToolBar toolBar), (toolBar))                             \
    X(AVToolButton, AVToolBarGetButtonByIndex, (AVToolBar toolBar, ASInt32 index),                 \
      (toolBar, index))                                                                            \
    X(AVToolButton, AVToolBarGetButtonByName, (AVToolBar toolBar, ASAtom name), (toolBar, name))   \
    X(void, AVToolBarAddButton,                                                                    \
      (AVToolBar toolBar, AVToolButton button, ASBool before, AVToolButton other),                 \
      (toolBar, button, before, other))                                                            \
    X(AVToolButton, AVToolButtonNew,                                                               \
      (ASAtom name, AVIcon icon, ASBool longOnly, ASBool isSeparator),                             \
      (name, icon, longOnly, isSeparator))                                                         \
    X(void, AVToolButtonDestroy, (AVToolButton button), (button))                                  \
    X(void, AVToolButtonRemove, (AVToolButton button), (button))                                   \
    X(ASAtom, AVToolButtonGetName, (AVToolButton button), (button))                                \
    X(void, AVToolButtonSetExecuteProc, (AVToolButton button, ASCallback proc, void* clientData),  \
      (button, proc, clientData))                                                                  \
    X(void, AVToolButtonSetComputeEnabledProc,                                                     \
      (AVToolButton button, ASCallback proc, void* clientData), (button, proc, clientData))        \
    X(void, AVToolButtonSetComputeMarkedProc,                                                      \
      (AVToolButton button, ASCallback proc, void* clientData), (button, proc, clientData))        \
    X(void, AVToolButtonSetLabelText, (AVToolButton button, ASText label, ASInt32 priority),       \
      (button, label, priority))                                                                   \
    X(void, AVToolButtonSetHelpText, (AVToolButton button, const char* text), (button, text))      \
    X(void, AVToolButtonSetIcon, (AVToolButton button, AVIcon icon), (button, icon))               \
    X(void, AVToolButtonSetIcons, (AVToolButton button, AVIcon normal, AVIcon rollover),           \
      (button, normal, rollover))                                                                  \
    X(void, AVToolButtonExecute, (AVToolButton button), (button))                                  \
    X(ASBool, AVToolButtonIsEnabled, (AVToolButton button), (button))                              \
    X(ASBool, AVToolButtonIsMarked, (AVToolButton button), (button))                               \
    X(AVIcon, AVIconNewFromPNG, (const void* data, ASSize_t length), (data, length))               \
    X(AVIcon, AVIconNewFromPNGFile, (ASPathName path), (path))                                     \
    X(AVIcon, AVIconNewFromPDFFile, (ASPathName path, ASInt32 pixelSize), (path, pixelSize))

// A tool is registered as a record and found again by an ASAtom name, so AVAppGetToolByName takes
// the same kind of value that AVToolGetType returns. Since the record stays the plug-in's memory,
// note that the table has an entry to register a tool but none to withdraw one. The active, last
// active and default tool are asked for by three calls without parameters, and none of them says
// which document is meant; AVDocGetActiveTool in the document group is the one that takes a
// document. The persistent flag is given when a tool is made active, not when it is registered,
// and AVToolIsPersistent asks for it per tool.
#define FP_ACROVIEW_TOOL_ENTRIES(X)                                                                \
    X(void, AVAppRegisterTool, (AVTool tool), (tool))                                              \
    X(AVTool, AVAppGetToolByName, (ASAtom name), (name))                                           \
    X(AVTool, AVAppGetActiveTool, (), ())                                                          \
    X(void, AVAppSetActiveTool, (AVTool tool, ASBool persistent), (tool, persistent))              \
    X(AVTool, AVAppGetLastActiveTool, (), ())                                                      \
    X(AVTool, AVAppGetDefaultTool, (), ())                                                         \
    X(ASAtom, AVToolGetType, (AVTool tool), (tool))                                                \
    X(ASBool, AVToolIsPersistent, (AVTool tool), (tool))

// The page-view entries only a shown view answers.
#define FP_ACROVIEW_PAGEVIEW_VIEW_ENTRIES(X)                                                       \
    X(AVDoc, AVPageViewGetAVDoc, (AVPageView pageView), (pageView))                                \
    X(PDPage, AVPageViewGetPage, (AVPageView pageView), (pageView))                                \
    X(ASInt32, AVPageViewGetPageNum, (AVPageView pageView), (pageView))                            \
    X(void, AVPageViewGoTo, (AVPageView pageView, ASInt32 pageNum), (pageView, pageNum))           \
    X(ASFixed, AVPageViewGetZoom, (AVPageView pageView), (pageView))                               \
    X(void, AVPageViewZoomTo, (AVPageView pageView, ASInt32 zoomType, ASFixed scale),              \
      (pageView, zoomType, scale))                                                                 \
    X(void, AVPageViewGetAperture, (AVPageView pageView, AVDevRect * rect), (pageView, rect))      \
    X(void, AVPageViewScrollToRect,                                                                \
      (AVPageView pageView, const AVDevRect* rect, ASBool favorHoriz, ASBool favorVert,            \
       ASInt16 margin),                                                                            \
      (pageView, rect, favorHoriz, favorVert, margin))                                             \
    X(void, AVPageViewRectToDevice,                                                                \
      (AVPageView pageView, const ASFixedRect* rect, AVDevRect* devRect),                          \
      (pageView, rect, devRect))                                                                   \
    X(void, AVPageViewDevicePointToPage,                                                           \
      (AVPageView pageView, AVDevCoord x, AVDevCoord y, ASFixedPoint * point),                     \
      (pageView, x, y, point))                                                                     \
    X(void, AVPageViewPointToDevice,                                                               \
      (AVPageView pageView, const ASFixedPoint* point, AVDevCoord* x, AVDevCoord* y),              \
      (pageView, point, x, y))                                                                     \
    X(void, AVPageViewInvalidateRect, (AVPageView pageView, const AVDevRect* area),                \
      (pageView, area))                                                                            \
    X(void, AVPageViewDrawNow, (AVPageView pageView), (pageView))                                  \
    X(void, AVPageViewSetColor, (AVPageView pageView, PDColorValue color), (pageView, color))      \
    X(void, AVPageViewDrawPolyline,                                                                \
      (AVPageView pageView, const AVDevPoint* points, ASInt32 count, ASBool closed),               \
      (pageView, points, count, closed))                                                           \
    X(void, AVPageViewDrawRect, (AVPageView pageView, const AVDevRect* rect), (pageView, rect))    \
    X(void, AVPageViewDrawRectOutline,                                                             \
      (AVPageView pageView, const AVDevRect* rect, AVDevCoord lineWidth, const ASFixed* dashArray, \
       ASInt32 dashCount),                                                                         \
      (pageView, rect, lineWidth, dashArray, dashCount))                                           \
    X(void, AVPageViewInvertRect, (AVPageView pageView, const AVDevRect* rect, ASBool highlight),  \
      (pageView, rect, highlight))                                                                 \
    X(void, AVPageViewInvertRectOutline, (AVPageView pageView, const AVDevRect* rect),             \
      (pageView, rect))                                                                            \
    X(void, AVPageViewInvertQuad, (AVPageView pageView, const AVDevPoint* quad, ASBool highlight), \
      (pageView, quad, highlight))                                                                 \
    X(void, AVPageViewDrawCosObj, (AVPageView pageView, CosObj xobject, const AVDevRect* rect),    \
      (pageView, xobject, rect))

// The view entries are pulled in first by passing X on, so they come before
// AVAppRegisterForPageViewDrawing in whatever is generated from this list. Keeping them in a macro
// of their own lets code give those 21 entries a different X from the rest. As they are already
// included here, listing FP_ACROVIEW_PAGEVIEW_VIEW_ENTRIES in FP_ACROVIEW_ENTRIES as well would
// produce the same names twice. Drawing procedures have two ways out: one call takes the procedure
// alone, the Ex form also the client data. If one procedure is registered twice, with client data
// A and B, just the Ex form can say which of the two is meant.
#define FP_ACROVIEW_PAGEVIEW_ENTRIES(X)                                                            \
    FP_ACROVIEW_PAGEVIEW_VIEW_ENTRIES(X)                                                           \
    X(void, AVAppRegisterForPageViewDrawing, (ASCallback proc, void* clientData),                  \
      (proc, clientData))                                                                          \
    X(void, AVAppUnregisterForPageViewDrawing, (ASCallback proc), (proc))                          \
    X(void, AVAppUnregisterForPageViewDrawingEx, (ASCallback proc, void* clientData),              \
      (proc, clientData))                                                                          \
    X(ASBool, AVSysMouseIsStillDown, (), ())                                                       \
    X(void, AVPageViewGetMousePosition, (AVPageView pageView, AVDevCoord * x, AVDevCoord * y),     \
      (pageView, x, y))                                                                            \
    X(AVMenuItem, AVPageViewDoPopupMenu,                                                           \
      (AVPageView pageView, AVMenu menu, AVDevCoord x, AVDevCoord y, ASBool rightMouse,            \
       ASInt32 choice),                                                                            \
      (pageView, menu, x, y, rightMouse, choice))                                                  \
    X(AVCursor, AVSysGetStandardCursor, (ASInt32 cursorId), (cursorId))                            \
    X(AVCursor, AVSysCreateCursorFromPNG,                                                          \
      (const void* data, ASSize_t length, ASInt32 hotX, ASInt32 hotY), (data, length, hotX, hotY)) \
    X(void, AVSysSetCursor, (AVCursor cursor), (cursor))

// Page-view event handlers: registered with a procedure (ASCallback of the proc type in
// fpsdk/av_types.h) and client data; unregistering removes the registration with both.
// AVPageViewIsAnnotAtPoint: whether an annotation's rectangle of the shown page holds the device
// point (annot, when given, gets the topmost). AVDocRegisterSelectionServer: kept by the kind
// its GetType answers; a second record of one kind replaces the first. AVDocReleaseToHost (a
// tool panel hands the document back), AVDocPrepareForTool (before a tool is made active for
// the document) and AVDocDidBindTool (after a tool bound the document) only trace their call.
#define FP_ACROVIEW_EVENT_ENTRIES(X)                                                               \
    X(void, AVAppRegisterForPageViewClicks, (ASCallback proc, void* clientData),                   \
      (proc, clientData))                                                                          \
    X(void, AVAppUnregisterForPageViewClicks, (ASCallback proc, void* clientData),                 \
      (proc, clientData))                                                                          \
    X(void, AVAppRegisterForPageViewAdjustCursor, (ASCallback proc, void* clientData),             \
      (proc, clientData))                                                                          \
    X(void, AVAppUnregisterForPageViewAdjustCursor, (ASCallback proc, void* clientData),           \
      (proc, clientData))                                                                          \
    X(void, AVAppRegisterForPageViewKeyDown, (ASCallback proc, void* clientData),                  \
      (proc, clientData))                                                                          \
    X(void, AVAppUnregisterForPageViewKeyDown, (ASCallback proc, void* clientData),                \
      (proc, clientData))                                                                          \
    X(void, AVAppRegisterForPageViewRightClicks, (ASCallback proc, void* clientData),              \
      (proc, clientData))                                                                          \
    X(void, AVAppUnregisterForPageViewRightClicks, (ASCallback proc, void* clientData),            \
      (proc, clientData))                                                                          \
    X(ASBool, AVPageViewIsAnnotAtPoint,                                                            \
      (AVPageView pageView, AVDevCoord x, AVDevCoord y, CosObj * annot), (pageView, x, y, annot))  \
    X(ASBool, AVDocRegisterSelectionServer, (AVDocSelectionServer server), (server))               \
    X(AVDocSelectionServer, AVDocGetSelectionServerByType, (ASInt32 kind), (kind))                 \
    X(void, AVDocReleaseToHost, (AVDoc doc, ASBool keep), (doc, keep))                             \
    X(void, AVDocPrepareForTool, (AVDoc doc), (doc))                                               \
    X(void, AVDocDidBindTool, (AVDoc doc), (doc))

// Page-view extras. AVPageViewBeginOperation / AVPageViewEndOperation nest: between them
// invalidations are gathered and drawn once at the outermost end. AVPageViewGetScroll gives the
// device point at the top left of the aperture; AVPageViewScrollTo brings it back.
#define FP_ACROVIEW_PAGEVIEW_EXTRA_ENTRIES(X)                                                      \
    X(void, AVPageViewDeviceRectToPage,                                                            \
      (AVPageView pageView, const AVDevRect* devRect, ASFixedRect* rect),                          \
      (pageView, devRect, rect))                                                                   \
    X(PDLayoutMode, AVPageViewGetLayoutMode, (AVPageView pageView), (pageView))                    \
    X(void, AVPageViewSetLayoutMode, (AVPageView pageView, PDLayoutMode mode), (pageView, mode))   \
    X(void, AVPageViewGetScroll, (AVPageView pageView, AVDevCoord * x, AVDevCoord * y),            \
      (pageView, x, y))                                                                            \
    X(void, AVPageViewScrollTo, (AVPageView pageView, AVDevCoord x, AVDevCoord y),                 \
      (pageView, x, y))                                                                            \
    X(void, AVPageViewBeginOperation, (AVPageView pageView), (pageView))                           \
    X(void, AVPageViewEndOperation, (AVPageView pageView), (pageView))                             \
    X(void, AVPageViewDrawPolylineWidth,                                                           \
      (AVPageView pageView, const AVDevPoint* points, ASInt32 count, ASBool closed,                \
       AVDevCoord width),                                                                          \
      (pageView, points, count, closed, width))

// Command handlers are registered under an ASAtom, and AVCommandNew and
// AVAppFindGlobalCommandByName take a name of that same type. AVCommandGetParams and
// AVCommandGetProps return nothing and take an ASCab from the caller, so the caller must have one
// ready before asking; AVCommandGetCab instead returns a cabinet and has a create flag. Setting
// parameters, showing the dialog, working, cancelling and resetting each return an
// AVCommandStatus, which is where a caller learns the outcome. AVCommandGetProgressMonitor and
// AVCommandGetCancelProc have no clientData output, unlike AVAppGetDocProgressMonitor and
// AVAppGetCancelProc, so the two pairs cannot be exchanged without changing the caller.
#define FP_ACROVIEW_COMMAND_ENTRIES(X)                                                             \
    X(void, AVCommandRegisterCommandHandler, (ASAtom name, AVCommandHandler handler),              \
      (name, handler))                                                                             \
    X(AVCommand, AVCommandNew, (ASAtom name), (name))                                              \
    X(void, AVCommandDestroy, (AVCommand cmd), (cmd))                                              \
    X(AVCommand, AVAppFindGlobalCommandByName, (ASAtom name), (name))                              \
    X(void, AVAppRegisterGlobalCommand, (AVCommand cmd), (cmd))                                    \
    X(ASAtom, AVCommandGetName, (AVCommand cmd), (cmd))                                            \
    X(AVCommandStatus, AVCommandGetStatus, (AVCommand cmd), (cmd))                                 \
    X(ASCab, AVCommandGetCab, (AVCommand cmd, const char* cabName, ASBool create),                 \
      (cmd, cabName, create))                                                                      \
    X(void, AVCommandPutCab, (AVCommand cmd, const char* cabName, ASCab cab), (cmd, cabName, cab)) \
    X(AVCommandStatus, AVCommandSetParams, (AVCommand cmd, ASCab params), (cmd, params))           \
    X(void, AVCommandGetParams, (AVCommand cmd, ASCab params), (cmd, params))                      \
    X(void, AVCommandGetProps, (AVCommand cmd, ASCab props), (cmd, props))                         \
    X(AVCommandStatus, AVCommandShowDialog, (AVCommand cmd), (cmd))                                \
    X(AVCommandStatus, AVCommandWork, (AVCommand cmd), (cmd))                                      \
    X(AVCommandStatus, AVCommandCancel, (AVCommand cmd), (cmd))                                    \
    X(AVCommandStatus, AVCommandReset, (AVCommand cmd), (cmd))                                     \
    X(AVDoc, AVCommandGetAVDoc, (AVCommand cmd), (cmd))                                            \
    X(PDDoc, AVCommandGetPDDoc, (AVCommand cmd), (cmd))                                            \
    X(void, AVCommandSetInputs, (AVCommand cmd, PDDoc doc), (cmd, doc))                            \
    X(ASReportProc, AVCommandGetReportProc, (AVCommand cmd), (cmd))                                \
    X(ASProgressMonitor, AVCommandGetProgressMonitor, (AVCommand cmd), (cmd))                      \
    X(ASCancelProc, AVCommandGetCancelProc, (AVCommand cmd), (cmd))

// The order of the groups, and of the entries within them, is the order of the members in
// AcroViewHFTProcs. The application group has 15 entries and the window group 8, so
// AVDocOpenFromFileWithParams is entry 24. One more entry in the window group would make it 25 and
// move everything behind it, and a plug-in built with the earlier header would then reach the
// wrong slot. An entry added at the end of the last group, FP_ACROVIEW_PAGEVIEW_EXTRA_ENTRIES,
// leaves the places of the others as they are. Changing the order or removing an entry shifts
// places in the same way. Names must be unique across all the groups, since they end up in one
// struct.
#define FP_ACROVIEW_ENTRIES(X)                                                                     \
    FP_ACROVIEW_APP_ENTRIES(X)                                                                     \
    FP_ACROVIEW_WINDOW_ENTRIES(X)                                                                  \
    FP_ACROVIEW_DOC_ENTRIES(X)                                                                     \
    FP_ACROVIEW_MENU_ENTRIES(X)                                                                    \
    FP_ACROVIEW_TOOLBAR_ENTRIES(X)                                                                 \
    FP_ACROVIEW_TOOL_ENTRIES(X)                                                                    \
    FP_ACROVIEW_PAGEVIEW_ENTRIES(X)                                                                \
    FP_ACROVIEW_COMMAND_ENTRIES(X)                                                                 \
    FP_ACROVIEW_EVENT_ENTRIES(X)                                                                   \
    FP_ACROVIEW_PAGEVIEW_EXTRA_ENTRIES(X)

// The struct has the same shape as AcroSupportHFTProcs: a header, then what the entry list
// generates. Its members are not written out here, so a procedure is added, dropped or given
// another signature in one of the group lists, and the struct follows at the next build. Both the
// host and its plug-ins have to be built with the same lists for the members to mean the same on
// each side. A new group has no effect on this struct until it is named in FP_ACROVIEW_ENTRIES.
struct AcroViewHFTProcs {
    // The header must stay the first member. It then lies at the start of the table, where
    // AcroSupportHFTProcs has it too, so code that is given some table can read its header without
    // knowing which entries follow. A member put before it, or between it and the list, would move
    // the entries and break that common start.
    HFTHeader hdr;
    // FP_HFT_FIELD is passed as a bare name, without arguments; the list puts it wherever X
    // stands. The entry X(ASUns32, AVSysGetModifiers, (), ()) thus becomes FP_HFT_FIELD(ASUns32,
    // AVSysGetModifiers, (), ()). The lists have no semicolons between entries and none follows
    // here, so FP_HFT_FIELD has to end each declaration itself. It needs to be defined by the time
    // this line is expanded, which is why fpsdk/hft.h is included above. The types in the entries
    // matter here for the first time: a list on its own is just macro text, so a misspelt type in
    // a group is reported at this line and not at its #define.
    FP_ACROVIEW_ENTRIES(FP_HFT_FIELD)
};
