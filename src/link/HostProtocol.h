#pragma once
#include "link/ConfiguratorLink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The packet protocol between the program and the configurator. A host packet is a code
// byte, a total-length byte (counting both header bytes, 2..255) and a payload; a
// response is a code byte followed by a payload whose size the code fixes.
namespace lumo::link {

constexpr std::size_t kPacketBufferSize = 1024;
using PacketBuffer = std::array<std::uint8_t, kPacketBufferSize>;
// PrectiPrikaz never stores more than this many bytes in the caller's buffer.
constexpr std::size_t kMaxResponseBytes = 258;

// Packets sent by the program (byte 0).
enum PacketCode : std::uint8_t {
    pktPing = 0,          // [0, 2] -> response 255
    pktWaitDone = 3,      // [3, 2] after a bus Wait message was shown
    pktFirmwareDate = 4,  // [4, 2] -> response 10
    pktSetDevId = 5,      // [5, 3, DevID] -> response 1
    pktPoll = 8,          // [8, 2] -> next queued response, or 6
    pktMode = 9,          // [9, 3, kDebugGuardByte or 0] -> response 1
    pktSend = 17,         // [17, len, repeat count, 0, bus message...]
    pktComparator = 18,   // [18, 4, level, divider code] -> response 1
    pktReadData = 20,     // [20, 4, address, count] -> response 15
    pktLineLevels = 22,   // [22, 2] -> response 16
    pktSearch = 25,       // [25, 4, a, b] -> responses 27
};

// Responses sent by the configurator (byte 0).
enum ResponseCode : std::uint8_t {
    rspUnknownPacket = 0, // none
    rspAck = 1,           // none
    rspSuccess = 2,       // none
    rspFailure = 3,       // none
    rspNothing4 = 4,      // none
    rspBusMessage = 5,    // a bus message, its byte 3 = total length
    rspNothingMore = 6,   // none
    rspBufferFull = 7,    // none
    rspOneByte = 8,       // 1 byte
    rspIButton = 9,       // 6 bytes
    rspFirmwareDate = 10, // 3 bytes: year - 2000, month, day
    rspCounted11 = 11,    // n, n bytes
    rspNothing12 = 12,    // none
    rspBlock13 = 13,      // 33 bytes
    rspConfigData = 15,   // n, n bytes (first echoes the address of packet 20)
    rspLineLevels = 16,   // 3 bytes
    rspCollision = 17,    // n, n bytes
    rspFlagged23 = 23,    // n, flag f, n bytes only when f != 0
    rspFourBytes24 = 24,  // 4 bytes
    rspOneByte25 = 25,    // 1 byte, dropped
    rspTimeDelta = 26,    // 2 bytes, 16-bit little-endian
    rspSearch = 27,       // 2 bytes
    rspReset = 255,       // none; also the answer to packet 0
};

// Box texts of the requests.
inline constexpr const char* kNotConnectedText =
    "Chyba při práci s konfiguračním zařízením\r\nZařízení může být nepřipojeno\r\nZkuste prohledat USB zařízení";
inline constexpr const char* kReadDataErrorText = "Chyba při práci čtení dat";
inline constexpr const char* kLineReadErrorText = "Chyba při čtení údajů o lince";
inline constexpr const char* kSettingErrorText = "Chyba při nastavení";
inline constexpr const char* kUnknownResponsePrefix = "<Neznámá odpověď (vnitřní chyba):Hardware/PrectiPrikaz:";

// Budgets (milliseconds).
constexpr std::int64_t kPingBudgetMs = 50;
constexpr std::int64_t kReadDataBudgetMs = 20;
constexpr std::int64_t kLineLevelsBudgetMs = 100;
constexpr std::int64_t kComparatorBudgetMs = 50;

// A packet buffer holding the given bytes (the rest zero).
PacketBuffer makePacket(std::initializer_list<std::uint8_t> bytes);

// ---- Link management -------------------------------------------------------------
bool LinkIsOpen(const ConfiguratorLink& link); // handle non-zero
void ClearLinkError(ConfiguratorLink& link);   // LastErrorText = ""
void PurgeLink(ConfiguratorLink& link);        // PurgeDeviceTransmit, then PurgeDeviceReceive
// ReportDriverErrors off, CloseDevice, ReportDriverErrors on, LastErrorText = "",
// handle = 0.
void CloseLink(ConfiguratorLink& link);

// ---- Sending -----------------------------------------------------------------------
// Writes packet[1] bytes of the packet with WriteBytes, then waits until the driver's
// transmit queue is empty (or a status query fails).
void SendPacket(ConfiguratorLink& link, const PacketBuffer& packet);
// WriteBytes(bytes, n), then waits for the transmit queue as SendPacket; returns n.
int SendBytes(ConfiguratorLink& link, const std::uint8_t* bytes, int n);
inline int SendBytes(ConfiguratorLink& link, std::initializer_list<std::uint8_t> bytes)
{
    return SendBytes(link, bytes.begin(), static_cast<int>(bytes.size()));
}
// A raw write without waiting is ConfiguratorLink::WriteBytes.

// ---- Timed reading (budgets in milliseconds on the link's clock) --------------------
// Reads into destination until n bytes have arrived, the budget is spent (at least one
// attempt, spinning without sleep) or a driver call fails. ReadWithin returns the
// remaining budget (>= 0), ReadUpTo the number of bytes read. n <= 0 reads nothing.
std::int64_t ReadWithin(ConfiguratorLink& link, std::uint8_t* destination, int n, std::int64_t budgetMs);
int ReadUpTo(ConfiguratorLink& link, std::uint8_t* destination, int n, std::int64_t budgetMs);

// ---- Responses ---------------------------------------------------------------------
// Reads exactly one response: returns its code, or -1 when no byte is waiting. What the
// buffer receives depends on the code (at most kMaxResponseBytes bytes); 7 sets
// BufferFullPending, 26 sets HWDelta; an unknown code shows its bytes in a plain box and
// purges the link. complete tells whether the whole payload arrived in time; when it did
// not, the link's LastShortResponse says how much came.
int PrectiPrikaz(ConfiguratorLink& link, PacketBuffer& buffer, bool& complete);
int PrectiPrikaz(ConfiguratorLink& link, PacketBuffer& buffer);
// Consumes responses until `code` arrives complete (true, its payload in buffer), the
// budget is spent or a driver call fails (false). A bus Wait message (kind 10) extends
// the budget to its wait time (byte 5, ms, from the start) and never counts as the
// awaited response. A response of the awaited code cut short does not count either.
bool WaitForResponse(ConfiguratorLink& link, int code, std::int64_t budgetMs, PacketBuffer& buffer);

// ---- Requests --------------------------------------------------------------------
// 0 answered (then sleeps 50 ms), -1 no device open (nothing sent), -2 no answer in 50 ms.
int Ping(ConfiguratorLink& link);
// Reads count bytes of the configurator's data from address; copies them to destination.
bool ReadConfigData(ConfiguratorLink& link, std::uint8_t address, std::uint8_t count,
                    std::uint8_t* destination);

struct LineLevels {
    double first = 0, second = 0, third = 0; // volts
};
bool ReadLineLevels(ConfiguratorLink& link, LineLevels& levels);
// The level byte sent for a comparator voltage: volts x 256 / 5 rounded half to even,
// limited to 0..255 (5.0 V and above give 255; below 0 V and NaN give 0).
std::uint8_t ComparatorLevel(double volts);
bool SetComparatorAndDivider(ConfiguratorLink& link, double volts, std::uint8_t dividerCode);
// 0 sent, -1 no device open. No answer is awaited.
int SendSearchCommand(ConfiguratorLink& link, std::uint8_t a, std::uint8_t b);

} // namespace lumo::link
