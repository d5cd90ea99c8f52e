#pragma once

#include <QDir>
#include <QProcess>
#include <QString>

// What the report tests share: the report files of the source tree, and a PDF's text.
namespace testsupport {

inline QString reportFiles()
{
    return QDir(QStringLiteral(CLINORA_TEST_DATA_DIR "/../../reports/files")).absolutePath();
}

// The text of a PDF as poppler's pdftotext lays it out; empty when it cannot be read.
inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testsupport
