// Free helpers of the imposition engine: 2x3 matrix products, the creep shift of a page of a
// folding schema and checked list access. A matrix a b c d e f maps (x, y) to
// (a·x + c·y + e, b·x + d·y + f); _transRect lives with the job-ticket geometry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "jobticket/kvpdf_geometry.h"
#include "jobticket/kvpdf_writer.h"

// m := m followed by n.
void _concat(double m[6], const double n[6]);

// The creep offset in points of the page with the 1-based ordinal c of a schema whose highest
// ordinal is d, on the 1-based signature s of distribution type t; reversed flips the sign.
double _CalculateCreepCompensationValue(double creep, int32_t s, int32_t t, int32_t c, int32_t d,
                                        bool reversed);

namespace RIRI {

// The engine's lists are read through these: an index outside throws the out-of-range error
// the run's top catch reports.
[[noreturn]] void throwInvalidSubscript();

// Logs the message at ERROR under the function's trace name and throws it as the engine's
// exception (VIZIVEZCL_ERROR).
[[noreturn]] void throwEngineError(const std::wstring& message, const char* function, int line);
inline const wchar_t* const kInvalidTicketParameters =
    L"Job Ticket Parameter are invalid or incomplete";

// Opens the ticket file for writing; a ticket that cannot be read (damaged XML) is a ticket
// that cannot be opened: its parser's text is logged at ERROR under the function's name.
bool openTicketForWriting(KvPDF_Writer& writer, const OSPath& path, bool openFlag,
                          const char* function);

// True when a path has a ".." step.
bool hasParentStep(const std::wstring& path);

template <class T> T& impoAt(std::vector<T>& v, long long i) {
    if (i < 0 || static_cast<unsigned long long>(i) >= v.size())
        throwInvalidSubscript();
    return v[static_cast<std::size_t>(i)];
}

template <class T> const T& impoAt(const std::vector<T>& v, long long i) {
    if (i < 0 || static_cast<unsigned long long>(i) >= v.size())
        throwInvalidSubscript();
    return v[static_cast<std::size_t>(i)];
}

} // namespace RIRI
