#pragma once
// Message port of the programs: a modal QMessageBox owned by the active window.
#include "platform/ui/MessagePort.h"

namespace qz::ui {

class QtMessagePort : public MessagePort {
public:
    bool Show(MessageKind kind, const std::string& caption, const std::string& text) override;
};

}  // namespace qz::ui
