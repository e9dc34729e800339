#include "LumoSimProcess.h"

namespace lumo::test {

// lumo-sim serves a pseudo-terminal, which Windows does not have; the tests that need it
// skip when the program is not there.
bool LumoSimProcess::start(std::string&, const std::vector<std::string>&) { return false; }

LumoSimProcess::~LumoSimProcess() = default;

} // namespace lumo::test
