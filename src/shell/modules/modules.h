#pragma once

#include "shell/module.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The shell's modules. window, event and app are built in; the others are registered at start-up.
namespace tovren::shell::modules {

std::unique_ptr<Module> window();
std::unique_ptr<Module> event();
std::unique_ptr<Module> app();

// (arguments, working folder) of a later launch of the program.
using SecondInstanceCallback = std::function<void(App&, const std::vector<std::string>&, const std::string&)>;
std::unique_ptr<Module> singleInstance(SecondInstanceCallback callback);
std::unique_ptr<Module> dialog();
std::string dialogStartScript();
std::unique_ptr<Module> fs();
std::unique_ptr<Module> opener();
std::string openerStartScript();
std::unique_ptr<Module> deepLink();

}  // namespace tovren::shell::modules
