/*
 * Builds the viewer's window and prepares its folder on disk. A launch from the shell prepares the
 * folder first and hands its path to the new frame. An empty path stands for failure and is passed
 * on unchecked.
 */
#include "tools/varnish3d/varn_factory.h"

#include <filesystem>
#include <system_error>

#include "toolui/acrobat_frame.h"
#include "toolui/tool_environment.h"

namespace {

// The shell reaches the viewer through its frame factory.
const bool gVarnFactoryRegistered = (VarnFactory::Instance(), true);

} // namespace

VarnFrame* VarnFactory::CreateFrame(AVDoc doc, const std::string& toolSet) {
    CloseListedFrames();
    auto* frame = new VarnFrame(GetAcrobatFrame(), FrameOwner(), FrameTitle(), doc, toolSet,
                                wxDefaultPosition, wxDefaultSize);
    Adopt(frame);
    return frame;
}

wxWindow* VarnFactory::CreateFrame(wxWindow*, AVDoc doc, PDDoc) {
    return CreateFrame(doc, PrepareView3DToolSet());
}

std::string PrepareView3DToolSet(const std::string& userData, const std::string& shipped) {
    namespace fs = std::filesystem;
    if (userData.empty())
        return std::string();
    std::error_code ec;
    const fs::path root = fs::path(userData) / "Varnish3D";
    fs::create_directories(root / "config", ec);
    // The error code is tested, not the return value, which is also false when the folder already
    // exists.
    if (ec)
        return std::string();
    const fs::path source(shipped);
    if (!shipped.empty() && fs::is_directory(source, ec)) {
        const fs::path target = root / "Coating";
        std::error_code walk;
        for (auto it = fs::recursive_directory_iterator(source, walk);
             !walk && it != fs::recursive_directory_iterator(); it.increment(walk)) {
            // A file that cannot be copied is left out; the viewer then uses what it has.
            std::error_code one;
            // An entry "Coating/a/b.png" under the shipped folder becomes "a/b.png" below the
            // target.
            const fs::path to = target / it->path().lexically_relative(source);
            if (it->is_directory(one))
                fs::create_directories(to, one);
            else if (it->is_regular_file(one) && !fs::exists(to, one)) {
                // The walk does not visit the source folder itself, so for a file at its top level
                // this is what makes the target "Coating" folder.
                fs::create_directories(to.parent_path(), one);
                fs::copy_file(it->path(), to, one);
            }
        }
    }
    // The path so far ends in "Varnish3D", without a separator.
    std::string folder = root.string();
    folder.push_back('/');
    return folder;
}

std::string PrepareView3DToolSet() {
    ToolEnvironment* env = ToolEnvironment::Get();
    if (!env)
        return std::string();
    return PrepareView3DToolSet(env->UserDataFolder(), env->PluginFolder() + "Coating");
}
