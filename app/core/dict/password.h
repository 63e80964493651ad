// The owner password of USERPREF and RESOURCES. It switches on the engine's page
// cipher for those two files, so every program that shares the data files must
// use the same one. A setting with a built-in default, never logged.
//
//   environment variable  VELMORAN_OWNER_PASSWORD=TEXT
//   command-line option   --owner-password=TEXT   (or --owner-password TEXT)
// The option wins over the variable; an empty value keeps the default. Set it
// before the first file operation: the engine copies it when it makes a handle.
#pragma once

#include <string>
#include <string_view>

namespace vel::dict {

inline constexpr char kDefaultOwnerPassword[] = "Pemvor";
inline constexpr char kOwnerPasswordEnv[] = "VELMORAN_OWNER_PASSWORD";
inline constexpr char kOwnerPasswordOption[] = "--owner-password";

// The password in force.
const std::string& ownerPassword();

// Sets the password of both files; an empty text restores the default.
void setOwnerPassword(std::string_view password);

// Reads the variable, then the option. Removes the option (and its value) from
// argv so that later parsers do not see it; returns false, with a message in
// `error`, when the option has no value.
bool configureOwnerPassword(int& argc, char** argv, std::string* error = nullptr);

} // namespace vel::dict
