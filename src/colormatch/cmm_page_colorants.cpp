// Separation and DeviceN colours in a conversion run: which colorants convert and which spots
// keep their own plates, the DeviceN that carries converted and kept colorants side by side,
// the conversion of single colours and of image samples, and the clean-up of converted
// colour-space resources.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cmm_workers.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The tint transform answers for the all-zero input: a function that cannot even do that is
// no usable definition of the colorants.
bool evaluates(PDFFunc* function) {
    if (!function)
        return false;
    double in[PDFCSpace::kMaxComponents] = {}, out[PDFCSpace::kMaxComponents] = {};
    return function->evaluate(in, out);
}

} // namespace

bool isProcessColorant(ASAtom name) {
    for (const char* p : kProcess)
        if (name == atom(p))
            return true;
    return false;
}

// A DeviceN paints nothing with its None and unnamed colorants, nor with a colorant named again
// (the first of a name paints): their flags, one per component. False when there are none, and
// for a space that paints nothing at all (it is painted again at tint 0 instead).
bool colorantsToDrop(PDFCSpace& space, ASInt16* flags) {
    const int n = space.components();
    if (space.kind() != PDFCSpace::kDeviceN || n < 2 || n > PDFCSpace::kMaxComponents ||
        space.isAllNone())
        return false;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!space.getColorants(names))
        return false;
    const ASAtom none = atom("None");
    int dropped = 0;
    for (int i = 0; i < n; ++i) {
        flags[i] = names[i] == ASAtomNull || names[i] == none;
        for (int j = 0; j < i && !flags[i]; ++j)
            flags[i] = names[j] == names[i];
        dropped += flags[i] ? 1 : 0;
    }
    return dropped > 0 && dropped < n;
}

int CMMPage::mapColorants(PDFCSpace& space, const ASAtom* names, int* classes, bool* labSpots,
                          SColTable* table) {
    if (labSpots)
        *labSpots = false;
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    const bool spotEngine = para_ && para_->spotProfileOf() && target_;
    const bool named = target_ && (target_->isCMYK() || target_->IsSeparationOrDeviceN());
    const bool colorimetric = !target_ || target_->isLab();
    // An n-colour target carries its own inks beside the spots that stay.
    int width = 4;
    if (named && spotEngine && target_->components() >= 5)
        width = target_->components();
    const ASAtom all = atom("All"), none = atom("None");
    int converted = 0, retained = 0, labCount = 0;
    for (int i = 0; i < n; ++i) {
        if (names[i] == none) {
            classes[i] = -1;
            continue;
        }
        if (names[i] == all)
            return 0;
        const char* text = ASAtomGetString(names[i]);
        bool converts;
        const SColor* ink = nullptr;
        if (named && target_->colorantIndex(names[i]) >= 0) {
            converts = true;
        } else if (colorimetric && isProcessColorant(names[i])) {
            converts = true;
        } else if (table) {
            ink = table->find(text);
            converts = (ink ? ink->getOutput() : table->output) == kOutputProcess;
        } else {
            converts = para_->convertsColorant(text, target_.get());
            ink = inks_ ? inks_->find(text) : nullptr;
        }
        if (converts && ink && spotEngine) {
            // Alone in its space, only a Lab ink without a tint table is one the engine prints.
            const bool counts =
                n == 1 ? ink->IsLab() && ink->hasLab() && !ink->getTintTable() : ink->hasLab();
            if (counts)
                ++labCount;
        }
        // A colorant named twice (two inks aliased onto one plate) keeps one plate: the
        // later takes the earlier's place.
        int same = -1;
        for (int j = 0; j < i && same < 0 && !converts; ++j)
            if (names[j] == names[i] && classes[j] >= 32)
                same = classes[j];
        classes[i] = converts ? converted++ : same >= 0 ? same : 32 + retained++;
    }
    if (converted == 0) {
        // The space stays whole: each of its inks keeps its own plate.
        if (target_ && apply_)
            for (int i = 0; i < n; ++i)
                if (names[i] != none && !isProcessColorant(names[i]))
                    keptSpots_.insert(ASAtomGetString(names[i]));
        return 0;
    }
    int result = 2;
    if (retained == 0 || width + retained > 31 || (!named && !colorimetric))
        result = 1;
    if (labSpots)
        *labSpots = labCount > 0 && !(!named && retained > 0);
    if (result == 1 && classes[n - 1] != n - 1)
        for (int i = 0; i < n; ++i)
            classes[i] = i;
    if (result == 2 && target_ && apply_)
        for (int i = 0; i < n; ++i)
            if (classes[i] >= 32)
                keptSpots_.insert(ASAtomGetString(names[i]));
    return result;
}

bool CMMPage::isPartialDeviceN(PDFCSpace& space, const ASAtom* names, const int* classes) const {
    if (space.kind() != PDFCSpace::kDeviceN || !target_)
        return false;
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    // The process colorants the partial DeviceN begins with: those of CMYK, or the target's own.
    // Where the colorant map prints process plates on its inks, the space its split writes for
    // CMYK colours begins so too, and may hold nothing else (its inks are the spots).
    auto beginsWith = [&](const ASAtom* own, int count, bool whole) {
        if (count > n || (count == n && !whole))
            return false;
        for (int i = 0; i < count; ++i)
            if (names[i] != own[i])
                return false;
        for (int i = count; i < n; ++i)
            if (classes[i] < 32)
                return false;
        return true;
    };
    ASAtom process[4];
    for (int i = 0; i < 4; ++i)
        process[i] = atom(kProcess[i]);
    if (beginsWith(process, 4, false))
        return true;
    ASAtom own[PDFCSpace::kMaxComponents];
    if (target_->IsSeparationOrDeviceN() && target_->getColorants(own) &&
        beginsWith(own, std::min(target_->components(), PDFCSpace::kMaxComponents), false))
        return true;
    for (const auto& split : splits_) {
        PDFCSpace* mapped = split->finalTarget();
        double low = 0, high = 1;
        if (split->source().kind() != PDFCSpace::kDeviceCMYK || !mapped ||
            mapped->kind() != PDFCSpace::kDeviceN || split->tintRange(&low, &high) ||
            !mapped->getColorants(own))
            continue;
        if (beginsWith(own, std::min(mapped->components(), PDFCSpace::kMaxComponents), true))
            return true;
    }
    return false;
}

bool CMMPage::isSplitOfCMYK(PDFCSpace& space, const ASAtom* names) const {
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    ASAtom own[PDFCSpace::kMaxComponents];
    for (const auto& split : splits_) {
        PDFCSpace* mapped = split->finalTarget();
        double low = 0, high = 1;
        if (split->source().kind() != PDFCSpace::kDeviceCMYK || !mapped ||
            !mapped->IsSeparationOrDeviceN() || mapped->components() != n ||
            split->tintRange(&low, &high) || !mapped->getColorants(own))
            continue;
        if (std::equal(names, names + n, own))
            return true;
    }
    return false;
}

bool CMMPage::keepsProcessColorants(PDFCSpace& space, const ASAtom* names, const int* classes,
                                    bool image) const {
    // A colorant map prints process colorants on other plates.
    if (space.kind() != PDFCSpace::kDeviceN || !target_ ||
        target_->kind() != PDFCSpace::kDeviceCMYK || para_->colorantMap || !splits_.empty())
        return false;
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
    bool viaCMYK = false;
    if (para_->getSourceProfile(cmyk, CmmPara::classOf(image), &viaCMYK, cmykOverride()))
        return false;
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    bool seen[4] = {};
    for (int i = 0; i < n; ++i) {
        if (classes[i] < 0 || classes[i] >= 32)
            continue;
        int p = 0;
        while (p < 4 && names[i] != atom(kProcess[p]))
            ++p;
        if (p == 4 || seen[p])
            return false;
        seen[p] = true;
    }
    return true;
}

void CMMPage::makePartialDeviceN(PDFCSpace& source, const ASAtom* names, const int* classes,
                                 ProcessPlates plates, PDFCSpace& result) {
    const int n = std::min(source.components(), PDFCSpace::kMaxComponents);
    const bool own = plates == ProcessPlates::Target && target_ && target_->IsSeparationOrDeviceN();
    ASAtom list[PDFCSpace::kMaxComponents];
    int count = 0;
    int processCount = 4;
    if (own) {
        if (!target_->getColorants(list)) {
            result.setDeviceSpace(PDFCSpace::kDeviceCMYK);
            return;
        }
        processCount = count = std::min(target_->components(), PDFCSpace::kMaxComponents);
    } else {
        for (const char* p : kProcess)
            list[count++] = atom(p);
    }
    // One colorant per kept place: a colorant named twice is one plate.
    std::vector<int> kept;
    for (int i = 0; i < n; ++i)
        if (classes[i] >= 32 &&
            std::none_of(kept.begin(), kept.end(), [&](int j) { return classes[j] == classes[i]; }))
            kept.push_back(i);
    std::sort(kept.begin(), kept.end(), [&](int a, int b) { return classes[a] < classes[b]; });
    for (int i : kept)
        if (count < PDFCSpace::kMaxComponents)
            list[count++] = names[i];
    // Nothing stays beside the process colorants: their own space.
    if (count <= processCount) {
        if (own || plates == ProcessPlates::Target) {
            if (target_)
                result.CopyFrom(*target_);
        } else if (!source.getAlternate(result)) {
            result.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        }
        return;
    }
    PDFCSpace* chosen = nullptr;
    for (auto& s : composedSpaces_)
        if (s->hasColorants(count, list))
            chosen = s.get();
    if (!chosen) {
        // A process colorant looks as its own space paints it at full tint; a kept spot as its
        // own definition paints it alone at full tint.
        double c[PDFCSpace::kMaxComponents] = {}, m[PDFCSpace::kMaxComponents] = {}, y[PDFCSpace::kMaxComponents] = {}, k[PDFCSpace::kMaxComponents] = {};
        auto look = [&](PDFCSpace& space, int index, int at) {
            ASAtom spaceNames[PDFCSpace::kMaxComponents];
            PDFCSpace alternate;
            PDFFunc* raw = nullptr;
            space.getTintTransform(spaceNames, alternate, &raw);
            std::unique_ptr<PDFFunc> function(raw);
            double in[PDFCSpace::kMaxComponents] = {}, out[PDFCSpace::kMaxComponents] = {}, cmyk[4] = {};
            in[index] = 1;
            if (function && function->evaluate(in, out)) {
                if (alternate.kind() == PDFCSpace::kUnset)
                    alternate.setDeviceSpace(PDFCSpace::kDeviceGray);
                alternate.toCMYK(out, cmyk);
            }
            c[at] = cmyk[0], m[at] = cmyk[1], y[at] = cmyk[2], k[at] = cmyk[3];
        };
        if (own)
            for (int p = 0; p < processCount; ++p)
                look(*target_, p, p);
        else
            for (int p = 0; p < 4; ++p)
                (p == 0 ? c : p == 1 ? m : p == 2 ? y : k)[p] = 1;
        for (size_t j = 0; j < kept.size() && processCount + j < static_cast<size_t>(PDFCSpace::kMaxComponents); ++j)
            look(source, kept[j], processCount + static_cast<int>(j));
        auto made = std::make_unique<PDFCSpace>();
        made->makeDeviceN(cos_, ASAtomNull, count, list, c, m, y, k);
        if (made->kind() != PDFCSpace::kDeviceN) {
            result.setDeviceSpace(PDFCSpace::kDeviceCMYK);
            return;
        }
        // Taken out of the resources again when no content came to paint in it, it goes.
        noteMadeHelper(made->object());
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
        composedEntries_.push_back({spaces, chosen->name(), chosen->object()});
    }
    result.CopyFrom(*chosen);
}

// The tints of the colorants that keep their plates, at `first` on in their places; two that
// share a place (one plate named twice) print as the stronger, as merging their spaces does.
void CMMPage::keptTints(const int* classes, int components, int first, const double* in,
                        double* out) {
    const int n = std::min(components, static_cast<int>(PDFCSpace::kMaxComponents));
    auto placed = [&](int i) {
        const int at = first + classes[i] - 32;
        return classes[i] >= 32 && at < PDFCSpace::kMaxComponents ? at : -1;
    };
    for (int i = 0; i < n; ++i)
        if (const int at = placed(i); at >= 0)
            out[at] = 0;
    for (int i = 0; i < n; ++i)
        if (const int at = placed(i); at >= 0)
            out[at] = std::max(out[at], in[i]);
}

bool CMMPage::convertColor(const int* classes, int components, int mode, PDFCSpace& alternate,
                           PDFFunc* function, const double* in, double* out, Failures failures) {
    auto fail = [&] {
        if (failures == Failures::Reported)
            addError(kInfoError, 217, nullptr);
        return false;
    };
    if (!function)
        return fail();
    if (mode == 1)
        return function->evaluate(in, out) || fail();
    double tint[PDFCSpace::kMaxComponents] = {}, alt[PDFCSpace::kMaxComponents] = {};
    for (int i = 0; i < components && i < PDFCSpace::kMaxComponents; ++i)
        tint[i] = classes[i] >= 0 && classes[i] < 32 ? in[i] : 0;
    if (!function->evaluate(tint, alt))
        return fail();
    double cmyk[4];
    alternate.toCMYK(alt, cmyk);
    std::copy(cmyk, cmyk + 4, out);
    keptTints(classes, components, 4, in, out);
    return true;
}

bool CMMPage::planRecipe(const ASAtom* names, int mode, PDFCSpace& space, ColorantPlan& plan) {
    // Only an n-colour target has plates a recipe could name beyond CMYK; through the inks'
    // CMYK alternate their orange or green would be lost.
    if ((mode != 1 && mode != 2) || plan.components < 1 || !target_ || !inks_ ||
        !target_->IsSeparationOrDeviceN() || target_->components() < 5)
        return false;
    const int width = std::min(target_->components(), PDFCSpace::kMaxComponents);
    const ASAtom none = atom("None");
    // One row of target values per colorant: a Process ink's recipe; nothing for None and for
    // the colorants that keep their own plates. Any other colorant takes the usual way.
    std::vector<double> recipe(static_cast<size_t>(plan.components * width), 0.0);
    for (int c = 0; c < plan.components; ++c) {
        const bool converted = plan.classes[c] >= 0 && plan.classes[c] < 32;
        if (names[c] == none || (mode == 2 && !converted))
            continue;
        double* row = &recipe[static_cast<size_t>(c * width)];
        const SColor* ink = inks_->find(ASAtomGetString(names[c]));
        if (!ink || ink->getOutput() != kOutputProcess || ink->IsLab() || ink->IsRGB() ||
            ink->getComponentCount() <= 0)
            return false;
        for (int i = 0; i < ink->getComponentCount(); ++i) {
            const std::string channel = ink->getChannelName(i);
            const int at = channel.empty() ? -1 : target_->colorantIndex(atom(channel.c_str()));
            if (at < 0 || at >= width) {
                // A channel the target has no plate for: the recipe is not of this press.
                if (ink->getComponent(i) > 0)
                    return false;
                continue;
            }
            row[at] = std::clamp(ink->getComponent(i), 0.0, 1.0);
        }
    }
    if (mode == 2) {
        // The target's own plates, then the spots that stay.
        makePartialDeviceN(space, names, plan.classes, ProcessPlates::Target, plan.space);
        if (plan.space.kind() != PDFCSpace::kDeviceN)
            return false;
    } else {
        plan.space.CopyFrom(*target_);
    }
    plan.recipe = std::move(recipe);
    plan.recipeWidth = width;
    plan.transform = -1;
    // The contents take the plan's own conversion, as for inks the engine converts.
    plan.labSpots = true;
    return true;
}

bool CMMPage::planColorants(PDFCSpace& space, int intent, bool image, ColorantPlan& plan) {
    plan.mode = 0;
    plan.recipe.clear();
    plan.transform = -1;
    plan.labSpots = false;
    if (!target_ || !apply_ || !space.IsSeparationOrDeviceN() || space.isAllNone())
        return true;
    ASAtom names[PDFCSpace::kMaxComponents];
    if (!space.getColorants(names))
        return true;
    plan.components = std::min(space.components(), PDFCSpace::kMaxComponents);
    bool labSpots = false;
    const int mode = mapColorants(space, names, plan.classes, &labSpots);
    if (mode == 0 || (mode == 1 && isSplitOfCMYK(space, names)) ||
        (mode == 2 && (isPartialDeviceN(space, names, plan.classes) ||
                       keepsProcessColorants(space, names, plan.classes, image))))
        return true;
    if (planRecipe(names, mode, space, plan)) {
        plan.mode = mode;
        return true;
    }
    PDFFunc* raw = nullptr;
    space.getTintTransform(names, plan.alternate, &raw);
    plan.function.reset(raw);
    if (plan.alternate.kind() == PDFCSpace::kUnset)
        plan.alternate.setDeviceSpace(PDFCSpace::kDeviceGray);
    if (labSpots) {
        // The spot engine takes the colorants themselves into the target (and the spots that
        // stay beside the target's own colorants); the tint transform is not needed.
        if (mode == 2)
            makePartialDeviceN(space, names, plan.classes, ProcessPlates::Target, plan.space);
        else
            plan.space.CopyFrom(*target_);
        if (mode == 1 || plan.space.kind() == PDFCSpace::kDeviceN) {
            plan.transform =
                findTransform(space, intent, image, kCreate, nullptr, kKeepCMYK, plan.classes);
            if (plan.transform >= 0) {
                plan.labSpots = true;
                plan.mode = mode;
                return true;
            }
        }
        // The engine could not make it: the colorants' own definitions stand in.
        plan.space.setDeviceSpace(PDFCSpace::kUnset);
        plan.transform = -1;
        if (mode == 1) {
            for (int i = 0; i < plan.components; ++i)
                plan.classes[i] = i;
        }
    }
    if (!evaluates(plan.function.get()) || plan.alternate.kind() == PDFCSpace::kPattern ||
        plan.alternate.kind() == PDFCSpace::kIndexed || plan.alternate.IsSeparationOrDeviceN()) {
        addError(kInfoError, 217, nullptr);
        plan.function.reset();
        return false;
    }
    if (mode == 2) {
        makePartialDeviceN(space, names, plan.classes, ProcessPlates::DeviceCMYK, plan.space);
        // More colorants than a space may hold: the spot stays as it is.
        if (plan.space.kind() != PDFCSpace::kDeviceN)
            return true;
    } else {
        plan.space.CopyFrom(plan.alternate);
        PDFCSpace request(plan.alternate);
        if (PDFCSpace* def = getDefaultSpace(request))
            request.CopyFrom(*def);
        // The alternate colour of spots: the set's spot mode and spot intents apply.
        plan.transform = findTransform(request, intent, image, kCreate, &plan.throughCMYK,
                                       kCMYKToCMYK, nullptr, plan.components, names);
    }
    plan.mode = mode;
    return true;
}

bool CMMPage::convertPlanned(ColorantPlan& plan, const double* in, double* out) {
    return convertPlanned(plan, plan.function.get(), Failures::Reported, in, out);
}

bool CMMPage::convertPlanned(ColorantPlan& plan, PDFFunc* function, Failures failures,
                             const double* in, double* out) {
    if (!plan.recipe.empty()) {
        // The inks print on top of each other: their recipes add up on each plate.
        const int width = plan.recipeWidth;
        for (int k = 0; k < width; ++k) {
            double sum = 0;
            for (int c = 0; c < plan.components; ++c)
                sum += std::clamp(in[c], 0.0, 1.0) * plan.recipe[size_t(c * width + k)];
            out[k] = std::min(sum, 1.0);
        }
        if (plan.mode == 2) {
            double tints[PDFCSpace::kMaxComponents];
            for (int c = 0; c < plan.components; ++c)
                tints[c] = std::clamp(in[c], 0.0, 1.0);
            keptTints(plan.classes, plan.components, width, tints, out);
        }
        return true;
    }
    if (plan.labSpots) {
        if (!convertColor(plan.transform, in, out, failures))
            return false;
        if (!plan.space.isLab())
            for (int i = 0; i < plan.space.components(); ++i)
                out[i] = std::clamp(out[i], 0.0, 1.0);
        return true;
    }
    double mid[PDFCSpace::kMaxComponents] = {};
    if (!convertColor(plan.classes, plan.components, plan.mode, plan.alternate, function, in, mid,
                      failures))
        return false;
    const int n = plan.space.components();
    if (plan.transform < 0) {
        for (int i = 0; i < n; ++i)
            out[i] = std::clamp(mid[i], 0.0, 1.0);
        return true;
    }
    double src[PDFCSpace::kMaxComponents] = {};
    std::copy(mid, mid + n, src);
    if (plan.throughCMYK && n == 1) {
        src[3] = 1 - mid[0];
        src[0] = src[1] = src[2] = 0;
    }
    if (!convertColor(plan.transform, src, out, failures))
        return false;
    for (int i = 0; i < target_->components(); ++i)
        if (!target_->isLab())
            out[i] = std::clamp(out[i], 0.0, 1.0);
    return true;
}

bool CMMPage::convertSeparationSamples(ColorantPlan& plan, int bits, int width, int height,
                                       const double* decode, const uint8_t* source,
                                       std::vector<uint8_t>& dest) {
    const int n = plan.components;
    PDFCSpace& output = plan.output(*target_);
    const int out = output.components();
    if (width <= 0 || height <= 0 || out <= 0 || int64_t(width) * out * height > (int64_t(1) << 40))
        return false;
    dest.assign(static_cast<size_t>(int64_t(width) * out * height), 0);
    const uint32_t maxValue = bits == 16 ? 65535u : (1u << bits) - 1;
    double lo[PDFCSpace::kMaxComponents], hi[PDFCSpace::kMaxComponents];
    for (int c = 0; c < n; ++c) {
        lo[c] = decode ? decode[2 * c] : 0;
        hi[c] = decode ? decode[2 * c + 1] : 1;
    }
    // Images repeat their colours: each distinct pixel is converted once. Large images are
    // read and written on worker threads, which convert their new colours too, each through a
    // tint transform of its own (evaluating one changes it) and reporting nothing.
    const bool lab = output.isLab();
    auto converter = [&, lab](PDFFunc* function, Failures failures) {
        return [this, &plan, &lo, &hi, function, failures, n, out, maxValue,
                lab](const uint16_t* raw, uint8_t* bytes) {
            double in[PDFCSpace::kMaxComponents] = {}, res[PDFCSpace::kMaxComponents] = {};
            for (int c = 0; c < n; ++c)
                in[c] = lo[c] + (hi[c] - lo[c]) * raw[c] / maxValue;
            if (!convertPlanned(plan, function, failures, in, res))
                return false;
            for (int c = 0; c < out; ++c) {
                double v = res[c];
                if (lab)
                    v = c == 0 ? v / 100 : (v + 128) / 255;
                bytes[c] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            }
            return true;
        };
    };
    try {
        const int threads = imageThreadsFor(int64_t(width) * out * height);
        std::vector<std::unique_ptr<PDFFunc>> copies;
        std::vector<CMMColourConvert> workers;
        for (int t = 0; threads > 1 && t < threads; ++t) {
            PDFFunc* copy = nullptr;
            if (plan.function) {
                // A copy reads the function's object again: it must come out the same.
                copies.emplace_back(plan.function->clone());
                copy = copies.back().get();
                if (!copy || copy->getFunctionType() != plan.function->getFunctionType() ||
                    copy->validFlag() != plan.function->validFlag() ||
                    copy->isValid() != plan.function->isValid()) {
                    workers.clear();
                    break;
                }
            }
            workers.push_back(converter(copy, Failures::Silent));
        }
        return cmmConvertDistinctPixels(source, bits, n, width, height, out, threads, 65536,
                                        converter(plan.function.get(), Failures::Reported),
                                        dest.data(), workers.empty() ? nullptr : &workers);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// One entry of a ColorSpace resource dictionary on its way through convertResourceColorSpaces:
// its key, whether it is an uncoloured pattern (looked at through its underlying space, which
// is rebuilt when it changes), the space looked at, whether that is the run's target, the
// colorants of a Separation/DeviceN and how many of them ask for their alternate's colour.
struct CMMPage::SpaceEntry {
    ASAtom key = ASAtomNull;
    bool pattern = false;
    PDFCSpace space;
    bool isTarget = false;
    bool rebuilt = false;
    ASAtom names[PDFCSpace::kMaxComponents];
    int spotUse = 0;
};

bool CMMPage::convertResourceColorSpaces(CosObj resources) {
    if (!apply_ || !target_ || CosObjGetType(resources) != CosDict)
        return true;
    CosObj spaces = pdfDictGet(resources, "ColorSpace");
    if (CosObjGetType(spaces) != CosDict)
        return true;
    // What becomes of each entry: a new value, or the null object for none.
    EntryChanges changes;
    // Entries read, and those removed because the target now stands for them.
    int read = 0, counted = 0;
    for (const PDFEntry& e : pdfEntries(spaces)) {
        if (CosObjGetType(e.key) != CosName)
            continue;
        ++read;
        SpaceEntry entry;
        if (!readSpaceEntry(CosNameValue(e.key), e.value, entry) ||
            !convertSpotEntry(entry, changes))
            continue;
        if (targetStandsFor(entry, changes)) {
            ++counted;
            continue;
        }
        if (!entry.pattern)
            continue;
        rebuildPatternBase(entry);
        if (entry.rebuilt)
            changes.push_back({entry.key, patternSpaceOver(entry.space)});
    }
    // In order: an alternate that then converts into the target goes after all. Each space
    // changed or gone counts as converted, once.
    for (const auto& [key, value] : changes) {
        const CosObj was = CosDictGet(spaces, key);
        if (CosObjGetType(was) != CosNull && !pdfObjEqual(was, value) && countSpace(was))
            ++colorSpaceCount_;
        if (CosObjGetType(value) == CosNull)
            CosDictRemove(spaces, key);
        else
            CosDictPut(spaces, key, value);
    }
    // Every entry stands converted into the target: the page needs no colour spaces.
    if (counted == read)
        pdfDictRemove(resources, "ColorSpace");
    return true;
}

bool CMMPage::readSpaceEntry(ASAtom key, CosObj value, SpaceEntry& entry) {
    // A space the rewritten content still names stays.
    if (writtenSpaces_.count(key))
        return false;
    // A default space the set ignores still stands for the device colours left.
    const char* text = ASAtomGetString(key);
    if (text && ((para_->ignoreCMYK && !std::strcmp(text, "DefaultCMYK")) ||
                 (para_->ignoreRGB && !std::strcmp(text, "DefaultRGB")) ||
                 (para_->ignoreGray && !std::strcmp(text, "DefaultGray"))))
        return false;
    entry.key = key;
    PDFCSpace read(key, value);
    entry.pattern = read.kind() == PDFCSpace::kPattern;
    PDFCSpace& space = entry.space;
    if (entry.pattern) {
        if (!read.getAlternate(space) || space.kind() == PDFCSpace::kPattern)
            return false;
    } else {
        space.CopyFrom(read);
    }
    if (space.kind() == PDFCSpace::kUnset || space.kind() == PDFCSpace::kIndexed)
        return false;
    // The run's own spaces (target, partial DeviceN, kept separations) stay.
    entry.isTarget = CosObjEqual(target_->object(), space.object()) ||
                     (!entry.pattern && target_->name() != ASAtomNull && target_->name() == key);
    return entry.pattern || !entry.isTarget;
}

// A Separation or DeviceN some of whose colorants convert, as the content's colours of the
// space do (the set's spots, and the target's own colorants), paints its alternate's colour: a
// calibrated or ICC-based alternate may convert onward. False when the entry is settled.
bool CMMPage::convertSpotEntry(SpaceEntry& entry, EntryChanges& changes) {
    PDFCSpace& space = entry.space;
    if (!space.IsSeparationOrDeviceN() || entry.isTarget || !space.getColorants(entry.names))
        return true;
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    int classes[PDFCSpace::kMaxComponents];
    const bool some = mapColorants(space, entry.names, classes) != 0;
    PDFCSpace alternate;
    PDFFunc* raw = nullptr;
    space.getTintTransform(entry.names, alternate, &raw);
    std::unique_ptr<PDFFunc> function(raw);
    if (!some || !evaluates(function.get())) {
        // Spaces that paint nothing, or paint a colorant twice, are no use to anything the
        // rewrite left.
        if (!entry.pattern &&
            (space.isAllNone() ||
             (space.kind() == PDFCSpace::kDeviceN && space.countDuplicateColorants() > 0) ||
             (para_->allDelete && space.isAllSeparation())))
            changes.push_back({entry.key, CosNewNull()});
        return entry.pattern;
    }
    entry.spotUse = n;
    if (!entry.pattern && (alternate.isDevice() || alternate.kind() == PDFCSpace::kUnset)) {
        changes.push_back({entry.key, CosNewNull()});
        return false;
    }
    if (alternate.kind() == PDFCSpace::kUnset)
        alternate.setDeviceSpace(PDFCSpace::kDeviceGray);
    if (!entry.pattern) {
        CosObj copy = pdfCopyObject(cos_, CosArrayGet(space.object(), 2));
        changes.push_back({entry.key, copy});
        space.read(entry.key, copy);
    } else {
        space.CopyFrom(alternate);
        entry.rebuilt = true;
    }
    return true;
}

// A space the target stands for: an entry of its own goes (true, to be counted), a pattern's
// base becomes the target.
bool CMMPage::targetStandsFor(SpaceEntry& entry, EntryChanges& changes) {
    PDFCSpace& space = entry.space;
    const ASInt32 kind = space.kind();
    if (kind == PDFCSpace::kDeviceN || kind == target_->kind() || kind == PDFCSpace::kUnset ||
        kind == PDFCSpace::kIndexed || kind == PDFCSpace::kPattern)
        return false;
    bool throughCMYK = false;
    if (findTransform(space, kNoObjectIntent, kForGraphics, kCreate, &throughCMYK, kCMYKToCMYK,
                      nullptr, entry.spotUse, entry.spotUse > 0 ? entry.names : nullptr) < 0)
        return false;
    if (!entry.pattern) {
        changes.push_back({entry.key, CosNewNull()});
        return true;
    }
    space.CopyFrom(*target_);
    entry.rebuilt = true;
    return false;
}

// A pattern's base over the colorant map's split of its colours, and a DeviceN base of one
// real colorant, or with colorants that paint nothing, reduced.
void CMMPage::rebuildPatternBase(SpaceEntry& entry) {
    PDFCSpace& space = entry.space;
    if (!splits_.empty())
        if (CSSplit* split = findSplit(space, 15, nullptr))
            if (PDFCSpace* into = split->finalTarget()) {
                space.CopyFrom(*into);
                entry.rebuilt = true;
            }
    ASInt16 drop[PDFCSpace::kMaxComponents] = {};
    if (space.kind() != PDFCSpace::kDeviceN || !space.getColorants(entry.names))
        return;
    const ASAtom none = atom("None");
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    int real = 0, last = -1;
    for (int i = 0; i < n; ++i)
        if (entry.names[i] != none) {
            ++real;
            last = i;
        }
    if (real == 0) {
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        entry.rebuilt = true;
    } else if (real == 1) {
        PDFCSpace one(cos_, ASAtomNull, space, last);
        if (one.kind() == PDFCSpace::kSeparation) {
            space.CopyFrom(one);
            entry.rebuilt = true;
        }
    } else if (colorantsToDrop(space, drop)) {
        PDFCSpace reduced(space);
        if (reduced.removeColorants(cos_, drop)) {
            space.CopyFrom(reduced);
            entry.rebuilt = true;
        }
    }
}
