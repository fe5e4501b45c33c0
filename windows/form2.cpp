#include "windows/form2.h"

#include "windows/file_list.h"

#include "widgets/control_geometry.h"
#include "widgets/fit_text.h"

#include "resources/icons.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace windows {

namespace {

using widgets::place;
using widgets::TwipsRect;

// The dialog's layout in twips. Resizing the dialog moves none of the controls.
constexpr int ClientWidth = 4050;
constexpr int ClientHeight = 2910;
constexpr TwipsRect Dir1Place{120, 120, 1935, 1890};
constexpr TwipsRect Drive1Place{120, 2040, 1935, 315};
constexpr TwipsRect File1Place{2160, 120, 1815, 2235};
constexpr TwipsRect Command1Place{1560, 2400, 1035, 435};

// The directory list's folder icons, taken from the application's style once for the whole
// process and never destroyed, as the dialog's own icon is (resources::openRomIcon()). The style
// builds a new icon on every call, and an icon's pixmaps are cached under its own key. Qt 6.4's
// Fusion style happens to load the same cached pictures into each new icon, so these did not
// grow the memory as the window icon did, but nothing promises that of every style or theme.
struct FolderIcons {
    QIcon open;
    QIcon closed;
};

[[nodiscard]] const FolderIcons &folderIcons() {
    static const FolderIcons *const icons = [] {
        const QStyle *style = QApplication::style();
        return new FolderIcons{style->standardIcon(QStyle::SP_DirOpenIcon),
                               style->standardIcon(QStyle::SP_DirClosedIcon)};
    }();
    return *icons;
}

// An entry of the directory list. It keeps its name and its place among the dialog's paths; its
// tooltip is its name and its icon its kind's, an open folder on the path down to the folder shown
// and a closed one below it, so that a folder of many subdirectories keeps no copies of them.
class DirectoryItem final : public QTreeWidgetItem {
public:
    DirectoryItem(const QString &name, bool onThePath, std::size_t index)
        : m_onThePath(onThePath)
        , m_index(index) {
        setText(0, name);
    }

    // The entry's place among the dialog's paths.
    [[nodiscard]] std::size_t index() const { return m_index; }

    [[nodiscard]] QVariant data(int column, int role) const override {
        if (role == Qt::ToolTipRole)
            return QTreeWidgetItem::data(column, Qt::DisplayRole);
        if (role == Qt::DecorationRole)
            return m_onThePath ? folderIcons().open : folderIcons().closed;
        return QTreeWidgetItem::data(column, role);
    }

private:
    bool m_onThePath;
    std::size_t m_index;
};

} // namespace

RomPlaces systemPlaces() {
    RomPlaces places;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const std::string root = QFile::encodeName(volume.rootPath()).toStdString();
        std::error_code error;
        if (volume.isValid() && volume.isReady() && std::filesystem::is_directory(root, error))
            places.roots.push_back(root);
    }
    places.roots.emplace_back("/");
    std::ranges::sort(places.roots);
    const auto [first, last] = std::ranges::unique(places.roots);
    places.roots.erase(first, last);

    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    places.start = (error || current.empty() ? std::filesystem::path("/") : current).string();
    return places;
}

Form2::Form2(romtext::ASCIIControl &control, RomPlaces places, widgets::Report report,
             QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_control(control)
    , m_places(std::move(places))
    , m_report(report ? std::move(report) : widgets::messageBoxReport(this))
    , m_patterns(splitPatterns(RomPatterns))
    , m_dirList(new QTreeWidget(this))
    , m_driveList(new QComboBox(this))
    , m_fileList(new FileList(this))
    , m_open(new QPushButton(QStringLiteral("Open"), this)) {
    setWindowTitle(QStringLiteral("Open ROM"));
    setWindowIcon(resources::openRomIcon());
    resize(widgets::toPixels(ClientWidth, ClientHeight));

    m_dirList->setObjectName(QStringLiteral("Dir1"));
    m_dirList->setAccessibleName(QStringLiteral("Directories"));
    m_dirList->setHeaderHidden(true);
    m_dirList->setRootIsDecorated(false);
    m_dirList->setItemsExpandable(false);
    m_dirList->setIndentation(8);
    // Every level is always open, so the branches need no open or closed marks.
    m_dirList->setStyleSheet(QStringLiteral("QTreeView::branch { image: none; }"));
    place(*m_dirList, Dir1Place);
    m_dirList->installEventFilter(this);
    connect(m_dirList, &QTreeWidget::itemDoubleClicked, this,
            [this](const QTreeWidgetItem *item) { enterDirectory(item); });

    m_driveList->setObjectName(QStringLiteral("Drive1"));
    m_driveList->setAccessibleName(QStringLiteral("Drives"));
    for (const std::string &root : m_places.roots)
        m_driveList->addItem(widgets::shownPath(root));
    place(*m_driveList, Drive1Place);
    connect(m_driveList, &QComboBox::activated, this, &Form2::Drive1_Change);

    m_fileList->setObjectName(QStringLiteral("File1"));
    m_fileList->setAccessibleName(QStringLiteral("Files"));
    place(*m_fileList, File1Place);
    connect(m_fileList, &FileList::doubleClicked, this, &Form2::Command1_Click);

    m_open->setObjectName(QStringLiteral("Command1"));
    m_open->setDefault(true);
    place(*m_open, Command1Place);
    widgets::fitButton(*m_open);
    connect(m_open, &QPushButton::clicked, this, &Form2::Command1_Click);

    QWidget::setTabOrder(m_driveList, m_dirList);
    QWidget::setTabOrder(m_dirList, m_fileList);
    QWidget::setTabOrder(m_fileList, m_open);
    m_driveList->setFocus();

    if (!moveTo(m_places.start))
        showListing(m_places.start, {});
}

bool Form2::moveTo(const std::string &folder) {
    auto listing = listFolder(folder, m_patterns);
    if (!listing) {
        // The highlight may have moved to folder on the way here (a click, the arrow keys): put
        // it back on the directory the file list still shows.
        if (m_folderItem != nullptr)
            m_dirList->setCurrentItem(m_folderItem);
        m_report(QStringLiteral("Cannot read the directory %1: %2.")
                     .arg(widgets::shownPath(folder), widgets::shownPath(listing.error())));
        return false;
    }
    showListing(folder, *std::move(listing));
    return true;
}

void Form2::Command1_Click() {
    const std::string *name = m_fileList->selectedName();
    if (name == nullptr)
        return;
    m_control.setRomPath(joinPath(m_folder, *name));
    accept();
}

bool Form2::eventFilter(QObject *watched, QEvent *event) {
    // Enter in the directory list moves into the highlighted directory, as a double-click does,
    // so the lists can be walked from the keyboard; everywhere else Enter runs Open.
    const auto *keyPress = dynamic_cast<const QKeyEvent *>(event);
    if (watched == m_dirList && keyPress != nullptr && event->type() == QEvent::KeyPress) {
        const int key = keyPress->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterDirectory(m_dirList->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form2::Drive1_Change(int index) {
    if (index >= 0 && !moveTo(m_places.roots.at(static_cast<std::size_t>(index))))
        showDrive();
}

void Form2::enterDirectory(const QTreeWidgetItem *item) {
    const auto *entry = dynamic_cast<const DirectoryItem *>(item);
    if (entry == nullptr)
        return;
    const std::size_t index = entry->index();
    if (index < m_directories.size() && m_directories.at(index) != m_folder)
        moveTo(m_directories.at(index));
}

void Form2::showListing(const std::string &folder, FolderListing listing) {
    // folder may be one of the directory list's own entries, which are cleared next: from here on
    // only the copy is used.
    m_folder = folder;
    m_directories.clear();
    m_dirList->clear();

    // The path from the root down to the folder, each a level deeper; then its subdirectories,
    // made before they join the list and added at once: added one by one, each would be announced
    // to the view on its own.
    QTreeWidgetItem *parent = m_dirList->invisibleRootItem();
    for (const std::string &step : pathChain(m_folder)) {
        const std::string name = std::filesystem::path(step).filename().string();
        auto *item = new DirectoryItem(widgets::shownPath(name.empty() ? step : name), true,
                                       m_directories.size());
        parent->addChild(item);
        m_directories.push_back(step);
        parent = item;
    }
    QList<QTreeWidgetItem *> subdirectories;
    subdirectories.reserve(static_cast<qsizetype>(listing.subdirectories.size()));
    m_directories.reserve(m_directories.size() + listing.subdirectories.size());
    for (const std::string &name : listing.subdirectories) {
        subdirectories.push_back(
            new DirectoryItem(widgets::shownPath(name), false, m_directories.size()));
        m_directories.push_back(joinPath(m_folder, name));
    }
    parent->addChildren(subdirectories);
    m_dirList->expandAll();
    m_dirList->setCurrentItem(parent);
    m_folderItem = parent;

    m_fileList->setNames(std::move(listing.files));
    showDrive();
}

void Form2::showDrive() {
    const std::string root = rootOf(m_folder, m_places.roots);
    const auto at = std::ranges::find(m_places.roots, root);
    m_driveList->setCurrentIndex(
        at == m_places.roots.end() ? -1 : static_cast<int>(at - m_places.roots.begin()));
}

} // namespace windows
