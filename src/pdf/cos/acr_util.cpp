// Host document, file and path objects to the system's paths and URLs.
#include "pdf/cos/acr_util.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "infra/uri_resolver.h"
#include "infra/uri_resolver_utils.h"
#include "jdf/wstring.h"

namespace {

// Sizes first, then converts: mbsrtowcs with a null destination only returns the number of wide
// characters, without the terminator. Null and empty text both give an empty string.
std::wstring multiByteToWide(const char* text) {
    std::wstring out;
    if (!text || !*text)
        return out;
    mbstate_t state{};
    const char* p = text;
    size_t n = mbsrtowcs(nullptr, &p, 0, &state);
    if (n == static_cast<size_t>(-1)) {
        // Not valid in the current code page: every byte on its own.
        for (const char* q = text; *q; ++q)
            out.push_back(static_cast<unsigned char>(*q));
        return out;
    }
    out.resize(n);
    // The second pass has to start at the first byte with a fresh shift state, as the counting
    // pass did; otherwise n might not match what is written. With n as the limit, no terminator is
    // stored.
    p = text;
    state = mbstate_t{};
    mbsrtowcs(out.data(), &p, n, &state);
    return out;
}

// Takes each wchar_t as a whole code point and picks one to four bytes by its range. U+20AC falls
// below 0x10000 and gives three: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, that is E2 82 AC.
std::string wideToUtf8(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        auto c = static_cast<uint32_t>(w);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

namespace ACRUtil {

void EncodeHostURL(const char* hostUrl, std::wstring& out) {
    std::string url = wideToUtf8(multiByteToWide(hostUrl));
    size_t bar = url.find('|');
    if (bar != std::string::npos) {
        url[bar] = ':';
    } else {
        size_t share = url.find("://///");
        if (share != std::string::npos)
            url.replace(share, 6, "://");
    }
    out.clear();
    static const char kHex[] = "0123456789ABCDEF";
    // Read as unsigned so that c >> 4 stays within 0..15 for bytes above 0x7F. An "é" arrives as
    // the bytes C3 A9 and leaves as "%C3%A9".
    for (unsigned char c : url) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '/' || c == ':' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<wchar_t>(c));
        } else {
            // "%" too: a name holding "%" must come back as it was when the URL is decoded.
            out.push_back(L'%');
            out.push_back(static_cast<wchar_t>(kHex[c >> 4]));
            out.push_back(static_cast<wchar_t>(kHex[c & 15]));
        }
    }
}

std::wstring AcquirePDDocName(PDDoc doc) {
    DBG_TRACE_SCOPE("ACRUtil::AcquirePDDocName");
    std::wstring result;
    ASFile file = doc ? PDDocGetFile(doc) : nullptr;
    if (!file)
        return result;
    ASPathName path = ASFileAcquirePathName(file);
    ASFileSys fs = ASFileGetFileSys(file);
    // The buffer is zeroed and one byte longer than the size passed on, so the name stays
    // terminated even if all 1024 bytes are filled.
    char name[1025] = {};
    ASErrorCode err = ASFileSysGetNameFromPath(fs, path, name, 1024);
    if (err != 0)
        DBG_TRACE(DBG::LEVEL_ERROR, "ACRUtil::AcquirePDDocName",
                  "Error when calling ASFileSysGetNameFromPath");
    else
        result = multiByteToWide(name);
    // Reached after success and after an error alike, so the acquired path is released on both
    // routes.
    ASFileSysReleasePath(fs, path);
    return result;
}

void AcquirePDDocName(OSPath& out, PDDoc doc) {
    DBG_TRACE_SCOPE("ACRUtil::AcquirePDDocName");
    ASFile file = doc ? PDDocGetFile(doc) : nullptr;
    if (!file)
        return;
    ASPathName path = ASFileAcquirePathName(file);
    ASFileSys fs = ASGetDefaultFileSys();
    if (char* text = ASFileSysDisplayStringFromPath(fs, path)) {
        // A display string shorter than two characters is not taken as a path: out keeps its
        // value, but the string is still freed.
        if (strlen(text) >= 2)
            out.assign(text);
        ASfree(text);
    }
    ASFileSysReleasePath(fs, path);
}

ASPathName CreateASPathName(const std::wstring& path) {
    std::string utf8 = wideToUtf8(path);
    return ASFileSysCreatePathName(ASGetDefaultFileSys(), ASAtomFromString("Cstring"), utf8.c_str(),
                                   nullptr);
}

ASInt32 GetHostMajorVersion() {
    ASInt16 major = 0, minor = 0;
    AVAppGetVersion(&major, &minor);
    return major;
}

// Clearing first means that a path without a host URL yields an empty text, not a stale one.
// EncodeHostURL also escapes "%", so an escape the host wrote as %20 comes out as %2520.
void GetURLFromASPathName(std::wstring& out, ASPathName path) {
    out.clear();
    if (char* url = ASFileSysURLFromPath(ASGetDefaultFileSys(), path)) {
        EncodeHostURL(url, out);
        ASfree(url);
    }
}

void GetURLFromPath(std::wstring& out, const std::wstring& path) {
    ASPathName p = CreateASPathName(path);
    GetURLFromASPathName(out, p);
    if (p)
        ASFileSysReleasePath(ASGetDefaultFileSys(), p);
}

void GetOSPathFromURL(OSPath& out, const std::wstring& url) {
    DBG_TRACE_SCOPE("ACRUtil::GetOSPathFromURL");
    std::wstring resolved;
    {
        // The resolver lives only in this block, while the path it found is used afterwards; a
        // fetched file must therefore outlast it, hence Downloads::Kept.
        VVURIResolver resolver(JDF::WString(OSPath::getTempPath().getPath()),
                               VVURIResolver::Downloads::Kept);
        JDF::WString local;
        if (resolver.resolve(JDF::WString(url), local))
            resolved = local.getWide();
    }
    // "/C:/x" names a drive path.
    if (resolved.size() > 3 && resolved[0] == L'/' && iswalpha(resolved[1]) && resolved[2] == L':')
        resolved.erase(0, 1);
    // An unresolved URL is reported as the empty path, which GetOSPathFromASPathName tests for
    // before it tries its second route.
    if (resolved.empty()) {
        out = OSPath();
        return;
    }
    // The long form of an existing path; a path that does not exist stays as it is.
    std::string narrow = wideToUtf8(resolved);
    // With a null buffer realpath allocates the result, hence the free. It also follows symbolic
    // links and makes a relative path absolute.
    if (char* real = realpath(narrow.c_str(), nullptr)) {
        out.assign(real);
        free(real);
    } else {
        out = OSPath(resolved);
    }
}

// Tries the URL route first and asks the host for a platform path only when that gives an empty
// path. fileSys serves this second route alone; the URL comes from the default file system.
void GetOSPathFromASPathName(ASFileSys fileSys, ASPathName path, OSPath& out) {
    DBG_TRACE_SCOPE("ACRUtil::GetOSPathFromASPathName");
    std::wstring url;
    GetURLFromASPathName(url, path);
    GetOSPathFromURL(out, url);
    if (!out.getPath().empty())
        return;
    char* platform = nullptr;
    // If the host raises while acquiring the path, the error is traced and out stays empty.
    DURING
    if (ASFileSysAcquirePlatformPath(fileSys, path, ASAtomFromString("Cstring"), &platform) == 0 &&
        platform)
        out.assign(platform);
    HANDLER
    char text[256] = {};
    ASGetErrorString(ERRORCODE, text, sizeof text);
    DBG_TRACE(DBG::LEVEL_ERROR, "ACRUtil::GetOSPathFromASPathName", DBG::narrow(text));
    END_HANDLER
    if (platform)
        ASfree(platform);
}

void CanonicalOSPath(const std::wstring& path, std::wstring& out) {
    DBG_TRACE_SCOPE("ACRUtil::CanonicalOSPath");
    // Set before anything can fail, so each early return below hands back the path as given.
    out = path;
    if (path.empty())
        return;
    ASPathName p = nullptr;
    // A raise while the path object is made counts as a refusal, the same as a null result.
    DURING
    p = CreateASPathName(path);
    HANDLER
    p = nullptr;
    END_HANDLER
    if (!p)
        return;
    // The host's own URL (its escapes once), not the re-encoded form of GetURLFromASPathName.
    std::wstring url;
    if (char* hostUrl = ASFileSysURLFromPath(ASGetDefaultFileSys(), p)) {
        url = JDF::WString(std::string(hostUrl)).getWide();
        ASfree(hostUrl);
    }
    // Released before the scheme is checked, so the return for another scheme leaks nothing.
    ASFileSysReleasePath(ASGetDefaultFileSys(), p);
    const std::wstring scheme = L"file://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return;
    std::wstring local = URIResolverUtils::unescape(url.substr(scheme.size()));
    // "/C:/x" names a drive path.
    if (local.size() > 3 && local[0] == L'/' && iswalpha(local[1]) && local[2] == L':')
        local.erase(0, 1);
    if (!local.empty())
        out = local;
}

} // namespace ACRUtil
