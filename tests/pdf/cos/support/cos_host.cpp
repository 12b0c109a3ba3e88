/*
 * Creates, opens, saves and closes documents over the in-process host, and builds small Cos
 * objects for tests. Both TestDoc constructors bind the host tables before their first host call.
 * The builders take a CosDoc, so a TestDoc must be alive while they run and for as long as their
 * objects are used. The last functions hand a file to qpdf, to see it as a reader independent of
 * the host does.
 */
#include "pdf/cos/support/cos_host.h"

#include <stdexcept>
#include <vector>

#include "core/host.h"
#include "core/in_process_tables.h"
#include "support/test_support.h"

namespace costest {

void bindHost() {
    // Each TestDoc comes through here, so repeated calls must cost nothing. The flag is set after
    // the binding, so a binding that throws is tried again.
    static bool bound = false;
    if (bound)
        return;
    fphost::bindInProcessTables();
    bound = true;
}

TestDoc::TestDoc(int pages) {
    bindHost();
    doc_ = PDDocCreate();
    // Fixed numbers carry 16 fraction bits, hence the shifts. The order is left, top, right,
    // bottom.
    const ASFixedRect box{0, 792 << 16, 612 << 16, 0};
    for (int i = 0; i < pages; ++i) {
        // The new page goes after page i - 1, and -1 means before the first, so pages are appended
        // in order. The document keeps the page after the release.
        PDPage p = PDDocCreatePage(doc_, i - 1, box);
        PDPageRelease(p);
    }
    cos_ = PDDocGetCosDoc(doc_);
}

TestDoc::TestDoc(const std::filesystem::path& file) {
    bindHost();
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    // No authorization procedure is given, so a file that needs a password to open is not for this
    // constructor. The last argument allows a damaged file to be repaired.
    doc_ = PDDocOpen(path, fs, nullptr, true);
    ASFileSysReleasePath(fs, path);
    cos_ = PDDocGetCosDoc(doc_);
}

TestDoc::~TestDoc() {
    if (doc_)
        PDDocClose(doc_);
}

CosObj TestDoc::page(int n) const {
    // The acquired page must be released again. Its Cos object belongs to the document and
    // outlives the release.
    PDPage p = PDDocAcquirePage(doc_, n);
    CosObj obj = PDPageGetCosObj(p);
    PDPageRelease(p);
    return obj;
}

void TestDoc::save(const std::filesystem::path& file) {
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDocSaveParams params{};
    // The host reads the size to learn which fields the structure has; the fields not set below
    // stay zero.
    params.size = sizeof params;
    // Without collecting garbage the copy keeps the document's object numbers: tests compare
    // copies saved before and after a run object by object.
    params.saveFlags = PDSaveFull | PDSaveCopy;
    params.newPath = path;
    params.fileSys = fs;
    PDDocSaveWithParams(doc_, &params);
    ASFileSysReleasePath(fs, path);
}

CosObj name(CosDoc doc, const char* text) {
    return CosNewName(doc, false, ASAtomFromString(text));
}

CosObj integer(CosDoc doc, int v) {
    return CosNewInteger(doc, false, v);
}

CosObj real(CosDoc doc, double v) {
    return CosNewDouble(doc, false, v);
}

CosObj numbers(CosDoc doc, std::initializer_list<double> values) {
    CosObj a = CosNewArray(doc, false, static_cast<ASTArraySize>(values.size()));
    int i = 0;
    for (double v : values) {
        // Whole values become integers and others reals, so {1, 0.5} gives an integer and a real.
        // Values must lie within the range of int for the cast.
        if (v == static_cast<int>(v))
            CosArrayPut(a, i++, CosNewInteger(doc, false, static_cast<int>(v)));
        else
            CosArrayPut(a, i++, CosNewDouble(doc, false, v));
    }
    return a;
}

CosObj dict(CosDoc doc, bool indirect) {
    return CosNewDict(doc, indirect, 4);
}

CosObj exponentialFunction(CosDoc doc, std::initializer_list<double> c0,
                           std::initializer_list<double> c1) {
    // With N 1 the result is C0 + x * (C1 - C0), so both lists need the same number of values.
    CosObj f = CosNewDict(doc, false, 5);
    CosDictPutKeyString(f, "FunctionType", integer(doc, 2));
    CosDictPutKeyString(f, "Domain", numbers(doc, {0, 1}));
    CosDictPutKeyString(f, "C0", numbers(doc, c0));
    CosDictPutKeyString(f, "C1", numbers(doc, c1));
    CosDictPutKeyString(f, "N", integer(doc, 1));
    return f;
}

CosObj separationSpace(CosDoc doc, const char* ink, std::initializer_list<double> cmyk) {
    CosObj a = CosNewArray(doc, true, 4);
    CosArrayInsert(a, 0, name(doc, "Separation"));
    CosArrayInsert(a, 1, name(doc, ink));
    CosArrayInsert(a, 2, name(doc, "DeviceCMYK"));
    // Tint 0 gives no ink. With cmyk {0, 1, 0, 0}, tint 0.5 gives 0.5 magenta.
    CosArrayInsert(a, 3, exponentialFunction(doc, {0, 0, 0, 0}, cmyk));
    return a;
}

CosObj stream(CosDoc doc, const std::string& data, CosObj attrs) {
    // The source stream is closed as soon as the Cos stream exists, so data has to live only until
    // this call returns. The result is indirect, as PDF requires of streams.
    ASStm mem = ASMemStmRdOpen(data.data(), data.size());
    CosObj s = CosNewStream(doc, true, mem, 0, false, attrs, CosNewNull(),
                            static_cast<ASInt64>(data.size()));
    ASStmClose(mem);
    return s;
}

std::string streamData(CosObj s, CosStreamOpenMode mode) {
    ASStm stm = CosStreamOpenStm(s, mode);
    std::string out;
    char buf[4096];
    for (;;) {
        const ASTArraySize n = ASStmRead(buf, 1, sizeof buf, stm);
        if (n > 0)
            out.append(buf, n);
        // A short read marks the end. Data of exactly 8192 bytes takes a third read, which returns
        // nothing and ends the loop.
        if (n < static_cast<ASTArraySize>(sizeof buf))
            break;
    }
    ASStmClose(stm);
    return out;
}

std::string atomText(CosObj name) {
    return CosObjGetType(name) == CosName ? ASAtomGetString(CosNameValue(name)) : "";
}

std::vector<std::string> nameList(CosObj namesOrName) {
    if (CosObjGetType(namesOrName) == CosName)
        return {atomText(namesOrName)};
    std::vector<std::string> out;
    // An entry that is not a name adds "", so positions in the list match those in the array.
    for (int i = 0; i < CosArrayLength(namesOrName); ++i)
        out.push_back(atomText(CosArrayGet(namesOrName, i)));
    return out;
}

std::string savedTrailer(TestDoc& doc, const std::filesystem::path& file) {
    doc.save(file);
    return fptest::runProgram({"qpdf", "--show-object=trailer", file.string()}).out;
}

std::string qpdfCheck(const std::filesystem::path& file) {
    const auto r = fptest::runProgram({"qpdf", "--check", file.string()});
    // Any other exit code counts as a failure, including the one qpdf uses for warnings alone.
    if (r.exitCode == 0)
        return "";
    // An empty string means success, so a failure without output needs a text of its own.
    return r.out.empty() ? "qpdf failed" : r.out;
}

} // namespace costest
