#pragma once

namespace lumo::test {

// Limits the size of files this process writes, for as long as the object lives, so
// that a test can make a write fail as on a full disk. Writes past the limit fail with
// an error instead of a signal. Not every system has such a limit: see active().
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return m_active; }

private:
    bool m_active = false;
    long long m_previous = 0;
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace lumo::test
