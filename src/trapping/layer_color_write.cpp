// The colour operators of a layer colour: what brings the writer's output state to the colour,
// written only where it differs (intent, overprint, overprint mode, colour space, values).
#include <cstdio>
#include <cstring>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "trapping/layer_color.h"
#include "trapping/layer_util.h"

namespace {

// Null equals null and nothing else, so an output state that holds no name yet matches a colour
// without one, and strcmp is not reached with a null pointer.
bool sameText(const char* a, const char* b) {
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Stored atom texts live as long as the host: the output state may keep them.
bool writeValues(PDFContentBuf& buffer, const ASFixed* values, int32_t n) {
    // Room is asked for at 20 bytes a value, so four values reserve 80, and the operator that the
    // caller writes next counts on what is left over.
    return buffer.ensureRoom(n * 20) && buffer.putFixedArray(values, n, 3);
}

} // namespace

// Works in a fixed order: intent, overprint, overprint mode, then the colour itself. Each step
// compares with the context's output state and records the new value there, so a second call with
// the same colour usually writes nothing. False means that the buffer, the context or the colour
// space refused.
bool LayerColor::writeColor(PDFContentBuf& buffer, ObjOutputContext& context, PaintSide side,
                            int32_t overprintOption, int32_t overprintModeOption) {
    const bool fill = side == PaintSide::Fill;
    if (!buffer.ensureRoom(500))
        return false;
    const ASInt32 k = kind();
    const int32_t n = std::min(count(), kMaxComponents);
    bool overprint = overprintOption != 0;
    bool modeOne = overprintModeOption != 0;
    int32_t mask = 15;
    // A negative CMYK component means that the ink is unset. Bit i of the mask stands for
    // component i: components 0.5, -1, 0, -1 give 1 + 4 = 5. A component of 0 counts as set and
    // keeps its bit. A mask other than 15 turns overprint on whatever the option says, since the
    // unset inks must stay as they are underneath.
    if (k == PDFCSpace::kDeviceCMYK) {
        mask = 0;
        for (int32_t i = 0; i < 4; ++i)
            if (components_[i] >= 0)
                mask |= 1 << i;
        if (mask != 15)
            overprint = true;
        // With every ink unset the colour must paint nothing: 0 0 0 0 k knocks out under
        // overprint mode 0.
        if (mask == 0)
            modeOne = true;
    }
    ASFixed values[kMaxComponents];
    getFixedValues(values);
    ObjOutputState& st = context.state();
    ObjOutputColor& col = st.color[fill ? 0 : 1];
    char line[400];

    if (intent_ != ASAtomNull && !sameText(st.intent, atomTextOrNull(intent_))) {
        st.intent = atomTextOrNull(intent_);
        if (!buffer.putName(intent_, " ri\n"))
            return false;
    }
    bool& sideOverprint = fill ? st.fillOverprint : st.strokeOverprint;
    if (overprint != sideOverprint) {
        // Both sides are recorded together, because the state named below covers fill and stroke
        // at once.
        st.fillOverprint = st.strokeOverprint = overprint;
        if (!context.overprintStates({.overprint = true}))
            return false;
        if (!buffer.putName(context.overprintName(overprint), " gs\n"))
            return false;
    }
    if (modeOne != st.overprintMode1) {
        st.overprintMode1 = modeOne;
        if (!context.overprintStates({.overprintMode = true}))
            return false;
        if (!buffer.putName(context.overprintModeName(modeOne), " gs\n"))
            return false;
    }

    // Some inks are set and some are not: the colour goes out in a space made of the set inks
    // alone, so the others are not touched. Masks 0 and 15 stay with the plain k operator further
    // down.
    if (k == PDFCSpace::kDeviceCMYK && mask != 0 && mask != 15) {
        const char* subset = context.processSpace(mask);
        if (!subset)
            return false;
        if (!sameText(col.spaceName, subset)) {
            col.pattern = nullptr;
            col.spaceName = subset;
            col.cmyk = false;
            col.colorName = nullptr;
            if (!buffer.putName(subset, fill ? " cs\n" : " CS\n"))
                return false;
        }
        // Packs the set inks together in ink order, as the subset space has one component for
        // each: mask 5 writes values[0] and values[2], with m = 2.
        ASFixed set[4];
        int32_t m = 0;
        for (int32_t i = 0; i < 4; ++i)
            if (mask & (1 << i))
                set[m++] = values[i];
        col.count = m;
        for (int32_t i = 0; i < m; ++i)
            col.components[i] = set[i] / 65536.0;
        return writeValues(buffer, set, m) && buffer.Write(fill ? "scn\n" : "SCN\n");
    }

    const char* spaceText = atomTextOrNull(space_.name());
    const char* patternText = atomTextOrNull(pattern_);
    bool current = sameText(col.spaceName, spaceText) && sameText(col.pattern, patternText) &&
                   col.count == n;
    // Exact comparison works here: both sides are fixed values divided by 65536, a power of two,
    // which a double holds without rounding. 98304 gives 1.5 each time.
    for (int32_t i = 0; i < n && current; ++i)
        current = col.components[i] == values[i] / 65536.0;
    if (current)
        return true;

    col.spaceName = spaceText;
    col.cmyk = k == PDFCSpace::kDeviceCMYK;
    col.colorName = nullptr;
    col.pattern = patternText;
    col.count = n;
    for (int32_t i = 0; i < n; ++i)
        col.components[i] = values[i] / 65536.0;

    switch (k) {
    case PDFCSpace::kDeviceCMYK:
        if (mask == 0)
            return buffer.Write(fill ? "0 0 0 0 k\n" : "0 0 0 0 K\n");
        return writeValues(buffer, values, 4) && buffer.Write(fill ? "k\n" : "K\n");
    case PDFCSpace::kDeviceRGB:
        return writeValues(buffer, values, 3) && buffer.Write(fill ? "rg\n" : "RG\n");
    case PDFCSpace::kDeviceGray:
        return writeValues(buffer, values, 1) && buffer.Write(fill ? "g\n" : "G\n");
    // These spaces have no operator that sets space and values in one go. Selecting a space resets
    // the colour to its initial value, so cs has to come before the values.
    case PDFCSpace::kCalGray:
    case PDFCSpace::kCalRGB:
    case PDFCSpace::kLab:
        return buffer.putName(spaceText, fill ? " cs " : " CS ") && writeValues(buffer, values, n) &&
               buffer.Write(fill ? "sc\n" : "SC\n");
    // The index is taken straight from the component as a whole number, not from the fixed values,
    // and the text begins with a space because it follows the name directly.
    case PDFCSpace::kIndexed:
        std::snprintf(line, sizeof line, fill ? " cs %d sc\n" : " CS %d SC\n",
                      int(components_[0]));
        return buffer.putName(spaceText, line);
    case PDFCSpace::kPattern: {
        if (!buffer.putName(spaceText, fill ? " cs " : " CS "))
            return false;
        // Without a pattern name just the space is selected. With one, the values of the
        // underlying colour go before the name, the operand order scn expects.
        if (pattern_ == ASAtomNull || !patternText)
            return true;
        return writeValues(buffer, values, n) &&
               buffer.putName(patternText, fill ? " scn\n" : " SCN\n");
    }
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN:
    case PDFCSpace::kICCBased:
        return buffer.putName(spaceText, fill ? " cs " : " CS ") && writeValues(buffer, values, n) &&
               buffer.Write(fill ? "scn\n" : "SCN\n");
    default:
        return false;
    }
}
