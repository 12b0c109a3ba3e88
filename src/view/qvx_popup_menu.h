// Context menus whose items are named by language keys: the key's language text is the label
// and, unless the caller gives one, the key's id in the language table the command id.
#pragma once

#include <wx/menu.h>
#include <wx/window.h>

#include <string>
#include <utility>
#include <vector>

class QVXPopupMenu {
public:
    enum Type { kNormal = 0, kCheck = 1, kSubMenu = 2, kSeparator = 3 };
    enum Flags { kChecked = 1, kDisabled = 2 };

    explicit QVXPopupMenu(wxWindow* owner);
    virtual ~QVXPopupMenu() = default;
    QVXPopupMenu(const QVXPopupMenu&) = delete;
    QVXPopupMenu& operator=(const QVXPopupMenu&) = delete;

    // An empty sub-menu name means the menu itself; an empty help key no help text.
    void AddItem(int id, const std::wstring& label, const std::wstring& subMenu,
                 const std::wstring& help, int type, int flags);
    void AddItem(const std::wstring& label, const std::wstring& subMenu, const std::wstring& help,
                 int type, int flags);
    void AddItem(const char* label, const char* subMenu, const char* help, int type, int flags);
    // The page views' own two items: zoom in on a window drawn, and back to the last view.
    void AddZoomItems();
    void Delete(int id);
    bool HasItem(int id) const;
    // Pops up in the owner at the point (client coordinates, cut toward zero); the choice
    // reaches the owner as a menu event.
    void Show(double x, double y);
    // The pixel Show pops up at.
    static wxPoint PopupPoint(double x, double y) { return wxPoint(int(x), int(y)); }

    wxMenu& Menu() { return menu_; }

private:
    wxWindow* owner_;
    wxMenu menu_;
    std::vector<std::pair<std::wstring, wxMenu*>> subMenus_;
};
