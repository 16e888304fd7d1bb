#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

// Case tables that hold every pair of values of any two dimensions at least once.
//
// A hand-picked table pins the case it was written for; the next value along a dimension it did
// not vary is never tried. Name what a behaviour depends on (action, entry point, width, answer,
// ...) and let allPairs() choose the rows: every value of every dimension meets every value of
// every other dimension in some row, with far fewer rows than the full product. Rows a constraint
// refuses (a waiter has no bell) are never yielded, and a pair that only refused rows could hold
// is not asked for. The same input gives the same rows on every run.
//
//     const auto rows = testsupport::allPairs(
//         {{"action", {"accept", "decline"}}, {"width", {"desktop", "phone"}},
//          {"answer", {"went through", "HTTP 500", "HTTP 404", "dropped"}}},
//         [](const testsupport::PairCase& c) { return !(c.is("action", "decline") && ...); });
//     testsupport::addPairRows(rows);            // column "row", one row per case
//     ...
//     QFETCH(testsupport::PairCase, row);
//     if (row.is("width", "phone")) ...
namespace testsupport {

struct PairDimension {
    QString name;
    QStringList values;
};

// A stronger demand over some dimensions: every combination of `of` values of the dimensions
// named in `over` (every triple, for 3) is in some row, where an allowed row can hold it. A fault
// that shows only when three things meet (this action, on this kind of order, from this entry)
// is missed by a table that only pairs them. The other dimensions are still paired with all.
struct Strength {
    int of = 2;
    QStringList over;
};

// One row: a value for every dimension, read by the dimension's name.
class PairCase {
public:
    PairCase() = default;
    PairCase(QStringList dimensions, QStringList values);

    // The value of `dimension`; a name the table does not have fails the running test.
    QString operator[](const QString& dimension) const { return value(dimension); }
    QString value(const QString& dimension) const;
    bool is(const QString& dimension, const QString& value) const;
    // Position of the value in its dimension's list of values.
    int index(const QString& dimension) const;
    bool has(const QString& dimension) const { return m_dimensions.contains(dimension); }

    // Reads as a sentence: "action accept, width phone, answer HTTP 500".
    QString name() const;
    const QStringList& values() const { return m_values; }
    const QStringList& dimensions() const { return m_dimensions; }

    bool operator==(const PairCase& other) const = default;

private:
    int column(const QString& dimension) const;

    QStringList m_dimensions;
    QStringList m_values;
    QList<QStringList> m_valueLists;
    friend QList<PairCase> allPairs(const QList<PairDimension>&,
                                    const std::function<bool(const PairCase&)>&,
                                    const QList<QStringList>&, const Strength&);
};

using PairConstraint = std::function<bool(const PairCase&)>;

// Every pair of values of any two dimensions, in as few allowed rows as a greedy choice finds.
// `fixed` rows (one value per dimension, in the dimensions' order) come first and stay, whatever
// they cover: cases picked by hand for a reason keep their place beside the generated ones. A
// fixed row the constraint refuses, or one naming a value its dimension lacks, fails the test.
// With `strength`, also every combination it asks for; a name it gives that no dimension has, or
// a strength above the number of names, fails the test.
QList<PairCase> allPairs(const QList<PairDimension>& dimensions, const PairConstraint& allowed = {},
                         const QList<QStringList>& fixed = {}, const Strength& strength = {});

// Adds the column `column` (default "row") of PairCase and one row per case, named by
// PairCase::name(); in a run given a part of its class (POS_TEST_PART), the rows of that part.
void addPairRows(const QList<PairCase>& cases, const char* column = "row");

// allPairs() then addPairRows(), for a _data() function.
void pairRows(const QList<PairDimension>& dimensions, const PairConstraint& allowed = {},
              const QList<QStringList>& fixed = {}, const char* column = "row");
// allPairs() with a stronger demand over some dimensions, then addPairRows().
void strongerRows(const QList<PairDimension>& dimensions, const Strength& strength,
                  const PairConstraint& allowed = {}, const QList<QStringList>& fixed = {},
                  const char* column = "row");

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::PairCase)
