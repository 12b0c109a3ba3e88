/*
 * Builds the exceptions and prints them as one line on a wide stream; a null function or type text
 * is replaced at construction, so accessors and printing need no null check.
 */
#include "base/t_exception.h"

#include <ostream>

#include "infra/dbg_client.h"

TException::TException(const std::string& message, const char* function, int line,
                       const char* typeName)
    : std::runtime_error(message), line_(line), function_(function ? function : ""),
      typeName_(typeName ? typeName : "TException") {}

TException::~TException() = default;

IVException::IVException(int32_t kind, const std::string& message, const char* function, int line,
                         const char* /*typeName*/)
    : TException(message, function, line, "IVException"), kind_(kind) {}

std::wostream& operator<<(std::wostream& out, const TException& e) {
    DBG::writeNarrow(out, e.typeName());
    out << L" in ";
    DBG::writeNarrow(out, e.function());
    out << L"(" << e.line() << L"): ";
    // getText is virtual, so a derived class that overrides it decides what is printed here.
    DBG::writeNarrow(out, e.getText());
    return out << std::endl;
}
