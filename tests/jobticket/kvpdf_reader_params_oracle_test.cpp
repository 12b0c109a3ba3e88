// Imposition parameters, mark parameters and PDF marks of tickets made at random in Python
// (ticket_values.py random): every getter's outputs, from the same presets, equal what lxml
// computes from the same file (ticket_values.py params).
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "jobticket/support/ticket_fixture.h"

using namespace jttest;
namespace fs = std::filesystem;
using JDF::WString;

namespace {

// Runs the Python helper and hands back its output. A failing exit code is recorded with that
// output and the text is still returned, so a comparison built on it will usually fail as well.
std::string runValues(const std::vector<std::string>& args) {
    std::vector<std::string> argv{
        fptest::python3(),
        (fptest::sourceDir() / "tests/jobticket/support/ticket_values.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fptest::RunResult r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// The reader's outputs in the line form of ticket_values.py.
class Lines {
public:
    // Only this call starts a new line, so values may be added over several statements.
    // key("trim") followed by 10, 20 and "A4" gives "trim: 10|20|A4".
    Lines& key(const char* k) {
        out_ << (first_ ? "" : "\n") << k << ": ";
        first_ = false;
        fieldStart_ = true;
        return *this;
    }
    // The bar goes before each value but the first, so an empty value still takes up a field.
    // Doubles come out in the stream's default form of six significant digits, and the script has
    // to write them the same way.
    template <class T> Lines& operator<<(const T& v) {
        if (!fieldStart_)
            out_ << '|';
        fieldStart_ = false;
        out_ << v;
        return *this;
    }
    // For a bool this overload wins over the template. It passes on an int, which goes to the
    // template, so it does not call itself. The string overloads below forward UTF-8 text in the
    // same way.
    Lines& operator<<(bool v) { return *this << (v ? 1 : 0); }
    Lines& operator<<(const WString& v) { return *this << v.getUTF8(); }
    Lines& operator<<(const std::wstring& v) { return *this << WString(v).getUTF8(); }
    // Puts a whole group into one field: 1, 2.5 and 3 become "1 2.5 3". The separate stream keeps
    // bars out of the group, and an empty vector gives an empty field.
    Lines& numbers(const std::vector<double>& v) {
        std::ostringstream s;
        for (size_t i = 0; i < v.size(); ++i)
            s << (i ? " " : "") << v[i];
        return *this << s.str();
    }
    // Line breaks are otherwise written only between lines, so the last one is added here.
    std::string str() const { return out_.str() + "\n"; }

private:
    std::ostringstream out_;
    bool first_ = true;
    bool fieldStart_ = true;
};

// The order of keys and fields is part of the comparison, so a change here needs the same change
// in the script. The presets -7, "k" and false matter as well: an output that a getter leaves
// alone shows its preset, and the script must assume the same one.
std::string readAll(KvPDF_Reader& r) {
    Lines l;
    {
        int method = -7, pages = -7;
        bool creation = false;
        r.getJT_ImpositionMethod(method, creation, pages);
        l.key("method") << method << creation << pages;
        const int n = r.getJT_NumAlternativeImpoParams();
        l.key("alternatives") << n;
        for (int i = 0; i < n; ++i) {
            // The presets are set anew for each alternative, so a value left untouched cannot show
            // what the one before it returned.
            WString id = "k", name = "k", file = "k";
            std::vector<std::pair<int, int>> ranges;
            r.getJT_AlternativeImpoParams(i, id, name, file, ranges);
            // An empty list keeps the preset "k". The pairs 0, 3 and 5, 7 become "0~3,5~7".
            std::string rs = "k";
            if (!ranges.empty()) {
                rs.clear();
                for (const auto& [a, z] : ranges)
                    rs += (rs.empty() ? "" : ",") + std::to_string(a) + "~" + std::to_string(z);
            }
            l.key("alternative") << id << name << file << rs;
        }
        l.key("external") << r.getJT_ExternalImpositionTemplate();
        int type = -7, mode = -7;
        r.getJT_PageDistributionType(type);
        r.getJT_PageDistributionMode(mode);
        l.key("distribution") << type << mode;
        bool ry = false, rx = false, seq = false, bof = false;
        r.getJT_PageDistributionRepeat(ry, rx, seq, bof);
        l.key("repeat") << ry << rx << seq << bof;
        int code = -7;
        r.getJT_PagePositionMode(code);
        l.key("position") << code;
        double param = -7, templ = -7;
        bool fix = false;
        const WString creep = r.getJT_CreepMode_Param();
        r.getJT_CreepValue(param, templ, fix);
        l.key("creep") << creep << param << templ << fix;
        int a = -7, d = -7, da = -7, dd = -7;
        bool max = false;
        r.getJT_SignatureGrid(a, d, da, dd, max);
        l.key("grid") << a << d << da << dd << max;
        double g[4] = {-7, -7, -7, -7};
        r.getJT_SignatureGutter(g[0], g[1], g[2], g[3]);
        l.key("gutter") << g[0] << g[1] << g[2] << g[3];
        double m[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        const bool ok = r.getJT_SignatureMargin(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
        // The getter fills eight values; the line carries its result and the first four of them.
        l.key("margin") << ok << m[0] << m[1] << m[2] << m[3];
        l.key("marginMode") << r.getJT_SignatureMarginMode();
        double bleed = -7;
        r.getJT_SignatureBleed(bleed);
        l.key("bleed") << bleed << r.getJT_SignatureBleedMode();
        double w = -7, h = -7;
        r.getJT_TrimSize(w, h);
        l.key("trim") << w << h << r.getJT_TrimSizeName();
    }
    {
        bool all = false, match = false, repeat = false, fixPatch = false, automatic = false;
        const WString type = r.getJT_ControlStripType(all, match);
        const WString mode = r.getJT_ControlStripMode();
        double x = -7, y = -7, w = -7, h = -7, scale = -7;
        std::vector<ImpoRect> boxes;
        const WString name = r.getJT_ControlStripPosition(x, y, w, h, repeat, boxes, scale,
                                                          fixPatch);
        int rotation = -7;
        r.getJT_ControlStripRotation(rotation, automatic);
        std::string bs;
        // Each box is four numbers with blanks, and boxes are parted by commas, so two boxes read
        // "0 0 10 20,5 5 8 9" in a single field.
        for (const ImpoRect& b : boxes) {
            std::ostringstream s;
            s << b[0] << ' ' << b[1] << ' ' << b[2] << ' ' << b[3];
            bs += (bs.empty() ? "" : ",") + s.str();
        }
        l.key("strip") << type << all << match << mode << name;
        // This continues the "strip" line, since no key is set in between. The four numbers form
        // one field and the values after them one field each.
        l.numbers({x, y, w, h}) << bs << scale << repeat << fixPatch << rotation << automatic;
        double offset = -7;
        WString n[4] = {"k", "k", "k", "k"};
        const WString picker = r.getJT_ColorPickerParams(offset, n[0], n[1], n[2], n[3]);
        l.key("picker") << picker << offset << n[0] << n[1] << n[2] << n[3];
        bool sbs = false;
        const WString method = r.getJT_InfoTextMethod();
        const WString imode = r.getJT_InfoTextMarkMode(sbs);
        double p[4] = {-7, -7, -7, -7};
        WString font = "k";
        int fontSize = -7, irot = -7;
        r.getJT_InfoTextMarkParams(p[0], p[1], p[2], p[3], font, fontSize);
        r.getJT_InfoTextMarkRotation(irot);
        l.key("info") << method << imode << sbs;
        l.numbers({p[0], p[1], p[2], p[3]}) << font << fontSize << irot;
        WString pm = "k";
        int pf = -7, pb = -7, surfaces = -7;
        double py = -7, pw = -7, ph = -7, plw = -7, ps = -7;
        r.getJT_PullLayMarkParams(pm, pf, pb, surfaces, py, pw, ph, plw, ps);
        l.key("pullLay") << pm << pf << pb << surfaces << py << pw << ph << plw << ps;
        WString rm = "k";
        double v[9] = {-7, -7, -7, -7, -7, -7, -7, -7, -7};
        r.getJT_RegisterMarkParams(rm, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        l.key("register") << rm;
        // Unlike the groups written with numbers(), the nine values here are nine fields parted by
        // bars.
        for (double x2 : v)
            l << x2;
    }
    const int marks = r.getJT_NumPDFMarks();
    l.key("pdfMarks") << marks;
    for (int i = 0; i < marks; ++i) {
        WString file = "k";
        // The record gets no presets of its own, so a member that the getter does not set is
        // printed as the record was constructed.
        ImpoMarkRec m;
        r.getJT_PDFMark(OSPath(), i, file, m);
        std::string lines;
        // The text lines are joined with a slash, because a line break would look like the start
        // of a new key.
        for (const std::wstring& t : m.Text.vLines)
            lines += (lines.empty() ? "" : "/") + WString(t).getUTF8();
        l.key("pdfMark") << file;
        l.numbers({m.positionFront[0], m.positionFront[1], m.positionBack[0], m.positionBack[1]})
            << m.rotation;
        // However many values the record holds, they make up one field. The casts to int make the
        // flags print as numbers whatever type they are declared with.
        l.numbers(m.PieceInfo.values)
            << m.scale << int(m.onFront) << int(m.onBack) << int(m.clipAtSujet) << lines
            << m.Text.Content.userText << int(m.Text.Content.spareFlag2)
            << int(m.Text.Content.sideBySide) << m.Text.font << m.Text.fontSize
            << m.Text.color.name << m.Text.color.density;
    }
    return l.str();
}

} // namespace

TEST(ReaderParamsOracle, RandomTicketsReadAsLxmlReadsThem) {
    fptest::TempDir dir;
    // One reader goes through all the tickets, so anything kept from one of them would show as a
    // difference in the next.
    KvPDF_Reader reader;
    // Seeds 0 to 39 give one ticket each. The seed is also the number in the file name, and the
    // trace adds it to a failure message.
    for (int seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        const fs::path file = dir / ("random" + std::to_string(seed) + ".jdf");
        runValues({"random", file.string(), std::to_string(seed)});
        ASSERT_EQ(xmllintProblems(file), "");
        // In the first round nothing is open yet, and closing is allowed then too.
        reader.closeJT();
        ASSERT_EQ(reader.openJT(OSPath(file.wstring()), WString()), 1);
        // Both sides come from the same file and are compared as one text. A difference is
        // recorded and the next seed still runs, whereas an invalid ticket or a failed open ends
        // the test.
        EXPECT_EQ(readAll(reader), runValues({"params", file.string()}));
    }
}
