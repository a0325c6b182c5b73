// Explanations of the embedded banks on the question screen, with the options shuffled as
// they are at every start: each option line carries the letter its option is shown with,
// the lines stand in display order, and each line speaks of the option shown under its
// letter. Screenshots of each on the phone (light) and the desktop build (dark).

#include "harness/harness.h"
#include "lib/inputData.h"
#include "lib/store.h"
#include "scenes/quiz.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace platform;
using namespace vastelo;
using vastelo::test::Harness;

namespace {

/// Stands for the chapter list, so that the quiz is seen on its own.
class ChapterListStandIn : public Scene {};

struct Repaired {
    const char *bank;
    const char *number;
};

// Explanations that once named several options on one line, named a letter inside a
// sentence, or led their option lines with a remark.
const Repaired kRepaired[] = {
    {"07602", "07602_7_14"},
    {"07602", "07602_8_4"},
    {"07601", "07601_1_2"},
    {"21600", "21600_6_4"},
};

Question fromBank(const Repaired &r)
{
    for (const Question &q : inputData::loadBank(QString::fromLatin1(r.bank)))
        if (q.N == QLatin1String(r.number))
            return q;
    return {};
}

QString recordOption(const Question &q, int index)
{
    const QString *fields[] = {&q.A, &q.B, &q.C, &q.D};
    return index >= 1 && index <= 4 ? *fields[index - 1] : QString();
}

class BankExplanations : public ::testing::TestWithParam<std::tuple<Profile, bool>> {};

TEST_P(BankExplanations, ReadRightUnderShuffledOptions)
{
    const auto [profile, dark] = GetParam();
    Harness::Options o;
    o.profile = profile;
    if (dark)
        o.files.push_back({QStringLiteral("page07_mode11"), QByteArray("0.95")});
    Harness h(std::move(o));
    h.advance(400);
    h.composer().registerScene(QStringLiteral("level1"),
                               [] { return std::make_unique<ChapterListStandIn>(); });

    std::vector<Question> set;
    for (const Repaired &r : kRepaired) {
        set.push_back(fromBank(r));
        ASSERT_EQ(set.back().N, QLatin1String(r.number)) << "not in bank " << r.bank;
        ASSERT_TRUE(set.back().Link) << r.number;
    }
    Globals &g = h.app().globals();
    h.app().store().writeKeyFile(QStringLiteral("setting_random_answer"), QStringLiteral("0"));
    g.select0 = QStringLiteral("丙級檢定題庫");
    g.select1 = QStringLiteral("中餐烹調-葷食");
    g.select2Title = QStringLiteral("解析");
    g.gameoverStarCount = 0;
    g.gameoverStarCountAll = int(3 * set.size());
    g.quizArray = set;
    g.continueQuizMode = false;
    h.composer().gotoScene(QStringLiteral("quiz"));
    h.advance(300);
    auto *quiz = dynamic_cast<QuizScene *>(h.composer().scene(QStringLiteral("quiz")));
    ASSERT_TRUE(quiz);

    const QString tag = QStringLiteral("%1_%2").arg(profile == Profile::Win ? "win" : "android",
                                                    dark ? "dark" : "light");
    for (std::size_t i = 0; i < set.size(); ++i) {
        const Question &q = set[i];
        const std::vector<int> order = quiz->run().optionOrder[i];
        ASSERT_EQ(order.size(), 4u) << q.N.toStdString();
        ASSERT_NE(order, (std::vector<int>{1, 2, 3, 4}))
            << q.N.toStdString() << " was shown in its stored order";

        for (const QChar letter : q.R)
            ASSERT_TRUE(h.tap(QStringLiteral("option") + letter)) << q.N.toStdString();
        if (q.R.size() > 1)
            ASSERT_TRUE(h.tap(QStringLiteral("送出"))) << q.N.toStdString();
        ASSERT_TRUE(h.tap(QStringLiteral("解析"))) << q.N.toStdString();
        DisplayObject *text = h.find(QStringLiteral("explanationText"));
        ASSERT_TRUE(text) << q.N.toStdString();
        const QStringList lines = text->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        // The option lines, in the order they are shown, are (A) to (D), and the line of
        // each letter speaks of the option shown under that letter.
        QStringList optionLines;
        for (const QString &line : lines)
            if (line.size() > 2 && line.at(0) == QLatin1Char('(') && line.at(2) == ')')
                optionLines << line;
        ASSERT_EQ(optionLines.size(), 4) << text->text().toStdString();
        for (int p = 0; p < 4; ++p) {
            const QString letter = QStringLiteral("(%1)").arg(QChar(u'A' + char16_t(p)));
            const QString shown = recordOption(q, order[std::size_t(p)]);
            EXPECT_TRUE(optionLines[p].startsWith(letter)) << optionLines[p].toStdString();
            EXPECT_TRUE(optionLines[p].contains(shown))
                << q.N.toStdString() << ": line " << optionLines[p].toStdString()
                << " does not speak of " << shown.toStdString();
            EXPECT_EQ(optionLines[p].count(QLatin1Char('(')), 1) << optionLines[p].toStdString();
        }

        // Scroll the explanation into view for the picture.
        h.drag({160, 430}, {160, 385}, 10, 600);
        h.advance(600);
        QString orderName;
        for (const int index : order)
            orderName += QChar(u'A' + char16_t(index - 1));
        const QString path =
            h.screenshot(QStringLiteral("bankExplanation_%1_%2_%3").arg(tag, q.N, orderName));
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        if (i + 1 < set.size()) {
            if (profile == Profile::Win)
                h.drag({250, 300}, {150, 300}, 10, 200);
            else
                ASSERT_TRUE(h.tap(QStringLiteral("下一題")));
            h.advance(300);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, BankExplanations,
                         ::testing::Values(std::make_tuple(Profile::Android, false),
                                           std::make_tuple(Profile::Win, true)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == Profile::Win
                                                    ? "desktop_dark"
                                                    : "phone_light");
                         });

} // namespace
