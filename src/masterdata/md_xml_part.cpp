// The XML part's registration (base/xml_part.h): what the rest of the plug-in asks of it.
#include "base/xml_part.h"

#include <new>

#include "jdf/xml_platform.h"
#include "masterdata/md_color_book_cache.h"

namespace {

MDColorBookCache* makeColorBookCache(const std::string& serverName, const std::string& baseFolder,
                                     const ConfigFile* settings, int kind) {
    return new (std::nothrow) MDColorBookCache(serverName, baseFolder, settings, kind);
}

const XmlPart kXmlPart{&JDF::xmlInitialize, &makeColorBookCache};
const bool gRegistered = (RegisterXmlPart(&kXmlPart), true);

} // namespace

// Every program that links the master-data library names this (src/masterdata/CMakeLists.txt),
// so that the registration above is linked in although nothing calls into this unit.
extern "C" void FolioprepXmlPart() {}
