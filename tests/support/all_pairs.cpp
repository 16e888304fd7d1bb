#include "all_pairs.h"

#include "test_registry.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace testsupport {

namespace {

// The full product is walked once to learn which rows the constraint allows; past this size a
// behaviour has too many dimensions for one table and is better split.
constexpr std::int64_t kMaxCombinations = 500'000;

void failTable(const QString& why) {
    // Outside a running test (a _data() function runs inside one) this still stops the run loudly.
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    qFatal("%s", qPrintable(why));
}

} // namespace

PairCase::PairCase(QStringList dimensions, QStringList values)
    : m_dimensions(std::move(dimensions))
    , m_values(std::move(values)) {}

int PairCase::column(const QString& dimension) const {
    const int at = m_dimensions.indexOf(dimension);
    if (at < 0)
        failTable(QStringLiteral("the case table has no dimension \"%1\" (it has: %2)")
                      .arg(dimension, m_dimensions.join(QStringLiteral(", "))));
    return at;
}

QString PairCase::value(const QString& dimension) const {
    return m_values.at(column(dimension));
}

bool PairCase::is(const QString& dimension, const QString& value) const {
    const int at = column(dimension);
    if (at < m_valueLists.size() && !m_valueLists.at(at).contains(value))
        failTable(QStringLiteral("dimension \"%1\" has no value \"%2\"").arg(dimension, value));
    return m_values.at(at) == value;
}

int PairCase::index(const QString& dimension) const {
    const int at = column(dimension);
    return at < m_valueLists.size() ? int(m_valueLists.at(at).indexOf(m_values.at(at))) : -1;
}

QString PairCase::name() const {
    QStringList parts;
    for (int i = 0; i < m_dimensions.size(); ++i)
        parts << m_dimensions.at(i) + QLatin1Char(' ') + m_values.at(i);
    return parts.join(QStringLiteral(", "));
}

QList<PairCase> allPairs(const QList<PairDimension>& dimensions, const PairConstraint& allowed,
                         const QList<QStringList>& fixed, const Strength& strength) {
    const int n = int(dimensions.size());
    QStringList names;
    QList<QStringList> valueLists;
    std::int64_t combinations = 1;
    for (const PairDimension& d : dimensions) {
        if (d.values.isEmpty())
            failTable(QStringLiteral("dimension \"%1\" has no values").arg(d.name));
        if (names.contains(d.name))
            failTable(QStringLiteral("dimension \"%1\" is named twice").arg(d.name));
        if (QSet<QString>(d.values.begin(), d.values.end()).size() != d.values.size())
            failTable(QStringLiteral("dimension \"%1\" repeats a value").arg(d.name));
        names << d.name;
        valueLists << d.values;
        combinations *= d.values.size();
        if (combinations > kMaxCombinations)
            failTable(QStringLiteral("more than %1 combinations: split the behaviour's table")
                          .arg(kMaxCombinations));
    }

    PairCase probe(names, QStringList());
    probe.m_valueLists = valueLists;
    auto caseOf = [&](const std::vector<int>& idx) {
        QStringList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values << valueLists.at(i).at(idx[i]);
        PairCase c = probe;
        c.m_values = values;
        return c;
    };

    // A pair (dimension i value a, dimension j value b), i < j, as one number; singles and the
    // stronger demand's combinations follow in the same numbering.
    std::vector<std::vector<int>> pairBase(n, std::vector<int>(n, 0));
    int pairCount = 0;
    std::vector<int> offset(n, 0);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            pairBase[i][j] = pairCount;
            pairCount += int(valueLists.at(i).size() * valueLists.at(j).size());
        }
    // Each single value counts as well, so a table of one dimension still lists all its values.
    for (int i = 0; i < n; ++i) {
        offset[i] = pairCount;
        pairCount += int(valueLists.at(i).size());
    }
    // The stronger demand: each set of `strength.of` of the named dimensions, with the number of
    // its first value combination.
    std::vector<int> named;
    for (const QString& name : strength.over) {
        const int at = int(names.indexOf(name));
        if (at < 0)
            failTable(QStringLiteral("the stronger demand names \"%1\", which no dimension has")
                          .arg(name));
        if (std::find(named.begin(), named.end(), at) == named.end())
            named.push_back(at);
    }
    std::sort(named.begin(), named.end());
    if (strength.of < 2 || (strength.of > 2 && strength.of > int(named.size())))
        failTable(QStringLiteral("a strength of %1 over %2 dimensions")
                      .arg(strength.of)
                      .arg(named.size()));
    std::vector<std::vector<int>> tupleSets;
    std::vector<int> tupleBase;
    if (strength.of > 2) {
        // Every subset of that size, in order, by walking a selection mask.
        std::vector<char> pick(named.size(), 0);
        std::fill(pick.begin(), pick.begin() + strength.of, 1);
        do {
            std::vector<int> set;
            for (std::size_t k = 0; k < named.size(); ++k)
                if (pick[k])
                    set.push_back(named[k]);
            std::int64_t size = 1;
            for (int d : set)
                size *= valueLists.at(d).size();
            tupleSets.push_back(set);
            tupleBase.push_back(pairCount);
            pairCount += int(size);
        } while (std::prev_permutation(pick.begin(), pick.end()));
    }
    auto pairsOf = [&](const std::vector<int>& idx) {
        std::vector<int> out;
        out.reserve(n * (n + 1) / 2 + tupleSets.size());
        for (int i = 0; i < n; ++i)
            out.push_back(offset[i] + idx[i]);
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                out.push_back(pairBase[i][j] + idx[i] * int(valueLists.at(j).size()) + idx[j]);
        for (std::size_t t = 0; t < tupleSets.size(); ++t) {
            int number = 0;
            for (int d : tupleSets[t])
                number = number * int(valueLists.at(d).size()) + idx[d];
            out.push_back(tupleBase[t] + number);
        }
        return out;
    };

    // Every allowed row, in the order of the product (first dimension slowest).
    std::vector<std::vector<int>> rows;
    std::vector<char> needed(pairCount, 0);
    std::vector<int> idx(n, 0);
    for (std::int64_t k = 0; k < combinations; ++k) {
        std::int64_t rest = k;
        for (int i = n - 1; i >= 0; --i) {
            idx[i] = int(rest % valueLists.at(i).size());
            rest /= valueLists.at(i).size();
        }
        if (allowed && !allowed(caseOf(idx)))
            continue;
        rows.push_back(pairsOf(idx));
        rows.back().insert(rows.back().begin(), idx.begin(), idx.end());
        for (int p : pairsOf(idx))
            needed[p] = 1;
    }
    if (rows.empty())
        failTable(QStringLiteral("the constraint refuses every row"));

    QList<PairCase> out;
    std::vector<char> covered(pairCount, 0);
    for (const QStringList& row : fixed) {
        if (row.size() != n)
            failTable(QStringLiteral("fixed row %1 has %2 values for %3 dimensions")
                          .arg(row.join(QLatin1Char('/')))
                          .arg(row.size())
                          .arg(n));
        std::vector<int> at(n);
        for (int i = 0; i < n; ++i) {
            at[i] = int(valueLists.at(i).indexOf(row.at(i)));
            if (at[i] < 0)
                failTable(QStringLiteral("fixed row %1: dimension \"%2\" has no value \"%3\"")
                              .arg(row.join(QLatin1Char('/')), names.at(i), row.at(i)));
        }
        const PairCase c = caseOf(at);
        if (allowed && !allowed(c))
            failTable(
                QStringLiteral("fixed row \"%1\" is refused by the constraint").arg(c.name()));
        if (!out.contains(c))
            out << c;
        for (int p : pairsOf(at))
            covered[p] = 1;
    }

    // Greedy: take the allowed row that covers the most pairs still missing; the first such row
    // in the product's order on a tie, so the table is the same on every run.
    std::vector<char> used(rows.size(), 0);
    for (;;) {
        int best = -1;
        int bestGain = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (used[r])
                continue;
            int gain = 0;
            for (std::size_t p = n; p < rows[r].size(); ++p)
                gain += needed[rows[r][p]] && !covered[rows[r][p]];
            if (gain > bestGain) {
                bestGain = gain;
                best = int(r);
            }
        }
        if (best < 0)
            break;
        used[best] = 1;
        for (std::size_t p = n; p < rows[best].size(); ++p)
            covered[rows[best][p]] = 1;
        out << caseOf(std::vector<int>(rows[best].begin(), rows[best].begin() + n));
    }
    return out;
}

void addPairRows(const QList<PairCase>& cases, const char* column) {
    QTest::addColumn<PairCase>(column);
    // A class the build splits over several runs takes its share of the rows in each.
    for (int i = 0; i < cases.size(); ++i)
        if (inThisPart(i))
            QTest::newRow(qPrintable(cases.at(i).name())) << cases.at(i);
}

void pairRows(const QList<PairDimension>& dimensions, const PairConstraint& allowed,
              const QList<QStringList>& fixed, const char* column) {
    addPairRows(allPairs(dimensions, allowed, fixed), column);
}

void strongerRows(const QList<PairDimension>& dimensions, const Strength& strength,
                  const PairConstraint& allowed, const QList<QStringList>& fixed,
                  const char* column) {
    addPairRows(allPairs(dimensions, allowed, fixed, strength), column);
}

} // namespace testsupport
