// A copy of a document bound to the separation tool's model in a host view, as the palette page
// binds it; unbound and closed again at the end.
#pragma once

#include <filesystem>
#include <memory>

#include "settings/separation_data.h"
#include "settings/settings_fixture.h"
#include "support/window_check.h"
#include "toolui/tool_run_context.h"

namespace fpbench {

struct SepBound {
    // work: where the copy goes (overwritten).
    SepBound(const std::filesystem::path& source, const std::filesystem::path& work) : work(work) {
        std::filesystem::copy_file(source, work, std::filesystem::copy_options::overwrite_existing);
        view = std::make_unique<settingstest::HostView>(work);
        bound = model.AttachDocument(&run, view->view());
    }
    ~SepBound() {
        model.DetachDocument();
        view.reset();
        fptest::pumpWindows();
    }
    std::filesystem::path work;
    ToolRunContext run{nullptr};
    std::unique_ptr<settingstest::HostView> view;
    SeparationData model;
    bool bound = false;
};

} // namespace fpbench
