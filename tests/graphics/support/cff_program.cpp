#include "graphics/support/cff_program.h"

#include <cstring>

#include "graphics/cff_reader.h"
#include "graphics/truetype_reader.h"

namespace graphicstest {

CffProgram::CffProgram(const std::vector<uint8_t>& program) {
    const uint8_t* p = program.data();
    if (program.size() > 16 && std::memcmp(p, "ttcf", 4) == 0) {
        // A collection's first font: its table directory starts at the offset in the header,
        // and the CFF table is read on its own.
        auto u32 = [&](size_t o) {
            return uint32_t(p[o]) << 24 | uint32_t(p[o + 1]) << 16 | uint32_t(p[o + 2]) << 8 |
                   p[o + 3];
        };
        const size_t dir = u32(12);
        const uint32_t tables = uint32_t(p[dir + 4] << 8 | p[dir + 5]);
        for (uint32_t t = 0; t < tables; ++t) {
            const size_t rec = dir + 12 + 16 * t;
            if (std::memcmp(p + rec, "CFF ", 4) == 0)
                own_ = std::make_unique<CFFReader>(p + u32(rec + 8), int64_t(u32(rec + 12)), &ok_);
        }
        cff_ = own_.get();
    } else {
        reader_ = std::make_unique<TrueTypeReader>(p, int64_t(program.size()), &ok_);
        cff_ = reader_->cff();
    }
}

CffProgram::~CffProgram() = default;

} // namespace graphicstest
