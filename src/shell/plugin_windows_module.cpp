// The windows module is made of the windows libraries of the tree; this unit only gives it a source.
