#include "view/qvx_popup_menu.h"

#include "base/code_page.h"
#include "view/qvx_properties.h"

QVXPopupMenu::QVXPopupMenu(wxWindow* owner) : owner_(owner), menu_(0L) {}

void QVXPopupMenu::AddItem(int id, const std::wstring& labelKey, const std::wstring& subMenu,
                           const std::wstring& helpKey, int type, int flags) {
    QVXProperties& table = QVXProperties::Instance();
    std::wstring label = labelKey;
    if (id == -1 && type != kSeparator) {
        id = table.GetId(labelKey);
        label = table.GetString(labelKey);
    }
    const std::wstring help = helpKey.empty() ? std::wstring() : table.GetString(helpKey);
    wxMenu* target = &menu_;
    if (!subMenu.empty()) {
        for (auto it = subMenus_.rbegin(); it != subMenus_.rend(); ++it) {
            if (it->first == subMenu) {
                target = it->second;
                break;
            }
        }
    }
    if (type != kSeparator && menu_.FindItem(wxString(label)) != wxNOT_FOUND)
        return;
    wxMenuItem* item = nullptr;
    switch (type) {
    case kSubMenu: {
        auto* sub = new wxMenu();
        subMenus_.emplace_back(labelKey, sub);
        item = target->Append(id, wxString(label), sub);
        break;
    }
    case kSeparator:
        target->AppendSeparator();
        return;
    case kCheck:
        item = target->AppendCheckItem(id, wxString(label), wxString(help));
        item->Check(true);
        break;
    default:
        item = target->Append(id, wxString(label), wxString(help));
        break;
    }
    if (item->IsCheckable())
        item->Check((flags & kChecked) != 0);
    item->Enable((flags & kDisabled) == 0);
}

void QVXPopupMenu::AddItem(const std::wstring& label, const std::wstring& subMenu,
                           const std::wstring& help, int type, int flags) {
    AddItem(-1, label, subMenu, help, type, flags);
}

void QVXPopupMenu::AddItem(const char* label, const char* subMenu, const char* help, int type,
                           int flags) {
    std::wstring l, s, h;
    WStringAssignMultiByte(l, label ? label : "");
    WStringAssignMultiByte(s, subMenu ? subMenu : "");
    WStringAssignMultiByte(h, help ? help : "");
    AddItem(-1, l, s, h, type, flags);
}

void QVXPopupMenu::AddZoomItems() {
    QVXProperties& texts = QVXProperties::Instance();
    AddItem(texts.GetId("IDS_MN_ZOOMIN"), texts.GetString("IDS_MN_ZOOMIN"), L"", L"IDS_TT_ZOOMWIN",
            kNormal, 0);
    AddItem(texts.GetId("IDS_MN_LASTVIEW"), texts.GetString("IDS_MN_LASTVIEW"), L"",
            L"IDS_TT_LASTVIEW", kNormal, 0);
}

void QVXPopupMenu::Delete(int id) {
    wxMenu* holder = nullptr;
    if (wxMenuItem* item = menu_.FindItem(id, &holder); item && holder)
        holder->Delete(item);
}

bool QVXPopupMenu::HasItem(int id) const {
    return menu_.FindItem(id) != nullptr;
}

void QVXPopupMenu::Show(double x, double y) {
    if (owner_)
        owner_->PopupMenu(&menu_, PopupPoint(x, y));
}
