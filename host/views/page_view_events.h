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

} // namespace fphost
