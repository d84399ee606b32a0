/*
 * Decides what the contractor register may search for, accept, change, delete and save, working on
 * data sets and strings and not on the panel's widgets. Refusals and warnings come back as
 * optionals: an empty one means no objection, and showing the text is left to the caller.
 * CheckNewSymbol is the exception and talks to the user itself. Nothing is remembered between
 * calls except the filter that FilterContractors installs on the data set, which
 * ClearContractorSearch removes.
 */
#include "shared/ContractorRules.h"

#include <cstdlib>

#include "platform/os/Text.h"
#include "platform/ui/MessagePort.h"
#include "shared/InputLineDialog.h"

namespace qz::shared {

using qz::data::ClientDataSet;
using qz::ui::MessageKind;

namespace {

// FindField is called through a const_cast, but the field is only read. A missing column reads as
// empty.
std::string Text(const ClientDataSet& ds, const char* field) {
    const auto* f = const_cast<ClientDataSet&>(ds).FindField(field);
    return f ? f->AsString() : std::string();
}
void Set(ClientDataSet& ds, const char* field, const std::string& value) {
    // A missing column is skipped silently, so the same rules serve tables with fewer fields.
    if (auto* f = ds.FindField(field)) f->SetAsString(value);
}
bool Has(ClientDataSet& ds, const char* field) { return ds.FindField(field) != nullptr; }

std::string Trim(const std::string& s) {
    // Only spaces are trimmed; a text of nothing but spaces becomes empty.
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The folded search text of the installed filter, per dataset.
struct SearchFilter {
    std::string folded;
};

}  // namespace

// --- Search -----------------------------------------------------------------------

std::string ContractorSearchText(std::string_view text, int caret) {
    // Only the text before the caret counts, and its blanks are dropped: "AB CD" with the caret at
    // 4 gives "ABC". A negative caret gives an empty text.
    std::string s = qz::os::LeftChars(text, caret < 0 ? 0 : static_cast<std::size_t>(caret));
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

bool ContractorMatches(const ClientDataSet& ds, std::string_view text) {
    // Both sides are folded, so case makes no difference. One search field that contains the text
    // is enough, and an empty text matches every contractor.
    const std::string needle = qz::os::FoldCase(text);
    if (needle.empty()) return true;
    for (const char* f : ContractorSearchFields)
        if (qz::os::FoldCase(Text(ds, f)).find(needle) != std::string::npos) return true;
    return false;
}

int FilterContractors(ClientDataSet& ds, const std::string& text) {
    if (text.empty()) {
        ClearContractorSearch(ds);
        return ds.RecordCount();
    }
    // The handler shares ownership of the text, which therefore lives as long as the handler stays
    // installed.
    auto filter = std::make_shared<SearchFilter>();
    filter->folded = text;
    // Filtering is off while the handler is exchanged. The view is then rebuilt before the cursor
    // moves to the first match and the records are counted.
    ds.SetFiltered(false);
    ds.OnFilterRecord = [filter](ClientDataSet& d) { return ContractorMatches(d, filter->folded); };
    ds.SetFiltered(true);
    ds.RefreshView();
    ds.First();
    return ds.RecordCount();
}

void ClearContractorSearch(ClientDataSet& ds) {
    if (!ds.Active()) return;
    // A pending change is posted before the filter goes. An empty search text in FilterContractors
    // comes through here and posts as well.
    if (ds.State() != qz::data::DataSetState::Browse) ds.Post();
    ds.SetFiltered(false);
    // The filter expression and the handler are both removed, so neither can hide a record later.
    ds.SetFilter("");
    ds.OnFilterRecord = nullptr;
    ds.RefreshView();
}

// --- Symbols ------------------------------------------------------------------------

std::string CleanContractorSymbol(std::string_view text) {
    std::string out;
    // Folding comes before the test, which keeps only hyphens, digits and A to Z: "AB_1 2-C"
    // becomes "AB12-C".
    for (char c : qz::os::UpperAsciiFold(text))
        if (c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += c;
    return out;
}

bool CheckNewSymbol(std::string& text) {
    // The caller's text is cleaned in place, and it stays changed even when the answer is false.
    if (!text.empty()) text = CleanContractorSymbol(text);
    if (qz::os::CharCount(text) >= 5) return true;
    const std::string question =
        "Zaleca się aby symbol składał się z minimum 5 znaków. \rProgram pomija wprowadzanie \"polskich\" liter ( "
        "Ą,Ć,Ś .. )   \ra także <spacji>,<_> i innych znaków graficznych.\rWprowadzać tylko litery i cyfry.\r\rCzy "
        "chcesz uzupełnić znakami wpisany wcześniej symbol ?   ";
    if (!qz::ui::Messages().Show(MessageKind::InformationYesNo, "Informacja !", question)) return false;
    const InputLineAnswer a = ShowInputLineDialog(5, "Nowy klient", "&Symbol", text, 14, 180);
    // The entered text is handed back before the confirmation is tested, so it reaches the caller
    // after a cancel too. The question is not repeated: a second text under five characters
    // returns false.
    text = qz::os::UpperCase(a.text);
    if (!a.confirmed) return false;
    return qz::os::CharCount(text) >= 5;
}

std::optional<Refusal> SymbolChangeRefusal(const std::string& symbol, const std::string& ostdata,
                                           const std::string& kontodbio, const std::string& kontofirm,
                                           int currentYear) {
    if (symbol == DefaultContractor) return Refusal{"Informacja !", "Nie można zmieniać domyślnego symbolu."};
    // The zeros pad a short date so that there are always four characters to read: "2019-05-01"
    // gives 2019.
    const std::string head = (ostdata + "0000").substr(0, 4);
    const int year = std::atoi(head.c_str());
    // In 2024 a last entry from 2020 is 4 years old and blocks the change, while one from 2019 is
    // 5 years old and does not. An empty date means no entry and skips this test.
    if (!ostdata.empty() && currentYear - year < 5)
        return Refusal{"Informacja !", "Zmiana symbolu : " + symbol + " niemożliwa do wykonania.\r" +
                                           "Istnieją zapisy w rejestrach dla wybranego kontrahenta.\r\r" +
                                           "Ostatni zapis z dnia : " + ostdata + "\r\r" +
                                           "Program umożliwia zmianę symbolu z zapisami starszymi niż 5 lat."};
    // Either account blocks the change once it has five characters or more; shorter texts are not
    // counted as accounts.
    if (qz::os::CharCount(kontodbio) >= 5 || qz::os::CharCount(kontofirm) >= 5)
        return Refusal{"Informacja !", "Zmiana symbolu : " + symbol + " niemożliwa do wykonania.\r" +
                                           "Istnieją zapisy na kontach dla wybranego kontrahenta \r" + "z dnia : " +
                                           ostdata + "\r\r" + "Konto odbiorcy : " + kontodbio + "\r" +
                                           "Konto dostawcy : " + kontofirm + "\r\r" +
                                           "Usuń zapisy Konto odbiorcy / Konto dostawcy i spróbuj ponownie"};
    return std::nullopt;
}

std::optional<Refusal> DeleteRefusal(const std::string& symbol, const std::string& ostdata,
                                     const std::string& currentYearText) {
    if (symbol == DefaultContractor)
        return Refusal{"Uwaga !", "Kasowanie anulowane.\rNie można usunąć zapisów domyślnego kontrahenta."};
    // Years are compared as text, which works while both have four digits. An entry from the
    // current year or later refuses the deletion, and an empty date sorts before any year and
    // allows it.
    if (!symbol.empty() && !(currentYearText > ostdata.substr(0, 4)))
        return Refusal{"Uwaga !",
                       "Kasowanie anulowane.\rIstnieją zapisy w rejestrach dla wybranego kontrahenta.\rProgram "
                       "pozwala skasować kontrahenta jeśli ostatni zapis\rdotyczy poprzednich lat.\r\rOstatni zapis "
                       "z dnia : " +
                           ostdata};
    return std::nullopt;
}

// --- Saving ---------------------------------------------------------------------------

void CompleteContractorRecord(ClientDataSet& ds, const std::string& symbol, const std::string& postOffice,
                              const std::string& description) {
    // The order matters: the short name is settled first because the full name and PRZELNAZ1 copy
    // it, and KOD before PRZELNAZ2, which includes it. A record with all of these empty and the
    // symbol "ABC12" gets ABC12 as both names, NIP and PRZELNAZ1.
    if (Text(ds, "NAZWASKR").empty()) Set(ds, "NAZWASKR", symbol);
    if (Text(ds, "NAZWA1").empty()) Set(ds, "NAZWA1", Text(ds, "NAZWASKR"));
    if (Has(ds, "GRUPA")) ds.FieldByName("GRUPA").SetAsInteger(0);
    if (Text(ds, "NIP").empty()) Set(ds, "NIP", symbol);
    const std::string kod = Text(ds, "KOD");
    if (kod.empty() || kod[0] == ' ') Set(ds, "KOD", "00-000");
    if (Text(ds, "PRZELNAZ1").empty()) Set(ds, "PRZELNAZ1", Text(ds, "NAZWASKR"));
    const std::string line2 = Text(ds, "PRZELNAZ2");
    // A line that is empty or holds only the default code is composed anew, for example "26-600
    // RADOM POLNA 5".
    if (line2.empty() || line2 == "00-000")
        Set(ds, "PRZELNAZ2",
            Text(ds, "KOD") + " " + postOffice + " " + Text(ds, "ULICA") + " " + Text(ds, "NRDOM"));
    // Unlike the fields above, this one is overwritten even when it has a value, so the caller
    // must pass the complete description.
    Set(ds, "DOPISEK", description);
}

std::optional<std::string> NipWarning(const std::string& nip, const std::string& symbol, const std::string& kodde,
                                      const std::string& identyfik) {
    // A filled EU code or identifier exempts the NIP from the ten-digit rule, and so does a NIP
    // equal to the symbol, which stands in for an empty one.
    if (nip.empty() || !kodde.empty() || !identyfik.empty() || nip == symbol) return std::nullopt;
    int digits = 0;
    // Only digits are counted, so "123-456-78-90" passes. No check digit is computed.
    for (char c : qz::os::UpperCase(nip))
        if (c >= '0' && c <= '9') ++digits;
    if (digits == 10) return std::nullopt;
    const std::string head = "Błędny NIP : " + nip + " kontrahenta o symbolu " + symbol + "\r" +
                             "- NIP musi zawierać 10 znaków cyfrowych (bez -). ";
    if (digits > 0) return head + "\r\rDane takie mogą spowodować błędy w pliku JPK_VAT ";
    return head + "\r\r- Zignorować jeśli kontrahent jest tzw. \"NIEvatowcem\"\r\rDane takie mogą spowodować błędy "
                  "w pliku JPK_VAT ";
}

EuFields LeaveEuCode(const std::string& kodde, const std::string& identyfik) {
    EuFields r{kodde, identyfik, false};
    auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    // An empty code, a single character and PL clear both fields. The length test also guarantees
    // the two characters read below.
    if (kodde.empty() || kodde == "PL" || kodde.size() < 2) return EuFields{};
    if (identyfik.empty()) {
        // "DE" with an empty identifier copies "DE" into it as a start and asks for the format
        // text; "12" clears both.
        if (letter(kodde[0]) && letter(kodde[1])) {
            r.identyfik = kodde;
            r.showFormat = true;
        } else {
            r = EuFields{};
        }
    } else if (kodde.size() == 2 && !letter(kodde[0]) && !letter(kodde[1])) {
        r = EuFields{};
    }
    return r;
}

EuFields LeaveEuIdentifier(const std::string& kodde, const std::string& identyfik) {
    EuFields r{kodde, identyfik, false};
    // The pair survives only if both parts are filled. A code under two characters loses its
    // identifier, and a longer code without an identifier is itself cleared.
    if ((kodde.empty() && !identyfik.empty()) || kodde.size() < 2) r.identyfik.clear();
    else if (identyfik.empty()) r.kodde.clear();
    return r;
}

std::string EuVatIdFormatText(const std::string& code) {
    struct Row {
        const char* code;
        const char* country;
        const char* format;
    };
    // The code is printed directly before the format, so AT reads "ATU99999999". Codes must match
    // exactly; one without a row gets the general text.
    static const Row rows[] = {
        {"DE", "  NIEMCY ", "99999999999 - 11 cyfr (bez spacji)"},
        {"EE", "  ESTONIA ", "99999999999 - 11 cyfr (bez spacji)"},
        {"IE", "  IRLANDIA ", "9999999L - 7 cyfr (bez spacji) oraz 1 lub 2 litery na końcu"},
        {"GB", "  WIELKA BRYTANIA ", "999999999 - 9 cyfr (bez spacji)"},
        {"SK", "  SŁOWACJA ", "9999999999 - 10 cyfr (bez spacji)"},
        {"AT", "  AUSTRIA ", "U99999999 - 8 cyfr (bez spacji)"},
    };
    const std::string head = "Format i struktura nr identyfikacji podatkowej w UE \r\r";
    for (const Row& r : rows)
        if (code == r.code)
            return head + "Zgodnie z Dziennikiem Urzędowym Unii Europejskiej 2016/C 481/08\r\rDla kodu = " + code +
                   r.country + "\r" + "Format : " + code + r.format;
    return head + "Brak informacji o kodzie = " + code + "\r\r" + "Sprawdź format identyfikatora zgodnie z Dziennikiem " +
           "\r" + "Urzędowym Unii Europejskiej 2016/C 481/08";
}

bool AccountInGroup(const std::string& account, const std::string& group) {
    if (account.empty()) return true;
    // Only the first three characters count: "201-AB12" belongs to group "201", and the shorter
    // "20" does not.
    return account.substr(0, 3) == group.substr(0, 3);
}

std::string ProposedContractorAccount(const std::string& group, const std::string& symbol) {
    // Blanks and hyphens are taken out of the symbol, so the only hyphen added here is the one
    // after the group.
    std::string bare;
    for (char c : symbol)
        if (c != ' ' && c != '-') bare += c;
    return group + "-" + bare;
}

std::optional<std::string> DuplicateNipOwner(const ClientDataSet& ds, const std::string& nip,
                                             const std::string& miasto, const std::string& self) {
    const std::string wanted = Trim(nip);
    // An empty NIP is completed with the symbol by the save: it names no other firm.
    if (wanted.empty()) return std::nullopt;
    auto c = ds.CloneCursor();
    // The search filter is lifted on the clone, so contractors hidden from the list are checked
    // too.
    c->SetFiltered(false);
    c->SetIndexFieldNames("SYMBOLKL");
    for (c->First(); !c->Eof(); c->Next()) {
        // The same NIP in another town is not a duplicate.
        if (c->FieldByName("NIP").AsString() != wanted || c->FieldByName("MIASTO").AsString() != miasto) continue;
        const std::string symbol = c->FieldByName("SYMBOLKL").AsString();
        // The first match in symbol order decides. If A1 and B2 share NIP and town, checking B2
        // returns A1, while checking A1 returns nothing.
        if (symbol != self) return symbol;
        return std::nullopt;  // the first such contractor is this one
    }
    return std::nullopt;
}

}  // namespace qz::shared
