#include "cli/Commands.h"

namespace lumo::cli {

void registerLogCommands(CLI::App&, CliContext&) {}

} // namespace lumo::cli
