#pragma once
// The tables of the bank statement import, all in the company folder:
//   Bankimp30_szabl.db  the column template of each bank (its row per template),
//   Bankimp30_rob.db    the staged transactions of the last conversion,
//   BankImp30.db        the converted transactions waiting for posting.
#include <array>
#include <string>
#include <vector>

#include "platform/db/TableDef.h"

namespace qz::imports {

inline constexpr const char* kBankTemplatesFile = "Bankimp30_szabl.db";
inline constexpr const char* kBankStagingFile = "Bankimp30_rob.db";
inline constexpr const char* kBankConvertedFile = "BankImp30.db";

// The templates, by their number (the position in the template combo).
enum BankTemplate {
    kNoTemplate = 0,
    kAlior = 1,
    kPkoBp = 2,
    kSkokStefczyka = 3,
    kMillenium = 4,
    kPekaoSa = 5,
    kBzWbk = 6,
    kPayPal = 7,
    kAllegro = 8,
    kTpay = 9,
    kOtherBanks = 10,
};
inline constexpr int kBankTemplateCount = 11;
// The combo's items, in template order.
const std::vector<std::string>& BankTemplateNames();
// Payment services post through the clearing account "240-" instead of the bank.
bool IsPaymentService(int templateNumber);

// Column choices of a template: 0 = none ("Brak"), n = column n of the split rows.
struct BankColumns {
    int date = 0;      // Combo2
    int opis1 = 0;     // Combo3
    int opis2 = 0;     // Combo4
    int opis3 = 0;     // Combo5
    int amount = 0;    // Combo6 (for Millenium the debited amount)
    int credited = 0;  // Combo7 (Millenium only)
    int account = 0;   // Combo8
    bool operator==(const BankColumns&) const = default;
};
// The preset columns written when the template table is created.
BankColumns PresetBankColumns(int templateNumber);

qz::db::TableDef BankTemplatesLayout();
// Staging (Opis4 of 50) and converted (Opis4 of 40) tables share one layout.
qz::db::TableDef BankTransactionsLayout(bool converted);

// Creates Bankimp30_szabl.db with its eleven preset rows when the folder lacks it.
// Throws qz::db::DbError when the engine refuses.
void EnsureBankTemplates(const std::string& companyFolder);
// The template's columns; a template without a row gets one with no columns.
BankColumns LoadBankTemplate(const std::string& companyFolder, int templateNumber);
// Overwrites the template's row with the choices, when the row exists.
void SaveBankTemplate(const std::string& companyFolder, int templateNumber, const BankColumns& columns);

}  // namespace qz::imports
