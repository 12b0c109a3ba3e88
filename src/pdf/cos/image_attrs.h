// ImageAttrs: the attribute record of an image XObject or inline image, its reader and its
// writers (image dictionary, inline image text), and the component count of an image colour
// space. The caller owns the record.
#pragma once

#include <cstddef>

#include "fpsdk/calls.h"

class PDFCSpace;

struct ImageAttrs {
    ASInt32 width;
    ASInt32 height;
    ASInt32 bits;
    ASBool imageMask;
    ASBool interpolate;
    ASBool hasDecode;
    ASFixed decode[64];
    ASAtom intent;
    ASAtom colorSpaceAtom;
    CosObj colorSpace;
    CosObj opi;
    CosObj filter;
    CosObj decodeParms;
    CosObj mask;
    CosObj alternates;
    CosObj softMask;
    ASUns32 length;
};

void pdfInitImageAttrs(ImageAttrs* attrs);
// The record made one sample of 8 bits a component with the default Decode ranges, as an image
// that stands in for a blank one is written.
void pdfOneSampleImageAttrs(ImageAttrs* attrs);
// What the dictionary read is: an image XObject's, or an inline image's, whose keys may be the
// abbreviations (W, H, BPC, ...).
enum class ImageDict : bool { XObject, Inline };
// The most pixels an image may have on a side: the host's engine draws no image wider or taller,
// so a larger one is refused wherever its attributes are read.
constexpr ASInt32 kMaxImageSide = 65536;
// True when Width and Height are integers. Sizes are checked: a side beyond kMaxImageSide or a
// decoded length beyond 32 bits is refused (false, length 0). A JPX image without ColorSpace
// keeps the null colour space here: asking the host's page-content layer for the space in its
// data is not wired yet.
bool pdfReadImageAttrs(CosObj image, CosObj resources1, CosObj resources2, ImageDict dict,
                       ImageAttrs* attrs);
int pdfImageComponents(ASAtom colorSpaceAtom, CosObj colorSpace);
// The colour space of the attributes: the inline abbreviations G, RGB and CMYK, device names,
// and named or array spaces; false for masks and spaces that cannot be read.
bool pdfImageColorSpace(const ImageAttrs& attrs, PDFCSpace& out);
// The full name of an inline image's abbreviation of a device space (G, RGB, CMYK), or the name.
ASAtom pdfSpelledOutSpaceName(ASAtom name);
// An inline image's colour space as an image XObject names it: an abbreviated device name, and
// an array's abbreviated family and base spelled out (a new direct array), a base named in
// resources or pageResources replaced by a copy of its space (outside the content the name
// means nothing). Anything else is returned as it stands.
CosObj pdfSpelledOutColorSpace(CosDoc doc, CosObj space, CosObj resources, CosObj pageResources);
// The record of an inline image made ready for an image XObject: its colour space as above and
// its abbreviated filter names spelled out. Every writer that turns an inline image into an
// XObject calls it with the resources the image was read with.
void pdfSpellOutImageRecord(CosDoc doc, ImageAttrs* attrs, CosObj resources, CosObj pageResources);
// Whether a new image dictionary carries the record's filter, translated for data the host
// encodes anew.
enum class ImageFilter : bool { Omitted, Translated };
CosObj pdfNewImageDict(CosDoc doc, const ImageAttrs* attrs, ASAtom name, int components,
                       ImageFilter filter);
// How an inline image's Decode values are written: reals (three decimals) or rounded integers.
enum class DecodeValues : bool { Reals, Integers };
// The inline image text of the record's length of samples from data, which holds dataSize
// bytes. Returns the text length, or 0 when data hold fewer than the record's length or the
// buffer is not larger than (length / 4) x 5 + 8192.
size_t pdfWriteInlineImage(const ImageAttrs* attrs, int components, DecodeValues decodeValues,
                           const unsigned char* data, size_t dataSize, char* buffer, size_t size);
