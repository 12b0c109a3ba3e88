// The modifier keys held at a click on a grid row of the spot-colour pages, as their selection
// rules read them, and the arrow keys' step through the rows.
#pragma once

#include "toolui/modifier_keys.h"

enum class RowStep : bool { Up, Down };
