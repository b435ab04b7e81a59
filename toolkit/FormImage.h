// The form image: a form description as the build has read and checked it (FormReader.h), stored
// as the program's resource in place of the text, so that starting the program only walks it.
// Its fields are described once, in FormImageLayout.h.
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
