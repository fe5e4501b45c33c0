#include "windows/file_list.h"

#include "widgets/report.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace windows {

namespace {

// How many of the names with the largest sums of advances may be measured, from the largest down
// until a sum shows that the rest fit. Kerning takes a pixel or a few off a name, so the widest is
// nearly always among the first by their sums; but names of the same characters, or that differ
// only in their digits, have the same sum, and a folder of numbered names has thousands of them.
constexpr std::size_t MeasuredWidest = 64;

// What a name's width may take beyond its sum of advances and the margins measured on others: a
// kerning that widens (rare, and a fraction of a pixel) and the rounding up of its width.
constexpr qreal WidthSlack = 2;

// The advances of the printable ASCII characters in a font, for names made of these alone.
class PlainAdvances {
public:
    explicit PlainAdvances(const QFont &font) {
        const QFontMetricsF metrics(font);
        for (char16_t c = First; c <= Last; ++c) {
            const QChar character(c);
            m_advances.at(c - First) =
                metrics.inFont(character) ? metrics.horizontalAdvance(character) : NotPlain;
        }
    }

    // The sum of the advances of name's characters; none when one of them is not printable ASCII
    // or not in the font, which may draw it from another font of another height.
    [[nodiscard]] std::optional<qreal> sum(std::string_view name) const {
        qreal total = 0;
        for (const char c : name) {
            const auto code = static_cast<unsigned char>(c);
            const qreal advance =
                code >= First && code <= Last ? m_advances.at(code - First) : NotPlain;
            if (advance == NotPlain)
                return std::nullopt;
            total += advance;
        }
        return total;
    }

private:
    static constexpr char16_t First = 0x20;
    static constexpr char16_t Last = 0x7e;
    static constexpr qreal NotPlain = -1;
    std::array<qreal, Last - First + 1> m_advances{};
};

} // namespace

void FileNames::setNames(std::vector<std::string> names) {
    beginResetModel();
    m_names = std::move(names);
    m_rowSize.reset();
    endResetModel();
}

int FileNames::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant FileNames::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return widgets::shownPath(m_names.at(static_cast<std::size_t>(index.row())));
    case Qt::SizeHintRole:
        return m_rowSize ? QVariant(*m_rowSize) : QVariant();
    default:
        return {};
    }
}

FileList::FileList(QWidget *parent)
    : QListView(parent)
    , m_names(new FileNames(this)) {
    setModel(m_names);
}

void FileList::setNames(std::vector<std::string> names) {
    m_names->setNames(std::move(names));
    measureRows();
}

const std::string *FileList::selectedName() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return nullptr;
    return &m_names->names().at(static_cast<std::size_t>(selected.front().row()));
}

void FileList::focusInEvent(QFocusEvent *event) {
    QListView::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    const bool entered = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::MouseFocusReason;
    if (entered && currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void FileList::changeEvent(QEvent *event) {
    QListView::changeEvent(event);
    // The view may have laid the rows out at the size of the old font or style already.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        measureRows();
        scheduleDelayedItemsLayout();
    }
}

void FileList::measureRows() {
    // The size hints measured below must be the delegate's own, not the size given before.
    m_names->setRowSize(std::nullopt);
    const std::optional<QSize> size = uniformRowSize();
    m_names->setRowSize(size);
    setUniformItemSizes(size.has_value());
}

std::optional<QSize> FileList::uniformRowSize() const {
    const std::vector<std::string> &names = m_names->names();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QAbstractItemDelegate &delegate = *itemDelegate();
    const PlainAdvances advances(option.font);

    // The size of every row measured so far; none once two differ in height.
    std::optional<QSize> size;
    bool sameHeights = true;
    const auto measure = [&](std::size_t row) {
        const QSize hint = delegate.sizeHint(option, m_names->index(static_cast<int>(row)));
        sameHeights = sameHeights && (!size || size->height() == hint.height());
        size = size ? size->expandedTo(hint) : hint;
        return hint;
    };

    // The names of printable ASCII with the largest sums of advances, kept as a heap with the
    // smallest sum first, and the largest sum of the names left out.
    struct Candidate {
        qreal sum;
        std::size_t row;
    };
    const auto smallerFirst = [](const Candidate &a, const Candidate &b) { return a.sum > b.sum; };
    std::vector<Candidate> widest;
    widest.reserve(MeasuredWidest + 1);
    std::optional<qreal> widestLeftOut;
    for (std::size_t row = 0; row < names.size() && sameHeights; ++row) {
        const std::optional<qreal> sum = advances.sum(names[row]);
        if (!sum) {
            measure(row);
            continue;
        }
        widest.push_back({*sum, row});
        std::ranges::push_heap(widest, smallerFirst);
        if (widest.size() > MeasuredWidest) {
            std::ranges::pop_heap(widest, smallerFirst);
            widestLeftOut = std::max(widestLeftOut.value_or(0), widest.back().sum);
            widest.pop_back();
        }
    }

    // The candidates from the largest sum down. Each one measured gives the margins the style adds
    // to a name's laid-out width, its rounding up included. A name whose sum with the margins and
    // the slack fits the widest row measured needs no measuring, and nor does any name after it;
    // should the candidates run out first, the row makes room for the largest sum left out.
    std::ranges::sort_heap(widest, smallerFirst);
    const QFontMetricsF metrics(option.font);
    std::optional<qreal> margins;
    bool restFit = false;
    for (const Candidate &candidate : widest) {
        if (!sameHeights)
            return std::nullopt;
        restFit = margins && size && candidate.sum + *margins + WidthSlack <= size->width();
        if (restFit)
            break;
        const QSize hint = measure(candidate.row);
        const std::string &name = names[candidate.row];
        const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        margins = std::max(margins.value_or(0), hint.width() - metrics.horizontalAdvance(text));
    }
    if (!sameHeights)
        return std::nullopt;
    if (!restFit && widestLeftOut && margins && size) {
        const qreal room = std::ceil(*widestLeftOut + *margins + WidthSlack);
        size->setWidth(std::max(size->width(), static_cast<int>(room)));
    }
    return size;
}

} // namespace windows
