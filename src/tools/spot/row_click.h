// The modifier keys held at a click on a grid row of the spot-colour pages, as their selection
// rules read them, and the arrow keys' step through the rows.
#pragma once

enum class ControlKey : bool { Up, Held };
enum class ShiftKey : bool { Up, Held };
enum class RowStep : bool { Up, Down };
