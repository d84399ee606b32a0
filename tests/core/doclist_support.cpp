/*
 * Fills a prepared company year through the data module's datasets and reads it back for checking.
 * SetUp opens those datasets, so it has to come before the other methods, and TearDown closes
 * them. Add and Focus work through the shared register and leave its filter off, while Visible
 * reports whatever the register currently shows. The two Stored methods query the tables instead,
 * so they tell what was really applied.
 */
#include "doclist_support.h"

#include <algorithm>

#include "platform/db/Query.h"

namespace qz::test {

using qz::core::AppDataModule;
using qz::core::Ctx;

void DocListYear::SetUp() {
    qz::core::ResetContext();
    year.SetContext();
    auto& c = Ctx();
    // The month is held in three forms that must agree: 3, "03" and its name.
    c.CurrentMonth = 3;
    c.CurrentMonthText = "03";
    c.CurrentMonthName = qz::core::MonthName(3);
    c.CompanyShortName = "Firma testowa";
    c.DataEventsEnabled = true;
    AppDataModule().OpenYearDataSets(year.year);
}

void DocListYear::TearDown() { AppDataModule().CloseYearDataSets(); }

void DocListYear::Add(const std::vector<Doc>& docs, const std::vector<Entry>& entries) {
    auto& r = Reg();
    r.SetFiltered(false);
    for (const Doc& d : docs) {
        r.Append();
        r.FieldByName("NRLP").SetAsInteger(d.nrlp);
        r.FieldByName("DOWOD").SetAsString(d.dowod);
        r.FieldByName("DATAD").SetAsString(d.datad);
        r.FieldByName("NRLPDATA").SetAsInteger(d.nrlpdata);
        r.FieldByName("KSIEGN").SetAsInteger(d.ksiegn);
        r.FieldByName("KSIEG").SetAsString(d.ksieg);
        r.FieldByName("SUMAD").SetAsFloat(d.sumad);
        r.FieldByName("TEKST").SetAsString(d.tekst);
        r.FieldByName("DSYMBOLKL").SetAsString(d.kontrahent);
        r.FieldByName("DFAKTZ").SetAsString(d.faktura);
        r.FieldByName("DATAR").SetAsString(d.datar);
        r.FieldByName("D1NETTO22").SetAsFloat(d.netto22);
        r.FieldByName("D1VAT22").SetAsFloat(d.vat22);
        r.FieldByName("D1NETTO07").SetAsFloat(d.netto07);
        r.FieldByName("DSTRANSPOZ").SetAsString("000");
        r.Post();
    }
    int id = 1;
    for (const Entry& e : entries) {
        // An entry whose document is not in the register ends Add here, before either dataset is
        // applied.
        ASSERT_TRUE(r.Locate("DOWOD", {qz::db::Value(e.dowod)}));
        auto& n = Entries();
        n.Append();
        n.FieldByName("IDNOTY").SetAsInteger(id++);
        n.FieldByName("DOWOD").SetAsString(e.dowod);
        n.FieldByName("LP").SetAsInteger(e.lp);
        n.FieldByName("KONTO1").SetAsString(e.konto1);
        n.FieldByName("KONTO2").SetAsString(e.konto2);
        n.FieldByName("KWOTA").SetAsFloat(e.kwota);
        n.FieldByName("OPIS").SetAsString(e.opis);
        n.Post();
    }
    // The register goes first; if it fails, the entries are not applied.
    ASSERT_TRUE(r.ApplyUpdates(-1).Ok());
    ASSERT_TRUE(Entries().ApplyUpdates(-1).Ok());
}

std::vector<std::string> DocListYear::Visible() {
    std::vector<std::string> out;
    auto& r = Reg();
    // Rows count from 1, so three rows are read as 1, 2 and 3.
    for (int i = 1; i <= r.RecordCount(); ++i) out.push_back(r.ValueAt(i, r.FieldByName("DOWOD").Index()).AsString());
    return out;
}

std::int64_t DocListYear::StoredKsiegn(const std::string& dowod) {
    qz::db::Query q(year.year);
    q.SetSQL("SELECT KSIEGN FROM Rejestrqz WHERE DOWOD = ?");
    q.SetParam(0, qz::db::Value(dowod));
    q.Open();
    // -1 marks a document absent from the table, distinct from a stored KSIEGN of 0.
    return q.IsEmpty() ? -1 : q.FieldByName("KSIEGN").AsInt();
}

std::vector<std::pair<std::string, std::int64_t>> DocListYear::StoredJournalNumbers() {
    qz::db::Query q(year.year);
    q.SetSQL("SELECT DOWOD, NRLPDATA FROM Rejestrqz ORDER BY DOWOD");
    q.Open();
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (; !q.Eof(); q.Next()) out.emplace_back(q.FieldByName("DOWOD").AsString(), q.FieldByName("NRLPDATA").AsInt());
    return out;
}

void DocListYear::Focus(const std::string& dowod) {
    // With the filter left on, a document of another month could not be found.
    Reg().SetFiltered(false);
    ASSERT_TRUE(Reg().Locate("DOWOD", {qz::db::Value(dowod)}));
}

}  // namespace qz::test
