#include "platform/native/native.h"

#include "platform/clock.h"
#include "platform/native/activityindicator.h"
#include "platform/native/alertframe.h"
#include "platform/native/textinput.h"
#include "platform/native/webview.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QWidget>

#include <algorithm>
#include <set>

namespace platform {

Q_LOGGING_CATEGORY(lcNative, "vastelo.platform.native")

namespace {

constexpr double kContentWidth = 320;
constexpr double kContentHeight = 480;

bool isBackKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Back;
}

} // namespace

Native::Native(QWidget *host, Clock &clock, ContentMapper toHost, QObject *parent)
    : QObject(parent), m_host(host), m_clock(clock), m_toHost(std::move(toHost))
{
    Q_ASSERT(host);
    m_browserHook = [](const QUrl &url) {
        if (!QDesktopServices::openUrl(url))
            qCWarning(lcNative) << "the system browser did not open" << url;
    };
    m_storeHook = [this](const StoreRequest &r) {
        if (r.url.isValid())
            openUrl(r.url);
    };
    // The host's resizes, and key events, which go to the focused widget first: the back key is
    // caught on the way, whichever widget of the window has the focus.
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { simulateApplicationExit(); });
}

Native::~Native()
{
    // Pages must go before the profile that they use.
    qDeleteAll(findChildren<WebView *>(Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<TextInput *>(Qt::FindDirectChildrenOnly));
    for (const QPointer<AlertFrame> &frame : m_alerts)
        delete frame.data();
    delete m_indicator.data();
}

double Native::textScale() const
{
    return m_toHost(QRectF(0, 0, kContentWidth, kContentHeight)).width() / kContentWidth;
}

void Native::setDarkMode(bool dark)
{
    m_dark = dark;
    for (const QPointer<AlertFrame> &frame : m_alerts)
        frame->setLook(textScale(), m_dark);
    if (m_indicator)
        m_indicator->setLook(textScale(), m_dark);
}

void Native::relayout()
{
    if (!m_host)
        return;
    for (const QPointer<AlertFrame> &frame : m_alerts) {
        frame->setGeometry(m_host->rect());
        frame->setLook(textScale(), m_dark);
    }
    if (m_indicator) {
        m_indicator->setGeometry(m_host->rect());
        m_indicator->setLook(textScale(), m_dark);
    }
    emit hostResized();
}

// --- Alerts ---------------------------------------------------------------------------------

AlertId Native::showAlert(const QString &title, const QString &message, const QStringList &buttons,
                          std::function<void(int)> onButton)
{
    return openAlert(AlertInfo{0, title, message, buttons}, std::move(onButton));
}

AlertId Native::showNotice(const QString &title, const QString &message,
                           const QStringList &buttons, std::function<void(int)> onButton)
{
    AlertInfo info{0, title, message, buttons};
    info.blocking = false;
    // The lowest place of the column that no open notice holds.
    std::set<int> taken;
    for (const QPointer<AlertFrame> &open : m_alerts) {
        if (open && !open->info().blocking)
            taken.insert(open->info().cascade);
    }
    while (taken.count(info.cascade))
        ++info.cascade;
    return openAlert(std::move(info), std::move(onButton));
}

AlertId Native::openAlert(AlertInfo info, std::function<void(int)> onButton)
{
    info.id = m_nextAlert++;
    if (info.buttons.isEmpty())
        info.buttons << QStringLiteral("OK");
    const AlertId id = info.id;
    auto *frame = new AlertFrame(m_host, info, [this, id, onButton](int index) {
        AlertFrame *open = findAlert(id);
        if (!open)
            return;
        // The alert is gone before its caller hears of the answer; the callback may open the
        // next one.
        const auto callback = onButton;
        closeAlert(open);
        if (callback)
            callback(index);
    });
    frame->setGeometry(m_host->rect());
    frame->setLook(textScale(), m_dark);
    frame->show();
    m_alerts.push_back(frame);
    restack();
    return id;
}

void Native::cancelAlert(AlertId id)
{
    if (AlertFrame *frame = findAlert(id))
        closeAlert(frame);
}

QList<AlertInfo> Native::openAlerts() const
{
    QList<AlertInfo> out;
    for (const QPointer<AlertFrame> &frame : m_alerts) {
        if (frame)
            out << frame->info();
    }
    return out;
}

bool Native::pressAlertButton(AlertId id, int index)
{
    AlertFrame *frame = findAlert(id);
    return frame && frame->press(index);
}

AlertFrame *Native::findAlert(AlertId id) const
{
    for (const QPointer<AlertFrame> &frame : m_alerts) {
        if (frame && frame->info().id == id)
            return frame;
    }
    return nullptr;
}

void Native::closeAlert(AlertFrame *frame)
{
    std::erase_if(m_alerts, [frame](const QPointer<AlertFrame> &f) { return f == frame || !f; });
    // The frame may be in the middle of its own button's click.
    frame->hide();
    frame->deleteLater();
}

void Native::restack()
{
    if (m_indicator && m_indicator->isVisible())
        m_indicator->raise();
    // Notices lie in a column with the upper ones in front, so that every card shows its
    // buttons below the one above it; alerts come over all of them, oldest first.
    std::vector<AlertFrame *> notices;
    for (const QPointer<AlertFrame> &frame : m_alerts) {
        if (frame && !frame->info().blocking)
            notices.push_back(frame);
    }
    std::stable_sort(notices.begin(), notices.end(), [](AlertFrame *a, AlertFrame *b) {
        return a->info().cascade < b->info().cascade;
    });
    for (AlertFrame *frame : notices)
        frame->raise();
    for (const QPointer<AlertFrame> &frame : m_alerts) {
        if (frame && frame->info().blocking)
            frame->raise();
    }
}

// --- Text inputs ----------------------------------------------------------------------------

TextInput *Native::newTextField(const QRectF &rect)
{
    auto *input = new TextInput(*this, false, rect);
    restack();
    return input;
}

TextInput *Native::newTextBox(const QRectF &rect)
{
    auto *input = new TextInput(*this, true, rect);
    restack();
    return input;
}

void Native::setKeyboardFocus(TextInput *input)
{
    QPointer<TextInput> from = m_focus;
    if (from == input) {
        if (input && input->widget())
            input->widget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Recorded first, so that the widgets' own focus events find nothing left to report.
    m_focus = input;
    if (input && input->widget())
        input->widget()->setFocus(Qt::OtherFocusReason);
    else if (from && from->widget())
        from->widget()->clearFocus();
    if (from)
        from->emitEvent(TextEvent::Phase::Ended);
    if (input && m_focus == input)
        input->emitEvent(TextEvent::Phase::Began);
}

TextInput *Native::keyboardFocus() const
{
    return m_focus;
}

void Native::moveFocus(TextInput *to)
{
    QPointer<TextInput> from = m_focus;
    if (from == to)
        return;
    m_focus = to;
    if (from)
        from->emitEvent(TextEvent::Phase::Ended);
    if (to && m_focus == to)
        to->emitEvent(TextEvent::Phase::Began);
}

void Native::forget(TextInput *input)
{
    if (m_focus == input)
        m_focus = nullptr;
}

bool Native::typeText(const QString &text, const QString &composing)
{
    if (!m_focus || !m_focus->widget())
        return false;
    QWidget *target = m_focus->widget();
    // An input method talks only to widgets that take its input (read-only ones do not).
    if (!target->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    if (!composing.isEmpty()) {
        QInputMethodEvent preedit(
            composing, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                     int(composing.size()), 1, QVariant())});
        QCoreApplication::sendEvent(target, &preedit);
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(target, &commit);
    return true;
}

bool Native::pressKey(Qt::Key key)
{
    if (!m_focus || !m_focus->widget())
        return false;
    QWidget *target = m_focus->widget();
    const QString text =
        (key == Qt::Key_Return || key == Qt::Key_Enter) ? QStringLiteral("\r") : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    if (m_focus && m_focus->widget() == target)
        QCoreApplication::sendEvent(target, &release);
    return true;
}

// --- Activity indicator ---------------------------------------------------------------------

void Native::setActivityIndicator(bool visible)
{
    if (!visible) {
        if (m_indicator)
            m_indicator->hide();
        return;
    }
    if (!m_indicator) {
        m_indicator = new ActivityIndicator(m_host, m_clock);
        m_indicator->setGeometry(m_host->rect());
        m_indicator->setLook(textScale(), m_dark);
    }
    m_indicator->show();
    restack();
}

bool Native::activityIndicatorVisible() const
{
    return m_indicator && m_indicator->isVisible();
}

bool Native::blocksTouches() const
{
    if (activityIndicatorVisible())
        return true;
    // A notice leaves the content below it open.
    for (const QPointer<AlertFrame> &frame : m_alerts) {
        if (frame && frame->info().blocking)
            return true;
    }
    return false;
}

// --- Web views ------------------------------------------------------------------------------

WebView *Native::newWebView(const QRectF &rect)
{
    auto *view = new WebView(*this, rect);
    restack();
    return view;
}

// --- System browser, stores, exit -----------------------------------------------------------

void Native::openUrl(const QUrl &url)
{
    m_openedUrls << url;
    if (m_browserHook)
        m_browserHook(url);
}

void Native::showStorePage(const QString &androidPackage, const QString &iosId)
{
    requestStore(StoreRequest::Kind::Page, androidPackage, iosId);
}

void Native::showRatePrompt(const QString &androidPackage, const QString &iosId)
{
    requestStore(StoreRequest::Kind::Rate, androidPackage, iosId);
}

void Native::requestStore(StoreRequest::Kind kind, const QString &androidPackage,
                          const QString &iosId)
{
    const bool ios = m_store.useIosStore;
    QString pattern = ios ? m_store.iosPage : m_store.androidPage;
    if (kind == StoreRequest::Kind::Rate) {
        const QString rate = ios ? m_store.iosRate : m_store.androidRate;
        if (!rate.isEmpty())
            pattern = rate;
    }
    const QString id = ios ? iosId : androidPackage;
    StoreRequest request{kind, androidPackage, iosId, {}};
    if (!pattern.contains(QLatin1String("%1")) || id.isEmpty())
        qCWarning(lcNative) << "no store address for" << androidPackage << iosId;
    else
        request.url = QUrl(pattern.arg(QString::fromLatin1(QUrl::toPercentEncoding(id))));
    m_storeRequests << request;
    if (m_storeHook)
        m_storeHook(request);
}

void Native::exitApp()
{
    ++m_exitRequests;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_exitHook)
                m_exitHook();
            else
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

void Native::simulateApplicationExit()
{
    if (m_exitHandler)
        m_exitHandler();
}

// --- Back key -------------------------------------------------------------------------------

QWidget *Native::keyTarget() const
{
    if (!m_host)
        return nullptr;
    QWidget *window = m_host->window();
    QWidget *focus = window->focusWidget();
    return focus ? focus : window;
}

bool Native::pressBackKey()
{
    QWidget *target = keyTarget();
    if (!target)
        return false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    m_lastBackConsumed = false;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    if (QWidget *now = keyTarget())
        QCoreApplication::sendEvent(now, &release);
    return m_lastBackConsumed;
}

bool Native::pressShortcutKey(Qt::Key key)
{
    QWidget *target = keyTarget();
    if (!target)
        return false;
    m_lastShortcutUsed = false;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    const bool used = m_lastShortcutUsed;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    if (QWidget *now = keyTarget())
        QCoreApplication::sendEvent(now, &release);
    return used;
}

bool Native::handleKey(QWidget *receiver, QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    // Only the first delivery counts: an unconsumed key travels on to the parents.
    if (receiver != keyTarget())
        return false;
    if (!isBackKey(key->key())) {
        // Screen keys only while the window itself has the keyboard: a text input, a web view
        // or an alert keeps its keys.
        const QWidget *window = m_host ? m_host->window() : nullptr;
        if (event->type() != QEvent::KeyPress || !m_shortcutHandler || blocksTouches() ||
            (receiver != window && receiver != m_host.data()))
            return false;
        m_lastShortcutUsed = m_shortcutHandler(key->key());
        return m_lastShortcutUsed;
    }
    if (key->isAutoRepeat())
        return false;
    const bool up = event->type() == QEvent::KeyRelease;
    bool consumed = false;
    if (!m_alerts.empty()) {
        if (up)
            closeAlert(m_alerts.back());
        consumed = true;
    } else if (m_backHandler) {
        consumed = m_backHandler(up ? KeyPhase::Up : KeyPhase::Down);
    }
    if (up)
        m_lastBackConsumed = consumed;
    return consumed;
}

// Qt hands this filter the key events of a web engine window that is being destroyed; a look
// at such an object (isWidgetType() reads no virtual state) is sound, but the sanitizer's
// dynamic type check would report it, so that check is off here alone.
#if defined(__GNUC__)
__attribute__((no_sanitize("vptr")))
#endif
bool Native::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // The mapping may follow a view that the host lays out in its own resize handler, which
        // runs after this filter: the widgets move once that is done.
        if (watched == m_host.data() && !m_relayoutPending) {
            m_relayoutPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_relayoutPending = false;
                    relayout();
                },
                Qt::QueuedConnection);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (watched->isWidgetType() && m_host &&
            static_cast<QWidget *>(watched)->window() == m_host->window())
            return handleKey(static_cast<QWidget *>(watched), event);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// --- Tracking -------------------------------------------------------------------------------

void Native::requestTracking(std::function<void(TrackingStatus)> done)
{
    ++m_trackingRequests;
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done)] {
            if (done)
                done(m_tracking);
        },
        Qt::QueuedConnection);
}

QWidget *Native::host() const
{
    return m_host;
}

} // namespace platform
