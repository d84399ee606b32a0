// The company page "Firma" opened offscreen and driven through the scripted
// ports: adding a company, a refused duplicate NIP, saving the data and the
// year's settings on closing, and the partners' tab.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "core/CompanyPanelWindow.h"
#include "core/CompanyYear.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/ui/InputRules.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/RowMarks.h"
#include "support/ScriptedUi.h"
#include "support/TypedTexts.h"
#include "support/WheelTurn.h"
#include "platform/ui/UiTestSupport.h"
#include "YearFolder.h"
#include "support/HeldLock.h"

using namespace qz::core;
using qz::ui::MessageKind;

namespace {

// Records what the page does to the main window's commands.
struct RecordingWindow : MainWindowPort {
    std::map<std::string, bool> enabled, visible, columns;
    std::map<std::string, std::string> captions;
    void SetCommandEnabled(const std::string& n, bool on) override { enabled[n] = on; }
    void SetCommandVisible(const std::string& n, bool on) override { visible[n] = on; }
    void SetCommandCaption(const std::string& n, const std::string& c) override { captions[n] = c; }
    void SetColumnVisible(const std::string& f, bool on) override { columns[f] = on; }
};

struct R2PanelWindow : ::testing::Test {
    qz::test::PreparedYear data;
    RecordingWindow window;

    void SetUp() override {
        qz::test::EnsureApplication();
        ResetContext();
        data.SetContext();
        Ctx().DataEventsEnabled = true;
        PanelState() = CompanyPanelState{};
        WriteCompany(data.system, {{"FOLDER", "FIRMA"}, {"NAZWASKR", "FIRMA SP"}, {"NIP", "1111111111"},
                                   {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}, {"ULICA", "DŁUGA"}, {"NRDOM", "5"},
                                   {"VATOWIEC", "0"}, {"RODZPLAT", "0"}, {"RACHBANK2", "11 2222"}});
        WriteCompany(data.system, {{"FOLDER", "INNA"}, {"NAZWASKR", "INNA SA"}, {"NIP", "2222222222"},
                                   {"VATOWIEC", "0"}});
        qz::db::Table p;
        p.Open(data.year, files::YearParams);
        p.Append();
        for (const auto& a : DefaultAccounts()) p.SetField(a.field, a.value);
        p.SetField("ROK", "2019");
        p.SetField("RozlNALICZ", 80.0);
        p.SetField("STCIT", 19.0);
        p.SetField("CITPIT", "1");
        p.SetField("DataBO", "2019-01-01");
        p.SetField("VATKWART", std::int64_t{0});
        p.Post();
        auto& offices = KodyUST();
        offices.Close();
        offices.ClearFields();
        offices.AddField("Kodus", qz::data::DataType::String, 4);
        offices.AddField("Nazwaurzskarb", qz::data::DataType::String, 60);
        offices.CreateDataSet();
        offices.AppendRecord({"1206", "URZĄD SKARBOWY KRAKÓW-PODGÓRZE"});
        offices.AppendRecord({"1223", "URZĄD SKARBOWY W ZAKOPANEM"});
        offices.AppendRecord({"1434", "DRUGI URZĄD SKARBOWY WARSZAWA-ŚRÓDMIEŚCIE"});
    }
    void TearDown() override { KodyUST().Close(); }

    // Runs the page through the dialog port with the script given.
    void Run(const std::function<void(TCompanyPanel&)>& script, qz::test::ScriptedDialogs& dialogs) {
        dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
            auto* panel = dynamic_cast<TCompanyPanel*>(&d);
            EXPECT_NE(panel, nullptr);
            if (panel) script(*panel);
            return 0;
        });
        qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
        OpenCompanyPanel(window);
    }
    // The year's settings row stored with `field` set to `value`.
    void StoreYearParam(const char* field, const char* value) {
        qz::db::Table p;
        p.Open(data.year, files::YearParams);
        ASSERT_TRUE(p.FindKey({"2019"}));
        p.Edit();
        p.SetField(field, value);
        p.Post();
    }
    static QLineEdit* Edit(TCompanyPanel& p, const char* name) { return p.findChild<QLineEdit*>(name); }
    static QPushButton* Button(TCompanyPanel& p, const char* name) { return p.findChild<QPushButton*>(name); }

    // The company's partners, in this order, with their shares.
    void WritePartners(std::initializer_list<std::pair<const char*, double>> partners) {
        qz::db::Table t;
        t.Open(data.year, files::Partners);
        t.EmptyTable();
        for (const auto& [name, share] : partners) {
            t.Append();
            t.SetField("FOLDER", "FIRMA");
            t.SetField("NAZWISKO", name);
            t.SetField("UDZIAL", share);
            t.Post();
        }
    }
    // The page as the operator has it: shown, active, with the program's keys.
    static void Show(TCompanyPanel& p) {
        qz::ui::KeyboardRules::Install(*qApp);
        p.show();
        QApplication::setActiveWindow(&p);
        qz::test::Settle();
    }
    // The page shown on "WSPÓLNICY", its partners' grid on the first partner.
    static QTableWidget* ShowPartners(TCompanyPanel& p) {
        Show(p);
        p.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(1);
        auto* grid = p.findChild<QTableWidget*>("gvKprWlasT");
        grid->setCurrentCell(0, 0);
        return grid;
    }
    // The first partner shown and put in edit; gives the partners' grid.
    static QTableWidget* EditFirstPartner(TCompanyPanel& p) {
        auto* grid = ShowPartners(p);
        Button(p, "EdytujBtnKsiegU")->click();
        return grid;
    }
    // The partners' table as stored, on its first row.
    qz::db::Table StoredPartners() const {
        qz::db::Table t;
        t.Open(data.year, files::Partners);
        t.First();
        return t;
    }
    static void Press(int key) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(at, &press);
        if (QWidget* now = QApplication::focusWidget()) {
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(now, &release);
        }
        qz::test::Settle();
    }
    static void Type(TCompanyPanel& p, const char* field, const char* text) {
        QLineEdit* e = Edit(p, field);
        ASSERT_NE(e, nullptr) << field;
        ASSERT_TRUE(e->isEnabled() && e->isVisible()) << field << " cannot be typed into";
        qz::test::TypeOver(e, QString::fromUtf8(text));
    }
    // The companies the list marks (its selected rows).
    static std::vector<std::string> Marked(TCompanyPanel& p) {
        std::vector<std::string> out;
        auto* list = p.findChild<QTableWidget*>("gvUzytkow");
        for (const QModelIndex& i : list->selectionModel()->selectedRows())
            out.push_back(list->item(i.row(), 0)->text().toStdString());
        return out;
    }
    // A click on a row of a list, as the mouse gives it.
    static void ClickRow(QTableWidget* list, int row) {
        qz::test::ClickAsTheMouseDoes(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
    }

    // The ways a save of the page's edit is started: its button clicked, its Alt
    // letter, Escape and the close box (the last two close the page).
    struct SaveRoad {
        const char* name;
        std::function<void(TCompanyPanel&, const char* button)> save;
    };
    static std::vector<SaveRoad> SaveRoads() {
        return {
            {"a click on the button",
             [](TCompanyPanel& p, const char* b) { qz::test::ClickAsTheMouseDoes(Button(p, b)); }},
            {"Alt+Z", [](TCompanyPanel&, const char*) { qz::test::PressAltLetter(Qt::Key_Z, "z"); }},
            {"Escape", [](TCompanyPanel&, const char*) { Press(Qt::Key_Escape); }},
            {"the close box", [](TCompanyPanel& p, const char*) { p.close(); }},
        };
    }

    void SeedPostcode(const std::string& kod, const std::string& poczta, const std::string& powiat,
                      const std::string& wojew) {
        qz::db::Table t;
        t.Open(data.year, files::Postcodes);
        if (t.FindKey({kod})) t.Edit();
        else t.Append();
        t.SetField("KOD", kod);
        t.SetField("POCZTA", poczta);
        t.SetField("POWIAT", powiat);
        t.SetField("WOJEW", wojew);
        t.Post();
    }
    // The company's postcode 34-500 (ZAKOPANE, TATRZAŃSKI, MAŁOPOLSKIE) and its
    // only partner, KOWALSKI, living at the same postcode.
    void PartnerAtTheCompanysPostcode() {
        SeedPostcode("34-500", "ZAKOPANE", "TATRZAŃSKI", "MAŁOPOLSKIE");
        qz::db::Table t;
        t.Open(data.year, files::Partners);
        t.EmptyTable();
        t.Append();
        t.SetField("FOLDER", "FIRMA");
        t.SetField("NAZWISKO", "KOWALSKI");
        t.SetField("KODPOCZT", "34-500");
        t.SetField("MIASTO", "ZAKOPANE");
        t.SetField("UDZIAL", 100.0);
        t.Post();
    }
    // The code's row of the postcode table as "POCZTA|POWIAT|WOJEW" ("none" when missing).
    std::string Place(const std::string& kod) const {
        qz::db::Table t;
        t.Open(data.year, files::Postcodes);
        if (!t.FindKey({kod})) return "none";
        return t.FieldByName("POCZTA").AsString() + "|" + t.FieldByName("POWIAT").AsString() + "|" +
               t.FieldByName("WOJEW").AsString();
    }
};

}  // namespace

TEST(R2PanelOffices, ChooserFilter) {
    const std::vector<TaxOffice> all{{"1206", "URZĄD SKARBOWY KRAKÓW"}, {"1223", "US W ZAKOPANEM"}, {"1434", "WARSZAWA"}};
    struct Case {
        std::string typed;
        std::vector<std::string> codes;
    } cases[] = {
        {"", {"1206", "1223", "1434"}},     // an emptied text shows every office again
        {"12", {"1206", "1223"}},           // by code
        {"zako", {"1223"}},                 // by name, letter case ignored
        {" kra ków", {"1206"}},             // typed blanks are ignored
        {"kraków", {"1206"}},               // Polish letters folded too
        {"XYZ", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> codes;
        for (const auto& o : TaxOfficesMatching(all, c.typed)) codes.push_back(o.code);
        EXPECT_EQ(codes, c.codes) << c.typed;
    }
}

TEST_F(R2PanelWindow, OpeningAddingAndClosing) {
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    Run(
        [&](TCompanyPanel& p) {
            const auto& c = Ctx();
            EXPECT_TRUE(c.CompanyPanelOpen);
            EXPECT_EQ(c.PreviousCompanySymbol, "FIRMA");
            EXPECT_FALSE(window.enabled.at("RibBtnNowy"));
            EXPECT_FALSE(window.enabled.at("RibBtnZakoncz"));
            EXPECT_EQ(p.FocusedSymbol(), "FIRMA");
            EXPECT_EQ(Edit(p, "NAZWASKR")->text(), QString("FIRMA SP"));
            EXPECT_EQ(Edit(p, "KTOODBIOR")->text(), QString("200"));
            EXPECT_EQ(p.findChild<QTableWidget*>("gvUzytkow")->rowCount(), 2);

            // "&Nowa    ": the symbol typed in small letters is stored in capitals.
            dialogs.ExpectInputLine("nowa1");
            Button(p, "NowyBtnU")->click();
            EXPECT_EQ(p.FocusedSymbol(), "NOWA1");
            EXPECT_EQ(c.CompanyCount, 3);
            // Another company than the loaded one is never edited.
            EXPECT_FALSE(Button(p, "EdytujBtnU")->isEnabled());
            messages.Expect(MessageKind::WarningOk, "Uwaga ",
                            "Program blokuje możliwość edytowania innych firm.\r- Ustaw się na wczytanej firmie FIRMA "
                            "i kliknij <Edytuj>\r  lub Wybierz inną firmę\r  Kliknij przycisk <Zmień Firmę/Rok> aby "
                            "wczytać nową firmę.");
            p.gvUzytkowDblClick();
            EXPECT_FALSE(p.Editing());
            // A refused symbol appends nothing.
            dialogs.ExpectInputLine("system");
            messages.Expect(MessageKind::WarningOk, "Uwaga !", "Nazwa zastrzeżona dla SYSTEMU");
            Button(p, "NowyBtnU")->click();
            EXPECT_EQ(p.findChild<QTableWidget*>("gvUzytkow")->rowCount(), 3);
        },
        dialogs);
    const auto& c = Ctx();
    EXPECT_FALSE(c.CompanyPanelOpen);
    EXPECT_EQ(c.CurrentCompanySymbol, "FIRMA");
    EXPECT_TRUE(window.enabled.at("RibBtnNowy"));
    EXPECT_TRUE(ReadCompany(data.system, "NOWA1"));
    EXPECT_EQ((*ReadCompany(data.system, "NOWA1"))["NIP"], "0000000000");
    // Closing copies the company and sets the VAT commands: a payer with a ratio of 80.
    EXPECT_EQ(c.CompanyShortName, "FIRMA SP");
    EXPECT_EQ(c.CompanyNip, "1111111111");
    EXPECT_EQ(c.VatDeductionRatio, 80);
    EXPECT_TRUE(window.visible.at("BtnNowy23"));
    EXPECT_TRUE(window.visible.at("BtnNowy27"));
    EXPECT_TRUE(window.columns.at("D1NETTO22"));
    EXPECT_EQ(window.captions.at("BtnNowy22"),
              "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy - 20% - 75% - 100% koszt podatkowy");
}

TEST_F(R2PanelWindow, DuplicateNipRefusedUntilCorrected) {
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    Run(
        [&](TCompanyPanel& p) {
            Button(p, "EdytujBtnU")->click();
            ASSERT_TRUE(p.Editing());
            EXPECT_EQ(Button(p, "EdytujBtnU")->text(), QString("&Zapisz"));
            Edit(p, "NIP")->setText("2222222222");
            const std::string duplicate =
                "Podany symbol NIP już istnieje dla firmy : \rFolder : INNA\rNazwa : INNA SA\rWprowadź inną wartość NIP.";
            messages.Expect(MessageKind::WarningOk, "UWAGA !", duplicate);
            p.cxDBEditNipExit();
            EXPECT_TRUE(PanelState().DuplicateNipFound);
            // Saving is refused as well: the data stay in editing, nothing is written.
            messages.Expect(MessageKind::WarningOk, "UWAGA !", duplicate);
            Button(p, "EdytujBtnU")->click();
            EXPECT_TRUE(p.Editing());
            EXPECT_EQ((*ReadCompany(data.system, "FIRMA"))["NIP"], "1111111111");
            // An empty NIP is refused too, and never replaced by the symbol.
            Edit(p, "NIP")->clear();
            messages.Expect(MessageKind::WarningOk, "UWAGA !", "Pole nie może byc puste.   ");
            p.cxDBEditNipExit();
            EXPECT_EQ(Edit(p, "NIP")->text(), QString());
            // Corrected: saved.
            Edit(p, "NIP")->setText("5261040828");
            p.cxDBEditNipExit();
            Button(p, "EdytujBtnU")->click();
            EXPECT_FALSE(p.Editing());
            EXPECT_EQ(Button(p, "EdytujBtnU")->text(), QString("&Edytuj"));
        },
        dialogs);
    EXPECT_EQ((*ReadCompany(data.system, "FIRMA"))["NIP"], "5261040828");
    EXPECT_EQ(Ctx().CompanyNip, "5261040828");
}

TEST_F(R2PanelWindow, ClosingWithARefusedNipKeepsThePanelAndItsEdits) {
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    const std::string duplicate =
        "Podany symbol NIP już istnieje dla firmy : \rFolder : INNA\rNazwa : INNA SA\rWprowadź inną wartość NIP.";
    dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
        auto& p = dynamic_cast<TCompanyPanel&>(d);
        Button(p, "EdytujBtnU")->click();
        Edit(p, "NAZWASKR")->setText("NOWA NAZWA");
        Edit(p, "ULICA")->setText("KRÓTKA");
        Edit(p, "NIP")->setText("2222222222");
        messages.Expect(MessageKind::WarningOk, "UWAGA !", duplicate);  // on closing
        return 0;
    });
    dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
        auto& p = dynamic_cast<TCompanyPanel&>(d);
        EXPECT_TRUE(p.Editing());
        EXPECT_EQ(Edit(p, "NAZWASKR")->text(), QString("NOWA NAZWA"));
        EXPECT_EQ(Edit(p, "ULICA")->text(), QString("KRÓTKA"));
        EXPECT_EQ(Edit(p, "NIP")->text(), QString("2222222222"));
        EXPECT_EQ((*ReadCompany(data.system, "FIRMA"))["NAZWASKR"], "FIRMA SP");
        // The placeholder of a new company is no duplicate of another placeholder.
        WriteCompany(data.system, {{"FOLDER", "WZOR"}, {"NIP", "0000000000"}, {"VATOWIEC", "0"}});
        Edit(p, "NIP")->setText("0000000000");
        return 0;
    });
    qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
    OpenCompanyPanel(window);
    const auto firma = *ReadCompany(data.system, "FIRMA");
    EXPECT_EQ(firma.at("NAZWASKR"), "NOWA NAZWA");
    EXPECT_EQ(firma.at("ULICA"), "KRÓTKA");
    EXPECT_EQ(firma.at("NIP"), "0000000000");
    EXPECT_FALSE(Ctx().CompanyPanelOpen);
}

// A partner's share and the deduction proportion, as typed: a share from 0 to 100
// of at most 2 decimals (an empty share is 0), a proportion a whole number from 0 to 100.
TEST(R2PanelPercents, TypedShareAndProportion) {
    // Share, proportion: + taken as typed, - refused. A text not here is no number at all.
    const std::map<std::string, std::string> numbers = {
        {"1 234,56", "--"}, {"12,5", "+-"},  {"-5,00", "--"},  {"7", "++"}, {"100", "++"},
        {"100,01", "--"},   {"33,33", "+-"}, {"33,333", "--"}, {"0", "++"}, {"", "+-"}};
    for (const auto& typed : qz::test::TypedTextsWith(numbers)) {
        SCOPED_TRACE(std::string("\"") + typed.text + "\"");
        const auto verdict = numbers.find(typed.text);
        const std::string v = verdict == numbers.end() ? "--" : verdict->second;
        const auto share = TypedPartnerShare(typed.text);
        const auto ratio = TypedDeductionRatio(typed.text);
        EXPECT_EQ(share.has_value(), v[0] == '+');
        EXPECT_EQ(ratio.has_value(), v[1] == '+');
        if (share) {
            EXPECT_DOUBLE_EQ(*share, typed.number.value_or(0));
        }
        if (ratio) {
            EXPECT_DOUBLE_EQ(*ratio, typed.number.value_or(-1));
        }
    }
}

// The page refuses a proportion or a share typed that is not one at its field,
// which keeps the text and the keyboard: saving the data or the partner, and
// closing the page, store nothing of it until it is corrected.
TEST_F(R2PanelWindow, TypedProportionAndShareAreRefusedAtTheirFields) {
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
        auto& p = dynamic_cast<TCompanyPanel&>(d);
        p.LayGlownyAdrUzCaptionClick();
        Edit(p, "ROZLNALICZ")->setText("7,5");
        messages.Expect(MessageKind::WarningOk, "Uwaga !", DeductionRatioRefusal("7,5"));
        p.LayGlownyAdrUzCaptionClick();  // "&Zapisz"
        EXPECT_TRUE(p.Editing());
        EXPECT_EQ(Edit(p, "ROZLNALICZ")->text(), QString("7,5"));
        Edit(p, "ROZLNALICZ")->setText("1e5");
        messages.Expect(MessageKind::WarningOk, "Uwaga !", DeductionRatioRefusal("1e5"));
        return 0;  // closing the page
    });
    dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
        auto& p = dynamic_cast<TCompanyPanel&>(d);
        EXPECT_TRUE(p.Editing());
        EXPECT_EQ(Edit(p, "ROZLNALICZ")->text(), QString("1e5"));
        Edit(p, "ROZLNALICZ")->setText("75");
        p.LayGlownyAdrUzCaptionClick();
        EXPECT_FALSE(p.Editing());
        p.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(1);
        Button(p, "EdytujBtnNowyUdz")->click();
        Edit(p, "WUDZIAL")->setText("nan");
        messages.Expect(MessageKind::WarningOk, "Uwaga !", PartnerShareRefusal("nan"));
        Button(p, "EdytujBtnKsiegU")->click();  // "&Zapisz"
        EXPECT_EQ(Button(p, "EdytujBtnKsiegU")->text(), QString("&Zapisz"));
        EXPECT_EQ(Edit(p, "WUDZIAL")->text(), QString("nan"));
        Edit(p, "WUDZIAL")->setText("33,33");
        Button(p, "EdytujBtnKsiegU")->click();
        EXPECT_EQ(Button(p, "EdytujBtnKsiegU")->text(), QString("&Edytuj"));
        return 0;
    });
    qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
    OpenCompanyPanel(window);
    qz::db::Table params;
    params.Open(data.year, files::YearParams);
    ASSERT_TRUE(params.FindKey({"2019"}));
    EXPECT_EQ(params.FieldByName("RozlNALICZ").AsDouble(), 75);
    qz::db::Table partners = StoredPartners();
    ASSERT_EQ(partners.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(partners.FieldByName("UDZIAL").AsDouble(), 33.33);
}

TEST_F(R2PanelWindow, SavingDataAndYearSettings) {
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    Run(
        [&](TCompanyPanel& p) {
            p.LayGlownyAdrUzCaptionClick();
            ASSERT_TRUE(p.Editing());
            Edit(p, "NAZWASKR")->setText("NOWA NAZWA");
            p.cxDBEditNazwaSkrExit();  // an empty full name takes the short name
            EXPECT_EQ(Edit(p, "NAZWA1")->text(), QString("NOWA NAZWA"));
            Edit(p, "KOD")->setText("31-100");  // a new postcode: the city is emptied, the code registered
            p.cxEKODExit();
            EXPECT_EQ(Edit(p, "MIASTO")->text(), QString());
            p.findChild<QLineEdit*>("cxPocztaM")->setText("KRAKÓW");
            p.cxPocztaMExit();
            EXPECT_EQ(Edit(p, "MIASTO")->text(), QString("KRAKÓW"));
            Edit(p, "KTOODBIOR")->setText("20");
            p.AccountExit("KTOODBIOR");
            EXPECT_EQ(Edit(p, "KTOODBIOR")->text(), QString("200"));
            Edit(p, "KTODOST")->setText("202");
            Edit(p, "PKASA")->setText("");  // left empty: the default when the page closes
            // The VAT office chosen by filtering; the income-tax office follows it when empty.
            auto* filter = p.findChild<QLineEdit*>("UrzadSkarbN");
            filter->setText("zako");
            p.ChooserTextEdited(true, "zako");
            EXPECT_EQ(p.findChild<QListWidget*>("UrzadSkarbNList")->count(), 1);
            p.ChooserExit(true);
            EXPECT_EQ(Edit(p, "URZSKARVAT")->text(), QString("URZĄD SKARBOWY W ZAKOPANEM"));
            EXPECT_EQ(Edit(p, "URZSKARCIT")->text(), QString("URZĄD SKARBOWY W ZAKOPANEM"));
            p.findChild<QCheckBox*>("VATKWART")->setChecked(true);
            p.findChild<QComboBox*>("VATOWIEC")->setCurrentIndex(1);
            p.LayGlownyAdrUzCaptionClick();
            EXPECT_FALSE(p.Editing());
        },
        dialogs);
    auto row = *ReadCompany(data.system, "FIRMA");
    EXPECT_EQ(row["NAZWASKR"], "NOWA NAZWA");
    EXPECT_EQ(row["NAZWA1"], "NOWA NAZWA");
    EXPECT_EQ(row["KOD"], "31-100");
    EXPECT_EQ(row["MIASTO"], "KRAKÓW");
    EXPECT_EQ(row["KodusVAT"], "1223");
    EXPECT_EQ(row["KodusCIT"], "1223") << "the income-tax office named after the VAT office is that office";
    EXPECT_EQ(row["VATOWIEC"], "1");
    EXPECT_EQ(row["RACHBANK2"], "11 2222");  // untouched fields stay
    EXPECT_EQ(PostOfficeOf(data.year, "31-100"), "KRAKÓW");

    qz::db::Table p;
    p.Open(data.year, files::YearParams);
    ASSERT_TRUE(p.FindKey({"2019"}));
    EXPECT_EQ(p.FieldByName("KTODOST").AsString(), "202");
    EXPECT_EQ(p.FieldByName("PKASA").AsString(), "100");
    EXPECT_EQ(p.FieldByName("VATKWART").AsInt(), 1);
    const auto& c = Ctx();
    EXPECT_EQ(c.QuarterlyVat, 1);
    EXPECT_EQ(c.PayablesAccount, "202");
    EXPECT_EQ(c.CashAccount, "100");
    EXPECT_EQ(c.LinearTaxRate, 19);
    EXPECT_EQ(c.CitPitFlag, "1");
    EXPECT_EQ(c.VatTaxOffice, "URZĄD SKARBOWY W ZAKOPANEM");
    EXPECT_EQ(c.CompanyAddress, "31-100  KRAKÓW DŁUGA 5 ");
    // Outside VAT in 2019: the VAT commands hidden, group 22 shown with its caption.
    EXPECT_FALSE(window.visible.at("SubMenuVAT"));
    EXPECT_FALSE(window.visible.at("BtnNowy13"));
    EXPECT_TRUE(window.visible.at("BtnNowy22"));
    EXPECT_FALSE(window.columns.at("D1VAT22"));
    EXPECT_EQ(window.captions.at("BtnNowy22"),
              "22-  ZAKUPY - paliwo i inne - samochód osobowy - 20% - 75% - 100%  koszt podatkowy");
}

TEST_F(R2PanelWindow, PartnersAddedAndSaved) {
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    Run(
        [&](TCompanyPanel& p) {
            auto* view = p.findChild<QTabWidget*>("BackstageViewTabs");
            view->setCurrentIndex(1);  // "WSPÓLNICY"
            EXPECT_FALSE(Button(p, "EdytujBtnKsiegU")->isEnabled());  // no partner yet: only "&Nowy "
            EXPECT_TRUE(Button(p, "EdytujBtnNowyUdz")->isEnabled());
            Button(p, "EdytujBtnNowyUdz")->click();
            EXPECT_EQ(Edit(p, "WNIP")->text(), QString("1111111111"));  // the first partner: company's NIP
            EXPECT_EQ(Edit(p, "WUDZIAL")->text(), QString("100,00"));
            Edit(p, "WNAZWISKO")->setText("KOWALSKI");
            Edit(p, "WIMIE")->setText("JAN");
            Button(p, "EdytujBtnKsiegU")->click();  // "&Zapisz"
            EXPECT_EQ(Button(p, "EdytujBtnKsiegU")->text(), QString("&Edytuj"));
            // A second partner gets 0 and the placeholder NIP.
            Button(p, "EdytujBtnNowyUdz")->click();
            EXPECT_EQ(Edit(p, "WNIP")->text(), QString("0000000000"));
            EXPECT_EQ(Edit(p, "WULICA")->text(), QString());
            Button(p, "EdytujBtnKsiegU")->click();
            EXPECT_EQ(p.findChild<QTableWidget*>("gvKprWlasT")->rowCount(), 2);
            // Removing asks; the last one cannot be removed.
            messages.ExpectContaining(MessageKind::WarningYesNo, "Czy kasować wybraną pozycję listy dla : \r", true);
            Button(p, "EdytujBtnKasujUdz")->click();
            messages.Expect(MessageKind::WarningOk, "Uwaga !", "Nie można usunąć jedynego wspólnika.");
            Button(p, "EdytujBtnKasujUdz")->click();
            EXPECT_EQ(p.findChild<QTableWidget*>("gvKprWlasT")->rowCount(), 1);
        },
        dialogs);
    qz::db::Table t = StoredPartners();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("NAZWISKO").AsString(), "KOWALSKI");
    EXPECT_EQ(t.FieldByName("FOLDNIP").AsString(), "FIRMA_1111111111");
    EXPECT_EQ(t.FieldByName("UDZIAL").AsDouble(), 100);
    EXPECT_EQ(t.FieldByName("ULICA").AsString(), "DŁUGA");
}

// A partner's first name and NIP typed past the length of their columns stop at
// that length: the fields show what "&Zapisz" stores.
TEST_F(R2PanelWindow, PartnersFieldsTakeNoMoreThanTheirColumnsHold) {
    PartnerAtTheCompanysPostcode();
    struct Case {
        const char* edit;
        const char* column;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {{"WIMIE", "IMIE", "KRZYSZTOFOWICZA", "KRZYSZTOFOWICZ"},
                          {"WNIP", "NIP", "526-104-08-28-1", "526-104-08-28"},
                          {"WNAZWISKO", "NAZWISKO", "NOWAK", "NOWAK"}};  // control
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    Run(
        [&](TCompanyPanel& p) {
            EditFirstPartner(p);
            for (const Case& c : cases) {
                Type(p, c.edit, c.typed);
                EXPECT_EQ(Edit(p, c.edit)->text().toStdString(), c.stored) << c.edit;
            }
            Button(p, "EdytujBtnKsiegU")->click();  // "&Zapisz"
        },
        dialogs);
    qz::db::Table t = StoredPartners();
    for (const Case& c : cases) EXPECT_EQ(t.FieldByName(c.column).AsString(), c.stored) << c.column;
}

TEST_F(R2PanelWindow, PartnersRefusedForCit) {
    StoreYearParam("CITPIT", "0");
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    Run(
        [&](TCompanyPanel& p) {
            messages.ExpectContaining(MessageKind::WarningOk, "Formularz jest dostępny tylko dla wyboru PIT-5 lub PIT-5L");
            p.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(1);
            EXPECT_FALSE(Button(p, "EdytujBtnNowyUdz")->isEnabled());
        },
        dialogs);
    EXPECT_EQ(PartnerCount(Ctx()), 0);
}

// The company's postcode retyped, then its post office, district and province
// typed in the form's order, the province keeping the keyboard: every road of
// "&Zapisz" stores the three in the code's row of the postcode table (the row the
// company's files read). A field left untyped holds the new code's own value,
// never the old code's.
TEST_F(R2PanelWindow, CompanyPlaceTypedInTheFormsOrderIsStoredByEverySave) {
    SeedPostcode("34-500", "ZAKOPANE", "TATRZAŃSKI", "MAŁOPOLSKIE");
    struct Case {
        SaveRoad road;
        std::vector<std::pair<const char*, const char*>> typed;  // after the code, in the form's order
        std::string stored;
    };
    std::vector<Case> cases;
    for (const SaveRoad& road : SaveRoads())
        cases.push_back({road, {{"cxPocztaM", "KRAKÓW"}, {"POWIAT", "KRAKOWSKI"}, {"WOJEW", "MAŁOPOLSKIE"}},
                         "KRAKÓW|KRAKOWSKI|MAŁOPOLSKIE"});
    cases.push_back({SaveRoads()[0], {{"cxPocztaM", "KRAKÓW"}}, "KRAKÓW||"});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string kod = "31-10" + std::to_string(i);
        SCOPED_TRACE(std::string(c.road.name) + ", " + kod);
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        Run(
            [&](TCompanyPanel& p) {
                Show(p);
                Button(p, "EdytujBtnU")->click();
                ASSERT_TRUE(p.Editing());
                Type(p, "KOD", kod.c_str());
                for (const auto& [field, text] : c.typed) Type(p, field, text);
                c.road.save(p, "EdytujBtnU");
            },
            dialogs);
        const auto row = *ReadCompany(data.system, "FIRMA");
        EXPECT_EQ(row.at("KOD"), kod);
        EXPECT_EQ(row.at("MIASTO"), "KRAKÓW");
        EXPECT_EQ(Place(kod), c.stored);
        EXPECT_EQ(Place("34-500"), "ZAKOPANE|TATRZAŃSKI|MAŁOPOLSKIE");
    }
}

// The VAT office box filters the office list as the operator types. Leaving it
// (Tab, or the save by its Alt letter while the box has the keyboard) takes the
// code and the name of one office, the list's first match; a text that matches
// none, or a box typed into and emptied, keeps the office held with a word.
TEST_F(R2PanelWindow, TaxOfficeBoxStoresOneOfficeOrKeepsTheOldOne) {
    const std::string held = "\rPozostaje urząd : 1206  URZĄD SKARBOWY KRAKÓW-PODGÓRZE";
    struct Case {
        std::vector<const char*> typed;  // typed over the box in turn
        bool byTab;                      // left by Tab, else saved by Alt+Z from the box
        std::string code, name, said;
    } cases[] = {
        {{"zako"}, true, "1223", "URZĄD SKARBOWY W ZAKOPANEM", ""},
        {{"zako"}, false, "1223", "URZĄD SKARBOWY W ZAKOPANEM", ""},
        {{"1434"}, true, "1434", "DRUGI URZĄD SKARBOWY WARSZAWA-ŚRÓDMIEŚCIE", ""},
        {{"14"}, true, "1434", "DRUGI URZĄD SKARBOWY WARSZAWA-ŚRÓDMIEŚCIE", ""},
        {{"XYZ"}, true, "1206", "URZĄD SKARBOWY KRAKÓW-PODGÓRZE", "Brak urzędu skarbowego dla : XYZ" + held},
        {{"XYZ"}, false, "1206", "URZĄD SKARBOWY KRAKÓW-PODGÓRZE", "Brak urzędu skarbowego dla : XYZ" + held},
        {{"zako", ""}, true, "1206", "URZĄD SKARBOWY KRAKÓW-PODGÓRZE", "Nie wybrano urzędu skarbowego z listy." + held},
        {{}, true, "1206", "URZĄD SKARBOWY KRAKÓW-PODGÓRZE", ""},
    };
    for (const Case& c : cases) {
        std::string typed;
        for (const char* t : c.typed) typed += std::string("\"") + t + "\" ";
        SCOPED_TRACE(typed + (c.byTab ? "Tab" : "Alt+Z"));
        WriteCompany(data.system, {{"FOLDER", "FIRMA"}, {"NAZWASKR", "FIRMA SP"}, {"NIP", "1111111111"},
                                   {"KOD", "34-500"}, {"MIASTO", "ZAKOPANE"}, {"VATOWIEC", "1"}, {"RODZPLAT", "0"},
                                   {"KodusVAT", "1206"}, {"URZSKARVAT", "URZĄD SKARBOWY KRAKÓW-PODGÓRZE"},
                                   {"KodusCIT", "1206"}, {"URZSKARCIT", "URZĄD SKARBOWY KRAKÓW-PODGÓRZE"}});
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        Run(
            [&](TCompanyPanel& p) {
                Show(p);
                Button(p, "EdytujBtnU")->click();
                ASSERT_TRUE(p.Editing());
                p.findChild<QTabWidget*>("GrupaZakladekAdresy")->setCurrentIndex(1);
                qz::test::Settle();
                QLineEdit* box = Edit(p, "UrzadSkarbN");
                box->setFocus(Qt::TabFocusReason);
                qz::test::Settle();
                for (const char* t : c.typed) Type(p, "UrzadSkarbN", t);
                if (!c.said.empty()) messages.Expect(MessageKind::WarningOk, "Uwaga !", c.said);
                if (c.byTab) {
                    Press(Qt::Key_Tab);
                    EXPECT_EQ(messages.Pending(), 0u) << "said as the box is left";
                    if (!c.said.empty()) {
                        EXPECT_EQ(box->text(), QString()) << "the typed text is not kept";
                    }
                    qz::test::ClickAsTheMouseDoes(Button(p, "EdytujBtnU"));
                } else {
                    qz::test::PressAltLetter(Qt::Key_Z, "z");
                }
                EXPECT_FALSE(p.Editing());
            },
            dialogs);
        const auto row = *ReadCompany(data.system, "FIRMA");
        EXPECT_EQ(row.at("KodusVAT"), c.code);
        EXPECT_EQ(row.at("URZSKARVAT"), c.name);
    }
}

// The loaded company edited and another company taken in the list (a click as
// the mouse gives it, Down in the list): what was typed is stored into the loaded
// company before the list moves, its postcode's place with it, and the other
// company is left as it was. A refused proportion keeps the list and the edit on
// the loaded company with its word, and stores nothing until it is corrected.
TEST_F(R2PanelWindow, AnotherCompanyTakenStoresTheEditIntoTheLoadedOne) {
    const std::pair<const char*, std::function<void(TCompanyPanel&)>> moves[] = {
        {"a click on another company",
         [](TCompanyPanel& p) { ClickRow(p.findChild<QTableWidget*>("gvUzytkow"), 1); }},
        {"Down in the list",
         [](TCompanyPanel& p) {
             p.findChild<QTableWidget*>("gvUzytkow")->setFocus();
             Press(Qt::Key_Down);
         }},
    };
    for (const auto& [move, moveBy] : moves) {
        SCOPED_TRACE(move);
        SeedPostcode("34-500", "ZAKOPANE", "TATRZAŃSKI", "MAŁOPOLSKIE");
        WriteCompany(data.system, {{"FOLDER", "FIRMA"}, {"NAZWASKR", "FIRMA SP"}, {"ULICA", "DŁUGA"}});
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        Run(
            [&](TCompanyPanel& p) {
                Show(p);
                ASSERT_EQ(p.FocusedSymbol(), "FIRMA");
                Button(p, "EdytujBtnU")->click();
                Type(p, "NAZWASKR", "FIRMA NOWA");
                Type(p, "POWIAT", "NOWOTARSKI");
                p.findChild<QTabWidget*>("GrupaZakladekAdresy")->setCurrentIndex(3);
                Type(p, "ROZLNALICZ", "7,5");
                messages.Expect(MessageKind::WarningOk, "Uwaga !", DeductionRatioRefusal("7,5"));
                moveBy(p);
                EXPECT_EQ(p.FocusedSymbol(), "FIRMA") << "the list stays on the edited company";
                EXPECT_EQ(Marked(p), std::vector<std::string>{"FIRMA"});
                EXPECT_TRUE(p.Editing());
                EXPECT_EQ((*ReadCompany(data.system, "FIRMA"))["NAZWASKR"], "FIRMA SP") << "nothing stored";

                Type(p, "ROZLNALICZ", "75");
                p.findChild<QTabWidget*>("GrupaZakladekAdresy")->setCurrentIndex(0);
                Type(p, "ULICA", "KRÓTKA");
                moveBy(p);
                EXPECT_EQ(p.FocusedSymbol(), "INNA");
                EXPECT_FALSE(p.Editing());
                EXPECT_EQ(Edit(p, "NAZWASKR")->text(), QString("INNA SA")) << "the company taken is shown";
            },
            dialogs);
        auto firma = *ReadCompany(data.system, "FIRMA"), inna = *ReadCompany(data.system, "INNA");
        EXPECT_EQ(firma["NAZWASKR"], "FIRMA NOWA");
        EXPECT_EQ(firma["ULICA"], "KRÓTKA");
        EXPECT_EQ(firma["NIP"], "1111111111");
        EXPECT_EQ(Place("34-500"), "ZAKOPANE|NOWOTARSKI|MAŁOPOLSKIE");
        EXPECT_EQ(inna["NAZWASKR"], "INNA SA");
        EXPECT_EQ(inna["ULICA"], "");
        EXPECT_EQ(inna["NIP"], "2222222222");
        qz::db::Table params;
        params.Open(data.year, files::YearParams);
        ASSERT_TRUE(params.FindKey({"2019"}));
        EXPECT_EQ(params.FieldByName("RozlNALICZ").AsDouble(), 75);
    }
}

// A partner's home postcode the table does not hold yet: its post office, district
// and province typed on the partners' page are stored in the code's row by every
// road that ends the partner's edit, the province keeping the keyboard; the other
// partner is left as it was.
TEST_F(R2PanelWindow, PartnerPlaceOfANewPostcodeIsStoredByEveryRoad) {
    SeedPostcode("34-500", "ZAKOPANE", "TATRZAŃSKI", "MAŁOPOLSKIE");
    std::vector<SaveRoad> roads = SaveRoads();
    roads.push_back({"another partner taken",
                     [](TCompanyPanel& p, const char*) { ClickRow(p.findChild<QTableWidget*>("gvKprWlasT"), 1); }});
    for (std::size_t i = 0; i < roads.size(); ++i) {
        const std::string kod = "30-00" + std::to_string(i);
        SCOPED_TRACE(std::string(roads[i].name) + ", " + kod);
        {
            qz::db::Table t;
            t.Open(data.year, files::Partners);
            t.EmptyTable();
            for (const char* name : {"KOWALSKI", "NOWAK"}) {
                t.Append();
                t.SetField("FOLDER", "FIRMA");
                t.SetField("NAZWISKO", name);
                t.SetField("KODPOCZT", "34-500");
                t.SetField("MIASTO", "ZAKOPANE");
                t.SetField("UDZIAL", 50.0);
                t.Post();
            }
        }
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        Run(
            [&](TCompanyPanel& p) {
                EditFirstPartner(p);
                Type(p, "WKODPOCZT", kod.c_str());
                Type(p, "cxPOCZTAW", "KRAKÓW");
                p.findChild<QTabWidget*>("Dane wspólnika")->setCurrentIndex(1);
                Type(p, "WPOWIAT", "KRAKOWSKI");
                Type(p, "WWOJEW", "MAŁOPOLSKIE");
                roads[i].save(p, "EdytujBtnKsiegU");
            },
            dialogs);
        EXPECT_EQ(Place(kod), "KRAKÓW|KRAKOWSKI|MAŁOPOLSKIE");
        EXPECT_EQ(Place("34-500"), "ZAKOPANE|TATRZAŃSKI|MAŁOPOLSKIE");
        qz::db::Table t = StoredPartners();
        EXPECT_EQ(t.FieldByName("KODPOCZT").AsString(), kod);
        EXPECT_EQ(t.FieldByName("MIASTO").AsString(), "KRAKÓW");
        t.Next();
        EXPECT_EQ(t.FieldByName("KODPOCZT").AsString(), "34-500");
        EXPECT_EQ(t.FieldByName("MIASTO").AsString(), "ZAKOPANE");
    }
}
// One postcode, 34-500, is the company's and a partner's, and both pages are in
// edit. The district typed on one page and stored there (by leaving the field or
// by the page's "&Zapisz") is what the other page shows, and no save or close of
// the other page, whose editors held the old district, writes it back: the row
// keeps what was typed last, its post office and province untouched.
TEST_F(R2PanelWindow, APostcodesPlaceTypedOnOnePageIsKeptByTheOtherPagesSaveAndClose) {
    struct Page {
        const char* name;
        int tab;             // of "OBSŁUGA FIRMY" / "WSPÓLNICY"
        const char* button;  // "&Edytuj    " / "&Zapisz"
        const char* district;
    };
    const Page company{"the company", 0, "EdytujBtnU", "POWIAT"};
    const Page partner{"the partner", 1, "EdytujBtnKsiegU", "WPOWIAT"};
    auto showPage = [](TCompanyPanel& p, const Page& page) {
        p.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(page.tab);
        if (page.tab == 1) p.findChild<QTabWidget*>("Dane wspólnika")->setCurrentIndex(1);
        qz::test::Settle();
    };
    auto startEdit = [&](TCompanyPanel& p, const Page& page) {
        showPage(p, page);
        if (page.tab == 1) p.findChild<QTableWidget*>("gvKprWlasT")->setCurrentCell(0, 0);
        qz::test::ClickAsTheMouseDoes(Button(p, page.button));
        showPage(p, page);
    };
    const std::pair<const char*, std::function<void(TCompanyPanel&, const Page&)>> stores[] = {
        {"the field left", [](TCompanyPanel&, const Page&) { Press(Qt::Key_Tab); }},
        {"its &Zapisz", [](TCompanyPanel& p, const Page& page) { qz::test::ClickAsTheMouseDoes(Button(p, page.button)); }},
    };
    // The other page's close; the last shows the other page and saves it first.
    const std::pair<const char*, std::function<void(TCompanyPanel&, const Page&)>> closes[] = {
        {"Escape", [](TCompanyPanel&, const Page&) { Press(Qt::Key_Escape); }},
        {"the close box", [](TCompanyPanel& p, const Page&) { p.close(); }},
        {"the other page's &Zapisz, then Escape",
         [&](TCompanyPanel& p, const Page& other) {
             showPage(p, other);
             EXPECT_EQ(Edit(p, other.district)->text(), QString("NOWOTARSKI")) << "the other page shows the row";
             qz::test::ClickAsTheMouseDoes(Button(p, other.button));
             Press(Qt::Key_Escape);
         }},
    };
    for (const auto& [typedOn, other] : {std::pair{company, partner}, std::pair{partner, company}})
        for (const auto& [store, storeBy] : stores)
            for (const auto& [close, closeBy] : closes) {
                SCOPED_TRACE(std::string("typed for ") + typedOn.name + ", stored by " + store + ", closed by " + close);
                PartnerAtTheCompanysPostcode();
                qz::test::ScriptedDialogs dialogs;
                qz::test::ScriptedMessages messages;
                Run(
                    [&](TCompanyPanel& p) {
                        Show(p);
                        startEdit(p, other);
                        startEdit(p, typedOn);
                        ASSERT_EQ(Edit(p, typedOn.district)->text(), QString("TATRZAŃSKI"));
                        Type(p, typedOn.district, "NOWOTARSKI");
                        storeBy(p, typedOn);
                        EXPECT_EQ(Place("34-500"), "ZAKOPANE|NOWOTARSKI|MAŁOPOLSKIE") << "stored by its page";
                        closeBy(p, other);
                    },
                    dialogs);
                EXPECT_EQ(Place("34-500"), "ZAKOPANE|NOWOTARSKI|MAŁOPOLSKIE");
                EXPECT_EQ(ReadCompany(data.system, "FIRMA")->at("KOD"), "34-500");
            }
}

// The company only browsed while a partner of its postcode gets a new post office:
// the company's page, shown again, labels the code with the post office stored.
TEST_F(R2PanelWindow, ABrowsedCompanyShowsThePostOfficeTypedForAPartner) {
    PartnerAtTheCompanysPostcode();
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    Run(
        [&](TCompanyPanel& p) {
            Show(p);
            auto* label = p.findChild<QLabel*>("cxLabelPoczta");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString("ZAKOPANE"));
            auto* view = p.findChild<QTabWidget*>("BackstageViewTabs");
            view->setCurrentIndex(1);
            p.findChild<QTableWidget*>("gvKprWlasT")->setCurrentCell(0, 0);
            qz::test::ClickAsTheMouseDoes(Button(p, "EdytujBtnKsiegU"));
            Type(p, "cxPOCZTAW", "NOWY TARG");
            qz::test::ClickAsTheMouseDoes(Button(p, "EdytujBtnKsiegU"));
            view->setCurrentIndex(0);
            qz::test::Settle();
            EXPECT_FALSE(p.Editing());
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->text(), QString("NOWY TARG"));
        },
        dialogs);
    EXPECT_EQ(Place("34-500"), "NOWY TARG|TATRZAŃSKI|MAŁOPOLSKIE");
}

// A partner's share shows in the partners' grid and in its edit as every amount on
// screen ("33,33"), and the edit takes back what it shows, typed key by key.
TEST_F(R2PanelWindow, PartnersShareShowsAndTakesThePolishForm) {
    WritePartners({{"KOWALSKI", 33.33}});
    auto stored = [&] {
        qz::db::Table t = StoredPartners();
        return t.FieldByName("UDZIAL").AsDouble();
    };
    for (const char* typed : {"12,50", "12,5"}) {
        SCOPED_TRACE(typed);
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        Run(
            [&](TCompanyPanel& p) {
                auto* grid = ShowPartners(p);
                const std::string was = stored() == 12.5 ? "12,50" : "33,33";
                EXPECT_EQ(grid->item(0, 2)->text().toStdString(), was);
                EXPECT_EQ(Edit(p, "WUDZIAL")->text().toStdString(), was);
                Button(p, "EdytujBtnKsiegU")->click();
                Type(p, "WUDZIAL", typed);
                EXPECT_EQ(Edit(p, "WUDZIAL")->text().toStdString(), typed) << "every key is taken as typed";
                Button(p, "EdytujBtnKsiegU")->click();  // "&Zapisz"
                EXPECT_EQ(grid->item(0, 2)->text().toStdString(), "12,50");
                EXPECT_EQ(Edit(p, "WUDZIAL")->text().toStdString(), "12,50");
            },
            dialogs);
        EXPECT_DOUBLE_EQ(stored(), 12.5);
    }
}

// A NIP refused as the click on another company leaves its field: the word is said
// once, the list stays on the loaded company with the keyboard on the NIP, and
// nothing is stored; corrected, the next click stores it and moves.
TEST_F(R2PanelWindow, ARefusedNipKeepsTheListOnTheLoadedCompany) {
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    Run(
        [&](TCompanyPanel& p) {
            Show(p);
            Button(p, "EdytujBtnU")->click();
            Type(p, "NAZWASKR", "FIRMA NOWA");
            Type(p, "NIP", "2222222222");
            messages.Expect(MessageKind::WarningOk, "UWAGA !",
                            "Podany symbol NIP już istnieje dla firmy : \rFolder : INNA\rNazwa : INNA SA\rWprowadź "
                            "inną wartość NIP.");
            ClickRow(p.findChild<QTableWidget*>("gvUzytkow"), 1);
            EXPECT_EQ(p.FocusedSymbol(), "FIRMA");
            EXPECT_EQ(Marked(p), std::vector<std::string>{"FIRMA"});
            EXPECT_TRUE(p.Editing());
            EXPECT_EQ(QApplication::focusWidget(), Edit(p, "NIP"));
            EXPECT_EQ((*ReadCompany(data.system, "FIRMA"))["NAZWASKR"], "FIRMA SP") << "nothing stored";
            Type(p, "NIP", "5261040828");
            ClickRow(p.findChild<QTableWidget*>("gvUzytkow"), 1);
            EXPECT_EQ(p.FocusedSymbol(), "INNA");
        },
        dialogs);
    const auto firma = *ReadCompany(data.system, "FIRMA");
    EXPECT_EQ(firma.at("NIP"), "5261040828");
    EXPECT_EQ(firma.at("NAZWASKR"), "FIRMA NOWA");
    EXPECT_EQ((*ReadCompany(data.system, "INNA")).at("NIP"), "2222222222");
}

// A share refused as another partner is taken (a click as the mouse gives it,
// Down in the grid, Tab past the grid's last column): the word is said, the grid
// stays on the partner in hand and marks it alone, and nothing is stored;
// corrected, the move stores it.
TEST_F(R2PanelWindow, ARefusedShareKeepsThePartnersGridOnThePartnerInHand) {
    const std::pair<const char*, std::function<void(TCompanyPanel&)>> moves[] = {
        {"a click on another partner", [](TCompanyPanel& p) { ClickRow(p.findChild<QTableWidget*>("gvKprWlasT"), 1); }},
        {"Down in the grid",
         [](TCompanyPanel& p) {
             p.findChild<QTableWidget*>("gvKprWlasT")->setFocus();
             Press(Qt::Key_Down);
         }},
        {"Tab in the grid, past its last column",
         [](TCompanyPanel& p) {
             auto* grid = p.findChild<QTableWidget*>("gvKprWlasT");
             grid->setFocus();
             for (int i = 0; i < grid->columnCount(); ++i) Press(Qt::Key_Tab);
         }},
    };
    for (const auto& [move, moveBy] : moves) {
        SCOPED_TRACE(move);
        WritePartners({{"KOWALSKI", 50.0}, {"NOWAK", 50.0}});
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        Run(
            [&](TCompanyPanel& p) {
                auto* grid = EditFirstPartner(p);
                Type(p, "WNAZWISKO", "KOWALSKA");
                Type(p, "WUDZIAL", "150");
                messages.Expect(MessageKind::WarningOk, "Uwaga !", PartnerShareRefusal("150"));
                moveBy(p);
                EXPECT_EQ(grid->currentRow(), 0);
                const QModelIndexList marked = grid->selectionModel()->selectedRows();
                ASSERT_EQ(marked.size(), 1);
                EXPECT_EQ(marked[0].row(), 0) << "the grid marks the partner in hand";
                EXPECT_EQ(Edit(p, "WNAZWISKO")->text(), QString("KOWALSKA"));
                Type(p, "WUDZIAL", "40");
                moveBy(p);
                EXPECT_EQ(grid->currentRow(), 1);
            },
            dialogs);
        qz::db::Table t = StoredPartners();
        EXPECT_EQ(t.FieldByName("NAZWISKO").AsString(), "KOWALSKA");
        EXPECT_DOUBLE_EQ(t.FieldByName("UDZIAL").AsDouble(), 40);
        t.Next();
        EXPECT_EQ(t.FieldByName("NAZWISKO").AsString(), "NOWAK");
        EXPECT_DOUBLE_EQ(t.FieldByName("UDZIAL").AsDouble(), 50);
    }
}

// Whatever moves the company list's current row moves its mark with it (the keys
// with Ctrl held, a click on a column's header, Ctrl on a click or on Space): one
// row marked, the company the page shows and its commands take.
TEST_F(R2PanelWindow, TheCompanyListMarksTheCompanyItShows) {
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    Run(
        [&](TCompanyPanel& p) {
            Show(p);
            auto* list = p.findChild<QTableWidget*>("gvUzytkow");
            for (const auto& road : qz::test::MarkRoads()) {
                SCOPED_TRACE(road.name);
                road.take(list);
                EXPECT_EQ(qz::test::MarkFault(list), "");
                EXPECT_EQ(p.FocusedSymbol(), list->item(list->currentRow(), 0)->text().toStdString());
                EXPECT_EQ(Marked(p), std::vector<std::string>{p.FocusedSymbol()});
            }
        },
        dialogs);
}

// The opening-balance month is asked about once, for the month the box settles
// on: the months typed digits only pass ask nothing, typing that ends on the
// month shown asks nothing, and the paging keys and the wheel change no month.
TEST_F(R2PanelWindow, OpeningBalanceMonthIsAskedForTheMonthSettledOn) {
    auto typed = [](const char* text) {
        return [text](QComboBox*) { qz::test::Type(QString::fromUtf8(text)); };
    };
    const struct {
        const char* name;
        std::function<void(QComboBox*)> road;
        const char* dataBO;  // stored with the page
        int questions;
    } cases[] = {
        {"07 typed", typed("07"), "2019-07-01", 1},
        {"01 typed, the month shown", typed("01"), "2019-01-01", 0},
        {"End", [](QComboBox*) { Press(Qt::Key_End); }, "2019-01-01", 0},
        {"PageDown", [](QComboBox*) { Press(Qt::Key_PageDown); }, "2019-01-01", 0},
        {"the wheel turned", [](QComboBox* box) { qz::test::TurnWheel(box, -1); }, "2019-01-01", 0},
        {"control: 07 picked from the list",
         [](QComboBox* box) { qz::test::PickFromList(box, box->findText("07")); }, "2019-07-01", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        StoreYearParam("DataBO", "2019-01-01");
        qz::test::ScriptedDialogs dialogs;
        qz::test::SaidMessages boxes;
        Run(
            [&](TCompanyPanel& p) {
                Show(p);
                p.findChild<QTabWidget*>("GrupaZakladekAdresy")->setCurrentIndex(2);
                Button(p, "EdytujBtnU")->click();
                ASSERT_TRUE(p.Editing());
                qz::test::Settle();
                auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
                ASSERT_NE(box, nullptr) << "the month box has the keyboard";
                ASSERT_EQ(box->currentText(), QString("01"));
                k.road(box);
                qz::test::Settle();
                Press(Qt::Key_Tab);
                qz::test::ClickAsTheMouseDoes(Button(p, "EdytujBtnU"));
                EXPECT_FALSE(p.Editing());
            },
            dialogs);
        int questions = 0;
        for (const std::string& said : boxes.said)
            if (said.find("Zmiana daty Bilansu Otwarcia") != std::string::npos) ++questions;
        EXPECT_EQ(questions, k.questions);
        qz::db::Table p;
        p.Open(data.year, files::YearParams);
        ASSERT_TRUE(p.FindKey({"2019"}));
        EXPECT_EQ(p.FieldByName("DataBO").AsString(), k.dataBO);
    }
}
