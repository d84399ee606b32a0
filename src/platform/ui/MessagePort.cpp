/*
 * Routes operator messages through one process-wide port and supplies the scripted port that tests
 * answer from. Messages() hands out the port installed by SetMessagePort or a MessagePortScope,
 * and falls back to the Qt port when none is set. The scripted port compares each shown message
 * with the head of its queue of expectations; Verify() then turns the ones left over into failures
 * as well.
 */
#include "platform/ui/MessagePort.h"

#include "platform/ui/QtMessagePort.h"

namespace qz::ui {

namespace {
// Borrowed, not owned: an installed port must stay alive until it is replaced. Null selects the Qt
// port.
MessagePort* g_port = nullptr;
}

bool IsQuestion(MessageKind kind) {
    switch (kind) {
    case MessageKind::WarningYesNo:
    case MessageKind::InformationYesNo:
    case MessageKind::QuestionYesNo:
    case MessageKind::StopYesNo:
        return true;
    default:
        return false;
    }
}

const char* KindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::WarningOk: return "WarningOk";
    case MessageKind::InformationOk: return "InformationOk";
    case MessageKind::WarningYesNo: return "WarningYesNo";
    case MessageKind::InformationYesNo: return "InformationYesNo";
    case MessageKind::QuestionYesNo: return "QuestionYesNo";
    case MessageKind::StopYesNo: return "StopYesNo";
    case MessageKind::Error: return "Error";
    }
    return "?";
}

MessagePort& Messages() {
    if (g_port) return *g_port;
    // Built on the first call made with no port installed, so a run that keeps a scripted port
    // never creates it.
    static QtMessagePort qtPort;
    return qtPort;
}

void SetMessagePort(MessagePort* p) { g_port = p; }

MessagePortScope::MessagePortScope(MessagePort& port) : previous_(g_port) { g_port = &port; }
// Scopes nest: the inner one must end first, so that the outer one's port comes back before the
// outer one ends.
MessagePortScope::~MessagePortScope() { g_port = previous_; }

std::string MessageLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the second half of a pair: "a\r\n\rb" becomes "a\n\nb". A lone "\n" passes
            // through unchanged.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---- scripted port ---------------------------------------------------------

ScriptedMessagePort& ScriptedMessagePort::Expect(MessageKind kind, std::string caption, std::string text, bool answer) {
    expected_.push_back(Expected{kind, std::move(caption), std::move(text), false, answer});
    return *this;
}

ScriptedMessagePort& ScriptedMessagePort::ExpectContaining(MessageKind kind, std::string textFragment, bool answer) {
    expected_.push_back(Expected{kind, {}, std::move(textFragment), true, answer});
    return *this;
}

namespace {
std::string Describe(MessageKind kind, const std::string& caption, const std::string& text) {
    return std::string(KindName(kind)) + " \"" + caption + "\": \"" + text + "\"";
}
}  // namespace

bool ScriptedMessagePort::Show(MessageKind kind, const std::string& caption, const std::string& text) {
    bool answer = true;
    if (expected_.empty()) {
        Fail("unexpected message " + Describe(kind, caption, text));
        // An unexpected question is answered No, so the work it guards stops.
        answer = !IsQuestion(kind);
    } else {
        Expected e = expected_.front();
        // The expectation is used up even when the message does not match, and its answer still
        // counts: a queued QuestionYesNo with No, met by a WarningYesNo, records a failure and
        // returns false.
        expected_.pop_front();
        bool textOk = e.text.empty() || (e.contains ? text.find(e.text) != std::string::npos : text == e.text);
        bool captionOk = e.caption.empty() || e.caption == caption;
        if (e.kind != kind || !textOk || !captionOk) {
            Fail("message " + Describe(kind, caption, text) + " does not match the expected " +
                 Describe(e.kind, e.caption, (e.contains ? "..." + e.text + "..." : e.text)));
        }
        answer = IsQuestion(kind) ? e.answer : true;
    }
    shown_.push_back(ShownMessage{kind, caption, text, answer});
    return answer;
}

bool ScriptedMessagePort::Verify() {
    for (const Expected& e : expected_)
        Fail("expected message never shown: " + Describe(e.kind, e.caption, e.text));
    // Leftovers are reported once, but their failures stay, so a later Verify() still returns
    // false.
    expected_.clear();
    return failures_.empty();
}

void ScriptedMessagePort::Fail(const std::string& what) {
    failures_.push_back(what);
    if (onFailure_) onFailure_(what);
}

}  // namespace qz::ui
