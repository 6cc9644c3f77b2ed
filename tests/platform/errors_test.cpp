/*
 * Checks the texts errors are made of: how formatMessage() puts arguments into a pattern, and how
 * ParseError joins source, place and reason.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

TEST(FormatMessage, FillsPlacesInOrder) {
    struct Case {
        const char* pattern;
        std::initializer_list<std::string> args;
        const char* expected;
    };
    // Both %d and %s take the next argument as text. A place without an argument becomes empty,
    // and a lone % at the end stays.
    const Case cases[] = {
        {"List index out of bounds (%d)", {"7"}, "List index out of bounds (7)"},
        {"Atom %d does not belong to the bond %d.", {"5", "1"}, "Atom 5 does not belong to the bond 1."},
        {"100%% of %s", {"x"}, "100% of x"},
        {"missing %d", {}, "missing "},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::formatMessage(c.pattern, c.args), c.expected);
}

TEST(ParseError, NamesTheSourceAndThePlace) {
    const platform::ParseError e("ethanol.mol", platform::ParseError::Unit::Line, 4, "counts line too short");
    EXPECT_STREQ(e.what(), "ethanol.mol, line 4: counts line too short");
    // Handlers written for EInOutError must also catch a ParseError.
    const platform::EInOutError& asIoError = e;  // data-format errors are input/output errors
    EXPECT_EQ(&asIoError, &e);
}
