#pragma once
// Numbers to and from the text of files, tables, keys and messages, with a
// decimal point whatever locale the process runs under. The C library's
// conversions (printf "%f"/"%g", strtod, atof, std::stod) follow LC_NUMERIC,
// which the application object takes from the desktop: a decimal comma on a
// Polish one. Text meant for the operator's eyes in the Polish format comes
// from FormatAmount (platform/os/Text.h) instead, and typed text is read by
// ParseAmount.
#include <optional>
#include <string>
#include <string_view>

namespace qz::os {

// The shortest text that reads back to the same double ("1234.5", "0.1", "1e+20").
std::string NumberText(double value);
// The value with `decimals` digits after the point, as printf's "%.*f" in the C
// locale writes it ("1000.00", "-0.50"); blanks in front up to `width` characters.
std::string FixedText(double value, int decimals, int width = 0);
// At most `digits` significant digits, as printf's "%.*g" in the C locale.
std::string GeneralText(double value, int digits = 15);

// Reads a number written with a decimal point ("12.5", "-3", "+1e5", " 7"):
// leading blanks are skipped. Nothing when no number starts the text; what
// follows the number is given in `rest` when asked for.
std::optional<double> ReadNumber(std::string_view text, std::string_view* rest = nullptr);
// The number that makes up the whole text (blanks around it allowed); nothing otherwise.
std::optional<double> ReadWholeNumber(std::string_view text);

// For the life of the object the calling thread's C library writes and reads
// numbers with a decimal point ("C" LC_NUMERIC), whatever the process locale:
// for a library of others that formats numbers with printf (the XLSX writer).
class CNumbersInThread {
public:
    CNumbersInThread();
    ~CNumbersInThread();
    CNumbersInThread(const CNumbersInThread&) = delete;
    CNumbersInThread& operator=(const CNumbersInThread&) = delete;

private:
    void* own_ = nullptr;       // locale_t made for the scope
    void* previous_ = nullptr;  // locale_t the thread had
};

}  // namespace qz::os
