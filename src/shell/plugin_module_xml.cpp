// The XML module is made of the tree's libraries that stand on Xerces-C; this unit only gives it a
// source (the part registers itself: src/masterdata/md_xml_part.cpp).
