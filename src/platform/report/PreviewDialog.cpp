/*
 * Draws the pages of a laid-out report on a widget inside a scroll area and steers it from a tool
 * bar. The paging and zoom commands end in ShowPage or SetZoom, which clamp the new value, store
 * it and let UpdateControls hand it to the page widget, the page box and the labels. Exporting and
 * printing pass on the whole document, whatever page and zoom are shown. The document is held by
 * reference and is not laid out again here.
 */
#include "platform/report/PreviewDialog.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/report/Output.h"
#include "platform/ui/MessagePort.h"

namespace qz::report {

// The widget a page is drawn on; sized to the page at the current zoom.
class PageView : public QWidget {
public:
    PageView(const Document& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::gray);
        setPalette(pal);
    }

    // The fixed size gives the scroll area its range. At 96 dpi and zoom 1.0 the scale is 96 /
    // 25.4 = 3.78 px/mm, so a page 210 mm wide takes 793 px, and 813 with both margins.
    void Set(int page, double pxPerMm) {
        page_ = page;
        k_ = pxPerMm;
        setFixedSize(static_cast<int>(doc_.width * k_) + 2 * kMargin, static_cast<int>(doc_.height * k_) + 2 * kMargin);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.fillRect(QRectF(kMargin, kMargin, doc_.width * k_, doc_.height * k_), Qt::white);
        // With no pages in the document page_ stays 0 and fails this test, so only the blank white
        // sheet is drawn.
        if (page_ >= 0 && page_ < static_cast<int>(doc_.pages.size()))
            PaintPage(p, doc_, doc_.pages[static_cast<std::size_t>(page_)], k_, kMargin, kMargin);
    }

private:
    static constexpr int kMargin = 10;
    const Document& doc_;
    int page_ = 0;
    double k_ = 4;
};

namespace {
// One asker serves all preview dialogs. As a function's static it is built on first use, so it can
// be set before any dialog exists.
PreviewDialog::SaveAsker& AskerSlot() {
    static PreviewDialog::SaveAsker asker;
    return asker;
}

std::string AskSave(QWidget* parent, const QString& caption, const QString& filter) {
    if (AskerSlot()) return AskerSlot()(parent, caption, filter);
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter).toStdString();
}
}  // namespace

void PreviewDialog::SetSaveAsker(SaveAsker asker) { AskerSlot() = std::move(asker); }

// The commands run only after construction, so their lambdas may use scroll_, which is created
// further down. UpdateControls writes to the view, the page box and both labels, so it has to come
// after all of them.
PreviewDialog::PreviewDialog(const Document& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setWindowTitle(doc.title.empty() ? QStringLiteral("Podgląd wydruku") : QString::fromStdString(doc.title));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);

    // Every command is a button the Tab key reaches (a tool bar's own buttons
    // take no focus), with its Alt letter or a key of its own; Esc closes.
    auto command = [this, bar](const QString& caption, const char* name, const QString& hint,
                               const std::function<void()>& work, std::initializer_list<QKeySequence> keys = {}) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoRaise(true);
        b->setToolTip(hint);
        // connect stores its own copy of `work`, so the button and its shortcuts keep working
        // after the parameter is gone.
        connect(b, &QToolButton::clicked, this, work);
        for (const QKeySequence& key : keys) {
            auto* s = new QShortcut(key, this);
            connect(s, &QShortcut::activated, this, work);
        }
        bar->addWidget(b);
        return b;
    };
    command(QStringLiteral("&Drukuj"), "Drukuj", QStringLiteral("Drukuj  <Alt+D>, <Ctrl+P>"), [this] { Print(); },
            {QKeySequence(Qt::CTRL | Qt::Key_P)});
    command(QStringLiteral("&PDF"), "PDF", QStringLiteral("Eksport do pliku PDF  <Alt+P>"), [this] { ExportPdf(); });
    command(QStringLiteral("&CSV"), "CSV", QStringLiteral("Eksport do pliku CSV  <Alt+C>"), [this] { ExportCsv(); });
    bar->addSeparator();
    command(QStringLiteral("|<"), "PierwszaStrona", QStringLiteral("Pierwsza strona  <Ctrl+Home>"),
            [this] { ShowPage(0); }, {QKeySequence(Qt::CTRL | Qt::Key_Home)});
    command(QStringLiteral("<"), "PoprzedniaStrona", QStringLiteral("Poprzednia strona  <PgUp>"),
            [this] { ShowPage(page_ - 1); }, {QKeySequence(Qt::Key_PageUp)});
    auto* pageLabel = new QLabel(QStringLiteral(" &Strona "), bar);
    bar->addWidget(pageLabel);
    pageBox_ = new QSpinBox(bar);
    pageBox_->setObjectName(QStringLiteral("Strona"));
    // Raising the minimum to 1 moves the box off its initial 0 and emits valueChanged. The box is
    // connected only further down, so this does not reach ShowPage while view_ is still null. A
    // document without pages gets the range 1..1.
    pageBox_->setRange(1, std::max(1, static_cast<int>(doc.pages.size())));
    pageLabel->setBuddy(pageBox_);
    bar->addWidget(pageBox_);
    pageCount_ = new QLabel(bar);
    bar->addWidget(pageCount_);
    command(QStringLiteral(">"), "NastepnaStrona", QStringLiteral("Następna strona  <PgDn>"),
            [this] { ShowPage(page_ + 1); }, {QKeySequence(Qt::Key_PageDown)});
    command(QStringLiteral(">|"), "OstatniaStrona", QStringLiteral("Ostatnia strona  <Ctrl+End>"),
            [this] { ShowPage(static_cast<int>(doc_.pages.size()) - 1); }, {QKeySequence(Qt::CTRL | Qt::Key_End)});
    bar->addSeparator();
    command(QStringLiteral("-"), "Pomniejsz", QStringLiteral("Pomniejsz  <Ctrl+->"), [this] { SetZoom(zoom_ / 1.25); },
            {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    zoomLabel_ = new QLabel(bar);
    bar->addWidget(zoomLabel_);
    // Ctrl+= is there for keyboards where plus is the shifted = key: the operator can zoom in
    // without holding Shift.
    command(QStringLiteral("+"), "Powieksz", QStringLiteral("Powiększ  <Ctrl++>"), [this] { SetZoom(zoom_ * 1.25); },
            {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    command(QStringLiteral("S&zerokość strony"), "SzerokoscStrony", QStringLiteral("Szerokość strony  <Alt+Z>"),
            [this] {
                const double screenPxPerMm = logicalDpiX() / 25.4;
                // Of the 30 px, 20 are the view's two margins; the rest is spare. A viewport of
                // 830 px and a 210 mm page at 96 dpi give 800 / 793.7, a zoom of about 1.01.
                SetZoom((scroll_->viewport()->width() - 30) / (doc_.width * screenPxPerMm));
            });
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { ShowPage(v - 1); });

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("Strony"));
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The pages scroll with the arrow keys; the window opens with them.
    scroll_->setFocusPolicy(Qt::StrongFocus);
    view_ = new PageView(doc_, scroll_);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_);
    // The print button is looked up by its object name, so the name here must match the one given
    // to its command. Tab goes from the pages to that button.
    setTabOrder(scroll_, findChild<QToolButton*>(QStringLiteral("Drukuj")));
    scroll_->setFocus();
    resize(900, 1000);
    UpdateControls();
}

// The buttons pass page_ - 1 and page_ + 1 unchecked; the clamp turns -1 into 0 and `count` into
// the last page. An empty document must return first, because std::clamp requires an upper bound
// not below the lower one.
void PreviewDialog::ShowPage(int index) {
    const int count = static_cast<int>(doc_.pages.size());
    if (count == 0) return;
    page_ = std::clamp(index, 0, count - 1);
    UpdateControls();
}

void PreviewDialog::SetZoom(double zoom) {
    // Steps of 1.25 do not retrace themselves after hitting a limit: from 7.45 zooming in stops at
    // 8.0, and zooming out again gives 6.4.
    zoom_ = std::clamp(zoom, 0.25, 8.0);
    UpdateControls();
}

void PreviewDialog::UpdateControls() {
    const double screenPxPerMm = logicalDpiX() / 25.4;
    view_->Set(page_, screenPxPerMm * zoom_);
    // setValue would otherwise emit valueChanged and call ShowPage, and through it this method, a
    // second time.
    QSignalBlocker block(pageBox_);
    pageBox_->setValue(page_ + 1);
    pageCount_->setText(QStringLiteral(" z %1 ").arg(doc_.pages.size()));
    // Adding 0.5 before the cast rounds to the nearest percent: a zoom of 1.5625 is shown as 156%.
    zoomLabel_->setText(QStringLiteral(" %1% ").arg(static_cast<int>(zoom_ * 100 + 0.5)));
}

void PreviewDialog::ExportPdf() {
    const std::string path = AskSave(this, QStringLiteral("Eksport do PDF"), QStringLiteral("Plik PDF (*.pdf)"));
    if (path.empty()) return;
    std::string error;
    if (!WritePdf(doc_, path, &error)) qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, "Uwaga !", error);
}

void PreviewDialog::ExportCsv() {
    const std::string path = AskSave(this, QStringLiteral("Eksport do CSV"), QStringLiteral("Plik CSV (*.csv)"));
    if (path.empty()) return;
    std::string error;
    if (!WriteCsv(doc_, path, &error)) qz::ui::Messages().Show(qz::ui::MessageKind::WarningOk, "Uwaga !", error);
}

// The result is not needed here, since the port itself tells the operator about a file it could
// not write.
void PreviewDialog::Print() { CurrentPrintPort().Print(doc_, this); }

}  // namespace qz::report
