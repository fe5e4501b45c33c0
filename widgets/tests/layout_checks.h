#pragma once

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <utility>

// Checks of a window's layout that hold whatever its numbers are: they catch a place mistyped in
// a window's twips table, which a test copying the same numbers would pass.

namespace widgets::testing {

// The window's controls that its layout table places: those named as the table names them
// (Text1, Frame2, Command1, Label3, Image1, Dir1, Drive1, File1), in creation order.
[[nodiscard]] inline QList<const QWidget *> layoutControls(const QWidget &window) {
    static const QRegularExpression named(
        QStringLiteral("^(Text|Frame|Command|Label|Image|Dir|Drive|File)\\d+$"));
    QList<const QWidget *> controls;
    for (const QWidget *widget : window.findChildren<const QWidget *>()) {
        if (named.match(widget->objectName()).hasMatch())
            controls << widget;
    }
    return controls;
}

// Two controls' names, in the order of the names, as a set of overlaps lists them.
using NamePair = std::pair<QString, QString>;

[[nodiscard]] inline NamePair pairOf(const QString &a, const QString &b) {
    return a < b ? NamePair{a, b} : NamePair{b, a};
}

// Every pair of the layout's controls whose places overlap on the window, neither holding the
// other.
[[nodiscard]] inline QSet<NamePair> overlappingControls(const QWidget &window) {
    const QList<const QWidget *> controls = layoutControls(window);
    QSet<NamePair> pairs;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget *a = controls.at(i);
            const QWidget *b = controls.at(j);
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect placeA(a->mapTo(&window, QPoint(0, 0)), a->size());
            const QRect placeB(b->mapTo(&window, QPoint(0, 0)), b->size());
            if (placeA.intersects(placeB))
                pairs.insert(pairOf(a->objectName(), b->objectName()));
        }
    }
    return pairs;
}

// The room a control has inside its parent: a frame's inside, within its border line, or any
// other parent's whole client area.
[[nodiscard]] inline QRect roomInside(const QWidget &parent) {
    const auto *frame = qobject_cast<const QGroupBox *>(&parent);
    if (frame == nullptr)
        return parent.rect();
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    const int line = frame->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, frame);
    return frame->rect().adjusted(line, line, -line, -line);
}

// The layout's controls that do not lie wholly inside their parent's room.
[[nodiscard]] inline QStringList controlsOutsideTheirParent(const QWidget &window) {
    QStringList outside;
    for (const QWidget *control : layoutControls(window)) {
        if (!roomInside(*control->parentWidget()).contains(control->geometry()))
            outside << control->objectName();
    }
    return outside;
}

// How many characters of the face a box shows at once: its text room over the face's average
// character width.
[[nodiscard]] inline int charactersShown(const QLineEdit &box) {
    // The frame on each side, and the margin the line edit keeps inside it.
    constexpr int InnerMargin = 2;
    const int frame = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box);
    const QMargins text = box.textMargins();
    const int room = box.width() - 2 * (frame + InnerMargin) - text.left() - text.right();
    return room / box.fontMetrics().averageCharWidth();
}

// The captions of window that the face in use clips or runs out of their control's room, by
// control name: a button's caption wider or taller than the button's inside, a frame's caption
// wider than the frame or reaching its first control, a wrapped label's text taller than the
// label, or than the part of it above a button that covers its bottom.
[[nodiscard]] inline QStringList clippedCaptions(const QWidget &window) {
    QStringList clipped;
    for (const QPushButton *button : window.findChildren<const QPushButton *>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect inside =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        if (text.width() > inside.width() || text.height() > inside.height())
            clipped << button->objectName();
    }
    for (const QGroupBox *frame : window.findChildren<const QGroupBox *>()) {
        int firstTop = frame->height();
        for (const QWidget *child :
             frame->findChildren<const QWidget *>(Qt::FindDirectChildrenOnly))
            firstTop = std::min(firstTop, child->y());
        const QFontMetrics metrics = frame->fontMetrics();
        if (metrics.horizontalAdvance(frame->title()) > frame->width() ||
            metrics.height() > firstTop)
            clipped << frame->objectName();
    }
    for (const QLabel *label : window.findChildren<const QLabel *>()) {
        if (label->text().isEmpty() || !label->wordWrap())
            continue;
        int room = label->height();
        for (const QPushButton *button : window.findChildren<const QPushButton *>()) {
            if (button->parentWidget() == label->parentWidget() &&
                button->geometry().intersects(label->geometry()) && button->y() > label->y())
                room = std::min(room, button->y() - label->y());
        }
        const QRect wrapped = label->fontMetrics().boundingRect(
            QRect(0, 0, label->width(), 0), static_cast<int>(label->alignment()) | Qt::TextWordWrap,
            label->text());
        if (wrapped.height() > room || wrapped.width() > label->width())
            clipped << label->objectName();
    }
    return clipped;
}

// The names of the widgets the focus moves to on each of presses presses of Tab, starting where
// the focus is.
[[nodiscard]] inline QStringList tabWalk(int presses) {
    QStringList walked;
    for (int i = 0; i < presses; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyPress(focus, Qt::Key_Tab);
        QTest::keyRelease(focus, Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    return walked;
}

} // namespace widgets::testing
