#include "record_families.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Replays the fuzzer's seed corpus (and anything it found that was added to it) through the same
// entry as the fuzzer, under any compiler:
//   tst_fuzz_corpus <corpus folder>...
// With --write-seeds <folder>, writes each record family's own form there as a seed.
int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--write-seeds") {
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        for (const auto& family : recordfamilies::all()) {
            QFile file(folder.filePath(QString::fromLatin1(family.name) + QStringLiteral(".json")));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            file.write(QByteArray::fromStdString(recordfamilies::ownForm(family).dump()));
        }
        return 0;
    }
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir folder(QString::fromLocal8Bit(argv[i]));
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(entry.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(entry.filePath()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            try {
                LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size()));
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(entry.fileName()), error.what());
                return 1;
            }
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
