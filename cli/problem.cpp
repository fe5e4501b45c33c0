#include "cli/problem.h"

#include "romtext/box_table.h"

#include <algorithm>

namespace cli {

std::string Problem::message() const {
    std::string text = file + ':' + std::to_string(line) + ": ";
    if (box)
        text += "box " + std::to_string(*box) + ": ";
    return text + what;
}

void SortByLine(std::vector<Problem> &problems) {
    std::ranges::stable_sort(problems, {}, &Problem::line);
}

std::string Counted(std::size_t number, std::string_view noun) {
    return std::to_string(number) + " " + std::string(noun) + (number == 1 ? "" : "s");
}

std::string ImageError::message() const {
    std::string text = step == Step::Read ? "cannot read " : "cannot write the changes to ";
    text += error.file + ": " + error.message();
    if (step == Step::Read)
        return text;
    if (written.none())
        return text + " Nothing was written.";
    text += " Written before the failure:";
    const char *separator = " ";
    for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
        if (written[row]) {
            text += separator + std::string("box ") + std::to_string(romtext::BoxNumber(row));
            separator = ", ";
        }
    }
    return text + '.';
}

} // namespace cli
