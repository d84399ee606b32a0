/*
 * Expands a small table of colours into a full QPalette laid over the Fusion style, and brings
 * back the native style for a name the table lacks. Start-up and the gallery both end in
 * ApplySkin, which switches style and palette and records the current name. That name and the
 * remembered native style are plain globals without a lock, so calls belong on the GUI thread.
 */
#include "platform/ui/Skins.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>

#include "platform/os/Registry.h"

namespace qz::ui {

namespace {

// The name is lookup key, stored value and gallery caption at once: after renaming an entry, a
// stored old name is no longer found and gives the native look. Rows are filled by position, so
// field order matters.
struct SkinColours {
    const char* name;
    const char* window;
    const char* button;
    const char* base;
    const char* alternate;
    const char* highlight;
    const char* text;
};

// Gallery order; the first two are the programs' defaults.
const SkinColours kSkins[] = {
    {"MoneyTwins", "#DCE7F5", "#C9DAF0", "#FFFFFF", "#EEF4FB", "#3A6EA5", "#1B2B40"},
    {"LondonLiquidSky", "#EEF1F4", "#E0E6ED", "#FFFFFF", "#F4F7FA", "#2E7FC2", "#202830"},
    {"Office2013White", "#FFFFFF", "#F3F3F3", "#FFFFFF", "#F7F7F7", "#2B579A", "#262626"},
    {"Office2013LightGray", "#F3F3F3", "#E6E6E6", "#FFFFFF", "#F0F0F0", "#2B579A", "#262626"},
    {"Blue", "#D5E3F6", "#BFD3EF", "#FFFFFF", "#E9F0FA", "#1F5FAF", "#0F1F35"},
    {"Caramel", "#EFE5D2", "#DFCBA6", "#FFFCF6", "#F6EEDF", "#A56A2C", "#3A2A15"},
    {"Lilian", "#F3EBF3", "#E4D5E6", "#FFFFFF", "#F8F2F8", "#8C5A9C", "#2E1F33"},
    {"Seven", "#E9EEF3", "#DCE3EA", "#FFFFFF", "#F2F5F8", "#3399FF", "#1E1E1E"},
    {"DarkSide", "#3A3D41", "#4A4E53", "#2C2F33", "#35383C", "#4A88C7", "#EDEDED"},
};

// The match is exact and case-sensitive: "Blue" is found, "blue" gives nullptr. The pointer refers
// to the static table and stays valid.
const SkinColours* Find(const std::string& name) {
    for (const auto& s : kSkins)
        if (name == s.name) return &s;
    return nullptr;
}

std::string g_current;
QString g_nativeStyle;

// Remembers the style found on the first call, so that call must come before Fusion is set.
QString NativeStyleName() {
    if (g_nativeStyle.isEmpty()) {
        g_nativeStyle = QApplication::style() ? QApplication::style()->name() : QString();
        if (g_nativeStyle.isEmpty()) g_nativeStyle = QStringLiteral("Fusion");
    }
    return g_nativeStyle;
}

}  // namespace

const std::vector<std::string>& SkinNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& s : kSkins) v.emplace_back(s.name);
        return v;
    }();
    return names;
}

bool HasSkin(const std::string& name) { return Find(name) != nullptr; }

QPalette SkinPalette(const std::string& name) {
    const SkinColours* s = Find(name);
    if (!s) return QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
    const QColor window(s->window), button(s->button), base(s->base), alternate(s->alternate),
        highlight(s->highlight), text(s->text);
    // The constructor derives a whole palette from two colours; the calls below then replace roles
    // in all colour groups.
    QPalette p(button, window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, text.lighter(160));
    p.setColor(QPalette::Light, button.lighter(130));
    p.setColor(QPalette::Midlight, button.lighter(110));
    p.setColor(QPalette::Mid, button.darker(130));
    p.setColor(QPalette::Dark, button.darker(160));
    p.setColor(QPalette::Shadow, button.darker(250));
    // Grey is darkened on dark skins: DarkSide's base #2C2F33 has lightness 47, so 138 per channel
    // becomes about 106.
    const QColor disabled = base.lightness() > 128 ? QColor("#8A8A8A") : QColor("#8A8A8A").darker(130);
    // Must follow the calls above, which set the disabled group too and would overwrite this grey.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

std::string ApplySkin(const std::string& name) {
    // Taken before any style change, even when a skin is found, so that the way back to the native
    // look is known.
    const QString native = NativeStyleName();
    if (const SkinColours* s = Find(name)) {
        if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(SkinPalette(s->name));
    } else {
        // No skin of that name: the platform's native look.
        if (QApplication::style()->name().compare(native, Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(native));
        // Read after the switch, so the palette comes from the native style; it also replaces the
        // colours a skin left behind.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    g_current = name;
    return g_current;
}

std::string CurrentSkin() { return g_current; }

std::optional<std::string> ReadStoredSkin(const SkinSetting& setting) {
    std::optional<std::string> stored = qz::os::Registry::ReadString(setting.key, setting.value);
    if (!stored || stored->empty()) return std::string(setting.defaultName);
    return stored;
}

bool StoreSkin(const SkinSetting& setting, const std::string& name) {
    return qz::os::Registry::WriteString(setting.key, setting.value, name);
}

// A name passed in is applied but not stored; the gallery does its own storing.
std::string ApplyStoredSkin(const SkinSetting& setting, const std::string& name) {
    if (!name.empty()) return ApplySkin(name);
    std::optional<std::string> stored = ReadStoredSkin(setting);
    // A store that cannot be read leaves the program's own default look.
    return ApplySkin(stored ? *stored : std::string(setting.defaultName));
}

QMenu* MakeSkinGallery(const SkinSetting& setting, QWidget* parent, std::function<void(const std::string&)> picked) {
    auto* menu = new QMenu(QStringLiteral("Skórki"), parent);
    menu->setObjectName(QStringLiteral("SkinChooserGaleriaSkorek"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const std::string& name : SkinNames()) {
        QAction* a = menu->addAction(QString::fromStdString(name));
        a->setCheckable(true);
        a->setChecked(name == CurrentSkin());
        group->addAction(a);
        // The setting is copied, but its members are bare pointers, so their strings must outlive
        // the menu.
        QObject::connect(a, &QAction::triggered, menu, [setting, name, picked] {
            ApplySkin(name);
            StoreSkin(setting, name);
            if (picked) picked(name);
        });
    }
    // The skin can change outside this menu, so the marks are worked out again at each opening.
    // The comparison relies on an action's text being the bare skin name.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* a : menu->actions()) a->setChecked(a->text().toStdString() == CurrentSkin());
    });
    return menu;
}

}  // namespace qz::ui
