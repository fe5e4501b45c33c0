#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

// What the Open ROM dialog's three lists show, free of any widget: the roots of the file system,
// the folders and files of one directory, and the path of the chosen file.

namespace windows {

// The file list's pattern string.
inline constexpr std::string_view RomPatterns = "*.smc; *.sfc; *.fic";

// The patterns of a pattern string: the parts between ";", each without the blanks around it;
// empty parts are dropped.
[[nodiscard]] std::vector<std::string> splitPatterns(std::string_view patterns);

// Whether name matches pattern, where "*" stands for any run of characters and "?" for one,
// ignoring the case of ASCII letters.
[[nodiscard]] bool matchesPattern(std::string_view name, std::string_view pattern);

// Whether name matches one of the patterns: the test the file list puts each file to.
[[nodiscard]] bool matchesAny(std::string_view name, const std::vector<std::string> &patterns);

// One directory as the lists show it, each list sorted by name ignoring case.
struct FolderListing {
    std::vector<std::string> subdirectories; // every subdirectory, by name
    std::vector<std::string>
        files; // regular files matching a pattern, hidden ones (".name") left out
};

// Lists the directory at folder. Fails with the system's error text when it cannot be read.
[[nodiscard]] std::expected<FolderListing, std::string>
listFolder(const std::string &folder, const std::vector<std::string> &patterns);

// The path of name inside folder with one separator between them, also at a root: "/" and
// "game.smc" give "/game.smc", since a leading "//" may name something else.
[[nodiscard]] std::string joinPath(std::string_view folder, std::string_view name);

// The directories from the root down to folder, folder last: "/roms/snes" gives "/", "/roms",
// "/roms/snes". Folder is an absolute path.
[[nodiscard]] std::vector<std::string> pathChain(std::string_view folder);

// The root among roots that holds folder: the longest that is folder itself or one of its
// ancestors; empty when none does.
[[nodiscard]] std::string rootOf(std::string_view folder, const std::vector<std::string> &roots);

} // namespace windows
