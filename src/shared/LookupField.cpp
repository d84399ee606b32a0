/*
 * Matches typed text to the codes stored in a client dataset and settles which code a field or
 * list takes. StoredCode is the search the rest builds on: GoToStoredCode moves the cursor by its
 * result, Take weighs it against the list's mark, and KeyPress lets it override the view's own
 * prefix search. Between calls only the set of lists with a moved mark and the text gathered so
 * far are kept.
 */
#include "shared/LookupField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "platform/data/ClientDataSet.h"

namespace qz::shared {

std::string StoredCode(qz::data::ClientDataSet& rows, const std::string& field, std::string_view text) {
    if (text.empty() || !rows.Active()) return {};
    std::string first;
    // An exact spelling wins at once, and the first match is only the fallback. With rows "ab" and
    // "AB", the text "AB" gives "AB", while "Ab" gives whichever row comes first.
    for (const auto& at : rows.RowsWithText(field, text, true)) {
        std::string code = rows.FieldValueAt(at, field).AsString();
        if (code == text) return code;
        if (first.empty()) first = std::move(code);
    }
    return first;
}

bool GoToStoredCode(qz::data::ClientDataSet& rows, const std::string& field, std::string_view text) {
    const std::string stored = StoredCode(rows, field, text);
    return !stored.empty() && rows.Locate(field, {qz::db::Value(stored)});
}

std::string LookupFieldTakes(std::string_view typed, std::string_view stored, std::string_view marked, bool moved) {
    if (!marked.empty() && moved) return std::string(marked);
    if (!stored.empty()) return std::string(stored);
    if (!marked.empty()) return std::string(marked);
    return std::string(typed);
}

void LookupListMarks::MoveTo(QAbstractItemView* list, int row) {
    if (!list->model() || row < 0 || row >= list->model()->rowCount()) return;
    // Compared before the mark is set, since afterwards the two rows would always be equal.
    if (row != list->currentIndex().row()) moved_.insert(list);
    list->setCurrentIndex(list->model()->index(row, 0));
}

void LookupListMarks::Choose(QAbstractItemView* list, const QModelIndex& row) {
    // Unlike MoveTo, a click on the row already marked counts as a move too.
    moved_.insert(list);
    list->setCurrentIndex(row);
}

std::string LookupListMarks::Take(const QAbstractItemView* list, qz::data::ClientDataSet& rows,
                                  const std::string& field, const std::string& typed) const {
    const QModelIndex at = list->currentIndex();
    const std::string marked = at.isValid() ? at.siblingAtColumn(0).data().toString().trimmed().toStdString() : "";
    return LookupFieldTakes(typed, StoredCode(rows, field, typed), marked, moved_.count(list) > 0);
}

bool TypedCodeSearch::KeyPress(QComboBox* box, const QKeyEvent* key, qz::data::ClientDataSet& rows,
                               const std::string& field, const std::function<void(int)>& chosen) {
    const QString text = key->text();
    if (box->isEditable() || text.isEmpty() || !text.at(0).isPrint() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // The text typed so far, as the list's own search gathers it.
    if (box != box_ || !since_.isValid() || since_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
    box_ = box;
    since_.restart();
    typed_ += text;
    QAbstractItemView* view = box->view();
    const int was = box->currentIndex();
    // The search starts from the item the box shows, wherever the view's own mark was left.
    view->setCurrentIndex(box->model()->index(was, box->modelColumn(), box->rootModelIndex()));
    view->keyboardSearch(text);
    int row = view->currentIndex().row();
    const std::string stored = StoredCode(rows, field, typed_.toStdString());
    // Without a stored code, or an item carrying it, the row found by the keyboard search stands.
    if (const int exact = stored.empty() ? -1 : box->findData(QString::fromStdString(stored)); exact >= 0) row = exact;
    if (row >= 0 && row != was) {
        box->setCurrentIndex(row);
        if (chosen) chosen(row);
    }
    return true;
}

}  // namespace qz::shared
