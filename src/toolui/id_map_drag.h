// The "IdMap" drag data of the tool windows: a document ("Doc", its index in the window's
// document container) or one of its pages ("Ord", 1-based; 0 for the whole document) dragged
// within the process. The data carries the values themselves and the token of the live drag,
// never an address: a drop target reads it only while that drag runs, so data from elsewhere or
// from a finished drag is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

struct IdMapDragData {
    int32_t doc = -1;
    int32_t ord = 0;
    uint64_t token = 0;
};

class IdMapDrag {
public:
    static constexpr const char* kFormat = "IdMap";

    // A drag begins: the token its data carries. Ends with End (or the next Begin).
    static uint64_t Begin() {
        live_ = ++counter_;
        return live_;
    }
    static void End(uint64_t token) {
        if (token == live_)
            live_ = 0;
    }
    static bool IsLive(uint64_t token) { return token != 0 && token == live_; }

    static IdMapDragData Make(int32_t doc, int32_t ord, uint64_t token) {
        IdMapDragData d;
        d.doc = doc;
        d.ord = ord;
        d.token = token;
        return d;
    }
    // The node map ("Doc", "Ord") of data of the live drag; false for anything else.
    static bool Read(const void* data, size_t size, std::map<std::wstring, int>& out) {
        if (!data || size != sizeof(IdMapDragData))
            return false;
        IdMapDragData d;
        std::memcpy(&d, data, sizeof d);
        if (!IsLive(d.token) || d.doc < 0 || d.ord < 0)
            return false;
        out[L"Doc"] = d.doc;
        out[L"Ord"] = d.ord;
        return true;
    }

private:
    static inline uint64_t counter_ = 0;
    static inline uint64_t live_ = 0;
};
