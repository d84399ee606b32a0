/*
 * Builds the JPK_KR XML from the trial balance table and the year's booked documents, and copies
 * each record into a check dataset when the caller passes one. WriteJpkKrFile wraps a single
 * KrRun, whose Run streams the header, the accounts, the journal and the entries in that order as
 * they are read. The counts gathered on the way decide at the end whether the finished file takes
 * its final name. Amounts become whole grosze per record and the control sums are added in grosze,
 * so they agree with the written lines. A stop travels as RunStopped: Run discards the stream and
 * WriteJpkKrFile turns it into a warning. The trial balance has to be made beforehand for the same
 * period, because the account amounts come from it.
 */
#include "taxfiles/JpkKr.h"

// A JPK_KR run: the trial balance's accounts, the journal and its entries,
// streamed to the file as they are read, and the run's messages.

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/TableText.h"
#include "platform/os/Text.h"
#include "taxfiles/JpkQueries.h"

namespace qz::taxfiles {

using qz::core::JpkClean;
using qz::core::JpkFormKind;
using qz::core::JpkNumber;
using qz::core::JpkXmlEscape;
using qz::core::JpkXmlText;
using qz::core::MessageLines;
using qz::core::RoundAmount;
using qz::core::ShowWarning;

namespace {

constexpr const char* kKod = "JPK_KR";
// Read from the company data folder itself, while the synthetic accounts and the booked documents
// come from the year folder below it.
constexpr const char* kTrialFile = "Reja.db";
// The caption the trial balance gives the subtotal rows of an account group.
constexpr const char* kGroupCaption = " PODSUMA GRUPY : ";
// Stands in for the category name when the account's first three characters have no synthetic
// account, or one without a name.
constexpr const char* kNoSynthetic = "KONTO SYNTETYCZNE";

const std::string kRerun = std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod;

// The result stays a double in złoty. Accounts uses it for the range test and the check dataset,
// while the file takes integer grosze from GroszeOf.
double Grosze(double x) { return RoundAmount(-2, x); }

// Account symbols are compared for equality and used as map keys across several tables, so
// trailing padding in one of them must not make the same account look different. Leading blanks
// are kept.
std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Nothing but blanks (or control characters): the schema's text types refuse it.
bool Blank(const std::string& s) { return qz::core::JpkBlank(s); }

// A text element whose schema type needs at least one character: "BRAK" when
// the cleaned value is empty.
std::string TextOrBrak(const std::string& value) {
    // The blank test runs on the cleaned text: a value made up of characters that JpkClean removes
    // would pass a test on the raw text and still give an empty element.
    const std::string cleaned = JpkClean(value);
    return Blank(cleaned) ? std::string("BRAK") : JpkXmlEscape(cleaned);
}

// The document group is the number formed by the first two digits: "25/001" gives 25, "5/12" gives
// -1 because its second character is no digit. The casts are needed because isdigit is undefined
// for negative char values, which the bytes of Polish letters can be.
int GroupOf(const std::string& dowod) {
    if (dowod.size() < 2 || !std::isdigit(static_cast<unsigned char>(dowod[0])) ||
        !std::isdigit(static_cast<unsigned char>(dowod[1])))
        return -1;
    return (dowod[0] - '0') * 10 + (dowod[1] - '0');
}

// Ends a run without a file: the message is shown and the previous file stays
// (unless the new one took its name before a later step failed, which its text says).
struct RunStopped {
    // The type does not derive from std::exception, so a handler for that class lets it through;
    // WriteJpkKrFile catches it by its own type and shows these two as the title and body of the
    // warning.
    std::string caption, text;
    bool saysWhatIsLeft = false;  // the text itself says what the file names hold
};

// Added to the text of a stop in WriteJpkKrFile. It is left out when saysWhatIsLeft is set,
// because its claim that the previous file is unchanged may then be untrue.
const std::string kStopNote = "\r\rPlik JPK_KR nie został utworzony.\rPoprzedni plik o tej nazwie (jeżeli był) pozostał bez zmian.";

}  // namespace

// ---- Trial balance ---------------------------------------------------------------------------

std::vector<JpkKrTrialRow> ReadJpkKrTrialRows(const std::string& companyDataPath) {
    // A standard exception raised here, by the table or by the field check below, is caught in
    // Accounts and becomes a stop that names the table and its folder.
    qz::db::Table t;
    t.Open(companyDataPath, kTrialFile);
    const int konto = t.FieldIndex("KONTO"), tekst1 = t.FieldIndex("TEKST1"), tekst3 = t.FieldIndex("TEKST3");
    const int l1 = t.FieldIndex("LICZBA1"), l2 = t.FieldIndex("LICZBA2"), l3 = t.FieldIndex("LICZBA3"),
              l4 = t.FieldIndex("LICZBA4");
    // Must come before the scan: a missing field has a negative index, which the cast to size_t in
    // "at" would turn into a huge position with no range check.
    if (konto < 0 || tekst1 < 0 || tekst3 < 0 || l1 < 0 || l2 < 0 || l3 < 0 || l4 < 0)
        throw qz::db::DbError("Zbiór " + std::string(kTrialFile) + " nie ma pól zestawienia obrotów i sald.");
    std::vector<JpkKrTrialRow> rows;
    auto at = [](const std::vector<qz::db::Value>& v, int i) { return v[static_cast<std::size_t>(i)]; };
    // Rows are kept in table order. CollectJpkKrAccounts depends on it, as it recognises an
    // account by its consecutive rows.
    t.ForEachRow([&](const std::vector<qz::db::Value>& v) {
        JpkKrTrialRow r;
        r.konto = at(v, konto).AsString();
        r.tekst1 = at(v, tekst1).AsString();
        r.tekst3 = at(v, tekst3).AsString();
        r.liczba1 = at(v, l1).AsDouble();
        r.liczba2 = at(v, l2).AsDouble();
        r.liczba3 = at(v, l3).AsDouble();
        r.liczba4 = at(v, l4).AsDouble();
        rows.push_back(std::move(r));
    });
    return rows;
}

// One pass over the rows, where a block is a run of rows with the same symbol. Rows "101 B.O.",
// "101 B.Z.", "201-1 B.O.", "201-1 B.Z.", "201 MIESIĄC", "201 SYNT.B.Z." give two accounts, 101
// and 201-1: the last row finishes the block of 201, which has three characters and no "B.Z." of
// its own, so it is dropped.
std::vector<JpkKrAccount> CollectJpkKrAccounts(const std::vector<JpkKrTrialRow>& rows) {
    // A search with rfind from position 0 can match at the very start alone, so this is a "starts
    // with" test and whatever follows the caption is ignored.
    auto groupRow = [](const JpkKrTrialRow& r) {
        return r.tekst1.rfind(kGroupCaption, 0) == 0 || r.tekst3 == "SYNT.B.Z.";
    };
    // A three-character symbol names both an account posted to directly and the
    // synthetic account over it. Its own block always ends in its own closing row
    // "B.Z."; the synthetic block (after the accounts under it, or right after the
    // own block) ends in "SYNT.B.Z." or, when its balance is nil, in no closing row
    // at all. So a three-character block is taken only when it ends in "B.Z.",
    // whether or not longer accounts lie under it.
    std::vector<JpkKrAccount> accounts;
    // "open" means a block is being gathered, "closed" that its "B.Z." row was read, "three" that
    // its symbol has three characters. They describe "current" and are cleared together in finish.
    bool open = false, closed = false, three = false;
    JpkKrAccount current;
    // A longer account is kept even if no "B.Z." row was read for it. With no block open the call
    // changes nothing, so it can be made at each possible end of a block.
    auto finish = [&] {
        if (open && (!three || closed)) accounts.push_back(current);
        open = closed = three = false;
    };
    for (const auto& r : rows) {
        const std::string konto = TrimRight(r.konto);
        // A symbol of fewer than three characters, the empty one included, is treated like a group
        // row: it ends the open block and gives no account.
        const std::size_t length = qz::os::CharCount(konto);
        if (length < 3 || groupRow(r)) {
            // Rows of a group or a synthetic closing row: another owner's block begins.
            finish();
            continue;
        }
        // A new account, or a second run of the same one after its closing row.
        if (open && (konto != current.konto || closed)) finish();
        if (!open) {
            // Starting from a fresh value matters because the branches below set just the amounts
            // their row carries. Without it an account lacking a "Pocz.m-ca" row would inherit
            // those amounts from the account before it.
            current = JpkKrAccount{};
            current.konto = konto;
            open = true;
            three = length == 3;
        }
        // Every summary row carries the account's name; a row without one (the
        // ledger's balance rows) keeps the name already read.
        if (!r.tekst1.empty() || current.name.empty()) current.name = r.tekst1;
        // Counted per row, and Accounts shows one warning for each: a block with "(2)" in three
        // rows brings up three warnings.
        if (r.tekst1 == "(2)") ++current.placeholderNameRows;
        // TEKST3 says which pair of amounts the row carries; a row with another text can still
        // supply the name but no amounts. If a kind repeats within a block, the later row wins.
        if (r.tekst3 == "B.O.") {
            current.openingDebit = r.liczba1;
            current.openingCredit = r.liczba2;
        } else if (r.tekst3 == "Pocz.m-ca") {
            current.beforeDebit = r.liczba1;
            current.beforeCredit = r.liczba2;
        } else if (r.tekst3 == "MIESIĄC") {
            current.periodDebit = r.liczba1;
            current.periodCredit = r.liczba2;
        } else if (r.tekst3 == "B.Z.") {
            // The closing row is the one kind that uses all four numbers: turnovers up to the
            // period's end in the first two, closing balance sides in the last two.
            current.totalDebit = r.liczba1;
            current.totalCredit = r.liczba2;
            current.closingDebit = r.liczba3;
            current.closingCredit = r.liczba4;
            closed = true;
            // Ends the account's own block on the spot, so that a synthetic block of the same
            // symbol starts with "closed" cleared. "101 B.O.", "101 B.Z.", "101 MIESIĄC", "101
            // SYNT.B.Z." therefore give a single account 101, with the amounts of its own block.
            if (three) finish();
        }
    }
    // The last block has no later row to end it.
    finish();
    return accounts;
}

// ---- Rules of a record -------------------------------------------------------------------------

std::string JpkKrGroupName(const std::string& account) {
    // Indexed by the account's first digit, so the order is fixed: "201-5" takes entry 2,
    // "ROZRACHUNKI I ROSZCZENIA". Digit 9 gives "BRAK", the same as a symbol that does not begin
    // with a digit.
    static const char* const kNames[10] = {
        "MAJĄTEK TRWAŁY",
        "ŚRODKI PIENIĘŻNE I RACHUNKI BANKOWE",
        "ROZRACHUNKI I ROSZCZENIA",
        "MATERIAŁY I TOWARY",
        "KOSZTY WG RODZAJÓW I ICH ROZLICZENIE",
        "KOSZTY WG TYPÓW DZIAŁALNOŚCI I ICH ROZLICZENIE",
        "PRODUKTY I ROZLICZENIA MIĘDZYOKRESOWE",
        "PRZYCHODY I KOSZTY ZWIĄZANE Z ICH OSIĄGNIĘCIEM",
        "KAPITAŁY (FUNDUSZE), FUNDUSZE SPECJALNE REZERWY I WYNIK FINANSOWY",
        "BRAK"};
    if (account.empty() || account[0] < '0' || account[0] > '9') return "BRAK";
    return kNames[account[0] - '0'];
}

std::string JpkKrAccountType(const std::string& account, const std::string& receivables, const std::string& payables) {
    // The test for an empty prefix is essential: an empty string is found at position 0 of any
    // text, so an unset prefix would mark every account as "rozliczeniowe". With receivables
    // "200", account "200-15" is marked and "201-1" is not.
    auto under = [&](const std::string& prefix) { return !prefix.empty() && account.rfind(prefix, 0) == 0; };
    return under(receivables) || under(payables) ? "bilansowe, rozliczeniowe" : "bilansowe";
}

// Joins the first two characters of the number with the name of its group; the names carry their
// own leading space. "10/0001" gives "10 Sprzedaż". A group not listed, such as 50, gives "50 PK",
// and so does a number without two leading digits: GroupOf returns -1, which is no key of the map.
std::string JpkKrDocumentKind(const std::string& dowod) {
    static const std::map<int, const char*> kKinds = {
        {0, " BO"},
        {10, " Sprzedaż"},
        {11, " Sprzedaż-korekta"},
        {12, " Sprzedaż marża-imp"},
        {13, " VAT-27 Sprzedaż OO"},
        {14, " VAT-UE Transakcje wewnątrzwspólnotowe"},
        {15, " VAT-7 ZD korekta sprzedaży"},
        {20, " Zakup"},
        {21, " Zakup-korekta"},
        {22, " Zakup-50% paliwo"},
        {23, " Zakup-współcz.proporcji"},
        {25, " Zakup środków trwałych"},
        {26, " Zakup środków trwałych-50% sam.os."},
        {27, " Zakup środk.trw.-współcz.proporcji"},
        {30, " BANK"},
        {40, " PK"},
        {60, " KASA"}};
    const auto it = kKinds.find(GroupOf(dowod));
    return dowod.substr(0, 2) + (it == kKinds.end() ? " PK" : it->second);
}

// Groups 1 to 29 take DATAR when it is filled, so "20/15" gets it. Group 0, groups from 30 up and
// numbers without a group take DATAD, which is also the fallback for a blank DATAR.
std::string JpkKrOperationDate(const std::string& dowod, const std::string& datar, const std::string& datad) {
    const int group = GroupOf(dowod);
    if (group >= 1 && group <= 29 && !Blank(datar)) return datar;
    return datad;
}

// ---- Check dataset -------------------------------------------------------------------------------

void DefineMemRejKr(qz::data::ClientDataSet& ds) {
    using qz::data::DataType;
    // Any earlier definition is dropped first, so the field list is the same whether the dataset
    // is new or was used before.
    ds.Close();
    ds.ClearFields();
    auto money = [](qz::data::Field& f) {
        // Changes just the displayed text; the stored value stays a number. A null shows as empty,
        // not as zero, which matters because a record fills the amounts of its own kind and leaves
        // the rest. Leading blanks of the grouped text are stripped.
        f.OnGetText = [](const qz::data::Field& v) -> std::string {
            if (v.IsNull()) return {};
            std::string t = qz::core::FormatAmountGrouped(v.AsFloat());
            return t.erase(0, t.find_first_not_of(' '));
        };
    };
    // Numbered by the dataset itself, which is why a run has no MemField for it.
    ds.AddField("ID", DataType::AutoInc).SetDisplayLabel("ID");
    // Tells which kind of record the row holds: 1 an account, 2 a journal document, 3 an entry.
    // The three kinds share this one flat layout.
    ds.AddField("Grupa", DataType::Integer).SetDisplayLabel("Grupa");
    ds.AddField("Lp", DataType::Integer).SetDisplayLabel("Lp-Konta");
    // The widths of the text fields are repeated in the Set calls of KrRun, which cut the text to
    // them; a width changed here has to be changed there too.
    ds.AddField("KodKonta", DataType::String, 20).SetDisplayLabel("Konto");
    ds.AddField("OpisKonta", DataType::String, 80).SetDisplayLabel("Nazwa konta");
    ds.AddField("TypKonta", DataType::String, 30).SetDisplayLabel("Typ konta");
    ds.AddField("KodZespolu", DataType::String, 1).SetDisplayLabel("Zesp.");
    ds.AddField("OpisZespolu", DataType::String, 50).SetDisplayLabel("Opis zespołu");
    ds.AddField("KodKategorii", DataType::String, 3).SetDisplayLabel("Kat.");
    ds.AddField("OpisKategorii", DataType::String, 50).SetDisplayLabel("Opis kategorii");
    const std::pair<const char*, const char*> balances[] = {
        {"BOWn", "B.O. Winien"},      {"BOMa", "B.O. Ma"},         {"ObrWn", "Obroty Winien"},
        {"ObrMA", "Obroty Ma"},       {"ObrNarWN", "Obroty narast. Winien"}, {"ObrNarMA", "Obroty narast. Ma"},
        {"SalWN", "Saldo Winien"},    {"SalMA", "Saldo Ma"}};
    // A run finds these fields by name, so their place in this list sets just the column order of
    // the dataset.
    for (const auto& [name, label] : balances) {
        auto& f = ds.AddField(name, DataType::Float);
        f.SetDisplayLabel(label);
        money(f);
    }
    ds.AddField("LpZ", DataType::Integer).SetDisplayLabel("Lp-Dziennika");
    ds.AddField("NrZapisuDz", DataType::Integer).SetDisplayLabel("Nr zapisu dziennika");
    ds.AddField("RDOWOD", DataType::String, 15).SetDisplayLabel("Dowód księg.");
    ds.AddField("RodzDow", DataType::String, 50).SetDisplayLabel("Rodzaj dowodu");
    ds.AddField("RDATAR", DataType::String, 10).SetDisplayLabel("Data operacji");
    ds.AddField("RDATAD", DataType::String, 10).SetDisplayLabel("Data dowodu");
    ds.AddField("RDATAZ", DataType::String, 10).SetDisplayLabel("Data księgowania");
    ds.AddField("KodOper", DataType::String, 5).SetDisplayLabel("Operator");
    ds.AddField("RTEKST", DataType::String, 60).SetDisplayLabel("Opis operacji");
    { auto& f = ds.AddField("KwotaOper", DataType::Float); f.SetDisplayLabel("Kwota operacji"); money(f); }
    ds.AddField("Lp3", DataType::Integer).SetDisplayLabel("Lp-Dekretu");
    ds.AddField("LpZapisu", DataType::Integer).SetDisplayLabel("Lp zapisu");
    ds.AddField("NrZapisu", DataType::Integer).SetDisplayLabel("Nr zapisu");
    ds.AddField("DowodDekr", DataType::String, 15).SetDisplayLabel("Dowód dekretu");
    ds.AddField("DataDekr", DataType::String, 10).SetDisplayLabel("Data dekretu");
    ds.AddField("KontoWN", DataType::String, 20).SetDisplayLabel("Konto Winien");
    { auto& f = ds.AddField("KwotaWN", DataType::Float); f.SetDisplayLabel("Kwota Winien"); money(f); }
    ds.AddField("OpisWN", DataType::String, 80).SetDisplayLabel("Opis Winien");
    ds.AddField("KontoMA", DataType::String, 20).SetDisplayLabel("Konto Ma");
    { auto& f = ds.AddField("KwotaMA", DataType::Float); f.SetDisplayLabel("Kwota Ma"); money(f); }
    ds.AddField("OpisMA", DataType::String, 80).SetDisplayLabel("Opis Ma");
}

// ---- A run ---------------------------------------------------------------------------------------

namespace {

// A text cut to a check-dataset field's width.
std::string Cut(const std::string& s, int width) {
    // Width is compared in characters as CharCount counts them, not in bytes, so Polish letters
    // are not split. The cut text goes to the check dataset alone; the file gets the full text.
    return qz::os::CharCount(s) <= static_cast<std::size_t>(width) ? s : qz::os::LeftChars(s, static_cast<std::size_t>(width));
}

// The fields of MemRejKR a run fills, looked up once per run.
enum MemField {
    // The order must match kMemFieldNames entry by entry. The eight balances from mBOWn to mSalMA
    // must also stay together in the order of kTags, because Accounts addresses them as mBOWn + i.
    mGrupa, mLp, mKodKonta, mOpisKonta, mTypKonta, mKodZespolu, mOpisZespolu, mKodKategorii, mOpisKategorii,
    mBOWn, mBOMa, mObrWn, mObrMA, mObrNarWN, mObrNarMA, mSalWN, mSalMA,
    mLpZ, mNrZapisuDz, mRDOWOD, mRodzDow, mRDATAR, mRDATAD, mRDATAZ, mKodOper, mRTEKST, mKwotaOper,
    mLp3, mLpZapisu, mNrZapisu, mDowodDekr, mDataDekr, mKontoWN, mKwotaWN, mOpisWN, mKontoMA, mKwotaMA, mOpisMA,
    mFieldCount
};
// Sized by mFieldCount, so a surplus name does not compile. A name too few does compile and leaves
// a null pointer at the end, which Run would pass to FieldByName.
constexpr const char* kMemFieldNames[mFieldCount] = {
    "Grupa", "Lp", "KodKonta", "OpisKonta", "TypKonta", "KodZespolu", "OpisZespolu", "KodKategorii", "OpisKategorii",
    "BOWn", "BOMa", "ObrWn", "ObrMA", "ObrNarWN", "ObrNarMA", "SalWN", "SalMA",
    "LpZ", "NrZapisuDz", "RDOWOD", "RodzDow", "RDATAR", "RDATAD", "RDATAZ", "KodOper", "RTEKST", "KwotaOper",
    "Lp3", "LpZapisu", "NrZapisu", "DowodDekr", "DataDekr", "KontoWN", "KwotaWN", "OpisWN", "KontoMA", "KwotaMA", "OpisMA"};

// Holds the state of one run. The counts and sums start at zero and are not reset, so an object
// serves a single call of Run.
class KrRun {
public:
    // Neither argument is copied or owned: both must outlive the object. A null "mem" means a run
    // without a check dataset.
    KrRun(const JpkKrInput& in, qz::data::ClientDataSet* mem) : in_(in), mem_(mem) {}
    // WriteJpkKrFile: the header, the body, the closing tests and the file put in place.
    JpkKrOutcome Run();

private:
    // The folder name is the year followed directly by the suffix: year 2024 with suffix "x" gives
    // "2024x" under the company data folder.
    std::string YearFolder() const {
        return qz::os::JoinPath(in_.companyDataPath, std::to_string(in_.currentYear) + in_.yearSuffix);
    }
    // The three parts after Podmiot1: ZOiS, Dziennik with DziennikCtrl, KontoZapis
    // with KontoZapisCtrl; leaves the three counts in out_.
    void WriteJpkKrBody();
    void Accounts();
    void Journal(qz::db::Query& q);
    void Entries(qz::db::Query& q);
    // The period's entries the file writes, summed per account in grosze (debit, credit).
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> PeriodEntryGrosze();
    std::string SyntheticDescription(const std::string& account);

    // The setters do nothing without a dataset, when the field pointers are null, so the code that
    // fills records needs no test of its own.
    void Set(MemField f, const std::string& text, int width) {
        if (mem_) fields_[f]->SetAsString(Cut(text, width));
    }
    void Set(MemField f, double value) {
        if (mem_) fields_[f]->SetAsFloat(value);
    }
    void SetInt(MemField f, long long value) {
        if (mem_) fields_[f]->SetAsInteger(static_cast<std::int64_t>(value));
    }
    // Begin and End bracket one record: the Set calls between them fill the record appended here,
    // and it is stored by the Post in End.
    void Begin(int grupa) {
        if (!mem_) return;
        mem_->Append();
        fields_[mGrupa]->SetAsInteger(grupa);
    }
    void End() {
        if (mem_) mem_->Post();
    }
    // Refuses the run: an amount the schema's amount type cannot hold.
    [[noreturn]] void Beyond(const std::string& place, const std::string& field, double value) {
        // Throws instead of returning, so code after a range test can rely on the amount fitting.
        throw RunStopped{"Uwaga - błąd !", qz::core::JpkAmountBeyondText(JpkFormKind::Kr, place, field, value)};
    }
    // Adds to a control sum; a sum beyond the schema refuses the run, naming where it grew past it.
    void AddTo(std::int64_t& sum, std::int64_t grosze, const std::string& place, const std::string& field,
               double shown) {
        // "shown" serves the message alone. Callers work it out from the sum before this addition,
        // in złoty, so it names the total that would have been reached.
        if (!qz::core::JpkAddGrosze(sum, grosze)) Beyond(place, field, shown);
    }

    const JpkKrInput& in_;
    qz::data::ClientDataSet* mem_;
    // Filled by Run once the dataset is open and null until then. The pointers belong to the
    // dataset, so its fields must not be redefined during a run.
    qz::data::Field* fields_[mFieldCount] = {};
    // Points to a local stream of Run, which clears it on both the normal and the failing way out.
    qz::core::JpkFileStream* file_ = nullptr;
    std::map<std::string, std::string> synthetic_;
    // A flag of its own rather than a test for an empty map, so that a missing or empty table is
    // not looked up again for each account.
    bool syntheticLoaded_ = false;
    // The sums of the form and of the control sections, in grosze.
    std::int64_t turnoverDebit_ = 0, turnoverCredit_ = 0, documentSum_ = 0, entryDebit_ = 0, entryCredit_ = 0;
    JpkKrOutcome out_;
};

// Looks up the account's first three characters among the synthetic accounts, which are read on
// the first call. It falls back to kNoSynthetic with a warning. The warning comes per account, so
// two accounts under the same missing synthetic account bring it up twice.
std::string KrRun::SyntheticDescription(const std::string& account) {
    if (!syntheticLoaded_) {
        // Set before the reading is tried. If the table or one of its fields is missing, the map
        // stays empty and each account gets the "missing" warning, but the run goes on.
        syntheticLoaded_ = true;
        if (qz::db::Table::Exists(YearFolder(), qz::core::files::SyntheticAccounts)) {
            qz::db::Table t;
            t.Open(YearFolder(), qz::core::files::SyntheticAccounts);
            const int sym = t.FieldIndex("SSYMBOL"), name = t.FieldIndex("SNAZWA");
            if (sym >= 0 && name >= 0)
                t.ForEachRow([&](const std::vector<qz::db::Value>& v) {
                    // When a symbol occurs twice, the later row's name replaces the earlier one.
                    synthetic_[TrimRight(v[static_cast<std::size_t>(sym)].AsString())] =
                        v[static_cast<std::size_t>(name)].AsString();
                });
        }
    }
    // Account "201-15" is looked up as "201". Trimming matches the trimmed keys of the map.
    const std::string three = qz::os::LeftChars(account, 3);
    const auto it = synthetic_.find(TrimRight(three));
    const std::string afterNote = "Program wstawi w polu OpisKategorii - \"" + std::string(kNoSynthetic) + "\"";
    if (it == synthetic_.end()) {
        ShowWarning("Uwaga - brak konta SYNTETYCZNEGO !",
                    MessageLines({"Brak konta SYNTETYCZNEGO : " + three, "", afterNote, "",
                                  "- Zakończ pracę tego modułu", "- Plan kont -> Konta syntetyczne ",
                                  "- Dodaj konto syntetyczne : " + three,
                                  "- Uzupełnij brakującą nazwę konta SYNTETYCZNEGO.", "", kRerun}));
        return kNoSynthetic;
    }
    // Here the synthetic account exists but its name cleans to nothing, so the advice is to fill
    // in the name instead of adding an account.
    if (Blank(JpkClean(it->second))) {
        ShowWarning("Uwaga - brak konta SYNTETYCZNEGO !",
                    MessageLines({"Brak nazwy konta SYNTETYCZNEGO : " + three, "", afterNote, "",
                                  "- Zakończ pracę tego modułu", "- Plan kont -> Konta syntetyczne ",
                                  "- Uzupełnij brakującą nazwę konta SYNTETYCZNEGO : " + three, kRerun}));
        return kNoSynthetic;
    }
    return it->second;
}

namespace {

// An amount of the trial balance that a double holds to the grosz: below 2^53 grosze.
bool HeldToTheGrosz(double zl) { return std::fabs(zl) < 9007199254740992.0 / 100; }

// The whole grosze of the trial balance's amounts of one account (BO, period,
// turnovers up to the period's end, closing sides). A turnover past 2^53 grosze
// (about 9*10^13 zł) is no longer held to the grosz by the trial balance's double:
// when the period's own entries (those the file writes) sum to the same amount as
// far as the double tells, their exact sum stands in for it, and the turnovers and
// closing sides are added up from the parts in grosze.
struct AccountGrosze {
    // In the order of kTags: 0 and 1 opening, 2 and 3 period, 4 and 5 turnovers up to the period's
    // end, 6 and 7 closing. Even positions are debit, odd ones credit.
    std::int64_t v[8] = {};
};

// Starts from the rounded trial balance amounts and replaces them step by step, as long as the
// entries bear them out; a failed test returns what has been settled so far. "periodEntries" is
// null when no entries were summed or the account has none, and the rounded amounts then stand.
AccountGrosze GroszeOf(const JpkKrAccount& a, const std::pair<std::int64_t, std::int64_t>* periodEntries) {
    AccountGrosze g;
    const double amounts[8] = {a.openingDebit, a.openingCredit, a.periodDebit, a.periodCredit,
                               a.totalDebit,   a.totalCredit,   a.closingDebit, a.closingCredit};
    for (int i = 0; i < 8; ++i) g.v[i] = qz::core::JpkGrosze(amounts[i]);
    bool all = true;
    for (double x : amounts) all = all && HeldToTheGrosz(x);
    // When the eight written amounts are held to the grosz, rounding already gives the exact
    // figures and the entries are not consulted, even if they were summed for another account.
    if (all || !periodEntries) return g;
    // The entries agree with the trial balance's period when they round to its
    // double within a few units of its last place.
    auto agrees = [](std::int64_t grosze, double zl) {
        // The distance from nextafter is the gap between neighbouring doubles at that size. Near
        // 10^14 zł the gap is 0.015625, so the tolerance is 4 * 0.015625 + 0.005 = 0.0675 zł. For
        // small amounts the half grosz is what counts.
        const double exact = double(grosze) / 100;
        return std::fabs(exact - zl) <= 4 * (std::nextafter(std::fabs(zl), INFINITY) - std::fabs(zl)) + 0.005;
    };
    // The opening balance and the turnovers before the period have no entries to replace them and
    // go into the new totals as they are, so they must be exact themselves.
    if (!HeldToTheGrosz(a.openingDebit) || !HeldToTheGrosz(a.openingCredit) || !HeldToTheGrosz(a.beforeDebit) ||
        !HeldToTheGrosz(a.beforeCredit) || !agrees(periodEntries->first, a.periodDebit) ||
        !agrees(periodEntries->second, a.periodCredit))
        return g;
    g.v[2] = periodEntries->first;
    g.v[3] = periodEntries->second;
    // Total = opening + before the period + period. An opening debit of 100.00 zł, nothing before
    // the period and entries of 9007199254740993 grosze give 10000 + 0 + 9007199254740993 =
    // 9007199254750993 grosze.
    const std::int64_t totalDebit = g.v[0] + qz::core::JpkGrosze(a.beforeDebit) + g.v[2];
    const std::int64_t totalCredit = g.v[1] + qz::core::JpkGrosze(a.beforeCredit) + g.v[3];
    // If the totals do not match the trial balance, the exact period sums set above stay, while
    // the totals and closing sides keep their rounded values.
    if (!agrees(totalDebit, a.totalDebit) || !agrees(totalCredit, a.totalCredit)) return g;
    g.v[4] = totalDebit;
    g.v[5] = totalCredit;
    // The closing balance stands on one side: debit 500 and credit 300 give 200 and 0, and equal
    // totals give 0 on both sides.
    g.v[6] = totalDebit > totalCredit ? totalDebit - totalCredit : 0;
    g.v[7] = totalCredit > totalDebit ? totalCredit - totalDebit : 0;
    return g;
}

}  // namespace

std::map<std::string, std::pair<std::int64_t, std::int64_t>> KrRun::PeriodEntryGrosze() {
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> sums;
    qz::db::Query qryRej, qryNoty;
    // Must stay the same as the scope in WriteJpkKrBody.
    const JpkQueryScope scope{YearFolder(), "00", "99", in_.dateFrom, in_.dateTo};
    // On failure the empty map makes GroszeOf keep the rounded amounts for all accounts.
    if (!PrepareJpkQueries(JpkFormKind::Kr, in_.zprogramu, scope, qryRej, &qryNoty)) return sums;
    qryNoty.ForEachRow([&](const qz::db::StreamRow& row) {
        const double kwota = row.Real(keKwota);
        // The zero limit is the one Entries uses. An amount the schema cannot hold is passed over
        // without a message because Entries refuses the run when it reaches that row.
        if (std::fabs(kwota) <= 0.001 || !qz::core::JpkAmountFits(kwota)) return;
        const std::int64_t grosze = qz::core::JpkGrosze(kwota);
        const std::string debit = TrimRight(std::string(row.Text(keKonto1)));
        const std::string credit = TrimRight(std::string(row.Text(keKonto2)));
        // A blank side belongs to no account and adds nothing. The trimmed symbol matches the
        // trimmed "konto" that Accounts searches with.
        if (!Blank(debit)) sums[debit].first += grosze;
        if (!Blank(credit)) sums[credit].second += grosze;
    });
    return sums;
}

// Goes through the accounts of the trial balance and, for each one, warns about a missing name,
// tests the amounts, adds the turnovers, fills a record of kind 1 and writes a ZOiS element.
// Missing names get a replacement and do not stop the run; an amount out of range does.
void KrRun::Accounts() {
    std::vector<JpkKrTrialRow> rows;
    try {
        rows = ReadJpkKrTrialRows(in_.companyDataPath);
    } catch (const std::exception& e) {
        throw RunStopped{"Uwaga !", MessageLines({e.what(), "", "Brak lub uszkodzony zbiór " + std::string(kTrialFile),
                                                  "w lokalizacji : " + in_.companyDataPath, "",
                                                  "- Uruchom ponownie wydruk 154- Zestawienie Obrotów i Sald"})};
    }
    // The order is shared with "amounts" below, with AccountGrosze and with the balance fields of
    // MemField; all of them are walked with the same index.
    static const char* const kTags[8] = {"BilansOtwarciaWinien", "BilansOtwarciaMa", "ObrotyWinien",
                                         "ObrotyMa",             "ObrotyWinienNarast", "ObrotyMaNarast",
                                         "SaldoWinien",          "SaldoMa"};
    qz::core::JpkFileStream& f = *file_;
    const std::vector<JpkKrAccount> accounts = CollectJpkKrAccounts(rows);
    // Only a turnover past what a double holds to the grosz asks for the period's entries.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> periodEntries;
    for (const JpkKrAccount& a : accounts)
        if (!HeldToTheGrosz(a.totalDebit) || !HeldToTheGrosz(a.totalCredit) || !HeldToTheGrosz(a.periodDebit) ||
            !HeldToTheGrosz(a.periodCredit)) {
            // A single pass sums the entries of all accounts, so the first account that needs them
            // settles the matter.
            periodEntries = PeriodEntryGrosze();
            break;
        }
    for (const JpkKrAccount& a : accounts) {
        const std::string nameWarning = "Uwaga - brak nazwy konta ANALITYCZNEGO !";
        const std::string nameText =
            MessageLines({"Nazwa konta : " + qz::os::WithoutControlCharacters(a.name) + " błędna dla konta : " + a.konto, "",
                          "- Zakończ pracę tego modułu", "- Plan kont",
                          "- Uzupełnij brakującą nazwę konta ANALITYCZNEGO.", "", kRerun});
        for (int i = 0; i < a.placeholderNameRows; ++i) ShowWarning(nameWarning, nameText);
        // A name the schema would refuse (none at all) is reported the same way.
        if (a.placeholderNameRows == 0 && Blank(JpkClean(a.name))) ShowWarning(nameWarning, nameText);

        const std::string type = JpkKrAccountType(a.konto, in_.receivablesPrefix, in_.payablesPrefix);
        const std::string groupCode = qz::os::LeftChars(a.konto, 1);
        const std::string groupName = JpkKrGroupName(a.konto);
        const std::string category = qz::os::LeftChars(a.konto, 3);
        const std::string categoryName = SyntheticDescription(a.konto);
        const double amounts[8] = {Grosze(a.openingDebit), Grosze(a.openingCredit), Grosze(a.periodDebit),
                                   Grosze(a.periodCredit), Grosze(a.totalDebit),    Grosze(a.totalCredit),
                                   Grosze(a.closingDebit), Grosze(a.closingCredit)};
        // Tested before GroszeOf and before anything is counted, so that integer grosze are made
        // just from amounts within the schema's range and the message can name the account and the
        // field.
        for (int i = 0; i < 8; ++i)
            if (!qz::core::JpkAmountFits(amounts[i])) Beyond("Konto : " + a.konto, kTags[i], amounts[i]);
        const auto entries = periodEntries.find(a.konto);
        const AccountGrosze g = GroszeOf(a, entries == periodEntries.end() ? nullptr : &entries->second);
        ++out_.accounts;
        // These two sums go to the outcome returned to the caller; the ZOiS part writes no control
        // section with them.
        AddTo(turnoverDebit_, g.v[4], "Konto : " + a.konto, "ObrotyWinienNarast", turnoverDebit_ / 100.0 + a.totalDebit);
        AddTo(turnoverCredit_, g.v[5], "Konto : " + a.konto, "ObrotyMaNarast", turnoverCredit_ / 100.0 + a.totalCredit);

        Begin(1);
        SetInt(mLp, out_.accounts);
        Set(mKodKonta, a.konto, 20);
        Set(mOpisKonta, a.name, 80);
        Set(mTypKonta, type, 30);
        Set(mKodZespolu, groupCode, 1);
        Set(mOpisZespolu, groupName, 50);
        Set(mKodKategorii, category, 3);
        Set(mOpisKategorii, categoryName, 50);
        // The dataset takes the trial balance's doubles, as a Float field could not hold the exact
        // figure of a very large turnover. The file takes the grosze in "g".
        for (int i = 0; i < 8; ++i) Set(static_cast<MemField>(mBOWn + i), amounts[i]);
        End();

        f.Line("<ZOiS typ=\"G\">");
        f.Element("KodKonta", JpkXmlEscape(a.konto));
        f.Element("OpisKonta", TextOrBrak(a.name));
        // Type and group name are texts made by the program and cannot be blank, so they skip the
        // "BRAK" replacement that values from the tables go through.
        f.Element("TypKonta", JpkXmlText(type));
        f.Element("KodZespolu", TextOrBrak(groupCode));
        f.Element("OpisZespolu", JpkXmlText(groupName));
        f.Element("KodKategorii", TextOrBrak(category));
        f.Element("OpisKategorii", TextOrBrak(categoryName));
        for (int i = 0; i < 8; ++i) f.Element(kTags[i], qz::core::JpkGroszeNumber(g.v[i]));
        f.Line("</ZOiS>");
    }
}

// Writes a Dziennik element for each row, in the order the query delivers. LpZapisuDziennika is a
// running number counted here from 1, while NrZapisuDziennika is the number stored with the
// document.
void KrRun::Journal(qz::db::Query& q) {
    auto& c = qz::core::Ctx();
    qz::core::JpkFileStream& f = *file_;
    q.ForEachRow([&](const qz::db::StreamRow& row) {
        const std::string dowod(row.Text(kjDowod));
        const std::string datad(row.Text(kjDatad));
        const std::string datar(row.Text(kjDatar));
        const std::string dysp(row.Text(kjDysp));
        const std::string tekst(row.Text(kjTekst));
        const long long nrlpdata = row.Int(kjNrlpdata);
        // The amount rounded once, in grosze: the record, the file and the sum take it from there.
        const double sumad = row.Real(kjSumad);
        if (!qz::core::JpkAmountFits(sumad)) Beyond("Dowód księgowy : " + dowod, "DziennikKwotaOperacji", sumad);
        const std::int64_t grosze = qz::core::JpkGrosze(sumad);
        const double amount = grosze / 100.0;
        // Entries sets this shared context value as well, and it is not restored: after a run it
        // holds the number of the last document handled.
        c.CurrentDocumentNumber = dowod;
        ++out_.documents;
        AddTo(documentSum_, grosze, "Dowód księgowy : " + dowod, "SumaKwotOperacji", documentSum_ / 100.0 + amount);
        const std::string kind = JpkKrDocumentKind(dowod);
        const std::string operation = JpkKrOperationDate(dowod, datar, datad);
        // Decided once on the cleaned text, so the warning, the dataset and the file agree on
        // whether "BRAK" is used.
        const bool noText = Blank(JpkClean(tekst));
        if (noText) {
            ShowWarning("Uwaga - brak opisu operacji !",
                        MessageLines({"Dowód księgowy : " + dowod, "Data dowodu    : " + datad, "",
                                      "Brak opisu dziennika ", std::string("co generuje błąd podczas weryfikowania pliku ") + kKod,
                                      "Program wstawi w polu OpisOperacji - \"BRAK\"", "",
                                      "- Zakończ pracę tego modułu", "- Odszukaj ten dowód",
                                      "- Uzupełnij brakujący opis dokumentu.", "", kRerun}));
        }
        Begin(2);
        SetInt(mLpZ, out_.documents);
        SetInt(mNrZapisuDz, nrlpdata);
        Set(mRDOWOD, dowod, 15);
        Set(mRodzDow, kind, 50);
        Set(mRDATAR, operation, 10);
        Set(mRDATAD, datad, 10);
        // The booking date is the document date: DATAD fills both fields here and both DataDowodu
        // and DataKsiegowania in the file.
        Set(mRDATAZ, datad, 10);
        Set(mKodOper, dysp, 5);
        Set(mRTEKST, noText ? std::string("BRAK") : tekst, 60);
        Set(mKwotaOper, amount);
        End();

        f.Line("<Dziennik typ=\"G\">");
        f.Element("LpZapisuDziennika", std::to_string(out_.documents));
        f.Element("NrZapisuDziennika", std::to_string(nrlpdata));
        f.Line("  <OpisDziennika>Dziennik</OpisDziennika>");
        f.Element("NrDowoduKsiegowego", TextOrBrak(dowod));
        f.Element("RodzajDowodu", JpkXmlText(kind));
        f.Element("DataOperacji", JpkXmlEscape(operation));
        f.Element("DataDowodu", JpkXmlEscape(datad));
        f.Element("DataKsiegowania", JpkXmlEscape(datad));
        f.Element("KodOperatora", TextOrBrak(dysp));
        f.Element("OpisOperacji", noText ? std::string("BRAK") : JpkXmlText(tekst));
        f.Element("DziennikKwotaOperacji", qz::core::JpkGroszeNumber(grosze));
        f.Line("</Dziennik>");
    });
}

// Writes a KontoZapis element per entry, holding both the debit and the credit side. The amount is
// one for the two sides, and each control sum grows just when its own side names an account.
void KrRun::Entries(qz::db::Query& q) {
    auto& c = qz::core::Ctx();
    qz::core::JpkFileStream& f = *file_;
    q.ForEachRow([&](const qz::db::StreamRow& row) {
        const std::string dowod(row.Text(keDowod));
        const std::string data(row.Text(keData));
        const std::string datad(row.Text(keDatad));
        const std::string debit = TrimRight(std::string(row.Text(keKonto1)));
        const std::string credit = TrimRight(std::string(row.Text(keKonto2)));
        const std::string opis(row.Text(keOpis));
        const double kwota = row.Real(keKwota);
        const long long lp = row.Int(keLp);
        const long long nrlpdata = row.Int(keNrlpdata);
        c.CurrentDocumentNumber = dowod;
        // Compared with a small limit because the amount is a double; negative amounts are kept
        // through fabs. The return skips this row without counting it, so a period whose entries
        // are all zero ends with no entries and Run refuses the file.
        if (std::fabs(kwota) <= 0.001) {
            ShowWarning("Uwaga - kwota zerowa !",
                        MessageLines({"Dowód księgowy : " + dowod, "Data dowodu    : " + data, "Konto WN : " + debit,
                                      "Konto MA : " + credit, "",
                                      std::string("Dane takie nie będą uwzględniane w pliku ") + kKod, "",
                                      "- Zignoruj ten komunikat lub", "- Zakończ pracę tego modułu",
                                      "- Odszukaj ten dowód", "- Usuń pozycję lub wprowadź kwotę dekretu", "",
                                      kRerun}));
            return;
        }
        // Both sides share the amount, so the message names the debit field, or the credit field
        // when there is no debit account.
        if (!qz::core::JpkAmountFits(kwota)) Beyond("Dowód księgowy : " + dowod, Blank(debit) ? "KwotaMa" : "KwotaWinien", kwota);
        const std::int64_t grosze = qz::core::JpkGrosze(kwota);
        const double amount = grosze / 100.0;
        const std::string amountText = qz::core::JpkGroszeNumber(grosze);
        ++out_.entries;
        Begin(3);
        SetInt(mLp3, out_.entries);
        SetInt(mLpZapisu, lp);
        SetInt(mNrZapisu, nrlpdata);
        Set(mDowodDekr, dowod, 15);
        Set(mDataDekr, data, 10);
        f.Line("<KontoZapis typ=\"G\">");
        f.Element("LpZapisu", std::to_string(lp));
        f.Element("NrZapisu", std::to_string(nrlpdata));
        // Writes the three elements of one side and fills the matching dataset fields. For debit
        // "100", a blank credit and 50.00, the debit side adds 5000 to entryDebit_, while the
        // credit side writes "0" and adds nothing, so SumaWinien and SumaMa can differ.
        auto side = [&](bool isDebit, const std::string& account) {
            const char* codeTag = isDebit ? "KodKontaWinien" : "KodKontaMa";
            const char* amountTag = isDebit ? "KwotaWinien" : "KwotaMa";
            const char* textTag = isDebit ? "OpisZapisuWinien" : "OpisZapisuMa";
            if (Blank(account)) {
                // An empty side: the schema's default "null" stands for the missing account.
                f.Element(codeTag, "");
                f.Element(amountTag, "0");
                f.Element(textTag, "null");
                Set(isDebit ? mKontoWN : mKontoMA, std::string(), 20);
                Set(isDebit ? mKwotaWN : mKwotaMA, 0.0);
                Set(isDebit ? mOpisWN : mOpisMA, std::string(), 80);
                return;
            }
            // Tested per side, so an entry with two accounts and no description brings up two
            // warnings, one for each side.
            const bool noText = Blank(JpkClean(opis));
            if (noText) {
                const std::string sideName = isDebit ? "Winien" : "MA";
                const std::string field = isDebit ? "OpisZapisuWinien" : "OpisZapisuMa";
                ShowWarning("Uwaga - brak opisu księgowania po stronie " + sideName + " !",
                            MessageLines({"Dowód księgowy : " + dowod, "Data dowodu    : " + datad, "",
                                          "Brak opisu pozycji dowodu",
                                          std::string("co generuje błąd podczas weryfikowania pliku ") + kKod,
                                          "Program wstawi w polu " + field + " - \"BRAK\"", "",
                                          "- Zakończ pracę tego modułu", "- Odszukaj ten dowód i odksięguj ",
                                          "- Uzupełnij brakujący opis pozycji dokumentu.", "", kRerun}));
            }
            f.Element(codeTag, JpkXmlEscape(account));
            f.Element(amountTag, amountText);
            f.Element(textTag, noText ? std::string("BRAK") : JpkXmlText(opis));
            // A reference, so that AddTo below changes the member sum of the chosen side.
            std::int64_t& sum = isDebit ? entryDebit_ : entryCredit_;
            AddTo(sum, grosze, "Dowód księgowy : " + dowod, isDebit ? "SumaWinien" : "SumaMa", sum / 100.0 + amount);
            Set(isDebit ? mKontoWN : mKontoMA, account, 20);
            Set(isDebit ? mKwotaWN : mKwotaMA, amount);
            Set(isDebit ? mOpisWN : mOpisMA, noText ? std::string("BRAK") : opis, 80);
        };
        // Debit goes first because the elements are written to the file straight from the call.
        side(true, debit);
        side(false, credit);
        f.Line("</KontoZapis>");
        End();
    });
}

void KrRun::WriteJpkKrBody() {
    qz::core::JpkFileStream& f = *file_;
    // Part 1: the analytic accounts of the trial balance.
    Accounts();

    // Parts 2 and 3: the booked documents of the period and their entries, each
    // read once in journal order.
    qz::db::Query qryRej, qryNoty;
    const JpkQueryScope scope{YearFolder(), "00", "99", in_.dateFrom, in_.dateTo};
    // Leaving here keeps the document count at zero, which Run reports as a period without data.
    if (!PrepareJpkQueries(JpkFormKind::Kr, in_.zprogramu, scope, qryRej, &qryNoty)) return;
    Journal(qryRej);
    // Without documents there is no point in reading the entries: Run refuses the file on this
    // same count.
    if (out_.documents == 0) return;
    // The control sections can be written just after their rows, since the counts and sums are
    // complete only then.
    f.Line("<DziennikCtrl>");
    f.Element("LiczbaWierszyDziennika", std::to_string(out_.documents));
    f.Element("SumaKwotOperacji", qz::core::JpkGroszeNumber(documentSum_));
    f.Line("</DziennikCtrl>");
    Entries(qryNoty);
    f.Line("<KontoZapisCtrl>");
    // The final "j" of this element name is the schema's own spelling and must stay.
    f.Element("LiczbaWierszyKontoZapisj", std::to_string(out_.entries));
    f.Element("SumaWinien", qz::core::JpkGroszeNumber(entryDebit_));
    f.Element("SumaMa", qz::core::JpkGroszeNumber(entryCredit_));
    f.Line("</KontoZapisCtrl>");
}

// Prepares the dataset, the folder and the stream, writes the file and puts it in place. A failure
// leaves by exception, except for a refused subject, which returns an outcome with the path set
// and "written" left as it was.
JpkKrOutcome KrRun::Run() {
    const std::string folder = qz::os::JoinPath(in_.paramFolderPath, "JPK");
    const std::string fileName =
        qz::core::JpkFileName(JpkFormKind::Kr, in_.companySymbol, in_.purpose, in_.dateFrom, in_.dateTo, ".xml");
    out_.path = qz::os::JoinPath(folder, fileName);
    // Comes first, so a refused subject leaves the dataset, the folder and the previous file
    // untouched.
    if (!qz::core::CheckJpkSubject(JpkFormKind::Kr, in_.subject, in_.knownTaxOffice)) return out_;
    if (mem_) {
        // A dataset that already has fields keeps its definition and is just closed, so that
        // CreateDataSet can start it again. It must then contain the names in kMemFieldNames,
        // which are looked up right after.
        if (mem_->FieldCount() == 0) DefineMemRejKr(*mem_);
        else mem_->Close();
        mem_->CreateDataSet();
        for (int i = 0; i < mFieldCount; ++i) fields_[i] = &mem_->FieldByName(kMemFieldNames[i]);
    }

    // The file is written as it is produced, beside its target; a run that stops
    // removes it (and the folder, when this run made it) and keeps the previous file.
    std::error_code ec;
    // Has to be noted before MakeFolders, as afterwards a folder made by this run could not be
    // told from an older one.
    const bool folderWasThere = std::filesystem::exists(folder, ec);
    if (!qz::os::MakeFolders(folder)) throw RunStopped{"Uwaga - błąd zapisu !", "Nie można utworzyć folderu " + folder};
    qz::core::JpkFileStream file(out_.path, qz::os::Encoding::Utf8);
    file_ = &file;
    try {
        if (!file.Open()) throw RunStopped{"Uwaga - błąd zapisu !", "Nie można zapisać pliku " + out_.path};
        std::vector<std::string> header;
        qz::core::JpkRunHeader h;
        h.purposeInFile = qz::core::JpkPurposeInFile(JpkFormKind::Kr, in_.purpose);
        h.timestamp = in_.timestamp;
        h.dateFrom = in_.dateFrom;
        h.dateTo = in_.dateTo;
        qz::core::AppendJpkHeaderAndSubject(header, JpkFormKind::Kr, h, in_.subject);
        for (const auto& line : header) file.Line(line);

        // Must come between the header and the closing tag, and before the tests below, which rely
        // on the counts it leaves in out_.
        WriteJpkKrBody();
        file.Line("</JPK>");
        out_.turnoverDebit = turnoverDebit_ / 100.0;
        out_.turnoverCredit = turnoverCredit_ / 100.0;
        out_.documentSum = documentSum_ / 100.0;
        out_.entryDebit = entryDebit_ / 100.0;
        out_.entryCredit = entryCredit_ / 100.0;

        // The schema requires every part: a period that lacks one gets no file.
        const std::string period = "od : " + in_.dateFrom + "  do : " + in_.dateTo;
        // Known only after the body has been streamed; the throw leads to the catch block, which
        // discards the file written so far. An empty journal is named ahead of missing entries,
        // since without documents the entries were not read at all.
        if (out_.documents == 0 || out_.entries == 0) {
            throw RunStopped{"Uwaga !",
                             MessageLines({out_.documents == 0 ? "Brak danych w rejestrach w okresie "
                                                               : "Brak dekretów zaksięgowanych dowodów w okresie ",
                                           period, "", "- Program pomija niezaksięgowane dowody",
                                           "- Sprawdź czy wszystkie dowody są zaksięgowane",
                                           "- Zmień zakres dat od ... do.", "",
                                           "Plik JPK_KR wymaga dziennika zaksięgowanych dowodów wraz z ich dekretami."})};
        }
        if (out_.accounts == 0) {
            throw RunStopped{"Uwaga !",
                             MessageLines({"Brak kont w zestawieniu obrotów i sald za okres ", period, "",
                                           "- Uruchom ponownie wydruk 154- Zestawienie Obrotów i Sald"})};
        }
        // The stream's own refusal text is preferred when it has one; the general message fills in
        // otherwise.
        if (!file.Finish())
            throw RunStopped{"Uwaga - błąd zapisu !",
                             file.Refusal().empty() ? "Nie można zapisać pliku " + out_.path : file.Refusal()};
        // Passed on as saysWhatIsLeft: if file names had already changed when the step failed, the
        // failure text alone describes what is left.
        bool changed = false;
        const std::string failure = qz::core::PlaceJpkFiles({&file}, &changed);
        if (!failure.empty()) throw RunStopped{"Uwaga - błąd zapisu !", failure, changed};
    } catch (...) {
        // The stream is discarded before the folder is removed, since remove deletes a folder just
        // when it is empty. The form with the error code does not throw when other files are in
        // it, so the original exception is the one passed on.
        file.Discard();
        file_ = nullptr;
        if (!folderWasThere) std::filesystem::remove(folder, ec);  // only when it is empty
        throw;
    }
    // The stream is a local of this method, so the pointer must not outlive it.
    file_ = nullptr;
    out_.written = true;
    if (mem_) mem_->First();
    qz::core::ShowInformation(qz::core::JpkCreatedCaption(qz::core::JpkFormKind::Kr),
                              qz::core::JpkCreatedText(folder, fileName));
    return out_;
}

}  // namespace

// The entry point: turns RunStopped and standard exceptions into a warning, so the caller learns
// of a failure from the outcome. After a failure it gets a fresh outcome without the path and
// counts gathered up to the stop.
JpkKrOutcome WriteJpkKrFile(const JpkKrInput& input, qz::data::ClientDataSet* memRejKr) {
    KrRun run(input, memRejKr);
    try {
        return run.Run();
    } catch (const RunStopped& stop) {
        ShowWarning(stop.caption, stop.saysWhatIsLeft ? stop.text : stop.text + kStopNote);
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", std::string(e.what()) + kStopNote);
    }
    // Records gathered before the stop remain in the dataset. The test for Active is needed
    // because a run can fail before the dataset is opened.
    if (memRejKr && memRejKr->Active()) memRejKr->First();
    JpkKrOutcome failed;
    return failed;
}

}  // namespace qz::taxfiles
