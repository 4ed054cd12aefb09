#pragma once
// The two generators of 16-hex-digit branding numbers: one bound to the computer, one new at
// every call. Both read the platform through replaceable sources so that tests fix the values.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quill::builder {

// The three leading fields of a GUID; the eight bytes of Data4 never reach a number.
struct GuidFields {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
};

// The computer's stable 32-bit volume serial, or nothing when it cannot be had.
using VolumeSerialSource = std::function<std::optional<std::uint32_t>()>;
using GuidSource = std::function<GuidFields()>;

// "XXXXXXXXXXXXXXXX": the serial as 8 upper-case hex digits, twice; the empty text without one.
std::string FormatMachineNumber(std::optional<std::uint32_t> serial);
// Data1, Data2 and Data3 as 8 + 4 + 4 upper-case hex digits.
std::string FormatUniqueNumber(const GuidFields& guid);

std::string MachineBrandNumber();
std::string NewUniqueNumber();

// Installs a source; an empty function restores the system's.
void SetVolumeSerialSource(VolumeSerialSource source);
void SetGuidSource(GuidSource source);

// 32 bits of HMAC-SHA256, keyed with the application's fixed key, over an identity text.
std::uint32_t DeriveSerial(const std::string& identity);

// The system's source: /etc/machine-id, else the root file system's UUID, both derived through
// DeriveSerial (the raw id never leaves this function); nothing when neither can be read.
std::optional<std::uint32_t> SystemVolumeSerial(const std::string& machineIdFile = "/etc/machine-id",
                                                const std::string& uuidFolder = "/dev/disk/by-uuid");

// A random version-4 GUID from the system's random source (RandomBytes); raises without one.
GuidFields RandomGuid();

}  // namespace quill::builder
