#include "platform/ui/Ribbon.h"

#include <algorithm>
#include <cstdlib>

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz::ui {

namespace {

// A ribbon page in a horizontal scroll area: as high as its groups, and as
// narrow as the window needs; groups beyond the window's edge scroll into view.
// Like a toolbar, the page takes no keyboard: a click on one of its buttons
// leaves the keyboard where it is, so that the command acts on the window as the
// operator sees it (a scroll area would otherwise take the keyboard on the
// click's press, before the button runs).
class RibbonPageScroll : public QScrollArea {
public:
    explicit RibbonPageScroll(QWidget* parent) : QScrollArea(parent) {
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QSize page = widget() ? widget()->sizeHint() : QSize(200, 60);
        return {page.width(), page.height() + horizontalScrollBar()->sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        const int h = widget() ? widget()->minimumSizeHint().height() : 60;
        return {120, h + horizontalScrollBar()->sizeHint().height()};
    }
};

// A ribbon button never narrower than its caption (an explicit minimum width
// would let the layout squeeze a long caption down to it); large ones at least
// as wide as a large icon with its margins.
// A long caption of a button without an image is shown on two lines, broken
// at the blank nearest its middle, so that a page fits a small screen; the
// command keeps its caption as it is.
QString ShownCaption(const QString& caption, bool large, bool image) {
    const int longer = large ? 10 : 28;
    if (image || caption.size() <= longer || caption.contains(QLatin1Char('\n'))) return caption;
    int best = -1;
    for (int i = 1; i + 1 < caption.size(); ++i)
        if (caption.at(i) == QLatin1Char(' ') &&
            (best < 0 || std::abs(i - caption.size() / 2) < std::abs(best - caption.size() / 2)))
            best = i;
    if (best < 0) return caption;
    const QString first = caption.left(best).trimmed(), second = caption.mid(best + 1).trimmed();
    if (first.isEmpty() || second.isEmpty()) return caption;
    return first + QLatin1Char('\n') + second;
}

// The button shows its command's caption with the Alt letter, so that the
// letter reaches the command as every other caption's does (a tool button
// would otherwise show the caption without its mark).
class RibbonButton : public QToolButton {
public:
    explicit RibbonButton(bool large) : large_(large) {}
    void ShowCaption(const QString& caption) { setText(ShownCaption(caption, large_, !icon().isNull())); }
    QSize sizeHint() const override {
        QSize s = QToolButton::sizeHint();
        if (large_) s.setWidth(std::max(s.width(), 56));
        return s;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void actionEvent(QActionEvent* e) override {
        QToolButton::actionEvent(e);
        if (e->type() == QEvent::ActionChanged && e->action() == defaultAction()) ShowCaption(defaultAction()->text());
    }

private:
    bool large_;
};

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kSmallPerColumn = 3;
}  // namespace

// ---- group -----------------------------------------------------------------

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(caption);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);
    row_ = new QHBoxLayout;
    row_->setSpacing(2);
    outer->addLayout(row_, 1);
    caption_ = new QLabel(caption, this);
    caption_->setAlignment(Qt::AlignHCenter);
    QFont f = caption_->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    caption_->setFont(f);
    caption_->setForegroundRole(QPalette::PlaceholderText);
    outer->addWidget(caption_);
}

QString RibbonGroup::Caption() const { return caption_->text(); }

void RibbonGroup::AddLarge(QToolButton* b) {
    row_->addWidget(b, 0, Qt::AlignTop);
    smallColumn_ = nullptr;
}

void RibbonGroup::AddSmall(QToolButton* b) {
    if (!smallColumn_ || smallInColumn_ == kSmallPerColumn) {
        smallColumn_ = new QVBoxLayout;
        smallColumn_->setSpacing(0);
        smallColumn_->setAlignment(Qt::AlignTop);
        row_->addLayout(smallColumn_);
        smallInColumn_ = 0;
    }
    smallColumn_->addWidget(b);
    ++smallInColumn_;
}

// ---- ribbon ----------------------------------------------------------------

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Ribbon"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    appButton_ = new QToolButton(this);
    appButton_->setObjectName(QStringLiteral("RibbonApplicationButton"));
    appButton_->setText(QStringLiteral("Plik"));
    appButton_->setCheckable(true);
    appButton_->setAutoRaise(false);
    appButton_->setFixedWidth(56);
    appButton_->setForegroundRole(QPalette::HighlightedText);
    appButton_->setBackgroundRole(QPalette::Highlight);
    appButton_->setAutoFillBackground(true);
    connect(appButton_, &QToolButton::toggled, this, [this](bool on) { ShowBackstage(on); });

    tabs_ = new QTabWidget(this);
    tabs_->setCornerWidget(appButton_, Qt::TopLeftCorner);
    // Some styles draw the first tab under a left corner widget: keep it clear.
    tabs_->setStyleSheet(QStringLiteral("QTabWidget::tab-bar { left: 60px; }"));

    backstage_ = new QWidget(this);
    backstage_->hide();
    backstage_->setObjectName(QStringLiteral("Backstage"));
    auto* bl = new QHBoxLayout(backstage_);
    auto* left = new QVBoxLayout;
    auto* back = new QToolButton(backstage_);
    back->setObjectName(QStringLiteral("BackstageBack"));
    back->setArrowType(Qt::LeftArrow);
    back->setText(QStringLiteral("Powrót"));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(back, &QToolButton::clicked, this, [this] { ShowBackstage(false); });
    backstageList_ = new QListWidget(backstage_);
    backstageList_->setFixedWidth(180);
    left->addWidget(back);
    left->addWidget(backstageList_, 1);
    backstagePages_ = new QStackedWidget(backstage_);
    bl->addLayout(left);
    bl->addWidget(backstagePages_, 1);
    connect(backstageList_, &QListWidget::currentRowChanged, backstagePages_, &QStackedWidget::setCurrentIndex);
    layout->addWidget(tabs_);
    layout->addWidget(backstage_, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A button reached by the keyboard is scrolled into view on its page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !tabs_->isAncestorOf(now)) return;
        for (QWidget* p = now->parentWidget(); p && p != tabs_; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
                scroll->ensureWidgetVisible(now, 8, 0);
                return;
            }
    });
}

QWidget* Ribbon::AddTab(const QString& caption, const QString& name) {
    auto* scroll = new RibbonPageScroll(tabs_);
    auto* page = new QWidget;
    page->setObjectName(name.isEmpty() ? caption : name);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    row->addStretch(1);
    scroll->setWidget(page);
    tabs_->addTab(scroll, caption);
    return page;
}

RibbonGroup* Ribbon::AddGroup(QWidget* tab, const QString& caption) {
    auto* group = new RibbonGroup(caption, tab);
    auto* row = static_cast<QHBoxLayout*>(tab->layout());
    const int at = row->count() - 1;   // before the stretch
    if (at > 0) {
        auto* line = new QFrame(tab);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        row->insertWidget(at, line);
    }
    row->insertWidget(row->count() - 1, group);
    if (auto* scroll = qobject_cast<QScrollArea*>(tab->parentWidget() ? tab->parentWidget()->parentWidget() : nullptr))
        scroll->updateGeometry();
    return group;
}

QToolButton* Ribbon::MakeButton(const RibbonCommand& c, bool large) {
    auto* action = new QAction(c.icon, c.caption, this);
    action->setObjectName(c.name);
    if (!c.shortcut.isEmpty()) {
        action->setShortcut(c.shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    QString tip = c.hint.isEmpty() ? QString(c.caption).remove(QLatin1Char('&')) : c.hint;
    if (!c.shortcut.isEmpty()) tip += QStringLiteral(" <") + c.shortcut.toString(QKeySequence::NativeText) + QStringLiteral(">");
    action->setToolTip(tip);
    addAction(action);   // the ribbon is always shown, so its shortcuts always act

    auto* b = new RibbonButton(large);
    b->setObjectName(c.name);
    b->setDefaultAction(action);
    b->ShowCaption(action->text());
    b->setAutoRaise(true);
    const int size = large ? kLargeIcon : kSmallIcon;
    b->setIconSize(QSize(size, size));
    b->setToolButtonStyle(c.icon.isNull() ? Qt::ToolButtonTextOnly
                                          : (large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon));
    b->setSizePolicy(large ? QSizePolicy::Minimum : QSizePolicy::Expanding, QSizePolicy::Preferred);
    return b;
}

QToolButton* Ribbon::AddLargeButton(RibbonGroup* group, const RibbonCommand& command) {
    QToolButton* b = MakeButton(command, true);
    group->AddLarge(b);
    return b;
}

QToolButton* Ribbon::AddSmallButton(RibbonGroup* group, const RibbonCommand& command) {
    QToolButton* b = MakeButton(command, false);
    group->AddSmall(b);
    return b;
}

QToolButton* Ribbon::AddDropDownButton(RibbonGroup* group, const RibbonCommand& command, QMenu* menu, bool large,
                                       bool splitAction) {
    QToolButton* b = MakeButton(command, large);
    b->defaultAction()->setMenu(menu);
    b->setPopupMode(splitAction ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    if (large) group->AddLarge(b);
    else group->AddSmall(b);
    return b;
}

QAction* Ribbon::Action(const QString& name) const {
    for (QAction* a : actions())
        if (a->objectName() == name) return a;
    return nullptr;
}

QToolButton* Ribbon::Button(const QString& name) const { return findChild<QToolButton*>(name); }

void Ribbon::SetCurrentTab(const QString& caption) {
    // The caption is compared without its Alt mark.
    const QString wanted = QString(caption).remove(QLatin1Char('&'));
    for (int i = 0; i < tabs_->count(); ++i)
        if (QString(tabs_->tabText(i)).remove(QLatin1Char('&')) == wanted) tabs_->setCurrentIndex(i);
}

void Ribbon::SetGroupsVisible(bool visible) {
    for (int i = 0; i < tabs_->count(); ++i)
        for (RibbonGroup* g : tabs_->widget(i)->findChildren<RibbonGroup*>()) g->setVisible(visible);
}

QWidget* Ribbon::AddBackstagePage(const QString& caption, QWidget* page, const QString& name) {
    page->setParent(backstagePages_);
    page->setObjectName(name.isEmpty() ? caption : name);
    backstagePages_->addWidget(page);
    backstageList_->addItem(caption);
    if (backstageList_->currentRow() < 0) backstageList_->setCurrentRow(0);
    return page;
}

void Ribbon::ShowBackstage(bool shown) {
    if (BackstageVisible() == shown) return;
    // Only the shown part takes room, so the ribbon is as high as its tabs.
    tabs_->setVisible(!shown);
    backstage_->setVisible(shown);
    setSizePolicy(QSizePolicy::Preferred, shown ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    if (!shown) {
        // The corner button lives in the tab widget; keep its state in step.
        QSignalBlocker block(appButton_);
        appButton_->setChecked(false);
    }
    emit backstageToggled(shown);
}

bool Ribbon::BackstageVisible() const { return !backstage_->isHidden(); }

}  // namespace qz::ui
