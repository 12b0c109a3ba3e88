/*
 * Checks FileStream together with Status, the list of error entries passed to its constructor and
 * its read, write and positioning calls. A failure adds an entry with a type, a number and the
 * name of the file, so a run of calls can be checked once at its end. A stream does not open while
 * its Status holds an entry, which is why tests clear the list or use another one after a failure
 * they expect. Files written by a stream are read back after it has closed.
 */
#include "base/file_stream.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

TEST(FileStream, OpensNothingWhenStatusHoldsAnEntry) {
    fptest::TempDir dir;
    Status st;
    st.set(5, 55);
    // This mode normally creates the file. With an entry already present, neither a file nor a
    // second entry may appear.
    FileStream f(st, (dir / "x").c_str(), kFomWb);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(st.count(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST(FileStream, MissingFileAndNewFilePermissions) {
    fptest::TempDir dir;
    Status st;
    FileStream missing(st, (dir / "missing").c_str(), kFomR);
    ASSERT_EQ(st.count(), 1u);
    // A missing file is reported as type 5, number 53, and its path is stored in the entry as text
    // that can be looked up.
    EXPECT_EQ(st.newest()->type, 5);
    EXPECT_EQ(st.newest()->number, 53);
    EXPECT_STREQ(st.findText(kStFile), (dir / "missing").c_str());
    // Without this the next stream would find the old entry and open nothing.
    st.clear();
    const mode_t old = umask(027);
    {
        FileStream created(st, (dir / "new.icc").c_str(), kFomWb);
        EXPECT_TRUE(st.empty());
    }
    umask(old);
    struct stat s;
    ASSERT_EQ(stat((dir / "new.icc").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0640u); // never 0777
}

TEST(FileStream, AcceptsBothSeparators) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "p.icc", "abcd");
    const std::string name = dir.path().string() + "\\p.icc";
    Status st;
    FileStream f(st, name.c_str(), kFomRb);
    ASSERT_TRUE(st.empty());
    int32_t v = 0;
    f.readInt32(st, v);
    EXPECT_TRUE(st.empty());
    EXPECT_EQ(f.name(), name); // messages show the name as given
    // The base name starts after the backslash, although the file was opened with that character
    // standing for a folder separator.
    EXPECT_EQ(f.getBaseName(FileStream::Extension::Dropped), "p");
}

TEST(FileStream, ExpandsEnvironmentVariables) {
    setenv("FP_TEST_DIR", "/some/where", 1);
    unsetenv("FP_TEST_UNSET");
    // A variable is expanded only at the start of the name, and an unset one counts as empty text.
    // A dollar sign further on is an ordinary character.
    EXPECT_EQ(FileStream::expandName("$FP_TEST_DIR/a.icc"), "/some/where/a.icc");
    EXPECT_EQ(FileStream::expandName("$FP_TEST_UNSET/a.icc"), "/a.icc");
    EXPECT_EQ(FileStream::expandName("plain/$X"), "plain/$X");
}

TEST(FileStream, WritesAndReadsTypedValues) {
    fptest::TempDir dir;
    const std::string name = (dir / "data.bin").string();
    Status st;
    {
        // The inner block closes the writer, so all bytes are in the file when it is read as raw
        // text.
        FileStream w(st, name.c_str(), kFomWb);
        w.writeInt32(st, -7);
        w.writeInt16(st, 0x1234);
        w.writeInt8(st, 9);
        w.writeFloat64(st, 2.5);
        w.writeCString(st, "name");
        int32_t arr[3] = {1, 2, 3};
        w.writeArray32(st, arr, 3);
        EXPECT_TRUE(st.empty());
    }
    std::string bytes = fptest::readFile(name);
    // The 5 bytes are "name" with its NUL, and the array takes 12 bytes for three values, with no
    // count in front. Nothing is padded: the 2-byte and 1-byte values lie next to each other, 32
    // bytes in all.
    ASSERT_EQ(bytes.size(), 4u + 2 + 1 + 8 + 5 + 12);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xF9\xFF\xFF\xFF", 4)); // little-endian
    FileStream r(st, name.c_str(), kFomRb);
    int32_t i32 = 0;
    int16_t i16 = 0;
    int8_t i8 = 0;
    double d = 0;
    char text[16];
    int32_t arr[3] = {};
    int64_t size = 0;
    // Asking for the size must not move the position, since the reads below start at the first
    // byte. They follow the order of the writes exactly, because the file holds no type marks.
    r.size(st, size);
    EXPECT_EQ(size, int64_t(bytes.size()));
    r.readInt32(st, i32);
    r.readInt16(st, i16);
    r.readInt8(st, i8);
    r.readFloat64(st, d);
    r.readCString(st, text, sizeof text);
    r.readArray32(st, arr, 3);
    EXPECT_TRUE(st.empty());
    EXPECT_EQ(i32, -7);
    EXPECT_EQ(i16, 0x1234);
    EXPECT_EQ(i8, 9);
    EXPECT_EQ(d, 2.5);
    EXPECT_STREQ(text, "name");
    EXPECT_EQ(arr[2], 3);
    int64_t pos = 0;
    EXPECT_EQ(r.tell(st, pos), int64_t(bytes.size()));
    // The values have used up the file, so this read finds no bytes and reports number 58.
    r.readInt32(st, i32); // at the end
    ASSERT_FALSE(st.empty());
    EXPECT_EQ(st.newest()->number, 58);
    EXPECT_STREQ(st.findText(kStFile), name.c_str());
}

TEST(FileStream, ReadsAreBoundedAndReported) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "two", "ab");
    fptest::writeFile(dir / "text", std::string(40, 'x') + '\0');
    Status st;
    FileStream two(st, (dir / "two").c_str(), kFomRb);
    // Two bytes cannot fill a 4-byte integer. The read fails as a whole with number 58 and does
    // not mix the bytes it found into the caller's value.
    int32_t v = 42;
    two.readLong(st, v);
    EXPECT_EQ(v, 42); // unchanged on failure
    EXPECT_EQ(st.newest()->number, 58);
    st.clear();
    FileStream text(st, (dir / "text").c_str(), kFomRb);
    char small[8];
    // Of the 40 characters, 7 and a NUL fit into the buffer. The shortened text is usable, and
    // entry 56 is what tells the caller that it was cut.
    text.readCString(st, small, sizeof small);
    EXPECT_STREQ(small, "xxxxxxx");
    ASSERT_FALSE(st.empty());
    EXPECT_EQ(st.newest()->number, 56);
}

TEST(FileStream, IsEmptyTruncateAndPositions) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "empty", "");
    fptest::writeFile(dir / "full", "abcdefgh");
    Status st;
    FileStream e(st, (dir / "empty").c_str(), kFomRbPlus);
    bool empty = false;
    e.isEmpty(st, empty);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(st.empty());
    FileStream f(st, (dir / "full").c_str(), kFomRbPlus);
    f.isEmpty(st, empty);
    EXPECT_FALSE(empty);
    int64_t pos = -1;
    EXPECT_EQ(f.tell(st, pos), 0); // rewound
    f.seekEnd(st);
    EXPECT_EQ(f.tell(st, pos), 8);
    f.seek(st, 2);
    char c[2];
    f.readBytes(st, c, 2);
    EXPECT_EQ(std::string(c, 2), "cd");
    // The position is 4 after the read, yet truncate cuts the file to nothing, not to the current
    // position. It also goes back to the start: a write at 4 would make the size 6, not 2.
    f.truncate(st);
    EXPECT_TRUE(st.empty());
    int64_t size = -1;
    f.size(st, size);
    EXPECT_EQ(size, 0);
    f.writeBytes(st, "xy", 2);
    f.size(st, size);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(f.getBaseName(FileStream::Extension::Dropped), "full");
    FileStream named(st, (dir / "a.b.icc").c_str(), kFomWb);
    EXPECT_EQ(named.getBaseName(FileStream::Extension::Kept), "a.b.icc");
    // Only the last extension is dropped, so a.b.icc becomes a.b.
    EXPECT_EQ(named.getBaseName(FileStream::Extension::Dropped), "a.b");
}

TEST(FileStream, NewestFailureNamesItsFile) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "short", "x");
    Status st;
    FileStream a(st, (dir / "short").c_str(), kFomRb);
    int32_t v = 0;
    a.readInt32(st, v);                                // end of file: the first entry names "short"
    FileStream b(st, (dir / "other").c_str(), kFomRb); // status not empty: opens nothing
    EXPECT_FALSE(b.isOpen());
    // Unlike opening, positioning adds its entry even when the list is not empty. The stream never
    // opened its file, so the entry carries "noname" and not the path given to the constructor.
    b.seek(st, 4); // no file: positioning fails and names the stream
    ASSERT_EQ(st.count(), 2u);
    EXPECT_EQ(st.newest()->number, 55);
    EXPECT_STREQ(st.findText(kStFile), "noname");
    // Removing the newest entry uncovers the older one, and the lookup then finds the file that
    // failed first.
    st.pop();
    EXPECT_STREQ(st.findText(kStFile), (dir / "short").c_str());
    st.clear();
    FileStream c(st, (dir / "missing1").c_str(), kFomR);
    // The second failure needs its own list, because with st the stream would not try to open.
    // After the copy, the lookup in st must give the file from the later list.
    Status later;
    FileStream d(later, (dir / "missing2").c_str(), kFomR);
    st.copyFrom(later);
    EXPECT_STREQ(st.findText(kStFile), (dir / "missing2").c_str());
}
