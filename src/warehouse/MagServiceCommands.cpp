#include "warehouse/MagServiceCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "platform/ui/Application.h"
#include "warehouse/MagBackstage.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagPrintMenu.h"
#include "warehouse/TOMagRozlM.h"
#include "warehouse/WarehouseContractors.h"

namespace qz::warehouse {

void ProvideServiceCommands(TfrmMain& w) {
    // After the contractors the list is back on the month, on the document marked
    // before (or on the month's last one when that is not there).
    if (QAction* a = w.ProvideCommand("BtnKontrahenci", [&w] {
            qz::data::ClientDataSet& h = AppDataModule().cdsKPRnagT;
            const std::string marked = h.Active() && !h.IsEmpty() ? h.FieldByName("DOWOD").AsString() : "";
            if (!RunWarehouseContractors(&w)) return;
            ShowCurrentMonthDocuments();
            if (!marked.empty() && h.Active()) h.Locate("DOWOD", {qz::db::Value(marked)});
        }))
        a->setShortcut(Qt::Key_F3);
    // The application button: the backstage view with its tab "OBSŁUGA Varororu".
    auto* backstage = new QAction(QString::fromUtf8("OBSŁUGA &Varororu"), &w);
    backstage->setObjectName("BackstageView");
    QObject::connect(backstage, &QAction::triggered, &w,
                     [&w] { qz::ui::GuardedRun([&w] { RunWarehouseBackstage(w, &w); }); });
    w.addAction(backstage);
    QToolBar* bar = w.findChild<QToolBar*>("RibbonDokumenty");
    if (bar) bar->insertAction(bar->actions().isEmpty() ? nullptr : bar->actions().first(), backstage);
    ProvidePrintMenu(w);
}

QAction* AddMaterialSettlementItem(QMenu& menu, TfrmMain& w) {
    QAction* a = menu.addAction(QString::fromUtf8("&200  Rozliczenie materiałowe - Od..Do"));
    a->setObjectName("Wydruk200");
    QObject::connect(a, &QAction::triggered, &w, [&w] { qz::ui::GuardedRun([&w] { RunMaterialSettlement(&w); }); });
    return a;
}

}  // namespace qz::warehouse
