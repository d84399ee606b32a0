#include "FirstStart.h"

#include <QDialog>
#include <QPushButton>

#include "core/WorkingContext.h"
#include "shared/DateRange.h"
#include "shared/TORokH.h"

namespace qz::test {

void ExpectFirstStart(ScriptedMessages& messages, ScriptedDialogs& dialogs) {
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
    messages.ExpectContaining(qz::ui::MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "Program wczyta domyślną firmę");
}

std::string TypedDate(int year, int month, int day) {
    const auto& c = qz::core::Ctx();
    return qz::shared::DisplayDate(year, month, day, {c.DateOrderIsYmd, c.DateSeparator});
}

}  // namespace qz::test
