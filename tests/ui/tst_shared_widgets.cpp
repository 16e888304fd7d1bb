/*
 * Builds the shared widgets for real and reads back their sizes, texts, focus and clicks, then
 * does the same for the version footer. Where layout matters, a widget goes into a Window, which
 * shows it before the first check. A function ending in _data fills the table for the function of
 * the same name, which then runs once per row. The sound cases use no widget: they open the
 * resource files and parse them with readWav. The footer cases work on state that VersionHelper
 * keeps for the whole process, so each starts from a reset and the defaults are put back at the
 * end.
 */
#include "platform/audio_feedback.h"
#include "test_registry.h"
#include "ui/assets.h"
#include "ui/common_helper.h"
#include "ui/custom_input.h"
#include "ui/loading_view.h"
#include "ui/responsive.h"
#include "ui/styles.h"
#include "ui/version_display_widget.h"
#include "utils/version_helper.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

// QTest keeps table values by meta-type, so a type used in addColumn has to be declared; the sound
// and textarea tables use these two.
Q_DECLARE_METATYPE(feedback::Sound)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The zero defaults stand for a chunk that was not found: a file without "fmt " keeps rate 0 and
// so reports 0 seconds.
struct Wav {
    quint16 format = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    QByteArray samples;
    // Divides the sample bytes by the bytes per second. At 8000 Hz, one channel and 16 bits that
    // is 8000 * 1 * 16 / 8 = 16000 bytes a second, so 4000 bytes last 0.25 s. A zero field gives 0
    // instead of a division by zero.
    double seconds() const {
        return rate && channels && bits ? samples.size() / double(rate * channels * bits / 8) : 0;
    }
};

// Reads the chunks of a RIFF/WAVE file; an empty result for anything else.
std::optional<Wav> readWav(const QByteArray& bytes) {
    // The fixed header is 12 bytes: "RIFF", a 4-byte length and "WAVE". The length is not compared
    // with the data; the chunk sizes below bound the walk.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    Wav wav;
    qsizetype at = 12;
    // A chunk opens with 8 bytes, a 4-byte id and a little-endian size, so fewer than 8 bytes left
    // end the walk.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char* body = bytes.constData() + at + 8;
        // The size comes from the file itself. A chunk that claims more bytes than remain rejects
        // the whole file before its body is touched.
        if (at + 8 + qsizetype(size) > bytes.size())
            return std::nullopt;
        // Offsets in the body: format tag at 0, channels at 2, sample rate at 4, bits per sample
        // at 14. The byte rate and block size between them are skipped, since seconds() works
        // without them.
        if (id == "fmt ") {
            wav.format = qFromLittleEndian<quint16>(body);
            wav.channels = qFromLittleEndian<quint16>(body + 2);
            wav.rate = qFromLittleEndian<quint32>(body + 4);
            wav.bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            // This constructor copies the bytes, so the samples stay valid after the caller's
            // buffer is gone.
            wav.samples = QByteArray(body, size);
        }
        // Chunks are padded to an even length and the pad byte is not counted in the size: a
        // 5-byte chunk moves on by 8 + 5 + 1 = 14. Without the pad the next id would be read one
        // byte early.
        at += 8 + size + (size & 1);
    }
    // Chunks with other ids were passed over. A file without "data" still gets here, with empty
    // samples.
    return wav;
}

// A top-level window of the given width holding a widget, shown offscreen.
struct Window {
    // The layout makes the content a child of the window, so a widget made with new is deleted
    // together with this object and a test must not delete it. Variables that its callbacks
    // capture by reference belong before the Window in the test, so that they outlive it.
    explicit Window(int width, QWidget* content) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(content);
        // The stretch takes the spare part of the 600 pixels, so that the content is not pulled to
        // the full height and its own height can be compared.
        layout->addStretch();
        window.resize(width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
};

} // namespace

class TestSharedWidgets : public QObject {
    Q_OBJECT
private slots:
    // The rows sit on both sides of each limit: mobile below 650, tablet from 650 up to but not
    // including 1100, neither from 1100 on. The fractions show that widths are not rounded first:
    // 649.9 taken as 650 would turn into a tablet.
    void breakpoints_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<bool>("tablet");
        QTest::newRow("phone") << 400.0 << true << false;
        QTest::newRow("just below 650") << 649.9 << true << false;
        QTest::newRow("650") << 650.0 << false << true;
        QTest::newRow("1099.5") << 1099.5 << false << true;
        QTest::newRow("1100") << 1100.0 << false << false;
        QTest::newRow("desktop") << 1280.0 << false << false;
    }
    void breakpoints() {
        QFETCH(double, width);
        QFETCH(bool, mobile);
        QFETCH(bool, tablet);
        QCOMPARE(ui::Responsive::isMobileWidth(width), mobile);
        QCOMPARE(ui::Responsive::isTabletWidth(width), tablet);
    }

    void appBar_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("titleSize");
        QTest::newRow("640 wide") << 640 << 15;
        QTest::newRow("800 wide") << 800 << 20;
    }
    void appBar() {
        QFETCH(int, windowWidth);
        QFETCH(int, titleSize);
        int backs = 0;
        auto* extra = new QLabel(QStringLiteral("extra"));
        auto* chip = new QLabel(QStringLiteral("Online"));
        auto* bar = ui::CommonHelper::appbarCommon(QStringLiteral("Printers"), [&] { ++backs; },
                                                   chip, {.extraActions = {extra}});
        Window w(windowWidth, bar);
        QCOMPARE(ui::Responsive::isMobile(bar), windowWidth < 650);
        QCOMPARE(bar->titleLabel()->font().pixelSize(), titleSize);
        // The chip comes last in the list although it is passed as its own argument; the next
        // check asks for the same order on screen.
        QCOMPARE(bar->actions(), (QList<QWidget*>{extra, chip}));
        QVERIFY(chip->x() > extra->x());
        QCOMPARE(bar->backButton()->toolTip(), QStringLiteral("Back"));
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QCOMPARE(backs, 1);
        // A window that shrinks to phone size gets the smaller title.
        w.window.resize(500, 600);
        // In the 800 row this is a drop from 20 to 15 on a finished bar, so the size has to follow
        // the width and not be settled once at construction.
        QCOMPARE(bar->titleLabel()->font().pixelSize(), 15);
    }

    // The title keeps its whole width: centred between equal sides while the bar has room for
    // that, between the back button and the actions on a phone bar with several actions; the
    // bar never holds its window wider than the phone.
    void appBarTitleKeepsItsRoom_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("actions");
        QTest::addColumn<bool>("centred");
        QTest::newRow("desktop") << 1280 << true << true;
        QTest::newRow("desktop, back button alone") << 1280 << false << true;
        QTest::newRow("phone with wide actions") << 400 << true << false;
    }
    void appBarTitleKeepsItsRoom() {
        QFETCH(int, windowWidth);
        QFETCH(bool, actions);
        QFETCH(bool, centred);
        QWidget* chip = actions ? new QLabel(QStringLiteral("Online")) : nullptr;
        ui::AppBarOptions options;
        if (actions)
            options.extraActions = {new QPushButton(QStringLiteral("Sync all orders"))};
        auto* bar = ui::CommonHelper::appbarCommon(
            QStringLiteral("Offline orders"), [] {}, chip, options);
        Window w(windowWidth, bar);
        // Runs the event loop for a moment so that pending layout work is done before positions
        // are read.
        QTest::qWait(20);
        // A layout can push its window wider when the content's minimum does not fit, so an
        // unchanged width shows that the bar's minimum does.
        QCOMPARE(w.window.width(), windowWidth);
        QVERIFY(bar->width() <= windowWidth);
        QLabel* title = bar->titleLabel();
        QVERIFY2(title->width() >= title->fontMetrics().horizontalAdvance(title->text()),
                 qPrintable(QString::number(title->width())));
        const int titleCentre = title->mapTo(bar, title->rect().center()).x();
        // One pixel of slack covers the halves lost in integer division. Comparing with the column
        // also requires the phone row to be off centre, not merely allows it.
        QCOMPARE(qAbs(titleCentre - bar->width() / 2) <= 1, centred);
    }

    // A text cut at its end to the width the label has, whole again when there is room; the
    // tool tip keeps it whole.
    void elidingLabelCutsItsEnd_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("narrow") << 90 << true;
        QTest::newRow("wide") << 400 << false;
    }
    void elidingLabelCutsItsEnd() {
        QFETCH(int, width);
        QFETCH(bool, cut);
        const QString full = QStringLiteral("aroha.ngata@example.co.nz");
        auto* label = new ui::ElidingLabel(full);
        Window w(width, label);
        QCOMPARE(w.window.width(), width); // the whole text does not hold its window wider
        QCOMPARE(label->text().endsWith(QChar(0x2026)), cut);
        // Dropping the last character removes the ellipsis, and what remains has to be a beginning
        // of the full text.
        QVERIFY(full.startsWith(label->text().chopped(cut ? 1 : 0)));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QCOMPARE(label->toolTip(), full);
    }

    void inputKeyboard_data() {
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("email");
        QTest::addColumn<int>("hints");
        QTest::newRow("plain") << false << false << int(Qt::ImhNone);
        QTest::newRow("number") << true << false << int(Qt::ImhFormattedNumbersOnly);
        QTest::newRow("email") << false << true << int(Qt::ImhEmailCharactersOnly);
        QTest::newRow("number wins over email") << true << true << int(Qt::ImhFormattedNumbersOnly);
    }
    // The input is never shown: the hints follow from the options alone, and with both flags set
    // the number hint wins.
    void inputKeyboard() {
        QFETCH(bool, number);
        QFETCH(bool, email);
        QFETCH(int, hints);
        ui::CustomInput input(QStringLiteral("Amount"), ui::TextInputAction::done,
                              {.isEmailField = email, .isNumberField = number});
        QCOMPARE(int(input.keyboard()), hints);
    }

    void inputValidation() {
        // Declared before the window so that it outlives the input whose onChanged writes to it.
        QString changed;
        auto* input =
            new ui::CustomInput(QStringLiteral("Username"), ui::TextInputAction::next,
                                {.onChanged = [&](const QString& text) { changed = text; },
                                 .validation = [](const QString& text) -> std::optional<QString> {
                                     // The callback returns a message to refuse the text and
                                     // nothing to accept it. Spaces alone count as empty.
                                     if (text.trimmed().isEmpty())
                                         return QStringLiteral("Please enter username");
                                     return std::nullopt;
                                 }});
        Window w(800, input);
        QVERIFY(!input->validate());
        QCOMPARE(input->errorText(), QStringLiteral("Please enter username"));
        // The error is also set as a dynamic property on the line edit, and it has to go back to
        // false once the text is accepted.
        QCOMPARE(input->lineEdit()->property("error").toBool(), true);
        QTest::keyClicks(input->lineEdit(), QStringLiteral("ana"));
        QCOMPARE(changed, QStringLiteral("ana"));
        // Typing has already reported the text through onChanged; the error is required to be gone
        // only after this second validate().
        QVERIFY(input->validate());
        QVERIFY(!input->hasError());
        QCOMPARE(input->lineEdit()->property("error").toBool(), false);
    }

    void textareaLines_data() {
        QTest::addColumn<std::optional<int>>("lines");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("multiLine");
        // Without a line count the field allows 8 lines. A count of 1 also switches the multi-line
        // keyboard off.
        QTest::newRow("default") << std::optional<int>() << 8 << true;
        QTest::newRow("one line") << std::optional<int>(1) << 1 << false;
        QTest::newRow("three") << std::optional<int>(3) << 3 << true;
    }
    void textareaLines() {
        QFETCH(std::optional<int>, lines);
        QFETCH(int, maxLines);
        QFETCH(bool, multiLine);
        ui::TextareaField field(QStringLiteral("Add a note"), {.lines = lines});
        QCOMPARE(field.maxLines(), maxLines);
        QCOMPARE(field.isMultiLineKeyboard(), multiLine);
        QCOMPARE(field.placeholderText(), QStringLiteral("Add a note"));
    }

    void textareaGrowsUpToItsLines() {
        auto* field = new ui::TextareaField(QStringLiteral("Add a note"));
        Window w(800, field);
        const int oneLine = field->height();
        field->setPlainText(QStringLiteral("a\nb\nc"));
        // Retries while events run, because the height may follow the text only on a later pass of
        // the event loop.
        QTRY_COMPARE(field->visibleLines(), 3);
        QVERIFY(field->height() > oneLine);
        // Twenty copies make 21 lines with the empty last one, so the visible count has to stop at
        // the limit of 8.
        field->setPlainText(QStringLiteral("x\n").repeated(20));
        QTRY_COMPARE(field->visibleLines(), 8);
        const int full = field->height();
        field->setPlainText(QStringLiteral("x\n").repeated(40));
        QCOMPARE(field->height(), full);
        QCOMPARE(ui::TextareaFieldMobile(QStringLiteral("Add a note")).maxLines(), 4);
    }

    void oneLineTextareaMovesOnWithEnter() {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        auto* note = new ui::TextareaField(QStringLiteral("Add a note"), {.lines = 1});
        auto* next = new QLineEdit;
        layout->addWidget(note);
        layout->addWidget(next);
        Window w(800, box);
        w.window.activateWindow();
        // A widget has the focus only while its window is active, so the focus check at the end
        // depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        note->setFocus();
        QTest::keyClicks(note, QStringLiteral("no onions"));
        // With one line allowed, Return must not add a line break; it hands the focus to the next
        // field instead.
        QTest::keyClick(note, Qt::Key_Return);
        QCOMPARE(note->toPlainText(), QStringLiteral("no onions"));
        QVERIFY(next->hasFocus());
    }

    void mobileButtonBusyStillTakesTaps() {
        int taps = 0;
        auto* button = ui::CommonHelper::buttonPrimaryMobile(QStringLiteral("Login"),
                                                             [&] { ++taps; }, {.isloading = true});
        Window w(400, button);
        // The spinner takes the place of the text while busy. The button has to remember the
        // label, since setLoading(false) below brings "Login" back without being given it.
        QVERIFY(button->text().isEmpty());
        QVERIFY(button->spinner()->isVisible());
        QCOMPARE(button->spinner()->size(), QSize(16, 16));
        QTest::mouseClick(button, Qt::LeftButton);
        // Busy changes only the look: the click still reaches the callback. A caller that must not
        // run twice has to guard against that itself.
        QCOMPARE(taps, 1);
        button->setLoading(false);
        QCOMPARE(button->text(), QStringLiteral("Login"));
        QVERIFY(!button->spinner()->isVisible());
    }

    void labelMarginAndClipping() {
        auto* flush =
            ui::CommonHelper::labelCommonWithColor(QStringLiteral("Table"), {.marginBottom = 0});
        auto* spaced = ui::CommonHelper::labelCommon(QStringLiteral("Table"));
        auto* clipped = ui::CommonHelper::labelCommonWithColor(
            QStringLiteral("a rather long label ").repeated(20), {.marginBottom = 0});
        QCOMPARE(flush->layout()->contentsMargins().bottom(), 0);
        QCOMPARE(spaced->layout()->contentsMargins().bottom(), 15);
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(flush);
        layout->addWidget(clipped);
        Window w(300, box);
        // Twenty repeats of 20 characters are far wider than the 300-pixel window, so a height
        // equal to the one-line label means clipped text, not wrapped text.
        QCOMPARE(clipped->height(), flush->height());
    }

    void valueShrinksToFitNeverGrows() {
        ui::FitLabel value(QStringLiteral("$123,456,789.00"));
        value.setFont(ui::pixelFont(19));
        value.resize(60, 30);
        QVERIFY(value.fittedPixelSize() < 19);
        value.resize(600, 30);
        // The wider box brings the size back up after the shrink, and the font's own 19 is the
        // ceiling however much room is left.
        QCOMPARE(value.fittedPixelSize(), 19);
    }

    void loadingViewTakesTheWindowSize() {
        auto* anchor = new QWidget;
        Window w(900, anchor);
        // The height comes before the width, and a width left out is taken from the anchor's
        // window, 900 here. The pointers are declared after w, so their widgets are deleted before
        // the window.
        std::unique_ptr<QWidget> onlyHeight(ui::loading(anchor, 200.0));
        QCOMPARE(onlyHeight->size(), QSize(900, 200));
        std::unique_ptr<QWidget> both(ui::loading(anchor, 120.0, 140.0));
        QCOMPARE(both->size(), QSize(140, 120));
        // A box smaller than the animation holds it whole (a cart line's photo place).
        for (const QSize box : {QSize(59, 30), QSize(140, 120)}) {
            std::unique_ptr<QWidget> small(ui::loading(anchor, box.height(), box.width()));
            small->show();
            // One pass of events lets the layout place the animation before its geometry is read.
            QCoreApplication::processEvents();
            QCOMPARE(small->findChildren<ui::LoadingAnimation*>().size(), 1);
            for (const QWidget* inside : small->findChildren<ui::LoadingAnimation*>())
                QVERIFY(small->rect().contains(inside->geometry()));
        }
        std::unique_ptr<QWidget> spinner(ui::OthersHelper::showLoading(Qt::white));
        QCOMPARE(spinner->size(), QSize(16, 16));
    }

    void soundAssets_data() {
        QTest::addColumn<feedback::Sound>("sound");
        QTest::addColumn<QString>("name");
        QTest::newRow("button") << feedback::Sound::Button << "audio/button-16.wav";
        QTest::newRow("success") << feedback::Sound::Success << "audio/success.wav";
        QTest::newRow("failure") << feedback::Sound::Failure << "audio/failure.wav";
        // The ending says nothing about the content: the test parses all five files as WAV, the
        // two .mp3 names included.
        QTest::newRow("success2") << feedback::Sound::Success2 << "audio/success2.mp3";
        QTest::newRow("silence") << feedback::Sound::Silence << "audio/silence_250ms.mp3";
    }
    void soundAssets() {
        QFETCH(feedback::Sound, sound);
        QFETCH(QString, name);
        ui::ensureResources();
        QCOMPARE(platform::soundAssetName(sound), name);
        // The same resource has two spellings: a QUrl needs "qrc:/", while QFile takes ":/".
        QCOMPARE(platform::soundAssetUrl(sound).toString(), QStringLiteral("qrc:/") + name);
        QFile file(QStringLiteral(":/") + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        const std::optional<Wav> wav = readWav(file.readAll());
        QVERIFY(wav);
        QCOMPARE(wav->format, quint16(1)); // PCM, which every Qt player reads
        // The lower bound also catches a file without sample data, which lasts 0 seconds.
        QVERIFY(wav->seconds() > 0.02 && wav->seconds() < 2.0);
        if (sound == feedback::Sound::Silence) {
            // Silence has to last 0.25 s to within 5 ms and consist of zero bytes throughout.
            QVERIFY(qAbs(wav->seconds() - 0.25) < 0.005);
            QCOMPARE(wav->samples.count('\0'), wav->samples.size());
        } else {
            // A real sound may contain zero bytes, but fewer than half, which catches a silent
            // file stored under a sound's name.
            QVERIFY(wav->samples.count('\0') < wav->samples.size() / 2);
        }
    }
};

class TestVersionFooter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs before each test function. The source and the path are replaced before reset(), so what
    // is looked up next goes through them. Nothing creates missing.json, which makes it the case
    // of a build without the asset.
    void init() {
        VersionHelper::setVersionRecordSource([] { return VersionHelper::VersionRecord{}; });
        VersionHelper::setBuildAssetPath(m_dir.filePath(QStringLiteral("missing.json")));
        VersionHelper::reset();
    }
    // Runs once after the last test. The static path must not go on pointing into m_dir, which is
    // deleted with this object.
    void cleanupTestCase() {
        VersionHelper::setVersionRecordSource({});
        VersionHelper::setBuildAssetPath(QStringLiteral(":/tools/build_count.json"));
        VersionHelper::reset();
    }

    void noAssetNoVersion() {
        ui::VersionDisplayWidget footer;
        QCOMPARE(footer.versionLabel()->text(), QStringLiteral("Version: v1"));
        // The footer is never shown, so isVisible() would be false for either label; isHidden()
        // tells whether the label itself was hidden.
        QVERIFY(footer.dateLabel()->isHidden());
        VersionHelper::initialize();
        ui::VersionDisplayWidget later;
        QCOMPARE(later.versionLabel()->text(), QStringLiteral("Version: v1"));
        QCOMPARE(later.versionLabel()->font().pixelSize(), 14);
        QCOMPARE(later.versionLabel()->palette().color(QPalette::WindowText).rgba(),
                 constants::kVersionGrey);
    }

    void showsTheBuildDate() {
        const QString path = m_dir.filePath(QStringLiteral("build.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The count is text, not a number, and has to appear as v31.
        file.write(R"({"prod": {"count": "31", "date": "2025-01-31"}})");
        // Closing flushes the buffered bytes; the helper could otherwise read an incomplete file.
        file.close();
        VersionHelper::setBuildAssetPath(path);
        VersionHelper::initialize();
        ui::VersionDisplayWidget footer({.textAlign = Qt::AlignCenter, .centered = true});
        QCOMPARE(footer.versionLabel()->text(), QStringLiteral("Version: v31"));
        QCOMPARE(footer.dateLabel()->text(), QStringLiteral("Date: 2025-01-31"));
        QVERIFY(!footer.dateLabel()->isHidden());
        QCOMPARE(footer.dateLabel()->font().pixelSize(), 12);
    }

    // The build writes the asset into the resources; the footer finds it there.
    void buildAssetIsInTheResources() {
        ui::ensureResources();
        VersionHelper::setBuildAssetPath(QStringLiteral(":/tools/build_count.json"));
        QVERIFY(QFile::exists(QStringLiteral(":/tools/build_count.json")));
        // No initialize() here: the getters have to deliver the data on their own after the reset
        // in init().
        QVERIFY(VersionHelper::getBuildCount() >= 1);
        QVERIFY(!VersionHelper::getBuildDate().isEmpty());
    }
};

// The Q_OBJECT classes are defined in a .cpp, so the moc output has to be included below, after
// both definitions.
POS_TEST_CLASS(TestSharedWidgets)
POS_TEST_CLASS(TestVersionFooter)
#include "tst_shared_widgets.moc"
