#pragma once
// Starting other programs and opening files or web pages with the desktop's
// default application. Both go through replaceable hooks so that tests record
// what would be started or opened instead of doing it.
#include <functional>
#include <string>
#include <vector>

namespace qz::os {

// Starts the program detached (it outlives us); true when it started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args = {},
                   const std::string& workingFolder = {});
// Opens a URL ("https://...") or a local file path with the default application.
bool OpenUrl(const std::string& url);
bool OpenDocument(const std::string& path);

// Hooks: receive the program/arguments/folder, or the URL (a file path arrives as a
// "file://" URL), and return the success to report. An empty hook restores the
// real behaviour. Each returns the hook it replaces.
using StartHook = std::function<bool(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& workingFolder)>;
using OpenHook = std::function<bool(const std::string& url)>;
StartHook SetStartHook(StartHook hook);
OpenHook SetOpenHook(OpenHook hook);

}  // namespace qz::os
