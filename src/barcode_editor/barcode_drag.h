// The drag of a barcode from a panel's preview to the page view. The dragged data is a token of
// this process's running drag, never an address: an offer of the format from another program,
// or the token of a drag that has ended, finds nothing.
#pragma once

#include <cstdint>
#include <cstring>

class BarcodeData;

namespace BarcodeDrag {

// The toolkit's format name of a dragged barcode.
inline constexpr const char* kFormat = "NewBarcode";

// The bytes the data object carries.
struct Token {
    uint64_t process = 0;
    uint64_t serial = 0;
};

// Starts a drag of the barcode (not owned; it must outlive the drag) and gives its token.
Token Begin(const BarcodeData* barcode);
// The barcode of the running drag the token names, or null.
const BarcodeData* Find(const void* bytes, size_t size);
// Ends the drag of the token; later look-ups find nothing.
void End(const Token& token);

} // namespace BarcodeDrag
