// The instruction file reader fed arbitrary files.
//
// The input is written to a file of its own and read to the end by two readers: one
// calls readLine until it reports that no line is left, the other reads the way file
// mode does (atEnd before each line). When the input's first byte is odd, the file
// begins with up to 8,192 ordinary bytes, so that the rest of the input straddles the
// end of the reader's buffer.
//
// Checked: no line holds NUL or Ctrl-Z; in a file whose first line end is a CR, a CR
// stays in a line only right after an LF, and in one whose first line end is a lone LF
// no line holds an LF; the bytes of the lines, the line ends, the NULs and Ctrl-Z with
// all after it account for every byte of the file; the lines are those of the format,
// read from the whole file at once; and once at the end the reader stays there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_codes.h"
#include "filemode/instruction_reader.h"
#include "fuzz/fuzz_check.h"

namespace {

using filemode::InstructionReader;
using fuzz::require;
using Lines = std::vector<std::string>;

constexpr char Nul = 0;
constexpr char LineFeed = 10;
constexpr char CarriageReturn = 13;
constexpr char EndOfFileMark = 26;
constexpr std::size_t ReaderBuffer = 8192;

// A file name of each fuzzing process's own, so that parallel runs never meet.
const std::filesystem::path& inputPath() {
    static const std::filesystem::path path = [] {
        std::random_device random;
        return std::filesystem::temp_directory_path() /
               ("korvex-fuzz-reader-" + std::to_string(random()) + ".txt");
    }();
    return path;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(out.good(), "the input file can be written");
}

// The lines of a whole file by the format, and what besides them the file holds.
struct Reading {
    Lines lines;
    bool lineFeedEnds = false;  // the first line end is an LF without a CR before it
    std::size_t lineEndBytes = 0;
    std::size_t nuls = 0;
    std::size_t fromEndMark = 0;  // Ctrl-Z and everything after it
};

Reading readWhole(std::string_view file) {
    Reading reading;
    const std::string_view content = file.substr(0, file.find(EndOfFileMark));
    reading.fromEndMark = file.size() - content.size();
    std::string text;  // the content without its NULs
    for (char c : content) {
        if (c == Nul) {
            ++reading.nuls;
        } else {
            text += c;
        }
    }
    const std::size_t firstEnd = text.find_first_of("\r\n");
    reading.lineFeedEnds = firstEnd != std::string::npos && text[firstEnd] == LineFeed;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool crNext = i + 1 < text.size() && text[i + 1] == CarriageReturn;
        const bool lfNext = i + 1 < text.size() && text[i + 1] == LineFeed;
        if (reading.lineFeedEnds) {
            // LF ends a line, CR LF too; a lone CR stays in the line.
            if (text[i] == LineFeed || (text[i] == CarriageReturn && lfNext)) {
                reading.lines.push_back(line);
                line.clear();
                reading.lineEndBytes += text[i] == LineFeed ? 1 : 2;
                if (text[i] == CarriageReturn) ++i;
            } else {
                line += text[i];
            }
        } else if (text[i] == CarriageReturn) {
            reading.lines.push_back(line);
            line.clear();
            reading.lineEndBytes += lfNext ? 2 : 1;
            if (lfNext) ++i;
        } else if (text[i] == LineFeed && crNext) {
            line += "\n\r";  // a CR right after a lone LF stays in the line
            ++i;
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) reading.lines.push_back(line);  // the last line needs no line end
    return reading;
}

void checkLineBytes(const std::string& line, bool lineFeedEnds) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        require(line[i] != Nul, "no line holds a NUL");
        require(line[i] != EndOfFileMark, "no line holds Ctrl-Z");
        if (lineFeedEnds) {
            require(line[i] != LineFeed, "in a file of LF line ends no line holds an LF");
        } else if (line[i] == CarriageReturn) {
            require(i > 0 && line[i - 1] == LineFeed, "a CR stays in a line only after an LF");
        }
    }
}

Lines readEveryLine(InstructionReader& reader) {
    Lines lines;
    std::string line;
    int code = 0;
    while ((code = reader.readLine(line)) == 0) lines.push_back(line);
    require(code == core::InputPastEnd, "the end of the lines is 'input past end'");
    return lines;
}

Lines readUntilAtEnd(InstructionReader& reader) {
    Lines lines;
    std::string line;
    while (!reader.atEnd()) {
        require(reader.readLine(line) == 0, "a line is there while the reader is not at its end");
        lines.push_back(line);
    }
    return lines;
}

void checkStaysAtEnd(InstructionReader& reader) {
    std::string line = "unchanged";
    require(reader.atEnd(), "the reader stays at its end");
    require(reader.readLine(line) == core::InputPastEnd && line == "unchanged",
            "no line comes after the end");
}

std::string fileOf(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::size_t padding = (data[0] & 1) != 0 ? ReaderBuffer - (data[0] >> 1) : 0;
    std::string file(padding, 'P');
    file.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fileOf(data, size);
    const std::filesystem::path& path = inputPath();
    writeFile(path, file);
    InstructionReader byLine;
    InstructionReader byEndTest;
    const bool opened = byLine.open(path.string()) == 0 && byEndTest.open(path.string()) == 0;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);  // the open readers keep it; a crash leaves nothing
    require(opened, "the input file opens");
    const Reading expected = readWhole(file);

    const Lines lines = readEveryLine(byLine);
    checkStaysAtEnd(byLine);
    std::size_t lineBytes = 0;
    for (const std::string& line : lines) {
        checkLineBytes(line, expected.lineFeedEnds);
        lineBytes += line.size();
    }
    require(lineBytes + expected.lineEndBytes + expected.nuls + expected.fromEndMark == file.size(),
            "the lines, line ends, NULs and what follows Ctrl-Z are the whole file");
    require(lines == expected.lines, "the lines are those of the format");

    require(readUntilAtEnd(byEndTest) == expected.lines, "reading by atEnd gives the same lines");
    checkStaysAtEnd(byEndTest);
    return 0;
}
