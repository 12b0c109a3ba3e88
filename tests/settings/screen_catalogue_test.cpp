// The screening catalogue: a catalogue written here is walked by the scanner and by Python's
// lxml (which also finds it well formed), and both walks must print the same tree and answer
// every query alike; the scanner's quirks as a table; damaged files read without fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "settings/screen_list_file.h"
#include "settings/settings_fixture.h"
#include "settings/xml_screenings.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Several systems: AM with a required minimum dot, FM, AM with an optional minimum dot and no
// "Default" on its dot shapes; recorders listed with resolution lists under several rulings,
// one only under a ruling with fewer recorders than an earlier one.
const char* const kCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- written by the screening tests -->
<ScreenList Version="1">
  <Screenings Name="Test catalogue">
    <Screening Name="Velour Classic" Type="AM">
      <Dotshapes Default="KVX_MultiDot_24x24_B">
        <Dotshape Name="Round"/>
        <Dotshape Name="KVX_MultiDot_24x24_B"/>
        <Dotshape Name="Ellipse"/>
      </Dotshapes>
      <Angles Default="Magenta">
        <Angle Color="Cyan" Angle="165"/>
        <Angle Color="Magenta" Angle="45"/>
        <Angle Color="Yellow" Angle="0"/>
        <Angle Color="Black" Angle="105"/>
      </Angles>
      <Rulings Name="AM rulings">
        <Ruling lpcm="48" lpi="120">
          <Recorder Name="Setter A" Resolutions="1270,2540"/>
          <Recorder Name="Setter B" Resolutions="2400"/>
        </Ruling>
        <Ruling lpcm="60" lpi="150">
          <Recorder Name="Setter A" Resolutions="2540 3600"/>
          <Recorder Name="Setter B" Resolutions="2400,4000"/>
        </Ruling>
        <Ruling lpcm="80" lpi="200">
          <Recorder Name="Setter C" Resolutions="2540"/>
        </Ruling>
      </Rulings>
      <MinDots Name="dots">
        <MinDot Mm="20"><Recorder Name="Setter A" Resolutions="2540"/></MinDot>
        <MinDot Mm="22"><Recorder Name="Setter A" Resolutions="1270,2540"/></MinDot>
        <MinDot Mm="25"><Recorder Name="Setter C" Resolutions="2540"/></MinDot>
      </MinDots>
    </Screening>
    <Screening Name="Stochastic" Type="FM">
      <Dotshapes Default="Stoch">
        <Dotshape Name="Stoch"/>
      </Dotshapes>
      <Angles Default="Black">
        <Angle Color="Black" Angle="0"/>
      </Angles>
      <Rulings Name="FM sizes">
        <Ruling Mm="20"><Recorder Name="Setter A" Resolutions="2540"/></Ruling>
        <Ruling Mm="25"><Recorder Name="Setter A" Resolutions="2400,2540"/></Ruling>
        <Ruling Mm="35"><Recorder Name="Setter D" Resolutions="1200"/></Ruling>
      </Rulings>
    </Screening>
    <Screening Name="Opti Round">
      <Dotshapes>
        <Dotshape Name="Square"/>
        <Dotshape Name="Round"/>
      </Dotshapes>
      <Angles Default="Spot 1">
        <Angle Color="Black" Angle="45"/>
        <Angle Color="Spot 1" Angle="7.5"/>
      </Angles>
      <Rulings Name="r">
        <Ruling lpcm="40" lpi="100"/>
        <Ruling lpcm="48" lpi="120"/>
        <Ruling lpcm="70" lpi="175"/>
        <Ruling lpcm="80" lpi="200"/>
      </Rulings>
      <MinDots Optional="true">
        <MinDot Mm="10"/>
        <MinDot Mm="15"/>
      </MinDots>
    </Screening>
  </Screenings>
</ScreenList>
)";

// The script's probes list holds the same values in the same order, and the two must change
// together because the dumps are compared as whole texts. 0 asks whether the recorder is listed at
// all; the others ask for that exact resolution.
const int kProbeResolutions[] = {0, 1200, 1270, 2400, 2540, 3600, 4000};

// An empty list gives an empty string, like the script's join, so a recorder without merged
// resolutions ends its line right after the bar.
std::string catJoin(const std::vector<int>& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i)
        out += (i ? "," : "") + std::to_string(v[i]);
    return out;
}

std::string catKey(XMLObject* o) {
    std::string k;
    return o->getKey(k) ? k : std::string("<none>");
}

// The tree and the queries, one line each.
std::string dumpCatalogue(XMLScreenings& root, const std::vector<std::string>& recorders) {
    // Each line starts with a tag naming its kind, followed by fields split by bars. Tags, field
    // order and line order must match what kLxmlWalk prints, character for character; a line added
    // here needs its twin there.
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\n"; };
    for (int s = 0; s < root.count(); ++s) {
        XMLScreening* sc = root.screening(s);
        line("S|" + catKey(sc) + "|" + (sc->isFM() ? "FM" : "AM"));
        // An absent section writes no lines at all, neither items nor default, just as the script
        // skips an element that find returns as None. An empty section still writes its default
        // index.
        if (XMLDotshapes* d = sc->dotshapes()) {
            for (int i = 0; i < d->count(); ++i)
                line("D|" + catKey(d->item(i)));
            line("DD|" + std::to_string(d->defaultIndex()));
        }
        if (XMLAngles* a = sc->angles()) {
            for (int i = 0; i < a->count(); ++i) {
                char angle[32];
                // One fixed decimal puts the angles in the same form in both languages: "45"
                // prints as 45.0 and "7.5" stays 7.5.
                std::snprintf(angle, sizeof angle, "%.1f", a->item(i)->getDouble("Angle"));
                line("A|" + catKey(a->item(i)) + "|" + angle);
            }
            line("AD|" + std::to_string(a->defaultIndex()));
        }
        // Rulings and minimum dots both carry recorder lists, so one lambda serves both. The tag
        // keeps them apart: RR and MR for the listed recorders, RRX and MRX for the probes.
        auto recordersOf = [&](const char* tag, XMLObject* item) {
            XMLList* list = item->itemList();
            for (int r = 0; r < list->count(); ++r) {
                // The same attribute is read in both units. The script rounds with (v * 100 + 127)
                // // 254, so 2400 per inch must come out as 945 per centimetre and 2540 as 1000.
                std::vector<int> dpi, dpcm;
                list->item(r)->getResolutions(dpi, XMLObject::ResolutionUnit::PerInch);
                list->item(r)->getResolutions(dpcm, XMLObject::ResolutionUnit::PerCentimetre);
                line(std::string(tag) + "|" + catKey(list->item(r)) + "|" + catJoin(dpi) + "|" +
                     catJoin(dpcm));
            }
            // The probes run over the caller's names, not the item's own list, so recorders the
            // item does not hold are asked for as well and must answer 0.
            for (const std::string& name : recorders)
                for (int res : kProbeResolutions)
                    line(std::string(tag) + "X|" + name + "|" + std::to_string(res) + "|" +
                         (item->hasRecorderResolution(name.c_str(), res) ? "1" : "0"));
        };
        if (XMLRulings* r = sc->rulings()) {
            for (int i = 0; i < r->count(); ++i) {
                XMLRuling* ru = r->item(i);
                // A ruling carries lpcm and lpi or only Mm, and an absent number is expected as 0.
                // The FM ruling of 20 therefore gives "R|20|0|0|20", its key falling back from
                // lpcm to Mm.
                line("R|" + catKey(ru) + "|" + std::to_string(ru->getInt("lpcm")) + "|" +
                     std::to_string(ru->getInt("lpi")) + "|" + std::to_string(ru->getInt("Mm")));
                recordersOf("RR", ru);
            }
            line("RD|" + std::to_string(r->defaultIndex()));
            // Each search sets one measure and leaves the other 0: lines per inch for AM, Mm for
            // FM. In the catalogue Velour Classic gives "RF|60|-" and Stochastic "RF|-|25"; a null
            // result prints as a dash.
            XMLRuling* f150 = r->findFrequency(150, 0);
            XMLRuling* f25 = r->findFrequency(0, 25);
            line("RF|" + (f150 ? catKey(f150) : std::string("-")) + "|" +
                 (f25 ? catKey(f25) : std::string("-")));
        }
        if (XMLMinDots* m = sc->minDots()) {
            for (int i = 0; i < m->count(); ++i) {
                line("M|" + catKey(m->item(i)));
                recordersOf("MR", m->item(i));
            }
            // The default is the dot keyed 22 if there is one, else the item at half the count.
            // Opti Round, with dots 10 and 15, therefore gives "MD|1|1", the last field being its
            // optional mark.
            line("MD|" + std::to_string(m->defaultIndex()) + "|" + (m->isOptional() ? "1" : "0"));
        }
        // These lines ask the screening as a whole. Setter A stands under two Velour Classic
        // rulings with 1270,2540 and 2540,3600, which merge into a sorted list without duplicates:
        // "H|Setter A|1|1270,2540,3600".
        for (const std::string& name : recorders) {
            std::vector<int> merged;
            sc->recorderResolutions(name.c_str(), merged);
            line("H|" + name + "|" + (sc->hasRecorder(name.c_str()) ? "1" : "0") + "|" +
                 catJoin(merged));
        }
    }
    std::string names;
    // The list may be null, and then the line ends after its bar. For the catalogue the script
    // takes the 150 lpi ruling of Velour Classic, which gives "DR|Setter A;Setter B;".
    if (XMLList* list = root.defaultRecorderList())
        for (int i = 0; i < list->count(); ++i)
            names += catKey(list->item(i)) + ";";
    line("DR|" + names);
    return out;
}

// The same walk with lxml, from the XML's own meaning.
const char* const kLxmlWalk = R"(
import sys
from lxml import etree
root = etree.parse(sys.argv[1]).getroot()
recorders = sys.argv[2].split('|')
probes = [0, 1200, 1270, 2400, 2540, 3600, 4000]
out = []
def ints(text):
    vals, cur, seen = [], '', False
    i = 0
    while i < len(text):
        while i < len(text) and not text[i].isdigit(): i += 1
        j = i
        while j < len(text) and text[j].isdigit(): j += 1
        vals.append(int(text[i:j] or '0')); i = j
    return vals
def join(v): return ','.join(str(x) for x in v)
def default_index(section, keyattr):
    items = list(section)
    items = [e for e in items if isinstance(e.tag, str)]
    if not items: return -1
    d = section.get('Default')
    for i, e in enumerate(items):
        if d is not None and e.get(keyattr) == d: return i
    return 0
def has_res(item, name, res):
    for r in item.findall('Recorder'):
        if r.get('Name') == name:
            if res == 0: return True
            for v in ints(r.get('Resolutions', '')):
                if v >= res: return v == res
            return False
    return False
def recs(tag, item):
    for r in item.findall('Recorder'):
        dpi = ints(r.get('Resolutions', ''))
        out.append('%s|%s|%s|%s' % (tag, r.get('Name'), join(dpi), join((v * 100 + 127) // 254 for v in dpi)))
    for name in recorders:
        for res in probes:
            out.append('%sX|%s|%d|%d' % (tag, name, res, 1 if has_res(item, name, res) else 0))
screenings = root.find('Screenings').findall('Screening')
for s in screenings:
    out.append('S|%s|%s' % (s.get('Name'), 'FM' if s.get('Type', '').startswith('FM') else 'AM'))
    d = s.find('Dotshapes')
    if d is not None:
        for e in d.findall('Dotshape'): out.append('D|' + e.get('Name'))
        out.append('DD|%d' % default_index(d, 'Name'))
    a = s.find('Angles')
    if a is not None:
        for e in a.findall('Angle'): out.append('A|%s|%.1f' % (e.get('Color'), float(e.get('Angle'))))
        out.append('AD|%d' % default_index(a, 'Color'))
    r = s.find('Rulings')
    rulings = r.findall('Ruling') if r is not None else []
    def key(e, *names):
        for n in names:
            if e.get(n) is not None: return e.get(n)
        return '<none>'
    if r is not None:
        for e in rulings:
            out.append('R|%s|%d|%d|%d' % (key(e, 'lpcm', 'Mm'), int(e.get('lpcm', 0)), int(e.get('lpi', 0)), int(e.get('Mm', 0))))
            recs('RR', e)
        keys = [key(e, 'lpcm', 'Mm') for e in rulings]
        out.append('RD|%d' % (keys.index('60') if '60' in keys else (len(keys) // 2 if keys else -1)))
        f150 = next((key(e, 'lpcm', 'Mm') for e in rulings if int(e.get('lpi', 0)) == 150), '-')
        f25 = next((key(e, 'lpcm', 'Mm') for e in rulings if int(e.get('Mm', 0)) == 25), '-')
        out.append('RF|%s|%s' % (f150, f25))
    m = s.find('MinDots')
    if m is not None:
        dots = m.findall('MinDot')
        for e in dots:
            out.append('M|' + e.get('Mm'))
            recs('MR', e)
        keys = [e.get('Mm') for e in dots]
        out.append('MD|%d|%d' % (keys.index('22') if '22' in keys else (len(keys) // 2 if keys else -1), 1 if m.get('Optional') == 'true' else 0))
    for name in recorders:
        merged = []
        has = False
        for e in rulings:
            for rr in e.findall('Recorder'):
                if rr.get('Name') == name:
                    has = True
                    merged = sorted(set(merged) | set(ints(rr.get('Resolutions', ''))))
                    break
        out.append('H|%s|%d|%s' % (name, 1 if has else 0, join(merged)))
vc = next((s for s in screenings if s.get('Name') == 'Velour Classic'), screenings[0] if screenings else None)
names = ''
if vc is not None and vc.find('Rulings') is not None and vc.find('Rulings').findall('Ruling'):
    rl = vc.find('Rulings').findall('Ruling')
    pick = next((e for e in rl if int(e.get('lpi', 0)) == 150), rl[len(rl) // 2])
    names = ''.join(r.get('Name') + ';' for r in pick.findall('Recorder'))
out.append('DR|' + names)
print('\n'.join(out))
)";

// A catalogue text's root (a copy of the text, kept alive with it).
struct CatalogueText {
    explicit CatalogueText(std::string t) : text(std::move(t)) {
        // The root is built on a pointer into this buffer, so the buffer is filled completely
        // first; growing it afterwards could move its memory and leave that pointer dangling.
        buffer.assign(text.begin(), text.end());
        buffer.push_back('\0');
        // The search matches neither "<ScreenList" nor a single "<Screening ", so the root starts
        // at the list element itself. A text without that element leaves root null, which callers
        // have to check before use.
        const size_t at = text.find("<Screenings");
        if (at != std::string::npos)
            root = new XMLScreenings(buffer.data() + at, buffer.size() - at - 1);
    }
    // Releasing in the destructor body comes before the members are destroyed, so the buffer still
    // exists while the root goes.
    ~CatalogueText() { Object::Release(root); }
    std::string text;
    std::vector<char> buffer;
    XMLScreenings* root = nullptr;
};

} // namespace

// Both walks read the same file on disk and their texts are compared whole, so a mismatch shows
// the lines that differ. The answers at the end are written out by hand as a third opinion.
TEST(ScreenCatalogue, TheScannerAndLxmlWalkTheCatalogueAlike) {
    fptest::TempDir dir;
    const fs::path file = dir.path() / "ScreenList.xml";
    fptest::writeFile(file, kCatalogue);
    // Setter D is listed only in the FM system and Nobody is listed nowhere, so the queries also
    // have to answer no.
    const std::vector<std::string> recorders = {"Setter A", "Setter B", "Setter C", "Setter D",
                                                "Nobody"};
    // The names contain blanks, so the bar joins them into the single argument which the script
    // splits again.
    std::string joined;
    for (size_t i = 0; i < recorders.size(); ++i)
        joined += (i ? "|" : "") + recorders[i];
    const std::string expected = settingstest::runPython(kLxmlWalk, {file.string(), joined});
    // An empty text means that the script printed nothing, as when lxml rejects the file. Stopping
    // here keeps the comparison below from blaming the scanner for it.
    ASSERT_FALSE(expected.empty()) << "lxml did not read the catalogue";
    ScreenListFile catalogue(file.c_str());
    ASSERT_NE(catalogue.screenings(), nullptr);
    EXPECT_EQ(dumpCatalogue(*catalogue.screenings(), recorders), expected);
    // A few answers spelled out, so that both walks cannot be wrong together.
    XMLScreenings& root = *catalogue.screenings();
    XMLScreening* velour = root.findListItem("Velour Classic");
    ASSERT_NE(velour, nullptr);
    std::vector<int> merged;
    // The return value is the number of merged resolutions: 2540 appears under two rulings but
    // counts once.
    EXPECT_EQ(velour->recorderResolutions("Setter A", merged), 3);
    EXPECT_EQ(catJoin(merged), "1270,2540,3600");
    // Listed only under a ruling with fewer recorders than the rulings before it.
    EXPECT_TRUE(velour->hasRecorder("Setter C"));
    // The rulings are keyed 48, 60 and 80, and the one keyed 60 is the default, at index 1.
    EXPECT_EQ(velour->rulings()->defaultIndex(), 1);
    EXPECT_EQ(velour->minDots()->defaultIndex(), 1);
    EXPECT_FALSE(velour->minDots()->isOptional());
    EXPECT_TRUE(root.findListItem("Stochastic")->isFM());
    EXPECT_TRUE(root.findListItem("Opti Round")->minDots()->isOptional());
    // Opti Round has the keys 40, 48, 70 and 80. Without a 60 the middle is taken: 4 / 2 = 2, the
    // ruling keyed 70.
    EXPECT_EQ(root.findListItem("Opti Round")->rulings()->defaultIndex(), 2);
}

TEST(ScreenCatalogue, QuirksOfTheScanner) {
    struct Case {
        const char* what;
        std::string text;
        // This is a plain function pointer, so the lambdas below can be stored in the table only
        // as long as they capture nothing. What they need, such as catKey and catJoin, has to come
        // from namespace scope.
        std::string (*query)(XMLScreenings&);
        std::string expected;
    };
    // The wrapper supplies the Screenings element that CatalogueText searches for, so each case
    // spells out just its one Screening.
    auto wrap = [](const std::string& screening) {
        return "<ScreenList><Screenings>\n" + screening + "\n</Screenings></ScreenList>";
    };
    // The last number is the default index, not a key: "40,60,80,1" means three rulings with the
    // second as default.
    auto rulingKeys = [](XMLScreenings& r) {
        XMLRulings* rulings = r.screening(0)->rulings();
        std::string out;
        for (int i = 0; i < rulings->count(); ++i)
            out += catKey(rulings->item(i)) + ",";
        return out + std::to_string(rulings->defaultIndex());
    };
    // The count in front shows how many values were read, so the extra 0 after a trailing comma
    // cannot be overlooked. The chain of calls checks nothing and needs a text with one ruling and
    // one recorder.
    auto firstResolutions = [](XMLScreenings& r) {
        std::vector<int> v;
        r.screening(0)->rulings()->item(0)->itemList()->item(0)->getResolutions(
            v, XMLObject::ResolutionUnit::PerInch);
        return std::to_string(v.size()) + ":" + catJoin(v);
    };
    // The values come back in file order, unsorted: 2540,1270,2400 gives 1000,500,945. Only the
    // merged list is sorted.
    auto perCm = [](XMLScreenings& r) {
        std::vector<int> v;
        r.screening(0)->rulings()->item(0)->itemList()->item(0)->getResolutions(
            v, XMLObject::ResolutionUnit::PerCentimetre);
        return catJoin(v);
    };
    // Lists of more than three values print just their count and last value, which keeps the case
    // with 100 values readable.
    auto merged = [](XMLScreenings& r) {
        std::vector<int> v;
        r.screening(0)->recorderResolutions("R", v);
        return std::to_string(v.size()) + ":" + (v.size() > 3 ? std::to_string(v.back()) : catJoin(v));
    };
    // The four digits answer four questions for a recorder R with 1270,2540: 2400 is not listed
    // (0), 0 only asks for the recorder (1), 2540 is listed (1), and recorder Q is unknown (0).
    // Together they read "0110".
    auto probe = [](XMLScreenings& r) {
        XMLRuling* ru = r.screening(0)->rulings()->item(0);
        return std::string(ru->hasRecorderResolution("R", 2400) ? "1" : "0") +
               (ru->hasRecorderResolution("R", 0) ? "1" : "0") +
               (ru->hasRecorderResolution("R", 2540) ? "1" : "0") +
               (ru->hasRecorderResolution("Q", 0) ? "1" : "0");
    };
    auto optional = [](XMLScreenings& r) {
        XMLMinDots* m = r.screening(0)->minDots();
        return m ? std::string(m->isOptional() ? "optional" : "required") : std::string("none");
    };
    // The item is fetched through the default index, so index and name are checked together; a
    // Default that matches nothing has to fall back to item 0.
    auto shape = [](XMLScreenings& r) {
        XMLDotshapes* d = r.screening(0)->dotshapes();
        return std::to_string(d->defaultIndex()) + ":" + catKey(d->item(d->defaultIndex()));
    };
    auto kind = [](XMLScreenings& r) {
        std::string name;
        r.screening(0)->getKey(name);
        return name + (r.screening(0)->isFM() ? " FM" : " AM");
    };
    // The letters stand in a fixed order whatever the order in the text, with a dash for a section
    // the scanner does not give.
    auto sections = [](XMLScreenings& r) {
        XMLScreening* s = r.screening(0);
        return std::string(s->dotshapes() ? "D" : "-") + (s->angles() ? "A" : "-") +
               (s->rulings() ? "R" : "-") + (s->minDots() ? "M" : "-");
    };
    auto lpiValue = [](XMLScreenings& r) {
        return std::to_string(r.screening(0)->rulings()->item(0)->getInt("lpi"));
    };
    auto recorderCount = [](XMLScreenings& r) {
        return std::to_string(r.screening(0)->rulings()->item(0)->itemList()->count());
    };
    std::string manyA, manyB;
    // The first list holds the even numbers 1000 to 1158 and the second the odd numbers 1001 to
    // 1159. They share no value, so the merge has 160 candidates for 100 places. The 100 smallest
    // run from 1000 to 1099, hence the expected "100:1099".
    for (int i = 0; i < 80; ++i) {
        manyA += std::to_string(1000 + 2 * i) + ",";
        manyB += std::to_string(1001 + 2 * i) + ",";
    }
    // A trailing comma would count as one more value, a 0, as a case in the table shows. Merged
    // and sorted, that 0 would take a place and shift the last value to 1098.
    manyA.pop_back();
    manyB.pop_back();
    const std::string longName(80, 'N');
    // Each row gives a name, a text, the query run on it and the expected answer. Several rows pin
    // down where the scanner departs from XML: a second blank before Optional hides the attribute,
    // a section without its closing tag is not found, and a closing tag ahead of its start tag
    // hides the section after it. Rows with 40, 48 or 80 and no 60 fall back to the middle ruling:
    // 3 / 2 and 2 / 2 both give index 1.
    const Case cases[] = {
        {"FM type in the start tag", wrap("<Screening Name=\"S\" Type=\"FM\"></Screening>"), kind,
         "S FM"},
        {"no type", wrap("<Screening Name=\"S\"></Screening>"), kind, "S AM"},
        {"rulings 40 60 80",
         wrap("<Screening Name=\"S\"><Rulings><Ruling lpcm=\"40\"/><Ruling lpcm=\"60\"/>"
              "<Ruling lpcm=\"80\"/></Rulings></Screening>"),
         rulingKeys, "40,60,80,1"},
        {"rulings 40 48 80",
         wrap("<Screening Name=\"S\"><Rulings><Ruling lpcm=\"40\"/><Ruling lpcm=\"48\"/>"
              "<Ruling lpcm=\"80\"/></Rulings></Screening>"),
         rulingKeys, "40,48,80,1"},
        {"two rulings without 60",
         wrap("<Screening Name=\"S\"><Rulings><Ruling lpcm=\"40\"/><Ruling lpcm=\"48\"/>"
              "</Rulings></Screening>"),
         rulingKeys, "40,48,1"},
        {"lpcm before Mm, Mm alone",
         wrap("<Screening Name=\"S\"><Rulings><Ruling lpcm=\"60\" Mm=\"20\"/><Ruling Mm=\"20\"/>"
              "</Rulings></Screening>"),
         rulingKeys, "60,20,0"},
        {"resolutions with a blank",
         wrap("<Screening><Rulings><Ruling lpcm=\"60\"><Recorder Name=\"R\" "
              "Resolutions=\"1270 2540\"/></Ruling></Rulings></Screening>"),
         firstResolutions, "2:1270,2540"},
        {"resolutions ending in a comma",
         wrap("<Screening><Rulings><Ruling lpcm=\"60\"><Recorder Name=\"R\" "
              "Resolutions=\"1270,2540,\"/></Ruling></Rulings></Screening>"),
         firstResolutions, "3:1270,2540,0"},
        {"a minus sign separates",
         wrap("<Screening><Rulings><Ruling lpcm=\"60\"><Recorder Name=\"R\" "
              "Resolutions=\"-5\"/></Ruling></Rulings></Screening>"),
         firstResolutions, "1:5"},
        {"dots per centimetre",
         wrap("<Screening><Rulings><Ruling lpcm=\"60\"><Recorder Name=\"R\" "
              "Resolutions=\"2540,1270,2400\"/></Ruling></Rulings></Screening>"),
         perCm, "1000,500,945"},
        {"merged resolutions",
         wrap("<Screening><Rulings><Ruling lpcm=\"60\"><Recorder Name=\"R\" "
              "Resolutions=\"1270,2540\"/></Ruling><Ruling lpcm=\"70\"><Recorder Name=\"R\" "
              "Resolutions=\"2540,3600\"/></Ruling></Rulings></Screening>"),
         merged, "3:1270,2540,3600"},
        {"merged resolutions keep at most 100",
         wrap("<Screening><Rulings><Ruling lpcm=\"60\"><Recorder Name=\"R\" Resolutions=\"" +
              manyA + "\"/></Ruling><Ruling lpcm=\"70\"><Recorder Name=\"R\" Resolutions=\"" +
              manyB + "\"/></Ruling></Rulings></Screening>"),
         merged, "100:1099"},
        {"recorder resolutions",
         wrap("<Screening><Rulings><Ruling lpcm=\"60\"><Recorder Name=\"R\" "
              "Resolutions=\"1270,2540\"/></Ruling></Rulings></Screening>"),
         probe, "0110"},
        {"optional minimum dot",
         wrap("<Screening><MinDots Optional=\"true\"><MinDot Mm=\"10\"/></MinDots></Screening>"),
         optional, "optional"},
        {"two blanks before Optional",
         wrap("<Screening><MinDots  Optional=\"true\"><MinDot Mm=\"10\"/></MinDots></Screening>"),
         optional, "required"},
        {"Default names no dot shape",
         wrap("<Screening><Dotshapes Default=\"Nothing\"><Dotshape Name=\"A\"/>"
              "<Dotshape Name=\"B\"/></Dotshapes></Screening>"),
         shape, "0:A"},
        {"sections in any order, a closing tag missing",
         wrap("<Screening><MinDots><MinDot Mm=\"1\"/></MinDots><Rulings><Ruling lpcm=\"1\"/>"
              "</Rulings><Angles><Angle Color=\"C\" Angle=\"1\"/></Angles>"
              "<Dotshapes><Dotshape Name=\"A\"/></Screening>"),
         sections, "-ARM"},
        {"closing tag before the start tag",
         wrap("<Screening></Rulings><Rulings><Ruling lpcm=\"1\"/></Screening>"), sections,
         "----"},
        // Values from the master-data server are bounded: a long value is cut at its limit.
        {"a long Default is cut and names nothing",
         wrap("<Screening><Dotshapes Default=\"" + std::string(40, 'B') + "\"><Dotshape Name=\"A\"/>"
              "<Dotshape Name=\"" + std::string(40, 'B') + "\"/></Dotshapes></Screening>"),
         shape, "0:A"},
        {"a long name is cut at 63",
         wrap("<Screening Name=\"" + longName + "\"></Screening>"), kind,
         std::string(63, 'N') + " AM"},
        {"a long number is cut at 7 digits",
         wrap("<Screening><Rulings><Ruling lpcm=\"60\" lpi=\"123456789\"/></Rulings></Screening>"),
         lpiValue, "1234567"},
        {"a short ruling holds no recorders",
         wrap("<Screening><Rulings><Ruling"
              "</Rulings></Screening>"),
         recorderCount, "0"},
    };
    // The object is built anew for each row and lives until the query has returned its string, so
    // no row sees another's state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogueText t(c.text);
        ASSERT_NE(t.root, nullptr);
        // The queries take screening 0 without a check, so an empty list has to stop the test
        // here.
        ASSERT_GT(t.root->count(), 0);
        EXPECT_EQ(c.query(*t.root), c.expected);
    }
    // The long name's own copy is needed beyond the table's temporaries.
    CatalogueText named(wrap("<Screening Name=\"" + longName + "\"></Screening>"));
    // The stored name is cut at 63 characters while the searched one keeps its 80, so the full
    // name finds nothing and its first 63 characters do.
    EXPECT_EQ(named.root->findListItem(longName.c_str()), nullptr);
    EXPECT_NE(named.root->findListItem(std::string(63, 'N').c_str()), nullptr);
    // An attribute name longer than 29 characters is never found.
    CatalogueText longAttr(wrap("<Screening " + std::string(30, 'a') + "=\"x\"></Screening>"));
    std::string value;
    // The text holds an attribute of 30 letters. Asking for all 30 fails, yet asking for the first
    // 29 succeeds, so it is the name read from the text that is cut to 29.
    EXPECT_FALSE(longAttr.root->screening(0)->getAttribute(std::string(30, 'a').c_str(), value));
    EXPECT_TRUE(longAttr.root->screening(0)->getAttribute(std::string(29, 'a').c_str(), value));
}

TEST(ScreenCatalogue, DamagedFilesReadWithoutFault) {
    fptest::TempDir dir;
    const std::string good = kCatalogue;
    // Two recorders are enough here: the answers are not compared, the names only drive the
    // queries through the damaged lists.
    const std::vector<std::string> recorders = {"Setter A", "Setter C"};
    std::vector<std::string> texts;
    // Cut at many places, the last byte included.
    for (size_t cut = 0; cut <= good.size(); cut += 7)
        texts.push_back(good.substr(0, cut));
    texts.push_back(good.substr(0, good.size() - 1));
    // Overlong values and tags without their ends.
    texts.push_back("<ScreenList><Screenings><Screening Name=\"" + std::string(5000, 'x'));
    // The numbers run to thousands of digits, far beyond what an int holds, so they test the cut
    // of long values in the ruling's key and in the resolution list alike.
    texts.push_back("<ScreenList><Screenings><Screening><Rulings><Ruling lpcm=\"" +
                    std::string(3000, '9') + "\"><Recorder Name=\"R\" Resolutions=\"" +
                    std::string(4000, '1') + "\"/></Ruling></Rulings></Screening>");
    // All four sections are present but hold no items, so the dump asks empty lists for their
    // count, default index and frequencies.
    texts.push_back("<ScreenList><Screenings><Screening><MinDots></MinDots><Rulings></Rulings>"
                    "<Angles></Angles><Dotshapes></Dotshapes></Screening>");
    // The text ends inside a start tag, before a blank or a closing bracket, so a scan for the end
    // of the tag has to stop at the end of the text.
    texts.push_back("<ScreenList><Screenings><Screening");
    // Binary noise around the tags.
    std::mt19937 random(79);
    // The generator has a fixed seed and its sequence is laid down by the standard, so the same
    // twenty texts come up in each run and a failing index can be repeated.
    for (int n = 0; n < 20; ++n) {
        std::string noise = "<ScreenList><Screenings>";
        // Masking to 8 bits lets through zero bytes, quotes and angle brackets, so the noise can
        // end strings early or look like tags.
        for (int i = 0; i < 600; ++i)
            noise += static_cast<char>(random() & 0xFF);
        // The position may fall within the first 24 characters, the two opening tags, so the
        // inserted piece can split the Screenings tag itself and leave no list to find.
        const size_t at = random() % noise.size();
        // The piece breaks off inside the Recorder tag, so whatever noise follows is read as its
        // attributes.
        noise.insert(at, "<Screening Name=\"A\"><Rulings><Ruling lpcm=\"60\"><Recorder ");
        texts.push_back(noise);
    }
    int index = 0;
    for (const std::string& text : texts) {
        // The trace takes the index before the file name below raises it, so a reported number
        // matches the file damaged<number>.xml.
        SCOPED_TRACE(index);
        const fs::path file = dir.path() / ("damaged" + std::to_string(index++) + ".xml");
        fptest::writeFile(file, text);
        ScreenListFile catalogue(file.c_str());
        // The length must be that of the whole text, for the empty first cut and for noise with
        // zero bytes as well; a length taken up to the first zero byte would fall short.
        EXPECT_EQ(catalogue.length(), text.size());
        // A null root is an accepted answer, as for cuts that end before the Screenings tag.
        // Otherwise the full dump is run for its reads alone: its text is dropped, and the walk
        // only has to finish without a fault.
        if (XMLScreenings* root = catalogue.screenings())
            dumpCatalogue(*root, recorders);
    }
}
