#pragma once
// The partner's yearly income-tax declaration as an e-declaration file: PIT-36
// (variant 26, from the advances on the scale) or PIT-36L (variant 15, from the
// advances at the linear rate), each with its PIT/B attachment, for the year 2018.
// The file is read by the official interactive PDF form, which takes it line by
// line as written here: one piece of markup a line, the start tag's closing ">"
// carried to the next line.
//
// Everything here is a plain function of the declaration's values, so that the
// form and the tests build the same lines; the help texts that follow the file
// live here too.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qz::data {
class ClientDataSet;
}

namespace qz::taxfiles {

// The one declaration year the files are made for.
inline constexpr int Pit36DeclarationYear = 2018;

struct Pit36Kind {
    bool linear;
    const char* formCode;             // "PIT-36(26)" / "PIT-36L(15)": the last part of the file name
    const char* interactiveFormName;  // base name of the interactive PDF form
};
const Pit36Kind& Pit36Scale();
const Pit36Kind& Pit36Linear();

// The year's advances of a partner: slot n is the amount to pay (J62DOZAPL) of the
// month row whose NRMC is n (a month never saved stays 0), the total is the sum over
// all the partner's rows, and the other figures are those of the last row.
struct Pit36Advances {
    std::array<double, 12> monthly{};
    double total = 0;
    double socialYear = 0;  // CALCE34ROK
    double healthYear = 0;  // CALCZDRROK
    double revenue = 0;     // C19PRZYCH
    double costs = 0;       // C20KOSZTY
};
// Walks the month rows as the dataset shows them (the partner's, in key order) and
// leaves it on the last one.
Pit36Advances CollectPit36Advances(qz::data::ClientDataSet& months);

// What the file says besides the advances; texts as the hand-off file gives them,
// but for the town of the partner's residence, which the hand-off does not hold.
struct Pit36Declaration {
    std::string year, office;                    // CurrentYearText, KodusCIT
    std::string partnerNip, firstName, surname, birthDate;
    // The partner's residence address; `locality` is the partner's own town.
    std::string country, voivodeship, district, commune, street, house, flat, locality, postcode, postOffice;
    std::string activityKind, partnerRegon, activityPlace;
    std::string companyName, companyNip, companyRegon;
    std::string companyTown;  // the company's town (Miejsc): P_23 of the PIT/B for several partners
    int partnerCount = 1;
    double share = 0;  // the partner's share in percent
    double companyRevenue = 0, companyCosts = 0;
    Pit36Advances advances;
};

// The lines of the file (without line ends; each is followed by CR LF).
std::vector<std::string> Pit36Lines(const Pit36Kind& kind, const Pit36Declaration& d);

// An amount as the file writes it: rounded to grosze, "." before the decimals,
// no trailing zeros (1234.5, 1200, 0).
std::string Pit36Amount(double value);
// A number as the file writes it unrounded: the shortest text of up to 15
// significant digits (33.333, 50).
std::string Pit36Number(double value);
// The elements of either declaration that hold an amount or a number; the file
// is refused when one of them is not a well-formed number.
bool Pit36NumberField(std::string_view name);

// The folder of the files and the interactive forms: ProgramFolder +
// "Formularze\PIT\PIT-36\2018".
std::string Pit36Folder(const std::string& programFolder);
// "2018_FIRMA_KOWALSKI  JAN_PIT-36(26)" (no extension): year, company symbol, the
// partner's name without "/" and "\" and the form code.
std::string Pit36BaseName(const Pit36Kind& kind, const std::string& yearText, const std::string& companySymbol,
                          const std::string& partnerName);

// Writes the lines into `folder` (created when missing) as baseName + ".xml", UTF-8
// without a byte-order mark, CR LF after every line. False with the reason when the
// file could not be written whole; an existing file is then left as it was.
bool WritePit36File(const std::string& folder, const std::string& baseName, const std::vector<std::string>& lines,
                    std::string* error = nullptr);

// --- The help after the file ------------------------------------------------------

// "Uwaga - zapamiętaj lokalizację !": where the form lies and how to import the file.
std::string Pit36LocationMessage(const Pit36Kind& kind, const std::string& formsFolder, const std::string& fileName);

// The figures the operator types into the interactive form by hand.
struct Pit36HelpFigures {
    int partnerCount = 1;
    double revenue = 0, costs = 0;  // C19PRZYCH, C20KOSZTY of the last row
    double share = 0, companyRevenue = 0, companyCosts = 0;
    double advanceTotal = 0, socialYear = 0, healthYear = 0;
};
// "Uwaga !": the steps after the import, with the figures by FormatAmountGrouped.
std::string Pit36CompletionMessage(const Pit36Kind& kind, const Pit36HelpFigures& f, const std::string& fileName);

// The official form's web page (setting "FormularzPIT36" / "FormularzPIT36L" under
// the links' key; the e-declarations page by default).
std::string Pit36FormPageAddress(const Pit36Kind& kind);

}  // namespace qz::taxfiles
