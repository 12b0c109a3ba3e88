// ASCII85 and hexadecimal text codecs for PDF content and strings, without the end-of-data
// markers (callers add "~>" or ">"). Output is broken into lines of about lineLength
// characters. The caller sizes the output: ascii85Encode needs 5 bytes per 4 input bytes,
// hexEncode 2 per byte, both plus one line feed per line; hexDecode half the input rounded up.
#pragma once

#include <cstddef>

size_t ascii85Encode(size_t length, const unsigned char* input, char* output, size_t lineLength);
size_t hexEncode(size_t length, const unsigned char* input, char* output, size_t lineLength);
size_t hexDecode(size_t length, const char* input, unsigned char* output);

// Output room the encoders need for `length` input bytes.
size_t ascii85EncodedBound(size_t length, size_t lineLength);
size_t hexEncodedBound(size_t length, size_t lineLength);
