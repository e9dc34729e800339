/*
 * Keeps queued responses and tracks the poll handshake. takeNext marks a poll as awaited, and
 * answerPoll fixes how many queued responses its answer spans. takeAnswerPart then hands out the
 * rest one by one. pollTimedOut gives up the wait only while no part of an answer is still due.
 */
#include "sim/PollQueue.h"

namespace lumo::sim {

bool PollQueue::push(std::vector<std::uint8_t> response)
{
    // When the queue is full, only the first lost response adds the notice, which can put the
    // queue one past capacity; the flag resets once takeNext empties the queue.
    if (m_queue.size() >= m_capacity) {
        if (!m_overflowReported) {
            m_overflowReported = true;
            m_queue.push_back(m_overflowNotice);
        }
        return false;
    }
    m_queue.push_back(std::move(response));
    return true;
}

std::vector<std::uint8_t> PollQueue::takeNext(std::int64_t nowMs)
{
    std::vector<std::uint8_t> item = std::move(m_queue.front());
    m_queue.pop_front();
    if (m_queue.empty())
        m_overflowReported = false;
    m_awaitingPoll = true;
    m_awaitingSinceMs = nowMs;
    return item;
}

bool PollQueue::answerPoll(std::int64_t nowMs, std::vector<std::uint8_t>& first)
{
    if (m_queue.empty()) {
        m_awaitingPoll = false;
        return false;
    }
    // Counts only the parts after the first that are queued now; responses pushed later are not
    // part of this answer.
    m_answerLeft = m_queue.size() - 1;
    first = takeNext(nowMs);
    return true;
}

std::vector<std::uint8_t> PollQueue::takeAnswerPart(std::int64_t nowMs)
{
    --m_answerLeft;
    std::vector<std::uint8_t> item = takeNext(nowMs);
    if (m_queue.empty())
        m_answerLeft = 0;
    return item;
}

bool PollQueue::pollTimedOut(std::int64_t nowMs)
{
    if (!m_awaitingPoll || answerPending() || nowMs - m_awaitingSinceMs < m_pollTimeoutMs)
        return false;
    m_awaitingPoll = false;
    return true;
}

void PollQueue::clear()
{
    m_queue.clear();
    m_awaitingPoll = false;
    m_answerLeft = 0;
    m_overflowReported = false;
}

} // namespace lumo::sim
