#include "platform/report/PreviewDialog.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/report/Output.h"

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

PreviewDialog::PreviewDialog(const Document& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setWindowTitle(doc.title.empty() ? QStringLiteral("Podgląd wydruku") : QString::fromStdString(doc.title));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);

    bar->addAction(QStringLiteral("Drukuj"), this, &PreviewDialog::Print);
    bar->addAction(QStringLiteral("PDF"), this, &PreviewDialog::ExportPdf);
    bar->addAction(QStringLiteral("CSV"), this, &PreviewDialog::ExportCsv);
    bar->addSeparator();
    bar->addAction(QStringLiteral("|<"), this, [this] { ShowPage(0); });
    bar->addAction(QStringLiteral("<"), this, [this] { ShowPage(page_ - 1); });
    pageBox_ = new QSpinBox(bar);
    pageBox_->setRange(1, std::max(1, static_cast<int>(doc.pages.size())));
    bar->addWidget(pageBox_);
    pageCount_ = new QLabel(bar);
    bar->addWidget(pageCount_);
    bar->addAction(QStringLiteral(">"), this, [this] { ShowPage(page_ + 1); });
    bar->addAction(QStringLiteral(">|"), this, [this] { ShowPage(static_cast<int>(doc_.pages.size()) - 1); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("-"), this, [this] { SetZoom(zoom_ / 1.25); });
    zoomLabel_ = new QLabel(bar);
    bar->addWidget(zoomLabel_);
    bar->addAction(QStringLiteral("+"), this, [this] { SetZoom(zoom_ * 1.25); });
    bar->addAction(QStringLiteral("Szerokość strony"), this, [this] {
        const double screenPxPerMm = logicalDpiX() / 25.4;
        SetZoom((scroll_->viewport()->width() - 30) / (doc_.width * screenPxPerMm));
    });
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { ShowPage(v - 1); });

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(doc_, scroll_);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_);
    resize(900, 1000);
    UpdateControls();
}

void PreviewDialog::ShowPage(int index) {
    const int count = static_cast<int>(doc_.pages.size());
    if (count == 0) return;
    page_ = std::clamp(index, 0, count - 1);
    UpdateControls();
}

void PreviewDialog::SetZoom(double zoom) {
    zoom_ = std::clamp(zoom, 0.25, 8.0);
    UpdateControls();
}

void PreviewDialog::UpdateControls() {
    const double screenPxPerMm = logicalDpiX() / 25.4;
    view_->Set(page_, screenPxPerMm * zoom_);
    QSignalBlocker block(pageBox_);
    pageBox_->setValue(page_ + 1);
    pageCount_->setText(QStringLiteral(" z %1 ").arg(doc_.pages.size()));
    zoomLabel_->setText(QStringLiteral(" %1% ").arg(static_cast<int>(zoom_ * 100 + 0.5)));
}

void PreviewDialog::ExportPdf() {
    const std::string path = AskSave(this, QStringLiteral("Eksport do PDF"), QStringLiteral("Plik PDF (*.pdf)"));
    if (path.empty()) return;
    std::string error;
    if (!WritePdf(doc_, path, &error))
        QMessageBox::warning(this, QStringLiteral("Uwaga !"), QString::fromStdString(error));
}

void PreviewDialog::ExportCsv() {
    const std::string path = AskSave(this, QStringLiteral("Eksport do CSV"), QStringLiteral("Plik CSV (*.csv)"));
    if (path.empty()) return;
    std::string error;
    if (!WriteCsv(doc_, path, &error))
        QMessageBox::warning(this, QStringLiteral("Uwaga !"), QString::fromStdString(error));
}

void PreviewDialog::Print() { CurrentPrintPort().Print(doc_, this); }

}  // namespace qz::report
