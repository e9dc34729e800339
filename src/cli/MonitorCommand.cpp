#include "cli/Commands.h"

namespace lumo::cli {

void registerMonitorCommand(CLI::App&, CliContext&) {}

} // namespace lumo::cli
