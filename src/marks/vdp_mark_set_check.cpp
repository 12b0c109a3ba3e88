// The external verification system's configuration (its job-data keys, fonts and data-source
// version) and the check of a record range before a replacement run.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_image.h"
#include "marks/barcode_font.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "marks/vdp_messages.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

bool isBaseFont(const std::string& name) {
    return name == "Helvetica" || name == "Courier" || name == "Times-Roman";
}

// At most 150 bytes: cut after the last blank among them and "..." appended.
bool skippable(char c) {
    return c == ' ' || c == ',' || c == '-';
}

} // namespace

bool VDPMarkSet::loadConfig(const FilePath& path) {
    std::string text;
    if (!path.empty()) {
        size_t length = 0;
        std::unique_ptr<char[]> bytes = path.readAll(length);
        if (!bytes || length == 0)
            return false;
        text.assign(bytes.get(), length);
        if (text.find("<FontNames>") == std::string::npos)
            return false;
    }
    configText_ = text;
    removeType(VDPMark::kJobData);
    if (!configText_.empty())
        addJobDataKeys();
    readDsVersion();
    return true;
}

void VDPMarkSet::addJobDataKeys() {
    const size_t open = configText_.find("<JobDataKeys>");
    const size_t close = configText_.find("</JobDataKeys>");
    if (open == std::string::npos || close == std::string::npos)
        return;
    for (size_t at = open + 13;;) {
        const size_t value = configText_.find("value=\"", at);
        if (value == std::string::npos)
            return;
        const size_t start = value + 7;
        const size_t end = configText_.find("\"/>", start);
        if (end == std::string::npos || end >= close)
            return;
        append(new VDPMark(configText_.data() + start, int32_t(end - start)));
        at = end + 3;
    }
}

void VDPMarkSet::readDsVersion() {
    std::strcpy(dataSourceVersion_, "1.0.0");
    const size_t info = configText_.find("<DsInfo>");
    if (info == std::string::npos)
        return;
    const size_t end = configText_.find("</DsInfo>", info);
    const size_t qarn = configText_.find("qarn-vdp", info);
    if (end == std::string::npos || qarn == std::string::npos || qarn > end)
        return;
    const size_t tag = configText_.find("<DsVersion>", qarn);
    if (tag == std::string::npos || tag > end)
        return;
    size_t p = tag + 11;
    while (p < configText_.size() && static_cast<unsigned char>(configText_[p]) <= 32)
        ++p;
    std::string version;
    while (p < configText_.size() && version.size() < 11 &&
           (std::isdigit(static_cast<unsigned char>(configText_[p])) || configText_[p] == '.'))
        version += configText_[p++];
    if (!version.empty())
        std::snprintf(dataSourceVersion_, sizeof dataSourceVersion_, "%s", version.c_str());
}

void VDPMarkSet::getDsVersionNumbers(int* major, int* minor) const {
    const char* p = dataSourceVersion_;
    *major = 0;
    *minor = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        *major = *major * 10 + (*p++ - '0');
    if (!*p)
        return;
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        *minor = *minor * 10 + (*p++ - '0');
}

bool VDPMarkSet::isDsVersionAbove20() const {
    int major = 0, minor = 0;
    getDsVersionNumbers(&major, &minor);
    return major > 2 || (major == 2 && minor > 0);
}

bool VDPMarkSet::isFontAllowed(const BarcodeFont& font) const {
    const std::string name = font.GetDisplayName();
    if (isBaseFont(name))
        return true;
    if (configText_.empty() || name.size() > 110)
        return false;
    return configText_.find("Font name=\"" + name + "\"") != std::string::npos;
}

bool VDPMarkSet::isFontNameAllowed(const char* given) const {
    const std::string name = given ? given : "";
    if (isBaseFont(name))
        return true;
    if (configText_.empty() || name.size() > 110)
        return false;
    const std::string key = "<Font name=\"";
    for (size_t at = configText_.find(key); at != std::string::npos;
         at = configText_.find(key, at + 1)) {
        size_t c = at + key.size();
        size_t g = 0;
        bool differ = false;
        while (true) {
            while (c < configText_.size() && skippable(configText_[c]))
                ++c;
            while (g < name.size() && skippable(name[g]))
                ++g;
            const bool configEnded = c >= configText_.size() || configText_[c] == '"';
            if (configEnded)
                break;
            if (g >= name.size() || configText_[c] != name[g]) {
                differ = true;
                break;
            }
            ++c;
            ++g;
        }
        if (differ)
            continue;
        // The configured name ended: the given one ends too, or goes on with a style.
        size_t rest = g;
        // Undo the skipping of a style separator so that ",Bold" and "-Italic" are seen.
        while (rest > 0 && skippable(name[rest - 1]))
            --rest;
        if (g >= name.size())
            return true;
        if (rest < name.size() && (name[rest] == ',' || name[rest] == '-')) {
            const std::string style = name.substr(rest + 1, 4);
            if (style == "Bold" || style == "Ital" || style == "Obli")
                return true;
        }
    }
    return false;
}

bool VDPMarkSet::clearDelimiters() {
    bool any = false;
    for (int32_t i = 0; i < count_; ++i)
        any = marks_[size_t(i)]->takeDelimiter() || any;
    return any;
}

void VDPMarkSet::clearCheck() {
    for (BarcodeData*& b : checkBarcodes_)
        Object::Release(b);
    for (BarcodeData*& b : longest_)
        Object::Release(b);
    checkBarcodes_.clear();
    longest_.clear();
    longestRecord_.clear();
}

bool VDPMarkSet::prepareCheck(PDFTool& tool, CheckMode mode) {
    clearCheck();
    PDFXObjSet set(20);
    readEveryPagesForms(tool, set);
    AnyInfo* info = tool.getInfo();
    for (int i = 0; i < set.count(); ++i) {
        BarcodeData* b = BarcodeData::CreateFromXObject(set.at(i)->object());
        if (!b)
            continue;
        if (mode == CheckMode::Verification && b->GetRecordId() == 0 && info) {
            if (!b->IsVDPCompatible(nullptr)) {
                if (b->IsImage())
                    info->addMessage(kInfoError, kVDPImageQarn, nullptr, kInfoMergeEqual);
                else
                    info->addMessageW(kInfoError, b->IsText() ? kVDPTextQarn : kVDPDataQarn,
                                      b->GetMarkTextW(), kInfoMergeEqual);
            }
            double m[6];
            if (!b->IsImage() && set.at(i)->getMatrix(m) && !isAxisAlignedMatrix(m))
                info->addMessageW(kInfoError, kVDPTransformQarn, b->GetMarkTextW(),
                                  kInfoMergeEqual);
        }
        if (b->HasPlaceholders() && b->GetRecordId() == 0) {
            b->SetMarkSet(this);
            checkBarcodes_.push_back(b);
        } else {
            Object::Release(b);
        }
    }
    longest_.assign(checkBarcodes_.size(), nullptr);
    longestRecord_.assign(checkBarcodes_.size(), -1);
    return !(info && info->hasErrors());
}

std::string shortenedVDPText(const std::string& text) {
    if (text.size() <= 150)
        return text;
    const size_t blank = text.rfind(' ', 149);
    return blank == std::string::npos ? "..." : text.substr(0, blank + 1) + "...";
}

bool VDPMarkSet::checkRecord(int32_t r, AnyInfo& messages) {
    const std::string number = std::to_string(r + 1) + " - ";
    const auto add = [&](int severity, uint16_t code, const std::string& text) {
        messages.addMessageUTF8(severity, code, text.c_str(), kInfoAddNew);
    };
    bool ok = selectRecord(r);
    for (int32_t i = 0; i < count_; ++i) {
        const VDPMark* m = marks_[size_t(i)];
        if (m->hasValidValue())
            continue;
        std::string text = number + (m->name() ? m->name() : "");
        if (m->value() && *m->value())
            text += std::string(" - ") + m->value();
        add(kInfoError, kVDPInvalid, text);
    }
    for (size_t d = 0; d < checkBarcodes_.size(); ++d) {
        BarcodeData* c = checkBarcodes_[d]->Clone();
        if (c->SelectImage(r, BarcodeData::ImageSource::FileList)) {
            // Images named by a field have no content: their missing file is reported all the
            // same, by the path looked for.
            if (!c->HasImageSource()) {
                std::string missing = c->HasContent() ? c->GetContent() : "";
                if (missing.empty() && c->IsImage())
                    missing = static_cast<BarcodeDataImage*>(c)->GetImagePath().getUtf8();
                add(kInfoError, kVDPFileOpen, number + missing);
            }
        } else {
            // The values the template uses, filled in one pass as the run fills them; when
            // the result is refused, each value that the template refuses on its own is named.
            PlaceholderValues used;
            for (int32_t i = 0; i < count_; ++i) {
                const VDPMark* m = marks_[size_t(i)];
                const char* name = m->name() ? m->name() : "";
                if (m->hasValidValue() && c->UsesPlaceholder(name))
                    used.emplace_back(name, m->value() ? m->value() : "");
            }
            const std::string before = shortenedVDPText(c->GetMarkText());
            ObjRef<BarcodeData> templ = ObjRef<BarcodeData>::adopt(c->Clone());
            if (!used.empty() && !c->ReplacePlaceholders(used)) {
                bool named = false;
                for (const auto& [name, value] : used) {
                    ObjRef<BarcodeData> one = ObjRef<BarcodeData>::adopt(templ->Clone());
                    if (one->ReplacePlaceholder(name.c_str(), value.c_str()))
                        continue;
                    std::string text = number + c->GetTypeName() + " - " + before;
                    if (!value.empty())
                        text += " - " + value;
                    add(kInfoError, kVDPInvalid, text);
                    named = true;
                }
                if (!named)
                    add(kInfoError, kVDPInvalid, number + c->GetTypeName() + " - " + before);
            }
        }
        if (c->IsText() && !c->CanEncodeText())
            add(kInfoError, kVDPCharset, number + shortenedVDPText(c->GetMarkText()));
        c->FitToFixedSize();
        const bool w = c->FitsFixedWidth(), h = c->FitsFixedHeight();
        if (!w || !h) {
            const int severity = c->GetClippingAllowed() ? kInfoWarning : kInfoError;
            add(severity,
                w   ? kVDPClippedH
                : h ? kVDPClippedW
                    : kVDPClipped,
                number + shortenedVDPText(c->GetMarkText()));
            ok = false;
        }
        char refusal[512] = {0};
        if (c->Is2D() && !c->CheckSymbolSize(refusal, sizeof refusal)) {
            add(kInfoWarning, kVDPSymbolSize, number + refusal);
            ok = false;
        }
        BarcodeData* kept = longest_[d];
        bool replace = kept == nullptr;
        if (kept && c->IsText()) {
            const BarcodeFont& font = c->GetFont();
            const char* now = c->GetMarkText();
            const char* before = kept->GetMarkText();
            replace = font.GetTextWidth(10, now, int(std::strlen(now)), 1.2) >
                      font.GetTextWidth(10, before, int(std::strlen(before)), 1.2);
        } else if (kept && !c->IsImage()) {
            replace = std::strlen(c->GetMarkText()) > std::strlen(kept->GetMarkText());
        }
        if (replace) {
            Object::Release(longest_[d]);
            longest_[d] = c;
            longestRecord_[d] = r;
        } else {
            Object::Release(c);
        }
    }
    return ok && !messages.hasErrors();
}
