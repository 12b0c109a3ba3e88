/*
 * Finds or fetches the local file behind a URI. The search tries a file URL's own path first and
 * then its path, whole or shortened, under the given folders. The transfer into a folder creates a
 * temporary file and hands it to the transfer into a named file, which copies from a mapped local
 * share or downloads through a URL connection. Share paths pass through getLocalPath, and a path
 * that still starts with two separators afterwards counts as unreachable. The timeout, the proxy
 * setup and the cached computer name are shared by the whole process.
 */
#include "infra/uri_resolver_utils.h"

#include "infra/dbg_client.h"
#include "infra/hex_digit.h"
#include "infra/os_path.h"

#include "jdf/exception.h"
#include "jdf/file.h"
#include "jdf/inet_address.h"
#include "jdf/input_stream.h"
#include "jdf/output_stream.h"
#include "jdf/system.h"
#include "jdf/url.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

constexpr const char* kSearch = "URIResolverUtils::resolveURIusingSearchPathes";
constexpr const char* kTransfer = "URIResolverUtils::transfer";
constexpr const char* kCopy = "URIResolverUtils::copyFile";
constexpr const char* kHostName = "URIResolverUtils::getHostName";

// One value serves as both the connect and the read timeout. It is atomic so that it can be
// changed while other threads transfer; a connection already set up keeps the value it was given.
std::atomic<int> transferTimeoutMs{60000};

// Traces the exception being handled by a failed transfer of `uri`; call only from a catch
// block. A transfer reports failure by its result, so nothing is rethrown from here.
void traceTransferFailure(const JDF::WString& uri) {
    try {
        // Raises the current exception again so that the handlers below can sort it by type. With
        // no exception being handled, this statement would end the process.
        throw;
    } catch (const JDF::MalformedURLException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kTransfer, "Malformed URL Exception! " << e.getMessage());
    } catch (const JDF::Exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kTransfer,
                  "failed to transfer URL '" << uri << "'! " << e.getMessage());
    } catch (const JDF::Error& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kTransfer, "Internal Error! " << e.getMessage());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kTransfer, "Unknown Exception!");
    }
}

// A URL without a host, or naming "localhost", is given this machine's name.
void nameLocalHost(JDF::URL& url) {
    if (url.getHost().empty() || url.getHost().equalsIgnoreCase("localhost"))
        url.setHost(URIResolverUtils::getHostName());
}

bool isLocalHost(const JDF::WString& host) {
    // The cheap tests come first, so the host name is looked up only for a host that is neither
    // empty nor "localhost".
    return host.empty() || host.equalsIgnoreCase("localhost") ||
           host.equalsIgnoreCase(URIResolverUtils::getHostName());
}

bool isUriSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// True when a segment of the path is "..": such a path could leave the folder it is joined to.
bool climbsOut(const JDF::WString& path) {
    std::size_t start = 0;
    // The loop runs one step past the last character so that a final segment is checked too. In
    // "/a/../b" the separator at index 5 closes the segment that starts at 3, its length is 2 and
    // both characters are dots, so the result is true. A segment such as "..." passes. The text
    // must already be decoded, since "%2e%2e" would not be recognised here.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isUriSeparator(path[i])) {
            if (i - start == 2 && path[start] == u'.' && path[start + 1] == u'.')
                return true;
            start = i + 1;
        }
    }
    return false;
}

// "\\host" joined with the decoded path, mapped to a local folder through the share table; a
// share path that stays unmapped names nothing on this system.
JDF::WString uncSource(const JDF::URL& url) {
    // The first segment of the URL path is read as the share name: host PC with path "/jobs/a.pdf"
    // means file a.pdf in share jobs on PC. Callers run nameLocalHost first, so the host part is
    // filled in even for a URL that names none.
    JDF::WString unc =
        JDF::File(JDF::WString("\\\\") + url.getHost(), URIResolverUtils::unescape(url.getPath()))
            .getPath();
    return URIResolverUtils::getLocalPath(unc);
}

// getLocalPath returns its input unchanged when it finds no mapping, so two leading separators
// left over are the sign that the mapping failed.
bool isUnmappedUNC(const JDF::WString& path) {
    return path.size() >= 2 && isUriSeparator(path[0]) && isUriSeparator(path[1]);
}

void copyStream(JDF::InputStream& in, JDF::OutputStream& out) {
    char buf[4096];
    long n;
    // A negative count ends the copy, while a zero count only means another read. Exceptions pass
    // to the caller, which also closes the output.
    while ((n = in.read(buf, sizeof buf)) >= 0)
        if (n > 0)
            out.write(buf, n);
}

} // namespace

// Decodes in one pass over the UTF-8 bytes, so "%C3%A9" becomes two bytes that form one character
// when converted back. Decoded text is not looked at again: "%2541" gives "%41", not "A". Decoding
// a result a second time could therefore change the name.
JDF::WString URIResolverUtils::unescape(const JDF::WString& text) {
    std::string in = text.getUTF8();
    std::string out;
    out.reserve(in.size());
    auto hex = [](char c) { return hexDigitValue(static_cast<unsigned char>(c)); };
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // A doubled percent sign stands for one, so "%%41" becomes "%41".
        if (i + 1 < in.size() && in[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (i + 2 < in.size()) {
            int hi = hex(in[i + 1]);
            int lo = hex(in[i + 2]);
            // For "%41" the digits are 4 and 1, and 4 * 16 + 1 = 65 is "A". "%00" is left as text,
            // so decoding puts no zero byte into a path that a C string call would cut short
            // there.
            if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        // A percent sign without two hex digits after it, as in "50%" or "%zz", is kept as it
        // stands.
        out += '%';
    }
    return JDF::WString::fromUTF8(out);
}

std::wstring URIResolverUtils::unescape(const std::wstring& text) {
    return unescape(JDF::WString(text)).getWide();
}

void URIResolverUtils::setTransferTimeoutMs(int ms) {
    transferTimeoutMs = ms;
}
int URIResolverUtils::getTransferTimeoutMs() {
    return transferTimeoutMs;
}

JDF::WString URIResolverUtils::getEnv(const JDF::WString& name) {
    const char* v = std::getenv(name.getUTF8().c_str());
    // An unset variable and an empty one give the same result.
    return v ? JDF::WString(v) : JDF::WString();
}

void URIResolverUtils::initProxy() {
    static std::once_flag once;
    // The environment is read at the first transfer only, so later changes to these variables have
    // no effect. The properties are set only when host and port are both given.
    std::call_once(once, [] {
        JDF::WString host = getEnv("VRTX_PROXY");
        JDF::WString port = getEnv("VRTX_PROXYPORT");
        if (!host.empty() && !port.empty()) {
            JDF::System::setProperty("http.proxyHost", host);
            JDF::System::setProperty("http.proxyPort", port);
        }
    });
}

JDF::WString URIResolverUtils::getHostName() {
    try {
        // Asked for on each call, unlike getComputerName, which keeps its answer.
        return JDF::InetAddress::getLocalHost().getHostName();
    } catch (const JDF::UnknownHostException&) {
        DBG_TRACE(DBG::LEVEL_WARNING, kHostName,
                  "JDF::UnknownHostException: possibly mismatch between hostname and "
                  "computername!");
        return JDF::WString(DBG::computerName());
    }
}

JDF::WString URIResolverUtils::getComputerName() {
    static std::mutex lock;
    static JDF::WString cached;
    std::lock_guard guard(lock);
    // Only a name that is not empty is kept, so after a failed lookup the next call asks again.
    // The lock covers the test, the assignment and the copy returned.
    if (cached.empty())
        cached = JDF::WString(DBG::computerName());
    return cached;
}

// Maps a path on one of this machine's shares to the folder behind it, and returns anything else
// unchanged. For "\\PC\jobs\a.pdf" on computer PC, hostEnd is 4 and shareEnd is 9, so the share is
// "jobs"; if its folder is "/srv/jobs", the result is "/srv/jobs" followed by "\a.pdf". The
// remainder keeps its own separators.
JDF::WString URIResolverUtils::getLocalPath(const JDF::WString& path) {
    if (path.size() <= 4 || !isUriSeparator(path[0]) || !isUriSeparator(path[1]))
        return path;
    std::size_t hostEnd = 2;
    while (hostEnd < path.size() && !isUriSeparator(path[hostEnd]))
        ++hostEnd;
    // Either no separator follows the host or the host is empty, so there is no share to look up.
    if (hostEnd >= path.size() || hostEnd < 3)
        return path;
    JDF::WString host = path.substring(2, hostEnd);
    if (!host.equalsIgnoreCase("localhost") && !host.equalsIgnoreCase(getComputerName()))
        return path;
    if (hostEnd + 1 >= path.size())
        return path;
    std::size_t shareEnd = hostEnd + 1;
    while (shareEnd < path.size() && !isUriSeparator(path[shareEnd]))
        ++shareEnd;
    JDF::WString share = path.substring(hostEnd + 1, shareEnd);
    if (share.empty())
        return path;
    // Names are compared without regard to case, and the first entry of type 0 that matches is
    // taken.
    for (const OSShare& s : OSPath::getShareTable()) {
        if (s.type == 0 && JDF::WString(s.name).equalsIgnoreCase(share))
            return JDF::WString(s.folder) + path.substring(shareEnd);
    }
    return path;
}

bool URIResolverUtils::resolveURIusingSearchPathes(const JDF::WString& uri,
                                                   const std::vector<JDF::WString>& folders,
                                                   JDF::WString& path) {
    path.clear();
    try {
        JDF::URL url(uri);
        if (url.getPath().empty())
            return false;
        if (url.getPath()[0] != u'/') {
            DBG_TRACE(DBG::LEVEL_ERROR, kSearch, "Invalid relative URI '" << uri << "'!");
            return false;
        }
        if (url.getProtocol().equalsIgnoreCase("file")) {
            JDF::WString p = unescape(url.getPath());
            if (isLocalHost(url.getHost()) && p.size() > 3 && p[0] == u'/' &&
                ((p[1] >= u'a' && p[1] <= u'z') || (p[1] >= u'A' && p[1] <= u'Z')) &&
                p[2] == u':' && JDF::File(p.substring(1)).exists())
                p = p.substring(1);
            // The host differs from this machine's host name but may still equal the computer
            // name, which is what getLocalPath compares with.
            if (!isLocalHost(url.getHost()))
                p = getLocalPath(JDF::File(JDF::WString("//") + url.getHost(), p).getPath());
            // A share path without a mapping is not probed; its URL path can still be found under
            // the search folders below.
            if (!isUnmappedUNC(p)) {
                p = JDF::File(p).getAbsolutePath();
                DBG_TRACE(DBG::LEVEL_INFO, kSearch, p);
                if (JDF::File(p).exists()) {
                    path = p;
                    DBG_TRACE(DBG::LEVEL_INFO, kSearch, "resolvedPath: '" << path << "'");
                }
            }
        }
        // Reached for other protocols as well, so an HTTP URI can be answered by a file already
        // lying in a search folder, without a download.
        if (path.empty()) {
            JDF::WString decoded = unescape(url.getPath());
            // Tested on the decoded text, the same string that is joined to the folders, so an
            // escaped ".." is caught too.
            if (climbsOut(decoded)) {
                DBG_TRACE(DBG::LEVEL_ERROR, kSearch,
                          "URI '" << uri << "' climbs out of the search folders!");
                return false;
            }
            for (const JDF::WString& folder : folders) {
                JDF::WString rest = decoded;
                // Tries the whole path and then ever shorter tails of it: "/a/b/c.pdf",
                // "/b/c.pdf", "/c.pdf". The search for the next slash starts at index 1 to step
                // over the leading one, so each round shortens the text and the loop ends.
                for (;;) {
                    JDF::File candidate(folder, rest);
                    if (candidate.exists()) {
                        DBG_TRACE(DBG::LEVEL_DEBUG, kSearch, candidate.getPath() << " exists!");
                        path = candidate.getPath();
                        break;
                    }
                    DBG_TRACE(DBG::LEVEL_DEBUG, kSearch, candidate.getPath() << " not existing!");
                    long next = rest.indexOf(u'/', 1);
                    if (next < 0)
                        break;
                    rest = rest.substring(static_cast<std::size_t>(next));
                }
            }
        }
        return !path.empty();
    } catch (const JDF::MalformedURLException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kSearch,
                  "Malformed URL Exception! URI='" << uri << "', Message=" << e.getMessage());
    } catch (const JDF::Exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kSearch,
                  "JDF Exception! URI='" << uri << "', Message=" << e.getMessage());
    } catch (const JDF::Error& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kSearch, "Internal JDF Error! Message=" << e.getMessage());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kSearch, "Unknown Exception!");
    }
    // Reached only after an exception. The path is set only once a file was seen to exist, so the
    // result and the path agree here too.
    return !path.empty();
}

URIResolverUtils::TransferResult URIResolverUtils::transfer(const JDF::WString& uri,
                                                            const JDF::WString& prefix,
                                                            const JDF::WString& folder,
                                                            FileURLs fileURLs) {
    TransferResult result;
    if (fileURLs == FileURLs::InPlace) {
        try {
            JDF::URL url(uri);
            nameLocalHost(url);
            if (url.getProtocol().equalsIgnoreCase("file")) {
                JDF::WString candidate = uncSource(url);
                // A file URL is settled here, found or not, and nothing is copied. The downloaded
                // flag stays false, so VVURIResolver does not delete the user's own file.
                if (!isUnmappedUNC(candidate) && JDF::File(candidate).exists())
                    result.path = candidate;
                return result;
            }
        } catch (...) {
            // After this trace the code goes on to the ordinary transfer, which reports the
            // failure through its result.
            traceTransferFailure(uri);
        }
    }
    // Outside any try block, so an exception from creating the file reaches the caller;
    // VVURIResolver::resolve catches it.
    JDF::File temp = JDF::File::createTempFile(prefix, ".tmp", folder);
    if (!transfer(uri, temp.getPath())) {
        // A failed transfer may have left an empty or half-written file, which must not stay
        // behind. The empty path in the result tells the caller of the failure.
        if (!temp.remove())
            DBG_TRACE(DBG::LEVEL_WARNING, kTransfer,
                      "failed to remove temporary file '" << temp.getPath() << "'!");
        return result;
    }
    result.path = temp.getPath();
    // Marks the file as made for this call, which is what lets VVURIResolver remove it later.
    result.downloaded = true;
    return result;
}

bool URIResolverUtils::transfer(const JDF::WString& uri, const JDF::WString& targetFile) {
    DBG_TRACE_SCOPE(kTransfer);
    DBG_TRACE(DBG::LEVEL_VERBOSE, kTransfer,
              "transfering URL '" << uri << "' to file '" << targetFile << "'...");
    initProxy();
    try {
        JDF::URL url(uri);
        if (url.getProtocol().empty())
            return false;
        // Applies to HTTP URLs too: a request to "localhost" goes out under this machine's own
        // name.
        nameLocalHost(url);
        if (url.getProtocol().equalsIgnoreCase("file")) {
            JDF::WString source = uncSource(url);
            if (isUnmappedUNC(source)) {
                DBG_TRACE(DBG::LEVEL_ERROR, kTransfer,
                          "failed to transfer URL '" << uri << "'! no local share for '" << source
                                                     << "'");
                return false;
            }
            // copyFile catches its own exceptions, so its result is passed on as it is.
            return copyFile(source, targetFile);
        }
        std::unique_ptr<JDF::URLConnection> conn = url.openConnection();
        if (!conn->isConnected()) {
            conn->setDoOutput(false);
            conn->setRequestProperty("Connection", "close");
            conn->setRequestProperty("Content-Type", "text/xml");
        }
        // A download never waits without limit on a silent server.
        conn->setConnectTimeout(transferTimeoutMs);
        conn->setReadTimeout(transferTimeoutMs);
        // The stream is a reference obtained from the connection, so conn has to stay alive until
        // the copy is done.
        JDF::InputStream& in = conn->getInputStream();
        // Only HTTP connections have a status to check. Any code but 200 is a failure, even
        // another success code such as 204. The check comes before the target is opened, so an
        // error reply does not overwrite it.
        if (auto* http = dynamic_cast<JDF::HttpURLConnection*>(conn.get())) {
            if (http->getResponseCode() != 200) {
                DBG_TRACE(DBG::LEVEL_ERROR, kTransfer,
                          "failed to transfer URL '"
                              << uri << "'! Reason: " << http->getResponseMessage());
                return false;
            }
        }
        JDF::FileOutputStream out(getLocalPath(targetFile));
        copyStream(in, out);
        // Closed inside the try block so that an exception from closing gives false instead of a
        // reported success.
        out.close();
        return true;
    } catch (...) {
        traceTransferFailure(uri);
    }
    return false;
}

bool URIResolverUtils::copyFile(const JDF::WString& source, const JDF::WString& destination) {
    DBG_TRACE(DBG::LEVEL_VERBOSE, kCopy,
              "copying file '" << source << "' to file '" << destination << "'...");
    try {
        // The source is opened first, so if that throws, the destination has not been touched. A
        // failure later on can leave a partial destination, which is the caller's to remove.
        JDF::FileInputStream in(source);
        JDF::FileOutputStream out(destination);
        copyStream(in, out);
        out.close();
        return true;
    } catch (const JDF::Exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kCopy,
                  "failed to copy file '" << source << "'! " << e.getMessage());
    } catch (const JDF::Error& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kCopy, "Internal Error! " << e.getMessage());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kCopy, "Unknown Exception!");
    }
    return false;
}
