// The document form's layout, its opening (creation and showing) and its closing.
#include "warehouse/TODowMag.h"
#include "platform/ui/FieldEntry.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/BoundEdit.h"
#include "platform/ui/ColumnTools.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "shared/Phrases.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentPrint.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagOpeningBalance.h"
#include "warehouse/MagSearch.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockLayers.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

// fromStdString reads its bytes as UTF-8, so the Polish letters in literals passed through here
// need a source compiled with UTF-8 strings. S goes the other way and gives UTF-8 back to the data
// sets and the context.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
constexpr const char* kTypicalInvoiceNumber = "FV/2019/12/000123";

// Quantities in the grids show four decimals ("0.0000"), amounts keep two.
class QuantityDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        bool number = false;
        const double v = value.toDouble(&number);
        if (value.typeId() == QMetaType::Double && number) return Q(qz::os::FormatAmount(v, 4));
        return QStyledItemDelegate::displayText(value, locale);
    }

protected:
    // The base class takes the cell's text from the display role, where the number may already
    // have become a string. The value is therefore read again from the edit role, so that
    // displayText still sees a double. An index without a value keeps the text the base class gave
    // it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant value = index.data(Qt::EditRole);
        if (value.isValid()) option->text = displayText(value, option->locale);
    }
};

// An ampersand in the title makes a shortcut: "&1 Data..." lets Alt+1 move the keyboard into the
// box. The box gets no layout here, so the caller must give it one and place it.
QGroupBox* Group(const char* title, QWidget* parent) {
    auto* g = new QGroupBox(QString::fromUtf8(title), parent);
    return g;
}

// Makes a drop-down list as a hidden child that belongs to no layout. It lies over its neighbours,
// and whoever shows it must also set its position and size. The view comes without a model:
// FormCreate attaches one later, and for contractors and invoices it does so when their data set
// is open.
QTableView* Popup(QWidget* parent, const char* name) {
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    v->setVisible(false);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setVisible(false);
    v->setFocusPolicy(Qt::StrongFocus);
    return v;
}

}  // namespace

TODowMag::TODowMag(QWidget* parent) : QDialog(parent) {
    setObjectName("ODowMag");
    setWindowTitle("MAG-Dowód ");
    // Every close saves: the focused field is judged by its exit first.
    qz::ui::SaveOnClose(this);
    // The widgets must exist before FormCreate, which writes into them and attaches the models.
    // What depends on the document's group, the panels and the focus waits for FormShow, run by
    // the first show event.
    BuildLayout();
    FormCreate();
}

// The views are children of the dialog and are deleted by the Qt base class, after this class's
// own members, the models among them, are gone. Without this step a view would for a while outlive
// its model. CloseOwnData does the same on a normal close; here it also covers a form destroyed
// without passing through done().
TODowMag::~TODowMag() {
    // The views let go of their models before the cursors go.
    for (QTableView* v : {GridNoty, gvKonta, gvKontrahenci, cxGrid3, DBGridSlowka})
        if (v) v->setModel(nullptr);
}

// This is the data module's shared lines set, not a copy made for the form, so moving its cursor
// changes the current line for whoever else uses the set. Scans in this file that must leave that
// cursor alone take a CloneCursor first.
ClientDataSet& TODowMag::Lines() const { return AppDataModule().cdsNotyM; }

// Read from the context at each call and not kept in the form, so a change of EditMode while the
// form is open takes effect at once in the checks that follow.
bool TODowMag::Editable() const { return Mag().EditMode; }

std::string TODowMag::YearFolderPath() const { return YearFolder(); }

// Builds from top to bottom: header, VAT panel, lines, buttons, status bar. The order is more than
// looks: MarkDiscarding near the end takes the line editors by pointer, and these exist only after
// BuildLines. Qt's default tab order also follows the order in which the widgets are created.
void TODowMag::BuildLayout() {
    auto* root = new QVBoxLayout(this);
    auto* header = new QWidget(this);
    BuildHeader(header);
    root->addWidget(header);
    BuildVatPanel(this);
    root->addWidget(LayGrVat);
    auto* lines = new QWidget(this);
    BuildLines(lines);
    root->addWidget(lines, 1);

    ButtonRow = new QHBoxLayout;
    NowyRekBtn = new QPushButton("&Nowy", this);
    NowyRekBtn->setObjectName("NowyRekBtn");
    NowyRekBtn->setToolTip(Q("Dodaj nową pozycję dowodu <INS> lub NUM <+>"));
    KasujBtn = new QPushButton(Q("&Usuń"), this);
    KasujBtn->setObjectName("KasujBtn");
    KasujBtn->setToolTip(Q("Usuń zaznaczoną pozycję dokumentu <CTRL + DEL>"));
    BtnSzabl = new QPushButton(Q("&Księguj"), this);
    BtnSzabl->setObjectName("BtnSzabl");
    HelpBtn = new QPushButton("&Pomoc  ", this);
    HelpBtn->setObjectName("HelpBtn");
    ZapisDow = new QPushButton("&Zapisz", this);
    ZapisDow->setObjectName("ZapisDow");
    Drukuj = new QPushButton("&Drukuj", this);
    Drukuj->setObjectName("DrukujBtn");
    Drukuj->setToolTip(Q("Drukuj bieżący raport"));
    ImportBZ = new QPushButton("&ImportBZ", this);
    ImportBZ->setObjectName("ImportBZ");
    ImportBZ->setToolTip("Import BO");
    // Only an editable opening balance imports the last year's closing.
    ImportBZ->setVisible(Editable() && Mag().DocumentGroupCode == 0);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit field
    // would then press one of them. With this switched off, Enter in a field does not start a
    // save, a deletion or a print through these buttons.
    for (QPushButton* b : {NowyRekBtn, KasujBtn, BtnSzabl, HelpBtn, ImportBZ, Drukuj, ZapisDow})
        b->setAutoDefault(false);
    ButtonRow->addWidget(BtnSzabl);
    ButtonRow->addWidget(NowyRekBtn);
    ButtonRow->addWidget(KasujBtn);
    ButtonRow->addWidget(HelpBtn);
    ButtonRow->addStretch();
    ButtonRow->addWidget(ImportBZ);
    ButtonRow->addWidget(Drukuj);
    ButtonRow->addWidget(ZapisDow);
    root->addLayout(ButtonRow);

    auto* status = new QHBoxLayout;
    // Six panels share the row by stretch: five take one part and the last takes four, so the last
    // one gets 4 of 9 parts of the width. FormShow hides them for an editable document.
    for (int i = 0; i < 6; ++i) {
        auto* p = new QLabel(this);
        p->setFrameShape(QFrame::StyledPanel);
        p->setObjectName(QString("StatusPanel%1").arg(i));
        status->addWidget(p, i == 5 ? 4 : 1);
        StatusPanels.push_back(p);
    }
    root->addLayout(status);

    connect(NowyRekBtn, &QPushButton::clicked, this, [this] { AddLine(); });
    connect(KasujBtn, &QPushButton::clicked, this, [this] { DeleteLine(); });
    // "&Usuń" throws the line away with what its editors hold.
    qz::ui::MarkDiscarding(KasujBtn, {CBWinien, cxEKWOTA, cxDBIlosc, edtSlowka2});
    connect(BtnSzabl, &QPushButton::clicked, this, [this] { BtnSzablClick(); });
    connect(Drukuj, &QPushButton::clicked, this, [this] { PrintDocument(); });
    connect(ImportBZ, &QPushButton::clicked, this, [this] { ImportBZClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(ZapisDow, &QPushButton::clicked, this, &TODowMag::ZapisDowClick);
    BuildKeys();
}

// The calendar and the three lists made here are children of the form, not of host. A child widget
// is clipped to its parent, so a list placed on the header could not drop down over the lines
// below it.
void TODowMag::BuildHeader(QWidget* host) {
    auto* rows = new QVBoxLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    rows->addLayout(top);

    auto* number = Group("  GR- Mc- Numer Dowodu  ", host);
    auto* numberBox = new QHBoxLayout(number);
    LabDOWOD = new QLabel(number);
    LabDOWOD->setObjectName("LabDOWOD");
    numberBox->addWidget(LabDOWOD);
    top->addWidget(number);

    LayData1 = Group("&1 Data Wystawienia           ", host);
    auto* day = new QHBoxLayout(LayData1);
    cxMaskRok = new QLineEdit(LayData1);
    cxMaskEMc = new QLineEdit(LayData1);
    cxMaskEdit1 = new QLineEdit(LayData1);
    cxMaskRok->setObjectName("cxMaskRok");
    cxMaskEMc->setObjectName("cxMaskEMc");
    cxMaskEdit1->setObjectName("cxMaskEdit1");
    // The year and the month follow from the document itself and are filled by FormCreate, so the
    // user types the day alone. Without a focus policy Tab and the mouse pass over these two
    // fields.
    for (QLineEdit* e : {cxMaskRok, cxMaskEMc}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    cxMaskRok->setMaximumWidth(50);
    cxMaskEMc->setMaximumWidth(30);
    cxMaskEdit1->setMaximumWidth(30);
    cxMaskEdit1->setMaxLength(2);
    day->addWidget(cxMaskRok);
    day->addWidget(cxMaskEMc);
    day->addWidget(cxMaskEdit1);
    top->addWidget(LayData1);

    LayData2 = Group("&2 Data otrzymania", host);
    auto* vat = new QHBoxLayout(LayData2);
    cxData2 = new QLineEdit(LayData2);
    cxData2->setObjectName("cxData2");
    cxData2->setMaxLength(10);
    cxData2->setStyleSheet("background: #ffffc0");
    cxData2Drop = new QToolButton(LayData2);
    cxData2Drop->setObjectName("cxData2Drop");
    cxData2Drop->setArrowType(Qt::DownArrow);
    cxData2Drop->setFocusPolicy(Qt::NoFocus);
    vat->addWidget(cxData2);
    vat->addWidget(cxData2Drop);
    top->addWidget(LayData2);
    cxData2Calendar = new QCalendarWidget(this);
    cxData2Calendar->setObjectName("cxData2Calendar");
    cxData2Calendar->setVisible(false);
    cxData2Calendar->setGridVisible(true);

    LayKontrahent = Group("Sprzedawca", host);
    auto* k = new QGridLayout(LayKontrahent);
    edtSymbKl = new QLineEdit(LayKontrahent);
    edtSymbKl->setObjectName("edtSymbKl");
    edtSymbKl->setMaxLength(14);
    KontrahentBtn = new QPushButton("Kontrahent", LayKontrahent);
    KontrahentBtn->setObjectName("KontrahentBtn");
    KontrahentBtn->setAutoDefault(false);
    PopupMenu3 = new QMenu(KontrahentBtn);
    KontrahentBtn->setMenu(PopupMenu3);
    LabNazwa = new QLabel(LayKontrahent);
    LabNazwa->setObjectName("LabNazwa");
    LabAdres = new QLabel(LayKontrahent);
    LabAdres->setObjectName("LabAdres");
    k->addWidget(edtSymbKl, 0, 0);
    k->addWidget(KontrahentBtn, 0, 1);
    k->addWidget(LabNazwa, 1, 0, 1, 2);
    k->addWidget(LabAdres, 2, 0, 1, 2);
    top->addWidget(LayKontrahent, 2);
    gvKontrahenci = Popup(this, "gvKontrahenci");

    LayFaktura = Group("&4 Faktura", host);
    auto* f = new QGridLayout(LayFaktura);
    LabFaktura = new QLabel("Numer PZ", LayFaktura);
    cxDBDFAKTZ = new QLineEdit(LayFaktura);
    cxDBDFAKTZ->setObjectName("cxDBDFAKTZ");
    cxDBDFAKTZ->setMaxLength(25);
    // Wide enough for a typical invoice number ("FV/2019/12/000123") whole.
    cxDBDFAKTZ->setMinimumWidth(cxDBDFAKTZ->fontMetrics().horizontalAdvance(Q(kTypicalInvoiceNumber)) + 16);
    LabFaktura->setBuddy(cxDBDFAKTZ);
    cxFaktury = new QPushButton("Faktury", LayFaktura);
    cxFaktury->setObjectName("cxFaktury");
    cxFaktury->setAutoDefault(false);
    f->addWidget(LabFaktura, 0, 0);
    f->addWidget(cxDBDFAKTZ, 1, 0);
    f->addWidget(cxFaktury, 1, 1);
    top->addWidget(LayFaktura, 1);
    cxGrid3 = Popup(this, "cxGrid3");

    LayLicznik = Group("Licznik", host);
    auto* l = new QHBoxLayout(LayLicznik);
    cxLicznik = new QSpinBox(LayLicznik);
    cxLicznik->setObjectName("cxLicznik");
    // QSpinBox clamps to this range, also for values set from code: setValue(1000000) would show
    // 999999. CurrentEntry hands the shown value on to the save, so the range also bounds what is
    // stored from here.
    cxLicznik->setRange(0, 999999);
    cxLicznik->setToolTip(Q("Licznik faktur-dla nowych dowodów."));
    l->addWidget(cxLicznik);
    top->addWidget(LayLicznik);

    auto* second = new QHBoxLayout;
    rows->addLayout(second);
    LayDziennik = Group("&6  Dziennik", host);
    auto* dz = new QHBoxLayout(LayDziennik);
    cxDBLookupComboBoxDz = new QComboBox(LayDziennik);
    cxDBLookupComboBoxDz->setObjectName("cxDBLookupComboBoxDz");
    cxDBLookupComboBoxDz->setStyleSheet("QComboBox { background: #ffffc0 }");
    cxDBLabel1 = new QLabel(LayDziennik);
    dz->addWidget(cxDBLookupComboBoxDz);
    dz->addWidget(cxDBLabel1, 1);
    second->addWidget(LayDziennik);

    LayOpis = Group("&Opis nagłówka", host);
    auto* o = new QHBoxLayout(LayOpis);
    edtSlowka = new QLineEdit(LayOpis);
    edtSlowka->setObjectName("edtSlowka");
    edtSlowka->setMaxLength(50);
    BtnOpis = new QToolButton(LayOpis);
    BtnOpis->setObjectName("BtnOpis");
    BtnOpis->setText("+");
    BtnOpis->setToolTip("Dodaj nowy opis rejestru");
    DolaczNr = new QCheckBox("  Dołącz nr dokumentu  do opisu ", LayOpis);
    o->addWidget(edtSlowka, 1);
    o->addWidget(BtnOpis);
    o->addWidget(DolaczNr);
    second->addWidget(LayOpis, 1);
    DBGridSlowka = Popup(this, "DBGridSlowka");
    DBGridSlowka->horizontalHeader()->setVisible(false);
    DBGridSlowka->horizontalHeader()->setStretchLastSection(true);
}

// The grid has captions in column 0, the six rates in columns 1 to 6 and the totals in column 7.
// Its cells sit in a body widget of their own, so that the panel can be folded while the arrow
// button beside it stays in reach.
void TODowMag::BuildVatPanel(QWidget* host) {
    LayGrVat = Group("Dane VAT", host);
    LayGrVat->setObjectName("LayGrVat");
    auto* outer = new QHBoxLayout(LayGrVat);
    LayGrVatToggle = new QToolButton(LayGrVat);
    LayGrVatToggle->setObjectName("LayGrVatToggle");
    LayGrVatToggle->setArrowType(Qt::DownArrow);
    LayGrVatToggle->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(LayGrVatToggle, 0, Qt::AlignTop);
    LayGrVatBody = new QWidget(LayGrVat);
    outer->addWidget(LayGrVatBody, 1);
    auto* g = new QGridLayout(LayGrVatBody);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel("Stawka", LayGrVatBody), 0, 0);
    g->addWidget(new QLabel("Netto", LayGrVatBody), 1, 0);
    g->addWidget(new QLabel("VAT", LayGrVatBody), 2, 0);
    for (int i = 0; i < 6; ++i) {
        auto* rate = new QLabel(LayGrVatBody);
        rate->setObjectName(QString("cxDBTextEdit%1").arg(i + 1));
        rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cxDBTextEdit.push_back(rate);
        g->addWidget(rate, 0, i + 1);
        auto* net = new QLabel(LayGrVatBody);
        // The object name is built from kNetColumnNames, so that array needs at least six entries
        // in the same order as the rates of OpenParams. The labels are later filled by index in
        // RefreshTotals.
        net->setObjectName(QString("Net%1").arg(kNetColumnNames[static_cast<std::size_t>(i)]));
        net->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        NetLabels.push_back(net);
        g->addWidget(net, 1, i + 1);
        // Columns five and six are the slots that OpenParams reads from STVAT00 and STVATZW, and
        // they get no VAT cell. VatLabels thus holds four entries against six in NetLabels, and
        // RefreshTotals takes its loop bounds from these sizes.
        if (i < 4) {
            auto* v = new QLabel(LayGrVatBody);
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            VatLabels.push_back(v);
            g->addWidget(v, 2, i + 1);
        }
    }
    g->addWidget(new QLabel("Razem", LayGrVatBody), 0, 7);
    cxSumNetto = new QLabel(LayGrVatBody);
    cxSumVat = new QLabel(LayGrVatBody);
    cxSumBrutto = new QLabel(LayGrVatBody);
    cxSumNetto->setObjectName("SUMNETTO");
    cxSumVat->setObjectName("SUMVAT");
    cxSumBrutto->setObjectName("SUMBRUTTO");
    g->addWidget(cxSumNetto, 1, 7);
    g->addWidget(cxSumVat, 2, 7);
    g->addWidget(new QLabel("Brutto", LayGrVatBody), 3, 0);
    g->addWidget(cxSumBrutto, 3, 7);
    // isVisible is false for a child of a hidden window whatever its own state. A click comes from
    // a form on the screen, so here it does tell whether the body is unfolded, and its opposite is
    // the state wanted.
    connect(LayGrVatToggle, &QToolButton::clicked, this, [this] {
        SetVatPanelExpanded(!LayGrVatBody->isVisible());
        GridNoty->setFocus();
    });
}

// The grid is for choosing a line, not for typing: its edit triggers are off, and a line is
// changed through the editors in the box below it. The grid alone has a stretch factor in this
// column, so it takes the height the other parts leave.
void TODowMag::BuildLines(QWidget* host) {
    auto* rows = new QVBoxLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    GridNoty = new QTableView(host);
    GridNoty->setObjectName("GridNoty");
    GridNoty->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridNoty->setSelectionMode(QAbstractItemView::SingleSelection);
    GridNoty->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridNoty->verticalHeader()->setVisible(false);
    // A goods name stays on its one line (broken into a row one line high it
    // lost the tops of its capitals' accents).
    GridNoty->setWordWrap(false);
    // The grid shows that it has the keyboard: its frame takes the selection's
    // colour (the current row alone looks the same with the keyboard elsewhere).
    GridNoty->setStyleSheet(QStringLiteral("QTableView#GridNoty:focus { border: 2px solid palette(highlight); }"));
    rows->addWidget(GridNoty, 1);

    LabEdycja = Group("&Edytuj pozycje dowodu", host);
    LabEdycja->setObjectName("LabEdycja");
    auto* e = new QGridLayout(LabEdycja);
    cxDBEditLP = new QLineEdit(LabEdycja);
    cxDBEditLP->setReadOnly(true);
    cxDBEditLP->setFocusPolicy(Qt::NoFocus);
    cxDBEditLP->setMaximumWidth(50);
    CBWinien = new QLineEdit(LabEdycja);
    CBWinien->setObjectName("CBWinien");
    CBWinien->setMaxLength(15);
    cxEKWOTA = new QLineEdit(LabEdycja);
    cxEKWOTA->setObjectName("cxEKWOTA");
    cxDBIlosc = new QLineEdit(LabEdycja);
    cxDBIlosc->setObjectName("cxDBIlosc");
    cxNetto = new QLabel(LabEdycja);
    cxVat = new QLabel(LabEdycja);
    cxBrutto = new QLabel(LabEdycja);
    LabCena = new QLabel("CENA", LabEdycja);
    LabVat = new QLabel("VAT", LabEdycja);
    LabBrutto = new QLabel("Brutto", LabEdycja);
    e->addWidget(new QLabel("LP", LabEdycja), 0, 0);
    e->addWidget(new QLabel("SYMBOL towaru", LabEdycja), 0, 1);
    e->addWidget(LabCena, 0, 2);
    e->addWidget(new QLabel(Q("ILOŚĆ"), LabEdycja), 0, 3);
    e->addWidget(new QLabel("Netto", LabEdycja), 0, 4);
    e->addWidget(LabVat, 0, 5);
    e->addWidget(LabBrutto, 0, 6);
    e->addWidget(cxDBEditLP, 1, 0);
    e->addWidget(CBWinien, 1, 1);
    e->addWidget(cxEKWOTA, 1, 2);
    e->addWidget(cxDBIlosc, 1, 3);
    e->addWidget(cxNetto, 1, 4);
    e->addWidget(cxVat, 1, 5);
    e->addWidget(cxBrutto, 1, 6);
    rows->addWidget(LabEdycja);
    gvKonta = Popup(this, "gvKonta");
    // Unlike the lists made by Popup this one holds its own items, and no data set model is
    // attached to it. Its parent is the form and no layout holds it, so it too has to be
    // positioned when it is shown.
    DBGridCeny = new QTableWidget(0, 6, this);
    DBGridCeny->setObjectName("DBGridCeny");
    DBGridCeny->setHorizontalHeaderLabels(
        {Q(" Cena"), Q(" Data Przych."), Q(" Stan pocz."), Q("Rozchód bież."), "Lp", Q(" Stan bież.")});
    DBGridCeny->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridCeny->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridCeny->verticalHeader()->setVisible(false);
    // The layers are only shown: the price typed (also with the pointer on the
    // list) goes into the price field, never into the list.
    DBGridCeny->setFocusPolicy(Qt::NoFocus);
    DBGridCeny->setVisible(false);

    LayUwagi = Group("Pokaż dodatkowy opis pozycji dokumentu  < kliknij tutaj >", host);
    LayUwagi->setObjectName("LayUwagi");
    auto* u = new QHBoxLayout(LayUwagi);
    LayUwagiBody = new QWidget(LayUwagi);
    auto* ub = new QHBoxLayout(LayUwagiBody);
    ub->setContentsMargins(0, 0, 0, 0);
    edtSlowka2 = new QLineEdit(LayUwagiBody);
    edtSlowka2->setObjectName("edtSlowka2");
    edtSlowka2->setMaxLength(80);
    // The editor starts hidden, and its visibility doubles as the sign that a text is being
    // edited: CloseDocument runs edtSlowka2Exit when the field is visible. Leaving it visible from
    // the start would make a close run that exit without an edit.
    edtSlowka2->setVisible(false);
    BtnOpis2 = new QToolButton(LayUwagiBody);
    BtnOpis2->setObjectName("BtnOpis2");
    BtnOpis2->setText("+");
    BtnOpis2->setToolTip(Q("Dodaj nowy opis do listy podpowiadanych zdań"));
    BtnOpis2->setVisible(false);
    cxDBDopisek = new QLineEdit(LayUwagiBody);
    cxDBDopisek->setObjectName("cxDBDopisek");
    cxDBDopisek->setReadOnly(true);
    ub->addWidget(edtSlowka2, 1);
    ub->addWidget(BtnOpis2);
    ub->addWidget(cxDBDopisek, 1);
    u->addWidget(LayUwagiBody);
    rows->addWidget(LayUwagi);
}

// Fills the six rate captions of the VAT panel and rate22_, which FormCreate needs for its default
// line, so it has to run before that line is made. A parameter table that cannot be opened and a
// year without a row end the same way: the rates below stay in force and a warning is shown.
void TODowMag::OpenParams() {
    const WarehouseContext& c = Mag();
    // Fallback rates by year: 2010 gives 22, 7, 6 and 3, while 2011 and later give 23, 8, 7 and 5.
    // The last two slots stay 0.
    double rates[6] = {c.CurrentYear < 2011 ? 22.0 : 23.0, c.CurrentYear < 2011 ? 7.0 : 8.0,
                       c.CurrentYear < 2011 ? 6.0 : 7.0,   c.CurrentYear < 2011 ? 3.0 : 5.0, 0, 0};
    bool found = false;
    try {
        qz::db::Table p;
        p.Open(YearFolderPath(), files::YearParams);
        if (p.FindKey({Value(c.DataYearText)})) {
            found = true;
            // The digits in the field names are labels of a slot, not its value. The second slot
            // is read from STVAT07, though its fallback is 8 from 2011 on. The order must match
            // the rate columns of the VAT panel.
            const char* names[6] = {"STVAT22", "STVAT07", "STVAT05", "STVAT03", "STVAT00", "STVATZW"};
            for (int i = 0; i < 6; ++i) rates[i] = p.FieldByName(names[i]).AsDouble();
        }
    } catch (const std::exception&) {
    }
    if (!found) ShowWarning("Uwaga !", "Brak danych w zbiorze parametrów programu Param.db.");
    rate22_ = rates[0];
    for (int i = 0; i < 6; ++i)
        cxDBTextEdit[static_cast<std::size_t>(i)]->setText(i == 5 ? QString("ZW") : QString::number(rates[i]) + " %");
}

// Decides first which journal the header belongs to, then fills the combo box and looks that
// number up in it. A new editable document takes the journal chosen in the context and writes it
// into TRANSR; other documents show the number already stored there.
void TODowMag::OpenJournals() {
    WarehouseContext& c = Mag();
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    cxDBLookupComboBoxDz->clear();
    journalNumbers_.clear();
    int number = 0;
    if (c.NewDocument && Editable()) {
        number = c.SelectedJournalNumber;
        // Edit is called from the browse state alone. A header that is already being edited or
        // inserted stays in that state with its unsaved values, and the Post below completes it in
        // both cases.
        if (h.State() == qz::data::DataSetState::Browse) h.Edit();
        h.FieldByName("TRANSR").SetAsInteger(number);
        h.Post();
    } else {
        number = static_cast<int>(h.FieldByName("TRANSR").AsInteger());
    }
    try {
        qz::db::Table dz;
        dz.Open(YearFolderPath(), files::Journals);
        // The row is read by position: the number is in the first column and the description in
        // the second. The number list and the combo box are extended together, so one index serves
        // both, and the description travels as item data for the label beside the box.
        dz.ForEachRow([this](const std::vector<Value>& row) {
            journalNumbers_.push_back(static_cast<int>(row[0].AsInt()));
            cxDBLookupComboBoxDz->addItem(QString::number(row[0].AsInt()), Q(row[1].AsString()));
        });
    } catch (const std::exception&) {
    }
    // A number that is not in the list falls back to the last journal: with 1, 2 and 5 listed,
    // number 3 gives index 2. An empty list gives 0 - 1 = -1, which for a combo box means no
    // selection, and the label is then emptied.
    int at = -1;
    for (std::size_t i = 0; i < journalNumbers_.size(); ++i)
        if (journalNumbers_[i] == number) at = static_cast<int>(i);
    if (at < 0) at = static_cast<int>(journalNumbers_.size()) - 1;
    // Setting the index from code must not look like a choice made by the user, so the combo box
    // sends no change signal while the journal is being selected.
    cxDBLookupComboBoxDz->blockSignals(true);
    cxDBLookupComboBoxDz->setCurrentIndex(at);
    cxDBLookupComboBoxDz->blockSignals(false);
    cxDBLabel1->setText(at >= 0 ? cxDBLookupComboBoxDz->itemData(at).toString() : QString());
    // With no journal or a single one there is nothing to choose, and the whole panel disappears.
    LayDziennik->setVisible(journalNumbers_.size() >= 2);
}

// Fills the form while it is still hidden. The order matters: dates and rates come first, then the
// stock of an editable document is taken back and its layers are loaded, then the document is sure
// to have a line, and after that the grid and the lists get their models. The line editors come
// last because they show the current line of the finished set.
void TODowMag::FormCreate() {
    WarehouseContext& c = Mag();
    TdmMain& dm = AppDataModule();
    ClientDataSet& h = dm.cdsKPRnagT;
    // 1. The dates.
    KeyDownSeen = false;
    LabDOWOD->setText(Q(c.CurrentDocumentNumber));
    // The month is the fourth and fifth character of the document number, so "20-05-0001" gives
    // "05". A number shorter than five characters counts as month "00".
    std::string month = c.CurrentDocumentNumber.size() >= 5 ? c.CurrentDocumentNumber.substr(3, 2) : "00";
    // Month "00" belongs to no calendar month, so the document is dated 1 January of the current
    // year and shown as month "01". The date is written into the context, and a default line added
    // further down takes it from there.
    if (month == "00") {
        c.DocumentDate = c.CurrentYearText + "-01-01";
        month = "01";
    }
    // The date is cut by position and must have the form yyyy-mm-dd: "2019-12-05" gives the year
    // "2019" and the day "05". A shorter text gives what there is of the year and an empty day.
    // The month shown comes from the document number, not from this date.
    cxMaskRok->setText(Q(c.DocumentDate.substr(0, std::min<std::size_t>(4, c.DocumentDate.size()))));
    cxMaskEMc->setText(Q(month));
    DocumentMonth = std::atoi(month.c_str());
    cxMaskEdit1->setText(Q(c.DocumentDate.size() >= 10 ? c.DocumentDate.substr(8, 2) : ""));
    cxData2->setText(Q(DisplayOrder(c.DocumentVatDate, c.DateOrderIsYmd, c.DateSeparator)));
    OpenParams();
    cxLicznik->setValue(static_cast<int>(h.FieldByName("NRPZWZ").AsInteger()));
    ClientDataSet& goods = dm.cdsKontaM;
    // The goods set is shared, and another screen may have left a master link, an order or a
    // filter on it. They are cleared before the stock is taken back and before the goods list is
    // cloned, so that no goods stay hidden from either.
    goods.SetMasterSource(nullptr, "");
    goods.SetIndexFieldNames("");
    goods.SetFiltered(false);

    // The phrase list (editable documents only) and the header description.
    phrases_ = std::make_unique<qz::shared::PhraseList>();
    // The phrase object is made in both cases, because the model below needs its data set. For a
    // read-only document it just stays unopened.
    if (Editable()) phrases_->Open(YearFolderPath());
    phrasesModel_ = std::make_unique<qz::data::DataSetModel>(&phrases_->DataSet());
    phrasesModel_->SetColumns({"DOPISZ"});
    DBGridSlowka->setModel(phrasesModel_.get());
    edtSlowka->setText(Q(h.FieldByName("TEKST").AsString()));
    c.SearchMatch = S(edtSlowka->text());
    c.SearchPending = c.SearchMatch.empty();
    PhraseTarget = PhraseTargetKind::None;

    // The document's own quantities out of the catalogue and into their layers.
    if (Editable()) {
        // This runs for an editable document alone, so looking at a booked one does not touch the
        // stock in the catalogue.
        TakeBackStock();
        LoadLayers();
    }

    // A document without lines gets a default one.
    ClientDataSet& l = Lines();
    // The highest entry id starts from the counter in the context and not from zero, so that a new
    // id lies above both the counter and the stored lines. With a counter of 40 and a stored id of
    // 57, the next line gets 58.
    int own = 0, highest = c.LastEntryId;
    {
        // The scan needs the lines of other documents too, because the entry ids run through the
        // whole set. A clone freed from its master link and filter sees them, and the cursor the
        // form works with stays where it is. The inner block releases the clone before a line is
        // appended.
        auto all = l.CloneCursor();
        all->SetMasterSource(nullptr, "");
        all->SetFiltered(false);
        for (all->First(); !all->Eof(); all->Next()) {
            highest = std::max(highest, static_cast<int>(all->FieldByName("IDNOTY").AsInteger()));
            if (all->FieldByName("DOWOD").AsString() == c.CurrentDocumentNumber) ++own;
        }
    }
    c.EntryLineCounter = own;
    if (own == 0) {
        // The new id is stored in the context as well as in the line, so a line added afterwards
        // continues from it.
        c.LastEntryId = highest + 1;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(c.LastEntryId);
        l.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
        l.FieldByName("DATA").SetAsString(c.DocumentDate);
        l.FieldByName("LP").SetAsInteger(1);
        l.FieldByName("SYMBTOW").SetAsString("");
        l.FieldByName("ILOSC").SetAsFloat(0);
        l.FieldByName("CENA").SetAsFloat(0);
        // The rate is kept twice, as a number here and as text in OPISVAT below: 23.0 becomes
        // "23". A change of the one has to be carried over to the other.
        l.FieldByName("STVAT").SetAsFloat(rate22_);
        l.FieldByName("JM").SetAsString("");
        l.FieldByName("ILNAOPK").SetAsFloat(1);
        l.FieldByName("SYMBVAT").SetAsString("A");
        l.FieldByName("OPISVAT").SetAsString(QString::number(rate22_).toStdString());
        l.FieldByName("NAZWA").SetAsString("");
        l.FieldByName("PKWIU").SetAsString("");
        l.Post();
        c.EntryLineCounter = 1;
        ShowWarning("Uwaga błąd !",
                    "Nie znaleziono zapisów dla dowodu : " + c.CurrentDocumentNumber + "\r\r" +
                        "Program dopisze domyślny (pusty) rekord. " + "\r" +
                        "Sprawdź poprawność zapisów i uzupełnij brakujące dane." + "\r\r" +
                        "Program automatycznie zapisuje dane lecz ostateczne sprawdzenie i zapisanie " + "\r" +
                        "istniejących zmian dokonuje się w chwili zakończenia programu. " + "\r" +
                        "Błąd ten mógł zdarzyć się w sytuacji awaryjnej powodującej niestabilną pracę programu." +
                        "\r\r" + "W sytuacji powtarzania się tego problemu prosimy o kontakt.");
    }
    // Raises the counter to the highest id found. When a default line was just added, the counter
    // is already highest + 1 and max leaves it there.
    c.LastEntryId = std::max(c.LastEntryId, highest);

    // The lines grid over the document's lines.
    linesModel_ = std::make_unique<qz::data::DataSetModel>(&l);
    // The positions in this list are used as numbers below: 3 (ILOSC) gets the four-decimal
    // delegate, 5 to 7 (CVAT, CBRUTTO, OPISVAT) are hidden with net prices, and 9 (NAZWA) takes
    // the spare width. A column inserted in between shifts them, and those numbers must follow.
    linesModel_->SetColumns({"LP", "SYMBTOW", "CalcCena", "ILOSC", "CNETTO", "CVAT", "CBRUTTO", "OPISVAT", "OPIS",
                             "NAZWA"});
    linesModel_->SetCaption("SYMBTOW", "Symbol");
    linesModel_->SetCaption("CalcCena", c.PricesGross ? "Cena Brutto" : "Cena Netto");
    linesModel_->SetCaption("ILOSC", Q("Ilość").toStdString());
    linesModel_->SetCaption("CNETTO", "NETTO");
    linesModel_->SetCaption("CVAT", "VAT");
    linesModel_->SetCaption("CBRUTTO", "BRUTTO");
    linesModel_->SetCaption("OPISVAT", "Vat%");
    linesModel_->SetCaption("OPIS", "Opis");
    linesModel_->SetCaption("NAZWA", "Nazwa");
    GridNoty->setModel(linesModel_.get());
    // A view does not take ownership of a delegate, so the grid is passed as its parent and
    // deletes it.
    GridNoty->setItemDelegateForColumn(3, new QuantityDelegate(GridNoty));
    qz::ui::FitColumns(GridNoty, 9);  // the goods name takes the width the others leave
    // The selection model is created by setModel and replaced when another model is set. This
    // connection therefore has to come after setModel, and it would be lost if the grid were given
    // a different model later.
    connect(GridNoty->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LineFromGrid(); });
    // A click on another line, or a key of the grid, while an editor of the line
    // in hand keeps the keyboard (its exit refused what it holds, and a box saying
    // so may hold the keyboard for a moment) moves nothing: the grid goes on
    // marking and selecting that line alone, the editor keeps what it holds.
    qz::ui::HoldGridOnRow(GridNoty, [this] { return !LineEditorKeepsKeyboard(); }, [this] { MarkLineInGrid(); });

    // The goods list, the contractor list and the invoice list: cursors of their own.
    cdsSymbolWN_ = goods.CloneCursor();
    cdsSymbolWN_->SetMasterSource(nullptr, "");
    cdsSymbolWN_->SetIndexFieldNames("SYMBOL");
    // The filter reads goodsTyped_ through the form each time a record is tested, so it follows
    // what is typed without being installed again. A record passes when the text is found in its
    // symbol or in its name.
    cdsSymbolWN_->OnFilterRecord = [this](ClientDataSet& d) {
        return ContainsTyped(d.FieldByName("SYMBOL").AsString(), goodsTyped_) ||
               ContainsTyped(d.FieldByName("NAZWA").AsString(), goodsTyped_);
    };
    goodsModel_ = std::make_unique<qz::data::DataSetModel>(cdsSymbolWN_.get());
    goodsModel_->SetColumns({"SYMBOL", "NAZWA", "STANP", "STANR", "JM", "VAT", "CENA"});
    goodsModel_->SetCaption("NAZWA", "Nazwa");
    goodsModel_->SetCaption("STANP", "Stan Przych.");
    goodsModel_->SetCaption("STANR", "Stan Rozch.");
    goodsModel_->SetCaption("CENA", "Ost.Cena");
    gvKonta->setModel(goodsModel_.get());
    // Columns 2 and 3 are STANP and STANR of the list set above. Both are quantities and get four
    // decimals like those of the lines grid.
    for (int col : {2, 3}) gvKonta->setItemDelegateForColumn(col, new QuantityDelegate(gvKonta));
    // Without an open contractor set neither the cursor nor the model is made, and the list view
    // stays without a model. Code that uses contractors_ has to allow for null. The same holds for
    // the invoice list further down.
    if (dm.cdsKlienciT.Active()) {
        contractors_ = dm.cdsKlienciT.CloneCursor();
        contractors_->SetIndexFieldNames("SYMBOLKL");
        contractors_->OnFilterRecord = [this](ClientDataSet& d) {
            // One match in any of these fields is enough, and a field missing from the set is
            // passed over instead of raising an error. The typed text is read at the time of the
            // test, as in the goods filter.
            for (const char* f : {"NAZWASKR", "SYMBOLKL", "NIP", "MIASTO", "PRZELNAZ1"})
                if (d.FindField(f) && ContainsTyped(d.FieldByName(f).AsString(), contractorTyped_)) return true;
            return false;
        };
        contractorsModel_ = std::make_unique<qz::data::DataSetModel>(contractors_.get());
        contractorsModel_->SetColumns({"SYMBOLKL", "NAZWASKR", "NIP", "KOD", "MIASTO", "PRZELNAZ1"});
        contractorsModel_->SetCaption("SYMBOLKL", "Symbol");
        contractorsModel_->SetCaption("NAZWASKR", Q("Nazwa skrócona").toStdString());
        contractorsModel_->SetCaption("KOD", "Kod");
        contractorsModel_->SetCaption("MIASTO", Q("Miejscowość").toStdString());
        contractorsModel_->SetCaption("PRZELNAZ1", "Kontakt");
        gvKontrahenci->setModel(contractorsModel_.get());
    }
    if (dm.cdsFakt_kontrahT.Active()) {
        CloncdsFakt_kontrahT_ = dm.cdsFakt_kontrahT.CloneCursor();
        CloncdsFakt_kontrahT_->SetIndexFieldNames("Faktura");
        invoicesModel_ = std::make_unique<qz::data::DataSetModel>(CloncdsFakt_kontrahT_.get());
        invoicesModel_->SetColumns({"Faktura", "Dowod", "DataD", "Symbolkl"});
        invoicesModel_->SetCaption("Faktura", "Faktura");
        invoicesModel_->SetCaption("Dowod", Q("Dowód").toStdString());
        invoicesModel_->SetCaption("DataD", Q("Data księg.").toStdString());
        invoicesModel_->SetCaption("Symbolkl", "Symbol klienta");
        cxGrid3->setModel(invoicesModel_.get());
    }

    OpenJournals();

    // The price columns.
    const bool gross = c.PricesGross != 0;
    LabCena->setText(gross ? "Cena BRUTTO" : "Cena Netto");
    // With net prices a line shows its net value alone: the VAT, gross and rate columns are hidden
    // here, and the matching labels of the line editor follow below.
    for (int col : {5, 6, 7}) GridNoty->setColumnHidden(col, !gross);
    for (QWidget* w : {static_cast<QWidget*>(cxVat), static_cast<QWidget*>(cxBrutto), static_cast<QWidget*>(LabVat),
                       static_cast<QWidget*>(LabBrutto)})
        w->setVisible(gross);
    ShowLineInEditors();
}

// Loads the price layers an issue can draw on, with three outcomes. For a group other than 10 the
// list is empty and layersUnread_ is false. When the table was read, the list holds its layers
// with this document's own lines counted in. When it could not be read, the list is empty and
// layersUnread_ is true, which tells an unknown stock from an empty one.
void TODowMag::LoadLayers() {
    layers_.clear();
    layersUnread_ = false;
    if (Mag().DocumentGroupCode != 10) return;
    // The layers of the open year: built again when the table does not hold them
    // (another year's, or closed by the year's save), and once more when it cannot
    // be read. A table that cannot be read is never taken for a stock of nothing:
    // the form then proposes no layer and cuts no quantity by one, and the
    // document's own check of the year's lines judges the stock.
    auto read = [this] {
        // Cleared inside the reader too, because it may run a second time after a first pass that
        // broke off midway. Otherwise the layers read before the break would appear twice.
        layers_.clear();
        qz::db::Table& t = StankontT();
        for (t.First(); !t.Eof(); t.Next()) {
            LayerState s;
            s.key = t.FieldByName("SYMBOLCEN").AsString();
            s.symbol = t.FieldByName("DKONTO").AsString();
            s.price = t.FieldByName("DCENA").AsDouble();
            s.date = t.FieldByName("DATAP").AsString();
            s.received = t.FieldByName("DILOSCP").AsDouble();
            s.issued = t.FieldByName("DILOSCR").AsDouble();
            // Rounding removes the binary remainder of the subtraction. In doubles 0.3 - 0.1 gives
            // 0.19999999999999998, and a layer holding that much would fall short of an issue of
            // 0.2.
            s.available = qz::core::RoundAmount(-4, s.received - s.issued);
            layers_.push_back(s);
        }
    };
    const auto unread = [](const std::exception& e) {
        return std::string(e.what()) + "\r\r" + "Brak lub uszkodzony zbiór " + files::StockLayers;
    };
    std::string failure;  // what kept the layers from the form
    // A failure here is final: the reason is already in the text and no rebuild is tried. When the
    // table is reported ready but reading it throws, it is rebuilt once and read once more. So
    // there are at most two passes of the reader and no endless loop on a damaged table.
    bool ready = EnsureStockLayers(&failure);
    if (ready) {
        try {
            read();
        } catch (const std::exception& e) {
            // A table there and not read is built anew once and read again.
            ready = false;
            // The reason of the first failed read is set before the rebuild, which gets the same
            // string and can replace it with its own. The warning below thus has a text whichever
            // step failed.
            failure = unread(e);
            if (RebuildStockLayers(&failure)) {
                try {
                    read();
                    ready = true;
                } catch (const std::exception& again) {
                    failure = unread(again);
                }
            }
        }
    }
    // A pass that broke off may have left some layers in the list. They are dropped, because part
    // of the layers would look like a smaller stock and not like an unknown one. The return also
    // skips the own lines, which have no layers to go back to.
    if (!ready) {
        layersUnread_ = true;
        layers_.clear();
        ShowWarning("Uwaga !", failure + "\r\r" +
                                   "Stany warstw cenowych nie zostały odczytane.\rProgram nie proponuje ceny ani ilości "
                                   "z warstw; ilość wydania sprawdza stan towaru z zapisów roku.");
        return;
    }
    // The document's own saved lines are in the layers' issued quantity: they
    // are counted back and stay reserved for their lines.
    std::vector<OwnLine> own;
    // Walks a clone without link and filter, so the line selected in the form does not move. The
    // lines of other documents met on the way are skipped by their number.
    auto all = Lines().CloneCursor();
    all->SetMasterSource(nullptr, "");
    all->SetFiltered(false);
    for (all->First(); !all->Eof(); all->Next()) {
        if (all->FieldByName("DOWOD").AsString() != Mag().CurrentDocumentNumber) continue;
        const std::string symbol = all->FieldByName("SYMBTOW").AsString();
        const double q = all->FieldByName("ILOSC").AsFloat(), price = all->FieldByName("CENA").AsFloat();
        // The key is built from symbol and price so that a line can be matched with the SYMBOLCEN
        // of its layer. Lines that LineMakesLayer turns down are left out. LP goes along so that a
        // reserved quantity can be told apart by line.
        if (LineMakesLayer(symbol, q, price))
            own.push_back({StockLayerKey(symbol, price), static_cast<int>(all->FieldByName("LP").AsInteger()), q,
                           symbol, price});
    }
    // Example: a layer with 10 received and 6 issued is read with 4 available. If 4 of the issued
    // pieces are this document's own, others took 2, and the document itself may dispose of 8.
    // Without this step its stored line would count against itself.
    ReserveOwnLines(layers_, own);
}

// Qt sends a show event again when a hidden window is shown once more, but the opening must run
// once. The flag is set before FormShow, so a show event that arrives while it is still running
// does not start it anew.
void TODowMag::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// The second half of the opening, on a form already being shown. It sets what depends on the group
// and on the mode, and it overrides some values FormCreate has put in, such as the counter. The
// totals and the editors are refreshed before the focus is placed, so the first field entered
// already stands on final values.
void TODowMag::FormShow() {
    WarehouseContext& c = Mag();
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    const int g = c.DocumentGroupCode;
    // 1. The counter of a new document.
    LayLicznik->setVisible(c.NewDocument);
    // Replaces the NRPZWZ value put in by FormCreate with the last number of the series:
    // LastNumber10 for group 10, LastNumber20 for the other groups.
    if (c.NewDocument) cxLicznik->setValue(g == 10 ? c.LastNumber10 : c.LastNumber20);
    // 2. Captions by group.
    const std::string month = MonthName(DocumentMonth);
    const std::string tail = "r.    dla :" + c.CurrentCompanySymbol + " - " + c.CompanyShortName;
    if (g == 0)
        setWindowTitle(Q("VAROROR -(BO) na  " + c.CurrentYearText + "r.  dla :" + c.CurrentCompanySymbol + " - " +
                         c.CompanyShortName));
    else if (g == 10)
        setWindowTitle(Q("VAROROR -Dowód rejestru : 10 SPRZEDAŻ - (WZ) za m-c  " + month + " " + c.CurrentYearText + tail));
    else
        setWindowTitle(Q("VAROROR -Dowód rejestru : 20 ZAKUPY (PZ)     za m-c  " + month + " " + c.CurrentYearText + tail));
    LabFaktura->setText(g == 10 ? "Numer WZ" : "Numer PZ");
    LayKontrahent->setTitle(g == 10 ? "Nabywca" : "Sprzedawca");
    LayData2->setTitle(g == 10 ? "&2 Data wydania" : "&2 Data otrzymania");
    // 3. The opening balance has no contractor.
    if (g == 0) {
        LayKontrahent->setVisible(false);
        LayFaktura->setTitle("&2 Faktura");
    } else {
        LayFaktura->setTitle("&4 Faktura");
    }
    cxDBDFAKTZ->setText(Q(h.FieldByName("DFAKTZ").AsString()));
    // Trimmed before it is used, so the lookup, the edit field and the context work with the same
    // symbol. An empty result still goes to ResolveContractor.
    c.CurrentContractorSymbol = S(Q(c.CurrentContractorSymbol).trimmed());
    if (!c.CurrentContractorSymbol.empty()) c.DocumentContractorSymbol = c.CurrentContractorSymbol;
    // The contractor values are set anew for every document opened, or emptied
    // when it names none: its printout never takes a document's opened before.
    ResolveContractor(c.CurrentContractorSymbol);
    edtSymbKl->setText(Q(c.CurrentContractorSymbol));
    // 4. The panels.
    SetVatPanelExpanded(c.VatPanelExpanded == 1);
    SetNotesPanelExpanded(c.NotesPanelExpanded == 1);
    // 5. The read-only view of a booked document.
    if (!Editable()) {
        LayDziennik->setEnabled(false);
        // Both panels are unfolded whatever the user's stored setting says, and the arrow of the
        // VAT panel is hidden so that it cannot be folded again.
        SetVatPanelExpanded(true);
        SetNotesPanelExpanded(true);
        LayGrVatToggle->setVisible(false);
        // The enabled state of this field is also read as data, by CurrentEntry and by done().
        // Being disabled here keeps a booked document from counting as a complete receipt or
        // issue, so it closes with the result it was given.
        cxDBDFAKTZ->setEnabled(false);
        cxFaktury->setEnabled(false);
        KontrahentBtn->setVisible(false);
        LabEdycja->setEnabled(false);
        LayUwagi->setTitle("Uwagi");
        LabEdycja->setTitle("Pozycja dowodu");
        for (QWidget* w : {static_cast<QWidget*>(edtSlowka), static_cast<QWidget*>(cxMaskEdit1),
                           static_cast<QWidget*>(cxData2), static_cast<QWidget*>(cxData2Drop),
                           static_cast<QWidget*>(edtSymbKl), static_cast<QWidget*>(cxLicznik)})
            w->setEnabled(false);
        BtnOpis->setVisible(false);
        BtnOpis2->setVisible(false);
        BtnSzabl->setVisible(false);
        NowyRekBtn->setVisible(false);
        KasujBtn->setVisible(false);
        // The button stays usable because it is also a way out of the form: for a read-only
        // document CloseDocument returns true without saving.
        ZapisDow->setEnabled(true);
        resize(1260, 680);
        Lines().First();
    } else {
        // "&Księguj" opens the lines: the line commands and the status bar.
        NowyRekBtn->setEnabled(false);
        KasujBtn->setEnabled(false);
        Drukuj->setEnabled(false);
        for (QLabel* p : StatusPanels) p->setVisible(false);
    }
    // 6. The totals once.
    edtSymbKl->setCursorPosition(edtSymbKl->text().size());
    edtSymbKl->selectAll();
    RefreshTotals();
    ShowLineInEditors();
    // 7. Focus.
    if (!Editable()) GridNoty->setFocus();
    else if (c.NewDocument) cxMaskEdit1->setFocus();
    else FocusFirstEmpty();
    // 8.
    HeaderTextAtOpen = h.FieldByName("TEKST").AsString();
    // The search state lives in the shared context and outlasts a form. It is emptied here so that
    // a text searched for in an earlier document does not carry over into this one.
    c.ContractorSearchText.clear();
    c.SearchPrefix.clear();
    c.SearchWord.clear();
    c.SearchRest.clear();
    InvoiceListNavigated = false;
}

// Puts the keyboard where the work is left to do, in the order contractor, invoice number,
// description, lines. A receipt with a contractor but no invoice number starts in cxDBDFAKTZ. The
// panel is asked with isVisibleTo, so the hidden contractor panel of an opening balance is passed
// over and its empty field does not catch the focus.
void TODowMag::FocusFirstEmpty() {
    if (LayKontrahent->isVisibleTo(this) && edtSymbKl->text().trimmed().isEmpty()) edtSymbKl->setFocus();
    else if (cxDBDFAKTZ->text().trimmed().isEmpty()) cxDBDFAKTZ->setFocus();
    else if (edtSlowka->text().trimmed().isEmpty()) edtSlowka->setFocus();
    else GridNoty->setFocus();
}

// The cells by rate come from the totals returned here, the three sums from the header record.
// ComputeDocumentTotals has to run first, so that the header is read after the computation and not
// before it. The VAT sum and the line count are kept in the form for its other methods.
void TODowMag::RefreshTotals() {
    const DocumentTotals t = ComputeDocumentTotals();
    DocumentVatSum = t.vatSum;
    DocumentLineCount = t.lineCount;
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    auto amount = [](double v) { return Q(qz::os::FormatAmount(v)); };
    // The loops run over the labels, six for net and four for VAT, so the arrays in the totals
    // need at least that many entries.
    for (std::size_t i = 0; i < NetLabels.size(); ++i) NetLabels[i]->setText(amount(t.net[i]));
    for (std::size_t i = 0; i < VatLabels.size(); ++i) VatLabels[i]->setText(amount(t.vat[i]));
    cxSumNetto->setText(amount(h.FieldByName("SUMNETTO").AsFloat()));
    cxSumVat->setText(amount(h.FieldByName("SUMVAT").AsFloat()));
    cxSumBrutto->setText(amount(h.FieldByName("SUMBRUTTO").AsFloat()));
}

// Contains no saving of its own: accept() calls done(), and that saves through CloseDocument. The
// button thus follows the same path as other ways of closing, and a refused check leaves the form
// open.
void TODowMag::ZapisDowClick() { accept(); }

// The import works on the lines and not on the form, so everything shown is brought up to date
// afterwards: first the totals, then the cursor on the first line, then the editors, which must
// follow the cursor because they show its line.
void TODowMag::ImportBZClick() {
    ImportOpeningBalance();
    RefreshTotals();
    Lines().First();
    ShowLineInEditors();
    GridNoty->setFocus();
}

// The entry is a snapshot of the fields. Corrections made to it while printing reach the form
// through the day and the VAT date copied back below; the other fields stay as typed.
void TODowMag::PrintDocument() {
    DocumentEntry e = CurrentEntry();
    PrintWarehouseDocument(e, this);
    // The check may have put back the day or the VAT date.
    cxMaskEdit1->setText(Q(e.dayText));
    cxData2->setText(Q(e.vatDateField));
    GridNoty->setFocus();
}

// Takes a snapshot of the header fields for saving and printing. Contractor and invoice are
// trimmed, while the day, the VAT date and the description go as typed. For group 0 the contractor
// is empty whatever the hidden field holds.
DocumentEntry TODowMag::CurrentEntry() const {
    DocumentEntry e;
    e.dayText = S(cxMaskEdit1->text());
    e.vatDateField = S(cxData2->text());
    e.contractor = Mag().DocumentGroupCode == 0 ? std::string() : S(edtSymbKl->text().trimmed());
    e.invoice = S(cxDBDFAKTZ->text().trimmed());
    e.description = S(edtSlowka->text());
    e.invoiceFieldEnabled = cxDBDFAKTZ->isEnabled();
    e.counter = cxLicznik->value();
    return e;
}

// Returns whether the form may close; false keeps it open with the focus on what has to be
// corrected. The order is fixed: the editor in hand is finished first, then the document is
// checked and saved, and the phrase list comes last. A read-only document skips all of it.
bool TODowMag::CloseDocument() {
    if (Editable()) {
        // The editors' last values go to the line before the checks read it (a
        // shortcut closes the form without a focus change).
        if (!inExit_) {
            // Asks the form for its own focus widget, which is known even when another window is
            // active. exitDone_ names the editor whose exit has already run, so its checks are not
            // made a second time. Price and quantity can refuse their value and stop the close,
            // while the result of the symbol's exit is not used here. During a running exit the
            // whole block is skipped, so that exits do not nest.
            QWidget* at = focusWidget();
            if (at == CBWinien && exitDone_ != at) CBWinienExit();
            if (at == cxEKWOTA && exitDone_ != at && !cxEKWOTAExit()) return false;
            if (at == cxDBIlosc && exitDone_ != at && !cxDBIloscExit()) return false;
            // A price or quantity refused before stops the save until it is taken.
            if (!RefusedFieldTaken()) return false;
            if (edtSlowka2->isVisible()) edtSlowka2Exit();
        }
        DocumentEntry e = CurrentEntry();
        DocumentCheck check;
        const bool saved = SaveDocument(e, &check);
        // Copied back before the result is looked at, because the check may have changed the day
        // or the VAT date whether it then accepts or refuses the document.
        cxMaskEdit1->setText(Q(e.dayText));
        cxData2->setText(Q(e.vatDateField));
        SaveRefused = !saved;
        if (!saved) {
            if (check.focus == DocumentCheck::Focus::Day) cxMaskEdit1->setFocus();
            else if (check.focus == DocumentCheck::Focus::VatDate) cxData2->setFocus();
            else GridNoty->setFocus();
            return false;
        }
        // Read after the save, so that it tells the state the header was left in: KSIEGN equal to
        // 0 means not booked.
        NotBooked = AppDataModule().cdsKPRnagT.FieldByName("KSIEGN").AsInteger() == 0;
        // The long words of a changed description join the phrase list.
        DBGridSlowka->setVisible(false);
        // Compared with the text stored at opening, so a document opened and closed with the same
        // description adds no words to the list.
        if (S(edtSlowka->text()) != HeaderTextAtOpen)
            for (const std::string& w : DescriptionPhraseWords(S(edtSlowka->text()))) AddPhrase(w);
        // The document is already saved at this point. A phrase list that cannot be written is
        // therefore reported, but it does not keep the form open.
        try {
            phrases_->Save(YearFolderPath());
        } catch (const std::exception& ex) {
            ShowWarning("Uwaga błąd !", std::string(ex.what()) + "\r\r" + "Problem podczas zapisu zbioru : " +
                                             files::Phrases);
        }
    }
    return true;
}

// Runs after a successful save, not before, since a refused close leaves the user working with
// these lists. The filter is removed from the shared contractor set, where the next screen would
// otherwise meet it. The models and cursors themselves stay until the form is destroyed; here the
// views just let go of them.
void TODowMag::CloseOwnData() {
    ClientDataSet& k = AppDataModule().cdsKlienciT;
    if (k.Active()) {
        k.SetFilter("");
        k.SetFiltered(false);
    }
    for (QTableView* v : {gvKonta, gvKontrahenci, cxGrid3, DBGridSlowka}) v->setModel(nullptr);
    GridNoty->setModel(nullptr);
    layers_.clear();
}

// QDialog brings accept, reject and the window's close button here, so this is the one place that
// saves on closing. closing_ is set after CloseDocument has agreed: a refused close can be tried
// again, while a second call during a successful one does nothing.
void TODowMag::done(int result) {
    if (closing_) return;
    WarehouseContext& c = Mag();
    // Every close saves; a refused check keeps the form open.
    if (!CloseDocument()) return;
    closing_ = true;
    // A receipt or issue with contractor and invoice closes as Cancel.
    const int g = c.DocumentGroupCode;
    const bool complete = cxDBDFAKTZ->isEnabled() && (g == 10 || g == 20) && !edtSymbKl->text().trimmed().isEmpty() &&
                          !cxDBDFAKTZ->text().trimmed().isEmpty();
    // Example: a receipt of group 20 with both contractor and invoice filled in, closed by accept,
    // leaves DialogConfirmed false and returns Rejected. The same receipt without an invoice
    // number gives true and Accepted. Callers must therefore not read Rejected as a document that
    // was not saved.
    c.DialogConfirmed = result == QDialog::Accepted && !complete;
    CloseOwnData();
    QDialog::done(complete ? QDialog::Rejected : result);
}

// The form lives on the stack for the time of the modal run, and its destructor has run when this
// returns. The dialog's result is not passed on, so a caller learns the outcome from the context,
// for instance from DialogConfirmed.
void ShowDocumentForm() {
    TODowMag form;
    qz::ui::Dialogs().RunModal(form);
}

}  // namespace qz::warehouse
