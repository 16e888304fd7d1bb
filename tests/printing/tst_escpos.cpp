/*
 * Checks receipt output at three levels: the exact bytes EscPosGenerator emits, the lines and
 * styles EscPosDecoder reads back from them, and the text functions TextEncoder, displayWidth and
 * wrapText on their own. The generator tests build a new job for each data row, so no style or
 * code page carries over from one row to the next. Byte checks pin the commands themselves, while
 * decoded checks pin what ends up on paper. Bytes are mostly compared as hex text, which keeps a
 * mismatch readable.
 */
#include "escpos_decoder.h"
#include "printing/escpos_generator.h"
#include "printing/text_encoder.h"
#include "printing/text_layout.h"
#include "test_registry.h"

#include <QTest>

using printing::Align;
using printing::EscPosError;
using printing::EscPosGenerator;
using printing::PaperSize;
using printing::RowCell;
using printing::TextStyle;
using testsupport::EscPosDecoder;
using testsupport::EscPosItem;

namespace {

// Blanks are removed first, so the expected bytes can be grouped by command: "1b40 4869 0a" is a
// reset, "Hi" and a line feed, five bytes in all.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

} // namespace

// The data tables hold these types in their columns, so Qt's meta-type system has to know them:
// PaperSize directly, RowCell as the element of a QList.
Q_DECLARE_METATYPE(printing::PaperSize)
Q_DECLARE_METATYPE(printing::RowCell)

class EscPosGeneratorTest : public QObject {
    Q_OBJECT

private slots:
    void commandBytes_data() {
        // A small script: steps are separated by semicolons and run in order on one job, and the
        // words of a step by single blanks. The first word picks the call and the second may be
        // its argument.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("reset") << "reset" << hex("1b40");
        // The last byte is the printer's number for the page, not part of its name: 0x10 is 16 for
        // CP1252, 0x00 is CP437 and 0x13 is 19 for CP858.
        QTest::newRow("code table CP1252") << "codeTable CP1252" << hex("1b7410");
        QTest::newRow("code table CP437") << "codeTable CP437" << hex("1b7400");
        QTest::newRow("code table CP858") << "codeTable CP858" << hex("1b7413");
        // A fresh job cannot know what an earlier job left behind, so it states every style.
        QTest::newRow("text in a fresh job")
            << "text" << hex("1b6100 1b4500 1b2d00 1d2100 4869 0a");
        // A reset puts the printer in a known plain state, so the text needs no style commands.
        // The rows below start with a reset for the same reason: what follows it is just the style
        // that differs from plain.
        QTest::newRow("text after reset") << "reset;text" << hex("1b40 4869 0a");
        QTest::newRow("bold centred") << "reset;bold centred" << hex("1b40 1b6101 1b4501 4869 0a");
        QTest::newRow("underline") << "reset;underline" << hex("1b40 1b2d01 4869 0a");
        QTest::newRow("right") << "reset;right" << hex("1b40 1b6102 4869 0a");
        // The size byte holds width minus one in its high half and height minus one in its low
        // half: 2x2 gives 0x11, and 8x1 gives 0x70.
        QTest::newRow("double size") << "reset;size 2x2" << hex("1b40 1d2111 4869 0a");
        QTest::newRow("size 8 wide, 1 high") << "reset;size 8x1" << hex("1b40 1d2170 4869 0a");
        // The second line has the style already in force, so just its text and line feed are sent.
        // This fails if the generator loses track of the state it has set.
        QTest::newRow("style kept between lines")
            << "reset;bold centred;bold centred" << hex("1b40 1b6101 1b4501 4869 0a 4869 0a");
        QTest::newRow("two blank lines") << "emptyLines 2" << hex("0a0a");
        // Unlike emptyLines, which writes one line feed per line, feed sends a single ESC d
        // command with the count in one byte.
        QTest::newRow("feed 2") << "feed 2" << hex("1b6402");
        // Five line feeds go out ahead of the cut command itself, which is the last three bytes.
        QTest::newRow("cut") << "cut" << hex("0a0a0a0a0a 1d5630");
        // The three parameters are the ASCII digits 0, 3 and 0, that is 48, 51 and 48 in decimal,
        // not the numbers 0, 3 and 0.
        QTest::newRow("drawer pulse") << "drawerPulse" << hex("1b7030 3330");
        QTest::newRow("pulse, then cut")
            << "drawerPulse;cut" << hex("1b703033 30 0a0a0a0a0a 1d5630");
    }

    void commandBytes() {
        QFETCH(QString, operation);
        QFETCH(QByteArray, expected);

        EscPosGenerator job(PaperSize::mm80, QStringLiteral("default"));
        for (const QString& step : operation.split(u';')) {
            // Words that a branch does not read are just for the reader: "bold centred" is chosen
            // by "bold" alone, and that branch sets the centring itself.
            const QStringList words = step.split(u' ');
            const QString& op = words.first();
            if (op == u"reset")
                job.reset();
            else if (op == u"codeTable")
                job.codeTable(words.at(1));
            else if (op == u"text")
                job.text(QStringLiteral("Hi"));
            else if (op == u"bold")
                job.text(QStringLiteral("Hi"), TextStyle{.bold = true, .align = Align::Center});
            else if (op == u"underline")
                job.text(QStringLiteral("Hi"), TextStyle{.underline = true});
            else if (op == u"right")
                job.text(QStringLiteral("Hi"), TextStyle{.align = Align::Right});
            else if (op == u"size") {
                // "8x1" splits into width 8 and height 1.
                const QStringList wh = words.at(1).split(u'x');
                job.text(QStringLiteral("Hi"),
                         TextStyle{.width = wh.at(0).toInt(), .height = wh.at(1).toInt()});
            } else if (op == u"emptyLines")
                job.emptyLines(words.at(1).toInt());
            else if (op == u"feed")
                job.feed(words.at(1).toInt());
            else if (op == u"cut")
                job.cut();
            else if (op == u"drawerPulse")
                job.drawerPulse();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        QCOMPARE(job.bytes().toHex(' '), expected.toHex(' '));
    }

    void rules_data() {
        QTest::addColumn<PaperSize>("paper");
        QTest::addColumn<QChar>("ch");
        QTest::addColumn<int>("length"); // -1: the full line
        QTest::addColumn<QString>("expected");

        // A line holds 32 characters on 58 mm paper and 48 on 80 mm. A requested length of 42 is
        // therefore kept on the wide paper and cut to 32 on the narrow one.
        QTest::newRow("58 mm full line")
            << PaperSize::mm58 << QChar(u'-') << -1 << QString(32, u'-');
        QTest::newRow("80 mm full line")
            << PaperSize::mm80 << QChar(u'-') << -1 << QString(48, u'-');
        QTest::newRow("80 mm, 42 dashes")
            << PaperSize::mm80 << QChar(u'-') << 42 << QString(42, u'-');
        QTest::newRow("never longer than the line")
            << PaperSize::mm58 << QChar(u'-') << 42 << QString(32, u'-');
        QTest::newRow("double rule") << PaperSize::mm58 << QChar(u'=') << -1 << QString(32, u'=');
    }

    void rules() {
        QFETCH(PaperSize, paper);
        QFETCH(QChar, ch);
        QFETCH(int, length);
        QFETCH(QString, expected);

        EscPosGenerator job(paper, QStringLiteral("default"));
        job.reset();
        // Leaves bold, double width and centring switched on, so the rule has to turn all three
        // off. Still at double width, a full rule would need twice the line.
        job.text(QStringLiteral("x"), TextStyle{.bold = true, .width = 2, .align = Align::Center});
        // The generator takes "no length" as an empty optional, so the table's -1 is translated
        // here.
        job.rule(ch, length < 0 ? std::nullopt : std::optional<int>(length));
        // The rule comes last in the job, so the decoded items end with its text and then its line
        // feed.
        const auto items = EscPosDecoder::decode(job.bytes());
        // A rule is drawn plain and left-aligned whatever came before it.
        const EscPosItem& drawn = items.at(items.size() - 2);
        QCOMPARE(drawn.kind, EscPosItem::Kind::Text);
        QCOMPARE(drawn.text, expected);
        QVERIFY(!drawn.bold);
        QCOMPARE(drawn.width, 1);
        // 0 is left, the same value that ESC a carries.
        QCOMPARE(drawn.align, 0);
        QCOMPARE(items.last().kind, EscPosItem::Kind::LineFeed);
    }

    // The money column arrives as UTF-8; the euro sign is one column on paper and prints as the
    // selected code page's byte, not as three Latin-1 characters.
    void rowWithCurrencySign_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QByteArray>("signByte");

        QTest::newRow("euro") << QStringLiteral("€12.50") << hex("80");
        QTest::newRow("pound") << QStringLiteral("£12.50") << hex("a3");
        QTest::newRow("dollar") << QStringLiteral("$12.50") << QByteArray("$");
    }

    void rowWithCurrencySign() {
        QFETCH(QString, amount);
        QFETCH(QByteArray, signByte);

        EscPosGenerator job(PaperSize::mm80, QStringLiteral("default"));
        job.codeTable(QStringLiteral("CP1252"));
        // The cells take 8 and 4 of the 12 columns, so 32 and 16 of the 48 characters. The amount
        // comes in through `encoded` as UTF-8 bytes instead of through `text`.
        job.row({RowCell{.text = QStringLiteral("2 x Burger"), .columns = 8},
                 RowCell{.columns = 4,
                         .style = TextStyle{.align = Align::Right},
                         .encoded = utf8(amount)}});

        const QStringList lines = EscPosDecoder::lines(job.bytes());
        QCOMPARE(lines.size(), 1);
        // "€12.50" has six characters and so needs ten blanks before it. Counting the euro's three
        // UTF-8 bytes as columns would leave eight and shift the price.
        QCOMPARE(lines.first(),
                 QStringLiteral("2 x Burger").leftJustified(32) + amount.rightJustified(16));
        // The sign byte must stand directly before the digits, and the amount must end the line.
        // The check below looks for the euro's raw UTF-8 bytes, which must not get through to the
        // printer.
        QVERIFY(job.bytes().contains(signByte + "12.50\n"));
        QVERIFY(!job.bytes().contains(hex("e282ac")));
    }

    void rowGrid_data() {
        QTest::addColumn<PaperSize>("paper");
        QTest::addColumn<QList<RowCell>>("cells");
        QTest::addColumn<QStringList>("expected");

        const TextStyle right{.align = Align::Right};
        const TextStyle centre{.align = Align::Center};
        // 8 of 12 columns on 32 characters is 21.3, rounded down to 21, and the last cell gets the
        // remaining 11. "$9.00" has five characters, so six blanks precede it.
        QTest::newRow("58 mm: 8 + 4 columns share 32 characters as 21 + 11")
            << PaperSize::mm58
            << QList<RowCell>{{.text = "Sub Total:", .columns = 8},
                              {.text = "$9.00", .columns = 4, .style = right}}
            << QStringList{QStringLiteral("Sub Total:").leftJustified(21) + "      $9.00"};
        // On 48 characters a column is 4 wide, giving cells of 28, 4 and 16. The first two make up
        // the 32 characters before the price cell.
        QTest::newRow("7 + 1 + 4 columns on 80 mm")
            << PaperSize::mm80
            << QList<RowCell>{{.text = "1 x Cola", .columns = 7},
                              {.text = "", .columns = 1},
                              {.text = "$3.00", .columns = 4, .style = right}}
            << QStringList{QStringLiteral("1 x Cola").leftJustified(32) + "           $3.00"};
        // "1 x Chicken Parma" has 17 characters and " with" would make 22, one more than the
        // cell's 21, so the break falls before "with". The second line ends at its text, with no
        // padding for the price cell.
        QTest::newRow("long cell text wraps at blanks, the price stays on the first line")
            << PaperSize::mm58
            << QList<RowCell>{{.text = "1 x Chicken Parma with extra cheese", .columns = 8},
                              {.text = "$21.50", .columns = 4, .style = right}}
            << QStringList{QStringLiteral("1 x Chicken Parma").leftJustified(21) + "     $21.50",
                           QStringLiteral("with extra cheese")};
        // Two columns on 80 mm are 8 characters, so the ten letters are split after H.
        QTest::newRow("a word longer than its cell is split")
            << PaperSize::mm80 << QList<RowCell>{{.text = "ABCDEFGHIJ", .columns = 2}}
            << QStringList{QStringLiteral("ABCDEFGH"), QStringLiteral("IJ")};
        QTest::newRow("leading blanks of an add-on line are kept")
            << PaperSize::mm80
            << QList<RowCell>{{.text = "  2 x Extra cheese", .columns = 8},
                              {.text = "$3.0", .columns = 4}}
            << QStringList{QStringLiteral("  2 x Extra cheese").leftJustified(32) + "$3.0"};
        // With no `columns` given the cell spans the whole line: 48 less the 16 characters of text
        // leaves 32, half of them in front.
        QTest::newRow("centred in its cell")
            << PaperSize::mm80 << QList<RowCell>{{.text = "Customer Details", .style = centre}}
            << QStringList{QString(16, u' ') + "Customer Details"};
        // An empty cell still uses up one line of paper.
        QTest::newRow("a cell left empty")
            << PaperSize::mm80 << QList<RowCell>{{.text = "", .columns = 12}} << QStringList{""};
        // The width is measured on what will be printed: two question marks in 16 characters leave
        // 14 blanks. Measured on the original text, which counts as four columns, the padding
        // would be 12.
        QTest::newRow("text the code page cannot show takes one column per printed ?")
            << PaperSize::mm80 << QList<RowCell>{{.text = "漢字", .columns = 4, .style = right}}
            << QStringList{QString(14, u' ') + "??"};
    }

    void rowGrid() {
        QFETCH(PaperSize, paper);
        QFETCH(QList<RowCell>, cells);
        QFETCH(QStringList, expected);

        EscPosGenerator job(paper, QStringLiteral("default"));
        job.codeTable(QStringLiteral("CP1252"));
        job.row(cells);
        QCOMPARE(EscPosDecoder::lines(job.bytes()), expected);
        // A longer line would be broken by the printer itself and would ruin the columns. This
        // bound holds for text at normal width, one character to a column.
        for (const QString& line : EscPosDecoder::lines(job.bytes()))
            QVERIFY(line.size() <= job.charsPerLine());
    }

    void rowCellStyles() {
        EscPosGenerator job(PaperSize::mm80, QStringLiteral("default"));
        job.reset();
        // The two cells differ in weight, underline, size and alignment, so a style that leaks
        // from one to the other shows up in the checks.
        job.row({RowCell{.text = QStringLiteral("TOTAL"),
                         .columns = 8,
                         .style = TextStyle{.bold = true, .underline = true}},
                 RowCell{.text = QStringLiteral("$5.00"),
                         .columns = 4,
                         .style = TextStyle{.width = 2, .height = 2, .align = Align::Right}}});

        const auto items = EscPosDecoder::decode(job.bytes());
        QList<EscPosItem> texts;
        // Padding is decoded as text items of its own, so blank items are skipped to leave the two
        // cell texts.
        for (const auto& item : items) {
            if (item.kind == EscPosItem::Kind::Text && !item.text.trimmed().isEmpty())
                texts.append(item);
        }
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0).text, QStringLiteral("TOTAL"));
        QVERIFY(texts.at(0).bold);
        QVERIFY(texts.at(0).underline);
        QCOMPARE(texts.at(1).text, QStringLiteral("$5.00"));
        QCOMPARE(texts.at(1).width, 2);
        QCOMPARE(texts.at(1).height, 2);
        QVERIFY(!texts.at(1).underline);
        // 16 characters at double width hold 8; "$5.00" sits at the right, after 6 plain blanks.
        const QStringList lines = EscPosDecoder::lines(job.bytes());
        QCOMPARE(lines.first(), QStringLiteral("TOTAL").leftJustified(32) + "      $5.00");
        // Padding is never underlined.
        for (const auto& item : items) {
            if (item.kind == EscPosItem::Kind::Text && item.text.trimmed().isEmpty())
                QVERIFY(!item.underline);
        }
    }

    void codeTableSwitch_data() {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QByteArray>("expected"); // the bytes of "€é"

        // Each expected value is the ESC t command with the page number, then one byte for the
        // euro and one for é. 3f is the question mark that replaces a character the page lacks.
        QTest::newRow("CP1252") << "CP1252" << hex("1b7410 80e9");
        QTest::newRow("CP858 has the euro where CP850 has ı") << "CP858" << hex("1b7413 d582");
        QTest::newRow("CP850 has no euro") << "CP850" << hex("1b7402 3f82");
        QTest::newRow("CP437 has no euro") << "CP437" << hex("1b7400 3f82");
        QTest::newRow("ISO-8859-15") << "ISO-8859-15" << hex("1b7428 a4e9");
    }

    void codeTableSwitch() {
        QFETCH(QString, charset);
        QFETCH(QByteArray, expected);

        EscPosGenerator job(PaperSize::mm80, QStringLiteral("default"));
        job.reset();
        job.codeTable(charset);
        QCOMPARE(job.textCharset(), charset);
        job.text(QStringLiteral("€é"));
        // After the reset no style commands are due, so the line is just the table switch, the two
        // characters and the line feed.
        QCOMPARE(job.bytes().toHex(' '), (hex("1b40") + expected + "\n").toHex(' '));
    }

    // ESC @ also takes the printer back to its first code page. If the generator went on encoding
    // for CP1252, the accents after a reset would print as other characters.
    void resetReturnsToThePrintersFirstCodePage() {
        EscPosGenerator job(PaperSize::mm80, QStringLiteral("default"));
        job.codeTable(QStringLiteral("CP1252"));
        job.reset();
        QCOMPARE(job.textCharset(), QStringLiteral("CP437"));
    }

    // An item name from the back end must never become a printer command.
    void controlCharactersAreNotCommands() {
        EscPosGenerator job(PaperSize::mm80, QStringLiteral("default"));
        job.reset();
        // The literal is split because a hex escape takes in every hex digit that follows: "\x1bd"
        // would be one escape, not ESC and the letter d. Unfiltered, the text would hold a paper
        // feed (ESC d 5) and a cut (GS V 0).
        job.text(QStringLiteral("A\x1b"
                                "d\x05"
                                "B\x1dV0\nC\tD"));
        // Unfiltered, ESC p here would start a drawer pulse from within a row cell.
        job.row({RowCell{.text = QStringLiteral("E\x1bp0"), .columns = 12}});
        const QStringList commands = EscPosDecoder::commands(job.bytes());
        // Just the job's own reset, texts and line feeds may remain. In the lines, ESC, GS and the
        // 05 byte turn into question marks, while the line break and the tab turn into blanks, so
        // each text stays on one line.
        QCOMPARE(commands, (QStringList{"ESC @", "TEXT", "LF", "TEXT", "LF"}));
        QCOMPARE(EscPosDecoder::lines(job.bytes()), (QStringList{"A?d?B?V0 C D", "E?p0"}));
    }

    // The letter e followed by a combining acute has to be composed to é first, since CP1252 has a
    // byte for é (e9) but none for the accent alone.
    void decomposedAccentsPrint() {
        EscPosGenerator job(PaperSize::mm80, QStringLiteral("default"));
        job.reset();
        job.codeTable(QStringLiteral("CP1252"));
        job.text(QStringLiteral("Cafe\u0301"));
        QCOMPARE(job.bytes().toHex(' '), hex("1b40 1b7410 436166e9 0a").toHex(' '));
    }

    void badRequestsFail_data() {
        QTest::addColumn<QString>("request");
        QTest::newRow("unknown profile") << "profile";
        QTest::newRow("unknown character set") << "codeTable KOI8-R";
        // The "xp" prefix makes the test build its job with the XP-N160I profile. The same
        // character set is accepted with the default profile in codeTableSwitch.
        QTest::newRow("page the profile lacks") << "xp codeTable ISO-8859-15";
        QTest::newRow("row wider than 12 columns") << "row 8+5";
        QTest::newRow("cell of no columns") << "row 0";
        QTest::newRow("cell of 13 columns") << "row 13";
        QTest::newRow("size 9") << "size 9";
        QTest::newRow("size 0") << "size 0";
        // One of 12 columns on 58 mm paper is 2 characters, but a single letter at width 8 needs
        // 8.
        QTest::newRow("cell too narrow for its size") << "narrow";
        // The count travels in one byte, so 255 is the largest that fits.
        QTest::newRow("feed 256") << "feed 256";
        QTest::newRow("negative blank lines") << "emptyLines -1";
        QTest::newRow("rule of a blank") << "rule blank";
    }

    void badRequestsFail() {
        QFETCH(QString, request);
        // Building the job is inside the lambda because the unknown profile already fails in the
        // constructor, and that exception has to be caught by the same check.
        const auto build = [&] {
            if (request == u"profile") {
                EscPosGenerator(PaperSize::mm80, QStringLiteral("no such printer"));
                return;
            }
            EscPosGenerator job(PaperSize::mm58, request.startsWith(u"xp")
                                                     ? QStringLiteral("XP-N160I")
                                                     : QStringLiteral("default"));
            if (request == u"codeTable KOI8-R")
                job.codeTable(QStringLiteral("KOI8-R"));
            else if (request == u"xp codeTable ISO-8859-15")
                job.codeTable(QStringLiteral("ISO-8859-15"));
            else if (request == u"row 8+5")
                job.row({RowCell{.text = "a", .columns = 8}, RowCell{.text = "b", .columns = 5}});
            else if (request == u"row 0")
                job.row({RowCell{.text = "a", .columns = 0}});
            else if (request == u"row 13")
                job.row({RowCell{.text = "a", .columns = 13}});
            else if (request == u"size 9")
                job.text("a", TextStyle{.width = 9});
            else if (request == u"size 0")
                job.text("a", TextStyle{.height = 0});
            else if (request == u"narrow")
                job.row({RowCell{.text = "a", .columns = 1, .style = TextStyle{.width = 8}}});
            else if (request == u"feed 256")
                job.feed(256);
            else if (request == u"emptyLines -1")
                job.emptyLines(-1);
            else if (request == u"rule blank")
                job.rule(u' ');
        };
        // A request that matches no branch throws nothing and so fails here, which catches a data
        // row whose spelling differs from the branch.
        QVERIFY_THROWS_EXCEPTION(EscPosError, build());
    }
};

class TextEncoderTest : public QObject {
    Q_OBJECT

private slots:
    void encode_data() {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");

        // A character the set lacks becomes a question mark (3f), and the rest of the text is
        // still encoded.
        QTest::newRow("CP1252 euro and accents") << "CP1252"
                                                 << "€ é ñ ü" << hex("80 20 e9 20 f1 20 fc");
        QTest::newRow("CP1252 typographic quotes") << "CP1252"
                                                   << "‘x’ “y” –" << hex("91789220 93799420 96");
        QTest::newRow("CP1252 has no Chinese") << "CP1252"
                                               << "漢a" << QByteArray("?a");
        // The emoji takes two UTF-16 units in a QString but must give a single question mark.
        QTest::newRow("CP1252 has no emoji") << "CP1252"
                                             << "🍔" << QByteArray("?");
        QTest::newRow("CP437 box drawing and pound") << "CP437"
                                                     << "│£é" << hex("b3 9c 82");
        QTest::newRow("CP437 has no euro") << "CP437"
                                           << "€" << QByteArray("?");
        QTest::newRow("CP850 Ø and ı") << "CP850"
                                       << "Øı" << hex("9d d5");
        // The euro has taken over byte d5, so ı, which CP850 keeps there, can no longer be
        // encoded.
        QTest::newRow("CP858 euro in place of ı") << "CP858"
                                                  << "€ı" << hex("d5 3f");
        // Here too the euro replaces an older character: a4 is the euro, and the currency sign ¤
        // becomes a question mark.
        QTest::newRow("ISO-8859-15 euro and Œ") << "ISO-8859-15"
                                                << "€Œ¤" << hex("a4 bc 3f");
        QTest::newRow("Latin-1 has no euro") << "ISO-8859-1"
                                             << "€é" << hex("3f e9");
        QTest::newRow("UTF-8 euro") << "UTF-8"
                                    << "€1" << hex("e282ac 31");
        QTest::newRow("accent composed before encoding") << "CP1252"
                                                         << "e\u0301" << hex("e9");
        QTest::newRow("ASCII unchanged") << "CP437"
                                         << "Order: 42" << QByteArray("Order: 42");
    }

    void encode() {
        QFETCH(QString, charset);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);

        const auto encoder = printing::TextEncoder::forCharset(charset);
        QVERIFY(encoder);
        QCOMPARE(encoder->encode(text).toHex(' '), expected.toHex(' '));
    }

    // Every byte a table defines reads as a character that encodes back to that byte: a typo or
    // a doubled entry in a table shows up here.
    void tablesRoundTrip_data() {
        QTest::addColumn<QString>("charset");
        for (const QString& name : printing::TextEncoder::knownCharsets()) {
            // UTF-8 is left out because a byte from 80 up is no character by itself there.
            if (name != u"UTF-8")
                QTest::newRow(qPrintable(name)) << name;
        }
    }

    void tablesRoundTrip() {
        QFETCH(QString, charset);
        const auto encoder = printing::TextEncoder::forCharset(charset);
        QVERIFY(encoder);
        int defined = 0;
        // The 32 control codes below the blank are not table entries, which leaves 224 bytes to
        // try.
        for (int b = 0x20; b < 0x100; ++b) {
            const QByteArray byte(1, static_cast<char>(b));
            const QString text = encoder->decode(byte);
            QCOMPARE(text.size(), 1);
            // U+FFFD marks a byte the table leaves undefined; there is nothing to encode back.
            if (text.at(0) == QChar(0xFFFD))
                continue;
            ++defined;
            QCOMPARE(encoder->encode(text).toHex(), byte.toHex());
        }
        // Without a minimum count, a table that decoded every byte as undefined would skip each
        // check above and still pass.
        QVERIFY(defined >= 219); // of 224; CP1252 leaves five bytes undefined
    }

    void charsetNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical"); // empty: unknown

        // Names are matched by alias and without regard to case, and charset() gives back the one
        // canonical spelling.
        QTest::newRow("windows-1252") << "windows-1252"
                                      << "CP1252";
        QTest::newRow("cp1252 lower case") << "cp1252"
                                           << "CP1252";
        QTest::newRow("latin1") << "latin1"
                                << "ISO-8859-1";
        QTest::newRow("Latin-1") << "Latin-1"
                                 << "ISO-8859-1";
        QTest::newRow("utf8") << "utf8"
                              << "UTF-8";
        QTest::newRow("IBM437") << "IBM437"
                                << "CP437";
        QTest::newRow("PC858") << "PC858"
                               << "CP858";
        QTest::newRow("latin9") << "latin9"
                                << "ISO-8859-15";
        QTest::newRow("KOI8-R") << "KOI8-R"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void charsetNames() {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        const auto encoder = printing::TextEncoder::forCharset(name);
        // An unknown name yields no encoder, which is compared as an empty canonical name.
        QCOMPARE(encoder ? encoder->charset() : QString(), canonical);
    }

    void displayWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");

        // Widths are in printed columns, not bytes or QChars: the euro is three bytes in UTF-8 but
        // one column, and an e with a combining accent is two QChars but also one column.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("ASCII") << "Total" << 5;
        QTest::newRow("euro sign is one column") << "€12.50" << 6;
        QTest::newRow("Chinese is two columns each") << "漢字" << 4;
        QTest::newRow("full-width letter") << "Ｆ" << 2;
        QTest::newRow("combining accent adds nothing") << "e\u0301" << 1;
        QTest::newRow("Hangul syllable") << "한" << 2;
    }

    void displayWidth() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(printing::displayWidth(text), width);
    }

    void wrapWideText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("expected");

        // Two wide characters take 4 of the 5 columns and a third would need 6, so the fifth stays
        // unused.
        QTest::newRow("wide characters never split a column")
            << "漢字漢" << 5 << QStringList{"漢字", "漢"};
        // All three blanks go: they neither end the first line nor indent the second.
        QTest::newRow("blanks at a break are dropped") << "ab   cd" << 3 << QStringList{"ab", "cd"};
        // This is what lets a row with an empty cell still produce a line.
        QTest::newRow("nothing gives one empty line") << "" << 4 << QStringList{""};
    }

    void wrapWideText() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, expected);
        QCOMPARE(printing::wrapText(text, width), expected);
    }
};

// Both classes use Q_OBJECT inside a source file, so moc's output has to be included below, after
// their definitions.
POS_TEST_CLASS(EscPosGeneratorTest)
POS_TEST_CLASS(TextEncoderTest)
#include "tst_escpos.moc"
