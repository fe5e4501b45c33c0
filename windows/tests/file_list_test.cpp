#include "widgets/tests/window_test_support.h"

#include "windows/file_list.h"

#include <QFile>
#include <QFontMetricsF>
#include <QListWidget>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>
#include <string>
#include <vector>

using widgets::testing::DefaultFaceAt;
using windows::FileList;

namespace {

using Names = std::vector<std::string>;

// The file list's size in the Open ROM dialog.
constexpr QSize ListSize = widgets::toPixels(1815, 2235);

// Qt's own list of the same names, which lays out every row by measuring it.
class MeasuredList {
public:
    explicit MeasuredList(const Names &names) {
        m_list.resize(ListSize);
        for (const std::string &name : names)
            m_list.addItem(QFile::decodeName(QByteArray::fromStdString(name)));
        m_list.show();
    }
    [[nodiscard]] QRect row(int number) const { return m_list.visualItemRect(m_list.item(number)); }
    [[nodiscard]] int scrollRange() const { return m_list.horizontalScrollBar()->maximum(); }

private:
    QListWidget m_list;
};

// How the rows of list differ from Qt's own layout of the same names: each must sit at the same
// height and be as tall, and be at least as wide, so that no name is cut short, and at most a
// character wider, or wider by extra. Empty when they do not differ.
[[nodiscard]] QString differences(const FileList &list, const Names &names, int extra = 0) {
    const MeasuredList measured(names);
    const int slack = std::max(extra, list.fontMetrics().averageCharWidth());
    QStringList found;
    for (int row = 0; row < static_cast<int>(names.size()); ++row) {
        const QRect ours = list.visualRect(list.model()->index(row, 0));
        const QRect theirs = measured.row(row);
        if (ours.top() != theirs.top() || ours.height() != theirs.height() ||
            ours.width() < theirs.width() || ours.width() > theirs.width() + slack)
            found << QStringLiteral("row %1: %2,%3 %4 x %5 where Qt's own list has %6,%7 %8 x %9")
                         .arg(row)
                         .arg(ours.left())
                         .arg(ours.top())
                         .arg(ours.width())
                         .arg(ours.height())
                         .arg(theirs.left())
                         .arg(theirs.top())
                         .arg(theirs.width())
                         .arg(theirs.height());
    }
    const int range = list.horizontalScrollBar()->maximum();
    if (range < measured.scrollRange() || range > measured.scrollRange() + slack)
        found << QStringLiteral("scrolls %1 pixels where Qt's own list scrolls %2")
                     .arg(range)
                     .arg(measured.scrollRange());
    return found.join(QLatin1Char('\n'));
}

// A file list of the dialog's size showing names, laid out.
struct ShownList {
    explicit ShownList(const Names &names) {
        list.resize(ListSize);
        list.setNames(names);
        list.show();
    }
    FileList list;
};

[[nodiscard]] Names numbered(int count, const std::string &prefix, const std::string &suffix) {
    Names names;
    for (int i = 0; i < count; ++i)
        names.emplace_back(prefix).append(std::to_string(i)).append(suffix);
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Names)

class FileListTest : public QObject {
    Q_OBJECT

private slots:
    void rowsTakeTheSizesQtsOwnLayoutGivesThem_data();
    void rowsTakeTheSizesQtsOwnLayoutGivesThem();
    void aNameNarrowerByItsAdvancesThanKernedOnesIsNotCutShort();
    void rowsFollowTheDefaultFace();
    void eachRowShowsItsNameDecodedAlsoAsItsTooltip();
};

void FileListTest::rowsTakeTheSizesQtsOwnLayoutGivesThem_data() {
    QTest::addColumn<Names>("names");
    QTest::newRow("one name") << Names{"game.smc"};
    QTest::newRow("no name") << Names{};
    QTest::newRow("a few, one wider than the list") << Names{
        "b.smc", "A.SFC", "The Legend of a Very Long Game Title (Europe) (En,Fr,De) (Rev 1).smc"};
    // Far more names of the same characters than are measured one by one.
    QTest::newRow("thousands of numbered names") << numbered(3000, "Game ", " (Japan) (Rev 1).FIC");
    QTest::newRow("accented and undecodable names")
        << Names{"plain.smc", "Pok\xc3\xa9mon Stadium (Europe).smc", "bad\xff\xfe name.sfc",
                 "\xe3\x82\xbc\xe3\x83\xab\xe3\x83\x80.smc"};
    QTest::newRow("a name on two lines")
        << Names{"first.smc", "two\nlines.smc", "third.smc", "fourth.smc"};
    Names manyAndOneOnTwoLines = numbered(200, "Game ", ".smc");
    manyAndOneOnTwoLines.emplace_back("last\nof all.smc");
    QTest::newRow("many names and one on two lines") << manyAndOneOnTwoLines;
}

void FileListTest::rowsTakeTheSizesQtsOwnLayoutGivesThem() {
    QFETCH(const Names, names);
    const ShownList shown(names);
    QCOMPARE(shown.list.model()->rowCount(), static_cast<int>(names.size()));
    const QString found = differences(shown.list, names);
    QVERIFY2(found.isEmpty(), qPrintable(found));
}

void FileListTest::aNameNarrowerByItsAdvancesThanKernedOnesIsNotCutShort() {
    // Kerning takes pixels off the names with the largest sums of their characters' advances, so
    // that a plain name with a smaller sum is the widest. There are more of the kerned names than
    // the list measures one by one, so the plain one is never measured: the list makes room for
    // the kerned names' sums instead, so it may be as much wider as they lose to kerning.
    const QFontMetricsF metrics(FileList().font());
    const auto sum = [&](const std::string &name) {
        qreal total = 0;
        for (const char c : name)
            total += metrics.horizontalAdvance(QLatin1Char(c));
        return total;
    };
    Names names = numbered(90, "AVAVAVAVAVAVAV To Ty Wa ", ".smc"); // 80 of two digits
    const qreal kernedSum = sum(names.back());
    const qreal kernedWidth = metrics.horizontalAdvance(QString::fromStdString(names.back()));
    std::string plain = "Plain";
    while (sum(plain + ".smc") < kernedWidth + 2)
        plain += 'i';
    plain += ".smc";
    if (sum(plain) > kernedSum - 1)
        QSKIP("the default face kerns too little for a plain name to fit between");
    names.push_back(plain);

    const ShownList shown(names);
    const int lost = qCeil(kernedSum - kernedWidth) + 3;
    const QString found = differences(shown.list, names, lost);
    QVERIFY2(found.isEmpty(), qPrintable(found));
}

void FileListTest::rowsFollowTheDefaultFace() {
    const Names names = numbered(100, "The Legend of Game ", " (Europe).smc");
    const ShownList shown(names);
    const int before = shown.list.visualRect(shown.list.model()->index(1, 0)).height();
    const DefaultFaceAt face(16);
    QCoreApplication::processEvents();
    QVERIFY(shown.list.visualRect(shown.list.model()->index(1, 0)).height() > before);
    const QString found = differences(shown.list, names);
    QVERIFY2(found.isEmpty(), qPrintable(found));
}

void FileListTest::eachRowShowsItsNameDecodedAlsoAsItsTooltip() {
    const Names names{"game.smc", "Pok\xc3\xa9mon.smc", "bad\xff name.smc"};
    const ShownList shown(names);
    for (std::size_t row = 0; row < names.size(); ++row) {
        const QModelIndex index = shown.list.model()->index(static_cast<int>(row), 0);
        const QString decoded = QFile::decodeName(QByteArray::fromStdString(names.at(row)));
        QCOMPARE(index.data(Qt::DisplayRole).toString(), decoded);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), decoded);
    }
    QCOMPARE(shown.list.model()->index(1, 0).data().toString(), QStringLiteral("Pokémon.smc"));
}

QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
