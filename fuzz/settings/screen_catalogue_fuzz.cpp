// The screening catalogue over any bytes: the file is read as the tool reads it and every query
// of the tree is asked (the master-data server's copy of the catalogue is outside input).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../support/scratch_files.h"
#include "settings/screen_list_file.h"
#include "settings/xml_screenings.h"

namespace {

// In the process's own scratch folder, so the file goes when the run ends.
const std::string& catalogueFile() {
    static const std::string path = (fuzzfiles::scratchDir() / "screens.xml").string();
    return path;
}

void askAll(XMLScreenings& root) {
    std::vector<int> v;
    std::string key;
    root.defaultRecorderList();
    for (int s = 0; s < root.count(); ++s) {
        XMLScreening* sc = root.screening(s);
        sc->getKey(key);
        sc->isFM();
        sc->hasRecorder("R");
        sc->recorderResolutions("R", v);
        if (XMLDotshapes* d = sc->dotshapes())
            d->defaultIndex();
        if (XMLAngles* a = sc->angles())
            for (int i = 0; i < a->count(); ++i)
                a->item(i)->getDouble("Angle");
        if (XMLRulings* r = sc->rulings()) {
            r->defaultIndex();
            r->findFrequency(150, 20);
            for (int i = 0; i < r->count(); ++i) {
                r->item(i)->getKey(key);
                r->item(i)->hasRecorderResolution("R", 2540);
                XMLList* recorders = r->item(i)->itemList();
                for (int k = 0; k < recorders->count(); ++k)
                    recorders->item(k)->getResolutions(v, XMLObject::ResolutionUnit::PerCentimetre);
            }
        }
        if (XMLMinDots* m = sc->minDots()) {
            m->defaultIndex();
            m->isOptional();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzfiles::writeBytes(catalogueFile(), data, size);
    ScreenListFile catalogue(catalogueFile().c_str());
    if (XMLScreenings* root = catalogue.screenings())
        askAll(*root);
    return 0;
}
