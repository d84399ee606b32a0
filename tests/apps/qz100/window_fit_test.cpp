// Every top-level form and dialog of the bookkeeping program fits a 1366x768
// screen: its minimum size and the size it opens at lie within it. The forms
// are made over a company year opened by a real first start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <memory>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QGroupBox>
#include <QLayout>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QTableView>

#include "core/MainWindow.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/WindowFit.h"
#include "FormCatalogue.h"

namespace {

const QSize kScreen(1366, 768);

// Lays a hidden window out at its current size, parents before their parts.
void LayOut(QWidget& w) {
    if (QLayout* layout = w.layout()) {
        layout->invalidate();
        layout->activate();
    }
    for (QWidget* part : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!part->isWindow()) LayOut(*part);
    }
}

// Every shown part of `w` lies inside it: a part placed by hand past the
// layout would be off screen though the minimum size does not tell. Only the
// parts of laid out containers are followed (a control places its own inner
// parts as it is shown), and what scrolls inside a scroll area may run past it.
void ExpectPartsInside(const QWidget& w, const QWidget& parent, const char* name) {
    for (const QWidget* part : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part->isWindow() || !part->isVisibleTo(&w)) continue;
        const QRect placed(part->mapTo(&w, QPoint(0, 0)), part->size());
        EXPECT_TRUE(w.rect().contains(placed))
            << name << ": " << part->metaObject()->className() << " " << part->objectName().toStdString() << " at "
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height() << " outside "
            << w.width() << "x" << w.height();
        if (part->layout() && !qobject_cast<const QAbstractScrollArea*>(part)) ExpectPartsInside(w, *part, name);
    }
}

bool InsideScrollArea(const QWidget& part, const QWidget& window) {
    for (const QWidget* p = part.parentWidget(); p && p != &window; p = p->parentWidget())
        if (qobject_cast<const QScrollArea*>(p)) return true;
    return false;
}

void ExpectFits(QWidget& w, const char* name) {
    w.ensurePolished();
    const QSize minimum = w.minimumSizeHint().expandedTo(w.minimumSize());
    EXPECT_LE(minimum.width(), kScreen.width()) << name << " minimum width";
    EXPECT_LE(minimum.height(), kScreen.height()) << name << " minimum height";
    const QSize opening = qz::ui::OpeningSize(&w, kScreen);
    EXPECT_LE(opening.width(), kScreen.width()) << name;
    EXPECT_LE(opening.height(), kScreen.height()) << name;
    EXPECT_GE(opening.width(), minimum.width()) << name << " opens narrower than it can be";
    EXPECT_GE(opening.height(), minimum.height()) << name;
    // It can be resized, and at the size it opens at its parts are inside it.
    EXPECT_GT(w.maximumSize().width(), minimum.width()) << name << " cannot be widened";
    EXPECT_GT(w.maximumSize().height(), minimum.height()) << name << " cannot be made taller";
    if (w.layout()) { EXPECT_NE(w.layout()->sizeConstraint(), QLayout::SetFixedSize) << name << " has a fixed size"; }
    w.resize(opening);
    LayOut(w);
    ExpectPartsInside(w, w, name);
    // A window that holds a grid opens large enough to show rows: a dialog over
    // short lists shows every row of them at the size of its contents, any
    // other grid window opens tall.
    std::vector<QAbstractItemView*> grids;
    bool shortLists = qobject_cast<QDialog*>(&w) != nullptr;
    for (QAbstractItemView* view : w.findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(&w)) continue;
        grids.push_back(view);
        if (!view->model() || view->model()->rowCount() > 12) shortLists = false;
    }
    if (grids.empty()) return;
    if (!shortLists) {
        EXPECT_GE(opening.height(), 480) << name;
        return;
    }
    for (QAbstractItemView* view : grids) {
        const int rows = view->model()->rowCount();
        // A scrolled or stacked page places its grids only when shown.
        if (rows == 0 || InsideScrollArea(*view, w) || view->height() == 0) continue;
        // (a hidden grid places its viewport only when shown: its own height is measured)
        EXPECT_GE(view->height(), rows * view->sizeHintForRow(0) + 2 * view->frameWidth())
            << name << ": " << view->objectName().toStdString() << " shows " << rows << " rows";
    }
}

// At 1366 pixels every command of a ribbon page is in sight, or reached by
// its Alt letter or its key (the ribbon then scrolls to it).
void ExpectRibbonReach(qz::core::TfrmMain& window) {
    QTabWidget* tabs = window.Ribbon()->Tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(i));
        ASSERT_TRUE(scroll && scroll->widget());
        QWidget* page = scroll->widget();
        page->resize(page->sizeHint());
        LayOut(*page);
        for (QToolButton* b : page->findChildren<QToolButton*>()) {
            if (!b->isVisibleTo(page)) continue;
            const int right = b->mapTo(page, QPoint(b->width(), 0)).x();
            if (right <= kScreen.width() - 24) continue;
            const bool key = !QKeySequence::mnemonic(b->text()).isEmpty() ||
                             (b->defaultAction() && !b->defaultAction()->shortcut().isEmpty());
            EXPECT_TRUE(key) << tabs->tabText(i).toStdString() << ": " << b->objectName().toStdString() << " \""
                             << b->text().toStdString() << "\" ends at " << right << " px with no key";
        }
    }
}

TEST(WindowFit, EveryFormFitsA1366x768Screen) {
    qz::test::VisitEveryForm([](QWidget& form, const char* name) {
        ExpectFits(form, name);
        if (auto* window = qobject_cast<qz::core::TfrmMain*>(&form)) ExpectRibbonReach(*window);
        if (std::string(name) == "TORokH") {
            // The period dialog over its short list of years opens small, not as a grid window.
            const QSize s = qz::ui::OpeningSize(&form, kScreen);
            EXPECT_LT(s.width(), 1000);
            EXPECT_LT(s.height(), 600);
        }
    });
}

}  // namespace
