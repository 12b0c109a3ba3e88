// View3DData: construction, reload, the sorting of the page's inks into finishing layers and the
// lists the 3D library offers.
#include "tools/varnish3d/view3d_data.h"

#include <cstring>

#include "base/any_info.h"
#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/varnish3d/view3d_renderer.h"

namespace {

// Keeps the model of one viewer window: it binds a page of a host document, collects the page's
// inks, sorts them into finishing kinds and pairs them with materials of the 3D library. The
// constant table below translates between an ink's purpose, its slot in materials_ and the library
// group. Construction makes the library manager first, then loads materials, then classifies inks,
// then builds the scene, since the later steps read what the earlier ones filled. Later changes
// set reloadPending_, and ReloadIfChanged then keeps the scene where the page size allows it. The
// library manager is shared by the whole process.
struct View3DKindRow {
    int purpose;
    // Index into materials_, so it must stay below kListCount.
    int list;
    // Group 1 stands for no library: IsKindSupported turns it down without asking the library.
    int group;
    const char* label;
};

// Purpose, material list, library group and label key of every kind the viewer knows.
constexpr View3DKindRow kView3DKinds[] = {
    {kKindPrinting, 0, 2, "IDS_DLG_PRINTING"},
    {kKindMonoPrint, 1, 3, "IDS_DLG_MONOPRINT"},
    {kKindCoating, 2, 7, "IDS_DLG_COATING"},
    {kKindSpecialInk, 3, 8, "IDS_DLG_SPECINK"},
    {kKindFoil, 4, 5, "IDS_DLG_FOIL"},
    {kKindEmbossing, 5, 4, "IDS_DLG_EMBOSSING"},
    {kKindBraille, 6, 10, "IDS_DLG_BRAILLE"},
    {kKindBackground, 7, 6, "IDS_STAT_BACKGROUND"},
    {kKindLamination, 8, 9, "IDS_DLG_LAMINATION"},
    {kKindIgnore, 9, 1, "IDS_PDFR_GENUI_IGNORE"},
};

// Null for a purpose outside the table; the callers turn that into list -1 or group 1.
const View3DKindRow* view3dKindRow(int purpose) {
    for (const View3DKindRow& row : kView3DKinds)
        if (row.purpose == purpose)
            return &row;
    return nullptr;
}

Folioprep3D::IDocMgr* gView3DManager = nullptr;

} // namespace

Folioprep3D::IDocMgr* View3DDocMgr(View3DMgr want) {
    if (!gView3DManager && want == View3DMgr::MadeIfNone)
        gView3DManager = CreateDocMgr();
    return gView3DManager;
}

void ReleaseView3DLibrary() {
    if (gView3DManager)
        ReleaseDocMgr(gView3DManager);
    // Clearing the pointer lets a later MadeIfNone build a fresh manager instead of handing out
    // the released one.
    gView3DManager = nullptr;
}

View3DData::View3DData(AVDoc documentView, const FilePath& tempFolder,
                       const FilePath& toolSetFolder)
    : toolSet_(toolSetFolder), tempFolder_(tempFolder) {
    docView_ = documentView ? documentView : AVAppGetActiveDoc();
    if (docView_) {
        pdDoc_ = AVDocGetPDDoc(docView_);
        // Paired with the release at the end of the destructor, so the document stays valid while
        // this object holds it.
        if (pdDoc_)
            PDDocAcquire(pdDoc_);
        if (AVPageView pv = AVDocGetPageView(docView_))
            page_ = AVPageViewGetPageNum(pv);
    }
    toolSet_.addSeparator();
    // info_ has to exist before the PDFTool objects, which get its raw pointer here and in
    // OpenProtocol.
    info_ = std::make_unique<AnyInfo>();
    document_ = std::make_unique<PDFTool>(pdDoc_, tempFolder, info_.get(), nullptr, nullptr,
                                          FilePath());
    OpenProtocol();
    // The steps below ask for the manager with Existing, so it has to be made before them.
    View3DDocMgr(View3DMgr::MadeIfNone);
    LoadSettings();
    FilePath resources = toolSet_;
    resources.append("Coating/");
    if (resources.exists())
        View3DDocMgr(View3DMgr::Existing)->SetResourceFolder(resources.getUtf8(), "");
    LoadLibraryLists();
    LoadTemplates();
    // Materials come before the inks because ClassifyInks checks the inks' material names against
    // them; the scene comes last because its layers are built from both.
    LoadMaterials();
    ClassifyInks();
    CreateScene();
    reportContextProblem();
}

// Teardown goes from the dependent objects to what they use: the view before its scene, the scene
// before the renderer it may have as texture provider, and both PDFTool objects before info_,
// whose pointer they were given. The host document is released last, after the document_ built on
// it.
View3DData::~View3DData() {
    DestroyView();
    SaveSettings();
    settings_.reset();
    if (library())
        library()->Close();
    if (scene_ && View3DDocMgr(View3DMgr::Existing))
        View3DDocMgr(View3DMgr::Existing)->ReleaseScene(scene_);
    scene_ = nullptr;
    renderer_.reset();
    if (protocol_) {
        protocol_->save(PDFTool::Save::Full);
        protocol_.reset();
    }
    storedInks_.reset();
    inks_.reset();
    document_.reset();
    info_.reset();
    if (pdDoc_)
        PDDocRelease(pdDoc_);
}

// Runs from the constructor and again from CreateView. contextReported_ is set only once the
// message is added, so a window reports at most once.
void View3DData::reportContextProblem() {
    Folioprep3D::IDocMgr* manager = View3DDocMgr(View3DMgr::Existing);
    if (contextReported_ || !manager || manager->MaxTextureEdge() > 0)
        return;
    const std::string why = manager->ContextProblem();
    std::string text = "The 3D preview cannot be shown: no rendering context";
    if (!why.empty())
        text += " (" + why + ")";
    info_->addMessageUTF8(kInfoError, 200, text.c_str(), kInfoMergeEqual);
    contextReported_ = true;
}

Folioprep3D::IMaterialTypes* View3DData::types() const {
    Folioprep3D::IDocMgr* manager = View3DDocMgr(View3DMgr::Existing);
    return manager ? manager->MaterialTypes() : nullptr;
}

Folioprep3D::IMaterialLibrary* View3DData::library() const {
    Folioprep3D::IDocMgr* manager = View3DDocMgr(View3DMgr::Existing);
    return manager ? manager->MaterialLibrary() : nullptr;
}

// With an unchanged page size the scene and view stay, only layers and texture provider are
// replaced, and the answer is what SetTextureProvider reports. Otherwise view and scene are built
// anew and the answer is 1.
uint8_t View3DData::ReloadIfChanged() {
    if (!reloadPending_)
        return 0;
    reloadPending_ = 0;
    // Taken now because DestroyView resets frameTarget_, while CreateView still needs the context.
    GEVDeviceContext* dc = frameTarget_ ? &frameTarget_->Context() : nullptr;
    const bool hadRenderer = renderer_ != nullptr;
    // Has to be asked of the old renderer, before it is reset.
    const bool sameSize = renderer_ && renderer_->PageSizeUnchanged();
    renderer_.reset();
    if (hadRenderer)
        renderer_ = std::make_unique<View3DRenderer>(*this);
    ClassifyInks();
    if (sameSize && scene_) {
        ApplyLayers();
        return scene_->SetTextureProvider(renderer_.get()) ? 1 : 0;
    }
    // The view goes first, since CreateScene releases the scene it belongs to.
    DestroyView();
    CreateScene();
    if (dc)
        CreateView(*dc);
    return 1;
}

// Sets the pending flag itself, so the new page is loaded whatever idle_ says.
uint8_t View3DData::SetPage(int32_t page) {
    if (page == page_)
        return 0;
    page_ = page;
    reloadPending_ = 1;
    return ReloadIfChanged();
}

void View3DData::MarkDocumentChanged() {
    if (idle_)
        reloadPending_ = 1;
}

// Reads the page's inks into a fresh table, gives each a purpose and a valid material name, then
// brings inks_ in line with it. Returns whether an ink was added or removed; a first call with no
// table yet counts as a change.
bool View3DData::ClassifyInks() {
    auto found = std::make_unique<SColTable>(20);
    document_->getUsedColors(found.get(), page_, page_);
    document_->adaptInks(found.get(), page_, page_);
    for (int i = 0; i < found->getCount(); ++i) {
        SColor* q = found->at(i);
        const char* name = q->getName();
        // The current table is asked before the stored one, so choices made in this window win
        // over saved ones.
        SColor* known = findColorIn(inks_.get(), name);
        if (!known)
            known = findColorIn(storedInks_.get(), name);
        if (known) {
            q->setPurpose(known->getPurpose());
            q->setAlias(known->getAlias());
            q->setCMYKBG(known->getCMYKBG(), 0, 1);
        } else {
            // Only these three spellings count, and only for normal colors. An unknown normal ink
            // named "Gloss Varnish" becomes transparent here and so gets kKindCoating below
            // instead of kKindPrinting.
            if (q->getType() == kColorNormal && name &&
                (std::strstr(name, "Varnish") || std::strstr(name, "varnish") ||
                 std::strstr(name, "VARNISH")))
                q->setType(kColorTransparent);
            switch (q->getType()) {
            case kColorNormal: q->setPurpose(kKindPrinting); break;
            case kColorTransparent: q->setPurpose(kKindCoating); break;
            case kColorDieline: q->setPurpose(kKindIgnore); break;
            default: q->setPurpose(kKindMonoPrint); break;
            }
        }
        const int purpose = q->getPurpose();
        if (GetMaterialCount(purpose) == 0) {
            // A kind without materials can't have a material name, so a leftover alias is dropped.
            if (q->getAlias() && *q->getAlias())
                q->setAlias(nullptr);
        } else if (FindMaterial(purpose, materialNameOf(*q)) < 0) {
            // The name isn't in the kind's list, so the first material stands in; the count check
            // above makes index 0 valid.
            q->setAlias(materials_[ListOfKind(purpose)][0].name.c_str());
        }
    }
    found->sortByPurpose();
    bool changed = false;
    if (inks_) {
        // Runs backwards so that removeAt doesn't shift entries still to be looked at.
        for (int i = inks_->getCount() - 1; i >= 0; --i)
            if (!found->contains(inks_->at(i)->getName())) {
                inks_->removeAt(i);
                changed = true;
            }
        // After the removal the inks left are all in found, so a differing count means new ones.
        // With A and B before and B and C now, A is gone, 1 differs from 2, and the merge brings
        // in C.
        if (inks_->getCount() != found->getCount()) {
            inks_->merge(*found, SColTable::Merged::All);
            inks_->sortByPurpose();
            changed = true;
        }
    } else {
        inks_ = std::make_unique<SColTable>(*found);
        changed = true;
    }
    return changed;
}

void View3DData::LoadMaterials() {
    Folioprep3D::IMaterialLibrary* lib = library();
    for (int i = 0; i < kListCount; ++i) {
        materials_[i].clear();
        // The last list, 9, maps to kKindIgnore, which is never supported, so it stays empty.
        const int purpose = KindOfList(i);
        if (lib && IsKindSupported(purpose))
            lib->FillMaterials(LibraryGroupOf(purpose), materials_[i]);
    }
}

void View3DData::LoadLibraryLists() {
    Folioprep3D::IDocMgr* manager = View3DDocMgr(View3DMgr::Existing);
    if (!manager)
        return;
    manager->FillSubstrateGroups(substrateGroups_);
    manager->FillImageList(Folioprep3D::kImagesDiffuse, diffuseImages_);
    manager->FillImageList(Folioprep3D::kImagesReflection, reflectionImages_);
    manager->FillImageList(Folioprep3D::kImagesThird, thirdImages_);
}

void View3DData::LoadTemplates() {
    if (Folioprep3D::IDocMgr* manager = View3DDocMgr(View3DMgr::Existing))
        manager->FillTemplates(templates_);
}

// The smaller of the library's limit and 2048: a limit of 1024 gives 1024, one of 8192 gives 2048.
int View3DData::GetMaxTextureSize() const {
    Folioprep3D::IDocMgr* manager = View3DDocMgr(View3DMgr::Existing);
    if (!manager)
        return 2048;
    const int edge = manager->MaxTextureEdge();
    // Without a context the library answers 0; the textures keep their usual size.
    if (edge <= 0)
        return 2048;
    return edge < 2048 ? edge : 2048;
}

void View3DData::GetDocumentFolder(FilePath& out) {
    FilePath path;
    document_->getPath(path);
    out = path.getDirectory();
}

int View3DData::GetMaterialCount(int purpose) const {
    const int list = ListOfKind(purpose);
    return list < 0 ? 0 : static_cast<int>(materials_[list].size());
}

const View3DMaterial* View3DData::material(int purpose, int index) const {
    const int list = ListOfKind(purpose);
    if (list < 0 || index < 0 || index >= static_cast<int>(materials_[list].size()))
        return nullptr;
    return &materials_[list][index];
}

// The cast only takes back the const added by as_const to reach the checked lookup.
View3DMaterial* View3DData::material(int purpose, int index) {
    return const_cast<View3DMaterial*>(std::as_const(*this).material(purpose, index));
}

// The name getters share this one buffer, so a returned pointer holds only until the next of them
// is called; copy the text to keep it longer.
const char* View3DData::keep(const std::string& text) {
    // Names stay UTF-8 here: the ANSI step is the identity.
    text_ = text;
    return text_.c_str();
}

const char* View3DData::GetMaterialName(int purpose, int index) {
    const View3DMaterial* m = material(purpose, index);
    return keep(m ? m->name : std::string());
}

const char* View3DData::GetMaterialDescription(int purpose, int index) {
    const View3DMaterial* m = material(purpose, index);
    return keep(m ? m->description : std::string());
}

// Exact, case-sensitive comparison; of equal names the first wins. It reads through
// GetMaterialName and so overwrites the text an earlier getter returned.
int View3DData::FindMaterial(int purpose, const char* name) {
    if (!name)
        return -1;
    const int n = GetMaterialCount(purpose);
    for (int i = 0; i < n; ++i)
        if (std::strcmp(GetMaterialName(purpose, i), name) == 0)
            return i;
    return -1;
}

int View3DData::GetSubstrateCount(int group) const {
    if (group < 0 || group >= GetSubstrateGroupCount())
        return 0;
    return static_cast<int>(substrateGroups_[group].substrates.size());
}

const char* View3DData::GetSubstrateGroupName(int group) {
    if (group < 0 || group >= GetSubstrateGroupCount())
        return keep(std::string());
    return keep(substrateGroups_[group].name);
}

const char* View3DData::GetSubstrateName(int group, int index) {
    // A bad group is caught here too, because GetSubstrateCount answers 0 for it.
    if (index < 0 || index >= GetSubstrateCount(group))
        return keep(std::string());
    return keep(substrateGroups_[group].substrates[index].name);
}

const char* View3DData::GetTemplateName(int index) {
    if (index < 0 || index >= GetTemplateCount())
        return keep(std::string());
    return keep(templates_[index].texts[0]);
}

const char* View3DData::GetReflectionImageName(int index) {
    if (index < 0 || index >= GetReflectionImageCount())
        return keep(std::string());
    return keep(reflectionImages_[index]);
}

int View3DData::ListOfKind(int purpose) {
    const View3DKindRow* row = view3dKindRow(purpose);
    return row ? row->list : -1;
}

// Reverse of ListOfKind for lists 0 to 8; other numbers give kKindIgnore.
int View3DData::KindOfList(int list) {
    for (const View3DKindRow& row : kView3DKinds)
        if (row.list == list && list <= 8)
            return row.purpose;
    return kKindIgnore;
}

int View3DData::LibraryGroupOf(int purpose) {
    const View3DKindRow* row = view3dKindRow(purpose);
    return row ? row->group : 1;
}

// Unknown purposes fall into group 1 and are refused along with kKindIgnore.
bool View3DData::IsKindSupported(int purpose) const {
    const int group = LibraryGroupOf(purpose);
    Folioprep3D::IMaterialTypes* t = types();
    return group != 1 && t && t->HasLibrary(group);
}

int View3DData::GetInkCount() const {
    return inks_ ? inks_->getCount() : 0;
}

SColor* View3DData::GetInk(int ink) const {
    return inks_ && ink >= 0 && ink < inks_->getCount() ? inks_->at(ink) : nullptr;
}

// The same test BuildLayers applies first. An ink that passes may still get no layer there, when
// its group has a library but the ink has no material.
bool View3DData::IsInkLayer(int ink) const {
    const SColor* c = GetInk(ink);
    return c && c->getOutput() == kOutputSeparate && c->getPurpose() != kKindIgnore;
}
