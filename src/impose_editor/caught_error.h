// What the user is told of an exception that an editor handler caught: an IVException by its
// kind, any other TException its own text, a host error the host's words for its code, a failed
// allocation that memory ran out, anything else the generic text. One alert, or none when the
// user was told already.
#pragma once

#include <exception>
#include <string>

#include "fpsdk/as_types.h"

namespace CaughtError {

// The alert's text; empty when nothing is to be shown.
std::wstring Text(std::exception_ptr caught);
// Shows Text in the error alert when it is not empty.
void Report(std::exception_ptr caught);
// The host's own words for an error code; empty when it has none.
std::wstring HostText(ASErrorCode code);

} // namespace CaughtError
