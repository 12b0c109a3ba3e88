// PDFXImage: an image XObject with its decoded attribute record and its own colour space, the
// ways a new image stream is built from samples, and the plain operations on it (resource
// entry, re-pointing, cloning, reading samples, re-encoding, Decode/Mask/Intent/SMask). The
// image never owns its stream: operations that write a new stream leave the old one in the
// document, and the caller re-enters the new one where the old was referenced.
#pragma once

#include <memory>
#include <vector>

#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_xobject.h"

class PDFViewImage;

class PDFXImage : public PDFXObject {
public:
    PDFXImage();
    // record null: read from the object.
    PDFXImage(ASAtom name, CosObj image, const ImageAttrs* record);
    // From samples in memory: space null makes a stencil mask. Method 0 Flate from 512
    // bytes, 1 Flate, 2 DCT where it suits, 3 none, others Flate. With direct false the
    // samples are stored inverted (Decode [1 0]).
    PDFXImage(CosDoc doc, int width, int height, const ASUns8* samples, PDFCSpace* space,
              int bitsPerComponent, bool direct, int method, int quality);
    // From a record and samples in memory (samplesSize bytes of them), or the open host file
    // when samples is null. Samples that hold fewer than recordSamplesLength(record) bytes make
    // no image (the object stays null).
    PDFXImage(CosDoc doc, const ImageAttrs* record, const ASUns8* samples, size_t samplesSize,
              ASFile file);
    // The decoded bytes the record constructor reads: its sizes with the component count of
    // its colour space as this class reads it (1 for masks and spaces it cannot read); 0 for
    // sizes that make no image.
    static size_t recordSamplesLength(const ImageAttrs& record);
    // The bytes every reader of an image of the record takes: the record's own length and
    // recordSamplesLength, the larger (a space the record cannot count still makes W x H
    // samples of one component). Data held in memory that are fewer are short.
    static size_t samplesNeeded(const ImageAttrs& record);
    ~PDFXImage() override;

    // Combines 1 to 32 one-channel Separation images (8 or 1 bits, same size) into one image
    // on a new stream; the object stays null when they cannot be combined.
    PDFXImage(int count, PDFXImage* const* images);

    virtual bool isGroup() { return false; }
    // Whether a group makes its form when the member joins, or later.
    enum class GroupForm : bool { Later, Now };
    virtual bool addImage(PDFXImage* image, GroupForm form) { return false; }
    virtual void setObject(CosObj image);
    // The caller owns the view; null when none could be made.
    virtual PDFViewImage* makeViewImage(int maxPix);
    virtual bool isViewImageCurrent(PDFViewImage* view);
    virtual bool isSameImage(PDFXImage* other);
    virtual PDFXImage* clone();
    virtual PDFXImage* cloneObject();
    // The space an extracted channel is written in: the colorant's own, or DeviceGray (values
    // inverted, so that ink reads dark).
    enum class ChannelSpace : bool { OfColorant, DeviceGray };
    // A new stream holding the colorant's channel (the image's own object when it is the only
    // one and stays in its space); the null object when the colorant is not in the image.
    virtual CosObj extractChannel(PDFCSpace& colorant, ChannelSpace space, ImageAttrs* recordOut);
    // curves: one 256-entry table per component (null leaves it). A new 8-bit image on a new
    // stream, or null; the image itself is left alone.
    virtual PDFXImage* applyCurves(const ASUns8* const* curves, PDFCSpace::CurveSense sense,
                                   const char* tempFolder);
    virtual bool replaceColorSpace(PDFCSpace& space);
    virtual bool invert();

    // out: one object per component.
    bool splitChannels(CosObj* out);
    bool canMergeWith(PDFXImage* other, int maxComponents, PDFCSpace::IndexedSpaces indexed);
    // target null: a new Separation Black. A gray image swaps when it is DeviceGray itself, or
    // in any gray space.
    using GraySpaces = PDFCSpace::GraySpaces;
    bool swapGraySeparation(PDFCSpace* target, GraySpaces graySpaces);

    // values: room for the components (of the base for Indexed images).
    void readPixel(int x, int y, double* values);
    // mask: ((W + 7) / 8) x H bytes.
    bool makeRangeMask(ASUns8* mask, double low, double high, ASAtom colorant);
    // values: 16.16, or null.
    bool getUniformColor(ASFixed* values);
    // used: one byte per component (of the base for Indexed images).
    bool getUsedComponents(ASUns8* used);

    // Separation and DeviceN images of process colorants (and Indexed over them) to DeviceCMYK;
    // Converted also takes spaces without Cyan, Magenta or Yellow.
    bool convertToProcess(const char* tempFolder, PDFCSpace::BlackOnly blackOnly);
    // An 8-bit Indexed image into its base space.
    bool expandIndexed();
    // flags: one per component, non-zero = remove. Rewritten images are kept under KRVS_Ext of
    // the source stream and reused.
    bool removeChannels(const ASInt16* flags, const char* tempFolder);
    // A colour-key Mask array into a stencil mask stream.
    bool colorKeyToMask();

    // Bytes of packed samples the chunked passes hold at 8 and 16 bits (1, 2 and 4 bits scale
    // it so that a chunk unpacked stays within it); 100 MiB unless set. Tests set it low.
    static void setChunkLimit(size_t bytes);
    // Pixels per chunk of the process conversion (20,000,000 unless set; at least one row is
    // moved per chunk). Tests set it low.
    static void setProcessChunkPixels(long long pixels);

    // The image's own entry: the first free "<prefix><n>" key of the XObject dictionary.
    bool enterInResources(CosObj resources, const char* prefix);
    // buffer: the record's decoded length.
    bool readSamples(ASUns8* buffer);
    // 1 Flate, 2 DCT, 3 none, 4 CCITT, 5 JPX; other numbers: none.
    bool recompress(int method, int quality);
    bool setDecode(const double* values);
    void setMask(CosObj mask);
    void setIntent(ASAtom intent);
    void removeSMask(bool fromDictionary);

    const ImageAttrs& attrs() const { return attrs_; }
    ImageAttrs& attrs() { return attrs_; }
    PDFCSpace* colorSpace() const { return space_.get(); }
    // Colour components per sample (1 for a stencil mask).
    int components() const;

protected:
    void makeColorSpace();
    // Decode pair i as doubles.
    double decodeMin(int i) const { return attrs_.decode[2 * i] / 65536.0; }
    double decodeMax(int i) const { return attrs_.decode[2 * i + 1] / 65536.0; }
    static size_t decodedLength(const ImageAttrs& attrs, int n);
    CosDoc doc() const { return CosObjGetDoc(object_); }
    bool swapGrayInPlace(PDFCSpace* target, bool force);
    // The sample caches (KRVSCCOL, KRVSUCOL) no longer hold once Decode or the colour space of
    // the stream changes.
    void forgetSampleCaches();
    // A colour-key Mask array keeping the pairs of the picked components, [0 0] for -1 (null
    // when it is shorter than 2n; anything but an array stays).
    static CosObj pickMaskPairs(CosDoc doc, CosObj mask, int n, const int* picks, int count);
    // The SMask with a Matte of the picked components (-1 gives 0) on a copy, so that images
    // sharing the SMask keep theirs; the SMask itself when its Matte is not n numbers.
    static CosObj pickMatte(CosDoc doc, CosObj smask, int n, const int* picks, int count);
    // Rows per chunk of a pass over rows of rowBytes: at least one.
    static int chunkRows(size_t rowBytes, int bits, int height, bool* chunked,
                         const char* tempFolder);
    // The whole decoded stream: exactly the record's length, which must match the size.
    bool readAll(std::vector<ASUns8>& out) const;
    // A new indirect stream from memory; the dictionary is written from the record (n
    // components, with or without the record's filter translated).
    static CosObj newImageStream(CosDoc doc, const ImageAttrs& attrs, int n, ImageFilter filter,
                                 const ASUns8* data, size_t length);

    ImageAttrs attrs_;
    std::unique_ptr<PDFCSpace> space_;
};

// The image's printing alternate: the Image of the first Alternates entry whose
// DefaultForPrinting is true, else the image itself. Stored: the alternate is also put under the
// key in the dictionary (the XObject dictionary the image was found in).
enum class AlternateEntry : bool { Left, Stored };
CosObj pdfUsePrintingAlternate(ASAtom key, CosObj image, CosObj dict, AlternateEntry stored);

// The values of pixel x of one packed row: n (or, for Indexed, the base's m) values. lookup:
// the Indexed table (entries of m bytes of space, the base) or null; decode: 16.16 pairs or null.
void convertSamples(int x, PDFCSpace& space, int bits, const ASUns8* row, const ASFixed* decode,
                    const ASUns8* lookup, double* values, int hival);

// The table index of an 8-bit Indexed sample through the record's Decode pair (rounded ends,
// truncating scale), within 0..255 and 0..hival.
int pdfIndexedIndex(int sample, const ImageAttrs& record, int hival);
