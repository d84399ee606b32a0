#pragma once
// Which grids of a form take typing: a double click or F2 opens an editor on a
// cell. The grid lists of both programs judge every grid of their forms by it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QListView>
#include <QTableWidget>
#include <QWidget>

#include "platform/data/DataSetModel.h"
#include "platform/ui/Grid.h"

namespace qz::test {

inline bool AnyCellEditable(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    for (int r = 0; r < model.rowCount(parent); ++r)
        for (int c = 0; c < model.columnCount(parent); ++c) {
            const QModelIndex at = model.index(r, c, parent);
            if (model.flags(at) & Qt::ItemIsEditable) return true;
            if (c == 0 && AnyCellEditable(model, at)) return true;
        }
    return false;
}

// By its rows' flags, or (with no rows yet) by what its model lets a cell do.
inline bool TakesTyping(const QAbstractItemView& view) {
    if (view.editTriggers() == QAbstractItemView::NoEditTriggers || !view.model()) return false;
    const QAbstractItemModel* model = view.model();
    if (model->rowCount() > 0) return AnyCellEditable(*model);
    while (auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) model = proxy->sourceModel();
    if (auto* grid = qobject_cast<const qz::ui::GridModel*>(model)) return grid->Editable();
    if (auto* data = qobject_cast<const qz::data::DataSetModel*>(model)) return data->Editable();
    // A table widget's items take typing unless told otherwise; a tree widget's do not.
    return qobject_cast<const QTableWidget*>(&view) != nullptr;
}

// Every grid of a form, "form/name" (a grid with no name by the title of its
// group box, else its class, and its place) -> whether it takes typing. The
// lists of combo boxes and pickers (a date edit's calendar too), and the grids'
// headers, are no grids.
inline std::map<std::string, bool> GridsOf(QWidget& form, const std::string& formName) {
    std::map<std::string, bool> out;
    std::map<std::string, int> nameless;
    auto key = [&](const QWidget& w, const std::string& kind) {
        std::string name = w.objectName().toStdString();
        if (name.empty()) {
            std::string place = kind;
            for (const QWidget* p = w.parentWidget(); p && p != &form; p = p->parentWidget())
                if (auto* box = qobject_cast<const QGroupBox*>(p); box && !box->title().trimmed().isEmpty()) {
                    place = box->title().trimmed().toStdString();
                    break;
                }
            name = place + "#" + std::to_string(nameless[place]++);
        }
        return formName + "/" + name;
    };
    for (QAbstractItemView* view : form.findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(view) || qobject_cast<QHeaderView*>(view) ||
            qobject_cast<qz::ui::GridView*>(view->parentWidget()) || view->objectName().startsWith("qt_"))
            continue;
        out[key(*view, view->metaObject()->className())] = TakesTyping(*view);
    }
    for (qz::ui::GridView* grid : form.findChildren<qz::ui::GridView*>())
        out[key(*grid, "GridView")] = TakesTyping(*grid->View());
    return out;
}

// The grids found against a program's list: each found grid is listed, with the
// editability the list gives it, and each listed grid still exists.
inline void ExpectGridList(const std::map<std::string, bool>& found, const std::map<std::string, bool>& expected) {
    for (const auto& [grid, editable] : found) {
        const auto it = expected.find(grid);
        EXPECT_TRUE(it != expected.end()) << grid << " is not in the list (takes typing: " << editable << ")";
        if (it != expected.end()) { EXPECT_EQ(editable, it->second) << grid; }
    }
    for (const auto& [grid, editable] : expected) EXPECT_TRUE(found.count(grid)) << grid << " no longer exists";
}

}  // namespace qz::test
