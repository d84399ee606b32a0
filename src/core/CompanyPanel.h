#pragma once
// The rules of the company panel "OBSŁUGA FIRMY": the year's default accounts,
// adding and removing entries of the company list, the NIP check, postcodes,
// saving the loaded company's data, copying it into the working context when the
// panel closes, and taking over the business register's values.
//
// A company row is edited as a map of field texts (shared::CompanyRow) and
// written back to the list by its FOLDER. A duplicate or empty NIP is refused
// until the operator corrects it; the company's symbol never replaces its NIP.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/WorkingContext.h"
#include "shared/CompanyList.h"
#include "shared/GusLookup.h"

namespace qz::core {

using qz::shared::CompanyRow;

// The panel's own state while it is open.
struct CompanyPanelState {
    bool DuplicateNipFound = false;   // the NIP check found another company with that NIP
    std::string CompanyPostcodeKey;   // the company's postcode when editing began
    std::string PartnerPostcodeKey;   // the partner's postcode when editing began
    bool TaxOfficePicked = false;
};
CompanyPanelState& PanelState();

// --- Default accounts of the year (Paramqz.db) -------------------------------------

struct DefaultAccount {
    const char* field;
    const char* value;
};
// The nine account fields and their defaults.
const std::vector<DefaultAccount>& DefaultAccounts();
// The value kept when the field is left: its default when the text is empty or
// shorter than 3 characters, else the text.
std::string DefaultAccountOnExit(const std::string& field, const std::string& text);

// --- The company list --------------------------------------------------------------

// The list's folder: RqRootFolder + SystemFolderName.
std::string SystemFolderOf(const WorkingContext& c);
// The office name a context takes for the office `code`: the name stored beside
// the code, or, for a code stored without one (a row an older version wrote), the
// name the system folder's office list gives that code; empty for an unknown code.
std::string TaxOfficeNameFor(const WorkingContext& c, const std::string& code, const std::string& storedName);
// The company's row, or nothing.
std::optional<CompanyRow> ReadCompany(const std::string& systemFolder, const std::string& symbol);
// Writes the row over the company of its FOLDER (fields not in the row stay).
void WriteCompany(const std::string& systemFolder, const CompanyRow& row);

enum class NewCompanyResult { Added, Cancelled, Reserved, Exists, Invalid };
// "&Nowa": asks the symbol ("Nowa firma", "&Folder-Symbol", at most 8 letters or
// digits in capitals), refuses "SYSTEM" and an existing symbol, appends the new
// entry with its starter values and makes the company's folders.
NewCompanyResult NewCompany(WorkingContext& c);
// The same for a symbol already typed (the part after the question).
NewCompanyResult AddCompany(const std::string& symbol, WorkingContext& c);

// "&Usuń" on the entry `symbol`: refuses the loaded company and "WZOR"; asks, and
// on Yes deletes the list entry only (the company's folders stay). True when deleted.
bool RemoveCompany(const std::string& symbol, WorkingContext& c);

// The same two rules on a company list of another program (the warehouse's
// Maguzytk.db under MAG): where the list lies, what a new entry starts with,
// and which symbols are the loaded ones.
struct CompanyListPlace {
    std::string rootFolder;        // the data root (with or without a trailing separator)
    std::string systemFolderName;  // "SYSTEM"
    std::string listFile;          // the list's file name
    CompanyRow starter;            // the new entry's values besides FOLDER and NAZWASKR
};
// A typed symbol (upper-cased and trimmed): "SYSTEM" is reserved, a symbol that is
// not 1-8 capitals and digits is refused, an existing one is refused; otherwise the
// entry is appended and the company's folder with WSPOLNY is made.
NewCompanyResult AddCompany(const std::string& typed, const CompanyListPlace& place);
// Removing `symbol` from that list: the loaded company and "WZOR" are refused; the
// rest asks as RemoveCompany does. True when deleted.
bool RemoveCompany(const std::string& symbol, const std::string& loadedSymbol, const CompanyListPlace& place);

// --- NIP -----------------------------------------------------------------------------

// The company other than `currentSymbol` that pays VAT ("VATOWIEC" "0") and has this
// NIP (trimmed), or nothing.
std::optional<CompanyRow> FindDuplicateNip(const std::string& systemFolder, const std::string& nip,
                                           const std::string& currentSymbol);
// The check on leaving the NIP field and before saving: an empty NIP ("Pole nie
// może byc puste.") and a duplicate ("Podany symbol NIP już istnieje ...") are
// reported and refused. Sets PanelState().DuplicateNipFound. True when the NIP may be kept.
bool CheckCompanyNip(const std::string& nip, WorkingContext& c);

// --- Postcodes ------------------------------------------------------------------------

// Miastau.db of the open year: the post office of a code ("" when none).
std::string PostOfficeOf(const std::string& yearFolder, const std::string& kod);
// The company's code: added to Miastau.db with only its KOD when missing and of the
// form NN-NNN. True when a row was added.
bool RegisterCompanyPostcode(const std::string& yearFolder, const std::string& kod);
// A partner's code: added when missing and not empty (no format test).
bool RegisterPartnerPostcode(const std::string& yearFolder, const std::string& kod);
// The post office, district and province typed for a postcode (POCZTA, POWIAT,
// WOJEW by field, only those given) written into the code's Miastau.db row, the
// one place of every holder of the code. False when the code has no row.
bool StorePostcodePlace(const std::string& yearFolder, const std::string& kod,
                        const std::map<std::string, std::string>& fields);

// --- Saving and closing -----------------------------------------------------------------

// Saving the loaded company's data: the NIP check, then the defaults of an empty
// postcode ("00-000", "DOMYŚLNE MIASTO") and short name (the symbol), written to
// the list. False (nothing written) when the NIP is refused.
bool SaveCompanyData(CompanyRow& row, WorkingContext& c);

// The company values the printouts and forms read, from the loaded company's row
// (closing the panel). `postOffice` is POCZTA of the company's postcode.
void CopyCompanyToContext(const CompanyRow& row, const std::string& postOffice, WorkingContext& c);

// --- Business-register lookup -------------------------------------------------------

struct PostcodeRow {  // the Miastau.db row of the company's postcode
    std::string KOD, POCZTA, POWIAT, WOJEW;
};
// The held values handed to the lookup (company row and its postcode row).
qz::shared::GusHeld HeldFromCompany(const CompanyRow& row, const PostcodeRow& postcode);
// Writes the register's values that differ from the held ones into the company row
// (name split 60/rest, short name cut to 40), and always the post office, district
// and province into the postcode row. True when the postcode changed.
bool ApplyRegisterValues(const qz::shared::GusLookupState& s, CompanyRow& row, PostcodeRow& postcode);
// "&GUS": fills the lookup's inputs from the row, opens the lookup through the
// launcher and, when the operator takes the values over, writes them into the row
// and the year's postcode table. True when values were taken over.
bool RegisterLookup(CompanyRow& row, WorkingContext& c);

}  // namespace qz::core
