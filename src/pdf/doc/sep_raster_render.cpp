// The rendering constructors of SepRaster: a page area as gray, RGB or CMYK pixels, and the
// separations of an ink table, spot inks rendered four at a time on the process plates.
#include "pdf/doc/sep_raster.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The order is that of the bytes in a CMYK pixel, so an index into this list also serves as the
// byte offset and as the index into used[].
const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The match is exact, including case. -1, also given for a null name, marks a spot ink for the
// callers.
int processIndex(const char* name) {
    for (int p = 0; p < 4; ++p)
        if (name && !std::strcmp(name, kProcess[p]))
            return p;
    return -1;
}

long nearestLong(double v) {
    return static_cast<long>(v < 0 ? v - 0.5 : v + 0.5);
}

// Whether any ink of the table prints otherwise than as its own separation.
bool hasMapping(const SColTable& inks) {
    for (int i = 0; i < inks.getCount(); ++i) {
        const SColor* ink = inks.at(i);
        const char* alias = ink->getAlias();
        // An alias counts as a mapping even when the ink's output is still separate, since its
        // marks then go to another name.
        if (ink->getOutput() != kOutputSeparate || (alias && *alias))
            return true;
    }
    return false;
}

// The page entries a spot rename rewrites besides its contents and resources.
constexpr std::array<const char*, 4> kRenamedEntries = {"SeparationInfo", "PlateColor", "PieceInfo",
                                                        "KRVS_Tools"};

// New containers down to the names a rename replaces in place; the separation's page list,
// pages and streams stay shared.
CosObj copyContainers(CosDoc cos, CosObj obj, int depth) {
    // Streams and scalars come back as they are, as does anything at depth 0. The falling depth
    // also ends the walk when objects refer back to each other.
    const CosType type = CosObjGetType(obj);
    if (depth == 0 || (type != CosDict && type != CosArray))
        return obj;
    if (type == CosArray) {
        const ASTArraySize n = CosArrayLength(obj);
        CosObj copy = CosNewArray(cos, false, n);
        for (ASTArraySize i = 0; i < n; ++i)
            CosArrayPut(copy, i, copyContainers(cos, CosArrayGet(obj, i), depth - 1));
        return copy;
    }
    // A page dictionary reached from an entry must remain the same object; a copy would be a
    // second page detached from the document's own.
    if (pdfNameIs(pdfDictGet(obj, "Type"), "Page"))
        return obj;
    CosObj copy = CosNewDict(cos, false, 10);
    static const ASAtom pages = ASAtomFromString("Pages");
    for (const PDFEntry& e : pdfEntries(obj)) {
        const ASAtom key = CosNameValue(e.key);
        CosDictPut(copy, key, key == pages ? e.value : copyContainers(cos, e.value, depth - 1));
    }
    return copy;
}

// The page's backups: every exit pops what was pushed, then puts the needs-save state back.
// Besides contents and resources each backup keeps the page entries a rename rewrites: the
// page works on copies of them, and the originals go back.
class PageBackups {
public:
    PageBackups(PDFTool& tool, int32_t page)
        : tool_(tool), page_(page),
          wasDirty_((PDDocGetFlags(tool.getPDDoc()) & PDDocNeedsSave) != 0) {}
    // Pops come first because writing the page can set the needs-save flag again; only then can
    // the flag be cleared. Exceptions are swallowed because one that left a destructor would end
    // the program.
    ~PageBackups() {
        while (pushed_ > 0)
            pop();
        if (!wasDirty_) {
            try {
                PDDocClearFlags(tool_.getPDDoc(), PDDocNeedsSave);
            } catch (...) {
            }
        }
    }
    PageBackups(const PageBackups&) = delete;
    PageBackups& operator=(const PageBackups&) = delete;
    bool push() {
        if (!tool_.saveContentsAndResources(page_, PDFTool::PageResources::Saved))
            return false;
        // Counted as soon as the save succeeds, so that if a later step of push() fails the
        // destructor still undoes it.
        ++pushed_;
        // The originals are known before any is replaced, so a pop puts back all of them.
        std::array<CosObj, kRenamedEntries.size()> kept;
        {
            PageHolder page(tool_.getPDDoc(), page_);
            for (size_t i = 0; i < kRenamedEntries.size(); ++i)
                kept[i] = pdfDictGet(page.obj(), kRenamedEntries[i]);
        }
        entries_.push_back(kept);
        DURING
        CosDoc cos = PDDocGetCosDoc(tool_.getPDDoc());
        PageHolder page(tool_.getPDDoc(), page_);
        // Entries the page lacks are not created here. Their null stays in the backup and tells
        // pop() to remove whatever was added meanwhile.
        for (size_t i = 0; i < kRenamedEntries.size(); ++i)
            if (CosObjGetType(kept[i]) != CosNull)
                CosDictPutKeyString(page.obj(), kRenamedEntries[i],
                                    copyContainers(cos, kept[i], 6));
        HANDLER
        return false;
        END_HANDLER
        return true;
    }
    // Backups come off in reverse order of push(). The count drops before anything can fail, so
    // the destructor's loop ends even when a restore does not succeed.
    bool pop() {
        --pushed_;
        bool ok = true;
        if (!entries_.empty()) {
            const std::array<CosObj, kRenamedEntries.size()> kept = entries_.back();
            entries_.pop_back();
            DURING
            PageHolder page(tool_.getPDDoc(), page_);
            for (size_t i = 0; i < kRenamedEntries.size(); ++i) {
                if (CosObjGetType(kept[i]) == CosNull)
                    pdfDictRemove(page.obj(), kRenamedEntries[i]);
                else
                    CosDictPutKeyString(page.obj(), kRenamedEntries[i], kept[i]);
            }
            HANDLER
            ok = false;
            END_HANDLER
        }
        // The call stands before ok so that contents and resources are restored even if putting
        // back the entries failed.
        return tool_.restoreContentsAndResources(page_, PageViews::Kept) && ok;
    }
    int pushed() const { return pushed_; }

private:
    PDFTool& tool_;
    int32_t page_;
    bool wasDirty_;
    int pushed_ = 0;
    std::vector<std::array<CosObj, kRenamedEntries.size()>> entries_;
};

} // namespace

SepRaster::SepRaster(PDFTool& tool, int32_t page, int channelCount, const double box[4],
                     double resolution, int flags) {
    if ((channelCount != 1 && channelCount != 3 && channelCount != 4) ||
        !setGrid(box, resolution)) {
        reset();
        return;
    }
    std::vector<uint8_t> pixels;
    // renderProcess() reads the member to choose its number of components, so it must be set
    // before the call.
    channelCount_ = channelCount;
    if (!renderProcess(tool, page, pixels, flags) || !allocate(width_, height_, channelCount)) {
        reset();
        return;
    }
    // renderProcess() has cut the vector to the packed size, which is exactly what allocate()
    // reserved.
    std::memcpy(data_.get(), pixels.data(), pixels.size());
}

SepRaster::SepRaster(PDFTool& tool, int32_t page, const SColTable& inks, const double box[4],
                     double resolution, int flags) {
    if (!setGrid(box, resolution) || !renderSeparations(tool, page, inks, flags)) {
        // Clears what the failed steps left behind: the grid, the channel table and channels
        // already collected.
        reset();
        return;
    }
}

bool SepRaster::setGrid(const double box[4], double resolution) {
    // Written as negated comparisons so that NaN is refused along with zero, negative and inverted
    // values.
    if (!(resolution > 0) || !(box[2] > box[0]) || !(box[3] > box[1]))
        return false;
    double snapped[4];
    // Each edge moves to the nearest whole pixel and back to points. At 150 dpi, 10.1 pt is 21.04
    // pixels, becomes 21 and gives 10.08 pt.
    for (int i = 0; i < 4; ++i)
        snapped[i] = nearestLong(box[i] * resolution / 72) * 72 / resolution;
    const double w = std::trunc((snapped[2] - box[0]) * resolution / 72 + 0.5);
    const double h = std::trunc((snapped[3] - box[1]) * resolution / 72 + 0.5);
    // The upper bound keeps the casts to int below in range.
    if (!(w >= 1) || !(h >= 1) || w > 1e9 || h > 1e9)
        return false;
    std::memcpy(box_, snapped, sizeof box_);
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    return true;
}

// Renders the snapped box with as many components as the channel count says.
bool SepRaster::renderProcess(PDFTool& tool, int32_t page, std::vector<uint8_t>& out, int flags) {
    // The separations of an ink table have other counts, so they set channelCount_ to 4 around the
    // call.
    const int components = channelCount_ == 1 || channelCount_ == 3 ? channelCount_ : 4;
    const uint64_t size = dataSize(width_, height_, components);
    if (size == 0)
        return false;
    // The renderer draws rows padded to four bytes and packs them afterwards.
    const uint64_t stride = (uint64_t(width_) * components + 3) / 4 * 4;
    // Five RGB pixels take 15 bytes, padded to 16, so the buffer can be larger than size. Running
    // out of memory becomes a plain false like the other failures.
    try {
        out.assign(size_t(stride * uint64_t(height_)), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!tool.renderPageArea(page, box_, width_, height_, components, out.data(), out.size(),
                             {.smooth = (flags & kRenderSmooth) != 0,
                              .overprintPreview = (flags & kRenderOverprint) != 0}))
        return false;
    // Drops the tail left over by the padding: for 5 x 2 RGB pixels, 32 bytes shrink to 30.
    out.resize(size_t(size));
    return true;
}

// Sets the final channel order, process inks first and then spots in table order. The pixel data
// must later be appended in the same order.
bool SepRaster::buildChannels(const SColTable& inks, bool used[4]) {
    channels_ = std::make_unique<SColTable>(inks.getCount() + 4);
    for (int p = 0; p < 4; ++p) {
        const SColor* ink = inks.find(kProcess[p]);
        const char* alias = ink ? ink->getAlias() : nullptr;
        // A process ink in the table decides for itself: it gets a channel unless it is aliased or
        // ignored.
        used[p] = ink && !(alias && *alias) && ink->getOutput() != kOutputIgnore;
        // For a process ink missing from the table, a spot that prints as process can still call
        // for its plate. A spot of CMYK 0, 0.5, 1, 0 makes Magenta and Yellow used, but not Cyan
        // or Black.
        for (int i = 0; !ink && !used[p] && i < inks.getCount(); ++i) {
            const SColor* other = inks.at(i);
            used[p] = processIndex(other->getName()) < 0 && other->getOutput() == kOutputProcess &&
                      other->isCMYK() && other->getComponent(p) >= 0.02;
        }
        if (used[p])
            channels_->add(std::make_unique<SColor>(kProcess[p], kColorNormal, 0, nullptr, 0.0));
    }
    for (int i = 0; i < inks.getCount(); ++i) {
        const SColor* ink = inks.at(i);
        if (processIndex(ink->getName()) >= 0 || ink->getOutput() != kOutputSeparate)
            continue;
        const char* alias = ink->getAlias();
        const bool aliased = alias && *alias;
        // The alias is an ink of the table itself, so this ink gets no channel of its own.
        if (aliased && inks.contains(alias))
            continue;
        std::unique_ptr<SColor> channel = ink->clone();
        if (aliased) {
            // The alias names an ink the table lacks, so the channel appears under that name and
            // needs no further mapping.
            channel->setName(alias);
            channel->setAlias(nullptr);
        }
        channels_->add(std::move(channel));
    }
    channelCount_ = channels_->getCount();
    return channelCount_ > 0;
}

// channelCount_ must equal the number of set flags, or the writes would not match the allocation.
// With Magenta and Black used, a pixel 10,20,30,40 becomes 20,40.
bool SepRaster::keepProcessChannels(const std::vector<uint8_t>& cmyk, const bool used[4]) {
    if (!allocate(width_, height_, channelCount_))
        return false;
    const size_t pixels = size_t(width_) * size_t(height_);
    uint8_t* out = data_.get();
    for (size_t i = 0; i < pixels; ++i)
        for (int p = 0; p < 4; ++p)
            if (used[p])
                *out++ = cmyk[4 * i + p];
    return true;
}

// Appends the first n bytes of every CMYK pixel to the raster's pixels.
bool SepRaster::insertChannels(const std::vector<uint8_t>& cmyk, int n) {
    // Without process channels there is no data yet, and the first group of spots starts the
    // raster.
    const int have = data_ ? currentChannels_ : 0;
    const uint64_t size = dataSize(width_, height_, have + n);
    if (size == 0)
        return false;
    // Interleaving makes every pixel wider, so the data is rebuilt in a second buffer: with two
    // channels held and three added, each pixel goes from 2 to 5 bytes. Old and new exist side by
    // side until the swap.
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size_t(size)]);
    if (!grown)
        return false;
    const size_t pixels = size_t(width_) * size_t(height_);
    uint8_t* out = grown.get();
    const uint8_t* in = data_.get();
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < have; ++c)
            *out++ = *in++;
        for (int c = 0; c < n; ++c)
            *out++ = cmyk[4 * i + c];
    }
    data_ = std::move(grown);
    currentChannels_ = have + n;
    return true;
}

bool SepRaster::renderSeparations(PDFTool& tool, int32_t page, const SColTable& inks, int flags) {
    if (!tool.getPDDoc() || page < 0 || page >= tool.numPages())
        return false;
    bool used[4];
    if (!buildChannels(inks, used))
        return false;
    const int total = channelCount_;
    // Taken from the channels and not from inks, so an aliased spot is listed under its new name
    // and spots without a channel are left out.
    SColTable spots;
    for (int i = 0; i < channels_->getCount(); ++i)
        if (processIndex(channels_->at(i)->getName()) < 0)
            spots.add(channels_->at(i)->clone());
    const bool anyProcess = used[0] || used[1] || used[2] || used[3];
    const int spotCount = spots.getCount();
    // Declared before the first change to the page, so its destructor restores the page on each
    // early return below.
    PageBackups backups(tool, page);
    const bool mappings = hasMapping(inks);
    // The outer backup covers changes that must last over several renderings: the ink table's
    // mappings and, later, the switching off of the process inks.
    const bool outer = mappings || (anyProcess && spotCount > 0);
    if (outer) {
        if (!backups.push())
            return false;
        if (mappings && !tool.applyInkTable(inks, page, page))
            return false;
    }
    // A CMYK rendering with the channels' flags.
    std::vector<uint8_t> cmyk;
    // renderProcess() takes its component count from channelCount_, which holds the raster's own
    // total here, so 4 is put in for the call only.
    auto renderCMYK = [&]() {
        const int saved = channelCount_;
        channelCount_ = 4;
        const bool ok = renderProcess(tool, page, cmyk, flags);
        channelCount_ = saved;
        return ok;
    };
    currentChannels_ = 0;
    if (anyProcess) {
        // This inner backup holds the removal of the spots, which has to be undone before the
        // spots themselves are rendered.
        if (spotCount > 0 && !backups.push())
            return false;
        SColTable suppress;
        for (int i = 0; i < spotCount; ++i) {
            std::unique_ptr<SColor> s = spots.at(i)->clone();
            // Mapping all spots to "None" leaves the process inks alone on the plates for this
            // rendering.
            s->setAlias("None");
            suppress.add(std::move(s));
        }
        int n = 0;
        if (spotCount > 0 && !tool.mapSpotColors(suppress, &n, page, page))
            return false;
        if (!renderCMYK())
            return false;
        if (spotCount > 0 && !backups.pop())
            return false;
        const int saved = channelCount_;
        // keepProcessChannels() allocates by channelCount_, so it briefly holds the process
        // channels only; insertChannels() widens the raster later.
        channelCount_ =
            (used[0] ? 1 : 0) + (used[1] ? 1 : 0) + (used[2] ? 1 : 0) + (used[3] ? 1 : 0);
        const bool kept = keepProcessChannels(cmyk, used);
        currentChannels_ = channelCount_;
        channelCount_ = saved;
        if (!kept)
            return false;
        if (spotCount > 0) {
            // The spot renderings show the spots alone on the process plates.
            SColTable noProcess;
            for (const char* name : kProcess) {
                auto p = std::make_unique<SColor>(name, kColorNormal, 0, nullptr, 0.0);
                p->setOutput(kOutputIgnore);
                noProcess.add(std::move(p));
            }
            for (int i = 0; i < spotCount; ++i)
                noProcess.add(spots.at(i)->clone());
            // No push here: the change sits on the outer backup and stays in force for all the
            // spot groups.
            if (!tool.applyInkTable(noProcess, page, page))
                return false;
        }
    }
    for (int first = 0; first < spotCount; first += 4) {
        // Six spots take two passes: 0 to 3 on all four plates, then 4 and 5 on Cyan and Magenta
        // with n = 2.
        const int n = std::min(4, spotCount - first);
        const bool last = first + 4 >= spotCount;
        // The last group may change the page without its own backup when an outer one exists,
        // since the outer pop follows directly. Earlier groups need one, as the next group must
        // find the spots unmapped.
        const bool own = !(last && outer);
        if (own && !backups.push())
            return false;
        SColTable plates;
        for (int i = 0; i < spotCount; ++i) {
            std::unique_ptr<SColor> s = spots.at(i)->clone();
            // Relies on the output values after kOutputCyan following in plate order, so that spot
            // first + k lands in byte k of the CMYK pixel, where insertChannels() reads it. Spots
            // outside the group go to "None" and cannot mix into these plates.
            if (i >= first && i < first + n)
                s->setOutput(kOutputCyan + (i - first));
            else
                s->setAlias("None");
            plates.add(std::move(s));
        }
        int mapped = 0;
        if (!tool.mapSpotColors(plates, &mapped, page, page) || !renderCMYK() ||
            !insertChannels(cmyk, n))
            return false;
        if (own && !backups.pop())
            return false;
    }
    // Popped here and not left to the destructor, so that a failed restore makes the whole call
    // fail.
    if (outer && !backups.pop())
        return false;
    channelCount_ = total;
    // Succeeds only if each named channel has received its pixels.
    return currentChannels_ == total;
}
