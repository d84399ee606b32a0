#pragma once
// What the four balance-sheet windows share besides their widgets: the texts
// that differ by annex, the values each window keeps for the life of the
// program, the date rearrangements, the addresses the window opens and the
// hook through which it runs the e-report income statement.
#include <array>
#include <functional>
#include <string>

#include "statements/Annex.h"

class QWidget;

namespace qz::statements {

// Values a balance-sheet window keeps for the life of the program, one set per
// annex (texts start empty, the row at 0).
struct BalanceFormUnit {
    std::string EReportDate;      // yyyy-mm-dd, rebuilt when the window opens
    std::string PrintPeriodFrom;  // dd-mm-yyyy, set by each print
    std::string PrintPeriodTo;
    std::string EReportFileName;  // the last e-report file written
    int FocusedPositionRow = 0;   // WIERSZ of the amount edit entered last
    bool DateKeyFlag = false;     // key flag of the introduction's date edits
};
BalanceFormUnit& FormUnit(Annex annex);
// Back to the values of a program start (tests).
void ResetFormUnits();

// A print date of the system's date order as yyyy-mm-dd: with the year first the
// characters 1-4, 6-7 and 9-10, otherwise 7-10, 4-5 and 1-2. Dates too short to
// hold those characters give what they have.
std::string EReportDateOf(const std::string& printDate, bool dateOrderIsYmd);
// A yyyy-mm-dd date as the printout's period shows it: dd-mm- and the working year.
std::string PrintPeriodDate(const std::string& isoDate, const std::string& yearText);

struct BalanceFrameTexts {
    const char* captionText;   // after ProgramTitle in the window caption
    const char* groupCaption;  // the button group
    std::array<const char*, 4> tabs;
    std::array<const char*, 7> buttons;  // Import, Drukuj, RZiS, Utwórz, Podpisz, Pomoc, Zakończ
    const char* firstIntroductionEdit;   // "cxPKD" or "cxKRS"
    bool focusFirstAmountOnPage1;        // annexes 4 and 6 focus their first amount edit
    int maximisedMemoHeight;             // 60 or 90
};
const BalanceFrameTexts& FrameTexts(Annex annex);

inline constexpr std::array<const char*, 7> kButtonHints = {
    "Import danych do formularza",
    "Wyświetl-drukuj",
    "Wczytaj formularz Rachunku Zysków i Strat",
    "Utwórz plik  *xml  dla wybranego okresu",
    "Podpisz dokument elektronicznie - wykorzystaj profil zaufany - ePUAP",
    "System pomocy",
    "Zakończenie procedury",
};

// The import's opening warning and the message of a bracket error.
inline constexpr const char* ImportCaption = "UWAGA ";
std::string ImportText(const std::string& yearText);
inline constexpr const char* ImportErrorCaption = "Uwaga błąd !";
inline constexpr const char* ImportErrorText =
    "-Sprawdź poprawność wpisania formuły.\r-Sprawdź nawiasy klamrowe [ ] dla poszczególnych pozycji.";

// The income statement's run that handed nothing over.
inline constexpr const char* NoHandOverCaption = "Brak zapisów z RZiS do sprawozdania";
extern const char* const NoHandOverText;

// The signing question; the folder is the parameter folder.
inline constexpr const char* SigningCaption = "Uwaga - podpisanie pliku Profilem Zaufanym!";
std::string SigningText(const std::string& paramFolder);
// The e-report web application's step that reads a report file: the setting
// "eSprawozdaniaPodpis" of the web links over the default.
std::string SigningAddress();
inline constexpr const char* DefaultSigningAddress = "https://e-sprawozdania.mf.gov.pl/ap/#/step2-start";
inline constexpr const char* BalanceHelpTopic = "DrukujSprawozdania.html";

// The caption of a section group: its title, blanks and the hint.
std::string SectionGroupCaption(const std::string& title);

// ---- The e-report income statement -------------------------------------------
// Runs the annex's e-report income statement modally over `owner` and tells
// whether it handed its amounts over to the e-report. The window installs its
// runner here; while none is installed the balance window's RZiS button stays
// disabled.
using IncomeStatementRunner = std::function<bool(QWidget* owner, Annex annex)>;
// Installs a runner and returns the one it replaces (an empty one: none).
IncomeStatementRunner SetIncomeStatementRunner(IncomeStatementRunner runner);
bool HasIncomeStatementRunner();
bool RunIncomeStatement(QWidget* owner, Annex annex);

}  // namespace qz::statements
