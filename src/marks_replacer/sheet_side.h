// The surface of a sheet the marks replacer works on, as the JDF Surface's "Side" names it.
#pragma once

enum class SheetSide : bool { Back, Front };
