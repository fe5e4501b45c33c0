/*
 * Builds the quiz window in code from a table of places in twips and joins its controls to two
 * handlers. The Enter button and the Return key in a box lead to Command1_Click, which collects
 * the texts, has answersAreRight judge them, and either shows a message or emits answeredRight.
 * Cancel and Esc lead to Command2_Click, which only hides the window.
 */
#include "hidden/form3.h"

#include "hidden/controls.h"
#include "hidden/texts.h"

#include "resources/icons.h"
#include "widgets/control_geometry.h"
#include "widgets/fit_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include <tuple>

namespace hidden {

namespace {

using widgets::place;
using widgets::TwipsRect;

// The window's layout in twips, every control relative to the client area.
constexpr int ClientWidth = 6015;
constexpr int ClientHeight = 5025;
constexpr TwipsRect Label1Place{0, 0, 5655, 855};
constexpr TwipsRect Label2Place{0, 2640, 5775, 975};
// Indexed like QuizAnswers: entry 0 is the place of Text1, entry 9 that of Text10.
constexpr std::array<TwipsRect, AnswerCount> BoxPlaces{{
    {0, 840, 855, 285},
    {0, 1080, 855, 285},
    {0, 1320, 855, 285},
    {0, 1560, 855, 285},
    {0, 1800, 855, 285},
    {0, 2040, 855, 285},
    {0, 2280, 855, 285},
    {0, 3600, 1335, 285},
    {0, 3840, 855, 285},
    {0, 4080, 855, 285},
}};
constexpr TwipsRect Command1Place{1560, 4440, 1215, 495};
constexpr TwipsRect Command2Place{2760, 4440, 1215, 495};

} // namespace

// With CustomizeWindowHint only the hints listed here apply, so there is no minimize or maximize
// button.
Form3::Form3()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // Only close() deletes the window; hide() leaves it loaded with its answers.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("The Doors of the Quibo Zone"));
    setWindowIcon(resources::quiboIcon());
    setFixedSize(widgets::toPixels(ClientWidth, ClientHeight));

    // The first entry's std::tuple fixes the element type for the braced second one.
    for (const auto &[name, text, twips] : {std::tuple{"Label1", QuizQuestion1, Label1Place},
                                            {"Label2", QuizQuestion2, Label2Place}}) {
        QLabel *question = addLabel(*this, name, text, twips);
        widgets::fitLabel(*question, question->height());
    }
    for (std::size_t i = 0; i < AnswerCount; ++i) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        box->setAccessibleName(QStringLiteral("Answer %1").arg(i + 1));
        place(*box, BoxPlaces.at(i));
        // Default buttons serve Enter only within a QDialog, so each box needs this connection.
        connect(box, &QLineEdit::returnPressed, this, &Form3::Command1_Click);
        m_boxes.at(i) = box;
    }

    m_enter = addButton(*this, "Command1", QStringLiteral("Enter"), Command1Place);
    m_enter->setDefault(true);
    connect(m_enter, &QPushButton::clicked, this, &Form3::Command1_Click);

    m_cancel = addButton(*this, "Command2", QStringLiteral("Cancel"), Command2Place);
    connect(m_cancel, &QPushButton::clicked, this, &Form3::Command2_Click);

    // A plain window has no cancel button of its own: Esc anywhere in it is Cancel.
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this,
            &Form3::Command2_Click);

    // Chains box to box, then Enter, then Cancel.
    QWidget *previous = m_boxes.front();
    for (std::size_t i = 1; i < AnswerCount; ++i) {
        setTabOrder(previous, m_boxes.at(i));
        previous = m_boxes.at(i);
    }
    setTabOrder(previous, m_enter);
    setTabOrder(m_enter, m_cancel);
    m_boxes.front()->setFocus();
}

QLineEdit *Form3::answerBox(int number) const {
    // Numbers start at 1, so 10 gives index 9.
    if (number < 1 || number > static_cast<int>(AnswerCount))
        return nullptr;
    return m_boxes.at(static_cast<std::size_t>(number - 1));
}

void Form3::Command1_Click() {
    std::array<QString, AnswerCount> answers;
    for (std::size_t i = 0; i < AnswerCount; ++i)
        answers.at(i) = m_boxes.at(i)->text();
    if (!answersAreRight(answers)) {
        QMessageBox message(QMessageBox::NoIcon, QStringLiteral("Varnook"), WrongAnswers,
                            QMessageBox::Ok, this);
        message.exec();
        return;
    }
    // Directly connected slots run here, while the quiz is still visible. None may delete it,
    // since hide() follows.
    emit answeredRight();
    hide();
}

void Form3::Command2_Click() {
    hide();
}

} // namespace hidden
