// The application-wide keyboard rules and the input filters, offscreen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/ui/InputRules.h"
#include "UiTestSupport.h"

using namespace qz::ui;
using qz::test::Press;
using qz::test::Type;

namespace {

class Form : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardRules::Install(qz::test::EnsureApplication());
        auto* layout = new QVBoxLayout(&window);
        name = new QLineEdit(&window);
        nip = new QLineEdit(&window);
        group = new QComboBox(&window);
        group->addItems({"01 Zakup", "02 Sprzedaż", "03 Kasa"});
        memo = new QPlainTextEdit(&window);
        layout->addWidget(name);
        layout->addWidget(nip);
        layout->addWidget(group);
        layout->addWidget(memo);
        qz::test::ShowActive(window);
        name->setFocus();
        QApplication::processEvents();
    }
    QColor BaseOf(QWidget* w) { return w->palette().color(QPalette::Base); }

    QWidget window;
    QLineEdit* name = nullptr;
    QLineEdit* nip = nullptr;
    QComboBox* group = nullptr;
    QPlainTextEdit* memo = nullptr;
};

}  // namespace

TEST_F(Form, EnterAndDownMoveOnUpMovesBackAndTheFocusedFieldIsYellow) {
    ASSERT_EQ(QApplication::focusWidget(), name);
    const QColor yellow(FocusColour);
    EXPECT_EQ(BaseOf(name), yellow);

    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(QApplication::focusWidget(), nip);
    EXPECT_EQ(BaseOf(nip), yellow);
    EXPECT_NE(BaseOf(name), yellow);   // the field it left gets its colour back

    Press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), group);
    EXPECT_EQ(group->currentIndex(), 0);   // a closed drop-down moves on, its item stays

    Press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), nip);
    Press(Qt::Key_Enter, "\r");
    Press(Qt::Key_Enter, "\r");
    EXPECT_EQ(QApplication::focusWidget(), memo);

    // The memo is no edit field of the rules: Enter stays a line break there.
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

TEST_F(Form, AnEditorWithItsOwnKeysKeepsEnterButIsStillYellowWhileFocused) {
    nip->setProperty("qzOwnKeys", true);
    const QColor yellow(FocusColour);
    Press(Qt::Key_Return, "\r");
    ASSERT_EQ(QApplication::focusWidget(), nip);
    EXPECT_EQ(BaseOf(nip), yellow);

    Press(Qt::Key_Return, "\r");   // its own Enter: the rules do not move on
    EXPECT_EQ(QApplication::focusWidget(), nip);

    name->setFocus();
    QApplication::processEvents();
    EXPECT_NE(BaseOf(nip), yellow);   // and it gets its colour back on leaving
}

TEST_F(Form, CapitalsFilterUpperCasesPolishLetters) {
    SetCapitals(name);
    Type(QString::fromUtf8("zażółć gęślą"));
    EXPECT_EQ(name->text(), QString::fromUtf8("ZAŻÓŁĆ GĘŚLĄ"));
    EXPECT_EQ(QApplication::focusWidget(), name);
}

TEST_F(Form, RefusedCharacterSoundsActsAsEnterAndIsNeverInserted) {
    SetDigitsOnly(name);
    const int alerts = AlertCount();
    Type("12");
    Type("a");
    EXPECT_EQ(name->text(), "12");
    EXPECT_EQ(AlertCount(), alerts + 1);
    EXPECT_EQ(QApplication::focusWidget(), nip);   // acted as Enter
    EXPECT_EQ(nip->text(), "");

    // Pasted text goes through the rule too; a refused character is dropped.
    name->setFocus();
    name->clear();
    name->insert("526-10-21");
    emit name->textEdited(name->text());
    EXPECT_EQ(name->text(), "5261021");
}

TEST(InputRules, RulesOfTheInputLineModes) {
    struct Case { CharRule rule; const char* in; const char* out; };
    const Case cases[] = {
        {SymbolRule(), "ab-12ż", "AB12"},
        {SymbolRule(true), "ab-12", "AB-12"},
        {CommaToDotRule(), "12,50", "12.50"},
        {CommaToDotRule(true), "ab,ż", "AB.ż"},
        {CapitalsRule(), "łódź 1", "ŁÓDŹ 1"},
        {DigitsRule(), "x1 2", "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyRule(c.rule, c.in), c.out) << c.in;
}
