// The amount page of the balance-sheet windows: one line per position (row
// number, caption, year-start and year-end edit), the stored positions
// editable, the subtotals read-only; the collapsible section groups; the
// Enter/Down walk through the edits and the annex-5 parent check.
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/os/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/FieldEntry.h"
#include "statements/BalanceFrame.h"
#include "statements/BalanceTables.h"
#include "statements/EReportXml.h"
#include "statements/TOBilans.h"

namespace qz::statements {

namespace {

// An amount as every amount on screen shows it ("1 234,50"); the edits read it back.
QString AmountText(double v) { return QString::fromStdString(qz::os::FormatAmount(v)); }

// The keypad's own flag is masked out before the test, so Enter on the keypad counts like the main
// one, while Alt+Enter is no move on either. Just Alt by itself is turned down: Shift+Enter or
// Ctrl+Down still moves on.
bool IsMoveKey(const QKeyEvent* key) {
    const int k = key->key();
    return (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Down) &&
           (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier;
}

}  // namespace

// Builds the widgets from the annex's position list and fills the lookups the other methods work
// by: editIndex_ from field to line, positionOf_ and columnOf_ from edit to position and column,
// readingOrder_ for Enter, groups_ for the captions. The edits stay empty here; ShowRecords puts
// the amounts in. Pointers to the positions are kept, so the list must outlive the window.
void TOBilansForm::BuildAmountPage(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setObjectName("AktywaPasywa");
    auto* top = new QVBoxLayout(content);
    top->setSpacing(1);

    auto* heading = new QWidget(content);
    auto* hl = new QHBoxLayout(heading);
    hl->setContentsMargins(2, 0, 2, 0);
    hl->addWidget(new QLabel("Lp", heading), 0);
    hl->addWidget(new QLabel("Wyszczególnienie", heading), 1);
    auto* hs = new QLabel("Początek roku", heading);
    hs->setFixedWidth(120);
    auto* he = new QLabel("Koniec roku", heading);
    he->setFixedWidth(120);
    hl->addWidget(hs);
    hl->addWidget(he);
    top->addWidget(heading);

    // The groups: each one's parent is the innermost group before it whose rows hold its rows.
    const auto& defs = SectionGroups(annex_);
    std::map<std::string, std::string> parentOf;
    // Searches back from the group just before i and stops at the first that holds it. With rows
    // 1-20, 5-12 and 6-8 in that order, the third takes 5-12 and does not get as far as 1-20. This
    // relies on outer groups standing before inner ones; a group without a container gets no entry
    // and goes to the top level.
    for (std::size_t i = 0; i < defs.size(); ++i)
        for (std::size_t j = i; j-- > 0;)
            if (defs[j].firstRow <= defs[i].firstRow && defs[i].lastRow <= defs[j].lastRow) {
                parentOf[defs[i].name] = defs[j].name;
                break;
            }
    std::map<std::string, QVBoxLayout*> bodyLayouts;
    // Makes a group the first time one of its positions asks for it and afterwards returns the
    // layout kept in bodyLayouts. The parent is asked for first, so the outer box exists before
    // the inner one is put into it. A box therefore lands where its first position falls in the
    // list. An empty or unknown name gives the top layout. It is a std::function because it has to
    // call itself.
    std::function<QVBoxLayout*(const std::string&)> bodyOf = [&](const std::string& name) -> QVBoxLayout* {
        if (name.empty()) return top;
        if (auto it = bodyLayouts.find(name); it != bodyLayouts.end()) return it->second;
        const SectionGroup* def = nullptr;
        for (const SectionGroup& g : defs)
            if (g.name == name) def = &g;
        if (!def) return top;
        auto pit = parentOf.find(name);
        QVBoxLayout* parent = bodyOf(pit == parentOf.end() ? std::string() : pit->second);
        auto* box = new QWidget(content);
        box->setObjectName(QString::fromStdString(name));
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(8, 0, 0, 0);
        bl->setSpacing(1);
        auto* caption = new QToolButton(box);
        caption->setObjectName(QString::fromStdString(name + "_caption"));
        caption->setText(QString::fromStdString(SectionGroupCaption(def->title)));
        caption->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        caption->setAutoRaise(true);
        // With its width ignored, a long title cannot widen the page beyond the scroll area.
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The caption does not take the keyboard, so a click on it is not in itself a leaving of
        // the edit being typed in.
        caption->setFocusPolicy(Qt::NoFocus);
        caption->setArrowType(def->expandedAtStart ? Qt::DownArrow : Qt::RightArrow);
        bl->addWidget(caption);
        auto* body = new QWidget(box);
        auto* inner = new QVBoxLayout(body);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(1);
        bl->addWidget(body);
        body->setVisible(def->expandedAtStart);
        parent->addWidget(box);
        groups_[name] = Group{caption, body, def};
        connect(caption, &QToolButton::clicked, this, [this, name] { GroupCaptionClick(name); });
        bodyLayouts[name] = inner;
        return inner;
    };

    for (const BalancePosition& p : Positions(annex_)) {
        QVBoxLayout* into = bodyOf(p.section);
        auto* line = new QWidget(content);
        auto* l = new QHBoxLayout(line);
        l->setContentsMargins(2, 0, 2, 0);
        // Row 0 stands for a position without a number: its label stays blank, while row 7 shows
        // "07".
        auto* nr = new QLabel(p.row ? QString::asprintf("%02d", p.row) : QString(), line);
        nr->setFixedWidth(28);
        l->addWidget(nr);
        auto* caption = new QLabel(QString::fromStdString(p.caption), line);
        caption->setToolTip(caption->text());
        caption->setMinimumWidth(60);
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // long captions are cut, not scrolled
        l->addWidget(caption, 1);
        AmountEdits e;
        e.position = &p;
        for (bool yearEnd : {false, true}) {
            auto* edit = new QLineEdit(line);
            edit->setObjectName(QString::fromStdString(p.field + (yearEnd ? "_rok" : "_pocz")));
            edit->setFixedWidth(120);
            edit->setAlignment(Qt::AlignRight);
            edit->installEventFilter(this);
            // Start and end of one row are added before the next row, so Enter goes start 1, end
            // 1, start 2, end 2. Subtotals stay out of this order.
            if (p.Stored()) {
                // Stored when the edit is left (eventFilter: Enter, Down, focus out).
                readingOrder_.push_back(edit);
            } else {
                // Subtotals: read-only, reached with the mouse only.
                edit->setReadOnly(true);
                edit->setFocusPolicy(Qt::ClickFocus);
                QPalette pal = edit->palette();
                pal.setColor(QPalette::Base, QColor(235, 235, 235));
                edit->setPalette(pal);
                if (p.kind == PositionKind::Check) edit->setToolTip("pole kalkulacyjne");
            }
            // Being in positionOf_ is what makes eventFilter treat a widget as an amount edit;
            // LeaveAmountEdit looks up both maps with at(), which throws for an edit not entered
            // here.
            positionOf_[edit] = &p;
            columnOf_[edit] = yearEnd;
            (yearEnd ? e.end : e.start) = edit;
            l->addWidget(edit);
        }
        // Taken before the push, the size is the index the new line is about to get. An index
        // stays good when edits_ grows, where a pointer into it would not.
        editIndex_[p.field] = edits_.size();
        edits_.push_back(e);
        into->addWidget(line);
    }
    top->addStretch();
    // The content has no parent until now: the scroll area takes ownership of it, and it is handed
    // over once its layout is filled.
    scroll->setWidget(content);
}

// Gives nullptr for a field this annex has no line for, so callers test the result before using
// it.
QLineEdit* TOBilansForm::AmountEdit(const std::string& field, bool yearEnd) const {
    auto it = editIndex_.find(field);
    if (it == editIndex_.end()) return nullptr;
    return yearEnd ? edits_[it->second].end : edits_[it->second].start;
}

// Goes from row number to position to field; a row without a position gives nullptr.
QLineEdit* TOBilansForm::AmountEditOfRow(int row, bool yearEnd) const {
    const BalancePosition* p = PositionOfRow(annex_, row);
    return p ? AmountEdit(p->field, yearEnd) : nullptr;
}

QToolButton* TOBilansForm::GroupCaption(const std::string& name) const {
    auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : it->second.caption;
}

// Asks isHidden and not isVisible: a body on a page that is not in front is invisible, yet its
// group is still expanded. An unknown name reads as collapsed.
bool TOBilansForm::GroupExpanded(const std::string& name) const {
    auto it = groups_.find(name);
    return it != groups_.end() && !it->second.body->isHidden();
}

void TOBilansForm::GroupCaptionClick(const std::string& name) {
    auto it = groups_.find(name);
    if (it == groups_.end()) return;
    Group& g = it->second;
    const bool expand = g.body->isHidden();
    // Painting is held back so that the body and the arrow change on screen together.
    setUpdatesEnabled(false);
    g.body->setVisible(expand);
    g.caption->setArrowType(expand ? Qt::DownArrow : Qt::RightArrow);
    setUpdatesEnabled(true);
    // A focusRow of 0 means the group names no row. Otherwise expanding it moves the keyboard to
    // the year-start edit of that row.
    if (expand && g.def->focusRow)
        if (QLineEdit* e = AmountEditOfRow(g.def->focusRow, false)) e->setFocus();
}

void TOBilansForm::ShowRecords() {
    ShowColumn(false);
    ShowColumn(true);
}

// Shows one column from the record in memory, subtotals included, so the subtotals must be
// computed before it is called.
void TOBilansForm::ShowColumn(bool yearEnd) {
    const BalanceAmounts& r = yearEnd ? yearEnd_ : yearStart_;
    for (const AmountEdits& e : edits_) {
        QLineEdit* edit = yearEnd ? e.end : e.start;
        if (refusedEdits_.count(edit)) continue;  // a refused text stays until corrected
        edit->setText(AmountText(Amount(r, e.position->field)));
    }
}

// Recomputes the subtotals, stores the record and shows the column again. On failure the amounts
// are read back from the table and shown, and the error goes on to the caller, so a failed write
// does not pass for a stored one.
void TOBilansForm::WriteRecord(bool yearEnd) {
    BalanceAmounts& r = yearEnd ? yearEnd_ : yearStart_;
    ComputeSubtotals(annex_, r);
    try {
        WriteBalanceRecord(yearFolder_, annex_, yearEnd ? BalanceRecord::YearEnd : BalanceRecord::YearStart, r);
    } catch (...) {
        // The table keeps what it had; so does the window.
        try {
            // A failure of this reading is swallowed, so that the error rethrown below is that of
            // the write, which came first.
            r = ReadBalanceRecord(yearFolder_, annex_, yearEnd ? BalanceRecord::YearEnd : BalanceRecord::YearStart);
        } catch (...) {
        }
        ShowColumn(yearEnd);
        throw;
    }
    ShowColumn(yearEnd);
}

// Stores what was typed in one edit and tells the caller where the keyboard belongs: the same edit
// when the text was refused, the parent's edit when the annex-5 check raised a parent, nullptr
// when nothing holds the move up. AmountKey, eventFilter and AmountEditsStored all go by this
// result.
QLineEdit* TOBilansForm::LeaveAmountEdit(QLineEdit* edit) {
    const BalancePosition* p = positionOf_.at(edit);
    const bool yearEnd = columnOf_.at(edit);
    BalanceAmounts& r = yearEnd ? yearEnd_ : yearStart_;
    const FormAmount typed =
        ReadFormAmount(edit->text().toStdString(), p->field + (yearEnd ? " (Koniec roku)" : " (Początek roku)"));
    if (!typed.refusal.empty()) {
        // The record keeps its amount; the typed text stays in its edit to be corrected.
        refusedEdits_.insert(edit);
        qz::core::ShowWarning("UWAGA BŁĄD!", typed.refusal);
        return edit;
    }
    // Must come before WriteRecord: ShowColumn passes over refused edits and would leave the
    // corrected one without its formatted text.
    refusedEdits_.erase(edit);
    const double v = typed.value;
    // An unchanged amount costs no write; its text is just put into the usual form, "1234,5"
    // becoming "1 234,50".
    if (v != Amount(r, p->field)) {
        r[p->field] = v;
        WriteRecord(yearEnd);
    } else {
        edit->setText(AmountText(v));
    }
    // Checked after the new amount is in the record. Raising the parent changes the record again,
    // hence the second write, which also brings the subtotals up to date.
    const auto raise = CheckParentOnLeaving(annex_, r, p->field);
    if (!raise) return nullptr;
    r[raise->parent] = raise->value;
    WriteRecord(yearEnd);
    qz::core::ShowWarning(ParentExceededCaption, ParentExceededText);
    return AmountEdit(raise->parent, yearEnd);
}

// Stores every text that differs from its record, for use before something that needs the amounts
// complete. Returns false at the first refused text, with the keyboard in that edit; before the
// records are loaded there is nothing to store.
bool TOBilansForm::AmountEditsStored() {
    if (!loaded_) return true;
    for (const AmountEdits& e : edits_) {
        if (!e.position->Stored()) continue;
        for (QLineEdit* edit : {e.start, e.end}) {
            const BalanceAmounts& r = columnOf_.at(edit) ? yearEnd_ : yearStart_;
            // A refused edit is tried again whatever its text, so its warning comes up once more.
            if (!refusedEdits_.count(edit) && edit->text() == AmountText(Amount(r, e.position->field))) continue;
            // A raised parent is no obstacle here: its edit differs from this one, and the loop
            // goes on.
            if (LeaveAmountEdit(edit) != edit) continue;
            PageControl1->setCurrentWidget(amountPage_);
            // A hidden edit cannot take the keyboard, so each collapsed group around it is opened,
            // outer and inner alike.
            for (auto& [name, g] : groups_)
                if (g.body->isHidden() && g.body->isAncestorOf(edit)) {
                    g.body->setVisible(true);
                    g.caption->setArrowType(Qt::DownArrow);
                }
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    return true;
}

// Writing i + 1 < size keeps an empty list out of the loop, where size - 1 would wrap round to a
// huge number.
QLineEdit* TOBilansForm::NextInReadingOrder(QLineEdit* edit) const {
    for (std::size_t i = 0; i + 1 < readingOrder_.size(); ++i)
        if (readingOrder_[i] == edit) return readingOrder_[i + 1];
    return nullptr;
}

// Returns true when the key is used up. The amount is stored before the keyboard moves; if the
// guarded run reports failure, the keyboard stays where it is.
bool TOBilansForm::AmountKey(QLineEdit* edit, QKeyEvent* key) {
    if (!IsMoveKey(key)) return false;
    QLineEdit* parent = nullptr;
    if (!qz::ui::GuardedRun([&] { parent = LeaveAmountEdit(edit); })) return true;
    if (parent == edit) {
        edit->selectAll();
        return true;
    }
    if (parent) {
        parent->setFocus();
        return true;
    }
    // Within reach the next edit directly; one in a collapsed group, or none
    // after the last, by tab order (which passes over hidden edits).
    QLineEdit* next = NextInReadingOrder(edit);
    // Visibility is asked relative to the page, so it is the collapsed groups that count and not
    // whether the window itself is on screen.
    if (next && next->isVisibleTo(amountPage_)) next->setFocus();
    else focusNextPrevChild(true);
    return true;
}

// A subtotal has nothing to store, so the keys just walk the tab order, Up going backwards. Any
// other key is left to the edit.
bool TOBilansForm::CalculatedKey(QKeyEvent* key) {
    const int k = key->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Down) {
        focusNextPrevChild(true);
        return true;
    }
    if (k == Qt::Key_Up) {
        focusNextPrevChild(false);
        return true;
    }
    return false;
}

// Serves three kinds of widget in turn: the amount edits, which are done with inside the first
// block; the plain fields of movingEdits_, where a move key goes on to the next field; and the
// grid and edit of the formula page. Returning true stops the event there.
bool TOBilansForm::eventFilter(QObject* watched, QEvent* event) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && positionOf_.count(edit)) {
        const BalancePosition* p = positionOf_[edit];
        if (event->type() == QEvent::FocusIn && p->Stored()) {
            FormUnit(annex_).FocusedPositionRow = p->row;
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (p->Stored() ? AmountKey(edit, key) : CalculatedKey(key)) return true;
        } else if (p->Stored() && !closed_ && qz::ui::IsFieldExit(event)) {
            // Left with the mouse or Tab: the value is stored, an exceeded parent
            // focused; a refused text keeps the keyboard in its edit. A box or
            // another window taking the keyboard is no leaving.
            QLineEdit* parent = nullptr;
            // The result may be the refused edit itself as well as a raised parent. The focus is
            // set after the event because Qt is still moving it while this runs.
            qz::ui::GuardedRun([&] { parent = LeaveAmountEdit(edit); });
            if (parent) qz::ui::FocusFieldAfterEvent(parent);
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (QWidget* w : movingEdits_)
            if (w == watched && IsMoveKey(key)) {
                focusNextPrevChild(true);
                return true;
            }
    }
    if (watched == cxGrid1 || watched == cxDBEditFormula) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int k = key->key();
            if (watched == cxGrid1) {
                if (k == Qt::Key_F1) {
                    PomocBtnClick();
                    return true;
                }
                // Ctrl+Delete is swallowed, so the grid does nothing with it.
                if (k == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) return true;
                if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                    BtnEdytujClick();
                    return true;
                }
            } else if (IsMoveKey(key)) {
                cxGrid1->setFocus();  // leaving the edit saves the formula
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && watched == cxDBEditFormula && !closed_) {
            qz::ui::GuardedRun([&] { SaveFormula(); });
            // Tabbing out goes back to the grid; a click elsewhere keeps its target.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The zero timer lets Tab finish its own focus move before the grid takes the
            // keyboard; the grid as context drops the call if it is destroyed first.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                QTimer::singleShot(0, cxGrid1, [this] { cxGrid1->setFocus(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::statements
