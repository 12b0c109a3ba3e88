// The batch commands' key tables: read from the command, and parameters files read against them.
#include "batch/batch_keys.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "batch/batch_commands.h"
#include "batch/batch_run.h"
#include "core/host.h"
#include "core/host_entries.h"

namespace fphost {

namespace {

// Turns a host text into UTF-8 bytes the caller owns; a null text and a failed copy both come out
// as an empty string.
std::string textOf(ASText text) {
    if (!text)
        return {};
    // The copy belongs to this function, so its bytes go into a std::string before ASfree releases
    // it.
    char* s = ASTextGetScriptTextCopy(text, kASEUnicodeScript);
    std::string out = s ? s : "";
    ASfree(s);
    return out;
}

// Reads an entry that a command may have stored either as a text or as a plain string. A missing
// entry or one of another type reads as empty, which readKey's callers see as "not given".
std::string stringEntry(ASCab cab, const char* key) {
    if (!ASCabKnown(cab, key))
        return {};
    if (ASCabGetType(cab, key) == kASValueText)
        return textOf(ASCabGetText(cab, key));
    const char* s = ASCabGetType(cab, key) == kASValueString ? ASCabGetString(cab, key) : nullptr;
    return s ? s : "";
}

// Reads a list stored as a cabinet with the entries "1", "2", "3" and so on. Reading stops at the
// first missing number, so entries 1, 2 and 4 give two names; the order of the numbers is kept.
std::vector<std::string> nameList(ASCab cab, const char* key) {
    std::vector<std::string> names;
    ASCab list = ASCabKnown(cab, key) && ASCabGetType(cab, key) == kASValueCabinet
                     ? ASCabGetCab(cab, key)
                     : nullptr;
    for (int i = 1; list && ASCabKnown(list, std::to_string(i).c_str()); ++i)
        names.push_back(stringEntry(list, std::to_string(i).c_str()));
    return names;
}

// Joins names for a message: A, B and C become "A, B or C", and a single name stands alone.
// Passing ", " as the last separator gives a plain list, as the refusal of unknown keys does.
std::string joined(const std::vector<std::string>& names, const char* last = " or ") {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return out;
}

// Copies one table entry into a description. A type other than "boolean" or "integer", or none,
// makes the key a name, the type with the fewest demands on its value.
BatchKeyDescription readKey(ASCab entry) {
    BatchKeyDescription key;
    key.name = stringEntry(entry, "Name");
    const std::string type = stringEntry(entry, "Type");
    key.type = type == "boolean"   ? BatchKeyDescription::Type::kBoolean
               : type == "integer" ? BatchKeyDescription::Type::kInteger
                                   : BatchKeyDescription::Type::kName;
    key.text = stringEntry(entry, "Text");
    key.required = ASCabGetBool(entry, "Required", false);
    // A default is kept only for an optional key, so an empty defaultValue means that no value
    // holds when the key is left out. It is stored as file text, a boolean as "1" or "0", so that
    // it can be compared with given values.
    if (!key.required && ASCabKnown(entry, "Default")) {
        switch (ASCabGetType(entry, "Default")) {
        case kASValueBool:
            key.defaultValue = ASCabGetBool(entry, "Default", false) ? "1" : "0";
            break;
        case kASValueInteger:
            key.defaultValue = std::to_string(ASCabGetInt(entry, "Default", 0));
            break;
        default:
            key.defaultValue = stringEntry(entry, "Default");
            break;
        }
    }
    // A missing limit opens that side to the full 32-bit range, so the range test in checkValue
    // then refuses nothing that readInteger took.
    key.min = ASCabGetInt(entry, "Min", INT32_MIN);
    key.max = ASCabGetInt(entry, "Max", INT32_MAX);
    key.atMost = stringEntry(entry, "AtMost");
    // Caps are numbered from "1" like the other lists. A cap says that this key may not exceed Max
    // while the key named by Key holds one of Names; without a Max it limits nothing.
    if (ASCab caps = ASCabKnown(entry, "Caps") ? ASCabGetCab(entry, "Caps") : nullptr)
        for (int i = 1; ASCabKnown(caps, std::to_string(i).c_str()); ++i) {
            ASCab one = ASCabGetCab(caps, std::to_string(i).c_str());
            key.caps.push_back({stringEntry(one, "Key"), nameList(one, "Names"),
                                ASCabGetInt(one, "Max", INT32_MAX)});
        }
    key.names = nameList(entry, "Names");
    key.choices = stringEntry(entry, "Choices");
    key.found = nameList(entry, "Found");
    key.maxBytes = ASCabGetInt(entry, "MaxBytes", 0);
    return key;
}

// A decimal integer that fits 32 bits, nothing before or after it.
bool readInteger(const std::string& value, ASInt32& out) {
    // strtoll would skip leading blanks itself, so they are refused here. The test for an empty
    // value must come first, as it guards value[0].
    if (value.empty() || std::isspace(static_cast<unsigned char>(value[0])))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(value.c_str(), &end, 10);
    // A character left at end means that the text is not wholly a number: "12x" stops at the x,
    // and "abc" stops where it began. 3000000000 parses in 64 bits and is refused by the 32-bit
    // limits.
    if (errno || !end || *end || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<ASInt32>(v);
    return true;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    // A string of blanks alone has no first position, and substr would throw on npos. For " ab "
    // the positions are 1 and 2, which gives a length of 2.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Takes off one pair of enclosing quotes. The size test keeps a lone quote character as it is,
// since it would otherwise count as both ends; two quotes with nothing between them give an empty
// string.
std::string unquoted(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"'
               ? value.substr(1, value.size() - 2)
               : value;
}

void putString(ASCab cab, const std::string& key, const std::string& value) {
    // The extra byte holds the terminating NUL, which the memcpy below takes along from c_str().
    char* s = static_cast<char*>(ASmalloc(value.size() + 1));
    std::memcpy(s, value.c_str(), value.size() + 1);
    ASCabPutString(cab, key.c_str(), s); // the cabinet owns it
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length of the sequence. Zero marks a byte that
        // cannot start one: a continuation byte (10xxxxxx) or anything from 0xF8 up.
        size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
        // A sequence cut off by the end of the string is refused before the inner loop, which
        // therefore stays within the string.
        if (len == 0 || i + len > s.size())
            return false;
        // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C3 BC this gives 3, and the next byte makes it (3 << 6) | 0x3C =
        // 0xFC.
        uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (size_t k = 1; k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest code point that needs each length, indexed by len. C1 BF decodes to 0x7F,
        // which is below 0x80 and so is an overlong form.
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// One accepted line with its number, counted from 1, for later refusals. The value keeps its
// quotes, because putBySpelling tells a quoted 5 (a text) from a bare one (an integer) by them.
struct ParamLine {
    int line = 0;
    std::string key, value;
};

// The "key = value" lines of a parameters file, with what every key of any command must be:
// once in the file, and a value without NUL bytes. False, with error naming the path and the
// line, otherwise.
bool readParamLines(const std::string& path, std::vector<ParamLine>& lines, std::string& error) {
    // A folder opens as a stream that reads nothing: only a regular file is a parameters file.
    std::error_code ec;
    // The overload with an error_code reports a failed lookup through the status instead of
    // throwing, so a missing file becomes an ordinary refusal.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        error = "cannot read " + path + ": there is no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "cannot read " + path + ": it is " +
                (std::filesystem::is_directory(status) ? "a folder" : "not a regular file");
        return false;
    }
    // Binary mode leaves the line ends as they are in the file; the loop below splits them itself.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        error = "cannot read " + path;
        return false;
    }
    // Windows editors save "Unicode" text as UTF-16: every other byte a NUL, which would read as
    // keys nobody wrote.
    if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0) {
        error = path + ": the file is UTF-16 text; save it as UTF-8";
        return false;
    }
    // Editors on Windows start UTF-8 text with a byte order mark: it belongs to no key.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    // Maps each key to the line where it first stood, so that the refusal of a repeated key can
    // name both lines.
    std::map<std::string, int> seen;
    // Blank lines and comment lines count too, so the number in a refusal matches the one an
    // editor shows.
    int n = 0;
    for (size_t at = 0; at < bytes.size();) {
        // A line ends at LF, CR LF or a lone CR (old Mac files): a CR left inside a value would
        // join the next line's key to it.
        size_t end = bytes.find_first_of("\r\n", at);
        // The last line needs no line end. In that case the step below moves past the end of
        // bytes, and the loop stops.
        if (end == std::string::npos)
            end = bytes.size();
        const std::string text = bytes.substr(at, end - at);
        // CR LF is stepped over as one line end, or it would count as two lines. In "a=1\r\nb=2"
        // the CR is at 3 and the LF at 4, so the next line starts at 5.
        at = end + (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
                            bytes[end + 1] == '\n'
                        ? 2
                        : 1);
        ++n;
        const std::string t = trim(text);
        // A "#" starts a comment only as the first character after blanks; further on it is part
        // of the key or value.
        if (t.empty() || t[0] == '#')
            continue;
        // The first "=" splits the line, so "a = b=c" gives the key a and the value "b=c".
        const size_t eq = t.find('=');
        const std::string key = eq == std::string::npos ? "" : trim(t.substr(0, eq));
        const std::string where = path + ":" + std::to_string(n) + ": ";
        if (key.empty()) {
            error = where + "expected key = value";
            return false;
        }
        // eq is a real position here, since a line without "=" has an empty key and was refused
        // above. The value may be empty; whether that is allowed is for the readers of the lines
        // to decide.
        const std::string value = trim(t.substr(eq + 1));
        // A value cut at a NUL byte would run as something the file does not say.
        if (t.find('\0') != std::string::npos) {
            error = where + "the line of \"" + key + "\" holds a NUL byte";
            return false;
        }
        // Names are matched byte for byte against UTF-8 sets and ink tables: a Latin-1 "Grün"
        // would be refused as missing while the list of those found shows the same word.
        if (!isUtf8(t)) {
            error = where + "the line of \"" + key + "\" is not UTF-8 text; save the file as UTF-8";
            return false;
        }
        // emplace leaves an existing entry alone, so at2 still holds the first line. A repeated
        // key is refused even when both values are equal.
        if (auto [at2, isNew] = seen.emplace(key, n); !isNew) {
            error = where + "\"" + key + "\" is given twice (first on line " +
                    std::to_string(at2->second) + ")";
            return false;
        }
        lines.push_back({n, key, value});
    }
    return true;
}

// What a value of a cabinet type must look like, for the refusal of a command without a table.
const char* typeWords(ASCabValueType type) {
    switch (type) {
    case kASValueBool:
        return "a boolean (1, 0, true or false)";
    case kASValueInteger:
        return "a whole number from -2147483648 to 2147483647";
    case kASValueString:
    case kASValueText:
        return "a text";
    default:
        return "a value no parameters file can give";
    }
}

// Puts the value in the cabinet type; false when it cannot take it.
bool putTyped(ASCab cab, const std::string& key, const std::string& value, ASCabValueType type) {
    switch (type) {
    // The spellings are matched exactly, in lower case: "True" is refused.
    case kASValueBool:
        if (value != "1" && value != "0" && value != "true" && value != "false")
            return false;
        ASCabPutBool(cab, key.c_str(), value == "1" || value == "true");
        return true;
    case kASValueInteger: {
        ASInt32 v = 0;
        if (!readInteger(value, v))
            return false;
        ASCabPutInt(cab, key.c_str(), v);
        return true;
    }
    case kASValueString:
        putString(cab, key, unquoted(value));
        return true;
    case kASValueText:
        ASCabPutText(cab, key.c_str(),
                     ASTextFromScriptText(unquoted(value).c_str(), kASEUnicodeScript));
        return true;
    // Cabinets and other types that one line of text cannot express end here, and typeWords has
    // the matching words for the refusal.
    default:
        return false;
    }
}

// A value typed by its spelling, for a key that has no type.
void putBySpelling(ASCab cab, const std::string& key, const std::string& value) {
    // The order of the tests decides the type: a bare 1 becomes an integer and not a boolean, true
    // becomes a boolean, and a quoted "1" becomes a text. Whatever is left is stored as a string.
    ASInt32 iv = 0;
    if (readInteger(value, iv))
        ASCabPutInt(cab, key.c_str(), iv);
    else if (value == "true" || value == "false")
        ASCabPutBool(cab, key.c_str(), value == "true");
    else if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        ASCabPutText(cab, key.c_str(),
                     ASTextFromScriptText(unquoted(value).c_str(), kASEUnicodeScript));
    else
        putString(cab, key, value);
}

// The cabinet type that putTyped needs for a key of the table; a name is stored as a string.
ASCabValueType cabinetType(BatchKeyDescription::Type type) {
    switch (type) {
    case BatchKeyDescription::Type::kBoolean:
        return kASValueBool;
    case BatchKeyDescription::Type::kInteger:
        return kASValueInteger;
    case BatchKeyDescription::Type::kName:
        break;
    }
    return kASValueString;
}

// The refusal of one value against its key's table entry; empty when it is taken.
std::string checkValue(const BatchKeyDescription& key, const std::string& value) {
    const std::string says = "\"" + key.name + "\" takes " + key.takes();
    // An empty value is handled before the type checks so that the message can say so and, where
    // there is one, offer the default.
    if (value.empty())
        return "\"" + key.name + "\" takes " +
               (key.type == BatchKeyDescription::Type::kName && key.names.empty() ? std::string("a name")
                                                                           : key.takes()) +
               ", not an empty value" +
               (key.defaultValue
                    ? "; leave the key out for its default \"" + *key.defaultValue + "\""
                    : std::string());
    switch (key.type) {
    case BatchKeyDescription::Type::kBoolean:
        if (value != "1" && value != "0" && value != "true" && value != "false")
            return says + ", not " + value;
        break;
    case BatchKeyDescription::Type::kInteger: {
        ASInt32 v = 0;
        // The range is compared only after the parse has succeeded. With limits 0 and 2, the value
        // 3 is refused as not being "a whole number from 0 to 2".
        if (!readInteger(value, v) || v < key.min || v > key.max)
            return says + ", not " + value;
        break;
    }
    case BatchKeyDescription::Type::kName: {
        // Quotes are removed before the comparison, so a quoted name matches the same entry of the
        // list as a bare one.
        const std::string name = unquoted(value);
        if (!key.names.empty() &&
            std::find(key.names.begin(), key.names.end(), name) == key.names.end())
            return says + ", not " + name;
        // Two quotes with nothing between them pass the test for an empty value above, yet name
        // nothing.
        if (name.empty())
            return says + ", not an empty value";
        // The limit counts bytes, not characters: "Grün" has four letters but five bytes in UTF-8.
        if (key.maxBytes > 0 && name.size() > size_t(key.maxBytes))
            return says + ", not a name of " + std::to_string(name.size()) + " bytes";
        break;
    }
    }
    return {};
}

} // namespace

std::string BatchKeyDescription::takes() const {
    switch (type) {
    case Type::kBoolean:
        return "a boolean (1, 0, true or false)";
    case Type::kInteger:
        return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    case Type::kName:
        break;
    }
    // A closed list already says everything about the values, so the byte limit is mentioned for
    // open names alone.
    if (!names.empty())
        return "one of " + joined(names);
    return "a name" +
           (maxBytes > 0 ? " of at most " + std::to_string(maxBytes) + " bytes" : std::string());
}

// Finds a key by its exact name, or gives null. The pointer leads into keys, so it holds only as
// long as that vector is neither changed nor destroyed.
const BatchKeyDescription* BatchCommandDescription::key(const std::string& keyName) const {
    for (const BatchKeyDescription& k : keys)
        if (k.name == keyName)
            return &k;
    return nullptr;
}

BatchCommandDescription describeBatchCommand(AVCommand command) {
    BatchCommandDescription cmdDesc;
    cmdDesc.name = Host::instance().atomString(AVCommandGetName(command));
    ASCab props = ASCabNew();
    // These two entries name the properties asked for. Their boolean values cannot pass for an
    // answer, because the code below accepts only a text as the summary and only a cabinet as the
    // table.
    ASCabPutBool(props, kAVCommandSummaryProp, false);
    ASCabPutBool(props, kAVCommandKeyTableProp, false);
    try {
        AVCommandGetProps(command, props);
    } catch (const ASHostError&) {
        // A command that raises a host error counts as one that describes nothing: whatever it had
        // already filled in is dropped, and described stays false.
        ASCabMakeEmpty(props);
    }
    cmdDesc.summary = ASCabGetType(props, kAVCommandSummaryProp) == kASValueText
                       ? textOf(ASCabGetText(props, kAVCommandSummaryProp))
                       : std::string();
    if (ASCabGetType(props, kAVCommandKeyTableProp) == kASValueCabinet) {
        // Set even for a table without entries, since a command that has no keys differs from one
        // that gives no table.
        cmdDesc.described = true;
        ASCab table = ASCabGetCab(props, kAVCommandKeyTableProp);
        for (int i = 1; ASCabKnown(table, std::to_string(i).c_str()); ++i)
            cmdDesc.keys.push_back(readKey(ASCabGetCab(table, std::to_string(i).c_str())));
        // A bound holds both ways: the key another stays at or below is not below it.
        for (const BatchKeyDescription& k : cmdDesc.keys)
            for (BatchKeyDescription& bound : cmdDesc.keys)
                if (!k.atMost.empty() && bound.name == k.atMost)
                    bound.atLeast.push_back(k.name);
    }
    // readKey copied every value into the description, so nothing in it depends on this cabinet.
    ASCabDestroy(props);
    return cmdDesc;
}

// Types each value as the entry of the same name in types. A null types, or a key it does not
// hold, leaves the type to the spelling. The new cabinet passes to the caller.
ASCab readParamsFile(const std::string& path, ASCab types, std::string& error) {
    std::vector<ParamLine> lines;
    if (!readParamLines(path, lines, error))
        return nullptr;
    ASCab cab = ASCabNew();
    for (const ParamLine& l : lines) {
        const ASCabValueType type = types && ASCabKnown(types, l.key.c_str())
                                        ? ASCabGetType(types, l.key.c_str())
                                        : kASValueUnknown;
        if (type == kASValueUnknown) {
            putBySpelling(cab, l.key, l.value);
        } else if (!putTyped(cab, l.key, l.value, type)) {
            error = path + ":" + std::to_string(l.line) + ": \"" + l.key + "\" takes " +
                    typeWords(type) + ", not " + l.value;
            // A refusal midway discards the values already put, so the caller gets a full cabinet
            // or none.
            ASCabDestroy(cab);
            return nullptr;
        }
    }
    return cab;
}

ASCab readParamsFile(const std::string& path, std::string& error) {
    return readParamsFile(path, nullptr, error);
}

// The checks run in stages, and the cabinet is made only after the last one, so the early returns
// have nothing to release.
ASCab readParamsFile(const std::string& path, const BatchCommandDescription& cmdDesc, std::string& error) {
    std::vector<ParamLine> lines;
    if (!readParamLines(path, lines, error))
        return nullptr;
    // A key the command does not have is a slip (a misspelt key would otherwise leave the
    // command's own value in force): refused, with the keys it has.
    std::vector<std::string> unknown, known;
    // Unknown keys are gathered for one message. This must come before the later stages, which
    // dereference the result of cmdDesc.key without a test.
    for (const ParamLine& l : lines)
        if (!cmdDesc.key(l.key))
            unknown.push_back("\"" + l.key + "\"");
    for (const BatchKeyDescription& k : cmdDesc.keys)
        known.push_back("\"" + k.name + "\"");
    if (!unknown.empty()) {
        error = path + ": " + joined(unknown, ", ") + (unknown.size() == 1 ? " is" : " are") +
                " not a parameter of " + cmdDesc.name + "; it has " +
                (known.empty() ? std::string("none") : joined(known, ", "));
        return nullptr;
    }
    // Points into lines, which must not grow from here on.
    std::map<std::string, const ParamLine*> given;
    for (const ParamLine& l : lines) {
        if (const std::string refusal = checkValue(*cmdDesc.key(l.key), l.value); !refusal.empty()) {
            error = path + ":" + std::to_string(l.line) + ": " + refusal;
            return nullptr;
        }
        given[l.key] = &l;
    }
    // The value in force for a key: the given one without quotes, else the default. A key with
    // neither yields nothing, and limits that depend on it are then skipped.
    auto valueOf = [&](const BatchKeyDescription& k) -> std::optional<std::string> {
        if (auto it = given.find(k.name); it != given.end())
            return unquoted(it->second->value);
        return k.defaultValue;
    };
    // A second pass, because a limit may depend on a key further down the file; by now given holds
    // every line.
    for (const ParamLine& l : lines) {
        const BatchKeyDescription& k = *cmdDesc.key(l.key);
        if (k.type != BatchKeyDescription::Type::kInteger)
            continue;
        // checkValue has already accepted this text as a 32-bit integer, so atoi cannot overflow
        // here.
        const ASInt32 v = std::atoi(l.value.c_str());
        const std::string where = path + ":" + std::to_string(l.line) + ": \"" + k.name + "\"";
        for (const BatchKeyDescription::Cap& cap : k.caps) {
            const BatchKeyDescription* other = cmdDesc.key(cap.key);
            // A cap also applies when the other key is left out and its default is among the cap's
            // names. With a cap of 4, the value 6 is refused and 4 is taken.
            const std::optional<std::string> holds = other ? valueOf(*other) : std::nullopt;
            if (holds && v > cap.max &&
                std::find(cap.names.begin(), cap.names.end(), *holds) != cap.names.end()) {
                error = where + " takes at most " + std::to_string(cap.max) + " while \"" +
                        cap.key + "\" is " + *holds + ", not " + l.value;
                return nullptr;
            }
        }
        // Equal values pass. If this key is given as 5 and its bound is left out with a default of
        // 3, the refusal says so and marks the 3 as a default.
        if (const BatchKeyDescription* bound = k.atMost.empty() ? nullptr : cmdDesc.key(k.atMost)) {
            const std::optional<std::string> limit = valueOf(*bound);
            if (limit && v > std::atoi(limit->c_str())) {
                error = where + " (" + l.value + ") is above \"" + bound->name + "\" (" + *limit +
                        (given.count(bound->name) ? ")" : ", its default)");
                return nullptr;
            }
        }
    }
    // A bound given alone against the other key's default.
    for (const ParamLine& l : lines)
        for (const BatchKeyDescription& k : cmdDesc.keys)
            if (k.atMost == l.key && !given.count(k.name) && k.defaultValue &&
                std::atoi(k.defaultValue->c_str()) > std::atoi(l.value.c_str())) {
                // Reached only for a key left out of the file, since a given one was compared in
                // the pass above. A bound given as 1 is refused when the other key's default is 2.
                error = path + ":" + std::to_string(l.line) + ": \"" + l.key + "\" (" + l.value +
                        ") is below \"" + k.name + "\" (" + *k.defaultValue + ", its default)";
                return nullptr;
            }
    for (const BatchKeyDescription& k : cmdDesc.keys)
        if (k.required && !given.count(k.name)) {
            error = path + ": " + missingRequiredKeys(cmdDesc);
            return nullptr;
        }
    // The cabinet receives only the keys of the file; defaults served the checks and are not
    // written into it.
    ASCab cab = ASCabNew();
    // The result of putTyped is not needed, as checkValue has already accepted each value under
    // the same rules.
    for (const ParamLine& l : lines)
        putTyped(cab, l.key, l.value, cabinetType(cmdDesc.key(l.key)->type));
    return cab;
}

// Builds the message from the first required key in table order and ends with a line to copy: the
// first name found now, or NAME when none was found.
std::string missingRequiredKeys(const BatchCommandDescription& cmdDesc) {
    for (const BatchKeyDescription& k : cmdDesc.keys) {
        if (!k.required)
            continue;
        std::string found;
        if (!k.found.empty())
            found = "; found: " + joined(k.found);
        return cmdDesc.name + " needs \"" + k.name + "\", " + k.text + " (" + k.choices + found +
               "): give it in a --params file, as " + k.name + " = " +
               (k.found.empty() ? "NAME" : k.found.front());
    }
    return {};
}

const std::vector<BatchExitCode>& batchExitCodes() {
    // Built on the first call and kept, so the returned reference stays valid. The texts have no
    // final full stop because the man page adds its own.
    static const std::vector<BatchExitCode> codes = {
        {0, "every file done"},
        {1, "a file not done: failed (damaged beyond repair, content no reader takes whole, an "
            "error of the run) or refused (its password missing or wrong, its permissions "
            "forbidding changes); nothing was written for it, and the other files went on"},
        {2, "the run refused before any file: usage, parameters, a set, table or profile "
            "missing or damaged, results that would replace inputs, an unreadable password "
            "file; nothing was written, and every file would be refused alike"},
    };
    return codes;
}

} // namespace fphost
