// XMLDomFile: loads an XML file into a DOM document and writes a DOM document back, replacing
// the file through a finished ".tmp" file.
//
// Files may come from outside (imported profiles), so the parser loads no external DTD, resolves
// no external entity and limits entity expansion; such a file fails to load.
#pragma once

#include <memory>

#include <xercesc/util/XercesDefs.hpp>

#include "base/file_path.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class XercesDOMParser;
class ErrorHandler;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

class XMLDomFile {
public:
    static constexpr int kEntityExpansionLimit = 10000;

    XMLDomFile();
    ~XMLDomFile();
    XMLDomFile(const XMLDomFile&) = delete;
    XMLDomFile& operator=(const XMLDomFile&) = delete;

    // False when the file does not exist (the earlier document stays) or does not parse (no
    // document then).
    bool load(const FilePath& path);
    // Writes the document to the path, or to the remembered one when the path is empty; true
    // when the file was replaced. A target without write permission is left alone (false, the
    // ".tmp" file stays); any other failure leaves the target as it was.
    bool save(const FilePath& path);

    // Owned by the parser; null without a loaded document.
    xercesc::DOMDocument* document() const { return document_; }
    const FilePath& path() const { return path_; }

private:
    xercesc::DOMDocument* document_ = nullptr;
    FilePath path_;
    std::unique_ptr<xercesc::ErrorHandler> errors_;
    std::unique_ptr<xercesc::SecurityManager> security_;
    std::unique_ptr<xercesc::XercesDOMParser> parser_;
};
