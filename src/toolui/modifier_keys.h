// The modifier keys held at a click or a key press, as the selection rules of the tool windows
// read them.
#pragma once

enum class ControlKey : bool { Up, Held };
enum class ShiftKey : bool { Up, Held };
enum class AltKey : bool { Up, Held };
