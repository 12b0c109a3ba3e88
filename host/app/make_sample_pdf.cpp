// fpsample: writes the sample document of the main job: a few A4 pages with process and spot
// colours, overprint, text, bleed and trim boxes, so the tools have real prepress content.
#include <cstdio>
#include <string>
#include <vector>

namespace {

class PdfWriter {
public:
    int add(const std::string& body) {
        offsets_.push_back(0);
        bodies_.push_back(body);
        return static_cast<int>(bodies_.size());
    }
    int addStream(const std::string& dict, const std::string& data) {
        return add("<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                   data + "\nendstream");
    }
    void set(int num, const std::string& body) { bodies_[static_cast<size_t>(num - 1)] = body; }

    std::string finish(int root, int info) {
        std::string out = "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n";
        for (size_t i = 0; i < bodies_.size(); ++i) {
            offsets_[i] = out.size();
            out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
        }
        size_t xref = out.size();
        out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n";
        char line[32];
        for (size_t off : offsets_) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " +
               std::to_string(root) + " 0 R /Info " + std::to_string(info) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::vector<size_t> offsets_;
    std::vector<std::string> bodies_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fpsample OUT.pdf\n");
        return 2;
    }
    PdfWriter w;
    int catalog = w.add("");
    int pages = w.add("");
    int font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                     "/WinAnsiEncoding >>");
    int tint = w.add("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.3 1 0] /N 1 >>");
    int spot =
        w.add("[/Separation /PANTONE#20123#20C /DeviceCMYK " + std::to_string(tint) + " 0 R]");
    int gsOp = w.add("<< /Type /ExtGState /OP true /op true /OPM 1 >>");
    const char* titles[] = {"Folioprep sample: process colours", "Folioprep sample: spot colour",
                            "Folioprep sample: overprint"};
    std::string kids;
    const int n = 3;
    for (int i = 0; i < n; ++i) {
        std::string c;
        c += "q 0 0 0 1 k BT /F1 18 Tf 56 780 Td (" + std::string(titles[i]) + ") Tj ET Q\n";
        c += "q 0 0 0 1 k BT /F1 10 Tf 56 760 Td (Page " + std::to_string(i + 1) + " of " +
             std::to_string(n) + ") Tj ET Q\n";
        if (i == 0) {
            const char* inks[] = {"1 0 0 0 k", "0 1 0 0 k", "0 0 1 0 k", "0 0 0 1 k"};
            for (int k = 0; k < 4; ++k)
                c += std::string("q ") + inks[k] + " " + std::to_string(56 + k * 125) +
                     " 500 110 200 re f Q\n";
        } else if (i == 1) {
            c += "q /CS0 cs 1 scn 56 400 480 300 re f 0.4 scn 96 440 400 220 re f Q\n";
        } else {
            c += "q 1 0 0 0 k 100 300 250 250 re f Q\n";
            c += "q /GS0 gs 0 1 0 0 k 220 380 250 250 re f Q\n";
        }
        // Crop marks at the four trim corners, in the slug outside the bleed.
        c += "q 0 0 0 1 K 0.25 w "
             "0 28.35 m 16 28.35 l S 28.35 0 m 28.35 16 l S "
             "635.97 28.35 m 651.97 28.35 l S 623.62 0 m 623.62 16 l S "
             "0 870.24 m 16 870.24 l S 28.35 882.58 m 28.35 898.58 l S "
             "635.97 870.24 m 651.97 870.24 l S 623.62 882.58 m 623.62 898.58 l S Q\n";
        int content = w.addStream("", c);
        int page =
            w.add("<< /Type /Page /Parent " + std::to_string(pages) +
                  " 0 R /MediaBox [0 0 651.97 898.58] /BleedBox [19.84 19.84 632.13 "
                  "878.74] /TrimBox [28.35 28.35 623.62 870.24] /Resources << /Font << "
                  "/F1 " +
                  std::to_string(font) + " 0 R >> /ColorSpace << /CS0 " + std::to_string(spot) +
                  " 0 R >> /ExtGState << /GS0 " + std::to_string(gsOp) + " 0 R >> >> /Contents " +
                  std::to_string(content) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    w.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    w.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    int info = w.add("<< /Title (Folioprep sample) /Producer (fpsample) >>");
    std::string pdf = w.finish(catalog, info);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(pdf.data(), 1, pdf.size(), f) != pdf.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
