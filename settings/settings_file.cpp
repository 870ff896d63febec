#include "settings/settings_file.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/error_codes.h"
#include "app/errors.h"
#include "app/fault_codes.h"
#include "app/system.h"
#include "platform/files.h"
#include "settings/settings.h"

namespace settings {

namespace {

// Records 1 to 11 hold the colours in ColorRole order.
inline constexpr int PortRecord = 12;
inline constexpr int BaudRecord = 13;
inline constexpr int DividerRecord = 14;
inline constexpr int LengthBytes = 2;

std::int64_t offsetOf(int record) {
    return std::int64_t{record - 1} * RecordLength;
}

std::uint16_t decode(const std::array<char, 2>& bytes) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                      static_cast<unsigned char>(bytes[1]) << 8);
}

std::array<char, 2> encode(std::uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Reports a failure; true when the step worked.
bool succeeded(System& system, const platform::FileStatus& status) {
    if (status.ok()) return true;
    app::reportError(system, app::errorCodeOf(status));
    return false;
}

// The end-of-file test on its own, for a read that failed: whether the file ends
// before `end`. A test that fails counts as the end.
bool endsBefore(System& system, std::int64_t end) {
    std::int64_t size = 0;
    if (!succeeded(system, platform::fileSize(system.settingsFile.file, size))) return true;
    return size < end;
}

// Each read below returns whether it was short; the missing bytes count as 0.
bool readBytes(System& system, std::int64_t offset, std::span<char> bytes, bool& failed) {
    std::size_t got = 0;
    failed = !succeeded(system, platform::readAt(system.settingsFile.file, offset, bytes, got));
    if (failed) return endsBefore(system, offset + static_cast<std::int64_t>(bytes.size()));
    return got < bytes.size();
}

bool readInteger(System& system, int record, std::int16_t& value) {
    std::array<char, 2> bytes{};
    bool failed = false;
    bool isShort = readBytes(system, offsetOf(record), bytes, failed);
    if (!failed) value = static_cast<std::int16_t>(decode(bytes));
    return isShort;
}

bool readText(System& system, int record, std::string& text) {
    std::array<char, 2> lengthBytes{};
    bool failed = false;
    bool isShort = readBytes(system, offsetOf(record), lengthBytes, failed);
    if (failed) return isShort;
    int length = decode(lengthBytes);
    if (LengthBytes + length > RecordLength) {
        app::reportError(system, app::TextTooLong);
        return isShort;
    }
    std::string characters(static_cast<std::size_t>(length), '\0');
    isShort = readBytes(system, offsetOf(record) + LengthBytes, characters, failed) || isShort;
    if (!failed) text = std::move(characters);
    return isShort;
}

void writeInteger(System& system, int record, std::int16_t value) {
    std::array<char, 2> bytes = encode(static_cast<std::uint16_t>(value));
    succeeded(system, platform::writeAt(system.settingsFile.file, offsetOf(record), bytes));
}

void writeText(System& system, int record, const std::string& text) {
    if (LengthBytes + text.size() > RecordLength) {
        app::reportError(system, app::TextTooLong);
        return;
    }
    std::array<char, 2> length = encode(static_cast<std::uint16_t>(text.size()));
    std::string bytes = std::string(length.begin(), length.end()) + text;
    succeeded(system, platform::writeAt(system.settingsFile.file, offsetOf(record), bytes));
}

void writeColors(System& system) {
    for (int role = 0; role < ColorRoleCount; ++role) {
        writeInteger(system, role + 1, system.settings.colors[role]);
    }
}

}  // namespace

void loadSettings(System& system) {
    SettingsFile& settingsFile = system.settingsFile;
    Settings& fields = system.settings;
    // Without a file there is nothing to read or write: the failure is reported once
    // and the settings in memory stay in force.
    if (!succeeded(system, platform::openRecordFile(SettingsFileName, settingsFile.file,
                                                    settingsFile.readOnly))) {
        return;
    }
    for (int role = 0; role < ColorRoleCount; ++role) {
        if (readInteger(system, role + 1, fields.colors[role])) writeDefaultSettings(system);
    }
    if (readText(system, PortRecord, fields.portName)) writeDefaultSettings(system);
    if (readText(system, BaudRecord, fields.baudText)) writeDefaultSettings(system);
    if (readInteger(system, DividerRecord, fields.dividerColumn)) writeDefaultSettings(system);
}

void writeDefaultSettings(System& system) {
    system.settings = defaultSettings();
    writeColors(system);
    writeText(system, PortRecord, system.settings.portName);
    writeText(system, BaudRecord, system.settings.baudText);
    writeInteger(system, DividerRecord, system.settings.dividerColumn);
}

void applyColors(System& system) {
    system.palette.inUse = system.settings.colors;
}

void saveColorSettings(System& system) {
    writeColors(system);
    writeInteger(system, DividerRecord, system.settings.dividerColumn);
}

void savePortSettings(System& system) {
    writeText(system, PortRecord, system.settings.portName);
    writeText(system, BaudRecord, system.settings.baudText);
}

void closeSettingsFile(System& system) {
    system.settingsFile.file.close();
    system.settingsFile.readOnly = false;
}

}  // namespace settings
