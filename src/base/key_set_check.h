// The check of a parameter set stored as a key file, before a run takes it. Sets are the user's
// files: a value its field cannot hold, a file cut short or a profile name that leaves the
// profile folder is refused with the key, where the readers would clamp, ignore or follow it.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

class ConfigFile;
class JSONObject;

// What one key may hold. Keys without a rule are not checked (older keys, keys of other tools).
struct KeyRule {
    enum Kind : uint8_t {
        kNumber,   // a whole decimal number from min to max, blanks around it allowed
        kReal,     // a finite decimal number from min to max
        kFileName, // a plain file name of a folder the reader is given; empty or "/" is none
        kText,     // any text
        kCustom,   // what accepts takes; what says what that is
    };
    std::string key;
    Kind kind = kText;
    double min = 0;
    double max = 0;
    bool required = false;
    bool (*accepts)(const char* value) = nullptr;
    const char* what = nullptr;
};

// Whether a set without the key is refused.
enum class KeyNeed : bool { Optional, Required };

inline KeyRule flagRule(std::string key) {
    return {std::move(key), KeyRule::kNumber, 0, 1};
}
inline KeyRule numberRule(std::string key, double min, double max,
                          KeyNeed required = KeyNeed::Optional) {
    return {std::move(key), KeyRule::kNumber, min, max, required == KeyNeed::Required};
}
inline KeyRule realRule(std::string key, double min, double max,
                        KeyNeed required = KeyNeed::Optional) {
    return {std::move(key), KeyRule::kReal, min, max, required == KeyNeed::Required};
}
// Any finite number: for keys whose fields take any value but not NaN or infinity.
inline KeyRule finiteRule(std::string key) {
    return {std::move(key), KeyRule::kReal, -HUGE_VAL, HUGE_VAL};
}
inline KeyRule fileNameRule(std::string key, KeyNeed required = KeyNeed::Optional) {
    return {std::move(key), KeyRule::kFileName, 0, 0, required == KeyNeed::Required};
}
inline KeyRule textRule(std::string key, KeyNeed required = KeyNeed::Optional) {
    return {std::move(key), KeyRule::kText, 0, 0, required == KeyNeed::Required};
}
inline KeyRule customRule(std::string key, bool (*accepts)(const char*), const char* what,
                          KeyNeed required = KeyNeed::Optional) {
    return {std::move(key), KeyRule::kCustom, 0, 0, required == KeyNeed::Required, accepts, what};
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

    // The value of each key's first pair, as the getters find it; valid while file is unchanged.
    static std::unordered_map<std::string, const char*> firstValues(const ConfigFile& file);

    // How a JSON boolean is written as a key's text: as its word ("true", "false"), or as the
    // 1 or 0 of a flag key.
    enum class BoolText : bool { Word, Digit };
    // The JSON form of a set is checked with its key file's rules: each member's value goes
    // under the key it stands for as this text. A number in full (NaN and infinity by names no
    // number rule takes), a boolean as boolText says, a string as it is, an array or dictionary
    // as "[...]" or "{...}".
    static std::string jsonValueText(const JSONObject* value, BoolText boolText);
    // A fault naming a key of members names the member that stood for it instead (members:
    // key, member path); other faults stay as they are.
    static std::string faultForMember(std::string fault,
                                      const std::unordered_map<std::string, std::string>& members);

    // A name without folders: no separator or drive colon, not "." or "..", no control bytes,
    // at most 255 bytes.
    static bool isPlainFileName(const std::string& name);
    // The whole text is one whole decimal number (blanks around it allowed) from min to max.
    static bool readNumber(const char* text, double min, double max, int64_t* value);
    // The whole text is one finite decimal number (blanks around it allowed) from min to max.
    static bool readReal(const char* text, double min, double max, double* value);
};
