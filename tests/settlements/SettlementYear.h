/*
 * Adds settlement data to a document year and reads back what the code under test has stored. The
 * constructor removes the two settlement tables, so a test starts as in a new year and the code
 * under test has to create them. A test seeds accounts, register rows and entries first, runs the
 * settlement code, and then calls the readers. The readers open the tables anew on each call, so
 * they reflect the stored state and not a cached copy. Entry ids tie the two halves together: the
 * test chooses them and looks for them again in the settlement rows.
 */
#pragma once
// A company year for the settlement tests: documents with their register
// amounts, entries on settlement accounts, and readers of the settlement tables
// and the journal marks as stored.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"

namespace qz::test {

struct SettlementEntry {
    // The test picks the id itself, and it is stored both as IDNOTY and as LP. It must be unique,
    // since Entry looks a row up by it.
    int id;
    std::string dowod;
    std::string konto1, konto2;
    double kwota;
    // The same day that Register writes as the document date, so an entry agrees with its document
    // unless a test says otherwise.
    std::string data = "2019-05-10";
};

struct RegisterRow {
    std::string dowod;
    // Amounts not named stay 0, so a test states only those that matter to it.
    double net22 = 0, vat22 = 0, outsideNet = 0, outsideVat = 0;
    std::string salesType = "000";
    std::string dueDate = "2019-05-24";
};

// One shape serves both settlement tables. The idrozl field is read only for clearings and stays 0
// for transactions.
struct StoredRow {
    long long nrtrans = 0;
    bool checkrozl = false;
    std::string dowod, konto, terminpl;
    double wn = 0, ma = 0;
    long long idnoty = 0;
    long long idrozl = 0;
};

class SettlementYear : public DocumentYear {
public:
    SettlementYear() {
        // A new year: no settlement tables until the editor makes them.
        qz::db::Table::Delete(year, qz::core::files::Transactions);
        qz::db::Table::Delete(year, qz::core::files::Clearings);
        // The base constructor has already run, so these lines replace or complete values in the
        // shared context. The print date and today are fixed to the last day of May, which keeps
        // results independent of the real clock.
        auto& c = qz::core::Ctx();
        c.CompanyCaption = "FIRMA";
        c.PrintDate = "2019-05-31";
        c.CurrentMonthText = "05";
        c.TodayIso = "2019-05-31";
    }

    // The caller supplies nrlp, which goes into both NRLP and NRLPDATA. Nothing here checks that
    // it is free or that the amounts match the entries written by Entries.
    void Register(const RegisterRow& r, int nrlp) {
        qz::db::Table t;
        t.Open(year, qz::core::files::Register);
        t.Append();
        t.SetField("NRLP", qz::db::Value(std::int64_t(nrlp)));
        t.SetField("DOWOD", qz::db::Value(r.dowod));
        t.SetField("DATAD", qz::db::Value("2019-05-10"));
        t.SetField("DATAZ", qz::db::Value(r.dueDate));
        t.SetField("D1NETTO22", qz::db::Value(r.net22));
        t.SetField("D1VAT22", qz::db::Value(r.vat22));
        t.SetField("DSPOZOSN", qz::db::Value(r.outsideNet));
        t.SetField("DSPOZOSV", qz::db::Value(r.outsideVat));
        t.SetField("DSTRANSPOZ", qz::db::Value(r.salesType));
        t.SetField("NRLPDATA", qz::db::Value(std::int64_t(nrlp)));
        // The document is stored as posted, so it is not left out for that reason.
        t.SetField("KSIEGN", qz::db::Value(std::int64_t(1)));
        t.Post();
    }
    // All entries go in through one open table, each posted before the next is appended. No
    // register row is made, so a test that needs a header calls Register as well.
    void Entries(const std::vector<SettlementEntry>& entries) {
        qz::db::Table t;
        t.Open(year, qz::core::files::Entries);
        for (const auto& e : entries) {
            t.Append();
            t.SetField("IDNOTY", qz::db::Value(std::int64_t(e.id)));
            t.SetField("DOWOD", qz::db::Value(e.dowod));
            t.SetField("LP", qz::db::Value(std::int64_t(e.id)));
            t.SetField("DATA", qz::db::Value(e.data));
            t.SetField("KONTO1", qz::db::Value(e.konto1));
            t.SetField("KONTO2", qz::db::Value(e.konto2));
            t.SetField("KWOTA", qz::db::Value(e.kwota));
            // The text carries the id, for example Zapis 7, so a row can be recognised by its
            // description.
            t.SetField("OPIS", qz::db::Value("Zapis " + std::to_string(e.id)));
            t.Post();
        }
    }
    void Account(const std::string& symbol) { AddAccount(symbol, 0, 0); }

    std::vector<StoredRow> Transactions() const { return Rows(qz::core::files::Transactions, false); }
    std::vector<StoredRow> Clearings() const { return Rows(qz::core::files::Clearings, true); }
    // NRTRANS (null as nothing) and ROZRACH of an entry.
    qz::db::Value Mark(int id) const { return Entry(id, "NRTRANS"); }
    std::string Side(int id) const { return Entry(id, "ROZRACH").AsString(); }
    // An id that is not found gives an empty value, just as a field that was never filled may.
    // Mark and Side inherit this, so a mistyped id can look like an entry without a mark.
    qz::db::Value Entry(int id, const char* field) const {
        qz::db::Table t;
        t.Open(year, qz::core::files::Entries);
        if (!t.FindKey({qz::db::Value(std::int64_t(id))})) return {};
        return t.FieldByName(field);
    }
    // How many settlement rows (transactions and clearings) carry each entry.
    std::map<long long, int> Placements() const {
        // An entry found once among the transactions and once among the clearings counts 2. One
        // that is in neither has no key in the map at all, so a test should look for a missing key
        // and not for 0.
        std::map<long long, int> n;
        for (const auto& r : Transactions()) ++n[r.idnoty];
        for (const auto& r : Clearings()) ++n[r.idnoty];
        return n;
    }

private:
    std::vector<StoredRow> Rows(const char* file, bool clearings) const {
        std::vector<StoredRow> out;
        // The constructor deleted these tables, so a missing file is a normal state before the
        // code under test runs and reads as no rows.
        if (!qz::db::Table::Exists(year, file)) return out;
        qz::db::Table t;
        t.Open(year, file);
        for (t.First(); !t.Eof(); t.Next()) {
            StoredRow r;
            r.nrtrans = t.FieldByName("NRTRANS").AsInt();
            // Only the transactions have a row numbered 0 to pass over. Clearings are kept
            // whatever their number.
            if (!clearings && r.nrtrans == 0) continue;  // the header row
            r.checkrozl = t.FieldByName("CHECKROZL").AsBool();
            r.dowod = t.FieldByName("DOWOD").AsString();
            r.konto = t.FieldByName("KONTO").AsString();
            r.terminpl = t.FieldByName("TERMINPL").AsString();
            r.wn = t.FieldByName("KWOTAWN").AsDouble();
            r.ma = t.FieldByName("KWOTAMA").AsDouble();
            r.idnoty = t.FieldByName("IDNOTY").AsInt();
            if (clearings) r.idrozl = t.FieldByName("IDROZL").AsInt();
            out.push_back(r);
        }
        return out;
    }
};

}  // namespace qz::test
