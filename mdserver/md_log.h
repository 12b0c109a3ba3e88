// The server's log: one line per event, stamped with the UTC time, to a file or to standard
// error. Text that came from a peer goes through mdLogQuote, so no peer can start a line of its
// own. At most 50 lines a second are written; the rest are counted, and the count is logged
// once there is room again, so a flood of refusals cannot fill the disk.
#pragma once

#include <string>
#include <string_view>

// Opens path for appending (empty: standard error); throws std::runtime_error when it cannot.
void mdLogOpen(const std::string& path);
void mdLog(const std::string& line);
// The text in double quotes, control characters and quotes escaped, at most 200 characters.
std::string mdLogQuote(std::string_view text);
