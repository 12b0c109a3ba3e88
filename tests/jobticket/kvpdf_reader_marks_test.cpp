// Mark parameters read from tickets: the control strip, the colour picker and the information
// line in the current and the older forms, PDF marks, and the pull-lay and register marks,
// with the edge cases of their value forms and the conversion errors of malformed values.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "jdf/exception.h"
#include "jobticket/support/ticket_fixture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// The tests write small XML tickets to a temporary directory, open them with one shared reader,
// and compare what the mark getters return or put into their reference arguments. The arguments
// start at values such as -1, 9 or "-", so a value still there afterwards shows that the getter
// left it alone. A ticket has to be opened through open() or openWithout() before the getters are
// called, and each such call replaces the ticket the reader held before. Local structs gather the
// outputs of related getters, and tables of cases drive the loops. The last test checks that
// unreadable values raise an exception.
class ReaderMarks : public testing::Test {
protected:
    // A ticket whose LayoutPreparationParams has the attributes and children given.
    void open(const std::string& attributes, const std::string& body = "") {
        // One test opens many tickets in turn, so the previous one is closed first. On the first
        // call nothing is open yet, and closeJT has to cope with that.
        reader_.closeJT();
        // The counter gives mk0.jdf, mk1.jdf and so on, so a ticket never overwrites an earlier
        // one of the same test.
        const fs::path file = writeTicket(
            dir_.path(), "mk" + std::to_string(count_++) + ".jdf",
            preparationTicket(attributes, body));
        // An XML slip in a test's own strings shows up here and not as a puzzling getter result. A
        // failed ASSERT leaves only this helper: the calling test runs on with the reader closed.
        ASSERT_EQ(xmllintProblems(file), "");
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    }
    // The resource pool is empty, so the getters find no LayoutPreparationParams at all. That
    // differs from open("", ""), where the element exists but holds nothing.
    void openWithout() {
        reader_.closeJT();
        const fs::path file = writeTicket(dir_.path(), "mk" + std::to_string(count_++) + ".jdf",
                                          ticket("<ResourcePool/>", "Type=\"Combined\""));
        ASSERT_EQ(reader_.openJT(OSPath(file.wstring()), WString()), 1);
    }
    fptest::TempDir dir_;
    // Declared after dir_, so it is destroyed first, while the directory with its tickets still
    // exists.
    KvPDF_Reader reader_;
    int count_ = 0;
};

// The attributes are pasted in as they are, so the caller supplies the KVX: prefixes, the quotes
// and any XML escapes. An empty string gives an element with its type alone.
std::string markParams(const std::string& type, const std::string& attributes) {
    return "<KVX:MarkParams KVX:Type=\"" + type + "\" " + attributes + "/>";
}

// The defaults mark what was not written. Rotation starts at 9 because -1 to 3 are real results in
// these tests. The flags start at false, so for them "unset" and "read as false" look the same.
struct Strip {
    bool allProcess = false, match = false;
    WString type, mode, name;
    double x = -1, y = -1, w = -1, h = -1, scale = -1;
    bool repeat = false, fix = false, automatic = false;
    std::vector<ImpoRect> boxes;
    int rotation = 9;
};

// The two colour flags come from the type getter, while the repeat and fix flags come from the
// position getter. EXPECT is used because ASSERT does not compile in a function that returns a
// value.
Strip readStrip(KvPDF_Reader& r) {
    Strip s;
    s.type = r.getJT_ControlStripType(s.allProcess, s.match);
    s.mode = r.getJT_ControlStripMode();
    s.name = r.getJT_ControlStripPosition(s.x, s.y, s.w, s.h, s.repeat, s.boxes, s.scale, s.fix);
    EXPECT_EQ(r.getJT_ControlStripRotation(s.rotation, s.automatic), 1);
    return s;
}

} // namespace

TEST_F(ReaderMarks, TheControlStrip) {
    // The strip is the second name in the mark list, and its parameters stand between a PullLay
    // element and a second strip. The expected values show that the first element of the right
    // type is used: "Right" gives LR, where the later "Top" would give UR.
    open("FrontMarkList=\"CutMark ColorControlStrip\"",
         markParams("PullLay", "") +
             markParams("ColorControlStrip",
                        "KVX:Mode=\"Right\" KVX:Position=\"36 21\" KVX:DescriptiveName=\"Bar 5\" "
                        "KVX:Size=\"14.173 22.677\" KVX:MediaBox=\"0 0 10\" "
                        "KVX:TrimBox=\"1\t2\n3 4\" KVX:Repeat=\"true\" "
                        "KVX:FixColorPatchPosition=\"true\" KVX:Rotate=\"Automatic\"") +
             markParams("ColorControlStrip", "KVX:Mode=\"Top\" KVX:Rotate=\"Rotate90\""));
    Strip s = readStrip(reader_);
    // The type depends on the mark list, not on the mark parameters: the tickets in the loop below
    // have such parameters but no list, and their type is empty.
    EXPECT_EQ(s.type, "dstrip");
    EXPECT_EQ(s.mode, "LR");
    EXPECT_EQ(s.name, "Bar 5");
    EXPECT_EQ(s.x, 36);
    EXPECT_EQ(s.y, 21);
    EXPECT_EQ(s.w, 14.173);
    EXPECT_EQ(s.h, 22.677);
    // The media box of three numbers adds nothing; the trim box is the only rectangle.
    ASSERT_EQ(s.boxes.size(), 1u);
    // The numbers are parted by a tab, a line feed and a space, so any of these must work as a
    // separator.
    EXPECT_EQ(s.boxes[0], (ImpoRect{1, 2, 3, 4}));
    // There is no KVX:Scale here, yet the initial -1 has become 1. The getter writes this default,
    // whereas a missing position leaves x and y alone.
    EXPECT_EQ(s.scale, 1);
    EXPECT_TRUE(s.repeat);
    EXPECT_TRUE(s.fix);
    // "Automatic" in mark parameters is reported as rotation -1 with the flag left false. The
    // older colour bar reports the same word as rotation 0 with the flag true.
    EXPECT_EQ(s.rotation, -1);
    EXPECT_FALSE(s.automatic);

    // Placement codes and rotations by table.
    struct Code {
        const char *mode, *code, *rotate;
        int rotation;
    };
    // Rotations count quarter turns, so Rotate270 gives 3. The unknown word "x" gives 0, not the
    // initial 9, so the getter does write it. The unknown mode "Middle" gives an empty code.
    for (const Code& c : {Code{"Bottom", "LL", "Rotate0", 0}, Code{"Left", "UL", "Rotate180", 2},
                          Code{"Top", "UR", "Rotate270", 3}, Code{"Explicit", "custom", "x", 0},
                          Code{"Middle", "", "Rotate90", 1}}) {
        SCOPED_TRACE(c.mode);
        open("", markParams("ColorControlStrip", std::string("KVX:Mode=\"") + c.mode +
                                                     "\" KVX:Rotate=\"" + c.rotate +
                                                     "\" KVX:Scale=\"0.5\""));
        s = readStrip(reader_);
        EXPECT_EQ(s.mode, WString(c.code));
        EXPECT_EQ(s.rotation, c.rotation);
        EXPECT_EQ(s.scale, 0.5);
        EXPECT_EQ(s.type, WString());
        EXPECT_EQ(s.x, -1);
    }
}

TEST_F(ReaderMarks, TheOlderProofColorBar) {
    struct Case {
        const char* label;
        std::string attributes, body;
        const char *type, *name;
        int rotation;
        bool automatic, allProcess, match;
    };
    // In the third row the name stays empty and the rotation stays 9, but match is still true: the
    // type getter reads the bar's flags even when the other getters pass it over. In the second
    // row the FileSpec child empties the type although the list names the strip. In the last row
    // the unknown "Up" is written as 0, not left at 9.
    const Case cases[] = {
        {"a drawn bar", "FrontMarkList=\"KVX:ProofColorBar\"",
         "<KVX:ProofColorBar KVX:ProofColorBarOrientation=\"Vertical\" "
         "KVX:ColorProofBarWithAllProcessColors=\"true\" KVX:MatchProofColorBar=\"true\"/>",
         "dstrip", "ZUD_DensityStrip", 1, false, true, true},
        {"a bar from a file switches the strip off", "FrontMarkList=\"ColorControlStrip\"",
         "<KVX:ProofColorBar KVX:ProofColorBarOrientation=\"Automatic\"><FileSpec "
         "URL=\"file:///bar.pdf\"/></KVX:ProofColorBar>",
         "", "ZUD_DensityStrip", 0, true, false, false},
        {"mark parameters of other types switch the older form off",
         "FrontMarkList=\"ColorControlStrip\"",
         markParams("PullLay", "") +
             "<KVX:ProofColorBar KVX:ProofColorBarOrientation=\"Vertical\" "
             "KVX:MatchProofColorBar=\"true\"/>",
         "dstrip", "", 9, false, false, true},
        {"an unknown orientation", "", "<KVX:ProofColorBar KVX:ProofColorBarOrientation=\"Up\"/>",
         "", "ZUD_DensityStrip", 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(c.attributes, c.body);
        const Strip s = readStrip(reader_);
        EXPECT_EQ(s.type, WString(c.type));
        // ZUD_DensityStrip appears in none of the tickets. The position getter supplies this fixed
        // name when it takes the older bar.
        EXPECT_EQ(s.name, WString(c.name));
        EXPECT_EQ(s.rotation, c.rotation);
        EXPECT_EQ(s.automatic, c.automatic);
        EXPECT_EQ(s.allProcess, c.allProcess);
        EXPECT_EQ(s.match, c.match);
        EXPECT_EQ(s.x, -1);
        EXPECT_TRUE(s.boxes.empty());
    }
}

TEST_F(ReaderMarks, TheColourPicker) {
    struct Case {
        std::string attributes, picker;
        const char* result;
        double offset;
        std::vector<const char*> names;
    };
    // The offset is the second number of the position, so "5 12.5" gives 12.5. The descriptive
    // name is split at blanks into at most four names, and "Five" is dropped. With two words the
    // last two names keep their "-". The third row shows that a list entry must match in full:
    // ColorPickerStripX does not count as ColorPickerStrip.
    const Case cases[] = {
        {"FrontMarkList=\"ColorPickerStrip\"",
         "KVX:Position=\"5 12.5\" KVX:DescriptiveName=\"One Two Three Four Five\"", "cpstrip",
         12.5, {"One", "Two", "Three", "Four"}},
        {"", "KVX:DescriptiveName=\"A B\"", "", -1, {"A", "B", "-", "-"}},
        {"FrontMarkList=\"ColorPickerStripX\"", "", "", -1, {"-", "-", "-", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker);
        open(c.attributes, markParams("ColorPickerStrip", c.picker));
        double offset = -1;
        WString n[4] = {"-", "-", "-", "-"};
        EXPECT_EQ(reader_.getJT_ColorPickerParams(offset, n[0], n[1], n[2], n[3]),
                  WString(c.result));
        EXPECT_EQ(offset, c.offset);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(n[i], WString(c.names[size_t(i)]));
    }
}

TEST_F(ReaderMarks, TheInformationLine) {
    // Rotation 9 and font size -1 mean not written. The four coordinates are the front x and y,
    // then the back x and y.
    struct Info {
        WString method, mode, font = "-";
        bool sideBySide = false;
        double fx = -1, fy = -1, bx = -1, by = -1;
        int fontSize = -1, rotation = 9;
    };
    // Captures this to reach the fixture's reader, and is called again after each new ticket.
    auto readInfo = [this]() {
        Info i;
        i.method = reader_.getJT_InfoTextMethod();
        i.mode = reader_.getJT_InfoTextMarkMode(i.sideBySide);
        EXPECT_EQ(reader_.getJT_InfoTextMarkParams(i.fx, i.fy, i.bx, i.by, i.font, i.fontSize), 1);
        EXPECT_EQ(reader_.getJT_InfoTextMarkRotation(i.rotation), 1);
        return i;
    };
    // KVX:Position serves both sides, and a side's own attribute overrides it. The front therefore
    // gets 5 6 from KVX:PositionFront, and the back falls back to 10 20.
    open("FrontMarkList=\"JobField\"",
         markParams("JobField", "KVX:Mode=\"Bottom\" KVX:SideBySide=\"true\" "
                                "KVX:Position=\"10 20\" KVX:PositionFront=\"5 6\" "
                                "KVX:Rotate=\"Automatic\""));
    Info i = readInfo();
    EXPECT_EQ(i.method, "InfoLine");
    EXPECT_EQ(i.mode, "LL");
    EXPECT_TRUE(i.sideBySide);
    EXPECT_EQ((std::vector<double>{i.fx, i.fy, i.bx, i.by}), (std::vector<double>{5, 6, 10, 20}));
    // "Automatic" gives 0 for the information line, unlike the -1 of the control strip.
    EXPECT_EQ(i.rotation, 0);
    EXPECT_EQ(i.font, "-"); // the font only from the older form
    // With only KVX:PositionBack given, the front keeps its -1 values. The method is empty because
    // there is neither a list entry nor a JobField element.
    open("", markParams("JobField", "KVX:PositionBack=\"1 2\" KVX:Rotate=\"Rotate270\""));
    i = readInfo();
    EXPECT_EQ(i.method, "");
    EXPECT_EQ((std::vector<double>{i.fx, i.fy, i.bx, i.by}), (std::vector<double>{-1, -1, 1, 2}));
    EXPECT_EQ(i.rotation, 3);

    // The older JobField with its DeviceMark: its KVX:Distance is the line's distance from the
    // foot (horizontal: its y, x left as it was), or from the left edge (turned: its x). It was
    // read as a place below or left of the sheet.
    struct Older {
        const char* mark;
        std::vector<double> positions;
        int rotation;
        const char* font;
        int fontSize;
    };
    // The distance goes to the front and the back alike. In the third row there is no orientation
    // to choose an axis, so 3 is not used and the rotation stays 9. A font missing from the
    // DeviceMark keeps "-", even when the size beside it is read.
    for (const Older& o :
         {Older{"MarkOrientation=\"Horizontal\" KVX:Distance=\"8.5\" Font=\"Courier\" "
                "FontSize=\"7\"",
                {-1, 8.5, -1, 8.5},
                0,
                "Courier",
                7},
          Older{"MarkOrientation=\"Vertical\" KVX:Distance=\"3\" FontSize=\"8\"",
                {3, -1, 3, -1},
                1,
                "-",
                8},
          Older{"KVX:Distance=\"3\"", {-1, -1, -1, -1}, 9, "-", -1}}) {
        SCOPED_TRACE(o.mark);
        open("", std::string("<JobField><DeviceMark ") + o.mark + "/></JobField>");
        i = readInfo();
        // No mark list is given here, so the JobField element alone is enough for this method.
        EXPECT_EQ(i.method, "InfoLine");
        EXPECT_EQ(i.mode, "");
        EXPECT_EQ((std::vector<double>{i.fx, i.fy, i.bx, i.by}), o.positions);
        EXPECT_EQ(i.rotation, o.rotation);
        EXPECT_EQ(i.font, WString(o.font));
        EXPECT_EQ(i.fontSize, o.fontSize);
    }
    // Beside a JobField's mark parameters that place the line by its mode alone, the distance
    // is from the edge of that mode; a position given wins.
    open("", markParams("JobField", "KVX:Mode=\"Top\"") +
                 "<JobField><DeviceMark MarkOrientation=\"Horizontal\" KVX:Distance=\"12\"/>"
                 "</JobField>");
    i = readInfo();
    EXPECT_EQ(i.mode, "UR");
    // The 12 is handed back as it stands, not converted to a height from the foot. A caller needs
    // the mode UR to know that it counts from the top.
    EXPECT_EQ((std::vector<double>{i.fx, i.fy, i.bx, i.by}), (std::vector<double>{-1, 12, -1, 12}));
    open("", markParams("JobField", "KVX:Mode=\"Top\" KVX:Position=\"5 6\"") +
                 "<JobField><DeviceMark KVX:Distance=\"12\"/></JobField>");
    i = readInfo();
    EXPECT_EQ((std::vector<double>{i.fx, i.fy, i.bx, i.by}), (std::vector<double>{5, 6, 5, 6}));
    // Mark parameters of another type switch the older form off.
    open("", markParams("PullLay", "") +
                 "<JobField><DeviceMark MarkOrientation=\"Vertical\" KVX:Distance=\"3\" "
                 "FontSize=\"7\"/></JobField>");
    i = readInfo();
    // Only the placement, font and rotation are switched off. The method still follows from the
    // JobField element.
    EXPECT_EQ(i.method, "InfoLine");
    EXPECT_EQ(i.fx, -1);
    EXPECT_EQ(i.fontSize, -1);
    EXPECT_EQ(i.rotation, 9);
}

TEST_F(ReaderMarks, PDFMarks) {
    // The first mark refers to a file, and the other two are made of text lines. The whitespace in
    // the first KVX:RUVUDPieceInfo is mixed on purpose.
    open("", "<KVX:PDFMark KVX:FileSpec=\"file:///marks/cut.pdf\" KVX:Position=\"10 20\" "
             "KVX:PositionBack=\"30 40\" KVX:Rotate=\"Automatic\" "
             "KVX:RUVUDPieceInfo=\"1 2\t3\n4 5\" KVX:OnFront=\"false\" KVX:ClipAtSujet=\"true\" "
             "Font=\"Times-Roman\"/>"
             "<KVX:PDFMark KVX:Rotate=\"Rotate180\" KVX:RUVUDPieceInfo=\"1 2 3 4\" "
             "KVX:Scale=\"0.25\" Font=\"Courier\" FontSize=\"12\" Color=\"Cyan\" Density=\"0.8\">"
             "<KVX:Line KVX:Text=\"Job &lt;&lt;JobName&gt;&gt;\" KVX:UserText=\"ignored\"/>"
             "<KVX:Line/>"
             "<KVX:Line KVX:Text=\"Job Information Line from System\" KVX:UserText=\"Hello\"/>"
             "</KVX:PDFMark>"
             "<KVX:PDFMark><KVX:Line KVX:Text=\"Job Information Line from System\" "
             "KVX:UserText=\"on the line\"/><KVX:InfoTextData KVX:SideBySide=\"false\" "
             "KVX:UserText=\"from the data\"/><KVX:InfoTextData KVX:UserText=\"second\"/>"
             "</KVX:PDFMark>");
    ASSERT_EQ(reader_.getJT_NumPDFMarks(), 3);
    WString file;
    ImpoMarkRec m;
    // Filled in beforehand, to tell a list that is replaced or cleared from one that is left
    // alone.
    m.PieceInfo.values = {9};
    m.Text.vLines = {L"kept"};
    EXPECT_EQ(reader_.getJT_PDFMark(OSPath(), 0, file, m), 1);
    EXPECT_EQ(file, "file:///marks/cut.pdf");
    EXPECT_EQ((std::vector<double>{m.positionFront[0], m.positionFront[1], m.positionBack[0],
                                   m.positionBack[1]}),
              (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(m.rotation, 0);
    EXPECT_EQ(m.PieceInfo.values, (PlainValues{1, 2, 3, 4, 5}));
    EXPECT_EQ(m.scale, 1);
    // KVX:OnFront is false and KVX:OnBack is absent, so the mark ends up on the back only.
    EXPECT_EQ(m.onFront, 0);
    EXPECT_EQ(m.onBack, 1);
    EXPECT_EQ(m.clipAtSujet, 1);
    // A font without lines keeps the record's font and lines.
    EXPECT_EQ(m.Text.font, L"Helvetica-Bold");
    EXPECT_EQ(m.Text.vLines, (std::vector<std::wstring>{L"kept"}));

    ImpoMarkRec t;
    t.PieceInfo.values = {9};
    file = "before";
    EXPECT_EQ(reader_.getJT_PDFMark(OSPath(), 1, file, t), 1);
    // A mark without a file leaves the caller's string untouched, so a caller that loops over
    // marks must reset it to avoid seeing the file of an earlier one.
    EXPECT_EQ(file, "before");
    EXPECT_EQ(t.rotation, 2);
    // Five numbers were accepted above, but four give an empty list, and the 9 set beforehand is
    // gone too.
    EXPECT_TRUE(t.PieceInfo.values.empty());
    EXPECT_EQ(t.scale, 0.25);
    // Three Line elements give two entries, because the one without text is skipped. The user text
    // is taken from the line whose text is "Job Information Line from System". The one on the
    // ordinary line is ignored.
    EXPECT_EQ(t.Text.vLines, (std::vector<std::wstring>{L"Job <<JobName>>",
                                                         L"Job Information Line from System"}));
    EXPECT_EQ(t.Text.Content.userText, L"Hello");
    EXPECT_EQ(t.Text.Content.spareFlag2, 1);
    EXPECT_EQ(t.Text.font, L"Courier");
    EXPECT_EQ(t.Text.fontSize, 12);
    EXPECT_EQ(t.Text.color.name, L"Cyan");
    EXPECT_EQ(t.Text.color.density, 0.8);

    ImpoMarkRec d;
    // This mark has two InfoTextData elements, and the user text expected below is that of the
    // first.
    EXPECT_EQ(reader_.getJT_PDFMark(OSPath(), 2, file, d), 1);
    EXPECT_EQ(d.Text.Content.userText, L"from the data"); // the data wins over the line
    EXPECT_EQ(d.Text.Content.sideBySide, 0);
    // The mark names no colour, and the record then holds "All".
    EXPECT_EQ(d.Text.color.name, L"All");

    // Index 3 and negative indexes read nothing.
    ImpoMarkRec none;
    none.scale = 7;
    // Index 3 is one past the last mark. The getter returns 1 here as well, so the return value
    // cannot tell a caller that the index was out of range; getJT_NumPDFMarks gives the limit.
    for (int index : {3, -1, 1000}) {
        EXPECT_EQ(reader_.getJT_PDFMark(OSPath(), index, file, none), 1);
        EXPECT_EQ(none.scale, 7);
    }
    openWithout();
    EXPECT_EQ(reader_.getJT_NumPDFMarks(), 0);
    EXPECT_EQ(reader_.getJT_PDFMark(OSPath(), 0, file, none), 1);
    EXPECT_EQ(none.scale, 7);
}

TEST_F(ReaderMarks, PullLayAndRegisterMarks) {
    struct PullLay {
        WString mode = "-";
        int frontX = -1, backX = -1, surfaces = -1;
        double y = -1, w = -1, h = -1, lineWidth = -1, scale = -1;
    };
    auto readPullLay = [this]() {
        PullLay p;
        EXPECT_EQ(reader_.getJT_PullLayMarkParams(p.mode, p.frontX, p.backX, p.surfaces, p.y, p.w,
                                                  p.h, p.lineWidth, p.scale),
                  1);
        return p;
    };
    open("", markParams("PullLay", "KVX:PositionBack=\"100 20\""));
    PullLay p = readPullLay();
    // Without a KVX:Mode the getter writes "3". An empty attribute counts as given, and the next
    // ticket yields an empty mode.
    EXPECT_EQ(p.mode, "3");
    // A back position alone gives 2; both positions together give 3 in the next ticket.
    EXPECT_EQ(p.surfaces, 2);
    EXPECT_EQ(p.backX, 100);
    EXPECT_EQ(p.y, 20);
    EXPECT_EQ(p.frontX, -1);
    open("", markParams("PullLay", "KVX:Mode=\"\" KVX:PositionFront=\"12.9 5\" "
                                   "KVX:PositionBack=\"-7.6 8\" KVX:MediaBox=\"0 0 14.17 28.35\" "
                                   "KVX:LineWidth=\"0.3\" KVX:Scale=\"2\""));
    p = readPullLay();
    EXPECT_EQ(p.mode, "");
    // Fractions are cut off towards zero, not rounded: 12.9 becomes 12 and -7.6 becomes -7.
    EXPECT_EQ(p.frontX, 12);
    EXPECT_EQ(p.backX, -7);
    // Both sides share one y. With 5 from the front and 8 from the back, the back wins.
    EXPECT_EQ(p.y, 8);
    EXPECT_EQ(p.surfaces, 3);
    EXPECT_DOUBLE_EQ(p.w, 14.17);
    EXPECT_DOUBLE_EQ(p.h, 28.35);
    EXPECT_EQ(p.lineWidth, 0.3);
    EXPECT_EQ(p.scale, 2);
    // A box of three numbers gives nothing; positions beyond 32 bits stay in range.
    open("", markParams("PullLay", "KVX:PositionFront=\"1e300 1\" KVX:MediaBox=\"0 0 14.17\""));
    p = readPullLay();
    // Converting a double beyond the range of int is undefined in C++, so the value has to be
    // limited before the cast. 1e300 ends at the largest 32-bit int.
    EXPECT_EQ(p.frontX, 2147483647);
    EXPECT_EQ(p.w, -1);

    struct Register {
        WString mode = "-";
        double x = -1, y = -1, mw = -1, mh = -1, tw = -1, th = -1, offset = -1, lineWidth = -1,
               scale = -1;
    };
    auto readRegister = [this]() {
        Register r;
        EXPECT_EQ(reader_.getJT_RegisterMarkParams(r.mode, r.x, r.y, r.mw, r.mh, r.tw, r.th,
                                                   r.offset, r.lineWidth, r.scale),
                  1);
        return r;
    };
    // The alignment marks are spread over two page cells and mixed with a CutMark, so the getter
    // has to look through the lists of more than one cell.
    const std::string cell = "<PageCell MarkList=\"CutMark KVX:AlignmentMark3 "
                             "KVX:AlignmentMark2\"/><PageCell MarkList=\"KVX:AlignmentMark6\"/>";
    open("", cell);
    Register r = readRegister();
    EXPECT_EQ(r.mode, "LRTB");
    // The cells carry neither a scale nor a line width. 0.5 and 0.6 are values the getter
    // supplies, while the position stays unwritten.
    EXPECT_EQ(r.scale, 0.5);
    EXPECT_EQ(r.lineWidth, 0.6);
    EXPECT_EQ(r.x, -1);
    open("", cell + markParams("RegisterMark", "KVX:Scale=\"1.5\" KVX:Position=\"3 4\" "
                                               "KVX:MediaBox=\"1 1 11 21\" "
                                               "KVX:TrimBox=\"0 0 5 6\" KVX:Offset=\"2.5\""));
    r = readRegister();
    // The cells are the same as before, but the RegisterMark parameters take over: without a
    // KVX:Mode the result is LR, not LRTB. The line width is still the supplied 0.6.
    EXPECT_EQ(r.mode, "LR");
    EXPECT_EQ(r.scale, 1.5);
    EXPECT_EQ(r.lineWidth, 0.6);
    // Boxes come back as widths and heights: 1 1 11 21 gives 11 - 1 = 10 and 21 - 1 = 20.
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.mw, r.mh, r.tw, r.th, r.offset}),
              (std::vector<double>{3, 4, 10, 20, 5, 6, 2.5}));
    open("", markParams("RegisterMark", "KVX:Mode=\"TB\""));
    EXPECT_EQ(readRegister().mode, "TB");

    openWithout();
    p = readPullLay();
    r = readRegister();
    // With no LayoutPreparationParams even the default modes are not written, although both
    // getters return 1.
    EXPECT_EQ(p.mode, "-");
    EXPECT_EQ(r.mode, "-");
}

TEST_F(ReaderMarks, MalformedValuesThrowTheConversionError) {
    struct Case {
        // One malformed ticket body, with the number of the getter that has to reject it.
        std::string body;
        int reader; // 0 strip position, 1 info params, 2 PDF mark, 3 pull lay, 4 register
    };
    // The number of values matters for a position but not for a box: "1 2 3" throws as a position,
    // while boxes of three numbers were passed over in the tests above. A box of four values
    // throws when one is not a number. Font sizes must be whole, so 7.5 and 10.5 fail, and 1e400
    // is beyond the range of a double. The PDF mark with a font size has a Line because a font
    // without lines does not reach the record.
    const Case cases[] = {
        {markParams("ColorControlStrip", "KVX:Repeat=\"yes\""), 0},
        {markParams("ColorControlStrip", "KVX:Position=\"1 2 3\""), 0},
        {markParams("ColorControlStrip", "KVX:MediaBox=\"0 0 a 4\""), 0},
        {markParams("JobField", "KVX:PositionFront=\"x y\""), 1},
        {"<JobField><DeviceMark FontSize=\"7.5\"/></JobField>", 1},
        {"<KVX:PDFMark KVX:Scale=\"big\"/>", 2},
        {"<KVX:PDFMark FontSize=\"10.5\"><KVX:Line KVX:Text=\"a\"/></KVX:PDFMark>", 2},
        {markParams("PullLay", "KVX:LineWidth=\"thin\""), 3},
        {markParams("RegisterMark", "KVX:Offset=\"1e400\""), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Opening has to succeed, since the XML is well formed and the bad values only matter when
        // a getter converts them.
        open("", c.body);
        // Scratch arguments shared by all the getters. The register getter needs the most doubles,
        // nine of them.
        double d[10] = {};
        int n[4] = {};
        bool b[4] = {};
        WString s[2];
        std::vector<ImpoRect> boxes;
        ImpoMarkRec mark;
        // Only the getter call is inside, so an exception from opening the ticket cannot pass for
        // the expected one. An exception of an unrelated type also fails the test.
        EXPECT_THROW(
            {
                switch (c.reader) {
                case 0:
                    reader_.getJT_ControlStripPosition(d[0], d[1], d[2], d[3], b[0], boxes, d[4],
                                                       b[1]);
                    break;
                case 1:
                    reader_.getJT_InfoTextMarkParams(d[0], d[1], d[2], d[3], s[0], n[0]);
                    break;
                case 2:
                    reader_.getJT_PDFMark(OSPath(), 0, s[0], mark);
                    break;
                case 3:
                    reader_.getJT_PullLayMarkParams(s[0], n[0], n[1], n[2], d[0], d[1], d[2],
                                                    d[3], d[4]);
                    break;
                default:
                    reader_.getJT_RegisterMarkParams(s[0], d[0], d[1], d[2], d[3], d[4], d[5],
                                                     d[6], d[7], d[8]);
                }
            },
            JDF::IllegalArgumentException);
    }
}
