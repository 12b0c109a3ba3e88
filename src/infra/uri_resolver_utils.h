// URIResolverUtils: the free operations of URI resolution: searching folders for the file a URI
// names, fetching it (file copy or HTTP GET), percent-decoding, proxy set-up and host names.
// Nothing here throws (except where noted); failures are results and trace records.
#pragma once

#include "jdf/wstring.h"

#include <string>
#include <vector>

class URIResolverUtils {
public:
    struct TransferResult {
        JDF::WString path;       // the local file; empty when nothing was fetched or found
        bool downloaded = false; // path is a temporary file this transfer created
    };

    // Looks for the URI's file: a local file URL directly, then the URL's path under every
    // folder (the whole path, then without its first names one by one); the last folder that
    // holds the file wins. A path that names ".." after decoding is not searched.
    static bool resolveURIusingSearchPathes(const JDF::WString& uri,
                                            const std::vector<JDF::WString>& folders,
                                            JDF::WString& path);
    // Whether a file URL's file is taken where it lies or fetched like any other URI.
    enum class FileURLs : bool { Fetched, InPlace };
    // Finds a file URL's file in place (InPlace), or fetches the URI into a new temporary file
    // in folder (the temp folder when empty) named prefix + number + ".tmp", created
    // exclusively. Throws JDF::IOException when the temporary file cannot be created.
    static TransferResult transfer(const JDF::WString& uri, const JDF::WString& prefix,
                                   const JDF::WString& folder, FileURLs fileURLs);
    // Copies the URI's content into targetFile; true when the whole source arrived.
    static bool transfer(const JDF::WString& uri, const JDF::WString& targetFile);
    static bool copyFile(const JDF::WString& source, const JDF::WString& destination);

    // Once per process: VRTX_PROXY and VRTX_PROXYPORT, when both are set, become the HTTP
    // client's proxy.
    static void initProxy();
    static JDF::WString getEnv(const JDF::WString& name);
    // This machine's host name (the trace client's computer name when it does not resolve).
    static JDF::WString getHostName();
    // A UNC path to a plain disk share of this machine, mapped to its local folder through the
    // share table; anything else unchanged.
    static JDF::WString getLocalPath(const JDF::WString& path);
    static JDF::WString getComputerName();
    // Percent-decoding over UTF-8: "%%" gives "%", "%XY" with a non-zero hex value its byte;
    // any other "%" stays.
    static JDF::WString unescape(const JDF::WString& text);
    static std::wstring unescape(const std::wstring& text);

    // Connect and read time-out of HTTP transfers in milliseconds (60000 by default).
    static void setTransferTimeoutMs(int ms);
    static int getTransferTimeoutMs();
};
