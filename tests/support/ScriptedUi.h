#pragma once
// GoogleTest adaptors for the scripted ports of platform/ui: install them for
// the test's lifetime; every unexpected message or dialog, and every
// expectation left unused at the end, becomes a test failure.
#include <gtest/gtest.h>

#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"

namespace qz::test {

class ScriptedMessages : public qz::ui::ScriptedMessagePort {
public:
    ScriptedMessages()
        : qz::ui::ScriptedMessagePort([](const std::string& what) { ADD_FAILURE() << "message box: " << what; }),
          scope_(*this) {}
    ~ScriptedMessages() override { Verify(); }

private:
    qz::ui::MessagePortScope scope_;
};

class ScriptedDialogs : public qz::ui::ScriptedDialogPort {
public:
    ScriptedDialogs()
        : qz::ui::ScriptedDialogPort([](const std::string& what) { ADD_FAILURE() << "dialog: " << what; }),
          scope_(*this) {}
    ~ScriptedDialogs() override { Verify(); }

private:
    qz::ui::DialogPortScope scope_;
};

}  // namespace qz::test
