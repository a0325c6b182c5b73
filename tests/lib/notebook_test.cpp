#include "harness/harness.h"
#include "lib/launchQuiz.h"
#include "lib/notebook.h"
#include "lib/store.h"
#include "platform/composer.h"
#include "platform/native/textinput.h"
#include "platform/widgets/button.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <gtest/gtest.h>

// Failure messages show texts as texts.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;
namespace nb = vastelo::notebook;

namespace {

const QString kMarker = QStringLiteral("（此題已隱藏）");
constexpr double kIconX = 278, kIconY = 45, kIconSize = 21;

QByteArray utf8(const char *s)
{
    return QByteArray(s);
}

// --- The notes as data -------------------------------------------------------------------------

TEST(NotebookData, ToggleHiddenAppendsOrRemovesEveryMarker)
{
    struct Case {
        const char *text, *toggled;
        bool hiddenBefore;
    };
    const Case cases[] = {
        {"", "（此題已隱藏）", false},
        {"記得先背公式", "記得先背公式（此題已隱藏）", false},
        {"記得先背公式（此題已隱藏）", "記得先背公式", true},
        {"（此題已隱藏）", "", true},
        {"a（此題已隱藏）b（此題已隱藏）", "ab", true}, // every occurrence goes
        {"(此題已隱藏)", "(此題已隱藏)（此題已隱藏）", false}, // half-width brackets: no marker
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(nb::isHidden(text), c.hiddenBefore) << c.text;
        const QString toggled = nb::toggleHidden(text);
        EXPECT_EQ(toggled, QString::fromUtf8(c.toggled)) << c.text;
        EXPECT_EQ(nb::isHidden(toggled), !c.hiddenBefore) << c.text;
    }
    // Twice on a text without a marker gives the text back.
    EXPECT_EQ(nb::toggleHidden(nb::toggleHidden("note")), "note");
}

TEST(NotebookData, EmptyNoteRemovesTheKeyAndOtherNotesStay)
{
    QJsonObject notes{{"1", "one"}, {"2", "two"}, {"3", 7}};
    nb::setNote(notes, "2", "");
    nb::setNote(notes, "4", "四");
    nb::setNote(notes, "1", "uno");
    EXPECT_EQ(notes, (QJsonObject{{"1", "uno"}, {"3", 7}, {"4", "四"}}));
    EXPECT_EQ(nb::noteOf(notes, "4"), "四");
    EXPECT_EQ(nb::noteOf(notes, "2"), "");
    EXPECT_EQ(nb::noteOf(notes, "3"), ""); // not a text: no note
}

TEST(NotebookStore, LoadsByTheStateOfTheFile)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> file; // nothing: no file
        QJsonObject notes;
        QByteArray fileAfter;
        bool movedAside;
    };
    const Case cases[] = {
        {"missing", std::nullopt, {}, "{}", false},
        {"notes", utf8(R"({"12":"筆記","3":"x（此題已隱藏）"})"),
         {{"12", "筆記"}, {"3", "x（此題已隱藏）"}}, utf8(R"({"12":"筆記","3":"x（此題已隱藏）"})"),
         false},
        {"corrupt", utf8(R"({"12":"筆記)"), {}, "{}", true},
        {"null", utf8("null"), {}, "{}", false},
        {"not an object", utf8(R"(["12"])"), {}, "{}", true},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        Store store(dir.path());
        if (c.file)
            store.writeKeyFile("notebook.json", QString::fromUtf8(*c.file));
        EXPECT_EQ(nb::loadNotes(store), c.notes) << c.name;
        QFile after(dir.filePath("notebook.json"));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(after.readAll(), c.fileAfter) << c.name;
        const QStringList aside =
            QDir(dir.path()).entryList({"notebook.json.corrupt-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), c.movedAside ? 1 : 0) << c.name;
        if (c.movedAside) {
            QFile kept(dir.filePath(aside.front()));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), *c.file) << "the unreadable notes are kept as they were";
        }
    }
}

TEST(NotebookStore, SaveNoteWritesTheFileInItsFormat)
{
    QTemporaryDir dir;
    Store store(dir.path());
    nb::saveNote(store, "101", "第一行\n第二行");
    nb::saveNote(store, "7", "（此題已隱藏）");
    nb::saveNote(store, "8", "");
    QFile f(dir.filePath("notebook.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object(),
              (QJsonObject{{"101", "第一行\n第二行"}, {"7", "（此題已隱藏）"}}));
    nb::saveNote(store, "101", "");
    nb::saveNote(store, "7", "");
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "{}");
}

// --- The note button ---------------------------------------------------------------------------

/// A strip with the filled note icon, as the question screen places it.
struct Strip {
    Group *group;
    Image *icon;
};

Strip makeStrip(Group *parent, const Globals &g, double r)
{
    auto *group = new Group(parent);
    group->setObjectName("strip");
    auto *band = new Rect(group, 160, kIconY, 320, 25 * r);
    band->setFillColor(g.darkMode() ? Color::rgb255(37, 53, 78) : Color{0.9, 0.94, 0.98, 1});
    Image *icon = Image::create(group, nb::kNoteIconPicture, kIconX, kIconY, kIconSize,
                                kIconSize * r);
    icon->setObjectName("noteIcon");
    icon->setTint({g.rgb1, g.rgb2, g.rgb3, 1});
    return {group, icon};
}

QVector<Image *> imagesNamed(Group *group, const QString &name)
{
    QVector<Image *> out;
    for (DisplayObject *o : group->children()) {
        if (o->objectName() == name && !o->isRemoved())
            out << qobject_cast<Image *>(o);
    }
    return out;
}

TEST(CheckNotebook, DrawsIconOutlineAndBadgeByNoteAndMode)
{
    struct Case {
        const char *note; // nullptr: no note
        bool dark;
        bool filled;
        const char *outline;
        bool badge;
    };
    const Case cases[] = {
        {nullptr, false, false, ":/lib/notebook/note000.png", false},
        {"筆記", false, true, ":/lib/notebook/note000w.png", false},
        {"（此題已隱藏）", false, true, ":/lib/notebook/note000w.png", true},
        {"筆記（此題已隱藏）", false, true, ":/lib/notebook/note000w.png", true},
        {nullptr, true, false, ":/lib/notebook/note000.png", false},
        {"筆記", true, true, ":/lib/notebook/note000.png", false},
        {"（此題已隱藏）", true, true, ":/lib/notebook/note000.png", true},
    };
    for (const Case &c : cases) {
        const std::string label = std::string(c.note ? c.note : "(none)") + (c.dark ? " dark" : "");
        Harness h(Harness::emptyStage());
        Globals g;
        g.mainBgColor = c.dark ? 0.05 : 1;
        Store &store = h.app().store();
        if (c.note)
            nb::saveNote(store, "5", QString::fromUtf8(c.note));
        Strip s = makeStrip(h.stage().root(), g, 1);
        nb::checkNotebook(g, store, "5", s.icon, s.group, 120);

        EXPECT_EQ(s.icon->isVisible(), c.filled) << label;
        const QVector<Image *> outlines = imagesNamed(s.group, "noteOutline");
        ASSERT_EQ(outlines.size(), 1) << label;
        Image *outline = outlines.front();
        EXPECT_EQ(outline->path(), c.outline) << label;
        EXPECT_EQ(outline->contentBounds(), s.icon->contentBounds()) << label;
        EXPECT_GT(s.group->children().indexOf(outline), s.group->children().indexOf(s.icon))
            << label << ": the outline lies over the icon";
        EXPECT_EQ(bool(g.forbiddenImage), c.badge) << label;
        if (c.badge) {
            EXPECT_EQ(g.forbiddenImage->path(), ":/lib/notebook/forbidden.png");
            EXPECT_EQ(g.forbiddenImage->parentGroup(), s.group);
            const QRectF b = g.forbiddenImage->contentBounds();
            EXPECT_NEAR(b.width(), kIconSize / 3, 1e-9) << label;
            EXPECT_NEAR(b.height(), kIconSize / 3, 1e-9) << label;
            EXPECT_NEAR(b.center().x(), 120, 1e-9) << label;
            EXPECT_NEAR(b.center().y(), kIconY, 1e-9) << label;
        }
        // A missing notebook is created empty by the first look.
        if (!c.note) {
            EXPECT_EQ(h.readDocument("notebook.json"), "{}") << label;
        }
    }
}

/// An empty stage with a strip of its own shared values, light or dark.
struct StripTest : ::testing::Test {
    Harness h{Harness::emptyStage()};
    Globals g;
    Store &store = h.app().store();
    Strip strip(bool dark)
    {
        g.mainBgColor = dark ? 0.05 : 1;
        return makeStrip(h.stage().root(), g, 1);
    }
};

TEST_F(StripTest, DarkModeTintsTheOutlineDarkGreyWithANoteAndWhiteWithout)
{
    Strip s = strip(true);
    nb::checkNotebook(g, store, "5", s.icon, s.group);
    h.advance(16);
    const QImage without = h.stage().grab();
    nb::saveNote(store, "5", "筆記");
    nb::checkNotebook(g, store, "5", s.icon, s.group);
    h.advance(16);
    const QImage with = h.stage().grab();
    // The outline's left edge runs down the icon at x = 11/60 of its width (see note000.svg).
    const double sx = with.width() / 320.0, sy = with.height() / 480.0;
    const QPoint edge(int((kIconX - kIconSize / 2 + kIconSize * 11 / 60.0) * sx),
                      int(kIconY * sy));
    auto extreme = [&](const QImage &img, bool brightest) {
        int best = brightest ? 0 : 255;
        for (int dx = -3; dx <= 3; ++dx) {
            const int v = qGray(img.pixel(edge + QPoint(dx, 0)));
            best = brightest ? std::max(best, v) : std::min(best, v);
        }
        return best;
    };
    // Without a note: the outline in its own light grey over the dark strip.
    EXPECT_GT(extreme(without, true), 100);
    // With a note: the theme-coloured fill, and over it an outline much darker than either.
    EXPECT_GT(extreme(with, true), 100);
    EXPECT_LT(extreme(with, false), 60);
}

TEST_F(StripTest, DrawingAgainReplacesTheOutlineAndTheBadge)
{
    Strip s = strip(false);
    nb::saveNote(store, "5", kMarker);
    nb::checkNotebook(g, store, "5", s.icon, s.group);
    nb::checkNotebook(g, store, "5", s.icon, s.group);
    EXPECT_EQ(imagesNamed(s.group, "noteOutline").size(), 1);
    EXPECT_EQ(imagesNamed(s.group, "forbiddenImage").size(), 1);
    nb::saveNote(store, "5", "");
    nb::checkNotebook(g, store, "5", s.icon, s.group);
    EXPECT_EQ(imagesNamed(s.group, "noteOutline").size(), 1);
    EXPECT_TRUE(imagesNamed(s.group, "forbiddenImage").isEmpty());
    EXPECT_FALSE(g.forbiddenImage);
    EXPECT_FALSE(s.icon->isVisible());
}

// --- The note editor ---------------------------------------------------------------------------

/// A screen with the question screen's note button: the strip with the icon, a transparent
/// button over it that opens the editor, and the state drawn when the screen is built.
class NoteScene : public Scene {
public:
    NoteScene(Context &ctx, QString N, bool editorInView)
        : m_ctx(ctx), m_N(std::move(N)), m_editorInView(editorInView)
    {
    }
    void create() override
    {
        m_ctx.g.previousPage = QStringLiteral("level0");
        const Strip s = makeStrip(view(), m_ctx.g, stage().metrics().aspectFactor);
        strip = s.group;
        icon = s.icon;
        ButtonOptions o;
        o.width = 26;
        o.height = 26;
        o.onRelease = [this](const TouchEvent &) {
            nb::addNotebook(m_ctx, m_N, icon, strip, m_editorInView ? view() : nullptr);
        };
        auto *button = new Button(strip, kIconX, kIconY, o);
        button->setObjectName("noteButton");
        nb::checkNotebook(m_ctx, m_N, icon, strip);
    }
    QPointer<Group> strip;
    QPointer<Image> icon;

private:
    Context &m_ctx;
    QString m_N;
    bool m_editorInView;
};

struct EditorTest : ::testing::Test {
    std::unique_ptr<Harness> hp;
    Harness &h() { return *hp; }
    Globals &g() { return h().app().globals(); }
    NoteScene *scene = nullptr;

    /// Boots the app with `files`, shows the note screen for question "12" and opens its
    /// editor.
    void open(std::vector<std::pair<QString, QByteArray>> files = {}, bool editorInView = false)
    {
        Harness::Options o;
        files.push_back({"select0", "丙級檢定題庫"});
        o.files = std::move(files);
        hp = std::make_unique<Harness>(o);
        h().composer().registerScene("noteScene", [this, editorInView] {
            return std::make_unique<NoteScene>(h().app().context(), "12", editorInView);
        });
        h().advance(400);
        h().composer().gotoScene("noteScene");
        scene = static_cast<NoteScene *>(h().composer().scene("noteScene"));
        ASSERT_TRUE(h().tap("noteButton"));
        ASSERT_TRUE(g().notebookGroup);
        h().advance(200); // fade and slide are over
    }
    TextInput *box()
    {
        const auto boxes = h().native().findChildren<TextInput *>();
        return boxes.size() == 1 ? boxes.front() : nullptr;
    }
    bool shows(const char *text) { return h().find(QString::fromUtf8(text)) != nullptr; }
    double hideLabelAlpha()
    {
        auto *b = qobject_cast<Button *>(h().find("notebookHide"));
        return b ? b->labelText()->alpha() : -1;
    }
    QJsonObject notes() { return QJsonDocument::fromJson(h().readDocument("notebook.json")).object(); }
    void tapDimmer() { h().tapAt({160, 465}); }
};

TEST_F(EditorTest, WithoutANoteTheKeyboardGoesToTheBoxAndThePanelRises)
{
    open();
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(h().native().keyboardFocus(), box());
    EXPECT_EQ(box()->text(), "");
    EXPECT_EQ(g().notebookGroup->alpha(), 1);
    EXPECT_TRUE(shows("筆記本"));
    EXPECT_TRUE(shows("取消")) << "editing has begun";
    EXPECT_FALSE(shows("儲存")) << "nothing typed yet";
    EXPECT_DOUBLE_EQ(hideLabelAlpha(), 0.5);
    // The box lies in the white area under the header, 82 units up with the panel.
    const QRectF rest(12, 120 + 36 + 2, 296, 130);
    EXPECT_EQ(box()->rect(), rest.translated(0, -82));
    EXPECT_NEAR(h().find("筆記本")->contentBounds().center().y(), 120 + 18 - 82, 0.5);
}

TEST_F(EditorTest, WithANoteTheBoxHoldsItAtRestAndTheKeyboardStaysDown)
{
    open({{"notebook.json", R"({"12":"先背公式（此題已隱藏）","13":"別題"})"}});
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), "先背公式（此題已隱藏）");
    EXPECT_EQ(h().native().keyboardFocus(), nullptr);
    EXPECT_FALSE(shows("取消"));
    EXPECT_FALSE(shows("儲存"));
    EXPECT_DOUBLE_EQ(hideLabelAlpha(), 1);
    EXPECT_EQ(box()->rect(), QRectF(12, 158, 296, 130));
}

TEST_F(EditorTest, FadesInWithinTenMillisecondsAndSlidesInEightyFive)
{
    Harness::Options o;
    o.files = {{"select0", "丙級檢定題庫"}};
    hp = std::make_unique<Harness>(o);
    h().composer().registerScene("noteScene", [this] {
        return std::make_unique<NoteScene>(h().app().context(), "12", false);
    });
    h().advance(400);
    h().composer().gotoScene("noteScene");
    auto *button = h().find("noteButton");
    ASSERT_NE(button, nullptr);
    const QPointF at = button->contentBounds().center();
    h().press(at);
    h().release(at); // no time passes: the editor opens at the start of its fade and slide
    ASSERT_TRUE(g().notebookGroup);
    EXPECT_EQ(g().notebookGroup->alpha(), 0);
    h().advance(17); // one frame past 10 ms
    EXPECT_EQ(g().notebookGroup->alpha(), 1);
    ASSERT_NE(box(), nullptr);
    EXPECT_GT(box()->rect().y(), 158 - 82) << "still rising";
    h().advance(85);
    EXPECT_EQ(box()->rect().y(), 158 - 82);
}

TEST_F(EditorTest, TypedChineseIsKeptOnlyBySaveAndTheDimmerWaitsForIt)
{
    open({{"notebook.json", R"({"3":"別題"})"}});
    ASSERT_TRUE(h().type("先背"));
    // As an input method does it: the reading shows while composing, then the word goes in.
    ASSERT_TRUE(h().native().typeText("公式", "gong shi"));
    h().advance(16);
    EXPECT_EQ(box()->text(), "先背公式");
    EXPECT_TRUE(shows("儲存"));
    EXPECT_TRUE(shows("取消"));

    tapDimmer();
    EXPECT_TRUE(g().notebookGroup) << "unsaved text keeps the editor open";
    EXPECT_EQ(notes(), (QJsonObject{{"3", "別題"}}));

    ASSERT_TRUE(h().tap("儲存"));
    EXPECT_EQ(h().readDocument("notebook.json"), R"({"12":"先背公式","3":"別題"})");
    EXPECT_FALSE(shows("儲存"));
    EXPECT_FALSE(shows("取消"));
    EXPECT_EQ(h().native().keyboardFocus(), nullptr);
    h().advance(100);
    EXPECT_EQ(box()->rect(), QRectF(12, 158, 296, 130)) << "slid back";
    EXPECT_TRUE(scene->icon->isVisible());

    tapDimmer();
    EXPECT_FALSE(g().notebookGroup);
    h().advance(16);
    EXPECT_EQ(box(), nullptr) << "the text box goes with the editor";
    EXPECT_EQ(h().currentScene(), "noteScene");
    EXPECT_TRUE(scene->icon->isVisible());
}

TEST_F(EditorTest, CancelPutsTheSavedTextBack)
{
    open({{"notebook.json", R"({"12":"舊的筆記"})"}});
    h().native().setKeyboardFocus(box()); // the user taps into the box
    h().advance(200);
    EXPECT_TRUE(shows("取消"));
    EXPECT_EQ(box()->rect().y(), 158 - 82);
    ASSERT_TRUE(h().type("再加一句"));
    EXPECT_TRUE(box()->text().contains("再加一句")) << box()->text().toStdString();
    ASSERT_TRUE(h().tap("取消"));
    EXPECT_EQ(box()->text(), "舊的筆記");
    EXPECT_EQ(notes(), (QJsonObject{{"12", "舊的筆記"}}));
    EXPECT_FALSE(shows("儲存"));
    EXPECT_FALSE(shows("取消"));
    EXPECT_EQ(h().native().keyboardFocus(), nullptr);
    h().advance(100);
    EXPECT_EQ(box()->rect().y(), 158);
    tapDimmer();
    EXPECT_FALSE(g().notebookGroup) << "nothing unsaved after cancel";
}

TEST_F(EditorTest, CancelOnANewNoteClearsTheBoxAndTheIcon)
{
    open();
    ASSERT_TRUE(h().type("草稿"));
    h().native().setKeyboardFocus(nullptr); // editing ends: the icon follows the box
    EXPECT_TRUE(scene->icon->isVisible());
    EXPECT_EQ(notes(), QJsonObject()) << "ending the edit saves nothing";
    ASSERT_TRUE(h().tap("取消"));
    EXPECT_EQ(box()->text(), "");
    EXPECT_FALSE(scene->icon->isVisible());
    EXPECT_EQ(h().readDocument("notebook.json"), "{}");
}

TEST_F(EditorTest, HideSavesTheUnsavedTextWithTheMarkerAndDrawsTheBadge)
{
    open();
    ASSERT_TRUE(h().type("容易錯"));
    ASSERT_TRUE(h().tap("隱藏本題"));
    EXPECT_EQ(box()->text(), "容易錯（此題已隱藏）");
    EXPECT_EQ(notes(), (QJsonObject{{"12", "容易錯（此題已隱藏）"}}));
    EXPECT_DOUBLE_EQ(hideLabelAlpha(), 1);
    ASSERT_TRUE(g().forbiddenImage);
    EXPECT_EQ(g().forbiddenImage->parentGroup(), scene->strip.data());
    EXPECT_TRUE(scene->icon->isVisible());

    ASSERT_TRUE(h().tap("隱藏本題"));
    EXPECT_EQ(box()->text(), "容易錯");
    EXPECT_EQ(notes(), (QJsonObject{{"12", "容易錯"}}));
    EXPECT_DOUBLE_EQ(hideLabelAlpha(), 0.5);
    EXPECT_FALSE(g().forbiddenImage);
}

TEST_F(EditorTest, HideTwiceWithoutANoteLeavesNoKey)
{
    open({{"notebook.json", R"({"3":"別題"})"}});
    ASSERT_TRUE(h().tap("隱藏本題"));
    EXPECT_EQ(notes(), (QJsonObject{{"12", "（此題已隱藏）"}, {"3", "別題"}}));
    EXPECT_TRUE(scene->icon->isVisible()) << "a note of the marker alone is a note";
    EXPECT_TRUE(g().forbiddenImage);
    ASSERT_TRUE(h().tap("隱藏本題"));
    EXPECT_EQ(h().readDocument("notebook.json"), R"({"3":"別題"})");
    EXPECT_FALSE(scene->icon->isVisible());
    EXPECT_FALSE(g().forbiddenImage);
}

TEST_F(EditorTest, SavingTextWithoutTheMarkerTakesTheBadgeAway)
{
    open({{"notebook.json", R"({"12":"（此題已隱藏）"})"}});
    ASSERT_TRUE(g().forbiddenImage);
    h().native().setKeyboardFocus(box());
    h().advance(200); // the panel has risen
    box()->setText(""); // the user clears the box by hand
    ASSERT_TRUE(h().type("不再隱藏"));
    ASSERT_TRUE(h().tap("儲存"));
    EXPECT_EQ(notes(), (QJsonObject{{"12", "不再隱藏"}}));
    EXPECT_FALSE(g().forbiddenImage);
}

TEST_F(EditorTest, BackKeyDiscardsUnsavedTextAndClosesOnlyTheEditor)
{
    struct Case {
        const char *name;
        QByteArray file;
        bool iconAfter;
    };
    const Case cases[] = {
        {"new note", "{}", false},
        {"changed note", R"({"12":"原本"})", true},
    };
    for (const Case &c : cases) {
        open({{"notebook.json", c.file}});
        h().native().setKeyboardFocus(box());
        ASSERT_TRUE(h().type("沒存的字")) << c.name;
        EXPECT_TRUE(h().pressBack()) << c.name;
        EXPECT_FALSE(g().notebookGroup) << c.name;
        EXPECT_EQ(h().native().keyboardFocus(), nullptr) << c.name;
        EXPECT_EQ(box(), nullptr) << c.name;
        EXPECT_EQ(h().readDocument("notebook.json"), c.file) << c.name;
        EXPECT_EQ(scene->icon->isVisible(), c.iconAfter) << c.name << ": the saved state";
        EXPECT_EQ(h().currentScene(), "noteScene") << c.name;
        EXPECT_TRUE(h().alerts().isEmpty()) << c.name;

        // The editor opens again on the saved note.
        ASSERT_TRUE(h().tap("noteButton")) << c.name;
        h().advance(200);
        ASSERT_NE(box(), nullptr) << c.name;
        EXPECT_EQ(box()->text(), c.iconAfter ? "原本" : "") << c.name;
        EXPECT_TRUE(h().pressBack());
        // With the editor gone the back key is the screen's again.
        EXPECT_TRUE(h().pressBack());
        EXPECT_EQ(h().currentScene(), "level0") << c.name;
    }
}

TEST_F(EditorTest, AnEditorInTheScreenGoesWithTheScreen)
{
    open({}, true);
    ASSERT_EQ(g().notebookGroup->parentGroup(), scene->view());
    ASSERT_NE(box(), nullptr);
    h().composer().gotoScene("level0");
    h().composer().removeScene("noteScene");
    h().advance(16);
    EXPECT_FALSE(g().notebookGroup);
    ASSERT_TRUE(!box() || !box()->isVisible()) << "off the screen at once";
    h().advance(16);
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(h().native().keyboardFocus(), nullptr);
}

TEST_F(EditorTest, AQuestionHiddenHereIsLeftOutOfTheNextOrdinaryQuiz)
{
    open();
    ASSERT_TRUE(h().tap("隱藏本題"));
    auto make = [](const char *N) {
        return Question::fromJson(QJsonObject{{"N", N}, {"Q", QString("Q ") + N}, {"A", "a"},
                                              {"B", "b"}, {"R", "A"}});
    };
    Store &store = h().app().store();
    store.writeKeyFile("setting_random", 1.0);
    LaunchInput in;
    in.chapters = {{"第一章", {make("11"), make("12"), make("13")}}};
    in.select2 = 1;
    const LaunchResult r = launchQuiz(store, in, [](int, int hi) { return hi; });
    QStringList ids;
    for (const Question &q : r.quizArray)
        ids << q.N;
    EXPECT_EQ(ids, (QStringList{"11", "13"}));
}

TEST_F(EditorTest, ScreenshotsLightAndDark)
{
    for (const bool dark : {false, true}) {
        std::vector<std::pair<QString, QByteArray>> files{
            {"notebook.json", R"({"12":"（此題已隱藏）"})"}};
        if (dark)
            files.push_back({"page07_mode11", "0.95"});
        open(files);
        h().native().setKeyboardFocus(box());
        ASSERT_TRUE(h().type("注意單位換算"));
        h().advance(200);
        const QImage shot(h().screenshot(dark ? "notebook-editor-dark" : "notebook-editor"));
        ASSERT_FALSE(shot.isNull());
        const double sx = shot.width() / 320.0, sy = shot.height() / 480.0;
        // The header band, left of the title: the theme colour, or dark blue-grey.
        const QColor header = shot.pixelColor(int(100 * sx), int((120 + 6 - 82) * sy));
        const QColor theme = QColor::fromRgbF(float(g().rgb1), float(g().rgb2), float(g().rgb3));
        const QColor expected = dark ? QColor(37, 53, 78) : theme;
        EXPECT_NEAR(header.red(), expected.red(), 1);
        EXPECT_NEAR(header.green(), expected.green(), 1);
        EXPECT_NEAR(header.blue(), expected.blue(), 1);
        // The dimmer darkens the screen below the panel.
        EXPECT_LT(qGray(shot.pixel(int(160 * sx), int(470 * sy))), dark ? 20 : 140);

        // Saved and closed: the strip shows the filled note and the hidden badge.
        ASSERT_TRUE(h().tap("儲存"));
        h().advance(200);
        tapDimmer();
        h().advance(16);
        ASSERT_FALSE(g().notebookGroup);
        EXPECT_TRUE(scene->icon->isVisible());
        EXPECT_TRUE(g().forbiddenImage);
        h().screenshot(dark ? "notebook-strip-dark" : "notebook-strip");
    }
}

} // namespace

// --- In the question screen ---------------------------------------------------------------------

/// Stands for the chapter list that the quiz returns to.
class ChapterList : public Scene {};

TEST(NotebookInTheQuiz, TheBackKeyClosesTheEditorFirstAndThenAsksToEndTheQuiz)
{
    Harness::Options o;
    o.files = {{"select0", "丙級檢定題庫"}, {"setting_random_answer", "1"}};
    Harness h(o);
    h.advance(400);
    h.composer().registerScene("level1", [] { return std::make_unique<ChapterList>(); });
    Globals &g = h.app().globals();
    auto question = [](const char *N) {
        return Question::fromJson(QJsonObject{{"N", N}, {"Q", QString("題目 ") + N}, {"A", "甲"},
                                              {"B", "乙"}, {"C", "丙"}, {"D", "丁"}, {"R", "A"}});
    };
    g.select0 = "丙級檢定題庫";
    g.select1 = "烘焙食品";
    g.select2Title = "1.烘焙概論";
    g.gameoverStarCountAll = 6;
    g.quizArray = {question("q_1"), question("q_2")};
    h.composer().gotoScene("quiz");
    h.advance(300);
    ASSERT_EQ(h.currentScene(), "quiz");

    ASSERT_TRUE(h.tap("noteButton"));
    h.advance(200);
    ASSERT_TRUE(g.notebookGroup);
    ASSERT_EQ(h.native().keyboardFocus() != nullptr, true) << "no note yet: typing at once";
    ASSERT_TRUE(h.type("先看單位"));
    ASSERT_TRUE(h.tap("隱藏本題"));
    EXPECT_EQ(h.readDocument("notebook.json"), R"({"q_1":"先看單位（此題已隱藏）"})");
    EXPECT_TRUE(g.forbiddenImage) << "the badge in the quiz's strip";

    ASSERT_TRUE(h.type("再補一句"));
    EXPECT_TRUE(h.pressBack());
    EXPECT_FALSE(g.notebookGroup);
    EXPECT_EQ(h.currentScene(), "quiz");
    EXPECT_TRUE(h.findAll("是否要結束測驗?").isEmpty());
    EXPECT_EQ(h.readDocument("notebook.json"), R"({"q_1":"先看單位（此題已隱藏）"})")
        << "the text typed after the last save is dropped";
    EXPECT_TRUE(h.pressBack());
    EXPECT_EQ(h.findAll("是否要結束測驗?").size(), 1);
    h.screenshot("notebook-quiz-strip");
}
