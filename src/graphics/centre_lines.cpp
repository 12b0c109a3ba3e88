#include "graphics/centre_lines.h"

#include <new>

#include "graphics/run_list_morphology.h"

int32_t thinPass(const std::vector<int32_t>& list, ThinPass pass, std::vector<int32_t>& out,
                 bool& unchanged) {
    unchanged = true;
    std::vector<const int32_t*> lines;
    try {
        for (const int32_t* p = list.empty() ? nullptr : list.data(); p; p = nextScanline(p))
            lines.push_back(p);
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    RunBuffer buffer;
    for (size_t k = 0; k < lines.size(); ++k) {
        const int32_t* previous = k > 0 ? lines[k - 1] : nullptr;
        const int32_t* next = k + 1 < lines.size() ? lines[k + 1] : nullptr;
        bool same = true;
        int32_t rc = 0;
        switch (pass) {
        case ThinPass::WestEnds:
            rc = thinWestEnds(previous, lines[k], next, buffer, same);
            break;
        case ThinPass::EastEnds:
            rc = thinEastEnds(previous, lines[k], next, buffer, same);
            break;
        case ThinPass::NextSide:
            rc = thinNextSide(previous, lines[k], next, buffer);
            break;
        case ThinPass::PreviousSide:
            rc = thinPreviousSide(previous, lines[k], next, buffer);
            break;
        }
        if (rc)
            return rc;
        unchanged = unchanged && same;
    }
    if (int32_t rc = endRunList(buffer))
        return rc;
    try {
        out.assign(buffer.values.begin(), buffer.values.begin() + std::ptrdiff_t(buffer.write));
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    return 0;
}

int32_t thinRunList(std::vector<int32_t>& list, int32_t passLimit, int32_t& passes) {
    passes = 0;
    std::vector<int32_t> current = list, next;
    while (passes < passLimit) {
        bool eastSame = true, westSame = true, sideSame = true;
        int32_t rc = thinPass(current, ThinPass::EastEnds, next, eastSame);
        if (rc == 0)
            rc = thinPass(next, ThinPass::NextSide, current, sideSame);
        if (rc == 0)
            rc = thinPass(current, ThinPass::PreviousSide, next, sideSame);
        if (rc == 0)
            rc = thinPass(next, ThinPass::WestEnds, current, westSame);
        if (rc)
            return rc;
        ++passes;
        if (eastSame && westSame)
            break;
    }
    list.swap(current);
    return 0;
}
