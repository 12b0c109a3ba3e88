// The plug-in module is made of the tree's libraries; this unit only gives it a source.
