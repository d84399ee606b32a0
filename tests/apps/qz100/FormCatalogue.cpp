/*
 * Builds the program's forms one after another over a freshly started company year and passes each
 * to a visitor. A first start on a temporary folder supplies the data module and working context
 * from which the forms are made. Two tables of factories then drive two loops: the first makes
 * forms from data prepared here, the second rewrites the hand-off file before each form. Factories
 * run only when their turn comes, so the messages and dialogs a constructor raises are queued
 * inside its own factory. The main window stays open throughout, because the forms share its data.
 */
#include "FormCatalogue.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

#include "apps/qz100/QzStartupServices.h"
#include "companies/Contractors.h"
#include "companies/Partners.h"
#include "companies/PeriodDialog.h"
#include "companies/TOPaswH.h"
#include "companies/TORokTransH.h"
#include "companies/TOUstawaH.h"
#include "companies/TOUzytkH.h"
#include "companies/TW_operHO.h"
#include "core/CompanyPanelWindow.h"
#include "core/DataModule.h"
#include "core/HandOff.h"
#include "core/MainWindow.h"
#include "core/RangeDialogs.h"
#include "core/WorkingContext.h"
#include "documents/TKontaHO.h"
#include "documents/TNowyKlonHO.h"
#include "documents/TODowRR2H.h"
#include "documents/TODowRRH.h"
#include "documents/TONewKontoH.h"
#include "documents/TOPrzelNewH.h"
#include "documents/TOSzablH.h"
#include "documents/TOWybdzH.h"
#include "imports/TBankImpO.h"
#include "imports/TBankImpObrobHO.h"
#include "imports/TImpObrob1020HO.h"
#include "imports/TImport1020HO.h"
#include "imports/TOImportH.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/report/PreviewDialog.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/WindowFit.h"
#include "settlements/BudgetPlan.h"
#include "settlements/TOAnalitH.h"
#include "settlements/TOBudzet.h"
#include "settlements/TODrukMH.h"
#include "settlements/TOPrzelUSH.h"
#include "settlements/TORozrach.h"
#include "settlements/TRozrachAktualO.h"
#include "shared/ContractorRegister.h"
#include "shared/DateRangeDialog.h"
#include "shared/TImpKontrahHO.h"
#include "shared/TORokH.h"
#include "shared/TQzGUSO.h"
#include "statements/TOBilans.h"
#include "statements/TOrzis.h"
#include "taxfiles/TJPK_KR_O.h"
#include "taxfiles/TOPit5H.h"
#include "FirstStart.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"


using qz::ui::MessageKind;

namespace qz::test {

namespace {

// One row of the tables below: a label for the visitor and for failure traces, and the factory
// that makes the form. The label is mostly the class name, but differs where one class is made in
// several states, such as "TBankImpO 30" and "TBankImpO 40".
struct FormCase {
    const char* name;
    // Takes the main window because TCompanyPanel is constructed on it; the other factories ignore
    // the argument. Ownership of the new form passes to the loop that calls it.
    std::function<std::unique_ptr<QWidget>(qz::core::TfrmMain&)> make;
};

}  // namespace

// Runs the whole road in one call: environment, scripted first start, both form tables, closing
// and cleanup. It has to return void because the ASSERT macros used here leave the function with a
// plain return. The visitor gets references that are valid only during its call, since each form
// is destroyed at the end of its turn.
void VisitEveryForm(const std::function<void(QWidget& form, const char* name)>& visit) {
    EnsureApplication();
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    TempFolder folder;
    // The registry file and the program folder both lie in the temporary folder, so the start
    // finds no settings or companies of earlier runs. Both must be set before the window is
    // constructed.
    qz::os::Registry::SetFile((folder / "registry.ini").string());
    qz::os::SetProgramFolder(folder.Str());
    qz::core::ResetContext();
    qz::apps::QzStartupServices services;
    // Only the address is handed over, so services must live until the pointer is cleared at the
    // end.
    qz::core::SetStartupServices(&services);
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    // Queued before the window exists, because the login, the period dialog and the notices come
    // up while it is being constructed.
    ExpectFirstStart(messages, dialogs);
    {
        // The inner block makes the window go away before the start-up services are withdrawn
        // below it.
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        visit(window, "TfrmMain");

        // Fetched after the start, so the module and the context already stand on the opened
        // company year. The factories hold this reference and it must stay valid through both
        // loops.
        auto& dm = qz::core::AppDataModule();
        qz::shared::PeriodContext period = qz::companies::PeriodFromContext(qz::core::Ctx());
        // The request carries its own fixed year, month and today's date, so what the date dialog
        // is given does not change with the day the test runs.
        qz::shared::DateRangeRequest range;
        range.caption = "Okres";
        range.currentYearText = "2019";
        range.currentMonthText = "05";
        range.todayIso = "2019-05-15";
        qz::report::Document doc;
        doc.title = "Wydruk";
        // One blank page, so the preview has a page to lay out.
        doc.pages.emplace_back();
        qz::shared::ContractorContext contractors = qz::companies::ContractorContextFrom(qz::core::Ctx());
        qz::shared::CsvImportSetup csv;
        // The parameter folder is the temporary program folder, while the company and year folders
        // come from the context the start has filled.
        csv.paramFolder = folder.Str();
        csv.companyFolder = qz::core::Ctx().CompanyDataPath;
        csv.yearFolder = qz::core::Ctx().YearFolderPath;
        // A pointer to the data module's own table, not a copy, so the import form works on the
        // same contractors as the other forms.
        csv.contractors = &dm.cdsKlienciT;
        // The factories capture period, range, doc and dm by reference; these locals are declared
        // in the same block and outlive the loop. Nothing is constructed while the table itself is
        // being filled.
        const std::vector<FormCase> forms = {
            {"TOPaswH", [](auto&) { return std::make_unique<qz::companies::TOPaswH>(); }},
            {"TW_operHO", [](auto&) { return std::make_unique<qz::companies::TW_operHO>(); }},
            {"TOUzytkH", [](auto&) { return std::make_unique<qz::companies::TOUzytkH>(); }},
            {"TORokTransH", [](auto&) { return std::make_unique<qz::companies::TORokTransH>(); }},
            {"TOadruzH", [](auto&) { return std::make_unique<qz::companies::TOadruzH>(); }},
            {"TORokH", [&](auto&) { return std::make_unique<qz::shared::TORokH>(period); }},
            {"DateQueryDialog",
             [&](auto&) { return std::make_unique<qz::shared::DateQueryDialog>(range, "TOData_odH"); }},
            {"TQzGUSO", [](auto&) { return std::make_unique<qz::shared::TQzGUSO>(); }},
            {"TCompanyPanel", [](auto& w) { return std::make_unique<qz::core::TCompanyPanel>(w); }},
            {"TOKotaOdDo", [](auto&) { return std::make_unique<qz::core::TOKotaOdDo>(); }},
            {"TKontaHO", [&](auto&) { return std::make_unique<qz::documents::TKontaHO>(dm); }},
            {"TONewKontoH", [](auto&) { return std::make_unique<qz::documents::TONewKontoH>(); }},
            {"TOWybdzH", [&](auto&) { return std::make_unique<qz::documents::TOWybdzH>(dm); }},
            {"TOPrzelNewH", [](auto&) { return std::make_unique<qz::documents::TOPrzelNewH>(); }},
            {"TONowyH", [](auto&) { return std::make_unique<qz::documents::TONowyH>(); }},
            {"TNowyKlonHO", [&](auto&) { return std::make_unique<qz::documents::TNowyKlonHO>(dm); }},
            {"TODowRR2H", [&](auto&) { return std::make_unique<qz::documents::TODowRR2H>(dm); }},
            {"TOSzablH", [&](auto&) { return std::make_unique<qz::documents::TOSzablH>(dm); }},
            {"TODowRRH", [&](auto&) { return std::make_unique<qz::documents::TODowRRH>(dm); }},
            {"PreviewDialog", [&](auto&) { return std::make_unique<qz::report::PreviewDialog>(doc); }},
        };
        // The transfer dialog reads its hand-off file as it is made.
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Nie znaleziono zbioru Par_dll.XML");
        for (const auto& f : forms) {
            // Adds the label to any failure raised inside the visitor, which otherwise would not
            // tell which form was being looked at.
            SCOPED_TRACE(f.name);
            // Destroyed at the end of the turn, so the forms of this table do not exist side by
            // side.
            std::unique_ptr<QWidget> form = f.make(window);
            visit(*form, f.name);
        }

        // The forms of the later subsystems read the hand-off file the program
        // writes just before it opens each of them (some hand a record back in
        // it); each is measured loaded, as it opens.
        const std::filesystem::path csvFile = folder / "kontrahenci.csv";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the import form reads it. It holds a heading row and one contractor,
        // KOWAL, whose NIP is left empty.
        std::ofstream(csvFile) << "Symbol;NIP;Nazwa;Kod;Miasto;Ulica\r\nKOWAL;;Kowalski;26-600;Radom;Polna 5\r\n";
        // A second table, because its forms need the hand-off file written before each of them.
        // Several factories also queue an answer first, as the constructor that follows asks its
        // question before it returns.
        const std::vector<FormCase> loaded = {
            {"TOUstawaH", [](auto&) { return std::make_unique<qz::companies::TOUstawaH>(nullptr); }},
            {"TOFirmySzuk", [&](auto&) { return std::make_unique<qz::companies::TOFirmySzuk>(dm); }},
            {"TFirmyORAH",
             [&](auto&) {
                 // The register receives its variant, its context and its hooks from the
                 // bookkeeping side; the hooks are built on the data module, which must outlive
                 // the form.
                 return std::make_unique<qz::shared::TFirmyORAH>(qz::companies::BookkeepingContractors(), contractors,
                                                                 qz::companies::BookkeepingContractorHooks(dm));
             }},
            {"TFirmyORAH edit panel",
             [&](auto&) {
                 // Measured with the contractor's edit panel open, as after Enter on a contractor.
                 auto form = std::make_unique<qz::shared::TFirmyORAH>(
                     qz::companies::BookkeepingContractors(), contractors, qz::companies::BookkeepingContractorHooks(dm));
                 // Sets the state by hand instead of sending the key, so no contractor has to be
                 // selected. The form itself is not shown here: these calls only mark the parts as
                 // visible for when it is.
                 form->Panel->setVisible(true);
                 form->edtDopisek->setVisible(true);
                 form->ZapiszBtn->setEnabled(true);
                 return form;
             }},
            {"TFirmyBackstage", [](auto&) { return std::make_unique<qz::shared::TFirmyBackstage>(); }},
            {"TImpKontrahHO",
             [&](auto&) {
                 // The form asks for its file while it is made, so the path has to be queued
                 // before the constructor runs.
                 dialogs.ExpectOpenFile(csvFile.string());
                 return std::make_unique<qz::shared::TImpKontrahHO>(csv);
             }},
            {"TBankImpO 30", [&](auto&) { return std::make_unique<qz::imports::TBankImpO>(dm, nullptr, 30); }},
            {"TBankImpO 40", [&](auto&) { return std::make_unique<qz::imports::TBankImpO>(dm, nullptr, 40); }},
            {"TBankImpO 60", [&](auto&) { return std::make_unique<qz::imports::TBankImpO>(dm, nullptr, 60); }},
            {"TBankImpObrobHO", [&](auto&) { return std::make_unique<qz::imports::TBankImpObrobHO>(dm); }},
            {"TImport1020HO", [&](auto&) { return std::make_unique<qz::imports::TImport1020HO>(dm); }},
            {"TImpObrob1020HO", [&](auto&) { return std::make_unique<qz::imports::TImpObrob1020HO>(dm); }},
            {"TOImportH", [](auto&) { return std::make_unique<qz::imports::TOImportH>(); }},
            {"TORozrach",
             [&](auto&) {
                 messages.AnswerNo(MessageKind::InformationYesNo);  // no refresh of the settlement entries
                 // The answer above must already be queued, since the question comes up inside
                 // this constructor.
                 return std::make_unique<qz::settlements::TORozrach>(dm);
             }},
            {"TORozrach2",
             [](auto&) { return std::make_unique<qz::settlements::TORozrach2>(qz::settlements::AmountRequest{}); }},
            {"TRozrachAktualO", [&](auto&) { return std::make_unique<qz::settlements::TRozrachAktualO>(dm); }},
            {"TODrukMH", [](auto&) { return std::make_unique<qz::settlements::TODrukMH>(); }},
            {"TOAnalitH",
             [&](auto&) {
                 // The notes on the period of the analysis.
                 for (int i = 0; i < 3; ++i) messages.Expect(MessageKind::WarningOk);
                 // The three notices are matched by kind alone, so their wording is not checked
                 // here. They have to be queued before the constructor, which raises them.
                 return std::make_unique<qz::settlements::TOAnalitH>(dm);
             }},
            {"TOBudzetDoch",
             [](auto&) { return std::make_unique<qz::settlements::TOBudzet>(qz::settlements::IncomePlan()); }},
            {"TOBudzetWyd",
             [](auto&) { return std::make_unique<qz::settlements::TOBudzet>(qz::settlements::ExpensePlan()); }},
            {"TOPrzelUSH", [](auto&) { return std::make_unique<qz::settlements::TOPrzelUSH>(); }},
            {"TJPK_KR_O",
             [](auto&) {
                 // Measured with every group shown, as after "Utwórz plik" of a JPK_VAT file.
                 auto form = std::make_unique<qz::taxfiles::TJPK_KR_O>();
                 // The element type is spelled out because the parts are of different widget
                 // classes, from which a braced list could not deduce a common type.
                 for (QWidget* part : std::initializer_list<QWidget*>{
                          form->LayDanePodatnika, form->LayUtworz, form->LayWykonaj, form->LaySprzedazRaz,
                          form->LayZakupyRaz, form->LayFakturyJPK_FA, form->GridRejJPK}) {
                     // Needed for parts that start hidden: a hidden widget takes no room in its
                     // parent's layout, so the form would be measured too small.
                     part->setVisible(true);
                 }
                 // The form goes back with its parts already switched on, so the visitor sees the
                 // fullest layout.
                 return form;
             }},
            {"TOPit5H", [](auto&) { return std::make_unique<qz::taxfiles::TOPit5H>(); }},
            {"TOPit5LH", [](auto&) { return std::make_unique<qz::taxfiles::TOPit5LH>(); }},
            {"TOBilansInneZal1", [](auto&) { return std::make_unique<qz::statements::TOBilansInneZal1>(); }},
            {"TOBilansMikroZal4", [](auto&) { return std::make_unique<qz::statements::TOBilansMikroZal4>(); }},
            {"TOBilansMaleZ5", [](auto&) { return std::make_unique<qz::statements::TOBilansMaleZ5>(); }},
            {"TOBilansOPZal6", [](auto&) { return std::make_unique<qz::statements::TOBilansOPZal6>(); }},
            {"TOrzisKdr201d",
             [&](auto&) {
                 messages.AnswerNo(MessageKind::WarningYesNo);  // keep the opening amounts
                 // The question about the opening amounts comes up inside this constructor, so its
                 // answer is queued first; the next four statements follow the same pattern.
                 return std::make_unique<qz::statements::TOrzisKdr201d>();
             }},
            {"TOrzisPdr201",
             [&](auto&) {
                 messages.AnswerNo(MessageKind::WarningYesNo);  // keep the opening amounts
                 return std::make_unique<qz::statements::TOrzisPdr201>();
             }},
            {"TOrachwyn201c",
             [&](auto&) {
                 messages.AnswerNo(MessageKind::WarningYesNo);  // keep the opening amounts
                 return std::make_unique<qz::statements::TOrachwyn201c>();
             }},
            {"TOrzisMDG",
             [&](auto&) {
                 messages.AnswerNo(MessageKind::WarningYesNo);  // keep the opening amounts
                 return std::make_unique<qz::statements::TOrzisMDG>();
             }},
            {"TOrzisOND",
             [&](auto&) {
                 messages.AnswerNo(MessageKind::WarningYesNo);  // keep the opening amounts
                 return std::make_unique<qz::statements::TOrzisOND>();
             }},
            {"TOrzisZ1P",
             [](auto&) { return std::make_unique<qz::statements::TOrzisZ1P>(qz::statements::Annex::Other); }},
        };
        for (const auto& f : loaded) {
            SCOPED_TRACE(f.name);
            // Repeated in every turn, because a form may have changed the file when it handed a
            // record back. Without a new copy the next form would load what the previous one left.
            // A failed write ends the run here instead of measuring a form that has not loaded.
            ASSERT_TRUE(qz::core::WriteAddInParameters());
            std::unique_ptr<QWidget> form = f.make(window);
            // The form is visited straight after its constructor, without being shown by this
            // function; whether to show it is up to the visitor.
            visit(*form, f.name);
        }
        // Closing the main window asks a yes/no question; the No has to be waiting before close()
        // is called.
        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
    // The services object is a local of this function, so the global pointer to it is cleared
    // before it is destroyed.
    qz::core::SetStartupServices(nullptr);
    // The default locale is global to the process; the next test would otherwise inherit the
    // Polish one.
    QLocale::setDefault(QLocale::c());
}

}  // namespace qz::test
