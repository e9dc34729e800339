#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace lumo::sim {

// The configurator's queue of responses and its poll handshake. Once a response has gone
// out, the configurator waits for the host's poll; the poll is answered with every
// response queued at that moment, back to back. A response holds its place (and counts
// against the capacity) until the line has taken the ones before it. A host that does
// not poll within the time-out is no longer waited for. Times in ms of the shared clock.
class PollQueue {
public:
    // overflowNotice: queued once when responses are lost to a full queue, until the
    // queue has run empty again.
    explicit PollQueue(std::vector<std::uint8_t> overflowNotice) : m_overflowNotice(std::move(overflowNotice)) {}

    void setCapacity(std::size_t n) { m_capacity = n; }
    void setPollTimeoutMs(std::int64_t ms) { m_pollTimeoutMs = ms; }

    // False when the queue is full: the response is lost (and the notice queued once).
    bool push(std::vector<std::uint8_t> response);
    bool empty() const { return m_queue.empty(); }
    std::size_t size() const { return m_queue.size(); }

    // Whether a response went out and the host's poll has not come yet.
    bool awaitingPoll() const { return m_awaitingPoll; }
    // The next response goes out at nowMs: from then on the host's poll is awaited.
    std::vector<std::uint8_t> takeNext(std::int64_t nowMs);

    // A poll came. With nothing queued the configurator stops waiting and false comes
    // back; otherwise every queued response belongs to its answer and the first one is
    // taken into first.
    bool answerPoll(std::int64_t nowMs, std::vector<std::uint8_t>& first);
    // Whether a response of the last poll's answer is still to go; takeAnswerPart takes it.
    bool answerPending() const { return m_answerLeft > 0 && !m_queue.empty(); }
    std::vector<std::uint8_t> takeAnswerPart(std::int64_t nowMs);

    // True once when the host has let the time-out pass at nowMs with no answer under
    // way: the configurator no longer waits for its poll.
    bool pollTimedOut(std::int64_t nowMs);

    // Everything queued is lost, and nothing is awaited (the bootloader took over, or the
    // device vanished).
    void clear();

private:
    std::vector<std::uint8_t> m_overflowNotice;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::size_t m_capacity = 256;
    std::int64_t m_pollTimeoutMs = 100;
    bool m_awaitingPoll = false;
    std::int64_t m_awaitingSinceMs = 0;
    std::size_t m_answerLeft = 0; // responses of the last poll's answer not yet sent
    bool m_overflowReported = false;
};

} // namespace lumo::sim
