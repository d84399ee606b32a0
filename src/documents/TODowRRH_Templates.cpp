// The document form's "&Szablon" button: the posting templates of the register
// write their lines into a new sales or purchase document that has no amount yet.
#include <QPushButton>
#include <QTableView>
#include <cmath>

#include "core/Launcher.h"
#include "core/WorkingContext.h"
#include "documents/DocumentRules.h"
#include "documents/TODowRRH.h"

namespace qz::documents {

void TODowRRH::BtnSzablClick() {
    if (!BtnSzabl || !BtnSzabl->isEnabled()) return;
    auto& c = qz::core::Ctx();
    c.TemplatesFromDocument = true;
    KeyDownSeen = false;
    const int g = c.DocumentGroupCode;
    const bool sales = IsSalesGroup(g);
    if (!sales && !IsPurchaseGroup(g)) return;
    // A template only fills a document that has at most its first, still empty entry.
    auto& en = data_.entries;
    const double amount = en.IsEmpty() ? 0.0 : en.FieldByName("KWOTA").AsFloat();
    if (std::fabs(amount) >= 0.005 || c.EntryLineCounter > 1) return;
    c.SettlementPrefix = sales ? c.ReceivablesAccount : c.PayablesAccount;
    c.DialogConfirmed = false;
    if (qz::core::Launch().OpenPostingTemplates() && c.DialogConfirmed) RefreshDocumentSums();
    cxGridNoty->setFocus();
}

}  // namespace qz::documents
