#include "windows/rom_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace windows {

namespace {

[[nodiscard]] char foldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

[[nodiscard]] bool byNameIgnoringCase(const std::string &a, const std::string &b) {
    const auto folded = [](const std::string &s) {
        std::string out(s);
        std::ranges::transform(out, out.begin(), foldCase);
        return out;
    };
    const std::string foldedA = folded(a);
    const std::string foldedB = folded(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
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
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return std::unexpected(error.message());

    FolderListing listing;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            return std::unexpected(error.message());
        const fs::directory_entry &entry = *entries;
        std::string name = entry.path().filename().string();
        std::error_code ignored; // an entry that vanished or cannot be looked at is not listed
        if (entry.is_directory(ignored)) {
            listing.subdirectories.push_back(std::move(name));
        } else if (entry.is_regular_file(ignored) && !name.starts_with('.') &&
                   matchesAny(name, patterns)) {
            listing.files.push_back(std::move(name));
        }
    }
    if (error)
        return std::unexpected(error.message());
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
