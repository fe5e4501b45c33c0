#pragma once

#include <QLatin1String>
#include <QWidget>

class QPushButton;

namespace hidden {

// The hidden room: a greeting, a subtitle, the author's message and two pictures, in a sizable
// top-level window whose controls stay where they are when it is resized. Its button (and Enter)
// hides it; the close box unloads it (the window deletes itself).
class Form4 final : public QWidget {
    Q_OBJECT
public:
    // The greeting's own face, from the package fonts-cherrybomb.
    static constexpr QLatin1String GreetingFace{"Cherry Bomb"};

    // A fresh room with the focus on its button. Its greeting asks for greetingFace, and where
    // that face is missing falls back to the default face at the same size and style.
    explicit Form4(QLatin1String greetingFace = GreetingFace);

    // The button: hides the room.
    void Command1_Click();

private:
    QPushButton *m_button = nullptr;
};

} // namespace hidden
