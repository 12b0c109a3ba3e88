// Test support of the shadings: mesh data written bit field by bit field, and the exponential
// function the shading tests paint with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "fpsdk/calls.h"

namespace costest {

// Big-endian bit fields, each record padded to a byte by align().
struct BitWriter {
    std::string bytes;
    int bit = 0;
    void put(uint32_t v, int n);
    void align() { bit = 0; }
};

// A type 2 function from c0 to c1 with exponent 1 (a direct dictionary), its Domain [0 1], or
// [0 1 0 1] for a Domain of two inputs (which the function's type does not allow).
CosObj expFunc(CosDoc doc, std::initializer_list<double> c0, std::initializer_list<double> c1,
               int inputs = 1);

} // namespace costest
