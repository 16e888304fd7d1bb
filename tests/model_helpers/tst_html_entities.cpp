/*
 * Checks the decoding of HTML character references with one table of inputs and expected texts.
 * The rows cover named, decimal and hexadecimal references, old names that work without a
 * semicolon, code points that get replaced, and text that has to stay as it is. Each row is
 * decoded once by the decode slot and compared whole, so anything lost or added around a reference
 * shows up too.
 */
#include "model/html_entities.h"
#include "test_registry.h"

#include <QTest>

using model::decodeHtmlEntities;

class TestHtmlEntities : public QObject {
    Q_OBJECT

private slots:
    void decode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plain") << "Fish & Chips"
                               << "Fish & Chips";
        QTest::newRow("no reference") << "12.50"
                                      << "12.50";
        QTest::newRow("dollar decimal") << "&#36;12.50"
                                        << "$12.50";
        QTest::newRow("dollar hex") << "&#x24;3"
                                    << "$3";
        QTest::newRow("hex upper X") << "&#X20AC;" << QString::fromUtf8("€");
        QTest::newRow("euro named") << "&euro;5" << QString::fromUtf8("€5");
        QTest::newRow("pound named") << "&pound;" << QString::fromUtf8("£");
        QTest::newRow("amp") << "Salt &amp; Pepper"
                             << "Salt & Pepper";
        QTest::newRow("quotes") << "&quot;Hot&quot; &apos;n&apos;"
                                << "\"Hot\" 'n'";
        QTest::newRow("lt gt") << "&lt;b&gt;"
                               << "<b>";
        QTest::newRow("nbsp") << "a&nbsp;b" << QString::fromUtf8("a\u00A0b");
        QTest::newRow("long name") << "&CounterClockwiseContourIntegral;" << QString::fromUtf8("∳");
        // One name can stand for two code points, here a sign and a combining stroke.
        QTest::newRow("two code points") << "&NotEqualTilde;" << QString::fromUtf8("≂̸");
        // A code point above U+FFFF takes two QChars in a QString, hence fromUcs4 for the expected
        // text.
        QTest::newRow("beyond BMP") << "&Afr;" << QString::fromUcs4(U"\U0001D504", 1);
        QTest::newRow("numeric beyond BMP") << "&#128512;" << QString::fromUcs4(U"\U0001F600", 1);
        QTest::newRow("legacy without ;")
            << "&amp &lt &copy 2024" << QString::fromUtf8("& < © 2024");
        // The old name not is matched as a prefix of a longer unknown word, and the remaining
        // letters and the semicolon stay.
        QTest::newRow("legacy then letters") << "&notit;" << QString::fromUtf8("¬it;");
        QTest::newRow("legacy prefix word") << "&ampx"
                                            << "&x";
        // Only the old names work without a semicolon; euro is not one of them.
        QTest::newRow("name needs ;") << "&euro 5"
                                      << "&euro 5";
        QTest::newRow("case matters") << "&Euro;"
                                      << "&Euro;";
        QTest::newRow("unknown name") << "&foo; &bar"
                                      << "&foo; &bar";
        QTest::newRow("lone amp at end") << "AT&"
                                         << "AT&";
        QTest::newRow("amp hash no digits") << "&#; &#x;"
                                            << "&#; &#x;";
        QTest::newRow("numeric without ;") << "&#36 off"
                                           << "$ off";
        // Zero, surrogates and numbers above 0x10FFFF are not usable characters, so they give
        // U+FFFD instead of vanishing.
        QTest::newRow("zero") << "&#0;" << QString(QChar(0xFFFD));
        QTest::newRow("surrogate") << "&#xD800;" << QString(QChar(0xFFFD));
        QTest::newRow("too large") << "&#x110000;" << QString(QChar(0xFFFD));
        // The number exceeds 64 bits. It must count as too large and not wrap round to some valid
        // code point.
        QTest::newRow("huge digits") << "&#99999999999999999999;x" << QString(QChar(0xFFFD)) + "x";
        // Numbers 0x80 to 0x9F follow windows-1252 where it has a character: 128 gives the euro
        // sign, 0x99 the trade mark sign. 0x81 has none and is kept.
        QTest::newRow("windows-1252 range") << "&#128;&#x99;" << QString::fromUtf8("€™");
        QTest::newRow("unmapped C1 stays") << "&#x81;" << QString(QChar(0x81));
        // Decoding is a single pass: the & that comes out does not start a new reference,
        // otherwise this would end as $.
        QTest::newRow("double escaped") << "&amp;#36;"
                                        << "&#36;";
        QTest::newRow("adjacent") << "&lt;&gt;&#36;&#x24;"
                                  << "<>$$";
        QTest::newRow("non-ASCII around")
            << QString::fromUtf8("café &amp; thé") << QString::fromUtf8("café & thé");
    }
    void decode() {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(decodeHtmlEntities(text), decoded);
    }
};

POS_TEST_CLASS(TestHtmlEntities)
#include "tst_html_entities.moc"
