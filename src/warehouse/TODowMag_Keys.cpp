// The document form's keyboard and focus: Enter, Up and Down between the header
// fields and the line fields, the drop-down lists (Alt+Down), the phrase grid,
// the lines grid (Ins, keypad "+", Ctrl+Del, F1, incremental search), and the
// handlers run on entering and leaving the fields.
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/FieldEntry.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/MagSearch.h"
#include "warehouse/MagTyp.h"
#include "warehouse/TODowMag.h"

namespace qz::warehouse {

namespace {

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The form is the parent, so this object is destroyed together with it and needs no owner of its
// own. Returning true from the filter stops the widget from seeing the event; false lets the
// widget handle it as usual.
class FormKeys : public QObject {
public:
    explicit FormKeys(TODowMag& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                // Presses and releases go through the same method, which tells them apart by the
                // event type, because some fields act on the release and some swallow it.
                return form_.FormKeyEvent(watched, static_cast<QKeyEvent*>(event));
            case QEvent::FocusIn: {
                // This call stands before the entry test, so it also runs when the focus merely
                // comes back from a box or a list.
                form_.FieldEntered(watched);
                // The keyboard coming back from a box or a list is no entry: the
                // entry handlers (the price's layer proposal and its message among
                // them) run only when the operator moves into the field.
                if (!qz::ui::IsFieldEntry(watched, event)) break;
                if (watched == form_.edtSymbKl) form_.edtSymbKlEnter();
                else if (watched == form_.CBWinien) form_.CBWinienEnter();
                else if (watched == form_.cxEKWOTA) form_.cxEKWOTAEnter();
                else if (watched == form_.cxDBIlosc) form_.cxDBIloscEnter();
                else if (watched == form_.GridNoty) form_.GridNotyEnter();
                else if (watched == form_.edtSlowka || watched == form_.edtSlowka2) {
                    auto* e = static_cast<QLineEdit*>(watched);
                    e->deselect();
                    e->setCursorPosition(e->text().size());
                    // Both description edits share one phrase grid, and the grid takes the focus
                    // for itself. The edit entered last is therefore remembered here as the
                    // target.
                    form_.PhraseTarget = watched == form_.edtSlowka ? TODowMag::PhraseTargetKind::Header
                                                                   : TODowMag::PhraseTargetKind::LineNote;
                } else if (watched == form_.cxMaskEdit1 || watched == form_.cxData2) {
                    // The flag is shared with the contractor and goods fields, which raise it on
                    // ordinary keys. Entering a date field starts it afresh.
                    form_.KeyDownSeen = false;
                }
                break;
            }
            case QEvent::FocusOut: {
                // The filter goes on to return false after the exit handler, so the widget still
                // receives its own FocusOut.
                if (!qz::ui::IsFieldExit(event)) break;
                form_.FormFocusOut(watched);
                break;
            }
            case QEvent::MouseButtonPress:
                if (watched == form_.LayUwagi || watched == form_.LayGrVat) {
                    auto* me = static_cast<QMouseEvent*>(event);
                    // Only the top 20 pixels of a panel act as its title bar: a click at y = 19
                    // folds or unfolds it, one at y = 20 passes through as an ordinary click.
                    if (me->position().y() < 20) {
                        if (watched == form_.LayUwagi) {
                            form_.SetNotesPanelExpanded(!form_.LayUwagiBody->isVisible());
                            // Visibility is read again after the toggle. Unfolding leads into the
                            // line note when that edit is visible; folding sends the keyboard to
                            // the lines grid instead of leaving it in an edit that has just been
                            // hidden.
                            if (form_.LayUwagiBody->isVisible() && form_.edtSlowka2->isVisible())
                                form_.edtSlowka2->setFocus();
                            else
                                form_.GridNoty->setFocus();
                        } else {
                            form_.SetVatPanelExpanded(!form_.LayGrVatBody->isVisible());
                            form_.GridNoty->setFocus();
                        }
                        return true;
                    }
                }
                if (watched == form_.LabEdycja && static_cast<QMouseEvent*>(event)->position().y() < 20) {
                    if (Mag().EditMode && form_.LabEdycja->isEnabled()) form_.CBWinien->setFocus();
                    else form_.GridNoty->setFocus();
                    return true;
                }
                break;
            case QEvent::Wheel:
                // Qt delivers wheel events of a table to its viewport, which is why the viewport
                // is watched besides the grid itself.
                if (watched == form_.GridNoty->viewport()) {
                    // The line being edited stays in hand while an editor of it
                    // has the keyboard: the wheel moves nothing under the edit.
                    if (form_.LineEditorFocused()) return true;
                    // One wheel event moves one line, whatever the size of the delta. A delta of
                    // 0, as from a purely horizontal wheel, moves nothing but is still consumed.
                    // The editors are refilled after the step so that they stay on the current
                    // line.
                    const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
                    auto& l = form_.Lines();
                    if (dy < 0) l.Next();
                    else if (dy > 0) l.Prior();
                    form_.ShowLineInEditors();
                    return true;
                }
                break;
            default: break;
        }
        return false;
    }

private:
    TODowMag& form_;
};

}  // namespace

// Call this once, after the widgets are built: the pointers are used at once, and a second call
// would install a second filter and double the connections.
void TODowMag::BuildKeys() {
    auto* keys = new FormKeys(*this);
    for (QWidget* w : std::initializer_list<QWidget*>{
             cxMaskEdit1, cxData2, edtSymbKl, cxDBDFAKTZ, cxLicznik, cxDBLookupComboBoxDz, edtSlowka, DBGridSlowka,
             GridNoty, CBWinien, cxEKWOTA, cxDBIlosc, edtSlowka2, cxDBDopisek, cxGrid3, gvKonta, gvKontrahenci,
             DBGridCeny, LayUwagi, LayGrVat, LabEdycja, cxData2Calendar, GridNoty->viewport()})
        w->installEventFilter(keys);
    // These editors follow the form's own key rules, not the program-wide Enter/Up/Down.
    for (QWidget* w : std::initializer_list<QWidget*>{cxMaskEdit1, cxData2, edtSymbKl, cxDBDFAKTZ, cxLicznik, edtSlowka,
                                                      CBWinien, cxEKWOTA, cxDBIlosc, edtSlowka2, cxDBDopisek})
        w->setProperty("qzOwnKeys", true);

    // textEdited is emitted for the operator's typing but not for setText, so a symbol written
    // into the edit from a list does not filter and open that list again. The goods field relies
    // on the same thing.
    connect(edtSymbKl, &QLineEdit::textEdited, this, [this] { FilterContractorList(); });
    connect(CBWinien, &QLineEdit::textEdited, this, [this] { FilterGoodsList(); });
    connect(cxData2Drop, &QToolButton::clicked, this, [this] { ShowVatDateCalendar(); });
    connect(cxData2Calendar, &QCalendarWidget::activated, this, [this](QDate d) {
        const WarehouseContext& c = Mag();
        char iso[11];
        // The buffer holds exactly ten characters and the terminator, for example "2024-03-05".
        // DisplayOrder then turns this fixed order into the one set for the program, with its
        // separator.
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", d.year(), d.month(), d.day());
        cxData2->setText(QString::fromStdString(DisplayOrder(iso, c.DateOrderIsYmd, c.DateSeparator)));
        cxData2Calendar->setVisible(false);
        cxData2->setFocus();
    });
    connect(cxFaktury, &QPushButton::clicked, this, [this] { FakturyClick(); });
    connect(cxGrid3, &QTableView::doubleClicked, this, [this] {
        if (!InvoiceListNavigated) CloseInvoiceList(true);
    });
    // In a double click on a row, the signal of the first click arrives before doubleClicked. The
    // flag is thus already false when the handler above tests it, and the list closes.
    connect(cxGrid3, &QTableView::clicked, this, [this] { InvoiceListNavigated = false; });
    // activated comes only from the operator's choice, so setting the current entry from code does
    // not run JournalChosen.
    connect(cxDBLookupComboBoxDz, &QComboBox::activated, this, [this](int i) { JournalChosen(i); });
    connect(BtnOpis, &QToolButton::clicked, this, [this] {
        AddPhrase(edtSlowka->text().toStdString());
        edtSlowka->setFocus();
    });
    connect(BtnOpis2, &QToolButton::clicked, this, [this] {
        AddPhrase(edtSlowka2->text().toStdString());
        edtSlowka2->setFocus();
    });
    connect(DBGridSlowka, &QTableView::doubleClicked, this, [this] { PhraseGridChoose(); });
    // Column 0 supplies the symbol. The list is hidden before the focus goes back, and the
    // operator continues from the goods field as if the symbol had been typed there.
    connect(gvKonta, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        CBWinien->setText(i.siblingAtColumn(0).data().toString());
        gvKonta->setVisible(false);
        CBWinien->setFocus();
    });
    // A row pressed in a look-up list is the operator's own choice.
    for (QTableView* list : {gvKonta, gvKontrahenci})
        connect(list, &QTableView::pressed, this, [this, list](const QModelIndex& i) { listMarks_.Choose(list, i); });
    connect(gvKontrahenci, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        edtSymbKl->setText(i.siblingAtColumn(0).data().toString());
        gvKontrahenci->setVisible(false);
        edtSymbKl->setFocus();
    });
    // Moving from the price to this table does not count as leaving the price, so a click can hand
    // the focus back and cxEKWOTAExit runs only when the price is really left.
    connect(DBGridCeny, &QTableWidget::cellClicked, this, [this] { cxEKWOTA->setFocus(); });
    // This mirrors Enter in the grid: with editing on it opens the line's goods field, otherwise
    // it accepts the form.
    connect(GridNoty, &QTableView::doubleClicked, this, [this] {
        if (Mag().EditMode) {
            if (LabEdycja->isEnabled()) CBWinien->setFocus();
        } else {
            accept();
        }
    });
    // "Kontrahent" and its menu.
    PopupMenu3->addAction("Wczytaj moduł Kontrahenci", this, [this] { KontrahentBtnClick(); });
    PopupMenu3->addAction("&GUS-Pobierz dane podmiotu - NIP, NAZWA, ADRES itd", this, [this] { GusClick(); });
    PopupMenu3->addAction("MF- Sprawdź status podmiotu w VAT - NIP - czy jest podmiotem czynnym", this,
                          [this] { VatStatusClick(); });
    QAction* krs = PopupMenu3->addAction(
        "KRS -Sprawdź dane podmiotu - skopiuj NIP jako parametr do sprawdzenia czy jest podmiotem czynnym");
    krs->setVisible(false);
    krs->setEnabled(false);
}

// LeaveField clears the flag before it runs an exit handler and reads it afterwards, so a handler
// that calls this method stops the move to the next field.
void TODowMag::KeepFocus(QWidget* w) {
    keepFocus_ = true;
    w->setFocus();
}

// Runs the exit handler while the focus is still in the field, so the caller can learn from the
// result whether to move on. Enter in the price, for instance, runs cxEKWOTAExit here;
// go(cxDBIlosc) then causes the real FocusOut, which finds exitDone_ set, clears it and does not
// run the handler twice.
bool TODowMag::LeaveField(QObject* w) {
    keepFocus_ = false;
    // A mark left from an earlier exit would make FormFocusOut return at once and skip the
    // handler, so it is cleared first.
    exitDone_ = nullptr;
    FormFocusOut(w);
    // A field that kept the focus runs its handler again when it is left next.
    exitDone_ = keepFocus_ && focusWidget() == w ? nullptr : w;
    return !keepFocus_;
}

bool TODowMag::FormFocusOut(QObject* w) {
    // Once closing has begun, losing the focus must not start the field checks.
    if (closing_) return false;
    // The key that left the field ran its handler already.
    if (exitDone_ == w) {
        exitDone_ = nullptr;
        return false;
    }
    // On a real FocusOut Qt already reports the widget that gains the focus, so the tests below
    // can tell a step into a field's own list from a true exit. When LeaveField calls, the focus
    // has not moved yet: the value is the field itself and its handler runs.
    QWidget* to = QApplication::focusWidget();
    // Leaving toward "&Usuń" of the line: what the line's editors hold goes with
    // the line, unjudged and unsaid.
    if (qz::ui::LeavingToDiscard(static_cast<QWidget*>(w))) return false;
    // A field's handler is held back while the focus goes to the list belonging to it. The look-up
    // lists work the other way round: they hide unless the focus returns to their edit.
    if (w == cxMaskEdit1) cxMaskEdit1Exit();
    else if (w == edtSymbKl && to != gvKontrahenci) edtSymbKlExit();
    else if (w == cxDBDFAKTZ && to != cxGrid3) cxDBDFAKTZExit();
    else if (w == cxLicznik) cxLicznikExit();
    else if (w == edtSlowka && to != DBGridSlowka) edtSlowkaExit();
    else if (w == CBWinien && to != gvKonta) CBWinienExit();
    else if (w == cxEKWOTA && to != DBGridCeny) cxEKWOTAExit();
    else if (w == cxDBIlosc) cxDBIloscExit();
    else if (w == edtSlowka2 && to != DBGridSlowka) edtSlowka2Exit();
    else if (w == cxGrid3) CloseInvoiceList(false);
    else if (w == DBGridSlowka) DBGridSlowka->setVisible(false);
    else if (w == cxData2Calendar) cxData2Calendar->setVisible(false);
    else if (w == gvKonta && to != CBWinien) gvKonta->setVisible(false);
    else if (w == gvKontrahenci && to != edtSymbKl) gvKontrahenci->setVisible(false);
    return false;
}

// True means the key is used up; false leaves it to the widget. Each watched field has its own
// block that returns by itself, so the order of tests matters within a block rather than between
// blocks.
bool TODowMag::FormKeyEvent(QObject* watched, QKeyEvent* e) {
    const bool press = e->type() == QEvent::KeyPress;
    const int key = e->key();
    const bool alt = e->modifiers() & Qt::AltModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool enter = IsEnter(key);
    const bool up = key == Qt::Key_Up, down = key == Qt::Key_Down;
    const bool editable = Mag().EditMode;
    // The Tab reason makes Qt treat the jump as tabbing, on which a QLineEdit by default selects
    // its contents. A null widget is ignored.
    auto go = [](QWidget* w) {
        if (w) w->setFocus(Qt::TabFocusReason);
    };
    // Visibility is asked relative to the form, so a field inside a hidden panel counts as not
    // shown even if it was not hidden itself.
    auto shown = [this](QWidget* w) { return w && w->isVisibleTo(this) && w->isEnabled(); };
    auto listStep = [this](QTableView* list, int by) {
        // The empty list has to be turned away here, because the upper bound of the clamp would be
        // -1, below the lower one. With no current row, row() is -1: Down gives 0, Up gives -2 and
        // is clamped to 0. In a list of three rows Down on row 2 stays on 2.
        if (!list->model() || list->model()->rowCount() == 0) return;
        const int at = std::clamp(list->currentIndex().row() + by, 0, list->model()->rowCount() - 1);
        listMarks_.MoveTo(list, at);
    };

    // Day: Enter to the VAT date (or on), Down on to the contractor or the invoice.
    if (watched == cxMaskEdit1) {
        if (!press) return false;
        if (enter || down) {
            // A refused exit still uses up the key, so the focus stays and the field does not act
            // on it. The contractor, invoice, goods, price and quantity fields follow the same
            // rule.
            if (!LeaveField(watched)) return true;
            if (enter && shown(cxData2)) go(cxData2);
            else if (shown(edtSymbKl)) go(edtSymbKl);
            else go(cxDBDFAKTZ);
            return true;
        }
        // The day is the first stop, so Up has nowhere to go and is swallowed.
        return up;
    }
    // VAT date: Backspace/Delete put back the document date; Alt+Down the calendar.
    if (watched == cxData2) {
        if (!press) return enter || up || down;
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            DateEditorReset();
            return true;
        }
        if (alt && (up || down)) {
            ShowVatDateCalendar();
            return true;
        }
        // FormFocusOut has no handler for this field, so the focus moves without LeaveField.
        if (enter || down) {
            if (shown(edtSymbKl)) go(edtSymbKl);
            else if (shown(cxDBDFAKTZ)) go(cxDBDFAKTZ);
            else focusNextChild();
            return true;
        }
        if (up) {
            go(cxMaskEdit1);
            return true;
        }
        return false;
    }
    if (watched == cxData2Calendar) {
        if (press && key == Qt::Key_Escape) {
            cxData2Calendar->setVisible(false);
            go(cxData2);
            return true;
        }
        return false;
    }
    // Contractor: its list while typed into, Enter (after a typed key) to the invoice.
    if (watched == edtSymbKl) {
        if (press) {
            const bool open = gvKontrahenci->isVisible();
            // Tested before the plain arrows: with the list open, Alt+Down must close it and not
            // step to the next row.
            if (alt && (up || down)) {
                if (open) gvKontrahenci->setVisible(false);
                else FilterContractorList();
                return true;
            }
            if (open && (up || down)) {
                listStep(gvKontrahenci, up ? -1 : 1);
                return true;
            }
            if (open && enter) {
                // The text put into the edit comes from listMarks_.Take, which is handed the typed
                // symbol as well as the list. It is set and the list closed before LeaveField, so
                // that the exit handler works on the final symbol.
                if (gvKontrahenci->currentIndex().isValid() && contractors_)
                    edtSymbKl->setText(QString::fromStdString(listMarks_.Take(
                        gvKontrahenci, *contractors_, "SYMBOLKL", edtSymbKl->text().trimmed().toStdString())));
                gvKontrahenci->setVisible(false);
                if (LeaveField(watched)) go(cxDBDFAKTZ);
                return true;
            }
            if (open && key == Qt::Key_Escape) {
                gvKontrahenci->setVisible(false);
                return true;
            }
            if (up || down || enter) {
                if (LeaveField(watched)) go(up ? static_cast<QWidget*>(cxMaskEdit1) : cxDBDFAKTZ);
                return true;
            }
            KeyDownSeen = true;
            return false;
        }
        return enter;
    }
    // Invoice number: Enter and Down to "&Księguj", Up to the contractor (or the day).
    if (watched == cxDBDFAKTZ) {
        if (!press) return false;
        // Alt+Down is left to the field itself and does not move the focus.
        if ((enter || down) && !alt) {
            if (LeaveField(watched)) go(BtnSzabl);
            return true;
        }
        if (up) {
            if (LeaveField(watched)) go(shown(edtSymbKl) ? static_cast<QWidget*>(edtSymbKl) : cxMaskEdit1);
            return true;
        }
        return false;
    }
    if (watched == cxGrid3) {
        // Enter and Escape close the list with true, as a double click does; losing the focus
        // closes it with false.
        if (press && (enter || key == Qt::Key_Escape)) {
            CloseInvoiceList(true);
            return true;
        }
        return false;
    }
    // Counter: digits, "," and Backspace; any other key acts as Enter (to the contractor).
    if (watched == cxLicznik) {
        if (!press) return false;
        const QString t = e->text();
        // Digits and the comma are recognised by their text, the editing and Tab keys by their
        // code. A letter or F5 is neither, so it runs the exit and moves on to the contractor, or
        // to the invoice if the contractor is not shown.
        const bool digit = !t.isEmpty() && t.at(0).isDigit();
        if (digit || t == "," || key == Qt::Key_Backspace || key == Qt::Key_Left || key == Qt::Key_Right ||
            key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        LeaveField(watched);
        if (up) {
            go(cxDBDFAKTZ);
            return true;
        }
        go(shown(edtSymbKl) ? static_cast<QWidget*>(edtSymbKl) : cxDBDFAKTZ);
        return true;
    }
    // Journal: closed list, Enter to the lines, Up to the description.
    if (watched == cxDBLookupComboBoxDz) {
        if (!press) return false;
        if (alt && (up || down)) {
            cxDBLookupComboBoxDz->showPopup();
            return true;
        }
        // A closed QComboBox changes its entry on Up and Down. Taking the arrows here lets the
        // operator pass through without altering the journal.
        if (enter || down) {
            go(GridNoty);
            return true;
        }
        if (up) {
            go(edtSlowka);
            return true;
        }
        return false;
    }
    // The two description edits: the word search and the phrase grid.
    if (watched == edtSlowka || watched == edtSlowka2) {
        // The search waits for the release because at the press the edit has not yet taken in the
        // character; by now its text is up to date.
        if (!press) {
            if (!e->text().isEmpty() || key == Qt::Key_Backspace) FilterPhrases(static_cast<QLineEdit*>(watched));
            return false;
        }
        auto* edit = static_cast<QLineEdit*>(watched);
        const bool gridShown = DBGridSlowka->isVisible();
        auto onward = [&] {
            LeaveField(watched);
            if (watched == edtSlowka2) go(GridNoty);
            else if (shown(cxDBLookupComboBoxDz) && LayDziennik->isVisibleTo(this)) go(cxDBLookupComboBoxDz);
            else go(GridNoty);
        };
        if (key == Qt::Key_Escape) {
            PhraseGridFinish();
            return true;
        }
        if (enter) {
            // With the phrase grid showing, Enter picks a phrase even though the keyboard is still
            // in the edit. Only with the grid hidden does it move on.
            if (gridShown) PhraseGridChoose();
            else onward();
            return true;
        }
        if (up || down) {
            // FormFocusOut skips the edit's exit handler when the focus goes to the phrase grid,
            // so browsing phrases does not count as leaving. With the grid hidden, Up leads from
            // the line note to the quantity and does nothing in the header description.
            if (gridShown) go(DBGridSlowka);
            else if (down) onward();
            else if (watched == edtSlowka2) go(cxDBIlosc);
            return true;
        }
        if (key == Qt::Key_Insert && watched == edtSlowka2) {
            AddLine();
            return true;
        }
        const QString text = e->text();
        // Characters below 32, such as Backspace with code 8, are kept out of the search. The
        // first code point is passed whole, even if it takes two UTF-16 units, and the edit still
        // inserts the character itself because false is returned.
        if (!text.isEmpty() && text.at(0).unicode() >= 32) {
            const qz::core::SearchEdit s{edit->text().toStdString(), edit->cursorPosition(), edit->maxLength(), false,
                                         true};
            MagSearchEditKeyPress(s, text.toUcs4().value(0));
        }
        return false;
    }
    if (watched == DBGridSlowka) {
        if (!press) return false;
        if (enter) {
            PhraseGridChoose();
            return true;
        }
        if (key == Qt::Key_Escape) {
            PhraseGridFinish();
            return true;
        }
        return false;
    }
    // The lines grid.
    if (watched == GridNoty) {
        if (!press) return enter;
        if (key == Qt::Key_F1) {
            HelpBtnClick();
            return true;
        }
        if (editable) {
            if (enter) {
                // With the line editors disabled Enter does nothing, but it is still consumed and
                // travels no further.
                if (LabEdycja->isEnabled()) go(CBWinien);
                return true;
            }
            // The keypad modifier is deliberately not among those refused, since the keypad "+"
            // carries it. A "+" from the main keyboard lacks that modifier and adds no line.
            const bool noMods = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
            if ((key == Qt::Key_Insert || (key == Qt::Key_Plus && (e->modifiers() & Qt::KeypadModifier))) && noMods) {
                AddLine();
                return true;
            }
            if (key == Qt::Key_Delete && ctrl) {
                DeleteLine();
                // After the deletion the cursor steps on and the editors are refilled, so they
                // show the line that is now current.
                Lines().Next();
                ShowLineInEditors();
                return true;
            }
        } else {
            if (enter) {
                accept();
                return true;
            }
            // Outside edit mode these keys leave the lines alone and only pass the focus to the
            // next widget.
            if ((key == Qt::Key_Insert || key == Qt::Key_Delete) && !alt) {
                focusNextChild();
                return true;
            }
        }
        // Typing searches the goods symbols of this document's lines: the first
        // line whose symbol starts with the letter becomes current.
        const QString t = e->text();
        // Each key press searches anew by its single character: typing "A" and then "B" goes to
        // the first line starting with A, then to the first starting with B, not to "AB". The key
        // is consumed even without a match, which keeps the table's own keyboard search from
        // running.
        if (!t.isEmpty() && t.at(0).isLetterOrNumber() && !ctrl && !alt) {
            auto& l = Lines();
            if (l.Active() && !l.IsEmpty() &&
                l.Locate("SYMBTOW", {qz::db::Value(t.toStdString())}, {.caseInsensitive = true, .partialKey = true}))
                ShowLineInEditors();
            return true;
        }
        return false;
    }
    // Goods: its list, Enter after a typed key to the price.
    if (watched == CBWinien) {
        if (!press) return enter;
        const bool open = gvKonta->isVisible();
        if (alt && (up || down)) {
            if (open) gvKonta->setVisible(false);
            else FilterGoodsList();
            return true;
        }
        if (open && (up || down)) {
            listStep(gvKonta, up ? -1 : 1);
            return true;
        }
        if (open && key == Qt::Key_Escape) {
            gvKonta->setVisible(false);
            return true;
        }
        if (enter) {
            // A row current in the open list settles the text first, so that the exit handler
            // later sees the symbol finally taken.
            if (open && gvKonta->currentIndex().isValid() && cdsSymbolWN_)
                CBWinien->setText(QString::fromStdString(
                    listMarks_.Take(gvKonta, *cdsSymbolWN_, "SYMBOL", GoodsSymbolOf(CBWinien->text().toStdString()))));
            // An open list is taken as a match without counting. Otherwise the typed symbol is
            // tried against the goods set below; if there is no set, the answer stays false.
            bool matches = open;
            if (!matches && cdsSymbolWN_) {
                // The typed symbol must be in place before the filter is switched on and the view
                // refreshed, since the count is read from that view. Both are reset straight
                // after, so the filter does not outlast this check.
                goodsTyped_ = GoodsSymbolOf(CBWinien->text().toStdString());
                cdsSymbolWN_->SetFiltered(true);
                cdsSymbolWN_->RefreshView();
                matches = cdsSymbolWN_->RecordCount() > 0;
                goodsTyped_.clear();
                cdsSymbolWN_->SetFiltered(false);
            }
            gvKonta->setVisible(false);
            // Nothing was typed and no list is open, so Enter only passes through to the price and
            // the missing-goods check does not apply.
            if (!KeyDownSeen && !open) {
                if (LeaveField(watched)) go(cxEKWOTA);
                return true;
            }
            // Lowering the flag makes the next Enter a plain move. After the refusal below, a
            // second Enter in the emptied field goes through the branch above to LeaveField.
            KeyDownSeen = false;
            // Only document group 10 refuses an unknown symbol here; other groups go on to the
            // exit handler. The refusal returns without LeaveField, so CBWinienExit does not run
            // for it and the focus is not moved.
            if (!matches && Mag().DocumentGroupCode == 10) {
                CBWinien->clear();
                qz::core::ShowWarning("UWAGA !", "Brak towaru \rNowe symbole można wprowadzać tylko z grup dowodów 20 i 0");
                return true;
            }
            if (LeaveField(watched)) go(cxEKWOTA);
            return true;
        }
        if (up) {
            if (!LeaveField(watched)) return true;
            if (shown(cxDBLookupComboBoxDz) && LayDziennik->isVisibleTo(this)) go(cxDBLookupComboBoxDz);
            else go(edtSlowka);
            return true;
        }
        if (down) {
            if (LeaveField(watched)) go(cxEKWOTA);
            return true;
        }
        // Any press that gets this far raises the flag, even Left or Shift alone, and Enter then
        // checks the symbol before moving on.
        KeyDownSeen = true;
        return false;
    }
    // Price and quantity: the checks run when the field is left.
    if (watched == cxEKWOTA) {
        if (!press) return false;
        // LeaveField stands behind the key test, so digits and other keys reach the editor without
        // running the checks.
        if ((enter || down || up) && LeaveField(watched)) go(up ? static_cast<QWidget*>(CBWinien) : cxDBIlosc);
        return enter || up || down;
    }
    if (watched == cxDBIlosc) {
        if (!press) return false;
        // Enter or Down ends the line's round in the note if that edit is visible, otherwise back
        // in the lines grid.
        if ((enter || down || up) && LeaveField(watched))
            go(up ? static_cast<QWidget*>(cxEKWOTA) : edtSlowka2->isVisible() ? static_cast<QWidget*>(edtSlowka2) : GridNoty);
        return enter || up || down;
    }
    // The note display turns every key into Enter (back to the grid).
    if (watched == cxDBDopisek) {
        if (press) go(GridNoty);
        return true;
    }
    // Widgets watched only for their focus or mouse events, such as gvKonta and DBGridCeny, end up
    // here and keep their own key handling.
    return false;
}

}  // namespace qz::warehouse
