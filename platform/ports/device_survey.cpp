/*
 * Lists serial devices by merging two sources: the kernel's tty class directory, filtered by name,
 * and the by-id links, which may add devices the filter left out. The merged names are sorted, and
 * then each is filled in with its path, by-id names, maker, model and console role. All places to
 * read come from PortFactsSources. A source that cannot be read leaves names out or fields empty;
 * it does not end the survey.
 */
#include "platform/ports/device_survey.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <tuple>

#include "platform/text/shown_text.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// The families of serial device names, in the order they are listed.
constexpr std::string_view Families[] = {"ttyS", "ttyUSB", "ttyACM"};
// One past the last family's index, so it means "no family" and also sorts such names behind the
// known ones.
constexpr std::size_t OtherFamily = std::size(Families);

std::size_t familyOf(const std::string& name) {
    for (std::size_t family = 0; family < OtherFamily; ++family) {
        const std::string_view prefix = Families[family];
        // A digit must follow the prefix: "ttyS0" belongs to ttyS, "ttySAC0" to no family. The
        // size test comes first so that there is a character to look at.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            std::isdigit(static_cast<unsigned char>(name[prefix.size()])) != 0)
            return family;
    }
    return OtherFamily;
}

// ttyS2 before ttyS10.
auto listingOrder(const std::string& name) {
    const std::size_t digits = name.find_first_of("0123456789");
    // A name without digits gets -1 and stands before the numbered ones of its family.
    const long number =
        digits == std::string::npos ? -1 : std::strtol(name.c_str() + digits, nullptr, 10);
    // ttyS2 gives (0, 2) and ttyS10 gives (0, 10), where plain text order would put ttyS10 first.
    // The name comes last to settle equal numbers.
    return std::make_tuple(familyOf(name), number, name);
}

bool hasUart(const fs::path& classEntry) {
    std::ifstream typeFile(classEntry / "type");
    int type = 0;
    // The kernel lists ttyS names with no hardware behind them, and those have type 0. A type that
    // cannot be read counts as no UART here, whereas uartOf in port_facts.cpp calls it unknown.
    return typeFile >> type && type != 0;
}

// Follows every link to the end. A dangling link, a loop or a missing path gives an empty string,
// not an exception.
std::string resolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
}

// The device's number as "188:0": from the kernel's class entry, else from its node.
std::string deviceNumberOf(const std::string& name, const PortFactsSources& sources) {
    std::ifstream numbers(fs::path(sources.ttyClassDirectory) / name / "dev");
    std::string text;
    if (numbers >> text) return text;
    struct stat node {};
    if (stat((fs::path(sources.deviceDirectory) / name).c_str(), &node) != 0) return {};
    return std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev));
}

dev_t deviceOf(const std::string& numbers) {
    const std::size_t colon = numbers.find(':');
    // Text without a colon, the empty string included, gives device 0. Otherwise "188:0" gives
    // major 188 and minor 0; the first strtoul stops at the colon by itself.
    if (colon == std::string::npos) return 0;
    return makedev(static_cast<unsigned>(std::strtoul(numbers.c_str(), nullptr, 10)),
                   static_cast<unsigned>(std::strtoul(numbers.c_str() + colon + 1, nullptr, 10)));
}

// A udev value made plain: "\x20" escapes undone (`encoded`) or underscores made blanks
// (not `encoded`), trailing blanks dropped. Anything but printable ASCII (a descriptor
// may hold control characters) is shown as its value in brackets, so nothing from a
// device reaches the terminal as a control.
std::string plainText(const std::string& value, bool encoded) {
    std::string text;
    for (std::size_t at = 0; at < value.size(); ++at) {
        unsigned char c = static_cast<unsigned char>(value[at]);
        // An escape takes four characters, so three must follow the backslash; one cut short at
        // the end of the value is passed on as it stands.
        if (encoded && c == '\\' && at + 3 < value.size() && value[at + 1] == 'x') {
            c = static_cast<unsigned char>(
                std::strtoul(value.substr(at + 2, 2).c_str(), nullptr, 16));
            // Together with the loop's own step this passes the whole escape: "USB\x20UART"
            // becomes "USB UART".
            at += 3;
        }
        if (!encoded && c == '_') c = ' ';
        // Comes after the decoding, so that a control character written as an escape is caught as
        // well.
        appendShown(text, std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The first that udev gives of the properties `KEY_ENC` (the device's own words),
// `KEY_FROM_DATABASE` and `KEY` (blanks as underscores).
std::string udevProperty(const std::map<std::string, std::string>& properties,
                         const std::string& key) {
    // A key that is present decides, even if its value is empty; the next one is tried only when
    // the key is absent.
    if (auto found = properties.find(key + "_ENC"); found != properties.end())
        return plainText(found->second, true);
    if (auto found = properties.find(key + "_FROM_DATABASE"); found != properties.end())
        return plainText(found->second, false);
    if (auto found = properties.find(key); found != properties.end())
        return plainText(found->second, false);
    return {};
}

void addMakerAndModel(SerialDeviceEntry& entry, const std::string& numbers,
                      const PortFactsSources& sources) {
    if (numbers.empty()) return;
    // udev names its record of a character device "c" and the number, such as "c188:0". Without
    // that file the map stays empty, and so do maker and model.
    std::ifstream data(fs::path(sources.udevDataDirectory) / ("c" + numbers));
    std::map<std::string, std::string> properties;
    for (std::string line; std::getline(data, line);) {
        if (line.rfind("E:", 0) != 0) continue;
        // The first '=' ends the key, so a value may hold more of them. In "E:ID_VENDOR=FTDI" it
        // stands at 11: the key is the 9 characters from 2, the value starts at 12.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            properties[line.substr(2, equals - 2)] = line.substr(equals + 1);
    }
    entry.maker = udevProperty(properties, "ID_VENDOR");
    entry.model = udevProperty(properties, "ID_MODEL");
}

// Every by-id name, by the device it leads to.
std::map<std::string, std::vector<std::string>> byIdNames(const std::string& directory) {
    std::map<std::string, std::vector<std::string>> names;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string device = resolvedPath(entry->path());
        // A by-id link whose device is gone is dropped.
        if (!device.empty()) names[device].push_back(entry->path().string());
    }
    // A directory is read in no particular order; sorting keeps the report the same from run to
    // run.
    for (auto& [device, list] : names) std::sort(list.begin(), list.end());
    return names;
}

}  // namespace

std::vector<SerialDeviceEntry> surveySerialDevices(const PortFactsSources& sources) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator entry(sources.ttyClassDirectory, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::size_t family = familyOf(name);
        if (family == OtherFamily) continue;
        // Only ttyS names need this test.
        if (Families[family] == "ttyS" && !hasUart(entry->path())) continue;
        found.push_back(name);
    }
    // Keyed by resolved path, and used twice: to add devices below, then to give each device its
    // names.
    const auto stableNames = byIdNames(sources.byIdDirectory);
    for (const auto& [device, names] : stableNames) {
        const std::string name = fs::path(device).filename().string();
        // A device found in the class directory is not added again. One of another family, or a
        // ttyS dropped above, comes in here because a by-id name leads to it.
        if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
    }
    std::sort(found.begin(), found.end(), [](const std::string& one, const std::string& other) {
        return listingOrder(one) < listingOrder(other);
    });

    std::vector<SerialDeviceEntry> devices;
    for (const std::string& name : found) {
        SerialDeviceEntry entry;
        entry.name = name;
        entry.device = (fs::path(sources.deviceDirectory) / name).string();
        const std::string resolved = resolvedPath(entry.device);
        // The keys are resolved paths, so the device's own path must be resolved before the look
        // up; the plain path serves when that fails.
        if (auto names = stableNames.find(resolved.empty() ? entry.device : resolved);
            names != stableNames.end())
            entry.byIdNames = names->second;
        const std::string numbers = deviceNumberOf(name, sources);
        addMakerAndModel(entry, numbers, sources);
        // Without numbers the device is 0, but the name can still match a console= word on the
        // kernel's command line.
        entry.kernelConsole = kernelConsoleOf(name, deviceOf(numbers), sources);
        devices.push_back(std::move(entry));
    }
    return devices;
}

}  // namespace platform
