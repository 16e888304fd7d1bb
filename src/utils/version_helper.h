#pragma once

#include <QString>

#include <functional>
#include <optional>

// The program's version text and build date, shown in the footer of the merchant-key and login
// pages and of the drawers. Process-wide; computed once by initialize().
class VersionHelper {
public:
    // What the platform knows of the executable's version.
    struct VersionRecord {
        QString version;
        QString buildNumber;
    };
    struct VersionInfo {
        QString version; // "v" and the version text
        QString date;    // the build date, "" when unknown
    };

    // Computes the version text once per process: the executable's version (with "+" and its
    // build number when it has one), else the build count. Never fails.
    static void initialize();
    // The build count of the build asset, 1 when there is none or it cannot be read.
    static int getBuildCount();
    // The build date of the build asset, "" when there is none.
    static QString getBuildDate();
    static VersionInfo getVersionInfo();
    static std::optional<QString> versionText();

    // Where the build asset is read from; the Qt resource ":/tools/build_count.json" by default.
    static void setBuildAssetPath(const QString& path);
    // Replaces the platform's version record (the application version, no build number).
    static void setVersionRecordSource(std::function<VersionRecord()> source);
    // Forgets the version text and the build record (tests start each case from scratch).
    static void reset();

private:
    static void loadBuildCount();
};
