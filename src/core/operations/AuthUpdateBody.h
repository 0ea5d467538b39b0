#pragma once

#include <string>

// The realm the devices authenticate in as delivered; the password change offers it as its default.
inline constexpr char kDefaultRealm[] = "Zovuzodez Erudu";

// The body that "auth_update.php" takes to change a device's web password. The device is never
// sent a password: each one goes as its HTTP Digest HA1, the MD5 of "user:realm:password" in
// lower-case hex, form-encoded:
//   passwordPrevious=<HA1 current>&passwordNew=<HA1 next>&passwordNewAgain=<HA1 next>&
// (always 145 characters). The caller has already checked that the new password was typed the
// same twice. Every text is taken as the bytes it holds (the front ends pass UTF-8).
std::string BuildAuthUpdateBody(const std::string& user, const std::string& realm, const std::string& current,
                                const std::string& next);

// The MD5 digest of text as 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& text);

// Form encoding: letters, digits and "-_." stay, every other byte becomes "%XX" (upper-case hex).
std::string FormEncode(const std::string& text);
