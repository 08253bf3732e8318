#pragma once

#include <webkit2/webkit2.h>

namespace tovren::shell {

class App;

// Serves the embedded interface files as app://localhost/… to the web context.
void registerAppScheme(WebKitWebContext* context, App& app);

}  // namespace tovren::shell
