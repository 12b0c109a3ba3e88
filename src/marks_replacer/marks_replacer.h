// MarksReplacer: the object through which the job-ticket code turns the imposition layout of a
// JDF job into finished sheets. This part is its set-up: construction, init with its folders
// and names, and the two conversion callbacks between the ticket's URLs and local paths.
// Public operations answer 0 or an XMR_ErrorCode and throw nothing.
#pragma once

#include <string>

#include "jdf/wstring.h"

// The error codes of the marks replacer that the set-up reports.
enum XMR_ErrorCode : int {
    XMR_OK = 0,
    XMR_PDF_ENGINE = 21,
    XMR_FILE_MISSING = 25,
    XMR_DIRECTORY_NOT_ACCESSIBLE = 27,
    XMR_ARGUMENT_MISSING = 28,
};

class MarksReplacer {
public:
    // A URL of the ticket to a local path (true when path was filled); data is the user data
    // given with it.
    using URL2PathCB = bool (*)(const JDF::WString& url, JDF::WString& path, void* data);
    // A local path to a URL (true when url was filled).
    using Path2URLCB = bool (*)(const JDF::WString& path, JDF::WString& url, void* data);

    MarksReplacer();
    ~MarksReplacer();
    MarksReplacer(const MarksReplacer&) = delete;
    MarksReplacer& operator=(const MarksReplacer&) = delete;

    // Every argument but tempDir may be null. A dynamic-marks file is checked to be readable;
    // its contents are the marks replacer's jobs' business. With startEngine the PDF engine is
    // asked to start, which this system does not offer: 21, "Unable to initialize PDF library!".
    int init(const char* normalizerResPath, const char* romanFontPath, const char* tempDir,
             const char* creator, const char* producer, const char* dynamicMarksXML,
             bool startEngine);
    // 28 without a path, 27 (traced) when the folder does not exist.
    int setNormalizerResPathName(const char* path);
    void setFontPathForRomanFonts(const char* path);
    void setURL2PathCallback(URL2PathCB callback, void* data);
    void setPath2URLCallback(Path2URLCB callback, void* data);

    const std::string& tempDir() const { return tempDir_; }
    const std::string& normalizerResPath() const { return normalizerResPath_; }
    const std::string& romanFontPath() const { return romanFontPath_; }
    const std::string& dynamicMarksXML() const { return dynamicMarksXML_; }
    const std::string& creator() const { return creator_; }
    const std::string& producer() const { return producer_; }
    URL2PathCB url2PathCallback() const { return url2Path_; }
    void* url2PathData() const { return url2PathData_; }
    Path2URLCB path2URLCallback() const { return path2URL_; }
    void* path2URLData() const { return path2URLData_; }
    bool engineStarted() const { return engineStarted_; }

private:
    URL2PathCB url2Path_ = nullptr;
    void* url2PathData_ = nullptr;
    Path2URLCB path2URL_ = nullptr;
    void* path2URLData_ = nullptr;
    std::string normalizerResPath_;
    std::string romanFontPath_;
    std::string tempDir_;
    std::string creator_;
    std::string producer_;
    std::string dynamicMarksXML_;
    bool engineStarted_ = false;
};
