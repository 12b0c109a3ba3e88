/*
 * Builds the press converter from the environment's two press profiles, passing empty strings for
 * both when there is no environment.
 */
#include "settings/list_press.h"

#include "colormatch/press_cmyk.h"
#include "toolui/tool_environment.h"

std::unique_ptr<PressCMYK> makeListPress(const char* tempFolder) {
    const ToolEnvironment* env = ToolEnvironment::Get();
    return std::make_unique<PressCMYK>(env ? env->PressCMYKProfile() : std::string(),
                                       env ? env->PressRGBProfile() : std::string(), tempFolder);
}
