#pragma once
// Modal forms, file dialogs, the one-line input and the progress display go
// through one port, like the message boxes: the programs install nothing and
// get the Qt dialogs; tests install a ScriptedDialogPort so nothing blocks.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/InputRules.h"

class QDialog;

namespace qz::ui {

// An open or save file dialog as the forms set it up. The filter is given the
// way the forms write it: "Nazwa pliku|*.csv" (pairs of description and
// patterns separated by "|", patterns separated by ";").
struct FileDialogRequest {
    std::string caption;
    std::string initialFolder;
    std::string fileName;        // proposed name, may be a pattern ("*.CSV")
    std::string filter;
    std::string defaultExtension; // without the dot; added when the chosen name has none
    bool mustExist = false;       // open dialog: path and file must exist
};

// The one-line input dialog: caption, group label, initial text (selected),
// maximum length and the character rule of its edit.
struct InputLineRequest {
    std::string caption = "Szukaj";
    std::string label;
    std::string text;
    int maxLength = 0;   // 0 = no limit
    int width = 0;       // edit width in pixels, 0 = default
    CharRule rule;       // empty = every character passes
};

// The text of the progress display.
inline constexpr const char* PleaseWait = "Proszę czekać ...";

// A running progress display ("Proszę czekać ..." with a bar).
class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void Finish() = 0;   // also done by the destructor
};

class DialogPort {
public:
    virtual ~DialogPort() = default;
    // Runs the form modally; returns the dialog's result (QDialog::Accepted = 1).
    virtual int RunModal(QDialog& dialog) = 0;
    // Returns the chosen path, or nothing when the operator cancels.
    virtual std::optional<std::string> OpenFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> SaveFile(const FileDialogRequest& request) = 0;
    // Returns the typed line on OK, nothing on cancel.
    virtual std::optional<std::string> InputLine(const InputLineRequest& request) = 0;
    // Shows the progress display until the returned object is finished or destroyed.
    virtual std::unique_ptr<Progress> StartProgress(const std::string& text, int maximum) = 0;
};

DialogPort& Dialogs();               // the installed port (Qt dialogs in the programs)
void SetDialogPort(DialogPort* p);   // nullptr restores the Qt dialogs

class DialogPortScope {
public:
    explicit DialogPortScope(DialogPort& port);
    ~DialogPortScope();
    DialogPortScope(const DialogPortScope&) = delete;
    DialogPortScope& operator=(const DialogPortScope&) = delete;

private:
    DialogPort* previous_;
};

// Test port. Every call must match the head of the script queue; a call with
// no matching step, or a step left over at Verify(), is a failure (collected
// and passed to the failure callback, as with ScriptedMessagePort).
class ScriptedDialogPort : public DialogPort {
public:
    using FailureHandler = std::function<void(const std::string&)>;
    // Fills the dialog and returns its result (1 accepted, 0 rejected).
    using FormScript = std::function<int(QDialog&)>;

    ScriptedDialogPort() = default;
    explicit ScriptedDialogPort(FailureHandler onFailure) : onFailure_(std::move(onFailure)) {}

    // A modal form; className may be empty to take any form, else it must be
    // the dialog's class name (metaObject) or object name.
    ScriptedDialogPort& ExpectForm(std::string className, FormScript script);
    // Open/save dialog answered with a path (nothing = cancelled).
    ScriptedDialogPort& ExpectOpenFile(std::optional<std::string> path);
    ScriptedDialogPort& ExpectSaveFile(std::optional<std::string> path);
    // Input line answered with a text (nothing = cancelled). The answer goes
    // through the request's character rule as if typed.
    ScriptedDialogPort& ExpectInputLine(std::optional<std::string> text);

    int RunModal(QDialog& dialog) override;
    std::optional<std::string> OpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
    std::optional<std::string> InputLine(const InputLineRequest& request) override;
    std::unique_ptr<Progress> StartProgress(const std::string& text, int maximum) override;

    bool Verify();

    const std::vector<std::string>& Failures() const { return failures_; }
    const std::vector<FileDialogRequest>& FileRequests() const { return fileRequests_; }
    const std::vector<InputLineRequest>& InputRequests() const { return inputRequests_; }
    // Every progress position set, in order, and the texts shown.
    const std::vector<int>& ProgressPositions() const { return progressPositions_; }
    const std::vector<std::string>& ProgressTexts() const { return progressTexts_; }
    bool ProgressVisible() const { return progressOpen_ > 0; }
    void SetFailureHandler(FailureHandler h) { onFailure_ = std::move(h); }

private:
    enum class Step { Form, OpenFile, SaveFile, InputLine };
    struct Expected {
        Step step;
        std::string className;
        FormScript script;
        std::optional<std::string> answer;
    };
    std::optional<Expected> Take(Step step, const std::string& what);
    void Fail(const std::string& what);
    friend class ScriptedProgress;

    std::deque<Expected> expected_;
    std::vector<std::string> failures_;
    std::vector<FileDialogRequest> fileRequests_;
    std::vector<InputLineRequest> inputRequests_;
    std::vector<int> progressPositions_;
    std::vector<std::string> progressTexts_;
    int progressOpen_ = 0;
    FailureHandler onFailure_;
};

// Converts "Nazwa pliku|*.csv|Wszystkie|*.*" into the Qt filter form
// "Nazwa pliku (*.csv);;Wszystkie (*.*)".
std::string QtFileFilter(const std::string& formsFilter);

}  // namespace qz::ui
