// Entries of the "PDModel" table for optional content: the document's context, its groups, the
// groups a page uses, and flattening a page's content under a context.
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/content_lexer.h"
#include "pdf/cos_doc.h"
#include "pdf/text_advance.h"

// Reads a document's optional-content settings into one in-memory context, hands out group
// handles, and rewrites page content without what that context hides. Context and handles hang off
// the document, so repeated requests return the same pointers and callers release neither. States
// are keyed by the group's object number: the default configuration fills them once,
// `PDOCGSetCurrentState` changes them in memory only, and `visible` reads them when
// `PDPageFlattenOC` decides what to drop. A caller gets the context first, adjusts the states,
// then flattens each page; only flattening changes the file's objects.
struct _t_PDOCG {
    PDDoc doc;
    int num;
    int gen;
};

struct _t_PDOCContext {
    PDDoc doc;
    // A number absent from the map counts as on, both in `visible` and in `PDOCGGetCurrentState`,
    // so a group missing from the document's own list is shown.
    std::map<int, bool> on; // by object number of the group
};

namespace fphost {

namespace {

fz_context* C() {
    return fzContext();
}

// The per-document store that owns every handle given out here. The map holds pointers rather than
// the groups themselves, and an entry is never removed, so a PDOCG stays valid until the document
// drops this state.
struct OCState {
    std::unique_ptr<_t_PDOCContext> context;
    std::map<int, std::unique_ptr<_t_PDOCG>> groups;
};

// Created at the first request. The document holds it without its type, so the cast below is right
// only while nothing else stores another kind of object in `oc`.
OCState& stateOf(PDDoc doc) {
    if (!doc->oc)
        doc->oc = std::make_shared<OCState>();
    return *static_cast<OCState*>(doc->oc.get());
}

// One handle per object number: two references to object 12 give the same PDOCG, so callers may
// compare groups by pointer. The generation is the one of the first reference seen.
PDOCG groupOf(PDDoc doc, pdf_obj* ref) {
    auto& g = stateOf(doc).groups[pdf_to_num(C(), ref)];
    if (!g)
        g.reset(new _t_PDOCG{doc, pdf_to_num(C(), ref), pdf_to_gen(C(), ref)});
    return g.get();
}

// A direct dictionary is refused even when its Type is OCG, because handles and states are
// identified by object number and a direct object has none of its own.
bool isGroup(pdf_obj* o) {
    bool yes = false;
    fzCall(cosErrGeneral, [&] {
        yes = pdf_is_indirect(C(), o) &&
              pdf_name_eq(C(), pdf_dict_get(C(), o, PDF_NAME(Type)), PDF_NAME(OCG));
    });
    return yes;
}

// No groups gives null, not an array holding just the terminator, so callers must test the result
// before walking it. Three groups take four slots. The array is the caller's to free; the groups
// in it stay the document's.
PDOCG* nullTerminated(const std::vector<PDOCG>& groups) {
    if (groups.empty())
        return nullptr;
    auto* out = static_cast<PDOCG*>(ASmalloc((groups.size() + 1) * sizeof(PDOCG)));
    for (size_t i = 0; i < groups.size(); ++i)
        out[i] = groups[i];
    out[groups.size()] = nullptr;
    return out;
}

// Accepts only the one context the document owns. The document is checked before `stateOf` reaches
// into it, and the pointer comparison then refuses a context that belongs to no current state.
_t_PDOCContext* checkContext(PDOCContext ctx) {
    if (!ctx)
        raise(genErrBadParm);
    checkPDDoc(ctx->doc);
    if (stateOf(ctx->doc).context.get() != ctx)
        raise(genErrBadParm);
    return ctx;
}

PDOCG checkGroup(PDOCG g) {
    if (!g)
        raise(genErrBadParm);
    checkPDDoc(g->doc);
    return g;
}

// Visibility of an optional-content entry (a group or a membership dictionary) under ctx.
bool visible(PDOCContext ctx, pdf_obj* oc) {
    // Stays the answer for an entry that names no group: one of another Type, or a membership
    // dictionary without OCGs. Such content is shown.
    bool result = true;
    std::vector<int> members;
    std::string policy = "AnyOn";
    bool isMembership = false;
    fzCall(cosErrGeneral, [&] {
        fz_context* c = C();
        pdf_obj* type = pdf_dict_get(c, oc, PDF_NAME(Type));
        if (pdf_name_eq(c, type, PDF_NAME(OCG))) {
            members.push_back(pdf_to_num(c, oc));
        } else if (pdf_name_eq(c, type, PDF_NAME(OCMD))) {
            isMembership = true;
            pdf_obj* ocgs = pdf_dict_get(c, oc, PDF_NAME(OCGs));
            if (pdf_is_array(c, ocgs))
                for (int i = 0; i < pdf_array_len(c, ocgs); ++i)
                    members.push_back(pdf_to_num(c, pdf_array_get(c, ocgs, i)));
            else if (pdf_is_dict(c, ocgs))
                members.push_back(pdf_to_num(c, ocgs));
            // A missing P leaves AnyOn in force, and a name not tested below ends up there too.
            pdf_obj* p = pdf_dict_get(c, oc, PDF_NAME(P));
            if (pdf_is_name(c, p))
                policy = pdf_to_name(c, p);
        }
    });
    auto state = [&](int num) {
        auto it = ctx->on.find(num);
        return it == ctx->on.end() ? true : it->second;
    };
    if (members.empty())
        return result;
    // A plain group has no policy; its own state is the answer.
    if (!isMembership)
        return state(members[0]);
    // With group 12 on and group 15 off, onCount is 1 of 2: AllOn gives false, AnyOff true, AllOff
    // false and AnyOn true.
    size_t onCount = 0;
    for (int m : members)
        onCount += state(m);
    if (policy == "AllOn")
        return onCount == members.size();
    if (policy == "AnyOff")
        return onCount < members.size();
    if (policy == "AllOff")
        return onCount == 0;
    return onCount > 0; // AnyOn
}

} // namespace

// The configuration is read once per document. Later calls return the same context with the states
// set since, and do not look at the file again.
PDOCContext PDDocGetOCContext(PDDoc doc) {
    checkPDDoc(doc);
    OCState& st = stateOf(doc);
    if (st.context)
        return st.context.get();
    auto ctx = std::make_unique<_t_PDOCContext>();
    ctx->doc = doc;
    // The default configuration: BaseState, then the ON and OFF lists.
    std::vector<int> allGroups, onList, offList;
    bool baseOff = false;
    fzCall(cosErrGeneral, [&] {
        fz_context* c = C();
        pdf_obj* props = pdf_dict_getp(c, pdf_trailer(c, doc->cos->pdf), "Root/OCProperties");
        pdf_obj* ocgs = pdf_dict_get(c, props, PDF_NAME(OCGs));
        for (int i = 0; i < pdf_array_len(c, ocgs); ++i)
            allGroups.push_back(pdf_to_num(c, pdf_array_get(c, ocgs, i)));
        pdf_obj* d = pdf_dict_get(c, props, PDF_NAME(D));
        // Only the name OFF turns the base off; a missing BaseState or another name leaves the
        // groups on.
        baseOff = pdf_name_eq(c, pdf_dict_get(c, d, PDF_NAME(BaseState)), PDF_NAME(OFF));
        pdf_obj* on = pdf_dict_get(c, d, PDF_NAME(ON));
        for (int i = 0; i < pdf_array_len(c, on); ++i)
            onList.push_back(pdf_to_num(c, pdf_array_get(c, on, i)));
        pdf_obj* off = pdf_dict_get(c, d, PDF_NAME(OFF));
        for (int i = 0; i < pdf_array_len(c, off); ++i)
            offList.push_back(pdf_to_num(c, pdf_array_get(c, off, i)));
    });
    // The order of these three loops decides conflicts: each overwrites the one before. With
    // BaseState OFF and group 12 in both lists, 12 goes off, on, then off again, so OFF wins.
    for (int g : allGroups)
        ctx->on[g] = !baseOff;
    for (int g : onList)
        ctx->on[g] = true;
    for (int g : offList)
        ctx->on[g] = false;
    // Stored only once everything was read: if the reading raises, no half-filled context remains
    // and the next call starts over.
    st.context = std::move(ctx);
    return st.context.get();
}

// Groups come in the order of the OCGs array. Entries that are not indirect OCG dictionaries are
// skipped and repeats count once, so 12, 15, 12 gives two groups.
PDOCG* PDDocGetOCGs(PDDoc doc) {
    checkPDDoc(doc);
    std::vector<pdf_obj*> refs;
    fzCall(cosErrGeneral, [&] {
        fz_context* c = C();
        pdf_obj* ocgs = pdf_dict_getp(c, pdf_trailer(c, doc->cos->pdf), "Root/OCProperties/OCGs");
        for (int i = 0; i < pdf_array_len(c, ocgs); ++i)
            refs.push_back(pdf_array_get(c, ocgs, i));
    });
    std::vector<PDOCG> groups;
    std::set<int> seen;
    for (pdf_obj* r : refs)
        if (isGroup(r) && seen.insert(pdf_to_num(C(), r)).second)
            groups.push_back(groupOf(doc, r));
    return nullTerminated(groups);
}

// Goes by the page's resources, not by its content stream: a group counts as used when Properties
// or an XObject's OC names it, even if no operator draws with it. Groups from Properties come
// before those from XObjects.
PDOCG* PDPageGetOCGs(PDPage page) {
    checkPage(page);
    PDDoc doc = page->doc;
    pdf_obj* p = pageObj(page);
    std::vector<pdf_obj*> found;
    fzCall(cosErrGeneral, [&] {
        fz_context* c = C();
        pdf_obj* res = pdf_dict_get_inheritable(c, p, PDF_NAME(Resources));
        auto addEntry = [&](pdf_obj* oc) {
            pdf_obj* type = pdf_dict_get(c, oc, PDF_NAME(Type));
            if (pdf_name_eq(c, type, PDF_NAME(OCG))) {
                found.push_back(oc);
            } else if (pdf_name_eq(c, type, PDF_NAME(OCMD))) {
                // A membership dictionary stands for its member groups, given as an array or as a
                // single group. A missing OCGs adds a null here, which the loop at the end filters
                // out.
                pdf_obj* ocgs = pdf_dict_get(c, oc, PDF_NAME(OCGs));
                if (pdf_is_array(c, ocgs))
                    for (int i = 0; i < pdf_array_len(c, ocgs); ++i)
                        found.push_back(pdf_array_get(c, ocgs, i));
                else
                    found.push_back(ocgs);
            }
        };
        pdf_obj* props = pdf_dict_get(c, res, PDF_NAME(Properties));
        for (int i = 0; i < pdf_dict_len(c, props); ++i)
            addEntry(pdf_dict_get_val(c, props, i));
        pdf_obj* xobjects = pdf_dict_get(c, res, PDF_NAME(XObject));
        for (int i = 0; i < pdf_dict_len(c, xobjects); ++i)
            addEntry(pdf_dict_get(c, pdf_dict_get_val(c, xobjects, i), PDF_NAME(OC)));
    });
    std::vector<PDOCG> groups;
    std::set<int> seen;
    for (pdf_obj* r : found)
        if (r && isGroup(r) && seen.insert(pdf_to_num(C(), r)).second)
            groups.push_back(groupOf(doc, r));
    return nullTerminated(groups);
}

ASBool PDOCGGetCurrentState(PDOCG ocg, PDOCContext context) {
    checkGroup(ocg);
    checkContext(context);
    auto it = context->on.find(ocg->num);
    return it == context->on.end() ? true : it->second;
}

// Changes the context alone: neither the document's configuration nor its dirty mark is touched
// and no notification is sent. A later flatten with this context sees the new state.
void PDOCGSetCurrentState(PDOCG ocg, PDOCContext context, ASBool state) {
    checkGroup(ocg);
    checkContext(context)->on[ocg->num] = state != 0;
}

CosObj PDOCGGetCosObj(PDOCG ocg) {
    checkGroup(ocg);
    pdf_obj* ref = nullptr;
    // The handle keeps only numbers, so a reference is built anew for each call. It is owned here
    // and dropped once the CosObj has been made from it.
    fzCall(cosErrGeneral,
           [&] { ref = pdf_new_indirect(C(), ocg->doc->cos->pdf, ocg->num, ocg->gen); });
    CosObj h = handleOf(ocg->doc->cos.get(), ref);
    pdf_drop_obj(C(), ref);
    return h;
}

// Besides a group dictionary this needs a Cos document that belongs to a PDDoc, since the handle
// is kept in that PDDoc's state.
PDOCG PDOCGFromCosObj(CosObj obj) {
    CosDoc doc = nullptr;
    pdf_obj* o = objOf(obj, &doc);
    if (!o || !doc->pd || !isGroup(o))
        raise(cosErrExpectedDict);
    return groupOf(doc->pd, o);
}

namespace {

// Appends content text; where dropped content held the only blank between two tokens, a line
// feed keeps them apart.
void appendSeparated(std::string& out, const std::string& piece) {
    // "Q" followed by "q" becomes "Q", line feed, "q", not the single token "Qq". Nothing is added
    // when either side of the joint is a blank or a delimiter, as before "/F1".
    if (!out.empty() && !piece.empty() && !isPdfWhite(static_cast<unsigned char>(out.back())) &&
        !isPdfDelimiter(static_cast<unsigned char>(out.back())) &&
        !isPdfWhite(static_cast<unsigned char>(piece.front())) &&
        !isPdfDelimiter(static_cast<unsigned char>(piece.front())))
        out += '\n';
    out += piece;
}

// What a hidden section's operator leaves in flattened content: the operator itself when it only
// changes the graphics state, for a shown string the move of the text position (advance, the
// move to the next line), a hidden path only when it ends as a clip (as "W n"), nothing for
// painting. advance is the move that showing the operator's string makes.
std::string hiddenStateOperators(const std::string& op, const std::string& run,
                                 const std::vector<size_t>& operandEnds, const std::string& advance,
                                 std::string& path, bool& clip) {
    static const std::set<std::string> kState = {
        "q",  "Q",   "cm", "BT",  "ET", "Tf", "Tc", "Tw", "Tz", "TL", "Ts", "Tr", "Td",
        "TD", "Tm",  "T*", "gs",  "w",  "J",  "j",  "M",  "d",  "ri", "i",  "cs", "CS",
        "sc", "scn", "SC", "SCN", "g",  "G",  "rg", "RG", "k",  "K",  "BX", "EX"};
    static const std::set<std::string> kPathBuild = {"m", "l", "c", "v", "y", "h", "re"};
    static const std::set<std::string> kPathEnd = {"f", "F",  "f*", "S",  "s",
                                                   "B", "B*", "b",  "b*", "n"};
    if (kState.count(op))
        return run;
    // Path pieces are held back in `path`, because whether they matter is known only at the
    // operator that ends the path.
    if (kPathBuild.count(op)) {
        path += run;
        return {};
    }
    if (op == "W" || op == "W*") {
        path += run;
        clip = true;
        return {};
    }
    if (kPathEnd.count(op)) {
        // "0 0 10 10 re W f" becomes "0 0 10 10 re W n": the clip survives and the fill goes.
        // Without W the whole path vanishes. Both holders are reset so the next path starts clean.
        std::string kept = clip ? path + " n\n" : std::string();
        path.clear();
        clip = false;
        return kept;
    }
    const std::string move = advance.empty() ? std::string() : " " + advance + "\n";
    // This operator goes to the next line before it shows its string, so T* has to come before the
    // advance.
    if (op == "'")
        return " T*\n" + move;
    // The first two operands set word and character spacing, which last beyond this string. "2 1
    // (a)" leaves 2 as Tw and 1 as Tc, then T* and the advance; the string itself is left out.
    if (op == "\"" && operandEnds.size() == 3)
        return run.substr(0, operandEnds[0]) + " Tw " +
               run.substr(operandEnds[0], operandEnds[1] - operandEnds[0]) + " Tc T*\n" + move;
    if (op == "Tj" || op == "TJ")
        return move;
    return {};
}

} // namespace

// Returns false, with the page untouched and no notification sent, when nothing was hidden. Marks
// of visible sections are kept, so the result may still contain optional content.
ASBool PDPageFlattenOC(PDPage page, PDOCContext context) {
    checkPage(page);
    checkContext(context);
    // States are kept by object number, and a number means something only within its own document.
    if (context->doc != page->doc)
        raise(genErrBadParm);
    CosDoc doc = page->doc->cos.get();
    pdf_obj* p = pageObj(page);
    pdf_obj* res = nullptr;
    fz_buffer* contents = nullptr;
    fzCall(cosErrGeneral, [&] {
        res = pdf_dict_get_inheritable(C(), p, PDF_NAME(Resources));
        fz_stream* s =
            pdf_open_contents_stream(C(), doc->pdf, pdf_dict_get(C(), p, PDF_NAME(Contents)));
        fz_try(C()) {
            contents = fz_read_all(C(), s, 4096);
        }
        fz_always(C()) {
            fz_drop_stream(C(), s);
        }
        fz_catch(C()) {
            fz_rethrow(C());
        }
    });
    // Takes over the buffer so that it is freed however the function ends, including when a later
    // call raises.
    std::unique_ptr<fz_buffer, FzBufferDrop> holdContents(contents);
    unsigned char* bytes = nullptr;
    size_t size = fz_buffer_storage(C(), contents, &bytes);
    const std::string text(reinterpret_cast<char*>(bytes), size);

    // Hidden marked-content sections (BDC /OC /name ... EMC) and painting of hidden XObjects
    // (/name Do) are dropped; everything else is copied byte for byte. Renderers still apply
    // what a hidden section does to the graphics state (saves and restores, matrices, colours,
    // text objects and positions, clips), so those operators stay and only the painting goes.
    auto hiddenProperty = [&](const std::string& name, const char* category) {
        pdf_obj* entry = nullptr;
        fzCall(cosErrGeneral, [&] {
            entry = pdf_dict_gets(C(), pdf_dict_gets(C(), res, category), name.c_str());
            if (std::strcmp(category, "XObject") == 0)
                entry = pdf_dict_get(C(), entry, PDF_NAME(OC));
        });
        return entry && !visible(context, entry);
    };
    // The stream reads the same bytes that `text` holds, so a stream position is also an index
    // into `text`.
    ASStm stm = ASMemStmRdOpen(text.data(), text.size());
    std::string out;
    std::string run; // operands since the last operator
    std::vector<LexToken> operands;
    std::vector<size_t> operandEnds; // where each operand's text ends in run
    std::string hiddenPath;          // a hidden path under construction, kept if it ends as a clip
    bool hiddenClip = false;
    int hiddenDepth = 0; // > 0 inside a hidden section
    // A hidden string's glyphs go, but renderers still move the text position past it.
    TextAdvance advances(doc->pdf, res);
    // End of the last token taken. Text before it is already in `run`, in `out`, or dropped.
    size_t last = 0;
    bool changed = false;
    try {
        for (;;) {
            LexToken tok;
            bool more;
            {
                StmCursor cur(stm);
                more = lexToken(cur, tok);
            }
            size_t pos = stm->pos;
            // The piece starts where the previous token ended, so it carries the blanks and
            // comments before its own token. That is how kept content stays byte for byte.
            std::string piece = text.substr(last, pos - last);
            last = pos;
            if (!more)
                break;
            // Brackets and the literal words arrive as keywords but belong to the operands. An
            // array therefore counts as several: "[(a) -20 (b)]" gives five entries.
            if (tok.kind != LexToken::Keyword || tok.text == "[" || tok.text == "]" ||
                tok.text == "<<" || tok.text == ">>" || tok.text == "true" || tok.text == "false" ||
                tok.text == "null") {
                run += piece;
                operands.push_back(tok);
                operandEnds.push_back(run.size());
                continue;
            }
            run += piece;
            // Image data is binary and must not be split into tokens. The reader moves the stream
            // past it, and the skipped bytes join the run, so an inline image is copied or dropped
            // as a whole.
            if (tok.text == "BI") {
                CosObj dict;
                CosReadInlineImage(stm, doc, handleOf(doc, res), nullptr, nullptr, &dict, nullptr);
                CosObjDestroy(dict);
                run += text.substr(last, stm->pos - last);
                last = stm->pos;
            }
            // Taken before the depth changes below, so a nested BDC or BMC is already dropped; the
            // BDC that opens a hidden section has to clear it itself.
            bool keep = hiddenDepth == 0;
            if (tok.text == "BDC" || tok.text == "BMC") {
                if (hiddenDepth > 0) {
                    // Nested marks are counted whatever they are, so that the right EMC ends the
                    // section: BDC, BMC, EMC, EMC gives depths 1, 2, 1, 0.
                    ++hiddenDepth;
                } else if (tok.text == "BDC" && operands.size() >= 2 &&
                           operands[0].kind == LexToken::Name && operands[0].text == "OC" &&
                           operands[1].kind == LexToken::Name &&
                           hiddenProperty(operands[1].text, "Properties")) {
                    hiddenDepth = 1;
                    keep = false;
                }
            } else if (tok.text == "EMC" && hiddenDepth > 0) {
                if (--hiddenDepth == 0) {
                    // A path left unfinished in this section must not be joined to one in the next
                    // hidden section.
                    hiddenPath.clear();
                    hiddenClip = false;
                }
                keep = false;
            } else if (tok.text == "Do" && keep && !operands.empty() &&
                       operands.back().kind == LexToken::Name &&
                       hiddenProperty(operands.back().text, "XObject")) {
                keep = false;
            }
            // Called for kept and dropped operators alike, since the length of a hidden string
            // depends on text settings made earlier, inside or outside hidden sections.
            advances.apply(tok.text, operands);
            if (keep) {
                appendSeparated(out, run);
            } else {
                changed = true;
                // A hidden Do in visible content leaves nothing. Inside a hidden section,
                // including at its opening BDC, the operator is asked what must remain.
                if (hiddenDepth > 0)
                    appendSeparated(out, hiddenStateOperators(tok.text, run, operandEnds,
                                                              advances.moveFor(tok.text, operands),
                                                              hiddenPath, hiddenClip));
            }
            run.clear();
            operands.clear();
            operandEnds.clear();
        }
    } catch (...) {
        // The stream does not close itself, so a raise from the lexer or the image reader has to
        // pass through here.
        ASStmClose(stm);
        throw;
    }
    ASStmClose(stm);
    // Operands at the end with no operator after them are still in `run` and are copied as they
    // stand.
    appendSeparated(out, run);
    if (!changed)
        return false;
    CosObj attrs = CosNewDict(doc, false, 2);
    CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    CosObj stream = newEncodedStream(doc, out, attrs);
    // One new stream replaces Contents, even where the page had an array of streams. The
    // notification comes after it, so listeners find the new content; it also marks the document
    // dirty.
    CosDictPutKeyString(handleOf(doc, p), "Contents", stream);
    PDPageNotifyContentsDidChange(page);
    return true;
}

} // namespace fphost
