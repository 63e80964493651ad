// Independent readers of the dBase files the export writes (dbfread and
// GDAL's ogrinfo), and twl's check of engine files, run as the programs they are.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace dbftest {

struct Run {
    int exit = -1;
    QString out, err;
};

inline Run runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// dbfread's view of one file: {"encoding", "fields", "records", "raw"}.
inline QJsonObject dbfread(const QString& path) {
    Run r = runTool("/usr/bin/python3",
                    {QString(VEL_TEST_SOURCE_DIR) + "/tests/app/tools/dbfdump.py", path});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object().value(path).toObject();
}

// ogrinfo's view: one map of field -> value per record (a blank text is
// "(null)", leading blanks dropped, as GDAL shows them).
using Feature = std::map<std::string, std::string>;
inline std::vector<Feature> ogrinfo(const QString& path) {
    Run r = runTool("ogrinfo", {"-ro", "-al", "-q", path});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    std::vector<Feature> out;
    for (const QString& line : r.out.split('\n')) {
        if (line.startsWith("OGRFeature(")) {
            out.emplace_back();
            continue;
        }
        const int eq = line.indexOf(") = ");
        if (out.empty() || !line.startsWith("  ") || eq < 0) continue;
        const QString name = line.mid(2, line.indexOf(' ', 2) - 2);
        out.back()[name.toStdString()] = line.mid(eq + 4).toStdString();
    }
    return out;
}

// twl check of an engine file: its exit status (0 clean) and what it said.
inline Run twlCheck(const QString& path, const QString& password = {}) {
    QStringList args{"check", path};
    if (!password.isEmpty()) args << "--password" << password;
    return runTool(QString(VEL_TEST_BINARY_DIR) + "/tools/twl/twl", args);
}

} // namespace dbftest
