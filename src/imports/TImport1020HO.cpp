#include "imports/TImport1020HO.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/WorkingContext.h"
#include "imports/TImpObrob1020HO.h"
#include "imports/VatInvoiceImport.h"
#include "platform/db/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"

namespace qz::imports {

namespace {

using qz::ui::MessageKind;
using qz::ui::Messages;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Amount(double v) { return QString::number(v, 'f', 2); }

}  // namespace

TImport1020HO::TImport1020HO(qz::core::TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), folder_(qz::core::Ctx().CompanyDataPath) {
    setObjectName("TImport1020HO");
    setWindowTitle("Import faktur VAT");
    auto* main = new QVBoxLayout(this);
    grid_ = new QTableView(this);
    model_ = new QStandardItemModel(this);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    main->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    importBtn_ = new QPushButton("&Importuj dowody", this);
    readBtn_ = new QPushButton("&Czytaj plik *.CSV", this);
    deleteBtn_ = new QPushButton("&Kasuj ", this);
    tickBtn_ = new QPushButton("&Odznacz <spacja>", this);
    allBox_ = new QCheckBox("Zaznacz   &Wszystko", this);
    closeBtn_ = new QPushButton("&Zakończ  ", this);
    for (QWidget* w : std::initializer_list<QWidget*>{importBtn_, readBtn_, deleteBtn_, tickBtn_, allBox_})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(closeBtn_);
    main->addLayout(buttons);
    connect(importBtn_, &QPushButton::clicked, this, &TImport1020HO::ImportujBtnClick);
    connect(readBtn_, &QPushButton::clicked, this, &TImport1020HO::CzytajBtnClick);
    connect(deleteBtn_, &QPushButton::clicked, this, &TImport1020HO::KasujBtnClick);
    connect(tickBtn_, &QPushButton::clicked, this, &TImport1020HO::OdznaczBtnClick);
    connect(allBox_, &QCheckBox::clicked, this, &TImport1020HO::WszystkoClick);
    connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);
    grid_->installEventFilter(this);
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 1) OdznaczBtnClick();
    });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.column() == 1) return;  // the tick column's clicks toggle the tick
        if (!rows_.empty() && Import()) reject();
    });
    try {
        if (!qz::db::Table::Exists(folder_, kVatListFile))
            qz::db::Table::Create(folder_, VatInvoicesLayout(kVatListFile));
    } catch (const qz::db::DbError& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !",
                        std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + kVatListFile);
    }
    Reload();
    resize(1250, 620);
}

void TImport1020HO::showEvent(QShowEvent* event) {
    const auto& c = qz::core::Ctx();
    setWindowTitle(Q(c.ProgramTitle +
                     (c.DocumentGroupCode == 10 ? "   - Faktury Sprzedaży VAT gr.10 do importu  rok: "
                                                : "   - Faktury Zakupu VAT gr.20 do importu   rok: ") +
                     c.CurrentYearText + "    dla: " + c.CompanyCaption));
    allBox_->setChecked(false);
    if (rows_.empty())
        closeBtn_->setFocus();
    else
        grid_->setFocus();
    QDialog::showEvent(event);
}

void TImport1020HO::Reload() {
    const int current = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
    try {
        rows_ = ReadVatInvoices(folder_);
    } catch (const std::exception& e) {
        rows_.clear();
        Messages().Show(MessageKind::WarningOk, "Uwaga !",
                        std::string(e.what()) + "\r\rProblem podczas próby otwarcia zbioru : " + kVatListFile);
    }
    model_->clear();
    model_->setHorizontalHeaderLabels({"ID", "", "Symbol kontrah.", "NIP", "Faktura", "Netto", "Vat", "Brutto",
                                       "Nazwa", "Data Wyst.", "Term.Płatn.", "Rozl.VAT", "Kod", "Miasto", "Ulica",
                                       "Dom", "Lokal", "Kontakt"});
    for (const auto& r : rows_) {
        auto* tick = new QStandardItem;
        tick->setCheckable(true);
        tick->setCheckState(r.wyb == 1 ? Qt::Checked : Qt::Unchecked);
        QList<QStandardItem*> items{new QStandardItem(QString::number(r.id)), tick};
        for (const QString& v : {Q(r.symbolKl), Q(r.nip), Q(r.faktura), Amount(r.netto), Amount(r.vat),
                                 Amount(r.brutto), Q(r.nazwa1), Q(r.dataWyst), Q(r.terminPlatn), Q(r.dataRozlVat),
                                 Q(r.kodP), Q(r.miasto), Q(r.ulica), Q(r.nrdom), Q(r.nrlok), Q(r.kontakt)})
            items << new QStandardItem(v);
        model_->appendRow(items);
    }
    EnableByList();
    if (!rows_.empty()) grid_->selectRow(std::min(current, static_cast<int>(rows_.size()) - 1));
}

void TImport1020HO::EnableByList() {
    const bool any = !rows_.empty();
    importBtn_->setEnabled(any);
    deleteBtn_->setEnabled(any);
    tickBtn_->setEnabled(any);
    allBox_->setEnabled(any);
}

// Space ticks or unticks the current row (Ctrl+Space then moves down, Shift+Space
// up), Enter imports and keeps the window open while rows remain, Delete deletes
// the ticked rows.
bool TImport1020HO::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    auto moveTo = [this](int r) {
        if (r >= 0 && r < static_cast<int>(rows_.size())) grid_->selectRow(r);
    };
    switch (k->key()) {
        case Qt::Key_Space:
            OdznaczBtnClick();
            if (k->modifiers() & Qt::ControlModifier) moveTo(row + 1);
            if (k->modifiers() & Qt::ShiftModifier) moveTo(row - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!rows_.empty() && Import()) reject();
            return true;
        case Qt::Key_Delete:
            KasujBtnClick();
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void TImport1020HO::CzytajBtnClick() {
    {
        TImpObrob1020HO converter(dm_, this);
        if (converter.FormCreate()) {
            converter.FormShow();
            if (converter.result() != QDialog::Rejected) qz::ui::Dialogs().RunModal(converter);
        }
    }
    Reload();
    allBox_->setChecked(false);
    if (rows_.empty()) {
        closeBtn_->setFocus();
    } else {
        grid_->selectRow(0);
        grid_->setFocus();
    }
}

bool TImport1020HO::Import() {
    VatImportPorts ports;
    ports.warn = [](const std::string& cap, const std::string& text) {
        Messages().Show(MessageKind::WarningOk, cap, text);
    };
    ports.ask = [](const std::string& cap, const std::string& text) {
        return Messages().Show(MessageKind::WarningYesNo, cap, text);
    };
    auto data = VatImportData::Of(dm_);
    if (!data.reg.Active() || !data.entries.Active() || !data.invoices.Active()) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", "Dane roku nie są otwarte - import niemożliwy.");
        return false;
    }
    ImportVatInvoices(data, qz::core::Ctx(), rows_, ports);
    Reload();
    if (rows_.empty()) {
        allBox_->setChecked(false);
        closeBtn_->setFocus();
    }
    return rows_.empty();
}

void TImport1020HO::ImportujBtnClick() {
    if (Import())
        reject();
    else
        accept();
}

void TImport1020HO::OdznaczBtnClick() {
    const int r = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    if (r < 0 || r >= static_cast<int>(rows_.size())) return;
    const auto& row = rows_[static_cast<std::size_t>(r)];
    try {
        TickVatInvoices(folder_, row.id, row.wyb == 1 ? 0 : 1);
    } catch (const std::exception& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    Reload();
    grid_->selectRow(r);
}

void TImport1020HO::WszystkoClick(bool checked) {
    try {
        TickVatInvoices(folder_, 0, checked ? 1 : 0);
    } catch (const std::exception& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    Reload();
    grid_->setFocus();
}

void TImport1020HO::KasujBtnClick() {
    if (rows_.empty()) return;
    if (!Messages().Show(MessageKind::WarningYesNo, "Uwaga !",
                         "Kasowanie wybranych pozycji z listy ? \r\rCzy chcesz usunąć ?"))
        return;
    std::vector<int> ticked;
    for (const auto& r : rows_)
        if (r.wyb == 1) ticked.push_back(r.id);
    if (ticked.empty()) {
        Messages().Show(MessageKind::WarningOk, "Uwaga - kasowanie anulowane!",
                        "Brak zaznaczonych pozycji do skasowania ");
        return;
    }
    try {
        DeleteVatInvoices(folder_, ticked);
    } catch (const std::exception& e) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    Reload();
    if (rows_.empty()) {
        allBox_->setChecked(false);
        allBox_->setEnabled(false);
        closeBtn_->setFocus();
    } else {
        grid_->setFocus();
    }
}

}  // namespace qz::imports
