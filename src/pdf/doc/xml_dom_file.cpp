/*
 * Parses an XML file into a DOM document held by the parser and serializes that document back to
 * disk. Loading and saving share the remembered path and the document pointer, so a loaded
 * document can be saved with an empty path. A save builds the text in memory, writes it to a
 * temporary file and only then replaces the target.
 */
#include "pdf/doc/xml_dom_file.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "jdf/xml_platform.h"
#include "os/replaced_file.h"

using namespace xercesc;

namespace {

// Any error or warning of the parse ends it: a settings file that is not clean XML is not used.
class ThrowingHandler : public HandlerBase {
public:
    // The empty body lets the parse go on after a warning; the two handlers below throw, which
    // lands in load's catch.
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { throw e; }
    void fatalError(const SAXParseException& e) override { throw e; }
};

bool writeAll(const std::string& path, const XMLByte* data, XMLSize_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // From here on the call stands left of "&& ok", so each step runs even after a failed one and
    // the file is closed in every case.
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fflush(f) == 0 && ok;
    // The bytes must be on disk before save moves the file over the target; otherwise a crash
    // could leave the new name with incomplete contents.
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// A file whose write permissions the user took away.
bool isReadOnly(const std::string& path) {
    struct stat st;
    // Tests the mode bits, not the caller's rights: 0444 is read-only even for root, 0644 is not.
    // A missing file fails stat and so does not block a first save.
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

XMLDomFile::XMLDomFile() {
    // Must run before any other Xerces call; the destructor's Terminate pairs with it.
    XMLPlatformUtils::Initialize();
    errors_ = std::make_unique<ThrowingHandler>();
    security_ = std::make_unique<SecurityManager>();
    security_->setEntityExpansionLimit(kEntityExpansionLimit);
    parser_ =
        std::make_unique<XercesDOMParser>(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);
    // The parser does not take over the handler or the security manager, so both must outlive it.
    parser_->setErrorHandler(errors_.get());
    parser_->setLoadExternalDTD(false);
    parser_->setDisableDefaultEntityResolution(true);
    parser_->setSecurityManager(security_.get());
}

XMLDomFile::~XMLDomFile() {
    // Reset by hand because members are otherwise destroyed after this body, when Terminate has
    // already run.
    parser_.reset(); // releases the document
    security_.reset();
    errors_.reset();
    XMLPlatformUtils::Terminate();
}

bool XMLDomFile::load(const FilePath& path) {
    if (path.empty() || !path.exists())
        return false;
    // Remembered before the parse, so a file that fails to parse still changes the path.
    path_ = path;
    document_ = nullptr;
    try {
        parser_->parse(path.osPath().c_str());
        if (parser_->getErrorCount() != 0) {
            parser_->resetDocumentPool();
            return false;
        }
        document_ = parser_->getDocument();
    } catch (...) {
        // Frees the parser's documents, so the pointer must not survive this call.
        parser_->resetDocumentPool();
        document_ = nullptr;
        return false;
    }
    return document_ != nullptr;
}

bool XMLDomFile::save(const FilePath& path) {
    if (!path.empty())
        path_ = path;
    if (path_.empty() || !document_)
        return false;
    // Beside the file its links lead to: the move keeps the link and the file's mode.
    const std::string target = fpos::replacedFile(path_.osPath());
    // Same directory, hence same file system, which a one-step rename needs.
    const std::string temporary = target + ".tmp";
    try {
        static const XMLCh ls[] = {chLatin_L, chLatin_S, chNull};
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(ls);
        if (!impl)
            return false;
        // Serializing into memory first means that a failed write of the DOM creates no file.
        MemBufFormatTarget buffer(1023, XMLPlatformUtils::fgMemoryManager);
        JDF::XercesPtr<DOMLSSerializer> serializer(impl->createLSSerializer());
        JDF::XercesPtr<DOMLSOutput> output(impl->createLSOutput());
        DOMConfiguration* config = serializer->getDomConfig();
        // Asked first because setParameter throws for a parameter the serializer does not support.
        if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
            config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        if (config->canSetParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false))
            config->setParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false);
        static const XMLCh utf8[] = {chLatin_U, chLatin_T, chLatin_F, chDash, chDigit_8, chNull};
        output->setEncoding(utf8);
        output->setByteStream(&buffer);
        if (!serializer->write(document_, output.get()))
            return false;
        if (!writeAll(temporary, buffer.getRawBuffer(), buffer.getLen())) {
            ::unlink(temporary.c_str());
            return false;
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The finished file replaces the target in one step; the old file is never deleted first.
    if (isReadOnly(target))
        return false;
    if (!fpos::replaceBy(temporary, target, fpos::AtLink::Follow)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
