#include "taxfiles/JpkKr.h"

// A JPK_KR run: the trial balance's accounts, the journal and its entries, the
// file built whole and written in one step, and the run's messages.

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "taxfiles/JpkQueries.h"

namespace qz::taxfiles {

using qz::core::JpkClean;
using qz::core::JpkElement;
using qz::core::JpkFormKind;
using qz::core::JpkNumber;
using qz::core::JpkXmlEscape;
using qz::core::JpkXmlText;
using qz::core::MessageLines;
using qz::core::RoundAmount;
using qz::core::ShowWarning;

namespace {

constexpr const char* kKod = "JPK_KR";
constexpr const char* kTrialFile = "Reja.db";
// The caption the trial balance gives the subtotal rows of an account group.
constexpr const char* kGroupCaption = " PODSUMA GRUPY : ";
constexpr const char* kNoSynthetic = "KONTO SYNTETYCZNE";

const std::string kRerun = std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod;

double Grosze(double x) { return RoundAmount(-2, x); }

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

bool Blank(const std::string& s) { return qz::core::RemoveSpaces(s).empty(); }

// A text element whose schema type needs at least one character: "BRAK" when
// the cleaned value is empty.
std::string TextOrBrak(const std::string& value) {
    const std::string cleaned = JpkClean(value);
    return Blank(cleaned) ? std::string("BRAK") : JpkXmlEscape(cleaned);
}

int GroupOf(const std::string& dowod) {
    if (dowod.size() < 2 || !std::isdigit(static_cast<unsigned char>(dowod[0])) ||
        !std::isdigit(static_cast<unsigned char>(dowod[1])))
        return -1;
    return (dowod[0] - '0') * 10 + (dowod[1] - '0');
}

// Ends a run without a file: the message is shown and the previous file stays.
struct RunStopped {
    std::string caption, text;
};

const std::string kStopNote = "\r\rPlik JPK_KR nie został utworzony.\rPoprzedni plik o tej nazwie (jeżeli był) pozostał bez zmian.";

}  // namespace

// ---- Trial balance ---------------------------------------------------------------------------

std::vector<JpkKrTrialRow> ReadJpkKrTrialRows(const std::string& companyDataPath) {
    qz::db::Table t;
    t.Open(companyDataPath, kTrialFile);
    const int konto = t.FieldIndex("KONTO"), tekst1 = t.FieldIndex("TEKST1"), tekst3 = t.FieldIndex("TEKST3");
    const int l1 = t.FieldIndex("LICZBA1"), l2 = t.FieldIndex("LICZBA2"), l3 = t.FieldIndex("LICZBA3"),
              l4 = t.FieldIndex("LICZBA4");
    if (konto < 0 || tekst1 < 0 || tekst3 < 0 || l1 < 0 || l2 < 0 || l3 < 0 || l4 < 0)
        throw qz::db::DbError("Zbiór " + std::string(kTrialFile) + " nie ma pól zestawienia obrotów i sald.");
    std::vector<JpkKrTrialRow> rows;
    auto at = [](const std::vector<qz::db::Value>& v, int i) { return v[static_cast<std::size_t>(i)]; };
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

std::vector<JpkKrAccount> CollectJpkKrAccounts(const std::vector<JpkKrTrialRow>& rows) {
    std::vector<JpkKrAccount> accounts;
    bool open = false, closed = false;
    JpkKrAccount current;
    auto finish = [&] {
        if (open) accounts.push_back(current);
        open = closed = false;
    };
    for (const auto& r : rows) {
        const std::string konto = TrimRight(r.konto);
        const bool groupRow = r.tekst1.rfind(kGroupCaption, 0) == 0 || r.tekst3 == "SYNT.B.Z.";
        if (qz::os::CharCount(konto) <= 3 || groupRow) {
            // Rows of a synthetic account or a group: another owner's block begins.
            finish();
            continue;
        }
        // A new account, or a second run of the same one after its closing row.
        if (open && (konto != current.konto || closed)) finish();
        if (!open) {
            current = JpkKrAccount{};
            current.konto = konto;
            open = true;
        }
        // Every summary row carries the account's name; a row without one (the
        // ledger's balance rows) keeps the name already read.
        if (!r.tekst1.empty() || current.name.empty()) current.name = r.tekst1;
        if (r.tekst1 == "(2)") ++current.placeholderNameRows;
        if (r.tekst3 == "B.O.") {
            current.openingDebit = r.liczba1;
            current.openingCredit = r.liczba2;
        } else if (r.tekst3 == "MIESIĄC") {
            current.periodDebit = r.liczba1;
            current.periodCredit = r.liczba2;
        } else if (r.tekst3 == "B.Z.") {
            current.totalDebit = r.liczba1;
            current.totalCredit = r.liczba2;
            current.closingDebit = r.liczba3;
            current.closingCredit = r.liczba4;
            closed = true;
        }
    }
    finish();
    return accounts;
}

// ---- Rules of a record -------------------------------------------------------------------------

std::string JpkKrGroupName(const std::string& account) {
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
    auto under = [&](const std::string& prefix) { return !prefix.empty() && account.rfind(prefix, 0) == 0; };
    return under(receivables) || under(payables) ? "bilansowe, rozliczeniowe" : "bilansowe";
}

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

std::string JpkKrOperationDate(const std::string& dowod, const std::string& datar, const std::string& datad) {
    const int group = GroupOf(dowod);
    if (group >= 1 && group <= 29 && !Blank(datar)) return datar;
    return datad;
}

// ---- Check dataset -------------------------------------------------------------------------------

void DefineMemRejKr(qz::data::ClientDataSet& ds) {
    using qz::data::DataType;
    ds.Close();
    ds.ClearFields();
    auto money = [](qz::data::Field& f) {
        f.OnGetText = [](const qz::data::Field& v) -> std::string {
            if (v.IsNull()) return {};
            std::string t = qz::core::FormatAmountGrouped(v.AsFloat());
            return t.erase(0, t.find_first_not_of(' '));
        };
    };
    ds.AddField("ID", DataType::AutoInc).SetDisplayLabel("ID");
    ds.AddField("Grupa", DataType::Integer).SetDisplayLabel("Grupa");
    ds.AddField("Lp", DataType::Integer).SetDisplayLabel("Lp-Konta");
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
    return qz::os::CharCount(s) <= static_cast<std::size_t>(width) ? s : qz::os::LeftChars(s, static_cast<std::size_t>(width));
}

class KrRun {
public:
    KrRun(const JpkKrInput& in, qz::data::ClientDataSet* mem) : in_(in), mem_(mem) {}
    JpkKrOutcome Run();

private:
    std::string YearFolder() const {
        return qz::os::JoinPath(in_.companyDataPath, std::to_string(in_.currentYear) + in_.yearSuffix);
    }
    void Accounts();
    void Journal(qz::db::Query& q);
    void Entries(qz::db::Query& q);
    std::string SyntheticDescription(const std::string& account);
    void Set(const char* field, const std::string& text, int width) {
        if (mem_) mem_->FieldByName(field).SetAsString(Cut(text, width));
    }
    void Set(const char* field, double value) {
        if (mem_) mem_->FieldByName(field).SetAsFloat(value);
    }
    void SetInt(const char* field, long long value) {
        if (mem_) mem_->FieldByName(field).SetAsInteger(static_cast<std::int64_t>(value));
    }
    void Begin(int grupa) {
        if (!mem_) return;
        mem_->Append();
        mem_->FieldByName("Grupa").SetAsInteger(grupa);
    }
    void End() {
        if (mem_) mem_->Post();
    }

    const JpkKrInput& in_;
    qz::data::ClientDataSet* mem_;
    std::vector<std::string> zois_, journal_, entries_;
    std::map<std::string, std::string> synthetic_;
    bool syntheticLoaded_ = false;
    JpkKrOutcome out_;
};

std::string KrRun::SyntheticDescription(const std::string& account) {
    if (!syntheticLoaded_) {
        syntheticLoaded_ = true;
        if (qz::db::Table::Exists(YearFolder(), qz::core::files::SyntheticAccounts)) {
            qz::db::Table t;
            t.Open(YearFolder(), qz::core::files::SyntheticAccounts);
            const int sym = t.FieldIndex("SSYMBOL"), name = t.FieldIndex("SNAZWA");
            if (sym >= 0 && name >= 0)
                t.ForEachRow([&](const std::vector<qz::db::Value>& v) {
                    synthetic_[TrimRight(v[static_cast<std::size_t>(sym)].AsString())] =
                        v[static_cast<std::size_t>(name)].AsString();
                });
        }
    }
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
    if (Blank(JpkClean(it->second))) {
        ShowWarning("Uwaga - brak konta SYNTETYCZNEGO !",
                    MessageLines({"Brak nazwy konta SYNTETYCZNEGO : " + three, "", afterNote, "",
                                  "- Zakończ pracę tego modułu", "- Plan kont -> Konta syntetyczne ",
                                  "- Uzupełnij brakującą nazwę konta SYNTETYCZNEGO : " + three, kRerun}));
        return kNoSynthetic;
    }
    return it->second;
}

void KrRun::Accounts() {
    std::vector<JpkKrTrialRow> rows;
    try {
        rows = ReadJpkKrTrialRows(in_.companyDataPath);
    } catch (const std::exception& e) {
        throw RunStopped{"Uwaga !", MessageLines({e.what(), "", "Brak lub uszkodzony zbiór " + std::string(kTrialFile),
                                                  "w lokalizacji : " + in_.companyDataPath, "",
                                                  "- Uruchom ponownie wydruk 154- Zestawienie Obrotów i Sald"})};
    }
    for (const JpkKrAccount& a : CollectJpkKrAccounts(rows)) {
        const std::string nameWarning = "Uwaga - brak nazwy konta ANALITYCZNEGO !";
        const std::string nameText =
            MessageLines({"Nazwa konta : " + a.name + " błędna dla konta : " + a.konto, "",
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
        ++out_.accounts;
        out_.turnoverDebit += amounts[4];
        out_.turnoverCredit += amounts[5];

        Begin(1);
        SetInt("Lp", out_.accounts);
        Set("KodKonta", a.konto, 20);
        Set("OpisKonta", a.name, 80);
        Set("TypKonta", type, 30);
        Set("KodZespolu", groupCode, 1);
        Set("OpisZespolu", groupName, 50);
        Set("KodKategorii", category, 3);
        Set("OpisKategorii", categoryName, 50);
        static const char* const kFields[8] = {"BOWn", "BOMa", "ObrWn", "ObrMA", "ObrNarWN", "ObrNarMA", "SalWN", "SalMA"};
        for (int i = 0; i < 8; ++i) Set(kFields[i], amounts[i]);
        End();

        static const char* const kTags[8] = {"BilansOtwarciaWinien", "BilansOtwarciaMa", "ObrotyWinien",
                                             "ObrotyMa",             "ObrotyWinienNarast", "ObrotyMaNarast",
                                             "SaldoWinien",          "SaldoMa"};
        zois_.push_back("<ZOiS typ=\"G\">");
        zois_.push_back(JpkElement("KodKonta", JpkXmlEscape(a.konto), true));
        zois_.push_back(JpkElement("OpisKonta", TextOrBrak(a.name), true));
        zois_.push_back(JpkElement("TypKonta", JpkXmlText(type), true));
        zois_.push_back(JpkElement("KodZespolu", TextOrBrak(groupCode), true));
        zois_.push_back(JpkElement("OpisZespolu", JpkXmlText(groupName), true));
        zois_.push_back(JpkElement("KodKategorii", TextOrBrak(category), true));
        zois_.push_back(JpkElement("OpisKategorii", TextOrBrak(categoryName), true));
        for (int i = 0; i < 8; ++i) zois_.push_back(JpkElement(kTags[i], JpkNumber(amounts[i]), true));
        zois_.push_back("</ZOiS>");
    }
}

void KrRun::Journal(qz::db::Query& q) {
    auto& c = qz::core::Ctx();
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string dowod = q.FieldByName("DOWOD").AsString();
        const std::string datad = q.FieldByName("DATAD").AsString();
        const std::string datar = q.FieldByName("DATAR").AsString();
        const std::string dysp = q.FieldByName("DYSP").AsString();
        const std::string tekst = q.FieldByName("TEKST").AsString();
        const long long nrlpdata = q.FieldByName("NRLPDATA").AsInt();
        const double amount = Grosze(q.FieldByName("SUMAD").AsDouble());
        c.CurrentDocumentNumber = dowod;
        ++out_.documents;
        out_.documentSum += amount;
        const std::string kind = JpkKrDocumentKind(dowod);
        const std::string operation = JpkKrOperationDate(dowod, datar, datad);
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
        SetInt("LpZ", out_.documents);
        SetInt("NrZapisuDz", nrlpdata);
        Set("RDOWOD", dowod, 15);
        Set("RodzDow", kind, 50);
        Set("RDATAR", operation, 10);
        Set("RDATAD", datad, 10);
        Set("RDATAZ", datad, 10);
        Set("KodOper", dysp, 5);
        Set("RTEKST", noText ? std::string("BRAK") : tekst, 60);
        Set("KwotaOper", amount);
        End();

        journal_.push_back("<Dziennik typ=\"G\">");
        journal_.push_back(JpkElement("LpZapisuDziennika", std::to_string(out_.documents), true));
        journal_.push_back(JpkElement("NrZapisuDziennika", std::to_string(nrlpdata), true));
        journal_.push_back("  <OpisDziennika>Dziennik</OpisDziennika>");
        journal_.push_back(JpkElement("NrDowoduKsiegowego", TextOrBrak(dowod), true));
        journal_.push_back(JpkElement("RodzajDowodu", JpkXmlText(kind), true));
        journal_.push_back(JpkElement("DataOperacji", JpkXmlEscape(operation), true));
        journal_.push_back(JpkElement("DataDowodu", JpkXmlEscape(datad), true));
        journal_.push_back(JpkElement("DataKsiegowania", JpkXmlEscape(datad), true));
        journal_.push_back(JpkElement("KodOperatora", TextOrBrak(dysp), true));
        journal_.push_back(JpkElement("OpisOperacji", noText ? std::string("BRAK") : JpkXmlText(tekst), true));
        journal_.push_back(JpkElement("DziennikKwotaOperacji", JpkNumber(amount), true));
        journal_.push_back("</Dziennik>");
    }
    out_.documentSum = Grosze(out_.documentSum);
}

void KrRun::Entries(qz::db::Query& q) {
    auto& c = qz::core::Ctx();
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string dowod = q.FieldByName("DOWOD").AsString();
        const std::string data = q.FieldByName("DATA").AsString();
        const std::string datad = q.FieldByName("DATAD").AsString();
        const std::string debit = TrimRight(q.FieldByName("KONTO1").AsString());
        const std::string credit = TrimRight(q.FieldByName("KONTO2").AsString());
        const std::string opis = q.FieldByName("OPIS").AsString();
        const double kwota = q.FieldByName("KWOTA").AsDouble();
        const long long lp = q.FieldByName("LP").AsInt();
        const long long nrlpdata = q.FieldByName("NRLPDATA").AsInt();
        c.CurrentDocumentNumber = dowod;
        if (std::fabs(kwota) <= 0.001) {
            ShowWarning("Uwaga - kwota zerowa !",
                        MessageLines({"Dowód księgowy : " + dowod, "Data dowodu    : " + data, "Konto WN : " + debit,
                                      "Konto MA : " + credit, "",
                                      std::string("Dane takie nie będą uwzględniane w pliku ") + kKod, "",
                                      "- Zignoruj ten komunikat lub", "- Zakończ pracę tego modułu",
                                      "- Odszukaj ten dowód", "- Usuń pozycję lub wprowadź kwotę dekretu", "",
                                      kRerun}));
            continue;
        }
        const double amount = Grosze(kwota);
        ++out_.entries;
        Begin(3);
        SetInt("Lp3", out_.entries);
        SetInt("LpZapisu", lp);
        SetInt("NrZapisu", nrlpdata);
        Set("DowodDekr", dowod, 15);
        Set("DataDekr", data, 10);
        entries_.push_back("<KontoZapis typ=\"G\">");
        entries_.push_back(JpkElement("LpZapisu", std::to_string(lp), true));
        entries_.push_back(JpkElement("NrZapisu", std::to_string(nrlpdata), true));
        auto side = [&](bool isDebit, const std::string& account) {
            const char* codeTag = isDebit ? "KodKontaWinien" : "KodKontaMa";
            const char* amountTag = isDebit ? "KwotaWinien" : "KwotaMa";
            const char* textTag = isDebit ? "OpisZapisuWinien" : "OpisZapisuMa";
            if (Blank(account)) {
                // An empty side: the schema's default "null" stands for the missing account.
                entries_.push_back(std::string("  <") + codeTag + "></" + codeTag + ">");
                entries_.push_back(std::string("  <") + amountTag + ">0</" + amountTag + ">");
                entries_.push_back(std::string("  <") + textTag + ">null</" + textTag + ">");
                Set(isDebit ? "KontoWN" : "KontoMA", std::string(), 20);
                Set(isDebit ? "KwotaWN" : "KwotaMA", 0.0);
                Set(isDebit ? "OpisWN" : "OpisMA", std::string(), 80);
                return;
            }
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
            entries_.push_back(JpkElement(codeTag, JpkXmlEscape(account), true));
            entries_.push_back(JpkElement(amountTag, JpkNumber(amount), true));
            entries_.push_back(JpkElement(textTag, noText ? std::string("BRAK") : JpkXmlText(opis), true));
            (isDebit ? out_.entryDebit : out_.entryCredit) += amount;
            Set(isDebit ? "KontoWN" : "KontoMA", account, 20);
            Set(isDebit ? "KwotaWN" : "KwotaMA", amount);
            Set(isDebit ? "OpisWN" : "OpisMA", noText ? std::string("BRAK") : opis, 80);
        };
        side(true, debit);
        side(false, credit);
        entries_.push_back("</KontoZapis>");
        End();
    }
    out_.entryDebit = Grosze(out_.entryDebit);
    out_.entryCredit = Grosze(out_.entryCredit);
}

JpkKrOutcome KrRun::Run() {
    const std::string folder = qz::os::JoinPath(in_.paramFolderPath, "JPK");
    const std::string fileName =
        qz::core::JpkFileName(JpkFormKind::Kr, in_.companySymbol, in_.purpose, in_.dateFrom, in_.dateTo, ".xml");
    out_.path = qz::os::JoinPath(folder, fileName);
    if (!qz::core::CheckJpkSubject(JpkFormKind::Kr, in_.subject, in_.knownTaxOffice)) return out_;
    if (mem_) {
        if (mem_->FieldCount() == 0) DefineMemRejKr(*mem_);
        else mem_->Close();
        mem_->CreateDataSet();
    }

    // Part 1: the analytic accounts of the trial balance.
    Accounts();
    out_.turnoverDebit = Grosze(out_.turnoverDebit);
    out_.turnoverCredit = Grosze(out_.turnoverCredit);

    // Parts 2 and 3: the booked documents of the period and their entries.
    qz::db::Query qryRej, qryNoty;
    const JpkQueryScope scope{YearFolder(), "00", "99", in_.dateFrom, in_.dateTo};
    if (OpenJpkQueries(JpkFormKind::Kr, in_.zprogramu, scope, qryRej, &qryNoty)) {
        Journal(qryRej);
        if (qryNoty.Active()) Entries(qryNoty);
    }

    // The schema requires every part: a period that lacks one gets no file.
    const std::string period = "od : " + in_.dateFrom + "  do : " + in_.dateTo;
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

    std::vector<std::string> lines;
    qz::core::JpkRunHeader header;
    header.purposeInFile = qz::core::JpkPurposeInFile(JpkFormKind::Kr, in_.purpose);
    header.timestamp = in_.timestamp;
    header.dateFrom = in_.dateFrom;
    header.dateTo = in_.dateTo;
    qz::core::AppendJpkHeaderAndSubject(lines, JpkFormKind::Kr, header, in_.subject);
    lines.insert(lines.end(), zois_.begin(), zois_.end());
    lines.insert(lines.end(), journal_.begin(), journal_.end());
    lines.push_back("<DziennikCtrl>");
    lines.push_back(JpkElement("LiczbaWierszyDziennika", std::to_string(out_.documents), true));
    lines.push_back(JpkElement("SumaKwotOperacji", JpkNumber(out_.documentSum), true));
    lines.push_back("</DziennikCtrl>");
    lines.insert(lines.end(), entries_.begin(), entries_.end());
    lines.push_back("<KontoZapisCtrl>");
    lines.push_back(JpkElement("LiczbaWierszyKontoZapisj", std::to_string(out_.entries), true));
    lines.push_back(JpkElement("SumaWinien", JpkNumber(out_.entryDebit), true));
    lines.push_back(JpkElement("SumaMa", JpkNumber(out_.entryCredit), true));
    lines.push_back("</KontoZapisCtrl>");
    lines.push_back("</JPK>");

    if (!qz::os::MakeFolders(folder)) throw RunStopped{"Uwaga - błąd zapisu !", "Nie można utworzyć folderu " + folder};
    const std::string failure =
        qz::core::WriteJpkFiles({{out_.path, qz::core::JpkJoinLines(lines), qz::os::Encoding::Utf8}});
    if (!failure.empty()) throw RunStopped{"Uwaga - błąd zapisu !", failure};
    out_.written = true;
    if (mem_) mem_->First();
    qz::core::ShowInformation(qz::core::JpkCreatedCaption(qz::core::JpkFormKind::Kr),
                              qz::core::JpkCreatedText(folder, fileName));
    return out_;
}

}  // namespace

JpkKrOutcome WriteJpkKrFile(const JpkKrInput& input, qz::data::ClientDataSet* memRejKr) {
    KrRun run(input, memRejKr);
    try {
        return run.Run();
    } catch (const RunStopped& stop) {
        ShowWarning(stop.caption, stop.text + kStopNote);
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", std::string(e.what()) + kStopNote);
    }
    if (memRejKr && memRejKr->Active()) memRejKr->First();
    JpkKrOutcome failed;
    return failed;
}

}  // namespace qz::taxfiles
