// The "Cos" table: Cos objects, streams, documents and the content lexer.
//
// Every entry raises a host error (ASHostError) on a wrong-type access, a handle of a closed
// document or a failing engine call. A missing dictionary key is no error: the null object comes
// back. Handles stay valid for the life of their document; indirect objects compare equal
// exactly when they are the same object.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// CosNewStream: with stmDataIsDecoded false the bytes are stored as they are (already encoded by
// the attribute dictionary's Filter); with true the host encodes them by that Filter (FlateDecode,
// ASCIIHexDecode, ASCII85Decode, RunLengthDecode, DCTDecode, JPXDecode, CCITTFaxDecode K < 0),
// taking encoder settings from encodeParms (DCT: Colors, Columns, Rows, QFactor; JPX: Colors,
// Columns, Rows, Quality, TileWidth, TileHeight; CCITT: Columns, Rows). stmLength -1 reads the
// source to its end. The attribute dictionary becomes the stream's dictionary; Length is set.
//
// CosDocGetObjByID gives the indirect object with that number, or the null object when no object
// of that number is in use (never made, or destroyed).
//
// CosLexReadToken reads one token from the source's current position and returns the characters
// consumed (leading blanks and comments, the token and one blank after it); 0 and kind 0 at the
// end. Numbers outside the 16.16 range raise cosSynErrNumberRange after consuming the number.
// CosReadInlineImage reads an inline image from just after BI through EI: the image dictionary
// (a new direct dictionary with the keys as written), the decoded samples through proc, and
// returns the characters consumed; with neither proc nor dataLength the data are stepped over,
// not decoded.
#define FP_COS_ENTRIES(X)                                                                          \
    X(CosType, CosObjGetType, (CosObj obj), (obj))                                                 \
    X(CosObj, CosNewNull, (), ())                                                                  \
    X(ASBool, CosObjEqual, (CosObj a, CosObj b), (a, b))                                           \
    X(ASBool, CosObjIsIndirect, (CosObj obj), (obj))                                               \
    X(CosDoc, CosObjGetDoc, (CosObj obj), (obj))                                                   \
    X(ASInt32, CosObjGetID, (CosObj obj), (obj))                                                   \
    X(ASUns16, CosObjGetGeneration, (CosObj obj), (obj))                                           \
    X(void, CosObjDestroy, (CosObj obj), (obj))                                                    \
    X(ASBool, CosObjEnum, (CosObj obj, CosObjEnumProc proc, void* clientData),                     \
      (obj, proc, clientData))                                                                     \
    X(ASBool, CosDocEnumIndirect, (CosDoc doc, CosObjEnumProc proc, void* clientData),             \
      (doc, proc, clientData))                                                                     \
    X(CosObj, CosNewInteger, (CosDoc doc, ASBool indirect, ASInt32 value), (doc, indirect, value)) \
    X(CosObj, CosNewInteger64, (CosDoc doc, ASBool indirect, ASInt64 value),                       \
      (doc, indirect, value))                                                                      \
    X(CosObj, CosNewFixed, (CosDoc doc, ASBool indirect, ASFixed value), (doc, indirect, value))   \
    X(CosObj, CosNewFloat, (CosDoc doc, ASBool indirect, float value), (doc, indirect, value))     \
    X(CosObj, CosNewDouble, (CosDoc doc, ASBool indirect, double value), (doc, indirect, value))   \
    X(CosObj, CosNewBoolean, (CosDoc doc, ASBool indirect, ASBool value), (doc, indirect, value))  \
    X(CosObj, CosNewName, (CosDoc doc, ASBool indirect, ASAtom name), (doc, indirect, name))       \
    X(CosObj, CosNewString, (CosDoc doc, ASBool indirect, const char* data, ASTArraySize length),  \
      (doc, indirect, data, length))                                                               \
    X(ASInt32, CosIntegerValue, (CosObj obj), (obj))                                               \
    X(ASInt64, CosInteger64Value, (CosObj obj), (obj))                                             \
    X(ASFixed, CosFixedValue, (CosObj obj), (obj))                                                 \
    X(float, CosFloatValue, (CosObj obj), (obj))                                                   \
    X(double, CosDoubleValue, (CosObj obj), (obj))                                                 \
    X(ASTArraySize, CosNumberGetText, (CosObj obj, char* buffer, ASTArraySize bufferSize),         \
      (obj, buffer, bufferSize))                                                                   \
    X(ASBool, CosBooleanValue, (CosObj obj), (obj))                                                \
    X(ASAtom, CosNameValue, (CosObj obj), (obj))                                                   \
    X(char*, CosStringValue, (CosObj obj, ASTArraySize * length), (obj, length))                   \
    X(CosObj, CosNewDict, (CosDoc doc, ASBool indirect, ASTArraySize sizeHint),                    \
      (doc, indirect, sizeHint))                                                                   \
    X(CosObj, CosDictGet, (CosObj dict, ASAtom key), (dict, key))                                  \
    X(CosObj, CosDictGetKeyString, (CosObj dict, const char* key), (dict, key))                    \
    X(void, CosDictPut, (CosObj dict, ASAtom key, CosObj value), (dict, key, value))               \
    X(void, CosDictPutKeyString, (CosObj dict, const char* key, CosObj value), (dict, key, value)) \
    X(void, CosDictRemove, (CosObj dict, ASAtom key), (dict, key))                                 \
    X(void, CosDictRemoveKeyString, (CosObj dict, const char* key), (dict, key))                   \
    X(ASBool, CosDictKnown, (CosObj dict, ASAtom key), (dict, key))                                \
    X(ASBool, CosDictKnownKeyString, (CosObj dict, const char* key), (dict, key))                  \
    X(CosObj, CosNewArray, (CosDoc doc, ASBool indirect, ASTArraySize sizeHint),                   \
      (doc, indirect, sizeHint))                                                                   \
    X(ASTArraySize, CosArrayLength, (CosObj array), (array))                                       \
    X(CosObj, CosArrayGet, (CosObj array, ASTArraySize index), (array, index))                     \
    X(void, CosArrayPut, (CosObj array, ASTArraySize index, CosObj value), (array, index, value))  \
    X(void, CosArrayInsert, (CosObj array, ASTArraySize index, CosObj value),                      \
      (array, index, value))                                                                       \
    X(void, CosArrayRemoveNth, (CosObj array, ASTArraySize index), (array, index))                 \
    X(CosObj, CosNewStream,                                                                        \
      (CosDoc doc, ASBool indirect, ASStm stm, ASInt64 stmStartPos, ASBool stmDataIsDecoded,       \
       CosObj attributesDict, CosObj encodeParms, ASInt64 stmLength),                              \
      (doc, indirect, stm, stmStartPos, stmDataIsDecoded, attributesDict, encodeParms, stmLength)) \
    X(CosObj, CosStreamDict, (CosObj stream), (stream))                                            \
    X(ASInt64, CosStreamLength, (CosObj stream), (stream))                                         \
    X(ASStm, CosStreamOpenStm, (CosObj stream, CosStreamOpenMode mode), (stream, mode))            \
    X(CosObj, CosDocGetRoot, (CosDoc doc), (doc))                                                  \
    X(CosObj, CosDocGetInfoDict, (CosDoc doc), (doc))                                              \
    X(CosObj, CosDocGetObjByID, (CosDoc doc, ASInt32 objNum), (doc, objNum))                       \
    X(ASInt32, CosLexReadToken,                                                                    \
      (ASStm source, ASInt32 mode, CosLexDataProc proc, void* clientData, PDFLexToken* token),     \
      (source, mode, proc, clientData, token))                                                     \
    X(ASInt32, CosReadInlineImage,                                                                 \
      (ASStm source, CosDoc doc, CosObj resources, CosLexDataProc proc, void* clientData,          \
       CosObj* imageDict, ASInt32* dataLength),                                                    \
      (source, doc, resources, proc, clientData, imageDict, dataLength))

struct CosHFTProcs {
    HFTHeader hdr;
    FP_COS_ENTRIES(FP_HFT_FIELD)
};
