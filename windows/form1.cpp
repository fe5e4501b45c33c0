#include "windows/form1.h"

#include "windows/form2.h"

#include "resources/icons.h"
#include "romtext/box_table.h"
#include "romtext/field_commands.h"
#include "widgets/control_geometry.h"
#include "widgets/line_edit_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>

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
constexpr TwipsRect Frame1Place{0, 960, 7935, 2775};
constexpr TwipsRect Frame2Place{0, 3840, 7935, 3015};
constexpr TwipsRect Command1Place{5040, 7080, 1455, 615};
constexpr TwipsRect Command2Place{6600, 7080, 1335, 615};

struct BoxPlace {
    int box;
    TwipsRect place;
};

constexpr std::array<BoxPlace, FieldCount> BoxPlaces{{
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
}};

// The boxes in tab order, between the Apply Changes button (first) and the Exit button (last).
constexpr std::array<int, FieldCount> TabOrder{1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                               2,  14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                               25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

[[nodiscard]] QString fileName(const romtext::FieldError &error) {
    return QString::fromStdString(error.file);
}

[[nodiscard]] QString message(const romtext::FieldError &error) {
    return QString::fromStdString(error.message());
}

// Why Apply wrote nothing into an image that changed on disk.
[[nodiscard]] QString changedOnDisk(const romtext::ChangedOnDisk &changed) {
    const auto count = static_cast<int>(changed.rows.count());
    const QString fields =
        count == 1 ? QStringLiteral("1 field") : QStringLiteral("%1 fields").arg(count);
    const QString what =
        changed.replaced
            ? QStringLiteral("another file has taken its place since it was loaded or last "
                             "written, and %1 of its fields differ")
                  .arg(count)
            : QStringLiteral("%1 changed on disk since it was loaded or last written").arg(fields);
    return QStringLiteral("Cannot write the changes to %1: %2.\nNothing was written.")
        .arg(QString::fromStdString(changed.file), what);
}

} // namespace

Form1::Form1(romtext::ASCIIControl &control, ChooseRom chooseRom, widgets::Report report,
             QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
    , m_control(control)
    , m_chooseRom(chooseRom ? std::move(chooseRom) : [this] { return showOpenRomDialog(); })
    , m_report(report ? std::move(report) : widgets::messageBoxReport(this)) {
    setWindowTitle(QStringLiteral("Varnook"));
    setWindowIcon(QIcon(QString::fromLatin1(resources::ProgramIcon)));
    buildMenu();
    buildControls();
    setTabOrder();
    m_apply->setFocus();
}

QLineEdit *Form1::box(int number) const {
    const auto row = romtext::RowOfBox(number);
    return row ? m_boxes.at(*row) : nullptr;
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
    file->addSeparator()->setObjectName(QStringLiteral("DDash"));
    QAction *exit = file->addAction(QStringLiteral("E&xit"), this, &Form1::EExit_Click);
    exit->setObjectName(QStringLiteral("EExit"));
}

void Form1::buildControls() {
    auto *client = new QWidget(this);
    client->setFixedSize(widgets::toPixels(ClientWidth, ClientHeight));
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    auto *setup = new QGroupBox(QStringLiteral("Setup"), client);
    setup->setObjectName(QStringLiteral("Frame1"));
    place(*setup, Frame1Place);
    auto *configuration = new QGroupBox(QStringLiteral("Configuration"), client);
    configuration->setObjectName(QStringLiteral("Frame2"));
    place(*configuration, Frame2Place);

    for (const BoxPlace &boxPlace : BoxPlaces) {
        const std::size_t row = romtext::RowOfBox(boxPlace.box).value();
        const romtext::BoxSpec &boxSpec = BoxTable.at(row);
        QWidget *frame = client;
        if (boxSpec.frame == Frame::Setup)
            frame = setup;
        else if (boxSpec.frame == Frame::Configuration)
            frame = configuration;
        auto *box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("Text%1").arg(boxPlace.box));
        box->setAccessibleName(QStringLiteral("Field %1").arg(boxPlace.box));
        box->setMaxLength(boxSpec.limit);
        box->setValidator(&m_validator);
        place(*box, boxPlace.place);
        connect(box, &QLineEdit::returnPressed, this, &Form1::Command1_Click);
        m_boxes.at(row) = box;
    }

    m_apply = new QPushButton(QStringLiteral("Apply Changes"), client);
    m_apply->setObjectName(QStringLiteral("Command1"));
    m_apply->setDefault(true);
    m_apply->setAutoDefault(true);
    place(*m_apply, Command1Place);
    connect(m_apply, &QPushButton::clicked, this, &Form1::Command1_Click);

    m_exit = new QPushButton(QStringLiteral("E&xit"), client);
    m_exit->setObjectName(QStringLiteral("Command2"));
    m_exit->setAutoDefault(true);
    place(*m_exit, Command2Place);
    connect(m_exit, &QPushButton::clicked, this, &Form1::Command2_Click);

    // A main window has no cancel button of its own: Esc anywhere in it runs Exit.
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this,
            &Form1::Command2_Click);
}

void Form1::setTabOrder() {
    QWidget *previous = m_apply;
    for (const int number : TabOrder) {
        QWidget::setTabOrder(previous, box(number));
        previous = box(number);
    }
    QWidget::setTabOrder(previous, m_exit);
}

bool Form1::showOpenRomDialog() {
    Form2 dialog(m_control, systemPlaces(), {}, this);
    return dialog.exec() == QDialog::Accepted;
}

void Form1::OOpen_Click() {
    const std::string previous = m_control.RomPath();
    if (!m_chooseRom()) {
        m_control.setRomPath(previous);
        return;
    }
    auto loaded = romtext::ReadAllFields(m_control);
    if (!loaded) {
        m_control.setRomPath(previous);
        m_report(QStringLiteral("Cannot load the ROM image %1.\n%2\nNo box was changed.")
                     .arg(fileName(loaded.error()), message(loaded.error())));
        return;
    }
    m_knowledge = std::move(loaded->knowledge);
    for (std::size_t row = 0; row < FieldCount; ++row)
        showRead(row, loaded->texts.at(row));
}

void Form1::showRead(std::size_t row, const std::string &text) {
    QLineEdit &box = *m_boxes.at(row);
    box.setText(QString::fromStdString(text));
    box.setCursorPosition(0); // show the start of a text longer than the box is wide
    m_savedTexts.at(row) = box.text();
}

void Form1::Command1_Click() {
    romtext::RowSet edited;
    std::vector<widgets::LineEditText> texts;
    texts.reserve(FieldCount);
    romtext::FieldBoxes boxes{};
    for (std::size_t row = 0; row < FieldCount; ++row) {
        edited[row] = m_boxes.at(row)->text() != m_savedTexts.at(row);
        boxes.at(row) = &texts.emplace_back(*m_boxes.at(row));
    }

    const auto result = romtext::WriteEditedFields(m_control, boxes, edited, m_knowledge,
                                                   romtext::IfChanged::Refuse);
    if (!result) {
        if (const auto *changed = std::get_if<romtext::ChangedOnDisk>(&result.error())) {
            m_report(changedOnDisk(*changed));
            return;
        }
    }
    const auto *failure = result ? nullptr : std::get_if<romtext::WriteFailure>(&result.error());
    const romtext::WriteReport &done = result ? *result : failure->done;
    QStringList writtenNames;
    for (std::size_t row = 0; row < FieldCount; ++row) {
        if (done.written[row]) {
            m_savedTexts.at(row) = m_boxes.at(row)->text();
            writtenNames << QString::fromStdString(romtext::FieldName(row));
        }
    }
    for (const romtext::RowText &changed : done.changed)
        showRead(changed.row, changed.text);
    if (result)
        return;

    const romtext::FieldError &error = failure->error;
    if (error.file.empty()) {
        m_report(QStringLiteral("No ROM image is open: choose one with File, Load ROM (F2) "
                                "first. Nothing was written."));
        return;
    }
    const QString writtenBefore = writtenNames.isEmpty()
                                      ? QStringLiteral("Nothing was written.")
                                      : QStringLiteral("Written before the failure: %1.")
                                            .arg(writtenNames.join(QStringLiteral("; ")));
    m_report(QStringLiteral("Cannot write the changes to %1.\n%2\n%3")
                 .arg(fileName(error), message(error), writtenBefore));
}

void Form1::Command2_Click() {
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent *event) {
    event->accept();
    QCoreApplication::quit();
}

} // namespace windows
