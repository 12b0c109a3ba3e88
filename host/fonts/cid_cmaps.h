// The predefined CJK CMaps of the system's CMap folder (Debian's poppler-data): codes to CIDs
// for the CMaps a page names, and each collection's CIDs to Unicode ("Adobe-Japan1-UCS2" ...).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace fphost {

class HostCMap {
public:
    // Reads the CMap of that name (and the CMaps it uses); false for a name that is not a plain
    // file name, a CMap the folder lacks or one that does not read.
    bool load(const std::string& name);

    // The CIDs of the codes of the bytes, split by the codespace ranges (a byte that starts no
    // code gives CID 0 and is passed over).
    std::vector<uint32_t> decode(const uint8_t* bytes, size_t length) const;

    const std::string& ordering() const { return ordering_; }
    int supplement() const { return supplement_; }
    int writingMode() const { return writingMode_; }

    struct Range {
        int bytes;
        uint32_t lo, hi;
        uint32_t value;
    };
    // The mapping entries in file order (a CMap's parents first); later entries win.
    const std::vector<Range>& entries() const { return cids_; }

private:
    bool read(const std::string& name, int depth);
    bool inCodeSpace(const uint8_t* code, int n) const;

    std::vector<Range> spaces_;  // value unused; lo and hi hold the bytes of each end
    std::vector<Range> cids_;    // later entries win
    std::string ordering_;
    int supplement_ = 0;
    int writingMode_ = 0;
};

// The Unicode character of each CID of the collection ("Japan1", "GB1", "CNS1", "Korea1"), from
// the collection's UCS2 table; empty when the folder lacks it.
const std::unordered_map<uint32_t, uint32_t>& cidToUnicode(const std::string& ordering);

// The folder of the predefined CMaps, one subfolder per collection.
const std::string& cmapFolder();

} // namespace fphost
