/*
 * Keeps a map from window to event to a set of callback ids: add inserts, keeping a duplicate id
 * once; remove and clear drop entries; listening copies out the set for one window and event.
 */
#include "shell/core/listener_table.h"

namespace tovren::shell {

void ListenerTable::add(std::string_view windowLabel, std::string_view event, std::int64_t callbackId) {
  listeners_[std::string(windowLabel)][std::string(event)].insert(callbackId);
}

void ListenerTable::remove(std::string_view windowLabel, std::string_view event, std::int64_t callbackId) {
  const auto forWindow = listeners_.find(windowLabel);
  if (forWindow == listeners_.end()) return;
  const auto forEvent = forWindow->second.find(event);
  if (forEvent == forWindow->second.end()) return;
  forEvent->second.erase(callbackId);
  // An event with no callbacks left is dropped, but the window's map stays, even when empty, until
  // clear removes it.
  if (forEvent->second.empty()) forWindow->second.erase(forEvent);
}

void ListenerTable::clear(std::string_view windowLabel) {
  if (const auto forWindow = listeners_.find(windowLabel); forWindow != listeners_.end()) listeners_.erase(forWindow);
}

std::set<std::int64_t> ListenerTable::listening(std::string_view windowLabel, std::string_view event) const {
  const auto forWindow = listeners_.find(windowLabel);
  if (forWindow == listeners_.end()) return {};
  const auto forEvent = forWindow->second.find(event);
  if (forEvent == forWindow->second.end()) return {};
  return forEvent->second;
}

}  // namespace tovren::shell
