// How an edit in the polygon editor ends.
#pragma once

// Applied stores the edited shape back; Cancelled leaves the shape as it was before the edit.
enum class EditEnd : bool { Applied, Cancelled };
