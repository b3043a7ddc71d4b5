/*
 * Holds the JSON reader to two standards: it must agree with JUCE's own writer and parser on good
 * text, and name a precise error on bad text. The tests hand a text and its limits to json::parse,
 * then look at the error, at the parsed value itself, or at that value converted to a juce::var.
 * Two kinds of failure are kept apart: a text that stops early still yields what was complete,
 * while one that breaks a limit yields nothing.
 */
#include "library/JsonReader.h"
#include "library/LibraryFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace corandel;

namespace
{

// Passes the length along with the pointer, so a text may hold NUL bytes and still reach the
// reader whole.
json::Parsed parsed (const std::string& text, json::Limits limits = libfiles::kJsonLimits)
{
    return json::parse (text.data(), text.size(), limits);
}

juce::String written (const juce::var& value)
{
    return juce::JSON::toString (value, false);
}

// Covers int, int64, double, bool, void, string, array and object values, with an empty array and
// an empty object among them. The int64 is 2 to the power 40, too large for 32 bits, and the
// letters take two, three and four bytes each in UTF-8. Each var takes a reference to the
// DynamicObject it is given, so nothing here is deleted by hand.
juce::var sample()
{
    auto* record = new juce::DynamicObject();
    record->setProperty ("int", 7);
    record->setProperty ("negative", -2147483647);
    record->setProperty ("int64", (juce::int64) 1 << 40);
    record->setProperty ("double", 0.125);
    record->setProperty ("tiny", 1.0e-300);
    record->setProperty ("bool", true);
    record->setProperty ("none", juce::var());
    record->setProperty ("escapes", "tab\tline\nbell\a\"quote\" back\\slash /");
    record->setProperty ("letters", juce::String (juce::CharPointer_UTF8 ("Dvo\xc5\x99\xc3\xa1k \xd0\x96 \xe6\x97\xa5 \xf0\x9f\x8e\xb5")));
    juce::Array<juce::var> items { 1, "two", juce::var (juce::Array<juce::var> {}), 4.5 };
    record->setProperty ("items", items);
    auto* root = new juce::DynamicObject();
    root->setProperty ("/Music/a.mp3", juce::var (record));
    root->setProperty ("/Music/b.mp3", juce::var (new juce::DynamicObject()));
    return juce::var (root);
}

// What JUCE's writer made reads back to the same value, written the same;
// characters beyond U+FFFF (which JUCE writes as two escapes) included.
TEST (JsonReader, ReadsWhatJucesWriterWritesBackToTheSameValue)
{
    for (bool oneLine : { false, true })
    {
        const auto text = juce::JSON::toString (sample(), oneLine);
        const auto result = json::parse (text, libfiles::kJsonLimits);
        ASSERT_TRUE (result.ok()) << result.error;
        // Compared as text because two juce::var objects are equal only when they refer to the
        // same object, which a parsed copy never does.
        EXPECT_EQ (juce::JSON::toString (result.value.toVar(), oneLine), text);
    }
}

// The scalar types JUCE's parser gives, which callers convert from.
TEST (JsonReader, NumbersTakeTheTypesJucesParserGives)
{
    struct Case { const char* text; const char* type; double value; };
    // The int64 cases start one past the largest int, but also at -2147483648, which would fit an
    // int. Too large an exponent gives infinity and too small a one gives 0, neither being an
    // error. The largest int64 has no exact double, but both sides of the comparison round to the
    // same one.
    const Case cases[] = {
        { "[1]", "int", 1 },
        { "[-2147483647]", "int", -2147483647.0 },
        { "[2147483648]", "int64", 2147483648.0 },
        { "[-2147483648]", "int64", -2147483648.0 },
        { "[9223372036854775807]", "int64", 9223372036854775807.0 },
        { "[1.5]", "double", 1.5 },
        { "[- 2e3]", "double", -2000 },
        { "[007]", "int", 7 },
        { "[1e999]", "double", HUGE_VAL },
        { "[1e-999]", "double", 0 },
    };
    for (const auto& c : cases)
    {
        const auto result = parsed (c.text);
        ASSERT_TRUE (result.ok()) << c.text << ": " << result.error;
        const auto v = result.value.toVar()[0];
        const auto ours = juce::JSON::parse (c.text)[0];
        const char* type = v.isInt() ? "int" : v.isInt64() ? "int64" : v.isDouble() ? "double" : "other";
        EXPECT_STREQ (type, c.type) << c.text;
        EXPECT_EQ ((double) v, c.value) << c.text;
        // Only the 21 characters of [9223372036854775807] exceed this bound; [-2147483648] has 13
        // and is still compared.
        if (std::string (c.text).size() < 20)   // longer digit runs overflow JUCE's own reader
            EXPECT_EQ (v.isInt(), ours.isInt()) << c.text;
    }
}

// As JUCE's reader: a repeated name keeps the last value, a trailing comma
// and single-quoted values are read.
TEST (JsonReader, RepeatedNamesKeepTheLastValue)
{
    const auto result = parsed (R"({"a": 1, "b": [2, 3,], "a": 'three',})");
    ASSERT_TRUE (result.ok()) << result.error;
    // The lookup on the parsed value and the converted var must both pick the last "a", and the
    // var must hold two properties, not three.
    EXPECT_EQ (result.value.property ("a").toString(), "three");
    EXPECT_EQ (result.value.toVar()["a"].toString(), "three");
    EXPECT_EQ (result.value.toVar().getDynamicObject()->getProperties().size(), 2);
    EXPECT_EQ (result.value.find ("b")->items()->size(), 2u);
    EXPECT_EQ (result.value.find ("c"), nullptr);
}

TEST (JsonReader, HostileTextsGetAClearError)
{
    // The text is a std::string rather than a pointer because one case carries a NUL in its
    // middle. Its length of 7 is given explicitly, as the constructor would otherwise stop at the
    // NUL.
    struct Case { std::string text; const char* error; };
    const Case cases[] = {
        { "", "the text is empty" },
        { "  \r\n", "the text is empty" },
        { "null", "expected '{' or '['" },
        { "{} {}", "text after the end of the value" },
        { "[1] x", "text after the end of the value" },
        { std::string (100000, '['), "containers nested too deep" },
        { "[99999999999999999999]", "number out of range" },
        { "[" + std::string (5000, '9') + "]", "number out of range" },
        { "[1x]", "syntax error in number" },
        { "[\"\xff\"]", "ill-formed UTF-8" },
        { "[\"\xc0\xaf\"]", "ill-formed UTF-8" },             // an overlong '/'
        { "[\"\xed\xa0\x80\"]", "ill-formed UTF-8" },         // a surrogate
        { "[\"\xf4\x90\x80\x80\"]", "ill-formed UTF-8" },     // beyond U+10FFFF
        { "[\"\xe6\x97\"]", "ill-formed UTF-8" },             // cut short
        { "[\"\xe6", "ill-formed UTF-8" },
        { std::string ("[\"a\0b\"]", 7), "NUL in a string" },
        { "[\"\\u0000\"]", "NUL in a string" },
        { "[\"\\u12\"]", "syntax error in a \\u escape" },
        { "[\"\\u12", "the text ends inside a \\u escape" },
        { "[\"abc", "the text ends inside a string" },
        { "{\"\": 1}", "an empty property name" },
        { "{'a': 1}", "expected a property name in double quotes" },
        { "{\"a\" 1}", "expected ':'" },
        { "{\"a\": 1 \"b\": 2}", "expected ',' or '}'" },
        { "[1 2]", "expected ',' or ']'" },
        { "[tru]", "syntax error" },
        { "[", "the text ends where a value should be" },
        { "{\"a\": {", "the text ends inside an object" },
    };
    for (const auto& c : cases)
    {
        const auto result = parsed (c.text);
        // Only the first 40 characters are printed, as one case is 100000 characters long.
        EXPECT_FALSE (result.ok()) << c.text.substr (0, 40);
        // Only the ending is compared, because the message begins with the line and column.
        EXPECT_TRUE (result.error.endsWith (c.error)) << c.text.substr (0, 40) << " gave " << result.error;
    }

    // Lines and columns count from 1: the third line is two spaces and then the '@', so the error
    // is at column 3.
    EXPECT_EQ (parsed ("[1,\n 2,\n  @]").error, "line 3, column 3: syntax error");
}

TEST (JsonReader, GiantStringsAndSurrogateEscapesAreRead)
{
    // 16 << 20 is 16777216 characters in a single string.
    const std::string giant (16 << 20, 'x');
    const auto big = parsed ("[\"" + giant + "\"]");
    ASSERT_TRUE (big.ok()) << big.error;
    EXPECT_EQ (big.value.items()->front().toVar().toString().length(), (int) giant.size());

    // The raw literal leaves the escapes for the reader to decode. The four strings are a full
    // pair, a first half at the end of the string, a second half with no first, and a first half
    // followed by an ordinary escape, which must still be read as its own letter.
    const auto pair = parsed (R"(["\ud83c\udfb5", "\ud83c", "\udfb5x", "\ud83c\u0041"])");
    ASSERT_TRUE (pair.ok()) << pair.error;
    const auto v = pair.value.toVar();
    EXPECT_EQ (v[0].toString(), juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5")));
    EXPECT_EQ (v[1].toString(), juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd")));   // a lone half reads as U+FFFD
    EXPECT_EQ (v[2].toString(), juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbdx")));
    // The literal is split because 'A' is a hex digit and would otherwise be taken into the escape
    // before it.
    EXPECT_EQ (v[3].toString(), juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd" "A")));
}

// Memory is bounded by a count of values, not only by the file's size.
TEST (JsonReader, AValueCountOverTheLimitIsRefusedWhole)
{
    // Builds 1000 empty arrays and a final 0 inside one outer array: 1002 values. A limit of 500
    // refuses the text, while a limit of exactly 1002 accepts it, so the limit itself is still
    // allowed.
    std::string many = "[";
    for (int i = 0; i < 1000; ++i)
        many += "[],";
    many += "0]";
    const auto result = parsed (many, { 8, 500 });
    EXPECT_TRUE (result.error.endsWith ("too many values")) << result.error;
    EXPECT_FALSE (result.value.isArray());
    EXPECT_TRUE (parsed (many, { 8, 1002 }).ok());

    // The object was opened before the nesting went too far, yet it is dropped as well.
    const auto deep = parsed ("{\"tracks\": " + std::string (200, '[') + "}");
    EXPECT_FALSE (deep.value.isObject()) << "a refused text keeps nothing";
}

// A text cut anywhere keeps every value completed before the cut, and
// never anything the cut text did not hold.
TEST (JsonReader, ACutTextKeepsWhatWasCompleteBeforeTheCut)
{
    const auto whole = juce::JSON::toString (sample(), false).toStdString();
    // The root's closing brace comes last, so every shorter prefix, the empty one included, must
    // report an error.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        const auto result = parsed (whole.substr (0, cut));
        EXPECT_FALSE (result.ok()) << cut;
    }

    // The text stops inside the second mood. The containers still open, "/b" and "moods", are kept
    // with what they hold so far, but the half-read "DE" is not added, which leaves one item.
    const auto result = parsed (R"({"/a": {"colour": 1}, "/b": {"moods": ["DARK", "DE)");
    EXPECT_TRUE (result.error.endsWith ("the text ends inside a string")) << result.error;
    ASSERT_TRUE (result.value.isObject());
    EXPECT_EQ ((int) result.value.find ("/a")->property ("colour"), 1);
    const auto* moods = result.value.find ("/b")->find ("moods");
    ASSERT_NE (moods, nullptr);
    ASSERT_EQ (moods->items()->size(), 1u);
    EXPECT_EQ (moods->items()->front().toVar().toString(), "DARK");
}

} // namespace
