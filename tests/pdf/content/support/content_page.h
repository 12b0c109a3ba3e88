// Test pages with given content: a page whose Contents, Resources and forms are built from
// text, and a walker that records what the interpreter hands to its virtual operations.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "pdf/content/pdf_parse.h"
#include "pdf/cos/support/cos_host.h"

namespace contenttest {

// The page of a one-page document with the content as its Contents (a stream, no filter) and a
// Resources dictionary of its own.
class ContentPage {
public:
    explicit ContentPage(const std::string& content);
    ~ContentPage();
    ContentPage(const ContentPage&) = delete;
    ContentPage& operator=(const ContentPage&) = delete;

    CosDoc cos() const { return doc_.cos(); }
    PDDoc pd() const { return doc_.pd(); }
    PDPage page() const { return page_; }
    CosObj pageObj() const { return pageObj_; }
    CosObj resources() const { return resources_; }
    CosObj contents() const;
    // A sub-dictionary of the resources (made when missing).
    CosObj category(const char* name);
    // A form XObject with the content entered under the name into the XObject resources.
    CosObj addForm(const char* name, const std::string& content, CosObj resources = CosNewNull(),
                   const char* bbox = "0 0 100 100");
    // Helvetica (Type1, standard 14) entered under the name in the Font resources.
    void addHelvetica(const char* name);
    // An 8-bit DeviceGray image XObject entered under the name.
    void addGrayImage(const char* name, int width, int height, const std::string& samples);
    // A 1 by 1 image mask XObject (its one sample painted) entered under the name.
    void addImageMask(const char* name);
    // A coloured tiling pattern whose cell draws the content, entered under the name; a
    // graphics state whose soft mask's group draws it; a Type 3 font whose one glyph (code 'a')
    // draws it. Each draws with the page's resources.
    void addTilingPattern(const char* name, const std::string& content);
    void addSoftMask(const char* name, const std::string& content);
    void addType3(const char* name, const std::string& glyph);
    // Number objects from text ("0 0 100 100").
    CosObj numbers(const char* text);
    // Replaces the page's content; with more than one stream, by an array of them.
    void setContent(const std::string& content);
    void setContents(const std::vector<std::string>& streams);
    void save(const std::filesystem::path& file) { doc_.save(file); }

private:
    costest::TestDoc doc_;
    PDPage page_;
    CosObj pageObj_;
    CosObj resources_;
};

// Made by the object layer's test support; named here too for the tests that use this namespace.
using costest::exponentialFunction;
using costest::separationSpace;

// Records the events of a parse as text lines ("path 4 ...", "q", "Q", ...).
class RecordingParse : public PDFParse {
public:
    bool endPath(ASInt32 flags) override;
    bool show(const unsigned char* bytes, int length) override;
    bool XForm(const char* name, CosObj form) override;
    bool XImage(const char* name, CosObj image) override;
    bool inlineImage() override;
    bool beginMarked(bool props) override;
    bool endMarked() override;
    bool postScript(const char* bytes, int length) override;
    bool enterForms = true;
    std::vector<std::string> events;
};

} // namespace contenttest
