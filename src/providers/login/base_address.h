#pragma once

#include <QString>

// The back end's address as the merchant-key page takes it: a host name or an IP address,
// optionally followed by ":" and a port ("pos.example.com", "10.0.0.5:8443", "[fe80::1]:443").
// No scheme, path, query, user name or blank: the address becomes part of every request URL, so
// anything else is refused before it is stored.
bool isValidBaseAddress(const QString& address);

// The message shown when the address is refused.
inline constexpr const char* kInvalidBaseAddressMessage =
    "Please enter the website url as a host name or IP address with an optional port, such as "
    "pos.example.com or 192.168.1.20:8443, without https:// or a path.";
