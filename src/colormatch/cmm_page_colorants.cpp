// Separation and DeviceN colours in a conversion run: which colorants convert and which spots
// keep their own plates, the DeviceN that carries converted and kept colorants side by side,
// the conversion of single colours and of image samples, and the clean-up of converted
// colour-space resources.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

constexpr int kMax = PDFCSpace::kMaxComponents;
const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The tint transform answers for the all-zero input: a function that cannot even do that is
// no usable definition of the colorants.
bool evaluates(PDFFunc* function) {
    if (!function)
        return false;
    double in[kMax] = {}, out[kMax] = {};
    return function->evaluate(in, out);
}

} // namespace

bool isProcessColorant(ASAtom name) {
    for (const char* p : kProcess)
        if (name == atom(p))
            return true;
    return false;
}

int CMMPage::mapColorants(PDFCSpace& space, const ASAtom* names, int* classes) {
    const int n = std::min(space.components(), kMax);
    const bool named = target_ && (target_->isCMYK() || target_->IsSeparationOrDeviceN());
    const bool colorimetric = !target_ || target_->isLab();
    const ASAtom all = atom("All"), none = atom("None");
    int converted = 0, retained = 0;
    for (int i = 0; i < n; ++i) {
        if (names[i] == none) {
            classes[i] = -1;
            continue;
        }
        if (names[i] == all)
            return 0;
        bool converts;
        if (named && target_->colorantIndex(names[i]) >= 0)
            converts = true;
        else if (colorimetric && isProcessColorant(names[i]))
            converts = true;
        else
            converts = para_->convertsColorant(ASAtomGetString(names[i]), target_.get());
        classes[i] = converts ? converted++ : 32 + retained++;
    }
    if (converted == 0)
        return 0;
    if (retained == 0 || 4 + retained > 31 || (!named && !colorimetric)) {
        for (int i = 0; i < n; ++i)
            classes[i] = i;
        return 1;
    }
    return 2;
}

void CMMPage::makePartialDeviceN(PDFCSpace& source, const ASAtom* names, const int* classes,
                                 PDFCSpace& result) {
    const int n = std::min(source.components(), kMax);
    ASAtom list[kMax];
    int count = 0;
    for (const char* p : kProcess)
        list[count++] = atom(p);
    std::vector<int> kept;
    for (int i = 0; i < n; ++i)
        if (classes[i] >= 32)
            kept.push_back(i);
    std::sort(kept.begin(), kept.end(), [&](int a, int b) { return classes[a] < classes[b]; });
    for (int i : kept)
        if (count < kMax)
            list[count++] = names[i];
    PDFCSpace* chosen = nullptr;
    for (auto& s : composedSpaces_)
        if (s->hasColorants(count, list))
            chosen = s.get();
    if (!chosen) {
        // The process colorants stand for themselves; a kept spot looks as its own definition
        // paints it alone at full tint.
        double c[kMax] = {}, m[kMax] = {}, y[kMax] = {}, k[kMax] = {};
        for (int p = 0; p < 4; ++p)
            (p == 0 ? c : p == 1 ? m : p == 2 ? y : k)[p] = 1;
        PDFCSpace alternate;
        ASAtom sourceNames[kMax];
        PDFFunc* raw = nullptr;
        source.getTintTransform(sourceNames, alternate, &raw);
        std::unique_ptr<PDFFunc> function(raw);
        for (size_t j = 0; j < kept.size() && 4 + j < static_cast<size_t>(kMax); ++j) {
            double in[kMax] = {}, out[kMax] = {}, cmyk[4] = {};
            in[kept[j]] = 1;
            if (function && function->evaluate(in, out)) {
                if (alternate.kind() == PDFCSpace::kUnset)
                    alternate.setDeviceSpace(PDFCSpace::kDeviceGray);
                alternate.toCMYK(out, cmyk);
            }
            c[4 + j] = cmyk[0], m[4 + j] = cmyk[1], y[4 + j] = cmyk[2], k[4 + j] = cmyk[3];
        }
        auto made = std::make_unique<PDFCSpace>();
        made->makeDeviceN(cos_, ASAtomNull, count, list, c, m, y, k);
        if (made->kind() != PDFCSpace::kDeviceN) {
            result.setDeviceSpace(PDFCSpace::kDeviceCMYK);
            return;
        }
        composedSpaces_.push_back(std::move(made));
        chosen = composedSpaces_.back().get();
    }
    CosObj spaces = pdfDictGet(defaultsFor_, "ColorSpace");
    if (CosObjGetType(spaces) == CosDict) {
        if (chosen->name() != ASAtomNull) {
            CosObj held = CosDictGet(spaces, chosen->name());
            if (CosObjGetType(held) == CosNull)
                CosDictPut(spaces, chosen->name(), chosen->object());
            else if (!CosObjEqual(held, chosen->object()))
                chosen->setName(ASAtomNull);
        }
        if (chosen->name() == ASAtomNull) {
            int counter = static_cast<int>(composedSpaces_.size());
            const ASAtom key = pdfUniqueKey(spaces, "xn", counter);
            CosDictPut(spaces, key, chosen->object());
            chosen->setName(key);
        }
    }
    result.CopyFrom(*chosen);
}

bool CMMPage::convertColor(const int* classes, int components, int mode, PDFCSpace& alternate,
                           PDFFunc* function, const double* in, double* out) {
    if (!function) {
        addError(kInfoError, 217, nullptr);
        return false;
    }
    if (mode == 1) {
        if (!function->evaluate(in, out)) {
            addError(kInfoError, 217, nullptr);
            return false;
        }
        return true;
    }
    double tint[kMax] = {}, alt[kMax] = {};
    for (int i = 0; i < components && i < kMax; ++i)
        tint[i] = classes[i] >= 0 && classes[i] < 32 ? in[i] : 0;
    if (!function->evaluate(tint, alt)) {
        addError(kInfoError, 217, nullptr);
        return false;
    }
    double cmyk[4];
    alternate.toCMYK(alt, cmyk);
    std::copy(cmyk, cmyk + 4, out);
    for (int i = 0; i < components && i < kMax; ++i)
        if (classes[i] >= 32 && 4 + classes[i] - 32 < kMax)
            out[4 + classes[i] - 32] = in[i];
    return true;
}

bool CMMPage::planColorants(PDFCSpace& space, int intent, bool image, ColorantPlan& plan) {
    plan.mode = 0;
    plan.transform = -1;
    if (!target_ || !apply_ || !space.IsSeparationOrDeviceN() || space.isAllNone())
        return true;
    ASAtom names[kMax];
    if (!space.getColorants(names))
        return true;
    plan.components = std::min(space.components(), kMax);
    const int mode = mapColorants(space, names, plan.classes);
    if (mode == 0)
        return true;
    PDFFunc* raw = nullptr;
    space.getTintTransform(names, plan.alternate, &raw);
    plan.function.reset(raw);
    if (plan.alternate.kind() == PDFCSpace::kUnset)
        plan.alternate.setDeviceSpace(PDFCSpace::kDeviceGray);
    if (!evaluates(plan.function.get()) || plan.alternate.kind() == PDFCSpace::kPattern ||
        plan.alternate.kind() == PDFCSpace::kIndexed || plan.alternate.IsSeparationOrDeviceN()) {
        addError(kInfoError, 217, nullptr);
        plan.function.reset();
        return false;
    }
    if (mode == 2) {
        makePartialDeviceN(space, names, plan.classes, plan.space);
        // More colorants than a space may hold: the spot stays as it is.
        if (plan.space.kind() != PDFCSpace::kDeviceN)
            return true;
    } else {
        plan.space.CopyFrom(plan.alternate);
        PDFCSpace request(plan.alternate);
        if (PDFCSpace* def = getDefaultSpace(request))
            request.CopyFrom(*def);
        plan.transform = findTransform(request, intent, image, true, &plan.throughCMYK, true);
    }
    plan.mode = mode;
    return true;
}

bool CMMPage::convertPlanned(ColorantPlan& plan, const double* in, double* out) {
    double mid[kMax] = {};
    if (!convertColor(plan.classes, plan.components, plan.mode, plan.alternate, plan.function.get(),
                      in, mid))
        return false;
    const int n = plan.space.components();
    if (plan.transform < 0) {
        for (int i = 0; i < n; ++i)
            out[i] = std::clamp(mid[i], 0.0, 1.0);
        return true;
    }
    double src[kMax] = {};
    std::copy(mid, mid + n, src);
    if (plan.throughCMYK && n == 1) {
        src[3] = 1 - mid[0];
        src[0] = src[1] = src[2] = 0;
    }
    if (!convertColor(plan.transform, src, out))
        return false;
    for (int i = 0; i < target_->components(); ++i)
        if (!target_->isLab())
            out[i] = std::clamp(out[i], 0.0, 1.0);
    return true;
}

bool CMMPage::convertPlannedSamples(ColorantPlan& plan, int bits, int width, int height,
                                    const double* decode, const uint8_t* source,
                                    std::vector<uint8_t>& dest) {
    const int n = plan.components;
    PDFCSpace& output = plan.output(*target_);
    const int out = output.components();
    const int64_t rowBytes = (int64_t(width) * n * bits + 7) / 8;
    if (width <= 0 || height <= 0 || out <= 0 || int64_t(width) * out * height > (int64_t(1) << 40))
        return false;
    dest.assign(static_cast<size_t>(int64_t(width) * out * height), 0);
    const uint32_t maxValue = bits == 16 ? 65535u : (1u << bits) - 1;
    double lo[kMax], hi[kMax];
    for (int c = 0; c < n; ++c) {
        lo[c] = decode ? decode[2 * c] : 0;
        hi[c] = decode ? decode[2 * c + 1] : 1;
    }
    // Images repeat their colours: each distinct pixel is converted once.
    std::map<std::vector<uint32_t>, std::vector<uint8_t>> seen;
    std::vector<uint32_t> raw(static_cast<size_t>(n));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source + y * rowBytes;
        int64_t bit = 0;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < n; ++c, bit += bits) {
                uint32_t v = 0;
                if (bits == 8) {
                    v = row[bit / 8];
                } else if (bits == 16) {
                    v = (uint32_t(row[bit / 8]) << 8) | row[bit / 8 + 1];
                } else {
                    const int shift = 8 - bits - static_cast<int>(bit % 8);
                    v = (row[bit / 8] >> shift) & maxValue;
                }
                raw[static_cast<size_t>(c)] = v;
            }
            auto found = seen.find(raw);
            if (found == seen.end()) {
                double in[kMax] = {}, res[kMax] = {};
                for (int c = 0; c < n; ++c)
                    in[c] = lo[c] + (hi[c] - lo[c]) * raw[static_cast<size_t>(c)] / maxValue;
                if (!convertPlanned(plan, in, res))
                    return false;
                std::vector<uint8_t> bytes(static_cast<size_t>(out));
                for (int c = 0; c < out; ++c) {
                    double v = res[c];
                    if (output.isLab())
                        v = c == 0 ? v / 100 : (v + 128) / 255;
                    bytes[static_cast<size_t>(c)] =
                        static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
                }
                if (seen.size() > 65536)
                    seen.clear();
                found = seen.emplace(raw, std::move(bytes)).first;
            }
            std::copy(found->second.begin(), found->second.end(),
                      dest.begin() + (int64_t(y) * width + x) * out);
        }
    }
    return true;
}

bool CMMPage::convertResourceColorSpaces(CosObj resources) {
    if (!apply_ || !target_ || CosObjGetType(resources) != CosDict)
        return true;
    for (CosObj shared : outsideResources_)
        if (CosObjEqual(shared, resources))
            return true;
    CosObj spaces = pdfDictGet(resources, "ColorSpace");
    if (CosObjGetType(spaces) != CosDict)
        return true;
    std::vector<ASAtom> remove;
    int read = 0, counted = 0;
    for (const PDFEntry& e : pdfEntries(spaces)) {
        if (CosObjGetType(e.key) != CosName)
            continue;
        ++read;
        const ASAtom key = CosNameValue(e.key);
        // A space the rewritten content still names stays.
        if (writtenSpaces_.count(key))
            continue;
        // A default space the set ignores still stands for the device colours left.
        const char* text = ASAtomGetString(key);
        if (text && ((para_->ignoreCMYK && !std::strcmp(text, "DefaultCMYK")) ||
                     (para_->ignoreRGB && !std::strcmp(text, "DefaultRGB")) ||
                     (para_->ignoreGray && !std::strcmp(text, "DefaultGray"))))
            continue;
        PDFCSpace space(key, e.value);
        if (space.kind() == PDFCSpace::kUnset || space.kind() == PDFCSpace::kPattern ||
            space.kind() == PDFCSpace::kIndexed)
            continue;
        // The run's own spaces (target, partial DeviceN, kept separations) stay.
        if (CosObjEqual(target_->object(), e.value) ||
            (target_->name() != ASAtomNull && target_->name() == key))
            continue;
        if (space.IsSeparationOrDeviceN()) {
            if (space.isAllNone() || (para_->allDelete && space.isAllSeparation())) {
                remove.push_back(key);
                continue;
            }
            ASAtom names[kMax];
            int classes[kMax];
            if (!space.getColorants(names) || mapColorants(space, names, classes) == 0)
                continue;
            PDFCSpace alternate;
            PDFFunc* raw = nullptr;
            space.getTintTransform(names, alternate, &raw);
            std::unique_ptr<PDFFunc> function(raw);
            if (evaluates(function.get())) {
                remove.push_back(key);
                ++counted;
            }
            continue;
        }
        bool throughCMYK = false;
        if (space.kind() != target_->kind() &&
            findTransform(space, 5, false, true, &throughCMYK, true) >= 0) {
            remove.push_back(key);
            ++counted;
        }
    }
    (void)counted;
    for (ASAtom key : remove)
        CosDictRemove(spaces, key);
    if (read > 0 && pdfDictSize(spaces) == 0)
        pdfDictRemove(resources, "ColorSpace");
    return true;
}
