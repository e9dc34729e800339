#pragma once
#include <array>
#include <string_view>

// The status lines the receive loop writes into the traffic log. The log's run cutter
// recognises a line as a status line by exactly these texts (whole line) and prefixes,
// so both take them from here.
namespace lumo::link::status {

inline constexpr std::string_view kReset = "Reset";
inline constexpr std::string_view kUnknownPacket = "Neznámý příkaz";
inline constexpr std::string_view kSuccess = "Úspěch";
inline constexpr std::string_view kFailure = "Neúspěch";
inline constexpr std::string_view kShortCircuit = "Zkrat na lince D";
inline constexpr std::string_view kBufferFull = "Buffer full";
inline constexpr std::string_view kReadError = "Chyba čtení";

// Whole-line texts.
inline constexpr std::array<std::string_view, 7> kTexts{
    kReset, kUnknownPacket, kSuccess, kFailure, kShortCircuit, kBufferFull, kReadError,
};

// Lines that begin with these and carry more: "Kolize: Místo=.. ...", "Neznámá
// odpověď:<code in decimal>", "Hledám 0x<address>".
inline constexpr std::string_view kCollision = "Kolize";
inline constexpr std::string_view kUnknownResponse = "Neznámá odpověď";
inline constexpr std::string_view kSearch = "Hledám 0x";
// The connection itself: "Spojení s konfigurátorem přerušeno: <reason> (<port>) v
// <hh:mm:ss>" when it fails while receiving, "Spojení obnoveno po <s,d> s" when the
// configurator is back.
inline constexpr std::string_view kConnectionLost = "Spojení s konfigurátorem přerušeno";
inline constexpr std::string_view kConnectionBack = "Spojení obnoveno";
inline constexpr std::array<std::string_view, 5> kPrefixes{kCollision, kUnknownResponse, kSearch, kConnectionLost,
                                                           kConnectionBack};

// An identifier read by the configurator's key reader: "iButton: 01 02 03 04 05 06".
inline constexpr std::string_view kDeviceKey = "iButton:";

} // namespace lumo::link::status
