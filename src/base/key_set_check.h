// The check of a parameter set stored as a key file, before a run takes it. Sets are the user's
// files: a value its field cannot hold, a file cut short or a profile name that leaves the
// profile folder is refused with the key, where the readers would clamp, ignore or follow it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class ConfigFile;

// What one key may hold. Keys without a rule are not checked (older keys, keys of other tools).
struct KeyRule {
    enum Kind : uint8_t {
        kNumber,   // a whole decimal number from min to max, blanks around it allowed
        kFileName, // a plain file name of a folder the reader is given; empty or "/" is none
        kText,     // any text
    };
    const char* key;
    Kind kind;
    int64_t min = 0;
    int64_t max = 0;
    bool required = false;
};

constexpr KeyRule flagRule(const char* key) {
    return {key, KeyRule::kNumber, 0, 1, false};
}
constexpr KeyRule numberRule(const char* key, int64_t min, int64_t max, bool required = false) {
    return {key, KeyRule::kNumber, min, max, required};
}
constexpr KeyRule fileNameRule(const char* key, bool required = false) {
    return {key, KeyRule::kFileName, 0, 0, required};
}

class KeySetCheck {
public:
    // The run message of a refused set (AnyInfo code) and its text: the set's name, then the
    // fault with its key.
    static constexpr uint16_t kRefusedCode = 1040;
    static std::string refusal(const std::string& setName, const std::string& fault);

    // Reads the key file at path into file and checks it. False, with what is wrong naming the
    // key in fault, when the file does not read, was cut short (every line is written with its
    // line end, so a last line without one was cut), holds a line without '=' or a value a
    // rule refuses. The pairs read stay in file either way.
    static bool read(const std::string& path, ConfigFile& file, std::span<const KeyRule> rules,
                     std::string* fault);
    // The same over bytes already in memory.
    static bool parse(const std::string& bytes, ConfigFile& file, std::span<const KeyRule> rules,
                      std::string* fault);
    // Only the rules, over pairs already read.
    static bool check(const ConfigFile& file, std::span<const KeyRule> rules, std::string* fault);

    // A name without folders: no separator or drive colon, not "." or "..", no control bytes,
    // at most 255 bytes.
    static bool isPlainFileName(const std::string& name);
    // The whole text is one decimal number (blanks around it allowed) from min to max.
    static bool readNumber(const char* text, int64_t min, int64_t max, int64_t* value);
};
