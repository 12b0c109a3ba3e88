// View3DData: the scene built from the page, the 3D view in the page view, navigation,
// animation, PDF export and the debug protocol.
#include "tools/varnish3d/view3d_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/varnish3d/view3d_renderer.h"
#include "view/gev_device_context.h"

// Turns the prepared page data into a 3D scene and view and passes pointer input, animation steps
// and export on to the library. Draw creates the view on first use, with a frame target, and later
// only resizes and renders it. Layers are rebuilt in full from settings and inks before being
// handed to the scene. A navigation runs from Begin through Move to End, with navigation_ non-null
// in between, and DestroyView ends one still open before the view goes. The navigation mode comes
// from the bits first, dolly before pan before orbit, and from the tool only when none of those
// bits is set.
int View3DNavigationMode(int bits, int tool) {
    if (bits & 4)
        return Folioprep3D::kNavigateDolly;
    if (bits & 3)
        return Folioprep3D::kNavigatePan;
    if (bits & 24)
        return Folioprep3D::kNavigateOrbit;
    if (tool == 1)
        return Folioprep3D::kNavigatePan;
    if (tool == 2)
        return Folioprep3D::kNavigateDolly;
    return Folioprep3D::kNavigateOrbit;
}

// Unknown layouts get the same answer as layout 1, the one CreateView and ResizeView pass.
int32_t View3DData::GetViewPixelFormat(int layout) {
    switch (layout) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 0;
    case 3: return 1;
    default: return 3;
    }
}

bool View3DData::GetUprightPageBox(double box[4], int32_t* rotate) const {
    document_->getShownPageBox(page_, GetPageBoxName(pageBox_), box);
    int32_t r = document_->getPageRotate(page_);
    // Brings the angle into 0 to 359, negative ones too: -90 % 360 is -90 in C++, adding 360 gives
    // 270, and the last modulo leaves it.
    r = ((r % 360) + 360) % 360;
    if (rotate)
        *rotate = r;
    // Box and rotation are handed out even when the answer is false, which means that a side has
    // no positive length.
    return box[2] - box[0] > 0 && box[3] - box[1] > 0;
}

// Needs the view gone beforehand, because an existing scene is released here. In the constructor
// renderer_ is still null, so SetLayers gets no texture provider then; CreateView supplies it
// later.
void View3DData::CreateScene() {
    Folioprep3D::IDocMgr* manager = View3DDocMgr(View3DMgr::Existing);
    if (!manager)
        return;
    if (scene_)
        manager->ReleaseScene(scene_);
    scene_ = manager->CreateScene();
    SetSceneSize();
    ApplySubstrate();
    ApplyLayers();
}

void View3DData::SetSceneSize() {
    if (!scene_)
        return;
    // The page's rotation is composed into the scene size and the texture matrix: viewing
    // never turns the page of the document itself.
    double box[4];
    int32_t rotate = 0;
    GetUprightPageBox(box, &rotate);
    // Points to inches: a box of 612 by 792 becomes 8.5 by 11.
    double w = (box[2] - box[0]) / 72, h = (box[3] - box[1]) / 72;
    if (rotate == 90 || rotate == 270)
        std::swap(w, h);
    // The result of GetUprightPageBox isn't checked above, so a reversed box is cut to size 0 here
    // instead of going negative.
    const double size[5] = {0, 0, std::max(w, 0.0), std::max(h, 0.0), 0};
    scene_->SetPageSize(size);
}

// An index outside the group leaves the scene's substrate as it is. The answer tells whether a
// view exists, not whether a substrate was set.
bool View3DData::ApplySubstrate() {
    const int group = GetSubstrateGroupIndex(), index = GetSubstrateIndex();
    if (scene_ && index >= 0 && index < GetSubstrateCount(group)) {
        const View3DSubstrate& s = substrateGroups_[group].substrates[index];
        scene_->SetSubstrate(s.name, 1, s.thickness);
    }
    return view_ != nullptr;
}

namespace {

// Fills all that comes from the material; the layer id is left to the caller. Without the type
// interface the class is 0.
void view3dLayerFromMaterial(View3DLayer& layer, const View3DMaterial& m, int32_t group,
                             Folioprep3D::IMaterialTypes* types) {
    layer.materialName = m.name;
    layer.materialType = m.type;
    layer.value = m.value;
    std::memcpy(layer.color, m.color, sizeof layer.color);
    layer.materialClass = types ? types->MaterialClass(group, m.type) : 0;
}

} // namespace

// The order is fixed: background first, then inks in table order, then lamination. Background and
// lamination use ids 0 and 1, inks their order key.
void View3DData::BuildLayers() {
    layers_.clear();
    Folioprep3D::IMaterialTypes* t = types();
    if (IsBackgroundOn()) {
        View3DLayer layer;
        layer.id = 0;
        const int list = ListOfKind(kKindBackground);
        // Group 6 is the background's row in the kind table, as 9 is the lamination's further
        // down.
        view3dLayerFromMaterial(layer, materials_[list][GetBackgroundIndex()], 6, t);
        layers_.push_back(layer);
    }
    for (int i = 0; i < GetInkCount(); ++i) {
        const SColor* ink = inks_->at(i);
        if (ink->getPurpose() == kKindIgnore || ink->getOutput() != kOutputSeparate)
            continue;
        const int group = LibraryGroupOf(ink->getPurpose());
        View3DLayer layer;
        layer.id = ink->getOrderKey();
        if (const View3DMaterial* m = inkMaterial(i)) {
            view3dLayerFromMaterial(layer, *m, group, t);
        } else {
            // The group has a library but this ink found no material in it, so it gets no layer.
            // Only inks of groups without a library go on to be shown in their own color.
            if (t && t->HasLibrary(group))
                continue;
            double rgb[3] = {1, 1, 1};
            // CMYK values win over the ink's RGB when there are any.
            if (const double* cmyk = ink->getCMYKBG())
                cmykToRgb(cmyk, rgb);
            else
                ink->getRGB(rgb);
            // Clamps, then rounds to the nearest byte: 0.5 * 255 + 0.5 is 128, and 1.0 gives
            // 255.5, cut to 255.
            for (int k = 0; k < 3; ++k)
                layer.color[k] = static_cast<uint8_t>(std::trunc(
                    std::clamp(rgb[k], 0.0, 1.0) * 255 + 0.5));
            layer.color[3] = 255;
            layer.materialType = 3;
            layer.value = 1.0;
            layer.materialClass = t ? t->MaterialClass(group, 0) : 0;
        }
        layers_.push_back(layer);
    }
    if (IsLaminationOn()) {
        View3DLayer layer;
        layer.id = 1;
        const int list = ListOfKind(kKindLamination);
        view3dLayerFromMaterial(layer, materials_[list][GetLaminationIndex()], 9, t);
        layers_.push_back(layer);
    }
}

// Hands over the layers together with the texture provider; UpdateLayers sends the rebuilt layers
// alone.
void View3DData::ApplyLayers() {
    BuildLayers();
    if (scene_)
        scene_->SetLayers(layers_, renderer_.get());
}

void View3DData::UpdateLayers() {
    BuildLayers();
    if (scene_)
        scene_->UpdateLayers(layers_);
}

// Used for the view and for the export, so both get the same background.
void View3DData::SetDefaultBackground(View3DBackground& background) {
    background.color[0] = 191;
    background.color[1] = 201;
    background.color[2] = 217;
    background.flag = 0;
}

void View3DData::ApplyEnvironment() {
    if (!view_)
        return;
    View3DEnvironment environment;
    SetDefaultBackground(environment.background);
    // The index is used only on a filled list, since even index 0 lies outside an empty one.
    if (!diffuseImages_.empty())
        environment.diffuseImage = diffuseImages_[GetDiffuseImageIndex()];
    if (!reflectionImages_.empty())
        environment.reflectionImage = reflectionImages_[GetReflectionImageIndex()];
    view_->SetEnvironment(environment);
}

void View3DData::CreateView(GEVDeviceContext& dc) {
    if (!scene_)
        return;
    // The frame target comes first because Init takes its size. It also gets the protocol
    // document, null unless OpenProtocol made one.
    frameTarget_ = std::make_unique<View3DFrameTarget>(dc, protocol_.get());
    view_ = scene_->CreateView();
    ApplyEnvironment();
    view_->Init(frameTarget_->Width(), frameTarget_->Height(), GetViewPixelFormat(1), 4);
    view_->FrameDue(20, 20);
    // After a reload the renderer may exist already and is kept; otherwise this is where it is
    // first made.
    if (!renderer_)
        renderer_ = std::make_unique<View3DRenderer>(*this);
    scene_->SetTextureProvider(renderer_.get());
    reportContextProblem();
}

void View3DData::Draw(GEVDeviceContext& dc) {
    if (view_ && frameTarget_)
        ResizeView();
    else
        CreateView(dc);
    // Asked again because CreateView leaves both null when there is no scene.
    if (view_ && frameTarget_)
        view_->Render(frameTarget_.get());
}

void View3DData::ResizeView() {
    // UpdateSize is asked last, only with a view present, and the view is resized only when it
    // answers true.
    if (view_ && frameTarget_ && frameTarget_->UpdateSize())
        view_->Resize(frameTarget_->Width(), frameTarget_->Height(), GetViewPixelFormat(1), 4);
}

void View3DData::DestroyView() {
    if (view_) {
        // An open navigation belongs to the view, so it is ended while the view still exists.
        if (navigation_)
            view_->EndNavigation(navigation_);
        if (scene_)
            scene_->ReleaseView(view_);
    }
    navigation_ = nullptr;
    view_ = nullptr;
    animation_ = nullptr;
    frameTarget_.reset();
}

bool View3DData::NeedsRedraw() {
    return view_ && frameTarget_ && view_->FrameDue(20, 20);
}

// Keeps the pointer inside the client area, so a drag may leave the window: at width 800, x runs
// from 0 to 799. The inner max keeps the upper bound from falling below 0 in an empty window,
// which std::clamp doesn't allow.
bool View3DData::clampPointer(int x, int y, View3DPointer& p) const {
    if (!frameTarget_)
        return false;
    int cx = 0, cy = 0, w = 0, h = 0;
    frameTarget_->Context().GetClientRect(cx, cy, w, h);
    p.width = w;
    p.height = h;
    p.x = std::clamp(x, 0, std::max(w - 1, 0));
    p.y = std::clamp(y, 0, std::max(h - 1, 0));
    return true;
}

uint8_t View3DData::BeginNavigation(int x, int y, int bits, int tool) {
    // A second begin during a drag counts as a move, with the tool left out, so the bits alone
    // pick the mode.
    if (navigation_)
        return MoveNavigation(x, y, bits, 0);
    View3DPointer p;
    if (!view_ || !clampPointer(x, y, p))
        return 0;
    navigation_ = view_->BeginNavigation(View3DNavigationMode(bits, tool), &p);
    return 0;
}

uint8_t View3DData::MoveNavigation(int x, int y, int bits, int tool) {
    View3DPointer p;
    if (!navigation_ || !clampPointer(x, y, p))
        return 0;
    // The mode is worked out anew for each move, so pressing or releasing a modifier takes effect
    // in the middle of a drag.
    return navigation_->Move(View3DNavigationMode(bits, tool), &p) ? 1 : 0;
}

uint8_t View3DData::EndNavigation(int x, int y, int bits, int tool) {
    if (!navigation_)
        return 0;
    // The end point is applied as a last move before the navigation is closed, and its result is
    // the answer.
    const uint8_t moved = MoveNavigation(x, y, bits, tool);
    if (view_)
        view_->EndNavigation(navigation_);
    navigation_ = nullptr;
    return moved;
}

// Plays a whole small drag in one call, and does nothing while a real one is open. From (100, 100)
// with direction 1, bit 4 drags to y 102, bits 1 or 2 to x 80, and no such bit to y 80.
uint8_t View3DData::StepNavigation(int x, int y, uint8_t direction, int bits) {
    if (navigation_)
        return 0;
    const int tool = (bits & 4) ? 2 : 1;
    // The bits are passed as 0, so that the tool chosen above decides the mode: dolly for 2, pan
    // for 1.
    uint8_t any = BeginNavigation(x, y, 0, tool);
    int ex = x, ey = y;
    if (tool == 2)
        ey = direction ? y + 2 : y - 2;
    else if (bits & 3)
        ex = direction ? x - 20 : x + 20;
    else
        ey = direction ? y - 20 : y + 20;
    any |= MoveNavigation(ex, ey, 0, tool);
    any |= EndNavigation(ex, ey, 0, tool);
    return any ? 1 : 0;
}

// Leaves a running animation alone. The answer is 0 in every case; IsAnimationRunning tells
// whether one is there.
uint8_t View3DData::StartAnimation(int kind) {
    if (view_ && frameTarget_ && !animation_) {
        times_[0] = times_[1] = 0;
        animation_ = view_->StartAnimation(kind, times_);
    }
    return 0;
}

bool View3DData::StopAnimation() {
    const bool ended = animation_ && view_ && view_->EndAnimation(animation_);
    animation_ = nullptr;
    return ended;
}

// Step gets the total time so far, not the difference. done is set when the animation says so,
// when the elapsed time reaches the duration, or when there is no animation. With a duration of
// 1.0 and steps of 0.4, the third call reaches 1.2 and sets it. The animation isn't ended here;
// that is left to StopAnimation.
bool View3DData::StepAnimation(double seconds, uint8_t& done) {
    done = animation_ ? 0 : 1;
    times_[1] += seconds;
    bool result = false;
    if (animation_) {
        uint8_t finished = 0;
        result = animation_->Step(times_[1], &finished);
        if (finished)
            done = 1;
    }
    if (times_[1] >= times_[0])
        done = 1;
    return result;
}

uint8_t View3DData::ExportPDF(const FilePath& target) {
    if (!scene_ || !view_)
        return 0;
    View3DExportSettings settings;
    const std::string path = target.getUtf8();
    if (!templates_.empty()) {
        const View3DTemplate& t = templates_[GetTemplateIndex()];
        for (int i = 0; i < 4; ++i)
            settings.templateBlock.texts[i] = t.texts[i];
        settings.templateBlock.numbers[0] = t.numbers[0];
        settings.templateBlock.numbers[1] = t.numbers[1];
        settings.templateBlock.flags[0] = settings.templateBlock.flags[1] = 0;
    }
    SetDefaultBackground(settings.background);
    scene_->PrepareExport(settings, view_);
    const bool ok = scene_->Export(renderer_.get(), path, settings, view_);
    if (ok && IsOpenInHost() && target.exists()) {
        std::u16string wide;
        for (wchar_t c : target.wide()) {
            // Splits characters above 0xFFFF into a surrogate pair: 0x1F600 less 0x10000 is
            // 0xF600, which gives 0xD83D and 0xDE00. Where wchar_t has 16 bits this branch isn't
            // taken and existing pairs are copied as they are.
            if (c > 0xFFFF) {
                c -= 0x10000;
                wide.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
                wide.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            } else {
                wide.push_back(static_cast<char16_t>(c));
            }
        }
        ASFileSys fs = ASGetDefaultFileSys();
        if (ASPathName p = pdfPathFromWString(fs, wide.c_str())) {
            // A host exception while opening ends in the empty handler, so the path name is still
            // released and the export still counts as done.
            DURING
            AVDocOpenFromFile(p, fs, nullptr);
            HANDLER
            END_HANDLER
            ASFileSysReleasePath(fs, p);
        }
    }
    return ok ? 1 : 0;
}

// Works only for a document whose path contains the marker text; otherwise, or when no folder can
// be made, protocol_ stays null. The destructor saves the protocol.
void View3DData::OpenProtocol() {
    std::string docPath;
    if (!document_->getPathText(docPath) || docPath.find("_DEBUG_3D.pdf") == std::string::npos)
        return;
    // A private folder of its own under TEMP: never a fixed path others could have laid.
    std::string base = tempFolder_.empty() ? getTempDir() : tempFolder_.getUtf8();
    if (!base.empty() && base.back() != '/')
        base += '/';
    std::string folder = base + "fp3d-XXXXXX";
    // mkdtemp writes the generated name over the six X characters, so folder holds the real path
    // afterwards.
    if (!mkdtemp(folder.data()))
        return;
    protocolPath_.assignUtf8((folder + "/Protocol3D.pdf").c_str());
    protocol_ = std::make_unique<PDFTool>(FilePath(), protocolPath_, tempFolder_, info_.get(),
                                          nullptr, nullptr, FilePath());
}
