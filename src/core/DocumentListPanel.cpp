#include "core/DocumentListPanel.h"

#include <algorithm>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/ListTools.h"
#include "core/MainToolsDisplay.h"
#include "core/MainWindow.h"
#include "platform/data/DataSetModel.h"
#include "platform/export/GridExport.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Ribbon.h"

namespace qz::core {

using qz::data::ClientDataSet;
using qz::data::DataSetModel;
using qz::ui::FooterKind;
using qz::ui::GridColumn;
using qz::ui::GridView;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const char* s) { return QString::fromUtf8(s); }

struct ColumnSpec {
    const char* field;
    const char* caption;
    FooterKind footer = FooterKind::None;
};

// The main view's columns, in order.
const std::vector<ColumnSpec>& MasterColumns() {
    static const std::vector<ColumnSpec> cols = {
        {"NRLPDATA", "Lp"},
        {"KSIEGN", "K"},
        {"DOWOD", "Dowód"},
        {"DATAD", "Data księgi"},
        {"MCREJ", "Mc rej."},
        {"SUMAD", "Suma dowodu"},
        {"DSYMBOLKL", "Kontrahent"},
        {"DFAKTZ", "Faktura/Nota"},
        {"DATAR", "Data rejestru VAT"},
        {"TEKST", "Tekst nagłówka", FooterKind::Count},
        {"SUMNETTO", " NETTO", FooterKind::Sum},
        {"SUMVAT", " VAT", FooterKind::Sum},
        {"SUMBRUTTO", " BRUTTO", FooterKind::Sum},
        {"DATAZ", "Data płatności/wpływu"},
        {"D1NETTO22", " Netto 22%"},
        {"D1VAT22", " VAT 22%"},
        {"D1NETTO07", "Netto 7%"},
        {"D1VAT07", "VAT 7%"},
        {"D1NETTO05", "Netto 6%"},
        {"D1VAT05", "VAT 6%"},
        {"D1NETTO03", "Netto 3%"},
        {"D1VAT03", "VAT 3%"},
        {"D1NETTO00", " Netto 0%"},
        {"D1NETTOZW", " Netto ZW"},
        {"DSTRANSPOZ", "Typ sprzed."},
        {"DZTYP", "Typ zakupu"},
        {"DYSP", "Dysp."},
        {"TRANSR", "Dziennik"},
        {"NRLP", "Nr rek."},
    };
    return cols;
}
constexpr int kColumnK = 1;
constexpr int kColumnSum = 5;

// Binds a dataset model and a grid to the given columns; returns the grid column
// of each field in order.
void Bind(DataSetModel* model, GridView* grid, const std::vector<ColumnSpec>& cols) {
    std::vector<std::string> fields;
    for (const auto& c : cols) fields.push_back(c.field);
    model->SetColumns(fields);
    for (const auto& c : cols) model->SetCaption(c.field, c.caption);
    grid->SetSource(new ListDisplayModel(model));  // amounts grouped, "K" as a check box
    std::vector<GridColumn> gc;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        GridColumn g;
        g.source = int(i);
        g.readOnly = true;
        g.footer = cols[i].footer;
        if (g.footer == FooterKind::Count) g.footerPrefix = QStringLiteral("Suma ");
        gc.push_back(g);
    }
    grid->SetColumns(std::move(gc));
    grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int ColumnOf(const std::vector<ColumnSpec>& cols, const std::string& field) {
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (qz::os::EqualNoCase(cols[i].field, field)) return int(i);
    return -1;
}

const std::vector<ColumnSpec>& EntryColumns() {
    static const std::vector<ColumnSpec> cols = {
        {"LP", "Lp"},        {"NRTRANS", "Nr trans.rozrl."}, {"KONTO1", " Wn"},  {"KONTO2", " Ma"},
        {"CalcKwota", " Kwota"}, {"OPIS", " Opis"},          {"KWOTA", "KWOTA"}, {"DOWOD", "DOWOD"},
        {"DATA", "DATA"},
    };
    return cols;
}

const std::vector<ColumnSpec>& NotesColumns() {
    static const std::vector<ColumnSpec> cols = {
        {"LP", " Lp"},
        {"NRTRANS", "Nr trans.rozl."},
        {"KONTO1", " Wn"},
        {"KONTO2", " Ma"},
        {"CalcKwota", " Kwota"},
        {"OPIS", " Opis pozycji"},
        {"DATA", " Data księgi"},
        {"CWN", "CWN", FooterKind::Sum},
        {"CMA", "CMA", FooterKind::Sum},
        {"McRej", "McRej"},
        {"GrDow", "GrDow"},
        {"DOWOD", "DOWOD"},
    };
    return cols;
}

// The analysis register view: the main columns without "Dysp.", with the
// grouping columns "Mc Rej" and "Grupa" behind them.
std::vector<ColumnSpec> GroupBoxColumns() {
    std::vector<ColumnSpec> cols;
    for (const auto& c : MasterColumns())
        if (std::string(c.field) != "DYSP") cols.push_back(c);
    for (auto& c : cols) {
        if (std::string(c.field) == "D1NETTO05") c.caption = " Netto 5%";
        if (std::string(c.field) == "D1VAT05") c.caption = " VAT 5%";
    }
    cols.push_back({"MCREJ", "Mc Rej"});
    cols.push_back({"GrDow", "Grupa"});
    return cols;
}

}  // namespace

DocumentListPanel::DocumentListPanel(TfrmMain& frame)
    : QWidget(frame.DocumentArea()),
      frame_(frame),
      reg_(AppDataModule().cdsNotyRejT),
      entries_(AppDataModule().cdsNotyT) {
    setObjectName("DocumentList");
    BuildWidgets();
    BuildMenus();
    ConnectFrame();
    if (auto* layout = frame.DocumentArea()->layout()) layout->addWidget(this);
    ApplyColumnSettings();
    SyncGridToCursor();
}

DocumentListPanel::~DocumentListPanel() {
    if (listener_ >= 0) reg_.RemoveListener(listener_);
}

void DocumentListPanel::BuildWidgets() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Top line: the filter strip, the search box and the analysis box.
    auto* top = new QHBoxLayout;
    strip_ = new QWidget(this);
    strip_->setObjectName("dxLayGrzebien");
    auto* stripLayout = new QHBoxLayout(strip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(new QLabel(QStringLiteral("Mc"), strip_));
    monthTabs_ = new QTabBar(strip_);
    monthTabs_->setObjectName("TabControl2");
    for (const char* t : MonthTabCaptions) monthTabs_->addTab(Q(t));
    // In a narrow window the strip scrolls its tabs by two arrow buttons; the
    // keyboard goes from the group combo straight to the tabs, whose own arrow
    // keys scroll them, never to those buttons.
    for (QToolButton* scroll : monthTabs_->findChildren<QToolButton*>()) scroll->setFocusPolicy(Qt::NoFocus);
    monthTabs_->setToolTip(Q("Filtruj dane za miesiąc.\r\nZmiana filtru na inny miesiąc nie powoduje zmiany miesiąca "
                             "rozliczeniowego.\r\nNowe dowody wprowadzane są do wybranego miesiąca rozliczeniowego."));
    stripLayout->addWidget(monthTabs_);
    stripLayout->addWidget(new QLabel(QStringLiteral("Gr"), strip_));
    groupCombo_ = new QComboBox(strip_);
    groupCombo_->setObjectName("cxComboBox2");
    for (const char* g : DocumentGroupItems) groupCombo_->addItem(Q(g));
    groupCombo_->setMaxVisibleItems(20);
    groupCombo_->setToolTip(Q("Filtruj dane z wybranej grupy dowodów."));
    stripLayout->addWidget(groupCombo_);
    top->addWidget(strip_);
    strip_->hide();

    top->addStretch();
    top->addWidget(new QLabel(Q("&Szukaj"), this));
    search_ = new QLineEdit(this);
    search_->setObjectName("edtSzukaj");
    search_->setAlignment(Qt::AlignCenter);
    search_->setPlaceholderText(Q("WPISZ  OPIS"));
    search_->setToolTip(Q("Szukaj: Dowód, Data dowodu, Symbol kontrahenta,  Nr faktury, Tekst nagłówka"));
    search_->setStyleSheet(QStringLiteral("QLineEdit:focus { background: yellow; }"));
    search_->setMinimumWidth(220);
    // Return and Escape are the box's own (they hand the keyboard to the list), and
    // a command given while it has the keyboard leaves it there.
    search_->setProperty("qzOwnKeys", true);
    qz::ui::MarkSearchField(search_);
    qz::ui::IsFieldEntry(search_, nullptr);  // the keyboard's comings and goings are watched from now on
    top->addWidget(search_);
    analysisBox_ = new QCheckBox(Q("Analiza "), this);
    analysisBox_->setObjectName("cxCheckBox1");
    analysisBox_->setToolTip(Q("Analiza głównych baz danych. Export wyników do Excela."));
    top->addWidget(analysisBox_);
    outer->addLayout(top);

    // The grid's levels; the level tabs show only in the analysis mode.
    levels_ = new QTabWidget(this);
    levels_->setObjectName("GridMasterLevels");
    gridMaster_ = new GridView(levels_);
    gridMaster_->setObjectName("gvGridMaster");
    gridMaster_->SetEmptyText(Q("< Brak danych >"));
    regModel_ = new DataSetModel(&reg_, this);
    Bind(regModel_, gridMaster_, MasterColumns());
    // Document numbers and amounts shown whole; the header text takes what is left.
    qz::ui::FitColumns(gridMaster_->View(), ColumnOf(MasterColumns(), "TEKST"));
    gridMaster_->SetCellStyle([this](int sourceRow, int column) {
        qz::ui::CellStyle s;
        if (!reg_.Active() || sourceRow < 0 || sourceRow >= reg_.RecordCount()) return s;
        const bool rowRed = IsUnpostedRow(reg_.ValueAt(sourceRow + 1, reg_.FieldByName("KSIEGN").Index()));
        const bool sumRed =
            column == kColumnSum && IsSumRed(reg_.ValueAt(sourceRow + 1, reg_.FieldByName("SUMAD").Index()));
        if (rowRed || sumRed) s.foreground = QColor(Qt::red);
        return s;
    });
    levels_->addTab(gridMaster_, Q(" Główny panel "));
    gridGroupBox_ = new GridView(levels_);
    gridGroupBox_->setObjectName("gvGridMasterGroupBox");
    levels_->addTab(gridGroupBox_, Q(" Analiza dzienników "));
    gridNotes_ = new GridView(levels_);
    gridNotes_->setObjectName("gvDetail");
    levels_->addTab(gridNotes_, Q(" Noty   "));
    ShowLevelTabs(false);

    gridDetail_ = new GridView(this);
    gridDetail_->setObjectName("gvGridDetail");
    entriesModel_ = new DataSetModel(&entries_, this);
    Bind(entriesModel_, gridDetail_, EntryColumns());
    for (int c = 6; c < 9; ++c) gridDetail_->View()->setColumnHidden(c, true);
    // Accounts and amounts shown whole; the entry's description takes what is left.
    qz::ui::FitColumns(gridDetail_->View(), ColumnOf(EntryColumns(), "OPIS"));
    gridDetail_->SetCellStyle([this](int sourceRow, int column) {
        qz::ui::CellStyle s;
        const auto& cols = EntryColumns();
        if (!entries_.Active() || column < 0 || column >= int(cols.size()) || sourceRow < 0 ||
            sourceRow >= entries_.RecordCount())
            return s;
        // CalcKwota is the entry's KWOTA; the stored value is read without the cursor.
        const std::string stored = qz::os::EqualNoCase(cols[column].field, "CalcKwota") ? "KWOTA" : cols[column].field;
        auto* field = entries_.FindField(stored);
        if (!field) return s;
        const auto colour = EntryGridCellColour(
            cols[column].field, entries_.ValueAt(sourceRow + 1, entries_.FieldByName("NRTRANS").Index()),
            entries_.ValueAt(sourceRow + 1, field->Index()), Ctx().ReceivablesAccount, Ctx().PayablesAccount);
        if (colour == EntryCellColour::Blue) s.foreground = QColor(Qt::blue);
        if (colour == EntryCellColour::Red) s.foreground = QColor(Qt::red);
        return s;
    });

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(levels_);
    splitter_->addWidget(gridDetail_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 1);
    outer->addWidget(splitter_, 1);

    statusRetry_ = new QTimer(this);
    statusRetry_->setSingleShot(true);
    connect(statusRetry_, &QTimer::timeout, this, [this] {
        if (!statusStale_) return;
        // Still off (a form over the window keeps them off): look again shortly.
        if (!Ctx().DataEventsEnabled) statusRetry_->start(100);
        else dsCds2NotyRejTDataChange();
    });
    // Status bar panels 0..4 of the frame.
    for (int i = 0; i < 5; ++i) {
        statusPanels_[i] = new QLabel(&frame_);
        statusPanels_[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        frame_.statusBar()->addWidget(statusPanels_[i], i == 4 ? 1 : 0);
    }

    // Events of the widgets.
    gridMaster_->View()->installEventFilter(this);
    gridMaster_->View()->viewport()->installEventFilter(this);
    gridDetail_->View()->installEventFilter(this);
    search_->installEventFilter(this);
    monthTabs_->installEventFilter(this);
    groupCombo_->installEventFilter(this);
    analysisBox_->installEventFilter(this);

    connect(gridMaster_, &GridView::currentRowChanged, this, &DocumentListPanel::OnGridRowChanged);
    connect(gridMaster_->View(), &QTreeView::clicked, this, [this](const QModelIndex& idx) {
        if (idx.column() == kColumnK) gvGridMasterCellClick(gridMaster_->Model().SourceRow(idx), idx.column());
    });
    connect(gridMaster_->View(), &QTreeView::doubleClicked, this, [this](const QModelIndex&) {
        if (!Ctx().NavigatorClicked) RunFrameCommand("RibBtnPopraw");
    });
    connect(gridDetail_->View(), &QTreeView::doubleClicked, this,
            [this](const QModelIndex&) { gridMaster_->View()->setFocus(); });
    // A filter focuses the last row: under a search, the last row the grid shows.
    connect(monthTabs_, &QTabBar::currentChanged, this, [this](int tab) {
        filters_.MonthTabChanged(reg_, Ctx(), tab);
        MirrorFilters();
        KeepCursorOnShownRow();
    });
    connect(groupCombo_, &QComboBox::currentIndexChanged, this, [this](int item) {
        filters_.GroupItemChanged(reg_, Ctx(), item);
        MirrorFilters();
        KeepCursorOnShownRow();
    });
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = Q(qz::os::UpperCase(text.toStdString()));
        if (upper != text) {
            const int pos = search_->cursorPosition();
            search_->setText(upper);
            search_->setCursorPosition(pos);
        }
    });
    connect(analysisBox_, &QCheckBox::clicked, this, &DocumentListPanel::cxCheckBox1Click);
    connect(levels_, &QTabWidget::currentChanged, this, [this](int level) {
        if (analysisBox_->isChecked()) strip_->setVisible(level == 0);
    });

    listener_ = reg_.AddListener([this](qz::data::DataEvent e) {
        // The grid follows the cursor; the cursor is moved onto a shown row only
        // where the list itself filters or a command has ended, never in the
        // middle of a command that has put it on a row of its own.
        if (e == qz::data::DataEvent::DataSetChanged) ApplyColumnSettings();
        if (e == qz::data::DataEvent::DataSetChanged || e == qz::data::DataEvent::Scrolled) SyncGridToCursor();
        if (e != qz::data::DataEvent::StateChanged) ShowMarkedDocument();
    });
}

void DocumentListPanel::BuildMenus() {
    popup1_ = new QMenu(this);
    popup1_->setObjectName("PopupMenu1");
    auto add = [&](QMenu* m, const char* caption, auto slot) {
        QAction* a = m->addAction(Q(caption));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(popup1_, "Odksięguj / Zaksięguj dokument", &DocumentListPanel::OdznaczBtnClick);
    QAction* del = add(popup1_, "Usuń dokument", [this] { RunFrameCommand("RibBtnUsun"); });
    QAction* edit = add(popup1_, "Popraw dokument", [this] { RunFrameCommand("RibBtnPopraw"); });
    add(popup1_, "Renumeracja dziennika", &DocumentListPanel::RenumeracjaLpdziennikaClick);
    // The company panel's change of company or year, run on the loaded company.
    QAction* year =
        add(popup1_, "Zmień rok księgowy dla wybranej firmy", [this] { RunFrameCommand("ZmienUzytkownika"); });
    year->setObjectName("PopZmienRok");
    add(popup1_, "Eksportuj do Excela", &DocumentListPanel::PopExcelClick);
    add(popup1_, "Eksportuj do Excela plik *.CSV", &DocumentListPanel::PopEksportujdoExcelaCSVClick);
    removeFilter_ = add(popup1_, "Usuń filtr", &DocumentListPanel::UsunFiltrClick);
    connect(popup1_, &QMenu::aboutToShow, this, [this, del, edit, year] {
        // Commands of later forms follow the state of their ribbon commands.
        del->setEnabled(frame_.Command("RibBtnUsun")->isEnabled());
        edit->setEnabled(frame_.Command("RibBtnPopraw")->isEnabled());
        year->setEnabled(frame_.Command("ZmienUzytkownika")->isEnabled());
        removeFilter_->setEnabled(gridFilterActive_);
    });
    gridMaster_->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridMaster_->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup1_->popup(gridMaster_->View()->viewport()->mapToGlobal(p)); });

    popup2_ = new QMenu(this);
    popup2_->setObjectName("PopupMenu2");
    add(popup2_, "Eksportuj do Excela", &DocumentListPanel::PopExcelClick);
    add(popup2_, "Eksportuj do Excela 97 -2003", &DocumentListPanel::PopExcelOldClick);
    add(popup2_, "Rozwin wszystko", [this] { gridGroupBox_->View()->expandAll(); });
    add(popup2_, "Zwiń wszystko", [this] { gridGroupBox_->View()->collapseAll(); });
    add(popup2_, "Usuń Filtr", [this] { gridGroupBox_->Model().ClearFilter(); });
    gridGroupBox_->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridGroupBox_->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup2_->popup(gridGroupBox_->View()->viewport()->mapToGlobal(p)); });

    popup3_ = new QMenu(this);
    popup3_->setObjectName("PopupMenu3");
    add(popup3_, "Eksportuj do Excela", &DocumentListPanel::PopNotyExcelClick);
    add(popup3_, "Eksportuj do Excela 97 -2003", &DocumentListPanel::PopNotyExcelOldClick);
    add(popup3_, "Usuń Filtr", [this] { gridNotes_->Model().ClearFilter(); });
    gridNotes_->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridNotes_->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup3_->popup(gridNotes_->View()->viewport()->mapToGlobal(p)); });
}

void DocumentListPanel::ConnectFrame() {
    QAction* post = frame_.Command("RibBtnOdksieguj");
    post->setText(Q("&Od/Księguj <Spacja>"));
    connect(post, &QAction::triggered, this, &DocumentListPanel::OdznaczBtnClick);
    QAction* renumber = frame_.Command("RenumeracjaLpdziennika");
    renumber->setText(Q("Renumeracja  &Lp  dziennika (np. po usunięciu dowodu )"));
    connect(renumber, &QAction::triggered, this, &DocumentListPanel::RenumeracjaLpdziennikaClick);
    if (QComboBox* months = frame_.cxCombMcKsieg()) {
        months->setToolTip(Q("Wybór miesiąca rozliczeniowego. "));
        months->setMaxVisibleItems(12);
        connect(months, &QComboBox::currentIndexChanged, this, &DocumentListPanel::cxCombMcKsiegPropertiesChange);
    }
}

// --- Cursor and grid --------------------------------------------------------------------------

void DocumentListPanel::SyncGridToCursor() {
    if (syncing_ || !reg_.Active() || reg_.ControlsDisabled()) return;
    syncing_ = true;
    if (reg_.RecNo() > 0) gridMaster_->SetCurrentSourceRow(reg_.RecNo() - 1);
    syncing_ = false;
}

void DocumentListPanel::SettleCursor(HiddenCursor rule) {
    if (syncing_ || !reg_.Active() || reg_.ControlsDisabled()) return;
    const std::vector<int>& shown = gridMaster_->Model().VisibleSourceRows();
    const int at = reg_.RecNo() - 1;
    if (shown.empty() || at < 0) {
        ShowMarkedDocument();
        return;
    }
    int target = at;
    if (std::find(shown.begin(), shown.end(), at) == shown.end()) {
        target = shown.front();
        if (rule == HiddenCursor::NearestShown) {
            // The nearest shown row, the earlier one of two as near.
            for (int row : shown)
                if (std::abs(row - at) < std::abs(target - at) ||
                    (std::abs(row - at) == std::abs(target - at) && row < target))
                    target = row;
        }
    }
    syncing_ = true;
    if (target != at) reg_.SetRecNo(target + 1);
    gridMaster_->SetCurrentSourceRow(target);
    syncing_ = false;
    ShowMarkedDocument();
}

void DocumentListPanel::KeepCursorOnShownRow() {
    SettleCursor(HiddenCursor::NearestShown);
    SyncGridToCursor();
}

void DocumentListPanel::FocusList() {
    QWidget* top = window();
    const bool fromBox = top->focusWidget() == search_;
    gridMaster_->View()->setFocus();
    if (fromBox && !top->isActiveWindow() && top->focusWidget() != search_) edtSzukajExit();
    // A command that put the list back on the month by its own road (a year
    // reopened after a tool or an import) leaves no strip over it that names
    // another month or group.
    if (!strip_->isHidden() && ListOnSettlementMonth() && !StripAgreesWithList()) EndSearchView();
}

bool DocumentListPanel::NoRowShown() const {
    return reg_.Active() && gridMaster_->Model().VisibleSourceRows().empty();
}

void DocumentListPanel::ShowMarkedDocument() {
    const bool none = NoRowShown();
    if (none != entriesHidden_) {
        entriesHidden_ = none;
        if (none) gridDetail_->Model().SetRowFilter([](int) { return false; });
        else gridDetail_->Model().SetRowFilter({});
    }
    dsCds2NotyRejTDataChange();
}

bool DocumentListPanel::TakeMarkedDocument() {
    // A year whose register did not open: the commands refuse by themselves.
    if (!reg_.Active()) return true;
    const int marked = gridMaster_->CurrentSourceRow();
    if (marked >= 0 && marked < reg_.RecordCount()) {
        OnGridRowChanged(marked);
        return true;
    }
    if (NoRowShown()) {
        ShowWarning("UWAGA !", "Nie wybrano dowodu.\r\rLista nie pokazuje żadnego dowodu - zmień lub usuń filtr.");
        return false;
    }
    // A command left the cursor on a row the grid hides: the nearest shown row is
    // marked and taken.
    KeepCursorOnShownRow();
    return true;
}

void DocumentListPanel::StepMark(int step) {
    const std::vector<int>& shown = gridMaster_->Model().VisibleSourceRows();
    auto at = std::find(shown.begin(), shown.end(), reg_.RecNo() - 1);
    if (at == shown.end()) return;
    const auto i = (at - shown.begin()) + step;
    if (i >= 0 && i < std::ptrdiff_t(shown.size())) gridMaster_->SetCurrentSourceRow(shown[std::size_t(i)]);
}

void DocumentListPanel::OnGridRowChanged(int sourceRow) {
    if (syncing_ || sourceRow < 0 || !reg_.Active() || sourceRow >= reg_.RecordCount()) return;
    syncing_ = true;
    if (reg_.RecNo() != sourceRow + 1) reg_.SetRecNo(sourceRow + 1);
    syncing_ = false;
}

void DocumentListPanel::ApplyColumnSettings() {
    const auto& cols = MasterColumns();
    bool changed = false;
    for (const auto& [field, caption] : frame_.ColumnCaptions()) {
        if (ColumnOf(cols, field) < 0) continue;
        regModel_->SetCaption(field, caption);
        changed = true;
    }
    for (const auto& [field, visible] : frame_.ColumnVisibility()) {
        const int c = ColumnOf(cols, field);
        if (c >= 0) gridMaster_->View()->setColumnHidden(c, !visible);
    }
    if (changed) gridMaster_->View()->header()->viewport()->update();
}

std::array<std::string, 5> DocumentListPanel::StatusTexts() const {
    std::array<std::string, 5> out;
    for (int i = 0; i < 5; ++i) out[i] = statusPanels_[i]->text().toStdString();
    return out;
}

void DocumentListPanel::dsCds2NotyRejTDataChange() {
    if (!Ctx().DataEventsEnabled) {
        // A tool or form works on the data with the events off (a year reopened, a
        // list over the register): the line is written when they are on again, so
        // that it never keeps naming a row the grid no longer marks.
        statusStale_ = true;
        if (!statusRetry_->isActive()) statusRetry_->start(0);
        return;
    }
    statusStale_ = false;
    const auto texts = StatusLineTexts(Ctx(), reg_, !NoRowShown());
    for (int i = 0; i < 5; ++i) statusPanels_[i]->setText(Q(texts[i]));
}

// --- Filters -----------------------------------------------------------------------------------

void DocumentListPanel::FilterDocumentsToMonth() {
    // Back on the month the list is in its month view: no strip, search or
    // search text is left over it naming another list.
    EndSearchView();
    qz::core::FilterDocumentsToMonth(reg_, Ctx());
    KeepCursorOnShownRow();
}

void DocumentListPanel::EndSearchView() {
    if (analysisBox_->isChecked()) return;
    if (gridFilterActive_) ApplySearch("");
    search_->clear();
    ShowStrip(false);
    frame_.cxLabelFolder()->setText(Q(FolderLabelText(Ctx(), search_->hasFocus())));
}

bool DocumentListPanel::StripAgreesWithList() const {
    const WorkingContext& c = Ctx();
    const int tab = filters_.MonthTab(), group = filters_.GroupItem();
    if (tab == 0 && group == 0) return !reg_.Filtered();
    const std::string shown =
        group == 0 ? MonthFilterText(c.CurrentYearText, MonthTabCaptions[std::size_t(tab)])
                   : GroupFilterText(c.CurrentYearText, MonthTabCaptions[std::size_t(tab)],
                                     std::string(DocumentGroupItems[std::size_t(group)]).substr(0, 2));
    return reg_.Filtered() && reg_.Filter() == shown;
}

void DocumentListPanel::MirrorFilters() {
    // The program moves the controls itself: their handlers must not act.
    const bool wasMuted = Ctx().FilterControlsMuted;
    Ctx().FilterControlsMuted = true;
    if (monthTabs_->currentIndex() != filters_.MonthTab()) monthTabs_->setCurrentIndex(filters_.MonthTab());
    if (groupCombo_->currentIndex() != filters_.GroupItem()) groupCombo_->setCurrentIndex(filters_.GroupItem());
    Ctx().FilterControlsMuted = wasMuted;
}

void DocumentListPanel::ShowStrip(bool shown) { strip_->setVisible(shown); }

void DocumentListPanel::ApplySearch(const std::string& text) {
    qz::ui::GridModel& m = gridMaster_->Model();
    m.BeginFilterUpdate();
    if (text.empty() || !reg_.Active()) {
        m.SetRowFilter({});
        gridFilterActive_ = false;
    } else {
        searcher_ = DocumentSearch(reg_, text);
        m.SetRowFilter([this](int row) { return row < reg_.RecordCount() && searcher_.Matches(reg_, row + 1); });
        gridFilterActive_ = true;
    }
    m.EndFilterUpdate();
    // The row marked before stays marked while the search shows it, else its first row is.
    SettleCursor(HiddenCursor::FirstShown);
}

void DocumentListPanel::ClearDocumentGridFilter() {
    if (!gridFilterActive_) return;
    ApplySearch("");
    ShowStrip(false);
    search_->clear();
}

void DocumentListPanel::edtSzukajEnter() {
    WorkingContext& c = Ctx();
    frame_.cxLabelFolder()->setText(Q(FolderLabelText(c, true)));
    filters_.Reset();
    MirrorFilters();
    if (reg_.Active()) {
        // The whole year is searched; the document marked before stays the one in hand.
        const std::string marked = reg_.IsEmpty() ? std::string() : reg_.FieldByName("DOWOD").AsString();
        reg_.SetFiltered(false);
        if (!marked.empty()) reg_.Locate("DOWOD", {qz::db::Value(marked)});
    }
    search_->clear();
    ApplySearch("");
    ShowStrip(true);
}

void DocumentListPanel::edtSzukajKeyUp(int key) {
    ApplySearch(SearchTextOf(search_->text().toStdString(), search_->cursorPosition()));
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (gridMaster_->Model().rowCount() > 0) {
            gridMaster_->View()->setFocus();
        } else {
            edtSzukajEnter();
        }
    } else if (key == Qt::Key_Escape) {
        search_->clear();
        gridMaster_->View()->setFocus();
    }
}

void DocumentListPanel::edtSzukajExit() {
    if (analysisBox_->isChecked()) return;
    // Shift+Tab gives the keyboard to the strip before the box: the search view
    // stays, as after a click on the strip, and ends once the keyboard leaves the
    // strip as well (hiding the strip here would throw the keyboard back into the
    // box, which would start the search again over the month put back).
    if (KeyboardInStrip()) {
        edtSzukajLeftByClick();
        return;
    }
    if (gridFilterActive_) {
        search_->setText(Q("USUŃ  FILTR"));
        return;
    }
    frame_.cxLabelFolder()->setText(Q(FolderLabelText(Ctx(), false)));
    search_->clear();
    ShowStrip(false);
    // A command that has put the list back on the month and on its own document
    // keeps that document when it gives the keyboard to the grid.
    if (ListOnSettlementMonth()) KeepCursorOnShownRow();
    else FilterDocumentsToMonth();
}

void DocumentListPanel::edtSzukajLeftByClick() {
    // The click's press takes the keyboard before the click does its work: a row
    // clicked, the popup asked for, a command of the strip's combo act on the list
    // as the operator sees it, not on the month put back under the pointer. The
    // list stays in the search's view (the strip shown) until the box is left by
    // keys, the filter removed or a command ends.
    if (analysisBox_->isChecked()) return;
    if (gridFilterActive_) search_->setText(Q("USUŃ  FILTR"));
}

bool DocumentListPanel::KeyboardInStrip() const {
    const QWidget* at = window()->focusWidget();
    return at && !strip_->isHidden() && strip_->isAncestorOf(at);
}

bool DocumentListPanel::ListOnSettlementMonth() const {
    const WorkingContext& c = Ctx();
    return reg_.Active() && reg_.Filtered() && reg_.Filter() == MonthFilterText(c.CurrentYearText, c.CurrentMonthText) &&
           qz::os::EqualNoCase(reg_.IndexFieldNames(), "Nrlpdata");
}

void DocumentListPanel::UsunFiltrClick() { FilterDocumentsToMonth(); }

// --- Commands ------------------------------------------------------------------------------------

void DocumentListPanel::OdznaczBtnClick() {
    if (!TakeMarkedDocument()) return;
    TogglePosted(reg_, Ctx());
    gridMaster_->View()->viewport()->update();
}

void DocumentListPanel::gvGridMasterCellClick(int sourceRow, int column) {
    if (column != kColumnK || sourceRow < 0 || !reg_.Active()) return;
    OnGridRowChanged(sourceRow);
    ClickPostedCell(reg_, Ctx());
    gridMaster_->View()->viewport()->update();
}

void DocumentListPanel::PopEksportujdoExcelaCSVClick() { ExportPostedDocumentsCsv(reg_, entries_, Ctx()); }

void DocumentListPanel::SpreadsheetExport(bool notes, bool xlsx) {
    WorkingContext& c = Ctx();
    if (c.DataEngineFailed) return;
    qz::ui::FileDialogRequest req;
    req.initialFolder = qz::os::JoinPath(c.RqRootFolder, "Dokumenty");
    req.fileName = std::string(notes ? "Noty" : "Rejestry") + (xlsx ? ".xlsx" : ".xls");
    req.defaultExtension = xlsx ? "xlsx" : "xls";
    req.filter = xlsx ? "Nazwa pliku|*.xlsx" : "Nazwa pliku|*.xls";
    const auto chosen = qz::ui::Dialogs().SaveFile(req);
    if (!chosen) return;
    // The level in view, all its rows in the order shown.
    GridView* grid = notes ? gridNotes_ : qobject_cast<GridView*>(levels_->currentWidget());
    if (!grid) grid = gridMaster_;
    const auto table = qz::xport::TableFromGrid(*grid);
    std::string name, error;
    if (qz::xport::ExportToChosenFile(table, *chosen, qz::xport::ExportCase::BaseName,
                                      xlsx ? qz::xport::GridFormat::Xlsx : qz::xport::GridFormat::Xls, {}, &name,
                                      &error) == qz::xport::ExportOutcome::Failed)
        ShowInformation("Uwaga !", "Wystąpił błąd przy tworzeniu zbioru : " + *chosen);
}

void DocumentListPanel::PopExcelClick() { SpreadsheetExport(false, true); }
void DocumentListPanel::PopExcelOldClick() { SpreadsheetExport(false, false); }
void DocumentListPanel::PopNotyExcelClick() { SpreadsheetExport(true, true); }
void DocumentListPanel::PopNotyExcelOldClick() { SpreadsheetExport(true, false); }

void DocumentListPanel::RenumeracjaLpdziennikaClick() {
    if (Ctx().DataEngineFailed) return;
    ClearDocumentGridFilter();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        RenumberJournal(reg_, Ctx());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    filters_.Reset();
    MirrorFilters();
    // The month combo on its first item switches the settlement month to
    // January; when it is already there the list stays on the whole year.
    if (QComboBox* months = frame_.cxCombMcKsieg()) months->setCurrentIndex(0);
    SyncGridToCursor();
    FocusList();
}

void DocumentListPanel::cxCombMcKsiegPropertiesChange(int index) {
    const std::string caption = SwitchSettlementMonth(Ctx(), index, &reg_);
    if (caption.empty()) return;
    frame_.SetWindowCaption(caption);
    // The last row of the month the list shows: under a search, the last one shown.
    KeepCursorOnShownRow();
}

void DocumentListPanel::RunFrameCommand(const char* name) {
    QAction* a = frame_.Command(name);
    if (a && a->isEnabled()) a->trigger();
}

// --- Analysis mode ---------------------------------------------------------------------------------

void DocumentListPanel::cxCheckBox1Click(bool checked) {
    if (Ctx().DataEngineFailed || !analysisTouched_) {
        QSignalBlocker block(analysisBox_);
        analysisBox_->setChecked(!checked);
        return;
    }
    frame_.setUpdatesEnabled(false);
    if (checked) {
        if (!StartAnalysis()) {
            QSignalBlocker block(analysisBox_);
            analysisBox_->setChecked(false);
        }
    } else {
        EndAnalysis();
    }
    frame_.setUpdatesEnabled(true);
}

bool DocumentListPanel::StartAnalysis() {
    WorkingContext& c = Ctx();
    const std::string yearFolder = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    auto load = [&](std::unique_ptr<ClientDataSet>& ds, const char* name, bool registerRows) {
        ds = std::make_unique<ClientDataSet>(registerRows ? "cdsNotyRejAnaliza" : "cdsNotyAnaliza");
        if (registerRows) InstallRegisterCalcFields(*ds, true);
        else InstallEntryCalcFields(*ds, true);
        try {
            ds->LoadFromFile(qz::os::JoinPath(yearFolder, std::string(name) + ".xml"));
            ds->SetIndexFieldNames("DOWOD");
            return true;
        } catch (const std::exception&) {
            ds.reset();
            gridMaster_->View()->setFocus();
            ShowInformation("Uwaga !", "Brak zbioru : " + std::string(name) + ".xml" + "\r" +
                                           "Zamknij program i uruchom ponownie aby utworzyć szukany plik.");
            return false;
        }
    };
    if (!load(regAnalysis_, "cdsNotyRejT", true)) return false;
    if (!load(entriesAnalysis_, "cdsNotyT", false)) {
        regAnalysis_.reset();
        return false;
    }
    delete regAnalysisModel_;
    delete entriesAnalysisModel_;
    regAnalysisModel_ = new DataSetModel(regAnalysis_.get(), this);
    entriesAnalysisModel_ = new DataSetModel(entriesAnalysis_.get(), this);
    std::vector<ColumnSpec> groupCols = GroupBoxColumns();
    // The rate captions of the year, as the year's opening set them.
    for (auto& col : groupCols) {
        auto it = frame_.ColumnCaptions().find(col.field);
        if (it != frame_.ColumnCaptions().end()) col.caption = it->second.c_str();
    }
    Bind(regAnalysisModel_, gridGroupBox_, groupCols);
    const int n = int(groupCols.size());
    gridGroupBox_->SetGroupColumns({n - 2, n - 1});
    gridGroupBox_->View()->setColumnHidden(n - 2, true);
    gridGroupBox_->View()->setColumnHidden(n - 1, true);
    gridGroupBox_->View()->expandAll();
    Bind(entriesAnalysisModel_, gridNotes_, NotesColumns());
    gridNotes_->SetGroupColumns({9, 10, 11});
    for (int col = 7; col < 12; ++col) gridNotes_->View()->setColumnHidden(col, true);
    gridNotes_->View()->expandAll();

    edtSzukajEnter();
    search_->hide();
    frame_.Ribbon()->hide();
    if (frame_.cxCombMcKsieg()) frame_.cxCombMcKsieg()->hide();
    gridDetail_->hide();
    analysisBox_->setText(Q("&Zamknij"));
    ShowLevelTabs(true);
    levels_->setCurrentIndex(1);
    strip_->hide();
    return true;
}

void DocumentListPanel::EndAnalysis() {
    if (regAnalysis_) regAnalysis_->Close();
    if (entriesAnalysis_) entriesAnalysis_->Close();
    strip_->hide();
    search_->show();
    if (gridFilterActive_) ApplySearch("");
    search_->clear();
    FilterDocumentsToMonth();
    ShowLevelTabs(false);
    frame_.Ribbon()->show();
    if (frame_.cxCombMcKsieg()) frame_.cxCombMcKsieg()->show();
    gridDetail_->show();
    analysisBox_->setText(Q("Analiza"));
    levels_->setCurrentIndex(0);
    gridMaster_->View()->setFocus();
    frame_.cxLabelFolder()->setText(Q(FolderLabelText(Ctx(), false)));
}

// --- Keys and focus ---------------------------------------------------------------------------------

bool DocumentListPanel::GridMasterKeyDown(QKeyEvent* e) {
    WorkingContext& c = Ctx();
    if (c.CompanyPanelOpen) return true;
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    auto activateTab = [&] { frame_.ActivateBookkeepingTab(); };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateTab();
        RunFrameCommand("RibBtnPopraw");
        return true;
    case Qt::Key_Space:
        activateTab();
        if (!TakeMarkedDocument()) return true;
        if (mods == Qt::ControlModifier) {
            ForcePosted(reg_, c);
            StepMark(1);
        } else if (mods == Qt::ShiftModifier) {
            TogglePosted(reg_, c);
            StepMark(-1);
        } else if (reg_.Active() && !reg_.IsEmpty() && !reg_.FieldByName("DOWOD").AsString().empty()) {
            OdznaczBtnClick();
        }
        SyncGridToCursor();
        gridMaster_->View()->viewport()->update();
        return true;
    case Qt::Key_Insert:
    case Qt::Key_Plus:
        if (key == Qt::Key_Plus && !(e->modifiers() & Qt::KeypadModifier)) return false;
        activateTab();
        RunFrameCommand("RibBtnNowy");
        return true;
    case Qt::Key_Delete:
        activateTab();
        if (mods == Qt::NoModifier) RunFrameCommand("UsunKlawiszDel");  // the linked-pair procedure first
        return true;
    case Qt::Key_F1: RunFrameCommand("BtnPlikPomocy"); return true;
    case Qt::Key_F2: RunFrameCommand("NavBarZmienFirme"); return true;
    case Qt::Key_F3: RunFrameCommand("Kontrahenci1"); break;
    case Qt::Key_F4: RunFrameCommand("Plankont1"); break;
    case Qt::Key_F5: RunFrameCommand("RibBtnRozrachunki"); break;
    case Qt::Key_F6: RunFrameCommand("RibBtnAmortyzacja"); break;
    case Qt::Key_F7: RunFrameCommand("RibBtnWyposazenie"); break;
    case Qt::Key_F8: RunFrameCommand("RibBtnUstawienia"); break;
    default: return false;
    }
    gridMaster_->View()->setFocus();  // after F3 to F8
    return true;
}

bool DocumentListPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == gridMaster_->View() && t == QEvent::KeyPress) {
        if (GridMasterKeyDown(static_cast<QKeyEvent*>(event))) return true;
    } else if (watched == gridMaster_->View() && t == QEvent::FocusIn) {
        Ctx().CompanyPanelShown = false;
    } else if (watched == gridMaster_->View()->viewport() && t == QEvent::MouseButtonPress) {
        Ctx().NavigatorClicked = false;
    } else if (watched == gridDetail_->View() && t == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            gridMaster_->View()->setFocus();
            return true;
        }
    } else if (watched == search_) {
        // Entered and left by the operator only: a box or a form that takes the
        // keyboard and gives it back neither starts the search again nor ends it.
        if (t == QEvent::FocusIn && qz::ui::IsFieldEntry(search_, event)) {
            edtSzukajEnter();
        } else if (t == QEvent::FocusOut && qz::ui::IsFieldExit(event)) {
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) edtSzukajLeftByClick();
            else edtSzukajExit();
        } else if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (t == QEvent::KeyPress && key == Qt::Key_Delete) {
                search_->clear();
                return true;
            }
            // Return, Enter and Escape act as they are pressed here; their release
            // is nothing, since it may end a key pressed elsewhere (the Return that
            // closed a box over the list).
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                if (t == QEvent::KeyPress) edtSzukajKeyUp(key);
                return true;
            }
            if (t == QEvent::KeyRelease) edtSzukajKeyUp(key);
        }
    } else if (watched == monthTabs_ || watched == groupCombo_) {
        if (t == QEvent::FocusIn || t == QEvent::MouseButtonPress) DocumentListFilters::ControlsEntered(Ctx());
        // The operator's Tab or Shift+Tab takes the keyboard from the strip to
        // neither the box nor the strip: the search view ends as when the box
        // itself is left so. A command that leaves the combo for a moment (its Alt
        // letter) gives the keyboard back and ends nothing.
        if (t == QEvent::FocusOut && !strip_->isHidden()) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            QWidget* to = window()->focusWidget();
            if ((why == Qt::TabFocusReason || why == Qt::BacktabFocusReason) && to && to != search_ &&
                !strip_->isAncestorOf(to))
                edtSzukajExit();
        }
        if (watched == groupCombo_ && t == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Delete) {
                if (!(k->modifiers() & Qt::AltModifier)) focusNextChild();
                return true;
            }
            if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;  // items are only picked
        }
    } else if (watched == analysisBox_ && (t == QEvent::FocusIn || t == QEvent::MouseButtonPress)) {
        analysisTouched_ = true;
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentListPanel::ShowLevelTabs(bool shown) {
    // While hidden, neither the tabs nor their widget take the keyboard, so that
    // Tab from "Analiza" goes on to the grid.
    levels_->tabBar()->setVisible(shown);
    levels_->tabBar()->setFocusPolicy(shown ? Qt::TabFocus : Qt::NoFocus);
    levels_->setFocusPolicy(shown ? Qt::TabFocus : Qt::NoFocus);
}

DocumentListPanel* InstallDocumentList(TfrmMain& frame) {
    if (auto* existing = frame.findChild<DocumentListPanel*>()) return existing;
    return new DocumentListPanel(frame);
}

}  // namespace qz::core
