// The fixture banks under tests/content/fixtures: a base set that passes the bank check and
// one folder per kind of fault that overlays it. Shared by the tests of the check and of the
// makers' bank tool, so that both are held to the same faults.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>
#include <string>
#include <vector>

namespace bankfixtures {

inline QString root()
{
    // The macro has to expand to a string literal, as it is joined to the suffix at compile time.
    // The path does not depend on the directory the tests are started from.
    return QStringLiteral(VASTELO_SOURCE_DIR "/tests/content/fixtures");
}

// One row of the fault table. For instance, the "bad_se" row is met when some fault has the rule
// "se-range" and its message holds both "common2.json: question 90006_2" and "SE must be". The
// rows are filled by position, so the order of these fields matters.
struct FixtureFault {
    // Serves as a path component and also as a test name, so it should hold only letters, digits
    // and underscores. It must not be null, since the helpers below read its first character.
    const char *fixture;  // folder under faults/ ("" = the base set, with `minimum` below)
    // It is 1 in each row except the last, where 3 makes a base chapter of 2 questions fall short.
    int minimum;          // questions per chapter required
    // Compared for equality, so renaming a rule in the check means changing its rows here.
    const char *rule;     // the fault's stable name
    // Plain substrings, case-sensitive and in any order.
    QStringList expected; // texts that its message must all contain: file, question, problem
};

// Shown in the test list instead of the bytes of the parameter.
inline void PrintTo(const FixtureFault &fault, std::ostream *out)
{
    // GoogleTest finds this function by argument-dependent lookup, so it has to stay in the
    // namespace of FixtureFault. The test is on the first character, which is the terminator for
    // "".
    if (*fault.fixture)
        *out << fault.fixture;
    else
        *out << "base set, " << fault.minimum << " questions per chapter required";
}

// GoogleTest needs names that are unique and not empty, so the base-set row gets a fixed one. A
// second row with an empty fixture name would clash with it.
inline std::string fixtureName(const FixtureFault &fault)
{
    return *fault.fixture ? fault.fixture : "too_few_questions";
}

// The table is built on the first call and shared by all callers, so the returned reference stays
// valid until the program ends. A new row needs a folder of the same name under faults/.
inline const std::vector<FixtureFault> &fixtureFaults()
{
    // Several rows may share a rule: "explanation-option-lines" has three, told apart by their
    // texts alone. Figures inside the texts depend on the fixture contents. Four options have 24
    // orders, hence "12 of 24", and 7 of 12 is 58%, above the limit of 35%. Editing such a fixture
    // means working its figures out again.
    static const std::vector<FixtureFault> faults = {
        {"broken_json", 1, "json-syntax", {"common1.json", "not valid JSON at line 2"}},
        {"record_not_object", 1, "record-not-object", {"07700.json", "record 2 is not an object"}},
        {"duplicate_n",
         1,
         "duplicate-n",
         {"07700.json: question 07700_2_2 (record 5)", "used already", "record 4"}},
        {"answer_missing_option",
         1,
         "r-unknown-option",
         {"common2.json: question 90006_2", "R \"E\" names option E"}},
        {"answer_empty_option",
         1,
         "r-empty-option",
         {"catering4y1_105.json: question 2", "option D, which has neither"}},
        {"no_answer_key",
         1,
         "no-answer-key",
         {"07700.json: question 07700_1_2", "no written answer"}},
        {"unknown_chapter",
         1,
         "z-not-in-table",
         {"07700.json: question 07700_9_1", "Z \"07700_9\" is no chapter"}},
        {"empty_chapter",
         1,
         "chapter-empty",
         {"level0ccc.json: row 5 (P \"07700_3\"", "has no questions"}},
        {"missing_picture",
         1,
         "picture-missing",
         {"common1.json: question 90010_1_1", "dataImage/90010_1_9.png, which does not exist"}},
        {"first_row",
         1,
         "table-first-row",
         {"level0ccc.json: row 1 (P \"90006\"", "the first row must be"}},
        {"split_book",
         1,
         "table-book-split",
         {"level0ccc.json: row 6 (P \"90010_1\"", "not together"}},
        {"bad_se", 1, "se-range", {"common2.json: question 90006_2", "SE must be"}},
        {"option_gap",
         1,
         "option-gap",
         {"07700.json: question 07700_1_2", "option F follows a missing option"}},
        {"unknown_field",
         1,
         "record-unknown-field",
         {"07700.json: question 07700_2_1", "unknown field \"r\""}},
        {"bad_n",
         1,
         "n-form",
         {"common2.json: question 90006-2", "N must be the chapter code 90006"}},
        {"empty_c_new_book",
         1,
         "table-empty-c-new-book",
         {"level0ccc.json: row 7 (P \"catering4y1_105\"", "empty C"}},
        {"common_bank_chapter",
         1,
         "z-common-bank",
         {"common2.json: question 90010_1_3", "not a chapter of this common bank"}},
        {"notation_in_explanation",
         1,
         "notation-as-typed",
         {"common2.json: question 90006_2", "Link uses ^ or & notation"}},
        {"link_bad_option",
         1,
         "link-unknown-option",
         {"common1.json: question 90010_1_1", "names option (E)"}},
        {"orphan_picture",
         1,
         "picture-no-owner",
         {"dataImage/90006_9.png", "belongs to no question"}},
        {"explanation_lower_case",
         1,
         "picture-explanation-name",
         {"dataImage/90010_1_1_DDD.png", "_DDD.PNG"}},
        {"option_picture_no_option",
         1,
         "picture-no-option",
         {"dataImage/07700_1_2_E.png", "has no option E"}},
        {"shared_file_missing",
         1,
         "shared-file-missing",
         {"sameImage.json: entry \"90006_1\"", "90006_7.PNG"}},
        {"unreadable_picture",
         1,
         "picture-unreadable",
         {"dataImage/90006_2_Q.png", "cannot be read"}},
        {"explanation_two_letters",
         1,
         "explanation-option-lines",
         {"07700.json: question 07700_1_2", "garbles under shuffled options",
          "line 3 names 2 options"}},
        {"explanation_letter_in_sentence",
         1,
         "explanation-option-lines",
         {"07700.json: question 07700_2_3", "line 1 names (A) after other text"}},
        {"explanation_remark_between",
         1,
         "explanation-option-lines",
         {"07700.json: question 07700_1_2", "out of place in 12 of 24 option orders"}},
        {"empty_option",
         1,
         "option-empty",
         {"catering4y1_105.json: question 2", "option C is empty and has no picture"}},
        {"entrance_multi_answer",
         1,
         "entrance-multi-answer",
         {"catering4y1_105.json: question 2", "R \"BD\" names several options"}},
        {"answer_spread",
         1,
         "answer-letter-spread",
         {"07700.json: the answer is A in 12 of 12 single-answer questions (100%)",
          "more than 40%"}},
        {"longest_right",
         1,
         "longest-option-right",
         {"07700.json: the right option is the one longest option in 7 of 12",
          "(58%), more than 35%"}},
        {"",
         3,
         "chapter-too-few",
         {"level0ccc.json: row 3 (P \"07700_1\"", "has 2 questions, fewer than 3"}},
    };
    return faults;
}

// Whether `message` holds every expected text of `fault`.
inline bool matches(const FixtureFault &fault, const QString &message)
{
    // Stops at the first text that is missing. A row with no expected texts would accept any
    // message, leaving only the rule to compare.
    for (const QString &part : fault.expected)
        if (!message.contains(part))
            return false;
    return true;
}

} // namespace bankfixtures
