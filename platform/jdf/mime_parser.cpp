#include "jdf/mime_parser.h"

#include "jdf/exception.h"
#include "jdf/output_stream.h"

#include <random>
#include <string_view>

namespace JDF {

namespace {

bool isTokenChar(char16_t c) {
    if (c <= 32 || c >= 127)
        return false;
    return std::u16string_view(u"()<>@,;:\\\"/[]?={}").find(c) == std::u16string_view::npos;
}

bool looksLikeHeader(const MessageHeader& h) {
    if (h.getNumKeys() == 0)
        return false;
    for (std::size_t i = 0; i < h.getNumKeys(); ++i) {
        const WString& k = h.getKey(i);
        if (k.empty())
            return false;
        for (std::size_t j = 0; j < k.size(); ++j)
            if (!isTokenChar(k[j]))
                return false;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::vector<char> decodeBase64(std::string_view s) {
    std::vector<char> out;
    unsigned int acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            padding = true;
            continue;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        else
            throw IOException("invalid base64 data in MIME part");
        if (padding)
            throw IOException("invalid base64 data in MIME part");
        acc = (acc << 6) | static_cast<unsigned int>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::vector<char> decodeQuotedPrintable(std::string_view s) {
    std::vector<char> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '=') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 1 < s.size() && (s[i + 1] == '\n' || s[i + 1] == '\r')) {
            i += (s[i + 1] == '\r' && i + 2 < s.size() && s[i + 2] == '\n') ? 2 : 1;
            continue;
        }
        if (i + 2 >= s.size())
            throw IOException("invalid quoted-printable data in MIME part");
        int hi = hexValue(s[i + 1]);
        int lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0)
            throw IOException("invalid quoted-printable data in MIME part");
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

std::vector<char> decode(std::string_view data, const WString& encoding) {
    WString enc = encoding.trim().toLowerCase();
    if (enc.empty() || enc == "binary" || enc == "8bit" || enc == "7bit")
        return std::vector<char>(data.begin(), data.end());
    if (enc == "base64")
        return decodeBase64(data);
    if (enc == "quoted-printable")
        return decodeQuotedPrintable(data);
    throw IOException("unsupported transfer encoding '" + encoding + "'");
}

// Position of "--boundary" at a line start at or after from, followed by "--", white space or
// a line end; npos when there is none.
std::size_t findDelimiter(std::string_view data, std::string_view delim, std::size_t from) {
    std::size_t p = from;
    while ((p = data.find(delim, p)) != std::string_view::npos) {
        bool lineStart = p == 0 || data[p - 1] == '\n';
        std::size_t q = p + delim.size();
        bool ends = q >= data.size() || data[q] == '-' || data[q] == ' ' || data[q] == '\t' ||
                    data[q] == '\r' || data[q] == '\n';
        if (lineStart && ends)
            return p;
        ++p;
    }
    return std::string_view::npos;
}

std::unique_ptr<MIMEBodyPart> parseEntity(std::string_view data, MessageHeader header, int depth);

void parseMultipart(std::string_view data, const std::string& boundary, MIMEMultiPart& multi,
                    int depth) {
    if (boundary.empty())
        throw ParseException("multipart body without boundary");
    std::string delim = "--" + boundary;
    std::size_t p = findDelimiter(data, delim, 0);
    if (p == std::string_view::npos)
        throw ParseException("multipart body without its boundary line");
    for (;;) {
        std::size_t q = p + delim.size();
        if (data.compare(q, 2, "--") == 0)
            return;
        std::size_t eol = data.find('\n', q);
        if (eol == std::string_view::npos)
            throw ParseException("unterminated multipart body");
        std::size_t start = eol + 1;
        std::size_t next = findDelimiter(data, delim, start);
        if (next == std::string_view::npos)
            throw ParseException("unterminated multipart body");
        std::size_t end = next;
        if (end > start && data[end - 1] == '\n')
            --end;
        if (end > start && data[end - 1] == '\r')
            --end;
        std::string_view part = data.substr(start, end - start);
        MessageHeader h;
        std::size_t used = h.parseHeader(part.data(), part.size());
        multi.addBodyPart(parseEntity(part.substr(used), std::move(h), depth + 1));
        p = next;
    }
}

std::unique_ptr<MIMEBodyPart> parseEntity(std::string_view data, MessageHeader header, int depth) {
    if (depth > 8)
        throw ParseException("MIME parts nested too deeply");
    bool hasType = false;
    ContentType ct = ContentType::parse(header.findValue("Content-Type", &hasType));
    if (!hasType)
        ct = ContentType{"text", "plain", {}};
    if (ct.type == "multipart") {
        auto multi = std::make_unique<MIMEMultiPart>(ct.subtype);
        multi->headers() = header;
        multi->setBoundary(ct.param("boundary"));
        parseMultipart(data, multi->getBoundary().getUTF8(), *multi, depth);
        return multi;
    }
    auto part = std::make_unique<MIMEBasicPart>();
    part->headers() = header;
    part->setContentType(ct.type, ct.subtype.empty() ? WString("plain") : ct.subtype);
    if (hasType)
        part->headers().set("Content-Type", header.findValue("Content-Type"));
    part->setBodyData(std::make_unique<ByteArrayInputStream>(
        decode(data, header.findValue("Content-Transfer-Encoding"))));
    return part;
}

void copyData(InputStream& in, OutputStream& out) {
    bool rewind = in.markSupported();
    if (rewind)
        in.mark(0x7FFFFFFFFFFFLL);
    char buf[4096];
    long n;
    while ((n = in.read(buf, sizeof buf)) >= 0)
        if (n > 0)
            out.write(buf, n);
    if (rewind)
        in.reset();
}

void writeEntity(const MIMEBodyPart& part, OutputStream& out, bool writeHeader) {
    if (part.isMultipart()) {
        const auto& multi = static_cast<const MIMEMultiPart&>(part);
        WString boundary =
            multi.getBoundary().empty() ? MIMEMultiPart::makeBoundary() : multi.getBoundary();
        if (writeHeader) {
            MessageHeader h = part.headers();
            h.set("Content-Type",
                  "multipart/" + part.getContentSubType() + "; boundary=\"" + boundary + "\"");
            h.print(out);
            out.write("\r\n");
        }
        std::string delim = "--" + boundary.getUTF8();
        for (std::size_t i = 0; i < multi.getBodyPartCount(); ++i) {
            out.write(delim + "\r\n");
            writeEntity(multi.getBodyPart(i), out, true);
            out.write("\r\n");
        }
        out.write(delim + "--\r\n");
        return;
    }
    const auto& basic = static_cast<const MIMEBasicPart&>(part);
    if (writeHeader) {
        part.headers().print(out);
        out.write("\r\n");
    }
    if (basic.hasData())
        copyData(basic.getDataStream(), out);
}

} // namespace

WString MIMEMultiPart::makeBoundary() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string b = "=_jdf_part_";
    for (int i = 0; i < 32; ++i)
        b += hex[rng() & 15];
    return WString(b);
}

std::unique_ptr<MIMEMessage> MIMEParser::parse(InputStream& in) const {
    std::vector<char> bytes = readAll(in, m_maxBytes);
    std::string_view data(bytes.data(), bytes.size());
    std::size_t p = data.find_first_not_of(" \t\r\n");
    if (p == std::string_view::npos)
        return nullptr;
    // Skip blank lines only; a leading blank inside a line belongs to the data.
    p = data.find_last_of('\n', p);
    p = p == std::string_view::npos ? 0 : p + 1;
    data = data.substr(p);
    auto msg = std::make_unique<MIMEMessage>();
    if (data.starts_with("--")) {
        std::size_t eol = data.find_first_of("\r\n");
        std::string boundary(data.substr(2, eol == std::string_view::npos ? eol : eol - 2));
        while (!boundary.empty() && (boundary.back() == ' ' || boundary.back() == '\t'))
            boundary.pop_back();
        auto multi = std::make_unique<MIMEMultiPart>("related");
        multi->setBoundary(WString(boundary));
        parseMultipart(data, boundary, *multi, 0);
        msg->setBody(std::move(multi));
        return msg;
    }
    MessageHeader h;
    std::size_t used = h.parseHeader(data.data(), data.size());
    if (!looksLikeHeader(h))
        return nullptr;
    msg->headers() = h;
    msg->setBody(parseEntity(data.substr(used), h, 0));
    return msg;
}

std::unique_ptr<MIMEMessage> MIMEParser::parse(InputStream& in, const WString& contentType) const {
    ContentType ct = ContentType::parse(contentType);
    if (!ct.type.equalsIgnoreCase("multipart"))
        throw ParseException("not a multipart content type: " + contentType);
    const std::string boundary = ct.param("boundary").getUTF8();
    if (boundary.empty())
        throw ParseException("multipart content type without boundary");
    std::vector<char> bytes = readAll(in, m_maxBytes);
    std::string_view data(bytes.data(), bytes.size());
    auto skipBlankLines = [&] {
        std::size_t p = data.find_first_not_of("\r\n");
        data = data.substr(p == std::string_view::npos ? data.size() : p);
    };
    skipBlankLines();
    auto msg = std::make_unique<MIMEMessage>();
    // A message written whole (MIME-Version, Content-Type) may repeat its header fields before
    // the first boundary; they must name the same boundary.
    if (!data.starts_with("--")) {
        MessageHeader h;
        std::size_t used = h.parseHeader(data.data(), data.size());
        if (looksLikeHeader(h)) {
            bool hasType = false;
            ContentType own = ContentType::parse(h.findValue("Content-Type", &hasType));
            if (hasType && own.param("boundary").getUTF8() != boundary)
                throw ParseException("multipart body names another boundary than its header");
            msg->headers() = h;
            data = data.substr(used);
            skipBlankLines();
        }
    }
    if (findDelimiter(data, "--" + boundary, 0) != 0)
        throw ParseException("multipart body does not start with the boundary its header names");
    auto multi = std::make_unique<MIMEMultiPart>(ct.subtype.empty() ? WString("related")
                                                                    : ct.subtype.toLowerCase());
    multi->setBoundary(WString(boundary));
    parseMultipart(data, boundary, *multi, 0);
    msg->setBody(std::move(multi));
    return msg;
}

void MIMEWriter::write(const MIMEMessage& message, OutputStream& out) {
    const MIMEBodyPart* body = message.getBody();
    if (!body)
        throw IOException("MIME message without body");
    MessageHeader h = message.headers();
    for (std::size_t i = 0; i < body->headers().getNumKeys(); ++i)
        h.remove(body->headers().getKey(i));
    h.remove("Content-Type");
    h.remove("MIME-Version");
    h.add("MIME-Version", "1.0");
    h.print(out);
    writeEntity(*body, out, true);
    out.flush();
}

} // namespace JDF
