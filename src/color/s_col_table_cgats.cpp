// SColTable: the CGATS (ISO 28178) measurement file of a user-defined test chart.

#include "color/s_col_table.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "base/file_path.h"

namespace {

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string fmt(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// CGATS strings have no escapes: a double quote in a name is written as its hex code.
std::string quoteSafe(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '"' ? std::string("22") : std::string(1, c);
    return out;
}

} // namespace

bool SColTable::writeCGATS(const FilePath& output, const FilePath& profile, int condition,
                           int perRow) {
    if (!process_) {
        process_ = std::make_shared<SColTable>(10, nullptr);
        process_->addProcessColors();
    }
    const int m = process_->getCount();
    const int n = getCount();
    if (perRow <= 0)
        perRow = n > 0 ? n : 1;

    std::string text = "ISO28178\n";
    text += "ORIGINATOR  \"Folioprep Folioprep 21 Folioprep\"\n";
    text += "FILE_DESCRIPTOR  \"Calibration data for user defined test chart, used profile <" +
            profile.getFileName().getUtf8() + ">\"\n";
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    text += fmt("CREATED  \"%04d-%02d-%02dT%02d:%02d:%02d\"\n\n", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    text += "INSTRUMENTATION  \"\"\n";
    text += fmt("MEASUREMENT_SOURCE  \"Illumination=%s  ObserverAngle=2 degree  WhiteBase=Abs  "
                "DensityStd=ISO Status E\"\n",
                condition == 1 ? "D50M1" : "D50");
    text += fmt("FILTER  \"%s\"\n", condition <= 1 ? "none" : condition == 2 ? "uv" : "pol");
    text += fmt("POLARIZATION  \"%s\"\n", condition >= 3 ? "yes" : "none");
    text += "SAMPLE_BACKING  \"white\"\n";
    text += "TARGET_TYPE  \"USER_DEF_LAB\"\n\n";
    text += "KEYWORD  \"COLOR_NAME\"\nKEYWORD  \"INKINFOS\"\n";
    int spot = 0;
    for (int i = 0; i < m; ++i) {
        const SColor& c = *process_->at(i);
        std::string shortName;
        if (c.IsBlack())
            shortName = "K";
        else if (c.hasName("Cyan"))
            shortName = "C";
        else if (c.IsMagenta())
            shortName = "M";
        else if (c.IsYellow())
            shortName = "Y";
        else
            shortName = fmt("S%d", ++spot);
        text += fmt("INKINFOS  \"Unit=%d,InkName=%s,InkNameL=%s\"\n", i + 1, shortName.c_str(),
                    quoteSafe(c.getName() ? c.getName() : "").c_str());
    }
    text += "\n";
    for (int i = 0; i < m; ++i)
        text +=
            fmt("PROCESSCOLOR_ID  \"%d %d %s\"\n", m, i + 1,
                quoteSafe(process_->at(i)->getName() ? process_->at(i)->getName() : "").c_str());
    text += fmt("\nNUMBER_OF_FIELDS  %d\n\n", m + 6);
    text += "BEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME COLOR_NAME";
    for (int j = 1; j <= m; ++j)
        text += fmt(" PC%d_%d", m, j);
    text += " LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\n";
    text += fmt("NUMBER_OF_SETS  %d\n\nBEGIN_DATA\n", n);

    char row = 'A', prefix = 0;
    std::vector<double> values(size_t(m > 0 ? m : 1));
    for (int k = 0; k < n; ++k) {
        if (k > 0 && k % perRow == 0) {
            if (row == 'Z') {
                row = 'A';
                prefix = prefix ? char(prefix + 1) : 'A';
            } else {
                ++row;
            }
        }
        SColor& ink = *inks_[k];
        ink.escapeNonAscii();
        ink.replaceSpaces('_');
        std::string name =
            quoteSafe(ink.getAlias() ? ink.getAlias() : (ink.getName() ? ink.getName() : ""));
        const int column = k % perRow;
        if (prefix)
            text += fmt("%d  \"%c%c%d\"  \"%s\"", k + 1, prefix, row, column, name.c_str());
        else
            text += fmt("%d  \"%c%d\"  \"%s\"", k + 1, row, column, name.c_str());
        // Every line has the declared fields: the values are expressed over the process
        // colorants whatever the ink's own model.
        std::fill(values.begin(), values.end(), 0.0);
        ink.mapToColorants(*process_, values.data());
        for (int j = 0; j < m; ++j)
            text += fmt("  %.2lf", values[j] * 100);
        double lab[3];
        ink.getLab(lab);
        for (double v : lab)
            text += fmt("  %.2lf", v);
        text += "\n";
    }
    text += "END_DATA\n";

    FileHandle file = output.open(false);
    if (!file)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    return fflush(file.get()) == 0 && ok;
}
