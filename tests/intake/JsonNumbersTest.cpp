/*
 * Runs a table of JSON texts through the check that refuses numbers with too many digits for
 * JUCE's parser.
 */
#include "intake/JsonNumbers.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{

TEST (JsonNumbers, OverLongNumbersAreFoundOutsideStringsOnly)
{
    struct Case { const char* text; bool fits; };
    // The count of digits decides, not the value: 1e+00001 is just 10 and is still refused. An
    // escaped quote must not end the string.
    const Case cases[] = {
        { R"({"a": 123456789012345678, "b": -1.5e308, "c": 1E-300})", true },
        { R"({"v": 1111111111111111111})", false },              // 19 digits: past int64 in JUCE's parser
        { R"({"v": 1.5e99999})", false },
        { R"({"v": 1e+00001})", false },
        { R"({"v": 0.1234567890123456789})", false },             // a long fraction is refused too
        { R"({"text": "1111111111111111111111 and 1e99999"})", true },
        { R"({"escaped": "\"11111111111111111111"})", true },
        { "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (jsonNumbersFit (c.text), c.fits) << c.text;
}

} // namespace
} // namespace corandel
