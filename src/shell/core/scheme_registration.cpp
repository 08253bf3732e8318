#include "shell/core/scheme_registration.h"

#include <glib.h>

#include <filesystem>
#include <memory>

namespace tovren::shell {

namespace {

constexpr const char* kEntryGroup = "Desktop Entry";
constexpr const char* kDefaultsGroup = "Default Applications";

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)>;
using Text = std::unique_ptr<char, decltype(&g_free)>;

KeyFile newKeyFile() { return KeyFile(g_key_file_new(), &g_key_file_unref); }

std::string mimeType(const std::string& scheme) { return "x-scheme-handler/" + scheme; }

std::string keyFileText(GKeyFile* file) { return Text(g_key_file_to_data(file, nullptr, nullptr), &g_free).get(); }

std::optional<std::string> errorText(GError* error) {
  std::string text = error->message;
  g_error_free(error);
  return text;
}

// Replaces the file atomically; a symlinked file (a dotfiles checkout) is written where it leads.
std::optional<std::string> replaceFile(const std::string& path, const std::string& contents) {
  std::filesystem::path target = path;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK)) {
    std::error_code failed;
    target = std::filesystem::canonical(path, failed);
    if (failed) return "cannot resolve " + path + ": " + failed.message();
  }
  if (g_mkdir_with_parents(target.parent_path().c_str(), 0700) != 0)
    return "cannot create the folder of " + target.string();
  GError* error = nullptr;
  if (!g_file_set_contents(target.c_str(), contents.data(), static_cast<gssize>(contents.size()), &error))
    return errorText(error);
  return std::nullopt;
}

std::optional<std::string> readFile(const std::string& path, bool& unreadable) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    std::string text(contents, length);
    g_free(contents);
    return text;
  }
  unreadable = !g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
  g_error_free(error);
  return std::nullopt;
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
  const std::string entryPath = registration.dataHome + "/applications/" + registration.desktopId;
  if (auto failed =
          replaceFile(entryPath, desktopEntryText(registration.executable, registration.name, registration.schemes)))
    return failed;

  const std::string listPath = registration.configHome + "/mimeapps.list";
  bool unreadable = false;
  const auto existing = readFile(listPath, unreadable);
  if (unreadable) return "cannot read " + listPath;
  const auto merged = mergeMimeApps(existing, registration.desktopId, registration.schemes);
  if (!merged) return listPath + " cannot be parsed; left as it is";
  if (merged == existing) return std::nullopt;
  return replaceFile(listPath, *merged);
}

}  // namespace tovren::shell
