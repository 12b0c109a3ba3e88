/*
 * Writes packed mesh data and builds the type 2 functions that shading tests use.
 */
#include "pdf/cos/support/shade_support.h"

#include "pdf/cos/support/cos_host.h"

namespace costest {

// The member bit is the next free position counted from the top, 0 meaning a new byte is due:
// put(5, 3) on an empty writer leaves 0xA0 and bit 3.
void BitWriter::put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        if (bit == 0)
            bytes.push_back(0);
        if ((v >> i) & 1)
            bytes.back() = static_cast<char>(bytes.back() | (0x80 >> bit));
        bit = (bit + 1) & 7;
    }
}

CosObj expFunc(CosDoc doc, std::initializer_list<double> c0, std::initializer_list<double> c1,
               int inputs) {
    CosObj f = CosNewDict(doc, false, 5);
    CosDictPutKeyString(f, "FunctionType", integer(doc, 2));
    CosDictPutKeyString(f, "Domain",
                        inputs == 1 ? numbers(doc, {0, 1}) : numbers(doc, {0, 1, 0, 1}));
    CosDictPutKeyString(f, "C0", numbers(doc, c0));
    CosDictPutKeyString(f, "C1", numbers(doc, c1));
    CosDictPutKeyString(f, "N", integer(doc, 1));
    return f;
}

} // namespace costest
