#pragma once

// The bytes of telnet commands (RFC 854) that the session reads: the inbound
// filter, which turns them into line breaks, and the telnet protocol, which
// answers them.
namespace TelnetCodes {

constexpr unsigned char kSe = 240;
constexpr unsigned char kSb = 250;
constexpr unsigned char kWill = 251; // WILL, WONT, DO, DONT are 251-254
constexpr unsigned char kWont = 252;
constexpr unsigned char kDo = 253;
constexpr unsigned char kDont = 254;
constexpr unsigned char kIac = 255;

} // namespace TelnetCodes
