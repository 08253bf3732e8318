#include "shell/core/scheme_registration.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "shell/core/file_operations.h"

namespace tovren::shell {

namespace {

constexpr const char* kEntryGroup = "Desktop Entry";
constexpr const char* kDefaultsGroup = "Default Applications";

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)>;
using Text = std::unique_ptr<char, decltype(&g_free)>;

KeyFile newKeyFile() { return KeyFile(g_key_file_new(), &g_key_file_unref); }

std::string mimeType(const std::string& scheme) { return "x-scheme-handler/" + scheme; }

std::string keyFileText(GKeyFile* file) { return Text(g_key_file_to_data(file, nullptr, nullptr), &g_free).get(); }

// mimeapps.list is a short text; anything longer is not one we wrote or can sensibly merge.
constexpr std::size_t kListLimit = 1024 * 1024;

std::optional<std::string> realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// `folder`, created when missing, as its real path: it may be reached through links of the user's
// own (a dotfiles checkout), which the file operations do not follow.
std::optional<std::string> realFolder(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return std::nullopt;
  return realPath(folder);
}

std::optional<std::string> replaceFile(const std::string& path, const std::string& contents) {
  try {
    writeFileAtomically(path, contents);
  } catch (const FileError& error) {
    return error.what();
  }
  return std::nullopt;
}

// Where the list's text lives: the file its link leads to, when it is a link (a dotfiles checkout).
std::optional<std::string> listTarget(const std::string& configHome, const std::string& listPath) {
  struct stat info {};
  if (::lstat(listPath.c_str(), &info) == 0) return realPath(listPath);
  const std::optional<std::string> folder = realFolder(configHome);
  if (!folder) return std::nullopt;
  return *folder + "/mimeapps.list";
}

}  // namespace

std::string quoteExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::string desktopEntryText(const std::string& executable, const std::string& name,
                             const std::vector<std::string>& schemes) {
  const KeyFile entry = newKeyFile();
  std::string types;
  for (const auto& scheme : schemes) types += mimeType(scheme) + ";";
  g_key_file_set_string(entry.get(), kEntryGroup, "Type", "Application");
  g_key_file_set_string(entry.get(), kEntryGroup, "Name", name.c_str());
  // The key file escapes backslashes once more; the quoting above is for the Exec parser.
  g_key_file_set_string(entry.get(), kEntryGroup, "Exec", (quoteExecArgument(executable) + " %u").c_str());
  g_key_file_set_string(entry.get(), kEntryGroup, "Terminal", "false");
  // A link handler, not a menu item of its own.
  g_key_file_set_string(entry.get(), kEntryGroup, "NoDisplay", "true");
  g_key_file_set_string(entry.get(), kEntryGroup, "MimeType", types.c_str());
  return keyFileText(entry.get());
}

std::optional<std::string> mergeMimeApps(const std::optional<std::string>& existing, const std::string& desktopId,
                                         const std::vector<std::string>& schemes) {
  const KeyFile list = newKeyFile();
  if (existing &&
      !g_key_file_load_from_data(list.get(), existing->data(), existing->size(),
                                 GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS), nullptr))
    return std::nullopt;
  for (const auto& scheme : schemes)
    g_key_file_set_string(list.get(), kDefaultsGroup, mimeType(scheme).c_str(), desktopId.c_str());
  return keyFileText(list.get());
}

std::optional<std::string> registerSchemes(const SchemeRegistration& registration) {
  const std::string entryFolder = registration.dataHome + "/applications";
  const std::optional<std::string> folder = realFolder(entryFolder);
  if (!folder) return "cannot create the folder " + entryFolder;
  // A link at the entry's path is replaced by the entry, never written through.
  if (auto failed = replaceFile(*folder + "/" + registration.desktopId,
                                desktopEntryText(registration.executable, registration.name, registration.schemes)))
    return failed;

  const std::string listPath = registration.configHome + "/mimeapps.list";
  const std::optional<std::string> target = listTarget(registration.configHome, listPath);
  if (!target) return "cannot resolve " + listPath;
  std::optional<std::string> existing;
  try {
    // Without blocking and only a regular file of a sensible size: a FIFO or a link to a device
    // there must not hold or flood the start-up.
    existing = readRegularFile(*target, kListLimit);
  } catch (const FileError& error) {
    if (error.code() != ENOENT) return "cannot read " + listPath + "; left as it is";
  }
  const auto merged = mergeMimeApps(existing, registration.desktopId, registration.schemes);
  if (!merged) return listPath + " cannot be parsed; left as it is";
  if (merged == existing) return std::nullopt;
  // Replaced where its link leads, with that file's permissions.
  return replaceFile(*target, *merged);
}

}  // namespace tovren::shell
