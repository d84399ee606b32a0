/*
 * Holds the current launcher as an unowned pointer that falls back to a default.
 */
#include "core/Launcher.h"

namespace qz::core {
namespace {
Launcher g_default;
Launcher* g_current = &g_default;
}  // namespace

Launcher& Launch() { return *g_current; }
void SetLauncher(Launcher* launcher) { g_current = launcher ? launcher : &g_default; }

}  // namespace qz::core
