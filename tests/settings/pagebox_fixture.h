// Test support of the page-box engine: a document of the in-process host with a tool over it,
// boxes read back, and the outside readers of a saved copy (pdfinfo -box, qpdf --json).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"

namespace pageboxtest {

using Rect = std::vector<double>;

// A document of `pages` pages of 612 x 792 (each with a black square) and a tool over it.
struct BoxDoc {
    explicit BoxDoc(int pages = 1)
        : doc(pages), tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                           FilePath()) {
        for (int i = 0; i < pages; ++i)
            doctest::setContents(doc, i, "0 0 0 rg 100 100 50 50 re f\n");
    }
    // The box as the getter reads it (with its fall-backs).
    Rect box(int page, const char* name) {
        double r[4];
        tool.getPageBox(page, name, r);
        return {r[0], r[1], r[2], r[3]};
    }
    bool has(int page, const char* name) {
        double r[4];
        return tool.getPageBox(page, name, r);
    }
    void put(int page, const char* name, std::initializer_list<double> r) {
        CosDictPutKeyString(doc.page(page), name, costest::numbers(doc.cos(), r));
    }
    std::filesystem::path save(const std::string& name) {
        const std::filesystem::path file = dir / name;
        doctest::saveCopy(tool, file);
        return file;
    }
    fptest::TempDir dir;
    AnyInfo info;
    costest::TestDoc doc;
    PDFTool tool;
};

inline void expectRect(const Rect& got, const Rect& want, double tolerance = 0.002) {
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "coordinate " << i;
}

// pdfinfo -box of page p (1-based): the box's four numbers, empty when pdfinfo names none.
inline Rect pdfinfoBox(const std::filesystem::path& file, int page, const std::string& box) {
    const fptest::ReaderPage p = fptest::readerPage(file, page);
    const auto found = p.boxes.find(box);
    return found == p.boxes.end() ? Rect() : found->second;
}

// The pages of qpdf --json of the file with every indirect reference replaced by the object
// it names (the page tree's /Parent left out), so that object numbers and IDs do not count.
inline std::string maskedJson(const std::filesystem::path& file) {
    const std::string json = doctest::qpdfJson(file);
    if (json.empty())
        return "";
    static const char* const script = R"(
import json, re, sys
objects = json.load(open(sys.argv[1]))["qpdf"][1]
ref = re.compile(r"^(\d+) (\d+) R$")
def resolve(v, seen):
    if isinstance(v, str):
        m = ref.match(v)
        if not m:
            return v
        key = "obj:" + v
        if key in seen or key not in objects:
            return "cycle" if key in seen else None
        o = objects[key]
        return resolve(o.get("value", o.get("stream")), seen | {key})
    if isinstance(v, list):
        return [resolve(x, seen) for x in v]
    if isinstance(v, dict):
        return {k: resolve(x, seen) for k, x in v.items() if k != "/Parent"}
    return v
root = objects["trailer"]["value"]["/Root"]
pages = resolve(objects["obj:" + root]["value"]["/Pages"], set())
print(json.dumps(pages, sort_keys=True, indent=1))
)";
    const std::filesystem::path in = file.string() + ".json", program = file.string() + ".py";
    fptest::writeFile(in, json);
    fptest::writeFile(program, script);
    const auto r = fptest::runProgram({fptest::python3(), program.string(), in.string()});
    return r.exitCode == 0 ? r.out : "python: " + r.out;
}

} // namespace pageboxtest
