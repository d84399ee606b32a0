#pragma once
// The JPK_VAT(3) files of a period: the XML file and its CSV twin, built from
// the booked VAT documents of the sales (groups 10-15) and purchase (groups
// 20-23, 25-27) registers, with the previous fiscal year read first in periods
// that start in January to March. Both files are written as the registers are
// read, under names beside their targets, and put in place together (both or
// neither); a run that stops keeps the previous files.
//
// The field rules (which register amount goes into which K field) are pure
// functions, the contractor check a small class with its per-year memory copy,
// and the run a class that the JPK form calls and the tests drive directly.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/JpkFrame.h"

namespace qz::db {
class StreamRow;
}
namespace qz::data {
class ClientDataSet;
}

namespace qz::taxfiles {

// ---- One register row ------------------------------------------------------------
struct JpkRegisterRow {
    std::string dowod, datad, datar, tekst, dfaktz, symbol, code, type;
    double nettoZw = 0, netto00 = 0, netto03 = 0, vat03 = 0, netto05 = 0, vat05 = 0, netto07 = 0, vat07 = 0,
           netto22 = 0, vat22 = 0;
    double otherNet = 0, otherVat = 0;      // DSPOZOSN, DSPOZOSV
    double taxedNet = 0, taxedVat = 0;      // DZWYLOPN, DZWYLOPV
    double mixedNet = 0, mixedVat = 0;      // DZOPZWN, DZOPZWV
};
// A row of the register query, its columns in JpkRegisterColumn order.
JpkRegisterRow ReadRegisterRow(const qz::db::StreamRow& row);

// ---- Sales fields K_10..K_39 -------------------------------------------------------
struct JpkSalesFields {
    std::array<double, 30> k{};      // K_10 .. K_39, rounded to grosze
    std::array<bool, 30> check{};    // the check record's field is filled
    bool writeK11K12 = true;         // false: "DPK" below 0.001, the XML row skips K_11 and K_12
    double tax = 0;                  // this row's share of PodatekNalezny
    bool unusedColumn05 = false;     // D1NETTO05/D1VAT05 hold an amount no field takes
};
JpkSalesFields ComputeSalesFields(const JpkRegisterRow& r);

// ---- Purchase fields K_43..K_50 ----------------------------------------------------
enum class JpkPurchaseWarning { None, Field49Positive, Field50NotPositive };
struct JpkPurchaseFields {
    bool written = false;            // false: net and VAT within 0.001 of 0, no row
    std::array<double, 8> k{};       // K_43 .. K_50, rounded to grosze
    std::array<bool, 8> check{};
    double tax = 0;                  // this row's share of PodatekNaliczony
    double vat = 0;                  // the VAT the row was computed with
    JpkPurchaseWarning warning = JpkPurchaseWarning::None;
};
// `type` is DZTYP as a number, `ratio` ROZLNALICZ in percent.
JpkPurchaseFields ComputePurchaseFields(const JpkRegisterRow& r, int group, int type, double ratio);

// ---- Contractor values of a row -----------------------------------------------------
struct JpkContractorValues {
    std::string nip = "BRAK", name = "BRAK", address = "BRAK";
};

// The contractors of the documents' years, each year's Klienciqz.db copied once
// into memory and searched by symbol regardless of letter case.
// CheckJpkContractor() supplies the three values of a row and shows the warnings
// about data the Ministry's checks refuse; a name or an address that would be
// empty once the file's cleaning has removed "&", double quotes and ";" is given
// as "BRAK" with its warning. Opening a year's table may throw DbError.
class JpkContractors {
public:
    JpkContractors(std::string companyDataPath, std::string yearSuffix, std::string kodFormularza);
    // Forgets the loaded year: the next CheckJpkContractor() loads its year afresh.
    void Forget() { loadedYear_.clear(); }
    // The year of the register being read: a document dated in a year that has no
    // folder of its own (the first year kept in the program) takes its contractor
    // from this year's register.
    void SetRegisterYear(std::string year) { registerYear_ = std::move(year); }
    JpkContractorValues CheckJpkContractor(const std::string& symbol, const std::string& year,
                                           const std::string& documentNumber, const std::string& vatDate);
    int LoadCount() const { return loads_; }

private:
    struct Record {
        std::string symbol, name, postcode, town, street, houseNo, flatNo, euId, nip;
    };
    void Load(const std::string& year);
    std::string dataPath_, suffix_, kod_;
    std::string loadedYear_;
    std::string registerYear_;
    std::map<std::string, Record> byFoldedSymbol_;
    int loads_ = 0;
};

// ---- The check dataset MemRejVAT ------------------------------------------------------
// Declares the fields of the check dataset (closed) with their grid labels.
void DefineMemRejVat(qz::data::ClientDataSet& ds);

// ---- A run ------------------------------------------------------------------------------
struct JpkVatInput {
    std::string companyDataPath;   // CompanyDataPath
    std::string yearSuffix;        // Rozsz of the hand-off
    std::string paramFolderPath;   // ParamFolderPath (files go to its JPK folder)
    std::string companySymbol;
    std::string zprogramu = "DUD";
    qz::core::JpkSubject subject;  // NIP and full name of Podmiot1
    std::string dateFrom, dateTo;  // "yyyy-mm-dd"
    int currentYear = 0;
    int currentMonth = 0;          // the month of DateFrom
    int purpose = 0;               // CelZlozenia
    std::string timestamp;         // DataWytworzeniaJPK
};

struct JpkVatOutcome {
    bool written = false;         // both files were written
    int salesRows = 0, purchaseRows = 0;
    double salesTax = 0, purchaseTax = 0;  // PodatekNalezny, PodatekNaliczony (added up in grosze)
    std::string xmlPath, csvPath;
};

// Runs the whole JPK_VAT file pair: checks, passes, files, messages. `memRejVat`
// (may be nullptr) is closed and refilled with one record per written row.
JpkVatOutcome WriteJpkVatFiles(const JpkVatInput& input, qz::data::ClientDataSet* memRejVat);

// The 68 CSV column names joined by ";".
const std::string& JpkVatCsvColumns();

}  // namespace qz::taxfiles
