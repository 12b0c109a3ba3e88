// CountAs: whether a colour counts among the graphics' or the images' uses. Only an image
// XObject counts as an image; inline images, image masks and shadings count as graphics. The
// scan records it in a family's or ink's use, and the preview judges the colour by the settings
// of its kind.
#pragma once

enum class CountAs { Images, Graphics };
