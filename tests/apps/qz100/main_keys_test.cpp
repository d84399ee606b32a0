// The main window's Alt letters: on every ribbon page no two commands shown
// together share a letter, and the letter of each command runs it at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include "core/MainWindow.h"
#include "core/WorkingContext.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/WindowAccelerators.h"
#include "FirstStart.h"
#include "MainWindowRoad.h"
#include "support/ScriptedUi.h"

using qz::ui::MessageKind;

// Qt's own entry for a key press to reach the shortcut map first, as a key from
// the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

class MainKeys : public qz::test::MainWindowRoad {};

// Alt+letter where the keyboard is; a button's letter clicks it a moment later.
void AltKey(Qt::Key key, const char* letter) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target) << "no widget has the keyboard";
    static ulong stamp = 0;
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(target, ++stamp, key, Qt::AltModifier, letter, false, 1))
        << "Alt+" << letter << " stands for nothing";
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 250) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

TEST_F(MainKeys, EachLetterIsOneCommandsAndRunsIt) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectFirstStart(messages, dialogs);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();

    // Every page of the ribbon, and the analysis view that hides them.
    QTabWidget* pages = window.Ribbon()->Tabs();
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_EQ(qz::ui::AcceleratorFaults(window), std::vector<std::string>{}) << pages->tabText(i).toStdString();
    }
    auto* analysis = window.findChild<QCheckBox*>("cxCheckBox1");
    ASSERT_TRUE(analysis);
    analysis->click();
    EXPECT_EQ(qz::ui::AcceleratorFaults(window), std::vector<std::string>{}) << "analysis view";
    analysis->click();
    pages->setCurrentIndex(0);
    QApplication::processEvents();

    // Each command runs from its letter: the form or question it opens is shown.
    int ran = 0;
    auto counted = [&](const char* name) {
        QAction* a = window.Ribbon()->Action(name);
        EXPECT_TRUE(a) << name;
        if (a) QObject::connect(a, &QAction::triggered, &window, [&ran] { ++ran; });
    };
    auto reject = [](QDialog& d) {
        d.reject();
        return d.result();
    };
    struct Command {
        const char* name;
        Qt::Key key;
        const char* letter;
        const char* form;      // the form it opens, cancelled; nullptr: its question, answered No
        const char* question;  // the question it asks when it opens no form
    };
    const Command commands[] = {
        {"RibBtnZakoncz", Qt::Key_Z, "z", nullptr, "Czy chcesz zakończyć pracę programu"},
        {"dxBarLargeButtonOpcjeZamknijRok", Qt::Key_B, "b", "qz::shared::TDataQueryDlgH", nullptr},
        {"dxBarLargeButtonOpcjeJPK_SprzZak", Qt::Key_J, "j", "qz::shared::TDataQueryDlgH", nullptr},
        {"RibBtnUstawienia", Qt::Key_I, "i", "qz::companies::TOUstawaH", nullptr},
        {"LargeBtnNarzArchiwum", Qt::Key_H, "h", nullptr, "Czy chcesz wykonać archiwizowanie głównych baz danych"},
    };
    for (const Command& k : commands) {
        SCOPED_TRACE(k.name);
        counted(k.name);
        if (k.form) dialogs.ExpectForm(k.form, reject);
        else messages.ExpectContaining(MessageKind::InformationYesNo, k.question, false);
        ran = 0;
        AltKey(k.key, k.letter);
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(window.isVisible());
        QApplication::setActiveWindow(&window);
    }

    // "Firma", the application button, on every page.
    dialogs.ExpectForm("BackstageView", reject);
    AltKey(Qt::Key_F, "f");
    QApplication::setActiveWindow(&window);

    // "Import z programów" of the tools' page, after that page's own letter.
    AltKey(Qt::Key_D, "d");
    ASSERT_EQ(pages->currentIndex(), pages->count() - 1) << "Alt+D opens the tools' page";
    counted("Imp2FAKT");
    ran = 0;
    dialogs.ExpectForm("qz::imports::TOImportH", reject);
    AltKey(Qt::Key_I, "i");
    EXPECT_EQ(ran, 1);

    // "Import dokumentów z plików *.CSV" opens its list of registers by its letter.
    QApplication::setActiveWindow(&window);
    AltKey(Qt::Key_D, "d");
    std::string opened;
    QTimer::singleShot(100, &window, [&opened] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            opened = menu->objectName().toStdString();
            menu->close();
        }
    });
    AltKey(Qt::Key_C, "c");
    EXPECT_EQ(opened, "BtnSubMenuImpCSV");
}
