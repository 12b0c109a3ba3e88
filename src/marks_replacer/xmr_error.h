// The error codes of the marks replacer. Inside the marks replacer a failure travels as an
// XMR_Exception carrying its code; every public operation catches it and returns the code
// (0 for success), so no exception leaves the object.
#pragma once

#include <stdexcept>
#include <string>

enum XMR_ErrorCode : int {
    XMR_OK = 0,
    // No "Document" or no "Marks" input run list.
    XMR_NO_RUN_LIST = 2,
    // No Layout, or its status is not Available.
    XMR_NO_LAYOUT = 4,
    // No surface file was created; a run-list element with a bad status.
    XMR_NO_SURFACE_FILE = 5,
    // The sheet document reported errors, or an unexpected exception ended a job.
    XMR_SHEET_ERRORS = 6,
    XMR_FILENAME_TRANSCODING = 7,
    XMR_MEDIA_WITHOUT_DIMENSION = 8,
    XMR_NO_SIGNATURE = 9,
    XMR_NO_TEMP_ENVIRONMENT = 10,
    XMR_APPROVAL_FAILED = 11,
    XMR_ABORTED = 12,
    XMR_TRANSPARENCY_CHECK = 20,
    XMR_PDF_ENGINE = 21,
    XMR_FILE_MISSING = 25,
    XMR_DIRECTORY_NOT_ACCESSIBLE = 27,
    XMR_ARGUMENT_MISSING = 28,
    // Automated imposition requested; an object without a matrix.
    XMR_AUTO_IMPOSITION = 30,
    XMR_DYNAMIC_MARKS_FILE = 32,
};

class XMR_Exception : public std::runtime_error {
public:
    explicit XMR_Exception(int code, const std::string& what = std::string())
        : std::runtime_error(what.empty() ? "XMR error " + std::to_string(code) : what),
          code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};
