#include "font_symbols.h"
#include "test_paths.h"
#include "test_registry.h"
#include "ui/icons.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

Q_DECLARE_METATYPE(ui::Icon)

namespace {

// The code points a source line spells, as characters or as \u, \U and &#x; escapes.
QList<char32_t> spelledCodePoints(const QString& line) {
    QList<char32_t> points;
    for (const char32_t c : line.toUcs4())
        points.append(c);
    static const QRegularExpression escape(QStringLiteral(
        R"(\\u([0-9A-Fa-f]{4})|\\U([0-9A-Fa-f]{8})|&#[xX]([0-9A-Fa-f]+);|&#([0-9]+);)"));
    for (auto it = escape.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (int group = 1; group <= 3; ++group)
            if (m.hasCaptured(group))
                points.append(char32_t(m.captured(group).toUInt(nullptr, 16)));
        if (m.hasCaptured(4))
            points.append(char32_t(m.captured(4).toUInt()));
    }
    return points;
}

// The lines of the screen sources under folder that draw a symbol from a font or take a picture
// from the style's stock set, as "file:line: text".
QStringList fontDrawnIcons(const QString& folder) {
    QStringList found;
    QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read ") + path};
        int number = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            ++number;
            if (line.startsWith(QStringLiteral("//")))
                continue;
            bool symbol = line.contains(QStringLiteral("standardIcon("));
            for (const char32_t c : spelledCodePoints(line))
                symbol = symbol || testsupport::isFontSymbol(c);
            if (symbol)
                found << QStringLiteral("%1:%2: %3")
                             .arg(QFileInfo(path).fileName())
                             .arg(number)
                             .arg(line);
        }
    }
    return found;
}

} // namespace

class IconRegistryTest : public QObject {
    Q_OBJECT
private slots:
    // Every icon is one of our drawings, found in the resources and drawn in the colour asked
    // for, with room around its strokes (a glyph that a font lacks comes out as an empty box, a
    // style's stock picture tinted whole as a blob).
    void everyIconIsOurOwnDrawing_data() {
        QTest::addColumn<ui::Icon>("icon");
        QTest::addColumn<QString>("resource");
        for (const ui::Icon icon : ui::allIcons())
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(int(icon)).arg(
                QFileInfo(ui::iconResource(icon)).baseName())))
                << icon << ui::iconResource(icon);
        QCOMPARE(ui::allIcons().size(), ui::kIconCount);
    }
    void everyIconIsOurOwnDrawing() {
        QFETCH(ui::Icon, icon);
        QFETCH(QString, resource);
        QVERIFY(resource.startsWith(QStringLiteral(":/icons/")));
        QVERIFY2(QFile::exists(resource), qPrintable(resource));
        QVERIFY(QSvgRenderer(resource).isValid());
        const QColor red(0xE5, 0x39, 0x35);
        const QImage image =
            ui::iconPixmap(icon, 24, red).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(image.width() >= 24);
        int painted = 0, empty = 0, foreign = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    ++empty;
                else if (qAlpha(pixel) == 255) {
                    ++painted;
                    foreign += QColor(pixel).rgb() != red.rgb();
                }
            }
        QVERIFY2(painted > 0, "nothing drawn");
        QCOMPARE(foreign, 0);
        const int all = image.width() * image.height();
        QVERIFY2(empty * 4 > all,
                 qPrintable(
                     QStringLiteral("%1 of %2 pixels painted: a blob").arg(all - empty).arg(all)));
    }

    // The screens take every icon from the set above: no source of a screen spells a symbol that
    // only some font draws, nor asks the style for a stock picture.
    void screensDrawNoFontSymbols_data() {
        QTest::addColumn<QString>("folder");
        const QString src = testsupport::besideTest(POS_SOURCE_TREE);
        QVERIFY(QDir(src + QStringLiteral("/view/home")).exists());
        QTest::newRow("ui") << src + QStringLiteral("/ui");
        QTest::newRow("app") << src + QStringLiteral("/app");
        for (const QString& area :
             QDir(src + QStringLiteral("/view")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QTest::newRow(qPrintable(QStringLiteral("view/") + area))
                << src + QStringLiteral("/view/") + area;
    }
    void screensDrawNoFontSymbols() {
        QFETCH(QString, folder);
        const QStringList found = fontDrawnIcons(folder);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The check above sees a symbol however it is spelled.
    void symbolSpellingsAreSeen_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("symbol");
        QTest::newRow("escaped") << R"(b->setText(QStringLiteral("\u2715"));)" << true;
        QTest::newRow("long escape") << R"(QStringLiteral("\U0001F5D1"))" << true;
        QTest::newRow("character") << QStringLiteral("QStringLiteral(\"\u27F3  Sync\")") << true;
        QTest::newRow("reference") << R"(<span>&#x26A0;</span>)" << true;
        QTest::newRow("decimal reference") << R"(<span>&#9888;</span>)" << true;
        QTest::newRow("words and punctuation")
            << QStringLiteral("\"Loading\u2026 \u2022 Table 4 \u2014 \u00D72 $5\"") << false;
        QTest::newRow("dollar reference") << R"("&#36;0.0")" << false;
    }
    void symbolSpellingsAreSeen() {
        QFETCH(QString, line);
        QFETCH(bool, symbol);
        bool seen = false;
        for (const char32_t c : spelledCodePoints(line))
            seen = seen || testsupport::isFontSymbol(c);
        QCOMPARE(seen, symbol);
    }
};

POS_TEST_CLASS(IconRegistryTest)
#include "tst_icons.moc"
