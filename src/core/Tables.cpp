/*
 * Describes the bookkeeping program's database tables in memory and answers questions about them.
 * MakeTables joins a component name, a folder kind and a layout into each entry, using the small
 * builders at the top, which keep no state and so also suit another program's list. DeclaredTables
 * runs it once and holds the result for the life of the process. Look-ups by file name, the
 * selection by folder and the creation of a table on disk all read that one list, so a layout is
 * changed in one place.
 */
#include "core/Tables.h"

#include "core/TableSet.h"

#include <stdexcept>
#include <utility>

#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::core {

using namespace qz::db;

// --- What both programs' declarations share ------------------------------------------

IndexDef DeclIndex(std::string name, std::vector<std::string> fields, bool unique, bool caseInsensitive) {
    // The two flags are easily swapped at a call, since both are plain bools: uniqueness comes
    // first, then case. DeclIndex("DOWODX", {"DOWOD"}, false, true) allows repeated values and
    // ignores letter case.
    IndexDef d;
    d.name = std::move(name);
    d.fields = std::move(fields);
    d.unique = unique;
    d.caseInsensitive = caseInsensitive;
    return d;
}

// The key and the indexes name their fields as text, and nothing here checks those names against
// `fields`; a renamed field has to be renamed in the key and index lists too.
TableDef DeclTable(std::string file, std::vector<FieldDef> fields, std::vector<std::string> key,
                   std::vector<IndexDef> indexes) {
    TableDef t;
    t.fileName = std::move(file);
    t.fields = std::move(fields);
    t.primaryKey = std::move(key);
    t.indexes = std::move(indexes);
    return t;
}

// Scans from the front, so the first of two entries with the same file name hides the second. The
// pointer leads into `tables` itself: it must not outlive that vector or a change to it, and a
// temporary list must not be passed.
const TableDecl* FindDeclIn(const std::vector<TableDecl>& tables, std::string_view fileName) {
    for (const auto& t : tables)
        if (qz::os::EqualNoCase(t.def.fileName, fileName)) return &t;
    return nullptr;
}

// For callers that treat an unknown name as an error; those that can go on without a layout use
// FindDeclIn and test for nullptr. The reference has the same lifetime as `tables`.
const TableDef& LayoutIn(const std::vector<TableDecl>& tables, std::string_view fileName, const char* unknownText) {
    if (const TableDecl* t = FindDeclIn(tables, fileName)) return t->def;
    // The name is appended directly, so `unknownText` has to bring its own trailing space.
    throw std::out_of_range(unknownText + std::string(fileName));
}

// FOLDER is the key of the company list built in MakeTables, so renaming it here means changing
// that key as well.
std::vector<FieldDef> CompanyListHeadFields() {
    return {A("FOLDER", 8),  A("NAZWASKR", 40), A("NIP", 13),   A("REGON", 14),  A("MIASTO", 30),
            A("KOD", 6),     A("GMINA", 26),    A("ULICA", 30), A("NRDOM", 5),   A("NRLOK", 5),
            A("NAZWA1", 60), A("NAZWA2", 60),   A("URZSKARVAT", 50)};
}

// `head` is taken by value, which leaves the caller's own vector untouched. Field order is kept,
// with `rest` after `head`; a name present in both would appear twice.
std::vector<FieldDef> WithFields(std::vector<FieldDef> head, std::initializer_list<FieldDef> rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

TableDecl MonthCountersDecl() {
    std::vector<FieldDef> f{I("GrDow")};
    // Month names always have two digits: 9 gives GrDow09 and 10 gives GrDow10. With GrDow in
    // front, the row has 13 fields.
    for (int m = 1; m <= 12; ++m) f.push_back(I(m < 10 ? "GrDow0" + std::to_string(m) : "GrDow" + std::to_string(m)));
    return {"NrRejMcT", TableFolder::Year, DeclTable(files::MonthCounters, std::move(f), {"GrDow"})};
}

// With Dowod as the whole key, a document has at most one row here, and so one linked invoice.
TableDecl InvoiceLinksDecl() {
    return {"Fakt_kontrahT", TableFolder::Year,
            DeclTable(files::InvoiceLinks, {A("Dowod", 15), A("DataD", 10), A("Symbolkl", 14), A("Faktura", 25)},
                      {"Dowod"})};
}

// One row per postcode: a code cannot be listed with two different post offices.
TableDecl PostcodesDecl() {
    return {"MiastauT", TableFolder::Year,
            DeclTable(files::Postcodes, {A("KOD", 6), A("POCZTA", 30), A("POWIAT", 30), A("WOJEW", 30)}, {"KOD"})};
}

// The phrase is its own key, so the same text cannot be stored twice.
TableDecl PhrasesDecl() {
    return {"DopisekT", TableFolder::Year, DeclTable(files::Phrases, {A("DOPISZ", 40)}, {"DOPISZ"})};
}

TableDecl JournalsDecl(const char* fileName) {
    return {"DziennikT", TableFolder::Year, DeclTable(fileName, {I("Numer"), A("Nazwadz", 40)}, {"Numer"})};
}

// --- The bookkeeping program's tables -------------------------------------------------

namespace {

// The register and the clone register share one layout. The net, VAT and
// purchase columns are amounts of the document.
std::vector<FieldDef> RegisterFields() {
    // NRLP and DOWOD are named again in the key and index that MakeTables gives both registers.
    // DOWOD is 15 wide in every table here that has it, and the date fields are 10 wide, enough
    // for the yyyy-MM-dd form; a width changed in one table has to be followed in the others.
    return {I("NRLP"),
            A("DOWOD", 15),
            A("KSIEG", 1),
            NAmount("SUMAD"),
            A("DATAD", 10),
            A("TEKST", 60),
            A("DATAR", 10),
            A("DATAZ", 10),
            A("DATAU", 10),
            A("DFAKTZ", 25),
            A("DYSP", 2),
            A("DSYMBOLKL", 14),
            NAmount("D1NETTO22"),
            NAmount("D1NETTO07"),
            NAmount("D1NETTO05"),
            NAmount("D1NETTO03"),
            NAmount("D1NETTO00"),
            NAmount("D1NETTOZW"),
            NAmount("D1VAT22"),
            NAmount("D1VAT07"),
            NAmount("D1VAT05"),
            NAmount("D1VAT03"),
            A("DSTRANSPOZ", 4),
            NAmount("DSPOZOSN"),
            NAmount("DSPOZOSV"),
            NAmount("DZZAKZWOL"),
            NAmount("DZWYLZW"),
            NAmount("DZWYLOPN"),
            NAmount("DZWYLOPV"),
            NAmount("DZOPZWN"),
            NAmount("DZOPZWV"),
            NAmount("DZPODNALWS"),
            NAmount("DZPODNALSK"),
            NAmount("DZPODNALKO"),
            NAmount("DZPROPORCW"),
            NAmount("DZPROPORCS"),
            A("DZTYP", 1),
            S("KSIEGN"),
            I("NRLPDATA"),
            I("TRANSR")};
}

std::vector<TableDecl> MakeTables() {
    // The order of the entries is the order in which TablesOfFolder returns them. Each file name
    // may occur once only, whatever its folder, because look-ups go by file name alone and stop at
    // the first match.
    std::vector<TableDecl> t;
    const auto Y = TableFolder::Year, C = TableFolder::Company, W = TableFolder::Common, Sy = TableFolder::System;

    // Document tables.
    for (const auto& [component, file] :
         {std::pair<const char*, const char*>{"NotyRejT", "Rejestrqz.db"}, {"KlonNotyRejT", "RejestrKlon.db"}})
        t.push_back({component, Y,
                     DeclTable(file, RegisterFields(), {"NRLP"}, {DeclIndex("LSTDOWX", {"DOWOD"}, true, false)})});
    // The DOWOD index is not unique here, unlike the one on the registers: a document stands once
    // in a register but may have several entries, told apart by LP.
    t.push_back({"NotyT", Y,
                 DeclTable("Notyqz.db",
                     {I("IDNOTY"), A("DOWOD", 15), I("LP"), A("DATA", 10), A("KONTO1", 20), A("KONTO2", 20),
                      NAmount("KWOTA"), A("OPIS", 80), A("ROZRACH", 1), I("NRTRANS")},
                     {"IDNOTY"}, {DeclIndex("DOWODX", {"DOWOD"}, false, true)})});
    t.push_back(InvoiceLinksDecl());
    t.push_back({"Dok_wewnT", Y,
                 DeclTable("Dok_wewn.db",
                     {A("Dowod", 15), A("DowodWewn", 15), A("DelWewn", 1), A("DataD", 10), A("Symbolkl", 14),
                      A("Faktura", 25), NAmount("Netto"), NAmount("Vat")},
                     {"Dowod"})});
    t.push_back(MonthCountersDecl());
    t.push_back({"NotyRejMasterT", C,
                 DeclTable("NotyrejaMaster.db",
                     {AutoInc("ID"), A("DOWOD", 15), NTotal("SUMAD"), A("DATAD", 10), A("TEKST", 50), A("DATAR", 10),
                      A("DFAKTZ", 25), A("DYSP", 2), I("NRLPDATA")},
                     {"ID"})});
    // Rows belong to a row of NotyrejaMaster.db through DOWOD, not through ID, as each of the two
    // tables counts its own ID.
    t.push_back({"NotyDetailT", C,
                 DeclTable("NotyDetail.db",
                     {AutoInc("ID"), A("DOWOD", 15), I("LP"), A("DATA", 10), A("KONTO1", 20), A("KONTO2", 20),
                      NTotal("KWOTA"), A("OPIS", 50)},
                     {"ID"}, {DeclIndex("DowIdx", {"DOWOD"}, false, true)})});

    // Master data.
    t.push_back({"KontaT", Y,
                 DeclTable("Kontaqz.db",
                     // The balances are the running totals of all the year's entries.
                     {A("SYMBOL", 20), A("NAZWA", 80), NTotal("STANWN"), NTotal("STANMA"), A("OSTDATA", 10),
                      A("OSTDOW", 15), A("GRP", 2), I("Nrmaski")},
                     {"SYMBOL"})});
    // SSYMBOL holds 3 characters against the 20 of SYMBOL in Kontaqz.db. GRP has the width of the
    // key of Konta_typ.db.
    t.push_back(
        {"KontSynT", Y, DeclTable("Kontsyntqz.db", {A("SSYMBOL", 3), A("SNAZWA", 50), A("GRP", 2)}, {"SSYMBOL"})});
    // SYMBOLKL is 14 wide, as are DSYMBOLKL in the registers and Symbolkl in the document tables;
    // a longer symbol here would not fit there.
    t.push_back({"KlienciT", Y,
                 DeclTable("Klienciqz.db",
                     {A("SYMBOLKL", 14), A("KODDE", 3),     A("IDENTYFIK", 14), A("NAZWASKR", 50), A("NIP", 13),
                      A("KOD", 6),       A("MIASTO", 30),   A("ULICA", 30),     A("NRDOM", 5),     A("NRLOK", 5),
                      A("NAZWA1", 120),  A("OSTDATA", 10),  A("KONTOFIRM", 20), A("KONTODBIO", 20), I("GRUPA"),
                      I("TYPTRANS"),     I("TYPTRANZ"),     A("PRZELNAZ1", 50), A("PRZELNAZ2", 50), A("PRZELRACH", 35),
                      A("DOPISEK", 40)},
                     {"SYMBOLKL"})});
    // ROK is a four-character text key, while Lataksqz.db keys its years by an integer, so a value
    // passed between the two needs converting.
    t.push_back({"ParamT", Y,
                 DeclTable("Paramqz.db",
                     {A("ROK", 4),      N("STVAT22"),    N("STVAT07"),    N("STVAT05"),     N("STVAT03"),
                      N("STVAT00"),     N("STVATZW"),    N("STCIT"),      A("KTOZAK", 3),   A("KTOSRTRW", 3),
                      N("RozlNALICZ"),  A("KTODOST", 3), A("KTOODBIOR", 3), A("PKASA", 3),  A("PBANK", 3),
                      A("PSVAT", 3),    A("PZVAT", 3),   A("PKTO490", 3), I("VATKWART"),    A("CITPIT", 1),
                      A("DataBO", 10),  I("MaskaKont"),  A("NrRejMc", 1)},
                     {"ROK"})});
    // Lies in the system folder because the list must be readable before any company is chosen.
    t.push_back({"UzytkowT", Sy,
                 DeclTable("Uzytk_QZ.db",
                           WithFields(CompanyListHeadFields(),
                                      {A("URZSKARCIT", 50), A("IMIE", 15), A("NAZWISKO", 30), A("VATOWIEC", 1),
                                       A("RACHBANK1", 32), A("RACHBANK2", 32), A("RACHBANK3", 32), A("RODZPLAT", 1),
                                       A("NAZWPLATN", 32), A("IMIEPLATN", 22), A("DATAUR", 10), A("KodusVAT", 4),
                                       A("KodusCIT", 4), A("EmailU", 50)}),
                           {"FOLDER"})});
    t.push_back(PostcodesDecl());
    // FOLDNIP is an ordinary stored field; the declaration does not derive it from FOLDER and NIP,
    // so whatever writes a row must fill it. Its index accepts repeated values.
    t.push_back({"KprWlasT", Y,
                 DeclTable("Kprwlas.db",
                     {AutoInc("ID"),    A("FOLDER", 8),   A("FOLDNIP", 22),  A("IMIE", 14),    A("NAZWISKO", 32),
                      A("DATAUR", 10),  A("NAZWA1", 60),  A("MIEJSCE", 32),  N("UDZIAL"),      A("URZSKARB", 60),
                      A("RACHBANK", 32), A("NAZWROD", 32), A("KRAJ", 20),     A("OBYWATEL", 20), A("NIP", 13),
                      A("GMINA", 30),   A("ULICA", 32),   A("NRDOM", 10),    A("NRLOK", 5),    A("MIASTO", 32),
                      A("KODPOCZT", 6), A("PIT5L", 1),    A("KodusWSP", 4),  A("KodDE", 3),    A("RegonW", 14)},
                     {"ID"}, {DeclIndex("FoldNipX", {"FOLDNIP"}, false, true)})});
    t.push_back({"LataksT", W,
                 DeclTable("Lataksqz.db",
                     {I("Rok"), I("Iloscdow"), A("Ostdow", 15), A("Ostdata", 10), I("Transmisja")}, {"Rok"})});

    // The data module's other year tables whose layouts its users rely on.
    t.push_back({"TransRozT", Y,
                 DeclTable("Transroz.db",
                     {I("NRTRANS"), L("CHECKROZL"), A("DOWOD", 15), A("DATAD", 10), A("TERMINPL", 10),
                      NAmount("KWOTAWN"), NAmount("KWOTAMA"), A("OPIS", 50), A("KONTO", 20), I("IDNOTY")},
                     {"NRTRANS"})});
    // The fields of Transroz.db with IDROZL in front. NRTRANS is the key there but only a
    // non-unique index here, so one transaction can have several rows.
    t.push_back({"RozliczT", Y,
                 DeclTable("Rozlicz.db",
                     {I("IDROZL"), I("NRTRANS"), L("CHECKROZL"), A("DOWOD", 15), A("DATAD", 10), A("TERMINPL", 10),
                      NAmount("KWOTAWN"), NAmount("KWOTAMA"), A("OPIS", 50), A("KONTO", 20), I("IDNOTY")},
                     {"IDROZL"},
                     {DeclIndex("IDNOTYX", {"IDNOTY"}, false, true), DeclIndex("NRTRANSX", {"NRTRANS"}, false, true)})});
    // NrMaski is also the key of Konta_maski.db, which is kept in the system folder and not with
    // the year.
    t.push_back({"KontaMaskiGrT", Y,
                 DeclTable("Konta_maski_gr.db", {I("Grkont"), I("NrMaski"), A("MaskaSchem", 30)}, {"Grkont"})});
    t.push_back(JournalsDecl(files::Journals));
    t.push_back(PhrasesDecl());
    // The yearly income and expense plans (their execution percentage is calculated, not stored): the
    // plan is typed, the realisation and the turnovers are sums of the year.
    for (const auto& [component, file] : {std::pair<const char*, const char*>{"BdochT", "Bdoch.db"}, {"BwydT", "Bwyd.db"}})
        t.push_back({component, Y,
                     DeclTable(file,
                               {AutoInc("ID"), A("SYMBOL", 20), NAmount("KWOTAPLAN"), NTotal("KWOTAREAL"),
                                NTotal("WN"), NTotal("MA")},
                               {"ID"}, {DeclIndex("SymbIdx", {"SYMBOL"}, false, true)})});
    t.push_back({"KontaMaskiT", Sy, DeclTable("Konta_maski.db", {I("NrMaski"), A("Maska", 30)}, {"NrMaski"})});
    t.push_back({"TypKont", Sy, DeclTable("Konta_typ.db", {A("GRP", 2), A("NazwaGRP", 50)}, {"GRP"})});
    return t;
}

}  // namespace

const std::vector<TableDecl>& DeclaredTables() {
    // Built on the first call, which the language makes safe between threads, and never altered
    // afterwards. That is why the pointers and references given out below stay valid until the
    // program ends.
    static const std::vector<TableDecl> tables = MakeTables();
    return tables;
}

const TableDecl* FindTableDecl(std::string_view fileName) { return FindDeclIn(DeclaredTables(), fileName); }

// Throws std::out_of_range for an undeclared name, where FindTableDecl returns nullptr.
const TableDef& TableLayout(std::string_view fileName) {
    return LayoutIn(DeclaredTables(), fileName, "no table declared as ");
}

void CreateDeclaredTable(const std::string& folder, std::string_view fileName) {
    // The layout is looked up before Create runs, so an unknown name throws with nothing made on
    // disk. The declared folder kind is not consulted: the caller must pass the path that matches
    // it.
    qz::db::Table::Create(folder, TableLayout(fileName));
}

std::vector<const TableDecl*> TablesOfFolder(TableFolder folder) {
    // The pointers lead into the static list and are not owned by the caller.
    // TableFolder::Company, for example, gives NotyRejMasterT and then NotyDetailT; a kind with no
    // tables gives an empty vector.
    std::vector<const TableDecl*> out;
    for (const auto& t : DeclaredTables())
        if (t.folder == folder) out.push_back(&t);
    return out;
}

}  // namespace qz::core
