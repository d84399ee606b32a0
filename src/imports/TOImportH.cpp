/*
 * Builds the suite import dialog and runs it between a save and a refresh of the data module's
 * tables. The dialog only picks a file and passes it to RunSuiteImport with the working context,
 * keeping the result in last_. Around it, RunSuiteImportWindow writes the pending changes of four
 * tables first and fetches the tables again once the dialog has closed. The order matters, since
 * the import is given the context and not the datasets in memory.
 */
#include "imports/TOImportH.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AddIns.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"

namespace qz::imports {

namespace {

// Shown to the operator as it stands, so the folder and file names given here have to agree with
// the request in ZrobImportBtnClick.
const char* kInstruction =
    "1. Kliknij w przycisk \"Importuj do programu QZ..\".\n"
    "2. W oknie wyboru zaznacz plik wybranej firmy i kliknij \"Otwórz\".\n"
    "   Pliki są domyślnie szukane w folderze ..\\RQ\\-PARAM-, w innym przypadku odszukaj je sam.\n"
    "   Pliki programu fakturującego mają nazwę: symbol firmy + \"_F_IMP.TXT\",\n"
    "   pliki programu magazynowego: symbol firmy + \"_M_IMP.TXT\".\n"
    "3. NIP w pliku musi być zgodny z NIP-em wybranej firmy, w przeciwnym razie import zostanie\n"
    "   przerwany: nie można zaimportować danych innej firmy ani innego roku obrachunkowego.\n"
    "4. Import tylko dodaje nowe dane: dokument zmieniony później w programie źródłowym należy\n"
    "   poprawić ręcznie albo odksięgować, usunąć i zaimportować ponownie.\n"
    "5. Zaimportowane dokumenty otrzymują numery 10-xxxxx-SPI, 11-xxxxx-SPK, 12-xxxxx-SPM,\n"
    "   70-xxxxx-NSI (program fakturujący) oraz 20-xxxxx-ZKP (program magazynowy),\n"
    "   gdzie xxxxx to unikalny pięcioznakowy numer programu źródłowego.\n"
    "6. Zaimportowane dokumenty są zapisane jako niezaksięgowane: należy uzupełnić ich dane księgowe.";

}  // namespace

TOImportH::TOImportH(QWidget* parent) : QDialog(parent) {
    setObjectName("TOImportH");
    const auto& c = qz::core::Ctx();
    const std::string invoicing = qz::core::SuiteProgramTitle(qz::core::SuiteProgram::Invoicing);
    setWindowTitle(QString::fromStdString(c.ProgramTitle + "  Import z programu " + invoicing +
                                          " / VAROROR za: " + c.CurrentYearText + " r.  dla : " +
                                          c.CurrentCompanySymbol));
    auto* main = new QVBoxLayout(this);
    // The literal holds Polish letters as UTF-8, hence the explicit conversion.
    Memo = new QPlainTextEdit(QString::fromUtf8(kInstruction), this);
    Memo->setReadOnly(true);
    Memo->setMinimumSize(640, 260);
    main->addWidget(Memo);
    auto* group = new QGroupBox(QString::fromStdString("Import z programów " + invoicing +
                                                       " i VAROROR"),
                                this);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(new QLabel(QString::fromUtf8("Odszukaj plik  np. WZOR_F_IMP.TXT   w folderze  ..\\ RQ \\-PARAM-"),
                             group));
    main->addWidget(group);
    auto* buttons = new QHBoxLayout;
    ZrobImportBtn = new QPushButton(QString::fromUtf8("&Importuj do programu QZ.."), this);
    ZrobImportBtn->setDefault(true);
    BitBtn1 = new QPushButton(QString::fromUtf8("&Zakończ"), this);
    buttons->addWidget(ZrobImportBtn);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    main->addLayout(buttons);
    connect(ZrobImportBtn, &QPushButton::clicked, this, &TOImportH::ZrobImportBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TOImportH::BitBtn1Click);
}

void TOImportH::ZrobImportBtnClick() {
    auto& c = qz::core::Ctx();
    qz::ui::FileDialogRequest req;
    req.fileName = "*_IMP.TXT";
    req.initialFolder = qz::os::JoinPath(c.RqRootFolder, "-PARAM-");
    req.filter = "Nazwa pliku|*_IMP.TXT";
    req.defaultExtension = "txt";
    req.mustExist = true;
    const auto path = qz::ui::Dialogs().OpenFile(req);
    // No path means that no file was chosen; last_ then keeps the result of the previous import,
    // or the empty one it began with.
    if (path) last_ = RunSuiteImport(*path, c);
    // After an import or a cancelled choice the focus rests on closing, so that Enter doesn't
    // start another import.
    BitBtn1->setFocus();
}

// Closing counts as rejection even after a successful import, so the dialog's code says nothing of
// what was imported.
void TOImportH::BitBtn1Click() { reject(); }

void RunSuiteImportWindow(qz::core::TDM& dm, QWidget* parent) {
    namespace files = qz::core::files;
    // Pairs each dataset with the file name ApplyAndReport needs; both loops below go through this
    // one list.
    const std::pair<qz::data::ClientDataSet*, const char*> sets[] = {{&dm.cdsNotyRejT, files::Register},
                                                                     {&dm.cdsNotyT, files::Entries},
                                                                     {&dm.cdsKontaT, files::Accounts},
                                                                     {&dm.cdsKlienciT, files::Contractors}};
    for (auto [ds, file] : sets)
        if (ds->Active() && ds->ChangeCount() > 0) qz::core::ApplyAndReport(*ds, file);
    {
        // The inner scope destroys the window before the tables are fetched again.
        TOImportH window(parent);
        qz::ui::Dialogs().RunModal(window);
    }
    for (auto [ds, file] : sets) {
        // A table whose changes could not be written is left alone: if the entries still hold 2
        // changes, they stay in memory and only the other open tables are refreshed.
        if (!ds->Active() || ds->ChangeCount() > 0) continue;
        try {
            // Caught for each table apart, so one failed refresh is reported and the rest are
            // still fetched.
            ds->Refresh();
        } catch (const std::exception& e) {
            qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, "Uwaga !", e.what());
        }
    }
}

}  // namespace qz::imports
