// A bookkeeper's road with the keyboard alone: the first start's password and
// login, the period, the main window standing in the document list, Insert and
// the register's key for a new purchase, its header by Enter and an entry typed
// with the account mask's help.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTableView>
#include <QTreeView>

#include "companies/TOPaswH.h"
#include "companies/TW_operHO.h"
#include "core/DataModule.h"
#include "core/DocumentNumberDialog.h"
#include "core/MainWindow.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Text.h"
#include "platform/report/Report.h"
#include "shared/TORokH.h"
#include "MainWindowRoad.h"
#include "support/ScriptedUi.h"

using qz::ui::MessageKind;

namespace {

QWidget* Focused() { return QApplication::focusWidget(); }
std::string FocusName() { return Focused() ? Focused()->objectName().toStdString() : std::string("(none)"); }

}  // namespace

// Qt's own entry for a key press to reach the shortcut map first (accelerators
// such as Alt+Z of "&Zapisz"), as a key from the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

// One key, pressed and released where the keyboard is: an open menu, else the
// focused widget; a shortcut the key stands for acts instead.
void Key(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : Focused();
    ASSERT_TRUE(target) << "no widget takes the key";
    static ulong stamp = 0;
    const bool shortcut = qt_sendShortcutOverrideEvent(target, ++stamp, key, mods, text, false, 1);
    if (shortcut) {
        // A button's accelerator clicks it a moment later, as a pressed and
        // released button does.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 250) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return;
    }
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QWidget* now = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : Focused();
    if (now) {
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(now, &release);
    }
    QApplication::processEvents();
}
void Enter() { Key(Qt::Key_Return, QStringLiteral("\r")); }
void Type(const QString& text) {
    for (QChar c : text) Key(Qt::Key(c.toUpper().unicode()), QString(c));
}
void ShowActive(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
}

class KeyboardRoad : public qz::test::MainWindowRoad {};

TEST_F(KeyboardRoad, FirstStartToAPurchaseEntryByKeys) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    // The first start: the administrator sets a password, then logs in with it.
    dialogs.ExpectForm("qz::companies::TOPaswH", [](QDialog& dlg) {
        ShowActive(dlg);   // its show opens the password dialog first
        EXPECT_EQ(FocusName(), "Password");
        Type("tajne1");
        Enter();
        return dlg.result();
    });
    dialogs.ExpectForm("qz::companies::TW_operHO", [](QDialog& dlg) {
        ShowActive(dlg);
        for (int i = 0; i < 6 && dlg.isVisible(); ++i) {
            if (auto* edit = qobject_cast<QLineEdit*>(Focused()); edit && edit->text().isEmpty()) Type("tajne1");
            Enter();
        }
        EXPECT_FALSE(dlg.isVisible()) << "the password dialog closes from the keyboard; focus on " << FocusName();
        return dlg.result();
    });
    dialogs.ExpectForm("qz::shared::TORokH", [](QDialog& dlg) {
        ShowActive(dlg);
        for (int i = 0; i < 4 && dlg.isVisible(); ++i) Enter();
        EXPECT_FALSE(dlg.isVisible()) << "the period is taken by Enter; focus on " << FocusName();
        return dlg.result();
    });
    messages.ExpectContaining(MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
    messages.ExpectContaining(MessageKind::WarningOk, "Program wczyta domyślną firmę");
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    EXPECT_EQ(qz::core::Ctx().OperatorCode, "00");
    ShowActive(window);
    // The keyboard starts in the document list's grid, where Insert and Enter act.
    EXPECT_TRUE(qobject_cast<QTreeView*>(Focused())) << FocusName();
    dialogs.ExpectForm("qz::documents::TODowRR2H", [](QDialog& dlg) {
        ShowActive(dlg);
        for (int i = 0; i < 6 && dlg.isVisible(); ++i) {
            Enter();
        }
        EXPECT_FALSE(dlg.isVisible()) << "the number is taken by Enter; focus on " << FocusName();
        return dlg.result();
    });
    dialogs.ExpectForm("qz::documents::TODowRRH", [&](QDialog& dlg) -> int {
        auto& form = dynamic_cast<qz::documents::TODowRRH&>(dlg);
        ShowActive(dlg);
        EXPECT_EQ(FocusName(), "cxMaskEdit1");
        // The form activated again (another window came up and went): the day
        // is selected on its return, so the typed day replaces it.
        auto* day = form.cxMaskEdit1;
        ShowActive(window);
        ShowActive(dlg);
        EXPECT_EQ(Focused(), day);
        Type("15");
        EXPECT_EQ(day->text().toStdString(), "15");
        Enter();   // booking day
        Enter();   // payment date
        Enter();   // VAT date
        EXPECT_EQ(FocusName(), "edtSymbKl");
        // The contractor is picked from the drop-down as its symbol is typed.
        Type("domy");
        EXPECT_TRUE(form.edtSymbKlList && form.edtSymbKlList->isVisible()) << "the list drops down while typing";
        Enter();
        EXPECT_EQ(form.edtSymbKl->text().toStdString(), "DOMYSLNY");
        EXPECT_EQ(FocusName(), "cxDBDFAKTZ");
        Type("FV 1/01");
        Enter();
        // The nets at 23 % and 8 %, then their VAT amounts, by Enter alone.
        EXPECT_EQ(FocusName(), "cxDBNetto22");
        Type("1000,00");
        Enter();
        EXPECT_EQ(FocusName(), "cxDBNetto07");
        Type("500,00");
        std::vector<std::string> path;
        for (int i = 0; i < 6 && FocusName() != "cxDBVat22"; ++i) {
            Enter();
            path.push_back(FocusName());
        }
        EXPECT_EQ(path, (std::vector<std::string>{"cxDBNetto05", "cxDBNetto03", "cxDBNetto00", "cxDBNetto00Zw",
                                                  "cxDBVat22"}));
        EXPECT_EQ(form.cxDBVat22->text().toStdString(), "230,00");
        Enter();
        EXPECT_EQ(FocusName(), "cxDBVat07");
        EXPECT_EQ(form.VatEdits[1]->text().toStdString(), "40,00");
        EXPECT_EQ(form.cxDBNetto22->text().toStdString(), "1 000,00") << "the nets stay as typed";
        for (int i = 0; i < 8 && FocusName() != "CBWinien"; ++i) Enter();
        EXPECT_EQ(FocusName(), "CBWinien");
        Type("22301");
        EXPECT_EQ(form.CBWinien->text().toStdString(), "223-01") << "the mask aid inserts the dash";
        Enter();
        EXPECT_EQ(FocusName(), "CBMa");
        Type("201");
        Enter();
        EXPECT_EQ(FocusName(), "cxEKWOTA");
        Type("1770,00");
        EXPECT_EQ(form.cxEKWOTA->text().toStdString(), "1770,00") << "the comma is typed as it is";
        Enter();
        EXPECT_EQ(FocusName(), "cxGridNoty") << "the amount hands over to the entry's description";
        // Alt+Z is "&Zapisz": the document is saved and the form closes. The
        // whole gross amount on the input-VAT account is reported, and posted.
        messages.ExpectContaining(MessageKind::WarningOk, "Zapisy związane z VAT różnią się");
        Key(Qt::Key_Z, QStringLiteral("z"), Qt::AltModifier);
        EXPECT_FALSE(dlg.isVisible()) << "Alt+Z saves and closes; focus on " << FocusName();
        return dlg.result();
    });
    Key(Qt::Key_Insert);
    EXPECT_TRUE(QApplication::activePopupWidget()) << "Insert drops the list of registers down";
    messages.ExpectContaining(MessageKind::WarningYesNo, "Otworzyć nowy miesiąc i dodać nowy dowód", true);
    Key(Qt::Key_2, "2");

    // The saved purchase: its sum in the list, the account's balance in the chart.
    auto& dm = qz::core::AppDataModule();
    ASSERT_TRUE(dm.cdsNotyRejT.Active());
    ASSERT_FALSE(dm.cdsNotyRejT.IsEmpty());
    dm.cdsNotyRejT.Last();
    EXPECT_EQ(qz::os::FormatAmount(dm.cdsNotyRejT.FieldByName("SUMAD").AsFloat()), "1 770,00");
    const std::string number = dm.cdsNotyRejT.FieldByName("DOWOD").AsString();
    {
        qz::data::DataSetModel chart(&dm.cdsKontaT);
        chart.SetColumns({"SYMBOL", "STANWN"});
        ASSERT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {qz::db::Value(std::string("223-01"))}));
        const QModelIndex balance = chart.index(dm.cdsKontaT.RecNo() - 1, 1);
        EXPECT_EQ(chart.data(balance, Qt::DisplayRole).toString().toStdString(), "1 770,00");
    }

    // "Wydruki" by its Alt letter, the journals' group by its letter, the month's
    // journal by its own: the purchase is printed with its whole number.
    ShowActive(window);
    EXPECT_TRUE(qobject_cast<QTreeView*>(Focused())) << "back in the document list; focus on " << FocusName();
    std::vector<qz::report::Document> shown;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    Key(Qt::Key_W, QStringLiteral("w"), Qt::AltModifier);
    auto* prints = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(prints) << "Alt+W opens the printouts";
    EXPECT_EQ(prints->objectName().toStdString(), "PopupWydruki");
    EXPECT_LE(prints->sizeHint().height(), 768);
    EXPECT_LE(prints->sizeHint().width(), 1366);
    Key(Qt::Key_D, QStringLiteral("d"));
    ASSERT_TRUE(QApplication::activePopupWidget());
    EXPECT_NE(QApplication::activePopupWidget(), prints) << "D opens the journals";
    messages.ExpectContaining(MessageKind::InformationYesNo, "TAK -dziennik z liczbą porządkową", false);
    Key(Qt::Key_M, QStringLiteral("m"));
    qz::report::Report::SetPreviewHook({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].pages.at(0).Dump().find(number), std::string::npos) << shown[0].pages.at(0).Dump();

    // The contractor register by F3 and closed by Esc: the list takes the focus
    // back, and Insert drops the registers down at once.
    ShowActive(window);
    bool registerShown = false;
    dialogs.ExpectForm("FirmyORAH", [&](QDialog& d) {
        ShowActive(d);
        registerShown = true;
        Key(Qt::Key_Escape);
        if (d.isVisible()) d.reject();
        return d.result();
    });
    Key(Qt::Key_F3);
    ASSERT_TRUE(registerShown);
    QApplication::processEvents();
    ShowActive(window);
    EXPECT_TRUE(qobject_cast<QTreeView*>(Focused())) << "the list has the focus back; focus on " << FocusName();
    Key(Qt::Key_Insert);
    EXPECT_TRUE(QApplication::activePopupWidget()) << "Insert acts in the list after the register closed";
    // The second document's number dialog starts where the first one's did, so
    // the habitual two Enters land the same way.
    dialogs.ExpectForm("qz::documents::TODowRR2H", [](QDialog& dlg) {
        ShowActive(dlg);
        auto& numbers = dynamic_cast<qz::core::DocumentNumberDialog&>(dlg);
        EXPECT_EQ(Focused(), numbers.Numer) << "focus on " << FocusName();
        dlg.reject();
        return dlg.result();
    });
    if (QApplication::activePopupWidget()) Key(Qt::Key_2, "2");
    ShowActive(window);

    // Alt+Z is "&Zakończ QZ100" alone (the year closing has a letter of its own):
    // it asks at once and the program ends.
    messages.ExpectContaining(MessageKind::InformationYesNo, "Czy chcesz zakończyć pracę programu", true);
    messages.AnswerNo(MessageKind::InformationYesNo);
    Key(Qt::Key_Z, QStringLiteral("z"), Qt::AltModifier);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
