/*
 * Keeps the partners of the loaded company in a table of the year's folder: it decides whether
 * their tab may open, prepares default values, and adds, saves, removes and counts rows. No table
 * stays open between calls; each operation opens its own and finds a partner by ID. The working
 * context supplies the year folder and the company symbol. Adding, saving and removing create a
 * missing table on the way, while counting leaves the disk as it is.
 */
#include "core/CompanyPartners.h"

#include "core/Tables.h"
#include "platform/db/Table.h"

namespace qz::core {

namespace {

// A field missing from the company row reads as "", so an incomplete row gives blank defaults and
// no exception.
std::string Get(const CompanyRow& row, const std::string& field) {
    const auto it = row.find(field);
    return it == row.end() ? std::string() : it->second;
}

void OpenPartners(qz::db::Table& t, const WorkingContext& c) {
    const std::string folder = YearFolderOf(c);
    if (!qz::db::Table::Exists(folder, files::Partners)) CreateDeclaredTable(folder, files::Partners);
    t.Open(folder, files::Partners);
}

}  // namespace

bool PartnersTabAllowed(const std::string& citpit) {
    // Only the exact text "0" is refused; an empty or unknown value lets the tab open.
    if (citpit != "0") return true;
    ShowWarning("Uwaga ",
                "Z ustawień firmy wynika inny rodzaj płatnika.\rFormularz jest dostępny tylko dla wyboru PIT-5 lub "
                "PIT-5L\r\rW zakładce <Rodzaj płatnika> - zmień rodzaj deklaracji rozliczeniowej.");
    return false;
}

PartnerValues NewPartnerValues(const CompanyRow& company, const std::string& symbol, bool firstPartner) {
    PartnerValues v{
        {"FOLDER", symbol},
        {"IMIE", ""},
        {"NAZWISKO", ""},
        {"DATAUR", ""},
        {"NAZWA1", ""},
        {"NAZWROD", ""},
        {"MIEJSCE", "ZAKOPANE"},
        {"KODPOCZT", Get(company, "KOD")},
        {"URZSKARB", Get(company, "URZSKARCIT")},
        {"GMINA", Get(company, "GMINA")},
        {"MIASTO", Get(company, "MIASTO")},
        {"KodusWSP", Get(company, "KodusCIT")},
        {"KRAJ", "POLSKA"},
        {"OBYWATEL", "POLSKIE"},
        {"PIT5L", "0"},
        {"KodDE", "PL"},
    };
    // Both branches set the same six fields, so a new row has the same set of values whichever
    // partner it is.
    if (firstPartner) {
        v["UDZIAL"] = 100.0;
        v["RACHBANK"] = Get(company, "RACHBANK2");
        v["NIP"] = Get(company, "NIP");
        v["ULICA"] = Get(company, "ULICA");
        v["NRDOM"] = Get(company, "NRDOM");
        v["NRLOK"] = Get(company, "NRLOK");
    } else {
        v["UDZIAL"] = 0.0;
        v["RACHBANK"] = "";
        v["NIP"] = "0000000000";
        v["ULICA"] = "";
        v["NRDOM"] = "";
        v["NRLOK"] = "";
    }
    return v;
}

std::int64_t AddPartner(const CompanyRow& company, WorkingContext& c) {
    qz::db::Table t;
    OpenPartners(t, c);
    // This has to be asked before Append, as the new row would otherwise count and no partner
    // would ever be the first.
    const bool first = t.IsEmpty();
    t.Append();
    for (const auto& [field, value] : NewPartnerValues(company, c.CurrentCompanySymbol, first)) t.SetField(field, value);
    t.Post();
    // The defaults contain no ID, so it is read back from the row once Post has stored it.
    return t.FieldByName("ID").AsInt();
}

bool SavePartner(std::int64_t id, const PartnerValues& edited, WorkingContext& c) {
    qz::db::Table t;
    OpenPartners(t, c);
    if (!t.FindKey({id})) return false;
    t.Edit();
    // The row's key is never overwritten, and names the table does not have are skipped, so
    // `edited` may carry extra values.
    for (const auto& [field, value] : edited)
        if (field != "ID" && t.FieldIndex(field) >= 0) t.SetField(field, value);
    // Set after the loop so that an edited FOLDER cannot prevail and FOLDNIP is built from the NIP
    // just written: symbol "ABC" with NIP "0000000000" gives "ABC_0000000000".
    t.SetField("FOLDER", c.CurrentCompanySymbol);
    t.SetField("FOLDNIP", c.CurrentCompanySymbol + "_" + t.FieldByName("NIP").AsString());
    t.Post();
    return true;
}

bool RemovePartner(std::int64_t id, WorkingContext& c) {
    qz::db::Table t;
    OpenPartners(t, c);
    // The count is checked before the row is looked up, so with one partner or none the warning
    // appears whatever `id` is.
    if (t.RecordCount() < 2) {
        ShowWarning("Uwaga !", "Nie można usunąć jedynego wspólnika.");
        return false;
    }
    if (!t.FindKey({id})) return false;
    // The question names the partner from the row FindKey has just made current, the same row that
    // Delete then removes.
    if (!AskWarning("Uwaga !", "Czy kasować wybraną pozycję listy dla : \r" + t.FieldByName("NAZWISKO").AsString() +
                                   " " + t.FieldByName("IMIE").AsString()))
        return false;
    t.Delete();
    return true;
}

int PartnerCount(const WorkingContext& c) {
    qz::db::Table t;
    const std::string folder = YearFolderOf(c);
    // A year without the table counts as 0, and asking does not create it.
    if (!qz::db::Table::Exists(folder, files::Partners)) return 0;
    t.Open(folder, files::Partners);
    return static_cast<int>(t.RecordCount());
}

}  // namespace qz::core
