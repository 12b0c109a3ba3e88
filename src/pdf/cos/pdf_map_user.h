// PDFMapUser: hands a pointer to a mapping callback (PDFMapProc) through its 32-bit user value.
// The value is valid while the object lives; objects nest (user-interface thread only).
#pragma once

#include "fpsdk/calls.h"

class PDFMapUser {
public:
    explicit PDFMapUser(void* pointer);
    ~PDFMapUser();
    PDFMapUser(const PDFMapUser&) = delete;
    PDFMapUser& operator=(const PDFMapUser&) = delete;

    ASInt32 value() const { return value_; }
    // The pointer behind a live value; null for any other value.
    static void* get(ASInt32 value);

private:
    ASInt32 value_;
};
