#include "imports/TImpObrob1020HO.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/DataModule.h"
#include "core/Numbering.h"
#include "core/WorkingContext.h"
#include "platform/db/Errors.h"
#include "platform/ui/ComboChain.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
#include "shared/CsvSplit.h"

namespace qz::imports {

namespace {

using qz::ui::MessageKind;
using qz::ui::Messages;

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Warn(const std::string& caption, const std::string& text) { Messages().Show(MessageKind::WarningOk, caption, text); }

QString Amount(double v) { return QString::number(v, 'f', 2); }

}  // namespace

TImpObrob1020HO::TImpObrob1020HO(qz::core::TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), group_(qz::core::Ctx().DocumentGroupCode) {
    setObjectName("TImpObrob1020HO");
    setWindowTitle("Import faktur sprzedaży 10 i zakupy 20");
    auto* main = new QVBoxLayout(this);
    splitGrid_ = new QTableView(this);
    splitModel_ = new QStandardItemModel(this);
    splitGrid_->setModel(splitModel_);
    splitGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    main->addWidget(splitGrid_, 2);
    // The split rows: a navigator under them and a header menu to hide and show columns.
    auto* splitNavigator = new QLabel(this);
    splitNavigator->setObjectName("SplitNavigator");
    qz::ui::AttachNavigator(splitNavigator, splitGrid_);
    qz::ui::EnableColumnMenu(splitGrid_->horizontalHeader());
    main->addWidget(splitNavigator);

    choice_ = new QGroupBox("Wybór kolumn", this);
    auto* grid = new QGridLayout(choice_);
    grid->addWidget(new QLabel("Schemat ", choice_), 0, 0);
    schemeCombo_ = new QComboBox(choice_);
    grid->addWidget(schemeCombo_, 1, 0);
    for (int i = 0; i < kVatFieldCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        columnLabels_[k] = new QLabel(Q(VatFieldCaption(i, group_)), choice_);
        columnCombos_[k] = new QComboBox(choice_);
        columnCombos_[k]->setEnabled(false);
        const int r = (i / 8) * 2, c = 1 + i % 8;
        grid->addWidget(columnLabels_[k], r, c);
        grid->addWidget(columnCombos_[k], r + 1, c);
    }
    convertBtn_ = new QPushButton("&Wykonaj konwersję", choice_);
    convertBtn_->setEnabled(false);
    grid->addWidget(convertBtn_, 3, 9);
    main->addWidget(choice_);

    stagedGrid_ = new QTableView(this);
    stagedModel_ = new QStandardItemModel(this);
    stagedGrid_->setModel(stagedModel_);
    stagedGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stagedGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    main->addWidget(stagedGrid_, 2);
    auto* stagedNavigator = new QLabel(this);
    stagedNavigator->setObjectName("StagedNavigator");
    qz::ui::AttachNavigator(stagedNavigator, stagedGrid_);
    main->addWidget(stagedNavigator);
    new qz::ui::ColumnFitter(stagedGrid_);   // fitted to the width while maximised

    auto* buttons = new QHBoxLayout;
    exportBtn_ = new QPushButton("&Eksportuj do listy dok.", this);
    deleteBtn_ = new QPushButton("&Kasuj ", this);
    closeBtn_ = new QPushButton("&Zakończ  ", this);
    exportBtn_->setEnabled(false);
    buttons->addWidget(exportBtn_);
    buttons->addWidget(deleteBtn_);
    buttons->addStretch();
    buttons->addWidget(closeBtn_);
    main->addLayout(buttons);
    choice_->hide();
    stagedGrid_->hide();
    exportBtn_->hide();
    deleteBtn_->hide();

    connect(schemeCombo_, qOverload<int>(&QComboBox::activated), this, &TImpObrob1020HO::SchemeChosen);
    connect(convertBtn_, &QPushButton::clicked, this, &TImpObrob1020HO::WykonajBtnClick);
    connect(exportBtn_, &QPushButton::clicked, this, &TImpObrob1020HO::cxOKBtnClick);
    connect(deleteBtn_, &QPushButton::clicked, this, &TImpObrob1020HO::KasujBtnClick);
    connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(stagedGrid_, &QTableView::doubleClicked, this, [this] {
        if (exportBtn_->isEnabled()) cxOKBtnClick();
    });
    splitGrid_->installEventFilter(this);
    stagedGrid_->installEventFilter(this);
    // The scheme and the column combos are one row of drop-down lists.
    std::vector<QComboBox*> chain{schemeCombo_};
    chain.insert(chain.end(), columnCombos_.begin(), columnCombos_.end());
    new qz::ui::ComboChain(std::move(chain), convertBtn_, this);
    resize(1300, 760);
}

// Delete in the split rows deletes the current row, Enter there moves to the
// scheme; Enter in the staged invoices exports them.
bool TImpObrob1020HO::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == splitGrid_) deleteBtn_->setEnabled(true);
        if (watched == stagedGrid_) deleteBtn_->setEnabled(false);
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const int key = k->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == splitGrid_ && key == Qt::Key_Delete) {
        KasujBtnClick();
        return true;
    }
    if (watched == splitGrid_ && enter) {
        schemeCombo_->setFocus();
        return true;
    }
    if (watched == stagedGrid_ && enter) {
        if (exportBtn_->isEnabled()) cxOKBtnClick();
        return true;
    }
    if (watched == stagedGrid_ && key == Qt::Key_Delete) return true;
    return QDialog::eventFilter(watched, event);
}

bool TImpObrob1020HO::FormCreate() {
    auto& c = qz::core::Ctx();
    qz::ui::FileDialogRequest req;
    req.initialFolder = c.RqRootFolder + "-PARAM-";
    req.fileName = "*.CSV";
    req.filter = "Nazwa pliku|*.csv";
    req.defaultExtension = "csv";
    req.mustExist = true;
    const auto path = qz::ui::Dialogs().OpenFile(req);
    if (!path) {
        setResult(QDialog::Rejected);
        return false;
    }
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        Warn("Uwaga !", "Nie można odczytać pliku : " + *path);
        setResult(QDialog::Rejected);
        return false;
    }
    // A file with a NUL byte is no text file (a spreadsheet saved as it is, an
    // archive): it is refused as the bank statement reader refuses it.
    if (qz::shared::LooksBinary(bytes.str())) {
        Warn("Uwaga !", "Wybrany plik nie jest plikiem tekstowym *.csv : \r" + *path +
                            "\r\rNależy wygenerować plik *.csv z listą faktur.");
        setResult(QDialog::Rejected);
        return false;
    }
    lines_ = ReadVatCsvLines(bytes.str());
    if (lines_.size() <= 1) Warn("Uwaga !", VatNoDataText());
    setResult(QDialog::Accepted);
    return true;
}

void TImpObrob1020HO::FormShow() {
    const auto& c = qz::core::Ctx();
    setWindowTitle(Q(c.ProgramTitle +
                     (group_ == 10 ? "   - Konwersja do eksportu - Sprzedaż VAT gr.10   rok: "
                                   : "   - Konwersja do eksportu - Zakupy VAT gr.20   rok: ") +
                     c.CurrentYearText + "    dla: " + c.CompanyCaption));
    schemeCombo_->clear();
    for (const auto& n : VatSchemeNames()) schemeCombo_->addItem(Q(n));
    for (auto* cb : columnCombos_) {
        cb->clear();
        cb->addItem("Brak");
        for (int k = 1; k <= 25; ++k) cb->addItem(QString("Kol. %1").arg(k));
        cb->setCurrentIndex(0);
        cb->setEnabled(false);
    }
    Warn("Uwaga !", VatSeparatorRuleText());
    auto progress = qz::ui::Dialogs().StartProgress(qz::ui::PleaseWait, 0);
    const auto split = SplitVatCsv(lines_);
    progress->Finish();
    if (!split.separatorFound) Warn("Uwaga !", VatNoSeparatorText());
    rows_ = split.rows;
    ShowSplitRows();
    choice_->show();
    stagedGrid_->show();
    exportBtn_->show();
    exportBtn_->setEnabled(false);
    deleteBtn_->show();
    try {
        EnsureVatSchemes(c.CompanyDataPath, group_);
    } catch (const qz::db::DbError& e) {
        CreationFailed(e.what(), VatSchemesFile(group_));
        return;
    }
    Warn("Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
    splitGrid_->setFocus();
}

void TImpObrob1020HO::ShowSplitRows() {
    splitModel_->clear();
    QStringList headers{"ID"};
    for (int k = 1; k <= 25; ++k) headers << QString("Kol%1").arg(k);
    splitModel_->setHorizontalHeaderLabels(headers);
    int id = 0;
    for (const auto& r : rows_) {
        QList<QStandardItem*> items{new QStandardItem(QString::number(++id))};
        for (const auto& f : r) items << new QStandardItem(Q(f));
        splitModel_->appendRow(items);
    }
    if (!rows_.empty()) splitGrid_->selectRow(0);
}

void TImpObrob1020HO::ShowStaged() {
    stagedModel_->clear();
    stagedModel_->setHorizontalHeaderLabels({"ID", "Symbol", "NIP", "Faktura", "Netto", "Vat", "Brutto", "Nazwa",
                                             "Data Wyst.", "Term.Płatn", "Rozl.Vat", "Kod", "Miejscowość", "Ulica",
                                             "Dom", "Lokal", "Kontakt"});
    for (const auto& r : staged_) {
        QList<QStandardItem*> items;
        for (const QString& v :
             {QString::number(r.id), Q(r.symbolKl), Q(r.nip), Q(r.faktura), Amount(r.netto), Amount(r.vat),
              Amount(r.brutto), Q(r.nazwa1), Q(r.dataWyst), Q(r.terminPlatn), Q(r.dataRozlVat), Q(r.kodP),
              Q(r.miasto), Q(r.ulica), Q(r.nrdom), Q(r.nrlok), Q(r.kontakt)})
            items << new QStandardItem(v);
        stagedModel_->appendRow(items);
    }
}

VatColumns TImpObrob1020HO::Chosen() const {
    VatColumns v{};
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = columnCombos_[i]->currentIndex();
    return v;
}

void TImpObrob1020HO::CreationFailed(const std::string& error, const std::string& table) {
    Warn("Uwaga !", error + "\r\rProblem podczas próby utworzenia zbioru : " + table);
    reject();
}

void TImpObrob1020HO::SchemeChosen(int index) {
    scheme_ = index;
    const bool on = index > 0;
    convertBtn_->setEnabled(on);
    for (auto* cb : columnCombos_) cb->setEnabled(on);
    VatColumns cols{};
    try {
        cols = LoadVatScheme(qz::core::Ctx().CompanyDataPath, group_, index);
    } catch (const qz::db::DbError& e) {
        CreationFailed(e.what(), VatSchemesFile(group_));
        return;
    }
    for (std::size_t i = 0; i < cols.size(); ++i) columnCombos_[i]->setCurrentIndex(cols[i]);
}

void TImpObrob1020HO::WykonajBtnClick() {
    if (scheme_ <= 0) return;
    const auto& c = qz::core::Ctx();
    const VatColumns cols = Chosen();
    try {
        SaveVatScheme(c.CompanyDataPath, group_, scheme_, cols);
    } catch (const qz::db::DbError& e) {
        Warn("Uwaga !", std::string(e.what()) + "\r\rProblem podczas zapisu schematu : " + VatSchemesFile(group_));
    }
    // The notice goes before the first warning of the conversion.
    auto progress = qz::ui::Dialogs().StartProgress(qz::ui::PleaseWait, 0);
    auto result = ConvertVatRows(rows_, cols, [&](const std::string& caption, const std::string& text) {
        progress->Finish();
        Warn(caption, text);
    });
    progress->Finish();
    staged_ = std::move(result.rows);
    try {
        WriteVatInvoices(c.CompanyDataPath, kVatStagingFile, staged_);
    } catch (const qz::db::DbError& e) {
        staged_.clear();
        ShowStaged();
        CreationFailed(e.what(), kVatStagingFile);
        return;
    }
    ShowStaged();
    exportBtn_->setEnabled(!staged_.empty());
    if (result.stopped || staged_.empty())
        splitGrid_->setFocus();
    else
        stagedGrid_->setFocus();
}

void TImpObrob1020HO::cxOKBtnClick() {
    if (staged_.empty()) return;
    const auto& c = qz::core::Ctx();
    auto& contractors = dm_.cdsKlienciT;
    auto progress = qz::ui::Dialogs().StartProgress(qz::ui::PleaseWait, 0);
    try {
        ExportVatInvoices(staged_, c.CompanyDataPath, qz::core::CountersYearFolder(c),
                          contractors.Active() ? &contractors : nullptr,
                          [&](const std::string& caption, const std::string& text) {
                              progress->Finish();
                              Warn(caption, text);
                          });
    } catch (const std::exception& e) {
        progress->Finish();
        CreationFailed(e.what(), kVatListFile);
        return;
    }
    progress->Finish();
    reject();
}

void TImpObrob1020HO::KasujBtnClick() {
    const int r = splitGrid_->currentIndex().isValid() ? splitGrid_->currentIndex().row() : -1;
    if (r < 0 || r >= static_cast<int>(rows_.size())) return;
    if (!Messages().Show(MessageKind::WarningYesNo, "Uwaga !",
                         "Kasowanie wybranych pozycji z tabeli ? \r\rCzy chcesz usunąć ?"))
        return;
    rows_.erase(rows_.begin() + r);
    splitModel_->removeRow(r);
    splitGrid_->setFocus();
}

}  // namespace qz::imports
