/*
 * Formats an error number as the system message followed by the number.
 */
#include "git/os_error.h"

#include <glib.h>

namespace tovren::git {

std::string osErrorText(int error) {
  return std::string(g_strerror(error)) + " (os error " + std::to_string(error) + ")";
}

}  // namespace tovren::git
