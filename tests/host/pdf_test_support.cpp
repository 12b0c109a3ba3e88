/*
 * Builds, saves, opens and reads back PDFs for the host tests. Documents come about in two ways:
 * pdfOfObjects writes the file's bytes directly, which suits odd or broken input, while makeDoc
 * goes through the host's own calls and fills each page by way of setContents and newStream. The
 * checks at the end run qpdf and gs as outside programs, so both must be on the machine, and
 * readPnm loads raster files for pixel comparison.
 */
#include "pdf_test_support.h"

#include <cctype>

namespace fphost_test {

ASAtom atom(const char* s) {
    return fphost::ASAtomFromString(s);
}

// Parameters run left, bottom, right, top, but the struct is filled left, top, right, bottom.
// Values become 16.16 fixed point, so 612 is stored as 612 * 65536 = 40108032.
ASFixedRect fixedRect(double l, double b, double r, double t) {
    return ASFixedRect{static_cast<ASFixed>(l * 65536), static_cast<ASFixed>(t * 65536),
                       static_cast<ASFixed>(r * 65536), static_cast<ASFixed>(b * 65536)};
}

// Objects are numbered from 1 in list order, and the trailer names object 1 as Root, so the
// catalog must come first. The text in extra lands before the table and gets no entry in it.
std::string pdfOfObjects(const std::vector<std::string>& objs, const std::string& extra) {
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objs.size(); ++i) {
        // Taken before the object is appended, so it points at its number. The header is 9 bytes,
        // which puts object 1 at offset 9.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    out += extra;
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes, hence the space before the newline: readers find an
        // entry by multiplying its number.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

CosObj newStream(CosDoc doc, const std::string& data, CosObj attrs, bool decoded,
                 CosObj encodeParms) {
    ASStm s = fphost::ASMemStmRdOpen(data.data(), data.size());
    CosObj out = fphost::CosNewStream(doc, true, s, 0, decoded, attrs, encodeParms, -1);
    fphost::ASStmClose(s);
    return out;
}

// Takes over the stream and closes it, so the caller must not use it afterwards. The chunk size
// sets how much each read asks for, which lets a test vary the read boundaries; it must be
// positive.
std::string readAll(ASStm s, int chunk) {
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

std::string streamData(CosObj stream, CosStreamOpenMode mode, int chunk) {
    return readAll(fphost::CosStreamOpenStm(stream, mode), chunk);
}

// Replaces whatever Contents the page had with one new, unfiltered stream.
void setContents(PDPage page, const std::string& ops) {
    CosDoc doc = fphost::PDDocGetCosDoc(fphost::PDPageGetDoc(page));
    CosObj s = newStream(doc, ops, fphost::CosNewDict(doc, false, 1));
    fphost::CosDictPutKeyString(fphost::PDPageGetCosObj(page), "Contents", s);
}

PDDoc makeDoc(int pages, const std::string& ops) {
    PDDoc doc = fphost::PDDocCreate();
    for (int i = 0; i < pages; ++i) {
        // The second argument is the page to insert after, so three pages use -1, 0 and 1; -1
        // means before the first page.
        PDPage p = fphost::PDDocCreatePage(doc, i - 1, fixedRect(0, 0, 612, 792));
        setContents(p, ops);
        fphost::PDPageRelease(p);
    }
    return doc;
}

void saveAs(PDDoc doc, const std::string& path, PDSaveFlags flags) {
    ASPathName p = fphost::newPathName(path);
    fphost::PDDocSave(doc, flags, p, nullptr, nullptr, nullptr);
    fphost::ASFileSysReleasePath(nullptr, p);
}

PDDoc open(const std::string& path, Repair repair) {
    ASPathName p = fphost::newPathName(path);
    PDDoc d = nullptr;
    try {
        d = fphost::PDDocOpen(p, nullptr, nullptr, repair == Repair::Allowed);
    } catch (...) {
        // The path is freed on failure too, and the error is passed on unchanged so that tests can
        // examine it.
        delete p;
        throw;
    }
    delete p;
    return d;
}

// A failure is recorded with qpdf's output and also returned, so a caller may ignore the result.
// Any non-zero exit counts, which includes qpdf's code for warnings alone.
bool qpdfChecks(const std::string& path) {
    auto r = fptest::runProgram({"qpdf", "--check", path});
    if (r.exitCode != 0)
        ADD_FAILURE() << r.out;
    return r.exitCode == 0;
}

bool ghostscriptPdf(const std::string& ps, const std::string& out) {
    // Holds only the PostScript input; the PDF goes to the caller's path and outlives this
    // directory.
    fptest::TempDir t;
    fptest::writeFile(t / "in.ps", ps);
    auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                 "-o", out, (t / "in.ps").string()});
    return r.exitCode == 0;
}

// Reads binary PNM with one byte per sample: P7 takes its channel count from DEPTH, P6 has three
// channels and other types are taken as one. False means a bad signature or too few pixel bytes.
bool readPnm(const std::string& path, int& w, int& h, int& n, std::string& pixels) {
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
        // Width, height and maximum value, in file order. The third is parsed only to step past
        // it.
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
        // Exactly one whitespace byte ends the header. Skipping more would eat pixels whose value
        // happens to be a space or newline.
        ++pos;
        w = fields[0];
        h = fields[1];
    }
    pixels = all.substr(pos);
    // The cast makes the whole product size_t. A 3 x 2 RGB image needs 18 bytes; extra trailing
    // bytes are accepted and stay in pixels.
    return pixels.size() >= static_cast<size_t>(w) * h * n;
}

} // namespace fphost_test
