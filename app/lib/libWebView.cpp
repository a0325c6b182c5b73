#include "lib/libWebView.h"

#include "lib/store.h"
#include "lib/urlEncode.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/native/native.h"
#include "platform/native/webview.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/tableview.h"

#include <QPointer>
#include <QUrl>

#include <array>

namespace vastelo::libWebView {

using namespace platform;

namespace {

// The toolbar, in content units; heights are multiplied by aspectFactor.
constexpr double kButtonWidth = 64, kBarHeight = 35;
constexpr double kDimmed = 0.3;
const QString kCell = QStringLiteral(":/lib/webView/ww.png");
const QString kCellPressed = QStringLiteral(":/lib/webView/ww1.png");
const Color kSeparator = Color::grey(0.72);

/// One toolbar button: its name (for tests), its icon and the icon's size (0.7 of the
/// picture's base size), and whether the icon is mirrored.
struct ToolSpec {
    const char *name;
    const char *icon;
    double width, height;
    bool mirrored;
};
const std::array<ToolSpec, 5> kTools{{
    {"webBack", ":/lib/webView/webBack.png", 29.4, 30.8, false},
    {"webForward", ":/lib/webView/webBack.png", 29.4, 30.8, true},
    {"webDic", ":/lib/webView/webDic.png", 16.8, 16.8, false},
    {"webReload", ":/lib/webView/webReflash.png", 32.2, 32.2, false},
    {"webClose", ":/lib/webView/webClose2.png", 25.2, 20.16, false},
}};

// The dictionary chooser.
constexpr double kRowHeight = 52, kLabelSize = 17.6, kLabelLeft = 20, kChooserBack = 45;
const Color kDarkBackground = Color::rgb255(25, 28, 40);
const Color kDarkBar = Color::rgb255(37, 53, 78);
const Color kDarkHighlight = Color::rgb255(58, 72, 98);
const QString kBackArrow = QStringLiteral(":/image/btnBack.png");

/// Sets the tap guard, and clears it `ms` later. The shared values outlive every timer.
void guard(Globals &g, Clock &clock, double ms)
{
    g.isHeartPress = true;
    clock.after(ms, [&g] { g.isHeartPress = false; });
}

/// The overlay of one show(): the toolbar, the chooser built on demand, and the word on
/// display. The native web view is owned by Native and held here by a guarded pointer; the
/// overlay removes it when it goes, whoever removes the overlay.
class WebOverlay : public Group {
    Q_OBJECT
public:
    WebOverlay(Context &ctx, const QString &word);
    ~WebOverlay() override;

    WebView *webView() const { return m_webView; }
    void open(const QString &address);

private:
    void buildToolbar(double top, double r);
    void refreshHistoryIcons();
    void moveTo(double x);
    void showChooser();
    void buildChooser();
    void renderRow(TableRow &row);
    void chooseRow(int number);
    void showHighlights();

    Context &m_ctx;
    QString m_word;
    QRectF m_viewRect; // with the page in view
    QPointer<WebView> m_webView;
    Image *m_backIcon = nullptr, *m_forwardIcon = nullptr;
    QPointer<Group> m_chooser;
    std::array<QPointer<Rect>, kDictionaryCount> m_highlights;
};

WebOverlay::WebOverlay(Context &ctx, const QString &word)
    : Group(ctx.stage.overlayLayer()), m_ctx(ctx), m_word(word)
{
    setObjectName(QStringLiteral("webGroup"));
    const double r = ctx.stage.metrics().aspectFactor;
    const double top = ctx.g.topBgY0;

    // Wide enough to cover the screen with the page or with the chooser in view.
    auto *backdrop = new Rect(this, 160, 240, 2000, 480);
    backdrop->setObjectName(QStringLiteral("webBackdrop"));
    backdrop->setFillColor({1, 1, 1, 0});
    backdrop->setHitTestable(true);
    backdrop->onTouch([](const TouchEvent &) { return true; });
    backdrop->onTap([](const TapEvent &) { return true; });

    buildToolbar(top, r);
    const double viewTop = top + kBarHeight * r;
    m_viewRect = QRectF(0, viewTop, 320, 480 - viewTop);
}

WebOverlay::~WebOverlay()
{
    if (m_webView) {
        m_webView->setListener({}); // it may report once more before it is freed
        m_webView->remove();
    }
}

void WebOverlay::open(const QString &address)
{
    m_webView = m_ctx.native.newWebView(m_viewRect);
    m_webView->setObjectName(QStringLiteral("webView"));
    // Requested comes before the history has moved and Loaded after it: the icons follow both.
    m_webView->setListener([this](const WebEvent &e) {
        if (e.phase == WebEvent::Phase::Loaded ||
            (e.phase == WebEvent::Phase::Requested && !e.url.isEmpty()))
            refreshHistoryIcons();
    });
    m_webView->load(QUrl(address));
}

void WebOverlay::buildToolbar(double top, double r)
{
    const double h = kBarHeight * r, y = top + h / 2;
    for (std::size_t i = 0; i < kTools.size(); ++i) {
        const ToolSpec &t = kTools[i];
        const double x = kButtonWidth * (double(i) + 0.5);
        ButtonOptions o;
        o.look = ButtonOptions::Look::Image;
        o.image = kCell;
        o.imageOver = kCellPressed;
        o.width = kButtonWidth;
        o.height = h;
        auto *button = new Button(this, x, y, o);
        button->setObjectName(QString::fromLatin1(t.name));
        Image *icon = Image::create(this, QString::fromLatin1(t.icon), x, y, t.width, t.height * r);
        if (icon) {
            icon->setObjectName(QString::fromLatin1(t.name) + QStringLiteral("Icon"));
            if (t.mirrored)
                icon->setXScale(-1);
        }
        switch (i) {
        case 0:
            m_backIcon = icon;
            break;
        case 1:
            m_forwardIcon = icon;
            break;
        default:
            break;
        }
        button->setOnRelease([this, i](const TouchEvent &) {
            if (i == 4) {
                close(m_ctx);
                return;
            }
            guard(m_ctx.g, m_ctx.clock, kGuardMs);
            if (i == 2) {
                showChooser();
            } else if (m_webView) {
                if (i == 0)
                    m_webView->back();
                else if (i == 1)
                    m_webView->forward();
                else
                    m_webView->reload();
            }
        });
    }
    for (int i = 1; i < int(kTools.size()); ++i) {
        auto *line = new Line(this, kButtonWidth * i, top, kButtonWidth * i, top + h);
        line->setStrokeColor(kSeparator);
        line->setStrokeWidth(1);
    }
    auto *bottom = new Line(this, 0, top + h, 320, top + h);
    bottom->setStrokeColor(kSeparator);
    bottom->setStrokeWidth(1);
    if (m_backIcon)
        m_backIcon->setAlpha(kDimmed);
    if (m_forwardIcon)
        m_forwardIcon->setAlpha(kDimmed);
}

void WebOverlay::refreshHistoryIcons()
{
    if (!m_webView)
        return;
    if (m_backIcon)
        m_backIcon->setAlpha(m_webView->canGoBack() ? 1 : kDimmed);
    if (m_forwardIcon)
        m_forwardIcon->setAlpha(m_webView->canGoForward() ? 1 : kDimmed);
}

void WebOverlay::moveTo(double x)
{
    setX(x);
    // The native view is no display object: it moves with the group by hand.
    if (m_webView)
        m_webView->setRect(m_viewRect.translated(x, 0));
}

void WebOverlay::showChooser()
{
    moveTo(-320);
    if (!m_chooser)
        buildChooser();
}

void WebOverlay::buildChooser()
{
    const Globals &g = m_ctx.g;
    const bool dark = g.darkMode();
    const double r = m_ctx.stage.metrics().aspectFactor;
    const Color theme{g.rgb1, g.rgb2, g.rgb3, 1};
    const Color background = dark ? kDarkBackground : Color::grey(g.mainBgColor.value_or(1));

    m_chooser = new Group(this);
    m_chooser->setObjectName(QStringLiteral("dictionaryChooser"));
    m_chooser->setX(320);

    auto *panel = new Rect(m_chooser, 160, 240, 320, 480);
    panel->setFillColor(background);
    panel->onTouch([this](const TouchEvent &) {
        guard(m_ctx.g, m_ctx.clock, kGuardMs);
        return true;
    });

    const double barHeight = g.topBgY0 + g.topBgY;
    auto *bar = new Rect(m_chooser, 160, barHeight / 2, 320, barHeight);
    bar->setFillColor(dark ? kDarkBar : theme);
    bar->onTouch([](const TouchEvent &) { return true; });
    auto *title = new Text(m_chooser, QStringLiteral("選擇字典"), 160, g.topBgY0 + g.topBgY / 2,
                           TextOptions{Font::SansBold, 14, 0, TextAlign::Center});
    title->setColor(Color::grey(1));

    TableViewOptions o;
    o.scroll.left = 0;
    o.scroll.top = barHeight;
    o.scroll.width = 320;
    o.scroll.height = std::max(0.0, 480 - barHeight - g.bottomHeight);
    o.scroll.background = background;
    o.noLines = true;
    o.onRowRender = [this](TableRow &row) { renderRow(row); };
    o.onRowTouch = [this](const RowTouchEvent &e) {
        if ((e.phase == RowPhase::Release || e.phase == RowPhase::Tap) && !m_ctx.g.isHeartPress)
            chooseRow(e.row->index + 1);
    };
    auto *list = new TableView(m_chooser, o);
    list->setObjectName(QStringLiteral("dictionaryList"));
    for (int i = 0; i < kDictionaryCount; ++i) {
        TableRow row;
        row.height = kRowHeight * r;
        row.rowColor = background;
        row.rowColorOver = theme;
        list->insertRow(row);
    }

    ButtonOptions b;
    b.look = ButtonOptions::Look::Rect;
    b.width = kChooserBack;
    b.height = g.topBgY;
    b.fill = {1, 1, 1, 0};
    b.fillOver = Color::grey(0.5, 0.25);
    b.onRelease = [this](const TouchEvent &) {
        guard(m_ctx.g, m_ctx.clock, kGuardMs);
        moveTo(0);
    };
    const double y = g.topBgY0 + g.topBgY / 2;
    auto *back = new Button(m_chooser, kChooserBack / 2, y, b);
    back->setObjectName(QStringLiteral("dictionaryBack"));
    Image::create(m_chooser, kBackArrow, kChooserBack / 2, y, g.topBgY * 1.8 / r, g.topBgY * 1.21);
}

void WebOverlay::renderRow(TableRow &row)
{
    const Globals &g = m_ctx.g;
    const bool dark = g.darkMode();
    const double w = 320, h = row.height;
    const int number = row.index + 1;
    // A light shade of the theme colour: a quarter of it over white.
    const Color shade{0.75 + 0.25 * g.rgb1, 0.75 + 0.25 * g.rgb2, 0.75 + 0.25 * g.rgb3, 1};
    auto *band = new Rect(row.view, w / 2, h / 2, w, h);
    band->setFillColor(dark ? kDarkHighlight : shade);
    band->setObjectName(QStringLiteral("dictionaryHighlight%1").arg(number));
    m_highlights[std::size_t(row.index)] = band;

    auto *label = new Text(row.view, dictionaryLabel(number), kLabelLeft, h / 2,
                           TextOptions{Font::Sans, kLabelSize, 0, TextAlign::Left});
    label->setAnchor(0, 0.5);
    label->setColor(dark ? Color::grey(0.92) : Color::grey(0.12));
    auto *line = new Line(row.view, 0, h - 0.5, w, h - 0.5);
    line->setStrokeColor(dark ? Color::grey(0.3) : Color::grey(0.85));
    line->setStrokeWidth(1);
    showHighlights();
}

void WebOverlay::chooseRow(int number)
{
    const QString address = dictionaryAddress(number, m_word);
    if (m_webView && !address.isEmpty())
        m_webView->load(QUrl(address));
    m_ctx.store.writeKeyFile(kSelectDicKey, double(number));
    guard(m_ctx.g, m_ctx.clock, kGuardMs);
    moveTo(0);
    showHighlights();
}

void WebOverlay::showHighlights()
{
    const std::optional<double> chosen = m_ctx.store.readKeyNumber(kSelectDicKey);
    for (std::size_t i = 0; i < m_highlights.size(); ++i) {
        if (m_highlights[i])
            m_highlights[i]->setVisible(chosen && *chosen == double(i + 1));
    }
}

} // namespace

void show(Context &ctx, const QString &address, const QString &word)
{
    Globals &g = ctx.g;
    if (auto *view = qobject_cast<WebView *>(g.webView.data()))
        view->remove();
    else if (g.webView)
        g.webView->deleteLater();
    g.webView = nullptr;
    if (g.webGroup)
        g.webGroup->removeSelf();

    auto *overlay = new WebOverlay(ctx, word);
    g.webGroup = overlay;
    overlay->open(address);
    g.webView = overlay->webView();
}

void close(Context &ctx)
{
    Globals &g = ctx.g;
    if (!g.webGroup && !g.webView)
        return;
    if (auto *view = qobject_cast<WebView *>(g.webView.data()))
        view->remove();
    else if (g.webView)
        g.webView->deleteLater();
    if (g.webGroup)
        g.webGroup->removeSelf();
    g.webView = nullptr;
    g.webGroup = nullptr;
    guard(g, ctx.clock, kCloseGuardMs);
}

} // namespace vastelo::libWebView

#include "libWebView.moc"
