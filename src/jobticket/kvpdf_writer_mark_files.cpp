// The marks generator's common frame: free file names taken by exclusive creation, the
// registry of the files the generator made (only those are ever deleted), one mark document
// per writer saved to its record's destination; the fixed printer's marks (cut, cut-block cut,
// fold, collating, sheet lay, register and pull lay marks); and the path conversion of the
// marks layer entry.
#include "jobticket/kvpdf_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "infra/dbg_client.h"
#include "jobticket/kv_pdf_tool.h"

using JDF::WString;

namespace {

// The alternate colour passed with each bar and ellipse: four components, the last at full and the
// other three at zero.
const double kMarkBlack[4] = {0, 0, 0, 1};

// Gives the UTF-8 bytes of a wide text. It serves both for paths handed to the system calls and
// for separation names handed to the drawing tool.
std::string narrowPath(const WString& w) {
    return w.getUTF8();
}

// Creates the file only when nothing of that name exists (a folder included).
bool createExclusively(const std::string& path) {
    // O_CREAT with O_EXCL makes the test and the creation one step, so two processes asking for
    // the same name cannot both get it. A separate existence test would leave a gap between the
    // two. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    // The empty file stays on disk as a placeholder and holds the name until the document is saved
    // there.
    return true;
}

} // namespace

// Remembers a file by its path together with device and inode, which deleteCreatedFile compares
// before it unlinks anything. A path that stat cannot reach leaves the registry as it was.
void KvPDF_Writer::registerCreatedFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return;
    for (CreatedFile& f : createdFiles_)
        if (f.path == path) {
            // A known path gets its identity refreshed instead of a second entry. Saving may put a
            // new inode under the same name, and with the old numbers deleteCreatedFile would take
            // the writer's own file for a foreign one.
            f.device = st.st_dev;
            f.inode = st.st_ino;
            return;
        }
    createdFiles_.push_back({path, st.st_dev, st.st_ino});
}

// Returns true only when the file was registered, is still the same regular file and could be
// unlinked. A path that is absent from disk or from the registry gives false and nothing is
// touched.
bool KvPDF_Writer::deleteCreatedFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    for (auto it = createdFiles_.begin(); it != createdFiles_.end(); ++it)
        if (it->path == path) {
            // Another file put in its place since is not ours to delete.
            if (it->device != st.st_dev || it->inode != st.st_ino || !S_ISREG(st.st_mode))
                return false;
            const bool removed = ::unlink(path.c_str()) == 0;
            // The entry goes whether or not unlink succeeded, so a second call for the same path
            // finds nothing and returns false. The result is taken before the erase because the
            // iterator is invalid afterwards.
            createdFiles_.erase(it);
            return removed;
        }
    return false;
}

// Reserves a file name on disk by creating it empty. False means the given name was taken as it
// stands. True comes with a numbered name written back into name, or after the last try, when name
// is unchanged.
bool KvPDF_Writer::RemoveFileAndSetupNewFileName(WString& name, ExistingFile existing) {
    constexpr const char* kName = "KvPDF_Writer::RemoveFileAndSetupNewFileName";
    DBG_TRACE_SCOPE(kName);
    const bool removeExisting = existing == ExistingFile::Removed;
    // One attempt at one name: create it, or with removal allowed delete the generator's own file
    // and create it anew. The second creation is exclusive too, since another process may take the
    // name between the unlink and the open.
    auto take = [&](const std::string& candidate) {
        if (createExclusively(candidate)) {
            registerCreatedFile(candidate);
            return true;
        }
        // Only a file the generator made itself may be replaced.
        if (removeExisting && deleteCreatedFile(candidate) && createExclusively(candidate)) {
            registerCreatedFile(candidate);
            return true;
        }
        return false;
    };
    // The numbered candidates are built from this first name, so they read "a.pdf.1", "a.pdf.2"
    // and not "a.pdf.1.2". The number follows the extension.
    const std::string base = narrowPath(name);
    if (take(base)) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Filename is ready to use: " << name);
        return false;
    }
    if (removeExisting)
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                  "Can't remove file. Possibly the file: " << name << " is in use...");
    for (int n = 1;;) {
        const std::string candidate = base + "." + std::to_string(n);
        // The counter moves on before the limits are tested, so n is one ahead of the candidate's
        // number from here. Candidate 1000 is the first to log the error, with n at 1001, and is
        // still tried. Candidate 5000 makes n 5001 and ends the loop untried, which leaves 4999 as
        // the last number attempted.
        ++n;
        if (n > 1000) {
            if (removeExisting)
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "Can't remove file. Possibly also the file: " << WString(candidate.c_str())
                                                                        << " is in use...");
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "Cannot determine unlocked file after " << n << " retries. Continue...");
            if (n > 5000) {
                DBG_TRACE(DBG::LEVEL_ERROR, kName,
                          "Cannot determine unlocked file after " << n << " retries. Giving up...");
                return true;
            }
        }
        if (take(candidate)) {
            name = WString(candidate.c_str());
            DBG_TRACE(DBG::LEVEL_TEST, kName, "Found unlocked file: " << name);
            return true;
        }
        if (removeExisting)
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "Can't remove file. Possibly also the file: " << WString(candidate.c_str())
                                                                    << " is in use...");
    }
}

// Runs the steps shared by the mark writers: open a document, let draw fill it, then finish it for
// the record. The record's localPath must already hold the destination. False means that the
// document could not be created or saved; an exception from draw is passed on after the host
// document is closed.
bool KvPDF_Writer::writeMarkDocument(ImpoFileRef* record, const char* scope, const char* startText,
                                     const std::function<void(KvPDFTool&)>& draw) {
    const WString destination(record->localPath.getPath());
    DBG_TRACE(DBG::LEVEL_INFO, scope, startText);
    const std::string target = narrowPath(destination);
    // With marksToFiles the tool is bound to the destination path. Otherwise the document lives in
    // the host, and each way out that does not hand it to the record has to close it there.
    std::unique_ptr<KvPDFTool> made = marksToFiles ? std::make_unique<KvPDFTool>("", target.c_str())
                                                   : KvPDFTool::newHostDocument();
    KvPDFTool& tool = *made;
    // Both the tool's own state and the document handle are tested before draw runs, because the
    // drawing helpers use the tool without checks of their own.
    if (!tool.ok() || !tool.getPDDoc()) {
        DBG_TRACE(DBG::LEVEL_ERROR, scope, "PDFTool create document failed!");
        if (!marksToFiles)
            KvPDFTool::closeWithHostDocument(made);
        return false;
    }
    try {
        draw(tool);
    } catch (...) {
        // A writer that stops (a list index out of range) leaves no host document behind.
        if (!marksToFiles)
            KvPDFTool::closeWithHostDocument(made);
        throw;
    }
    return finishMarkDocument(record, scope, tool);
}

// Ends a drawn document in one of two ways: saved to the record's path, or left open in the host
// with its handle in the record. In both cases the record then carries the page range. A failed
// save leaves the range untouched.
bool KvPDF_Writer::finishMarkDocument(ImpoFileRef* record, const char* scope, KvPDFTool& tool) {
    const WString destination(record->localPath.getPath());
    const std::string target = narrowPath(destination);
    if (marksToFiles) {
        // The result of the save and the state of the tool must both be good before the file
        // counts as written.
        if (!tool.save(0) || !tool.ok()) {
            // Nothing half-written stays: the placeholder the free name reserved goes too.
            deleteCreatedFile(target);
            DBG_TRACE(DBG::LEVEL_ERROR, scope, "Unable to save the mark document " << destination);
            return false;
        }
        // The name may have been registered when it was reserved; registering again picks up the
        // device and inode of the file as it is after the save.
        registerCreatedFile(target);
        DBG_TRACE(DBG::LEVEL_INFO, scope, "Saved to: " << destination);
    } else {
        // The document stays open in the host for the layer builder, which closes it once.
        KvPDFTool::closeHostDocument(record->documentHandle);
        // The handle the record held before has just been closed, so a record written twice does
        // not keep its first document open in the host.
        record->documentHandle = tool.getPDDoc();
    }
    // First and last page, counted from 0 and both included: a sheet lay mark with its two pages
    // gives 0 and 1, a register mark with four gives 0 and 3.
    record->spareInts[0] = 0;
    record->spareInts[1] = tool.numPages() - 1;
    return true;
}

namespace {

// One filled bar, line or frame in the separation, opaque black alternate.
void markRect(KvPDFTool& tool, int page, const std::string& separation, double x1, double y1,
              double x2, double y2, double width, double tint = 1.0) {
    // The callers pass a width of 0 for bars described by their area. For a stroke they pass two
    // corners with the same x or the same y and the line's thickness as width.
    const double r[4] = {x1, y1, x2, y2};
    tool.addRectToContents(page, separation.c_str(), kMarkBlack, r, tint, width, 0);
}

// Takes its corners in the same order as markRect, with the tint fixed at full.
void markEllipse(KvPDFTool& tool, int page, const std::string& separation, double x1, double y1,
                 double x2, double y2, double width) {
    const double r[4] = {x1, y1, x2, y2};
    tool.addEllipseToContents(page, separation.c_str(), kMarkBlack, r, 1.0, width, 0);
}

// Adds a page whose box starts at the origin and returns its index for the drawing calls. The
// argument after is the index of the page before it, or -1 for the first page.
int markPage(KvPDFTool& tool, double w, double h, int after) {
    const double box[4] = {0, 0, w, h};
    return tool.createPage(box, after);
}

} // namespace

// Draws the upright bar shared by the cut, cut-block cut and fold marks, which differ only in
// their trace texts. The page is 6 units wider than the bar and exactly as high. A width of 1 and
// a length of 20 give a page of 7 by 20 with the bar from x 3 to x 4.
bool KvPDF_Writer::writeBarMark(ImpoFileRef* record, const char* scope, const char* startText,
                                double width, double length, const WString& separation) {
    DBG_TRACE_SCOPE(scope);
    const std::string sep = narrowPath(separation);
    return writeMarkDocument(record, scope, startText, [&](KvPDFTool& tool) {
        const int page = markPage(tool, width + 6, length, -1);
        markRect(tool, page, sep, 3, 0, width + 3, length, 0);
    });
}

bool KvPDF_Writer::CreateCutMark(ImpoFileRef* record, double width, double length,
                                 WString separation) {
    return writeBarMark(record, "KvPDF_Writer::CreateCutMark", "Creating Cutmark PDF Content",
                        width, length, separation);
}

bool KvPDF_Writer::CreateCutBlockCutMark(ImpoFileRef* record, double width, double length,
                                         WString separation) {
    return writeBarMark(record, "KvPDF_Writer::CreateCutBlockCutMark",
                        "Creating Cutblock-Cutmark PDF Content", width, length, separation);
}

bool KvPDF_Writer::CreateFoldMark(ImpoFileRef* record, double width, double length,
                                  WString separation) {
    return writeBarMark(record, "KvPDF_Writer::CreateFoldMark", "Creating Foldmark PDF Content",
                        width, length, separation);
}

// The page is a square of twice the height, and the bar stands in its upper half with its foot on
// the centre. Height 10 and width 4 give a page of 20 by 20 and a bar from 8,10 to 12,20.
bool KvPDF_Writer::CreateCollatingMark(ImpoFileRef* record, double width, double height,
                                       WString separation) {
    constexpr const char* kName = "KvPDF_Writer::CreateCollatingMark";
    DBG_TRACE_SCOPE(kName);
    const std::string sep = narrowPath(separation);
    return writeMarkDocument(record, kName, "Creating Collating Mark PDF Content",
                             [&](KvPDFTool& tool) {
                                 const double d = height, w = width;
                                 const int page = markPage(tool, 2 * d, 2 * d, -1);
                                 // In PDF the separation "All" marks every colorant at once, and
                                 // for it the bar is drawn at half tint. The comparison is exact,
                                 // so any other spelling gets the full tint.
                                 const double tint = sep == "All" ? 0.5 : 1.0;
                                 markRect(tool, page, sep, d - w / 2, d, d + w / 2, 2 * d, 0, tint);
                             });
}

// Writes an angle of two bars on two pages. Both have the bar along the bottom; the upright bar
// stands at the right edge on the first page and at the left on the second. With arm 30 and
// thickness 2 the right one runs from x 28 to x 30.
bool KvPDF_Writer::CreateSheetLayMark(ImpoFileRef* record, double thickness, double arm,
                                      WString separation) {
    constexpr const char* kName = "KvPDF_Writer::CreateSheetLayMark";
    DBG_TRACE_SCOPE(kName);
    const std::string sep = narrowPath(separation);
    return writeMarkDocument(record, kName, "Creating Sheetlay Mark PDF Content",
                             [&](KvPDFTool& tool) {
                                 const double t = thickness, a = arm;
                                 const int first = markPage(tool, a, a, -1);
                                 markRect(tool, first, sep, 0, 0, a, t, 0);
                                 markRect(tool, first, sep, a - t, 0, a, a, 0);
                                 const int second = markPage(tool, a, a, first);
                                 markRect(tool, second, sep, 0, 0, a, t, 0);
                                 markRect(tool, second, sep, 0, 0, t, a, 0);
                             });
}

bool KvPDF_Writer::CreateRegisterMark(ImpoFileRef* record, const ImpoMarksParams& marks,
                                      WString separation) {
    constexpr const char* kName = "KvPDF_Writer::CreateRegisterMark";
    DBG_TRACE_SCOPE(kName);
    const std::string sep = narrowPath(separation);
    // registerMarkValues: x, y, media width and height, trim width and height, offset, line
    // width (as the reader gives them); a value counts when it is above 0.
    const double* v = marks.registerMarkValues;
    const double S = marks.registerMarkScale;
    // The defaults build on each other, so the order counts: L and M need G, and O needs H and M.
    // The scale enters only through the defaults of G and H. With scale 1 and nothing given, G is
    // about 19.84, H 28.35, L 6.61, M 19.84 and O 4.25.
    const double G = v[2] > 0 ? v[2] : 19.84251968503937 * S;
    const double H = v[3] > 0 ? v[3] : 28.34645669291339 * S;
    const double L = v[4] > 0 ? v[4] : G / 3;
    const double M = v[5] > 0 ? v[5] : G;
    const double O = v[6] > 0 ? v[6] : (H - M) * 0.5;
    const double T = v[7] > 0 ? v[7] : 0.3;
    // Half the line width, by which the ellipses are drawn in on their short axis so that the
    // stroke is not cut at the page edge.
    const double h = T / 2;
    return writeMarkDocument(record, kName, "Creating Registermark PDF Content",
                             [&](KvPDFTool& tool) {
                                 // One page each: its size, the corners of the ellipse and the two
                                 // crossing lines. The first two pages are upright with the
                                 // ellipse at the left and right edge; the last two are turned,
                                 // with width and height exchanged and the ellipse at the bottom
                                 // and top. The array's order is the page order.
                                 struct Shape {
                                     double pw, ph, e[4], l1[4], l2[4];
                                 } pages[] = {
                                     {G, H, {h, O, L - h, O + M}, {L / 2, 0, L / 2, H},
                                      {0, H / 2, G, H / 2}},
                                     {G, H, {G - L + h, O, G - h, O + M},
                                      {G - L / 2, 0, G - L / 2, H}, {0, H / 2, G, H / 2}},
                                     {H, G, {O, h, O + M - h, L - h}, {H / 2, 0, H / 2, G},
                                      {0, L / 2, H, L / 2}},
                                     {H, G, {O, G - L, O + M - h, G - h}, {H / 2, 0, H / 2, G},
                                      {0, G - L / 2, H, G - L / 2}},
                                 };
                                 int after = -1;
                                 for (const Shape& p : pages) {
                                     const int page = markPage(tool, p.pw, p.ph, after);
                                     markEllipse(tool, page, sep, p.e[0], p.e[1], p.e[2], p.e[3],
                                                 T);
                                     markRect(tool, page, sep, p.l1[0], p.l1[1], p.l1[2], p.l1[3],
                                              T);
                                     markRect(tool, page, sep, p.l2[0], p.l2[1], p.l2[2], p.l2[3],
                                              T);
                                     // Each page is inserted behind the one just made, which keeps
                                     // the pages in the order of the array.
                                     after = page;
                                 }
                             });
}

bool KvPDF_Writer::CreatePullLayMark(ImpoFileRef* record, const PullLayParams& pullLay,
                                     WString separation) {
    constexpr const char* kName = "KvPDF_Writer::CreatePullLayMark";
    DBG_TRACE_SCOPE(kName);
    const std::string sep = narrowPath(separation);
    const std::wstring& mode = pullLay.type;
    double W = pullLay.size[0], H = pullLay.size[1], LW = pullLay.lineWidth;
    // A negative size or line width asks for the default of the mode; 0 is a given value and
    // stays.
    if (W < 0)
        W = mode == L"1" ? 39.68503937007874
            : mode == L"2" ? 11.338582677165354
            : mode == L"3" ? 22.677165354330707
                           : W;
    if (H < 0)
        H = mode == L"1" || mode == L"3" ? 119.05511811023624 : mode == L"2" ? 102.0472440944882 : H;
    if (LW < 0)
        LW = mode == L"1" || mode == L"3" ? 1.0 : mode == L"2" ? 0.6 : LW;
    // The scale applies to given sizes and defaults alike, but not to the line width. Mode 2 with
    // default width and scale 2 gives a page about 22.68 wide while the line stays at 0.6.
    if (pullLay.scale > 0) {
        W *= pullLay.scale;
        H *= pullLay.scale;
    }
    return writeMarkDocument(record, kName, "Creating CreatePullLay PDF Content",
                             [&](KvPDFTool& tool) {
                                 const int p = markPage(tool, W, H, -1);
                                 const double thin = LW / 3;
                                 // A mode other than the three handled here leaves the page
                                 // without any drawing.
                                 if (mode == L"1") {
                                     markRect(tool, p, sep, W / 2, 0, W / 2, H, LW);
                                     markRect(tool, p, sep, 0, W / 2, W, W / 2, LW);
                                     markRect(tool, p, sep, 5 * W / 18, W / 2, W - 5 * W / 18,
                                              H - 4 * H / 12, 0);
                                     // Three thin frames around the filled bar, each narrower and
                                     // taller than the last. With W 36 and H 120 they run from x
                                     // 12, 14 and 16 to 24, 22 and 20, with tops at 90, 100 and
                                     // 110.
                                     for (int k = 6; k <= 8; ++k)
                                         markRect(tool, p, sep, k * W / 18, W / 2, W - k * W / 18,
                                                  H - (9 - k) * H / 12, thin);
                                 } else if (mode == L"2") {
                                     markRect(tool, p, sep, W / 2, 0, W / 2, H, LW);
                                     // Six short strokes step down from left to right, each a
                                     // seventh of the height. Column 4 and step 3 are left out
                                     // because the long centre line runs there.
                                     const int xs[] = {1, 2, 3, 5, 6, 7};
                                     const int ys[] = {6, 5, 4, 2, 1, 0};
                                     for (int k = 0; k < 6; ++k)
                                         markRect(tool, p, sep, xs[k] * W / 8, ys[k] * H / 7,
                                                  xs[k] * W / 8, (ys[k] + 1) * H / 7, thin);
                                 } else if (mode == L"3") {
                                     markRect(tool, p, sep, W / 2, 0, W / 2, H, LW);
                                     for (int k = 0; k < 3; ++k) {
                                         // The frames share their foot at a sixth of the height
                                         // and close in on the centre line: for W 24 they start at
                                         // x 6, 8 and 10.
                                         const double x = W / 4 + k * W / 12;
                                         markRect(tool, p, sep, x, H / 6, W - x,
                                                  H - (3 - k) * H / 12, thin);
                                     }
                                 }
                             });
}

// Builds the single marks layer file from the result's records, then replaces those records by one
// entry for the layer. On failure the list is emptied as well, so no caller goes on with the
// separate marks.
bool KvPDF_Writer::createMarksPDF(ImpoOutputRec& result, WString fileName,
                                  KvPDFTool::HeldDocuments held) {
    constexpr const char* kName = "KvPDF_Writer::createMarksPDF";
    DBG_TRACE_SCOPE(kName);
    const std::string path = narrowPath(fileName);
    const int n = KvPDFTool::createMarksPDF(result, path.c_str(), held);
    if (n < 1) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Failed to create Marks layer file!");
        result.vFiles.clear();
        result.numFiles = 0;
        return false;
    }
    registerCreatedFile(path);
    // The separate mark files are deleted only after the layer has been built. The layer's own
    // path is skipped, as it may stand in the same list.
    for (const ImpoFileRef& created : result.vCreatedFiles) {
        // Only what this writer made goes; a file put in its place since stays.
        const std::string file = narrowPath(WString(created.localPath.getPath()));
        if (!file.empty() && file != path)
            deleteCreatedFile(file);
    }
    result.vFiles.clear();
    ImpoFileRef layer;
    layer.localPath = OSPath(fileName.getWide());
    layer.spareText = L"application/pdf";
    layer.spareInts[0] = 0;
    // createMarksPDF returned a page count; the record holds the last index, so 3 pages are stored
    // as 0 to 2.
    layer.spareInts[1] = n - 1;
    layer.spareInt = 0;
    // On this platform the layer's location is its own path.
    layer.Details.texts[0] = fileName.getWide();
    layer.Details.texts[1] = layer.localPath.getFileName();
    layer.Details.texts[2] = layer.localPath.getDirectory();
    result.vFiles.push_back(layer);
    result.numFiles = 1;
    return true;
}

// Turns a path with a leading slash and forward slashes into the Windows form. An empty input
// returns at once and leaves out as the caller passed it.
void convertAcroPath2WinPath(std::string& out, const std::string& in) {
    DBG_TRACE_SCOPE("convertAcroPath2WinPath");
    if (in.empty())
        return;
    out = in;
    const std::size_t len = out.size();
    // The cases are told apart by where the slashes stand. "/c/dir/a.pdf" has one letter between
    // the first two and becomes "c:\dir\a.pdf". "/srv/dir" has a longer first part, gets a second
    // leading slash and becomes "\\srv\dir".
    if (len > 1 && out[0] == '/' && out[1] == '/')
        out.erase(0, 1);
    else if (len > 2 && out[0] == '/' && out[2] == '/')
        out = std::string(1, out[1]) + ":" + out.substr(2);
    else if (len > 2 && out[0] == '/' && out[1] != '/' && out[2] != '/')
        out = "/" + out;
    // The slashes are turned last, since the tests above look for forward slashes only.
    for (char& c : out)
        if (c == '/')
            c = '\\';
    DBG_TRACE(DBG::LEVEL_TEST, "convertAcroPath2WinPath",
              "Replaced " << WString(in.c_str()) << " to " << WString(out.c_str()));
}
