// The shown text of a received message's line taken without cutting it into runs (what
// lumo-cli decode prints) against the text of its runs, over every kind of line the
// renderer writes.
#include "base/Clock.h"
#include "base/NameTables.h"
#include "log/MessageRenderer.h"
#include "log/RenderedText.h"
#include "log/RunCutter.h"
#include "sim/BusScheduler.h"
#include "sim/VirtualDevices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace lumo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The installation's extended types, a quoted text field among them.
base::NameTables installationTables()
{
    base::NameTables t;
    for (auto [type, d] : {std::pair<int, const char*>{3, "Stav relé;Relé"},
                           {0xB, "Teplota;°C"},
                           {0xB, "Vlhkost;%"},
                           {0xD, "Čítač impulzů;Impulzy"},
                           {4, "Zápis parametru;Adr(2);Hodnota"},
                           {4, "Jméno zařízení;Jmeno[Text]"},
                           {4, "Pole hodnot;Pocet;Pole[4]"},
                           {4, "Sada výstupů;Kanal;Stav[]"},
                           // A name that spaces its words twice, and one with a byte that is no UTF-8.
                           {5, "Dvě  mezery;A  B"},
                           {6, "Zlomený \xC3 znak;X"}}) {
        t.extendedTypes.push_back(static_cast<std::uint8_t>(type));
        t.extendedDescriptions.push_back(d);
    }
    return t;
}

// Messages of the simulated installation: the devices of lumo-sim over a few minutes.
std::vector<Bytes> installationMessages()
{
    std::vector<Bytes> out;
    sim::BusScheduler bus;
    bus.addDevice(std::make_unique<sim::ThermostatDevice>(0x21, 2000, 0, 0x30));
    bus.addDevice(std::make_unique<sim::HumiditySensorDevice>(0x23));
    bus.addDevice(std::make_unique<sim::RelayDevice>(0x30));
    bus.addDevice(std::make_unique<sim::DimmerDevice>(0x35));
    bus.addDevice(std::make_unique<sim::ButtonPanelDevice>(0x40, 0x30, 0x35, 0x21));
    bus.addDevice(std::make_unique<sim::ConfigDevice>(0x42));
    bus.addDevice(std::make_unique<sim::ControllerDevice>(0x60, 0x42, 0x23, 0x35));
    for (std::int64_t ms = 0; out.size() < 3000; ms += 50)
        bus.run(ms, [&](const sim::Bytes& m, std::int64_t) { out.push_back(m); });
    return out;
}

// Each message as it came, cut short after every byte, with a wrong check byte, and with
// Delka too small and too large.
std::vector<Bytes> withDamagedOnes(const std::vector<Bytes>& messages)
{
    std::vector<Bytes> out;
    for (const Bytes& m : messages) {
        out.push_back(m);
        for (std::size_t n = 1; n < m.size(); ++n)
            out.emplace_back(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(n));
        Bytes bad = m;
        bad.back() ^= 0x5A;
        out.push_back(bad);
        if (m.size() > 3) {
            for (std::uint8_t delka : {std::uint8_t{3}, static_cast<std::uint8_t>(m.size() + 4)}) {
                bad = m;
                bad[3] = delka;
                out.push_back(bad);
            }
        }
    }
    return out;
}

// Messages of random bytes, half of them of a known kind, some with the right length.
std::vector<Bytes> randomMessages(std::size_t n)
{
    std::mt19937 rng(27);
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < n; ++i) {
        Bytes b(1 + rng() % 24);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        if (rng() % 2)
            b[0] = static_cast<std::uint8_t>(rng() % 20);
        if (b.size() > 3 && rng() % 2)
            b[3] = static_cast<std::uint8_t>(b.size());
        out.push_back(std::move(b));
    }
    return out;
}

TEST(RenderedText, IsTheTextOfTheRunsOfEveryLineTheRendererWrites)
{
    const std::vector<base::NameTables> tableSets = {
        installationTables(), base::LoadNameTables({std::filesystem::path(LUMO_SOURCE_DIR) / "data"})};
    std::vector<Bytes> messages = withDamagedOnes(installationMessages());
    for (Bytes& m : randomMessages(60'000))
        messages.push_back(std::move(m));

    base::VirtualClock clock;
    log::RunCutter cutter;
    log::RenderedText shown;
    std::string text;
    std::size_t lines = 0, direct = 0;
    for (const auto& tables : tableSets) {
        for (auto column : {log::TimeColumn::Off, log::TimeColumn::Relative, log::TimeColumn::Absolute}) {
            log::MessageRenderer renderer(clock, tables);
            renderer.setShowAccepts(true);
            renderer.setMarkDamaged(true);
            renderer.setTimeColumn(column);
            for (const Bytes& m : messages) {
                clock.advanceUs(1'250);
                const std::string line = renderer.render(m.data(), m.size(), log::kNoHwDelta).messageLine;
                const log::CutLine cut = cutter.cut(line);
                shown.shownText(line, text);
                ASSERT_EQ(text, cut.text) << line;
                ++lines;
                direct += text.size() == line.size() + 1 && text.starts_with(line);
            }
        }
    }
    // Most lines take the way around the runs; the rest (quoted texts, unknown
    // sub-commands, bytes that are no UTF-8, names spaced twice) are cut.
    EXPECT_GT(direct, lines / 2);
    EXPECT_LT(direct, lines);
}

} // namespace
} // namespace lumo::test
