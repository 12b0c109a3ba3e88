// Stream filters chosen for new image streams, filter display names, decoded stream lengths,
// whole-stream reading and a growable byte buffer.
#pragma once

#include <cstddef>
#include <vector>

#include "fpsdk/calls.h"

// Each writes Filter (and for CCITT DecodeParms) into the stream dictionary and returns the
// encoder parameter dictionary to hand to CosNewStream, or the null object.
CosObj pdfSetCCITTFilter(CosDoc doc, CosObj streamDict, int components, int width, int height);
// DCT where the samples take it (8 bits, 1, 3 or 4 components), else Flate; or Flate always.
enum class DCTUse : bool { WhereItFits, Never };
CosObj pdfSetDCTFilter(CosDoc doc, CosObj streamDict, int quality, DCTUse dct, int components,
                       int width, int height, int bitsPerComponent);
// JPEG 2000 codes colour samples with its colour transform, Lab samples as they are.
enum class JPXSamples : bool { Transformed, Lab };
CosObj pdfSetJPXFilter(CosDoc doc, CosObj streamDict, int quality, JPXSamples samples,
                       int components, int width, int height, int bitsPerComponent);

// "ZIP", "JPEG", ... or the filter's own name; returns the length. out needs 64 bytes.
int pdfFilterDisplayName(ASAtom filter, char* out, size_t size);
// A name or an array of names joined by " + ".
int pdfFilterText(CosObj filter, char* buffer, size_t size);

// Decoded length in bytes (own frame; a host error gives the count reached). The private cache
// KRVSLen is used only while the encoded length it was counted for (KRVSLenEnc) still holds;
// when asked, lengths above 32768 are cached.
enum class LengthCache : bool { Read, Stored };
ASInt64 pdfStreamLength(CosObj stream);
ASInt64 pdfStreamLengthEx(CosObj stream, LengthCache cache);

// Whether a stream's decoded data is text, blanks around it aside (the "q" that brackets an
// enclosed page). The stored length alone cannot tell: AES encryption adds 16 to 32 bytes.
bool pdfStreamDataIs(CosObj stream, const char* text);

// Reads an open host byte stream to its end. False (out emptied) when memory runs out or the
// stream exceeds 511 pieces of 4 MB.
bool pdfReadWholeStream(ASStm stm, std::vector<char>& out);
// Decoded data of a stream object, at most limit bytes (own frame; false on a host error).
bool pdfReadStreamData(CosObj stream, std::vector<char>& out, size_t limit = SIZE_MAX);

// What a new stream's source holds: the bytes as they are stored (already in the dictionary's
// Filter), or decoded data that the host encodes by the dictionary's Filter with parms. Also
// which length of a stream is counted.
enum class StreamBytes : bool { Encoded, Decoded };

// A new indirect stream from the source (own stream closed on every path; host errors reach
// the caller).
CosObj pdfNewStreamFrom(CosDoc doc, ASStm source, StreamBytes bytes, CosObj dict, CosObj parms,
                        ASInt64 length);

// The same from bytes in memory (an empty block gives an empty stream); the bytes stay the
// caller's.
CosObj pdfNewStreamFromBytes(CosDoc doc, const void* bytes, size_t length, StreamBytes held,
                             CosObj dict, CosObj parms = CosNewNull());

// A new direct dictionary with the entries of a stream's dictionary except those that describe
// its stored bytes (Length, Filter, DecodeParms, F, FFilter, FDecodeParms): the attributes
// for a stream written anew.
CosObj pdfStreamAttrsForRewrite(CosDoc doc, CosObj dict, int size);

// A growable byte block owned by the buffer.
struct ByteBuffer {
    ASUns32 length = 0;
    ASUns32 capacity = 0;
    char* data = nullptr;
};
void byteBufferInit(ByteBuffer* buffer, ASUns32 capacity);
void byteBufferFree(ByteBuffer* buffer);
// False when the block cannot grow.
bool byteBufferAppend(ByteBuffer* buffer, const char* bytes, ASUns32 count);
// The append in the form of a host write callback; always answers 1.
ASInt32 byteBufferWriteProc(const char* bytes, ASInt32 count, void* buffer);
