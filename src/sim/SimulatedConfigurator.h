#pragma once
#include "base/Clock.h"
#include "bus/DeviceConstants.h"
#include "sim/BootWindow.h"
#include "sim/BusScheduler.h"
#include "sim/CaptureReplay.h"
#include "sim/OutputLine.h"
#include "sim/PollQueue.h"
#include "sim/SimBootloader.h"
#include "sim/SimFault.h"
#include "sim/VirtualBusDevice.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumo::sim {

enum class SimModel {
    ConfiguratorV2, // "Lumo configurator v2": the whole protocol, analogue input included
    ConfiguratorV1, // "Lumo configurator v1": no analogue input (packets 18 and 22 answer 0)
    RfidReader,     // "USB RFID Reader": answers no packet
};
inline constexpr const char* kDescriptionV2 = "Lumo configurator v2";
inline constexpr const char* kDescriptionV1 = "Lumo configurator v1";
inline constexpr const char* kDescriptionRfid = "USB RFID Reader";

constexpr int kAnyPacket = -1;

// The device at the other end of the cable: parses host packets from the byte stream the
// host writes and answers them as a configurator's firmware does; forwards the traffic of
// its virtual bus (response 5 + message, optionally preceded by a 26 time report).
//
// Flow of bus traffic: when the host owes no poll, the next queued response goes out at
// once, unasked; after that the configurator waits for packet [8, 2] and answers each one
// with every response queued at that moment, back to back, or with 6 when nothing is
// queued (then the next traffic goes out unasked again). A response stays in the queue
// (and counts against its capacity) until the line has taken the ones before it. If the
// host does not poll within pollTimeoutMs (say, it purged the answer), the configurator
// stops waiting.
//
// Bootloader: a ping [0, 2] is answered (255) only after the bootloader has listened for
// its wake-up word for bootWindowMs (no bus traffic goes out meanwhile); when the word's first byte comes within that time and
// the rest follows, the bootloader takes over instead (answers 0x01, no 255) and takes
// raw commands (SimBootloader) until its end byte, when the application starts afresh
// (DevID and mode as at power-on) and says so with 255. A configurator without a
// bootloader answers the ping at once. The application ignores a wake-up word that
// reaches it.
//
// Time is the shared clock's: nothing happens between calls; every host-side call first
// brings the simulation up to the clock's present (advance()).
//
// Its parts: the line to the host (OutputLine), the response queue with the poll
// handshake (PollQueue), the bootloader's listening after a ping (BootWindow) and the
// virtual bus (BusScheduler); this class parses the host's packets and answers them.
class SimulatedConfigurator {
public:
    explicit SimulatedConfigurator(base::Clock& clock, SimModel model = SimModel::ConfiguratorV2);
    ~SimulatedConfigurator();

    // ---- Identity and contents ---------------------------------------------------------
    // Also sets the description of the model.
    void setModel(SimModel model);
    SimModel model() const { return m_model; }
    const std::string& description() const { return m_description; }
    void setDescription(std::string text) { m_description = std::move(text); }

    // Answer of packet 4 (response 10): year - 2000, month, day. Default 13.4.2021.
    void setFirmwareDate(std::uint8_t yearByte, std::uint8_t month, std::uint8_t day);
    // Data byte 2 (read by packet 20): bits 0-4 comparator code, 5-6 divider code.
    // Packet 18 rewrites it. Default 0x39 (3.90625 V, 50 %), which suits the default line.
    void setSettingsByte(std::uint8_t value) { m_data[2] = value; }
    std::uint8_t settingsByte() const { return m_data[2]; }
    void setDataByte(std::uint8_t address, std::uint8_t value) { m_data[address] = value; }
    std::uint8_t dataByte(std::uint8_t address) const { return m_data[address]; }
    // Raw bytes of response 16 (each level = byte x 0.1171875 V).
    void setLineLevels(std::uint8_t first, std::uint8_t second, std::uint8_t third);
    // A line of this voltage: first level = the voltage, second half of it, third 0.
    void setLineVoltage(double volts);

    std::uint8_t devId() const { return m_devId; }         // set by packet 5, default 254
    std::uint8_t modeByte() const { return m_modeByte; }   // set by packet 9
    bool debugMode() const;                                // forwards all traffic
    // When on, every forwarded bus message is preceded by a 26 report with the ms since
    // the previous one (at most 0xFFFF).
    void setTimeReports(bool on) { m_timeReports = on; }
    // 0: bytes move instantly (default). Otherwise each byte takes 10 bits of line time
    // in both directions (57 600 Bd: about 174 us a byte).
    void setLineRate(std::uint32_t baud) { m_line.setBaud(baud); }
    void setPollTimeoutMs(std::int64_t ms) { m_queue.setPollTimeoutMs(ms); }
    // Queued responses beyond this are dropped and a response 7 is queued once.
    void setQueueCapacity(std::size_t n) { m_queue.setCapacity(n); }

    // ---- Bootloader ----------------------------------------------------------------------
    // Program memory (32 KiB for v1, 64 KiB for v2), type text ("Lumo configurator v.1" /
    // "v.2" by model), faults of its replies, the completed-update hook.
    SimBootloader& bootloader() { return m_boot; }
    const SimBootloader& bootloader() const { return m_boot; }
    // Without a bootloader the ping is answered at once and no update is possible.
    void setBootloaderPresent(bool present) { m_bootloaderPresent = present; }
    // How long after a ping the bootloader listens for its wake-up word (default 5 ms).
    void setBootWindowMs(std::int64_t ms) { m_bootWindow.setLengthUs(ms * 1000); }
    std::int64_t bootWindowMs() const { return m_bootWindow.lengthUs() / 1000; }
    // How long the application takes to start after the bootloader's end byte (default
    // 0): host bytes that arrive meanwhile are lost, no traffic goes out, and the start
    // notice 255 comes at its end.
    void setRestartMs(std::int64_t ms) { m_restartUs = ms * 1000; }
    // Spoils one reply of the bootloader (see SimBootloader::failReply).
    void failNextBoot(BootReply reply, const Fault& fault, int skip = 0) { m_boot.failReply(reply, fault, skip); }

    // ---- Host side (the driver or the pseudo-terminal) -------------------------------
    void advance();
    void hostWrite(const std::uint8_t* bytes, std::size_t n);
    std::size_t hostAvailable();                       // bytes the host can read now
    // Microseconds until count bytes (count >= 1) for the host are readable (0: they are
    // now), -1 when fewer are on their way. Answers still to be made (a poll's, a bus
    // device's) are not foreseen: whoever waits on it looks again every millisecond.
    std::int64_t hostReadableInUs(std::size_t count = 1);
    std::size_t hostRead(std::uint8_t* destination, std::size_t max);
    std::size_t hostTxPending();                       // host bytes still on the wire
    void purgeToHost();                                // drops readable bytes
    void purgeFromHost();                              // drops a half-received packet
    bool present() const { return m_present; }
    // Vanish: the device is gone from the list and every call on it fails; its queues are
    // lost. Replug brings it back in its power-on state for the link (fresh queues).
    void unplug();
    void replug();

    // ---- Scripting -------------------------------------------------------------------
    // Raw bytes into the host-bound stream, now, past every queue.
    void injectHostBytes(const Bytes& bytes);
    // A message heard on the bus now (also seen by the virtual devices when valid).
    void pushBusMessage(const Bytes& message);
    // A whole response into the flow-controlled queue (goes out like bus traffic).
    void queueResponse(const Bytes& response);
    void injectCollision(const Bytes& report);   // queues [17, n, report...]
    void injectBufferFull();                     // queues [7]
    void injectUnknownCode(std::uint8_t code);   // raw, now
    // Spoils the answer to the next host packet with this code (or any).
    void failNext(const Fault& fault, int packetCode = kAnyPacket);
    std::size_t queuedResponses() const { return m_queue.size(); }

    // ---- Records -----------------------------------------------------------------------
    const std::vector<Bytes>& hostPackets() const { return m_hostPackets; } // whole packets
    const Bytes& hostBytes() const { return m_hostBytes; }                   // every byte
    const std::vector<Bytes>& sentMessages() const { return m_sentMessages; } // via packet 17
    void clearRecords();
    // Records are kept while on (default); a long-running program turns them off.
    void setRecording(bool on) { m_recording = on; }
    // Counts replugs: a handle opened in an earlier plug epoch is dead.
    std::uint32_t plugEpoch() const { return m_plugEpoch; }

    // ---- Virtual bus ----------------------------------------------------------------
    VirtualBusDevice& addDevice(std::unique_ptr<VirtualBusDevice> device) { return m_bus.addDevice(std::move(device)); }
    // A small installation: a thermostat (0x21) switching a relay (0x30), a humidity
    // sensor (0x23), a dimmer (0x35), a button panel (0x40), a configurable device (0x42)
    // and the central unit (0x60) that reads it. Together a few messages a second of
    // most kinds, with bursts; the same every run. They first speak from about 450 ms
    // after they first see the clock, so what they say is not lost to the purge with
    // which receiving starts after connecting.
    void addStandardDevices();
    const std::vector<std::unique_ptr<VirtualBusDevice>>& devices() const { return m_bus.devices(); }

    // ---- Replay ---------------------------------------------------------------------
    // A recorded capture's bus messages, forwarded like the bus's own traffic (subject to
    // the mode, each after its recorded time report); see CaptureReplay for when it starts.
    void setReplay(std::unique_ptr<CaptureReplay> replay) { m_replay = std::move(replay); }
    const CaptureReplay* replay() const { return m_replay.get(); }

private:
    struct PendingFault {
        Fault fault;
        int packetCode;
    };

    std::int64_t nowUs();
    void handlePacket(const Bytes& packet, std::int64_t atUs);
    // One host byte arriving at atUs: to the bootloader, its wake-up word or the packets.
    void takeHostByte(std::uint8_t byte, std::int64_t atUs);
    void applicationByte(std::uint8_t byte, std::int64_t atUs);
    // The bootloader stops listening: the application answers the ping that opened it.
    void closeBootWindow(std::int64_t atUs);
    void enterBootloader(std::int64_t atUs);
    // After the bootloader: power-on state for the link, then the 255 start notice.
    void startApplication(std::int64_t atUs);
    void answer(int packetCode, Bytes bytes, std::int64_t atUs);
    void sendToHost(const Bytes& bytes, std::int64_t atUs);
    // atUs: when the response is ready (-1: now).
    void enqueue(Bytes response, std::int64_t atUs = -1);
    Bytes takeNextQueued();
    void forward(const Bytes& message, std::int64_t atMs);
    bool forwards(const Bytes& message) const;
    void playReplay(std::int64_t nowUs);
    // Sends the responses of the last poll's answer that the line has room for by now.
    void sendPollAnswer(std::int64_t atUs);

    base::Clock& m_clock;
    SimModel m_model = SimModel::ConfiguratorV2;
    std::string m_description;
    std::uint8_t m_date[3] = {21, 4, 13};
    std::uint8_t m_data[256] = {};
    std::uint8_t m_lineLevels[3] = {102, 51, 0};
    std::uint8_t m_devId = bus::kDefaultDevId;
    std::uint8_t m_modeByte = bus::kDebugGuardByte; // powers up forwarding everything
    bool m_timeReports = false;
    bool m_present = true;

    Bytes m_inPacket;                // host bytes of a packet not yet complete
    std::size_t m_appWakeMatched = 0; // wake-up word bytes the application is skipping
    SimBootloader m_boot;
    bool m_bootloaderPresent = true;
    BootWindow m_bootWindow;
    std::int64_t m_restartUs = 0;
    std::int64_t m_startingUntilUs = -1; // the application is starting until then
    std::int64_t m_hostLineFreeUs = 0;   // when the host's bytes so far have arrived
    OutputLine m_line;
    PollQueue m_queue;
    std::int64_t m_lastForwardMs = -1;
    std::vector<PendingFault> m_faults;
    BusScheduler m_bus;
    std::unique_ptr<CaptureReplay> m_replay;
    bool m_inAdvance = false;
    bool m_recording = true;
    std::uint32_t m_plugEpoch = 0;

    std::vector<Bytes> m_hostPackets;
    Bytes m_hostBytes;
    std::vector<Bytes> m_sentMessages;
};

} // namespace lumo::sim
