// Helpers of the PDF-layer tests: documents built through the host's own entries, files made
// by Debian tools, and small readers for the oracles' output.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "support/test_support.h"

namespace fphost_test {

inline ASAtom atom(const char* s) {
    return fphost::ASAtomFromString(s);
}

inline ASFixedRect fixedRect(double l, double b, double r, double t) {
    return ASFixedRect{static_cast<ASFixed>(l * 65536), static_cast<ASFixed>(t * 65536),
                       static_cast<ASFixed>(r * 65536), static_cast<ASFixed>(b * 65536)};
}

// A PDF written by hand from its objects (numbered from 1, object 1 the catalog), so damage can
// be placed exactly.
inline std::string pdfOfObjects(const std::vector<std::string>& objs,
                                const std::string& extra = "") {
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objs.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    out += extra;
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline constexpr char kSquare[] = "<< /Length 26 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream";

// A stream in doc holding `data` as given (its Filter in attrs describes it), or encoded by
// the host when decoded is true.
inline CosObj newStream(CosDoc doc, const std::string& data, CosObj attrs, bool decoded = false,
                        CosObj encodeParms = fphost::CosNewNull()) {
    ASStm s = fphost::ASMemStmRdOpen(data.data(), data.size());
    CosObj out = fphost::CosNewStream(doc, true, s, 0, decoded, attrs, encodeParms, -1);
    fphost::ASStmClose(s);
    return out;
}

inline std::string readAll(ASStm s, int chunk = 4096) {
    std::string out;
    std::vector<char> buf(static_cast<size_t>(chunk));
    for (;;) {
        ASTArraySize n = fphost::ASStmRead(buf.data(), 1, chunk, s);
        if (n <= 0)
            break;
        out.append(buf.data(), static_cast<size_t>(n));
    }
    fphost::ASStmClose(s);
    return out;
}

inline std::string streamData(CosObj stream, CosStreamOpenMode mode = cosOpenFiltered,
                              int chunk = 4096) {
    return readAll(fphost::CosStreamOpenStm(stream, mode), chunk);
}

// Sets the page's content to the given operators (an uncompressed stream).
inline void setContents(PDPage page, const std::string& ops) {
    CosDoc doc = fphost::PDDocGetCosDoc(fphost::PDPageGetDoc(page));
    CosObj s = newStream(doc, ops, fphost::CosNewDict(doc, false, 1));
    fphost::CosDictPutKeyString(fphost::PDPageGetCosObj(page), "Contents", s);
}

// A new document of `pages` Letter pages, each with the given content.
inline PDDoc makeDoc(int pages, const std::string& ops = "0 0 1 rg 72 72 144 144 re f\n") {
    PDDoc doc = fphost::PDDocCreate();
    for (int i = 0; i < pages; ++i) {
        PDPage p = fphost::PDDocCreatePage(doc, i - 1, fixedRect(0, 0, 612, 792));
        setContents(p, ops);
        fphost::PDPageRelease(p);
    }
    return doc;
}

inline void saveAs(PDDoc doc, const std::string& path, PDSaveFlags flags = PDSaveFull) {
    ASPathName p = fphost::newPathName(path);
    fphost::PDDocSave(doc, flags, p, nullptr, nullptr, nullptr);
    fphost::ASFileSysReleasePath(nullptr, p);
}

inline PDDoc open(const std::string& path, bool repair = true) {
    ASPathName p = fphost::newPathName(path);
    PDDoc d = nullptr;
    try {
        d = fphost::PDDocOpen(p, nullptr, nullptr, repair);
    } catch (...) {
        delete p;
        throw;
    }
    delete p;
    return d;
}

// The host error code a call raises, or 0.
template <typename F>
ASErrorCode errorOf(F&& f) {
    try {
        f();
    } catch (const ASHostError& e) {
        return e.code();
    }
    return 0;
}

inline bool qpdfChecks(const std::string& path) {
    auto r = fptest::runProgram({"qpdf", "--check", path});
    if (r.exitCode != 0)
        ADD_FAILURE() << r.out;
    return r.exitCode == 0;
}

// Ghostscript writes a PDF from a PostScript program.
inline bool ghostscriptPdf(const std::string& ps, const std::string& out) {
    fptest::TempDir t;
    fptest::writeFile(t / "in.ps", ps);
    auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                 "-o", out, (t / "in.ps").string()});
    return r.exitCode == 0;
}

// Reads a binary PPM/PGM/PAM written by an oracle (P5, P6 or P7); false when it cannot.
inline bool readPnm(const std::string& path, int& w, int& h, int& n, std::string& pixels) {
    std::string all = fptest::readFile(path);
    if (all.size() < 3 || all[0] != 'P')
        return false;
    size_t pos = 0;
    if (all[1] == '7') {
        w = h = n = 0;
        pos = all.find('\n') + 1;
        for (;;) {
            size_t eol = all.find('\n', pos);
            std::string line = all.substr(pos, eol - pos);
            pos = eol + 1;
            if (line == "ENDHDR")
                break;
            if (line.rfind("WIDTH ", 0) == 0)
                w = std::stoi(line.substr(6));
            else if (line.rfind("HEIGHT ", 0) == 0)
                h = std::stoi(line.substr(7));
            else if (line.rfind("DEPTH ", 0) == 0)
                n = std::stoi(line.substr(6));
        }
    } else {
        n = all[1] == '6' ? 3 : 1;
        int fields[3];
        pos = 2;
        for (int& f : fields) {
            while (pos < all.size() && isspace(static_cast<unsigned char>(all[pos])))
                ++pos;
            if (all[pos] == '#') {
                pos = all.find('\n', pos);
                --pos;
                ++pos;
                while (pos < all.size() && isspace(static_cast<unsigned char>(all[pos])))
                    ++pos;
            }
            size_t end = pos;
            while (end < all.size() && isdigit(static_cast<unsigned char>(all[end])))
                ++end;
            f = std::stoi(all.substr(pos, end - pos));
            pos = end;
        }
        ++pos;
        w = fields[0];
        h = fields[1];
    }
    pixels = all.substr(pos);
    return pixels.size() >= static_cast<size_t>(w) * h * n;
}

struct PdfFixture : ::testing::Test {
    void SetUp() override { fphost::Host::reset(); }
};

} // namespace fphost_test
