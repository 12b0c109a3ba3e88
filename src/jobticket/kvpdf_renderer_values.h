// What the renderer-parameter readers share (internal to the job-ticket library): the partition
// a reader's keys choose, the typed readings of attributes that a reader takes only when they
// are present, and the one failure rule of every per-resource reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jdf/jdf_node.h"
#include "jdf/jdf_values.h"

namespace KvRenderer {

// The level of the job a reader reads for: a signature, sheet and side name, an empty one not
// used.
struct PartKeys {
    const JDF::WString& signatureName;
    const JDF::WString& sheetName;
    const JDF::WString& side;
};

// The deepest partition of resource that the non-empty keys select under implicit usage (a
// key the resource is not partitioned by, or a partition that does not exist, stops at the
// nearest enclosing partition); the resource itself without keys.
JDF::JDFResource choosePartition(const JDF::JDFResource& resource, const PartKeys& keys);
// Whether the partition carries PartIDKeys, its own or an enclosing partition's.
uint8_t isPartitioned(const JDF::JDFResource& partition);

// The attributes and child elements of one element: of a resource partition with partition
// inheritance (inherited), or of a plain element (own). Each read* sets its output only when
// the attribute is present and answers whether it was; a text that is not the value asked for
// throws the JDF layer's IllegalArgumentException.
class Values {
public:
    static Values inherited(const JDF::JDFResource& partition) {
        return Values(partition, Source::Inherited);
    }
    static Values own(const JDF::KElement& element) { return Values(element, Source::Own); }

    bool has(const char* name) const;
    JDF::WString text(const char* name) const;
    bool readText(const char* name, std::wstring& out) const;
    // JDF numbers and integers ("INF" and "-INF" give the extremes).
    bool readNumber(const char* name, double& out) const;
    bool readInteger(const char* name, int32_t& out) const;
    // Booleans as tri-states, 1 true and 2 false: the JDF reading ("true", else false) and the
    // strict one of the extension attributes.
    bool readBool(const char* name, int32_t& out) const;
    bool readStrictBool(const char* name, int32_t& out) const;
    bool readXY(const char* name, double out[2]) const;
    // The enumeration position of the value (0 "Unknown" when unlisted) into position.
    bool readEnum(const char* name, const JDF::JDFEnumeration& values, int& position) const;

    // Child elements of the name: a partition's own, else the nearest enclosing partition's
    // that has some (inherited); the element's own otherwise.
    std::vector<JDF::KElement> elements(const char* name) const;
    JDF::KElement element(const char* name) const;
    // The own values of that child element; none without one.
    std::optional<Values> child(const char* name) const;

private:
    enum class Source : bool { Own, Inherited };
    Values(const JDF::KElement& e, Source source) : e_(e), inherit_(source == Source::Inherited) {}
    JDF::KElement e_;
    bool inherit_;
};

// Writes a per-resource reader's failure, "Failed to get Values from <resourceName> Resource!",
// at ERROR under its trace name.
void reportFailure(const char* traceName, const char* resourceName);

// Runs body; when it throws, the record goes back to what it was before the call (present
// included) and the failure is written. Nothing escapes.
template <class Rec, class Body>
void readOrRestore(Rec& rec, const char* traceName, const char* resourceName, Body&& body) {
    Rec before = rec;
    try {
        body();
    } catch (...) {
        rec = std::move(before);
        reportFailure(traceName, resourceName);
    }
}

// The road of a reader of one resource: nothing without it; else the partition the keys
// choose, the record marked read, then body(the partition's values with inheritance), all
// under readOrRestore's failure rule.
template <class Rec, class Body>
void readPartition(Rec& rec, const JDF::JDFResource& resource, const PartKeys& keys,
                   const char* traceName, const char* resourceName, Body&& body) {
    if (resource.isNull())
        return;
    readOrRestore(rec, traceName, resourceName, [&] {
        const JDF::JDFResource partition = choosePartition(resource, keys);
        rec.present = 1;
        rec.partitioned = isPartitioned(partition);
        body(Values::inherited(partition));
    });
}

// A list the ticket gives replaces the record's: one entry per element, which read(element,
// entry) fills and keeps when it answers true. Without elements the record keeps its list.
template <class Entry, class Read>
void readList(const std::vector<JDF::KElement>& elements, std::vector<Entry>& out, Read&& read) {
    if (elements.empty())
        return;
    out.clear();
    for (const JDF::KElement& element : elements) {
        Entry entry;
        if (read(element, entry))
            out.push_back(std::move(entry));
    }
}

} // namespace KvRenderer
