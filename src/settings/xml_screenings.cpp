// The catalogue scanner: elements cut at their start tags, attributes found as name="value",
// every copy bounded by the catalogue's value limits.
#include "settings/xml_screenings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The first occurrence of the needle in text .. text + length, or null.
char* screeningsFind(char* text, size_t length, const char* needle) {
    const size_t n = std::strlen(needle);
    // memmem works on byte counts and does not stop at a terminator, so callers pass a length that
    // already ends there.
    if (!text || n == 0 || n > length)
        return nullptr;
    return static_cast<char*>(memmem(text, length, needle, n));
}

// Screenings' "<Screenings" tag and the character after it.
constexpr size_t kScreeningsListOffset = 12;
// "<Ruling " and "<MinDot ": where their recorders are searched.
constexpr size_t kRecorderOffset = 8;

// The section of a screening: its start tag and closing tag, found before anything is built.
struct ScreeningSectionSpan {
    char* begin = nullptr;
    size_t length = 0;
};

// The opening text comes without its ">" so that a start tag with attributes matches too. Both
// searches take the first hit from the start of the text; a closing tag ahead of the opening one
// gives an empty span.
ScreeningSectionSpan screeningSection(char* text, size_t length, const char* open,
                                      const char* close) {
    ScreeningSectionSpan span;
    char* start = screeningsFind(text, length, open);
    char* end = screeningsFind(text, length, close);
    if (!start || !end || end < start)
        return span;
    span.begin = start;
    // The closing tag is included, so the byte later overwritten by the terminator is its ">" and
    // no content is lost. With "<Angles" at 10 and "</Angles>" at 50, the length is 40 + 9 = 49.
    span.length = static_cast<size_t>(end - start) + std::strlen(close);
    return span;
}

} // namespace

XMLObject::XMLObject(char* text, size_t length) : text_(text), span_(0) {
    // The element's text ends where its span ends; its last byte is given up for that.
    if (text_ && length > 0) {
        // For a span of 20 bytes, byte 19 becomes the terminator and span_ is 19. The buffer is
        // changed in place, so whatever is searched across this byte must be found before the
        // element is built.
        text_[length - 1] = '\0';
        span_ = length - 1;
    } else {
        text_ = nullptr;
    }
}

size_t XMLObject::length() const {
    // Measured anew on each call because nested elements put terminators inside this span. If the
    // first item covers bytes 20 to 59 of a container, the container's text ends at 59 once that
    // item is built; attributes in its start tag stay readable.
    return text_ ? strnlen(text_, span_) : 0;
}

bool XMLObject::contains(const char* needle) const {
    return screeningsFind(text_, length(), needle) != nullptr;
}

bool XMLObject::getKey(std::string& out) const {
    out.clear();
    return false;
}

bool XMLObject::getAttribute(const char* name, std::string& out, size_t limit) const {
    out.clear();
    if (!text_ || !name || !*name || std::strlen(name) > kNameLimit)
        return false;
    const std::string pattern = std::string(name) + "=\"";
    const size_t length = this->length();
    char* hit = screeningsFind(text_, length, pattern.c_str());
    if (!hit)
        return false;
    const char* value = hit + pattern.size();
    const char* end = text_ + length;
    const char* quote = static_cast<const char*>(std::memchr(value, '"', end - value));
    // A value without a closing quote runs to the end of the element's text.
    const size_t n = static_cast<size_t>((quote ? quote : end) - value);
    out.assign(value, std::min(n, limit));
    return true;
}

int XMLObject::getInt(const char* name) const {
    std::string value;
    int result = 0;
    // The seven-byte limit keeps the number within int: "12345678" is cut and read as 1234567.
    if (getAttribute(name, value, kNumberLimit) && std::sscanf(value.c_str(), "%d", &result) != 1)
        result = 0;
    return result;
}

double XMLObject::getDouble(const char* name) const {
    std::string value;
    double result = 0;
    if (getAttribute(name, value, kNumberLimit) &&
        std::sscanf(value.c_str(), "%lf", &result) != 1)
        result = 0;
    return result;
}

int XMLObject::getIntList(const char* name, std::vector<int>& out) const {
    out.clear();
    std::string value;
    if (!getAttribute(name, value, kListLimit) || value.empty())
        return 0;
    const char* p = value.c_str();
    while (*p) {
        // Signs and decimal points count as separators too: "-5" yields 5 and "12.5" yields 12 and
        // 5.
        while (*p && (*p < '0' || *p > '9'))
            ++p;
        long v = 0;
        while (*p >= '0' && *p <= '9') {
            // A longer run of digits sticks at 2147483647, so the cast to int below keeps the
            // value.
            v = std::min(v * 10 + (*p - '0'), 0x7FFFFFFFL);
            ++p;
        }
        out.push_back(static_cast<int>(v));
    }
    return static_cast<int>(out.size());
}

XMLObject* XMLObject::findListItem(const char* key) const {
    XMLList* list = itemList();
    if (!list)
        return nullptr;
    const std::string wanted = key ? key : "";
    std::string k;
    for (int i = 0; i < list->count(); ++i) {
        XMLObject* item = list->item(i);
        item->getKey(k);
        // The result of getKey is not tested, unlike in XMLList::find, which passes over items
        // without a key. Stored keys are cut to kKeyLimit, so a longer wanted text matches
        // nothing.
        if (k == wanted)
            return item;
    }
    return nullptr;
}

int XMLObject::defaultIndex() const {
    XMLList* list = itemList();
    if (!list || list->count() == 0)
        return -1;
    std::string name;
    if (!getAttribute("Default", name, kDefaultLimit))
        return 0;
    const int i = list->find(name.c_str());
    return i >= 0 ? i : 0;
}

bool XMLObject::hasRecorderResolution(const char* recorder, int resolution) const {
    XMLList* list = itemList();
    XMLObject* found = nullptr;
    if (!list || list->find(recorder, &found) < 0 || !found)
        return false;
    if (resolution == 0)
        return true;
    std::vector<int> dpi;
    found->getResolutions(dpi, ResolutionUnit::PerInch);
    // Relies on the ascending order: the first entry not below the wanted one decides. With 1200,
    // 2400 and 3600, a request for 2540 stops at 3600 and fails, while 2400 succeeds.
    for (int r : dpi)
        if (r >= resolution)
            return r == resolution;
    return false;
}

int XMLObject::getResolutions(std::vector<int>& out, ResolutionUnit unit) const {
    getIntList("Resolutions", out);
    if (unit == ResolutionUnit::PerCentimetre)
        for (int& r : out)
            r = static_cast<int>((static_cast<long long>(r) * 100 + 127) / 254);
    return static_cast<int>(out.size());
}

void XMLObject::scanItems(XMLList& list, size_t offset, const char* tag) {
    const size_t length = this->length();
    // The offset steps over the container's own start tag, which would otherwise match when the
    // item tag is a prefix of it: "<Ruling" is found in "<Rulings".
    if (text_ && length > offset)
        list.scan(text_ + offset, length - offset, tag);
}

int XMLList::scan(char* text, size_t length, const char* tag) {
    if (!text || !tag || !*tag)
        return 0;
    length = strnlen(text, length);
    const std::string start = std::string("<") + tag;
    char* end = text + length;
    char* at = screeningsFind(text, length, start.c_str());
    int added = 0;
    while (at) {
        char* after = at + start.size();
        // The next start tag is looked up before this item is built, since building writes into
        // the text. The terminator lands on the byte before that tag, so the tag itself stays
        // whole.
        char* next = screeningsFind(after, static_cast<size_t>(end - after), start.c_str());
        char* stop = next ? next : end;
        XMLObject* item = newItem(at, static_cast<size_t>(stop - at));
        if (Add(item))
            ++added;
        // Gives up this function's own reference whether or not the list took the item.
        Object::Release(item);
        at = next;
    }
    return added;
}

int XMLList::find(const char* key, XMLObject** out) const {
    std::string k;
    const std::string wanted = key ? key : "";
    for (int i = 0; i < count(); ++i) {
        XMLObject* element = item(i);
        // Items without a key still advance the index, so it remains valid for item(). When
        // nothing matches, *out is left untouched; callers set it to null beforehand.
        if (element->getKey(k) && k == wanted) {
            if (out)
                *out = element;
            return i;
        }
    }
    return -1;
}

XMLRuling::XMLRuling(char* text, size_t length) : XMLObject(text, length) {
    // Once the recorders are built, this element's text ends inside or after the first of them.
    // The ruling's own attributes must therefore stand ahead of the recorders to be found.
    scanItems(recorders_, kRecorderOffset, "Recorder");
}

bool XMLRuling::getKey(std::string& out) const {
    // Presence decides, not content: an empty "lpcm" value is still the key and "Mm" is not
    // consulted.
    return getAttribute("lpcm", out) || getAttribute("Mm", out);
}

XMLMinDot::XMLMinDot(char* text, size_t length) : XMLObject(text, length) {
    scanItems(recorders_, kRecorderOffset, "Recorder");
}

XMLRuling* XMLRulings::findFrequency(int lpi, int dotSize) const {
    if (lpi == 0 && dotSize == 0)
        return nullptr;
    for (int i = 0; i < count(); ++i) {
        XMLRuling* r = item(i);
        // getInt answers 0 for an absent attribute, so without the tests against 0 a search by lpi
        // alone would also match rulings that have no "Mm".
        if ((lpi != 0 && r->getInt("lpi") == lpi) || (dotSize != 0 && r->getInt("Mm") == dotSize))
            return r;
    }
    return nullptr;
}

int XMLRulings::defaultIndex() const {
    if (count() == 0)
        return -1;
    // Keys are compared as text, so "60.0" is not a match. The fallback for four or five rulings
    // is index 2. This method hides the non-virtual one in XMLObject, which a call through an
    // XMLObject pointer would still reach.
    const int i = items_.find("60");
    return i >= 0 ? i : count() / 2;
}

int XMLMinDots::defaultIndex() const {
    if (count() == 0)
        return -1;
    const int i = items_.find("22");
    return i >= 0 ? i : count() / 2;
}

bool XMLMinDots::isOptional() const {
    static constexpr char kOptional[] = "<MinDots Optional=\"true\"";
    return text_ && std::strncmp(text_, kOptional, sizeof kOptional - 1) == 0;
}

XMLScreening::XMLScreening(char* text, size_t length) : XMLNamed(text, length) {
    if (!text_)
        return;
    // Every section is found before any is built: building one terminates its span.
    const size_t n = this->length();
    // All four searches use the length taken before building, and a section that is not found
    // leaves its pointer null, which users of the accessors must expect.
    const ScreeningSectionSpan shapes = screeningSection(text_, n, "<Dotshapes", "</Dotshapes>");
    const ScreeningSectionSpan angles = screeningSection(text_, n, "<Angles", "</Angles>");
    const ScreeningSectionSpan rulings = screeningSection(text_, n, "<Rulings", "</Rulings>");
    const ScreeningSectionSpan minDots = screeningSection(text_, n, "<MinDots", "</MinDots>");
    if (shapes.begin)
        dotshapes_ = new XMLDotshapes(shapes.begin, shapes.length);
    if (angles.begin)
        angles_ = new XMLAngles(angles.begin, angles.length);
    if (rulings.begin)
        rulings_ = new XMLRulings(rulings.begin, rulings.length);
    if (minDots.begin)
        minDots_ = new XMLMinDots(minDots.begin, minDots.length);
}

XMLScreening::~XMLScreening() {
    // The sections are held by this object, but their text is part of the catalogue buffer and is
    // not freed with them.
    Object::Release(dotshapes_);
    Object::Release(angles_);
    Object::Release(rulings_);
    Object::Release(minDots_);
}

bool XMLScreening::isFM() const {
    // The needle has no closing quote, so any type value beginning with FM matches. The search
    // ends at the first terminator left by a section, so the attribute has to come before that.
    return contains("Type=\"FM");
}

bool XMLScreening::hasRecorder(const char* recorder) const {
    // Every ruling is asked: a recorder may be listed only under rulings with few recorders.
    if (!rulings_)
        return false;
    for (int i = 0; i < rulings_->count(); ++i)
        if (rulings_->item(i)->itemList()->find(recorder) >= 0)
            return true;
    return false;
}

int XMLScreening::recorderResolutions(const char* recorder, std::vector<int>& out) const {
    out.clear();
    if (!rulings_)
        return 0;
    std::vector<int> list;
    for (int i = 0; i < rulings_->count(); ++i) {
        XMLObject* found = nullptr;
        if (rulings_->item(i)->itemList()->find(recorder, &found) < 0 || !found)
            continue;
        found->getResolutions(list, ResolutionUnit::PerInch);
        // The first list found is taken as it stands, cut to kMaxResolutions, and later ones are
        // merged into it; the result is ascending only if the lists are.
        if (out.empty()) {
            out.assign(list.begin(),
                       list.begin() + std::min<size_t>(list.size(), kMaxResolutions));
            continue;
        }
        // One pass over an ascending list: skip smaller entries, insert or append, skip equal.
        size_t at = 0;
        // Merging 1200, 1800, 3600 into 1200, 2400 skips 1200, inserts 1800 at index 1 and appends
        // 3600. The position carries over between values, since each value is at least as large as
        // the one before.
        for (int v : list) {
            while (at < out.size() && out[at] < v)
                ++at;
            if (at < out.size() && out[at] == v)
                continue;
            // With 100 smaller entries already held, this value and the larger ones after it
            // cannot belong to the result.
            if (at >= static_cast<size_t>(kMaxResolutions))
                break;
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), v);
            // The array holds the smallest resolutions: the largest gives way.
            if (out.size() > static_cast<size_t>(kMaxResolutions))
                out.pop_back();
        }
    }
    return static_cast<int>(out.size());
}

XMLScreenings::XMLScreenings(char* text, size_t length) : XMLNamed(text, length) {
    // The offset is needed because "<Screening" is also the beginning of the root's own
    // "<Screenings" tag.
    scanItems(list_, kScreeningsListOffset, "Screening");
}

XMLScreenings::~XMLScreenings() = default;

XMLList* XMLScreenings::defaultRecorderList() const {
    XMLScreening* s = findListItem("Velour Classic");
    if (!s && count() > 0)
        s = screening(0);
    if (!s || !s->rulings() || s->rulings()->count() == 0)
        return nullptr;
    // A dot size of 0 switches off the "Mm" comparison, so only "lpi" is matched.
    XMLRuling* r = s->rulings()->findFrequency(150, 0);
    // The count was found to be above 0, so the middle index is valid. The returned list is a
    // member of the ruling and lives only as long as the tree.
    if (!r)
        r = s->rulings()->item(s->rulings()->count() / 2);
    return r ? r->itemList() : nullptr;
}
