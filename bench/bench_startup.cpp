// Cold start: from process start until the signed-in restaurant home has painted its grid with
// a cached menu, against a bare QApplication + QWidget process started and timed the same way.
// Both processes are this machine's real programs: the till is mirtavo-pos's own start-up
// (bench_startup_till only adds the demo back end's certificate authority, as mirtavo-pos-demo
// does); each writes the time of its first paint through ui::markFirstPaint.
//
// The profile is a temporary home folder made as a sign-in leaves it: merchant key, address and
// user stored, the signed-in flag set. A first, unmeasured start downloads the settings and the
// menu through the till's own first-download gate; the measured starts then open straight onto
// the home over that cache, against the demo back end serving the same menu.
//
// Usage: bench_startup [items] [runs] (default 100000, 7). The user's key lives in the
// credential store and the windows need a platform:
//   QT_QPA_PLATFORM=offscreen dbus-run-session -- bash scripts/with-keyring
//   build/bench/bench_startup 2>/dev/null
// BENCH_STARTUP_PERF=<file> adds one start recorded by perf into that file;
// BENCH_STARTUP_LOG=<file> keeps the output of the last measured start of the till;
// BENCH_STARTUP_OTHER=<till executable> times another build of the till too, alternating with
// this one's starts (an A/B on a busy machine); BENCH_STARTUP_SHELL=<command> runs a command over
// the prepared profile before the measured starts. Prints results; asserts nothing.

#include "data/local_database.h"
#include "data/shared_pref_helper.h"

#include "app/app_main.h"
#include "await_task.h"
#include "bench_stats.h"
#include "demo_backend_thread.h"
#include "temp_home.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The time the named mark was written, once the file holds it.
std::optional<qint64> markIn(const QString& path, const QByteArray& name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts[0] == name)
            return parts[1].toLongLong();
    }
    return std::nullopt;
}

// Starts the program, waits for its first-paint mark and ends it. Milliseconds from just before
// the start to the mark; none when the mark did not come within the time allowed.
std::optional<double> timeToMark(const QString& program, const QStringList& arguments,
                                  const QByteArray& name, const QString& markFile,
                                  std::chrono::seconds allowed, const QString& log = {}) {
    QFile::remove(markFile);
    QProcess process;
    process.setStandardOutputFile(log.isEmpty() ? QProcess::nullDevice() : log);
    process.setStandardErrorFile(log.isEmpty() ? QProcess::nullDevice() : log,
                                 QIODevice::Append);
    const qint64 started = nowNs();
    process.start(program, arguments);
    std::optional<qint64> mark;
    const auto deadline = Clock::now() + allowed;
    while (!mark && Clock::now() < deadline && process.state() != QProcess::NotRunning) {
        QThread::msleep(2);
        mark = markIn(markFile, name);
    }
    // perf writes its file on a terminate; the programs end at once either way.
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    if (!mark)
        return std::nullopt;
    return double(*mark - started) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int itemCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    // The children find the profile, the credential store and the platform in the environment.
    testsupport::TempHome home;
    app::setApplicationIdentity();
    QTemporaryDir work;
    const QString markFile = work.filePath(QStringLiteral("marks.txt"));
    qputenv("POS_PAINT_MARK_FILE", markFile.toUtf8());

    DemoBackendThread server(itemCount);
    if (!server.valid()) {
        std::fprintf(stderr, "bench_startup: no demo back end (is openssl installed?)\n");
        return 1;
    }
    const QString caFile = work.filePath(QStringLiteral("ca.pem"));
    {
        QFile ca(caFile);
        if (!ca.open(QIODevice::WriteOnly) || ca.write(server.tls().ca.toPem()) < 0) {
            std::fprintf(stderr, "bench_startup: could not write %s\n", qPrintable(caFile));
            return 1;
        }
    }

    const demobackend::DemoMerchant& merchant = server.merchant();
    testsupport::await(LocalDatabase::saveMerchantKey(merchant.merchantKey));
    LocalDatabase::saveBaseUrl(server.backend().baseAddress());
    testsupport::await(LocalDatabase::saveUserDetails(model::UserDetailsModel::fromJson(
        merchant.users.first().toJson(merchant.merchantId))));
    SharedPrefHelper::setIsSignedIn(true);
    SharedPrefHelper::setInitialDataSynced(false);

    const QString till = QStringLiteral(POS_BENCH_TILL);
    const QStringList tillArguments = {caFile};
    const QString bare = QStringLiteral(POS_BENCH_BARE);

    // The first start downloads what the home needs, as after a sign-in.
    const QString log = work.filePath(QStringLiteral("first-start.log"));
    const std::optional<double> first = timeToMark(till, tillArguments, "home", markFile,
                                                   std::chrono::seconds(600), log);
    if (!first) {
        std::fprintf(stderr, "bench_startup: the first start never painted its home; see %s\n",
                     qPrintable(log));
        QFile::copy(log, QStringLiteral("/tmp/bench_startup_first_start.log"));
        return 1;
    }
    const int cached = LocalDatabase::getAllItemsLengthForTypedCategoriesFromHive(
        QStringLiteral("dinein"));
    // The measured starts open the database themselves.
    LocalDatabase::setDatabase(nullptr);

    // A/B: BENCH_STARTUP_OTHER=<another till> is timed too, its starts alternating with ours.
    const QString other = qEnvironmentVariable("BENCH_STARTUP_OTHER");
    std::vector<double> otherMs;
    // BENCH_STARTUP_SHELL=<command> runs a shell command over the prepared profile first (with
    // POS_BENCH_TILL and POS_BENCH_CA naming the till and its argument), for tracing a start by
    // hand.
    const QString shell = qEnvironmentVariable("BENCH_STARTUP_SHELL");
    if (!shell.isEmpty()) {
        qputenv("POS_BENCH_TILL", till.toUtf8());
        qputenv("POS_BENCH_CA", caFile.toUtf8());
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), shell});
    }

    std::vector<double> tillMs, bareMs;
    for (int run = 0; run < runs; ++run) {
        if (!other.isEmpty()) {
            const std::optional<double> o =
                timeToMark(other, tillArguments, "home", markFile, std::chrono::seconds(120));
            if (!o) {
                std::fprintf(stderr, "bench_startup: run %d: the other till never painted\n",
                             run + 1);
                return 1;
            }
            otherMs.push_back(*o);
        }
        const std::optional<double> b =
            timeToMark(bare, {}, "bare", markFile, std::chrono::seconds(60));
        const std::optional<double> t =
            timeToMark(till, tillArguments, "home", markFile, std::chrono::seconds(120),
                       run == runs - 1 ? qEnvironmentVariable("BENCH_STARTUP_LOG") : QString());
        if (!b || !t) {
            std::fprintf(stderr, "bench_startup: run %d: %s never painted\n", run + 1,
                         b ? "the till" : "the bare window");
            return 1;
        }
        bareMs.push_back(*b);
        tillMs.push_back(*t);
    }

    // One more start under perf when asked: BENCH_STARTUP_PERF=<perf.data>.
    const QString perfData = qEnvironmentVariable("BENCH_STARTUP_PERF");
    if (!perfData.isEmpty())
        timeToMark(QStringLiteral("perf"),
                   QStringList{QStringLiteral("record"), QStringLiteral("-e"),
                               QStringLiteral("cpu-clock"), QStringLiteral("-F"),
                               QStringLiteral("1000"), QStringLiteral("--call-graph"),
                               QStringLiteral("dwarf,32768"), QStringLiteral("-o"),
                               perfData, QStringLiteral("--"), till} +
                       tillArguments,
                   "home", markFile, std::chrono::seconds(120));

    const double tillMedian = median(tillMs);
    const double bareMedian = median(bareMs);
    std::printf("bench_startup: %d generated items, %d dine-in items cached, median of %d runs\n",
                itemCount, cached, runs);
    std::printf("  first start (downloads the menu, not measured): %9.1f ms\n", *first);
    std::printf("  till, start to the home's first painted grid:   %9.1f ms (min %.1f, max %.1f)\n",
                tillMedian, *std::min_element(tillMs.begin(), tillMs.end()),
                *std::max_element(tillMs.begin(), tillMs.end()));
    std::printf("  bare QApplication + QWidget, to its first paint: %9.1f ms (min %.1f, max %.1f)\n",
                bareMedian, *std::min_element(bareMs.begin(), bareMs.end()),
                *std::max_element(bareMs.begin(), bareMs.end()));
    if (!otherMs.empty())
        std::printf("  other till (BENCH_STARTUP_OTHER), same:          %9.1f ms (min %.1f, max %.1f)\n",
                    median(otherMs), *std::min_element(otherMs.begin(), otherMs.end()),
                    *std::max_element(otherMs.begin(), otherMs.end()));
    std::printf("  ratio till / bare:                               %9.2f (aim <= 3)\n",
                tillMedian / bareMedian);
    return 0;
}
