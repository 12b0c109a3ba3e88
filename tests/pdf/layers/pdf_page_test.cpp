#include "pdf/layers/pdf_page.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_form_layer.h"
#include "support/test_support.h"

using contenttest::ContentPage;

namespace {

// Parses the page into a model and stores it back; the parse error text when refused.
std::string roundTrip(PDDoc pd, PDPage page, std::string* stored = nullptr) {
    PDFPage model(nullptr, 1, 1);
    if (!model.setPage(page))
        return std::string("setPage: ") + model.errorText();
    if (!model.parseContents(CosDictGetKeyString(PDPageGetCosObj(page), "Contents")))
        return model.errorText();
    model.reset();
    PDFContentBuf buffer(nullptr, 1 << 20);
    PDFGStateStack output(20);
    if (!model.storeContents(PDDocGetCosDoc(pd), page, buffer, output, true, false, false))
        return "store failed";
    if (stored)
        *stored = costest::streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
    return "";
}

struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> data;
};

// A page rendered by mutool into a PNM file (gray, RGB or CMYK PAM).
Image render(const std::filesystem::path& pdf, int page, const char* colorspace) {
    fptest::TempDir dir;
    const auto out = dir / "page.pam";
    auto r = fptest::runProgram({"mutool", "draw", "-q", "-r", "72", "-c", colorspace, "-o",
                                 out.string(), pdf.string(), std::to_string(page)});
    Image img;
    if (r.exitCode != 0)
        return img;
    const std::string data = fptest::readFile(out);
    std::istringstream in(data);
    std::string line;
    size_t headerEnd = 0;
    while (std::getline(in, line)) {
        headerEnd = static_cast<size_t>(in.tellg());
        std::istringstream l(line);
        std::string key;
        l >> key;
        if (key == "WIDTH")
            l >> img.width;
        else if (key == "HEIGHT")
            l >> img.height;
        else if (key == "DEPTH")
            l >> img.channels;
        else if (key == "ENDHDR")
            break;
    }
    img.data.assign(data.begin() + static_cast<long>(headerEnd), data.end());
    return img;
}

// The largest difference of any channel of any pixel; -1 when the images cannot be compared.
int maxDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels ||
        a.data.size() != b.data.size() || a.data.empty())
        return -1;
    int worst = 0;
    for (size_t i = 0; i < a.data.size(); ++i)
        worst = std::max(worst, std::abs(int(a.data[i]) - int(b.data[i])));
    return worst;
}

// Every page parsed, stored, saved; renders and qpdf compared with the original. Returns the
// refused pages' texts.
std::vector<std::string> checkRoundTrip(const std::filesystem::path& original,
                                        const fptest::TempDir& dir) {
    std::vector<std::string> refused;
    costest::TestDoc doc(original);
    const int pages = PDDocGetNumPages(doc.pd());
    std::vector<std::string> first(static_cast<size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        PDPage page = PDDocAcquirePage(doc.pd(), p);
        const std::string before =
            costest::streamData(CosDictGetKeyString(PDPageGetCosObj(page), "Contents"));
        const std::string error = roundTrip(doc.pd(), page, &first[p]);
        if (!error.empty())
            refused.push_back("page " + std::to_string(p + 1) + ": " + error);
        PDPageRelease(page);
    }
    const auto stored = dir / (original.stem().string() + "-stored.pdf");
    if (std::getenv("FP_KEEP"))
        std::filesystem::copy_file(
            original, std::filesystem::path(std::getenv("FP_KEEP")) / original.filename(),
            std::filesystem::copy_options::overwrite_existing);
    doc.save(stored);
    if (std::getenv("FP_KEEP"))
        std::filesystem::copy_file(
            stored, std::filesystem::path(std::getenv("FP_KEEP")) / stored.filename(),
            std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(costest::qpdfCheck(stored), "");
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        for (const char* cs : {"rgb", "cmyk"}) {
            const int d = maxDifference(render(original, p, cs), render(stored, p, cs));
            EXPECT_GE(d, 0);
            EXPECT_LE(d, 1) << cs;
        }
    }
    // A second round changes no operator.
    costest::TestDoc again(stored);
    for (int p = 0; p < pages; ++p) {
        PDPage page = PDDocAcquirePage(again.pd(), p);
        std::string second;
        const std::string error = roundTrip(again.pd(), page, &second);
        if (error.empty() && !first[p].empty())
            EXPECT_EQ(second, first[p]) << "page " << p + 1;
        PDPageRelease(page);
    }
    return refused;
}

} // namespace

TEST(PDFPage, GeneratedContentRoundTripsUnchanged) {
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"paths and colours",
         "q 1 0 0 1 50 50 cm 0.2 0.4 0.6 0.1 k 0 0 100 80 re f 1 0 0 RG 3 w 1 J 2 j [6 3] 0 d "
         "0 0 m 100 80 l 50 0 50 80 100 0 c S Q 0 1 0 rg 200 200 m 300 300 l 300 200 250 150 v h "
         "b*"},
        {"clips", "q 10 10 200 200 re W n 0 0 1 rg 0 0 612 792 re f Q 0.5 g 300 300 50 50 re f"},
        {"unbalanced Q", "Q Q 0 0 1 rg 10 10 100 100 re f"},
        {"numbers beyond 32767", "q 0.01 0 0 0.01 0 0 cm 0 0 1 rg 0 0 50000 40000 re f Q"},
        {"marked content and BX/EX",
         "/Tag BMC /P <</MCID 0>> BDC 0 0 1 rg 10 10 50 50 re f EMC EMC /P MP BX 0.5 g EX "
         "20 20 30 30 re f"},
        {"text", "BT /F1 12 Tf 72 700 Td (Hello World) Tj 0 -14 Td 2 Tc 1 Tw [(A) 120 (B C) -50 "
                 "<4445>] TJ T* (next) ' 3 1 (quote) \" 1 Tr 0 0 1 RG (outline) Tj 7 Tr (clip) Tj "
                 "ET 0 0 1 rg 0 0 612 792 re f"},
        {"inline images",
         "q 100 0 0 100 50 50 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID \xff\x01\x01\x01\xff\x01\x01\x01"
         "\xff\xff\xff\x01 EI Q q 100 0 0 100 200 50 cm BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID "
         "00408 0C0FF> EI Q"},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name).substr(0, 5) + ".pdf");
        {
            ContentPage page(c.content);
            page.addForm("Fm0", "0 0 1 rg 0 0 10 10 re f");
            CosObj font = CosNewDict(page.cos(), true, 4);
            CosDictPutKeyString(font, "Type", costest::name(page.cos(), "Font"));
            CosDictPutKeyString(font, "Subtype", costest::name(page.cos(), "Type1"));
            CosDictPutKeyString(font, "BaseFont", costest::name(page.cos(), "Helvetica"));
            CosDictPutKeyString(page.category("Font"), "F1", font);
            // Save through a fresh document object of the page.
            PDDocSaveParams params{};
            params.size = sizeof params;
            params.saveFlags = PDSaveFull | PDSaveCopy | PDSaveCollectGarbage;
            ASFileSys fs = ASGetDefaultFileSys();
            params.newPath =
                ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
            params.fileSys = fs;
            PDDocSaveWithParams(page.pd(), &params);
            ASFileSysReleasePath(fs, params.newPath);
        }
        const std::vector<std::string> refused = checkRoundTrip(file, dir);
        for (const std::string& r : refused)
            ADD_FAILURE() << r;
    }
}
