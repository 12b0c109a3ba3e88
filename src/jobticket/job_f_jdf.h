// The tiling of a layout larger than its material: the tile grid, the Tile resource with one
// partition per tile, and the tiling marks and tile-number strips placed in the overlaps, each
// a MarkObject of its tile whose PDF is listed in a marks run list partitioned by TileID.
// Lengths are whole micrometres (JobFPoint, JobFRect); the ticket gets points. Failures are
// reported by a true result.
#pragma once

#include <cstdint>
#include <memory>

#include "infra/os_path.h"
#include "jdf/jdf_node.h"
#include "jdf/jdf_run_list.h"
#include "jobticket/job_f_rect.h"
#include "jobticket/layout_modification_params.h"

class KvPDF_Base;

struct TilingParams {
    bool doCenter = false;     // centre the grown layout in the tiled area
    bool useCropMarks = false; // place tiling marks and the tile-number strip
    int32_t rotation = 0;      // 270, 90 or 0 from the FitPolicy's RotatePolicy
    JobFPoint overlap;         // each tile shares a strip of 2 x overlap with its neighbour
};

// One mark PDF with its size and placement.
class JobFMark {
public:
    // kind 1: a tiling mark (centred on its reference position); 0: the tile-number strip.
    JobFMark(const OSPath& path, int32_t kind);
    virtual ~JobFMark();

    // Reads the mark's size; the same path as other copies other's. Failure when the PDF has
    // no page area or cannot be read.
    bool Init(const JobFMark* other);
    // Writes the strip " Tile # n" repeated in the process colours to the path, then Init.
    bool InitTileIDMark(int32_t tileNumber, int32_t width, int32_t height);
    void SetRefPosition(int32_t x, int32_t y);

    const OSPath& GetPath() const { return path_; }
    JobFPoint GetRefPosition() const { return refPosition_; }
    JobFRect GetBox() const { return box_; }
    JobFRect GetArea() const { return area_; }
    void SetArea(const JobFRect& area) { area_ = area; }

private:
    bool centred_ = false;
    JobFRect area_;
    OSPath path_;
    int32_t kind_;
    JobFPoint refPosition_;
    JobFRect box_;
};

class JobFJDF {
public:
    explicit JobFJDF(KvPDF_Base& base);
    virtual ~JobFJDF();

    bool SetParamsTiling(TilingParams& params, const JDF::JDFResource& tile,
                         const JDF::KElement& fitPolicy, int32_t& sizePolicy, OSPath folder);
    // Grows and shifts the layout for the grid, fills the Tile resource and, with crop marks,
    // the marks. On failure the Layout and the Tile resource are put back as they were.
    bool TileTheLayout(const TilingParams& params, const JDF::JDFResource& tile, int32_t width,
                       int32_t height, int32_t layoutWidth, int32_t layoutHeight, OSPath folder);
    bool EnterTileMarks(const TilingParams& params, JobFMark& bottom, JobFMark& right,
                        JobFMark& top, JobFMark& left, const JobFRect& tile, int32_t tileNumber,
                        bool below, bool toTheRight, bool above, bool toTheLeft, int32_t& counter,
                        JDF::JDFResource tilePartition, JDF::JDFRunList runList);
    bool EnterTileMark(JobFMark& mark, int32_t tileNumber, int32_t& counter,
                       JDF::JDFResource tilePartition, JDF::JDFRunList runList);
    bool SetMediaRef(JDF::KElement element);
    // The marks run list of the Tiling process: the one its link names, else a new one; null
    // without a Tiling process.
    JDF::JDFRunList GetCreateTileMarkRunList();
    int32_t GetCombinedProcessIndex(const JDF::WString& processType);

private:
    bool tile(const TilingParams& params, const JDF::JDFResource& tile, int32_t width,
              int32_t height, int32_t layoutWidth, int32_t layoutHeight, const OSPath& folder);

    JDF::JDFNode node_;
    KvPDF_Base* base_;
    JDF::WString lastMarkFile_;
    // The strips of a ticket without a folder of its own (the ticket names them).
    std::unique_ptr<OSKeptFolder> stripFolder_;
};

namespace JTFUtilities {
// The union of the pages' sizes (turned pages exchanged) from (0, 0); failure when empty.
bool GetPDFDocumentInfos(const OSPath& path, JobFRect& box);
} // namespace JTFUtilities

namespace JobFJDFUtils {
JDF::JDFResource GetCreatePartition(JDF::JDFResource resource, const JDF::WString& key,
                                    const JDF::WString& value, bool& failure);
}
