// Facts of the running process: its environment, its terminal, its own
// folder and its command line.
#pragma once

#include <string>
#include <vector>

namespace sfx::pack {

// The value of an environment variable; false when it is not set.
bool EnvironmentVariable(const char* name, std::string* value);

// Whether stderr goes to a terminal (for the progress bar).
bool StderrIsTerminal();

// The folder that holds the running program, or "." when unknown.
std::string OwnDirectory();

// The command line's arguments after the program's name, as UTF-8: on
// Windows from the wide command line, which also sets the console to UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace sfx::pack
