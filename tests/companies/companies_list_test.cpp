// The company list's sources and layout check, the folder-name check, the
// picker's choice, the postal codes and the partner loader.
#include <gtest/gtest.h>

#include "Helpers.h"
#include "companies/Partners.h"
#include "companies/Postcodes.h"
#include "companies/TOUzytkH.h"
#include "core/Tables.h"
#include "support/ScriptedUi.h"

using namespace qz::companies;
using qz::db::A;
using qz::db::Table;
using qz::test::DataRoot;
using qz::test::ReadTable;
using qz::test::Row;
using qz::test::WriteTable;
using qz::ui::MessageKind;

namespace {

// The old company list: the first twenty fields of the current one.
qz::db::TableDef OldList(const char* file, int fieldCount) {
    qz::db::TableDef d = qz::core::TableLayout("Uzytk_QZ.db");
    d.fileName = file;
    // Cuts from the end: 20 gives the old lists, 26 a list one field short of the 27 that the
    // layout tests expect. A count above the layout's own would add blank fields instead.
    d.fields.resize(static_cast<std::size_t>(fieldCount));
    return d;
}

// Keeps the order of ReadCompanyList, so the comparisons below check the order of the rows as well
// as which ones are there.
std::vector<std::string> Folders(const std::string& system) {
    std::vector<std::string> f;
    for (const auto& r : qz::shared::ReadCompanyList(CompanyListQz(), system)) f.push_back(r.at("FOLDER"));
    return f;
}

Row Company(const char* folder, const char* name) {
    return {{"FOLDER", folder}, {"NAZWASKR", name}, {"NIP", "111-222-33-44"}, {"RACHBANK3", "12 3456"}};
}

TEST(CompanyListSources, StarterCompanyAndOldLists) {
    struct Case {
        const char* name;
        bool rquz7, sibling, existing;
        std::vector<std::string> folders;
        // An old list that was imported is gone afterwards, and one that was passed over stays.
        // With both present, RqUz7.db is taken and Uzytk_QZtek.db is still there.
        bool rquz7Left, siblingLeft;
    };
    // WZOR, the starter company, is in each list the call makes, and just once: RqUz7.db holds
    // ALFA, WZOR and BETA, and the result is ALFA, BETA, WZOR. The last case starts with a list of
    // its own, so it gets no starter and no import.
    const Case cases[] = {
        {"no old list", false, false, false, {"WZOR"}, false, false},
        {"old list RqUz7", true, false, false, {"ALFA", "BETA", "WZOR"}, false, false},
        {"sibling edition's list", false, true, false, {"GAMMA", "WZOR"}, false, false},
        {"both: only RqUz7 taken", true, true, false, {"ALFA", "BETA", "WZOR"}, false, true},
        {"existing list never touched", true, false, true, {"STARA"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataRoot root;
        qz::test::ScriptedMessages msgs;
        if (c.rquz7)
            WriteTable(root.system, OldList("RqUz7.db", 20),
                       {Company("ALFA", "ALFA SP"), Company("WZOR", "STARY WZOR"), Company("BETA", "BETA SA")});
        if (c.sibling) WriteTable(root.system, OldList("Uzytk_QZtek.db", 20), {Company("GAMMA", "GAMMA")});
        if (c.existing) WriteTable(root.system, CompanyListQz().layout, {Company("STARA", "STARA")});
        qz::shared::EnsureCompanyList(CompanyListQz(), root.system);
        EXPECT_EQ(Folders(root.system), c.folders);
        EXPECT_EQ(Table::Exists(root.system, "RqUz7.db"), c.rquz7Left);
        EXPECT_EQ(Table::Exists(root.system, "Uzytk_QZtek.db"), c.siblingLeft);
    }
}

TEST(CompanyListSources, StarterAndImportedValues) {
    DataRoot root;
    qz::test::ScriptedMessages msgs;
    WriteTable(root.system, OldList("RqUz7.db", 20), {Company("ALFA", "ALFA SP")});
    qz::shared::EnsureCompanyList(CompanyListQz(), root.system);
    const auto rows = qz::shared::ReadCompanyList(CompanyListQz(), root.system);
    ASSERT_EQ(rows.size(), 2u);
    // Rows come in order of FOLDER, so ALFA is first and the starter WZOR second.
    const auto& alfa = rows[0];
    EXPECT_EQ(alfa.at("NAZWASKR"), "ALFA SP");
    EXPECT_EQ(alfa.at("RACHBANK3"), "12 3456");
    // Company() gives none of these fields, so the values read here are defaults and not data of
    // the old list.
    EXPECT_EQ(alfa.at("RODZPLAT"), "0");
    EXPECT_EQ(alfa.at("KodusVAT"), "1227");
    EXPECT_EQ(alfa.at("KodusCIT"), "1227");
    EXPECT_EQ(alfa.at("EmailU"), "");
    const auto& wzor = rows[1];
    EXPECT_EQ(wzor.at("NAZWASKR"), "FIRMA STARTOWA");
    EXPECT_EQ(wzor.at("NIP"), "0000000000");
    EXPECT_EQ(wzor.at("KOD"), "34-500");
    EXPECT_EQ(wzor.at("GMINA"), "ZAKOPANE");
    EXPECT_EQ(wzor.at("VATOWIEC"), "0");
    EXPECT_EQ(wzor.at("REGON"), "");
}

TEST(CompanyListSources, RepeatedSymbolOfAnOldListIsSkippedAndReported) {
    DataRoot root;
    // An old list without a primary key may repeat a symbol.
    auto def = OldList("RqUz7.db", 20);
    def.primaryKey.clear();
    // ALFA has a different name in each row, so the last check can tell which one was kept: the
    // first, PIERWSZA.
    WriteTable(root.system, def, {Company("ALFA", "PIERWSZA"), Company("ALFA", "DRUGA"), Company("BETA", "B")});
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "Pominięto powtórzone zapisy zbioru RqUz7.db");
    const auto rep = qz::shared::EnsureCompanyList(CompanyListQz(), root.system);
    EXPECT_EQ(rep.duplicates, std::vector<std::string>{"ALFA"});
    EXPECT_EQ(Folders(root.system), (std::vector<std::string>{"ALFA", "BETA", "WZOR"}));
    EXPECT_EQ(qz::shared::ReadCompanyList(CompanyListQz(), root.system)[0].at("NAZWASKR"), "PIERWSZA");
}

TEST(CompanyListSources, SymbolsNoFolderMayCarryAreNotImported) {
    DataRoot root;
    // Three rows fail for two reasons: ../x has characters that a symbol may not have, while
    // SYSTEM and -PARAM- are names that no company may take.
    WriteTable(root.system, OldList("RqUz7.db", 20),
               {Company("ALFA", "A"), Company("../x", "UCIECZKA"), Company("SYSTEM", "S"), Company("-PARAM-", "P")});
    qz::test::ScriptedMessages msgs;
    // The match runs up to the first symbol listed. That is -PARAM-, though it is written last:
    // the rows are in key order, where '-' (0x2D) comes before '.' (0x2E) and the letters.
    msgs.ExpectContaining(MessageKind::WarningOk, "o nieprawidłowej nazwie folderu firmy (FOLDER) :\r\"-PARAM-\"");
    const auto rep = qz::shared::EnsureCompanyList(CompanyListQz(), root.system);
    EXPECT_EQ(rep.invalidFolders.size(), 3u);
    EXPECT_EQ(Folders(root.system), (std::vector<std::string>{"ALFA", "WZOR"}));
    EXPECT_TRUE(Table::Exists(root.system, "RqUz7.db")) << "the skipped rows stay where they can be mended";
}

TEST(CompanyListLayout, OldTwentySixFieldListIsRebuiltOnceWithItsValues) {
    DataRoot root;
    qz::test::ScriptedMessages msgs;
    Row alfa = Company("ALFA", "ALFA SP");
    // 0202 differs from the default 1227 seen in the starter test, so a rebuild that filled the
    // field anew instead of copying it would show.
    alfa.push_back({"KodusCIT", "0202"});
    alfa.push_back({"DATAUR", "1970-01-02"});
    WriteTable(root.system, OldList("Uzytk_QZ.db", 26), {alfa, Company("BETA", "BETA SA")});

    auto& c = qz::core::Ctx();
    c.CurrentCompanySymbol = "BETA";
    PickerCreate(c);
    EXPECT_EQ(c.CompanyListFieldCount, 27);
    EXPECT_EQ(c.PreviousCompanySymbol, "BETA");
    Table t;
    t.Open(root.system, "Uzytk_QZ.db");
    EXPECT_EQ(t.FieldCount(), 27);
    t.Close();
    const auto rows = qz::shared::ReadCompanyList(CompanyListQz(), root.system);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("KodusCIT"), "0202");
    EXPECT_EQ(rows[0].at("DATAUR"), "1970-01-02");
    EXPECT_EQ(rows[0].at("RACHBANK3"), "12 3456");
    EXPECT_EQ(rows[0].at("EmailU"), "");

    // Once measured, the check does nothing more in this run.
    auto rep = qz::shared::CheckCompanyListLayout(CompanyListQz(), root.system, c.CompanyListFieldCount);
    EXPECT_FALSE(rep.created);
}

TEST(CompanyListLayout, CurrentListIsNeverRebuilt) {
    DataRoot root;
    qz::test::ScriptedMessages msgs;
    WriteTable(root.system, CompanyListQz().layout, {{{"FOLDER", "ALFA"}, {"EmailU", "a@b.pl"}}});
    // Zero means not measured yet, so the check does look at the file, and it leaves the count it
    // found, 27, in this variable.
    int remembered = 0;
    const auto rep = qz::shared::CheckCompanyListLayout(CompanyListQz(), root.system, remembered);
    EXPECT_FALSE(rep.created);
    EXPECT_EQ(remembered, 27);
    EXPECT_EQ(qz::shared::ReadCompanyList(CompanyListQz(), root.system)[0].at("EmailU"), "a@b.pl");
}

TEST(CompanyFolder, OnlyPlainSymbolsBecomePaths) {
    // A symbol has one to eight characters from capital letters A to Z, digits and '-': 12345678
    // passes and the nine letters of ABCDEFGHI do not. ŁÓDŹ is seven bytes in UTF-8, so it fails
    // for its letters and not for its length. SYSTEM and -PARAM- are refused as whole names, which
    // is why SYSTEM1 passes.
    const std::pair<std::string, bool> cases[] = {
        {"WZOR", true},   {"FIRMA-01", true}, {"A", true},       {"", false},        {"ABCDEFGHI", false},
        {"..", false},    {"A/B", false},     {"A\\B", false},   {"abc", false},     {"ŁÓDŹ", false},
        {"A B", false},   {"C:", false},      {"12345678", true}, {"../x", false},   {"/etc", false},
        {"SYSTEM", false}, {"-PARAM-", false}, {"SYSTEM1", true},
    };
    for (const auto& [folder, ok] : cases) EXPECT_EQ(qz::shared::IsValidCompanyFolder(folder), ok) << folder;
}

TEST(CompanyPicker, ChoiceSetsThePathAndMakesTheFolders) {
    DataRoot root;
    auto& c = qz::core::Ctx();
    c.CurrentCompanySymbol = "WZOR";
    c.CurrentYearText = "2019";
    c.PreparedYear = 2019;
    c.OpenedCompanySymbol = "WZOR";
    PickerCreate(c);

    PickerChoose({{"FOLDER", "WZOR"}, {"NAZWASKR", "FIRMA STARTOWA"}}, c);
    EXPECT_EQ(c.PreparedYear, 2019) << "the same company: nothing to prepare again";
    EXPECT_EQ(c.OpenedCompanySymbol, "WZOR");

    PickerChoose({{"FOLDER", "ALFA"}, {"NAZWASKR", "ALFA SP"}}, c);
    EXPECT_EQ(c.CurrentCompanySymbol, "ALFA");
    EXPECT_EQ(c.CompanyCaption, "ALFA - ALFA SP");
    EXPECT_EQ(c.CompanyDataPath, qz::os::JoinPath(root.rq, "ALFA"));
    // Zero makes the year count as unprepared for the new company; the first choice, of the same
    // company, left 2019 in place.
    EXPECT_EQ(c.PreparedYear, 0);
    EXPECT_EQ(c.OpenedCompanySymbol, "ALFA");
    EXPECT_TRUE(std::filesystem::is_directory(root.rq + "ALFA/2019"));
    EXPECT_TRUE(std::filesystem::is_directory(root.rq + "ALFA/WSPOLNY"));

    // PickerCanChoose refuses a bad symbol with a message, so a caller has to ask it first:
    // PickerChoose is where the paths and folders are made.
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "Firma nie zostanie otwarta.");
    EXPECT_FALSE(PickerCanChoose({{"FOLDER", "../X"}}));
}

TEST(Postcodes, RowFilter) {
    // A code is accepted by its shape, two characters, '-' and three more, and only with a town.
    // Characters are counted, not bytes: ŁŁ-ŁŁŁ is 11 bytes long but 6 characters, and passes.
    // Digits are not asked for.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"34-500", "ZAKOPANE", true}, {"34-500", "", false}, {"34500", "ZAKOPANE", false},
        {"34-5000", "X", false},      {"", "X", false},      {"ŁŁ-ŁŁŁ", "X", true},
    };
    for (const auto& [kod, poczta, ok] : cases) EXPECT_EQ(PostcodeRowAccepted(kod, poczta), ok) << kod << "/" << poczta;
}

struct PostcodeFolders {
    DataRoot root;
    std::string year, prev;
    PostcodeFolders() {
        year = root.rq + "ALFA/2019";
        prev = root.rq + "ALFA/2018";
        // Only the current year's folder is made. A test that needs a previous year writes a table
        // into prev itself; in the others the path leads nowhere.
        std::filesystem::create_directories(year);
    }
    std::vector<std::string> Codes() const {
        std::vector<std::string> k;
        for (const auto& r : ReadTable(year, "Miastau.db")) k.push_back(r[0].AsString() + " " + r[1].AsString());
        return k;
    }
};

Row Code(const char* kod, const char* poczta) { return {{"KOD", kod}, {"POCZTA", poczta}, {"POWIAT", "P"}, {"WOJEW", "W"}}; }

TEST(Postcodes, NewInstallationGetsTheSingleDefaultCode) {
    PostcodeFolders f;
    qz::test::ScriptedMessages msgs;
    EnsurePostcodes(f.year, f.prev, f.root.system);
    EXPECT_EQ(f.Codes(), std::vector<std::string>{"34-500 ZAKOPANE"});
    const auto row = ReadTable(f.year, "Miastau.db")[0];
    EXPECT_EQ(row[2].AsString(), "TATRZAŃSKI");
    EXPECT_EQ(row[3].AsString(), "MAŁOPOLSKIE");
}

TEST(Postcodes, OldSystemTableThenPreviousYearOnlyAddingMissingCodes) {
    PostcodeFolders f;
    auto old = qz::core::TableLayout("Miastau.db");
    old.fileName = "Miastauz.db";
    // Without the key the table can hold 00-001 twice.
    old.primaryKey.clear();
    // Of the four rows one gets through: the second 00-001 is a repeat, 12345 has no dash and
    // 30-001 has no town.
    WriteTable(f.root.system, old,
               {Code("00-001", "WARSZAWA"), Code("00-001", "INNA"), Code("12345", "ZLY"), Code("30-001", "")});
    // POPRZEDNI loses to the WARSZAWA already taken from the old table; 31-000 is missing there
    // and is added.
    WriteTable(f.prev, qz::core::TableLayout("Miastau.db"), {Code("00-001", "POPRZEDNI"), Code("31-000", "KRAKÓW")});
    WriteTable(f.root.system, qz::core::TableLayout("Miastau.db"), {Code("80-001", "GDAŃSK")});
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "00-001");
    const auto rep = EnsurePostcodes(f.year, f.prev, f.root.system);
    EXPECT_EQ(f.Codes(), (std::vector<std::string>{"00-001 WARSZAWA", "31-000 KRAKÓW"}))
        << "the system master is read only without a previous year";
    // The old table goes even though rows of it were rejected, unlike an old company list with
    // unusable symbols, which stays.
    EXPECT_FALSE(Table::Exists(f.root.system, "Miastauz.db"));
    EXPECT_EQ(rep.duplicates, std::vector<std::string>{"00-001"});

    // An existing table is left alone.
    EnsurePostcodes(f.year, f.prev, f.root.system);
    EXPECT_EQ(f.Codes().size(), 2u);
}

TEST(Postcodes, SystemMasterWithoutPreviousYear) {
    PostcodeFolders f;
    // The filter holds for the master too: 8000 has no dash and is left out. A single usable code
    // is enough to keep the default row away.
    WriteTable(f.root.system, qz::core::TableLayout("Miastau.db"), {Code("80-001", "GDAŃSK"), Code("8000", "X")});
    qz::test::ScriptedMessages msgs;
    EnsurePostcodes(f.year, f.prev, f.root.system);
    EXPECT_EQ(f.Codes(), std::vector<std::string>{"80-001 GDAŃSK"});
}

TEST(Partners, AddressRoutingAndShareText) {
    // Without a flat number the text ends in the blank after the house number; the slash comes
    // only with a flat.
    EXPECT_EQ(ComposeAddress("34-500", "ZAKOPANE", "KRUPÓWKI", "12", ""), "34-500 ZAKOPANE KRUPÓWKI 12 ");
    EXPECT_EQ(ComposeAddress("34-500", "ZAKOPANE", "KRUPÓWKI", "12", "3"), "34-500 ZAKOPANE KRUPÓWKI 12 /3");
    // Only "0" turns the linear tax off; an empty or unknown flag counts as on.
    const std::pair<std::string, bool> routing[] = {{"0", false}, {"1", true}, {"", true}, {"L", true}};
    for (const auto& [flag, linear] : routing) EXPECT_EQ(PartnerPaysLinearTax(flag), linear) << "'" << flag << "'";
    // At least two digits stand before the comma and two after it: 5.5 becomes 05,50.
    EXPECT_EQ(ShareSumText(100), "100,00 %");
    EXPECT_EQ(ShareSumText(5.5), "05,50 %");
    EXPECT_EQ(ShareSumText(0), "00,00 %");
}

TEST(Partners, PartnerAndCompanyHeaderValues) {
    qz::core::ResetContext();
    auto& c = qz::core::Ctx();
    PartnerRow p;
    p.PIT5L = "0", p.NAZWISKO = "NOWAK", p.IMIE = "JAN", p.KODPOCZT = "00-001", p.MIASTO = "WARSZAWA";
    p.ULICA = "PROSTA", p.NRDOM = "5", p.NRLOK = "7", p.NIP = "1234567890", p.FOLDER = "ALFA", p.UDZIAL = 40;
    p.NAZWROD = "HANDEL";
    LoadPartner(p, c);
    EXPECT_EQ(c.PartnerFullName, "NOWAK  JAN");
    EXPECT_EQ(c.PartnerAddress, "00-001 WARSZAWA PROSTA 5 /7");
    EXPECT_EQ(c.PartnerFolderNip, "ALFA_1234567890");
    EXPECT_EQ(c.PartnerShare, 40);
    EXPECT_EQ(c.PartnerBusinessKind, "HANDEL");
    EXPECT_EQ(c.PartnerPit5L, "0");

    // The row has no NRLOK, and a missing field counts as empty: the address ends in a blank,
    // without a slash.
    LoadCompanyHeader({{"NAZWASKR", "ALFA SP"}, {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}, {"ULICA", "A"},
                       {"NRDOM", "1"}, {"RACHBANK1", "R1"}, {"RACHBANK2", "R2"}, {"RACHBANK3", "R3"},
                       {"URZSKARVAT", "US VAT"}, {"URZSKARCIT", "US CIT"}},
                      c);
    EXPECT_EQ(c.CompanyAddress, "34-500 ZAKOPANE A 1 ");
    EXPECT_EQ(c.VatTaxOffice, "US VAT");
    EXPECT_EQ(c.CompanyBankAccount1, "R1");
    EXPECT_EQ(c.CompanyBankAccount2, "R2");
    EXPECT_EQ(c.CompanyBankAccount3, "R3");
}

}  // namespace
