#include "imports/SuiteImport.h"

#include <cctype>
#include <cmath>
#include <memory>

#include "core/DataModule.h"
#include "core/Numbering.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/os/TextFile.h"
#include "platform/ui/MessagePort.h"
#include "shared/CsvSplit.h"

namespace qz::imports {

using qz::core::WorkingContext;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

void Warn(WorkingContext& c, const std::string& caption, const std::string& text) {
    c.MessageCaption = caption;
    c.MessageText = text;
    qz::ui::Messages().Show(MessageKind::WarningOk, caption, text);
}

std::string BadLine(int number, const std::string& line) {
    return "Błędny zapis w linii nr " + std::to_string(number) + " :\r" + line;
}

// The field record: slots 1..100 by tag, with the file's line of each value.
struct Slots {
    std::array<std::string, 101> value;
    std::array<int, 101> line{};
    std::array<std::string, 101> text;
    void Clear() {
        for (auto& v : value) v.clear();
        for (auto& v : text) v.clear();
        line.fill(0);
    }
    void Store(const ExchangeLine& x, int number, const std::string& raw) {
        if (x.tag < 1 || x.tag > 100) return;
        const auto i = static_cast<std::size_t>(x.tag);
        value[i] = x.value;
        line[i] = number;
        text[i] = raw;
    }
    const std::string& operator[](int tag) const { return value[static_cast<std::size_t>(tag)]; }
    // "in line N :" and the line, for the messages about a tag's value.
    std::string Where(int tag) const {
        const auto i = static_cast<std::size_t>(tag);
        return line[i] ? " w linii nr " + std::to_string(line[i]) + " :\r" + text[i] : std::string(" : brak");
    }
};

// The five tables of the year. What one block adds to them (the postal code, the
// chart's account, the contractor, the header and its entry) is written as one
// unit of the year's write journal: after a failure or a kill at any moment the
// document is there with everything it names, or nothing of the block is; an
// interrupted unit is put back when the year is opened next (or when the next
// unit begins), so a file imported again finds no half of a document.
struct YearTables {
    Table postcodes, contractors, reg, entries, chart;
    std::string folder;
    std::unique_ptr<qz::db::WriteUnit> unit;
    std::array<Table*, 5> All() { return {&chart, &entries, &reg, &contractors, &postcodes}; }
    void Open(const std::string& year) {
        folder = year;
        postcodes.Open(year, qz::core::files::Postcodes);
        contractors.Open(year, qz::core::files::Contractors);
        reg.Open(year, qz::core::files::Register);
        reg.SetIndexName("LSTDOWX");
        entries.Open(year, qz::core::files::Entries);
        chart.Open(year, qz::core::files::Accounts);
    }
    void Begin() {
        unit = std::make_unique<qz::db::WriteUnit>(folder);
        for (Table* t : All()) unit->Add(*t);
        unit->Begin();
    }
    // Posts the row being added to `t` and records it in the unit.
    void PostNew(Table& t) {
        t.Post();
        unit->RecordNewRow(t, t.RowId());
    }
    void Commit() {
        unit->Commit();
        unit.reset();
    }
    // Drops every write of the block. Nothing of it was committed, so a rollback
    // that fails leaves nothing of it either.
    void Rollback() {
        for (Table* t : All())
            if (t->GetState() != Table::State::Browse) t->Cancel();
        try {
            if (unit) unit->Rollback();
        } catch (const std::exception&) {
        }
        unit.reset();
    }
    void Close() {
        for (Table* t : All()) t->Close();
    }
};

const char* const kAmountColumns[10] = {"D1NETTO22", "D1VAT22", "D1NETTO07", "D1VAT07", "D1NETTO05",
                                        "D1VAT05",   "D1NETTO03", "D1VAT03", "D1NETTO00", "D1NETTOZW"};

// The register's current row is the document of the block, imported before:
// the same contractor, date and amounts.
bool SameDocument(const Table& reg, const std::string& symbol, const std::string& date,
                  const std::array<double, 10>& amounts) {
    if (reg.FieldByName("DSYMBOLKL").AsString() != symbol || reg.FieldByName("DATAD").AsString() != date) return false;
    for (std::size_t k = 0; k < 10; ++k)
        if (std::fabs(reg.FieldByName(kAmountColumns[k]).AsDouble() - amounts[k]) > 0.005) return false;
    return true;
}

std::string WithoutDashes(std::string s) {
    std::erase(s, '-');
    return s;
}

}  // namespace

ExchangeLine ParseExchangeLine(const std::string& line) {
    ExchangeLine x;
    const auto p1 = line.find('[');
    if (p1 == std::string::npos) return x;
    const auto p2 = line.find(']');
    if (p2 == std::string::npos || p2 <= p1) return x;
    x.word = line.substr(p1 + 1, p2 - p1 - 1);
    if (x.word.empty()) return x;
    // The words of the block lines are not tag lines.
    if (x.word == "UZYTKOWNIK" || x.word == "KONIEC UZYTKOWNIK" || x.word == "NOWY" || x.word == "KONIEC NOWY" ||
        x.word == "KONIEC")
        return x;
    x.tagLine = true;
    if (x.word.size() < 2 || !IsDigit(x.word[0]) || !IsDigit(x.word[1])) {
        x.badTag = true;
        return x;
    }
    x.tag = (x.word[0] - '0') * 10 + (x.word[1] - '0');
    const auto p3 = line.find(';');
    if (p3 != std::string::npos && p3 > p2) x.value = line.substr(p2 + 1, p3 - p2 - 1);
    return x;
}

std::optional<double> GroszeAmount(const std::string& text) {
    // Blanks go wherever they stand, those between thousands too, as in every amount read.
    std::string s = qz::os::WithoutBlanks(text);
    if (s.empty()) return 0.0;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    if (s.empty() || s.size() > 15) return std::nullopt;
    for (char ch : s)
        if (!IsDigit(ch)) return std::nullopt;
    const double grosze = static_cast<double>(std::stoll(s));
    return (negative ? -grosze : grosze) / 100;
}

std::optional<std::string> ExchangeDate(const std::string& t) {
    if (t.size() != 8) return std::nullopt;
    for (char ch : t)
        if (!IsDigit(ch)) return std::nullopt;
    const int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(4, 2)), d = std::stoi(t.substr(6, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || m < 1 || m > 12 || d < 1) return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
}

std::string ImportedContractorSymbol(const std::string& text) {
    std::string kept;
    for (char ch : qz::core::UpperAsciiFold(text))
        if (ch == '-' || IsDigit(ch) || (ch >= 'A' && ch <= 'Z')) kept += ch;
    if (kept.empty()) return kept;
    return qz::core::PadRightWithChar(kept, 5, "-");
}

SuiteImportResult RunSuiteImport(const std::string& path, WorkingContext& c) {
    SuiteImportResult result;
    auto lines = qz::os::ReadLines(path, qz::os::Encoding::Cp1250);
    if (lines) {
        // The end-of-file mark ends the file; text after it is named, not lost unsaid.
        if (const int markLine = qz::shared::EndOfFileMarkLine(*lines))
            Warn(c, "Uwaga !", qz::shared::EndOfFileMarkText(markLine, path));
        qz::shared::CleanReadLines(*lines);
    }
    if (!lines) {
        Warn(c, "Uwaga !", "Nie można odczytać pliku :\r" + path);
        result.stopped = true;
        return result;
    }
    std::size_t at = 0;
    std::string line;
    auto next = [&]() {
        if (at >= lines->size()) return false;
        line = (*lines)[at++];
        return true;
    };
    auto number = [&]() { return static_cast<int>(at); };

    if (!next() || line.substr(0, 12) != "[UZYTKOWNIK]") {
        Warn(c, "Uwaga !", "Błąd-brak nagłówka użytkownika.  ");
        result.stopped = true;
        return result;
    }
    Slots slots;
    while (next()) {
        const ExchangeLine x = ParseExchangeLine(line);
        if (x.word == "KONIEC UZYTKOWNIK") break;
        if (x.badTag) Warn(c, "Uwaga !", BadLine(number(), line) + "\r\rLinia zostanie pominięta.");
        else if (x.tagLine) slots.Store(x, number(), line);
    }
    const std::string nip = WithoutDashes(c.CompanyNip);
    const std::string intro = "Wczytana firma :\r" + c.CurrentCompanySymbol + "  NIP: " + nip + " za rok : " +
                              c.CurrentYearText + "\r\r- w importowanym pliku istnieją zapisy dla użytkownika :\r" +
                              "    NIP : " + slots[1];
    if (slots[1] != nip) {
        Warn(c, "Uwaga !", intro + "\r\r- procedura zostanie przerwana\r- zmień folder lub inny napęd np.F: )\r" +
                               "- powtórz wykonanie procedury eksportu.");
        result.stopped = true;
        return result;
    }
    if (slots[2] != c.CurrentYearText) {
        Warn(c, "Uwaga !", intro + "\r za rok : " + slots[2] + "\r\r- procedura zostanie przerwana\r" +
                               "- zmień folder lub inny napęd np.F:\r- powtórz wykonanie procedury eksportu. ");
        result.stopped = true;
        return result;
    }

    const std::string year = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    YearTables t;
    try {
        t.Open(year);
    } catch (const std::exception& e) {
        Warn(c, "Uwaga !", e.what());
        result.stopped = true;
        return result;
    }

    // Numbers held by another document: the number takes the month of the
    // document's date, so a receipt numbered in February but dated in March can
    // meet a March receipt of the same counter.
    std::vector<std::string> taken;
    for (;;) {
        if (!next() || line.empty()) {
            Warn(c, "Uwaga !", "Błąd-pusta linia. ");
            break;
        }
        const ExchangeLine head = ParseExchangeLine(line);
        if (head.word == "KONIEC") break;
        if (head.word != "NOWY") continue;

        slots.Clear();
        bool closed = false;
        std::string fault;
        while (next()) {
            const ExchangeLine x = ParseExchangeLine(line);
            if (x.word == "KONIEC NOWY") {
                closed = true;
                break;
            }
            if (x.badTag && fault.empty()) fault = BadLine(number(), line);
            else if (x.tagLine && !x.badTag) slots.Store(x, number(), line);
        }
        if (!closed) {
            Warn(c, "Uwaga !", "Błąd-pusta linia. ");
            break;
        }
        std::array<double, 10> amounts{};
        for (int tag = 60; tag <= 69 && fault.empty(); ++tag) {
            const auto a = GroszeAmount(slots[tag]);
            if (a) amounts[static_cast<std::size_t>(tag - 60)] = *a;
            else fault = "Niepoprawna kwota" + slots.Where(tag);
        }
        const auto date = ExchangeDate(slots[15]);
        if (fault.empty() && !date) fault = "Niepoprawna data dowodu" + slots.Where(15);
        if (!fault.empty()) {
            ++result.skipped;
            Warn(c, "Uwaga !", fault + "\r\rDokument zostanie pominięty.");
            continue;
        }

        // Postal code and symbol, with their messages.
        // Keys are compared as the tables keep them, cut to their fields' sizes, so
        // that a second run finds what the first one wrote.
        std::string code = qz::os::LeftChars(slots[50], 6);
        bool addCode = false;
        if (code.empty()) {
            Warn(c, "Uwaga !", "Błąd - Brak lub niepoprawny kod pocztowy : " + code +
                                   "\rprogram podstawi domyślny kod pocztowy.");
            code = "34-500";
        } else if (!t.postcodes.FindKey({Value(code)})) {
            if (!slots[51].empty()) {
                addCode = true;
            } else {
                Warn(c, "Uwaga !", "Błąd - Brak lub niepoprawna nazwa poczty\rprogram podstawi domyślną pocztę.");
                code = "34-500";
            }
        }
        std::string symbol = ImportedContractorSymbol(slots[30]);
        if (symbol.empty()) {
            Warn(c, "Uwaga błąd!", "Brak lub niepoprawny symbol kontrahenta : \"" + slots[30] +
                                       "\"\rprogram podstawi domyślny zapis : \"DOMYSLNY\"");
            symbol = "DOMYSLNY";
        }
        symbol = symbol.substr(0, 14);
        const std::string number15 = qz::os::LeftChars(
            slots[10] + "-" + date->substr(5, 2) + "-" + qz::core::PadLeftWithChar(slots[12], 5, "0") + "-" + slots[13],
            15);
        c.CurrentContractorSymbol = symbol;
        c.DocumentDate = *date;
        c.CurrentDocumentNumber = number15;
        const std::size_t takenBefore = taken.size();
        // A payment date that names no day leaves DATAZ empty; it is said once the
        // document is written. A block without [17] (the warehouse program's file
        // carries none) has no payment date to judge.
        const auto payment = ExchangeDate(slots[17]);
        const bool paymentRefused = !qz::os::WithoutBlanks(slots[17]).empty() && !payment;

        const int countBefore = c.DocumentCount, lpBefore = c.NextDocumentLp, entryBefore = c.LastEntryId;
        bool added = false;
        try {
            t.Begin();
            if (addCode) {
                t.postcodes.Append();
                t.postcodes.SetField("KOD", code);
                t.postcodes.SetField("POCZTA", slots[51]);
                t.PostNew(t.postcodes);
            }
            if (!t.contractors.FindKey({Value(symbol)})) {
                const char group = slots[10].empty() ? ' ' : slots[10][0];
                std::string account;
                const char* accountField = nullptr;
                if (group == '1' || group == '7') {
                    account = c.ReceivablesAccount.substr(0, 3) + "-" + qz::core::RemoveSpacesAndDashes(symbol);
                    accountField = "KONTODBIO";
                } else if (group == '2') {
                    account = c.PayablesAccount.substr(0, 3) + "-" + qz::core::RemoveSpacesAndDashes(symbol);
                    accountField = "KONTOFIRM";
                }
                if (accountField) {
                    c.SelectedAccountSymbol = account;
                    if (!t.chart.FindKey({Value(account)})) {
                        t.chart.Append();
                        t.chart.SetField("SYMBOL", account);
                        t.chart.SetField("NAZWA", slots[32]);
                        t.chart.SetField("STANWN", 0.0);
                        t.chart.SetField("STANMA", 0.0);
                        t.chart.SetField("GRP", "00");
                        t.chart.SetField("Nrmaski", 0);
                        t.PostNew(t.chart);
                    }
                }
                t.contractors.Append();
                t.contractors.SetField("SYMBOLKL", symbol);
                t.contractors.SetField("NAZWASKR", slots[32]);
                t.contractors.SetField("NAZWA1", slots[33] + " " + slots[34]);
                // A contractor without a NIP takes its symbol, as everywhere in the program.
                t.contractors.SetField("NIP", slots[31].empty() ? symbol : slots[31]);
                t.contractors.SetField("KOD", code);
                t.contractors.SetField("MIASTO", slots[35]);
                t.contractors.SetField("ULICA", slots[36]);
                t.contractors.SetField("NRDOM", slots[37]);
                t.contractors.SetField("NRLOK", slots[38]);
                t.contractors.SetField("DOPISEK", slots[39]);
                t.contractors.SetField("PRZELNAZ1", slots[40]);
                t.contractors.SetField("PRZELNAZ2", slots[41]);
                t.contractors.SetField("GRUPA", 0);
                if (accountField) t.contractors.SetField(accountField, account);
                t.contractors.SetField("TYPTRANS", 0);
                t.contractors.SetField("TYPTRANZ", 0);
                t.PostNew(t.contractors);
            }
            const bool known = t.reg.FindKey({Value(number15)});
            if (known && !SameDocument(t.reg, symbol, *date, amounts))
                taken.push_back(number15 + "  z dnia " + *date + "  " + symbol);
            if (!known) {
                ++c.DocumentCount;
                ++c.NextDocumentLp;
                t.reg.Append();
                t.reg.SetField("NRLP", c.NextDocumentLp);
                t.reg.SetField("NRLPDATA", c.DocumentCount);
                t.reg.SetField("DOWOD", number15);
                t.reg.SetField("KSIEGN", 0);
                t.reg.SetField("DATAD", *date);
                t.reg.SetField("SUMAD", 0.0);
                t.reg.SetField("DYSP", c.OperatorCode);
                t.reg.SetField("TEKST", slots[14] + "*" + slots[18]);
                t.reg.SetField("DATAR", *date);
                if (payment) t.reg.SetField("DATAZ", *payment);
                t.reg.SetField("DFAKTZ", slots[14]);
                t.reg.SetField("DSYMBOLKL", symbol);
                for (std::size_t k = 0; k < 10; ++k) t.reg.SetField(kAmountColumns[k], amounts[k]);
                t.reg.SetField("DSPOZOSN", 0.0);
                t.reg.SetField("DSPOZOSV", 0.0);
                // The file carries a sale's amounts only by rate: it is a domestic
                // sale, and the register sums it from those columns. Opening it
                // would mark it so too; an unmarked sale would be summed as one
                // outside the rates (0) in the list until then.
                if (const int g = qz::core::RegisterGroupOf(number15); (g >= 10 && g <= 15) || g == 70)
                    t.reg.SetField("DSTRANSPOZ", "000");
                t.PostNew(t.reg);
                ++c.LastEntryId;
                t.entries.Append();
                t.entries.SetField("IDNOTY", c.LastEntryId);
                t.entries.SetField("DOWOD", number15);
                t.entries.SetField("DATA", *date);
                t.entries.SetField("KONTO1", "");
                t.entries.SetField("KONTO2", "");
                t.entries.SetField("LP", 1);
                t.PostNew(t.entries);
                added = true;
            }
            t.Commit();
            if (added) {
                ++result.added;
                // The year's last document, as the year list names it when the year
                // is saved: this one only when it is the latest.
                qz::core::RaiseLastDocument(c, number15, *date);
            }
            if (added && paymentRefused)
                Warn(c, "Uwaga !", "Niepoprawna data terminu płatności dokumentu " + number15 + slots.Where(17) +
                                       "\r\rDokument zapisano bez terminu płatności (pole DATAZ pozostaje puste).");
        } catch (const std::exception& e) {
            t.Rollback();
            taken.resize(takenBefore);
            c.DocumentCount = countBefore;
            c.NextDocumentLp = lpBefore;
            c.LastEntryId = entryBefore;
            ++result.skipped;
            Warn(c, "Uwaga !", std::string(e.what()) + "\r\rDokument " + number15 + " nie został zapisany.");
        }
    }
    t.Close();

    result.taken = taken;
    std::string skippedNote =
        result.skipped > 0 ? "\r\rPominięte dokumenty z błędami : " + std::to_string(result.skipped) : std::string();
    if (!taken.empty()) {
        skippedNote += "\r\rDokumenty nie zaimportowane - numer zajęty przez inny dokument :";
        for (const auto& n : taken) skippedNote += "\r" + n;
        skippedNote += "\rNależy wprowadzić je ręcznie.";
    }
    if (result.added > 0)
        Warn(c, "Uwaga !", std::string("Import zakończony.\r\rSkopiowano tylko nagłówki dokumentów.\r") +
                               "Należy uzupełnić dane księgowe.\rNowe dokumenty sprzedaży/zakupu są niezaksięgowane.\r" +
                               "Należy wejść w każdy nowy dokument i uzupełnić dane." + skippedNote);
    else
        Warn(c, "Uwaga !", std::string("Brak danych lub zapisy już istnieją.\r\r") +
                               "-Program kopiuje dane tylko w sytuacji braku dowodu.\r" +
                               "-Program nie aktualizuje zmian w istniejących dowodach." + skippedNote);
    return result;
}

}  // namespace qz::imports
