#pragma once
// Skins: a skin is a named look (a palette on a widget style). The gallery
// offers the programs' own skins and a few more; the chosen name is kept as
// one per-user registry value per program.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPalette>

class QMenu;
class QWidget;

namespace qz::ui {

// Where a program keeps its skin name and which skin it starts with.
struct SkinSetting {
    const char* key;
    const char* value;
    const char* defaultName;
};
inline constexpr SkinSetting BookkeepingSkinSetting{"\\Software\\QZtek\\", "SkorkaQZ", "MoneyTwins"};
inline constexpr SkinSetting WarehouseSkinSetting{"\\Software\\Varoror\\", "SkorkaM", "LondonLiquidSky"};

// The names the gallery offers, in gallery order.
const std::vector<std::string>& SkinNames();
bool HasSkin(const std::string& name);
// The palette of a skin; the style's own palette for a name without a skin.
QPalette SkinPalette(const std::string& name);

// Puts the skin on the whole application. A name without a skin gives the
// platform's native style. Returns the name now in force.
std::string ApplySkin(const std::string& name);
std::string CurrentSkin();

// The stored skin name: the setting's default when the value is empty or
// absent; nothing when the store cannot be opened.
std::optional<std::string> ReadStoredSkin(const SkinSetting& setting);
bool StoreSkin(const SkinSetting& setting, const std::string& name);

// The program's skin at start-up: the stored name (or the default) applied.
// `name` non-empty applies that name instead, as the gallery does.
std::string ApplyStoredSkin(const SkinSetting& setting, const std::string& name = {});

// A drop-down gallery of the skins: picking one applies it, stores it under
// the setting and then calls `picked` with the name.
QMenu* MakeSkinGallery(const SkinSetting& setting, QWidget* parent,
                       std::function<void(const std::string&)> picked = {});

}  // namespace qz::ui
