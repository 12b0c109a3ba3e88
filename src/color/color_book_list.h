// The colour books a user enabled, in order, and the search for the best entry of a colour
// across them (customer books first, vendor names tolerant, the wanted colour model preferred).
#pragma once

#include <memory>
#include <vector>

#include "color/color_book_file.h"

class ColorBookList {
public:
    // preferLabProcess / preferLabOther: take Lab values for colours whose output mode is
    // Process, respectively any other.
    ColorBookList(int initialCapacity, bool preferLabProcess, bool preferLabOther);

    // Whether the searches take a book of the list; a disabled one stays listed.
    enum class Use : bool { Disabled, Enabled };
    void add(std::unique_ptr<ColorBookFile> book, Use use);
    void insert(std::unique_ptr<ColorBookFile> book, int position, Use use);
    void replace(int position, std::unique_ptr<ColorBookFile> book, Use use);
    void remove(int position);
    void move(int from, int to);
    int indexOf(const char* fileName) const;
    int countKind(int kind) const;
    // Plain books, then PANTONE, then HKS; by name within; every book enabled afterwards.
    void sort();

    int count() const { return int(books_.size()); }
    ColorBookFile* at(int i) const {
        return i >= 0 && i < count() ? books_[size_t(i)].get() : nullptr;
    }
    bool isEnabled(int i) const { return i >= 0 && i < count() && enabled_[size_t(i)]; }
    Use useAt(int i) const { return isEnabled(i) ? Use::Enabled : Use::Disabled; }
    void setEnabled(int i, bool on) {
        if (i >= 0 && i < count())
            enabled_[size_t(i)] = on;
    }

    // The two list-wide option flags (0: Process colours, 1: any other), kept with the list.
    bool preferLab(int which) const { return preferLab_[which == 0 ? 0 : 1]; }
    void setPreferLab(bool process, bool other) {
        preferLab_[0] = process;
        preferLab_[1] = other;
    }

    std::unique_ptr<SColor> findColor(const SColor& color, ColorBookFile::NameCase nameCase) const;
    std::unique_ptr<SColor> findColorModel(const SColor& color, ColorBookFile::NameCase nameCase,
                                           int n, const SColTable* table) const;
    std::unique_ptr<SColor> findColorFiltered(const SColor& color, ColorBookFile::NameCase nameCase,
                                              int n, const SColTable* table,
                                              const char* customer) const;
    // The name is looked up as a colour of output mode Separate or Process.
    enum class NameOutput : bool { Separate, Process };
    std::unique_ptr<SColor> findColorByName(const char* name, NameOutput output, int n,
                                            const SColTable* table, const char* customer) const;

private:
    bool preferLab_[2];
    int capacity_;
    std::vector<std::unique_ptr<ColorBookFile>> books_;
    std::vector<bool> enabled_;
};
