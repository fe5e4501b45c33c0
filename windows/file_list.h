#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

namespace windows {

// The file list's rows: one directory's file names, each shown, and given as its tooltip, decoded
// as the file system's names are (QFile::decodeName) only when a row is drawn or asked for, so a
// row costs its name's bytes and nothing more. When every row is known to take one size, that
// size is every row's size hint.
class FileNames final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows by names, in their order, with no row size known.
    void setNames(std::vector<std::string> names);
    [[nodiscard]] const std::vector<std::string> &names() const { return m_names; }

    // The size every row takes, or none: each row then takes the size its text needs. Says
    // nothing to the views, which ask again only when they next lay the rows out.
    void setRowSize(std::optional<QSize> size) { m_rowSize = size; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<std::string> m_names;
    std::optional<QSize> m_rowSize;
};

// The Open ROM dialog's file list. Qt's view, entered by Tab, makes its first file current and
// draws the focus frame on it but selects nothing, so Enter and Open would find no file. Here
// entering the list, by Tab, Shift+Tab or a click, selects the file that has the focus: that file
// is the choice.
//
// Its rows are as tall and as wide as Qt's view makes them when it measures every row, but found
// without measuring each: a name of printable ASCII characters, drawn in the list's own font on
// one line, is as tall as any other such name, and its width is the sum of its characters'
// advances but for kerning. So the few names whose sums are the largest are measured, and every
// other name only when it is of other characters; then the view lays out every row at one size.
// Where more names share the largest sums than are measured, the rows are made wide enough for
// those sums: a few pixels wider than the widest name, never narrower. A folder of many thousand
// ROM images so lists in about the time the file system takes to read it. Should the names
// measured differ in height (a line break, a character from another font), the view measures
// every row, as its own layout does.
class FileList final : public QListView {
public:
    explicit FileList(QWidget *parent = nullptr);

    // Shows names, in their order, with nothing selected and no current row.
    void setNames(std::vector<std::string> names);

    // The name of the selected file; nullptr when none is selected.
    [[nodiscard]] const std::string *selectedName() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The one size of every row in the list's font and style, or none when rows differ in height.
    [[nodiscard]] std::optional<QSize> uniformRowSize() const;
    void measureRows();

    FileNames *m_names; // a child of the list, as Qt's own lists hold their models
};

} // namespace windows
