/*
 * Works out which process plates a colour or a shading inks, choosing the method by colour space.
 * CMYK and grey are read directly, RGB and Lab go through the press conversion, and Indexed
 * colours recurse into their base. Shadings sample their functions and merge the plates of the
 * samples, and an Indexed table merges its entries the same way; both stop once all four plates
 * are set. Where a colour cannot be determined the answer leans towards more plates, mostly all
 * four.
 */
#include "pdf/content/process_plates.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"

namespace {

// Bounds the fixed component arrays; component counts are clamped to it before they index one.
constexpr int kMax = 32;

// The press's CMYK counts as tiffsep's 8-bit plates do: from half a level on.
constexpr double kPressInk = 0.5 / 255;

InkedPlates allPlates() {
    InkedPlates p;
    std::fill(std::begin(p.plate), std::end(p.plate), true);
    return p;
}

InkedPlates blackOnly() {
    InkedPlates p;
    p.plate[3] = true;
    return p;
}

// A component must pass both limits: with noInk 0, a value of 0.001 still does not count, as half
// a level is about 0.00196.
InkedPlates fromPress(PDFCSpace& space, const double* values, const PlateTints& tints,
                      PressConversion* press) {
    double cmyk[4] = {};
    if (!values || !press || !press->pressCMYK(space, values, cmyk))
        return allPlates();
    InkedPlates p;
    for (int i = 0; i < 4; ++i)
        p.plate[i] = cmyk[i] >= kPressInk && cmyk[i] > tints.noInk;
    return p;
}

// The colours of an Indexed space's table, each through its base.
InkedPlates indexedPlatesOf(PDFCSpace& space, const double* values, const PlateTints& tints,
                            PressConversion* press) {
    PDFCSpace base;
    // Refusing an Indexed base also keeps the recursion through processPlatesOf one level deep.
    if (!space.getAlternate(base) || base.kind() == PDFCSpace::kIndexed)
        return allPlates();
    const int n = std::min(base.components(), kMax);
    const int hival = space.getHival();
    if (hival < 0)
        return allPlates();
    // Table colours arrive as 16.16 numbers and are turned into doubles for the base; an entry
    // that cannot be read counts as every plate.
    auto entry = [&](int index, InkedPlates& out) {
        ASFixed fixed[kMax] = {};
        if (!space.getIndexedColor(index, fixed)) {
            out = allPlates();
            return;
        }
        double v[kMax] = {};
        for (int i = 0; i < n; ++i)
            v[i] = fixed[i] / 65536.0;
        out.add(processPlatesOf(base, v, nullptr, tints, press));
    };
    InkedPlates p;
    if (values) {
        // The index is rounded, then held to the table: with hival 3, a value of 7.2 becomes 7 and
        // then 3.
        entry(std::clamp(int(values[0] + 0.5), 0, hival), p);
        return p;
    }
    for (int i = 0; i <= std::min(hival, 255) && !p.all(); ++i)
        entry(i, p);
    return p;
}

} // namespace

void InkedPlates::add(const InkedPlates& other) {
    for (int i = 0; i < 4; ++i)
        plate[i] = plate[i] || other.plate[i];
}

// values takes precedence over inked; with neither, each component of a CMYK or grey space counts
// as inking.
InkedPlates processPlatesOf(PDFCSpace& space, const double* values, const bool* inked,
                            const PlateTints& tints, PressConversion* press) {
    const int n = std::min(space.components(), kMax);
    if (space.kind() == PDFCSpace::kIndexed)
        return indexedPlatesOf(space, values, tints, press);
    if (space.IsSeparationOrDeviceN() || space.kind() == PDFCSpace::kPattern)
        return {};
    if (space.isCMYK() && n == 4) {
        InkedPlates p;
        for (int i = 0; i < 4; ++i)
            p.plate[i] = values ? values[i] > tints.noInk : (!inked || inked[i]);
        return p;
    }
    if (space.isGray()) {
        const bool ink = values ? values[0] < tints.white : (!inked || inked[0]);
        return ink ? blackOnly() : InkedPlates{};
    }
    // Only exactly equal components are taken as grey, and only without a press, since a press may
    // build a grey from several inks.
    if (space.kind() == PDFCSpace::kDeviceRGB && !press && values && values[0] == values[1] &&
        values[1] == values[2])
        return values[0] < tints.white ? blackOnly() : InkedPlates{};
    if (space.isRGB() || space.isLab())
        return fromPress(space, values, tints, press);
    return allPlates();
}

InkedPlates processPlatesOfFixed(PDFCSpace& space, const ASFixed* values, const PlateTints& tints,
                                 PressConversion* press) {
    if (!values)
        return processPlatesOf(space, nullptr, nullptr, tints, press);
    double v[kMax] = {};
    const int n = std::min(space.components(), kMax);
    for (int i = 0; i < n; ++i)
        v[i] = values[i] / 65536.0;
    return processPlatesOf(space, v, nullptr, tints, press);
}

// When the functions cannot be used, the space is asked without values, which gives the plates it
// could ink at all.
InkedPlates shadingPlatesOf(CosObj shading, const PlateTints& tints, PressConversion* press) {
    if (!pdfIsDictOrStream(shading))
        return allPlates();
    PDFCSpace space(ASAtomNull, pdfDictGet(shading, "ColorSpace"));
    if (space.IsSeparationOrDeviceN())
        return {};
    const int n = std::min(space.components(), kMax);
    // One function of n outputs, or n functions of one output each.
    std::vector<std::unique_ptr<PDFFunc>> functions;
    const CosObj f = pdfDictGet(shading, "Function");
    if (CosObjGetType(f) == CosArray) {
        for (int i = 0; i < CosArrayLength(f); ++i)
            functions.emplace_back(PDFFunc::create(CosArrayGet(f, i)));
    } else if (pdfIsDictOrStream(f)) {
        functions.emplace_back(PDFFunc::create(f));
    }
    int outputs = 0, inputs = -1;
    for (const auto& fn : functions) {
        // All functions are evaluated at the same point, so they must agree on the number of
        // inputs.
        if (!fn || !fn->validFlag() || (inputs >= 0 && fn->inputs() != inputs))
            return processPlatesOf(space, nullptr, nullptr, tints, press);
        inputs = fn->inputs();
        outputs += fn->outputs();
    }
    if (functions.empty() || outputs != n || inputs < 1 || inputs > 2)
        return processPlatesOf(space, nullptr, nullptr, tints, press);
    // The shading's own domain where it gives one (its t0 t1, or x0 x1 y0 y1), else the
    // function's.
    std::vector<double> domain;
    const CosObj given = pdfDictGet(shading, "Domain");
    for (int i = 0; CosObjGetType(given) == CosArray && i < CosArrayLength(given); ++i)
        domain.push_back(pdfGetNumber(CosArrayGet(given, i)));
    auto bound = [&](int d, bool high) {
        // The shading's domain is used only when it holds exactly two numbers per input; the upper
        // bound of the second input is then at index 3.
        if (domain.size() == size_t(2 * inputs))
            return domain[size_t(2 * d + (high ? 1 : 0))];
        return high ? functions[0]->domainMax(d) : functions[0]->domainMin(d);
    };
    constexpr int kSteps = 17;
    InkedPlates p;
    for (int i = 0; i < kSteps && !p.all(); ++i)
        for (int j = 0; j < (inputs == 2 ? kSteps : 1) && !p.all(); ++j) {
            double in[2] = {};
            const int steps[2] = {i, j};
            for (int d = 0; d < inputs; ++d) {
                const double lo = bound(d, false), hi = bound(d, true);
                // Steps 0 and 16 land on the two ends: over 0 to 1, step 8 gives 0.5. Two inputs
                // make a grid of up to 289 samples.
                in[d] = lo + (hi - lo) * steps[d] / (kSteps - 1);
            }
            double v[kMax] = {};
            int at = 0;
            for (const auto& fn : functions) {
                double out[PDFFunc::kMaxValues] = {};
                if (!fn->evaluate(in, out))
                    return processPlatesOf(space, nullptr, nullptr, tints, press);
                // Outputs are joined in function order into one colour, so four functions of one
                // output fill v[0] to v[3].
                for (int k = 0; k < fn->outputs() && at < kMax; ++k)
                    v[at++] = out[k];
            }
            p.add(processPlatesOf(space, v, nullptr, tints, press));
        }
    return p;
}
