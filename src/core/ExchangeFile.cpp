/*
 * Builds the exchange file's lines in memory and writes them out in one call at the end. Text
 * passes through ExchangeValue on its way into a line, amounts through RealIntegerPart.
 */
#include "core/ExchangeFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/SharedProcedures.h"
#include "platform/os/TextFile.h"
#include "platform/os/NumberText.h"

namespace qz::core {

std::string ExchangeValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == ';') out += ',';
        else if (ch == '\r' || ch == '\n') {
            // CR LF counts as one break, so "a\r\nb" gives "a b" with a single blank; a lone CR or
            // LF gives one too.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += ' ';
        } else out += ch;
    }
    return out;
}

double RealIntegerPart(double value) {
    // Going through text absorbs binary noise: 0.29 * 100 is 28.999999999999996, which a plain
    // cast cuts to 28, while "29.00000" cut at the dot gives 29.
    std::string s = qz::os::FixedText(value, 5);
    const auto dot = s.find('.');
    if (dot != std::string::npos) s.resize(dot);
    const double v = qz::os::ReadNumber(s).value_or(0.0);
    return v == 0 ? 0.0 : v;  // never -0
}

void ExchangeFileWriter::Field(int number, std::string_view value) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "[%02d]", number);
    lines_.push_back(tag + ExchangeValue(value) + ";");
}

void ExchangeFileWriter::Amount(int number, double amount) {
    const double grosze = RealIntegerPart(amount * 100);
    if (std::fabs(grosze) <= 0.005) return;
    char tag[8];
    std::snprintf(tag, sizeof tag, "[%02d]", number);
    lines_.push_back(tag + IntToStrWidth(static_cast<long long>(grosze), 12) + ";");
}

bool ExchangeFileWriter::Write(const std::string& path) const {
    return qz::os::WriteLines(path, lines_, qz::os::Encoding::Cp1250, true);
}

}  // namespace qz::core
