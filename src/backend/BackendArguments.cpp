/*
 * Picks the device options out of an argument list in one left-to-right pass; anything else is
 * skipped.
 */
#include "backend/BackendArguments.h"

namespace lumo::backend {

BackendOptions ParseBackendArguments(const std::vector<std::string>& args)
{
    BackendOptions options;
    const std::string portEq = "--port=";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --port consumes the next argument; a trailing --port with nothing after it, or a bare
        // --port=, adds nothing.
        if (a == "--simulate")
            options.simulate = true;
        else if (a == "--port" && i + 1 < args.size())
            options.ports.push_back(args[++i]);
        else if (a.compare(0, portEq.size(), portEq) == 0 && a.size() > portEq.size())
            options.ports.push_back(a.substr(portEq.size()));
    }
    return options;
}

} // namespace lumo::backend
