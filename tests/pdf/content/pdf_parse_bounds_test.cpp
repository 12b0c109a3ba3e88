// Reading walkers keep to their bounds: fixed arrays take no more than they hold, error texts
// cut long names, and a walk that only reads leaves the document as it was.
#include "pdf/content/pdf_parse.h"

#include <string>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"

using contenttest::ContentPage;
using contenttest::RecordingParse;

TEST(PDFParseBounds, ADashEntryKeepsItsFirstTwentyValues) {
    ContentPage page("/GS1 gs 0 0 m 10 10 l S");
    std::string values;
    for (int i = 1; i <= 25; ++i)
        values += std::to_string(i) + " ";
    CosObj gs = CosNewDict(page.cos(), false, 1);
    CosObj d = CosNewArray(page.cos(), false, 2);
    CosArrayPut(d, 0, page.numbers(values.c_str()));
    CosArrayPut(d, 1, costest::integer(page.cos(), 3));
    CosDictPutKeyString(gs, "D", d);
    CosDictPutKeyString(page.category("ExtGState"), "GS1", gs);
    RecordingParse parse;
    ASSERT_TRUE(parse.setPage(page.page()));
    ASSERT_TRUE(parse.parseContents(page.contents())) << parse.errorText();
    const PDFLineState& line = parse.state().line;
    EXPECT_EQ(line.dashCount, PDFLineState::kMaxDash);
    for (int i = 0; i < PDFLineState::kMaxDash; ++i)
        EXPECT_EQ(line.dash[i], i + 1) << i;
    EXPECT_EQ(line.dashPhase, 3);
}

TEST(PDFParseBounds, LongNamesAreCutInErrorTexts) {
    const std::string longName(300, 'N');
    struct Case {
        const char* name;
        std::string content;
        int code;
        std::string start, end;
    };
    const Case cases[] = {
        {"missing ExtGState", "/" + longName + " gs", 6, "GraphicState Resource /NNN", " missing"},
        {"missing XObject", "/" + longName + " Do", 2, "XObject Resource /NNN", " missing"},
        // A token too long for the text is cut; the operator is named all the same.
        {"unknown operator", "1 2 " + longName, 10, "1 2 ... " + std::string(40, 'N'),
         "... (unknown operator)"},
        {"long operands", "[(" + std::string(400, 'a') + ")] TJ", 10, "[ ... TJ ",
         "(not allowed here)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPage page(c.content);
        RecordingParse parse;
        ASSERT_TRUE(parse.setPage(page.page()));
        EXPECT_FALSE(parse.parseContents(page.contents()));
        EXPECT_EQ(parse.errorCode(), c.code);
        const std::string text = parse.errorText();
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        ASSERT_GE(text.size(), c.end.size());
        EXPECT_EQ(text.substr(text.size() - c.end.size()), c.end) << text;
        EXPECT_LT(text.size(), 256u);
    }
}

namespace {

// Records the image objects the walker draws.
class ImageParse : public PDFParse {
public:
    bool XImage(const char* name, CosObj image) override {
        images.push_back(image);
        return PDFParse::XImage(name, image);
    }
    std::vector<CosObj> images;
};

CosObj grayImage(ContentPage& page, unsigned char sample) {
    CosObj attrs = CosNewDict(page.cos(), false, 5);
    CosDictPutKeyString(attrs, "Subtype", costest::name(page.cos(), "Image"));
    CosDictPutKeyString(attrs, "Width", costest::integer(page.cos(), 1));
    CosDictPutKeyString(attrs, "Height", costest::integer(page.cos(), 1));
    CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(page.cos(), 8));
    CosDictPutKeyString(attrs, "ColorSpace", costest::name(page.cos(), "DeviceGray"));
    return costest::stream(page.cos(), std::string(1, static_cast<char>(sample)), attrs);
}

} // namespace

TEST(PDFParseBounds, WalkersThatOnlyReadLeaveTheDocument) {
    // A form using the page's ExtGState, and an image with an alternate for printing.
    ContentPage page("/Fm0 Do /Im0 Do");
    CosObj gs = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(gs, "LW", costest::integer(page.cos(), 4));
    CosDictPutKeyString(page.category("ExtGState"), "GS1", gs);
    CosObj formResources = CosNewDict(page.cos(), false, 1);
    CosDictPutKeyString(formResources, "ProcSet", CosNewArray(page.cos(), false, 0));
    page.addForm("Fm0", "/GS1 gs 0 0 m 10 10 l S", formResources);
    CosObj image = grayImage(page, 0x20);
    CosObj printing = grayImage(page, 0xe0);
    CosObj alternate = CosNewDict(page.cos(), false, 2);
    CosDictPutKeyString(alternate, "Image", printing);
    CosDictPutKeyString(alternate, "DefaultForPrinting", CosNewBoolean(page.cos(), false, true));
    CosObj alternates = CosNewArray(page.cos(), false, 1);
    CosArrayPut(alternates, 0, alternate);
    CosDictPutKeyString(image, "Alternates", alternates);
    CosDictPutKeyString(page.category("XObject"), "Im0", image);

    ImageParse parse;
    ASSERT_TRUE(parse.setPage(page.page()));
    ASSERT_TRUE(parse.parseContents(page.contents())) << parse.errorText();
    // The printing alternate is drawn; the page still names the image, which keeps its entry.
    ASSERT_EQ(parse.images.size(), 1u);
    EXPECT_TRUE(CosObjEqual(parse.images[0], printing));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(page.category("XObject"), "Im0"), image));
    EXPECT_TRUE(CosDictKnownKeyString(image, "Alternates"));
    // The form's resources did not receive the page's ExtGState.
    EXPECT_FALSE(CosDictKnownKeyString(formResources, "ExtGState"));
}
