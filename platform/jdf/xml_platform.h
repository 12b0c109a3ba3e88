// Start-up of the XML library behind the JDF layer. Every document, parser and writer calls
// xmlInitialize() first; it initialises Xerces once per process (thread-safe) and the library
// stays up until the process ends.
#pragma once

namespace JDF {
void xmlInitialize();
} // namespace JDF
