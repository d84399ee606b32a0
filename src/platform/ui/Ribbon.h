#pragma once
// Command ribbon of the main windows: tabs holding captioned groups of large
// and small buttons and drop-down buttons (caption, image, shortcut, hint),
// plus a backstage panel opened by the application button. Every command is
// a QAction with the command's name, so shortcuts act whichever tab is open
// and forms can find, enable or hide a command by name ("RibBtnAdministrator").

#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <QWidget>

class QAction;
class QBoxLayout;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace qz::ui {

struct RibbonCommand {
    QString name;        // object name of the command ("RibBtnNowyDow")
    QString caption;     // "&Nowy dokument"
    QIcon icon;
    QKeySequence shortcut;
    QString hint;
};

class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    RibbonGroup(const QString& caption, QWidget* parent);
    QString Caption() const;

private:
    friend class Ribbon;
    void AddLarge(QToolButton* b);
    void AddSmall(QToolButton* b);

    QBoxLayout* row_;
    QVBoxLayout* smallColumn_ = nullptr;
    int smallInColumn_ = 0;
    QLabel* caption_;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    // A new tab; returns its page.
    QWidget* AddTab(const QString& caption, const QString& name = {});
    RibbonGroup* AddGroup(QWidget* tab, const QString& caption);

    QToolButton* AddLargeButton(RibbonGroup* group, const RibbonCommand& command);
    QToolButton* AddSmallButton(RibbonGroup* group, const RibbonCommand& command);
    // A button that opens a menu; when `splitAction` is true, the button itself
    // runs the command and only its arrow opens the menu.
    QToolButton* AddDropDownButton(RibbonGroup* group, const RibbonCommand& command, QMenu* menu, bool large = true,
                                   bool splitAction = false);

    // The command and button of a name (nullptr when there is none).
    QAction* Action(const QString& name) const;
    QToolButton* Button(const QString& name) const;

    QTabWidget* Tabs() const { return tabs_; }
    void SetCurrentTab(const QString& caption);
    // Shows or hides the groups of every tab (tab captions stay).
    void SetGroupsVisible(bool visible);

    // Backstage: pages listed on its left, opened by the application button.
    QWidget* AddBackstagePage(const QString& caption, QWidget* page, const QString& name = {});
    void ShowBackstage(bool shown);
    bool BackstageVisible() const;
    QToolButton* ApplicationButton() const { return appButton_; }

signals:
    void backstageToggled(bool shown);

private:
    QToolButton* MakeButton(const RibbonCommand& command, bool large);

    QToolButton* appButton_;
    QTabWidget* tabs_;
    QWidget* backstage_;
    QListWidget* backstageList_;
    QStackedWidget* backstagePages_;
};

}  // namespace qz::ui
