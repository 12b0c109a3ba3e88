// The catalogue scanner: elements cut at their start tags, attributes found as name="value".
#include "settings/xml_screenings.h"

#include <cstdio>
#include <cstring>

namespace {

// The first occurrence of the needle in text .. text + length, or null.
const char* screeningsFind(const char* text, size_t length, const char* needle) {
    const size_t n = std::strlen(needle);
    if (n == 0 || n > length)
        return nullptr;
    const void* hit = memmem(text, length, needle, n);
    return static_cast<const char*>(hit);
}

// Screenings' "<Screenings" tag and the character after it.
constexpr size_t kScreeningsListOffset = 12;

} // namespace

XMLObject::XMLObject(char* text, size_t length) : text_(text), length_(length) {
    // The element's text ends where its span ends; its last byte is given up for that.
    if (text_ && length_ > 0) {
        text_[length_ - 1] = '\0';
        length_ = std::strlen(text_);
    }
}

bool XMLObject::getKey(std::string& out) const {
    out.clear();
    return false;
}

bool XMLObject::getAttribute(const char* name, std::string& out) const {
    out.clear();
    if (!text_ || !name || !*name)
        return false;
    const std::string pattern = std::string(name) + "=\"";
    const char* hit = screeningsFind(text_, length_, pattern.c_str());
    if (!hit)
        return false;
    const char* value = hit + pattern.size();
    const char* end = text_ + length_;
    const char* quote = static_cast<const char*>(std::memchr(value, '"', end - value));
    out.assign(value, quote ? quote : end);
    return true;
}

int XMLObject::getInt(const char* name) const {
    std::string value;
    int result = 0;
    if (getAttribute(name, value) && std::sscanf(value.c_str(), "%d", &result) != 1)
        result = 0;
    return result;
}

double XMLObject::getDouble(const char* name) const {
    std::string value;
    double result = 0;
    if (getAttribute(name, value) && std::sscanf(value.c_str(), "%lf", &result) != 1)
        result = 0;
    return result;
}

int XMLList::scan(char* text, size_t length, const char* tag) {
    if (!text || !tag || !*tag)
        return 0;
    const std::string start = std::string("<") + tag;
    const char* end = text + length;
    const char* at = screeningsFind(text, length, start.c_str());
    int added = 0;
    while (at) {
        const char* after = at + start.size();
        const char* next = screeningsFind(after, static_cast<size_t>(end - after), start.c_str());
        const char* stop = next ? next : end;
        XMLObject* item = newItem(const_cast<char*>(at), static_cast<size_t>(stop - at));
        if (Add(item))
            ++added;
        Object::Release(item);
        at = next;
    }
    return added;
}

int XMLList::find(const char* key, XMLObject** out) {
    std::string k;
    for (int i = 0; i < count(); ++i) {
        XMLObject* element = item(i);
        if (element->getKey(k) && k == (key ? key : "")) {
            if (out)
                *out = element;
            return i;
        }
    }
    return -1;
}

bool XMLScreening::isFM() const {
    return text_ && screeningsFind(text_, length_, "Type=\"FM") != nullptr;
}

XMLScreenings::XMLScreenings(char* text, size_t length) : XMLObject(text, length) {
    if (text_ && length_ > kScreeningsListOffset)
        list_.scan(text_ + kScreeningsListOffset, length_ - kScreeningsListOffset, "Screening");
}

XMLScreenings::~XMLScreenings() = default;

XMLScreening* XMLScreenings::findListItem(const char* key) const {
    std::string k;
    const std::string wanted = key ? key : "";
    for (int i = 0; i < list_.count(); ++i) {
        XMLScreening* s = screening(i);
        s->getKey(k);
        if (k == wanted)
            return s;
    }
    return nullptr;
}
