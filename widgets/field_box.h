#pragma once

#include "widgets/code_table_validator.h"

#include <QLineEdit>

namespace widgets {

// A box for one field's text: a line edit that holds at most its limit (maxLength) of characters,
// all of them ones the game's code can store. What the user types, pastes (keys, context menu or
// middle button) or drops keeps its storable characters, in order, up to the limit; each time it
// leaves a character out, the box beeps and says at the box, in a tooltip, what it left out.
class FieldBox final : public QLineEdit {
    Q_OBJECT
public:
    explicit FieldBox(QWidget *parent = nullptr);

    // Puts text in at the cursor, over the selection, as a paste would: its storable characters,
    // up to the limit. A text with none leaves the box as it was.
    void insertStorable(const QString &text);

signals:
    // Characters were left out; message says which, as the tooltip does ("Left out: , !").
    void leftOut(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    CodeTableValidator m_validator;
};

} // namespace widgets
