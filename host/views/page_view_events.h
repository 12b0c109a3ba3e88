// The walk of the plug-ins' page-view event handlers, for the page views.
#pragma once

#include "views/view_state.h"

namespace fphost {

// Each asks the registered handlers of its kind in order and answers whether one handled the
// event (then the tool is not asked).
bool dispatchClick(AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags, ASInt16 clickNo);
bool dispatchRightClick(AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags);
bool dispatchAdjustCursor(AVPageView pv, AVDevCoord x, AVDevCoord y);
bool dispatchKeyDown(AVPageView pv, ASUns16 key, AVFlagBits16 flags);

// A key typed with Ctrl runs the first enabled item of the menu bar (submenus included) whose
// shortcut it is, as choosing the item would; false when none matches, so the key goes on to
// the page view's handlers. Items of menus that are not on the bar (pop-up menus) are not asked.
bool dispatchMenuShortcut(ASUns16 key, AVFlagBits16 modifiers);

} // namespace fphost
