#include "imposition/impo_util.h"

#include <cstdlib>

#include "infra/dbg_client.h"
#include "infra/os_utils.h"
#include "jobticket/up_exception.h"

void _concat(double m[6], const double n[6]) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
    m[0] = a * n[0] + b * n[2];
    m[1] = a * n[1] + b * n[3];
    m[2] = c * n[0] + d * n[2];
    m[3] = c * n[1] + d * n[3];
    m[4] = e * n[0] + f * n[2] + n[4];
    m[5] = e * n[1] + f * n[3] + n[5];
}

double _CalculateCreepCompensationValue(double creep, int32_t s, int32_t t, int32_t c, int32_t d,
                                        bool reversed) {
    constexpr const char* kName = "_CalculateCreepCompensationValue";
    DBG_TRACE_SCOPE(kName);
    if (creep == 0)
        return 0;
    if (d % 4 != 0) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Creep comensation is enabled, but Schema max. Ord (" << d << ") is too low.");
        int32_t k = d % 4;
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Adding " << k << " 'virtual' pages to build page pairs. See what happens...");
        d += k;
        DBG_TRACE(DBG::LEVEL_INFO, kName, "New Schema max. Ord: " << d);
        if (d % 4 != 0) {
            k = d % 4;
            DBG_TRACE(DBG::LEVEL_WARNING, kName, "Schema max. Ord (" << d << ") is still too low.");
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Adding " << k
                                << " 'virtual' pages to build page pairs. Garbage in, garbage out...");
            d += k;
            DBG_TRACE(DBG::LEVEL_INFO, kName, "New Schema max. Ord: " << d);
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Ignoring creep value (" << creep << ") for this unsuitable folding scheme.");
            return 0;
        }
    }
    int64_t l = static_cast<int64_t>(c) - d / 2;
    if (l <= 0)
        l = std::llabs(l) + 1;
    int64_t n = d / 4 - (l + 1) / 2;
    if (t == 3)
        n += static_cast<int64_t>(s - 1) * (d / 4);
    if (reversed)
        n = -n;
    if (c % 2 == 0)
        n = -n;
    return static_cast<double>(n) * creep;
}

namespace RIRI {

void throwInvalidSubscript() {
    throw std::out_of_range("invalid vector<T> subscript");
}

void throwEngineError(const std::wstring& message, const char* function, int line) {
    DBG_TRACE(DBG::LEVEL_ERROR, function, message);
    throw UPException(UPException::VIZIVEZCL_ERROR, OSUtils::toUtf8(message), function, line,
                      "RIRI::UPException::VIZIVEZCL_ERROR");
}

bool openTicketForWriting(KvPDF_Writer& writer, const OSPath& path, bool openFlag,
                          const char* function) {
    try {
        return writer.openJT(path, openFlag) != 0;
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, function,
                  "Unable to read the job ticket " << path.getPath() << ": " << e.what());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, function, "Unable to read the job ticket " << path.getPath());
    }
    return false;
}

bool hasParentStep(const std::wstring& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(L"/\\", start);
        if (end == std::wstring::npos)
            end = path.size();
        if (path.compare(start, end - start, L"..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace RIRI
