// A graphic object that takes context-menu commands: the object list hands a command to the
// first visible, selectable object under the point that is one and accepts it.
#pragma once

#include "view/gev_types.h"

class QVXView;

class GEVCommandTarget {
public:
    virtual ~GEVCommandTarget() = default;
    // True when the object handled the command (a language-table id).
    virtual bool DoCommand(QVXView& view, const GEVPoint& p, int command) = 0;
};
