// PaletteRunContext: what a tool run of the palette reports to: the palette's message list, its
// progress bar and the user's request to stop. The palette owns one and hands it to every panel
// it creates; a panel keeps the pointer for its runs while the palette lives. The tool window
// framework's run context wraps it when it lands.
#pragma once

class AnyInfo;

class PaletteRunContext {
public:
    virtual ~PaletteRunContext() = default;

    // The message list.
    virtual void ClearMessages() = 0;
    // Adds a run's messages as user sentences (translated with the text table); page >= 0
    // prefixes each with its page. A text equal to the last row is not repeated.
    virtual void ShowMessages(const AnyInfo& info, int page) = 0;
    virtual int MessageCount() const = 0;

    // The progress bar: a run starts it (which also clears an earlier stop request), sets its
    // range and value, and ends it.
    virtual void StartProgress() = 0;
    virtual void SetProgressRange(int range) = 0;
    virtual void SetProgressValue(int value) = 0;
    virtual void EndProgress() = 0;

    // True once the user asked the running action to stop (Escape in the palette).
    virtual bool IsAbortRequested() const = 0;
    virtual void RequestAbort() = 0;
};
