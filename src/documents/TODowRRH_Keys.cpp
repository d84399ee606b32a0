// The document form's keyboard: the booking day, the VAT and payment date editors,
// the invoice field, the header description with its phrase grid, the entry grid
// and the entry fields. The rules are plain functions (HeaderFields.h, Phrases.h,
// FormKeys.h); one event filter hands the editors' keys to them.
#include <algorithm>
#include <optional>
#include <vector>

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "core/SharedProcedures.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "documents/FormKeys.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/SettledChoice.h"

namespace qz::documents {

using qz::core::Ctx;

// --- Plain rules ------------------------------------------------------------------------

DayEnter DayEditorEnter(int group, bool paymentShown, bool alt) {
    if (paymentShown) return DayEnter::PaymentDate;
    const bool noVatDates = group == 0 || group == 30 || group == 40 || group == 60 || group == 70 || group == 80;
    return noVatDates && !alt ? DayEnter::Tab : DayEnter::Stay;
}

InvoiceNext InvoiceFieldNext(int group, const InvoiceNextShown& s) {
    if (group == 70) return s.noteAmount ? InvoiceNext::NoteAmount : InvoiceNext::None;
    if (group == 22) return s.carCost ? InvoiceNext::CarCost : s.basicNet ? InvoiceNext::BasicNet : InvoiceNext::None;
    if (s.basicNet) return InvoiceNext::BasicNet;
    if (group >= 10 && group <= 15) return s.salesType ? InvoiceNext::SalesType : InvoiceNext::HeaderText;
    if (group == 20 || group == 21 || group == 23 || (group >= 25 && group <= 27))
        return s.purchaseCode ? InvoiceNext::PurchaseCode : InvoiceNext::HeaderText;
    return InvoiceNext::None;
}

PickerNext SalesTypePickerNext(PickerKey key, const PickerNextShown& s) {
    switch (key) {
        case PickerKey::Enter:
            return s.outsideNet ? PickerNext::OutsideNet : s.outsideVat ? PickerNext::OutsideVat : PickerNext::OnAsUsual;
        case PickerKey::Up: return s.vat03 ? PickerNext::Vat03 : PickerNext::Invoice;
        case PickerKey::Down: break;
    }
    return PickerNext::OnAsUsual;
}

CarCostNext CarCostChoiceNext(PickerKey key, const CarCostNextShown& s) {
    if (key != PickerKey::Up) return s.basicNet ? CarCostNext::BasicNet : CarCostNext::Stay;
    return s.invoice ? CarCostNext::Invoice : s.contractor ? CarCostNext::Contractor : CarCostNext::Stay;
}

Onward OnwardAfter(Onward from, const OnwardShown& s) {
    if (from == Onward::Amounts && s.typeMemo) return Onward::TypeMemo;
    if (from == Onward::Amounts || from == Onward::TypeMemo) {
        if (s.debitAccount) return Onward::DebitAccount;
        if (s.headerText) return Onward::HeaderText;
    }
    return Onward::EntryGrid;
}

namespace {

// Hands the watched editors' keys and focus changes to the form.
class FormKeys : public QObject {
public:
    explicit FormKeys(TODowRRH& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                return form_.FormKeyEvent(watched, static_cast<QKeyEvent*>(event));
            case QEvent::FocusIn:
                // Entering a date editor forgets a key that went down elsewhere.
                if (watched == form_.cxData2 || watched == form_.cxData3) form_.KeyDownSeen = false;
                // The booking day is selected however the focus came (the window
                // activated again, a click, a form's own move), so that typed
                // digits replace it rather than meet its two-character limit.
                if (watched == form_.cxMaskEdit1) form_.cxMaskEdit1->selectAll();
                break;
            case QEvent::FocusOut: {
                const auto why = static_cast<QFocusEvent*>(event)->reason();
                if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason) break;
                if (watched == form_.cxGrid3) form_.CloseInvoiceList();
                else if (watched == form_.DBGridSlowka) form_.DBGridSlowka->setVisible(false);
                else if (watched == form_.edtSymbKl) form_.CloseContractorList(false);
                else if (watched == form_.CBWinien || watched == form_.CBMa) {
                    auto* field = static_cast<QLineEdit*>(watched);
                    form_.CloseAccountList(field, false);
                }
                break;
            }
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                // The invoice list's button goes with the invoice field.
                if (watched == form_.cxDBDFAKTZ && form_.cxFaktury)
                    form_.cxFaktury->setVisible(event->type() == QEvent::ShowToParent);
                break;
            default: break;
        }
        return false;
    }

private:
    TODowRRH& form_;
};

bool Shown(const QWidget* w, const QWidget* form) { return w && w->isVisibleTo(form) && w->isEnabled(); }

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

void TODowRRH::BuildFormKeys() {
    auto* keys = new FormKeys(*this);
    for (QWidget* w : std::initializer_list<QWidget*>{cxMaskEdit1, cxData2, cxData3, edtSymbKl, cxDBDFAKTZ, edtSlowka,
                                                      edtSlowka2, DBGridSlowka, cxGridNoty, CBWinien, CBMa, cxEKWOTA,
                                                      cxGrid3, cxTypSprz, cxComboBox1, cxMemo1, cxMemo2})
        if (w) w->installEventFilter(keys);
    // These editors follow the form's own key rules, not the program-wide Enter/Up/Down.
    for (QWidget* w : std::initializer_list<QWidget*>{cxMaskEdit1, cxData2, cxData3, edtSymbKl, cxDBDFAKTZ, edtSlowka,
                                                      edtSlowka2, CBWinien, CBMa, cxEKWOTA, cxComboBox1})
        w->setProperty("qzOwnKeys", true);
    DBGridSlowka->setFocusPolicy(Qt::StrongFocus);
    PhraseTarget = edtSlowka;

    // The VAT panel is typed column by column: every net first (basic rate, the
    // reduced rates, 0 % and exempt), then the VAT amounts, and only the last VAT
    // hands over to the purchase-code or sales-type picker.
    std::vector<QWidget*> order = {cxDBNetto22, NetEdits[1], NetEdits[2], NetEdits[3], cxDBNetto00, cxDBNetto00Zw,
                                   cxDBVat22,   VatEdits[1], VatEdits[2], VatEdits[3], cxTypSprz,   cxTypZak};
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    setTabOrder(cxDBSpozosN, cxDBSpozosV);
    // A sales note's amount is typed after the note's number, and the note's text after it.
    setTabOrder(cxDBDFAKTZ, cxDBNetto00Zw2);
    setTabOrder(cxDBNetto00Zw2, edtSlowka);
    for (QWidget* w : AmountFields()) w->installEventFilter(keys);
}

std::vector<QLineEdit*> TODowRRH::AmountFields() const {
    return {cxDBNetto22, NetEdits[1], NetEdits[2], NetEdits[3], cxDBNetto00, cxDBNetto00Zw,
            cxDBVat22,   VatEdits[1], VatEdits[2], VatEdits[3], cxDBSpozosN, cxDBSpozosV, cxDBNetto00Zw2};
}

QWidget* TODowRRH::AmountFieldAbove(QLineEdit* field) const {
    auto shown = [this](QWidget* w) { return Shown(w, this) ? w : nullptr; };
    const int g = Ctx().DocumentGroupCode;
    if (field == cxDBNetto22) {
        if (g == 22 && shown(cxComboBox1)) return cxComboBox1;
        return cxDBDFAKTZ->isEnabled() ? cxDBDFAKTZ : nullptr;
    }
    if (field == cxDBNetto00Zw2) return cxDBDFAKTZ;
    if (field == NetEdits[1]) return cxDBNetto22;
    if (field == NetEdits[2]) return NetEdits[1];
    if (field == NetEdits[3]) return shown(NetEdits[2]) ? NetEdits[2] : NetEdits[1];
    if (field == cxDBNetto00) return NetEdits[3];
    if (field == cxDBNetto00Zw) return cxDBNetto00;
    if (field == cxDBVat22) return cxDBNetto00Zw;
    if (field == VatEdits[1]) return cxDBVat22;
    if (field == VatEdits[2]) return VatEdits[1];
    if (field == VatEdits[3]) return shown(VatEdits[2]) ? VatEdits[2] : VatEdits[1];
    if (field == cxDBSpozosN) return cxTypSprz;
    if (field == cxDBSpozosV) return shown(cxDBSpozosN) ? static_cast<QWidget*>(cxDBSpozosN) : cxTypSprz;
    return nullptr;
}

namespace {

// `anyEntry`: the document has an entry for the debit account to edit.
QWidget* OnwardStop(const TODowRRH& form, Onward from, bool anyEntry) {
    OnwardShown s;
    QWidget* memo = Shown(form.cxMemo2, &form) ? form.cxMemo2 : Shown(form.cxMemo1, &form) ? form.cxMemo1 : nullptr;
    s.typeMemo = memo != nullptr;
    s.debitAccount = anyEntry && Shown(form.CBWinien, &form);
    s.headerText = Shown(form.edtSlowka, &form);
    switch (OnwardAfter(from, s)) {
        case Onward::TypeMemo: return memo;
        case Onward::DebitAccount: return form.CBWinien;
        case Onward::HeaderText: return form.edtSlowka;
        case Onward::Amounts:
        case Onward::EntryGrid: break;
    }
    return form.cxGridNoty;
}

}  // namespace

QWidget* TODowRRH::StopAfterAmounts() const {
    return OnwardStop(*this, Onward::Amounts, data_.entries.Active() && !data_.entries.IsEmpty());
}

QWidget* TODowRRH::StopAfterTypeMemo() const {
    return OnwardStop(*this, Onward::TypeMemo, data_.entries.Active() && !data_.entries.IsEmpty());
}

void TODowRRH::PhraseGridChoose(const QModelIndex& row) {
    QLineEdit* editor = PhraseTarget;
    if (row.isValid()) {
        qz::core::SearchEdit e{editor->text().toStdString(), editor->cursorPosition(), editor->maxLength(), false,
                               true};
        qz::core::SearchEditAccept(e, row.data().toString().toStdString());
        qz::ui::ReplaceText(editor, QString::fromStdString(e.text), e.caret);
    }
    DBGridSlowka->setVisible(false);
    editor->setFocus();
}

void TODowRRH::PhraseGridFinish() {
    QLineEdit* editor = PhraseTarget;
    qz::core::SearchEdit e{editor->text().toStdString(), editor->cursorPosition(), editor->maxLength(), false, true};
    qz::core::SearchEditFinish(e);
    editor->setCursorPosition(e.caret);
    DBGridSlowka->setVisible(false);
    editor->setFocus();
}

void TODowRRH::FocusEntryGridOnCurrentEntry() {
    // The grid stands on the entry first: taking the focus without a current row
    // would put it on the first entry.
    auto& en = data_.entries;
    ShowCurrentEntryInGrid();
    cxGridNoty->setFocus(Qt::TabFocusReason);
    if (!en.IsEmpty()) cxGridNoty->setCurrentIndex(EntriesModel()->index(en.RecNo() - 1, 4));
}

namespace {

// A key pressed in a closed picker: Alt+Up and Alt+Down open its list (taken
// here); Enter, Up and Down without Alt are the moves its rule decides. Nothing
// is taken while the list is open, or of any other key.
struct ClosedPickerPress {
    bool taken = false;
    std::optional<PickerKey> move;
};

ClosedPickerPress ClosedPickerKey(QComboBox* box, const QKeyEvent* e) {
    if (e->type() != QEvent::KeyPress || (box->view() && box->view()->isVisible())) return {};
    const int key = e->key();
    const bool alt = e->modifiers() & Qt::AltModifier;
    const bool up = key == Qt::Key_Up, down = key == Qt::Key_Down;
    if ((up || down) && alt) {
        box->showPopup();
        return {true, {}};
    }
    if (alt) return {};
    if (IsEnter(key)) return {true, PickerKey::Enter};
    if (up || down) return {true, up ? PickerKey::Up : PickerKey::Down};
    return {};
}

}  // namespace

bool TODowRRH::FormKeyEvent(QObject* watched, QKeyEvent* e) {
    auto& c = Ctx();
    const bool press = e->type() == QEvent::KeyPress;
    const int key = e->key();
    const bool alt = e->modifiers() & Qt::AltModifier;
    const bool enter = IsEnter(key);
    const int g = c.DocumentGroupCode;

    // Booking day: Enter to the payment date (or on as Tab), Down as Tab.
    if (watched == cxMaskEdit1) {
        if (!press) return false;
        if (enter) {
            switch (DayEditorEnter(g, Shown(cxData3, this), alt)) {
                case DayEnter::PaymentDate: cxData3->setFocus(Qt::TabFocusReason); break;
                case DayEnter::Tab: focusNextChild(); break;
                case DayEnter::Stay: break;
            }
            return true;
        }
        if (key == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
        return false;
    }

    // VAT and payment dates: Backspace/Delete on the key going down, moves on the key
    // coming up, and only after a key went down in the same editor.
    if (watched == cxData2 || watched == cxData3) {
        auto* editor = static_cast<QLineEdit*>(watched);
        if (press) {
            KeyDownSeen = true;
            if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
                DateEditorBackspace(editor);
                return true;
            }
            return enter || key == Qt::Key_Up || key == Qt::Key_Down;
        }
        if (e->isAutoRepeat() || !KeyDownSeen) return enter || key == Qt::Key_Up || key == Qt::Key_Down;
        KeyDownSeen = false;
        DateKey k;
        if (enter && !alt) k = DateKey::Enter;
        else if (key == Qt::Key_Up) k = DateKey::Up;
        else if (key == Qt::Key_Down) k = DateKey::Down;
        else return false;
        const DateEditor from = editor == cxData2 ? DateEditor::VatDate : DateEditor::PaymentDate;
        const DateMove m = DateEditorMove(from, k, Shown(cxData3, this), Shown(cxData2, this), Shown(edtSymbKl, this));
        if (m.moves) {
            QWidget* to = m.target == DateEditor::Day           ? static_cast<QWidget*>(cxMaskEdit1)
                          : m.target == DateEditor::PaymentDate ? cxData3
                          : m.target == DateEditor::VatDate     ? cxData2
                                                                : edtSymbKl;
            to->setFocus(Qt::TabFocusReason);
        } else if (m.asTab) {
            focusNextChild();
        }
        return true;
    }

    // Contractor field: its list narrows as the symbol is typed; Enter takes the
    // chosen contractor and goes on to the invoice.
    if (watched == edtSymbKl) {
        if (!press) return false;
        if (ContractorListOpen()) {
            const int rows = edtSymbKlList->model() ? edtSymbKlList->model()->rowCount() : 0;
            const int at = edtSymbKlList->currentIndex().row();
            if ((key == Qt::Key_Up || key == Qt::Key_Down) && !alt) {
                if (rows > 0)
                    listMarks_.MoveTo(edtSymbKlList, std::clamp(at + (key == Qt::Key_Up ? -1 : 1), 0, rows - 1));
                return true;
            }
            if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
                if (rows > 0)
                    listMarks_.MoveTo(edtSymbKlList, std::clamp(at + (key == Qt::Key_PageUp ? -12 : 12), 0, rows - 1));
                return true;
            }
            if (key == Qt::Key_Escape || ((key == Qt::Key_Up || key == Qt::Key_Down) && alt)) {
                CloseContractorList(false);
                return true;
            }
            if (!enter) return false;
            CloseContractorList(true);
        } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) {
            FilterContractorList(true);
            return true;
        } else if (key == Qt::Key_Up) {
            cxMaskEdit1->setFocus(Qt::BacktabFocusReason);
            return true;
        } else if (key == Qt::Key_Down) {
            focusNextChild();
            return true;
        } else if (!enter) {
            return false;
        }
        if (alt) return true;
        if (Shown(cxDBDFAKTZ, this)) cxDBDFAKTZ->setFocus(Qt::TabFocusReason);
        else focusNextChild();
        return true;
    }

    // Invoice field: Enter or Down to the group's first amount, Up to the contractor.
    if (watched == cxDBDFAKTZ) {
        if (!press) return false;
        KeyDownSeen = false;
        if ((enter || key == Qt::Key_Down) && !alt) {
            InvoiceNextShown s;
            s.noteAmount = Shown(cxDBNetto00Zw2, this);
            s.carCost = Shown(cxComboBox1, this);
            s.basicNet = Shown(cxDBNetto22, this);
            s.salesType = Shown(cxTypSprz, this);
            s.purchaseCode = cxTypZak->isEnabled() && cxTypZak->isVisibleTo(this);
            QWidget* to = nullptr;
            switch (InvoiceFieldNext(g, s)) {
                case InvoiceNext::NoteAmount: to = cxDBNetto00Zw2; break;
                case InvoiceNext::CarCost: to = cxComboBox1; break;
                case InvoiceNext::BasicNet: to = cxDBNetto22; break;
                case InvoiceNext::SalesType: to = cxTypSprz; break;
                case InvoiceNext::PurchaseCode: to = cxTypZak; break;
                case InvoiceNext::HeaderText: to = edtSlowka; break;
                case InvoiceNext::None: break;
            }
            if (to) to->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key == Qt::Key_Up) {
            if (Shown(edtSymbKl, this)) edtSymbKl->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }

    // Sales-type picker: Alt+Up and Alt+Down open the list; with the list closed,
    // Enter and Up move on by the picker's rule and change no type (a type is
    // picked from the list or typed by its code).
    if (watched == cxTypSprz) {
        const ClosedPickerPress pressed = ClosedPickerKey(cxTypSprz, e);
        if (!pressed.move) return pressed.taken;
        const bool up = *pressed.move == PickerKey::Up;
        // A type typed into the box is chosen first, so that the keyboard moves by
        // the layout it leaves; Enter ends there when the choice kept the keyboard.
        using qz::ui::ChoiceRoad;
        if (qz::ui::SettleTypedChoice(cxTypSprz, enter ? ChoiceRoad::Enter : ChoiceRoad::Left) && enter) return true;
        PickerNextShown s;
        s.outsideNet = Shown(cxDBSpozosN, this);
        s.outsideVat = Shown(cxDBSpozosV, this);
        s.vat03 = Shown(VatEdits[3], this);
        QWidget* to = nullptr;
        switch (SalesTypePickerNext(*pressed.move, s)) {
            case PickerNext::OutsideNet: to = cxDBSpozosN; break;
            case PickerNext::OutsideVat: to = cxDBSpozosV; break;
            case PickerNext::Vat03: to = VatEdits[3]; break;
            case PickerNext::Invoice: to = cxDBDFAKTZ; break;
            case PickerNext::OnAsUsual: return false;
        }
        if (Shown(to, this)) to->setFocus(up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }

    // Car-cost choice: Alt+Up and Alt+Down open the list; with the list closed,
    // Enter and Down go on to the basic-rate net, Up back to the invoice (else the
    // contractor), and none of them changes the choice (it is picked from the list).
    if (watched == cxComboBox1) {
        const ClosedPickerPress pressed = ClosedPickerKey(cxComboBox1, e);
        if (!pressed.move) return pressed.taken;
        const bool up = *pressed.move == PickerKey::Up;
        CarCostNextShown s;
        s.basicNet = Shown(cxDBNetto22, this);
        s.invoice = Shown(cxDBDFAKTZ, this);
        s.contractor = Shown(edtSymbKl, this);
        QWidget* to = nullptr;
        switch (CarCostChoiceNext(*pressed.move, s)) {
            case CarCostNext::BasicNet: to = cxDBNetto22; break;
            case CarCostNext::Invoice: to = cxDBDFAKTZ; break;
            case CarCostNext::Contractor: to = edtSymbKl; break;
            case CarCostNext::Stay: break;
        }
        if (to) to->setFocus(up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }

    // The type's description beside its box: Enter goes on along the road after the
    // amounts, and presses no button of the window (the dialog's default one would
    // run its command).
    if (watched == cxMemo1 || watched == cxMemo2) {
        if (!press || !enter || (e->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)))
            return false;
        StopAfterTypeMemo()->setFocus(Qt::TabFocusReason);
        return true;
    }

    // The header's and the entry's description: the word search, and the keys of
    // the phrase grid shown under the one typed into. Enter and Down go on along
    // the form (the header's to the journal or the entry grid, the entry's to the
    // entry grid), never to the "Dodaj" buttons beside them.
    if (watched == edtSlowka || watched == edtSlowka2) {
        if (!press) return false;
        auto* editor = static_cast<QLineEdit*>(watched);
        const bool entry = editor == edtSlowka2;
        const bool gridShown = DBGridSlowka->isVisible() && PhraseTarget == editor;
        auto intoGrid = [this] {
            if (!DBGridSlowka->currentIndex().isValid() && DBGridSlowka->model())
                DBGridSlowka->setCurrentIndex(DBGridSlowka->model()->index(0, 0));
            DBGridSlowka->setFocus(Qt::TabFocusReason);
        };
        auto onward = [this, entry] {
            DBGridSlowka->setVisible(false);
            if (entry) {
                // The text goes into its entry before the grid shows the entries.
                edtSlowka2Exit();
                FocusEntryGridOnCurrentEntry();
            } else if (LayDziennik->isVisibleTo(this) && cxDziennik->isEnabled()) {
                cxDziennik->setFocus(Qt::TabFocusReason);
            } else {
                cxGridNoty->setFocus(Qt::TabFocusReason);
            }
        };
        if (enter) {
            if (gridShown) {
                const QModelIndex row = DBGridSlowka->currentIndex().isValid() || !DBGridSlowka->model()
                                            ? DBGridSlowka->currentIndex()
                                            : DBGridSlowka->model()->index(0, 0);
                PhraseGridChoose(row);
            } else {
                onward();
            }
            return true;
        }
        switch (key) {
            case Qt::Key_Escape:
                PhraseTarget = editor;
                PhraseGridFinish();
                return true;
            case Qt::Key_Up:
                if (gridShown) intoGrid();
                else if (entry && Shown(cxEKWOTA, this)) cxEKWOTA->setFocus(Qt::BacktabFocusReason);
                return true;
            case Qt::Key_Down:
                if (gridShown) intoGrid();
                else onward();
                return true;
            case Qt::Key_Insert:
                // A new entry, as Insert in the entry grid; the text typed stays with its entry.
                if (!entry || (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) break;
                DBGridSlowka->setVisible(false);
                edtSlowka2Exit();
                NowyZapisClick();
                return true;
            default: break;
        }
        const QString text = e->text();
        if (!text.isEmpty() && text.at(0).unicode() >= 32) {
            const qz::core::SearchEdit edit{editor->text().toStdString(), editor->cursorPosition(),
                                            editor->maxLength(), false, true};
            qz::core::SearchEditKeyPress(edit, text.toUcs4().value(0));
        }
        return false;
    }

    if (watched == DBGridSlowka) {
        if (!press) return false;
        if (enter) {
            PhraseGridChoose(DBGridSlowka->currentIndex());
            return true;
        }
        if (key == Qt::Key_Escape) {
            PhraseGridFinish();
            return true;
        }
        return false;
    }

    // Entry grid.
    if (watched == cxGridNoty) {
        if (!press) return enter;
        GridKey k = GridKey::Other;
        if (enter) k = GridKey::Enter;
        else if (key == Qt::Key_Insert) k = GridKey::Insert;
        else if (key == Qt::Key_Plus && (e->modifiers() & Qt::KeypadModifier)) k = GridKey::KeypadPlus;
        else if (key == Qt::Key_Delete) k = GridKey::Delete;
        else if (key == Qt::Key_F1) k = GridKey::F1;
        if (k == GridKey::Other) return false;
        const auto mods = e->modifiers();
        const KeyMods m{bool(mods & Qt::ShiftModifier), bool(mods & Qt::ControlModifier), bool(mods & Qt::AltModifier)};
        const GridAction a = EntryGridKey(k, m, c.EditMode, LabEdycja->isEnabled() && LabEdycja->isVisibleTo(this));
        if (a == GridAction::None) return false;
        // The grid's current row is the entry the action works on.
        auto& en = data_.entries;
        const int row = cxGridNoty->currentIndex().row();
        if (row >= 0 && row < en.RecordCount()) en.SetRecNo(row + 1);
        switch (a) {
            case GridAction::FocusDebitAccount: CBWinien->setFocus(Qt::TabFocusReason); break;
            case GridAction::Save: ZapisDowClick(); break;
            case GridAction::NewEntry:
                NowyZapisClick();
                if (!en.IsEmpty()) cxGridNoty->setCurrentIndex(EntriesModel()->index(en.RecNo() - 1, 1));
                break;
            case GridAction::DeleteAndMoveDown: {
                KasujBtnClick();
                const int rows = EntriesModel()->rowCount();
                if (rows > 0) cxGridNoty->setCurrentIndex(EntriesModel()->index(std::min(row + 1, rows - 1), 1));
                break;
            }
            case GridAction::Help:
                qz::core::OpenHelpTopic("Dowody.html");
                cxGridNoty->setFocus();
                break;
            case GridAction::AsTab: focusNextChild(); break;
            case GridAction::None: break;
        }
        return true;
    }

    // Account fields: the look-up list, Up and Down, Enter on the key coming up.
    if (watched == CBWinien || watched == CBMa) {
        auto* field = static_cast<QLineEdit*>(watched);
        QTableView* list = field == CBWinien ? CBWinienList : CBMaList;
        if (press) {
            KeyDownSeen = true;
            if (AccountListOpen(field)) {
                const int rows = list->model() ? list->model()->rowCount() : 0;
                const int at = list->currentIndex().row();
                if ((key == Qt::Key_Up || key == Qt::Key_Down) && !alt && rows > 0) {
                    listMarks_.MoveTo(list, std::clamp(at + (key == Qt::Key_Up ? -1 : 1), 0, rows - 1));
                    return true;
                }
                if (enter || key == Qt::Key_Escape || ((key == Qt::Key_Up || key == Qt::Key_Down) && alt)) {
                    CloseAccountList(field, enter);
                    KeyDownSeen = false;  // the next Enter moves on
                    return true;
                }
                return false;
            }
            if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) {
                DropDownAccountList(field);
                return true;
            }
            if (key == Qt::Key_Up) {
                if (field == CBMa) CBWinien->setFocus(Qt::BacktabFocusReason);
                else if (LayDziennik->isVisibleTo(this) && cxDziennik->isEnabled()) cxDziennik->setFocus();
                else edtSlowka->setFocus(Qt::BacktabFocusReason);
                return true;
            }
            if (key == Qt::Key_Down) {
                focusNextChild();
                return true;
            }
            return enter;
        }
        if (!enter) return false;
        if (KeyDownSeen && !e->isAutoRepeat()) {
            KeyDownSeen = false;
            (field == CBWinien ? static_cast<QWidget*>(CBMa) : cxEKWOTA)->setFocus(Qt::TabFocusReason);
        }
        return true;
    }

    // Amount: Enter or Down to the entry's description, Up to the credit account.
    if (watched == cxEKWOTA) {
        if (!press) return false;
        if (enter || key == Qt::Key_Down) {
            // The form edits the entry's description in the grid's column.
            FocusEntryGridOnCurrentEntry();
            return true;
        }
        if (key == Qt::Key_Up) {
            CBMa->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }

    // Amount fields: Enter or Down on to the next field of the panel's order, Up
    // back to the field above (remembered, so that the last VAT does not move on).
    const std::vector<QLineEdit*> amounts = AmountFields();
    if (auto* amount = qobject_cast<QLineEdit*>(watched);
        amount && std::find(amounts.begin(), amounts.end(), amount) != amounts.end()) {
        if (!press || alt) return false;
        if (enter || key == Qt::Key_Down) {
            // The other transactions' net goes on to their VAT when it is shown, and
            // the last of them shown along the road after the amounts: the focus
            // chain would go on into the buttons made after the panel.
            QWidget* to = nullptr;
            if (amount == cxDBSpozosN && Shown(cxDBSpozosV, this)) to = cxDBSpozosV;
            else if (amount == cxDBSpozosN || amount == cxDBSpozosV) to = StopAfterAmounts();
            if (to) to->setFocus(Qt::TabFocusReason);
            else focusNextChild();
            return true;
        }
        if (key == Qt::Key_Up) {
            VatState.upArrowPressed = true;
            if (QWidget* to = AmountFieldAbove(amount); to && Shown(to, this)) to->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }

    // Invoice list: Enter or Esc back to the invoice field (leaving the list closes it).
    if (watched == cxGrid3) {
        if (press && (enter || key == Qt::Key_Escape)) {
            cxDBDFAKTZ->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace qz::documents
