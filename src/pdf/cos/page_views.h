// What the host's notification of a changed page does to the views that show it.
#pragma once

// They are drawn again at once, or kept as drawn until they next draw (a switch that is undone
// straight away, or a view change made before a run).
enum class PageViews : bool { Kept = false, Redrawn = true };
