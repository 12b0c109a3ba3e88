// Writes "KVLogo.pdf", the logo document of the marks editors: one page of 144 x 48 points with
// the program's sign (a rounded square of four folded leaves in process colours) and its name
// in Helvetica, which every PDF reader has. Run at build time: make_logo_pdf <output file>.
// Written directly, with its cross-reference table, so that it needs no library.
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string logoContent() {
    std::string c;
    // Four leaves of a 36-point sign, each a quarter of a rounded square.
    const char* leaves[4][2] = {{"0.85 0.35 0 0", "6 6"},
                                {"0 0.75 0.9 0", "24 6"},
                                {"0 0.2 0.95 0", "24 24"},
                                {"0 0 0 0.8", "6 24"}};
    for (const auto& leaf : leaves) {
        c += std::string(leaf[0]) + " k\n";
        c += "q 1 0 0 1 " + std::string(leaf[1]) + " cm\n";
        c += "0 4 m 0 1.8 1.8 0 4 0 c 14 0 l 16.2 0 18 1.8 18 4 c 18 14 l 18 16.2 16.2 18 14 18 c "
             "4 18 l 1.8 18 0 16.2 0 14 c h f Q\n";
    }
    c += "BT /F1 17 Tf 0 0 0 1 k 52 17 Td (Folioprep) Tj ET\n";
    return c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_logo_pdf <output.pdf>\n");
        return 2;
    }
    const std::string content = logoContent();
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 48] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Title (Folioprep logo) /Producer (Folioprep) >>",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t at : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Written whole to a temporary name, then renamed: a failed run leaves no half file.
    const std::string temp = std::string(argv[1]) + ".part";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        std::perror(temp.c_str());
        return 1;
    }
    const bool written = std::fwrite(pdf.data(), 1, pdf.size(), out) == pdf.size();
    if (std::fclose(out) != 0 || !written || std::rename(temp.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
