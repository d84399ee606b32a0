// The document form's entry editors: the debit and credit account fields with the
// mask typing aid, the check of a typed account and the chart of accounts for a
// missing one, the settlement-account side rule, the locks of entries taken into
// the settlements, and the amount with its two-decimals check. The rules are in
// Entries.h and AccountMasks.h.
#include <QEvent>
#include <QLabel>
#include <QGridLayout>
#include <QLayout>
#include <QLineEdit>
#include <QTableView>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "documents/AccountMasks.h"
#include "documents/Entries.h"
#include "documents/OpenDocument.h"
#include "documents/TKontaHO.h"
#include "documents/TODowRRH.h"

#include <QLabel>
#include "platform/os/Paths.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/BoundEdit.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"
#include "shared/LookupField.h"
#include "shared/TypedAmount.h"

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
        // Only the operator moving into or out of the field runs a handler: the
        // keyboard going to a box or another window and coming back does not.
        const bool in = qz::ui::IsFieldEntry(watched, event);
        if (!in && !qz::ui::IsFieldExit(event)) return false;
        if (watched->property("qzBusy").toBool()) return false;
        // Leaving toward "&Usuń" of the entry: what the editor holds goes with it.
        if (!in && qz::ui::LeavingToDiscard(static_cast<QWidget*>(watched))) return false;
        watched->setProperty("qzBusy", true);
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

// The entry grid's model: a typed cell goes through the form's entry handlers.
class EntryGridModel : public qz::data::DataSetModel {
public:
    // The entries are stored as their cells are typed (through the same handlers
    // as the editors under the grid).
    EntryGridModel(qz::data::ClientDataSet* ds, TODowRRH& form) : DataSetModel(ds), form_(form) { SetEditable(true); }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
        const int field = FieldOfColumn(index.column());
        if (field < 0) return false;
        return form_.GridEntryEdit(index.row(), DataSet()->Fields(field).FieldName(), value);
    }

private:
    TODowRRH& form_;
};


// The width an editor needs to show `text` whole: the text, the editor's frame
// and inner margins, and room for the cursor.
int EntryEditorWidth(const QLineEdit* editor, const QString& text) {
    const int frame = editor->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, editor);
    const QMargins margins = editor->textMargins();
    return editor->fontMetrics().horizontalAdvance(text) + 2 * frame + margins.left() + margins.right() + 16;
}

}  // namespace

const char* const kFullAccountSymbol = "200-HURTEX-WARSZAWA1";
const char* const kLongestEntryAmount = "-88 888 888,88";
const char* const kTypicalEntryText = "Zakup materiałów biurowych wg faktury FV 12/2019";

void TODowRRH::BuildEntryEditors() {
    CBWinien = new QLineEdit;
    CBWinien->setObjectName("CBWinien");
    CBWinien->setMaxLength(20);
    CBMa = new QLineEdit;
    CBMa->setObjectName("CBMa");
    CBMa->setMaxLength(20);
    cxEKWOTA = new QLineEdit;
    cxEKWOTA->setObjectName("cxEKWOTA");
    edtSlowka2 = new QLineEdit;
    edtSlowka2->setObjectName("edtSlowka2");
    edtSlowka2->setMaxLength(80);
    edtSlowka2->setToolTip("Treść zapisu bieżącej pozycji.");
    edtSlowka2->setVisible(false);
    LabSlowka2 = new QLabel(QString::fromUtf8("Opis pozycji dekretu ( max 80 znaków )"));
    LabSlowka2->setObjectName("LabSlowka2");
    LabSlowka2->setBuddy(edtSlowka2);
    LabSlowka2->setVisible(false);
    BtnOpis2 = new QPushButton("Dodaj");
    BtnOpis2->setObjectName("BtnOpis2");
    BtnOpis2->setVisible(false);
    BtnOpis = new QPushButton("Dodaj opis");
    BtnOpis->setObjectName("BtnOpis");
    if (EntryEditors) {
        // Each editor under its caption, as wide as its whole value: an account
        // symbol of the chart's full length, an amount of 14 characters; the
        // entry description takes the rest of the row.
        auto column = [this](int at, QLabel* label, QWidget* editor) {
            label->setParent(LabEdycja);
            EntryEditors->addWidget(label, 0, at);
            EntryEditors->addWidget(editor, 1, at);
        };
        auto caption = [this](const char* text, QLineEdit* buddy) {
            auto* label = new QLabel(QString::fromUtf8(text), LabEdycja);
            label->setBuddy(buddy);
            return label;
        };
        column(0, caption("WN", CBWinien), CBWinien);
        column(1, caption("MA", CBMa), CBMa);
        column(2, caption("Kwota", cxEKWOTA), cxEKWOTA);
        column(3, LabSlowka2, edtSlowka2);
        EntryEditors->addWidget(BtnOpis2, 1, 4);
        EntryEditors->setColumnStretch(3, 1);
        for (QLineEdit* account : {CBWinien, CBMa})
            account->setMinimumWidth(EntryEditorWidth(account, QString::fromUtf8(kFullAccountSymbol)));
        cxEKWOTA->setMinimumWidth(EntryEditorWidth(cxEKWOTA, QString::fromUtf8(kLongestEntryAmount)));
        edtSlowka2->setMinimumWidth(EntryEditorWidth(edtSlowka2, QString::fromUtf8(kTypicalEntryText)));
    }
    if (LayDopisek && LayDopisek->layout()) LayDopisek->layout()->addWidget(BtnOpis);
    connect(edtSlowka2, &QLineEdit::editingFinished, this, &TODowRRH::edtSlowka2Exit);
    connect(edtSlowka2, &QLineEdit::textEdited, this, [this](const QString& t) { FilterPhraseList(edtSlowka2, t); });
    connect(BtnOpis2, &QPushButton::clicked, this, [this] {
        AddPhraseToList(S(edtSlowka2->text()));
        edtSlowka2->setFocus();
    });
    connect(BtnOpis, &QPushButton::clicked, this, [this] {
        AddPhraseToList(S(edtSlowka->text()));
        edtSlowka->setFocus();
    });
    qz::ui::SetInputRule(cxEKWOTA, [](const std::string& ch) {
        return qz::ui::CharVerdict{!AmountCharacterAllowed(ch), ch};
    });
    auto* focus = new EntryFocus(*this);
    for (QLineEdit* e : {CBWinien, CBMa, cxEKWOTA}) e->installEventFilter(focus);
    // A click on another entry, or a key of the grid, while the editors hold the
    // entry in hand (its amount refused as the click took the keyboard) moves
    // nothing: the grid keeps marking the entry the editors show, and the amount
    // editor keeps the text to be corrected.
    if (cxGridNoty)
        qz::ui::HoldGridOnRow(cxGridNoty, [this] { return !EntryHeld(); }, [this] { MarkEntryInGrid(); });
    connect(CBWinien, &QLineEdit::textEdited, this, [this] { FormatAccountField(CBWinien); });
    connect(CBMa, &QLineEdit::textEdited, this, [this] { FormatAccountField(CBMa); });
}

void TODowRRH::FormatAccountField(QLineEdit* field) {
    const std::string text = S(field->text());
    const std::string shown =
        FormatAccountMaskInput(text, MaskGroups::Load(qz::core::YearFolderOf(Ctx())), KeptMaskNumber);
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
    ShowEntryTextEditor();
}

void TODowRRH::ShowEntryTextEditor() {
    auto& entries = data_.entries;
    if (!edtSlowka2 || !entries.Active() || entries.IsEmpty()) return;
    FillEntryTextEditor();
    if (!edtSlowka2->isVisibleTo(this)) {
        setUpdatesEnabled(false);
        LabSlowka2->setVisible(true);
        edtSlowka2->setVisible(true);
        BtnOpis2->setVisible(true);
        setUpdatesEnabled(true);
    }
}

void TODowRRH::FillEntryTextEditor() {
    auto& entries = data_.entries;
    if (!edtSlowka2 || !entries.Active() || entries.IsEmpty()) return;
    // Always the current entry's text, and the editor remembers which entry that is.
    const std::string opis = entries.FieldByName("OPIS").AsString();
    entryTextShown_ = Q(opis.empty() ? S(edtSlowka->text()) : opis);
    entryTextId_ = entries.FieldByName("IDNOTY").AsInteger();
    edtSlowka2->setText(entryTextShown_);
}

void TODowRRH::edtSlowka2Exit() {
    auto& entries = data_.entries;
    if (closing_ || !Ctx().EditMode || !entries.Active() || entries.IsEmpty()) return;
    // The editor belongs to the entry it was filled for: a text left there while
    // another entry became current (a row chosen in the grid, lines posted into
    // the document) is never written into that other entry.
    if (entries.FieldByName("IDNOTY").AsInteger() != entryTextId_) return;
    const QString shown = edtSlowka2->text();
    const std::string text = S(shown);
    const std::string stored = entries.FieldByName("OPIS").AsString();
    // What the operator did not change stays as the entry holds it; an entry
    // without a text takes the one the editor offers for it (the header's).
    if (text == stored || (shown == entryTextShown_ && !stored.empty())) return;
    if (entries.State() == qz::data::DataSetState::Browse) entries.Edit();
    entries.FieldByName("OPIS").SetAsString(text);
    entries.Post();
    entryTextShown_ = shown;
}

void TODowRRH::AddPhraseToList(const std::string& text) {
    if (Phrases) Phrases->Add(text);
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
    // The account as the chart spells it: the one the document posts to.
    std::string stored;
    const TypedAccount typed = CheckTypedAccount(c.SelectedAccountSymbol, [&](const std::string& symbol) {
        accounts.SetIndexFieldNames("SYMBOL");
        stored = qz::shared::StoredCode(accounts, "SYMBOL", symbol);
        return !stored.empty() && accounts.Locate("SYMBOL", {Value(stored)});
    });
    switch (typed.kind) {
        case TypedAccountKind::TooShort:
            c.SelectedAccountSymbol.clear();
            field->clear();
            return;
        case TypedAccountKind::NotNumeric: c.SelectedAccountSymbol.clear(); break;
        case TypedAccountKind::Found: c.SelectedAccountSymbol = stored; break;
        case TypedAccountKind::Missing: {
            c.ListCaller = 1;
            c.DataEventsEnabled = false;
            c.DialogConfirmed = false;
            {
                TKontaHO chart(dm_, this);
                qz::ui::Dialogs().RunModal(chart);
            }
            // The month's list follows the period tools again once the chart is closed.
            c.DataEventsEnabled = true;
            c.SelectedAccountSymbol = AccountAfterChart(c.DialogConfirmed, c.SelectedAccountSymbol, before);
            // The document is open: the chart's changes are stored with it at its close.
            if (!ChartHeldByOpenDocument() && accounts.Active() && accounts.ChangeCount() > 0) {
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
    ShowEntryTextEditor();
}

bool TODowRRH::cxEKWOTAExit() {
    auto& entries = data_.entries;
    if (!entries.Active() || entries.IsEmpty()) return true;
    if (EntryAmountLocked(entries.FieldByName("NRTRANS").Value())) return true;
    auto& c = Ctx();
    if (entries.State() == qz::data::DataSetState::Browse) entries.Edit();
    if (entries.FieldByName("OPIS").AsString().empty()) entries.FieldByName("OPIS").SetAsString(c.DocumentText);
    const std::string typed = S(cxEKWOTA->text().trimmed());
    const std::optional<double> parsed = ParseTypedAmount(typed);
    if (!parsed && !typed.empty()) {
        // Not a number: refused and said as every amount field says it, never read as 0.
        if (isVisible()) cxEKWOTA->setFocus();
        ShowMessages({{qz::ui::MessageKind::WarningOk, "UWAGA BŁĄD!", qz::shared::NotAnAmountText(typed)}});
        NoteRefusal(true);
        return false;
    }
    if (parsed && !AmountWithinLimit(*parsed)) {
        // No table holds it to the grosz: refused as typed, naming the field.
        if (isVisible()) cxEKWOTA->setFocus();
        ShowMessages({AmountBeyondLimitWarning("Kwota", *parsed)});
        NoteRefusal(true);
        return false;
    }
    double amount = parsed.value_or(0);
    if (entries.FieldByName("KONTO1").AsString().empty() && entries.FieldByName("KONTO2").AsString().empty())
        amount = 0;
    if (!HasAtMostTwoDecimals(amount)) {
        // The entry stays in edit mode, unposted, until a valid amount is typed.
        if (isVisible()) cxEKWOTA->setFocus();
        ShowMessages({EntryAmountWarning(amount)});
        NoteRefusal(true);
        return false;
    }

    NoteRefusal(false);
    entries.FieldByName("KWOTA").SetAsFloat(amount);
    entries.Post();
    cxEKWOTA->setText(QString::fromStdString(qz::os::FormatAmount(amount)));
    RefreshDocumentSums();
    return true;
}

bool TODowRRH::TakeEntryEditors(QWidget* toward) {
    // Leaving the editor runs its exit against the entry it shows, before anything
    // moves the entries' cursor; a refusal keeps the cursor in the editor.
    if (!qz::ui::LeaveFocusedField(this, toward)) return false;
    // A refused amount keeps its entry in edit (the refusal was told): it goes nowhere.
    auto& entries = data_.entries;
    if (!entries.Active() || entries.State() == qz::data::DataSetState::Browse) return true;
    if (cxEKWOTA->isVisible() && cxEKWOTA->isEnabled()) cxEKWOTA->setFocus();
    return false;
}

bool TODowRRH::EntryHeld() const {
    const auto& entries = data_.entries;
    return entries.Active() && !entries.IsEmpty() && entries.State() != qz::data::DataSetState::Browse;
}

void TODowRRH::MarkEntryInGrid() {
    auto& entries = data_.entries;
    if (!entriesModel_ || cxGridNoty->model() != entriesModel_.get() || !entries.Active() || entries.IsEmpty()) return;
    const int row = entries.RecNo() - 1;
    if (row < 0 || row >= entriesModel_->rowCount()) return;
    // The view's own move marks the cell current and selects it alone: no other
    // row stays marked beside the entry.
    const QModelIndex at = cxGridNoty->currentIndex();
    cxGridNoty->setCurrentIndex(entriesModel_->index(row, at.isValid() ? at.column() : 1));
}

void TODowRRH::ShowCurrentEntryInGrid() {
    MarkEntryInGrid();
    ShowEntryInEditors();
}

std::unique_ptr<qz::data::DataSetModel> TODowRRH::MakeEntriesModel() {
    return std::make_unique<EntryGridModel>(&data_.entries, *this);
}

bool TODowRRH::GridEntryEdit(int row, const std::string& field, const QVariant& value) {
    // A cell left toward "&Usuń" of the entry hands nothing over.
    if (qz::ui::LeavingToDiscard(cxGridNoty)) return false;
    auto& entries = data_.entries;
    if (!Ctx().EditMode || !entries.Active() || row < 0 || row >= entries.RecordCount()) return false;
    if (entries.State() != qz::data::DataSetState::Browse) entries.Post();
    entries.SetRecNo(row + 1);
    const QString text = value.isValid() ? value.toString() : QString();
    const std::string name = S(QString::fromStdString(field).toUpper());
    if (name == "KONTO1" || name == "KONTO2") {
        if (EntryAccountsLocked(entries.FieldByName("NRTRANS").Value())) {
            ShowMessages({SettlementLockWarning()});
            return false;
        }
        QLineEdit* box = name == "KONTO1" ? CBWinien : CBMa;
        EntryAccountsEditable = true;
        Ctx().EntryAccountInput = S(text.trimmed());
        box->setText(text.trimmed());
        FormatAccountField(box);
        if (box == CBWinien) EWNExit();
        else EMAExit();
        EntryAccountsEditable = false;
        RefreshDocumentSums();
        return true;
    }
    if (name == "KWOTA") {
        if (EntryAmountLocked(entries.FieldByName("NRTRANS").Value())) {
            ShowMessages({SettlementLockWarning()});
            return false;
        }
        // The cell's text as typed, read as the amount editor reads it.
        cxEKWOTA->setText(text);
        if (cxEKWOTAExit()) return true;
        if (entries.State() != qz::data::DataSetState::Browse) entries.Cancel();
        return false;
    }
    if (name == "OPIS") {
        entries.Edit();
        entries.FieldByName("OPIS").SetAsString(S(text.left(80)));
        entries.Post();
        return true;
    }
    return false;
}

}  // namespace qz::documents
