#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tovren::shell {

// The page callbacks that listen for each event, per window. A window's page
// that is replaced takes its callbacks with it.
class ListenerTable {
 public:
  void add(std::string_view windowLabel, std::string_view event, std::int64_t callbackId);
  void remove(std::string_view windowLabel, std::string_view event, std::int64_t callbackId);
  void clear(std::string_view windowLabel);
  // The callbacks of `event` in that window, in id order; empty when none listen.
  std::set<std::int64_t> listening(std::string_view windowLabel, std::string_view event) const;

 private:
  std::map<std::string, std::map<std::string, std::set<std::int64_t>, std::less<>>, std::less<>> listeners_;
};

}  // namespace tovren::shell
