/*
 * Turns an error code into a string literal, so the text needs no freeing; the file-not-found text
 * must match the one MarkFileException spells out.
 */
#include "jobticket/up_exception.h"

namespace RIRI {

const char* UPException::typeNameOf(int32_t kind) {
    switch (kind) {
    case JDF_ERROR:
        return "RIRI::UPException::JDF_ERROR";
    case VIZIVEZCL_ERROR:
        return "RIRI::UPException::VIZIVEZCL_ERROR";
    case FILE_NOT_FOUND_ERROR:
        return "RIRI::UPException::FILE_NOT_FOUND_ERROR";
    case UNSPECIFIED_EX:
        return "RIRI::UPException::UNSPECIFIED_EX";
    default:
        return nullptr;
    }
}

} // namespace RIRI
