/*
 * Opens a PDF through the host and keeps it open for the object's lifetime, optionally with an
 * unsaved catalog entry, and turns PDF files into text that can be compared. savedJson writes the
 * open document to a new file and hands that file to maskedJson, which runs qpdf and then a Python
 * script over its output. The remaining helpers look in the temporary folder for copies by file
 * name and build names holding the process id, so that parallel runs don't count each other's
 * copies.
 */
#include "pdf/doc/support/open_elsewhere.h"

#include <stdexcept>

#include <unistd.h>

#include "infra/os_path.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace doctest {

namespace {

// The mark of the unsaved change; a run that works on the user's document carries it along.
const char* const kUnsavedKey = "FpUnsavedMark";

} // namespace

UserDocument::UserDocument(const fs::path& file, bool unsavedChange) {
    costest::bindHost();
    ASFileSys sys = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(sys, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    doc_ = PDDocOpen(path, sys, nullptr, true);
    // The path is released before the check, so the throw below leaves nothing behind; the
    // destructor does not run for an object whose constructor threw.
    ASFileSysReleasePath(sys, path);
    if (!doc_)
        throw std::runtime_error("cannot open " + file.string());
    if (!unsavedChange)
        return;
    CosDoc cos = PDDocGetCosDoc(doc_);
    CosDictPut(CosDocGetRoot(cos), ASAtomFromString(kUnsavedKey), CosNewInteger(cos, false, 1));
    PDDocSetFlags(doc_, PDDocNeedsSave);
}

UserDocument::~UserDocument() {
    if (doc_)
        PDDocClose(doc_);
}

int UserDocument::pages() const {
    return PDDocGetNumPages(doc_);
}

bool UserDocument::needsSave() const {
    return (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
}

std::string UserDocument::savedJson(const fs::path& file) const {
    ASFileSys sys = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(sys, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDocSaveParams params{};
    params.size = sizeof params;
    params.saveFlags = PDSaveFull | PDSaveCopy;
    params.newPath = path;
    params.fileSys = sys;
    PDDocSaveWithParams(doc_, &params);
    ASFileSysReleasePath(sys, path);
    return maskedJson(file);
}

std::set<std::string> privateCopies(const fs::path& of) {
    std::set<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(OSPath::getTempPath().nativePath(), ec)) {
        const std::string name = e.path().filename().string();
        std::error_code gone; // another test's folder may go while it is looked at
        // A folder counts when its name starts with "fp-private-" and it directly holds a file
        // named like `of`; the rest of the path of `of` plays no part.
        if (name.rfind("fp-private-", 0) == 0 && fs::exists(e.path() / of.filename(), gone))
            found.insert(name);
    }
    return found;
}

std::string ownFileName(const std::string& stem) {
    return stem + "-" + std::to_string(::getpid()) + ".pdf";
}

std::string maskedJson(const fs::path& file) {
    const auto q = fptest::runProgram({"qpdf", "--json=2", "--json-key=qpdf",
                                       "--json-stream-data=inline", "--decode-level=generalized",
                                       file.string()});
    // qpdf also exits nonzero (3) when it merely warns, so a file it had to repair gives a
    // "failed:" text here.
    if (q.exitCode != 0)
        return "failed: qpdf " + q.out;
    // Expands references in place from the trailer, so "3 0 R" is looked up as "obj:3 0 R". `seen`
    // holds the objects on the current path: one shared by two pages is written out twice, while
    // one that contains itself ends as "cycle". A reference to a missing object becomes null. Date
    // entries turn into "*" but keep their key, so a date that disappears still shows, whereas
    // skipped keys such as /Length and /Filter leave no trace.
    static const char* const script = R"(
import base64, json, re, sys
objects = json.load(open(sys.argv[1]))["qpdf"][1]
ref = re.compile(r"^(\d+) (\d+) R$")
dates = re.compile(rb"\d{4}-\d\d-\d\dT[0-9:.+\-Z]+|uuid:[0-9a-fA-F\-]+")
def resolve(v, seen):
    if isinstance(v, str):
        m = ref.match(v)
        if not m:
            return v
        key = "obj:" + v
        if key in seen or key not in objects:
            return "cycle" if key in seen else None
        o = objects[key]
        if "stream" in o:
            s = o["stream"]
            data = base64.b64decode(s.get("data", ""))
            return {"dict": resolve(s["dict"], seen | {key}),
                    "data": dates.sub(b"*", data).decode("latin-1")}
        return resolve(o.get("value"), seen | {key})
    if isinstance(v, list):
        return [resolve(x, seen) for x in v]
    if isinstance(v, dict):
        out = {}
        for k, x in v.items():
            if k in ("/Parent", "/ID", "/Length", "/Filter", "/DecodeParms", "/Prev", "/Size"):
                continue
            out[k] = "*" if k in ("/ModDate", "/CreationDate") else resolve(x, seen)
        return out
    return v
trailer = objects["trailer"]["value"]
print(json.dumps(resolve(trailer, set()), sort_keys=True, indent=1))
)";
    // Both work files lie beside the input ("a.pdf.json" and "a.pdf.py" for "a.pdf") and are
    // removed before the result is judged, so a failed run leaves none.
    const fs::path in = file.string() + ".json", program = file.string() + ".py";
    fptest::writeFile(in, q.out);
    fptest::writeFile(program, script);
    const auto r = fptest::runProgram({fptest::python3(), program.string(), in.string()});
    fs::remove(in);
    fs::remove(program);
    return r.exitCode == 0 ? r.out : "failed: python " + r.out;
}

} // namespace doctest
