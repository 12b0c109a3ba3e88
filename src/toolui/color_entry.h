// The colour entry that the colour dialogs pass around: a colour given by its four process parts,
// optionally named after an ink and printed at a tint (the background dialog's density). Entries
// are values; lists of them are plain vectors.
#pragma once

#include <string>

struct ColorEntry {
    double cyan = 0;
    double magenta = 0;
    double yellow = 0;
    double black = 0;
    // The ink's name; empty for a colour given only by its four parts. The process inks are
    // "Cyan", "Magenta", "Yellow" and "Black". It holds the name's bytes one to a character
    // (ColorEntryName), so a name of any encoding comes back as it was read; windows show it
    // through InkEntryText.
    std::wstring name;
    double tint = 1.0;
    // The entry a colour list shows as its current one when it is filled (the barcode editor's
    // lists set it on the entry named "Black").
    bool selected = false;
    // Travels to and from the flag of the mark colour the entry was made from.
    bool markFlag = false;

    bool isProcessInk() const {
        return name == L"Cyan" || name == L"Magenta" || name == L"Yellow" || name == L"Black";
    }
};

// What a panel that takes a new colour list does with what it shows: keeps it until its next
// update, or shows the current mark in the new list at once.
enum class ColorListPreview : bool { Kept, Updated };

// The names of colour-list entries, as the dialogs compare them.
struct NamedColor {
    static std::wstring GetName(const ColorEntry& entry) { return entry.name; }
};

// An ink name's bytes as an entry holds them, and back (a character above 255 becomes '?').
std::wstring ColorEntryName(const char* bytes);
std::string ColorEntryBytes(const std::wstring& name);

// The entry of a mark colour: its name, four parts and tint, and the mark flag it travels with.
class MarkColor;
ColorEntry ColorEntryOf(const MarkColor& colour, bool markFlag = false);

// Assigns the entries [first, last) in order onto those from destination on (which must hold
// as many) and answers the position after the last one written.
ColorEntry* CopyColorEntries(const ColorEntry* first, const ColorEntry* last,
                             ColorEntry* destination);
