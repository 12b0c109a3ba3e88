// Document records and the encoding of Cos object handles.
#include "pdf/cos_doc.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/stream_length_repair.h"

namespace fphost {

namespace {

constexpr uint64_t kKindShift = 62;
constexpr uint64_t kKindIndirect = 1;
constexpr uint64_t kKindDirect = 2;
constexpr uint64_t kSerialShift = 40;
constexpr uint64_t kSerialMask = 0xFFFFF;
constexpr uint64_t kNullId = 1;

struct DocRegistry {
    uint32_t nextSerial = 1;
    CosDoc last = nullptr; // the document found last, asked again for nearly every handle
    std::unordered_map<uint32_t, CosDoc> bySerial;
    std::unordered_map<pdf_document*, CosDoc> byEngine;
};

DocRegistry& registry() {
    static DocRegistry r;
    return r;
}

uint64_t kindOf(CosObj obj) {
    return obj.id >> kKindShift;
}

uint32_t serialOf(CosObj obj) {
    return static_cast<uint32_t>((obj.id >> kSerialShift) & kSerialMask);
}

} // namespace

namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// A 64-bit mix whose high bits depend on every bit of the value.
uint64_t mixBits(uint64_t v) {
    v ^= v >> 31;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 27;
    v *= 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

} // namespace

bool DirectSlots::byValue(pdf_obj* obj) {
    // The engine's constant names and booleans are one object a value already.
    if (obj < PDF_LIMIT)
        return false;
    fz_context* ctx = fzContext();
    return pdf_is_int(ctx, obj) || pdf_is_real(ctx, obj) || pdf_is_name(ctx, obj);
}

uint32_t DirectSlots::tagOf(pdf_obj* obj) {
    fz_context* ctx = fzContext();
    uint64_t h = 0;
    if (obj < PDF_LIMIT) {
        h = reinterpret_cast<uintptr_t>(obj) * kGolden;
    } else if (pdf_is_int(ctx, obj)) {
        h = mixBits(static_cast<uint64_t>(pdf_to_int64(ctx, obj)) + 1);
    } else if (pdf_is_real(ctx, obj)) {
        const float f = pdf_to_real(ctx, obj);
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        h = mixBits(bits | (uint64_t{2} << 32));
    } else if (pdf_is_name(ctx, obj)) {
        h = 0xCBF29CE484222325ull; // FNV-1a
        for (const char* c = pdf_to_name(ctx, obj); *c; ++c)
            h = (h ^ static_cast<unsigned char>(*c)) * 0x100000001B3ull;
        h = mixBits(h ^ (uint64_t{3} << 32));
    } else {
        // Engine objects are at least 8-byte aligned; the multiply spreads the rest.
        h = (reinterpret_cast<uintptr_t>(obj) >> 3) * kGolden;
    }
    return static_cast<uint32_t>(h >> 32);
}

bool DirectSlots::same(uint32_t slot, pdf_obj* obj, bool value) const {
    pdf_obj* o = slots_[slot];
    if (o == obj)
        return true;
    if (!value || o < PDF_LIMIT)
        return false;
    fz_context* ctx = fzContext();
    if (pdf_is_int(ctx, obj))
        return pdf_is_int(ctx, o) && pdf_to_int64(ctx, o) == pdf_to_int64(ctx, obj);
    if (pdf_is_real(ctx, obj)) {
        if (!pdf_is_real(ctx, o))
            return false;
        // Bit for bit: 0 and -0 stay apart, as the written file tells them apart.
        const float a = pdf_to_real(ctx, o), b = pdf_to_real(ctx, obj);
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    return pdf_is_name(ctx, o) && std::strcmp(pdf_to_name(ctx, o), pdf_to_name(ctx, obj)) == 0;
}

uint32_t DirectSlots::push(pdf_obj* obj) {
    if (!free_.empty()) {
        const uint32_t slot = free_.back();
        free_.pop_back();
        slots_[slot] = pdf_keep_obj(fzContext(), obj);
        return slot;
    }
    if (slots_.size() >= 0xFFFFFFFEu)
        raise(cosErrGeneral);
    uses_.push_back(0);
    slots_.push_back(pdf_keep_obj(fzContext(), obj));
    return static_cast<uint32_t>(slots_.size() - 1);
}

uint64_t DirectSlots::handOut(pdf_obj* obj) {
    const bool value = byValue(obj);
    const uint32_t tag = tagOf(obj);
    if (4 * (used_ + 1) > 3 * entries_.size())
        grow();
    const size_t mask = entries_.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        Entry& e = entries_[i];
        if (!e.slot) {
            const uint32_t slot = push(obj);
            e = Entry{slot + 1, tag};
            ++used_;
            return idOf(slot);
        }
        if (e.tag == tag && same(e.slot - 1, obj, value))
            return idOf(e.slot - 1);
    }
}

uint64_t DirectSlots::handOutNew(pdf_obj* obj) {
    return idOf(push(obj));
}

void DirectSlots::release(uint64_t id) {
    pdf_obj* o = at(id);
    if (!o || o < PDF_LIMIT || byValue(o))
        return;
    const auto slot = static_cast<uint32_t>(id);
    erase(slot);
    slots_[slot] = nullptr;
    pdf_drop_obj(fzContext(), o);
    // Its handles of this use raise from now on; the next use names the slot apart.
    if (uses_[slot] == UINT8_MAX) {
        ++spent_;
        return;
    }
    ++uses_[slot];
    free_.push_back(slot);
}

void DirectSlots::erase(uint32_t slot) {
    if (entries_.empty())
        return;
    const size_t mask = entries_.size() - 1;
    size_t i = tagOf(slots_[slot]) & mask;
    while (entries_[i].slot != slot + 1) {
        if (!entries_[i].slot)
            return; // a new string, never indexed
        i = (i + 1) & mask;
    }
    // Later entries of the run move back into the gap when their home allows, so lookups never
    // stop early at it.
    for (size_t j = (i + 1) & mask; entries_[j].slot; j = (j + 1) & mask) {
        const size_t h = entries_[j].tag & mask;
        const bool movable = i <= j ? (h <= i || h > j) : (h <= i && h > j);
        if (movable) {
            entries_[i] = entries_[j];
            i = j;
        }
    }
    entries_[i] = Entry{};
    --used_;
}

void DirectSlots::grow() {
    std::vector<Entry> old(std::max<size_t>(64, 2 * entries_.size()));
    old.swap(entries_);
    const size_t mask = entries_.size() - 1;
    for (const Entry& e : old) {
        if (!e.slot)
            continue;
        size_t i = e.tag & mask;
        while (entries_[i].slot)
            i = (i + 1) & mask;
        entries_[i] = e;
    }
}

void DirectSlots::dropAll() {
    fz_context* ctx = fzContext();
    for (pdf_obj* o : slots_)
        pdf_drop_obj(ctx, o);
    slots_.clear();
    uses_.clear();
    free_.clear();
    spent_ = 0;
    entries_.clear();
    used_ = 0;
}

std::unique_ptr<_t_CosDoc> newCosDoc(pdf_document* pdf) {
    auto doc = std::make_unique<_t_CosDoc>();
    doc->pdf = pdf;
    auto& r = registry();
    doc->serial = r.nextSerial++;
    if (r.nextSerial > kSerialMask)
        r.nextSerial = 1; // a million documents later; serials of open documents stay unique
    r.bySerial[doc->serial] = doc.get();
    r.byEngine[pdf] = doc.get();
    return doc;
}

} // namespace fphost

_t_CosDoc::~_t_CosDoc() {
    using namespace fphost;
    auto& r = registry();
    r.bySerial.erase(serial);
    r.byEngine.erase(pdf);
    if (r.last == this)
        r.last = nullptr;
    // Streams still open lose their engine stream now; reading them raises from here on.
    std::set<ASStm> streams;
    streams.swap(openStreams);
    for (ASStm s : streams) {
        auto close = std::move(s->onClose);
        s->onClose = nullptr;
        if (close)
            close();
        s->reader = [](char*, size_t) -> size_t { throw ASHostError(cosErrStreamClosed); };
    }
    fz_context* ctx = fzContext();
    direct.dropAll();
    for (auto& [key, name] : keyNames)
        pdf_drop_obj(ctx, name);
    for (pdf_obj* o : refsByNumber)
        pdf_drop_obj(ctx, o);
    for (auto& [k, o] : refs)
        pdf_drop_obj(ctx, o);
    for (auto& [num, v] : saved.values)
        pdf_drop_obj(ctx, v.value);
    if (pdf)
        forgetStreamLengths(pdf->file);
    fphost::releaseEngineMap(this);
    pdf_drop_document(ctx, pdf);
}

_t_PDDoc::~_t_PDDoc() {
    if (file)
        fphost::ASFileClose(file);
}

void _t_PDDoc::Secret::set(const char* value) {
    explicit_bzero(text.data(), text.size());
    text.clear();
    text.shrink_to_fit();
    // Reserved whole first: the text is never moved, so no copy of it is left behind.
    const size_t n = value ? std::strlen(value) : 0;
    text.reserve(n);
    text.append(value ? value : "", n);
}

_t_PDDoc::Secret::~Secret() {
    explicit_bzero(text.data(), text.size());
}

namespace fphost {

CosDoc cosDocBySerial(uint32_t serial) {
    auto& r = registry();
    if (r.last && r.last->serial == serial)
        return r.last;
    auto it = r.bySerial.find(serial);
    if (it == r.bySerial.end())
        return nullptr;
    r.last = it->second;
    return r.last;
}

CosDoc checkCosDoc(CosDoc doc) {
    if (!doc || cosDocBySerial(doc->serial) != doc)
        raise(genErrBadParm);
    return doc;
}

_t_PDPage* checkPageHeld(PDPage page) {
    if (!page || page->refCount <= 0)
        raise(genErrBadParm);
    checkPDDoc(page->doc);
    return page;
}

_t_PDPage* checkPage(PDPage page) {
    if (checkPageHeld(page)->stale)
        raise(cosErrInvalidObj);
    return page;
}

void refuseHandlesBeforeRenumbering(PDDoc pd) {
    CosDoc doc = pd->cos.get();
    auto& r = registry();
    // Every handle carries its document's serial: a new one leaves the old handles naming no
    // document. What the document keeps by number (references, direct slots) stays right for
    // the handles made from here on.
    r.bySerial.erase(doc->serial);
    if (r.last == doc)
        r.last = nullptr;
    doc->serial = r.nextSerial++;
    if (r.nextSerial > kSerialMask)
        r.nextSerial = 1;
    r.bySerial[doc->serial] = doc;
    for (auto& [num, page] : pd->pages) {
        page->stale = true;
        pd->stalePages.push_back(std::move(page));
    }
    pd->pages.clear();
    // The page order taken before names the old numbers too.
    markPageTreeEdited(doc);
}

CosObj nullHandle() {
    return CosObj{kNullId};
}

bool isNullHandle(CosObj obj) {
    return obj.id == kNullId;
}

CosObj handleOf(CosDoc doc, pdf_obj* obj) {
    fz_context* ctx = fzContext();
    if (!obj)
        return nullHandle();
    bool indirect = pdf_is_indirect(ctx, obj);
    bool isNull = false;
    if (indirect) {
        // Only a reference loads anything: its object may be damaged or missing.
        const long lostBefore = engineLosses().objects;
        fzCall(cosErrGeneral, [&] { isNull = pdf_is_null(ctx, obj); });
        if (engineLosses().objects != lostBefore)
            noteUnreadable(doc, obj);
    } else {
        isNull = pdf_is_null(ctx, obj);
    }
    if (isNull)
        return nullHandle();
    if (indirect) {
        CosDoc owner = doc;
        if (pdf_document* d = pdf_get_indirect_document(ctx, obj)) {
            auto it = registry().byEngine.find(d);
            if (it != registry().byEngine.end())
                owner = it->second;
        }
        uint64_t num = static_cast<uint64_t>(pdf_to_num(ctx, obj)) & 0xFFFFFF;
        uint64_t gen = static_cast<uint64_t>(pdf_to_gen(ctx, obj)) & 0xFFFF;
        return CosObj{(kKindIndirect << kKindShift) | (uint64_t{owner->serial} << kSerialShift) |
                      (gen << 24) | num};
    }
    const uint64_t slot = doc->direct.handOut(obj);
    return CosObj{(kKindDirect << kKindShift) | (uint64_t{doc->serial} << kSerialShift) | slot};
}

CosObj handleOfNew(CosDoc doc, pdf_obj* obj) {
    fz_context* ctx = fzContext();
    if (!obj || obj < PDF_LIMIT || !pdf_is_string(ctx, obj))
        return handleOf(doc, obj);
    const uint64_t slot = doc->direct.handOutNew(obj);
    return CosObj{(kKindDirect << kKindShift) | (uint64_t{doc->serial} << kSerialShift) | slot};
}

CosDoc docOf(CosObj obj) {
    if (isNullHandle(obj))
        return nullptr;
    uint64_t kind = kindOf(obj);
    CosDoc doc =
        (kind == kKindIndirect || kind == kKindDirect) ? cosDocBySerial(serialOf(obj)) : nullptr;
    if (!doc)
        raise(cosErrInvalidObj);
    return doc;
}

pdf_obj* objOf(CosObj obj, CosDoc* docOut) {
    if (docOut)
        *docOut = nullptr;
    if (isNullHandle(obj))
        return nullptr;
    CosDoc doc = docOf(obj);
    if (docOut)
        *docOut = doc;
    const uint64_t low = obj.id & ((uint64_t{1} << kSerialShift) - 1);
    if (kindOf(obj) == kKindDirect) {
        pdf_obj* o = doc->direct.at(low);
        if (!o)
            raise(cosErrInvalidObj);
        return o;
    }
    int num = static_cast<int>(low & 0xFFFFFF);
    int gen = static_cast<int>((low >> 24) & 0xFFFF);
    if (gen == 0 && size_t(num) < doc->refsByNumber.size() && doc->refsByNumber[size_t(num)])
        return doc->refsByNumber[size_t(num)];
    if (auto it = doc->refs.find(low); it != doc->refs.end())
        return it->second;
    pdf_obj* ref = nullptr;
    fzCall(cosErrGeneral, [&] { ref = pdf_new_indirect(fzContext(), doc->pdf, num, gen); });
    // The table stays within the document's own numbers: a reference past them (damage) goes
    // to the map.
    if (gen == 0 && num < pdf_xref_len(fzContext(), doc->pdf)) {
        if (size_t(num) >= doc->refsByNumber.size())
            doc->refsByNumber.resize(size_t(num) + 1 + size_t(num) / 2, nullptr);
        doc->refsByNumber[size_t(num)] = ref;
    } else {
        doc->refs.emplace(low, ref);
    }
    return ref;
}

void noteRepair(PDDoc doc, const std::string& note) {
    doc->flags |= PDDocWasRepaired;
    for (const std::string& n : doc->repairNotes)
        if (n == note)
            return;
    doc->repairNotes.push_back(note);
}

void noteUnreadable(CosDoc doc, pdf_obj* obj) {
    if (doc->pd)
        noteRepair(doc->pd, "object " + std::to_string(pdf_to_num(fzContext(), obj)) +
                                " could not be read (damaged, or nested too deep) and reads as "
                                "null");
}

void markDirty(CosDoc doc) {
    doc->dirty = true;
    ++doc->edits;
    if (doc->pd)
        doc->pd->flags |= PDDocNeedsSave | PDDocIsModified;
}

void markEdited(CosDoc doc, pdf_obj* obj, const char* key) {
    if (doc->pd && editMayMovePages(doc->pd, obj, key)) {
        ++doc->treeEdits;
        releaseEngineMap(doc);
    }
    markDirty(doc);
}

void markPageTreeEdited(CosDoc doc) {
    ++doc->treeEdits;
    ++doc->edits;
    releaseEngineMap(doc);
}

void releaseEngineMap(CosDoc doc) {
    if (!doc->engineMapHeld)
        return;
    doc->engineMapHeld = false;
    pdf_drop_page_tree(fzContext(), doc->pdf);
}

} // namespace fphost
