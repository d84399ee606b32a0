// The mouse wheel over a chooser: only the chooser that has the keyboard takes
// the turn; any other leaves its value and hands the turn to the page around it.
#include <gtest/gtest.h>

#include <functional>

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/ui/InputRules.h"
#include "support/WheelTurn.h"
#include "UiTestSupport.h"

using qz::test::TurnWheel;

namespace {

TEST(WheelGuard, OnlyTheChooserWithTheKeyboardTakesTheTurnAnyOtherScrollsThePage) {
    // The rules are installed on the application and not on this window, so the widgets created
    // below need no setup of their own.
    qz::ui::KeyboardRules::Install(qz::test::EnsureApplication());
    QWidget window;
    window.resize(300, 200);
    auto* outer = new QVBoxLayout(&window);
    auto* area = new QScrollArea(&window);
    outer->addWidget(area);
    auto* page = new QWidget;
    // A page of 2000 pixels in a window of 200 guarantees that the scroll bar has room to move,
    // which the check on its value depends on.
    page->setMinimumHeight(2000);
    auto* layout = new QVBoxLayout(page);
    // This plain text field is not a chooser under test. It holds the keyboard while the wheel is
    // turned over the others.
    auto* field = new QLineEdit(page);
    auto* combo = new QComboBox(page);
    combo->addItems({"01 Zakup", "02 Sprzedaż", "03 Kasa"});
    // The middle entry is chosen, so a turn in either direction could change the value and an
    // unchanged text really means the turn was refused.
    combo->setCurrentIndex(1);
    auto* editable = new QComboBox(page);
    editable->setEditable(true);
    editable->addItems({"1206", "1223", "1434"});
    editable->setCurrentIndex(1);
    auto* spin = new QSpinBox(page);
    spin->setValue(5);
    auto* amount = new QDoubleSpinBox(page);
    amount->setValue(2.5);
    auto* date = new QDateEdit(QDate(2019, 5, 10), page);
    // The casts give the list one element type, which the compiler cannot deduce from different
    // widget classes.
    for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(combo), static_cast<QWidget*>(editable),
                       static_cast<QWidget*>(spin), static_cast<QWidget*>(amount), static_cast<QWidget*>(date)})
        layout->addWidget(w);
    layout->addStretch();
    area->setWidget(page);
    qz::test::ShowActive(window);
    int activated = 0;
    // QComboBox sends activated when the user picks an entry and not when code sets the index, so
    // the setup above does not count.
    for (QComboBox* c : {combo, editable}) QObject::connect(c, &QComboBox::activated, [&] { ++activated; });

    struct Case {
        const char* name;
        QWidget* chooser;
        // Each chooser shows its value in its own way, so the case carries a function that reads
        // it as text.
        std::function<QString()> value;
    } cases[] = {
        {"combo", combo, [&] { return combo->currentText(); }},
        {"editable combo", editable, [&] { return editable->currentText(); }},
        {"spin box", spin, [&] { return spin->text(); }},
        {"amount", amount, [&] { return amount->text(); }},
        {"date", date, [&] { return date->text(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.chooser->focusPolicy(), Qt::WheelFocus) << "a turn never gives a chooser the keyboard";
        // The previous case ended with the keyboard on its chooser and the page scrolled, so both
        // are reset before the turn.
        field->setFocus();
        area->verticalScrollBar()->setValue(0);
        const QString before = c.value();
        const int chosen = activated;
        // Turned down over the chooser itself and over its own line edit.
        TurnWheel(c.chooser);
        // The editable combo, the spin boxes and the date have an inner line edit that receives
        // the wheel itself. The plain combo has none and skips this.
        if (auto* inner = c.chooser->findChild<QLineEdit*>()) TurnWheel(inner);
        EXPECT_EQ(c.value(), before);
        EXPECT_EQ(activated, chosen);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_GT(area->verticalScrollBar()->value(), 0) << "the page scrolls instead";
        // With the keyboard it takes the turn as before.
        c.chooser->setFocus();
        TurnWheel(c.chooser);
        EXPECT_NE(c.value(), before);
    }
    // Two combos each took one turn, the one made with the keyboard on them. The turns without it
    // added nothing, and the spin boxes and the date are not connected to the counter.
    EXPECT_EQ(activated, 2);
}

}  // namespace
