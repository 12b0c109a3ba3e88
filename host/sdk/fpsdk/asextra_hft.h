// The "ASExtra" table: file systems, paths, files, host text, byte streams and cabinets.
#pragma once

#include "fpsdk/hft.h"

// Open modes of ASFileSysOpenFile.
enum : ASUns16 {
    ASFILE_READ = 0x1,
    ASFILE_WRITE = 0x2,
    ASFILE_CREATE = 0x4, // with ASFILE_WRITE: create or truncate
};

// Encodings of host text in and out.
enum ASUnicodeFormat : ASInt32 {
    kUTF16BigEndian = 0,
    kUTF16HostEndian = 1,
    kUTF8 = 2,
};

// Script of 8-bit text. Roman text is in the host's ANSI code page (Windows-1252 by default).
enum ASScript : ASInt32 {
    kASRomanScript = 0,
    kASEUnicodeScript = 30, // UTF-8 here
};

// Entry types of cabinets.
enum ASCabValueType : ASInt32 {
    kASValueUnknown = -1,
    kASValueBool = 0,
    kASValueInteger = 1,
    kASValueString = 2,
    kASValueText = 3,
    kASValueCabinet = 4,
};

// Actions of ASCabMunge(target, keys, action).
enum ASCabMungeAction : ASInt32 {
    kASMungeRemove = 0,         // remove from target every key that keys holds
    kASMungeRemoveUnknown = 1,  // remove from target every key that keys does not hold
    kASMungeRemoveDefaults = 2, // remove from target every entry equal to the one in keys
    kASMungeRemoveBadTypes = 3, // remove from target every entry whose type differs in keys
    kASMungeCopy = 4,           // copy every entry of keys into target, replacing
    kASMungeReplace = 5,        // replace entries of target that keys also holds
    kASMungeCopyMissing = 6,    // copy entries of keys that target lacks
};

using ASCabEnumProc = ASBool (*)(ASCab cab, const char* key, ASCabValueType type, void* clientData);
// The reader of a procedure stream: fills data with up to nData bytes and returns how many it
// wrote; 0 (or less) ends the stream.
using ASStmProc = ASInt32 (*)(char* data, ASInt32 nData, void* clientData);

// ASFileSysCreateTempFile makes a new file "<folder>/<prefix>XXXXXX" exclusively (the name is
// chosen and created in one step, never by testing names first), opened for reading and writing;
// the caller releases the path and closes (and removes) the file.
// Kinds of path text: "Cstring" (UTF-8 text) and "DIPathWithASText" (an ASText). Strings and
// copies the host returns are allocated with ASmalloc; the caller frees them. Cabinet puts take
// ownership of strings (ASmalloc), texts and cabinets.
#define FP_ASEXTRA_ENTRIES(X)                                                                      \
    X(ASFileSys, ASGetDefaultFileSys, (), ())                                                      \
    X(ASPathName, ASFileSysCreatePathName,                                                         \
      (ASFileSys fileSys, ASAtom pathSpecType, const void* pathSpec, const void* mustBeZero),      \
      (fileSys, pathSpecType, pathSpec, mustBeZero))                                               \
    X(ASPathName, ASFileSysCopyPath, (ASFileSys fileSys, ASPathName path), (fileSys, path))        \
    X(void, ASFileSysReleasePath, (ASFileSys fileSys, ASPathName path), (fileSys, path))           \
    X(char*, ASFileSysDisplayStringFromPath, (ASFileSys fileSys, ASPathName path),                 \
      (fileSys, path))                                                                             \
    X(ASErrorCode, ASFileSysDisplayASTextFromPath,                                                 \
      (ASFileSys fileSys, ASPathName path, ASText displayText), (fileSys, path, displayText))      \
    X(char*, ASFileSysURLFromPath, (ASFileSys fileSys, ASPathName path), (fileSys, path))          \
    X(ASErrorCode, ASFileSysGetNameFromPath,                                                       \
      (ASFileSys fileSys, ASPathName path, char* name, ASTArraySize maxLength),                    \
      (fileSys, path, name, maxLength))                                                            \
    X(ASErrorCode, ASFileSysGetNameFromPathAsASText,                                               \
      (ASFileSys fileSys, ASPathName path, ASText name), (fileSys, path, name))                    \
    X(ASErrorCode, ASFileSysAcquirePlatformPath,                                                   \
      (ASFileSys fileSys, ASPathName path, ASAtom platformPathType, char** platformPath),          \
      (fileSys, path, platformPathType, platformPath))                                             \
    X(ASErrorCode, ASFileSysRemoveFile, (ASFileSys fileSys, ASPathName path), (fileSys, path))     \
    X(ASBool, ASFileSysExists, (ASFileSys fileSys, ASPathName path), (fileSys, path))              \
    X(ASErrorCode, ASFileSysOpenFile,                                                              \
      (ASFileSys fileSys, ASPathName path, ASUns16 mode, ASFile * file),                           \
      (fileSys, path, mode, file))                                                                 \
    X(ASTArraySize, ASFileRead, (ASFile file, char* buffer, ASTArraySize count),                   \
      (file, buffer, count))                                                                       \
    X(ASTArraySize, ASFileWrite, (ASFile file, const char* buffer, ASTArraySize count),            \
      (file, buffer, count))                                                                       \
    X(ASInt64, ASFileGetEOF, (ASFile file), (file))                                                \
    X(void, ASFileSetPos, (ASFile file, ASInt64 pos), (file, pos))                                 \
    X(ASInt64, ASFileGetPos, (ASFile file), (file))                                                \
    X(ASErrorCode, ASFileClose, (ASFile file), (file))                                             \
    X(ASPathName, ASFileAcquirePathName, (ASFile file), (file))                                    \
    X(ASFileSys, ASFileGetFileSys, (ASFile file), (file))                                          \
    X(ASText, ASTextNew, (), ())                                                                   \
    X(ASText, ASTextFromUnicode, (const ASUns16* text, ASUnicodeFormat format), (text, format))    \
    X(ASText, ASTextFromScriptText, (const char* text, ASScript script), (text, script))           \
    X(ASText, ASTextDup, (ASText text), (text))                                                    \
    X(void, ASTextSetUnicode, (ASText text, const ASUns16* unicode, ASUnicodeFormat format),       \
      (text, unicode, format))                                                                     \
    X(void, ASTextSetScriptText, (ASText text, const char* scriptText, ASScript script),           \
      (text, scriptText, script))                                                                  \
    X(ASUns16*, ASTextGetUnicodeCopy, (ASText text, ASUnicodeFormat format), (text, format))       \
    X(char*, ASTextGetScriptTextCopy, (ASText text, ASScript script), (text, script))              \
    X(ASBool, ASTextIsEmpty, (ASText text), (text))                                                \
    X(void, ASTextDestroy, (ASText text), (text))                                                  \
    X(ASStm, ASMemStmRdOpen, (const char* data, ASSize_t length), (data, length))                  \
    X(ASStm, ASFileStmRdOpen, (ASFile file, ASSize_t bufferSize), (file, bufferSize))              \
    X(ASTArraySize, ASStmRead,                                                                     \
      (char* buffer, ASTArraySize itemSize, ASTArraySize nItems, ASStm stm),                       \
      (buffer, itemSize, nItems, stm))                                                             \
    X(void, ASStmClose, (ASStm stm), (stm))                                                        \
    X(ASCab, ASCabNew, (), ())                                                                     \
    X(void, ASCabDestroy, (ASCab cab), (cab))                                                      \
    X(ASInt32, ASCabNumEntries, (ASCab cab), (cab))                                                \
    X(ASBool, ASCabKnown, (ASCab cab, const char* key), (cab, key))                                \
    X(ASCabValueType, ASCabGetType, (ASCab cab, const char* key), (cab, key))                      \
    X(void, ASCabRemove, (ASCab cab, const char* key), (cab, key))                                 \
    X(ASBool, ASCabGetBool, (ASCab cab, const char* key, ASBool defValue), (cab, key, defValue))   \
    X(void, ASCabPutBool, (ASCab cab, const char* key, ASBool value), (cab, key, value))           \
    X(ASInt32, ASCabGetInt, (ASCab cab, const char* key, ASInt32 defValue), (cab, key, defValue))  \
    X(void, ASCabPutInt, (ASCab cab, const char* key, ASInt32 value), (cab, key, value))           \
    X(const char*, ASCabGetString, (ASCab cab, const char* key), (cab, key))                       \
    X(void, ASCabPutString, (ASCab cab, const char* key, char* value), (cab, key, value))          \
    X(ASText, ASCabGetText, (ASCab cab, const char* key), (cab, key))                              \
    X(void, ASCabPutText, (ASCab cab, const char* key, ASText value), (cab, key, value))           \
    X(ASCab, ASCabGetCab, (ASCab cab, const char* key), (cab, key))                                \
    X(void, ASCabPutCab, (ASCab cab, const char* key, ASCab value), (cab, key, value))             \
    X(void, ASCabMakeEmpty, (ASCab cab), (cab))                                                    \
    X(void, ASCabCopy, (ASCab src, ASCab dst), (src, dst))                                         \
    X(ASCab, ASCabDup, (ASCab cab), (cab))                                                         \
    X(void, ASCabMunge, (ASCab target, ASCab keys, ASCabMungeAction action),                       \
      (target, keys, action))                                                                      \
    X(void, ASCabEnum, (ASCab cab, ASCabEnumProc proc, void* clientData), (cab, proc, clientData)) \
    X(ASErrorCode, ASFileSysCreateTempFile,                                                        \
      (ASFileSys fileSys, ASPathName folder, const char* prefix, ASFile* file, ASPathName* path),  \
      (fileSys, folder, prefix, file, path))                                                       \
    X(ASStm, ASProcStmRdOpen, (ASStmProc readProc, void* clientData), (readProc, clientData))

struct ASExtraHFTProcs {
    HFTHeader hdr;
    FP_ASEXTRA_ENTRIES(FP_HFT_FIELD)
};
