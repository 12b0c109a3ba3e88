/*
 * Turns a Cos object into PDF text in a caller's buffer. pdfWriteObject picks the writer by type,
 * and the container writers come back to it for their members, passing on the rest of the buffer.
 * Indirect members are written out in place rather than as references. A nested call that returns
 * 0 fails its whole container, so the minimum sizes count at every depth. pdfObjTextSize walks the
 * same structure without writing, but counts indirect members as references.
 */
#include "pdf/cos/pdf_writer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/cos/ascii85_codec.h"
#include "pdf/cos/cos_access.h"

namespace {

// Copies the terminator but leaves it out of the count, so the next piece of text starts on it and
// overwrites it. Text that does not fit leaves the buffer untouched.
size_t put(char* buffer, size_t size, const char* text) {
    const size_t n = std::strlen(text);
    if (n + 1 > size)
        return 0;
    std::memcpy(buffer, text, n + 1);
    return n;
}

size_t decimalLength(long long v) {
    char t[32];
    return static_cast<size_t>(std::snprintf(t, sizeof t, "%lld", v));
}

} // namespace

size_t pdfWriteObject(CosObj obj, char* buffer, size_t size) {
    if (size)
        buffer[0] = 0;
    switch (CosObjGetType(obj)) {
    case CosNull:
        return size >= 5 ? put(buffer, size, "null") : 0;
    case CosInteger: {
        if (size < 11)
            return 0;
        const int n = std::snprintf(buffer, size, "%d", static_cast<int>(CosIntegerValue(obj)));
        // -2147483648 takes 11 characters and a terminator, so a buffer of exactly 11 bytes passes
        // the test above and is caught here.
        return n > 0 && static_cast<size_t>(n) < size ? n : 0;
    }
    case CosReal: {
        if (size < 21)
            return 0;
        ASFixedToCString(pdfFixedValue(obj), buffer, size, 4);
        return std::strlen(buffer);
    }
    case CosBoolean:
        if (size < 6)
            return 0;
        return put(buffer, size, CosBooleanValue(obj) ? "true" : "false");
    case CosName: {
        // A name asks for 51 bytes of room however short it is, and so does a dictionary key. The
        // one-entry dictionary << /A 1 >> therefore needs a buffer of 57 bytes: 3 for the opening,
        // 3 kept back for the end and 51 offered to the key.
        const char* text = pdfNameString(CosNameValue(obj));
        if (!text || size < 51)
            return 0;
        const int n = std::snprintf(buffer, size, "/%s", text);
        if (n < 0 || static_cast<size_t>(n) >= size) {
            buffer[0] = 0;
            return 0;
        }
        return n;
    }
    case CosString: {
        ASTArraySize len = 0;
        const char* data = CosStringValue(obj, &len);
        return pdfWriteString(data, len > 0 ? len : 0, buffer, size, HexString::WhenNeeded);
    }
    case CosDict:
        return pdfWriteDict(obj, buffer, size);
    case CosArray:
        return pdfWriteArray(obj, buffer, size);
    case CosStream:
        return pdfWriteStream(obj, buffer, size);
    default:
        return 0;
    }
}

size_t pdfWriteArray(CosObj array, char* buffer, size_t size) {
    if (size < 11)
        return 0;
    size_t pos = put(buffer, size, "[ ");
    const ASTArraySize n = CosArrayLength(array);
    for (ASTArraySize i = 0; i < n; ++i) {
        const size_t w = pdfWriteObject(CosArrayGet(array, i), buffer + pos, size - pos);
        // The space, the bracket and the terminator still have to fit after the element. An
        // element that gives 0 fails the array, so a shortened array is never returned.
        if (w == 0 || size - pos - w < 4) {
            buffer[0] = 0;
            return 0;
        }
        pos += w;
        buffer[pos++] = ' ';
    }
    buffer[pos++] = ']';
    buffer[pos] = 0;
    return pos;
}

size_t pdfWriteDict(CosObj dict, char* buffer, size_t size) {
    if (size <= 10)
        return 0;
    const auto entries = pdfEntries(dict);
    size_t pos = put(buffer, size, "<< ");
    // Room kept back for ">>" and the terminator.
    const size_t limit = size - 3;
    auto fail = [&] {
        buffer[0] = 0;
        return size_t{0};
    };
    for (const auto& e : entries) {
        // pos never passes limit, so these unsigned differences cannot wrap; each check secures
        // the separator that follows before pos moves on.
        if (limit - pos <= 5)
            return fail();
        size_t w = pdfWriteObject(e.key, buffer + pos, limit - pos);
        if (w == 0)
            return fail();
        pos += w;
        if (limit - pos <= 1)
            return fail();
        buffer[pos++] = ' ';
        if (limit - pos <= 5)
            return fail();
        w = pdfWriteObject(e.value, buffer + pos, limit - pos);
        if (w == 0)
            return fail();
        pos += w;
        if (limit - pos <= 1)
            return fail();
        buffer[pos++] = '\n';
    }
    if (!entries.empty() && limit - pos <= 10)
        return fail();
    buffer[pos++] = '>';
    buffer[pos++] = '>';
    buffer[pos] = 0;
    return pos;
}

size_t pdfWriteStream(CosObj stream, char* buffer, size_t size) {
    const ASInt64 encoded = CosStreamLength(stream);
    const size_t d = pdfWriteDict(CosStreamDict(stream), buffer, size);
    // The stream keyword with its line breaks takes 8 bytes, endstream 9 and the terminator 1; the
    // 30 covers them, so the puts below have room.
    if (d == 0 || encoded < 0 || d + static_cast<size_t>(encoded) + 30 > size) {
        if (size)
            buffer[0] = 0;
        return 0;
    }
    size_t pos = d;
    pos += put(buffer + pos, size - pos, "\nstream\n");
    // The bytes are copied still encoded, to match the Filter in the dictionary just written. They
    // may include zeros, so the return value, not strlen, gives the length.
    ASStm raw = pdfOpenRawStream(stream);
    size_t left = static_cast<size_t>(encoded);
    while (left > 0) {
        const size_t want = left < 4096 ? left : 4096;
        const ASTArraySize n = ASStmRead(buffer + pos, 1, static_cast<ASTArraySize>(want), raw);
        if (n <= 0)
            break;
        pos += n;
        left -= n;
    }
    ASStmClose(raw);
    pos += put(buffer + pos, size - pos, "endstream");
    return pos;
}

size_t pdfWriteString(const char* bytes, size_t count, char* buffer, size_t size, HexString form) {
    const bool forceHex = form == HexString::Always;
    // Unsigned, so that bytes from 0x80 up do not compare as negative and count as below 0x20.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const bool hex = forceHex || (count > 0 && (b[0] < 0x20 || b[count - 1] < 0x20));
    if (hex) {
        // Line feeds of the 60-column lines come on top of the two digits per byte.
        if (size <= hexEncodedBound(count, 60) + 3) {
            if (size)
                buffer[0] = 0;
            return 0;
        }
        buffer[0] = '\n';
        buffer[1] = '<';
        const size_t n = hexEncode(count, b, buffer + 2, 60);
        buffer[2 + n] = '>';
        buffer[3 + n] = 0;
        return n + 3;
    }
    if (size <= count + 7) {
        if (size)
            buffer[0] = 0;
        return 0;
    }
    size_t pos = 0;
    buffer[pos++] = '(';
    // Escapes can take four characters a byte, more than the size test above allows for, so the
    // loop stops while the closing parenthesis and terminator still fit. Ten bytes of 0x80 in a
    // buffer of 18 give three escapes, 14 characters in all.
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = b[i];
        if (c < 0x20 || c >= 0x80) {
            if (size - pos < 6)
                break;
            // Three octal digits each time, so that a digit following in the text is not read as
            // part of the escape.
            std::snprintf(buffer + pos, 5, "\\%03o", c);
            pos += 4;
        } else if (c == '(' || c == ')' || c == '\\') {
            if (size - pos < 4)
                break;
            buffer[pos++] = '\\';
            buffer[pos++] = static_cast<char>(c);
        } else {
            buffer[pos++] = static_cast<char>(c);
        }
        if (size - pos < 5)
            break;
    }
    buffer[pos++] = ')';
    buffer[pos] = 0;
    return pos;
}

size_t pdfObjTextSize(CosObj obj, IndirectObject indirectObject) {
    const bool inlineObject = indirectObject == IndirectObject::Inline;
    const bool indirect = CosObjIsIndirect(obj) != 0;
    // Object 12 counts as 7: two digits, " 0 R" and a separator. Returning here also ends the walk
    // on structures that refer back to themselves through indirect objects.
    if (indirect && !inlineObject)
        return decimalLength(CosObjGetID(obj)) + 5;
    size_t n = 0;
    switch (CosObjGetType(obj)) {
    case CosInteger:
        n = decimalLength(CosInteger64Value(obj)) + 1;
        break;
    case CosReal: {
        char t[32];
        ASFixedToCString(pdfFixedValue(obj), t, sizeof t, 3);
        n = std::strlen(t) + 1;
        break;
    }
    case CosBoolean:
        n = CosBooleanValue(obj) ? 5 : 6;
        break;
    case CosName: {
        const char* t = ASAtomGetString(CosNameValue(obj));
        n = (t ? std::strlen(t) : 0) + 2;
        break;
    }
    case CosString: {
        ASTArraySize len = 0;
        CosStringValue(obj, &len);
        n = static_cast<size_t>(len) + 3;
        break;
    }
    case CosDict: {
        const auto entries = pdfEntries(obj);
        n = 6;
        for (const auto& e : entries)
            n += pdfObjTextSize(e.key, IndirectObject::AsReference) +
                 pdfObjTextSize(e.value, IndirectObject::AsReference);
        break;
    }
    case CosArray: {
        n = 4;
        const ASTArraySize len = CosArrayLength(obj);
        for (ASTArraySize i = 0; i < len; ++i)
            n += pdfObjTextSize(CosArrayGet(obj, i), IndirectObject::AsReference);
        break;
    }
    case CosStream:
        // Inline, because the dictionary's text is part of the stream and must count in full.
        n = pdfObjTextSize(CosStreamDict(obj), IndirectObject::Inline) +
            static_cast<size_t>(CosStreamLength(obj)) + 19;
        break;
    default:
        return 0;
    }
    // An indirect object gets here only when counted inline; its number and the "0 obj" and
    // "endobj" around the text are added.
    if (indirect)
        n += decimalLength(CosObjGetID(obj)) + 14;
    return n;
}
