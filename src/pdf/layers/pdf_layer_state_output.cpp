// The state output of the layers: each layer writes the operators that put its own state parts
// into effect where they differ from the output state, and updates the output state.
#include "pdf/layers/pdf_layer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/fixed_point.h"
#include "base/obj_trfm.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// Colour components keep five decimals: three (0.0005 steps) shifted colours by up to two
// levels once converted to CMYK; five hold every 16.16 value to within its own step.
constexpr int kColourDecimals = 5;

// Compares bit patterns, so a matrix holding -0.0 or tiny rounding noise does not count as
// identity. Where the answer picks a shortcut, a miss only costs the full computation.
bool isIdentity(const double m[6]) {
    return std::memcmp(m, kIdentityMatrix, sizeof kIdentityMatrix) == 0;
}

// m x inverse(c), or m itself when c is the identity; a singular c stands for its inverse.
void relativeMatrix(double out[6], const double m[6], const double c[6]) {
    // The cm operator puts its operand in front of the current matrix, so the operand that leads
    // from c to m is m x inverse(c). With c = [2 0 0 2 10 10] and m = [2 0 0 2 30 10], the inverse
    // is [0.5 0 0 0.5 -5 -5] and the result [1 0 0 1 10 0]: a shift of 20 on the page is 10 in the
    // doubled units of c.
    if (isIdentity(c)) {
        std::memcpy(out, m, 6 * sizeof(double));
        return;
    }
    double inv[6];
    std::memcpy(inv, c, sizeof inv);
    InvertMatrixChecked(inv);
    MultiplyMatrixReversed(out, inv, m);
}

bool writeCm(PDFContentBuf& buf, const double m[6]) {
    return buf.putDoubles(m, 6, 8) && buf.Write("cm\n");
}

// The key under which the dictionary holds obj, or a new "<prefix>N" key it is entered under.
ASAtom resourceKeyFor(CosObj dict, CosObj obj, const char* prefix) {
    CosObj found;
    ASAtom key = pdfDictKeyOfValue(dict, obj, &found);
    if (key == ASAtomNull) {
        int counter = 1;
        key = pdfUniqueKey(dict, prefix, counter);
        CosDictPut(dict, key, obj);
    }
    return key;
}

// The result need not be a dictionary: resources of another type give a null object, and without
// create a missing category is not added. Callers therefore test the type before they use it.
CosObj categoryDict(CosObj resources, const char* key, bool create) {
    if (CosObjGetType(resources) != CosDict)
        return CosNewNull();
    if (create)
        return pdfDictGetOrNewDict(CosObjGetDoc(resources), resources, ASAtomFromString(key),
                                   {.sizeHint = 4});
    return CosDictGetKeyString(resources, key);
}

} // namespace

bool PDFLayer::writeState(WriteContext& ctx) {
    PDFGState& out = ctx.output->current();
    // A marker with a layer before it passes its state on to the next layer and then gives it up;
    // dropping first would leave nothing to pass on. A marker at the very start keeps its parts
    // and writes them below.
    if (isMarker() && previous) {
        if (next)
            next->takeStateParts(this, TextPart::Left);
        dropStateParts(false);
    }
    bool ok = true;
    if (parts().ext && parts().ext->hasSoftMask()) {
        // Text parameters outlive ET, so a short text object is enough to put the layer's text
        // state, or a fresh one if none is found, into effect before the gs operator that sets the
        // mask. BT starts with identity text matrices, and the output state has to be reset to
        // match before the difference is written.
        if (parts().ext->softMaskHasFonts() && !out.text.hasDefaultParams()) {
            ok = ctx.buffer->Write("BT ");
            out.text.resetMatrices();
            const PDFTextState* t = findTextState();
            PDFTextState fresh;
            ok = ok && out.text.write(*ctx.buffer, t ? *t : fresh, {.renderMode = true}) &&
                 ctx.buffer->Write("ET\n");
        }
        // A mask dictionary is set with the line state at its defaults, so a differing output line
        // state is first written back to them. That changes the output for this layer too: if it
        // has no line part of its own, it takes over the one found for it, because writeLineState
        // writes nothing without a part.
        if (CosObjGetType(parts().ext->object(PDFGSExtParams::kSMask)) == CosDict &&
            !out.line.isDefault()) {
            PDFLineState def;
            ok = out.line.write(*ctx.buffer, &def) && ok;
            if (!parts().line)
                setLineState(findLineState(), PDFLayer::OwnPart::IfGiven);
        }
    }
    if (!ok)
        return false;
    // A soft mask is placed by the matrix in force when gs runs. For an identity mask matrix, gs
    // goes out before the layer's own cm: with the output still at identity and a layer matrix
    // that doubles, this gives gs and then one cm. The other order would need two more cm
    // operators to undo and redo the doubling around gs.
    const bool gsFirst = parts().ext &&
                         CosObjGetType(parts().ext->object(PDFGSExtParams::kSMask)) == CosDict &&
                         isIdentity(parts().ext->softMaskMatrix());
    if (gsFirst) {
        if (!writeGSExtParams(ctx) || !writeMatrix(ctx))
            return false;
    } else if (!writeMatrix(ctx) || !writeGSExtParams(ctx)) {
        return false;
    }
    // The line state comes after the extended parameters, as it has to replace the defaults that
    // may have been written for the mask above. Colours are written for both sides.
    return writeLineState(ctx) && writeColorState(ctx, {.fill = true, .stroke = true});
}

bool PDFLayer::writeMatrix(WriteContext& ctx) {
    if (!parts().matrix)
        return true;
    PDFGState& out = ctx.output->current();
    const double* p = parts().matrix->data();
    // When the matrices are close enough, the output matrix keeps its old value instead of taking
    // the layer's. Later layers are then still measured against what the stream really contains,
    // and small deviations cannot add up unnoticed.
    if (isMatrixNear(p, out.matrix, 1e-4, 1e-4))
        return true;
    double m[6];
    // This needs the old output matrix, so it has to come before the copy that overwrites it.
    relativeMatrix(m, p, out.matrix);
    std::memcpy(out.matrix, p, sizeof out.matrix);
    return ctx.buffer->ensureRoom(200) && writeCm(*ctx.buffer, m);
}

bool PDFLayer::writeGSExtParams(WriteContext& ctx) {
    if (!ctx.buffer->ensureRoom(2000))
        return false;
    if (!parts().ext)
        return true;
    PDFGState& out = ctx.output->current();
    // Equal parameters need no output, except for a form that counts as transparent: its entries
    // are written even when the output state already matches.
    if (!(getKind() == kForm && isTransparent(BlendModes::Counted)) &&
        out.ext.isEqual(*parts().ext, {}))
        return true;
    CosObj gsDict = categoryDict(ctx.resources, "ExtGState", true);
    bool ok = true;
    if (CosObjGetType(gsDict) == CosDict) {
        bool wroteMatrix = false;
        const double* c = out.matrix;
        // The mask has to be set under its own matrix. If the output matrix differs, a cm leads to
        // the mask matrix before the gs operators and a second one leads back after them, so
        // out.matrix stays valid throughout. With an output matrix that doubles and an identity
        // mask matrix, the pair is a scale by 0.5 and then a scale by 2.
        if (CosObjGetType(parts().ext->object(PDFGSExtParams::kSMask)) == CosDict &&
            !isMatrixNear(parts().ext->softMaskMatrix(), c, 1e-4, 1e-4)) {
            double m[6];
            relativeMatrix(m, parts().ext->softMaskMatrix(), c);
            ok = writeCm(*ctx.buffer, m);
            wroteMatrix = true;
        }
        // Overprint values given without an entry of their own become a resource.
        const bool ownOP = CosObjGetType(parts().ext->object(PDFGSExtParams::kOP)) == CosBoolean &&
                           !(parts().ext->unsetMask() & PDFGSExtParams::kUnsetFillOverprint);
        const bool ownOPM =
            CosObjGetType(parts().ext->object(PDFGSExtParams::kOPM)) == CosInteger &&
            !(parts().ext->unsetMask() & PDFGSExtParams::kUnsetOPM);
        // Only overprint values that differ from the output lead to a new entry. The mode is
        // compared just as "is 1" or "is not 1", so 0 and 2 count as equal. The entry is applied
        // to the layer's part before the loop below, which then writes it like the others.
        if ((!ownOP && (parts().ext->fillOverprint != out.ext.fillOverprint ||
                        parts().ext->strokeOverprint != out.ext.strokeOverprint)) ||
            (!ownOPM && ((parts().ext->overprintMode == 1) != (out.ext.overprintMode == 1)))) {
            const ASAtom key = makeOverprintExtGState(
                ctx.resources, gsDict, parts().ext->fillOverprint, parts().ext->strokeOverprint,
                parts().ext->overprintMode == 1);
            editParts().ext.edit()->apply(key, CosDictGet(gsDict, key), nullptr);
        }
        for (int i = 0; i < parts().ext->appliedCount() && ok; ++i) {
            ASAtom name = parts().ext->appliedName(i);
            CosObj dict = parts().ext->applied(i);
            // A name bound to another object would draw with that one: such an entry is
            // entered afresh like an unnamed one.
            if (name == ASAtomNull || !pdfObjEqual(CosDictGet(gsDict, name), dict)) {
                name = resourceKeyFor(gsDict, dict, "gx");
                // The new name is kept in the part, so the next write into the same resources
                // finds the entry by name.
                editParts().ext.edit()->setAppliedName(i, name);
            }
            const char* text = pdfNameString(name);
            ok = ctx.buffer->Write("/") && ctx.buffer->Write(text ? text : "") &&
                 ctx.buffer->Write(" gs\n");
        }
        if (wroteMatrix && ok) {
            double m[6];
            relativeMatrix(m, c, parts().ext->softMaskMatrix());
            ok = writeCm(*ctx.buffer, m);
        }
    }
    out.ext = *parts().ext;
    out.takeExtGStateValues();
    return ok;
}

bool PDFLayer::writeLineState(WriteContext& ctx) {
    if (!parts().line)
        return true;
    return ctx.output->current().line.write(*ctx.buffer, parts().line.get());
}

// Not called by writeState, so text state is written only where a caller asks for it. The caller
// also chooses whether the text matrix is included; the render mode is always requested.
bool PDFLayer::writeTextState(WriteContext& ctx, TextMatrix matrix) {
    if (!parts().text)
        return true;
    return ctx.output->current().text.write(
        *ctx.buffer, *parts().text, {.matrix = matrix == TextMatrix::Written, .renderMode = true});
}

namespace {

// The device operators are indexed directly by the space kind, where 0 is CMYK, 1 is RGB and 2 is
// gray, so their order must follow those values. They carry their own line end because they close
// the line; the other operators are joined with names and operands first.
struct ColourOps {
    const char* device[3]; // k, rg, g
    const char* cs;
    const char* sc;
    const char* scn;
};

const ColourOps kFillOps = {{"k\n", "rg\n", "g\n"}, "cs", "sc", "scn"};
const ColourOps kStrokeOps = {{"K\n", "RG\n", "G\n"}, "CS", "SC", "SCN"};

// Device spaces need no resource, so kind and component count settle it. For the others the name
// counts as well, since the name is what the stream refers to: the same object under two names is
// treated as a change.
bool sameSpace(PDFCSpace& a, PDFCSpace& b) {
    if (a.kind() != b.kind() || a.components() != b.components())
        return false;
    if (a.isDevice())
        return true;
    return a.name() == b.name() && CosObjEqual(a.object(), b.object());
}

// Writes one side (fill or stroke). 1 written or nothing to write, 0 skipped, -1 failure.
int writeColour(PDFContentBuf& buf, CosObj resources, CosObj csDict, PDFCSpace& space,
                const ASFixed* values, ASAtom pattern, PDFCSpace& outSpace, ASFixed* outValues,
                ASAtom& outPattern, bool stale, const ColourOps& ops) {
    const int n = std::min(space.components(), 32);
    // A stale side is written even if its values match, because the output has no valid colour
    // there to compare with. The max keeps a negative component count from becoming a huge byte
    // count.
    const bool differs = stale || !sameSpace(space, outSpace) || pattern != outPattern ||
                         std::memcmp(values, outValues, sizeof(ASFixed) * std::max(n, 0)) != 0;
    if (!differs)
        return 1;
    const ASInt32 kind = space.kind();
    if (kind > 10)
        return -1;
    bool writable = space.isDevice();
    if (kind == PDFCSpace::kPattern) {
        // Patterns are only looked up, never added: just the name is at hand here, not the pattern
        // object, so a name the resources do not know makes the colour unwritable.
        CosObj patterns = categoryDict(resources, "Pattern", false);
        writable = pattern != ASAtomNull && CosObjGetType(patterns) == CosDict &&
                   CosDictKnown(patterns, pattern);
        // An uncoloured pattern's space array must be in the resources too.
        if (writable && CosObjGetType(space.object()) == CosArray) {
            if (CosObjGetType(csDict) != CosDict)
                writable = false;
            else if (space.name() == ASAtomNull ||
                     !pdfObjEqual(CosDictGet(csDict, space.name()), space.object()))
                space.setName(resourceKeyFor(csDict, space.object(), "cx"));
        }
    } else if (!writable && CosObjGetType(csDict) == CosDict) {
        if (space.name() != ASAtomNull && CosObjGetType(space.object()) == CosNull) {
            writable = true; // a family name such as /Pattern or a device name
        } else {
            // Unnamed, or the name now means another object: drawing under that name would
            // paint in the wrong space.
            if (space.name() == ASAtomNull ||
                !pdfObjEqual(CosDictGet(csDict, space.name()), space.object()))
                space.setName(resourceKeyFor(csDict, space.object(), "cx"));
            writable = true;
        }
    }
    // A colour that cannot be written at all would leave the object in a stale colour.
    if (!writable)
        return -1;
    // Recorded only once the colour is known to be writable, and after any renaming, so that the
    // output state holds the name that actually goes into the stream. sameSpace depends on that
    // name for the next colour.
    outSpace.CopyFrom(space);
    std::memcpy(outValues, values, sizeof(ASFixed) * std::max(n, 0));
    outPattern = pattern;
    const char* name = pdfNameString(space.name());
    const std::string spaceName = name ? name : "";
    bool ok = true;
    switch (kind) {
    case PDFCSpace::kDeviceCMYK:
    case PDFCSpace::kDeviceRGB:
    case PDFCSpace::kDeviceGray:
        // The operand count follows from the kind, not from n. RGB values of 65536, 32768 and 0 go
        // out as 1, 0.5 and 0 before rg.
        ok = buf.putFixedArray(values, kind == 0 ? 4 : (kind == 1 ? 3 : 1), kColourDecimals) &&
             buf.Write(ops.device[kind]);
        break;
    case PDFCSpace::kIndexed: {
        // The index is a 16.16 value but the operand must be an integer. Rounding matters: 196600
        // / 65536 is 2.9999, which gives 3, where cutting off would pick entry 2.
        char text[64];
        std::snprintf(text, sizeof text, " %s %d %s\n", ops.cs,
                      static_cast<int>(std::lround(values[0] / 65536.0)), ops.sc);
        ok = buf.Write("/") && buf.Write(spaceName.c_str()) && buf.Write(text);
        break;
    }
    case PDFCSpace::kPattern: {
        const char* pn = nullptr;
        ok = buf.Write("/") && buf.Write(spaceName.c_str()) && buf.Write(" ") &&
             buf.Write(ops.cs) && buf.Write(" ");
        if (pattern != ASAtomNull) {
            // The operands of scn are the colour components of an uncoloured pattern first, then
            // the pattern name.
            ok = ok && buf.putFixedArray(values, n, kColourDecimals);
            pn = pdfNameString(pattern);
            ok = ok && buf.Write("/") && buf.Write(pn ? pn : "") && buf.Write(" ") &&
                 buf.Write(ops.scn) && buf.Write("\n");
        }
        break;
    }
    // Separation and the kinds numbered above it take scn, since sc is not defined for spaces such
    // as Separation and DeviceN.
    default:
        ok = buf.Write("/") && buf.Write(spaceName.c_str()) && buf.Write(" ") &&
             buf.Write(ops.cs) && buf.Write(" ") && buf.putFixedArray(values, n, kColourDecimals) &&
             buf.Write(kind >= PDFCSpace::kSeparation ? ops.scn : ops.sc) && buf.Write("\n");
        break;
    }
    return ok ? 1 : -1;
}

} // namespace

bool PDFLayer::writeColorState(WriteContext& ctx, PaintSides sides) {
    const bool fill = sides.fill, stroke = sides.stroke;
    if (!ctx.buffer->ensureRoom(500))
        return false;
    if (!parts().color)
        return true;
    PDFColorState& o = ctx.output->current().color;
    const PDFColorState& c = *parts().color;
    // A space without a name, or whose name may be bound elsewhere, may need a new entry.
    auto needsEntry = [](const PDFCSpace& s) {
        return !s.isDevice() && CosObjGetType(s.object()) != CosNull;
    };
    // The ColorSpace dictionary is created only if a side about to be written may have to enter a
    // space in it; otherwise an existing one is merely looked up.
    const bool needDict =
        (fill && needsEntry(c.fillSpace)) || (stroke && needsEntry(c.strokeSpace));
    CosObj csDict = categoryDict(ctx.resources, "ColorSpace", needDict);
    // The spaces are written from copies: the part may be shared with other layers, and only a
    // new resource name is kept in this layer's own part.
    if (fill && !(c.unsetMask & PDFColorState::kUnsetFill)) {
        PDFCSpace space(c.fillSpace);
        const int r = writeColour(*ctx.buffer, ctx.resources, csDict, space, c.fill.values().data(),
                                  c.fillPattern, o.fillSpace, o.fill, o.fillPattern,
                                  o.unsetMask & PDFColorState::kUnsetFill, kFillOps);
        // A changed name means that the space was entered in, or found again in, the resources
        // under another key. Keeping it spares the next write the search.
        if (space.name() != c.fillSpace.name())
            editParts().color.edit()->fillSpace.setName(space.name());
        if (r < 0)
            return false;
        // The output now has a known fill colour, so the next layer can be compared by value and
        // skip an equal one.
        if (r > 0)
            o.unsetMask &= ~PDFColorState::kUnsetFill;
    }
    if (stroke && !(c.unsetMask & PDFColorState::kUnsetStroke)) {
        PDFCSpace space(c.strokeSpace);
        const int r =
            writeColour(*ctx.buffer, ctx.resources, csDict, space, c.stroke.values().data(),
                        c.strokePattern, o.strokeSpace, o.stroke, o.strokePattern,
                        o.unsetMask & PDFColorState::kUnsetStroke, kStrokeOps);
        if (space.name() != c.strokeSpace.name())
            editParts().color.edit()->strokeSpace.setName(space.name());
        if (r < 0)
            return false;
        if (r > 0)
            o.unsetMask &= ~PDFColorState::kUnsetStroke;
    }
    // The intent is written if the layer gives one and the output either has another or has none
    // set yet.
    if (!(c.unsetMask & PDFColorState::kUnsetIntent) && c.intent != ASAtomNull &&
        (c.intent != o.intent || (o.unsetMask & PDFColorState::kUnsetIntent))) {
        o.setIntent(c.intent);
        o.unsetMask &= ~PDFColorState::kUnsetIntent;
        const char* name = pdfNameString(c.intent);
        return ctx.buffer->Write("/") && ctx.buffer->Write(name ? name : "") &&
               ctx.buffer->Write(" ri\n");
    }
    return true;
}

ASAtom makeOverprintExtGState(CosObj resources, CosObj gsDict, bool fillOverprint,
                              bool strokeOverprint, bool opm1) {
    for (const PDFEntry& e : pdfEntries(gsDict)) {
        CosObj d = e.value;
        // Only a dictionary of exactly the four keys op, OP, OPM and Type is reused. One with
        // further entries would change other parameters as well when applied.
        if (CosObjGetType(d) != CosDict || pdfDictSize(d) != 4)
            continue;
        CosObj op = CosDictGetKeyString(d, "op"), OP = CosDictGetKeyString(d, "OP");
        CosObj opm = CosDictGetKeyString(d, "OPM");
        if (CosObjGetType(op) != CosBoolean || CosObjGetType(OP) != CosBoolean ||
            CosObjGetType(opm) != CosInteger || !CosDictKnownKeyString(d, "Type"))
            continue;
        if (bool(CosBooleanValue(op)) == fillOverprint &&
            bool(CosBooleanValue(OP)) == strokeOverprint && (CosIntegerValue(opm) == 1) == opm1)
            return CosNameValue(e.key);
    }
    CosDoc doc = CosObjGetDoc(gsDict);
    CosObj d = CosNewDict(doc, true, 4);
    // Both op and OP are written, because OP alone would set overprinting for fills too.
    CosDictPutKeyString(d, "op", CosNewBoolean(doc, false, fillOverprint));
    CosDictPutKeyString(d, "OP", CosNewBoolean(doc, false, strokeOverprint));
    CosDictPutKeyString(d, "OPM", CosNewInteger(doc, false, opm1 ? 1 : 0));
    CosDictPutKeyString(d, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
    int counter = 1;
    const ASAtom key = pdfUniqueKey(gsDict, "op", counter);
    CosDictPut(gsDict, key, d);
    return key;
}
