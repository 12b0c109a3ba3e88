#include "graphics/centre_lines.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "graphics/run_list_morphology.h"
#include "graphics/scanline_list.h"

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

int32_t runListOfScanlines(const ScanlineList* list, std::vector<int32_t>& out) {
    try {
        out.clear();
        for (int32_t r = 0; r < list->sclnanz; ++r) {
            for (const int32_t* v = list->isc + list->isczei[r];
                 *v != SC_ROW_END && *v != SC_DATA_END; v += 2) {
                out.push_back(v[0] + 1);
                out.push_back(v[1] + 1);
            }
            out.push_back(kRunSeparator);
        }
        out.push_back(kRunListEnd);
    } catch (const std::bad_alloc&) {
        return kRunOutOfMemory;
    }
    return 0;
}

int32_t replaceScanlineRuns(ScanlineList* list, const std::vector<int32_t>& runs) {
    // One value per run value and separator, the terminator, and the framing's spare room.
    const size_t count = runs.empty() ? 0 : runs.size() - 1;
    if (std::count(runs.begin(), runs.end(), kRunSeparator) != list->sclnanz)
        return kRunListMismatch;
    auto* values = static_cast<int32_t*>(std::malloc((count + 1) * 4 + 20));
    auto* starts = static_cast<int32_t*>(std::malloc((size_t(list->sclnanz) + 1) * 4 + 20));
    if (!values || !starts) {
        std::free(values);
        std::free(starts);
        return kRunOutOfMemory;
    }
    int32_t row = 0;
    starts[0] = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t v = runs[i];
        values[i] = v == kRunSeparator ? SC_ROW_END : v - 1;
        if (v == kRunSeparator && row < list->sclnanz)
            starts[++row] = int32_t(i + 1);
    }
    values[count] = SC_DATA_END;
    std::free(list->isc);
    std::free(list->isczei);
    list->isc = values;
    list->isczei = starts;
    list->isclen = int32_t(count);
    return 0;
}

int32_t thinScanlineList(ScanlineList* list, int32_t passLimit, int32_t& passes) {
    passes = 0;
    std::vector<int32_t> runs;
    if (int32_t rc = runListOfScanlines(list, runs))
        return rc;
    if (int32_t rc = thinRunList(runs, passLimit, passes))
        return rc;
    return replaceScanlineRuns(list, runs);
}
