/*
 * Checks the rules that decide whether a payment can be confirmed, how an order is placed, which
 * payment options are offered and what a docket shows. Most checks are tables: a slot ending in
 * _data adds rows, and Qt Test runs the slot of the same base name once per row. The two sides
 * meet only through column names and types, so a change to a column must be made in both. Each
 * test builds its own input and shares no state with the others.
 */
#include "model/whole_cents.h"
#include "providers/checkout/payment_rules.h"
#include "test_registry.h"

#include <QTest>

using namespace checkout;

namespace {

// Leaving out the second argument keeps the offline flag unset, which is a different input from an
// explicit 0.
model::PaymentOptionModel option(const QString& code, std::optional<qint64> offline = {}) {
    model::PaymentOptionModel o;
    o.paymentCode = code;
    o.paymentName = code.toUpper();
    o.isEnabledOffline = offline;
    return o;
}

// Stands for an empty optional in a plain qint64 column. Neither 0 nor -1 could do this, since
// both are real results in the table.
constexpr qint64 kNone = std::numeric_limits<qint64>::min();

// Flattens either alternative to text so that one expected column covers both. A third alternative
// in ConfirmDecision would make std::get throw here.
QString outcome(const ConfirmDecision& decision) {
    if (std::holds_alternative<PlaceOrder>(decision))
        return QStringLiteral("place");
    return std::get<RefuseConfirm>(decision).message;
}

} // namespace

// Qt Test runs the private slots as tests, so a helper belongs outside that section.
class PaymentRulesTest : public QObject {
    Q_OBJECT
private slots:
    void wholeCentsOfText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents"); // kNone: no amount
        // 999.5 cents becomes 1000. The nearest double to 9.995 lies slightly below it, so going
        // through binary floating point can lose the half.
        QTest::newRow("half a cent rounds up") << "9.995" << qint64(1000);
        QTest::newRow("below half") << "9.994" << qint64(999);
        QTest::newRow("two decimals") << "9.99" << qint64(999);
        QTest::newRow("whole") << "10" << qint64(1000);
        QTest::newRow("padded") << "  10.00  " << qint64(1000);
        // Minus half a cent becomes -1, not 0: halves move away from zero on both sides.
        QTest::newRow("negative away from zero") << "-0.005" << qint64(-1);
        QTest::newRow("leading point") << ".5" << qint64(50);
        // 12.345 is 1234.5 cents, so the exponent form follows the same half-cent rule.
        QTest::newRow("exponent") << "1.2345e1" << qint64(1235);
        // A readable amount that rounds to zero is still an amount, unlike the empty text below.
        QTest::newRow("tiny") << "1e-9" << qint64(0);
        QTest::newRow("empty") << "" << kNone;
        QTest::newRow("letters") << "abc" << kNone;
        QTest::newRow("decimal comma") << "9,99" << kNone;
        QTest::newRow("NaN") << "NaN" << kNone;
        QTest::newRow("Infinity") << "Infinity" << kNone;
        // 1e22 cents does not fit in a qint64, so the result must be empty and not an overflowed
        // number.
        QTest::newRow("beyond a till") << "1e20" << kNone;
    }
    void wholeCentsOfText() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        const std::optional<qint64> read = model::wholeCents(text);
        // Absence needs its own branch, because an optional holding kNone is not equal to an empty
        // one.
        if (cents == kNone)
            QVERIFY2(!read, qPrintable(QString::number(read.value_or(0))));
        else
            QCOMPARE(read, std::optional<qint64>(cents));
    }

    void wholeCentsOfAmount() {
        QCOMPARE(model::wholeCents(12.5), std::optional<qint64>(1250));
        // This sum is slightly above 0.3 as a double, and must still give exactly 30 cents.
        QCOMPARE(model::wholeCents(0.1 + 0.2), std::optional<qint64>(30));
        QVERIFY(!model::wholeCents(std::nan("")));
    }

    // Every message of Confirm, in its order, against a total of 10.00.
    void confirm_data() {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("methods"); // chosen, missing, none
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        const QString place = QStringLiteral("place");
        const QString both = PaymentConfirmValidator::kAmountAndMethod;
        const QString amount = PaymentConfirmValidator::kAmount;
        const QString shortOf = PaymentConfirmValidator::kShort;
        const QString method = PaymentConfirmValidator::kMethod;
        const QString other = PaymentConfirmValidator::kOther;
        // One received text with its three expected outcomes, one for each state of the payment
        // methods.
        struct Row {
            const char* received;
            QString chosen, missing, none;
        };
        // Amounts are compared after rounding: 9.995 becomes 1000 cents and meets the total, while
        // 9.99 stays at 999 and is short. A negative amount counts as short, not as unreadable.
        const QList<Row> rows{
            {"", amount, both, amount},          {"abc", amount, both, amount},
            {"NaN", other, method, other},       {"Infinity", amount, both, amount},
            {"9.98", shortOf, shortOf, shortOf}, {"9.99", shortOf, shortOf, shortOf},
            {"9.995", place, method, place},     {"10", place, method, place},
            {" 10.00 ", place, method, place},   {"-10", shortOf, shortOf, shortOf},
        };
        for (const Row& row : rows) {
            // The brackets keep empty and padded texts visible in the row name, as in "[]" and "[
            // 10.00 ]".
            const QString name = QStringLiteral("[%1]").arg(QString::fromUtf8(row.received));
            QTest::newRow(qPrintable(name + " chosen")) << row.received << "chosen"
                                                        << "cash" << row.chosen;
            QTest::newRow(qPrintable(name + " missing")) << row.received << "missing"
                                                         << "" << row.missing;
            // An empty code is refused only when there are methods to choose from; with none, "10"
            // places the order.
            QTest::newRow(qPrintable(name + " no methods")) << row.received << "none"
                                                            << "" << row.none;
        }
        // With this code the received text has no say: empty and 9.98 both place the order, though
        // cash is refused for the same texts.
        QTest::newRow("card with nothing typed") << ""
                                                 << "chosen"
                                                 << "windcave" << place;
        QTest::newRow("card with a short amount") << "9.98"
                                                  << "chosen"
                                                  << "windcave" << place;
    }
    void confirm() {
        QFETCH(QString, received);
        QFETCH(QString, methods);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // Only "none" changes the flag; "chosen" and "missing" differ just by the code in their
        // rows.
        const ConfirmInput input{received, 10.0, methods != QLatin1String("none"), code};
        QCOMPARE(outcome(PaymentConfirmValidator::decide(input)), expected);
    }

    void route_data() {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("offlineSwitch");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<bool>("phoneForm");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("retailSent");
        // Cast to int so that the kinds fit a plain int column.
        const int local = int(PlacementKind::CompleteLocally);
        const int pos = int(PlacementKind::PlaceOfflineCashierOnly);
        const int server = int(PlacementKind::PlaceOrder);
        // Four combinations times five situations give twenty rows, showing that retail and phone
        // never change the expected kind.
        for (bool retail : {false, true})
            for (bool phone : {false, true}) {
                // The retail mark is expected only without the phone form, whichever kind is
                // chosen.
                const bool sent = retail && !phone;
                const QString tag = QStringLiteral(" retail=%1 phone=%2").arg(retail).arg(phone);
                QTest::newRow(qPrintable("local, online" + tag))
                    << true << false << true << retail << phone << pos << sent;
                QTest::newRow(qPrintable("local, switch on" + tag))
                    << true << true << true << retail << phone << local << sent;
                QTest::newRow(qPrintable("local, no connection" + tag))
                    << true << false << false << retail << phone << local << sent;
                QTest::newRow(qPrintable("server, online" + tag))
                    << false << false << true << retail << phone << server << sent;
                // A server order keeps its kind even with the switch on and the connection gone.
                QTest::newRow(qPrintable("server, switch on" + tag))
                    << false << true << false << retail << phone << server << sent;
            }
    }
    void route() {
        QFETCH(bool, local);
        QFETCH(bool, offlineSwitch);
        QFETCH(bool, connected);
        QFETCH(bool, retail);
        QFETCH(bool, phoneForm);
        QFETCH(int, kind);
        QFETCH(bool, retailSent);
        // These bools are matched by position, so swapping two would still compile and test the
        // wrong case.
        const Route r = PaymentRouter::route({local, offlineSwitch, connected, retail, phoneForm});
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.isFromRetailHome, retailSent);
    }

    // The offline list keeps the full list's positions reachable by code.
    void offeredAndPositions() {
        // Covers a flag of 0, an unset flag and two flags of 1; only the last two options survive
        // the offline filter.
        const QList<model::PaymentOptionModel> all{option("windcave", 0), option("card"),
                                                   option("cash", 1), option("cod", 1)};
        const QList<model::PaymentOptionModel> offered = offeredPaymentOptions(all, true);
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered.at(0).paymentCode, std::optional<QString>("cash"));
        // The second offered option sits at index 1 in the short list but at 3 in the full one, so
        // the code, not the index, links the lists.
        QCOMPARE(positionOfCode(all, *offered.at(1).paymentCode), std::optional<int>(3));
        QCOMPARE(offeredPaymentOptions(all, false).size(), 4);
        QVERIFY(!positionOfCode(all, QString()));
        QVERIFY(!positionOfCode(all, QStringLiteral("voucher")));
    }

    void email_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a@b.co" << true;
        QTest::newRow("dot inside parts") << "first.last@mail.shop.example" << true;
        QTest::newRow("no dot after @") << "a@b" << false;
        QTest::newRow("blank inside") << "a b@c.d" << false;
        QTest::newRow("two @") << "a@@b.c" << false;
        // A dot after the @ is not enough; it may not follow it directly.
        QTest::newRow("dot right after @") << "a@.c" << false;
        QTest::newRow("empty") << "" << false;
    }
    void email() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(looksLikeEmail(text), valid);
    }

    void docketContent() {
        model::OnlineCartItem kept;
        kept.itemName = QStringLiteral("kept");
        model::OnlineCartItem saved;
        saved.itemName = QStringLiteral("saved");
        DocketContent copies{{kept}, {}, {}, QStringLiteral("$")};
        // The totals differ, 5 against 9, so each check shows which source was used.
        copies.total.total = 5;
        DocketContent stored{{saved}, {}, {}, QStringLiteral("€")};
        stored.total.total = 9;

        QCOMPARE(selectDocketContent(std::nullopt, copies).lines.first().itemName, "kept");
        const DocketContent both = selectDocketContent(stored, copies);
        QCOMPARE(both.lines.first().itemName, "saved");
        QCOMPARE(both.total.total, 9.0);
        QCOMPARE(both.currencySign, "€");
        // A saved cart without lines or currency borrows only those from the copies.
        DocketContent bare = stored;
        // Only lines and currency are emptied, so the total of 9 must still come from the saved
        // cart.
        bare.lines.clear();
        bare.currencySign.clear();
        const DocketContent mixed = selectDocketContent(bare, copies);
        QCOMPARE(mixed.lines.first().itemName, "kept");
        QCOMPARE(mixed.currencySign, "$");
        QCOMPARE(mixed.total.total, 9.0);
    }
};

// The moc include must follow, since a Q_OBJECT class defined in a .cpp needs its generated code
// in the same unit.
POS_TEST_CLASS(PaymentRulesTest)
#include "tst_payment_rules.moc"
