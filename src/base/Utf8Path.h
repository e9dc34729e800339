#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumo::base {

// File names travel through the program as UTF-8 text (from the file dialogs, the
// command line, the name tables' folder). These turn them into paths and back without
// the system's narrow code page, which on Windows is not UTF-8 and cannot hold every
// name.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

// fopen for a path of any name (Windows: the wide-character call). Null on failure,
// errno set.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

} // namespace lumo::base
