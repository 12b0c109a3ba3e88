// Output context of the object writer tests: process inks only (cyan, magenta, yellow, black),
// the line state saved and restored with the output state, and a count of open saves.
#pragma once

#include <vector>

#include "graphics/obj_output_context.h"
#include "pdf/content/pdf_gstate.h"

namespace graphicstest {

// Answers the output context's questions with constants and keeps real state only for the line
// settings. saveState pushes a copy of line and restoreState brings the latest copy back, so
// saves() returns to 0 once the calls balance. The object in st is handed out by reference and is
// not part of that stack. Members are public, so a test can set or inspect the state directly.
class ProcessContext : public ObjOutputContext {
public:
    ObjOutputState st;
    PDFLineState line;
    std::vector<PDFLineState> saved;

    ProcessContext() {
        line.reset();
        // Cleared after reset, so that no value reset leaves in the mask remains.
        line.unsetMask = 0;
    }
    int saves() const { return int(saved.size()); }

    ObjOutputState& state() override { return st; }
    PDFLineState& lineState() override { return line; }
    bool saveState() override {
        saved.push_back(line);
        return true;
    }
    void restoreState() override {
        // A restore without a matching save leaves line as it is; back() on an empty vector would
        // be undefined.
        if (saved.empty())
            return;
        line = saved.back();
        saved.pop_back();
    }
    int32_t inkCount() const override { return 4; }
    const char* inkName(int32_t i) const override {
        // The order matches processPositions, and i must be 0 to 3, below inkCount(), as it is not
        // checked.
        static const char* names[] = {"Cyan", "Magenta", "Yellow", "Black"};
        return names[i];
    }
    const char* inkSpaceName(int32_t) const override { return nullptr; }
    void processPositions(int32_t p[4]) const override { p[0] = 0, p[1] = 1, p[2] = 2, p[3] = 3; }
    bool processOnly() const override { return true; }
    bool overprintStates(ExtGStatePairs) override { return true; }
    const char* overprintName(bool on) const override { return on ? "go1" : "go0"; }
    const char* overprintModeName(bool m1) const override { return m1 ? "go3" : "go2"; }
    const char* colourSpaceFor(const int16_t*, double*, int32_t*, bool, bool, bool,
                               bool*) override {
        return nullptr;
    }
    const char* processSpace(int32_t) override { return "csP"; }
};

} // namespace graphicstest
