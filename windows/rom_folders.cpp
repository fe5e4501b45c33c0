#include "windows/rom_folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

namespace windows {

namespace {

[[nodiscard]] constexpr char foldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Each byte's value with ASCII letters folded to lower case, looked up rather than worked out: the
// sort of a large folder compares millions of bytes.
constexpr std::array<unsigned char, 256> FoldedBytes = [] {
    std::array<unsigned char, 256> folded{};
    for (std::size_t byte = 0; byte < folded.size(); ++byte)
        folded.at(byte) = static_cast<unsigned char>(foldCase(static_cast<char>(byte)));
    return folded;
}();

[[nodiscard]] std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Names in the order of their bytes with ASCII letters folded to lower case, as unsigned values
// as std::string compares them; names that differ only in case in the order of their bytes.
// Compared in place: a sort of many names makes no copies.
[[nodiscard]] bool byNameIgnoringCase(const std::string &a, const std::string &b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t at = 0; at < common; ++at) {
        const unsigned char foldedA = FoldedBytes.at(static_cast<unsigned char>(a[at]));
        const unsigned char foldedB = FoldedBytes.at(static_cast<unsigned char>(b[at]));
        if (foldedA != foldedB)
            return foldedA < foldedB;
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

[[nodiscard]] std::string systemError(int error) {
    return std::error_code(error, std::generic_category()).message();
}

enum class EntryKind { Directory, File, Other };

// What entry of the directory open as directory is, links followed; Other when it vanished or
// cannot be looked at, which leaves it out of the lists.
[[nodiscard]] EntryKind entryKind(int directory, const dirent &entry) {
    unsigned char type = entry.d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat status {};
        if (::fstatat(directory, entry.d_name, &status, 0) != 0)
            return EntryKind::Other;
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    return type == DT_DIR   ? EntryKind::Directory
           : type == DT_REG ? EntryKind::File
                            : EntryKind::Other;
}

} // namespace

std::vector<std::string> splitPatterns(std::string_view patterns) {
    std::vector<std::string> parts;
    while (true) {
        const auto end = patterns.find(';');
        const std::string_view part = trimBlanks(patterns.substr(0, end));
        if (!part.empty())
            parts.emplace_back(part);
        if (end == std::string_view::npos)
            return parts;
        patterns.remove_prefix(end + 1);
    }
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    // Greedy matching with one step back to the last "*": linear in practice, never recursive.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t nameAtStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            nameAtStar = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++nameAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool matchesAny(std::string_view name, const std::vector<std::string> &patterns) {
    return std::ranges::any_of(
        patterns, [&](const std::string &pattern) { return matchesPattern(name, pattern); });
}

std::expected<FolderListing, std::string> listFolder(const std::string &folder,
                                                     const std::vector<std::string> &patterns) {
    // The directory stream rather than std::filesystem's iterator, which builds each entry's full
    // path: a third of the time a folder of 100,000 files took to list. The stream gives each
    // entry's type with its name on most file systems, so only a link or an entry of a type not
    // given is looked at, and what it leads to is what counts.
    const std::unique_ptr<DIR, int (*)(DIR *)> stream(::opendir(folder.c_str()), &::closedir);
    if (stream == nullptr)
        return std::unexpected(systemError(errno));

    FolderListing listing;
    while (true) {
        errno = 0;
        const dirent *entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0)
                return std::unexpected(systemError(errno));
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const EntryKind kind = entryKind(::dirfd(stream.get()), *entry);
        if (kind == EntryKind::Directory)
            listing.subdirectories.emplace_back(name);
        else if (kind == EntryKind::File && !name.starts_with('.') && matchesAny(name, patterns))
            listing.files.emplace_back(name);
    }
    std::ranges::sort(listing.subdirectories, byNameIgnoringCase);
    std::ranges::sort(listing.files, byNameIgnoringCase);
    return listing;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('/'))
        path += '/';
    path += name;
    return path;
}

std::vector<std::string> pathChain(std::string_view folder) {
    std::vector<std::string> chain{"/"};
    std::string path;
    for (std::size_t at = 0; at < folder.size();) {
        const auto next = folder.find('/', at);
        const std::string_view part = folder.substr(at, next - at);
        if (!part.empty()) {
            path += '/';
            path += part;
            chain.push_back(path);
        }
        if (next == std::string_view::npos)
            break;
        at = next + 1;
    }
    return chain;
}

std::string rootOf(std::string_view folder, const std::vector<std::string> &roots) {
    std::string best;
    for (const std::string &root : roots) {
        const bool holds =
            root == "/" || folder == root ||
            (folder.starts_with(root) && folder.size() > root.size() && folder[root.size()] == '/');
        if (holds && folder.starts_with(root) && root.size() > best.size())
            best = root;
    }
    return best;
}

} // namespace windows
