// Every window of the warehouse program leaves no Alt letter without its one
// command: no two holders shown together share a key, and every letter shown is
// answered. Each form is judged as it opens over a prepared year, on each page
// of its tabs, and in the states that show more commands (a record edited).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPushButton>
#include <QWidget>

#include "MagDocsFixture.h"
#include "shared/ContractorRegister.h"
#include "shared/DateRangeDialog.h"
#include "shared/TORokH.h"
#include "shared/TQzGUSO.h"
#include "support/AltLetters.h"
#include "warehouse/GoodsBackstage.h"
#include "warehouse/MagBackstage.h"
#include "warehouse/MagExport.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagPrintMenu.h"
#include "warehouse/TJPK_MAG_O.h"
#include "warehouse/TOAnalitM.h"
#include "warehouse/TODowRR2M.h"
#include "warehouse/TOUzytkM.h"
#include "warehouse/TKontaM2O.h"
#include "warehouse/TOMagDrukM.h"
#include "warehouse/TOMagRozlM.h"
#include "warehouse/TODowMag.h"
#include "warehouse/TOUstawaM.h"
#include "warehouse/WarehouseContractors.h"

using namespace qz::warehouse;

namespace {

using qz::test::KeyFaults;
using qz::test::NoteKeyFaults;

class MagWindowKeys : public qz::test::MagDocsFixture {};

// One collection gathers the faults of the main window and of each form in turn and is compared
// once at the end, so a fault in an early window does not keep the later ones from being judged.
TEST_F(MagWindowKeys, NoFormLeavesALetterWithoutItsOneCommand) {
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    InstallWarehouseTools(window);
    AddHeader("20-03-00001-ZKP", "2019-03-10", NextNrlp(), 1, 0);
    qz::test::QuietUi quiet;  // the forms' notes as they open are not judged here
    KeyFaults faults;
    NoteKeyFaults(window, "TfrmMain", faults);

    // This is a reference to state shared by the whole test: what one entry of the list sets in it
    // is not put back here and is still in place for the entries after it.
    auto& c = qz::warehouse::Mag();
    qz::shared::PeriodContext period;
    qz::shared::DateRangeRequest range;
    // The texts agree with the year opened above, month 3 of 2019, and with a day inside that
    // month.
    range.caption = "Okres";
    range.currentYearText = "2019";
    range.currentMonthText = "03";
    range.todayIso = "2019-03-15";
    qz::shared::ContractorContext contractors = ContractorContextFromMag();
    // The list holds factories, not forms, so an entry's settings are made just before its own
    // form is built. Those that capture do so by reference, so the window, period, range and
    // contractors must outlive the loop.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> forms = {
        {"TKontaM2O", [] { return std::make_unique<TKontaM2O>(); }},
        {"TKontaMBackstage", [] { return std::make_unique<TKontaMBackstage>("CEGLA", "Cegła"); }},
        {"TODowMag",
         [&] {
             // These are set before the constructor runs, so the form finds a document chosen as
             // it is built; the group code 20 matches the start of the number.
             c.CurrentDocumentNumber = "20-03-00001-ZKP";
             c.DocumentGroupCode = 20;
             c.DocumentDate = c.DocumentVatDate = "2019-03-10";
             c.EditMode = true;
             c.NewDocument = false;
             return std::make_unique<TODowMag>();
         }},
        {"TJPK_MAG_O", [] { return std::make_unique<TJPK_MAG_O>(); }},
        {"TOMagDrukM", [] { return std::make_unique<TOMagDrukM>(); }},
        {"TOMagRozlM", [] { return std::make_unique<TOMagRozlM>(); }},
        {"TOUstawaM", [] { return std::make_unique<TOUstawaM>(); }},
        {"TOEksportM", [] { return std::make_unique<TOEksportM>(); }},
        {"TOWybdzM", [] { return std::make_unique<TOWybdzM>(); }},
        {"TMagBackstage", [&] { return std::make_unique<TMagBackstage>(window); }},
        {"TFirmyM",
         [&] {
             return std::make_unique<qz::shared::TFirmyORAH>(WarehouseContractors(), contractors,
                                                             WarehouseContractorHooks());
         }},
        {"TORokH", [&] { return std::make_unique<qz::shared::TORokM>(period); }},
        {"TDataQueryDlgM", [&] { return std::make_unique<qz::shared::DateQueryDialog>(range, "TDataQueryDlgM"); }},
        {"TOAnalitM", [] { return std::make_unique<TOAnalitM>(); }},
        {"TOAnalitM at once",
         [&] {
             // The flag is not cleared here, so this entry has to stay after the plain TOAnalitM
             // one, which would otherwise open with it set too.
             c.RunAnalysisAtOnce = true;  // as the year's closing opens it: the range is fixed
             return std::make_unique<TOAnalitM>();
         }},
        {"TODowRR2M", [] { return std::make_unique<TODowRR2M>(); }},
        {"TOUzytkM", [] { return std::make_unique<TOUzytkM>(); }},
        {"TMagGUSO", [] { return std::make_unique<qz::shared::TMagGUSO>(); }},
    };
    for (const auto& [name, make] : forms) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> form = make();
        // Each form is noted first as it opens. The three classes cast to below are then noted
        // again under a second name, such as "TKontaM2O editing", so a fault tells which state it
        // belongs to.
        NoteKeyFaults(*form, name, faults);
        if (auto* catalogue = qobject_cast<TKontaM2O*>(form.get())) {
            catalogue->EdytujClick();
            NoteKeyFaults(*form, std::string(name) + " editing", faults);
        } else if (auto* backstage = qobject_cast<TMagBackstage*>(form.get())) {
            // Qt ignores click() on a disabled button, so the second pass sees the editing state
            // only if this button is enabled when the form opens.
            backstage->EdytujBtn->click();
            NoteKeyFaults(*form, std::string(name) + " editing", faults);
        } else if (auto* register_ = qobject_cast<qz::shared::TFirmyORAH*>(form.get())) {
            // The editing state is set directly on the widgets, with no edit command run.
            register_->Panel->setVisible(true);
            register_->ZapiszBtn->setEnabled(true);
            NoteKeyFaults(*form, std::string(name) + " editing", faults);
        }
    }
    EXPECT_EQ(faults, KeyFaults{});
}

}  // namespace
