#include "view/qvx_len_ctrl.h"

#include <cmath>
#include <cstring>

#include "view/qvx_system.h"

namespace {

bool isOperator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/';
}

} // namespace

bool QVXLenCtrl::Accepts(char character) {
    if ((character >= '0' && character <= '9') ||
        (character != 0 && std::strchr(".,eEcmintp", character)))
        return true;
    if (!isOperator(character))
        return false;
    // An operator never touches another; at the start only a sign.
    long from = 0, to = 0;
    GetSelection(&from, &to);
    const std::string text = wxTextCtrl::GetValue().ToStdString();
    const size_t a = std::min<size_t>(size_t(from), text.size());
    const size_t b = std::min<size_t>(size_t(to), text.size());
    const std::string before = text.substr(0, a), after = text.substr(b);
    if (before.empty())
        return character == '+' || character == '-';
    return !isOperator(before.back()) && (after.empty() || !isOperator(after.front()));
}

void QVXLenCtrl::SetDecimals(int decimals) {
    const wxString f = wxString::Format("%%.%dlf", decimals);
    inchFormat_ = cmFormat_ = mmFormat_ = ptFormat_ = f;
}

void QVXLenCtrl::show() {
    const std::wstring unit = QVXSystem::Instance().GetUnit();
    wxString text;
    if (unit == L"mm")
        text = wxString::Format(mmFormat_, value_ / 72 * 25.4) + (showUnit ? "mm" : "");
    else if (unit == L"cm")
        text = wxString::Format(cmFormat_, value_ / 72 * 2.54) + (showUnit ? "cm" : "");
    else if (unit == L"inch")
        text = wxString::Format(inchFormat_, value_ / 72) + (showUnit ? "in" : "");
    else
        text = wxString::Format(ptFormat_, value_) + (showUnit ? "pt" : "");
    ShowText(text);
}

bool QVXLenCtrl::ParseLength(const std::string& typed, const std::wstring& systemUnit,
                             double& points) {
    std::string text = typed;
    for (char& c : text)
        if (c == ',')
            c = '.';
    std::wstring unit = systemUnit;
    for (const char* u : {"mm", "cm", "in", "pt"}) {
        const size_t at = text.find(u);
        if (at != std::string::npos) {
            text.erase(at, 2);
            unit = std::wstring(u, u + 2);
            break;
        }
    }
    // Left to right without precedence; a leading operator is the first one, else "+".
    double total = 0;
    char op = '+';
    size_t i = 0;
    if (!text.empty() && isOperator(text[0])) {
        op = text[0];
        i = 1;
    }
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && !isOperator(text[j]))
            ++j;
        double n = 0;
        if (!ParseWholeReal(text.substr(i, j - i), n))
            return false;
        switch (op) {
        case '+':
            total += n;
            break;
        case '-':
            total -= n;
            break;
        case '*':
            total *= n;
            break;
        default:
            total /= (n == 0 ? 1 : n);
            break;
        }
        if (j >= text.size())
            break;
        op = text[j];
        i = j + 1;
    }
    if (unit == L"mm")
        total = total / 25.4 * 72;
    else if (unit == L"cm")
        total = total / 2.54 * 72;
    else if (unit == L"in" || unit == L"inch")
        total *= 72;
    if (!std::isfinite(total))
        return false;
    points = total;
    return true;
}

double QVXLenCtrl::GetValue() {
    return readTyped([](const std::string& text, double& v) {
        return ParseLength(text, QVXSystem::Instance().GetUnit(), v);
    });
}
