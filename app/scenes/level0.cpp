#include "scenes/level0.h"

#include "lib/alert.h"
#include "lib/bookList.h"
#include "lib/store.h"
#include "platform/native/native.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"
#include "scenes/level0Card.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcLevel0, "vastelo.level0")

namespace vastelo {

using namespace platform;

namespace {
const QString kCoverMenu = QStringLiteral("covermenu");
const QString kLevel1 = QStringLiteral("level1");
const QString kSetting = QStringLiteral("setting");
const QString kScrollKey = QStringLiteral("level0YYYYY");
const QString kVisitKey = QStringLiteral("openTimes");
const QString kLastOpenedFile = QStringLiteral("select1.json");
const QString kResumeFile = QStringLiteral("LLLLL.json");

constexpr double kCardHeight = 83.3; // h, times r
constexpr double kCardPitch = 101;   // times r
constexpr double kFirstCardTop = 14; // into the scrolling area, times r
constexpr double kHeaderTitleY = 26; // below the top inset, times r
constexpr double kScrollTop = 52;    // below the top inset, times r
constexpr double kIconSize = 22;

const Color kDarkBackground = Color::rgb255(25, 28, 40);
const Color kDarkHeader = Color::rgb255(37, 53, 78);
} // namespace

Level0Scene::Level0Scene(Context &ctx) : m_ctx(ctx) {}

double Level0Scene::r() const
{
    return m_ctx.stage.metrics().aspectFactor;
}

void Level0Scene::warmUp(Context &ctx)
{
    // A build sets shared values that only a visit may set: this one works on a copy of them.
    Globals g = ctx.g;
    Context scratch{g,         ctx.store,  ctx.stage,   ctx.composer,
                    ctx.clock, ctx.native, ctx.network, ctx.settings};
    Level0Scene scene(scratch);
    scene.chooseBooks();
    if (scene.m_books.empty())
        return; // the category menu comes first
    scene.m_page = new Group(ctx.stage.root());
    scene.buildHeader();
    scene.buildCards();
    // Drawn once, so that the glyphs are rendered and the tinted pictures made as well.
    ctx.stage.grab();
    delete scene.m_page;
}

void Level0Scene::chooseBooks()
{
    Globals &g = m_ctx.g;
    g.select0 = m_ctx.store.readKeyFile(QStringLiteral("select0"));
    g.rowLabelSize = 16;
    g.ccc = g.input_level0ccc;
    m_books = bookList::booksOf(g.ccc, g.select0);
    g.bookList = bookList::titlesOf(m_books);
}

void Level0Scene::create()
{
    // The home screen: the back key offers to end the app.
    m_ctx.g.previousPage.reset();
}

void Level0Scene::willShow()
{
    Globals &g = m_ctx.g;
    // Before anything changes, the scene being left is still the current one.
    const QString previous = composer().currentName();
    delete m_page;
    m_opening = false;
    m_page = new Group(view());
    auto *bg = new Rect(m_page, 160, 240, 320, 480);
    bg->setFillColor(g.darkMode() ? kDarkBackground : Color::grey(1));

    chooseBooks();
    buildHeader();
    if (m_books.empty())
        composer().gotoScene(kCoverMenu); // carried out once this change is done
    buildCards();
    countVisit();
    resumeOnDesktop(previous.isEmpty());

    // Coming back from anywhere but the category menu, the list stands where it was left. The
    // one stored position serves every category, so it is clamped to this list's content: a
    // position from a long category would leave a short one scrolled past its last card.
    if (previous != kCoverMenu) {
        const double stored = m_ctx.store.readKeyNumber(kScrollKey).value_or(0);
        m_scroll->scrollToPosition(std::isfinite(stored) ? stored : 0, 0);
    }
}

void Level0Scene::didShow()
{
    const QString previous = composer().previousName();
    if (!previous.isEmpty())
        composer().removeScene(previous);
}

void Level0Scene::willHide()
{
    if (m_scroll)
        m_ctx.store.writeKeyFile(kScrollKey, m_scroll->contentPosition());
}

void Level0Scene::buildHeader()
{
    const Globals &g = m_ctx.g;
    const double rr = r();
    const double height = 0.8 * (156 * rr + g.topBgY0);
    if (Image *band = Image::create(m_page, QStringLiteral(":/images/level0Top.png"), 160,
                                    height / 2, 320, height))
        band->setTint(g.darkMode() ? kDarkHeader : Color{g.rgb1, g.rgb2, g.rgb3, 1});
    Image::create(m_page, QStringLiteral(":/images/level0Fade.png"), 160, height / 2, 320, height);

    const double y = g.topBgY0 + kHeaderTitleY * rr;
    auto *title = new Text(m_page, g.select0, 160, y,
                           TextOptions{Font::SansBold, 17.5, 0, TextAlign::Center});
    title->setColor(Color::grey(1));
    title->setObjectName(QStringLiteral("level0Title"));

    auto headerButton = [&](double x, double width, const QString &picture, const QString &name,
                            const QString &scene) {
        ButtonOptions o;
        o.look = ButtonOptions::Look::Invisible;
        o.width = width;
        o.height = 44 * rr;
        o.onRelease = [this, scene](const TouchEvent &) { composer().gotoScene(scene); };
        auto *button = new Button(m_page, x, y, o);
        button->setObjectName(name);
        // The icon has no listener: touches on it reach the button below.
        Image::create(m_page, picture, x, y, kIconSize, kIconSize * rr);
    };
    headerButton(320 - 25, 50, QStringLiteral(":/images/customIcon.png"),
                 QStringLiteral("categoryButton"), kCoverMenu);
    headerButton(22, 44, QStringLiteral(":/image/btnSetting.png"), QStringLiteral("settingButton"),
                 kSetting);
}

void Level0Scene::buildCards()
{
    Globals &g = m_ctx.g;
    const double rr = r();
    ScrollViewOptions o;
    o.top = g.topBgY0 + kScrollTop * rr;
    o.height = 480 - o.top;
    o.scrollHeight = 85 * rr + 100 * double(m_books.size() + 1) * rr;
    m_scroll = new ScrollView(m_page, o);
    m_scroll->setObjectName(QStringLiteral("bookScroll"));

    const QString lastOpened = bookList::lastOpenedBook(
        m_ctx.store.loadJsonTable(kLastOpenedFile, JsonKind::Object), g.select0);
    const double h = kCardHeight * rr;
    for (size_t i = 0; i < m_books.size(); ++i) {
        BookCardSpec spec;
        spec.book = m_books[i];
        spec.centreY = kFirstCardTop * rr + h / 2 + kCardPitch * rr * double(i);
        spec.height = h;
        spec.aspect = rr;
        spec.lastOpened = !lastOpened.isEmpty() && spec.book.C == lastOpened;
        spec.percent = bookList::progressPercent(
            m_ctx.store.loadJsonTable(bookList::starFileName(spec.book.P), JsonKind::Object));
        spec.showCode = m_ctx.stage.profile() == Profile::Win;
        RoundedRect *target = drawBookCard(g, m_scroll->content(), spec);
        const int index = int(i);
        target->onTouch(
            [this, target, index](const TouchEvent &e) { return onCardTouch(target, index, e); });
    }
}

void Level0Scene::countVisit()
{
    Globals &g = m_ctx.g;
    Store &store = m_ctx.store;
    const double visit = store.readKeyNumber(kVisitKey).value_or(0) + 1;
    store.writeKeyFile(kVisitKey, visit);
    if (!bookList::asksForRating(visit, g.input_androidAppPackageName, g.input_iOSAppId))
        return;
    roundedAlert(m_ctx, QStringLiteral("給予評分"),
                 QStringLiteral("喜歡這個APP嗎?\n希望您可以給我們評分唷!"), m_page, [this] {
                     Globals &g = m_ctx.g;
                     m_ctx.native.showRatePrompt(g.input_androidAppPackageName, g.input_iOSAppId);
                     const double now = m_ctx.store.readKeyNumber(kVisitKey).value_or(0);
                     m_ctx.store.writeKeyFile(kVisitKey, now + bookList::kRatingBonus);
                 });
}

void Level0Scene::resumeOnDesktop(bool firstScreen)
{
    Globals &g = m_ctx.g;
    if (stage().profile() != Profile::Win || !firstScreen || !g.LLLLL)
        return;
    const QJsonObject &rec = *g.LLLLL;
    if (!rec.contains(QStringLiteral("select11")) || !rec.contains(QStringLiteral("select1")) ||
        !rec.contains(QStringLiteral("select2")))
        return;
    g.select11 = rec.value(QStringLiteral("select11")).toInt();
    g.select1 = rec.value(QStringLiteral("select1")).toString();
    qCInfo(lcLevel0) << "resuming" << g.select1 << "on the desktop";
    composer().gotoScene(kLevel1);
}

bool Level0Scene::onCardTouch(RoundedRect *target, int index, const TouchEvent &e)
{
    switch (e.phase) {
    case TouchPhase::Began:
        stage().setFocus(target);
        target->setFillColor(pressedCardColor(m_ctx.g));
        return true;
    case TouchPhase::Moved:
        if (bookList::dragScrolls(e.yStart, e.y) && m_scroll) {
            m_scroll->takeFocus(e); // the card gets Cancelled
            return true;
        }
        target->setFillColor(target->hitTest({e.x, e.y}) ? pressedCardColor(m_ctx.g)
                                                         : restingCardColor());
        return true;
    case TouchPhase::Ended: {
        target->setFillColor(restingCardColor());
        stage().setFocus(nullptr);
        if (target->hitTest({e.x, e.y}))
            openBook(index);
        return true;
    }
    case TouchPhase::Cancelled:
        target->setFillColor(restingCardColor());
        return true;
    }
    return false;
}

void Level0Scene::openBook(int index)
{
    if (m_opening || index < 0 || index >= int(m_books.size()))
        return;
    m_opening = true;
    Globals &g = m_ctx.g;
    Store &store = m_ctx.store;
    g.select11 = index;
    g.select1 = m_books[size_t(index)].C;
    store.saveJsonTable(
        QJsonValue(bookList::withOpenedBook(store.loadJsonTable(kLastOpenedFile, JsonKind::Object),
                                            g.select0, g.select1)),
        kLastOpenedFile);
    if (stage().profile() == Profile::Win)
        store.saveJsonTable(QJsonValue(QJsonObject()), kResumeFile);
    composer().gotoScene(kLevel1);
}

std::unique_ptr<Scene> makeLevel0Scene(Context &ctx)
{
    return std::make_unique<Level0Scene>(ctx);
}

} // namespace vastelo
