// The text of a printed page, for the golden tests of the printed pages.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

// The text of a PDF file as pdftotext reads it, with blanks squeezed.
inline QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    return text;
}
