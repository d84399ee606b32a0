/*
 * Builds one list of table declarations and answers lookups by file name from it. Some entries are
 * spelled out here, others come ready from the core and shared helpers, and all pass through
 * MakeTables into a single constant list. FindWarehouseTable and WarehouseLayout hand out parts of
 * that list, not copies. The field and index names are plain text that the year opening repeats
 * when it opens, sorts and reads the tables, so a name changed here must change there too.
 */
#include "warehouse/WarehouseTables.h"

#include "core/TableSet.h"
#include "shared/YearList.h"

namespace qz::warehouse {

using namespace qz::db;
using qz::core::DeclIndex;
using qz::core::DeclTable;

namespace {

std::vector<TableDecl> MakeTables() {
    std::vector<TableDecl> t;
    const auto Y = TableFolder::Year, W = TableFolder::Common, Sy = TableFolder::System;

    // DOWOD ties a header to its lines: the opening makes this table the master of NotyM on that
    // field, so both keep it at 15 characters. The opening balance number "00-00-00000-BO" takes
    // 14 of them. LSTDOWX is asked for by name when the headers are opened.
    t.push_back({"KPRnagT", Y,
                 DeclTable(files::Headers,
                     {I("NRLP"),          A("DOWOD", 15),      A("DATAD", 10),       A("TEKST", 50),
                      NAmount("SUMAD"),   NAmount("SUMAP"),    NAmount("SUMAR"),     A("DATAR", 10),
                      A("DFAKTZ", 25),    A("WYB", 1),         A("DSYMBOLKL", 14),   I("NRPZWZ"),
                      A("DYSP", 2),       I("NRLPDATA"),       I("KSIEGN"),          I("TRANSR"),
                      NAmount("D1NETTO22"), NAmount("D1NETTO07"), NAmount("D1NETTO05"), NAmount("D1NETTO03"),
                      NAmount("D1NETTO00"), NAmount("D1NETTOZW"), NAmount("D1VAT22"),   NAmount("D1VAT07"),
                      NAmount("D1VAT05"), NAmount("D1VAT03"),  A("DSTRANSPOZ", 3),   NAmount("DSPOZOSN"),
                      NAmount("DSPOZOSV"), NAmount("BRUTTO")},
                     {"NRLP"}, {DeclIndex("LSTDOWX", {"DOWOD"}, true, false)})});
    // DOWODX is the index the lines are opened on. On each opening of a year, EnsureIndex goes
    // over the indexes declared here and for the goods, so an index added to either also reaches
    // years made earlier; that loop does not visit the other tables.
    t.push_back({"NotyM", Y,
                 DeclTable(files::Lines,
                     // The line's value, quantity times price, is an amount too.
                     {I("IDNOTY"), A("DOWOD", 15), I("LP"), A("SYMBTOW", 15), NQuantity("ILOSC", 4),
                      NPrice("CENA", 2, "ILOSC"), A("OPIS", 80), A("JM", 7), N("ILNAOPK"), N("STVAT"),
                      A("NAZWA", 100), A("PKWIU", 15), A("SYMBVAT", 1), A("OPISVAT", 2), A("DATA", 10)},
                     {"IDNOTY"},
                     // WARSTWX holds every field the price layers are counted by, so the
                     // layer rule reads a goods' lines from the index alone.
                     {DeclIndex("DOWODX", {"DOWOD"}, false, true), DeclIndex("SYMBTOWX", {"SYMBTOW"}, false, true),
                      DeclIndex("WARSTWX", {"SYMBTOW", "CENA", "ILOSC", "DOWOD", "LP", "IDNOTY"}, false, true)})});
    t.push_back({"KontaM", Y,
                 DeclTable(files::Goods,
                     {A("SYMBOL", 15), NPrice("CENA"), A("NAZWA", 80), NTotal("STANP"), NTotal("STANR"), A("JM", 7),
                      A("OSTDATAP", 10), A("OSTDATAR", 10), A("NAZWA_CD", 80), N("NAOPAK"), A("OSTDOW", 15),
                       A("GRTOWUSL", 1), A("VAT", 2), A("PKWIU", 15), NPrice("Mincena"), NPrice("Maxcena")},
                      {"SYMBOL"}, {DeclIndex(kGoodsFoldedIndex, {"SYMBOL"}, false, true)})});
    // WSPOLNOTA holds the community's text, not its ID, at the same 40 characters as WSPOLN in
    // WspolnT.
    t.push_back({"KlienciT", Y,
                 DeclTable(files::Contractors,
                     {A("SYMBOLKL", 14), A("NAZWASKR", 40), A("NIP", 13), A("KOD", 6), A("MIASTO", 26),
                      A("ULICA", 30), A("NRDOM", 5), A("NRLOK", 5), A("NAZWA1", 80), A("OSTDATA", 10), I("GRUPA"),
                      A("PRZELNAZ1", 50), A("PRZELNAZ2", 50), A("PRZELRACH", 35), A("DOPISEK", 40),
                      A("WSPOLNOTA", 40), N("LICZKOSZT")},
                     {"SYMBOLKL"})});
    // No file name is passed here, unlike for the journals below, so files::InvoiceLinks must
    // equal the name core declares, or a lookup by it finds nothing.
    t.push_back(qz::core::InvoiceLinksDecl());
    // ReadWarehouseParameters finds the row by the year's text and builds the names STVAT22,
    // STVAT07, STVAT05 and STVAT03 from their endings.
    t.push_back({"ParamT", Y,
                 DeclTable(files::YearParams,
                     {A("ROK", 4),    N("STVAT22"), N("STVAT07"), N("STVAT05"), N("STVAT03"), N("STVAT00"),
                      N("STVATZW"),   N("X1PRZEL"), N("Y1PRZEL"), N("X2PRZEL"), N("Y2PRZEL"), N("X1PRZN"),
                      N("Y1PRZN"),    N("Y2PRZN"),  N("PROCKOSZT"), I("Kopie"),  I("BrutNeto"), A("NrRejMc", 1)},
                     {"ROK"})});
    // Looked up by the year's text at opening; without a matching row the last numbers in the
    // context stay as they were.
    t.push_back({"NumerT", Y, DeclTable(files::LastNumbers, {A("ROK", 4), I("OSTNR10"), I("OSTNR20")}, {"ROK"})});
    t.push_back(qz::core::MonthCountersDecl());
    t.push_back({"ZbHistT", Y,
                 DeclTable(files::MonthHistory, {I("Mies"), I("Iloscdok"), NTotal("Przychod"), NTotal("Rozchod")}, {"Mies"})});
    t.push_back(qz::core::JournalsDecl(files::Journals));
    t.push_back(qz::core::PhrasesDecl());
    t.push_back(qz::core::PostcodesDecl());
    t.push_back({"WspolnT", Y,
                 DeclTable(files::Communities, {AutoInc("ID"), A("WSPOLN", 40)}, {"ID"},
                     {DeclIndex("WSPOLNIDX", {"WSPOLN"}, true, false)})});
    t.push_back({"LataksT", W, qz::shared::YearListLayout(qz::shared::WarehouseYears())});
    // The added fields follow the common head fields. ReadCompanyRecord finds a warehouse by
    // FOLDER and reads NAZWASKR, NIP and KOD, which must come from that common part.
    t.push_back({"UzytkowT", Sy,
                 DeclTable(files::CompanyList,
                           qz::core::WithFields(qz::core::CompanyListHeadFields(),
                                                {A("IMIE", 15), A("NAZWISKO", 30), A("VATOWIEC", 1), A("RACHBANK3", 32),
                                                 A("FAKTDOM", 1), A("POKAZMEMO", 1), A("KodusVAT", 4), A("RODZPLAT", 1),
                                                 A("NAZWPLATN", 32), A("IMIEPLATN", 22), A("DATAUR", 10),
                                                 A("EmailU", 50)}),
                           {"FOLDER"})});
    return t;
}

}  // namespace

const std::vector<TableDecl>& WarehouseTables() {
    // Built on the first call and kept until the program ends, so pointers and references into it
    // stay valid.
    static const std::vector<TableDecl> tables = MakeTables();
    return tables;
}

const TableDecl* FindWarehouseTable(std::string_view fileName) {
    return qz::core::FindDeclIn(WarehouseTables(), fileName);
}

const qz::db::TableDef& WarehouseLayout(std::string_view fileName) {
    return qz::core::LayoutIn(WarehouseTables(), fileName, "No warehouse table declared as ");
}

}  // namespace qz::warehouse
