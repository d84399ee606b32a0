#include "imports/TBankImpO.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/WorkingContext.h"
#include "imports/CashImport.h"
#include "imports/ImportPosting.h"
#include "imports/TBankImpObrobHO.h"
#include "platform/db/Errors.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"

namespace qz::imports {

namespace {

using qz::ui::MessageKind;
using qz::ui::Messages;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TBankImpO::TBankImpO(qz::core::TDM& dm, QWidget* parent, int group)
    : QDialog(parent),
      dm_(dm),
      profile_(ImportListOf(group) ? *ImportListOf(group) : *ImportListOf(30)),
      folder_(qz::core::Ctx().CompanyDataPath) {
    setObjectName(profile_.group == 30 ? "TBankImpO" : profile_.group == 40 ? "TNbpO" : "TKasaImpO");
    setWindowTitle(QString::fromUtf8(profile_.caption));
    auto* main = new QVBoxLayout(this);
    grid_ = new QTableView(this);
    model_ = new QStandardItemModel(this);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    main->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    postBtn_ = new QPushButton("&Importuj do dowodu", this);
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
    connect(postBtn_, &QPushButton::clicked, this, &TBankImpO::cxOKBtnClick);
    connect(readBtn_, &QPushButton::clicked, this, &TBankImpO::ZrobImportBtnClick);
    connect(deleteBtn_, &QPushButton::clicked, this, &TBankImpO::UsunPozButClick);
    connect(tickBtn_, &QPushButton::clicked, this, &TBankImpO::OdznaczBtnClick);
    connect(allBox_, &QCheckBox::clicked, this, &TBankImpO::cxCheckBox1Click);
    connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);
    grid_->installEventFilter(this);
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 1) OdznaczBtnClick();
    });
    connect(grid_, &QTableView::doubleClicked, this, [this] {
        if (Post()) accept();
    });
    try {
        if (!qz::db::Table::Exists(folder_, profile_.tableFile))
            qz::db::Table::Create(folder_, ImportListLayout(profile_));
    } catch (const qz::db::DbError& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !",
                        std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + profile_.tableFile);
        setResult(QDialog::Rejected);
        failed_ = true;
    }
    Reload();
    if (!lines_.empty()) grid_->selectRow(static_cast<int>(lines_.size()) - 1);
    resize(1100, 600);
}

void TBankImpO::Reload() {
    const int current = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
    try {
        lines_ = ReadImportLines(folder_, profile_);
    } catch (const qz::db::DbError& e) {
        lines_.clear();
        Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    model_->clear();
    QStringList headers;
    for (const auto& h : profile_.headers) headers << Q(h);
    model_->setHorizontalHeaderLabels(headers);
    for (const auto& r : lines_) {
        auto* tick = new QStandardItem;
        tick->setCheckable(true);
        tick->setCheckState(r.wyb == 1 ? Qt::Checked : Qt::Unchecked);
        auto* amount = new QStandardItem(Q(qz::os::FormatAmount(r.kwota) + " "));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (profile_.bank())
            model_->appendRow({new QStandardItem(QString::number(r.id)), tick, new QStandardItem(Q(r.dataTr)),
                               new QStandardItem(Q(r.opis1)), new QStandardItem(Q(r.opis2)), new QStandardItem(Q(r.wn)),
                               new QStandardItem(Q(r.ma)), amount, new QStandardItem(Q(r.rachBnk)),
                               new QStandardItem(Q(r.opis3))});
        else
            model_->appendRow({new QStandardItem(QString::number(r.id)), tick, new QStandardItem(Q(r.document)),
                               new QStandardItem(Q(r.dataTr)), new QStandardItem(Q(r.opis1)),
                               new QStandardItem(Q(r.wn)), new QStandardItem(Q(r.ma)), amount,
                               new QStandardItem(Q(r.opis2))});
    }
    const bool any = !lines_.empty();
    postBtn_->setEnabled(any);
    deleteBtn_->setEnabled(any);
    tickBtn_->setEnabled(any);
    allBox_->setEnabled(any);
    if (any) grid_->selectRow(std::min(current, static_cast<int>(lines_.size()) - 1));
}

void TBankImpO::MoveTo(int row) {
    if (row >= 0 && row < static_cast<int>(lines_.size())) grid_->selectRow(row);
}

// Space ticks or unticks the current line (Ctrl+Space then moves down, Shift+Space
// up), Enter posts and keeps the window open while lines remain, Delete deletes
// the ticked lines.
bool TBankImpO::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    switch (k->key()) {
        case Qt::Key_Space:
            OdznaczBtnClick();
            if (k->modifiers() & Qt::ControlModifier) MoveTo(row + 1);
            if (k->modifiers() & Qt::ShiftModifier) MoveTo(row - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!lines_.empty() && Post()) accept();
            return true;
        case Qt::Key_Delete:
            UsunPozButClick();
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

// Escape does not close the list.
void TBankImpO::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TBankImpO::ZrobImportBtnClick() {
    if (profile_.bank()) {
        TBankImpObrobHO converter(dm_, this);
        if (converter.FormCreate()) {
            converter.FormShow();
            qz::ui::Dialogs().RunModal(converter);
        }
    } else {
        ReadCashFileIntoList(profile_.group);
    }
    setResult(0);
    Reload();
    allBox_->setChecked(false);
    if (!lines_.empty()) grid_->selectRow(static_cast<int>(lines_.size()) - 1);
}

bool TBankImpO::Post() {
    PostingPorts ports;
    ports.warn = [](const std::string& cap, const std::string& text) {
        Messages().Show(MessageKind::WarningOk, cap, text);
    };
    ports.ask = [](const std::string& cap, const std::string& text) {
        return Messages().Show(MessageKind::WarningYesNo, cap, text);
    };
    const auto posted = PostBankLines(lines_, dm_.cdsNotyT, ports, profile_.group);
    // Once a line was posted, every ticked line leaves the list, also those the
    // date question skipped.
    std::vector<int> ticked;
    if (!posted.empty())
        for (const auto& r : lines_)
            if (r.wyb == 1) ticked.push_back(r.id);
    try {
        DeleteBankLines(folder_, ticked, profile_.tableFile);
    } catch (const qz::db::DbError& e) {
        Messages().Show(MessageKind::Error, "Uwaga !", e.what());
    }
    Reload();
    return lines_.empty();
}

void TBankImpO::cxOKBtnClick() {
    Post();
    accept();
}

void TBankImpO::OdznaczBtnClick() {
    const int r = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    if (r < 0 || r >= static_cast<int>(lines_.size())) return;
    TickBankLines(folder_, lines_[static_cast<std::size_t>(r)].id, lines_[static_cast<std::size_t>(r)].wyb == 1 ? 0 : 1,
                  profile_.tableFile);
    Reload();
}

void TBankImpO::cxCheckBox1Click(bool checked) {
    TickBankLines(folder_, 0, checked ? 1 : 0, profile_.tableFile);
    Reload();
    grid_->setFocus();
}

void TBankImpO::UsunPozButClick() {
    if (lines_.empty()) return;
    if (!Messages().Show(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie wybranych pozycji z listy ? \r\rCzy chcesz usunąć ?"))
        return;
    std::vector<int> ticked;
    for (const auto& r : lines_)
        if (r.wyb == 1) ticked.push_back(r.id);
    if (ticked.empty()) {
        Messages().Show(MessageKind::WarningOk, "Uwaga - kasowanie anulowane!", "Brak zaznaczonych pozycji do skasowania ");
        return;
    }
    DeleteBankLines(folder_, ticked, profile_.tableFile);
    Reload();
    if (lines_.empty()) {
        allBox_->setChecked(false);
        closeBtn_->setFocus();
    } else {
        grid_->setFocus();
    }
}

}  // namespace qz::imports
