// The yardstick of the start-up and memory benches: a bare Qt window of the app's size with
// one line of Traditional Chinese, linked as the app is, drawn once and closed.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("選擇題庫"));
    label.setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 18));
    label.setAlignment(Qt::AlignCenter);
    label.resize(640, 960);
    label.show();
    QTimer::singleShot(0, &app, [&label] {
        label.grab();
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
