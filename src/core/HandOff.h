#pragma once
// The hand-off file Par_dll.XML: one record, written as a client-dataset XML data
// packet into the data root's parameter folder just before a form or an add-in
// that reads it is started. Three layouts: the main one (company, period and
// settings), the transfer order of the contractor register, and the warehouse
// program's for its JPK_MAG form.
#include <functional>
#include <optional>
#include <string>

#include "platform/data/ClientDataSet.h"

namespace qz::core {

inline constexpr const char* HandOffFileName = "Par_dll.XML";

enum class HandOffLayout { Main, TransferOrder, Warehouse };

// Declares the fields of a layout on a closed dataset, in the file's order.
void DefineHandOffLayout(qz::data::ClientDataSet& ds, HandOffLayout layout);

// Writes one record: the dataset is created empty with the layout's fields, `fill`
// sets the record's values, and the packet replaces the file `path`. When anything
// fails the old file is removed (so that no reader takes a stale one) and the
// error propagates.
void WriteHandOffRecord(const std::string& path, HandOffLayout layout,
                        const std::function<void(qz::data::ClientDataSet&)>& fill);

// The post office, province and district of a postcode in the year's postcode
// table (Miastau.db). A code not found, or no table at all, gives empty values.
struct PostcodePlace {
    std::string poczta, wojew, powiat;
};
PostcodePlace LookUpPostcode(const std::string& yearFolder, const std::string& kod);

// Writes the main layout from the working context, the company list, the year's
// postcode table and year parameters, and sets CompanyPostcode, NipDigits,
// CompanyVatPayer, PayerSurname, PayerFirstName, PayerBirthDate, ParamFolderPath,
// YearFolderPath, YearFolderSuffix, CitRate and LinearTaxRate on the way.
// The partners' tax advances write their own record (ReportDispatcher).
// A program that does not hold the company's lock gives the lock's warning and
// returns false, having read nothing and left the file as it was.
// When the company record is missing it shows "Brak danych użytkownika.", removes
// the old file and returns false. A company value the file cannot carry (a
// control character, text that is not UTF-8) is reported naming the company
// field to mend, the file is removed and false is returned.
bool WriteAddInParameters();
// The company field, in the operator's words ("Nazwa firmy", "Ulica"), that a
// refusal of the hand-off packet ("Field 'NAZWAU': ...") names; "Dane firmy"
// when the packet names no field the operator edits.
std::string HandOffFieldCaption(const std::string& packetError);
// The refusal of a hand-off record whose value the file cannot carry, in the
// program's words: a Polish sentence naming the field first, then where to mend it
// (editPlace, a line "- ..."), then the engine's own text.
// A partner's record (partnerRecord) names its own fields as the partner's data.
std::string HandOffRefusalText(const std::string& packetError,
                               const std::string& editPlace = "- W zakładce Firma -> Edytuj -> Dane adresowe",
                               bool partnerRecord = false);

// Full path of the hand-off file in a parameter folder.
std::string HandOffPath(const std::string& paramFolder);

// Loads the hand-off file of the parameter folder (name matched regardless of
// letter case). A missing or unreadable file is reported ("Nie znaleziono zbioru
// Par_dll.XML"; the tax-office transfer form's text has a blank on each side) and
// false is returned: the reader closes its own form, the program goes on.
bool ReadHandOffFile(qz::data::ClientDataSet& ds, const std::string& paramFolder, bool blanksAround = false);

}  // namespace qz::core
