#include "warehouse/TKontaM2O.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QAction>
#include <QListWidget>
#include <QWheelEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/DataModule.h"
#include "core/MainToolsDisplay.h"
#include "core/SharedProcedures.h"
#include "core/YearPrepFrame.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/WriteUnit.h"
#include "platform/export/GridExport.h"
#include "platform/os/Launch.h"
#include "platform/os/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/MessagePort.h"
#include "shared/Phrases.h"
#include "warehouse/GoodsBackstage.h"
#include "warehouse/GoodsExtras.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagSearch.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "platform/os/NumberText.h"
#include "shared/LookupField.h"

namespace qz::warehouse {

using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

ClientDataSet& Goods() { return AppDataModule().cdsKontaM; }

// Is the goods used by a line of the document open in the document form?
bool UsedByOpenDocument(const std::string& symbol) {
    ClientDataSet& lines = AppDataModule().cdsNotyM;
    if (!lines.Active()) return false;
    auto view = lines.CloneCursor();
    for (view->First(); !view->Eof(); view->Next())
        if (view->FieldByName("SYMBTOW").AsString() == symbol) return true;
    return false;
}

// The catalogue opened from the document form (mode 1) shares the goods dataset
// with the open document, which holds that document's stock taken back out of
// its goods rows until the document is saved. Those changes reach the table with
// the document's save and never before it, so the catalogue then keeps its
// changes pending in the dataset (they are saved with the document), and only
// the operator's edit of a goods row the table already holds is stored at once.
bool DocumentFormOpen() { return Mag().CatalogueOpenMode == 1; }

// Stores the catalogue's own fields of the current goods row into its row of
// Kontab.db, leaving the stock figures there as they are. The dataset keeps the
// row's pending change, written again with the document's save (the same values).
StoreOutcome StoreOwnGoodsEdit(ClientDataSet& g) {
    if (g.GetUpdateStatus() == qz::data::UpdateStatus::Inserted) return StoreOutcome::Stored;  // new: saved with the document
    qz::db::Table& t = AppDataModule().KontaM;
    const std::string symbol = g.FieldByName("SYMBOL").AsString();
    std::optional<LayerShortage> shortage;
    try {
        // A unit of its own, so the layer rule judges the goods' kind as stored.
        qz::db::WriteUnit unit(t.Folder());
        unit.Add(t);
        unit.Begin();
        if (!t.Locate("SYMBOL", {Value(symbol)})) throw qz::db::DbError("Record not found or changed by another user");
        std::vector<Value> before(static_cast<std::size_t>(t.FieldCount()));
        for (int i = 0; i < t.FieldCount(); ++i) before[static_cast<std::size_t>(i)] = t.Field(i);
        unit.RecordRow(t, t.RowId(), before);
        try {
            t.Edit();
            for (const char* f : {"NAZWA", "NAZWA_CD", "JM", "VAT", "GRTOWUSL", "PKWIU"})
                t.SetField(f, g.FieldByName(f).Value());
            t.Post();
        } catch (...) {
            if (t.GetState() == qz::db::Table::State::Edit) t.Cancel();
            throw;
        }
        shortage = UnitLayerShortage(unit, {&t});
        if (shortage) unit.Rollback();
        else unit.Commit();
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", "Nie zapisano zmian w zbiorze " + std::string(files::Goods) + ":\r- " +
                                             e.what() + "\r\rZmiany zostaną zapisane razem z dowodem.");
        return StoreOutcome::Failed;
    }
    if (shortage) {
        qz::core::ShowWarning("Uwaga !", LayerShortageText(*shortage));
        return StoreOutcome::Refused;
    }
    return StoreOutcome::Stored;
}

}  // namespace

std::string CleanGoodsSymbol(std::string_view typed) { return qz::core::CleanSymbol(std::string(typed)); }

qz::ui::CharRule GoodsSymbolKeyRule() {
    return [](const std::string& ch) {
        const QString q = QString::fromStdString(ch);
        qz::ui::CharVerdict v;
        if (q.size() != 1 || !q.at(0).isLetterOrNumber()) {
            v.refused = true;
            return v;
        }
        v.text = q.toUpper().toStdString();
        return v;
    };
}

std::vector<std::string> GoodsVatItems(int year) {
    if (year <= 2010)
        return {"22 - Vat 22 [%]", "07 - Vat  7 [%]", "05 - Vat  6 [%] RR", "03 - Vat  3 [%]", "00 - Vat  0 [%]",
                "ZW - Vat  0 [%] zwol."};
    return {"23 - Vat 23 [%]", "08 - Vat  8 [%]", "07 - Vat  7 [%] RR", "05 - Vat  5 [%]", "00 - Vat  0 [%]",
            "ZW - Vat  0 [%] zwol."};
}

int GoodsVatItemOfCode(std::string_view code, int year) {
    const bool late = year > 2010;
    if (code == "23" || code == "22") return 0;
    if (code == "08") return 1;
    if (code == "07") return late ? 2 : 1;
    if (code == "05") return late ? 3 : 2;
    if (code == "03") return 3;
    if (code == "00") return 4;
    if (code == "ZW") return 5;
    return -1;
}

std::string GoodsGroupLabel(std::string_view code) {
    if (code == "1") return "Grupa: 1-TOWAR   ";
    if (code == "2") return "Grupa: 2-USŁUGA ";
    return "Grupa: Brak kodu";
}

std::string CostPercentLabel(double percent) {
    return qz::os::FormatAmount(percent, 2, 5) + " [%]";
}

std::string NameWithPhrase(std::string_view name, std::string_view phrase, int maxLength) {
    const QString text = QString::fromStdString(std::string(name));
    const int start = qz::core::LastWordStart(name);
    const QString out = text.left(start) + QString::fromStdString(std::string(phrase)) + " ";
    return out.left(maxLength).toStdString();
}

bool IsGoodsValueRed(double value) { return value <= 0.00005; }

namespace {

bool WithinWindow(Qt::FocusReason r) { return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason; }

// The list's values of price and stock drawn red when 0.00005 or less.
class GoodsListDisplay : public qz::core::ListDisplayModel {
public:
    explicit GoodsListDisplay(qz::data::DataSetModel* source) : ListDisplayModel(source), source_(source) {}
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole && index.isValid()) {
            ClientDataSet* ds = source_->DataSet();
            const int f = source_->FieldOfColumn(index.column());
            if (ds && ds->Active() && f >= 0 && index.row() < ds->RecordCount()) {
                const std::string& name = ds->Fields(f).FieldName();
                if ((name == "CENA" || name == "ROZNICA" || name == "STANP" || name == "STANR") &&
                    IsGoodsValueRed(ds->ValueAt(index.row() + 1, f).AsDouble()))
                    return QColor(Qt::red);
            }
        }
        return ListDisplayModel::data(index, role);
    }

private:
    qz::data::DataSetModel* source_;
};

}  // namespace

std::string GoodsCatalogueHelpAddress() { return WarehouseHelpTopicAddress("Towary.html"); }

void OpenGoodsCatalogueHelp() { qz::os::OpenUrl(GoodsCatalogueHelpAddress()); }

// --- The window ------------------------------------------------------------------

TKontaM2O::TKontaM2O(QWidget* parent) : QDialog(parent) {
    setObjectName("KontaM2O");
    WarehouseContext& c = Mag();
    const bool choosing = c.CatalogueOpenMode == 1;
    if (choosing) c.SelectedAccountSymbol = GoodsSymbolOf(c.SelectedAccountSymbol);
    setWindowTitle(Q(c.ProgramTitle + "  Lista towarów i usług     rok: " + c.CurrentYearText + "    dla: " +
                     c.CompanyCaption));
    c.DataEventsEnabled = true;

    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    Wybor = new QPushButton(Q(choosing ? "&Wczytaj <Enter>" : "&Wybór"), this);
    Nowe = new QPushButton(Q("&Nowe <Ins>"), this);
    // Enter edits only while browsing; when choosing it takes the goods.
    Edytuj = new QPushButton(Q(choosing ? "&Edytuj" : "&Edytuj <Enter>"), this);
    Kasuj = new QPushButton(Q("&Kasuj <Del>"), this);
    Zapisz = new QPushButton(Q("&Zapisz      "), this);
    // Its own letter: "&Zapisz" holds Z, and a shared letter runs neither.
    ZamknijKonta = new QPushButton(Q("Za&mknij Konta"), this);
    for (QPushButton* b : {Wybor, Nowe, Edytuj, Kasuj, Zapisz, ZamknijKonta}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    if (!choosing) BuildExtraCommands(bar);
    bar->addStretch();
    Pomoc = new QPushButton(Q("Pomoc"), this);
    Pomoc->setObjectName("RibbonHelpButton");
    Pomoc->setAutoDefault(false);
    Pomoc->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(Pomoc);
    connect(Pomoc, &QPushButton::clicked, this, [] { OpenGoodsCatalogueHelp(); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { OpenGoodsCatalogueHelp(); });
    v->addLayout(bar);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(Q("&Grupa:"), this));
    Grupa = new QTabBar(this);
    Grupa->addTab(Q("*"));
    Grupa->addTab(Q("Stan"));
    Grupa->addTab(Q("Brak"));
    filters->addWidget(Grupa);
    auto* searchLabel = new QLabel(Q("   &Szukaj..."), this);
    Szukaj = new QLineEdit(this);
    Szukaj->setPlaceholderText(Q("WPISZ  OPIS"));
    searchLabel->setBuddy(Szukaj);
    filters->addWidget(searchLabel);
    filters->addWidget(Szukaj, 1);
    v->addLayout(filters);

    Lista = new QTableView(this);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->verticalHeader()->hide();
    model_ = new qz::data::DataSetModel(&Goods(), this);
    std::vector<std::string> columns{"SYMBOL", "NAZWA", "JM", "VAT", "CENA", "ROZNICA", "STANP", "STANR"};
    if (!choosing)
        for (const char* f : {"Mincena", "Mincenar", "Maxcena", "Maxcenar"}) columns.push_back(f);
    model_->SetColumns(columns);
    model_->SetCaption("ROZNICA", " Stan");
    Lista->setModel(new GoodsListDisplay(model_));
    // A name stays on its one line (a name broken into a row one line high lost
    // the tops of its capitals' accents): the columns fit what they show and the
    // name takes the width the others leave.
    Lista->setWordWrap(false);
    qz::ui::FitColumns(Lista, 1);
    v->addWidget(Lista, 1);

    DanePanel = new QWidget(this);
    auto* form = new QFormLayout(DanePanel);
    Nazwa = new QLineEdit(DanePanel);
    Nazwa->setMaxLength(80);
    qz::ui::SetCapitals(Nazwa);
    NazwaCd = new QLineEdit(DanePanel);
    NazwaCd->setMaxLength(80);
    GrTowUsl = new QComboBox(DanePanel);
    GrTowUsl->addItems({Q("1 - TOWAR"), Q("2 - USŁUGA")});
    Vat = new QComboBox(DanePanel);
    for (const std::string& item : GoodsVatItems(c.CurrentYear)) Vat->addItem(Q(item));
    Jm = new QLineEdit(DanePanel);
    Jm->setMaxLength(7);
    Pkwiu = new QLineEdit(DanePanel);
    Pkwiu->setMaxLength(15);
    // Reached from the name by its letter or by Tab (a click leaves the keyboard in the name).
    DodajNazwe = new QPushButton(Q("+ do &listy"), DanePanel);
    DodajNazwe->setObjectName("DodajNazwe");
    DodajNazwe->setToolTip(Q("Dodaj nową nazwę do listy podpowiadanych zdań"));
    DodajNazwe->setAutoDefault(false);
    DodajNazwe->setFocusPolicy(Qt::TabFocus);
    setTabOrder(Nazwa, DodajNazwe);
    setTabOrder(DodajNazwe, NazwaCd);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Nazwa, 1);
    nameRow->addWidget(DodajNazwe);
    GrupaLabel = new QLabel(Q(GoodsGroupLabel("")), DanePanel);
    GrupaLabel->setObjectName("GrupaLabel");
    KosztLabel = new QLabel(Q(CostPercentLabel(c.CostPercent)), DanePanel);
    KosztLabel->setObjectName("KosztLabel");
    form->addRow(Q("Nazwa towaru"), nameRow);
    form->addRow(Q("Nazwa towaru cd"), NazwaCd);
    form->addRow(GrupaLabel, GrTowUsl);
    form->addRow(Q("VAT"), Vat);
    form->addRow(Q("J.m."), Jm);
    form->addRow(Q("PKWiU"), Pkwiu);
    form->addRow(Q("Zwiększenie ceny zakupu o [%]  :"), KosztLabel);
    DanePanel->setEnabled(false);
    Zapisz->setEnabled(false);
    PokazOknoDanych = new QCheckBox(Q("&Pokaż okno danych "), this);
    PokazOknoDanych->setObjectName("PokazOknoDanych");
    PokazOknoDanych->setChecked(true);
    // The data group: its caption starts editing; its fields stay disabled until then.
    DaneGrupa = new QGroupBox(Q("Dane towaru / usługi"), this);
    DaneGrupa->setObjectName("DaneGrupa");
    DaneGrupa->setToolTip(Q("Kliknij w nagłówek aby edytować dane"));
    auto* groupLayout = new QVBoxLayout(DaneGrupa);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    groupLayout->addWidget(DanePanel);
    DaneGrupa->installEventFilter(this);
    connect(PokazOknoDanych, &QCheckBox::toggled, DaneGrupa, &QWidget::setVisible);
    v->addWidget(PokazOknoDanych);
    v->addWidget(DaneGrupa);
    // The phrase list pops up under the name editor.
    Podpowiedzi = new QListWidget(this);
    Podpowiedzi->setObjectName("cxGridSlowa");
    Podpowiedzi->hide();
    connect(Nazwa, &QLineEdit::textEdited, this, &TKontaM2O::NazwaChanged);
    connect(Podpowiedzi, &QListWidget::itemDoubleClicked, this, [this] { PhraseChosen(); });
    connect(DodajNazwe, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { DodajNazweClick(); }); });
    connect(GrTowUsl, &QComboBox::currentIndexChanged, this,
            [this] { GrupaLabel->setText(Q(GoodsGroupLabel(GrTowUsl->currentText().left(1).toStdString()))); });
    for (QWidget* w : std::initializer_list<QWidget*>{Nazwa, NazwaCd, GrTowUsl, Vat, Jm, Pkwiu, Podpowiedzi})
        w->installEventFilter(this);
    Szukaj->installEventFilter(this);
    Lista->viewport()->installEventFilter(this);

    // The list's pop-up menu.
    Lista->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto popup = [this](const char* caption, std::function<void()> work) {
        auto* a = new QAction(Q(caption), Lista);
        connect(a, &QAction::triggered, this, [work = std::move(work)] { qz::ui::GuardedRun(work); });
        Lista->addAction(a);
    };
    popup("Edytuj", [this] { EdytujClick(); });
    popup("Kasuj", [this] { KasujClick(); });
    popup("Eksportuj do Excela", [this] { ExportGoodsView(qz::xport::TableFromView(*Lista), false); });
    popup("Eksportuj do Excela 97 -2003", [this] { ExportGoodsView(qz::xport::TableFromView(*Lista), true); });

    connect(Wybor, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { WyborClick(); }); });
    connect(Nowe, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { NoweClick(); }); });
    connect(Edytuj, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { EdytujClick(); }); });
    connect(Kasuj, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { KasujClick(); }); });
    connect(Zapisz, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { ZapiszClick(); }); });
    connect(ZamknijKonta, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { ZamknijClick(); }); });
    // A tab (a click, the wheel over the bar, a key) filters the list: an open
    // edit is stored first, and a refused store leaves the tab as it was.
    connect(Grupa, &QTabBar::currentChanged, this, [this](int t) {
        bool move = false;
        qz::ui::GuardedRun([&] { move = edit_.BeforeMove(); });
        if (!move) {
            const QSignalBlocker block(Grupa);
            Grupa->setCurrentIndex(tab_);
            return;
        }
        SetTab(t);
    });
    edit_.end = [this] {
        if (!StoreEdit()) return false;
        EndEditing();
        return true;
    };
    connect(Szukaj, &QLineEdit::textEdited, this, &TKontaM2O::SearchChanged);
    connect(Lista, &QTableView::doubleClicked, this, [this] { qz::ui::GuardedRun([&] { WyborClick(); }); });
    connect(Lista->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { SyncCursorToGrid(); });
    Lista->installEventFilter(this);
    // While an edit stays open (its store refused), a click or a key on the list
    // leaves the list on the goods in edit.
    qz::ui::HoldGridOnRow(Lista, [this] { return !editing_; }, [this] { SyncGridToCursor(); });

    ClientDataSet& g = Goods();
    if (g.Active()) g.SetIndexFieldNames("SYMBOL");
    if (!choosing) {
        Wybor->setVisible(false);
        SetTab(AllTab);
        if (!PositionOn(c.SelectedAccountSymbol) && g.Active()) g.First();
    } else {
        if (c.SelectedAccountSymbol.empty()) c.SelectedAccountSymbol = c.GoodsSearchText;
        c.SelectedAccountSymbol = QString::fromStdString(c.SelectedAccountSymbol).trimmed().toStdString();
        if (c.DocumentGroupCode == 10) {
            // An issue takes goods in stock only and creates none.
            Nowe->setVisible(false);
            SetTab(StockTab);
            if (!PositionOn(c.SelectedAccountSymbol) && g.Active()) g.First();
        } else {
            SetTab(AllTab);
            if (!PositionOn(c.SelectedAccountSymbol) && !c.SelectedAccountSymbol.empty()) NoweClick();
        }
    }
    SyncGridToCursor();
    // The list takes the keys (Ins, Enter, Del) unless the new goods' editing started.
    if (!editing_) Lista->setFocus();
    resize(1000, 640);
}

TKontaM2O::~TKontaM2O() {
    ClientDataSet& g = Goods();
    g.OnFilterRecord = nullptr;
    if (g.Active()) g.SetFiltered(false);
}

bool TKontaM2O::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == DaneGrupa && t == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        DataGroupCaptionRect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        // Editing already: the caption only takes the operator back to the name.
        if (editing_) Nazwa->setFocus();
        else qz::ui::GuardedRun([&] { EdytujClick(); });
        return true;
    }
    // Entering the list (a click, Tab; not the focus coming back with the window)
    // ends the editing with what was typed stored into the goods it was opened on.
    // A refused store keeps the edit open on its field, and the click that came
    // with it does not move the list (held below).
    if (watched == Lista && t == QEvent::FocusIn && editing_ && WithinWindow(static_cast<QFocusEvent*>(event)->reason())) {
        bool ended = false;
        qz::ui::GuardedRun([&] { ended = edit_.BeforeMove(); });
        if (ended) ShowCurrentGoods();
    }
    if (watched == Lista && t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: qz::ui::GuardedRun([&] { WyborClick(); }); return true;
        case Qt::Key_Insert:
            if (Nowe->isVisible()) qz::ui::GuardedRun([&] { NoweClick(); });
            return true;
        case Qt::Key_Plus:
            if (!(k->modifiers() & Qt::KeypadModifier)) break;
            if (Nowe->isVisible()) qz::ui::GuardedRun([&] { NoweClick(); });
            return true;
        case Qt::Key_Delete:
            if (k->modifiers() & Qt::ShiftModifier) break;
            qz::ui::GuardedRun([&] { KasujClick(); });
            return true;
        case Qt::Key_F1: OpenGoodsCatalogueHelp(); return true;
        default: break;
        }
    }
    if (watched == Lista->viewport() && t == QEvent::Wheel) {
        // The wheel moves to the next or the previous goods, an open edit stored first.
        ClientDataSet& g = Goods();
        bool move = false;
        qz::ui::GuardedRun([&] { move = edit_.BeforeMove(); });
        if (move && g.Active() && !g.IsEmpty()) {
            if (static_cast<QWheelEvent*>(event)->angleDelta().y() < 0) g.Next();
            else g.Prior();
            SyncGridToCursor();
        }
        return true;
    }
    if (watched == Szukaj && SearchEvent(event)) return true;
    if (watched == Podpowiedzi && t == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PhraseChosen();
            return true;
        }
        if (key == Qt::Key_Escape) {
            PhraseListClosed();
            return true;
        }
    }
    if (t == QEvent::KeyPress && FieldKey(qobject_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// The search box: entering clears it, Enter goes to the list (or clears the box
// when nothing matches), Esc clears it and goes to the list, leaving it with a
// filter on shows "USUŃ  FILTR".
bool TKontaM2O::SearchEvent(QEvent* event) {
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        !WithinWindow(static_cast<QFocusEvent*>(event)->reason()))
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!search_.empty() || !Szukaj->text().isEmpty()) {
            // Clearing the filter moves the list: an open edit is stored first.
            bool move = false;
            qz::ui::GuardedRun([&] { move = edit_.BeforeMove(); });
            if (!move) return false;
            Szukaj->clear();
            search_.clear();
            ApplyFilter();
            SyncGridToCursor();
        }
        return false;
    case QEvent::FocusOut:
        if (!search_.empty()) {
            const QSignalBlocker b(Szukaj);
            Szukaj->setText(Q("USUŃ  FILTR"));
        }
        return false;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Goods().Active() && Goods().RecordCount() > 0) {
                Lista->setFocus();
            } else {
                Szukaj->clear();
                SearchChanged(QString());
            }
            return true;
        }
        if (key == Qt::Key_Escape) {
            Szukaj->clear();
            SearchChanged(QString());
            Lista->setFocus();
            return true;
        }
        return false;
    }
    default: return false;
    }
}

// The data fields: Enter and Down (without Alt) go on, Up goes back; the two
// lists open with Alt+Up or Alt+Down, ignore Delete and take no typed characters.
bool TKontaM2O::FieldKey(QWidget* field, QKeyEvent* k) {
    const std::vector<QWidget*> order{Nazwa, NazwaCd, GrTowUsl, Vat, Jm, Pkwiu};
    const auto at = std::find(order.begin(), order.end(), field);
    if (!field || at == order.end()) return false;
    const int key = k->key();
    const bool alt = k->modifiers() & Qt::AltModifier;
    auto* list = qobject_cast<QComboBox*>(field);
    if (field == Nazwa) {
        // With the phrases shown Enter takes the first, Up and Down move into them.
        if (Podpowiedzi->isVisible()) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (!Podpowiedzi->currentItem()) Podpowiedzi->setCurrentRow(0);
                PhraseChosen();
                return true;
            }
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                if (!Podpowiedzi->currentItem()) Podpowiedzi->setCurrentRow(0);
                Podpowiedzi->setFocus();
                return true;
            }
            if (key == Qt::Key_Escape) {
                PhraseListClosed();
                return true;
            }
        }
    }
    if (list && alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        list->showPopup();
        return true;
    }
    if (!alt && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)) {
        if (at + 1 != order.end()) (*(at + 1))->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!alt && key == Qt::Key_Up) {
        if (at != order.begin()) (*(at - 1))->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    if (list) {
        if (key == Qt::Key_Delete) return true;
        if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;
    }
    return false;
}

void TKontaM2O::NazwaChanged(const QString& text) {
    if (!phrases_) return;
    const std::string word = text.mid(qz::core::LastWordStart(text.toStdString())).toUpper().toStdString();
    const qz::shared::PhraseList::Outcome o = phrases_->Filter(word);
    if (!o.filtered || !o.show) {
        Podpowiedzi->hide();
        return;
    }
    Podpowiedzi->clear();
    for (const std::string& p : phrases_->Visible()) Podpowiedzi->addItem(Q(p));
    Podpowiedzi->setCurrentRow(0);
    const QPoint at = Nazwa->mapTo(this, QPoint(0, Nazwa->height() + 3));
    Podpowiedzi->setGeometry(at.x(), at.y(), Nazwa->width(), 130);
    Podpowiedzi->raise();
    Podpowiedzi->show();
}

void TKontaM2O::PhraseChosen() {
    if (QListWidgetItem* item = Podpowiedzi->currentItem()) {
        const QString named = Q(NameWithPhrase(Nazwa->text().toStdString(), item->text().toStdString(), Nazwa->maxLength()));
        qz::ui::ReplaceText(Nazwa, named, static_cast<int>(named.size()));
    }
    PhraseListClosed();
}

void TKontaM2O::PhraseListClosed() {
    Podpowiedzi->hide();
    Nazwa->end(false);
    Nazwa->setFocus();
}

void TKontaM2O::DodajNazweClick() {
    if (!editing_ || !phrases_) return;
    if (phrases_->Add(Nazwa->text().toUpper().toStdString())) phrases_->Save(YearFolder());
    Nazwa->setFocus();
}

void TKontaM2O::EndEditing() {
    editing_ = false;
    edit_.Close();
    Podpowiedzi->hide();
    DanePanel->setEnabled(false);
    Zapisz->setEnabled(false);
}

void TKontaM2O::ApplyFilter() {
    ClientDataSet& g = Goods();
    if (!g.Active()) return;
    const int tab = tab_;
    const std::string needle = qz::os::FoldCase(search_);
    g.SetFilter("");
    g.SetFiltered(false);
    if (tab == AllTab && needle.empty()) {
        g.OnFilterRecord = nullptr;
        return;
    }
    const int stanp = g.FieldByName("STANP").Index(), stanr = g.FieldByName("STANR").Index(),
              symbol = g.FieldByName("SYMBOL").Index(), name = g.FieldByName("NAZWA").Index();
    g.OnFilterRecord = [=](ClientDataSet& ds) {
        const double in = ds.Fields(stanp).AsFloat(), out = ds.Fields(stanr).AsFloat();
        if (tab == StockTab && !(in > out)) return false;
        if (tab == NoStockTab && in != out) return false;
        if (!needle.empty() && qz::os::FoldCase(ds.Fields(symbol).AsString()).find(needle) == std::string::npos &&
            qz::os::FoldCase(ds.Fields(name).AsString()).find(needle) == std::string::npos)
            return false;
        return true;
    };
    g.SetFiltered(true);
}

void TKontaM2O::SetTab(int tab) {
    tab_ = tab;
    if (Grupa->currentIndex() != tab) {
        const QSignalBlocker block(Grupa);
        Grupa->setCurrentIndex(tab);
    }
    ApplyFilter();
    SyncGridToCursor();
}

void TKontaM2O::SearchChanged(const QString& text) {
    // A search is no leaving of the edit: what was typed for the goods is stored
    // before the list moves; a refused store keeps the list (and the box) as they were.
    bool move = false;
    qz::ui::GuardedRun([&] { move = edit_.BeforeMove(); });
    if (!move) {
        Szukaj->setText(Q(search_));
        return;
    }
    search_ = qz::core::RemoveSpaces(text.left(Szukaj->cursorPosition() >= 0 ? Szukaj->cursorPosition() : text.size())
                                         .toStdString());
    ApplyFilter();
    // Goods whose symbol was typed exactly are those goods, whatever else the search lists first.
    if (!qz::shared::GoToStoredCode(Goods(), "SYMBOL", search_)) Goods().First();
    SyncGridToCursor();
}

bool TKontaM2O::PositionOn(const std::string& symbol) {
    ClientDataSet& g = Goods();
    return g.Active() && !symbol.empty() && g.Locate("SYMBOL", {Value(symbol)});
}

void TKontaM2O::SyncCursorToGrid() {
    const QModelIndex i = Lista->currentIndex();
    ClientDataSet& g = Goods();
    if (i.isValid() && g.Active() && i.row() + 1 <= g.RecordCount() && g.RecNo() != i.row() + 1) {
        // Another row taken while the goods is edited: the edit is stored first.
        bool move = false;
        qz::ui::GuardedRun([&] { move = edit_.BeforeMove(); });
        if (!move) {
            SyncGridToCursor();
            return;
        }
        if (i.row() + 1 <= g.RecordCount()) g.SetRecNo(i.row() + 1);
    }
    ShowCurrentGoods();
}

void TKontaM2O::SyncGridToCursor() {
    ClientDataSet& g = Goods();
    if (!g.Active() || g.IsEmpty()) return;
    {
        const QSignalBlocker block(Lista->selectionModel());
        Lista->setCurrentIndex(model_->index(g.RecNo() - 1, 0));
    }
    ShowCurrentGoods();
}

void TKontaM2O::ShowCurrentGoods() {
    ClientDataSet& g = Goods();
    if (editing_ || !g.Active() || g.IsEmpty() || !Nazwa) return;
    Nazwa->setText(Q(g.FieldByName("NAZWA").AsString()));
    NazwaCd->setText(Q(g.FieldByName("NAZWA_CD").AsString()));
    const std::string group = g.FieldByName("GRTOWUSL").AsString();
    GrTowUsl->setCurrentIndex(group == "2" ? 1 : 0);
    GrupaLabel->setText(Q(GoodsGroupLabel(group)));
    const int item = GoodsVatItemOfCode(g.FieldByName("VAT").AsString(), Mag().CurrentYear);
    if (item >= 0) Vat->setCurrentIndex(item);
    Jm->setText(Q(g.FieldByName("JM").AsString()));
    Pkwiu->setText(Q(g.FieldByName("PKWIU").AsString()));
}

void TKontaM2O::WyborClick() {
    WarehouseContext& c = Mag();
    if (c.CatalogueOpenMode != 1) {
        EdytujClick();
        return;
    }
    ClientDataSet& g = Goods();
    if (!g.Active() || g.IsEmpty()) return;
    c.SelectedAccountSymbol = g.FieldByName("SYMBOL").AsString();
    c.DialogConfirmed = true;
    accept();
}

bool TKontaM2O::NoweClick() {
    WarehouseContext& c = Mag();
    ClientDataSet& g = Goods();
    if (!g.Active() || (c.CatalogueOpenMode == 1 && c.DocumentGroupCode == 10)) return false;
    qz::ui::InputLineRequest r;
    r.caption = "Nowy Towar/Usługa ";
    r.label = "&Symbol";
    r.width = 180;
    r.maxLength = 15;
    r.rule = GoodsSymbolKeyRule();
    r.text = c.CatalogueOpenMode == 1 ? c.SelectedAccountSymbol
                                      : (g.IsEmpty() ? std::string() : g.FieldByName("SYMBOL").AsString());
    const std::optional<std::string> typed = qz::ui::Dialogs().InputLine(r);
    if (!typed || typed->empty()) return false;
    std::string symbol = CleanGoodsSymbol(*typed);
    if (symbol != *typed &&
        !qz::core::AskQuestion("Pytanie ?", "Program zmienił wpisany symbol pomijając polskie litery [Ą,Ę..Ź].\rDodanie "
                                            "nowej pozycji o symbolu <" +
                                                symbol + ">." + "\r" + "Czy chcesz wprowadzić NOWY rekord ?"))
        return false;
    if (symbol.size() <= 4) {
        qz::ui::Messages().Show(qz::ui::MessageKind::Error, "Błąd !",
                            "Zaleca się aby symbol składał się z minimum 5 znaków. \r\rProgram pomija wprowadzanie "
                            "\"polskich\" liter ( Ą,Ć,Ś .. )   \ra także <spacji>,<_> i innych znaków graficznych.\r"
                            "Wprowadzać tylko litery i cyfry.");
        return false;
    }
    // The goods in edit is stored before the list goes to the new symbol (or to
    // the existing goods of that symbol); a refused store adds nothing.
    if (!edit_.BeforeMove()) return false;
    Szukaj->clear();
    search_.clear();
    SetTab(AllTab);
    // The symbol exists when it is found as the program compares symbols: in any
    // letter case, or held in a spelling the year's carry folds to it.
    if (GoodsFinder(g).Locate(symbol)) {
        qz::core::ShowWarning("Uwaga !", " Pozycja o symbolu » " + symbol + "« już istnieje.");
        SyncGridToCursor();
        return false;
    }
    std::string vat = c.BasicVatRate.substr(0, 2);
    if (vat.size() == 1) vat = "0" + vat;
    g.Append();
    g.FieldByName("SYMBOL").SetAsString(symbol);
    g.FieldByName("NAZWA").SetAsString(symbol);
    g.FieldByName("NAZWA_CD").SetAsString("");
    g.FieldByName("JM").SetAsString("SZT");
    g.FieldByName("VAT").SetAsString(vat);
    g.FieldByName("GRTOWUSL").SetAsString("1");
    g.FieldByName("PKWIU").SetAsString("");
    for (const char* f : {"CENA", "STANP", "STANR", "Mincena", "Maxcena"}) g.FieldByName(f).SetAsFloat(0);
    for (const char* f : {"OSTDATAP", "OSTDATAR", "OSTDOW"}) g.FieldByName(f).SetAsString("");
    g.FieldByName("NAOPAK").SetAsFloat(1);
    g.Post();
    if (!DocumentFormOpen()) StoreUnit({&g});
    PositionOn(symbol);
    c.SelectedAccountSymbol = symbol;
    SyncGridToCursor();
    EdytujClick();
    return true;
}

QRect TKontaM2O::DataGroupCaptionRect() const {
    QStyleOptionGroupBox option;
    option.initFrom(DaneGrupa);
    option.text = DaneGrupa->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = DaneGrupa->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return DaneGrupa->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, DaneGrupa);
}

void TKontaM2O::EdytujClick() {
    ClientDataSet& g = Goods();
    if (!g.Active() || g.IsEmpty()) return;
    editing_ = true;
    edit_.Open(g.FieldByName("SYMBOL").AsString());
    PokazOknoDanych->setChecked(true);
    DanePanel->setEnabled(true);
    Zapisz->setEnabled(true);
    KosztLabel->setText(Q(CostPercentLabel(Mag().CostPercent)));
    if (!phrases_) phrases_ = std::make_unique<qz::shared::PhraseList>();
    phrases_->Open(YearFolder());
    vatAtStart_ = g.FieldByName("VAT").AsString();
    const int item = GoodsVatItemOfCode(vatAtStart_, Mag().CurrentYear);
    if (item >= 0) Vat->setCurrentIndex(item);
    else qz::core::ShowWarning("Uwaga !", "Brak stawki VAT w bazie kont.");
    nameAtStart_ = g.FieldByName("NAZWA").AsString();
    Nazwa->setText(Q(nameAtStart_));
    NazwaCd->setText(Q(g.FieldByName("NAZWA_CD").AsString()));
    const std::string group = g.FieldByName("GRTOWUSL").AsString();
    GrTowUsl->setCurrentIndex(group == "2" ? 1 : 0);
    GrupaLabel->setText(Q(GoodsGroupLabel(group)));
    Jm->setText(Q(g.FieldByName("JM").AsString()));
    Pkwiu->setText(Q(g.FieldByName("PKWIU").AsString()));
    Nazwa->setFocus();
    Nazwa->end(false);
}

void TKontaM2O::ZapiszClick() {
    ClientDataSet& g = Goods();
    if (!editing_ || !g.Active() || g.IsEmpty()) return;
    Szukaj->clear();
    search_.clear();
    SetTab(tab_);
    if (!StoreEdit()) return;
    EndEditing();
    SyncGridToCursor();
    Lista->setFocus();
}

bool TKontaM2O::StoreEdit() {
    ClientDataSet& g = Goods();
    if (!editing_ || !g.Active()) return true;
    // The editors belong to the goods the edit was opened on, wherever the list stands.
    const std::string symbol = edit_.Key();
    if (!qz::ui::StandOnRow(g, "SYMBOL", symbol)) {
        // Hidden by the list's filters: they go.
        Szukaj->clear();
        search_.clear();
        SetTab(AllTab);
        // Gone meanwhile: nothing of it is left to store.
        if (!qz::ui::StandOnRow(g, "SYMBOL", symbol)) return true;
    }
    std::string vat = Vat->currentText().left(2).toStdString();
    if (vat.empty()) vat = "00";
    const std::string lastDocument = g.FieldByName("OSTDOW").AsString();
    if (!lastDocument.empty() && vat != vatAtStart_)
        qz::core::ShowWarning("Uwaga !",
                              "Zmiana stawki VAT.\r\r-Wczytaj wszystkie dowody, w których istnieją zapisy\r na tym "
                              "koncie aby odświeżyć zapisy dt.VAT.\r Ostatnio edytowany dowód : " +
                                  lastDocument);
    // A service made goods again enters the price layers with its lines of the
    // year: refused when they would take a layer below zero. The symbol is goods
    // while any row of it is, so only a symbol all of whose rows were services
    // changes kind here.
    const std::string kindAtStart = g.FieldByName("GRTOWUSL").AsString();
    const std::string kind = GrTowUsl->currentText().left(1).toStdString();
    if (ServiceKindCode(kindAtStart) && !ServiceKindCode(kind) && SymbolIsService(g, symbol)) {
        if (const auto shortage = ServiceToGoodsShortage(symbol)) {
            qz::core::ShowWarning("Uwaga !", "Zmiana usługi na towar anulowana: zapisy roku na tym koncie\r"
                                             "zmniejszyłyby stan poniżej zera.\r\r" +
                                                 LayerShortageText(*shortage));
            GrTowUsl->setCurrentIndex(1);
            GrTowUsl->setFocus();
            return false;
        }
    }
    const std::string name = Nazwa->text().toUpper().toStdString();
    g.Edit();
    g.FieldByName("VAT").SetAsString(vat);
    g.FieldByName("NAZWA").SetAsString(name);
    g.FieldByName("NAZWA_CD").SetAsString(NazwaCd->text().toStdString());
    g.FieldByName("GRTOWUSL").SetAsString(kind);
    g.FieldByName("JM").SetAsString(Jm->text().toStdString());
    g.FieldByName("PKWIU").SetAsString(Pkwiu->text().toStdString());
    g.Post();
    // A row the table refuses is told and stays in the change log.
    if ((DocumentFormOpen() ? StoreOwnGoodsEdit(g) : StoreUnit({&g})) == StoreOutcome::Refused) {
        // The layer rule of the stored tables refused the new kind: it is put back.
        if (g.Locate("SYMBOL", {Value(symbol)}) && g.FieldByName("GRTOWUSL").AsString() != kindAtStart) {
            g.Edit();
            g.FieldByName("GRTOWUSL").SetAsString(kindAtStart);
            g.Post();
        }
    }
    if (name != nameAtStart_) {
        if (!phrases_) {
            phrases_ = std::make_unique<qz::shared::PhraseList>();
            phrases_->Open(YearFolder());
        }
        bool added = false;
        for (const std::string& word : DescriptionPhraseWords(name)) added |= phrases_->Add(word);
        if (added) phrases_->Save(YearFolder());
    }
    return true;
}

bool TKontaM2O::KasujClick() {
    WarehouseContext& c = Mag();
    ClientDataSet& g = Goods();
    if (!g.Active() || g.IsEmpty()) return false;
    // Not while a goods is edited: its editors would be left over another goods.
    if (editing_) return false;
    const std::string symbol = g.FieldByName("SYMBOL").AsString();
    const double moved = std::abs(g.FieldByName("STANP").AsFloat()) + std::abs(g.FieldByName("STANR").AsFloat());
    if (moved >= 0.00001) {
        qz::core::ShowInformation("Informacja !",
                                  "Kasowanie anulowane.\rProgram pozwala usunąć tylko pozycję o stanie zerowym.\r"
                                  "Istnieją zapisy w rejestrach na wybranym koncie.\r\rOstatni zapis - dowód : " +
                                      g.FieldByName("OSTDOW").AsString() + "    z dnia : " +
                                      g.FieldByName("OSTDATAR").AsString() + "   ");
        return false;
    }
    // The document form takes the stock of its own lines back while it is open,
    // so goods of the open document may show no movement: they stay.
    if (c.CatalogueOpenMode == 1 && UsedByOpenDocument(symbol)) {
        qz::core::ShowInformation("Informacja !", "Kasowanie anulowane.\rPozycja < " + symbol +
                                                      " > występuje w zapisach otwartego dowodu.");
        return false;
    }
    if (!qz::core::AskWarning("Uwaga ! - Kasowanie pozycji w zbiorze.",
                              "Nazwa : " + g.FieldByName("NAZWA").AsString() + "\r" + "Symbol: " + symbol + "\r\r" +
                                  " Czy chcesz skasować wybraną pozycję ?"))
        return false;
    g.Delete();
    if (!DocumentFormOpen()) StoreUnit({&g});
    SyncGridToCursor();
    return true;
}

void TKontaM2O::ZamknijClick() {
    if (editing_) {
        ZapiszClick();
        return;
    }
    reject();
}

void TKontaM2O::done(int result) {
    ClientDataSet& g = Goods();
    // A goods still edited is stored as "Zamknij" stores it; a refused store keeps
    // the window open on the edit.
    if (editing_) {
        bool stored = false;
        qz::ui::GuardedRun([&] { stored = StoreEdit(); });
        if (!stored) return;
        EndEditing();
    }
    if (g.Active() && !g.IsEmpty() && result != QDialog::Accepted)
        Mag().SelectedAccountSymbol = g.FieldByName("SYMBOL").AsString();
    if (result != QDialog::Accepted && Mag().CatalogueOpenMode == 1) Mag().DialogConfirmed = false;
    g.OnFilterRecord = nullptr;
    if (g.Active()) g.SetFiltered(false);
    QDialog::done(result);
}

void RunGoodsCatalogue(QWidget* parent) {
    Mag().CatalogueOpenMode = 0;
    TKontaM2O form(parent);
    qz::ui::Dialogs().RunModal(form);
}

void TKontaM2O::BuildExtraCommands(QHBoxLayout* bar) {
    // The stock commands run through the analytics; they wait for it.
    Aktualizuj = new QPushButton(Q("&Aktualizuj stany kont"), this);
    Obroty = new QPushButton(Q("&Obroty konta"), this);
    for (QPushButton* b : {Aktualizuj, Obroty}) b->setEnabled(GoodsAnalyticsAvailable());
    connect(Aktualizuj, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { RefreshAllStock(); }); });
    connect(Obroty, &QPushButton::clicked, this, [this] {
        qz::ui::GuardedRun([&] {
            if (Goods().Active() && !Goods().IsEmpty()) GoodsTurnover(Goods().FieldByName("SYMBOL").AsString());
        });
    });

    Drukuj = new QPushButton(Q("&Drukuj"), this);
    auto* print = new QMenu(Drukuj);
    QAction* a150 = print->addAction(Q("&1   150  Analityka - wybrany miesiąc - odświeżanie stanów kont"));
    a150->setEnabled(GoodsAnalyticsAvailable());
    connect(a150, &QAction::triggered, this, [] { qz::ui::GuardedRun([] { OpenAnalytics150(); }); });
    connect(print->addAction(Q("&2   180  Stany kont")), &QAction::triggered, this,
            [this] { qz::ui::GuardedRun([&] { PrintGoodsStock180(this); }); });
    connect(print->addAction(Q("&3   185  Plan kont")), &QAction::triggered, this,
            [this] { qz::ui::GuardedRun([&] { PrintGoodsList185(this); }); });
    connect(print->addAction(Q("&4   Eksportuj do Excela")), &QAction::triggered, this,
            [this] { qz::ui::GuardedRun([&] { ExportGoodsView(qz::xport::TableFromView(*Lista), false); }); });
    Drukuj->setMenu(print);

    // The backstage: the goods' lines, the analysis of all lines, the import.
    InneFunkcje = new QPushButton(Q("Inne funkcje"), this);
    auto* more = new QMenu(InneFunkcje);
    auto backstage = [this](int tab) {
        qz::ui::GuardedRun([&] {
            const bool any = Goods().Active() && !Goods().IsEmpty();
            OpenGoodsBackstage(any ? Goods().FieldByName("SYMBOL").AsString() : std::string(),
                               any ? Goods().FieldByName("NAZWA").AsString() : std::string(), tab, this);
        });
    };
    connect(more->addAction(Q("ZAPISY konta ")), &QAction::triggered, this, [backstage] { backstage(GoodsLinesTab); });
    connect(more->addAction(Q("ANALIZA zapisów kont")), &QAction::triggered, this,
            [backstage] { backstage(GoodsPivotTab); });
    connect(more->addAction(Q("Importuj konta")), &QAction::triggered, this,
            [backstage] { backstage(GoodsImportTab); });
    InneFunkcje->setMenu(more);

    for (QPushButton* b : {Aktualizuj, Obroty, Drukuj, InneFunkcje}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
}

}  // namespace qz::warehouse
