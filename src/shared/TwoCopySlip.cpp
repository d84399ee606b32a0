/*
 * Builds the report for a slip and gives its window the shared buttons and opening behaviour.
 * TwoCopySlip draws one layout twice into a single band, the copies differing only in height and
 * caption. A derived window must set loaded_ and call AddButtons before it is shown, since
 * showEvent closes a window whose loaded_ is still false.
 */
#include "shared/TwoCopySlip.h"

#include <QBoxLayout>
#include <QPushButton>

namespace qz::shared {

namespace {

void Copy(qz::report::Band& b, const SlipLayout& l, double y, const char* copyCaption) {
    using qz::report::kFrameAll;
    b.Text(0, y, l.titleWidth, 7, l.title).Bold().Size(l.titleSize);
    b.Text(l.titleWidth, y, 190 - l.titleWidth, 7, copyCaption).Right().Size(8);
    double t = y + l.firstRow;
    for (const auto& row : l.rows) {
        for (const SlipBox& box : row) {
            if (box.caption) b.Text(box.x, t, box.captionWidth > 0 ? box.captionWidth : box.w, 3.5, box.caption).Size(6);
            // A frame height wins over a value: a box with both prints only the empty frame.
            if (box.frameHeight > 0) {
                b.Text(box.x, t + 3.5, box.w, box.frameHeight, "").Frame(kFrameAll);
            } else if (box.value) {
                auto& v = b.Text(box.x, t + 3.5, box.w, 6, box.value).Frame(kFrameAll);
                if (box.align == SlipBox::Align::Center) v.Center();
                v.Middle().Size(l.valueSize);
                if (box.align == SlipBox::Align::Right) v.Right();
            }
        }
        // A value box ends 3.5 + 6 = 9.5 below its row's top, so a smaller step makes rows
        // overlap.
        t += l.rowStep;
    }
}

}  // namespace

qz::report::ReportTemplate TwoCopySlip(const SlipLayout& layout) {
    qz::report::ReportTemplate t;
    t.name = layout.name;
    t.page.left = t.page.top = t.page.right = t.page.bottom = 10;
    // A4 less the 10 mm margins: 297 - 20 = 277 high and 210 - 20 = 190 wide.
    auto& band = t.ReportTitle(277);
    Copy(band, layout, 0, layout.copies[0]);
    band.Line(0, layout.cutAt, 190, layout.cutAt, 0.1);  // where the sheet is cut
    Copy(band, layout, layout.cutAt + 3, layout.copies[1]);
    return t;
}

SlipWindow::SlipWindow(const char* recordName, QWidget* parent)
    : QDialog(parent), record_(std::make_unique<qz::data::ClientDataSet>(recordName)) {}

SlipWindow::~SlipWindow() = default;

// Both button pointers are null until this runs; Drukuj gets no handler here.
void SlipWindow::AddButtons(QBoxLayout* layout, bool pushedRight) {
    auto* buttons = new QHBoxLayout;
    Drukuj = new QPushButton(QStringLiteral("&Drukuj"), this);
    Zakoncz = new QPushButton(QString::fromUtf8("&Zakończ"), this);
    if (pushedRight) buttons->addStretch();
    buttons->addWidget(Drukuj);
    buttons->addWidget(Zakoncz);
    layout->addLayout(buttons);
    connect(Zakoncz, &QPushButton::clicked, this, &QDialog::reject);
}

void SlipWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Queued, so that the reject runs after this show event has finished.
    if (!loaded_) {
        // Reported already: the window closes itself.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    FirstEditor()->setFocus();
}

}  // namespace qz::shared
