/*
 * Checks three pure functions on single lines, with no catalogue behind them. classifyLine gives a
 * pack number or a LineCode, normaliseLine strips a raw line to what classification reads, and
 * letterDistance tells how far two lines differ in their letters. The first two run from tables
 * through parameterised tests, where each row is a test of its own. The classification rows are
 * written in normalised form, since a leading space alone can change the answer.
 */
#include "catalogue/intake.h"

#include <gtest/gtest.h>

#include <string>

using namespace packhound;

namespace {

// The result shares one int between pack numbers and line codes. Zero is a real pack number ("#0
// test" gives 0), so it can't be used to mean "no offer".
struct ClassifyCase {
    std::string line;
    int expected;
};

// Adds nothing to the base class; it gives the tables below a suite name to attach to.
class ClassifyLine : public ::testing::TestWithParam<ClassifyCase> {};

// The line is repeated in the message because the rows have no names of their own.
TEST_P(ClassifyLine, GivesKindOrPackNumber) {
    EXPECT_EQ(classifyLine(GetParam().line), GetParam().expected) << "line: «" << GetParam().line << "»";
}

// Several rows differ by one feature. "1. 4.7gb image.iso" has only the 50 points of its early
// digit, since "gb" earns nothing, and 50 is too few; "1. 120 gets [700mb] film.avi" adds points
// for "gets" and "mb" and passes. " ** 24 packs **" is no header because of the space in front of
// the stars.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ClassifyLine,
    ::testing::Values(ClassifyCase{"#1 12x [1.2M] some.file.zip", 1}, ClassifyCase{"#12 3 gets 700MB movie.avi", 12},
                      ClassifyCase{"(5) 2x 350kb readme.txt", 5}, ClassifyCase{"[7] 4x 12.0MB tool.zip", 7},
                      ClassifyCase{"1. 120 gets [700mb] film.avi", 1}, ClassifyCase{"1. 4.7gb image.iso", LineCode::NotOffer},
                      ClassifyCase{"#0 test", 0}, ClassifyCase{"#12345 big.iso", LineCode::Note},
                      ClassifyCase{"#new today", LineCode::Note},
                      ClassifyCase{"** 24 packs ** 2 of 3 slots open, Min: 5.0KB/s", LineCode::Header},
                      ClassifyCase{"[CDCC] 5 packs, 1 of 2 slots open", LineCode::Header},
                      ClassifyCase{"XDCC server: 20 packs offered", LineCode::Header},
                      ClassifyCase{" ** 24 packs **", LineCode::NotOffer},
                      ClassifyCase{"Total Offered: 1.2 GB Total Transferred: 3.4 GB", LineCode::Summary},
                      ClassifyCase{"^- requested 12 times", LineCode::Note}, ClassifyCase{"*^* my list *^*", LineCode::Note},
                      ClassifyCase{"-= welcome =-", LineCode::Note}, ClassifyCase{"hello everyone", LineCode::NotOffer},
                      ClassifyCase{"see you at 12:30", LineCode::NotOffer}, ClassifyCase{"", LineCode::NotOffer}));

// Boundaries of the rules around the worked examples: where a score, a position or a keyword just
// makes it or just misses.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ClassifyLine,
    ::testing::Values(
        ClassifyCase{"^", LineCode::Note},                          // one character, caret first
        ClassifyCase{"x", LineCode::NotOffer},                      // one character, nothing else
        ClassifyCase{"^ 2 of 3 slots open", LineCode::Note},        // note marks win over header words
        ClassifyCase{"-=#1 5x [1M] a.zip", LineCode::Note},         // "-=" at the start
        ClassifyCase{"x-=#1", LineCode::NotOffer},                  // "-=" elsewhere is nothing
        ClassifyCase{"Bandwidth MinSpeed 5kb", LineCode::Header},   // keyword inside the line
        ClassifyCase{"TOTAL OFFERED 5", LineCode::Summary},         // upper case folds
        ClassifyCase{"#9999 x", 9999},                              // four digits: the largest number
        ClassifyCase{"#0007 x", 7},                                 // leading zeros
        ClassifyCase{"abcd5 gets", 5},                              // digit at position 4, 50 + 25 = 75
        ClassifyCase{"abcde5 gets mb", LineCode::NotOffer},         // digit at position 5 is too late
        ClassifyCase{"#abcd", LineCode::Note},                      // 75 from "#" alone, no digit
        ClassifyCase{"[x] mb gets", LineCode::NotOffer},            // "[" counts only with a digit
        ClassifyCase{"(1) x", 1},                                   // 50 + 25 for the bracket
        ClassifyCase{"1 numbers", 1},                               // "mb" inside "numbers": 25 + 50
        ClassifyCase{"12 targets", 12},                             // "gets" inside "targets"
        ClassifyCase{"mbkb gets", LineCode::NotOffer},              // "mb" and "kb" earn 25 once: 50
        ClassifyCase{"#1\xe9 x", 1},                                // bytes above 127 end the digit run
        ClassifyCase{"#\x31\x32\x33\x34\x35", LineCode::Note}));    // five digits

} // namespace

namespace {

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits only.
struct NormaliseCase {
    const char* name;
    std::string raw;
    std::string expected;
};

class NormaliseLine : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseLine, KeepsPrintableBytesAndMeaningfulSpaces) {
    EXPECT_EQ(normaliseLine(GetParam().raw), GetParam().expected);
}

// The raw byte just before a space decides whether it stays. After a printable byte or a control
// code such as \x02 it does, so "a \x02 b" keeps two spaces; after another space, a tab or a byte
// above 127, or at the start of the line, it goes. The colour code row is written as two literals
// because a hex escape takes in all hex digits that follow, and "\x0304" would be read as one
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseLine,
    ::testing::Values(NormaliseCase{"Plain", "#1 5x a.zip", "#1 5x a.zip"},
                      NormaliseCase{"LeadingSpacesGo", "   #1 a", "#1 a"},
                      NormaliseCase{"RunsShrinkToOne", "a    b", "a b"},
                      NormaliseCase{"TrailingSpaceStays", "a  ", "a "},
                      NormaliseCase{"TabVanishesWithoutSpace", "a\tb", "ab"},
                      NormaliseCase{"SpaceAfterTabDropped", "a\t b", "ab"},
                      NormaliseCase{"SpaceAfterControlCodeStays", "a \x02 b", "a  b"},
                      NormaliseCase{"ColourCodeAtStartLeavesSpace", "\x03" "04 red", "04 red"},
                      NormaliseCase{"ControlThenSpaceAtStart", "\x02 x", " x"},
                      NormaliseCase{"HighBytesDropped", "caf\xe9!", "caf!"},
                      NormaliseCase{"SpaceAfterHighByteDropped", "\xe9 a", "a"},
                      NormaliseCase{"DeleteByteKept", "a\x7f b", "a\x7f b"},
                      NormaliseCase{"LineEndsDropped", "a\r\n", "a"},
                      NormaliseCase{"TwoControlCodes", "\x02\x03", ""},
                      NormaliseCase{"Empty", "", ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Letters are counted per line and the differences of the counts added up. "first file" against
// "last file" differs by one each in f, i, r, l and a, which makes 5; "abc" against "abd" gives 2,
// one for c and one for d. Digits don't count, so a changed number of gets leaves the distance at
// 0.
TEST(LetterDistance, CountsLetterDifferencesIgnoringOrderCaseAndOtherCharacters) {
    struct Case {
        std::string a, b;
        int expected;
    } cases[] = {
        {"see you", "you see", 0},
        {"^- the first file", "^- the last file", 5},
        {"#1 5x [1.1M] a.zip", "#1 6x [1.1M] a.zip", 0},
        {"ABC", "abc", 0},
        {"abc", "abd", 2},
        {"", "abc", 3},
        {"a\xe9 b", "ab", 0},
        {"aaaa", "a", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(letterDistance(c.a, c.b), c.expected) << c.a << " / " << c.b;
        // The order of the arguments must not matter, so each pair is also measured the other way
        // round.
        EXPECT_EQ(letterDistance(c.b, c.a), c.expected) << "symmetry: " << c.b << " / " << c.a;
    }
}

} // namespace
