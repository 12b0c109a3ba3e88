// Reading and writing MIME messages.
//
// MIMEParser reads a whole message into memory (bounded) and splits it. The stream may start
// with the message's header fields (the Content-Type field names the boundary) or, as in the
// body of an HTTP request whose header carried the Content-Type, directly with the first
// boundary line "--boundary"; the boundary is then taken from that line. Part data is decoded
// from base64 and quoted-printable; binary, 8bit and 7bit pass unchanged; any other transfer
// encoding throws IOException. A multipart body without its closing boundary throws
// ParseException.
//
// MIMEWriter writes the message header (MIME-Version, Content-Type with the boundary), the
// boundary lines and every part with its header fields; part data is written as it stands
// (transfer encodings other than binary, 8bit and 7bit are not produced).
#pragma once

#include "jdf/mime_message.h"

#include <cstddef>
#include <memory>

namespace JDF {

class OutputStream;

class MIMEParser {
public:
    std::size_t m_maxBytes = 64u << 20;
    // Null when the input is not a MIME message (nothing but white space, or neither header
    // fields nor a boundary line).
    std::unique_ptr<MIMEMessage> parse(InputStream& in) const;
    // Reads a multipart body whose header came apart from it (an HTTP request's): the boundary
    // is the one contentType names, and the body must start with that boundary's line (blank
    // lines, and header fields of the message that name the same boundary, before it aside).
    // Throws ParseException when contentType is not multipart, names no boundary, or the body
    // does not start with it.
    std::unique_ptr<MIMEMessage> parse(InputStream& in, const WString& contentType) const;
};

class MIMEWriter {
public:
    static void write(const MIMEMessage& message, OutputStream& out);
};

} // namespace JDF
