// The object through which a tool window hears from the host: host notifications, page-view
// handlers (drawing, cursor, clicks, right clicks, keys) and an optional host tool, each
// registered with the object itself as client data and turned into a call of one of its virtual
// operations. A notification or handler is registered only when its predicate (Wants...)
// answers true, so a subclass switches one on by overriding one predicate.
//
// Also the module's host-window services that go with it: the host's modal state around the
// program's own modal dialogs, host cursors and modifier keys, the host tool of a window and the
// rubber-band rectangle drag in a page view.
//
// Host callbacks arrive on the user-interface thread only; nothing here is locked.
#pragma once

#include <memory>
#include <vector>

#include "base/object.h"
#include "fpsdk/calls.h"
#include "toolui/tool_document.h"

class AcrobatEvents;

// What StopPageViewHandling hands on to EndPageViewInteraction: two values, in that order. The
// framework gives them no meaning; each page reads them its own way and makes them only through
// its own named type (derived from this one), so a call says what it asks for and two bare
// numbers do not compile.
class PageViewEnd {
public:
    constexpr bool first() const { return first_; }
    constexpr bool second() const { return second_; }

protected:
    constexpr PageViewEnd(bool first, bool second) : first_(first), second_(second) {}

private:
    bool first_;
    bool second_;
};

// The reading of the pages that outline a selection in the page view (object control, spot
// colours, trap editing): whether the outline's place is drawn anew at once. The screening page
// takes it too and always redraws at once. The second value is not read; it goes equal to the
// first, as it always did.
class SelectionRedraw : public PageViewEnd {
public:
    static const SelectionRedraw Now;
    static const SelectionRedraw Later;
    static bool now(PageViewEnd end) { return end.first(); }

private:
    constexpr explicit SelectionRedraw(bool now) : PageViewEnd(now, now) {}
};
inline constexpr SelectionRedraw SelectionRedraw::Now{true};
inline constexpr SelectionRedraw SelectionRedraw::Later{false};

// The object that registered the host tool last. Module-wide, shared by every AcrobatEvents.
AcrobatEvents* CurrentToolOwner();

// A host document handle that is set and that the host still reports as alive.
bool IsValidDocument(AVDoc doc);

class AcrobatEvents : public Object {
public:
    AcrobatEvents();
    // Unregisters the notifications, the drawing and input handlers and notification 34.
    ~AcrobatEvents() override;
    AcrobatEvents(const AcrobatEvents&) = delete;
    AcrobatEvents& operator=(const AcrobatEvents&) = delete;

    // Handlers, in the host's order (the notification that calls each in parentheses).
    virtual void OnAppNotify() {}                              // 1, the application will quit
    virtual void OnDocDidOpen(AVDoc /*doc*/, int /*error*/) {} // 4
    virtual void OnDocDidClose(AVDoc doc);                     // 8: ToolDocument::Forget
    virtual void OnNotify6(AVDoc /*doc*/) {}  // 6, the document view is closing
    virtual void OnDocWillClose(AVDoc doc);   // 7: ToolDocument::Forget
    virtual void OnNotify57(PDDoc /*doc*/) {} // 57, a document will be saved
    virtual void OnDocActivated(AVDoc doc);   // 2: ToolDocument::Follow
    // 14, only when the page shown changed (bit 2 of the flags).
    virtual void OnPageViewChanged(AVPageView /*pageView*/, int /*flags*/) {}
    // 117; the base tells OnOtherToolSelected whether the new tool is a viewing tool.
    virtual void OnActiveToolChanged(AVTool newTool, AVTool oldTool);
    virtual void OnNotify32(PDDoc /*doc*/) {}   // 32, a document was saved
    virtual void OnNotify34(PDPage /*page*/) {} // 34, a page's contents changed
    virtual void OnPagesWillChange(PDDoc /*doc*/, int /*operation*/, int /*from*/, int /*to*/) {}
    virtual void OnPagesDidChange(PDDoc /*doc*/, int /*operation*/, int /*from*/, int /*to*/,
                                  int /*error*/) {}
    virtual bool OnKeyDown(AVPageView /*pageView*/, int /*key*/, int /*flags*/) { return true; }
    virtual bool OnClick(AVPageView /*pageView*/, int /*x*/, int /*y*/, int /*flags*/,
                         int /*clicks*/) {
        return true;
    }
    virtual bool OnRightClick(AVPageView /*pageView*/, int /*x*/, int /*y*/, int /*flags*/,
                              int /*clicks*/) {
        return false;
    }
    virtual void OnAdjustCursor(AVPageView /*pageView*/, int /*x*/, int /*y*/) {}
    virtual void OnDraw(AVPageView /*pageView*/, const AVDevRect* /*updateRect*/) {}
    // From StopPageViewHandling, with what its caller asked for.
    virtual int EndPageViewInteraction(AVPageView /*pageView*/, PageViewEnd /*end*/) { return 0; }
    // Whether the host keeps a tool it activates until another is chosen, or for one use.
    enum class ToolUse : bool { Once, Persistent };
    // The object's host tool became active (the tool's activate procedure).
    virtual void OnToolActivated(AVTool /*tool*/, ToolUse /*use*/) {}
    // The user took another host tool; true when it is not Select, Hand or Zoom.
    virtual void OnOtherToolSelected(bool /*notViewTool*/) {}

    // Predicates: false unless a subclass asks for the notification or handler.
    virtual bool WantsAppNotify() { return false; }
    virtual bool WantsDocDidOpen() { return false; }
    virtual bool WantsDocDidClose() { return false; }
    virtual bool WantsNotify6() { return false; }
    virtual bool WantsDocWillClose() { return false; }
    virtual bool WantsNotify57() { return false; }
    virtual bool WantsDocActivated() { return false; }
    virtual bool WantsPageViewChanged() { return false; }
    virtual bool WantsActiveToolChanged() { return false; }
    virtual bool WantsNotify32() { return false; }
    virtual bool WantsNotify34() { return false; }
    virtual bool WantsPagesWillChange() { return false; }
    virtual bool WantsPagesDidChange() { return false; }
    virtual bool WantsKeyDown() { return false; }
    virtual bool WantsClicks() { return false; }
    virtual bool WantsRightClicks() { return false; }
    virtual bool WantsAdjustCursor() { return false; }
    virtual bool WantsDrawing() { return false; }
    // The tool-active flag: set while the host reports the object's host tool as active.
    virtual bool IsToolActive() { return toolActive_; }

    // Registers, each once and only when wanted: 8, 2, 23, 24, the right-click handler, 14, 7,
    // 57, 32, 4, 6, 117 and 1. Unregister takes them away again (34 is not touched).
    void RegisterNotifications();
    void UnregisterNotifications();
    void EnableNotify34(bool on);
    // The cursor, click and key-down handlers; the drawing handler; the right-click handler.
    void EnablePageViewInput(bool on);
    void EnablePageViewDrawing(bool on);
    void EnablePageViewRightClicks(bool on);
    // Drawing on (the current document's page view drawn once anew), then input on.
    void StartPageViewHandling();
    // Drawing and input off; then, when drawing was on and the current document has a page
    // view, EndPageViewInteraction's answer for it and `end`; else 0.
    int StopPageViewHandling(PageViewEnd end);

    // Sets the object's tool atom as the document's view mode when it differs.
    void ActivateForDoc(AVDoc doc);
    // Hands the document back to the host's own handling.
    void ReleaseToolDoc(AVDoc doc);
    // Registers the object's host tool with the caller's record (kept by the host; it must live
    // as long as the host) unless the host knows a tool of that atom, and makes the object
    // CurrentToolOwner. The record's owner is the object until it dies: the host cannot forget
    // a tool, so the record then answers no type and does nothing until an object registers
    // with it again.
    void RegisterTool(AVToolRec* record);
    // Makes the object's tool active for the document (null: CurrentDocument) or the
    // application; false without a tool atom or when the tool is missing or another object's.
    bool ActivateTool(AVDoc doc);
    // When the object's tool is active: the host's previous tool, else "Hand", becomes active.
    bool RestoreHandTool(AVDoc doc);

    ASAtom toolAtom() const { return toolAtom_; }
    void setToolAtom(ASAtom atom) { toolAtom_ = atom; }
    // The host's version (major, minor), asked at construction.
    ASInt16 hostMajor() const { return hostMajor_; }
    ASInt16 hostMinor() const { return hostMinor_; }

    // The host's handler record of the window (a selection server of `kind`: 2 the tool
    // palette, 3 the PDF/VT control dialog, 11 the versioning window).
    class HostProcHook {
    public:
        // The record's type slot gets `procedure`, its losing-selection slot a procedure that
        // does nothing; the host keeps the record.
        bool Register(int kind, HFTEntry procedure);
        int kind() const { return kind_; }

    private:
        int kind_ = 0;
        std::unique_ptr<AVDocSelectionServerRec> record_;
    };
    HostProcHook hostProcHook;

private:
    friend struct AcrobatEventsDispatch;

    bool toolActive_ = false;
    ASAtom toolAtom_ = ASAtomNull;
    std::vector<AVToolRec*> toolRecords_; // the records the object was made the owner of
    ASCallback n34_ = nullptr, n14_ = nullptr, n23_ = nullptr, n24_ = nullptr, n2_ = nullptr,
               n4_ = nullptr, n8_ = nullptr, n6_ = nullptr, n7_ = nullptr, n32_ = nullptr,
               n57_ = nullptr, n1_ = nullptr, n117_ = nullptr;
    ASInt16 hostMajor_ = 0, hostMinor_ = 0;
    ASCallback drawing_ = nullptr, cursor_ = nullptr, clicks_ = nullptr, rightClicks_ = nullptr,
               keyDown_ = nullptr;
};

// The host's modal state around one of the program's modal dialogs: a host window over the
// dialog's native window (a GtkWidget) with the host in its modal state; 0 for a null handle
// or when the host window cannot be made (the dialog then runs without the modal state).
AVWindow AcrobatBeginModal(void* windowHandle);
void AcrobatEndModal(AVWindow hostWindow);

// Host cursors: a standard one by id, or one made earlier. LoadToolCursor makes a cursor from
// the tool image of that id (a PNG, hot spot in its middle), kept for the process; null when
// the image does not load.
void SetStandardCursor(int id);
void SetHostCursor(AVCursor cursor);
AVCursor LoadToolCursor(int imageId);
// The same with the hot spot at (hotX, hotY) of the image.
AVCursor LoadToolCursor(int imageId, int hotX, int hotY);
ASUns32 GetModifierKeys();
bool IsShiftKeyDown();
// Whether the current document's page view, or any open document's, has an area.
bool AnyDocumentVisible();

// Rubber-band tracking from (x, y) in device pixels of the page view while the button is held:
// an inverted outline follows the mouse once it left a 2-pixel dead zone; with DragShift::Squares
// and Shift held the rectangle is square in page units. callback (may be null) sees every new
// rectangle. True with outRect (left, top, right, bottom) when a rectangle was dragged.
using DragRectCallback = void (*)(const AVDevRect& rect, void* data);
enum class DragShift : bool { Ignored, Squares };
bool DragRectInPageView(AVPageView pageView, int x, int y, AVDevRect* outRect, DragShift shift,
                        DragRectCallback callback, void* callbackData);
