#include "platform/native/webpage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>

namespace platform {

Q_LOGGING_CATEGORY(lcWebPage, "vastelo.platform.webpage")

namespace {

// Where the module stands, relative to the program: the installed place first, then the
// build tree's, where programs sit one folder below the build folder.
const char *const kModuleDirs[] = {VASTELO_WEBENGINE_INSTALL_DIR, "../modules"};
// The module's base name: QLibrary adds the platform's prefix and suffix ("lib" and ".so"
// here, ".dll" on Windows).
const char kModuleName[] = "vastelo-webengine";

CreateWebPageFunction loadModule()
{
    // Held for the rest of the run: destroying a QLibrary never unloads it, and the leak
    // checker sees it kept rather than lost.
    static QLibrary library;
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList tried;
    for (const char *dir : kModuleDirs) {
        const QString path = programDir.absoluteFilePath(QLatin1String(dir) + QLatin1Char('/') +
                                                         QLatin1String(kModuleName));
        // Never unloaded: the engine keeps threads and state for the rest of the run.
        library.setFileName(path);
        if (!library.load()) {
            tried << path + QStringLiteral(": ") + library.errorString();
            continue;
        }
        if (auto create =
                reinterpret_cast<CreateWebPageFunction>(library.resolve(kCreateWebPageSymbol)))
            return create;
        tried << path + QStringLiteral(": ") + library.errorString();
        library.unload();
    }
    qCWarning(lcWebPage) << "no web engine module; web views stay empty." << tried;
    return nullptr;
}

} // namespace

std::unique_ptr<WebPage> createWebPage(QWidget *host, QObject *profileOwner, WebPageHooks hooks)
{
    static const CreateWebPageFunction create = loadModule();
    if (!create)
        return nullptr;
    return std::unique_ptr<WebPage>(create(host, profileOwner, &hooks));
}

} // namespace platform
