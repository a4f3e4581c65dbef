#pragma once
// The debug log. Warnings also reach any listeners (the headless trace).

#include <functional>
#include <string>
#include <string_view>

namespace colony::log {

void info(std::string_view message);
void warning(std::string_view message);
void error(std::string_view message);

using WarningListener = std::function<void(std::string_view)>;
// Returns a token for remove_warning_listener.
int add_warning_listener(WarningListener listener);
void remove_warning_listener(int token);

// Quiet keeps info lines out of standard output (headless runs and tests).
void set_quiet(bool quiet);

}  // namespace colony::log
