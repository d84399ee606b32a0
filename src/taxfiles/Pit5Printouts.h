#pragma once
// The printouts of a partner's monthly tax advance: the full and the simplified
// PIT-5 (scale) and PIT-5L (linear rate). The month row of the form is copied
// into a one-record print data set (MemDrPIT5 / MemDrPIT5L, published to the
// templates as frxDBWDR205T / frxDBWDR205LT) together with the company's data
// and its revenue and costs of the year so far; the templates lay the record out
// in the position numbering of the paper form.
#include <string>

#include "platform/db/Value.h"
#include "platform/report/Template.h"
#include "taxfiles/Pit5.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::taxfiles {

// The print data set's name and the alias the templates read it by.
const char* Pit5PrintDataSetName(const Pit5Variant& v);  // "MemDrPIT5" / "MemDrPIT5L"
const char* Pit5PrintAlias(const Pit5Variant& v);        // "frxDBWDR205T" / "frxDBWDR205LT"

// Declares the print data set's fields on a closed dataset (PIT-5L: the subset it has).
void DefinePit5PrintFields(qz::data::ClientDataSet& print, const Pit5Variant& v);

// What the record takes from outside the month row.
struct Pit5PrintInput {
    int month = 0;                 // CurrentMonth
    std::string yearText;          // CurrentYearText
    std::string companyName, companyAddress, companyNip, taxOffice;  // NAZWAU, ADRESU, NIPU, URZSKCIT
    double companyRevenue = 0, companyCosts = 0;
};

// Appends and posts the one record to the open, empty print data set from the
// month dataset's current row (stored and calculated fields).
void FillPit5PrintRecord(qz::data::ClientDataSet& print, qz::data::ClientDataSet& row, const Pit5Variant& v,
                         const Pit5PrintInput& in);

// The company's result split into income and loss: a result of 0 or below is a loss.
struct IncomeLoss {
    double income = 0, loss = 0;
};
IncomeLoss SplitCompanyResult(double revenue, double costs);

// The report templates: frxRepPit5w1 (3 pages), frxRepPit5w1Upr (1 page),
// frxRepPit5_Lw1 (2 pages), frxRepPit5_Lw1Upr (1 page).
qz::report::ReportTemplate Pit5PrintTemplate(const Pit5Variant& v, bool simplified);

// The form's report variables (names compared regardless of letter case):
// NazwaUPar1, AdresUPar and NIPUPar from the working context's partner, and for
// PIT-5L StawkaPit5LPar, the linear rate. False for any other name.
bool Pit5ReportValue(const Pit5Variant& v, double linearRate, const std::string& name, qz::db::Value& value);

// The question's text before printing.
std::string Pit5PrintQuestion(const Pit5Variant& v);

}  // namespace qz::taxfiles
