// MadeSpaces: the colour spaces runs made for the pages of one document, by what they are made
// of. A caller that runs page after page over one document (a job's sheets, each converted as it
// is made) keeps one, so that a later page names the space made for an earlier one instead of a
// new equal array and tint function of its own: one object in the file, not one a page.
#pragma once

#include <string>
#include <unordered_map>

#include "fpsdk/calls.h"

class MadeSpaces {
public:
    explicit MadeSpaces(CosDoc doc) : doc_(doc) {}
    MadeSpaces(const MadeSpaces&) = delete;
    MadeSpaces& operator=(const MadeSpaces&) = delete;

    CosDoc doc() const { return doc_; }
    // The space made before under key, else a null object.
    CosObj find(const std::string& key) const {
        const auto it = spaces_.find(key);
        return it == spaces_.end() ? CosNewNull() : it->second;
    }
    // Only indirect spaces are kept: a direct one cannot be named from a second place.
    void add(const std::string& key, CosObj space) {
        if (CosObjIsIndirect(space))
            spaces_.emplace(key, space);
    }

    // Whether space is kept here for a later page.
    bool holds(CosObj space) const {
        for (const auto& [key, kept] : spaces_)
            if (CosObjEqual(kept, space))
                return true;
        return false;
    }

    // A space taken out of the document again is made anew when next asked for.
    void forget(CosObj space) {
        for (auto it = spaces_.begin(); it != spaces_.end(); ++it)
            if (CosObjEqual(it->second, space)) {
                spaces_.erase(it);
                return;
            }
    }

private:
    CosDoc doc_;
    std::unordered_map<std::string, CosObj> spaces_;
};
