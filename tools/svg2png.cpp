// Renders an SVG file to a picture at a multiple of its own size: svg2png IN.svg OUT SCALE.
// The format follows OUT's suffix, in any letter case: ".png" / ".PNG" give a PNG with
// transparency, ".jpg" / ".jpeg" a JPEG on white (JPEG has no alpha channel).
// Used by the build so that every picture of the app has an SVG source of ours.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: svg2png IN.svg OUT.(png|PNG|jpg) SCALE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const double scale = QString::fromLocal8Bit(argv[3]).toDouble();
    // The format is decided here from the suffix, whatever its case, so that "X.PNG" is a
    // PNG and "X.jpg" a real JPEG rather than PNG data under another name.
    const QString suffix = QFileInfo(out).suffix().toLower();
    const char *format = nullptr;
    if (suffix == QLatin1String("png"))
        format = "PNG";
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "JPEG";
    if (!format) {
        std::fprintf(stderr, "svg2png: unknown picture suffix in %s\n", argv[2]);
        return 2;
    }
    const bool opaque = std::strcmp(format, "JPEG") == 0;
    QSvgRenderer renderer(in);
    if (!renderer.isValid() || scale <= 0) {
        std::fprintf(stderr, "svg2png: cannot render %s\n", argv[1]);
        return 1;
    }
    const QSizeF size = renderer.defaultSize() * scale;
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&p);
    }
    QDir().mkpath(QFileInfo(out).absolutePath());
    const QImage written = opaque ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!written.save(out, format, opaque ? 92 : -1)) {
        std::fprintf(stderr, "svg2png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
