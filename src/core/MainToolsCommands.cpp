#include "core/MainToolsCommands.h"

#include <functional>

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include "core/CompanyPanelWindow.h"
#include "core/DataModule.h"
#include "core/DocumentListPanel.h"
#include "core/Launcher.h"
#include "core/MainTools.h"
#include "core/MainWindow.h"
#include "core/ReportDispatcher.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skins.h"

namespace qz::core {

namespace {

qz::ui::RibbonCommand Cmd(const char* name, const char* caption) {
    qz::ui::RibbonCommand c;
    c.name = QString::fromUtf8(name);
    c.caption = QString::fromUtf8(caption);
    return c;
}

void FocusList(TfrmMain& frame) {
    if (auto* list = frame.findChild<DocumentListPanel*>()) list->FocusList();
}

}  // namespace

// The command is enabled only while `available` says the program has its form.
void KeepDisabledUnless(QAction* action, std::function<bool()> available) {
    if (!action) return;
    if (!available()) action->setEnabled(false);
    QObject::connect(action, &QAction::enabledChanged, action, [action, available](bool on) {
        if (on && !available()) action->setEnabled(false);
    });
}

void InstallMainTools(TfrmMain& frame) {
    qz::ui::Ribbon* r = frame.Ribbon();
    if (!r || r->Action("NavBarZmienFirme")) return;
    QWidget* tab = r->AddTab(QString::fromUtf8("Narzę&dzia"), "RibkaTabNarzedzia");

    auto* company = r->AddGroup(tab, "Firma");
    r->AddLargeButton(company, Cmd("NavBarZmienFirme", "Zmień Firmę <F2>"));
    QObject::connect(r->Action("NavBarZmienFirme"), &QAction::triggered, &frame, [&frame] {
        ChangeCompanyCommand(frame);
        FocusList(frame);
    });
    // The company panel's change of company or year run on the loaded company (the
    // document list's "Zmień rok księgowy dla wybranej firmy"): the panel opens on
    // it, as its own opening knows it, so the change skips the company's own lock
    // and asks the period; the panel then stays open on the company, as after its
    // button "Zmień Firmę / Rok".
    QAction* change = frame.AddCommand("ZmienUzytkownika", QString::fromUtf8("Zmień Firmę / Rok"));
    QObject::connect(change, &QAction::triggered, &frame, [&frame] {
        TCompanyPanel panel(frame, &frame);
        panel.BackstageViewPopup();
        if (panel.FocusedSymbol() == Ctx().CurrentCompanySymbol) panel.ZmienUzytkownikaExecute();
        do {
            qz::ui::Dialogs().RunModal(panel);
        } while (!panel.BackstageViewCloseUp());
        FocusList(frame);
    });

    auto* data = r->AddGroup(tab, "Dane");
    r->AddSmallButton(data, Cmd("Awaryjneindeks", "&Awaryjna reindeksacja danych"));
    r->AddSmallButton(data, Cmd("LargeBtnNarzAwaryjOdtwarzanie", "Awaryjne odtwarzanie zgubionych zapisów-administrator"));
    QObject::connect(r->Action("Awaryjneindeks"), &QAction::triggered, &frame, [&frame] {
        if (EmergencyReindex(frame) == ReindexOutcome::EndProgram) {
            // The start-up's ending error: its boxes, then the program ends.
            if (HandleApplicationException(EZakoncz())) frame.close();
            return;
        }
        FocusList(frame);
    });
    KeepDisabledUnless(r->Action("Awaryjneindeks"), [] { return Launch().HasEmergencyReindex(); });
    // The restoring of lost entries has no action in this program.
    KeepDisabledUnless(r->Action("LargeBtnNarzAwaryjOdtwarzanie"), [] { return false; });

    QAction* archive = frame.Command("LargeBtnNarzArchiwum");
    archive->setText(QString::fromUtf8("Arc&hiwum głównych baz danych"));
    QObject::connect(archive, &QAction::triggered, &frame, [&frame] {
        ArchiveCopy(frame);
        FocusList(frame);
    });
    KeepDisabledUnless(archive, [] { return Launch().HasArchiveCopy(); });

    // The settings: the ribbon button, F8 of the document list and the new
    // document's question under yearly numbering (Paramprogr).
    QAction* paramprogr = frame.AddCommand("Paramprogr", QString::fromUtf8("Ustawienia <F8>"));
    frame.addAction(paramprogr);
    for (QAction* a : {r->Action("RibBtnUstawienia"), paramprogr}) {
        if (!a) continue;
        QObject::connect(a, &QAction::triggered, &frame, [] { ShowSettingsCommand(); });
        KeepDisabledUnless(a, [] { return Launch().HasSettingsForm(); });
    }

    auto* imports = r->AddGroup(tab, "Import");
    r->AddLargeButton(imports, Cmd("Imp2FAKT", "&Import z programów"));
    QObject::connect(r->Action("Imp2FAKT"), &QAction::triggered, &frame, [&frame] {
        SuiteImport(AppDataModule().cdsNotyRejT, frame);
        FocusList(frame);
    });
    KeepDisabledUnless(r->Action("Imp2FAKT"), [] { return Launch().HasSuiteImport(); });
    auto* csv = new QMenu(tab);
    csv->setObjectName("BtnSubMenuImpCSV");
    auto csvItem = [&](const char* name, const char* caption, int group) {
        QAction* a = csv->addAction(QString::fromUtf8(caption));
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, &frame, [group, &frame] {
            if (VatCsvImport(group) != ToolOutcome::Done) return;
            // The list shows the month with the imported documents, the cursor's
            // row highlighted.
            if (auto* list = frame.findChild<DocumentListPanel*>()) list->FilterDocumentsToMonth();
            FocusList(frame);
        });
        KeepDisabledUnless(a, [] { return Launch().HasVatCsvImport(); });
    };
    csvItem("BtnSubMenuImpCSV1", "10 - SPRZEDAŻ  VAT  ", 10);
    csvItem("BtnSubMenuImpCSV2", "20 - ZAKUPY  VAT", 20);
    r->AddDropDownButton(imports, Cmd("BtnSubMenuImpCSV", "Import dokumentów z plików *.&CSV"), csv);

    auto* look = r->AddGroup(tab, QString::fromUtf8("Wygląd"));
    // The gallery puts the picked skin on and stores it; the data module then
    // applies the stored choice as it does at start-up.
    QMenu* skins = qz::ui::MakeSkinGallery(qz::ui::BookkeepingSkinSetting, tab,
                                           [](const std::string& name) { TDM::UstawSkorke(name); });
    r->AddDropDownButton(look, Cmd("SkinChooserGaleriaSkorek", "Galeria skórek"), skins);
}

}  // namespace qz::core
