// A test hook: a host error raised at a chosen call of a named table entry, so tests reach the
// handlers that only a failing host would run. Nothing arms it but a test; until then every
// entry is the host's own.
#pragma once

#include <string>

#include "fpsdk/as_types.h"

namespace fphost {

// From now on, the nth call (1 for the next) of entry `entry` raises `code` instead of running,
// once; the other calls run as they would. False when no table has an entry of that name. Arming
// again replaces what was armed.
bool raiseAtCall(const std::string& entry, int nth, ASErrorCode code = genErrGeneral);
// How many calls of the armed entry were made since it was armed (the raised one counts).
int armedCalls();
// Puts the armed entry back as it was.
void disarmRaise();

} // namespace fphost
