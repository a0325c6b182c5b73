#include "harness/harness.h"
#include "lib/inputData.h"
#include "lib/questionTools.h"
#include "lib/store.h"
#include "platform/native/native.h"
#include "platform/native/textinput.h"
#include "platform/native/webview.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scrollview.h"

#include <QImage>
#include <QJsonDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>

// Failure messages show texts as texts.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace platform;
using namespace vastelo;
using namespace vastelo::questionTools;
using vastelo::test::Harness;

namespace {

QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

/// The value of `key` in the address's query as a web form reads it: "+" is a space, then
/// the percent escapes are decoded.
QString formValue(const QUrl &url, const QString &key)
{
    QString raw = QUrlQuery(url).queryItemValue(key, QUrl::FullyEncoded);
    raw.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

// ---- Fitting boxes ----

struct FitCase {
    QSizeF natural;
    const PictureBox *box;
    double r;
    QSizeF shown;
};

TEST(QuestionToolsRules, PicturesAreShrunkThenFittedIntoTheirBox)
{
    const FitCase cases[] = {
        // Natural / 1.8, inside the box.
        {{360, 180}, &kQuestionPictureBox, 1, {200, 100}},
        {{360, 180}, &kQuestionPictureBox, 1.25, {200, 125}},
        // Too wide: to the box's width, the height in proportion (then x r).
        {{1080, 180}, &kQuestionPictureBox, 1, {299.88, 299.88 / 6}},
        {{1080, 180}, &kQuestionPictureBox, 1.5, {299.88, 299.88 / 6 * 1.5}},
        // Too tall only: to the box's height.
        {{180, 720}, &kQuestionPictureBox, 1, {176.4 / 4, 176.4}},
        {{180, 720}, &kQuestionPictureBox, 1.2, {176.4 / 4, 176.4 * 1.2}},
        // Too wide and too tall: the width decides, even if still taller than the box.
        {{1800, 1800}, &kQuestionPictureBox, 1, {299.88, 299.88}},
        // Option pictures: / 1.75 into 250 x 150.
        {{350, 175}, &kOptionPictureBox, 1, {200, 100}},
        {{700, 175}, &kOptionPictureBox, 1, {250, 62.5}},
        {{175, 350}, &kOptionPictureBox, 2, {75, 300}},
    };
    for (const FitCase &c : cases) {
        const QSizeF s = fitPicture(c.natural, *c.box, c.r);
        EXPECT_NEAR(s.width(), c.shown.width(), 1e-9)
            << c.natural.width() << "x" << c.natural.height() << " r " << c.r;
        EXPECT_NEAR(s.height(), c.shown.height(), 1e-9)
            << c.natural.width() << "x" << c.natural.height() << " r " << c.r;
    }
    // A picture without width or height counts as missing.
    EXPECT_TRUE(fitPicture({0, 100}, kOptionPictureBox, 1).isEmpty());
    EXPECT_TRUE(fitPicture({100, 0}, kQuestionPictureBox, 1).isEmpty());
}

TEST(QuestionToolsRules, PictureStartsLowerOnlyAsTheFirstElement)
{
    struct Case {
        double y, h;
        bool first;
        double r, top, next;
    } cases[] = {
        {100, 50, false, 1, 100, 158},
        {0, 50, true, 1, 8, 66},
        {0, 50, true, 1.5, 12, 74},
        {40, 20, false, 1.5, 40, 72},
    };
    for (const Case &c : cases) {
        const PicturePlace p = placePicture(c.y, c.h, c.first, c.r);
        EXPECT_DOUBLE_EQ(p.top, c.top) << c.y << " first " << c.first;
        EXPECT_DOUBLE_EQ(p.next, c.next) << c.y << " first " << c.first;
    }
}

TEST(QuestionToolsRules, OptionPictureGoesUnderTheTextOrIntoAnEmptyRow)
{
    struct Case {
        double pic, rowTop, rowH;
        bool text;
        double r, top, newRowH;
    } cases[] = {
        // Under a text: from the row's lower edge; the row grows to 10 x r below the picture.
        {60, 100, 41, true, 1, 141, 41 + 60 + 10},
        {60, 100, 41, true, 1.5, 141, 41 + 60 + 15},
        // Empty text, taller than two thirds of the row: 10 x r down, the row ends 8 x r below.
        {60, 100, 41, false, 1, 110, 78},
        {60, 100, 41, false, 1.5, 115, 15 + 60 + 12},
        // Empty text, not taller than two thirds: centred on the row, which keeps its height.
        {20, 100, 41, false, 1, 110.5, 41},
        {30, 100, 45, false, 1, 107.5, 45}, // exactly two thirds
    };
    for (const Case &c : cases) {
        const OptionPicturePlace p = placeOptionPicture(c.pic, c.rowTop, c.rowH, c.text, c.r);
        EXPECT_DOUBLE_EQ(p.top, c.top) << c.pic << " text " << c.text << " r " << c.r;
        EXPECT_DOUBLE_EQ(p.rowHeight, c.newRowH) << c.pic << " text " << c.text << " r " << c.r;
    }
}

// ---- Addresses ----

const QString kForm = QStringLiteral("https://forms.example/report?usp=pp&entry.42=");

TEST(QuestionToolsRules, ReportAddressCarriesNumberAndVersionAsOneValue)
{
    struct Case {
        const char *number, *version, *text;
    } cases[] = {
        {"90010_1_14", "1.5", "90010_1_14(1.5)"},
        {"90010_1_14", "", "90010_1_14(1.0)"},
        // Outside input (a shared quiz's numbers) stays inside the value.
        {"7&entry.1=x#top", "1.5", "7&entry.1=x#top(1.5)"},
        {"../../admin?a=b", "2", "../../admin?a=b(2)"},
        {"第 3 題\n", "1.5", "第 3 題\r\n(1.5)"},
    };
    for (const Case &c : cases) {
        const QUrl url = reportAddress(kForm, u8(c.number), u8(c.version));
        ASSERT_TRUE(url.isValid()) << c.number;
        EXPECT_EQ(url.host(), "forms.example") << c.number;
        EXPECT_EQ(url.path(), "/report") << c.number;
        EXPECT_FALSE(url.hasFragment()) << c.number;
        const QUrlQuery query(url);
        ASSERT_EQ(query.queryItems().size(), 2) << c.number;
        EXPECT_EQ(query.queryItemValue("usp"), "pp") << c.number;
        EXPECT_EQ(formValue(url, "entry.42"), u8(c.text)) << c.number;
        EXPECT_EQ(reportText(u8(c.number), u8(c.version)),
                  u8(c.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

TEST(QuestionToolsRules, SearchAddressesCarryTheQuestionTextAsOneValue)
{
    const char *texts[] = {"下列何者為「禁止煙火」標示？", "A & B #1 ?x=y", "100% / 50+50",
                           "兩行\n文字"};
    for (const char *text : texts) {
        const QString expected = u8(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));

        const QUrl search = searchAddress(u8(text));
        EXPECT_EQ(search.scheme(), "https") << text;
        EXPECT_EQ(search.host(), "www.google.com.tw") << text;
        EXPECT_EQ(search.path(), "/search") << text;
        EXPECT_FALSE(search.hasFragment()) << text;
        const QUrlQuery sq(search);
        ASSERT_EQ(sq.queryItems().size(), 1) << text;
        EXPECT_EQ(formValue(search, "q"), expected) << text;

        const QUrl exam = examAnswerAddress(AppSettings().examAnswerSite, u8(text));
        EXPECT_TRUE(exam.path().endsWith("/search.php")) << text;
        EXPECT_FALSE(exam.hasFragment()) << text;
        const QUrlQuery eq(exam);
        ASSERT_EQ(eq.queryItems().size(), 2) << text;
        EXPECT_EQ(formValue(exam, "q"), expected) << text;
        EXPECT_EQ(eq.queryItemValue("type"), "item") << text;
    }
}

TEST(QuestionToolsRules, ToolButtonsByQuestionCategoryAndBuild)
{
    Question withText;
    withText.Q = QStringLiteral("題目");
    const Question noText;
    struct Case {
        const Question *q;
        const char *category;
        bool desktop, search, report, editor;
    } cases[] = {
        {&withText, "丙級檢定題庫", false, true, true, false},
        {&noText, "丙級檢定題庫", false, false, true, false},
        {&withText, "自訂題庫", false, true, false, false},
        {&withText, "丙級檢定題庫", true, true, false, true},
        {&noText, "自訂題庫", true, false, false, true},
    };
    for (const Case &c : cases) {
        const ToolButtons t = toolButtons(*c.q, u8(c.category), c.desktop);
        EXPECT_EQ(t.search, c.search) << c.category << c.desktop;
        EXPECT_EQ(t.report, c.report) << c.category << c.desktop;
        EXPECT_EQ(t.editor, c.editor) << c.category << c.desktop;
    }
    EXPECT_EQ(historyButtonAlpha(true), 1.0);
    EXPECT_EQ(historyButtonAlpha(false), 0.3);
}

TEST(QuestionToolsRules, QuestionNumberAndDetailTextEntries)
{
    EXPECT_EQ(questionNumberText("90006_7", ""), "90006_7");
    EXPECT_EQ(questionNumberText("90006_7", u8("1.2版")), u8("90006_7(1.2版)"));

    const QJsonObject file{{"1", QJsonObject{{"Link", "甲"}}}, {"2", QJsonObject{{"Link", 3}}}};
    EXPECT_EQ(detailText(file, "1"), u8("甲"));
    EXPECT_EQ(detailText(file, "2"), std::nullopt); // not a text
    EXPECT_EQ(detailText(file, "3"), std::nullopt);

    const QJsonObject added = withDetailText(file, "3", u8("乙"));
    EXPECT_EQ(added.value("3").toObject(), (QJsonObject{{"Link", u8("乙")}}));
    EXPECT_EQ(added.value("1"), file.value("1"));
    const QJsonObject replaced = withDetailText(file, "1", u8("丙"));
    EXPECT_EQ(detailText(replaced, "1"), u8("丙"));
    const QJsonObject removed = withDetailText(file, "1", "");
    EXPECT_FALSE(removed.contains("1"));
    EXPECT_TRUE(removed.contains("2"));
}

// ---- A small question screen built from the tools ----

/// The question with number `n` from the common banks.
Question bankQuestion(const QString &n)
{
    for (const char *bank : {"common1", "common2"}) {
        for (const Question &q : inputData::loadBank(QString::fromLatin1(bank))) {
            if (q.N == n)
                return q;
        }
    }
    ADD_FAILURE() << "no question " << n.toStdString();
    return {};
}

/// A question screen cut down to what the tools need: the question text with its pictures,
/// the options (text and picture) in a given order, and the tool row, in a scroll view. It
/// calls the tools the way the quiz does and, like the quiz, closes the overlay when it
/// shows another question.
class ToolsDemo : public Scene {
public:
    explicit ToolsDemo(Context &ctx) : m_ctx(ctx) {}

    Question question;
    std::vector<int> order; ///< record index per display position; empty: record order
    std::optional<ExplanationShown> explanation;
    int shownAgain = 0;

    void show(const Question &q, std::vector<int> optionOrder = {})
    {
        if (m_ctx.g.formGroup) {
            m_ctx.g.formGroup->removeSelf();
            m_ctx.g.formGroup = nullptr;
        }
        question = q;
        order = std::move(optionOrder);
        explanation.reset();
        build();
    }

    void build()
    {
        if (m_scroll)
            m_scroll->removeSelf();
        const Globals &g = m_ctx.g;
        const double r = m_ctx.stage.metrics().aspectFactor;
        const bool dark = g.darkMode();
        ScrollViewOptions so;
        so.top = g.topBgY0;
        so.height = 480 - g.topBgY0;
        so.background = dark ? Color::rgb255(25, 28, 40) : Color::grey(1);
        m_scroll = new ScrollView(view(), so);
        Group *c = m_scroll->content();
        const Color ink = Color::grey(dark ? 0.92 : 0.1);

        double y = addQuestionPicture(m_ctx, question, c, 0, true);
        if (!question.Q.isEmpty()) {
            auto *t = new Text(c, question.Q, 9, y, TextOptions{Font::Sans, 15.7, 302});
            t->setAnchor(0, 0);
            t->setColor(ink);
            y += t->height() + 8 * r;
        }
        y = addMainPicture(m_ctx, question, c, y);
        y = std::max(y, 65.0) + 8 * r;
        std::vector<int> shown = order;
        if (shown.empty())
            shown = {1, 2, 3, 4};
        for (std::size_t p = 0; p < shown.size(); ++p) {
            const QChar letter(u'A' + shown[p] - 1);
            const QString text = question.option(letter);
            const bool hasText = !text.isEmpty() && text != QStringLiteral(" ");
            double h = 41 * r;
            Text *t = nullptr;
            if (hasText) {
                t = new Text(c, text, 31, y + h / 2, TextOptions{Font::Sans, 15.2, 281});
                t->setAnchor(0, 0.5);
                t->setColor(ink);
            }
            h = addOptionPicture(m_ctx, question, letter, c, y, h, hasText, 31);
            auto *label = new Text(c, QString("(%1)").arg(QChar(u'A' + int(p))), 16,
                                   y + (hasText ? 41 * r : h) / 2,
                                   TextOptions{Font::Sans, 11.5, 0, TextAlign::Center});
            label->setColor(Color::grey(dark ? 0.7 : 0.35));
            y += h;
            auto *line = new Line(c, 0, y, 320, y);
            line->setStrokeColor(Color::grey(dark ? 0.3 : 0.85));
            line->setStrokeWidth(0.8);
        }
        m_toolY = y + 7 * r + 15;
        const bool desktop = m_ctx.stage.profile() == Profile::Win;
        const ToolButtons tools = toolButtons(question, g.select0, desktop);
        if (tools.search)
            tool(37, u8("查詢問題"), 11, [this] { showSearch(m_ctx, question); });
        if (tools.report)
            tool(283, u8("問題回報"), 11, [this] { showReport(m_ctx, question); });
        if (tools.editor)
            tool(283, u8("增加解析"), 11,
                 [this] { editExplanation(m_ctx, question, [this] { ++shownAgain, build(); }); });
        if (desktop)
            m_number = addQuestionNumber(m_ctx, question, c, m_toolY);
        if (hasExplanation(question, [](const QString &p) { return Image::exists(p); })) {
            if (m_number)
                m_number->setVisible(false);
            m_explain = tool(160, u8("解析"), 13, [this] { openExplanation(); });
        }
        m_scroll->setScrollHeight(m_toolY + 165);
    }

    void openExplanation()
    {
        explanation =
            showExplanation(m_ctx, question, order, 16.5, m_scroll->content(), m_toolY + 15);
        if (!explanation)
            return;
        m_explain->removeSelf();
        if (m_number)
            m_number->setVisible(true);
        m_scroll->setScrollHeight(explanation->end);
    }

    ScrollView *scroll() const { return m_scroll; }

private:
    Button *tool(double x, const QString &label, double size, std::function<void()> act)
    {
        ButtonOptions o;
        o.look = ButtonOptions::Look::RoundedRect;
        o.width = 60;
        o.height = 30;
        o.label = label;
        o.labelOptions = TextOptions{Font::SansBold, size, 0, TextAlign::Center};
        const Globals &g = m_ctx.g;
        o.fill = g.darkMode() ? Color::rgb255(52, 84, 128) : Color{g.rgb1, g.rgb2, g.rgb3, 1};
        o.labelColor = Color::grey(1);
        o.onRelease = [act](const TouchEvent &) { act(); };
        return new Button(m_scroll->content(), x, m_toolY, o);
    }

    Context &m_ctx;
    QPointer<ScrollView> m_scroll;
    QPointer<Button> m_explain;
    QPointer<Text> m_number;
    double m_toolY = 0;
};

Harness::Options boot(Profile profile = Profile::Android, bool dark = false)
{
    Harness::Options o;
    o.profile = profile;
    o.files = {{"select0", "丙級檢定題庫"}};
    if (dark)
        o.files.push_back({"page07_mode11", "0.95"});
    return o;
}

struct ToolsTest : ::testing::Test {
    std::unique_ptr<Harness> h;
    ToolsDemo *demo = nullptr;

    void start(Profile profile = Profile::Android, bool dark = false)
    {
        h = std::make_unique<Harness>(boot(profile, dark));
        h->advance(400);
        h->composer().registerScene("toolsDemo", [this] {
            auto scene = std::make_unique<ToolsDemo>(h->app().context());
            demo = scene.get();
            return scene;
        });
        h->composer().gotoScene("toolsDemo");
        ASSERT_NE(demo, nullptr);
    }
    void SetUp() override { start(); }

    Context &ctx() { return h->app().context(); }
    Globals &g() { return h->app().globals(); }
    double r() { return h->stage().metrics().aspectFactor; }
    void show(const char *n, std::vector<int> order = {})
    {
        demo->show(bankQuestion(u8(n)), std::move(order));
        h->advance(16);
    }
    /// The web views on the screen (a removed one leaves the screen at once and is freed
    /// later from the event loop).
    int webViews()
    {
        int n = 0;
        for (WebView *v : h->native().findChildren<WebView *>()) {
            if (v->widget() && v->isVisible())
                ++n;
        }
        return n;
    }
    /// The newest web view.
    WebView *webView()
    {
        const QList<WebView *> all = h->native().findChildren<WebView *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    Image *picture(const QString &name)
    {
        return qobject_cast<Image *>(h->find(QStringLiteral("picture:") + name));
    }
    QUrl lastAddress()
    {
        const QList<QUrl> log = h->webAddresses();
        return log.isEmpty() ? QUrl() : log.last();
    }
};

// ---- Pictures ----

TEST_F(ToolsTest, PicturesAreFoundByNameExtensionAndSharedTableAndFitted)
{
    struct Case {
        const char *number;
        PictureKind kind;
        const char *name, *file;
    } cases[] = {
        {"90008_3", PictureKind::Main, "90008_3", ":/dataImage/90008_3.png"},
        {"90010_1_33", PictureKind::Main, "90010_1_33", ":/dataImage/90010_1_33.PNG"},
        {"90010_2_25", PictureKind::Main, "90010_2_25", ":/dataImage/90010_2_25.jpg"},
        {"90010_1_36", PictureKind::Main, "90010_1_36", ":/dataImage/90010_1_33.PNG"},
        {"90010_1_42", PictureKind::Main, "90010_1_42", ":/dataImage/90010_1_39.PNG"},
        {"90006_17", PictureKind::Question, "90006_17_Q", ":/dataImage/90006_17_Q.png"},
        {"90010_2_9", PictureKind::Question, "90010_2_9_Q", ":/dataImage/90010_2_9_Q.PNG"},
        {"90006_16", PictureKind::Question, "90006_16_Q", ":/dataImage/90006_15_Q.PNG"},
    };
    Group *parent = demo->view();
    for (const Case &c : cases) {
        Question q;
        q.N = c.number;
        const double next = c.kind == PictureKind::Main ? addMainPicture(ctx(), q, parent, 50)
                                                        : addQuestionPicture(ctx(), q, parent, 50);
        Image *image = picture(u8(c.name));
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->path(), u8(c.file)) << c.name;
        const QSizeF shown = fitPicture(Image::naturalSize(u8(c.file)), kQuestionPictureBox, r());
        EXPECT_DOUBLE_EQ(image->width(), shown.width()) << c.name;
        EXPECT_DOUBLE_EQ(image->height(), shown.height()) << c.name;
        EXPECT_DOUBLE_EQ(image->contentBounds().top(), 50) << c.name;
        EXPECT_DOUBLE_EQ(image->contentBounds().center().x(), 160) << c.name;
        EXPECT_DOUBLE_EQ(next, 50 + shown.height() + 8 * r()) << c.name;
        image->removeSelf();
    }
}

TEST_F(ToolsTest, MissingPictureAddsNothingAndLeavesNoGap)
{
    Group *parent = demo->view();
    const int before = parent->numChildren();
    Question q;
    q.N = "90009_16"; // no picture of its own, no entry in the shared table
    EXPECT_EQ(addQuestionPicture(ctx(), q, parent, 30, true), 30);
    EXPECT_EQ(addMainPicture(ctx(), q, parent, 30), 30);
    EXPECT_EQ(addOptionPicture(ctx(), q, 'A', parent, 30, 41, false, 31), 41);
    // The shared table serves question and main pictures only.
    q.N = "90010_1_34";
    EXPECT_EQ(addOptionPicture(ctx(), q, 'A', parent, 30, 41, true, 31), 41);
    EXPECT_EQ(parent->numChildren(), before);
}

TEST_F(ToolsTest, OptionPicturesSitInTheirRowsAndTakeNoTouch)
{
    show("90006_13"); // four options without text, each a picture
    const QString file = ":/dataImage/90006_13_A.png";
    const QSizeF shown = fitPicture(Image::naturalSize(file), kOptionPictureBox, r());
    Image *a = picture("90006_13_A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->path(), file);
    EXPECT_DOUBLE_EQ(a->width(), shown.width());
    EXPECT_DOUBLE_EQ(a->contentBounds().left(), 31);
    for (const char *name : {"90006_13_B", "90006_13_C", "90006_13_D"})
        EXPECT_NE(picture(name), nullptr) << name;

    // The same picture under a text and in an empty row, at a known place.
    Group *parent = demo->view();
    const Question q = bankQuestion("90006_13");
    for (bool hasText : {true, false}) {
        const OptionPicturePlace want = placeOptionPicture(shown.height(), 300, 41, hasText, r());
        EXPECT_DOUBLE_EQ(addOptionPicture(ctx(), q, 'A', parent, 300, 41, hasText, 31),
                         want.rowHeight)
            << hasText;
        Image *placed = qobject_cast<Image *>(parent->child(parent->numChildren() - 1));
        ASSERT_NE(placed, nullptr);
        EXPECT_DOUBLE_EQ(placed->contentBounds().top(), want.top) << hasText;
        placed->removeSelf();
    }

    h->tapAt(a->contentBounds().center());
    EXPECT_TRUE(g().formGroup.isNull());
    h->screenshot("questionTools-option-pictures");
}

TEST_F(ToolsTest, PictureViewOpensOnTapAndClosesByItsButtonOrTheBackKey)
{
    show("90008_3");
    Image *main = picture("90008_3");
    ASSERT_NE(main, nullptr);
    h->screenshot("questionTools-main-picture");

    // A drag that starts on the picture scrolls and opens nothing.
    const QPointF from = main->contentBounds().center();
    h->drag(from, from - QPointF(0, 60));
    EXPECT_TRUE(g().formGroup.isNull());
    h->advance(1000);
    demo->scroll()->setContentPosition(0);

    h->tapAt(picture("90008_3")->contentBounds().center());
    ASSERT_FALSE(g().formGroup.isNull());
    EXPECT_EQ(g().formGroup->objectName(), "pictureView");
    EXPECT_EQ(lastAddress(), QUrl("qrc:/dataImage/90008_3.png"));
    EXPECT_EQ(webViews(), 1);
    const QRectF rect = webView()->rect();
    EXPECT_EQ(rect, QRectF(0, g().topBgY0, 320, 480 - g().bottomHeight - 50 - g().topBgY0));
    // The web engine shows the picture file itself (its page title names the file).
    ASSERT_TRUE(h->waitUntil([&] { return webView()->title().contains("90008_3"); }));
    // The engine's picture page, not the white backdrop, fills the view once it has painted.
    EXPECT_TRUE(h->waitUntil([&] {
        const QImage shot = h->stage().grab();
        return shot.pixelColor(shot.width() / 2, shot.height() / 4) != QColor(255, 255, 255);
    }));
    h->screenshot("questionTools-picture-view");

    ASSERT_TRUE(h->tap(u8("返 回")));
    EXPECT_TRUE(g().formGroup.isNull());
    EXPECT_EQ(webViews(), 0);
    EXPECT_EQ(h->find(u8("返 回")), nullptr);

    h->tapAt(picture("90008_3")->contentBounds().center());
    ASSERT_FALSE(g().formGroup.isNull());
    EXPECT_TRUE(h->pressBack());
    EXPECT_TRUE(g().formGroup.isNull());
    EXPECT_EQ(webViews(), 0);
    EXPECT_EQ(h->currentScene(), "toolsDemo");
}

TEST_F(ToolsTest, PictureViewReplacesAnOpenOverlay)
{
    show("90010_1_33");
    ASSERT_TRUE(h->tap(u8("查詢問題")));
    QPointer<Group> search = g().formGroup;
    ASSERT_FALSE(search.isNull());
    showPictureView(ctx(), ":/dataImage/90010_1_33.PNG");
    h->advance(16);
    EXPECT_TRUE(search.isNull());
    EXPECT_EQ(g().formGroup->objectName(), "pictureView");
    EXPECT_EQ(webViews(), 1);
}

// ---- The explanation ----

TEST_F(ToolsTest, ExplanationTextInDisplayOrderWithTheLogoUnderIt)
{
    show("90010_1_14", {3, 1, 4, 2}); // shown as C, A, D, B
    ASSERT_TRUE(h->tap(u8("解析")));
    ASSERT_TRUE(demo->explanation.has_value());
    auto *text = qobject_cast<Text *>(h->find("explanationText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              u8("(A)第二槽以流動之清水沖洗。\n(B)殘渣應在進入洗滌槽前先刮除。\n"
                 "(C)第三槽以熱水或氯液等方法有效殺菌。\n(D)第一槽以清潔劑洗滌。\n"));
    EXPECT_DOUBLE_EQ(text->fontSize(), 16.5 * 0.8);
    EXPECT_EQ(h->find(u8("解析")), nullptr); // the button went
    Image *logo = qobject_cast<Image *>(h->find("explanationLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->path(), ":/dataImage/logo.png");
    // In the content's coordinates: text 1 x r below the tool row, the logo 23 + 20 x r
    // below the text, and 200 units of room under the logo.
    EXPECT_DOUBLE_EQ(logo->y() - (text->y() + text->height()), 43 * r());
    EXPECT_DOUBLE_EQ(logo->height(), 24.6 * r());
    EXPECT_DOUBLE_EQ(demo->explanation->end, logo->y() + 24.6 * r() + 200);
    EXPECT_EQ(h->find("explanationFrom"), nullptr); // phones do not show From
    demo->scroll()->setContentPosition(-200);
    h->screenshot("questionTools-explanation-logo");
}

TEST_F(ToolsTest, ExplanationLogoHiddenByMarkerOrNumberAndLinksShowNothing)
{
    struct Case {
        const char *number, *link;
        bool shown, logo;
    } cases[] = {
        {"90010_1_14", "(A)甲\n(B)乙\n", true, true},
        {"90010_1_14", "noLogo(A)甲\n(B)乙\n", true, false},
        {"A112", "(A)甲\n", true, false},
        {"x121y110", "(A)甲\n", true, true},
        {"90010_1_14", "http://example.com/explained", false, false},
    };
    for (const Case &c : cases) {
        Question q = bankQuestion("90010_1_14");
        q.N = c.number;
        q.Link = u8(c.link);
        const auto shown = showExplanation(ctx(), q, {1, 2, 3, 4}, 16.5, demo->view(), 100);
        ASSERT_EQ(shown.has_value(), c.shown) << c.number << c.link;
        EXPECT_EQ(q.Link, u8(c.link)) << "the question is left as it was";
        if (!shown)
            continue;
        Image *logo = shown->group->findChild<Image *>("explanationLogo");
        ASSERT_NE(logo, nullptr) << c.number << c.link;
        EXPECT_EQ(logo->isVisible(), c.logo) << c.number << c.link;
        auto *text = shown->group->findChild<Text *>("explanationText");
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->text().contains("noLogo")) << c.link;
        shown->group->removeSelf();
    }

    Question q = bankQuestion("90010_1_14");
    q.Link = u8("noLogo(A)殘渣\n");
    demo->show(q);
    ASSERT_TRUE(h->tap(u8("解析")));
    demo->scroll()->setContentPosition(-150);
    h->screenshot("questionTools-explanation-nologo");
}

TEST_F(ToolsTest, ExplanationPictureTakesThePlaceOfTheText)
{
    show("90006_7"); // no text; its explanation is "90006_7_DDD.PNG"
    ASSERT_TRUE(h->tap(u8("解析")));
    Image *pic = picture("90006_7_DDD");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->path(), ":/dataImage/90006_7_DDD.PNG");
    EXPECT_EQ(h->find("explanationText"), nullptr);
    EXPECT_TRUE(h->find("explanationLogo") != nullptr);
    h->tapAt(pic->contentBounds().center());
    ASSERT_FALSE(g().formGroup.isNull());
    EXPECT_EQ(lastAddress(), QUrl("qrc:/dataImage/90006_7_DDD.PNG"));
}

// ---- Report and search ----

TEST_F(ToolsTest, ReportOpensTheFormWithNumberAndVersionAndOnlyWithoutAnOverlay)
{
    show("90010_1_14");
    ASSERT_TRUE(h->tap(u8("問題回報")));
    ASSERT_FALSE(g().formGroup.isNull());
    EXPECT_EQ(g().formGroup->objectName(), "reportForm");
    const QUrl url = lastAddress();
    EXPECT_EQ(url, reportAddress(g().input_quizReport, "90010_1_14", g().dataVersion));
    EXPECT_EQ(formValue(url, "entry.question"), "90010_1_14(" + g().dataVersion + ")");
    EXPECT_EQ(webViews(), 1);
    EXPECT_DOUBLE_EQ(webView()->rect().top(), g().topBgY0 + 35 * r());
    EXPECT_DOUBLE_EQ(webView()->rect().bottom(), 480);
    ASSERT_TRUE(h->tap(u8("返 回")));
    EXPECT_TRUE(g().formGroup.isNull());
    EXPECT_EQ(webViews(), 0);

    // With a search page hidden away, the report does not open.
    ASSERT_TRUE(h->tap(u8("查詢問題")));
    ASSERT_TRUE(h->tap("searchHide"));
    const int loads = int(h->webAddresses().size());
    showReport(ctx(), demo->question);
    EXPECT_EQ(int(h->webAddresses().size()), loads);
    EXPECT_EQ(g().formGroup->objectName(), "searchPage");
}

TEST_F(ToolsTest, SearchPageHidesComesBackAndCloses)
{
    show("90006_15");
    ASSERT_TRUE(h->tap(u8("查詢問題")));
    QPointer<Group> page = g().formGroup;
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page->objectName(), "searchPage");
    EXPECT_EQ(lastAddress(), searchAddress(demo->question.Q));
    EXPECT_TRUE(overlayInView(g()));
    const char *buttons[] = {"searchBack", "searchForward", "searchReload", "searchHide",
                             "searchClose"};
    for (int i = 0; i < 5; ++i) {
        DisplayObject *b = h->find(buttons[i]);
        ASSERT_NE(b, nullptr) << buttons[i];
        EXPECT_DOUBLE_EQ(b->contentBounds().center().x(), 32 + 64 * i) << buttons[i];
        EXPECT_DOUBLE_EQ(b->contentBounds().width(), 64) << buttons[i];
    }
    EXPECT_DOUBLE_EQ(h->find("searchBack")->alpha(), 0.3);
    EXPECT_DOUBLE_EQ(h->find("searchForward")->alpha(), 0.3);
    h->screenshot("questionTools-search");

    ASSERT_TRUE(h->tap("searchHide"));
    EXPECT_FALSE(overlayInView(g()));
    EXPECT_EQ(g().formGroup, page);
    EXPECT_FALSE(webView()->isVisible());
    EXPECT_EQ(h->find("searchClose"), nullptr);

    const int loads = int(h->webAddresses().size());
    ASSERT_TRUE(h->tap(u8("查詢問題"))); // brings the same page back
    EXPECT_EQ(g().formGroup, page);
    EXPECT_TRUE(overlayInView(g()));
    EXPECT_TRUE(webView()->isVisible());
    EXPECT_EQ(int(h->webAddresses().size()), loads);

    ASSERT_TRUE(h->tap("searchClose"));
    EXPECT_TRUE(g().formGroup.isNull());
    EXPECT_EQ(webViews(), 0);
}

TEST_F(ToolsTest, HiddenSearchGoesWithTheQuestionAndTheNextSearchIsNew)
{
    show("90006_15");
    ASSERT_TRUE(h->tap(u8("查詢問題")));
    QPointer<Group> first = g().formGroup;
    QPointer<WebView> firstPage = webView();
    ASSERT_TRUE(h->tap("searchHide"));
    show("90006_17"); // another question
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(webViews(), 0);
    h->advance(16); // the page itself is freed when the event loop runs again
    EXPECT_TRUE(firstPage.isNull());
    ASSERT_TRUE(h->tap(u8("查詢問題")));
    ASSERT_FALSE(g().formGroup.isNull());
    EXPECT_TRUE(overlayInView(g()));
    EXPECT_EQ(lastAddress(), searchAddress(bankQuestion("90006_17").Q));
    EXPECT_EQ(webViews(), 1);

    // The back key closes a search page that is in view, and one that is hidden.
    EXPECT_TRUE(h->pressBack());
    EXPECT_TRUE(g().formGroup.isNull());
    EXPECT_EQ(webViews(), 0);
    ASSERT_TRUE(h->tap(u8("查詢問題")));
    QPointer<WebView> hiddenPage = webView();
    ASSERT_TRUE(h->tap("searchHide"));
    EXPECT_TRUE(h->pressBack());
    EXPECT_TRUE(g().formGroup.isNull());
    h->advance(16);
    EXPECT_TRUE(hiddenPage.isNull());
    EXPECT_EQ(h->currentScene(), "toolsDemo");
}

TEST_F(ToolsTest, SearchHistoryButtonsFollowThePage)
{
    show("90006_15");
    ASSERT_TRUE(h->tap(u8("查詢問題")));
    WebView *view = webView();
    ASSERT_NE(view, nullptr);
    auto loaded = [&](const QUrl &url) {
        return h->waitUntil([&] { return view->url() == url && !view->title().isEmpty(); });
    };
    const QUrl one("qrc:/web/selftest.html?1"), two("qrc:/web/selftest.html?2");
    view->load(one);
    ASSERT_TRUE(loaded(one));
    view->load(two);
    ASSERT_TRUE(loaded(two));
    ASSERT_TRUE(h->waitUntil([&] { return h->find("searchBack")->alpha() == 1.0; }));
    EXPECT_DOUBLE_EQ(h->find("searchForward")->alpha(), 0.3);

    ASSERT_TRUE(h->tap("searchBack"));
    ASSERT_TRUE(loaded(one));
    ASSERT_TRUE(h->waitUntil([&] { return h->find("searchForward")->alpha() == 1.0; }));
}

// ---- In the question screen ----

TEST(QuestionToolsInQuiz, PicturesSearchAndPictureViewInTheRealQuestionScreen)
{
    Harness h(boot());
    h.advance(400);
    Globals &g = h.app().globals();
    h.app().store().writeKeyFile("setting_random_answer", "1");
    g.select0 = u8("丙級檢定題庫");
    g.select1 = u8("烘焙食品");
    g.select2Title = u8("共同科目");
    g.quizArray = {bankQuestion("90008_3"), bankQuestion("90010_1_36"), bankQuestion("90006_15")};
    g.gameoverStarCount = 0;
    g.gameoverStarCountAll = 9;
    g.continueQuizMode = false;
    h.composer().gotoScene("quiz");
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz");
    auto counter = [&h] { return h.find("quizCounter")->text(); };
    // Scrolls the question so that the object found by `key` stands in the middle of the view.
    auto reveal = [&h](const char *key) {
        auto *scroll = h.composer().scene("quiz")->view()->findChild<ScrollView *>();
        DisplayObject *o = h.find(u8(key));
        if (!scroll || !o)
            return false;
        const double middle = scroll->contentBounds().center().y();
        scroll->setContentPosition(scroll->contentPosition() + middle -
                                   o->contentBounds().center().y());
        return true;
    };
    ASSERT_NE(h.find("picture:90008_3"), nullptr);
    ASSERT_NE(h.find(u8("問題回報")), nullptr);
    h.screenshot("questionTools-quiz-main-picture");

    // A search page in view keeps the bottom bar from moving; hidden, it does not.
    ASSERT_TRUE(reveal("查詢問題"));
    ASSERT_TRUE(h.tap(u8("查詢問題")));
    ASSERT_FALSE(g.formGroup.isNull());
    ASSERT_TRUE(h.tap(u8("下一題")));
    EXPECT_EQ(counter(), "1/3");
    QPointer<Group> page = g.formGroup;
    ASSERT_TRUE(h.tap("searchHide"));
    ASSERT_TRUE(h.tap(u8("下一題")));
    EXPECT_EQ(counter(), "2/3");
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(g.formGroup.isNull());
    EXPECT_NE(h.find("picture:90010_1_36"), nullptr); // served by the shared-picture table

    // The picture view over the quiz goes with the back key; the quiz stays.
    ASSERT_TRUE(h.tap(u8("下一題")));
    h.advance(300);
    ASSERT_NE(h.find("picture:90006_15_Q"), nullptr);
    h.tapAt(h.find("picture:90006_15_Q")->contentBounds().center());
    ASSERT_FALSE(g.formGroup.isNull());
    EXPECT_EQ(g.formGroup->objectName(), "pictureView");
    EXPECT_TRUE(h.pressBack());
    EXPECT_TRUE(g.formGroup.isNull());
    EXPECT_EQ(h.currentScene(), "quiz");
    EXPECT_EQ(counter(), "3/3");
}

// ---- Dark mode ----

TEST(QuestionToolsDark, PicturesExplanationAndSearchInDarkMode)
{
    Harness h(boot(Profile::Android, true));
    h.advance(400);
    ASSERT_TRUE(h.app().globals().darkMode());
    ToolsDemo *demo = nullptr;
    h.composer().registerScene("toolsDemo", [&] {
        auto scene = std::make_unique<ToolsDemo>(h.app().context());
        demo = scene.get();
        return scene;
    });
    h.composer().gotoScene("toolsDemo");
    ASSERT_NE(demo, nullptr);

    demo->show(bankQuestion("90010_1_39"));
    h.advance(16);
    ASSERT_NE(h.find("picture:90010_1_39"), nullptr);
    ASSERT_TRUE(h.tap(u8("解析")));
    auto *text = qobject_cast<Text *>(h.find("explanationText"));
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->color().r, 0.5); // light text on the dark background
    demo->scroll()->setContentPosition(-120);
    const QImage shot(h.screenshot("questionTools-dark-explanation"));
    EXPECT_EQ(shot.pixelColor(4, shot.height() - 4), QColor(25, 28, 40));

    demo->show(bankQuestion("90006_13"));
    h.advance(16);
    h.screenshot("questionTools-dark-option-pictures");
    ASSERT_TRUE(h.tap(u8("查詢問題")));
    const QImage search(h.screenshot("questionTools-dark-search"));
    EXPECT_EQ(search.pixelColor(4, 4), QColor(37, 53, 78)); // the toolbar
}

// ---- Desktop build ----

struct DesktopToolsTest : ToolsTest {
    void SetUp() override { start(Profile::Win); }
};

TEST_F(DesktopToolsTest, SearchOpensTheExamAnswerSiteInTheBrowser)
{
    show("90006_15");
    EXPECT_EQ(h->find(u8("問題回報")), nullptr);
    ASSERT_TRUE(h->tap(u8("查詢問題")));
    ASSERT_EQ(h->native().openedUrls().size(), 1);
    EXPECT_EQ(h->native().openedUrls().last(), examAnswerAddress(AppSettings().examAnswerSite, demo->question.Q));
    EXPECT_TRUE(g().formGroup.isNull());
    EXPECT_EQ(webViews(), 0);
}

TEST_F(DesktopToolsTest, QuestionNumberWithBankVersionAndFromUnderTheExplanation)
{
    g().cccVersion = u8("110年版");
    Question q = bankQuestion("90010_1_14");
    q.From = "90010_9_1";
    demo->show(q);
    h->advance(16);
    DisplayObject *number = demo->scroll()->content()->findChild<Text *>("questionNumber");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text(), u8("90010_1_14(110年版)"));
    EXPECT_FALSE(number->isVisible()); // under the explanation button
    ASSERT_TRUE(h->tap(u8("解析")));
    EXPECT_TRUE(number->isVisible());
    auto *from = qobject_cast<Text *>(h->find("explanationFrom"));
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->text(), "90010_9_1");
    EXPECT_DOUBLE_EQ(from->fontSize(), 16.5 * 0.48);
}

TEST_F(DesktopToolsTest, ExplanationEditorWritesTheFileAndTheQuestion)
{
    show("90006_15"); // no explanation yet
    EXPECT_EQ(h->find(u8("解析")), nullptr);
    ASSERT_TRUE(h->tap(u8("增加解析")));
    EXPECT_EQ(h->readDocument("addDetailText.json"), "{}"); // created on first use
    ASSERT_NE(h->find(u8("請輸入解析")), nullptr);
    ASSERT_NE(h->find(u8("提示")), nullptr);
    TextInput *box = h->native().keyboardFocus();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isMultiLine());
    EXPECT_EQ(box->text(), "");
    h->advance(100); // the dialog has slid up; the box went with it
    EXPECT_DOUBLE_EQ(box->rect().width(), 284);
    DisplayObject *title = h->find(u8("提示"));
    EXPECT_NEAR(box->rect().top() - title->contentBounds().center().y(), 52, 1e-9);
    h->screenshot("questionTools-editor");

    ASSERT_TRUE(h->type(u8("1度＝1000瓦×1小時")));
    ASSERT_TRUE(h->tap("OK"));
    const QJsonObject saved =
        QJsonDocument::fromJson(h->readDocument("addDetailText.json")).object();
    EXPECT_EQ(saved, (QJsonObject{{"90006_15", QJsonObject{{"Link", u8("1度＝1000瓦×1小時")}}}}));
    EXPECT_EQ(demo->question.Link, u8("1度＝1000瓦×1小時"));
    EXPECT_EQ(demo->shownAgain, 1);
    EXPECT_EQ(h->find(u8("請輸入解析")), nullptr);
    EXPECT_EQ(h->native().keyboardFocus(), nullptr);
    EXPECT_EQ(h->native().findChildren<TextInput *>().size(), 0);
    EXPECT_NE(h->find(u8("解析")), nullptr); // shown again, now with an explanation

    // "返回" keeps what was saved; the saved text comes back into the box.
    ASSERT_TRUE(h->tap(u8("增加解析")));
    h->advance(100);
    box = h->native().keyboardFocus();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u8("1度＝1000瓦×1小時"));
    ASSERT_TRUE(h->type(u8("不要")));
    ASSERT_TRUE(h->tap(u8("返回")));
    EXPECT_EQ(demo->shownAgain, 2);
    EXPECT_EQ(QJsonDocument::fromJson(h->readDocument("addDetailText.json")).object(), saved);
    EXPECT_EQ(demo->question.Link, u8("1度＝1000瓦×1小時"));

    // An empty text removes the entry and the question's explanation.
    ASSERT_TRUE(h->tap(u8("增加解析")));
    h->advance(100);
    h->native().keyboardFocus()->setText("");
    ASSERT_TRUE(h->tap("OK"));
    EXPECT_EQ(QJsonDocument::fromJson(h->readDocument("addDetailText.json")).object(),
              QJsonObject());
    EXPECT_FALSE(demo->question.Link.has_value());
    EXPECT_EQ(h->find(u8("解析")), nullptr);
}

} // namespace
