// Quizzes kept in memory: valid under one commit stamp only, so that no server ever hands out
// a quiz that was replaced, by itself or by another server on the same database.

#include "engine_test.h"
#include "owner_token.h"
#include "quiz_cache.h"
#include "store.h"

#include <gtest/gtest.h>

namespace vastelo::server::testing {
namespace {

TEST(QuizCacheTest, EntriesHoldUnderTheirStampOnly)
{
    QuizCache cache(100);
    cache.put(2, "s1", "two");
    ASSERT_NE(cache.get(2, "s1"), nullptr);
    EXPECT_EQ(*cache.get(2, "s1"), "two");
    EXPECT_EQ(cache.get(3, "s1"), nullptr);

    // A new stamp empties the cache.
    EXPECT_EQ(cache.get(2, "s2"), nullptr);
    // A read that began under an older stamp is not kept beside entries of the current one.
    cache.put(3, "s2", "three");
    cache.put(4, "s1", "four, read before the last commit");
    ASSERT_NE(cache.get(3, "s2"), nullptr);
    EXPECT_EQ(*cache.get(3, "s2"), "three");
    EXPECT_EQ(cache.get(4, "s2"), nullptr);

    // The cache holds no more than its bytes ("three" holds 5 of them).
    cache.put(6, "s2", std::string(95, 'x'));
    cache.put(7, "s2", std::string(1, 'y'));
    EXPECT_NE(cache.get(6, "s2"), nullptr);
    EXPECT_EQ(cache.get(7, "s2"), nullptr);
    // An entry is never replaced under the same stamp: one stamp, one content.
    cache.put(3, "s2", "other");
    EXPECT_EQ(*cache.get(3, "s2"), "three");
}

TEST(QuizCacheTest, TheSqliteStampChangesWithEveryCommitOfAnyConnection)
{
    TempDir dir;
    const std::string database = "sqlite:" + dir.file("stamp.sqlite");
    auto mine = openStore(database, "", 2);
    auto other = openStore(database, "", 2); // as another server process would
    const auto before = mine->commitStamp();
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(mine->quiz(2), std::nullopt);
    EXPECT_EQ(mine->commitStamp(), before) << "a read commits nothing";

    const std::int64_t code = other->issueCode(sha256Hex("token"));
    const auto issued = mine->commitStamp();
    ASSERT_TRUE(issued.has_value());
    EXPECT_NE(issued, before);
    EXPECT_EQ(other->putQuiz(code, sha256Hex("token"), "[{}]"), PutResult::Stored);
    EXPECT_NE(mine->commitStamp(), issued);
    // A refused upload writes nothing.
    const auto stored = mine->commitStamp();
    EXPECT_EQ(other->putQuiz(code, sha256Hex("wrong"), "[]"), PutResult::WrongToken);
    EXPECT_EQ(mine->commitStamp(), stored);
}

class CacheCoherenceTest : public EngineTest {};

TEST_P(CacheCoherenceTest, AQuizReplacedThroughOneServerIsNeverServedOldByAnother)
{
    auto reader = startServer();
    auto writer = startServer();
    auto readerClient = reader->client();
    auto writerClient = writer->client();
    const IssuedCode code = shareQuiz(*writerClient, quizJson(3, 20, "", "v0"));
    for (int version = 1; version <= 20; ++version) {
        // Read twice, so that the second is answered from memory if anything is.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(downloadQuiz(*readerClient, code.code)->body,
                      quizJson(3, 20, "", "v" + std::to_string(version - 1)))
                << version;
        const std::string next = quizJson(3, 20, "", "v" + std::to_string(version));
        ASSERT_EQ(uploadQuiz(*writerClient, code.code + ".json", next, code.token)->status, 200);
    }
    EXPECT_EQ(downloadQuiz(*readerClient, code.code)->body, quizJson(3, 20, "", "v20"));
}

VASTELO_ON_BOTH_ENGINES(CacheCoherenceTest);

} // namespace
} // namespace vastelo::server::testing
