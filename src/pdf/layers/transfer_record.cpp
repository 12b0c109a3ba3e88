/*
 * Reads the transfer functions out of an ExtGState's TR and HT entries and applies them to colour
 * values or turns them into byte tables. The constructor fills the four process entries from TR,
 * lets halftone components override them or append spot entries, and then measures which functions
 * are linear. Callers first turn a colour space into entry indices with mapComponents and pass
 * these to the other methods, where an index of -1 stands for a component that stays unchanged.
 * TransferRecordList hands out one shared record for equal settings, so functions and tables are
 * built once per setting.
 */
#include "pdf/layers/transfer_record.h"

#include <cmath>

#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/pdf_obj_set.h"

namespace {

const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};

bool isFunctionObject(CosObj o) {
    const CosType t = CosObjGetType(o);
    return t == CosDict || t == CosStream;
}

// Two entries set the same thing: equal objects, or both absent or named.
bool sameSetting(CosObj a, CosObj b) {
    const CosType ta = CosObjGetType(a), tb = CosObjGetType(b);
    if ((ta == CosNull || ta == CosName) && (tb == CosNull || tb == CosName))
        return true;
    return pdfObjEqual(a, b);
}

int processIndex(ASAtom colorant) {
    for (int i = 0; i < 4; ++i)
        if (colorant == ASAtomFromString(kProcess[i]))
            return i;
    return -1;
}

} // namespace

TransferRecord::TransferRecord(const PDFGSExtParams& part) : part_(part) {
    CosObj ht = part.object(PDFGSExtParams::kHT);
    PDFObjSet components(ASAtomFromString("Halftone"), 4);
    // A named or absent halftone leaves the set empty, and TR alone decides.
    if (isFunctionObject(ht))
        PDFHalftone(ASAtomNull, ht).collectComponents(components);
    entries_.resize(4);
    for (int i = 0; i < 4; ++i)
        entries_[i].colorant = ASAtomFromString(kProcess[i]);
    CosObj tr = part.object(PDFGSExtParams::kTR);
    // A single function is stored under Black only; functionIndexFor leads the other process
    // colorants to it, because their own entries stay empty.
    if (isFunctionObject(tr)) {
        entries_[3].function.reset(PDFFunc::create(tr));
    } else if (CosObjGetType(tr) == CosArray && CosArrayLength(tr) == 4) {
        for (int i = 0; i < 4; ++i) {
            CosObj f = CosArrayGet(tr, i);
            if (isFunctionObject(f))
                entries_[i].function.reset(PDFFunc::create(f));
        }
    }
    for (int c = 0; c < components.count(); ++c) {
        PDFResObj* h = components.at(c);
        CosObj tf = CosObjGetType(h->object()) == CosDict || CosObjGetType(h->object()) == CosStream
                        ? CosDictGet(h->object(), ASAtomFromString("TransferFunction"))
                        : CosNewNull();
        // A component's own function takes precedence over TR, so this loop must run after TR was
        // read. A process component without one keeps what TR gave it.
        std::unique_ptr<PDFFunc> f(isFunctionObject(tf) ? PDFFunc::create(tf) : nullptr);
        const int p = processIndex(h->name());
        if (p >= 0) {
            if (f)
                entries_[p].function = std::move(f);
            continue;
        }
        // A spot component gets an entry even without a function. indexForColorant then finds it
        // by name and the ink stays unchanged, instead of falling back to Default or Black.
        Entry e;
        e.colorant = h->name();
        e.function = std::move(f);
        entries_.push_back(std::move(e));
    }
    // An invalid function is dropped here, so the rest of the class can take a non-null function
    // as usable. A curve that is not linear keeps the end values 0 and 1, which is why isIdentity
    // must look at the linear flag as well.
    for (Entry& e : entries_) {
        if (e.function && !e.function->isValid())
            e.function.reset();
        if (!e.function)
            continue;
        double a = 0, b = 1;
        e.linear = e.function->isLinear(&a, &b);
        e.atZero = e.linear ? a : 0;
        e.atOne = e.linear ? b : 1;
    }
}

TransferRecord::~TransferRecord() = default;

bool TransferRecord::matches(const PDFGSExtParams& part) const {
    return sameSetting(part_.object(PDFGSExtParams::kTR), part.object(PDFGSExtParams::kTR)) &&
           sameSetting(part_.object(PDFGSExtParams::kHT), part.object(PDFGSExtParams::kHT));
}

// The result is 3 even when Black has no function either; getFunction then gives null and the
// component passes through.
int TransferRecord::functionIndexFor(int process) const {
    return valid(process) && entries_[process].function ? process : 3;
}

int TransferRecord::indexForColorant(ASAtom colorant) const {
    const int p = processIndex(colorant);
    if (p >= 0)
        return functionIndexFor(p);
    // Spot entries start at 4, behind the process colorants. The ink's own name is searched to the
    // end before Default is tried, so the order of the halftone's components does not matter.
    for (int i = 4; i < count(); ++i)
        if (entries_[i].colorant == colorant)
            return i;
    const ASAtom fallback = ASAtomFromString("Default");
    for (int i = 4; i < count(); ++i)
        if (entries_[i].colorant == fallback)
            return i;
    // Without a screen of its own a spot ink prints through the state's transfer function for
    // all components, as the RIP applies it.
    return entries_[3].function ? 3 : -1;
}

int TransferRecord::mapComponents(PDFCSpace& space, int* indices) {
    switch (space.kind()) {
    case PDFCSpace::kIndexed:
    case PDFCSpace::kPattern: {
        PDFCSpace base;
        // The base may not be Indexed or Pattern itself, so the recursion ends after one step.
        if (!space.getAlternate(base) || base.kind() == PDFCSpace::kUnset ||
            base.kind() == PDFCSpace::kIndexed || base.kind() == PDFCSpace::kPattern)
            return -1;
        return mapComponents(base, indices);
    }
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        ASAtom names[PDFCSpace::kMaxComponents];
        const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
        if (!space.getColorants(names))
            return -1;
        for (int i = 0; i < n; ++i)
            indices[i] = indexForColorant(names[i]);
        return n;
    }
    default:
        break;
    }
    if (space.kind() == PDFCSpace::kUnset)
        return -1;
    if (space.isGray()) {
        // Gray is driven by the Black entry, while RGB and Lab below take the Cyan, Magenta and
        // Yellow entries for their components 0 to 2.
        indices[0] = functionIndexFor(3);
        return 1;
    }
    if (space.isRGB() || space.isCMYK() || space.isLab()) {
        const int n = space.components();
        for (int i = 0; i < n; ++i)
            indices[i] = functionIndexFor(i);
        return n;
    }
    return -1;
}

PDFFunc* TransferRecord::getFunction(int index) const {
    return valid(index) ? entries_[index].function.get() : nullptr;
}

// An index out of range, such as the -1 of an ink without a function, counts as identity.
bool TransferRecord::isIdentity(int index) const {
    if (!valid(index) || !entries_[index].function)
        return true;
    const Entry& e = entries_[index];
    return e.linear && e.atZero == 0 && e.atOne == 1;
}

bool TransferRecord::isIdentityFor(int n, const int* indices) const {
    for (int i = 0; i < n; ++i)
        if (!isIdentity(indices[i]))
            return false;
    return true;
}

// Either pointer may be null. Without an entry the answer is the straight line from 0 to 1, in
// keeping with isIdentity.
bool TransferRecord::getLinear(int index, double* atZero, double* atOne) const {
    const bool in = valid(index);
    if (atZero)
        *atZero = in ? entries_[index].atZero : 0;
    if (atOne)
        *atOne = in ? entries_[index].atOne : 1;
    return !in || entries_[index].linear;
}

bool TransferRecord::isLinearFor(int n, const int* indices) const {
    for (int i = 0; i < n; ++i)
        if (!getLinear(indices[i], nullptr, nullptr))
            return false;
    return true;
}

bool TransferRecord::canApplyTo(PDFCSpace& space) {
    switch (space.kind()) {
    case PDFCSpace::kIndexed:
    case PDFCSpace::kLab:
    case PDFCSpace::kUnset:
        return false;
    // A Pattern space qualifies only when it carries colour components, since otherwise there are
    // no values to change.
    case PDFCSpace::kPattern:
        return space.components() > 0;
    default:
        return !space.isLab();
    }
}

bool TransferRecord::isSubtractive(PDFCSpace& space) {
    switch (space.kind()) {
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN:
        return true;
    case PDFCSpace::kIndexed:
    case PDFCSpace::kPattern: {
        if (space.kind() == PDFCSpace::kPattern && space.components() == 0)
            return false;
        PDFCSpace base;
        if (!space.getAlternate(base) || base.kind() == PDFCSpace::kIndexed ||
            base.kind() == PDFCSpace::kPattern)
            return false;
        // Indexed and Pattern values are judged by the space beneath them, one level deep.
        return isSubtractive(base);
    }
    default:
        return space.isCMYK();
    }
}

bool TransferRecord::apply(int n, const int* indices, bool subtractive, const double* in,
                           double* out) {
    // Copying first lets components without a function pass through, and the loop below then works
    // on out alone, so out may be in.
    for (int i = 0; i < n; ++i)
        out[i] = in[i];
    for (int i = 0; i < n; ++i) {
        PDFFunc* f = getFunction(indices[i]);
        if (!f)
            continue;
        // With f(x) = x * x, a tint of 0.25 goes in as 0.75, comes back as 0.5625 and is stored as
        // 0.4375; an additive 0.25 would become 0.0625. When an evaluation fails, the components
        // before it have already been changed in out.
        double x = subtractive ? 1 - out[i] : out[i];
        double y[PDFFunc::kMaxValues];
        if (!f->evaluate(&x, y))
            return false;
        out[i] = subtractive ? 1 - y[0] : y[0];
    }
    return true;
}

int TransferRecord::sampleTablesFor(PDFCSpace& space, int* indices, const ASUns8** tables) {
    const int n = mapComponents(space, indices);
    // Zero covers both an unsupported space and one whose functions are all identities, so the
    // caller can skip the samples in either case.
    if (n <= 0 || isIdentityFor(n, indices))
        return 0;
    for (int i = 0; i < n; ++i)
        tables[i] = isIdentity(indices[i]) ? nullptr : getSampleTable(indices[i]);
    return n;
}

const ASUns8* TransferRecord::getSampleTable(int index) {
    if (!valid(index) || !entries_[index].function)
        return nullptr;
    Entry& e = entries_[index];
    // Built on the first request and owned by the entry, so the pointer holds as long as the
    // record. A failed build is not remembered and is tried again on the next call.
    if (!e.table) {
        auto table = std::make_unique<std::array<ASUns8, 256>>();
        if (!e.function->makeTable256(table->data()))
            return nullptr;
        e.table = std::move(table);
    }
    return e.table->data();
}

TransferRecordList::TransferRecordList(int capacity) {
    records_.reserve(capacity <= 0 ? 10 : static_cast<size_t>(capacity));
}

TransferRecord* TransferRecordList::findOrAdd(const PDFGSExtParams* part) {
    if (!part)
        return nullptr;
    // The search comes before the transfer test, so a setting already recorded is returned at
    // once. Records are held by pointer and keep their address when the vector grows.
    for (auto it = records_.rbegin(); it != records_.rend(); ++it)
        if ((*it)->matches(*part))
            return it->get();
    if (!part->hasTransfer(HalftoneTransfer::Counted))
        return nullptr;
    records_.push_back(std::make_unique<TransferRecord>(*part));
    return records_.back().get();
}
