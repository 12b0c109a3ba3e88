// The image step of a conversion run: image XObjects and their samples (through the colour
// module, on worker threads for large ones), with what the image step finishes on the pages.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <set>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "color/cmm_hdl.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_hdl_id.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cmm_page_state.h"
#include "colormatch/cmm_workers.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_map_user.h"
#include "pdf/cos/pdf_names.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_ptrn_set.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/temp_file.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cmmobjects;

namespace {

// Rows of an image converted in one pass.
constexpr int64_t kChunkBytes = 8 << 20;
// Converted images up to this size are held whole in memory; larger ones go through a file.
int64_t wholeImageLimit = int64_t(100) << 20;
// Converted images above this size are converted and encoded on worker threads.
constexpr int64_t kThreadedImageLimit = int64_t(4) << 20;
int64_t threadedImageLimit = kThreadedImageLimit;
int imageThreads = 0;
int imageThreadCount() {
    return imageThreads > 0 ? imageThreads : cmmWorkerCount();
}
// View alternates are rebuilt for converted images up to this size.
constexpr int64_t kViewAlternateLimit = int64_t(200) << 20;

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool firstFilterIs(const ImageAttrs& rec, const char* name) {
    CosObj f = rec.filter;
    if (CosObjGetType(f) == CosArray)
        f = CosArrayLength(f) > 0 ? CosArrayGet(f, 0) : CosNewNull();
    return pdfNameIs(f, name);
}

} // namespace

// ---- Samples ----

bool CMMPage::convertSamples(PDFCSpace& space, int transform, int bits, int width, int height,
                             const double* decode, const uint8_t* source,
                             std::vector<uint8_t>& dest) {
    const int n = space.components();
    const int out = target_->components();
    const int64_t rowBytes = (int64_t(width) * n * bits + 7) / 8;
    const int64_t outRow = int64_t(width) * out;
    if (width <= 0 || height <= 0 || rowBytes <= 0 || outRow * height > (int64_t(1) << 40))
        return false;
    dest.assign(static_cast<size_t>(outRow * height), 0);
    // Rows go through in bands, each converted from a copy of its rows (the conversion decodes
    // in place). A large image's bands run on worker threads, but only after the first band
    // has made the card's transform here: the workers then share it read-only.
    const int threads = outRow * height > threadedImageLimit ? imageThreadCount() : 1;
    int rowsPerBand = static_cast<int>(std::clamp<int64_t>(kChunkBytes / rowBytes, 1, height));
    if (threads > 1)
        rowsPerBand =
            std::min(rowsPerBand, std::max(1, (height + 4 * threads - 1) / (4 * threads)));
    if (cmm_->prepareRaster(transform, decode, bits, width, rowsPerBand,
                            CMM_Hdl::RasterTransform::MadeFast) != 0)
        return false;
    const int bands = (height + rowsPerBand - 1) / rowsPerBand;
    std::vector<int> codes(static_cast<size_t>(bands), 0);
    auto convertBand = [&](int band) {
        const int64_t y = int64_t(band) * rowsPerBand;
        const int rows = static_cast<int>(std::min<int64_t>(rowsPerBand, height - y));
        std::vector<uint8_t> work(source + y * rowBytes, source + (y + rows) * rowBytes);
        std::vector<uint8_t> unpacked;
        codes[static_cast<size_t>(band)] = cmm_->transformRasterLines(
            transform, work.data(), dest.data() + y * outRow, rows, unpacked);
    };
    bool ok = true;
    try {
        convertBand(0);
        if (codes[0] == 0)
            cmmRunBands(bands - 1, threads, [&](int band) { convertBand(band + 1); });
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    cmm_->releaseRaster();
    // The first failure in row order is reported, as a single pass would have met it.
    for (int code : codes)
        if (code != 0) {
            addError(kInfoError, code, nullptr);
            return false;
        }
    return ok;
}

// Gray samples converted through the CMYK profile: each gray g is the CMYK black 1 - g.
size_t CMMPage::grayToCMYKSamples(const uint8_t* source, int bits, int width, int height,
                                  const double* decode, std::vector<uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0 || int64_t(width) * height * 4 > (int64_t(1) << 32) ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return 0;
    const int64_t rowBytes = (int64_t(width) * bits + 7) / 8;
    const double d0 = decode ? decode[0] : 0, d1 = decode ? decode[1] : 1;
    const int max = (1 << std::min(bits, 16)) - 1;
    out.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source + y * rowBytes;
        for (int x = 0; x < width; ++x) {
            int v = 0;
            if (bits == 16)
                v = row[2 * x] << 8 | row[2 * x + 1];
            else if (bits == 8)
                v = row[x];
            else
                v = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & max;
            const double g = std::clamp(d0 + (d1 - d0) * v / max, 0.0, 1.0);
            out[(size_t(y) * width + x) * 4 + 3] = static_cast<uint8_t>((1 - g) * 255 + 0.5);
        }
    }
    return out.size();
}

bool CMMPage::convertGrayThroughCMYK(int transform, int bits, int width, int height,
                                     const double* decode, const uint8_t* source,
                                     std::vector<uint8_t>& dest) {
    std::vector<uint8_t> cmyk;
    if (grayToCMYKSamples(source, bits, width, height, decode, cmyk) == 0)
        return false;
    PDFCSpace process;
    process.setDeviceSpace(PDFCSpace::kDeviceCMYK);
    return convertSamples(process, transform, 8, width, height, nullptr, cmyk.data(), dest);
}

// ---- Images ----

namespace {

// A filter the host does not decode: it would hand out the stored bytes as samples.
bool unknownFilter(CosObj image) {
    static const char* const kKnown[] = {
        "ASCIIHexDecode", "AHx", "ASCII85Decode",   "A85",         "LZWDecode",      "LZW",
        "FlateDecode",    "Fl",  "RunLengthDecode", "RL",          "CCITTFaxDecode", "CCF",
        "DCTDecode",      "DCT", "JPXDecode",       "JBIG2Decode", "Crypt"};
    CosObj filter = pdfDictGet(image, "Filter");
    std::vector<CosObj> names;
    if (CosObjGetType(filter) == CosArray)
        for (int i = 0; i < CosArrayLength(filter); ++i)
            names.push_back(CosArrayGet(filter, i));
    else if (CosObjGetType(filter) != CosNull)
        names.push_back(filter);
    for (CosObj f : names) {
        if (CosObjGetType(f) != CosName)
            return true;
        bool known = false;
        for (const char* k : kKnown)
            known = known || CosNameValue(f) == atom(k);
        if (!known)
            return true;
    }
    return false;
}

// A copy of the image whose "ColorSpace" is value, its samples as they are; a view alternate in
// the same space follows.
CosObj imageInSpace(CosDoc doc, CosObj image, CosObj value) {
    const CosObj old = pdfDictGet(image, "ColorSpace");
    CosObj copy = pdfCopyStream(doc, image);
    pdfDictPut(copy, "ColorSpace", value);
    for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate"}) {
        CosObj view = pdfDictGet(image, key);
        if (CosObjGetType(view) != CosStream || !CosObjEqual(pdfDictGet(view, "ColorSpace"), old))
            continue;
        CosObj viewCopy = pdfCopyStream(doc, view);
        pdfDictPut(viewCopy, "ColorSpace", value);
        pdfDictPut(copy, key, viewCopy);
    }
    return copy;
}

// A copy of the image with copies of its view alternates, for changes made in place (the gray
// and one-ink swap): the source and its alternates stay as they are for pages outside the run.
CosObj imageWithOwnAlternates(CosDoc doc, CosObj image) {
    CosObj copy = pdfCopyStream(doc, image);
    for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate"}) {
        CosObj view = pdfDictGet(image, key);
        if (CosObjGetType(view) == CosStream && !CosObjEqual(view, image))
            pdfDictPut(copy, key, pdfCopyStream(doc, view));
    }
    CosObj list = pdfDictGet(image, "Alternates");
    if (CosObjGetType(list) == CosArray) {
        const int n = CosArrayLength(list);
        CosObj own = CosNewArray(doc, false, n);
        for (int k = 0; k < n; ++k) {
            CosObj entry = CosArrayGet(list, k);
            if (CosObjGetType(entry) == CosDict) {
                entry = pdfCopyDict(doc, entry);
                CosObj view = pdfDictGet(entry, "Image");
                if (CosObjGetType(view) == CosStream && !CosObjEqual(view, image))
                    pdfDictPut(entry, "Image", pdfCopyStream(doc, view));
            }
            CosArrayPut(own, k, entry);
        }
        pdfDictPut(copy, "Alternates", own);
    }
    return copy;
}

} // namespace

const char* CMMPage::imageLabel() const {
    const char* text = imageName_ != ASAtomNull ? pdfNameString(imageName_) : nullptr;
    return text && *text ? text : "Image";
}

bool CMMPage::convertImage(CosObj image, int plate, CosObj* out, bool* changed,
                           std::vector<CosObj>* copies) {
    *changed = false;
    *out = CosNewNull();
    if (unknownFilter(image)) {
        addError(kInfoWarning, 1007, imageLabel());
        return true;
    }
    // Under the set's ignore options calibrated and ICC-based spaces are read as device spaces:
    // a copy of the image carries the device space (and so does its view alternate).
    const CosObj replaced = replaceImageSpace(image);
    if (CosObjGetType(replaced) == CosStream)
        image = replaced;
    // An 8-bit Indexed image over DeviceGray is a plain gray image, under the gray rules (on a
    // page of one plate too, where gray stays the plate's ink).
    const CosObj expanded = expandIndexedGray(image);
    if (CosObjGetType(expanded) == CosStream)
        image = expanded;
    // Images of process colorants alone are gathered into CMYK samples by their colorant names
    // first, so that they go through the CMYK image profile rather than their tint transforms
    // (on a process plate's page the plate's channel is then taken from the converted CMYK).
    CosObj gathered = gatherProcessImage(image);
    if (CosObjGetType(gathered) == CosStream)
        image = gathered;
    if (copies)
        for (CosObj copy : {replaced, expanded, gathered})
            if (CosObjGetType(copy) == CosStream)
                copies->push_back(copy);
    const bool ok = convertImageSamples(image, plate, out, changed);
    if (!*changed &&
        (CosObjGetType(gathered) == CosStream || CosObjGetType(replaced) == CosStream ||
         CosObjGetType(expanded) == CosStream)) {
        *out = image;
        *changed = true;
    }
    return ok;
}

CosObj CMMPage::replaceImageSpace(CosObj image) {
    PDFXImage ximage(ASAtomNull, image, nullptr);
    if (ximage.attrs().imageMask || !ximage.colorSpace())
        return CosNewNull();
    PDFCSpace space(*ximage.colorSpace());
    if (!replaceByDeviceSpace(space))
        return CosNewNull();
    return imageInSpace(cos_, image,
                        space.isDevice() ? deviceName(cos_, space.kind()) : space.object());
}

CosObj CMMPage::expandIndexedGray(CosObj image) {
    PDFXImage ximage(ASAtomNull, image, nullptr);
    const ImageAttrs& rec = ximage.attrs();
    PDFCSpace* space = ximage.colorSpace();
    PDFCSpace base;
    if (rec.imageMask || rec.bits != 8 || !space || space->kind() != PDFCSpace::kIndexed ||
        !space->getAlternate(base) || base.kind() != PDFCSpace::kDeviceGray ||
        CosObjGetType(rec.mask) == CosArray || !target_ || !apply_)
        return CosNewNull();
    if (rec.hasDecode && (rec.decode[0] != 0 || rec.decode[1] != 255 * 65536))
        return CosNewNull();
    PDFXImage gray(ASAtomNull, image, nullptr);
    if (!gray.expandIndexed() || CosObjEqual(gray.object(), image))
        return CosNewNull();
    return gray.object();
}

CosObj CMMPage::gatherProcessImage(CosObj image) {
    PDFXImage ximage(ASAtomNull, image, nullptr);
    const ImageAttrs& rec = ximage.attrs();
    PDFCSpace* space = ximage.colorSpace();
    if (rec.imageMask || !space || !space->IsSeparationOrDeviceN() || !space->isProcess() ||
        rec.bits < 8 || CosObjGetType(rec.mask) == CosArray || !target_ || !apply_ ||
        !para_->profileUse[CmmPara::kCMYKImage] || !para_->profileNameOf(CmmPara::kCMYKImage))
        return CosNewNull();
    ASAtom names[PDFCSpace::kMaxComponents];
    PDFCSpace alternate;
    PDFFunc* raw = nullptr;
    space->getTintTransform(names, alternate, &raw);
    std::unique_ptr<PDFFunc> function(raw);
    if (!function)
        return CosNewNull();
    int idx[4];
    space->getProcessIndices(idx, PDFCSpace::ProcessColorants::Any);
    const bool all4 = space->kind() == PDFCSpace::kDeviceN && space->components() >= 4 &&
                      idx[0] >= 0 && idx[1] >= 0 && idx[2] >= 0 && idx[3] >= 0;
    const bool overprint = !para_->ovpCMM && pdfDictKnown(image, "KRVS_OP");
    const bool force = para_->partCMM && !overprint;
    if (!all4 && !force)
        return CosNewNull();
    // The source may be shared with pages outside the run: the gathering works on a copy.
    PDFXImage copy(ASAtomNull, pdfCopyStream(cos_, image), nullptr);
    if (!copy.convertToProcess(name_.c_str(), force ? PDFCSpace::BlackOnly::Converted
                                                    : PDFCSpace::BlackOnly::Kept))
        return CosNewNull();
    return copy.object();
}

void CMMPage::setWholeImageLimit(int64_t bytes) {
    wholeImageLimit = bytes > 0 ? bytes : int64_t(100) << 20;
}

int CMMPage::imageThreadsFor(int64_t bytes) {
    return bytes > threadedImageLimit ? imageThreadCount() : 1;
}

void CMMPage::setThreadedImageLimit(int64_t bytes, int threads) {
    threadedImageLimit = bytes > 0 ? bytes : kThreadedImageLimit;
    imageThreads = std::max(threads, 0);
}

bool CMMPage::convertImageSamples(CosObj image, int plate, CosObj* out, bool* changed) {
    *changed = false;
    PDFXImage ximage(ASAtomNull, image, nullptr);
    ImageRoad road;
    road.rec = ximage.attrs();
    road.plate = plate;
    if (road.rec.imageMask || !ximage.colorSpace())
        return true;
    if (!decideImageRoad(image, ximage, road, out, changed) || !prepareImageRows(road))
        return true;
    // An image of one component below 8 bits holds at most 16 values: each is converted once,
    // and the image names them as an Indexed space over the output, its samples, their encoding
    // (CCITT fax among them) and a colour key as they are. The pixels are those the samples'
    // conversion gives; nothing is decoded or encoded again.
    if (road.components == 1 && road.bits < 8 && (para_->filter == 0 || para_->filter == 4) &&
        lowBitImageAsIndexed(
            image, *road.output,
            [&](const uint8_t* source, int width, int rows, std::vector<uint8_t>& result) {
                return convertRoadRows(road, source, width, rows, result);
            },
            out)) {
        *changed = true;
        return true;
    }
    // A colour-key mask keys the old samples: it becomes a stencil mask of the same pixels
    // before they change. The source image keeps its own key.
    CosObj stencil = CosNewNull();
    if (CosObjGetType(road.rec.mask) == CosArray) {
        const CosObj key = pdfDictGet(image, "Mask");
        if (!ximage.colorKeyToMask()) {
            addError(kInfoWarning, 1007,
                     "Color conversion for image with color key masking not supported");
            return true;
        }
        stencil = ximage.attrs().mask;
        pdfDictPut(image, "Mask", key);
    }
    std::vector<uint8_t> converted;
    std::unique_ptr<PDFTempFile> spill;
    if (road.total > wholeImageLimit) {
        if (!spillConvertedImage(image, road, spill))
            return true;
    } else {
        std::vector<ASUns8> samples(road.rec.length);
        if (!ximage.readSamples(samples.data()) ||
            !convertImageRows(road, samples.data(), road.rec.width, road.rec.height, converted)) {
            addError(kInfoWarning, 1007, imageLabel());
            return true;
        }
    }
    const CosObj made = storeConvertedImage(road, stencil, converted, spill.get());
    if (CosObjGetType(made) != CosStream) {
        addError(kInfoWarning, 1007, imageLabel());
        return true;
    }
    *out = finishConvertedImage(image, made, road, converted, spill.get());
    *changed = true;
    return true;
}

// The image's space, intent and colorant plan or transform, then the roads that leave its
// samples as they are (a plate's gray image, an Indexed lookup, a split that swaps or renames
// inks, a gray image on the Black plate). True when the samples are to convert.
bool CMMPage::decideImageRoad(CosObj image, PDFXImage& ximage, ImageRoad& road, CosObj* out,
                              bool* changed) {
    road.space.CopyFrom(*ximage.colorSpace());
    PDFCSpace& space = road.space;
    if (PDFCSpace* def = getDefaultSpace(space))
        space.CopyFrom(*def);
    CosObj ri = pdfDictGet(image, "KRVS_RI");
    if (road.rec.intent != ASAtomNull)
        road.intent = pdfIntentFromAtom(road.rec.intent);
    else if (CosObjGetType(ri) == CosName)
        road.intent = pdfIntentFromAtom(CosNameValue(ri));
    // A page of one plate keeps its gray images: they are the plate's ink. A page of a process
    // plate (plate 0..3) takes that plate's channel of an image converted to CMYK as gray (an
    // Indexed image the plate's ink as a gray lookup); on a page of another plate (4) an image
    // converts as on a composite page, without the colorant map's splits.
    const int plate = road.plate;
    const bool platePage = plate >= 0;
    if (platePage && space.isGray())
        return false;
    if (space.kind() == PDFCSpace::kIndexed) {
        if (platePage && (plate > 3 || target_->kind() != PDFCSpace::kDeviceCMYK))
            return false;
        if (convertIndexed(space, road.intent, kForImage, changed, plate,
                           pdfDictKnown(image, "KRVS_BM")) &&
            *changed) {
            CosObj copy = pdfCloneObject(cos_, image);
            pdfDictPut(copy, "ColorSpace", space.object());
            *out = copy;
        }
        return false;
    }
    if (space.kind() == PDFCSpace::kPattern || space.kind() == PDFCSpace::kUnset)
        return false;
    if (space.IsSeparationOrDeviceN()) {
        if (!planColorants(space, road.intent, kForImage, road.plan))
            return false;
    } else {
        // Blended images keep CMYK as it is unless the set converts blended CMYK.
        const bool blended = pdfDictKnown(image, "KRVS_BM");
        road.transform = findTransform(space, road.intent, kForImage, kCreate, &road.throughCMYK,
                                       !blended || para_->blendCMM);
        if (road.throughCMYK && space.kind() != PDFCSpace::kDeviceGray)
            road.transform = -1;
    }
    const ColorantPlan& plan = road.plan;
    if (platePage && (plan.mode != 0 ? plan.transform < 0 : road.transform < 0))
        return false;
    road.converts = road.transform >= 0 || plan.mode != 0;
    // The colorant map's split of the converted colours (or of the image's own space when
    // nothing else converts).
    if (!splits_.empty() && !platePage)
        road.split = findSplit(plan.mode != 0  ? road.plan.output(*target_)
                               : road.converts ? *target_
                                               : space,
                               15, nullptr);
    return imageSamplesConvert(image, ximage, road, out, changed);
}

// The roads of a decided image that keep its samples: false when one of them took the image
// (out and changed say how).
bool CMMPage::imageSamplesConvert(CosObj image, PDFXImage& ximage, ImageRoad& road, CosObj* out,
                                  bool* changed) {
    PDFCSpace& space = road.space;
    CSSplit*& split = road.split;
    // A gray image whose split only prints its black as another single ink becomes an image of
    // that ink: the same samples, read the other way round (the ink's tint is 1 - gray).
    if (split && !road.converts && ximage.colorSpace()->kind() == PDFCSpace::kDeviceGray &&
        space.kind() == PDFCSpace::kDeviceGray && split->isPlainCopy(true) &&
        split->finalTarget()->kind() == PDFCSpace::kSeparation) {
        PDFXImage swapped(ASAtomNull, imageWithOwnAlternates(cos_, image), nullptr);
        if (!swapped.swapGraySeparation(split->finalTarget(),
                                        PDFXImage::GraySpaces::DeviceGrayOnly)) {
            addError(kInfoWarning, 1007, imageLabel());
            return false;
        }
        *out = swapped.object();
        *changed = true;
        return false;
    }
    if (!split && blackPlateImage(space, road.plan, road.rec))
        return false;
    if (split && !road.converts && road.rec.bits < 8 && !split->isPlainCopy(false))
        split = nullptr;
    if (!road.converts && !split) {
        grayImageAsBlack(image, space, road.rec, out, changed);
        return false;
    }
    // A split that only renames colorants leaves the samples, their depth and their encoding as
    // they are: the image names the split's space.
    if (!road.converts && split->isPlainCopy(false)) {
        PDFCSpace& renamed = *split->finalTarget();
        *out = imageInSpace(
            cos_, image, renamed.isDevice() ? deviceName(cos_, renamed.kind()) : renamed.object());
        *changed = true;
        return false;
    }
    return true;
}

// The depth, sizes and Decode of a converting image, the space its converted samples are of,
// and the colours of an 8-bit component's values; false (with 1007) for samples it refuses.
bool CMMPage::prepareImageRows(ImageRoad& road) {
    const ImageAttrs& rec = road.rec;
    PDFCSpace& converting = road.split            ? *road.split->finalTarget()
                            : road.plan.mode != 0 ? road.plan.output(*target_)
                                                  : *target_;
    const int n = road.components = road.space.components();
    const int bits = road.bits = rec.bits;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
        addError(kInfoWarning, 1007, imageLabel());
        return false;
    }
    road.rowBytes = (int64_t(rec.width) * n * bits + 7) / 8;
    if (rec.width <= 0 || rec.height <= 0 || road.rowBytes * rec.height > int64_t(rec.length) ||
        road.rowBytes * rec.height > (int64_t(1) << 32)) {
        addError(kInfoWarning, 1007, imageLabel());
        return false;
    }
    if (rec.hasDecode) {
        for (int i = 0; i < 2 * n; ++i)
            road.decode[i] = rec.decode[i] / 65536.0;
        road.decodePtr = road.decode;
    }
    road.plateGray.setDeviceSpace(PDFCSpace::kDeviceGray);
    road.plateChannel =
        road.plate >= 0 && road.plate <= 3 && converting.kind() == PDFCSpace::kDeviceCMYK;
    road.output = road.plateChannel ? &road.plateGray : &converting;
    road.outRow = int64_t(rec.width) * road.output->components();
    road.total = road.outRow * rec.height;
    // One 8-bit component holds at most 256 values: a large image converts each once and takes
    // its pixels from them. Every pixel converts on its own, so the bytes are those of the whole.
    if (n == 1 && bits == 8 && int64_t(rec.width) * rec.height > 16 * 256) {
        std::vector<uint8_t> values(256);
        for (int v = 0; v < 256; ++v)
            values[size_t(v)] = static_cast<uint8_t>(v);
        std::vector<uint8_t> byValue;
        road.byValueFailed = !convertRoadRows(road, values.data(), 256, 1, byValue);
        road.byValue = std::move(byValue);
    }
    return true;
}

// Rows of source samples into rows of 8-bit samples of the road's output space.
bool CMMPage::convertRoadRows(ImageRoad& road, const uint8_t* source, int width, int rows,
                              std::vector<uint8_t>& result) {
    const int bits = road.bits;
    const int t = road.transform;
    bool done = true;
    result.clear();
    if (road.plan.mode != 0)
        done =
            convertSeparationSamples(road.plan, bits, width, rows, road.decodePtr, source, result);
    else if (t >= 0 && road.throughCMYK)
        done = convertGrayThroughCMYK(t, bits, width, rows, road.decodePtr, source, result);
    else if (t >= 0)
        done = convertSamples(road.space, t, bits, width, rows, road.decodePtr, source, result);
    if (done && road.split) {
        std::vector<uint8_t> parted;
        done =
            road.converts
                ? road.split->convertSamples(result.data(), 8, width, rows, nullptr, parted) > 0
                : road.split->convertSamples(source, bits, width, rows, road.decodePtr, parted) > 0;
        result = std::move(parted);
    }
    if (done && road.plateChannel) {
        // The plate's ink, stored as gray (1 - ink) as the page's other content is.
        const size_t pixels = size_t(width) * size_t(rows);
        if (result.size() < pixels * 4)
            return false;
        for (size_t i = 0; i < pixels; ++i)
            result[i] = static_cast<uint8_t>(255 - result[4 * i + size_t(road.plate)]);
        result.resize(pixels);
    }
    return done && int64_t(result.size()) == int64_t(width) * road.output->components() * rows;
}

// The same, through the colours of the values where the road made them.
bool CMMPage::convertImageRows(ImageRoad& road, const uint8_t* source, int width, int rows,
                               std::vector<uint8_t>& result) {
    if (road.byValue.empty())
        return !road.byValueFailed && convertRoadRows(road, source, width, rows, result);
    const size_t m = size_t(road.output->components());
    const size_t pixels = size_t(width) * size_t(rows);
    result.resize(pixels * m);
    uint8_t* to = result.data();
    const uint8_t* byValue = road.byValue.data();
    if (m == 4)
        for (size_t i = 0; i < pixels; ++i)
            std::memcpy(to + 4 * i, byValue + 4 * size_t(source[i]), 4);
    else
        for (size_t i = 0; i < pixels; ++i)
            std::memcpy(to + m * i, byValue + m * size_t(source[i]), m);
    return true;
}

// Beyond the whole-image limit the converted rows go, Flate-encoded on worker threads (the
// bytes of the in-memory road), to a temporary file of the run's folder (made exclusively,
// removed on every way out), and the source is read in runs of rows rather than whole. False
// when the image stays as it is (reported).
bool CMMPage::spillConvertedImage(CosObj image, ImageRoad& road,
                                  std::unique_ptr<PDFTempFile>& spill) {
    const ImageAttrs& rec = road.rec;
    spill = std::make_unique<PDFTempFile>(name_.c_str(), "CMMImage_");
    if (!spill->ok()) {
        addError(kInfoWarning, 57, (name_ + "/CMMImage_").c_str());
        return false;
    }
    bool written = true;
    CMMFlateStream flate(imageThreadsFor(road.total), [&](const uint8_t* data, size_t size) {
        written = spill->write(reinterpret_cast<const char*>(data), size);
        return written;
    });
    auto flateFailed = [&] {
        if (written)
            addError(kInfoWarning, 1007, imageLabel());
        else
            addError(kInfoWarning, 57, spill->path().c_str());
        return false;
    };
    auto encodeRows = [&](const uint8_t* data, size_t size) {
        bool encoded = false;
        try {
            encoded = flate.write(data, size);
        } catch (const std::bad_alloc&) {
        }
        if (!encoded)
            flateFailed();
        return encoded;
    };
    ImageStreamReader reader(image);
    const int64_t chunkBytes = std::min(kChunkBytes, wholeImageLimit);
    const int rowsPerChunk = static_cast<int>(
        std::clamp<int64_t>(chunkBytes / std::max(road.rowBytes, road.outRow), 1, rec.height));
    // A row that repeats the row before it takes that row's converted bytes: flat images
    // (a bomb of one colour among them) convert one row, and hold a row, not a chunk.
    std::vector<uint8_t> chunk, result, row(static_cast<size_t>(road.rowBytes)), previous,
        previousResult;
    int waiting = 0;
    auto convertWaiting = [&] {
        if (waiting == 0)
            return true;
        if (!convertImageRows(road, chunk.data(), rec.width, waiting, result)) {
            addError(kInfoWarning, 1007, imageLabel());
            return false;
        }
        previousResult.assign(result.end() - road.outRow, result.end());
        waiting = 0;
        chunk.clear();
        return encodeRows(result.data(), result.size());
    };
    for (int y = 0; y < rec.height; ++y) {
        if (!reader.readFull(row.data(), row.size())) {
            addError(kInfoWarning, 1007, imageLabel());
            return false;
        }
        if (y > 0 && row == previous) {
            if (!convertWaiting() || !encodeRows(previousResult.data(), previousResult.size()))
                return false;
            continue;
        }
        chunk.insert(chunk.end(), row.begin(), row.end());
        previous.swap(row);
        row.resize(static_cast<size_t>(road.rowBytes));
        if (++waiting == rowsPerChunk && !convertWaiting())
            return false;
    }
    if (!convertWaiting())
        return false;
    bool ended = false;
    try {
        ended = flate.finish();
    } catch (const std::bad_alloc&) {
    }
    if (!ended)
        return flateFailed();
    if (!spill->finish()) {
        addError(kInfoWarning, 57, spill->path().c_str());
        return false;
    }
    return true;
}

// The converted samples as a new image stream (null when it cannot be made): 8-bit samples of
// the output space, Flate-encoded, or as they are where the set's JPEG or JPEG 2000 encoder
// takes them next.
CosObj CMMPage::storeConvertedImage(const ImageRoad& road, CosObj stencil,
                                    const std::vector<uint8_t>& converted,
                                    const PDFTempFile* spill) {
    PDFCSpace& output = *road.output;
    ImageAttrs fresh = road.rec;
    fresh.bits = 8;
    fresh.hasDecode = false;
    fresh.filter = CosNewNull();
    fresh.decodeParms = CosNewNull();
    if (output.isDevice()) {
        fresh.colorSpaceAtom = atom(output.kind() == PDFCSpace::kDeviceCMYK  ? "DeviceCMYK"
                                    : output.kind() == PDFCSpace::kDeviceRGB ? "DeviceRGB"
                                                                             : "DeviceGray");
        fresh.colorSpace = CosNewNull();
    } else {
        fresh.colorSpaceAtom = ASAtomNull;
        fresh.colorSpace = output.object();
    }
    if (CosObjGetType(fresh.mask) == CosArray)
        fresh.mask = stencil;
    CosObj madeObject = CosNewNull();
    if (spill) {
        CosObj dict = CosNewNull();
        if (!pdfTry([&] {
                dict = pdfNewImageDict(cos_, &fresh, ASAtomNull, output.components(),
                                       ImageFilter::Omitted);
                CosDictPutKeyString(dict, "Filter", CosNewName(cos_, false, atom("FlateDecode")));
            }) ||
            !pdfStreamFromFile(cos_, spill->path(), dict, static_cast<ASInt64>(spill->written()),
                               &madeObject, FileData::Encoded))
            madeObject = CosNewNull();
        return madeObject;
    }
    // Samples that the set's JPEG or JPEG 2000 encoder takes go to it as the stream is made: a
    // stream of the bare samples would be one more object, dropped once encoded. Where the
    // encoder refuses them, they are stored bare and finishConvertedImage reports it.
    const bool recoded = recodesImage(road);
    if (recoded && pdfTry([&] {
            CosObj dict = pdfNewImageDict(cos_, &fresh, ASAtomNull, output.components(),
                                          ImageFilter::Omitted);
            const int n = output.components();
            const CosObj parms =
                imageEncoding(road) == 5
                    ? pdfSetJPXFilter(cos_, dict, para_->quality, JPXSamples::Transformed, n,
                                      fresh.width, fresh.height, 8)
                    : pdfSetDCTFilter(cos_, dict, para_->quality, DCTUse::WhereItFits, n,
                                      fresh.width, fresh.height, 8);
            madeObject = pdfNewStreamFromBytes(cos_, converted.data(), converted.size(),
                                               StreamBytes::Decoded, dict, parms);
        }))
        return madeObject;
    madeObject = CosNewNull();
    // Encoded here, large images on worker threads, in runs whose bytes do not depend on the
    // number of threads.
    std::vector<uint8_t> encoded;
    const bool flate = !recoded;
    const int threads = road.total > threadedImageLimit ? imageThreadCount() : 1;
    bool encodedOk = !flate;
    try {
        if (flate)
            encodedOk = cmmFlateEncode(converted.data(), converted.size(), threads, encoded);
    } catch (const std::bad_alloc&) {
    }
    const std::vector<uint8_t>& stored = flate ? encoded : converted;
    if (!encodedOk || !pdfTry([&] {
            CosObj dict = pdfNewImageDict(cos_, &fresh, ASAtomNull, output.components(),
                                          ImageFilter::Omitted);
            if (flate)
                CosDictPutKeyString(dict, "Filter", CosNewName(cos_, false, atom("FlateDecode")));
            madeObject = pdfNewStreamFromBytes(cos_, stored.data(), stored.size(),
                                               StreamBytes::Encoded, dict);
        }))
        madeObject = CosNewNull();
    return madeObject;
}

// The set's encoding of a converted image: JPEG stays JPEG unless the set names another filter
// (1 Flate, 2 JPEG, 3 and 5 as the set names them).
int CMMPage::imageEncoding(const ImageRoad& road) const {
    return para_->filter == 5 || para_->filter == 3 ? para_->filter
           : para_->filter == 2 || (para_->filter == 0 && firstFilterIs(road.rec, "DCTDecode")) ? 2
                                                                                                : 1;
}

// The converted samples go to the set's JPEG or JPEG 2000 encoder rather than to Flate.
bool CMMPage::recodesImage(const ImageRoad& road) const {
    const int method = imageEncoding(road);
    PDFCSpace& output = *road.output;
    const bool encodable = output.isCMYK() || output.isRGB() || output.isGray();
    return (method == 2 || method == 5) && encodable;
}

// The new image's encoding as the set asks (the image it answers may be another stream), the
// source's keys that go with it, its Matte and its view alternate.
CosObj CMMPage::finishConvertedImage(CosObj image, CosObj madeObject, const ImageRoad& road,
                                     std::vector<uint8_t>& converted, const PDFTempFile* spill) {
    PDFCSpace& output = *road.output;
    const int method = imageEncoding(road);
    const bool encodable = output.isCMYK() || output.isRGB() || output.isGray();
    const bool recoded = recodesImage(road);
    PDFXImage made(ASAtomNull, madeObject, nullptr);
    // Samples stored as they are (no filter) are the encoder's still: storeConvertedImage
    // encodes those it can as it makes the stream.
    const bool encoded = recoded && !spill && pdfDictKnown(madeObject, "Filter");
    // An encoder that fails on an image it takes (8-bit gray, RGB or CMYK) is reported: the
    // image is kept, Flate-encoded, rather than silently not in the asked encoding.
    if (method != 1 && !encoded && !made.recompress(method, para_->quality)) {
        if (recoded && !spill)
            made.recompress(1, para_->quality);
        if (method != 3 && encodable)
            addError(kInfoWarning, 1007,
                     method == 5 ? "Image: JPEG 2000 encoding failed, kept as Flate"
                                 : "Image: JPEG encoding failed, kept as Flate");
    }
    for (const char* key : {"Interpolate", "SMask", "SMaskInData", "Metadata", "OC", "Name"}) {
        CosObj v = pdfDictGet(image, key);
        if (CosObjGetType(v) != CosNull)
            pdfDictPut(made.object(), key, v);
    }
    convertMatte(made.object(), output.components(),
                 road.plan.mode == 0 && !road.plateChannel ? road.transform : -1);
    // A view alternate is rebuilt from the converted samples, read back from the file (and
    // inflated) up to its limit.
    const int64_t total = road.total;
    if (spill && total <= kViewAlternateLimit &&
        (pdfDictKnown(image, "KRVS_ViewAlternate") || pdfDictKnown(image, "DIRA_ViewAlternate"))) {
        std::vector<uint8_t> encoded;
        uLongf size = static_cast<uLongf>(total);
        converted.resize(static_cast<size_t>(total));
        if (!readWholeFile(spill->path(), encoded) ||
            uncompress(converted.data(), &size, encoded.data(), encoded.size()) != Z_OK ||
            size != static_cast<uLongf>(total))
            converted.clear();
    }
    makeViewAlternate(image, made.object(), *road.output, converted, road.rec.width,
                      road.rec.height);
    return made.object();
}

bool CMMPage::lowBitImageAsIndexed(
    CosObj image, PDFCSpace& output,
    const std::function<bool(const uint8_t*, int, int, std::vector<uint8_t>&)>& convertRows,
    CosObj* out) {
    // A view alternate holds its own samples, and a Matte is a colour of the image's space
    // (an index here): those images take the whole road.
    for (const char* key : {"KRVS_ViewAlternate", "DIRA_ViewAlternate", "Alternates"})
        if (pdfDictKnown(image, key))
            return false;
    const CosObj smask = pdfDictGet(image, "SMask");
    if (CosObjGetType(smask) == CosStream && pdfDictKnown(smask, "Matte"))
        return false;
    // A JPEG 2000 stream carries its own space and depth.
    CosObj filter = pdfDictGet(image, "Filter");
    if (CosObjGetType(filter) == CosArray)
        filter = CosArrayLength(filter) > 0 ? CosArrayGet(filter, CosArrayLength(filter) - 1)
                                            : CosNewNull();
    if (pdfNameIs(filter, "JPXDecode"))
        return false;
    if (output.kind() == PDFCSpace::kIndexed || output.kind() == PDFCSpace::kPattern ||
        output.components() <= 0)
        return false;
    PDFXImage ximage(ASAtomNull, image, nullptr);
    const int bits = ximage.attrs().bits;
    // Every sample value, in order, as one row of the image's depth.
    const int values = 1 << bits;
    std::vector<uint8_t> row(static_cast<size_t>((values * bits + 7) / 8), 0);
    for (int v = 0; v < values; ++v)
        row[size_t(v * bits / 8)] |= static_cast<uint8_t>(v << (8 - bits - (v * bits) % 8));
    std::vector<uint8_t> lookup;
    if (!convertRows(row.data(), values, 1, lookup) ||
        lookup.size() != size_t(values) * size_t(output.components()))
        return false;
    CosObj made = CosNewNull();
    if (!pdfTry([&] {
            CosObj indexed = CosNewArray(cos_, false, 4);
            CosArrayPut(indexed, 0, CosNewName(cos_, false, atom("Indexed")));
            CosArrayPut(indexed, 1,
                        output.isDevice() ? deviceName(cos_, output.kind()) : output.object());
            CosArrayPut(indexed, 2, CosNewInteger(cos_, false, values - 1));
            CosArrayPut(indexed, 3,
                        CosNewString(cos_, false, reinterpret_cast<const char*>(lookup.data()),
                                     static_cast<ASTArraySize>(lookup.size())));
            made = pdfCopyStream(cos_, image);
            pdfDictPut(made, "ColorSpace", indexed);
            // The lookup holds the decoded colours; the run's marks stay on the source.
            for (const char* key : {"Decode", "KRVS_BM", "KRVS_OP", "KRVS_RI"})
                pdfDictRemove(made, key);
        }) ||
        CosObjGetType(made) != CosStream)
        return false;
    *out = made;
    return true;
}

// The lower-resolution copy that viewers show in place of a large image follows the
// conversion: the converted samples averaged down to its size. Beyond 200 MiB of converted
// samples it is left out rather than rebuilt.
void CMMPage::makeViewAlternate(CosObj image, CosObj made, PDFCSpace& space,
                                const std::vector<uint8_t>& samples, int width, int height) {
    CosObj view = pdfDictGet(image, "KRVS_ViewAlternate");
    if (CosObjGetType(view) != CosStream)
        view = pdfDictGet(image, "DIRA_ViewAlternate");
    if (CosObjGetType(view) != CosStream)
        return;
    const int n = space.components();
    const int64_t w = pdfGetInt(pdfDictGet(view, "Width"));
    const int64_t h = pdfGetInt(pdfDictGet(view, "Height"));
    const size_t total = size_t(width) * size_t(height) * size_t(std::max(n, 0));
    if (n <= 0 || w <= 0 || h <= 0 || w > width || h > height || samples.size() < total ||
        total > (size_t(200) << 20))
        return;
    std::vector<ASUns8> small(size_t(w) * size_t(h) * size_t(n));
    for (int64_t y = 0; y < h; ++y) {
        const int64_t y0 = y * height / h, y1 = std::max(y0 + 1, (y + 1) * height / h);
        for (int64_t x = 0; x < w; ++x) {
            const int64_t x0 = x * width / w, x1 = std::max(x0 + 1, (x + 1) * width / w);
            for (int c = 0; c < n; ++c) {
                uint64_t sum = 0;
                for (int64_t sy = y0; sy < y1; ++sy)
                    for (int64_t sx = x0; sx < x1; ++sx)
                        sum += samples[size_t((sy * width + sx) * n + c)];
                const uint64_t count = uint64_t((y1 - y0) * (x1 - x0));
                small[size_t((y * w + x) * n + c)] = ASUns8((sum + count / 2) / count);
            }
        }
    }
    PDFCSpace copy(space);
    if (copy.isDevice())
        copy.read(ASAtomNull, targetSpaceObject(cos_, copy));
    PDFXImage alternate(cos_, int(w), int(h), small.data(), &copy, 8, true, 1, 0);
    if (CosObjGetType(alternate.object()) == CosStream)
        pdfDictPut(made, "KRVS_ViewAlternate", alternate.object());
}

// The Decode pairs of an image printed lighter by the set's tint scale, as content colours
// are; false when the scale or the space leaves it alone, or its Decode array is already scaled
// below 1 (so a second run does not scale again).
bool CMMPage::tintScaledDecode(PDFCSpace& space, const ImageAttrs& rec, double* decode) const {
    const double scale = para_->spotTintScale / 10000.0;
    if (scale >= 0.99 || rec.imageMask ||
        !(space.isCMYK() ||
          (space.IsSeparationOrDeviceN() && !space.isSingleColorant("ProofColor"))))
        return false;
    if (rec.hasDecode && rec.decode[0] < 65536 && rec.decode[1] < 65536)
        return false;
    const int n = std::min(space.components(), int(PDFCSpace::kMaxComponents));
    for (int i = 0; i < 2 * n; ++i) {
        const double v = rec.hasDecode ? rec.decode[i] / 65536.0 : (i % 2 ? 1.0 : 0.0);
        decode[i] = std::round(v * scale * 65536) / 65536;
    }
    return true;
}

// An image XObject converted in the run takes the scaled Decode array in place; an image of
// the source gets a scaled copy.
void CMMPage::scaleImageTints(CosObj image, CosObj* out, bool* changed) {
    PDFXImage ximage(ASAtomNull, image, nullptr);
    double decode[2 * PDFCSpace::kMaxComponents];
    if (!ximage.colorSpace() || !tintScaledDecode(*ximage.colorSpace(), ximage.attrs(), decode))
        return;
    if (!*changed) {
        PDFXImage copy(ASAtomNull, pdfCopyStream(cos_, image), nullptr);
        if (!copy.setDecode(decode))
            return;
        *out = copy.object();
        *changed = true;
        return;
    }
    ximage.setDecode(decode);
}

// A soft mask's Matte is a colour of the image's space: it follows the conversion, or goes
// when it cannot. The soft mask of the source image keeps its own.
void CMMPage::convertMatte(CosObj image, int components, int transform) {
    CosObj smask = pdfDictGet(image, "SMask");
    if (CosObjGetType(smask) != CosStream)
        return;
    CosObj matte = pdfDictGet(smask, "Matte");
    if (CosObjGetType(matte) != CosArray || CosArrayLength(matte) == components)
        return;
    CosObj copy = pdfCopyStream(cos_, smask);
    pdfDictPut(image, "SMask", copy);
    double in[PDFCSpace::kMaxComponents] = {}, res[PDFCSpace::kMaxComponents] = {};
    const int n = std::min(int(CosArrayLength(matte)), int(PDFCSpace::kMaxComponents));
    for (int i = 0; i < n; ++i)
        in[i] = pdfGetNumber(CosArrayGet(matte, i));
    if (transform >= 0 && convertColor(transform, in, res)) {
        for (int i = 0; i < components; ++i)
            res[i] = std::clamp(res[i], 0.0, 1.0);
        pdfDictPut(copy, "Matte", pdfNewNumberArray(cos_, components, res, CosStorage::Direct));
    } else {
        pdfDictRemove(copy, "Matte");
    }
}

// A gray image that nothing converts paints the Black plate alone, as gray content does, when
// the set paints gray as black (printing targets; an image with a soft mask keeps its gray).
bool CMMPage::grayImageAsBlack(CosObj image, const PDFCSpace& space, const ImageAttrs& rec,
                               CosObj* out, bool* changed) {
    if (space.kind() != PDFCSpace::kDeviceGray || !para_->ovpGray || keepGray_ || !target_ ||
        target_->isGray() || target_->isRGB() || target_->isLab() ||
        CosObjGetType(rec.softMask) == CosStream)
        return true;
    PDFXImage swapped(ASAtomNull, imageWithOwnAlternates(cos_, image), nullptr);
    if (!swapped.swapGraySeparation(nullptr, PDFXImage::GraySpaces::DeviceGrayOnly))
        return true;
    *out = swapped.object();
    *changed = true;
    return true;
}

// A Black separation over CMYK whose tints are the Black plate's, where the set paints gray
// images as black, is what grayImageAsBlack makes of a gray image: converting it through its
// tint transform alone would give the same plate (as CMYK, which knocks the other plates out
// under overprint), so it stays, and a run over the set's own output leaves it as it is.
bool CMMPage::blackPlateImage(PDFCSpace& space, ColorantPlan& plan, const ImageAttrs& rec) {
    if (space.kind() != PDFCSpace::kSeparation || !space.isBlackOnly() || plan.mode != 1 ||
        plan.transform >= 0 || !plan.recipe.empty() || plan.labSpots ||
        plan.space.kind() != PDFCSpace::kDeviceCMYK || !para_->ovpGray || keepGray_ || !target_ ||
        target_->isGray() || target_->isRGB() || target_->isLab() ||
        CosObjGetType(rec.softMask) == CosStream)
        return false;
    for (const double tint : {0.0, 0.5, 1.0}) {
        double out[PDFCSpace::kMaxComponents] = {};
        if (!convertPlanned(plan, plan.function.get(), Failures::Silent, &tint, out) ||
            std::fabs(out[0]) > 1e-6 || std::fabs(out[1]) > 1e-6 || std::fabs(out[2]) > 1e-6 ||
            std::fabs(out[3] - tint) > 1e-6)
            return false;
    }
    return true;
}

// An image that paints no ink (all None, or process colours the colorant map drops) becomes
// an image at tint 0 of one plate, so that it still knocks out what lies below; an "All" image
// of a set that maps All paints Black.
void CMMPage::finalImageColours(CosObj image, CosObj* out, bool* changed) {
    CosObj current = *changed ? *out : image;
    PDFXImage ximage(ASAtomNull, current, nullptr);
    const ImageAttrs& rec = ximage.attrs();
    PDFCSpace* space = ximage.colorSpace();
    if (rec.imageMask || !space) {
        pdfDictRemove(current, "KRVS_OP");
        return;
    }
    CosObj made = CosNewNull();
    if (para_->allMap && space->kind() == PDFCSpace::kSeparation && space->isAllSeparation()) {
        const ASAtom black = atom("Black");
        const double zero[1] = {0}, one[1] = {1};
        PDFCSpace sep;
        sep.makeDeviceN(cos_, ASAtomNull, 1, &black, zero, zero, zero, one);
        made = *changed ? current : pdfCopyStream(cos_, current);
        pdfDictPut(made, "ColorSpace", sep.object());
    } else {
        const bool dropsProcess =
            para_->colorantMap && para_->colorantMap->dropsAllProcess() &&
            (space->isRGB() || space->isLab() || space->isGray() || space->isCMYK());
        // One in None that the spot tool's run does not change paints nothing as it is.
        const bool keptNone = para_->keepUnmappedSpaces && !*changed;
        PDFCSpace ink;
        if (((space->IsSeparationOrDeviceN() && space->isAllNone() && !keptNone) || dropsProcess) &&
            rec.width > 0 && rec.height > 0 && chooseOverprintInk(*space, current, ink)) {
            const size_t rowBytes = (size_t(rec.width) + 7) / 8;
            std::vector<ASUns8> zero(rowBytes * size_t(rec.height), 0);
            PDFXImage blank(cos_, rec.width, rec.height, zero.data(), &ink, 1, true, 1, 0);
            made = blank.object();
            if (CosObjGetType(made) == CosStream) {
                for (const char* key : {"Interpolate", "Mask", "Metadata", "OC", "Name"}) {
                    CosObj v = pdfDictGet(current, key);
                    if (CosObjGetType(v) != CosNull)
                        pdfDictPut(made, key, v);
                }
                CosObj smask = pdfDictGet(current, "SMask");
                if (CosObjGetType(smask) == CosStream) {
                    if (pdfDictKnown(smask, "Matte")) {
                        smask = pdfCopyStream(cos_, smask);
                        pdfDictRemove(smask, "Matte");
                    }
                    pdfDictPut(made, "SMask", smask);
                }
            }
        }
    }
    // A DeviceN image keeps only the channels of the colorants that paint (one the spot tool's
    // run does not convert keeps them all: they paint the same plates).
    ASInt16 drop[PDFCSpace::kMaxComponents] = {};
    if (CosObjGetType(made) != CosStream && (*changed || !para_->keepUnmappedSpaces) &&
        colorantsToDrop(*space, drop)) {
        // The channels go on the image the run made, or on the source through a copy of its
        // dictionary, so that pages outside the run keep the source as it was.
        const bool own = *changed;
        PDFXImage reduced(ASAtomNull, current, nullptr);
        const bool hadCache = pdfDictKnown(current, "KRVS_Ext");
        if (reduced.removeChannels(drop, name_.c_str()) &&
            CosObjGetType(reduced.object()) == CosStream &&
            !CosObjEqual(reduced.object(), current)) {
            made = reduced.object();
            for (const char* key : {"Metadata", "OC"}) {
                CosObj v = pdfDictGet(current, key);
                if (CosObjGetType(v) != CosNull && !pdfDictKnown(made, key))
                    pdfDictPut(made, key, v);
            }
        } else
            addError(kInfoWarning, 1007, imageLabel());
        if (!own && !hadCache)
            pdfDictRemove(current, "KRVS_Ext");
    }
    pdfDictRemove(current, "KRVS_OP");
    if (CosObjGetType(made) != CosStream)
        return;
    *out = made;
    *changed = true;
}

bool CMMPage::imageFilter(CosObj image, uint8_t* pageFlags) {
    if (isImageMaskXObject(image))
        return false;
    if (para_->colorantMap || para_->spotTintScale <= 9900)
        return true;
    PDFCSpace space;
    const CosObj value = pdfDictGet(image, "ColorSpace");
    if (CosObjGetType(value) == CosNull || !pdfTry([&] { space.read(ASAtomNull, value); }))
        return true;
    const bool indexed = space.kind() == PDFCSpace::kIndexed;
    if (indexed) {
        PDFCSpace base;
        if (!space.getAlternate(base))
            return true;
        space.CopyFrom(base);
    }
    // A device space the page defines by a default space is converted through that space.
    if (getDefaultSpace(space))
        return true;
    auto named = [&](int slot) {
        return para_->profileUse[slot] && para_->profileNameOf(slot) != nullptr;
    };
    bool profile = true;
    switch (space.kind()) {
    case PDFCSpace::kDeviceCMYK:
        profile = named(CmmPara::kCMYKImage);
        break;
    case PDFCSpace::kDeviceRGB:
        profile = named(CmmPara::kRGBImage);
        break;
    case PDFCSpace::kDeviceGray:
        profile = named(CmmPara::kGrayImage) || indexed || para_->ovpGray ||
                  (para_->grayImaUseCMYK && named(CmmPara::kCMYKImage));
        break;
    default:
        break;
    }
    if (profile || pdfDictKnown(image, "SMask"))
        return true;
    // Left as it is, the image still prints with the process inks of its kind.
    if (pageFlags) {
        pageFlags[3] = 1;
        if (space.kind() != PDFCSpace::kDeviceGray)
            pageFlags[0] = pageFlags[1] = pageFlags[2] = 1;
    }
    for (const char* key : {"KRVS_BM", "KRVS_OP", "KRVS_RI"})
        if (pdfDictKnown(image, key))
            pdfDictRemove(image, key);
    return false;
}

// One image of the step (plate -1 on a composite page), with the tint scale and the final
// colour fixes, which hold for the images of every page; false when the run is to stop.
bool CMMPage::convertStepImage(PDFResObj& item, CosObj image, int plate, CosObj* converted,
                               bool* changed) {
    imageName_ = item.name();
    // Each step may copy the image again: the copies a later step replaced, and the result a
    // page does not come to name, go at the run's end.
    std::vector<CosObj> copies;
    auto noteResult = [&] {
        if (*changed && CosObjGetType(*converted) == CosStream && !CosObjEqual(*converted, image))
            copies.push_back(*converted);
    };
    const bool ok = convertImage(image, plate, converted, changed, &copies);
    if (ok) {
        noteResult();
        scaleImageTints(*changed ? *converted : image, converted, changed);
        noteResult();
        finalImageColours(image, converted, changed);
        noteResult();
    }
    for (CosObj copy : copies)
        if (CosObjIsIndirect(copy))
            madeHelperObjects_.push_back(copy);
    imageName_ = ASAtomNull;
    return ok;
}

// The image step's walk over the range: its progress span, the images of the composite pages
// counted and the pages of one plate, the soft masks among them (an image that is another
// image's soft mask stays as it is: the mask's gray values are opacities, not colours), and the
// images the step leaves as they are, tried once however many pages show them (as converted
// ones are): the first try also takes the run's overprint mark off the image, which a second
// try would then miss.
struct CMMPage::ImageStep {
    int32_t first = 0;
    int32_t last = 0;
    int32_t spanBegin = 0;
    int32_t spanEnd = 100;
    int64_t members = 0;
    int64_t platePages = 0;
    int64_t steps = 1;
    std::set<ASUns64> softMasks;
    std::set<ASUns64> leftAsIs;
};

bool CMMPage::CMMXObjects(int32_t first, int32_t last) {
    ImageStep step;
    step.first = first;
    step.last = last;
    // Progress runs over the images of the composite pages, then over the pages of one
    // plate: both are counted first.
    step.spanBegin = progress_ ? progress_->spanBegin : 0;
    step.spanEnd = progress_ ? progress_->spanEnd : 100;
    const bool platePass = target_ && apply_;
    try {
        enterStep("CMMPage::CMMXObjects");
        countStepImages(step, platePass);
        if (!convertCompositeImages(step)) {
            finishImagePages(first, last);
            return false;
        }
        for (CosObj resources : formResources_)
            if (!aborted())
                convertResourceColorSpaces(resources);
        formResources_.clear();
        formResourcesHeld_.clear();
        if (platePass && !convertPlateImages(step)) {
            finishImagePages(first, last);
            return false;
        }
        finishImagePages(first, last);
        return true;
    } catch (const ASHostError& e) {
        addHostError(e.code());
    } catch (const std::bad_alloc&) {
        addError(kInfoError, 4, "CMMPage::CMMXObjects");
    } catch (...) {
        addError(kInfoError, 3, "CMMPage::CMMXObjects");
    }
    return false;
}

// The plates a converted image paints: the target's, or, in a run without target (an ink
// table's split alone) and for an image in the inks of a split, the image's own space; an
// image the step leaves as it is prints with its own space's plates too.
void CMMPage::noteImagePlates(int32_t page, CosObj image, ImageState state) {
    const bool converted = state == ImageState::Converted;
    if (!pageFlags_)
        return;
    PDFCSpace t;
    const bool own = pdfTry([&] { t.read(ASAtomNull, pdfDictGet(image, "ColorSpace")); });
    if (target_ && converted && !(own && t.IsSeparationOrDeviceN()))
        t.CopyFrom(*target_);
    else if (!own)
        return;
    noteUsedPlates(pageFlags_ + 4 * static_cast<size_t>(page), t, nullptr);
}

bool CMMPage::walkStepImages(const ImageStep& step, bool platePages, const ImageVisit& visit,
                             const std::function<void()>& pageDone) {
    for (int32_t p = step.first; p <= step.last && !aborted(); ++p) {
        PageHolder page(doc_, p);
        if (!page.get())
            continue;
        const int plate = pageSeparation(page.obj());
        if (platePages ? plate < 0 || plate > 31 : plate >= 0)
            continue;
        readDefaultColorSpaces(pdfPageResources(cos_, page.obj()));
        PDFXObjSet set(20);
        set.filter = xobjIsImage;
        set.readPage(page.get(), {.recordUse = true});
        for (CosObj res : appearanceResources(page.obj()))
            set.scanResources(res);
        uint8_t* flags = pageFlags_ ? pageFlags_ + 4 * static_cast<size_t>(p) : nullptr;
        for (int i = 0; i < set.count() && !aborted(); ++i) {
            PDFResObj* item = set.at(i);
            CosObj obj = item->object();
            if (CosObjGetType(obj) != CosStream || pdfDictKnown(obj, "KRVSCMMDone"))
                continue;
            if (!platePages && !imageFilter(obj, flags))
                continue;
            if (!visit(p, plate, *item, obj))
                return false;
        }
        if (pageDone)
            pageDone();
    }
    return true;
}

void CMMPage::reportImageProgress(int32_t value) {
    if (progress_)
        progress_->setProgress(value);
}

void CMMPage::countStepImages(ImageStep& step, bool platePass) {
    walkStepImages(step, false, [&](int32_t, int, PDFResObj&, CosObj obj) {
        ++step.members;
        const CosObj mask = pdfDictGet(obj, "SMask");
        if (CosObjGetType(mask) == CosStream)
            step.softMasks.insert(mask.id);
        return true;
    });
    if (platePass)
        walkStepImages(
            step, true, [](int32_t, int, PDFResObj&, CosObj) { return true; },
            [&] { ++step.platePages; });
    step.steps = std::max<int64_t>(step.members + step.platePages, 1);
}

bool CMMPage::convertCompositeImages(ImageStep& step) {
    int64_t visited = 0;
    return walkStepImages(step, false, [&](int32_t p, int, PDFResObj& item, CosObj obj) {
        reportImageProgress(static_cast<int32_t>(
            step.spanBegin + (int64_t(step.spanEnd) - step.spanBegin) *
                                 std::min(++visited, step.members) / step.steps));
        if (step.softMasks.count(obj.id) != 0)
            return true;
        if (step.leftAsIs.count(obj.id) != 0) {
            noteImagePlates(p, obj, ImageState::LeftAsIs);
            return true;
        }
        if (CosObj done = replacementOf(obj); CosObjGetType(done) != CosNull) {
            item.replaceInParents(done);
            noteImagePlates(p, done);
            return true;
        }
        CosObj converted = CosNewNull();
        bool changed = false;
        if (!convertStepImage(item, obj, -1, &converted, &changed))
            return false;
        if (!changed) {
            step.leftAsIs.insert(obj.id);
            noteImagePlates(p, obj, ImageState::LeftAsIs);
            // Its space changed where it stands all the same (one a step before counted aside).
            if (inChangedSpace(pdfDictGet(obj, "ColorSpace")) &&
                std::none_of(changedBefore_.imageObjects.begin(),
                             changedBefore_.imageObjects.end(),
                             [&](CosObj i) { return CosObjEqual(i, obj); }))
                changedSpaceImages_.push_back(obj);
            return true;
        }
        markDone(converted);
        item.replaceInParents(converted);
        replaced_.emplace(obj.id, converted);
        ++imageCount_;
        noteImagePlates(p, converted);
        return true;
    });
}

// Pages of one plate: on a process plate's page an image becomes a gray image of that plate's
// ink, made once per image and plate.
bool CMMPage::convertPlateImages(ImageStep& step) {
    const int before = imageCount_;
    const int32_t plateBegin = static_cast<int32_t>(
        step.spanBegin + (int64_t(step.spanEnd) - step.spanBegin) * step.members / step.steps);
    int64_t pagesDone = 0;
    struct PlateImage {
        CosObj source;
        int plate;
        CosObj made;
    };
    std::vector<PlateImage> done;
    std::set<std::pair<int, ASUns64>> plateLeftAsIs;
    const bool plates = walkStepImages(
        step, true,
        [&](int32_t, int plate, PDFResObj& item, CosObj obj) {
            auto known = std::find_if(done.begin(), done.end(), [&](const PlateImage& d) {
                return d.plate == plate && CosObjEqual(d.source, obj);
            });
            if (known != done.end()) {
                item.replaceInParents(known->made);
                return true;
            }
            if (plateLeftAsIs.count({plate, obj.id}) != 0)
                return true;
            CosObj converted = CosNewNull();
            bool changed = false;
            if (!convertStepImage(item, obj, plate, &converted, &changed))
                return false;
            if (!changed) {
                plateLeftAsIs.insert({plate, obj.id});
                return true;
            }
            markDone(converted);
            item.replaceInParents(converted);
            done.push_back({obj, plate, converted});
            ++imageCount_;
            return true;
        },
        [&] {
            ++pagesDone;
            reportImageProgress(
                static_cast<int32_t>(plateBegin + (int64_t(step.spanEnd) - plateBegin) *
                                                      std::min(pagesDone, step.platePages) /
                                                      std::max<int64_t>(step.platePages, 1)));
        });
    if (!plates)
        return false;
    if (imageCount_ != before)
        addError(kInfoWarning, 1008, nullptr);
    return true;
}

void CMMPage::finishImagePages(int32_t first, int32_t last) {
    const bool changed = changedContent();
    for (int32_t p = first; p <= last; ++p)
        pdfTry([&] {
            PageHolder page(doc_, p);
            if (!page.get())
                return;
            // Image editing data kept for another program no longer matches converted images;
            // the page gets a copy without it (other pages may share the dictionary).
            CosObj pieces = pdfDictGet(page.obj(), "PieceInfo");
            if (imageCount_ > 0 && CosObjGetType(pieces) == CosDict &&
                pdfDictKnown(pieces, "AdobePhotoshop")) {
                CosObj copy = pdfCopyDict(cos_, pieces);
                pdfDictRemove(copy, "AdobePhotoshop");
                pdfDictPut(page.obj(), "PieceInfo", copy);
            }
            if (changed)
                PDPageNotifyContentsDidChange(page.get());
        });
}

void CMMPage::addHostError(ASErrorCode code) {
    char hostText[256] = {};
    pdfTry([&] { ASGetErrorString(code, hostText, sizeof hostText); });
    hostText[sizeof hostText - 1] = 0;
    const uint32_t u = static_cast<uint32_t>(code);
    char text[320];
    const int n =
        std::snprintf(text, sizeof text, "Cod: %d  Sev: %d  Sys: %d", static_cast<int>(u & 0xFFFF),
                      static_cast<int>(u >> 28), static_cast<int>((u >> 16) & 0xFF));
    if (hostText[0] && n > 0 && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "  Txt: %s", hostText);
    addError(kInfoError, 204, text);
}
