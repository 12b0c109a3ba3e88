// The parameters of a batch command as the command describes them (its "KeyTable" property):
// the one table that `fphost batch` reads parameters files against, prints as the command's
// help and writes as its reference page and man page. Host-internal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fpsdk/as_types.h"
#include "fpsdk/av_types.h"

namespace fphost {

struct BatchKeyDescription {
    enum class Type { kBoolean, kInteger, kName };
    struct Cap {
        std::string key;
        std::vector<std::string> names;
        int32_t max = 0;
    };
    std::string name;
    Type type = Type::kName;
    std::string text;
    bool required = false;
    // The default as a parameters file would write it; none when required.
    std::optional<std::string> defaultValue;
    int32_t min = 0, max = 0;
    std::string atMost;
    // The keys whose atMost names this one: it is not below them (filled in from the table).
    std::vector<std::string> atLeast;
    std::vector<Cap> caps;
    std::vector<std::string> names; // the only values taken; empty: any
    std::string choices;            // where open names come from
    std::vector<std::string> found; // the open names found now
    int32_t maxBytes = 0;

    // "a whole number from 0 to 2", "one of A, B", "a name (at most 127 bytes)": what the
    // key takes, as its refusal and its help say it.
    std::string takes() const;
};

struct BatchCommandDescription {
    std::string name;
    std::string summary;
    // False when the command gives no table: its parameters are then typed as its current
    // parameters are, and nothing else is checked.
    bool described = false;
    std::vector<BatchKeyDescription> keys;

    const BatchKeyDescription* key(const std::string& name) const;
};

// The command's table, asked for through its properties.
BatchCommandDescription describeBatchCommand(AVCommand command);

// Reads a parameters file against the command's table into a new cabinet: "key = value" lines,
// "#" starting a comment line. Each value must be what its key takes; a key given twice, a
// value holding a NUL byte or an empty value, a key the command does not have, a bound that
// another key sets (a cap, "not above") and a required key left out are refused. Null, with
// the refusal naming the path, the line and the key in `error`, when the file is not taken.
ASCab readParamsFile(const std::string& path, const BatchCommandDescription& cmdDesc, std::string& error);
// The refusal of a run that gives no parameters file to a command with a required key; empty
// when it needs none.
std::string missingRequiredKeys(const BatchCommandDescription& cmdDesc);

// What the exit codes of `fphost batch` mean: code and text.
struct BatchExitCode {
    int code;
    const char* text;
};
const std::vector<BatchExitCode>& batchExitCodes();

// The command's help (`fphost batch COMMAND --help`): usage, what it does, its keys, exit codes.
void printBatchHelp(FILE* out, const BatchCommandDescription& cmdDesc);
// The command's keys as a Markdown table, and the exit codes as one: the reference pages'
// generated parts.
std::string batchKeysMarkdown(const BatchCommandDescription& cmdDesc);
std::string batchExitCodesMarkdown();
// The commands' section of the man page (roff, from ".SH BATCH COMMANDS" on), and a text with
// roff's special characters escaped.
std::string batchCommandsMan(const std::vector<BatchCommandDescription>& cmdDescs);
std::string manEscape(const std::string& text);

} // namespace fphost
