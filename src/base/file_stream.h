// Binary file stream whose failures are recorded in a Status instead of thrown or returned.
#pragma once

#include "base/object.h"
#include "base/status.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Index into the table of open modes.
enum FileOpenMode {
    kFomR = 0,
    kFomW,
    kFomA,
    kFomRPlus,
    kFomWPlus,
    kFomAPlus,
    kFomRb,
    kFomWb,
    kFomAb,
    kFomRbPlus,
    kFomWbPlus,
    kFomAbPlus
};

class FileStream : public Object {
public:
    // Opens nothing when the status already holds an entry. A name starting with "$" has its
    // "$VAR" parts replaced by environment values. Failure: (5, 53) with the name.
    FileStream(Status& st, const char* name, int mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // New files get 0666 less the umask whatever bits are asked (never executable bits).
    virtual void setAccess(Status& st, int bits);
    virtual void read(Status& st, void* buf, size_t n, size_t& count);
    virtual void readBytes(Status& st, void* buf, size_t n);
    // Reads up to and including a NUL, at most `capacity` bytes; a text that does not fit is
    // cut, NUL-terminated and recorded as (5, 56).
    virtual void readCString(Status& st, char* buf, size_t capacity);
    virtual void readArray32(Status& st, void* buf, size_t n);
    virtual void readArray64(Status& st, void* buf, size_t n);
    virtual void readArray16(Status& st, void* buf, size_t n);
    virtual void readInt8(Status& st, int8_t& v);
    virtual void readInt32(Status& st, int32_t& v);
    virtual void readFloat64(Status& st, double& v);
    virtual void readInt16(Status& st, int16_t& v);
    virtual void readBool(Status& st, bool& v);
    // Written only on success.
    virtual void readLong(Status& st, int32_t& v);
    virtual void writeBytes(Status& st, const void* data, size_t n);
    virtual void writeCString(Status& st, const char* text);
    virtual void writeArray64(Status& st, const void* data, size_t n);
    virtual void writeArray32(Status& st, const void* data, size_t n);
    virtual void writeArray16(Status& st, const void* data, size_t n);
    virtual void writeInt32(Status& st, int32_t v);
    virtual void writeFloat64(Status& st, double v);
    virtual void writeInt8(Status& st, int8_t v);
    virtual void writeInt16(Status& st, int16_t v);
    virtual void seek(Status& st, int64_t offset);
    virtual void rewind(Status& st);
    virtual void seekEnd(Status& st);
    virtual int64_t tell(Status& st, int64_t& pos);
    virtual void isEmpty(Status& st, bool& empty);
    virtual void truncate(Status& st);
    virtual void size(Status& st, int64_t& size);

    // The name after the last separator or ':', with its extension or without.
    enum class Extension : bool { Dropped, Kept };
    std::string getBaseName(Extension withExtension) const;
    static std::string expandName(const char* name);

    bool isOpen() const { return file_ != nullptr; }
    const std::string& name() const { return name_; }

private:
    // A failed positioning names an unnamed stream "noname"; other failures leave the name empty.
    enum class Operation : bool { Other, Positioning };
    void fail(Status& st, int type, int number, Operation operation = Operation::Other);
    std::string osName() const;
    void readItems(Status& st, void* buf, size_t size, size_t n);
    void writeItems(Status& st, const void* data, size_t size, size_t n);

    std::string name_;
    std::FILE* file_ = nullptr;
    int mode_ = 0;
};
