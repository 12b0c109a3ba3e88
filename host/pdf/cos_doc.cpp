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

size_t SlotIndex::home(const pdf_obj* obj) const {
    // Engine objects are at least 8-byte aligned; the multiply spreads the rest over the top bits.
    const uint64_t h = (reinterpret_cast<uintptr_t>(obj) >> 3) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & (entries_.size() - 1);
}

uint64_t SlotIndex::find(const pdf_obj* obj) const {
    if (entries_.empty())
        return kNone;
    const size_t mask = entries_.size() - 1;
    for (size_t i = home(obj);; i = (i + 1) & mask) {
        if (entries_[i].obj == obj)
            return entries_[i].slot;
        if (!entries_[i].obj)
            return kNone;
    }
}

uint64_t SlotIndex::findOrAdd(const pdf_obj* obj, uint64_t next) {
    if (4 * (used_ + 1) > 3 * entries_.size())
        grow();
    const size_t mask = entries_.size() - 1;
    for (size_t i = home(obj);; i = (i + 1) & mask) {
        if (entries_[i].obj == obj)
            return entries_[i].slot;
        if (!entries_[i].obj) {
            entries_[i] = Entry{obj, next};
            ++used_;
            return next;
        }
    }
}

void SlotIndex::erase(const pdf_obj* obj) {
    if (entries_.empty())
        return;
    const size_t mask = entries_.size() - 1;
    size_t i = home(obj);
    while (entries_[i].obj != obj) {
        if (!entries_[i].obj)
            return;
        i = (i + 1) & mask;
    }
    // Later entries of the run move back into the gap when their home allows, so lookups never
    // stop early at it.
    for (size_t j = (i + 1) & mask; entries_[j].obj; j = (j + 1) & mask) {
        const size_t h = home(entries_[j].obj);
        const bool movable = i <= j ? (h <= i || h > j) : (h <= i && h > j);
        if (movable) {
            entries_[i] = entries_[j];
            i = j;
        }
    }
    entries_[i] = Entry{};
    --used_;
}

void SlotIndex::grow() {
    std::vector<Entry> old(std::max<size_t>(64, 2 * entries_.size()));
    old.swap(entries_);
    const size_t mask = entries_.size() - 1;
    for (const Entry& e : old) {
        if (!e.obj)
            continue;
        size_t i = home(e.obj);
        while (entries_[i].obj)
            i = (i + 1) & mask;
        entries_[i] = e;
    }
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
    for (pdf_obj* o : slots)
        pdf_drop_obj(ctx, o);
    for (pdf_obj* o : refsByNumber)
        pdf_drop_obj(ctx, o);
    for (auto& [k, o] : refs)
        pdf_drop_obj(ctx, o);
    for (auto& [num, v] : saved.values)
        pdf_drop_obj(ctx, v.value);
    if (pdf)
        forgetStreamLengths(pdf->file);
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

_t_PDPage* checkPage(PDPage page) {
    if (!page || page->refCount <= 0)
        raise(genErrBadParm);
    checkPDDoc(page->doc);
    return page;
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
    const uint64_t slot = doc->slotOf.findOrAdd(obj, doc->slots.size());
    if (slot == doc->slots.size())
        doc->slots.push_back(pdf_keep_obj(ctx, obj));
    return CosObj{(kKindDirect << kKindShift) | (uint64_t{doc->serial} << kSerialShift) | slot};
}

CosObj handleOfNew(CosDoc doc, pdf_obj* obj) {
    fz_context* ctx = fzContext();
    if (!obj || obj < PDF_LIMIT || pdf_is_indirect(ctx, obj) || pdf_is_dict(ctx, obj) ||
        pdf_is_array(ctx, obj))
        return handleOf(doc, obj);
    const uint64_t slot = doc->slots.size();
    doc->slots.push_back(pdf_keep_obj(ctx, obj));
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
        if (low >= doc->slots.size() || !doc->slots[low])
            raise(cosErrInvalidObj);
        return doc->slots[low];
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
    if (doc->pd && editMayMovePages(doc->pd, obj, key))
        ++doc->treeEdits;
    markDirty(doc);
}

void markPageTreeEdited(CosDoc doc) {
    ++doc->treeEdits;
    ++doc->edits;
}

} // namespace fphost
