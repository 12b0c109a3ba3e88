/*
 * Throws the derived exception, catches it through its base class and reads every field back, then
 * copies it. A second test streams exceptions to a wide stream and compares the whole trace line,
 * which holds type name, function, number in brackets and text.
 */
#include "base/t_exception.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(TException, CarriesItsFieldsThroughCopiesAndThrows) {
    const char* function = "JTHandler::UpdateJT";
    try {
        throw IVException(IVException::USER_MESSAGE, "X", function, 337,
                          "IVException::USER_MESSAGE");
    } catch (const TException& e) {
        EXPECT_STREQ(e.what(), "X");
        EXPECT_STREQ(e.getText(), "X");
        EXPECT_EQ(e.line(), 337);
        EXPECT_EQ(e.function(), function); // the literal itself, not a copy
        EXPECT_STREQ(e.typeName(), "IVException");
        const auto* iv = dynamic_cast<const IVException*>(&e);
        ASSERT_NE(iv, nullptr);
        EXPECT_EQ(iv->kind(), IVException::USER_MESSAGE);
        IVException copy(*iv);
        EXPECT_EQ(copy.kind(), IVException::USER_MESSAGE);
        EXPECT_EQ(copy.function(), function);
    }
}

TEST(TException, WritesOneTraceLine) {
    struct Case {
        // Held by value, so the IVException row is sliced to its base. Its line still has to begin
        // with IVException, so the type name must travel as data in the base.
        TException e;
        // The narrow text is read as UTF-8: bytes C3 B6 come out as U+00F6. Its literal is split
        // before the e because a hex escape would take that letter as one more digit.
        const wchar_t* line;
    } cases[] = {
        {IVException(IVException::UNKNOWN, "X", "JTHandler::UpdateJT", 337),
         L"IVException in JTHandler::UpdateJT(337): X\n"},
        {TException("", "Imposer::run", 12, "TException"), L"TException in Imposer::run(12): \n"},
        {TException("Gr\xc3\xb6\xc3\x9f"
                    "e",
                    "f", 1, "TException"),
         L"TException in f(1): Gr\u00f6\u00dfe\n"},
    };
    for (const Case& c : cases) {
        std::wostringstream out;
        out << c.e;
        EXPECT_EQ(out.str(), c.line);
    }
}
