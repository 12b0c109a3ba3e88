// The data of a finished sheet page: CIP3 presetting data and colorant data in its piece info,
// the merge of a back into its front, turned backs and the CFF2 die-line file.
#include "marks_replacer/pdf_sheet.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/any_info.h"
#include "infra/dbg_client.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// A PostScript string literal of at most 1000 bytes.
std::string cipLiteral(const char* text) {
    // Sized for the worst case, where each byte becomes a four-character octal escape, with room
    // left for the delimiters. The size follows the full length although at most 1000 bytes are
    // passed on, so the buffer is always large enough.
    const size_t n = std::strlen(text);
    std::vector<char> buffer(4 * n + 16);
    const size_t written = pdfWriteString(text, std::min<size_t>(n, 1000), buffer.data(),
                                          buffer.size(), HexString::WhenNeeded);
    return std::string(buffer.data(), written);
}

// A dictionary entry, or the null object when obj is no dictionary (missing piece info and
// records are no error).
CosObj cipGet(CosObj obj, const char* key) {
    return pdfIsDictOrStream(obj) ? pdfDictGet(obj, key) : CosNewNull();
}

// Decides which inks get a plate entry of their own. An ink without an alias passes on its output
// mode alone; one whose alias the table already contains is left out. The preview pages and the
// colorant order both use this test, so they list the same inks in the same table order.
bool cipIsSeparate(const SColTable& t, const SColor& ink) {
    if (ink.getOutput() != kOutputSeparate)
        return false;
    const char* alias = ink.getAlias();
    return !alias || !*alias || !t.contains(alias);
}

// Skips one character and the white space after it.
size_t cipPastMarker(const std::string& s, size_t at) {
    // Callers pass the index just behind a marker word, so the skipped character is normally the
    // line break and the result is the start of the next text. At the end of the string the index
    // comes back unchanged, which keeps later substr calls in range.
    if (at < s.size())
        ++at;
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n'))
        ++at;
    return at;
}

// Returns the page's PieceInfo dictionary itself, not a Private entry below it. With create set,
// an entry that is missing or of another type is replaced by a new dictionary; otherwise the
// caller gets the null object.
CosObj cipPrivate(CosObj page, bool create, CosDoc cos) {
    CosObj piece = cipGet(page, "PieceInfo");
    if (CosObjGetType(piece) != CosDict) {
        if (!create)
            return CosNewNull();
        piece = CosNewDict(cos, false, 2);
        pdfDictPut(page, "PieceInfo", piece);
    }
    return piece;
}

// The text goes in uncompressed: StreamBytes::Decoded says so, while the Filter entry names the
// compression of the stored stream.
CosObj cipFlateStream(CosDoc cos, const std::string& text) {
    CosObj attrs = CosNewDict(cos, false, 1);
    pdfDictPut(attrs, "Filter", CosNewName(cos, false, ASAtomFromString("FlateDecode")));
    return pdfNewStreamFromBytes(cos, text.data(), text.size(), StreamBytes::Decoded, attrs);
}

// The type test comes first so that the null object of a failed cipGet can be passed straight in.
// On failure out keeps its old content.
bool cipReadStream(CosObj stream, std::string& out) {
    std::vector<char> data;
    if (CosObjGetType(stream) != CosStream || !pdfReadStreamData(stream, data))
        return false;
    out.assign(data.begin(), data.end());
    return true;
}

} // namespace

// Works in one forward pass: pos marks the first input byte not yet copied. For each replaced
// value the text up to and including its key is copied, the new value is written and pos jumps to
// the " def" behind the old one, so "% /CIP3AdmJobName (Old) def" becomes "% /CIP3AdmJobName (New)
// def". False means an opened value or preview has no end; out then holds only a part and must be
// dropped.
bool PDFSheet::rewriteCIP3Text(const std::string& in, std::string& out, const char* jobName,
                               const char* jobCode, const char* customer, const char* sheetName,
                               const SColTable* inks) {
    out.clear();
    size_t pos = 0;
    // The order matters: each search starts at pos, so a key that stands in the text before one
    // already replaced is not found and keeps its value.
    const std::pair<const char*, const char*> admin[] = {{"% /CIP3AdmJobName ", jobName},
                                                         {"% /CIP3AdmJobCode ", jobCode},
                                                         {"% /CIP3AdmCustomer ", customer},
                                                         {"% /CIP3AdmSheetName ", sheetName}};
    for (const auto& [key, value] : admin) {
        const size_t at = in.find(key, pos);
        // An absent key or an empty new value leaves pos alone, so the old entry is copied later
        // with the text around it.
        if (at == std::string::npos || !value || !*value)
            continue;
        const size_t valueStart = at + std::strlen(key);
        const size_t def = in.find(" def", valueStart);
        if (def == std::string::npos)
            return false;
        out.append(in, pos, valueStart - pos);
        out += cipLiteral(value);
        pos = def;
    }
    if (inks) {
        const char* const kSeps = "% /CIP3AdmSeparationNames ";
        const size_t at = in.find(kSeps, pos);
        if (at != std::string::npos) {
            const size_t valueStart = at + std::strlen(kSeps);
            const size_t def = in.find(" def", valueStart);
            if (def == std::string::npos)
                return false;
            out.append(in, pos, valueStart - pos);
            // Gives for example "[ (A) (B) ]". The test here is narrower than for the preview
            // pages below: an ink needs an alias and a short plate name, so an ink without an
            // alias can have a preview page and yet no entry in this list.
            out += "[ ";
            for (int i = 0; i < inks->getCount(); ++i) {
                const SColor* ink = inks->at(i);
                if (ink->getOutput() == kOutputSeparate && ink->getAlias() && *ink->getAlias() &&
                    ink->isShortPlateName())
                    out += cipLiteral(ink->getAlias()) + " ";
            }
            out += "]";
            pos = def;
        }
        const char* const kBegin = "% CIP3BeginPreviewImage";
        const size_t begin = in.find(kBegin, pos);
        if (begin != std::string::npos) {
            // The begin marker is kept and everything from here to the end marker is replaced, so
            // separations already in the preview are dropped, not added to.
            const size_t copyEnd = cipPastMarker(in, begin + std::strlen(kBegin));
            const size_t end = in.find("% CIP3EndPreviewImage", copyEnd);
            if (end == std::string::npos)
                return false;
            out.append(in, pos, copyEnd - pos);
            int n = 0;
            for (int i = 0; i < inks->getCount(); ++i) {
                const SColor* ink = inks->at(i);
                if (!cipIsSeparate(*inks, *ink))
                    continue;
                char head[64];
                // Doubled percent signs are needed only in this format string: it yields "%
                // %%Page: 1". The strings appended below are not formatted and hold their percent
                // signs as they are to appear. The counter rises only for inks that are written,
                // so skipped inks leave no gap in the page numbers.
                std::snprintf(head, sizeof head, "%% \n%% %%%%Page: %d\n", ++n);
                out += head;
                const char* name = ink->getAlias() && *ink->getAlias() ? ink->getAlias()
                                                                        : ink->getName();
                const std::string literal = cipLiteral(name ? name : "");
                // Escaped as in a literal, without its parentheses.
                const std::string escaped =
                    literal.size() >= 2 && literal.front() == '(' ? literal.substr(1, literal.size() - 2)
                                                                  : literal;
                out += "% %%PlateColor: " + escaped + "\n";
                out += "% CIP3BeginSeparation\n% %%LMCIPInclude: XXXX\n% CIP3EndSeparation\n";
            }
            out += "% \n";
            pos = end;
        }
    }
    // Copies the rest from the last replacement on; if nothing matched, this is the entire input.
    out.append(in, pos, std::string::npos);
    return true;
}

// Rewrites presetting data that the page already carries; a page without it is left as it is and
// gives false. The file name entry and the TrimBox are set before the text is rewritten, so they
// stay changed even if the rewrite then fails.
bool PDFSheet::writeCIP3Data(int32_t n, const char* jobName, const char* jobCode,
                             const char* customer, const char* sheetName) {
    DBG_TRACE_SCOPE("PDFSheet::writeCIP3Data");
    if (!doc_)
        return false;
    bool written = false;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        const CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj cip3 = cipGet(cipGet(page.obj(), "PieceInfo"), "KRVS_CIP3");
        CosObj priv = cipGet(cip3, "Private");
        CosObj data = cipGet(priv, "KRVS_CIP3Data");
        std::string text;
        if (CosObjGetType(priv) == CosDict && cipReadStream(data, text)) {
            pdfDictRemove(priv, "KRVS_CIP3Orig");
            if (!getTargetPath().empty()) {
                std::string name = getTargetPath().getFileName().narrow();
                // Cuts a three-letter extension with its dot: "job1.pdf" leads to "% % CIP_File:
                // /job1 (CIP File)". Names under four characters stay whole, since the subtraction
                // would wrap around.
                if (name.size() >= 4)
                    name.resize(name.size() - 4);
                name = "% % CIP_File: /" + name + " (CIP File)";
                pdfDictPut(
                    priv, "KRVS_CIP3FileName",
                    CosNewString(cos, false, name.data(), static_cast<ASTArraySize>(name.size())));
            }
            // The paper box of the presetting data becomes the TrimBox when the page's TrimBox is
            // the sheet's whole media box.
            double trim[4];
            getPageBox(n, "TrimBox", trim);
            bool trimIsMedia = true;
            // Each side may differ by 0.1 units. A TrimBox that differs more was set on its own
            // account and is not overwritten.
            for (int i = 0; i < 4; ++i)
                trimIsMedia = trimIsMedia && std::fabs(trim[i] - mediaBox_[i]) <= 0.1;
            // Reads count numbers behind key; strtod skips the white space between them. On a
            // missing key or number v may be partly filled, so the box below is computed only when
            // all three calls succeed.
            const auto numbersAfter = [&](const char* key, int count, double* v) {
                const size_t at = text.find(key);
                if (at == std::string::npos)
                    return false;
                const char* p = text.c_str() + at + std::strlen(key);
                for (int i = 0; i < count; ++i) {
                    char* end = nullptr;
                    v[i] = std::strtod(p, &end);
                    if (end == p)
                        return false;
                    p = end;
                }
                return true;
            };
            double extent[2], paper[6], plate[6];
            if (trimIsMedia && numbersAfter("% /CIP3AdmPaperExtent [", 2, extent) &&
                numbersAfter("% /CIP3AdmPaperTrf [", 6, paper) &&
                numbersAfter("% /CIP3AdmPlateTrf [", 6, plate)) {
                // Elements 4 and 5 of each matrix are its shift; the other four are not used, so
                // rotation and scaling play no part. With extent 500 700, a paper shift of -20 -30
                // and a plate shift of -10 -5, the corner is 30 35 and the box 30 35 530 735.
                const double x0 = -paper[4] - plate[4];
                const double y0 = -paper[5] - plate[5];
                const double box[4] = {x0, y0, x0 + extent[0], y0 + extent[1]};
                // A box reaching more than 0.1 units beyond the media box is not used, and the
                // TrimBox stays as it was.
                if (box[0] >= mediaBox_[0] - 0.1 && box[1] >= mediaBox_[1] - 0.1 &&
                    box[2] <= mediaBox_[2] + 0.1 && box[3] <= mediaBox_[3] + 0.1)
                    setPageBox(n, "TrimBox", box);
            }
            std::string rewritten;
            if (rewriteCIP3Text(text, rewritten, jobName, jobCode, customer, sheetName,
                                inkTable_.get())) {
                pdfDictPut(priv, "KRVS_CIP3Data", cipFlateStream(cos, rewritten));
                written = true;
            }
        }
        return written;
    });
}

// Builds the KRVS_COLORANT entry from the ink table and puts it in the page's piece info. Unlike
// writeCIP3Data it needs nothing in place beforehand, as the piece info is created when missing.
bool PDFSheet::writeColorantInfo(int32_t n) {
    DBG_TRACE_SCOPE("PDFSheet::writeColorantInfo");
    if (!doc_ || !inkTable_ ||
        inkTable_->getCount() - inkTable_->countPlates(SColor::LPlates::Excluded) <= 0)
        return false;
    return hostFrame(false, [&] {
        PageHolder page(doc_, n);
        const CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj piece = cipPrivate(page.obj(), true, cos);
        CosObj colorant = CosNewDict(cos, false, 2);
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        ::localtime_r(&now, &t);
        char date[32];
        // Local time to the minute, without a zone. tm_year counts from 1900 and tm_mon from 0,
        // hence the two additions.
        std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min);
        pdfDictPutLettingGo(
            colorant, "LastModified",
            CosNewString(cos, false, date, static_cast<ASTArraySize>(std::strlen(date))));
        CosObj priv = CosNewDict(cos, false, 2);
        CosObj order = CosNewArray(cos, false, inkTable_->getCount());
        // Counts the names written, apart from i, so that skipped inks leave no holes in the
        // array.
        ASTArraySize k = 0;
        for (int i = 0; i < inkTable_->getCount(); ++i) {
            const SColor* ink = inkTable_->at(i);
            if (!cipIsSeparate(*inkTable_, *ink))
                continue;
            // The same choice as for the plate names in rewriteCIP3Text, so both places name a
            // plate alike.
            const char* name =
                ink->getAlias() && *ink->getAlias() ? ink->getAlias() : ink->getName();
            CosArrayPut(order, k++, CosNewName(cos, false, ASAtomFromString(name ? name : "")));
        }
        // Both entries hold the one list: written out twice alike, kept once until then.
        pdfDictPut(priv, "KRVS_ColorantOrder", order);
        pdfDictPutLettingGo(priv, "KRVS_ColorantNames", order);
        pdfDictPutLettingGo(colorant, "Private", priv);
        pdfDictPutLettingGo(piece, "KRVS_COLORANT", colorant);
        return true;
    });
}

// Moves the back section of the back page's data into the front page's stream. If either stream or
// a needed marker is missing, both pages stay unchanged and the result is false.
bool PDFSheet::mergeCIP3FrontBack(int32_t front, int32_t back) {
    DBG_TRACE_SCOPE("PDFSheet::mergeCIP3FrontBack");
    if (!doc_)
        return false;
    bool merged = false;
    return hostFrame(false, [&] {
        PageHolder frontPage(doc_, front);
        PageHolder backPage(doc_, back);
        const CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj frontPriv = cipGet(cipGet(cipGet(frontPage.obj(), "PieceInfo"), "KRVS_CIP3"),
                                      "Private");
        CosObj backPiece = cipGet(backPage.obj(), "PieceInfo");
        CosObj backPriv = cipGet(cipGet(backPiece, "KRVS_CIP3"), "Private");
        std::string f, b;
        if (cipReadStream(cipGet(frontPriv, "KRVS_CIP3Data"), f) &&
            cipReadStream(cipGet(backPriv, "KRVS_CIP3Data"), b)) {
            const size_t endFront = f.find("% CIP3EndFront");
            const size_t beginBack = b.find("% CIP3BeginBack");
            // A missing begin marker is passed on as npos, so the test of endBack below covers
            // both markers.
            const size_t endBack =
                beginBack == std::string::npos ? beginBack : b.find("% CIP3EndBack", beginBack);
            if (endFront != std::string::npos && endBack != std::string::npos) {
                const char* const kName = "% /CIP3AdmSheetName (";
                const size_t at = f.find(kName);
                if (at != std::string::npos) {
                    const size_t start = at + std::strlen(kName);
                    const size_t close = f.find(") def", start);
                    if (close != std::string::npos) {
                        const std::string name = f.substr(start, close - start);
                        // The merged sheet stands for both sides, so the side mark is dropped:
                        // "Sheet1#F" becomes "Sheet1". A name without a mark gets one for both:
                        // "Sheet1" becomes "Sheet1#FB".
                        const bool sided =
                            name.size() >= 2 && (name.compare(name.size() - 2, 2, "#F") == 0 ||
                                                 name.compare(name.size() - 2, 2, "#B") == 0);
                        f = f.substr(0, start) +
                            (sided ? name.substr(0, name.size() - 2) : name + "#FB") +
                            f.substr(close);
                    }
                }
                // Searched again because the new name moves the text behind it, by two characters
                // back or three forward. The positions in b still hold, as b is not changed.
                const size_t frontEnd = f.find("% CIP3EndFront");
                const size_t frontCut = cipPastMarker(f, frontEnd + std::strlen("% CIP3EndFront"));
                const size_t backCut = cipPastMarker(b, endBack + std::strlen("% CIP3EndBack"));
                // The back section goes directly behind the front's end marker, and what followed
                // that marker in the front data comes after it.
                std::string out = f.substr(0, frontCut) + "% \n" +
                                  b.substr(beginBack, backCut - beginBack) + f.substr(frontCut);
                pdfDictPut(frontPriv, "KRVS_CIP3Data", cipFlateStream(cos, out));
                // Removed only once the front holds both sections, so the back data is neither
                // lost nor present twice.
                pdfDictRemove(backPiece, "KRVS_CIP3");
                merged = true;
            }
        }
        return merged;
    });
}

// Finds the entry in the page's KRVS_Tools/Sheet array whose clip corner lies nearest to the same
// corner of the media box. Returns its Order and sets rotation; -1 with rotation 0 means no usable
// entry. Negative orders are skipped, so -1 cannot be mistaken for a real one.
int PDFSheet::placedOrderAtCorner(int32_t n, Corner corner, int& rotation) {
    rotation = 0;
    if (!doc_)
        return -1;
    int best = -1;
    return hostFrame(-1, [&] {
        PageHolder page(doc_, n);
        double media[4];
        getPageBox(n, "MediaBox", media);
        const double cx = corner.left ? media[0] : media[2];
        const double cy = corner.bottom ? media[1] : media[3];
        CosObj sheet = cipGet(cipGet(page.obj(), "KRVS_Tools"), "Sheet");
        if (CosObjGetType(sheet) == CosArray) {
            double bestDistance = 0;
            for (ASTArraySize i = 0; i < CosArrayLength(sheet); ++i) {
                CosObj entry = CosArrayGet(sheet, i);
                CosObj order = cipGet(entry, "Order");
                CosObj clip = cipGet(entry, "Clip");
                if (CosObjGetType(order) != CosInteger || CosIntegerValue(order) < 0 ||
                    CosObjGetType(clip) != CosArray || CosArrayLength(clip) != 4)
                    continue;
                double c[4];
                pdfGetNumberArray(clip, c);
                const double dx = (corner.left ? c[0] : c[2]) - cx;
                const double dy = (corner.bottom ? c[1] : c[3]) - cy;
                const double d = dx * dx + dy * dy;
                const int o = CosIntegerValue(order);
                // Distances are squared, and the margin of 1 applies to the squares. Within it the
                // lower order wins: with order 5 at 100, order 3 at 100.5 takes over, but order 7
                // at 99.5 does not. A clearly nearer entry wins whatever its order.
                if (best < 0 || d < bestDistance - 1 || (o < best && d < bestDistance + 1)) {
                    best = o;
                    bestDistance = d;
                    CosObj rotate = cipGet(entry, "Rotate");
                    rotation = CosObjGetType(rotate) == CosInteger ? CosIntegerValue(rotate) : 0;
                }
            }
        }
        return best;
    });
}

// Seen from behind, left and right change places, so the front's bottom left lies against the
// back's bottom right. If the orders there differ by one and the rotations do not count as turned,
// the back already fits and the result is false. Otherwise the back's top left is tried, the
// corner that a half turn brings to the bottom right.
bool PDFSheet::turnBackIfRotated(int32_t front, int32_t back) {
    DBG_TRACE_SCOPE("PDFSheet::turnBackIfRotated");
    int rf = 0, rg = 0, rh = 0;
    const int f = placedOrderAtCorner(front, {.left = true, .bottom = true}, rf);
    const int g = placedOrderAtCorner(back, {.left = false, .bottom = true}, rg);
    // Rotations of 0 and 180, 90 and 90, or 270 and 270 count as turned. 0 and 0, or 90 and 270,
    // do not: mirroring alone explains these.
    const auto turned = [](int a, int b) { return a + b == 180 || a + b == 540; };
    if (std::abs(f - g) == 1 && !turned(rf, rg))
        return false;
    const int h = placedOrderAtCorner(back, {.left = true, .bottom = false}, rh);
    if (std::abs(f - h) != 1 || !turned(rf, rh))
        return false;
    if (setPageRotate(back, 180))
        applyPageRotation(back, nullptr);
    return true;
}

// True also covers the cases with nothing to write: no ink table, or no ink whose name starts with
// "CFF2".
bool PDFSheet::writeCFF2(int32_t n) {
    DBG_TRACE_SCOPE("PDFSheet::writeCFF2");
    if (!inkTable_)
        return true;
    SColTable dieLines(inkTable_->getCount() + 1);
    for (int i = 0; i < inkTable_->getCount(); ++i) {
        const SColor* ink = inkTable_->at(i);
        if (!ink->getName() || std::strncmp(ink->getName(), "CFF2", 4) != 0)
            continue;
        // Works on a copy, so that a purpose set here does not reach the sheet's own ink table.
        std::unique_ptr<SColor> copy = ink->clone();
        if (copy->getPurpose() <= 100)
            copy->setPurpose(parseColorPurpose(copy->getName()));
        dieLines.add(std::move(copy));
    }
    if (dieLines.getCount() == 0)
        return true;
    // The file goes beside the target under the same name: "job.pdf" gives "job.cf2".
    FilePath file = getTargetPath();
    file.removeExtension();
    file.appendUtf8(".cf2");
    return writePageToFile(n, dieLines, file, 0.5, 0, nullptr);
}

// Handles only the last page, so the data of the front before it must already be complete when a
// back is finished. True means that presetting data or colorant data was written; the outcome of
// merging and turning is not reported.
bool PDFSheet::finishSheet(const char* jobName, const char* jobCode, const char* customer,
                           const char* sheetName) {
    DBG_TRACE_SCOPE("PDFSheet::finishSheet");
    const int32_t pages = numPages();
    if (pages <= 0)
        return false;
    const int32_t last = pages - 1;
    // Must run before the merge, which takes the rewritten text from this page and then removes
    // its KRVS_CIP3 entry. Each result has its own variable so that the colorant data is written
    // even when this call gives false.
    const bool cip3 = writeCIP3Data(last, jobName, jobCode, customer, sheetName);
    const bool colorants = writeColorantInfo(last);
    // By default even page indexes are fronts, so with two pages the last, index 1, is a back. The
    // first placed mark overrides this with its own side.
    bool front = last % 2 == 0;
    for (const std::unique_ptr<PlacedPDF>& p : placed_) {
        if (p->mark) {
            front = p->front;
            break;
        }
    }
    if (pages > 1 && !front) {
        mergeCIP3FrontBack(last - 1, last);
        // The whole target path is searched, so a folder name containing the tag also counts.
        if (getTargetPath().narrow().find("_B180_") != std::string::npos)
            turnBackIfRotated(last - 1, last);
    }
    return cip3 || colorants;
}
