/*
 * Replays a capture file into the loader's own log writer, with a new receive log and player made
 * for each load.
 */
#include "capture/CaptureLoader.h"

#include "capture/WriterReceiveLog.h"

#include <utility>

namespace lumo::capture {

// m_clock is declared before m_writer, so it is built first and the writer receives a clock that
// is ready.
CaptureLoader::CaptureLoader(base::Clock& clock, const base::NameTables& tables)
    : m_clock(clock), m_writer(m_clock, tables)
{
}

CaptureLoad CaptureLoader::load(const std::string& path, std::uint64_t maxEvents,
                                std::function<void(std::string_view)> onLinkClosed)
{
    WriterReceiveLog receiveLog(m_writer, std::move(onLinkClosed));
    CapturePlayer player(receiveLog, m_clock, &m_writer.renderer());
    return loadCapture(path, player, maxEvents);
}

} // namespace lumo::capture
