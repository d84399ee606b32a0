#include "shared/LookupField.h"

#include <QAbstractItemView>

#include "platform/data/ClientDataSet.h"

namespace qz::shared {

std::string StoredCode(qz::data::ClientDataSet& rows, const std::string& field, std::string_view text) {
    if (text.empty() || !rows.Active()) return {};
    std::string first;
    for (const auto& at : rows.RowsWithText(field, text, true)) {
        std::string code = rows.FieldValueAt(at, field).AsString();
        if (code == text) return code;
        if (first.empty()) first = std::move(code);
    }
    return first;
}

std::string LookupFieldTakes(std::string_view typed, std::string_view stored, std::string_view marked, bool moved) {
    if (!marked.empty() && moved) return std::string(marked);
    if (!stored.empty()) return std::string(stored);
    if (!marked.empty()) return std::string(marked);
    return std::string(typed);
}

void LookupListMarks::MoveTo(QAbstractItemView* list, int row) {
    if (!list->model() || row < 0 || row >= list->model()->rowCount()) return;
    if (row != list->currentIndex().row()) moved_.insert(list);
    list->setCurrentIndex(list->model()->index(row, 0));
}

void LookupListMarks::Choose(QAbstractItemView* list, const QModelIndex& row) {
    moved_.insert(list);
    list->setCurrentIndex(row);
}

std::string LookupListMarks::Take(const QAbstractItemView* list, qz::data::ClientDataSet& rows,
                                  const std::string& field, const std::string& typed) const {
    const QModelIndex at = list->currentIndex();
    const std::string marked = at.isValid() ? at.siblingAtColumn(0).data().toString().trimmed().toStdString() : "";
    return LookupFieldTakes(typed, StoredCode(rows, field, typed), marked, moved_.count(list) > 0);
}

}  // namespace qz::shared
