#include "marks_replacer/marks_replacer.h"

#include <sys/stat.h>
#include <unistd.h>

#include "infra/dbg_client.h"

namespace {

bool isDirectory(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

MarksReplacer::MarksReplacer() {
    DBG_TRACE_SCOPE("MarksReplacer::MarksReplacer");
}

MarksReplacer::~MarksReplacer() {
    DBG_TRACE_SCOPE("MarksReplacer::~MarksReplacer");
}

int MarksReplacer::setNormalizerResPathName(const char* path) {
    constexpr const char* kName = "MarksReplacer::setNormalizerResPathName";
    DBG_TRACE_SCOPE(kName);
    if (!path)
        return XMR_ARGUMENT_MISSING;
    if (!isDirectory(path)) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Directory " << DBG::narrow(path) << " is not accessible!");
        return XMR_DIRECTORY_NOT_ACCESSIBLE;
    }
    normalizerResPath_ = path;
    return XMR_OK;
}

void MarksReplacer::setFontPathForRomanFonts(const char* path) {
    DBG_TRACE_SCOPE("MarksReplacer::setFontPathForRomanFonts");
    romanFontPath_ = path ? path : "";
}

int MarksReplacer::init(const char* normalizerResPath, const char* romanFontPath,
                        const char* tempDir, const char* creator, const char* producer,
                        const char* dynamicMarksXML, bool startEngine) {
    constexpr const char* kName = "MarksReplacer::init";
    DBG_TRACE_SCOPE(kName);
    auto fail = [&](int code) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "initializing MarksReplacer failed, err = " << code);
        return code;
    };
    if (normalizerResPath) {
        const int rc = setNormalizerResPathName(normalizerResPath);
        if (rc != XMR_OK) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "setting of Normalizer resource path failed, path = "
                          << DBG::narrow(normalizerResPath));
            return fail(rc);
        }
    }
    if (romanFontPath)
        setFontPathForRomanFonts(romanFontPath);
    creator_ = creator ? creator : "";
    producer_ = producer ? producer : "";
    if (dynamicMarksXML) {
        if (::access(dynamicMarksXML, R_OK) != 0) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "setting of dynamic marks XML path failed, path = "
                          << DBG::narrow(dynamicMarksXML));
            return fail(XMR_FILE_MISSING);
        }
        dynamicMarksXML_ = dynamicMarksXML;
    }
    if (!tempDir) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "no temp directory given");
        return fail(XMR_ARGUMENT_MISSING);
    }
    if (!isDirectory(tempDir)) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Directory " << DBG::narrow(tempDir) << " is not accessible!");
        return fail(XMR_DIRECTORY_NOT_ACCESSIBLE);
    }
    tempDir_ = tempDir;
    engineStarted_ = false;
    if (!startEngine)
        return XMR_OK;
    DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unable to initialize PDF library!");
    return fail(XMR_PDF_ENGINE);
}

void MarksReplacer::setURL2PathCallback(URL2PathCB callback, void* data) {
    DBG_TRACE_SCOPE("MarksReplacer::setURL2PathCallback");
    url2Path_ = callback;
    url2PathData_ = data;
}

void MarksReplacer::setPath2URLCallback(Path2URLCB callback, void* data) {
    DBG_TRACE_SCOPE("MarksReplacer::setPath2URLCallback");
    path2URL_ = callback;
    path2URLData_ = data;
}
