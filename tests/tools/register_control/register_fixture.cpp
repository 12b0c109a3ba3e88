#include "register_fixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace regtest {

fs::path scriptPath(const char* name) {
    return fptest::sourceDir() / "tests" / "tools" / "register_control" / name;
}

RegisterDocs::RegisterDocs() {
    const auto r = fptest::runProgram(
        {fptest::python3(), scriptPath("register_docs.py").string(), dir.path().string()});
    made = r.exitCode == 0;
    EXPECT_TRUE(made) << r.out;
}

AVDoc openDoc(const fs::path& file) {
    AVDoc doc = nullptr;
    DURING
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName name = ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"),
                                              file.string().c_str(), nullptr);
    doc = AVDocOpenFromFile(name, fsys, nullptr);
    ASFileSysReleasePath(fsys, name);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

int openDocCount() {
    int n = 0;
    static ASCallback proc = ASCallbackCreateProto(+[](AVDoc, void* data) -> ASBool {
        ++*static_cast<int*>(data);
        return true;
    });
    AVAppEnumDocs(proc, &n);
    return n;
}

void saveAndClose(AVDoc view, const fs::path& file) {
    PDDoc doc = AVDocGetPDDoc(view);
    ASFileSys fsys = ASGetDefaultFileSys();
    ASPathName p = ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"),
                                           file.string().c_str(), nullptr);
    PDDocSave(doc, PDSaveFull, p, fsys, nullptr, nullptr);
    ASFileSysReleasePath(fsys, p);
    AVDocClose(view, true);
}

std::string traceOf(const fs::path& file) {
    const auto r = fptest::runProgram({"mutool", "trace", file.string()});
    if (r.exitCode != 0)
        return std::string();
    // The first line names the file.
    const size_t eol = r.out.find('\n');
    return eol == std::string::npos ? r.out : r.out.substr(eol + 1);
}

} // namespace regtest
