#pragma once
// The JPK_KR(1) file of a period: the trial balance of the analytic accounts
// (ZOiS, read from Reja.db as the trial balance of the period left it), the
// journal of the booked documents (Dziennik with DziennikCtrl) and their entries
// (KontoZapis with KontoZapisCtrl). The file is written as the run reads its
// sources, under a name beside its target, and put in place at the end; a run
// that cannot make a file the schema accepts leaves nothing and keeps the
// previous file.
//
// The rules of a record are plain functions, the reading of Reja.db's blocks a
// pure pass over its rows, and the run a function the JPK form and the tests call.
#include <functional>
#include <string>
#include <vector>

#include "core/JpkFrame.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::taxfiles {

// ---- The trial balance (Reja.db) --------------------------------------------------
// One row of Reja.db as the file reads it.
struct JpkKrTrialRow {
    std::string konto, tekst1, tekst3;
    double liczba1 = 0, liczba2 = 0, liczba3 = 0, liczba4 = 0;
};
// The rows of Reja.db in the company folder, in the order they were written.
// Throws DbError when the table is missing or unreadable.
std::vector<JpkKrTrialRow> ReadJpkKrTrialRows(const std::string& companyDataPath);

// One analytic account of the trial balance.
struct JpkKrAccount {
    std::string konto, name;
    double openingDebit = 0, openingCredit = 0;  // "B.O."
    double beforeDebit = 0, beforeCredit = 0;    // "Pocz.m-ca": the year's turnovers before the period
    double periodDebit = 0, periodCredit = 0;    // "MIESIĄC"
    double totalDebit = 0, totalCredit = 0;      // "B.Z." LICZBA1/2: turnovers up to the period's end
    double closingDebit = 0, closingCredit = 0;  // "B.Z." LICZBA3/4: closing balance sides
    int placeholderNameRows = 0;                 // rows that name the account "(2)"
};
// The analytic accounts' blocks, in table order: each takes its own "B.O.",
// "MIESIĄC" and "B.Z." rows (missing rows give 0). Synthetic rows (KONTO of at
// most three characters) and group subtotal blocks are passed over, also when a
// group's symbol equals an analytic account's. A three-character account posted
// to directly, with no longer account under it, is an account of its own: its
// block up to its "B.Z." row is taken, the synthetic block after it is not.
std::vector<JpkKrAccount> CollectJpkKrAccounts(const std::vector<JpkKrTrialRow>& rows);

// ---- Rules of a record ----------------------------------------------------------------
// OpisZespolu of an account's first character ("BRAK" for a character that is not a digit).
std::string JpkKrGroupName(const std::string& account);
// TypKonta: "bilansowe, rozliczeniowe" for accounts under the receivables or
// payables prefix, otherwise "bilansowe".
std::string JpkKrAccountType(const std::string& account, const std::string& receivables, const std::string& payables);
// RodzajDowodu: the document's two-digit group followed by its kind ("10 Sprzedaż",
// "00 BO", "70 PK").
std::string JpkKrDocumentKind(const std::string& dowod);
// DataOperacji: the VAT date in groups 1 to 29 (the document date when it is
// empty), the document date in the other groups.
std::string JpkKrOperationDate(const std::string& dowod, const std::string& datar, const std::string& datad);

// ---- The check dataset MemRejKR ----------------------------------------------------------
// Declares the fields of the check dataset (closed) with their grid labels.
void DefineMemRejKr(qz::data::ClientDataSet& ds);

// ---- A run ------------------------------------------------------------------------------
struct JpkKrInput {
    std::string companyDataPath;   // CompanyDataPath (Reja.db lies here)
    std::string yearSuffix;        // Rozsz of the hand-off
    std::string paramFolderPath;   // ParamFolderPath (the file goes to its JPK folder)
    std::string companySymbol;
    std::string zprogramu = "DUD";
    qz::core::JpkSubject subject;
    // Whether a tax-office code is in the official list (nullptr: not checked).
    std::function<bool(const std::string&)> knownTaxOffice;
    std::string dateFrom, dateTo;  // "yyyy-mm-dd"
    int currentYear = 0;
    int purpose = 1;               // the number chosen: it names the file
    std::string timestamp;         // DataWytworzeniaJPK
    std::string receivablesPrefix = "200", payablesPrefix = "201";
};

// The form's totals and the control sums are added up in whole grosze.
struct JpkKrOutcome {
    bool written = false;
    std::string path;
    int accounts = 0, documents = 0, entries = 0;       // ZOiS, Dziennik and KontoZapis records
    double turnoverDebit = 0, turnoverCredit = 0;       // sums of ObrotyWinienNarast / ObrotyMaNarast
    double documentSum = 0;                             // SumaKwotOperacji
    double entryDebit = 0, entryCredit = 0;             // SumaWinien / SumaMa
};

// Runs the whole file: the subject check, the header, the body (ZOiS, Dziennik
// with DziennikCtrl, KontoZapis with KontoZapisCtrl, each written as it is read),
// the closing tests, the file put in place and the closing message. `memRejKr` (may be nullptr) is refilled with
// one record per record read.
JpkKrOutcome WriteJpkKrFile(const JpkKrInput& input, qz::data::ClientDataSet* memRejKr);

}  // namespace qz::taxfiles
