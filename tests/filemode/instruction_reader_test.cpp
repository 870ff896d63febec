#include "filemode/instruction_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "tests/support/fake_platform.h"
#include "tests/support/scripted_reading.h"

namespace {

using filemode::InstructionReader;
using Lines = std::vector<std::string>;

// Ctrl-Z is written \032 below.

std::string bytes(const char* text, std::size_t length) {
    // The length is passed because a string built from the pointer alone would stop at the first
    // NUL. It may count the literal's closing NUL too, as 11 does for ten written bytes.
    return std::string(text, length);
}

// Every line until readLine reports the end.
Lines readEveryLine(InstructionReader& reader) {
    Lines lines;
    std::string line;
    int code = 0;
    while ((code = reader.readLine(line)) == 0) lines.push_back(line);
    // Any nonzero code ends the loop, so this tells the true end, 62, from a failed read.
    EXPECT_EQ(code, 62);
    return lines;
}

// The way file mode reads: the end test before each line.
Lines readUntilAtEnd(InstructionReader& reader) {
    Lines lines;
    std::string line;
    // Needs an open reader: atEnd is false while no file is open, so the loop would not end.
    while (!reader.atEnd()) {
        EXPECT_EQ(reader.readLine(line), 0);
        lines.push_back(line);
    }
    return lines;
}

struct Case {
    const char* what;
    std::string file;
    Lines lines;
};

// An octal escape takes at most three digits, so \032C is Ctrl-Z and then C; a hexadecimal one
// would take in the C as a digit.
std::vector<Case> formatCases() {
    const std::string longLine(100000, 'M');
    // One byte short of the buffer, so the byte after the block is the last of the first buffer
    // and the next one opens the second. Cases with text in front trim the block to match: "A\n"
    // and 8,189 more bytes also make 8,191.
    const std::string block(8191, 'b');  // the reader's buffer holds 8,192 bytes
    return {
        {"empty file", "", {}},
        {"CR ends a line", "MOVE 10\rGO\r", {"MOVE 10", "GO"}},
        {"LF after CR belongs to the line end", "A\r\nB\r\n", {"A", "B"}},
        {"last line needs no line end", "A\r\nB", {"A", "B"}},
        {"a lone CR gives an empty line", "\r", {""}},
        {"empty lines", "A\r\r\nB\r", {"A", "", "B"}},
        // After a first line ended by CR, an LF without a CR before it is no line end.
        {"lone LF stays in the line", "A\rB\nC\rD\n", {"A", "B\nC", "D\n"}},
        {"LF CR stays in the line", "X\rA\n\rB\r", {"X", "A\n\rB"}},
        {"LF CR LF all stay", "X\rA\n\r\nB\r", {"X", "A\n\r\nB"}},
        {"CR LF first, a lone LF later stays", "A\r\nB\nC\r\n", {"A", "B\nC"}},
        {"second LF after CR LF is a lone one", "A\r\n\nB\r", {"A", "\nB"}},
        {"NUL dropped everywhere", bytes("\0A\0B\0\r\0\nC\0", 11), {"AB", "C"}},
        {"only NULs", bytes("\0\0\0", 3), {}},
        {"Ctrl-Z ends the file", "A\rB\032C\rD\r", {"A", "B"}},
        {"Ctrl-Z first", "\032A\r", {}},
        {"Ctrl-Z after a line end", "A\r\n\032", {"A"}},
        {"Ctrl-Z after a lone LF", "X\rA\n\032", {"X", "A\n"}},
        // A first line ended by LF alone: a Linux text file, each LF ends a line.
        {"LF ends each line", "speed 5\nmove 10\nwait 500\n", {"speed 5", "move 10", "wait 500"}},
        {"LF: empty lines, last line unended", "\nA\n\nB", {"", "A", "", "B"}},
        {"LF: CR LF is a line end too", "A\nB\r\nC\n", {"A", "B", "C"}},
        {"LF: a lone CR stays in the line", "A\nB\rC\n\rD\r", {"A", "B\rC", "\rD\r"}},
        {"LF: NUL between CR and LF", bytes("A\nB\r\0\nC", 8), {"A", "B", "C"}},
        {"LF: Ctrl-Z ends the file", "A\nB\032C\n", {"A", "B"}},
        {"LF after a 100,000-character line", longLine + "\nX\rY\n", {longLine, "X\rY"}},
        {"other bytes unchanged",
         bytes("\x01\t\x1b\x7f\xb3\xff \r", 8),
         {bytes("\x01\t\x1b\x7f\xb3\xff ", 7)}},
        {"a 100,000-character line", longLine + "\r\nX", {longLine, "X"}},
        {"CR and LF split across buffers", block + "\r\nX", {block, "X"}},
        {"LF and CR split across buffers",
         "\r" + block.substr(1) + "\n\rX\r",
         {"", block.substr(1) + "\n\rX"}},
        {"LF: CR and LF split across buffers",
         "A\n" + block.substr(2) + "\r\nX\n",
         {"A", block.substr(2), "X"}},
        {"NUL between buffers and LF", block + bytes("\r\0\n", 3) + "X", {block, "X"}},
    };
}

TEST(InstructionReader, YieldsTheLinesOfEachFile) {
    for (const Case& c : formatCases()) {
        support::TempDirectory dir;
        dir.write("PROGRAM.TXT", c.file);
        InstructionReader reader;
        ASSERT_EQ(reader.open("PROGRAM.TXT"), 0) << c.what;
        EXPECT_EQ(readEveryLine(reader), c.lines) << c.what;

        ASSERT_EQ(reader.open("PROGRAM.TXT"), 0) << c.what;
        EXPECT_EQ(readUntilAtEnd(reader), c.lines) << c.what;
        EXPECT_TRUE(reader.atEnd()) << c.what;
    }
}

TEST(InstructionReader, AtTheEndTheLineIsKept) {
    support::TempDirectory dir;
    // The LF is still unread by the line's end at CR, yet atEnd must not take it for more text.
    dir.write("ONE.TXT", "ONLY\r\n");
    InstructionReader reader;
    ASSERT_EQ(reader.open("ONE.TXT"), 0);
    std::string line;
    ASSERT_EQ(reader.readLine(line), 0);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(reader.atEnd());  // reaching the end does not close the file
    EXPECT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.readLine(line), 62);
    EXPECT_EQ(line, "ONLY");
}

// With no file open, readLine gives 52 and leaves the caller's string alone. A failed open tells a
// missing file, 53, from a missing directory, 76.
TEST(InstructionReader, NotOpenAndFailedOpens) {
    support::TempDirectory dir;
    InstructionReader reader;
    std::string line = "kept";
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readLine(line), 52);
    EXPECT_EQ(line, "kept");

    EXPECT_EQ(reader.open("MISSING.TXT"), 53);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(reader.readLine(line), 52);
    EXPECT_EQ(reader.open("NODIR\\MISSING.TXT"), 76);
}

// A new open starts the new file from its first line, whatever the old one left.
TEST(InstructionReader, ReopeningStartsAfresh) {
    support::TempDirectory dir;
    // This file leaves the reader in the LF rule, stopped at Ctrl-Z with C unread. If the rule
    // carried over, the second file would come out as "C\rD" and "E"; if the end did, it would
    // give no lines.
    dir.write("first.txt", "A\nB\032C");
    dir.write("second.txt", "C\rD\nE");
    InstructionReader reader;
    ASSERT_EQ(reader.open("FIRST.TXT"), 0);
    EXPECT_EQ(readEveryLine(reader), (Lines{"A", "B"}));
    ASSERT_EQ(reader.open("SECOND.TXT"), 0);
    EXPECT_EQ(readEveryLine(reader), (Lines{"C", "D\nE"})) << "its own first line end counts";
    EXPECT_EQ(reader.open("MISSING.TXT"), 53);
    EXPECT_FALSE(reader.isOpen());  // a failed open leaves no file open
    reader.close();
    EXPECT_FALSE(reader.isOpen());
}

// Lines up to the most a line keeps come whole; a longer one gives its head, says it was
// cut, and the line after it comes as usual.
TEST(InstructionReader, ALineLongerThanTheMostKeptIsCutAndPassedOver) {
    const std::size_t most = filemode::MaxLineLength;
    struct LongCase {
        const char* what;
        std::string file;
        std::string first;  // the first line as read
        bool cut;
    };
    const std::vector<LongCase> cases = {
        {"exactly the most", std::string(most, 'M') + "\rX\r", std::string(most, 'M'), false},
        {"one more", std::string(most + 1, 'M') + "\rX\r", std::string(most, 'M'), true},
        {"far more, LF line ends", std::string(3 * most, 'M') + "\nX\n", std::string(most, 'M'),
         true},
        {"a kept LF the one more", "A\r" + std::string(most - 1, 'M') + "\nB\r", "A", false},
    };
    for (const LongCase& c : cases) {
        support::TempDirectory dir;
        dir.write("LONG.TXT", c.file);
        InstructionReader reader;
        ASSERT_EQ(reader.open("LONG.TXT"), 0) << c.what;
        std::string line;
        ASSERT_EQ(reader.readLine(line), 0) << c.what;
        if (c.first == "A") {  // the second line holds the LF as its last kept character
            ASSERT_EQ(reader.readLine(line), 0) << c.what;
            EXPECT_EQ(line.size(), most) << c.what;
            EXPECT_EQ(line.back(), '\n') << c.what;
            EXPECT_TRUE(reader.lineCut()) << c.what << ": its B is beyond the most";
            continue;
        }
        EXPECT_EQ(line.size(), c.first.size()) << c.what;
        EXPECT_EQ(line == c.first, true) << c.what;
        EXPECT_EQ(reader.lineCut(), c.cut) << c.what;
        ASSERT_EQ(reader.readLine(line), 0) << c.what;
        EXPECT_EQ(line, "X") << c.what;
        EXPECT_FALSE(reader.lineCut()) << c.what;
    }
}

// What becomes of a file, read the way file mode reads it (a look and the end test before
// each line), when it fails or changes under the reader after its first line.
TEST(InstructionReader, AFileThatFailsOrChangesUnderTheReader) {
    struct ChangeCase {
        const char* what;
        std::function<void(const std::string& path)> change;  // after the first line
        int failingRead;
        Lines lines;  // after the first
        int code;     // what ends them
    };
    const std::string file = "L1\rL2\rL3\r";
    const std::vector<ChangeCase> cases = {
        {"a read that fails (57, not the end)", nullptr, 2, {"L2", "L3"}, 57},
        {"overwritten in place",
         [](const std::string& p) { support::overwriteInPlace(p, 3, "X9"); },
         0,
         {},
         62},
        {"overwritten in place with the same bytes",
         [](const std::string& p) { support::overwriteInPlace(p, 3, "L2"); },
         0,
         {"L2", "L3"},
         62},
        {"written anew, another line 2",
         [](const std::string& p) { support::truncateAndWrite(p, "L1\rM2\rL3\r"); },
         0,
         {},
         62},
        {"emptied", [](const std::string& p) { support::truncateTo(p, 0); }, 0, {}, 62},
        {"cut below what was read",
         [](const std::string& p) { support::truncateTo(p, 8); },
         0,
         {},
         62},
        {"lines appended",
         [](const std::string& p) { support::append(p, "L4\r"); },
         0,
         {"L2", "L3", "L4"},
         62},
        {"replaced by a rename",
         [](const std::string& p) {
             std::ofstream(p + ".new", std::ios::binary) << "N1\rN2\r";
             std::rename((p + ".new").c_str(), p.c_str());
         },
         0,
         {"L2", "L3"},
         62},
        {"deleted", [](const std::string& p) { std::remove(p.c_str()); }, 0, {"L2", "L3"}, 62},
    };
    for (const ChangeCase& c : cases) {
        support::TempDirectory dir;
        dir.write("T.TXT", file);
        support::ScriptedReading reading;
        reading.failingRead = c.failingRead;
        InstructionReader reader(reading);
        ASSERT_EQ(reader.open("T.TXT"), 0) << c.what;
        std::string line;
        ASSERT_EQ(reader.readLine(line), 0) << c.what;
        ASSERT_EQ(line, "L1") << c.what;
        if (c.change) c.change(dir.path() + "/T.TXT");
        Lines lines;
        int code = 0;
        for (;;) {
            reader.lookAgain();
            if (!reader.atEnd()) {
                code = reader.readLine(line);
                if (code != 0) break;
                lines.push_back(line);
                continue;
            }
            code = reader.readLine(line);
            break;
        }
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_TRUE(reader.atEnd()) << c.what << ": nothing is read after it";
    }
}

// A long read has a handling point every few reads, and what it throws (a termination
// request) ends the read. A file rewritten while a long line is read, there, gives no line
// made of both versions.
TEST(InstructionReader, ALongReadHasHandlingPoints) {
    support::TempDirectory dir;
    const std::string nuls(1 << 20, '\0');
    dir.write("NULS.TXT", nuls + "X\r");
    dir.write("LONG.TXT", std::string(1 << 20, 'A') + "\rB\r");
    InstructionReader reader;
    int calls = 0;
    reader.setHandlingPoint([&] { ++calls; });
    ASSERT_EQ(reader.open("NULS.TXT"), 0);
    std::string line;
    ASSERT_EQ(reader.readLine(line), 0);
    EXPECT_EQ(line, "X");
    EXPECT_GE(calls, 3) << "1 MiB of NULs is 128 reads";

    struct Ended {};
    reader.setHandlingPoint([] { throw Ended{}; });
    ASSERT_EQ(reader.open("NULS.TXT"), 0);
    EXPECT_THROW(reader.readLine(line), Ended);

    const std::string path = dir.path() + "/LONG.TXT";
    reader.setHandlingPoint([&] { support::overwriteInPlace(path, 0, "Z"); });
    ASSERT_EQ(reader.open("LONG.TXT"), 0);
    line = "kept";
    EXPECT_EQ(reader.readLine(line), 62) << "the head of the line changed";
    EXPECT_TRUE(line == "kept");
}

// A hole of a sparse file is passed over in a read or two, not read as NULs.
TEST(InstructionReader, AHoleIsSkippedNotRead) {
    support::TempDirectory dir;
    const std::int64_t hole = std::int64_t{1} << 30;
    {
        const int fd = ::open("SPARSE.TXT", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string tail = "MOVE 1\r\n";
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(hole)),
                  static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    support::ScriptedReading reading;
    InstructionReader reader(reading);
    ASSERT_EQ(reader.open("SPARSE.TXT"), 0);
    EXPECT_EQ(readEveryLine(reader), Lines{"MOVE 1"});
    EXPECT_LE(reading.reads, 4) << "a GiB of NULs is 131,072 reads";
}

}  // namespace
