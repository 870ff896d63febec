#include "settings/settings_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "core/error_codes.h"
#include "core/fault_codes.h"
#include "core/system.h"
#include "platform/files/files.h"
#include "screen/error_message.h"

namespace settings {

namespace {

// Records 1 to 11 hold the colours in ColorRole order.
inline constexpr int PortRecord = 12;
inline constexpr int BaudRecord = 13;
inline constexpr int DividerRecord = 14;
inline constexpr int LengthBytes = 2;

constexpr std::int64_t offsetOf(int record) {
    return std::int64_t{record - 1} * RecordLength;
}

std::uint16_t decode(const std::array<char, 2>& bytes) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                      static_cast<unsigned char>(bytes[1]) << 8);
}

std::array<char, 2> encode(std::uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Where the last value ends: no record is read beyond it.
inline constexpr auto ValuesEnd = static_cast<std::size_t>(offsetOf(DividerRecord) + LengthBytes);

// The file's first bytes when a load began, read in one go and kept up to date with what
// the load writes. With it, the load reads every record from memory and writes the
// defaults in one piece. Without it (its read or a write of the defaults failed), the load
// reads and writes record by record and reports each failure as it happens.
struct FileImage {
    std::array<char, ValuesEnd> bytes{};
    std::size_t size = 0;  // how many of them the file holds

    // What a read of the file at `offset` gives; returns how many bytes came.
    std::size_t read(std::int64_t offset, std::span<char> into) const {
        const auto from = static_cast<std::size_t>(offset);
        if (from >= size) return 0;
        const std::size_t count = std::min(into.size(), size - from);
        std::copy_n(bytes.begin() + from, count, into.begin());
        return count;
    }

    // As a write at `offset` leaves the file: a gap before it reads as zeros.
    void write(std::int64_t offset, std::span<const char> from) {
        const auto at = static_cast<std::size_t>(offset);
        std::copy(from.begin(), from.end(), bytes.begin() + at);
        size = std::max(size, at + from.size());
    }
};

// Reports a failure; true when the step worked.
bool succeeded(System& system, const platform::FileStatus& status) {
    if (status.ok()) return true;
    screen::reportError(system, core::errorCodeOf(status), platform::faultReason(status));
    return false;
}

// For a read that failed: whether the file ends before `end`. If this test fails too,
// it counts as the end.
bool endsBefore(System& system, std::int64_t end) {
    std::int64_t size = 0;
    if (!succeeded(system, platform::fileSize(system.settingsFile.file, size))) return true;
    return size < end;
}

// Each read below returns whether it was short; the missing bytes count as 0.
bool readBytes(System& system, const FileImage* image, std::int64_t offset, std::span<char> bytes,
               bool& failed) {
    if (image != nullptr) {
        failed = false;
        return image->read(offset, bytes) < bytes.size();
    }
    std::size_t got = 0;
    failed = !succeeded(system, platform::readAt(system.settingsFile.file, offset, bytes, got));
    if (failed) return endsBefore(system, offset + static_cast<std::int64_t>(bytes.size()));
    return got < bytes.size();
}

bool readInteger(System& system, const FileImage* image, int record, std::int16_t& value) {
    std::array<char, 2> bytes{};
    bool failed = false;
    bool isShort = readBytes(system, image, offsetOf(record), bytes, failed);
    if (!failed) value = static_cast<std::int16_t>(decode(bytes));
    return isShort;
}

bool readText(System& system, const FileImage* image, int record, std::string& text) {
    std::array<char, 2> lengthBytes{};
    bool failed = false;
    bool isShort = readBytes(system, image, offsetOf(record), lengthBytes, failed);
    if (failed) return isShort;
    int length = decode(lengthBytes);
    if (LengthBytes + length > RecordLength) {
        screen::reportError(system, core::TextTooLong);
        return isShort;
    }
    std::string characters(static_cast<std::size_t>(length), '\0');
    isShort =
        readBytes(system, image, offsetOf(record) + LengthBytes, characters, failed) || isShort;
    if (!failed) text = std::move(characters);
    return isShort;
}

// A write into a file opened read-only fails with the reason writing was refused at the
// open: a read-only file system is not a read-only file.
bool writeSucceeded(System& system, const platform::FileStatus& status) {
    const SettingsFile& settingsFile = system.settingsFile;
    if (status.fault == platform::FileFault::ReadOnly && settingsFile.readOnly &&
        !settingsFile.writeRefusal.ok()) {
        return succeeded(system, settingsFile.writeRefusal);
    }
    return succeeded(system, status);
}

// Each write below returns whether it reached the file.
bool writeInteger(System& system, int record, std::int16_t value) {
    std::array<char, 2> bytes = encode(static_cast<std::uint16_t>(value));
    return writeSucceeded(system,
                          platform::writeAt(system.settingsFile.file, offsetOf(record), bytes));
}

bool fitsInRecord(const std::string& text) {
    return LengthBytes + text.size() <= RecordLength;
}

// The bytes of a text record: its length, then its characters.
std::string textRecord(const std::string& text) {
    std::array<char, 2> length = encode(static_cast<std::uint16_t>(text.size()));
    return std::string(length.begin(), length.end()) + text;
}

bool writeText(System& system, int record, const std::string& text) {
    if (!fitsInRecord(text)) {
        screen::reportError(system, core::TextTooLong);
        return false;
    }
    return writeSucceeded(
        system, platform::writeAt(system.settingsFile.file, offsetOf(record), textRecord(text)));
}

// Whether any of the colours reached the file.
bool writeColors(System& system) {
    bool wrote = false;
    for (int role = 0; role < screen::ColorRoleCount; ++role) {
        if (writeInteger(system, role + 1, system.settings.colors[role])) wrote = true;
    }
    return wrote;
}

// Syncs the file, so what the operator saw stored survives a power cut. Runs once at the
// end of a save, not after each record, and only when a record was written.
void syncWhenWritten(System& system, bool wrote) {
    if (wrote) succeeded(system, system.platform.syncFile(system.settingsFile.file));
}

// Every record from memory, one by one; whether any reached the file.
bool writeAllRecords(System& system) {
    bool wrote = writeColors(system);
    if (writeText(system, PortRecord, system.settings.portName)) wrote = true;
    if (writeText(system, BaudRecord, system.settings.baudText)) wrote = true;
    if (writeInteger(system, DividerRecord, system.settings.dividerColumn)) wrote = true;
    return wrote;
}

// Lays the defaults' value bytes over the image and writes it in one piece from the start
// of the file. The bytes between the values go back unchanged, so the file ends up as the
// record-by-record writes would leave it. False when the write failed; the file's state
// is then unknown.
bool writeDefaultsAtOnce(System& system, FileImage& image) {
    const Settings& fields = system.settings;
    if (!fitsInRecord(fields.portName) || !fitsInRecord(fields.baudText)) return false;
    FileImage next = image;
    for (int role = 0; role < screen::ColorRoleCount; ++role)
        next.write(offsetOf(role + 1), encode(static_cast<std::uint16_t>(fields.colors[role])));
    next.write(offsetOf(PortRecord), textRecord(fields.portName));
    next.write(offsetOf(BaudRecord), textRecord(fields.baudText));
    next.write(offsetOf(DividerRecord), encode(static_cast<std::uint16_t>(fields.dividerColumn)));
    if (!platform::writeAt(system.settingsFile.file, 0, next.bytes).ok()) return false;
    image = next;
    return true;
}

// Writes the defaults during a load; returns whether anything reached the file. If the
// write in one piece fails, the defaults go again record by record, each failure
// reported, and the load reads the file itself from then on.
bool writeDefaultsWhileLoading(System& system, FileImage*& image) {
    system.settings = Settings{};  // the defaults
    if (image != nullptr && writeDefaultsAtOnce(system, *image)) return true;
    image = nullptr;
    return writeAllRecords(system);
}

// The file's first bytes in one read; false when the read failed.
bool readImage(System& system, FileImage& image) {
    return platform::readAt(system.settingsFile.file, 0, image.bytes, image.size).ok();
}

// Where a save goes.
enum class SaveTarget {
    KeptFile,  // the file open since the load, still KORVEX.DAT: its part is written
    NewFile,   // KORVEX.DAT made again or found anew: every record is written
    None,      // neither: the failure has been reported
};

// A save must go into the file the next start reads. The file open since the load may
// have been removed (alone, or with the working directory) or replaced, and writes into it
// would reach nobody. Then KORVEX.DAT is opened again as the load opens it, created if
// missing, and given all the settings, since it holds nothing of the old file. If it cannot
// be opened (its directory is gone), the save is reported once and writes nothing. A file
// that was never opened is left alone: each write then fails as "file not open".
SaveTarget saveTarget(System& system) {
    SettingsFile& settingsFile = system.settingsFile;
    if (!settingsFile.file.isOpen() ||
        platform::stillNamedBy(settingsFile.file, SettingsFileName)) {
        return SaveTarget::KeptFile;
    }
    // The old file stays open until a new one is found, so the next save looks again.
    platform::FileHandle found;
    bool readOnly = false;
    platform::FileStatus refusal;
    if (!succeeded(system, platform::openRecordFile(SettingsFileName, found, readOnly, &refusal))) {
        return SaveTarget::None;
    }
    settingsFile.file = std::move(found);
    settingsFile.readOnly = readOnly;
    settingsFile.writeRefusal = refusal;
    return SaveTarget::NewFile;
}

// The whole settings into a file found anew, synced once.
void saveEverything(System& system) {
    syncWhenWritten(system, writeAllRecords(system));
}

}  // namespace

void loadSettings(System& system) {
    SettingsFile& settingsFile = system.settingsFile;
    Settings& fields = system.settings;
    // Without a file there is nothing to read or write. The failure is reported once and
    // the settings in memory stay in use.
    if (!succeeded(system,
                   platform::openRecordFile(SettingsFileName, settingsFile.file,
                                            settingsFile.readOnly, &settingsFile.writeRefusal))) {
        return;
    }
    FileImage loaded;
    FileImage* image = readImage(system, loaded) ? &loaded : nullptr;
    // The file created or repaired reaches the disk once, when the load is done.
    bool wrote = false;
    auto repair = [&] {
        if (writeDefaultsWhileLoading(system, image)) wrote = true;
    };
    for (int role = 0; role < screen::ColorRoleCount; ++role) {
        if (readInteger(system, image, role + 1, fields.colors[role])) repair();
    }
    if (readText(system, image, PortRecord, fields.portName)) repair();
    if (readText(system, image, BaudRecord, fields.baudText)) repair();
    if (readInteger(system, image, DividerRecord, fields.dividerColumn)) repair();
    syncWhenWritten(system, wrote);
}

void applyColors(System& system) {
    system.palette.inUse = system.settings.colors;
}

void applyDividerColumn(System& system) {
    system.divider.column = system.settings.dividerColumn;
}

void saveColorSettings(System& system) {
    const SaveTarget target = saveTarget(system);
    if (target == SaveTarget::None) return;
    if (target == SaveTarget::NewFile) return saveEverything(system);
    bool wrote = writeColors(system);
    if (writeInteger(system, DividerRecord, system.settings.dividerColumn)) wrote = true;
    syncWhenWritten(system, wrote);
}

void savePortSettings(System& system) {
    const SaveTarget target = saveTarget(system);
    if (target == SaveTarget::None) return;
    if (target == SaveTarget::NewFile) return saveEverything(system);
    bool wrote = writeText(system, PortRecord, system.settings.portName);
    if (writeText(system, BaudRecord, system.settings.baudText)) wrote = true;
    syncWhenWritten(system, wrote);
}

void closeSettingsFile(System& system) {
    system.settingsFile.file.close();
    system.settingsFile.readOnly = false;
    system.settingsFile.writeRefusal = {};
}

}  // namespace settings
