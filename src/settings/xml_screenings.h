// The screening catalogue's element tree: the root "<Screenings" element of a catalogue text,
// its "Screening" systems with their dot shapes, angles, rulings and minimum dots, and the
// recorders (with their resolutions) that can expose a ruling or a minimum dot. The catalogue is
// cut into elements by searching fixed start-tag texts, not by an XML parser; each element is a
// span of the catalogue's one text buffer, which the loaded file owns and which must outlive
// the tree. Building an element writes a terminator over the last byte of its span, and every
// search of an element ends at the first terminator in its span, as C text does.
//
// The catalogue may come from the master-data server, so every copy is bounded: a value longer
// than its limit is cut there, and a span shorter than the offset at which its items are
// searched holds no items.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/obj_list.h"
#include "base/object.h"

class XMLList;

class XMLObject : public Object {
public:
    // Longest attribute name a lookup takes; longer names are never found.
    static constexpr size_t kNameLimit = 29;
    // Longest key compared in a list lookup, and the longest text value kept.
    static constexpr size_t kKeyLimit = 63;
    // Longest "Default" value, number value and integer-list value.
    static constexpr size_t kDefaultLimit = 31;
    static constexpr size_t kNumberLimit = 7;
    static constexpr size_t kListLimit = 511;

    // The span text .. text + length - 1; its last byte becomes the terminator.
    XMLObject(char* text, size_t length);
    ~XMLObject() override = default;

    // The element's key attribute (cut to kKeyLimit); false when it is absent.
    virtual bool getKey(std::string& out) const;
    // The list of items a container holds; null for an element without one.
    virtual XMLList* itemList() const { return nullptr; }

    // The first `name="` in the element's text (nested elements included) up to the next
    // double quote or the end, cut to limit bytes; false (empty) when the name is not found.
    bool getAttribute(const char* name, std::string& out, size_t limit = kKeyLimit) const;
    // "%d" and "%lf" of the value; 0 when absent or unreadable.
    int getInt(const char* name) const;
    double getDouble(const char* name) const;
    // Runs of decimal digits separated by any other characters; a value ending in separators
    // yields one more entry 0. Answers the count (0 for an empty or absent value).
    int getIntList(const char* name, std::vector<int>& out) const;

    // For a container: the first item whose key equals the text exactly (an item without its
    // key compares as the empty text); null when none.
    XMLObject* findListItem(const char* key) const;
    // For a container with a "Default" attribute: the index of the item it names; when absent
    // or naming no item, 0 for a non-empty list and -1 for an empty one.
    int defaultIndex() const;
    // For a ruling or minimum dot: its recorder of that name lists the resolution (any
    // resolution for 0); false when the recorder is absent.
    bool hasRecorderResolution(const char* recorder, int resolution) const;
    // For a recorder: its "Resolutions", in dots per inch or converted to dots per centimetre.
    enum class ResolutionUnit : bool { PerCentimetre, PerInch };
    int getResolutions(std::vector<int>& out, ResolutionUnit unit) const;

    // The element's text up to its first terminator.
    const char* text() const { return text_; }
    size_t length() const;
    // The text contains the needle before its first terminator.
    bool contains(const char* needle) const;

protected:
    // Scans the list over this element's text from offset on; nothing when the span is
    // shorter than the offset.
    void scanItems(XMLList& list, size_t offset, const char* tag);

    char* text_;
    size_t span_; // bytes of the span before the terminator
};

// Elements found by scanning a text for "<" followed by a tag name.
class XMLList : public ObjList {
public:
    // Each "<tag" in the text starts an element that runs up to the next "<tag" or, for the
    // last, to the end of the text; answers the number of elements added.
    virtual int scan(char* text, size_t length, const char* tag);
    virtual XMLObject* newItem(char* text, size_t length) { return new XMLObject(text, length); }
    // Index of the first item whose key equals the text exactly, -1 when none; items without
    // their key attribute are skipped but counted.
    int find(const char* key, XMLObject** out = nullptr) const;
    XMLObject* item(int i) const { return static_cast<XMLObject*>(at(i)); }
};

// An element keyed by its "Name" attribute.
class XMLNamed : public XMLObject {
public:
    using XMLObject::XMLObject;
    bool getKey(std::string& out) const override { return getAttribute("Name", out); }
};

// An output device; its "Resolutions" in dots per inch, ascending.
class XMLRecorder : public XMLNamed {
public:
    using XMLNamed::XMLNamed;
};

class XMLRecorderList : public XMLList {
public:
    XMLObject* newItem(char* text, size_t length) override {
        return new XMLRecorder(text, length);
    }
};

// One dot shape (spot function) and one screen angle ("Color", "Angle").
class XMLDotshape : public XMLNamed {
public:
    using XMLNamed::XMLNamed;
};

class XMLAngle : public XMLObject {
public:
    using XMLObject::XMLObject;
    bool getKey(std::string& out) const override { return getAttribute("Color", out); }
};

// A ruling ("lpcm", "lpi"; "Mm", the dot size of an FM system) and a minimum dot ("Mm"), each
// with the recorders that can expose it.
class XMLRuling : public XMLObject {
public:
    XMLRuling(char* text, size_t length);
    // "lpcm"; when absent, "Mm".
    bool getKey(std::string& out) const override;
    XMLList* itemList() const override { return &recorders_; }

private:
    mutable XMLRecorderList recorders_;
};

class XMLMinDot : public XMLObject {
public:
    XMLMinDot(char* text, size_t length);
    bool getKey(std::string& out) const override { return getAttribute("Mm", out); }
    XMLList* itemList() const override { return &recorders_; }

private:
    mutable XMLRecorderList recorders_;
};

// The list classes of the sections: each makes its own element class.
template <class Item>
class XMLItemList : public XMLList {
public:
    XMLObject* newItem(char* text, size_t length) override { return new Item(text, length); }
};

// The four sections of a screening, each keyed by "Name" and holding its items.
template <class Item>
class XMLSection : public XMLNamed {
public:
    XMLSection(char* text, size_t length, size_t offset, const char* tag)
        : XMLNamed(text, length) {
        scanItems(items_, offset, tag);
    }
    XMLList* itemList() const override { return &items_; }
    int count() const { return items_.count(); }
    Item* item(int i) const { return static_cast<Item*>(items_.at(i)); }

protected:
    mutable XMLItemList<Item> items_;
};

class XMLDotshapes : public XMLSection<XMLDotshape> {
public:
    XMLDotshapes(char* text, size_t length) : XMLSection(text, length, 11, "Dotshape") {}
};

class XMLAngles : public XMLSection<XMLAngle> {
public:
    XMLAngles(char* text, size_t length) : XMLSection(text, length, 8, "Angle") {}
};

class XMLRulings : public XMLSection<XMLRuling> {
public:
    XMLRulings(char* text, size_t length) : XMLSection(text, length, 9, "Ruling") {}
    // The first ruling whose "lpi" equals lpi (when not 0) or whose "Mm" equals dotSize (when
    // not 0); null when none or both are 0.
    XMLRuling* findFrequency(int lpi, int dotSize) const;
    // The ruling keyed "60", else the middle one; -1 when there is none.
    int defaultIndex() const;
};

class XMLMinDots : public XMLSection<XMLMinDot> {
public:
    XMLMinDots(char* text, size_t length) : XMLSection(text, length, 9, "MinDot") {}
    // The minimum dot keyed "22", else the middle one; -1 when there is none.
    int defaultIndex() const;
    // The section begins with exactly `<MinDots Optional="true"`.
    bool isOptional() const;
};

// One screening system ("Name" is its key) with its sections, each null when missing.
class XMLScreening : public XMLNamed {
public:
    XMLScreening(char* text, size_t length);
    ~XMLScreening() override;
    // Frequency modulated: the element holds the text `Type="FM`.
    bool isFM() const;
    // Some ruling lists the recorder.
    bool hasRecorder(const char* recorder) const;
    // The resolutions (dpi) of the recorder over all rulings that list it, ascending without
    // duplicates, at most kMaxResolutions; answers the count.
    int recorderResolutions(const char* recorder, std::vector<int>& out) const;
    static constexpr int kMaxResolutions = 100;

    XMLDotshapes* dotshapes() const { return dotshapes_; }
    XMLAngles* angles() const { return angles_; }
    XMLRulings* rulings() const { return rulings_; }
    XMLMinDots* minDots() const { return minDots_; }

private:
    XMLDotshapes* dotshapes_ = nullptr;
    XMLAngles* angles_ = nullptr;
    XMLRulings* rulings_ = nullptr;
    XMLMinDots* minDots_ = nullptr;
};

class XMLScreeningList : public XMLItemList<XMLScreening> {};

// The root: the text from "<Screenings" to the end of the catalogue.
class XMLScreenings : public XMLNamed {
public:
    XMLScreenings(char* text, size_t length);
    ~XMLScreenings() override;
    XMLList* itemList() const override { return &list_; }

    // 0 when the catalogue holds a screening, else -1.
    int firstIndex() const { return list_.count() > 0 ? 0 : -1; }
    int count() const { return list_.count(); }
    XMLScreening* screening(int i) const { return static_cast<XMLScreening*>(list_.at(i)); }
    // The first screening whose key equals the text exactly; null when none.
    XMLScreening* findListItem(const char* key) const {
        return static_cast<XMLScreening*>(XMLObject::findListItem(key));
    }
    // The recorders of "Velour Classic" (else the first screening) at its 150 lpi ruling (else
    // the middle one); null when there is no such ruling.
    XMLList* defaultRecorderList() const;
    XMLScreeningList& list() { return list_; }

private:
    mutable XMLScreeningList list_;
};
