// The one host-event object of the view switches (alternate images and wire frame): it keeps
// the menu marks and toolbar icons in step with the current document, applies the views to a
// document that becomes current or whose page changes, and takes them back when the user turns
// to an editing tool, a document is about to be saved (so that the file gets the real images)
// or its pages are about to change. Created with the main menu, deleted at unload. Host thread
// only.
#pragma once

#include <memory>

#include "toolui/acrobat_events.h"

class AltViewSwitch;

class WrapAlternate : public AcrobatEvents {
public:
    WrapAlternate();
    ~WrapAlternate() override;

    bool WantsDocDidOpen() override { return true; }
    bool WantsNotify57() override { return true; }
    bool WantsDocActivated() override { return true; }
    bool WantsPageViewChanged() override { return true; }
    bool WantsActiveToolChanged() override { return true; }
    bool WantsNotify32() override { return true; }
    bool WantsPagesWillChange() override { return true; }

    void OnDocDidOpen(AVDoc, int) override {}
    void OnDocActivated(AVDoc doc) override;
    void OnPageViewChanged(AVPageView pageView, int flags) override;
    void OnActiveToolChanged(AVTool newTool, AVTool oldTool) override;
    // Will-save: the document goes back to its own images before it is written.
    void OnNotify57(PDDoc doc) override;
    void OnNotify32(PDDoc doc) override;
    void OnPagesWillChange(PDDoc doc, int operation, int from, int to) override;
    bool IsToolActive() override;

    // The mark procedures: whether the current document shows that view.
    bool SyncAccelerationMark();
    bool SyncWireframeMark();
    void SetAccelerationMark(bool on);
    void SetWireframeMark(bool on);

    // The menu and toolbar commands.
    void ToggleAcceleration();
    void OnSettingsCommand();
    void ShowSettings();
    void ToggleWireframe();

    AltViewSwitch& viewSwitch() { return *switch_; }

private:
    void restore(PDDoc doc);
    // The current document and its PDF document and page, when it is still valid.
    AVDoc currentDoc(PDDoc* pdDoc, int* page) const;
    // Hands the document back to the host when neither view is on any more.
    void releaseWhenNormal(AVDoc doc);

    std::unique_ptr<AltViewSwitch> switch_;
};

// The program's object, made at menu set-up (and its notifications registered), or null.
WrapAlternate* GetWrapAlternate();
void CreateWrapAlternate();
void ReleaseWrapAlternate();
