// The command ribbon, and a picture of a sample main window with the ribbon
// and a grid.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/Grid.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skins.h"
#include "Screenshot.h"
#include "UiTestSupport.h"

using namespace qz::ui;

namespace {

// The icon comes from the application's current style, so a QApplication must exist before this is
// called. The tests call EnsureApplication before they build a SampleWindow for that reason.
QIcon Std(QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p); }

// A main window laid out the way the programs lay out theirs.
struct SampleWindow {
    // The window owns the whole widget tree through its central widget. The ribbon and grid
    // pointers below are plain references into that tree and must not be deleted or used after the
    // window is gone.
    QMainWindow window;
    Ribbon* ribbon;
    GridView* grid;
    // It starts with no rows and five columns, and the constructor appends the rows. The grid
    // reads this model through a pointer, so the model has to stay in the same struct as the
    // window that shows it.
    QStandardItemModel documents{0, 5};

    SampleWindow() {
        window.setWindowTitle("  zept  QZ100 19.11  WZOR - FIRMA STARTOWA");
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        ribbon = new Ribbon(central);
        QWidget* docs = ribbon->AddTab("Dokumenty");
        RibbonGroup* edit = ribbon->AddGroup(docs, "Dokument");
        // The first string is the name under which Button and Action find the command later. The &
        // in the caption marks the Alt letter, here N, and Insert is the direct shortcut.
        ribbon->AddLargeButton(edit, {"RibBtnNowyDow", "&Nowy dokument", Std(QStyle::SP_FileIcon), QKeySequence(Qt::Key_Insert), "Nowy dokument"});
        ribbon->AddLargeButton(edit, {"RibBtnPopraw", "&Popraw", Std(QStyle::SP_FileDialogDetailedView), QKeySequence(Qt::Key_F2), {}});
        ribbon->AddSmallButton(edit, {"RibBtnUsun", "&Usuń", Std(QStyle::SP_TrashIcon), QKeySequence(Qt::Key_Delete), {}});
        ribbon->AddSmallButton(edit, {"OdznaczBtn", "&Od/Księguj <Spacja>", Std(QStyle::SP_DialogApplyButton), {}, {}});
        ribbon->AddSmallButton(edit, {"RibBtnSzukaj", "&Szukaj", Std(QStyle::SP_FileDialogContentsView), QKeySequence("Ctrl+F"), {}});
        RibbonGroup* period = ribbon->AddGroup(docs, "Okres");
        // The menu gets the window as its parent, so it is deleted with the window and needs no
        // cleanup here.
        auto* months = new QMenu(&window);
        for (const char* m : {"STYCZEŃ", "LUTY", "MARZEC"}) months->addAction(QString::fromUtf8(m));
        ribbon->AddDropDownButton(period, {"RibBtnMiesiac", "&Miesiąc", Std(QStyle::SP_FileDialogListView), {}, {}}, months);
        RibbonGroup* look = ribbon->AddGroup(docs, "Wygląd");
        // The mark stands on the k, giving Alt+K, because Alt+S already belongs to &Szukaj on the
        // same page. The drop-down is filled by the skin gallery, whose entries the first test
        // counts against SkinNames.
        ribbon->AddDropDownButton(look, {"RibBtnSkorki", "S&kórki", Std(QStyle::SP_DesktopIcon), {}, {}},
                                  MakeSkinGallery(BookkeepingSkinSetting, &window));
        QWidget* reports = ribbon->AddTab("Raporty");
        // This is the one command outside the first page. The first test uses it to check that F5
        // is also attached to the ribbon itself and not just to a button on the Raporty page.
        ribbon->AddLargeButton(ribbon->AddGroup(reports, "Dzienniki"), {"RibBtnDziennik", "&Dziennik", Std(QStyle::SP_FileDialogInfoView), QKeySequence(Qt::Key_F5), {}});
        // The last argument becomes the page's object name, which is how the test finds the page
        // with findChild once the backstage is open.
        ribbon->AddBackstagePage("Firma", new QLabel("Dane firmy"), "BackstageFirma");
        layout->addWidget(ribbon);

        documents.setHorizontalHeaderLabels({"LP", "DOWOD", "DATAD", "TEKST", "SUMAD"});
        // Document 4 has the amount 0 so that the cell style below has one row to colour. The six
        // amounts add up to 18908.2, the figure for the Sum footer of the last column.
        const struct { int lp; const char* dowod; const char* data; const char* tekst; double suma; } rows[] = {
            {1, "01/0001", "2019-03-01", "Zakup materiałów", 1230}, {2, "02/0001", "2019-03-02", "Sprzedaż usług", 4920.5},
            {3, "01/0002", "2019-03-05", "Zakup paliwa", 307.5},    {4, "03/0001", "2019-03-08", "Wyciąg bankowy", 0},
            {5, "02/0002", "2019-03-11", "Sprzedaż towarów", 12300}, {6, "04/0001", "2019-03-15", "Raport kasowy", 150.2},
        };
        for (const auto& r : rows) {
            QList<QStandardItem*> items;
            // Numbers stay numbers inside the variants: the amount is stored as a double and not
            // as text, so the cell style can compare it and a footer can add it up.
            for (QVariant v : {QVariant(r.lp), QVariant(r.dowod), QVariant(r.data), QVariant(QString::fromUtf8(r.tekst)), QVariant(r.suma)}) {
                auto* item = new QStandardItem;
                item->setData(v, Qt::EditRole);
                items.append(item);
            }
            // Only the amount, item 4 of the row, is aligned to the right; the other cells keep
            // the default. The row then goes to the model, which takes ownership of the items.
            items[4]->setData(QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)), Qt::TextAlignmentRole);
            documents.appendRow(items);
        }
        grid = new GridView(central);
        grid->SetSource(&documents);
        // Each source is a column number of the model above, so changing the order of the row
        // values there means changing these numbers too. The captions are given here and differ
        // from the model's own header labels.
        grid->SetColumns({
            {.source = 0, .caption = "Lp", .width = 40, .readOnly = true, .footer = FooterKind::Count},
            {.source = 1, .caption = "Dowód", .width = 90, .readOnly = true},
            {.source = 2, .caption = "Data księgi", .width = 100},
            {.source = 3, .caption = "Tekst nagłówka", .width = 260},
            {.source = 4, .caption = "Suma dowodu", .width = 120, .footer = FooterKind::Sum},
        });
        // Red is returned just for the call with column -1, and calls for real columns get a
        // default style. Document 4 with amount 0 is at or below 0.001 and turns red, while 150.2
        // does not. The lambda keeps this, so a SampleWindow must not be copied or moved once it
        // is built.
        grid->SetCellStyle([this](int row, int column) {
            CellStyle s;
            if (column == -1 && documents.item(row, 4)->data(Qt::EditRole).toDouble() <= 0.001) s.foreground = Qt::red;
            return s;
        });
        // The stretch factor 1 gives the spare height to the grid; the ribbon was added without
        // one and keeps its own height.
        layout->addWidget(grid, 1);
        window.setCentralWidget(central);
        window.statusBar()->showMessage(QString::fromUtf8("Miesiąc rozliczeniowy: MARZEC 2019"));
        window.resize(960, 560);
    }
};

}  // namespace

TEST(Ribbon, CommandsAreFoundByNameWithCaptionsShortcutsAndMenus) {
    qz::test::EnsureApplication();
    SampleWindow w;
    Ribbon& r = *w.ribbon;
    // A fatal check, because the lines below dereference the button and would crash on null
    // instead of reporting a failure.
    ASSERT_NE(r.Button("RibBtnNowyDow"), nullptr);
    EXPECT_EQ(r.Action("RibBtnNowyDow")->text(), "&Nowy dokument");
    // The button keeps the caption's Alt letter: Alt+N reaches the command.
    EXPECT_EQ(r.Button("RibBtnNowyDow")->text(), "&Nowy dokument");
    EXPECT_EQ(QKeySequence::mnemonic(r.Button("RibBtnNowyDow")->text()), QKeySequence(Qt::ALT | Qt::Key_N));
    // The caption is changed on the action and read back from the button, so the button must
    // follow its action after creation as well. The original caption is put back afterwards.
    r.Action("RibBtnNowyDow")->setText("&Edytuj dokument");
    EXPECT_EQ(r.Button("RibBtnNowyDow")->text(), "&Edytuj dokument") << "a new caption keeps its mark too";
    r.Action("RibBtnNowyDow")->setText("&Nowy dokument");
    // The two ways of adding a button differ in layout: a large one has its caption under the
    // icon, a small one beside it.
    EXPECT_EQ(r.Button("RibBtnNowyDow")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(r.Button("RibBtnUsun")->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(r.Action("RibBtnDziennik")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(r.actions().contains(r.Action("RibBtnDziennik")));   // acts from any tab
    ASSERT_NE(r.Action("RibBtnSkorki")->menu(), nullptr);
    // The size is cast because Qt counts in a signed type and the skin list in an unsigned one.
    EXPECT_EQ(r.Action("RibBtnSkorki")->menu()->actions().size(), static_cast<qsizetype>(SkinNames().size()));
    // An unknown name gives null, so callers can test whether a command exists.
    EXPECT_EQ(r.Action("RibBtnNieMa"), nullptr);

    int clicks = 0;
    QObject::connect(r.Action("RibBtnPopraw"), &QAction::triggered, [&] { ++clicks; });
    // The click comes before the command is disabled, as a disabled button ignores click(). The
    // count of 1 then shows that one click triggers the action exactly once.
    r.Button("RibBtnPopraw")->click();
    r.Action("RibBtnPopraw")->setEnabled(false);   // disabling the command disables its button
    EXPECT_FALSE(r.Button("RibBtnPopraw")->isEnabled());
    EXPECT_EQ(clicks, 1);

    // The checks below use isVisible, which is true only when the widget and its ancestors up to
    // the window are shown. Without this step they would fail whatever the ribbon does.
    qz::test::ShowActive(w.window);
    r.ApplicationButton()->click();
    EXPECT_TRUE(r.BackstageVisible());
    EXPECT_TRUE(r.findChild<QWidget*>("BackstageFirma")->isVisible());
    // Closing the backstage from code must also release the application button, which the click
    // above had left checked.
    r.ShowBackstage(false);
    EXPECT_FALSE(r.BackstageVisible());
    EXPECT_FALSE(r.ApplicationButton()->isChecked());
    // The button is asked rather than its group, since hiding an ancestor is enough to make
    // isVisible false for it.
    r.SetGroupsVisible(false);
    EXPECT_FALSE(r.Button("RibBtnNowyDow")->isVisible());
    r.SetGroupsVisible(true);
    EXPECT_TRUE(r.Button("RibBtnNowyDow")->isVisible());
}

TEST(Ribbon, ScreenshotOfASampleMainWindow) {
    qz::test::EnsureApplication();
    // The skin is set before the window is built, so the icons and widgets are created under the
    // look that the picture shows.
    ApplySkin("MoneyTwins");
    SampleWindow w;
    qz::test::ShowActive(w.window);
    // Row 1, column 1 becomes current, so the picture includes a focused cell.
    w.grid->View()->setCurrentIndex(w.grid->Model().index(1, 1));
    const std::string path = qz::test::SaveScreenshot(w.window, "ui_sample_window.png");
    // An empty path means that nothing was saved. Both checks are fatal, because loading a missing
    // file would only give a null image with a confusing width of 0.
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(std::filesystem::exists(path));
    QImage image(QString::fromStdString(path));
    // The comparison uses the width the window really has, as a layout may force it wider than the
    // 960 asked for. At a pixel ratio of 1 a 960 wide window gives a 960 pixel image.
    EXPECT_EQ(image.width(), w.window.width() * image.devicePixelRatio());
    EXPECT_GT(image.height(), 400);
}

// A page wider than its window scrolls to the button the keyboard reaches;
// pages are found by their captions with or without the Alt mark.
TEST(Ribbon, FocusedButtonIsScrolledIntoViewAndPagesHaveAltLetters) {
    qz::test::EnsureApplication();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* ribbon = new Ribbon(&window);
    layout->addWidget(ribbon);
    QWidget* page = ribbon->AddTab("&Pierwsza");
    ribbon->AddTab("&Druga");
    RibbonGroup* group = ribbon->AddGroup(page, "Grupa");
    // Twenty large buttons, Btn0 to Btn19, cannot fit in the 300 pixel window set below, so the
    // last one starts outside the visible part.
    for (int i = 0; i < 20; ++i)
        ribbon->AddLargeButton(group, {QString("Btn%1").arg(i), QString("Polecenie numer %1").arg(i), {}, {}, {}});
    window.resize(300, 200);
    qz::test::ShowActive(window);
    QToolButton* last = ribbon->Button("Btn19");
    ASSERT_TRUE(last);
    // visibleRegion takes clipping by the parents into account. isVisible would be true even for a
    // button that is scrolled out of sight.
    EXPECT_TRUE(last->visibleRegion().isEmpty()) << "the last button lies beyond the window";
    // This is the reason Qt gives when focus arrives through an Alt letter, so the test follows
    // the keyboard path. Focus needs an active window, hence ShowActive above.
    last->setFocus(Qt::ShortcutFocusReason);
    // Pending events are handled first, so that scrolling and layout have taken effect before the
    // region is read again.
    QApplication::processEvents();
    EXPECT_FALSE(last->visibleRegion().isEmpty()) << "the focused button is scrolled into view";
    // Moving to the second page first means that the return to index 0 below is a real change and
    // not just the starting state.
    ribbon->SetCurrentTab("Druga");
    EXPECT_EQ(ribbon->Tabs()->currentIndex(), 1);
    ribbon->SetCurrentTab("&Pierwsza");
    EXPECT_EQ(ribbon->Tabs()->currentIndex(), 0);
}
