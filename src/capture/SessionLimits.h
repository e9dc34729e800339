#pragma once
#include "capture/CaptureRecorder.h"

#include <cstddef>
#include <string>

namespace lumo::base {
class Settings;
}

namespace lumo::capture {

// How the window keeps a session that receives for days: the log's ceiling of lines and
// the optional ring of capture files that records everything received, so that what the
// log drops is still on disk. Remembered in the user's settings.
struct SessionLimits {
    std::size_t maxLines = 0; // 0: the log has no ceiling
    bool ringOn = false;
    CaptureRing ring;
};

// The limits remembered, the defaults where nothing (or nothing readable) is: the log's
// default ceiling, the ring off.
SessionLimits readSessionLimits(const base::Settings& settings);
void storeSessionLimits(base::Settings& settings, const SessionLimits& limits);

// Where the log's note says the dropped lines are: "v záznamu X.lumocap" for one capture
// file, "v záznamech X-*.lumocap ve složce D" for a ring; "" while nothing records.
std::string droppedPlace(const CaptureRecorder& recorder);

} // namespace lumo::capture
