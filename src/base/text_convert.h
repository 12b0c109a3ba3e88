// Conversions between wide text, UTF-8, UTF-16 and the ANSI code page, and XML references.
//
// Wide text is wchar_t (UTF-32). "The ANSI code page" is a process setting, Windows-1252 unless
// changed, converted with iconv; nothing here depends on the process locale. Invalid UTF-8
// bytes become U+FFFD; wide characters the ANSI code page cannot show become '?'; ANSI bytes
// the code page leaves undefined keep their byte value as code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// iconv name of the ANSI code page ("WINDOWS-1252" by default). False when iconv does not
// know the name; the setting is then unchanged.
bool setAnsiCodePage(const char* iconvName);
std::string ansiCodePage();

// All units in 0x20..0x7F (a tab or line feed is not plain).
bool isPlainAscii(std::wstring_view text);
bool isPlainAscii(std::string_view bytes);

// How text is held as bytes: in the ANSI code page, or as UTF-8.
enum class ByteEncoding : bool { Ansi, Utf8 };

// Bytes to wide text.
std::wstring multiByteToWide(std::string_view bytes, ByteEncoding from);
// Wide text to bytes.
std::string wideToMultiByte(std::wstring_view text, ByteEncoding to);
inline std::string wideToAnsi(std::wstring_view text) {
    return wideToMultiByte(text, ByteEncoding::Ansi);
}
inline std::string wideToUtf8(std::wstring_view text) {
    return wideToMultiByte(text, ByteEncoding::Utf8);
}
inline std::wstring utf8ToWide(std::string_view bytes) {
    return multiByteToWide(bytes, ByteEncoding::Utf8);
}
inline std::wstring ansiToWide(std::string_view bytes) {
    return multiByteToWide(bytes, ByteEncoding::Ansi);
}

std::string ansiToUtf8(std::string_view bytes);
std::string utf8ToAnsi(std::string_view bytes);

// UTF-16 boundaries (files, JSON, job tickets). Unpaired surrogates become U+FFFD in wide text.
std::u16string utf8ToUtf16(std::string_view bytes);
std::u16string wideToUtf16(std::wstring_view text);
std::wstring utf16ToWide(std::u16string_view text);

// Decodes XML character references in place from the first '&' on; returns the new length
// and NUL-terminates there when the text became shorter (buffer must hold n bytes).
size_t xmlUnescape(char* bytes, size_t n);
// Appends the text with &, <, > and " as XML character entities; Strict also writes ' as
// &apos; and control characters other than tab and line breaks (not allowed in XML 1.0) as
// spaces.
enum class XmlEscape : bool { Markup, Strict };
void appendXmlEscaped(std::string& out, std::string_view text,
                      XmlEscape escape = XmlEscape::Markup);
// The text with &, <, > and " as XML character entities.
std::string xmlEscape(std::string_view text);
// A name for an XML attribute that reads back byte for byte: as xmlEscape, with tab and line
// breaks as character references (a reader would turn them into blanks) and the other control
// characters, which XML 1.0 cannot hold at all, as their pictures U+2401..U+241F.
std::string xmlEscapeName(std::string_view text);
// Turns the control pictures of xmlEscapeName back into control characters (UTF-8 text).
void decodeControlPictures(std::string& text);

// True when *character is a decimal digit by the wide-character digit test; false for a null
// pointer.
bool IsDigitChar(const wchar_t* character);
