// The view framework's process-wide settings: base and image folders of the plug-in, product
// and application texts, language code, the length unit the views show and the editor flag.
#pragma once

#include <string>

#include "infra/os_path.h"

class QVXSystem {
public:
    static QVXSystem& Instance();
    // Deletes the object; only at plug-in unload.
    static void Release();
    virtual ~QVXSystem() = default;

    OSPath GetBasePath() const { return base_; }
    void SetBasePath(const OSPath& p) { base_ = p; }
    OSPath GetImagePath() const { return images_; }
    void SetImagePath(const OSPath& p) { images_ = p; }
    // The image folder joined with the name.
    OSPath GetImageFile(const std::wstring& name) const;
    // The folder the preferences keep their files in: $KV_STD_USERDATA when set, else the XDG
    // config home joined with "Korvantis/Folioprep/config".
    int GetConfigPath(OSPath& out) const;
    // Stores the code; sets no process locale (text conversions here are UTF-8 throughout).
    void SetLanguage(const char* code);
    std::wstring GetLanguage() const { return language_; }
    std::wstring GetUnit() const { return unit_; }
    void SetUnit(const std::wstring& unit) { unit_ = unit; }
    std::wstring GetProductName() const { return product_; }
    void SetProductName(const std::wstring& s) { product_ = s; }
    std::wstring GetProductVersion() const { return productVersion_; }
    void SetProductVersion(const std::wstring& s) { productVersion_ = s; }
    std::wstring GetAppName() const { return app_; }
    void SetAppName(const std::wstring& s) { app_ = s; }
    int GetEditorFlag() const { return editorFlag_; }
    void SetEditorFlag(int v) { editorFlag_ = v; }

private:
    QVXSystem();

    OSPath base_;
    OSPath images_;
    std::wstring language_ = L"ENU";
    std::wstring app_;
    std::wstring product_;
    std::wstring productVersion_;
    std::wstring unit_ = L"mm";
    int editorFlag_ = 0;
};
