/*
 * Generates spot-colour PDFs as test input and reduces PDFs to text that can be compared.
 * manyInkPages only builds a JSON description; writePages hands such a description to an embedded
 * Python script, which lays out the objects, the xref table and the trailer itself. qpdfJson works
 * on a finished file, and installPressProfile stands apart, copying one ICC profile on disk. The
 * functions share no state beyond the files they are given or write.
 */
#include "settings/spot_test_pages.h"

#include <gtest/gtest.h>

#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "toolui/settings_file.h"

namespace spottest {

std::string manyInkPages(int pageCount, int inks) {
    std::string spaces, res, paint;
    for (int i = 0; i < inks; ++i) {
        const std::string key = "S" + std::to_string(i);
        // The first colorant value cycles through nine steps: i = 0 gives 0.1, i = 8 gives 0.9 and
        // i = 9 gives 0.1 again, so inks nine apart differ in name but not in colour.
        spaces += (i ? ", " : "") + ("\"" + key + "\": [\"Spot " + std::to_string(i + 1) +
                                     "\", [" + std::to_string((i % 9 + 1) / 10.0) +
                                     ", 0.2, 0.5, 0]]");
        res += (i ? ", " : "") + ("\"" + key + "\"");
        // Squares stand four to a row, 130 apart: i = 5 lands at x = 170, y = 370. Row four (i =
        // 16) starts at y = -20, so only the first 16 inks lie wholly on the page. The leading
        // comma is unconditional because the CMYK band always comes first in the list.
        paint += ", [\"" + key + "\", [1], [" + std::to_string(40 + (i % 4) * 130) + ", " +
                 std::to_string(500 - (i / 4) * 130) + ", 110, 110]]";
    }
    std::string pages;
    for (int p = 0; p < pageCount; ++p)
        pages += (p ? ", " : "") + std::string("{\"res\": [") + res +
                 "], \"paint\": [[\"cmyk\", [0.2, 0.4, 0, 0.1], [40, 650, 500, 100]]" + paint +
                 "]}";
    return "{\"spaces\": {" + spaces + "}, \"pages\": [" + pages + "]}";
}

bool writePages(const std::filesystem::path& out, const std::string& description) {
    // Object numbers are positions in objs, so an object is added before anything that refers to
    // it. The page tree is the exception: pages need its number first, so it is predicted (10
    // objects and 2 pages give 13) and asserted. In the DeviceN function, ink i lies j + n - i
    // deep while component j is summed; with two inks, "2 index" fetches the first for component
    // 0. The roll then lifts the tints above the four results to be popped. Text is encoded as
    // latin-1, one byte per character, which keeps lengths and offsets exact.
    static const char* const kWriter = R"PY(
import sys, json
description = json.loads(sys.argv[2])
def name(text):
    b = text.encode('latin-1')
    return '/' + ''.join(chr(c) if 33 <= c < 127 and chr(c) not in '#/()<>[]{}%' else '#%02X' % c for c in b)
objs = []
def add(body):
    objs.append(body)
    return len(objs)
def fmt(v):
    return ('%.4f' % v).rstrip('0').rstrip('.') if v != int(v) else str(int(v))
spaces = {}
for key, (names, cmyk) in description['spaces'].items():
    if isinstance(names, str):
        fn = add('<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [%s] /N 1 >>' % ' '.join(fmt(x) for x in cmyk))
        spaces[key] = add('[/Separation %s /DeviceCMYK %d 0 R]' % (name(names), fn))
    else:
        n = len(names)
        code = []
        for j in range(4):
            code.append('0')
            for i in range(n):
                code.append('%d index %s mul add' % (j + n - i, fmt(cmyk[i][j])))
            code.append('dup 1 gt {pop 1} if')
        code.append('%d 4 roll' % (n + 4))
        code += ['pop'] * n
        ps = '{ ' + ' '.join(code) + ' }'
        fn = add('<< /FunctionType 4 /Domain [%s] /Range [0 1 0 1 0 1 0 1] /Length %d >>\nstream\n%s\nendstream' % (' '.join(['0 1'] * n), len(ps), ps))
        spaces[key] = add('[/DeviceN [%s] /DeviceCMYK %d 0 R]' % (' '.join(name(x) for x in names), fn))
images = {}
for key, im in description.get('images', {}).items():
    data = bytes.fromhex(im['data'])
    images[key] = add('<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace %d 0 R /BitsPerComponent 8 /Length %d >>\nstream\n%s\nendstream' % (im['w'], im['h'], spaces[im['space']], len(data), data.decode('latin-1')))
pages = []
for page in description['pages']:
    ops = []
    for item in page.get('paint', []):
        key, values, (x, y, w, h) = item[:3]
        stroke = len(item) > 3 and item[3] == 'stroke'
        if key == 'image':
            ops.append('q %s 0 0 %s %s %s cm /%s Do Q' % (fmt(w), fmt(h), fmt(x), fmt(y), values))
            continue
        vals = ' '.join(fmt(v) for v in values)
        if key == 'cmyk':
            ops.append('%s %s' % (vals, 'K' if stroke else 'k'))
        else:
            ops.append('/%s %s %s %s' % (key, 'CS' if stroke else 'cs', vals, 'SCN' if stroke else 'scn'))
        if stroke:
            ops.append('4 w %s %s %s %s re S' % (fmt(x), fmt(y), fmt(w), fmt(h)))
        else:
            ops.append('%s %s %s %s re f' % (fmt(x), fmt(y), fmt(w), fmt(h)))
    if 'raw' in page:
        ops.append(page['raw'])
    data = '\n'.join(ops)
    content = add('<< /Length %d >>\nstream\n%s\nendstream' % (len(data.encode('latin-1')), data))
    cs = ' '.join('/%s %d 0 R' % (k, spaces[k]) for k in page.get('res', []))
    xo = ' '.join('/%s %d 0 R' % (k, images[k]) for k in page.get('images', []))
    pages.append((content, cs + ' >> /XObject << ' + xo if xo else cs))
kids = []
tree = len(objs) + len(pages) + 1
for content, cs in pages:
    kids.append(add('<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources << /ColorSpace << %s >> >> >>' % (tree, content, cs)))
assert add('<< /Type /Pages /Kids [%s] /Count %d >>' % (' '.join('%d 0 R' % k for k in kids), len(kids))) == tree
root = add('<< /Type /Catalog /Pages %d 0 R >>' % tree)
out = bytearray(b'%PDF-1.6\n%\xe2\xe3\xcf\xd3\n')
offsets = []
for i, body in enumerate(objs):
    offsets.append(len(out))
    out += ('%d 0 obj\n%s\nendobj\n' % (i + 1, body)).encode('latin-1')
xref = len(out)
out += ('xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)).encode()
for o in offsets:
    out += ('%010d 00000 n \n' % o).encode()
out += ('trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, root, xref)).encode()
open(sys.argv[1], 'wb').write(out)
print('ok')
)PY";
    // The script prints ok as its last step, after writing the file, so a Python exception on the
    // way yields false.
    return settingstest::runPython(kWriter, {out.string(), description}) == "ok\n";
}

void installPressProfile() {
    namespace fs = std::filesystem;
    const fs::path from = fptest::binaryDir() / "plug_ins/profiles/press/ECI Offset 2009" /
                          "ISOcoated_v2_eci.icc";
    const fs::path to = fs::path(GetICCProfileFolder()) / "press/ECI Offset 2009";
    fs::create_directories(to);
    // Overwriting lets several tests install the profile in turn; without it a second copy would
    // throw. A missing source still throws filesystem_error.
    fs::copy_file(from, to / "ISOcoated_v2_eci.icc", fs::copy_options::overwrite_existing);
}

// qpdf's JSON after QDF renumbering, the /ID masked.
std::string qpdfJson(const std::filesystem::path& file) {
    fptest::TempDir dir;
    const std::filesystem::path qdf = dir.path() / "q.pdf";
    const auto made = fptest::runProgram({"qpdf", "--qdf", "--object-streams=disable",
                                          "--static-id", file.string(), qdf.string()});
    // Exit code 3 means qpdf succeeded with warnings. EXPECT is used because ASSERT cannot return
    // from a function with a result.
    EXPECT_TRUE(made.exitCode == 0 || made.exitCode == 3) << made.out;
    // Element 1 of the qpdf key holds the objects, and sorted keys fix their order. Streams are
    // included inline, so content changes show up too, but they are encoded, so the date mask
    // reaches only plain strings.
    return settingstest::runPython(R"(
import sys, json, re, subprocess
out = subprocess.run(['qpdf', '--json', '--json-key=qpdf', '--json-stream-data=inline',
                      sys.argv[1]], capture_output=True, text=True).stdout
text = json.dumps(json.loads(out)['qpdf'][1], sort_keys=True)
text = re.sub(r'D:\d{14}[^"]*', 'D:date', text)
print(re.sub(r'"/ID": \[[^\]]*\]', '"/ID": []', text))
)",
                                   {qdf.string()});
}

} // namespace spottest
