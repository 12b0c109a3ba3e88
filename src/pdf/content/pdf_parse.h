// PDFParse: the base of every content-stream walker. It reads the content of a page, a form
// XObject or a pattern cell token by token, keeps the graphics state and its save stack, follows
// form levels, resolves resource names and hands every painting and structuring event to a
// virtual operation; the base operations only keep the state.
//
// The interpreter is strict: an operator it cannot place (BT inside a text object, an
// unknown operator outside BX/EX, wrong operands) stops the parse with an error code and text,
// so a page that cannot be written back unchanged is never stored. Failures are reported
// through errorCode() and errorText() after a false result. What renderers draw unambiguously
// is read as they draw it: an ET with no text object open is passed over, and a path inside a
// text object is painted where it stands (the text object ended before it and begun again after
// it at the same text position) or, left unpainted, leaves no trace; such a path that a later
// painting operator would paint along stops the parse. A q or Q inside a text object is read
// the same way (the text position is no part of the saved state); a Q of a state saved before
// the text object began, and text placed from a position that Q changed, stop the parse. A path
// still open where a text object begins stays open through it and is painted by the next
// painting operator, inside the text object or after it, as they paint it. d0, d1 and PS inside a
// text object are read as outside one. A form begins with the graphics state it is drawn in (its
// text render mode and leading too) and with a path left unpainted in a text object before it;
// such a path stays for what follows the form, whether the form left it or ended it.
#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/content/content_nesting.h"
#include "pdf/content/page_contents_read.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_token_list.h"

class PDFFontSet;
class PDFPattern;

// Limits that keep crafted content from exhausting memory or time; past one the parse stops
// with an error. Callers may change them before a parse.
struct PDFParseLimits {
    // Saves (q, forms) open at once: as many as the page's walk allows.
    int maxSaveDepth = PageContentsRead::kMaxSaves;
    // Bytes of one content stream read into memory.
    size_t maxStreamBytes = size_t(1) << 30;
    // Form and pattern entries during one page (forms are parsed at every use, so nesting
    // multiplies the work).
    long maxFormEntries = 100000;
    // Operators run during one page, forms included.
    long maxOperators = 50000000;
};

class PDFParse {
public:
    enum Mode : ASInt32 { kPageMode = 0, kPathMode = 1, kTextMode = 2 };
    // Paint flags of endPath.
    enum : ASInt32 {
        kStroke = 2,
        kFillNonZero = 4,
        kFillEvenOdd = 8,
        kClipNonZero = 16,
        kClipEvenOdd = 32
    };
    // Segment kinds of the path buffers.
    enum : ASInt32 {
        kMoveTo = 0,
        kLineTo = 1,
        kCurveTo = 2,
        kCurveY = 3,
        kCurveV = 4,
        kClosePath = 5,
        kRectangle = 6
    };
    static constexpr int kMaxFormLevel = ContentNesting::kMaxLevel;
    static constexpr int kLevels = kMaxFormLevel + 1;

    PDFParse();
    virtual ~PDFParse();
    PDFParse(const PDFParse&) = delete;
    PDFParse& operator=(const PDFParse&) = delete;

    // The virtual operations, in their fixed order. False stops the parse of the current
    // stream.
    virtual ASAtom getResourcePrefix() { return ASAtomNull; }
    virtual bool setPage(PDPage page);
    // The caller's walk of the page (PageContentsRead::checkPages) read this page whole just
    // now: the next setPage of it does not walk it once more for its nesting, which that walk
    // judged already (the nesting alone reads less of the page than the whole walk).
    void pageReadWhole(PDPage page) { readWhole_ = page; }
    virtual bool reset();
    // Whether entering a form clips to its BBox (as painting it would), or only moves into its
    // space and resources.
    enum class FormClip : bool { None, ToBBox };
    virtual bool beginForm(const char* name, CosObj form, FormClip clip);
    virtual bool endForm();
    virtual bool parseStream(ASStm stm, ASInt32* consumed);
    virtual bool parseContents(CosObj contents);
    virtual bool saveState();
    virtual bool restoreState();
    virtual bool beginText();
    virtual bool endText();
    virtual bool beginPath();
    virtual bool endPath(ASInt32 paintFlags);
    virtual bool shading(PDFResObj* shade);
    virtual bool show(const unsigned char* bytes, int length);
    virtual bool inlineImage();
    virtual bool XImage(const char* name, CosObj image);
    virtual bool XForm(const char* name, CosObj form);
    virtual bool XObject(const char* name, CosObj obj);
    virtual bool setCharWidth(const double* w);
    virtual bool setCacheDevice(const double* values);
    virtual bool beginMarked(bool withProperties);
    virtual bool endMarked();
    // Walks a coloured tiling pattern's cell (a stream; anything else is skipped) as "/Pattern"
    // form content of the page, the operands of the operator in progress kept.
    bool walkTilingPattern(CosObj pattern);
    virtual bool markPoint(bool withProperties);
    virtual bool beginCompat();
    virtual bool endCompat();
    virtual bool postScript(const char* bytes, int length);

    // Runs the operator that ends the operand list.
    bool executeOperator(ASStm stm, ASInt32* offset);
    // Appends a segment reading n numbers from the start of the operand list.
    bool addSegment(ASInt32 kind, int n);
    void readDefaultColorSpaces();
    // Loads from the folder the CMap of every font of the page that needs one and has none.
    void loadFontCMaps(const char* folder);
    // The innermost level's Resources that is a dictionary (level 1 and up), else the page's.
    CosObj getLevelResources() const;
    bool readInlineImage(ASStm stm, ASInt32* offset);
    bool doXObject();
    // The XObject of the name in the resources in force, else the page's (null when none).
    CosObj findXObject(const char* name);
    bool doPostScript();
    bool readDash();
    bool showArray();

    // Results and state for subclasses and callers.
    ASInt32 errorCode() const { return errorCode_; }
    const char* errorText() const { return errorText_; }
    PDFGState& state() { return stack_.current(); }
    PDFGStateStack& stateStack() { return stack_; }
    PDFTokenList& operands() { return operands_; }
    ASInt32 mode() const { return mode_; }
    int formLevel() const { return level_; }
    CosDoc document() const { return doc_; }
    PDPage page() const { return page_; }
    CosObj pageResources() const { return pageResources_; }
    CosObj xobjectDict() const { return xobjectDict_; }
    CosObj levelForm(int level) const { return levels_[level].form; }
    CosObj levelResources(int level) const { return levels_[level].resources; }
    const double* levelMatrix(int level) const { return levels_[level].matrix; }
    ASAtom levelName(int level) const { return levels_[level].name; }
    int levelDepth(int level) const { return levels_[level].depth; }
    ImageAttrs& imageAttrs() { return imageAttrs_; }
    const std::vector<unsigned char>& inlineData() const { return inlineData_; }
    ASInt32 inlineDataLength() const { return inlineLength_; }
    const ASInt32* segmentKinds() const { return kinds_.data(); }
    int segmentCount() const { return kindCount_; }
    const double* coordinates() const { return coords_.data(); }
    int coordinateCount() const { return coordCount_; }
    PDFFontSet* fonts() { return fonts_.get(); }
    PDFObjSet* shadings() { return shadings_.get(); }
    // The pattern of the current fill (or stroke) colour, from the innermost resources that
    // name it; null unless the colour is a named pattern found there.
    std::unique_ptr<PDFPattern> getPattern(bool fill) const;
    // While shading() runs: the shading's colour space, a device space replaced by the level's
    // default of its family when default colour spaces are used.
    const PDFCSpace& shadingSpace() const { return shadingSpace_; }
    bool compatibility() const { return compat_; }

    PDFParseLimits limits;
    bool tolerateShortInlineImages = false;
    bool skipPathSegments = false;
    bool skipRectangles = false;
    bool decodeToMemory = true;
    bool useDefaultColorSpaces = false;
    // Whether gs may copy a page ExtGState into a form's resources (the page model, which
    // writes forms on their own, sets it; read-only walkers never change the document).
    bool copyExtGStateIntoForms = false;

protected:
    void setError(ASInt32 code, const char* format, const char* arg);
    // Sets the code-10 text (operand list and operator) with the reason in parentheses.
    void failOperator(const char* reason);
    // Sets the code-10 text for a number the page model cannot hold, written as it stood (its
    // text from start, null when the stream was not kept in memory), and empties the operands.
    void refuseNumber(const char* start, const char* end);
    // Looks a Font or Shading resource up (name with "/"): level, page, prefix, object.
    PDFResObj* findResource(PDFObjSet* set, const char* category, const char* name);
    // The nesting and use limits of forms (a form drawn while it is being drawn is a cycle);
    // false (error 2 set) when the form may not be entered.
    bool formLimitsAllowEntry(CosObj form);
    // False (error 2 set, the walk's text) when what the page draws cycles or nests too deep.
    bool nestingAllowed(PDPage page);
    // setLevel keeps what the form is drawn over: a path left unpainted in a text object goes
    // into the form, and renderers paint it there or after it (a path the form ends is still
    // open for some of them after it), so leaveLevel keeps the caller's as well as the form's.
    void setLevel(int level, CosObj form, CosObj resources, ASAtom name, int depth);
    void clearLevel(int level);
    void leaveLevel(int level);
    // The inline-image data collector and the string collector of the token reader.
    static void appendInlineData(const char* data, ASInt32 length, void* client);
    static void appendString(const char* data, ASInt32 length, void* client);

    struct Level {
        CosObj form;
        CosObj resources;
        double matrix[6];
        ASAtom name;
        int depth;
        bool strayPath = false, strayClip = false, strayPoint = false;
        PDFCSpace defaultCMYK{PDFCSpace::kDeviceCMYK};
        PDFCSpace defaultRGB{PDFCSpace::kDeviceRGB};
        PDFCSpace defaultGray{PDFCSpace::kDeviceGray};
    };

    PDFGStateStack stack_;
    PDFTokenList operands_;
    ASInt32 mode_ = kPageMode;
    ASInt32 pendingClip_ = 0;
    ImageAttrs imageAttrs_;
    std::vector<unsigned char> inlineData_;
    ASInt32 inlineLength_ = 0;
    std::vector<ASInt32> kinds_;
    int kindCount_ = 0;
    std::vector<double> coords_;
    int coordCount_ = 0;
    std::unique_ptr<PDFFontSet> fonts_;
    std::unique_ptr<PDFObjSet> shadings_;
    CosDoc doc_ = nullptr;
    PDPage page_ = nullptr;
    CosObj pageResources_;
    CosObj xobjectDict_;
    int level_ = 0;
    Level levels_[kLevels];
    bool compat_ = false;
    ASInt32 errorCode_ = 0;
    char errorText_[256];
    long formEntries_ = 0;
    // A beginForm that failed before entering a level: its endForm has nothing to undo.
    bool failedForm_ = false;
    long operatorCount_ = 0;
    PDFCSpace shadingSpace_;
    // The open path was begun inside a text object.
    bool pathInText_ = false;
    // The open path was begun before the open text object (m ... BT): renderers keep it
    // through the text object, go on adding to it, and paint it with the next painting
    // operator, inside the text object or after it.
    bool pathCarried_ = false;
    // Text with a clipping render mode was shown in the open text object; any text was.
    bool textClipShown_ = false;
    bool textShown_ = false;
    // A path left unpainted in a text object (with a pending clip): renderers keep it for the
    // next path that ends.
    bool strayPath_ = false;
    bool strayClip_ = false;
    // Lone points (moves only) left unpainted in a text object: only an h would draw them.
    bool strayPoint_ = false;
    // The open path has a segment other than a move (kept or skipped).
    bool pathDraws_ = false;
    // The save depth at the open text object's BT: a Q inside it restores no deeper.
    int textSaveBase_ = 0;
    // A Q inside the text object changed the text (line) matrix from the one its q saved.
    bool textMatrixUnsettled_ = false;
    bool lineMatrixUnsettled_ = false;

private:
    // The page pageReadWhole named, until the next setPage.
    PDPage readWhole_ = nullptr;
    // The page's walk read the page whole, so it judged every image the page draws; else
    // (damage it passed over, content read without setPage) this reading judges them, each
    // image object once.
    bool imagesJudged_ = false;
    std::set<ASUns64> judgedImages_;
    // The walk's verdict on an image met ("" when it reads, else the refusal's text, which it
    // sets with error 2).
    bool imageRefused(const std::string& fault, const std::string& label);
    bool runPathOperator(int op, bool* handled);
    // The path operators of a path begun inside a text object.
    bool runTextPathOperator(int op, bool* handled);
    // Ends a path begun inside a text object that a text operator follows unpainted.
    void leaveTextPath();
    static bool isPaintOperator(int op);
    static bool isPathConstruction(int op);
    // True (the error set) when op would paint a path left unpainted in a text object.
    bool strayPathPainted(int op);
    // q and Q inside a text object.
    bool saveInText();
    bool restoreInText();
    // Do and BI inside a text object.
    bool drawInText(int op, ASStm stm, ASInt32* offset);
    // A painting operator or h with no path open: nothing to paint.
    bool paintWithoutPath(int op);
    // False (the error set) when the matrix the operator uses, the line matrix (moves) or the
    // text matrix (showing), is one renderers place differently after a Q.
    enum class UsedMatrix : bool { Line, Text };
    bool settledPosition(UsedMatrix used);
    bool runGeneralOperator(int op, bool* handled);
    bool runTextOperator(int op, ASStm stm, ASInt32* offset, bool* handled);
    bool runPageOperator(int op, ASStm stm, ASInt32* offset, bool* handled);
    bool setColor(PaintSide side, int op);
    bool setColorSpace(PaintSide side);
    bool doShading();
    bool setFontOp();
    void useDefaultSpace(PDFCSpace& space);
    bool showString(const PDFToken& t);
    // Reads the stream into block (zero-terminated); 0, 1 past the limit, 2 out of memory.
    int readBlock(ASStm stm, std::vector<char>& block, size_t* size);

    // One block per nesting of parseStream (forms are parsed while their caller's stream is
    // being read); blocks keep their memory for the next stream at that depth.
    std::deque<std::vector<char>> blocks_;
    int streamDepth_ = 0;
    std::string collector_;
    std::vector<unsigned char> opTable_;
    ASAtom trueAtom_, falseAtom_, nullAtom_;
};
