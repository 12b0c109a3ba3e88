// The one MuPDF call the built-in font table makes, kept inside the fonts' shared object (hidden),
// so that object needs nothing from the programs that load it. Font names are ASCII.
extern "C" __attribute__((visibility("hidden"))) int fz_strcasecmp(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}
