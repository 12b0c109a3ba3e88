/*
 * Checks Status, a stack of error entries with attached texts: text lookups start at the newest
 * entry, and whole stacks can be copied and reported.
 */
#include "base/status.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(Status, EntriesNewestFirst) {
    Status st;
    std::ostringstream ok;
    st.report(ok);
    EXPECT_EQ(ok.str(), "OK\n");
    st.set(5, 53);
    st.setText(kStFile, "/a.icc");
    st.set(1, 2);
    st.setText(kStFile, "/b.icc");
    EXPECT_STREQ(st.findText(kStFile), "/b.icc");
    EXPECT_EQ(st.findText(kStHost), nullptr);
    // A null text removes that of the newest entry, so the lookup falls through to the older one.
    st.setText(kStFile, nullptr);
    EXPECT_STREQ(st.findText(kStFile), "/a.icc");
    st.pop();
    EXPECT_EQ(st.newest()->number, 53);
    // Type 0 with number 0 drops all entries instead of adding one.
    st.set(0, 0);
    EXPECT_TRUE(st.empty());
}

TEST(Status, CopiesAndReports) {
    Status a, b;
    Object caller;
    a.set(5, 58, &caller);
    a.setText(kStText, "short read");
    b.set(1, 13);
    // Copying puts the entries on top of those already there, but an empty source, as below,
    // clears the target.
    b.copyFrom(a);
    ASSERT_EQ(b.count(), 2u);
    EXPECT_EQ(b.newest()->number, 58);
    EXPECT_STREQ(b.findText(kStVersion), "00.001");
    std::ostringstream out;
    b.report(out);
    const std::string r = out.str();
    EXPECT_NE(r.find("error type     : 5\nerror number   : 58\ncalling Object : 0x"),
              std::string::npos);
    EXPECT_NE(r.find("\nversion   : 00.001\ntext      : short read\n"), std::string::npos);
    EXPECT_NE(r.find("error number   : 13\n"), std::string::npos);
    Status empty;
    b.copyFrom(empty);
    EXPECT_TRUE(b.empty());
    EXPECT_STREQ(b.version(), "v01.00 230298 Status");
    int size = 0;
    EXPECT_EQ(b.classSize(size), 12);
}
