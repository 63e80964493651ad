// Whatever a user types or a caller hands over, the parsers answer with a value
// or a refusal: random and mutated inputs (fixed seed), run under the sanitizers.
#include "runtime/expr.h"
#include "runtime/picture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace vel::rt;

namespace {
// Applies one to four random edits to its own copy of s: insert a character, erase one or
// overwrite one. Using % on the engine's output, instead of a library distribution, keeps the
// sequence the same with every standard library.
std::string mutate(std::string s, std::mt19937& rng) {
    static const std::string alphabet = "()'\"=<>~!&+-*/., :ANDORNOTUPPERSUB0123456789aZ_\t\xE9";
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        // The position may equal the size, which is valid for an insert at the end but not for the
        // other two edits; hence their checks. An empty string takes position 0.
        const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 3) {
        case 0:
            s.insert(at, 1, alphabet[rng() % alphabet.size()]);
            break;
        case 1:
            if (at < s.size()) s.erase(at, 1);
            break;
        default:
            // Any byte may result, including zero and values above 127.
            if (at < s.size()) s[at] = static_cast<char>(rng() % 256);
        }
    }
    return s;
}
} // namespace

TEST(Robustness, ExpressionsNeverCrash) {
    Bindings names;
    int32_t n = 5;
    // Exactly ten bytes padded with blanks and no terminating zero, so a read past the bound
    // length shows up under the sanitizers.
    char text[10] = {'a', 'b', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    names.bindField("X:N", FieldType::Long, &n, 4);
    names.bindField("X:T", FieldType::Text, text, 10);
    const std::string seeds[] = {"X:N >= 1 AND X:N <= 9", "UPPER(X:T) = 'AB'",
                                 "SUB(X:T, 1, 2) & 'c' <> \"abc\"", "NOT (X:N = 5) OR -X:N < 0"};
    std::mt19937 rng(1234);
    int ok = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string t = mutate(seeds[i % 4], rng);
        const Expression e = Expression::compile(t, names);
        if (e.ok()) {
            ++ok;
            e.evaluate();
        } else {
            EXPECT_FALSE(e.error().empty());
        }
    }
    // Without this floor the test could pass with every input refused and evaluate never run.
    EXPECT_GT(ok, 100) << "the mutations keep some expressions valid";
}

TEST(Robustness, PicturesNeverCrash) {
    std::mt19937 rng(99);
    const char* pictures[] = {"D1", "D3", "D4B", "T1", "T3B", "T4", "N2", "n-13", "s10"};
    const std::string seeds[] = {"Jan 31,2026", "1/31/2026", "08:00AM", "12:30 pm", "-123", "abc"};
    for (int i = 0; i < 20000; ++i) {
        const auto p = Picture::parse(pictures[i % 9]);
        ASSERT_TRUE(p);
        const std::string in = mutate(seeds[i % 6], rng);
        // The explicit length carries zero bytes through, where a plain C string would end at the
        // first one.
        const auto v = p->parseValue(QString::fromLatin1(in.data(), qsizetype(in.size())));
        if (v && p->kind() != Picture::Kind::Text) p->format(*v);
        // The cast to 32 bits makes half the values negative: 4294967295 becomes -1.
        p->format(static_cast<int64_t>(static_cast<int32_t>(rng())));
        p->parseText(QString::fromLatin1(in.data(), qsizetype(in.size())));
    }
    // Here the picture itself is damaged, so parse may refuse it; the result is not used.
    for (int i = 0; i < 2000; ++i)
        Picture::parse(mutate("@n-13B", rng));
}
