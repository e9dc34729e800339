#include "cli/Commands.h"

namespace lumo::cli {

void registerLinkCommands(CLI::App&, CliContext&) {}

} // namespace lumo::cli
