// The crash handler: a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or std::terminate writes
// an exception record with a symbolised backtrace to "<app>_exceptions.log" and the raw
// backtrace of the faulting thread to "<app>_backtrace.log" in "<crash folder>/_Exceptions",
// then the process ends by the signal. Faults never become C++ exceptions.
//
// The crash folder is $KV_STD_LOGFILES, else "$KV_STD_USERDATA/Logs", else "<XDG data home>/
// Korvantis/LogFiles" ($XDG_DATA_HOME when absolute, else ~/.local/share).
// DEBUGTRACE_EXCEPTION_HANDLER=OFF (any case) disables the handler.
#pragma once

#include <cstdint>
#include <string>

namespace DBG {

// False only when DEBUGTRACE_EXCEPTION_HANDLER is "OFF" in any case.
bool isExceptionHandlerEnabled();

// Gives the calling thread its own alternate signal stack, so a stack overflow on this thread
// is still recorded. Threads started through OSThread call it; init calls it for its thread.
void installSETranslator();

} // namespace DBG

namespace UnhandledException {

// Installs the handlers (first successful call of the process) and recomputes the log names.
// Failures are traced.
void setUnhandledExceptionFilter();

// Where the records go; empty until an installation succeeded.
std::string exceptionLogName();
std::string backtraceLogName();

// The record's text for a Windows-style exception code ("ACCESS VIOLATION" ...).
const char* codeText(std::uint32_t code);

// The application name the logs are named by: the executable's base name without extension,
// "UnknownApplication" when empty.
std::string applicationName(const std::string& executablePath);

} // namespace UnhandledException
