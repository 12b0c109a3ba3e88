#include "view/qvx_properties.h"

#include <cstdio>
#include <memory>

#include "base/code_page.h"
#include "base/fp_string_table.h"
#include "infra/dbg_client.h"
#include "infra/os_sync.h"
#include "view/qvx_system.h"

namespace {

std::unique_ptr<QVXProperties> g_table;

OSCriticalSection& tableLock() {
    static OSCriticalSection lock;
    return lock;
}

constexpr size_t kMaxLine = 4095;

} // namespace

QVXProperties& QVXProperties::Instance() {
    OSSingleLock lock(tableLock(), OSSingleLock::Acquire::Now);
    if (!g_table)
        g_table.reset(new QVXProperties());
    return *g_table;
}

void QVXProperties::Release() {
    OSSingleLock lock(tableLock(), OSSingleLock::Acquire::Now);
    g_table.reset();
}

QVXProperties::QVXProperties() {
    Load(L"DEU");
}

void QVXProperties::Load(const std::wstring& code) {
    entries_.clear();
    OSPath locale = QVXSystem::Instance().GetBasePath();
    locale.append(L"Locale");
    OSPath path = locale;
    path.append(L"Folioprep21.0_" + code + L".properties");
    if (path.isFile()) {
        loaded_ = code;
    } else {
        path = locale;
        path.append(L"Folioprep21.0_ENU.properties");
        loaded_ = L"ENU";
    }
    STReadLangFile(path.toString().c_str());
}

void QVXProperties::STReadLangFile(const char* path) {
    FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) {
        DBG_TRACE(DBG::LEVEL_ERROR, "STReadLangFile",
                  "Could not open component language file " << WStringOfMultiByte(path).c_str()
                                                            << ", state: " << 1);
        return;
    }
    int counter = kFirstId;
    std::string line, value, more, piece;
    while (counter < kIdLimit) {
        if (!FPStringTable::ReadLine(file, line, kMaxLine))
            break;
        if (line.empty() || line[0] == '#')
            continue;
        size_t pos = 0;
        if (line.size() > 1 && line[0] == '\r')
            pos = 1;
        while (pos < line.size() && line[pos] == '=')
            ++pos;
        const size_t eq = line.find('=', pos);
        if (eq == std::string::npos)
            continue;
        const std::wstring key = WStringOfMultiByte(line.substr(pos, eq - pos).c_str());
        value.clear();
        bool continued = ParseString(line.substr(eq + 1), value);
        // An empty or blank continuation line ends the value.
        while (continued && FPStringTable::ReadLine(file, more, kMaxLine)) {
            piece.clear();
            continued = ParseString(more, piece);
            value += piece;
            if (piece.empty())
                break;
        }
        if (value.empty())
            continue;
        Entry entry{DecodeString(value), counter++};
        if (!entries_.emplace(key, std::move(entry)).second)
            DBG_TRACE(DBG::LEVEL_ERROR, "STReadLangFile",
                      "Duplicate key '" << key.c_str() << "' ignored.");
    }
    if (counter >= kIdLimit)
        DBG_TRACE(DBG::LEVEL_ERROR, "STReadLangFile", "too many Properties.");
    std::fclose(file);
}

bool QVXProperties::ParseString(const std::string& line, std::string& value) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    size_t end = line.find('\r', i);
    if (end == std::string::npos)
        end = line.size();
    // Only a backslash in the last place continues: a value that ends with an escape such as
    // backslash-n is complete (the shell's reader of the same files agrees).
    const bool continued = end == line.size() && end > i && line[end - 1] == '\\';
    value.append(line, i, (continued ? end - 1 : end) - i);
    return continued;
}

std::wstring QVXProperties::DecodeString(const std::string& value) {
    return FPStringTable::DecodeValue(value, [&](FPStringTable::DecodeProblem p) {
        switch (p) {
        case FPStringTable::DecodeProblem::IncompleteUnicodeEscape:
            DBG_TRACE(DBG::LEVEL_ERROR, "DecodeString", "incomplete unicode escape sequence ");
            break;
        case FPStringTable::DecodeProblem::NonHexDigit:
            DBG_TRACE(DBG::LEVEL_ERROR, "DecodeString",
                      "non hex digit in unicode escape sequence <" << WStringOfMultiByte(value.c_str()).c_str()
                                                                   << ">");
            break;
        case FPStringTable::DecodeProblem::LoneBackslashAtEnd:
            DBG_TRACE(DBG::LEVEL_ERROR, "DecodeString", "unexpected end of line character found ");
            break;
        }
    });
}

const std::wstring& QVXProperties::GetString(const std::wstring& key) {
    auto it = entries_.find(key);
    if (it != entries_.end())
        return it->second.text;
    DBG_TRACE(DBG::LEVEL_ERROR, "QVXProperties::GetString",
              "Property " << key.c_str() << " not found!");
    missing_ = L"X";
    return missing_;
}

const std::wstring& QVXProperties::GetString(const char* key) {
    return GetString(WStringOfMultiByte(key));
}

const wxString& QVXProperties::GetWxString(const std::wstring& key) {
    text_ = wxString(GetString(key));
    return text_;
}

const wxString& QVXProperties::GetWxString(const char* key) {
    return GetWxString(WStringOfMultiByte(key));
}

int QVXProperties::GetId(const std::wstring& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? 0 : it->second.id;
}

int QVXProperties::GetId(const char* key) const {
    return GetId(WStringOfMultiByte(key));
}
