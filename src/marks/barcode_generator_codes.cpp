// The symbols of the generators: linear element runs, EAN digits and add-ons, binary codes with
// triangles and bar colours, and 2D module matrices.
#include "marks/barcode_generator.h"

#include <cstring>
#include <memory>
#include <vector>

#include "marks/barcode_bitmap.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_binary.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_elements.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_writer.h"

// The builder reads the text into runs, and a text it rejects ends the drawing before a bar is
// written. The zero extra passed to drawRuns keeps guard runs as long as the others, all standing
// on the bottom of the art box.
bool BarcodeGeneratorLinear::drawCode(PDFTool&, int32_t, PDFContentBuf& buf, const char* text) {
    std::vector<BarcodeElementRun> runs;
    if (!BuildLinearElements(*data_, text, runs))
        return false;
    return drawRuns(buf, runs.data(), runs.size(), 0, art_[1]);
}

// Draws the main symbol from the left edge and the add-on, if there is one, back from the right
// edge. The distance run between them is never drawn: the gap is what the art box leaves.
bool BarcodeGeneratorEAN::drawCode(PDFTool&, int32_t, PDFContentBuf& buf, const char* text) {
    std::vector<BarcodeElementRun> runs;
    if (!BuildLinearElements(*data_, text, runs))
        return false;
    const BarcodeData& d = *data_;
    const double H = art_[3] - art_[1];
    double extra = 0, guardY = art_[1];
    // Guards are lengthened only when the text stands below (0) or above (1) the bars. With a font
    // size of 10 and the art box's bottom at 20, extra is 4: for text below, guardY drops to 16,
    // while for text above it stays at 20 and the length goes upwards.
    if (d.GetShowText() && (d.GetTextPosition() == 0 || d.GetTextPosition() == 1)) {
        extra = 0.4 * d.GetScaledFontSize();
        if (d.GetTextPosition() == 0)
            guardY = art_[1] - extra;
    }
    // The main symbol from the left edge; the add-on ends at the right edge.
    size_t main = 0;
    while (main < runs.size() && runs[main].kind != BarcodeElementRun::kAddOn)
        ++main;
    // With three main runs, the distance and then the add-on, the loop stops at 4 and this makes
    // it 3, so drawRuns gets runs 0 to 2 and the add-on loop starts at run 4.
    if (main > 0 && main < runs.size())
        --main; // the run before the add-on start is its distance
    if (!drawRuns(buf, runs.data(), main, extra, guardY))
        return false;
    // Only a symbol without an add-on gets here with main at the end, since the step back above
    // needs an add-on run.
    if (main == runs.size())
        return true;
    // The cast is unchecked: add-on runs may only come from data that are BarcodeDataEAN.
    const auto& ean = static_cast<const BarcodeDataEAN&>(d);
    const double mw = d.GetModuleWidth();
    const int n = ean.GetAddOnLength() == 2 ? 2 : 5;
    double y = art_[1], h = H;
    if (d.GetShowText()) {
        const double fs = d.GetScaledFontSize();
        const int p = ean.GetAddOnTextPosition(), tp = d.GetTextPosition();
        // Makes room for the add-on digits inside the art box when the main text is not on their
        // side. With a box from 0 to 50 and a font size of 10, the bars run from -4 to 42 and
        // drawAddOnText puts its baseline at 42.5 plus the text distance. When both texts stand on
        // the same side, the bars keep the full height.
        if (p == 1 && tp != 1) {
            h = H - 0.4 * fs;
            y = art_[1] - 0.4 * fs;
        } else if (p == 0 && tp == 1) {
            // The digits take the lowest font size of the box, and the bars reach 0.4 of it above
            // the top, level with the raised guards of the main symbol: 10 to 54 in the same box.
            y = art_[1] + fs;
            h = H - 0.6 * fs;
        } else if (p == 0 && (tp == 2 || tp == 3)) {
            y = art_[1] + fs;
            h = H - fs;
        }
    }
    // An add-on of n digits is 9n + 2 modules wide, 20 for two digits and 47 for five, so starting
    // this far left makes its last bar end on the right edge.
    double x = art_[2] - (9 * n + 2) * mw;
    // Nothing in the loop moves x: each run begins where drawRun, which takes x by reference, left
    // it.
    for (size_t i = main + 1; i < runs.size(); ++i) {
        const BarcodeElementRun& r = runs[i];
        if (!drawRun(buf, int(r.widths.size()), r.widths.data(), r.firstIsBar, h, x, y))
            return false;
    }
    return true;
}

// For text above or below, every digit is placed on its own, on the module grid of the bars it
// belongs to. Text at the side (2 or 3) is one ordinary block, so the base class draws it.
bool BarcodeGeneratorEAN::drawText(PDFTool& tool, int32_t page, PDFContentBuf& buf) {
    BarcodeData& d = *data_;
    const int tp = d.GetTextPosition();
    if (tp == 2 || tp == 3)
        return BarcodeGenerator::drawText(tool, page, buf) && drawAddOnText(tool, page, buf);
    if (!buf.ensureRoom(1024) || !addFontResource(tool, page, "bf"))
        return false;
    const double fs = d.GetScaledFontSize(), c = d.GetFont().GetCapHeight(fs);
    const double w = d.GetModuleWidth(), dt = d.GetTextDistance();
    const double x0 = art_[0], y0 = art_[1], x1 = art_[2], y1 = art_[3];
    // Centres the cap height in a line one font size high, on either side of the bars. For size
    // 10, cap height 7 and distance 1 the baseline is 2.5 above the top edge or 9.5 below the
    // bottom edge, which leaves the same gap of 2.5 to the bars.
    const double y = tp == 1 ? y1 + (fs - c) / 2 + dt : y0 - (c + fs) / 2 - dt;
    const std::string t = d.GetContent();
    const int type = d.GetType();
    // The font is selected at size 1 and each digit's text matrix carries the real size, so
    // smaller outer digits need no second Tf.
    if (!print(buf, 1024, "BT 0 Tr\n") || !print(buf, 1024, "/bf 1 Tf\n"))
        return false;
    // Content with fewer digits than the type needs fails here and with it the whole text.
    auto digit = [&](size_t i, double x, double size) {
        return i < t.size() &&
               print(buf, 1024, "%.2lf 0 0 %.2lf %.2lf %.2lf Tm (%c) Tj\n", size, size, x, y, t[i]);
    };
    bool ok = true;
    // Thirteen digits: the first stands left of the bars, the next six start at modules 4, 11 and
    // so on to 39, the last six at 50 to 85. Module 50 is 3 for the guard, 42 for six digits and 5
    // for the centre.
    if (type == 1) {
        ok = digit(0, x0 - 7 * w, fs);
        for (int k = 0; k < 6 && ok; ++k)
            ok = digit(size_t(1 + k), x0 + 4 * w + 7 * w * k, fs);
        for (int k = 0; k < 6 && ok; ++k)
            ok = digit(size_t(7 + k), x0 + 50 * w + 7 * w * k, fs);
    } else if (type == 0) {
        // Eight digits in two groups of four; the second starts at module 36, after 3 + 28 + 5
        // modules.
        for (int k = 0; k < 4 && ok; ++k)
            ok = digit(size_t(k), x0 + 4 * w + 7 * w * k, fs);
        for (int k = 0; k < 4 && ok; ++k)
            ok = digit(size_t(4 + k), x0 + 36 * w + 7 * w * k, fs);
    } else if (type == 2) {
        // Twelve digits: the first and last stand outside the bars at three quarters of the size.
        // The first inner group starts one digit width later, at module 11, beyond the bars of the
        // outer digit.
        ok = digit(0, x0 - 6 * w, 0.75 * fs);
        for (int k = 0; k < 5 && ok; ++k)
            ok = digit(size_t(1 + k), x0 + 11 * w + 7 * w * k, fs);
        for (int k = 0; k < 5 && ok; ++k)
            ok = digit(size_t(6 + k), x0 + 50 * w + 7 * w * k, fs);
        ok = ok && digit(11, x1 + 2 * w, 0.75 * fs);
    } else {
        ok = digit(0, x0 - 6 * w, 0.75 * fs);
        for (int k = 0; k < 6 && ok; ++k)
            ok = digit(size_t(1 + k), x0 + 4 * w + 7 * w * k, fs);
        ok = ok && digit(7, x1 + 2 * w, 0.75 * fs);
    }
    if (!ok || !print(buf, 16, "ET\n"))
        return false;
    return drawAddOnText(tool, page, buf);
}

// Succeeds without drawing when there is no add-on, so drawText can call it for every symbol. It
// opens its own text object and therefore has to follow the ET of the main text.
bool BarcodeGeneratorEAN::drawAddOnText(PDFTool& tool, int32_t page, PDFContentBuf& buf) {
    const auto& d = static_cast<const BarcodeDataEAN&>(*data_);
    const char* addOn = d.GetAddOnText();
    if (!addOn || !*addOn)
        return true;
    if (!buf.ensureRoom(1024) || !addFontResource(tool, page, "bf"))
        return false;
    // Text still holding a placeholder is laid out as five zeros.
    const std::string a = ContainsPlaceholderStart(addOn) ? "00000" : addOn;
    const int n = int(a.size());
    const double fs = d.GetScaledFontSize(), c = d.GetFont().GetCapHeight(fs);
    const double mw = d.GetModuleWidth(), dt = d.GetTextDistance();
    const double x0 = art_[0], y0 = art_[1], x1 = art_[2], y1 = art_[3];
    const int p = d.GetAddOnTextPosition(), tp = d.GetTextPosition();
    if (!print(buf, 1024, "BT 0 Tr\n") || !print(buf, 1024, "/bf 1 Tf\n"))
        return false;
    if (p == 0 || p == 1) {
        double y;
        if (p == 1)
            y = dt + (tp == 1 ? (fs - c) / 2 + y1 : y1 - 0.75 * fs);
        else
            y = (tp != 0 ? (fs - c) / 2 + y0 : y0 - (c + fs) / 2) - dt;
        // This is four modules to the right of where drawCode starts the bars (9n + 2 from the
        // edge), and each digit follows nine modules after the last.
        double x = x1 - (9 * n - 2) * mw;
        for (int i = 0; i < n; ++i, x += 9 * mw)
            if (!print(buf, 1024, "%.2lf 0 0 %.2lf %.2lf %.2lf Tm (%c) Tj\n", fs, fs, x, y,
                       a[size_t(i)]))
                return false;
    } else {
        const double e = d.GetEffectiveTextDistance();
        const double x = p == 3 ? x1 + e : x0 - e - d.GetFont().GetTextWidth(fs, a.c_str(), 0, 1.2);
        double y = y0 + (y1 - y0 - c) / 2;
        // With the main text on the same side, the add-on text moves one line down to keep clear
        // of it.
        if (tp == p)
            y -= fs;
        char str[64];
        const size_t len =
            pdfWriteString(a.data(), a.size(), str, sizeof str, HexString::WhenNeeded);
        if (!print(buf, 1024, "%.2lf 0 0 %.2lf %.2lf %.2lf Tm\n", fs, fs, x, y) ||
            !buf.Write(str, int(len)) || !buf.Write(" Tj\n"))
            return false;
    }
    return print(buf, 16, "ET\n");
}

// Each triangle has legs as long as the bar height and its upright edge towards the bars. It is
// filled in the colour in force, so it must be drawn before drawCode switches colours.
bool BarcodeGeneratorBinary::drawTriangles(PDFContentBuf& buf) {
    const double x0 = art_[0], y0 = art_[1], x1 = art_[2], y1 = art_[3], H = y1 - y0;
    if (data_->GetBinaryOption1() && !(print(buf, 512, "%.3lf %.3lf m\n", x0, y0) &&
                                       print(buf, 512, "%.3lf %.3lf l\n", x0 + H, y0) &&
                                       print(buf, 512, "%.3lf %.3lf l h f\n", x0 + H, y1)))
        return false;
    if (data_->GetBinaryOption2() && !(print(buf, 512, "%.3lf %.3lf m\n", x1, y0) &&
                                       print(buf, 512, "%.3lf %.3lf l\n", x1 - H, y0) &&
                                       print(buf, 512, "%.3lf %.3lf l h f\n", x1 - H, y1)))
        return false;
    return true;
}

bool BarcodeGeneratorBinary::drawCode(PDFTool& tool, int32_t page, PDFContentBuf& buf,
                                      const char*) {
    std::vector<BarcodeElementRun> runs;
    if (!drawTriangles(buf) || !BuildLinearElements(*data_, nullptr, runs))
        return false;
    const BarcodeData& d = *data_;
    const double H = art_[3] - art_[1];
    // A left triangle is as wide as the bars are high: with a height of 20 and a binary value of
    // 3, the first bar starts 23 from the left edge.
    double x = art_[0] + (d.GetBinaryOption1() ? H + d.GetBinaryValue() : 0);
    const bool multi = d.CountBarColors() > 0;
    const bool eberle = d.GetType() == 18;
    // Saving the state keeps the colours of single bars from reaching the text drawn afterwards.
    if (multi && !print(buf, 2, "q\n"))
        return false;
    // Counts on the content already being in the general bar colour. A colour is written only
    // where it changes: with general colour A and bars A, B, B, A that is at the second and the
    // fourth bar.
    MarkColor current = d.GetBarColor();
    for (size_t i = 0; i < runs.size(); ++i) {
        const int bar = int(i); // Eberle: run 0 is the reference bar
        if (multi) {
            const MarkColor& c = d.GetBarColorAt(bar);
            if (!c.IsEqual(current)) {
                char name[16];
                std::snprintf(name, sizeof name, "cl%d", eberle ? bar : bar + 1);
                if (!enterColor(tool, page, buf, c, name, {.fill = true, .stroke = true}))
                    return false;
                current = c;
            }
        }
        const BarcodeElementRun& r = runs[i];
        // Set anew for each run, as drawRun takes y by reference; track 0 is the lower half, 1 the
        // upper, and other values take the full height.
        double y = art_[1], h = H;
        if (r.track == 0) {
            h = H / 2;
        } else if (r.track == 1) {
            y += H / 2;
            h = H / 2;
        }
        if (!drawRun(buf, int(r.widths.size()), r.widths.data(), r.firstIsBar, h, x, y))
            return false;
    }
    return !multi || print(buf, 2, "Q\n");
}

// Neighbouring set modules of a row become one rectangle, which saves operators and leaves no
// seams between them. A row 1 1 0 1 gives one rectangle two modules wide and one a single module
// wide at the fourth place.
bool BarcodeGenerator2D::drawCode(PDFTool&, int32_t, PDFContentBuf& buf, const char*) {
    std::unique_ptr<BarcodeBitmap> m(data_->CreateModuleMatrix());
    if (!m)
        return false;
    const double mw = data_->GetModuleWidth();
    // Row 0 is the top row. y is lowered before a row is drawn and so is its bottom edge: with the
    // top at 100 and modules of 2, the first row sits at 98.
    double y = art_[3];
    for (int r = 0; r < m->height(); ++r) {
        y -= mw;
        for (int i = 0; i < m->width();) {
            if (!m->Get(i, r)) {
                ++i;
                continue;
            }
            int j = i;
            while (j < m->width() && m->Get(j, r))
                ++j;
            // Room before every rectangle: a large matrix writes far more than the buffer.
            if (!fillRect(buf, art_[0] + i * mw, y, (j - i) * mw, mw))
                return false;
            // j is beyond i here because module i was set, so the row always advances.
            i = j;
        }
    }
    return true;
}
