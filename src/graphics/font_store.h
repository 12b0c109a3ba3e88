// Charstrings of one Type 1 or CFF font program, found by glyph name (simple fonts) or by code
// or CID (Type0 fonts), with the program's local and global subroutines. The store does not own
// the bytes: every entry points into the font object's program copy, which outlives the store.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object.h"

class CFFReader;

class FontStore : public Object {
public:
    FontStore() = default;
    ~FontStore() override = default;

    // Slots for count glyphs: by name "A".."Z" and "a".."z" have fixed slots 0..51, other names
    // take slot `next` from 52; by code, codes below 256 use their own slot, others from 256.
    enum class GlyphKeys : bool { ByCode, ByName };
    void initGlyphs(int32_t count, GlyphKeys keys);
    void addNamed(const char* name, int32_t nameLength, const uint8_t* data, int32_t length);
    void addCoded(uint32_t code, const uint8_t* data, int32_t length);

    void initSubrs(int32_t count);
    void initGlobalSubrs(int32_t count);
    void setSubr(int32_t index, const uint8_t* data, int32_t length);
    void setGlobalSubr(int32_t index, const uint8_t* data, int32_t length);

    // The charstring's length (0 when absent) and start; dup (may be null) is set only when found.
    int32_t findByName(const char* name, int32_t nameLength, const uint8_t** data, bool* dup) const;
    int32_t findByCode(uint32_t code, const uint8_t** data, bool* dup) const;
    // Local subroutine; beyond the local count, the Font DICT subroutine of the code's glyph.
    int32_t getSubr(int32_t index, const uint8_t** data, uint32_t code) const;
    int32_t getGlobalSubr(int32_t index, const uint8_t** data) const;

    // Fills the store from a CFF program (by glyph name for simple fonts, by CID or glyph
    // index for Type0 fonts).
    void loadCFF(CFFReader& reader, GlyphKeys keys);

    int32_t subrCount() const { return int32_t(_subrs.size()); }
    // Subroutines a charstring of the code can call locally (its Font DICT's for CID fonts).
    int32_t localSubrCount(uint32_t code) const;
    int32_t globalSubrCount() const { return int32_t(_globals.size()); }
    int32_t capacity() const { return int32_t(_slots.size()); }
    int32_t glyphCount() const;
    int charstringType = 1;
    CFFReader* cff = nullptr; // not owned

private:
    struct Slot {
        const char* name = nullptr;
        int32_t nameLength = 0;
        uint32_t code = 0;
        const uint8_t* data = nullptr;
        int32_t length = 0;
        bool duplicate = false;
    };
    struct Piece {
        const uint8_t* data = nullptr;
        int32_t length = 0;
    };
    // Puts the entry in its own slot, or at the next one (slot < 0) after the `fixed` ones. A taken
    // slot, or a next one whose entry before has the same key (name, or code where the entry has
    // no name), marks the entry there a duplicate and stores nothing.
    void place(int32_t slot, int32_t fixed, const Slot& entry);

    // Counts are 32-bit: programs may hold up to 65535 glyphs plus the fixed slots.
    std::vector<Slot> _slots;
    int32_t _next = 0;
    bool _byName = true;
    std::vector<Piece> _subrs;
    std::vector<Piece> _globals;
};
