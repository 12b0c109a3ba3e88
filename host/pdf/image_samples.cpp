/*
 * Works out from an image dictionary alone, before a byte is decoded, how large the samples will
 * be and whether the filter parameters stay within bounds. The byte count takes its component
 * count from the colour space walk, and the parameter check runs independently of both. Nothing is
 * kept between calls, and an unknown answer comes back as 0 or -1 rather than as a raised error.
 */
#include "pdf/image_samples.h"

#include <cstring>

namespace fphost {

namespace {

// The depth limit ends the recursion on spaces that wrap one another: past 4 levels the answer is
// 0, unknown.
int spaceComponents(fz_context* ctx, pdf_obj* cs, pdf_obj* resources, int depth) {
    if (depth > 4)
        return 0;
    pdf_obj* named = nullptr;
    int n = 0;
    if (pdf_is_name(ctx, cs)) {
        const char* s = pdf_to_name(ctx, cs);
        if (!strcmp(s, "G") || !strcmp(s, "DeviceGray") || !strcmp(s, "I") ||
            !strcmp(s, "Indexed") || !strcmp(s, "CalGray"))
            n = 1;
        else if (!strcmp(s, "RGB") || !strcmp(s, "DeviceRGB") || !strcmp(s, "CalRGB") ||
                 !strcmp(s, "Lab"))
            n = 3;
        else if (!strcmp(s, "CMYK") || !strcmp(s, "DeviceCMYK"))
            n = 4;
        else
            named = pdf_dict_gets(ctx, pdf_dict_get(ctx, resources, PDF_NAME(ColorSpace)), s);
    } else if (pdf_is_array(ctx, cs)) {
        // Indexed counts 1 because its samples are indices, whatever its base space has; DeviceN
        // counts the names in its colorant array.
        const char* s = pdf_to_name(ctx, pdf_array_get(ctx, cs, 0));
        if (!strcmp(s, "Indexed") || !strcmp(s, "I") || !strcmp(s, "Separation") ||
            !strcmp(s, "CalGray"))
            n = 1;
        else if (!strcmp(s, "CalRGB") || !strcmp(s, "Lab"))
            n = 3;
        else if (!strcmp(s, "DeviceN"))
            n = pdf_array_len(ctx, pdf_array_get(ctx, cs, 1));
        else if (!strcmp(s, "ICCBased"))
            n = pdf_dict_get_int(ctx, pdf_array_get(ctx, cs, 1), PDF_NAME(N));
        else if (pdf_array_len(ctx, cs) == 1)
            named = pdf_array_get(ctx, cs, 0);
    }
    // A looked-up name or a one-element array such as [/DeviceRGB] is resolved by a second pass.
    // It gets no resources, so a name that leads to another resource name ends as 0.
    if (!n && named)
        n = spaceComponents(ctx, named, nullptr, depth + 1);
    return n > 0 ? n : 0;
}

// The full key wins when both are present.
pdf_obj* entry(fz_context* ctx, pdf_obj* dict, pdf_obj* full, pdf_obj* abbreviated) {
    return pdf_dict_geta(ctx, dict, full, abbreviated);
}

} // namespace

int imageSpaceComponents(fz_context* ctx, pdf_obj* cs, pdf_obj* resources) {
    return spaceComponents(ctx, cs, resources, 0);
}

int64_t imageSampleBytes(fz_context* ctx, pdf_obj* dict, pdf_obj* resources) {
    pdf_obj* filter = entry(ctx, dict, PDF_NAME(Filter), PDF_NAME(F));
    // Only the last filter of a chain yields the samples, so that one decides whether this is JPX.
    pdf_obj* last = pdf_is_array(ctx, filter)
                        ? pdf_array_get(ctx, filter, pdf_array_len(ctx, filter) - 1)
                        : filter;
    if (pdf_name_eq(ctx, last, PDF_NAME(JPXDecode)))
        return -1;
    pdf_obj* w = entry(ctx, dict, PDF_NAME(Width), PDF_NAME(W));
    pdf_obj* h = entry(ctx, dict, PDF_NAME(Height), PDF_NAME(H));
    if (!pdf_is_int(ctx, w) || !pdf_is_int(ctx, h))
        return -1;
    const int64_t width = pdf_to_int64(ctx, w), height = pdf_to_int64(ctx, h);
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return -1;
    int64_t bpc = 1, n = 1;
    // A mask is always 1 bit and 1 component; its BitsPerComponent and ColorSpace are not
    // consulted.
    if (!pdf_to_bool(ctx, entry(ctx, dict, PDF_NAME(ImageMask), PDF_NAME(IM)))) {
        bpc = pdf_to_int64(ctx, entry(ctx, dict, PDF_NAME(BitsPerComponent), PDF_NAME(BPC)));
        n = imageSpaceComponents(ctx, entry(ctx, dict, PDF_NAME(ColorSpace), PDF_NAME(CS)),
                                 resources);
        // No space the engine reads has more than 32 components (FZ_MAX_COLORS).
        if ((bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) || n == 0 || n > 32)
            return -1;
    }
    // Each row is rounded up to whole bytes before multiplying by height: a mask 10 wide and 5
    // high takes (10 + 7) / 8 = 2 bytes a row, 10 in all. The limits above keep the product under
    // 2^39.
    const int64_t bytes = (width * n * bpc + 7) / 8 * height;
    return bytes <= INT64_C(0xFFFFFFFF) ? bytes : -1;
}

bool decoderRowsBounded(fz_context* ctx, pdf_obj* dict) {
    pdf_obj* filter = entry(ctx, dict, PDF_NAME(Filter), PDF_NAME(F));
    pdf_obj* parms = entry(ctx, dict, PDF_NAME(DecodeParms), PDF_NAME(DP));
    const int count = pdf_is_array(ctx, filter) ? pdf_array_len(ctx, filter) : 1;
    for (int i = 0; i < count; ++i) {
        // A lone parameter dictionary is checked for every filter, an array entry by entry;
        // entries that are no dictionary, such as null, set no limits to check.
        pdf_obj* p = pdf_is_array(ctx, parms) ? pdf_array_get(ctx, parms, i) : parms;
        if (!pdf_is_dict(ctx, p))
            continue;
        pdf_obj* columns = pdf_dict_get(ctx, p, PDF_NAME(Columns));
        if (columns && pdf_to_int64(ctx, columns) > kMaxImageSide)
            return false;
        pdf_obj* colors = pdf_dict_get(ctx, p, PDF_NAME(Colors));
        if (colors && pdf_to_int64(ctx, colors) > 32)
            return false;
        pdf_obj* bpc = pdf_dict_get(ctx, p, PDF_NAME(BitsPerComponent));
        if (bpc && pdf_to_int64(ctx, bpc) > 16)
            return false;
    }
    return true;
}

} // namespace fphost
