#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Registering link schemes for the current user on a freedesktop system: a desktop entry that
// opens the links with the running program, made their default handler in mimeapps.list.
namespace tovren::shell {

// One argument of a desktop entry's Exec value, quoted as the Desktop Entry rules ask: in double
// quotes with '"', '`', '$' and '\' escaped by a backslash, and every '%' doubled so that no
// part of it reads as a field code.
std::string quoteExecArgument(std::string_view argument);

// The desktop entry that hands one link of `schemes` to `executable`.
std::string desktopEntryText(const std::string& executable, const std::string& name,
                             const std::vector<std::string>& schemes);

// `existing` mimeapps.list text (nothing: no file yet) with `desktopId` as the default handler
// of each scheme; comments, other groups and other keys stay. Nothing when the text cannot be
// parsed: a file we do not understand is left alone.
std::optional<std::string> mergeMimeApps(const std::optional<std::string>& existing, const std::string& desktopId,
                                         const std::vector<std::string>& schemes);

struct SchemeRegistration {
  std::string executable;
  std::string desktopId;  // the entry's file name, "<identifier>.desktop"
  std::string name;
  std::vector<std::string> schemes;
  std::string dataHome;    // $XDG_DATA_HOME
  std::string configHome;  // $XDG_CONFIG_HOME
};

// Writes the entry under dataHome/applications and the defaults into configHome/mimeapps.list,
// each file replaced atomically. Answers what failed, or nothing.
std::optional<std::string> registerSchemes(const SchemeRegistration& registration);

}  // namespace tovren::shell
