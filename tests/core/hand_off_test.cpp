// The hand-off file Par_dll.XML: its three layouts written and compared with
// packets written by hand (field names, order, types, widths and values), the
// missing company record, and the reader's report of a missing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "YearFolder.h"
#include "core/HandOff.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"
#include "support/DataFromBefore.h"
#include "support/HeldLock.h"
#include "support/SyncRecorder.h"

using namespace qz::core;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The packet is one line; a line break after the XML declaration or at the end
// is not part of the comparison.
std::string OneLine(std::string s) {
    std::erase(s, '\n');
    std::erase(s, '\r');
    return s;
}

std::string Fixture(const std::string& name, const qz::test::PreparedYear& y) {
    std::string s = ReadFile(qz::test::Fixture("core/" + name).string());
    auto replace = [&](const std::string& from, const std::string& to) {
        for (auto p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    };
    replace("{YEAR}", y.year);
    replace("{COMPANY}", y.company);
    replace("{PROGRAM}", y.program);
    return OneLine(s);
}

class HandOffFile : public ::testing::Test {
protected:
    void SetUp() override {
        ResetContext();
        y.SetContext();
        WorkingContext& c = Ctx();
        c.CurrentMonth = 3;
        c.DateFrom = "2019-03-01";
        c.DateTo = "2019-03-31";
        c.CompanyName1 = "FIRMA HANDLOWA";
        c.CompanyName2 = "SP. J. & S-KA";
        c.CompanyAddress = "00-950 WARSZAWA, UL. DŁUGA 5/2";
        c.CompanyBankAccount1 = "11 1111";
        c.CompanyBankAccount2 = "22 2222";
        c.CompanyBankAccount3 = "33 3333";
        c.VatTaxOffice = "URZĄD SKARBOWY WARSZAWA-ŚRÓDMIEŚCIE";
        c.CitTaxOffice = "PIERWSZY URZĄD SKARBOWY";
        c.PrintDate = "2019-04-02";
        c.QuarterlyVat = 1;
        c.ProgramTitle = "  zept  QZ100 19.11 WERSJA TESTOWA";
        c.CompanyCity = "WARSZAWA";
        c.AddInRegisterGroup = 20;
        c.ReportCode = 160;
        c.JpkKind = 1;

        Table company;
        company.Open(y.system, "Uzytk_QZ.db");
        company.Append();
        const std::pair<const char*, const char*> rec[] = {
            {"FOLDER", "FIRMA"}, {"NIP", "526-10-40 828"}, {"REGON", "012345678"}, {"KOD", "00-950"},
            {"GMINA", "WARSZAWA"}, {"ULICA", "DŁUGA"}, {"NRDOM", "5"}, {"NRLOK", "2"}, {"MIASTO", "WARSZAWA"},
            {"IMIE", "JAN"}, {"NAZWISKO", "KOWALSKI"}, {"RODZPLAT", "1"}, {"KodusVAT", "1471"},
            {"KodusCIT", "1472"}, {"VATOWIEC", "0"}, {"NAZWPLATN", "KOWALSKI"}, {"IMIEPLATN", "JAN"},
            {"DATAUR", "1970-05-17"}};
        for (auto [f, v] : rec) company.SetField(f, v);
        company.Post();
        Table postcodes;
        postcodes.Open(y.year, "Miastau.db");
        postcodes.Append();
        postcodes.SetField("KOD", "00-950");
        postcodes.SetField("POCZTA", "WARSZAWA");
        postcodes.SetField("POWIAT", "M. ST. WARSZAWA");
        postcodes.SetField("WOJEW", "MAZOWIECKIE");
        postcodes.Post();
        Table params;
        params.Open(y.year, "Paramqz.db");
        params.Append();
        params.SetField("ROK", "2019");
        params.SetField("STCIT", 19.0);
        params.Post();
    }
    void TearDown() override { EXPECT_TRUE(port.Verify()); }

    std::string Written() const { return OneLine(ReadFile(y.param + "/Par_dll.XML")); }

    qz::test::PreparedYear y;
    // The program works in the company under its lock, as from the year's opening.
    std::optional<qz::test::HeldCompanyLock> held{std::in_place, LockFilePath(y.company)};
    qz::ui::ScriptedMessagePort port{[](const std::string& f) { ADD_FAILURE() << f; }};
    qz::ui::MessagePortScope scope{port};
};

TEST_F(HandOffFile, MainLayoutFromTheContextAndTheCompanyRecord) {
    ASSERT_TRUE(WriteAddInParameters());
    EXPECT_EQ(Written(), Fixture("Par_dll_main.xml", y));
    const WorkingContext& c = Ctx();
    EXPECT_EQ(c.NipDigits, "5261040828");
    EXPECT_EQ(c.CompanyPostcode, "00-950");
    EXPECT_EQ(c.CompanyVatPayer, "0");
    EXPECT_EQ(c.CitRate, 19);
    EXPECT_EQ(c.LinearTaxRate, 19);
    EXPECT_EQ(c.YearFolderPath, y.year);
    EXPECT_EQ(c.PayerBirthDate, "1970-05-17");

    // Read back by name, as the forms read it.
    qz::data::ClientDataSet ds;
    ASSERT_TRUE(ReadHandOffFile(ds, y.param));
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("SystemPar").AsString(), "  zept  QZ100 19.11 WERSJ");
    EXPECT_TRUE(ds.FieldByName("NAZWWSP").IsNull());
}

TEST_F(HandOffFile, YearWithoutParametersAndUnknownPostcode) {
    Table params;
    params.Open(y.year, "Paramqz.db");
    params.EmptyTable();
    // No postcode table at all: as a code not found, and the file is written.
    Table::Delete(y.year, "Miastau.db");
    ASSERT_TRUE(WriteAddInParameters());
    EXPECT_EQ(Ctx().CitRate, 0);
    EXPECT_EQ(Ctx().LinearTaxRate, 19);
    qz::data::ClientDataSet ds;
    ASSERT_TRUE(ReadHandOffFile(ds, y.param));
    EXPECT_EQ(ds.FieldByName("STCIT").AsFloat(), 0);
    EXPECT_EQ(ds.FieldByName("WOJEWU").AsString(), "");
    EXPECT_EQ(ds.FieldByName("POWIATU").AsString(), "");
    EXPECT_EQ(ds.FieldByName("POCZTAU").AsString(), "");
}

TEST_F(HandOffFile, MissingCompanyRecordRemovesTheOldFile) {
    ASSERT_TRUE(WriteAddInParameters());
    Ctx().CurrentCompanySymbol = "INNA";
    port.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych użytkownika.");
    EXPECT_FALSE(WriteAddInParameters());
    EXPECT_FALSE(std::filesystem::exists(y.param + "/Par_dll.XML"));

    port.Expect(MessageKind::WarningOk, "Uwaga !", "Nie znaleziono zbioru Par_dll.XML")
        .Expect(MessageKind::WarningOk, "Uwaga !", " Nie znaleziono zbioru Par_dll.XML ");
    qz::data::ClientDataSet ds;
    EXPECT_FALSE(ReadHandOffFile(ds, y.param));
    EXPECT_FALSE(ReadHandOffFile(ds, y.param, true));
}

// A program that does not hold the company's lock (another copy works in it)
// says the lock's warning and reads nothing of the year, which it never opened;
// the file in the parameter folder, perhaps the other copy's hand-off, stays.
TEST_F(HandOffFile, WithoutTheCompanysLockNothingIsReadAndTheFileStays) {
    ASSERT_TRUE(WriteAddInParameters());
    const std::string before = Written();
    held.reset();
    std::filesystem::remove_all(y.year);
    Ctx().CitRate = 7;
    port.Expect(MessageKind::WarningOk, CompanyLockedCaption("FIRMA"), CompanyLockedText("FIRMA", false));
    EXPECT_FALSE(WriteAddInParameters());
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(Ctx().CitRate, 7);
}

// The other program reads the file: it is synced before it replaces the old
// one, and its folder after.
TEST_F(HandOffFile, TransferOrderLayout) {
    ASSERT_TRUE(WriteAddInParameters());
    qz::test::SyncRecorder syncs(y.param + "/Par_dll.XML");
    WriteHandOffRecord(y.param + "/Par_dll.XML", HandOffLayout::TransferOrder, [](qz::data::ClientDataSet& ds) {
        ds.FieldByName("NRMC").SetValue(3);
        ds.FieldByName("NAZWAODB").SetValue("HURTOWNIA \"ZEFIR\"");
        ds.FieldByName("ADRESODB").SetValue("00-001 WARSZAWA KRÓTKA 1 /2");
        ds.FieldByName("RACHODB").SetValue("44 4444");
        ds.FieldByName("NAZWAU").SetValue("FIRMA HANDLOWA");
        ds.FieldByName("ADRESU").SetValue("00-950 WARSZAWA, UL. DŁUGA 5/2");
        ds.FieldByName("RACHUNU").SetValue("33 3333");
        ds.FieldByName("KWOTA").SetValue(0.0);
    });
    EXPECT_EQ(Written(), Fixture("Par_dll_transfer.xml", y));
    EXPECT_TRUE(syncs.SyncedIntoPlace());
}

TEST_F(HandOffFile, WarehouseLayout) {
    WriteHandOffRecord(y.param + "/Par_dll.XML", HandOffLayout::Warehouse, [](qz::data::ClientDataSet& ds) {
        ds.FieldByName("NRMC").SetValue(12);
        ds.FieldByName("ROK").SetValue(2019);
        ds.FieldByName("KWOTA").SetValue(1234.5);
        ds.FieldByName("DATAOD").SetValue("2019-12-01");
        ds.FieldByName("DATADO").SetValue("2019-12-31");
        ds.FieldByName("SYMBOLU").SetValue("MAGAZYN1");
        ds.FieldByName("Zprogramu").SetValue("MAG");
        ds.FieldByName("NrJPK").SetValue(5);
        ds.FieldByName("EmailU").SetValue("biuro@firma.pl");
    });
    EXPECT_EQ(Written(), Fixture("Par_dll_warehouse.xml", y));
}

}  // namespace

namespace {

// A company value the file cannot carry is reported in the program's words,
// naming the company field the operator edits; the old file goes, nothing is thrown.
TEST_F(HandOffFile, AControlCharacterNamesTheCompanyFieldToMend) {
    const struct {
        const char* field;  // of the company record; "" for the name of the context
        const char* value;
        const char* caption;
    } cases[] = {{"", "FIRMA\x01 HANDLOWA", "Nazwa firmy"},
                 {"ULICA", "DŁ\x02UGA", "Ulica"},
                 {"NRDOM", "5\x1A", "Numer domu"},
                 {"MIASTO", "WAR\x1FSZAWA", "Miejscowość"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(WriteAddInParameters());
        const std::string name = Ctx().CompanyName1;
        std::string old;
        {
            // Company data stored before the store rule.
            qz::test::DataFromBefore before;
            Table company;
            company.Open(y.system, "Uzytk_QZ.db");
            ASSERT_TRUE(company.Locate("FOLDER", {qz::db::Value("FIRMA")}));
            if (*c.field) {
                old = company.FieldByName(c.field).AsString();
                company.Edit();
                company.SetField(c.field, c.value);
                company.Post();
            } else {
                Ctx().CompanyName1 = c.value;
            }
        }
        port.ExpectContaining(MessageKind::WarningOk,
                              std::string("Pole \"") + c.caption + "\" danych firmy zawiera znak,\r" +
                                  "którego nie można zapisać w pliku Par_dll.XML.");
        EXPECT_FALSE(WriteAddInParameters());
        EXPECT_FALSE(std::filesystem::exists(y.param + "/Par_dll.XML"));
        ASSERT_EQ(port.Shown().size(), 1u + (&c - cases));
        EXPECT_EQ(port.Shown().back().caption, "Uwaga !");
        Ctx().CompanyName1 = name;
        if (*c.field) {
            Table company;
            company.Open(y.system, "Uzytk_QZ.db");
            ASSERT_TRUE(company.Locate("FOLDER", {qz::db::Value("FIRMA")}));
            company.Edit();
            company.SetField(c.field, old);
            company.Post();
        }
    }
    EXPECT_EQ(HandOffFieldCaption("Field 'NAZWAU': the value holds a control character"), "Nazwa firmy");
    EXPECT_EQ(HandOffFieldCaption("something else"), "Dane firmy");
    // Every writer's refusal leads with the Polish sentence naming the field and
    // whose data it is; the engine's text comes last.
    const std::string engine = "Field 'NAZWAODB': the value holds a control character (code 1)";
    const std::string payee = HandOffRefusalText(engine, "- Popraw dane kontrahenta lub firmy");
    EXPECT_EQ(payee.rfind("Pole \"Nazwa odbiorcy\" danych kontrahenta zawiera znak,\r", 0), 0u) << payee;
    EXPECT_EQ(payee.substr(payee.size() - engine.size()), engine);
    EXPECT_EQ(HandOffRefusalText("Field 'Ulica': x", "-", true).rfind("Pole \"Ulica\" danych wspólnika", 0), 0u);
    EXPECT_EQ(HandOffRefusalText("Field 'NAZWAU': x", "-", true).rfind("Pole \"Nazwa firmy\" danych firmy", 0), 0u);
}

}  // namespace
