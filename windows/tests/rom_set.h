#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace windows::testing {

// Fills folder with count empty ROM images named as a ROM set's are, in the three extensions and
// both letter cases. Throws when a file cannot be made.
inline void makeRomSet(const std::filesystem::path &folder, std::size_t count) {
    constexpr std::array<const char *, 3> Regions{" (Europe)", " (USA)", " (Japan) (Rev 1)"};
    constexpr std::array<const char *, 4> Extensions{".smc", ".sfc", ".FIC", ".SMC"};
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "Game " + std::to_string(i) + Regions.at(i % Regions.size()) +
                                 Extensions.at(i % Extensions.size());
        const int fd =
            ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::close(fd) != 0)
            throw std::runtime_error("cannot make " + (folder / name).string());
    }
}

} // namespace windows::testing
