#pragma once
#include "backend/DriverBackend.h"

#include <string>
#include <vector>

namespace lumo::backend {

// The device options among a program's arguments (without the program name):
// "--simulate", "--port PATH[=Description]" and "--port=PATH[=Description]"
// (repeatable). Other arguments are left to their owners.
BackendOptions ParseBackendArguments(const std::vector<std::string>& args);

} // namespace lumo::backend
