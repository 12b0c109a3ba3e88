// The batch commands' help, reference tables and man page section, all written from the
// commands' key tables.
#include <sstream>

#include "batch/batch_keys.h"

namespace fphost {

namespace {

// The words for a key's type; for booleans and integers they are the ones readKey recognises in
// the table.
const char* typeName(BatchKeyDescription::Type type) {
    switch (type) {
    case BatchKeyDescription::Type::kBoolean:
        return "boolean";
    case BatchKeyDescription::Type::kInteger:
        return "integer";
    case BatchKeyDescription::Type::kName:
        break;
    }
    return "name";
}

// Joins names for running text: A, B and C become "A, B or C".
std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return out;
}

// What the key takes, in the words of its help and its reference.
std::string rangeText(const BatchKeyDescription& k) {
    std::string text;
    switch (k.type) {
    case BatchKeyDescription::Type::kBoolean:
        return "1, 0, true or false";
    case BatchKeyDescription::Type::kInteger:
        // The conditions follow the range, separated by semicolons. With limits 0 and 9 and a cap
        // of 4 the text begins "0 to 9; at most 4 while".
        text = std::to_string(k.min) + " to " + std::to_string(k.max);
        for (const BatchKeyDescription::Cap& cap : k.caps)
            text += "; at most " + std::to_string(cap.max) + " while " + cap.key + " is " +
                    listed(cap.names);
        if (!k.atMost.empty())
            text += "; not above " + k.atMost;
        // atLeast is the mirror of another key's atMost, filled in by describeBatchCommand, so the
        // help of both keys shows the relation.
        for (const std::string& below : k.atLeast)
            text += "; not below " + below;
        return text;
    case BatchKeyDescription::Type::kName:
        break;
    }
    // A closed list ends the text here; the source of the names and the byte limit are told for
    // open names alone.
    if (!k.names.empty())
        return "one of " + listed(k.names);
    text = k.choices.empty() ? std::string("any name") : k.choices;
    if (k.maxBytes > 0)
        text += "; at most " + std::to_string(k.maxBytes) + " bytes";
    return text;
}

// Required is tested first, so such a key shows "(required)"; an optional key without a default
// shows "(none)".
std::string defaultText(const BatchKeyDescription& k) {
    return k.required ? std::string("(required)") : k.defaultValue ? *k.defaultValue : "(none)";
}

// The words of text in lines of at most width characters, each after indent.
std::string wrapped(const std::string& text, size_t indent, size_t width) {
    // Reading word by word turns any run of blanks or line breaks in the text into a single space.
    std::istringstream words(text);
    std::string out, line, word;
    while (words >> word) {
        // The width includes the indent and the joining space: with indent 6 and width 79, a line
        // of 70 characters still takes a word of 2 but not one of 3. A word longer than the width
        // gets a line of its own instead of leaving an empty one before it.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        out += std::string(indent, ' ') + line + "\n";
    return out;
}

// A bare "|" would end the table cell early, so it is escaped.
std::string markdownCell(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

// The summary as a sentence of its own: capital first, full stop last.
std::string sentence(std::string text) {
    // Only ASCII letters are raised; a text that starts with any other character keeps it.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    // The stop is added without a test, so summaries are expected to come without one.
    return text + ".";
}

} // namespace

void printBatchHelp(FILE* out, const BatchCommandDescription& cmdDesc) {
    std::fprintf(out,
                 "usage: fphost batch %s [--params FILE] [--password-file FILE]\n"
                 "                    [-o OUTDIR | --in-place] IN.pdf...\n",
                 cmdDesc.name.c_str());
    if (!cmdDesc.summary.empty())
        std::fprintf(out, "\n%s", wrapped(sentence(cmdDesc.summary), 0, 79).c_str());
    // A command without a table and one with an empty table get different words, as only the
    // second is known to have no keys.
    if (!cmdDesc.described) {
        std::fprintf(out, "\nThe command does not describe its keys.\n");
    } else if (cmdDesc.keys.empty()) {
        std::fprintf(out, "\nThe command has no keys.\n");
    } else {
        std::fprintf(out, "\nKeys of the --params file, one \"key = value\" line each (\"#\" "
                          "starts a comment line):\n");
        for (const BatchKeyDescription& k : cmdDesc.keys) {
            std::fprintf(out, "\n  %s (%s, %s)\n", k.name.c_str(), typeName(k.type),
                         k.required ? "required" : ("default " + defaultText(k)).c_str());
            std::fprintf(out, "%s", wrapped(k.text, 6, 79).c_str());
            std::fprintf(out, "%s", wrapped("takes: " + rangeText(k), 6, 79).c_str());
        }
    }
    std::fprintf(out, "\nExit codes:\n");
    for (const BatchExitCode& c : batchExitCodes()) {
        const std::string lines = wrapped(c.text, 5, 79);
        // The code and its blanks fill five columns, the same as the indent, so the first five
        // spaces of the wrapped text are skipped and later lines align under it. This relies on
        // codes of one digit and texts that are not empty.
        std::fprintf(out, "  %d  %s", c.code, lines.c_str() + 5);
    }
}

std::string batchKeysMarkdown(const BatchCommandDescription& cmdDesc) {
    std::string out = "| key | type | default | takes | what it does |\n|---|---|---|---|---|\n";
    for (const BatchKeyDescription& k : cmdDesc.keys)
        out += "| `" + k.name + "` | " + typeName(k.type) + " | " +
               (k.required ? std::string("(required)") : "`" + markdownCell(defaultText(k)) + "`") +
               " | " + markdownCell(rangeText(k)) + " | " + markdownCell(k.text) + " |\n";
    return out;
}

std::string batchExitCodesMarkdown() {
    std::string out = "| exit code | meaning |\n|---|---|\n";
    for (const BatchExitCode& c : batchExitCodes())
        out += "| " + std::to_string(c.code) + " | " + markdownCell(c.text) + " |\n";
    return out;
}

// Works on one input character at a time, so the backslashes it adds are not escaped again. "a-b"
// becomes "a\-b".
std::string manEscape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if ((c == '.' || c == '\'') && (i == 0 || text[i - 1] == '\n'))
            out += "\\&" + std::string(1, c);
        else
            out += c;
    }
    return out;
}

std::string batchCommandsMan(const std::vector<BatchCommandDescription>& cmdDescs) {
    std::string out = ".SH BATCH COMMANDS\n";
    for (const BatchCommandDescription& cmdDesc : cmdDescs) {
        out += ".SS " + manEscape(cmdDesc.name) + "\n";
        if (!cmdDesc.summary.empty())
            out += manEscape(sentence(cmdDesc.summary)) + "\n";
        if (!cmdDesc.described) {
            out += ".PP\nThe command does not describe its keys.\n";
            // No key entries follow for a command without a table.
            continue;
        }
        for (const BatchKeyDescription& k : cmdDesc.keys) {
            // .TP takes the next line, the bold key name, as the tag and what follows as its
            // indented body. The font changes \fB and \fR stand outside manEscape, which would
            // turn them into visible text.
            out += ".TP\n.B " + manEscape(k.name) + "\n" + manEscape(typeName(k.type)) +
                   ", default " +
                   (k.required ? std::string("none (required)")
                               : "\\fB" + manEscape(defaultText(k)) + "\\fR") +
                   "; takes " + manEscape(rangeText(k)) + ".\n.br\n" + manEscape(k.text) + ".\n";
        }
    }
    // The exit codes are shared by the commands, so they follow once, after the last one.
    out += ".SH EXIT STATUS\n";
    for (const BatchExitCode& c : batchExitCodes())
        out += ".TP\n.B " + std::to_string(c.code) + "\n" + manEscape(c.text) + ".\n";
    return out;
}

} // namespace fphost
