/*
 * Simulates the configurator at the far end of the host's cable, working only in calls against a
 * shared clock. Bytes written by the host get arrival times on a timed line. Each byte then goes
 * to the bootloader, to the bootloader's listening window after a ping, or to the application's
 * packet parser. Direct answers to host packets go through answer(), which applies any pending
 * fault. Virtual-bus and replayed messages go through forward()/playReplay() into enqueue() and
 * the PollQueue handshake, and every byte for the host leaves through the OutputLine with a
 * timestamp. advance() must run before host-side work so that windows, bus traffic, replay and
 * poll answers are brought up to the clock's present.
 */
#include "sim/SimulatedConfigurator.h"

#include "bus/BusMessage.h"
#include "sim/VirtualDevices.h"

#include <algorithm>
#include <cmath>

namespace lumo::sim {

namespace {
// Host packet codes the configurator knows (the program's side names them in
// link/HostProtocol.h; the device keeps its own list, as firmware would).
enum : std::uint8_t {
    inPing = 0,
    inWaitDone = 3,
    inFirmwareDate = 4,
    inSetDevId = 5,
    inPoll = 8,
    inMode = 9,
    inSend = 17,
    inComparator = 18,
    inReadData = 20,
    inLineLevels = 22,
    inSearch = 25,
};
// Response codes; outReset is both the answer to a ping and the start notice after the bootloader.
enum : std::uint8_t {
    outUnknown = 0,
    outAck = 1,
    outBusMessage = 5,
    outNothingMore = 6,
    outBufferFull = 7,
    outFirmwareDate = 10,
    outData = 15,
    outLineLevels = 16,
    outCollision = 17,
    outTimeDelta = 26,
    outSearch = 27,
    outReset = 255,
};
// One step of a line-level byte, so a level byte of 102 stands for 102 x 0.1171875 = 11.95 V.
constexpr double kVoltsPerLevelStep = 0.1171875;
constexpr std::size_t kMemoryV1 = 32768;
constexpr std::size_t kMemoryV2 = 65536;
} // namespace

// The bootloader sends its replies through the same timed line as the application. The queue is
// given response 7 as the notice it queues once on overflow.
SimulatedConfigurator::SimulatedConfigurator(base::Clock& clock, SimModel model)
    : m_clock(clock), m_boot([this](const Bytes& bytes, std::int64_t atUs) { sendToHost(bytes, atUs); }),
      m_queue(Bytes{outBufferFull})
{
    setModel(model);
    // Default settings byte, which packet 18 with level 200 and divider 1 would also produce.
    m_data[2] = 0x39;
    m_lastForwardMs = -1;
}

SimulatedConfigurator::~SimulatedConfigurator() = default;

void SimulatedConfigurator::setModel(SimModel model)
{
    m_model = model;
    switch (model) {
    case SimModel::ConfiguratorV2:
        m_description = kDescriptionV2;
        m_boot.setMemorySize(kMemoryV2);
        m_boot.setType("Lumo configurator v.2");
        break;
    case SimModel::ConfiguratorV1:
        m_description = kDescriptionV1;
        m_boot.setMemorySize(kMemoryV1);
        m_boot.setType("Lumo configurator v.1");
        break;
    // The reader has no bootloader memory and an empty type text.
    case SimModel::RfidReader:
        m_description = kDescriptionRfid;
        m_boot.setMemorySize(0);
        m_boot.setType({});
        break;
    }
}

void SimulatedConfigurator::setFirmwareDate(std::uint8_t yearByte, std::uint8_t month, std::uint8_t day)
{
    m_date[0] = yearByte;
    m_date[1] = month;
    m_date[2] = day;
}

void SimulatedConfigurator::setLineLevels(std::uint8_t first, std::uint8_t second, std::uint8_t third)
{
    m_lineLevels[0] = first;
    m_lineLevels[1] = second;
    m_lineLevels[2] = third;
}

// Rounds to the nearest level step and clamps to a byte. For example, 12 V gives round(102.4) =
// 102 and 6 V gives round(51.2) = 51, which are the default levels.
void SimulatedConfigurator::setLineVoltage(double volts)
{
    auto toByte = [](double v) {
        const double b = std::round(v / kVoltsPerLevelStep);
        return static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
    };
    setLineLevels(toByte(volts), toByte(volts / 2), 0);
}

bool SimulatedConfigurator::debugMode() const { return m_modeByte == bus::kDebugGuardByte; }

// Converts the high-resolution counter to microseconds, falling back to the millisecond tick when
// the counter cannot be read.
std::int64_t SimulatedConfigurator::nowUs()
{
    std::int64_t count = 0;
    if (m_clock.queryCounter(count)) {
        const std::int64_t freq = m_clock.counterFrequency();
        if (freq == 1'000'000)
            return count;
        // A frequency that is a whole multiple of 1 MHz divides exactly; for example, 10 MHz gives
        // count / 10.
        if (freq > 1'000'000 && freq % 1'000'000 == 0)
            return count / (freq / 1'000'000);
        // Splits the count into whole seconds and a remainder so that count x 1 000 000 is never
        // formed, which could overflow for a long-running counter. For example, freq 32768 and
        // count 98304 give 3 x 1e6 + 0 = 3 000 000.
        return count / freq * 1'000'000 + count % freq * 1'000'000 / freq;
    }
    return m_clock.tickMs() * 1000;
}

void SimulatedConfigurator::clearRecords()
{
    m_hostPackets.clear();
    m_hostBytes.clear();
    m_sentMessages.clear();
}

// ---- Host side -------------------------------------------------------------------------

void SimulatedConfigurator::advance()
{
    // A nested call returns at once, so only one pass brings the simulation up to date at a time.
    if (m_inAdvance)
        return;
    m_inAdvance = true;
    const std::int64_t now = nowUs();
    // The window is closed at its own closing time, not at now, so the ping's 255 carries the
    // moment it would really have been sent.
    if (m_bootWindow.isOpen() && now >= m_bootWindow.closesAtUs())
        closeBootWindow(m_bootWindow.closesAtUs());
    // Poll-answer parts the line has room for go out before new bus traffic is queued behind them.
    // The second call sends the parts freed while bus and replay ran.
    sendPollAnswer(now);
    m_bus.run(now / 1000, [this](const Bytes& message, std::int64_t atMs) {
        if (m_present)
            forward(message, atMs);
    });
    playReplay(now);
    sendPollAnswer(now);
    // The host never asked for more: the configurator stops waiting for it.
    if (m_present && m_queue.pollTimedOut(now / 1000) && !m_queue.empty() && !m_bootWindow.isOpen())
        sendToHost(takeNextQueued(), now);
    m_inAdvance = false;
}

void SimulatedConfigurator::hostWrite(const std::uint8_t* bytes, std::size_t n)
{
    // The simulation is caught up first, so earlier events come before these bytes. Bytes written
    // while unplugged are neither recorded nor parsed.
    advance();
    if (!m_present)
        return;
    const std::int64_t now = nowUs();
    const std::int64_t perByte = m_line.byteUs();
    // Bytes queue behind the host's previous write. For example, with 174 us a byte, now 1000 and
    // the line free at 0, the bytes arrive at 1174, 1348 and so on.
    std::int64_t arrival = std::max(now, m_hostLineFreeUs);
    for (std::size_t i = 0; i < n; ++i) {
        arrival += perByte;
        if (m_recording)
            m_hostBytes.push_back(bytes[i]);
        takeHostByte(bytes[i], arrival);
    }
    m_hostLineFreeUs = arrival;
}

void SimulatedConfigurator::takeHostByte(std::uint8_t byte, std::int64_t atUs)
{
    // The order matters: the bootloader takes everything, then a starting application loses bytes,
    // then the boot window may claim the wake-up word, and only then is the packet parser reached.
    if (m_boot.active()) {
        // A false return from feed marks the bootloader's end, after which the application
        // restarts.
        if (!m_boot.feed(byte, atUs))
            startApplication(atUs);
        return;
    }
    if (m_startingUntilUs >= 0) {
        if (atUs < m_startingUntilUs)
            return; // nothing listens yet
        m_startingUntilUs = -1;
    }
    if (m_bootWindow.isOpen()) {
        switch (m_bootWindow.hear(byte, atUs)) {
        case BootWindow::Heard::WordByte:
            return;
        case BootWindow::Heard::Word:
            enterBootloader(atUs);
            return;
        // Any other byte ends the window. The ping is answered first, and this byte still goes on
        // to the application.
        case BootWindow::Heard::Other:
            closeBootWindow(atUs);
            break;
        }
    }
    applicationByte(byte, atUs);
}

void SimulatedConfigurator::applicationByte(std::uint8_t byte, std::int64_t atUs)
{
    // The wake-up word (it cannot start a packet: no packet code is a printable
    // character) is skipped whole.
    const auto& word = bus::kBootloaderWakeWord;
    // The word is matched only between packets, so packet contents that happen to equal it are not
    // skipped.
    if (m_inPacket.empty() && byte == word[m_appWakeMatched]) {
        if (++m_appWakeMatched == word.size())
            m_appWakeMatched = 0;
        return;
    }
    // The partly matched word bytes are put back in order as the start of a packet, followed by
    // this byte.
    if (m_appWakeMatched > 0) {
        // Not the word after all: those bytes began a packet.
        m_inPacket.assign(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(m_appWakeMatched));
        m_appWakeMatched = 0;
    }
    m_inPacket.push_back(byte);
    if (m_inPacket.size() < 2)
        return;
    // A length byte below 2 cannot be: the two header bytes count as the packet.
    const std::size_t length = std::max<std::size_t>(m_inPacket[1], 2);
    if (m_inPacket.size() >= length) {
        Bytes packet;
        packet.swap(m_inPacket);
        handlePacket(packet, atUs);
    }
}

void SimulatedConfigurator::closeBootWindow(std::int64_t atUs)
{
    m_bootWindow.close();
    // Goes through answer(), so a fault queued for the ping applies to this 255.
    answer(inPing, {outReset}, atUs);
    // Traffic held back while the window was open is released now, unless a poll is already owed.
    if (!m_queue.awaitingPoll() && !m_queue.empty())
        sendToHost(takeNextQueued(), atUs);
}

void SimulatedConfigurator::enterBootloader(std::int64_t atUs)
{
    m_bootWindow.close();
    // The application's state is gone with it.
    m_inPacket.clear();
    // A half-received packet or partial word would otherwise be misread after the bootloader hands
    // back.
    m_appWakeMatched = 0;
    m_queue.clear();
    m_boot.enter(atUs);
}

void SimulatedConfigurator::startApplication(std::int64_t atUs)
{
    m_devId = 254;
    m_modeByte = bus::kDebugGuardByte;
    m_lastForwardMs = -1;
    // With no restart delay, no starting period is set and the 255 goes out at the end byte's own
    // time.
    m_startingUntilUs = m_restartUs > 0 ? atUs + m_restartUs : -1;
    sendToHost({outReset}, atUs + m_restartUs);
}

std::size_t SimulatedConfigurator::hostAvailable()
{
    advance();
    return m_line.available(nowUs());
}

std::int64_t SimulatedConfigurator::hostReadableInUs(std::size_t count)
{
    advance();
    // A count of 0 is treated as 1. The result is -1 when the line has not that many bytes on
    // their way, and never negative otherwise.
    const std::int64_t at = m_line.readableAtUs(std::max<std::size_t>(count, 1));
    return at < 0 ? -1 : std::max<std::int64_t>(0, at - nowUs());
}

std::size_t SimulatedConfigurator::hostRead(std::uint8_t* destination, std::size_t max)
{
    advance();
    return m_line.read(destination, max, nowUs());
}

std::size_t SimulatedConfigurator::hostTxPending()
{
    const std::int64_t perByte = m_line.byteUs();
    if (perByte == 0)
        return 0;
    const std::int64_t left = m_hostLineFreeUs - nowUs();
    // Rounds up to whole bytes still on the wire. For example, 300 us left at 174 us a byte gives
    // (300 + 173) / 174 = 2.
    return left <= 0 ? 0 : static_cast<std::size_t>((left + perByte - 1) / perByte);
}

void SimulatedConfigurator::purgeToHost()
{
    // The replay is told before the line is purged.
    if (m_replay && m_present)
        m_replay->hostPurged(nowUs());
    m_line.purge(nowUs());
}

void SimulatedConfigurator::purgeFromHost()
{
    m_inPacket.clear();
    m_appWakeMatched = 0;
}

void SimulatedConfigurator::unplug()
{
    m_present = false;
    m_line.drop();
    m_queue.clear();
    m_inPacket.clear();
    m_faults.clear();
    m_appWakeMatched = 0;
    m_bootWindow.close();
    m_startingUntilUs = -1;
    m_boot.reset();
}

void SimulatedConfigurator::replug()
{
    // A replug while present changes nothing, and in particular does not advance the epoch.
    if (m_present)
        return;
    m_present = true;
    // Handles opened before this replug can compare against the epoch to see they are stale.
    ++m_plugEpoch;
    m_devId = bus::kDefaultDevId;
    m_modeByte = bus::kDebugGuardByte;
    m_hostLineFreeUs = 0;
    m_line.resetTiming();
    m_lastForwardMs = -1;
}

// ---- Output ----------------------------------------------------------------------------

void SimulatedConfigurator::sendToHost(const Bytes& bytes, std::int64_t atUs)
{
    if (!m_present || bytes.empty())
        return;
    m_line.send(bytes, atUs);
}

void SimulatedConfigurator::answer(int packetCode, Bytes bytes, std::int64_t atUs)
{
    // Only the first fault queued for this code or for any packet is used, and it is used once.
    auto it = std::find_if(m_faults.begin(), m_faults.end(), [packetCode](const PendingFault& f) {
        return f.packetCode == kAnyPacket || f.packetCode == packetCode;
    });
    if (it != m_faults.end()) {
        const Fault f = it->fault;
        m_faults.erase(it);
        // When applyFault returns false, the answer is not sent at all.
        if (!applyFault(f, bytes, atUs))
            return;
    }
    sendToHost(bytes, atUs);
}

Bytes SimulatedConfigurator::takeNextQueued() { return m_queue.takeNext(nowUs() / 1000); }

void SimulatedConfigurator::sendPollAnswer(std::int64_t atUs)
{
    // Each response leaves the queue when the line has finished the one before it, as
    // if it had been sent then; until then it holds its place in the queue.
    while (m_queue.answerPending() && m_line.freeAtUs() <= atUs)
        sendToHost(m_queue.takeAnswerPart(nowUs() / 1000), m_line.freeAtUs());
}

void SimulatedConfigurator::enqueue(Bytes response, std::int64_t atUs)
{
    // The bootloader forwards no bus traffic, nor does an application still starting.
    if (!m_present || m_boot.active() || (m_startingUntilUs >= 0 && (atUs < 0 ? nowUs() : atUs) < m_startingUntilUs))
        return;
    // Overflow: the response is lost; the host hears about it once.
    if (!m_queue.push(std::move(response)))
        return;
    // While the bootloader listens after a ping, nothing else goes out.
    if (!m_queue.awaitingPoll() && !m_bootWindow.isOpen())
        sendToHost(takeNextQueued(), atUs < 0 ? nowUs() : atUs);
}

bool SimulatedConfigurator::forwards(const Bytes& message) const
{
    if (m_model == SimModel::RfidReader)
        return false;
    // Outside debug mode, only messages long enough to have the addressee byte and addressed to
    // this DevID are forwarded.
    return debugMode() || (message.size() > bus::posKomu && message[bus::posKomu] == m_devId);
}

void SimulatedConfigurator::playReplay(std::int64_t nowUs)
{
    if (!m_replay || !m_present)
        return;
    CaptureReplay::Item item;
    while (m_replay->next(nowUs, item)) {
        if (!forwards(item.message))
            continue;
        Bytes response;
        // The replay uses its recorded hardware delta whenever it has one, regardless of the
        // time-report setting. The delta is little-endian, so 300 becomes 0x2C, 0x01.
        if (item.hwDelta >= 0)
            response = {outTimeDelta, static_cast<std::uint8_t>(item.hwDelta & 0xFF),
                         static_cast<std::uint8_t>((item.hwDelta >> 8) & 0xFF)};
        response.push_back(outBusMessage);
        response.insert(response.end(), item.message.begin(), item.message.end());
        enqueue(std::move(response), item.atUs);
    }
}

void SimulatedConfigurator::forward(const Bytes& message, std::int64_t atMs)
{
    if (!forwards(message))
        return;
    Bytes item;
    if (m_timeReports) {
        // The first message after power-on or a restart reports 0. Otherwise the gap is clamped to
        // 0..0xFFFF; for example, 1000 ms then 1250 ms gives 250, sent as 0xFA, 0x00.
        const std::int64_t delta = m_lastForwardMs < 0 ? 0 : std::clamp<std::int64_t>(atMs - m_lastForwardMs, 0, 0xFFFF);
        item = {outTimeDelta, static_cast<std::uint8_t>(delta & 0xFF), static_cast<std::uint8_t>(delta >> 8)};
    }
    // This is updated even with reports off, so switching them on later measures from the last
    // forwarded message.
    m_lastForwardMs = atMs;
    item.push_back(outBusMessage);
    item.insert(item.end(), message.begin(), message.end());
    enqueue(std::move(item));
}

// ---- Packets ---------------------------------------------------------------------------

void SimulatedConfigurator::handlePacket(const Bytes& packet, std::int64_t atUs)
{
    // Packets are recorded before the model check, so the RFID reader still records what it
    // ignores.
    if (m_recording)
        m_hostPackets.push_back(packet);
    if (m_model == SimModel::RfidReader)
        return;
    const std::uint8_t code = packet[0];
    // Anything but a poll, a wait-done or a send belongs to connecting, not receiving.
    if (m_replay && code != inPoll && code != inWaitDone && code != inSend)
        m_replay->hostRequest(atUs);
    // Bytes past the end of a short packet read as 0.
    auto arg = [&packet](std::size_t i) -> std::uint8_t { return i < packet.size() ? packet[i] : 0; };
    const bool hasAnalogue = m_model == SimModel::ConfiguratorV2;

    switch (code) {
    case inPing:
        // Without a bootloader or with a zero-length window, the ping is answered at once.
        if (m_bootloaderPresent && m_bootWindow.lengthUs() > 0) {
            m_bootWindow.open(atUs);
        } else {
            answer(code, {outReset}, atUs);
        }
        break;
    case inWaitDone:
        break;
    case inFirmwareDate:
        answer(code, {outFirmwareDate, m_date[0], m_date[1], m_date[2]}, atUs);
        break;
    case inSetDevId:
        // A DevID outside 1..254 leaves the old one in place, but the packet is still
        // acknowledged.
        if (arg(2) >= 1 && arg(2) <= 254)
            m_devId = arg(2);
        answer(code, {outAck}, atUs);
        break;
    case inPoll: {
        Bytes first;
        // A poll with nothing queued gets 6, and the next traffic then goes out unasked again.
        if (!m_queue.answerPoll(nowUs() / 1000, first)) {
            answer(code, {outNothingMore}, atUs);
        } else {
            // The first response carries the answer's faults; the rest follow it.
            answer(code, std::move(first), atUs);
            sendPollAnswer(nowUs());
        }
        break;
    }
    case inMode:
        m_modeByte = arg(2);
        answer(code, {outAck}, atUs);
        break;
    case inSend:
        // The message starts at byte 4, after the two header bytes and two more that are not used.
        // A packet of four bytes or fewer sends nothing.
        if (packet.size() > 4) {
            Bytes message(packet.begin() + 4, packet.end());
            if (m_recording)
                m_sentMessages.push_back(message);
            m_bus.sendFromHost(std::move(message), atUs / 1000);
        }
        break;
    case inComparator:
        if (!hasAnalogue) {
            answer(code, {outUnknown}, atUs);
            break;
        }
        // Level byte = volts x 256 / 5; the comparator code counts 0.15625 V steps.
        m_data[2] = static_cast<std::uint8_t>((m_data[2] & 0x80) | ((arg(2) >> 3) & 0x1F) | ((arg(3) & 0x03) << 5));
        answer(code, {outAck}, atUs);
        break;
    case inReadData: {
        const std::uint8_t address = arg(2);
        // The count byte of the answer holds count + 1, so 254 bytes is the most.
        const std::uint8_t count = std::min<std::uint8_t>(arg(3), 254);
        Bytes out{outData, static_cast<std::uint8_t>(count + 1), address};
        for (unsigned i = 0; i < count; ++i)
            out.push_back(m_data[(address + i) & 0xFF]);
        answer(code, std::move(out), atUs);
        break;
    }
    case inLineLevels:
        if (hasAnalogue)
            answer(code, {outLineLevels, m_lineLevels[0], m_lineLevels[1], m_lineLevels[2]}, atUs);
        else
            answer(code, {outUnknown}, atUs);
        break;
    case inSearch: {
        // One progress report per device found in the range, then the end of the range.
        std::vector<std::uint8_t> found;
        for (const auto& d : m_bus.devices())
            if (d->address() >= arg(2) && d->address() <= arg(3))
                found.push_back(d->address());
        std::sort(found.begin(), found.end());
        for (std::uint8_t a : found)
            enqueue({outSearch, a, 1});
        enqueue({outSearch, arg(3), 0});
        break;
    }
    default:
        answer(code, {outUnknown}, atUs);
        break;
    }
}

// ---- Scripting -------------------------------------------------------------------------

void SimulatedConfigurator::injectHostBytes(const Bytes& bytes) { sendToHost(bytes, nowUs()); }

void SimulatedConfigurator::pushBusMessage(const Bytes& message)
{
    // The message is sent on the bus at the current millisecond, and the advance() call that
    // follows forwards it.
    m_bus.transmit(message, nowUs() / 1000);
    advance();
}

void SimulatedConfigurator::queueResponse(const Bytes& response) { enqueue(response); }

void SimulatedConfigurator::injectCollision(const Bytes& report)
{
    // The report length is capped at 255, and only that many bytes are copied.
    Bytes item{outCollision, static_cast<std::uint8_t>(std::min<std::size_t>(report.size(), 255))};
    item.insert(item.end(), report.begin(), report.begin() + item[1]);
    enqueue(std::move(item));
}

void SimulatedConfigurator::injectBufferFull() { enqueue({outBufferFull}); }

void SimulatedConfigurator::injectUnknownCode(std::uint8_t code) { sendToHost({code}, nowUs()); }

void SimulatedConfigurator::failNext(const Fault& fault, int packetCode) { m_faults.push_back({fault, packetCode}); }

// ---- Virtual bus -----------------------------------------------------------------------

void SimulatedConfigurator::addStandardDevices()
{
    // Each address is named once, so a device given another's address refers to the same device
    // added here.
    constexpr std::uint8_t thermostat = 0x21, sensor = 0x23, relay = 0x30, dimmer = 0x35, panel = 0x40,
                           configurable = 0x42, controller = 0x60;
    addDevice(std::make_unique<ThermostatDevice>(thermostat, 2000, 0, relay));
    addDevice(std::make_unique<HumiditySensorDevice>(sensor));
    addDevice(std::make_unique<RelayDevice>(relay));
    addDevice(std::make_unique<DimmerDevice>(dimmer));
    addDevice(std::make_unique<ButtonPanelDevice>(panel, relay, dimmer, thermostat));
    addDevice(std::make_unique<ConfigDevice>(configurable));
    addDevice(std::make_unique<ControllerDevice>(controller, configurable, sensor, dimmer));
}

} // namespace lumo::sim
