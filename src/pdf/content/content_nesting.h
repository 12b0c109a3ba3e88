// ContentNesting: the chain of content streams one walk is inside (forms, tiling pattern cells,
// Type 3 glyphs, soft masks, annotation appearances, each drawn from the one before) and the
// one bound every walk keeps to: at most kMaxLevel of them nest inside a page, and a stream
// drawn again while it is being drawn (a form that paints itself, A paints B paints A) is a
// cycle. Past either the walk stops with the same text, so every engine that reads content
// refuses such a page with one message.
#pragma once

#include <string>
#include <vector>

#include "fpsdk/calls.h"

class ContentNesting {
public:
    // Forms (and what nests like them) inside the page; the page itself is level 0.
    static constexpr int kMaxLevel = 39;

    // The text past the bound: "Number of nested Form XObjects is exceeding the limit of 40".
    static std::string tooDeepText();
    // The text of a cycle, naming it: labels[0] is the stream drawn again, the rest what lies
    // between it and its second drawing ("The content draws itself in a loop: /A draws itself
    // through /B").
    static std::string cycleText(const std::vector<std::string>& labels);

    // Enters the stream under a label (its resource name, "the appearance of annotation 2",
    // ...); false, with text() set, when it is being drawn already or nests too deep.
    bool enter(CosObj stream, const std::string& label);
    // Leaves the innermost stream entered.
    void leave();
    int level() const { return static_cast<int>(chain_.size()); }
    const std::string& text() const { return text_; }

private:
    struct Entered {
        CosObj stream;
        std::string label;
    };
    std::vector<Entered> chain_;
    std::string text_;
};
