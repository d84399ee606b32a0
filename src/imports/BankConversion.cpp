#include "imports/BankConversion.h"

#include <cmath>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "core/Launcher.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "imports/ImportedValues.h"
#include "imports/ImportLists.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Grosze.h"
#include "platform/os/Text.h"
#include "shared/CsvSplit.h"

namespace qz::imports {

namespace {

using qz::db::Value;

struct ReadingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// An amount no table holds to the grosz (10^13 zł or more), or one of more than
// two decimals: refused on their own words, not as unreadable numbers.
struct AmountRefused : ReadingError {
    using ReadingError::ReadingError;
};

// An amount text in its plain form (AmountColumnText: an optional "-", digits, ","
// and "."). With a comma it must be a number in the Polish form (comma as the
// decimal separator, no grouping); without one a plain number with a decimal
// point. An empty text reads as 0. A refusal names the column.
double ReadAmount(const std::string& cleaned, int column) {
    const std::string where = "kolumna Kol. " + std::to_string(column) + " : ";
    if (cleaned.empty()) return 0;
    static const std::regex comma(R"(-?(\d+(,\d*)?|,\d+))");
    static const std::regex point(R"(-?(\d+(\.\d*)?|\.\d+))");
    const bool hasComma = cleaned.find(',') != std::string::npos;
    if (!std::regex_match(cleaned, hasComma ? comma : point))
        throw ReadingError(where + "\"" + cleaned + "\" nie jest prawidłową liczbą");
    // The one parser of typed amounts, never the locale; out of range reads as
    // nothing, and so as too large.
    const double value = qz::os::ParseAmount(cleaned).value_or(HUGE_VAL);
    if (!qz::shared::ImportableAmount(value))
        throw AmountRefused(where + "kwota \"" + cleaned + "\" jest zbyt duża (najwyżej 9 999 999 999 999,99 zł)");
    if (!qz::os::WithinGrosze(value)) throw AmountRefused(where + FileFractionOfGroszText(cleaned));
    return value;
}

std::string Column(const std::vector<std::string>& row, int column) {
    if (column < 1 || column > static_cast<int>(row.size())) return {};
    return row[static_cast<std::size_t>(column) - 1];
}

// Without the blanks around: every kind a file puts there (a no-break space too).
std::string Trim(const std::string& s) { return std::string(WithoutBlanksAround(s)); }

const std::string kNumberAdvice =
    "- Usuń rekord nagłówkowy\r- Usuń nieprawidłowy rekord\r- Zmień kolumnę odpowiadającą za kwotę transakcji\r"
    "- Ponownie wykonaj operację przenoszenia danych do bazy banku";

const std::string kDateAdvice =
    "- Usuń rekord nagłówkowy\r- Usuń nieprawidłowy rekord\r- Zmień kolumnę odpowiadającą za datę transakcji\r"
    "- Ponownie wykonaj operację przenoszenia danych do bazy banku";

// One amount column read.
struct AmountText {
    bool present = false;  // the column holds an amount
    double value = 0;
};

// The text of an amount column in the form ReadAmount reads: "" for a column of
// blanks, else the plain form of an amount written as a whole (PlainFileAmount),
// its sign and size kept however they are written. Any other text (a word, a
// header's caption, an exponent, another currency) is refused naming it: reduced
// to its number characters it would become another amount, or none.
std::string AmountColumnText(const std::vector<std::string>& row, int column) {
    const std::string raw = Trim(Column(row, column));
    if (raw.empty()) return {};
    const std::string where = "kolumna Kol. " + std::to_string(column) + " : ";
    if (HoldsDigit(raw))
        if (auto plain = PlainFileAmount(raw)) return *plain;
    if (const auto word = ForeignWordBesideAmount(raw)) throw AmountRefused(where + NotZlotyText(raw, *word));
    throw ReadingError(where + "\"" + raw + "\" nie jest prawidłową liczbą");
}

AmountText ReadAmountColumn(const std::vector<std::string>& row, int column) {
    AmountText a;
    const std::string cleaned = AmountColumnText(row, column);
    a.value = ReadAmount(cleaned, column);
    a.present = !cleaned.empty();
    return a;
}

std::string Field(qz::data::ClientDataSet& ds, const char* name) { return ds.FieldByName(name).AsString(); }

void ApplyContractors(qz::data::ClientDataSet* ds) {
    if (ds && ds->ChangeCount() > 0) ds->ApplyUpdates(-1);
}

class RowConverter {
public:
    RowConverter(int templ, const BankLedgerAccounts& acc, qz::data::ClientDataSet* contractors,
                 const BankConversionPorts& ports)
        : templ_(templ), acc_(acc), cds_(contractors), ports_(ports),
          bankSide_(IsPaymentService(templ) ? "240-" : acc.bank + "-") {}

    // Sets the accounts of a row by the sign of its amount.
    void SetSides(StagedBankLine& r, double a) const {
        if (a < 0) {
            r.wn = acc_.payables + "-";
            r.ma = bankSide_;
        } else {
            r.wn = bankSide_;
            r.ma = acc_.receivables + "-";
        }
    }

    // The contractor's analytic account on the row's side; false when the operator
    // stopped the conversion after this row.
    bool MatchContractor(StagedBankLine& r, double a) {
        if (!cds_ || r.rachBnk.empty() || a == 0) return true;
        const bool payment = a < 0;
        if (GoToAccountHolder(r.rachBnk)) {
            LearnedSide(r, payment, true);
            return true;
        }
        if (!ports_.searchContractor) return true;
        BankSearchRequest q{r.opis1, r.opis2, r.opis3, r.rachBnk, qz::core::FormatAmountGrouped(a), !payment};
        // The search may add, change or reorder contractors.
        accountsStale_ = true;
        const std::string symbol = ports_.searchContractor(q);
        if (symbol.empty()) {
            const bool goOn = Ask("Uwaga ",
                                  "Anulowano wczytywanie. \r\rCzy chcesz kontynuować ?\r\rTak- kontynuuj\r"
                                  "Nie- zatrzymaj proces aby np usunąć błędne rekordy");
            return goOn;
        }
        if (cds_->Locate("SYMBOLKL", {Value(symbol)}, {true, false})) {
            if (Ask("Uwaga zmiana rachunku bankowego !", "Zapisać zmiany kontrahenta : \r" + Field(*cds_, "NAZWASKR") +
                                                             " ? \r\rNowy rachunek bankowy : " + r.rachBnk +
                                                             "\r\rCzy chcesz zapisać zmiany ?")) {
                cds_->Edit();
                cds_->FieldByName("PRZELRACH").SetAsString(r.rachBnk);
                cds_->Post();
            }
            LearnedSide(r, payment, false);
        }
        ApplyContractors(cds_);
        return true;
    }

private:
    // Puts the contractors on the first one, in their order, whose PRZELRACH is the
    // account and returns true; without one leaves them past the last, as a walk
    // through all of them does. The accounts are looked up in a map of each account
    // to its first holder's record number, made again after anything that may have
    // changed the contractors (the search, the account window).
    bool GoToAccountHolder(const std::string& account) {
        const bool walked = accountsStale_;
        if (accountsStale_) {
            holders_.clear();
            const qz::data::Field& rach = cds_->FieldByName("PRZELRACH");
            int recNo = 0;
            for (cds_->First(); !cds_->Eof(); cds_->Next()) {
                ++recNo;
                std::string held = rach.AsString();
                if (!held.empty()) holders_.emplace(std::move(held), recNo);
            }
            accountsStale_ = false;
        }
        if (const auto it = holders_.find(account); it != holders_.end()) {
            cds_->SetRecNo(it->second);
            return true;
        }
        if (walked) return false;
        // Past the last, with the bounds a walk leaves (a single record stays at
        // the beginning too).
        if (cds_->RecordCount() > 1) cds_->Last();
        else cds_->First();
        cds_->Next();
        return false;
    }

    bool Ask(const std::string& caption, const std::string& text) const {
        return ports_.ask ? ports_.ask(caption, text) : false;
    }

    // The current contractor's analytic account of the side; when it has none the
    // bare prefix stays and a new analytic account may be created (asked first when
    // the contractor was found by its account number).
    void LearnedSide(StagedBankLine& r, bool payment, bool askFirst) {
        const char* field = payment ? "KONTOFIRM" : "KONTODBIO";
        const std::string prefix = payment ? acc_.payables : acc_.receivables;
        std::string own = Field(*cds_, field);
        if (!own.empty()) {
            (payment ? r.wn : r.ma) = own;
            return;
        }
        (payment ? r.wn : r.ma) = prefix + "-";
        (payment ? r.ma : r.wn) = bankSide_;
        const std::string proposed = prefix + "-" + qz::core::RemoveSpacesAndDashes(Field(*cds_, "SYMBOLKL"));
        if (askFirst) {
            const std::string who = payment ? "DOSTAWCA" : "ODBIORCA";
            const std::string whose = payment ? "DOSTAWCY" : "ODBIORCY";
            const std::string text = "Dla kontrahenta : \r" + Field(*cds_, "NAZWASKR") + "\r\rbrak zapisu konta " + whose +
                                     ". \r\rPrzelew z rachunku : " + r.rachBnk +
                                     "\ruzupełniono o zapis domyślny konta : " + prefix +
                                     "-\r\rUzupełnij te zapisy w dowodzie oraz w bazie kontrahentów\rlub dodaj nowe "
                                     "konto.\r\rCzy chcesz utworzyć nowe konto " + whose + " : " + proposed + " ?";
            if (!Ask("Uwaga brak konta " + who + " !", text)) return;
        }
        if (!ports_.findOrCreateAccount) return;
        const auto bookmarkSymbol = Field(*cds_, "SYMBOLKL");
        accountsStale_ = true;
        const auto created = ports_.findOrCreateAccount(proposed, Field(*cds_, "NAZWASKR"));
        if (!created) return;
        // The account window may have moved the contractors: back to this one.
        cds_->Locate("SYMBOLKL", {Value(bookmarkSymbol)});
        if (!created->empty()) {
            cds_->Edit();
            cds_->FieldByName(field).SetAsString(*created);
            cds_->Post();
        }
        (payment ? r.wn : r.ma) = Field(*cds_, field);
        (payment ? r.ma : r.wn) = bankSide_;
    }

    int templ_;
    BankLedgerAccounts acc_;
    qz::data::ClientDataSet* cds_;
    const BankConversionPorts& ports_;
    std::string bankSide_;
    std::unordered_map<std::string, int> holders_;
    bool accountsStale_ = true;
};

}  // namespace

std::string BankAccountFromColumn(std::string text, bool pkoMarks) {
    text = Trim(text);
    if (qz::os::CharCount(text) < 26) return {};
    if (pkoMarks) {
        const auto rk = text.find("[RK:]");
        if (rk == std::string::npos) return {};
        const auto nk = text.find("[NK:]");
        if (nk != std::string::npos) {
            const auto from = rk + 5;
            text = nk > from ? text.substr(from, nk - from - 1) : std::string();
        }
    }
    std::string kept;
    for (char c : text)
        if (c == ' ' || (c >= '0' && c <= '9')) kept.push_back(c);
    kept = Trim(kept);
    if (kept.size() == 26 && kept.find(' ') == std::string::npos) {
        std::string spaced = kept.substr(0, 2);
        for (int g = 0; g < 6; ++g) spaced += " " + kept.substr(2 + 4 * g, 4);
        return spaced;
    }
    return kept.size() == 32 ? kept : std::string();
}

BankConversionResult ConvertBankRows(const std::vector<std::vector<std::string>>& rows, int templ,
                                     const BankColumns& cols, const BankLedgerAccounts& accounts,
                                     qz::data::ClientDataSet* contractors, const BankConversionPorts& ports,
                                     const std::vector<int>& rowNumbers) {
    BankConversionResult result;
    // The document form waiting behind keeps its place in the contractors.
    const int contractorRec = contractors && contractors->Active() ? contractors->RecNo() : 0;
    RowConverter conv(templ, accounts, contractors, ports);
    for (std::size_t place = 0; place < rows.size(); ++place) {
        const auto& row = rows[place];
        StagedBankLine r;
        r.id = static_cast<int>(result.rows.size()) + 1;
        // A refusal names the row as the grid of split rows shows it.
        const std::string rowName =
            "Wiersz nr " + std::to_string(place < rowNumbers.size() ? rowNumbers[place] : static_cast<int>(place) + 1);
        // A date the bank wrote in digits must name a day, in whatever form the bank
        // writes it, and is kept as written (a time after it left out); a word (a
        // header's caption) stays for the operator to remove, as the posting takes
        // the document's date for it.
        const std::string dateText = Trim(Column(row, cols.date));
        if (DigitDateNamesNoDay(dateText)) {
            if (ports.warn)
                ports.warn("Uwaga !", rowName + ", kolumna Kol. " + std::to_string(cols.date) + " : " +
                                          FileDateRefusedText(dateText) + ".\r\r" + kDateAdvice);
            result.readingError = true;
            break;
        }
        const auto date = ReadFileDate(dateText);
        r.dataTr = date ? date->written : qz::os::LeftChars(Column(row, cols.date), 10);
        std::string opis1 = Column(row, cols.opis1);
        if (templ == kPkoBp) {
            const auto nk = opis1.find("[NK:]");
            if (nk != std::string::npos) opis1 = opis1.substr(nk + 5);
        }
        r.opis1 = qz::os::LeftChars(qz::os::UpperCaseAllLetters(opis1), 100);
        r.opis2 = qz::os::LeftChars(qz::os::UpperCaseAllLetters(Column(row, cols.opis2)), 60);
        r.opis3 = qz::os::LeftChars(qz::os::UpperCaseAllLetters(Column(row, cols.opis3)), 60);

        double a = 0;
        try {
            const AmountText debit = ReadAmountColumn(row, cols.amount);
            AmountText credit;
            const std::string creditText = Column(row, cols.credited);
            if (templ == kMillenium || !Trim(creditText).empty())
                credit = ReadAmountColumn(row, cols.credited);
            // Millenium: the debited amount decides when it is not zero, else the
            // credited one. Elsewhere a credited amount takes over the amount.
            const bool creditDecides =
                credit.present && (templ != kMillenium || !(debit.present && debit.value != 0));
            if (creditDecides) {
                a = credit.value;
                r.kwota = std::fabs(a);
                conv.SetSides(r, a);
            } else if (debit.present) {
                a = debit.value;
                r.kwota = std::fabs(a);
                conv.SetSides(r, a);
            }
        } catch (const AmountRefused& e) {
            if (ports.warn)
                ports.warn("Uwaga !", rowName + ", " + e.what() + "\r\r" + kNumberAdvice);
            result.readingError = true;
            break;
        } catch (const ReadingError& e) {
            if (ports.warn)
                ports.warn("Uwaga !", rowName + ", " + e.what() +
                                          "\r\rProblem podczas zamiany pola tekstowego na liczbę\r\r" + kNumberAdvice);
            result.readingError = true;
            break;
        }
        r.rachBnk = BankAccountFromColumn(Column(row, cols.account), templ == kPkoBp);
        qz::core::Ctx().PartnerBankAccount = r.rachBnk;
        const bool goOn = conv.MatchContractor(r, a);
        result.rows.push_back(std::move(r));
        if (!goOn) {
            result.stoppedByOperator = true;
            break;
        }
    }
    ApplyContractors(contractors);
    if (contractorRec > 0 && contractorRec <= contractors->RecordCount()) contractors->SetRecNo(contractorRec);
    return result;
}

std::optional<std::string> FindAccountOrContractor(const std::string& proposed, const std::string& contractorName,
                                                   qz::data::ClientDataSet& chart) {
    auto& c = qz::core::Ctx();
    std::string symbol;
    for (char ch : qz::core::UpperAsciiFold(proposed))
        if (ch == '-' || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z')) symbol.push_back(ch);
    if (symbol.empty()) return std::nullopt;
    c.SelectedAccountSymbol = symbol;
    c.DialogConfirmed = false;
    if (chart.Locate("SYMBOL", {Value(symbol)}, {true, false})) {
        c.DialogConfirmed = true;
        return chart.FieldByName("SYMBOL").AsString();
    }
    c.ProposedAccountSymbol = contractorName;
    const int previous = c.ListCaller;
    c.ListCaller = 2;
    const bool ran = qz::core::Launch().OpenChartOfAccounts();
    c.ListCaller = previous;
    if (!ran || !c.DialogConfirmed) return std::nullopt;
    return c.SelectedAccountSymbol;
}

namespace {

void FillTable(qz::db::Table& t, const std::vector<StagedBankLine>& rows, bool renumber) {
    t.StartTransaction();
    try {
        int id = 0;
        for (const auto& r : rows) {
            t.Append();
            t.SetField("ID", renumber ? ++id : r.id);
            t.SetField("Wyb", r.wyb);
            t.SetField("RachBnk", r.rachBnk);
            t.SetField("DataTr", r.dataTr);
            t.SetField("Opis1", r.opis1);
            t.SetField("Opis2", r.opis2);
            t.SetField("Opis3", r.opis3);
            t.SetField("Kwota", r.kwota);
            t.SetField("Opis4", r.opis4);
            t.SetField("WNPrzychod", r.wn);
            t.SetField("MARozchod", r.ma);
            t.Post();
        }
        t.Commit();
    } catch (...) {
        t.Rollback();
        throw;
    }
}

}  // namespace

void WriteBankStaging(const std::string& folder, const std::vector<StagedBankLine>& rows) {
    CheckImportLines(rows, 30);
    qz::db::Table::Create(folder, BankTransactionsLayout(false));
    qz::db::Table t;
    t.Open(folder, kBankStagingFile);
    FillTable(t, rows, false);
}

void ExportBankLines(const std::string& folder, const std::vector<StagedBankLine>& rows) {
    ReplaceImportLines(folder, *ImportListOf(30), rows);
}

std::vector<StagedBankLine> ReadBankLines(const std::string& folder, bool converted) {
    std::vector<StagedBankLine> rows;
    const char* file = converted ? kBankConvertedFile : kBankStagingFile;
    if (!qz::db::Table::Exists(folder, file)) return rows;
    qz::db::Table t;
    t.Open(folder, file);
    for (t.First(); !t.Eof(); t.Next()) {
        StagedBankLine r;
        r.id = static_cast<int>(t.FieldByName("ID").AsInt());
        r.wyb = static_cast<int>(t.FieldByName("Wyb").AsInt());
        r.rachBnk = t.FieldByName("RachBnk").AsString();
        r.dataTr = t.FieldByName("DataTr").AsString();
        r.opis1 = t.FieldByName("Opis1").AsString();
        r.opis2 = t.FieldByName("Opis2").AsString();
        r.opis3 = t.FieldByName("Opis3").AsString();
        r.kwota = t.FieldByName("Kwota").AsDouble();
        r.opis4 = t.FieldByName("Opis4").AsString();
        r.wn = t.FieldByName("WNPrzychod").AsString();
        r.ma = t.FieldByName("MARozchod").AsString();
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace qz::imports
