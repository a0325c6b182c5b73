// containsText() must answer exactly as QString::contains() does.

#include "lib/textSearch.h"

#include <QString>
#include <gtest/gtest.h>

using namespace vastelo;

TEST(ContainsText, AnswersAsQStringContains)
{
    const struct {
        const char16_t *text, *part;
        bool holds;
    } cases[] = {
        {u"", u"", true},
        {u"abc", u"", true},
        {u"", u"a", false},
        {u"承上題", u"承上題", true},
        {u"承上", u"承上題", false},        // the text ends inside the part
        {u"見承上題說明", u"承上題", true}, // in the middle
        {u"本題刪題", u"本題刪題", true},
        {u"本題本題刪題", u"本題刪題", true}, // the first character again before the match
        {u"本本題刪", u"本題刪題", false},    // first characters, never the whole part
        {u"xxxxxa", u"a", true},              // one character, at the end
        {u"aaaa", u"aab", false},
        {u"Aab", u"aab", false},                // case counts
        {u"x\U0001F600y", u"\U0001F600", true}, // a character outside the first plane
        {u"x\U0001F600y", u"\U0001F601", false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text), part = QString::fromUtf16(c.part);
        EXPECT_EQ(containsText(text, part), c.holds)
            << text.toStdString() << " / " << part.toStdString();
        EXPECT_EQ(containsText(text, part), text.contains(part)) << text.toStdString();
    }
}
