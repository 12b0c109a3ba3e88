/*
 * Gets reference answers from outside the C++ kernel by generating a Python script, running it and
 * parsing the text it prints. The whole batch goes into one script, so the interpreter starts once
 * per call. Answers are matched to cases by position alone, so the script must print one number
 * per case in input order.
 */
#include "oracles.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace geo_oracle {

std::string runPython(const std::string& program) {
    fptest::TempDir dir;
    const auto script = dir / "oracle.py";
    fptest::writeFile(script, program);
    const fptest::RunResult r = fptest::runProgram({fptest::python3(), script.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

std::vector<double> curveDistances(const std::vector<CurvePoint>& cases) {
    std::ostringstream py;
    py.precision(17);
    // The squared distance f is a polynomial in t, lowest power first, hence the reversal for
    // np.roots. Evenly spaced control points on a line leave a[2] and a[3] zero, so its derivative
    // has one root.
    py << R"(import numpy as np
from numpy.polynomial import polynomial as P
from scipy.optimize import minimize_scalar

def distance(c):
    p = np.array(c[:8], dtype=float).reshape(4, 2)
    q = np.array(c[8:10], dtype=float)
    a = [p[0] - q, 3 * (p[1] - p[0]), 3 * (p[2] - 2 * p[1] + p[0]),
         p[3] - 3 * p[2] + 3 * p[1] - p[0]]
    cx = [v[0] for v in a]
    cy = [v[1] for v in a]
    f = P.polyadd(P.polymul(cx, cx), P.polymul(cy, cy))
    def dist(t):
        return np.sqrt(np.clip(P.polyval(t, f), 0, None))
    cand = [0.0, 1.0]
    df = np.trim_zeros(np.array(P.polyder(f)), 'b')
    if len(df) > 1:
        for r in np.roots(df[::-1]):
            if abs(r.imag) < 1e-7 and -1e-9 <= r.real <= 1 + 1e-9:
                cand.append(min(max(r.real, 0.0), 1.0))
    ts = np.linspace(0, 1, 20001)
    k = int(np.argmin(dist(ts)))
    res = minimize_scalar(dist, bounds=(ts[max(k - 1, 0)], ts[min(k + 1, 20000)]),
                          method='bounded', options={'xatol': 1e-14})
    cand.append(res.x)
    return float(min(dist(np.array(cand))))

cases = [
)";
    for (const CurvePoint& c : cases) {
        py << " [";
        for (double v : c.curve)
            py << v << ", ";
        py << c.qx << ", " << c.qy << "],\n";
    }
    py << "]\nfor c in cases:\n    print(repr(distance(c)))\n";
    std::istringstream out(runPython(py.str()));
    std::vector<double> result;
    double d;
    while (out >> d)
        result.push_back(d);
    EXPECT_EQ(result.size(), cases.size());
    // Output that stops early is padded with -1, which no distance can equal, so callers can still
    // index each case.
    result.resize(cases.size(), -1);
    return result;
}

} // namespace geo_oracle
