#pragma once
// A prepared company year with the data module's register and entries open,
// for the tests of the document list and its tools; documents are added
// through the datasets and applied to the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YearFolder.h"
#include "core/DataModule.h"
#include "core/WorkingContext.h"

namespace qz::test {

struct Doc {
    int nrlp = 0;
    std::string dowod;
    std::string datad;
    int nrlpdata = 0;
    int ksiegn = 1;
    std::string ksieg = "+";
    double sumad = 0;
    std::string tekst;
    std::string kontrahent;
    std::string faktura;
    std::string datar;
    double netto22 = 0, vat22 = 0, netto07 = 0;

    Doc(int nrlp_, std::string dowod_, std::string datad_, int nrlpdata_, int ksiegn_ = 1, std::string ksieg_ = "+",
        double sumad_ = 0, std::string tekst_ = {}, std::string kontrahent_ = {}, std::string faktura_ = {},
        std::string datar_ = {}, double netto22_ = 0, double vat22_ = 0, double netto07_ = 0)
        : nrlp(nrlp_), dowod(std::move(dowod_)), datad(std::move(datad_)), nrlpdata(nrlpdata_), ksiegn(ksiegn_),
          ksieg(std::move(ksieg_)), sumad(sumad_), tekst(std::move(tekst_)), kontrahent(std::move(kontrahent_)),
          faktura(std::move(faktura_)), datar(std::move(datar_)), netto22(netto22_), vat22(vat22_),
          netto07(netto07_) {}
};

struct Entry {
    std::string dowod;
    int lp = 1;
    std::string konto1, konto2;
    double kwota = 0;
    std::string opis;
};

class DocListYear : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    qz::data::ClientDataSet& Reg() { return qz::core::AppDataModule().cdsNotyRejT; }
    qz::data::ClientDataSet& Entries() { return qz::core::AppDataModule().cdsNotyT; }
    // Appends the documents (and entries) and applies them to the tables.
    void Add(const std::vector<Doc>& docs, const std::vector<Entry>& entries = {});
    // The DOWOD of every visible register row, in the register's order.
    std::vector<std::string> Visible();
    // KSIEGN of a document as its table holds it.
    std::int64_t StoredKsiegn(const std::string& dowod);
    // NRLPDATA of every document in the table, by DOWOD order.
    std::vector<std::pair<std::string, std::int64_t>> StoredJournalNumbers();
    // Positions the register on a document (the whole year shown).
    void Focus(const std::string& dowod);

    PreparedYear year;
};

}  // namespace qz::test
