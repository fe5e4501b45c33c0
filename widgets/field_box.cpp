#include "widgets/field_box.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStringList>
#include <QToolTip>

namespace widgets {

namespace {

// How the tooltip names a character left out: itself, or in words where it shows nothing.
[[nodiscard]] QString nameOf(char32_t character) {
    switch (character) {
    case U'\t':
        return QStringLiteral("tab");
    case U'\n':
    case U'\r':
        return QStringLiteral("line break");
    default:
        break;
    }
    const QString text = QString::fromUcs4(&character, 1);
    return text.front().isPrint() || text.front().isSurrogate()
               ? text
               : QStringLiteral("U+%1").arg(static_cast<uint>(character), 4, 16, QLatin1Char('0'));
}

} // namespace

FieldBox::FieldBox(QWidget *parent)
    : QLineEdit(parent) {
    setValidator(&m_validator);
    const auto endUnlessInserting = [this] {
        if (!m_inserting)
            endRun();
    };
    connect(this, &QLineEdit::textChanged, this, endUnlessInserting);
    connect(this, &QLineEdit::cursorPositionChanged, this, endUnlessInserting);
}

void FieldBox::endRun() {
    m_unstorable.clear();
    m_pastLimit.clear();
}

void FieldBox::insertStorable(const QString &text) {
    // Text put over a selection is a new edit, not more of the one before.
    if (hasSelectedText())
        endRun();
    QString kept;
    bool leftSomeOut = false;
    for (const char32_t character : text.toStdU32String()) {
        if (isStorable(character)) {
            kept += QString::fromUcs4(&character, 1);
            continue;
        }
        leftSomeOut = true;
        if (const QString name = nameOf(character); !m_unstorable.contains(name))
            m_unstorable << name;
    }
    const auto room =
        static_cast<qsizetype>(maxLength()) - (this->text().size() - selectedText().size());
    if (kept.size() > room) {
        leftSomeOut = true;
        m_pastLimit += kept.mid(room);
        kept.truncate(room);
    }
    if (!kept.isEmpty()) {
        m_inserting = true;
        insert(kept);
        m_inserting = false;
    }
    if (!leftSomeOut)
        return;

    QStringList said;
    if (!m_unstorable.isEmpty())
        said << QStringLiteral("Left out: ") + m_unstorable.join(QLatin1Char(' '));
    if (!m_pastLimit.isEmpty())
        said << QStringLiteral("Left out past the box's limit of %1 characters: %2")
                    .arg(maxLength())
                    .arg(m_pastLimit);
    const QString message = said.join(QLatin1Char('\n'));
    QApplication::beep();
    QToolTip::showText(mapToGlobal(cursorRect().bottomLeft()), message, this);
    emit leftOut(message);
}

void FieldBox::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Paste)) {
        insertStorable(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    // A key that types a character, as opposed to one that edits, moves or runs a command.
    const QString typed = event->text();
    const bool typesText = !typed.isEmpty() && QChar::isPrint(typed.toStdU32String().front()) &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (typesText && !isReadOnly()) {
        insertStorable(typed);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FieldBox::inputMethodEvent(QInputMethodEvent *event) {
    const QString committed = event->commitString();
    if (committed.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The composition goes on as the input method says, replacing what it replaces; only the
    // committed text is filtered.
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    composing.setCommitString(QString(), event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&composing);
    insertStorable(committed);
}

void FieldBox::mouseReleaseEvent(QMouseEvent *event) {
    const QClipboard &clipboard = *QApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard.supportsSelection() && !isReadOnly()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        insertStorable(clipboard.text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void FieldBox::contextMenuEvent(QContextMenuEvent *event) {
    // The line edit's own menu pastes past the filter, so the box has a menu of its own with the
    // same entries.
    QMenu menu;
    const auto add = [&](const QString &caption, QKeySequence::StandardKey key, bool enabled,
                         const auto &run) {
        QAction *action = menu.addAction(caption, this, run);
        action->setShortcut(key);
        action->setEnabled(enabled);
        return action;
    };
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText();
    add(QStringLiteral("&Undo"), QKeySequence::Undo, editable && isUndoAvailable(),
        &QLineEdit::undo);
    add(QStringLiteral("&Redo"), QKeySequence::Redo, editable && isRedoAvailable(),
        &QLineEdit::redo);
    menu.addSeparator();
    add(QStringLiteral("Cu&t"), QKeySequence::Cut, editable && selected, &QLineEdit::cut);
    add(QStringLiteral("&Copy"), QKeySequence::Copy, selected, &QLineEdit::copy);
    add(QStringLiteral("&Paste"), QKeySequence::Paste,
        editable && !QApplication::clipboard()->text().isEmpty(),
        [this] { insertStorable(QApplication::clipboard()->text()); })
        ->setObjectName(QStringLiteral("edit-paste"));
    add(QStringLiteral("Delete"), QKeySequence::Delete, editable && selected, [this] { del(); });
    menu.addSeparator();
    add(QStringLiteral("Select All"), QKeySequence::SelectAll, !text().isEmpty(),
        &QLineEdit::selectAll);
    menu.exec(event->globalPos());
}

void FieldBox::dragEnterEvent(QDragEnterEvent *event) {
    // Files dropped on a box are for the window, which opens them; they are no text for it.
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void FieldBox::dropEvent(QDropEvent *event) {
    // Text moved within the box was storable already; text from elsewhere is filtered.
    if (event->source() == this || !event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insertStorable(event->mimeData()->text());
    event->acceptProposedAction();
}

void FieldBox::focusOutEvent(QFocusEvent *event) {
    endRun();
    QLineEdit::focusOutEvent(event);
}

} // namespace widgets
