// Whether a window's context-menu request shows the menu it builds or only builds it, for a
// caller (a test, a keyboard command) that reads the items without a modal pop-up.
#pragma once

enum class MenuDisplay { BuiltOnly, Shown };
