/*
 * Connects the window's add, edit, delete and office-document actions to the document procedures
 * and builds the drop-down of group commands. The document procedures get the shared data module
 * and working context, and those that need the window back get a DocumentCommandHost built for
 * that call. Handlers that act on an existing row first let the list take the marked document and
 * stop when it reports none. Results such as NewDocument come back through the working context, so
 * the clone list handler clears that flag before the call that may set it.
 */
#include "core/NewDocumentCommands.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolButton>
#include <tuple>

#include "core/DocumentListPanel.h"
#include "core/Launcher.h"
#include "core/MainToolsCommands.h"
#include "core/MainWindow.h"
#include "core/NewDocument.h"
#include "core/Numbering.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Ribbon.h"

namespace qz::core {

namespace {

// The callbacks hold the list pointer and a reference to the frame, so a host is usable only while
// both exist; the handlers below build one for each call.
DocumentCommandHost HostOf(TfrmMain& frame) {
    DocumentCommandHost h;
    DocumentListPanel* list = InstallDocumentList(frame);
    h.clearGridFilter = [list] { list->ClearDocumentGridFilter(); };
    h.filterToMonth = [list] { list->FilterDocumentsToMonth(); };
    h.focusList = [list] { list->FocusList(); };
    h.openProgramSettings = [&frame] {
        // The settings are reached through the window's own command, so a missing or disabled
        // command makes this callback do nothing.
        QAction* a = frame.Command("Paramprogr");
        if (a && a->isEnabled()) a->trigger();
    };
    return h;
}

// A command the frame does not know counts as disabled.
bool Enabled(TfrmMain& frame, const char* name) {
    QAction* a = frame.Command(name);
    return a && a->isEnabled();
}

}  // namespace

void InstallDocumentCommands(TfrmMain& frame) {
    // The mark is kept on the frame itself; without it a second call would connect every handler
    // again and one click would run the command twice.
    if (frame.property("qzDocumentCommands").toBool()) return;
    frame.setProperty("qzDocumentCommands", true);

    auto* menu = new QMenu(&frame);
    menu->setObjectName("RibBtnNowyMenu");
    for (const RegisterGroup& g : RegisterGroups()) {
        QAction* a = frame.AddCommand(g.command, QString::fromUtf8(g.caption));
        menu->addAction(a);
        // Copied out because the handler runs long after the loop has ended.
        const int group = g.group;
        // The document takes the caption the command shows (the year's rules
        // change group 22's).
        QObject::connect(a, &QAction::triggered, &frame, [&frame, group, a] {
            // The entries are actions of their own and can be triggered without the drop-down, so
            // the state of RibBtnNowy is checked again here.
            if (!Enabled(frame, "RibBtnNowy")) return;
            NewDocumentOfGroup(group, AppDataModule(), Ctx(), HostOf(frame), a->text().toStdString());
        });
    }
    // The list of cloned documents: a document made there from a clone is opened
    // in the document form and may become the last document of the year.
    menu->addSeparator();
    QAction* clones = frame.AddCommand(
        "NowyKopiuj", QString::fromUtf8("&XX-  Lista sklonowanych dowodów - dodaj nowy dowód za wybrany miesiąc"));
    menu->addAction(clones);
    auto showClones = [&frame] {
        WorkingContext& c = Ctx();
        TDM& dm = AppDataModule();
        // Cleared first, so that a true left by an earlier command is not taken for a document
        // made in the list.
        c.NewDocument = false;
        Launch().OpenCloneList();
        if (c.NewDocument) OpenAppendedDocument(dm, c, HostOf(frame));
        InstallDocumentList(frame)->FocusList();
    };
    QObject::connect(clones, &QAction::triggered, &frame, showClones);
    KeepDisabledUnless(clones, [] { return Launch().HasCloneList(); });
    // "&KLON-": the focused posted document joins the clone list, which is then shown.
    QAction* klon = frame.AddCommand(
        "BtonNowyKlonXX", QString::fromUtf8("&KLON-  Kopiuj dane z bieżącej pozycji do listy sklonowanych dowodów"));
    menu->addAction(klon);
    // The list is shown only when the copy was accepted; a row that cannot be taken or added ends
    // the command with nothing opened.
    QObject::connect(klon, &QAction::triggered, &frame, [&frame, showClones] {
        if (!InstallDocumentList(frame)->TakeMarkedDocument()) return;
        if (AddDocumentToClones(AppDataModule(), Ctx())) showClones();
    });
    KeepDisabledUnless(klon, [] { return Launch().HasCloneList(); });

    QAction* nowy = frame.Command("RibBtnNowy");
    nowy->setText(QString::fromUtf8("&Nowy   <Ins>"));
    if (QToolButton* b = frame.Ribbon()->Button("RibBtnNowy")) {
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
    }
    // Insert and the grey "+" in the list drop the menu down.
    QObject::connect(nowy, &QAction::triggered, &frame, [&frame, menu] {
        QWidget* anchor = frame.Ribbon()->Button("RibBtnNowy");
        // The menu opens at the button's lower left corner, or at the mouse pointer when the
        // button is absent or not visible, as there is then no place to anchor it.
        menu->popup(anchor && anchor->isVisible() ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
    });

    frame.Command("RibBtnPopraw")->setText(QString::fromUtf8("&Edytuj         <Enter>"));
    QObject::connect(frame.Command("RibBtnPopraw"), &QAction::triggered, &frame, [&frame] {
        if (InstallDocumentList(frame)->TakeMarkedDocument()) OpenDocumentCommand(AppDataModule(), Ctx(), HostOf(frame));
    });
    QAction* usun = frame.Command("RibBtnUsun");
    usun->setText(QString::fromUtf8("&Usuń           <Del> "));
    usun->setToolTip(QString::fromUtf8("Usuń dokument odksięgowany"));
    QObject::connect(usun, &QAction::triggered, &frame, [&frame] {
        DocumentListPanel* list = InstallDocumentList(frame);
        if (!list->TakeMarkedDocument()) return;
        Ctx().DeleteConfirmed = false;
        DeleteDocumentCommand(AppDataModule(), Ctx(), HostOf(frame));
        // The deleted row may have been the current one, so the cursor is settled on a shown row
        // before the list gets the focus.
        list->KeepCursorOnShownRow();
        list->FocusList();
    });
    // EXCEL and WORD: a document of the Dokumenty folder opened with its application.
    if (QWidget* tab = frame.Ribbon()->findChild<QWidget*>("RibkaTabKsiegowosc")) {
        qz::ui::RibbonGroup* files = frame.Ribbon()->AddGroup(tab, "Pliki");
        for (const char* name : {"NavBarExcel", "NavBarWord"}) {
            qz::ui::RibbonCommand cmd;
            cmd.name = name;
            frame.Ribbon()->AddSmallButton(files, cmd);
        }
    }
    for (auto [name, caption, word] : {std::tuple<const char*, const char*, bool>{"NavBarExcel", "EXCEL", false},
                                       {"NavBarWord", "WORD", true}}) {
        QAction* a = frame.Command(name);
        a->setText(QString::fromUtf8(caption));
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding by its name.
        QObject::connect(a, &QAction::triggered, &frame, [&frame, word = word] {
            OpenFolderDocument(Ctx(), word);
            InstallDocumentList(frame)->FocusList();
        });
    }
    QObject::connect(frame.AddCommand("UsunKlawiszDel"), &QAction::triggered, &frame, [&frame] {
        // The key follows the state of the delete button, so disabling RibBtnUsun turns off both
        // ways of deleting.
        if (!Enabled(frame, "RibBtnUsun")) return;
        DocumentListPanel* list = InstallDocumentList(frame);
        if (!list->TakeMarkedDocument()) return;
        DeleteKeyCommand(AppDataModule(), Ctx(), HostOf(frame));
        list->KeepCursorOnShownRow();
        list->FocusList();
    });
}

}  // namespace qz::core
