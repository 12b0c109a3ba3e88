#include "settings/sep_colour_list.h"

#include <cstdio>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"

namespace {

constexpr double kSepSpotCMYK[4] = {1, 0, 1, 0};

std::string sepSpotName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Spot%d", number);
    return name;
}

} // namespace

SepColourList::SepColourList(const char* path, int n) {
    if (path && *path) {
        ConfigFile cfg;
        if (cfg.Read(path) == ConfigFile::kOk) {
            bool ok = false;
            auto read = std::make_unique<SColTable>(cfg, &ok);
            if (ok && read->getCount() == n)
                table_ = std::move(read);
        }
    }
    if (!table_)
        makeDefault(n);
}

SepColourList::~SepColourList() = default;

void SepColourList::makeDefault(int n) {
    table_ = std::make_unique<SColTable>(n > 0 ? n : 1);
    if (n >= 4)
        table_->addProcessColors();
    for (int number = 1; table_->getCount() < n; ++number) {
        auto spot = std::make_unique<SColor>(sepSpotName(number).c_str(), kColorNormal, 4,
                                             kSepSpotCMYK, -1.0);
        spot->setOutput(kOutputIgnore);
        table_->add(std::move(spot));
    }
}

int SepColourList::count() const {
    return table_ ? table_->getCount() : 0;
}

bool SepColourList::getEntry(int index, std::string& name, double cmyk[4]) const {
    const SColor* ink = table_ ? table_->at(index) : nullptr;
    if (!ink) {
        name = sepSpotName(index + 1);
        for (int i = 0; i < 4; ++i)
            cmyk[i] = kSepSpotCMYK[i];
        return false;
    }
    name = ink->getName() ? ink->getName() : "";
    for (int i = 0; i < 4; ++i)
        cmyk[i] = 0;
    ink->getCMYK(cmyk);
    return ink->getOutput() != kOutputIgnore;
}

void SepColourList::setEntry(int index, Plate plate, const char* name, const double* cmyk) {
    SColor* ink = table_ ? table_->at(index) : nullptr;
    if (!ink)
        return;
    ink->setOutput(plate == Plate::Separate ? kOutputSeparate : kOutputIgnore);
    if (name)
        ink->setName(name);
    if (cmyk)
        ink->setCMYK(cmyk);
}

bool SepColourList::save(const char* path) const {
    if (!table_ || !path)
        return false;
    ConfigFile cfg;
    return table_->writeConfig(cfg) && cfg.Write(path) == ConfigFile::kOk;
}

bool SepColourList::stampSeparations(PDFTool* tool) const {
    if (!table_ || !tool)
        return false;
    SColTable used(table_->getCount() + 1);
    for (int i = 0; i < table_->getCount(); ++i) {
        const SColor* ink = table_->at(i);
        if (ink->getOutput() != kOutputIgnore)
            used.add(const_cast<SColor*>(ink), SColTable::InkEntry::Copied);
    }
    return tool->separatePagesByInks(used);
}
