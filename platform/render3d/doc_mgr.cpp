// The document manager, the material types and the material library, with what the resource
// folder holds: materials, substrates, templates and environment images.
#include "render3d/render3d_private.h"

#include <algorithm>

namespace Folioprep3D {

namespace {

// Library material groups, as the viewer numbers them.
enum : int32_t {
    kGroupIgnore = 1, kGroupPrinting = 2, kGroupMonoPrint = 3, kGroupEmbossing = 4,
    kGroupFoil = 5, kGroupBackground = 6, kGroupCoating = 7, kGroupSpecialInk = 8,
    kGroupLamination = 9, kGroupBraille = 10,
};

View3DMaterial material(const char* name, const char* description, int32_t type, double value,
                        uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    View3DMaterial m;
    m.name = name;
    m.description = description;
    m.type = type;
    m.value = value;
    m.color[0] = r;
    m.color[1] = g;
    m.color[2] = b;
    m.color[3] = a;
    return m;
}

DocMgrImpl* gManager = nullptr;

} // namespace

int32_t MaterialTypesImpl::MaterialClass(int32_t group, int32_t type)
{
    switch (group) {
    case kGroupPrinting: return kClassPrinting;
    case kGroupMonoPrint: return kClassMonoPrint;
    case kGroupCoating: return kClassCoating;
    case kGroupSpecialInk: return kClassSpecialInk;
    case kGroupFoil: return kClassFoil;
    case kGroupEmbossing:
    case kGroupBraille: return kClassRelief;
    case kGroupBackground: return kClassBackground;
    case kGroupLamination: return kClassLamination;
    default: return kClassNone;
    }
}

bool MaterialTypesImpl::HasLibrary(int32_t group)
{
    // Printing and mono print take their colours from the page and the ink: no materials.
    return group > kGroupMonoPrint && group <= kGroupBraille;
}

bool MaterialTypesImpl::HasColor(int32_t type)
{
    return type == kTypeColour || type == kTypeMetal;
}

bool MaterialTypesImpl::IsUserEditable(int32_t type)
{
    return type != kTypePlain;
}

MaterialLibraryImpl::MaterialLibraryImpl()
{
    load(std::string());
}

void MaterialLibraryImpl::load(const std::string& folder)
{
    folder_ = folder;
    changed_ = false;
    groups_.clear();
    if (!folder.empty()) {
        readMaterialFile(folder + "MaterialResources/Materials.txt", groups_);
        readMaterialFile(userFile(), groups_);
    }
    if (!groups_.empty())
        return;
    // The built-in materials; each group's first is the default an ink gets.
    groups_[kGroupCoating] = {
        material("Gloss coating", "High-gloss varnish", kTypeGloss, 0.9, 255, 255, 255, 255),
        material("Matt coating", "Matt varnish", kTypeGloss, 0.3, 255, 255, 255, 255)};
    groups_[kGroupSpecialInk] = {material("Colored neon ink", "Fluorescent ink", kTypeColour,
                                          1.0, 255, 64, 160, 255)};
    groups_[kGroupFoil] = {
        material("Colored foil", "Hot-stamping foil", kTypeMetal, 1.0, 212, 175, 55, 255),
        material("Colored flat foil", "Flat foil", kTypeMetal, 0.5, 192, 192, 200, 255)};
    groups_[kGroupEmbossing] = {
        material("Emboss", "Raised relief", kTypeEmboss, 0.02, 0, 0, 0, 0),
        material("Deboss", "Sunk relief", kTypeDeboss, 0.02, 0, 0, 0, 0)};
    groups_[kGroupBraille] = {
        material("Braille dots", "Raised braille", kTypeEmboss, 0.02, 0, 0, 0, 0)};
    groups_[kGroupBackground] = {material("Colored cold foil", "Cold foil under the print",
                                          kTypeMetal, 1.0, 200, 200, 210, 255)};
    groups_[kGroupLamination] = {
        material("Gloss lamination", "Gloss film", kTypeGloss, 0.6, 255, 255, 255, 255)};
}

std::string MaterialLibraryImpl::userFile() const
{
    return folder_.empty() ? std::string() : folder_ + "MaterialResources/UserMaterials.txt";
}

void MaterialLibraryImpl::Close()
{
    if (changed_ && !folder_.empty() && writeMaterialFile(userFile(), groups_))
        changed_ = false;
}

bool MaterialLibraryImpl::nameTaken(const std::string& name) const
{
    for (const auto& [group, list] : groups_)
        for (const View3DMaterial& m : list)
            if (m.name == name)
                return true;
    return false;
}

void MaterialLibraryImpl::FillMaterials(int32_t group, std::vector<View3DMaterial>& list)
{
    list.clear();
    auto it = groups_.find(group);
    if (it != groups_.end())
        list = it->second;
}

void MaterialLibraryImpl::Update(int32_t group, const std::string* oldName,
                                 const View3DMaterial& material)
{
    auto it = groups_.find(group);
    if (it == groups_.end())
        return;
    const std::string& key = oldName ? *oldName : material.name;
    for (View3DMaterial& m : it->second) {
        if (m.name != key)
            continue;
        // A rename must keep names unique over all groups.
        if (material.name != key && nameTaken(material.name))
            return;
        m = material;
        changed_ = true;
        return;
    }
}

bool MaterialLibraryImpl::Create(int32_t group, const View3DMaterial& source, View3DMaterial& made)
{
    auto it = groups_.find(group);
    if (it == groups_.end() || source.name.empty())
        return false;
    // The caller names the copy; without a free name the copy is named after the source.
    if (made.name.empty())
        made = source;
    const std::string base = made.name;
    for (int n = 2; nameTaken(made.name); ++n)
        made.name = base + " " + std::to_string(n);
    it->second.push_back(made);
    changed_ = true;
    return true;
}

bool MaterialLibraryImpl::Delete(int32_t group, const View3DMaterial& material)
{
    static const char* const kBase[] = {"Emboss", "Deboss", "Colored neon ink", "Colored foil",
                                        "Colored flat foil", "Colored cold foil"};
    for (const char* base : kBase)
        if (material.name == base)
            return false;
    auto it = groups_.find(group);
    if (it == groups_.end())
        return false;
    auto& list = it->second;
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const View3DMaterial& m) { return m.name == material.name; });
    if (found == list.end())
        return false;
    list.erase(found);
    changed_ = true;
    return true;
}

IScene* DocMgrImpl::CreateScene()
{
    scenes_.push_back(std::make_unique<SceneImpl>(*this));
    return scenes_.back().get();
}

void DocMgrImpl::ReleaseScene(IScene* scene)
{
    std::erase_if(scenes_, [&](const std::unique_ptr<SceneImpl>& s) { return s.get() == scene; });
}

DocMgrImpl::DocMgrImpl()
{
    SetResourceFolder(std::string(), std::string());
}

void DocMgrImpl::SetResourceFolder(const std::string& folder, const std::string&)
{
    resourceFolder_ = folder;
    if (!resourceFolder_.empty() && resourceFolder_.back() != '/')
        resourceFolder_ += '/';
    library_.load(resourceFolder_);
    images_.clear();
    const std::string resources = resourceFolder_ + "MaterialResources/";
    if (resourceFolder_.empty() || !readSubstrateFile(resources + "Substrates.txt", substrates_)) {
        View3DSubstrateGroup board;
        board.name = "Board";
        board.substrates = {{"Folding box board 300 g", "", 0.0165},
                            {"Folding box board 400 g", "", 0.0217}};
        View3DSubstrateGroup paper;
        paper.name = "Paper";
        paper.substrates = {{"Coated paper 150 g", "", 0.0051},
                            {"Coated paper 250 g", "", 0.0091}};
        substrates_ = {board, paper};
    }
    if (resourceFolder_.empty() || !readTemplateFile(resources + "Templates.txt", templates_)) {
        View3DTemplate a4;
        a4.texts[0] = "A4 portrait";
        a4.numbers[0] = 595;
        a4.numbers[1] = 842;
        templates_ = {a4};
    }
}

void DocMgrImpl::FillSubstrateGroups(std::vector<View3DSubstrateGroup>& list)
{
    list = substrates_;
}

void DocMgrImpl::FillImageList(int32_t kind, std::vector<std::string>& list)
{
    list.clear();
    if (resourceFolder_.empty()) {
        // Without a resource folder the built-in studio is the one environment.
        if (kind == kImagesReflection || kind == kImagesDiffuse)
            list.push_back("Studio");
        return;
    }
    const std::string images = resourceFolder_ + "MaterialResources/EnvImages/";
    if (kind == kImagesDiffuse)
        list = listImages(images + "Diffuse");
    else if (kind == kImagesReflection)
        list = listImages(images + "Specular");
    else if (kind == kImagesThird)
        list = listImages(images + "Background");
}

void DocMgrImpl::FillTemplates(std::vector<View3DTemplate>& list)
{
    list = templates_;
}

const EnvImage* DocMgrImpl::reflectionImage(const std::string& name)
{
    // Names come from the image list: plain file names, never a way out of the folder.
    if (resourceFolder_.empty() || name.empty() || name.find('/') != std::string::npos ||
        name == "." || name == "..")
        return nullptr;
    auto it = images_.find(name);
    if (it == images_.end()) {
        EnvImage image;
        const std::string path = resourceFolder_ + "MaterialResources/EnvImages/Specular/" + name;
        if (!loadJpeg(path, image))
            image = EnvImage();
        it = images_.emplace(name, std::move(image)).first;
    }
    return it->second.width > 0 ? &it->second : nullptr;
}

} // namespace Folioprep3D

extern "C" Folioprep3D::IDocMgr* CreateDocMgr()
{
    if (!Folioprep3D::gManager)
        Folioprep3D::gManager = new Folioprep3D::DocMgrImpl;
    return Folioprep3D::gManager;
}

extern "C" void ReleaseDocMgr(Folioprep3D::IDocMgr* manager)
{
    if (manager && manager == Folioprep3D::gManager) {
        delete Folioprep3D::gManager;
        Folioprep3D::gManager = nullptr;
    }
}
