// The barcode types: display names and the data object of each type number.
#include "marks/barcode_data.h"

#include <memory>
#include <new>

#include "marks/barcode_data_2d.h"
#include "marks/barcode_data_binary.h"
#include "marks/barcode_data_code128.h"
#include "marks/barcode_data_code39.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_data_free_text.h"
#include "marks/barcode_data_i25.h"
#include "marks/barcode_data_image.h"
#include "marks/barcode_generator.h"

// Returns static strings that the caller must not free. The position in the table is the type
// number, so a new name must not be inserted between others. A name doesn't mean that the type can
// be created: 11 is "2/5 Industrial", yet makeData has no case for it.
const char* GetBarcodeTypeName(int type) {
    static const char* const kNames[34] = {"EAN-8",
                                           "EAN-13",
                                           "UPC-A",
                                           "UPC-E",
                                           "Code 39",
                                           "CIP 39",
                                           "Code 128",
                                           "GS1-128",
                                           "2/5 Interleaved",
                                           "ITF-14",
                                           "ITF-16",
                                           "2/5 Industrial",
                                           "2/5 Matrix",
                                           "Codabar",
                                           "Klebrand",
                                           "Plessey",
                                           "Laetus",
                                           "SICK",
                                           "Eberle",
                                           "Bobst",
                                           "APB",
                                           "PZN",
                                           "MSI",
                                           "Code 32",
                                           "Coupon Extended",
                                           "RSS-14",
                                           "RSS Limited",
                                           "Data Matrix",
                                           "Kurandt",
                                           "Pharma 0-1-2",
                                           "Laetus Miniatur",
                                           "Laetus Zweispur",
                                           "QR",
                                           "Zentrik"};
    // Every number from 70 up is called text here, whereas makeData builds an object for 70 alone.
    if (type >= 70)
        return "Text";
    if (type == 60)
        return "Image";
    // The limit must stay equal to the length of kNames. Negative numbers, 34 to 59 and 61 to 69
    // end up as "Unknown".
    if (type >= 0 && type < 34)
        return kNames[type];
    return "Unknown";
}

namespace {

// Maps a type number to a new object that belongs to the caller. The numbers 11, 12, 15, 20 and 22
// to 26 have names but no class here, so they give null. A new type needs a case here and, below
// 34, the matching place in the name table.
BarcodeData* makeData(int type) {
    switch (type) {
    case 0:
        // The nothrow form makes a failed allocation return null, just like an unknown type, so
        // Create needs a single test for both.
        return new (std::nothrow) BarcodeDataEAN_8();
    case 1:
        return new (std::nothrow) BarcodeDataEAN_13();
    case 2:
        return new (std::nothrow) BarcodeDataUPC_A();
    case 3:
        return new (std::nothrow) BarcodeDataUPC_E();
    case 4:
        return new (std::nothrow) BarcodeDataCode39();
    case 5:
        return new (std::nothrow) BarcodeDataCIP39();
    case 6:
        return new (std::nothrow) BarcodeDataCode128();
    case 7:
        return new (std::nothrow) BarcodeDataGS1_128();
    case 8:
        return new (std::nothrow) BarcodeDataI25();
    case 9:
        return new (std::nothrow) BarcodeDataITF14();
    case 10:
        return new (std::nothrow) BarcodeDataITF16();
    case 13:
        return new (std::nothrow) BarcodeDataCodabar();
    case 14:
        return new (std::nothrow) BarcodeDataKlebrand();
    case 16:
        return new (std::nothrow) BarcodeDataLaetus();
    case 17:
        return new (std::nothrow) BarcodeDataSICK();
    case 18:
        return new (std::nothrow) BarcodeDataEberle();
    case 19:
        return new (std::nothrow) BarcodeDataBobst();
    case 21:
        return new (std::nothrow) BarcodeDataPZN();
    case 27:
        return new (std::nothrow) BarcodeDataDMatrix();
    case 28:
        return new (std::nothrow) BarcodeDataKurandt();
    case 29:
        return new (std::nothrow) BarcodeDataPharma012();
    case 30:
        return new (std::nothrow) BarcodeDataLaetusSmall();
    case 31:
        return new (std::nothrow) BarcodeDataLaetus2Line();
    case 32:
        return new (std::nothrow) BarcodeDataQR();
    case 33:
        return new (std::nothrow) BarcodeDataZentrik();
    case 60:
        return new (std::nothrow) BarcodeDataImage();
    case 70:
        return new (std::nothrow) BarcodeDataFreeText();
    default:
        return nullptr;
    }
}

} // namespace

// The caller owns the result and must delete it. Null means either an unknown type or no memory,
// and the two can't be told apart.
BarcodeData* BarcodeData::Create(int type, const char* settingsPath) {
    BarcodeData* data = makeData(type);
    if (!data)
        return nullptr;
    // The type's range from the start, as reading settings sets it: a stored barcode then
    // compares equal to the one it was written from.
    int first = 0, last = 0;
    // This has to come before the settings are read: done afterwards, it would overwrite a
    // character range that the settings file had put into the font.
    data->GetCharRange(first, last);
    data->GetFont().SetCharRange(first, last);
    // A null or empty path leaves the object with its defaults. The outcome of reading isn't
    // checked, so the object is returned either way.
    if (settingsPath && *settingsPath)
        data->ReadSettingsFile(settingsPath);
    return data;
}

// Hands over to the generator's settings reader and returns its result unchanged, so a caller has
// to be ready for whatever that reader returns.
BarcodeData* BarcodeData::CreateFromXObject(CosObj form, PDFTool* tool) {
    return BarcodeGenerator::ReadSettings(form, tool);
}
