/*
 * Turns XML bytes into a JDFDoc through the Xerces DOM parser, after checks made on the raw bytes.
 * ParseString and ParseReporting share one path: checkLimits for size, depth and node count,
 * prologFault for a document type or a bad UTF-8 byte, then parseCore for the parse itself. They
 * differ in how a fault gets out: as a ParseException, or as a call to the given SAX handler with
 * an empty JDFDoc returned. ParseFile feeds Parse, and Parse and ParseRootStartTag end in
 * ParseString. Ownership of the tree passes from parseCore to its caller and on into the JDFDoc.
 */
#include "jdf/jdf_parser.h"

#include "jdf/exception.h"
#include "jdf/input_stream.h"
#include "jdf/xml_bounds.h"
#include "jdf/xml_platform.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace JDF {

using namespace xercesc;

namespace {

// Keeps the text and place of the first error that is more than a warning and asks the parser to
// stop by returning false. ParseString refuses the document when a message is left here.
class CollectingErrorHandler : public DOMErrorHandler {
public:
    bool handleError(const DOMError& e) override {
        if (e.getSeverity() == DOMError::DOM_SEVERITY_WARNING)
            return true;
        if (message.empty()) {
            DOMLocator* loc = e.getLocation();
            message = WString(e.getMessage() ? e.getMessage() : u"");
            if (loc)
                message += " (line " +
                           WString::valueOf(static_cast<long long>(loc->getLineNumber())) +
                           ", column " +
                           WString::valueOf(static_cast<long long>(loc->getColumnNumber())) + ")";
        }
        return false;
    }
    WString message;
};

// A null or empty text counts as blank.
bool blankText(const XMLCh* t) {
    for (; t && *t; ++t)
        if (*t != u' ' && *t != u'\t' && *t != u'\r' && *t != u'\n')
            return false;
    return true;
}

// Drops text nodes of white space alone as the parser makes them: the parser releases each one
// while the tree grows, and the next nodes it makes take its memory. Removed after the parse
// instead, they would stay in the document's memory (in an indented ticket of 10,000 sheets some
// 20 MB, a seventh of the tree).
class BlankTextFilter : public DOMLSParserFilter {
public:
    // The test looks at the node alone: a space between two elements in mixed content goes too,
    // and an element holding only blanks ends up empty. parseCore installs the filter only when
    // m_eraseEmpty is set.
    FilterAction acceptNode(DOMNode* node) override {
        return blankText(node->getNodeValue()) ? FILTER_REJECT : FILTER_ACCEPT;
    }
    FilterAction startElement(DOMElement*) override { return FILTER_ACCEPT; }
    // Limits the filter to text nodes; a CDATA section has a node type of its own and is not
    // offered to acceptNode.
    DOMNodeFilter::ShowType getWhatToShow() const override { return DOMNodeFilter::SHOW_TEXT; }
};

// setParameter throws for a parameter or value the parser does not support, so the parser is asked
// first; a refused one keeps its default.
template <typename T>
void setIf(DOMConfiguration* cfg, const XMLCh* name, T value) {
    if (cfg->canSetParameter(name, value))
        cfg->setParameter(name, value);
}

// The index of the '>' that ends the tag opening at `open`, outside quoted attribute values;
// the text's size when the tag is not closed.
std::size_t tagEnd(std::string_view xml, std::size_t open) {
    // Holds the quote character that opened the current value, or 0 outside values, so the other
    // kind of quote does not close it. For <A b="1>2"> opening at 0 the result is 10, not the 7 of
    // the quoted '>'.
    char quote = 0;
    std::size_t q = open + 1;
    for (; q < xml.size(); ++q) {
        const char c = xml[q];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    return q;
}

// The deepest nesting and the number of elements and attributes, each counted no further than
// one past its limit.
struct XMLShape {
    std::size_t depth = 0;
    std::size_t nodes = 0;
};

// Walks the markup once from '<' to '<' without building a tree or matching tag names, and returns
// as soon as a limit is passed. Comments and CDATA sections are stepped over whole, so a '<'
// inside them counts for nothing.
XMLShape scanShape(std::string_view xml, std::size_t depthLimit, std::size_t nodeLimit) {
    XMLShape shape;
    std::size_t depth = 0;
    auto skipPast = [&](std::size_t from, std::string_view end) {
        std::size_t e = xml.find(end, from);
        // An unclosed construct moves the scan to the end of the text, which ends the loop below.
        return e == std::string_view::npos ? xml.size() : e + end.size();
    };
    // npos is the largest size_t, so this one comparison also ends the loop when no '<' is left.
    for (std::size_t p = xml.find('<'); p < xml.size(); p = xml.find('<', p)) {
        std::string_view rest = xml.substr(p);
        if (rest.starts_with("<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            p = skipPast(p + 2, "?>");
        } else if (rest.starts_with("<!")) {
            p = skipPast(p + 2, ">");
        } else if (rest.starts_with("</")) {
            // Keeps a stray end tag from wrapping the unsigned depth.
            if (depth > 0)
                --depth;
            p = skipPast(p + 2, ">");
        } else {
            const std::size_t q = tagEnd(xml, p);
            // Each '=' outside quoted values starts an attribute.
            std::size_t attributes = 0;
            char quote = 0;
            for (std::size_t i = p + 1; i < q; ++i) {
                const char c = xml[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                }
            }
            // <A x="1" y="a=b"> adds 3: the element and two attributes, the '=' inside the value
            // being skipped.
            shape.nodes += 1 + attributes;
            // Only a tag that stays open adds a level: <A><B/></A> gives depth 1, <A><B></B></A>
            // gives 2.
            if (q >= xml.size() || xml[q - 1] != '/')
                shape.depth = std::max(shape.depth, ++depth);
            if (shape.depth > depthLimit || shape.nodes > nodeLimit)
                return shape;
            p = q + 1;
        }
    }
    return shape;
}

WString boundText(std::size_t n) {
    return WString::valueOf(static_cast<long long>(n));
}

// A fault the layer names before the parser sees the text, at its 1-based line and column (in
// characters): the parser's own words for both name neither the fault nor, for a byte, its
// place (it reports where its decoding buffer had got to).
struct PrologFault {
    WString message;
    std::size_t line = 0, column = 0;
};

// Turns a byte offset into a line and column by counting from the start of the text, which is
// affordable because it runs once, for the fault that ends the parse.
void placeFault(std::string_view xml, std::size_t at, PrologFault& fault) {
    fault.line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (xml[i] == '\n') {
            ++fault.line;
            lineStart = i + 1;
        }
    fault.column = 1;
    for (std::size_t i = lineStart; i < at; ++i)
        fault.column += (static_cast<unsigned char>(xml[i]) & 0xC0) != 0x80;
}

// The length of the UTF-8 character at p, or 0 when its bytes are none.
std::size_t utf8Length(std::string_view xml, std::size_t p) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(xml[i]); };
    const unsigned char b = byte(p);
    // The lead byte gives the length. 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could
    // only start overlong forms, and 0xF5 upwards would lie past U+10FFFF, so all of these give 0.
    std::size_t n = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    // A character cut off by the end of the text fails here, before its missing bytes would be
    // read.
    if (n == 0 || p + n > xml.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((byte(p + i) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((b == 0xE0 && byte(p + 1) < 0xA0) || (b == 0xED && byte(p + 1) > 0x9F) ||
        (b == 0xF0 && byte(p + 1) < 0x90) || (b == 0xF4 && byte(p + 1) > 0x8F))
        return 0;
    return n;
}

// The encoding the XML declaration names (lower case), empty without one.
std::string declaredEncoding(std::string_view xml) {
    // The declaration counts only at the very start of the text, so the caller has to strip a byte
    // order mark first.
    if (!xml.starts_with("<?xml"))
        return {};
    const std::size_t end = xml.find("?>");
    const std::string_view decl = xml.substr(0, end);
    const std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return {};
    const std::size_t open = decl.find_first_of("\"'", at);
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = decl.find(decl[open], open + 1);
    // Without a closing quote the name comes out empty, as if no encoding were declared.
    std::string name(decl.substr(open + 1, close == std::string_view::npos ? 0 : close - open - 1));
    // Encoding names ignore case, so "UTF-8" and "utf-8" must compare equal in prologFault. The
    // cast to unsigned char is needed because tolower is undefined for negative values.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// A document type declaration in the prolog (it is not read: no DTD, no entities), or, in a
// text read as UTF-8 (declared so, or declaring nothing), a byte of no UTF-8 character.
bool prologFault(std::string_view xml, PrologFault& fault) {
    std::size_t p = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // A text of two-byte units is the parser's to read.
    if (xml.size() >= 2 && (xml[0] == '\0' || xml[1] == '\0' || xml.starts_with("\xFE\xFF") ||
                            xml.starts_with("\xFF\xFE")))
        return false;
    // Steps over white space, processing instructions and comments, the items that may stand
    // before a document type, and stops at the first other thing. A "<!DOCTYPE" inside a comment
    // is therefore not taken for a declaration.
    for (;;) {
        p = xml.find_first_not_of(" \t\r\n", p);
        if (p == std::string_view::npos)
            break;
        const std::string_view rest = xml.substr(p);
        if (rest.starts_with("<?") || rest.starts_with("<!--")) {
            const std::string_view end = rest.starts_with("<?") ? "?>" : "-->";
            const std::size_t e = xml.find(end, p + 2);
            // An unclosed comment or instruction is not named here; the byte check below still
            // runs and the parser gets the rest.
            if (e == std::string_view::npos)
                break;
            p = e + end.size();
            continue;
        }
        if (rest.starts_with("<!DOCTYPE")) {
            fault.message = "a document type declaration (<!DOCTYPE ...>) is not read";
            placeFault(xml, p, fault);
            return true;
        }
        break;
    }
    const std::string encoding =
        declaredEncoding(xml.substr(xml.starts_with("\xEF\xBB\xBF") ? 3 : 0));
    // In another encoding the bytes follow other rules: 0xE9 followed by a blank is fine in
    // ISO-8859-1 but no UTF-8 character. Such a text is left to the parser.
    if (!encoding.empty() && encoding != "utf-8" && encoding != "utf8")
        return false;
    // Starts at 0 even with a byte order mark, since its three bytes are a valid UTF-8 character
    // themselves.
    for (std::size_t i = 0; i < xml.size();) {
        const std::size_t n = utf8Length(xml, i);
        if (n > 0) {
            i += n;
            continue;
        }
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(xml[i]));
        fault.message = WString("the byte ") + WString(std::string(byte)) +
                        " is no part of a UTF-8 character, and the text is read as UTF-8";
        placeFault(xml, i, fault);
        return true;
    }
    return false;
}

// For ParseString, whose exception carries the place in its text; ParseReporting hands line and
// column over as numbers instead.
WString faultText(const PrologFault& fault) {
    return fault.message + " (line " + boundText(fault.line) + ", column " +
           boundText(fault.column) + ")";
}

// Hands the DOM parser's errors to a SAX error handler: warnings and recoverable errors let
// the parse go on, fatal errors end it.
class ReportingErrorHandler : public DOMErrorHandler {
public:
    // Holds a reference only, so the target must live until the parse is over.
    explicit ReportingErrorHandler(ErrorHandler& target) : target_(target) {}
    bool handleError(const DOMError& e) override {
        const XMLCh* msg = e.getMessage() ? e.getMessage() : u"";
        DOMLocator* loc = e.getLocation();
        // The place is given as 0, 0 when the parser supplies no locator.
        SAXParseException ex(msg, u"", u"", loc ? loc->getLineNumber() : 0,
                             loc ? loc->getColumnNumber() : 0);
        switch (e.getSeverity()) {
        case DOMError::DOM_SEVERITY_WARNING:
            target_.warning(ex);
            return true;
        case DOMError::DOM_SEVERITY_ERROR:
            target_.error(ex);
            return true;
        default:
            // Set before the call, so it holds even if the target throws from fatalError.
            // ParseReporting reads it to drop a partial tree and to avoid reporting the same fault
            // twice.
            reportedFatal = true;
            target_.fatalError(ex);
            return false;
        }
    }
    bool reportedFatal = false;

private:
    ErrorHandler& target_;
};

} // namespace

// Xerces has to be initialized before parseCore asks it for an implementation.
JDFParser::JDFParser() {
    xmlInitialize();
}

// Parses xml with the layer's safety settings, errors going to the handler; the document, or
// null with failure holding a text (empty when the handler alone saw the error).
DOMDocument* JDFParser::parseCore(std::string_view xml, DOMErrorHandler& errors,
                                  WString& failure) const {
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
    BlankTextFilter blanks; // outlives the parser
    XercesPtr<DOMLSParser> parser(
        impl->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr));
    DOMConfiguration* cfg = parser->getDomConfig();
    setIf(cfg, XMLUni::fgDOMNamespaces, m_doNamespaces);
    setIf(cfg, XMLUni::fgDOMValidate, false);
    setIf(cfg, XMLUni::fgDOMValidateIfSchema, false);
    setIf(cfg, XMLUni::fgDOMDisallowDoctype, true);
    setIf(cfg, XMLUni::fgXercesLoadExternalDTD, false);
    setIf(cfg, XMLUni::fgXercesDisableDefaultEntityResolution, true);
    setIf(cfg, XMLUni::fgXercesSchema, false);
    // Without this the parser would own the document and free it when parser.reset() runs below.
    setIf(cfg, XMLUni::fgXercesUserAdoptsDOMDocument, true);
    // The parser takes the handler as a void pointer and turns it back into a DOMErrorHandler, so
    // the address passed must be that of this base class, not of a derived one.
    setIf(cfg, XMLUni::fgDOMErrorHandler, static_cast<void*>(&errors));
    if (m_eraseEmpty)
        parser->setFilter(&blanks);
    // The last argument false leaves the buffer with the caller: the parser reads the bytes of xml
    // in place, and they must stay valid until the parse returns.
    MemBufInputSource src(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "JDF", false);
    // Here false keeps the wrapper from deleting src, which lives on the stack.
    Wrapper4InputSource input(&src, false);
    XercesPtr<DOMDocument> doc;
    try {
        // DOMLSException derives from DOMException and so has to be caught first; the XML and SAX
        // exceptions are separate families. Each handler only turns the message into failure, and
        // a null message leaves it empty.
        doc.reset(parser->parse(&input));
    } catch (const DOMLSException& e) {
        failure = WString(e.getMessage() ? e.getMessage() : u"");
    } catch (const DOMException& e) {
        failure = WString(e.getMessage() ? e.getMessage() : u"");
    } catch (const XMLException& e) {
        failure = WString(e.getMessage() ? e.getMessage() : u"");
    } catch (const SAXException& e) {
        failure = WString(e.getMessage() ? e.getMessage() : u"");
    }
    // Releases the parser while the input source and its wrapper still exist; being declared
    // later, they would otherwise be destroyed before it. cfg belongs to the parser and must not
    // be used from here on.
    parser.reset();
    // A failure text and a tree never go back together, so callers can rely on either one.
    if (doc && !failure.empty())
        doc.reset();
    if (doc && !doc->getDocumentElement()) {
        doc.reset();
        failure = "no root element";
    }
    // The caller now owns the tree; both callers put it into an XercesPtr at once.
    return doc.release();
}

// Returns the fault as text, empty when there is none, so that ParseString can throw it and
// ParseReporting can pass it to its handler.
WString JDFParser::checkLimits(std::string_view xml) const {
    if (m_validate)
        return "validating parses are not offered";
    try {
        checkXMLBounds(xml, XMLBounds{m_maxBytes, m_maxDepth, m_maxNodes});
    } catch (const ParseException& e) {
        return e.getMessage();
    }
    return WString();
}

JDFDoc JDFParser::ParseString(std::string_view xml) const {
    WString limit = checkLimits(xml);
    if (!limit.empty())
        throw ParseException(limit);
    if (PrologFault fault; prologFault(xml, fault))
        throw ParseException("not a well-formed XML document: " + faultText(fault));
    CollectingErrorHandler errors;
    WString failure;
    XercesPtr<DOMDocument> doc(parseCore(xml, errors, failure));
    // A text from parseCore wins over the collected one. The collected one matters when the parser
    // stopped on an error but still returned a tree: that tree is refused as well.
    if (failure.empty())
        failure = errors.message;
    if (!failure.empty() || !doc)
        throw ParseException("not a well-formed XML document: " +
                             (failure.empty() ? WString("no root element") : failure));
    return JDFDoc(doc.release());
}

// Unlike ParseString, this keeps a document that had only warnings and recoverable errors, which
// the handler has been told of. A fatal error gives an empty JDFDoc.
JDFDoc JDFParser::ParseReporting(std::string_view xml, ErrorHandler& handler) const {
    WString limit = checkLimits(xml);
    if (!limit.empty()) {
        handler.fatalError(SAXParseException(limit.c_str(), u"", u"", 0, 0));
        return JDFDoc();
    }
    if (PrologFault fault; prologFault(xml, fault)) {
        handler.fatalError(SAXParseException(fault.message.c_str(), u"", u"",
                                             static_cast<XMLFileLoc>(fault.line),
                                             static_cast<XMLFileLoc>(fault.column)));
        return JDFDoc();
    }
    ReportingErrorHandler errors(handler);
    WString failure;
    XercesPtr<DOMDocument> doc(parseCore(xml, errors, failure));
    // The parser may hand back what it built before the fatal error.
    if (errors.reportedFatal)
        doc.reset();
    // Covers failures that came as an exception or as a missing root, which the handler has not
    // yet heard of; they have no place, hence 0, 0.
    if (!doc && !failure.empty() && !errors.reportedFatal)
        handler.fatalError(SAXParseException(failure.c_str(), u"", u"", 0, 0));
    return doc ? JDFDoc(doc.release()) : JDFDoc();
}

// Reads the root element with its attributes and none of its content, by parsing a shortened copy
// of the text. From <JDF ID="n1"><ResourcePool> it makes <JDF ID="n1"></JDF>. What follows the
// start tag is not checked, and the limits apply to the copy alone.
JDFDoc JDFParser::ParseRootStartTag(std::string_view xml) const {
    std::size_t p = 0;
    for (;;) {
        p = xml.find('<', p);
        if (p == std::string_view::npos || p + 1 >= xml.size())
            throw ParseException("no root element");
        if (xml[p + 1] != '?' && xml[p + 1] != '!')
            break;
        // A comment must be left by its own end mark, since it may hold '>' and '<' that are no
        // markup.
        const std::string_view end = xml.substr(p, 4) == "<!--" ? "-->" : ">";
        p = xml.find(end, p + 2);
        if (p == std::string_view::npos)
            throw ParseException("no root element");
    }
    const std::size_t q = tagEnd(xml, p);
    if (q >= xml.size())
        throw ParseException("the root element's start tag is not closed");
    // The copy keeps everything before the root, so a declared encoding still applies and a
    // document type is still refused by ParseString.
    std::string head(xml.substr(0, q + 1));
    if (xml[q - 1] != '/') {
        // The search always finds something, at the latest the '>' at q, so the name is cut before
        // any blank or attribute.
        const std::size_t nameEnd = xml.find_first_of(" \t\r\n/>", p + 1);
        head += "</" + std::string(xml.substr(p + 1, nameEnd - p - 1)) + ">";
    }
    return ParseString(head);
}

JDFDoc JDFParser::Parse(InputStream& in) const {
    std::vector<char> bytes;
    try {
        // The size limit already applies while reading. A read error is rethrown as
        // ParseException, so callers handle one type for both.
        bytes = readAll(in, m_maxBytes);
    } catch (const IOException& e) {
        throw ParseException(e.getMessage());
    }
    return ParseString(std::string_view(bytes.data(), bytes.size()));
}

JDFDoc JDFParser::ParseFile(const WString& path) const {
    // Opened outside the try block of Parse, so whatever opening throws reaches the caller
    // unchanged.
    FileInputStream f(path);
    return Parse(f);
}

// A bound of 0 switches that check off. The size is compared first because it costs nothing, and
// the scan is skipped when neither depth nor nodes are bounded.
void checkXMLBounds(std::string_view xml, const XMLBounds& bounds) {
    if (bounds.maxBytes > 0 && xml.size() > bounds.maxBytes)
        throw ParseException("document larger than " + boundText(bounds.maxBytes) + " bytes");
    if (bounds.maxDepth == 0 && bounds.maxNodes == 0)
        return;
    // The largest size_t stands for no limit, as no count can exceed it.
    const std::size_t none = static_cast<std::size_t>(-1);
    const std::size_t depthLimit = bounds.maxDepth > 0 ? bounds.maxDepth : none;
    const std::size_t nodeLimit = bounds.maxNodes > 0 ? bounds.maxNodes : none;
    const XMLShape shape = scanShape(xml, depthLimit, nodeLimit);
    // A text that just reaches a limit passes: with maxDepth 3, three open levels are accepted and
    // a fourth throws.
    if (shape.depth > depthLimit)
        throw ParseException("elements nested deeper than " + boundText(bounds.maxDepth) +
                             " levels");
    if (shape.nodes > nodeLimit)
        throw ParseException("more than " + boundText(bounds.maxNodes) +
                             " elements and attributes");
}

} // namespace JDF
