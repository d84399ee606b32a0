#pragma once
// A company year for the account analysis tests: the data root, the company
// "FIRMA" with its 2019 year folder holding every declared table, the working
// context pointed at it (calendar fiscal year, working month May), and helpers
// that seed documents with their entries, accounts and synthetic accounts.
#include <string>
#include <vector>

#include "core/DataModule.h"
#include "support/TempFolder.h"

namespace qz::test {

struct Line {
    Line(std::string k1, std::string k2, double amount, std::string date = "", std::string description = "")
        : konto1(std::move(k1)), konto2(std::move(k2)), kwota(amount), data(std::move(date)),
          opis(std::move(description)) {}
    std::string konto1, konto2;
    double kwota;
    std::string data;  // empty: the document's date
    std::string opis;
};

class AnalysisYear {
public:
    AnalysisYear();
    ~AnalysisYear();

    TempFolder root;
    std::string rq, company, year;

    // A folder of another year with the declared year tables.
    std::string MakeYearFolder(int year);
    // A document with its entries (LP 1, 2, ...), SUMAD the sum of the amounts
    // unless given, in the year folder (or another).
    void Document(const std::string& dowod, const std::string& date, const std::vector<Line>& lines,
                  int ksiegn = 1, double sumad = -1, const std::string& folder = "");
    // Entries only (no header).
    void Orphan(const std::string& dowod, const std::string& date, const std::vector<Line>& lines,
                const std::string& folder = "");
    void Account(const std::string& symbol, const std::string& name, double stanwn = 0, double stanma = 0);
    void Synthetic(const std::string& symbol, const std::string& name);
    // The period and the mode.
    void Period(const std::string& from, const std::string& to, int month);
    qz::core::TDM& OpenChart();
    // The chart table's balances by symbol ("SYMBOL=STANWN/STANMA").
    std::vector<std::string> ChartBalances() const;

private:
    int nextId_ = 1;
    int nextNrlp_ = 1;
};

}  // namespace qz::test
