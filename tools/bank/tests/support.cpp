#include "support.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

namespace banktest {

Run runTool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(VASTELO_BANK_BINARY), args);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("vastelo-bank did not finish");
        return run;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QString paperText(const QList<QStringList> &pages)
{
    QStringList texts;
    for (const QStringList &lines : pages)
        texts << lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return texts.join(QLatin1Char('\f'));
}

bool writePaperPdf(const QString &path, const QList<QStringList> &pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("學科測試試題"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setPixelSize(40); // 10 points at 300 dpi
    painter.setFont(font);
    const QFontMetricsF metrics(font, &writer);
    const int lineHeight = 60;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (p > 0)
            writer.newPage();
        int y = 120;
        for (const QString &line : pages.at(p)) {
            // One character a call: Qt's PDF writer leaves out of the text map the glyphs of a
            // run that mixes Latin digits with CJK symbols (a reader then gets " °C" for
            // "28°C"). The printed line looks the same either way.
            qreal x = 150;
            for (qsizetype i = 0; i < line.size(); ++i) {
                const qsizetype n = line.at(i).isHighSurrogate() ? 2 : 1;
                const QString glyph = line.mid(i, n);
                painter.drawText(QPointF(x, y), glyph);
                x += metrics.horizontalAdvance(glyph);
                i += n - 1;
            }
            y += lineHeight;
        }
    }
    return painter.end();
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace banktest
