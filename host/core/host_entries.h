// Declarations of the host's implementation of every table entry: entry `Name` of any table is
// fphost::Name, with the signature its entry list gives.
#pragma once

#include <string>

#include "fpsdk/tables.h"

namespace fphost {

#define FP_DECLARE_ENTRY(ret, name, params, args) ret name params;
#define FP_DECLARE_TABLE_ENTRIES(Prefix, tableName, entries) entries(FP_DECLARE_ENTRY)
FP_ALL_TABLES(FP_DECLARE_TABLE_ENTRIES)
#undef FP_DECLARE_TABLE_ENTRIES
#undef FP_DECLARE_ENTRY

[[noreturn]] void ASRaise(ASErrorCode code);

// An error as the host prints it for a person: its text and its code,
// "The file could not be found. (error 0x40080002)".
std::string describeError(ASErrorCode code);

// The file error for a system error number: a full disk and a file past the size limit keep
// their own, so a failed write says why.
ASErrorCode errnoToError(int e);

} // namespace fphost
