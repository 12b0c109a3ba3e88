// RepeaterEvaluator: decides after each attempt of a master-data call whether to make another.
#pragma once

#include <string>

class SoapWrapper;

// How an operation may be repeated.
enum class MDSRepeat {
    // Any failure is tried again (reading calls, idempotent changes).
    Always,
    // Only a call that made no connection: a repeat after a lost answer would create twice.
    WithoutConnection
};

// True to make the call again. A successful call (result 0) gives false at once; a failed one
// is logged at WARNING under "RepeaterEvaluator" (call point up to its first "("), ends the
// attempts when a repeated call answers error 105, and otherwise pauses 100 ms first.
bool RepeaterEvaluator(SoapWrapper& soap, int result, const std::string& callText, int callCount,
                       MDSRepeat repeat = MDSRepeat::Always);
