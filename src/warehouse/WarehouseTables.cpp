#include "warehouse/WarehouseTables.h"

#include <stdexcept>
#include <utility>

#include "platform/os/Text.h"
#include "shared/YearList.h"

namespace qz::warehouse {

using namespace qz::db;

namespace {

IndexDef Idx(std::string name, std::vector<std::string> fields, bool unique, bool caseInsensitive) {
    IndexDef d;
    d.name = std::move(name);
    d.fields = std::move(fields);
    d.unique = unique;
    d.caseInsensitive = caseInsensitive;
    return d;
}

TableDef Def(std::string file, std::vector<FieldDef> fields, std::vector<std::string> key,
             std::vector<IndexDef> indexes = {}) {
    TableDef t;
    t.fileName = std::move(file);
    t.fields = std::move(fields);
    t.primaryKey = std::move(key);
    t.indexes = std::move(indexes);
    return t;
}

std::vector<TableDecl> MakeTables() {
    std::vector<TableDecl> t;
    const auto Y = TableFolder::Year, W = TableFolder::Common, Sy = TableFolder::System;

    t.push_back({"KPRnagT", Y,
                 Def(files::Headers,
                     {I("NRLP"),      A("DOWOD", 15),    A("DATAD", 10),    A("TEKST", 50),    N("SUMAD"),
                      N("SUMAP"),     N("SUMAR"),        A("DATAR", 10),    A("DFAKTZ", 25),   A("WYB", 1),
                      A("DSYMBOLKL", 14), I("NRPZWZ"),   A("DYSP", 2),      I("NRLPDATA"),     I("KSIEGN"),
                      I("TRANSR"),    N("D1NETTO22"),    N("D1NETTO07"),    N("D1NETTO05"),    N("D1NETTO03"),
                      N("D1NETTO00"), N("D1NETTOZW"),    N("D1VAT22"),      N("D1VAT07"),      N("D1VAT05"),
                      N("D1VAT03"),   A("DSTRANSPOZ", 3), N("DSPOZOSN"),    N("DSPOZOSV"),     N("BRUTTO")},
                     {"NRLP"}, {Idx("LSTDOWX", {"DOWOD"}, true, false)})});
    t.push_back({"NotyM", Y,
                 Def(files::Lines,
                     {I("IDNOTY"), A("DOWOD", 15), I("LP"), A("SYMBTOW", 15), N("ILOSC"), N("CENA"), A("OPIS", 80),
                      A("JM", 7), N("ILNAOPK"), N("STVAT"), A("NAZWA", 100), A("PKWIU", 15), A("SYMBVAT", 1),
                      A("OPISVAT", 2), A("DATA", 10)},
                     {"IDNOTY"}, {Idx("DOWODX", {"DOWOD"}, false, true)})});
    t.push_back({"KontaM", Y,
                 Def(files::Goods,
                     {A("SYMBOL", 15), N("CENA"), A("NAZWA", 80), N("STANP"), N("STANR"), A("JM", 7),
                      A("OSTDATAP", 10), A("OSTDATAR", 10), A("NAZWA_CD", 80), N("NAOPAK"), A("OSTDOW", 15),
                      A("GRTOWUSL", 1), A("VAT", 2), A("PKWIU", 15), N("Mincena"), N("Maxcena")},
                     {"SYMBOL"})});
    t.push_back({"KlienciT", Y,
                 Def(files::Contractors,
                     {A("SYMBOLKL", 14), A("NAZWASKR", 40), A("NIP", 13), A("KOD", 6), A("MIASTO", 26),
                      A("ULICA", 30), A("NRDOM", 5), A("NRLOK", 5), A("NAZWA1", 80), A("OSTDATA", 10), I("GRUPA"),
                      A("PRZELNAZ1", 50), A("PRZELNAZ2", 50), A("PRZELRACH", 35), A("DOPISEK", 40),
                      A("WSPOLNOTA", 40), N("LICZKOSZT")},
                     {"SYMBOLKL"})});
    t.push_back({"Fakt_kontrahT", Y,
                 Def(files::InvoiceLinks, {A("Dowod", 15), A("DataD", 10), A("Symbolkl", 14), A("Faktura", 25)},
                     {"Dowod"})});
    t.push_back({"ParamT", Y,
                 Def(files::YearParams,
                     {A("ROK", 4),    N("STVAT22"), N("STVAT07"), N("STVAT05"), N("STVAT03"), N("STVAT00"),
                      N("STVATZW"),   N("X1PRZEL"), N("Y1PRZEL"), N("X2PRZEL"), N("Y2PRZEL"), N("X1PRZN"),
                      N("Y1PRZN"),    N("Y2PRZN"),  N("PROCKOSZT"), I("Kopie"),  I("BrutNeto"), A("NrRejMc", 1)},
                     {"ROK"})});
    t.push_back({"NumerT", Y, Def(files::LastNumbers, {A("ROK", 4), I("OSTNR10"), I("OSTNR20")}, {"ROK"})});
    {
        std::vector<FieldDef> f{I("GrDow")};
        for (int m = 1; m <= 12; ++m) f.push_back(I(m < 10 ? "GrDow0" + std::to_string(m) : "GrDow" + std::to_string(m)));
        t.push_back({"NrRejMcT", Y, Def(files::MonthCounters, std::move(f), {"GrDow"})});
    }
    t.push_back({"ZbHistT", Y,
                 Def(files::MonthHistory, {I("Mies"), I("Iloscdok"), N("Przychod"), N("Rozchod")}, {"Mies"})});
    t.push_back({"DziennikT", Y, Def(files::Journals, {I("Numer"), A("Nazwadz", 40)}, {"Numer"})});
    t.push_back({"DopisekT", Y, Def(files::Phrases, {A("DOPISZ", 40)}, {"DOPISZ"})});
    t.push_back({"MiastauT", Y,
                 Def(files::Postcodes, {A("KOD", 6), A("POCZTA", 30), A("POWIAT", 30), A("WOJEW", 30)}, {"KOD"})});
    t.push_back({"WspolnT", Y,
                 Def(files::Communities, {AutoInc("ID"), A("WSPOLN", 40)}, {"ID"},
                     {Idx("WSPOLNIDX", {"WSPOLN"}, true, false)})});
    t.push_back({"LataksT", W, qz::shared::YearListLayout(qz::shared::WarehouseYears())});
    t.push_back({"UzytkowT", Sy,
                 Def(files::CompanyList,
                     {A("FOLDER", 8),     A("NAZWASKR", 40),  A("NIP", 13),       A("REGON", 14),
                      A("MIASTO", 30),    A("KOD", 6),        A("GMINA", 26),     A("ULICA", 30),
                      A("NRDOM", 5),      A("NRLOK", 5),      A("NAZWA1", 60),    A("NAZWA2", 60),
                      A("URZSKARVAT", 50), A("IMIE", 15),     A("NAZWISKO", 30),  A("VATOWIEC", 1),
                      A("RACHBANK3", 32), A("FAKTDOM", 1),    A("POKAZMEMO", 1),  A("KodusVAT", 4),
                      A("RODZPLAT", 1),   A("NAZWPLATN", 32), A("IMIEPLATN", 22), A("DATAUR", 10),
                      A("EmailU", 50)},
                     {"FOLDER"})});
    return t;
}

}  // namespace

const std::vector<TableDecl>& WarehouseTables() {
    static const std::vector<TableDecl> tables = MakeTables();
    return tables;
}

const TableDecl* FindWarehouseTable(std::string_view fileName) {
    for (const auto& t : WarehouseTables())
        if (qz::os::EqualNoCase(t.def.fileName, fileName)) return &t;
    return nullptr;
}

const qz::db::TableDef& WarehouseLayout(std::string_view fileName) {
    if (const auto* d = FindWarehouseTable(fileName)) return d->def;
    throw std::out_of_range("No warehouse table declared as " + std::string(fileName));
}

}  // namespace qz::warehouse
