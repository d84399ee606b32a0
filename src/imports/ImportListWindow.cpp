/*
 * Shows an import's rows as a list with ticks, and posts, deletes or reads them in anew through
 * the profile's callbacks. Nothing is changed in the grid alone: an action goes through its
 * callback, and Reload then rebuilds the grid from what load returns, together with the IDs and
 * ticks that run parallel to its rows. Whether any IDs are left decides which buttons work, where
 * the focus goes and whether posting by Enter closes the window. Start has to load the rows before
 * the window is shown.
 */
#include "imports/ImportListWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/WorkingContext.h"
#include "imports/CsvConverterWindow.h"
#include "platform/db/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/MessagePort.h"

namespace qz::imports {

namespace {

using qz::ui::MessageKind;
using qz::ui::Messages;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ImportListWindow::ImportListWindow(ListWindowProfile profile, QWidget* parent)
    : QDialog(parent), folder_(qz::core::Ctx().CompanyDataPath), profile_(std::move(profile)) {
    setObjectName(profile_.objectName);
    setWindowTitle(QString::fromUtf8(profile_.title));
    auto* main = new QVBoxLayout(this);
    grid_ = new QTableView(this);
    model_ = new QStandardItemModel(this);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    main->addWidget(grid_);
    // Captions, dates, amounts and account numbers shown whole; the first
    // description takes the width the others leave.
    int fill = -1;
    // The position is one in the grid, where the ID and the tick come before the row's own cells,
    // so the headers have to begin with captions for those two. With no "Opis1" the -1 is passed
    // on.
    for (std::size_t i = 0; i < profile_.headers.size(); ++i)
        if (profile_.headers[i] == "Opis1") fill = static_cast<int>(i);
    qz::ui::FitColumns(grid_, fill);
    auto* buttons = new QHBoxLayout;
    postBtn_ = new QPushButton(QString::fromUtf8(profile_.postCaption), this);
    readBtn_ = new QPushButton(QString::fromUtf8(profile_.readCaption), this);
    deleteBtn_ = new QPushButton("&Kasuj ", this);
    tickBtn_ = new QPushButton("&Odznacz <spacja>", this);
    allBox_ = new QCheckBox(QString::fromUtf8(profile_.allCaption), this);
    closeBtn_ = new QPushButton("&Zakończ  ", this);
    for (QWidget* w : std::initializer_list<QWidget*>{postBtn_, readBtn_, deleteBtn_, tickBtn_, allBox_})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(closeBtn_);
    main->addLayout(buttons);
    connect(postBtn_, &QPushButton::clicked, this, &ImportListWindow::PostClick);
    connect(readBtn_, &QPushButton::clicked, this, &ImportListWindow::ReadClick);
    connect(deleteBtn_, &QPushButton::clicked, this, &ImportListWindow::DeleteClick);
    connect(tickBtn_, &QPushButton::clicked, this, &ImportListWindow::OdznaczBtnClick);
    connect(allBox_, &QCheckBox::clicked, this, &ImportListWindow::AllClick);
    connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);
    grid_->installEventFilter(this);
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 1) OdznaczBtnClick();
    });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.column() == 1 && !profile_.tickColumnDoubleClick) return;  // the tick column's clicks toggle the tick
        if (!ids_.empty() && Post()) done(profile_.emptiedResult);
    });
    // A constructor cannot turn the dialog down by returning a value, so the failure is left in
    // the result and in failed_.
    try {
        if (!qz::db::Table::Exists(folder_, profile_.table.fileName)) qz::db::Table::Create(folder_, profile_.table);
    } catch (const qz::db::DbError& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !",
                        std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + profile_.table.fileName);
        setResult(QDialog::Rejected);
        failed_ = true;
    }
    resize(profile_.width, profile_.height);
}

void ImportListWindow::Start() {
    Reload();
    // Overrides the row Reload has selected, which on a first load is the top one.
    if (profile_.newestLast && !ids_.empty()) grid_->selectRow(static_cast<int>(ids_.size()) - 1);
}

void ImportListWindow::showEvent(QShowEvent* event) {
    if (profile_.shownTitle) setWindowTitle(Q(ImportWindowTitle(profile_.shownTitle)));
    // setChecked does not emit clicked, so clearing the box does not run AllClick and the rows
    // keep their ticks.
    allBox_->setChecked(false);
    if (ids_.empty())
        closeBtn_->setFocus();
    else
        grid_->setFocus();
    QDialog::showEvent(event);
}

void ImportListWindow::Reload() {
    // The place is kept by row number, not by ID, and read before clear loses it. It is cut to the
    // new length below: with row 4 current in a list of five and two rows gone, min(4, 2) selects
    // row 2, now the last.
    const int current = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
    std::vector<ImportListRow> rows;
    try {
        // When loading fails, rows stays empty, so the grid is cleared and the buttons go disabled
        // instead of old rows staying open to posting.
        rows = profile_.load();
    } catch (const std::exception& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what() + profile_.readFailureNote);
    }
    model_->clear();
    QStringList headers;
    for (const auto& h : profile_.headers) headers << Q(h);
    model_->setHorizontalHeaderLabels(headers);
    ids_.clear();
    ticks_.clear();
    for (ImportListRow& r : rows) {
        auto* tick = new QStandardItem;
        tick->setCheckable(true);
        tick->setCheckState(r.ticked ? Qt::Checked : Qt::Unchecked);
        // The tick is prepended first and the ID second, so the ID ends up in column 0 and the
        // tick in column 1, the column the mouse handlers test.
        r.cells.prepend(tick);
        r.cells.prepend(new QStandardItem(QString::number(r.id)));
        model_->appendRow(r.cells);
        ids_.push_back(r.id);
        ticks_.push_back(r.ticked);
    }
    const bool any = !ids_.empty();
    postBtn_->setEnabled(any);
    deleteBtn_->setEnabled(any);
    tickBtn_->setEnabled(any);
    allBox_->setEnabled(any);
    if (any) grid_->selectRow(std::min(current, static_cast<int>(ids_.size()) - 1));
}

void ImportListWindow::MoveTo(int row) {
    if (row >= 0 && row < static_cast<int>(ids_.size())) grid_->selectRow(row);
}

// Space ticks or unticks the current row (Ctrl+Space then moves down, Shift+Space
// up), Enter imports and keeps the window open while rows remain, Delete deletes
// the ticked rows.
bool ImportListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // Taken before the toggle, whose Reload rebuilds the grid. Both moves start from this row, so
    // with Ctrl and Shift held together the move up wins unless the row is the first.
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    switch (k->key()) {
        case Qt::Key_Space:
            OdznaczBtnClick();
            if (k->modifiers() & Qt::ControlModifier) MoveTo(row + 1);
            if (k->modifiers() & Qt::ShiftModifier) MoveTo(row - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!ids_.empty() && Post()) done(profile_.emptiedResult);
            return true;
        case Qt::Key_Delete:
            DeleteClick();
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void ImportListWindow::keyPressEvent(QKeyEvent* event) {
    // QDialog rejects on Escape, so keeping the key from it is what holds the window open.
    if (event->key() == Qt::Key_Escape && !profile_.escapeCloses) return;
    QDialog::keyPressEvent(event);
}

void ImportListWindow::ReadClick() {
    profile_.readFile();
    setResult(0);
    // Done whether or not a file was read, so the grid follows the table in either case.
    Reload();
    allBox_->setChecked(false);
    if (ids_.empty()) {
        closeBtn_->setFocus();
        return;
    }
    grid_->selectRow(profile_.newestLast ? static_cast<int>(ids_.size()) - 1 : 0);
    grid_->setFocus();
}

// True only when the import ran and left the list empty; a refused import and rows left over both
// give false. Enter and the double click then keep the window open, while PostClick closes it with
// accept.
bool ImportListWindow::Post() {
    if (!profile_.importTicked()) return false;
    Reload();
    if (ids_.empty()) {
        allBox_->setChecked(false);
        closeBtn_->setFocus();
    }
    return ids_.empty();
}

void ImportListWindow::PostClick() {
    if (Post())
        done(profile_.emptiedResult);
    else
        accept();
}

void ImportListWindow::OdznaczBtnClick() {
    const int r = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    if (r < 0 || r >= static_cast<int>(ids_.size())) return;
    try {
        // The new tick is the opposite of ticks_, which holds what load last gave, not of the
        // check box, which a mouse click may already have flipped in the model. After a failure
        // the Reload below brings the stored tick back.
        profile_.tick(ids_[static_cast<std::size_t>(r)], ticks_[static_cast<std::size_t>(r)] ? 0 : 1);
    } catch (const std::exception& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    Reload();
}

void ImportListWindow::AllClick(bool checked) {
    try {
        // 0 in place of a row's ID stands for the whole list, so it must not be the ID of a row.
        profile_.tick(0, checked ? 1 : 0);
    } catch (const std::exception& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    Reload();
    grid_->setFocus();
}

void ImportListWindow::DeleteClick() {
    if (ids_.empty()) return;
    if (!Messages().Show(MessageKind::WarningYesNo, "Uwaga !",
                         "Kasowanie wybranych pozycji z listy ? \r\rCzy chcesz usunąć ?"))
        return;
    std::vector<int> ticked;
    // Only ticks count: the current row stays unless it is ticked. The question comes before this
    // check, so it is asked even when nothing is ticked.
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ticks_[i]) ticked.push_back(ids_[i]);
    if (ticked.empty()) {
        Messages().Show(MessageKind::WarningOk, "Uwaga - kasowanie anulowane!",
                        "Brak zaznaczonych pozycji do skasowania ");
        return;
    }
    try {
        profile_.remove(ticked);
    } catch (const std::exception& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    // Reloads after a failure as well, so the grid shows what is really left rather than what was
    // meant to go.
    Reload();
    if (ids_.empty()) {
        allBox_->setChecked(false);
        closeBtn_->setFocus();
    } else {
        grid_->setFocus();
    }
}

}  // namespace qz::imports
