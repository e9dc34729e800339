#pragma once
#include "base/Clock.h"
#include "base/NameTables.h"
#include "compose/Composer.h"

#include <functional>
#include <utility>
#include <vector>

// Made-up values that the composer's tests and its fuzz harness share (no test
// framework here: the harness is built without one).
namespace lumo::test {

inline std::vector<base::DevTypeEntry> sampleDevTypes()
{
    return {{0x0010, "Termostat TR-2"}, {0x0021, "Reléový modul RM-8"}, {0x0201, "Konfigurátor USB"}};
}

// Today for cfgVersion: 5 March 2024.
inline base::LocalTime sampleToday()
{
    base::LocalTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 5;
    return t;
}

// A composer dated sampleToday(), sending as FE unless devId is given.
inline void prepareComposer(compose::Composer& composer, std::function<int()> devId = [] { return 0xFE; })
{
    composer.devId = std::move(devId);
    composer.today = [] { return sampleToday(); };
}

} // namespace lumo::test
