/*
 * Supplies the balance windows with their annex-dependent texts, rearranged dates, remembered
 * values and the way into the income statement. The texts are constants chosen by annex or are put
 * together on each call. Two pieces of state last as long as the program: the map of form values
 * per annex, and one runner shared by all annexes, which starts with a working default and can be
 * replaced. Both sit in function-local statics, so they are set up on first use.
 */
#include "statements/BalanceFrame.h"

#include <map>

#include "core/WebLinks.h"
#include "statements/TOrzis.h"
#include "platform/os/Registry.h"

namespace qz::statements {

namespace {

// A map keeps its elements in place when others are added, so a reference from FormUnit survives
// the first use of another annex; ResetFormUnits ends all such references.
std::map<Annex, BalanceFormUnit>& Units() {
    static std::map<Annex, BalanceFormUnit> units;
    return units;
}

// The balance forms' RZiS command opens the e-report income statement of the
// annex; it tells whether the amounts were handed over.
IncomeStatementRunner& Runner() {
    // The default runner is in place from the first use, and it passes the two arguments on in the
    // opposite order.
    static IncomeStatementRunner runner = [](QWidget* owner, Annex annex) {
        return OpenEReportIncomeStatement(annex, owner);
    };
    return runner;
}

// Counts characters from 1. A start of 0 or past the end gives an empty text, which keeps substr
// from throwing; a count running past the end is cut short.
std::string Chars(const std::string& s, std::size_t from1, std::size_t count) {
    if (from1 == 0 || from1 > s.size()) return {};
    return s.substr(from1 - 1, count);
}

// The order is that of BalanceFrameTexts::buttons. The ampersand marks the shortcut letter, and
// the letters within one set must differ: here signing has P and help C, in the set below they
// have X and P.
constexpr std::array<const char*, 7> kAnnex1Buttons = {
    "&Import              ", "&Drukuj               ", "&RZiS                   ", "&Utwórz *.XML  ",
    "&Podpisz *.XML",        "Pomo&c               ",  "&Zakończ              "};
constexpr std::array<const char*, 7> kOtherButtons = {
    "&Import              ", "&Drukuj               ", "&RZiS                   ", "&Utwórz *.XML  ",
    "Podpisz *.&XML",        "&Pomoc",                 "&Zakończ              "};

}  // namespace

// The first request for an annex creates its entry with the default values.
BalanceFormUnit& FormUnit(Annex annex) { return Units()[annex]; }
void ResetFormUnits() { Units().clear(); }

// Separators are skipped, not checked: "15.03.2024" with the year last gives "2024-03-15". An
// empty date gives "--".
std::string EReportDateOf(const std::string& printDate, bool dateOrderIsYmd) {
    if (dateOrderIsYmd)
        return Chars(printDate, 1, 4) + "-" + Chars(printDate, 6, 2) + "-" + Chars(printDate, 9, 2);
    return Chars(printDate, 7, 4) + "-" + Chars(printDate, 4, 2) + "-" + Chars(printDate, 1, 2);
}

// The year comes from `yearText`, not from the date: "2023-12-31" with "2024" gives "31-12-2024".
std::string PrintPeriodDate(const std::string& isoDate, const std::string& yearText) {
    return Chars(isoDate, 9, 2) + "-" + Chars(isoDate, 6, 2) + "-" + yearText;
}

const BalanceFrameTexts& FrameTexts(Annex annex) {
    static const BalanceFrameTexts annex1{" BILANS - INNE wg zał.1  od dnia  ",
                                          "Bilans - INNE zał.1",
                                          {"&1  Informacje dodatkowe  ", "&2 Aktywa / Pasywa", "&3  FORMUŁY   ",
                                           "&4  XML  "},
                                          kAnnex1Buttons,
                                          "cxPKD",
                                          false,
                                          60};
    static const BalanceFrameTexts annex4{" BILANS - MIKRO wg zał.4  od dnia  ",
                                          "Bilans - MIKRO zał.4.",
                                          {"&1  Informacje dodatkowe   ", "&2  AKTYWA / PASYWA ", "&3  FORMUŁY  ",
                                           "&4 *.XML   "},
                                          kOtherButtons,
                                          "cxKRS",
                                          true,
                                          90};
    static const BalanceFrameTexts annex5{" BILANS - MAŁE wg zał.5  od dnia  ",
                                          "Bilans - MAŁE  zał.5",
                                          {"&1  Informacje dodatkowe   ", "&2  AKTYWA / PASYWA ", "&3  FORMUŁY  ",
                                           "&4  XML   "},
                                          kOtherButtons,
                                          "cxKRS",
                                          false,
                                          90};
    static const BalanceFrameTexts annex6{" BILANS - Organizacje Pozarząd. wg zał.6  od dnia  ",
                                          "Bilans - OP zał.6",
                                          {"&1  Informacje dodatkowe   ", "&2  AKTYWA / PASYWA ", "&3  FORMUŁY  ",
                                           "&4  XML   "},
                                          kOtherButtons,
                                          "cxKRS",
                                          true,
                                          90};
    switch (annex) {
        case Annex::Other: return annex1;
        case Annex::Micro: return annex4;
        case Annex::Small: return annex5;
        // Annex 6 is returned after the switch, as is the set for a value outside the enumerators.
        case Annex::NonProfit: break;
    }
    return annex6;
}

// The lines are parted by a bare "\r", as in the other messages here, and the working year is put
// into the first line.
std::string ImportText(const std::string& yearText) {
    return "Program importuje dane tylko do kolumny \"Koniec roku\" : " + yearText + "\r" +
           "zgodnie z zapisami w formułach dt.poszczególnych pozycji.\r" + "\r" +
           "Jeżeli dokonano korekty bilansu w poprzednim roku, \r" +
           "zmiany w kolumnie \"Początek roku\" należy wprowadzić \"ręcznie\".\r" + "\r" +
           "Jeżeli jest to pierwszy rok użytkowania, dane początku roku \r" + "należy wprowadzić \"ręcznie\".";
}

// A const at namespace scope would be local to its file; the extern declaration in the header is
// what makes this one visible to others.
const char* const NoHandOverText =
    "Wykonaj : \r\r- Uruchom ponownie RZiS\r\rJeżeli wprowadzono formuły do importu to wykonaj \r- Importuj ( dane "
    "z bieżącego roku )\r\rJeżeli NIE wprowadzono formuł do importu to \r- Wwprowadź ręcznie ewentualne zmiany "
    "\r\r- Oblicz ( sumy grup )  \r- Drukuj \r\rPo wydruku RZiS, dokonywane są zapisy do sprawozdania\rumożliwiając "
    "wygenerowanie pliku *XML";

// The leading std::string is needed so that the literals can be joined with +. The folder shown is
// the eSprawozdania subfolder of `paramFolder`.
std::string SigningText(const std::string& paramFolder) {
    return std::string("Program kieruje do lokalizacji strony internetowej\rMinisterstwa Finansów PL\r") +
           "umożliwiającej podpisanie pliku *.XML np.Profilem Zaufanym.\r\r - Wczytaj sprawozdanie\r" +
           " - Wybierz plik XML ze sprawozdaniem\r - z lokalizacji \r" + paramFolder + "\\eSprawozdania" + "\r" +
           " - Uzupełnij i zweryfikuj wymagane pola" + "\r\r" +
           "Brak błędów umożliwia wygenerowanie sprawozdania, który należy " + "\r" + " - Zapisać w innej lokalizacji" +
           "\r" + " - Podpisać elektronicznie" + "\r" + " - Wysłać" + "\r\r" + "Czy chcesz podpisać plik *.XML " +
           "\r" + "      TAK - podpisz Profilem Zaufanym" + "\r" + "      NIE - anuluj ";
}

std::string SigningAddress() {
    // The setting is asked for on each call, and the default address is passed along as the
    // fallback.
    return qz::os::Registry::ReadString(qz::core::WebLinksKey, "eSprawozdaniaPodpis", DefaultSigningAddress);
}

std::string SectionGroupCaption(const std::string& title) { return title + "     -  kliknij aby pokazać / ukryć"; }

// The old runner is moved out before the new one is stored, so the caller can later put it back by
// passing it in again.
IncomeStatementRunner SetIncomeStatementRunner(IncomeStatementRunner runner) {
    IncomeStatementRunner old = std::move(Runner());
    Runner() = std::move(runner);
    return old;
}

// True from the start because of the default runner; it turns false once an empty one has been
// set.
bool HasIncomeStatementRunner() { return static_cast<bool>(Runner()); }

// Calling an empty std::function would throw, hence the test. False therefore means either no
// runner or a run that handed nothing over.
bool RunIncomeStatement(QWidget* owner, Annex annex) { return Runner() ? Runner()(owner, annex) : false; }

}  // namespace qz::statements
