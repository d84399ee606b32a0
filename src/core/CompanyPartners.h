#pragma once
// The rules of the panel's tab "WSPÓLNICY": the partners of the loaded company
// for the year (Kprwlas.db in the year folder), offered only to a company whose
// year settles personal income tax (CITPIT not "0").
#include <cstdint>
#include <map>
#include <string>

#include "core/CompanyPanel.h"
#include "platform/db/Value.h"

namespace qz::core {

using PartnerValues = std::map<std::string, qz::db::Value>;

// Opening the tab: false, with the warning, when the year's CITPIT is "0".
bool PartnersTabAllowed(const std::string& citpit);
// The values of a new partner: the first one (`firstPartner`) takes a share of 100
// and the company's NIP, bank account for income tax and street address; a later
// one 0, NIP "0000000000" and empty street fields.
PartnerValues NewPartnerValues(const CompanyRow& company, const std::string& symbol, bool firstPartner);
// "&Nowy ": appends the new partner to the year's table; returns its ID.
std::int64_t AddPartner(const CompanyRow& company, WorkingContext& c);
// Saving a partner (leaving editing): FOLDER and FOLDNIP (symbol + "_" + NIP) and
// the edited values written to the row `id`. False when there is no such row.
bool SavePartner(std::int64_t id, const PartnerValues& edited, WorkingContext& c);
// "&Usun": refuses to remove the only partner; asks, and on Yes deletes row `id`.
bool RemovePartner(std::int64_t id, WorkingContext& c);
// The number of partners of the year.
int PartnerCount(const WorkingContext& c);

}  // namespace qz::core
