/*
 * Moves SessionLimits to and from the user's settings and builds the text that names where dropped
 * log lines are kept. readSessionLimits falls back to the defaults for a missing or unreadable
 * value, raises counts of zero to 1 and turns the ring off when no folder is given.
 * storeSessionLimits writes the same keys back, with the file size in whole megabytes.
 */
#include "capture/SessionLimits.h"

#include "base/Settings.h"
#include "base/Utf8Path.h"
#include "bus/CaptureFile.h"
#include "log/LogDocument.h"

#include <charconv>

namespace lumo::capture {

namespace {
// Read and store share these keys, so renaming one makes readSessionLimits miss values stored
// under the old name.
constexpr const char* kMaxLines = "log/maxLines";
constexpr const char* kRingOn = "capture/ring";
constexpr const char* kRingFolder = "capture/ringFolder";
constexpr const char* kRingName = "capture/ringName";
constexpr const char* kRingFileMegabytes = "capture/ringFileMB";
constexpr const char* kRingFiles = "capture/ringFiles";

// A count that needs more than an int (a ceiling of lines); the fallback unless the
// whole text is a number.
std::uint64_t countValue(const base::Settings& settings, const char* key, std::uint64_t fallback)
{
    const auto text = settings.value(key);
    if (!text)
        return fallback;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    // The whole text must be consumed, and from_chars for an unsigned type takes no sign: "12x", "
    // 12", "-1" and values that overflow all give the fallback.
    return ec == std::errc() && end == text->data() + text->size() ? v : fallback;
}
} // namespace

SessionLimits readSessionLimits(const base::Settings& settings)
{
    SessionLimits l;
    l.maxLines = static_cast<std::size_t>(countValue(settings, kMaxLines, log::LogDocument::kDefaultMaxLines));
    l.ringOn = settings.boolValue(kRingOn, false);
    l.ring.folder = settings.value(kRingFolder).value_or("");
    // An empty or missing name keeps CaptureRing's default name.
    if (const auto name = settings.value(kRingName); name && !name->empty())
        l.ring.name = *name;
    const std::uint64_t mb = countValue(settings, kRingFileMegabytes, CaptureRing::kDefaultFileMegabytes);
    // Megabytes are decimal, and 0 counts as 1: 0 gives 1'000'000 bytes, 50 gives 50'000'000.
    l.ring.fileBytes = std::max<std::uint64_t>(1, mb) * 1'000'000;
    l.ring.fileCount = static_cast<std::size_t>(std::max<std::uint64_t>(1, countValue(settings, kRingFiles, CaptureRing::kDefaultFileCount)));
    // A ring cannot run without a folder, so it is switched off even when stored as on.
    if (l.ring.folder.empty())
        l.ringOn = false;
    return l;
}

void storeSessionLimits(base::Settings& settings, const SessionLimits& limits)
{
    settings.setValue(kMaxLines, std::to_string(limits.maxLines));
    settings.setBool(kRingOn, limits.ringOn);
    settings.setValue(kRingFolder, limits.ring.folder);
    settings.setValue(kRingName, limits.ring.name);
    // Stored in whole megabytes, rounding down: 1'500'000 bytes is stored as 1.
    settings.setValue(kRingFileMegabytes, std::to_string(limits.ring.fileBytes / 1'000'000));
    settings.setValue(kRingFiles, std::to_string(limits.ring.fileCount));
}

std::string droppedPlace(const CaptureRecorder& recorder)
{
    if (!recorder.recording())
        return {};
    // A ring is named by its name pattern and folder, a single file by its file name alone.
    if (recorder.inRing())
        return "v záznamech " + recorder.ring().name + "-*" + std::string(bus::kCaptureExtension) + " ve složce " +
               recorder.ring().folder;
    return "v záznamu " + base::utf8FromPath(base::pathFromUtf8(recorder.path()).filename());
}

} // namespace lumo::capture
