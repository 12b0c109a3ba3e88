// View3DData: the viewer settings ("View3D.pref" and the stored inks beside it), materials, ink
// layers, substrates and environment images.
#include "tools/varnish3d/view3d_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/color_math.h"

namespace {

// Inches to a unit and back, with the factors of the program's length conversion.
double view3dFromInches(double inches, int unit) {
    // One inch comes out as 25.4 for unit 0, 2.54 for unit 1, 1 for unit 3 and 25400 for unit 4.
    // Unit 2 has no case of its own: it shares the default with unknown codes and gives 72, so a
    // wrong code yields points, not an error.
    switch (unit) {
    case 0: return inches * 72 * 0.35277777777777775;
    case 1: return inches * 72 * 0.035277777777777776;
    case 3: return inches;
    case 4: return inches * 72 * 352.77777777777777;
    default: return inches * 72;
    }
}

double view3dToInches(double value, int unit) {
    // Needs the same cases as view3dFromInches, or a height would change when it is read in one
    // unit and stored back. A value of 25.4 in unit 0 becomes 25.4 * 2.8346 / 72 = 1 inch.
    switch (unit) {
    case 0: return value * 2.834645669291339 / 72;
    case 1: return value * 28.346456692913385 / 72;
    case 3: return value;
    case 4: return value * 0.002834645669291339 / 72;
    default: return value / 72;
    }
}

struct View3DBaseMaterial {
    int purpose;
    const char* name;
};

// CanDeleteMaterial refuses these. Purpose and name must both match and names compare byte for
// byte, so a base material that has been renamed no longer counts as one.
constexpr View3DBaseMaterial kView3DBaseMaterials[] = {
    {kKindEmbossing, "Emboss"},      {kKindEmbossing, "Deboss"},
    {kKindSpecialInk, "Colored neon ink"}, {kKindFoil, "Colored foil"},
    {kKindFoil, "Colored flat foil"}, {kKindBackground, "Colored cold foil"},
};

// A null name, an unknown name and an empty list give 0 just like a match on the first entry, so
// the result alone does not prove that an image exists.
int view3dIndexOf(const std::vector<std::string>& names, const char* stored) {
    if (!stored)
        return 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == stored)
            return static_cast<int>(i);
    return 0;
}

} // namespace

FilePath View3DData::SettingsPath() const {
    FilePath path = toolSet_;
    path.append("config/View3D.pref");
    return path;
}

FilePath View3DData::StoredInkPath() const {
    std::string text = SettingsPath().getUtf8();
    // Swaps the last four characters, "pref" for "cols", and keeps the dot. The file name in
    // SettingsPath must therefore end in a four-letter extension.
    text.replace(text.size() - 4, 4, "cols");
    FilePath path;
    path.assignUtf8(text.c_str());
    return path;
}

// Must run before the setters and the image index getters, which use settings_ without a null
// check. A missing file leaves an empty ConfigFile, and getLong then answers with its fallbacks.
void View3DData::LoadSettings() {
    settings_ = std::make_unique<ConfigFile>();
    const FilePath path = SettingsPath();
    if (path.exists())
        settings_->Read(path.osPath().c_str());
    int32_t box = 0;
    if (settings_->GetLong("PAGE_BOX", box) == ConfigFile::kOk)
        pageBox_ = box;
    const FilePath cols = StoredInkPath();
    // Dropping the old table first lets the null test below catch both a missing file and a failed
    // read. Either way storedInks_ is non-null afterwards, which SaveSettings relies on.
    storedInks_.reset();
    if (cols.exists()) {
        ConfigFile stored;
        if (stored.Read(cols.osPath().c_str()) == ConfigFile::kOk)
            storedInks_ = std::make_unique<SColTable>(stored, nullptr);
    }
    if (!storedInks_)
        storedInks_ = std::make_unique<SColTable>(20);
}

void View3DData::SaveSettings() {
    if (!settings_)
        return;
    FilePath config = toolSet_;
    config.append("config");
    // The config folder is the tool set's; without it nothing is written.
    const bool writable = config.exists();
    // Settings and stored inks are brought up to date in memory even when the folder is missing;
    // just the file writes are skipped.
    settings_->SetLong("PAGE_BOX", pageBox_);
    if (writable)
        settings_->Write(SettingsPath().osPath().c_str());
    for (int i = 0; inks_ && i < inks_->getCount(); ++i) {
        SColor* ink = inks_->at(i);
        // Removing before adding keeps a second save from storing the same ink twice. A printing
        // ink is removed too and then skipped, so an ink changed to kKindPrinting drops out of the
        // stored table.
        storedInks_->remove(ink->getName());
        if (ink->getPurpose() == kKindPrinting)
            continue;
        auto copy = std::make_unique<SColor>(*ink, false);
        // Set on the copy, so the live ink keeps its own mode while an ink hidden by SetInkVisible
        // is stored as visible.
        copy->setOutput(kOutputSeparate);
        storedInks_->add(std::move(copy));
    }
    if (!writable)
        return;
    const FilePath cols = StoredInkPath();
    if (storedInks_->getCount() > 0) {
        ConfigFile out;
        storedInks_->writeConfig(out);
        out.Write(cols.osPath().c_str());
    } else if (cols.exists()) {
        // With no inks left the old file has to go, or the next LoadSettings would bring the
        // removed inks back.
        cols.remove();
    }
}

bool View3DData::present(const char* key) const {
    // An index at or past Count means that the key is missing.
    return settings_ && settings_->Find(key) < settings_->Count();
}

int View3DData::getLong(const char* key, int fallback) const {
    int32_t v = 0;
    if (settings_ && settings_->GetLong(key, v) == ConfigFile::kOk)
        return v;
    return fallback;
}

bool View3DData::IsBackgroundOn() const {
    // The stored flag is left alone when the material list is empty; the background just reads as
    // off until a material of that kind exists.
    return getLong("BACK_USE", 0) != 0 && GetMaterialCount(kKindBackground) > 0;
}

void View3DData::SetBackgroundOn(bool on) {
    settings_->SetLong("BACK_USE", on ? 1 : 0);
}

int View3DData::GetBackgroundIndex() const {
    // A stored index past the end is pulled back to the last entry: 7 with three materials gives
    // 2. An empty list gives min(0, -1) = -1 and so 0, which is why IsBackgroundOn also tests the
    // count.
    const int i = std::min(getLong("BACK_IDX", 0), GetMaterialCount(kKindBackground) - 1);
    return i < 0 ? 0 : i;
}

void View3DData::SetBackgroundIndex(int index) {
    settings_->SetLong("BACK_IDX", index);
}

bool View3DData::IsLaminationOn() const {
    return getLong("LAMI_USE", 0) != 0 && GetMaterialCount(kKindLamination) > 0;
}

void View3DData::SetLaminationOn(bool on) {
    settings_->SetLong("LAMI_USE", on ? 1 : 0);
}

int View3DData::GetLaminationIndex() const {
    const int i = std::min(getLong("LAMI_IDX", 0), GetMaterialCount(kKindLamination) - 1);
    return i < 0 ? 0 : i;
}

void View3DData::SetLaminationIndex(int index) {
    settings_->SetLong("LAMI_IDX", index);
}

int View3DData::GetSubstrateGroupIndex() const {
    // A stored group counts only if it exists and holds substrates; otherwise the first group that
    // has some is taken. With group sizes 0, 4 and 2, a stored 0 resolves to 1. If no group has
    // substrates the answer is still 0, so callers must check the count.
    const int stored = getLong("MAT_GROUP", -1);
    if (present("MAT_GROUP") && stored >= 0 && stored < GetSubstrateGroupCount() &&
        GetSubstrateCount(stored) > 0)
        return stored;
    for (int g = 0; g < GetSubstrateGroupCount(); ++g)
        if (GetSubstrateCount(g) > 0)
            return g;
    return 0;
}

int View3DData::GetSubstrateIndex() const {
    const int stored = getLong("MAT_NAME", 0);
    // Checked against the group GetSubstrateGroupIndex settles on, which need not be the stored
    // one. A stale index falls back to the first substrate, not to the last as with background and
    // lamination.
    if (present("MAT_NAME") && stored >= 0 && stored < GetSubstrateCount(GetSubstrateGroupIndex()))
        return stored;
    return 0;
}

void View3DData::SetSubstrate(int group, int index) {
    // Stored unchecked; the two getters validate the pair each time they read it.
    settings_->SetLong("MAT_GROUP", group);
    settings_->SetLong("MAT_NAME", index);
}

int View3DData::GetDiffuseImageIndex() const {
    // Starts as null so that view3dIndexOf answers 0 if no name is supplied. The image is stored
    // by name, so its place in the list may change between sessions.
    const char* stored = nullptr;
    settings_->GetString("IDIFF", &stored);
    return view3dIndexOf(diffuseImages_, stored);
}

int View3DData::GetReflectionImageIndex() const {
    const char* stored = nullptr;
    settings_->GetString("IREFL", &stored);
    return view3dIndexOf(reflectionImages_, stored);
}

// False does not mean that nothing was stored: without a view the name is set but there is nothing
// to refresh, and the result is false as well.
bool View3DData::SetReflectionImage(int index) {
    // With no stored name the current index reads as 0, so choosing image 0 then counts as no
    // change and writes no key.
    if (index == GetReflectionImageIndex() || index < 0 || index >= GetReflectionImageCount())
        return false;
    settings_->SetString("IREFL", reflectionImages_[index].c_str());
    if (!view_)
        return false;
    ApplyEnvironment();
    return true;
}

bool View3DData::IsOpenInHost() const {
    // On when the key is missing, unlike the background and lamination flags.
    return getLong("PDF3DOIA", 1) != 0;
}

void View3DData::SetOpenInHost(bool on) {
    settings_->SetLong("PDF3DOIA", on ? 1 : 0);
}

int View3DData::GetTemplateIndex() const {
    const int i = getLong("PDFTIDX", 0);
    return i >= 0 && i < GetTemplateCount() ? i : 0;
}

void View3DData::SetTemplateIndex(int index) {
    settings_->SetLong("PDFTIDX", index);
}

// Materials.

bool View3DData::MaterialHasColor(int purpose, int index) {
    const View3DMaterial* m = material(purpose, index);
    return m && types() && types()->HasColor(m->type);
}

bool View3DData::IsMaterialCustom(int purpose, int index) {
    const View3DMaterial* m = material(purpose, index);
    // The material's type decides this, not the single material, so materials of one type share
    // the answer.
    return m && types() && types()->IsUserEditable(m->type);
}

bool View3DData::HasMaterialHeight(int purpose, int index) const {
    return material(purpose, index) && purpose == kKindEmbossing;
}

bool View3DData::IsMaterialEditable(int purpose, int index) {
    // A kind must hold at least two materials. CanDeleteMaterial builds on this test, so
    // DeleteMaterial cannot empty a kind's list.
    return GetMaterialCount(purpose) >= 2 &&
           (IsMaterialCustom(purpose, index) || HasMaterialHeight(purpose, index));
}

bool View3DData::IsMaterialUsed(int purpose, int index) {
    if (!material(purpose, index))
        return false;
    const std::string name = GetMaterialName(purpose, index);
    for (int i = 0; i < GetInkCount(); ++i) {
        const SColor* ink = inks_->at(i);
        // Inks refer to materials by name, so both kind and name have to match. Just the current
        // inks are searched, not the stored ones.
        if (ink->getPurpose() == purpose && name == materialNameOf(*ink))
            return true;
    }
    return false;
}

bool View3DData::MaterialNameExists(const char* utf8) const {
    if (!utf8)
        return false;
    // Searches the lists of all kinds, so NewMaterial and RenameMaterial keep a new name unique
    // across kinds, not just within one.
    for (const auto& list : materials_)
        for (const View3DMaterial& m : list)
            if (m.name == utf8)
                return true;
    return false;
}

bool View3DData::CanDeleteMaterial(int purpose, int index) {
    // IsMaterialEditable is true only for an existing material, so material() below cannot return
    // null.
    if (!IsMaterialEditable(purpose, index) || IsMaterialUsed(purpose, index))
        return false;
    const std::string& name = material(purpose, index)->name;
    for (const View3DBaseMaterial& base : kView3DBaseMaterials)
        if (base.purpose == purpose && name == base.name)
            return false;
    return true;
}

bool View3DData::GetMaterialColor(int purpose, int index, double& red, double& green,
                                  double& blue) {
    if (!MaterialHasColor(purpose, index)) {
        // The outputs become white even on failure, so a caller may use them without testing the
        // result.
        red = green = blue = 1;
        return false;
    }
    const View3DMaterial* m = material(purpose, index);
    red = m->color[0] / 255.0;
    green = m->color[1] / 255.0;
    blue = m->color[2] / 255.0;
    return true;
}

bool View3DData::SetMaterialColor(int purpose, int index, double red, double green, double blue) {
    if (!IsMaterialCustom(purpose, index))
        return false;
    View3DMaterial* m = material(purpose, index);
    const double rgb[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        // Out-of-range parts are clamped and the fraction is cut off: 0.5 gives 127.5, stored as
        // 127 and read back as about 0.498.
        const double v = std::trunc(std::clamp(rgb[i], 0.0, 1.0) * 255);
        m->color[i] = static_cast<uint8_t>(v);
    }
    // A null old name tells the library that the name is unchanged; RenameMaterial passes the
    // former name instead.
    library()->Update(LibraryGroupOf(purpose), nullptr, *m);
    return true;
}

double View3DData::GetMaterialHeight(int purpose, int index, int unit) const {
    if (!HasMaterialHeight(purpose, index))
        return 0;
    return view3dFromInches(material(purpose, index)->value, unit);
}

bool View3DData::SetMaterialHeight(int purpose, int index, double value, int unit) {
    if (!HasMaterialHeight(purpose, index))
        return false;
    View3DMaterial* m = material(purpose, index);
    // Heights are kept in inches whatever unit the caller uses, so 2.54 in unit 1 is stored as 1.
    m->value = view3dToInches(value, unit);
    library()->Update(LibraryGroupOf(purpose), nullptr, *m);
    return true;
}

bool View3DData::SetMaterialDescription(int purpose, int index, const char* text) {
    View3DMaterial* m = material(purpose, index);
    if (!m)
        return false;
    m->description = text ? text : "";
    library()->Update(LibraryGroupOf(purpose), nullptr, *m);
    return true;
}

int View3DData::NewMaterial(int purpose, int source) {
    const View3DMaterial* from = material(purpose, source);
    if (!from || !library())
        return -1;
    View3DMaterial copy = *from;
    char suffix[16];
    // Counts up until the name is free in every kind. The suffix goes on the source's full name:
    // "Foil" yields "Foil_1", then "Foil_2", while copying "Foil_1" yields "Foil_1_1".
    for (int n = 1;; ++n) {
        std::snprintf(suffix, sizeof suffix, "_%d", n);
        copy.name = from->name + suffix;
        if (!MaterialNameExists(copy.name.c_str()))
            break;
    }
    View3DMaterial made = copy;
    if (!library()->Create(LibraryGroupOf(purpose), *from, made))
        return -1;
    // The library may have had to choose another name: keep the one it stored.
    auto& list = materials_[ListOfKind(purpose)];
    // Adding an entry can move the list's storage, so "from" must not be used after this point.
    list.push_back(made);
    return static_cast<int>(list.size()) - 1;
}

bool View3DData::RenameMaterial(int purpose, int index, const char* name) {
    // The material's own present name is also taken, so renaming it to the same name returns
    // false.
    if (!name || !*name || !material(purpose, index) || MaterialNameExists(name))
        return false;
    // A copy is needed: the ink comparison and the library update both use the old name after the
    // material has changed.
    const std::string old = GetMaterialName(purpose, index);
    // Stored inks are relinked too; otherwise they would be saved with a material name that no
    // longer exists. An ink without an alias that matched through its own name gets an alias here.
    for (SColTable* table : {inks_.get(), storedInks_.get()})
        for (int i = 0; table && i < table->getCount(); ++i) {
            SColor* ink = table->at(i);
            if (ink->getPurpose() == purpose && old == materialNameOf(*ink))
                ink->setAlias(name);
        }
    View3DMaterial* m = material(purpose, index);
    m->name = name;
    library()->Update(LibraryGroupOf(purpose), &old, *m);
    return true;
}

bool View3DData::DeleteMaterial(int purpose, int index) {
    if (!CanDeleteMaterial(purpose, index))
        return false;
    // The library goes first, so a refused deletion leaves the list as it was. After success,
    // later materials of this kind move down one index.
    if (!library()->Delete(LibraryGroupOf(purpose), *material(purpose, index)))
        return false;
    auto& list = materials_[ListOfKind(purpose)];
    list.erase(list.begin() + index);
    return true;
}

// Inks.

const char* View3DData::materialNameOf(const SColor& ink) {
    // Without an alias the ink's own name serves as its material name.
    return ink.getAlias() ? ink.getAlias() : ink.getName();
}

// Looks the material up by name on every call, so the result follows renames and list changes.
// Non-null implies that GetInk(ink) is non-null too, which the callers use. Null covers a missing
// ink, a kind without materials and a name not in the list.
View3DMaterial* View3DData::inkMaterial(int ink) {
    const SColor* c = GetInk(ink);
    if (!c || GetMaterialCount(c->getPurpose()) == 0)
        return nullptr;
    const int index = FindMaterial(c->getPurpose(), materialNameOf(*c));
    return index < 0 ? nullptr : material(c->getPurpose(), index);
}

const char* View3DData::GetInkMaterialName(int ink) {
    const View3DMaterial* m = inkMaterial(ink);
    return m ? m->name.c_str() : nullptr;
}

void View3DData::SetInkMaterial(int ink, int index) {
    SColor* c = GetInk(ink);
    if (!c)
        return;
    const std::string name = GetMaterialName(c->getPurpose(), index);
    // An empty name clears the alias, and the ink is matched by its own name again.
    c->setAlias(name.empty() ? nullptr : name.c_str());
}

// Returns the ink's position after the change. The moves keep printing inks in one unbroken run,
// so callers must go on with the returned index.
int View3DData::SetInkKind(int ink, int purpose, int index) {
    SColor* c = GetInk(ink);
    if (!c)
        return ink;
    if (index < 0 || index >= GetMaterialCount(purpose))
        index = 0;
    if (c->IsProcessColor())
        return ink;
    const bool wasPrinting = c->getPurpose() == kKindPrinting;
    c->setPurpose(purpose);
    if (GetMaterialCount(purpose) > 0)
        c->setAlias(GetMaterialName(purpose, index));
    else
        c->setAlias(nullptr);
    const bool isPrinting = purpose == kKindPrinting;
    int at = ink;
    if (wasPrinting && !isPrinting) {
        // An ink that stops printing sinks below the printing inks right after it. If inks 0 to 2
        // print and ink 0 changes, it ends at 2 and the others move up in their old order.
        while (at + 1 < inks_->getCount() && inks_->at(at + 1)->getPurpose() == kKindPrinting) {
            inks_->swap(at, at + 1);
            ++at;
        }
    } else if (!wasPrinting && isPrinting) {
        int last = -1; // the last other printing ink
        for (int i = 0; i < inks_->getCount(); ++i)
            if (i != at && inks_->at(i)->getPurpose() == kKindPrinting)
                last = i;
        if (last >= 0) {
            // The target is the end of the printing run. With at = 5 and last = 2 the ink goes to
            // 3. With at = 0 and last = 3 it goes to 3 itself, because the inks it passes each
            // move up by one.
            const int place = last < at ? last + 1 : last;
            while (at > place) {
                inks_->swap(at - 1, at);
                --at;
            }
            while (at < place) {
                inks_->swap(at, at + 1);
                ++at;
            }
        }
    }
    return at;
}

void View3DData::SetInkVisible(int ink, bool visible) {
    SColor* c = GetInk(ink);
    if (!c || c->getPurpose() == kKindIgnore)
        return;
    const int mode = visible ? kOutputSeparate : kOutputProcess;
    if (c->getPurpose() != kKindPrinting) {
        c->setOutput(mode);
        return;
    }
    // Printing inks are shown or hidden together, whichever of them was addressed.
    for (int i = 0; i < inks_->getCount(); ++i)
        if (inks_->at(i)->getPurpose() == kKindPrinting)
            inks_->at(i)->setOutput(mode);
}

bool View3DData::InkHasHeight(int ink) {
    const SColor* c = GetInk(ink);
    return inkMaterial(ink) && c->getPurpose() == kKindEmbossing;
}

double View3DData::GetInkHeight(int ink, int unit) {
    if (!InkHasHeight(ink))
        return 0;
    return view3dFromInches(inkMaterial(ink)->value, unit);
}

bool View3DData::SetInkHeight(int ink, double value, int unit) {
    if (!InkHasHeight(ink))
        return false;
    const SColor* c = GetInk(ink);
    // The height belongs to the material, so other inks of this kind that use it change as well.
    return SetMaterialHeight(c->getPurpose(), FindMaterial(c->getPurpose(), materialNameOf(*c)), value,
                             unit);
}

bool View3DData::IsInkColorEditable(int ink) {
    const SColor* c = GetInk(ink);
    if (!c)
        return false;
    // Without a material, just a kKindMonoPrint ink has a colour of its own to edit.
    if (!inkMaterial(ink))
        return c->getPurpose() == kKindMonoPrint;
    return IsMaterialCustom(c->getPurpose(), FindMaterial(c->getPurpose(), materialNameOf(*c)));
}

void View3DData::GetInkDisplayColor(int ink, double& red, double& green, double& blue) {
    red = green = blue = 1;
    const SColor* c = GetInk(ink);
    if (!c)
        return;
    if (inkMaterial(ink)) {
        const int index = FindMaterial(c->getPurpose(), materialNameOf(*c));
        // On failure this has set the outputs to white, but the code below overwrites them with
        // the ink's own colour.
        if (GetMaterialColor(c->getPurpose(), index, red, green, blue))
            return;
    }
    double rgb[3] = {1, 1, 1};
    if (const double* cmyk = c->getCMYKBG())
        cmykToRgb(cmyk, rgb);
    else
        c->getRGB(rgb);
    red = rgb[0], green = rgb[1], blue = rgb[2];
}

bool View3DData::SetInkDisplayColor(int ink, double red, double green, double blue) {
    SColor* c = GetInk(ink);
    if (!c)
        return false;
    // Recolours the shared material, so other inks linked to it change too.
    if (inkMaterial(ink))
        return SetMaterialColor(c->getPurpose(), FindMaterial(c->getPurpose(), materialNameOf(*c)),
                                red, green, blue);
    if (c->getPurpose() != kKindMonoPrint)
        return false;
    const double rgb[3] = {red, green, blue};
    double cmyk[4];
    rgbToCmyk(rgb, cmyk);
    // Stored as CMYK, which GetInkDisplayColor prefers over the ink's RGB when it reads the colour
    // back.
    c->setCMYKBG(cmyk, 0, 1);
    return true;
}

// Substrates and images.

double View3DData::GetSubstrateThickness(int group, int index, int unit) const {
    if (index < 0 || index >= GetSubstrateCount(group))
        return 0;
    return view3dFromInches(substrateGroups_[group].substrates[index].thickness, unit);
}

void View3DData::SetSubstrateThickness(int unit, double value) {
    const int group = GetSubstrateGroupIndex(), index = GetSubstrateIndex();
    // Both getters answer 0 even when there are no substrates, so the index must be tested here.
    if (index < 0 || index >= GetSubstrateCount(group))
        return;
    substrateGroups_[group].substrates[index].thickness = view3dToInches(value, unit);
}

bool View3DData::AddReflectionImage(const FilePath& file) {
    if (!file.exists())
        return false;
    FilePath target = toolSet_;
    target.append("Coating/MaterialResources/EnvImages/Specular/");
    const FilePath name = file.getFileName();
    target.append(name);
    // The image is listed only once its copy exists in the tool set, because the list and the
    // settings keep just the file name.
    if (!file.copyTo(target))
        return false;
    reflectionImages_.push_back(name.getUtf8());
    // Added and chosen, whether or not a view shows it yet.
    SetReflectionImage(GetReflectionImageCount() - 1);
    return true;
}
