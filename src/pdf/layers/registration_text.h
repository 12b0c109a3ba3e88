// Whether texts in the registration colour "All" lose their paint with the other paintings in
// it, or keep it: one answer from the document's removal down to each layer.
#pragma once

enum class RegistrationText : bool { Kept, Removed };
