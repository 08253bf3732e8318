/*
 * Focuses the window labelled "main" when a later launch hands over; its arguments go unused.
 */
#include "lib/second_launch.h"

#include "shell/window.h"

namespace tovren::lib {

void on_second_instance(shell::App& app, const std::vector<std::string>&, const std::string&) {
  if (shell::Window* main = app.window("main")) main->focus();
}

}  // namespace tovren::lib
