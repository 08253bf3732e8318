#pragma once

// The shell's start scripts, compiled in from src/shell/scripts/*.js.
namespace tovren::shell::scripts {
extern const char* const bridge;
extern const char* const drag_region;
extern const char* const dialog;
extern const char* const opener;
}  // namespace tovren::shell::scripts
