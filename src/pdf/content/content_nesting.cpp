/*
 * Keeps the chain of streams being drawn and refuses one that is already in it or that would nest
 * too deep, leaving the reason in text_. Each successful enter needs one leave; a refused one adds
 * nothing and must not be matched.
 */
#include "pdf/content/content_nesting.h"

std::string ContentNesting::tooDeepText() {
    return "Number of nested Form XObjects is exceeding the limit of " +
           std::to_string(kMaxLevel + 1);
}

std::string ContentNesting::cycleText(const std::vector<std::string>& labels) {
    std::string text = "The content draws itself in a loop: " +
                       (labels.empty() ? std::string("a form") : labels[0]) + " draws itself";
    for (size_t i = 1; i < labels.size(); ++i)
        text += (i == 1 ? " through " : ", ") + labels[i];
    return text;
}

bool ContentNesting::enter(CosObj stream, const std::string& label) {
    for (size_t i = 0; i < chain_.size(); ++i) {
        if (!CosObjEqual(chain_[i].stream, stream))
            continue;
        std::vector<std::string> labels;
        // The loop starts at the repeated stream: with A, B, C open, entering B gives "B draws
        // itself through C".
        for (size_t j = i; j < chain_.size(); ++j)
            labels.push_back(chain_[j].label);
        text_ = cycleText(labels);
        return false;
    }
    if (level() >= kMaxLevel) {
        text_ = tooDeepText();
        return false;
    }
    chain_.push_back({stream, label});
    return true;
}

void ContentNesting::leave() {
    if (!chain_.empty())
        chain_.pop_back();
}
