/*
 * Chooses which dialog port the program talks to and provides a scripted one that answers without
 * showing anything. The scripted port keeps a queue of expected steps: the Expect methods add to
 * its end, and each dialog request takes one from the front and compares its kind. Differences are
 * gathered as failures rather than thrown, and the caller gets the answer of a cancelled dialog.
 * Verify comes last and turns unused steps and unfinished progress displays into failures too.
 */
#include "platform/ui/DialogPort.h"

#include <QDialog>
#include <QMetaObject>

namespace qz::ui {

DialogPort& QtDialogs();   // QtDialogPort.cpp

namespace {
// Null stands for the Qt dialogs. The port is not owned, so it must outlive its time here.
DialogPort* g_port = nullptr;
}

DialogPort& Dialogs() { return g_port ? *g_port : QtDialogs(); }
void SetDialogPort(DialogPort* p) { g_port = p; }

// Scopes may be nested: each restores the port it found, so they must end in the reverse order of
// their making.
DialogPortScope::DialogPortScope(DialogPort& port) : previous_(g_port) { g_port = &port; }
DialogPortScope::~DialogPortScope() { g_port = previous_; }

std::string QtFileFilter(const std::string& formsFilter) {
    if (formsFilter.empty()) return {};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = formsFilter.find('|', start);
        parts.push_back(formsFilter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    auto trim = [](std::string s) {
        while (!s.empty() && s.front() == ' ') s.erase(0, 1);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::string out;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        std::string desc = trim(parts[i]);
        // A last part without a partner serves as both description and pattern: "*.txt" gives
        // "*.txt (*.txt)".
        std::string patterns = i + 1 < parts.size() ? trim(parts[i + 1]) : desc;
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += desc + " (" + patterns + ")";
    }
    return out;
}

// ---- scripted port ---------------------------------------------------------

namespace {
// Words for the failure messages. The numbers are the values of Step cast to int, so a change in
// the order of that enum must be repeated here.
const char* StepName(int step) {
    switch (step) {
    case 0: return "modal form";
    case 1: return "open-file dialog";
    case 2: return "save-file dialog";
    case 3: return "input line";
    }
    return "?";
}
}  // namespace

ScriptedDialogPort& ScriptedDialogPort::ExpectForm(std::string className, FormScript script) {
    expected_.push_back(Expected{Step::Form, std::move(className), std::move(script), std::nullopt});
    return *this;
}
ScriptedDialogPort& ScriptedDialogPort::ExpectOpenFile(std::optional<std::string> path) {
    expected_.push_back(Expected{Step::OpenFile, {}, {}, std::move(path)});
    return *this;
}
ScriptedDialogPort& ScriptedDialogPort::ExpectSaveFile(std::optional<std::string> path) {
    expected_.push_back(Expected{Step::SaveFile, {}, {}, std::move(path)});
    return *this;
}
ScriptedDialogPort& ScriptedDialogPort::ExpectInputLine(std::optional<std::string> text) {
    expected_.push_back(Expected{Step::InputLine, {}, {}, std::move(text)});
    return *this;
}

// Takes the next expected step, or reports a failure and returns nothing. A step of the wrong kind
// is used up as well, so each request costs at most one entry of the queue.
std::optional<ScriptedDialogPort::Expected> ScriptedDialogPort::Take(Step step, const std::string& what) {
    if (expected_.empty()) {
        Fail(std::string("unexpected ") + StepName(static_cast<int>(step)) + " " + what);
        return std::nullopt;
    }
    Expected e = std::move(expected_.front());
    expected_.pop_front();
    if (e.step != step) {
        Fail(std::string("unexpected ") + StepName(static_cast<int>(step)) + " " + what + " (expected a " +
             StepName(static_cast<int>(e.step)) + ")");
        return std::nullopt;
    }
    return e;
}

int ScriptedDialogPort::RunModal(QDialog& dialog) {
    const std::string cls = dialog.metaObject()->className();
    const std::string name = dialog.objectName().toStdString();
    auto e = Take(Step::Form, cls + (name.empty() ? "" : " \"" + name + "\""));
    if (!e) return QDialog::Rejected;
    // An empty expected name accepts any form; otherwise either the class name or the object name
    // may match.
    if (!e->className.empty() && e->className != cls && e->className != name) {
        Fail("modal form " + cls + " shown where " + e->className + " was expected");
        return QDialog::Rejected;
    }
    // A form expected without a script counts as rejected.
    int result = e->script ? e->script(dialog) : QDialog::Rejected;
    // The dialog never really ran, so its result is set by hand for callers that read it from the
    // dialog instead of the return value.
    dialog.setResult(result);
    return result;
}

std::optional<std::string> ScriptedDialogPort::OpenFile(const FileDialogRequest& request) {
    // Recorded before the queue is consulted, so that an unexpected request can be looked at too.
    fileRequests_.push_back(request);
    auto e = Take(Step::OpenFile, "\"" + request.fileName + "\" in \"" + request.initialFolder + "\"");
    return e ? e->answer : std::nullopt;
}

std::optional<std::string> ScriptedDialogPort::SaveFile(const FileDialogRequest& request) {
    fileRequests_.push_back(request);
    auto e = Take(Step::SaveFile, "\"" + request.fileName + "\" in \"" + request.initialFolder + "\"");
    return e ? e->answer : std::nullopt;
}

std::optional<std::string> ScriptedDialogPort::InputLine(const InputLineRequest& request) {
    inputRequests_.push_back(request);
    auto e = Take(Step::InputLine, "\"" + request.caption + "\"");
    if (!e || !e->answer) return std::nullopt;
    // The scripted text goes through the request's rule before it is returned, so the caller may
    // get something other than what the script gave.
    std::string text = ApplyRule(request.rule, *e->answer);
    return text;
}

// Writes its positions and texts into the port that made it, and so must not outlive that port.
// The port's progressOpen_ counts the displays not yet finished.
class ScriptedProgress : public Progress {
public:
    explicit ScriptedProgress(ScriptedDialogPort& port) : port_(port) { ++port_.progressOpen_; }
    ~ScriptedProgress() override { Finish(); }
    void SetMaximum(int) override {}
    void SetPosition(int position) override { port_.progressPositions_.push_back(position); }
    void SetText(const std::string& text) override { port_.progressTexts_.push_back(text); }
    void Finish() override {
        // Finish may be called by hand and is called again by the destructor; the flag makes the
        // count drop only once.
        if (!finished_) --port_.progressOpen_;
        finished_ = true;
    }

private:
    ScriptedDialogPort& port_;
    bool finished_ = false;
};

std::unique_ptr<Progress> ScriptedDialogPort::StartProgress(const std::string& text, int) {
    progressTexts_.push_back(text);
    return std::make_unique<ScriptedProgress>(*this);
}

// Each step still queued becomes a failure, and the queue is then emptied so that a second call
// does not report them again. Failures already gathered stay, so after one the result remains
// false.
bool ScriptedDialogPort::Verify() {
    for (const Expected& e : expected_)
        Fail(std::string("expected ") + StepName(static_cast<int>(e.step)) + " never shown" +
             (e.className.empty() ? "" : " (" + e.className + ")"));
    expected_.clear();
    if (progressOpen_ > 0) Fail("progress display left open");
    return failures_.empty();
}

void ScriptedDialogPort::Fail(const std::string& what) {
    // Stored before the callback runs, so the failure is kept even if the callback throws.
    failures_.push_back(what);
    if (onFailure_) onFailure_(what);
}

}  // namespace qz::ui
