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

ASAtom atom(const char* s);

ASFixedRect fixedRect(double l, double b, double r, double t);

// A PDF written by hand from its objects (numbered from 1, object 1 the catalog), so damage can
// be placed exactly.
std::string pdfOfObjects(const std::vector<std::string>& objs, const std::string& extra = "");

inline constexpr char kSquare[] = "<< /Length 26 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream";

// A stream in doc holding `data` as given (its Filter in attrs describes it), or encoded by
// the host when decoded is true.
CosObj newStream(CosDoc doc, const std::string& data, CosObj attrs, bool decoded = false,
                 CosObj encodeParms = fphost::CosNewNull());

std::string readAll(ASStm s, int chunk = 4096);

std::string streamData(CosObj stream, CosStreamOpenMode mode = cosOpenFiltered, int chunk = 4096);

// Sets the page's content to the given operators (an uncompressed stream).
void setContents(PDPage page, const std::string& ops);

// A new document of `pages` Letter pages, each with the given content.
PDDoc makeDoc(int pages, const std::string& ops = "0 0 1 rg 72 72 144 144 re f\n");

void saveAs(PDDoc doc, const std::string& path, PDSaveFlags flags = PDSaveFull);

// Opens through PDDocOpen; with repair off a damaged file raises instead of being repaired.
enum class Repair : bool { Off, Allowed };
PDDoc open(const std::string& path, Repair repair = Repair::Allowed);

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

bool qpdfChecks(const std::string& path);

// Ghostscript writes a PDF from a PostScript program.
bool ghostscriptPdf(const std::string& ps, const std::string& out);

// Reads a binary PPM/PGM/PAM written by an oracle (P5, P6 or P7); false when it cannot.
bool readPnm(const std::string& path, int& w, int& h, int& n, std::string& pixels);

struct PdfFixture : ::testing::Test {
    void SetUp() override { fphost::Host::reset(); }
};

} // namespace fphost_test
