#pragma once

#include "widgets/code_table_validator.h"

#include <QLineEdit>

namespace widgets {

// A box for one field's text: a line edit that holds at most its limit (maxLength) of characters,
// all of them ones the game's code can store. What the user types, pastes (keys, context menu or
// middle button) or drops keeps its storable characters, in order, up to the limit; each time it
// leaves a character out, the box beeps and says at the box, in a tooltip, what it left out.
// The tooltip names all that was left out since the user last put the cursor anywhere, changed the
// text otherwise or left the box, so that typing on into a full box names every character lost.
class FieldBox final : public QLineEdit {
    Q_OBJECT
public:
    explicit FieldBox(QWidget *parent = nullptr);

    // Puts text in at the cursor, over the selection, as a paste would: its storable characters,
    // up to the limit. A text with none leaves the box as it was. What it leaves out is added to
    // what the insertions just before it left out, when they ended where this one starts.
    void insertStorable(const QString &text);

signals:
    // Characters were left out; message says which, as the tooltip does ("Left out: , !"): each
    // character the code cannot store named once, then every one past the limit, in order.
    void leftOut(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void endRun();

    CodeTableValidator m_validator;
    // What the insertions since the cursor last moved on its own left out: the names of the
    // characters the code cannot store, each once, and the storable ones past the limit.
    QStringList m_unstorable;
    QString m_pastLimit;
    // Set while insertStorable changes the text, whose own changes do not end the run.
    bool m_inserting = false;
};

} // namespace widgets
