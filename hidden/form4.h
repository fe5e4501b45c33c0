#pragma once

#include <QWidget>

class QPushButton;

namespace hidden {

// The hidden room: a greeting, a subtitle, the author's message and two pictures, in a sizable
// top-level window whose controls stay where they are when it is resized. Its button (and Enter)
// hides it; the close box unloads it (the window deletes itself).
class Form4 final : public QWidget {
    Q_OBJECT
public:
    // A fresh room with the focus on its button.
    Form4();

    // The button: hides the room.
    void Command1_Click();

private:
    QPushButton *m_button = nullptr;
};

} // namespace hidden
