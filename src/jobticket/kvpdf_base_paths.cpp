// Paths and URLs of KvPDF_Base: the in-place conversions with their trace records and the
// resolution of a ticket's file URLs next to the ticket.
#include "jobticket/kvpdf_base.h"

#include "infra/dbg_client.h"
#include "infra/uri_resolver.h"
#include "jobticket/kvjdf_utils.h"

using namespace JDF;

void KvPDF_Base::PlatformPath2URL(WString& s) {
    constexpr const char* kName = "PlatformPath2URL";
    DBG_TRACE_SCOPE(kName);
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Path :" << s);
    s = WString::fromUTF8(KvJDF_Path2URLBytes(s.getUTF8()));
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "URL (percent-encoded) :" << s);
}

void KvPDF_Base::URL2PlatformPath(WString& s) {
    constexpr const char* kName = "URL2PlatformPath";
    DBG_TRACE_SCOPE(kName);
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "URL :" << s);
    s = KvJDF_URL2Path(s);
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Platform Path :" << s);
}

bool KvPDF_Base::resolveURI(WString uri, WString searchPath, WString& path) {
    constexpr const char* kName = "resolveURI";
    DBG_TRACE_SCOPE(kName);
    if (uri.empty() || !KvJDF_HasFileScheme(uri)) {
        // A relative URL names a file beside the ticket (or in the folder searched).
        const WString folder = !searchPath.empty() ? searchPath
                               : ticketPath.empty()
                                   ? WString()
                                   : WString(OSPath(ticketPath.getWide()).getDirectory());
        const WString relative = KvJDF_RelativeURL2Path(uri, folder);
        path = relative.empty() ? uri : relative;
        return true;
    }
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
              "URI to resolve: " << uri << ", Searchpath: " << searchPath);
    WString folder = searchPath;
    if (folder.empty())
        folder = WString(OSPath(ticketPath.getWide()).getDirectory());
    // The resolver looks in its first folder before its search list; with a folder to search
    // that folder comes first, so nothing in the temporary folder is preferred to it.
    const WString first = folder.empty() ? WString(OSPath::getTempPath().getPath()) : folder;
    VVURIResolver resolver(first, VVURIResolver::Downloads::Kept);
    if (!folder.empty()) {
        resolver.setSearchPath(folder);
        OSPath parent(folder.getWide());
        parent.append(L"..");
        resolver.addSearchPath(WString(parent.getPath()));
    }
    WString resolved;
    if (resolver.resolve(uri, resolved) && !resolved.empty()) {
        path = resolved;
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Resolved URI. Path = " << path);
        return true;
    }
    DBG_TRACE(DBG::LEVEL_ERROR, kName, "Failed to resolve URI: " << uri);
    return false;
}

bool KvPDFPath2URLCB(const WString& path, WString& url, void*) {
    DBG_TRACE_SCOPE("KvPDFPath2URLCB");
    url = KvJDF_Path2URL(path);
    return true;
}

bool KvPDFURL2PathCB(const WString& url, WString& path, void* resolver) {
    DBG_TRACE_SCOPE("KvPDFURL2PathCB");
    if (KvJDF_HasFileScheme(url)) {
        WString resolved;
        if (resolver && static_cast<URIResolver*>(resolver)->resolve(url, resolved) &&
            !resolved.empty())
            path = resolved;
    } else {
        path = url;
    }
    return true;
}
