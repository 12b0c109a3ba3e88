// The screening catalogue's element tree, as far as the settings models read it: the root
// "<Screenings" element of a catalogue text and its "Screening" elements. The catalogue is cut
// into elements by searching fixed start-tag texts, not by an XML parser; each element is a
// span of the catalogue's one text buffer, which the loaded file owns and which must outlive
// the tree. Building an element writes a terminator over the last byte of its span.
#pragma once

#include <cstddef>
#include <string>

#include "base/obj_list.h"
#include "base/object.h"

class XMLObject : public Object {
public:
    // The span text .. text + length - 1; its last byte becomes the terminator.
    XMLObject(char* text, size_t length);
    ~XMLObject() override = default;

    // The element's key attribute; false when it is absent.
    virtual bool getKey(std::string& out) const;
    // The first `name="` in the element's text (nested elements included) up to the next
    // double quote or the end; false (empty) when the name is not found.
    bool getAttribute(const char* name, std::string& out) const;
    // "%d" and "%lf" of the value; 0 when absent or unreadable.
    int getInt(const char* name) const;
    double getDouble(const char* name) const;

    const char* text() const { return text_; }
    size_t length() const { return length_; }

protected:
    char* text_;
    size_t length_;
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
    int find(const char* key, XMLObject** out = nullptr);
    XMLObject* item(int i) const { return static_cast<XMLObject*>(at(i)); }
};

// One screening system ("Name" is its key).
class XMLScreening : public XMLObject {
public:
    using XMLObject::XMLObject;
    bool getKey(std::string& out) const override { return getAttribute("Name", out); }
    // Frequency modulated: the element holds the text `Type="FM`.
    bool isFM() const;
};

class XMLScreeningList : public XMLList {
public:
    XMLObject* newItem(char* text, size_t length) override {
        return new XMLScreening(text, length);
    }
};

// The root: the text from "<Screenings" to the end of the catalogue.
class XMLScreenings : public XMLObject {
public:
    XMLScreenings(char* text, size_t length);
    ~XMLScreenings() override;
    bool getKey(std::string& out) const override { return getAttribute("Name", out); }

    // 0 when the catalogue holds a screening, else -1.
    int firstIndex() const { return list_.count() > 0 ? 0 : -1; }
    int count() const { return list_.count(); }
    XMLScreening* screening(int i) const { return static_cast<XMLScreening*>(list_.at(i)); }
    // The first screening whose key equals the text exactly (a screening without a key
    // compares as the empty text); null when none.
    XMLScreening* findListItem(const char* key) const;
    XMLScreeningList& list() { return list_; }

private:
    XMLScreeningList list_;
};
