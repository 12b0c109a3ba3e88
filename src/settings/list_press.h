// The press the ink lists of the tools convert RGB and Lab colours for, to tell the plates they
// ink: the tools' press profiles (ToolEnvironment::PressCMYKProfile and PressRGBProfile).
#pragma once

#include <memory>

class PressCMYK;

// tempFolder holds the profiles made for calibrated spaces (may be null).
std::unique_ptr<PressCMYK> makeListPress(const char* tempFolder);
