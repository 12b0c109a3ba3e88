/*
 * Collects messages, each with a severity, a code and its text in a narrow and a wide form. The
 * adding methods prepare both forms and meet in add, which either raises a matching older entry or
 * appends a new one. The error and warning totals are kept in step with the entries, so every
 * change of a severity or removal of an entry must adjust them too.
 */
#include "base/any_info.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/code_page.h"
#include "base/text_convert.h"

namespace {

std::unique_ptr<char[]> copyNarrow(std::string_view text) {
    auto out = std::make_unique<char[]>(text.size() + 1);
    memcpy(out.get(), text.data(), text.size());
    out[text.size()] = 0;
    return out;
}

std::unique_ptr<wchar_t[]> copyWide(std::wstring_view text) {
    auto out = std::make_unique<wchar_t[]>(text.size() + 1);
    wmemcpy(out.get(), text.data(), text.size());
    out[text.size()] = 0;
    return out;
}

} // namespace

AnyInfo::AnyInfo() : capacity_(10) {
    entries_.reserve(capacity_);
}

AnyInfo::AnyInfo(const AnyInfo& other) {
    // The copy takes the count, not the capacity, of its source: with 3 entries it starts at 3,
    // and the next new entry grows it to 13. The texts are duplicated because each entry owns its
    // own.
    capacity_ = other.count() > 0 ? other.count() : 10;
    entries_.reserve(capacity_);
    for (const Entry& e : other.entries_) {
        Entry copy;
        copy.severity = e.severity;
        copy.code = e.code;
        if (e.narrow)
            copy.narrow = copyNarrow(e.narrow.get());
        if (e.wide)
            copy.wide = copyWide(e.wide.get());
        entries_.push_back(std::move(copy));
    }
    errors_ = other.errors_;
    warnings_ = other.warnings_;
}

AnyInfo::~AnyInfo() = default;

void AnyInfo::countSeverity(int severity, int delta) {
    if (severity == kInfoError)
        errors_ += delta;
    else if (severity == kInfoWarning)
        warnings_ += delta;
}

// Merging searches from the newest entry for the same code and the same text in the compared form.
// A match can only gain severity: an error meeting a stored warning turns it into an error, with
// one warning less and one error more, while a warning meeting a stored error changes nothing. The
// new texts are then dropped.
void AnyInfo::add(int severity, uint16_t code, std::unique_ptr<char[]> narrow,
                  std::unique_ptr<wchar_t[]> wide, AnyInfoMerge merge, Compared compared) {
    if (merge) {
        // The test comes before the decrement, so the unsigned index reaches 0 without wrapping.
        for (size_t i = entries_.size(); i-- > 0;) {
            Entry& e = entries_[i];
            if (e.code != code)
                continue;
            bool same;
            if (compared == Compared::Wide)
                same =
                    (!e.wide && !wide) || (e.wide && wide && wcscmp(e.wide.get(), wide.get()) == 0);
            else
                same = (!e.narrow && !narrow) ||
                       (e.narrow && narrow && strcmp(e.narrow.get(), narrow.get()) == 0);
            if (!same)
                continue;
            if (severity == kInfoError && e.severity != kInfoError) {
                countSeverity(e.severity, -1);
                e.severity = kInfoError;
                ++errors_;
            } else if (severity == kInfoWarning &&
                       (e.severity == kInfoInformation || e.severity == kInfoDetail)) {
                e.severity = kInfoWarning;
                // Information and detail entries are not counted, so there is no old total to
                // lower.
                ++warnings_;
            } else if (severity == kInfoInformation && e.severity == kInfoDetail) {
                e.severity = kInfoInformation;
            }
            return;
        }
    }
    // Tested after merging, so a full list can still raise the severity of an entry it holds.
    if (entries_.size() >= kMaxEntries)
        return; // the 16-bit count is full; nothing wraps
    if (count() == capacity_)
        grow(10);
    Entry e;
    e.severity = severity;
    e.code = code;
    e.narrow = std::move(narrow);
    e.wide = std::move(wide);
    entries_.push_back(std::move(e));
    countSeverity(severity, 1);
}

void AnyInfo::addMessage(int severity, uint16_t code, const char* text, AnyInfoMerge merge) {
    // Null and empty text are both stored as no text, and so merge with each other.
    if (!text || !*text) {
        add(severity, code, nullptr, nullptr, merge, Compared::Narrow);
        return;
    }
    // Narrow texts (ink names as read, paths) are UTF-8 when they are, else ANSI.
    add(severity, code, copyNarrow(text), copyWide(nameToWide(text)), merge, Compared::Narrow);
}

void AnyInfo::addMessageW(int severity, uint16_t code, const wchar_t* text, AnyInfoMerge merge) {
    if (!text || !*text) {
        add(severity, code, nullptr, nullptr, merge, Compared::Wide);
        return;
    }
    // The wide form decides on equality, as different characters can become the same ANSI bytes.
    add(severity, code, copyNarrow(wideToAnsi(text)), copyWide(text), merge, Compared::Wide);
}

void AnyInfo::addMessageUTF8(int severity, uint16_t code, const char* utf8, AnyInfoMerge merge) {
    if (!utf8 || !*utf8) {
        addMessage(severity, code, nullptr, merge);
        return;
    }
    std::string_view bytes(utf8);
    std::wstring wide;
    if (isPlainAscii(bytes))
        wide.assign(bytes.begin(), bytes.end());
    else
        wide = utf8ToWide(bytes);
    // The stored narrow text is therefore ANSI, not the UTF-8 passed in.
    addMessageW(severity, code, wide.c_str(), merge);
}

void AnyInfo::append(const AnyInfo& other) {
    if (&other == this) {
        // Adding to the list while walking it could move the entries under the loop, so a list
        // appended to itself is copied first.
        AnyInfo copy(other);
        append(copy);
        return;
    }
    // With capacity 10, 8 entries and 5 to come from a list of capacity 10, the 2 free places do
    // not suffice and the capacity becomes 30.
    if (capacity_ - count() < other.count())
        grow(2 * other.capacity_);
    for (const Entry& e : other.entries_)
        addMessageW(e.severity, e.code, e.wide.get(), kInfoAddNew);
}

void AnyInfo::removeLast() {
    if (entries_.empty())
        return;
    countSeverity(entries_.back().severity, -1);
    entries_.pop_back();
}

void AnyInfo::setLastText(const char* text) {
    if (entries_.empty())
        return;
    Entry& e = entries_.back();
    if (!text || !*text) {
        e.narrow.reset();
        return;
    }
    size_t len = strlen(text);
    // The old buffer is reused when the new text is no longer than the old; len + 1 brings the
    // terminator along.
    if (e.narrow && strlen(e.narrow.get()) >= len)
        memcpy(e.narrow.get(), text, len + 1);
    else
        e.narrow = copyNarrow(text);
}

void AnyInfo::clear() {
    entries_.clear();
    errors_ = 0;
    warnings_ = 0;
}

void AnyInfo::grow(int n) {
    if (n <= 0)
        return;
    // The capacity stops at kMaxEntries, the same limit that add keeps.
    capacity_ = capacity_ + n > kMaxEntries ? kMaxEntries : capacity_ + n;
    // The logical capacity grows by n; the storage grows geometrically underneath.
    if (static_cast<size_t>(capacity_) > entries_.capacity())
        entries_.reserve(std::max<size_t>(capacity_, 2 * entries_.capacity()));
}

const AnyInfo::Entry* AnyInfo::entry(int i) const {
    if (i < 0 || i >= count())
        return nullptr;
    return &entries_[i];
}

// Both out parameters are optional. A bad index gives severity -1, code 0 and null; null alone may
// also mean an entry without text. The text still belongs to the list and must not be used after
// its entry is removed or its text replaced.
const char* AnyInfo::getMessage(int i, int* severity, uint16_t* code) const {
    const Entry* e = entry(i);
    if (severity)
        *severity = e ? e->severity : -1;
    if (code)
        *code = e ? e->code : 0;
    return e ? e->narrow.get() : nullptr;
}

const wchar_t* AnyInfo::getMessageW(int i, int* severity, uint16_t* code) const {
    const Entry* e = entry(i);
    if (severity)
        *severity = e ? e->severity : -1;
    if (code)
        *code = e ? e->code : 0;
    return e ? e->wide.get() : nullptr;
}
