#pragma once
// How forms and logic speak to the operator through message boxes.
//
// Every message goes through one port per process: the programs install the
// Qt port (QtMessagePort), tests install a ScriptedMessagePort that answers
// from a queue, so no test ever blocks on a modal box.

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qz::ui {

// The six icon-and-button forms plus the standard error box.
enum class MessageKind { WarningOk, InformationOk, WarningYesNo, InformationYesNo, QuestionYesNo, StopYesNo, Error };

// True for the forms that ask Yes/No; the others only have OK.
bool IsQuestion(MessageKind kind);
// Short name of the form ("WarningYesNo", ...), for test failure texts.
const char* KindName(MessageKind kind);

class MessagePort {   // one per process; forms and logic call Messages().Show(...)
public:
    virtual ~MessagePort() = default;
    // Shows a modal box; "\r" in text is a line break. Returns true for Yes (and for the OK forms).
    virtual bool Show(MessageKind kind, const std::string& caption, const std::string& text) = 0;
};

MessagePort& Messages();              // the installed port (Qt port in the programs)
void SetMessagePort(MessagePort* p);  // tests install a scripted port; nullptr restores the default

// One message as shown.
struct ShownMessage {
    MessageKind kind;
    std::string caption;
    std::string text;
    bool answer;
};

// Test port: records every message; the test queues the messages it expects
// (with the answer for the Yes/No forms). A message that does not match the
// head of the queue, a message when the queue is empty, or an expectation
// left unused at Verify() is a failure. Failures are collected in Failures()
// and passed to the failure callback (the gtest adaptor turns them into
// test failures); the library itself does not depend on any test framework.
class ScriptedMessagePort : public MessagePort {
public:
    using FailureHandler = std::function<void(const std::string&)>;

    ScriptedMessagePort() = default;
    explicit ScriptedMessagePort(FailureHandler onFailure) : onFailure_(std::move(onFailure)) {}

    // Expect a message of this kind; an empty caption/text matches anything.
    // The answer is returned for the Yes/No forms (OK forms always return true).
    ScriptedMessagePort& Expect(MessageKind kind, std::string caption = {}, std::string text = {}, bool answer = true);
    // Expect a message whose text contains the given fragment.
    ScriptedMessagePort& ExpectContaining(MessageKind kind, std::string textFragment, bool answer = true);
    // Shorthands for questions.
    ScriptedMessagePort& AnswerYes(MessageKind kind = MessageKind::QuestionYesNo) { return Expect(kind, {}, {}, true); }
    ScriptedMessagePort& AnswerNo(MessageKind kind = MessageKind::QuestionYesNo) { return Expect(kind, {}, {}, false); }

    bool Show(MessageKind kind, const std::string& caption, const std::string& text) override;

    // Reports every expectation left unused; returns true when all is well
    // (no failures so far and nothing left over). Clears the leftovers.
    bool Verify();

    const std::vector<ShownMessage>& Shown() const { return shown_; }
    const std::vector<std::string>& Failures() const { return failures_; }
    std::size_t Pending() const { return expected_.size(); }
    void SetFailureHandler(FailureHandler h) { onFailure_ = std::move(h); }

private:
    struct Expected {
        MessageKind kind;
        std::string caption;
        std::string text;
        bool contains = false;
        bool answer = true;
    };
    void Fail(const std::string& what);

    std::deque<Expected> expected_;
    std::vector<ShownMessage> shown_;
    std::vector<std::string> failures_;
    FailureHandler onFailure_;
};

// Installs a port for the lifetime of the object and puts the previous one back.
class MessagePortScope {
public:
    explicit MessagePortScope(MessagePort& port);
    ~MessagePortScope();
    MessagePortScope(const MessagePortScope&) = delete;
    MessagePortScope& operator=(const MessagePortScope&) = delete;

private:
    MessagePort* previous_;
};

// Converts the "\r" line breaks of the message texts to "\n" (a "\r\n" pair
// counts once).
std::string MessageLineBreaks(const std::string& text);

} // namespace qz::ui
