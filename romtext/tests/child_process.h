#pragma once

#include <functional>
#include <string>

namespace romtext::testing {

// What a forked child reported, and whether it ended normally.
struct ChildOutcome {
    bool exitedNormally;
    std::string text;
};

// Runs body in a forked child, for what must not touch the test's own process (its limits, its
// mounts), and gives back the text it returned.
[[nodiscard]] ChildOutcome inChild(const std::function<std::string()> &body);

} // namespace romtext::testing
