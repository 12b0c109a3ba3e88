/*
 * Splits a Layout that is larger than one tile into overlapping tiles and writes them into the job
 * ticket. SetParamsTiling reads the settings and widens the overlap where crop marks need room;
 * TileTheLayout then runs tile, which works out the grid, shifts and enlarges the Layout and gives
 * each tile a TileID partition. With crop marks, EnterTileMarks chooses the positions in the
 * overlap and EnterTileMark records each mark in the partition and its file in a run list. Lengths
 * are reckoned in whole micrometres and written to the ticket in points. A bool result of true
 * means failure throughout.
 */
#include "jobticket/job_f_jdf.h"

#include <algorithm>
#include <cmath>

#include "infra/dbg_client.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_base.h"
#include "jobticket/kvpdf_layout_support.h"

using namespace JDF;

namespace {

// The order counts: tile picks its marks by index from a list built in this order.
const wchar_t* const kTilingMarks[4] = {L"KRVS_TilingMarkBottom.pdf", L"KRVS_TilingMarkLeft.pdf",
                                        L"KRVS_TilingMarkRight.pdf", L"KRVS_TilingMarkTop.pdf"};

// An overlap that leaves a sliver of each tile would make tiles by the hundred thousand; a poster
// needs far fewer.
constexpr int64_t kMaxTiles = 10000;

double pts(int32_t micrometres) {
    return micrometresToPoints(micrometres);
}

// Tiles of step along a length: one when it fits, else the quotient rounded up.
int32_t tilesAlong(int64_t length, int64_t step) {
    // The step must be above 0, which tile ensures before it calls. A length of 1000 with a step
    // of 300 gives 3 + 1 = 4 tiles, a length of 900 exactly 3.
    if (length <= step)
        return 1;
    return static_cast<int32_t>(length / step + (length % step ? 1 : 0));
}

OSPath joined(const OSPath& folder, const std::wstring& name) {
    OSPath p = folder;
    p.append(name);
    return p;
}

} // namespace

// Does not open the file: the box stays unset until Init or InitTileIDMark has run. Kind 1 makes a
// mark that is placed by its centre, any other kind one placed by its lower left corner.
JobFMark::JobFMark(const OSPath& path, int32_t kind) : path_(path), kind_(kind) {
    DBG_TRACE_SCOPE("JobFMark::JobFMark");
}

JobFMark::~JobFMark() {
    DBG_TRACE_SCOPE("JobFMark::~JobFMark");
}

// Measures the mark's file. An empty path is no failure and leaves the mark as it is; another mark
// of the same path lends its box, which saves opening the file again.
bool JobFMark::Init(const JobFMark* other) {
    DBG_TRACE_SCOPE("JobFMark::Init");
    if (path_.getPath().empty())
        return false;
    if (other && other->path_ == path_) {
        centred_ = other->centred_;
        box_ = other->box_;
        return false;
    }
    const bool failed = JTFUtilities::GetPDFDocumentInfos(path_, box_);
    if (!failed)
        centred_ = kind_ == 1;
    return failed;
}

void JobFMark::SetRefPosition(int32_t x, int32_t y) {
    DBG_TRACE_SCOPE("JobFMark::SetRefPosition");
    // The box must be known by now, as a centred mark moves back by half its size, rounded up: a
    // width of 5001 moves x by 2501, a width of 5000 by 2500.
    if (centred_) {
        x -= (std::max(box_.width(), 0) + 1) / 2;
        y -= (std::max(box_.height(), 0) + 1) / 2;
    }
    refPosition_ = JobFPoint(x, y);
}

// Draws the strip with the tile's number into a new PDF at the mark's path, then measures that
// file through Init. The width wt and height ht are in micrometres.
bool JobFMark::InitTileIDMark(int32_t n, int32_t wt, int32_t ht) {
    constexpr const char* kName = "JobFMark::InitTileIDMark";
    DBG_TRACE_SCOPE(kName);
    try {
        // Half the strip's height in points, rounded, and 12 at most: a height of 5000 gives 2500
        // * 72 / 25400 = 7.09, so a 7-point font on a page 14 points high.
        const int fs = std::min(12, static_cast<int>((ht / 2) * 72.0 / 25400 + 0.5));
        const int pw = static_cast<int>(wt * 72.0 / 25400 + 0.5);
        // Without room for a one-point font there is no strip to draw.
        if (fs < 1 || pw < 1) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "No room for the tile number strip " << n);
            return true;
        }
        // The distance between two repeats of the text grows with the digits of the number: at 12
        // points, tile 1 repeats every 5 * 12 = 60 points and tile 100 every (2 / 2 + 5) * 12 =
        // 72. The lower bound of 1 keeps the logarithm defined.
        const int step = (static_cast<int>(std::log10(std::max(n, 1))) / 2 + 5) * fs;
        const std::string text = " Tile # " + std::to_string(n);
        const char* colors[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        {
            // The tool lives in a block of its own, so it is gone before Init opens the same file
            // for reading.
            KvPDFTool pdf(static_cast<KvPDFTool*>(nullptr), path_.toString().c_str());
            const double box[4] = {0, 0, static_cast<double>(pw), 2.0 * fs};
            const int page = pdf.createPage(box, -1);
            if (page >= 0) {
                const double size = fs, y = 5, scale = 1;
                bool drawn = true;
                // The repeats take the four inks in turn, so a strip long enough shows the number
                // on each separation. A width of 200 points and a step of 60 give texts at 0, 60,
                // 120 and 180, one per ink.
                for (int x = 0, k = 0; x < pw && drawn; x += step, ++k) {
                    double values[4] = {0, 0, 0, 0};
                    values[k % 4] = 1;
                    const double px = x;
                    drawn = pdf.addTextToContents(page, colors[k % 4], 4, values, "Helvetica", 0,
                                                  &size, text.c_str(), &px, &y, &scale);
                }
                pdf.save();
            }
        }
        return Init(nullptr);
    } catch (...) {
        return true;
    }
}

// The box becomes the size that covers every page, not just the first: pages of 100 x 50 and 40 x
// 80 give 100 x 80. A file that cannot be read, or whose box has no area, counts as failed.
bool JTFUtilities::GetPDFDocumentInfos(const OSPath& path, JobFRect& box) {
    constexpr const char* kName = "JTFUtilities::GetPDFDocumentInfos";
    DBG_TRACE_SCOPE(kName);
    box = JobFRect();
    try {
        KvPDFTool pdf(path.getPath());
        for (int i = 0; i < pdf.numPages(); ++i) {
            double r[4] = {0, 0, 0, 0};
            pdf.getPageBox(i, "MediaBox", r);
            JobFRect m = toJobFRect(JDFRectangle(r[0], r[1], r[2], r[3]));
            DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                      "Media box from PDFTool::getPageBox: "
                          << m.lowerLeft.x << "/" << m.lowerLeft.y << " " << m.upperRight.x << "/"
                          << m.upperRight.y << ".");
            // Taking the differences drops the origin of the media box, so all pages are compared
            // from 0/0.
            JobFRect page(JobFPoint(0, 0), JobFPoint(pointsToMicrometres(r[2] - r[0]),
                                                     pointsToMicrometres(r[3] - r[1])));
            // A quarter turn shows the page lying on its side, so its width and height change
            // places before it is united with the others.
            const int rotate = pdf.getPageRotate(i);
            if (rotate == 90 || rotate == 270)
                page.swapWidthHeight();
            box.unite(page);
        }
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                  ">" << path.getPath() << "< has size " << box.width() << "/" << box.height()
                      << L" [\u00b5m].");
        return box.lowerLeft.x >= box.upperRight.x || box.lowerLeft.y >= box.upperRight.y;
    } catch (...) {
        return true;
    }
}

// An exception does not leave this function: it gives a null resource and sets failure. The
// callers here ignore the flag and test the result for null.
JDFResource JobFJDFUtils::GetCreatePartition(JDFResource resource, const WString& key,
                                             const WString& value, bool& failure) {
    failure = false;
    try {
        // A resource that already has the key is taken as the partition itself; its value is not
        // compared.
        if (resource.HasAttribute(key))
            return resource;
        return resource.GetCreatePartition(key, value);
    } catch (...) {
        failure = true;
        return JDFResource();
    }
}

// Keeps a pointer to the base, which must therefore outlive this object. Without a ticket document
// the node stays null.
JobFJDF::JobFJDF(KvPDF_Base& base) : base_(&base) {
    DBG_TRACE_SCOPE("JobFJDF::JobFJDF");
    if (base.jdfDoc)
        node_ = base.jdfDoc->GetJDFRoot();
}

JobFJDF::~JobFJDF() {
    DBG_TRACE_SCOPE("JobFJDF::~JobFJDF");
}

// Fills P from the attributes of T and the rotation policy of F. An attribute that is missing
// leaves its value in P alone, and a ticket with none of them returns early with S untouched.
bool JobFJDF::SetParamsTiling(TilingParams& P, const JDFResource& T, const KElement& F, int32_t& S,
                              OSPath folder) {
    DBG_TRACE_SCOPE("JobFJDF::SetParamsTiling");
    if (T.isNull())
        return false;
    try {
        bool found = false;
        if (T.HasInheritedAttribute("KVX:DoCenter")) {
            P.doCenter = T.GetInheritedAttribute("KVX:DoCenter") == "true";
            found = true;
        }
        if (T.HasInheritedAttribute("KVX:UseCropMarks")) {
            P.useCropMarks = T.GetInheritedAttribute("KVX:UseCropMarks") == "true";
            found = true;
        }
        if (T.HasInheritedAttribute("KVX:OverlapSize")) {
            JDFXYPair o(T.GetInheritedAttribute("KVX:OverlapSize"));
            P.overlap = JobFPoint(pointsToMicrometres(o.GetX()), pointsToMicrometres(o.GetY()));
            found = true;
        }
        if (!F.isNull() && F.HasAttribute("RotatePolicy")) {
            found = true;
            const WString r = F.GetAttribute("RotatePolicy");
            // The turn is counted counter-clockwise in degrees, so a clockwise quarter turn is
            // 270. Any other policy means no turn.
            P.rotation = r == "RotateClockwise" ? 270 : r == "RotateCounterClockwise" ? 90 : 0;
        } else if (!found) {
            return false;
        }
        // S tells whether the overlap has been prepared. When it is not 0 the call ends after
        // reading the attributes, and the mark files are not measured again.
        if (S != 0)
            return false;
        bool failed = false;
        if (P.useCropMarks) {
            JobFRect all;
            for (int i = 0; i < 4 && !failed; ++i) {
                JobFMark mark(joined(folder, kTilingMarks[i]), 1);
                failed = mark.Init(nullptr);
                if (!failed) {
                    // The first box is assigned rather than united, so the result rests on
                    // measured marks alone.
                    if (i == 0)
                        all = mark.GetBox();
                    else
                        all.unite(mark.GetBox());
                }
            }
            const int32_t h = std::max(all.height(), 0);
            // The overlap must hold one and a half times the height of the tallest mark, in both
            // directions. With marks 10000 high the minimum is 15000: an overlap of 5000 is raised
            // to it, one of 20000 stays.
            const int32_t minimum = static_cast<int32_t>(h * 1.5);
            P.overlap.x = std::max(P.overlap.x, minimum);
            P.overlap.y = std::max(P.overlap.y, minimum);
        }
        S = 1;
        return failed;
    } catch (...) {
        return true;
    }
}

// Runs tile and undoes its changes to the two resources when it fails or throws.
bool JobFJDF::TileTheLayout(const TilingParams& P, const JDFResource& T, int32_t W, int32_t H,
                            int32_t LW, int32_t LH, OSPath folder) {
    constexpr const char* kName = "JobFJDF::TileTheLayout";
    DBG_TRACE_SCOPE(kName);
    KvPDF_Base& base = *base_;
    // A failed tiling leaves the Layout and the Tile resource as they were.
    KElement layoutCopy, tileCopy;
    // The copy is made of the root because tile adds its partitions there, not at the partition T
    // may stand for.
    JDFResource tileRoot = T.isNull() ? JDFResource() : T.GetResourceRoot();
    // The copies must be taken before tile runs, since it changes the Layout in place.
    if (!base.layout.isNull())
        layoutCopy = base.layout.CloneDetached();
    if (!tileRoot.isNull())
        tileCopy = tileRoot.CloneDetached();
    bool failed = true;
    try {
        failed = tile(P, T, W, H, LW, LH, folder);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (!layoutCopy.isNull() && !base.layout.isNull()) {
            JDFResource layout = base.layout;
            layout.ReplaceWith(layoutCopy);
            base.layout = JDFLayout(layout);
            // The current signature, sheet and surface may still point into the elements just
            // replaced, so they are cleared.
            base.currentSignature = JDFSignature();
            base.currentSheet = JDFSheet();
            base.currentSurface = JDFSurface();
        }
        if (!tileCopy.isNull() && !tileRoot.isNull())
            tileRoot.ReplaceWith(tileCopy);
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "The Layout and the Tile resource are as before");
    }
    return failed;
}

// W and H are the size of a tile, LW and LH that of the Layout before any overlap is added.
bool JobFJDF::tile(const TilingParams& P, const JDFResource& T, int32_t W, int32_t H, int32_t LW,
                   int32_t LH, const OSPath& folder) {
    KvPDF_Base& base = *base_;
    const int64_t ox = P.overlap.x, oy = P.overlap.y;
    int64_t w = W, h = H;
    // A tile need not be larger than the whole Layout with an overlap on both sides, so a larger
    // one is cut down to that.
    if (w >= LW + 2 * ox)
        w = LW + 2 * ox;
    if (h >= LH + 2 * oy)
        h = LH + 2 * oy;
    // Nothing would be left between the overlaps. The test also keeps both steps below above 0, as
    // tilesAlong divides by them.
    if (w <= 2 * ox || h <= 2 * oy)
        return true;
    // Neighbouring tiles start one step apart and so share a band of two overlaps. For a Layout
    // 1000000 wide, tiles of 600000 and an overlap of 10000, the step is 580000 and two tiles are
    // needed.
    const int64_t SW = w - 2 * ox, SH = h - 2 * oy;
    const int32_t nx = tilesAlong(LW, SW), ny = tilesAlong(LH, SH);
    // One tile holds everything: the Layout stays unshifted and no partitions or marks are
    // written.
    if (nx == 1 && ny == 1)
        return false;
    if (int64_t{nx} * ny > kMaxTiles) {
        DBG_TRACE(DBG::LEVEL_ERROR, "JobFJDF::TileTheLayout",
                  "The Layout would need " << int64_t{nx} * ny << " tiles (" << nx << " x " << ny
                                           << "), more than " << kMaxTiles
                                           << "; the tile overlap leaves too little of each tile");
        return true;
    }
    // The marks are loaded before the Layout is touched, so a mark file that cannot be read ends
    // the tiling while nothing has changed.
    std::vector<std::unique_ptr<JobFMark>> marks;
    bool failed = false;
    if (P.useCropMarks) {
        // bottom, left, right, top
        for (int i = 0; i < 4 && !failed; ++i) {
            marks.push_back(std::make_unique<JobFMark>(joined(folder, kTilingMarks[i]), 1));
            failed = marks.back()->Init(nullptr);
        }
    }
    if (failed)
        return true;
    LayoutModificationParams D;
    int64_t lw = LW, lh = LH;
    if (ox >= 1 || oy >= 1) {
        // The content moves right and up by one overlap, so that the outermost tiles have a free
        // strip at their outer edges too. From here on lw and lh include the overlap on both
        // sides.
        double m[6] = {1, 0, 0, 1, pts(static_cast<int32_t>(ox)), pts(static_cast<int32_t>(oy))};
        base.shiftAndResizeSCB_Layout(m, m, pts(static_cast<int32_t>(ox)),
                                      pts(static_cast<int32_t>(oy)), D);
        lw = LW + 2 * ox;
        lh = LH + 2 * oy;
    }
    // The extent of all tiles together, with the shared bands counted once: 2 * 600000 - 20000 =
    // 1180000 in the example above. It equals the number of tiles times the step plus two
    // overlaps, so for overlaps of 0 or more it is not below lw or lh.
    const int64_t TW = nx * w - 2 * ox * (nx - 1), TH = ny * h - 2 * oy * (ny - 1);
    // Half of the unused space goes before the content: (1180000 - 1020000) / 2 = 80000. Without
    // centring, all of it stays at the right and top.
    if (P.doCenter) {
        const double m[6] = {1,
                             0,
                             0,
                             1,
                             pts(static_cast<int32_t>((TW - lw) / 2)),
                             pts(static_cast<int32_t>((TH - lh) / 2))};
        base.shiftAndHandleSides_Layout(m, m, D);
    }
    // Enlarges the Layout to the full extent of the tiles, so that the last column and row do not
    // reach beyond it.
    if (TW > lw || TH > lh) {
        double id[6] = {1, 0, 0, 1, 0, 0};
        base.shiftAndResizeSCB_Layout(id, id,
                                      pts(static_cast<int32_t>(std::max<int64_t>(TW - lw, 0))),
                                      pts(static_cast<int32_t>(std::max<int64_t>(TH - lh, 0))), D);
    }
    JDFRunList runList = GetCreateTileMarkRunList();
    JDFResource root = T.isNull() ? JDFResource() : T.GetResourceRoot();
    if (runList.isNull() || root.isNull())
        return false;
    int32_t tileNumber = 0, counter = 0;
    // Tiles are numbered from 1 at the lower left, along each row and then upwards. The counter
    // runs on across all tiles, because the marks' Ord values must not start again for each one.
    for (int32_t r = 0; r < ny && !failed; ++r)
        for (int32_t c = 0; c < nx && !failed; ++c) {
            ++tileNumber;
            // The tile's area in the enlarged Layout. In the example the second tile reaches from
            // 580000 to 1180000, the right end of the whole extent.
            const JobFRect R(
                JobFPoint(static_cast<int32_t>(c * SW), static_cast<int32_t>(r * SH)),
                JobFPoint(static_cast<int32_t>(c * SW + w), static_cast<int32_t>(r * SH + h)));
            bool ignored = false;
            JDFResource part = JobFJDFUtils::GetCreatePartition(
                root, "TileID", WString::valueOf(tileNumber), ignored);
            if (part.isNull())
                return true;
            JDFRectangle clip = toJDFRectangle(R);
            part.SetAttribute("ClipBox", clip.GetString());
            // Moves the tile's lower left corner to the origin, so each tile prints from the
            // corner of its own sheet.
            part.SetAttribute("CTM",
                              JDFMatrix(1, 0, 0, 1, -clip.GetLlx(), -clip.GetLly()).GetString());
            failed = SetMediaRef(part);
            // The list holds bottom, left, right, top but the call takes bottom, right, top, left,
            // hence the indexes 0, 2, 3, 1. The four conditions tell on which sides a neighbour
            // exists; an outer edge gets no crop marks.
            if (P.useCropMarks)
                failed =
                    EnterTileMarks(P, *marks[0], *marks[2], *marks[3], *marks[1], R, tileNumber,
                                   r > 0, c < nx - 1, r<ny - 1, c> 0, counter, part, runList);
        }
    return failed;
}

// Enters the number strip and then up to three marks for each side that has a neighbour. Marks of
// one file must follow each other, because EnterTileMark starts a new run whenever the file
// changes.
bool JobFJDF::EnterTileMarks(const TilingParams& P, JobFMark& bottom, JobFMark& right,
                             JobFMark& top, JobFMark& left, const JobFRect& R, int32_t n,
                             bool below, bool toTheRight, bool above, bool toTheLeft,
                             int32_t& counter, JDFResource TP, JDFRunList RL) {
    DBG_TRACE_SCOPE("JobFJDF::EnterTileMarks");
    const int32_t ox = P.overlap.x, oy = P.overlap.y;
    const int32_t w = R.upperRight.x - R.lowerLeft.x, h = R.upperRight.y - R.lowerLeft.y;
    const int32_t x0 = R.lowerLeft.x, y0 = R.lowerLeft.y;
    // The area clips the mark, and the position is its centre for crop marks but the lower left
    // corner for the strip.
    auto place = [&](JobFMark& m, const JobFRect& area, int32_t x, int32_t y) {
        m.SetArea(area);
        m.SetRefPosition(x, y);
        return EnterTileMark(m, n, counter, TP, RL);
    };
    // The number strip lies in the bottom overlap, so without a vertical overlap there is no room
    // for it.
    if (oy >= 1) {
        // Strips of a ticket without a folder go to a folder of their own in the temporary
        // folder: in the shared folder itself two runs would meet in one strip's name.
        OSPath folder(OSPath(base_->ticketPath.getWide()).getDirectory());
        if (folder.getPath().empty() || !folder.isDirectory()) {
            // The folder is made once and used again for the strips of the later tiles.
            if (!stripFolder_)
                stripFolder_ = std::make_unique<OSKeptFolder>(L"fp-tiles-");
            folder = stripFolder_->get();
            if (folder.getPath().empty())
                return true;
        }
        // The tile number in the name gives each tile a strip file of its own; a shared name would
        // let the last tile overwrite the others.
        JobFMark strip(joined(folder, L"TileID" + std::to_wstring(n) + L".pdf"), 0);
        if (strip.InitTileIDMark(n, w + 2 * ox, oy))
            return true;
        const int32_t bw = bottom.GetBox().width();
        // The text keeps clear of the side overlaps and of one mark width beyond each, where the
        // outer bottom marks stand.
        const JobFRect area(JobFPoint(x0 + ox + bw, y0),
                            JobFPoint(R.upperRight.x - ox - bw, y0 + oy));
        if (place(strip, area, area.lowerLeft.x, y0 + oy / 4))
            return true;
        if (below) {
            const JobFRect a(JobFPoint(x0, y0), JobFPoint(R.upperRight.x, y0 + oy));
            // The marks stand in the middle of the left overlap, of the tile and of the right
            // overlap: at 5000, 300000 and 595000 for a width of 600000 and an overlap of 10000.
            // They are centred on the inner edge of the strip, so the clip area leaves their outer
            // half.
            for (int32_t x : {x0 + ox / 2, x0 + (w + 1) / 2, x0 + w - ox / 2})
                if (place(bottom, a, x, y0 + oy))
                    return true;
        }
    }
    if (ox >= 1 && toTheRight) {
        const JobFRect a(JobFPoint(R.upperRight.x - ox, y0), R.upperRight);
        // These lie on the same line as the left marks of the next tile: 600000 - 10000 here and
        // 580000 + 10000 there are both 590000. Each tile shows the half on its own side of the
        // line, and the halves meet when the prints are joined. The top and bottom marks pair up
        // in the same way.
        for (int32_t y : {y0 + oy / 2, y0 + (h + 1) / 2, y0 + h - oy / 2})
            if (place(right, a, x0 + w - ox, y))
                return true;
    }
    if (oy >= 1 && above) {
        const JobFRect a(JobFPoint(x0, R.upperRight.y - oy), R.upperRight);
        for (int32_t x : {x0 + ox / 2, x0 + (w + 1) / 2, x0 + w - ox / 2})
            if (place(top, a, x, y0 + h - oy))
                return true;
    }
    if (ox >= 1 && toTheLeft) {
        const JobFRect a(R.lowerLeft, JobFPoint(x0 + ox, R.upperRight.y));
        for (int32_t y : {y0 + oy / 2, y0 + (h + 1) / 2, y0 + h - oy / 2})
            if (place(left, a, x0 + ox, y))
                return true;
    }
    return false;
}

// Records one placed mark: its file in the run list partition of tile n, its position in the
// tile's partition TP.
bool JobFJDF::EnterTileMark(JobFMark& M, int32_t n, int32_t& counter, JDFResource TP,
                            JDFRunList RL) {
    constexpr const char* kName = "JobFJDF::EnterTileMark";
    DBG_TRACE_SCOPE(kName);
    try {
        bool ignored = false;
        JDFRunList part(
            JobFJDFUtils::GetCreatePartition(RL, "TileID", WString::valueOf(n), ignored));
        if (part.isNull()) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "No tile mark RunList for TileID partition " << n << " available!");
            return true;
        }
        const WString path(M.GetPath().getPath());
        // A file is added when it differs from the one before. In a row of two tiles, tile 1 has
        // its strip as Ord 0 and its three right marks share Ord 1; tile 2 has its strip as 2 and
        // its left marks as 3. The first file of all leaves the counter at 0.
        if (path != lastMarkFile_) {
            if (!lastMarkFile_.empty())
                ++counter;
            lastMarkFile_ = path;
            JDFRunList run = part.AddPDF(KvJDF_Path2URL(path), 0, 0);
            run.GetCreateLayoutElement()
                .GetCreateElement("FileSpec")
                .SetAttribute("MimeType", "application/pdf");
        }
        // The high index lies beyond the marks a tile can have, at most 13, so that each call gets
        // a new element instead of changing an earlier mark.
        KElement mark = TP.GetCreateElement("MarkObject", WString(), 10000);
        const JobFPoint ref = M.GetRefPosition();
        mark.SetAttribute("CTM", JDFMatrix(1, 0, 0, 1, pts(ref.x), pts(ref.y)).GetString());
        mark.SetAttribute("ClipBox", toJDFRectangle(M.GetArea()).GetString());
        mark.SetIntAttribute("Ord", counter);
        return false;
    } catch (...) {
        return true;
    }
}

// Points the element at the node's input media. A ticket without media is no failure: it gives a
// warning and leaves the element's references alone.
bool JobFJDF::SetMediaRef(KElement E) {
    constexpr const char* kName = "JobFJDF::SetMediaRef";
    DBG_TRACE_SCOPE(kName);
    try {
        JDFResource media;
        for (const JDFResourceLink& link : node_.GetLinks("MediaLink", {{"Usage", "Input"}})) {
            if (link.isNull())
                break;
            // With several media links the last one that leads to a resource wins.
            JDFResource t = link.GetTarget();
            if (!t.isNull())
                media = t;
        }
        if (media.isNull()) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName, "No Media resource available!");
            return false;
        }
        // Old references go first, so a partition that is tiled again still ends up with one.
        for (const KElement& ref : E.GetChildElements("MediaRef"))
            E.RemoveChild(ref);
        E.RefElement(media);
        return false;
    } catch (...) {
        return true;
    }
}

// Finds or makes the run list that belongs to the Tiling step. The result is null when the node
// has no such process or the ticket cannot be read.
JDFRunList JobFJDF::GetCreateTileMarkRunList() {
    constexpr const char* kName = "JobFJDF::GetCreateTileMarkRunList";
    DBG_TRACE_SCOPE(kName);
    try {
        const int32_t i = GetCombinedProcessIndex("Tiling");
        if (i == -1) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "No Tiling process in combined process list available!");
            return JDFRunList();
        }
        for (const JDFResourceLink& link :
             node_.GetLinks("RunListLink", {{"ProcessUsage", "Marks"}}))
            if (link.GetCombinedProcessIndex().Contains(i)) {
                // The run list of an earlier tiling is taken again, so a ticket tiles twice.
                return JDFRunList(link.GetLinkRoot());
            }
        JDFRunList runList(node_.AddResource("RunList", "Parameter", "Input"));
        std::vector<JDFResourceLink> links = runList.GetLinks();
        // Ties the new link to the Tiling step with the usage the search above looks for, so a
        // later call finds this run list instead of adding another.
        if (!links.empty()) {
            links[0].SetProcessUsage("Marks");
            links[0].SetUsage("Input");
            links[0].SetCombinedProcessIndex(JDFIntegerList(i));
        }
        return runList;
    } catch (...) {
        return JDFRunList();
    }
}

// The position of the process in the node's list, or -1 when it is missing or reading fails. For
// types Interpreting, Rendering, Tiling the index of Tiling is 2; a node that is not Combined
// counts as a list of its one type, so a plain Tiling node gives 0.
int32_t JobFJDF::GetCombinedProcessIndex(const WString& processType) {
    try {
        vWString types =
            node_.GetType() == "Combined" ? node_.GetTypes() : vWString{node_.GetType()};
        for (std::size_t i = 0; i < types.size(); ++i)
            if (types[i] == processType)
                return static_cast<int32_t>(i);
    } catch (...) {
    }
    return -1;
}
