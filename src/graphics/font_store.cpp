/*
 * Stores a font's glyph programs and subroutines for lookup by name or by numeric code, one kind
 * of key at a time. The glyph table starts with directly indexed slots, for single letters or for
 * codes below 256; other glyphs are appended behind them and found by linear search. Names and
 * program bytes are kept as pointers, so the caller's memory must outlive their use. initGlyphs
 * must size the table before glyphs are added; loadCFF runs the whole sequence from a reader.
 */
#include "graphics/font_store.h"

#include <cstring>

#include "graphics/cff_reader.h"

namespace {

constexpr int32_t NAMED_FIXED = 52;
constexpr int32_t CODED_FIXED = 256;

// Maps A to Z to 0..25 and a to z to 26..51, so 'c' gives 28; -1 sends other names to the appended
// part.
int32_t letterSlot(const char* name, int32_t length) {
    if (length != 1)
        return -1;
    const char c = name[0];
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return 26 + (c - 'a');
    return -1;
}

bool sameName(const char* a, int32_t la, const char* b, int32_t lb) {
    return la == lb && a && b && std::memcmp(a, b, size_t(la)) == 0;
}

} // namespace

// Drops earlier glyphs and reserves count slots beyond the fixed ones, so all fit even if none has
// a fixed slot: 10 named glyphs give 62 slots, with appending from 52.
void FontStore::initGlyphs(int32_t count, GlyphKeys keys) {
    const bool byName = keys == GlyphKeys::ByName;
    if (count < 0)
        count = 0;
    _byName = byName;
    _next = byName ? NAMED_FIXED : CODED_FIXED;
    _slots.assign(size_t(count) + size_t(_next), Slot());
}

int32_t FontStore::glyphCount() const {
    int32_t n = 0;
    for (const Slot& s : _slots)
        n += s.length != 0 ? 1 : 0;
    return n;
}

void FontStore::place(int32_t slot, int32_t fixed, const Slot& entry) {
    const bool atNext = slot < 0;
    if (atNext)
        slot = _next;
    if (slot >= capacity())
        return;
    Slot& s = _slots[size_t(slot)];
    // Length 0 marks a free slot, which is why both adders refuse empty data. In a taken slot the
    // first program stays and the repeat only sets the flag.
    if (s.length != 0) {
        s.duplicate = true;
        return;
    }
    // The comparison is with the last appended entry alone, so it catches repeats that arrive in a
    // row. The test on _next keeps it off the fixed slots while nothing has been appended.
    if (atNext && _next > fixed) {
        Slot& prev = _slots[size_t(_next - 1)];
        if (entry.name ? sameName(prev.name, prev.nameLength, entry.name, entry.nameLength)
                       : prev.code == entry.code) {
            prev.duplicate = true;
            return;
        }
    }
    s.name = entry.name;
    s.nameLength = entry.nameLength;
    s.code = entry.code;
    s.data = entry.data;
    s.length = entry.length;
    if (atNext)
        ++_next;
}

void FontStore::addNamed(const char* name, int32_t nameLength, const uint8_t* data,
                         int32_t length) {
    if (!name || nameLength <= 0 || !data || length <= 0)
        return;
    place(letterSlot(name, nameLength), NAMED_FIXED,
          {.name = name, .nameLength = nameLength, .data = data, .length = length});
}

void FontStore::addCoded(uint32_t code, const uint8_t* data, int32_t length) {
    if (!data || length <= 0)
        return;
    // Code 65 goes to slot 65, while code 300 is appended from slot 256 on, with its code stored
    // for the search.
    place(code >= uint32_t(CODED_FIXED) ? -1 : int32_t(code), CODED_FIXED,
          {.code = code, .data = data, .length = length});
}

void FontStore::initSubrs(int32_t count) {
    _subrs.assign(size_t(count > 0 ? count : 0), Piece());
}

void FontStore::initGlobalSubrs(int32_t count) {
    _globals.assign(size_t(count > 0 ? count : 0), Piece());
}

void FontStore::setSubr(int32_t index, const uint8_t* data, int32_t length) {
    if (index >= 0 && index < subrCount())
        _subrs[size_t(index)] = Piece{data, length > 0 ? length : 0};
}

void FontStore::setGlobalSubr(int32_t index, const uint8_t* data, int32_t length) {
    if (index >= 0 && index < globalSubrCount())
        _globals[size_t(index)] = Piece{data, length > 0 ? length : 0};
}

// The result is the program's length; 0 means not found and leaves data and dup untouched.
int32_t FontStore::findByName(const char* name, int32_t nameLength, const uint8_t** data,
                              bool* dup) const {
    if (!name || !_byName || _slots.empty())
        return 0;
    const Slot* found = nullptr;
    const int32_t fixed = letterSlot(name, nameLength);
    if (fixed >= 0) {
        found = &_slots[size_t(fixed)];
    } else {
        for (int32_t i = NAMED_FIXED; i < _next; ++i) {
            const Slot& s = _slots[size_t(i)];
            if (sameName(s.name, s.nameLength, name, nameLength)) {
                found = &s;
                break;
            }
        }
    }
    // A fixed slot exists even for a letter the font lacks, so its length decides.
    if (!found || found->length == 0)
        return 0;
    *data = found->data;
    if (dup)
        *dup = found->duplicate;
    return found->length;
}

int32_t FontStore::findByCode(uint32_t code, const uint8_t** data, bool* dup) const {
    if (_byName || _slots.empty())
        return 0;
    const Slot* found = nullptr;
    if (code < uint32_t(CODED_FIXED)) {
        found = &_slots[size_t(code)];
    } else {
        for (int32_t i = CODED_FIXED; i < _next; ++i) {
            if (_slots[size_t(i)].code == code) {
                found = &_slots[size_t(i)];
                break;
            }
        }
    }
    if (!found || found->length == 0)
        return 0;
    *data = found->data;
    if (dup)
        *dup = found->duplicate;
    return found->length;
}

// The store's own table serves the indices it covers; a higher one goes to the font dictionary the
// reader assigns to the glyph, which is what code is for.
int32_t FontStore::getSubr(int32_t index, const uint8_t** data, uint32_t code) const {
    if (index < 0)
        return 0;
    if (index < subrCount()) {
        const Piece& p = _subrs[size_t(index)];
        *data = p.data;
        return p.data ? p.length : 0;
    }
    if (!cff || !cff->hasFDArray())
        return 0;
    return cff->fdSubr(cff->fdOfGlyph(code), index, data);
}

int32_t FontStore::getGlobalSubr(int32_t index, const uint8_t** data) const {
    if (index < 0 || index >= globalSubrCount())
        return 0;
    const Piece& p = _globals[size_t(index)];
    *data = p.data;
    return p.data ? p.length : 0;
}

// The font dictionary's count is used only while the store's own table is empty.
int32_t FontStore::localSubrCount(uint32_t code) const {
    if (subrCount() > 0 || !cff || !cff->hasFDArray())
        return subrCount();
    return cff->fdSubrCount(cff->fdOfGlyph(code));
}

void FontStore::loadCFF(CFFReader& reader, GlyphKeys keys) {
    const bool byName = keys == GlyphKeys::ByName;
    const CFFIndex& glyphs = reader.charStrings();
    initGlyphs(int32_t(glyphs.count()), keys);
    for (uint32_t g = 0; g < glyphs.count(); ++g) {
        const uint8_t* data = nullptr;
        const int32_t length = glyphs.entry(g, &data);
        if (byName) {
            const char* name = nullptr;
            int32_t nameLength = 0;
            if (reader.sidString(reader.sidOfGlyph(g), &name, &nameLength) && nameLength > 0)
                addNamed(name, nameLength, data, length);
        } else {
            // CID-keyed fonts are stored under the value from sidOfGlyph, others under the glyph
            // index.
            addCoded(reader.cidKeyed ? reader.sidOfGlyph(g) : g, data, length);
        }
    }
    const CFFIndex& subrs = reader.localSubrs();
    initSubrs(subrs.valid() ? int32_t(subrs.count()) : 0);
    for (int32_t i = 0; i < subrCount(); ++i) {
        const uint8_t* data = nullptr;
        const int32_t length = subrs.entry(uint32_t(i), &data);
        setSubr(i, data, length);
    }
    const CFFIndex& globals = reader.globalSubrs();
    initGlobalSubrs(globals.valid() ? int32_t(globals.count()) : 0);
    for (int32_t i = 0; i < globalSubrCount(); ++i) {
        const uint8_t* data = nullptr;
        const int32_t length = globals.entry(uint32_t(i), &data);
        setGlobalSubr(i, data, length);
    }
    charstringType = reader.charstringType;
    // Only the address is kept, so the reader must stay alive while getSubr or localSubrCount may
    // turn to it.
    cff = &reader;
}
