// Small PDF files for the fuzz targets that need documents beside the file they read: empty
// pages of one size, or any objects, with their cross-reference table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzzfiles {

// A file of the objects (numbered from 1, the first the catalog) with its cross-reference table.
inline std::string pdfFile(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.6\n";
    std::vector<size_t> offsets;
    for (const std::string& body : objects) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t at : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// pages empty pages of width x height points; pageEntries is added to every page dictionary
// (a "/Key value" text, or empty).
inline std::string smallPdf(int pages, double width = 595.2756, double height = 841.8898,
                            const std::string& pageEntries = {}) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                      " >>");
    char box[96];
    std::snprintf(box, sizeof box, "/MediaBox [0 0 %.4f %.4f]", width, height);
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R " + std::string(box) + " " + pageEntries +
                          " >>");
    return pdfFile(objects);
}

// Every "/fuzz-scratch/" of the text names the folder instead (seeds name the files beside the
// input so).
inline std::string withFolder(std::string text, const std::string& folder) {
    const std::string placeholder = "/fuzz-scratch/";
    for (size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos;) {
        text.replace(at, placeholder.size(), folder + "/");
        at += folder.size() + 1;
    }
    return text;
}

} // namespace fuzzfiles
