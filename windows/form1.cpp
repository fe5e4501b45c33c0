/*
 * Builds the main window and carries each edit from its box to the ROM image. A box's text goes to
 * the session as it changes, and a write or a load brings the session's saved texts back into the
 * boxes. The menu, the buttons, Enter, Esc, a dropped file and closing the window share a few
 * steps: settle the unwritten edits, then load, write or quit. Steps that can fail report it
 * themselves and return whether the caller may go on. Questions, messages and file choices go
 * through callables given to the constructor, with dialogs standing in for those left empty.
 */
#include "windows/form1.h"

#include "windows/field_messages.h"
#include "windows/form2.h"
#include "windows/rom_folders.h"
#include "windows/sharing_messages.h"

#include "resources/icons.h"
#include "romtext/box_table.h"
#include "romtext/copier_header.h"
#include "widgets/control_geometry.h"
#include "widgets/fit_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <system_error>
#include <vector>

namespace windows {

namespace {

using romtext::BoxTable;
using romtext::FieldCount;
using romtext::Frame;
using widgets::place;
using widgets::TwipsRect;

// The window's layout in twips. A box of the Setup or Configuration frame is placed inside that
// frame, relative to it; every other control relative to the client area.
constexpr int ClientWidth = 8010;
constexpr int ClientHeight = 7920;
// Left, top, width and height, at 1440 twips to the inch. The parts are stacked without overlap:
// this frame ends at 960 + 2775 = 3735, the next starts at 3840 and ends at 6855, and the buttons
// start at 7080.
constexpr TwipsRect Frame1Place{0, 960, 7935, 2775};
constexpr TwipsRect Frame2Place{0, 3840, 7935, 3015};
constexpr TwipsRect Command1Place{5040, 7080, 1455, 615};
constexpr TwipsRect Command2Place{6600, 7080, 1335, 615};

// The box number is the one in the object name, such as Text21. It is not an index into the
// tables: RowOfBox turns it into one.
struct BoxPlace {
    int box;
    TwipsRect place;
};

// The order here is the order the boxes are created in, and Tab does not follow it, since
// setTabOrder links them afterwards. Under the Setup and Configuration headings the first two
// figures count from the frame's corner, so box 24 at top 240 stands at 3840 + 240 = 4080 in the
// client area.
constexpr auto BoxPlaces = std::to_array<BoxPlace>({
    {1, {120, 120, 1575, 375}},
    {6, {2040, 120, 735, 405}},
    {7, {2880, 120, 735, 375}},
    {8, {3720, 120, 735, 375}},
    {9, {4680, 120, 735, 375}},
    {13, {6120, 120, 495, 375}},
    {12, {6720, 120, 495, 375}},
    {2, {120, 480, 1095, 375}},
    {10, {2880, 600, 1575, 375}},
    {11, {4680, 600, 2535, 375}},
    {31, {240, 6960, 1575, 375}},
    {32, {2040, 6960, 1815, 375}},
    {33, {240, 7440, 1335, 375}},
    {34, {2040, 7440, 735, 375}},
    {35, {3000, 7440, 855, 375}},
    // Setup
    {14, {240, 240, 1935, 375}},
    {15, {2400, 240, 2295, 375}},
    {18, {4920, 240, 2895, 375}},
    {3, {240, 720, 735, 375}},
    {16, {2400, 720, 975, 375}},
    {19, {4920, 720, 975, 375}},
    {4, {240, 1080, 735, 375}},
    {17, {2400, 1080, 975, 375}},
    {20, {4920, 1080, 975, 375}},
    {5, {240, 1440, 735, 375}},
    {21, {4920, 1440, 1335, 375}},
    {22, {4920, 1800, 1215, 375}},
    {23, {4920, 2160, 1215, 375}},
    // Configuration
    {24, {240, 240, 6855, 375}},
    {25, {240, 600, 6855, 375}},
    {26, {240, 960, 6855, 375}},
    {27, {240, 1320, 6855, 375}},
    {28, {240, 1680, 6855, 375}},
    {29, {240, 2040, 6855, 375}},
    {30, {240, 2400, 6855, 375}},
});

// The boxes in tab order, between the Apply Changes button (first) and the Exit button (last).
constexpr auto TabOrder =
    std::to_array<int>({1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 2,  14, 15, 16, 17, 18,
                        19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35});

// Whether the box numbers are each box of the box table once, in any order.
template <std::size_t Count> consteval bool eachBoxOnce(const std::array<int, Count> &numbers) {
    // Marks table rows, not box numbers. A number with no row, or one whose row is already marked,
    // ends the check at once.
    std::array<bool, FieldCount> seen{};
    for (const int number : numbers) {
        const auto row = romtext::RowOfBox(number);
        if (!row || seen.at(*row))
            return false;
        seen.at(*row) = true;
    }
    // The loop alone would pass a list that is too short, such as {1, 3}. With no row repeated, a
    // length of FieldCount means that no row is left out.
    return Count == FieldCount;
}

// Copies out just the box numbers, so that one check serves both lists. A box added to the table
// but not to these lists stops the build here, before buildControls could leave its pointer unset.
static_assert(eachBoxOnce([] {
                  std::array<int, BoxPlaces.size()> numbers{};
                  for (std::size_t i = 0; i < BoxPlaces.size(); ++i)
                      numbers.at(i) = BoxPlaces.at(i).box;
                  return numbers;
              }()),
              "BoxPlaces must place each box of the box table once");
static_assert(eachBoxOnce(TabOrder), "TabOrder must hold each box of the box table once");

// The path of the ROM image a drag carries: one local file, not a folder, whose name the Open ROM
// dialog would list. Its bytes are taken from the URL itself, so that a name that is not valid
// UTF-8 reaches the file system as it is.
[[nodiscard]] std::optional<std::string> droppedRom(const QMimeData &data) {
    const QList<QUrl> urls = data.urls();
    // A drag of several files is refused whole rather than cut down to its first, and so is a link
    // to another machine.
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and decoding the escapes
    // gives back single bytes: %E9 becomes the one byte E9, with no attempt to read it as UTF-8.
    const std::string path =
        QByteArray::fromPercentEncoding(urls.front().path(QUrl::FullyEncoded).toLatin1())
            .toStdString();
    // With an error code is_directory does not throw, and it answers false for a path it cannot
    // examine. Such a path can still be accepted by its name, and load then reports what is wrong
    // with it.
    std::error_code error;
    if (std::filesystem::is_directory(path, error) ||
        !matchesAny(std::filesystem::path(path).filename().string(), splitPatterns(RomPatterns)))
        return std::nullopt;
    return path;
}

} // namespace

// An empty callable is replaced by the window's own dialog, so later code calls each of them
// without a test. The replacements are tied to this window and must not outlive it.
Form1::Form1(romtext::ASCIIControl &control, ChooseRom chooseRom, widgets::Report report,
             widgets::Ask ask, ChooseFile chooseFile, widgets::Inform inform, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
    , m_control(control)
    , m_chooseRom(chooseRom ? std::move(chooseRom) : [this] { return showOpenRomDialog(); })
    , m_report(report ? std::move(report) : widgets::messageBoxReport(this))
    , m_ask(ask ? std::move(ask) : widgets::messageBoxAsk(this))
    , m_chooseFile(chooseFile ? std::move(chooseFile) : fileDialog(this))
    , m_inform(inform ? std::move(inform) : widgets::messageBoxInform(this))
    , m_session(control) {
    setWindowIcon(resources::programIcon());
    buildMenu();
    // Must come before setTabOrder, which looks up the boxes and both buttons made here.
    buildControls();
    setTabOrder();
    updateCaption();
    setAcceptDrops(true);
    // Single shot with no delay: once started, the timer fires one time, when control is back in
    // the event loop and the drop handler has returned.
    m_openDropped.setSingleShot(true);
    m_openDropped.setInterval(0);
    connect(&m_openDropped, &QTimer::timeout, this,
            [this] { static_cast<void>(openRom(m_dropped)); });
    m_apply->setFocus();
}

Form1::~Form1() {
    // The focus moves while the window's controls are taken down, after this part of it is gone.
    disconnect(m_followFocus);
}

// Takes a box number and gives nullptr for one that is not in the box table. Code that already
// holds a row reads m_boxes directly.
QLineEdit *Form1::box(int number) const {
    const auto row = romtext::RowOfBox(number);
    return row ? m_boxes.at(*row) : nullptr;
}

int Form1::unwrittenCount() const {
    return static_cast<int>(m_session.unwrittenRows().count());
}

void Form1::buildMenu() {
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FFile"));
    QAction *open = file->addAction(QStringLiteral("Load ROM"), this, &Form1::OOpen_Click);
    open->setObjectName(QStringLiteral("OOpen"));
    open->setShortcut(Qt::Key_F2);
    QAction *save = file->addAction(QStringLiteral("Save ROM"), this, &Form1::SSave_Click);
    save->setObjectName(QStringLiteral("SSave"));
    save->setShortcut(Qt::Key_F3);
    QAction *saveAs =
        file->addAction(QStringLiteral("Save ROM As..."), this, &Form1::SSaveAs_Click);
    saveAs->setObjectName(QStringLiteral("SSaveAs"));
    saveAs->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    file->addAction(QStringLiteral("Create Patch..."), this, &Form1::CCreatePatch_Click)
        ->setObjectName(QStringLiteral("CCreatePatch"));
    file->addAction(QStringLiteral("Image Information..."), this, &Form1::IImageInformation_Click)
        ->setObjectName(QStringLiteral("IImageInformation"));
    file->addSeparator()->setObjectName(QStringLiteral("DDash"));
    QAction *exit = file->addAction(QStringLiteral("E&xit"), this, &Form1::EExit_Click);
    exit->setObjectName(QStringLiteral("EExit"));
}

void Form1::buildControls() {
    auto *client = new QWidget(this);
    client->setFixedSize(widgets::toPixels(ClientWidth, ClientHeight));
    setCentralWidget(client);
    // Holds the window at the size its fixed client area and menu bar need, so the user cannot
    // resize it and the fixed places stay right.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    auto *setup = new QGroupBox(QStringLiteral("Setup"), client);
    setup->setObjectName(QStringLiteral("Frame1"));
    place(*setup, Frame1Place);
    auto *configuration = new QGroupBox(QStringLiteral("Configuration"), client);
    configuration->setObjectName(QStringLiteral("Frame2"));
    place(*configuration, Frame2Place);

    for (const BoxPlace &boxPlace : BoxPlaces) {
        // value() cannot throw here: the check on BoxPlaces at compile time has shown that each
        // number has a row.
        const std::size_t row = romtext::RowOfBox(boxPlace.box).value();
        const romtext::BoxSpec &boxSpec = BoxTable.at(row);
        QWidget *frame = client;
        if (boxSpec.frame == Frame::Setup)
            frame = setup;
        else if (boxSpec.frame == Frame::Configuration)
            frame = configuration;
        auto *box = new widgets::FieldBox(frame);
        box->setObjectName(QStringLiteral("Text%1").arg(boxPlace.box));
        box->setAccessibleName(fieldPlaceCapitalized(row));
        // The boxes carry no label, while field lists and messages speak of "box 21".
        box->setToolTip(QStringLiteral("Box %1: at most %2 characters, position %3")
                            .arg(boxPlace.box)
                            .arg(boxSpec.limit)
                            .arg(romtext::FieldTable.at(row).firstPosition));
        box->setMaxLength(boxSpec.limit);
        place(*box, boxPlace.place);
        connect(box, &QLineEdit::returnPressed, this, &Form1::Command1_Click);
        // textChanged is sent for setText as well as for typing, so a text put in by showSaved
        // also reaches the session. The row is captured by value because it belongs to this turn
        // of the loop.
        connect(box, &QLineEdit::textChanged, this, [this, row](const QString &text) {
            m_session.SetText(row, text.toStdString());
            updateCaption();
        });
        // Stored under the table row, so the loops over FieldCount and the rows named in errors
        // find the box directly. The pointer does not own the box: its parent widget deletes it.
        m_boxes.at(row) = box;
    }
    for (QGroupBox *frame : {setup, configuration})
        widgets::fitFrameCaption(*frame);

    m_apply = new QPushButton(QStringLiteral("Apply Changes"), client);
    m_apply->setObjectName(QStringLiteral("Command1"));
    m_apply->setDefault(true);
    place(*m_apply, Command1Place);
    connect(m_apply, &QPushButton::clicked, this, &Form1::Command1_Click);

    m_exit = new QPushButton(QStringLiteral("E&xit"), client);
    m_exit->setObjectName(QStringLiteral("Command2"));
    // Outside a dialog a push button is not auto-default, and Enter would then do nothing while
    // Exit has the focus.
    m_exit->setAutoDefault(true);
    place(*m_exit, Command2Place);
    connect(m_exit, &QPushButton::clicked, this, &Form1::Command2_Click);
    for (QPushButton *button : {m_apply, m_exit})
        widgets::fitButton(*button);
    // Enter presses Apply Changes from every box and from Apply Changes itself, and Exit while
    // Exit has the focus; the button Enter would press is the one drawn as the default.
    m_followFocus = connect(
        qApp, &QApplication::focusChanged, this,
        [this](const QWidget *, const QWidget *now) { m_apply->setDefault(now != m_exit); });

    // A main window has no cancel button of its own: Esc anywhere in it runs Exit.
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this,
            &Form1::Command2_Click);
}

// Links the controls in pairs, each to the one before it: Apply Changes to box 1, box 1 to box 3,
// and so on to box 35 and Exit. The pairs must be set in this order, because each call moves its
// second control to just after its first.
void Form1::setTabOrder() {
    QWidget *previous = m_apply;
    for (const int number : TabOrder) {
        QWidget::setTabOrder(previous, box(number));
        previous = box(number);
    }
    QWidget::setTabOrder(previous, m_exit);
}

// The default for m_chooseRom. The dialog is handed m_control, and only the accepted or cancelled
// outcome is returned: the chosen path is read from RomPath by OOpen_Click.
bool Form1::showOpenRomDialog() {
    Form2 dialog(m_control, systemPlaces(), {}, this);
    return dialog.exec() == QDialog::Accepted;
}

// The chooser leaves its choice in RomPath, so the open image's path is kept and put back before
// anything else runs. With A open and B chosen, RomPath is A again while openRom asks about the
// edits, which belong to A. A cancelled choice also ends with A.
void Form1::OOpen_Click() {
    const std::string open = m_control.RomPath();
    const bool chosen = m_chooseRom();
    const std::string choice = m_control.RomPath();
    m_control.setRomPath(open);
    if (chosen)
        openRom(choice);
}

// The way in for both the menu and a drop. False means that the user kept the edits or that the
// load failed, and in both cases the image open before stays open.
bool Form1::openRom(const std::string &path) {
    if (!settleUnwrittenEdits(QStringLiteral("loading %1").arg(widgets::shownPath(path))))
        return false;
    return load(path);
}

// Does not ask about unwritten edits, and on success overwrites them in the boxes. Callers must
// have settled them first, as openRom and reloadDiscardingEdits do.
bool Form1::load(const std::string &path) {
    // Compared before Load, since a successful load makes path the session's image and the two
    // would then always be equal.
    const bool another = path != m_session.imagePath();
    const auto loaded = m_session.Load(path);
    if (!loaded) {
        const std::string &open = m_session.imagePath();
        const QString stays =
            open.empty() ? QStringLiteral("No box was changed, and no ROM image is open.")
                         : QStringLiteral("No box was changed: Apply Changes and Save ROM still "
                                          "write into %1.")
                               .arg(widgets::shownPath(open));
        // One arg call puts in all three texts, so a percent sign and digit within the path are
        // not taken for a place to fill. If the error names a row, its box gets the focus.
        reportAbout(QStringLiteral("Cannot load the ROM image %1.\n%2\n%3")
                        .arg(widgets::shownPath(path), describe(loaded.error()), stays),
                    loaded.error().row);
        return false;
    }
    for (std::size_t row = 0; row < FieldCount; ++row)
        showSaved(row);
    // A box whose text stays the same sends no textChanged, so two images with equal fields would
    // otherwise leave the old file name in the title.
    updateCaption();
    // Once an image is opened: a reload of the same one says it no more, nor asks again.
    if (another) {
        // Cleared for another image only: what was allowed for one file does not carry over to the
        // next, while a reload of the same file keeps it.
        m_headeredAllowed = false;
        if (romtext::LooksHeadered(static_cast<std::uint64_t>(m_session.imageSize())))
            m_inform(headeredNotice(path, m_session.imageSize()));
    }
    const romtext::JournalOutcome &journal = *loaded;
    // The image is open even so, which is why this is a message and the result is still true.
    if (journal.left)
        m_report(QStringLiteral("%1 is loaded, but:\n%2")
                     .arg(widgets::shownPath(path), describe(*journal.left)));
    reportRestored(journal.restored);
    return true;
}

// Puts the saved text in place of whatever the box holds. If that changes the text, textChanged
// passes it on to the session, so an edit in this row is gone from both.
void Form1::showSaved(std::size_t row) {
    QLineEdit &box = *m_boxes.at(row);
    box.setText(QString::fromStdString(m_session.savedText(row)));
    box.setCursorPosition(0); // show the start of a text longer than the box is wide
}

void Form1::Command1_Click() {
    static_cast<void>(writeEdits());
}

// True only when the write went through. False covers a refusal, a reported failure, a cancelled
// question and a reload, so a caller that must tell a reload apart looks at unwrittenCount, as
// settleUnwrittenEdits does.
bool Form1::writeEdits() {
    if (!mayWriteIntoHeadered())
        return false;
    // An image another program changed is written only when the user says so, once.
    const auto written = writeOnce(romtext::IfChanged::Refuse);
    if (!written)
        return false;
    const std::optional<romtext::ChangedOnDisk> &changed = *written;
    if (!changed)
        return true;
    switch (askAboutChangeOnDisk(*changed)) {
    case widgets::Choice::WriteAnyway: {
        const auto anyway = writeOnce(romtext::IfChanged::WriteAnyway);
        // Written means a result is there and holds no ChangedOnDisk. Testing has_value() alone
        // would count an image found changed as a success.
        return anyway.has_value() && !anyway->has_value();
    }
    case widgets::Choice::Reload:
        reloadDiscardingEdits();
        return false;
    default:
        return false;
    }
}

// Three outcomes: an empty optional when written, a ChangedOnDisk when the image was found
// changed, and Failed when the write failed and the user has been told. The middle one is not
// reported here, because the caller has to ask about it.
std::expected<std::optional<romtext::ChangedOnDisk>, Form1::Failed>
Form1::writeOnce(romtext::IfChanged ifChanged) {
    const auto result = m_session.Apply(ifChanged);
    if (!result) {
        if (const auto *changed = std::get_if<romtext::ChangedOnDisk>(&result.error()))
            return *changed;
    }
    if (result) {
        // The rows the session names are shown again from its saved texts, so each box agrees with
        // what the session now holds as saved.
        for (const romtext::RowText &changed : result->changed)
            showSaved(changed.row);
        updateCaption();
        reportRestored(result->restored);
        return std::nullopt;
    }

    // ChangedOnDisk has returned above, so the error holds the other alternative and get does not
    // throw.
    const auto &failure = std::get<romtext::WriteFailure>(result.error());
    const romtext::FieldError &error = failure.error;
    if (error.kind == romtext::FieldFailure::NoImageOpen) {
        m_report(QStringLiteral("No ROM image is open: choose one with File, Load ROM (F2) "
                                "first. Nothing was written."));
        return std::unexpected(Failed{});
    }
    const QString outcome =
        failure.journalKept
            ? QStringLiteral("What was written could not all be put back: its journal stays "
                             "beside the image, and the next Load ROM or Apply Changes puts every "
                             "field back as it was. Until then nothing is written into it.")
            : QStringLiteral("Nothing was written.");
    reportAbout(QStringLiteral("Cannot write the changes to %1.\n%2\n%3")
                    .arg(widgets::shownPath(error.file), describe(error), outcome),
                error.row);
    return std::unexpected(Failed{});
}

// An empty set says nothing, so load and writeOnce can pass on what they got without a test. The
// places are listed in table order, whatever order they were restored in.
void Form1::reportRestored(const romtext::RowSet &restored) {
    if (restored.none())
        return;
    QStringList fields;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (restored[row])
            fields << fieldPlace(row);
    }
    m_report(
        QStringLiteral("An earlier write into %1 was cut off before it ended, so every field "
                       "it had written was put back as it was before it: %2.")
            .arg(widgets::shownPath(m_session.imagePath()), fields.join(QStringLiteral("; "))));
}

widgets::Choice Form1::askAboutChangeOnDisk(const romtext::ChangedOnDisk &changed, Into into) {
    const QString file = widgets::shownPath(changed.file);
    // Counts the fields that differ on disk. The number of edits waiting in the boxes is a
    // separate count, used only to word the question: 3 fields may have changed on disk while 1
    // edit waits.
    const auto count = static_cast<int>(changed.rows.count());
    QString what;
    // The replaced file is tested first, so a file that was both replaced and cut short is
    // described as replaced. For a file cut short its length is given instead of a count of
    // fields.
    if (changed.replaced)
        what = count == 1 ? QStringLiteral("Another file has taken the place of %1 since it was "
                                           "loaded or last written, and 1 of its fields differs.")
                                .arg(file)
                          : QStringLiteral("Another file has taken the place of %1 since it was "
                                           "loaded or last written, and %2 of its fields differ.")
                                .arg(file)
                                .arg(count);
    else if (changed.cutShortTo)
        what = QStringLiteral("Another program has cut %1 short to %2 bytes since it was loaded "
                              "or last written, so not all of its fields are there.")
                   .arg(file)
                   .arg(*changed.cutShortTo);
    else
        what = count == 1 ? QStringLiteral("Another program has changed 1 field of %1 since it "
                                           "was loaded or last written.")
                                .arg(file)
                          : QStringLiteral("Another program has changed %2 fields of %1 since it "
                                           "was loaded or last written.")
                                .arg(file)
                                .arg(count);
    QString ask;
    if (into == Into::ANewImage)
        ask = QStringLiteral("Reload the image, or write the new image from it as it is now "
                             "anyway?");
    else
        ask = unwrittenCount() == 1 ? QStringLiteral("Reload the image, or write the edited field "
                                                     "into it anyway?")
                                    : QStringLiteral("Reload the image, or write the edited "
                                                     "fields into it anyway?");
    // Cancel is the preset answer, so accepting the question unread neither overwrites the other
    // program's changes nor drops the edits.
    return askKeepingFocus(
        {QStringLiteral("%1 Nothing was written.\n%2").arg(what, ask),
         {widgets::Choice::Reload, widgets::Choice::WriteAnyway, widgets::Choice::Cancel},
         widgets::Choice::Cancel});
}

void Form1::reloadDiscardingEdits() {
    // The edits cannot be saved into the image first: that is what Write Anyway does.
    const std::string path = m_session.imagePath();
    const auto answer = askAboutUnwrittenEdits(
        QStringLiteral("reloading %1").arg(widgets::shownPath(path)), Saving::NotOffered);
    // No answer means there was nothing unwritten to ask about, so the reload goes ahead as it
    // does after Discard. Cancel leaves the boxes and their edits alone.
    if (!answer || *answer == widgets::Choice::Discard)
        static_cast<void>(load(path));
}

widgets::Choice Form1::askKeepingFocus(const widgets::Question &question) {
    // Read before the question is asked, since a message box takes the focus for itself.
    QWidget *focus = QApplication::focusWidget();
    if (!isAncestorOf(focus))
        focus = nullptr; // only a control of this window lives as long as the window does
    const widgets::Choice answer = m_ask(question);
    // Only Cancel returns the user to the box being edited. The other answers go on to a write, a
    // load or an exit, which may place the focus themselves.
    if (answer == widgets::Choice::Cancel && focus != nullptr)
        focus->setFocus();
    return answer;
}

// Gives nullopt when no field is unwritten, which callers treat as leave to go on. The text in
// before completes the question, as in "before exiting?". It changes nothing itself: acting on the
// answer is left to the caller.
std::optional<widgets::Choice> Form1::askAboutUnwrittenEdits(const QString &before, Saving saving) {
    const int count = unwrittenCount();
    if (count == 0)
        return std::nullopt;
    const std::string &path = m_session.imagePath();
    const QString file = widgets::shownPath(path);
    const std::vector<widgets::Choice> discardOrStay{widgets::Choice::Discard,
                                                     widgets::Choice::Cancel};
    // With no image there is nothing to save into, so only Discard and Cancel are offered,
    // whatever saving says.
    if (path.empty()) {
        return askKeepingFocus(
            {count == 1 ? QStringLiteral("1 field is edited, but no ROM image is open to write it "
                                         "into.\nDiscard it before %1?")
                              .arg(before)
                        : QStringLiteral("%1 fields are edited, but no ROM image is open to write "
                                         "them into.\nDiscard them before %2?")
                              .arg(count)
                              .arg(before),
             discardOrStay, widgets::Choice::Cancel});
    }
    if (saving == Saving::NotOffered) {
        return askKeepingFocus(
            {count == 1 ? QStringLiteral("1 field is edited and not yet written into %1.\nDiscard "
                                         "it before %2?")
                              .arg(file, before)
                        : QStringLiteral("%1 fields are edited and not yet written into "
                                         "%2.\nDiscard them before %3?")
                              .arg(count)
                              .arg(file, before),
             discardOrStay, widgets::Choice::Cancel});
    }
    // Save is preset here, while the forms without it preset Cancel: in each, the preset answer is
    // one that does not throw the edits away.
    return askKeepingFocus(
        {count == 1 ? QStringLiteral("1 field is not yet written into %1.\nWrite it before %2?")
                          .arg(file, before)
                    : QStringLiteral("%1 fields are not yet written into %2.\nWrite them before "
                                     "%3?")
                          .arg(count)
                          .arg(file, before),
         {widgets::Choice::Save, widgets::Choice::Discard, widgets::Choice::Cancel},
         widgets::Choice::Save});
}

// True means that the caller may go on. Discard does not clear the boxes here: the load that
// follows overwrites them, or the program ends. If that load fails, the edits are therefore still
// in place.
bool Form1::settleUnwrittenEdits(const QString &before) {
    const auto answer = askAboutUnwrittenEdits(before, Saving::Offered);
    if (!answer || *answer == widgets::Choice::Discard)
        return true;
    if (*answer != widgets::Choice::Save)
        return false;
    // A save that met an image changed on disk may end in its reload, the edits discarded: then
    // they are settled too, and what the user asked for goes on.
    return writeEdits() || unwrittenCount() == 0;
}

// Runs at each change of a box, so the mark appears with the first unwritten edit and goes when
// the last is undone or written. With no image open the title has no "[*]" to show a mark in, so
// edits made then leave the window unmarked.
void Form1::updateCaption() {
    const std::string &path = m_session.imagePath();
    if (path.empty()) {
        setWindowFilePath({});
        setWindowTitle(QStringLiteral("Varnook"));
        setWindowModified(false);
        return;
    }
    // Qt's form for a document window: the file's name, the mark for unsaved changes where "[*]"
    // stands, and the program's name.
    setWindowFilePath(widgets::shownPath(path));
    // A "[*]" in the name itself is doubled, which Qt shows as it is.
    const QString name = QFileInfo(windowFilePath())
                             .fileName()
                             .replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(QStringLiteral("%1[*] \u2014 Varnook").arg(name));
    setWindowModified(unwrittenCount() > 0);
}

void Form1::reportAbout(const QString &text, std::optional<std::size_t> row) {
    // The message comes before the focus is moved, so that the focus ends on the box in question
    // and not where it was when the message opened.
    m_report(text);
    if (row)
        m_boxes.at(*row)->setFocus();
}

void Form1::Command2_Click() {
    // Once leaving is agreed the flag stays set, and closeEvent does not ask again when quitting
    // closes the window. After Discard the edits still count as unwritten, so without the flag the
    // same question would come twice.
    if (m_exiting || settleUnwrittenEdits(QStringLiteral("exiting"))) {
        m_exiting = true;
        QCoreApplication::quit();
    }
}

// Accepts only what dropEvent would take, so the pointer shows during the drag whether the file
// can be dropped.
void Form1::dragEnterEvent(QDragEnterEvent *event) {
    if (droppedRom(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dragMoveEvent(QDragMoveEvent *event) {
    if (droppedRom(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dropEvent(QDropEvent *event) {
    const auto path = droppedRom(*event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drag ends first: a question or a message during the drop would hold up the program
    // the file came from.
    m_dropped = *path;
    // Starting a timer that is still waiting restarts it, and m_dropped holds one path, so of two
    // drops in quick succession only the later is opened.
    m_openDropped.start();
}

void Form1::closeEvent(QCloseEvent *event) {
    if (!m_exiting && !settleUnwrittenEdits(QStringLiteral("exiting"))) {
        // Ignoring the event keeps the window open, with its edits, when the user cancels or the
        // save fails.
        event->ignore();
        return;
    }
    // Set before quit, which may close the windows and come back here: the second pass then
    // accepts at once.
    m_exiting = true;
    event->accept();
    QCoreApplication::quit();
}

} // namespace windows
