#pragma once
// The suite's document exchange file (<symbol>_..._IMP.TXT): the text file
// through which the suite's other programs hand documents to the bookkeeping
// program. Windows-1250, lines ended by CR LF, two kinds of line only: a block
// marker on its own ("[NOWY]") and a field line "[nn]value;". A reader ends a
// value at the first ";", so values are cleaned before they are written: ";"
// becomes "," and a line break a blank.
#include <string>
#include <string_view>
#include <vector>

namespace qz::core {

// Block markers.
inline constexpr const char* ExchangeUserBlock = "[UZYTKOWNIK]";
inline constexpr const char* ExchangeUserBlockEnd = "[KONIEC UZYTKOWNIK]";
inline constexpr const char* ExchangeDocumentBlock = "[NOWY]";
inline constexpr const char* ExchangeDocumentBlockEnd = "[KONIEC NOWY]";
inline constexpr const char* ExchangeFileEnd = "[KONIEC]";

// A value as it may stand in a field line.
std::string ExchangeValue(std::string_view text);
// The integer part of a number read from its text with five decimals: rounded
// to five decimals, then cut toward zero (12344.999999 gives 12345, -7.25 gives -7).
double RealIntegerPart(double value);

// The lines of one file, built in memory and written whole.
class ExchangeFileWriter {
public:
    void Marker(const char* marker) { lines_.emplace_back(marker); }
    // "[nn]" + cleaned value + ";".
    void Field(int number, std::string_view value);
    // An amount in grosze right-aligned in 12 characters; nothing for an amount
    // that makes no grosz.
    void Amount(int number, double amount);
    const std::vector<std::string>& Lines() const { return lines_; }
    // Writes the file (Windows-1250, CR LF) in one step; false when it failed.
    bool Write(const std::string& path) const;

private:
    std::vector<std::string> lines_;
};

}  // namespace qz::core
