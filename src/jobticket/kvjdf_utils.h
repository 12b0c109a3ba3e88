// Free functions of the whole job-ticket code: finding the resources a ticket links, expanding
// links into the partitions they select, classifying run lists, the short label of a node's
// run list, and the conversions between file paths and "file:" URLs. No state between calls.
//
// The resource lookups start at the ticket's root JDF node, catch every exception and trace it
// ("Exception caught in <function>()"); the other functions let the JDF layer's exceptions pass.
//
// Paths and URLs: drive letters ("C:\..."), UNC names ("\\srv\share") and backslashes are a
// Windows text style, kept as such; every other path is POSIX ("/" throughout). URLs carry
// UTF-8: a non-ASCII character is written as the escapes of its UTF-8 bytes, "%" as "%25", and
// reading decodes UTF-8, taking bytes that are not UTF-8 one by one.
#pragma once

#include <string>
#include <vector>

#include "jdf/jdf_doc.h"
#include "jdf/jdf_node.h"
#include "jdf/jdf_number_list.h"
#include "jdf/jdf_run_list.h"

// Resource access.
JDF::vElement KvJDF_GetSelectedPartitions(const JDF::JDFDoc& doc, const JDF::WString& name,
                                          JDF::WString processUsage, JDF::WString usage);
JDF::JDFResource KvJDF_GetResource(const JDF::JDFDoc& doc, const JDF::WString& name,
                                   JDF::WString processUsage, JDF::WString usage);
JDF::JDFResource KvJDF_GetRootResource(const JDF::JDFDoc& doc, const JDF::WString& name,
                                       JDF::WString processUsage, JDF::WString usage);
// How KvJDF_GetPartitionLeaves takes the partitions the link selects: down to their leaves
// (expand); strict: the leaves alone, and a partition that no Part of the link matches fails
// the call (else every partition on the way is kept, and such a partition stands for itself).
struct KvJDF_LeafExpansion {
    bool expand = false;
    bool strict = false;
};
bool KvJDF_GetPartitionLeaves(JDF::vElement* out, const JDF::JDFResourceLink& link,
                              const JDF::JDFResource& resource, KvJDF_LeafExpansion how);
bool KvJDF_PartitionMatchesParts(const JDF::JDFResource& partition,
                                 const std::vector<JDF::KElement>& parts);
// A resource partition read as JDF defines it: what the partition does not state itself, the
// nearest enclosing partition that states it gives (an attribute by name; the child elements
// of a name all together), so what an order system writes once on an outer partition holds
// for every leaf below. Any other element reads its own values. The readers of the same names
// as KElement, with its results, defaults and conversion errors.
class KvJDF_Leaf {
public:
    KvJDF_Leaf(const JDF::KElement& e) : e_(e) {}
    bool isNull() const { return e_.isNull(); }
    const JDF::KElement& element() const { return e_; }
    bool HasAttribute(const JDF::WString& name, const JDF::WString& nsURI = JDF::WString()) const;
    JDF::WString GetAttribute(const JDF::WString& name, const JDF::WString& nsURI = JDF::WString(),
                              const JDF::WString& def = JDF::WString()) const;
    bool GetBoolAttribute(const JDF::WString& name, const JDF::WString& nsURI = JDF::WString(),
                          bool def = false) const;
    double GetRealAttribute(const JDF::WString& name, const JDF::WString& nsURI = JDF::WString(),
                            double def = 0) const;
    int GetIntAttribute(const JDF::WString& name, const JDF::WString& nsURI = JDF::WString(),
                        int def = 0) const;
    JDF::KElement GetElement(const JDF::WString& name, const JDF::WString& nsURI = JDF::WString(),
                             int index = 0) const;
    std::vector<JDF::KElement> GetChildElements(const JDF::WString& name,
                                                const JDF::WString& nsURI = JDF::WString()) const;

    // Writing the partition so that the readers above see what was written: a value goes to the
    // partition that states it now (the leaf, or the enclosing one it inherits from), else to
    // the resource's root, where an unpartitioned ticket has always had it. Writing into the
    // root alone left a leaf's own value in force and the edit lost.
    JDF::KElement attributeTarget(const JDF::WString& name,
                                  const JDF::WString& nsURI = JDF::WString()) const;
    // The partition whose children of that name are read, else the root: new children go there.
    JDF::KElement elementTarget(const JDF::WString& name,
                                const JDF::WString& nsURI = JDF::WString()) const;
    void SetAttribute(const JDF::WString& name, const JDF::WString& value,
                      const JDF::WString& nsURI = JDF::WString()) const;
    // Gone from the leaf and every enclosing partition: an outer value would come through.
    void RemoveAttribute(const JDF::WString& name,
                         const JDF::WString& nsURI = JDF::WString()) const;
    // The element that is read, else one made in the root.
    JDF::KElement GetCreateElement(const JDF::WString& name,
                                   const JDF::WString& nsURI = JDF::WString()) const;

private:
    // The outermost partition on the way up: the resource itself.
    JDF::KElement root() const;
    // The partition, this one or an enclosing one, that holds the attribute; this one when none.
    JDF::KElement attributeHolder(const JDF::WString& name, const JDF::WString& nsURI) const;
    // The partition that holds children of that name; this one when none.
    JDF::KElement elementHolder(const JDF::WString& name, const JDF::WString& nsURI) const;
    JDF::KElement e_;
};
// True when every link of the document to the resource has Usage "Input" (and with none).
bool KvJDF_HasResourceLink(const JDF::JDFResource& resource);
// True when the resource has links and every one has Usage "Input".
bool KvJDF_HasOnlyInputLinks(const JDF::JDFResource& resource);
// A resource's name as the readers tell resources apart, whatever prefix the ticket binds to
// its namespace: the local name for JDF's own (and for no namespace), "KVX:" and the local name
// for the editor's, the name as written for any other.
JDF::WString KvJDF_ResourceName(const JDF::KElement& resource);
// Status "Available" or "Draft".
bool KvJDF_IsResourceUsable(const JDF::JDFResource& resource);
void KvJDF_AppendUnique(JDF::vElement& v, const JDF::KElement& e);
void KvJDF_AppendAllUnique(JDF::vElement& v, const JDF::vElement& more);

// Run-list classification (of a "RunListLink" element's attributes).
bool KvJDF_IsPagePoolRunList(const JDF::KElement& e);
bool KvJDF_IsMarksRunList(const JDF::KElement& e);
bool KvJDF_IsDocumentRunList(const JDF::KElement& e);
bool KvJDF_HasFileURL(const JDF::JDFRunList& runList);
bool KvJDF_IsNonPageRunList(const JDF::KElement& e);

// Run lists of a node: its input RunList links; the first linked run list of a kind (0 the
// document run list, 1 the marks run list), or null.
std::vector<JDF::JDFResourceLink> KvJDF_GetRunListLinks(const JDF::JDFNode& node);
JDF::JDFRunList KvJDF_GetRunList(const JDF::JDFNode& node, int kind);
// File base names and one-based page ranges of the document run list, "_" between.
JDF::WString KvJDF_GetRunListLabel(const JDF::JDFNode& node);

// The steps of the run-list label.
struct RunListFiles {
    bool sameFile = true;
    JDF::vWString urls;
    std::vector<JDF::JDFIntegerRangeList> ranges; // "0~-1" for a whole document
};
void KvJDF_CollectRunListFiles(RunListFiles& files, const JDF::JDFRunList& runList);
void KvJDF_MergeSameFileRanges(RunListFiles& files);
JDF::WString KvJDF_FormatRangeList(const JDF::JDFIntegerRangeList& list, int offset,
                                   char16_t rangeSeparator, char16_t listSeparator);
void KvJDF_DropWholeDocumentRange(JDF::JDFIntegerRangeList& list);
void KvJDF_AppendLabelPart(JDF::WString& label, const JDF::WString& part);
void KvJDF_AppendPageRanges(JDF::WString& label, JDF::JDFIntegerRangeList list);

// Paths and URLs.
JDF::WString KvJDF_Path2URL(const JDF::WString& path);
std::string KvJDF_Path2URLBytes(const std::string& utf8Path);
// Each byte in [lowest, highest] not in set is copied; any other becomes escapeText and its
// value in radix 8, 10 or 16 (zero-padded to minDigits), the byte itself for radix 0, nothing
// for a negative radix; another radix stops and returns the text so far.
std::string KvJDF_EscapeBytes(const std::string& bytes, const std::string& set,
                              const std::string& escapeText, int radix, int minDigits, int lowest,
                              int highest);
JDF::WString KvJDF_URL2Path(const JDF::WString& urlOrPath);
bool KvJDF_HasFileScheme(const JDF::WString& text);
// A file's reference as a job holds it, as a ticket's URL: the job names a file by a local path
// or by the URL its ticket gave (escaped, perhaps relative). Converted as a path alone, a URL's
// escapes were escaped again ("%20" became "%2520") and named no file. The two look alike where
// a file's own name holds a "%" and two hex digits ("My%20File.pdf" as a browser saved it): an
// absolute path naming a file as it stands is that file's path.
JDF::WString KvJDF_ReferenceURL(const std::wstring& reference);
// A relative URL ("rel.pdf", "content/a%20b.pdf": no scheme, no leading slash, no drive)
// taken against the folder of the ticket that holds it, as a JDF URL is: the file's path, or
// empty for any other text or without a folder.
JDF::WString KvJDF_RelativeURL2Path(const JDF::WString& url, const JDF::WString& folder);
// A relative URL of a ticket in folder from, as a ticket in folder to names the same file:
// relative to to, or the file's absolute URL where no relative path leads there; empty for a
// URL that is not relative (it names the same file from anywhere).
JDF::WString KvJDF_RebaseRelativeURL(const JDF::WString& url, const JDF::WString& from,
                                     const JDF::WString& to);
// "file://host/..." names a file of another machine ("localhost" excepted): such a URL
// resolves to no local file.
bool KvJDF_NamesOtherHost(const JDF::WString& url);
// A sheet medium whose Dimension is given but is no size (0 0, a side of 0 or less; roll
// material aside) would give sheets of nothing: refused with a UPException (JDF_ERROR) naming
// the medium and the value.
// The element of the document that carries the ID (found from anywhere in it); null when none.
JDF::KElement KvJDF_FindElementByID(const JDF::KElement& anywhere, const JDF::WString& id);

// A root attribute of a job ticket that the engine writes itself: Type, Types, Status,
// Version, MaxVersion and the declarations of the JDF (default) and KVX namespaces.
bool KvJDF_IsEngineRootAttribute(const JDF::WString& name);

void KvJDF_CheckMediaDimension(const JDF::KElement& medium, const JDF::WString& dimension,
                               double width, double height);
