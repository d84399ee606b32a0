#pragma once
// The first page of the balance-sheet windows, "Informacje dodatkowe": the
// e-report's register numbers, limited existence, going concern, accounting
// policies, notes and income-tax reconciliation, edited on the year's
// introduction record, and the creation of the e-report file ("Utwórz *.XML").
//
// The page is built from one descriptor per annex; the window plugs it in with
// InstallIntroductionPage right after its frame is built.
#include <string>
#include <vector>

#include "statements/Annex.h"

namespace qz::statements {

class TOBilansForm;

// A required description of the creation check: its field, the memo that
// edits it and the section that holds the memo.
struct RequiredMemo {
    const char* field;
    const char* memo;
    const char* section;
};
// The annex's required descriptions in the order the creation checks them.
const std::vector<RequiredMemo>& RequiredMemos(Annex annex);

// Builds the page on the window's first tab from the introduction record and
// installs the window's hooks: focusing the page, storing the limited-existence
// state on closing, and "Utwórz *.XML".
void InstallIntroductionPage(TOBilansForm& form);

// Stores the state of the P_3 box and the two dates into the introduction record.
void StoreLimitedExistence(TOBilansForm& form);

// "Utwórz *.XML": checks, file name, overwrite question, writing and read-back.
void CreateEReportFile(TOBilansForm& form);

// The e-report file name of the annex: prefix, symbol, "_", period without dashes, ".xml".
std::string EReportFileNameOf(Annex annex, const std::string& symbol, const std::string& dateFrom,
                              const std::string& dateTo);
// Whether a company symbol may become part of a file name (letters, digits, "_" and "-").
bool IsFileNameSymbol(const std::string& symbol);

// Message texts of the creation.
inline constexpr const char* CreationErrorCaption = "UWAGA BŁĄD";
inline constexpr const char* NipErrorCaption = "UWAGA BŁAD";
inline constexpr const char* MemoRequiredCaption = "UWAGA BŁĄD - pole wymagane";
inline constexpr const char* LimitedExistenceCaption = "Uwaga !";
inline constexpr const char* OverwriteCaption = "Uwaga - nadpisanie pliku !";
inline constexpr const char* DateErrorCaption = "UWAGA BŁĄD - data";
inline constexpr const char* PreWriteCaption = "UWAGA BŁĄD - brak danych";
inline constexpr const char* WriteErrorCaption = "Uwaga błąd zapisu !";
std::string CompletionCaption(Annex annex, bool naturalPerson);

}  // namespace qz::statements
