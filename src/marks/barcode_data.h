// The model of one barcode or variable-data mark: type, content, the template of its variable
// content, geometry, human-readable text and colours. Every symbology derives from it and
// changes only the answers that differ for it.
#pragma once

#include <cstdint>
#include <string>

#include "base/object.h"
#include "fpsdk/calls.h"
#include "marks/barcode_font.h"
#include "marks/mark_color.h"
#include "marks/placeholder_values.h"

class BarcodeBitmap;
class ConfigFile;
class PDFContentBuf;
class PDFTool;
class PDFXObject;
class VDPMarkSet;

// True when "$[" occurs in the text.
bool ContainsPlaceholderStart(const char* text);

class BarcodeData : public Object {
public:
    // Whether the bars (or the ground) print over what lies below or knock it out.
    enum class Overprint : bool { Off, On };

    // Texts of the shared UTF-16 buffers hold at most this many units plus the terminator.
    static constexpr int kWideBufferSize = 8192;

    BarcodeData(int type, const char* content);
    BarcodeData(const BarcodeData& other);
    BarcodeData& operator=(const BarcodeData&) = delete;
    ~BarcodeData() override;

    // A new object of the type's data class, none for types without one; with a path the
    // type's last settings stored in that file are taken over.
    static BarcodeData* Create(int type, const char* settingsPath = nullptr);
    // The barcode stored with a placed form (its stream or dictionary), none without one.
    // With a tool, a font read before in the tool's run is taken again instead of read anew.
    static BarcodeData* CreateFromXObject(CosObj form, PDFTool* tool = nullptr);

    virtual BarcodeData* Clone() const = 0;
    virtual bool IsEqual(const BarcodeData& other) const;
    virtual const char* GetAddOnText() const { return nullptr; }
    // Which add-on texts are taken: any valid one (it sets the length), or only one of the
    // current length, so that a replaced placeholder cannot change the printed add-on's size.
    enum class AddOnLength : bool { Any, Current };
    virtual bool SetAddOnText(const char* /*text*/, AddOnLength /*length*/) { return false; }
    virtual int GetPlaceholderSummary(char* buffer, int size) const;
    virtual bool SetContentW(const wchar_t* text);
    virtual bool SetContent(const char* text);
    virtual bool ReadContentFile(const char* path);
    virtual void CopyContent(const BarcodeData& other);
    virtual void SetContentRaw(const char* text);
    virtual bool IsValidContentW(const wchar_t* text) const;
    virtual bool IsValidContent(const char* text) const;
    virtual bool IsValidCharW(wchar_t character) const {
        return character >= L'0' && character <= L'9';
    }
    virtual bool IsValidChar(char character) const { return character >= '0' && character <= '9'; }
    virtual void GetCharRange(int& first, int& last) const {
        first = '0';
        last = '9';
    }
    virtual int GetMinLength() const { return 1; }
    virtual int GetMaxLength() const { return 48; }
    virtual bool HasCheckDigit() const { return false; }
    virtual bool IsCheckDigitOptional() const { return false; }
    virtual void SetCheckDigit(bool /*on*/) {}
    virtual char ComputeCheckDigitW(const wchar_t* /*text*/) const { return '0'; }
    virtual char ComputeCheckDigit(const char* /*text*/) const { return '0'; }
    virtual bool SetModuleWidth(double width);
    virtual double GetMinModuleWidth() const { return 0.36; }
    virtual double GetMaxModuleWidth() const { return 72; }
    virtual double GetNominalModuleWidth() const { return 0.72; }
    virtual bool SetBarHeight(double height) {
        barHeight_ = height;
        return true;
    }
    virtual bool UsesRatio() const { return false; }
    virtual void SetFontByIndex(int index);
    virtual bool SetFontName(const char* name) {
        font_.SetName(name);
        return true;
    }
    virtual bool SetShowText(bool on) {
        showText_ = on;
        return true;
    }
    virtual bool CanShowText() const { return true; }
    virtual bool SetFontSize(double size) {
        fontSize_ = size;
        return true;
    }
    virtual bool SetTextPosition(int position) {
        textPosition_ = position;
        return true;
    }
    virtual double GetSymbolWidth() const;
    virtual double GetSymbolHeight() const;
    virtual double GetTotalWidth(bool useFixed) const;
    virtual double GetTotalHeight(bool useFixed) const;
    virtual bool FitsFixedWidth() const;
    virtual bool FitsFixedHeight() const;
    virtual bool CompleteFixedSize();
    virtual bool CheckSymbolSize(char* /*message*/, int /*size*/) const { return true; }
    // Whether the symbology can carry the content as it stands (set directly, or filled in
    // from variable data); false with the reason in refusal otherwise. Drawing refuses such
    // content rather than draw a symbol that loses data.
    virtual bool CheckContent(std::string& /*refusal*/) const { return true; }
    virtual double GetFixedWidth() const { return fixedWidth_; }
    virtual double GetFixedHeight() const { return fixedHeight_; }
    virtual void SetFixedWidth(double width) { fixedWidth_ = width >= 3 ? width : 0; }
    virtual void SetFixedHeight(double height) { fixedHeight_ = height >= 3 ? height : 0; }
    // The space beside the symbol: margin and quiet zone, or also the human-readable text that
    // stands on that side.
    enum class TextSpace : bool { Excluded, Included };
    virtual double GetLeftSpace(TextSpace text) const;
    virtual double GetRightSpace(TextSpace text) const;
    virtual double GetBottomSpace(TextSpace text) const;
    virtual double GetTopSpace(TextSpace text) const;
    virtual double GetQuietZone() const { return 10 * moduleWidth_; }
    virtual double GetScaledFontSize() const {
        return fontSize_ * moduleWidth_ / GetNominalModuleWidth();
    }
    virtual bool HasLeftIndicator() const { return true; }
    virtual bool HasRightIndicator() const { return true; }
    virtual double GetCornerMarkLineWidth() const {
        return moduleWidth_ < 0.5 ? moduleWidth_ : 0.5;
    }
    virtual double GetIndicatorLineWidth() const { return moduleWidth_ < 0.5 ? moduleWidth_ : 0.5; }
    virtual double GetIndicatorSize() const { return GetScaledFontSize() / 2; }
    virtual bool CanChangeModuleWidth() const { return true; }
    virtual bool CanChangeBarHeight() const { return true; }
    virtual bool HasAutoBarHeight() const { return true; }
    virtual bool IsBinaryCode() const { return false; }
    virtual int GetMaxDigitValue() const { return 1; }
    virtual long long GetMaxNumber() const { return 4095; }
    virtual int GetMinDigits() const { return 1; }
    virtual int GetMaxDigits() const { return 12; }
    virtual double GetBarGap() const { return moduleWidth_; }
    virtual double GetWideBarWidth() const { return moduleWidth_; }
    virtual void SetBarGap(double /*gap*/) {}
    virtual bool HasAdjustableBarGap() const { return false; }
    virtual double GetLineSpacing() const { return lineSpacing_; }
    virtual void SetLineSpacing(double factor) { lineSpacing_ = factor; }
    virtual double GetTextDistance() const { return textDistance_; }
    virtual void SetTextDistance(double distance) { textDistance_ = distance; }
    virtual double GetEffectiveTextDistance() const;
    virtual bool IsValidDigitString(const char* text) const;
    virtual bool IsValidDigit(char character) const {
        return character >= '0' && character <= '0' + GetMaxDigitValue();
    }
    virtual bool GetBinaryText(char* buffer) const {
        buffer[0] = 0;
        return true;
    }
    virtual bool SetBinaryText(const char* /*text*/) { return false; }
    virtual int GetBitCount() const { return 0; }
    virtual int SetBitCount(int /*count*/) { return 0; }
    virtual bool HasBitCount() const { return false; }
    virtual int GetBarCount() const { return 0; }
    virtual int FindBarAt(double /*x*/) const { return -1; }
    virtual bool SetBarColorAt(int /*index*/, const MarkColor& /*color*/) { return false; }
    virtual const MarkColor& GetBarColorAt(int /*index*/) const { return barColor_; }
    virtual int CountBarColors() const { return 0; }
    virtual void ResetBarColors() {}
    virtual bool Is2D() const { return false; }
    virtual bool IsEANFamily() const { return false; }
    virtual bool IsText() const { return false; }
    virtual bool IsImage() const { return false; }
    virtual bool HasImageSource() const { return true; }
    virtual bool IsPlaceholderOnly() const { return content_ == "$[ ]"; }
    virtual std::string GetTypeName() const;
    virtual bool HasPlaceholders() const;
    virtual bool UsesPlaceholder(const char* name) const;
    // The name "$[name]" replaced by the value in the template (ReplacePlaceholders with one
    // value).
    bool ReplacePlaceholder(const char* name, const char* value);
    // Every placeholder of the template whose name has a value replaced in one pass over the
    // template: text a value brings in is never read for placeholders, so a value that looks
    // like one ("$[Payload]") stands as it is. complete, when given, tells whether no
    // placeholder of the template is left. False when none was replaced or the result is no
    // content of the type.
    virtual bool ReplacePlaceholders(const PlaceholderValues& values, bool* complete = nullptr);
    virtual bool MakeVDPCompatible(const VDPMarkSet* markSet);
    virtual bool IsVDPCompatible(const VDPMarkSet* markSet) const;
    // A new module matrix owned by the caller, none for linear codes.
    virtual BarcodeBitmap* CreateModuleMatrix() const { return nullptr; }
    // Called after the generator has drawn the mark on the page.
    virtual bool FinishOnPage(PDFTool* /*tool*/, int32_t /*page*/) { return false; }
    // Whether FinishOnPage changes the page (a mark drawn straight into a form has none).
    virtual bool FinishesOnPage() const { return false; }
    virtual std::string GetPrintableText() const;
    virtual bool GetBinaryOption1() const { return false; }
    virtual bool GetBinaryOption2() const { return false; }
    virtual void SetBinaryOption1(bool /*on*/) {}
    virtual void SetBinaryOption2(bool /*on*/) {}
    virtual double GetBinaryValue() const { return 0; }
    virtual void SetBinaryValue(double /*value*/) {}
    virtual bool FitToFixedSize() { return false; }
    // Image marks: the picture and where it comes from.
    virtual void PrepareForDocument(PDFTool* /*tool*/) {}
    virtual PDFXObject* GetImageXObject(PDFTool* /*tool*/) { return nullptr; }
    virtual void SetImageXObject(CosObj /*obj*/) {}
    virtual void SetMarkSet(VDPMarkSet* /*markSet*/) {}
    virtual int GetImageIndex() const { return 0; }
    // After an image is picked, the mark's image source is kept or set back to the file list
    // (its mark text cleared).
    enum class ImageSource : bool { Kept, FileList };
    virtual bool SelectImage(int /*index*/, ImageSource) { return false; }
    virtual int GetImageCount() const { return 1; }
    virtual bool GetEditorFlag() const { return false; }
    virtual bool FillPlaceholderContent();
    virtual bool ReadSettings(const ConfigFile& settings);
    virtual bool WriteSettings(ConfigFile& settings) const;

    // Descriptions for the external verification system. WriteVDPObject refuses (false,
    // nothing written) when the buffer has fewer than 8192 free bytes.
    // With the background described, the background colour and the frame are written; without,
    // the background is "Transparent".
    enum class Background : bool { Omitted, Described };
    virtual void WriteDescription(ConfigFile& settings) const;
    virtual bool WriteVDPObject(PDFContentBuf& buf, int id, const double box[4],
                                const double matrix[6], const VDPMarkSet* markSet,
                                Background background) const;
    virtual bool WriteColorXML(PDFContentBuf& buf, Background background) const;
    virtual bool WriteSymbolXML(PDFContentBuf& buf) const;
    virtual bool WriteTextElementsXML(PDFContentBuf& buf, const VDPMarkSet* markSet) const;
    bool WriteColorAttributes(PDFContentBuf& buf, const MarkColor& color, const MarkColor* second,
                              const char* nameAttr, const char* cmykAttr) const;

    // Content and placeholders.
    void SetMarkText(const char* text);
    // The mark text, else the content; empty when neither exists or it is the bare placeholder.
    const char* GetMarkText() const;
    const wchar_t* GetMarkTextW() const;
    const wchar_t* GetContentW() const;
    const char* GetContent() const { return content_.c_str(); }
    bool HasContent() const { return !content_.empty(); }
    const char* GetMarkTextField() const { return markText_.c_str(); }
    bool CanEncodeText() const;
    int GetTextCharSet() const;

    // Geometry, text and colour setters.
    void SetLeftMargin(double v) { leftMargin_ = v; }
    void SetRightMargin(double v) { rightMargin_ = v; }
    void SetBottomMargin(double v) { bottomMargin_ = v; }
    void SetTopMargin(double v) { topMargin_ = v; }
    void SetFrameSize(double v) { frameSize_ = v; }
    bool SetReduction(double v) {
        reduction_ = v;
        return true;
    }
    void SetRatio(double v) { ratio_ = v; }
    void SetCornerMarks(bool on);
    void SetRectFrame(bool on);
    void SetMarginIndicator(bool on) { marginIndicator_ = on; }
    void SetRoundToResolution(bool on);
    void SetResolution(double dpi);
    void SetBarColor(const MarkColor& color, Overprint overprint);
    void SetBackgroundColor(const MarkColor& color, Overprint overprint);
    void SetTextColor(const MarkColor& color) { textColor_ = color; }
    void SetBodyColor(const MarkColor& color) { bodyColor_ = color; }
    void CopyFont(const BarcodeData& other) { font_.Assign(other.font_); }
    void SetRecordId(int id) { recordId_ = id; }
    void SetHorizontalAlignment(int alignment) { hAlign_ = alignment; }
    void SetVerticalAlignment(int alignment) { vAlign_ = alignment; }
    void SetAutoReduceFactor(double f) { autoReduce_ = f; }
    void SetClippingAllowed(bool on) { clipping_ = on; }
    void SetWordWrap(bool on) { wordWrap_ = on; }

    int GetType() const { return type_; }
    int GetRecordId() const { return recordId_; }
    double GetModuleWidth() const { return moduleWidth_; }
    double GetBarHeight() const { return barHeight_; }
    double GetReduction() const { return reduction_; }
    double GetRatio() const { return ratio_; }
    double GetLeftMargin() const { return leftMargin_; }
    double GetRightMargin() const { return rightMargin_; }
    double GetBottomMargin() const { return bottomMargin_; }
    double GetTopMargin() const { return topMargin_; }
    double GetFrameSize() const { return frameSize_; }
    bool HasCornerMarks() const { return cornerMarks_; }
    bool HasRectFrame() const { return rectFrame_; }
    bool HasMarginIndicator() const { return marginIndicator_; }
    bool GetShowText() const { return showText_; }
    const BarcodeFont& GetFont() const { return font_; }
    BarcodeFont& GetFont() { return font_; }
    double GetFontSize() const { return fontSize_; }
    int GetTextPosition() const { return textPosition_; }
    const MarkColor& GetBarColor() const { return barColor_; }
    const MarkColor& GetBackgroundColor() const { return backgroundColor_; }
    const MarkColor& GetTextColor() const { return textColor_; }
    const MarkColor& GetBodyColor() const { return bodyColor_; }
    Overprint GetBarOverprint() const { return Overprint{barOverprint_}; }
    Overprint GetBackgroundOverprint() const { return Overprint{backgroundOverprint_}; }
    bool GetRoundToResolution() const { return roundToResolution_; }
    int GetResolution() const { return resolution_; }
    int GetHorizontalAlignment() const { return hAlign_; }
    int GetVerticalAlignment() const { return vAlign_; }
    double GetAutoReduceFactor() const { return autoReduce_; }
    bool GetClippingAllowed() const { return clipping_; }
    bool GetWordWrap() const { return wordWrap_; }

    // Settings as key-value text.
    bool ReadSettingsFromBuffer(const char* data, int length);
    bool ReadSettingsFile(const char* path);
    bool WriteSettingsToBuffer(char* buffer, int32_t& length) const;
    bool WriteSettingsFile(const char* path) const;

    // Lengths in settings: integers of 1/100000 pt.
    static long long ScaleLength(double v);
    // "name" followed by the type number.
    std::string Key(const char* name) const;

protected:
    // Widens UTF-8 into the shared buffer (cut at its size).
    static const wchar_t* WidenShared(const std::string& text);
    // The UTF-8 form of a wide text.
    static std::string NarrowText(const wchar_t* text);
    // IsValidContent of the narrow form of a wide text of 7-bit characters; false otherwise.
    bool IsValidAsciiContentW(const wchar_t* text) const;
    // The placeholder path of SetContent: a text holding "$[" becomes the mark text and the
    // content keeps its form; false for any other text.
    bool SetPlaceholderContent(const char* text);
    // Reads a length key; false when missing or not a number.
    bool ReadLength(const ConfigFile& settings, const char* name, double& value) const;
    void WriteLength(ConfigFile& settings, const char* name, double value) const;
    // The length divisor of the settings being read (1000 for version 1, else 100000).
    double lengthScale_ = 100000.0;

    int type_;
    std::string content_;
    std::string markText_;
    int recordId_ = 0;
    double moduleWidth_ = 0.72;
    double barHeight_ = 0;
    double reduction_ = 0;
    double ratio_ = 3.0;
    double fixedWidth_ = 0;
    double fixedHeight_ = 0;
    double leftMargin_ = 0, rightMargin_ = 0, bottomMargin_ = 0, topMargin_ = 0;
    double frameSize_ = 1.0;
    bool cornerMarks_ = false;
    bool rectFrame_ = false;
    bool marginIndicator_ = false;
    bool showText_ = true;
    BarcodeFont font_{"Helvetica"};
    double fontSize_ = 11.0;
    double lineSpacing_ = 1.2;
    double textDistance_ = 0;
    int textPosition_ = 0;
    MarkColor barColor_;
    MarkColor backgroundColor_;
    MarkColor textColor_;
    MarkColor bodyColor_;
    bool barOverprint_ = true;
    bool backgroundOverprint_ = false;
    bool roundToResolution_ = false;
    int resolution_ = 2540000;
    int hAlign_ = 0;
    int vAlign_ = 0;
    double autoReduce_ = 1.0;
    bool clipping_ = false;
    bool wordWrap_ = false;
};

// Display name of a type number ("Text" from 70 on, "Unknown" outside the table).
const char* GetBarcodeTypeName(int type);
