// The form description format, parsed without any window code (portable, fuzzed).
//
// UTF-8 text, one item a line; leading blanks are ignored, a line whose first non-blank character
// is "#" is a comment, blank lines are skipped, a UTF-8 byte order mark and CR before LF are
// accepted:
//
//     object Form1: TForm1          an object: name, colon, class; nested objects are its children
//       Caption = '『カルドネア』'    a property: dotted name, "=", one value
//       Font.Height = -12
//       Font.Style = [fsBold]
//       object Button1: TButton
//         OnClick = Button1Click
//       end                         closes the innermost open object
//     end
//
// Values: a string in single quotes ('' inside stands for one quote; must be valid UTF-8 and on
// one line), a 32-bit signed integer (optional "-"), an identifier, or a set of identifiers in
// brackets separated by commas ([] is the empty set). The text holds exactly one top-level object;
// nothing but blanks and comments may follow its "end". Within one object a property name and a
// child's name may each appear once. Nesting is limited to kMaxDepth objects.
//
// What the properties mean is the reader's business (FormReader.h); the parser only checks the form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/FormError.h"

namespace setup::forms {

inline constexpr int kMaxDepth = 16;

struct Value {
    enum class Kind { String, Integer, Identifier, Set };
    Kind kind = Kind::Integer;
    std::string text;  // String (unquoted, UTF-8) or Identifier
    std::int32_t integer = 0;  // Integer
    std::vector<std::string> items;  // Set
};

struct Property {
    std::string name;  // e.g. "Font.Height"
    Value value;
    int line = 0;  // 1-based
};

struct ObjectDesc {
    std::string name;  // "Form1"
    std::string className;  // "TForm1"
    std::vector<Property> properties;
    std::vector<ObjectDesc> children;
    int line = 0;
};

// Parses a whole description. `source` names it in error messages (e.g. the resource name).
ObjectDesc ParseFormDescription(std::string_view text, const std::string& source);

}  // namespace setup::forms
