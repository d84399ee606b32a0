#include "warehouse/MagDocumentPrint.h"

#include <cmath>
#include <map>

#include <QString>

#include "core/SharedProcedures.h"

namespace qz::warehouse {

namespace {
std::string RateText(double r) { return QString::number(r, 'g', 15).toStdString(); }
bool Same(std::string_view a, std::string_view b) {
    return QString::fromUtf8(a.data(), static_cast<int>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<int>(b.size())), Qt::CaseInsensitive) == 0;
}
}  // namespace

std::string RateTextOfLetter(std::string_view letter, const YearVatRates& r) {
    if (letter == "A") return RateText(r.r22);
    if (letter == "B") return "17";
    if (letter == "C") return RateText(r.r07);
    if (letter == "D") return RateText(r.r05);
    if (letter == "E") return RateText(r.r03);
    if (letter == "F") return " 0";
    if (letter == "G") return "ZW";
    return {};
}

std::vector<RateRow> RateRowsOf(const std::vector<PrintLine>& lines, const YearVatRates& rates) {
    std::map<std::string, RateRow> rows;
    for (const auto& l : lines) {
        if (l.letter.empty()) continue;
        RateRow& row = rows[l.letter];
        row.letter = l.letter;
        row.net += l.net;
        row.vat += l.vat;
        row.gross += l.gross;
        row.rateText = RateTextOfLetter(l.letter, rates);
    }
    std::vector<RateRow> out;
    for (auto& [k, v] : rows) out.push_back(v);
    return out;
}

std::string DocumentSumInWords(double sum) {
    const std::string words = qz::core::AmountInWords("zł", 0, sum);
    return std::fabs(sum) <= 0.005 ? "- " + words : words;
}

bool DocumentPrintValue(std::string_view name, const std::string& number, const PrintParties& p,
                        const std::string& invoice, double sum, bool pricesGross, std::string& out) {
    const bool issue = number.rfind("10", 0) == 0;
    if (Same(name, "OPISWDR")) out = issue ? "WZ nr " : "PZ nr ";
    else if (Same(name, "NazwaUPar1")) out = issue ? p.companyName : p.contractorName;
    else if (Same(name, "AdresUPar")) out = issue ? p.companyAddress : p.contractorAddress;
    else if (Same(name, "NIPUPar")) out = issue ? p.companyNip : p.contractorNip;
    else if (Same(name, "NAZWAFPAR1")) out = issue ? p.contractorName : p.companyName;
    else if (Same(name, "ADRESFPAR")) out = issue ? p.contractorAddress : p.companyAddress;
    else if (Same(name, "NIPFirmyPar")) out = issue ? p.contractorNip : p.companyNip;
    else if (Same(name, "FAKTURA")) out = invoice;
    else if (Same(name, "Slownie")) out = DocumentSumInWords(sum);
    else if (Same(name, "NettoBrutto")) out = pricesGross ? "BRUTTO" : "NETTO";
    else return false;
    return true;
}

}  // namespace qz::warehouse
