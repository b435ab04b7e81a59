// The form image: a form description as the build has read and checked it (FormReader.h), stored
// as the program's resource in place of the text, so that starting the program only walks it.
//
// Layout, little-endian: "SFI1"; the form's fields in the order of FormSpec, then a 16-bit count
// of controls and each control's fields in the order of ControlSpec. A string is a 16-bit length
// and that many UTF-8 bytes; a number 32 bits; a flag or a kind one byte; an optional value a
// byte 1 before the value, or a byte 0 alone; a handler its name and its line.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/FormSpec.h"

namespace setup::forms {

inline constexpr std::string_view kFormImageMagic = "SFI1";

// Build side (FormImageWriter.cpp); lengths and counts beyond 16 bits throw EFormDescriptionError.
std::string EncodeFormImage(const FormSpec& form, const std::string& source);

// Program side. An image that ends early, runs on, or holds a value no description can give is an
// EFormDescriptionError "<source>: not a form image".
FormSpec DecodeFormImage(std::string_view image, const std::string& source);

}  // namespace setup::forms
