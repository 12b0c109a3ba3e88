// The page interface of every tool panel and every page of a panel's notebook: the operations
// the palette, a panel's notebook and the host-event code call on any of them. The mixin holds
// no window; a panel hands out its window, model and book through its own operations.
#pragma once

class wxGrid;
class wxListCtrl;

// How much of a panel's controls follow the model again.
enum class ControlsUpdate { Partial, Full };

class DialogBasic {
public:
    virtual ~DialogBasic() = default;

    // A notebook page becomes current / stops being current; for a tool panel the whole tool is
    // entered or left (the panel binds its model on enter and detaches it on leave).
    virtual bool EnterPage() { return true; }
    virtual bool LeavePage() { return true; }
    // The controls from the model: full after a document or its pages changed, partial after
    // the host's page view moved.
    virtual void UpdateControls(ControlsUpdate /*full*/) {}
    virtual void RefreshPage() {}
    // Shows or hides the panel inside the palette.
    virtual bool ShowTool(bool /*show*/) { return true; }
    virtual void UpdateTitle() {}
    virtual void UpdateEnabling() {}
    // The panel has a quick-help text (the palette then offers it instead of the help page).
    virtual bool HasQuickHelp() { return false; }
    virtual bool QuickHelpMode() { return false; }
    // The help topic; "" for none.
    virtual const char* GetHelpId() { return ""; }
    // The page fits itself to a width changed by hint pixels; isCurrent tells whether it is the
    // book's current page. The names say what a call passes where no resize is behind it.
    static constexpr int kNoWidthChange = 0;
    enum BookPage : bool { kNotCurrentPage = false, kIsCurrentPage = true };
    virtual void UpdatePage(int /*hint*/, bool /*isCurrent*/) {}
    // The page's main grid or list, which sizes the palette.
    virtual wxGrid* GetGrid() { return nullptr; }
    virtual wxListCtrl* GetList() { return nullptr; }
};
