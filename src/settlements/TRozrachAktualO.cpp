#include "settlements/TRozrachAktualO.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/DocumentList.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessagePort.h"
#include "settlements/SettlementWindows.h"

namespace qz::settlements {

using qz::core::Ctx;
using qz::data::ClientDataSet;
using qz::data::DataSetModel;
using qz::ui::GridColumn;
using qz::ui::GridView;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kHelpTopic = "rozrachunki";

void ShowEngineError(const std::exception& e) { qz::ui::Messages().Show(qz::ui::MessageKind::Error, "", e.what()); }

}  // namespace

TRozrachAktualO::TRozrachAktualO(qz::core::TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), update_(Ctx().SettlementUpdateSide) {
    setObjectName("RozrachAktualO");
    auto& c = Ctx();
    setWindowTitle(Q(c.ProgramTitle + "  Aktualizacja rozrachunków za rok : " + c.CurrentYearText + "   dla " +
                     c.CompanyCaption));
    const bool customers = update_.Customers();

    // The account list: the side's accounts only.
    accounts_ = dm.cdsKontaT.Active() ? dm.cdsKontaT.CloneCursor() : std::make_unique<ClientDataSet>();
    FilterAccounts("");

    auto* layout = new QHBoxLayout(this);
    KontaGroup = new QGroupBox(QString::fromUtf8("Lista kont rozrachunkowych"), this);
    auto* ll = new QVBoxLayout(KontaGroup);
    Szukaj = new QLineEdit(KontaGroup);
    Szukaj->setPlaceholderText(QString::fromUtf8("WPISZ  OPIS"));
    ll->addWidget(new QLabel(QString::fromUtf8("&Szukaj..."), KontaGroup));
    ll->addWidget(Szukaj);
    AccountGrid = new GridView(KontaGroup);
    accountModel_ = new DataSetModel(accounts_.get(), this);
    if (accounts_->Active()) {
        accountModel_->SetColumns({"SYMBOL", "NAZWA"});
        accountModel_->SetCaption("SYMBOL", "Symbol");
        accountModel_->SetCaption("NAZWA", "Nazwa konta");
    }
    AccountGrid->SetSource(accountModel_);
    ll->addWidget(AccountGrid, 1);
    layout->addWidget(KontaGroup, 1);

    // Opening, in the order of the window's showing.
    if (accounts_->Active()) {
        qz::data::LocateOptions o;
        o.caseInsensitive = true;
        accounts_->Locate("SYMBOL", {qz::db::Value(c.SelectedAccountSymbol)}, o);
    }
    const std::string account =
        accounts_->Active() && !accounts_->IsEmpty() ? accounts_->FieldByName("SYMBOL").AsString() : std::string();
    try {
        update_.OpenTransactionTable();
        update_.OpenSettlementTable();
        update_.LoadUnsettledEntries(account);
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }

    AktualneKonto = new QGroupBox(this);
    auto* al = new QVBoxLayout(AktualneKonto);
    TransGroup = new QGroupBox(QString::fromUtf8(customers ? "Transakcje  WN " : "Transakcje  MA "), AktualneKonto);
    auto* tl = new QVBoxLayout(TransGroup);
    TransGrid = new GridView(TransGroup);
    TransGrid->SetEmptyText(QString::fromUtf8("< Brak transakcji >"));
    transModel_ = new DataSetModel(&update_.TransactionSide(), this);
    if (update_.TransactionSide().Active()) {
        transModel_->SetColumns({"DOWOD", "DATA", "KWOTA", "DFAKTZ", "OPIS", "DATAR", "NRTRANS", "IDNOTY"});
        for (auto [f, t] : {std::pair{"DOWOD", "Dowód"}, {"DATA", "Data ks."}, {"KWOTA", "Kwota"}, {"DFAKTZ", "Faktura"},
                            {"OPIS", "Opis"}, {"DATAR", "Data rej."}, {"NRTRANS", "Trans."}, {"IDNOTY", "IDNoty"}})
            transModel_->SetCaption(f, t);
    }
    TransGrid->SetSource(transModel_);
    if (update_.TransactionSide().Active()) {
        std::vector<GridColumn> cols;
        for (int i = 0; i < 8; ++i) cols.push_back(GridColumn{i});
        cols[0].footer = qz::ui::FooterKind::Count;
        cols[0].footerPrefix = QString::fromUtf8("Suma transakcji ");
        cols[0].width = 150;
        cols[2].footer = qz::ui::FooterKind::Sum;
        TransGrid->SetColumns(cols);
    }
    tl->addWidget(TransGrid, 1);
    al->addWidget(TransGroup, 1);

    RozlGroup = new QGroupBox(QString::fromUtf8(customers ? "Rozliczenia transakcji  MA" : "Rozliczenia transakcji  WN"),
                              AktualneKonto);
    auto* rl = new QVBoxLayout(RozlGroup);
    RozlGrid = new GridView(RozlGroup);
    RozlGrid->SetEmptyText(QString::fromUtf8("< Brak rozliczeń >"));
    rozlModel_ = new DataSetModel(&update_.ClearingSide(), this);
    if (update_.ClearingSide().Active()) {
        rozlModel_->SetColumns({"DOWOD", "DATA", "KWOTA", "OPIS", "NRTRANS", "IDNOTY"});
        for (auto [f, t] : {std::pair{"DOWOD", "Dowód"}, {"DATA", "Data ks."}, {"KWOTA", "Kwota"}, {"OPIS", "Opis"},
                            {"NRTRANS", "Trans."}, {"IDNOTY", "IDNoty"}})
            rozlModel_->SetCaption(f, t);
    }
    RozlGrid->SetSource(rozlModel_);
    if (update_.ClearingSide().Active()) {
        std::vector<GridColumn> cols;
        for (int i = 0; i < 6; ++i) cols.push_back(GridColumn{i});
        cols[0].footer = qz::ui::FooterKind::Count;
        cols[0].footerPrefix = QString::fromUtf8("Suma rozliczeń ");
        cols[0].width = 150;
        cols[2].footer = qz::ui::FooterKind::Sum;
        RozlGrid->SetColumns(cols);
    }
    rl->addWidget(RozlGrid, 1);
    al->addWidget(RozlGroup, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* caption, const char* name) {
        b = new QPushButton(QString::fromUtf8(caption), AktualneKonto);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(DodajDoRozl, "&Rozlicz z transakcją", "DodajDoRozl");
    button(DodajTrans, "Dodaj transakcje", "DodajTrans");
    button(DodajRozl, "Dodaj rozliczenie", "DodajRozl");
    button(PomocBtn, "&Pomoc         ", "PomocBtn");
    button(ZamknijBtn, "&Zamknij", "ZamknijBtn");
    al->addLayout(buttons);
    layout->addWidget(AktualneKonto, 3);

    connect(DodajDoRozl, &QPushButton::clicked, this, &TRozrachAktualO::DodajDoRozlClick);
    connect(DodajTrans, &QPushButton::clicked, this, &TRozrachAktualO::DodajTransClick);
    connect(DodajRozl, &QPushButton::clicked, this, &TRozrachAktualO::DodajRozlClick);
    connect(PomocBtn, &QPushButton::clicked, this, [] { qz::core::OpenHelpTopic(kHelpTopic); });
    connect(AccountGrid, &GridView::helpRequested, this, [] { qz::core::OpenHelpTopic(kHelpTopic); });
    connect(ZamknijBtn, &QPushButton::clicked, this, [this] {
        // Asking to close stops following the account list.
        ignoreAccountChanges_ = true;
        reject();
    });
    connect(AccountGrid, &GridView::currentRowChanged, this, [this](int row) {
        MoveToGridRow(*accounts_, row);
        LoadUnsettledEntries();
    });
    connect(TransGrid, &GridView::currentRowChanged, this, [this](int row) {
        MoveToGridRow(update_.TransactionSide(), row);
    });
    connect(RozlGrid, &GridView::currentRowChanged, this, [this](int row) {
        MoveToGridRow(update_.ClearingSide(), row);
    });
    connect(Szukaj, &QLineEdit::textEdited, this, [this] {
        searchText_ = UpperCaseSearchPrefix(Szukaj);
        FilterAccounts(searchText_);
    });
    Szukaj->installEventFilter(this);
    AccountGrid->View()->installEventFilter(this);

    if (accounts_->Active() && !accounts_->IsEmpty()) AccountGrid->SetCurrentSourceRow(accounts_->RecNo() - 1);
    UpdateCaption();
    UpdateButtons();
    ignoreAccountChanges_ = false;
}

TRozrachAktualO::~TRozrachAktualO() {
    CloseForm();
    // The grids go first: their views must not reach the key filter while they die.
    Szukaj->removeEventFilter(this);
    AccountGrid->View()->removeEventFilter(this);
    for (GridView* g : {AccountGrid, TransGrid, RozlGrid}) delete g;
    for (DataSetModel* m : {accountModel_, transModel_, rozlModel_}) delete m;
}

void TRozrachAktualO::FilterAccounts(const std::string& text) {
    if (!accounts_->Active()) return;
    const std::string lo = update_.Prefix(), hi = update_.Prefix() + "-ZZZZZZZZZZ";
    const std::string needle = text;
    accounts_->OnFilterRecord = [lo, hi, needle](ClientDataSet& d) {
        const std::string s = d.FieldByName("SYMBOL").AsString();
        if (s < lo || s > hi) return false;
        if (needle.empty()) return true;
        const QString n = QString::fromStdString(needle);
        return QString::fromStdString(s).contains(n, Qt::CaseInsensitive) ||
               QString::fromStdString(d.FieldByName("NAZWA").AsString()).contains(n, Qt::CaseInsensitive);
    };
    accounts_->SetFiltered(true);
    accounts_->RefreshView();
}

void TRozrachAktualO::UpdateCaption() {
    std::string name;
    if (accounts_->Active() && !accounts_->IsEmpty()) name = accounts_->FieldByName("NAZWA").AsString();
    const char* head = update_.Customers() ? "ROZRACHUNKI Z ODBIORCAMI dla : " : "ROZRACHUNKI Z DOSTAWCAMI dla : ";
    AktualneKonto->setTitle(Q(head + update_.Account() + "  " + name + " "));
}

void TRozrachAktualO::UpdateButtons() {
    const qz::settlements::UpdateButtons b = update_.Buttons();
    DodajDoRozl->setEnabled(b.pair);
    DodajTrans->setEnabled(b.addTransaction);
    DodajRozl->setEnabled(b.addClearing);
}

void TRozrachAktualO::LoadUnsettledEntries() {
    if (ignoreAccountChanges_ || closed_) return;
    const std::string account =
        accounts_->Active() && !accounts_->IsEmpty() ? accounts_->FieldByName("SYMBOL").AsString() : std::string();
    try {
        update_.LoadUnsettledEntries(account);
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }
    UpdateCaption();
    UpdateButtons();
}

void TRozrachAktualO::AfterOperation() {
    UpdateCaption();
    UpdateButtons();
    AccountGrid->View()->setFocus();
}

void TRozrachAktualO::DodajDoRozlClick() {
    try {
        update_.Pair();
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }
    AfterOperation();
}

void TRozrachAktualO::DodajTransClick() {
    try {
        update_.AddTransaction();
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }
    AfterOperation();
}

void TRozrachAktualO::DodajRozlClick() {
    try {
        update_.AddClearing();
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }
    AfterOperation();
}

void TRozrachAktualO::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    shown_ = true;
    AccountGrid->View()->setFocus();
}

void TRozrachAktualO::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Maximized, the entry lists share the window's width among their columns.
    const bool fit = isMaximized();
    for (GridView* g : {TransGrid, RozlGrid})
        if (g) g->View()->header()->setSectionResizeMode(fit ? QHeaderView::Stretch : QHeaderView::Interactive);
}

bool TRozrachAktualO::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Szukaj) {
        if (event->type() == QEvent::FocusIn) {
            Szukaj->clear();
            searchText_.clear();
            FilterAccounts("");
            Szukaj->setPlaceholderText(QString::fromUtf8("WPISZ  OPIS"));
        } else if (event->type() == QEvent::FocusOut) {
            Szukaj->setPlaceholderText(QString::fromUtf8(searchText_.empty() ? "WPISZ  OPIS" : "USUŃ  FILTR"));
        } else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (accounts_->Active() && !accounts_->IsEmpty()) AccountGrid->View()->setFocus();
                else {
                    Szukaj->clear();
                    searchText_.clear();
                    FilterAccounts("");
                }
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                Szukaj->clear();
                AccountGrid->View()->setFocus();
                return true;
            }
        }
    } else if (watched == AccountGrid->View() && event->type() == QEvent::FocusIn) {
        // Entering the account list follows its changes again.
        ignoreAccountChanges_ = false;
    }
    return QDialog::eventFilter(watched, event);
}

void TRozrachAktualO::CloseForm() {
    if (closed_) return;
    closed_ = true;
    ignoreAccountChanges_ = true;
    if (accounts_) {
        accounts_->OnFilterRecord = nullptr;
        if (accounts_->Active()) accounts_->SetFiltered(false);
    }
    update_.Close();
    // The main window's month view of the register, its last document focused.
    qz::core::FilterDocumentsToMonth(dm_.cdsNotyRejT, Ctx());
}

void TRozrachAktualO::done(int r) {
    CloseForm();
    QDialog::done(r);
}

}  // namespace qz::settlements
