// The frame factory of a window tool, one class template for the compare, versioning, page
// assembly, register control, 3D varnish and document assembly tools: a process-wide singleton
// that creates the tool's frames, lists the open ones in creation order, finds the frame that
// works on a host document and forgets a frame when the frame reports its closing.
//
// A tool declares
//     inline constexpr ToolFrameTraits kCMPFactoryTraits{
//         kToolCompare, L"CMPFrameClosed", "CMPFactory::CMPFrameDeleted", "IDS_CMPNAME"};
//     class CMPFactory : public ToolFrameFactoryOf<CMPFactory, CMPFrame, kCMPFactoryTraits> {...};
// and writes its own CreateFrame from the steps below (CloseListedFrames, FrameTitle, Adopt).
//
// Frames are BaseFrames; they get the factory as owner (OwnerOf) and report their closing with
// TellOwnerClosed. The list holds frame ids beside the pointers: a pointer is compared, never
// followed, unless its id still names a live frame.
#pragma once

#include <wx/app.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/tool_factories.h"
#include "infra/dbg_client.h"
#include "toolui/base_frame.h"
#include "view/gev_event_handler.h"
#include "view/qvx_properties.h"

// The owner of a frame as BaseFrame keeps it (a GEVNotify*), and the frame's report of its
// closing to that owner (nothing when a factory cleared it).
inline void* OwnerOf(GEVNotify* factory) {
    return factory;
}
inline void TellOwnerClosed(BaseFrame& frame, const wchar_t* closedEvent) {
    if (auto* owner = static_cast<GEVNotify*>(frame.Owner()))
        owner->Notify(closedEvent, &frame);
}

// What tells one tool's factory from another's: its tool, the event its frames send when they
// close, the trace scope of forgetting a frame and the title's resource key.
struct ToolFrameTraits {
    WindowTool tool;
    const wchar_t* closedEvent;
    const char* deletedScope;
    const char* titleKey;
};

template <class Derived, class Frame, const ToolFrameTraits& Traits>
class ToolFrameFactoryOf : public ToolFrameFactory, public virtual GEVNotify {
public:
    // The singleton, made under the class's lock on first use; it registers itself with the
    // shell as the factory of its tool.
    static Derived* Instance() {
        std::lock_guard<std::mutex> lock(lock_);
        if (!instance_) {
            instance_ = new Derived();
            RegisterToolFrameFactory(Traits.tool, instance_);
        }
        return instance_;
    }
    // Deletes the singleton when it exists (the frames stay: they are the toolkit's).
    static void DeleteInstance() {
        std::lock_guard<std::mutex> lock(lock_);
        if (!instance_)
            return;
        if (GetToolFrameFactory(Traits.tool) == instance_)
            RegisterToolFrameFactory(Traits.tool, nullptr);
        delete static_cast<GEVNotify*>(instance_);
        instance_ = nullptr;
    }
    static bool HasInstance() { return instance_ != nullptr; }

    // The first listed frame whose document is exactly doc; null when none.
    Frame* FindFrame(PDDoc doc) {
        for (const Entry& e : frames_)
            if (BaseFrame* f = live(e); f && f->GetPDDoc() == doc)
                return static_cast<Frame*>(f);
        return nullptr;
    }
    // The listed frames that still live, in creation order.
    std::vector<Frame*> Frames() {
        std::vector<Frame*> out;
        for (const Entry& e : frames_)
            if (BaseFrame* f = live(e))
                out.push_back(static_cast<Frame*>(f));
        return out;
    }

    // The close event: pending window deletions run first, then the frame is forgotten.
    int Notify(const std::wstring& name, void* sender) override {
        if (name != Traits.closedEvent)
            return 0;
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        RemoveFrame(static_cast<const BaseFrame*>(sender));
        return 0;
    }
    void Event(const std::wstring&, int, int, int) override {}

    // Forgets the first entry of that frame, keeping the others' order.
    void RemoveFrame(const BaseFrame* frame) {
        DBG_TRACE_SCOPE(Traits.deletedScope);
        auto it = std::find_if(frames_.begin(), frames_.end(),
                               [frame](const Entry& e) { return e.frame == frame; });
        if (it != frames_.end())
            frames_.erase(it);
    }

    // --- The shell's view of the factory ---
    wxWindow* FindFrameByPDDoc(PDDoc doc) override { return FindFrame(doc); }
    bool HasFrames() override {
        return std::any_of(frames_.begin(), frames_.end(),
                           [](const Entry& e) { return live(e) != nullptr; });
    }
    void ShowFrame(wxWindow* frame) override {
        if (auto* f = dynamic_cast<BaseFrame*>(frame))
            f->ShowFrame();
    }
    void CloseFrame(wxWindow* frame) override {
        if (auto* f = dynamic_cast<BaseFrame*>(frame))
            f->CloseFrame();
    }
    bool IsFrameActive(wxWindow* frame) override {
        auto* top = dynamic_cast<wxTopLevelWindow*>(frame);
        return top && top->IsActive();
    }
    const char* GetHelpId() override {
        for (const Entry& e : frames_)
            if (BaseFrame* f = live(e)) {
                helpId_ = f->GetHelpId();
                return helpId_.c_str();
            }
        return nullptr;
    }
    // At unload: the frames still open close (they must not hear the host after it), the list
    // empties; the singleton stays for a later load in the same process.
    void Exit() override { CloseListedFrames(); }

protected:
    ToolFrameFactoryOf() = default;

    // Closes every listed frame, owner cleared first so that it does not report back; the list
    // is empty afterwards.
    void CloseListedFrames() {
        const std::vector<Entry> listed = frames_;
        frames_.clear();
        for (const Entry& e : listed)
            if (BaseFrame* f = live(e)) {
                f->SetOwner(nullptr);
                f->CloseFrame();
            }
    }
    // "Tovanex Folioprep 2021 - " and the tool's name.
    static wxString FrameTitle() {
        return wxString("Tovanex Folioprep 2021 - ") +
               QVXProperties::Instance().GetWxString(Traits.titleKey);
    }
    // The owner handed to every new frame.
    void* FrameOwner() { return OwnerOf(this); }
    void Adopt(BaseFrame* frame) {
        if (frame)
            frames_.push_back({frame->id(), frame});
    }

private:
    struct Entry {
        uint32_t id;
        const BaseFrame* frame; // compared only
    };
    static BaseFrame* live(const Entry& e) {
        BaseFrame* f = BaseFrame::FromId(e.id);
        return f && f == e.frame && !f->IsShutDown() ? f : nullptr;
    }

    std::vector<Entry> frames_;
    std::string helpId_;
    static inline Derived* instance_ = nullptr;
    static inline std::mutex lock_;
};
