// Every top-level form and dialog of the bookkeeping program fits a 1366x768
// screen: its minimum size and the size it opens at lie within it. The forms
// are made over a company year opened by a real first start.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QDialog>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>

#include "apps/qz100/QzStartupServices.h"
#include "companies/Partners.h"
#include "companies/PeriodDialog.h"
#include "companies/TOPaswH.h"
#include "companies/TORokTransH.h"
#include "companies/TOUzytkH.h"
#include "companies/TW_operHO.h"
#include "core/CompanyPanelWindow.h"
#include "core/DataModule.h"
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
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/report/PreviewDialog.h"
#include "platform/ui/WindowFit.h"
#include "shared/DateRangeDialog.h"
#include "shared/TORokH.h"
#include "shared/TQzGUSO.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using qz::ui::MessageKind;

namespace {

const QSize kScreen(1366, 768);

struct FormCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(qz::core::TfrmMain&)> make;
};

void ExpectFits(QWidget& w, const char* name) {
    w.ensurePolished();
    const QSize minimum = w.minimumSizeHint().expandedTo(w.minimumSize());
    EXPECT_LE(minimum.width(), kScreen.width()) << name << " minimum width";
    EXPECT_LE(minimum.height(), kScreen.height()) << name << " minimum height";
    const QSize opening = qz::ui::OpeningSize(&w, kScreen);
    EXPECT_LE(opening.width(), kScreen.width()) << name;
    EXPECT_LE(opening.height(), kScreen.height()) << name;
    EXPECT_GE(opening.width(), minimum.width()) << name << " opens narrower than it can be";
    EXPECT_GE(opening.height(), minimum.height()) << name;
    // A window that holds a grid opens large enough to show rows.
    if (w.findChild<QAbstractItemView*>()) { EXPECT_GE(opening.height(), 480) << name; }
}

TEST(WindowFit, EveryFormFitsA1366x768Screen) {
    qz::test::EnsureApplication();
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    qz::test::TempFolder folder;
    qz::os::Registry::SetFile((folder / "registry.ini").string());
    qz::os::SetProgramFolder(folder.Str());
    qz::core::ResetContext();
    qz::apps::QzStartupServices services;
    qz::core::SetStartupServices(&services);
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("qz::companies::TOPaswH", [](QDialog& dlg) {
        qz::core::Ctx().OperatorCode = "00";
        dlg.accept();
        return 1;
    });
    dialogs.ExpectForm("qz::shared::TORokH", [](QDialog& dlg) {
        auto& r = dynamic_cast<qz::shared::TORokH&>(dlg);
        r.OKBtn->click();
        return r.result();
    });
    messages.ExpectContaining(MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
    messages.ExpectContaining(MessageKind::WarningOk, "Program wczyta domyślną firmę");
    {
        qz::core::TfrmMain window;
        ASSERT_FALSE(window.TerminationRequested());
        ExpectFits(window, "TfrmMain");

        auto& dm = qz::core::AppDataModule();
        qz::shared::PeriodContext period = qz::companies::PeriodFromContext(qz::core::Ctx());
        qz::shared::DateRangeRequest range;
        range.caption = "Okres";
        range.currentYearText = "2019";
        range.currentMonthText = "05";
        range.todayIso = "2019-05-15";
        qz::report::Document doc;
        doc.title = "Wydruk";
        doc.pages.emplace_back();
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
            SCOPED_TRACE(f.name);
            std::unique_ptr<QWidget> form = f.make(window);
            ExpectFits(*form, f.name);
        }
        messages.AnswerNo(MessageKind::InformationYesNo);
        window.close();
    }
    qz::core::SetStartupServices(nullptr);
    QLocale::setDefault(QLocale::c());
}

}  // namespace
