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

    t.push_back({"KPRnagT", Y,
                 DeclTable(files::Headers,
                     {I("NRLP"),      A("DOWOD", 15),    A("DATAD", 10),    A("TEKST", 50),    N("SUMAD"),
                      N("SUMAP"),     N("SUMAR"),        A("DATAR", 10),    A("DFAKTZ", 25),   A("WYB", 1),
                      A("DSYMBOLKL", 14), I("NRPZWZ"),   A("DYSP", 2),      I("NRLPDATA"),     I("KSIEGN"),
                      I("TRANSR"),    N("D1NETTO22"),    N("D1NETTO07"),    N("D1NETTO05"),    N("D1NETTO03"),
                      N("D1NETTO00"), N("D1NETTOZW"),    N("D1VAT22"),      N("D1VAT07"),      N("D1VAT05"),
                      N("D1VAT03"),   A("DSTRANSPOZ", 3), N("DSPOZOSN"),    N("DSPOZOSV"),     N("BRUTTO")},
                     {"NRLP"}, {DeclIndex("LSTDOWX", {"DOWOD"}, true, false)})});
    t.push_back({"NotyM", Y,
                 DeclTable(files::Lines,
                     {I("IDNOTY"), A("DOWOD", 15), I("LP"), A("SYMBTOW", 15), N("ILOSC"), N("CENA"), A("OPIS", 80),
                      A("JM", 7), N("ILNAOPK"), N("STVAT"), A("NAZWA", 100), A("PKWIU", 15), A("SYMBVAT", 1),
                      A("OPISVAT", 2), A("DATA", 10)},
                     {"IDNOTY"},
                     {DeclIndex("DOWODX", {"DOWOD"}, false, true), DeclIndex("SYMBTOWX", {"SYMBTOW"}, false, true)})});
    t.push_back({"KontaM", Y,
                 DeclTable(files::Goods,
                     {A("SYMBOL", 15), N("CENA"), A("NAZWA", 80), N("STANP"), N("STANR"), A("JM", 7),
                      A("OSTDATAP", 10), A("OSTDATAR", 10), A("NAZWA_CD", 80), N("NAOPAK"), A("OSTDOW", 15),
                      A("GRTOWUSL", 1), A("VAT", 2), A("PKWIU", 15), N("Mincena"), N("Maxcena")},
                     {"SYMBOL"}, {DeclIndex(kGoodsFoldedIndex, {"SYMBOL"}, false, true)})});
    t.push_back({"KlienciT", Y,
                 DeclTable(files::Contractors,
                     {A("SYMBOLKL", 14), A("NAZWASKR", 40), A("NIP", 13), A("KOD", 6), A("MIASTO", 26),
                      A("ULICA", 30), A("NRDOM", 5), A("NRLOK", 5), A("NAZWA1", 80), A("OSTDATA", 10), I("GRUPA"),
                      A("PRZELNAZ1", 50), A("PRZELNAZ2", 50), A("PRZELRACH", 35), A("DOPISEK", 40),
                      A("WSPOLNOTA", 40), N("LICZKOSZT")},
                     {"SYMBOLKL"})});
    t.push_back(qz::core::InvoiceLinksDecl());
    t.push_back({"ParamT", Y,
                 DeclTable(files::YearParams,
                     {A("ROK", 4),    N("STVAT22"), N("STVAT07"), N("STVAT05"), N("STVAT03"), N("STVAT00"),
                      N("STVATZW"),   N("X1PRZEL"), N("Y1PRZEL"), N("X2PRZEL"), N("Y2PRZEL"), N("X1PRZN"),
                      N("Y1PRZN"),    N("Y2PRZN"),  N("PROCKOSZT"), I("Kopie"),  I("BrutNeto"), A("NrRejMc", 1)},
                     {"ROK"})});
    t.push_back({"NumerT", Y, DeclTable(files::LastNumbers, {A("ROK", 4), I("OSTNR10"), I("OSTNR20")}, {"ROK"})});
    t.push_back(qz::core::MonthCountersDecl());
    t.push_back({"ZbHistT", Y,
                 DeclTable(files::MonthHistory, {I("Mies"), I("Iloscdok"), N("Przychod"), N("Rozchod")}, {"Mies"})});
    t.push_back(qz::core::JournalsDecl(files::Journals));
    t.push_back(qz::core::PhrasesDecl());
    t.push_back(qz::core::PostcodesDecl());
    t.push_back({"WspolnT", Y,
                 DeclTable(files::Communities, {AutoInc("ID"), A("WSPOLN", 40)}, {"ID"},
                     {DeclIndex("WSPOLNIDX", {"WSPOLN"}, true, false)})});
    t.push_back({"LataksT", W, qz::shared::YearListLayout(qz::shared::WarehouseYears())});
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
