#pragma once

#include <QLatin1String>

// The quiz's and the hidden room's fixed texts. Each is plain text without line breaks; the
// labels that show them wrap it to their width.

namespace hidden {

// The quiz's first question, about the author's second program.
inline constexpr QLatin1String QuizQuestion1{
    "My second program, Pebblecart, looked like a plain word pad, but it kept a secret: typing "
    "certain words into it had unexpected results, from a ringing bell to a sudden change of "
    "colour. So type every one of those words exactly as it wanted them."};

// The quiz's second question, about the author's third program.
inline constexpr QLatin1String QuizQuestion2{
    "My third program, Thimblepress, squeezed text into a fraction of its size. You put your text "
    "into the first of its two boxes, and the packed result came out in the second. Yet typing "
    "certain words into that second box made Thimblepress show a message of its own. Which three "
    "words were they? Write them in alphabetical order, one to each box."};

// What the quiz says when any answer is wrong.
inline constexpr QLatin1String WrongAnswers{"Sorry...one or more of those answers are wrong."};

// The hidden room's greeting, its subtitle (between two tildes) and the author's message.
inline constexpr QLatin1String RoomGreeting{"WELCOME TO THE QUIBO ROOM!"};

inline constexpr QLatin1String RoomSubtitle{
    "~A well-hidden secret, as snug as a burrow in Fernhollow~"};

inline constexpr QLatin1String RoomMessage{
    "Hello, and well done! If you are reading this, you typed the right phrase into the right "
    "box, then answered ten questions about programs that hardly anyone has ever seen. That makes "
    "you one of a very small club, and I am glad you found your way in. I built this editor over "
    "many quiet evenings, one field at a time, with a notebook full of positions and a pot of tea "
    "going cold beside me. Every box in the main window stands for a string somewhere in the "
    "cartridge, and finding each one took longer than I like to admit. Some were easy to spot; "
    "others hid behind odd codes and took whole weekends of patient guessing. When the last one "
    "finally fell into place, I wanted to leave something behind for the people curious enough "
    "to look under the floorboards, and this room is the result. My earlier programs each had a "
    "little secret of their own, so it felt wrong to let this one go out without one. I hope the "
    "quiz brought back a memory or two, or at least sent you digging through old folders to find "
    "the answers. Thank you for using this editor, for caring about the games it touches, and for "
    "the time you give to making them your own. Please keep a copy of every ROM image before you "
    "change it; the editor writes straight into the file, and a spare copy costs nothing. If you "
    "translate a game with it, or simply rename the hero after your cat, I would love to think "
    "that this small tool helped in some way. Now press the big button below to go back to work. "
    "The room will wait here for you, quiet and hidden, until the next time you want to visit. "
    "Until then, may your fields always fit in their boxes, may your saves never fail, and may "
    "your old games speak new words. Happy editing, and see you soon!"};

} // namespace hidden
