// A small memo of a pure function of a few doubles (a curve's control points and a point):
// direct-mapped, one per thread, keyed by the arguments' bits, so that a hit answers exactly
// what the computation would. Boolean steps trace, measure and cut the same curve pieces over
// and over (a piece a cut leaves whole comes back in the next step's operands).
#pragma once

#include <cstdint>
#include <cstring>

template <int Args, int Slots>
class CurveMemo {
public:
    // The remembered value for the arguments, or null.
    const double* find(const double* args) const { return findAt(slotOf(args), args); }
    void keep(const double* args, double value) { keepAt(slotOf(args), args, value); }
    // The same with the slot worked out once, for a look-up that keeps its answer on a miss.
    static uint32_t slotOf(const double* args) { return index(args); }
    const double* findAt(uint32_t slot, const double* args) const {
        const Slot& s = slots_[slot];
        if (!s.used)
            return nullptr;
        // The arguments' bits word by word, inline (what memcmp would tell, without its call).
#pragma GCC unroll 16
        for (int i = 0; i < Args; ++i) {
            uint64_t a, b;
            std::memcpy(&a, s.args + i, sizeof a);
            std::memcpy(&b, args + i, sizeof b);
            if (a != b)
                return nullptr;
        }
        return &s.value;
    }
    void keepAt(uint32_t slot, const double* args, double value) {
        Slot& s = slots_[slot];
        std::memcpy(s.args, args, sizeof s.args);
        s.value = value;
        s.used = true;
    }

private:
    static_assert((Slots & (Slots - 1)) == 0, "Slots must be a power of two");
    struct Slot {
        double args[Args];
        double value;
        bool used;
    };
    static uint32_t index(const double* args) {
        uint64_t h = 0x243F6A8885A308D3ull;
        // Unrolled: every curve measured or split asks it, and the loop's own steps cost as
        // much as the hash's.
#pragma GCC unroll 16
        for (int i = 0; i < Args; ++i) {
            uint64_t v;
            std::memcpy(&v, args + i, sizeof v);
            h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        }
        return uint32_t(h >> 40) & (Slots - 1);
    }
    // Trivial, so that a memo of static or thread storage starts zeroed, unused.
    Slot slots_[Slots];
};
