#include "pdf/cos/pdf_map_user.h"

#include <vector>

namespace {

std::vector<void*>& slots() {
    static std::vector<void*> s;
    return s;
}

} // namespace

PDFMapUser::PDFMapUser(void* pointer) {
    slots().push_back(pointer);
    value_ = static_cast<ASInt32>(slots().size());
}

PDFMapUser::~PDFMapUser() {
    auto& s = slots();
    if (value_ >= 1 && value_ <= static_cast<ASInt32>(s.size()))
        s[value_ - 1] = nullptr;
    while (!s.empty() && !s.back())
        s.pop_back();
}

void* PDFMapUser::get(ASInt32 value) {
    const auto& s = slots();
    return value >= 1 && value <= static_cast<ASInt32>(s.size()) ? s[value - 1] : nullptr;
}
