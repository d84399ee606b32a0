#include "imports/VatInvoiceCsv.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "imports/ImportedValues.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/db/TableAside.h"
#include "platform/os/Grosze.h"
#include "platform/os/Text.h"
#include "shared/CsvSplit.h"

namespace qz::imports {

using namespace qz::db;

namespace {

const char* const kFieldCaptions[kVatFieldCount] = {
    "Symbol kontrah.", "NIP",          "Nazwa",         "Kod pocztowy",     "Miejscowość", "Ulica",
    "Nr domu",         "Nr lokalu",    "F-ra Sprz/Zak", "Data wystaw.",     "Termin platn.",
    "Data rozlicz.VAT", "Netto",       "VAT",           "Brutto",           "Kontakt"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string_view s) { return qz::os::UpperCaseAllLetters(s); }

// The text with "&", double quotes and ";" removed, folded and kept to the given characters.
std::string CleanIdentity(std::string_view text, bool keepDash) {
    const std::string folded = qz::core::UpperAsciiFold(qz::core::RemoveThreeChars(text, "&", "\"", ";"));
    std::string out;
    for (char c : folded)
        if (IsDigit(c) || (c >= 'A' && c <= 'Z') || (keepDash && c == '-')) out.push_back(c);
    return out;
}

std::string Cut(const std::string& s, std::size_t n) { return qz::os::LeftChars(s, n); }

// Character (not byte) position, 1-based, of the byte index.
std::size_t CharPos(const std::string& s, std::size_t byteIndex) {
    return qz::os::CharCount(std::string_view(s).substr(0, byteIndex)) + 1;
}

// The word the house and flat numbers are taken from (steps shared by both):
// nothing when the whole text is the answer.
struct NumberToken {
    bool whole = false;
    std::string token;
};
NumberToken HouseToken(const std::string& t, bool toEnd) {
    const auto first = t.find(' ');
    if (first == std::string::npos || first == 0) return {true, {}};
    const auto last = t.rfind(' ');
    const std::size_t s = CharPos(t, last);
    if (s == 1 || s == 2) return {true, {}};
    if (IsDigit(t[last - 1])) {
        const auto prev = t.rfind(' ', last - 1);
        const std::size_t from = prev == std::string::npos ? 0 : prev + 1;
        return {false, toEnd ? t.substr(from) : t.substr(from, last - from)};
    }
    return {false, t.substr(last + 1)};
}

// A number with an optional sign, digits and at most one decimal mark; nothing otherwise.
std::optional<double> StrictNumber(const std::string& s, char mark) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    int digits = 0, marks = 0;
    std::string normal = s.substr(0, i);
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (IsDigit(c)) {
            ++digits;
            normal.push_back(c);
        } else if (c == mark && marks == 0) {
            ++marks;
            normal.push_back('.');
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    return qz::os::ParseAmount(normal);
}

void PutRow(Table& t, const VatInvoiceRow& r) {
    t.SetField("ID", r.id);
    t.SetField("Wyb", r.wyb);
    t.SetField("SymbolKl", r.symbolKl);
    t.SetField("NIP", r.nip);
    t.SetField("Nazwa1", r.nazwa1);
    t.SetField("KodP", r.kodP);
    t.SetField("Miasto", r.miasto);
    t.SetField("Ulica", r.ulica);
    t.SetField("Nrdom", r.nrdom);
    t.SetField("Nrlok", r.nrlok);
    t.SetField("Faktura", r.faktura);
    t.SetField("DataWyst", r.dataWyst);
    t.SetField("TerminPlatn", r.terminPlatn);
    t.SetField("DataRozlVat", r.dataRozlVat);
    t.SetField("Netto", r.netto);
    t.SetField("Vat", r.vat);
    t.SetField("Brutto", r.brutto);
    t.SetField("Kontakt", r.kontakt);
}

VatInvoiceRow GetRow(const Table& t) {
    VatInvoiceRow r;
    r.id = static_cast<int>(t.FieldByName("ID").AsInt());
    r.wyb = static_cast<int>(t.FieldByName("Wyb").AsInt());
    r.symbolKl = t.FieldByName("SymbolKl").AsString();
    r.nip = t.FieldByName("NIP").AsString();
    r.nazwa1 = t.FieldByName("Nazwa1").AsString();
    r.kodP = t.FieldByName("KodP").AsString();
    r.miasto = t.FieldByName("Miasto").AsString();
    r.ulica = t.FieldByName("Ulica").AsString();
    r.nrdom = t.FieldByName("Nrdom").AsString();
    r.nrlok = t.FieldByName("Nrlok").AsString();
    r.faktura = t.FieldByName("Faktura").AsString();
    r.dataWyst = t.FieldByName("DataWyst").AsString();
    r.terminPlatn = t.FieldByName("TerminPlatn").AsString();
    r.dataRozlVat = t.FieldByName("DataRozlVat").AsString();
    r.netto = t.FieldByName("Netto").AsDouble();
    r.vat = t.FieldByName("Vat").AsDouble();
    r.brutto = t.FieldByName("Brutto").AsDouble();
    r.kontakt = t.FieldByName("Kontakt").AsString();
    return r;
}

void PutColumns(Table& t, const VatColumns& c) {
    for (int i = 0; i < kVatFieldCount; ++i) t.SetField("Combo" + std::to_string(i + 2), c[static_cast<std::size_t>(i)]);
}

const std::string kFixSteps =
    "\r\r- Usuń rekord nagłówkowy\r- Usuń nieprawidłowy rekord\r- Zmień kolumnę odpowiadającą za kwotę transakcji";

}  // namespace

// --- Reading and splitting -----------------------------------------------------------------

std::vector<std::string> ReadVatCsvLines(std::string_view fileBytes) { return qz::shared::ReadCsvLines(fileBytes); }

VatCsvSplit SplitVatCsv(const std::vector<std::string>& lines) {
    VatCsvSplit out;
    const auto table = qz::shared::SplitCsv(lines, qz::shared::CsvVariant::Plain);
    out.separatorFound = table.separator.sep != 0;
    for (const auto& fields : table.rows) {
        std::array<std::string, 25> row;
        for (std::size_t i = 0; i < fields.size() && i < row.size(); ++i) row[i] = Cut(fields[i], kVatColumnWidth);
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::string VatNoDataText() {
    return "Brak danych.\r-Brak zapisów w wybranym pliku. \r-Nieprawidłowa struktura pliku-brak znaków końca linii\r"
           " Otwórz plik w Excelu i zapisz jako *.CSV\r-Plik ten jest otwarty np. w Excelu.\r\r Zamknij wszystkie "
           "programy, które\r mogą być związane z wybranym plikiem i\r spróbuj ponownie zaimportować zapisy z pliku "
           "*.CSV.";
}

// --- Column schemes -----------------------------------------------------------------------

const std::vector<std::string>& VatSchemeNames() {
    static const std::vector<std::string> names = {"Brak wyboru", "Schemat 1", "Schemat 2", "Schemat 3", "Inne     "};
    return names;
}

std::string VatFieldCaption(int field, int group) {
    if (field == kFInvoice) return group == 10 ? "F-ra Sprzedaży" : "F-ra Zakupu";
    return field >= 0 && field < kVatFieldCount ? kFieldCaptions[field] : "";
}

const char* VatSchemesFile(int group) { return group == 10 ? kVatSalesSchemesFile : kVatPurchaseSchemesFile; }

VatColumns PresetVatColumns(int group, int scheme) {
    if (group != 10) return {};
    switch (scheme) {
        case 1: return {0, 10, 9, 12, 13, 11, 11, 11, 2, 6, 8, 7, 17, 18, 19, 16};
        case 2: return {0, 5, 4, 0, 0, 0, 0, 0, 2, 3, 3, 3, 6, 7, 8, 0};
        case 3: return {0, 0, 5, 0, 6, 0, 0, 0, 1, 3, 0, 0, 7, 0, 8, 5};
        default: return {};
    }
}

TableDef VatSchemesLayout(int group) {
    std::vector<FieldDef> fields{I("ID")};
    for (int i = 2; i <= 17; ++i) fields.push_back(I("Combo" + std::to_string(i)));
    return {VatSchemesFile(group), fields, {"ID"}, {}};
}

void EnsureVatSchemes(const std::string& folder, int group) {
    if (Table::Exists(folder, VatSchemesFile(group))) return;
    // Seeded whole beside its name, so that no table of presets short of its rows
    // ever stands: a failure leaves none, and the next attempt seeds it again.
    qz::db::BuildTableAside(folder, VatSchemesLayout(group), [&](Table& t) {
        for (int id = 0; id < kVatSchemeCount; ++id) {
            t.Append();
            t.SetField("ID", id);
            PutColumns(t, PresetVatColumns(group, id));
            t.Post();
        }
        return std::int64_t(kVatSchemeCount);
    });
}

VatColumns LoadVatScheme(const std::string& folder, int group, int scheme) {
    EnsureVatSchemes(folder, group);
    Table t;
    t.Open(folder, VatSchemesFile(group));
    if (!t.FindKey({Value(scheme)})) {
        t.Append();
        t.SetField("ID", scheme);
        PutColumns(t, {});
        t.Post();
        return {};
    }
    VatColumns c{};
    for (int i = 0; i < kVatFieldCount; ++i) {
        const auto v = static_cast<int>(t.FieldByName("Combo" + std::to_string(i + 2)).AsInt());
        c[static_cast<std::size_t>(i)] = v < 0 || v > 25 ? 0 : v;
    }
    return c;
}

void SaveVatScheme(const std::string& folder, int group, int scheme, const VatColumns& columns) {
    EnsureVatSchemes(folder, group);
    Table t;
    t.Open(folder, VatSchemesFile(group));
    if (!t.FindKey({Value(scheme)})) return;
    t.Edit();
    PutColumns(t, columns);
    t.Post();
}

// --- Staged invoices ----------------------------------------------------------------------

TableDef VatInvoicesLayout(const char* fileName) {
    return {fileName,
            {I("ID"), I("Wyb"), A("SymbolKl", 14), A("NIP", 13), A("Nazwa1", 100), A("KodP", 6), A("Miasto", 30),
             A("Ulica", 30), A("Nrdom", 5), A("Nrlok", 5), A("Faktura", 25), A("DataWyst", 10),
             A("TerminPlatn", 10), A("DataRozlVat", 10), N("Netto"), N("Vat"), N("Brutto"), A("Kontakt", 50)},
            {"ID"},
            {}};
}

void WriteVatInvoices(const std::string& folder, const char* fileName, const std::vector<VatInvoiceRow>& rows) {
    // The old rows go and the new ones come in one transaction: a failure leaves
    // the previous table as it was.
    if (!Table::Exists(folder, fileName)) Table::Create(folder, VatInvoicesLayout(fileName));
    Table t;
    t.Open(folder, fileName);
    t.StartTransaction();
    try {
        t.EmptyTable();
        for (const auto& r : rows) {
            t.Append();
            PutRow(t, r);
            t.Post();
        }
        t.Commit();
    } catch (...) {
        if (t.InTransaction()) t.Rollback();
        throw;
    }
}

std::vector<VatInvoiceRow> ReadVatInvoices(const std::string& folder, const char* fileName) {
    std::vector<VatInvoiceRow> rows;
    if (!Table::Exists(folder, fileName)) return rows;
    Table t;
    t.Open(folder, fileName);
    for (t.First(); !t.Eof(); t.Next()) rows.push_back(GetRow(t));
    return rows;
}

void TickVatInvoices(const std::string& folder, int id, int wyb) {
    Table t;
    t.Open(folder, kVatListFile);
    t.StartTransaction();
    for (t.First(); !t.Eof(); t.Next()) {
        if (id != 0 && t.FieldByName("ID").AsInt() != id) continue;
        t.Edit();
        t.SetField("Wyb", wyb);
        t.Post();
    }
    t.Commit();
}

void DeleteVatInvoices(const std::string& folder, const std::vector<int>& ids) {
    if (ids.empty()) return;
    Table t;
    t.Open(folder, kVatListFile);
    t.StartTransaction();
    for (int id : ids)
        if (t.FindKey({Value(id)})) t.Delete();
    t.Commit();
}

// --- Field rules --------------------------------------------------------------------------

std::string VatSymbolText(std::string_view text) {
    std::string s = CleanIdentity(text, true);
    return s.size() < 5 ? std::string() : s;
}

std::string VatNipText(std::string_view text) { return CleanIdentity(text, false); }

// The code is kept as its digits and dash ("34-500" of "34-500 ZAKOPANE" or of
// "PL 34-500"); any other text gives the default code.
std::string VatPostcodeText(std::string_view text) {
    const std::string t = Upper(text);
    if (t.empty()) return kDefaultPostcode;
    std::string code;
    for (char c : t)
        if (c == '-' || IsDigit(c)) code.push_back(c);
    if (code.size() == 6 && code[2] == '-' && std::count(code.begin(), code.end(), '-') == 1) return code;
    return kDefaultPostcode;
}

std::string VatTownText(std::string_view text) {
    const std::string t = Upper(text);
    if (t.empty()) return kDefaultTown;
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '-' || IsDigit(t[i]))) ++i;
    return t.substr(i);
}

// "UL" is the abbreviation only when a dot or a blank follows it, so that a
// street whose name begins with those letters keeps them.
std::string VatStreetText(std::string_view text) {
    std::string t = Upper(text);
    auto chars = [&] { return qz::os::CharCount(t); };
    if (t.rfind("UL", 0) == 0 && chars() > 3 && (t[2] == '.' || t[2] == ' ')) t.erase(0, 2);
    if (!t.empty() && t[0] == '.' && chars() > 2) t.erase(0, 1);
    if (!t.empty() && t[0] == ' ' && chars() > 2) t.erase(0, 1);
    return t;
}

std::string VatHouseNumber(std::string_view text) {
    const std::string t = Upper(text);
    if (t.empty()) return {};
    const auto tok = HouseToken(t, false);
    if (tok.whole) return t;
    if (const auto p = tok.token.find('/'); p != std::string::npos) return tok.token.substr(0, p);
    if (const auto p = tok.token.find('M'); p != std::string::npos) return tok.token.substr(0, p);
    return tok.token;
}

std::string VatFlatNumber(std::string_view text) {
    const std::string t = Upper(text);
    if (t.empty()) return {};
    const auto tok = HouseToken(t, true);
    if (tok.whole) return t;
    if (const auto p = tok.token.find('/'); p != std::string::npos) return tok.token.substr(p + 1);
    if (const auto p = tok.token.find('M'); p != std::string::npos) return tok.token.substr(p + 1);
    return {};
}

std::optional<std::string> VatDateText(std::string_view text) {
    // Blanks around a date count for nothing, as around an amount: a no-break
    // space a spreadsheet put before it is no part of the date.
    text = WithoutBlanksAround(text);
    if (text.empty()) return std::string();
    if (!IsDigit(text[0])) return std::nullopt;
    if (const auto date = ReadFileDate(text)) return date->day;
    return std::string(text);
}

bool IsCalendarDate(std::string_view d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!IsDigit(d[i])) return false;
    auto number = [&](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) v = v * 10 + (d[i] - '0');
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The blanks between thousands (a space, a tab, a no-break or a narrow no-break
// space), the sign however written and the currency beside the number are read as
// PlainFileAmount reads them, as in the bank statement and the cash file.
VatAmount ReadVatAmount(std::string_view text) {
    const std::string s = qz::os::WithoutBlanks(text);
    VatAmount a;
    if (s.empty()) return a;
    if (const auto plain = PlainFileAmount(text)) {
        const bool comma = plain->find(',') != std::string::npos;
        if (const auto v = StrictNumber(*plain, comma ? ',' : '.')) {
            a.value = *v;
            return a;
        }
    }
    if (auto word = ForeignWordBesideAmount(text)) {
        a.reading = AmountReading::NotZloty;
        a.word = std::move(*word);
        return a;
    }
    const bool comma = s.find(',') != std::string::npos;
    a.reading = comma || s[0] == '-' || HoldsDigit(s) ? AmountReading::ReadError : AmountReading::NotNumber;
    return a;
}

// --- Conversion and export ------------------------------------------------------------------

namespace {

// The amount a column holds, as a warning names it.
const char* AmountName(int field) { return field == kFNet ? "netto" : field == kFVat ? "VAT" : "brutto"; }

}  // namespace

VatConversion ConvertVatRows(const std::vector<std::array<std::string, 25>>& split, const VatColumns& columns,
                             const VatWarn& warn, const std::vector<int>& rowNumbers) {
    VatConversion out;
    int id = 0;
    for (const auto& cols : split) {
        ++id;
        // A refusal names the row as the grid of split rows shows it.
        const std::string rowName =
            "Wiersz nr " + std::to_string(static_cast<std::size_t>(id) <= rowNumbers.size()
                                              ? rowNumbers[static_cast<std::size_t>(id) - 1]
                                              : id);
        auto col = [&](int field) -> std::string {
            const int c = columns[static_cast<std::size_t>(field)];
            return c >= 1 && c <= 25 ? cols[static_cast<std::size_t>(c - 1)] : std::string();
        };
        VatInvoiceRow r;
        r.id = id;
        r.wyb = 0;
        r.symbolKl = Cut(VatSymbolText(col(kFSymbol)), 14);
        r.nip = Cut(VatNipText(col(kFNip)), 13);
        r.nazwa1 = Cut(Upper(col(kFName)), 100);
        r.kodP = VatPostcodeText(col(kFPostcode));
        r.miasto = Cut(VatTownText(col(kFTown)), 30);
        r.ulica = Cut(VatStreetText(col(kFStreet)), 30);
        r.nrdom = Cut(VatHouseNumber(col(kFHouse)), 5);
        r.nrlok = Cut(VatFlatNumber(col(kFFlat)), 5);
        r.faktura = Cut(Upper(col(kFInvoice)), 25);
        bool dropped = false;
        for (auto [field, target] : {std::pair{kFIssueDate, &r.dataWyst}, std::pair{kFDueDate, &r.terminPlatn},
                                     std::pair{kFVatDate, &r.dataRozlVat}}) {
            const std::string text = col(field);
            const auto d = VatDateText(text);
            if (d && !d->empty() && !IsCalendarDate(*d)) {
                // "2019-05-00" or "30-90-20" would put the invoice in no VAT period.
                if (warn)
                    warn("Uwaga !", rowName + " : pole tekstowe = " + text +
                                        "\rnie jest poprawną datą RRRR-MM-DD.\r\rZakończ procedurę a następnie "
                                        "ponownie wczytaj plik." +
                                        kFixSteps + "\r- Ponownie wykonaj operację przenoszenia danych do listy dowodów");
                dropped = true;
                break;
            }
            if (d) {
                *target = Cut(*d, 10);
            } else {
                target->clear();
                if (warn)
                    warn("Uwaga !", "Problem podczas zapisania pola tekstowego = " + text +
                                        "\rw formacie daty RRRR-MM-DD." + kFixSteps +
                                        "\r- Ponownie wykonaj operację przenoszenia danych do bazy banku");
            }
        }
        // The first row of a file is as a rule its header: with no issue date it is
        // never exported, and an amount it cannot give counts as 0 there. Any other
        // row's amount is read as written or the row stops the conversion.
        const bool header = id == 1 && r.dataWyst.empty();
        for (auto [field, target] :
             {std::pair{kFNet, &r.netto}, std::pair{kFVat, &r.vat}, std::pair{kFGross, &r.brutto}}) {
            if (dropped) break;
            const std::string text = col(field);
            const VatAmount a = ReadVatAmount(text);
            *target = a.value;
            const std::string where = rowName + ", kolumna Kol. " +
                                      std::to_string(columns[static_cast<std::size_t>(field)]) + " (" +
                                      AmountName(field) + ") : ";
            const std::string again = "\r\rZakończ procedurę a następnie ponownie wczytaj plik." + kFixSteps +
                                      "\r- Ponownie wykonaj operację przenoszenia danych do listy dowodów";
            if (a.reading != AmountReading::Ok && header) {
                if (a.reading == AmountReading::NotNumber && warn)
                    warn("Uwaga !", "Problem podczas zapisania pola tekstowego = " + text + "\rw formacie liczbowym." +
                                        kFixSteps + "\r- Ponownie wykonaj operację przenoszenia danych do bazy banku");
                continue;
            }
            if (a.reading == AmountReading::NotZloty) {
                // Booked as złote, another currency's amount would be another amount.
                *target = 0;
                if (warn) warn("Uwaga !", where + NotZlotyText(text, a.word) + "." + again);
                dropped = true;
                break;
            }
            if (a.reading != AmountReading::Ok) {
                *target = 0;
                if (warn)
                    warn("Uwaga !", where + "kwota = " + text +
                                        "\rnie jest poprawną liczbą.\r\rProblem podczas zamiany pola tekstowego na "
                                        "liczbę" + again);
                dropped = true;
                break;
            }
            if (!qz::shared::ImportableAmount(a.value)) {
                // No table holds it to the grosz: the file stops here, naming the row.
                *target = 0;
                if (warn)
                    warn("Uwaga !", rowName + " : kwota = " + text +
                                        "\rjest zbyt duża (najwyżej 9 999 999 999 999,99 zł)." + again);
                dropped = true;
                break;
            }
            if (!qz::os::WithinGrosze(a.value)) {
                // Rounded here, the invoice would carry an amount the file never gave.
                *target = 0;
                if (warn) warn("Uwaga !", where + FileFractionOfGroszText(text) + "." + again);
                dropped = true;
                break;
            }
        }
        if (dropped) {
            out.stopped = true;
            break;
        }
        r.kontakt = Cut(Upper(col(kFContact)), 50);
        out.rows.push_back(std::move(r));
    }
    return out;
}

VatExport ExportVatInvoices(const std::vector<VatInvoiceRow>& staged, const std::string& companyFolder,
                            const std::string& yearFolder, qz::data::ClientDataSet* contractors, const VatWarn& warn) {
    VatExport out;
    std::vector<VatInvoiceRow> list;
    bool dateWarned = false;
    Table postcodes;
    postcodes.Open(yearFolder, qz::core::files::Postcodes);

    // The contractors are searched over the whole dataset, whatever the register
    // window left as its order or filter; both come back at the end.
    std::string savedOrder, savedIndex;
    bool savedFiltered = false;
    if (contractors) {
        savedOrder = contractors->IndexFieldNames();
        savedIndex = contractors->IndexName();
        savedFiltered = contractors->Filtered();
        contractors->DisableControls();
        contractors->SetFiltered(false);
        contractors->SetIndexFieldNames("SYMBOLKL");
    }
    int pending = 0;
    auto applyContractors = [&] {
        if (!contractors || contractors->ChangeCount() == 0) return;
        if (!qz::core::ApplyAndReport(*contractors, qz::core::files::Contractors)) out.contractorsApplied = false;
    };
    // The contractors added are written and the dataset's order and filter come back.
    auto finishContractors = [&] {
        if (!contractors) return;
        applyContractors();
        if (!savedIndex.empty())
            contractors->SetIndexName(savedIndex);
        else
            contractors->SetIndexFieldNames(savedOrder);
        contractors->SetFiltered(savedFiltered);
        contractors->EnableControls();
    };
    try {
        for (VatInvoiceRow r : staged) {
            if (qz::os::CharCount(r.dataWyst) != 10) {
                if (!dateWarned && warn)
                    warn("Uwaga brak daty wystawienia !",
                         "Pozycje bez poprawnej daty wystawienia \rnie zostaną dodane do listy eksportowanych "
                         "dokumentów.");
                dateWarned = true;
                continue;
            }
            if (r.symbolKl.empty()) {
                if (r.nip.empty())
                    r.symbolKl = kDefaultSymbol;
                else
                    r.symbolKl = qz::os::CharCount(r.nip) < 5 ? qz::core::PadRightWithChar(r.nip, 5, "-") : r.nip;
            }
            if (r.nip.empty()) r.nip = Cut(r.symbolKl, 13);
            if (qz::os::CharCount(r.kodP) == 6) {
                if (!postcodes.FindKey({Value(r.kodP)})) {
                    if (!r.miasto.empty()) {
                        postcodes.Append();
                        postcodes.SetField("KOD", r.kodP);
                        postcodes.SetField("POCZTA", r.miasto);
                        postcodes.Post();
                        ++out.postcodesAdded;
                    } else {
                        r.kodP = kDefaultPostcode;
                    }
                }
            } else {
                r.kodP.clear();
            }
            if (contractors &&
                !contractors->Locate("SYMBOLKL", {Value(r.symbolKl)}, qz::data::LocateOptions{true, false})) {
                auto cut = [&](const char* field, const std::string& v) {
                    auto& f = contractors->FieldByName(field);
                    f.SetAsString(f.Size() > 0 ? Cut(v, static_cast<std::size_t>(f.Size())) : v);
                };
                contractors->Append();
                cut("SYMBOLKL", r.symbolKl);
                cut("NAZWASKR", r.nazwa1);
                cut("NAZWA1", r.nazwa1);
                cut("NIP", r.nip);
                cut("KOD", r.kodP);
                cut("MIASTO", r.miasto);
                cut("ULICA", r.ulica);
                cut("NRDOM", r.nrdom);
                cut("NRLOK", r.nrlok);
                cut("PRZELNAZ1", r.kontakt);
                contractors->FieldByName("GRUPA").SetAsInteger(0);
                contractors->Post();
                ++out.contractorsAdded;
                if (++pending == 31) {
                    applyContractors();
                    pending = 0;
                }
            }
            r.id = static_cast<int>(list.size()) + 1;
            if (r.terminPlatn.empty()) r.terminPlatn = r.dataWyst;
            if (r.dataRozlVat.empty()) r.dataRozlVat = r.dataWyst;
            list.push_back(std::move(r));
        }
        WriteVatInvoices(companyFolder, kVatListFile, list);
    } catch (...) {
        finishContractors();
        throw;
    }
    out.exported = static_cast<int>(list.size());
    finishContractors();
    return out;
}

}  // namespace qz::imports
