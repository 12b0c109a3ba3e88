// The near-probe check the outline tests share: for every pair of shapes at every distance, the
// two probes answer as isNear does, as taken and once reached to the distance.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "base/object.h"
#include "graphics/obj_mask.h"

namespace graphicstest {

struct NearPairs {
    int nearPairs = 0, farPairs = 0;
};

template <class Shape>
NearPairs expectProbesAnswerAsIsNear(const std::vector<ObjRef<Shape>>& shapes,
                                     std::initializer_list<double> distances) {
    NearPairs asked;
    std::vector<NearProbe> probes(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (!shapes[i]->nearProbe(probes[i])) {
            ADD_FAILURE() << "no probe for shape " << i;
            return asked;
        }
    }
    for (const double d : distances) {
        for (size_t i = 0; i < shapes.size(); ++i) {
            for (size_t j = 0; j < shapes.size(); ++j) {
                const bool expected = shapes[i]->isNear(*shapes[j], d);
                (expected ? asked.nearPairs : asked.farPairs) += 1;
                NearProbe a = probes[i], b = probes[j];
                EXPECT_EQ(ObjMask::probesNear(a, b, d), expected) << i << " " << j << " " << d;
                ObjMask::reachProbe(a, d);
                ObjMask::reachProbe(b, d);
                EXPECT_EQ(ObjMask::probesNear(a, b, d), expected)
                    << i << " " << j << " " << d << " reached";
            }
        }
    }
    return asked;
}

} // namespace graphicstest
