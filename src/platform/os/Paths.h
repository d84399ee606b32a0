#pragma once
// The program folder and file paths. The system writes its paths with "\"
// ("RQ\\-PARAM-\\Par_dll.XML"); JoinPath turns such a path into one of this
// platform, and the lookups below match names regardless of letter case, as the
// system's own file system did.
#include <string>
#include <vector>

namespace qz::os {

// The program folder: "--folder DIR" (or "--folder=DIR") on the command line,
// else the folder named by the environment variable QZ_PROGRAM_FOLDER, else the
// folder of the executable. Set once by main() with InitProgramFolder.
void InitProgramFolder(int argc, char** argv);
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);
// The rule itself, for tests: args without the program name; env may be null.
std::string ResolveProgramFolder(const std::vector<std::string>& args, const char* env,
                                 const std::string& executableFolder);
// Folder of the running executable.
std::string ExecutableFolder();

// Joins a "\"- or "/"-separated relative path onto a folder ("" parts and a
// leading separator are ignored). No lookup on disk.
std::string JoinPath(const std::string& folder, const std::string& relative);
// As JoinPath, but each part that exists on disk in another letter case is taken
// as it lies there; missing parts are kept as written.
std::string ResolvePath(const std::string& folder, const std::string& relative);
// Full path of the entry `name` in `folder`, matched regardless of letter case
// (an exact match wins); "" when there is none.
std::string FindFileNoCase(const std::string& folder, const std::string& name);
// File names in `folder` matching a pattern with "*" and "?" regardless of letter
// case ("Klienci*.db"), sorted.
std::vector<std::string> ListFilesNoCase(const std::string& folder, const std::string& pattern);

// True when `name` (a folder or file name taken from a table or a file) is a single
// plain name that cannot lead out of the folder it is joined to: not empty, not "."
// or "..", no separator, no drive colon, no control character.
bool IsPlainName(const std::string& name);
// True when `path` lies inside `root` after resolving "." and "..".
bool IsInside(const std::string& root, const std::string& path);

// Creates the folder with its parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace qz::os
