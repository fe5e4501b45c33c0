/*
 * Turns a Question into a message box and the clicked button back into a Choice. buttonFor
 * supplies each answer's caption and role; the returned function adds the buttons, waits in exec
 * and looks up what was clicked.
 */
#include "widgets/ask.h"

#include <QMessageBox>
#include <QPushButton>

#include <map>

namespace widgets {

namespace {

struct Button {
    const char *caption;
    QMessageBox::ButtonRole role;
};

[[nodiscard]] Button buttonFor(Choice choice) {
    switch (choice) {
    case Choice::Save:
        return {"&Save", QMessageBox::AcceptRole};
    case Choice::Discard:
        return {"&Discard", QMessageBox::DestructiveRole};
    case Choice::Reload:
        return {"&Reload", QMessageBox::AcceptRole};
    case Choice::WriteAnyway:
        return {"&Write Anyway", QMessageBox::DestructiveRole};
    // Cancel leaves the switch for the return below it, so a value outside the enum gives a Cancel
    // button too.
    case Choice::Cancel:
        break;
    }
    return {"&Cancel", QMessageBox::RejectRole};
}

} // namespace

Ask messageBoxAsk(QWidget *parent) {
    // Only the pointer is captured, so parent has to outlive the returned Ask.
    return [parent](const Question &question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Varnook"), question.text,
                        QMessageBox::NoButton, parent);
        std::map<const QAbstractButton *, Choice> choices;
        for (const Choice choice : question.choices) {
            const Button button = buttonFor(choice);
            QPushButton *added = box.addButton(QString::fromLatin1(button.caption), button.role);
            choices.emplace(added, choice);
            if (choice == question.byDefault)
                box.setDefaultButton(added);
            if (choice == Choice::Cancel)
                box.setEscapeButton(added);
        }
        box.exec();
        const auto chosen = choices.find(box.clickedButton());
        // With no clicked button, or one not in the map, the answer is Cancel.
        return chosen == choices.end() ? Choice::Cancel : chosen->second;
    };
}

} // namespace widgets
