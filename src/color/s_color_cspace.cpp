// The PDF colour space of an ink: the Separation array and tint transform that paint it, the
// ink read back from a Separation (or other) space, and the test whether a colour found in a
// page is a tint of the ink.
#include "color/s_color.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_func0.h"

namespace {

CosObj nameObj(CosDoc doc, const char* text) {
    return CosNewName(doc, false, ASAtomFromString(text));
}

// Rounds a 0..255 sample as the tint tables do: plus 0.5, truncated, within the byte.
ASUns8 sampleByte(double v) {
    return static_cast<ASUns8>(std::clamp(v * 255 + 0.5, 0.0, 255.0));
}

bool within(double a, double b, double e) {
    return std::fabs(a - b) <= e;
}

} // namespace

SColor::SColor(const char* name, int type, PDFCSpace& space, double neutralDensity) {
    setName(name);
    type_ = type;
    neutralDensity_ = neutralDensity;
    setColorSpace(space);
}

// A Separation's alternate may not be another DeviceN space, so inks of more than four
// components or over a colorant table (and those of two components) are painted through their
// CMYK: the colorants' CMYK mixed as the ink mixes them.
bool SColor::paintsThroughCMYK() const {
    return !labParams_ && (colorants_ || count_ == 2 || count_ > 4);
}

std::unique_ptr<PDFFunc> SColor::makeTintTransform(CosDoc doc) const {
    if (count_ <= 0)
        return nullptr;
    const bool lab = labParams_ != nullptr;
    const double* p = lab ? labParams_->data() : nullptr;
    // A Lab range of no width cannot be scaled into samples.
    if (lab && (p[4] == p[3] || p[6] == p[5]))
        return nullptr;

    double values[kMaxComponents] = {};
    int n = count_;
    if (paintsThroughCMYK()) {
        n = 4;
        // Five or more than seven plain components name no colorants: the first four stand
        // for the process inks.
        if (!getCMYK(values))
            memcpy(values, components_, 4 * sizeof(double));
    } else {
        memcpy(values, components_, sizeof(double) * n);
    }

    double range[2 * kMaxComponents];
    if (lab) {
        const double r[6] = {0, 100, p[3], p[4], p[5], p[6]};
        memcpy(range, r, sizeof r);
    } else {
        for (int i = 0; i < n; ++i) {
            range[2 * i] = 0;
            range[2 * i + 1] = 1;
        }
    }

    std::unique_ptr<PDFFunc> f;
    const bool sampledLab = lab && !(p[13] == p[14] && p[14] == p[15]);
    if (tintSteps_ >= 2) {
        const ASInt16 size = static_cast<ASInt16>(tintSteps_);
        std::vector<ASUns8> samples = tintTable_;
        if (paintsThroughCMYK()) {
            // Each step of the table mixed into CMYK.
            samples.assign(4 * static_cast<size_t>(tintSteps_), 0);
            SColor step(*this, false);
            for (int s = 0; s < tintSteps_; ++s) {
                double stepValues[kMaxComponents] = {}, cmyk[4] = {0, 0, 0, 0};
                for (int i = 0; i < count_; ++i)
                    stepValues[i] = tintTable_[static_cast<size_t>(s) * count_ + i] / 255.0;
                step.setComponents(stepValues);
                step.getCMYK(cmyk);
                for (int i = 0; i < 4; ++i)
                    samples[4 * static_cast<size_t>(s) + i] = sampleByte(cmyk[i]);
            }
        }
        f = std::make_unique<PDFFunc0>(doc, nullptr, range, 1, n, nullptr, nullptr, &size, 1,
                                       samples.data(), static_cast<long>(tintSteps_),
                                       NumberForm::AsGiven);
    } else if (!sampledLab) {
        double c0[kMaxComponents];
        if (lab)
            memcpy(c0, p + 10, 3 * sizeof(double));
        else
            std::fill(c0, c0 + n, n < 4 ? 1.0 : 0.0);
        f = std::make_unique<PDFFunc2>(doc, nullptr, nullptr, c0, values, n, lab ? p[13] : 1.0,
                                       CosStorage::Indirect, NumberForm::AsGiven);
    } else {
        ASUns8 samples[30];
        for (int i = 0; i < 10; ++i) {
            const double t = i / 9.0;
            const double l = std::pow(t, p[13]) * (components_[0] - p[10]) + p[10];
            const double a = std::pow(t, p[14]) * (components_[1] - p[11]) + p[11];
            const double b = std::pow(t, p[15]) * (components_[2] - p[12]) + p[12];
            samples[3 * i] = sampleByte(l / 100);
            samples[3 * i + 1] = sampleByte((a - p[3]) / (p[4] - p[3]));
            samples[3 * i + 2] = sampleByte((b - p[5]) / (p[6] - p[5]));
        }
        const ASInt16 size = 10;
        f = std::make_unique<PDFFunc0>(doc, nullptr, range, 1, 3, nullptr, nullptr, &size, 1,
                                       samples, 10L, NumberForm::AsGiven);
    }
    if (!f || !f->isValid())
        return nullptr;
    return f;
}

PDFCSpace* SColor::getColorSpace() const {
    if (!colorSpace_ && deferredDoc_) {
        CosDoc doc = deferredDoc_;
        deferredDoc_ = nullptr;
        // Inks live in tables, never as const objects: the space is the ink's cache.
        const_cast<SColor*>(this)->makeColorSpace(doc);
    }
    return colorSpace_.get();
}

void SColor::deferColorSpace(CosDoc doc) {
    discardColorSpace();
    deferredDoc_ = doc;
}

bool SColor::makeColorSpace(CosDoc doc) {
    discardColorSpace();
    if (count_ <= 0 || !name_)
        return false;
    bool ok = false;
    DURING
    std::unique_ptr<PDFFunc> f = makeTintTransform(doc);
    if (f) {
        CosObj alternate;
        if (labParams_) {
            const double* p = labParams_->data();
            CosObj dict = CosNewDict(doc, false, 3);
            // The ink's values as the set gives them.
            const NumberForm given = NumberForm::AsGiven;
            pdfDictPut(dict, "WhitePoint", pdfNewNumberArray(doc, 3, p, CosStorage::Direct, given));
            pdfDictPut(dict, "Range", pdfNewNumberArray(doc, 4, p + 3, CosStorage::Direct, given));
            if (p[7] != 0 || p[8] != 0 || p[9] != 0)
                pdfDictPut(dict, "BlackPoint",
                           pdfNewNumberArray(doc, 3, p + 7, CosStorage::Direct, given));
            alternate = CosNewArray(doc, false, 2);
            CosArrayPut(alternate, 0, nameObj(doc, "Lab"));
            CosArrayPut(alternate, 1, dict);
        } else if (count_ == 4 || paintsThroughCMYK()) {
            alternate = nameObj(doc, "DeviceCMYK");
        } else if (count_ == 3) {
            alternate = nameObj(doc, "DeviceRGB");
        } else {
            alternate = nameObj(doc, "DeviceGray");
        }
        if (CosObjGetType(alternate) != CosNull) {
            CosObj arr = CosNewArray(doc, true, 4);
            CosArrayPut(arr, 0, nameObj(doc, "Separation"));
            CosArrayPut(arr, 1, nameObj(doc, name_->c_str()));
            CosArrayPut(arr, 2, alternate);
            CosArrayPut(arr, 3, f->object());
            auto space = std::make_unique<PDFCSpace>();
            space->read(ASAtomNull, arr);
            colorSpace_ = std::move(space);
            ok = true;
        }
    }
    HANDLER
    colorSpace_.reset();
    ok = false;
    END_HANDLER
    return ok;
}

void SColor::setColorSpace(PDFCSpace& space) {
    labParams_.reset();
    colorants_.reset();
    tintTable_.clear();
    tintSteps_ = 0;

    double ones[kMaxComponents];
    std::fill(ones, ones + kMaxComponents, 1.0);
    double cmyk[4];
    space.toCMYK(ones, cmyk);
    memset(components_, 0, sizeof components_);
    memcpy(components_, cmyk, sizeof cmyk);
    count_ = 4;

    ASAtom names[kMaxComponents];
    PDFCSpace alternate;
    PDFFunc* raw = nullptr;
    space.getTintTransform(names, alternate, &raw);
    std::unique_ptr<PDFFunc> f(raw);
    double out[kPDFFuncMaxValues] = {};
    // The valid flag, not isValid(): a calculator transform (as Ghostscript and many producers
    // write) evaluates exactly though nothing can be derived from it, and its alternate's own
    // values are the ink's.
    if (f && f->validFlag() && f->evaluate(ones, out)) {
        // A calculator runs in 16.16: its 0.9 comes out 0.8999939. The ink's values are the
        // decimals the file wrote (the host keeps reals in single precision, so more than about
        // seven digits could not be kept anyway).
        if (f->getFunctionType() == 4)
            for (int i = 0; i < f->outputs() && i < kPDFFuncMaxValues; ++i)
                out[i] = pdfFixedAsGiven(out[i]);
        double white[3], black[3], range[4];
        if (alternate.isLab()) {
            if (alternate.getLabParams(white, black, range))
                setLab(out, white, range, black);
        } else if (alternate.isCMYK() || alternate.isRGB() || alternate.isGray()) {
            const int n = alternate.components();
            memset(components_, 0, sizeof components_);
            memcpy(components_, out, sizeof(double) * n);
            count_ = n;
        } else if (alternate.kind() == PDFCSpace::kDeviceN) {
            // The space's own CMYK stops at a DeviceN alternate: go on through its colorants.
            alternate.toCMYK(out, components_);
        }
    }
    tintTable_.clear();
    tintSteps_ = 0;
    // The values are set: only now keep the space (setting values discards a cached one).
    deferredDoc_ = nullptr;
    if (colorSpace_)
        colorSpace_->CopyFrom(space);
    else
        colorSpace_ = std::make_unique<PDFCSpace>(space);
}

bool SColor::matchValue(PDFCSpace& space, const double* v, double* tint, double e) const {
    *tint = 1;
    const int n = space.components();
    if (n <= 0 || n > kMaxComponents || count_ <= 0)
        return false;
    const bool opaque = type_ == kColorOpaque;

    // 1. The model.
    if (colorants_) {
        ASAtom names[PDFCSpace::kMaxComponents];
        if (n != count_ || !space.IsSeparationOrDeviceN() || !space.getColorants(names))
            return false;
        for (int i = 0; i < n; ++i) {
            const SColor* c = colorants_->at(i);
            const char* cn = c ? c->getName() : nullptr;
            if (!cn || names[i] != ASAtomFromString(cn))
                return false;
        }
    } else if (labParams_) {
        if (!space.isLab())
            return false;
    } else {
        bool fits = false;
        switch (count_) {
        case 1:
        case 4:
            fits = space.isCMYK() || space.isGray() ||
                   (n == 4 && space.IsSeparationOrDeviceN() && space.isProcessSet(15));
            break;
        case 3:
            fits = space.isRGB();
            break;
        case 6:
            fits = space.isCMYKOG();
            break;
        case 7:
            fits = space.isCMYKOGB();
            break;
        default:
            break;
        }
        if (!fits)
            return false;
    }

    bool match = false;
    double t = 1;
    const double* k = components_;
    if (labParams_) {
        // 2. Lab: a paler tint moves L towards 100 and a, b towards 0 by one factor.
        const double c = 100 * e;
        if (opaque) {
            match = within(k[0], v[0], c) && within(k[1], v[1], c) && within(k[2], v[2], c);
        } else {
            auto channelFits = [c](double ink, double val) {
                return (ink < -c && val < -c && val > ink - c) ||
                       (ink > c && val > c && val < ink + c) ||
                       (std::fabs(ink) <= c && std::fabs(val) <= c);
            };
            auto leads = [c](double ink, double val) {
                return (ink < -c && ink <= val) || (ink > c && ink >= val);
            };
            if (k[0] <= v[0] + c && channelFits(k[1], v[1]) && channelFits(k[2], v[2])) {
                if (k[0] < 100 - c && v[0] >= k[0])
                    t = (100 - v[0]) / (100 - k[0]);
                else if (leads(k[1], v[1]))
                    t = v[1] / k[1];
                else if (leads(k[2], v[2]))
                    t = v[2] / k[2];
                match = (k[0] >= 100 - c || within((100 - v[0]) / (100 - k[0]), t, e)) &&
                        (std::fabs(k[1]) <= c || within(v[1] / k[1], t, e)) &&
                        (std::fabs(k[2]) <= c || within(v[2] / k[2], t, e));
            }
        }
    } else if (n == count_) {
        // 3. Same number of components.
        if (opaque) {
            match = true;
            for (int i = 0; i < n; ++i)
                match = match && within(k[i], v[i], e);
        } else if (count_ == 1) {
            const double d = 1 - k[0], w = 1 - v[0];
            match = d > e && d >= w - e;
            if (match)
                t = std::min(1.0, w / d);
        } else if (count_ == 3) {
            int dark = 0;
            for (int i = 1; i < 3; ++i)
                if (1 - k[i] > 1 - k[dark])
                    dark = i;
            const double d = 1 - k[dark], w = 1 - v[dark];
            match = d > e && w > e && d >= w - e;
            if (match) {
                t = std::min(1.0, w / d);
                for (int i = 0; i < 3; ++i)
                    if (i != dark && !within((1 - k[i]) * t, 1 - v[i], e))
                        match = false;
            }
        } else {
            int dom = 0;
            for (int i = 1; i < n; ++i)
                if (k[i] > k[dom])
                    dom = i;
            match = k[dom] > e && v[dom] > e && k[dom] >= v[dom] - e;
            if (match) {
                t = std::min(1.0, v[dom] / k[dom]);
                for (int i = 0; i < n; ++i)
                    if (i != dom && !within(k[i] * t, v[i], e))
                        match = false;
            }
        }
    } else if (count_ == 4 && n == 1 && k[0] == 0 && k[1] == 0 && k[2] == 0) {
        // 4. Black ink against a gray value.
        const double w = 1 - v[0];
        if (opaque) {
            match = within(k[3], w, e);
        } else {
            match = k[3] > e && k[3] >= w - e;
            if (match)
                t = std::min(1.0, w / k[3]);
        }
    } else if (count_ == 1 && n == 4 && v[0] == 0 && v[1] == 0 && v[2] == 0) {
        // 4. Gray ink against a black value.
        const double d = 1 - k[0];
        if (opaque) {
            match = within(d, v[3], e);
        } else {
            match = d > e && d >= v[3] - e;
            if (match)
                t = std::min(1.0, v[3] / d);
        }
    }
    if (!match)
        return false;
    if (neutralDensity_ >= 0)
        t *= neutralDensity_;
    *tint = t;
    return true;
}
