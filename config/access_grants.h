#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovren::config {

// Allows one module command, keyed "plugin:<module>|<command>", to the windows
// whose label matches `windowPattern`.
struct CommandGrant {
  std::string key;
  std::string windowPattern;
  bool ownOriginOnly;
};

// One allow-list entry of a module's scope: a path pattern for fs ("$HOME"
// stands for the user's home folder), a URL pattern for the opener.
struct ScopeRule {
  std::string pattern;
};

// Which shell module commands the page may call, and within which scopes.
// The table is fixed; the paths picked in dialogs live in the fs module's scope.
class AccessGrants {
 public:
  AccessGrants();

  const std::vector<CommandGrant>& commands() const { return commands_; }
  const std::vector<ScopeRule>& fsScope() const { return fsScope_; }
  const std::vector<ScopeRule>& openerScope() const { return openerScope_; }

  // True when a page in window `windowLabel` may call `key`; a page of any
  // other origin than the application's own is granted nothing.
  bool allowsCommand(std::string_view key, std::string_view windowLabel, bool ownOrigin) const;

  // True when the opener may hand `url` to the system.
  bool openerAllows(std::string_view url) const;

  // The rejection of a call that no grant allows.
  static std::string notAllowedMessage(std::string_view key);

 private:
  std::vector<CommandGrant> commands_;
  std::vector<ScopeRule> fsScope_;
  std::vector<ScopeRule> openerScope_;
};

}  // namespace tovren::config
