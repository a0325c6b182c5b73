// Reading multipart/form-data uploads: the frame, the parts' names and file names.

#include "multipart.h"

#include <gtest/gtest.h>

namespace vastelo::server {
namespace {

// Feeds hand-built bodies to parseMultipart() and header values to headerParameter(). The content
// type here and the part() helper share the boundary XyZ, so a body is joined from parts and ended
// by its test with the closing delimiter. A good body gives the list of parts; a refused one gives
// no value and a reason in the error string.
constexpr const char *kType = "multipart/form-data; boundary=XyZ";

std::string part(const std::string &disposition, const std::string &content)
{
    return "--XyZ\r\nContent-Disposition: " + disposition +
           "\r\nContent-Type: application/json\r\n\r\n" + content + "\r\n";
}

TEST(MultipartTest, PartsAreReadWithTheirNamesAndContent)
{
    // Text before the first delimiter is ignored. The second part has an unquoted name, and a line
    // break in its content that must not be taken for the end of the part.
    const std::string body = "preamble\r\n" +
                             part("form-data; name=\"myfile\"; filename=\"42.json\"", "[{}]") +
                             part("form-data; name=other", "a\r\nb") + "--XyZ--\r\n";
    std::string error;
    const auto parts = parseMultipart(kType, body, error);
    ASSERT_TRUE(parts) << error;
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "myfile");
    EXPECT_EQ((*parts)[0].fileName, "42.json");
    EXPECT_EQ((*parts)[0].content, "[{}]");
    EXPECT_EQ((*parts)[1].name, "other");
    // A part without a file name reads as an empty string, not as an error.
    EXPECT_EQ((*parts)[1].fileName, "");
    EXPECT_EQ((*parts)[1].content, "a\r\nb");
}

TEST(MultipartTest, BrokenFramesAreRefused)
{
    const std::string good = part("form-data; name=\"myfile\"; filename=\"2.json\"", "[]");
    // Each row holds a label, the content type, the body and a piece of the expected reason.
    const std::vector<std::tuple<const char *, std::string, std::string, const char *>> rows = {
        {"not multipart", "application/json", good + "--XyZ--", "not multipart"},
        {"no boundary", "multipart/form-data", good + "--XyZ--", "not multipart"},
        {"other boundary", kType, "--Abc\r\n\r\n\r\n--Abc--", "without its boundary"},
        {"no closing delimiter", kType, good, "broken"},
        {"cut in the headers", kType, "--XyZ\r\nContent-Disposition: form-da", "broken"},
        {"no disposition", kType, "--XyZ\r\nContent-Type: a/b\r\n\r\nx\r\n--XyZ--",
         "without Content-Disposition"},
        {"nine parts", kType,
         [&] {
             // Nine parts are one more than the limit of 8, and each is well formed, so only their
             // number can be refused.
             std::string many;
             for (int i = 0; i < 9; ++i)
                 many += good;
             return many + "--XyZ--";
         }(),
         "more than 8 parts"},
    };
    for (const auto &[name, type, body, reason] : rows) {
        std::string error;
        EXPECT_FALSE(parseMultipart(type, body, error)) << name;
        // Checking the reason shows that the body was refused for the fault under test and not for
        // another one.
        EXPECT_NE(error.find(reason), std::string::npos) << name << ": " << error;
    }
}

TEST(MultipartTest, HeaderParameters)
{
    // Covers a quoted value with a space, a bare value ended by a semicolon, a parameter with no
    // space before it, and an empty value.
    const std::string value = R"(form-data; name="my file"; filename=a.json;x="")";
    EXPECT_EQ(headerParameter(value, "name"), "my file");
    EXPECT_EQ(headerParameter(value, "FILENAME"), "a.json");
    // A parameter that is present but empty differs from one that is absent or has an open quote,
    // which gives nullopt.
    EXPECT_EQ(headerParameter(value, "x"), "");
    EXPECT_EQ(headerParameter(value, "form-data"), std::nullopt);
    EXPECT_EQ(headerParameter("form-data; name=\"open", "name"), std::nullopt);
    EXPECT_EQ(headerParameter("multipart/form-data; boundary=----b1", "boundary"), "----b1");
}

} // namespace
} // namespace vastelo::server
