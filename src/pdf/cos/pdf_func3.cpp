#include "pdf/cos/pdf_func3.h"

#include <cmath>
#include <cstring>
#include <set>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"

namespace {

// Stitching functions being read, outermost first; a part that is one of them is a cycle.
std::set<ASUns64>& readingNow() {
    static std::set<ASUns64> objects;
    return objects;
}

} // namespace

PDFFunc3::PDFFunc3(CosObj obj) : PDFFunc(obj) {
    valid_ = valid_ && m_ == 1;
    if (!valid_)
        return;
    const bool tracked = CosObjIsIndirect(obj);
    if (tracked && !readingNow().insert(obj.id).second) {
        valid_ = false;
        return;
    }
    struct Untrack {
        bool on;
        ASUns64 id;
        ~Untrack() {
            if (on)
                readingNow().erase(id);
        }
    } untrack{tracked, obj.id};

    CosObj fns = CosDictGetKeyString(obj, "Functions");
    if (CosObjGetType(fns) != CosArray) {
        valid_ = false;
        return;
    }
    const int k = CosArrayLength(fns);
    for (int i = 0; i < k; ++i) {
        CosObj e = CosArrayGet(fns, i);
        if (CosObjIsIndirect(e) && readingNow().count(e.id)) {
            valid_ = false;
            return;
        }
        std::unique_ptr<PDFFunc> part(PDFFunc::create(e));
        // Each part gets the one stitched input; a part wanting more would read past it.
        if (!part || part->inputs() > 1) {
            valid_ = false;
            return;
        }
        parts_.push_back(std::move(part));
    }
    CosObj bounds = CosDictGetKeyString(obj, "Bounds");
    if (CosObjGetType(bounds) != CosArray) {
        valid_ = false;
        return;
    }
    if (k > 1) {
        bounds_ = readNumbers(bounds);
        valid_ = static_cast<int>(bounds_.size()) == k - 1;
        if (!valid_)
            return;
    }
    CosObj enc = CosDictGetKeyString(obj, "Encode");
    if (CosObjGetType(enc) != CosArray || CosArrayLength(enc) != 2 * k) {
        valid_ = false;
        return;
    }
    encode_ = readNumbers(enc);
    if (!hasRange() && k > 0)
        n_ = parts_[0]->outputs();
}

PDFFunc3::PDFFunc3(CosDoc doc, int n, int stops, const PDFColorStop* table) {
    const int k = stops - 1;
    const double unit[2] = {0, 1};
    setShape(1, n, unit, nullptr);
    for (int i = 0; i < k; ++i) {
        parts_.emplace_back(
            new PDFFunc2(doc, unit, nullptr, table[i] + 1, table[i + 1] + 1, n, 1.0));
        encode_.push_back(0);
        encode_.push_back(1);
    }
    for (int i = 0; i + 1 < k; ++i)
        bounds_.push_back(table[i + 1][0]);
    valid_ = true;
    object_ = writeDictionary(doc);
}

PDFFunc3::PDFFunc3(CosDoc doc, const double* domain, const double* range, int n,
                   const double* bounds, const double* encode, PDFFunc** parts, int k) {
    setShape(1, n, domain, range);
    for (int i = 0; i < k; ++i)
        parts_.emplace_back(parts[i]);
    if (k > 1)
        bounds_.assign(bounds, bounds + k - 1);
    encode_.assign(encode, encode + 2 * k);
    valid_ = true;
    object_ = writeDictionary(doc);
}

PDFFunc3::~PDFFunc3() = default;

bool PDFFunc3::isValid() {
    if (!valid_)
        return false;
    for (const auto& p : parts_)
        if (!p->isValid())
            return false;
    return true;
}

CosObj PDFFunc3::writeDictionary(CosDoc doc) {
    const int k = partCount();
    CosObj dict = CosNewDict(doc, true, 6);
    writeCommon(doc, dict, 3);
    CosObj fns = CosNewArray(doc, false, k);
    for (int i = 0; i < k; ++i)
        CosArrayPut(fns, i, pdfCopyObject(doc, parts_[i]->object()));
    CosDictPutKeyString(dict, "Functions", fns);
    CosDictPutKeyString(
        dict, "Bounds",
        pdfNewNumberArray(doc, k > 1 ? k - 1 : 0, bounds_.data(), CosStorage::Direct));
    CosDictPutKeyString(dict, "Encode",
                        pdfNewNumberArray(doc, 2 * k, encode_.data(), CosStorage::Direct));
    return dict;
}

bool PDFFunc3::evaluate(const double* inputs, double* outputs) {
    const int k = partCount();
    // Without parts there is nothing to stitch: the base answer (zeros, clipped, false).
    if (!valid_ || k == 0)
        return PDFFunc::evaluate(inputs, outputs);
    clipInputs(inputs);
    const double x = clipped_[0];
    int d = 0;
    if (k >= 2)
        while (d < k - 1 && x >= bounds_[d])
            ++d;
    const double lower = d == 0 ? domain_[0] : bounds_[d - 1];
    const double upper = d == k - 1 ? domain_[1] : bounds_[d];
    double xe = encode_[2 * d];
    if (lower != upper)
        xe += (x - lower) * (encode_[2 * d + 1] - encode_[2 * d]) / (upper - lower);
    const bool ok = parts_[d]->evaluate(&xe, outputs);
    clipOutputs(outputs);
    return ok;
}

template <typename Make>
PDFFunc* PDFFunc3::rebuild(Make make, const double* range, int n) {
    const int k = partCount();
    std::vector<PDFFunc*> built;
    for (int i = 0; i < k; ++i) {
        PDFFunc* p = make(parts_[i].get());
        if (!p) {
            for (PDFFunc* b : built)
                delete b;
            return nullptr;
        }
        built.push_back(p);
    }
    return new PDFFunc3(CosObjGetDoc(object_), domain_.data(), range, n, bounds_.data(),
                        encode_.data(), built.data(), k);
}

PDFFunc* PDFFunc3::compose(PDFFunc* other) {
    if (!isValid() || !other || !other->isValid() || n_ != other->inputs())
        return nullptr;
    return rebuild([other](PDFFunc* p) { return p->compose(other); },
                   other->hasRange() ? other->range().data() : nullptr, other->outputs());
}

PDFFunc* PDFFunc3::clone() {
    return new PDFFunc3(object_);
}

PDFFunc* PDFFunc3::extractOutput(int index) {
    if (!isValid() || index < 0 || index >= n_)
        return nullptr;
    const double* range =
        static_cast<int>(range_.size()) >= 2 * index + 2 ? range_.data() + 2 * index : nullptr;
    return rebuild([index](PDFFunc* p) { return p->extractOutput(index); }, range, 1);
}

PDFFunc* PDFFunc3::mapOutputs(int newCount, PDFMapProc proc, ASInt32 user, const double* newRange,
                              Mapping mapping) {
    if (!isValid())
        return nullptr;
    return rebuild(
        [&](PDFFunc* p) { return p->mapOutputs(newCount, proc, user, newRange, mapping); },
        newRange, newCount);
}

bool PDFFunc3::isEqual(PDFFunc* other) {
    if (!baseEqual(other))
        return false;
    auto* o = static_cast<PDFFunc3*>(other);
    const int k = partCount();
    if (k != o->partCount() || bounds_.size() != o->bounds_.size() ||
        encode_.size() != o->encode_.size())
        return false;
    for (size_t i = 0; i < encode_.size(); ++i)
        if (std::fabs(encode_[i] - o->encode_[i]) > 0.001)
            return false;
    for (size_t i = 0; i < bounds_.size(); ++i)
        if (std::fabs(bounds_[i] - o->bounds_[i]) > 0.001)
            return false;
    for (int i = 0; i < k; ++i)
        if (!parts_[i]->isEqual(o->parts_[i].get()))
            return false;
    return true;
}

int PDFFunc3::getStopCount() {
    int sum = 0;
    for (const auto& p : parts_)
        sum += p->getStopCount();
    return sum - partCount() + 1;
}

int PDFFunc3::sampleStops(PDFColorStop* table, double x0, double x1, double t0, double t1) {
    const int k = partCount();
    if (k == 0)
        return 0;
    if (x0 < domain_[0])
        x0 = domain_[0];
    if (x1 > domain_[1])
        x1 = domain_[1];
    int rows = 0;
    for (int i = 0; i < k; ++i) {
        const double lower = i == 0 ? x0 : bounds_[i - 1];
        const double upper = i == k - 1 ? x1 : bounds_[i];
        const double span = x1 - x0;
        const double tl = span != 0 ? t0 + (lower - x0) / span * (t1 - t0) : t0;
        const double tu = span != 0 ? t0 + (upper - x0) / span * (t1 - t0) : t1;
        // From the second part on the first row overwrites the shared stop.
        const int start = i == 0 ? 0 : rows - 1;
        const int written =
            parts_[i]->sampleStops(table + start, encode_[2 * i], encode_[2 * i + 1], tl, tu);
        rows = start + written;
    }
    return rows;
}
