// Skins and the registry stand-in.
#include <gtest/gtest.h>

#include <QMenu>
#include <QSettings>
#include <QStyle>

#include "platform/os/Registry.h"
#include "platform/ui/Skins.h"
#include "support/TempFolder.h"
#include "UiTestSupport.h"

using namespace qz::ui;

namespace {
// Each test gets its own fixture and with it a new folder and registry file, so a skin stored by
// one test cannot be read by the next. The applied skin belongs to the application and is not
// reset here.
class Skins : public ::testing::Test {
protected:
    void SetUp() override {
        qz::test::EnsureApplication();
        qz::os::Registry::SetFile((folder / "registry.ini").string());
    }
    // TearDown runs before the fixture's members are destroyed, so the registry is pointed
    // elsewhere while the folder still exists.
    void TearDown() override { qz::os::Registry::SetFile(""); }
    qz::test::TempFolder folder;
};
}  // namespace

TEST_F(Skins, DefaultsAndAChosenSkinSurvivesARestart) {
    // Nothing has been stored in the new file yet, so both programs report their own default.
    EXPECT_EQ(ReadStoredSkin(BookkeepingSkinSetting), std::optional<std::string>("MoneyTwins"));
    EXPECT_EQ(ReadStoredSkin(WarehouseSkinSetting), std::optional<std::string>("LondonLiquidSky"));
    EXPECT_EQ(ApplyStoredSkin(BookkeepingSkinSetting), "MoneyTwins");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), SkinPalette("MoneyTwins").color(QPalette::Window));

    // The operator picks a skin in the gallery.
    QWidget owner;
    QMenu* gallery = MakeSkinGallery(BookkeepingSkinSetting, &owner);
    std::vector<std::string> offered;
    for (QAction* a : gallery->actions()) offered.push_back(a->text().toStdString());
    // The vectors are compared whole, so the gallery must offer the skins in the same order as
    // SkinNames.
    EXPECT_EQ(offered, SkinNames());
    for (QAction* a : gallery->actions())
        if (a->text() == "Caramel") a->trigger();
    EXPECT_EQ(CurrentSkin(), "Caramel");

    // A restart: the settings are read afresh from the file.
    {
        QSettings file(QString::fromStdString((folder / "registry.ini").string()), QSettings::IniFormat);
        // The registry path and the value name are joined with slashes into one key, which fixes
        // where the bookkeeping choice is stored.
        EXPECT_EQ(file.value("Software/QZtek/SkorkaQZ").toString(), "Caramel");
    }
    // Another skin is applied first, so that the return to Caramel is visible. It also shows that
    // ApplySkin changes only the look: the stored choice is still Caramel on the next line.
    ApplySkin("MoneyTwins");
    EXPECT_EQ(ApplyStoredSkin(BookkeepingSkinSetting), "Caramel");
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), SkinPalette("Caramel").color(QPalette::Button));
    // Each program keeps its own value.
    EXPECT_EQ(ReadStoredSkin(WarehouseSkinSetting), std::optional<std::string>("LondonLiquidSky"));
    ASSERT_TRUE(StoreSkin(WarehouseSkinSetting, "Lilian"));
    EXPECT_EQ(ReadStoredSkin(WarehouseSkinSetting), std::optional<std::string>("Lilian"));
    EXPECT_EQ(ReadStoredSkin(BookkeepingSkinSetting), std::optional<std::string>("Caramel"));
}

TEST_F(Skins, ANameWithoutASkinGivesTheNativeLookAndAnEmptyValueTheDefault) {
    // The value exists but is empty, which must count the same as having no choice stored.
    ASSERT_TRUE(qz::os::Registry::WriteString("\\Software\\Varoror\\", "SkorkaM", ""));
    EXPECT_EQ(ReadStoredSkin(WarehouseSkinSetting), std::optional<std::string>("LondonLiquidSky"));
    EXPECT_TRUE(HasSkin("MoneyTwins"));
    EXPECT_FALSE(HasSkin("NoSuchSkin"));
    // The unknown name is returned as given and not replaced by the default, while the palette
    // falls back to the style's standard one.
    EXPECT_EQ(ApplySkin("NoSuchSkin"), "NoSuchSkin");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QApplication::style()->standardPalette().color(QPalette::Window));
    // The look is shared by the whole test process, so the native palette must not be left behind
    // for later tests.
    ApplySkin("MoneyTwins");
}
