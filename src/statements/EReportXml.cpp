/*
 * Turns the balance, income and introduction records of one annex into the XML financial report,
 * and holds the rules by which single values are written. LoadEReportRecords fills the records of
 * an EReportInput; WriteEReportXml then picks the ReportFrame of the annex, and WriteReport goes
 * through the document from top to bottom, appending to one Lines buffer. Constant tables of
 * PositionRow describe the amount trees, and Positions decides from the amounts which rows appear.
 * Tags and indents are written by hand, so an Open needs its matching Close. EReportAmounts lists
 * the amounts from the same tables without writing them.
 */
#include "statements/EReportXml.h"

#include "platform/os/TableText.h"

#include <QString>
#include <array>
#include <cmath>
#include <charconv>

#include "core/SharedProcedures.h"
#include "platform/os/Text.h"
#include "shared/CsvSplit.h"
#include "shared/TypedAmount.h"
#include "statements/BalanceTables.h"
#include "statements/IncomeTables.h"
#include "statements/StatementTables.h"

namespace qz::statements {

namespace {

// ---- Position tables -------------------------------------------------------------
// One row per position element, in the order written. A position's parent is
// the element named like it without its last "_" part ("A_J" under "A"); a
// name without "_" hangs from the section. Balance rows read the same field
// from the year-end (KwotaA) and the year-start record (KwotaB); income rows
// read their two fields from the income-statement record.
enum PositionFlags : int {
    kChange = 1,   // a KwotaB1 line with the change
    // Skips the nonzero test but not the parent test. G_I_A_1 of annex 1, for example, reads the
    // same two fields as G_I_A and appears exactly when that row does, while A_1 of annex 4
    // appears under a written A even when both of its own amounts are 0.
    kNoTest = 2,   // written whenever its parent is
    // Works like kNoTest in Positions: the nonzero test is skipped, a missing parent is not
    // overridden. In the tables below it stands on top-level names, which have no parent, so those
    // rows are in fact written each time.
    kAlways = 4,   // required by the schema: written even at zero
};
// The row order is the order in the file, and a parent must come before its children, because
// Positions looks for the parent among the elements that are open at that moment. A row placed
// ahead of its parent would be left out. The fields are filled by position in the tables, with
// endIndent usually omitted.
struct PositionRow {
    const char* name;
    // Spaces before the start tag; the amount lines inside are set 4 further in. It affects the
    // look of the file and not the nesting, which comes from the name. That is why Pasywa_B_IV of
    // annex 1 can stand at 18 and still be a direct child of Pasywa_B at 6.
    int indent;
    // The field behind KwotaA. A name the record does not hold reads as 0, so a misspelt field
    // shows up as a missing row and not as an error.
    const char* current;
    // The field behind KwotaB. Balance rows repeat the field of KwotaA because the two amounts
    // come from two records; income rows name a second field because both come from one record,
    // such as AA and BA.
    const char* previous;
    int flags;
    int endIndent = -1;  // the end tag's indent when it differs from the start tag's
};

// Annex 1, balance sheet.
const PositionRow kOtherBalance[] = {
    {"Aktywa", 2, "CALA", "CALA", kAlways},
    {"Aktywa_A", 6, "CALAA", "CALAA", 0},
    {"Aktywa_A_I", 10, "Aktywa_A_I", "Aktywa_A_I", 0},
    {"Aktywa_A_I_1", 14, "Aktywa_A_I_1", "Aktywa_A_I_1", 0},
    {"Aktywa_A_I_2", 14, "Aktywa_A_I_2", "Aktywa_A_I_2", 0},
    {"Aktywa_A_I_3", 14, "Aktywa_A_I_3", "Aktywa_A_I_3", 0},
    {"Aktywa_A_I_4", 14, "Aktywa_A_I_4", "Aktywa_A_I_4", 0},
    {"Aktywa_A_II", 10, "CALAAII", "CALAAII", 0},
    {"Aktywa_A_II_1", 14, "Aktywa_A_II_1", "Aktywa_A_II_1", 0},
    {"Aktywa_A_II_1_A", 18, "Aktywa_A_II_1_A", "Aktywa_A_II_1_A", 0},
    {"Aktywa_A_II_1_B", 18, "Aktywa_A_II_1_B", "Aktywa_A_II_1_B", 0},
    {"Aktywa_A_II_1_C", 18, "Aktywa_A_II_1_C", "Aktywa_A_II_1_C", 0},
    {"Aktywa_A_II_1_D", 18, "Aktywa_A_II_1_D", "Aktywa_A_II_1_D", 0},
    {"Aktywa_A_II_1_E", 18, "Aktywa_A_II_1_E", "Aktywa_A_II_1_E", 0},
    {"Aktywa_A_II_2", 14, "Aktywa_A_II_2", "Aktywa_A_II_2", 0},
    {"Aktywa_A_II_3", 14, "Aktywa_A_II_3", "Aktywa_A_II_3", 0},
    {"Aktywa_A_III", 10, "CALAAIII", "CALAAIII", 0},
    {"Aktywa_A_III_1", 14, "Aktywa_A_III_1", "Aktywa_A_III_1", 0},
    {"Aktywa_A_III_2", 14, "Aktywa_A_III_2", "Aktywa_A_III_2", 0},
    {"Aktywa_A_III_3", 14, "Aktywa_A_III_3", "Aktywa_A_III_3", 0},
    {"Aktywa_A_IV", 10, "CALAAIV", "CALAAIV", 0},
    {"Aktywa_A_IV_1", 14, "Aktywa_A_IV_1", "Aktywa_A_IV_1", 0},
    {"Aktywa_A_IV_2", 14, "Aktywa_A_IV_2", "Aktywa_A_IV_2", 0},
    {"Aktywa_A_IV_3", 14, "Aktywa_A_IV_3", "Aktywa_A_IV_3", 0},
    {"Aktywa_A_IV_3_A", 18, "Aktywa_A_IV_3_A", "Aktywa_A_IV_3_A", 0},
    {"Aktywa_A_IV_3_A_1", 22, "Aktywa_A_IV_3_A_1", "Aktywa_A_IV_3_A_1", 0},
    {"Aktywa_A_IV_3_A_2", 22, "Aktywa_A_IV_3_A_2", "Aktywa_A_IV_3_A_2", 0},
    {"Aktywa_A_IV_3_A_3", 22, "Aktywa_A_IV_3_A_3", "Aktywa_A_IV_3_A_3", 0},
    {"Aktywa_A_IV_3_A_4", 22, "Aktywa_A_IV_3_A_4", "Aktywa_A_IV_3_A_4", 0},
    {"Aktywa_A_IV_3_B", 18, "Aktywa_A_IV_3_B", "Aktywa_A_IV_3_B", 0},
    {"Aktywa_A_IV_3_B_1", 22, "Aktywa_A_IV_3_B_1", "Aktywa_A_IV_3_B_1", 0},
    {"Aktywa_A_IV_3_B_2", 22, "Aktywa_A_IV_3_B_2", "Aktywa_A_IV_3_B_2", 0},
    {"Aktywa_A_IV_3_B_3", 22, "Aktywa_A_IV_3_B_3", "Aktywa_A_IV_3_B_3", 0},
    {"Aktywa_A_IV_3_B_4", 22, "Aktywa_A_IV_3_B_4", "Aktywa_A_IV_3_B_4", 0},
    {"Aktywa_A_IV_3_C", 18, "Aktywa_A_IV_3_C", "Aktywa_A_IV_3_C", 0},
    {"Aktywa_A_IV_3_C_1", 22, "Aktywa_A_IV_3_C_1", "Aktywa_A_IV_3_C_1", 0},
    {"Aktywa_A_IV_3_C_2", 22, "Aktywa_A_IV_3_C_2", "Aktywa_A_IV_3_C_2", 0},
    {"Aktywa_A_IV_3_C_3", 22, "Aktywa_A_IV_3_C_3", "Aktywa_A_IV_3_C_3", 0},
    {"Aktywa_A_IV_3_C_4", 22, "Aktywa_A_IV_3_C_4", "Aktywa_A_IV_3_C_4", 0},
    {"Aktywa_A_IV_4", 14, "Aktywa_A_IV_4", "Aktywa_A_IV_4", 0},
    {"Aktywa_A_V", 10, "CALAAV", "CALAAV", 0},
    {"Aktywa_A_V_1", 14, "Aktywa_A_V_1", "Aktywa_A_V_1", 0},
    {"Aktywa_A_V_2", 14, "Aktywa_A_V_2", "Aktywa_A_V_2", 0},
    {"Aktywa_B", 6, "CALAB", "CALAB", 0},
    {"Aktywa_B_I", 10, "Aktywa_B_I", "Aktywa_B_I", 0},
    {"Aktywa_B_I_1", 14, "ABI1", "ABI1", 0},
    {"Aktywa_B_I_2", 14, "ABI2", "ABI2", 0},
    {"Aktywa_B_I_3", 14, "ABI3", "ABI3", 0},
    {"Aktywa_B_I_4", 14, "ABI4", "ABI4", 0},
    {"Aktywa_B_I_5", 14, "ABI5", "ABI5", 0},
    {"Aktywa_B_II", 10, "CALABII", "CALABII", 0},
    {"Aktywa_B_II_1", 14, "Aktywa_B_II_1", "Aktywa_B_II_1", 0},
    {"Aktywa_B_II_1_A", 18, "CALABII1A", "CALABII1A", 0},
    {"Aktywa_B_II_1_A_1", 22, "ABII1A1", "ABII1A1", 0},
    {"Aktywa_B_II_1_A_2", 22, "ABII1A2", "ABII1A2", 0},
    {"Aktywa_B_II_1_B", 18, "ABII1B", "ABII1B", 0},
    {"Aktywa_B_II_2", 14, "Aktywa_B_II_2", "Aktywa_B_II_2", 0},
    {"Aktywa_B_II_2_A", 18, "CALABII2A", "CALABII2A", 0},
    {"Aktywa_B_II_2_A_1", 22, "ABII2A1", "ABII2A1", 0},
    {"Aktywa_B_II_2_A_2", 22, "ABII2A2", "ABII2A2", 0},
    {"Aktywa_B_II_2_B", 18, "ABII2B", "ABII2B", 0},
    {"Aktywa_B_II_3", 14, "Aktywa_B_II_3", "Aktywa_B_II_3", 0},
    {"Aktywa_B_II_3_A", 18, "CALABII3A", "CALABII3A", 0},
    {"Aktywa_B_II_3_A_1", 22, "Aktywa_B_II_3_A_1", "Aktywa_B_II_3_A_1", 0},
    {"Aktywa_B_II_3_A_2", 22, "Aktywa_B_II_3_A_2", "Aktywa_B_II_3_A_2", 0},
    {"Aktywa_B_II_3_B", 18, "Aktywa_B_II_3_B", "Aktywa_B_II_3_B", 0},
    {"Aktywa_B_II_3_C", 18, "Aktywa_B_II_3_C", "Aktywa_B_II_3_C", 0},
    {"Aktywa_B_II_3_D", 18, "Aktywa_B_II_3_D", "Aktywa_B_II_3_D", 0},
    {"Aktywa_B_III", 10, "CALABIII", "CALABIII", 0},
    {"Aktywa_B_III_1", 14, "Aktywa_B_III_1", "Aktywa_B_III_1", 0},
    {"Aktywa_B_III_1_A", 18, "Aktywa_B_III_1_A", "Aktywa_B_III_1_A", 0},
    {"Aktywa_B_III_1_A_1", 22, "ABIII1A1", "ABIII1A1", 0},
    {"Aktywa_B_III_1_A_2", 22, "ABIII1A2", "ABIII1A2", 0},
    {"Aktywa_B_III_1_A_3", 22, "ABIII1A3", "ABIII1A3", 0},
    {"Aktywa_B_III_1_A_4", 22, "ABIII1A4", "ABIII1A4", 0},
    {"Aktywa_B_III_1_B", 18, "Aktywa_B_III_1_B", "Aktywa_B_III_1_B", 0},
    {"Aktywa_B_III_1_B_1", 22, "ABIII1B1", "ABIII1B1", 0},
    {"Aktywa_B_III_1_B_2", 22, "ABIII1B2", "ABIII1B2", 0},
    {"Aktywa_B_III_1_B_3", 22, "ABIII1B3", "ABIII1B3", 0},
    {"Aktywa_B_III_1_B_4", 22, "ABIII1B4", "ABIII1B4", 0},
    {"Aktywa_B_III_1_C", 18, "Aktywa_B_III_1_C", "Aktywa_B_III_1_C", 0},
    {"Aktywa_B_III_1_C_1", 22, "ABIII1C1", "ABIII1C1", 0},
    {"Aktywa_B_III_1_C_2", 22, "ABIII1C2", "ABIII1C2", 0},
    {"Aktywa_B_III_1_C_3", 22, "ABIII1C3", "ABIII1C3", 0},
    {"Aktywa_B_III_2", 14, "ABIII2", "ABIII2", 0},
    {"Aktywa_B_IV", 10, "ABIV", "ABIV", 0},
    {"Aktywa_C", 6, "Aktywa_C", "Aktywa_C", 0},
    {"Aktywa_D", 6, "Aktywa_D", "Aktywa_D", 0},
    {"Pasywa", 2, "CALP", "CALP", kAlways},
    {"Pasywa_A", 6, "CALPA", "CALPA", 0},
    {"Pasywa_A_I", 10, "PAI", "PAI", 0},
    {"Pasywa_A_II", 10, "PAII", "PAII", 0},
    {"Pasywa_A_II_1", 14, "Pasywa_A_II_1", "Pasywa_A_II_1", 0},
    {"Pasywa_A_III", 10, "PAIII", "PAIII", 0},
    {"Pasywa_A_III_1", 14, "Pasywa_A_III_1", "Pasywa_A_III_1", 0},
    {"Pasywa_A_IV", 10, "Pasywa_A_IV", "Pasywa_A_IV", 0},
    {"Pasywa_A_IV_1", 14, "Pasywa_A_IV_1", "Pasywa_A_IV_1", 0},
    {"Pasywa_A_IV_2", 14, "Pasywa_A_IV_2", "Pasywa_A_IV_2", 0},
    {"Pasywa_A_V", 10, "PAV", "PAV", 0},
    {"Pasywa_A_VI", 10, "PAVI", "PAVI", 0},
    {"Pasywa_A_VII", 10, "PAVII", "PAVII", 0},
    {"Pasywa_B", 6, "CALPB", "CALPB", 0},
    {"Pasywa_B_I", 10, "CALPBI", "CALPBI", 0},
    {"Pasywa_B_I_1", 14, "PBI1", "PBI1", 0},
    {"Pasywa_B_I_2", 14, "CALPBI2", "CALPBI2", 0},
    {"Pasywa_B_I_2_1", 18, "PBI21", "PBI21", 0},
    {"Pasywa_B_I_2_2", 18, "PBI22", "PBI22", 0},
    {"Pasywa_B_I_3", 14, "CALPBI3", "CALPBI3", 0},
    {"Pasywa_B_I_3_1", 18, "PBI31", "PBI31", 0},
    {"Pasywa_B_I_3_2", 18, "PBI32", "PBI32", 0},
    {"Pasywa_B_II", 10, "CALPBII", "CALPBII", 0},
    {"Pasywa_B_II_1", 14, "Pasywa_B_II_1", "Pasywa_B_II_1", 0},
    {"Pasywa_B_II_2", 14, "Pasywa_B_II_2", "Pasywa_B_II_2", 0},
    {"Pasywa_B_II_3", 14, "CALPBII3", "CALPBII3", 0},
    {"Pasywa_B_II_3_A", 18, "Pasywa_B_II_3_A", "Pasywa_B_II_3_A", 0},
    {"Pasywa_B_II_3_B", 18, "Pasywa_B_II_3_B", "Pasywa_B_II_3_B", 0},
    {"Pasywa_B_II_3_C", 18, "Pasywa_B_II_3_C", "Pasywa_B_II_3_C", 0},
    {"Pasywa_B_II_3_D", 18, "Pasywa_B_II_3_D", "Pasywa_B_II_3_D", 0},
    {"Pasywa_B_II_3_E", 18, "Pasywa_B_II_3_E", "Pasywa_B_II_3_E", 0},
    {"Pasywa_B_III", 10, "CALPBIII", "CALPBIII", 0},
    {"Pasywa_B_III_1", 14, "CALPBIII1", "CALPBIII1", 0},
    {"Pasywa_B_III_1_A", 18, "CALPBIII1A", "CALPBIII1A", 0},
    {"Pasywa_B_III_1_A_1", 22, "PBIII1A1", "PBIII1A1", 0},
    {"Pasywa_B_III_1_A_2", 22, "PBIII1A2", "PBIII1A2", 0},
    {"Pasywa_B_III_1_B", 18, "PBIII1B", "PBIII1B", 0},
    {"Pasywa_B_III_2", 14, "CALPBIII2", "CALPBIII2", 0},
    {"Pasywa_B_III_2_A", 18, "CALPBIII2A", "CALPBIII2A", 0},
    {"Pasywa_B_III_2_A_1", 22, "Pasywa_B_III_2_A_1", "Pasywa_B_III_2_A_1", 0},
    {"Pasywa_B_III_2_A_2", 22, "Pasywa_B_III_2_A_2", "Pasywa_B_III_2_A_2", 0},
    {"Pasywa_B_III_2_B", 18, "Pasywa_B_III_2_B", "Pasywa_B_III_2_B", 0},
    {"Pasywa_B_III_3", 14, "CALPBIII3", "CALPBIII3", 0},
    {"Pasywa_B_III_3_A", 18, "Pasywa_B_III_3_A", "Pasywa_B_III_3_A", 0},
    {"Pasywa_B_III_3_B", 18, "Pasywa_B_III_3_B", "Pasywa_B_III_3_B", 0},
    {"Pasywa_B_III_3_C", 18, "Pasywa_B_III_3_C", "Pasywa_B_III_3_C", 0},
    {"Pasywa_B_III_3_D", 18, "CALPBIII3D", "CALPBIII3D", 0},
    {"Pasywa_B_III_3_D_1", 22, "Pasywa_B_III_3_D_1", "Pasywa_B_III_3_D_1", 0},
    {"Pasywa_B_III_3_D_2", 22, "Pasywa_B_III_3_D_2", "Pasywa_B_III_3_D_2", 0},
    {"Pasywa_B_III_3_E", 18, "Pasywa_B_III_3_E", "Pasywa_B_III_3_E", 0},
    {"Pasywa_B_III_3_F", 18, "Pasywa_B_III_3_F", "Pasywa_B_III_3_F", 0},
    {"Pasywa_B_III_3_G", 18, "Pasywa_B_III_3_G", "Pasywa_B_III_3_G", 0},
    {"Pasywa_B_III_3_H", 18, "Pasywa_B_III_3_H", "Pasywa_B_III_3_H", 0},
    {"Pasywa_B_III_3_I", 18, "Pasywa_B_III_3_I", "Pasywa_B_III_3_I", 0},
    {"Pasywa_B_III_4", 14, "Pasywa_B_III_4", "Pasywa_B_III_4", 0},
    {"Pasywa_B_IV", 18, "CALPBIV", "CALPBIV", 0},
    {"Pasywa_B_IV_1", 22, "PBIV1", "PBIV1", 0},
    {"Pasywa_B_IV_2", 22, "CALPBIV2", "CALPBIV2", 0},
    {"Pasywa_B_IV_2_1", 26, "PBIV2A", "PBIV2A", 0},
    {"Pasywa_B_IV_2_2", 26, "PBIV2B", "PBIV2B", 0},
};

// Annex 1, comparative income statement.
const PositionRow kOtherComparative[] = {
    {"A", 8, "AA", "BA", kChange},
    {"A_J", 12, "AA_J", "BA_J", kChange},
    {"A_I", 12, "AA_I", "BA_I", kChange},
    {"A_II", 12, "AA_II", "BA_II", kChange},
    {"A_III", 12, "AA_III", "BA_III", 0},
    {"A_IV", 12, "AA_IV", "BA_IV", 0},
    {"B", 8, "AB", "BB", 0},
    {"B_I", 12, "AB_I", "BB_I", 0},
    {"B_II", 12, "AB_II", "BB_II", 0},
    {"B_III", 12, "AB_III", "BB_III", 0},
    {"B_IV", 12, "AB_IV", "BB_IV", 0},
    {"B_IV_1", 16, "AB_IV_1", "BB_IV_1", 0},
    {"B_V", 12, "AB_V", "BB_V", 0},
    {"B_VI", 12, "AB_VI", "BB_VI", 0},
    {"B_VI_1", 16, "AB_VI_1", "BB_VI_1", 0},
    {"B_VII", 12, "AB_VII", "BB_VII", 0},
    {"B_VIII", 12, "AB_VIII", "BB_VIII", 0},
    {"C", 8, "AC", "BC", 0},
    {"D", 8, "AD", "BD", 0},
    {"D_I", 12, "AD_I", "BD_I", 0},
    {"D_II", 12, "AD_II", "BD_II", 0},
    {"D_III", 12, "AD_III", "BD_III", 0},
    {"D_IV", 12, "AD_IV", "BD_IV", 0},
    {"E", 8, "AE", "BE", 0},
    {"E_I", 12, "AE_I", "BE_I", 0},
    {"E_II", 12, "AE_II", "BE_II", 0},
    {"E_III", 12, "AE_III", "BE_III", 0},
    {"F", 8, "AF", "BF", 0},
    {"G", 8, "AG", "BG", 0},
    {"G_I", 12, "AG_I", "BG_I", 0},
    {"G_I_A", 16, "AG_I_A", "BG_I_A", 0},
    {"G_I_A_1", 20, "AG_I_A", "BG_I_A", kNoTest},
    {"G_I_B", 16, "AG_I_B", "BG_I_B", 0},
    {"G_I_B_1", 20, "AG_I_B", "BG_I_B", kNoTest},
    {"G_II", 12, "AG_II", "BG_II", 0},
    {"G_II_J", 16, "AG_II_J", "BG_II_J", 0},
    {"G_III", 12, "AG_III", "BG_III", 0},
    {"G_III_J", 16, "AG_III_J", "BG_III_J", 0},
    {"G_IV", 12, "AG_IV", "BG_IV", 0},
    {"G_V", 12, "AG_V", "BG_V", 0},
    {"H", 8, "AH", "BH", 0},
    {"H_I", 12, "AH_I", "BH_I", 0},
    {"H_I_J", 16, "AH_I_J", "BH_I_J", 0},
    {"H_II", 12, "AH_II", "BH_II", 0},
    {"H_II_J", 16, "AH_II_J", "BH_II_J", 0},
    {"H_III", 12, "AH_III", "BH_III", 0},
    {"H_IV", 12, "AH_IV", "BH_IV", 0},
    {"I", 8, "AI", "BI", kAlways},
    {"J", 8, "AJ", "BJ", 0},
    {"K", 8, "AK", "BK", 0},
    {"L", 8, "AL", "BL", kChange | kAlways},
};

// Annex 1, calculation income statement.
const PositionRow kOtherCalculation[] = {
    {"A", 8, "AA", "BA", kChange},
    {"A_J", 12, "AA_J", "BA_J", kChange},
    {"A_I", 12, "AA_I", "BA_I", kChange},
    {"A_II", 12, "AA_II", "BA_II", kChange},
    {"B", 8, "AB", "BB", 0},
    {"B_J", 12, "AB_J", "BB_J", 0},
    {"B_I", 12, "AB_I", "BB_I", 0},
    {"B_II", 12, "AB_II", "BB_II", 0},
    {"C", 8, "AC", "BC", 0},
    {"D", 8, "AD", "BD", 0},
    {"E", 8, "AE", "BE", 0},
    {"F", 8, "AF", "BF", 0},
    {"G", 8, "AG", "BG", 0},
    {"G_I", 12, "AG_I", "BG_I", 0},
    {"G_II", 12, "AG_II", "BG_II", 0},
    {"G_III", 12, "AG_III", "BG_III", 0},
    {"G_IV", 12, "AG_IV", "BG_IV", 0},
    {"H", 8, "AH", "BH", 0},
    {"H_I", 12, "AH_I", "BH_I", 0},
    {"H_II", 12, "AH_II", "BH_II", 0},
    {"H_III", 12, "AH_III", "BH_III", 0},
    {"I", 8, "AI", "BI", 0},
    {"J", 8, "AJ", "BJ", 0},
    {"J_I", 12, "AJ_I", "BJ_I", 0},
    {"J_I_A", 16, "AJ_I_A", "BJ_I_A", 0},
    {"J_I_A_1", 20, "AJ_I_A_1", "BJ_I_A_1", 0},
    {"J_I_B", 16, "AJ_I_B", "BJ_I_B", 0},
    {"J_I_B_1", 20, "AJ_I_B_1", "BJ_I_B_1", 0},
    {"J_II", 12, "AJ_II", "BJ_II", 0},
    {"J_II_J", 16, "AJ_II_J", "BJ_II_J", 0},
    {"J_III", 12, "AJ_III", "BJ_III", 0},
    {"J_III_J", 16, "AJ_III_J", "BJ_III_J", 0},
    {"J_IV", 12, "AJ_IV", "BJ_IV", 0},
    {"J_V", 12, "AJ_V", "BJ_V", 0},
    {"K", 8, "AK", "BK", 0},
    {"K_I", 12, "AK_I", "BK_I", 0},
    {"K_I_J", 16, "AK_I_J", "BK_I_J", 0},
    {"K_II", 12, "AK_II", "BK_II", 0},
    {"K_II_J", 16, "AK_II_J", "BK_II_J", 0},
    {"K_III", 12, "AK_III", "BK_III", 0},
    {"K_IV", 12, "AK_IV", "BK_IV", 0},
    {"L", 8, "AL", "BL", kAlways},
    {"M", 8, "AM", "BM", 0},
    {"N", 8, "AN", "BN", 0},
    {"O", 8, "AO", "BO", kAlways},
};

// Annex 4, balance sheet.
const PositionRow kMicroBalance[] = {
    {"Aktywa", 2, "CALCA", "CALCA", kAlways},
    {"Aktywa_A", 6, "CALCAA", "CALCAA", 0},
    {"Aktywa_B", 6, "CALCAB", "CALCAB", 0},
    {"Aktywa_B_1", 10, "AB1", "AB1", 0},
    {"Aktywa_B_2", 10, "AB2", "AB2", 0},
    {"Aktywa_C", 6, "AC", "AC", 0},
    {"Aktywa_D", 6, "AD", "AD", 0},
    {"Pasywa", 2, "CALCP", "CALCP", kAlways},
    {"Pasywa_A", 6, "PA", "PA", 0},
    {"Pasywa_A_1", 10, "PA1", "PA1", 0},
    {"Pasywa_B", 6, "CALCPB", "CALCPB", 0},
    {"Pasywa_B_1", 10, "PB1", "PB1", 0},
    {"Pasywa_B_2", 10, "PB2", "PB2", 0},
};

// Annex 4, income statement; the ending F or G follows by RZiS_v.
const PositionRow kMicroIncome[] = {
    {"A", 4, "AA", "BA", kChange},
    {"A_1", 8, "AA_1", "BA_1", kNoTest},
    {"B", 4, "AB", "BB", 0},
    {"B_I", 8, "AB_I", "BB_I", 0},
    {"B_II", 8, "AB_II", "BB_II", 0},
    {"B_III", 8, "AB_III", "BB_III", 0},
    {"B_IV", 8, "AB_IV", "BB_IV", 0},
    {"C", 4, "AC", "BC", 0},
    {"C_1", 8, "AC_1", "BC_1", kNoTest},
    {"D", 4, "AD", "BD", 0},
    {"D_1", 8, "AD_1", "BD_1", kNoTest},
    {"E", 4, "AE", "BE", 0},
};
// Follows kMicroIncome when RZiS_v is 0. Its single row carries the change line and is written
// even at zero.
const PositionRow kMicroEndingF[] = {
    {"F", 4, "AF", "BF", kChange | kAlways},
};
// Follows kMicroIncome when RZiS_v is not 0. G is written even at zero, while G_I and G_II have to
// pass the nonzero test.
const PositionRow kMicroEndingG[] = {
    {"G", 2, "AG", "BG", kAlways},
    {"G_I", 6, "AG_I", "BG_I", 0},
    {"G_II", 6, "AG_II", "BG_II", 0},
};

// Annex 5, balance sheet.
const PositionRow kSmallBalance[] = {
    {"Aktywa", 2, "CALCA", "CALCA", kAlways},
    {"Aktywa_A", 6, "CALCAA", "CALCAA", 0},
    {"Aktywa_A_I", 10, "Aktywa_A_I", "Aktywa_A_I", 0},
    {"Aktywa_A_II", 10, "Aktywa_A_II", "Aktywa_A_II", 0},
    {"Aktywa_A_II_1", 14, "Aktywa_A_II_1", "Aktywa_A_II_1", 0},
    {"Aktywa_A_II_2", 14, "Aktywa_A_II_2", "Aktywa_A_II_2", 0},
    {"Aktywa_A_III", 10, "Aktywa_A_III", "Aktywa_A_III", 0},
    {"Aktywa_A_IV", 10, "Aktywa_A_IV", "Aktywa_A_IV", 0},
    {"Aktywa_A_IV_1", 14, "Aktywa_A_IV_1", "Aktywa_A_IV_1", 0},
    {"Aktywa_A_IV_2", 14, "Aktywa_A_IV_2", "Aktywa_A_IV_2", 0},
    {"Aktywa_A_V", 10, "Aktywa_A_V", "Aktywa_A_V", 0},
    {"Aktywa_B", 6, "CALCAB", "CALCAB", 0},
    {"Aktywa_B_I", 10, "Aktywa_B_I", "Aktywa_B_I", 0},
    {"Aktywa_B_II", 10, "Aktywa_B_II", "Aktywa_B_II", 0},
    {"Aktywa_B_II_A", 14, "Aktywa_B_II_A", "Aktywa_B_II_A", 0},
    {"Aktywa_B_II_A_1", 18, "Aktywa_B_II_A_1", "Aktywa_B_II_A_1", 0},
    {"Aktywa_B_II_A_2", 18, "Aktywa_B_II_A_2", "Aktywa_B_II_A_2", 0},
    {"Aktywa_B_III", 10, "Aktywa_B_III", "Aktywa_B_III", 0},
    {"Aktywa_B_III_A", 14, "Aktywa_B_III_A", "Aktywa_B_III_A", 0},
    {"Aktywa_B_III_A_1", 18, "Aktywa_B_III_A_1", "Aktywa_B_III_A_1", 0},
    {"Aktywa_B_IV", 10, "Aktywa_B_IV", "Aktywa_B_IV", 0},
    {"Aktywa_C", 7, "Aktywa_C", "Aktywa_C", 0},
    {"Aktywa_D", 7, "Aktywa_D", "Aktywa_D", 0},
    {"Pasywa", 2, "CALCP", "CALCP", kAlways},
    {"Pasywa_A", 6, "CALCPA", "CALCPA", 0},
    {"Pasywa_A_I", 10, "Pasywa_A_I", "Pasywa_A_I", 0},
    {"Pasywa_A_II", 10, "Pasywa_A_II", "Pasywa_A_II", 0},
    {"Pasywa_A_II_1", 14, "Pasywa_A_II_1", "Pasywa_A_II_1", 0},
    {"Pasywa_A_III", 10, "Pasywa_A_III", "Pasywa_A_III", 0},
    {"Pasywa_A_III_1", 14, "Pasywa_A_III_1", "Pasywa_A_III_1", 0},
    {"Pasywa_A_IV", 10, "Pasywa_A_IV", "Pasywa_A_IV", 0},
    {"Pasywa_A_V", 10, "Pasywa_A_V", "Pasywa_A_V", 0},
    {"Pasywa_A_VI", 10, "Pasywa_A_VI", "Pasywa_A_VI", 0},
    {"Pasywa_A_VII", 10, "Pasywa_A_VII", "Pasywa_A_VII", 0},
    {"Pasywa_B", 6, "CALCPB", "CALCPB", 0},
    {"Pasywa_B_I", 10, "Pasywa_B_I", "Pasywa_B_I", 0},
    {"Pasywa_B_I_1", 14, "Pasywa_B_I_1", "Pasywa_B_I_1", 0},
    {"Pasywa_B_II", 10, "Pasywa_B_II", "Pasywa_B_II", 0},
    {"Pasywa_B_II_1", 14, "Pasywa_B_II_1", "Pasywa_B_II_1", 0},
    {"Pasywa_B_III", 10, "Pasywa_B_III", "Pasywa_B_III", 0},
    {"Pasywa_B_III_A", 14, "Pasywa_B_III_A", "Pasywa_B_III_A", 0},
    {"Pasywa_B_III_B", 14, "Pasywa_B_III_B", "Pasywa_B_III_B", 0},
    {"Pasywa_B_III_B_1", 18, "Pasywa_B_III_B_1", "Pasywa_B_III_B_1", 0},
    {"Pasywa_B_III_B_2", 18, "Pasywa_B_III_B_2", "Pasywa_B_III_B_2", 0},
    {"Pasywa_B_III_C", 14, "Pasywa_B_III_C", "Pasywa_B_III_C", 0},
    {"Pasywa_B_IV", 10, "Pasywa_B_IV", "Pasywa_B_IV", 0},
};

// Annex 5, comparative income statement (the schema names D_I "D_1").
const PositionRow kSmallComparative[] = {
    {"A", 2, "AA", "BA", kChange},
    {"A_I", 6, "AA_I", "BA_I", 0},
    {"A_II", 6, "AA_II", "BA_II", 0},
    {"A_III", 6, "AA_III", "BA_III", 0},
    {"B", 2, "AB", "BB", 0},
    {"B_I", 6, "AB_I", "BB_I", 0},
    {"B_II", 6, "AB_II", "BB_II", 0},
    {"B_III", 6, "AB_III", "BB_III", 0},
    {"B_IV", 6, "AB_IV", "BB_IV", 0},
    {"B_V", 6, "AB_V", "BB_V", 0},
    {"B_V_1", 10, "AB_V_1", "BB_V_1", 0},
    {"B_VI", 6, "AB_VI", "BB_VI", 0},
    {"B_VI_1", 10, "AB_VI_1", "BB_VI_1", 0},
    {"C", 2, "AC", "BC", 0},
    {"D", 2, "AD", "BD", 0},
    {"D_1", 6, "AD_I", "BD_I", 0},
    {"E", 2, "AE", "BE", 0},
    {"E_1", 6, "AE_I", "BE_I", 0},
    {"F", 2, "AF", "BF", 0},
    {"F_I", 6, "AF_I", "BF_I", 0},
    {"F_I_1", 10, "AF_I1", "BF_I1", 0},
    {"F_II", 6, "AF_II", "BF_II", 0},
    {"F_II_1", 10, "AF_II1", "BF_II1", 0},
    {"F_III", 6, "AF_III", "BF_III", 0},
    {"F_III_1", 10, "AF_III1", "BF_III1", 0},
    {"F_IV", 6, "AF_IV", "BF_IV", 0},
    {"G", 2, "AG", "BG", 0},
    {"G_I", 6, "AG_I", "BG_I", 0},
    {"G_I_1", 10, "AG_I1", "BG_I1", 0},
    {"G_II", 6, "AG_II", "BG_II", 0},
    {"G_II_1", 10, "AG_II1", "BG_II1", 0},
    {"G_III", 6, "AG_III", "BG_III", 0},
    {"H", 2, "AH", "BH", kAlways},
    {"I", 2, "AI", "BI", 0},
    {"J", 2, "AJ", "BJ", kAlways},
};

// Annex 5, calculation income statement.
const PositionRow kSmallCalculation[] = {
    {"A", 2, "AA", "BA", kChange},
    {"B", 2, "AB", "BB", 0},
    {"C", 2, "AC", "BC", 0},
    {"D", 2, "AD", "BD", 0},
    {"E", 2, "AE", "BE", 0},
    {"F", 2, "AF", "BF", 0},
    {"F_1", 6, "AF_1", "BF_1", 0},
    {"G", 2, "AG", "BG", 0},
    {"G_1", 6, "AG_1", "BG_1", 0},
    {"H", 2, "AH", "BH", 0},
    {"H_I", 6, "AH_I", "BH_I", 0},
    {"H_I_1", 10, "AH_I_1", "BH_I_1", 0},
    {"H_II", 6, "AH_II", "BH_II", 0},
    {"H_II_1", 10, "AH_II_1", "BH_II_1", 0},
    {"H_III", 6, "AH_III", "BH_III", 0},
    {"H_III_1", 10, "AH_III_1", "BH_III_1", 0},
    {"H_IV", 6, "AH_IV", "BH_IV", 0},
    {"I", 2, "AI", "BI", 0},
    {"I_I", 6, "AI_I", "BI_I", 0},
    {"I_I_1", 10, "AI_I_1", "BI_I_1", 0},
    {"I_II", 6, "AI_II", "BI_II", 0},
    {"I_II_1", 10, "AI_II_1", "BI_II_1", 0},
    {"I_III", 6, "AI_III", "BI_III", 0},
    {"J", 2, "AJ", "BJ", kAlways},
    {"K", 2, "AK", "BK", 0},
    {"L", 2, "AL", "BL", kAlways},
};

// Annex 6, balance sheet.
const PositionRow kNonProfitBalance[] = {
    {"Aktywa", 2, "CALCA", "CALCA", kAlways},
    {"Aktywa_A", 6, "CALCAA", "CALCAA", 0},
    {"Aktywa_A_I", 10, "AAI", "AAI", 0},
    {"Aktywa_A_II", 10, "AAII", "AAII", 0},
    {"Aktywa_A_III", 10, "AAIII", "AAIII", 0},
    {"Aktywa_A_IV", 10, "AAIV", "AAIV", 0},
    {"Aktywa_A_V", 10, "AAV", "AAV", 0},
    {"Aktywa_B", 6, "CALCAB", "CALCAB", 0},
    {"Aktywa_B_I", 10, "ABI", "ABI", 0},
    {"Aktywa_B_II", 10, "ABII", "ABII", 0},
    {"Aktywa_B_III", 10, "ABIII", "ABIII", 0},
    {"Aktywa_B_IV", 10, "ABIV", "ABIV", 0},
    {"Aktywa_C", 7, "ACI", "ACI", 0},
    {"Pasywa", 3, "CALCP", "CALCP", kAlways, 2},
    {"Pasywa_A", 7, "CALCPA", "CALCPA", 0},
    {"Pasywa_A_I", 11, "PAI", "PAI", 0},
    {"Pasywa_A_II", 11, "PAII", "PAII", 0},
    {"Pasywa_A_III", 11, "PAIII", "PAIII", 0},
    {"Pasywa_A_IV", 11, "PAIV", "PAIV", 0},
    {"Pasywa_B", 7, "CALCPB", "CALCPB", 0},
    {"Pasywa_B_I", 11, "PBI", "PBI", 0},
    {"Pasywa_B_II", 11, "PBII", "PBII", 0},
    {"Pasywa_B_III", 11, "PBIII", "PBIII", 0},
    {"Pasywa_B_IV", 11, "PBIV", "PBIV", 0},
};

// Annex 6, income statement (one tree whatever RZiS_v says).
const PositionRow kNonProfitIncome[] = {
    {"A", 2, "AA", "BA", kChange},
    {"A_I", 6, "AA_I", "BA_I", 0},
    {"A_II", 6, "AA_II", "BA_II", 0},
    {"A_III", 6, "AA_III", "BA_III", 0},
    {"B", 2, "AB", "BB", 0},
    {"B_I", 6, "AB_I", "BB_I", 0},
    {"B_II", 6, "AB_II", "BB_II", 0},
    {"B_III", 6, "AB_III", "BB_III", 0},
    {"C", 2, "AC", "BC", 0},
    {"D", 2, "AD", "BD", 0},
    {"E", 2, "AE", "BE", 0},
    {"F", 2, "AF", "BF", 0},
    {"G", 2, "AG", "BG", 0},
    {"H", 2, "AH", "BH", 0},
    {"I", 2, "AI", "BI", 0},
    {"J", 2, "AJ", "BJ", 0},
    {"K", 2, "AK", "BK", 0},
    {"L", 2, "AL", "BL", 0},
    {"M", 2, "AM", "BM", kAlways},
    {"N", 2, "AN", "BN", 0},
    {"O", 2, "AO", "BO", kChange | kAlways},
};

// N is deduced from the array, so a row added to a table is picked up without a count to maintain.
// The result is a copy, which lets IncomeRows append an ending to it.
template <std::size_t N>
std::vector<PositionRow> Rows(const PositionRow (&rows)[N]) {
    return std::vector<PositionRow>(rows, rows + N);
}

// ---- Namespaces and names of the four reports -------------------------------------
const std::string kNamespaceBase = "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";
const std::string kSchemaAddress = "https://www.gov.pl/documents/2034621/2182793/";
// Built from kNamespaceBase, which therefore has to be defined above it: constants of one source
// file that are initialized at run time are set up in the order of their definitions. Unlike the
// other namespaces, this one ends with a slash.
const std::string kTypesNamespace = kNamespaceBase + "DefinicjeTypySprawozdaniaFinansowe/";

// One item of an introduction group: the element's last letter, the field it
// shows, its indent, and whether the value is followed by a space.
struct IntroItem {
    // Appended to the name of the group: letter A in group P_7 gives the element P_7A.
    const char* letter;
    const char* field;
    int indent;
    // The space is added after the escaped text, inside the element, and only to an item that is
    // written at all.
    bool trailingSpace;
};

// What sets the four reports apart: the root and its namespaces, the prefixes,
// the header codes, and the names, indents and conditions of the elements around
// the position trees. Element names without a prefix take the root's (R).
struct ReportFrame {
    // The members from here to declarationBlank are filled by position in Frame. A member inserted
    // among them shifts the values after it, so new ones belong further down, where they are set
    // by name.
    std::string root;           // "ns0:JednostkaInna"
    std::string rootNamespace;  // last path segment
    std::string schemaFile;
    // Becomes one xmlns line for each pair, in this order. The prefixes in R, T and S must be
    // among them, or the document would use undeclared prefixes.
    std::vector<std::pair<std::string, std::string>> namespaces;  // prefix, namespace, in order
    // Kept without the colon; the writers add it. R stands before the sections and the P_
    // elements, T before shared items such as the address, the dates and the amounts, S before the
    // position elements and the report code.
    std::string R, T, S;        // prefixes of the root, the types and the structures
    std::string systemCode;
    std::string reportCode;
    // True for annex 4: its XML declaration line ends with an additional space.
    bool declarationBlank = false;

    const char* introduction = "";  // the introduction's element
    // Annex 1 writes the PKD code as P_1C, then the NIP and the KRS as P_1D and
    // P_1E; the others the NIP and the KRS as P_1C and P_1D.
    bool pkd = false;
    // P_4 after the periods: annex 1 a flag from Dane_laczne, annexes 4 and 5 the
    // text of `p4Field` when it is not empty, annex 6 none.
    const char* p4Field = nullptr;
    // Chooses how p4Field is read: true takes it as a number and writes true or false, false takes
    // it as text and leaves the element out when the text is empty.
    bool p4Flag = false;
    int p4Indent = 4;
    // The name of the group without prefix; GoingConcern adds A, B and C to it. Annex 6 changes it
    // to P_4.
    const char* goingConcern = "P_5";
    bool merger = false;  // annex 1's P_6 with the merger method
    // The accounting-policies group, written when any of its items holds text.
    const char* policies = "";
    // The start and the end tag have separate indents because they differ in annexes 5 and 6,
    // where the group opens at 4 and closes at 3.
    int policiesOpen = 4, policiesClose = 4;
    // WriteReport reads all four fields, so a frame has to fill all four entries: a default entry
    // has a null field name.
    std::array<IntroItem, 4> policyItems{};
    const char* balance = "";
    const char* income = "";
    int incomeWrapper = -1;  // the indent of the variant's RZiSPor/RZiSKalk wrapper; -1: none
    const char* notesBlock = "";
    const char* notesGroup = "";
    // False for annex 1 alone. It governs both the block in the file and the matching entries of
    // EReportAmounts, which keeps the two in step.
    bool incomeTax = true;
};

// Builds the description of one annex. The braced assignment replaces the whole of f, putting the
// members it does not list back to their defaults, so the settings made by name have to come after
// it. A setting that is absent from a case, such as incomeWrapper for annexes 4 and 6, means that
// the default from ReportFrame holds.
ReportFrame Frame(Annex annex) {
    // Completes a namespace from its last segment. kTypesNamespace is used directly in the lists
    // because it is already complete.
    auto ns = [](const char* segment) { return kNamespaceBase + segment; };
    const char* valuation = "MetodaWycen";
    const char* result = "UstWynFinans";
    const char* preparation = "SposSporzSpraw";
    const char* other = "POolitRach";
    ReportFrame f;
    switch (annex) {
        case Annex::Other:
            f = {"ns0:JednostkaInna", "JednostkaInnaWZlotych", "JednostkaInnaWZlotych(1)_v1-2.xsd",
                 {{"ns8", ns("JednostkaInnaStruktury")}, {"ns0", ns("JednostkaInnaWZlotych")}, {"ns7", kTypesNamespace}},
                 "ns0", "ns7", "ns8", "SFJINZ (1)", "SprFinJednostkaInnaWZlotych", false};
            f.introduction = "WprowadzenieDoSprawozdaniaFinansowego";
            f.pkd = true;
            f.p4Field = "Dane_laczne";
            f.p4Flag = true;
            f.merger = true;
            f.policies = "P_7";
            f.policyItems = {{{"A", valuation, 8, true}, {"B", result, 8, true}, {"C", preparation, 8, false},
                              {"D", other, 8, false}}};
            f.balance = "Bilans";
            f.income = "RZiS";
            f.incomeWrapper = 4;
            f.notesBlock = "DodatkoweInformacjeIObjasnieniaJednostkaInna";
            f.notesGroup = "DodatkoweInformacjeIObjasnienia";
            f.incomeTax = false;
            break;
        case Annex::Micro:
            f = {"ns4:JednostkaMikro", "JednostkaMikroWZlotych", "JednostkaMikroWZlotych(1)_v1-2.xsd",
                 {{"ns8", kTypesNamespace},
                  {"ns7", ns("JednostkaInnaStruktury")},
                  {"ns9", ns("JednostkaMalaStruktury")},
                  {"ns4", ns("JednostkaMikroWZlotych")},
                  {"ns10", ns("JednostkaMikroStruktury")}},
                 "ns4", "ns8", "ns10", "SFJMIZ (1)", "SprFinJednostkaMikroWZlotych", true};
            f.introduction = "InformacjeOgolneJednostkaMikro";
            f.p4Field = "ZasadyRach";
            f.policies = "P_6";
            f.policiesOpen = f.policiesClose = 5;
            f.policyItems = {{{"A", valuation, 9, true}, {"B", result, 8, true}, {"C", preparation, 9, false},
                              {"D", other, 9, false}}};
            f.balance = "BilansJednostkaMikro";
            f.income = "RZiSJednostkaMikro";
            f.notesBlock = "InformacjeUzupelniajaceDoBilansuJednostkaMikro";
            f.notesGroup = "InformacjeUzupelniajaceDoBilansu";
            break;
        case Annex::Small:
            f = {"ns2:JednostkaMala", "JednostkaMalaWZlotych", "JednostkaMalaWZlotych(1)_v1-2.xsd",
                 {{"ns8", kTypesNamespace},
                  {"ns7", ns("JednostkaInnaStruktury")},
                  {"ns2", ns("JednostkaMalaWZlotych")},
                  {"ns9", ns("JednostkaMalaStruktury")}},
                 "ns2", "ns8", "ns9", "SFJMAZ (1)", "SprFinJednostkaMalaWZlotych", false};
            f.introduction = "WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala";
            f.p4Field = "ZasadyUproszczen";
            f.p4Indent = 8;
            f.policies = "P_6";
            f.policiesClose = 3;
            f.policyItems = {{{"A", valuation, 8, false}, {"B", result, 8, true}, {"C", preparation, 8, false},
                              {"D", other, 8, false}}};
            f.balance = "BilansJednostkaMala";
            f.income = "RZiSJednostkaMala";
            f.incomeWrapper = 1;
            f.notesBlock = "DodatkoweInformacjeIObjasnieniaJednostkaMala";
            f.notesGroup = "DodatkoweInformacjeIObjasnienia";
            break;
        case Annex::NonProfit:
            f = {"ns6:JednostkaOp", "JednostkaOrganizacjiPozarzadowejWZlotych", "JednostkaOpWZlotych(1)_v1-2.xsd",
                 {{"ns6", ns("JednostkaOrganizacjiPozarzadowejWZlotych")},
                  {"ns8", kTypesNamespace},
                  {"ns7", ns("JednostkaInnaStruktury")},
                  {"ns11", ns("JednostkaOpStruktury")}},
                 "ns6", "ns8", "ns11", "SFJOPZ (1)", "SprFinOpWZlotych", false};
            f.introduction = "WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp";
            f.goingConcern = "P_4";
            f.policies = "P_5";
            f.policiesClose = 3;
            f.policyItems = {{{"A", "ZasadyRachunk", 8, false}, {"B", valuation, 8, false},
                              {"C", preparation, 8, false}, {"D", other, 8, false}}};
            f.balance = "BilansJednostkaOp";
            f.income = "RZiSJednostkaOp";
            f.notesBlock = "InformacjaDodatkowaJednostkaOp";
            f.notesGroup = "InformacjaDodatkowa";
            break;
    }
    return f;
}

// ---- The introduction record -------------------------------------------------------
std::string Text(const EReportInput& in, const char* field) { return EReportIntroText(in, field); }
// A missing field, a null value and a text that is no number give 0, so each choice read through
// here falls back to its zero case, which for RZiS_v is the comparative statement.
long long Int(const EReportInput& in, const char* field) { return EReportIntroInt(in, field); }
// A field the record lacks gives 0; a value that is found goes through AsDouble.
double Number(const EReportInput& in, const std::string& field) {
    const qz::db::Value* v = EReportIntroValue(in, field);
    return v ? v->AsDouble() : 0;
}
// The stored answers count from 0 for yes: 0 writes true, and any other number writes false. A
// field missing from the record therefore comes out as true.
const char* Flag(long long value) { return value == 0 ? "true" : "false"; }

// The balance-sheet tree of the annex and the income-statement tree the
// introduction record's RZiS_v chooses (annex 4: the ending F or G).
std::vector<PositionRow> BalanceRows(Annex annex) {
    // NonProfit leaves the switch and is served by the return below it, so each path returns a
    // tree.
    switch (annex) {
        case Annex::Other: return Rows(kOtherBalance);
        case Annex::Micro: return Rows(kMicroBalance);
        case Annex::Small: return Rows(kSmallBalance);
        case Annex::NonProfit: break;
    }
    return Rows(kNonProfitBalance);
}
// RZiS_v equal to 0 selects the comparative statement and any other value the calculation one.
// Annex 6 has one tree and ignores the choice. WriteReport tests the same field for the wrapper
// element, and the two tests must stay alike, or the tree would stand under the wrong wrapper.
std::vector<PositionRow> IncomeRows(const EReportInput& in) {
    const bool comparative = Int(in, "RZiS_v") == 0;
    switch (in.annex) {
        case Annex::Other: return comparative ? Rows(kOtherComparative) : Rows(kOtherCalculation);
        case Annex::Micro: {
            // Annex 4 shares the rows A to E between both variants and differs in the ending, so
            // the tree is put together here. The ending has to go last, since the vector order is
            // the order in the file.
            std::vector<PositionRow> rows = Rows(kMicroIncome);
            const std::vector<PositionRow> ending = comparative ? Rows(kMicroEndingF) : Rows(kMicroEndingG);
            rows.insert(rows.end(), ending.begin(), ending.end());
            return rows;
        }
        case Annex::Small: return comparative ? Rows(kSmallComparative) : Rows(kSmallCalculation);
        case Annex::NonProfit: break;
    }
    return Rows(kNonProfitIncome);
}

// A KRS number that goes into the file: not empty and not the placeholder of a new record.
bool KrsWritten(const std::string& krs) { return !krs.empty() && krs != "0000000000"; }

// ---- Lines ---------------------------------------------------------------------------
class Lines {
public:
    void Line(std::string_view text) {
        // All output passes through here, so each line, the last one included, ends with CR LF.
        out_ += text;
        out_ += "\r\n";
    }
    // Writes a start tag without remembering it. Nothing in this class checks that a Close with
    // the same tag follows; the callers see to that.
    void Open(int indent, const std::string& tag) { Line(std::string(Indent(indent)) + "<" + tag + ">"); }
    void Close(int indent, const std::string& tag) { Line(std::string(Indent(indent)) + "</" + tag + ">"); }
    // A value line; `value` is written as given (already escaped or a literal).
    void Value(int indent, const std::string& tag, const std::string& value) {
        // The tag is used for both the start and the end, so it must not hold attributes. Text
        // from a record has to pass through EReportText before it comes here, or a "<" in it would
        // break the document.
        Line(std::string(Indent(indent)) + "<" + tag + ">" + value + "</" + tag + ">");
    }
    // Moves the buffer out, so it is the last call made on the object.
    std::string Take() { return std::move(out_); }

private:
    // The count must not be negative, because the cast would turn -1 into a huge length. The -1
    // values of endIndent and incomeWrapper are markers and are dealt with before an indent is
    // passed on.
    static std::string Indent(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
    std::string out_;
};

// The declaration, the root start with its namespaces and the header block.
void Start(Lines& w, const ReportFrame& f, const EReportInput& in) {
    w.Line(f.declarationBlank ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    w.Line("<" + f.root + " ");
    // The attribute runs over two lines: the namespace here, the address of the schema file on the
    // next, where the quote is closed. The blank and the line break between them separate the two
    // parts of the pair.
    w.Line("xsi:schemaLocation=\"" + kNamespaceBase + f.rootNamespace + " ");
    w.Line(kSchemaAddress + f.schemaFile + "\" ");
    for (const auto& [prefix, ns] : f.namespaces) w.Line("xmlns:" + prefix + "=\"" + ns + "\" ");
    // Ends the start tag of the root that was begun three statements before the namespace loop's
    // end; Lines::Open is not used because the tag spans several lines. WriteReport closes the
    // root at its end.
    w.Line("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
    const std::string& R = f.R;
    const std::string& T = f.T;
    const std::string& S = f.S;
    w.Open(2, R + ":Naglowek");
    w.Value(6, T + ":OkresOd", EReportText(in.dateFrom));
    w.Value(6, T + ":OkresDo", EReportText(in.dateTo));
    w.Value(6, T + ":DataSporzadzenia", EReportText(in.reportDate));
    // Put together by hand because the start tag has attributes; Lines::Value would repeat them in
    // the end tag.
    w.Line("      <" + S + ":KodSprawozdania kodSystemowy=\"" + f.systemCode + "\" wersjaSchemy=\"1-2\">" + f.reportCode +
           "</" + S + ":KodSprawozdania>");
    w.Value(6, S + ":WariantSprawozdania", "1");
    w.Close(2, R + ":Naglowek");
}

// P_1A and P_1B: the name, the seat and the address.
void NameAndAddress(Lines& w, const ReportFrame& f, const EReportInput& in) {
    const std::string& R = f.R;
    const std::string& T = f.T;
    const EReportCompany& c = in.company;
    // Computed once and written twice, in the seat and in the address, so both show the same
    // spelling.
    const std::string voivodeship = EReportText(EReportVoivodeship(c.voivodeship));
    w.Open(7, R + ":P_1A");
    // The name goes through its own rule, which also drops certain characters; the other texts
    // here are just filtered and escaped.
    w.Value(11, T + ":NazwaFirmy", EReportCompanyName(c.name));
    w.Open(11, T + ":Siedziba");
    w.Value(15, T + ":Wojewodztwo", voivodeship);
    w.Value(15, T + ":Powiat", EReportText(c.district));
    w.Value(15, T + ":Gmina", EReportText(c.commune));
    w.Value(15, T + ":Miejscowosc", EReportText(c.town));
    w.Close(11, T + ":Siedziba");
    w.Close(7, R + ":P_1A");
    w.Open(7, R + ":P_1B");
    w.Open(11, T + ":Adres");
    w.Value(15, T + ":KodKraju", "PL");
    w.Value(15, T + ":Wojewodztwo", voivodeship);
    w.Value(15, T + ":Powiat", EReportText(c.district));
    w.Value(15, T + ":Gmina", EReportText(c.commune));
    // Street, house and flat are left out when empty. The remaining address elements are written
    // in any case, with empty content if the company record has no value for them.
    if (!c.street.empty()) w.Value(15, T + ":Ulica", EReportText(c.street));
    if (!c.house.empty()) w.Value(15, T + ":NrDomu", EReportText(c.house));
    if (!c.flat.empty()) w.Value(15, T + ":NrLokalu", EReportText(c.flat));
    w.Value(15, T + ":Miejscowosc", EReportText(c.town));
    w.Value(15, T + ":KodPocztowy", EReportText(c.postcode));
    w.Value(15, T + ":Poczta", EReportText(c.postOffice));
    w.Close(11, T + ":Adres");
    w.Close(7, R + ":P_1B");
}

// P_2 (limited existence, only when CzasOgranicz is 1) and P_3 (the period).
void Periods(Lines& w, const ReportFrame& f, const EReportInput& in) {
    const std::string& R = f.R;
    const std::string& T = f.T;
    // Any other value, 0 and a missing field included, leaves P_2 out.
    if (Int(in, "CzasOgranicz") == 1) {
        w.Open(4, R + ":P_2");
        w.Value(8, T + ":DataOd", EReportText(Text(in, "DataOdOgr")));
        w.Value(8, T + ":DataDo", EReportText(Text(in, "DataDoOgr")));
        w.Close(4, R + ":P_2");
    }
    // The same two dates as in the header block, so the period of the introduction cannot differ
    // from it.
    w.Open(4, R + ":P_3");
    w.Value(8, T + ":DataOd", EReportText(in.dateFrom));
    w.Value(8, T + ":DataDo", EReportText(in.dateTo));
    w.Close(4, R + ":P_3");
}

// The going-concern group: A and B flags, C the description when B answers no.
void GoingConcern(Lines& w, const std::string& group, const EReportInput& in) {
    // The group arrives with its prefix, for example ns0:P_5, and the letters are added to it:
    // ns0:P_5A, ns0:P_5B, ns0:P_5C.
    w.Open(4, group);
    w.Value(8, group + "A", Flag(Int(in, "KontDzial")));
    const long long threat = Int(in, "ZagrKontDzial");
    w.Value(8, group + "B", Flag(threat));
    const std::string description = Text(in, "OpisZagrKontDzial");
    // Follows the value of B: C appears when B was written as false and there is a description.
    // With ZagrKontDzial at 0 a description left in the record is not written.
    if (threat != 0 && !description.empty()) w.Value(8, group + "C", EReportText(description));
    w.Close(4, group);
}

// A position tree: rows in order, each written by the nonzero rule inside its
// written parent.
void Positions(Lines& w, const ReportFrame& f, const std::vector<PositionRow>& rows, const std::map<std::string, double, std::less<>>& currentRecord,
               const std::map<std::string, double, std::less<>>& previousRecord) {
    // An element whose start tag is written and whose end tag is still due, with the indent that
    // end tag will get.
    struct Open {
        std::string name;
        int endIndent;
    };
    // A stack of the path from the top-level element down to the last one written. Its names
    // extend one another, as in Aktywa, Aktywa_A, Aktywa_A_I, and the end tags come out in the
    // reverse order.
    std::vector<Open> open;
    auto amount = [](const std::map<std::string, double, std::less<>>& r, const char* field) {
        auto it = r.find(field);
        return it == r.end() ? 0.0 : it->second;
    };
    // Writes the end tag of the innermost open element and removes it. The stack must not be
    // empty, which both the loops on open.empty() and the search for the parent ensure.
    auto close = [&] {
        w.Close(open.back().endIndent, f.S + ":" + open.back().name);
        open.pop_back();
    };
    for (const PositionRow& row : rows) {
        const std::string name = row.name;
        // Cuts at the last underscore: Aktywa_B_III_1 has the parent Aktywa_B_III, and B_IV_1 has
        // B_IV. A name such as Aktywa or L has none and starts a new top-level element.
        const std::size_t cut = name.rfind('_');
        const std::string parent = cut == std::string::npos ? std::string() : name.substr(0, cut);
        if (!parent.empty()) {
            bool parentOpen = false;
            // The parent may lie several levels down in the stack. After Aktywa_A_II_1_E comes
            // Aktywa_A_II_2, whose parent Aktywa_A_II is still open beneath Aktywa_A_II_1.
            for (const Open& o : open) parentOpen = parentOpen || o.name == parent;
            // Leaves before anything is closed. This test also protects the loop after it, which
            // closes elements until the parent is on top and relies on the parent being there.
            // Since a skipped row is never pushed, its own children fail the same test: without
            // A_II no row named A_II_ followed by a further part is written.
            if (!parentOpen) continue;  // the parent was left out, and with it its subtree
            while (open.back().name != parent) close();
        } else {
            while (!open.empty()) close();
        }
        const double a = amount(currentRecord, row.current);
        const double b = amount(previousRecord, row.previous);
        // Tested after the earlier siblings were closed. That is harmless when this row is left
        // out, because the next written row would have to close them too: they cannot be its
        // parent unless its name extends theirs, and such rows stand directly behind them in the
        // tables.
        if (!(row.flags & (kNoTest | kAlways)) && !EReportNonzero(a, b)) continue;
        w.Open(row.indent, f.S + ":" + name);
        w.Value(row.indent + 4, f.T + ":KwotaA", EReportAmountText(a));
        w.Value(row.indent + 4, f.T + ":KwotaB", EReportAmountText(b));
        // The change stands after the two amounts and before any child. It is computed from the
        // amounts as read, not from their written texts.
        if (row.flags & kChange) w.Value(row.indent + 4, f.T + ":KwotaB1", EReportAmountText(EReportChange(a, b)));
        // The element stays open after its amounts, so that children can follow inside it. The end
        // tag gets the indent of the start tag unless the row gives its own, as Pasywa of annex 6
        // does with 3 and 2.
        open.push_back({name, row.endIndent < 0 ? row.indent : row.endIndent});
    }
    while (!open.empty()) close();
}

// Year end is the current amount and year start the previous one. Swapping the two would still
// give a well-formed file, with KwotaA and KwotaB exchanged.
void BalancePositionsOf(Lines& w, const ReportFrame& f, const std::vector<PositionRow>& rows, const EReportInput& in) {
    Positions(w, f, rows, in.yearEnd, in.yearStart);
}
// Passes one record twice: the two years are told apart by the field names in the rows, AA for the
// current and BA for the previous one.
void IncomePositionsOf(Lines& w, const ReportFrame& f, const std::vector<PositionRow>& rows, const EReportInput& in) {
    Positions(w, f, rows, in.income, in.income);
}

// The notes group: written only when DodInfo holds text.
void Notes(Lines& w, const ReportFrame& f, const std::string& group, const EReportInput& in) {
    const std::string notes = Text(in, "DodInfo");
    // Returning before Open avoids an empty group; the block around it is written by WriteReport
    // all the same.
    if (notes.empty()) return;
    w.Open(4, f.R + ":" + group);
    w.Value(8, f.T + ":Opis", EReportText(notes));
    w.Close(4, f.R + ":" + group);
}

// The income-tax block, all eleven items, empty fields as 0.
void IncomeTax(Lines& w, const ReportFrame& f, const EReportInput& in) {
    const std::string& T = f.T;
    // Number gives 0 for a field missing from the record, so the block has the same shape whatever
    // the record holds.
    auto amount = [&](const std::string& field) { return EReportAmountText(Number(in, field)); };
    // For the items with two years: the field names are the item plus A and B, so P_ID_1 reads
    // P_ID_1A into RB and P_ID_1B into RP.
    auto period = [&](const std::string& item) {
        w.Open(8, T + ":" + item);
        w.Value(12, T + ":RB", amount(item + "A"));
        w.Value(12, T + ":RP", amount(item + "B"));
        w.Close(8, T + ":" + item);
    };
    w.Open(4, f.R + ":InformacjaDodatkowaDotyczacaPodatkuDochodowego");
    period("P_ID_1");
    // Items 2 to 9 have one amount, taken from the field named like the item itself, and it sits
    // deeper, inside Kwota, RB and KwotaA. EReportAmounts repeats this split of the items and has
    // to change along with it.
    for (int i = 2; i <= 9; ++i) {
        const std::string item = "P_ID_" + std::to_string(i);
        w.Open(8, T + ":" + item);
        w.Open(12, T + ":Kwota");
        w.Open(16, T + ":RB");
        w.Value(20, T + ":KwotaA", amount(item));
        w.Close(16, T + ":RB");
        w.Close(12, T + ":Kwota");
        w.Close(8, T + ":" + item);
    }
    period("P_ID_10");
    period("P_ID_11");
    w.Close(4, f.R + ":InformacjaDodatkowaDotyczacaPodatkuDochodowego");
}

// XML 1.0 carries tab, line feed, carriage return and the characters from
// U+0020 on, apart from the surrogates and U+FFFE/U+FFFF.
bool XmlCarries(char32_t c) {
    // Tab, line feed and carriage return are accepted first, ahead of the test for control
    // characters. The other characters below U+0020 depend on that test to be refused, as none of
    // the conditions after it covers them.
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    // Nor does a text of the program hold DEL or C1 (the table rule): they go too.
    if (qz::os::ControlCharacter(c)) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

}  // namespace

// Tries the exact name first and then compares without regard to letter case, so a record whose
// columns are spelled in another case still answers. If several names differ only in case, the
// exact one wins, otherwise the first met. The pointer leads into in.intro and holds only as long
// as that record is not changed or destroyed; null means that no such field exists.
const qz::db::Value* EReportIntroValue(const EReportInput& in, std::string_view field) {
    auto it = in.intro.find(std::string(field));
    if (it != in.intro.end()) return &it->second;
    for (const auto& [name, value] : in.intro)
        if (qz::os::EqualNoCase(name, field)) return &value;
    return nullptr;
}

// A field that is not in the record gives an empty text, which the callers treat like an empty
// value and leave the element out or write it empty.
std::string EReportIntroText(const EReportInput& in, std::string_view field) {
    const qz::db::Value* v = EReportIntroValue(in, field);
    return v ? v->AsString() : std::string();
}

// Numbers may be stored as text. std::stoll takes the leading number, so "1" and "1 x" both give
// 1; an empty text, one without a leading number and one too large for the type make it throw, and
// each of these gives 0.
long long EReportIntroInt(const EReportInput& in, std::string_view field) {
    const qz::db::Value* v = EReportIntroValue(in, field);
    if (!v || v->IsNull()) return 0;
    if (v->IsText()) {
        try {
            return std::stoll(v->AsString());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return v->AsInt();
}

// ---- Value rules ---------------------------------------------------------------------

std::string EReportAmountText(double x) {
    // The value is rounded before it is formatted, and the unneeded zeros are then cut: 1234.5
    // goes from "1234.50" to "1234.5", and 100 from "100.00" to "100." to "100". The decimal point
    // stops the trimming, so the zeros of 100 itself survive.
    double r = qz::core::RoundAmount(-2, x);
    // Infinity and NaN have no decimal digits to write and become 0. EReportAmountFits therefore
    // has to test for them itself before it looks at the text.
    if (!std::isfinite(r)) r = 0;
    // Formed without the locale, so a system whose decimal separator is ","
    // writes the same text.
    char buf[512];  // room for the largest double in fixed notation
    // to_chars adds no terminating zero, so the string is built from the start of the buffer up to
    // res.ptr. The largest double has 309 digits before the point; with sign, point and two
    // decimals that is 313 characters, well within the buffer.
    const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
    std::string s(buf, res.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A negative zero is formatted as "-0.00" and trimmed to "-0"; this turns it into a plain 0.
    if (s == "-0") s = "0";
    return s;
}

// Rounded again because the difference of two decimal amounts held in binary can be slightly off.
// The result is negative when the amount fell: 100 now and 150.25 before give -50.25.
double EReportChange(double current, double previous) { return qz::core::RoundAmount(-2, current - previous); }

// The absolute values are added so that opposite amounts do not cancel: 50 and -50 give 100 and
// count as nonzero. The limit of 0.001 lies below the smallest written amount of 0.01 and above
// the tiny remainders of binary sums.
bool EReportNonzero(double current, double previous) { return std::fabs(current) + std::fabs(previous) > 0.001; }

// Lowers the whole text and raises the first letter again: "MAZOWIECKIE" becomes "Mazowieckie".
// Just the very first letter is raised, so a second word or a part after a hyphen stays in lower
// case.
std::string EReportVoivodeship(std::string_view text) {
    const QString lower = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
    // Split by code points and not by bytes, since a Polish first letter takes two bytes in UTF-8
    // and cutting after one would damage it.
    const std::u32string chars = lower.toStdU32String();
    // The substr(1) below needs at least one character.
    if (chars.empty()) return {};
    const std::string first = QString::fromStdU32String(chars.substr(0, 1)).toStdString();
    return qz::core::UpperPolish(first) + QString::fromStdU32String(chars.substr(1)).toStdString();
}

// Prepares a text for use between tags: characters that XML cannot carry are dropped, then the
// three markup characters are escaped. Quotation marks stay as they are, so the result is meant
// for element content and not for an attribute. It has to be applied exactly once, because a
// second pass would turn "&amp;" into "&amp;amp;".
std::string EReportText(std::string_view text) {
    const std::u32string chars =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU32String();
    std::u32string kept;
    kept.reserve(chars.size());
    for (char32_t c : chars)
        if (XmlCarries(c)) kept.push_back(c);
    const std::string utf8 = QString::fromStdU32String(kept).toStdString();
    std::string out;
    out.reserve(utf8.size());
    // Going byte by byte is correct here: in UTF-8 the bytes of a multi-byte character are all
    // 0x80 or above and cannot be mistaken for one of these ASCII signs.
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string EReportCompanyName(std::string_view text) {
    // The characters are removed before the escaping. The other way round, the "&" and ";" of an
    // entity such as "&lt;" would be taken out and "lt" would be left in the name.
    return EReportText(qz::core::RemoveThreeChars(text, "&", "\"", ";"));
}

// Gives the characters a reader of the file would get back for the text, so that a length can be
// measured on the value and not on its escaped form: "&" counts as one character here although
// five are written. It drops the same characters as EReportText and, for example, turns a, CR, LF,
// b into a, LF, b.
std::u32string EReportValueChars(std::string_view text) {
    const std::u32string chars =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU32String();
    std::u32string out;
    out.reserve(chars.size());
    // Runs by index because a CR has to look at the character after it and may step over that one.
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        // CR passes this test, since XmlCarries accepts it, and is dealt with below.
        if (!XmlCarries(c)) continue;
        if (c == U'\r') {
            // A reader makes CR LF and a lone CR one line feed.
            if (i + 1 < chars.size() && chars[i + 1] == U'\n') ++i;
            out.push_back(U'\n');
            continue;
        }
        out.push_back(c);
    }
    return out;
}

bool EReportAmountFits(double x) {
    // Has to come first: EReportAmountText would write an infinite value as 0, which would then
    // appear to fit.
    if (!std::isfinite(x)) return false;
    const std::string text = EReportAmountText(x);
    int digits = 0;
    // Counts the digits before and after the point in the text as it would be written. Trailing
    // zeros are already gone there, so 1234.50 counts five digits.
    for (char c : text) digits += c >= '0' && c <= '9';
    // "0.5" counts one digit: a zero before the point is no digit of the value.
    const std::size_t lead = text[0] == '-' ? 1 : 0;
    // Applied to -0.05, the text "-0.05" has three digits and counts as two. The amount 0 is
    // written as "0" without a point, so its one digit stays counted.
    if (text.compare(lead, 2, "0.") == 0) --digits;
    return digits <= 18;
}

// Reads an amount typed into a form. An empty refusal means that it was accepted. An empty entry
// is not refused but marked by empty. The value is set in either case, so a caller has to look at
// the refusal before using it.
FormAmount ReadFormAmount(std::string_view typed, const std::string& field) {
    const qz::shared::TypedAmount amount = qz::shared::ReadTypedGrosze(typed);
    FormAmount r;
    r.empty = amount.fault == qz::shared::TypedAmountFault::Empty;
    r.value = qz::core::RoundAmount(-2, amount.value);
    // A text that is no amount, or has a fraction of a grosz, is reported as such first; the
    // limits are checked only for what did read as an amount. The limit message is built from the
    // rounded value, which is why that is set beforehand.
    if (amount.fault == qz::shared::TypedAmountFault::NotAmount ||
        amount.fault == qz::shared::TypedAmountFault::FractionOfGrosz)
        r.refusal = qz::shared::TypedAmountFaultText(field, typed, amount);
    else if (amount.fault == qz::shared::TypedAmountFault::BeyondLimit || !EReportAmountFits(r.value) ||
             !qz::shared::ImportableAmount(r.value))
        r.refusal = qz::shared::AmountBeyondLimitText(field, r.value);
    return r;
}

// Lists the amounts of the trees without the rules of Positions: rows with zero amounts and rows
// under a parent that is left out are included as well. The list can thus hold more than the file
// does. Each entry carries the element's name, the name of the amount line and the number before
// formatting.
std::vector<EReportAmount> EReportAmounts(const EReportInput& in) {
    std::vector<EReportAmount> out;
    auto amount = [](const std::map<std::string, double, std::less<>>& r, const char* field) {
        auto it = r.find(field);
        return it == r.end() ? 0.0 : it->second;
    };
    // Uses the same tables, the same lookup with 0 for a missing field and the same kChange test
    // as the writer, so a change to the amount lines in Positions has to be made here too.
    auto tree = [&](const std::vector<PositionRow>& rows, const std::map<std::string, double, std::less<>>& current,
                    const std::map<std::string, double, std::less<>>& previous) {
        for (const PositionRow& row : rows) {
            const double a = amount(current, row.current), b = amount(previous, row.previous);
            out.push_back({row.name, "KwotaA", a});
            out.push_back({row.name, "KwotaB", b});
            if (row.flags & kChange) out.push_back({row.name, "KwotaB1", EReportChange(a, b)});
        }
    };
    // The same pairing of records as in BalancePositionsOf and IncomePositionsOf.
    tree(BalanceRows(in.annex), in.yearEnd, in.yearStart);
    tree(IncomeRows(in), in.income, in.income);
    if (Frame(in.annex).incomeTax) {
        // The income-tax note: P_ID_1, 10 and 11 by year, 2 to 9 for the current year.
        for (int i = 1; i <= 11; ++i) {
            const std::string item = "P_ID_" + std::to_string(i);
            // Matches IncomeTax: items 1, 10 and 11 have two fields ending in A and B, the others
            // one field without an ending. Together that makes 3 x 2 + 8 = 14 entries.
            if (i == 1 || i >= 10) {
                out.push_back({item, "RB", Number(in, item + "A")});
                out.push_back({item, "RP", Number(in, item + "B")});
            } else {
                out.push_back({item, "RB", Number(in, item)});
            }
        }
    }
    return out;
}

// ---- The writer ----------------------------------------------------------------------

namespace {

// The report of the annex `f` describes, over the records of `in`.
std::string WriteReport(const ReportFrame& f, const EReportInput& in) {
    // Here the prefix includes its colon, unlike the R of the helper functions, which is the bare
    // prefix. GoingConcern receives its finished name from here, while the other helpers build
    // theirs from f.
    const std::string R = f.R + ":";
    Lines w;
    Start(w, f, in);
    w.Open(0, R + f.introduction);
    w.Open(4, R + "P_1");
    NameAndAddress(w, f, in);
    // The optional PKD element takes the name P_1C, so the names of the two elements after it are
    // chosen by the same flag. All three places have to agree, or two elements would share a name.
    if (f.pkd) {
        w.Open(7, R + "P_1C");
        w.Value(11, f.T + ":KodPKD", EReportText(Text(in, "PKD")));
        w.Close(7, R + "P_1C");
    }
    w.Value(7, R + (f.pkd ? "P_1D" : "P_1C"), EReportText(in.nipDigits));
    const std::string krs = Text(in, "KRS");
    if (KrsWritten(krs)) w.Value(7, R + (f.pkd ? "P_1E" : "P_1D"), EReportText(krs));
    w.Close(4, R + "P_1");
    Periods(w, f, in);
    // In the first form P_4 is written in any case, as true or false; in the second it depends on
    // the text. With p4Field null neither branch runs, which also keeps Text and Int from being
    // called with a null name.
    if (f.p4Field && f.p4Flag) {
        w.Value(f.p4Indent, R + "P_4", Flag(Int(in, f.p4Field)));
    } else if (f.p4Field) {
        const std::string text = Text(in, f.p4Field);
        if (!text.empty()) w.Value(f.p4Indent, R + "P_4", EReportText(text));
    }
    GoingConcern(w, R + f.goingConcern, in);
    // Annex 1's P_6 holds the merger method; without it the group is left out
    // (the check before writing warns about it).
    const std::string merger = f.merger ? Text(in, "MetRozlPolacz") : std::string();
    if (!merger.empty()) {
        w.Open(4, R + "P_6");
        // The flag is written only together with the method text, so P6_po_polacz has no effect
        // while MetRozlPolacz is empty.
        w.Value(8, R + "P_6A", Flag(Int(in, "P6_po_polacz")));
        w.Value(8, R + "P_6B", EReportText(merger));
        w.Close(4, R + "P_6");
    }
    std::array<std::string, 4> policy;
    bool anyPolicy = false;
    // Reads all four texts before anything is written, because the start tag of the group may go
    // out only if at least one item follows. The size of the array matches policyItems, and index
    // i means the same item in both loops.
    for (std::size_t i = 0; i < policy.size(); ++i) {
        policy[i] = Text(in, f.policyItems[i].field);
        anyPolicy = anyPolicy || !policy[i].empty();
    }
    if (anyPolicy) {
        const std::string group = R + f.policies;
        w.Open(f.policiesOpen, group);
        for (std::size_t i = 0; i < policy.size(); ++i) {
            const IntroItem& item = f.policyItems[i];
            // Empty items are left out one by one, so the letters in the file may have gaps, such
            // as A and C without B.
            if (!policy[i].empty())
                w.Value(item.indent, group + item.letter, EReportText(policy[i]) + (item.trailingSpace ? " " : ""));
        }
        w.Close(f.policiesClose, group);
    }
    w.Close(0, R + f.introduction);

    w.Open(0, R + f.balance);
    BalancePositionsOf(w, f, BalanceRows(in.annex), in);
    w.Close(0, R + f.balance);

    w.Open(0, R + f.income);
    // The name is formed for each annex but used only where incomeWrapper is 0 or more. Annexes 4
    // and 6 place their rows directly in the income section.
    const std::string wrapper = f.S + (Int(in, "RZiS_v") == 0 ? ":RZiSPor" : ":RZiSKalk");
    if (f.incomeWrapper >= 0) w.Open(f.incomeWrapper, wrapper);
    IncomePositionsOf(w, f, IncomeRows(in), in);
    if (f.incomeWrapper >= 0) w.Close(f.incomeWrapper, wrapper);
    w.Close(0, R + f.income);

    // The block is opened and closed whether or not anything goes in: for annex 1, which has no
    // income-tax part, a record without notes gives an empty block.
    w.Open(2, R + f.notesBlock);
    Notes(w, f, f.notesGroup, in);
    if (f.incomeTax) IncomeTax(w, f, in);
    w.Close(2, R + f.notesBlock);
    // Closes the root whose start tag was written by Start, so it has to be the last line. f.root
    // already holds its prefix.
    w.Close(0, f.root);
    return w.Take();
}

}  // namespace

// Needs in.annex set beforehand, since it selects all the tables. The introduction record must be
// read before the income record, because RZiS_v in it decides which statement is loaded. The
// company, the dates and the NIP digits are not touched here and have to come from the caller. The
// balance records arrive with their subtotals computed by ReadBalanceRecord.
void LoadEReportRecords(EReportInput& in, const std::string& yearFolder) {
    in.yearEnd = ReadBalanceRecord(yearFolder, in.annex, BalanceRecord::YearEnd);
    in.yearStart = ReadBalanceRecord(yearFolder, in.annex, BalanceRecord::YearStart);
    in.intro = ReadFirstRecord(yearFolder, Names(in.annex).introTable);
    in.income = ReadAnnexIncomeRecord(yearFolder, EReportStatement(in.annex, static_cast<int>(Int(in, "RZiS_v"))));
}

// Frame and records are taken from the same annex here, which WriteReport relies on: it uses the
// frame for the names and in.annex for the position trees.
std::string WriteEReportXml(const EReportInput& in) { return WriteReport(Frame(in.annex), in); }

}  // namespace qz::statements
