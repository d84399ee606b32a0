#pragma once
// The warehouse program's data module TdmMain: the tables of the open warehouse
// year, the client datasets through which the main window and the document form
// work on the year's headers, lines, goods, contractors and invoice numbers, the
// calculated fields of those datasets, the two analysis snapshots, the
// tax-office list and the stored skin. It lives from program start to program
// end (AppDataModule()).
//
// The calculated fields are plain functions below, so that the analysis views,
// the reports and the tests compute them with the same code.
#include <string>
#include <string_view>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"

namespace qz::warehouse {

// --- Rules ---------------------------------------------------------------------

// Values of one document line. With gross prices the gross is quantity × price
// rounded to grosze and the net is taken out of it; with net prices the net is
// quantity × price rounded to grosze and the VAT is added to it.
struct LineValues {
    double net = 0, vat = 0, gross = 0;
    double amount = 0;  // CKWOTA: quantity × price rounded to grosze
};
LineValues ComputeLineValues(double quantity, double price, double vatRate, bool pricesGross);

// Net, VAT and gross sums of a header's rate columns.
struct HeaderSums {
    double net = 0, vat = 0, gross = 0;
};
HeaderSums ComputeHeaderSums(double netto22, double netto07, double netto05, double netto03, double netto00,
                             double nettoZw, double vat22, double vat07, double vat05, double vat03);

// Stock on hand of goods: received − issued rounded to 4 decimals (ROZNICA), and
// that value when above 0.00009, else 0 (STANCALC).
struct GoodsStock {
    double difference = 0;
    double onHand = 0;
};
GoodsStock ComputeGoodsStock(double received, double issued);
// A price raised by the cost percent, rounded to grosze (Mincenar, Maxcenar).
double MarkedUpPrice(double price, double costPercent);

// Characters from..to (1-based) of a text, blanks where it is shorter: the month
// of a date (6-7), the group (1-2) and the month (4-5) of a document number.
std::string TextPart(std::string_view text, std::size_t from, std::size_t to);

// --- Dataset handlers ------------------------------------------------------------
// Each adds the calculated fields to a closed dataset (after its stored fields)
// and installs the handler; the rate and price mode are read from the working
// context when a row is computed.
void InstallHeaderCalcFields(qz::data::ClientDataSet& ds, bool analysis = false);  // MCREJ, SUMNETTO, SUMVAT, SUMBRUTTO (+GrDow)
void InstallLineCalcFields(qz::data::ClientDataSet& ds, bool analysis = false);    // CNETTO, CVAT, CBRUTTO, CKWOTA, CalcCena (+McRej, GrDow)
void InstallGoodsCalcFields(qz::data::ClientDataSet& ds);                          // ROZNICA, STANCALC, Mincenar, Maxcenar

// --- The data module ---------------------------------------------------------------

class TdmMain {
public:
    TdmMain();
    TdmMain(const TdmMain&) = delete;
    TdmMain& operator=(const TdmMain&) = delete;

    // Year tables with client datasets.
    qz::db::Table KPRnagT, NotyM, KontaM, KlienciT, Fakt_kontrahT;
    qz::data::ClientDataSet cdsKPRnagT{"cdsKPRnagT"}, cdsNotyM{"cdsNotyM"}, cdsKontaM{"cdsKontaM"},
        cdsKlienciT{"cdsKlienciT"}, cdsFakt_kontrahT{"cdsFakt_kontrahT"};
    // Numer.db stays open while the year is open.
    qz::db::Table NumerT;
    // Snapshots of the saved headers and lines (loaded from their XML mirrors by
    // the analysis views) and the tax offices.
    qz::data::ClientDataSet cdsNotyRejAnaliza{"cdsNotyRejAnaliza"}, cdsNotyAnaliza{"cdsNotyAnaliza"},
        cdsKodyUST{"cdsKodyUST"};

    // The working datasets in the order they are saved, with their tables.
    struct YearDataSet {
        qz::data::ClientDataSet* ds;
        qz::db::Table* table;
        const char* file;
    };
    std::vector<YearDataSet> YearDataSets();
    // Closes every dataset and table of the year without saving.
    void CloseYearData();

    // The stored skin name ("LondonLiquidSky" when the value is empty); empty
    // when the store cannot be opened.
    static std::string ZapisanaSkorka();
    // Puts the named skin (the stored one when empty) on the program.
    static void UstawSkorke(const std::string& name = {});
};

// The one data module of the process (created on first use).
TdmMain& AppDataModule();
// Frees it; the next AppDataModule() makes a fresh one (tests).
void ResetAppDataModule();

}  // namespace qz::warehouse
