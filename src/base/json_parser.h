// Tolerant JSON parser of the parameter files: one pass, the first value of the text.
//
// Accepts trailing commas before ']' and '}', control bytes inside strings, and ignores what
// follows the first value. Anything else is an error: `root` stays null and `errorOffset`,
// `errorLine`, `errorColumn` and `errorMessage` say where and why.
#pragma once

#include "base/json_object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class JSONParser {
public:
    enum TokenKind {
        kTokNull = 0,
        kTokBoolean = 1,
        kTokNumber = 2,
        kTokString = 3,
        kTokArrayOpen = 4,
        kTokArrayClose = 5,
        kTokDictOpen = 6,
        kTokDictClose = 7,
        kTokComma = 8,
        kTokColon = 9,
        kTokEnd = 10,
        kTokError = 11
    };
    // Containers nested deeper than this are an error, so hostile input cannot exhaust the
    // stack of the recursive descent (or of the values' destructors).
    static constexpr int kMaxDepth = 1000;

    JSONParser(const char* text, size_t length);
    explicit JSONParser(const std::string& text) : JSONParser(text.data(), text.size()) {}
    JSONParser(const JSONParser&) = delete;
    JSONParser& operator=(const JSONParser&) = delete;

    bool ok() const { return root != nullptr; }

    std::unique_ptr<JSONObject> root;

    int64_t errorOffset = -1; // byte offset of the offending token; -1 when parsed
    int64_t errorLine = 0;    // 1-based
    int64_t errorColumn = 0;  // 1-based, in bytes
    std::string errorMessage; // "expected ',' or ']' at line 3, column 7 (byte 41)"

private:
    void nextToken();
    std::unique_ptr<JSONObject> parseValue(int depth);
    std::unique_ptr<JSONObject> makeScalar();
    std::unique_ptr<JSONObject> parseArray(int depth);
    std::unique_ptr<JSONObject> parseDict(int depth);
    void fail(const char* what);
    std::string describeToken() const;

    const char* text_;
    size_t length_;
    size_t pos_ = 0; // where the next token starts looking

    int tokKind_ = kTokEnd;
    size_t tokStart_ = 0;
    size_t tokLength_ = 0;
};
