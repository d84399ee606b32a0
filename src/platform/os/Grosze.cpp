#include "platform/os/Grosze.h"

#include "platform/os/NumberText.h"

#include <algorithm>
#include <cmath>

namespace qz::os {

bool WithinGrosze(double amount) {
    if (!std::isfinite(amount)) return false;
    // The nearest two-decimal value, read back from its text, must be the amount
    // itself (up to the spacing of doubles around it).
    const double two = ReadNumber(FixedText(amount, 2)).value_or(0.0);
    const double tolerance = std::max(1e-9, std::fabs(amount) * 1e-14);
    return std::fabs(two - amount) <= tolerance;
}

std::string FractionOfGroszText(std::string_view typed) {
    const auto first = typed.find_first_not_of(' ');
    const auto last = typed.find_last_not_of(' ');
    const std::string_view shown = first == std::string_view::npos ? std::string_view() : typed.substr(first, last - first + 1);
    return "Sprawdź wprowadzoną kwotę : " + std::string(shown) + "\r" +
           "Maksymalna liczba cyfr po przecinku nie może przekroczyć 2" + "\r" +
           "Program wyświetla liczby z dwoma miejscami po przecinku.";
}

}  // namespace qz::os
