/*
 * Holds the column lists of the document and line grids, sums the purchases and sales, and draws
 * the display model, the footer and the navigator around the document grid. Footer totals and the
 * navigator read cdsKPRnagT of the data module directly; from the grid they take geometry, such as
 * column positions and row height. Neither widget subscribes to the data set, so Refresh has to be
 * called after the data or the cursor changes elsewhere. Footer texts go from Refresh through a
 * zero-delay timer that widens narrow columns, and paintEvent then places each text by looking up
 * its field's column.
 */
#include "warehouse/MagDocumentGrid.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "platform/data/DataSetModel.h"
#include "platform/os/Text.h"
#include "platform/ui/Grid.h"
#include "warehouse/MagDataModule.h"

namespace qz::warehouse {

using qz::data::ClientDataSet;

const std::vector<DocumentListColumn>& DocumentListColumns() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<DocumentListColumn> cols = {
        {"NRLPDATA", "Lp"},           {"KSIEGN", "K"},
        {"DOWOD", "Dowód "},          {"MCREJ", "Mc"},
        {"DATAD", "Data"},            {"DFAKTZ", "Faktura"},
        {"SUMAP", "Zakup"},           {"SUMAR", "Sprzedaż"},
        {"DSYMBOLKL", "Kontrahent"},  {"SUMAD", "Suma netto"},
        {"TEKST", "Tekst nagłówka"},  {"D1NETTO22", " Netto 22 %"},
        {"D1NETTO07", " Netto 7 %"},  {"D1NETTO05", " Netto 5 %"},
        {"D1NETTO03", " Netto 3 %"},  {"D1NETTO00", " Netto  0%"},
        {"D1NETTOZW", " Netto zw"},   {"D1VAT22", " VAT 22 %"},
        {"D1VAT07", " VAT 7 %"},      {"D1VAT05", " VAT 5 %"},
        {"D1VAT03", " VAT 3 %"},      {"TRANSR", "Nr.dz."},
        {"NRLP", "Rek."},
    };
    return cols;
}

const std::vector<DocumentListColumn>& DocumentLineColumns() {
    static const std::vector<DocumentListColumn> cols = {
        {"LP", "LP"},           {"SYMBTOW", "Symbol Tow./Usł."}, {"CalcCena", "Cena Netto"}, {"ILOSC", " Ilość"},
        {"CNETTO", " Netto"},   {"CVAT", " VAT"},                {"CBRUTTO", " Brutto"},     {"OPISVAT", "VAT %"},
        {"JM", "JM"},           {"NAZWA", "Nazwa"},              {"OPIS", "Opis"},
    };
    return cols;
}

DocumentListTotals ComputeDocumentListTotals(const ClientDataSet& h) {
    DocumentListTotals t;
    // A closed data set gives zero totals, before any field is looked up.
    if (!h.Active()) return t;
    t.count = h.RecordCount();
    const int p = h.FieldByName("SUMAP").Index(), r = h.FieldByName("SUMAR").Index();
    // Records are counted from 1, so the last one is t.count itself. Reading by record number adds
    // everything up without stepping a cursor.
    for (int rec = 1; rec <= t.count; ++rec) {
        const qz::db::Value& a = h.ValueAt(rec, p);
        // A null amount adds nothing: 100, null and 50.50 sum to 150.50.
        if (!a.IsNull()) t.purchases += a.AsDouble();
        const qz::db::Value& b = h.ValueAt(rec, r);
        if (!b.IsNull()) t.sales += b.AsDouble();
    }
    return t;
}

std::string FooterAmountText(double amount) { return qz::os::FormatAmount(amount, 2); }

// Zero and negative amounts count as red too, while null does not: 0.004 is red, 0.005 is not.
bool IsAmountCellRed(const qz::db::Value& value) { return !value.IsNull() && value.AsDouble() < 0.005; }

std::string NavigatorInfoText(int recNo, int count) {
    // An empty list ignores recNo; otherwise record 3 of 12 reads "3 z 12".
    if (count <= 0) return "< Brak danych >";
    return std::to_string(recNo) + " z " + std::to_string(count);
}

int ColumnOfField(const qz::data::DataSetModel& model, const std::string& field) {
    const ClientDataSet* ds = model.DataSet();
    if (!ds) return -1;
    for (int c = 0; c < model.columnCount(); ++c) {
        const int f = model.FieldOfColumn(c);
        // A column may map to no field, or to an index beyond the open fields, and is then passed
        // over. The first match wins, without regard to case.
        if (f >= 0 && f < ds->FieldCount() && qz::os::EqualNoCase(ds->Fields(f).FieldName(), field)) return c;
    }
    return -1;
}

// --- Display model --------------------------------------------------------------------

DocumentListDisplay::DocumentListDisplay(qz::data::DataSetModel* source)
    : qz::core::ListDisplayModel(source), source_(source) {}

QVariant DocumentListDisplay::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole && index.isValid()) {
        // Quantities keep their four decimals.
        ClientDataSet* ds = source_->DataSet();
        const int f = source_->FieldOfColumn(index.column());
        if (ds && f >= 0 && f < ds->FieldCount() && qz::os::EqualNoCase(ds->Fields(f).FieldName(), "ILOSC")) {
            // The source's edit value is fetched as a number, because its display text would
            // already be formatted. An invalid value becomes an empty text.
            const QVariant v = sourceModel()->data(mapToSource(index), Qt::EditRole);
            return v.isValid() ? QString::fromStdString(qz::os::FormatAmount(v.toDouble(), 4)) : QString();
        }
    }
    if (role == Qt::ForegroundRole && index.isValid()) {
        ClientDataSet* ds = source_->DataSet();
        const int f = source_->FieldOfColumn(index.column());
        // The row number plus one serves as the record number here (row 0 is record 1), so this
        // holds only while rows are shown in the order of the data set.
        if (ds && ds->Active() && f >= 0 && index.row() < ds->RecordCount()) {
            const std::string& name = ds->Fields(f).FieldName();
            if ((qz::os::EqualNoCase(name, "SUMAP") || qz::os::EqualNoCase(name, "SUMAR")) &&
                IsAmountCellRed(ds->ValueAt(index.row() + 1, f)))
                return QColor(Qt::red);
        }
    }
    // Whatever is not a quantity text or a red amount falls through to the base model.
    return qz::core::ListDisplayModel::data(index, role);
}

// --- Footer -------------------------------------------------------------------------------

DocumentGridFooter::DocumentGridFooter(QTableView* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    setObjectName("gvGridMasterFooter");
    setFixedHeight(fontMetrics().height() + 8);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    auto repaint = [this] { update(); };
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int now) {
        // Fitted anew to the rows (not dragged by the operator): the footer's
        // texts are measured again.
        if (now < WidestText() && QApplication::mouseButtons() == Qt::NoButton) fit_->start();
        update();
    });
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // The texts are measured once the changes of a turn of the event loop are in.
    fit_ = new QTimer(this);
    // Starting a pending timer only restarts it, so ten columns resized in a row lead to one call
    // of WidenForTexts.
    fit_->setSingleShot(true);
    fit_->setInterval(0);
    connect(fit_, &QTimer::timeout, this, &DocumentGridFooter::WidenForTexts);
    grid->installEventFilter(this);
}

void DocumentGridFooter::Refresh() {
    const DocumentListTotals t = ComputeDocumentListTotals(AppDataModule().cdsKPRnagT);
    texts_ = {{"DFAKTZ", QStringLiteral("RAZEM")},
              {"SUMAP", QString::fromStdString(FooterAmountText(t.purchases))},
              {"SUMAR", QString::fromStdString(FooterAmountText(t.sales))}};
    // The widening waits for the event loop, while update() asks for a repaint in either case,
    // since new texts may fit the old widths.
    fit_->start();
    update();
}

QFont DocumentGridFooter::TextFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

int DocumentGridFooter::WidthFor(const QString& text) const {
    // The margin must cover the 3 pixels paintEvent leaves on each side: a text 60 wide asks for
    // 68, of which 68 - 6 = 62 remain for drawing.
    return text.isEmpty() ? 0 : QFontMetrics(TextFont()).horizontalAdvance(text) + kCellMargin;
}

int DocumentGridFooter::WidestText() const {
    // Before the first Refresh there are no texts and the result is 0, so no resize starts the
    // timer.
    int widest = 0;
    for (const auto& [field, text] : texts_) widest = std::max(widest, WidthFor(text));
    return widest;
}

// A column narrower than the bold text the footer draws under it is widened to it.
void DocumentGridFooter::WidenForTexts() {
    fit_->stop();
    auto* proxy = qobject_cast<QAbstractProxyModel*>(grid_->model());
    // The grid may show the data model directly or through one proxy. With no model, or one of
    // another kind, the cast gives null and nothing is done.
    auto* model = qobject_cast<qz::data::DataSetModel*>(proxy ? proxy->sourceModel() : grid_->model());
    if (!model) return;
    QHeaderView* header = grid_->horizontalHeader();
    for (const auto& [field, text] : texts_) {
        const int c = ColumnOfField(*model, field);
        if (c < 0 || c >= header->count() || header->isSectionHidden(c)) continue;
        // Columns only grow here: with a text needing 68, a width of 50 becomes 68 and a width of
        // 90 stays.
        if (header->sectionSize(c) < WidthFor(text)) header->resizeSection(c, WidthFor(text));
    }
}

bool DocumentGridFooter::eventFilter(QObject* watched, QEvent* event) {
    // Shown, the columns may have been fitted to their rows: the texts are measured again.
    if (watched == grid_ && event->type() == QEvent::Show) fit_->start();
    // The event is only observed; the base class result lets it travel on to the grid.
    return QWidget::eventFilter(watched, event);
}

QString DocumentGridFooter::TextOf(const std::string& field) const {
    // Field names are compared exactly here, unlike in ColumnOfField, which ignores case.
    for (const auto& [f, text] : texts_)
        if (f == field) return text;
    return {};
}

void DocumentGridFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont bold = TextFont();
    p.setFont(bold);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    // The data model sits under the display proxy.
    auto* proxy = qobject_cast<QAbstractProxyModel*>(grid_->model());
    auto* model = qobject_cast<qz::data::DataSetModel*>(proxy ? proxy->sourceModel() : grid_->model());
    if (!model) return;
    // Section positions count from the grid's viewport, which may start right of the footer's
    // edge. With the viewport at 40 and the footer at 10 in the window, texts shift by 30. mapTo
    // needs an ancestor, so grid and footer must share one window.
    const int offset = grid_->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    QHeaderView* header = grid_->horizontalHeader();
    for (const auto& [field, text] : texts_) {
        const int c = ColumnOfField(*model, field);
        if (c < 0 || header->isSectionHidden(c) || text.isEmpty()) continue;
        // The section position already includes horizontal scrolling, so the text moves along with
        // its column.
        const QRect cell(offset + header->sectionViewportPosition(c) + 3, 1, header->sectionSize(c) - 6, height() - 2);
        p.setPen(palette().color(QPalette::ButtonText));
        qz::ui::DrawFooterText(p, cell, bold, text);
    }
}

// --- Navigator ----------------------------------------------------------------------------

DocumentGridNavigator::DocumentGridNavigator(QTableView* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    setObjectName("gvGridMasterNavigator");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // The order must match the Button enum, as the loop index is cast to Button on a click.
    const char* texts[6] = {"|◀", "◀◀", "◀", "▶", "▶▶", "▶|"};
    const char* tips[6] = {"Pierwszy", "Poprzednia strona", "Poprzedni", "Następny", "Następna strona", "Ostatni"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("NavigatorButton%1").arg(i));
        b->setText(QString::fromUtf8(texts[i]));
        b->setToolTip(QString::fromUtf8(tips[i]));
        // A click leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        buttons_[i] = b;
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] {
            // The cursor moves first, so receivers of the signal find the data set on its new
            // record.
            Move(static_cast<Button>(i));
            emit buttonClicked(i);
        });
    }
    info_ = new QLabel(this);
    info_->setObjectName("NavigatorInfo");
    info_->setMinimumWidth(110);
    info_->setAlignment(Qt::AlignCenter);
    row->addWidget(info_);
    row->addStretch();
    Refresh();
}

void DocumentGridNavigator::Move(Button b) {
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (!h.Active() || h.IsEmpty()) return;
    const int rowHeight = std::max(1, grid_->verticalHeader()->defaultSectionSize());
    // A page is the number of rows that fit less one: 400 pixels at 20 a row give 19. Both max
    // calls keep the divisor and the step at 1 or more.
    const int page = std::max(1, grid_->viewport()->height() / rowHeight - 1);
    switch (b) {
    case First: h.First(); break;
    case PriorPage: h.MoveBy(-page); break;
    case Prior: h.Prior(); break;
    case Next: h.Next(); break;
    case NextPage: h.MoveBy(page); break;
    case Last: h.Last(); break;
    }
    Refresh();
}

void DocumentGridNavigator::Refresh() {
    const ClientDataSet& h = AppDataModule().cdsKPRnagT;
    const int count = h.Active() ? h.RecordCount() : 0;
    // RecNo is asked only when there are records; otherwise 0 is passed and the text for an empty
    // list appears.
    info_->setText(QString::fromStdString(NavigatorInfoText(count > 0 ? h.RecNo() : 0, count)));
    for (QToolButton* b : buttons_) b->setEnabled(count > 0);
}

QString DocumentGridNavigator::InfoText() const { return info_->text(); }

}  // namespace qz::warehouse
