// Collects the trace records written while it lives, with every level switched on; the
// trace client's level mask and loggers are as before afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "infra/dbg_client.h"

namespace jttest {

class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::wstring>& records() const { return *records_; }
    // Records holding text (each record is one line with its header).
    int count(const std::wstring& text) const;
    bool has(const std::wstring& text) const { return count(text) > 0; }
    // Records holding text and written at that level ("ERROR", "WARNING", "INFO", ...).
    int count(const std::wstring& text, const std::wstring& level) const;
    std::wstring all() const;

private:
    std::shared_ptr<std::vector<std::wstring>> records_;
    std::uint32_t savedMask_;
};

} // namespace jttest
