// The settlements editor as the program opens it: from the payment's entry in the
// document form and from the main window's command, through the program's launcher.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <functional>
#include <span>

#include "SettlementYear.h"
#include "apps/qz100/QzLauncher.h"
#include "core/WebLinks.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Paths.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/UiTestSupport.h"
#include "settlements/TORozrach.h"
#include "settlements/TRozrachAktualO.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/RowMarks.h"
#include "support/ScriptedUi.h"

using namespace qz::settlements;
using qz::db::Value;
using qz::test::SettlementYear;
using qz::ui::MessageKind;

namespace {

class LauncherScope {
public:
    LauncherScope() { qz::core::SetLauncher(&launcher_); }
    ~LauncherScope() { qz::core::SetLauncher(nullptr); }

private:
    qz::apps::QzLauncher launcher_;
};

void Seed(SettlementYear& y) {
    y.Account("200-01");
    y.Account("201-07");
    y.Account("130");
    y.Account("700");
    y.AddParameters({{"STVAT22", 23.0}, {"STVAT07", 8.0}, {"STVAT05", 5.0}, {"STVAT03", 0.0}});
    qz::test::RegisterRow sale{"10-05-00001", 1000, 230};
    y.Register(sale, 1);
    y.Register({"30-05-00001"}, 2);
    y.Entries({{1, "10-05-00001", "200-01", "700", 1230}, {2, "30-05-00001", "130", "200-01", 1230}});
    auto& c = qz::core::Ctx();
    c.CompanyVatPayer = "0";
}

}  // namespace

TEST(SettlementsEditor, FromThePaymentEntryLinkCloseAndSaveTheCopies) {
    qz::test::EnsureApplication();
    SettlementYear y;
    Seed(y);
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = "30-05-00001";
    c.DocumentGroupCode = 30;
    c.DocumentDate = "2019-05-10";
    c.EditMode = true;
    c.LastEntryId = 2;
    auto& dm = y.Open("30-05-00001");
    LauncherScope launcher;
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;
    qz::documents::TODowRRH doc(dm);
    dm.cdsNotyT.First();

    m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
    bool ran = false;
    d.ExpectForm("qz::settlements::TORozrach", [&](QDialog& dlg) {
        ran = true;
        auto& f = static_cast<TORozrach&>(dlg);
        auto& b = f.Book();
        EXPECT_EQ(b.Account(), "200-01");
        EXPECT_EQ(b.Transactions().RecordCount(), 1);
        EXPECT_DOUBLE_EQ(b.Transactions().FieldByName("KWOTAWN").AsFloat(), 1230);
        EXPECT_EQ(b.Unlinked().RecordCount(), 1);
        EXPECT_TRUE(f.LabNierozliczona->isVisibleTo(&f));
        EXPECT_TRUE(f.DrukujBtn->isEnabled());
        // The flag CHECKROZL is a check box in every list, never the words "True"/"False".
        auto flagAsBox = [](qz::ui::GridView* grid, int column) {
            const QModelIndex cell = grid->Model().index(0, column);
            return cell.isValid() && cell.data(Qt::CheckStateRole).isValid() && cell.data().toString().isEmpty();
        };
        EXPECT_TRUE(flagAsBox(f.TransGrid, 8));
        EXPECT_TRUE(flagAsBox(f.UnlinkedGrid, 2));
        // Every list is read-only: no amount is typed into a cell.
        for (qz::ui::GridView* grid : {f.TransGrid, f.UnlinkedGrid})
            for (int col = 0; col < grid->Model().columnCount(); ++col)
                EXPECT_FALSE(grid->Model().index(0, col).flags() & Qt::ItemIsEditable) << col;
        f.ListEntered(3);
        EXPECT_TRUE(f.DodajDoRozl->isEnabled());
        EXPECT_TRUE(f.LabSaldoWn->styleSheet().contains("red"));
        EXPECT_EQ(f.LabSaldoWn->text().toStdString(), "1 230,00");
        f.DodajDoRozlClick();
        EXPECT_FALSE(f.LabNierozliczona->isVisibleTo(&f));
        EXPECT_EQ(b.Transactions().RecordCount(), 0);
        f.PokazWszystkie->setChecked(true);   // the settled transaction and its clearing
        EXPECT_TRUE(flagAsBox(f.LinkGrid, 6));
        for (int col = 0; col < f.LinkGrid->Model().columnCount(); ++col)
            EXPECT_FALSE(f.LinkGrid->Model().index(0, col).flags() & Qt::ItemIsEditable) << col;
        f.PokazWszystkie->setChecked(false);
        f.reject();
        return 0;
    });
    doc.RozrachBtnClick();
    ASSERT_TRUE(ran);

    // The marks are in the journal, the transaction closed and both copies saved.
    EXPECT_EQ(y.Mark(1), Value(std::int64_t(1)));
    EXPECT_EQ(y.Side(1), "1");
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(1)));
    EXPECT_EQ(y.Side(2), "2");
    ASSERT_EQ(y.Transactions().size(), 1u);
    EXPECT_TRUE(y.Transactions()[0].checkrozl);
    qz::data::ClientDataSet trans, clear;
    trans.LoadFromFile(qz::os::JoinPath(y.year, "cdsTransRozT.XML"));
    clear.LoadFromFile(qz::os::JoinPath(y.year, "cdsRozliczT.XML"));
    EXPECT_EQ(trans.RecordCount(), 2);  // the header row and the transaction
    ASSERT_TRUE(trans.Locate("NRTRANS", {Value(std::int64_t(1))}));
    EXPECT_TRUE(trans.FieldByName("CHECKROZL").AsBoolean());
    ASSERT_EQ(clear.RecordCount(), 1);
    EXPECT_EQ(clear.FieldByName("NRTRANS").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(clear.FieldByName("KWOTAMA").AsFloat(), 1230);
    // The document form took the marks back.
    EXPECT_EQ(dm.cdsNotyT.FieldByName("NRTRANS").AsInteger(), 1);
}

TEST(SettlementsEditor, TheMainWindowCommandOpensItOnThePrefix) {
    qz::test::EnsureApplication();
    SettlementYear y;
    Seed(y);
    y.Open();
    LauncherScope launcher;
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;
    m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
    d.ExpectForm("qz::settlements::TORozrach", [&](QDialog& dlg) {
        auto& f = static_cast<TORozrach&>(dlg);
        EXPECT_EQ(f.Book().Account(), "200-");
        EXPECT_EQ(f.Book().Transactions().RecordCount(), 0);
        EXPECT_EQ(f.Accounts().RecordCount(), 2);  // 200-01 and 201-07
        // The empty transaction list says so, and the "V" column is a check box.
        EXPECT_EQ(f.TransGrid->EmptyText(), QString::fromUtf8("< Brak transakcji nierozliczonych >"));
        EXPECT_TRUE(f.TransGrid->Model().Columns().at(8).checkBox);
        f.resize(1100, 700);
        EXPECT_FALSE(qz::test::SaveScreenshot(f, "settlements_editor_empty.png").empty());
        // The search line filters the account list by symbol or name.
        f.Szukaj->setText("201");
        emit f.Szukaj->textEdited("201");
        EXPECT_EQ(f.Accounts().RecordCount(), 1);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(f.Szukaj, &escape);
        EXPECT_TRUE(f.Szukaj->text().isEmpty());
        f.reject();
        return 0;
    });
    EXPECT_TRUE(qz::core::Rozrachunki1Click(qz::core::Ctx()));
    EXPECT_EQ(y.Transactions().size(), 1u);
    EXPECT_EQ(y.Mark(2), Value(std::int64_t(0)));
}

namespace {

void NewDocument(qz::test::DocumentYear& y, int nrlp, const std::string& dowod, int group) {
    y.AddDocument(nrlp, dowod, "2019-05-15");
    y.AddEntries({{nrlp * 10, dowod, "", "", 0.0}}, "2019-05-15");
    {
        qz::db::Table r;
        r.Open(y.year, "Rejestrqz.db");
        r.Locate("DOWOD", {Value(dowod)});
        r.Edit();
        r.SetField("DSTRANSPOZ", Value("000"));
        r.Post();
    }
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = dowod;
    c.DocumentGroupCode = group;
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-29";
    c.EditMode = true;
    c.NewDocument = true;
    c.LastEntryId = nrlp * 10;
    c.CostSettlementAccount = "000";
    c.CurrentContractorSymbol = "";
}

void SetEntry(qz::data::DataSetModel& m, int row, const char* k1, const char* k2, double kwota) {
    ASSERT_TRUE(m.setData(m.index(row, 1), QString(k1)));
    ASSERT_TRUE(m.setData(m.index(row, 2), QString(k2)));
    ASSERT_TRUE(m.setData(m.index(row, 3), kwota));
}

}  // namespace

TEST(SettlementsEditor, ASaleAndItsPaymentPostedInTheDocumentFormAreSettled) {
    qz::test::EnsureApplication();
    SettlementYear y;
    for (const char* a : {"200-01", "700", "224", "130"}) y.Account(a);
    y.AddContractor("ODB1");
    y.AddParameters();
    auto& c = qz::core::Ctx();
    c.CompanyVatPayer = "0";
    LauncherScope launcher;
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;

    // The sales invoice.
    NewDocument(y, 1, "10-05-00001", 10);
    {
        auto& dm = y.Open("10-05-00001");
        qz::documents::TODowRRH form(dm);
        form.show();
        form.edtSymbKl->setText("ODB1");
        form.cxDBDFAKTZ->setText("FS 1/2019");
        form.edtSlowka->setText("Sprzedaż towarów");
        form.cxDBNetto22->setText("1000,00");
        form.cxDBVat22->setText("230,00");
        auto& model = *form.EntriesModel();
        SetEntry(model, 0, "200-01", "700", 1000.0);
        form.NowyZapisClick();
        SetEntry(model, 1, "200-01", "224", 230.0);
        form.ZapisDowClick();
        ASSERT_EQ(form.result(), QDialog::Accepted);
    }
    ASSERT_EQ(y.StoredHeaderField("10-05-00001", "KSIEGN").AsInt(), 1);

    // The bank payment, and "&Rozrachunki" from its entry.
    NewDocument(y, 2, "30-05-00001", 30);
    auto& dm = y.Open("30-05-00001");
    qz::documents::TODowRRH form(dm);
    form.show();
    form.edtSlowka->setText("Zapłata FS 1/2019");
    auto& model = *form.EntriesModel();
    SetEntry(model, 0, "130", "200-01", 1230.0);
    dm.cdsNotyT.First();
    m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
    bool ran = false;
    d.ExpectForm("qz::settlements::TORozrach", [&](QDialog& dlg) {
        ran = true;
        auto& f = static_cast<TORozrach&>(dlg);
        auto& b = f.Book();
        EXPECT_EQ(b.Account(), "200-01");
        // Two receivable entries: each is a transaction of its own amount.
        EXPECT_EQ(b.Transactions().RecordCount(), 2);
        EXPECT_EQ(b.Unlinked().RecordCount(), 1);
        // 1 000 of the payment to the first, the rest to the second.
        d.ExpectForm("qz::settlements::TORozrach2", [&](QDialog& a) {
            auto& amount = static_cast<TORozrach2&>(a);
            amount.cxKwotaMa->setText("1000,00");
            amount.AmountExit(false);
            amount.ZapiszBtnClick();
            return amount.result();
        });
        f.DodajDoRozlClick();
        EXPECT_EQ(b.Transactions().RecordCount(), 1);
        f.DodajDoRozlClick();
        EXPECT_EQ(b.Transactions().RecordCount(), 0);
        EXPECT_EQ(b.Unlinked().RecordCount(), 0);
        f.reject();
        return 0;
    });
    form.RozrachBtnClick();
    ASSERT_TRUE(ran);
    form.ZapisDowClick();

    const auto t = y.Transactions();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].checkrozl && t[1].checkrozl);
    EXPECT_EQ(y.Clearings().size(), 2u);
    // The payment's entry carries the number of the transaction it settled last.
    qz::db::Table n;
    n.Open(y.year, "Notyqz.db");
    ASSERT_TRUE(n.Locate("DOWOD", {Value("30-05-00001")}));
    EXPECT_EQ(n.FieldByName("NRTRANS").AsInt(), 2);
    EXPECT_EQ(n.FieldByName("ROZRACH").AsString(), "2");
    ASSERT_TRUE(n.Locate("DOWOD", {Value("10-05-00001")}));
    EXPECT_EQ(n.FieldByName("ROZRACH").AsString(), "1");
    qz::data::ClientDataSet saved;
    saved.LoadFromFile(qz::os::JoinPath(y.year, "cdsRozliczT.xml"));
    EXPECT_EQ(saved.RecordCount(), 2);
}

// A purchase whose VAT and payment dates the close refuses: the settlements button
// says so as the close does and stores the booking date before the window derives
// the transactions, so they fall due on the date the document keeps; the close then
// accepts the document and its payment date is their due date.
TEST(SettlementsEditor, APurchaseWithDatesTheCloseRefusesFallsDueOnTheDateItKeeps) {
    qz::test::EnsureApplication();
    SettlementYear y;
    for (const char* a : {"402", "223", "201-01"}) y.Account(a);
    y.AddContractor("DOST1");
    y.AddParameters();
    auto& c = qz::core::Ctx();
    c.CompanyVatPayer = "0";
    LauncherScope launcher;
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;
    const std::string dowod = "20-05-00001";
    NewDocument(y, 1, dowod, 20);
    y.SetRegisterType(dowod, "2");
    auto& dm = y.Open(dowod);
    qz::documents::TODowRRH form(dm);
    form.show();
    form.edtSymbKl->setText("DOST1");
    form.cxDBDFAKTZ->setText("FZ 5/2019");
    form.cxDBNetto22->setText("100,00");
    form.cxDBVat22->setText("23,00");
    auto& model = *form.EntriesModel();
    SetEntry(model, 0, "402", "201-01", 100.0);
    form.NowyZapisClick();
    SetEntry(model, 1, "223", "201-01", 23.0);
    const std::string sep = c.DateSeparator.empty() ? "-" : c.DateSeparator;
    auto shown = [&](const char* iso) { return qz::documents::DisplayDate(iso, c.DateOrderIsYmd, sep); };
    form.cxData2->setText(QString::fromStdString(shown("2019-04-10")));
    form.cxData3->setText(QString::fromStdString(shown("2018-12-01")));
    dm.cdsNotyT.First();

    m.ExpectContaining(MessageKind::WarningOk, "Błędna data : " + shown("2019-04-10") + " w polu : DATA ROZLICZENIA VAT");
    m.ExpectContaining(MessageKind::WarningOk, "Błędna data Termin płatności : " + shown("2018-12-01"));
    m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
    bool ran = false;
    d.ExpectForm("qz::settlements::TORozrach", [&](QDialog& dlg) {
        ran = true;
        auto& b = static_cast<TORozrach&>(dlg).Book();
        EXPECT_EQ(b.Account(), "201-01");
        EXPECT_EQ(b.Transactions().RecordCount(), 2);
        dlg.reject();
        return 0;
    });
    form.RozrachBtnClick();
    ASSERT_TRUE(ran);
    EXPECT_EQ(form.cxData2->text().toStdString(), shown("2019-05-15"));
    EXPECT_EQ(form.cxData3->text().toStdString(), shown("2019-05-15"));

    // The close refuses nothing now, stores the document posted, and the
    // transactions fall due on its payment date.
    form.ZapisDowClick();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEG").AsString(), "+");
    EXPECT_EQ(y.StoredHeaderField(dowod, "DATAR").AsString(), "2019-05-15");
    const std::string dataz = y.StoredHeaderField(dowod, "DATAZ").AsString();
    EXPECT_EQ(dataz, "2019-05-15");
    const auto t = y.Transactions();
    ASSERT_EQ(t.size(), 2u);
    for (const auto& row : t) EXPECT_EQ(row.terminpl, dataz) << row.konto;
}

// A VAT payer's sales note, its amount typed in the note's own field after its
// number: the settlements take it as one receivable of that amount, falling due on
// the day of its entry.
TEST(SettlementsEditor, APayersSalesNoteIsAReceivableOfItsAmount) {
    qz::test::EnsureApplication();
    SettlementYear y;
    for (const char* a : {"200-01", "760"}) y.Account(a);
    y.AddContractor("ODB1");
    y.AddParameters();
    auto& c = qz::core::Ctx();
    c.CompanyVatPayer = "0";
    LauncherScope launcher;
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;

    NewDocument(y, 1, "70-05-00001", 70);
    {
        auto& dm = y.Open("70-05-00001");
        qz::documents::TODowRRH form(dm);
        qz::test::ShowActive(form);
        form.edtSymbKl->setText("ODB1");
        form.cxDBDFAKTZ->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        qz::test::Type("NS/5");
        qz::test::Press(Qt::Key_Return);
        qz::test::Type("123,45");
        qz::test::Press(Qt::Key_Return);
        SetEntry(*form.EntriesModel(), 0, "200-01", "760", 123.45);
        qz::test::ClickAsTheMouseDoes(form.ZapisDow);
        ASSERT_EQ(form.result(), QDialog::Accepted);
    }
    ASSERT_EQ(y.StoredHeaderField("70-05-00001", "KSIEG").AsString(), "+");

    m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
    d.ExpectForm("qz::settlements::TORozrach", [&](QDialog& dlg) {
        EXPECT_EQ(static_cast<TORozrach&>(dlg).Book().Account(), "200-");
        dlg.reject();
        return 0;
    });
    EXPECT_TRUE(qz::core::Rozrachunki1Click(c));
    const auto t = y.Transactions();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].konto, "200-01");
    EXPECT_DOUBLE_EQ(t[0].wn, 123.45);
    EXPECT_DOUBLE_EQ(t[0].ma, 0);
    EXPECT_EQ(t[0].terminpl, "2019-05-15");
}

namespace {

// A search in the account list of a settlement window.
struct AccountSearchRoad {
    const char* name;
    const char* typed;
    // What the operator does after typing, step by step: "Enter", "Escape", "Down",
    // "Up" and "Backspace" pressed where the keyboard is, "row" (a click on the row
    // the list marks), "click" (the list takes the keyboard, then a click back into
    // the box); trips of the keyboard away from the window and back: "away" (to
    // another program, then a click on the window), "box" (a box over the window,
    // answered), "menu" (a menu over the window, closed); "": the search stays.
    const char* removal;
    const char* marked;  // the account the list marks ("": none)
    const char* shown;   // the account the right side and the caption show
    const char* search = nullptr;  // the text the search box holds at the end (nullptr: not looked at)
    int listed = -1;  // the accounts the list shows at the end (-1: not counted; kAllListed: all, as at opening)
};
constexpr int kAllListed = -2;

const AccountSearchRoad kAccountSearchRoads[] = {
    {"control: nothing found, the search kept", "ZZQ", "", "", "200-02"},
    {"nothing found, removed by Enter", "ZZQ", "Enter", "200-02", "200-02"},
    {"nothing found, removed by a click back into the box", "ZZQ", "click", "200-02", "200-02"},
    {"one other account found", "03", "", "200-03", "200-03"},
    {"the account shown found", "02", "", "200-02", "200-02"},
    // An account typed exactly is that account, whatever the search lists first.
    {"an account typed exactly, another listed first by its name", "200-5", "", "200-5", "200-5"},
    {"an account typed exactly, then Enter", "200-5", "Enter", "200-5", "200-5"},
    {"an account typed exactly in lower case", "200-ab", "", "200-AB", "200-AB"},
    {"an account typed exactly beside the account shown", "200-7", "", "200-7", "200-7"},
};

std::string MarkedAccount(const SettlementAccountsWindow& w) {
    const QModelIndex at = w.AccountGrid->View()->currentIndex();
    return at.isValid() ? at.siblingAtColumn(0).data().toString().toStdString() : std::string();
}

// Takes the road in the window shown, opened on `start`; `shown` reads the
// account of its right side.
void TakeAccountSearchRoad(SettlementAccountsWindow& w, QGroupBox* caption, const AccountSearchRoad& road,
                           const std::function<std::string()>& shown, const std::string& captionHead,
                           const std::string& start = "200-02") {
    qz::test::ShowActive(w);
    EXPECT_EQ(MarkedAccount(w), start);
    const int all = w.AccountGrid->View()->model()->rowCount();
    qz::test::ClickAsTheMouseDoes(w.Szukaj);
    qz::test::Type(road.typed);
    for (const QString& step : QString(road.removal).split(' ', Qt::SkipEmptyParts)) {
        SCOPED_TRACE(step.toStdString());
        if (step == "Enter") {
            qz::test::Press(Qt::Key_Return);
        } else if (step == "Escape") {
            qz::test::Press(Qt::Key_Escape);
            // The text is gone, the list has the keyboard and the box says a search is on.
            EXPECT_EQ(w.Szukaj->placeholderText(), QString::fromUtf8("USUŃ  FILTR"));
        } else if (step == "Down" || step == "Up") {
            qz::test::Press(step == "Down" ? Qt::Key_Down : Qt::Key_Up);
        } else if (step == "Backspace") {
            qz::test::Press(Qt::Key_Backspace);
        } else if (step == "row") {
            QAbstractItemView* list = w.AccountGrid->View();
            qz::test::ClickAsTheMouseDoes(list->viewport(), list->visualRect(list->currentIndex()).center());
        } else if (step == "click") {
            w.AccountGrid->View()->setFocus(Qt::TabFocusReason);
            qz::test::ClickAsTheMouseDoes(w.Szukaj);
        } else if (step == "away") {
            qz::test::ToAnotherProgramAndBack(w);
        } else if (step == "box") {
            qz::test::BoxOverTheWindow(w);
        } else if (step == "menu") {
            qz::test::MenuOverTheWindow(w);
        } else {
            ADD_FAILURE() << "no such step";
        }
    }
    // At once, and once the list has the keyboard: the list marks the account
    // shown, or none while it lists none.
    for (const char* when : {"after the search", "the list with the keyboard"}) {
        SCOPED_TRACE(when);
        if (std::string(when) != "after the search") w.AccountGrid->View()->setFocus(Qt::TabFocusReason);
        if (*road.marked) {
            EXPECT_EQ(qz::test::MarkFault(w.AccountGrid->View()), "");
        } else {
            EXPECT_TRUE(qz::test::SelectedRows(w.AccountGrid->View()).empty());
        }
        EXPECT_EQ(MarkedAccount(w), road.marked);
        EXPECT_EQ(shown(), road.shown);
        EXPECT_EQ(caption->title().toStdString().rfind(captionHead + road.shown + " ", 0), 0u)
            << caption->title().toStdString();
        if (road.search) {
            EXPECT_EQ(w.Szukaj->text().toStdString(), road.search);
        }
        if (road.listed != -1) {
            EXPECT_EQ(w.AccountGrid->View()->model()->rowCount(), road.listed == kAllListed ? all : road.listed);
        }
    }
    w.reject();
}

// Takes each road in the settlements editor and then in the settlement update,
// both opened on `start`; `editorShown` reads the account of the editor's right side.
void TakeAccountSearchRoadsInBothWindows(qz::core::TDM& dm, std::span<const AccountSearchRoad> roads,
                                         const std::string& start,
                                         const std::function<std::string(TORozrach&)>& editorShown) {
    auto& c = qz::core::Ctx();
    qz::test::ScriptedMessages m;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        {
            SCOPED_TRACE("the settlements editor");
            c.SelectedAccountSymbol = start;
            m.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
            TORozrach f(dm);
            TakeAccountSearchRoad(f, f.AktualneKonto, road, [&] { return editorShown(f); }, "", start);
        }
        {
            SCOPED_TRACE("the settlement update");
            c.SelectedAccountSymbol = start;
            c.SettlementUpdateSide = 1;
            TRozrachAktualO f(dm);
            TakeAccountSearchRoad(f, f.AktualneKonto, road, [&] { return f.Update().Account(); },
                                  "ROZRACHUNKI Z ODBIORCAMI dla : ", start);
        }
    }
}

// An account of the chart with the name given.
void NamedAccount(SettlementYear& y, const char* symbol, const char* name) {
    y.AddRow(qz::core::files::Accounts,
             {{"SYMBOL", Value(symbol)}, {"NAZWA", Value(name)}, {"STANWN", Value(0.0)}, {"STANMA", Value(0.0)}});
}

}  // namespace

// The account list of the settlements editor and of the settlement update,
// opened on 200-02: a search, or its removal, keeps the list on the account the
// window shows and marks it; a search that hides it marks the account the window
// then shows; a search that finds nothing marks none and the window keeps its account.
TEST(SettlementsEditor, TheAccountListMarksTheAccountTheWindowShowsAfterASearch) {
    qz::test::EnsureApplication();
    SettlementYear y;
    Seed(y);
    // 200-04 and the account shown hold other accounts' codes in their names.
    NamedAccount(y, "200-02", "KLIENT 200-7");
    y.Account("200-03");
    NamedAccount(y, "200-04", "DAWNIEJ 200-5 I 200-AB");
    for (const char* a : {"200-5", "200-7", "200-AB"}) y.Account(a);
    y.Register({"10-05-00002", 100, 23}, 3);
    y.Entries({{3, "10-05-00002", "200-02", "700", 123}});
    TakeAccountSearchRoadsInBothWindows(y.Open(), kAccountSearchRoads, "200-02",
                                        [](TORozrach& f) { return f.Book().Account(); });
}

namespace {

// Takes the roads in both windows opened on 200-01, over the chart of Seed
// with 200-05 ZAJAC and 200-050 FILIA ZAJAC.
void TakeSearchRoadsOverZajac(std::span<const AccountSearchRoad> roads) {
    qz::test::EnsureApplication();
    SettlementYear y;
    Seed(y);
    NamedAccount(y, "200-05", "ZAJAC");
    NamedAccount(y, "200-050", "FILIA ZAJAC");
    TakeAccountSearchRoadsInBothWindows(y.Open(), roads, "200-01", [](TORozrach& f) {
        // The right side holds the account's own transactions: the sale on 200-01.
        const std::string at = f.Book().Account();
        EXPECT_EQ(f.Book().Transactions().RecordCount(), at == "200-01" ? 1 : 0) << at;
        return at;
    });
}

// The chart of the search roads below: 200-05 and 200-050 hold "Z" in their names,
// the account the windows are opened on does not.
const AccountSearchRoad kSearchRemovedRoads[] = {
    {"nothing found, removed by Enter", "ZZQ", "Enter", "200-01", "200-01"},
    {"nothing found, removed by a click back into the box", "ZZQ", "click", "200-01", "200-01"},
    {"nothing found, Escape, then a click back into the box", "ZZQ", "Escape click", "200-01", "200-01"},
    {"nothing found, the text deleted key by key", "ZZQ", "Backspace Backspace Backspace", "200-01", "200-01"},
    {"found, the mark never moved, then removed", "Z", "Enter click", "200-01", "200-01"},
    {"control: found, the search kept", "Z", "Enter", "200-05", "200-05"},
    {"control: the operator moves onto the account found, then removes the search", "Z", "Enter Down Up click",
     "200-05", "200-05"},
    {"control: the operator clicks the account found, then removes the search", "Z", "Escape row click", "200-05",
     "200-05"},
    {"control: the operator takes the account found by Enter, then removes the search", "Z", "Enter Enter click",
     "200-05", "200-05"},
    {"control: the account shown typed exactly, then removed", "200-01", "Enter click", "200-01", "200-01"},
    {"control: another account typed exactly, then removed", "200-05", "Enter click", "200-05", "200-05"},
};

}  // namespace

// A search that the operator removes without having chosen a row under it (it
// found nothing, or he never moved the mark) leaves the settlements editor and
// the settlement update on the account they showed before it; an account he
// chose under the search stays.
TEST(SettlementsEditor, ASearchRemovedWithNoRowChosenLeavesTheWindowOnItsAccount) {
    TakeSearchRoadsOverZajac(kSearchRemovedRoads);
}

namespace {

// Over the chart of TakeSearchRoadsOverZajac: "050" finds 200-050 alone, "QQQ" nothing.
const AccountSearchRoad kSearchKeptRoads[] = {
    {"found, the window to another program and back", "050", "away", "200-050", "200-050", "050", 1},
    {"found, a box over the window", "050", "box", "200-050", "200-050", "050", 1},
    {"found, a menu over the window", "050", "menu", "200-050", "200-050", "050", 1},
    {"found, each trip, then Enter", "050", "away box menu Enter", "200-050", "200-050", "050", 1},
    {"nothing found, the window to another program and back, a box", "QQQ", "away box", "", "200-01", "QQQ", 0},
    {"control: found, trips away, then a click back into the box", "050", "away box click", "200-01", "200-01", "",
     kAllListed},
    {"control: nothing found, trips away, then Enter", "QQQ", "away menu Enter", "200-01", "200-01", "",
     kAllListed},
};

}  // namespace

// A search in the settlements editor or the settlement update stays, and the
// window on the account it found, while the keyboard goes away from the
// window and comes back: to another program, to a box or to a menu over the
// window. The operator removes it as before (a click back into the box, Enter
// with nothing found).
TEST(SettlementsEditor, ASearchStaysWhileTheKeyboardIsAwayFromTheWindow) {
    TakeSearchRoadsOverZajac(kSearchKeptRoads);
}
