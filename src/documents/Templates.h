#pragma once
// Posting templates: named lists of entry lines (debit account, credit account,
// which register amount the line takes) for the sales or the purchase registers.
//
// The tables live in the year folder: headers (Szabl_10_Nagl.db / Szabl_20_Nagl.db),
// lines (Szabl_10.db / Szabl_20.db) and the amount components (Szabl_bnvi.db,
// rebuilt at every opening). Older years kept their templates in Szabls/Szablz
// (headers) and Szablons/Szablonz (lines); those are converted once, and an old
// table is deleted only after its rows were read back from the new one.
//
// The rules here never show a window; the maintenance and apply functions report
// through the working context's message boxes as the dialog TOSzablH does.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/db/TableDef.h"

namespace qz::documents {

// --- Layouts and names -------------------------------------------------------------

struct TemplateTableNames {
    const char* header;     // "Szabl_10_Nagl.db"
    const char* lines;      // "Szabl_10.db"
    const char* oldHeader;  // "Szabls.db"
    const char* oldLines;   // "Szablons.db"
};
// Sales tables serve the groups 10-15 and 70, purchase tables 20-23 and 25-27.
const TemplateTableNames& TemplateTables(bool sales);
inline constexpr const char* TemplateComponentsFile = "Szabl_bnvi.db";
inline constexpr const char* OldComponentsFile = "Bnvi_a.db";
inline constexpr const char* ManualPostingName = "Ręczne księgowanie";

qz::db::TableDef TemplateHeaderLayout(const std::string& fileName);  // NSZABLNR, NSZOPIS
qz::db::TableDef TemplateLineLayout(const std::string& fileName);    // ID, SZABLNR, SZWN, SZMA, BNVI
qz::db::TableDef TemplateComponentLayout();                          // PARAM, OPIS

// --- Amount components ---------------------------------------------------------------

struct TemplateComponent {
    const char* param;  // "00_BRUTTO"
    const char* opis;   // stored description
    const char* shown;  // the description a line shows (OPISBNV)
};
const std::vector<TemplateComponent>& TemplateComponents();
// OPISBNV of a line's component; "" for an unknown one.
std::string ComponentDescription(std::string_view bnvi);
// An old line's component in the new naming (compared as texts): above "02" and
// below "09" "01_NETTO", above "09" and below "13" "02_VAT", above "13"
// "03_INNE", anything else unchanged.
std::string ConvertOldComponent(std::string_view oldBnvi);

// The register sums of the open document that the components take.
struct TemplateSums {
    double gross = 0;    // SUMBRUTTO
    double net = 0;      // SUMNETTO
    double vat = 0;      // SUMVAT
    double netto00 = 0;  // D1NETTO00
    double nettoZw = 0;  // D1NETTOZW
};
// The sums of the data module's current register record.
TemplateSums SumsOfRegisterRecord(qz::data::ClientDataSet& register_);
// SZKWOTA of a line: 0 unless editMode; in group 22 "01_NETTO" is the net (a VAT
// payer, vatPayer "0") or the gross less the zero-rate net; unknown components 0.
double ComponentAmount(std::string_view bnvi, const TemplateSums& sums, int group, std::string_view vatPayer,
                       bool editMode);

// --- Opening the tables ----------------------------------------------------------------

// Builds the component table anew, deletes Bnvi_a.db and creates the header and
// line tables when missing: from the old tables of the year (deleted once their
// rows are verified in the new ones), else from the previous year's folder
// (its new tables, else its old ones; they stay), else with the default template 0.
// Failures are reported ("Uwaga !") and the preparation goes on.
void PrepareTemplateTables(const std::string& yearFolder, const std::string& previousYearFolder, bool sales);

// --- A template line to be applied -------------------------------------------------------

struct TemplateLine {
    std::string debit;   // SZWN
    std::string credit;  // SZMA
    double amount = 0;   // SZKWOTA
};
// The account written into the document: the contractor's settlement account in
// place of an account whose first three characters are the settlement prefix.
std::string SubstituteSettlementAccount(const std::string& account, std::string_view prefix,
                                        std::string_view contractorAccount);
// Writes the lines into the entries (cdsNotyT) of the open document: when
// EntryLineCounter is 1 the one empty entry takes the first line, every further
// line is appended with the next LastEntryId; LP runs on; EntryLineCounter := the
// number of lines written. Reads CurrentDocumentNumber, DocumentDate,
// DocumentText, SettlementPrefix and ContractorSettlementAccount.
void ApplyTemplateLines(qz::data::ClientDataSet& entries, const std::vector<TemplateLine>& lines,
                        qz::core::WorkingContext& c);

// --- The templates of one register side, as the dialog edits them ----------------------

class TemplateBook {
public:
    TemplateBook();
    ~TemplateBook();

    // Prepares the tables and opens headers (by NSZABLNR) and lines (by SZABLNR,
    // tied to the current header) of the sales or purchase side.
    void Open(const std::string& yearFolder, const std::string& previousYearFolder, bool sales);
    void Close();
    bool Sales() const { return sales_; }

    // Amounts shown in the lines (SZKWOTA) are computed from these.
    void SetAmountSource(TemplateSums sums, int group, std::string vatPayer, bool editMode);

    qz::data::ClientDataSet& Headers() { return headers_; }
    qz::data::ClientDataSet& Lines() { return lines_; }

    // Stands on the template of that number, else on the first; returns the current number.
    int StandOn(int number);
    int CurrentNumber() const;

    // "&Nowy szablon": a header numbered after the last with the name and one
    // "00_BRUTTO" line; returns its number.
    int NewTemplate(const std::string& name);
    // "&Edytuj nazwę": refused for template 0 (message); false when refused.
    bool CanRename() const;
    void Rename(const std::string& name);
    // "&Dodaj  pozycję": for a template above 0; reuses an empty current line.
    bool AddLine();
    // "&Kasuj pozycję": refuses the only line, asks before deleting.
    bool DeleteLine();

    // The current template's lines, in order, with their amounts.
    std::vector<TemplateLine> CurrentLines();

    // Writes the datasets' changes to their tables.
    void Apply();

private:
    void InstallLineFields();

    qz::db::Table headerTable_, lineTable_;
    qz::data::ClientDataSet headers_{"cdsSzablNagl"}, lines_{"cdsSzabl"};
    bool sales_ = true;
    TemplateSums sums_;
    int group_ = 0;
    std::string vatPayer_;
    bool editMode_ = false;
};

}  // namespace qz::documents
