#include "jdf/message_header.h"

#include "jdf/input_stream.h"
#include "jdf/output_stream.h"

namespace JDF {

WString MessageHeader::findValue(const WString& name, bool* found) const {
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
        if (it->first.equalsIgnoreCase(name)) {
            if (found)
                *found = true;
            return it->second;
        }
    }
    if (found)
        *found = false;
    return WString();
}

bool MessageHeader::hasKey(const WString& name) const {
    bool found = false;
    findValue(name, &found);
    return found;
}

void MessageHeader::set(const WString& name, const WString& value) {
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
        if (it->first.equalsIgnoreCase(name)) {
            it->second = value;
            return;
        }
    }
    add(name, value);
}

void MessageHeader::remove(const WString& name) {
    std::erase_if(fields_, [&](const auto& f) { return f.first.equalsIgnoreCase(name); });
}

void MessageHeader::addLine(const WString& line) {
    // A line that starts with blank or tab continues the previous field.
    if (!fields_.empty() && !line.empty() && (line[0] == u' ' || line[0] == u'\t')) {
        fields_.back().second += WString(" ") + line.trim();
        return;
    }
    long colon = line.indexOf(u':');
    if (colon < 0) {
        add(WString(), line.trim());
        return;
    }
    add(line.substring(0, static_cast<std::size_t>(colon)).trim(),
        line.substring(static_cast<std::size_t>(colon) + 1).trim());
}

void MessageHeader::parseHeader(InputStream& in, std::size_t maxLine, std::size_t maxFields) {
    std::u16string line;
    std::size_t lines = 0;
    for (;;) {
        int c = in.read();
        if (c < 0)
            throw IOException("end of stream inside the header");
        if (c == '\r')
            continue;
        if (c != '\n') {
            if (line.size() >= maxLine)
                throw HeaderLimitException("header line longer than " +
                                           WString::valueOf(static_cast<long long>(maxLine)));
            line += static_cast<char16_t>(c);
            continue;
        }
        if (line.empty())
            return;
        if (++lines > maxFields)
            throw HeaderLimitException("more than " +
                                       WString::valueOf(static_cast<long long>(maxFields)) +
                                       " header fields");
        addLine(WString(line));
        line.clear();
    }
}

std::size_t MessageHeader::parseHeader(const char* data, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        std::size_t e = i;
        while (e < n && data[e] != '\n')
            ++e;
        std::size_t lineEnd = e;
        if (lineEnd > i && data[lineEnd - 1] == '\r')
            --lineEnd;
        WString line = WString::fromBytes(data + i, lineEnd - i);
        i = e < n ? e + 1 : n;
        if (line.empty())
            break;
        addLine(line);
    }
    return i;
}

void MessageHeader::print(OutputStream& out) const {
    for (const auto& [k, v] : fields_) {
        std::string s = k.getBytes();
        if (!v.empty())
            s += ": " + v.getBytes();
        s += "\r\n";
        out.write(s);
    }
}

ContentType ContentType::parse(const WString& value) {
    ContentType ct;
    std::u16string s = value.str();
    std::size_t semi = s.find(u';');
    WString media = WString(s.substr(0, semi)).trim();
    long slash = media.indexOf(u'/');
    if (slash < 0) {
        ct.type = media.toLowerCase();
    } else {
        ct.type = media.substring(0, static_cast<std::size_t>(slash)).trim().toLowerCase();
        ct.subtype = media.substring(static_cast<std::size_t>(slash) + 1).trim().toLowerCase();
    }
    std::size_t i = semi;
    while (i != std::u16string::npos && i < s.size()) {
        ++i; // past ';'
        std::size_t eq = s.find(u'=', i);
        if (eq == std::u16string::npos)
            break;
        WString name = WString(s.substr(i, eq - i)).trim().toLowerCase();
        std::size_t v = eq + 1;
        while (v < s.size() && (s[v] == u' ' || s[v] == u'\t'))
            ++v;
        std::u16string val;
        if (v < s.size() && s[v] == u'"') {
            ++v;
            while (v < s.size() && s[v] != u'"') {
                if (s[v] == u'\\' && v + 1 < s.size())
                    ++v;
                val += s[v++];
            }
            i = s.find(u';', v);
        } else {
            std::size_t e = s.find(u';', v);
            val = WString(s.substr(v, e == std::u16string::npos ? e : e - v)).trim().str();
            i = e;
        }
        ct.params.emplace_back(name, WString(val));
    }
    return ct;
}

WString ContentType::param(const WString& name) const {
    for (const auto& [k, v] : params)
        if (k.equalsIgnoreCase(name))
            return v;
    return WString();
}

} // namespace JDF
