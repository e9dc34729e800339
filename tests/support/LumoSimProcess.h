#pragma once
#include <string>
#include <vector>

namespace lumo::test {

// Paths of the programs the build makes.
inline const std::string kLumoSimPath = std::string(LUMO_BINARY_DIR) + "/lumo-sim" LUMO_EXE_SUFFIX;
inline const std::string kLumoCliPath = std::string(LUMO_BINARY_DIR) + "/lumo-cli" LUMO_EXE_SUFFIX;

// lumo-sim as a child process, ended (SIGTERM) when this object goes. Its first output
// line is the path of the pseudo-terminal it serves.
class LumoSimProcess {
public:
    LumoSimProcess() = default;
    LumoSimProcess(const LumoSimProcess&) = delete;
    LumoSimProcess& operator=(const LumoSimProcess&) = delete;
    ~LumoSimProcess();

    // Starts lumo-sim with the given arguments and waits (up to 10 s) for the path.
    // Always false on Windows, where there is no lumo-sim.
    bool start(std::string& path, const std::vector<std::string>& args = {});

private:
    long m_pid = -1; // the child's process id
};

} // namespace lumo::test
