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
    if (written.none() && unsure.none())
        return text + " Nothing was written.";
    const auto boxes = [](const romtext::RowSet &rows) {
        std::string listed;
        for (std::size_t row = 0; row < romtext::FieldCount; ++row) {
            if (rows[row])
                listed +=
                    (listed.empty() ? "box " : ", box ") + std::to_string(romtext::BoxNumber(row));
        }
        return listed;
    };
    if (written.any())
        text += " Written before the failure: " + boxes(written) + '.';
    if (unsure.any())
        text += " Written, but perhaps not on the disk or not whole: " + boxes(unsure) +
                "; import the list again.";
    return text;
}

} // namespace cli
