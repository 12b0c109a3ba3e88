// Test support of the PDF object layer: binds the plug-in's host tables to the in-process host
// and makes, saves and reopens documents.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fpsdk/calls.h"

namespace costest {

// Binds every host table global to the in-process host (once per process).
void bindHost();

// A new or opened PD document, closed on destruction.
class TestDoc {
public:
    // An empty document with `pages` pages of 612 x 792.
    explicit TestDoc(int pages = 1);
    // Opens a file.
    explicit TestDoc(const std::filesystem::path& file);
    ~TestDoc();
    TestDoc(const TestDoc&) = delete;
    TestDoc& operator=(const TestDoc&) = delete;

    PDDoc pd() const { return doc_; }
    CosDoc cos() const { return cos_; }
    CosObj page(int n) const;
    // Saves fully (garbage collected) to the file.
    void save(const std::filesystem::path& file);

private:
    PDDoc doc_ = nullptr;
    CosDoc cos_ = nullptr;
};

// Objects built with short calls.
CosObj name(CosDoc doc, const char* text);
CosObj integer(CosDoc doc, int v);
CosObj real(CosDoc doc, double v);
CosObj numbers(CosDoc doc, std::initializer_list<double> values);
CosObj dict(CosDoc doc, bool indirect = false);
// A type 2 function (Domain 0 1, N 1) from c0 to c1.
CosObj exponentialFunction(CosDoc doc, std::initializer_list<double> c0,
                           std::initializer_list<double> c1);
// An indirect [/Separation /ink /DeviceCMYK f] whose full tint is the CMYK alternate.
CosObj separationSpace(CosDoc doc, const char* ink, std::initializer_list<double> cmyk);
// A stream holding the bytes as they are (no filter).
CosObj stream(CosDoc doc, const std::string& data, CosObj attrs);
// Bytes of a stream: decoded by its filters, or as stored with cosOpenRaw.
std::string streamData(CosObj stream, CosStreamOpenMode mode = cosOpenFiltered);
// A name's text; "" for anything else.
std::string atomText(CosObj name);
// The texts of an array's names (a single name counts as a list of one).
std::vector<std::string> nameList(CosObj namesOrName);

// The trailer of a copy of the document saved to the file, as qpdf shows it: the object table
// an outside reader sees (its /Size).
std::string savedTrailer(TestDoc& doc, const std::filesystem::path& file);

// "qpdf --check" of a file; empty when it passes, else its output.
std::string qpdfCheck(const std::filesystem::path& file);

} // namespace costest
