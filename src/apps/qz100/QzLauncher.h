#pragma once
// The bookkeeping program's launcher: opens the forms of every subsystem for the
// core and the other subsystems (see core/Launcher.h). Header-only so that the
// program and the tests of whole roads use the same wiring.
#include "core/Launcher.h"

namespace qz::apps {

class QzLauncher : public qz::core::Launcher {
public:
};

}  // namespace qz::apps
