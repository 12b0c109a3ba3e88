/*
 * Keeps a single record of the running drag, which Begin replaces, Find compares with the offered
 * bytes and End clears; nothing locks it, so the calls belong on one thread.
 */
#include "barcode_editor/barcode_drag.h"

#include <unistd.h>

#include <random>

namespace {

struct BarcodeDragState {
    BarcodeDrag::Token running;
    const BarcodeData* barcode = nullptr;
    uint64_t next = 0;
};

BarcodeDragState& barcodeDragState() {
    static BarcodeDragState state;
    return state;
}

// A number of this process that another process cannot guess from its id alone.
uint64_t barcodeDragProcess() {
    static const uint64_t value = [] {
        std::random_device rd;
        return (uint64_t(rd()) << 32) ^ uint64_t(rd()) ^ uint64_t(getpid());
    }();
    return value;
}

} // namespace

namespace BarcodeDrag {

Token Begin(const BarcodeData* barcode) {
    BarcodeDragState& s = barcodeDragState();
    // Serials count from 1, so a default Token does not name a first drag; a second Begin makes
    // the earlier token stale.
    s.running = {barcodeDragProcess(), ++s.next};
    s.barcode = barcode;
    return s.running;
}

const BarcodeData* Find(const void* bytes, size_t size) {
    BarcodeDragState& s = barcodeDragState();
    if (!bytes || size != sizeof(Token) || !s.barcode)
        return nullptr;
    Token t;
    // Copied out because the bytes may not be aligned for a Token.
    std::memcpy(&t, bytes, sizeof t);
    if (t.process != s.running.process || t.serial != s.running.serial)
        return nullptr;
    return s.barcode;
}

void End(const Token& token) {
    BarcodeDragState& s = barcodeDragState();
    // A late End with serial 1 while serial 2 runs leaves the newer drag in place.
    if (token.process == s.running.process && token.serial == s.running.serial) {
        s.barcode = nullptr;
        s.running = Token{};
    }
}

} // namespace BarcodeDrag
