// The document form's entry editors: the debit and credit account fields with the
// mask typing aid, the check of a typed account and the chart of accounts for a
// missing one, the settlement-account side rule, the locks of entries taken into
// the settlements, and the amount with its two-decimals check. The rules are in
// Entries.h and AccountMasks.h.
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QTableView>
#include <QGroupBox>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "documents/AccountMasks.h"
#include "documents/Entries.h"
#include "documents/TKontaHO.h"
#include "documents/TODowRRH.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::db::Value;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Calls the form's enter and exit handlers of the entry editors.
class EntryFocus : public QObject {
public:
    EntryFocus(TODowRRH& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::FocusIn && type != QEvent::FocusOut) return false;
        if (watched->property("qzBusy").toBool()) return false;
        watched->setProperty("qzBusy", true);
        const bool in = type == QEvent::FocusIn;
        if (watched == form_.CBWinien) {
            if (in) form_.CBWinienEnter();
            else if (form_.EntryAccountsEditable) form_.EWNExit();
        } else if (watched == form_.CBMa) {
            if (in) form_.CBMaEnter();
            else if (form_.EntryAccountsEditable) form_.EMAExit();
        } else if (watched == form_.cxEKWOTA) {
            if (in) form_.cxEKWOTAEnter();
            else form_.cxEKWOTAExit();
        }
        watched->setProperty("qzBusy", false);
        return false;
    }

private:
    TODowRRH& form_;
};

std::optional<double> TypedAmount(const QString& text) { return qz::os::ParseAmount(text.toStdString()); }

}  // namespace

void TODowRRH::BuildEntryEditors() {
    CBWinien = new QLineEdit;
    CBWinien->setObjectName("CBWinien");
    CBWinien->setMaxLength(20);
    CBMa = new QLineEdit;
    CBMa->setObjectName("CBMa");
    CBMa->setMaxLength(20);
    cxEKWOTA = new QLineEdit;
    cxEKWOTA->setObjectName("cxEKWOTA");
    if (LabEdycja && LabEdycja->layout()) {
        LabEdycja->layout()->addWidget(CBWinien);
        LabEdycja->layout()->addWidget(CBMa);
        LabEdycja->layout()->addWidget(cxEKWOTA);
    }
    auto* focus = new EntryFocus(*this);
    for (QLineEdit* e : {CBWinien, CBMa, cxEKWOTA}) e->installEventFilter(focus);
    connect(CBWinien, &QLineEdit::textEdited, this, [this] { FormatAccountField(CBWinien); });
    connect(CBMa, &QLineEdit::textEdited, this, [this] { FormatAccountField(CBMa); });
}

void TODowRRH::FormatAccountField(QLineEdit* field) {
    const std::string text = S(field->text());
    // The year's folder: the context names it only after some commands set it.
    const auto& c = Ctx();
    const std::string year =
        c.YearFolderPath.empty() ? qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText) : c.YearFolderPath;
    const std::string shown = FormatAccountMaskInput(text, MaskGroups::Load(year), KeptMaskNumber);
    if (shown != text) {
        field->setText(Q(shown));
        field->setCursorPosition(field->text().size());
    }
}

void TODowRRH::CBWinienEnter() {
    KeyDownSeen = false;
    CBMaEnter();
}

void TODowRRH::CBMaEnter() {
    QLineEdit* field = CBWinien && CBWinien->hasFocus() ? CBWinien : CBMa;
    auto& entries = data_.entries;
    if (!entries.Active() || entries.IsEmpty()) return;
    if (EntryAccountsLocked(entries.FieldByName("NRTRANS").Value())) {
        EntryAccountsEditable = false;
        if (cxGridNoty) cxGridNoty->setFocus();
        ShowMessages({SettlementLockWarning()});
        return;
    }
    EntryAccountsEditable = true;
    field->setText(Q(entries.FieldByName(field == CBWinien ? "KONTO1" : "KONTO2").AsString()));
    Ctx().EntryAccountInput = S(field->text());
    field->setCursorPosition(field->text().size());
}

void TODowRRH::PickAccountFromChart(QLineEdit* field) {
    auto& c = Ctx();
    auto& entries = data_.entries;
    const std::string before =
        entries.Active() && !entries.IsEmpty()
            ? entries.FieldByName(field == CBWinien ? "KONTO1" : "KONTO2").AsString()
            : std::string();
    c.SelectedAccountSymbol = qz::core::RemoveSpaces(S(field->text()));
    auto& accounts = dm_.cdsKontaT;
    const TypedAccount typed = CheckTypedAccount(c.SelectedAccountSymbol, [&](const std::string& symbol) {
        accounts.SetIndexFieldNames("SYMBOL");
        return accounts.Locate("SYMBOL", {Value(symbol)}, {true, false});
    });
    switch (typed.kind) {
        case TypedAccountKind::TooShort:
            c.SelectedAccountSymbol.clear();
            field->clear();
            return;
        case TypedAccountKind::NotNumeric: c.SelectedAccountSymbol.clear(); break;
        case TypedAccountKind::Found: break;
        case TypedAccountKind::Missing: {
            c.ListCaller = 1;
            c.DataEventsEnabled = false;
            c.DialogConfirmed = false;
            {
                TKontaHO chart(dm_, this);
                qz::ui::Dialogs().RunModal(chart);
            }
            c.SelectedAccountSymbol = AccountAfterChart(c.DialogConfirmed, c.SelectedAccountSymbol, before);
            if (accounts.Active() && accounts.ChangeCount() > 0) {
                const auto r = accounts.ApplyUpdates(-1);
                for (const auto& e : r.errors) ShowMessages({{qz::ui::MessageKind::Error, "Uwaga !", e.message}});
            }
            break;
        }
    }
    field->setText(Q(c.SelectedAccountSymbol));
}

namespace {

// Writes one side of the current entry; a second settlement account is refused by
// the dataset's check and the side is emptied instead, without a message.
void WriteSide(qz::data::ClientDataSet& entries, const char* field, const std::string& symbol) {
    if (entries.State() == qz::data::DataSetState::Browse) entries.Edit();
    try {
        entries.FieldByName(field).SetAsString(symbol);
    } catch (const qz::data::ValidationError&) {
        entries.FieldByName(field).SetAsString("");
    }
}

}  // namespace

void TODowRRH::EWNExit() {
    auto& entries = data_.entries;
    if (!entries.Active() || entries.IsEmpty()) return;
    PickAccountFromChart(CBWinien);
    auto& c = Ctx();
    WriteSide(entries, "KONTO1", c.SelectedAccountSymbol);
    entries.Post();
    const SideRuleResult r = DebitSideRule(c.DocumentGroupCode, entries.FieldByName("KONTO1").AsString(),
                                           c.ReceivablesAccount, c.PayablesAccount);
    if (r.changed) {
        WriteSide(entries, "KONTO1", r.account);
        entries.Post();
    }
    CBWinien->setText(Q(entries.FieldByName("KONTO1").AsString()));
    ShowMessages(r.messages);
    KeyDownSeen = false;
}

void TODowRRH::EMAExit() {
    auto& entries = data_.entries;
    if (!entries.Active() || entries.IsEmpty()) return;
    PickAccountFromChart(CBMa);
    auto& c = Ctx();
    WriteSide(entries, "KONTO2", c.SelectedAccountSymbol);
    if (entries.FieldByName("KONTO1").AsString().empty() && entries.FieldByName("KONTO2").AsString().empty())
        entries.FieldByName("KWOTA").SetAsFloat(0);
    entries.Post();
    const SideRuleResult r = CreditSideRule(c.DocumentGroupCode, entries.FieldByName("KONTO2").AsString(),
                                            c.ReceivablesAccount, c.PayablesAccount);
    if (r.changed) {
        WriteSide(entries, "KONTO2", r.account);
        entries.Post();
    }
    CBMa->setText(Q(entries.FieldByName("KONTO2").AsString()));
    ShowMessages(r.messages);
    KeyDownSeen = false;
}

void TODowRRH::cxEKWOTAEnter() {
    auto& entries = data_.entries;
    if (!entries.Active() || entries.IsEmpty()) return;
    if (EntryAmountLocked(entries.FieldByName("NRTRANS").Value())) {
        if (cxGridNoty) cxGridNoty->setFocus();
        ShowMessages({SettlementLockWarning()});
        return;
    }
    cxEKWOTA->setText(QString::fromStdString(qz::os::FormatAmount(entries.FieldByName("KWOTA").AsFloat())));
}

bool TODowRRH::cxEKWOTAExit() {
    auto& entries = data_.entries;
    if (!entries.Active() || entries.IsEmpty()) return true;
    if (EntryAmountLocked(entries.FieldByName("NRTRANS").Value())) return true;
    auto& c = Ctx();
    if (entries.State() == qz::data::DataSetState::Browse) entries.Edit();
    if (entries.FieldByName("OPIS").AsString().empty()) entries.FieldByName("OPIS").SetAsString(c.DocumentText);
    double amount = TypedAmount(cxEKWOTA->text()).value_or(0);
    if (entries.FieldByName("KONTO1").AsString().empty() && entries.FieldByName("KONTO2").AsString().empty())
        amount = 0;
    if (!HasAtMostTwoDecimals(amount)) {
        // The entry stays in edit mode, unposted, until a valid amount is typed.
        if (isVisible()) cxEKWOTA->setFocus();
        ShowMessages({EntryAmountWarning(amount)});
        return false;
    }
    entries.FieldByName("KWOTA").SetAsFloat(amount);
    entries.Post();
    cxEKWOTA->setText(QString::fromStdString(qz::os::FormatAmount(amount)));
    RefreshDocumentSums();
    return true;
}

}  // namespace qz::documents
